// Motion smoothing's dispatcher on the 1.2.0 game (interp_hook, declared
// with the other dispatchers in enhance/hook_dispatchers.h).
#pragma once

// Forgets the character remembered for the log (tests).
void interp_hook_reset_for_tests();

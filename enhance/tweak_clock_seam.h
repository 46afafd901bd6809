// The game-speed clock offset of the rule tweaks, as the guest clocks see it.
#pragma once

#include <cstdint>

// Signed nanoseconds to add to the guest's clock_gettime; 0 until fast-forward
// or a battle-speed change first re-bases the game clock. Any thread.
int64_t tweak_clock_offset();

// The level cap above 99: the extended level table and its level-cap hook
// (tweak_level_hook, enhance/hook_dispatchers.h).
#pragma once

#include "enhance/tweak_level_table.h"

// Forgets the logged-once flags and the extended blocks made (tests; the
// blocks stay allocated).
void tweak_level_reset_for_tests();

// The settings menu's cheats: 10,000 Gold, or the active party's HP and MP
// refilled, only on the field with nothing running.
//
// Bad input (the save): a money slot outside the three does nothing; the
// party walk stops at the first member id outside 0..23 (an empty slot's -1
// included) and takes an active party outside 0..2 as none.
#include "enhance/tweak_game.h"
#include "enhance/tweak_rules.h"
#include "enhance/tweak_rules_common.h"
#include "runtime/game_object.h"

int tweak_cheat(int kind) { return tweak_rules_common::cheat<tweak_game::Binding>(guest_game_object(), kind); }

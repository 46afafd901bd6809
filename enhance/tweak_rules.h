// The rule tweaks' side of enh_hook_game: the 17 rule sites and their hook,
// and the settings menu's cheats.
#pragma once

#include <cstdint>

struct GuestContext;

// True for the image offsets of the 17 game functions whose entries the
// rule tweaks handle (battle deaths, petrification, statuses, drops, attacks
// and damage, field movement and maps).
bool tweak_is_rules_site(uint64_t site);
// Their entry hook: nonzero makes the game function return at once.
int tweak_rules_hook(GuestContext* ctx, uint64_t site);

// The settings menu's cheats: kind nonzero adds 10,000 Gold, zero refills the
// active party's HP and MP. 1 done, 0 refused (only on the field with nothing
// running), -1 without the game object.
int tweak_cheat(int kind);

// Forgets the per-run state (logged-once flags, problem counters, the
// battle's scaling, re-entry flags) and the log switches read (tests).
void tweak_rules_reset_for_tests();

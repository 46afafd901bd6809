// The rule tweaks' side of enh_hook_game: the 17 rule sites and their hook.
#pragma once

#include <cstdint>

struct GuestContext;

// True for the image offsets of the 17 game functions whose entries the
// rule tweaks handle (battle deaths, petrification, statuses, drops, attacks
// and damage, field movement and maps).
bool tweak_is_rules_site(uint64_t site);
// Their entry hook: nonzero makes the game function return at once.
int tweak_rules_hook(GuestContext* ctx, uint64_t site);

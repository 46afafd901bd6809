// The gameplay settings, the level cap, the two crash guards and the cheats
// on the 1.1.3 game: hooks by guest address on the player's library, the
// level-cap sites checked for their Thumb encoding first. The rules and the
// arithmetic are the shared ones (enhance/tweak_scale.h, tweak_speed.h,
// tweak_level_table.h) on the engine's own TweakState. Main guest thread.
#pragma once

#include <cstdint>

struct GuestContext113;

// Registers the level-cap sites and the 17 rule hooks (called first by
// enh_install_hooks).
void tweak_install_rule_hooks();

// The settings menu's cheats on 1.1.3: kind nonzero adds 10,000 Gold, zero
// refills the active party's HP and MP. 1 done, 0 refused (only on the field
// with nothing running), -1 without the game object.
int tweak_cheat_113(int kind);
// The settings menu's cheat operation (0 refill, 1 gold: 1 done, 0 not
// now, below 0 failed); null leaves the menu's cheat rows out.
using CheatOperation113 = int (*)(int kind);
CheatOperation113 cheat_operation_113();

// The handlers (JitHookFn); `value` is the site's library offset.
// An LDRSB (register) or ASRS #n re-done zero-extending and logical.
int tweak113_level_index(GuestContext113* ctx, uint32_t address, uint64_t value);
// The level from the EXP total up to the cap.
int tweak113_level_loop(GuestContext113* ctx, uint32_t address, uint64_t value);
// The table extension at boot, the highest level index, the EXP ceiling,
// the highest-level test and SetLV's bound.
int tweak113_level_cap(GuestContext113* ctx, uint32_t address, uint64_t value);
// An LDR of a fixed HP or MP limit from the literal pool.
int tweak113_hp_ceiling(GuestContext113* ctx, uint32_t address, uint64_t value);
// The 17 function entries of the rule groups.
int tweak113_rules(GuestContext113* ctx, uint32_t address, uint64_t value);

#if TRX_TEST_HOOKS
// Forgets the per-run state, the log switches read and the extended table
// (tests).
void tweak113_reset_for_tests();
// The extended level table's block; 0 before the first boot extended it.
uint32_t tweak113_level_block();
#endif

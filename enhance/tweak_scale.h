// The arithmetic of the gameplay settings that the rule hooks apply: reward
// rates, encounter rate and difficulty. Every product is formed in 64 bits.
// Main thread.
#pragma once

#include <cstdint>

// 1 when any of the EXP, Gold and AP rates differs from 100.
int tweak_reward_rates_active();
// v scaled up by a percent: v when v <= 0; at least 1, at most 100,000.
int tweak_scale_reward(int v, int percent);
// v scaled down by a percent below 100: v when percent >= 100 or v <= 0;
// at least 1.
int tweak_scale_down(int v, int percent);
// An encounter ratio at the encounter rate: v at 100 % or when v <= 0, 0 at
// 0 %, else at least 1.
int tweak_scale_encounter(int v);
// 75 easy, 100 normal, 150 hard.
int tweak_difficulty_percent();
// A positive value (enemy HP) at the difficulty percent: v when v <= 0 or on
// normal; at least 1, 999,999 from a product of 100,000,000 on.
int tweak_scale_by_difficulty(int v);
// A negative value (damage to the party) at 50 % (easy) or 150 % (hard): v
// when v >= 0 or on normal; else within -9,999..-1.
int tweak_scale_negative_by_difficulty(int v);

// A hit that took the pending HP change from `before` to `after`: false
// when it did not lower it; else the lowering (at least INT32_MIN) in
// *change, it scaled by the difficulty in *scaled, and the new pending
// value (before + scaled, at least -9,999) in *pending.
bool tweak_scale_hit(int32_t before, int32_t after, int32_t* change, int32_t* scaled, int32_t* pending);
// A battle total that went from `before` to `now` during a reward step, with
// the gain scaled down by a rate below 100 (the gain as it is otherwise).
int32_t tweak_scale_total(int32_t before, int32_t now, int32_t rate);
// The money after the Gold cheat: 10,000 more, at most 9,999,999 (a larger
// amount stays).
int32_t tweak_cheat_money(int32_t before);

/*
 * Holds the one set of gameplay and speed settings and the setters that bring incoming values into
 * range before storing them. Readers can therefore use the fields of g_tweak without checking them
 * again, provided writes go through the setters. The game-clock percent is read here for the step
 * count but is set by the speed code.
 */
#include "enhance/tweak_state.h"

#include <mutex>

TweakState g_tweak;

namespace {
// Keeps a rate within 50 to 400 percent: 401 becomes 400, 49 and 0 become 50.
int clamp_rate(int v) { return v > 400 ? 400 : (v <= 50 ? 50 : v); }
}  // namespace

// Limits the factor to 2, 3 or 4: 1 gives 2 and 9 gives 4. Storing it does not change the clock.
void tweak_fast_forward_speed_set(int speed) { g_tweak.fast_forward_speed = speed > 4 ? 4 : (speed < 3 ? 2 : speed); }

void tweak_fast_forward_mode_set(int mode) { g_tweak.fast_forward_mode = mode != 0 ? 1 : 0; }

void tweak_reward_rates_set(int exp, int gil, int ap) {
  g_tweak.exp_rate = clamp_rate(exp);
  g_tweak.gil_rate = clamp_rate(gil);
  g_tweak.ap_rate = clamp_rate(ap);
}

void tweak_encounter_rate_set(int percent) {
  // A value between the known steps is not rounded: 30 means 100, the game's normal rate.
  g_tweak.encounter_rate = (percent == 0 || percent == 25 || percent == 50) ? percent : 100;
}

void tweak_invincible_set(int on) { g_tweak.invincible = on != 0 ? 1 : 0; }

void tweak_difficulty_set(int difficulty) {
  g_tweak.difficulty = (difficulty == 0 || difficulty == 2) ? difficulty : 1;
}

void tweak_level_cap_set(int cap) {
  // An unknown cap falls back to 99, so 100 does not raise the limits either.
  if (cap != 150 && cap != 255) cap = 99;
  g_tweak.level_cap = cap;
  // Levels count from 0 here, so cap 150 has the highest index 149. This and both limits are set
  // along with the cap so that they cannot disagree.
  g_tweak.highest_level_index = cap - 1;
  g_tweak.hp_limit = cap < 100 ? 9999 : 32767;
  g_tweak.mp_limit = cap < 100 ? 999 : 9999;
}

void tweak_always_run_set(int on) { g_tweak.always_run = on != 0 ? 1 : 0; }

int tweak_steps_per_frame() {
  const int32_t percent = g_tweak.clock_percent;
  // Rounded up in whole numbers: 150 gives 249 / 100 = 2, 300 gives 399 / 100 = 3.
  return percent > 100 ? (percent + 99) / 100 : 1;
}

void tweak_reset_for_tests() {
  // Its member initializers are the source of the defaults, so a changed default needs no change
  // here; a new field does need its own line below.
  const TweakState fresh;
  // Code that takes the same lock cannot see the clock fields half reset.
  std::lock_guard<RecursiveMutex> hold(g_tweak.clock_lock);
  g_tweak.fast_forward_speed = fresh.fast_forward_speed;
  g_tweak.clock_percent = fresh.clock_percent;
  g_tweak.battle_speed = fresh.battle_speed;
  g_tweak.exp_rate = fresh.exp_rate;
  g_tweak.gil_rate = fresh.gil_rate;
  g_tweak.ap_rate = fresh.ap_rate;
  g_tweak.encounter_rate = fresh.encounter_rate;
  g_tweak.difficulty = fresh.difficulty;
  g_tweak.level_cap = fresh.level_cap;
  g_tweak.hp_limit = fresh.hp_limit;
  g_tweak.mp_limit = fresh.mp_limit;
  g_tweak.highest_level_index = fresh.highest_level_index;
  g_tweak.fast_forward_on = fresh.fast_forward_on;
  g_tweak.fast_forward_mode = fresh.fast_forward_mode;
  g_tweak.clock_rebased.store(0, std::memory_order_release);
  g_tweak.clock_offset_total = fresh.clock_offset_total;
  g_tweak.rebase_time = fresh.rebase_time;
  g_tweak.play_time_mark = fresh.play_time_mark;
  g_tweak.play_time_remainder = fresh.play_time_remainder;
  g_tweak.invincible = fresh.invincible;
  g_tweak.run_held = fresh.run_held;
  g_tweak.always_run = fresh.always_run;
  g_tweak.run_alternation = fresh.run_alternation;
}

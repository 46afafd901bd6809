#include "enhance/tweak_state.h"

TweakState g_tweak;

namespace {
int clamp_rate(int v) { return v > 400 ? 400 : (v <= 50 ? 50 : v); }
}  // namespace

void tweak_fast_forward_speed_set(int speed) { g_tweak.fast_forward_speed = speed > 4 ? 4 : (speed < 3 ? 2 : speed); }

void tweak_fast_forward_mode_set(int mode) { g_tweak.fast_forward_mode = mode != 0 ? 1 : 0; }

void tweak_reward_rates_set(int exp, int gil, int ap) {
  g_tweak.exp_rate = clamp_rate(exp);
  g_tweak.gil_rate = clamp_rate(gil);
  g_tweak.ap_rate = clamp_rate(ap);
}

void tweak_encounter_rate_set(int percent) {
  g_tweak.encounter_rate = (percent == 0 || percent == 25 || percent == 50) ? percent : 100;
}

void tweak_invincible_set(int on) { g_tweak.invincible = on != 0 ? 1 : 0; }

void tweak_difficulty_set(int difficulty) {
  g_tweak.difficulty = (difficulty == 0 || difficulty == 2) ? difficulty : 1;
}

void tweak_level_cap_set(int cap) {
  if (cap != 150 && cap != 255) cap = 99;
  g_tweak.level_cap = cap;
  g_tweak.highest_level_index = cap - 1;
  g_tweak.hp_limit = cap < 100 ? 9999 : 32767;
  g_tweak.mp_limit = cap < 100 ? 999 : 9999;
}

void tweak_always_run_set(int on) { g_tweak.always_run = on != 0 ? 1 : 0; }

int tweak_steps_per_frame() {
  const int32_t percent = g_tweak.clock_percent;
  return percent > 100 ? (percent + 99) / 100 : 1;
}

// Gameplay and speed settings in force: fast-forward, reward, encounter,
// invincibility, difficulty, level cap and always-run. The HP limit, MP limit
// and highest level index are read by translated game code in place of its
// own fixed limits.
#pragma once

#include <cstdint>

struct TweakState {
  int32_t fast_forward_speed = 2;
  int32_t clock_percent = 100;
  int32_t battle_speed = 100;
  int32_t exp_rate = 100;
  int32_t gil_rate = 100;
  int32_t ap_rate = 100;
  int32_t encounter_rate = 100;
  int32_t difficulty = 1;
  int32_t level_cap = 99;
  int32_t hp_limit = 9999;
  int32_t mp_limit = 999;
  int32_t highest_level_index = 98;
  int32_t fast_forward_on = 0;
  int32_t fast_forward_mode = 0;
  int32_t invincible = 0;
  int32_t always_run = 0;
};

extern TweakState g_tweak;

void tweak_fast_forward_speed_set(int speed);
void tweak_fast_forward_mode_set(int mode);
void tweak_reward_rates_set(int exp, int gil, int ap);
void tweak_encounter_rate_set(int percent);
void tweak_invincible_set(int on);
void tweak_difficulty_set(int difficulty);
void tweak_level_cap_set(int cap);
void tweak_always_run_set(int on);

// The render calls per host frame: the game-clock percent / 100 rounded up
// (1 without fast-forward), at least 1.
int tweak_steps_per_frame();

// Queries and arithmetic of the rule hooks; products are 64-bit.
int tweak_reward_rates_active();
int tweak_scale_reward(int v, int percent);
int tweak_scale_down(int v, int percent);
int tweak_scale_encounter(int v);
int tweak_difficulty_percent();
int tweak_scale_by_difficulty(int v);
int tweak_scale_negative_by_difficulty(int v);
int tweak_run_active();
int tweak_run_halve_frames(int frames);

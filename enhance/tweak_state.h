// Gameplay and speed settings in force: fast-forward, battle speed and the
// game clock that follows from both, reward, encounter, invincibility,
// difficulty, level cap, the play-time correction and the run hold. The HP
// limit, MP limit and highest level index are read by translated game code
// in place of its own fixed limits. Main thread, except the clock fields
// (clock percent, re-based flag, offset total, re-base time), which are
// written under the clock lock and read by every guest thread's clock.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/host_layer.h"

struct TweakState {
  int32_t fast_forward_speed = 2;  // 2, 3 or 4
  int32_t clock_percent = 100;     // the game clock's rate against real time
  int32_t battle_speed = 100;      // percent in force now (100 outside battle)
  int32_t exp_rate = 100;          // percent, 50..400
  int32_t gil_rate = 100;
  int32_t ap_rate = 100;
  int32_t encounter_rate = 100;  // 100, 50, 25 or 0
  int32_t difficulty = 1;        // 0 easy, 1 normal, 2 hard
  int32_t level_cap = 99;        // 99, 150 or 255
  int32_t hp_limit = 9999;
  int32_t mp_limit = 999;
  int32_t highest_level_index = 98;
  int32_t fast_forward_on = 0;
  int32_t fast_forward_mode = 0;          // 0 hold, 1 toggle
  std::atomic<int32_t> clock_rebased{0};  // the clock percent has been set at least once
  RecursiveMutex clock_lock;
  int64_t clock_offset_total = 0;  // ns gained up to the last re-base
  int64_t rebase_time = 0;         // tweak_clock_ns() of the last re-base
  int64_t play_time_mark = 0;      // the play-time counter before the current game frame
  int32_t play_time_remainder = 0;
  int32_t invincible = 0;
  uint32_t run_held = 0;  // 1 run key, 2 run pad button, 4 scripted "run" key
  int32_t always_run = 0;
  int32_t run_alternation = 0;  // rounds odd halved frame counts up, down, up ...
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

// Every field back to its program-start value, the clock un-based (tests).
void tweak_reset_for_tests();

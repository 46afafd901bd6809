/*
 * Checks that the setters store only values within their ranges, that the level cap carries its
 * dependent limits with it, and that the game's rules read those limits once the hook dispatchers
 * are installed. The tests work directly on global state without a fixture, so they put switches
 * and bindings back themselves.
 */
#include "enhance/tweak_state.h"

#include <gtest/gtest.h>

#include "enhance/hook_dispatchers.h"
#include "enhance/wide_state.h"
#include "runtime/guest_hooks.h"
#include "runtime/rule_limits.h"

namespace {

TEST(TweakSetters, KeepTheirRanges) {
  // Each row names its setter and the field it should change by member pointer, so one loop covers
  // them all. The inputs are mostly just outside the range, where the fallback shows: speed 9
  // gives 4, cap 100 gives 99.
  const struct {
    void (*set)(int);
    int32_t TweakState::*field;
    int in, out;
  } kCases[] = {
      {tweak_fast_forward_speed_set, &TweakState::fast_forward_speed, 1, 2},
      {tweak_fast_forward_speed_set, &TweakState::fast_forward_speed, 3, 3},
      {tweak_fast_forward_speed_set, &TweakState::fast_forward_speed, 9, 4},
      {tweak_fast_forward_mode_set, &TweakState::fast_forward_mode, 5, 1},
      {tweak_encounter_rate_set, &TweakState::encounter_rate, 0, 0},
      {tweak_encounter_rate_set, &TweakState::encounter_rate, 30, 100},
      {tweak_invincible_set, &TweakState::invincible, -1, 1},
      {tweak_difficulty_set, &TweakState::difficulty, 2, 2},
      {tweak_difficulty_set, &TweakState::difficulty, 3, 1},
      {tweak_level_cap_set, &TweakState::level_cap, 100, 99},
      {tweak_always_run_set, &TweakState::always_run, 2, 1},
  };
  for (const auto& c : kCases) {
    c.set(c.in);
    EXPECT_EQ(g_tweak.*(c.field), c.out) << c.in;
  }
  // 50 is the lower edge and stays; 401 and 49 are pulled back to 400 and 50.
  tweak_reward_rates_set(50, 401, 49);
  EXPECT_EQ(g_tweak.exp_rate, 50);
  EXPECT_EQ(g_tweak.gil_rate, 400);
  EXPECT_EQ(g_tweak.ap_rate, 50);
  // A cap of 100 read from the settings is no cap: 99 with the game's limits.
  tweak_level_cap_set(255);
  // Follows 255 on purpose: the limits have been raised, so the fallback must lower them again.
  tweak_level_cap_set(100);
  EXPECT_EQ(g_tweak.level_cap, 99);
  EXPECT_EQ(g_tweak.hp_limit, 9999);
  EXPECT_EQ(g_tweak.mp_limit, 999);
  EXPECT_EQ(g_tweak.highest_level_index, 98);
  tweak_level_cap_set(150);
  EXPECT_EQ(g_tweak.highest_level_index, 149);
  EXPECT_EQ(g_tweak.hp_limit, 32767);
  EXPECT_EQ(g_tweak.mp_limit, 9999);
  tweak_level_cap_set(99);
  EXPECT_EQ(g_tweak.hp_limit, 9999);
  EXPECT_EQ(g_tweak.mp_limit, 999);
  g_wide = WideState{};
  // Switched off first, so that the switch found on below can only come from the marker. Marker 0
  // leaves it off, 2 turns it on.
  guest_hook_switch_set(kHookSwitchEnhance, false);
  enh_turn_marker_set(0);
  EXPECT_FALSE(guest_hook_switch_on(kHookSwitchEnhance));
  enh_turn_marker_set(2);
  EXPECT_TRUE(guest_hook_switch_on(kHookSwitchEnhance));
  EXPECT_EQ(g_wide.turn_marker, 2);
  // The switch outlives this test, so it is left off.
  guest_hook_switch_set(kHookSwitchEnhance, false);
}

}  // namespace

namespace {

// The dispatchers' start-up binds the level-cap setting for the game's rules.
TEST(TweakLevelCap, BoundForTheGameRules) {
  enh_hook_dispatchers_install();
  tweak_level_cap_set(255);
  // The index counts from 0, so cap 255 gives 254.
  EXPECT_EQ(rule_highest_level_index(), 254);
  EXPECT_EQ(rule_hp_limit(), 32767);
  EXPECT_EQ(rule_mp_limit(), 9999);
  // Changed after the binding was made, which shows that the rules follow the setting and do not
  // keep the values from start-up.
  tweak_level_cap_set(99);
  EXPECT_EQ(rule_highest_level_index(), 98);
  EXPECT_EQ(rule_hp_limit(), 9999);
  EXPECT_EQ(rule_mp_limit(), 999);
  // Hooks and limits are both unbound, as either would otherwise stay in force for later tests.
  guest_hooks_reset_for_tests();
  rule_limits_bind({nullptr, nullptr, nullptr});
}

}  // namespace

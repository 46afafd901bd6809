// The battle's main step: its waits.
#include <gtest/gtest.h>

#include "game/battle/battle_main.guest.h"
#include "game/battle/battle_steps_fixture.h"

namespace {

using BattleMainTest = BattleStepsTest;

// Each wait bit holds while its reason lasts, and clears itself once the
// reason has ended.
TEST_F(BattleMainTest, WaitBitsHoldAndClearThemselves) {
  struct Case {
    const char* name;
    int bit;
    void (*cause)(BattleClass&);
  };
  const Case cases[] = {
      {"count-down", 1, [](BattleClass& b) { b.wait_count = 2; }},
      {"background effect shown", 4, [](BattleClass& b) { b.screen_effect[0][0] = 0x01; }},
      {"front effect flashing", 5, [](BattleClass& b) { b.screen_effect[2][0] = 0x10; }},
      {"top message with a timer", 8,
       [](BattleClass& b) {
         b.top_message_shown = 1;
         b.top_message_timer = 5;
       }},
      {"bottom message not paged", 9, [](BattleClass& b) { b.bottom_active = 1; }},
      {"background fade", 10, [](BattleClass& b) { b.bg_fade = 1; }},
  };
  BattleClass& bc = battle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bc = BattleClass{};
    bc.wait_flags = 1u << c.bit;
    EXPECT_EQ(call(BattleClass_IsBtlWait, {self()}) & 0xff, 0u);  // no reason: cleared
    EXPECT_EQ(bc.wait_flags, 0u);
    bc.wait_flags = 1u << c.bit;
    c.cause(bc);
    EXPECT_EQ(call(BattleClass_IsBtlWait, {self()}) & 0xff, 1u);
    EXPECT_EQ(bc.wait_flags, 1u << c.bit);
  }
  // The count-down runs out after its steps.
  bc = BattleClass{};
  bc.wait_flags = 2;
  bc.wait_count = 2;
  std::vector<int> waits;
  for (int k = 0; k < 4; ++k) waits.push_back(static_cast<int>(call(BattleClass_IsBtlWait, {self()}) & 0xff));
  EXPECT_EQ(waits, (std::vector<int>{1, 1, 0, 0}));
  // A top message without a timer and a paged bottom message do not wait.
  bc = BattleClass{};
  bc.wait_flags = (1u << 8) | (1u << 9);
  bc.top_message_shown = 1;
  bc.top_message_timer = -1;
  bc.bottom_active = 1;
  bc.bottom_paged = 1;
  EXPECT_EQ(call(BattleClass_IsBtlWait, {self()}) & 0xff, 0u);
  EXPECT_EQ(bc.wait_flags, 0u);
}

// The tap wait: +64 = 3 ignores taps until it has counted down to 0; a tap
// then ends it with sound 1. With option bit 0 a held touch serves.
TEST_F(BattleMainTest, TapWaitCountsDownBeforeATapCounts) {
  BattleClass& bc = battle();
  for (bool any_touch : {false, true}) {
    SCOPED_TRACE(any_touch);
    bc.wait_flags = 1;
    bc.tap_wait = 1;
    bc.tap_wait_param[3] = any_touch ? 1 : 0;
    *reinterpret_cast<int32_t*>(bc.tap_wait_param + 4) = 3;
    game().sound_ctrl.request[1] = 0;
    std::vector<int> waits;
    for (int k = 0; k < 5; ++k) {
      if (any_touch) {
        touch(kTouchDown, 10.0f, 10.0f);
        update();
      } else {
        tap();
      }
      waits.push_back(static_cast<int>(call(BattleClass_IsBtlWait, {self()}) & 0xff));
      if (any_touch) {
        touch(kTouchUp, 10.0f, 10.0f);
        update();
      }
    }
    EXPECT_EQ(waits, (std::vector<int>{1, 1, 1, 0, 0}));
    EXPECT_EQ(bc.tap_wait, 0);
    EXPECT_EQ(bc.wait_flags, 0u);
    EXPECT_EQ(game().sound_ctrl.request[1], 1);
    EXPECT_EQ(game().sound_ctrl.id[1], 1);
  }
  // Without a tap the wait holds and keeps counting.
  bc.wait_flags = 1;
  bc.tap_wait = 1;
  bc.tap_wait_param[3] = 0;
  *reinterpret_cast<int32_t*>(bc.tap_wait_param + 4) = 0;
  update();
  EXPECT_EQ(call(BattleClass_IsBtlWait, {self()}) & 0xff, 1u);
  EXPECT_EQ(*reinterpret_cast<int32_t*>(bc.tap_wait_param + 4), -1);
  // Bit 0 without an active tap wait is left alone.
  bc.tap_wait = 0;
  EXPECT_EQ(call(BattleClass_IsBtlWait, {self()}) & 0xff, 0u);
  EXPECT_EQ(bc.wait_flags, 1u);
}

}  // namespace

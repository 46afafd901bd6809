// The battle's main step: its waits.
#include <gtest/gtest.h>

#include "game/battle/battle_main.guest.h"
#include "game/battle/battle_steps_fixture.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/ui_provider.h"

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

// The menu's fields, the command work, the battler's slots, its status
// clean-up, its pose only without bits 17, 20, 24, 25, sound 9 and the six
// command lists re-initialised.
TEST_F(BattleMainTest, StartBattleMenuOpensTheMenu) {
  std::vector<JobsMenuListControl> lists(6);
  for (JobsMenuListControl& l : lists) {
    const uint64_t a = guest_addr(&l);
    call(MenuItem_ctor, {a});
    guest_write<uint64_t>(a, ui_vtable(UiVtable::kJobsMenuListControl));
  }
  struct Case {
    const char* name;
    uint32_t w2, w4;
    uint32_t want_w2, want_w4;
    bool posed;
  };
  const Case cases[] = {
      {"plain", 0, 0, 0, 0, true},
      {"last turn's statuses cleaned", (1u << 21) | (1u << 23) | (1u << 28) | (1u << 24), (1u << 8) | (1u << 20), 0, 0,
       true},
      {"bit 17 keeps the pose", 1u << 17, 0, 1u << 17, 0, false},
      {"bit 25 keeps the pose", (1u << 25) | (1u << 24), 0, 1u << 25, 0, false},
  };
  BattleClass& bc = battle();
  KelObjCtrl object{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bc.command_lists = guest_addr(lists.data());
    for (JobsMenuListControl& l : lists) l.item_count = 9;
    bc.first_actors = 2, bc.menu_steps = 5, bc.menu_word = 6, bc.menu_open = 0, bc.menu_state = 3, bc.menu_delay = 0;
    bc.command_work_ff[0] = 0, bc.command_work_ff[2559] = 1;
    bc.command_work_zero[0] = 1, bc.command_work_zero[639] = 1;
    reset(1);
    BTLACT& b = act(1);
    b.in_use = 1;
    b.object = guest_addr(&object);
    object.anime.playing = true;
    b.status[1] = c.w2;
    b.status[3] = c.w4;
    at(1, 1144) = 2;
    at(1, 1232) = 7;
    b.guard_value = 4;
    at(1, 1592) = 3;
    b.effect_flag = 7;
    game().sound_ctrl.request[1] = 0;
    call(BattleClass_StartBattleMenu, {self(), act_addr(1)});
    EXPECT_EQ(bc.first_actors, 0);
    EXPECT_EQ(bc.menu_steps, 0);
    EXPECT_EQ(bc.menu_word, 0);
    EXPECT_EQ(bc.menu_open, 1);
    EXPECT_EQ(bc.menu_battler, act_addr(1));
    EXPECT_EQ(bc.menu_delay, 4);
    EXPECT_EQ(bc.menu_state, 0);
    EXPECT_EQ(bc.command_work_ff[0], 0xff);
    EXPECT_EQ(bc.command_work_ff[2559], 0xff);
    EXPECT_EQ(bc.command_work_zero[0], 0);
    EXPECT_EQ(bc.command_work_zero[639], 0);
    EXPECT_EQ(at(1, 1144), 0);
    EXPECT_EQ(at(1, 1232), 0);
    EXPECT_EQ(b.status[2] & (1u << 19), 1u << 19);
    EXPECT_EQ(b.status[1], c.want_w2);
    EXPECT_EQ(b.status[3], c.want_w4);
    EXPECT_EQ(b.guard_value, (c.w2 & (1u << 21)) != 0 ? 0 : 4);
    EXPECT_EQ(at(1, 1592), c.posed || (c.w2 & (1u << 21)) != 0 ? 0 : 3);
    EXPECT_EQ(b.effect_flag, c.posed ? 0 : 7);
    EXPECT_EQ(game().sound_ctrl.request[1], 1);
    EXPECT_EQ(game().sound_ctrl.id[1], 9);
    for (const JobsMenuListControl& l : lists) EXPECT_EQ(l.item_count, 0);
  }
}

// The escape switch outside the command state does nothing; switched on it
// starts an escape (party posed, counter 0); switched off it cancels it,
// closing the refused message, and reports the cancel.
TEST_F(BattleMainTest, EscapeSwitchStartsAndCancels) {
  std::vector<MenuItem> items(4);
  std::vector<uint64_t> slots;
  for (MenuItem& m : items) slots.push_back(guest_addr(&m));
  JobsMenuItemListControl side{};
  side.item_count = 4;
  side.items = guest_addr(slots.data());
  BattleClass& bc = battle();
  bc.side_list = guest_addr(&side);
  KelObjCtrl objects[2]{};
  for (int i = 0; i < 2; ++i) {
    act(i).in_use = 1;
    act(i).object = guest_addr(&objects[i]);
    objects[i].anime.playing = true;
  }
  auto escape_switch = [&]() -> uint8_t& { return reinterpret_cast<uint8_t*>(&items[3])[18]; };
  auto check = [&] { return call(BattleClass_CheckEscape, {self()}) & 0xff; };

  bc.schedule[0] = 1;
  escape_switch() = 1;
  EXPECT_EQ(check(), 0u);
  EXPECT_EQ(bc.state_flags, 0u);

  bc.schedule[0] = 2;
  escape_switch() = 0;
  EXPECT_EQ(check(), 0u);  // off with no escape: nothing

  escape_switch() = 1;
  bc.escape_steps = 9;
  act(0).effect_flag = 7;
  act(1).effect_flag = 7;
  act(1).status[0] = 0x80;
  EXPECT_EQ(check(), 0u);
  EXPECT_EQ(bc.state_flags & 1u, 1u);
  EXPECT_EQ(bc.escape_steps, 0);
  EXPECT_EQ(act(0).effect_flag, 0);  // posed
  EXPECT_EQ(act(1).effect_flag, 7);  // defeated: left alone

  bc.state_flags |= 2u;
  bc.top_message_shown = 1;
  escape_switch() = 0;
  act(0).effect_flag = 7;
  EXPECT_EQ(check(), 1u);
  EXPECT_EQ(bc.state_flags & 3u, 0u);
  EXPECT_EQ(bc.top_message_shown, 0);
  EXPECT_EQ(act(0).effect_flag, 0);

  // An active bottom message cancels as the switch going off does.
  escape_switch() = 1;
  EXPECT_EQ(check(), 0u);
  bc.bottom_active = 1;
  EXPECT_EQ(check(), 1u);
  EXPECT_EQ(escape_switch(), 0);
  EXPECT_EQ(bc.state_flags & 1u, 0u);
}

}  // namespace

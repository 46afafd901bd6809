// The battle's per-step routines: shakes, screen effects, the status display
// and its float bob, the item result, the message timers with real touches,
// the command-input queue and the test whether a battler may act.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <limits>
#include <vector>

#include "game/battle/battle_steps.guest.h"
#include "game/battle/battle_steps_fixture.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/state_provider.h"
#include "game/engine/scene/obj_ctrl.h"
#include "support/aarch64_reference.h"
#include "support/rand_script.h"

#ifndef TRX_STATUS_DISP_REF
#define TRX_STATUS_DISP_REF nullptr
#endif

namespace {

// Interval 1, ranges (4, 0): the first offset 1..4 (a zero offset moves by at
// least 1), then negative, y untouched; a shake whose bit 0 is clear does not
// count; a longer interval waits.
TEST_F(BattleStepsTest, ShakeOffsetsAlternateInSign) {
  RandScript rand;
  int32_t* r = shake();
  const int32_t start[7] = {1, 0, 7, 4, 0, 0, 1};
  std::copy(start, start + 7, r);
  rand.draw(4, 2).draw(4, 0).draw(4, 3);
  const std::array<int32_t, 3> want_x = {3, 0, 4};  // 2 + 1; -(0 + 0); (3 + 1) x +1
  for (int32_t want : want_x) {
    call(BattleClass_ShakeExec, {self(), guest_addr(r)});
    EXPECT_EQ(r[1], want);
    EXPECT_EQ(r[2], 7);
    EXPECT_EQ(r[5], 0);
  }
  EXPECT_EQ(r[0], 3);  // sign bit set after three turns
  rand.expect_done();

  r[0] = 0;
  r[5] = 0;
  call(BattleClass_ShakeExec, {self(), guest_addr(r)});
  EXPECT_EQ(r[5], 0);
  EXPECT_EQ(r[1], 4);

  const int32_t slow[7] = {1, 5, 5, 0, 2, 0, 3};
  std::copy(slow, slow + 7, r);
  for (int k = 1; k <= 2; ++k) {
    call(BattleClass_ShakeExec, {self(), guest_addr(r)});
    EXPECT_EQ(r[5], k);
  }
  rand.draw(2, 1);
  call(BattleClass_ShakeExec, {self(), guest_addr(r)});
  EXPECT_EQ(r[2], 1);  // 1 + 0: the old y was not 0
  EXPECT_EQ(r[1], 5);
  EXPECT_EQ(r[0], 3);
  rand.expect_done();
}

// Flash timer 0, period 3, count 2 with bits 4 and 5; a count below 0 keeps
// repeating; the fade with and without repeat.
TEST_F(BattleStepsTest, ScreenEffectFlashAndFade) {
  int32_t* r = effect(2);
  struct Want {
    int32_t flags, timer, count;
  };
  r[0] = 0x31;
  r[8] = 0;
  r[9] = 3;
  r[10] = 2;
  const Want flash[] = {{0x31, 3, 1}, {0x31, 2, 1}, {0x31, 1, 1}, {0x31, 0, 1}, {0x01, 3, 0}, {0x01, 3, 0}};
  for (const Want& w : flash) {
    call(BattleClass_ScreenEffectExec, {self(), guest_addr(r)});
    EXPECT_EQ(r[0], w.flags);
    EXPECT_EQ(r[8], w.timer);
    EXPECT_EQ(r[10], w.count);
  }

  r[0] = 0x30;
  r[8] = 0;
  r[10] = -1;
  call(BattleClass_ScreenEffectExec, {self(), guest_addr(r)});
  EXPECT_EQ(r[0], 0x20);  // bit 4 cleared at the first period end, bit 5 stays
  EXPECT_EQ(r[10], -2);

  struct Fade {
    const char* name;
    int32_t flags, left;
    int32_t want_flags, want_left;
  };
  const Fade fades[] = {
      {"counting", 0x03, 2, 0x03, 1},
      {"ends without repeat", 0x07 & ~0x4, 0, 0x02, 0},
      {"repeat turns to direction 1", 0x07, 0, 0x0f, 5},
      {"repeat turns back, no longer shown", 0x0f, 0, 0x06, 5},
      {"no fade bit", 0x01, 0, 0x01, 0},
  };
  for (const Fade& f : fades) {
    SCOPED_TRACE(f.name);
    r[0] = f.flags;
    r[5] = f.left;
    r[6] = 5;
    call(BattleClass_ScreenEffectExec, {self(), guest_addr(r)});
    EXPECT_EQ(r[0], f.want_flags);
    EXPECT_EQ(r[5], f.want_left);
  }
}

// The background's shake and its screen effect in one step.
TEST_F(BattleStepsTest, BackgroundStepsItsShakeAndEffect) {
  RandScript rand;
  const int32_t bg[7] = {1, 0, 0, 0, 6, 0, 1};
  std::copy(bg, bg + 7, battle().bg_shake);
  int32_t* fx = effect(0);
  fx[0] = 0x03;
  fx[5] = 4;
  rand.draw(6, 5);
  step(BattleClass_BtlBgExec);
  EXPECT_EQ(battle().bg_shake[2], 6);
  EXPECT_EQ(fx[5], 3);
  EXPECT_EQ(effect(1)[5], 0);
  rand.expect_done();
}

// Lift and display bits: stone and defeated only cleared; the float value
// of word 2 bit 2 on a player; the bob of a floating player at sine 0 and
// 256; an enemy floats without lift.
TEST_F(BattleStepsTest, StatusDisplayLiftAndBob) {
  struct Case {
    const char* name;
    int side;
    uint32_t w1, w2;
    uint8_t shown;
    int32_t frames;  // the frame counter; battler id 2
    float lift;
    uint32_t display;
    int32_t bob;
  };
  const Case cases[] = {
      {"stone", 0, 0x40 | (1u << 13), 0x4, 1, 0, 0.0f, 0x10, -1},
      {"defeated", 0, 0x80, 0, 1, 0, 0.0f, 0x10, -1},
      {"word 2 bit 10", 0, 1u << 13, 1u << 10, 1, 0, 0.0f, 0x10, -1},
      {"float value on a player", 0, 0, 0x4, 1, 0, 0.0f, 0x12, -1},
      {"float value not on an enemy", 1, 0, 0x4, 1, 0, 0.0f, 0x10, -1},
      {"floating, icon not chosen", 0, 1u << 13, 0, 0, 14, 0.0f, 0x10, -1},
      {"floating at sine 0", 0, 1u << 13, 0, 1, 14, -8.0f, 0x10, 2},
      {"floating at sine 256", 0, 1u << 13, 0, 1, 19, -3.0f, 0x10, 4},
      {"floating enemy", 1, 1u << 13, 0, 1, 19, 0.0f, 0x10, -1},
  };
  KelObjCtrl object{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset(2);
    object = KelObjCtrl{};
    guest_write<float>(guest_addr(&object) + 180, 40.0f);
    guest_write<float>(guest_addr(&object) + 200, 9.0f);
    guest_write<uint32_t>(guest_addr(&object) + 372, 0x13);
    BTLACT& b = act(2);
    b.in_use = 1;
    b.side = c.side;
    b.object = guest_addr(&object);
    b.status[0] = c.w1;
    b.status[1] = c.w2;
    b.status_shown = c.shown;
    at(2, 476) = 2;
    at(2, 1604) = -1;
    battle().frame_counter = c.frames;
    step(BattleClass_StatusDispExec);
    EXPECT_EQ(lift(object), c.lift);
    EXPECT_EQ(display(object), c.display);
    EXPECT_EQ(at(2, 1604), c.bob);
  }
}

// The status display bit for bit against the AArch64 reference: statuses,
// sides, heights (0.125 x height truncated, capped at 6, NaN as 0) and frame
// counters around the bob's period, through the game's table sine.
TEST_F(BattleStepsTest, StatusDisplayMatchesTheReference) {
  Aarch64Reference ref(TRX_STATUS_DISP_REF);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  std::vector<uint32_t> sine;
  for (uint64_t i = 0; i < 65; ++i)
    sine.push_back(static_cast<uint32_t>(guest_read<int16_t>(state_role(StateRole::kSineTable) + 2 * i)));
  ref.memory(0, sine);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const uint32_t s1s[] = {0, 0x40 | (1u << 13), 0x80, 1u << 13, (1u << 13) | 0x3f};
  const uint32_t s2s[] = {0, 0x4, 1u << 10, 0x4 | (1u << 10)};
  const float heights[] = {40.0f, 0.0f, 7.99f, 48.0f, 1e9f, -40.0f, nan};
  const int32_t frames[] = {0, 1, 7, 19, 20, 123457, -1, -2147483647 - 1};
  auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  KelObjCtrl object{};
  const uint64_t o = guest_addr(&object);
  for (uint32_t s1 : s1s)
    for (uint32_t s2 : s2s)
      for (int side : {0, 1})
        for (float h : heights)
          for (int32_t f : frames)
            for (int id : {2, 11}) {
              reset(id);
              BTLACT& b = act(id);
              b.in_use = 1;
              b.side = side;
              b.object = o;
              b.status[0] = s1;
              b.status[1] = s2;
              b.status_shown = static_cast<uint8_t>((f & 1) == 0 || s1 != 0);
              at(id, 476) = id == 2 ? 2 : 1;
              at(id, 1604) = 77;
              guest_write<float>(o + 180, h);
              guest_write<float>(o + 200, 9.0f);
              guest_write<uint32_t>(o + 372, 0xf0f3u);
              battle().frame_counter = f;
              const std::vector<uint32_t> in{
                  s1,    s2,      u(side), u(at(id, 476)), b.status_shown, std::bit_cast<uint32_t>(h), u(f),
                  u(id), 0xf0f3u, 77};
              step(BattleClass_StatusDispExec);
              const std::vector<uint32_t> got{guest_read<uint32_t>(o + 200), display(object), u(at(id, 1604))};
              ref.add_ints(Aarch64Reference::line("status", in), [got] { return got; });
              b.in_use = 0;
            }
  ref.check();
}

// The result: items added once, the tap wait started, the fade 24 ... 240,
// the constant pair, and state 100 requesting phase 4.
TEST_F(BattleStepsTest, ItemResultFadesAndEnds) {
  image().write(kResultAfterFade, std::array<int32_t, 2>{100, 255});
  image().write(kResultTapWait, std::array<uint8_t, 8>{0, 0, 0, 1, 3, 0, 0, 0});
  call(GameClass_SetUseItemBagNo, {game_addr(), 0});
  BattleClass& bc = battle();
  bc.drop_ids[0] = 7, bc.drop_counts[0] = 2;
  bc.drop_ids[3] = 9, bc.drop_counts[3] = 0;
  bc.drop_ids[9] = 0, bc.drop_counts[9] = 5;
  bc.drop_ids[5] = 12, bc.drop_counts[5] = 1;
  bc.result_state = 0;
  bc.result_fade = 0;
  step(BattleClass_BattleResultExec);
  EXPECT_EQ(game().item_count[0][7], 2);
  EXPECT_EQ(game().item_count[0][12], 1);
  EXPECT_EQ(game().item_count[0][9], 0);
  EXPECT_EQ(bc.wait_flags & 1u, 1u);
  EXPECT_EQ(bc.tap_wait, 1);
  EXPECT_EQ(bc.tap_wait_param[3], 1);
  EXPECT_EQ(bc.tap_wait_param[4], 3);
  EXPECT_EQ(bc.result_state, 2);
  std::vector<int32_t> levels;
  while (bc.result_state == 2 && levels.size() < 20) {
    step(BattleClass_BattleResultExec);
    levels.push_back(bc.result_fade);
  }
  std::vector<int32_t> want;
  for (int32_t v = 24; v <= 240; v += 24) want.push_back(v);
  want.push_back(255);
  EXPECT_EQ(levels, want);
  EXPECT_EQ(game().item_count[0][7], 2);
  EXPECT_EQ(bc.next_phase, 0);
  step(BattleClass_BattleResultExec);
  EXPECT_EQ(bc.next_phase, 4);
}

// The top timer: 1 closes at the next step, -5 counts up to -2 and waits for
// a release (sound 1), 0 stays, -1 does nothing.
TEST_F(BattleStepsTest, TopMessageTimers) {
  BattleClass& bc = battle();
  struct Case {
    int32_t timer;
    int steps;
    bool release;
    int32_t want_timer;
    uint8_t want_shown;
  };
  const Case cases[] = {
      {1, 1, false, 0, 0},   {3, 2, false, 1, 1},   {0, 3, false, 0, 1},  {-1, 3, true, -1, 1},
      {-5, 3, false, -2, 1}, {-2, 2, false, -2, 1}, {-2, 1, true, -2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer);
    bc.top_message_shown = 1;
    bc.top_message_timer = c.timer;
    game().sound_ctrl.request[1] = 0;
    game().sound_ctrl.id[1] = 0;
    for (int k = 0; k < c.steps; ++k) step(BattleClass_TopMessageExec);
    if (c.release) {
      tap();
      step(BattleClass_TopMessageExec);
      update();
    }
    EXPECT_EQ(bc.top_message_timer, c.want_timer);
    EXPECT_EQ(bc.top_message_shown, c.want_shown);
    EXPECT_EQ(game().sound_ctrl.request[1] == 1 && game().sound_ctrl.id[1] == 1, c.want_shown == 0 && c.timer == -2);
  }
}

// Six lines paged at 4 then 8; taps during the wait or without the press
// byte do not page.
TEST_F(BattleStepsTest, BottomMessagePaging) {
  BattleClass& bc = battle();
  bc.bottom_line_count = 6;
  bc.bottom_first = 0;
  bc.bottom_wait = 2;
  bc.bottom_paged = 0;
  tap();
  step(BattleClass_BottomMessageExec);  // the wait was 2: not yet
  EXPECT_EQ(bc.bottom_first, 0);
  step(BattleClass_BottomMessageExec);  // the wait was 1, the tap still released
  EXPECT_EQ(bc.bottom_first, 4);
  EXPECT_EQ(bc.bottom_paged, 0);
  EXPECT_FALSE(view_->touch_panel.latched[0]);
  step(BattleClass_BottomMessageExec);  // the press byte used up
  EXPECT_EQ(bc.bottom_first, 4);
  tap();
  step(BattleClass_BottomMessageExec);
  EXPECT_EQ(bc.bottom_first, 8);
  EXPECT_EQ(bc.bottom_paged, 1);
  EXPECT_EQ(bc.bottom_steps, 4);
  update();
  step(BattleClass_BottomMessageExec);  // no release this frame
  EXPECT_EQ(bc.bottom_first, 8);
}

// The ring: the oldest first, cleared when taken, wrapping after 13; an empty
// queue gives null and changes nothing.
TEST_F(BattleStepsTest, MenuQueueRing) {
  BattleClass& bc = battle();
  bc.menu_queue_head = bc.menu_queue_tail = 11;
  EXPECT_EQ(call(BattleClass_PopMenuQueue, {self()}), 0u);
  EXPECT_EQ(bc.menu_queue_head, 11);
  for (int round = 0; round < 13; ++round) {
    const int32_t i = bc.menu_queue_tail;
    bc.menu_queue[i] = act_addr(round);
    bc.menu_queue_tail = (i + 1) % 13;
    EXPECT_EQ(call(BattleClass_PopMenuQueue, {self()}), act_addr(round));
    EXPECT_EQ(bc.menu_queue[i], 0u);
  }
  EXPECT_EQ(bc.menu_queue_head, 11);
  EXPECT_EQ(bc.menu_queue_tail, 11);
}

TEST_F(BattleStepsTest, ActionEnabledByStatus) {
  struct Case {
    const char* name;
    uint32_t w1, w2;
    int32_t timer;
    bool able;
  };
  const Case cases[] = {
      {"fit", 0, 0, 0, true},         {"stone", 0x40, 0, 0, false},    {"defeated", 0x80, 0, 0, false},
      {"bit 11", 0x800, 0, 0, false}, {"bit 12", 0x1000, 0, 0, false}, {"bit 9 does not stop it", 0x200, 0, 0, true},
      {"stopped", 0, 0x2, 0, false},  {"duration 1", 0, 0, 1, false},  {"duration -3", 0, 0, -3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset(3);
    st(3, 1) = c.w1;
    st(3, 2) = c.w2;
    at(3, 432) = c.timer;
    EXPECT_EQ(call(BattleClass_IsChrActionEnable, {self(), act_addr(3)}) & 0xff, c.able ? 1u : 0u);
  }
}

// Idle battlers in use get their wait animation; acting ones keep theirs.
TEST_F(BattleStepsTest, IdleRefreshSkipsActingBattlers) {
  KelObjCtrl objects[2]{};
  for (int i = 0; i < 2; ++i) {
    act(i).in_use = 1;
    act(i).side = 0;
    act(i).object = guest_addr(&objects[i]);
    objects[i].anime.playing = true;
    act(i).effect_flag = 7;
  }
  act(1).action_busy = 1;
  act(2).effect_flag = 7;  // not in use
  step(BattleClass_ResetChrWaitAnimAll);
  EXPECT_EQ(act(0).effect_flag, 0);
  EXPECT_EQ(act(1).effect_flag, 7);
  EXPECT_EQ(act(2).effect_flag, 7);
}

}  // namespace

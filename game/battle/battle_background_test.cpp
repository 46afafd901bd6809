// The battle background: its two effect slots on the game object's real
// effect manager (the layer of each slot, a failed start emptying an
// occupied slot, a slot's effect outside the manager's step and drawing and
// kept after its last frame), the palette fade on the background image, the
// battle's timed wait, and the background motion through the background
// step with its draws scripted at the rand shim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "game/battle/battle_background.guest.h"
#include "game/battle/battle_pools.guest.h"
#include "game/battle/battle_steps.guest.h"
#include "game/battle/effect_play.guest.h"
#include "game/battle/effect_work.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "support/battle_fixture.h"
#include "support/rand_script.h"

namespace {

using battle_test::effect;
using battle_test::resource;

constexpr int16_t kImage = 1;

class BattleBackgroundTest : public BattleEffectTest {
 protected:
  void SetUp() override {
    BattleEffectTest::SetUp();
    call(BattleClass_InitEffectWork, {self(), 35});
    // Effect 0: an image layer, 4 frames long; effect 1: plain.
    efc_test::Layer l = resource(kImage, 4, 9);
    l.tracks = {efc_test::Track{{{0, 0, 0}}}, efc_test::Track{}, efc_test::Track{{{0, 0, 0}}}};
    efc_test::Effect e = effect({l}, 4);
    e.images = {efc_test::image(1, 0, 0, 8, 4)};
    e.positions = {{100, 50, 0}};
    use_effects(battle_test::effect_pack({{e}, {effect({resource(6, 0, 0)}, 30)}}));
    serve({"btl/pk4_9_0"});
  }
  bool set(int32_t slot, int32_t effect, int32_t variant = 0, int32_t start = -1) {
    return (call(BattleClass_SetBtlBgEffect, {self(), w(slot), w(effect), w(variant), w(start)}) & 0xff) != 0;
  }
  KelEfcCtrl* slot(int k) { return guest_ptr<KelEfcCtrl>(battle().bg_effect[k]); }
  bool listed(const KelEfcCtrl* c) {
    const std::vector<uint64_t> a = active(GetEfcManager);
    return std::find(a.begin(), a.end(), guest_addr(c)) != a.end();
  }
};

// Slot 0 plays at layer 0, slot 1 at layer 7; each control is held by its
// slot, not stepped by the manager, and kept in the pool.
TEST_F(BattleBackgroundTest, SlotsAndLayers) {
  for (int k : {0, 1}) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(set(k, 1));
    KelEfcCtrl* c = slot(k);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->priority, k == 0 ? 0 : 7);
    EXPECT_EQ(c->in_use, 1);
    EXPECT_EQ(c->managed, 0);
    EXPECT_TRUE(c->persistent);
  }
  EXPECT_NE(slot(0), slot(1));
  EXPECT_EQ(free_count(GetEfcManager), static_cast<size_t>(kEfcPoolSize - 2));
  // Replacing slot 0 gives its old control back first.
  KelEfcCtrl* old = slot(0);
  ASSERT_TRUE(set(0, 1));
  EXPECT_EQ(old->in_use, slot(0) == old ? 1 : 0);
  EXPECT_EQ(free_count(GetEfcManager), static_cast<size_t>(kEfcPoolSize - 2));
}

// An occupied slot and an effect that cannot start: the old control is
// given back, the slot is empty, the answer false.
TEST_F(BattleBackgroundTest, FailedStartEmptiesTheSlot) {
  struct Case {
    const char* name;
    int32_t effect, variant;
  } cases[] = {{"effect out of range", 2, 0}, {"variant out of range", 1, 1}, {"negative", -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(set(1, 0));
    KelEfcCtrl* old = slot(1);
    EXPECT_FALSE(set(1, c.effect, c.variant));
    EXPECT_EQ(battle().bg_effect[1], 0u);
    EXPECT_EQ(old->in_use, 0);
    EXPECT_FALSE(old->persistent);
    EXPECT_EQ(free_count(GetEfcManager), static_cast<size_t>(kEfcPoolSize));
  }
  // An empty pool fails the same way.
  while (call(BattleClass_AllocEfcCtrl, {self()}) != 0) {
  }
  EXPECT_FALSE(set(0, 1));
  EXPECT_EQ(battle().bg_effect[0], 0u);
}

// Only slots 0 and 1 exist: another slot starts nothing and its release
// touches nothing.
TEST_F(BattleBackgroundTest, OtherSlotsAreRefused) {
  ASSERT_TRUE(set(0, 1));
  ASSERT_TRUE(set(1, 1));
  const uint64_t before[2] = {battle().bg_effect[0], battle().bg_effect[1]};
  const uint64_t tap_wait_word = guest_read<uint64_t>(self() + 56);
  for (int32_t n : {2, -1, 3}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(set(n, 1));
    call(BattleClass_ReleaseBtlBgEffect, {self(), w(n)});
    EXPECT_EQ(battle().bg_effect[0], before[0]);
    EXPECT_EQ(battle().bg_effect[1], before[1]);
    EXPECT_EQ(guest_read<uint64_t>(self() + 56), tap_wait_word);
    EXPECT_EQ(free_count(GetEfcManager), static_cast<size_t>(kEfcPoolSize - 2));
  }
}

// The manager neither steps nor draws a slot's effect; stepped through its
// slot past the last frame, it stays in the slot and in use and still draws.
TEST_F(BattleBackgroundTest, FinishedEffectStaysAndDraws) {
  ASSERT_TRUE(set(0, 0));
  KelEfcCtrl* c = slot(0);
  const float t0 = c->time;
  KelGraphics3D& g = make_graphics(640, 384);
  call(BattleClass_EfcCtrlWorkExec, {self(), 0});
  EXPECT_EQ(c->time, t0);
  gl_frame_clear_lists();
  call(BattleClass_EfcCtrlWorkDraw, {self(), guest_addr(&g), 0});
  EXPECT_TRUE(gl_frame.draws.empty());

  for (int k = 0; k < 8; ++k) {
    call(KelEfcCtrl_Exec, {guest_addr(c)});
    call(BattleClass_EfcCtrlWorkExec, {self(), 0});
  }
  EXPECT_GE(c->time, 4.0f);
  EXPECT_EQ(battle().bg_effect[0], guest_addr(c));
  EXPECT_EQ(c->in_use, 1);
  EXPECT_TRUE(listed(c));
  gl_frame_clear_lists();
  call(KelEfcCtrl_Draw, {guest_addr(c), guest_addr(&g), 0});
  EXPECT_FALSE(gl_frame.draws.empty());

  call(BattleClass_ReleaseBtlBgEffect, {self(), 0});
  EXPECT_EQ(battle().bg_effect[0], 0u);
  EXPECT_EQ(c->in_use, 0);
  EXPECT_EQ(free_count(GetEfcManager), static_cast<size_t>(kEfcPoolSize));
}

// The palette event starts only on a loaded background image, as the
// palette control's own call makes it; the fade mark is set either way.
TEST_F(BattleBackgroundTest, FadeEvent) {
  const uint64_t pal = guest_addr(&game().palette_ctrl);
  PaletteWork& bg = game().palette_ctrl.slot[12];
  const PaletteWork untouched = bg;
  texture(12).texture_name = 0;
  call(BattleClass_SetBtlBgFadeEvent, {self(), 0x40608000u, 128, 20, 1});
  EXPECT_EQ(battle().bg_fade, 1);
  EXPECT_EQ(std::memcmp(&bg, &untouched, sizeof bg), 0);

  battle().bg_fade = 0;
  texture(12).texture_name = 0x3012;
  call(BattleClass_SetBtlBgFadeEvent, {self(), 0x40608000u, 128, 20, 1});
  EXPECT_EQ(battle().bg_fade, 1);
  call(PaletteCtrlClass_SetPaletteEvent, {pal, 13, 1, 0x40608000u, 128, 20, 1, 0});
  EXPECT_EQ(std::memcmp(&bg, &game().palette_ctrl.slot[13], sizeof bg), 0);
  EXPECT_NE(std::memcmp(&bg, &untouched, sizeof bg), 0);
}

TEST_F(BattleBackgroundTest, TimedWait) {
  struct Case {
    int32_t frames_before, request, frames_after;
  } cases[] = {{20, 5, 20}, {20, -3, 20}, {5, 20, 20}, {0, 0, 0}, {-4, -3, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    battle().wait_count = c.frames_before;
    battle().wait_flags = 0x100;
    call(BattleClass_SetBtlWait, {self(), w(c.request)});
    EXPECT_EQ(battle().wait_count, c.frames_after);
    EXPECT_EQ(battle().wait_flags, 0x102u);
  }
}

// The background motion: with A 3, B 0 and C 2 the first step only counts,
// the second jumps 1..3 to the right, two steps later 0..2 to the left; the
// vertical offset never moves. An interval of 1 or less jumps every step;
// with bit 0 clear nothing counts and nothing is drawn.
TEST_F(BattleBackgroundTest, MotionSteps) {
  int32_t* m = battle().bg_shake;
  auto motion = [&](std::array<int32_t, 7> v) { std::copy(v.begin(), v.end(), m); };
  auto step = [&] { call(BattleClass_BtlBgExec, {self()}); };
  {
    RandScript rand;
    motion({1, 0, 9, 3, 0, 0, 2});
    step();
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[5], 1);
    rand.draw(3, 2);
    step();
    EXPECT_EQ(m[1], 3);  // 2 + 1 from 0
    EXPECT_EQ(m[0], 3);
    EXPECT_EQ(m[5], 0);
    step();
    rand.draw(3, 0);
    step();
    EXPECT_EQ(m[1], 0);  // -(0 + 0)
    EXPECT_EQ(m[0], 1);
    rand.draw(3, 1);
    step();
    step();
    EXPECT_EQ(m[1], 2);  // (1 + 1) from 0, positive again
    EXPECT_EQ(m[2], 9);
  }
  for (int32_t interval : {1, 0, -5}) {
    SCOPED_TRACE(interval);
    RandScript rand;
    motion({1, 4, 0, 5, 2, 0, interval});
    rand.draw(5, 4).draw(2, 1);
    step();
    EXPECT_EQ(m[1], 4);
    EXPECT_EQ(m[2], 2);  // 1 + 1 from 0
    rand.draw(5, 0).draw(2, 0);
    step();
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[2], 0);
  }
  {
    RandScript rand;
    motion({2, 6, 7, 3, 3, 1, 1});
    for (int k = 0; k < 3; ++k) step();
    EXPECT_EQ(m[5], 1);
    EXPECT_EQ(m[1], 6);
    EXPECT_EQ(m[2], 7);
  }
}

}  // namespace

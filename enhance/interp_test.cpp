#include "enhance/interp.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstddef>
#include <memory>
#include <string>

#include "enhance/hook_dispatchers.h"
#include "enhance/interp_hook.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/field/field_class.h"
#include "runtime/fixed_clock.h"
#include "runtime/frame_count.h"
#include "runtime/guest.h"

namespace {

constexpr int64_t kMs = 1000000;

// The clock at the edge: the fixed clock's time, which the tests set.
int64_t fixed_clock_ns() { return static_cast<int64_t>(libc_fixed_clock_ns()); }
constexpr uint64_t kRender = 0x41b50c, kAppRun = 0x3adc20, kLoadMap = 0x3b1bd4, kMoveCharaControl = 0x3b780c,
                   kSceneDraw = 0x3b0328, kMainSceneDraw = 0x3f69bc;

// A field of the game's layout with its four map layers, driven through the
// six sites in a frame's order under the fixed clock.
class InterpTest : public testing::Test {
 protected:
  void SetUp() override {
    interp_reset_for_tests();
    interp_hook_reset_for_tests();
    clock_was_on_ = g_fixed_clock.on.load();
    clock_was_ = g_fixed_clock.ns.load();
    g_fixed_clock.on = 1;
    interp_clock_set(fixed_clock_ns);
    ctx_ = guest_context_new();
    field_ = std::make_unique<FieldClass>();
    other_ = std::make_unique<FieldClass>();
    field_->scroll_infos = guest_addr(layers_);
    field_->layer_count = 4;
    enable(true);
  }
  void TearDown() override {
    memory_lists_reset_for_tests();
    interp_reset_for_tests();
    interp_hook_reset_for_tests();
    interp_clock_set(nullptr);
    guest_context_free(ctx_);
    g_fixed_clock.ns = clock_was_;
    g_fixed_clock.on = clock_was_on_;
    unsetenv("TRX_MOTION_SMOOTH");
    unsetenv("TRX_INTERP_LOG");
  }

  // The switch from the setting, the environment read with no override.
  void enable(bool on, const char* log = nullptr) {
    unsetenv("TRX_MOTION_SMOOTH");
    if (log != nullptr) setenv("TRX_INTERP_LOG", log, 1);
    interp_reset_for_tests();
    testing::internal::CaptureStderr();
    interp_env_init();
    interp_enable(on ? 1 : 0);
    testing::internal::GetCapturedStderr();
  }

  void at(int64_t ns) { g_fixed_clock.ns = static_cast<uint64_t>(ns); }
  void site(uint64_t s, FieldClass* x0 = nullptr, uint64_t x1 = 0) {
    ctx_->x[0] = guest_addr(x0);
    ctx_->x[1] = x1;
    EXPECT_EQ(interp_hook(ctx_, s), 0);
  }
  // The render entry and a game step at `step` (ns; none when negative),
  // after which the game moves (`move`).
  template <typename Move>
  void begin(int64_t step, Move move) {
    site(kRender);
    if (step >= 0) {
      at(step);
      site(kAppRun);
      move();
    }
  }
  void begin(int64_t step) {
    begin(step, [] {});
  }
  // The field drawn at `when`: the values blended (a draw starts from an
  // empty restore list).
  int draw(int64_t when, FieldClass* f = nullptr) {
    at(when);
    site(kSceneDraw, f != nullptr ? f : field_.get());
    site(kMainSceneDraw);
    return interp_state().list_count;
  }

  int32_t& x(int chara, FieldClass* f = nullptr) { return (f != nullptr ? f : field_.get())->charas[chara].pixel_x; }
  int32_t& layer_word(int layer, int word) { return layers_[12 * layer + word]; }

  // Frames of one step each, 30 ms apart from t0, with nothing moving: the
  // average step interval settles at 30 ms. The last step's time.
  int64_t settle(int64_t t0) {
    int64_t t = t0;
    for (int k = 0; k < 80; ++k, t += 30 * kMs) {
      begin(t);
      draw(t + 5 * kMs);
      interp_frame();
    }
    EXPECT_NEAR(interp_state().average_ns, 30 * kMs, 3) << "from below it stops 3 ns short";
    return t - 30 * kMs;
  }

  GuestContext* ctx_ = nullptr;
  std::unique_ptr<FieldClass> field_, other_;
  int32_t layers_[4 * 12] = {};
  uint32_t clock_was_on_ = 0;
  uint64_t clock_was_ = 0;
};

// Two steps 30 ms apart and a draw 15 ms after the second: a = 0.5, a
// character going from 100 to 110 is drawn at 105 and is back at 110 after
// the frame; so is a layer's scroll.
TEST_F(InterpTest, HalfwayBetweenTwoStepsAndBackAfterTheFrame) {
  x(0) = 100;
  layer_word(2, 10) = -40;
  int64_t t = settle(1000 * kMs);
  ASSERT_EQ(interp_state().average_ns, 30 * kMs);
  t += 30 * kMs;
  begin(t, [&] {
    x(0) = 110;
    layer_word(2, 10) = -50;
  });
  EXPECT_EQ(draw(t + 15 * kMs), 2);
  EXPECT_EQ(x(0), 105);
  EXPECT_EQ(layer_word(2, 10), -45);
  interp_frame();
  EXPECT_EQ(x(0), 110);
  EXPECT_EQ(layer_word(2, 10), -50);

  // Without a clock nothing is blended.
  interp_clock_set(nullptr);
  begin(-1);
  EXPECT_EQ(draw(t + 15 * kMs), 0);
  EXPECT_EQ(x(0), 110);
  interp_frame();
  interp_clock_set(fixed_clock_ns);

  // The next frame without a step: the same two snapshots, now a = 1.05:
  // nothing blended; at the render entry nothing is left to restore.
  begin(-1);
  EXPECT_EQ(draw(t + 31 * kMs), 0);
  EXPECT_EQ(x(0), 110);
  interp_frame();
}

TEST_F(InterpTest, WhatIsBlendedAndWhatIsLeftAlone) {
  x(0) = x(1) = x(2) = x(3) = x(5) = 100;
  x(4) = -5;
  int64_t t = settle(1000 * kMs);
  t += 30 * kMs;
  begin(t, [&] {
    x(0) = 133;  // snapped
    x(1) = 132;  // blended
    x(2) = 67;   // snapped
    x(5) = 68;   // blended
    x(3) = 101;  // v rounds back to 101: nothing to write
    x(4) = -11;
  });
  draw(t + 15 * kMs);
  EXPECT_EQ(x(0), 133);
  EXPECT_EQ(x(1), 116);
  EXPECT_EQ(x(2), 67);
  EXPECT_EQ(x(5), 83) << "(-32) x 0.5 + 100 - 0.5, truncated";
  EXPECT_EQ(x(3), 101);
  EXPECT_EQ(x(4), -8) << "(-6) x 0.5 - 5 - 0.5, truncated";
  interp_frame();
  EXPECT_EQ(x(1), 132);
  EXPECT_EQ(x(4), -11);

  // A frame without a step keeps the snapshots; a value the game changed
  // meanwhile is left alone, the others blend further along.
  begin(-1, [] {});
  x(1) = 140;
  draw(t + 24 * kMs);
  EXPECT_EQ(x(1), 140);
  EXPECT_EQ(x(4), -10) << "a = 0.8";
  interp_frame();
  EXPECT_EQ(x(1), 140);
  EXPECT_EQ(x(4), -11);

  // A draw 40 ms after the last step (a > 1): nothing.
  begin(-1);
  draw(t + 40 * kMs);
  EXPECT_EQ(x(4), -11);
  interp_frame();
}

TEST_F(InterpTest, TheHistoryStartsAgainOnAMapLoadAnotherFieldOrSkippedFrames) {
  x(0) = 100;
  x(0, other_.get()) = 100;
  const int64_t t0 = settle(1000 * kMs) + 30 * kMs;
  struct Case {
    const char* name;
    int breaks;  // 0 map load, 1 another field, 2 a frame skipped
  };
  int64_t t = t0;
  for (const Case& c : {Case{"map load", 0}, Case{"another field", 1}, Case{"frames skipped", 2}}) {
    SCOPED_TRACE(c.name);
    FieldClass* f = c.breaks == 1 ? other_.get() : field_.get();
    // Back to two snapshots of the field.
    for (int k = 0; k < 2; ++k, t += 30 * kMs) {
      begin(t);
      draw(t + 5 * kMs);
      interp_frame();
    }
    if (c.breaks == 0) site(kLoadMap);
    if (c.breaks == 2) site(kRender);
    begin(t, [&] { x(0, f) += 10; });
    EXPECT_EQ(draw(t + 15 * kMs, f), 0);
    EXPECT_EQ(interp_state().history, 1);
    interp_frame();
    // The next step blends again.
    t += 30 * kMs;
    begin(t, [&] { x(0, f) += 10; });
    EXPECT_EQ(draw(t + 15 * kMs, f), 1);
    interp_frame();
    t += 30 * kMs;
  }
}

TEST_F(InterpTest, TheAverageFollowsStepsBetween1And200Ms) {
  struct Case {
    int64_t interval;
    bool counted;
  };
  const Case cases[] = {
      {1 * kMs, false},      {1 * kMs + 1, true}, {200 * kMs, false},
      {200 * kMs - 1, true}, {250 * kMs, false},  {-5 * kMs, false},
  };
  int64_t t = settle(1000 * kMs);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    t = settle(t + 30 * kMs);
    const int64_t before = interp_state().average_ns;
    t += c.interval;
    begin(t);
    EXPECT_EQ(interp_state().average_ns, c.counted ? (c.interval + 3 * before) / 4 : before);
    EXPECT_EQ(interp_state().last_step_ns, t);
    interp_frame();
  }
}

TEST_F(InterpTest, OffWritesNothingAndTheOverrideWinsOverTheSetting) {
  struct Case {
    const char* value;  // TRX_MOTION_SMOOTH, null unset
    int setting;
    bool on;
    const char* log;
  };
  const Case cases[] = {
      {nullptr, 1, true, "motion smoothing: on\n"},
      {nullptr, 0, false, ""},
      {"", 1, true, "motion smoothing: on\n"},
      {"0", 1, false, "motion smoothing: off (TRX_MOTION_SMOOTH)\n"},
      {"0n", 1, false, "motion smoothing: off (TRX_MOTION_SMOOTH)\n"},
      {"1", 0, true, "motion smoothing: on (TRX_MOTION_SMOOTH)\n"},
      {"yes", 0, true, "motion smoothing: on (TRX_MOTION_SMOOTH)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    interp_reset_for_tests();
    if (c.value != nullptr)
      setenv("TRX_MOTION_SMOOTH", c.value, 1);
    else
      unsetenv("TRX_MOTION_SMOOTH");
    testing::internal::CaptureStderr();
    interp_env_init();
    interp_enable(c.setting);
    interp_enable(c.setting);  // unchanged: no second line
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    EXPECT_EQ(interp_state().enabled, c.on);

    x(0) = 100;
    int64_t t = settle(1000 * kMs) + 30 * kMs;
    begin(t, [&] { x(0) = 110; });
    draw(t + 15 * kMs);
    EXPECT_EQ(x(0), c.on ? 105 : 110);
    interp_frame();
  }
  // The setting read first (settings_apply runs before the game starts):
  // the override is read then, and once.
  interp_reset_for_tests();
  setenv("TRX_MOTION_SMOOTH", "0", 1);
  testing::internal::CaptureStderr();
  interp_enable(1);
  interp_env_init();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "motion smoothing: off (TRX_MOTION_SMOOTH)\n");
  EXPECT_FALSE(interp_state().enabled);
}

TEST_F(InterpTest, TheLogLines) {
  enable(true, "1");
  layers_[0] = 7;
  layers_[1] = 8;
  layer_word(0, 10) = -3;
  layer_word(0, 11) = -4;
  FieldChara& chara = field_->charas[2];
  chara.cell_x = 6;
  chara.cell_y = 12;
  chara.draw_offset_x = 100;
  chara.pixel_x = 50;
  chara.pixel_y = 60;
  guest_frame_count = 41;
  testing::internal::CaptureStderr();
  site(kRender);
  at(1000 * kMs);
  site(kAppRun);
  site(kMoveCharaControl, field_.get(), guest_addr(&chara));
  draw(1005 * kMs);
  interp_frame();
  site(kLoadMap);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(
      log,
      "interp: r1 step 1 a 0.150 blended 0 snapped 0 L0 -3,-4 t 1005.00\n"
      "interp: r1 f41 steps 1 chara 0xdf8 +34 100 +54 50 +58 60 [3] 6 [4] 12 layers L0(7,8 s -3,-4) L1(0,0 s 0,0) "
      "L2(0,0 s 0,0) L3(0,0 s 0,0)\n"
      "interp: r1 LoadMap (history reset)\n");
  // Off, no lines.
  enable(true, "0");
  testing::internal::CaptureStderr();
  site(kRender);
  draw(1020 * kMs);
  site(kLoadMap);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  guest_frame_count = 0;
}

// A second draw in one frame puts the first one's values back before it
// captures: the history holds real values and the restore list never
// overflows.
TEST_F(InterpTest, ASecondDrawInOneFrameCapturesRealValues) {
  for (int c = 0; c < 64; ++c) x(c) = 100;
  int64_t t = settle(1000 * kMs) + 30 * kMs;
  begin(t, [&] {
    for (int c = 0; c < 64; ++c) x(c) = 110;
  });
  EXPECT_EQ(draw(t + 15 * kMs), 64);
  EXPECT_EQ(draw(t + 16 * kMs), 0) << "the same frame: a new history";
  EXPECT_EQ(x(5), 110);
  EXPECT_EQ(interp_state().current[3 * 5 + 1], 110) << "chara 5's +0x54";
  interp_frame();
  EXPECT_EQ(x(5), 110);
}

}  // namespace

// The layers are smoothed only from an array that is the field's and holds
// all four: a game allocation of two records, or the pointer a released map
// (no layers) leaves behind, is neither read nor written.
TEST_F(InterpTest, LayersOnlyFromAnArrayHoldingAllFour) {
  GuestContext* ctx = ctx_;
  startMemoryCtrlUse(ctx);
  guest_set_word(ctx, 0, static_cast<uint32_t>(2 * kInterpLayerSize));
  MALLOC_CTRL_(ctx);
  endMemoryCtrlUse(ctx);
  const uint64_t two = guest_pointer(ctx, 0);
  ASSERT_NE(two, 0u);
  auto* small = guest_ptr<int32_t>(two);
  struct Case {
    const char* name;
    int32_t layer_count;
    bool small_block;
    bool blended;
  } cases[] = {
      {"four layers in a host array", 4, false, true},
      {"a game block of two records", 2, true, false},
      {"a released map's pointer", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    interp_reset_for_tests();
    enable(true);
    field_->layer_count = c.layer_count;
    field_->scroll_infos = c.small_block ? two : guest_addr(layers_);
    int32_t& scroll = c.small_block ? small[10] : layer_word(0, 10);
    scroll = -40;
    int64_t t = settle(1000 * kMs) + 30 * kMs;
    begin(t, [&] { scroll = -50; });
    draw(t + 15 * kMs);
    EXPECT_EQ(scroll, c.blended ? -45 : -50);
    interp_frame();
    EXPECT_EQ(scroll, -50);
  }
}

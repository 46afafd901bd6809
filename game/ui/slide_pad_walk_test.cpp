// Walking by keys and stick through the slide pad: the walk hook answers
// CalcDir and CalcSubDir while no finger is on the pad, is not asked
// without a walk, and the pad's trace line follows each change.
#include <string>

#include "enhance/hook_dispatchers.h"
#include "game/ui/slide_pad_fixture.h"
#include "runtime/input_state.h"
#include "runtime/script_trace.h"

namespace {

// The pad actions of the walk's keys.
enum : int { kUp = 0, kDown = 1, kLeft = 2, kRight = 3 };

class PadWalkTest : public PadTest {
 protected:
  void SetUp() override {
    PadTest::SetUp();
    input_reset();
    calls_ = 0;
    guest_hook_install(GuestHook::kPadUiSlidePad, [](GuestContext* c, uint64_t site) {
      ++calls_;
      return padui_slidepad_hook(c, site);
    });
  }
  void TearDown() override {
    input_reset();
    PadTest::TearDown();
  }
  static inline int calls_ = 0;
};

// A scripted key held: CalcDir gets its direction and strength, CalcSubDir
// its corner; a finger on the pad wins; let go, the hook is not asked.
TEST_F(PadWalkTest, KeysWalkThroughThePad) {
  const uint64_t p = new_pad();
  constexpr int kScript = 2;
  struct Case {
    const char* what;
    std::vector<int> actions;
    int32_t direction, corner;
  } cases[] = {
      {"right", {kRight}, 8, 0},
      {"up", {kUp}, 1, 0},
      {"down then left", {kDown, kLeft}, 4, 6},
      {"right then up", {kRight, kUp}, 1, 9},
  };
  for (const Case& c : cases) {
    input_reset();
    for (int a : c.actions) input_pad_button_set(kScript, a, 1);
    EXPECT_TRUE(guest_hook_switch_on(kHookSwitchSlidePad)) << c.what;
    float strength = 0.0f;
    testing::internal::CaptureStderr();
    EXPECT_EQ(dir(p, &strength), c.direction) << c.what;
    EXPECT_EQ(strength, 1.0f) << c.what;
    EXPECT_EQ(dir(p, nullptr), c.direction) << c.what;
    EXPECT_EQ(sub_dir(p), c.corner) << c.what;
    testing::internal::GetCapturedStderr();
  }
  // A finger on the pad: the pad's own answer.
  steer(p, -30.0f, 0.0f);
  float strength = 0.0f;
  EXPECT_EQ(dir(p, &strength), 4);
  EXPECT_EQ(strength, 30.0f / 128.0f);
  EXPECT_EQ(sub_dir(p), 0);
  // No walk: the switch is off and the hook is not called at all.
  input_reset();
  EXPECT_FALSE(guest_hook_switch_on(kHookSwitchSlidePad));
  item(p)->active = 0;
  const int before = calls_;
  EXPECT_EQ(dir(p, &strength), 0);
  EXPECT_EQ(sub_dir(p), 0);
  EXPECT_EQ(calls_, before);
  EXPECT_GT(before, 0);
  delete_item(p);
}

// The trace line of the pad at CalcDir, once per change.
TEST_F(PadWalkTest, TraceLineOncePerChange) {
  const uint64_t p = new_pad();
  script_trace_reset_for_tests();
  script_trace_configure("pad");
  guest_hook_switch_set(kHookSwitchScript, true);
  steer(p, 10.0f, 20.0f);
  const auto calc = [&] {
    testing::internal::CaptureStderr();
    dir(p, nullptr);
    return testing::internal::GetCapturedStderr();
  };
  const std::string first = calc();
  EXPECT_NE(first.find("slidepad pressed 1 shown 0 tracking 1 finger (10, 20) centre (0, 0)"), std::string::npos)
      << first;
  EXPECT_EQ(calc(), "");
  item(p)->cur_point = {12.0f, 20.0f};
  EXPECT_NE(calc().find("finger (12, 20)"), std::string::npos);
  guest_hook_switch_set(kHookSwitchScript, false);
  script_trace_configure("");
  script_trace_reset_for_tests();
  delete_item(p);
}

}  // namespace

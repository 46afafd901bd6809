/*
 * Drives the look's state through its setters and input notices, then checks the computed activity
 * and glyph style, the hook switch and the log text. Because that state is global, the fixture
 * resets it before and after each test, and the two table-driven tests reset it again for each
 * row. The log tests capture stderr and compare whole lines, frame number included.
 */
#include "enhance/ctrlui_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/frame_count.h"
#include "runtime/guest_hooks.h"

namespace {

class CtrlUiStateTest : public ::testing::Test {
 protected:
  // The reset puts log_silenced back to -1, so the next logged change reads the environment again,
  // and the variable must already hold its wanted value by then.
  void SetUp() override {
    unsetenv("TRX_CTRLUI_LOG");
    ctrlui_reset_for_tests();
    guest_frame_count = 0;
  }
  // Repeats the clean-up so that a variable or setting left by the last test does not reach other
  // tests in the same process.
  void TearDown() override {
    unsetenv("TRX_CTRLUI_LOG");
    ctrlui_reset_for_tests();
    guest_frame_count = 0;
  }
};

// One step of a sequence: what happens, then what the look shows.
struct Step {
  const char* what;
  // A plain function pointer, which only a lambda without captures converts to, so the steps work
  // on global state alone.
  void (*act)();
  int active, style;
};

TEST_F(CtrlUiStateTest, ActiveFlagAndGlyphStyleFollowSettingsAndInput) {
  // Steps within a sequence build on each other. In the first one, the touch turns the look off
  // but auto mode stays, so the key press brings it back with style 3.
  const struct {
    const char* name;
    Step steps[4];
  } kSequences[] = {
      {"auto without input is inactive",
       {{"auto", [] { ctrlui_settings_apply(1, 0); }, 0, 0},
        {"pad press", [] { ctrlui_on_pad_input(1); }, 1, 0},
        {"touch", [] { ctrlui_on_touch_input(); }, 0, 0},
        {"key press", [] { ctrlui_on_pad_input(0); }, 1, 3}}},
      {"on is active before any input",
       {{"on", [] { ctrlui_settings_apply(2, 0); }, 1, 0},
        {"touch", [] { ctrlui_on_touch_input(); }, 1, 0},
        {"playstation pad", [] { ctrlui_pad_type_set(1); }, 1, 1},
        {"script press", [] { ctrlui_on_pad_input(2); }, 1, 1}}},
      {"off stays inactive",
       {{"off", [] { ctrlui_settings_apply(0, 0); }, 0, 0},
        {"pad press", [] { ctrlui_on_pad_input(1); }, 0, 0},
        {"stick", [] { ctrlui_on_pad_input(3); }, 0, 0},
        {"key press", [] { ctrlui_on_pad_input(0); }, 0, 3}}},
      {"glyphs keyboard forces key caps on a pad",
       {{"on, keyboard glyphs", [] { ctrlui_settings_apply(2, 4); }, 1, 3},
        {"nintendo pad", [] { ctrlui_pad_type_set(2); }, 1, 3},
        {"pad press", [] { ctrlui_on_pad_input(1); }, 1, 3},
        {"auto glyphs", [] { ctrlui_settings_apply(2, 0); }, 1, 2}}},
      {"a named style wins over the keyboard",
       {{"auto, xbox glyphs", [] { ctrlui_settings_apply(1, 1); }, 0, 0},
        {"playstation pad", [] { ctrlui_pad_type_set(1); }, 0, 0},
        {"key press", [] { ctrlui_on_pad_input(0); }, 1, 0},
        {"nintendo glyphs", [] { ctrlui_settings_apply(1, 3); }, 1, 2}}},
      {"out-of-range values are taken as 0",
       {{"mode 3, glyphs 5", [] { ctrlui_settings_apply(3, 5); }, 0, 0},
        {"mode -1, glyphs -1, pad press", [] { ctrlui_settings_apply(-1, -1), ctrlui_on_pad_input(1); }, 0, 0},
        {"on, pad type 4", [] { ctrlui_settings_apply(2, 0), ctrlui_pad_type_set(4); }, 1, 0},
        {"pad type 1 then -1", [] { ctrlui_pad_type_set(1), ctrlui_pad_type_set(-1); }, 1, 0}}},
  };
  for (const auto& seq : kSequences) {
    SCOPED_TRACE(seq.name);
    // Without this, one sequence would colour the next: the fifth leaves the keyboard flag set,
    // and the sixth would then start with style 3 where 0 is expected.
    ctrlui_reset_for_tests();
    // Has to come before the first step, since that step's log check is what reads the variable.
    setenv("TRX_CTRLUI_LOG", "0", 1);
    for (const Step& step : seq.steps) {
      step.act();
      EXPECT_EQ(ctrlui_active(), step.active) << step.what;
      EXPECT_EQ(ctrlui_glyph_style(), step.style) << step.what;
      // The switch follows the mode and not the activity: in auto before any input it is on while
      // the look is inactive.
      EXPECT_EQ(guest_hook_switch_on(kHookSwitchCtrlUi), g_ctrlui.mode != 0) << step.what;
      // The ranges are checked after every step, so they must also hold right after a setter was
      // given -1, 3 or 5.
      EXPECT_TRUE(g_ctrlui.mode >= 0 && g_ctrlui.mode <= 2) << step.what;
      EXPECT_TRUE(g_ctrlui.glyph_setting >= 0 && g_ctrlui.glyph_setting <= 4) << step.what;
      EXPECT_TRUE(g_ctrlui.pad_type >= 0 && g_ctrlui.pad_type <= 3) << step.what;
    }
  }
}

TEST_F(CtrlUiStateTest, LogsOnlyWhenTheActiveFlagOrStyleChanges) {
  testing::internal::CaptureStderr();
  // The two frame numbers show which group of calls wrote a line: 7 for the first four, 12 for the
  // rest.
  guest_frame_count = 7;
  ctrlui_settings_apply(1, 0);  // first call: (0, xbox) differs from the start values
  ctrlui_settings_apply(1, 0);  // same pair
  ctrlui_pad_type_set(0);       // same pair
  ctrlui_on_touch_input();      // same pair
  guest_frame_count = 12;
  ctrlui_on_pad_input(1);       // active
  ctrlui_on_pad_input(3);       // still active, still xbox
  ctrlui_on_pad_input(0);       // keyboard glyphs
  // The keyboard flag is still set from the press before, yet setting 3 wins and gives style 2.
  ctrlui_settings_apply(2, 3);  // mode changes, the pair (1, nintendo) is new
  ctrlui_settings_apply(2, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ctrlui: active 0, glyphs xbox (mode 1, frame 7)\n"
            "ctrlui: active 1, glyphs xbox (mode 1, frame 12)\n"
            "ctrlui: active 1, glyphs keyboard (mode 1, frame 12)\n"
            "ctrlui: active 1, glyphs nintendo (mode 2, frame 12)\n");
  EXPECT_EQ(g_ctrlui.logged_active, 1);
  EXPECT_EQ(g_ctrlui.logged_style, 2);
}

TEST_F(CtrlUiStateTest, LogSwitchIsReadOnceAndZeroSilences) {
  // Only the first character decides: "0ff" silences just as "0" does, while "10" logs.
  const struct {
    const char* value;  // null: unset
    bool logs;
  } kCases[] = {{nullptr, true}, {"1", true}, {"", true}, {"0", false}, {"0ff", false}, {"10", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    // Makes the next change read the variable again; otherwise the first row's answer would hold
    // for all the rows.
    ctrlui_reset_for_tests();
    if (c.value != nullptr)
      setenv("TRX_CTRLUI_LOG", c.value, 1);
    else
      unsetenv("TRX_CTRLUI_LOG");
    testing::internal::CaptureStderr();
    ctrlui_settings_apply(2, 0);
    // Read once: a later change of the variable does not count.
    setenv("TRX_CTRLUI_LOG", c.logs ? "0" : "1", 1);
    // Moves the style from 0 to 3, a new pair, so reading the variable again here would change
    // whether a second line appears.
    ctrlui_on_pad_input(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.empty(), !c.logs) << err;
    if (c.logs) {
      EXPECT_EQ(err,
                "ctrlui: active 1, glyphs xbox (mode 2, frame 0)\n"
                "ctrlui: active 1, glyphs keyboard (mode 2, frame 0)\n");
    }
    // Silenced or not, the pair is kept, so a silenced change is not logged later.
    EXPECT_EQ(g_ctrlui.logged_style, 3);
  }
}

TEST_F(CtrlUiStateTest, SettersKeepTheirRanges) {
  // The argument is 0x18060; its bits 15 and 16 lie above the colour and are masked off, leaving
  // 0x60.
  ctrlui_window_color_set(0x18000 | (3 << 5));
  EXPECT_EQ(g_ctrlui.window_colour, 3 << 5);
  // 250 lies between two accepted speeds and falls back to 100, not to the nearer 200 or 300.
  tweak_battle_speed_setting_set(250);
  EXPECT_EQ(g_ctrlui.battle_speed, 100);
  tweak_battle_speed_setting_set(400);
  EXPECT_EQ(g_ctrlui.battle_speed, 400);
  EXPECT_STREQ(ctrlui_glyph_style_name(1), "playstation");
  EXPECT_STREQ(ctrlui_glyph_style_name(3), "keyboard");
}

}  // namespace

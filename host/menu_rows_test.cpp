// The settings menu's rows: the steps of every value row, what follows each
// change, the Window size step, the action rows with their confirmations,
// the value texts, the help lines and the restart notice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "enhance/ctrlui_state.h"
#include "enhance/tweak_state.h"
#include "host/datadir.h"
#include "host/datadir_move.h"
#include "host/menu.h"
#include "host/settings.h"
#include "host/window.h"
#include "render/gpu.h"
#include "render/layout.h"
#include "render/presentation.h"
#include "render/upscale.h"
#include "runtime/input_state.h"
#include "support/menu_fakes.h"
#include "support/test_files.h"

namespace {

// Each test starts with the menu already open on the complete set of fake callbacks. A test that
// needs other callbacks, flags or another running version calls install again, which replaces them
// halfway through the test.
class MenuRowsTest : public MenuTestBase {
 protected:
  void SetUp() override {
    MenuTestBase::SetUp();
    install(MenuFakes::all());
    open();
  }
  // gpu_present is a global that the low latency cases set to 0 or 1. It goes back to -1 here, or
  // a later test would read "Not available" or the wrong help line for that row.
  void TearDown() override {
    gpu_present.mailbox_available = -1;
    MenuTestBase::TearDown();
  }
  // menu_row_change takes just a direction and acts on the selected row, so the row has to be
  // selected first. A d of 1 steps right and -1 steps left.
  void step(int row, int d) {
    select(row);
    menu_row_change(d);
  }
};

// The start value is written straight into the record, so a case can begin at a value that
// stepping would not reach, such as an encounter rate of 75. This pins down how a hand-edited or
// outdated setting is treated: it counts as one of the listed values and the step goes on from
// there.
TEST_F(MenuRowsTest, ValueRowsStepAsTheirRulesSay) {
  using Field = int32_t Settings::*;
  // Two kinds of row are mixed here. Choices wrap round: the experience rate goes from 400 to 50,
  // and the language from 8 to auto (-1). Volume and the colour parts stop at their ends: 98 plus
  // 5 would be 103 and gives 100. A colour packs three parts of 0 to 31 as red * 1024 + green * 32
  // + blue, so 7513 is 7, 10 and 25. A red step must not carry past 31, nor a green or blue step
  // disturb its neighbours.
  const struct {
    int row;
    Field field;
    int before, d, after;
  } kCases[] = {
      {kRowLanguage, &Settings::language, -1, 1, 0},
      {kRowLanguage, &Settings::language, -1, -1, 8},
      {kRowLanguage, &Settings::language, 8, 1, -1},
      {kRowLanguage, &Settings::language, 2, 1, 5},
      {kRowLanguage, &Settings::language, 3, 1, 0},  // not a language: counts as auto
      {kRowDisplay, &Settings::window_mode, 0, -1, 2},
      {kRowDisplay, &Settings::window_mode, 2, 1, 0},
      {kRowVsync, &Settings::vsync, 1, -1, 0},
      {kRowVsync, &Settings::vsync, 0, -1, 1},
      {kRowLowLatency, &Settings::low_latency, 1, 1, 0},
      {kRowVolume, &Settings::volume, 100, 1, 100},
      {kRowVolume, &Settings::volume, 0, -1, 0},
      {kRowVolume, &Settings::volume, 50, -1, 45},
      {kRowVolume, &Settings::volume, 98, 1, 100},
      {kRowPauseUnfocused, &Settings::pause_unfocused, 1, 1, 0},
      {kRowFilter, &Settings::filter, 0, -1, 2},
      {kRowSupersample, &Settings::supersample, 1, -1, 2},
      {kRowSupersample, &Settings::supersample, 2, 1, 1},
      {kRowPost, &Settings::post, 2, 1, 0},
      {kRowWidescreen, &Settings::widescreen, 3, 1, 0},
      {kRowScaling, &Settings::scaling, 0, -1, 1},
      {kRowFieldZoom, &Settings::field_zoom, 0, -1, 2},
      {kRowFastForwardSpeed, &Settings::fast_forward_speed, 2, 1, 3},
      {kRowFastForwardSpeed, &Settings::fast_forward_speed, 4, 1, 2},
      {kRowFastForwardSpeed, &Settings::fast_forward_speed, 2, -1, 4},
      {kRowMotionSmoothing, &Settings::motion_smoothing, 0, 1, 1},
      {kRowControllerLook, &Settings::controller_ui, 2, 1, 0},
      {kRowButtonIcons, &Settings::button_glyphs, 0, -1, 4},
      {kRowUpscale, &Settings::upscale, 5, 1, 0},
      {kRowExpRate, &Settings::exp_rate, 400, 1, 50},
      {kRowExpRate, &Settings::exp_rate, 50, -1, 400},
      {kRowExpRate, &Settings::exp_rate, 100, 1, 150},
      {kRowGoldRate, &Settings::gil_rate, 400, 1, 50},
      {kRowApRate, &Settings::ap_rate, 50, -1, 400},
      {kRowEncounterRate, &Settings::encounter_rate, 100, 1, 50},
      {kRowEncounterRate, &Settings::encounter_rate, 0, 1, 100},
      {kRowEncounterRate, &Settings::encounter_rate, 75, 1, 100},  // counts as 0
      {kRowEncounterRate, &Settings::encounter_rate, 100, -1, 0},
      {kRowBattleSpeed, &Settings::battle_speed, 400, 1, 100},
      {kRowBattleSpeed, &Settings::battle_speed, 100, -1, 400},
      {kRowBattleSpeed, &Settings::battle_speed, 250, 1, 100},  // counts as 400
      {kRowBattleSpeed, &Settings::battle_speed, 150, 1, 200},
      {kRowInvincible, &Settings::invincible, 0, -1, 1},
      {kRowDifficulty, &Settings::difficulty, 0, -1, 2},
      {kRowLevelCap, &Settings::level_cap, 255, 1, 99},
      {kRowLevelCap, &Settings::level_cap, 99, -1, 255},
      {kRowLevelCap, &Settings::level_cap, 120, 1, 150},  // counts as 99
      {kRowAlwaysRun, &Settings::always_run, 1, 1, 0},
      {kRowFastForwardMode, &Settings::ff_mode, 0, -1, 1},
      {kRowTurnMarker, &Settings::turn_marker, 0, 1, 2},
      {kRowTurnMarker, &Settings::turn_marker, 0, -1, 2},
      {kRowTurnMarker, &Settings::turn_marker, 2, -1, 1},
      {kRowTurnMarker, &Settings::turn_marker, 1, 1, 0},
      {kRowColourRed, &Settings::window_color, 7513, 1, 8 * 1024 + 10 * 32 + 25},
      {kRowColourRed, &Settings::window_color, 31 * 1024, 1, 31 * 1024},
      {kRowColourGreen, &Settings::window_color, 7513, -1, 7 * 1024 + 9 * 32 + 25},
      {kRowColourGreen, &Settings::window_color, 7 * 1024 + 25, -1, 7 * 1024 + 25},
      {kRowColourBlue, &Settings::window_color, 7513, 1, 7513 + 1},
      {kRowColourBlue, &Settings::window_color, 7 * 1024 + 10 * 32 + 31, 1, 7 * 1024 + 10 * 32 + 31},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " from " << c.before << " by " << c.d);
    // Fields changed by earlier cases keep their values, so a case may rely on no field but its
    // own.
    g_settings.*c.field = c.before;
    step(c.row, c.d);
    EXPECT_EQ(g_settings.*c.field, c.after);
  }
  // The dead zone is read and set through the input code rather than a Settings field, so it has
  // its own table. It moves by 5 and stops at 10 and 50 without wrapping.
  const struct { int before, d, after; } kDeadZone[] = {{10, -1, 10}, {50, 1, 50}, {25, 1, 30}, {25, -1, 20}};
  for (const auto& c : kDeadZone) {
    input_stick_deadzone_percent_set(c.before);
    step(kRowStickDeadZone, c.d);
    EXPECT_EQ(input_stick_deadzone_percent(), c.after) << c.before;
  }
}

// Checks where a change goes after the record is updated: to a callback of the host, to the live
// state through settings_apply, or nowhere until later. The cases are stepped once to the right,
// most of them from the default settings.
TEST_F(MenuRowsTest, EachChangeIsFollowedByItsSlotOrTheApply) {
  using Check = std::function<void()>;
  const struct {
    int row;
    // The calls the fakes recorded, in order and joined by commas. "sizes 64, window" means that
    // the row first asked for the size list with room for 64 entries and then had the window
    // changed.
    const char* calls;
    Check before, after;
    // True for rows whose change must forget the held inputs: the display mode, the window size
    // and the game import. The save rows do the same and are checked in their own test.
    bool clears_held;
    bool applies;  // settings_apply follows (the rows with a slot call only the slot)
  } kCases[] = {
      {kRowGameVersion, "switch 1", [] {}, [] { EXPECT_EQ(g_menu.chosen_version, 1); }, false, false},
      {kRowLanguage, "", [] {}, [] {}, false, false},
      {kRowDisplay, "window", [] {}, [] {}, true, false},
      {kRowWindowSize, "sizes 64, window", [] {}, [] { EXPECT_EQ(g_settings.window_width, 1600); }, true, false},
      {kRowVsync, "vsync", [] {}, [] {}, false, false},
      {kRowLowLatency, "", [] {}, [] { EXPECT_EQ(gpu_present.low_latency, 0); }, false, true},
      {kRowVolume, "volume", [] { g_settings.volume = 50; }, [] { EXPECT_EQ(g_settings.volume, 55); }, false, false},
      {kRowPauseUnfocused, "", [] {}, [] {}, false, false},
      {kRowFilter, "", [] {}, [] { EXPECT_EQ(gpu_presentation.filter, 1u); }, false, true},
      {kRowSupersample, "", [] {}, [] { EXPECT_EQ(gpu_presentation.supersample, 2); }, false, true},
      {kRowPost, "", [] {}, [] { EXPECT_EQ(gpu_presentation.post, 1u); }, false, true},
      {kRowScaling, "", [] {}, [] { EXPECT_EQ(gl_scaling_is_pixel(), 1); }, false, true},
      {kRowFieldZoom, "", [] {}, [] { EXPECT_EQ(gl_field_zoom(), 1.25f); }, false, true},
      {kRowFastForwardSpeed, "", [] {}, [] { EXPECT_EQ(g_tweak.fast_forward_speed, 3); }, false, true},
      {kRowControllerLook, "", [] { g_settings.controller_ui = 0; }, [] { EXPECT_EQ(g_ctrlui.mode, 1); }, false, true},
      {kRowButtonIcons, "", [] {}, [] { EXPECT_EQ(g_ctrlui.glyph_setting, 1); }, false, true},
      {kRowUpscale, "", [] {}, [] { EXPECT_EQ(upscale_scale(), 2); }, false, true},
      {kRowExpRate, "", [] {}, [] { EXPECT_EQ(g_tweak.exp_rate, 150); }, false, true},
      {kRowGoldRate, "", [] {}, [] { EXPECT_EQ(g_tweak.gil_rate, 150); }, false, true},
      {kRowApRate, "", [] {}, [] { EXPECT_EQ(g_tweak.ap_rate, 150); }, false, true},
      {kRowEncounterRate, "", [] {}, [] { EXPECT_EQ(g_tweak.encounter_rate, 50); }, false, true},
      {kRowBattleSpeed, "", [] {}, [] { EXPECT_EQ(g_ctrlui.battle_speed, 150); }, false, true},
      {kRowInvincible, "", [] {}, [] { EXPECT_EQ(g_tweak.invincible, 1); }, false, true},
      {kRowDifficulty, "", [] {}, [] { EXPECT_EQ(g_tweak.difficulty, 2); }, false, true},
      {kRowLevelCap, "", [] {}, [] { EXPECT_EQ(g_tweak.level_cap, 150); }, false, true},
      {kRowAlwaysRun, "", [] {}, [] { EXPECT_EQ(g_tweak.always_run, 1); }, false, true},
      {kRowStickDeadZone, "", [] {}, [] { EXPECT_FLOAT_EQ(input_stick_deadzone(), 0.30f); }, false, true},
      {kRowFastForwardMode, "", [] { g_tweak.fast_forward_on = 1; },
       [] {
         // Fast-forward was running when the mode went from hold to toggle. The apply has to stop
         // it as well as store the mode, or it would run on under the new rule.
         EXPECT_EQ(g_tweak.fast_forward_on, 0);
         EXPECT_EQ(g_tweak.fast_forward_mode, 1);
       },
       false, true},
      {kRowTurnMarker, "", [] {}, [] { EXPECT_EQ(g_settings.turn_marker, 1); }, false, true},
      {kRowColourBlue, "", [] {}, [] { EXPECT_EQ(g_ctrlui.window_colour, 7514); }, false, true},
      {kRowWidescreen, "", [] {}, [] { EXPECT_EQ(g_settings.widescreen, 0); }, false, true},
      {kRowMotionSmoothing, "", [] {}, [] { EXPECT_EQ(g_settings.motion_smoothing, 1); }, false, true},
      {kRowColourRed, "", [] {}, [] { EXPECT_EQ(g_ctrlui.window_colour, 7513 + 1024); }, false, true},
      {kRowColourGreen, "", [] {}, [] { EXPECT_EQ(g_ctrlui.window_colour, 7513 + 32); }, false, true},
      {kRowImportGame, "import game", [] {}, [] {}, true, false},
      {kRowResetColour, "", [] { g_settings.window_color = 0; },
       [] {
         // The reset must reach both the record and the live colour: 7513 is the default, made of
         // red 7, green 10 and blue 25.
         EXPECT_EQ(g_settings.window_color, 7513);
         EXPECT_EQ(g_ctrlui.window_colour, 7513);
       },
       false, true},
      {kRowRemap, "", [] {}, [] { EXPECT_TRUE(g_menu.remap_open); }, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row);
    // Defaults are restored and applied before each case, so that the expected values are one step
    // from a known start, such as an experience rate of 100 going to 150, and nothing applied by
    // the previous case is mistaken for this one's effect.
    g_settings = Settings{};
    g_settings.controller_ui = 2;
    settings_apply();
    // The remap row opens this view, and the check for it means something only if it starts
    // closed.
    g_menu.remap_open = false;
    // Cleared after settings_apply, so that the recorded calls come from the row's change alone.
    MenuFakes::get().calls.clear();
    // Set to true so that a row that clears them can be told from one that leaves them.
    for (bool& h : g_menu.held) h = true;
    // Runs after the apply above, so what it writes into g_settings is still pending when the row
    // steps.
    c.before();
    // A change not handed on yet: it reaches the renderer only if the row's
    // change applies the whole record.
    if (c.row != kRowScaling) g_settings.scaling = 1;
    step(c.row, 1);
    // The whole string is compared, so an extra call or a different order fails as well as a
    // missing one.
    EXPECT_EQ(MenuFakes::get().joined(), c.calls);
    c.after();
    EXPECT_EQ(g_menu.held[0], !c.clears_held);
    // Scaling was set to 1 in the record but not applied. If the renderer now reports pixel
    // scaling, the row applied the whole record; if not, it left the record alone. The scaling row
    // is left out because it changes that very value and checks it itself.
    if (c.row != kRowScaling) {
      EXPECT_EQ(gl_scaling_is_pixel(), c.applies ? 1 : 0);
    }
  }
}

TEST_F(MenuRowsTest, WindowSizeStepsThroughTheOfferedSizes) {
  // A display that leaves 1900 x 1000 for the client area.
  MenuCallbacks cb = MenuFakes::all();
  cb.display_modes = [](WindowSize* out, int max) {
    const WindowRect usable{0, 0, 1900, 1000};
    // The list comes from the real size calculation, not from the fake's fixed list. Of its sizes,
    // 1600 x 900 is the largest that fits into 1900 x 1000.
    return window_windowed_sizes(&usable, WindowBorders{}, out, max);
  };
  install(cb);
  WindowSize sizes[64];
  // An assert, because the entries read below are filled in only if the count is right.
  ASSERT_EQ(cb.display_modes(sizes, 64), 3);
  EXPECT_EQ(sizes[0].w, 960);
  EXPECT_EQ(sizes[1].w, 1280);
  EXPECT_EQ(sizes[2].w, 1600);
  // A size that is not on the list moves to the nearest listed one in the direction of the step:
  // 1000 x 600 goes up to 1280 x 720 or down to 960 x 540. Beyond either end the step wraps: 2000
  // x 1200 goes up to 960 x 540, and 800 x 400 goes down to 1600 x 900.
  const struct {
    int w, h, d, want_w, want_h;
  } kCases[] = {
      {1280, 720, 1, 1600, 900},   {1600, 900, 1, 960, 540},  {960, 540, -1, 1600, 900},
      {1000, 600, 1, 1280, 720},   {1000, 600, -1, 960, 540}, {2000, 1200, 1, 960, 540},
      {2000, 1200, -1, 1600, 900}, {800, 400, -1, 1600, 900}, {800, 400, 1, 960, 540},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " by " << c.d);
    g_settings.window_width = c.w;
    g_settings.window_height = c.h;
    step(kRowWindowSize, c.d);
    EXPECT_EQ(g_settings.window_width, c.want_w);
    EXPECT_EQ(g_settings.window_height, c.want_h);
    EXPECT_EQ(value(kRowWindowSize), std::to_string(c.want_w) + " x " + std::to_string(c.want_h));
  }
  // No sizes: nothing changes, nothing is applied.
  MenuFakes::get().sizes.clear();
  MenuFakes::get().calls.clear();
  // Puts the fake display_modes back in place of the calculated list; its own list is now empty.
  install(MenuFakes::all());
  step(kRowWindowSize, 1);
  // 960 is what the last case above left behind, so the step did not touch it.
  EXPECT_EQ(g_settings.window_width, 960);
  // The row asked for the sizes but made no "window" call after that.
  EXPECT_EQ(MenuFakes::get().joined(), "sizes 64");
  EXPECT_EQ(label(kRowWindowSize), "Window size");
  // In exclusive fullscreen (mode 2) the same row chooses the display's resolution, so its label
  // changes with the mode.
  g_settings.window_mode = 2;
  EXPECT_EQ(label(kRowWindowSize), "Resolution");
}

// The setters run in table order with no reset between them, so a value set by one case lasts into
// the next. The low latency pair needs this order: 0 gives "Not available" whatever the setting
// is, and -1 then lets the setting's own "On" show.
TEST_F(MenuRowsTest, ValueTexts) {
  // Rates are stored in percent and shown as factors: 150 becomes "1.5x" and 25 becomes "0.25x",
  // while an encounter rate of 0 reads "Off". The automatic language also names the language it
  // comes out as, English in this setup.
  const struct {
    int row;
    std::function<void()> set;
    const char* want;
  } kCases[] = {
      {kRowGameVersion, [] { g_menu.chosen_version = 1; }, "1.1.3"},
      {kRowLanguage, [] { g_settings.language = -1; }, "Auto (English)"},
      {kRowLanguage, [] { g_settings.language = 0; }, "日本語"},
      {kRowLanguage, [] { g_settings.language = 7; }, "繁體中文"},
      {kRowDisplay, [] { g_settings.window_mode = 1; }, "Fullscreen (borderless)"},
      {kRowWindowSize, [] {}, "1280 x 720"},
      {kRowVsync, [] { g_settings.vsync = 0; }, "Off"},
      {kRowLowLatency, [] { gpu_present.mailbox_available = 0; }, "Not available"},
      {kRowLowLatency, [] { gpu_present.mailbox_available = -1; }, "On"},
      {kRowVolume, [] { g_settings.volume = 45; }, "45%"},
      {kRowFilter, [] { g_settings.filter = 1; }, "Sharp"},
      {kRowSupersample, [] { g_settings.supersample = 2; }, "2x"},
      {kRowSupersample, [] { g_settings.supersample = 1; }, "Off"},
      {kRowPost, [] { g_settings.post = 1; }, "CRT-lite"},
      {kRowWidescreen, [] { g_settings.widescreen = 3; }, "Fit window"},
      {kRowScaling, [] { g_settings.scaling = 1; }, "Pixel-perfect"},
      {kRowFieldZoom, [] { g_settings.field_zoom = 2; }, "1.5x"},
      {kRowFastForwardSpeed, [] { g_settings.fast_forward_speed = 3; }, "3x"},
      {kRowControllerLook, [] { g_settings.controller_ui = 1; }, "Auto"},
      {kRowButtonIcons, [] { g_settings.button_glyphs = 2; }, "PlayStation"},
      {kRowUpscale, [] { g_settings.upscale = 3; }, "xBR 4x"},
      {kRowExpRate, [] { g_settings.exp_rate = 150; }, "1.5x"},
      {kRowEncounterRate, [] { g_settings.encounter_rate = 25; }, "0.25x"},
      {kRowEncounterRate, [] { g_settings.encounter_rate = 0; }, "Off"},
      {kRowBattleSpeed, [] { g_settings.battle_speed = 300; }, "3x"},
      {kRowDifficulty, [] { g_settings.difficulty = 0; }, "Easy"},
      {kRowLevelCap, [] { g_settings.level_cap = 150; }, "LV 150"},
      {kRowStickDeadZone, [] { input_stick_deadzone_percent_set(35); }, "35 %"},
      {kRowFastForwardMode, [] { g_settings.ff_mode = 1; }, "Toggle"},
      {kRowTurnMarker, [] { g_settings.turn_marker = 1; }, "Above head"},
      {kRowColourGreen, [] { g_settings.window_color = 7513; }, "10"},
      {kRowBackup, [] { g_menu.backup_count = 0; }, "none yet"},
      {kRowQuit, [] {}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    c.set();
    EXPECT_EQ(value(c.row), c.want);
  }
}

#if TRX_TEST_HOOKS
// The data-folder row: the path, shortened past 48 bytes to "..." and its
// last 45 bytes (the cut moved back to a character's start), the move's
// failure, and the help by what decides the folder.
TEST_F(MenuRowsTest, DataFolderRowShowsThePathAndWhatDecidesIt) {
  // The process id keeps test processes that run at the same time out of each other's folders.
  const std::string base = "/tmp/trxm" + std::to_string(getpid());
  std::filesystem::remove_all(base);
  // A path of `length` bytes that ends in `tail`.
  auto path_of = [&](size_t length, const std::string& tail) {
    std::string p = base + "/";
    // The sizes are unsigned, so length must be at least the base, the slash and the tail
    // together; a smaller one would wrap round to a huge fill. The shortest case, 48 bytes with no
    // tail, leaves room enough.
    p += std::string(length - p.size() - tail.size(), 'd') + tail;
    return p;
  };
  // Characters of two and three bytes in UTF-8, so that the cut can fall inside one.
  const std::string e_acute = "\xc3\xa9", a_kana = "\xe3\x81\x82";
  // A path of 49 bytes becomes 3 dots and 45 bytes, 48 in total. Moving the cut back to a
  // character's start can lengthen the text a little: with あ and 44 letters at the end, the last
  // 45 bytes begin at its third byte, so two more are kept and 47 are shown.
  const struct {
    std::string path;
    size_t shown;  // bytes of the path after "..."; 0: the whole path
  } kCases[] = {
      {path_of(48, ""), 0},
      {path_of(49, ""), 45},
      {path_of(100, ""), 45},
      {path_of(100, e_acute + std::string(44, 't')), 46},  // byte 45 from the end is é's second byte
      {path_of(100, a_kana + std::string(44, 't')), 47},   // あ's last byte: back to its first
      {path_of(100, a_kana + std::string(43, 't')), 46},   // あ's middle byte
      {path_of(100, a_kana + std::string(42, 't')), 45},   // あ whole in the last 45 bytes
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    // Checks the table itself: 0 has to stand exactly at the paths of up to 48 bytes.
    ASSERT_EQ(c.path.size() <= 48, c.shown == 0);
    // The folder is resolved afresh for each path, so the previous result and the variables it
    // handed on have to go before datadir_init runs again.
    datadir_test_reset();
    unsetenv("TRX_DATADIR_ROOT");  // what the last resolution handed on
    unsetenv("TRX_DATADIR_DEFAULT");
    setenv("TRX_DATA_DIR", c.path.c_str(), 1);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(datadir_init(), 0);
    ::testing::internal::GetCapturedStderr();
    // Makes sure the variable really decided the folder before the row's texts are compared with
    // it.
    ASSERT_EQ(std::string(datadir_path()), c.path);
    const std::string want =
        c.shown == 0 ? "Data folder: " + c.path : "Data folder: ..." + c.path.substr(c.path.size() - c.shown);
    EXPECT_EQ(label(kRowDataFolder), want);
    // The help line carries the full path even where the label had to shorten it.
    EXPECT_EQ(help(kRowDataFolder), "TRX_DATA_DIR sets the data folder: " + c.path);
  }
  // With TRX_DATA_DIR a press asks for no folder and moves nothing.
  setenv("TRX_PICK_FOLDER", (base + "/elsewhere").c_str(), 1);
  select(kRowDataFolder);
  ::testing::internal::CaptureStderr();
  menu_data_folder_activate();
  // A move that is attempted logs a line, as the refused one below does, so silence shows that the
  // press stopped before that.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(datadir_move_status(nullptr, nullptr, 0), kMoveIdle);
  // While TRX_DATA_DIR is set it decides the folder, and the pointer file and the default folder
  // used below would not come into play.
  unsetenv("TRX_DATA_DIR");
  unsetenv("TRX_DATADIR_ROOT");
  unsetenv("TRX_DATADIR_DEFAULT");

  // The pointer names a folder that is gone: this run uses the default one.
  const std::string def = base + "/default";
  std::filesystem::create_directories(def);
  // The pointer is a text file inside the default folder. Its line end must not become part of the
  // path, which the help text below shows without it.
  write_file(def + "/datafolder.txt", "/nonexistent/trx-gone\n");
  datadir_test_reset();
  unsetenv("TRX_DATADIR_ROOT");
  unsetenv("TRX_DATADIR_DEFAULT");
  setenv("TRX_DEFAULT_DIR", def.c_str(), 1);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(datadir_init(), 0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(help(kRowDataFolder), "This run uses the default folder: /nonexistent/trx-gone is not available.");
  // The label names the folder in use, not the missing one that the pointer asks for.
  EXPECT_EQ(label(kRowDataFolder), "Data folder: " + def);

  // A refused move: its reason in the help; the label keeps the path.
  std::filesystem::remove(def + "/datafolder.txt");
  // With the pointer file gone, a new resolution settles on the default folder without the notice
  // above, so the help line is free for the move's failure.
  datadir_test_reset();
  unsetenv("TRX_DATADIR_ROOT");
  unsetenv("TRX_DATADIR_DEFAULT");
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(datadir_init(), 0);
  ::testing::internal::GetCapturedStderr();
  setenv("TRX_PICK_FOLDER", def.c_str(), 1);  // the data folder itself
  ::testing::internal::CaptureStderr();
  menu_data_folder_activate();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("settings: data folder: move to " + def + "\n"), std::string::npos) << log;
  char reason[1400];
  // The status is read straight after the press, without waiting: a refusal like this one is
  // decided before menu_data_folder_activate returns.
  ASSERT_EQ(datadir_move_status(nullptr, reason, sizeof reason), kMoveFailed);
  EXPECT_NE(std::string(reason).find("already the data folder"), std::string::npos) << reason;
  EXPECT_EQ(help(kRowDataFolder), std::string("Not moved: ") + reason);
  EXPECT_EQ(label(kRowDataFolder), "Data folder: " + def);
  datadir_test_reset();
  std::filesystem::remove_all(base);
}
#endif

// Walks through the row's states: choosing, armed, failed and staged. In backup_staged, 0 means
// nothing staged yet, 1 staged and -1 failed.
TEST_F(MenuRowsTest, BackupRowListsStepsAndStages) {
  g_menu.backup_count = 3;
  // Play time is in seconds and the text drops the rest below a minute: 3599 gives 59m, and 7322
  // is 2 hours, 2 minutes and 2 seconds, shown as "2h 02m". With -1 the part in brackets is left
  // out.
  const struct {
    const char* label;
    int play_time;
    const char* want;
  } kEntries[] = {
      {"2024-05-03 10:00", 59 * 60 + 59, "2024-05-03 10:00  (59m played)"},
      {"2024-05-02 10:00", 7322, "2024-05-02 10:00  (2h 02m played)"},
      {"2024-05-01 10:00", -1, "2024-05-01 10:00"},
  };
  for (int i = 0; i < 3; ++i) {
    // Entry 0 is the newest: 3 - i gives the days 03, 02 and 01.
    std::snprintf(g_menu.backups[i].name, sizeof g_menu.backups[i].name, "save-2024050%d-100000.bin", 3 - i);
    std::snprintf(g_menu.backups[i].label, sizeof g_menu.backups[i].label, "%s", kEntries[i].label);
    g_menu.backups[i].play_time = kEntries[i].play_time;
  }
  for (int i = 0; i < 3; ++i) {
    g_menu.backup_selected = i;
    EXPECT_EQ(value(kRowBackup), kEntries[i].want);
  }
  // Exactly one hour is the first value that switches to the form with hours, with the minutes
  // padded to two digits.
  g_menu.backups[0].play_time = 3600;
  g_menu.backup_selected = 0;
  EXPECT_EQ(value(kRowBackup), "2024-05-03 10:00  (1h 00m played)");
  // Right goes to the newer entry (wrapping), left to the older; either disarms.
  select(kRowBackup);
  // Armed by hand, to show that moving to another backup cancels the confirmation. Otherwise the
  // second press could restore an entry the player had not confirmed.
  g_menu.restore_armed = true;
  menu_row_change(1);
  // From the newest entry, 0, a step to the right wraps to the oldest, 2. The two steps left below
  // then go from 2 to 0 and from 0 to 1.
  EXPECT_EQ(g_menu.backup_selected, 2);
  EXPECT_FALSE(g_menu.restore_armed);
  menu_row_change(-1);
  menu_row_change(-1);
  EXPECT_EQ(g_menu.backup_selected, 1);
  // Two presses stage it: a backup the data folder does not hold fails.
  EXPECT_EQ(label(kRowBackup), "Restore a save backup");
  menu_backup_activate();
  EXPECT_TRUE(g_menu.restore_armed);
  EXPECT_EQ(label(kRowBackup), "Restore this backup? Press again");
  menu_backup_activate();
  EXPECT_FALSE(g_menu.restore_armed);
  // The names in the list were made up above and no such file exists, so staging fails. The
  // failure also disarms the row, and another try needs two presses again.
  EXPECT_EQ(g_menu.backup_staged, -1);
  EXPECT_EQ(label(kRowBackup), "Could not stage the backup (see the log)");
  // Once staged, nothing moves or stages any more.
  g_menu.backup_staged = 1;
  EXPECT_EQ(label(kRowBackup), "Backup staged: it loads at the next start");
  menu_row_change(1);
  menu_backup_activate();
  // Still 1 from the steps above: the step was ignored, and so was the press.
  EXPECT_EQ(g_menu.backup_selected, 1);
  EXPECT_FALSE(g_menu.restore_armed);
  // Without backups nothing arms.
  g_menu.backup_staged = 0;
  // The three entries are still in the array; the count alone decides that there is nothing to
  // choose or arm.
  g_menu.backup_count = 0;
  menu_backup_activate();
  EXPECT_FALSE(g_menu.restore_armed);
  menu_row_change(1);
  EXPECT_EQ(g_menu.backup_selected, 1);
}

TEST_F(MenuRowsTest, CheatRowsArmThenAskTheGame) {
  // The game's answer: 1 for done, 0 for not possible at the moment and -1 for failed. In
  // g_menu.cheat_result, 2 stands for no answer yet, which gives the plain label.
  const struct {
    int result;
    const char* refill;
    const char* gold;
  } kCases[] = {
      {1, "Refill HP / MP: done", "Add 10,000 Gold: done"},
      {0, "Refill HP / MP: not now (only on the field)", "Add 10,000 Gold: not now (only on the field)"},
      {-1, "Refill HP / MP: failed (see the log)", "Add 10,000 Gold: failed (see the log)"},
  };
  for (const auto& c : kCases) {
    MenuFakes::get().cheat_result = c.result;
    for (int row : {kRowCheatRefill, kRowCheatGold}) {
      // The kind is the distance from the refill row, so the gold row must come directly after it.
      // The same number goes to the callback and indexes cheat_result and cheat_armed.
      const int kind = row - kRowCheatRefill;
      MenuFakes::get().calls.clear();
      select(row);
      EXPECT_EQ(label(row), kind == 0 ? "Refill HP / MP (cheat)" : "Add 10,000 Gold (cheat)");
      menu_row_change(1);
      EXPECT_EQ(label(row), kind == 0 ? "Refill HP / MP (cheat)? Press again" : "Add 10,000 Gold (cheat)? Press again");
      // The first press must not reach the game.
      EXPECT_EQ(MenuFakes::get().joined(), "");
      menu_row_change(1);
      EXPECT_EQ(MenuFakes::get().joined(), "cheat " + std::to_string(kind));
      EXPECT_EQ(label(row), kind == 0 ? c.refill : c.gold);
      menu_row_change(1);  // arms again: the result goes back to idle
      EXPECT_EQ(g_menu.cheat_result[kind], 2);
      // The third press left the row armed. Disarming it lets the next round begin with the plain
      // label again.
      g_menu.cheat_armed[kind] = false;
    }
  }
}

TEST_F(MenuRowsTest, RemovingTheOtherVersionTakesTwoPresses) {
  // The first attempt fails, so that the failure text and the way back from it can be checked
  // before the removal that works.
  MenuFakes::get().remove_result = -1;
  select(kRowRemoveVersion);
  EXPECT_EQ(label(kRowRemoveVersion), "Remove 1.1.3 game files");
  menu_row_change(1);
  EXPECT_EQ(label(kRowRemoveVersion), "Remove 1.1.3's game files? Press again");
  menu_row_change(1);
  EXPECT_EQ(MenuFakes::get().joined(), "remove 1");
  EXPECT_EQ(label(kRowRemoveVersion), "Could not remove all 1.1.3 game files (see the log)");
  // After a failure the row stays selected, ready for another try.
  EXPECT_EQ(g_menu.selected, kRowRemoveVersion);
  menu_row_change(1);  // arming clears the failure
  EXPECT_FALSE(g_menu.remove_failed);
  MenuFakes::get().remove_result = 0;
  // Choose the version that is about to be removed: the removal has to set the choice back to the
  // running one, or the next start would ask for files that are gone.
  g_menu.chosen_version = 1;
  // The row is still armed from the press that cleared the failure, so this single press carries
  // out the removal.
  menu_row_change(1);
  EXPECT_TRUE(menu_row_visible(kRowRemoveVersion) == false);
  EXPECT_FALSE(menu_row_visible(kRowGameVersion));
  EXPECT_EQ(g_menu.chosen_version, 0);
  // The selected row has just disappeared, so the selection must move to one that can still be
  // seen.
  EXPECT_EQ(g_menu.selected, kRowBack);
  // Playing 1.1.3, the other one is 1.2.0.
  install(MenuFakes::all(0, 1));
  EXPECT_EQ(label(kRowRemoveVersion), "Remove 1.2.0 game files");
}

TEST_F(MenuRowsTest, SaveRowsShowTheirMessage) {
  for (int row : {kRowImportSave, kRowExportSave}) {
    // With an empty message the help line shows the row's own text. Without this reset the export
    // round would still see the import's message.
    g_menu.save_message[0] = '\0';
    // rfind with position 0 tests for a beginning: it returns 0 only if the text starts with those
    // words.
    EXPECT_EQ(help(row).rfind(row == kRowImportSave ? "Choose a save.bin" : "Write a copy", 0), 0u);
    MenuFakes::get().calls.clear();
    for (bool& h : g_menu.held) h = true;
    select(row);
    menu_row_change(1);
    // 300 is the size of the message buffer handed to the callback.
    EXPECT_EQ(MenuFakes::get().joined(), std::string(row == kRowImportSave ? "save import" : "save export") + " 300");
    EXPECT_FALSE(g_menu.held[1]);
    EXPECT_EQ(help(row), MenuFakes::get().save_message);
  }
  // A message that fills the buffer is cut at a character start inside it.
  MenuFakes::get().save_message = std::string(297, 'm') + "\xe3\x81\x82";
  select(kRowImportSave);
  menu_row_change(1);
  // 297 letters and a three-byte character make 300 bytes, which leaves no room for the closing
  // zero. Cutting at 299 would keep two thirds of the character, so it is dropped whole.
  EXPECT_EQ(std::string(g_menu.save_message), std::string(297, 'm'));
}

// Only the beginnings are compared, so the rest of a help line can be reworded without touching
// this table. The window size, low latency and level cap rows change their text with the state
// that the setter puts in place.
TEST_F(MenuRowsTest, HelpLines) {
  const struct {
    int row;
    std::function<void()> set;
    const char* begins;
  } kCases[] = {
      {kRowGameVersion, [] {}, "The version chosen here starts next time."},
      {kRowLanguage, [] {}, "The game reads the language when it starts"},
      {kRowWindowSize, [] { g_settings.window_mode = 2; }, "The display's resolution in exclusive fullscreen."},
      {kRowWindowSize, [] { g_settings.window_mode = 1; }, "Used in a window (borderless"},
      {kRowWindowSize, [] { g_settings.window_mode = 0; }, "You can also drag the window's edges."},
      {kRowLowLatency, [] { gpu_present.mailbox_available = 1; }, "Shows each picture sooner"},
      {kRowLowLatency, [] { gpu_present.mailbox_available = 0; }, "This display has no Mailbox mode"},
      {kRowLevelCap, [] { g_settings.level_cap = 255; }, "Party members can level up to 255"},
      {kRowLevelCap, [] { g_settings.level_cap = 150; }, "Party members can level up to this level"},
      {kRowFastForwardMode, [] {}, "Hold: fast-forward runs while"},
      {kRowRemap, [] {}, "Choose the gamepad button and the keyboard keys"},
      {kRowBack, [] {}, "Settings are saved when this menu closes."},
      {kRowQuit, [] {}, "Unsaved progress is lost."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.begins);
    c.set();
    EXPECT_EQ(help(c.row).rfind(c.begins, 0), 0u) << help(c.row);
  }
  // Every row that can be shown has a help line of its own.
  for (int row = 0; row < kMenuRowCount; ++row)
    if (row != kRowTouchControls && row != kRowTouchSize) {
      // The two touch rows are left out here; for the others an empty text means a row was added
      // without its help.
      EXPECT_FALSE(help(row).empty()) << row;
    }
  g_settings.language = 5;
  const std::string spanish = help(kRowLanguage);
  EXPECT_NE(spanish, help(kRowGameVersion));
  // The sentence is 37 bytes long. It is looked for at the end because the text before it depends
  // on the chosen language.
  EXPECT_EQ(spanish.substr(spanish.size() - 37), "The language applies after a restart.");
  char text[512];
  EXPECT_EQ(std::string(menu_remap_help(text, sizeof text)).rfind("Up/Down choose an action", 0), 0u);
}

// The notice has room for one reason, so the order matters: the version comes before the language.
// A setting that is changed back takes its notice with it.
TEST_F(MenuRowsTest, RestartNoticeNamesTheFirstChangeThatNeedsOne) {
  char text[256];
  // Copies the text at once, as each call writes into the same buffer.
  const auto notice = [&] { return std::string(menu_restart_notice(text, sizeof text)); };
  EXPECT_EQ(notice(), "");
  g_menu.chosen_version = 1;
  g_settings.language = 2;
  EXPECT_EQ(notice(), "Restart the game to play version 1.1.3.");
  g_menu.chosen_version = 0;
  EXPECT_EQ(notice(), "Restart the game to play in Français.");
  // Auto comes out as the language already in use, so nothing would change at a restart even
  // though the stored value is a different one.
  g_settings.language = -1;  // auto: English here, as at start
  EXPECT_EQ(notice(), "");
  g_settings.widescreen = 0;
  EXPECT_EQ(notice(), "") << "no restart flag";
  g_settings.widescreen = 3;
  install(MenuFakes::all(kMenuFlagWidescreenRestart));
  // The flag alone gives no notice; the value has to differ as well, as it does once it is set to
  // 1 below.
  EXPECT_EQ(notice(), "");
  g_settings.widescreen = 1;
  EXPECT_EQ(notice(), "Restart the game to apply the widescreen change.");
  // Without the version switch a different chosen version needs no notice.
  MenuCallbacks cb = MenuFakes::all();
  // Without this callback the menu cannot switch versions, so a promise to play another one after
  // a restart would be wrong.
  cb.version_switch = nullptr;
  install(cb);
  g_menu.chosen_version = 1;
  EXPECT_EQ(notice(), "");
}

}  // namespace

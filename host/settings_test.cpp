/*
 * Checks the settings code end to end: text in settings.ini goes through settings_load into the
 * global g_settings, settings_save writes it back, and settings_apply passes it on to the render,
 * input and tweak globals. Tests run in a fixture that gives them a fresh folder and puts the
 * shared record, bindings and override variables back to a known state. settings_save takes no
 * path: it writes to the one last given to settings_load or settings_set_path, so a test that
 * saves calls one of them first. Saves cut short part-way are staged in forked children, so the
 * test process itself carries on.
 */
#include "host/settings.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "enhance/tweak_state.h"
#include "enhance/wide_state.h"
#include "host/datadir.h"
#include "render/gpu.h"
#include "render/layout.h"
#include "render/upscale.h"
#include "runtime/guest_hooks.h"
#include "runtime/input_bindings.h"
#include "runtime/input_longpress.h"
#include "runtime/input_state.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// The variables that settings_load lets win over the file. A value left in the shell or by another
// test would change what a load gives, so the fixture clears them before and after each test.
const char* kOverrideVars[] = {"TRX_WIDESCREEN", "TRX_SCALING", "TRX_FIELD_ZOOM", "TRX_CONTROLLER_UI", "TRX_LEVEL_CAP"};

// SDL's scancode type is an enum, while the bindings code works with plain int. These two wrappers
// convert in each direction so they can be registered as callbacks.
int scancode_of(const char* name) { return SDL_GetScancodeFromName(name); }
const char* name_of(int scancode) { return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)); }

// The settings code keeps its state in globals, so the fixture resets that state rather than
// building an object. No settings.ini exists when a test body starts; a test that needs one writes
// it itself or through load().
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep test processes that run at the same time out
    // of each other's folders.
    dir_ = fs::temp_directory_path() / ("trx-settings-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A crashed run may have left a folder of the same name once process ids repeat, so it is
    // emptied first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "settings.ini").string();
    for (const char* v : kOverrideVars) unsetenv(v);
    // Only the record is reset here. The bindings and the stick dead zone live in the input code,
    // not in g_settings, and need the calls below.
    g_settings = Settings{};
    input_bindings_reset();
    input_stick_deadzone_percent_set(25);
    // Key lines hold names such as "Left Shift" while the bindings hold scancodes. The save and
    // load of key_ lines depend on these callbacks to translate between the two.
    input_key_name_callbacks_set(name_of, scancode_of);
#if TRX_TEST_HOOKS
    // Removes the write hook so that saves run through to the end; only the forked writer below
    // installs one.
    settings_test_write_hook_set(nullptr);
#endif
  }
  void TearDown() override {
    for (const char* v : kOverrideVars) unsetenv(v);
    // One test takes the write permission off this folder. Without it remove_all could not delete
    // the contents, so it is given back even if that test ended early.
    chmod(dir_.c_str(), 0755);
    fs::remove_all(dir_);
  }
  // Loads a file with the given text; returns what was logged.
  std::string load(const std::string& text) {
    // Writes the text, clears the record, then loads, so a value from an earlier call cannot pass
    // for one read from this text. googletest allows one stderr capture at a time, so do not call
    // this while another capture is open.
    write_file(path_, text);
    g_settings = Settings{};
    ::testing::internal::CaptureStderr();
    settings_load(path_.c_str());
    return ::testing::internal::GetCapturedStderr();
  }
  // The scratch folder, removed after the test. path_ is settings.ini inside it, and the writer's
  // temporary is path_ with ".tmp" added.
  fs::path dir_;
  std::string path_;
};

// The file the writer produces for the defaults, written out independently.
const char kDefaultFile[] =
    "# Tessera Realms (recomp) settings. F1 or the gamepad's Back button opens them in the game.\n"
    "settings_version=3\n"
    "# language: auto (the system's), ja, en, fr, es, zh-Hans, zh-Hant, ko. Read at start-up only.\n"
    "language=auto\n"
    "# window_mode: windowed, borderless (fullscreen window), exclusive (fullscreen display mode)\n"
    "window_mode=windowed\n"
    "window_width=1280\n"
    "window_height=720\n"
    "vsync=1\n"
    "# master volume 0..100 (music and sound effect levels are in the game's own Config menu)\n"
    "volume=100\n"
    "pause_unfocused=1\n"
    "# filter: original (the game's own smoothing), sharp (sharp-bilinear: crisp pixels, even sizes), nearest\n"
    "filter=original\n"
    "# supersample: 1 (off) or 2 (draw at twice the size and average down: smoother edges)\n"
    "supersample=1\n"
    "# post: off, crt (CRT-lite scanlines), sharp (the game at its own 640x384, scaled up sharp-bilinear)\n"
    "post=off\n"
    "# widescreen (field, world map, menus, battles): fit (the window's shape, default), 16:9, 21:9, off (the "
    "original 5:3 picture, black bars)\n"
    "widescreen=fit\n"
    "# scaling: fit (any scale, default), pixel (whole-number scale; the game shows more around the edges; needs a "
    "window of at least 1280x768, else fit)\n"
    "scaling=fit\n"
    "# fast-forward while Tab or the right trigger is held: 2, 3 or 4 times the speed\n"
    "fast_forward_speed=2\n"
    "# motion_smoothing: on (default: smooth 60 fps walking and scrolling on the field; the game itself steps at "
    "30), off\n"
    "motion_smoothing=on\n"
    "# controller_ui: off, auto (controller look after a pad or key press, touch look after a touch or click), on\n"
    "controller_ui=auto\n"
    "# button_glyphs: auto (the last used device), xbox, playstation, nintendo, keyboard\n"
    "button_glyphs=auto\n"
    "# window_color: the controller look's window colour, R,G,B from 0 to 31 each (default 7,10,25, the classic "
    "blue)\n"
    "window_color=7,10,25\n"
    "# upscale: off, scale2x, scale3x, xbr4x (pixel-art smoothing of the sprites, icons, map tiles and the title "
    "art; not text, panels or painted backgrounds)\n"
    "upscale=off\n"
    "# battle rewards (EXP, Gold, AP = job level progress, per battle): 0.5x, 1x (default, the original), 1.5x, 2x, "
    "2.5x, 3x, 3.5x, 4x\n"
    "exp_rate=1x\n"
    "gil_rate=1x\n"
    "ap_rate=1x\n"
    "# encounter_rate (random battles; scripted battles and bosses stay): 1x (default, the original), 0.5x, 0.25x, "
    "off\n"
    "encounter_rate=1x\n"
    "# battle_speed (battles only): 1x (default), 1.5x, 2x, 3x, 4x\n"
    "battle_speed=1x\n"
    "# invincible: off (default), on (party members take no HP damage; not in battles that are meant to be lost)\n"
    "invincible=off\n"
    "# difficulty: easy (enemy HP x0.75, damage to the party x0.5), normal (default, the original), hard (x1.5 / "
    "x1.5);\n"
    "# not in battles that are meant to be lost\n"
    "difficulty=normal\n"
    "# level_cap: 99 (default, the original), 150, 255 (levels past 99 keep growing; max HP / MP up to 32767 / "
    "9999; past about\n"
    "# 200 the 255 stat cap limits the gain)\n"
    "level_cap=99\n"
    "# always_run: off (default: hold the left trigger or Shift to run on the field and the world map), on (always "
    "run)\n"
    "always_run=off\n"
    "# field_zoom: off (default), 1.25, 1.5 (towns, dungeons and the world map show more around the player; menus, "
    "battles and the\n"
    "# on-screen buttons keep their size)\n"
    "field_zoom=off\n"
    "# low_latency: on, off (with vsync, each picture is shown sooner where the display offers it; default on, "
    "Android off)\n"
    "low_latency=on\n"
    "# turn_marker: auto (default: above the head in the controller look, side in the touch look), side (the "
    "original: the triangle left of the member whose turn it is), above (above the head, pointing down)\n"
    "turn_marker=auto\n"
    "# ff_mode: hold (default: fast-forward while Tab / the right trigger / the touch FF button is held), toggle "
    "(each press turns it on or off)\n"
    "ff_mode=hold\n"
    "# touch_controls (Android): off, auto (default: the on-screen gamepad until a gamepad is used, back at the "
    "next touch), on\n"
    "touch_controls=auto\n"
    "# touch_size (Android): the on-screen gamepad's size in percent: 70, 85, 100 (default), 115, 130, 150\n"
    "touch_size=100\n"
    "# controls (F1 > Controls > Remap buttons): pad_<action>=<button> (south east west north lb rb lt rt start "
    "back lstick rstick\n"
    "# dpup dpdown dpleft dpright paddle1..4 misc1 touchpad, or none), key_<action>=<key>[,<key>] (SDL key names, "
    "e.g. Return, Left Shift).\n"
    "# F1 and the gamepad's Back button always open the menu as well; the left stick always walks.\n"
    "pad_up=dpup\nkey_up=Up,W\n"
    "pad_down=dpdown\nkey_down=Down,S\n"
    "pad_left=dpleft\nkey_left=Left,A\n"
    "pad_right=dpright\nkey_right=Right,D\n"
    "pad_a=south\nkey_a=Return,Z\n"
    "pad_b=east\nkey_b=Escape,X\n"
    "pad_x=west\nkey_x=C\n"
    "pad_l=lb\nkey_l=Q\n"
    "pad_r=rb\nkey_r=E\n"
    "pad_start=start\nkey_start=Backspace\n"
    "pad_y=north\nkey_y=V\n"
    "pad_menu=back\nkey_menu=F1\n"
    "pad_ff=rt\nkey_ff=Tab\n"
    "pad_run=lt\nkey_run=Left Shift,Right Shift\n"
    "# stick_deadzone: percent of the stick's travel ignored, 10..50 (default 25)\n"
    "stick_deadzone=25\n";

// Covers the first start: no file, so defaults, then a save that creates it. Loading a missing
// path still sets where settings_save writes, which is why no settings_set_path call is needed
// here.
TEST_F(SettingsTest, DefaultsWriteExactlyTheTemplate) {
  ::testing::internal::CaptureStderr();
  settings_load(path_.c_str());  // no file: defaults
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("settings: " + path_ + " not found, defaults\n"), std::string::npos) << log;
  // Loading with no file gives 1 (auto) for controller_ui and 1 (on) for motion_smoothing. The
  // round-trip test below sets both by hand to build the same starting record.
  EXPECT_EQ(g_settings.controller_ui, 1);
  EXPECT_EQ(g_settings.motion_smoothing, 1);
  ASSERT_EQ(settings_save(), 0);
  // Compares byte for byte. A new setting, a changed default, another order or a reworded comment
  // in the writer all need the same change in kDefaultFile.
  EXPECT_EQ(read_file(path_), kDefaultFile);
  // The text goes to the ".tmp" name first and then takes the place of settings.ini, so after a
  // good save nothing is left under that name.
  EXPECT_FALSE(fs::exists(path_ + ".tmp"));
  // The template read back gives the same record, with nothing logged but the summary.
  Settings before = g_settings;
  std::string relog = load(read_file(path_));
  // Comparing the raw bytes covers the whole record without naming its fields, so a field that the
  // file fails to carry shows up here too.
  EXPECT_EQ(std::memcmp(&before, &g_settings, sizeof before), 0);
  EXPECT_EQ(relog.find("unknown"), std::string::npos) << relog;
  // Language -1 stands for auto. The summary is three lines, each ending in a newline, which is
  // the count InputsAgainstTheRecord relies on; a fourth line in it means changing that test as
  // well.
  EXPECT_NE(relog.find("settings: " + path_ +
                       ": language -1, window windowed 1280x720, vsync 1, volume 100, "
                       "pause_unfocused 1, filter original, supersample 1, post off, widescreen fit, scaling fit, "
                       "fast_forward_speed 2, motion_smoothing on, controller_ui auto, button_glyphs auto, upscale "
                       "off, rates exp 100% gil 100% ap 100%, encounter 100%, battle_speed 100%, invincible off\n"
                       "settings: level_cap 99\n"
                       "settings: difficulty normal, always_run off, field_zoom off, low_latency on\n"),
            std::string::npos)
      << relog;
}

// One settings.ini input against the field it sets and the log it gives.
struct Case {
  // The whole content of the file for this case, not just one line.
  const char* text;
  // A pointer to member, so a single table and a single loop can check any int32_t field of the
  // record.
  int32_t Settings::*field;
  int expected;
  const char* log;  // a substring of the log, or "" for no message beyond the summary
};

// Bad values are handled by kind. Plain numbers are clamped: window_width=10 gives 320, volume=150
// gives 100. Reward rates go to the nearest half step within 50..400: 0.74x gives 50, 0.75x gives
// 100. battle_speed, encounter_rate, level_cap and touch_size take listed values only, so
// battle_speed=2.5x gives 100. Colours are clamped per part and packed five bits each: 40,-3,5
// becomes (31 << 10) | 5. A word's fallback can differ from the value for a missing key:
// motion_smoothing=maybe gives 0, no line gives 1. settings_version=3 keeps the upgrades of older
// files out of the way.
const Case kCases[] = {
    // well-formed
    {"settings_version=3\nlanguage=ZH-HANT\n", &Settings::language, 7, ""},
    {"settings_version=3\nlanguage = ko \r\n", &Settings::language, 8, ""},
    {"settings_version=3\nlanguage=de\n", &Settings::language, -1, ""},
    {"settings_version=3\nlanguage=auto\n", &Settings::language, -1, ""},
    {"settings_version=3\nwindow_mode=Borderless\n", &Settings::window_mode, 1, ""},
    {"settings_version=3\nwindow_mode=exclusive\nwindow_mode=fullscreen\n", &Settings::window_mode, 2, ""},
    {"settings_version=3\nvolume=-5\n", &Settings::volume, 0, ""},
    {"settings_version=3\nvolume=150\n", &Settings::volume, 100, ""},
    {"settings_version=3\nwindow_width=10\n", &Settings::window_width, 320, ""},
    {"settings_version=3\nwindow_width=321\n", &Settings::window_width, 321, ""},
    {"settings_version=3\nwindow_height=99999\n", &Settings::window_height, 16384, ""},
    {"settings_version=3\nwindow_height=99999999999999999999999\n", &Settings::window_height, 16384, ""},
    {"settings_version=3\nvsync=7\n", &Settings::vsync, 1, ""},
    {"settings_version=3\nvsync=0\n", &Settings::vsync, 0, ""},
    {"settings_version=3\npause_unfocused=0\n", &Settings::pause_unfocused, 0, ""},
    {"settings_version=3\nsupersample=2X\n", &Settings::supersample, 2, ""},
    {"settings_version=3\nsupersample=5\n", &Settings::supersample, 2, ""},
    {"settings_version=3\nsupersample=1\n", &Settings::supersample, 1, ""},
    {"settings_version=3\nsupersample=3x\n", &Settings::supersample, 2, ""},
    {"settings_version=3\nsupersample=on\n", &Settings::supersample, 1, ""},
    {"settings_version=3\nfilter=sharp\n", &Settings::filter, 1, ""},
    {"settings_version=3\nfilter=blurry\n", &Settings::filter, 0,
     "settings: unknown value \"blurry\" (allowed: original ...), default \"original\" used\n"},
    {"settings_version=3\npost=CRT\n", &Settings::post, 1, ""},
    {"settings_version=3\nwidescreen=21:9\n", &Settings::widescreen, 2, ""},
    {"settings_version=3\nwidescreen=32:9\n", &Settings::widescreen, 3,
     "settings: unknown value \"32:9\" (allowed: off ...), default \"fit\" used\n"},
    {"settings_version=3\nscaling=pixel\n", &Settings::scaling, 1, ""},
    {"settings_version=3\nfast_forward_speed=1\n", &Settings::fast_forward_speed, 2, ""},
    {"settings_version=3\nfast_forward_speed=9\n", &Settings::fast_forward_speed, 4, ""},
    {"settings_version=3\nfast_forward_speed=3\n", &Settings::fast_forward_speed, 3, ""},
    {"settings_version=3\nmotion_smoothing=off\n", &Settings::motion_smoothing, 0, ""},
    {"settings_version=3\nmotion_smoothing=maybe\n", &Settings::motion_smoothing, 0, "default \"off\" used"},
    {"settings_version=3\ncontroller_ui=on\n", &Settings::controller_ui, 2, ""},
    {"settings_version=3\nbutton_glyphs=Nintendo\n", &Settings::button_glyphs, 3, ""},
    {"settings_version=3\nwindow_color=40,-3,5\n", &Settings::window_color, (31 << 10) | 5, ""},
    {"settings_version=3\nwindow_color=1, 2 ,3\n", &Settings::window_color, (1 << 10) | (2 << 5) | 3, ""},
    {"settings_version=3\nwindow_color=1,2\n", &Settings::window_color, 7513, "window_color \"1,2\""},
    {"settings_version=3\nupscale=xbrz4x\n", &Settings::upscale, 5, ""},
    {"settings_version=3\nexp_rate=0.25x\n", &Settings::exp_rate, 50, ""},
    {"settings_version=3\nexp_rate=0.74x\n", &Settings::exp_rate, 50, ""},
    {"settings_version=3\nexp_rate=0.75x\n", &Settings::exp_rate, 100, ""},
    {"settings_version=3\ngil_rate=2.6x\n", &Settings::gil_rate, 250, ""},
    {"settings_version=3\ngil_rate=9x\n", &Settings::gil_rate, 400, ""},
    {"settings_version=3\ngil_rate=1e308\n", &Settings::gil_rate, 400, ""},
    {"settings_version=3\nexp_rate=off\n", &Settings::exp_rate, 100, ""},
    {"settings_version=3\nexp_rate=nan\n", &Settings::exp_rate, 100, ""},
    {"settings_version=3\njp_rate=2x\n", &Settings::ap_rate, 200, ""},
    {"settings_version=3\nap_rate=3.5x\n", &Settings::ap_rate, 350, ""},
    {"settings_version=3\nbattle_speed=2.5x\n", &Settings::battle_speed, 100, ""},
    {"settings_version=3\nbattle_speed=1.5x\n", &Settings::battle_speed, 150, ""},
    {"settings_version=3\nencounter_rate=0.3\n", &Settings::encounter_rate, 100, ""},
    {"settings_version=3\nencounter_rate=OFF\n", &Settings::encounter_rate, 0, ""},
    {"settings_version=3\nencounter_rate=0.25x\n", &Settings::encounter_rate, 25, ""},
    {"settings_version=3\nencounter_rate=0.5\n", &Settings::encounter_rate, 50, ""},
    {"settings_version=3\ninvincible=ON\n", &Settings::invincible, 1, ""},
    {"settings_version=3\ndifficulty=hard\n", &Settings::difficulty, 2, ""},
    {"settings_version=3\ndifficulty=insane\n", &Settings::difficulty, 1, "default \"normal\" used"},
    {"settings_version=3\nlevel_cap=255\n", &Settings::level_cap, 255, ""},
    {"settings_version=3\nlevel_cap=200\n", &Settings::level_cap, 99, ""},
    {"settings_version=3\nalways_run=on\n", &Settings::always_run, 1, ""},
    {"settings_version=3\nfield_zoom=1.5\n", &Settings::field_zoom, 2, ""},
    {"settings_version=3\nturn_marker=ABOVE\n", &Settings::turn_marker, 1, ""},
    {"settings_version=3\nturn_marker=side\n", &Settings::turn_marker, 0, ""},
    {"settings_version=3\nturn_marker=left\n", &Settings::turn_marker, 2, ""},
    {"settings_version=3\nff_mode=Toggle\n", &Settings::ff_mode, 1, ""},
    {"settings_version=3\nff_mode=press\n", &Settings::ff_mode, 0, ""},
    {"settings_version=3\ntouch_controls=off\n", &Settings::touch_controls, 0, ""},
    {"settings_version=3\ntouch_controls=sometimes\n", &Settings::touch_controls, 1, "default \"auto\" used"},
    {"settings_version=3\ntouch_size=85\n", &Settings::touch_size, 85, ""},
    {"settings_version=3\ntouch_size=90\n", &Settings::touch_size, 100, ""},
    {"settings_version=3\nlow_latency=off\n", &Settings::low_latency, 0, ""},
    {"settings_version=3\nvolume=40\nvolume=60\n", &Settings::volume, 60, ""},
    // comments after a value
    {"settings_version=3\nvolume=30 # quieter\n", &Settings::volume, 30, ""},
    {"settings_version=3\nfilter=nearest;x\n", &Settings::filter, 2, ""},
    {"settings_version=3\n# volume=10\nvolume=20\n", &Settings::volume, 20, ""},
    // malformed: trailing junk and non-numbers keep the field
    {"settings_version=3\nvolume=50abc\n", &Settings::volume, 100, "volume=\"50abc\" is not a whole number"},
    {"settings_version=3\nvolume=\n", &Settings::volume, 100, "is not a whole number"},
    {"settings_version=3\nvsync=on\n", &Settings::vsync, 1, "is not a whole number; vsync stays 1"},
    {"settings_version=3\nwindow_width=1280px\n", &Settings::window_width, 1280, "is not a whole number"},
    {"settings_version=3\nlevel_cap=150.0\n", &Settings::level_cap, 99, "is not a whole number"},
    // malformed: no "=", sections, unknown keys
    {"settings_version=3\nvolume 20\n", &Settings::volume, 100, "line 2 has no \"=\", ignored"},
    {"settings_version=3\n[display]\nvolume=20\n", &Settings::volume, 20, "section [display] ignored"},
    {"settings_version=3\nvolumen=20\n", &Settings::volume, 100, "unknown key \"volumen\", ignored"},
    {"settings_version=3\n=20\n", &Settings::volume, 100, "unknown key \"\""},
    // malformed: invalid UTF-8
    {"settings_version=3\nlanguage=\xff\xfe\nvolume=\xc3\x28\n", &Settings::volume, 100,
     "line 3 is not valid UTF-8, ignored"},
    {"settings_version=3\nvolume=12\nlanguage=ja\xed\xa0\x80\n", &Settings::language, -1, "not valid UTF-8"},
    // an empty file
    {"", &Settings::volume, 100, ""},
};

// Runs each row as a file of its own. A repeated key takes its last value, and a line that cannot
// be used leaves the field as it was while the lines after it still count.
TEST_F(SettingsTest, InputsAgainstTheRecord) {
  for (const Case& c : kCases) {
    // The rows share the same two checks, so the trace is what tells which input failed.
    SCOPED_TRACE(c.text);
    std::string log = load(c.text);
    EXPECT_EQ(g_settings.*(c.field), c.expected);
    // A row without a message is the stricter one: it requires that nothing at all is logged
    // beyond the summary, so a new warning for an accepted or quietly clamped value fails here.
    if (*c.log != '\0') {
      EXPECT_NE(log.find(c.log), std::string::npos) << log;
    } else {
      // Only the summary (three lines) is logged.
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
    }
  }
}

TEST_F(SettingsTest, NulBytesDoNotMakeAKey) {
  // The length is passed because a std::string made from a bare literal ends at the first NUL,
  // which here would leave just the version line.
  std::string log = load(std::string("settings_version=3\n\0\0volume=5\nvolume\0=6\n", 33));
  // 100 is the default: the line that has two NULs in front of volume=5 must not set the volume.
  EXPECT_EQ(g_settings.volume, 100);
  EXPECT_NE(log.find("unknown key"), std::string::npos) << log;
}

TEST_F(SettingsTest, OverlongLinesAreCutNotSplit) {
  // A comment longer than 255 characters whose tail looks like a key line:
  // read in pieces it would set the volume.
  std::string text =
      "settings_version=3\n# " + std::string(260, 'x') + "volume=5\nfilter=sharp" + std::string(300, ' ') + "\n";
  std::string log = load(text);
  EXPECT_EQ(g_settings.volume, 100);
  EXPECT_EQ(g_settings.filter, 1);
  EXPECT_NE(log.find("line 2 is longer than 255 characters"), std::string::npos) << log;
  EXPECT_NE(log.find("line 3 is longer than 255 characters"), std::string::npos) << log;
}

// Files older than version 2 get widescreen off turned into fit, and files older than version 3
// get turn_marker side turned into auto. Other values of these keys are not part of the upgrade.
// It must happen once only, or a player could not keep off or side.
TEST_F(SettingsTest, UpgradesOldFilesOnce) {
  std::string log = load("settings_version=1\nwidescreen=off\nturn_marker=side\n");
  // 3 is fit and, on the next line, 2 is auto. A file at the current version would give 0 for
  // both.
  EXPECT_EQ(g_settings.widescreen, 3);
  EXPECT_EQ(g_settings.turn_marker, 2);
  EXPECT_TRUE(settings_upgraded());
  EXPECT_NE(log.find("settings: " + path_ + ": settings_version 1 < 3, turn_marker side -> auto (once)\n"),
            std::string::npos);
  EXPECT_NE(log.find("settings: " + path_ + ": settings_version 1 < 2, widescreen off -> fit (once)\n"),
            std::string::npos);
  // Saving is what makes the upgrade final: the writer puts settings_version=3 in the file, so the
  // next load leaves the choices alone.
  ASSERT_EQ(settings_save(), 0);
  // Version 3 now: the player may choose off and side again.
  std::string text = read_file(path_);
  // 14 and 16 are the lengths of the strings searched for. The writer's comment lines use
  // "widescreen (" and "turn_marker:", so the first match of the form key=value is the setting
  // itself.
  text.replace(text.find("widescreen=fit"), 14, "widescreen=off");
  text.replace(text.find("turn_marker=auto"), 16, "turn_marker=side");
  load(text);
  EXPECT_FALSE(settings_upgraded());
  EXPECT_EQ(g_settings.widescreen, 0);
  EXPECT_EQ(g_settings.turn_marker, 0);
  // A version with junk after it is its leading number.
  load("settings_version=3abc\nturn_marker=side\n");
  // Side stays 0 here, which shows that "3abc" was read as 3; read as 0 it would have been
  // upgraded to 2.
  EXPECT_EQ(g_settings.turn_marker, 0);
  // No version line at all is version 0; version 2 upgrades only the marker.
  load("widescreen=off\n");
  EXPECT_EQ(g_settings.widescreen, 3);
  load("settings_version=2\nwidescreen=off\nturn_marker=side\n");
  // Version 2 is past the widescreen step, so off is kept as 0, while the marker step still
  // applies and gives 2.
  EXPECT_EQ(g_settings.widescreen, 0);
  EXPECT_EQ(g_settings.turn_marker, 2);
}

// An override is read by the same rules as the file's value and is applied after it. A bad
// override falls back to the setting's default and not to what the file says.
TEST_F(SettingsTest, EnvironmentOverrides) {
  struct Override {
    const char* var;
    const char* value;
    int32_t Settings::*field;
    int expected;
    const char* log;
  };
  // Apart from the PIXEL row, each expected value differs from the one in the file below, so it
  // can only come from the variable. For example the file has level_cap=150, and "150abc" must end
  // at 99. For PIXEL the log line is the evidence.
  const Override kOverrides[] = {
      {"TRX_WIDESCREEN", "16:9", &Settings::widescreen, 1, "settings: TRX_WIDESCREEN=16:9\n"},
      {"TRX_WIDESCREEN", "32:9", &Settings::widescreen, 3,
       "settings: unknown value \"32:9\" (allowed: off ...), default \"fit\" used\nsettings: TRX_WIDESCREEN=32:9\n"},
      {"TRX_SCALING", "PIXEL", &Settings::scaling, 1, "settings: TRX_SCALING=PIXEL\n"},
      {"TRX_SCALING", "big", &Settings::scaling, 0, "(allowed: fit ...), default \"fit\" used"},
      {"TRX_FIELD_ZOOM", "1.25", &Settings::field_zoom, 1, "settings: TRX_FIELD_ZOOM=1.25\n"},
      {"TRX_FIELD_ZOOM", "2", &Settings::field_zoom, 0, "(allowed: off ...), default \"off\" used"},
      {"TRX_CONTROLLER_UI", "on", &Settings::controller_ui, 2, "settings: TRX_CONTROLLER_UI=on\n"},
      {"TRX_CONTROLLER_UI", "yes", &Settings::controller_ui, 0, "default \"off\" used"},
      {"TRX_LEVEL_CAP", "255", &Settings::level_cap, 255, "settings: TRX_LEVEL_CAP=255\n"},
      {"TRX_LEVEL_CAP", "150abc", &Settings::level_cap, 99, "settings: TRX_LEVEL_CAP=150abc\n"},
  };
  const std::string file =
      "settings_version=3\nwidescreen=21:9\nscaling=pixel\nfield_zoom=1.5\n"
      "controller_ui=auto\nlevel_cap=150\n";
  for (const Override& o : kOverrides) {
    SCOPED_TRACE(std::string(o.var) + "=" + o.value);
    // The final 1 replaces a value that is already set.
    setenv(o.var, o.value, 1);
    std::string log = load(file);
    EXPECT_EQ(g_settings.*(o.field), o.expected);
    EXPECT_NE(log.find(o.log), std::string::npos) << log;
    // The file stays the same for all rows, so a variable left set would still be in force when
    // the next row loads.
    unsetenv(o.var);
  }
  // Empty means not set; a missing file still gets the overrides.
  setenv("TRX_LEVEL_CAP", "", 1);
  load("settings_version=3\nlevel_cap=150\n");
  EXPECT_EQ(g_settings.level_cap, 150);
  setenv("TRX_LEVEL_CAP", "255", 1);
  // With the file gone, settings_load takes its "not found" path. 255 can then come only from the
  // variable, as the default is 99.
  fs::remove(path_);
  settings_load(path_.c_str());
  EXPECT_EQ(g_settings.level_cap, 255);
  // The override is in the record, so the next save writes it.
  ASSERT_EQ(settings_save(), 0);
  // The newlines on both sides make this match a whole line, so the comment text about level_cap
  // in the file cannot satisfy it.
  EXPECT_NE(read_file(path_).find("\nlevel_cap=255\n"), std::string::npos);
}

// A path that exists but is not a regular file is treated like a missing one on load, with its own
// message.
TEST_F(SettingsTest, UnreadableFilesGiveDefaults) {
  fs::create_directories(path_);  // settings.ini is a folder
  g_settings = Settings{};
  g_settings.volume = 3;
  ::testing::internal::CaptureStderr();
  settings_load(path_.c_str());
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("is not a regular file, defaults"), std::string::npos) << log;
  EXPECT_EQ(g_settings.controller_ui, 1);
  // Saving over a folder fails and leaves no temporary behind.
  ::testing::internal::CaptureStderr();
  // The temporary can be written here, since the folder around it is writable. It is the last
  // step, putting a file where a folder stands, that fails.
  EXPECT_EQ(settings_save(), -1);
  log = ::testing::internal::GetCapturedStderr();
  // "cannot replace" marks a failure of that last step, while the next two tests expect "cannot
  // write" for a temporary that could not be created.
  EXPECT_NE(log.find("settings: cannot replace " + path_ + "\n"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(path_ + ".tmp"));
  EXPECT_TRUE(fs::is_directory(path_));
}

TEST_F(SettingsTest, SaveIntoAFolderNobodyCanWriteFails) {
  // /proc/self takes no new files even from root, so this case also runs where the read-only
  // folder test is skipped.
  settings_set_path("/proc/self/settings.ini");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(settings_save(), -1);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("settings: cannot write /proc/self/settings.ini.tmp\n"), std::string::npos) << log;
}

TEST_F(SettingsTest, SaveIntoAnUnwritableFolderFails) {
  // Permission bits do not hold root back, so the save would succeed and the test would fail for
  // no good reason.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  settings_set_path(path_.c_str());
  // The old file has to be written before the folder turns read-only. It is there to show that the
  // failed save did not touch it.
  write_file(path_, "volume=5\n");
  // 0555 leaves reading and entering the folder allowed but no creating, so the save already stops
  // at its ".tmp" file.
  chmod(dir_.c_str(), 0555);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(settings_save(), -1);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("settings: cannot write " + path_ + ".tmp\n"), std::string::npos) << log;
  chmod(dir_.c_str(), 0755);
  EXPECT_FALSE(fs::exists(path_ + ".tmp"));
  EXPECT_EQ(read_file(path_), "volume=5\n");
}

// A write that fails part-way (here: a file-size limit, as a full disk would)
// returns -1, removes the temporary and leaves the old file as it was.
TEST_F(SettingsTest, FailedWriteKeepsTheOldFile) {
  settings_set_path(path_.c_str());
  write_file(path_, "volume=5\n");
  // The limit is set in a child because it applies to the whole process, and a lowered hard limit
  // cannot be raised again without privileges.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default SIGXFSZ ends the process when the limit is passed. With it ignored the write
    // returns an error instead, which is the path under test.
    signal(SIGXFSZ, SIG_IGN);
    // 1000 bytes is well short of a full settings file, whose comments alone take several
    // thousand, so the write breaks off in the middle.
    struct rlimit limit = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    int rc = settings_save();
    // _exit skips exit handlers and the flushing of stdio buffers copied from the parent, so the
    // child does not repeat the test program's output. Status 0 means that the save reported -1.
    _exit(rc == -1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Fails if a signal ended the child, in which case the exit status below would mean nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(path_), "volume=5\n");
  EXPECT_FALSE(fs::exists(path_ + ".tmp"));
}

// The writer creates the folder that holds settings.ini if it is missing, but not that folder's
// parent.
TEST_F(SettingsTest, SaveIntoAMissingFolderFailsCleanly) {
  // A folder two levels deep is not created (one level only).
  settings_set_path((dir_ / "a" / "b" / "settings.ini").c_str());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(settings_save(), -1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(dir_ / "a" / "b"));
  // One level is.
  settings_set_path((dir_ / "a" / "settings.ini").c_str());
  EXPECT_EQ(settings_save(), 0);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "a" / "settings.ini"));
  settings_set_path("");
  EXPECT_EQ(settings_save(), -1);
}

// Every value of every setting survives a save and a load.
TEST_F(SettingsTest, RoundTripOfEverySetting) {
  // A field and the values to store in it. They have to be values the loader keeps as they are,
  // since a clamped or rounded one would not come back equal.
  struct Field {
    int32_t Settings::*field;
    std::vector<int> values;
  };
  // Language has no 3 or 4, the numbers settings_language_index rejects. 7513 is the default
  // colour 7,10,25: 7 * 1024 + 10 * 32 + 25.
  const std::vector<Field> fields = {
      {&Settings::language, {-1, 0, 1, 2, 5, 6, 7, 8}},
      {&Settings::window_mode, {0, 1, 2}},
      {&Settings::window_width, {320, 1281, 16384}},
      {&Settings::window_height, {180, 721, 16384}},
      {&Settings::vsync, {0, 1}},
      {&Settings::volume, {0, 37, 100}},
      {&Settings::pause_unfocused, {0, 1}},
      {&Settings::filter, {0, 1, 2}},
      {&Settings::supersample, {1, 2}},
      {&Settings::post, {0, 1, 2}},
      {&Settings::widescreen, {0, 1, 2, 3}},
      {&Settings::scaling, {0, 1}},
      {&Settings::fast_forward_speed, {2, 3, 4}},
      {&Settings::controller_ui, {0, 1, 2}},
      {&Settings::button_glyphs, {0, 1, 2, 3, 4}},
      {&Settings::window_color, {0, 7513, 0x7fff, (31 << 10), 31}},
      {&Settings::upscale, {0, 1, 2, 3, 4, 5}},
      {&Settings::motion_smoothing, {0, 1}},
      {&Settings::exp_rate, {50, 100, 150, 200, 250, 300, 350, 400}},
      {&Settings::gil_rate, {50, 100, 150, 200, 250, 300, 350, 400}},
      {&Settings::ap_rate, {50, 100, 150, 200, 250, 300, 350, 400}},
      {&Settings::encounter_rate, {100, 50, 25, 0}},
      {&Settings::battle_speed, {100, 150, 200, 300, 400}},
      {&Settings::invincible, {0, 1}},
      {&Settings::difficulty, {0, 1, 2}},
      {&Settings::level_cap, {99, 150, 255}},
      {&Settings::always_run, {0, 1}},
      {&Settings::field_zoom, {0, 1, 2}},
      {&Settings::turn_marker, {0, 1, 2}},
      {&Settings::ff_mode, {0, 1}},
      {&Settings::touch_controls, {0, 1, 2}},
      {&Settings::touch_size, {70, 85, 100, 115, 130, 150}},
      {&Settings::low_latency, {0, 1}},
  };
  // Guards against a row being dropped by accident. A new setting needs a row here and a higher
  // count.
  ASSERT_EQ(fields.size(), 33u);
  settings_set_path(path_.c_str());
  for (const Field& f : fields) {
    for (int v : f.values) {
      SCOPED_TRACE(v);
      Settings want{};
      // Loading starts from 1 for these two, so the expected record has to as well; otherwise the
      // comparison of whole records below would depend on how Settings{} sets them.
      want.controller_ui = 1;
      want.motion_smoothing = 1;
      // Assigned after the two lines above, so the rows for controller_ui and motion_smoothing can
      // still test their other values.
      want.*(f.field) = v;
      g_settings = want;
      ASSERT_EQ(settings_save(), 0);
      ::testing::internal::CaptureStderr();
      // Clears the value just saved, so what is checked next must have come through the file.
      g_settings = Settings{};
      settings_load(path_.c_str());
      ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(g_settings.*(f.field), v);
      // Finds side effects too: storing one setting must not change another on the way through the
      // file.
      EXPECT_EQ(std::memcmp(&want, &g_settings, sizeof want), 0);
    }
  }
  // Bindings and the dead zone too.
  input_bind_pad_button(4, 17);
  // Action 13 is run, and scancode 0 in its second slot means no key there. That removes Right
  // Shift and leaves Left Shift alone on the line.
  input_bind_key(13, 1, 0);
  input_stick_deadzone_percent_set(40);
  ASSERT_EQ(settings_save(), 0);
  std::string text = read_file(path_);
  EXPECT_NE(text.find("\npad_a=paddle2\n"), std::string::npos);
  EXPECT_NE(text.find("\nkey_run=Left Shift\n"), std::string::npos);
  ::testing::internal::CaptureStderr();
  settings_load(path_.c_str());  // resets the bindings first, then reads them back
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(input_binding_button(4), 17);
  // 225 is SDL's scancode for the left Shift key, found again from its name in the file.
  EXPECT_EQ(input_binding_key(13, 0), 225);
  EXPECT_EQ(input_binding_key(13, 1), 0);
  EXPECT_EQ(input_stick_deadzone_percent(), 40);
  input_bindings_reset();
}

// Goes through the order of choice in settings_file_for_run. These are pure path decisions: none
// of the files has to exist.
TEST_F(SettingsTest, FileForTheRun) {
  // TRX_SETTINGS is not in kOverrideVars, so the fixture does not clear it and this test has to do
  // so at both ends.
  unsetenv("TRX_SETTINGS");
  EXPECT_EQ(settings_file_for_run("/dev/game/data"), "/dev/game/data/settings.ini");
  EXPECT_EQ(settings_file_for_run(nullptr), datadir_settings_path());
  setenv("TRX_SETTINGS", "", 1);
  EXPECT_EQ(settings_file_for_run("/d"), "/d/settings.ini");
  setenv("TRX_SETTINGS", "/elsewhere/my.ini", 1);
  // The variable is used as the complete file path: "/settings.ini" is added only to the developer
  // folder.
  EXPECT_EQ(settings_file_for_run("/d"), "/elsewhere/my.ini");
  EXPECT_EQ(settings_file_for_run(nullptr), "/elsewhere/my.ini");
  unsetenv("TRX_SETTINGS");
}

TEST_F(SettingsTest, RateHelpers) {
  // Trailing zeros are dropped, so 150 prints as 1.5x and 400 as 4x, while 25 keeps both decimals.
  // 0 prints as a word and not as 0x.
  const struct {
    int percent;
    const char* text;
  } kRates[] = {{0, "Off"}, {25, "0.25x"}, {50, "0.5x"}, {100, "1x"}, {150, "1.5x"}, {250, "2.5x"}, {400, "4x"}};
  for (const auto& r : kRates) {
    char buf[16];
    settings_format_rate(r.percent, buf, sizeof buf);
    EXPECT_STREQ(buf, r.text);
  }
  EXPECT_EQ(settings_parse_rate("1.5x"), 150);
  // Text that is not a plain positive rate gives 100, the original rate. strtod alone would accept
  // all three of these, reading "0x10" as 16 and "inf" as infinity.
  EXPECT_EQ(settings_parse_rate("-2"), 100);
  EXPECT_EQ(settings_parse_rate("0x10"), 100);
  EXPECT_EQ(settings_parse_rate("inf"), 100);
  // Works like strcmp without regard to case: 0 means equal. Used directly as a condition it would
  // be true for a mismatch.
  EXPECT_EQ(settings_value_is("ON", "on"), 0);
  EXPECT_LT(settings_value_is("a", "b"), 0);
  // Turns a language number into a position in a list without gaps. 0, 1 and 2 come first and 3
  // and 4 are unused, so 5 lands at position 3. Unused numbers, those past 8 and auto (-1) give
  // -1.
  EXPECT_EQ(settings_language_index(5), 3);
  EXPECT_EQ(settings_language_index(3), -1);
  EXPECT_EQ(settings_language_index(9), -1);
  EXPECT_EQ(settings_language_index(-1), -1);
}

// settings_apply copies g_settings into the globals that the other parts read. It runs three
// times: with changed values, with field zoom alone, and with defaults, to show that each call
// also takes back what the one before it set.
TEST_F(SettingsTest, ApplyHandsTheValuesOver) {
  g_settings = Settings{};
  g_settings.exp_rate = 300;
  g_settings.level_cap = 255;
  g_settings.battle_speed = 200;
  g_settings.window_color = 0x7fff;
  g_settings.turn_marker = 1;
  g_settings.ff_mode = 1;
  g_settings.fast_forward_speed = 4;
  g_settings.encounter_rate = 25;
  g_settings.invincible = 1;
  g_settings.difficulty = 2;
  g_settings.always_run = 1;
  g_settings.widescreen = 2;
  g_settings.field_zoom = 1;
  g_settings.scaling = 1;
  g_settings.filter = 1;
  g_settings.supersample = 2;
  g_settings.post = 1;
  g_settings.low_latency = 0;
  g_settings.upscale = 3;
  g_settings.controller_ui = 2;
  g_settings.button_glyphs = 3;
  // The dead zone is not a field of Settings, so it is set in the input code directly, and
  // assigning Settings{} does not reset it.
  input_stick_deadzone_percent_set(40);
  settings_apply();
  EXPECT_EQ(upscale_scale(), 4) << "xbr4x";
  EXPECT_FLOAT_EQ(input_stick_deadzone(), 0.4f);
  // 21:9 is handled as 7:3, so a picture 1080 high is 1080 * 7 / 3 = 2520 wide and leaves 40 of
  // the 2560 pixels unused.
  EXPECT_NEAR(input_longpress_picture(2560, 1080).w, 2520.0f, 0.01f);  // 21:9
  EXPECT_EQ(gpu_presentation.filter, 1u);
  EXPECT_EQ(gpu_presentation.supersample, 2);
  EXPECT_EQ(gpu_presentation.post, 1u);
  EXPECT_EQ(gpu_present.low_latency, 0);
  EXPECT_EQ(g_tweak.exp_rate, 300);
  EXPECT_EQ(g_tweak.level_cap, 255);
  // An index counted from 0, so it is the cap less one: 254 for 255, and 98 for the default 99.
  EXPECT_EQ(g_tweak.highest_level_index, 254);
  // The HP limit goes up with the level cap, from 9999 at cap 99 to 32767 at cap 255. The MP limit
  // is 9999 here.
  EXPECT_EQ(g_tweak.hp_limit, 32767);
  EXPECT_EQ(g_tweak.mp_limit, 9999);
  EXPECT_EQ(g_tweak.fast_forward_speed, 4);
  EXPECT_EQ(g_tweak.fast_forward_mode, 1);
  EXPECT_EQ(g_tweak.encounter_rate, 25);
  EXPECT_EQ(g_tweak.invincible, 1);
  EXPECT_EQ(g_tweak.difficulty, 2);
  EXPECT_EQ(g_tweak.always_run, 1);
  EXPECT_EQ(g_ctrlui.battle_speed, 200);
  EXPECT_EQ(g_ctrlui.window_colour, 0x7fff);
  EXPECT_EQ(g_ctrlui.mode, 2);
  EXPECT_TRUE(guest_hook_switch_on(kHookSwitchCtrlUi));
  // With controller_ui on (2) the controller look is active straight away, though the test has
  // sent no pad or key press.
  EXPECT_EQ(ctrlui_active(), 1);
  // The setting counts auto as 0, which makes nintendo 3. The style has no auto, so the same
  // choice is 2 here.
  EXPECT_EQ(ctrlui_glyph_style(), 2);  // nintendo
  EXPECT_EQ(g_wide.turn_marker, 1);
  EXPECT_TRUE(guest_hook_switch_on(kHookSwitchEnhance));
  EXPECT_FLOAT_EQ(settings_widescreen_aspect(), 7.0f / 3.0f);
  // The setting is a position in a list: 0 is off with factor 1, 1 is 1.25 and 2 is 1.5.
  EXPECT_FLOAT_EQ(settings_image_options().field_zoom, 1.25f);
  EXPECT_TRUE(settings_image_options().pixel_scaling);
  EXPECT_EQ(gl_field_zoom(), 1.25f);
  EXPECT_EQ(gl_scaling_is_pixel(), 1);
  g_settings = Settings{};
  g_settings.field_zoom = 2;
  settings_apply();
  // Starts from a fresh record, so scaling is back at fit. The zoom has to follow the new value
  // while pixel scaling is switched off by the same call.
  EXPECT_EQ(gl_field_zoom(), 1.5f);
  EXPECT_EQ(gl_scaling_is_pixel(), 0);
  g_settings = Settings{};
  input_stick_deadzone_percent_set(25);
  settings_apply();
  EXPECT_FLOAT_EQ(input_stick_deadzone(), 0.25f);
  // With fit the picture takes the shape of the window, so the full 2560 is used.
  EXPECT_NEAR(input_longpress_picture(2560, 1080).w, 2560.0f, 0.01f);  // fit
  EXPECT_EQ(gl_field_zoom(), 1.0f);
  EXPECT_EQ(gpu_presentation.supersample, 1);
  EXPECT_EQ(gpu_present.low_latency, 1);
  EXPECT_EQ(g_tweak.hp_limit, 9999);
  EXPECT_EQ(g_tweak.highest_level_index, 98);
  // 0 means that no upscaling is done; the scale is not 1 in that case.
  EXPECT_EQ(upscale_scale(), 0);
}

#if TRX_TEST_HOOKS
// The writer stopped between any two of its steps leaves settings.ini either
// the old file or the new one, never a mix or an empty file.
int g_stop_at = 0;
// Called by the writer at its steps. Ending the process on the spot with _exit leaves the files as
// a killed writer would, as none of the writer's own clean-up runs. Exit status 0 tells the parent
// that the chosen step was reached.
void stop_here(SettingsWriteStep step) {
  if (static_cast<int>(step) == g_stop_at) _exit(0);
}

// Stops the writer once at each of its seven steps and looks at what is on disk.
TEST_F(SettingsTest, KilledWriterLeavesOldOrNewFile) {
  settings_set_path(path_.c_str());
  g_settings = Settings{};
  g_settings.volume = 11;
  ASSERT_EQ(settings_save(), 0);
  // A complete file made by the writer itself, so a mix of old and new content could not pass for
  // it.
  const std::string old_file = read_file(path_);
  // Set in the parent before the loop. Each forked child gets a copy of the record and so tries to
  // save these new values.
  g_settings.volume = 77;
  g_settings.level_cap = 255;
  for (int step = 1; step <= 7; ++step) {
    SCOPED_TRACE(step);
    // The save near the end of each round puts the new file in place, so the old one has to be
    // restored before the next step is tried.
    write_file(path_, old_file);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Step and hook are set only in the child. The parent's own save further down therefore runs
      // to its end.
      g_stop_at = step;
      settings_test_write_hook_set(stop_here);
      settings_save();
      _exit(9);  // the hook did not stop it
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::string now = read_file(path_);
    // The new file is in place only once step 7 is reached. A stop at steps 1 to 6 must leave the
    // old one unchanged to the byte.
    if (step < 7) {
      EXPECT_EQ(now, old_file);
    } else {
      EXPECT_NE(now.find("\nvolume=77\n"), std::string::npos);
      // stick_deadzone is the last line the writer produces, so finding it next to the new volume
      // shows that the file was not cut short.
      EXPECT_NE(now.find("\nstick_deadzone=25\n"), std::string::npos);
    }
    // A left-over temporary does not disturb the next save or load.
    ASSERT_EQ(settings_save(), 0);
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
    ::testing::internal::CaptureStderr();
    // This reload also prepares the next round: the file now holds volume 77 and level_cap 255, so
    // the record the next child copies has the new values again.
    settings_load(path_.c_str());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_settings.volume, 77);
  }
}

// A plain left-over ".tmp" file is replaced without trouble, but a symbolic link of that name
// makes the save fail. Writing through it would overwrite whatever file it points to.
TEST_F(SettingsTest, TemporaryLinkIsNotWrittenThrough) {
  const fs::path victim = dir_ / "victim";
  write_file(victim, "keep");
  fs::create_symlink(victim, path_ + ".tmp");
  settings_set_path(path_.c_str());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(settings_save(), -1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(victim), "keep");
}
#endif

}  // namespace

/*
 * Tests the window module in two ways. Tables of plain numbers go through the fit arithmetic, the
 * title bar check, the size lists and the key and event mapping, with results compared as text so
 * that a failure is easy to read. A fixture then runs the functions that work on the settings with
 * no SDL window set, and looks at the settings, the saved file, the renderer's vsync value and the
 * log output. Those tests share global state, so the fixture resets it before and after each one.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/settings.h"
#include "host/window.h"
#include "render/gpu.h"

namespace fs = std::filesystem;

namespace {

// WindowRect has no comparison of its own, and text shows all four numbers when an expectation
// fails.
std::string rect_text(const WindowRect& r) {
  std::ostringstream o;
  o << r.w << "x" << r.h << " at " << r.x << "," << r.y;
  return o.str();
}

// Typical frames: a title bar and thin side borders.
constexpr WindowBorders kFrame{31, 8, 8, 8};  // top, left, bottom, right
// With a top border of 0 the title bar check is always false, whatever the other displays are.
constexpr WindowBorders kNoBorders{0, 0, 0, 0};

// One fit to try. The cases give the other displays and not a ready-made flag, so the title bar
// check and the fit are tested together, as window_fit uses them.
struct FitCase {
  const char* what;
  WindowRect usable;
  WindowBorders borders;
  WindowRect client;
  std::vector<WindowRect> others;
  bool changes;
  WindowRect want;  // when it changes
};

// With kFrame the largest client on desk is 1920 - 8 - 8 = 1904 by 1040 - 31 - 8 = 1001, placed at
// 8,31. With the task bar on top, the height limit is 1032 - 39 = 993 and a 700-high client is
// centred at y = 48 + 31 + 146 = 225. In the 20-column case the other display ends at x = 212 and
// the frame starts at 192, which is short of the 32 columns needed.
TEST(WindowFitRect, Cases) {
  const WindowRect desk{0, 0, 1920, 1040};  // 1920 x 1080 with a 40-pixel task bar below
  const FitCase cases[] = {
      {"2560x1440 on 1920x1080 less the task bar: the usable area less the borders, centred",
       desk,
       kFrame,
       {100, 100, 2560, 1440},
       {},
       true,
       {8, 31, 1904, 1001}},
      {"only too tall: the width stays, centred across",
       desk,
       kFrame,
       {50, 60, 1600, 1200},
       {},
       true,
       {8 + (1904 - 1600) / 2, 31, 1600, 1001}},
      {"only too wide, task bar on top",
       {0, 48, 1920, 1032},
       kFrame,
       {300, 400, 2000, 700},
       {},
       true,
       {8, 48 + 31 + (993 - 700) / 2, 1904, 700}},
      {"exactly the largest size stays", desk, kFrame, {8, 31, 1904, 1001}, {}, false, {}},
      {"title bar above the usable area moves down to its top",
       desk,
       kFrame,
       {200, 10, 800, 600},
       {},
       true,
       {200, 31, 800, 600}},
      {"title bar on a display above stays", desk, kFrame, {200, 10, 800, 600}, {{0, -1080, 1920, 1080}}, false, {}},
      {"a display above that only touches 20 columns of the frame does not hold it",
       desk,
       kFrame,
       {200, 10, 800, 600},
       {{-1700, -1080, 1912, 1080}},
       true,
       {200, 31, 800, 600}},
      {"past the right and bottom edges but small enough: left alone",
       desk,
       kFrame,
       {1500, 900, 800, 600},
       {},
       false,
       {}},
      {"no title bar (no borders) at the top edge: left alone", desk, kNoBorders, {10, 0, 800, 600}, {}, false, {}},
      {"no borders, above the top: moves to the top",
       desk,
       kNoBorders,
       {10, -40, 800, 600},
       {},
       true,
       {10, 0, 800, 600}},
      {"a tiny usable area still leaves 160 x 160",
       {0, 0, 150, 120},
       kFrame,
       {0, 0, 800, 600},
       {},
       true,
       {8, 31, 160, 160}},
      {"a usable area on a second display to the right",
       {1920, 0, 1280, 984},
       kFrame,
       {2000, 100, 1600, 1200},
       {},
       true,
       {1928, 31, 1264, 945}},
      {"an empty usable area: no fit", {0, 0, 0, 0}, kFrame, {0, 0, 4000, 3000}, {}, false, {}},
      {"a usable area of negative height: no fit", {0, 0, 1920, -5}, kFrame, {0, 0, 4000, 3000}, {}, false, {}},
      {"a client without size: no fit", desk, kFrame, {0, 0, 0, 600}, {}, false, {}},
      {"the largest settings size with odd borders",
       desk,
       WindowBorders{37, 3, 11, 5},
       {0, 0, 16384, 16384},
       {},
       true,
       {3, 37, 1912, 992}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.what);
    bool on_other =
        window_title_on_other_display(c.client, c.borders, c.others.data(), static_cast<int>(c.others.size()));
    // No case expects these values, so they show whether out was written at all.
    WindowRect got{-1, -1, -1, -1};
    EXPECT_EQ(window_fit_rect(c.usable, c.borders, c.client, on_other, &got), c.changes);
    if (c.changes) {
      EXPECT_EQ(rect_text(got), rect_text(c.want));
      // Holds for the moved windows too, since the clients in those cases are larger than the
      // minimum.
      EXPECT_GE(got.w, kWindowFitMinSide);
      EXPECT_GE(got.h, kWindowFitMinSide);
    } else {
      EXPECT_EQ(rect_text(got), rect_text(WindowRect{-1, -1, -1, -1})) << "out is untouched";
    }
  }
  // This client is too large and would be changed, so only the null out can make the result false.
  EXPECT_FALSE(window_fit_rect(desk, kFrame, WindowRect{0, 0, 4000, 3000}, false, nullptr));
}

// Pairs of cases sit on either side of each limit. A display from -1000 with width 1123 ends at
// 123 and covers columns 92..123, which is 31; one more column reaches the 32 needed. A display
// from -1080 with height 1064 ends at -16 and covers 15 title rows, where half of 31 rounded up
// asks for 16.
TEST(WindowTitleOnOtherDisplay, Overlaps) {
  const WindowRect client{100, 0, 800, 600};  // frame columns 92..908, title rows -31..0
  struct Case {
    const char* what;
    WindowBorders borders;
    std::vector<WindowRect> others;
    bool want;
  } cases[] = {
      {"no other display", kFrame, {}, false},
      {"no title bar", kNoBorders, {{0, -1080, 1920, 1080}}, false},
      {"a display right above", kFrame, {{0, -1080, 1920, 1080}}, true},
      {"31 columns of the frame", kFrame, {{-1000, -1080, 1123, 1080}}, false},
      {"32 columns of the frame", kFrame, {{-1000, -1080, 1124, 1080}}, true},
      {"15 of the 31 title rows", kFrame, {{0, -1080, 1920, 1064}}, false},
      {"16 of the 31 title rows", kFrame, {{0, -1080, 1920, 1065}}, true},
      {"beside, not above", kFrame, {{1920, -1080, 1920, 1080}}, false},
      {"an empty display", kFrame, {{0, -1080, 0, 0}}, false},
      {"the second of two", kFrame, {{5000, 0, 10, 10}, {0, -1080, 1920, 1080}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(window_title_on_other_display(client, c.borders, c.others.data(), static_cast<int>(c.others.size())),
              c.want);
  }
  // A frame narrower than 32 pixels needs only its own width.
  const WindowRect narrow{100, 0, 4, 600};
  const WindowRect all_columns{-100, -100, 212, 100};  // columns 92..112: the frame's 20
  const WindowRect one_short{-100, -100, 211, 100};    // 19
  // The frame is 8 + 4 + 8 = 20 columns wide, so 20 are needed here and not 32.
  EXPECT_TRUE(window_title_on_other_display(narrow, kFrame, &all_columns, 1));
  EXPECT_FALSE(window_title_on_other_display(narrow, kFrame, &one_short, 1));
  // A null list must be refused before the count of 3 leads to a read.
  EXPECT_FALSE(window_title_on_other_display(client, kFrame, nullptr, 3));
}

// Joins the sizes with single spaces, so one comparison checks the count, the order and the
// values.
std::string sizes_text(const WindowSize* sizes, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? " " : "") + std::to_string(sizes[i].w) + "x" + std::to_string(sizes[i].h);
  return s;
}

// The areas are chosen around 1280x720. 1362x739 less kFrame is 1346x700, too low for 720 rows,
// while 1382x767 leaves 1366x728, which is enough. The wide, short area shows that both sides must
// fit: 5120 columns do not help when only 719 rows are left.
TEST(WindowSizeLists, WindowedSizes) {
  struct Case {
    const char* what;
    // False passes a null area, which stands for a display whose usable area is unknown.
    bool usable;
    WindowRect area;
    WindowBorders borders;
    int max;
    const char* want;
  } cases[] = {
      {"1346 x 700 less the borders", true, {0, 0, 1362, 739}, kFrame, 16, "960x540"},
      {"1366 x 728 less the borders", true, {0, 0, 1382, 767}, kFrame, 16, "960x540 1280x720"},
      {"1366 x 728 with the task bar's height in the bottom border",
       true,
       {0, 0, 1366, 768},
       WindowBorders{32, 0, 8, 0},
       16,
       "960x540 1280x720"},
      {"the bottom border counts: 760 less 32 and 9 is 719",
       true,
       {0, 0, 1366, 760},
       WindowBorders{32, 0, 9, 0},
       16,
       "960x540"},
      {"a 4K display",
       true,
       {0, 0, 3840, 2160},
       kNoBorders,
       16,
       "960x540 1280x720 1600x900 1920x1080 2560x1440 3200x1800 3840x2160"},
      {"too small even for 960x540: still offered", true, {0, 0, 800, 600}, kFrame, 16, "960x540"},
      {"no usable area", false, {}, kFrame, 16, "960x540 1280x720 1600x900 1920x1080 2560x1440 3200x1800 3840x2160"},
      {"up to max", false, {}, kNoBorders, 3, "960x540 1280x720 1600x900"},
      {"max 1", true, {0, 0, 3840, 2160}, kNoBorders, 1, "960x540"},
      {"a wide, short area", true, {0, 0, 5120, 719}, kNoBorders, 16, "960x540"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Has room for the largest max in the table.
    WindowSize out[16];
    int n = window_windowed_sizes(c.usable ? &c.area : nullptr, c.borders, out, c.max);
    EXPECT_EQ(sizes_text(out, n), c.want);
  }
  WindowSize one[1];
  // A max of 0 must write nothing, not even the 960x540 that is otherwise always offered.
  EXPECT_EQ(window_windowed_sizes(nullptr, kNoBorders, one, 0), 0);
  EXPECT_EQ(window_windowed_sizes(nullptr, kNoBorders, nullptr, 4), 0);
}

// The input is unsorted, with repeats both next to each other and apart, so dropping only
// neighbours would not pass.
TEST(WindowSizeLists, DisplayModesOncePerSizeAndSorted) {
  const WindowSize modes[] = {{1920, 1080}, {1920, 1080}, {1280, 720}, {800, 600},
                              {1280, 1024}, {1280, 720},  {640, 480}};
  WindowSize out[16];
  int n = window_unique_sizes(modes, 7, out, 16);
  EXPECT_EQ(sizes_text(out, n), "640x480 800x600 1280x720 1280x1024 1920x1080");
  // The first occurrences up to max, then sorted.
  n = window_unique_sizes(modes, 7, out, 2);
  // The first two different sizes are 1920x1080 and 1280x720. The smaller ones come later in the
  // input and are not reached, although they would sort first.
  EXPECT_EQ(sizes_text(out, n), "1280x720 1920x1080");
  EXPECT_EQ(window_unique_sizes(modes, 0, out, 16), 0);
  EXPECT_EQ(window_unique_sizes(nullptr, 3, out, 16), 0);

  // Width decides before height: 1280x1024 comes before 1920x600 although it is taller. Each
  // unequal pair is tried in both directions, because the sort needs a consistent order.
  EXPECT_LT(display_mode_compare({1280, 1024}, {1920, 600}), 0);
  EXPECT_GT(display_mode_compare({1920, 600}, {1280, 1024}), 0);
  EXPECT_LT(display_mode_compare({1280, 720}, {1280, 1024}), 0);
  EXPECT_GT(display_mode_compare({1280, 1024}, {1280, 720}), 0);
  EXPECT_EQ(display_mode_compare({1280, 720}, {1280, 720}), 0);
}

// F11 works with or without Alt, while both Enter keys need it. A repeat is refused even when the
// combination itself is right.
TEST(WindowKeys, FullscreenKeyAndFitReasons) {
  struct Case {
    int scancode;
    bool alt, repeat, want;
  } cases[] = {
      {SDL_SCANCODE_F11, false, false, true},     {SDL_SCANCODE_F11, true, false, true},
      {SDL_SCANCODE_F11, false, true, false},     {SDL_SCANCODE_RETURN, true, false, true},
      {SDL_SCANCODE_KP_ENTER, true, false, true}, {SDL_SCANCODE_RETURN, false, false, false},
      {SDL_SCANCODE_RETURN, true, true, false},   {SDL_SCANCODE_F10, true, false, false},
      {SDL_SCANCODE_SPACE, true, false, false},
  };
  for (const Case& c : cases) {
    // The cases have no text, so the scancode identifies the one that failed.
    SCOPED_TRACE(c.scancode);
    EXPECT_EQ(window_fullscreen_key(c.scancode, c.alt, c.repeat), c.want);
  }
  EXPECT_STREQ(window_fit_reason_for_event(SDL_WINDOWEVENT_SHOWN), "shown");
  EXPECT_STREQ(window_fit_reason_for_event(SDL_WINDOWEVENT_DISPLAY_CHANGED), "display");
  // A fit moves and resizes the window itself, so a reason for these events could make one fit
  // lead to another.
  EXPECT_EQ(window_fit_reason_for_event(SDL_WINDOWEVENT_RESIZED), nullptr);
  EXPECT_EQ(window_fit_reason_for_event(SDL_WINDOWEVENT_MOVED), nullptr);
}

// Gives each test default settings, a settings file in a directory of its own and a fresh window
// state. No SDL window is ever set, so window_apply_mode returns early and only the bookkeeping
// around it is tested.
class WindowNoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test runs at the same time from sharing a directory.
    dir_ = fs::temp_directory_path() / ("trx-window-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier process with the same id may have left, so that saved_mode cannot
    // read an old file.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    g_settings = Settings{};
    // The toggle saves the settings, so the path has to point into the test's directory before a
    // test calls it.
    settings_set_path((dir_ / "settings.ini").c_str());
    // The variable may be set in the environment the tests run in, and window_apply_vsync keeps
    // the first answer it reads.
    unsetenv("TRX_NO_VSYNC");
    window_reset_for_tests();
  }
  void TearDown() override {
    unsetenv("TRX_NO_VSYNC");
    // Also drops the remembered TRX_NO_VSYNC, so the next user of the module reads the environment
    // anew.
    window_reset_for_tests();
    settings_set_path("");
    fs::remove_all(dir_);
  }
  // Returns the whole window_mode line, or an empty string when the file or the line is not there,
  // so a missing save fails the comparison.
  std::string saved_mode() {
    std::ifstream in(dir_ / "settings.ini");
    std::string line;
    // rfind with position 0 matches only at the start of the line.
    while (std::getline(in, line))
      if (line.rfind("window_mode=", 0) == 0) return line;
    return "";
  }
  fs::path dir_;
};

TEST_F(WindowNoWindowTest, VsyncGoesToTheRendererUnlessTrxNoVsync) {
  // Both values are tried, so neither check can pass merely because the renderer already held the
  // expected one.
  g_settings.vsync = 0;
  window_apply_vsync();
  EXPECT_EQ(gpu_present.vsync, 0);
  g_settings.vsync = 1;
  window_apply_vsync();
  EXPECT_EQ(gpu_present.vsync, 1);

  // The calls above have stored that the variable is unset; without the reset, setting it now
  // would have no effect.
  window_reset_for_tests();
  setenv("TRX_NO_VSYNC", "", 1);  // set to anything, even empty
  g_settings.vsync = 0;
  window_apply_vsync();
  // The setting is 0, but the renderer still holds the 1 from the earlier call.
  EXPECT_EQ(gpu_present.vsync, 1) << "TRX_NO_VSYNC leaves the renderer's vsync alone";
}

// Each part starts with window_set, which records the fullscreen mode the toggle returns to. The
// toggle changes and saves the setting even though there is no window to apply it to.
TEST_F(WindowNoWindowTest, ToggleSwitchesModesAndSaves) {
  // Started in exclusive mode: F11 twice returns to exclusive.
  g_settings.window_mode = 2;
  // A null window still lets window_set take mode 2 from the settings.
  window_set(nullptr);
  window_toggle_fullscreen();
  EXPECT_EQ(g_settings.window_mode, 0);
  EXPECT_EQ(saved_mode(), "window_mode=windowed");
  window_toggle_fullscreen();
  EXPECT_EQ(g_settings.window_mode, 2);
  EXPECT_EQ(saved_mode(), "window_mode=exclusive");

  // Started in exclusive mode and made a window by the menu: F11 returns to
  // the mode the program started in.
  window_reset_for_tests();
  g_settings.window_mode = 2;
  window_set(nullptr);
  // Writes the setting directly, without the toggle, so the remembered mode can only come from
  // window_set.
  g_settings.window_mode = 0;
  window_toggle_fullscreen();
  EXPECT_EQ(g_settings.window_mode, 2);

  // Started windowed: F11 goes borderless.
  window_reset_for_tests();
  g_settings.window_mode = 0;
  window_set(nullptr);
  window_toggle_fullscreen();
  // Nothing has set last_fullscreen since the reset, so its starting value of 1 is used.
  EXPECT_EQ(g_settings.window_mode, 1);
  EXPECT_EQ(saved_mode(), "window_mode=borderless");
  // Leaving borderless remembers it.
  window_toggle_fullscreen();
  EXPECT_EQ(g_settings.window_mode, 0);
  window_toggle_fullscreen();
  EXPECT_EQ(g_settings.window_mode, 1);
}

// Calls the functions that need a window and checks that they return without logging or changing
// the settings. The list of sizes is the exception: it has to work without a window.
TEST_F(WindowNoWindowTest, NothingHappensWithoutAWindow) {
  testing::internal::CaptureStderr();
  window_apply_mode();
  EXPECT_FALSE(window_fit("start"));
  // "display" is a reason that can be held back, but without a window it must not be stored, so
  // the next call has nothing to run.
  EXPECT_FALSE(window_fit("display"));
  window_fit_when_released();
  // An unusual width, so that any overwriting by window_remember_size would show.
  g_settings.window_width = 1234;
  window_remember_size();
  // The capture ends before the checks, so that their own messages are not swallowed.
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_settings.window_width, 1234);
  // This line is logged at the end of window_apply_mode, so its absence shows that the function
  // returned early.
  EXPECT_EQ(err.find("settings: window mode"), std::string::npos) << err;
  EXPECT_EQ(err.find("held until"), std::string::npos) << err;

  WindowSize out[16];
  EXPECT_GE(window_display_modes(out, 16), 1) << "960x540 at least";
  // The smallest standard size comes first, as the list is sorted by width.
  EXPECT_EQ(out[0].w, 960);
  // Both calls are turned away before the display is asked for anything.
  EXPECT_EQ(window_display_modes(out, 0), 0);
  EXPECT_EQ(window_display_modes(nullptr, 16), 0);
}

}  // namespace

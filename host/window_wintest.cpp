// Window modes and the fit on a real SDL window under Xvfb (no window
// manager: no borders, one display mode, the usable area is the screen).
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/settings.h"
#include "host/window.h"

// Last: Xlib's macros (None, Bool, Status ...) would clash with the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

// The video subsystem starts once for the whole run. A failed SDL_Init is a fatal failure here, so
// googletest runs none of the tests instead of failing each one at its window.
class SdlVideo : public testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
  void TearDown() override { SDL_Quit(); }
};
// This registers the environment during static initialization, before main can run the tests.
// googletest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const kSdl = testing::AddGlobalTestEnvironment(new SdlVideo);

struct Geometry {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Geometry&) const = default;
};
// googletest prints both sides of a failed EXPECT_EQ through this operator. It has to stay in the
// same namespace as Geometry to be found.
std::ostream& operator<<(std::ostream& o, const Geometry& g) {
  return o << g.w << "x" << g.h << " at " << g.x << "," << g.y;
}

// Pumping lets SDL take in the X server's events and bring its own idea of the window's position,
// size and flags up to date. The body runs at least once, even for 0 ms; 50 ms gives about ten
// rounds.
void pump(int ms) {
  const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(ms);
  do {
    SDL_PumpEvents();
    // The queued events are dropped because no test reads them; SDL has already updated its window
    // state while pumping.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Delay(5);
  } while (SDL_GetTicks64() < end);
}

uint32_t g_buttons = 0;
// The hook is read at call time, so a test changes the held buttons by assigning g_buttons,
// without installing the hook again.
uint32_t test_buttons() { return g_buttons; }

// The fit's mouse-button query answers g_buttons (null: SDL's).
void mouse_from_test(bool on) {
#if TRX_TEST_HOOKS
  window_test_mouse_buttons_set(on ? test_buttons : nullptr);
#else
  (void)on;
#endif
}

// Each test gets a fresh window, default settings and its own settings file. The usual course is
// start() to fill the settings and register the window, a window_* call under logged() or fit() to
// act and catch its log, then a check of the geometry as SDL and the X server see it.
class WindowX : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep parallel runs apart; the remove_all below clears
    // what an earlier process with the same id may have left.
    dir_ = fs::temp_directory_path() / ("trx-wintest-" + std::to_string(getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    g_settings = Settings{};
    settings_set_path((dir_ / "settings.ini").c_str());
    // A value inherited from the caller's shell would turn the fit off in every test.
    unsetenv("TRX_NO_WINFIT");
    window_reset_for_tests();
    g_buttons = 0;
    mouse_from_test(true);
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    screen_ = Geometry{0, 0, desktop.w, desktop.h};
    window_ = SDL_CreateWindow("trx window test", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // After a fatal failure in SetUp googletest skips the test body but still calls TearDown,
    // which is why TearDown checks window_ for null.
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    pump(50);
  }
  void TearDown() override {
    // The window is unregistered before it is destroyed, so the window code is not left with a
    // dangling pointer.
    window_set(nullptr);
    mouse_from_test(false);
    window_reset_for_tests();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    pump(20);
    unsetenv("TRX_NO_WINFIT");
    settings_set_path("");
    fs::remove_all(dir_);
  }

  // Starts with the settings' mode, as the program does after creating it.
  void start(int mode, int w, int h) {
    g_settings.window_mode = mode;
    g_settings.window_width = w;
    g_settings.window_height = h;
    window_set(window_);
  }
  // Returns exactly what fn wrote to stderr, so comparing with "" proves it logged nothing.
  // Captures cannot be nested: fn must not start one itself.
  std::string logged(void (*fn)()) {
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
  }
  std::string fit(const char* reason, bool* result) {
    testing::internal::CaptureStderr();
    *result = window_fit(reason);
    return testing::internal::GetCapturedStderr();
  }
  // This is SDL's own record of the window, which may differ from the server's until events are
  // pumped; x_geometry asks the server.
  Geometry sdl_geometry() const {
    Geometry g;
    SDL_GetWindowPosition(window_, &g.x, &g.y);
    SDL_GetWindowSize(window_, &g.w, &g.h);
    return g;
  }
  // What the X server has, after every request reached it.
  Geometry x_geometry() const {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the caller's version filled in first and fails without it.
    SDL_VERSION(&info.version);
    // No real window has a size of -1, so a failed query fails the comparison instead of passing
    // by chance.
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return Geometry{-1, -1, -1, -1};
    Display* d = info.info.x11.display;
    // The sync goes through SDL's own connection, so it covers the requests SDL has buffered
    // there.
    XSync(d, False);
    XWindowAttributes a;
    XGetWindowAttributes(d, info.info.x11.window, &a);
    int x = 0, y = 0;
    Window child;
    // The attributes give a position relative to the parent window; translating the window's 0,0
    // to the root gives its place on the screen.
    XTranslateCoordinates(d, info.info.x11.window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return Geometry{x, y, a.width, a.height};
  }
  // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit plus one more. The masked
  // value is therefore 0 for a window, the single bit for a real mode change and the full mask for
  // borderless.
  Uint32 fullscreen_flags() const { return SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP; }
  std::string saved_mode() const {
    std::ifstream in(dir_ / "settings.ini");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("window_mode=", 0) == 0) return line;
    return "";
  }
  std::string mode_line(int mode, const Geometry& now, int asked_w, int asked_h) const {
    char line[160];
    std::snprintf(line, sizeof line, "settings: window mode %d, size %dx%d (asked %dx%d)\n", mode, now.w, now.h,
                  asked_w, asked_h);
    return line;
  }
  // `to` is printed twice, as the target and as the geometry read back afterwards, so a match also
  // shows that the window got exactly what the fit asked for.
  std::string fit_line(const char* reason, const Geometry& from, const Geometry& to) const {
    char line[300];
    std::snprintf(line, sizeof line,
                  "window fit (%s): %dx%d at %d,%d -> %dx%d at %d,%d (usable %dx%d at 0,0, borders l 0 t 0 r 0 b 0; "
                  "now %dx%d at %d,%d)\n",
                  reason, from.w, from.h, from.x, from.y, to.w, to.h, to.x, to.y, screen_.w, screen_.h, to.w, to.h,
                  to.x, to.y);
    return line;
  }

  fs::path dir_;
  Geometry screen_;
  SDL_Window* window_ = nullptr;
};

TEST_F(WindowX, TheScreenIsTheOneAsked) {
  // The variable has the form 1920x1080 and guards against running on another screen than
  // intended; unset, the check is skipped.
  const char* asked = std::getenv("WINTEST_SCREEN");
  if (asked != nullptr) {
    EXPECT_EQ(std::to_string(screen_.w) + "x" + std::to_string(screen_.h), asked);
  }
  SDL_Rect usable;
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  EXPECT_EQ((Geometry{usable.x, usable.y, usable.w, usable.h}), screen_);
  EXPECT_EQ(SDL_GetNumDisplayModes(0), 1);
}

TEST_F(WindowX, AnOversizedWindowedSizeIsFittedToTheScreen) {
  start(0, 16384, 16384);
  // Taken before the mode is applied: the expected log line pairs this old position with the new
  // 16384x16384 size, as the size is set first and then fitted.
  Geometry before = sdl_geometry();
  std::string log = logged(window_apply_mode);
  EXPECT_EQ(sdl_geometry(), screen_);
  EXPECT_EQ(x_geometry(), screen_);
  EXPECT_NE(log.find(fit_line("size", Geometry{before.x, before.y, 16384, 16384}, screen_)), std::string::npos) << log;
  EXPECT_NE(log.find(mode_line(0, screen_, 16384, 16384)), std::string::npos) << log;
  // The fitted window stays as it is.
  bool moved = true;
  EXPECT_EQ(fit("start", &moved), "");
  EXPECT_FALSE(moved);
}

TEST_F(WindowX, TrxNoWinfitOneTurnsTheFitOffZeroLeavesItOn) {
  // "2" shows that the switch is not a comparison with "1" alone.
  struct Case {
    const char* value;
    bool fits;
  } cases[] = {{"1", false}, {"0", true}, {"2", false}, {"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The variable is looked at once, so without a reset the first case's decision would hold for
    // all the others.
    window_reset_for_tests();
    mouse_from_test(true);
    setenv("TRX_NO_WINFIT", c.value, 1);
    // The case before left the window at the screen's size or at 4000x3000. The known position
    // 20,30 is what an unfitted window must keep.
    SDL_SetWindowSize(window_, 1280, 720);
    SDL_SetWindowPosition(window_, 20, 30);
    pump(50);
    start(0, 4000, 3000);
    std::string log = logged(window_apply_mode);
    EXPECT_EQ(log.find("window fit: off (TRX_NO_WINFIT)\n") != std::string::npos, !c.fits) << log;
    EXPECT_EQ(log.find("window fit (size):") != std::string::npos, c.fits) << log;
    if (c.fits) {
      EXPECT_EQ(sdl_geometry(), screen_);
    } else {
      EXPECT_EQ(sdl_geometry(), (Geometry{20, 30, 4000, 3000}));
      EXPECT_EQ(x_geometry(), (Geometry{20, 30, 4000, 3000}));
      // Decided once: the line is not repeated.
      bool moved = true;
      EXPECT_EQ(fit("start", &moved), "");
      EXPECT_FALSE(moved);
    }
  }
}

TEST_F(WindowX, ATitleAboveTheScreenMovesDownToItsTop) {
  start(0, 1280, 720);
  // Only the top is corrected: y goes from -50 to 0, while x 100 and the size stay.
  SDL_SetWindowPosition(window_, 100, -50);
  pump(50);
  bool moved = false;
  std::string log = fit("start", &moved);
  EXPECT_TRUE(moved);
  EXPECT_EQ(log, fit_line("start", Geometry{100, -50, 1280, 720}, Geometry{100, 0, 1280, 720}));
  EXPECT_EQ(x_geometry(), (Geometry{100, 0, 1280, 720}));
  // Past the right and bottom edges, small enough: left alone.
  SDL_SetWindowPosition(window_, 900, 500);
  pump(50);
  EXPECT_EQ(fit("shown", &moved), "");
  EXPECT_FALSE(moved);
  EXPECT_EQ(x_geometry(), (Geometry{900, 500, 1280, 720}));
}

TEST_F(WindowX, BorderlessFullscreenAtTheScreensSize) {
  start(1, 1280, 720);
  std::string log = logged(window_apply_mode);
  EXPECT_EQ(fullscreen_flags(), static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  EXPECT_EQ(sdl_geometry(), screen_);
  // The whole log is compared, so a fit line would fail the test too. The asked size is still
  // printed although the window covers the screen.
  EXPECT_EQ(log, mode_line(1, screen_, 1280, 720));
  bool moved = true;
  EXPECT_EQ(fit("start", &moved), "");
  EXPECT_FALSE(moved) << "no fit in fullscreen";
}

TEST_F(WindowX, ExclusiveWithoutAnotherModeRunsBorderlessOnTheDesktopMode) {
  // Xvfb has the desktop mode only: the desktop's own size, a smaller size
  // (whose closest mode is the desktop's) and a larger one (no mode: the
  // desktop mode) all run borderless.
  const int asked[][2] = {{screen_.w, screen_.h}, {1280, 720}, {2560, 1440}};
  for (const auto& a : asked) {
    SCOPED_TRACE(std::to_string(a[0]) + "x" + std::to_string(a[1]));
    // Leaves the fullscreen of the previous round, so each size starts from a plain window.
    SDL_SetWindowFullscreen(window_, 0);
    pump(50);
    start(2, a[0], a[1]);
    std::string log = logged(window_apply_mode);
    char desktop_line[200];
    std::snprintf(desktop_line, sizeof desktop_line,
                  "settings: exclusive at the desktop size %dx%d: no display mode change (fullscreen on the "
                  "desktop mode)\n",
                  screen_.w, screen_.h);
    EXPECT_EQ(log, std::string(desktop_line) + mode_line(2, screen_, a[0], a[1]));
    EXPECT_EQ(fullscreen_flags(), static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
    EXPECT_EQ(sdl_geometry(), screen_);
  }
}

// The toggle must remember which fullscreen mode it left: 2 goes to 0 and back to 2, not to
// borderless 1.
TEST_F(WindowX, F11TwiceFromExclusiveReturnsToExclusive) {
  start(2, screen_.w, screen_.h);
  logged(window_apply_mode);
  ASSERT_NE(fullscreen_flags(), 0u);

  std::string log = logged(window_toggle_fullscreen);
  EXPECT_EQ(g_settings.window_mode, 0);
  EXPECT_EQ(fullscreen_flags(), 0u);
  EXPECT_EQ(saved_mode(), "window_mode=windowed");
  EXPECT_NE(log.find("settings: window mode 0, size"), std::string::npos) << log;

  log = logged(window_toggle_fullscreen);
  EXPECT_EQ(g_settings.window_mode, 2);
  EXPECT_EQ(fullscreen_flags(), static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  EXPECT_EQ(saved_mode(), "window_mode=exclusive");
  EXPECT_NE(log.find("settings: exclusive at the desktop size"), std::string::npos) << log;
  EXPECT_NE(log.find("settings: window mode 2, size"), std::string::npos) << log;
}

TEST_F(WindowX, F11FromAWindowGoesBorderlessAndKeepsTheWindowsSize) {
  start(0, 1280, 720);
  SDL_SetWindowSize(window_, 1000, 700);  // as the player left it
  pump(50);
  logged(window_toggle_fullscreen);
  EXPECT_EQ(g_settings.window_mode, 1);
  // The toggle stores the window's real size before going fullscreen, replacing the 1280x720 set
  // by start(); the second toggle restores it.
  EXPECT_EQ(g_settings.window_width, 1000);
  EXPECT_EQ(g_settings.window_height, 700);
  EXPECT_EQ(fullscreen_flags(), static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  EXPECT_EQ(saved_mode(), "window_mode=borderless");

  logged(window_toggle_fullscreen);
  EXPECT_EQ(g_settings.window_mode, 0);
  EXPECT_EQ(fullscreen_flags(), 0u);
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 700);
}

TEST_F(WindowX, ADisplayFitWaitsWhileAMouseButtonIsHeld) {
#if !TRX_TEST_HOOKS
  // Returns from the test at once, since without the hooks g_buttons has no effect on the fit.
  GTEST_SKIP() << "needs the test hooks";
#endif
  start(0, 1280, 720);
  SDL_SetWindowSize(window_, 4000, 3000);
  SDL_SetWindowPosition(window_, 10, 10);
  pump(50);
  const Geometry big{10, 10, 4000, 3000};
  for (uint32_t held : {uint32_t{SDL_BUTTON_LMASK}, uint32_t{SDL_BUTTON_RMASK}}) {
    SCOPED_TRACE(held);
    // Drops the fit left pending by the previous button. Otherwise the second round's "display"
    // request would find one pending and log nothing.
    window_reset_for_tests();
    mouse_from_test(true);
    window_set(window_);
    g_buttons = held;
    bool moved = true;
    EXPECT_EQ(fit("display", &moved), "window fit (display): held until the mouse button is released\n");
    EXPECT_FALSE(moved);
    EXPECT_EQ(fit("scale", &moved), "") << "logged only when nothing was pending";
    EXPECT_FALSE(moved);
    EXPECT_EQ(logged(window_fit_when_released), "");
    EXPECT_EQ(sdl_geometry(), big);
  }
  // The last pending reason runs once the buttons are up.
  g_buttons = SDL_BUTTON_MMASK;  // the middle button does not hold a fit
  // The line names "scale", not "display": a later request replaces the pending reason, and one
  // fit runs for both.
  EXPECT_EQ(logged(window_fit_when_released), fit_line("scale", big, screen_));
  EXPECT_EQ(sdl_geometry(), screen_);
  EXPECT_EQ(logged(window_fit_when_released), "") << "nothing pending any more";

  // The other reasons are not held.
  SDL_SetWindowSize(window_, 4000, 3000);
  SDL_SetWindowPosition(window_, 10, 10);
  pump(50);
  g_buttons = SDL_BUTTON_LMASK;
  bool moved = false;
  EXPECT_EQ(fit("size", &moved), fit_line("size", big, screen_));
  EXPECT_TRUE(moved);
}

TEST_F(WindowX, MaximizedAndMinimizedWindowsAreLeftAloneAndRestoredByTheMode) {
  start(0, 1280, 720);
  // 900 differs from the window's real width, so a size remembered by mistake would show.
  g_settings.window_width = 900;
  SDL_MaximizeWindow(window_);
  pump(50);
  ASSERT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED, 0u);
  bool moved = true;
  EXPECT_EQ(fit("start", &moved), "");
  EXPECT_FALSE(moved);
  // Even with its top above the screen, which a plain window's fit moves down.
  SDL_SetWindowPosition(window_, 0, -50);
  pump(50);
  // The move may end the maximized state, and then the plain window's rule applies, so the check
  // depends on the flag.
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0) {
    EXPECT_EQ(fit("start", &moved), "");
    EXPECT_FALSE(moved);
  }
  window_remember_size();
  EXPECT_EQ(g_settings.window_width, 900) << "a maximized size is not remembered";

  g_settings.window_width = 1100;
  g_settings.window_height = 650;
  logged(window_apply_mode);
  EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED, 0u);
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  EXPECT_EQ(w, 1100);
  EXPECT_EQ(h, 650);
  window_remember_size();
  EXPECT_EQ(g_settings.window_width, 1100);

  SDL_MinimizeWindow(window_);
  pump(50);
  // Without a window manager the window may not become minimized; the check runs only if it did.
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0) {
    EXPECT_EQ(fit("start", &moved), "");
    EXPECT_FALSE(moved);
  }
}

TEST_F(WindowX, OfferedSizes) {
  start(0, 1280, 720);
  WindowSize out[16];
  int n = window_display_modes(out, 16);
  std::string got;
  for (int i = 0; i < n; ++i) got += (i ? " " : "") + std::to_string(out[i].w) + "x" + std::to_string(out[i].h);
  // 960x540 is expected on every screen, the others only if both sides fit. A 1600x900 screen
  // gives "960x540 1280x720 1600x900".
  std::string want = "960x540";
  for (auto s : {WindowSize{1280, 720}, WindowSize{1600, 900}, WindowSize{1920, 1080}, WindowSize{2560, 1440}})
    if (s.w <= screen_.w && s.h <= screen_.h) want += " " + std::to_string(s.w) + "x" + std::to_string(s.h);
  EXPECT_EQ(got, want);

  g_settings.window_mode = 2;
  n = window_display_modes(out, 16);
  // Fatal on purpose: with no entry returned, out[0] would still hold the first call's 960x540.
  ASSERT_EQ(n, 1);
  EXPECT_EQ(out[0].w, screen_.w);
  EXPECT_EQ(out[0].h, screen_.h);
}

}  // namespace

// Window modes and the window fit on SDL2: exclusive fullscreen through a
// display mode (SDL_WINDOW_FULLSCREEN), borderless fullscreen on the desktop
// (SDL_WINDOW_FULLSCREEN_DESKTOP), or a plain window.
#include "host/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/settings.h"
#include "render/gpu.h"
#include "runtime/log.h"

namespace {

// How long a change may take the window system before the code goes on with
// whatever state the window reached.
constexpr Uint32 kSyncTimeoutMs = 250;

// All of the module's state sits in this one struct, so window_reset_for_tests can clear it by
// assigning a fresh value.
struct WindowState {
  SDL_Window* window = nullptr;
  // Starts at 1 (borderless), so the first toggle of a program started windowed has a mode to go
  // to.
  int last_fullscreen = 1;
  int fit_switch = -1;  // -1 undecided, 0 off, 1 on
  // The reason of a fit held back by a mouse button; an empty string means that none is waiting.
  char pending[32] = "";
  int no_vsync = -1;  // -1 not read yet
#if TRX_TEST_HOOKS
  // When set, it answers instead of SDL, so a test can pretend that a button is down. Null means
  // SDL is asked.
  WindowMouseButtonsFn mouse_buttons = nullptr;
#endif
};

WindowState g_window;

bool is_fullscreen_mode(int mode) { return mode == 1 || mode == 2; }

uint32_t mouse_buttons() {
#if TRX_TEST_HOOKS
  if (g_window.mouse_buttons != nullptr) return g_window.mouse_buttons();
#endif
  return SDL_GetGlobalMouseState(nullptr, nullptr);
}

// The window events a change of size, position or state produces.
bool is_state_event(Uint8 event) {
  switch (event) {
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      return true;
    default:
      return false;
  }
}

// The window's state events waiting in the queue (looked at, left there for
// the frame loop).
int queued_state_events(Uint32 id) {
  SDL_Event events[128];
  // SDL_PEEKEVENT copies the events and leaves them queued. An error gives a negative n, so the
  // loop does not run and the count is 0.
  int n = SDL_PeepEvents(events, 128, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  int count = 0;
  for (int i = 0; i < n; ++i)
    if (events[i].window.windowID == id && is_state_event(events[i].window.event)) ++count;
  return count;
}

// SDL2 has no SDL_SyncWindow: the window system's answer to a change arrives
// as a window event. Taken before the change; wait() pumps events until a
// new event for the window is queued or the window reports the asked state
// (done), at most kSyncTimeoutMs.
class WindowSync {
 public:
  explicit WindowSync(SDL_Window* window) : id_(SDL_GetWindowID(window)) {
    // Pumped before counting, so that events already on their way belong to before_ and are not
    // taken for the answer to the coming change.
    SDL_PumpEvents();
    before_ = queued_state_events(id_);
  }
  template <typename Done>
  void wait(Done done) const {
    const Uint64 end = SDL_GetTicks64() + kSyncTimeoutMs;
    for (;;) {
      SDL_PumpEvents();
      // Older events stay in the queue, so only a count above before_ signals something new.
      // done() covers a change that took effect without a new event.
      if (queued_state_events(id_) > before_ || done()) break;
      // Giving up is no error: callers read the window's real state afterwards and log that.
      if (SDL_GetTicks64() >= end) return;
      SDL_Delay(2);
    }
    SDL_PumpEvents();  // what came with it
  }

 private:
  Uint32 id_;
  int before_ = 0;
};

// Falls back to display 0 both for a null window and when SDL reports an error as a negative
// index, so callers always have an index to pass on.
int display_of(SDL_Window* window) {
  int index = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
  return index >= 0 ? index : 0;
}

WindowBorders borders_of(SDL_Window* window) {
  WindowBorders b;
  // SDL fills the sides in the order top, left, bottom, right. Where it cannot tell them, the
  // frame counts as having no borders.
  if (window == nullptr || SDL_GetWindowBordersSize(window, &b.top, &b.left, &b.bottom, &b.right) != 0)
    return WindowBorders{};
  if (b.top < 0) b.top = 0;
  if (b.left < 0) b.left = 0;
  if (b.bottom < 0) b.bottom = 0;
  if (b.right < 0) b.right = 0;
  return b;
}

// Writes out only on success. The loop over the other displays in window_fit relies on this: after
// a failure it offers the same array slot to the next display.
bool usable_area(int display, WindowRect* out) {
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) return false;
  *out = WindowRect{r.x, r.y, r.w, r.h};
  return true;
}

// SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this mask catches both
// kinds of fullscreen.
constexpr Uint32 kNotPlain = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED;

// Fullscreen on, exclusive with the given mode or borderless (mode null),
// with the fallbacks to borderless.
void enter_fullscreen(SDL_Window* window, const SDL_DisplayMode* mode) {
  // The mode is set before the switch because SDL uses the window's stored display mode when it
  // enters exclusive fullscreen. A failure here is only logged and the switch is still tried.
  if (SDL_SetWindowDisplayMode(window, mode) != 0)
    log_printf("settings: SetWindowFullscreenMode: %s\n", SDL_GetError());
  Uint32 flag = mode != nullptr ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (SDL_SetWindowFullscreen(window, flag) == 0) return;
  log_printf("settings: SetWindowFullscreen: %s\n", SDL_GetError());
  // With no mode, the failed attempt was already the borderless one, so nothing is left to fall
  // back to.
  if (mode == nullptr) return;
  log_printf("settings: display mode %dx%d @ %.2f Hz could not be set: borderless fullscreen instead\n", mode->w,
             mode->h, static_cast<double>(mode->refresh_rate));
  // Drops the refused mode from the window before the borderless attempt.
  SDL_SetWindowDisplayMode(window, nullptr);
  if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    log_printf("settings: borderless fullscreen failed too: %s\n", SDL_GetError());
}

// Fullscreen in the given mode; true when it asked for an exclusive display
// mode.
bool apply_fullscreen(SDL_Window* window, int mode) {
  // Mode 1 takes this branch. The result is false because no display mode is asked for; the caller
  // then detects a change by comparing window flags.
  if (mode != 2) {
    enter_fullscreen(window, nullptr);
    return false;
  }
  const int display = display_of(window);
  SDL_DisplayMode desktop{};
  const bool have_desktop = SDL_GetDesktopDisplayMode(display, &desktop) == 0;
  // Refresh rate 0: any. SDL2 has no separate high-density modes.
  SDL_DisplayMode asked{0, g_settings.window_width, g_settings.window_height, 0, nullptr};
  SDL_DisplayMode chosen{};
  // SDL looks for the closest mode at least as large as the one asked for and gives null when all
  // are too small. Asking for 2560x1440 where 1920x1080 is the largest mode gives null, so the
  // desktop mode is chosen, and the size test further down turns that into borderless.
  bool have_mode = SDL_GetClosestDisplayMode(display, &asked, &chosen) != nullptr;
  if (!have_mode && have_desktop) {
    chosen = desktop;
    have_mode = true;
  }
  if (!have_mode) {
    log_printf("settings: no display mode (%s), borderless instead\n", SDL_GetError());
    enter_fullscreen(window, nullptr);
    return false;
  }
  // Only the size is compared, not the refresh rate: at the desktop size the display mode is left
  // as it is.
  if (have_desktop && chosen.w == desktop.w && chosen.h == desktop.h) {
    log_printf(
        "settings: exclusive at the desktop size %dx%d: no display mode change (fullscreen on the desktop "
        "mode)\n",
        desktop.w, desktop.h);
    enter_fullscreen(window, nullptr);
    return false;
  }
  // The result stays true even if enter_fullscreen had to fall back to borderless, so the caller
  // waits in that case too.
  enter_fullscreen(window, &chosen);
  return true;
}

// Windowed: fullscreen off, restored, at the settings' size; true when it
// asked the window system for a change.
bool apply_windowed(SDL_Window* window) {
  const Uint32 flags = SDL_GetWindowFlags(window);
  bool changed = false;
  // This bit is set in exclusive and in borderless fullscreen, so one test covers leaving either.
  if ((flags & SDL_WINDOW_FULLSCREEN) != 0) {
    if (SDL_SetWindowFullscreen(window, 0) != 0) log_printf("settings: SetWindowFullscreen: %s\n", SDL_GetError());
    changed = true;
  }
  // The flags are read again because leaving fullscreen may have changed them. A maximized window
  // is restored first, so that the size set below applies to a normal window.
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0) {
    SDL_RestoreWindow(window);
    changed = true;
  }
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  // Setting only a differing size keeps the result false for a window that is already right, which
  // spares the caller a wait of up to 250 ms.
  if (w != g_settings.window_width || h != g_settings.window_height) {
    SDL_SetWindowSize(window, g_settings.window_width, g_settings.window_height);
    changed = true;
  }
  return changed;
}

}  // namespace

void window_set(SDL_Window* window) {
  g_window.window = window;
  // A windowed setting leaves last_fullscreen alone. If the program starts in mode 2 and the menu
  // later sets 0, the toggle still returns to 2.
  if (is_fullscreen_mode(g_settings.window_mode)) g_window.last_fullscreen = g_settings.window_mode;
}

SDL_Window* window_get() { return g_window.window; }

void window_apply_mode() {
  SDL_Window* window = g_window.window;
  if (window == nullptr) return;
  const int mode = g_settings.window_mode;
  // Must be built before the change: its constructor counts the events already queued, and the
  // wait compares against that count.
  WindowSync sync(window);
  // Wait for the window system only where something was asked of it.
  bool wait;
  if (is_fullscreen_mode(mode)) {
    // The mask keeps both fullscreen bits, so a switch between exclusive and borderless shows up
    // as a difference as well as entering fullscreen does.
    const Uint32 before = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    wait = apply_fullscreen(window, mode);
    wait = wait || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != before;
  } else {
    wait = apply_windowed(window);
  }
  if (wait) {
    // For fullscreen, either kind ends the wait, since an exclusive request may have ended as
    // borderless. For a window, it must have left fullscreen and the maximized state and have the
    // size from the settings.
    sync.wait([window, mode] {
      const Uint32 flags = SDL_GetWindowFlags(window);
      if (is_fullscreen_mode(mode)) return (flags & SDL_WINDOW_FULLSCREEN) != 0;
      int w = 0, h = 0;
      SDL_GetWindowSize(window, &w, &h);
      return (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) == 0 && w == g_settings.window_width &&
             h == g_settings.window_height;
    });
  }
  // Runs after the wait so that it measures the new size. The reason "size" is never held back for
  // a mouse button, so a size too large for the display is cut down at once.
  if (!is_fullscreen_mode(mode)) window_fit("size");
  // The size is read back because the fit or the window system may have left another one than the
  // settings ask for.
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  log_printf("settings: window mode %d, size %dx%d (asked %dx%d)\n", mode, w, h, g_settings.window_width,
             g_settings.window_height);
}

void window_apply_vsync() {
  // Read once and kept until a reset. The variable's presence alone counts, so an empty value or
  // "0" also stops the setting from reaching the renderer.
  if (g_window.no_vsync < 0) g_window.no_vsync = std::getenv("TRX_NO_VSYNC") != nullptr ? 1 : 0;
  if (g_window.no_vsync == 0) gpu_set_vsync(g_settings.vsync);
}

int window_display_modes(WindowSize* out, int max) {
  if (out == nullptr || max < 1) return 0;
  SDL_Window* window = g_window.window;
  const int display = display_of(window);
  if (g_settings.window_mode == 2) {
    // An error gives a negative count and so an empty list, in which case the function goes on to
    // the windowed sizes.
    const int count = SDL_GetNumDisplayModes(display);
    std::vector<WindowSize> modes;
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode m;
      if (SDL_GetDisplayMode(display, i, &m) == 0) modes.push_back(WindowSize{m.w, m.h});
    }
    // A display lists one size several times when it offers several refresh rates, so repeats are
    // dropped here.
    int listed = window_unique_sizes(modes.data(), static_cast<int>(modes.size()), out, max);
    if (listed > 0) return listed;
  }
  WindowRect usable;
  const bool have_usable = usable_area(display, &usable);
  return window_windowed_sizes(have_usable ? &usable : nullptr, borders_of(window), out, max);
}

bool window_fit(const char* reason) {
  SDL_Window* window = g_window.window;
  if (reason == nullptr) reason = "";
  // Only these two reasons may wait. A display change can arrive while the user is still dragging
  // the window, and a fit would then move it under the pointer.
  const bool deferrable = std::strcmp(reason, "display") == 0 || std::strcmp(reason, "scale") == 0;
  if (deferrable && window != nullptr && (mouse_buttons() & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK)) != 0) {
    // Logged only for the first held fit. A later one replaces the stored reason silently, so at
    // most one fit is waiting.
    if (g_window.pending[0] == '\0') log_printf("window fit (%s): held until the mouse button is released\n", reason);
    std::strncpy(g_window.pending, reason, sizeof g_window.pending - 1);
    g_window.pending[sizeof g_window.pending - 1] = '\0';
    return false;
  }
  // A fit that gets this far replaces a held one, whatever its reason, even if it then finds
  // nothing to do.
  g_window.pending[0] = '\0';
  if (g_window.fit_switch < 0) {
    const char* env = std::getenv("TRX_NO_WINFIT");
    // Unset, "0" and text that does not start with a number leave the fit on; "1" turns it off.
    // The answer is kept, so the environment is read only once.
    g_window.fit_switch = env != nullptr && std::strtol(env, nullptr, 10) != 0 ? 0 : 1;
    if (g_window.fit_switch == 0) log_printf("window fit: off (TRX_NO_WINFIT)\n");
  }
  // Only window mode 0 is fitted.
  if (g_window.fit_switch == 0 || window == nullptr || g_settings.window_mode != 0) return false;
  if ((SDL_GetWindowFlags(window) & kNotPlain) != 0) return false;

  const int display = display_of(window);
  WindowRect usable;
  if (!usable_area(display, &usable)) return false;
  const WindowBorders b = borders_of(window);
  WindowRect client;
  SDL_GetWindowPosition(window, &client.x, &client.y);
  SDL_GetWindowSize(window, &client.w, &client.h);
  WindowRect others[kWindowFitOtherDisplays];
  int other_count = 0;
  const int displays = SDL_GetNumVideoDisplays();
  // A display without a usable area does not raise other_count, so the array stays free of gaps.
  for (int i = 0; i < displays && other_count < kWindowFitOtherDisplays; ++i)
    if (i != display && usable_area(i, &others[other_count])) ++other_count;

  const bool on_other = window_title_on_other_display(client, b, others, other_count);
  WindowRect asked;
  if (!window_fit_rect(usable, b, client, on_other, &asked)) return false;

  // Taken after the early returns and just before the change, so nothing is pumped or waited for
  // when the window already fits.
  WindowSync sync(window);
  if (asked.w != client.w || asked.h != client.h) SDL_SetWindowSize(window, asked.w, asked.h);
  SDL_SetWindowPosition(window, asked.x, asked.y);
  sync.wait([window, asked] {
    WindowRect r;
    SDL_GetWindowPosition(window, &r.x, &r.y);
    SDL_GetWindowSize(window, &r.w, &r.h);
    return r.x == asked.x && r.y == asked.y && r.w == asked.w && r.h == asked.h;
  });
  // Read back for the log only. The result is true once the change was asked for, even if the
  // window system settled on something else.
  WindowRect now;
  SDL_GetWindowPosition(window, &now.x, &now.y);
  SDL_GetWindowSize(window, &now.w, &now.h);
  log_printf(
      "window fit (%s): %dx%d at %d,%d -> %dx%d at %d,%d (usable %dx%d at %d,%d, borders l %d t %d r %d b %d; "
      "now %dx%d at %d,%d)\n",
      reason, client.w, client.h, client.x, client.y, asked.w, asked.h, asked.x, asked.y, usable.w, usable.h, usable.x,
      usable.y, b.left, b.top, b.right, b.bottom, now.w, now.h, now.x, now.y);
  return true;
}

void window_fit_when_released() {
  if (g_window.pending[0] == '\0') return;
  if ((mouse_buttons() & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK)) != 0) return;
  // window_fit empties pending before it logs the reason, so it must be given a copy and not the
  // buffer itself.
  char reason[sizeof g_window.pending];
  std::memcpy(reason, g_window.pending, sizeof reason);
  window_fit(reason);
}

void window_remember_size() {
  SDL_Window* window = g_window.window;
  // A fullscreen or maximized size must not replace the size the window returns to later.
  if (window == nullptr || (SDL_GetWindowFlags(window) & kNotPlain) != 0) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  if (w <= 0 || h <= 0) return;
  g_settings.window_width = w;
  g_settings.window_height = h;
}

void window_toggle_fullscreen() {
  if (is_fullscreen_mode(g_settings.window_mode)) {
    g_window.last_fullscreen = g_settings.window_mode;
    g_settings.window_mode = 0;
  } else {
    // Must come before the mode changes, while the window still has its windowed size. That size
    // is restored on the way back, and in mode 2 it is also the resolution asked for.
    window_remember_size();
    g_settings.window_mode = g_window.last_fullscreen;
  }
  // Does nothing without a window, but the new mode is saved below all the same.
  window_apply_mode();
  settings_save();
}

bool window_fullscreen_key(int scancode, bool alt_held, bool repeat) {
  // A held key would otherwise flip the mode again with each repeat.
  if (repeat) return false;
  if (scancode == SDL_SCANCODE_F11) return true;
  return alt_held && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER);
}

const char* window_fit_reason_for_event(int window_event) {
  switch (window_event) {
    case SDL_WINDOWEVENT_SHOWN:
      return "shown";
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      return "display";
    default:
      return nullptr;
  }
}

#if TRX_TEST_HOOKS
void window_test_mouse_buttons_set(WindowMouseButtonsFn fn) { g_window.mouse_buttons = fn; }
#endif

// Where the test hook is compiled in, this removes it too, so a test has to set it after the
// reset.
void window_reset_for_tests() { g_window = WindowState{}; }

namespace {
constexpr char kImportWithoutDisplay[] = "To import the game files without one: trx --rl-import FOLDER [FOLDER-113]\n";

// An empty variable counts as unset.
bool env_named(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}
}  // namespace

const char* window_display_named() {
  // The Wayland name is looked at first, so it is the one reported when both are set.
  for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
    if (env_named(name)) return name;
  return nullptr;
}

bool window_no_display() {
  // A chosen SDL_VIDEODRIVER counts as enough, since it may name a driver that needs no display.
  if (window_display_named() != nullptr || env_named("SDL_VIDEODRIVER")) return false;
  std::fprintf(stderr,
               "no display found (DISPLAY and WAYLAND_DISPLAY are not set): the game needs an X11 or Wayland "
               "display.\n%s",
               kImportWithoutDisplay);
  return true;
}

bool window_video_unusable(int init_result) {
  const char* current = init_result == 0 ? SDL_GetCurrentVideoDriver() : nullptr;
  // SDL can start successfully on a driver that shows nothing. That counts as a failure only if
  // the user did not choose a driver through SDL_VIDEODRIVER.
  const bool fell_back = init_result == 0 && !env_named("SDL_VIDEODRIVER") && current != nullptr &&
                         (std::strcmp(current, "offscreen") == 0 || std::strcmp(current, "dummy") == 0);
  if (init_result == 0 && !fell_back) return false;
  // Without a named display this message is skipped, as there is no variable to blame. When there
  // is one, getenv cannot give null here because window_display_named has just found it set.
  if (const char* name = window_display_named())
    std::fprintf(stderr, "no display found (%s=%s cannot be opened): the game needs an X11 or Wayland display.\n%s",
                 name, std::getenv(name), kImportWithoutDisplay);
  if (init_result != 0) std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
  return true;
}

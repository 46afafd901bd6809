// Window modes and window fit: applies the settings' window mode, size and
// vsync to the program's one SDL window, switches between window and
// fullscreen, offers the sizes the settings menu cycles through, and keeps a
// windowed window inside the usable area of its display. Main thread only.
#pragma once

#include <cstdint>

struct SDL_Window;

struct WindowRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
};
struct WindowBorders {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
};
struct WindowSize {
  int32_t w = 0, h = 0;
};

// The smallest client size a fit leaves.
constexpr int32_t kWindowFitMinSide = 160;
// The displays besides the window's own that a fit looks at.
constexpr int kWindowFitOtherDisplays = 16;

// Remembers the window (null forgets it); a settings window mode other than
// windowed becomes the mode the fullscreen toggle returns to.
void window_set(SDL_Window* window);
SDL_Window* window_get();

// Applies window_mode and the size (exclusive fullscreen through a display
// mode, borderless on the desktop, or a window of window_width x
// window_height, then fitted), and logs the outcome.
void window_apply_mode();
// Hands the vsync setting to the renderer unless TRX_NO_VSYNC is set.
void window_apply_vsync();
// The sizes the Window size / Resolution row offers, sorted by width then
// height: in exclusive mode the display's modes, else the standard sizes
// that fit the usable area less the borders. Returns the count (0 for a null
// out or a max below 1).
int window_display_modes(WindowSize* out, int max);

// Fits a windowed window into its display's usable area; true when it moved
// or resized the window. A "display" or "scale" fit waits while the left or
// right mouse button is held.
bool window_fit(const char* reason);
// Runs a waiting fit once neither the left nor the right button is held.
void window_fit_when_released();
// Stores the current size of a plain window (not fullscreen, minimized or
// maximized) as window_width x window_height.
void window_remember_size();
// Between windowed and the last fullscreen mode; applies and saves at once.
void window_toggle_fullscreen();
// Whether a key press toggles fullscreen: F11, or Enter or keypad Enter with
// Alt held; never a key repeat.
bool window_fullscreen_key(int scancode, bool alt_held, bool repeat);
// The fit reason of an SDL window event (SDL_WINDOWEVENT_*): "shown" and
// "display"; null for the others. SDL2 has no display-scale event.
const char* window_fit_reason_for_event(int window_event);

// The parts of the fit, on plain numbers.
// Whether the title bar (the rows above the client area) lies on one of the
// other displays' usable areas.
bool window_title_on_other_display(const WindowRect& client, const WindowBorders& borders, const WindowRect* others,
                                   int other_count);
// The client rectangle a fit asks for; false (out untouched) when nothing
// changes, the usable area is empty or the client has no size.
bool window_fit_rect(const WindowRect& usable, const WindowBorders& borders, const WindowRect& client,
                     bool title_on_other_display, WindowRect* out);
// Sort order of offered sizes: by width, then by height (<0, 0, >0).
int display_mode_compare(const WindowSize& a, const WindowSize& b);
// The windowed list: 960x540 always, then the larger standard sizes whose
// sides are within the usable area less the borders (1,048,576 each without
// a usable area, null), up to max, sorted.
int window_windowed_sizes(const WindowRect* usable, const WindowBorders& borders, WindowSize* out, int max);
// The exclusive list: each size of modes once (first occurrence), up to max,
// sorted.
int window_unique_sizes(const WindowSize* modes, int count, WindowSize* out, int max);

// Whether there is no display to open a window on: DISPLAY and
// WAYLAND_DISPLAY unset or empty, and no SDL_VIDEODRIVER chosen. Then tells
// so on standard error, with the import that needs no display.
bool window_no_display();

// The variable naming the display (WAYLAND_DISPLAY, else DISPLAY) when one
// is set and not empty; null when neither is.
const char* window_display_named();

// After SDL's video start (init_result: SDL_Init's): whether it opened no
// display: it failed ("SDL_Init: <error>" on standard error), or, with no
// SDL_VIDEODRIVER chosen, it fell back to a driver without one. Where
// DISPLAY or WAYLAND_DISPLAY names a display, says first that it could not
// be opened, with the import that needs none.
bool window_video_unusable(int init_result);

#if TRX_TEST_HOOKS
// Replaces the global mouse-button query of the fit (null: SDL's).
using WindowMouseButtonsFn = uint32_t (*)();
void window_test_mouse_buttons_set(WindowMouseButtonsFn fn);
#endif
// Forgets the window, the fit switch, the pending fit, the last fullscreen
// mode and the once-read TRX_NO_VSYNC (tests).
void window_reset_for_tests();

// What the game bridge hands the pad UI: the drawable size and the function
// with which it taps on the game. Main thread.
#pragma once

// Taps on the game at a window pixel: action 0 press, 1 move, 2 release.
using PadUiTapFn = void (*)(int action, float x, float y);

// The drawable size, at start and after every change.
void padui_window_size_set(int width, int height);
void padui_window_size(int* width, int* height);
// Game units (640 x 384) to window pixels of the drawable last given to
// padui_window_size_set: whole-number scale while pixel scaling is in force
// and at least 2 fits, else the fitted scale; the picture centred.
void padui_game_to_window(float x, float y, float* px, float* py);
// The pixel scale of that mapping for a drawable size.
float padui_window_scale(int width, int height);
// The tap function (guest_touch_callback), handed over at game start; the
// pad UI does not tap while it has none.
void padui_tap_set(PadUiTapFn tap);
PadUiTapFn padui_tap();

// What the game bridge hands the pad UI: the drawable size and the function
// with which it taps on the game. Main thread.
#pragma once

// Taps on the game at a window pixel: action 0 press, 1 move, 2 release.
using PadUiTapFn = void (*)(int action, float x, float y);

// The drawable size, at start and after every change.
void padui_window_size_set(int width, int height);
void padui_window_size(int* width, int* height);
// The tap function (guest_touch_callback), handed over at game start; the
// pad UI does not tap while it has none.
void padui_tap_set(PadUiTapFn tap);
PadUiTapFn padui_tap();

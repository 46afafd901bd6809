// The long press that opens the settings menu without a keyboard (only with
// TRX_LONGPRESS set): a mouse button held still outside the game picture, or
// a second finger held still on a touch screen, for 700 ms. After it fires,
// mouse input is swallowed up to the next button release. Main thread.
#pragma once

#include <cstdint>

constexpr uint64_t kLongPressMs = 700;

// Kind 0 button down, 1 move, 2 button up, at drawable position (x, y) of a
// window_w x window_h drawable; 1 when the event is swallowed.
int input_longpress_mouse(int kind, float x, float y, int window_w, int window_h, bool host_ui_open, uint64_t now_ms);
// Kind 0 finger down, 1 move, 2 up or cancelled; always 0.
int input_longpress_touch(int kind, int64_t finger, float x, float y, bool host_ui_open, uint64_t now_ms);
// Once per event-loop pass: 1 when a long press fires, with its position.
int input_longpress_poll(uint64_t now_ms, bool host_ui_open, float* out_x, float* out_y);

// The settings the mouse test places the game picture by: widescreen 0..3
// (0, 1, 2 limit the picture's aspect to 5/3, 16/9, 7/3; 3 follows the
// window; other values are ignored) and whether the scaling setting is "pixel".
void input_longpress_layout_set(int widescreen, bool pixel_scaling);

// The game picture of the fit layout in a window_w x window_h drawable.
struct LongPressPicture {
  float x, y, w, h;
};
LongPressPicture input_longpress_picture(int window_w, int window_h);

// Everything back to its program-start state; TRX_LONGPRESS is read again.
void input_longpress_reset_for_tests();

// What the pad UI draws over the 1.2.0 game's picture in window pixels: the
// frame around the pad focus and the arrows beside menu mode 13's list, and
// the picture shift that leaves room for the prompt bar. Main thread.
#pragma once

#include <cstdint>

// Drawable pixels the game picture moves for the prompt bar (0 when it does
// not move): while the look is active outside battle with a menu or the
// save scene open.
int padui_picture_shift_y(int width, int height);
// The same for the drawable size last given to padui_window_size_set.
float padui_picture_shift_y_now();
// The shift in game units, rounded up; 0 for none.
int padui_picture_shift_y_game();
// The bottom safe-area inset of the window in pixels (0 until set).
void padui_safe_area_bottom_set(int pixels);
int padui_safe_area_bottom();

// The focus frame and the list arrows of this frame, after the game's frame.
void padui_draw_focus();

// What padui_draw_focus showed last (tests): each image's place and size in
// window pixels (w 0: not drawn) and its pixels.
struct PadUiOverlayImage {
  int32_t x, y, w, h;
  const uint8_t* pixels;
};
struct PadUiFocusShown {
  PadUiOverlayImage arrow[2];  // up, down
  PadUiOverlayImage frame;
};
const PadUiFocusShown& padui_focus_shown();
// TRX_PADUI_NOFRAME read again at the next frame (tests).
void padui_overlay_reset_for_tests();

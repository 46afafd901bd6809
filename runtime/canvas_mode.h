// TRX_CANVAS, the one reader for the whole program: a value beginning with
// "pixel" shows the game at a whole-number scale (as the "pixel" scaling
// setting does) from game frame 0, "pixel@N" from game frame N on. Any other
// value, or none, leaves it off. The renderer's layout, the touch mapping
// and the mouse's long-press test all ask here.
#pragma once

#include <cstdint>

struct CanvasPixelMode {
  bool on;
  int32_t start_frame;
};

// The mode a value of TRX_CANVAS (null: unset) asks for. The number after
// the at sign reads as by atoi, saturating at the int32 limits.
CanvasPixelMode canvas_pixel_mode_parse(const char* value);
// TRX_CANVAS, read at the first call and kept for the run.
CanvasPixelMode canvas_pixel_mode();
// The pixel canvas is on and guest_frame_count has reached its start frame.
bool canvas_pixel_in_force();
// Forgets the value read, so that the next call reads the variable again (tests).
void canvas_pixel_mode_reset_for_tests();

// Host overlays over the game's drawing (the settings menu, the controller
// prompts, the on-screen keyboard), the repeat of the last game picture for
// frames in which the game drew nothing, and the discard of the extra
// fast-forward frames. Everything goes through gl_draw into the frame lists;
// from the first overlay of a frame on, every draw is an overlay draw in
// drawable pixels. Main thread only.
#pragma once

#include <cstdint>

// Draws width x height RGBA8 pixels (bytes r, g, b, a; rows from the top)
// unscaled with the top-left corner at (x, y) in drawable pixels (top-left
// origin). Nothing for null pixels or a size below 1. The game's GL state
// and next texture name are left exactly as they were.
void gl_overlay_draw_image(const uint8_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y);
// Fills a rectangle in drawable pixels (top-left origin) with (r, g, b, a),
// alpha-blended. Nothing for a size below 1.
void gl_overlay_fill_rect(int32_t x, int32_t y, int32_t width, int32_t height, float r, float g, float b, float a);
// Puts the previous frame's game draws back into the empty frame lists,
// their clip rectangles rescaled to the current frame target: 0; -1 when the
// game drew in this frame or there is nothing to repeat (nothing changes).
int gl_frame_repeat_last();
// Empties the frame lists and resets the overlay start, the overlay counter,
// the skip flag, the widening factors and the map layers (between the extra
// render calls of fast-forward, and at the end of every frame). The map
// layers go too: their draws and composites are gone, and a later map draw
// must not merge into a layer that nothing shows any more.
void gl_frame_discard();

// Overlay images drawn in this frame.
uint32_t gl_overlay_counter();
// The texture name of overlay image n (from 0) of a frame: a ring of 256
// names from -16 down to -271 reused frame after frame, and beyond the 256th
// image of one frame names of its own further down (-272, -273, ...), so
// that no image of a frame replaces another one's texture before it is drawn.
uint32_t gl_overlay_texture_name(uint32_t n);

// Layout state read by the vertex pipeline (pixel scaling, widening, text
// scaling, picture shift) and the skip flag of game draws.
#pragma once

#include <cstdint>

// While set, gl_draw drops every game draw until the frame ends.
void gl_set_skip_game_draws(int on);
bool gl_skip_game_draws();
// The per-frame part of the layout state back to its start values (end of
// frame and frame discard).
void gl_layout_reset_frame();

struct GuestViewport {
  int32_t x, y, w, h;
};
// Viewport steps before the transform (re-centring and view widening) for a
// game draw. The layout controls are not built yet: this seam leaves the
// viewport as the game set it.
void gl_layout_adjust_view(int32_t viewport[4], bool game_draw);
// Clip widening after the vertices (for the clip rectangle only); returns
// the picture shift in force while the clip rectangle is computed. Seam:
// no widening, shift 0.
int32_t gl_layout_adjust_clip(int32_t viewport[4], bool game_draw);
// Whether whole-number pixel scaling is in force. Seam: never.
bool gl_layout_pixel_scaling();
// Text scaling of a draw: whether it applies, and its anchor and scale.
// Seam: text scaling is never on.
struct GlTextScale {
  bool on;
  float anchor_x, anchor_y;
  float scale_x, scale_y;
};
GlTextScale gl_layout_text_scale(uint32_t mode, int32_t count, const uint32_t* idx32,
                                 const uint16_t* idx16, const uint8_t* idx8, int32_t first);

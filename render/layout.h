// Layout controls: how the renderer places the game's drawing for the
// widescreen layouts, whole-number ("pixel") scaling, text fitting and the
// controller look's picture shift, without changing the game. Every
// adjustment applies to game draws only (draws made while the overlay start
// is -1), except text scaling, which applies to any draw while it is on.
// Main thread only.
#pragma once

#include <cstdint>

// ---- Operations ------------------------------------------------------------

// While set, gl_draw drops every game draw until the frame ends (clears are
// no draws and stay).
void gl_set_skip_game_draws(int on);
bool gl_skip_game_draws();
// While set, the game's viewport is used as the game set it (no re-centring,
// view widening or clip widening) until the frame ends: the game's full-window
// images after KelGraphics3D::SetFixViewPort land where the game puts them.
void gl_set_keep_viewport(int on);
bool gl_keep_viewport();
// Widening factors: f when f > 1 (and finite), else 0 (none).
void gl_set_view_widen_x(float f);
void gl_set_view_widen_y(float f);
void gl_set_frame_widen_x(float f);
void gl_set_frame_widen_y(float f);
// Text scaling of textured GL_TRIANGLES draws about an anchor taken from the
// first such draw: anchor mode 0 left edge, 1 centre, 2 right edge.
void gl_text_scale_begin(float sx, float sy, int32_t anchor_mode);
void gl_text_scale_end();
// The scaling setting: 1 whole-number ("pixel"), 0 fitted ("fit").
void gl_set_scaling(int pixel);
int gl_scaling_is_pixel();
// The field zoom of the settings, at least 1; stored only (the layout hooks use it).
void gl_set_field_zoom(float z);
float gl_field_zoom();

// The layout state as stored (tests and diagnostics).
struct GlLayoutState {
  uint8_t skip_game_draws;
  float view_widen_x, view_widen_y;
  float frame_widen_x, frame_widen_y;
  uint8_t text_scale_on, text_anchor_taken;
  float text_scale_x, text_scale_y;
  float text_anchor_x, text_anchor_y;
  int32_t text_anchor_mode;
  int32_t pixel_scaling;
  float field_zoom;
  uint8_t keep_viewport;
};
const GlLayoutState& gl_layout_state();

// The per-frame part (skip and keep flags and the four widening factors) back to its
// start values: the end of frame and the frame discard.
void gl_layout_reset_frame();

// ---- What the vertex pipeline asks ---------------------------------------------

// Whole-number scaling is in force: the scaling setting is "pixel", or the
// pixel canvas of TRX_CANVAS has reached its start frame.
bool gl_layout_pixel_scaling();

// Per-draw facts the viewport steps share.
struct GlDrawLayout {
  bool game;      // a game draw
  bool full;      // the game's viewport covers the whole fitted 640 x 384 picture
  int32_t shift;  // drawable pixels the picture moves down (controller look)
};
// Steps 1 and 2, before the transform: re-centring (whole-number size,
// picture shift) and view widening of a game draw's viewport (x, y, w, h;
// bottom-left origin). The caller restores the viewport after the draw.
GlDrawLayout gl_layout_adjust_view(int32_t viewport[4], bool game_draw);
// Step 3, after the vertices and for the clip rectangle only: frame widening
// and the picture shift's full-height clip. Returns the picture shift to
// keep in force while the clip rectangle is computed.
int32_t gl_layout_adjust_clip(int32_t viewport[4], const GlDrawLayout& draw);

// Text scaling of one draw: whether it applies, and its anchor and scale.
// Takes the anchor from the draw's vertex positions when none is taken yet.
struct GlTextScale {
  bool on;
  float anchor_x, anchor_y;
  float scale_x, scale_y;
};
GlTextScale gl_layout_text_scale(uint32_t mode, int32_t count, const uint32_t* idx32, const uint16_t* idx16,
                                 const uint8_t* idx8, int32_t first);

// ---- From the controller look --------------------------------------------------

// The source of the drawable pixels by which the game picture moves down to
// make room for the controller look's prompt bar: each engine installs its
// own (null: the picture never moves).
void gl_layout_set_picture_shift(int (*shift)(int drawable_w, int drawable_h));
// The installed source's shift for a drawable size; 0 without a source.
int gl_layout_picture_shift(int drawable_w, int drawable_h);

// ---- Tests ---------------------------------------------------------------------------
// Every field back to its program-start value (no shift source), and
// TRX_CANVAS read again.
void gl_layout_reset_for_tests();

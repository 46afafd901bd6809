/*
 * Decides where a draw lands in the window by adjusting its viewport, its clip rectangle and the
 * scale of its text. The setters write to one shared state, which the adjusting functions read for
 * each draw. gl_layout_adjust_view has to come first, because the GlDrawLayout it returns tells
 * gl_layout_adjust_clip whether the draw filled the picture and how far it was shifted. Text
 * scaling works separately, between its begin and end calls.
 */
#include "render/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/gl_context.h"
#include "render/gl_draw.h"
#include "render/gl_enums.h"
#include "render/presentation.h"
#include "render/texture_table.h"
#include "runtime/canvas_mode.h"

namespace {

constexpr GlLayoutState kInitial{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0};
GlLayoutState g = kInitial;
int (*g_shift_source)(int, int) = nullptr;

// A widening factor as stored: active above 1, otherwise (NaN and infinities
// included) none.
float widening(float f) { return std::isfinite(f) && f > 1.0f ? f : 0.0f; }

bool frame_widened() { return g.frame_widen_x > 1.0f || g.frame_widen_y > 1.0f; }
bool view_widened() { return g.view_widen_x > 1.0f || g.view_widen_y > 1.0f; }

int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// A whole-valued double as an integer, held to the int32 range.
int64_t whole(double v) { return static_cast<int64_t>(std::clamp(v, -2147483648.0, 2147483647.0)); }

// k when whole-number scaling is in force and changes anything (k >= 2), else 0.
int64_t whole_scale(int32_t DW, int32_t DH) {
  // The base picture is 640 x 384. A drawable of 1920 x 1080 gives min(3, 2) = 2, while 1280 x 720
  // gives 1 and so returns 0.
  if (DW <= 0 || DH <= 0 || !gl_layout_pixel_scaling()) return 0;
  int64_t k = std::min(DW / 640, DH / 384);
  return k >= 2 ? k : 0;
}

// View widening: the span [pos, pos + size) stretched to round(f x size)
// about its centre.
void stretch_span(int32_t& pos, int32_t& size, float f) {
  // For example, position 100 and size 200 with f = 1.5 become position 50 and size 300.
  const int64_t n = whole(std::round(static_cast<double>(f) * size));
  pos = saturate(int64_t{pos} + size / 2 - n / 2);
  size = static_cast<int32_t>(n);
}

// Clip widening: the span widened by f about its centre, out to whole pixels.
void widen_span(int32_t& pos, int32_t& size, float f) {
  // Position 0 and size 101 with f = 1.5 cover -25.25 to 126.25, which becomes -26 to 127, a size
  // of 153. The small epsilon keeps tiny rounding errors from adding a pixel.
  const double c = pos + size * 0.5, h = static_cast<double>(f) * size * 0.5;
  const int64_t lo = whole(std::floor(c - h + 0.000001)), hi = whole(std::ceil(c + h - 0.000001));
  pos = static_cast<int32_t>(lo);
  size = saturate(hi - lo);
}

}  // namespace

void gl_set_skip_game_draws(int on) { g.skip_game_draws = on != 0 ? 1 : 0; }
bool gl_skip_game_draws() { return g.skip_game_draws != 0; }

void gl_set_keep_viewport(int on) { g.keep_viewport = on != 0 ? 1 : 0; }
bool gl_keep_viewport() { return g.keep_viewport != 0; }

void gl_set_view_widen_x(float f) { g.view_widen_x = widening(f); }
void gl_set_view_widen_y(float f) { g.view_widen_y = widening(f); }
void gl_set_frame_widen_x(float f) { g.frame_widen_x = widening(f); }
void gl_set_frame_widen_y(float f) { g.frame_widen_y = widening(f); }

// Only arms the scaling. Clearing the taken flag makes the next textured triangle draw measure a
// new anchor.
void gl_text_scale_begin(float sx, float sy, int32_t anchor_mode) {
  g.text_scale_on = 1;
  g.text_anchor_taken = 0;
  g.text_scale_x = sx;
  g.text_scale_y = sy;
  g.text_anchor_x = 0.0f;
  g.text_anchor_y = 0.0f;
  g.text_anchor_mode = anchor_mode;
}

void gl_text_scale_end() { g.text_scale_on = 0; }

void gl_set_scaling(int pixel) {
  g.pixel_scaling = pixel != 0 ? 1 : 0;
  gl_log("scaling: %s\n", g.pixel_scaling ? "pixel" : "fit");
}

int gl_scaling_is_pixel() { return g.pixel_scaling; }

void gl_set_field_zoom(float z) {
  float stored = std::isfinite(z) && z > 1.0f ? z : 1.0f;
  if (stored != g.field_zoom) gl_log("field zoom: %.2f\n", stored);
  g.field_zoom = stored;
}

float gl_field_zoom() { return g.field_zoom; }

const GlLayoutState& gl_layout_state() { return g; }

// Pixel scaling, field zoom and text scaling are not touched and carry over into the next frame.
void gl_layout_reset_frame() {
  g.skip_game_draws = 0;
  g.keep_viewport = 0;
  g.view_widen_x = g.view_widen_y = 0.0f;
  g.frame_widen_x = g.frame_widen_y = 0.0f;
}

bool gl_layout_pixel_scaling() { return g.pixel_scaling == 1 || canvas_pixel_in_force(); }

GlDrawLayout gl_layout_adjust_view(int32_t vp[4], bool game_draw) {
  GlDrawLayout l{game_draw, false, 0};
  // The untouched layout has full false and shift 0, which also makes gl_layout_adjust_clip leave
  // the clip alone.
  if (!game_draw || g.keep_viewport) return l;
  const int32_t DW = gpu_presentation.drawable_w, DH = gpu_presentation.drawable_h;
  const double fit = std::min(DW / 640.0, DH / 384.0);
  // Compares the viewport's size with the fitted picture, allowing 2 pixels for rounding. A 1280 x
  // 800 drawable has fit 2, so a viewport near 1280 x 768 counts as full.
  l.full = std::llabs(std::llround(640 * fit) - vp[2]) <= 2 && std::llabs(std::llround(384 * fit) - vp[3]) <= 2;
  if (l.full) l.shift = gl_layout_picture_shift(DW, DH);

  // Step 1: re-centring (a shift implies a full viewport).
  if ((frame_widened() && l.full) || l.shift != 0) {
    // Whole-number scaling replaces the fitted size before centring, since the origin below is
    // computed from the new size.
    if (int64_t k = whole_scale(DW, DH)) {
      vp[2] = static_cast<int32_t>(640 * k);
      vp[3] = static_cast<int32_t>(384 * k);
    }
    vp[0] = saturate((int64_t{DW} - vp[2]) / 2);
    // With a drawable height of 1080, a viewport height of 768 and a shift of 20, the origin is
    // 156 - 20 = 136.
    vp[1] = saturate((int64_t{DH} - vp[3]) / 2 - l.shift);
  }
  // Step 2: view widening about the viewport's centre.
  if (g.view_widen_x > 1.0f) stretch_span(vp[0], vp[2], g.view_widen_x);
  if (g.view_widen_y > 1.0f) stretch_span(vp[1], vp[3], g.view_widen_y);
  return l;
}

int32_t gl_layout_adjust_clip(int32_t vp[4], const GlDrawLayout& l) {
  // View widening and clip widening exclude each other: once the view is widened, the clip stays
  // as it came.
  if (!l.game || view_widened()) return 0;
  if (!((frame_widened() && l.full) || l.shift != 0)) return 0;
  if (g.frame_widen_x > 1.0f) widen_span(vp[0], vp[2], g.frame_widen_x);
  if (g.frame_widen_y > 1.0f) widen_span(vp[1], vp[3], g.frame_widen_y);
  // A shifted picture gets the full drawable height as its clip, so the shift cannot cut off rows.
  if (l.shift != 0) {
    vp[1] = 0;
    vp[3] = gpu_presentation.drawable_h;
  }
  return l.shift;
}

GlTextScale gl_layout_text_scale(uint32_t mode, int32_t count, const uint32_t* idx32, const uint16_t* idx16,
                                 const uint8_t* idx8, int32_t first) {
  const GlTextScale none{false, 0.0f, 0.0f, 1.0f, 1.0f};
  if (!g.text_scale_on || mode != gl::TRIANGLES || !gl_context.texture_2d) return none;
  // A scale that is no number would put the text nowhere: leave it unscaled.
  if (!std::isfinite(g.text_scale_x) || !std::isfinite(g.text_scale_y)) return none;
  // Measured once after each begin and then reused, so that later draws of the same text scale
  // about the same point.
  if (!g.text_anchor_taken) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int32_t i = 0; i < count; ++i) {
      // The first index array that is not null wins; with none, the vertices run on from first.
      uint32_t e = idx32 != nullptr   ? idx32[i]
                   : idx16 != nullptr ? idx16[i]
                   : idx8 != nullptr  ? idx8[i]
                                      : static_cast<uint32_t>(first) + static_cast<uint32_t>(i);
      float p[4] = {0, 0, 0, 1};
      gl_fetch_attrib(gl_context.vertex_array, e, p, false);
      x0 = std::min(x0, p[0]);
      x1 = std::max(x1, p[0]);
      y0 = std::min(y0, p[1]);
      y1 = std::max(y1, p[1]);
    }
    // For text from x = 10 to 50, mode 1 anchors at 30, mode 2 at 50 and other modes at 10.
    switch (g.text_anchor_mode) {
      case 1:
        g.text_anchor_x = (x0 + x1) * 0.5f;
        break;
      case 2:
        g.text_anchor_x = x1;
        break;
      default:
        g.text_anchor_x = x0;
        break;
    }
    g.text_anchor_y = (y0 + y1) * 0.5f;
    g.text_anchor_taken = 1;
  }
  return GlTextScale{true, g.text_anchor_x, g.text_anchor_y, g.text_scale_x, g.text_scale_y};
}

void gl_layout_set_picture_shift(int (*shift)(int, int)) { g_shift_source = shift; }
int gl_layout_picture_shift(int drawable_w, int drawable_h) {
  return g_shift_source != nullptr ? g_shift_source(drawable_w, drawable_h) : 0;
}

void gl_layout_reset_for_tests() {
  g = kInitial;
  g_shift_source = nullptr;
  canvas_pixel_mode_reset_for_tests();
}

// The layout rules both engines' layout hooks share: the margin bands of a
// fill, the field zoom's view and tile batch size, and the turn marker's
// scale and gap. Pure functions.
#pragma once

#include <cstdint>

// ---- Fills -----------------------------------------------------------------------

// A rectangle with its corner colours (top-left, top-right, bottom-left,
// bottom-right as R << 24 | G << 16 | B << 8 | A).
struct FillBand {
  int32_t x, y, w, h;
  uint32_t colour[4];
};
constexpr int kFillBandsMax = 8;
// The strips outside the sides of (x, y, w, h) that touch the 640 x 384
// screen's edges, xm wide or ym high, and the corner squares where two such
// sides meet; in the order top-left, top, top-right, left, right,
// bottom-left, bottom, bottom-right. Returns their count.
int enh_fill_split_bands(int32_t x, int32_t y, int32_t w, int32_t h, int32_t xm, int32_t ym, const uint32_t colour[4],
                         FillBand out[kFillBandsMax]);

// ---- Field zoom ---------------------------------------------------------------------------

constexpr int32_t kZoomMinBatch = 13104;
// The widest canvas at the highest zoom: what a view size is held to.
constexpr float kZoomViewCapW = 1536.0f * 1.5f, kZoomViewCapH = 768.0f * 1.5f;
// A view size as the layout takes it: NaN and negative sizes give `none`,
// others are held to `cap`.
float enh_view_size(float v, float cap, float none);
// ceil(v - 0.001) rounded up to even.
float enh_even_up(float v);
// The tile batch size for a view of w x h game units at zoom z (the zoomed
// view's width and height in *zw and *zh).
int32_t enh_zoom_batch_size(float w, float h, float z, float* zw, float* zh);

// ---- Turn marker --------------------------------------------------------------------------

float enh_turnmark_scale();  // 0.75
float enh_turnmark_gap();    // 4

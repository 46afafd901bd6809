/*
 * Works out layout numbers from arguments and constants. A fill yields margin rectangles that
 * carry on its edge colours. A view size is cleaned of bad values, zoomed, evened up and capped,
 * and the tile batch is counted from the result.
 */
#include "enhance/enh_layout_rules.h"

#include <algorithm>
#include <cmath>

#include "runtime/log.h"

int enh_fill_split_bands(int32_t x, int32_t y, int32_t w, int32_t h, int32_t xm, int32_t ym, const uint32_t c[4],
                         FillBand out[kFillBandsMax]) {
  // A side past the edge counts as touching: x = -5 has a left band, which ends at -5.
  const bool left = xm > 0 && x <= 0, right = xm > 0 && x + w >= 640;
  const bool top = ym > 0 && y <= 0, bottom = ym > 0 && y + h >= 384;
  int n = 0;
  auto add = [&](int32_t bx, int32_t by, int32_t bw, int32_t bh, uint32_t a, uint32_t b, uint32_t d, uint32_t e) {
    out[n++] = FillBand{bx, by, bw, bh, {a, b, d, e}};
  };
  if (top && left) add(x - xm, y - ym, xm, ym, c[0], c[0], c[0], c[0]);
  if (top) add(x, y - ym, w, ym, c[0], c[1], c[0], c[1]);
  if (top && right) add(x + w, y - ym, xm, ym, c[1], c[1], c[1], c[1]);
  if (left) add(x - xm, y, xm, h, c[0], c[0], c[2], c[2]);
  if (right) add(x + w, y, xm, h, c[1], c[1], c[3], c[3]);
  if (bottom && left) add(x - xm, y + h, xm, ym, c[2], c[2], c[2], c[2]);
  if (bottom) add(x, y + h, w, ym, c[2], c[3], c[2], c[3]);
  if (bottom && right) add(x + w, y + h, xm, ym, c[3], c[3], c[3], c[3]);
  return n;
}

float enh_view_size(float v, float cap, float none) { return std::isfinite(v) && v >= 0.0f ? std::min(v, cap) : none; }

float enh_even_up(float v) {
  // The 0.001 absorbs float error, so 480.0001 stays 480, while 855 becomes 856.
  const float n = std::ceil(v - 0.001f);
  return std::fmod(n, 2.0f) != 0.0f ? n + 1.0f : n;
}

int32_t enh_zoom_batch_size(float w, float h, float z, float* zw, float* zh) {
  const float W = enh_view_size(w, kZoomViewCapW, 640.0f), H = enh_view_size(h, kZoomViewCapH, 384.0f);
  *zw = std::min(enh_even_up(W * z), kZoomViewCapW);
  *zh = std::min(enh_even_up(H * z), kZoomViewCapH);
  if (!(z > 1.0f)) return kZoomMinBatch;
  // At 2304 x 1152 this is (36 + 3) x (6 x 72 + 18) = 17550, then rounded up to 256s: 17664.
  const int32_t cells =
      (static_cast<int32_t>(std::ceil(*zh / 32)) + 3) * (6 * static_cast<int32_t>(std::ceil(*zw / 32)) + 18);
  return std::max(kZoomMinBatch, (cells + 255) / 256 * 256);
}

float enh_turnmark_scale() {
  log_test_hook_ignored("TRX_TURNMARK_SCALE");
  return 0.75f;
}

float enh_turnmark_gap() {
  log_test_hook_ignored("TRX_TURNMARK_GAP");
  return 4.0f;
}

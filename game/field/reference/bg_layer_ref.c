/* Reference form of the background layer animation's tiling, written plainly
 * in C and compiled for AArch64 (-O2 -ffp-contract=off), so that the
 * translated drawing can be compared with real AArch64 arithmetic bit for
 * bit. The view is the identity one (model-view and projection identity):
 * a point's unprojected y is then fmaf(y, hh, hh); the map x of the row's two
 * ends (the projection's results) are inputs.
 *
 * Input, one case a line, 32-bit words in hex:
 *   tiles ox oy offx offy vh W H sx sy hh dest l r
 * (floats: ox oy vh sx sy hh dest l r; ints: offx offy W H).
 * Output: for each tile drawn, in order, its translation x and y; then the
 * model-view matrix of the last tile (16 floats, column-major), or nothing
 * more without tiles. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"

#define W fword

static int tiles(const u32* in, u32* out) {
  float ox = F(in, 0), oy = F(in, 1);
  int32_t offx = (int32_t)in[2], offy = (int32_t)in[3];
  float vh = F(in, 4);
  int32_t tw = (int32_t)in[5], th = (int32_t)in[6];
  float sx = F(in, 7), sy = F(in, 8), hh = F(in, 9), dest = F(in, 10), l = F(in, 11), r = F(in, 12);
  if (tw == 0 || th == 0) return 0;
  float w = (float)tw, h = (float)th;
  float xb = ox + (float)offx, yb = oy + (float)offy;
  float half = vh * 0.5f;
  int32_t j0 = (int32_t)((yb - half - h) / h);
  int32_t j1 = (int32_t)((yb + half + h) / h);
  float scale_x = (float)(tw + 1) / w * sx;
  float scale_y = (float)(th + 1) / h * sy;
  int n = 0;
  float last_x = 0.0f, last_y = 0.0f;
  for (int32_t j = j0; j < j1; j++) {
    float top = ((float)(j * th) - yb) * sy;
    float bottom = top + h * sy;
    float ty = fmaf(top, hh, hh), by = fmaf(bottom, hh, hh);
    if (ty < 0.0f || by > dest) continue;
    int32_t i0 = (int32_t)((l + xb - w) / w);
    int32_t i1 = (int32_t)((r + xb + w) / w);
    for (int32_t i = i0; i <= i1; i++) {
      float tx = ((float)(i * tw) - xb) * sx;
      out[n++] = W(tx);
      out[n++] = W(top);
      last_x = tx;
      last_y = top;
    }
  }
  if (n == 0) return 0;
  float m[16] = {0};
  m[0] = scale_x;
  m[5] = scale_y;
  m[12] = last_x;
  m[13] = last_y;
  m[15] = 1.0f;
  return n + put(out + n, m, 16);
}

static const struct ref_entry kEntries[] = {{"tiles", tiles}};

int main(void) {
  static u32 in[64], out[1024];
  return ref_main(kEntries, sizeof kEntries / sizeof kEntries[0], ref_no_memory, in, 64, out);
}

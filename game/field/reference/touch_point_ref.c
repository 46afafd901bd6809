/* Reference form of the screen point of a chara that a touch on the field is
 * tested against, written plainly in C from its definition and compiled for
 * AArch64 (-O2 -ffp-contract=off): the int-to-float and float-to-int
 * conversions, the division by the view size and the scaling to the
 * 640 x 384 touch screen.
 *
 * Input, one case a line, 32-bit words in hex:
 *   point pixel_x offset_x pixel_y shaking shake_x shake_y scroll_x scroll_y
 *         loop_x loop_y width height camera_x camera_y view_w view_h
 * Output: the screen point X and Y. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "ref_common.h"
#include "ref_ints.h"

static float tab(int k) {
  (void)k;
  return 0.0f;
}

static int32_t axis(int32_t p, int shaking, int32_t shake, int32_t scroll, int loop, int32_t cells, float camera) {
  if (shaking) p = wadd(p, shake);
  p = wsub(p, scroll);
  if (loop) {
    int32_t span = wmul(32, cells);
    if (span != 0) p = wrem(wadd(p, span), span);
  }
  return (int32_t)((float)p - camera);
}

static int point(const u32* in, u32* out) {
  int32_t px = wadd((int32_t)in[0], (int32_t)in[1]);
  int32_t py = wadd((int32_t)in[2], 16);
  int shaking = in[3] != 0;
  int32_t sx = axis(px, shaking, (int32_t)in[4], (int32_t)in[6], in[8] != 0, (int32_t)in[10], F(in, 12));
  int32_t sy = axis(py, shaking, (int32_t)in[5], (int32_t)in[7], in[9] != 0, (int32_t)in[11], F(in, 13));
  float w = F(in, 14), h = F(in, 15);
  int32_t x = (int32_t)((float)(int32_t)((float)sx + w * 0.5f) / w * 640.0f);
  int32_t y = (int32_t)((float)(int32_t)((float)sy + h * 0.5f) / h * 384.0f - 26.0f);
  out[0] = (u32)x;
  out[1] = (u32)y;
  return 2;
}

static const struct ref_entry kEntries[] = {{"point", point}};

static void mem(const u32* words, int n) {
  (void)words;
  (void)n;
}

int main(void) {
  static u32 in[64], out[8];
  return ref_main(kEntries, sizeof kEntries / sizeof kEntries[0], mem, in, 64, out);
}

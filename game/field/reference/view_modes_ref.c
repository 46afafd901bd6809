/* Reference forms of the zoomed view positions and the minimap's alphas,
 * written plainly in C and compiled for AArch64 (-O2 -ffp-contract=off), so
 * that the translated arithmetic can be compared with real AArch64
 * arithmetic bit for bit.
 *
 * Input, one case a line, 32-bit words in hex:
 *   zoom extent follow zoom n      (the horizontal position)
 *   cell extent follow zoom n      (the vertical position snapped to a cell)
 *   alpha opacity
 * Output: zoom and cell: the position; alpha: the markers' alpha and the
 * backdrop's. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"

static int32_t wrap_add(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
static int32_t wrap_mul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }

static int32_t position(const u32* in) {
  float extent = F(in, 0);
  int32_t follow = (int32_t)in[1], zoom = (int32_t)in[2], n = (int32_t)in[3];
  int32_t w = (int32_t)extent;
  int32_t cells = (int32_t)(extent * 0.03125f);
  int32_t v = wrap_add(w % 32, (int32_t)(extent * 0.5f));
  v = wrap_add(wrap_add(v, n), follow);
  if ((cells & 1) == 0) v = wrap_add(v, 16);
  v = wrap_add(v, 32);
  return wrap_mul(v, zoom) >> 12;
}

static int zoom(const u32* in, u32* out) {
  out[0] = (u32)position(in);
  return 1;
}

static int cell(const u32* in, u32* out) {
  int32_t v = position(in);
  out[0] = (u32)wrap_add((v / 32) * 32, 16);
  return 1;
}

static int alpha(const u32* in, u32* out) {
  int32_t a = wrap_mul((int32_t)in[0], 255) / 100;
  out[0] = (u32)a;
  out[1] = (u32)(int32_t)((float)a * 0.7f);
  return 2;
}

static const struct ref_entry kEntries[] = {{"zoom", zoom}, {"cell", cell}, {"alpha", alpha}};

int main(void) { return ref_main_plain(kEntries, sizeof kEntries / sizeof kEntries[0]); }

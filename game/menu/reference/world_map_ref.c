/* Reference form of the world map's arithmetic, written plainly in C from
 * its definition and compiled for AArch64 (-O2 -ffp-contract=off, the fused
 * products written as fmaf), so that the translated screen compares with
 * real AArch64 arithmetic bit for bit.
 *
 * Input, one case a line, 32-bit words in hex:
 *   point w h cells_w cells_h zx zy px py cx cy
 *     the screen point of a cell
 *   centre w h cells_w cells_h zx zy px py cx cy
 *     the target after the cell's row is chosen
 *   settle zx zy px py tx ty
 *     one step without a touch: the limits and the easing
 *   pinch w h zx zy px py b0x b0y b1x b1y c0x c0y c1x c1y
 *     one step of a two-finger pinch (previous and current points), then
 *     the settling
 * Output: point: X, Y; centre: the target; settle and pinch: zoom, position
 * and target. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "ref_common.h"

static float tab(int k) {
  (void)k;
  return 0.0f;
}

static float minf(float a, float b) { return a < b ? a : b; }
static float maxf(float a, float b) { return a > b ? a : b; }
static float limit(float zoom) { return fmaf(-384.0f, zoom, 384.0f); }

/* MoveValue: towards the target by the step's magnitude, the target within one step. */
static float move_value(float c, float t, float step) {
  float d = t - c;
  float as = absf(step), ad = absf(d);
  if (!(as > ad) && d != 0.0f && d == d) return c + (d < 0.0f ? -as : as);
  return t;
}

static float screen(int32_t size, int32_t cells, float zoom, float pos, int32_t c) {
  float cell = (float)(size - 36) / (float)cells;
  float scale = zoom * (384.0f / (float)size);
  float p = fmaf((float)c, cell, 18.0f);
  return fmaf(p, scale, pos);
}

static int point(const u32* in, u32* out) {
  out[0] = fword(screen((int32_t)in[0], (int32_t)in[2], F(in, 4), F(in, 6), (int32_t)in[8]));
  out[1] = fword(screen((int32_t)in[1], (int32_t)in[3], F(in, 5), F(in, 7), (int32_t)in[9]));
  return 2;
}

static int centre(const u32* in, u32* out) {
  for (int k = 0; k < 2; ++k) {
    float zoom = F(in, 4 + k), pos = F(in, 6 + k);
    float x = screen((int32_t)in[k], (int32_t)in[2 + k], zoom, pos, (int32_t)in[8 + k]);
    out[k] = fword(minf(maxf(pos + 192.0f - x, limit(zoom)), 0.0f));
  }
  return 2;
}

/* zoom[2], pos[2], target[2] */
static void settle_state(float* s) {
  for (int k = 0; k < 2; ++k) s[k] = maxf(minf(s[k], 3.5f), 1.0f);
  for (int k = 0; k < 2; ++k) s[4 + k] = minf(maxf(s[4 + k], limit(s[k])), 0.0f);
  for (int k = 0; k < 2; ++k) {
    if (s[2 + k] == s[4 + k]) continue;
    float d = fabsf(s[4 + k] - s[2 + k]);
    float speed = maxf(minf(d * 0.25f, 32.0f), 8.0f) * s[k];
    s[2 + k] = move_value(s[2 + k], s[4 + k], speed);
  }
  for (int k = 0; k < 2; ++k) s[2 + k] = minf(maxf(s[2 + k], limit(s[k])), 0.0f);
}

static int settle(const u32* in, u32* out) {
  float s[6];
  load(s, in, 6);
  settle_state(s);
  return put(out, s, 6);
}

static float length(float x, float y) { return sqrtf(fmaf(x, x, y * y)); }

static int pinch(const u32* in, u32* out) {
  int32_t size[2] = {(int32_t)in[0], (int32_t)in[1]};
  float s[6] = {F(in, 2), F(in, 3), F(in, 4), F(in, 5), 0.0f, 0.0f};
  float b0x = F(in, 6), b0y = F(in, 7), b1x = F(in, 8), b1y = F(in, 9);
  float c0x = F(in, 10), c0y = F(in, 11), c1x = F(in, 12), c1y = F(in, 13);
  float d0 = length(b1x - b0x, b1y - b0y);
  float d1 = length(c1x - c0x, c1y - c0y);
  float dz = (d1 - d0) * 0.01f;
  if (dz != 0.0f) {
    float mid[2] = {(c0x + c1x) * 0.5f, (c0y + c1y) * 0.5f};
    for (int k = 0; k < 2; ++k) {
      float c = maxf(minf(mid[k], 384.0f), 0.0f);
      float a = (c - s[2 + k]) / (s[k] * 384.0f / (float)size[k]);
      s[k] = maxf(minf(s[k] + dz, 3.5f), 1.0f);
      s[2 + k] = fmaf(-a, s[k] * 384.0f / (float)size[k], mid[k]);
    }
  }
  s[4] = s[2];
  s[5] = s[3];
  settle_state(s);
  return put(out, s, 6);
}

static const struct ref_entry kEntries[] = {{"point", point}, {"centre", centre}, {"settle", settle}, {"pinch", pinch}};

int main(void) { return ref_main_plain(kEntries, sizeof kEntries / sizeof kEntries[0]); }

/* Reference forms of the drawing object's circle, fan and ellipse vertices
 * and of the tint of a texture bound with a colour, written plainly in C from
 * their definitions and compiled for AArch64 (-O2 -ffp-contract=off; fmaf
 * where the drawing code fuses), so that the translated functions can be
 * compared with real AArch64 arithmetic bit for bit. The sine and cosine are
 * the game's table functions (ref_common.h).
 *
 * Input, one case a line, 32-bit words in hex (floats as their bits, ints as
 * two's complement):
 *   mem 317480 <721 words>                       the sine table
 *   loop cx cy r n                               DrawCircle: n vertices
 *   fan cx cy r n                                FillCircle: n + 2 vertices (n of 1 or more)
 *   ellipse cx cy rx ry start end n              FillEllipse: n + 2 vertices
 *   tint mode texblend e(4) col(4) mul(4) texadd(4) add(4)
 * Output, one line a case: the vertices' x, y, z; for a tint the blend flag,
 * the environment colour's r, g, b (0 without blending) and the colour. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ref_common.h"

static float T[721];
static float tab(int k) { return T[k]; }

static const float kDegToRad = 0.017453292f; /* 0x3C8EFA35 */
static const float kFanStep = 0.3926991f;    /* 0x3EC90FDB */

static u32 W(float f) {
  u32 w;
  memcpy(&w, &f, 4);
  return w;
}
static float Fw(u32 w) {
  float f;
  memcpy(&f, &w, 4);
  return f;
}

static int rim(u32* out, float a, float cx, float cy, float rx, float ry) {
  float c = tcos(a), s = tsin(a);
  out[0] = W(fmaf(c, rx, cx));
  out[1] = W(fmaf(s, ry, cy));
  out[2] = W(0.0f);
  return 3;
}

static int loop(const u32* in, u32* out) {
  float cx = (float)(int32_t)in[0], cy = (float)(int32_t)in[1], r = Fw(in[2]);
  int32_t n = (int32_t)in[3];
  float step = (360.0f / (float)n) * kDegToRad, a = 0.0f;
  int k = 0;
  for (int32_t i = 0; i < n; i++) {
    k += rim(out + k, a, cx, cy, r, r);
    a += step;
  }
  return k;
}

/* The closing vertex repeats the first rim vertex. */
static int close_fan(u32* out, int k) {
  memcpy(out + k, out + 3, 12);
  return k + 3;
}

static int fan(const u32* in, u32* out) {
  float cx = (float)(int32_t)in[0], cy = (float)(int32_t)in[1], r = Fw(in[2]);
  int32_t n = (int32_t)in[3];
  out[0] = W(cx);
  out[1] = W(cy);
  out[2] = W(0.0f);
  int k = 3;
  for (int32_t i = 0; i < n; i++) k += rim(out + k, (float)i * kFanStep, cx, cy, r, r);
  return close_fan(out, k);
}

static int ellipse(const u32* in, u32* out) {
  float cx = (float)(int32_t)in[0], cy = (float)(int32_t)in[1], rx = Fw(in[2]);
  float ry = (float)(int32_t)in[3];
  int32_t start = (int32_t)in[4], end = (int32_t)in[5], n = (int32_t)in[6];
  int32_t span = (int32_t)((u32)end - (u32)start);
  out[0] = W(cx);
  out[1] = W(cy);
  out[2] = W(0.0f);
  int k = 3;
  for (int32_t i = 0; i < n; i++) {
    int32_t d = start;
    if (n != 1) d = (int32_t)((u32)start + (u32)((int32_t)((u32)i * (u32)span) / (n - 1)));
    k += rim(out + k, kDegToRad * (float)d, cx, cy, rx, ry);
  }
  return close_fan(out, k);
}

/* MATH_MINF(a, b) and MATH_MAXF(a, b) as the game defines them. */
static float minf(float a, float b) { return a < b ? a : b; }
static float maxf(float a, float b) { return a > b ? a : b; }

static int tint(const u32* in, u32* out) {
  int32_t mode = (int32_t)in[0];
  int texblend = in[1] != 0;
  float e[4], col[4], mul[4], tadd[4], add[4];
  for (int i = 0; i < 4; i++) {
    e[i] = Fw(in[2 + i]);
    col[i] = Fw(in[6 + i]);
    mul[i] = Fw(in[10 + i]);
    tadd[i] = Fw(in[14 + i]);
    add[i] = Fw(in[18 + i]);
  }
  float m[3], c[3], sum[4];
  for (int i = 0; i < 3; i++) m[i] = col[i] * mul[i];
  float alpha = col[3] * mul[3];
  for (int i = 0; i < 4; i++) sum[i] = minf(1.0f, tadd[i] + add[i]);
  int blend = texblend;
  for (int i = 0; i < 3; i++) c[i] = m[i];
  if (mode == 1) {
    for (int i = 0; i < 3; i++) c[i] = minf(1.0f, fmaf(e[i], e[3], (1.0f - e[3]) * m[i]));
    blend = 1;
  } else if (mode == 2) {
    for (int i = 0; i < 3; i++) c[i] = maxf(1.0f, fmaf(e[i], e[3], m[i]));
    blend = 1;
  }
  out[0] = (u32)blend;
  for (int i = 0; i < 3; i++) out[1 + i] = blend ? W(c[i]) : 0;
  if (blend) {
    for (int i = 0; i < 3; i++) out[4 + i] = W(sum[i]);
  } else {
    for (int i = 0; i < 3; i++) out[4 + i] = W(m[i]);
  }
  out[7] = W(alpha);
  return 8;
}

static const struct ref_entry kEntries[] = {{"loop", loop}, {"fan", fan}, {"ellipse", ellipse}, {"tint", tint}};

/* Image bytes at an offset: only the sine table is read from the image. */
static void mem(const u32* words, int n) {
  if (n == 1 + 721 && words[0] == 0x317480u) memcpy(T, words + 1, sizeof T);
}

int main(void) {
  static u32 in[1024], out[1 << 16];
  return ref_main(kEntries, sizeof kEntries / sizeof kEntries[0], mem, in, 1024, out);
}

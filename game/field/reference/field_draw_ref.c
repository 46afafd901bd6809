/* Reference forms of the field drawing's arithmetic, written plainly in C
 * and compiled for AArch64 (-O2 -ffp-contract=off; fmaf for the fused
 * steps), so that the translated functions can be compared with real AArch64
 * arithmetic bit for bit.
 *
 * Input, one case a line, 32-bit words in hex:
 *   chip  cx cy (floats) ox oy r c n u v texture-width texture-height
 *   fade  model-view (16) projection (16) x y near fog-end view-point-w alpha
 *   band  h (float) scroll-y gw sine zoom map-height loops-y valid y
 * Output: chip: the quad's xl, xr, top, bottom, uL, uR, vT, vB; fade: the
 * drawn alpha's low byte; band: the percentage. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"

#define W fword

/* One run of n chips from image column u of image row v, at column c of
 * row r. */
static int chip(const u32* in, u32* out) {
  float cx = F(in, 0), cy = F(in, 1);
  int32_t ox = (int32_t)in[2], oy = (int32_t)in[3], r = (int32_t)in[4], c = (int32_t)in[5];
  int32_t n = (int32_t)in[6], u = (int32_t)in[7], v = (int32_t)in[8];
  float su = 1.0f / (float)(int32_t)in[9], sv = 1.0f / (float)(int32_t)in[10];
  float X0 = cx + (float)ox, Y0 = cy + (float)oy;
  float top = (float)(32 * r) - Y0, bottom = top + 32.0f;
  float xl = (float)(32 * c) - X0;
  float xr = fmaf(32.0f, (float)n, xl);
  float q[8] = {xl,
                xr,
                top,
                bottom,
                ((float)(32 * u) + 0.5f) * su,
                ((float)(32 * (u + n)) - 0.5f) * su,
                ((float)(32 * v) + 0.5f) * sv,
                ((float)(32 * v + 32) - 0.5f) * sv};
  return put(out, q, 8);
}

static float minf(float a, float b) { return a < b ? a : b; }
static float maxf(float a, float b) { return a > b ? a : b; }

/* The 3D view's depth fade of a chara drawn at (x, y). */
static int fade(const u32* in, u32* out) {
  float mv[16], pr[16];
  load(mv, in, 16);
  load(pr, in + 16, 16);
  float p[4] = {(float)(int32_t)in[32], (float)(int32_t)in[33], 0.0f, 1.0f}, e[4], q[4];
  float N = F(in, 34), Fe = F(in, 35), U = F(in, 36);
  int32_t alpha = (int32_t)in[37];
  for (int i = 0; i < 4; i++) e[i] = fmaf(mv[12 + i], p[3], fmaf(mv[8 + i], p[2], fmaf(mv[i], p[0], mv[4 + i] * p[1])));
  for (int i = 0; i < 4; i++) q[i] = fmaf(pr[12 + i], e[3], fmaf(pr[8 + i], e[2], fmaf(pr[i], e[0], pr[4 + i] * e[1])));
  float M1 = Fe + (U - Fe) * 0.5f;
  float M2 = N + (M1 - N) * 0.5f;
  float D = M1 - M2;
  float k = minf(maxf(q[3] - M2, 0.0f), D);
  int32_t a = (int32_t)(((D - k) / D) * (float)alpha);
  out[0] = (u32)a & 0xFF;
  return 1;
}

static int32_t idiv(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (a == INT32_MIN && b == -1) return a;
  return a / b;
}
static int32_t wrap_mul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
static int32_t wrap_add(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
static int32_t wrap_sub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
static int32_t irem(int32_t a, int32_t b) { return b == 0 ? a : wrap_sub(a, wrap_mul(idiv(a, b), b)); }

/* The fade band's percentage at row y. */
static int band(const u32* in, u32* out) {
  float H = F(in, 0);
  int32_t sy = (int32_t)in[1], gw = (int32_t)in[2], s = (int32_t)in[3], z = (int32_t)in[4];
  int32_t mh = (int32_t)in[5], loops = (int32_t)in[6], valid = (int32_t)in[7], y = (int32_t)in[8];
  int32_t Hi = (int32_t)H, hh = (int32_t)(0.5f * H), v = (int32_t)(H / 32.0f);
  int32_t base = wrap_add(hh, valid ? sy : 0);
  int32_t gs = wrap_mul(gw, s);
  int32_t t = wrap_add(wrap_add(wrap_add(hh, gw), wrap_add(gs, gs < 0 ? 1 : 0) >> 13), irem(Hi, 32));
  int32_t P = wrap_mul(wrap_add(wrap_add((v & 1) == 0 ? 16 : 0, t), 32), z) >> 12;
  int32_t Pr = wrap_mul(idiv(P, 32), 32);
  int32_t C = wrap_sub(wrap_sub(base, Pr), 32);
  int32_t D = wrap_sub(y, C);
  if (valid && loops) {
    int32_t span = wrap_mul(mh, 32);
    D = irem(wrap_add(D, span), span);
  }
  int32_t Fd = wrap_add(Pr, 32) >> 2;
  out[0] = (D < 0 || D >= Fd) ? 100u : (u32)idiv(wrap_mul(D, 100), Fd);
  return 1;
}

static const struct ref_entry kEntries[] = {{"chip", chip}, {"fade", fade}, {"band", band}};

int main(void) { return ref_main_plain(kEntries, sizeof kEntries / sizeof kEntries[0]); }

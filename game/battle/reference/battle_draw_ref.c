/* Reference form of the battle picture's arithmetic, written plainly in C and
 * compiled for AArch64 (-O2 -ffp-contract=off).
 *
 * "bg": the phase, its step count, the shake flags and offsets, the
 * background image's width and height. Output: the drawn rectangle's left,
 * top, right and bottom (floats) and its colour.
 * "digits": the object's x, y and status-point y, its width and height
 * (floats), the side, the count and the back-attack flag. Output: whether
 * the tens are drawn, the tens' x, the units' x, the y, the tens and units
 * (the tens' x and value 0 when they are not drawn).
 * "tint": the four tint floats. Output: the packed colour.
 * "flash": the entry step count. Output: the white flash's alpha.
 * "cursor": the battler id, its side, whether it is an enemy kept in place,
 * its box width, drawn x and y and home x and y (floats), the blink counter
 * and the mirrored flag. Output: the hand cursor's x and y (as floats) and
 * whether it is flipped.
 * "marker": the drawn x and y and the adjustment x and y (floats) and the
 * mirrored flag. Output: the marker's x and y (as floats) and whether it is
 * flipped. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"
#include "ref_ints.h"

static int32_t wdiv(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (a == INT32_MIN && b == -1) return a;
  return a / b;
}

static int bg(const u32* in, u32* out) {
  const int32_t phase = (int32_t)in[0], c = (int32_t)in[1];
  const int shaken = (in[2] & 1u) != 0;
  const float ox = shaken ? (float)(int32_t)in[3] : 0.0f, oy = shaken ? (float)(int32_t)in[4] : 0.0f;
  const float w = (float)(int32_t)in[5], h = (float)(int32_t)in[6];
  float s = 1.0f;
  u32 colour = 0xffffffffu;
  if (phase == 1) {
    float grow = (float)wsub(10, c) * 0.25f / 10.0f;
    if (grow < 0.0f) grow = 0.0f;
    if (grow > 0.25f) grow = 0.25f;
    s = 1.0f + grow;
    const int32_t g = wdiv(wmul(c, 128), 10);
    colour = g >= 128 ? 0xffffffffu : (0xffffff00u | (u32)wadd(128, g));
  }
  const float dw = (w + 4.0f) * s, dh = h * s;
  const float x = (float)f2i(0.5f * (640.0f - dw) + ox);
  const float y = (float)f2i(0.5f * (384.0f - dh) + oy);
  out[0] = fword(x);
  out[1] = fword(y);
  out[2] = fword(x + dw);
  out[3] = fword(y + dh);
  out[4] = colour;
  return 5;
}

static int digits(const u32* in, u32* out) {
  const float ox = F(in, 0), oy = F(in, 1), py = F(in, 2), width = F(in, 3), height = F(in, 4);
  const int32_t side = (int32_t)in[5], n = (int32_t)in[6];
  const int mirrored = in[7] != 0;
  int32_t x = f2i((float)f2i(ox) - width / 2.0f);
  int32_t y = f2i(oy + py - height / 2.0f);
  if (side == 1) {
    x = f2i((float)x + width / 2.0f - 16.0f);
    y = wsub(y, 16);
  }
  const int32_t tens = wrem(wdiv(n, 10), 10), units = wrem(n, 10);
  out[0] = tens > 0;
  out[1] = tens > 0 ? (u32)(mirrored ? wadd(x, 16) : x) : 0;
  out[2] = (u32)(mirrored ? x : wadd(x, 16));
  out[3] = (u32)y;
  out[4] = tens > 0 ? (u32)tens : 0;
  out[5] = (u32)units;
  return 6;
}

static int tint(const u32* in, u32* out) {
  u32 c = 0;
  for (int k = 0; k < 4; k++) c |= (u32)f2i(F(in, k) * 255.0f) << (24 - 8 * k);
  out[0] = c;
  return 1;
}

static int flash(const u32* in, u32* out) {
  int32_t a = wdiv(wmul(wsub(10, (int32_t)in[0]), 255), 10);
  if (a < 0) a = 0;
  if (a > 255) a = 255;
  out[0] = (u32)a;
  return 1;
}

static int cursor(const u32* in, u32* out) {
  const u32 id = in[0];
  const int enemy = in[1] != 0, kept = in[2] != 0;
  const float w = F(in, 3), dx = F(in, 4), dy = F(in, 5), hx = F(in, 6), hy = F(in, 7);
  const u32 counter = in[8];
  const int mirrored = in[9] != 0;
  int32_t x, y;
  if (enemy && kept) {
    x = wadd(f2i(hx), 8);
    y = f2i(hy);
  } else {
    int32_t width = f2i(w);
    if (width < 48) width = 48;
    int32_t left = f2i(dx - (float)wdiv(width, 2));
    if (left < 6) left = 6;
    y = f2i(dy);
    x = wadd(wadd(left, (int32_t)((counter + id) / 4 % 4)), enemy ? 8 : 0);
  }
  x = mirrored ? wsub(488, x) : wsub(x, 14);
  out[0] = fword((float)x);
  out[1] = fword((float)wsub(y, 12));
  out[2] = (u32)mirrored;
  return 3;
}

static int marker(const u32* in, u32* out) {
  const int mirrored = in[4] != 0;
  int32_t x = f2i(F(in, 0) + F(in, 2));
  const int32_t y = f2i(F(in, 1) + F(in, 3));
  if (mirrored) x = wsub(490, x);
  out[0] = fword((float)x);
  out[1] = fword((float)y);
  out[2] = (u32)mirrored;
  return 3;
}

static const struct ref_entry kEntries[] = {{"bg", bg},       {"digits", digits}, {"tint", tint},
                                            {"flash", flash}, {"cursor", cursor}, {"marker", marker}};

int main(void) { return ref_main_plain(kEntries, sizeof kEntries / sizeof kEntries[0]); }

/* Reference form of the screen filter's layer arithmetic, written plainly in
 * C and compiled for AArch64 (-O2 -ffp-contract=off), so that the translated
 * draw can be compared with real AArch64 arithmetic bit for bit.
 *
 * Input, one case a line, 32-bit words in hex:
 *   bands level colour
 *   circle level colour
 * Output: bands: the width and the second layer's edge colour; circle: the
 * first rim colour and the second one (0: no second layer). */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"

/* Truncation as the game's conversion does it: NaN 0, out of range saturated. */
static int32_t to_int(float v) {
  if (v != v) return 0;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return (int32_t)v;
}

/* The first layer's share s and the second layer's alpha. */
static float layers(const u32* in, int32_t* second) {
  float f = F(in, 0);
  u32 alpha = in[1] & 0xff;
  float s = f > 1.0f ? 1.0f : f;
  float over = f - 1.0f;
  float above = over > 0.0f ? over : 0.0f;
  float b = above < 1.0f ? above : 1.0f;
  int32_t a = b > 0.0f ? to_int(b * (float)alpha) : 0;
  *second = a >= 1 ? a : 0;
  return s;
}

static int bands(const u32* in, u32* out) {
  int32_t a;
  float s = layers(in, &a);
  out[0] = (u32)to_int(s * 320.0f);
  out[1] = a >= 1 ? (in[1] & 0xffffff00u) | (u32)a : 0;
  return 2;
}

static int circle(const u32* in, u32* out) {
  int32_t a;
  float s = layers(in, &a);
  out[0] = (in[1] & 0xffffff00u) | (u32)to_int((float)(in[1] & 0xff) * s);
  out[1] = a >= 1 ? (in[1] & 0xffffff00u) | (u32)a : 0;
  return 2;
}

static const struct ref_entry kEntries[] = {{"bands", bands}, {"circle", circle}};

int main(void) { return ref_main_plain(kEntries, sizeof kEntries / sizeof kEntries[0]); }

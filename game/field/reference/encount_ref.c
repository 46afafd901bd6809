/* Reference form of one frame of the encounter transition, written plainly
 * in C and compiled for AArch64 (-O2 -ffp-contract=off), so that the
 * translated draw can be compared with real AArch64 arithmetic bit for bit.
 * The sine is the game's table sine (ref_common.h).
 *
 * Input, one case a line, 32-bit words in hex:
 *   mem 317480 <721 words>          the sine table
 *   frame c L F B colour
 * Output: the map's scale and the drawing colour after the frame (the white
 * fill's, or `colour` when no fill is drawn). */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "ref_common.h"

static float T[721];
static float tab(int k) { return T[k]; }

/* 32-bit division toward zero; by zero 0, INT_MIN / -1 INT_MIN. */
static int32_t div32(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (a == INT32_MIN && b == -1) return INT32_MIN;
  return a / b;
}
static int32_t mul32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
static int32_t sub32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }

static int frame(const u32* in, u32* out) {
  int32_t c = (int32_t)in[0], L = (int32_t)in[1], F = (int32_t)in[2], B = (int32_t)in[3];
  u32 colour = in[4];
  float t = L == 0 ? 0.0f : (float)c / (float)L;
  int32_t angle = div32(mul32(c, 360), L);
  float s = eighths((float)angle * 8.0f);
  float scale = 1.0f + 0.6f * t + 0.8f * absf(s);
  if ((F & 8) != 0 && sub32(c, B) >= 1) {
    int32_t alpha = div32(mul32(sub32(c, B), 255), sub32(L, B));
    colour = 255u << 24 | 255u << 16 | 255u << 8 | (u32)alpha;
  }
  out[0] = fword(scale);
  out[1] = colour;
  return 2;
}

static const struct ref_entry kEntries[] = {{"frame", frame}};

static void mem(const u32* words, int n) {
  if (n == 1 + 721 && words[0] == 0x317480u) memcpy(T, words + 1, sizeof T);
}

int main(void) {
  static u32 in[1024], out[64];
  return ref_main(kEntries, sizeof kEntries / sizeof kEntries[0], mem, in, 1024, out);
}

/* Reference form of the slide pad's direction rules, written plainly in C
 * and compiled for AArch64 (-O2 -ffp-contract=off) with the C library's
 * atan2f, ceilf and sqrtf, so that the translated CalcDir and CalcSubDir can
 * be compared with real AArch64 arithmetic bit for bit; C's float-to-int
 * conversion is the processor's.
 *
 * Input, one case a line: "pad w h scale type dx dy", the pad image's width
 * and height, the scale and the finger's offset from the centre as float
 * bits, the pad type as an int, all in hex. Output, one line a case: the
 * direction code, the strength's bits (0 when none is written) and the
 * corner code, in hex. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static float from_bits(uint32_t w) {
  float f;
  memcpy(&f, &w, 4);
  return f;
}
static uint32_t bits(float f) {
  uint32_t w;
  memcpy(&w, &f, 4);
  return w;
}

static float length_sq(float x, float y) { return fmaf(x, x, y * y); }

static int32_t angle(float x, float y) {
  const float a = atan2f(x, y) * from_bits(0x42652EE1u);
  return ((int32_t)ceilf(a) + 360) % 360;
}

static int32_t direction(int32_t a) {
  if (a >= 316 || a <= 44) return 2;
  if (a <= 134) return 8;
  if (a <= 224) return 1;
  return 4;
}

static int32_t corner(int32_t a) {
  if (a >= 20 && a <= 70) return 10;
  if (a >= 110 && a <= 160) return 9;
  if (a >= 200 && a <= 250) return 5;
  if (a >= 290 && a <= 340) return 6;
  return 0;
}

int main(void) {
  char name[16];
  while (scanf("%15s", name) == 1) {
    uint32_t in[6];
    for (int k = 0; k < 6; ++k)
      if (scanf("%x", &in[k]) != 1) return 1;
    const float w = from_bits(in[0]), h = from_bits(in[1]), scale = from_bits(in[2]);
    const int32_t type = (int32_t)in[3];
    const float dx = from_bits(in[4]), dy = from_bits(in[5]);
    const float s = fminf(w, h), l2 = length_sq(dx, dy);
    const float t = fminf(w / 16.0f, h / 16.0f) / scale;
    int32_t code = 0;
    float strength = 0.0f;
    if (!(type == 2 && l2 >= s * s) && !(l2 < t * t)) {
      strength = sqrtf(l2) / (s / scale);
      code = direction(angle(dx, dy));
    }
    printf("%x %x %x\n", (uint32_t)code, bits(strength), (uint32_t)corner(angle(dx, dy)));
  }
  return 0;
}

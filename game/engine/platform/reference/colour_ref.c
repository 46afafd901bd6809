/* Reference forms of the engine's colour blends, written plainly in C from
 * their definitions and compiled for AArch64 (-O2 -ffp-contract=off; fmaf
 * where the blend fuses), so that the translated functions can be compared
 * with real AArch64 arithmetic bit for bit; C's float-to-int conversion is
 * the processor's (toward zero, saturating, 0 for a NaN).
 *
 * Input, one case a line: "lerp c1 c2 t" or "cross c1 c2 t s", 32-bit words
 * in hex (floats as their bits). Output, one line a case: the packed result
 * in hex. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef uint32_t u32;

static float F(u32 w) {
  float f;
  memcpy(&f, &w, 4);
  return f;
}
static int32_t channel(u32 c, int k) { return (int32_t)((c >> (24 - 8 * k)) & 0xff); }
static u32 limit(float v) {
  int32_t i = (int32_t)v;
  return (u32)(i < 0 ? 0 : i > 255 ? 255 : i);
}

static u32 lerp(u32 c1, u32 c2, float t) {
  u32 out = 0;
  for (int k = 0; k < 4; k++) {
    float a = (float)channel(c1, k), b = (float)channel(c2, k);
    out |= limit(fmaf(b - a, t, a)) << (24 - 8 * k);
  }
  return out;
}

static u32 cross(u32 c1, u32 c2, float t, float s) {
  float rest = (1.0f - t) - s;
  float w = (rest > 0.0f ? rest : 0.0f) / (1.0f - s);
  u32 out = 0;
  for (int k = 0; k < 4; k++) {
    float a = (float)channel(c1, k) * w;
    float b = (float)channel(c2, k) * t;
    out |= limit(a + b) << (24 - 8 * k);
  }
  return out;
}

int main(void) {
  char name[16];
  while (scanf("%15s", name) == 1) {
    u32 c1, c2, t, s = 0;
    if (scanf("%x %x %x", &c1, &c2, &t) != 3) return 1;
    if (strcmp(name, "cross") == 0) {
      if (scanf("%x", &s) != 1) return 1;
      printf("%x\n", cross(c1, c2, F(t), F(s)));
    } else {
      printf("%x\n", lerp(c1, c2, F(t)));
    }
  }
  return 0;
}

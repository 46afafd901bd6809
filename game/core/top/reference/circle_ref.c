/* Reference forms of the game's degree sine and cosine in units of 1/4096
 * and its integer square root, written plainly in C and compiled for AArch64
 * (-O2 -ffp-contract=off) with the C library's sinf, cosf and sqrtf, so that
 * the translated functions can be compared with real AArch64 arithmetic bit
 * for bit; C's float-to-int conversion is the processor's (toward zero,
 * saturating, 0 for a NaN).
 *
 * Input, one case a line: "sin w", "cos w" or "sqrt w", w the argument
 * register's 32-bit word in hex. Output, one line a case: the result word in
 * hex. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static int32_t circle(float (*fn)(float), int32_t degrees) {
  return (int32_t)(fn((float)degrees * 0.017453292f) * 4096.0f);
}

static int32_t root(int32_t n) { return n < 0 ? 0 : (int32_t)sqrtf((float)n); }

int main(void) {
  char name[16];
  while (scanf("%15s", name) == 1) {
    uint32_t w;
    if (scanf("%x", &w) != 1) return 1;
    int32_t d = (int32_t)w, r;
    if (strcmp(name, "sin") == 0)
      r = circle(sinf, d);
    else if (strcmp(name, "cos") == 0)
      r = circle(cosf, d);
    else
      r = root(d);
    printf("%x\n", (uint32_t)r);
  }
  return 0;
}

/* Reference form of the screen wipe's curtains, written plainly in C and
 * compiled for AArch64 (-O2 -ffp-contract=off), so that the translated
 * drawing can be compared with real AArch64 single-precision arithmetic bit
 * for bit; C's float-to-int conversion is the processor's (toward zero,
 * saturating, 0 for a NaN).
 *
 * Input, one case a line: "curtain p d", the progress and the duration as
 * 32-bit words in hex. Output, one line a case: the number of bands, then
 * the top and bottom y of each band in the order they are drawn (the top
 * block when drawn, the top edge band, the bottom block when drawn, the
 * bottom edge band), in hex. */
#include <stdint.h>
#include <stdio.h>

static int n;
static int32_t out[8];

static void band(int32_t y, int32_t h) {
  out[n++] = y;
  out[n++] = y + h;
}

int main(void) {
  char name[16];
  uint32_t pw, dw;
  while (scanf("%15s %x %x", name, &pw, &dw) == 3) {
    const int32_t p = (int32_t)pw, d = (int32_t)dw;
    n = 0;
    const float t = (float)p * 268.8f / (float)d;
    const int32_t m = (int32_t)(t - (268.8f - 192.0f));
    if (m >= 1) band(-1, m + 2);
    band(m - 1, 78);
    const int32_t v = (int32_t)((268.8f + 192.0f) - t);
    if (v <= 383) band(v - 1, 386 - v);
    band((int32_t)((float)v - (268.8f - 192.0f) - 1.0f), 78);
    printf("%x", (uint32_t)(n / 2));
    for (int i = 0; i < n; ++i) printf(" %x", (uint32_t)out[i]);
    printf("\n");
  }
  return 0;
}

/* Reference form of the bordered window's pulse, written plainly in C from
 * its definition and compiled for AArch64 (-O2 -ffp-contract=off; fmaf for
 * the one fused step), so that the translated drawing can be compared with
 * real AArch64 arithmetic bit for bit. The sine is the game's table sine
 * (ref_common.h).
 *
 * Input, one case a line, 32-bit words in hex:
 *   mem 317480 <721 words>          the sine table
 *   pulse n (saturation brightness) x 3
 * Output: the three colours' new saturation and brightness. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "ref_common.h"

static float T[721];
static float tab(int k) { return T[k]; }

static u32 W(float f) {
  u32 w;
  memcpy(&w, &f, 4);
  return w;
}

static int32_t capped(float v) {
  int32_t i = (int32_t)v;
  return i < 255 ? i : 255;
}

static int pulse(const u32* in, u32* out) {
  int32_t n = (int32_t)in[0];
  float s = eighths((float)((n % 30) * 6) * 8.0f);
  float fb = fmaf(0.9f, s, 0.4f);
  float t = 0.2f * s;
  float fs = t + 1.0f;
  for (int k = 0; k < 3; k++) {
    float sat = F(in, 1 + 2 * k), bri = F(in, 2 + 2 * k);
    out[2 * k] = W((float)capped(sat * fs));
    out[2 * k + 1] = W((float)capped(bri * fb));
  }
  return 6;
}

static const struct ref_entry kEntries[] = {{"pulse", pulse}};

static void mem(const u32* words, int n) {
  if (n == 1 + 721 && words[0] == 0x317480u) memcpy(T, words + 1, sizeof T);
}

int main(void) {
  static u32 in[1024], out[64];
  return ref_main(kEntries, sizeof kEntries / sizeof kEntries[0], mem, in, 1024, out);
}

/* Reference form of a player battler's idle sway, written plainly in C and
 * compiled for AArch64 (-O2 -ffp-contract=off): the box height scaled by
 * 1/8 and converted to int (truncating, saturating, 0 for NaN), the phase
 * from the battler's id and the blink counter (signed remainder), the bob
 * offset and the sway from the sine of that phase.
 *
 * Input, one case a line, 32-bit words in hex: height (float) id blink, then
 * the sines of the phases -19 ... 19 (ints). Output: the bob offset and the
 * sway. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"

static int sway(const u32* in, u32* out) {
  const float height = F(in, 0);
  const int32_t h = (int32_t)(height * 0.125f);
  const int32_t a = h < 6 ? h : 6;
  const int32_t t = (int32_t)(in[1] * 3u + in[2]);
  const int32_t r = t % 20;
  const int32_t s = (int32_t)in[3 + (r + 19)];
  out[0] = (u32)((8 * s + 2048) / 1024);
  out[1] = (u32)(((a * s) >> 8) - a - 3);
  return 2;
}

static const struct ref_entry kEntries[] = {{"sway", sway}};

int main(void) { return ref_main_plain(kEntries, sizeof kEntries / sizeof kEntries[0]); }

/* Reference form of an enemy battler's base position centred on its model,
 * written plainly in C and compiled for AArch64 (-O2 -ffp-contract=off): the
 * int-to-float conversion, half the model's width and height added, and the
 * float-to-int conversion (truncating, saturating, 0 for NaN).
 *
 * Input, one case a line, 32-bit words in hex: x y width height (x and y
 * ints, width and height floats). Output: the centred x and y. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"

static int centre(const u32* in, u32* out) {
  const int32_t x = (int32_t)in[0], y = (int32_t)in[1];
  const float w = F(in, 2), h = F(in, 3);
  out[0] = (u32)(int32_t)((float)x + 0.5f * w);
  out[1] = (u32)(int32_t)((float)y + 0.5f * h);
  return 2;
}

static const struct ref_entry kEntries[] = {{"centre", centre}};

int main(void) { return ref_main_plain(kEntries, sizeof kEntries / sizeof kEntries[0]); }

/* Reference form of a battler's walk length, written plainly in C and
 * compiled for AArch64 (-O2 -ffp-contract=off): the horizontal distance from
 * the model's x to the target x (float-to-int conversion truncating,
 * saturating, 0 for NaN), its magnitude (wrapping at the int minimum)
 * divided by 12 units a frame, and 0 when the model is placed at once.
 *
 * Input, one case a line, 32-bit words in hex: from (float), x (int).
 * Output: the walk's frames, 0 when placed. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"

static int frames(const u32* in, u32* out) {
  const float from = F(in, 0);
  const int32_t x = (int32_t)in[1];
  const int32_t dx = (int32_t)(from - (float)x);
  const int32_t mag = dx < 0 ? (int32_t)(0u - (uint32_t)dx) : dx;
  const int32_t n = mag / 12;
  out[0] = n > 0 ? (u32)n : 0u;
  return 1;
}

static const struct ref_entry kEntries[] = {{"frames", frames}};

int main(void) { return ref_main_plain(kEntries, sizeof kEntries / sizeof kEntries[0]); }

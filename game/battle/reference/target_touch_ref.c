/* Reference forms of target selection's touch boxes, written plainly in C and
 * compiled for AArch64 (-O2 -ffp-contract=off): a battler's depth key (the
 * lower edge of its image, truncating, saturating, 0 for NaN) and its touch
 * rectangle.
 *
 * Input, one case a line, 32-bit words in hex:
 *   key: y h id (floats, then an int); output the key.
 *   box: x y w h side mirrored (floats, then ints); output left, top, width
 *        and height as floats. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"

static u32 bits(float f) {
  u32 u;
  memcpy(&u, &f, 4);
  return u;
}

static int key(const u32* in, u32* out) {
  const float y = F(in, 0), h = F(in, 1);
  const int32_t id = (int32_t)in[2];
  out[0] = (u32)(int32_t)((y + h / 2.0f) * 100.0f + (float)id);
  return 1;
}

static int box(const u32* in, u32* out) {
  const float x = F(in, 0), y = F(in, 1), w = F(in, 2), h = F(in, 3);
  const float m = in[4] == 0 ? 40.0f : 4.0f;
  const float cx = in[5] != 0 ? 490.0f - x : x;
  out[0] = bits(cx - (w + m) / 2.0f);
  out[1] = bits(y - h / 2.0f);
  out[2] = bits(w + m);
  out[3] = bits(h);
  return 4;
}

static const struct ref_entry kEntries[] = {{"key", key}, {"box", box}};

int main(void) { return ref_main_plain(kEntries, sizeof kEntries / sizeof kEntries[0]); }

/* Reference forms of the enemies' screen boxes, written plainly in C and
 * compiled for AArch64 (-O2 -ffp-contract=off): the back-row test of two
 * enemies and an enemy's target sort key (float-to-int conversions
 * truncating, saturating, 0 for NaN).
 *
 * Input, one case a line, 32-bit words in hex:
 *   rows: xa ya wa ha xb yb wb hb (positions ints, sizes floats); output the
 *         two rows (A first).
 *   key: x y w h index; output the 64-bit key, low word first. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"

struct box {
  int32_t right, top, bottom;
};

static struct box box_of(int32_t x, int32_t y, float w, float h) {
  struct box b;
  b.right = (int32_t)(w * 0.5f + (float)x);
  b.top = (int32_t)((float)y - h * 0.5f);
  b.bottom = (int32_t)((float)b.top + h - 1.0f);
  return b;
}

static int behind(struct box a, struct box b) { return a.right < b.right && a.bottom > b.top && a.top < b.bottom; }

static int rows(const u32* in, u32* out) {
  const struct box a = box_of((int32_t)in[0], (int32_t)in[1], F(in, 2), F(in, 3));
  const struct box b = box_of((int32_t)in[4], (int32_t)in[5], F(in, 6), F(in, 7));
  out[0] = (u32)behind(a, b);
  out[1] = (u32)behind(b, a);
  return 2;
}

static int key(const u32* in, u32* out) {
  const int32_t x = (int32_t)in[0], y = (int32_t)in[1], i = (int32_t)in[4];
  const float w = F(in, 2), h = F(in, 3);
  const int32_t left = (int32_t)((float)x - w / 2.0f);
  const int32_t foot = (int32_t)((float)y + h / 2.0f);
  const int64_t k = (int32_t)(((uint32_t)left << 20) | ((uint32_t)foot << 8) | (uint32_t)(13 - i));
  out[0] = (u32)(uint64_t)k;
  out[1] = (u32)((uint64_t)k >> 32);
  return 2;
}

static const struct ref_entry kEntries[] = {{"rows", rows}, {"key", key}};

int main(void) { return ref_main_plain(kEntries, sizeof kEntries / sizeof kEntries[0]); }

/* Reference form of the boss death's dissolving rows, written plainly in C
 * and compiled for AArch64 (-O2 -ffp-contract=off): the fragment width from
 * the object's image width, the row's left edge and top from the object's
 * place, the drawn rectangle and the shake offset (float-to-int conversions
 * truncating, saturating, 0 for NaN), each fragment's size, texture
 * rectangle, position and velocity from its two draws, and the object's
 * place and rectangle after the row.
 *
 * Input, one case a line, 32-bit words in hex: image width, x, y, rect v,
 * rect width, rect height, offset x (floats), then for "fragment" the draws
 * of Rand(200) and Rand(300) and the fragment's index (ints).
 * Output: "fragment": width, height, u, v, uv width, uv height, x, y, z,
 * velocity x, velocity y; "row": y, rect v, rect height after the row. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"

static int fragment(const u32* in, u32* out) {
  const float image_w = F(in, 0), x = F(in, 1), y = F(in, 2), v = F(in, 3);
  const float w = F(in, 4), h = F(in, 5), offset_x = F(in, 6);
  const int32_t rx = (int32_t)in[7], ry = (int32_t)in[8], k = (int32_t)in[9];
  int32_t n = (int32_t)(image_w / 20.0f * 0.25f);
  if (n < 4) n = 4;
  const int32_t left = (int32_t)(x - w / 2.0f + offset_x);
  const float top = (float)(int32_t)(y - h / 2.0f);
  const int32_t a = (int32_t)((uint32_t)k * (uint32_t)n);
  const float r[11] = {(float)n,
                       4.0f,
                       (float)a,
                       v,
                       (float)n,
                       4.0f,
                       (float)(int32_t)((uint32_t)left + (uint32_t)a),
                       top,
                       0.0f,
                       (float)(int32_t)((uint32_t)-100 - (uint32_t)rx) / 100.0f,
                       (float)(int32_t)((uint32_t)-100 - (uint32_t)ry) / 100.0f};
  return put(out, r, 11);
}

static int row(const u32* in, u32* out) {
  const float y = F(in, 2), v = F(in, 3), h = F(in, 5);
  int32_t rest = (int32_t)(h - 4.0f);
  if (rest < 0) rest = 0;
  const float r[3] = {y + 2.0f, v + 4.0f, (float)rest};
  return put(out, r, 3);
}

static const struct ref_entry kEntries[] = {{"fragment", fragment}, {"row", row}};

int main(void) { return ref_main_plain(kEntries, sizeof kEntries / sizeof kEntries[0]); }

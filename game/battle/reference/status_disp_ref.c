/* Reference form of one battler's status display step, written plainly in C
 * and compiled for AArch64 (-O2 -ffp-contract=off): the lift and display
 * bits cleared, the float value's display bits for a player, and the bob of
 * a floating battler through the game's table sine.
 *
 * "mem 0 ..." hands the 65 entries of the quarter sine table (s16 each in a
 * word).
 * Input, one case a line, 32-bit words in hex: status word 1, status word 2,
 * side, the float value (+476), the icon-chosen byte (+1285), the model
 * height (float), the frame counter, the battler id, the display flags and
 * the bob level before. Output: the lift (float), the display flags and the
 * bob level after. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"
#include "ref_ints.h"

static int16_t quarter[65];

static void mem(const u32* words, int n) {
  for (int i = 1; i < n && i <= 65; i++) quarter[i - 1] = (int16_t)words[i];
}

/* The sine of an angle of 256 steps a turn, 256 for 1.0. */
static int32_t table_sin(int32_t angle) {
  int32_t r = wrem(wadd(angle, 256), 256);
  const int negative = r > 128;
  if (negative) r -= 128;
  const int32_t i = r <= 64 ? r : 128 - r;
  const int32_t v = i >= 0 && i <= 64 ? quarter[i] : 0;
  return negative ? -v : v;
}

static int status(const u32* in, u32* out) {
  const u32 s1 = in[0], s2 = in[1];
  const int32_t side = (int32_t)in[2], value = (int32_t)in[3];
  const int shown = (in[4] & 0xff) != 0;
  const float height = F(in, 5);
  const int32_t frames = (int32_t)in[6], id = (int32_t)in[7];
  u32 flags = in[8];
  int32_t bob = (int32_t)in[9];
  float lift = 0.0f;
  flags &= ~3u;
  if ((s1 & 0xc0u) == 0 && (s2 & (1u << 10)) == 0) {
    if ((s2 & 4u) != 0 && side == 0) flags = (flags & ~3u) | (u32)value;
    if ((s1 & (1u << 13)) != 0 && shown) {
      int32_t l = 0;
      if (side != 1) {
        int32_t t = f2i(0.125f * height);
        if (t > 6) t = 6;
        const int32_t w = wrem(wadd(frames, wmul(3, id)), 20);
        const int32_t angle = wmul(w, 256) / 20;
        const int32_t s = table_sin(angle);
        l = wsub(wsub(wmul(s, t) >> 8, t), 3);
        bob = wadd(wmul(8, s), 2048) / 1024;
      }
      lift = (float)l;
    }
  }
  memcpy(&out[0], &lift, 4);
  out[1] = flags;
  out[2] = (u32)bob;
  return 3;
}

static const struct ref_entry kEntries[] = {{"status", status}};

int main(void) {
  /* The table's line holds its offset and 65 words. */
  static u32 in[80], out[16];
  return ref_main(kEntries, sizeof kEntries / sizeof kEntries[0], mem, in, 80, out);
}

/* Reference form of the member screens' touch arithmetic, written plainly in
 * C from its definition and compiled for AArch64 (-O2 -ffp-contract=off), so
 * that the translated slide step and arrow test can be compared with real
 * AArch64 arithmetic bit for bit: the point differences converted to int
 * (toward zero, saturating, NaN 0) and the strict float comparisons.
 *
 * Input, one case a line, 32-bit words in hex:
 *   slide state offset dir start_x start_y x y held
 *     one step of the slide machine with touch 0 at (x, y)
 *   arrow x w y h sx sy
 *     a tap that went down at (sx, sy) on the member window (x, y, w, h)
 * Output: slide: the state, offset, direction and start point; arrow: -1,
 * 0 or +1. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"

static int32_t wadd(int32_t a, int32_t b) { return (int32_t)((u32)a + (u32)b); }
static int32_t wsub(int32_t a, int32_t b) { return (int32_t)((u32)a - (u32)b); }
static int32_t wmul(int32_t a, int32_t b) { return (int32_t)((u32)a * (u32)b); }
static int32_t wneg(int32_t a) { return (int32_t)(0u - (u32)a); }
static int32_t iabs(int32_t v) { return v < 0 ? wneg(v) : v; }
static int32_t idiv(int32_t a, int32_t b) { return b == 0 ? 0 : (a == INT32_MIN && b == -1) ? a : a / b; }

static int slide(const u32* in, u32* out) {
  int32_t state = (int32_t)in[0], offset = (int32_t)in[1], dir = (int32_t)in[2];
  float sx = F(in, 3), sy = F(in, 4), x = F(in, 5), y = F(in, 6);
  int held = in[7] != 0;
  switch (state) {
    case 0:
      if (held) {
        sx = x;
        sy = y;
        state = 1;
      }
      break;
    case 1:
      if (!held) {
        state = 0;
      } else {
        int32_t dx = iabs((int32_t)(x - sx)), dy = iabs((int32_t)(y - sy));
        if (dx > 7 || dy > 7) state = dx < dy ? 6 : 2;
      }
      break;
    case 2:
      offset = (int32_t)(x - sx);
      if (!held) {
        if (iabs(offset) <= 80) {
          state = 0;
          offset = 0;
        } else {
          dir = offset > 0 ? 1 : -1;
          state = 3;
        }
      }
      break;
    case 3:
      if (iabs(offset) < 640) {
        offset = wadd(offset, wmul(160, dir));
      } else {
        offset = wmul(640, dir);
        state = 4;
      }
      break;
    case 4:
      offset = wneg(offset);
      state = 5;
      break;
    case 5:
      offset = wadd(offset, wmul(160, dir));
      if (offset == 0) state = 0;
      break;
    case 6:
      if (!held) state = 0;
      break;
    default:
      break;
  }
  out[0] = (u32)state;
  out[1] = (u32)offset;
  out[2] = (u32)dir;
  out[3] = fword(sx);
  out[4] = fword(sy);
  return 5;
}

static int arrow(const u32* in, u32* out) {
  int32_t x = (int32_t)in[0], w = (int32_t)in[1], y = (int32_t)in[2], h = (int32_t)in[3];
  float sx = F(in, 4), sy = F(in, 5);
  int32_t cy = wadd(y, idiv(h, 2)), d = 0;
  if ((float)wsub(cy, 12) < sy && sy < (float)wadd(cy, 12)) {
    int32_t right = wadd(x, w);
    if ((float)wadd(x, 2) < sx && sx < (float)wadd(x, 26))
      d = -1;
    else if ((float)wsub(right, 26) < sx && sx < (float)wsub(right, 2))
      d = 1;
  }
  out[0] = (u32)d;
  return 1;
}

static const struct ref_entry kEntries[] = {{"slide", slide}, {"arrow", arrow}};
int main(void) { return ref_main_plain(kEntries, sizeof kEntries / sizeof kEntries[0]); }

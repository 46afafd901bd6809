/* Reference form of the item list's cell geometry, written plainly in C
 * from its definition and compiled for AArch64, so that the translated
 * cell loop can be compared with the processor's own 32-bit arithmetic:
 * the divisions truncate toward zero and give 0 for a zero divisor, the
 * products and sums wrap.
 *
 * Input, one case a line, 32-bit words in hex:
 *   cells rx ry rh row_add scroll_pos row_height
 *     the list window's x, y and height, the rows added to the lists, the
 *     scroll offset and row height
 *   blink count
 *     the blinking cursor's alpha at a mode count
 * Output: cells: each cell's window x, y and height (none when the count
 * is not positive); blink: the alpha. */
#include <stdint.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"

static int32_t wadd(int32_t a, int32_t b) { return (int32_t)((u32)a + (u32)b); }
static int32_t wsub(int32_t a, int32_t b) { return (int32_t)((u32)a - (u32)b); }
static int32_t wmul(int32_t a, int32_t b) { return (int32_t)((u32)a * (u32)b); }
/* AArch64's sdiv: 0 for a zero divisor, INT_MIN / -1 is INT_MIN. */
static int32_t sdiv(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (a == INT32_MIN && b == -1) return a;
  return a / b;
}

enum { kMaxCells = 40 };

static int cells(const u32* in, u32* out) {
  int32_t rx = (int32_t)in[0], ry = (int32_t)in[1], rh = (int32_t)in[2], add = (int32_t)in[3];
  int32_t pos = (int32_t)in[4], row_height = (int32_t)in[5];
  int32_t h = sdiv(wsub(rh, 4), wadd(add, 6));
  int32_t first = sdiv(pos, row_height);
  int32_t shift = wsub(wmul(first, row_height), pos);
  int32_t count = wmul(2, wadd(add, 7));
  int n = 0;
  for (int32_t k = 0; k < count && k < kMaxCells; ++k) {
    int32_t x = wadd(rx, 294 * (k & 1));
    int32_t y = wadd(wadd(ry, wmul(h, k / 2)), shift);
    out[n++] = (u32)wadd(x, 2);
    out[n++] = (u32)wadd(y, 2);
    out[n++] = (u32)h;
  }
  return n;
}

static int blink(const u32* in, u32* out) {
  out[0] = (u32)(wadd(wmul((int32_t)in[0], 128), 64) & 255);
  return 1;
}

static const struct ref_entry kEntries[] = {{"cells", cells}, {"blink", blink}};

int main(void) {
  static u32 in[64], out[3 * kMaxCells];
  return ref_main(kEntries, sizeof kEntries / sizeof kEntries[0], ref_no_memory, in, 64, out);
}

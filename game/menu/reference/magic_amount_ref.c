/* Reference form of the menu magic's restore amount before its split and
 * variance, written plainly in C from its definition and compiled for
 * AArch64, so that the translated fixed point can be compared with the
 * processor's own 32-bit arithmetic: the products wrap, the division by 9
 * truncates toward zero and the shift is arithmetic.
 *
 * Input, one case a line, 32-bit words in hex:
 *   amount formula level stat m p
 *     level as shown (the record's level byte + 1), stat the caster's stat
 *     the formula reads (formulas 1 and 2), m and p the record's values
 * Output: the HP a member at 0 of INT_MAX HP gets: B, or 0 for a negative
 * B. */
#include <stdint.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"

static int32_t wadd(int32_t a, int32_t b) { return (int32_t)((u32)a + (u32)b); }
static int32_t wmul(int32_t a, int32_t b) { return (int32_t)((u32)a * (u32)b); }

static int32_t limit_adjust(int32_t v) { return v < 100 ? v : 100 + (v - 100) / 2; }

static int amount(const u32* in, u32* out) {
  int32_t formula = (int32_t)in[0], level = (int32_t)in[1], stat = (int32_t)in[2];
  int32_t m = (int32_t)in[3], p = (int32_t)in[4];
  int32_t b;
  if (formula == 6) {
    b = wmul(m, p);
  } else {
    int32_t a = formula == 1 || formula == 2 ? wmul(2, limit_adjust(stat)) : 2;
    int32_t scale = wadd(wmul(wadd(level, a), 256) / 9, 256);
    b = wmul(wmul(m > 1 ? m : 1, p), scale) >> 8;
  }
  out[0] = (u32)(b > 0 ? b : 0);
  return 1;
}

static const struct ref_entry kEntries[] = {{"amount", amount}};

int main(void) { return ref_main_plain(kEntries, sizeof kEntries / sizeof kEntries[0]); }

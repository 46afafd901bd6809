/* CalcElementPoint's reference form (in sixteenths, 16 normal): the field
 * element's rate, the weak, resist, immune and absorb words of the target
 * and its element shift of mode 1-4, which marks status word 3 bit 12
 * (*status2) when it acts. Shared by the battle rules' reference forms. */
#ifndef ELEMENT_POINT_REF_H
#define ELEMENT_POINT_REF_H

#include <stdint.h>

struct element_target {
  uint32_t weak, resist, immune, absorb;
  uint32_t status1;  /* status word 2: bit 22 the shift */
  uint32_t* status2; /* status word 3 */
  int32_t shift_mode;
  uint32_t shift_elements;
};

static int32_t element_point_ref(int32_t field_time, uint32_t field_element, int32_t field_rate,
                                 const struct element_target* t, uint32_t e) {
  int32_t p = 16;
  if (field_time > 0 && (field_element & e)) p = field_rate * 16 / 100;
  const int shift = (t->status1 >> 22) & 1u;
  const int hit = (t->shift_elements & e) != 0;
  const int32_t m = t->shift_mode;
#define SHIFT(k) (shift && m == (k) && hit && (*t->status2 |= 0x1000u, 1))
  if (SHIFT(1)) {
    p = p * 24 / 16;
    goto resist;
  }
  if (t->weak & e) p = p * 24 / 16;
  if (SHIFT(2)) {
    p = p / 2;
    goto immune;
  }
resist:
  if (t->resist & e) p = p / 2;
  if (SHIFT(3)) {
    p = 0;
    goto absorb;
  }
immune:
  if (t->immune & e) p = 0;
  if (SHIFT(4)) return -p;
absorb:
  return (t->absorb & e) ? -p : p;
#undef SHIFT
}

#endif

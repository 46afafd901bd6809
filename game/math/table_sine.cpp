// Sin and Cos from the 1/8-degree sine table of the library image.
#include "game/math/table_sine.h"

#include "game/math/guest_math.h"
#include "game/math/table_sine.guest.h"
#include "runtime/arith.h"

namespace gmath {

float sine_table(int k) { return ldf(guest_image_addr(kSineTableOffset + 4ull * static_cast<uint32_t>(k))); }

int32_t angle_to_step(float u) {
  const int32_t i = arm::f2i(u);
  int32_t a = arm::rem(i, kStepsPerTurn);
  if (a < 0) a += kStepsPerTurn;
  return a;
}

float sine_of_step(int32_t a) {
  if (a <= 720) return sine_table(a);
  if (a <= 1440) return sine_table(1440 - a);
  if (a <= 2159) return neg(sine_table(a - 1440));
  return neg(sine_table(kStepsPerTurn - a));
}

float sine_eighths(float u) { return sine_of_step(angle_to_step(u)); }

float table_sin(float radians) {
  const float d = radians * rad_to_deg();
  return sine_eighths(d * 8.0f);
}

float table_cos(float radians) {
  float e = radians * neg(rad_to_deg());
  e = e + 90.0f;
  return sine_eighths(e * 8.0f);
}

}  // namespace gmath

using namespace gmath;

GUEST_FUNCTION(Sin, 0x364950, "Sin") { ret_float(ctx, table_sin(s(ctx, 0))); }
GUEST_FUNCTION(Cos, 0x364a00, "Cos") { ret_float(ctx, table_cos(s(ctx, 0))); }

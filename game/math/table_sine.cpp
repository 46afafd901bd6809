// Sin and Cos from the 1/8-degree sine table of the library image.
#include "game/math/table_sine.h"

#include "game/math/guest_math.h"
#include "game/math/table_sine.guest.h"
#include "runtime/arith.h"

namespace gmath {

float sine_table(int k) {
  return guest_read<float>(guest_image_addr(kSineTableOffset + 4ull * static_cast<uint32_t>(k)));
}

int32_t angle_to_step(float u) {
  // The conversion comes first and drops the fraction towards zero, so -0.9 becomes step 0, not
  // 2879. The remainder keeps the sign of i: -720 stays -720 and the added turn makes it 2160.
  const int32_t i = arm::f2i(u);
  int32_t a = arm::rem(i, kStepsPerTurn);
  if (a < 0) a += kStepsPerTurn;
  return a;
}

float sine_of_step(int32_t a) {
  // Step 1440 falls in the second quarter and reads entry 0 unnegated; the negative half starts at
  // 1441 with entry 1. Step 2640 reads entry 240, negated.
  if (a <= 720) return sine_table(a);
  if (a <= 1440) return sine_table(1440 - a);
  if (a <= 2159) return neg(sine_table(a - 1440));
  return neg(sine_table(kStepsPerTurn - a));
}

float sine_eighths(float u) { return sine_of_step(angle_to_step(u)); }
float sine_degrees(float d) { return sine_eighths(d * 8.0f); }
float cosine_degrees(float d) { return sine_degrees(90.0f - d); }

float table_sin(float radians) { return sine_degrees(radians * rad_to_deg()); }

// -(radians * 57.29578) + 90, as the game adds it.
float table_cos(float radians) { return sine_degrees(radians * neg(rad_to_deg()) + 90.0f); }

}  // namespace gmath

using namespace gmath;

GUEST_FUNCTION(Sin, 0x364950, "Sin") { guest_return_float(ctx, table_sin(guest_float(ctx, 0))); }
GUEST_FUNCTION(Cos, 0x364a00, "Cos") { guest_return_float(ctx, table_cos(guest_float(ctx, 0))); }

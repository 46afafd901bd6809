// The engine's small min/max/abs helpers (MATH_MIN ... MATH_ABSF), which the
// math library and the colour code call as ordinary guest functions.
#include "game/math/guest_math.h"
#include "game/math/math_helpers.guest.h"

using namespace gmath;

GUEST_FUNCTION(MATH_MIN, 0x380664, "MATH_MIN(int, int)") {
  const int32_t a = guest_int(ctx, 0), b = guest_int(ctx, 1);
  guest_return_word(ctx, static_cast<uint32_t>(a < b ? a : b));
}

GUEST_FUNCTION(MATH_MAX, 0x380670, "MATH_MAX(int, int)") {
  const int32_t a = guest_int(ctx, 0), b = guest_int(ctx, 1);
  guest_return_word(ctx, static_cast<uint32_t>(a > b ? a : b));
}

// b on a tie and whenever either is NaN.
GUEST_FUNCTION(MATH_MINF, 0x380688, "MATH_MINF(float, float)") {
  const float a = guest_float(ctx, 0), b = guest_float(ctx, 1);
  guest_return_float(ctx, a < b ? a : b);
}

GUEST_FUNCTION(MATH_MAXF, 0x380694, "MATH_MAXF(float, float)") {
  const float a = guest_float(ctx, 0), b = guest_float(ctx, 1);
  guest_return_float(ctx, a > b ? a : b);
}

// a when a > -a, else -a: +0.0 gives -0.0, and a NaN has its sign flipped.
GUEST_FUNCTION(MATH_ABSF, 0x3806a0, "MATH_ABSF(float)") {
  const float a = guest_float(ctx, 0);
  const float m = neg(a);
  guest_return_float(ctx, a > m ? a : m);
}

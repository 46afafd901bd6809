// Guest calls of the engine's min/max/abs helpers from translated code,
// made through the caller's guest stack frame.
#pragma once

#include "game/math/guest_math.h"
#include "game/math/math_helpers.guest.h"
#include "runtime/guest_frame.h"

namespace gmath {

// The argument and the result share s0, so the result is read before another call can replace it.
// An input of +0.0 comes back as -0.0.
inline float call_absf(GuestFrame& frame, GuestContext* ctx, float a) {
  guest_set_float(ctx, 0, a);
  frame.call(MATH_ABSF);
  return guest_float(ctx, 0);
}
// Argument order matters: a tie or a NaN gives b, so call_minf(NaN, 1) is 1 but call_minf(1, NaN)
// is NaN.
inline float call_minf(GuestFrame& frame, GuestContext* ctx, float a, float b) {
  guest_set_float(ctx, 0, a);
  guest_set_float(ctx, 1, b);
  frame.call(MATH_MINF);
  return guest_float(ctx, 0);
}
// Also gives b on a tie or a NaN.
inline float call_maxf(GuestFrame& frame, GuestContext* ctx, float a, float b) {
  guest_set_float(ctx, 0, a);
  guest_set_float(ctx, 1, b);
  frame.call(MATH_MAXF);
  return guest_float(ctx, 0);
}
// The casts keep the bit pattern, so -1 travels as 0xffffffff and compares as signed again.
inline int32_t call_min(GuestFrame& frame, GuestContext* ctx, int32_t a, int32_t b) {
  guest_set_word(ctx, 0, static_cast<uint32_t>(a));
  guest_set_word(ctx, 1, static_cast<uint32_t>(b));
  frame.call(MATH_MIN);
  return guest_int(ctx, 0);
}
inline int32_t call_max(GuestFrame& frame, GuestContext* ctx, int32_t a, int32_t b) {
  guest_set_word(ctx, 0, static_cast<uint32_t>(a));
  guest_set_word(ctx, 1, static_cast<uint32_t>(b));
  frame.call(MATH_MAX);
  return guest_int(ctx, 0);
}

}  // namespace gmath

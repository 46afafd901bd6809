// The engine's utility functions that the math library does not hold
// (MATH_MIN, MATH_MAX, MATH_MINF, MATH_MAXF and MATH_ABSF are in
// game/math/math_helpers.cpp): the integer and double absolute values and the
// string copy through which the game stores a C string as its text.
#include <bit>

#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/utility.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

// -a when a < 0: the most negative int comes back unchanged.
GUEST_NAMED(MATH_ABS, "MATH_ABS(int)") {
  const int32_t a = guest_int(ctx, 0);
  guest_return_word(ctx, static_cast<uint32_t>(a < 0 ? arm::neg(a) : a));
}

// x when x > -x, else -x: a zero and a NaN come back with their sign flipped.
GUEST_NAMED(MATH_ABSD, "MATH_ABSD(double)") {
  const double x = guest_double(ctx, 0);
  const double m = std::bit_cast<double>(std::bit_cast<uint64_t>(x) ^ 0x8000000000000000ull);
  guest_return_double(ctx, x > m ? x : m);
}

// A new copy in the current memory-list type; the game's text is already
// UTF-8, so nothing is converted.
GUEST_NAMED(ChangeFormatCStringToUTF8NS, "ChangeFormatCStringToUTF8NS(char const*)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t text = guest_pointer(ctx, 0);
  const uint64_t n = engine::call_strlen(frame, ctx, text) + 1;
  guest_set_word(ctx, 0, static_cast<uint32_t>(n));
  frame.call(MALLOC_);
  const uint64_t copy = guest_pointer(ctx, 0);
  engine::call_strcpy(frame, ctx, copy, text);
  guest_return_pointer(ctx, copy);
}

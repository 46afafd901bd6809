// Arithmetic as the game's processor (AArch64) does it, where x86-64 differs:
// float-to-integer conversion truncates, saturates and gives 0 for NaN;
// integer division by zero gives 0 and INT_MIN / -1 gives INT_MIN; a
// remainder by zero gives the dividend; signed arithmetic wraps.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace arm {

// Float or double to an integer type (FCVTZS / FCVTZU).
template <typename I, typename F>
constexpr I to_int(F value) {
  static_assert(std::is_integral_v<I> && std::is_floating_point_v<F>);
  if (value != value) return 0;
  constexpr I lo = std::numeric_limits<I>::min();
  constexpr I hi = std::numeric_limits<I>::max();
  if (value <= static_cast<F>(lo)) return lo;
  // static_cast<F>(hi) rounds up to 2^N for wide types: anything at or above it saturates.
  if (value >= static_cast<F>(hi)) return hi;
  return static_cast<I>(value);  // truncates toward zero, in range
}

inline int32_t f2i(float v) { return to_int<int32_t>(v); }
inline uint32_t f2u(float v) { return to_int<uint32_t>(v); }
inline int64_t f2l(float v) { return to_int<int64_t>(v); }
inline int32_t d2i(double v) { return to_int<int32_t>(v); }
inline int64_t d2l(double v) { return to_int<int64_t>(v); }

// SDIV / UDIV.
template <typename I>
constexpr I div(I a, I b) {
  static_assert(std::is_integral_v<I>);
  if (b == 0) return 0;
  if constexpr (std::is_signed_v<I>) {
    if (a == std::numeric_limits<I>::min() && b == -1) return a;
  }
  return a / b;
}

// a - (a / b) * b with the division above (the MSUB sequence the compiler emits).
template <typename I>
constexpr I rem(I a, I b) {
  static_assert(std::is_integral_v<I>);
  if (b == 0) return a;
  if constexpr (std::is_signed_v<I>) {
    if (b == -1) return 0;
  }
  return a % b;
}

// Wrapping signed arithmetic. The operands are widened to at least unsigned
// int, so that types narrower than int do not promote to (overflowing) int.
template <typename I>
using wrap_t = std::common_type_t<std::make_unsigned_t<I>, unsigned>;

template <typename I>
constexpr I add(I a, I b) {
  using U = wrap_t<I>;
  return static_cast<I>(static_cast<U>(a) + static_cast<U>(b));
}
template <typename I>
constexpr I sub(I a, I b) {
  using U = wrap_t<I>;
  return static_cast<I>(static_cast<U>(a) - static_cast<U>(b));
}
template <typename I>
constexpr I mul(I a, I b) {
  using U = wrap_t<I>;
  return static_cast<I>(static_cast<U>(a) * static_cast<U>(b));
}
template <typename I>
constexpr I neg(I a) {
  return sub<I>(0, a);
}

// Shifts with the count taken modulo the width; right shifts of signed
// values are arithmetic.
template <typename I>
constexpr I shl(I a, unsigned n) {
  using U = std::make_unsigned_t<I>;
  return static_cast<I>(static_cast<U>(a) << (n % (sizeof(I) * 8)));
}
template <typename I>
constexpr I shr(I a, unsigned n) {
  return static_cast<I>(a >> (n % (sizeof(I) * 8)));
}

}  // namespace arm

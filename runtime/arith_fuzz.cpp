// Checks the processor-arithmetic helpers against wide reference arithmetic
// on arbitrary operands (and lets the sanitizers watch for undefined
// behaviour inside them).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/arith.h"

namespace {

template <typename I>
I reference_to_int(long double v) {
  if (std::isnan(v)) return 0;
  long double t = std::trunc(v);
  if (t <= static_cast<long double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  if (t >= static_cast<long double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  return static_cast<I>(t);
}

void check(bool ok) {
  if (!ok) std::abort();
}

template <typename I>
void check_division(I a, I b) {
  I q = arm::div(a, b);
  I r = arm::rem(a, b);
  // The remainder is what the MSUB after the division leaves, for every pair.
  check(arm::add(arm::mul(q, b), r) == a);
  if (b == 0) {
    check(q == 0 && r == a);
  } else if constexpr (std::is_signed_v<I>) {
    if (!(a == std::numeric_limits<I>::min() && b == -1))
      check(q == a / b && r == a % b);
    else
      check(q == a && r == 0);
  } else {
    check(q == a / b && r == a % b);
  }
}

template <typename T>
T take(const uint8_t*& data, size_t& size) {
  T v{};
  size_t n = size < sizeof(T) ? size : sizeof(T);
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  float f = take<float>(data, size);
  double d = take<double>(data, size);
  int32_t a = take<int32_t>(data, size), b = take<int32_t>(data, size);
  int64_t la = take<int64_t>(data, size), lb = take<int64_t>(data, size);
  unsigned n = take<uint8_t>(data, size);

  check(arm::f2i(f) == reference_to_int<int32_t>(f));
  check(arm::f2u(f) == reference_to_int<uint32_t>(f));
  check(arm::f2l(f) == reference_to_int<int64_t>(f));
  check(arm::d2i(d) == reference_to_int<int32_t>(d));
  check(arm::d2l(d) == reference_to_int<int64_t>(d));

  check_division<int32_t>(a, b);
  check_division<uint32_t>(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
  check_division<int64_t>(la, lb);
  check_division<uint64_t>(static_cast<uint64_t>(la), static_cast<uint64_t>(lb));

  // Arithmetic right shift is floor division by a power of two.
  unsigned k = n % 32;
  check(arm::shr(a, n) == static_cast<int32_t>(std::floor(static_cast<long double>(a) / std::ldexp(1.0L, k))));
  check(arm::shl(a, n) == static_cast<int32_t>(static_cast<uint32_t>(a) << k));
  return 0;
}

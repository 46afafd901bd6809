/*
 * Checks the arm helpers at the edges where plain C++ would be undefined or x86-64 would answer
 * differently: saturation, NaN, zero divisors, overflow and oversized shift counts. Conversions
 * and divisions run mostly from tables, while the narrow-type cases are static assertions that
 * fail the build instead of the test run.
 */
#include "runtime/arith.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(ArithTest, FloatToInt32) {
  struct Case {
    float in;
    int32_t out;
  } cases[] = {
      {0.0f, 0},
      {-0.0f, 0},
      {1.9f, 1},
      {-1.9f, -1},
      {kNaN, 0},
      {3e9f, 2147483647},
      {-3e9f, INT32_MIN},
      {kInf, 2147483647},
      {-kInf, INT32_MIN},
      {2147483520.0f, 2147483520},  // largest float below 2^31
      {2147483648.0f, 2147483647},
      {-2147483648.0f, INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(arm::f2i(c.in), c.out) << c.in;
}

TEST(ArithTest, FloatToOtherTypes) {
  EXPECT_EQ(arm::f2u(-1.0f), 0u);
  EXPECT_EQ(arm::f2u(5e9f), 4294967295u);
  EXPECT_EQ(arm::f2u(kNaN), 0u);
  // This is 2^32 - 256, the largest float below 2^32, so it must convert exactly and not saturate.
  EXPECT_EQ(arm::f2u(4294967040.0f), 4294967040u);
  EXPECT_EQ(arm::f2l(1e19f), INT64_MAX);
  EXPECT_EQ(arm::f2l(-1e19f), INT64_MIN);
  EXPECT_EQ(arm::d2i(-2147483648.9), INT32_MIN);
  // A double holds 2147483647 exactly, so the upper bound is not rounded here and the value
  // saturates just above it.
  EXPECT_EQ(arm::d2i(2147483647.9), 2147483647);
  EXPECT_EQ(arm::d2i(std::nan("")), 0);
  EXPECT_EQ(arm::d2l(9.3e18), INT64_MAX);
  EXPECT_EQ(arm::to_int<int16_t>(40000.0f), 32767);
  EXPECT_EQ(arm::to_int<uint8_t>(-3.0f), 0);
}

TEST(ArithTest, DivisionAndRemainder) {
  struct Case {
    int32_t a, b, q, r;
  } cases[] = {
      {7, 2, 3, 1},
      {-7, 2, -3, -1},
      {7, -2, -3, 1},
      {7, 0, 0, 7},
      {0, 0, 0, 0},
      {INT32_MIN, -1, INT32_MIN, 0},
      {INT32_MIN, 1, INT32_MIN, 0},
      {-1, INT32_MIN, 0, -1},
  };
  for (const Case& c : cases) {
    // Quotient and remainder are checked as a pair: -7 / 2 truncates to -3, which leaves -7 - (-3
    // * 2) = -1.
    EXPECT_EQ(arm::div(c.a, c.b), c.q) << c.a << " / " << c.b;
    EXPECT_EQ(arm::rem(c.a, c.b), c.r) << c.a << " % " << c.b;
  }
  EXPECT_EQ(arm::div<int64_t>(INT64_MIN, -1), INT64_MIN);
  EXPECT_EQ(arm::div<uint32_t>(10u, 0u), 0u);
  EXPECT_EQ(arm::rem<uint32_t>(10u, 0u), 10u);
}

TEST(ArithTest, WrappingAndShifts) {
  EXPECT_EQ(arm::add<int32_t>(INT32_MAX, 1), INT32_MIN);
  EXPECT_EQ(arm::sub<int32_t>(INT32_MIN, 1), INT32_MAX);
  EXPECT_EQ(arm::mul<int32_t>(0x10000, 0x10000), 0);
  // The product is -3221225472; adding 2^32 gives 1073741824, which is 0x40000000.
  EXPECT_EQ(arm::mul<int32_t>(-3, 0x40000000), 0x40000000);
  EXPECT_EQ(arm::neg<int32_t>(INT32_MIN), INT32_MIN);
  EXPECT_EQ(arm::shl<int32_t>(1, 33), 2);
  EXPECT_EQ(arm::shr<int32_t>(-8, 1), -4);
  // The count is taken modulo 32, so 33 shifts by 1.
  EXPECT_EQ(arm::shr<int32_t>(-8, 33), -4);
  EXPECT_EQ(arm::shr<uint32_t>(0x80000000u, 31), 1u);
}

// Types narrower than int wrap as well; evaluated at compile time, where an
// overflow of the promoted int would be an error.
static_assert(arm::mul<int16_t>(-1, -1) == 1);
// 65535 * 65535 is 0xfffe0001, too large for int; its low 16 bits are 1.
static_assert(arm::mul<uint16_t>(0xffff, 0xffff) == 1);
static_assert(arm::mul<int8_t>(-128, -128) == 0);
static_assert(arm::add<int16_t>(INT16_MAX, 1) == INT16_MIN);
static_assert(arm::sub<int16_t>(INT16_MIN, 1) == INT16_MAX);

}  // namespace

/*
 * Checks the integer and float min, max and absolute-value helpers by loading guest registers,
 * calling the function directly and reading the result register back. Each test walks a table of
 * cases chosen for signed limits, ties, signed zeros and NaNs. Float results are compared by bit
 * pattern, since == would accept the wrong zero and reject every NaN.
 */
#include "game/math/math_helpers.guest.h"
#include "game/math/math_test_support.h"

namespace mathtest {
namespace {

class MathHelpersTest : public MathTest {};

TEST_F(MathHelpersTest, IntMinMax) {
  struct Case {
    GuestFn fn;
    int32_t a, b, want;
  } cases[] = {
      {MATH_MIN, 1, 2, 1},           {MATH_MIN, 2, 1, 1},
      {MATH_MIN, -1, 1, -1},         {MATH_MIN, INT32_MIN, INT32_MAX, INT32_MIN},
      {MATH_MAX, 1, 2, 2},           {MATH_MAX, -1, 1, 1},
      {MATH_MAX, INT32_MIN, -1, -1}, {MATH_MAX, 7, 7, 7},
  };
  for (const Case& c : cases) {
    ctx()->x[0] = 0xffffffff00000000ull | static_cast<uint32_t>(c.a);  // upper halves are ignored
    ctx()->x[1] = 0x1234567800000000ull | static_cast<uint32_t>(c.b);
    c.fn(ctx(), 0);
    // The result must be zero-extended: a wanted -1 is 0x00000000ffffffff in x0, not a
    // sign-extended value.
    EXPECT_EQ(ctx()->x[0], static_cast<uint64_t>(static_cast<uint32_t>(c.want)));
  }
}

TEST_F(MathHelpersTest, FloatMinMaxReturnTheSecondOnTiesAndNaN) {
  const float nan1 = from_bits(0x7fc00001), nan2 = from_bits(0xffc00002);
  struct Case {
    GuestFn fn;
    float a, b, want;
  } cases[] = {
      {MATH_MINF, 1, 2, 1},           {MATH_MINF, 2, 1, 1},           {MATH_MINF, 0.0f, -0.0f, -0.0f},
      {MATH_MINF, -0.0f, 0.0f, 0.0f}, {MATH_MINF, nan1, 1, 1},        {MATH_MINF, 1, nan2, nan2},
      {MATH_MAXF, 1, 2, 2},           {MATH_MAXF, -0.0f, 0.0f, 0.0f}, {MATH_MAXF, 0.0f, -0.0f, -0.0f},
      {MATH_MAXF, nan1, 5, 5},        {MATH_MAXF, 5, nan2, nan2},     {MATH_MAXF, kInf, 1, kInf},
  };
  for (const Case& c : cases) {
    // A marker value: the float helpers take and return only s registers, so x0 must still be 77
    // afterwards.
    ctx()->x[0] = 77;
    set_floats({c.a, c.b});
    c.fn(ctx(), 0);
    EXPECT_BITS(s(0), c.want);
    EXPECT_EQ(ctx()->x[0], 77u);
  }
}

TEST_F(MathHelpersTest, AbsFlipsTheSignUnlessPositive) {
  struct Case {
    uint32_t in, want;
  } cases[] = {
      {bits(-3.0f), bits(3.0f)}, {bits(3.0f), bits(3.0f)}, {bits(0.0f), bits(-0.0f)}, {bits(-0.0f), bits(0.0f)},
      {0x7fc00001, 0xffc00001},  {0xffc00002, 0x7fc00002}, {bits(-kInf), bits(kInf)}, {0x80000001, 0x00000001},
  };
  for (const Case& c : cases) {
    set_floats({from_bits(c.in)});
    MATH_ABSF(ctx());
    // Comparing bits tells +0.0 from -0.0 and shows the flipped sign of a NaN, as in 0x7fc00001
    // becoming 0xffc00001.
    EXPECT_EQ(bits(s(0)), c.want) << std::hex << c.in;
  }
}

}  // namespace
}  // namespace mathtest

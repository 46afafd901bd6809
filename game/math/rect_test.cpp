/*
 * Checks the guest-side rectangle, quad, stepping, degree-sine and rounding functions by loading a
 * register context, calling the function and reading registers and objects back. Objects go in by
 * address through x0 upwards, floats through set_floats, and scalar results come back in s0 or x0.
 * Most float results are compared by bits, so that -0 and +0 count as different. Each test is a
 * table of cases or a short chain in which a later call works on the object an earlier one left.
 */
#include "game/math/math_test_support.h"
#include "game/math/rect.guest.h"

namespace mathtest {
namespace {

class RectTest : public MathTest {
 protected:
  // Runs a function that takes floats and returns one in s0. The stack pointer and x29 are saved
  // first and compared afterwards, so a function that builds a frame must also take it down.
  float call(GuestFn fn, std::initializer_list<float> args) {
    set_floats(args);
    const uint64_t sp = ctx()->sp, x29 = ctx()->x[29];
    // A recognisable link register value, which Tangents reads back after its last call.
    ctx()->x[30] = 0x5150;
    fn(ctx(), 0);
    EXPECT_EQ(ctx()->sp, sp);
    EXPECT_EQ(ctx()->x[29], x29);
    return s(0);
  }
};

TEST_F(RectTest, IsOverlap) {
  struct Case {
    Rectf a, b;
    uint64_t want;
  } cases[] = {
      {{0, 0, 10, 10}, {10, 0, 5, 5}, 0},                                          // shared edge
      {{0, 0, 10, 10}, {9.5f, 9.5f, 1, 1}, 1}, {{0, 0, 10, 10}, {5, 5, 0, 1}, 1},  // zero width, x strictly inside
      {{0, 0, 10, 10}, {0, 5, 0, 1}, 0},                                           // zero width on the left edge
      {{0, 0, 10, 10}, {-5, -5, 3, 3}, 0},     {{0, 0, 10, 10}, {2, kNaN, 1, 1}, 0},
      {{0, 0, 10, 10}, {0, 10, 5, 5}, 0},  // shared bottom edge
  };
  // The comparison is strict: with a ending at 10 and b starting at 10, 10 > 10 fails and the
  // answer is 0. A NaN coordinate fails its comparisons too.
  for (const Case& c : cases) {
    ctx()->x[0] = addr(obj(c.a));
    ctx()->x[1] = addr(obj(c.b));
    Rectf_IsOverlap(ctx());
    EXPECT_EQ(ctx()->x[0], c.want) << c.b.x << "," << c.b.y;
  }
}

TEST_F(RectTest, RectArithmetic) {
  struct Case {
    GuestFn fn;
    float k;
    Rectf want;
  } cases[] = {
      {Rectf_operator_add_assign, 1, {2, 3, 3, 4}},       {Rectf_operator_sub_assign, 1, {0, 1, 3, 4}},
      {Rectf_operator_mul_assign, 2, {1, 2, 6, 8}},       {Rectf_operator_div_assign, 2, {1, 2, 1.5f, 2}},
      {Rectf_operator_div_assign, 0, {1, 2, kInf, kInf}},
  };
  // Add and subtract move x and y, while multiply and divide change w and h. Dividing {1, 2, 3, 4}
  // by 0 therefore leaves 1 and 2 and makes both sizes infinite.
  for (const Case& c : cases) {
    Rectf* r = obj(Rectf{1, 2, 3, 4});
    ctx()->x[0] = addr(r);
    set_floats({c.k});
    c.fn(ctx(), 0);
    // The assignment operators hand back the object's own address in x0.
    EXPECT_EQ(ctx()->x[0], addr(r));
    EXPECT_BITS(r->x, c.want.x);
    EXPECT_BITS(r->y, c.want.y);
    EXPECT_BITS(r->w, c.want.w);
    EXPECT_BITS(r->h, c.want.h);
  }
  for (GuestFn fn : {Rectf_Set, Rectf_operator_assign}) {
    Rectf* r = obj(Rectf{});
    ctx()->x[0] = addr(r);
    ctx()->x[1] = addr(obj(Rectf{-0.0f, kNaN, 3, 4}));
    fn(ctx(), 0);
    EXPECT_BITS(r->x, -0.0f);
    EXPECT_TRUE(std::isnan(r->y));
  }
}

TEST_F(RectTest, Quads) {
  Quadf* q = obj(Quadf{});
  ctx()->x[0] = addr(q);
  set_floats({1, 2, 3, 4});
  Quadf_Set(ctx());
  // The corners run (x, y), (x, y+h), (x+w, y+h), (x+w, y) with z 0; here x+w = 1+3 = 4 and y+h =
  // 2+4 = 6.
  const float want[12] = {1, 2, 0, 1, 6, 0, 4, 6, 0, 4, 2, 0};
  for (int i = 0; i < 12; ++i) EXPECT_BITS((&q->c[0].x)[i], want[i]);

  matrix44 t{};
  t.m[0] = t.m[5] = t.m[10] = t.m[15] = 1;
  // Elements 12 to 14 hold the translation, so over an identity the multiply must simply shift
  // every corner.
  t.m[12] = 10, t.m[13] = -20, t.m[14] = 0.5f;
  ctx()->x[0] = addr(q);
  ctx()->x[1] = addr(obj(t));
  Quadf_Mul(ctx());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q->c[i].x, want[3 * i] + 10);
    EXPECT_EQ(q->c[i].y, want[3 * i + 1] - 20);
    EXPECT_EQ(q->c[i].z, 0.5f);
  }

  ctx()->x[0] = addr(q);
  ctx()->x[1] = addr(obj(vector3{1, 1, 1}));
  Quadf_operator_add_assign(ctx());
  // Corner 2 started at x = 4, gained 10 from the matrix and 1 from the vector.
  EXPECT_EQ(q->c[2].x, 15);
  EXPECT_EQ(q->c[3].z, 1.5f);

  vector3* c[4] = {obj(vector3{1, 1, 1}), obj(vector3{2, 2, 2}), obj(vector3{3, 3, 3}), obj(vector3{4, 4, 4})};
  Quadf* r = obj(Quadf{});
  ctx()->x[0] = addr(r);
  for (int i = 0; i < 4; ++i) ctx()->x[1 + i] = addr(c[i]);
  Quadf_Set_corners(ctx());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r->c[i].z, static_cast<float>(i + 1));

  Quadf* copy = obj(Quadf{});
  ctx()->x[0] = addr(copy);
  ctx()->x[1] = addr(r);
  Quadf_operator_assign(ctx());
  EXPECT_EQ(std::memcmp(copy, r, sizeof(Quadf)), 0);
}

TEST_F(RectTest, MoveValue) {
  struct Case {
    float c, t, step, want;
  } cases[] = {
      {0, 10, 3, 3},
      {0, 10, 20, 10},
      {0, -10, 3, -3},
      {0, 10, -3, 3},
      {5, 5, 1, 5},
      {0, 3, 3, 3},  // equal magnitudes: c + as
      // as == ad: c - as, here 0 rather than the target 1.5 (t - c is inexact)
      {1e8f, 1.5f, 1e8f - 1.5f, 0.0f},
  };
  // The sign of the step is ignored, since the target decides the direction. In the last case
  // floats near 1e8 lie 8 apart, so both the step and the distance round to 1e8 and c - as gives
  // 0.
  for (const Case& c : cases) EXPECT_BITS(call(MoveValue, {c.c, c.t, c.step}), c.want) << c.c << " " << c.t;
  EXPECT_TRUE(std::isnan(call(MoveValue, {0, kNaN, 1})));
  EXPECT_EQ(bits(call(MoveValue, {0, from_bits(0x7fc00123), 1})), 0x7fc00123u);  // the target itself
}

TEST_F(RectTest, MoveAwayAndToward) {
  struct Case {
    GuestFn fn;
    float a, b, want;
  } cases[] = {
      {MoveAwayFromZero, 2, 3, 5},        {MoveAwayFromZero, -2, 3, -5},  {MoveAwayFromZero, 0, 3, 0.0f},
      {MoveAwayFromZero, -0.0f, 3, 0.0f}, {MoveAwayFromZero, 2, -3, 5},   {MoveAwayFromZero, kNaN, 3, 0.0f},
      {MoveTowardZero, 5, 2, 3},          {MoveTowardZero, -5, 2, -3},    {MoveTowardZero, 1, 2, 0.0f},
      {MoveTowardZero, 2, 2, 0.0f},       {MoveTowardZero, -2, 2, -0.0f}, {MoveTowardZero, 0, 1, 0.0f},
      {MoveTowardZero, kNaN, 1, 0.0f},    {MoveTowardZero, -5, -2, -3},
  };
  // The bit comparison matters for -2 moved by 2: the result is -(2 - 2), which is -0.
  for (const Case& c : cases) EXPECT_BITS(call(c.fn, {c.a, c.b}), c.want) << c.a << " " << c.b;
}

TEST_F(RectTest, DegreeSineReadsTheTable) {
  struct Case {
    GuestFn fn;
    float deg, want;
  } cases[] = {
      {SinToDeg, 0.1f, marker(0)},      {SinToDeg, -0.1f, marker(0)},    {SinToDeg, 90, marker(720)},
      {SinToDeg, 270, -marker(720)},    {SinToDeg, -90, -marker(720)},   {SinToDeg, 180, marker(0)},
      {SinToDeg, 45.125f, marker(361)}, {SinToDeg, 135, marker(360)},    {CosToDeg, 0, marker(720)},
      {CosToDeg, 90, marker(0)},        {CosToDeg, 0.125f, marker(719)}, {CosToDeg, 180, -marker(720)},
      {SinToDeg, kNaN, marker(0)},
  };
  // The table index is the angle times eight, cut to an integer: 45.125 * 8 = 361. Cosine looks up
  // 90 minus the angle, so 0.125 gives 89.875 * 8 = 719.
  for (const Case& c : cases) EXPECT_BITS(call(c.fn, {c.deg}), c.want) << c.deg;
}

TEST_F(RectTest, Tangents) {
  EXPECT_BITS(call(Tan, {0.5f}), std::tan(0.5f));
  EXPECT_BITS(call(TanToDeg, {45}), std::tan(45 * from_bits(0x3C8EFA35)));
  EXPECT_EQ(ctx()->x[30], 0x5150u);  // the frame restores the link register
}

TEST_F(RectTest, CalcUpper2Pow) {
  struct Case {
    int32_t n, want;
  } cases[] = {
      {0, 2},
      {1, 2},
      {2, 2},
      {3, 4},
      {4, 4},
      {5, 8},
      {1000, 1024},
      {-5, 2},
      {INT32_MIN, 2},
      {1 << 30, 1 << 30},
      {(1 << 29) + 1, 1 << 30},
      // Beyond 2^30 no int power of two is large enough: capped, and it ends.
      {(1 << 30) + 1, 1 << 30},
      {INT32_MAX, 1 << 30},
  };
  for (const Case& c : cases) {
    // The upper half of x0 is filled with ones because the argument is a 32-bit int; a function
    // that read all 64 bits would see another number.
    ctx()->x[0] = 0xffffffff00000000ull | static_cast<uint32_t>(c.n);
    calcUpper2Pow(ctx());
    // The result must come back zero-extended, with the ones in the upper half gone.
    EXPECT_EQ(ctx()->x[0], static_cast<uint64_t>(static_cast<uint32_t>(c.want))) << c.n;
  }
}

}  // namespace
}  // namespace mathtest

/*
 * Checks the guest vector functions down to single bits: a test lays its operands out with obj,
 * passes their addresses in x0 and x1 and scalars through set_floats, calls the function on the
 * shared context, then reads the result from the object, x0 or the s registers. The context
 * outlives a call, so the registers a function reads are loaded just before it runs. Comparing
 * bits instead of values exposes signed zeros, NaNs and the single rounding of fused sums. The
 * last fixture checks that an image address leads to the expected function.
 */
#include "game/math/colours.guest.h"
#include "game/math/math_helpers.guest.h"
#include "game/math/math_test_support.h"
#include "game/math/matrix44.guest.h"
#include "game/math/rect.guest.h"
#include "game/math/table_sine.guest.h"
#include "game/math/vectors.guest.h"

namespace mathtest {
namespace {

class VectorTest : public MathTest {
 protected:
  // Runs fn with this = a (and x1 = b when given); returns the object after.
  template <typename T, typename B = T>
  T run(GuestFn fn, T a, const B* b = nullptr) {
    T* self = obj(a);
    ctx()->x[0] = addr(self);
    if (b) ctx()->x[1] = addr(obj(*b));
    fn(ctx(), 0);
    // Functions run this way must hand this back in x0. One that returns a flag or a float result
    // needs its own setup, as the comparison and length tests have.
    EXPECT_EQ(ctx()->x[0], addr(self));
    return *self;
  }
};

TEST_F(VectorTest, Vector2Normalize) {
  const float f5 = 1.0f / 5.0f;
  // The expected values are each component times the reciprocal length, with 0 as the factor for a
  // zero length. The multiplication is what keeps the sign in the second case: -0 * 0 is -0.
  struct Case {
    vector2 in, want;
  } cases[] = {
      {{0, 0}, {0, 0}},           {{-0.0f, 0}, {-0.0f, 0}}, {{-0.0f, 3}, {-0.0f, 1}},
      {{3, 4}, {3 * f5, 4 * f5}}, {{kNaN, 2}, {kNaN, 0}},  // f = 0 for a NaN length
      {{1e-30f, 1e-30f}, {0, 0}},                          // q underflows to 0
  };
  for (const Case& c : cases) {
    const vector2 r = run(vector2_Normalize, c.in);
    EXPECT_BITS(r.x, c.want.x);
    EXPECT_BITS(r.y, c.want.y);
  }
}

TEST_F(VectorTest, Vector3NormalizeNaNKeepsNaNAndZeroesOthers) {
  const vector3 r = run(vector3_Normalize, vector3{-2, kNaN, 5});
  // -2 * 0 gives -0 and 5 * 0 gives +0, so the signs show that the components were multiplied by 0
  // and not overwritten with a constant.
  EXPECT_BITS(r.x, -0.0f);
  EXPECT_TRUE(std::isnan(r.y));
  EXPECT_BITS(r.z, 0.0f);
}

TEST_F(VectorTest, LengthsAndDotsAreFused) {
  // x = 1 + 2^-12 and y = 2^-12: x*x needs 25 bits, and the fused sum keeps
  // the bit that rounding x*x alone drops.
  const float a = 1.0f + 0x1p-12f, b = 0x1p-12f;
  // The vector2 functions take the first two floats of v, so one table serves both types. For
  // vector3_Length the large term sits in z, the last one added, which pins the order of the
  // nested sums too.
  struct Case {
    GuestFn fn;
    vector3 v;
    float want;
  } cases[] = {
      {vector2_Length, {3, 4, 0}, 5.0f},
      {vector2_LengthSq, {a, b, 0}, std::fmaf(a, a, b * b)},
      {vector3_LengthSq, {a, b, 0.0f}, std::fmaf(0.0f, 0.0f, std::fmaf(a, a, b * b))},
      {vector3_Length, {0.0f, b, a}, std::sqrt(std::fmaf(a, a, std::fmaf(0.0f, 0.0f, b * b)))},
  };
  for (const Case& c : cases) {
    ctx()->x[0] = addr(obj(c.v));
    c.fn(ctx(), 0);
    EXPECT_BITS(s(0), c.want);
  }
  // The unfused sum is a different float here.
  ASSERT_NE(bits(std::fmaf(a, a, b * b)), bits(a * a + b * b));
  // a * a is 1 + 2^-11 + 2^-24. Fused with -1 it leaves 2^-11 + 2^-24, while rounding the product
  // first loses the 2^-24 and leaves 2^-11.
  const vector2 u{a, 1}, v{a, -1};
  ctx()->x[0] = addr(obj(u));
  ctx()->x[1] = addr(obj(v));
  vector2_Dot(ctx());
  EXPECT_BITS(s(0), std::fmaf(a, a, -1.0f));
  EXPECT_NE(bits(s(0)), bits(a * a - 1.0f));
}

TEST_F(VectorTest, IsPointIn) {
  // Points on an edge count as inside. A negative width is not turned round: x would have to be at
  // least 0 and at most -1, so even -0.5, between the two edges, gives 0. A NaN coordinate gives 0
  // as well.
  struct Case {
    vector2 p;
    float rx, ry, rw, rh;
    uint64_t want;
  } cases[] = {
      {{5, 5}, 0, 0, 10, 10, 1},     {{10, 5}, 0, 0, 10, 10, 1},  // right edge
      {{5, 10}, 0, 0, 10, 10, 1},                                 // bottom edge
      {{0, 0}, 0, 0, 10, 10, 1},     {{10.001f, 5}, 0, 0, 10, 10, 0},
      {{-1, 5}, 0, 0, 10, 10, 0},    {{0, 0}, 0, 0, -1, 10, 0},  // negative width
      {{-0.5f, 0}, 0, 0, -1, 10, 0}, {{kNaN, 1}, 0, 0, 10, 10, 0},
  };
  for (const Case& c : cases) {
    ctx()->x[0] = addr(obj(c.p));
    set_floats({c.rx, c.ry, c.rw, c.rh});
    vector2_IsPointIn(ctx());
    EXPECT_EQ(ctx()->x[0], c.want) << c.p.x << "," << c.p.y;
  }
}

TEST_F(VectorTest, Comparisons) {
  // Equality follows float rules, not bits: -0 equals +0, and a NaN differs from itself, so eq
  // gives 0 and ne gives 1 for the same operands.
  struct Case {
    GuestFn fn;
    vector3 a, b;
    uint64_t want;
  } cases[] = {
      {vector2_operator_eq, {0.0f, 1, 0}, {-0.0f, 1, 0}, 1}, {operator_eq_vector2, {0.0f, 1, 0}, {-0.0f, 1, 0}, 1},
      {vector2_operator_eq, {kNaN, 1, 0}, {kNaN, 1, 0}, 0},  {vector2_operator_ne, {kNaN, 1, 0}, {kNaN, 1, 0}, 1},
      {vector2_operator_ne, {2, 1, 9}, {2, 1, 8}, 0},  // z is no part of a vector2
      {vector3_operator_eq, {2, 1, 9}, {2, 1, 8}, 0},        {vector3_operator_eq, {-0.0f, 1, 9}, {0.0f, 1, 9}, 1},
      {vector3_operator_ne, {1, 1, kNaN}, {1, 1, kNaN}, 1},  {vector3_operator_ne, {1, 2, 3}, {1, 2, 3}, 0},
  };
  for (const Case& c : cases) {
    ctx()->x[0] = addr(obj(c.a));
    ctx()->x[1] = addr(obj(c.b));
    c.fn(ctx(), 0);
    EXPECT_EQ(ctx()->x[0], c.want);
  }
}

TEST_F(VectorTest, AssignmentsKeepTheUntouchedComponents) {
  const vector2 b2{7, 8};
  // z is not kept here but set to +0, which the -0 it starts with makes visible.
  const vector3 r = run(vector3_operator_assign_vector2, vector3{1, 2, -0.0f}, &b2);
  EXPECT_BITS(r.z, 0.0f);
  EXPECT_EQ(r.x, 7);
  EXPECT_EQ(r.y, 8);

  // w has no counterpart in a vector3, so the NaN and the -5 placed there must survive the
  // assignment and the addition.
  const vector3 b3{1, 2, 3};
  const vector4 w = run(vector4_operator_assign_vector3, vector4{9, 9, 9, kNaN}, &b3);
  EXPECT_EQ(w.z, 3);
  EXPECT_TRUE(std::isnan(w.w));
  const vector4 p = run(vector4_operator_add_assign_vector3, vector4{1, 1, 1, -5}, &b3);
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.z, 4);
  EXPECT_EQ(p.w, -5);
  const vector3 q = run(vector3_operator_add_assign_vector2, vector3{1, 1, 4}, &b2);
  EXPECT_EQ(q.x, 8);
  EXPECT_EQ(q.z, 4);
}

// The operands are read before the pair is stored: with x1 one float below
// x0, a component-by-component store would feed the new x into y.
TEST_F(VectorTest, PairStoredTogetherOverOverlappingOperands) {
  // this is (2, 3) and the operand (1, 2), sharing m[1]. The right sum is (3, 5); storing x first
  // would make y 3 + 3 = 6.
  float m[3] = {1, 2, 3};
  ctx()->x[0] = addr(m + 1);
  ctx()->x[1] = addr(m);
  vector2_operator_add_assign(ctx());
  EXPECT_EQ(m[1], 3);
  EXPECT_EQ(m[2], 5);
  EXPECT_EQ(m[0], 1);
}

TEST_F(VectorTest, ValueResultsInFloatRegisters) {
  const vector3 a{1, -2, 3}, b{0.5f, 4, -0.0f};
  ctx()->x[0] = addr(obj(a));
  ctx()->x[1] = addr(obj(b));
  vector3_operator_add(ctx());
  EXPECT_EQ(s(0), 1.5f);
  EXPECT_EQ(s(1), 2.0f);
  EXPECT_EQ(s(2), 3.0f);
  EXPECT_EQ(ctx()->v[1].w[1], 0u);  // the rest of each register is cleared

  // Negation flips the sign bit, even of a NaN. Subtracting from 0 would give +0 for the first
  // component instead of -0.
  ctx()->x[0] = addr(obj(vector2{0.0f, kNaN}));
  vector2_operator_negate(ctx());
  EXPECT_BITS(s(0), -0.0f);
  EXPECT_EQ(bits(s(1)), bits(kNaN) ^ 0x80000000u);

  ctx()->x[0] = addr(obj(vector2{3, 6}));
  set_floats({0.0f});
  vector2_operator_div(ctx());
  EXPECT_EQ(s(0), kInf);
  EXPECT_EQ(s(1), kInf);
}

TEST_F(VectorTest, CrossProduct) {
  // Each component is the rounding error of one product: zero only where the
  // product is exact.
  const float x = 1.1f, y = 1.3f, z = 1.7f;
  // The object is both operands and the destination, so all six inputs must be read before a
  // component is stored. Without fused steps the cross product of a vector with itself would come
  // out as zero.
  vector3* self = obj(vector3{x, y, z});
  ctx()->x[0] = addr(self);
  ctx()->x[1] = addr(self);
  vector3_Cross(ctx());
  EXPECT_BITS(self->z, std::fmaf(x, y, -(y * x)));
  EXPECT_BITS(self->x, std::fmaf(z, y, -(z * y)));
  EXPECT_BITS(self->y, std::fmaf(x, z, -(x * z)));
  EXPECT_NE(self->z, 0.0f);

  vector3* exact = obj(vector3{1, 2, 3});
  ctx()->x[0] = ctx()->x[1] = addr(exact);
  vector3_Cross(ctx());
  EXPECT_BITS(exact->x, 0.0f);
  EXPECT_BITS(exact->y, 0.0f);
  EXPECT_BITS(exact->z, 0.0f);

  // i x j = +k fixes the operand order; swapped operands would give -1 in z.
  const vector3 i{1, 0, 0}, j{0, 1, 0};
  const vector3 k = run(vector3_Cross, i, &j);
  EXPECT_EQ(k.x, 0);
  EXPECT_EQ(k.y, 0);
  EXPECT_EQ(k.z, 1);
}

TEST_F(VectorTest, PointTransform) {
  // The translation is +0 here, and adding it to the -0 product yields +0, which is why x loses
  // its sign.
  matrix44 id{};
  id.m[0] = id.m[5] = id.m[10] = id.m[15] = 1;
  for (GuestFn fn : {vector3_Mul_matrix44, vector3_operator_mul_assign_matrix44}) {
    const vector3 r = run(fn, vector3{-0.0f, 2, -3}, &id);
    EXPECT_BITS(r.x, 0.0f);  // -0 comes back as +0
    EXPECT_EQ(r.y, 2);
    EXPECT_EQ(r.z, -3);
  }
  matrix44 t = id;
  t.m[12] = 10, t.m[13] = 20, t.m[14] = 30;
  t.m[3] = t.m[7] = t.m[11] = kNaN;  // not read
  const vector3 r = run(vector3_Mul_matrix44, vector3{1, 2, 3}, &t);
  EXPECT_EQ(r.x, 11);
  EXPECT_EQ(r.y, 22);
  EXPECT_EQ(r.z, 33);
}

TEST_F(VectorTest, Vector4TransformUsesAllFourColumns) {
  matrix44 m;
  // Every element differs, so a transposed read shows: x should be 1 + 10 + 27 + 52 = 90, while
  // reading along the wrong direction would give 1 + 4 + 9 + 16 = 30.
  for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i + 1);
  const vector4 r = run(vector4_Mul, vector4{1, 2, 3, 4}, &m);
  // row r: m[r] + 2 m[4+r] + 3 m[8+r] + 4 m[12+r]
  EXPECT_EQ(r.x, 1 + 2 * 5 + 3 * 9 + 4 * 13);
  EXPECT_EQ(r.w, 4 + 2 * 8 + 3 * 12 + 4 * 16);
}

// The copies move bit patterns (a signalling NaN keeps its payload, -0 its
// sign) and write nothing past their type.
TEST_F(VectorTest, CopiesMoveBitsAndStopAtTheirSize) {
  struct Case {
    GuestFn fn;
    int words;
  } cases[] = {
      {vector2_operator_assign, 2}, {vector3_operator_assign, 3}, {vector3_Set, 3}, {vector3_Copy, 3},
      {vector4_operator_assign, 4}, {color4b_operator_assign, 1}, {Rectf_Set, 4},   {Rectf_operator_assign, 4},
  };
  // The fifth word lies beyond the largest type and must not be copied. Words are compared as
  // integers, since a float comparison would fail on the NaNs and miss the sign of -0.
  const uint32_t src_words[5] = {0x7f800001u, 0x80000000u, 0x3f800000u, 0xffc01234u, 0x40000000u};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    uint32_t* dst =
        obj(std::array<uint32_t, 5>{0xaaaaaaaau, 0xaaaaaaaau, 0xaaaaaaaau, 0xaaaaaaaau, 0xaaaaaaaau})->data();
    ctx()->x[0] = addr(dst);
    ctx()->x[1] = addr(obj(std::to_array(src_words))->data());
    c.fn(ctx(), 0);
    EXPECT_EQ(ctx()->x[0], addr(dst));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dst[i], i < c.words ? src_words[i] : 0xaaaaaaaau) << i;
  }
}

TEST_F(VectorTest, Matrix33Identity) {
  // Starting from nines shows that the zeros are written too, not just the diagonal.
  matrix33* m = obj(matrix33{{9, 9, 9, 9, 9, 9, 9, 9, 9}});
  ctx()->x[0] = addr(m);
  matrix33_Identity(ctx());
  const float want[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_BITS(m->m[i], want[i]);
}

}  // namespace
}  // namespace mathtest

namespace mathtest {
namespace {

class MathRegistryTest : public MathTest {};

// Second entry points are functions of their own in the map, reached by a
// call through their address.
TEST_F(MathRegistryTest, AliasesAreSeparateEntryPoints) {
  struct Case {
    uint64_t offset;
    GuestFn fn;
  } cases[] = {
      {0x363934, vector2_Add},
      {0x3638e4, vector2_operator_add_assign},
      {0x363a4c, operator_eq_vector2},
      {0x363be8, vector3_operator_mul_assign_matrix44},
      {0x363e04, vector3_Mul_matrix44},
      {0x363c60, vector3_Copy},
      {0x364950, Sin},
      {0x3806a0, MATH_ABSF},
      {0x3682a4, calcUpper2Pow},
      {0x364fdc, matrix44_MultRotate},
  };
  for (const Case& c : cases) EXPECT_EQ(guest_lookup_function(image().addr(c.offset)), c.fn) << std::hex << c.offset;

  // Calling through the address, not the symbol, must add in place: (1, 2) + (10, 20) leaves (11,
  // 22) in the first operand.
  vector2* a = obj(vector2{1, 2});
  ctx()->x[0] = addr(a);
  ctx()->x[1] = addr(obj(vector2{10, 20}));
  guest_call_indirect(ctx(), image().addr(0x363934));
  EXPECT_EQ(a->x, 11);
  EXPECT_EQ(a->y, 22);
}

}  // namespace
}  // namespace mathtest

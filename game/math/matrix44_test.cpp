#include "game/math/math_test_support.h"
#include "game/math/matrix44.guest.h"

namespace mathtest {
namespace {

matrix44 identity() {
  matrix44 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
  return m;
}
matrix44 cols(std::initializer_list<float> v) {
  matrix44 m{};
  int i = 0;
  for (float f : v) m.m[i++] = f;
  return m;
}

class Matrix44Test : public MathTest {
 protected:
  matrix44* run(GuestFn fn, const matrix44& m, std::initializer_list<float> floats = {}, const void* x1 = nullptr) {
    matrix44* self = obj(m);
    ctx()->x[0] = addr(self);
    if (x1) ctx()->x[1] = addr(x1);
    set_floats(floats);
    const uint64_t sp = ctx()->sp;
    fn(ctx(), 0);
    EXPECT_EQ(ctx()->sp, sp);
    return self;
  }
  static void expect_matrix(const matrix44& got, const matrix44& want) {
    for (int i = 0; i < 16; ++i) EXPECT_BITS(got.m[i], want.m[i]) << "element " << i;
  }
};

TEST_F(Matrix44Test, ProductOfTheIdentity) {
  matrix44 b = cols({1, -0.0f, 2, 3, 4, kInf, 5, 6, 7, 8, kNaN, 9, 10, 11, 12, 13});
  const matrix44 id = identity();
  const matrix44* r = run(matrix44_Mul, id, {}, obj(b));
  EXPECT_BITS(r->m[1], 0.0f);  // -0 becomes +0
  EXPECT_EQ(r->m[5], kInf);    // the infinity stays, its column partners become NaN
  for (int i : {4, 6, 7, 8, 9, 10, 11}) EXPECT_TRUE(std::isnan(r->m[i])) << i;
  for (int i : {0, 2, 3, 12, 13, 14, 15}) EXPECT_EQ(r->m[i], b.m[i]) << i;
}

TEST_F(Matrix44Test, ProductIsFusedAndMaySquareInPlace) {
  matrix44 a;
  for (int i = 0; i < 16; ++i) a.m[i] = 1.0f + static_cast<float>(i) * 0x1p-12f;
  matrix44* self = obj(a);
  ctx()->x[0] = ctx()->x[1] = addr(self);
  matrix44_Mul(ctx());
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float acc = std::fmaf(a.at(r, 0), a.m[4 * c], 0.0f);
      acc = std::fmaf(a.at(r, 1), a.m[4 * c + 1], acc);
      acc = std::fmaf(a.at(r, 2), a.m[4 * c + 2], acc);
      EXPECT_BITS(self->at(r, c), std::fmaf(a.at(r, 3), a.m[4 * c + 3], acc));
    }
  // With separate roundings at least one element differs.
  int differs = 0;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float acc = a.at(r, 0) * a.m[4 * c] + 0.0f;
      for (int k = 1; k < 4; ++k) acc = acc + a.at(r, k) * a.m[4 * c + k];
      differs += bits(acc) != bits(self->at(r, c));
    }
  EXPECT_GT(differs, 0);
}

TEST_F(Matrix44Test, Invert) {
  struct Case {
    const char* what;
    matrix44 in, want;
  } cases[] = {
      {"identity", identity(), identity()},
      {"translation", cols({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}),
       cols({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1})},
      {"scale", cols({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 1}),
       cols({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1})},
      {"zero column", cols({1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3}), identity()},
      {"row exchange", cols({0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
       cols({0, 1, 0, 0, 0.5f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
      {"cyclic", cols({0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1}),
       cols({0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const matrix44* r = run(matrix44_Invert, c.in);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(r->m[i], c.want.m[i]) << i;  // exact (signs of zero aside)
  }
}

TEST_F(Matrix44Test, InvertPivotTieKeepsTheEarlierRow) {
  // Column 0 is (1, -1, 0, 0): |W(0,0)| = |W(1,0)|, so row 0 stays the pivot.
  const matrix44 m = cols({1, -1, 0, 0, 3, 5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  const matrix44* r = run(matrix44_Invert, m);
  // Pivot row 0: rows 0, 1 of the inverse of [[1, 3], [-1, 5]] = 1/8 [[5, -3], [1, 1]]
  // as elimination without exchange computes it.
  float w[2][2] = {{1, 3}, {-1, 5}}, inv[2][2] = {{1, 0}, {0, 1}};
  auto eliminate = [&](int i) {
    const float d = w[i][i];
    for (int k = 0; k < 2; ++k) w[i][k] = w[i][k] / d, inv[i][k] = inv[i][k] / d;
    const int j = 1 - i;
    const float t = w[j][i];
    for (int k = 0; k < 2; ++k)
      w[j][k] = std::fmaf(-w[i][k], t, w[j][k]), inv[j][k] = std::fmaf(-inv[i][k], t, inv[j][k]);
  };
  eliminate(0);
  eliminate(1);
  EXPECT_BITS(r->at(0, 0), inv[0][0]);
  EXPECT_BITS(r->at(0, 1), inv[0][1]);
  EXPECT_BITS(r->at(1, 0), inv[1][0]);
  EXPECT_BITS(r->at(1, 1), inv[1][1]);
}

TEST_F(Matrix44Test, BuildersAndElementwise) {
  const matrix44 junk = cols({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  expect_matrix(*run(matrix44_Identity, junk), identity());
  expect_matrix(*run(matrix44_Translate, junk, {1, 2, -0.0f}),
                cols({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, -0.0f, 1}));
  expect_matrix(*run(matrix44_Scale, junk, {2, 3, 4, 5}), cols({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5}));
  matrix44 seq;
  for (int i = 0; i < 16; ++i) seq.m[i] = static_cast<float>(i);
  matrix44 tr;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) tr.at(r, c) = seq.at(c, r);
  expect_matrix(*run(matrix44_Transpose, seq), tr);
  expect_matrix(*run(matrix44_Copy, junk, {}, obj(seq)), seq);
  const matrix44* d = run(matrix44_operator_div_assign, seq, {3});
  for (int i = 0; i < 16; ++i) EXPECT_BITS(d->m[i], seq.m[i] / 3.0f);  // a true division
  EXPECT_NE(bits(d->m[10]), bits(10.0f * (1.0f / 3.0f)));
  const matrix44* sum = run(matrix44_operator_add_assign, seq, {}, obj(seq));
  const matrix44* diff = run(matrix44_operator_sub_assign, seq, {}, obj(identity()));
  const matrix44* prod = run(matrix44_operator_mul_assign, seq, {-1});
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(sum->m[i], 2 * seq.m[i]);
    EXPECT_EQ(diff->m[i], seq.m[i] - identity().m[i]);
    EXPECT_BITS(prod->m[i], -seq.m[i]);
  }
}

TEST_F(Matrix44Test, RotateRadWithTheTable) {
  const vector3 axis{0, 0, 5};
  const matrix44* r = run(matrix44_RotateRad, identity(), {1.5707964f}, obj(axis));
  const float s = marker(720), c = marker(0);
  matrix44 want{};
  want.m[0] = want.m[5] = c;
  want.m[1] = s;
  want.m[4] = -s;
  want.m[10] = std::fmaf(1.0f - c, 1.0f, c);
  want.m[15] = 1.0f;
  expect_matrix(*r, want);

  const vector3 zero{0, 0, 0};
  const matrix44* z = run(matrix44_RotateRad, identity(), {0.7853982f}, obj(zero));
  matrix44 diag{};
  diag.m[0] = diag.m[5] = diag.m[10] = marker(360);
  diag.m[15] = 1;
  // Zeros elsewhere; their signs follow k = 1 - c, negative with this table.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(z->m[i], diag.m[i]) << i;
}

TEST_F(Matrix44Test, MultiplyingFamilySkipsNeutralArguments) {
  matrix44 odd = identity();
  odd.m[1] = -0.0f;
  odd.m[2] = kNaN;
  const vector3 axis{0, 0, 1};
  struct Case {
    GuestFn fn;
    std::initializer_list<float> args;
    const void* x1;
  } cases[] = {
      {matrix44_MultTranslate, {0, -0.0f, 0}, nullptr},
      {matrix44_MultScale, {1, 1, 1, 1}, nullptr},
      {matrix44_MultRotateRad, {-0.0f}, &axis},
      {matrix44_MultRotate, {0}, &axis},
  };
  for (const Case& c : cases) {
    const matrix44* r = run(c.fn, odd, c.args, c.x1);
    EXPECT_EQ(std::memcmp(r, &odd, sizeof odd), 0);
  }
  const vector3 zero3{0, -0.0f, 0}, one3{1, 1, 1};
  EXPECT_EQ(std::memcmp(run(matrix44_MultTranslate_vector3, odd, {}, obj(zero3)), &odd, 64), 0);
  EXPECT_EQ(std::memcmp(run(matrix44_MultScale_vector3, odd, {}, obj(one3)), &odd, 64), 0);

  matrix44 neg_zero = identity();
  neg_zero.m[1] = -0.0f;
  const matrix44* t = run(matrix44_MultTranslate, neg_zero, {0, 0, 1});
  EXPECT_BITS(t->m[1], 0.0f);
  EXPECT_EQ(t->m[14], 1.0f);
}

TEST_F(Matrix44Test, MultiplyingFamilyFormsTheProduct) {
  matrix44 a;
  for (int i = 0; i < 16; ++i) a.m[i] = 0.1f * static_cast<float>(i + 1);
  const vector3 v{2, 3, 4};
  const matrix44 by_vec = *run(matrix44_MultTranslate_vector3, a, {}, obj(v));
  const matrix44 by_floats = *run(matrix44_MultTranslate, a, {2, 3, 4});
  expect_matrix(by_vec, by_floats);
  EXPECT_BITS(
      by_floats.m[12],
      std::fmaf(a.m[12], 1.0f, std::fmaf(a.m[8], 4.0f, std::fmaf(a.m[4], 3.0f, std::fmaf(a.m[0], 2.0f, 0.0f)))));

  const matrix44 s_vec = *run(matrix44_MultScale_vector3, a, {}, obj(v));
  const matrix44 s_floats = *run(matrix44_MultScale, a, {2, 3, 4, 1});
  expect_matrix(s_vec, s_floats);
  EXPECT_BITS(s_floats.m[5], a.m[5] * 3.0f);

  write_sine_table(near_sine);
  const vector3 axis{1, 2, 3};
  const matrix44 deg = *run(matrix44_MultRotate, a, {90}, obj(axis));
  const matrix44 rad = *run(matrix44_MultRotateRad, a, {90 * from_bits(0x3C8EFA35)}, obj(axis));
  expect_matrix(deg, rad);
  matrix44 rot{};
  ctx()->x[0] = addr(&rot);
  ctx()->x[1] = addr(&axis);
  set_floats({90 * from_bits(0x3C8EFA35)});
  matrix44_RotateRad(ctx());
  const matrix44 by_hand = *run(matrix44_Mul, a, {}, &rot);
  expect_matrix(rad, by_hand);
}

}  // namespace
}  // namespace mathtest

// angle3 and transform3D: directions to angles and back, the matrix and
// direction conversions, the arithmetic with its copy at x8, the transform
// matrix and its order of operations.
#include <array>

#include "game/math/euler.guest.h"
#include "game/math/geometry_types.h"
#include "game/math/math_test_support.h"

namespace mathtest {
namespace {

// Each helper places its operands in objects with guest addresses, loads the registers and runs
// one guest function. Result memory starts as NaN, so a component the function leaves unwritten
// fails the later comparison instead of passing on a leftover zero.
class EulerTest : public MathTest {
 protected:
  angle3 set_direction(const vector3& d) {
    angle3* a = obj(angle3{kNaN, kNaN, kNaN});
    vector3* v = obj(d);
    ctx()->x[0] = addr(a);
    ctx()->x[1] = addr(v);
    angle3_SetDirection(ctx());
    return *a;
  }
  // Works for either matrix conversion, since both take the angles at x0 and write 16 floats at
  // x8. The sp check catches a conversion that doesn't give back its stack frame.
  std::array<float, 16> matrix(GuestFn fn, const angle3& a) {
    angle3* self = obj(a);
    matrix44* m = obj(matrix44{});
    for (float& e : m->m) e = kNaN;
    ctx()->x[0] = addr(self);
    ctx()->x[8] = addr(m);
    const uint64_t sp = ctx()->sp;
    fn(ctx(), 0);
    EXPECT_EQ(ctx()->sp, sp);
    std::array<float, 16> out;
    std::memcpy(out.data(), m->m, 64);
    return out;
  }
  // s0 carries the length in and the x component out. angle3_GetDirection takes no length: a test
  // below passes 0 for it and still expects the unit direction.
  vector3 direction(GuestFn fn, const angle3& a, float len) {
    angle3* self = obj(a);
    ctx()->x[0] = addr(self);
    guest_set_float(ctx(), 0, len);
    fn(ctx(), 0);
    return vector3{s(0), s(1), s(2)};
  }
};

TEST_F(EulerTest, SetDirectionWorkedValues) {
  // Given by its bits because the expected angles are products with it and are compared bit for
  // bit; a neighbouring float could change their last bit.
  const float k = from_bits(0x42652EE1u);
  struct Row {
    vector3 d;
    angle3 want;
  } rows[] = {
      {{0, 0, -5}, {180.0f, 0.0f, 0.0f}},
      {{0, 0, 5}, {0.0f, 0.0f, 0.0f}},
      {{-0.0f, 0, -5}, {180.0f, 0.0f, 0.0f}},  // -0.0 counts as zero
      {{0, 3, 0}, {0.0f, std::atan2(1.0f, 0.0f) * k, 0.0f}},
      {{0, 0, 0}, {0.0f, 0.0f, 0.0f}},  // zero direction: -0.0 < 0.0 does not hold
      {{0, -0.0f, -0.0f}, {0.0f, 0.0f, 0.0f}},
      {{0, 1, kNaN}, {0.0f, 0.0f, 0.0f}},  // NaN length: f = 0, n = (0, 0, NaN)
      {{3, 0, 0}, {std::atan2(1.0f, 0.0f) * k, 0.0f, 0.0f}},
  };
  for (const Row& r : rows) {
    const angle3 a = set_direction(r.d);
    EXPECT_BITS(a.heading, r.want.heading) << r.d.x << " " << r.d.y << " " << r.d.z;
    EXPECT_BITS(a.pitch, r.want.pitch) << r.d.x << " " << r.d.y << " " << r.d.z;
    // A bitwise check against +0.0: neither -0.0 nor the NaN that set_direction starts with would
    // pass.
    EXPECT_BITS(a.bank, 0.0f);
  }
  // Only NaN-ness is checked, since the sign and payload of a propagated NaN are not part of what
  // the test fixes.
  const angle3 nan = set_direction({kNaN, 0, 1});
  EXPECT_TRUE(std::isnan(nan.heading));
}

TEST_F(EulerTest, DirectionRoundTripsThroughDegrees) {
  // The conversion back needs real sines. The table otherwise holds the marker values k + 0.5,
  // which would give no usable direction.
  write_sine_table(exact_sine);
  const vector3 dirs[] = {
      {0, 0, 1},          {1, 0, 0}, {0.6f, 0.0f, -0.8f}, {0.3f, 0.5f, 0.812404f}, {-0.5f, -0.5f, 0.70710677f},
      {0.0f, 0.8f, -0.6f}};
  // Each direction has length 1 (0.6 and -0.8 give 0.36 + 0.64), because it is compared with a
  // result of length 1.0. The tolerance covers the table's resolution: one step of 1/8 degree is
  // about 0.0022 radians, so 5e-3 allows roughly two steps.
  for (const vector3& d : dirs) {
    const angle3 a = set_direction(d);
    const vector3 back = direction(angle3_GetDirectionDeg, a, 1.0f);
    EXPECT_NEAR(back.x, d.x, 5e-3f) << d.x << " " << d.y << " " << d.z;
    EXPECT_NEAR(back.y, d.y, 5e-3f) << d.x << " " << d.y << " " << d.z;
    EXPECT_NEAR(back.z, d.z, 5e-3f) << d.x << " " << d.y << " " << d.z;
  }
}

TEST_F(EulerTest, MatricesAndDirectionsAgree) {
  write_sine_table(exact_sine);
  // Zero angles give the identity, written whole at x8.
  auto m = matrix(angle3_ToMatrix, {0, 0, 0});
  // i % 5 == 0 picks elements 0, 5, 10 and 15, the diagonal. EXPECT_EQ lets -0.0 pass as 0.0 here,
  // while a leftover NaN fails.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  // Heading 90 degrees turns +z toward +x.
  m = matrix(angle3_ToMatrixDeg, {90.0f, 0, 0});
  // Elements 8 to 10 are column 2, the image of +z, so its x part is near 1 and its z part near 0.
  EXPECT_NEAR(m[8], 1.0f, 1e-3f);
  EXPECT_NEAR(m[10], 0.0f, 1e-3f);
  // Positive pitch looks upward.
  const vector3 up = direction(angle3_GetDirectionDeg, {0.0f, 30.0f, 0.0f}, 2.0f);
  // With length 2 and pitch 30 degrees, y is 2 sin 30 = 1 and z is 2 cos 30 = 1.732.
  EXPECT_NEAR(up.y, 1.0f, 2e-3f);
  EXPECT_NEAR(up.z, 1.7320508f, 2e-3f);

  const angle3 rad{0.7f, -0.4f, 1.3f};
  m = matrix(angle3_ToMatrix, rad);
  const vector3 unit = direction(angle3_GetDirection, rad, 0.0f);
  // The direction must equal column 2 of the matrix exactly, not just closely, so both have to
  // round the same way. A change to the arithmetic of one needs the same change in the other.
  EXPECT_EQ(unit.x, m[8]);
  EXPECT_EQ(unit.y, m[9]);
  EXPECT_EQ(unit.z, m[10]);
  const vector3 len = direction(angle3_GetDirection_length, rad, 3.0f);
  // Exact equality also fixes where the length enters: it multiplies the finished unit component
  // in one step.
  EXPECT_EQ(len.x, 3.0f * m[8]);
  EXPECT_EQ(len.y, 3.0f * m[9]);
  EXPECT_EQ(len.z, 3.0f * m[10]);

  // The free function takes length, heading, pitch, bank in s0..s3 and
  // gives the bits of the member on the same degrees; x0 is not read.
  const angle3 deg{40.0f, -25.0f, 10.0f};
  // The member runs first and its result is copied out, because the free function's arguments then
  // overwrite s0 to s3.
  const vector3 member = direction(angle3_GetDirectionDeg, deg, 2.5f);
  ctx()->x[0] = 0;
  set_floats({2.5f, deg.heading, deg.pitch, deg.bank});
  GetDirectionDeg(ctx());
  EXPECT_BITS(s(0), member.x);
  EXPECT_BITS(s(1), member.y);
  EXPECT_BITS(s(2), member.z);
  const auto deg_m = matrix(angle3_ToMatrixDeg, deg);
  // The degree versions agree in the same exact way: the x part is 2.5 times element 8.
  EXPECT_EQ(member.x, 2.5f * deg_m[8]);
}

TEST_F(EulerTest, ArithmeticWithTheCopyAtX8) {
  const angle3 a0{1.0f, -2.0f, 8.0f}, b0{0.5f, 4.0f, -0.0f};
  // want is the value of the object at x0 after the call, also for Add, Sub, Mul and Div, which
  // change their own object. copy tells whether the same result must appear at x8 too.
  struct Row {
    const char* what;
    GuestFn fn;
    bool scalar, copy;
    angle3 want;
  } rows[] = {
      {"Add", angle3_Add, false, true, {1.5f, 2.0f, 8.0f}},
      {"Sub", angle3_Sub, false, true, {0.5f, -6.0f, 8.0f}},
      {"Mul(float)", angle3_Mul, true, true, {4.0f, -8.0f, 32.0f}},
      {"Mul(angle3)", angle3_Mul_angle3, false, true, {0.5f, -8.0f, -0.0f}},
      {"Div(float)", angle3_Div, true, true, {0.25f, -0.5f, 2.0f}},
      {"+=", angle3_operator_add_assign, false, false, {1.5f, 2.0f, 8.0f}},
      {"-=", angle3_operator_sub_assign, false, false, {0.5f, -6.0f, 8.0f}},
      {"*=(float)", angle3_operator_mul_assign, true, false, {4.0f, -8.0f, 32.0f}},
      {"*=(angle3)", angle3_operator_mul_assign_angle3, false, false, {0.5f, -8.0f, -0.0f}},
      {"/=(float)", angle3_operator_div_assign, true, false, {0.25f, -0.5f, 2.0f}},
      {"/=(angle3)", angle3_operator_div_assign_angle3, false, false, {2.0f, -0.5f, -kInf}},
      {"copy", angle3_angle3, false, false, b0},
  };
  // Every call gets both kinds of operand, b0 at x1 and 4.0 in s0, so one loop serves all the
  // rows. In the last division 1 / 0.5 = 2, -2 / 4 = -0.5 and 8 / -0.0 = -infinity.
  for (const Row& r : rows) {
    angle3* a = obj(a0);
    angle3* b = obj(b0);
    angle3* out = obj(angle3{kNaN, kNaN, kNaN});
    ctx()->x[0] = addr(a);
    ctx()->x[1] = addr(b);
    ctx()->x[8] = addr(out);
    guest_set_float(ctx(), 0, 4.0f);
    r.fn(ctx(), 0);
    // x0 must still hold the object's address on return.
    EXPECT_EQ(ctx()->x[0], addr(a)) << r.what;
    EXPECT_BITS(a->heading, r.want.heading) << r.what;
    EXPECT_BITS(a->pitch, r.want.pitch) << r.what;
    // Compared by bits because the sign of zero counts: 8 * -0.0 has to stay -0.0 in both angle3
    // products.
    EXPECT_BITS(a->bank, r.want.bank) << r.what;
    if (r.copy) {
      EXPECT_EQ(std::memcmp(out, a, sizeof(angle3)), 0) << r.what;
    } else {
      // No row expects a NaN heading, so a heading at x8 that is still NaN shows that nothing was
      // stored there.
      EXPECT_TRUE(std::isnan(out->heading)) << r.what << " wrote at x8";
    }
  }
  // Division by a zero float: IEEE infinities and NaN.
  angle3* a = obj(angle3{1.0f, -1.0f, 0.0f});
  ctx()->x[0] = addr(a);
  guest_set_float(ctx(), 0, 0.0f);
  angle3_operator_div_assign(ctx());
  // 1 / 0 and -1 / 0 give the two infinities; 0 / 0 below gives NaN.
  EXPECT_BITS(a->heading, kInf);
  EXPECT_BITS(a->pitch, -kInf);
  EXPECT_TRUE(std::isnan(a->bank));
}

TEST_F(EulerTest, TransformMatrix) {
  // A default transform has scale 0: zero 3x3 block and translation, m[15] = 1.
  transform3D* t = obj(transform3D{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
  ctx()->x[0] = addr(t);
  transform3D_transform3D(ctx());
  EXPECT_EQ(ctx()->x[0], addr(t));
  // The object started with nines, so each of its nine floats must have been written by the
  // constructor.
  for (int i = 0; i < 9; ++i) EXPECT_BITS(reinterpret_cast<float*>(t)[i], 0.0f);
  matrix44* m = obj(matrix44{});
  for (float& e : m->m) e = kNaN;
  ctx()->x[8] = addr(m);
  transform3D_GetMatrix(ctx());
  // The exact sine table is not loaded yet. It isn't needed here, because the zero scale cancels
  // whatever finite values the rotation yields.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(m->m[i], 0.0f) << i;
  EXPECT_BITS(m->m[15], 1.0f);

  // Rotation first, then scale, then translation: heading 90 degrees sends
  // +z to +x, which the scale then doubles.
  write_sine_table(exact_sine);
  *t = transform3D{{2, 3, 4}, {5, 6, 7}, {1.5707964f, 0, 0}};
  // Refilled so that zeros left by the first call can't satisfy the checks of the second.
  for (float& e : m->m) e = kNaN;
  ctx()->x[0] = addr(t);
  ctx()->x[8] = addr(m);
  transform3D_GetMatrix(ctx());
  // This value tells the two orders apart. Rotating first gives (1, 0, 0) and the x scale makes it
  // 2; scaling first would give (0, 0, 4) and then 4 along x.
  EXPECT_NEAR(m->m[8], 2.0f, 1e-5f);  // column 2 = S R e_z = (2, 0, 0)
  EXPECT_NEAR(m->m[10], 0.0f, 1e-5f);
  // The same holds for +x: it turns to -z and takes the z scale 4. Scaling first would give -2.
  EXPECT_NEAR(m->m[2], -4.0f, 1e-5f);  // column 0 = S R e_x = (0, 0, -4)
  EXPECT_NEAR(m->m[5], 3.0f, 1e-5f);
  // The translation must arrive exactly, neither scaled nor rotated.
  EXPECT_EQ(m->m[12], 5.0f);
  EXPECT_EQ(m->m[13], 6.0f);
  EXPECT_EQ(m->m[14], 7.0f);
  EXPECT_EQ(m->m[15], 1.0f);
  EXPECT_EQ(m->m[3], 0.0f);
}

}  // namespace
}  // namespace mathtest

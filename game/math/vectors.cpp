// vector2, vector3, vector4 and matrix33::Identity.
//
// this is in x0, a second vector or a matrix in x1, floats in s0...; in-place
// operations write through x0 and leave it as the returned reference; vectors
// returned by value come back in s0..s3.

#include "game/math/vectors.h"

#include "game/math/guest_math.h"
#include "game/math/vectors.guest.h"

using namespace gmath;

namespace {

// this = this op b, x and y stored as one pair (for a vector3 too: z left as
// it is).
void v2_assign_op(GuestContext* ctx, FloatOp op) {
  // Both operands are copied out before the store, so this and b may be the same vector: (1, 2) +=
  // itself gives (2, 4).
  const vector2 a = guest_read<vector2>(guest_pointer(ctx, 0));
  const vector2 b = guest_read<vector2>(guest_pointer(ctx, 1));
  st_pair(guest_pointer(ctx, 0), op(a.x, b.x), op(a.y, b.y));
}
// (this op b) by value.
void v2_value_op(GuestContext* ctx, FloatOp op) {
  const vector2 a = guest_read<vector2>(guest_pointer(ctx, 0));
  const vector2 b = guest_read<vector2>(guest_pointer(ctx, 1));
  guest_return_vector(ctx, op(a.x, b.x), op(a.y, b.y));
}
// this = this op k.
void v2_assign_scalar(GuestContext* ctx, FloatOp op) {
  // Pointer and float arguments are numbered separately: index 0 is x0 for the vector here and s0
  // for the scalar below.
  const vector2 a = guest_read<vector2>(guest_pointer(ctx, 0));
  const float k = guest_float(ctx, 0);
  st_pair(guest_pointer(ctx, 0), op(a.x, k), op(a.y, k));
}
void v2_value_scalar(GuestContext* ctx, FloatOp op) {
  const vector2 a = guest_read<vector2>(guest_pointer(ctx, 0));
  const float k = guest_float(ctx, 0);
  guest_return_vector(ctx, op(a.x, k), op(a.y, k));
}

// These are float comparisons, not bit comparisons: -0 equals +0, and a vector with a NaN
// component is unequal even to itself. The != functions negate this result and so return true for
// such a vector.
bool v2_equal(const vector2& a, const vector2& b) { return a.x == b.x && a.y == b.y; }
bool v3_equal(const vector3& a, const vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Touches only the three floats at each pointer, which lets vector4 += vector3 use it without
// disturbing w.
void v3_assign_op(GuestContext* ctx, FloatOp op) {
  const vector3 a = guest_read<vector3>(guest_pointer(ctx, 0));
  const vector3 b = guest_read<vector3>(guest_pointer(ctx, 1));
  st_vec3(guest_pointer(ctx, 0), op(a.x, b.x), op(a.y, b.y), op(a.z, b.z));
}
void v3_value_op(GuestContext* ctx, FloatOp op) {
  const vector3 a = guest_read<vector3>(guest_pointer(ctx, 0));
  const vector3 b = guest_read<vector3>(guest_pointer(ctx, 1));
  guest_return_vector(ctx, op(a.x, b.x), op(a.y, b.y), op(a.z, b.z));
}
// The op is applied to each component with k itself. For division, multiplying by a precomputed
// 1/k instead would round twice and could change the last bit.
void v3_assign_scalar(GuestContext* ctx, FloatOp op) {
  const vector3 a = guest_read<vector3>(guest_pointer(ctx, 0));
  const float k = guest_float(ctx, 0);
  st_vec3(guest_pointer(ctx, 0), op(a.x, k), op(a.y, k), op(a.z, k));
}
void v3_value_scalar(GuestContext* ctx, FloatOp op) {
  const vector3 a = guest_read<vector3>(guest_pointer(ctx, 0));
  const float k = guest_float(ctx, 0);
  guest_return_vector(ctx, op(a.x, k), op(a.y, k), op(a.z, k));
}

// this = this op k for all four components, as two pairs.
void v4_assign_scalar(GuestContext* ctx, FloatOp op) {
  const vector4 a = guest_read<vector4>(guest_pointer(ctx, 0));
  const float k = guest_float(ctx, 0);
  st_quad(guest_pointer(ctx, 0), op(a.x, k), op(a.y, k), op(a.z, k), op(a.w, k));
}

}  // namespace

namespace gmath {

// y * y is rounded first and x * x is then fused onto it; swapping the two can change the last
// bit. Length, LengthSq and Normalize all go through these helpers, so they agree on the squared
// length. For (3, 4) it is 9 + 16 = 25.
float length_sq2(float x, float y) { return fused(x, x, y * y); }
// Same order as the two-component form, with z fused on last. A vector with z = 0 therefore gets
// the same result as its x-y part alone.
float length_sq3(float x, float y, float z) { return fused(z, z, fused(x, x, y * y)); }
float length_sq3(const vector3& v) { return length_sq3(v.x, v.y, v.z); }

// Right-handed: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1). In each component the negated product is
// rounded before the other is fused onto it, so parallel vectors can leave a tiny rounding residue
// instead of an exact zero.
vector3 cross(const vector3& a, const vector3& b) {
  return vector3{fused(b.z, a.y, neg(a.z) * b.y), fused(b.x, a.z, neg(a.x) * b.z), fused(a.x, b.y, neg(a.y) * b.x)};
}

// Treats p as a point with w = 1: the axes sit in m[0..2], m[4..6] and m[8..10], the translation
// in m[12..14]. m[3], m[7], m[11] and m[15] are not used and there is no divide by w. An identity
// matrix with m[12] = 5 takes (1, 2, 3) to (6, 2, 3).
vector3 transform_point(const matrix44& m, const vector3& p) {
  // The translation is a separate addition after the fused sum. Folding it into the fused chain
  // would remove a rounding step and could change the last bit.
  return vector3{
      m.m[12] + fused(m.m[8], p.z, fused(m.m[0], p.x, m.m[4] * p.y)),
      m.m[13] + fused(m.m[9], p.z, fused(m.m[1], p.x, m.m[5] * p.y)),
      fused(m.m[10], p.z, fused(m.m[2], p.x, m.m[6] * p.y)) + m.m[14],
  };
}

}  // namespace gmath

// ---- vector2 ----

GUEST_FUNCTION(vector2_operator_assign, 0x3638d8, "vector2::operator=") {
  copy_block<8>(guest_pointer(ctx, 0), guest_pointer(ctx, 1));
}

GUEST_FUNCTION(vector2_operator_add_assign, 0x3638e4, "vector2::operator+=") { v2_assign_op(ctx, fadd); }
GUEST_FUNCTION(vector2_operator_sub_assign, 0x3638f8, "vector2::operator-=") { v2_assign_op(ctx, fsub); }
GUEST_FUNCTION(vector2_operator_add, 0x36390c, "vector2::operator+") { v2_value_op(ctx, fadd); }
GUEST_FUNCTION(vector2_operator_sub, 0x363920, "vector2::operator-") { v2_value_op(ctx, fsub); }
// Add and Sub have offsets of their own but run the handlers of += and -=, so a change to those
// operators changes these too.
GUEST_ALIAS(vector2_Add, 0x363934, "vector2::Add(vector2 const&)", vector2_operator_add_assign);
GUEST_ALIAS(vector2_Sub, 0x363948, "vector2::Sub(vector2 const&)", vector2_operator_sub_assign);
GUEST_FUNCTION(vector2_Mul, 0x36395c, "vector2::Mul") { v2_assign_scalar(ctx, fmul); }
GUEST_FUNCTION(vector2_Div, 0x36396c, "vector2::Div(float)") { v2_assign_scalar(ctx, fdiv); }

// The squares are formed without scaling, so components beyond about 1.8e19 overflow to infinity
// although the true length would fit in a float.
GUEST_FUNCTION(vector2_Length, 0x363980, "vector2::Length") {
  const vector2 a = guest_read<vector2>(guest_pointer(ctx, 0));
  guest_return_float(ctx, std::sqrt(length_sq2(a.x, a.y)));
}

GUEST_FUNCTION(vector2_LengthSq, 0x363994, "vector2::LengthSq()") {
  const vector2 a = guest_read<vector2>(guest_pointer(ctx, 0));
  guest_return_float(ctx, length_sq2(a.x, a.y));
}

GUEST_FUNCTION(vector2_Normalize, 0x3639a4, "vector2::Normalize") {
  const uint64_t p = guest_pointer(ctx, 0);
  const vector2 a = guest_read<vector2>(p);
  // One factor scales both components, computed from the copy in a, so storing x first does not
  // affect y. For (3, 4) the factor is about 0.2 and the result about (0.6, 0.8).
  const float f = inverse_length(length_sq2(a.x, a.y));
  guest_write<float>(p, a.x * f);
  guest_write<float>(p + 4, a.y * f);
}

GUEST_FUNCTION(vector2_Dot, 0x3639d8, "vector2::Dot(vector2 const&)") {
  const vector2 a = guest_read<vector2>(guest_pointer(ctx, 0));
  const vector2 b = guest_read<vector2>(guest_pointer(ctx, 1));
  // Same order of operations as length_sq2, so the dot product of a vector with itself matches
  // LengthSq bit for bit.
  guest_return_float(ctx, fused(a.x, b.x, a.y * b.y));
}

GUEST_FUNCTION(vector2_operator_eq, 0x3639f0, "vector2::operator==(vector2 const&)") {
  guest_return_bool(ctx,
                    v2_equal(guest_read<vector2>(guest_pointer(ctx, 0)), guest_read<vector2>(guest_pointer(ctx, 1))));
}

// The rectangle comes as x, y, width and height in s0..s3, and its edges count as inside: (10, 20,
// 30, 40) covers 10..40 by 20..60. A negative width or height leaves no point inside, and a NaN
// makes a comparison fail, giving false.
GUEST_FUNCTION(vector2_IsPointIn, 0x363a10, "vector2::IsPointIn") {
  const vector2 p = guest_read<vector2>(guest_pointer(ctx, 0));
  const float rx = guest_float(ctx, 0), ry = guest_float(ctx, 1), rw = guest_float(ctx, 2), rh = guest_float(ctx, 3);
  const float right = rw + rx;
  const float bottom = ry + rh;
  guest_return_bool(ctx, rx <= p.x && p.x <= right && ry <= p.y && p.y <= bottom);
}

// The left operand of the free operator arrives in x0, just where the member form has this, so one
// handler serves both.
GUEST_ALIAS(operator_eq_vector2, 0x363a4c, "operator==(vector2 const&, vector2 const&)", vector2_operator_eq);

GUEST_FUNCTION(vector2_operator_ne, 0x363a6c, "vector2::operator!=(vector2 const&)") {
  guest_return_bool(ctx,
                    !v2_equal(guest_read<vector2>(guest_pointer(ctx, 0)), guest_read<vector2>(guest_pointer(ctx, 1))));
}

GUEST_ALIAS(operator_add_vector2, 0x363a8c, "operator+(vector2 const&, vector2 const&)", vector2_operator_add);
GUEST_ALIAS(operator_sub_vector2, 0x363aa0, "operator-(vector2 const&, vector2 const&)", vector2_operator_sub);
GUEST_FUNCTION(vector2_operator_mul, 0x363ab4, "vector2::operator*(float)") { v2_value_scalar(ctx, fmul); }
// The float travels in s0 and the vector in x0 whichever is declared first, so the swapped
// parameter order needs no handler of its own.
GUEST_ALIAS(operator_mul_float_vector2, 0x363ac8, "operator*(float, vector2 const&)", vector2_operator_mul);
GUEST_FUNCTION(vector2_operator_div, 0x363adc, "vector2::operator/(float)") { v2_value_scalar(ctx, fdiv); }

GUEST_FUNCTION(vector2_operator_negate, 0x363af0, "vector2::operator-()") {
  const vector2 a = guest_read<vector2>(guest_pointer(ctx, 0));
  // Flips the sign, so +0 becomes -0; subtracting from zero would give +0 instead.
  guest_return_vector(ctx, neg(a.x), neg(a.y));
}

// ---- vector3 ----

GUEST_FUNCTION(vector3_operator_assign, 0x363b00, "vector3::operator=(vector3 const&)") {
  // Twelve bytes in two blocks. A single 16-byte copy would overwrite the four bytes after the
  // destination, which a vector3 does not own.
  copy_block<8>(guest_pointer(ctx, 0), guest_pointer(ctx, 1));
  copy_block<4>(guest_pointer(ctx, 0) + 8, guest_pointer(ctx, 1) + 8);
}

GUEST_FUNCTION(vector3_operator_assign_vector2, 0x363b14, "vector3::operator=(vector2 const&)") {
  // b is copied before anything is written, so the source may be the x-y part of this same vector.
  // Unlike += and -= with a vector2, assignment clears z.
  const vector2 b = guest_read<vector2>(guest_pointer(ctx, 1));
  guest_write<float>(guest_pointer(ctx, 0) + 8, 0.0f);
  st_pair(guest_pointer(ctx, 0), b.x, b.y);
}

GUEST_ALIAS(vector3_Set, 0x363b24, "vector3::Set(vector3 const&)", vector3_operator_assign);
GUEST_FUNCTION(vector3_operator_add_assign, 0x363b38, "vector3::operator+=") { v3_assign_op(ctx, fadd); }
// The two-component helper neither reads nor writes z: (1, 2, 3) += (10, 20) gives (11, 22, 3).
GUEST_FUNCTION(vector3_operator_add_assign_vector2, 0x363b5c, "vector3::operator+=(vector2 const&)") {
  v2_assign_op(ctx, fadd);
}
GUEST_FUNCTION(vector3_operator_sub_assign, 0x363b70, "vector3::operator-=(vector3 const&)") {
  v3_assign_op(ctx, fsub);
}
GUEST_FUNCTION(vector3_operator_sub_assign_vector2, 0x363b94, "vector3::operator-=(vector2 const&)") {
  v2_assign_op(ctx, fsub);
}
GUEST_FUNCTION(vector3_operator_mul_assign, 0x363ba8, "vector3::operator*=") { v3_assign_scalar(ctx, fmul); }
// Multiplies component by component, neither a dot nor a cross product: (1, 2, 3) by (4, 5, 6)
// gives (4, 10, 18).
GUEST_FUNCTION(vector3_operator_mul_assign_vector3, 0x363bc4, "vector3::operator*=(vector3 const&)") {
  v3_assign_op(ctx, fmul);
}
// Runs the point transform, so the translation is applied as well; a direction vector passed here
// would be shifted by it.
GUEST_ALIAS(vector3_operator_mul_assign_matrix44, 0x363be8, "vector3::operator*=(matrix44 const&)",
            vector3_Mul_matrix44);
GUEST_ALIAS(vector3_Copy, 0x363c60, "vector3::Copy(vector3 const&)", vector3_operator_assign);

GUEST_FUNCTION(vector3_Length, 0x363c74, "vector3::Length") {
  const vector3 a = guest_read<vector3>(guest_pointer(ctx, 0));
  guest_return_float(ctx, std::sqrt(length_sq3(a.x, a.y, a.z)));
}

GUEST_FUNCTION(vector3_LengthSq, 0x363c90, "vector3::LengthSq()") {
  const vector3 a = guest_read<vector3>(guest_pointer(ctx, 0));
  guest_return_float(ctx, length_sq3(a.x, a.y, a.z));
}

GUEST_FUNCTION(vector3_Normalize, 0x363ca8, "vector3::Normalize") {
  const uint64_t p = guest_pointer(ctx, 0);
  const vector3 a = guest_read<vector3>(p);
  // The factor and all three products come from the copy in a, so the stores below can go one at a
  // time.
  const float f = inverse_length(length_sq3(a.x, a.y, a.z));
  guest_write<float>(p, a.x * f);
  guest_write<float>(p + 4, a.y * f);
  guest_write<float>(p + 8, a.z * f);
}

GUEST_FUNCTION(vector3_Dot, 0x363cec, "vector3::Dot(vector3 const&)") {
  const vector3 a = guest_read<vector3>(guest_pointer(ctx, 0));
  const vector3 b = guest_read<vector3>(guest_pointer(ctx, 1));
  // Adds the terms in the order of length_sq3 (y, x, then z), so a vector dotted with itself
  // matches LengthSq bit for bit.
  guest_return_float(ctx, fused(a.z, b.z, fused(a.x, b.x, a.y * b.y)));
}

GUEST_FUNCTION(vector3_Cross, 0x363d10, "vector3::Cross(vector3 const&)") {
  const uint64_t p = guest_pointer(ctx, 0);
  const vector3 a = guest_read<vector3>(p);
  // this is the left operand, and swapping the two flips the sign. The whole result exists before
  // the first store, so the argument may be this vector itself.
  const vector3 c = cross(a, guest_read<vector3>(guest_pointer(ctx, 1)));
  guest_write<float>(p + 8, c.z);
  st_pair(p, c.x, c.y);
}

GUEST_ALIAS(vector3_Add, 0x363d58, "vector3::Add", vector3_operator_add_assign);
GUEST_ALIAS(vector3_Sub, 0x363d7c, "vector3::Sub(vector3&)", vector3_operator_sub_assign);
GUEST_ALIAS(vector3_Mul, 0x363da0, "vector3::Mul", vector3_operator_mul_assign);
GUEST_ALIAS(vector3_Mul_vector3, 0x363dbc, "vector3::Mul(vector3&)", vector3_operator_mul_assign_vector3);

// Scales each axis by its own factor, x by s0, y by s1 and z by s2.
GUEST_FUNCTION(vector3_Mul_xyz, 0x363de4, "vector3::Mul(float, float, float)") {
  const vector3 a = guest_read<vector3>(guest_pointer(ctx, 0));
  st_vec3(guest_pointer(ctx, 0), a.x * guest_float(ctx, 0), a.y * guest_float(ctx, 1), a.z * guest_float(ctx, 2));
}

GUEST_FUNCTION(vector3_Mul_matrix44, 0x363e04, "vector3::Mul(matrix44&)") {
  const vector3 p = guest_read<vector3>(guest_pointer(ctx, 0));
  // The whole matrix is copied before the store, so a vector that lies inside it, such as its
  // translation, is still transformed by the old values.
  const matrix44 m = guest_read<matrix44>(guest_pointer(ctx, 1));
  st_vec3(guest_pointer(ctx, 0), transform_point(m, p));
}

GUEST_FUNCTION(vector3_Div, 0x363e5c, "vector3::Div(float)") { v3_assign_scalar(ctx, fdiv); }

GUEST_FUNCTION(vector3_operator_eq, 0x363e7c, "vector3::operator==(vector3 const&)") {
  guest_return_bool(ctx,
                    v3_equal(guest_read<vector3>(guest_pointer(ctx, 0)), guest_read<vector3>(guest_pointer(ctx, 1))));
}
GUEST_FUNCTION(vector3_operator_ne, 0x363eb8, "vector3::operator!=(vector3 const&)") {
  guest_return_bool(ctx,
                    !v3_equal(guest_read<vector3>(guest_pointer(ctx, 0)), guest_read<vector3>(guest_pointer(ctx, 1))));
}

GUEST_FUNCTION(vector3_operator_add, 0x363efc, "vector3::operator+(vector3 const&)") { v3_value_op(ctx, fadd); }
GUEST_FUNCTION(vector3_operator_sub, 0x363f1c, "vector3::operator-(vector3 const&)") { v3_value_op(ctx, fsub); }
GUEST_FUNCTION(vector3_operator_mul, 0x363f3c, "vector3::operator*(float)") { v3_value_scalar(ctx, fmul); }
// As for vector2, the float is in s0 and the vector in x0 in either parameter order.
GUEST_ALIAS(operator_mul_float_vector3, 0x363f58, "operator*(float, vector3 const&)", vector3_operator_mul);
GUEST_FUNCTION(vector3_operator_div, 0x363f74, "vector3::operator/(float)") { v3_value_scalar(ctx, fdiv); }

// ---- vector4 and matrix33 ----

GUEST_FUNCTION(vector4_operator_assign, 0x363f90, "vector4::operator=") {
  copy_block<16>(guest_pointer(ctx, 0), guest_pointer(ctx, 1));
}

// Only x, y and z are stored; w keeps its previous value and is not set to 0 or 1.
GUEST_FUNCTION(vector4_operator_assign_vector3, 0x363f9c, "vector4::operator=(vector3 const&)") {
  st_vec3(guest_pointer(ctx, 0), guest_read<vector3>(guest_pointer(ctx, 1)));
}

GUEST_FUNCTION(vector4_operator_mul_assign, 0x363fb0, "vector4::operator*=(float)") {
  const vector4 a = guest_read<vector4>(guest_pointer(ctx, 0));
  const float k = guest_float(ctx, 0);
  // k is the first factor here, while v4_assign_scalar puts the component first. The products are
  // equal; only which NaN comes through can differ when both factors are NaN.
  st_quad(guest_pointer(ctx, 0), k * a.x, k * a.y, k * a.z, k * a.w);
}

GUEST_FUNCTION(vector4_operator_div_assign, 0x363fc0, "vector4::operator/=(float)") { v4_assign_scalar(ctx, fdiv); }

// The vector3 helper fits because x, y and z lead a vector4 too; w is neither read nor written.
GUEST_FUNCTION(vector4_operator_add_assign_vector3, 0x363fd4, "vector4::operator+=(vector3 const&)") {
  v3_assign_op(ctx, fadd);
}

GUEST_FUNCTION(vector4_operator_add_assign, 0x363ff8, "vector4::operator+=(vector4 const&)") {
  const vector4 a = guest_read<vector4>(guest_pointer(ctx, 0));
  const vector4 b = guest_read<vector4>(guest_pointer(ctx, 1));
  st_quad(guest_pointer(ctx, 0), a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

// Full 4x4 product: w scales the translation in m[12..14], and a new w is computed from m[3],
// m[7], m[11] and m[15]. With finite values, w = 0 drops the translation. Even at w = 1 the result
// can differ in the last bit from vector3_Mul_matrix44, which adds the translation in a separate
// step.
GUEST_FUNCTION(vector4_Mul, 0x36400c, "vector4::Mul") {
  const vector4 v = guest_read<vector4>(guest_pointer(ctx, 0));
  const matrix44 m = guest_read<matrix44>(guest_pointer(ctx, 1));
  float r[4];
  for (int i = 0; i < 4; ++i)
    r[i] = fused(m.m[12 + i], v.w, fused(m.m[8 + i], v.z, fused(m.m[i], v.x, m.m[4 + i] * v.y)));
  st_pair(guest_pointer(ctx, 0), r[0], r[1]);
  st_pair(guest_pointer(ctx, 0) + 8, r[2], r[3]);
}

GUEST_FUNCTION(matrix33_Identity, 0x364060, "matrix33::Identity()") {
  static constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Overwrites all 36 bytes, so the previous contents do not matter; the identity reads the same
  // by rows or by columns.
  std::memcpy(guest_ptr(guest_pointer(ctx, 0)), kIdentity, sizeof kIdentity);
}

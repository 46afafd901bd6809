// matrix44: identity, transpose, inversion, element-wise arithmetic, products,
// translation, scale and rotation, and the multiplying family.
#include "game/math/matrix44.h"

#include <cmath>
#include <utility>

#include "game/math/guest_math.h"
#include "game/math/matrix44.guest.h"
#include "game/math/table_sine.h"
#include "game/math/vectors.h"
#include "runtime/guest_frame.h"

namespace gmath {

matrix44 mat_mul(const matrix44& a, const matrix44& b) {
  matrix44 r;
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      float acc = fused(a.at(row, 0), b.m[4 * c], 0.0f);
      acc = fused(a.at(row, 1), b.m[4 * c + 1], acc);
      acc = fused(a.at(row, 2), b.m[4 * c + 2], acc);
      r.at(row, c) = fused(a.at(row, 3), b.m[4 * c + 3], acc);
    }
  }
  return r;
}

matrix44 mat_identity() {
  matrix44 r{};
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
  return r;
}

matrix44 mat_translate(float x, float y, float z) {
  matrix44 r = mat_identity();
  r.m[12] = x;
  r.m[13] = y;
  r.m[14] = z;
  return r;
}

matrix44 mat_scale(float x, float y, float z, float w) {
  matrix44 r{};
  r.m[0] = x;
  r.m[5] = y;
  r.m[10] = z;
  r.m[15] = w;
  return r;
}

matrix44 mat_rotate(const vector3& a, float radians) {
  const float f = inverse_length(length_sq3(a));
  const float s = table_sin(radians);
  const float c = table_cos(radians);
  const float x = a.x * f, y = a.y * f, z = a.z * f;
  const float k = 1.0f - c;
  const float xk = x * k, yk = y * k, zs = z * s, xs = x * s, sy = s * y;
  matrix44 m{};
  m.m[0] = fused(k, x * x, c);
  m.m[5] = fused(k, y * y, c);
  m.m[10] = fused(k, z * z, c);
  m.m[1] = fused(xk, y, zs);
  m.m[4] = fused(xk, y, neg(zs));
  m.m[2] = fused(xk, z, neg(sy));
  m.m[8] = fused(xk, z, sy);
  m.m[6] = fused(yk, z, xs);
  m.m[9] = fused(yk, z, neg(xs));
  m.m[15] = 1.0f;
  return m;
}

}  // namespace gmath

using namespace gmath;

namespace {

void elementwise_scalar(GuestContext* ctx, FloatOp op) {
  matrix44 m = guest_read<matrix44>(guest_pointer(ctx, 0));
  const float k = guest_float(ctx, 0);
  for (float& e : m.m) e = op(e, k);
  store_matrix(guest_pointer(ctx, 0), m);
}

void elementwise(GuestContext* ctx, FloatOp op) {
  matrix44 m = guest_read<matrix44>(guest_pointer(ctx, 0));
  const matrix44 b = guest_read<matrix44>(guest_pointer(ctx, 1));
  for (int i = 0; i < 16; ++i) m.m[i] = op(m.m[i], b.m[i]);
  store_matrix(guest_pointer(ctx, 0), m);
}

// this = this x n.
void multiply_by(GuestContext* ctx, const matrix44& n) {
  store_matrix(guest_pointer(ctx, 0), mat_mul(guest_read<matrix44>(guest_pointer(ctx, 0)), n));
}

// Builds the rotation in a temporary on the guest stack through
// matrix44::RotateRad and multiplies this by it.
void multiply_by_rotation(GuestContext* ctx, uint64_t entry, float radians) {
  GuestFrame frame(ctx, entry, 16 + 64 + 16, /*stack_guard=*/true);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t tmp = frame.local(0);
  guest_set_pointer(ctx, 0, tmp);  // x1 keeps the axis as passed
  guest_set_float(ctx, 0, radians);
  frame.call(matrix44_RotateRad);
  store_matrix(self, mat_mul(guest_read<matrix44>(self), guest_read<matrix44>(tmp)));
}

}  // namespace

GUEST_FUNCTION(matrix44_Identity, 0x36407c, "matrix44::Identity()") {
  store_matrix(guest_pointer(ctx, 0), mat_identity());
}

GUEST_FUNCTION(matrix44_Transpose, 0x3640a0, "matrix44::Transpose()") {
  matrix44 m = guest_read<matrix44>(guest_pointer(ctx, 0));
  for (int r = 0; r < 4; ++r)
    for (int c = r + 1; c < 4; ++c) std::swap(m.at(r, c), m.at(c, r));
  store_matrix(guest_pointer(ctx, 0), m);
}

// Gauss-Jordan elimination with partial pivoting; a zero pivot gives the
// identity.
GUEST_FUNCTION(matrix44_Invert, 0x3640ec, "matrix44::Invert()") {
  GuestFrame frame(ctx, kOffset, 16 + 128 + 16, /*stack_guard=*/true);
  matrix44 w = guest_read<matrix44>(guest_pointer(ctx, 0));
  matrix44 inv = mat_identity();
  for (int i = 0; i < 4; ++i) {
    int p = i;
    for (int j = i + 1; j < 4; ++j)
      if (gmath::abs(w.at(j, i)) > gmath::abs(w.at(p, i))) p = j;
    if (w.at(p, i) == 0.0f) {
      store_matrix(guest_pointer(ctx, 0), mat_identity());
      return;
    }
    if (p != i) {
      for (int k = 0; k < 4; ++k) {
        std::swap(w.at(i, k), w.at(p, k));
        std::swap(inv.at(i, k), inv.at(p, k));
      }
    }
    const float d = w.at(i, i);
    for (int k = 0; k < 4; ++k) {
      w.at(i, k) = w.at(i, k) / d;
      inv.at(i, k) = inv.at(i, k) / d;
    }
    for (int j = 0; j < 4; ++j) {
      if (j == i) continue;
      const float t = w.at(j, i);
      for (int k = 0; k < 4; ++k) {
        w.at(j, k) = fused(neg(w.at(i, k)), t, w.at(j, k));
        inv.at(j, k) = fused(neg(inv.at(i, k)), t, inv.at(j, k));
      }
    }
  }
  store_matrix(guest_pointer(ctx, 0), inv);
}

GUEST_FUNCTION(matrix44_Copy, 0x364400, "matrix44::Copy(matrix44&)") {
  copy_block<64>(guest_pointer(ctx, 0), guest_pointer(ctx, 1));
}

GUEST_FUNCTION(matrix44_operator_mul_assign, 0x364414, "matrix44::operator*=(float)") { elementwise_scalar(ctx, fmul); }
GUEST_FUNCTION(matrix44_operator_div_assign, 0x364438, "matrix44::operator/=(float)") { elementwise_scalar(ctx, fdiv); }
GUEST_FUNCTION(matrix44_operator_add_assign, 0x364460, "matrix44::operator+=(matrix44 const&)") {
  elementwise(ctx, fadd);
}
GUEST_FUNCTION(matrix44_operator_sub_assign, 0x364544, "matrix44::operator-=(matrix44 const&)") {
  elementwise(ctx, fsub);
}

GUEST_FUNCTION(matrix44_Mul, 0x364628, "matrix44::Mul(matrix44&)") {
  GuestFrame frame(ctx, kOffset, 16 + 64 + 16, /*stack_guard=*/true);
  multiply_by(ctx, guest_read<matrix44>(guest_pointer(ctx, 1)));
}

GUEST_FUNCTION(matrix44_Translate, 0x36470c, "matrix44::Translate(float, float, float)") {
  store_matrix(guest_pointer(ctx, 0), mat_translate(guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2)));
}

GUEST_FUNCTION(matrix44_Scale, 0x36473c, "matrix44::Scale(float, float, float, float)") {
  store_matrix(guest_pointer(ctx, 0),
               mat_scale(guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2), guest_float(ctx, 3)));
}

GUEST_FUNCTION(matrix44_RotateRad, 0x36475c, "matrix44::RotateRad(vector3 const&, float)") {
  store_matrix(guest_pointer(ctx, 0), mat_rotate(guest_read<vector3>(guest_pointer(ctx, 1)), guest_float(ctx, 0)));
}

GUEST_FUNCTION(matrix44_MultTranslate, 0x364abc, "matrix44::MultTranslate(float, float, float)") {
  const float tx = guest_float(ctx, 0), ty = guest_float(ctx, 1), tz = guest_float(ctx, 2);
  if (tx == 0.0f && ty == 0.0f && tz == 0.0f) return;
  GuestFrame frame(ctx, kOffset, 16 + 64 + 16, /*stack_guard=*/true);
  multiply_by(ctx, mat_translate(tx, ty, tz));
}

GUEST_FUNCTION(matrix44_MultTranslate_vector3, 0x364c58, "matrix44::MultTranslate(vector3 const&)") {
  const vector3 v = guest_read<vector3>(guest_pointer(ctx, 1));
  guest_set_float(ctx, 0, v.x);
  guest_set_float(ctx, 1, v.y);
  guest_set_float(ctx, 2, v.z);
  matrix44_MultTranslate(ctx);
}

GUEST_FUNCTION(matrix44_MultScale, 0x364c64, "matrix44::MultScale(float, float, float, float)") {
  const float sx = guest_float(ctx, 0), sy = guest_float(ctx, 1), sz = guest_float(ctx, 2), sw = guest_float(ctx, 3);
  if (sx == 1.0f && sy == 1.0f && sz == 1.0f && sw == 1.0f) return;
  GuestFrame frame(ctx, kOffset, 16 + 64 + 16, /*stack_guard=*/true);
  multiply_by(ctx, mat_scale(sx, sy, sz, sw));
}

GUEST_FUNCTION(matrix44_MultScale_vector3, 0x364de4, "matrix44::MultScale(vector3 const&)") {
  const vector3 v = guest_read<vector3>(guest_pointer(ctx, 1));
  guest_set_float(ctx, 0, v.x);
  guest_set_float(ctx, 1, v.y);
  guest_set_float(ctx, 2, v.z);
  guest_set_float(ctx, 3, 1.0f);
  matrix44_MultScale(ctx);
}

GUEST_FUNCTION(matrix44_MultRotateRad, 0x364df4, "matrix44::MultRotateRad(vector3 const&, float)") {
  const float theta = guest_float(ctx, 0);
  if (theta == 0.0f) return;
  multiply_by_rotation(ctx, kOffset, theta);
}

GUEST_FUNCTION(matrix44_MultRotate, 0x364fdc, "matrix44::MultRotate(vector3 const&, float)") {
  const float g = guest_float(ctx, 0);
  if (g == 0.0f) return;
  multiply_by_rotation(ctx, kOffset, g * deg_to_rad());
}

// angle3 (Euler angles: conversions to a matrix or a direction, arithmetic)
// and transform3D.
//
// An angle3 or matrix44 returned by value is written at x8; a vector3 comes
// back in s0..s2.
#include <cmath>
#include <cstring>

#include "game/math/euler.guest.h"
#include "game/math/geometry_types.h"
#include "game/math/guest_math.h"
#include "game/math/matrix44.h"
#include "game/math/quaternion.guest.h"
#include "game/math/quaternion.h"
#include "game/math/vectors.h"
#include "runtime/guest_frame.h"
#include "runtime/math_shims.guest.h"

using namespace gmath;

namespace {

// 16 bytes of the library's read-only data that seed the quaternion record
// before Quaternion::FromPitchHeadBank overwrites all of it.
constexpr uint64_t kQuaternionSeedOffset = 0x6fa50;

// R(Q(pitch, heading, bank)): the quaternion built on the guest stack by
// Quaternion::FromPitchHeadBank, then its matrix.
matrix44 rotation(GuestContext* ctx, uint64_t entry, float pitch, float heading, float bank) {
  GuestFrame frame(ctx, entry, 16 + 16 + 16, /*stack_guard=*/true);
  const uint64_t record = frame.local(0);
  copy_block<16>(record, guest_image_addr(kQuaternionSeedOffset));
  guest_set_pointer(ctx, 0, record);
  guest_set_float(ctx, 0, pitch);
  guest_set_float(ctx, 1, heading);
  guest_set_float(ctx, 2, bank);
  frame.call(Quaternion_FromPitchHeadBank);
  return quat_to_matrix(guest_read<Quaternion>(record));
}

matrix44 rotation_rad(GuestContext* ctx, uint64_t entry, const angle3& a) {
  return rotation(ctx, entry, neg(a.pitch), a.heading, a.bank);
}
matrix44 rotation_deg(GuestContext* ctx, uint64_t entry, const angle3& a) {
  const float k = deg_to_rad();
  return rotation(ctx, entry, neg(k) * a.pitch, a.heading * k, a.bank * k);
}

// (0, 0, L) transformed by M, every product with the zero components formed.
void return_direction(GuestContext* ctx, const matrix44& m, float len) {
  guest_return_vector(ctx, fused(len, m.m[8], fused(m.m[0], 0.0f, m.m[4] * 0.0f)) + 0.0f,
                      fused(len, m.m[9], fused(m.m[1], 0.0f, m.m[5] * 0.0f)) + 0.0f,
                      fused(len, m.m[10], fused(m.m[2], 0.0f, m.m[6] * 0.0f)) + 0.0f);
}

void store_angle(uint64_t addr, const angle3& a) { st_vec3(addr, a.heading, a.pitch, a.bank); }

angle3 apply(const angle3& a, const angle3& b, FloatOp op) {
  return angle3{op(a.heading, b.heading), op(a.pitch, b.pitch), op(a.bank, b.bank)};
}
angle3 apply(const angle3& a, float f, FloatOp op) { return angle3{op(a.heading, f), op(a.pitch, f), op(a.bank, f)}; }

// this = this op (angle3 at x1); with `copy`, the new value also at x8.
void assign_op(GuestContext* ctx, FloatOp op, bool copy) {
  const angle3 r = apply(guest_read<angle3>(guest_pointer(ctx, 0)), guest_read<angle3>(guest_pointer(ctx, 1)), op);
  store_angle(guest_pointer(ctx, 0), r);
  if (copy) store_angle(guest_pointer(ctx, 8), r);
}
void assign_scalar(GuestContext* ctx, FloatOp op, bool copy) {
  const angle3 r = apply(guest_read<angle3>(guest_pointer(ctx, 0)), guest_float(ctx, 0), op);
  store_angle(guest_pointer(ctx, 0), r);
  if (copy) store_angle(guest_pointer(ctx, 8), r);
}

}  // namespace

// Heading and pitch in degrees of a direction; bank 0.
GUEST_FUNCTION(angle3_SetDirection, 0x365ffc, "angle3::SetDirection(vector3 const&)") {
  GuestFrame frame(ctx, kOffset, 32);
  const uint64_t self = guest_pointer(ctx, 0);
  const vector3 d = guest_read<vector3>(guest_pointer(ctx, 1));
  const float f = inverse_length(length_sq3(d));
  const vector3 n{d.x * f, d.y * f, d.z * f};

  float heading;
  if (n.x == 0.0f) {
    heading = n.z < 0.0f ? 180.0f : 0.0f;
  } else {
    guest_set_float(ctx, 0, n.x);
    guest_set_float(ctx, 1, n.z);
    frame.call(libc_atan2f);
    heading = guest_float(ctx, 0) * rad_to_deg();
  }
  float pitch;
  if (n.y == 0.0f) {
    pitch = 0.0f;
  } else {
    guest_set_float(ctx, 0, n.y);
    guest_set_float(ctx, 1, std::sqrt(length_sq2(n.x, n.z)));
    frame.call(libc_atan2f);
    pitch = guest_float(ctx, 0) * rad_to_deg();
  }
  store_angle(self, angle3{heading, pitch, 0.0f});
}

GUEST_FUNCTION(angle3_ToMatrix, 0x3660f8, "angle3::ToMatrix()") {
  const uint64_t result = guest_pointer(ctx, 8);
  store_matrix(result, rotation_rad(ctx, kOffset, guest_read<angle3>(guest_pointer(ctx, 0))));
}

GUEST_FUNCTION(angle3_GetDirection_length, 0x3666b8, "angle3::GetDirection(float)") {
  const float len = guest_float(ctx, 0);
  return_direction(ctx, rotation_rad(ctx, kOffset, guest_read<angle3>(guest_pointer(ctx, 0))), len);
}

// The third column of M, up to the sign of a zero.
GUEST_FUNCTION(angle3_GetDirection, 0x3667c4, "angle3::GetDirection()") {
  const matrix44 m = rotation_rad(ctx, kOffset, guest_read<angle3>(guest_pointer(ctx, 0)));
  guest_return_vector(ctx, (m.m[8] + fused(m.m[0], 0.0f, m.m[4] * 0.0f)) + 0.0f,
                      (fused(m.m[1], 0.0f, m.m[5] * 0.0f) + m.m[9]) + 0.0f,
                      m.m[10] + fused(m.m[2], 0.0f, m.m[6] * 0.0f));
}

GUEST_FUNCTION(angle3_ToMatrixDeg, 0x3668c4, "angle3::ToMatrixDeg()") {
  const uint64_t result = guest_pointer(ctx, 8);
  store_matrix(result, rotation_deg(ctx, kOffset, guest_read<angle3>(guest_pointer(ctx, 0))));
}

GUEST_FUNCTION(angle3_GetDirectionDeg, 0x3669f0, "angle3::GetDirectionDeg(float)") {
  const float len = guest_float(ctx, 0);
  return_direction(ctx, rotation_deg(ctx, kOffset, guest_read<angle3>(guest_pointer(ctx, 0))), len);
}

// Length, heading, pitch and bank in s0..s3; x0 is not read.
GUEST_FUNCTION(GetDirectionDeg, 0x366b20, "GetDirectionDeg(float, float, float, float)") {
  const float len = guest_float(ctx, 0), heading = guest_float(ctx, 1), pitch = guest_float(ctx, 2),
              bank = guest_float(ctx, 3);
  const float k = deg_to_rad();
  return_direction(ctx, rotation(ctx, kOffset, pitch * neg(k), heading * k, k * bank), len);
}

GUEST_FUNCTION(angle3_Add, 0x366c48, "angle3::Add(angle3 const&)") { assign_op(ctx, fadd, true); }
GUEST_FUNCTION(angle3_Sub, 0x366c74, "angle3::Sub(angle3 const&)") { assign_op(ctx, fsub, true); }
GUEST_FUNCTION(angle3_Mul, 0x366ca0, "angle3::Mul(float)") { assign_scalar(ctx, fmul, true); }
GUEST_FUNCTION(angle3_Mul_angle3, 0x366cd0, "angle3::Mul(angle3 const&)") { assign_op(ctx, fmul, true); }
GUEST_FUNCTION(angle3_Div, 0x366cfc, "angle3::Div(float)") { assign_scalar(ctx, fdiv, true); }

GUEST_FUNCTION(angle3_angle3, 0x366d24, "angle3::angle3(angle3 const&)") {
  store_angle(guest_pointer(ctx, 0), guest_read<angle3>(guest_pointer(ctx, 1)));
}

GUEST_FUNCTION(angle3_operator_add_assign, 0x366d38, "angle3::operator+=(angle3 const&)") {
  assign_op(ctx, fadd, false);
}
GUEST_FUNCTION(angle3_operator_sub_assign, 0x366d5c, "angle3::operator-=(angle3 const&)") {
  assign_op(ctx, fsub, false);
}
GUEST_FUNCTION(angle3_operator_mul_assign, 0x366d80, "angle3::operator*=(float)") { assign_scalar(ctx, fmul, false); }
GUEST_FUNCTION(angle3_operator_mul_assign_angle3, 0x366d9c, "angle3::operator*=(angle3 const&)") {
  assign_op(ctx, fmul, false);
}
GUEST_FUNCTION(angle3_operator_div_assign, 0x366dc0, "angle3::operator/=(float)") { assign_scalar(ctx, fdiv, false); }
GUEST_FUNCTION(angle3_operator_div_assign_angle3, 0x366de0, "angle3::operator/=(angle3 const&)") {
  assign_op(ctx, fdiv, false);
}

GUEST_FUNCTION(transform3D_transform3D, 0x366e64, "transform3D::transform3D()") {
  std::memset(guest_ptr(guest_pointer(ctx, 0)), 0, sizeof(transform3D));
}

// (T x S) x R: the rotation first, then the scale, then the translation.
GUEST_FUNCTION(transform3D_GetMatrix, 0x366e74, "transform3D::GetMatrix()") {
  const uint64_t self = guest_pointer(ctx, 0), result = guest_pointer(ctx, 8);
  // T is built in the result storage; its off-diagonal zeros go in before the call.
  std::memset(guest_ptr(result + 4), 0, 16);
  std::memset(guest_ptr(result + 24), 0, 16);
  const matrix44 r = rotation_rad(ctx, kOffset, guest_read<angle3>(self + offsetof(transform3D, rotation)));
  const vector3 sc = guest_read<vector3>(self + offsetof(transform3D, scale));
  const vector3 pos = guest_read<vector3>(self + offsetof(transform3D, position));
  const matrix44 ts = mat_mul(mat_translate(pos.x, pos.y, pos.z), mat_scale(sc.x, sc.y, sc.z, 1.0f));
  store_matrix(result, mat_mul(ts, r));
}

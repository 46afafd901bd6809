// Quaternion: from Euler angles, to a matrix, and the product in place.
#include "game/math/quaternion.h"

#include "game/math/guest_math.h"
#include "game/math/quaternion.guest.h"
#include "game/math/table_sine.h"

namespace gmath {

// The table sine takes degrees, so each radian angle is halved and then scaled to degrees. With
// heading pi and the others zero, dh is 90, ch is 0 and sh is 1, which gives w = 0 and y = 1. The
// split between plain products and the fused step sets the rounding, so regrouping the terms can
// change the last bits.
Quaternion quat_from_pitch_head_bank(float p, float h, float b) {
  const float dp = (p * 0.5f) * rad_to_deg();
  const float dh = (h * 0.5f) * rad_to_deg();
  const float db = (b * 0.5f) * rad_to_deg();
  const float cp = cosine_degrees(dp), ch = cosine_degrees(dh), cb = cosine_degrees(db);
  const float sp = sine_degrees(dp), sh = sine_degrees(dh), sb = sine_degrees(db);
  Quaternion q;
  q.w = fused(cp * cb, ch, (sp * sb) * sh);
  q.x = fused(sp * cb, ch, sh * (sb * cp));
  q.y = fused(cp * cb, sh, (neg(sb) * sp) * ch);
  q.z = fused(sb * cp, ch, (neg(sp) * cb) * sh);
  return q;
}

// The input is taken as a unit quaternion and is not normalised here. For (0.5, 0.5, 0.5, 0.5),
// xx, yy and zz are each 0.5, so the diagonal is 0, while m[1] = xy + wz = 1 and m[4] = xy - wz =
// 0. The elements not assigned stay zero from the initialiser, so there is no translation.
matrix44 quat_to_matrix(const Quaternion& q) {
  const float w = q.w, x = q.x, y = q.y, z = q.z;
  const float x2 = x + x, w2 = w + w, y2 = y + y, z2 = z + z;
  const float xy = x2 * y, wz = w2 * z, wy = y * w2, xx = x2 * x, yy = y * y2;
  const float wx = w2 * x, xz = x * z2, yz = y2 * z, zz = z * z2;
  matrix44 m{};
  m.m[0] = (1.0f - yy) - zz;
  m.m[1] = xy + wz;
  m.m[2] = xz - wy;
  m.m[4] = xy - wz;
  m.m[5] = (1.0f - xx) - zz;
  m.m[6] = wx + yz;
  m.m[8] = xz + wy;
  m.m[9] = yz - wx;
  m.m[10] = (1.0f - xx) - yy;
  m.m[15] = 1.0f;
  return m;
}

Quaternion quat_mul(const Quaternion& a, const Quaternion& o) {
  const float w = a.w, x = a.x, y = a.y, z = a.z;
  Quaternion r;
  // The innermost product is rounded by itself and the other three are fused onto it in turn: (1,
  // 2, 3, 4) by (5, 6, 7, 8) runs -12, -7, -28, -60.
  r.w = fused(neg(z), o.z, fused(neg(y), o.y, fused(w, o.w, o.x * neg(x))));
  r.x = fused(neg(z), o.y, fused(y, o.z, fused(w, o.x, x * o.w)));
  r.y = fused(z, o.x, fused(y, o.w, fused(w, o.y, neg(x) * o.z)));
  r.z = fused(z, o.w, fused(neg(y), o.x, fused(w, o.z, x * o.y)));
  return r;
}

}  // namespace gmath

using namespace gmath;

namespace {

void store_quat(uint64_t addr, const Quaternion& q) { st_quad(addr, q.w, q.x, q.y, q.z); }

}  // namespace

GUEST_FUNCTION(Quaternion_FromPitchHeadBank, 0x366204, "Quaternion::FromPitchHeadBank(float, float, float)") {
  store_quat(guest_pointer(ctx, 0),
             quat_from_pitch_head_bank(guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2)));
}

// The matrix44 is returned by value through x8.
GUEST_FUNCTION(Quaternion_ToMatrix, 0x36660c, "Quaternion::ToMatrix()") {
  store_matrix(guest_pointer(ctx, 8), quat_to_matrix(guest_read<Quaternion>(guest_pointer(ctx, 0))));
}

// Every input is read before anything is stored, so other may be this.
GUEST_FUNCTION(Quaternion_Mul, 0x366e04, "Quaternion::Mul(Quaternion const&)") {
  const Quaternion a = guest_read<Quaternion>(guest_pointer(ctx, 0));
  const Quaternion b = guest_read<Quaternion>(guest_pointer(ctx, 1));
  // This is the left factor; swapping the operands changes x, y and z.
  store_quat(guest_pointer(ctx, 0), quat_mul(a, b));
}

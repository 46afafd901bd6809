// Rectf, Quadf and the scalar helpers (MoveValue and relatives, degree
// trigonometry, calcUpper2Pow).
#include <cmath>

#include "game/math/guest_math.h"
#include "game/math/math_calls.h"
#include "game/math/rect.guest.h"
#include "game/math/table_sine.h"
#include "game/math/vectors.h"
#include "runtime/guest_frame.h"
#include "runtime/math_shims.guest.h"

using namespace gmath;

namespace {

void st_vec3(uint64_t addr, const vector3& v) {
  st_pair(addr, v.x, v.y);
  stf(addr + 8, v.z);
}

}  // namespace

// ---- Rectf ----

GUEST_FUNCTION(Rectf_Set, 0x367c68, "Rectf::Set(Rectf const&)") { copy_block<16>(x(ctx, 0), x(ctx, 1)); }

GUEST_FUNCTION(Rectf_IsOverlap, 0x367c74, "Rectf::IsOverlap(Rectf const&)") {
  const Rectf a = load<Rectf>(x(ctx, 0));
  const Rectf b = load<Rectf>(x(ctx, 1));
  ret_bool(ctx, b.x + b.w > a.x && a.x + a.w > b.x && b.y + b.h > a.y && a.y + a.h > b.y);
}

GUEST_FUNCTION(Rectf_operator_assign, 0x367cd4, "Rectf::operator=") { copy_block<16>(x(ctx, 0), x(ctx, 1)); }

GUEST_FUNCTION(Rectf_operator_add_assign, 0x367ce0, "Rectf::operator+=(float)") {
  const vector2 p = load<vector2>(x(ctx, 0));
  const float k = s(ctx, 0);
  st_pair(x(ctx, 0), p.x + k, p.y + k);
}

GUEST_FUNCTION(Rectf_operator_sub_assign, 0x367cf4, "Rectf::operator-=(float)") {
  const vector2 p = load<vector2>(x(ctx, 0));
  const float k = s(ctx, 0);
  st_pair(x(ctx, 0), p.x - k, p.y - k);
}

GUEST_FUNCTION(Rectf_operator_mul_assign, 0x367d08, "Rectf::operator*=(float)") {
  const vector2 size = load<vector2>(x(ctx, 0) + 8);
  const float k = s(ctx, 0);
  st_pair(x(ctx, 0) + 8, size.x * k, size.y * k);
}

GUEST_FUNCTION(Rectf_operator_div_assign, 0x367d18, "Rectf::operator/=(float)") {
  const vector2 size = load<vector2>(x(ctx, 0) + 8);
  const float k = s(ctx, 0);
  st_pair(x(ctx, 0) + 8, size.x / k, size.y / k);
}

// ---- Quadf ----

GUEST_FUNCTION(Quadf_Set, 0x367d2c, "Quadf::Set(float, float, float, float)") {
  const float x0 = s(ctx, 0), y0 = s(ctx, 1), wd = s(ctx, 2), ht = s(ctx, 3);
  const float x1 = x0 + wd;
  const float y1 = y0 + ht;
  const uint64_t q = x(ctx, 0);
  st_vec3(q + 0, {x0, y0, 0.0f});
  st_vec3(q + 12, {x0, y1, 0.0f});
  st_vec3(q + 24, {x1, y1, 0.0f});
  st_vec3(q + 36, {x1, y0, 0.0f});
}

GUEST_FUNCTION(Quadf_Set_corners, 0x367d68, "Quadf::Set(vector3&, vector3&, vector3&, vector3&)") {
  const uint64_t q = x(ctx, 0);
  for (int i = 0; i < 4; ++i) {
    copy_block<8>(q + 12 * i, x(ctx, 1 + i));
    copy_block<4>(q + 12 * i + 8, x(ctx, 1 + i) + 8);
  }
}

GUEST_FUNCTION(Quadf_operator_assign, 0x367dac, "Quadf::operator=(Quadf const&)") {
  for (int i = 0; i < 6; ++i) copy_block<8>(x(ctx, 0) + 8 * i, x(ctx, 1) + 8 * i);
}

GUEST_FUNCTION(Quadf_operator_add_assign, 0x367de0, "Quadf::operator+=(vector3 const&)") {
  const vector3 v = load<vector3>(x(ctx, 1));
  for (int i = 0; i < 4; ++i) {
    const uint64_t c = x(ctx, 0) + 12 * i;
    const vector3 p = load<vector3>(c);
    st_vec3(c, {p.x + v.x, p.y + v.y, p.z + v.z});
  }
}

GUEST_FUNCTION(Quadf_Mul, 0x367e44, "Quadf::Mul(matrix44&)") {
  const matrix44 m = load<matrix44>(x(ctx, 1));
  for (int i = 0; i < 4; ++i) {
    const uint64_t c = x(ctx, 0) + 12 * i;
    st_vec3(c, transform_point(m, load<vector3>(c)));
  }
}

// ---- scalar helpers ----

GUEST_FUNCTION(MoveAwayFromZero, 0x368010, "MoveAwayFromZero") {
  GuestFrame frame(ctx, 0x368010, 32);
  const float a = s(ctx, 0);
  const float ab = call_absf(frame, ctx, s(ctx, 1));
  float r = 0.0f;
  if (a > 0.0f)
    r = a + ab;
  else if (a < 0.0f)
    r = a - ab;
  ret_float(ctx, r);
}

GUEST_FUNCTION(MoveTowardZero, 0x368058, "MoveTowardZero") {
  GuestFrame frame(ctx, 0x368058, 32);
  const float a = s(ctx, 0);
  const float b = s(ctx, 1);
  const float aa = call_absf(frame, ctx, a);
  const float ab = call_absf(frame, ctx, b);
  float r = 0.0f;
  if (!(ab > aa) && a != 0.0f && a == a) {
    const float d = aa - ab;
    r = a < 0.0f ? neg(d) : d;
  }
  ret_float(ctx, r);
}

GUEST_FUNCTION(MoveValue, 0x3680bc, "MoveValue") {
  GuestFrame frame(ctx, 0x3680bc, 32);
  const float c = s(ctx, 0);
  const float t = s(ctx, 1);
  const float step = s(ctx, 2);
  const float d = t - c;
  const float as = call_absf(frame, ctx, step);
  const float ad = call_absf(frame, ctx, d);
  float r = t;
  if (!(as > ad) && d != 0.0f && d == d) r = c + (d < 0.0f ? neg(as) : as);
  ret_float(ctx, r);
}

GUEST_FUNCTION(SinToDeg, 0x368120, "SinToDeg") { ret_float(ctx, sine_eighths(s(ctx, 0) * 8.0f)); }

GUEST_FUNCTION(CosToDeg, 0x3681c0, "CosToDeg") {
  const float e = 90.0f - s(ctx, 0);
  ret_float(ctx, sine_eighths(e * 8.0f));
}

GUEST_FUNCTION(Tan, 0x36826c, "Tan") {
  GuestFrame frame(ctx, 0x36826c, 16);
  frame.call(libc_tanf);
}

GUEST_FUNCTION(TanToDeg, 0x368280, "TanToDeg") {
  GuestFrame frame(ctx, 0x368280, 16);
  guest_set_float(ctx, 0, s(ctx, 0) * deg_to_rad());
  frame.call(libc_tanf);
}

// The game doubles without bound, which never ends for n above 2^30 (the
// doubling overflows to 0): the result is capped at 2^30, the largest power
// of two an int holds.
GUEST_FUNCTION(calcUpper2Pow, 0x3682a4, "calcUpper2Pow") {
  const int32_t n = w(ctx, 0);
  int32_t p = 2;
  while (p < n && p < (1 << 30)) p *= 2;
  ret_u32(ctx, static_cast<uint32_t>(p));
}

// Rectf, Quadf and the scalar helpers (MoveValue and relatives, degree
// trigonometry, calcUpper2Pow).

#include "game/math/guest_math.h"
#include "game/math/math_calls.h"
#include "game/math/rect.guest.h"
#include "game/math/table_sine.h"
#include "game/math/vectors.h"
#include "runtime/guest_frame.h"
#include "runtime/math_shims.guest.h"

using namespace gmath;

// ---- Rectf ----

GUEST_FUNCTION(Rectf_Set, 0x367c68, "Rectf::Set(Rectf const&)") {
  copy_block<16>(guest_pointer(ctx, 0), guest_pointer(ctx, 1));
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: x = 0, w = 10
// against x = 10 fails on 10 > 10. A zero-width rectangle strictly inside the other still counts,
// and a NaN in either one gives false.
GUEST_FUNCTION(Rectf_IsOverlap, 0x367c74, "Rectf::IsOverlap(Rectf const&)") {
  const Rectf a = guest_read<Rectf>(guest_pointer(ctx, 0));
  const Rectf b = guest_read<Rectf>(guest_pointer(ctx, 1));
  guest_return_bool(ctx, b.x + b.w > a.x && a.x + a.w > b.x && b.y + b.h > a.y && a.y + a.h > b.y);
}

GUEST_FUNCTION(Rectf_operator_assign, 0x367cd4, "Rectf::operator=") {
  copy_block<16>(guest_pointer(ctx, 0), guest_pointer(ctx, 1));
}

// Only x and y, the first two floats, move; the size is left alone.
GUEST_FUNCTION(Rectf_operator_add_assign, 0x367ce0, "Rectf::operator+=(float)") {
  const vector2 p = guest_read<vector2>(guest_pointer(ctx, 0));
  const float k = guest_float(ctx, 0);
  st_pair(guest_pointer(ctx, 0), p.x + k, p.y + k);
}

GUEST_FUNCTION(Rectf_operator_sub_assign, 0x367cf4, "Rectf::operator-=(float)") {
  const vector2 p = guest_read<vector2>(guest_pointer(ctx, 0));
  const float k = guest_float(ctx, 0);
  st_pair(guest_pointer(ctx, 0), p.x - k, p.y - k);
}

// Scales w and h, at offset 8, and keeps the corner fixed: {2, 3, 4, 6} times 2 becomes {2, 3, 8,
// 12}.
GUEST_FUNCTION(Rectf_operator_mul_assign, 0x367d08, "Rectf::operator*=(float)") {
  const vector2 size = guest_read<vector2>(guest_pointer(ctx, 0) + 8);
  const float k = guest_float(ctx, 0);
  st_pair(guest_pointer(ctx, 0) + 8, size.x * k, size.y * k);
}

// There is no check for k = 0: a nonzero size becomes infinite and a zero size becomes NaN.
GUEST_FUNCTION(Rectf_operator_div_assign, 0x367d18, "Rectf::operator/=(float)") {
  const vector2 size = guest_read<vector2>(guest_pointer(ctx, 0) + 8);
  const float k = guest_float(ctx, 0);
  st_pair(guest_pointer(ctx, 0) + 8, size.x / k, size.y / k);
}

// ---- Quadf ----

GUEST_FUNCTION(Quadf_Set, 0x367d2c, "Quadf::Set(float, float, float, float)") {
  const float x0 = guest_float(ctx, 0), y0 = guest_float(ctx, 1), wd = guest_float(ctx, 2), ht = guest_float(ctx, 3);
  const float x1 = x0 + wd;
  const float y1 = y0 + ht;
  const uint64_t q = guest_pointer(ctx, 0);
  // The corners go round the outline, 12 bytes apart. Set(1, 2, 10, 20) stores (1, 2), (1, 22),
  // (11, 22), (11, 2), each with z = 0.
  st_vec3(q + 0, {x0, y0, 0.0f});
  st_vec3(q + 12, {x0, y1, 0.0f});
  st_vec3(q + 24, {x1, y1, 0.0f});
  st_vec3(q + 36, {x1, y0, 0.0f});
}

GUEST_FUNCTION(Quadf_Set_corners, 0x367d68, "Quadf::Set(vector3&, vector3&, vector3&, vector3&)") {
  const uint64_t q = guest_pointer(ctx, 0);
  // Corners are copied one after another, so a source that points into this quad is read after the
  // earlier corners have been replaced.
  for (int i = 0; i < 4; ++i) {
    copy_block<8>(q + 12 * i, guest_pointer(ctx, 1 + i));
    copy_block<4>(q + 12 * i + 8, guest_pointer(ctx, 1 + i) + 8);
  }
}

GUEST_FUNCTION(Quadf_operator_assign, 0x367dac, "Quadf::operator=(Quadf const&)") {
  // Six blocks of 8 bytes cover the 48 bytes of four corners.
  for (int i = 0; i < 6; ++i) copy_block<8>(guest_pointer(ctx, 0) + 8 * i, guest_pointer(ctx, 1) + 8 * i);
}

GUEST_FUNCTION(Quadf_operator_add_assign, 0x367de0, "Quadf::operator+=(vector3 const&)") {
  // Read once before the loop, so v may be one of this quad's own corners and all four still move
  // by the same amount.
  const vector3 v = guest_read<vector3>(guest_pointer(ctx, 1));
  for (int i = 0; i < 4; ++i) {
    const uint64_t c = guest_pointer(ctx, 0) + 12 * i;
    const vector3 p = guest_read<vector3>(c);
    st_vec3(c, {p.x + v.x, p.y + v.y, p.z + v.z});
  }
}

GUEST_FUNCTION(Quadf_Mul, 0x367e44, "Quadf::Mul(matrix44&)") {
  const matrix44 m = guest_read<matrix44>(guest_pointer(ctx, 1));
  for (int i = 0; i < 4; ++i) {
    const uint64_t c = guest_pointer(ctx, 0) + 12 * i;
    st_vec3(c, transform_point(m, guest_read<vector3>(c)));
  }
}

// ---- scalar helpers ----

GUEST_FUNCTION(MoveAwayFromZero, 0x368010, "MoveAwayFromZero") {
  // Grows the magnitude of a by |b|: -3 and 2 give -5. A zero or NaN a has no direction and
  // returns 0.
  GuestFrame frame(ctx, kOffset, 32);
  const float a = guest_float(ctx, 0);
  const float ab = call_absf(frame, ctx, guest_float(ctx, 1));
  float r = 0.0f;
  if (a > 0.0f)
    r = a + ab;
  else if (a < 0.0f)
    r = a - ab;
  guest_return_float(ctx, r);
}

GUEST_FUNCTION(MoveTowardZero, 0x368058, "MoveTowardZero") {
  GuestFrame frame(ctx, kOffset, 32);
  // Both inputs are read before the first call, because a callee may overwrite the float argument
  // registers.
  const float a = guest_float(ctx, 0);
  const float b = guest_float(ctx, 1);
  const float aa = call_absf(frame, ctx, a);
  const float ab = call_absf(frame, ctx, b);
  float r = 0.0f;
  // Shrinks the magnitude without crossing zero: -5 and 2 give -3, while 1 and 4 give 0 because
  // the step is larger than the value. A NaN a also returns 0.
  if (!(ab > aa) && a != 0.0f && a == a) {
    const float d = aa - ab;
    r = a < 0.0f ? neg(d) : d;
  }
  guest_return_float(ctx, r);
}

GUEST_FUNCTION(MoveValue, 0x3680bc, "MoveValue") {
  GuestFrame frame(ctx, kOffset, 32);
  const float c = guest_float(ctx, 0);
  const float t = guest_float(ctx, 1);
  const float step = guest_float(ctx, 2);
  const float d = t - c;
  const float as = call_absf(frame, ctx, step);
  const float ad = call_absf(frame, ctx, d);
  float r = t;
  // The sign of step is ignored; the direction comes from d. From 0 toward 10 by 3 gives 3, and
  // from 9 the step exceeds the remaining 1, so the result is exactly t. A NaN distance also
  // returns t.
  if (!(as > ad) && d != 0.0f && d == d) r = c + (d < 0.0f ? neg(as) : as);
  guest_return_float(ctx, r);
}

// The argument is the angle in degrees and the result is its sine.
GUEST_FUNCTION(SinToDeg, 0x368120, "SinToDeg") { guest_return_float(ctx, sine_degrees(guest_float(ctx, 0))); }

GUEST_FUNCTION(CosToDeg, 0x3681c0, "CosToDeg") { guest_return_float(ctx, cosine_degrees(guest_float(ctx, 0))); }

GUEST_FUNCTION(Tan, 0x36826c, "Tan") {
  GuestFrame frame(ctx, kOffset, 16);
  // The angle, in radians, is already in s0, where tanf expects it and leaves its result.
  frame.call(libc_tanf);
}

GUEST_FUNCTION(TanToDeg, 0x368280, "TanToDeg") {
  GuestFrame frame(ctx, kOffset, 16);
  // Converts degrees to radians in place, then uses the library tangent and not the sine table.
  guest_set_float(ctx, 0, guest_float(ctx, 0) * deg_to_rad());
  frame.call(libc_tanf);
}

// The game doubles without bound, which never ends for n above 2^30 (the
// doubling overflows to 0): the result is capped at 2^30, the largest power
// of two an int holds.
GUEST_FUNCTION(calcUpper2Pow, 0x3682a4, "calcUpper2Pow") {
  const int32_t n = guest_int(ctx, 0);
  // Starting at 2 means any n up to 2, negatives included, returns 2. For n = 5, p runs 2, 4, 8,
  // and an exact power such as 8 returns itself. Above 2^30 the result is smaller than n.
  int32_t p = 2;
  while (p < n && p < (1 << 30)) p *= 2;
  guest_return_word(ctx, static_cast<uint32_t>(p));
}

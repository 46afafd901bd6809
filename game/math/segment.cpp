// CalcSphereVector and the segment3 tests (side, box, crossing, crossing
// point). The segment tests work in x-y; z is carried only by the crossing
// point.

#include "game/math/geometry_types.h"
#include "game/math/guest_math.h"
#include "game/math/math_calls.h"
#include "game/math/segment.guest.h"
#include "game/math/table_sine.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace gmath;

namespace {

// Zero or NaN: what the game's "not unequal to zero" branches take.
bool zero_or_nan(float v) { return !(v < 0.0f || v > 0.0f); }

}  // namespace

// (r, a, b): a length and two angles in degrees; a from +z, b about z from +x.
GUEST_FUNCTION(CalcSphereVector, 0x36579c, "CalcSphereVector(vector3 const&)") {
  const vector3 in = guest_read<vector3>(guest_pointer(ctx, 0));
  const float r = in.x;
  const float da = (in.y * deg_to_rad()) * rad_to_deg();
  const float db = (in.z * deg_to_rad()) * rad_to_deg();
  const float sa = sine_degrees(da), ca = cosine_degrees(da);
  const float sb = sine_degrees(db), cb = cosine_degrees(db);
  const float sr = sa * r;
  guest_return_vector(ctx, sr * cb, sr * sb, ca * r);
}

// Three 8-byte words, each read and written in turn.
GUEST_FUNCTION(segment3_operator_assign, 0x365a7c, "segment3::operator=(segment3 const&)") {
  const uint64_t dst = guest_pointer(ctx, 0), src = guest_pointer(ctx, 1);
  for (uint64_t i = 0; i < 24; i += 8) guest_write<uint64_t>(dst + i, guest_read<uint64_t>(src + i));
}

// 2 when V lies to the right of P->Q (g < 0), 3 to the left, 1 on the line or NaN.
GUEST_FUNCTION(segment3_CheckSide, 0x365a98, "segment3::CheckSide(vector2 const&)") {
  const segment3 sg = guest_read<segment3>(guest_pointer(ctx, 0));
  const vector2 v = guest_read<vector2>(guest_pointer(ctx, 1));
  const vector3 &P = sg.p0, &Q = sg.p1;
  const float g = fused(Q.y - P.y, v.x - P.x, neg(Q.x - P.x) * (v.y - P.y));
  guest_return_int(ctx, g < 0.0f ? 2 : g > 0.0f ? 3 : 1);
}

// The box spans the end points truncated to integers, through the engine's
// integer MATH_MIN and MATH_MAX.
GUEST_FUNCTION(segment3_IsInBox, 0x365ad8, "segment3::IsInBox(vector2 const&)") {
  GuestFrame frame(ctx, kOffset, 48);
  const uint64_t seg = guest_pointer(ctx, 0), point = guest_pointer(ctx, 1);
  const segment3 sg = guest_read<segment3>(seg);
  const int32_t px = arm::f2i(sg.p0.x), qx = arm::f2i(sg.p1.x);
  const int32_t py = arm::f2i(sg.p0.y), qy = arm::f2i(sg.p1.y);
  const float xmin = static_cast<float>(call_min(frame, ctx, px, qx));
  const float xmax = static_cast<float>(call_max(frame, ctx, px, qx));
  const float ymin = static_cast<float>(call_min(frame, ctx, py, qy));
  const float ymax = static_cast<float>(call_max(frame, ctx, py, qy));
  const vector2 v = guest_read<vector2>(point);
  guest_return_int(ctx, xmin <= v.x && v.x <= xmax && ymin <= v.y && v.y <= ymax ? 1 : 0);
}

// 1 when the segments cross (ends included), 4 when parallel with C or D on
// the line through P and Q, 0 otherwise.
GUEST_FUNCTION(segment3_CheckCross, 0x365ba4, "segment3::CheckCross(segment3 const&)") {
  const segment3 a = guest_read<segment3>(guest_pointer(ctx, 0));
  const segment3 b = guest_read<segment3>(guest_pointer(ctx, 1));
  const vector3 &P = a.p0, &Q = a.p1, &C = b.p0, &D = b.p1;
  const float e = fused(Q.x - P.x, D.y - C.y, neg(Q.y - P.y) * (D.x - C.x));
  if (e != 0.0f) {
    const float s = fused(P.y - C.y, D.x - C.x, (D.y - C.y) * neg(P.x - C.x)) / e;
    if (s < 0.0f || s > 1.0f) return guest_return_int(ctx, 0);
    const float u = fused(P.y - C.y, Q.x - P.x, (Q.y - P.y) * neg(P.x - C.x)) / e;
    return guest_return_int(ctx, u < 0.0f || u > 1.0f ? 0 : 1);
  }
  const float h = fused(Q.y - P.y, C.x - P.x, (C.y - P.y) * neg(Q.x - P.x));
  if (zero_or_nan(h)) return guest_return_int(ctx, 4);
  const float k = fused(Q.y - P.y, D.x - P.x, (D.y - P.y) * neg(Q.x - P.x));
  guest_return_int(ctx, zero_or_nan(k) ? 4 : 0);
}

// Where the line through P and Q meets the line through C and D, z along
// P->Q; 0 for parallel lines (output untouched).
GUEST_FUNCTION(segment3_GetCrossPoint, 0x365c74, "segment3::GetCrossPoint(segment3 const&, vector3&)") {
  const segment3 a = guest_read<segment3>(guest_pointer(ctx, 0));
  const segment3 b = guest_read<segment3>(guest_pointer(ctx, 1));
  const uint64_t out = guest_pointer(ctx, 2);
  const vector3 &P = a.p0, &Q = a.p1, &C = b.p0, &D = b.p1;
  const float n = fused(P.y - C.y, D.x - C.x, neg(P.x - C.x) * (D.y - C.y));
  if (n == 0.0f) {
    st_vec3(out, P);
    return guest_return_int(ctx, 1);
  }
  const float e = fused(D.y - C.y, Q.x - P.x, (D.x - C.x) * neg(Q.y - P.y));
  if (e == 0.0f) return guest_return_int(ctx, 0);
  const float t = n / e;
  st_vec3(out, (Q.x - P.x) * t + P.x, (Q.y - P.y) * t + P.y, (Q.z - P.z) * t + P.z);
  guest_return_int(ctx, 1);
}

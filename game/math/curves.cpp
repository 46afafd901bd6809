// Hermite and Bezier curves, the Bezier inverse, colour blends and
// KelAnmData::Clear.
#include "game/math/curves.guest.h"
#include "game/math/guest_math.h"
#include "game/math/math_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace gmath;

namespace {

// Power-form coefficients of the cubic Bezier curve p0..p3.
struct Bezier {
  float p0, c1, c2, c3;
};
Bezier bezier(float p0, float p1, float p2, float p3) {
  const float d10 = p1 - p0, d21 = p2 - p1, d30 = p3 - p0;
  const float c1 = d10 * 3.0f;
  const float c2 = fused(d21, 3.0f, neg(c1));
  const float c3 = (d30 - c1) - c2;
  return {p0, c1, c2, c3};
}

// The bisection halves [lo, hi] until the curve meets the target within
// 10 * 2^-149. The game's loop has no other end: once the midpoint equals a
// bound the interval stops shrinking and it runs forever, so the search also
// ends when the midpoint repeats (the state can no longer change), or after
// kBezierInverseLimit steps.
constexpr int kBezierInverseLimit = 1 << 16;

}  // namespace

GUEST_FUNCTION(CalcHermite, 0x3682c0, "CalcHermite") {
  const float t = guest_float(ctx, 0), p0 = guest_float(ctx, 1), p1 = guest_float(ctx, 2), m0 = guest_float(ctx, 3),
              m1 = guest_float(ctx, 4);
  const float t2 = t * t;
  const float t3 = t * t2;
  const float h1 = fused(t3, 2.0f, neg(3.0f * t2)) + 1.0f;
  const float h2 = fused(t3, -2.0f, 3.0f * t2);
  const float h3 = fused(t2, -2.0f, t3) + t;
  const float h4 = t3 - t2;
  guest_return_float(ctx, fused(h4, m1, fused(h3, m0, fused(h1, p0, h2 * p1))));
}

GUEST_FUNCTION(CalcBezier, 0x368308, "CalcBezier") {
  const Bezier bz = bezier(guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2), guest_float(ctx, 3));
  const float t = guest_float(ctx, 4);
  const float t2 = t * t;
  const float t3 = t * t2;
  guest_return_float(ctx, bz.p0 + fused(bz.c1, t, fused(bz.c3, t3, t2 * bz.c2)));
}

GUEST_FUNCTION(CalcBezierInverse, 0x368344, "CalcBezierInverse") {
  GuestFrame frame(ctx, kOffset, 80);
  const uint64_t lo_p = guest_pointer(ctx, 0), hi_p = guest_pointer(ctx, 1);
  const Bezier bz = bezier(guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2), guest_float(ctx, 3));
  const float target = guest_float(ctx, 4);
  const float tolerance = from_bits(0x0000000Au);
  float lo = guest_read<float>(lo_p), hi = guest_read<float>(hi_p);
  float t = fused(hi - lo, 0.5f, lo);
  for (int step = 0;; ++step) {
    const float t2 = t * t;
    const float t3 = t * t2;
    const float b = fused(bz.c1, t, fused(bz.c3, t3, t2 * bz.c2)) + bz.p0;
    const float e = call_absf(frame, ctx, target - b);
    if (e != e || e <= tolerance || step >= kBezierInverseLimit) break;
    if (b > target) {
      guest_write<float>(hi_p, t);
      hi = t;
      lo = guest_read<float>(lo_p);
    } else {
      guest_write<float>(lo_p, t);
      lo = t;
      hi = guest_read<float>(hi_p);
    }
    const float next = fused(hi - lo, 0.5f, lo);
    if (bits(next) == bits(t)) break;
    t = next;
  }
  guest_return_float(ctx, t);
}

GUEST_FUNCTION(CalcBlendColor, 0x368714, "CalcBlendColor") {
  GuestFrame frame(ctx, kOffset, 80);
  const uint32_t a = guest_uint(ctx, 0), b = guest_uint(ctx, 1);
  const float t = guest_float(ctx, 0);
  uint32_t out = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const int32_t ai = static_cast<int32_t>((a >> shift) & 255), bi = static_cast<int32_t>((b >> shift) & 255);
    float v = fused(static_cast<float>(bi - ai), t, static_cast<float>(ai));
    v = call_minf(frame, ctx, 255.0f, v);
    v = call_maxf(frame, ctx, 0.0f, v);
    out |= static_cast<uint32_t>(arm::f2i(v)) << shift;
  }
  guest_return_word(ctx, out);
}

GUEST_FUNCTION(CalcBlendColor4f, 0x368820, "CalcBlendColor4f") {
  GuestFrame frame(ctx, kOffset, 80);
  const color4f a = guest_read<color4f>(guest_pointer(ctx, 0)), b = guest_read<color4f>(guest_pointer(ctx, 1));
  const float t = guest_float(ctx, 0);
  const float from[4] = {a.r, a.g, a.b, a.a}, to[4] = {b.r, b.g, b.b, b.a};
  float out[4];
  for (int i = 0; i < 4; ++i) {
    float v = fused(to[i] - from[i], t, from[i]);
    v = call_minf(frame, ctx, 1.0f, v);
    out[i] = call_maxf(frame, ctx, 0.0f, v);
  }
  guest_return_vector(ctx, out[0], out[1], out[2], out[3]);
}

// Zero to bytes 0-15, 13-20 and 24-71; bytes 21-23 are left as they are.
GUEST_FUNCTION(KelAnmData_Clear, 0x368d54, "KelAnmData::Clear()") {
  uint8_t* p = guest_ptr(guest_pointer(ctx, 0));
  std::memset(p, 0, 16);
  std::memset(p + 13, 0, 8);
  std::memset(p + 24, 0, 48);
}

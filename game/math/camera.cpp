// camera3D (up vector, copies) and Atan2ToDeg.
#include <cstddef>

#include "game/math/camera.guest.h"
#include "game/math/geometry_types.h"
#include "game/math/guest_math.h"
#include "game/math/math_calls.h"
#include "game/math/matrix44.guest.h"
#include "game/math/vectors.h"
#include "runtime/guest_frame.h"
#include "runtime/math_shims.guest.h"

using namespace gmath;

namespace {

// Each fused(p, q, s) of cross(a, b) recomputed as fused(-p, q, -s).
vector3 negated_cross(const vector3& a, const vector3& b) {
  return vector3{fused(neg(b.z), a.y, neg(neg(a.z) * b.y)), fused(neg(b.x), a.z, neg(neg(a.x) * b.z)),
                 fused(neg(a.x), b.y, neg(neg(a.y) * b.x))};
}

// |(|a| - |b|)| through the engine's MATH_ABSF, three calls in order.
float abs_difference(GuestFrame& frame, GuestContext* ctx, float a, float b) {
  const float aa = call_absf(frame, ctx, a);
  const float ab = call_absf(frame, ctx, b);
  return call_absf(frame, ctx, aa - ab);
}

// Eye, target, up, the byte and the trailing float; the gap is left alone.
void copy_camera(GuestContext* ctx) {
  const uint64_t dst = guest_pointer(ctx, 0), src = guest_pointer(ctx, 1);
  copy_block<36>(dst, src);
  guest_write<uint8_t>(dst + 36, guest_read<uint8_t>(src + 36));
  guest_write<float>(dst + 40, guest_read<float>(src + 40));
}

}  // namespace

// An up vector perpendicular to the view direction, turned by `roll` degrees
// about it. The reference is +y, or +z when looking almost straight up or down.
GUEST_FUNCTION(camera3D_BuildUpVector, 0x365d14, "camera3D::BuildUpVector(float)") {
  GuestFrame frame(ctx, kOffset, 16 + 16 + 64 + 16, /*stack_guard=*/true);
  const uint64_t self = guest_pointer(ctx, 0);
  const float roll = guest_float(ctx, 0);
  const vector3 eye = guest_read<vector3>(self + offsetof(camera3D, eye));
  const vector3 target = guest_read<vector3>(self + offsetof(camera3D, target));

  const float dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
  const float f = inverse_length(length_sq3(dx, dy, dz));
  const vector3 n{dx * f, dy * f, f * dz};

  const float a = abs_difference(frame, ctx, n.x, 0.0f);
  const float b = abs_difference(frame, ctx, n.y, 1.0f);
  const float c = abs_difference(frame, ctx, n.z, 0.0f);
  const float t = (a + b) + c;
  const vector3 ref = t < 0.001f ? vector3{0.0f, 0.0f, 1.0f} : vector3{0.0f, 1.0f, 0.0f};

  const vector3 side = cross(n, ref);
  const vector3 e = negated_cross(n, ref);
  const float g = inverse_length(length_sq3(side));
  const vector3 w{e.x * g, e.y * g, g * e.z};

  const vector3 up = cross(n, w);
  const float h = inverse_length(length_sq3(up));
  const uint64_t up_at = self + offsetof(camera3D, up);
  st_vec3(up_at, up.x * h, up.y * h, h * up.z);

  if (roll == 0.0f) return;
  const uint64_t axis = frame.local(0), rot = frame.local(16);
  st_vec3(axis, n);
  guest_set_pointer(ctx, 0, rot);
  guest_set_pointer(ctx, 1, axis);
  guest_set_float(ctx, 0, roll * deg_to_rad());
  frame.call(matrix44_RotateRad);
  st_vec3(up_at, transform_point(guest_read<matrix44>(rot), guest_read<vector3>(up_at)));
}

GUEST_FUNCTION(camera3D_operator_assign, 0x365f84, "camera3D::operator=(camera3D const&)") { copy_camera(ctx); }
GUEST_ALIAS(camera3D_Copy, 0x365fc0, "camera3D::Copy(camera3D const&)", camera3D_operator_assign);

// atan2f(y, x) in degrees: one rounded product.
GUEST_FUNCTION(Atan2ToDeg, 0x3660d4, "Atan2ToDeg(float, float)") {
  GuestFrame frame(ctx, kOffset, 16);
  frame.call(libc_atan2f);
  guest_return_float(ctx, guest_float(ctx, 0) * rad_to_deg());
}

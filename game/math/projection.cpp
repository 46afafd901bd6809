// matrix44 projection and view builders: viewport, orthographic, frustum,
// perspective from a field of view, and the look-at view matrix.
//
// Each fills all 16 elements of the matrix at x0; floats come in s0.., the
// look-at points by reference in x1..x3.

#include "game/math/guest_math.h"
#include "game/math/matrix44.h"
#include "game/math/projection.guest.h"
#include "game/math/table_sine.h"
#include "game/math/vectors.h"
#include "runtime/guest_frame.h"

using namespace gmath;

namespace {

// Two floats of the library's read-only data that go into m[11] and m[12]
// of the perspective matrices (where OpenGL has -1 and 0).
constexpr uint64_t kPerspectivePairOffset = 0x6f760;

void put_perspective_pair(matrix44& m) {
  const uint64_t pair = guest_image_addr(kPerspectivePairOffset);
  m.m[11] = guest_read<float>(pair);
  m.m[12] = guest_read<float>(pair + 4);
}

// The depth rows shared by Frustum and Perspective.
void put_depth(matrix44& m, float n, float f) {
  const float depth = f - n;
  m.m[10] = neg(n + f) / depth;
  m.m[14] = ((f * -2.0f) * n) / depth;
}

}  // namespace

GUEST_FUNCTION(matrix44_ViewPort, 0x3651d4, "matrix44::ViewPort(float, float, float, float)") {
  const float vx = guest_float(ctx, 0), vy = guest_float(ctx, 1), vw = guest_float(ctx, 2), vh = guest_float(ctx, 3);
  matrix44 m{};
  m.m[0] = vw * 0.5f;
  m.m[5] = vh * -0.5f;
  m.m[10] = 1.0f;
  m.m[15] = 1.0f;
  m.m[12] = (vw * 0.5f) + vx;
  m.m[13] = (0.5f * vh) + vy;
  store_matrix(guest_pointer(ctx, 0), m);
}

GUEST_FUNCTION(matrix44_Ortho, 0x36521c, "matrix44::Ortho(float, float, float, float, float, float)") {
  const float l = guest_float(ctx, 0), r = guest_float(ctx, 1), b = guest_float(ctx, 2), t = guest_float(ctx, 3),
              n = guest_float(ctx, 4), f = guest_float(ctx, 5);
  const float width = r - l, height = t - b, depth = f - n;
  matrix44 m{};
  m.m[0] = 2.0f / width;
  m.m[5] = 2.0f / height;
  m.m[10] = -2.0f / depth;
  m.m[12] = neg(r + l) / width;
  m.m[13] = neg(t + b) / height;
  m.m[14] = neg(n + f) / depth;
  m.m[15] = 1.0f;
  store_matrix(guest_pointer(ctx, 0), m);
}

GUEST_FUNCTION(matrix44_Frustum, 0x365290, "matrix44::Frustum(float, float, float, float, float, float)") {
  const float l = guest_float(ctx, 0), r = guest_float(ctx, 1), b = guest_float(ctx, 2), t = guest_float(ctx, 3),
              n = guest_float(ctx, 4), f = guest_float(ctx, 5);
  const float width = r - l, height = t - b;
  matrix44 m{};
  m.m[0] = (n + n) / width;
  m.m[5] = (n + n) / height;
  m.m[8] = (r + l) / width;
  m.m[9] = (t + b) / height;
  put_depth(m, n, f);
  put_perspective_pair(m);
  m.m[15] = 0.0f;
  store_matrix(guest_pointer(ctx, 0), m);
}

// The half angle's sine and cosine come from the table, written out as the
// game has them: d = h * 57.29578, sine of d, cosine as the sine of 90 - d.
GUEST_FUNCTION(matrix44_Perspective, 0x36530c, "matrix44::Perspective(float, float, float, float)") {
  const float v = guest_float(ctx, 0), a = guest_float(ctx, 1), n = guest_float(ctx, 2), f = guest_float(ctx, 3);
  const float h = (v * 0.5f) * deg_to_rad();
  const float d = h * rad_to_deg();
  const float sn = sine_degrees(d);
  const float cs = cosine_degrees(d);
  const float k = cs / sn;
  matrix44 m{};
  m.m[0] = k / a;
  m.m[5] = k;
  put_depth(m, n, f);
  put_perspective_pair(m);
  m.m[15] = 0.0f;
  store_matrix(guest_pointer(ctx, 0), m);
}

// Rows S (side), U (up), F (from the target toward the eye), then this =
// R x translate(-eye), the eye read again after R is stored.
GUEST_FUNCTION(matrix44_LookAt, 0x3654bc, "matrix44::LookAt(vector3 const&, vector3 const&, vector3 const&)") {
  GuestFrame frame(ctx, kOffset, 16 + 64 + 16, /*stack_guard=*/true);
  const uint64_t self = guest_pointer(ctx, 0), eye_at = guest_pointer(ctx, 1);
  const vector3 e = guest_read<vector3>(eye_at);
  const vector3 g = guest_read<vector3>(guest_pointer(ctx, 2));
  const vector3 u = guest_read<vector3>(guest_pointer(ctx, 3));

  const float dx = e.x - g.x, dy = e.y - g.y, dz = e.z - g.z;
  float p = inverse_length(length_sq3(dx, dy, dz));
  const vector3 F{p * dx, p * dy, p * dz};

  const vector3 X{fused(u.y, F.z, neg(u.z * F.y)), fused(u.z, F.x, neg(u.x * F.z)), fused(u.x, F.y, neg(u.y * F.x))};
  p = inverse_length(length_sq3(X));
  const vector3 S{X.x * p, X.y * p, X.z * p};

  const vector3 Y{fused(F.y, S.z, neg(S.y * F.z)), fused(F.z, S.x, neg(S.z * F.x)), fused(F.x, S.y, neg(S.x * F.y))};
  p = inverse_length(length_sq3(Y));
  const vector3 U{Y.x * p, Y.y * p, Y.z * p};

  matrix44 r{};
  r.m[0] = S.x, r.m[4] = S.y, r.m[8] = S.z;
  r.m[1] = U.x, r.m[5] = U.y, r.m[9] = U.z;
  r.m[2] = F.x, r.m[6] = F.y, r.m[10] = F.z;
  r.m[15] = 1.0f;
  store_matrix(self, r);

  const vector3 e2 = guest_read<vector3>(eye_at);
  store_matrix(self, mat_mul(guest_read<matrix44>(self), mat_translate(neg(e2.x), neg(e2.y), neg(e2.z))));
}

// The ninth float (up.z) is the first stack argument, at sp on entry.
GUEST_FUNCTION(matrix44_LookAt_floats, 0x365724,
               "matrix44::LookAt(float, float, float, float, float, float, float, float, float)") {
  const float up_z = guest_read<float>(ctx->sp);
  GuestFrame frame(ctx, kOffset, 16 + 48 + 16, /*stack_guard=*/true);
  const uint64_t eye = frame.local(0), target = frame.local(12), up = frame.local(24);
  st_vec3(eye, guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2));
  st_vec3(target, guest_float(ctx, 3), guest_float(ctx, 4), guest_float(ctx, 5));
  st_vec3(up, guest_float(ctx, 6), guest_float(ctx, 7), up_z);
  guest_set_pointer(ctx, 1, eye);
  guest_set_pointer(ctx, 2, target);
  guest_set_pointer(ctx, 3, up);
  frame.call(matrix44_LookAt);
}

// {eye, target, up} in one array: a tail call of the three-reference form.
GUEST_FUNCTION(matrix44_LookAt_array, 0x365790, "matrix44::LookAt(vector3 const*)") {
  const uint64_t points = guest_pointer(ctx, 1);
  guest_set_pointer(ctx, 2, points + 12);
  guest_set_pointer(ctx, 3, points + 24);
  matrix44_LookAt(ctx);
}

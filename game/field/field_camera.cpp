// The field's cameras: the orthographic 2D view and the perspective camera
// of view mode 1 with its fog.
#include "game/field/field_camera.h"

#include <algorithm>
#include <cstddef>

#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/field/field_camera.guest.h"
#include "game/field/field_class.h"
#include "game/math/camera.guest.h"
#include "game/math/flip.guest.h"
#include "game/math/geometry_types.h"
#include "game/math/guest_math.h"
#include "game/math/matrix44.guest.h"
#include "game/math/rect.guest.h"
#include "game/math/vectors.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

// Loads the projection and model-view matrices for the flat or the perspective view and records
// the results in the field: scale, view matrix, and the view centre or view point. Set3DMode
// writes camera_distance and Set3DFog starts its fog there, so the camera has to be set before the
// fog. The arithmetic in namespace field_camera touches neither the graphics object nor the field,
// which lets the tests run it with plain numbers.
constexpr float kFieldOfView = 45.0f, kHalfFieldOfView = 22.5f;
constexpr float kNear = 1.0f, kFar = 1024.0f;
constexpr float kViewPointMargin = 64.0f;
constexpr float kRollDegrees = 180.0f;
constexpr float kElevationPerDegree = -0.75f;
constexpr float kZoomUnit = 4096.0f;
constexpr int32_t kFogByte = 158;
constexpr uint32_t kFlipMode = 2;
constexpr int32_t kModelView = 0, kProjection = 1;

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

// Selects a matrix and resets it to identity, because Ortho, Perspective and LookAt multiply into
// whatever is current. Code that wants to keep the matrix has to call KelGraphics3D_SetMatrixMode
// alone.
void matrix_mode(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t mode) {
  call_args(frame, ctx, KelGraphics3D_SetMatrixMode, {g, static_cast<uint32_t>(mode)});
  call_args(frame, ctx, KelGraphics3D_LoadIdentiry, {g});
}

// The argument and the result share float register 0, so the result has to be read before another
// call sets that register.
float call_degrees(GuestFrame& frame, GuestContext* ctx, GuestFn fn, float v) {
  guest_set_float(ctx, 0, v);
  frame.call(fn);
  return guest_float(ctx, 0);
}

// A four-float result comes back in float registers 0 to 3. It has to be collected before the next
// call.
vector4 returned_vector(GuestContext* ctx) {
  return vector4{guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2), guest_float(ctx, 3)};
}

}  // namespace

namespace field_camera {

float zoom_factor(int32_t zoom) { return 1.0f / (static_cast<float>(zoom) / kZoomUnit); }
// Algebraically w cancels and leaves 0.5 * h / tangent: 640 by 384 gives 192 / 0.4142, about
// 463.5. The order of the divisions still decides the last bits, which the tests compare with the
// reference.
float distance(float w, float h, float tangent) { return (0.5f * w / tangent) / (w / h); }
// Oblique 45 gives 90 - 33.75 = 56.25 degrees.
float elevation(int32_t oblique) { return 90.0f + static_cast<float>(oblique) * kElevationPerDegree; }
// The result's x is the eye's y, and its y is the eye's z, -dist * sine - z. The product and sum
// are fused into one rounding, so splitting them could change the last bit.
vector2 eye(float dist, float cosine, float sine, float z) {
  return vector2{dist * cosine, gmath::fused(dist, gmath::neg(sine), -z)};
}
// The point lies 64 units past the half height before scaling: height 384 at scale 1 gives -256,
// at scale 0.5 it gives -128.
float view_point_y(float h, float scale_y) { return -(0.5f * h + kViewPointMargin) * scale_y; }

}  // namespace field_camera

// The 2D view: an orthographic projection centred on the view, the view
// centre at its middle.
GUEST_NAMED(FieldClass_Set2DMode, "FieldClass::Set2DMode(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  FieldClass* f = field_of(self);
  const float s = f->scale_2d;
  f->view_scale = vector3{s, s, s};
  const float w = f->view_width, h = f->view_height;
  matrix_mode(frame, ctx, g, kProjection);
  // An 800 by 480 view passes -400, 400, 240, -240: the positive half height comes before the
  // negative one, so y grows downwards.
  call_args_float(frame, ctx, KelGraphics3D_Ortho, {g}, {-w / 2.0f, w / 2.0f, h / 2.0f, -h / 2.0f, 0.0f, kFar});
  matrix_mode(frame, ctx, g, kModelView);
  f = field_of(self);
  f->view_centre[0] = 0.5f * w;
  f->view_centre[1] = 0.5f * h;
  f->view_centre_extra = 0.0f;
  // Register x8 carries the address a matrix result is written to. The model-view was just reset,
  // so the view matrix becomes the identity.
  guest_set_pointer(ctx, 8, guest_addr(&f->view_matrix));
  call_args(frame, ctx, KelGraphics3D_CalcTransposeMatrix, {g});
}

// View mode 1: a 45-degree perspective looking down on the followed chara
// at the oblique angle, its far plane fitted to the bottom of the view.
GUEST_NAMED(FieldClass_Set3DMode, "FieldClass::Set3DMode(KelGraphics3D*)") {
  constexpr uint64_t kCamera = 0, kPoint = 48, kFlip = 64;
  GuestFrame frame(ctx, kPlace, 16 + 16 + 48 + 16 + 64, GuestSaves{}.x(19, 20));  // record, saves, locals
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  FieldClass* f = field_of(self);
  const float s3 = f->scale_3d;
  f->view_scale = vector3{s3, s3, s3};
  // Multiplies the scale in place: scale 1.5 at zoom 8192 ends as 0.75. It has to happen before
  // the view point is worked out from view_scale.y.
  call_args_float(frame, ctx, vector3_Mul, {guest_addr(&f->view_scale)},
                  {field_camera::zoom_factor(f->map_zoom.value)});

  f = field_of(self);
  const float w = f->view_width, h = f->view_height;
  const float tangent = call_degrees(frame, ctx, TanToDeg, kHalfFieldOfView);
  const float dist = field_camera::distance(w, h, tangent);
  f = field_of(self);
  f->camera_distance = dist;
  const float e = field_camera::elevation(f->oblique.value);
  const int32_t look = f->look_index;
  // A look index outside 0 to 63 falls back to record 0, so the array is not read out of bounds.
  const float z = static_cast<float>(f->charas[look >= 0 && look < 64 ? look : 0].pixel_z);
  const float cosine = call_degrees(frame, ctx, CosToDeg, e);
  const float sine = call_degrees(frame, ctx, SinToDeg, e);

  const uint64_t camera = frame.local(kCamera);
  const vector2 eye = field_camera::eye(dist, cosine, sine, z);
  gmath::st_vec3(camera + offsetof(camera3D, eye), 0.0f, eye.x, eye.y);
  gmath::st_vec3(camera + offsetof(camera3D, target), 0.0f, 0.0f, -z);
  gmath::st_vec3(camera + offsetof(camera3D, up), 0.0f, 0.0f, -1.0f);
  // At elevation 90 the eye is on the z axis through the target, and the initial up vector is
  // parallel to the line of sight. The up vector is therefore rebuilt before LookAt reads it.
  call_args_float(frame, ctx, camera3D_BuildUpVector, {camera}, {kRollDegrees});

  const float aspect = w / h;
  matrix_mode(frame, ctx, g, kProjection);
  // A first projection with the fixed far plane, needed only so that the view point can be
  // unprojected below.
  call_args_float(frame, ctx, KelGraphics3D_Perspective, {g}, {kFieldOfView, aspect, kNear, kFar});
  matrix_mode(frame, ctx, g, kModelView);
  call_args(
      frame, ctx, KelGraphics3D_LookAt,
      {g, camera + offsetof(camera3D, eye), camera + offsetof(camera3D, target), camera + offsetof(camera3D, up)});

  const uint64_t point = frame.local(kPoint);
  f = field_of(self);
  gmath::st_vec3(point, 0.0f, field_camera::view_point_y(h, f->view_scale.y), 0.0f);
  call_args(frame, ctx, KelGraphics3D_UnProjectRatio1, {g, point});
  // Float register 3 is the w of the unprojected point, its depth, which becomes the far plane.
  const float far_plane = guest_float(ctx, 3);

  matrix_mode(frame, ctx, g, kProjection);
  call_args_float(frame, ctx, KelGraphics3D_Perspective, {g}, {kFieldOfView, aspect, kNear, far_plane});
  // Only switches back to model-view: a reset here would lose the look-at matrix.
  call_args(frame, ctx, KelGraphics3D_SetMatrixMode, {g, static_cast<uint32_t>(kModelView)});

  // Unprojected again, so that the stored view point belongs to the final projection.
  call_args(frame, ctx, KelGraphics3D_UnProjectRatio1, {g, point});
  field_of(self)->view_point = returned_vector(ctx);

  const uint64_t view = guest_addr(&field_of(self)->view_matrix);
  guest_set_pointer(ctx, 8, view);
  call_args(frame, ctx, KelGraphics3D_CalcTransposeMatrix, {g});
  guest_set_pointer(ctx, 8, frame.local(kFlip));
  call_args(frame, ctx, CalcFlipMatrix, {kFlipMode});
  // The product goes back into the view matrix and negates the second column of its rotation.
  call_args(frame, ctx, matrix44_Mul, {view, frame.local(kFlip)});
}

// The fog of view mode 1: from the camera to the depth that the fog angle's
// sine gives over half the view, its alpha growing with the oblique angle.
GUEST_NAMED(FieldClass_Set3DFog, "FieldClass::Set3DFog(KelGraphics3D&, bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  FieldClass* f = field_of(self);
  const int32_t angle = guest_read<uint8_t>(f->system_data + kFogByte);
  const float near = f->camera_distance;
  call_args(frame, ctx, Micro3DApp_sin, {static_cast<uint32_t>(angle)});
  const int32_t sine = guest_int(ctx, 0);
  f = field_of(self);
  const int32_t half = arm::f2i(f->view_height * 0.5f);
  // The sine is in 4096ths, hence the shift by 12. With near 100 and height 384, angle 30 gives
  // 192 * 2048 >> 12 = 96, so the fog ends at 196.
  const float end = near + static_cast<float>(arm::shr(arm::mul(half, sine), 12));
  f->camera_distance2 = end;
  call_args(frame, ctx, KelGraphics3D_SetFogEnable, {g, 1});
  call_args_float(frame, ctx, KelGraphics3D_SetFogLinear, {g}, {near, end});

  f = field_of(self);
  const uint32_t colour = f->fog_colour;
  const float red = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  const float green = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  const float blue = static_cast<float>(colour & 0xFF) / 255.0f;
  // Oblique 45 at angle 90 gives 11430 / 90 = 127; oblique 60 at angle 30 gives 508 and is capped
  // at 254. For angle 0 arm::div yields 0, so the alpha is 0.
  const int32_t a = std::min(arm::div(arm::mul(f->oblique.value, 254), angle), 254);
  call_args_float(frame, ctx, KelGraphics3D_SetFogColor, {g}, {red, green, blue, static_cast<float>(a) / 255.0f});
}

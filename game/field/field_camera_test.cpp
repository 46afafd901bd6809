// The field's cameras: the 3D camera's matrices and fields, the 2D view, the
// fog, and their own arithmetic against AArch64.
#include "game/field/field_camera.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "game/core/draw/draw_kit_fixture.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/field/field_camera.guest.h"
#include "game/field/field_class.h"
#include "game/math/projection.guest.h"
#include "game/math/rect.guest.h"
#include "game/math/table_sine.h"
#include "render/gl_context.h"
#include "support/aarch64_reference.h"

#ifndef TRX_FIELD_CAMERA_REF
// Runs the camera and fog functions on a fixture field and checks them in two ways. The first
// three tests compare fields, matrices and GL fog state with values worked out here or by the
// matrix functions. The last two send the same inputs to an AArch64 reference and compare results
// bit for bit, and they are skipped when the reference cannot be run. The cases of a test share
// one field, so each loop sets the inputs it varies before it calls.
#define TRX_FIELD_CAMERA_REF nullptr
#endif

namespace {

// The four tables lie 28 bytes apart, and the code here uses entry 1 of each, at byte 4, for flip
// mode 2.
constexpr uint64_t kFlipTables = 0x317fc4;      // A, B, C, D: 7 floats each
constexpr uint64_t kPerspectivePair = 0x6f760;  // m[11], m[12] of a perspective
constexpr int kFogByte = 158;

// Comparing bit patterns also tells -0 from +0, which a float comparison treats as equal.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// Multiplies the matrix by the column vector (x, y, z, 1), so column 3 is added whole as the
// translation.
std::array<float, 4> transformed(const matrix44& m, float x, float y, float z) {
  std::array<float, 4> r{};
  for (int row = 0; row < 4; ++row) r[row] = m.at(row, 0) * x + m.at(row, 1) * y + m.at(row, 2) * z + m.at(row, 3);
  return r;
}

class FieldCameraTest : public DrawKitTest {
 protected:
  void SetUp() override {
    DrawKitTest::SetUp();
    // 256 zeroed bytes cover the fog byte at 158. The field keeps the raw address of this buffer,
    // so it must not be resized after the next lines.
    system_.assign(256, 0);
    FieldClass& f = field();
    f.system_data = guest_addr(system_.data());
    f.view_width = 640;
    f.view_height = 384;
    f.scale_2d = 1;
    f.scale_3d = 1;
    // 4096 is a zoom factor of 1, so the 3D scale passes through unchanged.
    f.map_zoom.value = 4096;
    f.look_index = 0;
    // These two constants are read from the image when a perspective is built. The -1 makes w the
    // distance in front of the eye, which the far plane fit relies on.
    image().write<float>(kPerspectivePair, -1);
    image().write<float>(kPerspectivePair + 4, 0);
    // Flip mode 2 turns the picture upside down.
    image().write<float>(kFlipTables + 4 * 1, 1);
    // With A = 1, B = C = 0 and D = -1 the flip keeps x and negates y.
    image().write<float>(kFlipTables + 28 + 4 * 1, 0);
    image().write<float>(kFlipTables + 56 + 4 * 1, 0);
    image().write<float>(kFlipTables + 84 + 4 * 1, -1);
  }
  FieldClass& field() { return gc()->field; }
  uint64_t field_addr() { return guest_addr(&gc()->field); }
  // Gets the tangent, sine or cosine from the guest's own function, so that a test feeds the
  // reference the same value the camera code uses.
  float degrees(GuestFn fn, float v) {
    call(fn, {}, {v});
    return guest_float(ctx(), 0);
  }

  // Backing store for system_data; it lives as long as the fixture, so the address in the field
  // stays good through a test.
  std::vector<uint8_t> system_;
};

// Oblique 0 looks straight down the depth axis (elevation 90), 120 from the
// side (elevation 0); the zoom factor divides the 3D scale; the far plane is
// moved to the view point's depth and the view matrix is the model-view's
// rotation transposed and flipped upside down.
TEST_F(FieldCameraTest, CameraFollowsObliqueAngleAndZoom) {
  struct Case {
    int32_t oblique, zoom, z;
    float scale;
  };
  // The cases with z 16 move the eye and the target by the same amount, so the distance between
  // them must not change.
  const Case cases[] = {{0, 4096, 0, 1.0f},  {45, 4096, 0, 1.0f}, {120, 4096, 0, 1.0f},
                        {0, 8192, 16, 0.5f}, {45, 8192, 0, 0.5f}, {120, 8192, 16, 0.5f}};
  // 192 is half the fixture's view height of 384, which gives about 463.5 for every case, whatever
  // the zoom or angle.
  const float dist = 192.0f / std::tan(22.5f * static_cast<float>(M_PI) / 180.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "oblique " << c.oblique << " zoom " << c.zoom << " z " << c.z);
    field().oblique.value = c.oblique;
    field().map_zoom.value = c.zoom;
    field().charas[0].pixel_z = c.z;
    call(FieldClass_Set3DMode, {field_addr(), self()});
    const FieldClass& f = field();
    EXPECT_EQ(f.view_scale.x, c.scale);
    EXPECT_EQ(f.view_scale.y, c.scale);
    EXPECT_EQ(f.view_scale.z, c.scale);
    EXPECT_NEAR(f.camera_distance, dist, 0.01);

    // The eye maps to the origin, the target to dist straight ahead.
    const float e = (90.0f - 0.75f * static_cast<float>(c.oblique)) * static_cast<float>(M_PI) / 180.0f;
    const float z = static_cast<float>(c.z);
    const matrix44& mv = g().matrix[0];
    // Same eye as the camera code builds, in world space: y is dist * cos(e) and z is -dist *
    // sin(e) - z.
    const auto at_eye = transformed(mv, 0, dist * std::cos(e), -dist * std::sin(e) - z);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(at_eye[k], 0.0f, 0.05) << k;
    const auto at_target = transformed(mv, 0, 0, -z);
    EXPECT_NEAR(at_target[0], 0.0f, 0.05);
    EXPECT_NEAR(at_target[1], 0.0f, 0.05);
    // The model-view looks down the negative z axis, so a point ahead of the eye has a negative
    // depth.
    EXPECT_NEAR(at_target[2], -dist, 0.05);
    if (c.oblique == 0) {  // elevation 90: on the depth axis through the target
      EXPECT_NEAR(dist * std::cos(e), 0.0f, 1e-3);
    }

    // The far plane is the view point's depth.
    EXPECT_GT(f.view_point.w, dist);
    matrix44 expected;
    // The projection was built with the depth from the first unprojection, while view_point.w
    // comes from the second. Exact equality here shows that refitting the far plane left that
    // depth unchanged.
    call(matrix44_Perspective, {guest_addr(&expected)}, {45.0f, 640.0f / 384.0f, 1.0f, f.view_point.w});
    for (int k = 0; k < 16; ++k) EXPECT_EQ(bits(g().matrix[1].m[k]), bits(expected.m[k])) << k;
    EXPECT_EQ(gl_context.matrix_mode, 0x1700u);  // back in model-view

    // The view matrix: the rotation transposed, its second column flipped.
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col)
        EXPECT_EQ(bits(f.view_matrix.at(r, col)), bits((col == 1 ? -1.0f : 1.0f) * mv.at(col, r) + 0.0f))
            << r << " " << col;
    EXPECT_EQ(f.view_matrix.at(3, 3), 1.0f);
  }
}

// The 2D view: the 2D scale, an orthographic projection of the view size
// centred on it, the view centre at the middle.
TEST_F(FieldCameraTest, FlatViewCentresOnTheView) {
  field().scale_2d = 2;
  field().view_width = 800;
  field().view_height = 480;
  // Starts at a value other than zero, so the check below proves that the call resets it.
  field().view_centre_extra = 5;
  call(FieldClass_Set2DMode, {field_addr(), self()});
  const FieldClass& f = field();
  EXPECT_EQ(f.view_scale.x, 2);
  EXPECT_EQ(f.view_scale.z, 2);
  EXPECT_EQ(f.view_centre[0], 400);
  EXPECT_EQ(f.view_centre[1], 240);
  EXPECT_EQ(f.view_centre_extra, 0);
  matrix44 ortho;
  call(matrix44_Ortho, {guest_addr(&ortho)}, {-400, 400, 240, -240, 0, 1024});
  for (int k = 0; k < 16; ++k) EXPECT_EQ(g().matrix[1].m[k], ortho.m[k]) << k;  // identity x ortho: +0 for -0
  // In a 4 by 4 matrix the indices 0, 5, 10 and 15 are the diagonal, so this expects the identity.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(f.view_matrix.m[k], (k % 5 == 0) ? 1.0f : 0.0f) << k;
}

// The fog: from the camera distance to near + (half the view height x the
// sine) >> 12; the colour word's shifted channels; alpha from the angle.
TEST_F(FieldCameraTest, FogEndsAtTheFogAnglesDepth) {
  struct Case {
    const char* name;
    uint8_t angle;
    int32_t oblique;
    std::array<uint8_t, 3> rgb;
    float end;
    std::array<float, 4> colour;
  };
  // The ends start from near 100 and half height 192: angle 90 adds all of it for 292, angle 30
  // adds half for 196. The alphas follow from oblique * 254 / angle: 45 * 254 / 90 = 127, and 60 *
  // 254 / 30 = 508, which is cut to 254.
  const Case cases[] = {
      {"angle 0: ends at the camera, alpha 0", 0, 45, {10, 20, 30}, 100.0f, {20 / 255.0f, 30 / 255.0f, 1.0f, 0.0f}},
      {"angle 90: half the view height further",
       90,
       45,
       {255, 0, 128},
       292.0f,
       {0.0f, 128 / 255.0f, 1.0f, 127 / 255.0f}},
      {"angle 30, alpha capped", 30, 60, {1, 2, 3}, 196.0f, {2 / 255.0f, 3 / 255.0f, 1.0f, 254 / 255.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    system_[kFogByte] = c.angle;
    // Set3DMode does not run in this test, so the start of the fog is set by hand.
    field().camera_distance = 100;
    field().oblique.value = c.oblique;
    field().fog_colour = static_cast<uint32_t>(call(GameClass_GetColor, {game(), c.rgb[0], c.rgb[1], c.rgb[2], 255}));
    call(FieldClass_Set3DFog, {field_addr(), self(), 0});
    EXPECT_EQ(field().camera_distance2, c.end);
    EXPECT_EQ(gl_context.fog, 1);
    // 0x2601 is GL_LINEAR, the mode in which the start and end distances count.
    EXPECT_EQ(gl_context.fog_mode, 0x2601);
    EXPECT_EQ(gl_context.fog_start, 100.0f);
    EXPECT_EQ(gl_context.fog_end, c.end);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(gl_context.fog_color[k], c.colour[k]) << k;
  }
}

// The camera's own arithmetic and the fog bit for bit against AArch64.
TEST_F(FieldCameraTest, CameraAndFogAgainstAArch64) {
  Aarch64Reference ref(TRX_FIELD_CAMERA_REF);
  // The reference receives this tangent, and the sines and cosines below, as inputs. Only the
  // arithmetic after them is under comparison.
  const float tangent = degrees(TanToDeg, 22.5f);
  for (int32_t oblique : {0, 45, 120, 7})
    for (int32_t zoom : {4096, 8192, 3000})
      for (int32_t z : {0, 16, -40}) {
        const float w = 640, h = 384;
        const float e = field_camera::elevation(oblique);
        const float cosine = degrees(CosToDeg, e), sine = degrees(SinToDeg, e);
        // The scale given to the reference is 1, so each of its three scaled components equals the
        // zoom factor itself. That is why k is listed more than once.
        const float k = field_camera::zoom_factor(zoom);
        const float dist = field_camera::distance(w, h, tangent);
        const vector2 eye = field_camera::eye(dist, cosine, sine, static_cast<float>(z));
        // The order must match the words the reference returns for a "camera" line. The closure
        // below takes its own copy, because this vector ends with the iteration.
        const std::vector<uint32_t> out = {bits(k), bits(k),     bits(k),     bits(dist),
                                           bits(e), bits(eye.x), bits(eye.y), bits(field_camera::view_point_y(h, k))};
        ref.add_floats(Aarch64Reference::line("camera", {bits(w), bits(h), bits(1.0f), static_cast<uint32_t>(zoom),
                                                         static_cast<uint32_t>(oblique), static_cast<uint32_t>(z),
                                                         bits(tangent), bits(cosine), bits(sine)}),
                       [out] { return out; });
      }
  struct Fog {
    float h, near;
    uint8_t angle;
    uint32_t colour;
    int32_t oblique;
  };
  // The heights 385 and 383.5 halve to 192.5 and 191.75, which tests the conversion to an integer.
  // Height -384 makes the product negative before the shift, and angle 0 tests the division by
  // zero in the alpha.
  const Fog fogs[] = {{384, 386, 0, 0x102030ff, 45},
                      {384, 463.5f, 90, 0xff0080ff, 45},
                      {385, 386, 30, 0x7f7f7fff, 60},
                      {383.5f, 1.5f, 200, 0x01020304, 120},
                      {-384, 386, 45, 0xffffffff, -30}};
  for (const Fog& c : fogs) {
    system_[kFogByte] = c.angle;
    field().view_height = c.h;
    field().camera_distance = c.near;
    field().oblique.value = c.oblique;
    field().fog_colour = c.colour;
    call(FieldClass_Set3DFog, {field_addr(), self(), 1});
    // Asks for the same sine the fog code used, so the reference needs no sine table for this
    // test.
    const int32_t sine = static_cast<int32_t>(call(Micro3DApp_sin, {c.angle}));
    const std::vector<uint32_t> out = {bits(field().camera_distance2), bits(gl_context.fog_color[0]),
                                       bits(gl_context.fog_color[1]), bits(gl_context.fog_color[2]),
                                       bits(gl_context.fog_color[3])};
    ref.add_floats(Aarch64Reference::line("fog", {bits(c.h), bits(c.near), static_cast<uint32_t>(sine), c.angle,
                                                  c.colour, static_cast<uint32_t>(c.oblique)}),
                   [out] { return out; });
  }
  // The loops have already run the functions by now; without the reference only the comparison is
  // left out.
  if (ref.missing()) GTEST_SKIP() << "no AArch64 compiler or qemu";
  ref.check();
}

// Set3DMode whole against AArch64: the view scale, the camera distance, the
// projection with its refitted far plane, the look-at model-view, the
// unprojected view point and the flipped view matrix, at oblique angles 0
// (elevation 90), 45 and 120 (elevation 0) and zooms 4096 and 8192.
TEST_F(FieldCameraTest, CameraMatricesAgainstAArch64) {
  Aarch64Reference ref(TRX_FIELD_CAMERA_REF);
  std::vector<uint32_t> table;
  // This reference computes whole matrices and takes sines itself, so the image's table is copied
  // into its memory at the same offset.
  for (int k = 0; k < gmath::kSineTableEntries; ++k)
    table.push_back(image().read<uint32_t>(gmath::kSineTableOffset + 4 * static_cast<uint64_t>(k)));
  ref.memory(gmath::kSineTableOffset, table);
  const float tangent = degrees(TanToDeg, 22.5f);
  const auto words = [](const float* f, int n, std::vector<uint32_t>& out) {
    for (int k = 0; k < n; ++k) out.push_back(bits(f[k]));
  };
  struct View {
    float w, h, scale;
  };
  // Width 682 changes only the aspect, while 640 by 512 at scale 1.5 also changes the distance and
  // the view point. With the angles, zooms and heights this makes 36 combinations.
  for (const View v : {View{640, 384, 1.0f}, View{682, 384, 1.0f}, View{640, 512, 1.5f}})
    for (int32_t oblique : {0, 45, 120})
      for (int32_t zoom : {4096, 8192})
        for (int32_t z : {0, 24}) {
          field().view_width = v.w;
          field().view_height = v.h;
          field().scale_3d = v.scale;
          field().oblique.value = oblique;
          field().map_zoom.value = zoom;
          field().charas[0].pixel_z = z;
          call(FieldClass_Set3DMode, {field_addr(), self()});
          const FieldClass& f = field();
          // Gathers 56 words: 3 of scale, 1 of distance, 16 of projection, 16 of model-view, 4 of
          // view point and 16 of view matrix. The reference has to return them in the same order.
          std::vector<uint32_t> out;
          words(&f.view_scale.x, 3, out);
          out.push_back(bits(f.camera_distance));
          words(g().matrix[1].m, 16, out);
          words(g().matrix[0].m, 16, out);
          words(&f.view_point.x, 4, out);
          words(f.view_matrix.m, 16, out);
          const float e = field_camera::elevation(oblique);
          // The image constants go in as inputs, so both sides work with the same perspective pair
          // and flip entries. The flip entries are passed as A, C, B, D, not in the order of the
          // tables.
          const std::vector<uint32_t> in = {bits(v.w),
                                            bits(v.h),
                                            bits(v.scale),
                                            static_cast<uint32_t>(zoom),
                                            static_cast<uint32_t>(oblique),
                                            static_cast<uint32_t>(z),
                                            bits(tangent),
                                            bits(degrees(CosToDeg, e)),
                                            bits(degrees(SinToDeg, e)),
                                            image().read<uint32_t>(kPerspectivePair),
                                            image().read<uint32_t>(kPerspectivePair + 4),
                                            image().read<uint32_t>(kFlipTables + 4),
                                            image().read<uint32_t>(kFlipTables + 56 + 4),
                                            image().read<uint32_t>(kFlipTables + 28 + 4),
                                            image().read<uint32_t>(kFlipTables + 84 + 4)};
          ref.add_floats(Aarch64Reference::line("set3d", in), [out] { return out; });
        }
  if (ref.missing()) GTEST_SKIP() << "no AArch64 compiler or qemu";
  ref.check();
}

}  // namespace

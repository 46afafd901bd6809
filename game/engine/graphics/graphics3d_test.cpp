/*
 * Runs the KelGraphics3D routines through call(), which takes integer and pointer arguments in one
 * list and float arguments in a second, and checks them from three sides. The GL calls come back
 * as text from gl_calls, the engine's own fields are read straight from the object, and gl_context
 * shows the state the renderer ended up with. The object keeps its own copy of both matrices and
 * uploads results with glLoadMatrixf, so many tests compare that copy with GL's. Tests often write
 * fields directly to set up a state without a GL call. Each one starts from the fixture's freshly
 * constructed object and a view that is not yet attached to it.
 */
#include "game/engine/graphics/graphics3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/text/font.h"
#include "game/math/matrix44.guest.h"
#include "game/math/projection.guest.h"
#include "game/math/quaternion.guest.h"
#include "game/math/table_sine.h"
#include "render/gl_context.h"
#include "runtime/guest_hooks.h"
#include "support/engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Owns one drawing object and one view per test. Expected matrices mostly come from the math
// routines called on their own, so a matrix test checks how the drawing object combines and
// uploads them, not the math itself.
class Graphics3DTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The game's quarter-wave sine table, for the rotations.
    for (int k = 0; k < gmath::kSineTableEntries; ++k)
      image().write<float>(gmath::kSineTableOffset + 4 * k,
                           k == 720 ? 1.0f : static_cast<float>(std::sin(k * M_PI / 1440.0)));
    // make_unique would hand over zeroed memory, which could hide a field the constructor forgets.
    // The 0xa5 fill makes such a field show up as garbage, so the constructor has to run after the
    // memset.
    g_ = std::make_unique<KelGraphics3D>();
    std::memset(static_cast<void*>(g_.get()), 0xa5, sizeof *g_);
    call(KelGraphics3D_ctor, {self()});
    // The view is zeroed apart from its size, and nothing links it to g_ here. Tests that need a
    // destination assign g().view or call one of the destination setters; until then the object
    // has no view.
    view_ = std::make_unique<KelView>();
    view_->width = 640;
    view_->height = 384;
  }

  // Pointer fields of the engine structs are plain uint64_t guest addresses, so self() and view()
  // serve both as call arguments and as the values to expect in those fields.
  uint64_t self() const { return guest_addr(g_.get()); }
  KelGraphics3D& g() { return *g_; }
  uint64_t view() const { return guest_addr(view_.get()); }

  // The result's address is the first integer argument and the components travel in the float
  // list. The other builders below follow the same pattern.
  matrix44 translation(float x, float y, float z) {
    matrix44 m;
    call(matrix44_Translate, {guest_addr(&m)}, {x, y, z});
    return m;
  }
  matrix44 scale(float x, float y, float z, float w) {
    matrix44 m;
    call(matrix44_Scale, {guest_addr(&m)}, {x, y, z, w});
    return m;
  }
  matrix44 ortho(float l, float r, float b, float t, float n, float f) {
    matrix44 m;
    call(matrix44_Ortho, {guest_addr(&m)}, {l, r, b, t, n, f});
    return m;
  }
  // Written by hand, without the guest math, so it can serve as an independent reference. Elements
  // are column-major: the diagonal is 0, 5, 10, 15 and a translation sits in 12, 13, 14.
  static matrix44 identity() {
    matrix44 m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
    return m;
  }
  // Takes a bare float pointer so that the engine's copy and the top of a GL stack can go through
  // the same check. EXPECT_FLOAT_EQ allows a few units in the last place, not a fixed distance.
  static void expect_matrix(const float* got, const matrix44& want, const char* what) {
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(got[k], want.m[k]) << what << " element " << k;
  }
  static const float* gl_top(GlMatrixStack& s) { return gl_ctx_top(s); }

  std::unique_ptr<KelGraphics3D> g_;
  std::unique_ptr<KelView> view_;
};

// The two constructors differ in one point: the first zeroes the viewport, the second leaves the
// four values it finds. Everything else is checked identically for both.
TEST_F(Graphics3DTest, BothConstructorsSetTheTable) {
  struct Case {
    GuestFn fn;
    bool zeroes_viewport;
  };
  for (const Case& c : {Case{KelGraphics3D_ctor, true}, Case{KelGraphics3D_ctor_keep_viewport, false}}) {
    SCOPED_TRACE(c.zeroes_viewport ? "first" : "second");
    // Filled again for each case, so values left by the previous constructor cannot pass for the
    // work of this one. The viewport gets recognisable numbers afterwards, because the second
    // constructor must preserve them.
    std::memset(static_cast<void*>(g_.get()), 0xa5, sizeof *g_);
    const float viewport[4] = {1, 2, 3, 4};
    std::memcpy(g().viewport, viewport, sizeof viewport);
    call(c.fn, {self()});
    EXPECT_EQ(g().default_view, 0u);
    EXPECT_EQ(g().view, 0u);
    EXPECT_EQ(g().target, 0u);
    EXPECT_EQ(g().stack_depth, 0);
    // No GL mode equals -1, so the first SetTexEnvMode after construction cannot match the cache
    // and reaches GL.
    EXPECT_EQ(g().tex_env_mode, -1);
    EXPECT_EQ(g().blend_mode, 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g().viewport[k], c.zeroes_viewport ? 0.0f : viewport[k]);
    EXPECT_FALSE(g().scissor_on);
    EXPECT_EQ(g().scissor_depth, 0);
    for (const Rectf& r : g().scissor_stack) EXPECT_TRUE(r.x == 0 && r.y == 0 && r.w == 0 && r.h == 0);
    EXPECT_EQ(g().bound_texture, 0u);
    EXPECT_EQ(g().builder_capacity, 0);
    EXPECT_EQ(g().builder_vertex_count, 0);
    EXPECT_EQ(g().builder_vertices, 0u);
    EXPECT_EQ(g().builder_normals, 0u);
    // A ratio of 1 makes one game unit one window pixel, so scissor rectangles keep their size
    // until SetScreenRatio is called.
    EXPECT_EQ(g().screen_ratio.x, 1);
    EXPECT_EQ(g().screen_ratio.y, 1);
    EXPECT_EQ(g().env_color_mode, 0);
    EXPECT_EQ(g().env_color.r, 1);
    EXPECT_EQ(g().env_color.a, 1);
    // The provider's add colour: nothing added.
    EXPECT_EQ(g().add_color.r, 0);
    EXPECT_EQ(g().add_color.a, 0);
    // Chosen values of the fields the construction leaves open.
    EXPECT_EQ(g().matrix_mode, kMatrixModelView);
    expect_matrix(g().matrix[1].m, identity(), "projection");
    EXPECT_EQ(g().font, 0u);
    EXPECT_EQ(g().dest_scale_max, 1);
  }
}

// SetBlendMode compares the request with blend_mode and makes no GL call when they match. A mode
// without a configuration also makes none, yet it is stored, so the field can hold a number that
// GL's current blending does not correspond to.
TEST_F(Graphics3DTest, BlendModesAreCached) {
  EXPECT_TRUE(gl_calls([&] {
                call(KelGraphics3D_SetBlendMode, {self(), 0});
                call(KelGraphics3D_SetBlendMode, {self(), 9});
              }).empty())
      << "0 is the stored mode; 9 has no configuration";
  EXPECT_EQ(g().blend_mode, 9);
  EXPECT_TRUE(gl_calls([&] { call(KelGraphics3D_SetBlendMode, {self(), 9}); }).empty());

  // 0x204 is GL_GREATER. Modes 1 to 7 send this line after their blend function; mode 0 only
  // disables blending and leaves the alpha function alone.
  const std::string alpha_test = "glAlphaFunc(0x204, 0.01)";
  struct Case {
    int32_t mode;
    Lines want;
  };
  // Factors are source first, destination second. Mode 2 adds the source weighted by its alpha;
  // mode 3 multiplies the destination by the source colour, so 0.8 under a source of 0.5 becomes
  // 0.4. Modes 4 to 6 weight the source by one minus the destination colour. Mode 7 sends the same
  // calls as mode 1 but is cached as a different mode, so switching between them sends them again.
  const Case cases[] = {
      {0, {"glDisable(0xbe2)"}},
      {1, {"glEnable(0xbe2)", "glBlendFunc(0x302, 0x303)", alpha_test}},
      {2, {"glEnable(0xbe2)", "glBlendFunc(0x302, 0x1)", alpha_test}},
      {3, {"glEnable(0xbe2)", "glBlendFunc(0, 0x300)", alpha_test}},
      {4, {"glEnable(0xbe2)", "glBlendFunc(0x307, 0)", alpha_test}},
      {5, {"glEnable(0xbe2)", "glBlendFunc(0x307, 0x1)", alpha_test}},
      {6, {"glEnable(0xbe2)", "glBlendFunc(0x307, 0x301)", alpha_test}},
      {7, {"glEnable(0xbe2)", "glBlendFunc(0x302, 0x303)", alpha_test}},
      {8, {}},
      {-1, {}},  // negative modes count as above 7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // 100 is requested by no case, so the cache never matches. An empty list for 8 or -1 therefore
    // means the mode has no configuration, not that it was already set.
    g().blend_mode = 100;
    EXPECT_EQ(gl_calls([&] { call(KelGraphics3D_SetBlendMode, {self(), static_cast<uint32_t>(c.mode)}); }), c.want);
    EXPECT_EQ(g().blend_mode, c.mode);
  }

  // At the renderer: alpha blending with the alpha reference, the alpha test
  // left as it was.
  g().blend_mode = 0;
  call(KelGraphics3D_SetBlendMode, {self(), 1});
  EXPECT_EQ(gl_context.blend, 1);
  EXPECT_EQ(gl_context.blend_src, gl::SRC_ALPHA);
  EXPECT_EQ(gl_context.blend_dst, gl::ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(gl_context.alpha_func, gl::GREATER);
  EXPECT_FLOAT_EQ(gl_context.alpha_ref, 0.01f);
  EXPECT_EQ(gl_context.alpha_test, 0);
}

// A transform with neutral arguments is skipped before any multiplication or upload. The second
// half shows that a single non-neutral component is enough to bring the upload back.
TEST_F(Graphics3DTest, IdentityTransformsMakeNoGlCall) {
  const vector3 axis{0, 0, 1};
  const matrix44 before = g().matrix[0];
  const Lines none = gl_calls([&] {
    call(KelGraphics3D_Translate, {self()}, {0, 0, 0});
    // Negative zero compares equal to zero, so it takes the same early exit.
    call(KelGraphics3D_Translate, {self()}, {-0.0f, 0, -0.0f});
    call(KelGraphics3D_Scale, {self()}, {1, 1, 1, 1});
    call(KelGraphics3D_RotateRad, {self(), guest_addr(&axis)}, {0});
    call(KelGraphics3D_Flip, {self(), 0});
  });
  EXPECT_TRUE(none.empty());
  // A bitwise comparison is stricter than comparing floats: multiplying by an identity could turn
  // a 0 into -0 and would be noticed here.
  EXPECT_EQ(std::memcmp(&before, &g().matrix[0], sizeof before), 0);

  struct Case {
    const char* what;
    std::function<void()> action;
    matrix44 want;
  };
  // A turn about z by 0.5 radians: cosine about 0.878 in elements 0 and 5, sine about 0.479 in
  // element 1 and its negative in element 4.
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  matrix44 rotation = identity();
  rotation.m[0] = c, rotation.m[1] = s, rotation.m[4] = -s, rotation.m[5] = c;
  const Case cases[] = {
      {"Translate(1, 0, 0)",
       [&] {
         call(KelGraphics3D_Translate, {self()}, {1, 0, 0});
       },
       translation(1, 0, 0)},
      {"Scale(2, 1, 1, 1)",
       [&] {
         call(KelGraphics3D_Scale, {self()}, {2, 1, 1, 1});
       },
       scale(2, 1, 1, 1)},
      {"Scale(1, 1, 1, 3)",
       [&] {
         call(KelGraphics3D_Scale, {self()}, {1, 1, 1, 3});
       },
       scale(1, 1, 1, 3)},
      {"RotateRad(z, 0.5)",
       [&] {
         call(KelGraphics3D_RotateRad, {self(), guest_addr(&axis)}, {0.5f});
       },
       rotation},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Only the engine's copy needs resetting. glLoadMatrixf replaces GL's matrix with the engine's
    // product, so nothing from the previous case survives in GL.
    g().matrix[0] = identity();
    EXPECT_EQ(names(gl_calls(k.action)), Lines{"glLoadMatrixf"});
    // Neighbouring entries of the sine table are pi/1440, about 0.0022 radians, apart, so a
    // looked-up value can differ from std::sin in the third decimal.
    for (int e = 0; e < 16; ++e) EXPECT_NEAR(g().matrix[0].m[e], k.want.m[e], 2e-3f) << e;  // table sine
    expect_matrix(gl_top(gl_context.modelview), g().matrix[0], "GL's model-view");
  }
}

// Each operation starts from the identity, so the result equals its operand, and the whole list
// runs once per matrix mode to show that it acts on the matrix the mode selects. The MultMatrix
// case starts from a translation instead, because only that reveals the order of the product.
TEST_F(Graphics3DTest, MatrixOperationsMultiplyTheCurrentMatrix) {
  const vector3 eye{1, 2, 10}, target{0, 0, 0}, up{0, 1, 0};
  matrix44 rotation;
  {
    float q[4];
    call(Quaternion_FromPitchHeadBank, {guest_addr(q)}, {-0.25f, 0.5f, 0.75f});  // pitch -b, heading a, bank c
    // On AArch64 a result too large for registers is written to the address in x8, so x8 must hold
    // the matrix's address before the call. CalcTransposeMatrix returns its matrix the same way.
    ctx()->x[8] = guest_addr(&rotation);
    call(Quaternion_ToMatrix, {guest_addr(q)});
  }
  matrix44 look;
  call(matrix44_LookAt, {guest_addr(&look), guest_addr(&eye), guest_addr(&target), guest_addr(&up)});
  matrix44 frustum, perspective;
  call(matrix44_Frustum, {guest_addr(&frustum)}, {-1, 1, -1, 1, 1, 100});
  call(matrix44_Perspective, {guest_addr(&perspective)}, {60, 1.5f, 1, 100});
  // matrix44_Mul leaves the product in its first operand. Starting from the translation gives
  // translation x turn, the matrix SetTransposeMatrix is expected to apply.
  matrix44 billboard = translation(1, 2, 3);
  const matrix44 turn = rotation;
  call(matrix44_Mul, {guest_addr(&billboard), guest_addr(&turn)});
  // Flip code 1 mirrors left-right in the coefficient tables (A, B, C, D:
  // m[0], m[4], m[1], m[5] of codes 1..7); the other codes stay zero here.
  image().write<float>(0x317fc4, -1);
  // Each table holds seven floats, 28 bytes, and code 1 is the first entry. D lies three tables
  // after A: 0x317fc4 + 84 = 0x318018. With B and C left at zero, code 1 becomes a plain negation
  // of x.
  image().write<float>(0x318018, 1);
  matrix44 mirror = identity();
  mirror.m[0] = -1;
  const matrix44 t5 = translation(5, 0, 0), s2 = scale(2, 2, 2, 1);
  matrix44 t5s2 = t5;  // t5 x s2: the scale does not touch the translation
  call(matrix44_Mul, {guest_addr(&t5s2), guest_addr(&s2)});
  // These two values pin the order of multiplication. Translation x scale keeps the 5; the
  // opposite order would scale it to 10.
  ASSERT_EQ(t5s2.m[12], 5);
  ASSERT_EQ(t5s2.m[0], 2);

  // loads is the number of glLoadMatrixf calls the action should cause, one for each operation
  // that changes the matrix.
  struct Case {
    const char* what;
    std::function<void()> action;
    matrix44 want;
    int loads;
  };
  const Case cases[] = {
      {"LoadIdentiry", [&] { call(KelGraphics3D_LoadIdentiry, {self()}); }, identity(), 1},
      {"LoadMatrix",
       [&] {
         call(KelGraphics3D_LoadMatrix, {self(), guest_addr(&t5)});
       },
       t5, 1},
      {"SetMatrix",
       [&] {
         call(KelGraphics3D_SetMatrix, {self(), guest_addr(&s2)});
       },
       s2, 1},
      {"LoadMatrix then MultMatrix: current x m",
       [&] {
         // Two uploads are expected because LoadMatrix and MultMatrix each send their own result.
         call(KelGraphics3D_LoadMatrix, {self(), guest_addr(&t5)});
         call(KelGraphics3D_MultMatrix, {self(), guest_addr(&s2)});
       },
       t5s2, 2},
      {"Ortho",
       [&] {
         call(KelGraphics3D_Ortho, {self()}, {0, 640, 384, 0, -1, 1});
       },
       ortho(0, 640, 384, 0, -1, 1), 1},
      {"Frustum",
       [&] {
         call(KelGraphics3D_Frustum, {self()}, {-1, 1, -1, 1, 1, 100});
       },
       frustum, 1},
      {"Perspective",
       [&] {
         call(KelGraphics3D_Perspective, {self()}, {60, 1.5f, 1, 100});
       },
       perspective, 1},
      {"LookAt of three points",
       [&] {
         call(KelGraphics3D_LookAt, {self(), guest_addr(&eye), guest_addr(&target), guest_addr(&up)});
       },
       look, 1},
      {"LookAt of nine floats, up.z on the stack",
       [&] {
         // The calling convention passes eight floats in registers, so the ninth, up.z, is read
         // from the stack. The slot needs only 4 bytes, but sp has to stay 16-byte aligned, hence
         // the step of 16 and the matching restore.
         ctx()->sp -= 16;
         guest_write<float>(ctx()->sp, up.z);
         call(KelGraphics3D_LookAt_floats, {self()}, {eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y});
         ctx()->sp += 16;
       },
       look, 1},
      {"RotateHeadPitchBank(a, b, c)",
       [&] {
         call(KelGraphics3D_RotateHeadPitchBank, {self()}, {0.5f, 0.25f, 0.75f});
       },
       rotation, 1},
      {"Flip(1)",
       [&] {
         call(KelGraphics3D_Flip, {self(), 1});
       },
       mirror, 1},
      {"SetTransposeMatrix: current x (translation x m)",
       [&] {
         call(KelGraphics3D_SetTransposeMatrix, {self(), guest_addr(&turn)}, {1, 2, 3});
       },
       billboard, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int mode : {kMatrixModelView, kMatrixProjection}) {
      SCOPED_TRACE(mode);
      // The mode has to be set first, since LoadIdentiry resets just the matrix that is current.
      // Both calls stay outside gl_calls so they do not count towards the expected loads.
      call(KelGraphics3D_SetMatrixMode, {self(), static_cast<uint32_t>(mode)});
      call(KelGraphics3D_LoadIdentiry, {self()});
      EXPECT_EQ(names(gl_calls(c.action)), Lines(c.loads, "glLoadMatrixf"));
      expect_matrix(g().matrix[mode].m, c.want, "the engine's copy");
      expect_matrix(gl_top(mode == kMatrixProjection ? gl_context.projection : gl_context.modelview), c.want, "GL's");
    }
  }
}

// The getters return addresses inside the object, not copies, so writing through one changes the
// engine's matrix without telling GL. GetCurrentMatrix follows the mode; GetMatrix goes by its
// index, as the request for matrix 0 under projection mode shows.
TEST_F(Graphics3DTest, MatrixModeAndTheMatrixPointers) {
  EXPECT_EQ(gl_calls([&] { call(KelGraphics3D_SetMatrixMode, {self(), 1}); }), Lines{"glMatrixMode(0x1701)"});
  EXPECT_EQ(g().matrix_mode, 1);
  EXPECT_EQ(gl_context.matrix_mode, gl::PROJECTION);
  call(KelGraphics3D_GetCurrentMatrix, {self()});
  EXPECT_EQ(ctx()->x[0], guest_addr(&g().matrix[1]));
  call(KelGraphics3D_GetMatrix, {self(), 0});
  EXPECT_EQ(ctx()->x[0], guest_addr(&g().matrix[0]));
  EXPECT_EQ(gl_calls([&] { call(KelGraphics3D_SetMatrixMode, {self(), 0}); }), Lines{"glMatrixMode(0x1700)"});
  call(KelGraphics3D_GetCurrentMatrix, {self()});
  EXPECT_EQ(ctx()->x[0], guest_addr(&g().matrix[0]));
}

// The engine saves at most eight levels but keeps counting beyond them. The count tells a later
// pop whether its level was stored, and keeps engine and GL pops paired with their pushes.
TEST_F(Graphics3DTest, NinePushesAndNinePops) {
  for (int k = 0; k < 9; ++k) {
    // Each level gets its own pair, translation k and scale k + 1, written straight into the
    // fields. A pop that restored the wrong level, or only one of the two matrices, would then
    // show.
    g().matrix[0] = translation(static_cast<float>(k), 0, 0);
    g().matrix[1] = scale(static_cast<float>(k + 1), 1, 1, 1);
    EXPECT_EQ(gl_calls([&] { call(KelGraphics3D_PushMatrix, {self()}); }), Lines{"glPushMatrix()"});
  }
  EXPECT_EQ(g().stack_depth, 9);
  EXPECT_EQ(gl_context.modelview.depth, 9);
  // Different from all nine pushed pairs, so a pop that restores nothing can be told from one that
  // restores any saved level.
  const matrix44 marker = translation(100, 100, 100);
  g().matrix[0] = marker;
  g().matrix[1] = marker;

  // The ninth level was not saved: its pop restores nothing.
  EXPECT_EQ(gl_calls([&] { call(KelGraphics3D_PopMatrix, {self()}); }),
            (Lines{"glMatrixMode(0x1700)", "glPopMatrix()"}));
  EXPECT_EQ(g().stack_depth, 8);
  expect_matrix(g().matrix[0].m, marker, "after the first pop");
  for (int level = 7; level >= 0; --level) {
    SCOPED_TRACE(level);
    // A stored level is popped in three steps: load both matrices under their own modes, set the
    // mode that was current before, then pop GL's stack. Setting the mode back must precede
    // glPopMatrix, which acts on the stack of the current mode.
    EXPECT_EQ(names(gl_calls([&] { call(KelGraphics3D_PopMatrix, {self()}); })),
              (Lines{"glMatrixMode", "glLoadMatrixf", "glMatrixMode", "glLoadMatrixf", "glMatrixMode", "glPopMatrix"}));
    EXPECT_EQ(g().stack_depth, level);
    expect_matrix(g().matrix[0].m, translation(static_cast<float>(level), 0, 0), "model-view");
    expect_matrix(g().matrix[1].m, scale(static_cast<float>(level + 1), 1, 1, 1), "projection");
    // Only the projection is compared with GL. The closing glPopMatrix replaces GL's model-view
    // with what GL itself had pushed, and this test wrote its matrices past GL.
    expect_matrix(gl_top(gl_context.projection), g().matrix[1], "GL's projection");
    EXPECT_EQ(g().matrix_mode, kMatrixModelView);
  }
  EXPECT_EQ(gl_context.modelview.depth, 0);
  EXPECT_EQ(gl_context.matrix_mode, gl::MODELVIEW) << "the mode the pops found";
}

// With nothing pushed, the depth stays at 0 instead of going negative and the matrices are
// untouched, but the mode and the pop still go to GL. Projection mode is chosen so that the mode
// sent is seen to be the current one.
TEST_F(Graphics3DTest, PopAtDepthZeroStillPopsGl) {
  call(KelGraphics3D_SetMatrixMode, {self(), 1});
  const matrix44 before = g().matrix[1];
  EXPECT_EQ(gl_calls([&] { call(KelGraphics3D_PopMatrix, {self()}); }),
            (Lines{"glMatrixMode(0x1701)", "glPopMatrix()"}));
  EXPECT_EQ(g().stack_depth, 0);
  EXPECT_EQ(g().matrix_mode, 1);
  EXPECT_EQ(std::memcmp(&before, &g().matrix[1], sizeof before), 0);
}

// SetScissor takes a rectangle measured from the top left, while glScissor counts from the bottom.
// For a view the edge is viewport y + height - (y + h) / ratio, with x divided by the ratio and
// shifted by the viewport's x. At ratio 0.5 in a 768 high viewport: 768 - (20 + 50) / 0.5 = 628,
// and x = 80 + 10 / 0.5 = 100. For a target it is the image height less the bottom edge: 256 - 70
// = 186.
TEST_F(Graphics3DTest, ScissorInGameUnits) {
  KelTexture target{};
  target.image_width = 512;
  target.image_height = 256;
  struct Case {
    const char* what;
    vector2 ratio;
    float viewport[4];
    bool to_target;
    std::string want;
  };
  // The third case tells the rounding orders apart: 384 + 0.5 - 70 ends at 314 once cut to an
  // integer, whereas an untruncated height would give 0.5 + 384.7 - 70 = 315.2 and so 315.
  const Case cases[] = {
      {"ratio 1, the whole logical screen", {1, 1}, {0, 0, 640, 384}, false, "glScissor(10, 314, 100, 50)"},
      {"ratio 0.5, a viewport centred with bars",
       {0.5f, 0.5f},
       {80, 0, 1280, 768},
       false,
       "glScissor(100, 628, 200, 100)"},
      {"the viewport height truncated before the subtraction",
       {1, 1},
       {0, 0.5f, 640, 384.7f},
       false,
       "glScissor(10, 314, 100, 50)"},
      {"a render target: pixels from its bottom, no ratio",
       {0.5f, 0.5f},
       {80, 0, 1280, 768},
       true,
       "glScissor(10, 186, 100, 50)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g().screen_ratio = c.ratio;
    std::memcpy(g().viewport, c.viewport, sizeof c.viewport);
    g().target = c.to_target ? guest_addr(&target) : 0;
    g().scissor_on = false;
    EXPECT_EQ(gl_calls([&] {
                call(KelGraphics3D_SetScissor, {self(), 10, 20, 100, 50});
              }),
              (Lines{"glEnable(0xc11)", c.want}));
    EXPECT_TRUE(g().scissor_on);
    EXPECT_EQ(gl_context.scissor_test, 1);
    // The stack remembers the rectangle as it was passed in, before any conversion, so the entry
    // is the same for all four cases although the GL rectangles differ.
    const Rectf& entry = g().scissor_stack[0];
    EXPECT_TRUE(entry.x == 10 && entry.y == 20 && entry.w == 100 && entry.h == 50);
  }

  EXPECT_EQ(gl_calls([&] { call(KelGraphics3D_ResetScissor, {self()}); }), Lines{"glDisable(0xc11)"});
  EXPECT_FALSE(g().scissor_on);
  EXPECT_EQ(gl_context.scissor_test, 0);
  EXPECT_EQ(g().scissor_stack[0].w, 100) << "the stack is kept";

  // The stack operations only move the depth.
  EXPECT_TRUE(gl_calls([&] {
                for (int k = 0; k < 8; ++k) call(KelGraphics3D_PushScissor, {self()});
              }).empty());
  // Eight pushes from depth 0 stop at 7, the last valid index of the eight entries, so the eighth
  // has no effect.
  EXPECT_EQ(g().scissor_depth, 7);
  g().target = 0;
  call(KelGraphics3D_SetScissor, {self(), 1, 2, 3, 4});
  EXPECT_EQ(g().scissor_stack[7].x, 1);
  // A push does not copy the rectangle of the level below: entry 6 still has the zeros from
  // construction. A new level therefore has no usable rectangle until SetScissor fills it.
  EXPECT_EQ(g().scissor_stack[6].x, 0);
  call(KelGraphics3D_PopScissor, {self()});
  EXPECT_EQ(g().scissor_depth, 6);
  call(KelGraphics3D_ResetScissorStack, {self()});
  EXPECT_EQ(g().scissor_depth, 0);
  // Popping an empty stack leaves the depth at 0, so the index stays in range.
  call(KelGraphics3D_PopScissor, {self()});
  EXPECT_EQ(g().scissor_depth, 0);
}

// Colours are packed as 0xRRGGBBAA. Channels are not clamped; each keeps only its low byte, so
// out-of-range input wraps.
TEST_F(Graphics3DTest, MakeColorPacksTheChannels) {
  struct IntCase {
    int32_t r, g, b, a;
    uint32_t want;
  };
  // The last row shows the wrap: an alpha of 0x180 becomes 0x80, and its extra bit does not leak
  // into blue, which would have made the result 0x12000180.
  const IntCase ints[] = {
      {255, 128, 0, 255, 0xFF8000FFu},
      {0x1ff, 0x1ff, 0x1ff, 0x1ff, 0xFFFFFFFFu},  // red: the low byte survives the shift
      {-1, -1, 0, 0, 0xFFFF0000u},
      {0x12, 0, 0, 0x180, 0x12000080u},
  };
  for (const IntCase& c : ints) {
    ctx()->x[0] = ~0ull;
    call(KelGraphics3D_MakeColor, {self(), static_cast<uint32_t>(c.r), static_cast<uint32_t>(c.g),
                                   static_cast<uint32_t>(c.b), static_cast<uint32_t>(c.a)});
    EXPECT_EQ(ctx()->x[0], c.want) << c.r << " " << c.g << " " << c.b << " " << c.a;
  }
  struct FloatCase {
    float r, g, b, a;
    uint32_t want;
  };
  // Each channel is multiplied by 255 and truncated: 0.5 gives 127.5 and so 0x7F. Again nothing is
  // clamped: 2.0 gives 510, or 0x1FE, which leaves 0xFE, and -1.0 gives -255, whose low byte is
  // 0x01. NaN converts to 0.
  const FloatCase floats[] = {
      {1.0f, 0.5f, 0, 1.0f, 0xFF7F00FFu},
      {std::numeric_limits<float>::quiet_NaN(), 2.0f, -1.0f, 0.999f, 0x00FE01FEu},
  };
  for (const FloatCase& c : floats) {
    call(KelGraphics3D_MakeColor_float, {self()}, {c.r, c.g, c.b, c.a});
    EXPECT_EQ(ctx()->x[0], c.want) << c.r << " " << c.g << " " << c.b << " " << c.a;
  }
}

// The result is the current model-view's 3x3 part transposed, which for a pure rotation is its
// inverse; the translation is dropped. Multiplying by it cancels the rotation of the current
// matrix.
TEST_F(Graphics3DTest, CalcTransposeMatrix) {
  struct Case {
    const char* what;
    matrix44 current;
    matrix44 want;
  };
  matrix44 turned = translation(3, 4, 5);
  turned.m[0] = 0, turned.m[1] = 1, turned.m[4] = -1, turned.m[5] = 0;  // a quarter turn about z
  // An element outside both the 3x3 part and the translation; the expected result has 0 there, so
  // it must not be carried over.
  turned.m[3] = 7;
  matrix44 back = identity();
  back.m[0] = 0, back.m[1] = -1, back.m[4] = 1, back.m[5] = 0;
  const Case cases[] = {
      {"a pure translation: the identity", translation(3, 4, 5), identity()},
      {"a turn and a translation: the inverse turn alone", turned, back},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g().matrix[0] = c.current;
    matrix44 result;
    // The result starts as garbage, so all sixteen elements have to be written, including the
    // constant ones.
    std::memset(&result, 0xcc, sizeof result);
    ctx()->x[8] = guest_addr(&result);
    call(KelGraphics3D_CalcTransposeMatrix, {self()});
    expect_matrix(result.m, c.want, "result");
    expect_matrix(g().matrix[0].m, c.current, "the current matrix stays");
  }
}

// SetFixViewPort covers the view's full size from the origin and, unlike SetViewPort, leaves the
// viewport field alone. Scissor conversion keeps using that field. Without a view it does nothing.
TEST_F(Graphics3DTest, FixedViewportAfterTheLayoutHook) {
  g().view = view();
  g().viewport[2] = 123;
  EXPECT_EQ(gl_calls([&] { call(KelGraphics3D_SetFixViewPort, {self()}); }), Lines{"glViewport(0, 0, 640, 384)"});
  EXPECT_EQ(g().viewport[2], 123) << "the viewport field stays";
  g().view = 0;
  EXPECT_TRUE(gl_calls([&] { call(KelGraphics3D_SetFixViewPort, {self()}); }).empty());

  // No switch: the hook runs with every switch off; it hands over another
  // drawing object, whose view is then used, and its result is ignored.
  static KelGraphics3D other;
  static KelView wide;
  // The hook is a lambda without captures, so it can only reach statics; site carries the address
  // it was called with back to the test.
  static uint64_t site;
  wide.width = 800;
  wide.height = 600;
  other.view = guest_addr(&wide);
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext* c, uint64_t at) {
    site = at;
    c->x[0] = guest_addr(&other);
    return 1;
  });
  EXPECT_EQ(guest_hook_switches.load(), 0u);
  // g() has no view at this point, so 800 by 600 can only come from the object that the hook put
  // in x0.
  EXPECT_EQ(gl_calls([&] { call(KelGraphics3D_SetFixViewPort, {self()}); }), Lines{"glViewport(0, 0, 800, 600)"});
  EXPECT_EQ(site, 0x370d70u);
}

// Follows the destination through its changes: default view, render target, back to the default,
// another view, and finally no default at all.
TEST_F(Graphics3DTest, DestinationsAndTheirSizes) {
  // Values other than 1, so the checks below prove that SetDefaultDestination resets the scale.
  g().dest_scale = {5, 6};
  g().dest_scale_max = 6;
  EXPECT_TRUE(gl_calls([&] { call(KelGraphics3D_SetDefaultDestination, {self(), view()}); }).empty());
  EXPECT_EQ(g().default_view, view());
  EXPECT_EQ(g().view, view());
  EXPECT_EQ(view_->graphics, self());
  EXPECT_EQ(g().dest_scale.x, 1);
  EXPECT_EQ(g().dest_scale.y, 1);
  EXPECT_EQ(g().dest_scale_max, 1);
  call(KelGraphics3D_SetDefaultDestination, {self(), 0});
  EXPECT_EQ(g().default_view, view()) << "null changes nothing";

  // A render target: its framebuffer, viewport and a y-up projection.
  KelTexture target{};
  target.frame_buffer = 7;
  target.image_width = 128;
  target.image_height = 64;
  g().viewport[2] = 640;
  const Lines to_target = gl_calls([&] { call(KelGraphics3D_SetDestination_texture, {self(), guest_addr(&target)}); });
  EXPECT_EQ(to_target.size(), 8u);
  EXPECT_EQ(Lines(to_target.begin(), to_target.begin() + 4),
            (Lines{"glBindFramebuffer(0x8d40, 7)", "glCheckFramebufferStatus(0x8d40)", "glViewport(0, 0, 128, 64)",
                   "glMatrixMode(0x1701)"}));
  // Two loads happen while the projection is current, then the mode switches to model-view for one
  // more. Model-view stays current, so callers can transform right away.
  EXPECT_EQ(names(Lines(to_target.begin() + 4, to_target.end())),
            (Lines{"glLoadMatrixf", "glLoadMatrixf", "glMatrixMode", "glLoadMatrixf"}));
  EXPECT_EQ(g().target, guest_addr(&target));
  EXPECT_EQ(g().view, view()) << "the view is left";
  EXPECT_EQ(g().matrix_mode, kMatrixModelView);
  // Here y = 0 is the bottom edge and 64 the top. The view's projection further down swaps these
  // two arguments, so y = 0 is the top there.
  expect_matrix(g().matrix[1].m, ortho(0, 128, 0, 64, -1024, 1024), "the target's projection");
  expect_matrix(g().matrix[0].m, identity(), "model-view");
  expect_matrix(gl_top(gl_context.projection), g().matrix[1], "GL's projection");
  EXPECT_EQ(g().viewport[2], 640) << "the viewport field stays";

  struct Size {
    const char* what;
    uint64_t view, target;
    int32_t w, h;
  };
  // The view wins when both are set, and choosing a render target leaves the view in place. The
  // size queries then still report the view, 640 by 384 here, rather than the 128 by 64 target.
  const Size sizes[] = {
      {"the view first", view(), guest_addr(&target), 640, 384},
      {"else the target", 0, guest_addr(&target), 128, 64},
      {"else 0", 0, 0, 0, 0},
  };
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.what);
    g().view = s.view;
    g().target = s.target;
    for (GuestFn fn : {KelGraphics3D_GetDestinationWidth, KelGraphics3D_GetWidth}) {
      call(fn, {self()});
      EXPECT_EQ(ctx()->x[0], static_cast<uint32_t>(s.w));
    }
    for (GuestFn fn : {KelGraphics3D_GetDestinationHeight, KelGraphics3D_GetHeight}) {
      call(fn, {self()});
      EXPECT_EQ(ctx()->x[0], static_cast<uint32_t>(s.h));
    }
  }

  // Back to the default view: its y-down projection.
  KelView small{};
  small.width = 320;
  small.height = 200;
  // Written directly because SetDefaultDestination would also set view; this way the later check
  // on view shows that the null texture restored it.
  g().default_view = guest_addr(&small);
  g().target = guest_addr(&target);
  const Lines back = gl_calls([&] { call(KelGraphics3D_SetDestination_texture, {self(), 0}); });
  // Returning to the default binds framebuffer 0 and reloads the matrices, but sends no status
  // check and no glViewport, so the GL viewport remains the one set for the target.
  EXPECT_EQ(back.front(), "glBindFramebuffer(0x8d40, 0)");
  EXPECT_EQ(names(Lines(back.begin() + 1, back.end())),
            (Lines{"glMatrixMode", "glLoadMatrixf", "glLoadMatrixf", "glMatrixMode", "glLoadMatrixf"}));
  EXPECT_EQ(g().view, guest_addr(&small));
  EXPECT_EQ(g().target, 0u);
  expect_matrix(g().matrix[1].m, ortho(0, 320, 200, 0, -1024, 1024), "the view's projection");

  // Another view, then null: back to the default.
  call(KelGraphics3D_SetDestination_view, {self(), view()});
  EXPECT_EQ(g().view, view());
  EXPECT_EQ(view_->graphics, self());
  call(KelGraphics3D_SetDestination_view, {self(), 0});
  EXPECT_EQ(g().view, guest_addr(&small));

  // No default view: nothing to return to, and no GL call.
  g().default_view = 0;
  g().target = guest_addr(&target);
  // view and target are still cleared, but not even the framebuffer binding is sent, so GL goes on
  // using whichever one was bound.
  EXPECT_TRUE(gl_calls([&] { call(KelGraphics3D_ResetDestination, {self()}); }).empty());
  EXPECT_EQ(g().view, 0u);
  EXPECT_EQ(g().target, 0u);
}

// Both forms load a y-down projection with its origin at the top left and an identity model-view.
// They end in model-view mode, whichever mode was current before; the test enters in projection
// mode to show it. The depth range is 0 to 1024, not the -1024 to 1024 that the destination
// setters use.
TEST_F(Graphics3DTest, TwoDimensionalMatrices) {
  call(KelGraphics3D_SetMatrixMode, {self(), 1});
  const Lines calls = gl_calls([&] { call(KelGraphics3D_Set2DModeMatrix, {self()}, {640, 384}); });
  EXPECT_EQ(calls.front(), "glMatrixMode(0x1701)");
  EXPECT_EQ(names(calls), (Lines{"glMatrixMode", "glLoadMatrixf", "glLoadMatrixf", "glMatrixMode", "glLoadMatrixf"}));
  EXPECT_EQ(calls[3], "glMatrixMode(0x1700)");
  expect_matrix(g().matrix[1].m, ortho(0, 640, 384, 0, 0, 1024), "projection");
  expect_matrix(gl_top(gl_context.projection), g().matrix[1], "GL's projection");
  expect_matrix(g().matrix[0].m, identity(), "model-view");
  EXPECT_EQ(g().matrix_mode, kMatrixModelView);

  // Without sizes: the destination's.
  KelTexture target{};
  target.image_width = 256;
  target.image_height = 128;
  g().target = guest_addr(&target);
  call(KelGraphics3D_Set2DModeMatrix_destination, {self()});
  expect_matrix(g().matrix[1].m, ortho(0, 256, 128, 0, 0, 1024), "the target's size");
  // target stays set, so the change from 256 by 128 to 640 by 384 shows the view taking precedence
  // here as well.
  g().view = view();
  call(KelGraphics3D_Set2DModeMatrix_destination, {self()});
  expect_matrix(g().matrix[1].m, ortho(0, 640, 384, 0, 0, 1024), "the view's size");
}

// The flag behind this is process-wide, not a field of the object, so the first expectation
// depends on it being clear when the test starts. The call takes no object argument. 0x1f03 is
// GL_EXTENSIONS.
TEST_F(Graphics3DTest, ExtensionsAreAskedForOnce) {
  EXPECT_EQ(gl_calls([&] { call(KelGraphics3D_SetGLExtMethod); }), Lines{"glGetString(0x1f03)"});
  EXPECT_TRUE(gl_calls([&] { call(KelGraphics3D_SetGLExtMethod); }).empty());
}

TEST_F(Graphics3DTest, RenderStateCalls) {
  const color4f blue{0.1f, 0.2f, 0.9f, 0.5f};
  struct Case {
    const char* what;
    std::function<void()> action;
    Lines want;
  };
  // The cases run in order on one object, and the order matters: the second SetTexEnvMode relies
  // on the first having filled the cache, and the checks after the loop read what the last call of
  // each kind left behind.
  const Case cases[] = {
      {"SetAlphaTest(true)",
       [&] {
         call(KelGraphics3D_SetAlphaTest, {self(), 1});
       },
       {"glEnable(0xbc0)"}},
      {"SetAlphaTest: only the low byte",
       [&] {
         // The parameter is a bool and only its low byte counts. That byte of 0x100 is 0, so the
         // test is switched off.
         call(KelGraphics3D_SetAlphaTest, {self(), 0x100});
       },
       {"glDisable(0xbc0)"}},
      {"SetDepthTest(true)",
       [&] {
         call(KelGraphics3D_SetDepthTest, {self(), 1});
       },
       {"glEnable(0xb71)"}},
      {"SetDepthTest(false)",
       [&] {
         call(KelGraphics3D_SetDepthTest, {self(), 0});
       },
       {"glDisable(0xb71)"}},
      {"ClearDepth", [&] { call(KelGraphics3D_ClearDepth, {self()}); }, {"glClear(0x100)"}},
      {"SetFogEnable(true)",
       [&] {
         call(KelGraphics3D_SetFogEnable, {self(), 1});
       },
       {"glEnable(0xb60)"}},
      {"SetFogEnable(false)",
       [&] {
         call(KelGraphics3D_SetFogEnable, {self(), 0});
       },
       {"glDisable(0xb60)"}},
      {"SetFogLinear",
       [&] {
         // 9729 is GL_LINEAR; the mode goes first, then start and end. The two exponential forms
         // send their mode and a single density.
         call(KelGraphics3D_SetFogLinear, {self()}, {10, 20});
       },
       {"glFogf(0xb65, 9729)", "glFogf(0xb63, 10)", "glFogf(0xb64, 20)"}},
      {"SetFogExp",
       [&] { call(KelGraphics3D_SetFogExp, {self()}, {0.5f}); },
       {"glFogf(0xb65, 2048)", "glFogf(0xb62, 0.5)"}},
      {"SetFogExp2",
       [&] { call(KelGraphics3D_SetFogExp2, {self()}, {0.25f}); },
       {"glFogf(0xb65, 2049)", "glFogf(0xb62, 0.25)"}},
      {"SetTexEnvMode(GL_MODULATE) from unset",
       [&] {
         call(KelGraphics3D_SetTexEnvMode, {self(), gl::MODULATE});
       },
       {"glTexEnvi(0x2300, 0x2200, 8448)"}},
      {"SetTexEnvMode(GL_MODULATE) again",
       [&] {
         call(KelGraphics3D_SetTexEnvMode, {self(), gl::MODULATE});
       },
       {}},
      {"ApplyColor",
       [&] {
         // Each byte is divided by 255: 0x80 gives 128 / 255 = 0.501961 and 0x40 gives 64 / 255 =
         // 0.25098. The alpha byte of 0 is passed on as it is.
         g().color = 0xFF804000;
         call(KelGraphics3D_ApplyColor, {self()});
       },
       {"glColor4f(1, 0.501961, 0.25098, 0)"}},
      {"SetGLColor of floats",
       [&] {
         call(KelGraphics3D_SetGLColor, {self()}, {0.25f, 0.5f, 0.75f, 1});
       },
       {"glColor4f(0.25, 0.5, 0.75, 1)"}},
      {"SetGLColor of a color4f",
       [&] {
         call(KelGraphics3D_SetGLColor_color4f, {self(), guest_addr(&blue)});
       },
       {"glColor4f(0.1, 0.2, 0.9, 0.5)"}},
      {"SetViewPort",
       [&] {
         call(KelGraphics3D_SetViewPort, {self(), 80, 0, 1280, 768});
       },
       {"glViewport(80, 0, 1280, 768)"}},
      {"Flush", [&] { call(KelGraphics3D_Flush, {self()}); }, {"glFlush()"}},
      {"Finish", [&] { call(KelGraphics3D_Finish, {self()}); }, {"glFinish()"}},
      {"SwapBuffer", [&] { call(KelGraphics3D_SwapBuffer, {self()}); }, {}},
      {"SetScreenRatio",
       [&] {
         call(KelGraphics3D_SetScreenRatio, {self()}, {0.5f, 0.25f});
       },
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(gl_calls(c.action), c.want) << c.what;

  EXPECT_FALSE(g().alpha_test);
  EXPECT_EQ(g().tex_env_mode, static_cast<int32_t>(gl::MODULATE));
  EXPECT_EQ(gl_context.fog_mode, static_cast<int32_t>(gl::EXP2));
  // The start distance set by SetFogLinear survives the later switch to exponential fog, since
  // those calls change only mode and density.
  EXPECT_FLOAT_EQ(gl_context.fog_start, 10);
  EXPECT_FLOAT_EQ(gl_context.color[2], 0.9f);
  EXPECT_EQ(g().viewport[0], 80);
  EXPECT_EQ(g().viewport[3], 768);
  EXPECT_EQ(g().screen_ratio.y, 0.25f);

  // The colour arrays: fog colour and both forms of the environment colour.
  EXPECT_EQ(names(gl_calls([&] {
              // Only the name is compared, as the colour is handed over by pointer; its components
              // are checked in gl_context instead. The environment colour is checked the same way.
              call(KelGraphics3D_SetFogColor, {self()}, {0.1f, 0.2f, 0.3f, 0.4f});
            })),
            Lines{"glFogfv"});
  EXPECT_FLOAT_EQ(gl_context.fog_color[0], 0.1f);
  EXPECT_FLOAT_EQ(gl_context.fog_color[3], 0.4f);
  call(KelGraphics3D_SetTexEnvColor, {self()}, {0.5f, 0.6f, 0.7f, 0.8f});
  EXPECT_FLOAT_EQ(gl_context.tex_env_color[1], 0.6f);
  EXPECT_FLOAT_EQ(gl_context.tex_env_color[3], 0.8f);
  call(KelGraphics3D_SetTexEnvColor_color4f, {self(), guest_addr(&blue)});
  EXPECT_FLOAT_EQ(gl_context.tex_env_color[2], 0.9f);

  // All three fields get values other than their defaults, so the reset has to write each one:
  // mode 0, white, and nothing to add, the same as after construction.
  g().env_color_mode = 2;
  g().env_color = {0, 0, 0, 0};
  g().add_color = {1, 1, 1, 1};
  call(KelGraphics3D_ResetEnvColorMode, {self()});
  EXPECT_EQ(g().env_color_mode, 0);
  EXPECT_EQ(g().env_color.g, 1);
  EXPECT_EQ(g().add_color.r, 0);
  EXPECT_EQ(g().add_color.a, 0);
}

// Both getters cut towards zero: 37.9 becomes 37 and -16.5 becomes -16, where rounding down would
// give -17. NaN becomes 0. The font pointer is 0 after construction, so it is set before either
// call.
TEST_F(Graphics3DTest, FontSizesTruncate) {
  KelFont font{};
  font.scaled_size = 37.9f;
  font.current_size = -16.5f;
  g().font = guest_addr(&font);
  call(KelGraphics3D_GetFontSize, {self()});
  // The result is a 32-bit integer in a 64-bit register whose upper half is zero, so a negative
  // size is compared as its unsigned 32-bit pattern.
  EXPECT_EQ(ctx()->x[0], static_cast<uint32_t>(-16));
  call(KelGraphics3D_GetFontScaledSize, {self()});
  EXPECT_EQ(ctx()->x[0], 37u);
  font.current_size = std::numeric_limits<float>::quiet_NaN();
  call(KelGraphics3D_GetFontSize, {self()});
  EXPECT_EQ(ctx()->x[0], 0u);
}

// These members make no GL call and give fixed results. The object's address goes in as the first
// argument, so a 0 in x0 afterwards was written by the member.
TEST_F(Graphics3DTest, MembersNothingCalls) {
  EXPECT_TRUE(gl_calls([&] {
                call(KelGraphics3D_UnusedNothing, {self()});
                for (GuestFn fn : {KelGraphics3D_UnusedZeroA, KelGraphics3D_UnusedZeroB}) {
                  ctx()->x[0] = ~0ull;
                  call(fn, {self()});
                  EXPECT_EQ(ctx()->x[0], 0u);
                }
                for (GuestFn fn : {KelGraphics3D_UnusedOneA, KelGraphics3D_UnusedOneB}) {
                  call(fn, {self()});
                  // A float result is returned in s0, not in x0.
                  EXPECT_EQ(s0(), 1.0f);
                }
              }).empty());
}

}  // namespace

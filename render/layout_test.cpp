// The layout controls as gl_draw applies them: the viewport steps seen in
// the vertices and clip rectangles of draws made through the GLES entry
// points, and the setters' stored values and log lines.
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "runtime/frame_count.h"
#include "support/gl_harness.h"

namespace {

int g_shift = 0;
int g_shift_calls = 0;
int test_shift(int, int) {
  ++g_shift_calls;
  return g_shift;
}

const float kFullQuad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};

class LayoutTest : public GlHarness {
 protected:
  void SetUp() override {
    GlHarness::SetUp();
    g_shift = 0;
    g_shift_calls = 0;
    gl_layout_set_picture_shift(test_shift);
    saved_frames_ = guest_frame_count;
  }
  void TearDown() override {
    guest_frame_count = saved_frames_;
    unsetenv("TRX_CANVAS");
    GlHarness::TearDown();
  }

  // The game's full-viewport quad with identity matrices.
  void draw_quad(std::array<int32_t, 4> vp) {
    gl("glViewport", {static_cast<uint64_t>(vp[0]), static_cast<uint64_t>(vp[1]), static_cast<uint64_t>(vp[2]),
                      static_cast<uint64_t>(vp[3])});
    gl("glEnableClientState", {gl::VERTEX_ARRAY});
    gl("glVertexPointer", {2, gl::FLOAT, 0, a(kFullQuad)});
    gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
  }
  // The viewport the draw was mapped with, from its mapping terms.
  static void expect_mapped_viewport(std::array<int32_t, 4> vp) {
    const float DW = static_cast<float>(gpu_presentation.drawable_w);
    const float DH = static_cast<float>(gpu_presentation.drawable_h);
    const float vx = static_cast<float>(vp[0]), vy = static_cast<float>(vp[1]);
    const float vw = static_cast<float>(vp[2]), vh = static_cast<float>(vp[3]);
    EXPECT_EQ(gl_last_mapping.sx, vw / DW);
    EXPECT_EQ(gl_last_mapping.ox, (2.0f * vx + vw) / DW - 1.0f);
    EXPECT_EQ(gl_last_mapping.sy, vh / DH);
    EXPECT_EQ(gl_last_mapping.oy, (2.0f * vy + vh) / DH - 1.0f);
  }
  // The pixel box (x, y, w, h; top-left origin) the draw's vertices cover.
  static std::array<float, 4> vertex_box() {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const FrameVertex& v : gl_frame.vertices) {
      float x = (v.pos[0] / v.pos[3] + 1) / 2 * static_cast<float>(gpu_presentation.drawable_w);
      float y = (1 - v.pos[1] / v.pos[3]) / 2 * static_cast<float>(gpu_presentation.drawable_h);
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
  static void set_pixel_scaling(int on) {
    testing::internal::CaptureStderr();
    gl_set_scaling(on);
    testing::internal::GetCapturedStderr();
  }

  int32_t saved_frames_ = 0;
};

// ---- The three viewport steps --------------------------------------------------------

// A row: its name; the drawable and the controls; the game's viewport and
// what the draw gets.
struct LayoutControls {
  int32_t dw, dh;
  bool pixel;
  float frame_x, frame_y, view_x, view_y;
  int shift;
  bool scissor;
  std::array<int32_t, 4> box;  // the game's scissor box (bottom-left origin)
};
struct LayoutBoxes {
  std::array<int32_t, 4> viewport;  // the game's viewport
  std::array<int32_t, 4> mapped;    // the viewport the vertices are mapped with
  std::array<int32_t, 4> clip;      // the draw's clip rectangle (top-left origin)
};
struct LayoutCase {
  const char* name;
  LayoutControls in;
  LayoutBoxes out;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutSteps : public LayoutTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutSteps, PlaceTheGamePicture) {
  const LayoutControls& c = GetParam().in;
  const LayoutBoxes& want = GetParam().out;
  set_drawable(c.dw, c.dh);
  set_pixel_scaling(c.pixel ? 1 : 0);
  gl_set_frame_widen_x(c.frame_x);
  gl_set_frame_widen_y(c.frame_y);
  gl_set_view_widen_x(c.view_x);
  gl_set_view_widen_y(c.view_y);
  g_shift = c.shift;
  if (c.scissor) {
    gl("glEnable", {gl::SCISSOR_TEST});
    gl("glScissor", {static_cast<uint64_t>(c.box[0]), static_cast<uint64_t>(c.box[1]), static_cast<uint64_t>(c.box[2]),
                     static_cast<uint64_t>(c.box[3])});
  }
  draw_quad(want.viewport);
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  expect_mapped_viewport(want.mapped);
  const DrawRecord& d = gl_frame.draws[0];
  EXPECT_EQ((std::array<int32_t, 4>{d.clip_x, d.clip_y, d.clip_w, d.clip_h}), want.clip);
  // The game's viewport is back when the draw returns.
  EXPECT_EQ((std::array<int32_t, 4>{gl_context.viewport[0], gl_context.viewport[1], gl_context.viewport[2],
                                    gl_context.viewport[3]}),
            want.viewport);
}

const LayoutCase kLayoutCases[] = {
    // fit 2.8125: 640 fit = 1800, 384 fit = 1080, so the viewport is full;
    // without widening or a shift nothing moves.
    {"pixel, full, no widening",
     {1920, 1080, true, 0, 0, 0, 0, 0, false, {}},
     {{60, 0, 1800, 1080}, {60, 0, 1800, 1080}, {60, 0, 1800, 1080}}},
    // With frame widening: k = 2, the picture is 1280 x 768 centred; the
    // clip widens 1.25 about its centre (960 +- 800).
    {"pixel, full, frame widened",
     {1920, 1080, true, 1.25f, 0, 0, 0, 0, false, {}},
     {{60, 0, 1800, 1080}, {320, 156, 1280, 768}, {160, 156, 1600, 768}}},
    {"pixel, full, frame widened vertically",
     {1920, 1080, true, 0, 1.25f, 0, 0, 0, false, {}},
     {{60, 0, 1800, 1080}, {320, 156, 1280, 768}, {320, 60, 1280, 960}}},
    // k = 1 (1279 / 640): the game's size stays, the picture is only re-centred.
    {"pixel with k 1: only re-centred",
     {1279, 800, true, 1.25f, 0, 0, 0, 0, false, {}},
     {{0, 0, 1279, 767}, {0, 16, 1279, 767}, {0, 17, 1279, 767}}},
    // The vertices keep the 1280-wide mapping, the clip runs 200..1800.
    {"frame widened at 2000 x 768",
     {2000, 768, false, 1.25f, 0, 0, 0, 0, false, {}},
     {{360, 0, 1280, 768}, {360, 0, 1280, 768}, {200, 0, 1600, 768}}},
    {"frame widening leaves a partial viewport alone",
     {2000, 768, false, 1.25f, 0, 0, 0, 0, false, {}},
     {{0, 0, 640, 384}, {0, 0, 640, 384}, {0, 384, 640, 384}}},
    // View widening stretches about the centre: 1.5 x 1280 = 1920 from x 40;
    // no clip widening then.
    {"view widened",
     {2000, 768, false, 1.25f, 0, 1.5f, 0, 0, false, {}},
     {{360, 0, 1280, 768}, {40, 0, 1920, 768}, {40, 0, 1920, 768}}},
    {"a huge view widening is held to the int32 range",
     {2000, 768, false, 0, 0, 1e30f, 0, 0, false, {}},
     {{360, 0, 1280, 768}, {-1073740823, 0, 2147483647, 768}, {0, 0, 2000, 768}}},
    {"view widened vertically",
     {1280, 768, false, 0, 0, 0, 1.25f, 0, false, {}},
     {{0, 0, 1280, 768}, {0, -96, 1280, 960}, {0, 0, 1280, 768}}},
    // The halves are truncated one by one: 1279 / 2 - 2046 / 2 = -384.
    {"view widened about the centre of an odd width",
     {1279, 800, false, 0, 0, 1.6f, 0, 0, false, {}},
     {{0, 0, 1279, 767}, {-384, 0, 2046, 767}, {0, 33, 1279, 767}}},
    // The picture moves down 30 pixels; the clip spans the whole height and
    // the scissor box moves down with the picture.
    {"picture shift",
     {1280, 768, false, 0, 0, 0, 0, 30, true, {100, 100, 200, 200}},
     {{0, 0, 1280, 768}, {0, -30, 1280, 768}, {100, 498, 200, 200}}},
    {"picture shift without a scissor",
     {1280, 768, false, 0, 0, 0, 0, 30, false, {}},
     {{0, 0, 1280, 768}, {0, -30, 1280, 768}, {0, 0, 1280, 768}}},
    // A drawable taller than the picture: re-centred at 66, moved to 36;
    // the clip still spans the whole drawable height.
    {"picture shift on a taller drawable",
     {1280, 900, false, 0, 0, 0, 0, 30, false, {}},
     {{0, 66, 1280, 768}, {0, 36, 1280, 768}, {0, 0, 1280, 900}}},
    // Under pixel scaling the scissor box moves from the fitted picture to
    // the whole-number one (E = 2 / 2.8125).
    {"pixel scissor conversion",
     {1920, 1080, true, 1.25f, 0, 0, 0, 0, true, {60, 0, 1800, 1080}},
     {{60, 0, 1800, 1080}, {320, 156, 1280, 768}, {320, 156, 1280, 768}}},
    {"pixel scissor conversion, half box",
     {1920, 1080, true, 0, 0, 0, 0, 0, true, {960, 540, 900, 540}},
     {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {960, 156, 640, 384}}},
};

INSTANTIATE_TEST_SUITE_P(Layout, LayoutSteps, ::testing::ValuesIn(kLayoutCases));

TEST_F(LayoutTest, FullWholeNumberPictureFillsItsRectangle) {
  set_drawable(1920, 1080);
  set_pixel_scaling(1);
  gl_set_frame_widen_x(1.25f);
  draw_quad({60, 0, 1800, 1080});
  std::array<float, 4> box = vertex_box();
  EXPECT_NEAR(box[0], 320, 0.01);
  EXPECT_NEAR(box[1], 156, 0.01);
  EXPECT_NEAR(box[2], 1280, 0.01);
  EXPECT_NEAR(box[3], 768, 0.01);
}

TEST_F(LayoutTest, ThePictureShiftIsAskedOnlyForAFullGameViewport) {
  set_drawable(1280, 768);
  g_shift = 30;
  draw_quad({0, 0, 640, 384});
  EXPECT_EQ(g_shift_calls, 0);
  expect_mapped_viewport({0, 0, 640, 384});
  draw_quad({0, 0, 1277, 768});  // 3 pixels narrow
  draw_quad({0, 0, 1280, 384});  // full width, not full height
  EXPECT_EQ(g_shift_calls, 0);
  draw_quad({1, 1, 1278, 766});  // within 2 pixels: full
  EXPECT_EQ(g_shift_calls, 1);
  expect_mapped_viewport({1, -29, 1278, 766});  // re-centred, then 30 down
  gl_overlay_fill_rect(0, 0, 1, 1, 0, 0, 0, 1);
  draw_quad({0, 0, 1280, 768});
  EXPECT_EQ(g_shift_calls, 1) << "overlay draws are not moved";
  expect_mapped_viewport({0, 0, 1280, 768});
}

TEST_F(LayoutTest, ThePixelCanvasStartsAtItsFrame) {
  setenv("TRX_CANVAS", "pixel@5", 1);
  gl_layout_reset_for_tests();  // read the variable again
  gl_layout_set_picture_shift(test_shift);
  set_drawable(1920, 1080);
  for (int frame : {4, 5}) {
    SCOPED_TRACE(frame);
    guest_frame_count = frame;
    gl_frame_discard();
    gl_set_frame_widen_x(1.25f);
    draw_quad({60, 0, 1800, 1080});
    if (frame < 5)
      expect_mapped_viewport({60, 0, 1800, 1080});
    else
      expect_mapped_viewport({320, 156, 1280, 768});
  }
  EXPECT_TRUE(gl_layout_pixel_scaling());
  EXPECT_EQ(gl_scaling_is_pixel(), 0) << "the setting's flag alone";
}

// ---- The skip flag ---------------------------------------------------------------------

TEST_F(LayoutTest, SkipFlagDropsGameDrawsButNotClearsUntilTheFrameEnds) {
  gl_set_skip_game_draws(1);
  draw_quad({0, 0, 640, 384});
  EXPECT_TRUE(gl_frame.vertices.empty());
  gl("glClear", {gl::COLOR_BUFFER_BIT | gl::DEPTH_BUFFER_BIT});
  EXPECT_EQ(gl_frame.draws.size(), 1u) << "the clear is recorded";
  draw_quad({0, 0, 640, 384});
  EXPECT_EQ(gl_frame.draws.size(), 1u);
  gl_frame_discard();
  draw_quad({0, 0, 640, 384});
  EXPECT_EQ(gl_frame.draws.size(), 1u) << "the discard ends the skipping";
}

// The keep flag: a full viewport under frame widening, the picture shift and
// view widening all leave the game's viewport as it is, until the frame ends.
TEST_F(LayoutTest, KeepFlagLeavesTheGamesViewportUntilTheFrameEnds) {
  set_drawable(1280, 768);
  g_shift = 40;
  gl_set_frame_widen_x(1.25f);
  gl_set_view_widen_y(1.5f);
  gl_set_keep_viewport(1);
  EXPECT_TRUE(gl_keep_viewport());
  draw_quad({0, 0, 1280, 768});
  expect_mapped_viewport({0, 0, 1280, 768});
  EXPECT_EQ(vertex_box(), (std::array<float, 4>{0, 0, 1280, 768}));
  gl_frame_discard();
  EXPECT_FALSE(gl_keep_viewport());
  draw_quad({0, 0, 1280, 768});
  expect_mapped_viewport({0, -40, 1280, 768});
}

// ---- Setters -----------------------------------------------------------------------------------

TEST_F(LayoutTest, WideningSettersStoreOnlyActiveFiniteFactors) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Setter {
    const char* name;
    void (*set)(float);
    float GlLayoutState::*field;
  };
  const Setter setters[] = {{"view x", gl_set_view_widen_x, &GlLayoutState::view_widen_x},
                            {"view y", gl_set_view_widen_y, &GlLayoutState::view_widen_y},
                            {"frame x", gl_set_frame_widen_x, &GlLayoutState::frame_widen_x},
                            {"frame y", gl_set_frame_widen_y, &GlLayoutState::frame_widen_y}};
  const std::pair<float, float> values[] = {{1.0f, 0.0f}, {-3.0f, 0.0f}, {0.0f, 0.0f},   {nan, 0.0f},
                                            {inf, 0.0f},  {-inf, 0.0f},  {1.25f, 1.25f}, {1.0001f, 1.0001f}};
  for (const Setter& s : setters)
    for (auto [in, stored] : values) {
      SCOPED_TRACE(std::string(s.name) + " " + std::to_string(in));
      s.set(2.0f);
      s.set(in);
      EXPECT_EQ(gl_layout_state().*s.field, stored);
    }
}

TEST_F(LayoutTest, ScalingIsLoggedAndReadBack) {
  testing::internal::CaptureStderr();
  gl_set_scaling(7);
  EXPECT_EQ(gl_scaling_is_pixel(), 1);
  gl_set_scaling(0);
  EXPECT_EQ(gl_scaling_is_pixel(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[gl1] scaling: pixel\n[gl1] scaling: fit\n");
}

TEST_F(LayoutTest, FieldZoomIsAtLeastOneAndLoggedOnAChange) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Step {
    float in, stored;
    const char* log;
  };
  const Step steps[] = {{0.5f, 1.0f, ""},
                        {1.25f, 1.25f, "[gl1] field zoom: 1.25\n"},
                        {1.25f, 1.25f, ""},
                        {0.5f, 1.0f, "[gl1] field zoom: 1.00\n"},
                        {1.5f, 1.5f, "[gl1] field zoom: 1.50\n"},
                        {inf, 1.0f, "[gl1] field zoom: 1.00\n"},
                        {nan, 1.0f, ""}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.in);
    testing::internal::CaptureStderr();
    gl_set_field_zoom(s.in);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), s.log);
    EXPECT_EQ(gl_field_zoom(), s.stored);
  }
}

// ---- Text scaling ------------------------------------------------------------------------------

class TextScaleTest : public LayoutTest {
 protected:
  // Textured triangles spanning x0..x1, y 10..30, with identity matrices
  // and the viewport the whole drawable, so positions read back as given.
  void draw_text(float x0, float x1, uint32_t mode = gl::TRIANGLES) {
    quad_ = {x0, 10, x1, 10, x0, 30, x1, 10, x1, 30, x0, 30};
    gl("glViewport", {0, 0, 640, 384});
    gl("glEnableClientState", {gl::VERTEX_ARRAY});
    gl("glVertexPointer", {2, gl::FLOAT, 0, a(quad_.data())});
    gl("glDrawArrays", {mode, 0, 6});
  }
  // x and y of the last draw's vertex k, back in object space.
  static std::pair<float, float> vertex(size_t k) {
    const FrameVertex& v = gl_frame.vertices[gl_frame.vertices.size() - 6 + k];
    return {v.pos[0], v.pos[1]};
  }
  std::array<float, 12> quad_{};
};

TEST_F(TextScaleTest, ScalesAboutTheAnchorOfTheFirstDraw) {
  gl("glEnable", {gl::TEXTURE_2D});
  gl_text_scale_begin(0.8f, 0.8f, 1);
  draw_text(100, 300);
  // Anchor (200, 20): x 300 -> 280, 100 -> 120; y 30 -> 28, 10 -> 12.
  EXPECT_FLOAT_EQ(vertex(1).first, 280.0f);
  EXPECT_FLOAT_EQ(vertex(0).first, 120.0f);
  EXPECT_FLOAT_EQ(vertex(4).second, 28.0f);
  EXPECT_FLOAT_EQ(vertex(0).second, 12.0f);
  // The anchor stays for the following draws.
  draw_text(400, 500);
  EXPECT_FLOAT_EQ(vertex(0).first, 360.0f);
  // Until the next begin, which takes a new one.
  gl_text_scale_begin(0.5f, 1.0f, 1);
  draw_text(400, 500);
  EXPECT_FLOAT_EQ(vertex(0).first, 425.0f);
  EXPECT_FLOAT_EQ(vertex(4).second, 30.0f);
  gl_text_scale_end();
  draw_text(100, 300);
  EXPECT_FLOAT_EQ(vertex(1).first, 300.0f);
}

TEST_F(TextScaleTest, AnchorModes) {
  gl("glEnable", {gl::TEXTURE_2D});
  struct Case {
    int32_t mode;
    float x100, x300;
  } cases[] = {{0, 100, 260}, {1, 120, 280}, {2, 140, 300}, {5, 100, 260}, {-1, 100, 260}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    gl_text_scale_begin(0.8f, 1.0f, c.mode);
    draw_text(100, 300);
    EXPECT_FLOAT_EQ(vertex(0).first, c.x100);
    EXPECT_FLOAT_EQ(vertex(1).first, c.x300);
  }
}

TEST_F(TextScaleTest, OnlyTexturedTrianglesWithAFiniteScale) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    bool texture;
    uint32_t mode;
    float sx, sy;
    float x300;
  } cases[] = {
      {"untextured", false, gl::TRIANGLES, 0.8f, 0.8f, 300},
      {"a strip", true, gl::TRIANGLE_STRIP, 0.8f, 0.8f, 300},
      {"a fan", true, gl::TRIANGLE_FAN, 0.8f, 0.8f, 300},
      {"NaN scale", true, gl::TRIANGLES, nan, 0.8f, 300},
      {"infinite scale", true, gl::TRIANGLES, 0.8f, inf, 300},
      {"textured triangles", true, gl::TRIANGLES, 0.8f, 0.8f, 280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gl_frame_discard();
    gl(c.texture ? "glEnable" : "glDisable", {gl::TEXTURE_2D});
    gl_text_scale_begin(c.sx, c.sy, 1);
    draw_text(100, 300, c.mode);
    ASSERT_FALSE(gl_frame.vertices.empty());
    if (c.mode == gl::TRIANGLES) {
      EXPECT_FLOAT_EQ(vertex(1).first, c.x300);
      EXPECT_FALSE(std::isnan(vertex(4).second));
    } else {
      for (const FrameVertex& v : gl_frame.vertices) EXPECT_TRUE(v.pos[0] == 100 || v.pos[0] == 300);
    }
  }
}

TEST_F(TextScaleTest, AppliesToOverlayDrawsToo) {
  gl("glEnable", {gl::TEXTURE_2D});
  gl_overlay_fill_rect(0, 0, 1, 1, 0, 0, 0, 1);
  gl_text_scale_begin(0.8f, 0.8f, 1);
  draw_text(100, 300);
  EXPECT_FLOAT_EQ(vertex(1).first, 280.0f);
}

}  // namespace

// KelEfcData::Draw at the renderer: every content type's vertices, texture
// coordinates and colours in the frame lists; zero alpha drawing nothing with
// the stack balanced; the layers' blend modes then 1 in the call trace; the
// environment presets; the screen offset and anchors, noAnchor; child layers
// under their parent at index 2 but not 1; a billboard; nested effects
// evaluated, stepped and drawn only while their parent draws them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/efc_draw.guest.h"
#include "support/anm_blob.h"
#include "support/efc_fixture.h"

namespace {

using efc_test::Effect;
using efc_test::Layer;
using efc_test::Track;

class EfcDrawTest : public EfcTest {
 protected:
  void SetUp() override {
    EfcTest::SetUp();
    // Flip mode 1 mirrors left and right.
    image().write<float>(0x317fc4, -1);
    image().write<float>(0x317fe0, 0);
    image().write<float>(0x317ffc, 0);
    image().write<float>(0x318018, 1);
    screen_ = control();
    screen_->screen_width = 640;
    screen_->screen_height = 384;
    tex_ = texture(16, 16, 16, 16);
  }

  // The blob bound outside the memory lists, evaluated at t (with the 640 x
  // 384 screen when `screen`).
  void prepare(const Effect& e, int32_t t, bool screen = false) {
    d_ = bind(untracked(efc_test::build(e)));
    ASSERT_NE(d_.data, 0u);
    evaluate(d_, params_, t, screen ? guest_addr(screen_) : 0);
    refs_.assign(d_.layer_count, EfcRefObj{});
  }
  void draw(vector3 position = {0, 0, 0}, uint32_t color = 0xFFFFFFFFu, int32_t flip = 0, bool no_anchor = false,
            int32_t env = -1, const matrix44* billboard = nullptr) {
    ctx()->sp -= 16;
    guest_write<uint64_t>(ctx()->sp, no_anchor ? 1 : 0);
    guest_write<uint64_t>(ctx()->sp + 8, static_cast<uint32_t>(env));
    call(KelEfcData_Draw,
         {guest_addr(&d_), self(), guest_addr(refs_.data()), guest_addr(params_.data()), guest_addr(&position),
          billboard != nullptr ? guest_addr(billboard) : 0, static_cast<uint32_t>(flip), color});
    ctx()->sp += 16;
  }
  // The draws of the last frame: each one's first vertices (in the mode it
  // was drawn with) and the colour of its first vertex as 0xRRGGBBAA.
  struct Drawn {
    std::vector<std::array<float, 2>> at;
    uint32_t color;
  };
  std::vector<Drawn> drawn(uint32_t mode) const {
    std::vector<Drawn> out;
    for (const DrawRecord& r : gl_frame.draws) {
      const std::vector<FrameVertex> v = submitted(r, mode);
      uint32_t c = 0;
      for (int k = 0; k < 4; ++k) c = c << 8 | static_cast<uint32_t>(std::lround(v[0].col[k] * 255));
      out.push_back({positions(v), c});
    }
    return out;
  }

  KelEfcCtrl* screen_ = nullptr;
  KelTexture tex_{};
  KelEfcData d_{};
  std::vector<KeyFrameParam> params_;
  std::vector<EfcRefObj> refs_;
};

// One layer at (100, 50) with content from time 0.
Layer content_layer(int16_t type) {
  Layer l;
  l.content_type = type;
  l.tracks = {Track{{{0, 0, 0}}}, Track{}, Track{{{0, 0, 0}}}};
  return l;
}

TEST_F(EfcDrawTest, ContentTypes) {
  // An animation control whose animation 1 has frames of 5 at x 0, 10, 20.
  anm_test::Anime still, moving;
  still.frames.push_back({1, {anm_test::Cell{0, 0, 0}}});
  for (int16_t x : {0, 10, 20}) moving.frames.push_back({5, {anm_test::Cell{0, x, 0}}});
  const anm_test::Blob ab = anm_test::build({0}, {{0, 0, 0, 2, 2}}, {still, moving});
  std::vector<uint8_t> anm_bytes(64, 0);
  anm_bytes.insert(anm_bytes.end(), ab.bytes.begin(), ab.bytes.end());
  KelAnmCtrl a{};
  call(KelAnmCtrl_Initialize, {guest_addr(&a)});
  call(KelAnmCtrl_SetAnimeData, {guest_addr(&a), guest_addr(anm_bytes.data()) + 64, 0});
  call(KelAnmCtrl_SetImageList, {guest_addr(&a), 0, guest_addr(&tex_)});

  // 0xFF8080FF x (1, 0.5, 1, 1), packed toward zero.
  const uint32_t tint = 0xFF000000u | static_cast<uint32_t>(static_cast<int>(128 / 255.0f * 0.5f * 255.0f)) << 16 |
                        static_cast<uint32_t>(static_cast<int>(128 / 255.0f * 255.0f)) << 8 | 0xFFu;
  struct Case {
    const char* what;
    int16_t type;
    efc_test::Record record;
    uint32_t mode;
    std::vector<std::array<float, 2>> at;  // the first draw's first vertices; none drawn when empty
    uint32_t color;
  };
  const Case cases[] = {
      {"an image centred, its rectangle the source",
       efc_blob::kImage,
       efc_test::image(1, 2, 4, 8, 4),
       gl::TRIANGLE_STRIP,
       {{96, 48}, {104, 48}, {96, 52}, {104, 52}},
       tint},
      {"a filled rectangle",
       efc_blob::kRect,
       efc_test::rect(1, 1, 10, 6),
       gl::TRIANGLE_STRIP,
       {{95, 47}, {105, 47}, {95, 53}, {105, 53}},
       tint},
      {"an odd rectangle: -3.5 toward zero",
       efc_blob::kRect,
       efc_test::rect(1, 1, 7, 5),
       gl::TRIANGLE_STRIP,
       {{97, 48}, {104, 48}, {97, 53}, {104, 53}},
       tint},
      {"a rectangle outline",
       efc_blob::kRect,
       efc_test::rect(1, 0, 10, 6),
       gl::LINE_LOOP,
       {{95.25f, 47.25f}, {104.75f, 47.25f}, {104.75f, 52.75f}, {95.25f, 52.75f}},
       tint},
      {"a filled circle: the centre at the layer",
       efc_blob::kCircle,
       efc_test::circle(1, 1, 10, 8, 1, 0.5f),
       gl::TRIANGLE_FAN,
       {{100, 50}, {110, 50}},
       tint},
      {"an animation, run from the key: 5 + 3 x 2",
       efc_blob::kAnime,
       efc_test::anime(1, 0, 1, 5, 0, 2),
       gl::TRIANGLE_STRIP,
       {{120, 50}},
       tint},
      {"an animation held at its start",
       efc_blob::kAnime,
       efc_test::anime(1, 1, 1, 5, 0, 2),
       gl::TRIANGLE_STRIP,
       {{110, 50}},
       tint},
      {"an animation mirrored by its record",
       efc_blob::kAnime,
       efc_test::anime(1, 1, 0, 0, 1, 2),
       gl::TRIANGLE_STRIP,
       {{100, 50}, {98, 50}},
       tint},
      {"a scene object's layer: drawn by its own manager",
       efc_blob::kObject,
       efc_test::anime(1, 0, 1, 5, 0, 2),
       gl::TRIANGLE_STRIP,
       {},
       0},
      {"an invisible image", efc_blob::kImage, efc_test::image(0, 2, 4, 8, 4), gl::TRIANGLE_STRIP, {}, 0},
      {"visible must be 1", efc_blob::kRect, efc_test::rect(2, 1, 10, 6), gl::TRIANGLE_STRIP, {}, 0},
      {"no content", efc_blob::kNone, {}, gl::TRIANGLE_STRIP, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Effect e;
    e.layers = {content_layer(c.type)};
    e.positions = {{100, 50, 0}};
    e.colours = {{1, 0.5f, 1, 1}};
    e.layers[0].tracks.resize(7);
    e.layers[0].tracks[6] = Track{{{0, 0, 0}}};
    for (auto* table : {&e.images, &e.animes, &e.rects, &e.circles}) table->push_back(c.record);
    prepare(e, 3);
    refs_[0].image = guest_addr(&tex_);
    refs_[0].anime = guest_addr(&a);
    gl_frame_clear_lists();
    draw({0, 0, 0}, 0xFF8080FFu);
    expect_matrix_back();
    EXPECT_EQ(g().blend_mode, 1);
    if (c.at.empty()) {
      EXPECT_TRUE(gl_frame.draws.empty());
      continue;
    }
    ASSERT_EQ(gl_frame.draws.size(), 1u);
    const Drawn got = drawn(c.mode)[0];
    ASSERT_GE(got.at.size(), c.at.size());
    for (size_t k = 0; k < c.at.size(); ++k) {
      EXPECT_NEAR(got.at[k][0], c.at[k][0], 1e-4) << k;
      EXPECT_NEAR(got.at[k][1], c.at[k][1], 1e-4) << k;
    }
    EXPECT_EQ(got.color, c.color) << std::hex << got.color;
  }
  // The filled circle's rim at the rim factor of the alpha; the outline in
  // the layer's colour through the drawing colour.
  Effect e;
  e.layers = {content_layer(efc_blob::kCircle), content_layer(efc_blob::kCircle)};
  e.layers[1].tracks[0] = Track{{{0, 0, 1}}};
  e.positions = {{100, 50, 0}};
  e.circles = {efc_test::circle(1, 1, 10, 8, 0.5f, 0.25f), efc_test::circle(1, 0, 10, 6, 1, 1)};
  prepare(e, 0);
  gl_frame_clear_lists();
  draw({0, 0, 0}, 0xFFFFFF80u);
  ASSERT_EQ(gl_frame.draws.size(), 2u);
  const std::vector<FrameVertex> fan = submitted(gl_frame.draws[0], gl::TRIANGLE_FAN);
  EXPECT_EQ(std::lround(fan[0].col[3] * 255), static_cast<int>(128 / 255.0f * 0.5f * 255.0f)) << "alpha x 0.5";
  EXPECT_EQ(std::lround(fan[1].col[3] * 255), static_cast<int>(128 / 255.0f * 0.25f * 255.0f)) << "alpha x 0.25";
  EXPECT_EQ(submitted(gl_frame.draws[1], gl::LINE_LOOP).size(), 6u);
  EXPECT_EQ(g().color, 0xFFFFFF80u);
  call(KelAnmCtrl_Release, {guest_addr(&a)});
}

// Alpha 0 draws nothing but still applies and restores every matrix and
// ends with blend mode 1; a layer's blend mode 3 is set before its draw and
// 1 after the effect.
TEST_F(EfcDrawTest, AlphaZeroAndBlendModes) {
  Effect e;
  e.layers = {content_layer(efc_blob::kRect), content_layer(efc_blob::kRect)};
  e.layers[0].tracks.resize(8);
  e.layers[0].tracks[7] = Track{{{0, 0, 0}}};
  e.positions = {{100, 50, 0}};
  e.rects = {efc_test::rect(1, 1, 10, 6)};
  e.blends = {3};
  prepare(e, 0);
  gl_frame_clear_lists();
  g().blend_mode = 0;
  const Lines zero = gl_calls([&] { draw({0, 0, 0}, 0xFFFFFF00u); });
  EXPECT_TRUE(gl_frame.draws.empty());
  expect_matrix_back();
  EXPECT_EQ(g().blend_mode, 1);
  for (const std::string& l : zero) EXPECT_EQ(l.find("glDrawArrays"), std::string::npos) << l;

  g().blend_mode = 0;
  Lines blends;
  for (const std::string& l : gl_calls([&] { draw(); }))
    if (l.rfind("glBlendFunc", 0) == 0 || l.rfind("glDrawArrays", 0) == 0) blends.push_back(l);
  EXPECT_EQ(blends, (Lines{"glBlendFunc(0, 0x300)", "glDrawArrays(0x5, 0, 4)", "glBlendFunc(0x302, 0x303)",
                           "glDrawArrays(0x5, 0, 4)"}))
      << "mode 3 for layer 0, 1 for layer 1 (no change after it)";
  EXPECT_EQ(g().blend_mode, 1);
  expect_matrix_back();
}

// A valid preset is applied for each layer and reset after it; -1, the
// count, and any index with noAnchor leave the environment colour alone.
TEST_F(EfcDrawTest, EnvironmentPresets) {
  Effect e;
  e.layers = {content_layer(efc_blob::kImage), content_layer(efc_blob::kImage)};
  e.positions = {{100, 50, 0}};
  e.images = {efc_test::image(1, 0, 0, 8, 8)};
  e.presets = {{2, {0.25f, 0.5f, 0.75f, 1}, {0.1f, 0.1f, 0.1f, 0}}};
  prepare(e, 0);
  refs_[0].image = refs_[1].image = guest_addr(&tex_);
  struct Case {
    int32_t env;
    bool no_anchor;
    size_t env_colours;  // glTexEnvfv calls
  };
  const Case cases[] = {{-1, false, 0}, {1, false, 0}, {0, true, 0}, {0, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    g().env_color_mode = 0;
    g().env_color = {0.5f, 0.5f, 0.5f, 0.5f};
    size_t n = 0;
    for (const std::string& l : gl_calls([&] { draw({0, 0, 0}, 0xFFFFFFFFu, 0, c.no_anchor, c.env); }))
      n += l.rfind("glTexEnvfv", 0) == 0;
    EXPECT_EQ(n, c.env_colours);
    EXPECT_EQ(g().env_color_mode, 0);
    EXPECT_EQ(g().env_color.r, c.env_colours != 0 ? 1.0f : 0.5f) << "reset after each layer, or untouched";
  }
}

// The effect's origin is screen-centred (+ W/2, H/2) and anchors translate,
// unless noAnchor.
TEST_F(EfcDrawTest, ScreenOffsetAndAnchors) {
  Effect e;
  e.layers = {content_layer(efc_blob::kRect)};
  e.layers[0].tracks[1] = Track{{{0, 0, 0}}};
  e.anchors = {{0, 2, 0, 2}};
  e.positions = {{5, 5, 0}};
  e.rects = {efc_test::rect(1, 1, 2, 2)};
  prepare(e, 0, true);
  EXPECT_TRUE(params_[0].anchor_set);
  gl_frame_clear_lists();
  draw({10, 20, 0});
  draw({10, 20, 0}, 0xFFFFFFFFu, 0, true);
  const std::vector<Drawn> got = drawn(gl::TRIANGLE_STRIP);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].at[0], (std::array<float, 2>{10 + 320 + 320 + 5 - 1, 20 + 192 + 192 + 5 - 1}));
  EXPECT_EQ(got[1].at[0], (std::array<float, 2>{10 + 5 - 1, 20 + 5 - 1}));
}

// Layer 1 is the parent (rotated 90, tinted); a child at index 2 is placed
// after it and tinted by both, a child at index 1 is not and is not
// flipped; a layer that is no child takes the flip.
TEST_F(EfcDrawTest, ChildLayers) {
  Layer parent = content_layer(efc_blob::kNone);
  parent.tracks = {Track{}, Track{}, Track{{{0, 0, 0}}}, Track{}, Track{{{0, 0, 0}}}, Track{}, Track{{{0, 0, 0}}}};
  Layer child = content_layer(efc_blob::kRect);
  child.child = 1;
  child.tracks = {Track{{{0, 0, 0}}}, Track{}, Track{{{0, 0, 1}}}, Track{}, Track{}, Track{}, Track{{{0, 0, 1}}}};
  Layer events;
  events.kind = efc_blob::kEventLayer;
  struct Case {
    const char* what;
    std::vector<Layer> layers;
    int32_t flip;
    std::array<float, 2> first;  // the rectangle's first corner
    uint32_t color;
  };
  // The child's rectangle (-5, -3, 10, 6) at (20, 0); turned by 90 degrees
  // (x, y) -> (-y, x) about the parent at (100, 50); a flip before the
  // parent's placement mirrors the whole about the effect's origin.
  const Case cases[] = {
      {"a child at index 2", {events, parent, child}, 0, {100 + 3, 50 + 20 - 5}, 0x7F7FFFFFu},
      {"a child at index 2, flipped once by its parent's placement",
       {events, parent, child},
       1,
       {-(100 + 3), 50 + 20 - 5},
       0x7F7FFFFFu},
      {"a child at index 1: neither placed nor flipped", {parent, child}, 1, {20 - 5, -3}, 0x7FFFFFFFu},
      {"no child: flipped",
       {events, parent,
        [&] {
          Layer l = child;
          l.child = 0;
          return l;
        }()},
       1,
       {-20 - 5 + 10, -3},
       0x7FFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Effect e;
    e.layers = c.layers;
    e.positions = {{100, 50, 0}, {20, 0, 0}};
    e.rotations = {90};
    e.colours = {{1, 0.5f, 1, 1}, {0.5f, 1, 1, 1}};
    e.rects = {efc_test::rect(1, 1, 10, 6)};
    prepare(e, 0);
    gl_frame_clear_lists();
    draw({0, 0, 0}, 0xFFFFFFFFu, c.flip);
    expect_matrix_back();
    const std::vector<Drawn> got = drawn(gl::TRIANGLE_STRIP);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0].at[0][0], c.first[0], 1e-4);
    EXPECT_NEAR(got[0].at[0][1], c.first[1], 1e-4);
    EXPECT_EQ(got[0].color, c.color) << std::hex << got[0].color;
  }
}

// With a billboard matrix the layer is placed by SetTransposeMatrix: a
// billboard turned by 90 degrees draws as the layer turned by 90 does.
TEST_F(EfcDrawTest, Billboard) {
  Effect e;
  e.layers = {content_layer(efc_blob::kRect)};
  e.positions = {{100, 50, 0}};
  e.rects = {efc_test::rect(1, 1, 10, 6)};
  prepare(e, 0);
  matrix44 turn{};
  turn.m[1] = 1, turn.m[4] = -1, turn.m[10] = 1, turn.m[15] = 1;
  gl_frame_clear_lists();
  draw({0, 0, 0}, 0xFFFFFFFFu, 0, false, -1, &turn);
  e.layers[0].tracks.resize(5);
  e.layers[0].tracks[4] = Track{{{0, 0, 0}}};
  e.rotations = {90};
  prepare(e, 0);
  draw();
  const std::vector<Drawn> got = drawn(gl::TRIANGLE_STRIP);
  ASSERT_EQ(got.size(), 2u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(got[0].at[k][0], got[1].at[k][0], 1e-4) << k;
    EXPECT_NEAR(got[0].at[k][1], got[1].at[k][1], 1e-4) << k;
  }
  EXPECT_NEAR(got[0].at[0][0], 103, 1e-4);
}

// A nested effect is timed by its record, evaluated, stepped and drawn at
// the layer; while its parent skips it (invisible content, zero alpha,
// noAnchor) its time does not change and nothing is drawn.
TEST_F(EfcDrawTest, NestedEffects) {
  Effect inner;
  inner.layers = {content_layer(efc_blob::kRect)};
  inner.layers[0].tracks[2] = Track{{{0, 1, 0}, {100, 0, 1}}};
  inner.positions = {{0, 0, 0}, {100, 0, 0}};
  inner.rects = {efc_test::rect(1, 1, 2, 2)};
  KelEfcCtrl* child = control();
  call(KelEfcCtrl_SetEffectData, {guest_addr(child), untracked(efc_test::build(inner)), 0});
  struct Case {
    const char* what;
    efc_test::Record record;
    uint32_t color;
    bool no_anchor;
    float time;  // the child's time afterwards; drawn when not 99
    float x;     // the child's rectangle's left edge
  };
  const Case cases[] = {
      {"run from the key: 3 + (4 - 0) x 1, then + speed", efc_test::nested(1, 0, 0, 3, 1), 0xFFFFFFFFu, false, 8,
       100 + 7 - 1},
      {"rate 2", efc_test::nested(1, 0, 0, 3, 2), 0xFFFFFFFFu, false, 12, 100 + 11 - 1},
      {"held at its start", efc_test::nested(1, 1, 0, 3, 2), 0xFFFFFFFFu, false, 4, 100 + 3 - 1},
      {"invisible", efc_test::nested(0, 0, 0, 3, 1), 0xFFFFFFFFu, false, 99, 0},
      {"zero alpha", efc_test::nested(1, 0, 0, 3, 1), 0xFFFFFF00u, false, 99, 0},
      {"noAnchor", efc_test::nested(1, 0, 0, 3, 1), 0xFFFFFFFFu, true, 99, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Effect e;
    e.layers = {content_layer(efc_blob::kEffect)};
    e.positions = {{100, 50, 0}};
    e.nesteds = {c.record};
    prepare(e, 4);
    refs_[0].effect = guest_addr(child);
    child->time = 99;
    child->position = {7, 7, 7};
    gl_frame_clear_lists();
    draw({0, 0, 0}, c.color, 0, c.no_anchor);
    expect_matrix_back();
    EXPECT_EQ(child->time, c.time);
    if (c.time == 99) {
      EXPECT_TRUE(gl_frame.draws.empty());
      EXPECT_EQ(child->position.x, 7.0f);
      continue;
    }
    EXPECT_EQ(child->position.x, 0.0f);
    const std::vector<Drawn> got = drawn(gl::TRIANGLE_STRIP);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].at[0][0], c.x);
    EXPECT_EQ(got[0].at[0][1], 50 - 1.0f);
  }
  // Stopped: evaluated at the record's time, not stepped.
  child->playing = false;
  draw();
  EXPECT_EQ(child->time, 7.0f);
  // Run from the key: start + elapsed x rate, the product rounded before the
  // sum.
  Effect e;
  e.layers = {content_layer(efc_blob::kEffect)};
  e.positions = {{100, 50, 0}};
  e.nesteds = {efc_test::nested(1, 0, 0, 1, 1.1f)};
  prepare(e, 7);
  refs_[0].effect = guest_addr(child);
  draw();
  const float elapsed = 7 * 1.1f;
  EXPECT_EQ(child->time, 1 + elapsed);
  EXPECT_NE(child->time, std::fmaf(7, 1.1f, 1)) << "two roundings, not one";
}

}  // namespace

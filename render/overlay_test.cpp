// Host overlays, the frame repeat and the frame discard, driven through the
// GLES entry points and checked in the frame lists and the texture table.
#include <array>
#include <cmath>
#include <limits>

#include "support/gl_harness.h"

namespace {

// Overlay calls are made directly, game calls through gl(), which takes the entry point's name,
// its integer and pointer arguments, then its floats; a() passes an address.
class OverlayTest : public GlHarness {
 protected:
  // A game state far from the initial one, set through the GL entry points.
  void set_busy_game_state() {
    static uint32_t names[2];
    // Static because the context keeps this address after the function has returned.
    static const int16_t positions[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Takes names 1 and 2, so the game's next name is 3, a value that the first test relies on.
    gl("glGenTextures", {2, a(names)});
    gl("glBindTexture", {gl::TEXTURE_2D, names[1]});
    gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, gl::LINEAR});
    gl("glEnable", {gl::SCISSOR_TEST});
    gl("glEnable", {gl::DEPTH_TEST});
    gl("glEnable", {gl::FOG});
    gl("glEnable", {gl::ALPHA_TEST});
    gl("glAlphaFunc", {gl::GREATER}, {0.25f});
    gl("glBlendFunc", {gl::ONE, gl::ONE});
    gl("glColor4f", {}, {0.1f, 0.2f, 0.3f, 0.4f});
    gl("glViewport", {5, 6, 70, 80});
    gl("glScissor", {7, 8, 9, 10});
    gl("glTexEnvi", {gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, gl::ADD});
    // Pushes on two stacks, so both the stack depths and the matrices differ from the initial
    // state and have to come back.
    gl("glMatrixMode", {gl::PROJECTION});
    gl("glPushMatrix");
    gl("glTranslatef", {}, {1.0f, 2.0f, 3.0f});
    gl("glPushMatrix");
    gl("glMatrixMode", {gl::TEXTURE});
    gl("glPushMatrix");
    gl("glTranslatef", {}, {0.5f, 0.0f, 0.0f});
    gl("glMatrixMode", {gl::MODELVIEW});
    gl("glTranslatef", {}, {4.0f, 5.0f, 6.0f});
    gl("glEnableClientState", {gl::COLOR_ARRAY});
    gl("glVertexPointer", {3, gl::SHORT, 6, a(positions)});
  }

  // Bytes rise by 7 and wrap at 256: seed 1 gives 1, 8, 15 and so on. Alpha follows the same
  // pattern, so these images are not opaque.
  static std::vector<uint8_t> image(int w, int h, uint8_t seed) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(seed + i * 7);
    return px;
  }
};

// ---- The overlay image ------------------------------------------------------------

TEST_F(OverlayTest, ImageLeavesEveryContextFieldAndTheNextNameAsTheyWere) {
  use_fake_gpu();
  set_busy_game_state();
  GlContext before;
  // A bytewise copy, because the memcmp below compares padding too; a member-wise copy need not
  // carry that over.
  std::memcpy(&before, &gl_context, sizeof before);
  const uint32_t next = gl_next_texture_name;

  const std::vector<uint8_t> px = image(4, 2, 1);
  gl_overlay_draw_image(px.data(), 4, 2, 10, 20);
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  EXPECT_EQ(std::memcmp(&gl_context, &before, sizeof before), 0) << "the game's GL state came back";
  EXPECT_EQ(gl_next_texture_name, next);
  // Asks through the game's own entry point as well, so the check does not rest on the counter
  // variable alone.
  uint32_t name = 0;
  gl("glGenTextures", {1, a(&name)});
  EXPECT_EQ(name, 3u) << "the name the game would have had";
}

TEST_F(OverlayTest, ImageIsOneUnscaledReplaceQuadInDrawablePixels) {
  use_fake_gpu();
  set_drawable(640, 384, 1280, 768);           // supersampled: overlays stay in drawable pixels
  gpu_presentation.filter = 1;                 // "sharp" does not reach host textures
  gl("glTranslatef", {}, {9.0f, 9.0f, 0.0f});  // game matrices do not apply
  const std::vector<uint8_t> px = image(4, 2, 3);
  gl_overlay_draw_image(px.data(), 4, 2, 10, 20);

  // The overlay is the first draw of the frame, hence index 0 and not 1.
  EXPECT_EQ(gl_overlay_start, 0);
  EXPECT_EQ(gl_overlay_counter(), 1u);
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  const DrawRecord& d = gl_frame.draws[0];
  // The signed view of the unsigned name 0xFFFFFFF0.
  EXPECT_EQ(d.texture, -16);
  EXPECT_EQ(d.blend, 1);
  EXPECT_EQ(d.blend_src, gl::SRC_ALPHA);
  EXPECT_EQ(d.blend_dst, gl::ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(d.depth_compare, 7);
  // The strip of four corners is stored as two separate triangles, so corners 1 and 2 appear
  // twice.
  EXPECT_EQ(d.count, 6u);
  EXPECT_EQ(d.clip_x, 0);
  EXPECT_EQ(d.clip_y, 0);
  // The clip follows the drawable's 640 x 384, not the 1280 x 768 target.
  EXPECT_EQ(d.clip_w, 640);
  EXPECT_EQ(d.clip_h, 384);
  const UniformRecord& u = gl_frame.uniforms[d.uniform];
  EXPECT_EQ(u.tex_on, 1u);
  EXPECT_EQ(u.env_mode, kEnvReplace);
  EXPECT_EQ(u.flags, 0u);

  // Corners x -> 2x / 640 - 1, y -> 1 - 2y / 384, as a strip: (0,1,2), (2,1,3).
  const float l = 2.0f * 10 / 640 - 1, r = 2.0f * 14 / 640 - 1;
  const float t = 1 - 2.0f * 20 / 384, b = 1 - 2.0f * 22 / 384;
  const std::array<std::array<float, 4>, 6> want = {
      {{l, t, 0, 0}, {r, t, 1, 0}, {l, b, 0, 1}, {l, b, 0, 1}, {r, t, 1, 0}, {r, b, 1, 1}}};
  ASSERT_EQ(gl_frame.vertices.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    const FrameVertex& v = gl_frame.vertices[i];
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(v.pos[0], want[i][0]);
    EXPECT_FLOAT_EQ(v.pos[1], want[i][1]);
    // The corners have z = 0, the middle of GL's depth range of -1 to 1, which is 0.5 in a range
    // of 0 to 1.
    EXPECT_EQ(v.pos[2], 0.5f);
    EXPECT_EQ(v.pos[3], 1.0f);
    EXPECT_EQ(v.uv[0], want[i][2]);
    EXPECT_EQ(v.uv[1], want[i][3]);
    EXPECT_EQ(v.col[3], 1.0f);
  }

  // The record: nearest, clamped, a host texture holding the pixels on the
  // GPU only (never kept for upscaling).
  const TextureRecord* rec = texture_find(static_cast<uint32_t>(-16));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->min_filter, gl::NEAREST);
  EXPECT_EQ(rec->mag_filter, gl::NEAREST);
  EXPECT_EQ(rec->wrap_s, gl::CLAMP_TO_EDGE);
  EXPECT_EQ(rec->wrap_t, gl::CLAMP_TO_EDGE);
  EXPECT_EQ(rec->host_texture, 1);
  // The effect of the host upload flag: the CPU-side copy stays empty while the fake GPU holds the
  // very bytes passed in.
  EXPECT_TRUE(rec->pixels.empty());
  ASSERT_NE(gpu_.texture_of(*rec), nullptr);
  EXPECT_EQ(gpu_.texture_of(*rec)->texels, px);
  EXPECT_FALSE(gl_host_upload()) << "the host upload flag is down again";
}

// Image 0 of two frames shares one record. The second upload must not leave a bind group in place
// that was made for the earlier contents.
TEST_F(OverlayTest, ImageDropsTheCachedBindGroupOfItsRecord) {
  use_fake_gpu();
  const std::vector<uint8_t> px = image(2, 2, 5);
  gl_overlay_draw_image(px.data(), 2, 2, 0, 0);
  TextureRecord& rec = texture_record_for(static_cast<uint32_t>(-16));
  // A made-up handle plays the part of a bind group cached when the first frame was drawn.
  rec.bind_group = reinterpret_cast<WGPUBindGroup>(uintptr_t{0x99});
  // Sets the counter back, so the next image takes -16 again and reaches the same record.
  gl_frame_discard();
  const int releases = gpu_.bind_group_releases;
  gl_overlay_draw_image(px.data(), 2, 2, 0, 0);
  EXPECT_EQ(rec.bind_group, nullptr);
  EXPECT_GT(gpu_.bind_group_releases, releases);
}

// Refused calls must leave no trace: no overlay mark, which would change how later game draws are
// treated, no name used and no texture record made.
TEST_F(OverlayTest, NothingForNullPixelsOrAnEmptySize) {
  const std::vector<uint8_t> px = image(2, 2, 0);
  struct Case {
    const char* name;
    const uint8_t* pixels;
    int32_t w, h;
  } cases[] = {{"null pixels", nullptr, 2, 2},
               {"width 0", px.data(), 0, 2},
               {"height 0", px.data(), 2, 0},
               {"negative width", px.data(), -2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gl_overlay_draw_image(c.pixels, c.w, c.h, 0, 0);
    EXPECT_EQ(gl_overlay_start, -1);
    EXPECT_EQ(gl_overlay_counter(), 0u);
    EXPECT_TRUE(gl_frame.draws.empty());
    EXPECT_EQ(texture_find(static_cast<uint32_t>(-16)), nullptr);
  }
}

TEST_F(OverlayTest, GameDrawsAfterAnOverlayAreOverlayDraws) {
  // Drawable and target differ by a factor of 2, so the clip width tells which space a draw was
  // placed in: 2000 for the target, 1000 for the drawable.
  set_drawable(1000, 600, 2000, 1200);
  gl("glViewport", {0, 0, 1000, 600});  // the whole fitted picture
  gl("glEnableClientState", {gl::VERTEX_ARRAY});
  static const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  gl("glVertexPointer", {2, gl::FLOAT, 0, a(quad)});
  // Set before both game draws, so that the second one shows the widening being ignored once an
  // overlay exists.
  gl_set_frame_widen_x(1.5f);
  gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  EXPECT_EQ(gl_frame.draws[0].clip_w, 2000) << "a game draw: target pixels";

  // One game draw is queued already, so the overlays start at index 1. The game's vertex pointer
  // comes back afterwards, and the next glDrawArrays uses the same quad.
  gl_overlay_fill_rect(0, 0, 10, 10, 0, 0, 0, 1);
  ASSERT_EQ(gl_overlay_start, 1);
  gl_set_skip_game_draws(1);
  gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
  ASSERT_EQ(gl_frame.draws.size(), 3u) << "not dropped by the skip flag";
  const DrawRecord& d = gl_frame.draws[2];
  EXPECT_EQ(d.clip_x, 0);
  EXPECT_EQ(d.clip_y, 0);
  EXPECT_EQ(d.clip_w, 1000) << "drawable pixels, no widening";
  EXPECT_EQ(d.clip_h, 600);
  // The viewport that the game set is still in the context; only the queued draw carries the
  // converted clip.
  EXPECT_EQ(gl_context.viewport[2], 1000);
}

// 300 images in one frame: the first 256 take the ring, the rest names of
// their own, and every image keeps its own pixels until the frame is drawn.
TEST_F(OverlayTest, EveryImageOfAFrameKeepsItsOwnTexture) {
  use_fake_gpu();
  std::vector<std::vector<uint8_t>> images;
  for (int i = 0; i < 300; ++i) {
    images.push_back(image(2, 1, static_cast<uint8_t>(i)));
    // The seed wraps at 256, which would make images 0 and 256 identical. The fourth byte tells
    // them apart: 0 for the first 256 images, 1 for the rest.
    images.back()[3] = static_cast<uint8_t>(i >> 8);
    gl_overlay_draw_image(images.back().data(), 2, 1, i, 0);
  }
  ASSERT_EQ(gl_frame.draws.size(), 300u);
  // Checked only after all 300 uploads: a name used twice would now hold the later image's bytes.
  // The names run from -16 to -315.
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const int32_t name = -16 - i;
    EXPECT_EQ(gl_frame.draws[static_cast<size_t>(i)].texture, name);
    EXPECT_EQ(gl_overlay_texture_name(static_cast<uint32_t>(i)), static_cast<uint32_t>(name));
    const TextureRecord* rec = texture_find(static_cast<uint32_t>(name));
    ASSERT_NE(rec, nullptr);
    ASSERT_NE(gpu_.texture_of(*rec), nullptr);
    EXPECT_EQ(gpu_.texture_of(*rec)->texels, images[static_cast<size_t>(i)]);
  }
  // The ring comes back next frame: image 1 of it reuses -16 and replaces its pixels.
  gl_frame_discard();
  // The seed differs from that of image 0, so bytes left from the frame before would be noticed.
  const std::vector<uint8_t> next = image(2, 1, 200);
  gl_overlay_draw_image(next.data(), 2, 1, 0, 0);
  EXPECT_EQ(gl_frame.draws[0].texture, -16);
  EXPECT_EQ(gpu_.texture_of(*texture_find(static_cast<uint32_t>(-16)))->texels, next);
  EXPECT_EQ(gpu_.error, "");
}

// ---- The filled rectangle -------------------------------------------------------------

TEST_F(OverlayTest, FillRectIsABlendedColourQuad) {
  // Texture, fog, alpha test, additive blending and pushed matrices are all active, and none of
  // them may reach the rectangle.
  set_busy_game_state();
  GlContext before;
  std::memcpy(&before, &gl_context, sizeof before);
  // The refused sizes come first, while the overlay start is still -1 and the draw list still
  // empty.
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 5}}) {
    gl_overlay_fill_rect(0, 0, w, h, 0, 0, 0, 0.45f);
    EXPECT_EQ(gl_overlay_start, -1) << w << "x" << h;
    EXPECT_TRUE(gl_frame.draws.empty());
  }
  // Covers the whole 640 x 384 drawable, so each corner has to land on -1 or 1: 2 * 640 / 640 - 1
  // = 1.
  gl_overlay_fill_rect(0, 0, 640, 384, 0.0f, 0.0f, 0.0f, 0.45f);
  EXPECT_EQ(gl_overlay_start, 0);
  EXPECT_EQ(gl_overlay_counter(), 0u) << "no image name used";
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  const DrawRecord& d = gl_frame.draws[0];
  // -1 marks a draw without a texture, unlike the overlay image names, which start at -16.
  EXPECT_EQ(d.texture, -1);
  EXPECT_EQ(d.blend, 1);
  EXPECT_EQ(d.blend_src, gl::SRC_ALPHA);
  EXPECT_EQ(d.blend_dst, gl::ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(gl_frame.uniforms[d.uniform].tex_on, 0u);
  EXPECT_EQ(gl_frame.uniforms[d.uniform].flags, 0u) << "no fog from the game's state";
  ASSERT_EQ(gl_frame.vertices.size(), 6u);
  for (const FrameVertex& v : gl_frame.vertices) {
    EXPECT_EQ(v.col[3], 0.45f);
    EXPECT_FLOAT_EQ(std::fabs(v.pos[0]), 1.0f);
    EXPECT_FLOAT_EQ(std::fabs(v.pos[1]), 1.0f);
  }
  EXPECT_EQ(std::memcmp(&gl_context, &before, sizeof before), 0);
}

// ---- Frame repeat ----------------------------------------------------------------------------

DrawRecord kept_draw(int32_t x, int32_t y, int32_t w, int32_t h, int32_t target_w = 0) {
  // A target_w of 0 means a draw into the frame target; any other value marks a map-layer draw,
  // whose clip the repeat leaves alone. One value serves for both target sides here.
  DrawRecord d{};
  d.texture = -1;
  d.count = 3;
  d.clip_x = x;
  d.clip_y = y;
  d.clip_w = w;
  d.clip_h = h;
  d.target_w = target_w;
  d.target_h = target_w;
  return d;
}

// Walks through the two refusals, nothing kept and a frame already drawn in, and then the
// successful repeat. The flag may change only in the last step.
TEST_F(OverlayTest, RepeatNeedsAnEmptyFrameAndSomethingKept) {
  // Nothing kept yet.
  EXPECT_EQ(gl_frame_repeat_last(), -1);
  EXPECT_EQ(gpu_repeat_flag, 0);

  // The three vertices and the one uniform record match the count of 3 and the uniform index 0
  // that kept_draw sets.
  gpu_previous_frame.lists.draws = {kept_draw(0, 0, 640, 384)};
  gpu_previous_frame.lists.vertices.assign(3, FrameVertex{});
  gpu_previous_frame.lists.uniforms.resize(1);
  // The same size as the current target, so the successful repeat below skips the rescaling.
  gpu_previous_frame.target_w = 640;
  gpu_previous_frame.target_h = 384;

  // The game drew a quad in this frame: the repeat changes nothing.
  gl("glViewport", {0, 0, 640, 384});
  gl("glEnableClientState", {gl::VERTEX_ARRAY});
  static const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  gl("glVertexPointer", {2, gl::FLOAT, 0, a(quad)});
  gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
  // A full copy, to prove that a refused repeat has not touched the lists.
  const FrameLists drawn = gl_frame;
  EXPECT_EQ(gl_frame_repeat_last(), -1);
  EXPECT_EQ(gpu_repeat_flag, 0);
  ASSERT_EQ(gl_frame.draws.size(), drawn.draws.size());
  EXPECT_EQ(std::memcmp(gl_frame.draws.data(), drawn.draws.data(), sizeof(DrawRecord)), 0);
  EXPECT_EQ(gl_frame.vertices.size(), drawn.vertices.size());
  EXPECT_EQ(gl_frame.uniforms.size(), drawn.uniforms.size());

  // An empty frame takes copies of the kept lists; the kept lists stay.
  gl_frame_discard();
  // Works only because the discard emptied the frame's draws and left the kept ones.
  EXPECT_EQ(gl_frame_repeat_last(), 0);
  EXPECT_EQ(gpu_repeat_flag, 1);
  EXPECT_EQ(gl_frame.draws.size(), 1u);
  EXPECT_EQ(gl_frame.vertices.size(), 3u);
  EXPECT_EQ(gl_frame.uniforms.size(), 1u);
  // Shows that the lists were copied: a move would leave nothing for the next frame without game
  // draws.
  EXPECT_EQ(gpu_previous_frame.lists.draws.size(), 1u);
  EXPECT_EQ(gl_frame.draws[0].clip_w, 640) << "same target size: clips as kept";
}

TEST_F(OverlayTest, RepeatAfterAResizeKeepsClipsProportional) {
  struct Case {
    const char* name;
    int32_t kw, kh, tw, th;
    std::array<int32_t, 4> kept, want;
    int32_t layer_w;
  };
  // Edges are scaled, then subtracted. For "shrink" the x edges 10 and 40 become 5 and 20, width
  // 15, and the y edges 20 and 60 become 12 and 36, height 24. For "edge pixel" 99 and 100 become
  // 49 and 50. For "integer division" 1 and 4 become 1 and 6, so the width is 5, where scaling the
  // 3 alone would give 4.
  const Case cases[] = {
      {"shrink", 100, 100, 50, 60, {10, 20, 30, 40}, {5, 12, 15, 24}, 0},
      {"grow", 100, 100, 300, 100, {10, 20, 30, 40}, {30, 20, 90, 40}, 0},
      {"one pixel that would vanish keeps 1", 100, 100, 50, 60, {0, 0, 1, 1}, {0, 0, 1, 1}, 0},
      {"edge pixel", 100, 100, 50, 60, {99, 99, 1, 1}, {49, 59, 1, 1}, 0},
      {"integer division rounds down", 640, 384, 1000, 600, {1, 1, 3, 3}, {1, 1, 5, 5}, 0},
      {"map-layer draws keep their layer's pixels", 100, 100, 50, 60, {10, 20, 30, 40}, {10, 20, 30, 40}, 64},
      {"no kept size: as kept", 0, 0, 50, 60, {10, 20, 30, 40}, {10, 20, 30, 40}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before left a repeated draw in the lists, and the repeat refuses a frame that is
    // not empty.
    gl_frame_discard();
    gpu_previous_frame.lists.draws = {kept_draw(c.kept[0], c.kept[1], c.kept[2], c.kept[3], c.layer_w)};
    gpu_previous_frame.target_w = c.kw;
    gpu_previous_frame.target_h = c.kh;
    // The repeat reads the current target size, so this has to be set before the call.
    set_drawable(c.tw, c.th);
    ASSERT_EQ(gl_frame_repeat_last(), 0);
    const DrawRecord& d = gl_frame.draws[0];
    EXPECT_EQ((std::array<int32_t, 4>{d.clip_x, d.clip_y, d.clip_w, d.clip_h}), c.want);
  }
}

// ---- Frame discard -----------------------------------------------------------------------------

TEST_F(OverlayTest, DiscardEmptiesTheListsAndResetsTheFrameState) {
  const std::vector<uint8_t> px = image(2, 2, 9);
  gl("glClear", {gl::COLOR_BUFFER_BIT});
  gl_overlay_draw_image(px.data(), 2, 2, 0, 0);
  // Each of the values from here on differs from its resting value, so the checks can tell what
  // was reset from what was left.
  gl_set_skip_game_draws(1);
  gl_set_view_widen_x(1.5f);
  gl_set_view_widen_y(1.5f);
  gl_set_frame_widen_x(1.25f);
  gl_set_frame_widen_y(1.25f);
  gl_text_scale_begin(0.8f, 0.8f, 1);
  gl_set_field_zoom(1.5f);
  // Switching the scaling mode prints a line to stderr; the capture keeps it out of the test
  // output.
  testing::internal::CaptureStderr();
  gl_set_scaling(1);
  testing::internal::GetCapturedStderr();
  // One kept draw, to see that the discard does not reach into the previous frame.
  gpu_previous_frame.lists.draws = {kept_draw(0, 0, 1, 1)};

  gl_frame_discard();
  EXPECT_TRUE(gl_frame.vertices.empty());
  EXPECT_TRUE(gl_frame.uniforms.empty());
  EXPECT_TRUE(gl_frame.draws.empty());
  EXPECT_EQ(gl_overlay_start, -1);
  EXPECT_EQ(gl_overlay_counter(), 0u);
  const GlLayoutState& s = gl_layout_state();
  EXPECT_EQ(s.skip_game_draws, 0);
  // The widening factors rest at 0, not at 1.
  EXPECT_EQ(s.view_widen_x, 0.0f);
  EXPECT_EQ(s.view_widen_y, 0.0f);
  EXPECT_EQ(s.frame_widen_x, 0.0f);
  EXPECT_EQ(s.frame_widen_y, 0.0f);
  // Text scaling, the scaling mode, the zoom and the kept frame outlive it.
  EXPECT_EQ(s.text_scale_on, 1);
  EXPECT_EQ(s.pixel_scaling, 1);
  EXPECT_EQ(s.field_zoom, 1.5f);
  EXPECT_EQ(gpu_previous_frame.lists.draws.size(), 1u);
  // The next overlay starts the ring again.
  gl_overlay_draw_image(px.data(), 2, 2, 0, 0);
  EXPECT_EQ(gl_frame.draws[0].texture, -16);
}

}  // namespace

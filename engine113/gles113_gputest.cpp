// A frame of the stand-in 1.1.3 library through the 1.1.3 GL shims: the
// same frame lists as the 1.2.0 entry points give for the same calls, and
// the right pixels through the WebGPU back end.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine113/gles113.h"
#include "engine113/guest_memory.h"
#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/gl_enums.h"
#include "render/gpu_test_util.h"
#include "render/texture_table.h"
#include "support/frame_lists_expect.h"
#include "support/gl_harness.h"
#ifdef TRX113_GAMECORE
#include "engine113/testdata/media_fixture.h"
#endif

namespace {

#if defined(TRX113_GAMECORE) && TRX_TEST_HOOKS

// Gives the same base + address that the shims store. The test compares the two contexts byte for
// byte, so other copies of the data would not do.
uint64_t host(const char* symbol) {
  return reinterpret_cast<uint64_t>(guest_memory_base()) + media_fixture::symbol(symbol);
}

// Runs one frame twice, through the shims from guest code and through the other entry points, and
// compares what each leaves behind.
class Gl113Frame : public GlHarness {
 protected:
  void SetUp() override {
    GlHarness::SetUp();
    // The size matches the viewport and the GPU test below, and it is set before either version of
    // the frame runs.
    set_drawable(640, 384);
    ASSERT_TRUE(media_fixture::load());
  }
  void TearDown() override {
    media_fixture::unload();
    GlHarness::TearDown();
  }

  // fixture_gl_frame's calls, made through the 1.2.0 entry points with the
  // same data.
  void frame_through_the_120_entry_points(uint64_t texels) {
    gl("glViewport", {0, 0, 640, 384});
    gl("glClearColor", {}, {0.0f, 0.0f, 0.5f, 1.0f});
    gl("glClear", {0x4100});
    gl("glMatrixMode", {gl::PROJECTION});
    gl("glLoadMatrixf", {host("fixture_ortho")});
    gl("glMatrixMode", {gl::MODELVIEW});
    gl("glLoadIdentity");
    // A host variable serves here, since the generated name is passed on by value and its address
    // is not kept in the context.
    uint32_t texture = 0;
    gl("glGenTextures", {1, a(&texture)});
    gl("glBindTexture", {gl::TEXTURE_2D, texture});
    gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_MIN_FILTER, gl::NEAREST});
    gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, gl::NEAREST});
    // The ninth argument, the pixels, goes in the separate third list because eight integers fill
    // the first.
    gl("glTexImage2D", {gl::TEXTURE_2D, 0, gl::RGBA, 4, 4, 0, gl::RGBA, gl::UNSIGNED_BYTE}, {}, {texels});
    gl("glTexEnvi", {gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, gl::REPLACE});
    gl("glEnable", {gl::TEXTURE_2D});
    gl("glEnableClientState", {gl::VERTEX_ARRAY});
    gl("glEnableClientState", {gl::TEXTURE_COORD_ARRAY});
    gl("glVertexPointer", {2, gl::FLOAT, 0, host("fixture_quad")});
    gl("glTexCoordPointer", {2, gl::FLOAT, 0, host("fixture_quad_uv")});
    gl("glColor4f", {}, {1.0f, 1.0f, 1.0f, 1.0f});
    gl("glPushMatrix");
    gl("glTranslatef", {}, {40.0f, 32.0f, 0.0f});
    gl("glDrawArrays", {gl::TRIANGLE_STRIP, 0, 4});
    gl("glPopMatrix");
    gl("glDisable", {gl::TEXTURE_2D});
    gl("glDisableClientState", {gl::TEXTURE_COORD_ARRAY});
    gl("glEnableClientState", {gl::COLOR_ARRAY});
    gl("glColorPointer", {4, gl::UNSIGNED_BYTE, 0, host("fixture_triangle_colours")});
    gl("glVertexPointer", {2, gl::FLOAT, 0, host("fixture_triangle")});
    gl("glDrawArrays", {gl::TRIANGLES, 0, 3});
    gl("glDisableClientState", {gl::COLOR_ARRAY});
    gl("glFlush");
  }
};

TEST_F(Gl113Frame, SameFrameListsAsThe120EntryPoints) {
  const uint32_t name = static_cast<uint32_t>(media_fixture::call("fixture_gl_frame"));
  // The first name from an empty table is 1; the second run has to arrive at the same one for the
  // lookups below to work.
  EXPECT_EQ(name, 1u);
  // Copied, because the global lists are discarded before the second run.
  const FrameLists from_113 = gl_frame;
  ASSERT_EQ(from_113.draws.size(), 3u) << "the clear, the quad and the triangle";
  const TextureRecord* texture = texture_find(name);
  ASSERT_NE(texture, nullptr);
  // The pixels are copied too: clearing the texture table drops the record this pointer refers to.
  // The size is 4 x 4 texels of 4 bytes, 64.
  const std::vector<uint8_t> texels = texture->pixels;
  EXPECT_EQ(texels.size(), 64u);
  const GlContext state_113 = gl_context;

  // Lists, textures and context all start afresh, or the second run would get another texture name
  // and extra draws and the comparison would fail for the wrong reason.
  gl_frame_discard();
  texture_table_clear();
  gl_ctx_reset_for_tests();
  // The library returns the guest address of its texels; the base is added in the next call.
  const uint32_t texels_at = static_cast<uint32_t>(media_fixture::call("fixture_gl_texels"));
  frame_through_the_120_entry_points(reinterpret_cast<uint64_t>(guest_memory_base()) + texels_at);
  expect_frame(from_113);
  EXPECT_EQ(texture_find(name)->pixels, texels);
  // The state both leave behind, the pointers (host addresses of the same
  // guest data) included.
  EXPECT_EQ(std::memcmp(&gl_context, &state_113, sizeof state_113), 0);
}

// Draws the same frame on the GPU and reads pixels back, which catches errors both entry paths
// would share in the frame lists.
class Gl113Gpu : public gputest::GpuTest {
 protected:
  int width() const override { return 640; }
  int height() const override { return 384; }
  void SetUp() override {
    gputest::GpuTest::SetUp();
    gl_ctx_reset_for_tests();
    ASSERT_TRUE(media_fixture::load());
  }
  void TearDown() override {
    // Unloads the library while the GPU is still up, then clears textures and state before the
    // base class takes the device down.
    media_fixture::unload();
    texture_table_clear();
    gl_ctx_reset_for_tests();
    gputest::GpuTest::TearDown();
  }
};

TEST_F(Gl113Gpu, TheFramesPixels) {
  media_fixture::call("fixture_gl_frame");
  ASSERT_EQ(gl_frame.draws.size(), 3u);
  // The draws are only recorded until the frame ends, so the target is read after this.
  gpu_end_frame();
  const std::vector<uint8_t> img = gputest::read_frame_target();
  // GL counts rows from the bottom and the image from the top, so GL row 5 is image row 378.
  auto px = [&](int x, int gl_y) { return gputest::pixel(img, 640, x, 383 - gl_y); };
  // The clear colour outside the quad and the triangle.
  for (auto [x, y] : {std::pair{5, 5}, std::pair{630, 380}, std::pair{320, 200}, std::pair{20, 300}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    const gputest::Rgba p = px(x, y);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 0);
    // Half of 255 is 127.5, which a back end may round either way.
    EXPECT_NEAR(p.b, 128, 1);
  }
  // The quad: texel (x, y) covers 64 x 64 pixels from (40 + 64x, 32 + 64y),
  // row 0 of the upload at the bottom; each texel's colour exactly
  // (REPLACE, nearest).
  for (int ty = 0; ty < 4; ++ty)
    for (int tx = 0; tx < 4; ++tx) {
      SCOPED_TRACE("texel " + std::to_string(tx) + "," + std::to_string(ty));
      // Two points near opposite corners and the centre of each 64-pixel block, so a shift of a
      // few pixels or smoothing between texels shows.
      for (auto [dx, dy] : {std::pair{2, 2}, std::pair{32, 32}, std::pair{61, 61}}) {
        const gputest::Rgba p = px(40 + 64 * tx + dx, 32 + 64 * ty + dy);
        // Texel (1, 0) should read 75, 15, 215, and its first sample is at (106, 34). The red and
        // green steps tell columns from rows, so a flipped or transposed upload fails.
        EXPECT_EQ(p.r, 60 * tx + 15);
        EXPECT_EQ(p.g, 60 * ty + 15);
        EXPECT_EQ(p.b, 255 - 40 * (tx + ty));
      }
    }
  // The triangle: the corners' colours near them, a third of each at the
  // centroid (480, 140).
  const gputest::Rgba red = px(368, 44), green = px(592, 44), blue = px(480, 330), middle = px(480, 140);
  // The samples lie a little inside the corners, where some of the other two colours is already
  // mixed in, hence bounds instead of exact values.
  EXPECT_GT(red.r, 220);
  EXPECT_LT(red.g + red.b, 30);
  EXPECT_GT(green.g, 220);
  EXPECT_LT(green.r + green.b, 30);
  EXPECT_GT(blue.b, 220);
  EXPECT_LT(blue.r + blue.g, 30);
  // Each corner weighs one third at the centroid, and 255 / 3 = 85; the margin allows for the
  // sample point and rounding.
  EXPECT_NEAR(middle.r, 85, 4);
  EXPECT_NEAR(middle.g, 85, 4);
  EXPECT_NEAR(middle.b, 85, 4);
  EXPECT_EQ(px(480, 345).b, 128) << "above the top corner: the clear";
}

#endif

}  // namespace

// The GL state tracker and vertex pipeline feeding the WebGPU back end: GL
// calls in, pixels out.
#include <gtest/gtest.h>

#include "render/gl_context.h"
#include "render/gl_draw.h"
#include "render/gl_enums.h"
#include "render/gpu_test_util.h"

using namespace gputest;

class GpuFromGl : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    gl_ctx_reset_for_tests();
    gl_ctx_viewport(0, 0, 32, 32);
  }
};

TEST_F(GpuFromGl, TexturedStripWithScissorLandsWhereGlPutsIt) {
  // 2 x 2 texture, rows in upload order: row 0 red, green; row 1 blue, white.
  const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  uint32_t name = 0;
  gl_ctx_gen_textures(1, &name);
  gl_ctx_bind_texture(gl::TEXTURE_2D, name);
  gl_ctx_tex_parameter(gl::TEXTURE_2D, gl::TEXTURE_MIN_FILTER, 0x2600);
  gl_ctx_tex_parameter(gl::TEXTURE_2D, 0x2800 /* MAG_FILTER */, 0x2600);
  gl_ctx_tex_image(0, 2, 2, gl::RGBA, gl::UNSIGNED_BYTE, texels);
  gl_ctx_set_capability(gl::TEXTURE_2D, 1);
  gl_ctx_tex_envi(0x2300 /* TEXTURE_ENV */, 0x2200 /* TEXTURE_ENV_MODE */, 0x1E01 /* REPLACE */);

  // A full-viewport strip: bottom-left, bottom-right, top-left, top-right,
  // with uv (0, 0) at the bottom-left.
  static const float pos[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  static const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  gl_ctx_client_state(gl::VERTEX_ARRAY, 1);
  gl_ctx_client_state(gl::TEXTURE_COORD_ARRAY, 1);
  gl_ctx_vertex_pointer(2, gl::FLOAT, 0, reinterpret_cast<uint64_t>(pos));
  gl_ctx_texcoord_pointer(2, gl::FLOAT, 0, reinterpret_cast<uint64_t>(uv));
  // Scissor: 24 x 24 at the bottom-left (GL's origin).
  gl_ctx_set_capability(gl::SCISSOR_TEST, 1);
  gl_ctx_scissor(0, 0, 24, 24);
  gl_ctx_draw_arrays(gl::TRIANGLE_STRIP, 0, 4);
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  gpu_end_frame();

  auto img = read_frame_target();
  // GL's bottom-left pixel is the image's last row: texel (0, 0), red.
  EXPECT_EQ(pixel(img, 32, 0, 31).r, 255);
  EXPECT_EQ(pixel(img, 32, 0, 31).g, 0);
  // Upper rows of the scissor show texel row 1 (blue).
  EXPECT_EQ(pixel(img, 32, 0, 8).b, 255);
  EXPECT_EQ(pixel(img, 32, 0, 8).r, 0);
  // Outside the scissor: the clear colour.
  EXPECT_EQ(pixel(img, 32, 0, 7).b, 0) << "above the 24-row scissor";
  EXPECT_EQ(pixel(img, 32, 15, 31).r, 255) << "texel (0, 0) up to the middle";
  EXPECT_EQ(pixel(img, 32, 16, 31).g, 255) << "texel (1, 0) is green";
  EXPECT_EQ(pixel(img, 32, 23, 8).r, 255) << "texel (1, 1) is white";
  EXPECT_EQ(pixel(img, 32, 24, 31).g, 0) << "right of the scissor";
}

// An upscaled sprite on the real back end: uploaded at scale 1, replaced by
// the worker's image at the end of a frame, and drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "render/gpu_test_util.h"
#include "render/upscale.h"
#include "render/upscale_kernels.h"

using namespace gputest;

namespace {

// Runs a small sprite through the whole path from texture creation to pixels read back, and
// compares the result with a direct call of the kernel. The test ends frames until the record
// reports the new scale, then draws one quad. The fixture clears the upscaler's shared state after
// each test.
class GpuUpscale : public GpuTest {
 protected:
  void TearDown() override {
    GpuTest::TearDown();
    upscale_reset_for_tests();
  }
};

// 16 x 16: a tilted square of one colour, outlined, on transparent texels.
std::vector<uint8_t> sprite16() {
  std::vector<uint8_t> px(16 * 16 * 4, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Distance from the centre (7.5, 7.5) in half texels, summed over both axes: 2 at texel (7,
      // 7), 30 at (0, 0). Fill reaches 10 and the outline 14.
      const int d = std::abs(2 * x - 15) + std::abs(2 * y - 15);
      uint8_t* p = &px[(y * 16 + x) * 4];
      if (d < 12) {
        p[0] = 240, p[1] = 200, p[2] = 40, p[3] = 255;
      } else if (d < 16) {
        p[0] = 20, p[1] = 20, p[2] = 90, p[3] = 255;
      }
    }
  return px;
}

}  // namespace

TEST_F(GpuUpscale, Scale2xSpriteDrawnAtTwiceItsSize) {
  upscale_set_mode(1);
  const std::vector<uint8_t> px = sprite16();
  TextureRecord& r = make_texture(5, 16, 16, px, 0x2600);  // nearest
  EXPECT_EQ(r.pending_scale, 2);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // r is a reference, so each pass sees what gpu_end_frame changed; the deadline turns a missing
  // result into a failure, not a hang.
  while (r.gpu_scale != 2 && std::chrono::steady_clock::now() < give_up) {
    gpu_end_frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(r.gpu_scale, 2);
  EXPECT_EQ(r.gpu_width, 32);

  UniformRecord u = replace_uniform();
  DrawRecord d = texture_draw(5);
  const float white[4] = {1, 1, 1, 1};
  push_quad(target_space(), 0, 0, 32, 32, white, d, u);
  gpu_end_frame();
  const std::vector<uint8_t> shown = read_frame_target();

  std::vector<uint8_t> want(32 * 32 * 4);
  scale2x(px.data(), 16, 16, want.data());
  EXPECT_TRUE(shown == want) << "the Scale2x image, texel for pixel";
  std::vector<uint8_t> doubled(32 * 32 * 4);
  // Plain doubling is what the 16 x 16 original would show under nearest filtering.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) std::memcpy(&doubled[(y * 32 + x) * 4], &px[((y / 2) * 16 + x / 2) * 4], 4);
  EXPECT_FALSE(shown == doubled) << "the sprite must show what Scale2x changes";
}

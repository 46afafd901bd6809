// What the player sees of the drawing object: an image, a filled circle and
// a line of text drawn through the engine under the game's 2-D matrices, on
// the real WebGPU back end, and the pixels read back.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "render/gpu.h"
#include "render/gpu_test_util.h"
#include "support/drawing_fixture.h"
#include "support/drawing_gpu.h"

namespace {

using gputest::pixel;
using gputest::Rgba;

// The drawing fixture on the real back end in place of the stand-in GPU.
class DrawingGpuTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    ASSERT_EQ(drawing_gpu_start(), 0);
  }
  void TearDown() override {
    drawing_gpu_end();
    DrawingTest::TearDown();
  }
};

TEST_F(DrawingGpuTest, AnImageACircleAndTextOnScreen) {
  // The frame as the game's draw sets it up.
  call(KelGraphics3D_SetViewPort, {self(), 0, 0, 640, 384});
  call(KelGraphics3D_Set2DModeMatrix, {self()}, {640, 384});
  call(KelGraphics3D_SetBlendMode, {self(), 1});
  g().clear_color = 0x000040ff;
  call(KelGraphics3D_ClearView, {self()});

  // A 16 x 16 image, its left half red and its right half green, drawn
  // 64 x 64 at (40, 40) mirrored left-right: green on the left.
  KelTexture image = texture(16, 16, 16, 16, [](int x, int) {
    return x < 8 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 255, 0, 255};
  });
  call(KelGraphics3D_DrawImageEx, {self(), guest_addr(&image), 1, 0xffffffff, 0}, {40, 40, 64, 64, 0, 0, 16, 16});

  // A yellow disc of radius 50 at (400, 100).
  g().color = 0xffff00ff;
  call(KelGraphics3D_FillCircle, {self(), 400, 100, 16}, {50});

  // White text at (300, 250).
  create(1.0f, 24);
  set_size(24);
  prepare("HH");
  g().font = font_;
  g().color = 0xffffffff;
  const int32_t width = static_cast<int32_t>(call(KelGraphics3D_DrawString, {self(), text("HH"), 300, 250, 0}));
  ASSERT_GT(width, 10);
  ASSERT_FALSE(gl_frame.draws.empty());

  gpu_end_frame();
  const std::vector<uint8_t> img = gputest::read_frame_target();
  const int w = gpu_presentation.target_w;
  ASSERT_EQ(w, 640);
  auto expect_rgb = [&](int x, int y, int r, int g, int b, const char* what) {
    const Rgba p = pixel(img, w, x, y);
    EXPECT_NEAR(p.r, r, 2) << what << " at " << x << ", " << y;
    EXPECT_NEAR(p.g, g, 2) << what << " at " << x << ", " << y;
    EXPECT_NEAR(p.b, b, 2) << what << " at " << x << ", " << y;
  };
  expect_rgb(10, 10, 0, 0, 64, "the clear colour");
  expect_rgb(50, 70, 0, 255, 0, "the image's right half, mirrored to the left");
  expect_rgb(95, 70, 255, 0, 0, "the image's left half, on the right");
  expect_rgb(110, 70, 0, 0, 64, "right of the image");
  expect_rgb(400, 100, 255, 255, 0, "the disc's centre");
  expect_rgb(440, 100, 255, 255, 0, "inside the rim");
  expect_rgb(400, 60, 255, 255, 0, "inside the rim, above");
  expect_rgb(460, 100, 0, 0, 64, "outside the disc");

  // The text: bright strokes inside its box, none right of it.
  int bright = 0, outside = 0;
  for (int y = 250; y < 250 + 30; ++y)
    for (int x = 300; x < 300 + 80; ++x) {
      const Rgba p = pixel(img, w, x, y);
      const bool lit = p.r > 200 && p.g > 200 && p.b > 200;
      if (x < 300 + width)
        bright += lit ? 1 : 0;
      else
        outside += lit ? 1 : 0;
    }
  EXPECT_GT(bright, 60) << "the two H's strokes";
  EXPECT_EQ(outside, 0);
}

}  // namespace

// What the player sees of the drawing kit: a window, a pulsing bordered
// window, a pressed button and a scroll bar drawn through the game code on
// the real WebGPU back end, and the pixels read back: the bands' colours,
// the frames' corner and edge texels and the bar's alpha of 160.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/core/draw/draw_kit_fixture.h"
#include "game/core/draw/scroll_bar.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/draw/windows.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/math/colours.guest.h"
#include "game/math/math_types.h"
#include "render/gpu_test_util.h"
#include "support/drawing_gpu.h"

namespace {

using gputest::pixel;
using gputest::Rgba;

class WindowsGpuTest : public DrawKitTest {
 protected:
  void SetUp() override {
    DrawKitTest::SetUp();
    // The stand-in GPU's textures go before the real back end comes.
    for (uint32_t n : names_) gl("glDeleteTextures", {1, a(&n)});
    names_.clear();
    ASSERT_EQ(drawing_gpu_start(), 0);
    make_textures();  // on the real back end
    // Frames: corners 8 x 8 of texture number 0, edges 4 thick of number 1.
    for (int s : {20, 28, 44}) {
      for (int k = 0; k < 4; ++k) cell(s + k, 0, 0, 0, 8, 8);
      cell(s + 4, 1, 0, 0, 4, 4);
      cell(s + 5, 1, 0, 0, 4, 4);
      cell(s + 6, 1, 0, 0, 4, 4);
      cell(s + 7, 1, 0, 0, 4, 4);
    }
    // The bar: caps 10 high, the track of number 1, the thumb of number 0.
    for (int n = 12; n <= 15; ++n) cell(n, 0, 0, 0, 10, 10);
    cell(16, 1, 0, 0, 10, 10);
    cell(17, 0, 0, 0, 6, 4);
    cell(18, 0, 0, 0, 6, 4);
    cell(19, 0, 0, 0, 6, 4);
  }
  void TearDown() override {
    drawing_gpu_end();
    DrawKitTest::TearDown();
  }
  static uint64_t word(int v) { return static_cast<uint32_t>(v); }
};

TEST_F(WindowsGpuTest, WindowsButtonAndScrollBarOnScreen) {
  call(KelGraphics3D_SetViewPort, {self(), 0, 0, 640, 384});
  call(KelGraphics3D_Set2DModeMatrix, {self()}, {640, 384});
  call(KelGraphics3D_SetBlendMode, {self(), 1});
  g().clear_color = 0x000000ff;
  call(KelGraphics3D_ClearView, {self()});

  // A window at (20, 20), 200 x 100.
  call(GameClass_DrawWindow, {game(), self(), 20, 20, 200, 100, 255});
  // A pulsing bordered window at (260, 20), 160 x 100, at its brightest.
  gc()->frame_counter = 15;
  call_stack(GameClass_DrawBorderWindow, {game(), self(), 260, 20, 160, 100, 255, 1}, {0, 1});
  // A pressed button at (460, 20), 120 x 40.
  call_stack(GameClass_DrawButton, {game(), self(), 460, 20, 120, 40, 255, 1}, {0xffffff00u});
  // A scroll bar at (600, 140), 200 long, at the top of a long list.
  call_stack(GameClass_DrawScrollBar, {game(), self(), 0, 40, 10, 600, 140, 200}, {0});
  ASSERT_FALSE(gl_frame.draws.empty());

  gpu_end_frame();
  const std::vector<uint8_t> img = gputest::read_frame_target();
  const int w = gpu_presentation.target_w;
  ASSERT_EQ(w, 640);
  auto expect_rgb = [&](int x, int y, int r, int g, int b, int tolerance, const char* what) {
    const Rgba p = pixel(img, w, x, y);
    EXPECT_NEAR(p.r, r, tolerance) << what << " at " << x << ", " << y;
    EXPECT_NEAR(p.g, g, tolerance) << what << " at " << x << ", " << y;
    EXPECT_NEAR(p.b, b, tolerance) << what << " at " << x << ", " << y;
  };
  // A vertical gradient from c0 at `top` to c1 at top + h, at pixel row y.
  auto between = [](int c0, int c1, int y, int top, int h) {
    return static_cast<int>(std::lround(c0 + (c1 - c0) * ((y + 0.5) - top) / h));
  };
  auto expect_band = [&](int x, int y, const std::array<int, 3>& c0, const std::array<int, 3>& c1, int top, int h,
                         const char* what) {
    expect_rgb(x, y, between(c0[0], c1[0], y, top, h), between(c0[1], c1[1], y, top, h),
               between(c0[2], c1[2], y, top, h), 3, what);
  };
  const auto& red = kEntryColour[1];
  const auto& green = kEntryColour[2];
  // The window: corner texels of entry 1, edges of entry 2, the body's
  // gradient from (63, 69, 134) through (42, 43, 102) to (75, 78, 122).
  expect_rgb(22, 22, red[0], red[1], red[2], 2, "the window's top-left corner");
  expect_rgb(217, 117, red[0], red[1], red[2], 2, "the window's bottom-right corner");
  expect_rgb(120, 21, green[0], green[1], green[2], 2, "the window's top edge");
  expect_rgb(21, 70, green[0], green[1], green[2], 2, "the window's left edge");
  const std::array<int, 3> top{63, 69, 134}, middle{42, 43, 102}, bottom{75, 78, 122};
  expect_band(120, 25, top, middle, 21, 48, "the upper band near its top");
  expect_band(120, 68, top, middle, 21, 48, "the upper band at its bottom");
  expect_band(120, 72, middle, bottom, 69, 50, "the lower band near its top");
  expect_band(120, 114, middle, bottom, 69, 50, "the lower band near its bottom");
  expect_rgb(10, 10, 0, 0, 0, 0, "outside");

  // The bordered window at frame counter 15: the fill's colours rebuilt at
  // 1.3 times their brightness and 1.2 times their saturation.
  std::vector<HSBColor> hsb(3);
  const int32_t rgb[3][3] = {{71, 84, 123}, {128, 147, 172}, {85, 98, 137}};
  for (int k = 0; k < 3; ++k)
    call(HSBColor_SetRGBColor, {guest_addr(&hsb[k]), word(rgb[k][0]), word(rgb[k][1]), word(rgb[k][2])});
  {
    GuestFrame frame(ctx(), uint64_t{0}, 16);
    draw::pulse_colours(frame, ctx(), guest_addr(hsb.data()), 15);
  }
  EXPECT_GT(hsb[0].b, 123);
  const std::array<int, 3> k1{hsb[0].r, hsb[0].g, hsb[0].b}, k2{hsb[1].r, hsb[1].g, hsb[1].b},
      k3{hsb[2].r, hsb[2].g, hsb[2].b};
  expect_band(340, 26, k1, k2, 21, 49, "the bordered body near its top");
  expect_band(340, 68, k1, k2, 21, 49, "the bordered body's upper band at its bottom");
  expect_band(340, 100, k2, k3, 70, 50, "the bordered body's lower band");
  expect_rgb(262, 22, red[0], red[1], red[2], 2, "the bordered window's corner");

  // The button: its frame alone, the inside left clear.
  expect_rgb(462, 22, red[0], red[1], red[2], 2, "the button's corner");
  expect_rgb(520, 21, green[0], green[1], green[2], 2, "the button's top edge");
  expect_rgb(520, 40, 0, 0, 0, 0, "inside the button");

  // The bar at alpha 160 over black: the track of entry 2, the caps and the
  // thumb (two units in) of entry 1.
  const int a = 160;
  expect_rgb(609, 240, green[0] * a / 255, green[1] * a / 255, green[2] * a / 255, 3, "the track");
  expect_rgb(605, 145, red[0] * a / 255, red[1] * a / 255, red[2] * a / 255, 3, "the top cap");
  auto over_track = [&](int k) { return (red[k] * a + green[k] * a / 255 * (255 - a)) / 255; };
  expect_rgb(605, 152, over_track(0), over_track(1), over_track(2), 3, "the thumb over the track");
  expect_rgb(601, 240, green[0] * a / 255, green[1] * a / 255, green[2] * a / 255, 3, "the track left of the thumb");
  expect_rgb(605, 335, red[0] * a / 255, red[1] * a / 255, red[2] * a / 255, 3, "the bottom cap");
  expect_rgb(615, 240, 0, 0, 0, 0, "right of the bar");
}

}  // namespace

// What the player sees of the host overlays, the frame repeat and the layout
// controls: GL calls and overlay calls in, the window target read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "render/gl_context.h"
#include "render/gl_draw.h"
#include "render/gl_enums.h"
#include "render/gpu_test_util.h"

using namespace gputest;

namespace {

// Strip order in clip coordinates, y up: bottom-left, bottom-right, top-left, top-right.
const float kFullQuad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
const float kLeftQuad[8] = {-1, -1, 0, -1, -1, 1, 0, 1};
const float kRightQuad[8] = {0, -1, 1, -1, 0, 1, 1, 1};

// One untextured quad of the game in the current viewport, identity matrices.
void game_quad(const float* corners, int r, int g, int b) {
  gl_ctx_client_state(gl::VERTEX_ARRAY, 1);
  gl_ctx_vertex_pointer(2, gl::FLOAT, 0, reinterpret_cast<uint64_t>(corners));
  gl_ctx_color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
  gl_ctx_draw_arrays(gl::TRIANGLE_STRIP, 0, 4);
}

// The position and the label serve only the failure message; tol is the allowed difference per
// channel.
void expect_rgb(Rgba got, int r, int g, int b, int tol, const char* what, int x, int y) {
  EXPECT_NEAR(got.r, r, tol) << what << " at " << x << "," << y;
  EXPECT_NEAR(got.g, g, tol) << what << " at " << x << "," << y;
  EXPECT_NEAR(got.b, b, tol) << what << " at " << x << "," << y;
}

class GpuOverlay : public GpuTest {
 protected:
  // The base set-up runs first; the GL context is then reset so that no state of an earlier test
  // reaches this one.
  void SetUp() override {
    GpuTest::SetUp();
    gl_ctx_reset_for_tests();
  }
};

// ---- The settings menu's frame ------------------------------------------------------

class GpuMenuFrame : public GpuOverlay {
 protected:
  int width() const override { return 64; }
  int height() const override { return 48; }
};

// Checks the layering of a menu frame: the repeated picture at the bottom, the dimming rectangle
// over it, the menu image on top.
TEST_F(GpuMenuFrame, RepeatedPictureDimmedUnderTheMenuImage) {
  // A game frame: the left half one colour, the right half another.
  gl_ctx_viewport(0, 0, 64, 48);
  game_quad(kLeftQuad, 200, 100, 40);
  game_quad(kRightQuad, 40, 180, 220);
  // Ending the frame is what makes these two quads the kept picture that the loop below repeats.
  gpu_end_frame();

  // The menu image: 8 x 6 distinct opaque pixels, its top-left one transparent.
  const int iw = 8, ih = 6, ix = 28, iy = 10;
  std::vector<uint8_t> menu(static_cast<size_t>(iw) * ih * 4);
  for (int y = 0; y < ih; ++y)
    for (int x = 0; x < iw; ++x) {
      uint8_t* p = &menu[(static_cast<size_t>(y) * iw + x) * 4];
      // The largest values are 10 + 30 * 7 = 220 and 20 + 40 * 5 = 220, so nothing wraps and each
      // pixel has its own red and green pair.
      p[0] = static_cast<uint8_t>(10 + 30 * x);
      p[1] = static_cast<uint8_t>(20 + 40 * y);
      p[2] = 77;
      // The transparent corner must show the dimmed picture below it, which proves that the
      // image's own alpha is used.
      p[3] = x == 0 && y == 0 ? 0 : 255;
    }

  // Two menu frames in a row: the game draws nothing, the last picture stays.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    // Has to precede the overlays, which would make the frame non-empty. The second pass also
    // shows that only the game's draws are kept: had the dimming been kept too, the left red would
    // fall from 110 to about 60.
    ASSERT_EQ(gl_frame_repeat_last(), 0);
    gl_overlay_fill_rect(0, 0, 64, 48, 0.0f, 0.0f, 0.0f, 0.45f);
    gl_overlay_draw_image(menu.data(), iw, ih, ix, iy);
    gpu_end_frame();

    auto win = read_window_target();
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool inside = x >= ix && x < ix + iw && y >= iy && y < iy + ih;
        const bool clear_pixel = x == ix && y == iy;
        // Opaque pixels are compared with tolerance 0: unscaled nearest sampling must return the
        // exact bytes. The blended ones below may round by 1.
        if (inside && !clear_pixel) {
          const uint8_t* p = &menu[(static_cast<size_t>(y - iy) * iw + (x - ix)) * 4];
          expect_rgb(pixel(win, 64, x, y), p[0], p[1], p[2], 0, "menu pixel", x, y);
        } else if (x < 32) {
          expect_rgb(pixel(win, 64, x, y), 110, 55, 22, 1, "dimmed left", x, y);  // 0.55 x (200, 100, 40)
        } else {
          expect_rgb(pixel(win, 64, x, y), 22, 99, 121, 1, "dimmed right", x, y);  // 0.55 x (40, 180, 220)
        }
        // Stops at the first wrong pixel, so one fault does not print thousands of lines.
        if (::testing::Test::HasFailure()) return;
      }
  }
}

// ---- 300 overlay images in one frame -------------------------------------------------

class GpuManyOverlays : public GpuOverlay {
 protected:
  // Sized so that the tiles fill the window exactly: 20 columns of 4 pixels are 80, and 300 / 20 =
  // 15 rows of 4 are 60.
  int width() const override { return 80; }
  int height() const override { return 60; }
};

// Images 256 to 299 lie beyond the ring of names. If they took ring names again, images 0 to 43
// would show their pixels.
TEST_F(GpuManyOverlays, EachOfThreeHundredShowsItsOwnImage) {
  // Image i: 4 x 4 at (4 (i mod 20), 4 (i / 20)), its pixels naming i.
  auto texel = [](int i, int x, int y, int frame) {
    // Red repeats after 256 images, so green carries the higher bit: images 43 and 299 both have
    // red 43, but their greens differ by 128. The pixel position adds at most 60. Blue tells the
    // two frames apart, so pixels left from the first frame would show.
    return std::array<uint8_t, 4>{static_cast<uint8_t>(i & 255), static_cast<uint8_t>((i >> 8) * 128 + x * 16 + y * 4),
                                  static_cast<uint8_t>(frame == 0 ? 99 : 160), 255};
  };
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    std::vector<std::vector<uint8_t>> images(300);
    for (int i = 0; i < 300; ++i) {
      images[i].resize(4 * 4 * 4);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          auto t = texel(i, x, y, frame);
          std::copy(t.begin(), t.end(), &images[i][(y * 4 + x) * 4]);
        }
      gl_overlay_draw_image(images[i].data(), 4, 4, 4 * (i % 20), 4 * (i / 20));
    }
    gpu_end_frame();
    auto win = read_window_target();
    int wrong = 0;
    for (int i = 0; i < 300; ++i)
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          auto t = texel(i, x, y, frame);
          Rgba got = pixel(win, 80, 4 * (i % 20) + x, 4 * (i / 20) + y);
          if (got.r != t[0] || got.g != t[1] || got.b != t[2]) {
            // Counts every wrong pixel but prints only the first five.
            if (wrong++ < 5)
              ADD_FAILURE() << "image " << i << " pixel " << x << "," << y << ": " << got.r << " " << got.g << " "
                            << got.b;
          }
        }
    EXPECT_EQ(wrong, 0);
  }
}

// ---- Whole-number scaling with frame widening -----------------------------------------

class GpuPixelScaling : public GpuOverlay {
 protected:
  int width() const override { return 1920; }
  int height() const override { return 1080; }
  // The scaling mode outlives a frame discard, so it is switched back here before the base
  // tear-down. The capture swallows the line that the switch prints.
  void TearDown() override {
    testing::internal::CaptureStderr();
    gl_set_scaling(0);
    testing::internal::GetCapturedStderr();
    GpuOverlay::TearDown();
  }
};

// The fitted picture of 1800 x 1080 at 2.8125 is a 640 x 384 picture. The largest whole factor
// that fits is 2, so 1280 x 768 remain, centred at (1920 - 1280) / 2 = 320 and (1080 - 768) / 2 =
// 156.
TEST_F(GpuPixelScaling, FullViewportPictureFillsTheWholeNumberRectangle) {
  testing::internal::CaptureStderr();
  gl_set_scaling(1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[gl1] scaling: pixel\n");
  // The widening must leave no mark here: 1.25 times 1280 would be 1600, and the columns outside
  // 320 to 1599 have to stay black.
  gl_set_frame_widen_x(1.25f);
  // The game's viewport: the fitted picture (fit 2.8125).
  gl_ctx_viewport(60, 0, 1800, 1080);
  game_quad(kFullQuad, 0, 255, 0);
  gpu_end_frame();

  auto win = read_window_target();
  int64_t wrong = 0;
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) {
      const bool inside = x >= 320 && x < 1600 && y >= 156 && y < 924;
      Rgba p = pixel(win, 1920, x, y);
      const bool green = p.r == 0 && p.g == 255 && p.b == 0;
      const bool black = p.r == 0 && p.g == 0 && p.b == 0;
      if (inside ? !green : !black) {
        if (wrong++ < 5) ADD_FAILURE() << (inside ? "not green" : "not black") << " at " << x << "," << y;
      }
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace

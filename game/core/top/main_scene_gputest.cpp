// What the player sees of a frame on the real WebGPU back end: the main
// scene's draw of a booting game on a 1280 x 720 surface (the white picture
// fitted in the middle, textures 7 and 8 in the bars left and right), and
// the curtains half closed over a white screen, read back pixel by pixel.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "enhance/enh_frame.h"
#include "enhance/hook_dispatchers.h"
#include "enhance/wide_state.h"
#include "game/core/top/app.h"
#include "game/core/top/frame_draw.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/main_scene.guest.h"
#include "game/core/top/main_scene.h"
#include "game/core/top/top_provider.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/resource/texture.guest.h"
#include "render/gpu_test_util.h"
#include "render/layout.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/drawing_gpu.h"
#include "support/game_object_fixture.h"

namespace {

using gputest::pixel;
using gputest::Rgba;

void expect_rgb(const std::vector<uint8_t>& img, int w, int x, int y, int r, int g, int b, const char* what) {
  const Rgba p = pixel(img, w, x, y);
  EXPECT_NEAR(p.r, r, 3) << what << " at " << x << ", " << y;
  EXPECT_NEAR(p.g, g, 3) << what << " at " << x << ", " << y;
  EXPECT_NEAR(p.b, b, 3) << what << " at " << x << ", " << y;
}

class MainSceneGpuTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    ASSERT_EQ(drawing_gpu_start(width_, height_), 0);
    init_app();
    g_ = make_view_graphics(width_, height_);
  }
  void TearDown() override {
    drawing_gpu_end();
    GameObjectTest::TearDown();
  }
  // Texture n filled with one colour, of image size w x h.
  void solid_texture(uint32_t n, int w, int h, std::array<uint8_t, 4> rgba) {
    pixels_.emplace_back();
    std::vector<uint8_t>& p = pixels_.back();
    for (int k = 0; k < w * h; ++k) p.insert(p.end(), rgba.begin(), rgba.end());
    call(KelTexture_CreateTexture_pixels,
         {call(GetTexture, {n}), guest_addr(p.data()), static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
  }

  int width_ = 1280, height_ = 720;
  uint64_t g_ = 0;
  std::vector<std::vector<uint8_t>> pixels_;
};

TEST_F(MainSceneGpuTest, ABootFrameFittedWithItsSideArt) {
  solid_texture(7, 64, 256, {255, 0, 0, 255});
  solid_texture(8, 64, 256, {0, 0, 255, 255});
  MainScene scene{top_vtable(TopVtable::kMainScene), 0.0};
  call(MainScene_Draw, {guest_addr(&scene), g_});
  gpu_end_frame();
  const std::vector<uint8_t> img = gputest::read_frame_target();
  const int w = gpu_presentation.target_w;
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(gpu_presentation.target_h, 720);
  // The viewport (40, 0, 1200, 720) white; the 40-pixel bars hold the art.
  expect_rgb(img, w, 640, 360, 255, 255, 255, "the picture");
  expect_rgb(img, w, 41, 5, 255, 255, 255, "the picture's left edge");
  expect_rgb(img, w, 1238, 715, 255, 255, 255, "the picture's right edge");
  expect_rgb(img, w, 20, 360, 255, 0, 0, "the left bar");
  expect_rgb(img, w, 1, 2, 255, 0, 0, "the left bar's corner");
  expect_rgb(img, w, 1260, 360, 0, 0, 255, "the right bar");
  expect_rgb(img, w, 1278, 717, 0, 0, 255, "the right bar's corner");
}

TEST_F(MainSceneGpuTest, CurtainsHalfClosed) {
  KelGraphics3D& g = *graphics_;
  call(KelGraphics3D_SetViewPort, {g_, 0, 0, 1280, 720});
  call(KelGraphics3D_Set2DModeMatrix, {g_}, {640, 384});
  call(KelGraphics3D_SetBlendMode, {g_, 1});
  g.clear_color = 0xFFFFFFFF;
  call(KelGraphics3D_ClearView, {g_});
  game().graphics = g_;
  // Kind 0 at 6 of 12 steps: black from the top to 58 with the edge band
  // fading from 56 to 134, and from 325 down with its band from 248.
  call(GameClass_DrawWipe, {game_addr(), g_, 0, 6, 12, 1});
  gpu_end_frame();
  const std::vector<uint8_t> img = gputest::read_frame_target();
  const int w = gpu_presentation.target_w;
  const float s = 720.0f / 384.0f;  // pixels per unit
  auto row = [&](float y) { return static_cast<int>(y * s); };
  expect_rgb(img, w, 640, row(10), 0, 0, 0, "the top block");
  expect_rgb(img, w, 640, row(192), 255, 255, 255, "the gap");
  expect_rgb(img, w, 640, row(370), 0, 0, 0, "the bottom block");
  const Rgba top_band = pixel(img, w, 640, row(95));
  EXPECT_NEAR(top_band.r, 128, 20) << "half way down the top band";
  const Rgba bottom_band = pixel(img, w, 640, row(287));
  EXPECT_NEAR(bottom_band.r, 128, 20) << "half way down the bottom band";
}

// A 1920 x 1080 surface (the picture 1800 wide between 60-pixel bars) with
// the layout hook in its slot.
class WideMainSceneGpuTest : public MainSceneGpuTest {
 protected:
  WideMainSceneGpuTest() { width_ = 1920, height_ = 1080; }
  void SetUp() override {
    MainSceneGpuTest::SetUp();
    enh_wide_reset_for_tests();
    guest_hook_install(GuestHook::kEnhLayout, enh_layout_hook);
  }
  void TearDown() override {
    guest_hook_switch_set(kHookSwitchEnhance, false);
    enh_wide_reset_for_tests();
    gl_layout_reset_frame();
    MainSceneGpuTest::TearDown();
  }
  std::vector<uint8_t> frame() {
    MainScene scene{top_vtable(TopVtable::kMainScene), 0.0};
    call(MainScene_Draw, {guest_addr(&scene), g_});
    gpu_end_frame();
    return gputest::read_frame_target();
  }
};

// Unwidened, the side art after SetFixViewPort fills the bars; at 16:9 the
// game's full-screen fill reaches both edges of the window and the side
// art, which would cover it, is not drawn.
TEST_F(WideMainSceneGpuTest, TheFullScreenFillReachesBothEdgesAndTheSideArtGoes) {
  solid_texture(7, 64, 256, {255, 0, 0, 255});
  solid_texture(8, 64, 256, {0, 0, 255, 255});
  const int w = 1920;
  std::vector<uint8_t> img = frame();
  ASSERT_EQ(gpu_presentation.target_w, w);
  expect_rgb(img, w, 960, 540, 255, 255, 255, "the picture");
  expect_rgb(img, w, 30, 540, 255, 0, 0, "the left bar");
  expect_rgb(img, w, 0, 5, 255, 0, 0, "the left bar's edge");
  expect_rgb(img, w, 1890, 540, 0, 0, 255, "the right bar");
  expect_rgb(img, w, 1919, 1075, 0, 0, 255, "the right bar's edge");

  enh_widescreen_set(16.0f / 9.0f);
  ASSERT_TRUE(guest_hook_switch_on(kHookSwitchEnhance));
  enh_frame();
  ASSERT_EQ(g_wide.canvas_width, 684);
  img = frame();
  for (int x : {0, 30, 960, 1890, 1919})
    for (int y : {5, 540, 1075}) expect_rgb(img, w, x, y, 255, 255, 255, "the widened fill");
  enh_widescreen_set(0.0f);
}

}  // namespace

// What the player sees of the save scene's slot list: the list drawn through
// the game code on the real WebGPU back end, and the pixels read back: the
// background's gradient at the edges and in the middle, the rows' frames
// and the slot labels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/save/save_scene_draw.guest.h"
#include "game/core/save/save_scene_draw_fixture.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "render/gpu_test_util.h"
#include "support/drawing_gpu.h"

namespace {

using gputest::pixel;
using gputest::Rgba;

class SaveSceneGpuTest : public SaveSceneDrawKit {
 protected:
  void SetUp() override {
    SaveSceneDrawKit::SetUp();
    for (uint32_t n : names_) gl("glDeleteTextures", {1, a(&n)});
    names_.clear();
    uint32_t atlas = f().atlas.texture_name;  // the font's atlas too, made again on the real back end
    gl("glDeleteTextures", {1, a(&atlas)});
    ASSERT_EQ(drawing_gpu_start(), 0);
    make_textures();  // on the real back end
    create(1.0f, 16);
    g().font = font_;
    // The bordered frames' corners and edges of texture number 0 (entry 1).
    for (int s = 28; s < 36; ++s) cell(s, 0, 0, 0, 8, 8);
    use_save_scene_data();
  }
  void TearDown() override {
    drawing_gpu_end();
    SaveSceneDrawKit::TearDown();
  }
};

TEST_F(SaveSceneGpuTest, TheSlotListOnScreen) {
  call(KelGraphics3D_SetViewPort, {self(), 0, 0, 640, 384});
  call(KelGraphics3D_Set2DModeMatrix, {self()}, {640, 384});
  call(KelGraphics3D_SetBlendMode, {self(), 1});
  g().clear_color = 0x000000ff;
  call(KelGraphics3D_ClearView, {self()});
  call(GameClass_DrawSaveSlotList, {game()});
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
  // Above the list area (y < 24): the background alone.
  expect_rgb(0, 20, 24, 32, 56, 3, "the left edge");
  expect_rgb(639, 20, 24, 32, 56, 3, "the right edge");
  expect_rgb(320, 20, 80, 92, 156, 3, "the middle");
  expect_rgb(160, 20, 52, 62, 106, 4, "half way to the middle");
  // Each visible row's frame: its corner texels of entry 1 at (18, 26 + 88 k).
  const auto& red = kEntryColour[1];
  for (int k = 0; k < 4; ++k) expect_rgb(21, 29 + 88 * k, red[0], red[1], red[2], 3, "a row frame's corner");
  // The slot labels (entry 288 at (30, 32) in each row): light glyph pixels.
  for (int k = 0; k < 4; ++k) {
    int light = 0;
    for (int y = 32 + 88 * k; y < 48 + 88 * k; ++y)
      for (int x = 30; x < 110; ++x) {
        const Rgba p = pixel(img, w, x, y);
        if (p.r > 180 && p.g > 180 && p.b > 180) ++light;
      }
    EXPECT_GT(light, 10) << "row " << k << "'s label";
  }
}

}  // namespace

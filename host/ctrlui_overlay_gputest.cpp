// One frame of the controller look's overlays on the real WebGPU back end:
// the prompt bar, the focus frame and the legend, each read back from the
// screenshot as its image blended over the black window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "enhance/ctrlui_state.h"
#include "enhance/padui120.h"
#include "enhance/padui_host.h"
#include "enhance/padui_model.h"
#include "enhance/padui_overlay.h"
#include "enhance/padui_overlays.h"
#include "enhance/padui_prompt.h"
#include "host/canvas.h"
#include "host/ctrlui_legend.h"
#include "host/padui_prompt_bar.h"
#include "render/gl_context.h"
#include "render/gpu_test_util.h"
#include "support/overlay_shot.h"
#include "support/prompt_bar_source.h"
#include "support/stand_in_fonts.h"

namespace fs = std::filesystem;
using namespace gputest;

namespace {

// Pixels of the screenshot that differ by more than 1 from the image
// (w x h RGBA at x, y) blended over black.
int region_wrong(const OverlayShot& shot, const uint8_t* px, int w, int h, int x0, int y0) {
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const stbi_uc* got = shot.rgb.get() + (static_cast<size_t>(y0 + y) * shot.w + (x0 + x)) * 3;
      const uint8_t* src = px + (static_cast<size_t>(y) * w + x) * 4;
      for (int k = 0; k < 3; ++k)
        if (std::abs(got[k] - (src[k] * src[3] + 127) / 255) > 1) {
          ++wrong;
          break;
        }
    }
  return wrong;
}

class GpuControllerLook : public GpuTest {
 protected:
  int width() const override { return 1280; }
  int height() const override { return 720; }
  void SetUp() override {
    GpuTest::SetUp();
    gl_ctx_reset_for_tests();
    fonts_ = fs::temp_directory_path() / ("trx-ctrlui-gpu-" + std::to_string(getpid()));
    stand_in_fonts_make(fonts_);
    setenv("TRX_CTRLUI_LOG", "0", 1);
    ctrlui_reset_for_tests();
    padui_model_reset();
    padui_overlay_reset_for_tests();
  }
  void TearDown() override {
    padui_prompt_source_set(nullptr);
    padui_bind(PadUiBinding{nullptr, nullptr});
    padui_model_reset();
    ctrlui_reset_for_tests();
    unsetenv("TRX_CTRLUI_LOG");
    stand_in_fonts_drop();
    fs::remove_all(fonts_);
    GpuTest::TearDown();
  }
  fs::path fonts_;
};

TEST_F(GpuControllerLook, BarFrameAndLegendReadBack) {
  ctrlui_settings_apply(2, 2);  // PlayStation glyphs
  padui_prompt_source_set(&prompt_bar_source::kSixEntries);
  padui_bind(PadUiBinding{&padui_layout_120(), &padui_port_120()});
  padui_window_size_set(1280, 720);
  PadUiModel& m = padui_model();
  m.screen = kPadUiKeypad;
  m.save_target = PadUiTarget{};
  m.save_target.visible = 1;
  m.save_target.x = 100, m.save_target.y = 50, m.save_target.w = 40, m.save_target.h = 20;
  m.save_target_set = 1;

  padui_draw_focus();
  padui_draw_prompt_bar(1280, 720);
  ctrlui_legend_open();
  ctrlui_draw_legend(1280, 720);
  ASSERT_EQ(gl_overlay_counter(), 3u);
  OverlayShot shot;
  overlay_shot_take("controller_look.png", "controller look", &shot);
  ASSERT_NE(shot.rgb, nullptr);
  ASSERT_EQ(shot.w, 1280);
  ASSERT_EQ(shot.h, 720);

  const PadUiOverlayImage& f = padui_focus_shown().frame;
  ASSERT_GT(f.w, 0);
  EXPECT_EQ(region_wrong(shot, f.pixels, f.w, f.h, f.x, f.y), 0);
  const Canvas& bar = padui_prompt_bar_canvas();
  const PadUiShownImage& b = padui_prompt_frame().bar;
  ASSERT_EQ(b.shown, 1);
  EXPECT_EQ(region_wrong(shot, bar.pixels, bar.width, bar.height, b.x, b.y), 0);
  const Canvas& legend = ctrlui_legend_canvas();
  const CtrlUiShown& l = ctrlui_legend_frame().legend;
  ASSERT_EQ(l.shown, 1);
  EXPECT_EQ(region_wrong(shot, legend.pixels, legend.width, legend.height, l.x, l.y), 0);
  // The bar sits at the bottom right, the legend in the middle; black between.
  EXPECT_GT(b.x + bar.width, 1200);
  EXPECT_GT(b.y, 650);
  const stbi_uc* corner = shot.rgb.get() + (static_cast<size_t>(10) * 1280 + 10) * 3;
  EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
}

}  // namespace

// One frame of the settings menu through the overlay image on the real
// WebGPU back end, checked in the screenshot the frame writes: the panel at
// its place, every pixel the canvas blended over the black window.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "enhance/ctrlui_state.h"
#include "host/canvas.h"
#include "host/fonts.h"
#include "host/menu.h"
#include "host/settings.h"
#include "render/gl_context.h"
#include "render/gpu_test_util.h"
#include "runtime/input_bindings.h"
#include "support/menu_fakes.h"

namespace fs = std::filesystem;
using namespace gputest;

namespace {

class GpuMenu : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    gl_ctx_reset_for_tests();
    fonts_ = fs::temp_directory_path() / ("trx-menu-gpu-" + std::to_string(getpid()));
    fs::remove_all(fonts_);
    fs::create_directories(fonts_);
    fs::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fonts_ / "NotoSans-Regular.ttf");
    setenv("TRX_FONTS", fonts_.c_str(), 1);
    setenv("TRX_CTRLUI_LOG", "0", 1);
    setenv("LANGUAGE", "en_US", 1);
    font_reset_for_tests();
    ctrlui_reset_for_tests();
    menu_reset_for_tests();
    g_settings = Settings{};
    input_bindings_reset();
    input_key_name_callbacks_set(
        [](int scancode) -> const char* { return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)); },
        [](const char* name) -> int { return SDL_GetScancodeFromName(name); });
    MenuFakes::get().reset();
    const MenuCallbacks callbacks = MenuFakes::all();
    menu_set_callbacks(&callbacks, 1);
  }
  void TearDown() override {
    input_key_name_callbacks_set(nullptr, nullptr);
    menu_reset_for_tests();
    ctrlui_reset_for_tests();
    g_settings = Settings{};
    for (const char* v : {"TRX_FONTS", "TRX_CTRLUI_LOG", "LANGUAGE"}) unsetenv(v);
    font_reset_for_tests();
    fs::remove_all(fonts_);
    GpuTest::TearDown();
  }
  int width() const override { return 1280; }
  int height() const override { return 720; }

  // Draws the open menu in one frame with a screenshot and compares the
  // screenshot with the canvas blended over the black window.
  void shoot_and_compare(const char* file) {
    const fs::path png = fs::read_symlink("/proc/self/exe").parent_path() / file;
    fs::remove(png);
    menu_draw(width(), height());
    ASSERT_EQ(gl_overlay_counter(), 1u);
    gpu_request_screenshot(png.c_str());
    testing::internal::CaptureStderr();
    gpu_end_frame();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("screenshot " + png.string()), std::string::npos) << log;
    std::printf("settings menu screenshot: %s\n", png.c_str());

    int w = 0, h = 0, n = 0;
    stbi_uc* shot = stbi_load(png.c_str(), &w, &h, &n, 3);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(w, width());
    EXPECT_EQ(h, height());
    const Canvas& c = menu_canvas();
    const MenuRect& p = g_menu.panel;
    ASSERT_EQ(c.width, p.w);
    ASSERT_EQ(c.height, p.h);
    int64_t wrong = 0;
    for (int y = 0; y < h && wrong < 5; ++y)
      for (int x = 0; x < w && wrong < 5; ++x) {
        const stbi_uc* got = shot + (static_cast<size_t>(y) * w + x) * 3;
        int want[3] = {0, 0, 0};
        if (p.contains(static_cast<float>(x), static_cast<float>(y))) {
          const uint8_t* src = c.pixels + (static_cast<size_t>(y - p.y) * c.width + (x - p.x)) * 4;
          for (int k = 0; k < 3; ++k) want[k] = (src[k] * src[3] + 127) / 255;
        }
        for (int k = 0; k < 3; ++k)
          if (std::abs(got[k] - want[k]) > 1) {
            ADD_FAILURE() << "at " << x << "," << y << " channel " << k << ": " << int(got[k]) << " for " << want[k];
            ++wrong;
            break;
          }
      }
    EXPECT_EQ(wrong, 0);
    // The panel's colour (rgba(18 20 30 f0)) over black inside its frame.
    const stbi_uc* inside = shot + (static_cast<size_t>(p.y + 5) * w + p.x + 5) * 3;
    EXPECT_EQ(int(inside[0]), (0x18 * 0xf0 + 127) / 255);
    EXPECT_EQ(int(inside[2]), (0x30 * 0xf0 + 127) / 255);
    stbi_image_free(shot);
  }
  fs::path fonts_;
};

TEST_F(GpuMenu, DisplayTabWithTheColourSlidersMatchesTheCanvas) {
  g_settings.controller_ui = 2;
  g_settings.window_color = 20 * 1024 + 10 * 32 + 25;
  menu_open();
  g_menu.tab = 2;  // Display
  g_menu.selected = kRowColourGreen;
  shoot_and_compare("menu_1280x720_display.png");
}

TEST_F(GpuMenu, RemapPageWaitingForAKeyMatchesTheCanvas) {
  menu_open();
  g_menu.tab = 4;  // Controls
  g_menu.selected = kRowRemap;
  menu_pad_button(4, true, 0);  // A: the remap page
  menu_pad_button(4, false, 0);
  menu_pad_button(3, true, 0);  // the Key 1 column
  menu_pad_button(3, false, 0);
  menu_pad_button(4, true, 0);  // wait for a key
  ASSERT_TRUE(g_menu.capture_waiting);
  shoot_and_compare("menu_1280x720_remap.png");
}

}  // namespace

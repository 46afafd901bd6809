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
#include "support/overlay_shot.h"
#include "support/stand_in_fonts.h"

namespace fs = std::filesystem;
using namespace gputest;

namespace {

class GpuMenu : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    gl_ctx_reset_for_tests();
    fonts_ = fs::temp_directory_path() / ("trx-menu-gpu-" + std::to_string(getpid()));
    stand_in_fonts_make(fonts_);
    setenv("TRX_CTRLUI_LOG", "0", 1);
    setenv("LANGUAGE", "en_US", 1);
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
    for (const char* v : {"TRX_CTRLUI_LOG", "LANGUAGE"}) unsetenv(v);
    stand_in_fonts_drop();
    fs::remove_all(fonts_);
    GpuTest::TearDown();
  }
  int width() const override { return 1280; }
  int height() const override { return 720; }

  // Draws the open menu in one frame with a screenshot and compares the
  // screenshot with the canvas blended over the black window.
  void shoot_and_compare(const char* file) {
    menu_draw(width(), height());
    ASSERT_EQ(gl_overlay_counter(), 1u);
    OverlayShot shot;
    overlay_shot_take(file, "settings menu", &shot);
    ASSERT_NE(shot.rgb, nullptr);
    EXPECT_EQ(shot.w, width());
    EXPECT_EQ(shot.h, height());
    const Canvas& c = menu_canvas();
    const MenuRect& p = g_menu.panel;
    ASSERT_EQ(c.width, p.w);
    ASSERT_EQ(c.height, p.h);
    overlay_shot_expect_canvas(shot, c, p.x, p.y, p.w, p.h);
    // The panel's colour (rgba(18 20 30 f0)) over black inside its frame.
    const stbi_uc* inside = shot.rgb.get() + (static_cast<size_t>(p.y + 5) * shot.w + p.x + 5) * 3;
    EXPECT_EQ(int(inside[0]), (0x18 * 0xf0 + 127) / 255);
    EXPECT_EQ(int(inside[2]), (0x30 * 0xf0 + 127) / 255);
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

TEST_F(GpuMenu, GameTabWithTheJapaneseNameMatchesTheCanvas) {
  if (!stand_in_fonts_add_cjk(fonts_)) GTEST_SKIP() << "no Noto Sans CJK (fonts-noto-cjk)";
  g_settings.language = 0;
  menu_open();
  g_menu.selected = kRowLanguage;
  shoot_and_compare("menu_1280x720_japanese.png");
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

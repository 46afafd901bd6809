// One frame of the text entry through the overlay image on the real WebGPU
// back end, checked in the screenshot the frame writes.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "enhance/ctrlui_state.h"
#include "host/canvas.h"
#include "host/edittext.h"
#include "host/fonts.h"
#include "render/gl_context.h"
#include "render/gpu_test_util.h"
#include "runtime/jni.h"

namespace fs = std::filesystem;
using namespace gputest;

namespace {

enum Pad { kUp, kDown, kLeft, kRight };

class GpuTextEntry : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    gl_ctx_reset_for_tests();
    fonts_ = fs::temp_directory_path() / ("trx-edittext-gpu-" + std::to_string(getpid()));
    fs::remove_all(fonts_);
    fs::create_directories(fonts_);
    fs::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fonts_ / "NotoSans-Regular.ttf");
    // A face with kana for the reviewer's eye, where the machine has one.
    const fs::path kana = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
    if (fs::exists(kana)) fs::create_symlink(kana, fonts_ / "NotoSansJP-Regular.otf");
    setenv("TRX_FONTS", fonts_.c_str(), 1);
    setenv("TRX_CTRLUI_LOG", "0", 1);
    font_reset_for_tests();
    jni_reset_for_tests();
    ctrlui_reset_for_tests();
    edittext_reset_for_tests();
  }
  void TearDown() override {
    edittext_reset_for_tests();
    ctrlui_reset_for_tests();
    jni_reset_for_tests();
    unsetenv("TRX_FONTS");
    unsetenv("TRX_CTRLUI_LOG");
    font_reset_for_tests();
    fs::remove_all(fonts_);
    GpuTest::TearDown();
  }

  // Draws the open entry in one frame with a screenshot and compares the
  // screenshot with the canvas blended over the black window.
  void shoot_and_compare(const char* file) {
    const fs::path png = fs::read_symlink("/proc/self/exe").parent_path() / file;
    fs::remove(png);
    edittext_draw(width(), height(), 0);
    ASSERT_EQ(gl_overlay_counter(), 1u);
    gpu_request_screenshot(png.c_str());
    testing::internal::CaptureStderr();
    gpu_end_frame();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("screenshot " + png.string()), std::string::npos) << log;
    std::printf("text entry screenshot: %s\n", png.c_str());

    int w = 0, h = 0, n = 0;
    stbi_uc* shot = stbi_load(png.c_str(), &w, &h, &n, 3);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(w, width());
    EXPECT_EQ(h, height());
    const Canvas& c = edittext_canvas();
    const TextEntryRect& p = g_text_entry.panel;
    int64_t wrong = 0;
    for (int y = 0; y < h && wrong < 5; ++y)
      for (int x = 0; x < w && wrong < 5; ++x) {
        const stbi_uc* got = shot + (static_cast<size_t>(y) * w + x) * 3;
        int want[3] = {0, 0, 0};
        if (x >= p.x && y >= p.y && x < p.x + p.w && y < p.y + p.h) {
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
    stbi_image_free(shot);
  }
  fs::path fonts_;
};

class GpuTextEntryJapanese : public GpuTextEntry {
 protected:
  int width() const override { return 1280; }
  int height() const override { return 720; }
};

TEST_F(GpuTextEntryJapanese, ControllerLookFrameMatchesTheCanvas) {
  java_language_set(0);
  ctrlui_settings_apply(2, 2);  // controller look, PlayStation glyphs
  edittext_open("", 6);
  edittext_type("ばーと");
  edittext_pad(kDown);
  edittext_pad(kRight);
  shoot_and_compare("edittext_1280x720_ja.png");
}

class GpuTextEntryLatin : public GpuTextEntry {
 protected:
  int width() const override { return 1920; }
  int height() const override { return 1080; }
};

TEST_F(GpuTextEntryLatin, SelectedNameFrameMatchesTheCanvas) {
  java_language_set(1);
  edittext_open("Bartz", 6);
  edittext_pad(kUp);
  edittext_pad(kLeft);
  shoot_and_compare("edittext_1920x1080_en.png");
}

}  // namespace

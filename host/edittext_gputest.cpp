// One frame of the text entry through the overlay image on the real WebGPU
// back end, checked in the screenshot the frame writes.
#include <gtest/gtest.h>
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
#include "support/overlay_shot.h"
#include "support/stand_in_fonts.h"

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
    stand_in_fonts_make(fonts_);
    // A face with kana for the reviewer's eye, where the machine has one.
    const fs::path kana = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
    if (fs::exists(kana)) fs::create_symlink(kana, fonts_ / "NotoSansJP-Regular.otf");
    setenv("TRX_CTRLUI_LOG", "0", 1);
    jni_reset_for_tests();
    ctrlui_reset_for_tests();
    edittext_reset_for_tests();
  }
  void TearDown() override {
    edittext_reset_for_tests();
    ctrlui_reset_for_tests();
    jni_reset_for_tests();
    unsetenv("TRX_CTRLUI_LOG");
    stand_in_fonts_drop();
    fs::remove_all(fonts_);
    GpuTest::TearDown();
  }

  // Draws the open entry in one frame with a screenshot and compares the
  // screenshot with the canvas blended over the black window.
  void shoot_and_compare(const char* file) {
    edittext_draw(width(), height(), 0);
    ASSERT_EQ(gl_overlay_counter(), 1u);
    OverlayShot shot;
    overlay_shot_take(file, "text entry", &shot);
    ASSERT_NE(shot.rgb, nullptr);
    EXPECT_EQ(shot.w, width());
    EXPECT_EQ(shot.h, height());
    const TextEntryRect& p = g_text_entry.panel;
    overlay_shot_expect_canvas(shot, edittext_canvas(), p.x, p.y, p.w, p.h);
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

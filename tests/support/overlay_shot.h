// A host overlay's frame on the real WebGPU back end, checked in the
// screenshot the frame writes: every pixel is the overlay's canvas blended
// over the black window inside its panel, and black outside. For the GPU
// tests (render_gputests).
#pragma once

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "host/canvas.h"
#include "render/gpu.h"

// The screenshot's RGB pixels, freed by stb_image.
struct OverlayShot {
  std::unique_ptr<stbi_uc, void (*)(void*)> rgb{nullptr, stbi_image_free};
  int w = 0, h = 0;
};

// Ends the frame with a screenshot into `file` in $TRX_TEST_SHOT_DIR (each
// run of the GPU tests has its own, so parallel runs never read each other's
// half-written files) or else beside the test program, checks the renderer
// logged it, and loads it ("<what> screenshot: <path>"
// is printed for a reviewer's eye). shot->rgb stays null when it cannot be
// loaded (a failure is recorded).
inline void overlay_shot_take(const char* file, const char* what, OverlayShot* shot) {
  const char* dir = std::getenv("TRX_TEST_SHOT_DIR");
  std::filesystem::path base =
      dir && *dir ? std::filesystem::path(dir) : std::filesystem::read_symlink("/proc/self/exe").parent_path();
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  const std::filesystem::path png = base / file;
  std::filesystem::remove(png);
  gpu_request_screenshot(png.c_str());
  testing::internal::CaptureStderr();
  gpu_end_frame();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("screenshot " + png.string()), std::string::npos) << log;
  std::printf("%s screenshot: %s\n", what, png.c_str());
  int n = 0;
  shot->rgb.reset(stbi_load(png.c_str(), &shot->w, &shot->h, &n, 3));
  EXPECT_NE(shot->rgb, nullptr) << png;
}

// Every pixel of the screenshot within 1 of the canvas blended over black
// inside the panel (px, py, pw, ph; the canvas's pixel (x - px, y - py)) and
// black outside; the first five wrong ones are reported.
inline void overlay_shot_expect_canvas(const OverlayShot& shot, const Canvas& c, int px, int py, int pw, int ph) {
  ASSERT_NE(shot.rgb, nullptr);
  const int w = shot.w, h = shot.h;
  int64_t wrong = 0;
  for (int y = 0; y < h && wrong < 5; ++y)
    for (int x = 0; x < w && wrong < 5; ++x) {
      const stbi_uc* got = shot.rgb.get() + (static_cast<size_t>(y) * w + x) * 3;
      int want[3] = {0, 0, 0};
      if (pw > 0 && ph > 0 && x >= px && y >= py && x < px + pw && y < py + ph) {
        const uint8_t* src = c.pixels + (static_cast<size_t>(y - py) * c.width + (x - px)) * 4;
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
}

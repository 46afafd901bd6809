// One menu-sized host UI frame on the canvas: resize and fill 880 x 700,
// 40 text lines at size 21 and 20 glyphs at size 26, per frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/canvas.h"
#include "host/fonts.h"

namespace fs = std::filesystem;

namespace {

// The main face (DejaVu Sans standing in) unless TRX_FONTS names a folder.
void fonts_once() {
  static bool done = false;
  if (done) return;
  done = true;
  if (std::getenv("TRX_FONTS") != nullptr) return;
  static const fs::path dir = fs::temp_directory_path() / ("trx-canvas-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::error_code ec;
  fs::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir / "NotoSans-Regular.ttf", ec);
  setenv("TRX_FONTS", dir.c_str(), 1);
  font_reset_for_tests();
  std::atexit([] { fs::remove_all(dir); });
}

void BM_MenuFrame(benchmark::State& state) {
  fonts_once();
  Canvas canvas;
  const uint32_t panel = canvas_rgba(0x10, 0x14, 0x2c, 0xe0), text = canvas_rgba(0xee, 0xee, 0xf0, 0xff);
  const char* const lines[4] = {"Window size: 1920 x 1080", "Fast-forward speed: 300%", "Button glyphs: PlayStation",
                                "Pause when unfocused: on"};
  for (auto _ : state) {
    canvas_resize(&canvas, 880, 700, 0);
    canvas_fill_rect(&canvas, 0, 0, 880, 700, panel);
    for (int i = 0; i < 40; ++i) canvas_draw_text(&canvas, 24, 8 + i * 17, 21.0f, lines[i % 4], text);
    for (int i = 0; i < 20; ++i) canvas_draw_glyph(&canvas, 600 + (i % 4) * 64, 20 + (i / 4) * 40, 26, i % 4, i % 15);
    benchmark::DoNotOptimize(canvas.pixels);
    benchmark::ClobberMemory();
  }
  state.SetLabel("one frame");
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

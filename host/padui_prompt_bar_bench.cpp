// One host frame of the controller look's overlays at 1280 x 720: the prompt
// bar with six entries outside battle (each text drawn nine times: its
// outline and itself), and the legend in the keyboard style.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "enhance/ctrlui_state.h"
#include "enhance/padui_overlays.h"
#include "enhance/padui_prompt.h"
#include "render/overlay.h"
#include "support/prompt_bar_source.h"
#include "support/stand_in_fonts.h"

namespace fs = std::filesystem;

namespace {

void stand_in_face() {
  static bool done = false;
  if (done || std::getenv("TRX_FONTS") != nullptr) return;
  done = true;
  static const fs::path dir = fs::temp_directory_path() / ("trx-promptbar-bench-" + std::to_string(getpid()));
  stand_in_fonts_make(dir);
  std::atexit([] { fs::remove_all(dir); });
}

void BM_PromptBarSixEntries(benchmark::State& state) {
  stand_in_face();
  ctrlui_settings_apply(2, 1);
  padui_prompt_source_set(&prompt_bar_source::kSixEntries);
  for (auto _ : state) {
    padui_draw_prompt_bar(1280, 720);
    gl_frame_discard();
  }
  padui_prompt_source_set(nullptr);
}
BENCHMARK(BM_PromptBarSixEntries)->Unit(benchmark::kMicrosecond);

void BM_Legend(benchmark::State& state) {
  stand_in_face();
  ctrlui_settings_apply(2, 4);
  ctrlui_legend_open();
  for (auto _ : state) {
    ctrlui_draw_legend(1280, 720);
    gl_frame_discard();
  }
  ctrlui_legend_close();
}
BENCHMARK(BM_Legend)->Unit(benchmark::kMicrosecond);

}  // namespace

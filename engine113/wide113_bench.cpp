// The 1.1.3 per-frame widescreen update: one enh_frame_113 with a full item
// list (256 menu items of the current scene) and a full value list (64
// values), with the margins changing every frame (each item and value
// moves) and with nothing changing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "engine113/cui113.h"
#include "engine113/guest_memory.h"
#include "engine113/wide113.h"
#include "render/layout.h"
#include "render/presentation.h"

namespace {

// Builds the state both benchmarks time. The constructor can stop early, so ok stays false until
// both record counts have been checked, and each benchmark tests it before its loop.
struct FrameWorld {
  uint32_t app = 0, game = 0, items = 0, values = 0;
  bool ok = false;
  FrameWorld() {
    if (guest_memory_init() != 0) return;
    enh_wide_reset_for_tests_113();
    setenv("TRX113_WIDESCREEN", "fit", 1);
    g_wide113.hooks_installed = true;
    enh_widescreen_set_113(0.0f);
    app = guest_heap_calloc(1, 16);
    game = guest_heap_calloc(1, 0x50000);
    cui_store<uint32_t>(kCuiAppWord113, app);
    cui_store<uint32_t>(app, game);
    cui_store<int32_t>(uint64_t{game} + 0x166DC, 3);
    size(1280, 768);
    // 1280 x 768 is exactly 5:3, which gives margins of 0. This first frame only stores those
    // margins; later frames are compared with them, so a new size counts as a change.
    enh_frame_113();
    items = guest_heap_calloc(kWideItems113, 0x40);
    for (uint32_t i = 0; i < kWideItems113; ++i) {
      const uint64_t it = uint64_t{items} + 0x40 * i;
      cui_store<uint32_t>(it, 0x100f0000);
      cui_store<int32_t>(it + 4, static_cast<int32_t>(i));
      cui_store<float>(it + 0x1C, 500.0f);
      cui_store<float>(it + 0x24, 100.0f);
      // The kinds cycle through 0 to 3, so each way an item can follow a margin is in the timed
      // mix.
      enh_resync_item_add_113(static_cast<uint32_t>(it), static_cast<int32_t>(i % 4), 1);
    }
    values = guest_heap_calloc(kWideValues113, 4);
    for (uint32_t i = 0; i < kWideValues113; ++i) {
      cui_store<int32_t>(uint64_t{values} + 4 * i, 100);
      // The word in memory already holds the recorded 100. An entry whose word differed would be
      // dropped at the first resync. Odd entries follow the y margin, even ones the x margin.
      enh_resync_value_add_113(values + 4 * i, 100, 1, 100, i % 2);
    }
    ok = g_wide113.items_taken == kWideItems113 && g_wide113.values_taken == kWideValues113;
  }
  ~FrameWorld() {
    unsetenv("TRX113_WIDESCREEN");
    cui_store<uint32_t>(kCuiAppWord113, 0);
    enh_wide_reset_for_tests_113();
    gl_layout_reset_for_tests();
  }
  static void size(int w, int h) {
    gpu_presentation.drawable_w = w;
    gpu_presentation.drawable_h = h;
  }
  static int live_items() {
    int n = 0;
    for (const WideItem113& e : g_wide113.items) n += e.item != 0 ? 1 : 0;
    return n;
  }
};

void BM_WideFrame113MarginChange(benchmark::State& state) {
  FrameWorld world;
  if (!world.ok) return state.SkipWithError("no guest memory or lists not full");
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    FrameWorld::size(wide ? 1920 : 1280, wide ? 1080 : 1024);  // m 22, n 0 / m 0, n 64
    enh_frame_113();
  }
  // Dropped items make later frames cheaper, so a shrunken list voids the timing.
  if (FrameWorld::live_items() != kWideItems113) state.SkipWithError("items were dropped");
}
BENCHMARK(BM_WideFrame113MarginChange)->Unit(benchmark::kMicrosecond);

void BM_WideFrame113NoChange(benchmark::State& state) {
  FrameWorld world;
  if (!world.ok) return state.SkipWithError("no guest memory or lists not full");
  FrameWorld::size(1920, 1080);
  // This untimed frame absorbs the step from margin 0 to 22, so that the loop below sees no change
  // at all.
  enh_frame_113();
  for (auto _ : state) enh_frame_113();
  if (FrameWorld::live_items() != kWideItems113) state.SkipWithError("items were dropped");
}
BENCHMARK(BM_WideFrame113NoChange)->Unit(benchmark::kMicrosecond);

}  // namespace

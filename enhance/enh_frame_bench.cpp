// The enhancements' per-frame update with full resync lists (256 items of
// every x mode, 64 values on both axes): on a resize, where the window
// alternates between 2560 x 1080 at 21:9 and 1280 x 1024 fitted so that
// every entry moves each frame, and on a steady frame (seconds per frame:
// 1u is 1 us).
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "enhance/enh_frame.h"
#include "enhance/wide_state.h"
#include "render/layout.h"
#include "render/presentation.h"
#include "runtime/hook_switches.h"

namespace {

struct Item {
  uint64_t first_word = 0x51;
  int32_t id = 0;
  uint8_t pad[0x28 - 12] = {};
  float x = 0, y = 0, w = 0, h = 0;
};

class Lists {
 public:
  Lists() : items_(kWideResyncItems), values_(kWideResyncValues) {
    enh_wide_reset_for_tests();
    guest_hook_switch_set(kHookSwitchEnhance, true);
    size(0);
    enh_frame();
    for (int i = 0; i < kWideResyncItems; ++i) {
      Item& it = items_[static_cast<size_t>(i)];
      it.id = i;
      const int mode = i % 3;
      it.x = mode == 1 ? static_cast<float>(-enh_wide_full_margin_x(g_wide)) : 100.0f;
      it.w = mode == 1 ? static_cast<float>(640 + 2 * enh_wide_full_margin_x(g_wide)) : 40.0f;
      enh_resync_item_add(reinterpret_cast<uint64_t>(&it), mode, i % 2 == 0 ? 1 : -1, it.x, it.y, it.w, 20, it.x, it.w);
    }
    for (int i = 0; i < kWideResyncValues; ++i) {
      int32_t& v = values_[static_cast<size_t>(i)];
      v = 50 + enh_wide_margin_x();
      enh_resync_value_add(reinterpret_cast<uint64_t>(&v), 50, 1, v, i % 2);
    }
  }
  ~Lists() {
    guest_hook_switch_set(kHookSwitchEnhance, false);
    enh_wide_reset_for_tests();
  }
  // Drawable size k (0 or 1) and its aspect.
  static void size(int k) {
    gpu_presentation.drawable_w = k == 0 ? 2560 : 1280;
    gpu_presentation.drawable_h = k == 0 ? 1080 : 1024;
    g_wide.aspect = k == 0 ? 7.0f / 3.0f : -1.0f;
  }
  int live_items() const {
    int n = 0;
    for (const WideResyncItem& e : g_wide.items) n += e.item != 0;
    return n;
  }

 private:
  std::vector<Item> items_;
  std::vector<int32_t> values_;
};

void BM_EnhFrameResize(benchmark::State& state) {
  Lists lists;
  int k = 0;
  for (auto _ : state) {
    k ^= 1;
    Lists::size(k);
    enh_frame();
    gl_layout_reset_frame();
  }
  if (lists.live_items() != kWideResyncItems) state.SkipWithError("resync entries were dropped");
}
BENCHMARK(BM_EnhFrameResize)->Unit(benchmark::kMicrosecond);

void BM_EnhFrameSteady(benchmark::State& state) {
  Lists lists;
  for (auto _ : state) {
    enh_frame();
    gl_layout_reset_frame();
  }
}
BENCHMARK(BM_EnhFrameSteady)->Unit(benchmark::kMicrosecond);

}  // namespace

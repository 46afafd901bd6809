// The 1.1.3 controller UI's per-call and per-frame costs: the site handler at
// a point of four rows (one applies) and the pad UI's frame over a screen of
// 24 buttons and a list control of 12 cells.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "engine113/cui_sites113.h"
#include "engine113/guest_memory.h"
#include "engine113/padui113.h"
#include "engine113/testdata/guest_fixture.h"
#include "enhance/ctrlui_state.h"
#include "enhance/padui_host.h"
#include "enhance/padui_model.h"
#include "runtime/padui_frame.h"

namespace {

void BM_SiteHandlerFourRowPoint(benchmark::State& state) {
  if (guest_memory_init() != 0) return state.SkipWithError("no guest memory");
  GuestContext113 ctx = *guest_fixture::context();
  ctx.r[1] = 20002;
  ctrlui_hooks_on_set_113(true);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ctrlui_site_handler_113(&ctx, 0x100caaa8, 0xcaaa8));
    ctrlui_hook_calls_clear_113();  // the test build's stand-in records each call
  }
  ctrlui_hooks_on_set_113(false);
}
BENCHMARK(BM_SiteHandlerFourRowPoint);

// The class is known by the word at +0x18 of the virtual table. The three bytes set to 1 are the
// enabled, visible and active flags, and the rectangle follows as four floats from +0x1c.
uint32_t put_widget(uint32_t cls, int32_t id, float x, float y, float w, float h) {
  const uint32_t vt = guest_heap_calloc(1, 0x40), wd = guest_heap_calloc(1, 0x100);
  cui_store<uint32_t>(vt + 0x18, cls);
  cui_store<uint32_t>(wd, vt);
  cui_store<int32_t>(wd + 0x04, id);
  for (uint32_t b : {0x08u, 0x09u, 0x10u}) cui_store<uint8_t>(wd + b, 1);
  const float r[4] = {x, y, w, h};
  for (int i = 0; i < 4; ++i) cui_store<float>(wd + 0x1c + 4 * i, r[i]);
  return wd;
}

void BM_PadUiUpdate113(benchmark::State& state) {
  if (guest_memory_init() != 0) return state.SkipWithError("no guest memory");
  const uint32_t app = guest_heap_calloc(1, 0x40), game = guest_heap_calloc(1, 0x80000);
  // The game object is found through two steps: the app word names the app, whose first word names
  // the game.
  cui_store<uint32_t>(kCuiAppWord113, app);
  cui_store<uint32_t>(app, game);
  cui_store<int32_t>(game + 0x166dc, 3);
  const uint32_t screen = put_widget(0x100ab001, 0, 0, 0, 640, 384);
  uint32_t prev = 0;
  std::vector<uint32_t> items;
  // Six buttons a row: button 8 lies at x 220, y 60.
  for (int i = 0; i < 24; ++i)
    items.push_back(put_widget(0x100ab001, 100 + i, float(20 + (i % 6) * 100), float(20 + (i / 6) * 40), 90, 30));
  const uint32_t list = put_widget(0x100cf865, 5, 20, 200, 600, 160);
  // 12 cells in 4 columns make 3 rows of 150 x 50 cells.
  cui_store<int32_t>(list + 0x98, 4);
  cui_store<int32_t>(list + 0xb0, 12);
  cui_store<float>(list + 0xb8, 150.0f);
  cui_store<float>(list + 0xbc, 50.0f);
  items.push_back(list);
  for (uint32_t item : items) {
    const uint32_t node = guest_heap_calloc(1, 16);
    cui_store<uint32_t>(node + 8, item);
    // The first node hangs on the screen at +0x10, replacing the flag put there before; later
    // nodes hang on the first word of the node before them.
    cui_store<uint32_t>(prev == 0 ? screen + 0x10 : prev, node);
    prev = node;
  }
  padui_model_reset();
  padui_window_size_set(1280, 720);
  GuestContext113 ctx = *guest_fixture::context();
  for (auto _ : state) {
    padui_frame_flip_113();
    ctx.r[0] = screen;
    ctx.r[14] = 0x100daa61;  // ConfigFunc
    padui_menuwidget_update_hook_113(&ctx, 0xe90ec);
    padui_update_113();
  }
  state.counters["targets"] = padui_target_count();
  // The reset keeps later code from finding this benchmark's game object.
  cui_store<uint32_t>(kCuiAppWord113, 0);
}
BENCHMARK(BM_PadUiUpdate113);

}  // namespace

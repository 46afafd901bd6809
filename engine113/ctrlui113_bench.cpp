// The controller look's window-colour point on 1.1.3: the site handler at
// 0xc2cbc with its decision (the game up, the look active, the four colour
// words rewritten on the stack), per call.
#include <benchmark/benchmark.h>

#include <cstring>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "engine113/cui_sites113.h"
#include "engine113/guest_memory.h"
#include "engine113/testdata/guest_fixture.h"
#include "enhance/ctrlui_state.h"

namespace {

void BM_WindowColourPoint(benchmark::State& state) {
  if (guest_memory_init() != 0) return state.SkipWithError("no guest memory");
  GuestContext113 ctx = *guest_fixture::context();
  ctx.r[13] -= 0x1000;
  std::memset(guest_memory_base() + ctx.r[13], 0, 0x40);
  ctrlui_reset_113_for_tests();
  const uint32_t app = guest_heap_calloc(1, 0x40), game = guest_heap_calloc(1, 0x50000);
  cui_store<uint32_t>(kCuiAppWord113, app);
  cui_store<uint32_t>(app, game);
  g_ctrlui.mode = 2;
  if (ctrlui_active() != 1) return state.SkipWithError("the look is not active");
  g_ctrlui.window_colour = 31 << 10;
  ctrlui_hooks_on_set_113(true);
  for (auto _ : state) {
    cui_store<uint32_t>(uint64_t{ctx.r[13]} + 4, 0x3050a0ffu);
    benchmark::DoNotOptimize(ctrlui_site_handler_113(&ctx, 0x100c2cbc, 0xc2cbc));
    ctrlui_hook_calls_clear_113();  // test builds record each entry
  }
  if (cui_load<uint32_t>(uint64_t{ctx.r[13]} + 16) != 0x8c0000ffu) state.SkipWithError("the colour was not written");
  ctrlui_hooks_on_set_113(false);
  ctrlui_reset_for_tests();
  cui_store<uint32_t>(kCuiAppWord113, 0);
  guest_heap_free(game);
  guest_heap_free(app);
}
BENCHMARK(BM_WindowColourPoint)->Unit(benchmark::kMicrosecond);

}  // namespace

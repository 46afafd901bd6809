// The layout hook at KelGraphics3D::FillRect: one full-screen fill through
// the game's function with the hook on, on a 21:9 canvas (widened: the hook
// draws it itself) and without a canvas (the hook lets the game draw), in
// seconds per call (per_call: 1u is 1 us). The frame lists are emptied every
// 256 fills, outside the timing.
#include <benchmark/benchmark.h>

#include "enhance/hook_dispatchers.h"
#include "enhance/wide_state.h"
#include "game/engine/graphics/shapes.guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/drawing_bench.h"

namespace {

void BM_FillHook(benchmark::State& state) {
  BenchDrawing d;
  enh_wide_reset_for_tests();
  guest_hook_install(GuestHook::kEnhLayout, enh_layout_hook);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  const bool widened = state.range(0) != 0;
  WideCanvas c;
  if (widened) c = WideCanvas{896, 896.0f, 0.0f};
  enh_wide_canvas_store(g_wide, c);
  int n = 0;
  for (auto _ : state) {
    d.ctx->x[0] = d.graphics();
    d.ctx->x[1] = 0;
    d.ctx->x[2] = 0;
    d.ctx->x[3] = 640;
    d.ctx->x[4] = 384;
    d.ctx->x[30] = 0x1234;
    KelGraphics3D_FillRect(d.ctx, 0);
    if (++n == 256) {
      state.PauseTiming();
      gl_frame_discard();
      n = 0;
      state.ResumeTiming();
    }
  }
  guest_hook_switch_set(kHookSwitchEnhance, false);
  enh_wide_reset_for_tests();
  state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FillHook)->ArgName("widened")->Arg(0)->Arg(1);

}  // namespace

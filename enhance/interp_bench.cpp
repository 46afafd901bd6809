// Motion smoothing's cost per drawn frame: the capture of 64 characters and
// 4 layers and the blend of every value, then the restore.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "enhance/interp.h"
#include "runtime/fixed_clock.h"

namespace {

void BM_BlendFrame(benchmark::State& state) {
  interp_reset_for_tests();
  g_fixed_clock.on = 1;
  std::vector<int32_t> charas(kInterpCharas * kInterpCharaSize / 4), layers(kInterpLayers * kInterpLayerSize / 4);
  const auto move = [&](int32_t by) {
    for (int c = 0; c < kInterpCharas; ++c)
      for (int o : kInterpCharaOffsets) charas[static_cast<size_t>(c * kInterpCharaSize + o) / 4] += by;
    for (int l = 0; l < kInterpLayers; ++l)
      for (int o : kInterpLayerOffsets) layers[static_cast<size_t>(l * kInterpLayerSize + o) / 4] -= by;
  };
  interp_clock_set([] { return static_cast<int64_t>(libc_fixed_clock_ns()); });
  interp_env_init();
  interp_enable(1);
  int64_t t = 1000000000;
  int blended = 0;
  for (auto _ : state) {
    // One frame: the render entry, a 30 ms step, the draw 15 ms after it.
    interp_restore_step();
    g_fixed_clock.ns = static_cast<uint64_t>(t);
    interp_step_timer();
    move(4);
    g_fixed_clock.ns = static_cast<uint64_t>(t + 15000000);
    blended = interp_blend(charas.data(), charas.data(), layers.data());
    benchmark::DoNotOptimize(blended);
    interp_frame();
    t += 30000000;
  }
  state.counters["blended"] = blended;
  g_fixed_clock.on = 0;
  interp_clock_set(nullptr);
  interp_reset_for_tests();
}
BENCHMARK(BM_BlendFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

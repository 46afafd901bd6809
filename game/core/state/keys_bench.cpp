// GameClass::Rand(100) on the rand shim: the time per call, the generator
// seeded by the first.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/core/state/keys.guest.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

void BM_Rand(benchmark::State& state) {
  SyntheticImage image;
  ScopedGuestContext ctx{ScopedGuestContext::kCurrent};
  for (auto _ : state) {
    ctx->x[0] = 0;
    ctx->x[1] = 100;
    GameClass_Rand(ctx, 0);
    benchmark::DoNotOptimize(ctx->x[0]);
  }
}
BENCHMARK(BM_Rand);

}  // namespace

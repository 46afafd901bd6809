// The memory lists' cost with control on: a tracked _MALLOC and its _FREE,
// and releaseMemoryList over 1,000 blocks of per-frame scratch (type 0), as
// the game's top level releases type 0 after each update and draw. Both are
// given per block (per_block, in seconds: 50n is 50 ns).
#include <benchmark/benchmark.h>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

struct Lists {
  SyntheticImage image;
  ScopedGuestContext ctx;
  Lists() {
    memory_lists_reset_for_tests();
    startMemoryCtrlUse(ctx);
    initMemoryList(ctx);
    ctx->x[0] = 1;
    MALLOC_(ctx);  // the first tracked allocation initialises the lists
  }
  ~Lists() { memory_lists_reset_for_tests(); }
};

void BM_TrackedMallocAndFree(benchmark::State& state) {
  Lists lists;
  GuestContext* ctx = lists.ctx;
  const int32_t size = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    ctx->x[0] = static_cast<uint32_t>(size);
    MALLOC_(ctx);
    benchmark::DoNotOptimize(ctx->x[0]);
    FREE_(ctx);
  }
  state.counters["per_block"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TrackedMallocAndFree)->Arg(16)->Arg(256);

void BM_ReleaseScratchList(benchmark::State& state) {
  Lists lists;
  GuestContext* ctx = lists.ctx;
  const int blocks = static_cast<int>(state.range(0));
  ctx->x[0] = 0;
  setMemoryListType(ctx);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < blocks; ++i) {
      ctx->x[0] = 32 + static_cast<uint32_t>(i % 7) * 8;
      MALLOC_(ctx);
    }
    state.ResumeTiming();
    ctx->x[0] = 0;
    releaseMemoryList(ctx);
  }
  state.counters["per_block"] = benchmark::Counter(static_cast<double>(state.iterations()) * blocks,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReleaseScratchList)->Arg(1000);

}  // namespace

// The runner's speed: a guest loop under the runner, under qemu-arm (a
// translator too) and compiled for the host (the limit); an inline stub
// call, a guest-call round trip and a hook hit.
#include <benchmark/benchmark.h>

#include <string>

#include "engine113/hooks.h"
#include "engine113/testdata/guest_fixture.h"
#include "engine113/testdata/snippets.h"

extern "C" uint32_t native_bench_loop(uint32_t n);
struct snippet_imports snippet_imports;  // the host's snippets call no import here

namespace {

constexpr uint32_t kLoopIterations = 50000000;

void BM_LoopRunner(benchmark::State& state, const char* name) {
  if (!guest_fixture::kAvailable) return state.SkipWithError("no guest-code fixture");
  const uint32_t fn = guest_fixture::image().fn(name);
  GuestContext113* ctx = guest_fixture::context();
  guest_call_113(ctx, fn, {1000});  // translated before timing
  for (auto _ : state) benchmark::DoNotOptimize(guest_call_113(ctx, fn, {kLoopIterations}));
  state.SetItemsProcessed(state.iterations() * kLoopIterations);
}

// Each iteration starts qemu-arm once; the program times the loop itself.
void BM_LoopQemu(benchmark::State& state, const char* name) {
  if (!guest_fixture::kAvailable) return state.SkipWithError("no guest-code fixture");
  for (auto _ : state) {
    int status = 0;
    const std::string out = guest_fixture::run(
        {guest_fixture::qemu(), guest_fixture::path("fixture_ref"), "--bench", name, std::to_string(kLoopIterations)},
        &status);
    if (status != 0) return state.SkipWithError("qemu-arm failed");
    state.SetIterationTime(std::stod(out) / 1e9);
  }
  state.SetItemsProcessed(state.iterations() * kLoopIterations);
}

void BM_LoopNative(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(native_bench_loop(kLoopIterations));
  state.SetItemsProcessed(state.iterations() * kLoopIterations);
}

BENCHMARK_CAPTURE(BM_LoopRunner, arm, "arm_bench_loop")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoopRunner, thumb, "thumb_bench_loop")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoopQemu, arm, "arm_bench_loop")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_LoopQemu, thumb, "thumb_bench_loop")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_LoopNative)->Unit(benchmark::kMillisecond);

// A guest-call round trip into arm_inc (add, return), and the same call into
// a stub (an inline supervisor call, return): the difference is one inline
// stub call. import_mix makes three inline stub calls among its work.
void shim_inc(GuestContext113* ctx) { ctx->r[0] += 1; }

void BM_GuestCall(benchmark::State& state, const char* name) {
  if (!guest_fixture::kAvailable) return state.SkipWithError("no guest-code fixture");
  static const uint32_t stub = jit_stub_register(shim_inc, "inc");
  const uint32_t fn = std::string(name) == "stub" ? stub : guest_fixture::image().fn(name);
  GuestContext113* ctx = guest_fixture::context();
  uint32_t x = 1;
  for (auto _ : state) benchmark::DoNotOptimize(x = static_cast<uint32_t>(guest_call_113(ctx, fn, {x})));
}
BENCHMARK_CAPTURE(BM_GuestCall, round_trip, "arm_inc");
BENCHMARK_CAPTURE(BM_GuestCall, inline_stub, "stub");
BENCHMARK_CAPTURE(BM_GuestCall, three_inline_stubs, "arm_import_mix");

int count_hook(GuestContext113*, uint32_t, uint64_t) { return kJitHookRunOriginal; }

// arm_loop runs its body n times; with the body hooked every pass is a hook
// hit. The cost of a hit is the difference to the unhooked loop per pass.
void BM_HookHit(benchmark::State& state) {
  if (!guest_fixture::kAvailable) return state.SkipWithError("no guest-code fixture");
  const guest_fixture::Image& img = guest_fixture::image();
  GuestContext113* ctx = guest_fixture::context();
  const uint32_t loop = img.fn("arm_loop");
  const bool hooked = state.range(0) != 0;
  if (hooked && jit_hook_index(img.at("arm_loop_body")) < 0) {
    jit_hook_replace(img.at("arm_loop_body"), count_hook, 0, "bench");
    jit_invalidate(img.code_start, img.code_end - img.code_start);
  }
  // Unhooked: the same loop through the Thumb twin, which carries no hook.
  const uint32_t fn = hooked ? loop : img.fn("thumb_loop");
  constexpr uint32_t kPasses = 1000;
  for (auto _ : state) benchmark::DoNotOptimize(guest_call_113(ctx, fn, {kPasses}));
  state.SetItemsProcessed(state.iterations() * kPasses);
}
BENCHMARK(BM_HookHit)->Arg(0)->Arg(1);

}  // namespace

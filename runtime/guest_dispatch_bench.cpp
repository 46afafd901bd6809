// The dispatcher's cost: guest_call_indirect over maps of the game's size
// (3,833 function starts, 1,902 stubs) to a function start, through a stub's
// address and through a thunk, against a direct call of the same function.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "runtime/guest.h"
#include "support/synthetic_image.h"

namespace {

constexpr uint64_t kFunctions = 3833, kImports = 1902;
constexpr uint64_t kFirst = 0x342af0, kLast = 0x4374e0, kFirstStub = 0x437510;

__attribute__((noinline)) void bench_fn(GuestContext* ctx, uint64_t) {
  ctx->x[0] += 1;
  benchmark::ClobberMemory();
}

// Function starts spread over the library's code like the real map's.
struct Maps {
  std::vector<GuestFunctionEntry> functions;
  std::vector<GuestImportEntry> imports;
  std::vector<uint64_t> targets;  // offsets of function starts, in random order
  Maps() {
    for (uint64_t i = 0; i < kFunctions; ++i)
      functions.push_back({(kFirst + (kLast - kFirst) * i / (kFunctions - 1)) & ~uint64_t{3}, bench_fn});
    for (uint64_t i = 0; i < kImports; ++i) imports.push_back({kFirstStub + 16 * i, bench_fn, "stub"});
    std::mt19937 rng(1);
    for (int i = 0; i < 4096; ++i) targets.push_back(functions[rng() % kFunctions].offset);
  }
  GuestDispatchMaps dispatch() const { return {functions.data(), kFunctions, imports.data(), kImports}; }
};

const Maps& maps() {
  static Maps m;
  return m;
}

void BM_DirectCall(benchmark::State& state) {
  GuestContext* ctx = guest_context_new();
  for (auto _ : state) bench_fn(ctx, 0);
  benchmark::DoNotOptimize(ctx->x[0]);
}
BENCHMARK(BM_DirectCall);

// The searched lookup over the 3,833-record map (what the index replaces), then the call.
void BM_FindFunctionAndCall(benchmark::State& state) {
  GuestContext* ctx = guest_context_new();
  const Maps& m = maps();
  size_t i = 0;
  for (auto _ : state) {
    uint64_t off = m.targets[i++ & 4095];
    GuestFn fn = guest_find_function(m.functions.data(), kFunctions, m.imports.data(), kImports, off);
    fn(ctx, off);
  }
  benchmark::DoNotOptimize(ctx->x[0]);
}
BENCHMARK(BM_FindFunctionAndCall);

// guest_call_indirect itself, with the 3,833-record map installed, to random
// function starts or to one function again and again.
void BM_CallIndirect(benchmark::State& state) {
  SyntheticImage image;
  const Maps& m = maps();
  GuestDispatchMaps d = m.dispatch();
  guest_set_dispatch_maps(&d);
  GuestContext* ctx = guest_context_new();
  const bool same = state.range(0) != 0;
  size_t i = 0;
  for (auto _ : state) guest_call_indirect(ctx, image.addr(same ? m.targets[0] : m.targets[i++ & 4095]));
  benchmark::DoNotOptimize(ctx->x[0]);
  guest_set_dispatch_maps(nullptr);
}
BENCHMARK(BM_CallIndirect)->ArgName("same_target")->Arg(0)->Arg(1);

// A call through an import stub's address (the middle one of the 1,902): no
// function starts there, so the stub table answers.
void BM_CallIndirectStub(benchmark::State& state) {
  SyntheticImage image;
  const Maps& m = maps();
  GuestDispatchMaps d = m.dispatch();
  guest_set_dispatch_maps(&d);
  GuestContext* ctx = guest_context_new();
  for (auto _ : state) guest_call_indirect(ctx, image.addr(kFirstStub + 16 * (kImports / 2)));
  benchmark::DoNotOptimize(ctx->x[0]);
  guest_set_dispatch_maps(nullptr);
}
BENCHMARK(BM_CallIndirectStub);

// A call through a thunk slot.
void BM_CallIndirectThunk(benchmark::State& state) {
  GuestContext* ctx = guest_context_new();
  uint64_t thunk = guest_thunk_for(bench_fn, "bench_fn");
  for (auto _ : state) guest_call_indirect(ctx, thunk);
  benchmark::DoNotOptimize(ctx->x[0]);
}
BENCHMARK(BM_CallIndirectThunk);

}  // namespace

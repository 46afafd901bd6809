// Uncontended guest mutex lock + unlock through the shims, the table lookup
// of both calls included.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "runtime/pthread_shims.guest.h"

namespace {

void lock_unlock_pair(benchmark::State& state) {
  GuestContext* ctx = guest_context_new();
  guest_set_current_context(ctx);
  // Other live objects in the table, so that lookups meet a realistic load.
  const int others = static_cast<int>(state.range(0));
  std::vector<uint64_t> memory(static_cast<size_t>(others) + 1);
  for (int i = 0; i < others; ++i) {
    ctx->x[0] = guest_addr(&memory[static_cast<size_t>(i) + 1]);
    libc_pthread_mutex_init(ctx);
  }
  uint64_t mutex = guest_addr(&memory[0]);
  for (auto _ : state) {
    ctx->x[0] = mutex;
    libc_pthread_mutex_lock(ctx);
    ctx->x[0] = mutex;
    libc_pthread_mutex_unlock(ctx);
    benchmark::DoNotOptimize(ctx->x[0]);
  }
  state.SetLabel("ns per lock+unlock pair");
  for (uint64_t& word : memory) {
    ctx->x[0] = guest_addr(&word);
    libc_pthread_mutex_destroy(ctx);
  }
  guest_set_current_context(nullptr);
}
BENCHMARK(lock_unlock_pair)->Arg(0)->Arg(4096)->Arg(12000);

}  // namespace

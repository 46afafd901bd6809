// KelSpriteManager::Sort of a full list of 128 entries added in descending
// priority (the sort's longest case of sinks: every entry moves). Between
// sorts the priorities are written descending along the list again
// (BM_SpriteRelabel times that step alone). Given per sort (per_sort, in
// seconds: 1u is 1 us).
#include <benchmark/benchmark.h>

#include "game/engine/scene/scene_pool.guest.h"
#include "game/engine/scene/sprite.guest.h"
#include "game/engine/scene/sprite.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

uint64_t call(GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  int n = 0;
  for (uint64_t a : args) ctx->x[n++] = a;
  fn(ctx, 0);
  return ctx->x[0];
}

// The list's priorities from kSpritePoolSize - 1 down to 0, head to tail.
void relabel(const KelObjectAllocater& list) {
  int32_t p = kSpritePoolSize;
  for (uint64_t s = list.head; s != 0; s = guest_ptr<KelSprite>(s)->next) guest_ptr<KelSprite>(s)->priority = --p;
}

template <bool kSort>
void run(benchmark::State& state) {
  SyntheticImage image;
  ScopedGuestContext ctx{ScopedGuestContext::kCurrent};
  KelObjectAllocater list{};
  uint64_t texture = 1;  // not drawn: any non-null pointer
  call(ctx, KelObjectAllocater_KelSprite_Create, {guest_addr(&list), kSpritePoolSize});
  call(ctx, KelSpriteManager_Reset, {guest_addr(&list)});
  for (int k = 0; k < kSpritePoolSize; ++k) {
    call(ctx, KelSpriteManager_SetImage, {guest_addr(&list), guest_addr(&texture), 0, 0, 0xFFFFFFFFu, 9});
    if (ctx->x[0] == 0) state.SkipWithError("the list is full too early");
  }
  for (auto _ : state) {
    relabel(list);
    if (kSort) call(ctx, KelSpriteManager_Sort, {guest_addr(&list)});
    benchmark::DoNotOptimize(list.head);
  }
  if (kSort && guest_ptr<KelSprite>(list.head)->priority != 0) state.SkipWithError("not sorted");
  state.counters["per_sort"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  call(ctx, KelObjectAllocater_KelSprite_Release, {guest_addr(&list)});
}

void BM_SpriteSortDescending(benchmark::State& state) { run<true>(state); }
void BM_SpriteRelabel(benchmark::State& state) { run<false>(state); }
BENCHMARK(BM_SpriteSortDescending);
BENCHMARK(BM_SpriteRelabel);

}  // namespace

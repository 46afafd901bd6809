// One field step of 64 active charas on a 64 x 64 map with walls: every
// chara's state handler and action (random walkers of move types 2 and 3,
// scripted lists, the player standing), in seconds per step (per_step: 1u
// is 1 us). The generator is seeded once; the crowd walks on from step to
// step.
#include <benchmark/benchmark.h>

#include "game/field/crowd_world.h"

namespace {

using field_crowd::CrowdWorld;

void BM_CharaCrowdStep(benchmark::State& state) {
  CrowdWorld world;
  for (auto _ : state) {
    world.step();
    benchmark::DoNotOptimize(world.field().charas[63].pixel_x);
  }
  state.counters["per_step"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CharaCrowdStep);

}  // namespace

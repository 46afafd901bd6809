// FieldClass::MoveEvent() over 200 map events and 40 common events: ten of
// them (five map, five common, parallel) run scripts of plain lines, a
// teleport and a wait, looping, so that every step tests the start of the
// idle events, runs lines until each script waits, and polls the waits.
// Given per field step (per_step, in seconds: 1u is 1 us).
#include <benchmark/benchmark.h>

#include <vector>

#include "game/field/event_bench_fixture.h"
#include "game/field/event_runtime.guest.h"

namespace {

constexpr int kMapEvents = 200, kCommonEvents = 40, kTotal = kMapEvents + kCommonEvents;
constexpr int kRunning[10] = {3, 50, 90, 140, 199, 200, 210, 220, 230, 239};

class RuntimeBench : public FieldEventBench {
 public:
  RuntimeBench() {
    namespace L = events::lines;
    std::vector<mapdata::Event> list;
    for (int i = 0; i < kTotal; ++i) list.push_back(events::EventBuilder::area(static_cast<int16_t>(i + 1), 1, 1));
    for (int i : kRunning) list[i].header[8] = 5;  // parallel, started by the appear test
    events_.install(
        game_->field, list, kMapEvents,
        {L::comment(), L::label(), L::teleport(0, {7, 1, 2, 3}), L::comment(), L::wait(2), L::comment(), L::go_to(0)});
  }
  void step() {
    ctx_->x[0] = field_addr();
    FieldClass_MoveEvent(ctx_, 0);
  }
  // Every running event on its stack, waiting or at a line.
  bool running() const {
    for (int i : kRunning)
      if (events_.depth(i) != 1) return false;
    return game_->teleport[0] == 7;
  }

 private:
  BenchEventTables events_;
};

void BM_MoveEvent(benchmark::State& state) {
  RuntimeBench b;
  for (int k = 0; k < 8; ++k) b.step();
  if (!b.running()) {
    state.SkipWithError("the scripts did not run");
    return;
  }
  for (auto _ : state) b.step();
  if (!b.running()) state.SkipWithError("a script stopped");
  state.counters["per_step"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MoveEvent)->Unit(benchmark::kMicrosecond);

}  // namespace

// FieldClass::MoveEvent() over 200 map events and 40 common events: ten of
// them (five map, five common, parallel) run scripts of plain lines, a
// teleport and a wait, looping, so that every step tests the start of the
// idle events, runs lines until each script waits, and polls the waits.
// Given per field step (per_step, in seconds: 1u is 1 us).
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "game/field/event_bench_fixture.h"
#include "game/field/event_runtime.guest.h"
#include "support/event_builder.h"

namespace {

constexpr int kMapEvents = 200, kCommonEvents = 40, kTotal = kMapEvents + kCommonEvents;
constexpr int kRunning[10] = {3, 50, 90, 140, 199, 200, 210, 220, 230, 239};

class RuntimeBench : public FieldEventBench {
 public:
  RuntimeBench() {
    namespace L = events::lines;
    FieldClass& f = game_->field;
    std::vector<mapdata::Event> list;
    for (int i = 0; i < kTotal; ++i) list.push_back(events::EventBuilder::area(static_cast<int16_t>(i + 1), 1, 1));
    const std::vector<L::Line> script = {
        L::comment(), L::label(), L::teleport(0, {7, 1, 2, 3}), L::comment(), L::wait(2), L::comment(), L::go_to(0)};
    lines_.resize(kTotal);
    for (int i = 0; i < kTotal; ++i) {
      for (const L::Line& l : script) {
        std::vector<uint8_t> copy = l;
        copy.push_back(0);
        lines_[i].push_back(copy);
      }
      for (const auto& l : lines_[i]) pointers_[i].push_back(guest_addr(l.data()));
      tables_of_[i] = guest_addr(pointers_[i].data());
      counts_[i] = static_cast<int32_t>(script.size());
      waits_[i] = {i, 0, 0};
      wait_rows_[i] = guest_addr(waits_[i].data());
      for (int r = 0; r < 10; ++r) stack_[i][r] = guest_addr(&records_[i][r]);
      stacks_[i] = guest_addr(stack_[i].data());
    }
    for (int i : kRunning) list[i].header[8] = 5;  // parallel, started by the appear test
    table_.set(list);
    f.event_headers = table_.table();
    f.event_count = kMapEvents;
    f.common_event_count = kCommonEvents;
    f.common_headers = f.event_headers + 8 * kMapEvents;
    f.event_lines = guest_addr(tables_of_.data());
    f.event_line_counts = guest_addr(counts_.data());
    f.common_lines = f.event_lines + 8 * kMapEvents;
    f.common_line_counts = f.event_line_counts + 4 * kMapEvents;
    f.wait_records = guest_addr(wait_rows_.data());
    f.event_stacks = guest_addr(stacks_.data());
    f.stack_depths = guest_addr(depths_.data());
    f.registry.script = f.registry.owner = -1;
  }
  void step() {
    ctx_->x[0] = field_addr();
    FieldClass_MoveEvent(ctx_, 0);
  }
  // Every running event on its stack, waiting or at a line.
  bool running() const {
    for (int i : kRunning)
      if (depths_[i] != 1) return false;
    return game_->teleport[0] == 7;
  }

 private:
  events::EventTable table_;
  std::vector<std::vector<std::vector<uint8_t>>> lines_;
  std::array<std::vector<uint64_t>, kTotal> pointers_;
  std::array<uint64_t, kTotal> tables_of_{}, wait_rows_{}, stacks_{};
  std::array<int32_t, kTotal> counts_{}, depths_{};
  std::array<std::array<int32_t, 3>, kTotal> waits_{};
  std::array<std::array<FieldEventInfo, 10>, kTotal> records_{};
  std::array<std::array<uint64_t, 10>, kTotal> stack_{};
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

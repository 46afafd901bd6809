// FieldClass::UpdateEventAppear over 256 events (200 fixed areas, 56 chara
// events with their charas shown) whose headers enable all six condition
// blocks, every one holding, so that each step evaluates every block. The
// member block asks for member 0, found only at the last selector. Given per
// field step (per_step, in seconds: 1u is 1 us).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>

#include "game/field/event_appear.guest.h"
#include "game/field/event_bench_fixture.h"
#include "support/event_builder.h"

namespace {

constexpr int kEvents = 256, kCharaEvents = 56;

class AppearBench : public FieldEventBench {
 public:
  AppearBench() {
    GameClass& g = *game_;
    g.flags_kind5 = 1u << 3;
    for (auto& set : g.party_ids) std::fill(std::begin(set), std::end(set), -1);
    g.party_ids[0][0] = 4;
    g.party_ids[0][1] = 5;
    counts_.fill(1);
    order_.fill(0);
    g.bag_counts = guest_addr(counts_.data());
    g.bag_order = guest_addr(order_.data());
    FieldClass& f = g.field;
    f.timer_count = 20;
    std::vector<mapdata::Event> list;
    for (int i = 0; i < kEvents; ++i) {
      const bool chara = i < kCharaEvents;
      auto b = chara ? events::EventBuilder::chara(static_cast<int16_t>(i + 1), 1, 1)
                     : events::EventBuilder::area(static_cast<int16_t>(i + 1), 1, 1);
      b.flag(0, 5, 3, true).flag(1, 0, 5, false).variable(0, 2, 0, 1).item(7).member(0).timer(10, 0);
      list.push_back(b);
      if (chara) {
        f.charas[i].event_id = i + 1;
        f.charas[i].flags = kCharaFlagAppeared;
        f.charas[i].state = 2;
      }
    }
    table_.set(list);
    f.event_headers = table_.table();
    f.event_count = kEvents;
  }
  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> x = {}) {
    int n = 0;
    for (uint64_t v : x) ctx_->x[n++] = v;
    fn(ctx_, 0);
    return ctx_->x[0];
  }
  bool all_shown() const {
    for (int i = 0; i < kCharaEvents; ++i)
      if ((game_->field.charas[i].flags & kCharaFlagAppeared) == 0) return false;
    return true;
  }

 private:
  events::EventTable table_;
  std::array<int32_t, 640> counts_{}, order_{};
};

void BM_UpdateEventAppear(benchmark::State& state) {
  AppearBench b;
  b.call(FieldClass_UpdateEventAppear, {b.field_addr()});
  if (!b.all_shown()) {
    state.SkipWithError("an event's conditions failed");
    return;
  }
  for (auto _ : state) b.call(FieldClass_UpdateEventAppear, {b.field_addr()});
  state.counters["per_step"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateEventAppear)->Unit(benchmark::kMicrosecond);

}  // namespace

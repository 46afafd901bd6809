// One status step over 13 battlers, each with every timed status running
// (none of them ending) and both field ticks falling due at every step.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/battle/battle_class.h"
#include "game/battle/battler_timers.guest.h"
#include "support/battle_bench.h"

namespace {

constexpr uint64_t kIntervalTable = 0x318107;
// Kinds 1-17: the speed, three rates, stop, HP gain, drain, three timed bits,
// the countdown, then nothing.
constexpr uint8_t kHandlers[17] = {0, 110, 123, 136, 13, 21, 66, 149, 157, 165, 175, 186, 186, 186, 186, 186, 186};
constexpr int32_t kLong = 1 << 30;

void BM_CheckChrStatusInterval13Battlers(benchmark::State& state) {
  BattleBench bench;
  for (uint64_t k = 0; k < 17; ++k) bench.image.write<uint8_t>(kIntervalTable + k, kHandlers[k]);
  BattleClass& bc = bench.game->battle;
  bc.time_unit = 30;
  bc.party_speed = 10;
  int32_t* field = reinterpret_cast<int32_t*>(bc.field_param);
  for (int side = 0; side < 2; ++side) {
    field[6 * side + 1] = 1;   // HP up by a 255th (held at the maximum)
    field[6 * side + 2] = -1;  // MP down by a 255th
  }
  for (int i = 0; i < kBattlers; ++i) {
    BTLACT& b = bc.act[i];
    b.in_use = 1;
    b.id = i;
    b.side = i < 5 ? 0 : 1;
    b.max_hp = b.hp = 9999;
    b.max_mp = b.mp = 999;
    b.speed = 10;
    b.atb_rate = 24;
    b.status[0] = 0x1 | 0x100 | 0x800 | 0x1000;  // HP loss, slow stone, both chance recoveries
    b.status[1] = 0x1 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80;
    int32_t* t = reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&b) + kBtlStatusTimers);
    for (int k = 0; k < kBtlStatusTimerCount; ++k) t[k] = kLong;
    for (int k : {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 33, 36, 37, 38, 39, 40}) t[k] = 0;
  }
  const uint64_t self = bench.battle();
  for (auto _ : state) {
    field[12] = field[13] = 16;
    benchmark::DoNotOptimize(bench.call(BattleClass_CheckChrStatusInterval, {self}));
  }
  for (int i = 0; i < kBattlers; ++i) {
    const BTLACT& b = bc.act[i];
    if ((b.status[1] & 0xf9u) != 0xf9u || (b.status[0] & 0x1901u) != 0x1901u)
      state.SkipWithError("a timed status ended");
    if (b.hp != b.max_hp) state.SkipWithError("the HP tick did not hold the maximum");
  }
  if (field[12] != 4 * bc.time_unit) state.SkipWithError("the HP tick did not fall due");
  state.counters["per_step"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CheckChrStatusInterval13Battlers);

}  // namespace

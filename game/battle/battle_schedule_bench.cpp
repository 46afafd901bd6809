// One main schedule step over 13 battlers filling their gauges, each with
// every timed status running (none ending, none that stops the gauge).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/battle/battle_class.h"
#include "game/battle/battle_schedule.guest.h"
#include "support/battle_bench.h"

namespace {

constexpr uint64_t kIntervalTable = 0x318107, kPartyCountWord = 0x45ca60;
// Kinds 1-17: the speed, three rates, stop, HP gain, drain, three timed bits,
// the countdown, then nothing.
constexpr uint8_t kHandlers[17] = {0, 110, 123, 136, 13, 21, 66, 149, 157, 165, 175, 186, 186, 186, 186, 186, 186};
constexpr int32_t kLong = 1 << 30;

void BM_BattleScaduleMain13Battlers(benchmark::State& state) {
  BattleBench bench;
  static int32_t party = 5;
  bench.image.write<uint64_t>(kPartyCountWord, guest_addr(&party));
  for (uint64_t k = 0; k < 17; ++k) bench.image.write<uint8_t>(kIntervalTable + k, kHandlers[k]);
  BattleClass& bc = bench.game->battle;
  bc.time_unit = 30;
  bc.party_speed = 10;
  bc.schedule[0] = 2;
  bc.script_context = -1;
  bc.action_sequence = -1;
  bc.script_work[0] = 1;  // start scripts done
  for (int32_t& e : bc.acting) e = -1;
  for (int i = 0; i < kBattlers; ++i) {
    BTLACT& b = bc.act[i];
    b.in_use = 1;
    b.id = i;
    b.side = i < 5 ? 0 : 1;
    b.auto_action = -1;
    b.max_hp = b.hp = 9999;
    b.max_mp = b.mp = 999;
    b.speed = 10;
    b.atb_rate = 24;
    b.atb_wait = kLong;
    b.status[0] = 0x1 | 0x100;  // HP loss, slow stone
    b.status[1] = 0x1 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80;
    int32_t* t = reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&b) + kBtlStatusTimers);
    for (int k = 0; k < kBtlStatusTimerCount; ++k) t[k] = kLong;
    t[0] = 0;  // no stop
    for (int k : {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 33, 36, 37, 38, 39, 40}) t[k] = 0;
  }
  const uint64_t self = bench.battle();
  for (auto _ : state) {
    for (BTLACT& b : bc.act) b.atb_count = 0;
    bench.call(BattleClass_BattleScaduleMain, {self});
  }
  for (int i = 0; i < kBattlers; ++i) {
    const BTLACT& b = bc.act[i];
    if ((b.status[1] & 0xf9u) != 0xf9u || (b.status[0] & 0x101u) != 0x101u) state.SkipWithError("a timed status ended");
    if (b.atb_count != b.atb_rate) state.SkipWithError("a gauge did not fill");
  }
  if (bc.schedule_word != static_cast<int32_t>(state.iterations())) state.SkipWithError("a step stopped early");
  state.counters["per_step"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BattleScaduleMain13Battlers);

}  // namespace

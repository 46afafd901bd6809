// The battle script interpreter running 10,000 instructions that continue
// (5,000 additions to a variable and 5,000 flag toggles of the actor) in one
// call; per_instruction is the time of one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/battle/script_exec.guest.h"
#include "support/battle_bench.h"

namespace {

constexpr uint64_t kOpcodeTable = 0x31812c, kSetValueKinds = 0x318558;
constexpr uint8_t kAdd = 1, kFlag = 2;  // opcodes
constexpr int kEach = 5000;

void BM_BattleScriptExec10000Instructions(benchmark::State& state) {
  BattleBench bench;
  bench.image.write<uint16_t>(kOpcodeTable + 2 * (kAdd - 1), 633);
  bench.image.write<uint16_t>(kOpcodeTable + 2 * (kFlag - 1), 488);
  bench.image.write<uint8_t>(kSetValueKinds, 10);  // value kind 1 writes a variable
  // Byte 0 is not an instruction: a place of 0 means nothing to run.
  std::vector<uint8_t> code = {0};
  for (int k = 0; k < kEach; ++k) {
    // var(1) += var(2) (both kind 1, op 0 the addition)
    for (uint8_t b : {kAdd, uint8_t{1}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{1}, uint8_t{0}, uint8_t{1},
                      uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{2}})
      code.push_back(b);
    // the actor's flag 3 toggled
    for (uint8_t b : {kFlag, uint8_t{0}, uint8_t{0}, uint8_t{3}, uint8_t{2}}) code.push_back(b);
  }
  code.push_back(0);
  BattleClass& bc = bench.game->battle;
  bytearray& buffer = bench.game->battle_script_buffer.buffer;
  buffer.data = guest_addr(code.data());
  buffer.size = static_cast<int32_t>(code.size());
  bc.script_buffer = buffer.data;
  for (int i = 0; i < kBattlers; ++i) bc.act[i].id = i;
  bc.act[5].in_use = 1;
  bc.act[5].side = 1;
  bc.script_variables[2] = 3;
  const uint64_t self = bench.battle();
  for (auto _ : state) {
    bc.script_context = 0;
    bc.action_sequence = 1;
    BattleScriptContext& c = bc.script_contexts[0];
    c = BattleScriptContext{0, 100, 1, 5, 5, 1, 255, 5, 5, -1, -1};
    bench.call(BattleClass_BattleScriptExec, {self});
  }
  if (bc.script_context != -1) state.SkipWithError("the script did not end");
  if (bc.script_variables[1] != static_cast<int32_t>(3 * kEach * state.iterations()))
    state.SkipWithError("an addition was lost");
  state.counters["per_instruction"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2 * kEach,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BattleScriptExec10000Instructions);

}  // namespace

// The battle script buffer as the player's file gives it, run: every kind,
// number and entry of a range opened through StartBattleScript and its
// context run by BattleScriptExec a few steps (holds lifted, the serial
// lowered between steps). The library's opcode table maps the opcodes onto
// the instructions that work on the battle object, its battlers (enemy 5,
// no scene objects) and the script's own state, and the nested tables onto
// their handlers. Nothing may be read outside the buffer; every opened
// context ends or stays within it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/battle/battle_script.guest.h"
#include "game/battle/script_exec.guest.h"
#include "game/core/top/game_class.h"
#include "support/game_fuzz.h"

namespace {

// The instructions the opcodes take, in turn.
constexpr uint16_t kEntries[] = {
    2357, 2310, 2303, 2210, 1006, 580,  633,  488,  850,  768,  711,  42,   1050, 236, 904, 2387, 2373,
    2248, 307,  2261, 2414, 2360, 2363, 2289, 2264, 2297, 1073, 2281, 2285, 2409, 789, 399, 507,  202,
    402,  132,  182,  546,  166,  230,  37,   1009, 1077, 188,  475,  826,  8,    283, 67,  98,
};
constexpr size_t kEntryCount = sizeof kEntries / sizeof kEntries[0];

template <typename T, size_t N>
void put(uint64_t offset, const T (&values)[N]) {
  std::memcpy(guest_image.base + offset, values, sizeof values);
}

void write_tables() {
  for (uint32_t op = 1; op <= 255; ++op) {
    const uint16_t e = kEntries[(op - 1) % kEntryCount];
    std::memcpy(guest_image.base + 0x31812c + 2 * (op - 1), &e, 2);
  }
  put<uint16_t>(0x31834e, {0, 1186, 1221, 1241, 0, 1282});                       // conditions
  put<uint16_t>(0x31835a, {0, 366, 372, 378, 384, 390});                         // compares
  put<uint16_t>(0x318384, {0, 1285, 1287, 1289, 1292, 1296, 1300, 1304, 1341});  // operations
  put<uint16_t>(0x318366, {0, 998, 1000, 1002, 1004, 1006, 1008, 0, 0, 0});      // word reads
  put<uint8_t>(0x31837a, {0, 5, 8, 11, 14, 17, 20, 0, 0, 0});                    // word writes
  put<uint16_t>(0x318342, {1176, 1343, 1176, 1343, 1176, 1343});                 // attack forms
  put<uint8_t>(0x3185b0, {0, 18, 25, 38});                                       // status palettes
  put<uint8_t>(0x3185b4, {0, 40, 47, 87});                                       // palette fades
  put<uint8_t>(0x3185c2, {0, 22, 29, 45});                                       // event modes
}

void reset(BattleClass& b) {
  std::memset(static_cast<void*>(&b), 0, sizeof b);
  b.script_context = -1;
  b.action_sequence = -1;
  for (int32_t& e : b.acting) e = -1;
  for (int i = 0; i < kBattlers; ++i) b.act[i].id = i;
  b.act[5].in_use = 1;
  b.act[5].side = 1;
  b.act[5].max_hp = b.act[5].hp = 100;
}

void check(const BattleClass& b, size_t size) {
  if (b.script_context < -1 || b.script_context >= kScriptContexts) std::abort();
  for (int32_t i = 0; i <= b.script_context; ++i) {
    const int32_t p = b.script_contexts[i].position;
    if (p < 0 || static_cast<size_t>(p) > size) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GameFuzz* w = new GameFuzz(fuzz_engine_on_colour_image());
  if (size > 4096) return 0;
  FuzzEngine& e = *w->engine;
  w->begin();
  write_tables();
  GameClass* g = w->game;
  // A block of the input's own size, so that a read past it is caught.
  std::vector<uint8_t> copy(data, data + size);
  bytearray& buffer = g->battle_script_buffer.buffer;
  buffer.data = copy.empty() ? 0 : guest_addr(copy.data());
  buffer.size = static_cast<int32_t>(copy.size());
  buffer.loaded = true;
  BattleClass& b = g->battle;
  for (int32_t kind = 0; kind < 2; ++kind)
    for (int32_t number = 0; number < 3; ++number)
      for (const int32_t entry : {0, 3, 4, 100}) {
        reset(b);
        if ((e.call(BattleClass_StartBattleScript, {guest_addr(&b), static_cast<uint32_t>(kind), guest_addr(&b.act[5]),
                                                    static_cast<uint32_t>(entry), static_cast<uint32_t>(number)}) &
             0xff) == 0)
          continue;
        for (int step = 0; step < 3 && b.script_context >= 0; ++step) {
          e.call(BattleClass_BattleScriptExec, {guest_addr(&b)});
          check(b, copy.size());
          b.wait_flags = 0;
          if (b.script_context >= 0) b.action_sequence = b.script_contexts[b.script_context].serial;
        }
      }
  buffer = bytearray{};
  e.end();
  return 0;
}

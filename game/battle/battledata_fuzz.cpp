// The battle's data files as the player's game files give them: the bytes
// as a formation file read through LoadFormation for a range of stories and
// formation numbers, each list checked; as the battle-script file, every
// table, word and entry of a range asked through IsBattleScriptEnabled; and
// as the battle script buffer in which StartBattleScript looks up every
// kind, number and entry, each opened context checked to start inside the
// buffer. Nothing may be read outside the data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/battle/battle_scene.guest.h"
#include "game/battle/battle_script.guest.h"
#include "game/battle/formation.guest.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "support/game_fuzz.h"

namespace {

// count within 0-8, the entries past it all -1.
void check(const BattleClass& b) {
  if (b.appear_count < 0 || b.appear_count > 8) std::abort();
  for (int32_t i = b.appear_count; i < 8; ++i)
    for (int32_t v : b.appear[i])
      if (v != -1) std::abort();
}

// The bytes as the script buffer (a block of their own size, so that a read
// past them is caught): every kind, number and entry, for an owner with and
// without the forward position.
void start_scripts(FuzzEngine& e, GameClass* g, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> copy(bytes);
  bytearray& buffer = g->battle_script_buffer.buffer;
  buffer.data = copy.empty() ? 0 : guest_addr(copy.data());
  buffer.size = static_cast<int32_t>(copy.size());
  BattleClass& b = g->battle;
  BTLACT& owner = b.act[2];
  owner.id = 2;
  for (const uint32_t status : {0u, 0x400u})
    for (int32_t kind = -1; kind < 4; ++kind)
      for (int32_t number = -1; number < 12; ++number)
        for (const int32_t entry : {-1, 0, 1, 2, 3, 4, 5, 100}) {
          owner.status[0] = status;
          b.script_context = -1;
          const bool opened =
              (e.call(BattleClass_StartBattleScript, {guest_addr(&b), static_cast<uint32_t>(kind), guest_addr(&owner),
                                                      static_cast<uint32_t>(entry), static_cast<uint32_t>(number)}) &
               0xff) != 0;
          if (opened != (b.script_context == 0)) std::abort();
          if (opened &&
              (b.script_contexts[0].position < 0 || static_cast<size_t>(b.script_contexts[0].position) >= copy.size()))
            std::abort();
        }
  buffer = bytearray{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GameFuzz* w = new GameFuzz(fuzz_engine_on_colour_image());
  static char name[] = "formation.bin";
  static char script_name[] = "btlscript.bin";
  if (size > (1u << 16)) return 0;
  FuzzEngine& e = *w->engine;
  const std::vector<uint8_t> bytes(data, data + size);
  e.put_storage(name, &bytes);
  e.put_storage(script_name, &bytes);
  w->begin();
  GameClass* g = w->game;
  e.call(BufferControl_Set, {guest_addr(&g->battle_buffer[0]), guest_addr(name)});
  for (int32_t story = -1; story < 4; ++story)
    for (int32_t n = -1; n < 16; ++n) {
      g->story_no = story;
      e.call(BattleClass_LoadFormation, {guest_addr(&g->battle), static_cast<uint32_t>(n)});
      check(g->battle);
      if (g->battle_buffer[0].buffer.data != 0) std::abort();
      g->battle_buffer[0].useCount = 0;
    }
  const uint64_t script = guest_addr(&g->battle_script_buffer);
  e.call(BufferControl_Set, {script, guest_addr(script_name)});
  if ((e.call(BufferControl_Load, {script}) & 0xFF) != 0) {
    for (int32_t table = -1; table < 3; ++table)
      for (int32_t word = -1; word < 6; ++word)
        for (int32_t entry = -2; entry < 8; ++entry)
          e.call(BattleClass_IsBattleScriptEnabled, {guest_addr(&g->battle), static_cast<uint32_t>(table),
                                                     static_cast<uint32_t>(word), static_cast<uint32_t>(entry)});
    e.call(BufferControl_Release, {script});
  }
  e.call(BufferControl_Init, {script});
  start_scripts(e, g, bytes);
  e.end();
  return 0;
}

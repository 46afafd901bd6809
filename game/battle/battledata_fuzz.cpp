// The battle's data files as the player's game files give them: a formation
// file read through LoadFormation for a range of stories and formation
// numbers, each list checked; the same bytes as the battle-script file,
// every table, word and entry of a range asked through
// IsBattleScriptEnabled. Nothing may be read outside the file's data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/battle/battle_scene.guest.h"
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
          e.call(BattleClass_IsBattleScriptEnabled,
                 {guest_addr(&g->battle), static_cast<uint32_t>(table), static_cast<uint32_t>(word),
                  static_cast<uint32_t>(entry)});
    e.call(BufferControl_Release, {script});
  }
  e.call(BufferControl_Init, {script});
  e.end();
  return 0;
}

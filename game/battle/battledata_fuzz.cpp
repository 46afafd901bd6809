// The battle's data files as the player's game files give them: a formation
// file read through LoadFormation for a range of stories and formation
// numbers, each list checked. Nothing may be read outside the file's data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/battle/formation.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "runtime/game_object.h"
#include "tests/support/engine_fuzz.h"

namespace {

struct World {
  FuzzEngine engine;
  App* app = new App{};
  GameClass* game = new GameClass{};
  char name[16] = "formation.bin";
  World() {
    FuzzEngine::map_colour_image();
    app->game = guest_addr(game);
    game->app = guest_addr(app);
    const uint64_t app_addr = guest_addr(app);
    std::memcpy(guest_image.base + kGameClassPointer, &app_addr, sizeof app_addr);
  }
  uint64_t buffer() const { return guest_addr(&game->battle_buffer[0]); }
};

// count within 0-8, the entries past it all -1.
void check(const BattleClass& b) {
  if (b.appear_count < 0 || b.appear_count > 8) std::abort();
  for (int32_t i = b.appear_count; i < 8; ++i)
    for (int32_t v : b.appear[i])
      if (v != -1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* w = new World;
  if (size > (1u << 16)) return 0;
  FuzzEngine& e = w->engine;
  const std::vector<uint8_t> bytes(data, data + size);
  e.put_storage("formation.bin", &bytes);
  e.begin();
  e.call(BufferControl_Set, {w->buffer(), guest_addr(w->name)});
  for (int32_t story = -1; story < 4; ++story)
    for (int32_t n = -1; n < 16; ++n) {
      w->game->story_no = story;
      e.call(BattleClass_LoadFormation, {guest_addr(&w->game->battle), static_cast<uint32_t>(n)});
      check(w->game->battle);
      if (w->game->battle_buffer[0].buffer.data != 0) std::abort();
      w->game->battle_buffer[0].useCount = 0;
    }
  std::memset(&w->game->battle_buffer[0], 0, sizeof(BufferControl));
  e.end();
  return 0;
}

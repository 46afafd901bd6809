// The master data file as the player's game files give it: read by the seven
// table loaders and the story-part table into a zero-filled game object,
// from a tracked block of the file's size, as the boot load hands it over.
#include <cstring>
#include <memory>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/story_table.guest.h"
#include "game/core/top/game_class.h"
#include "support/engine_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzEngine* engine = new FuzzEngine;
  static auto* game = new GameClass{};
  if (size > (1u << 20)) return 0;
  engine->begin();
  engine->call(MALLOC_, {1});
  engine->call(setMemoryListType, {2});
  std::memset(static_cast<void*>(game), 0, sizeof(GameClass));
  const uint64_t file = engine->call(MALLOC_, {size});
  if (file != 0) {
    if (size > 0) std::memcpy(guest_ptr<uint8_t>(file), data, size);
    for (GuestFn loader : {GameClass_LoadItemData, GameClass_LoadMagicData, GameClass_LoadJobData,
                           GameClass_LoadCommandAbility, GameClass_LoadPassiveAbility, GameClass_LoadFusionData,
                           GameClass_LoadScenarioData, GameClass_LoadMonsterData})
      engine->call(loader, {guest_addr(game), file});
  }
  data_failures_clear();
  engine->end();
  return 0;
}

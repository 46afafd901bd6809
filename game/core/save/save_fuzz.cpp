// A save.bin as the player may import one: any bytes, any length, under the
// save layer's checks of the program (which hide damaged records), through
// the slot summaries at start (GameClass::LoadSaveInfo, which also formats a
// file not marked initialised), the load of the slot that byte 13 names and
// of slot 0, and the suspend record's load, on top of a fixed master data set
// of the game code's data set builder in a zero-filled game object with the
// field's flag store at its areas' capacities.
//
// After every accepted load the state must hold only indices inside the
// game's tables: the party set and item bag 0-2, party ids -1 or 0-23, item
// ids and counts in range; otherwise the target aborts.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/story_table.guest.h"
#include "game/core/save/save_record.guest.h"
#include "game/core/save/save_slots.guest.h"
#include "game/core/save/suspend_record.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "host/save_checks.h"
#include "host/save_file.h"
#include "runtime/enh_hook_game.h"
#include "support/engine_fuzz.h"
#include "support/game_fuzz.h"

namespace {

// The flag and variable sizes of the five kinds: the areas' capacities.
uint32_t flag_sizes[5] = {4, 3, 16, 16, 1};
uint32_t variable_sizes[5] = {128, 32, 80, 24, 8};

bool in(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

void check_state(const GameClass* g) {
  bool ok = in(g->party_set, 0, 2) && in(g->item_bag, 0, 2);
  for (const auto& set : g->party_ids)
    for (int32_t id : set) ok = ok && in(id, -1, 23);
  for (int b = 0; b < 3; ++b)
    for (int i = 0; i < 640; ++i) ok = ok && in(g->item_count[b][i], 0, 99) && in(g->item_list[b][i], -1, 639);
  for (const MEMBER_STATUS& m : g->members) {
    ok = ok && m.job < g->job_count && std::memchr(m.name, 0, sizeof m.name) != nullptr;
    for (int16_t e : m.equip) ok = ok && in(e, 0, 639);
    for (int j = 0; j < 20; ++j) ok = ok && in(m.job_level[j], 0, 20) && in(m.job_level_max[j], 0, 20);
  }
  for (const FieldChara& c : g->field.charas) ok = ok && in(c.slot, 0, 63);
  ok = ok && in(g->field.look_index, 0, 63);
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzEngine* engine = [] {
    auto* e = new FuzzEngine;
    FuzzEngine::map_colour_image();
    GameFuzz::flag_sizes(flag_sizes, variable_sizes);
    e->call(SetSaveDirectory);
    // The save layer's checks around the game's loads, as the program has them.
    static const EnhHookGameSeams seams = {nullptr, nullptr, nullptr, nullptr, save_read_check, save_check_slots};
    enh_hook_game_seams_set(&seams);
    return e;
  }();
  static auto* fuzz = new GameFuzz(engine);
  GameClass* game = fuzz->game;
  if (size > kSaveSize + 16) return 0;
  const std::string save = engine->folder + "/save.bin";
  engine->write(save, data, size);

  const uint64_t g = fuzz->begin();
  fuzz->load_master_data({GameClass_LoadItemData, GameClass_LoadMagicData, GameClass_LoadJobData,
                          GameClass_LoadCommandAbility, GameClass_LoadPassiveAbility, GameClass_LoadScenarioData});
  for (int i = 0; i < 24; ++i) game->members[i].id = static_cast<int8_t>(i);

  engine->call(GameClass_LoadSaveInfo, {g});
  const uint32_t named = size > kSaveLastSlotByte ? data[kSaveLastSlotByte] % 16u : 0u;
  for (uint32_t slot : {named, 0u}) {
    if ((engine->call(GameClass_LoadGameData, {g, slot}) & 0xff) != 0) check_state(game);
  }
  if ((engine->call(GameClass_LoadSuspendData, {g}) & 0xff) != 0) check_state(game);
  data_failures_clear();
  engine->end();
  // The rescue copies the formatting kept.
  for (const auto& entry : std::filesystem::directory_iterator(engine->folder))
    if (entry.path().filename().string().rfind("save.bin.rescue", 0) == 0) std::filesystem::remove(entry.path());
  return 0;
}

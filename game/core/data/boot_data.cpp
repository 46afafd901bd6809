// The master data boot load: the level table copied into the game object
// and handed to the Java side, the table loaders, the raw sections, the
// resource files, the first story part and the new game, all in memory
// list 2.
//
// Bad input (the master data and the resource files are the player's): a
// missing master data file, a header or a section outside the file's known
// extent, a section that does not end after its start, a level table whose
// entries overrun its section and a loader's read past the file are
// recorded as data failures and end the load in failure (the level table
// and the raw sections copy nothing then).
#include <cinttypes>
#include <cstdio>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/boot_data.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/data/story_data.guest.h"
#include "game/core/data/story_table.guest.h"
#include "game/core/state/level_table.h"
#include "game/core/state/new_game.guest.h"
#include "game/core/state/start_data.guest.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/jni_calls.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_object.guest.h"
#include "game/field/field_pending.guest.h"
#include "game/field/field_scene.guest.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/guest_named.h"

namespace {

using engine::call_args;
using engine::call_game_malloc;
using engine::call_memcpy;
using engine::jni_call;

constexpr int32_t kLevelWord = 32;  // header bytes: the level section and its end
constexpr int32_t kLevelEndWord = 36;
constexpr int32_t kHeaderBytes = 64;
// The raw sections: their header word, the next one their end.
constexpr int32_t kMagicLinkWord = 40;
constexpr int32_t kWeaponAnimeWord = 48;
constexpr int32_t kFieldTableWord = 56;
constexpr int32_t kBootMemoryList = 2;
// The level-cap hook's site: the level table copied, the Java call not made.
constexpr uint64_t kLevelCapSite = 0x130;
// x25 at the site: the game object's story-part words.
constexpr uint64_t kStoryWordsBase = 0x19fd8;

// The file's size, when its extent is known.
int64_t known_size(uint64_t data) {
  uint64_t begin = 0, end = 0;
  return data_extent_of(data, &begin, &end) ? static_cast<int64_t>(end - data) : INT64_MAX;
}

// The level section of the master data at `data`; false (a failure recorded)
// when it cannot be copied.
bool level_section(uint64_t data, int32_t* start, int32_t* size) {
  const int64_t file = known_size(data);
  if (kLevelEndWord + 4 > file) {
    data_failure_record("the file ends inside its header");
    return false;
  }
  const int32_t at = guest_read<int32_t>(data + kLevelWord);
  const int32_t to = guest_read<int32_t>(data + kLevelEndWord);
  char what[96];
  if (at < 0 || to <= at || to > file) {
    std::snprintf(what, sizeof what, "section %d to %d outside the file of %" PRId64 " bytes", at, to, file);
    data_failure_record(what);
    return false;
  }
  const int64_t bytes = int64_t{to} - at;
  const uint64_t p = data + static_cast<uint64_t>(at);
  const int64_t count =
      bytes >= 2 ? static_cast<int16_t>(guest_read<uint8_t>(p) << 8 | guest_read<uint8_t>(p + 1)) : -1;
  if (count < 0 || 2 + count * static_cast<int64_t>(LevelTable::kEntrySize) > bytes) {
    std::snprintf(what, sizeof what, "%" PRId64 " entries overrun the section of %" PRId64 " bytes", count, bytes);
    data_failure_record(what);
    return false;
  }
  *start = at;
  *size = static_cast<int32_t>(bytes);
  return true;
}

// The section copied into a new allocation stored in levelTable: its size,
// 0 when it could not be had.
int32_t copy_level_table(GuestFrame& frame, GuestContext* ctx, uint64_t game, uint64_t data) {
  int32_t start = 0, size = 0;
  if (!level_section(data, &start, &size)) return 0;
  const uint64_t table = call_game_malloc(frame, ctx, size);
  guest_ptr<GameClass>(game)->level_table = table;
  if (table == 0) {
    data_failure_record("no memory for the level table");
    return 0;
  }
  call_memcpy(frame, ctx, table, data + static_cast<uint64_t>(start), static_cast<uint64_t>(size));
  return size;
}

// A Java byte array of the table's bytes.
uint64_t level_table_array(GuestFrame& frame, GuestContext* ctx, uint64_t table, int32_t size) {
  const uint64_t array = jni_call(frame, ctx, engine::kJniNewByteArray, {static_cast<uint32_t>(size)});
  jni_call(frame, ctx, engine::kJniSetByteArrayRegion, {array, 0, static_cast<uint32_t>(size), table});
  return array;
}

// setupLevelTbl(array) on the activity class.
void level_table_to_java(GuestFrame& frame, GuestContext* ctx, uint64_t array) {
  const uint64_t method = engine::jni_static_method(frame, ctx, state_role(StateRole::kLevelTableMethod),
                                                    state_role(StateRole::kLevelTableSignature));
  jni_call(frame, ctx, engine::kJniCallStaticVoidMethod, {engine_activity_class(), method, array});
}

}  // namespace

// The level table alone: copied, handed to Java; true unless it could not be
// copied.
GUEST_NAMED(GameClass_SetupLevelTable, "GameClass::SetupLevelTable(char*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  DataFailureScope scope("level table");
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t size = copy_level_table(frame, ctx, ctx->x[19], guest_pointer(ctx, 1));
  if (size == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  ctx->x[20] = level_table_array(frame, ctx, guest_ptr<GameClass>(ctx->x[19])->level_table, size);
  level_table_to_java(frame, ctx, ctx->x[20]);
  guest_return_bool(ctx, true);
}

namespace {

GameClass* game_of(uint64_t game) { return guest_ptr<GameClass>(game); }

// The raw section of `word` (ending at the next word's offset) copied into a
// new allocation: its pointer, 0 when the allocation failed. A section
// outside the file or not ending after its start copies nothing and is
// recorded as a failure (the copy then counts as failed).
uint64_t copy_raw_section(GuestFrame& frame, GuestContext* ctx, uint64_t data, int32_t word) {
  const int64_t file = known_size(data);
  const int32_t at = guest_read<int32_t>(data + static_cast<uint64_t>(word));
  const int32_t to = guest_read<int32_t>(data + static_cast<uint64_t>(word) + 4);
  if (at < 0 || to <= at || to > file) {
    char what[96];
    std::snprintf(what, sizeof what, "raw section %d to %d outside the file of %" PRId64 " bytes", at, to, file);
    data_failure_record(what);
    return 0;
  }
  const int32_t size = to - at;
  const uint64_t copy = call_game_malloc(frame, ctx, size);
  if (copy != 0) call_memcpy(frame, ctx, copy, data + static_cast<uint64_t>(at), static_cast<uint64_t>(size));
  return copy;
}

// The resource file of `role` through the file manager into the local
// bytearray at `local`: false when it came back without data.
bool load_resource(GuestFrame& frame, GuestContext* ctx, uint64_t game, StateRole role, uint64_t local) {
  call_args(frame, ctx, KelFileManager_LoadFile, {game + offsetof(GameClass, file_manager), state_role(role)});
  const bytearray file = guest_bytearray_result(ctx);
  guest_write<bytearray>(local, file);
  return file.data != 0;
}

// The master data read into the game object from the file at `local`
// (already loaded): steps up to the file's release. False when the load must
// take the failure exit at once; *copies_failed when a raw copy failed.
bool read_master_data(GuestFrame& frame, GuestContext* ctx, uint64_t local, uint64_t level_site, bool* copies_failed) {
  const uint64_t game = ctx->x[19];
  const bytearray file = guest_read<bytearray>(local);
  const uint64_t data = file.data;
  data_extent_note(data, file.size);
  const size_t failures = data_failure_count();
  bool whole = false;
  *copies_failed = true;
  if (file.size >= kHeaderBytes) {
    const int32_t size = copy_level_table(frame, ctx, game, data);
    if (size != 0) {
      ctx->x[20] = level_table_array(frame, ctx, game_of(game)->level_table, size);
      ctx->x[19] = game;
      ctx->x[25] = game + kStoryWordsBase;
      HOOK_OBSERVE(ctx, tweak_level_hook, level_site);
      level_table_to_java(frame, ctx, ctx->x[20]);
      for (GuestFn loader : {GameClass_LoadItemData, GameClass_LoadMagicData, GameClass_LoadJobData,
                             GameClass_LoadCommandAbility, GameClass_LoadPassiveAbility, GameClass_LoadFusionData,
                             GameClass_LoadScenarioData, GameClass_LoadMonsterData})
        call_args(frame, ctx, loader, {game, data});
      uint64_t p = copy_raw_section(frame, ctx, data, kMagicLinkWord);
      game_of(game)->magic_link_table = p;
      if (p != 0) {
        p = copy_raw_section(frame, ctx, data, kWeaponAnimeWord);
        game_of(game)->weapon_anime_table = p;
      }
      if (p != 0) {
        p = copy_raw_section(frame, ctx, data, kFieldTableWord);
        game_of(game)->field_table = p;
      }
      *copies_failed = p == 0;
      whole = true;
    }
  } else {
    data_failure_record("the file ends inside its header");
  }
  data_extent_forget(data);
  guest_set_pointer(ctx, 0, local);
  frame.call(bytearray_free);
  return whole && data_failure_count() == failures;
}

// The seven resource files in their order; false at the first one missing.
bool load_resources(GuestFrame& frame, GuestContext* ctx, uint64_t local) {
  const uint64_t game = ctx->x[19];
  struct Entry {
    StateRole role;
    uint64_t GameClass::*field;
  };
  static constexpr Entry kFiles[] = {
      {StateRole::kLayoutFileName, &GameClass::layout_table},
      {StateRole::kFieldDataFileName, &GameClass::system_data_source},
      {StateRole::kCharaAnimeFileName, &GameClass::chara_anime_table},
      {StateRole::kFieldResource1FileName, &GameClass::field_resource1},
      {StateRole::kFieldResource2FileName, &GameClass::field_resource2},
      {StateRole::kModelFileName, &GameClass::battle_anime_pack},
      {StateRole::kEffectFileName, &GameClass::battle_effect_pack},
  };
  for (const Entry& e : kFiles) {
    if (!load_resource(frame, ctx, game, e.role, local)) return false;
    const bytearray file = guest_read<bytearray>(local);
    GameClass* g = game_of(game);
    g->*e.field = file.data;
    if (e.field == &GameClass::system_data_source) {
      g->field_data_size = file.size;
      g->field_data_owned = file.loaded ? 1 : 0;
    }
  }
  return true;
}

}  // namespace

// The whole master data in place: true at once when already loaded and not
// forced. The failure exits restore the memory-list type; a failed new game
// or field boot does not.
GUEST_NAMED(GameClass_LoadBootData, "GameClass::LoadBootData(bool)") {
  GuestFrame frame(ctx, kPlace, 64 + sizeof(bytearray), GuestSaves{}.x(19, 20, 21, 25));
  DataFailureScope scope("master data");
  ctx->x[19] = guest_pointer(ctx, 0);
  const bool force = (guest_uint(ctx, 1) & 0xff) != 0;
  const uint64_t local = frame.local(0);
  if (!force && game_of(ctx->x[19])->boot_loaded != 0) return guest_return_bool(ctx, true);
  game_of(ctx->x[19])->field.scenario_no = game_of(ctx->x[19])->story_no;
  call_args(frame, ctx, App_releaseMemoryList, {app_address(), kBootMemoryList});
  // The map index's blocks went with the list: forgotten, so that the story
  // load does not free them again.
  game_of(ctx->x[19])->map_data_index = MapDataIndex{};
  call_args(frame, ctx, App_setMemoryListType, {app_address(), kBootMemoryList});
  auto fail = [&] {
    call_args(frame, ctx, App_resetMemoryListType, {app_address()});
    guest_return_bool(ctx, false);
  };
  call_args(frame, ctx, SoundCtrlClass_ReadResourceSound, {ctx->x[19] + offsetof(GameClass, sound_ctrl)});
  if ((ctx->x[0] & 0xff) == 0) return fail();
  if (!load_resource(frame, ctx, ctx->x[19], StateRole::kMasterFileName, local)) {
    data_failure_record("no master data file");
    return fail();
  }
  bool copies_failed = false;
  if (!read_master_data(frame, ctx, local, guest_named_site(kPlace, kLevelCapSite), &copies_failed)) return fail();
  if (!load_resources(frame, ctx, local)) return fail();
  const uint64_t rates = state_role(StateRole::kDropRates);
  GameClass* g = game_of(ctx->x[19]);
  g->drop_rate0 = guest_read<int32_t>(rates);
  g->exp_rate = guest_read<int32_t>(rates + 4);
  g->money_rate = guest_read<int32_t>(rates + 8);
  g->jp_rate = guest_read<int32_t>(rates + 12);
  call_args(frame, ctx, GameClass_LoadStoryGameData, {ctx->x[19]});
  if ((ctx->x[0] & 0xff) == 0 || copies_failed) return fail();
  const uint64_t field = ctx->x[19] + offsetof(GameClass, field);
  call_args(frame, ctx, GameClass_InitGameData, {ctx->x[19]});
  call_args(frame, ctx, GameClass_ReadStartData, {ctx->x[19]});
  if ((ctx->x[0] & 0xff) == 0) {
    call_args(frame, ctx, FieldClass_FieldImageDispose, {field});
    return guest_return_bool(ctx, false);
  }
  call_args(frame, ctx, FieldClass_FieldSceneBoot, {field});
  ctx->x[21] = ctx->x[0] & 0xff;
  call_args(frame, ctx, FieldClass_FieldImageDispose, {field});
  if (ctx->x[21] == 0) return guest_return_bool(ctx, false);
  game_of(ctx->x[19])->boot_loaded = 1;
  constexpr StateRole kBattleBuffers[] = {StateRole::kBattleBuffer0Name, StateRole::kBattleBuffer1Name,
                                          StateRole::kBattleBuffer2Name};
  for (int k = 0; k < 3; ++k)
    call_args(
        frame, ctx, BufferControl_Set,
        {ctx->x[19] + offsetof(GameClass, battle_buffer) + k * sizeof(BufferControl), state_role(kBattleBuffers[k])});
  call_args(frame, ctx, App_resetMemoryListType, {app_address()});
  guest_return_bool(ctx, true);
}

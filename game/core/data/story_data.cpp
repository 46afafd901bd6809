// The story data: the map data index built from a story part's story data
// file, the data packs read through the map buffer, and the story load that
// makes a part playable.
//
// Safe forms (story files and packs are the player's): LoadStoryGameData
// returns false first for a story number outside the story table, and for a
// story file whose index does not fit it (map_index_fits), before the old
// index is freed; nothing changes then (entries that read no bytes count one
// byte each against the file). A map whose offset and size (in 64
// bits) do not lie inside its loaded pack gives null.
#include "game/core/data/story_data.h"

#include <algorithm>

#include "game/battle/battle_buffers.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/rom_reader.guest.h"
#include "game/core/data/story_data.guest.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_flags.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_args.h"
#include "runtime/guest_frame.h"
#include "runtime/libc_shims.h"

using namespace engine;

namespace {

constexpr int32_t kNameSize = 64;
constexpr int32_t kIndexListType = 2;
constexpr int32_t kSlotCount = 6;

GameClass* game_of(uint64_t g) { return guest_ptr<GameClass>(g); }
MapDataIndex& index_of(uint64_t g) { return game_of(g)->map_data_index; }
uint64_t map_buffer_addr(uint64_t g) { return g + offsetof(GameClass, map_buffer); }

int32_t width_of(int32_t code) { return code == 1 || code == 2 || code == 4 ? code : 0; }

// One value by the width-code rule at the cursor; 0 without moving for any
// other code or a closed cursor.
int32_t read_by_size(GuestFrame& frame, GuestContext* ctx, uint64_t game, int32_t code) {
  if (game_of(game)->rom_reader.rom_buffer == 0) return 0;
  switch (code) {
    case 1:
      call_args(frame, ctx, GameClass_RomReadUByte, {game});
      return static_cast<int8_t>(ctx->x[0]);
    case 2:
      call_args(frame, ctx, GameClass_RomReadShortBig, {game});
      return static_cast<int16_t>(ctx->x[0]);
    case 4:
      call_args(frame, ctx, GameClass_RomReadIntBig, {game});
      return static_cast<int32_t>(ctx->x[0]);
    default:
      return 0;
  }
}

// Step 1 of the rebuild: every group block, then the two tables.
void free_index(GuestFrame& frame, GuestContext* ctx, uint64_t game) {
  for (int32_t g = 0; g < index_of(game).groupCount; ++g) {
    const uint64_t at = index_of(game).groups + 8 * static_cast<uint64_t>(g);
    if (index_of(game).groups == 0) break;
    const uint64_t block = guest_read<uint64_t>(at);
    if (block != 0) call_game_free(frame, ctx, block);
    guest_write<uint64_t>(index_of(game).groups + 8 * static_cast<uint64_t>(g), 0);
  }
  if (index_of(game).entryCount != 0) call_game_free(frame, ctx, index_of(game).entryCount);
  index_of(game).entryCount = 0;
  if (index_of(game).groups != 0) call_game_free(frame, ctx, index_of(game).groups);
  index_of(game).groups = 0;
}

// The first entry with the id, groups and entries in order; 0 when none.
uint64_t find_map(uint64_t game, int32_t map_id) {
  const MapDataIndex& ix = index_of(game);
  if (ix.entryCount == 0 || ix.groups == 0) return 0;
  for (int32_t g = 0; g < ix.groupCount; ++g) {
    const int32_t n = guest_read<int32_t>(ix.entryCount + 4 * static_cast<uint64_t>(g));
    const uint64_t rows = guest_read<uint64_t>(ix.groups + 8 * static_cast<uint64_t>(g));
    if (n <= 0 || rows == 0) continue;
    for (int32_t i = 0; i < n; ++i) {
      const uint64_t row = guest_read<uint64_t>(rows + 8 * static_cast<uint64_t>(i));
      if (guest_read<MapDataEntry>(row).mapId == map_id) return row;
    }
  }
  return 0;
}

// A _MALLOC copy of size bytes at the cursor, which moves past them.
uint64_t copy_at_cursor(GuestFrame& frame, GuestContext* ctx, uint64_t game, int32_t size) {
  const uint64_t copy = call_game_malloc(frame, ctx, size);
  call_args(frame, ctx, GameClass_RomRead, {game, copy, static_cast<uint32_t>(size), static_cast<uint32_t>(size)});
  return copy;
}

// Steps 1-3 of the story load: false when the file is missing or its index
// does not fit it (then nothing changes).
bool load_story_map_data(GuestFrame& frame, GuestContext* ctx, uint64_t game, uint64_t name, uint64_t file) {
  call_args(frame, ctx, FormatToBuffer,
            {name, uint32_t(kNameSize), state_role(StateRole::kStoryFileFormat), uint32_t(game_of(game)->story_no)});
  call_args(frame, ctx, KelFileManager_LoadFile, {game + offsetof(GameClass, file_manager), name});
  bytearray loaded = guest_bytearray_result(ctx);
  if (loaded.data == 0) return false;
  guest_write<bytearray>(file, loaded);
  const bool fits = map_index_fits(guest_ptr<const uint8_t>(loaded.data), loaded.size, 0);
  if (fits) call_args(frame, ctx, GameClass_InitMapDataInfo, {game, loaded.data, 0});
  call_args(frame, ctx, bytearray_free, {file});
  if (!fits) return false;
  call_args(frame, ctx, BufferControl_Init, {map_buffer_addr(game)});
  return true;
}

}  // namespace

bool map_index_fits(const uint8_t* data, int64_t size, int64_t offset) {
  int64_t at = offset + 8;
  if (data == nullptr || offset < 0 || at > size) return false;
  const int32_t count_w = width_of(static_cast<int8_t>(data[offset + 4]));
  const int32_t id_w = width_of(static_cast<int8_t>(data[offset + 5]));
  const int32_t size_w = width_of(static_cast<int8_t>(data[offset + 6]));
  const int32_t groups = static_cast<int8_t>(data[offset + 7]);
  auto value = [&](int32_t w) -> int64_t {
    int64_t v = 0;
    for (int32_t k = 0; k < w; ++k) v = v << 8 | data[at + k];
    at += w;
    if (w == 1) return static_cast<int8_t>(v);
    if (w == 2) return static_cast<int16_t>(v);
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  };
  for (int32_t g = 0; g < groups; ++g) {
    if (at + count_w > size) return false;
    const int64_t n = value(count_w);
    if (n < 0 || n * (8 + 16) > INT32_MAX) return false;
    // An entry that reads no bytes counts one byte against the file, so that
    // a few bytes cannot ask for millions of rows.
    if (n * std::max(id_w + size_w, 1) > size - at) return false;
    at += n * (id_w + size_w);
  }
  return true;
}

GUEST_NAMED(GameClass_RomReadBySize, "GameClass::RomReadBySize(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_int(ctx, read_by_size(frame, ctx, guest_pointer(ctx, 0), guest_int(ctx, 1)));
}

GUEST_NAMED(GameClass_ReleaseMapDataInfo, "GameClass::ReleaseMapDataInfo()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  free_index(frame, ctx, ctx->x[19]);
  MapDataIndex& ix = index_of(ctx->x[19]);
  ix.countWidth = ix.idWidth = ix.sizeWidth = ix.groupCount = 0;
}

// Rebuilds the index from data + offset in memory list 2; the cursor stays
// set after the index.
GUEST_NAMED(GameClass_InitMapDataInfo, "GameClass::InitMapDataInfo(char*, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  const uint64_t game = ctx->x[19];
  free_index(frame, ctx, game);
  call_set_memory_type(frame, ctx, kIndexListType);
  call_args(frame, ctx, GameClass_SetRomRead, {game, ctx->x[20], ctx->x[21]});
  MapDataIndex head{};
  if (ctx->x[20] != 0) {
    call_args(frame, ctx, GameClass_RomReadSkip, {game, 4});
    int32_t* fields[] = {&head.countWidth, &head.idWidth, &head.sizeWidth, &head.groupCount};
    for (int32_t* f : fields) {
      call_args(frame, ctx, GameClass_RomReadUByte, {game});
      *f = static_cast<int8_t>(ctx->x[0]);
    }
  }
  index_of(game) = head;
  const int32_t groups = head.groupCount;
  const int32_t tables = groups > 0 ? groups : 0;
  index_of(game).entryCount = call_game_malloc(frame, ctx, arm::mul(tables, 4));
  index_of(game).groups = call_game_malloc(frame, ctx, arm::mul(tables, 8));
  for (int32_t g = 0; g < groups; ++g) {
    const int32_t n = read_by_size(frame, ctx, game, index_of(game).countWidth);
    if (index_of(game).entryCount != 0)
      guest_write<int32_t>(index_of(game).entryCount + 4 * static_cast<uint64_t>(g), n);
    call_args(frame, ctx, createArray2D, {4, static_cast<uint32_t>(n), 4});
    const uint64_t rows = guest_pointer(ctx, 0);
    if (index_of(game).groups != 0) guest_write<uint64_t>(index_of(game).groups + 8 * static_cast<uint64_t>(g), rows);
    int32_t running = 0;
    for (int32_t i = 0; rows != 0 && i < n; ++i) {
      MapDataEntry e{};
      e.pack = g;
      e.mapId = read_by_size(frame, ctx, game, index_of(game).idWidth);
      e.size = read_by_size(frame, ctx, game, index_of(game).sizeWidth);
      e.offset = running;
      running = arm::add(running, e.size);
      guest_write<MapDataEntry>(guest_read<uint64_t>(rows + 8 * static_cast<uint64_t>(i)), e);
    }
  }
  call_reset_memory_type(frame, ctx);
}

GUEST_NAMED(GameClass_GetMapDataInfo, "GameClass::GetMapDataInfo(int)") {
  guest_set_pointer(ctx, 0, find_map(guest_pointer(ctx, 0), guest_int(ctx, 1)));
}

GUEST_NAMED(GameClass_IsMapDataEnabled, "GameClass::IsMapDataEnabled(int)") {
  guest_return_bool(ctx, find_map(guest_pointer(ctx, 0), guest_int(ctx, 1)) != 0);
}

// A new copy of size bytes at buffer + base + offset (base alone without a
// buffer), in the caller's memory-list type.
GUEST_NAMED(GameClass_ReadBuffPack, "GameClass::ReadBuffPack(char*, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t buffer = guest_pointer(ctx, 1);
  const int32_t base = guest_int(ctx, 2), offset = guest_int(ctx, 3);
  ctx->x[20] = guest_uint(ctx, 4);
  call_args(frame, ctx, GameClass_SetRomRead,
            {ctx->x[19], buffer, static_cast<uint32_t>(buffer != 0 ? arm::add(base, offset) : base)});
  guest_set_pointer(ctx, 0, copy_at_cursor(frame, ctx, ctx->x[19], static_cast<int32_t>(ctx->x[20])));
}

// The map's bytes copied out of its pack, which stays in the map buffer;
// null for a map outside the index, a missing pack or an entry outside it.
GUEST_NAMED(GameClass_ReadBuffPackAndHeaderMap, "GameClass::ReadBuffPackAndHeaderMap(int)") {
  constexpr uint64_t kName = 0;
  GuestFrame frame(ctx, kPlace, 48 + kNameSize, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = find_map(ctx->x[19], guest_int(ctx, 1));
  if (ctx->x[20] == 0) {
    guest_set_pointer(ctx, 0, 0);
    return;
  }
  const uint64_t game = ctx->x[19], name = frame.local(kName);
  call_args(frame, ctx, FormatToBuffer,
            {name, uint32_t(kNameSize), state_role(StateRole::kMapPackFormat), uint32_t(game_of(game)->story_no),
             uint32_t(guest_read<MapDataEntry>(ctx->x[20]).pack)});
  const uint64_t held = game_of(game)->map_buffer.name;
  if (held == 0 || std::strcmp(guest_ptr<const char>(held), guest_ptr<const char>(name)) != 0) {
    call_args(frame, ctx, BufferControl_Release, {map_buffer_addr(game)});
    call_args(frame, ctx, BufferControl_Set, {map_buffer_addr(game), name});
  }
  call_args(frame, ctx, BufferControl_Exist, {map_buffer_addr(game)});
  if ((ctx->x[0] & 0xff) == 0) call_args(frame, ctx, BufferControl_Load, {map_buffer_addr(game)});
  call_args(frame, ctx, BufferControl_Get, {map_buffer_addr(game)});
  const bytearray pack = guest_bytearray_result(ctx);
  const MapDataEntry e = guest_read<MapDataEntry>(ctx->x[20]);
  if (pack.data == 0 || e.offset < 0 || e.size < 0 || int64_t{e.offset} + e.size > int64_t{pack.size}) {
    guest_set_pointer(ctx, 0, 0);
    return;
  }
  call_args(frame, ctx, GameClass_SetRomRead, {game, pack.data, static_cast<uint32_t>(e.offset)});
  guest_set_pointer(ctx, 0, copy_at_cursor(frame, ctx, game, e.size));
}

GUEST_NAMED(GameClass_LoadStoryMapData, "GameClass::LoadStoryMapData()") {
  constexpr uint64_t kName = 0, kFile = kNameSize;
  GuestFrame frame(ctx, kPlace, 48 + kNameSize + 16, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  guest_return_bool(ctx, load_story_map_data(frame, ctx, ctx->x[19], frame.local(kName), frame.local(kFile)));
}

// Makes the story part storyNo playable: its map index, an empty map
// buffer, its messages, the flags and variables of a new part.
GUEST_NAMED(GameClass_LoadStoryGameData, "GameClass::LoadStoryGameData()") {
  constexpr uint64_t kName = 0, kFile = kNameSize;
  GuestFrame frame(ctx, kPlace, 48 + kNameSize + 16, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t game = ctx->x[19];
  const GameClass* g = game_of(game);
  if (g->story_no < 0 || g->story_no >= g->story_count || g->story_slot == 0 ||
      !load_story_map_data(frame, ctx, game, frame.local(kName), frame.local(kFile))) {
    guest_return_bool(ctx, false);
    return;
  }
  call_args(frame, ctx, GameClass_ReadStoryMessageData, {game});
  if ((ctx->x[0] & 0xff) == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  const uint64_t field = game + offsetof(GameClass, field);
  call_args(frame, ctx, FieldClass_InitFlagAndVariableOfSelect, {field});
  call_args(frame, ctx, FieldClass_InitFlagAndVariableOfLoad, {field});
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    game_of(ctx->x[19])->field.scenario_slot = slot;
    call_args(frame, ctx, FieldClass_SetFlag, {ctx->x[19] + offsetof(GameClass, field), 1, 0, 0});
  }
  GameClass* after = game_of(ctx->x[19]);
  after->story_loaded_no = after->story_no;
  const int32_t slot = guest_read<int32_t>(after->story_slot + 4 * static_cast<uint64_t>(after->story_no));
  after->field.base_slot = slot;
  after->field.scenario_slot = slot;
  guest_return_bool(ctx, true);
}

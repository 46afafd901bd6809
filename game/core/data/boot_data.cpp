// The master data's level table: copied out of its section into the game
// object's levelTable and handed to the Java side.
//
// Bad input (the master data is the player's): a header or a section outside
// the file's known extent, a section that does not end after its start and a
// table whose entries overrun its section are recorded as data failures and
// copy nothing.
#include <cinttypes>
#include <cstdio>

#include "game/core/data/boot_data.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/state/level_table.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/jni_calls.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/guest_frame.h"

namespace {

using engine::call_game_malloc;
using engine::call_memcpy;
using engine::jni_call;

constexpr int32_t kLevelWord = 32;  // header bytes: the level section and its end
constexpr int32_t kLevelEndWord = 36;

// The level section of the master data at `data`; false (a failure recorded)
// when it cannot be copied.
bool level_section(uint64_t data, int32_t* start, int32_t* size) {
  uint64_t begin = 0, end = 0;
  const bool known = data_extent_of(data, &begin, &end);
  const int64_t file = known ? static_cast<int64_t>(end - data) : INT64_MAX;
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

// The enemies of the next battle from the game's formation data.
//
// Bad input: the header word, the table entry and the record are read only
// inside the loaded buffer (offsets checked in 64 bits); a record whose
// fixed part lies past the end leaves the list empty, and an enemy past the
// end ends the list there. A file that does not load leaves the empty list.
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/formation.guest.h"
#include "game/core/data/rom_reader.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

constexpr int64_t kRecordHead = 4;  // auto-battle flag, value, enemy count
constexpr int64_t kEnemyBytes = 7;
constexpr int32_t kListSize = 8;

// The battle's formation data: the first of the game object's battle buffers.
uint64_t formation_buffer(uint64_t game) { return game + offsetof(GameClass, battle_buffer); }

bool inside(int64_t at, int64_t bytes, int64_t size) { return at >= 0 && at + bytes <= size; }

uint32_t little32(uint64_t p) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | guest_read<uint8_t>(p + static_cast<uint64_t>(k));
  return v;
}

uint32_t read_with(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint64_t game) {
  return static_cast<uint32_t>(call_args(frame, ctx, fn, {game}));
}
int32_t read_short(GuestFrame& frame, GuestContext* ctx, uint64_t game) {
  return static_cast<int16_t>(read_with(frame, ctx, GameClass_RomReadShortBig, game));
}

// The record at `record` bytes into the data, read through the game's cursor.
void read_record(GuestFrame& frame, GuestContext* ctx, uint64_t battle, uint64_t game, uint64_t data, int64_t record,
                 int64_t size) {
  call_args(frame, ctx, GameClass_SetRomRead, {game, data, static_cast<uint32_t>(record)});
  if ((read_with(frame, ctx, GameClass_RomReadBoolean, game) & 0xFF) != 0)
    guest_ptr<BattleClass>(battle)->auto_battle = 0;
  guest_ptr<BattleClass>(battle)->script_entry = read_short(frame, ctx, game);  // the formation's value
  const int32_t k = static_cast<int32_t>(read_with(frame, ctx, GameClass_RomReadUByte, game) & 0xFF);
  for (int32_t i = 0; i < k; ++i) {
    if (!inside(record + kRecordHead + kEnemyBytes * i, kEnemyBytes, size)) break;
    const int32_t id = read_short(frame, ctx, game);
    const int32_t x = read_short(frame, ctx, game);
    const int32_t y = read_short(frame, ctx, game);
    const int32_t flags = static_cast<int32_t>(read_with(frame, ctx, GameClass_RomReadUByte, game) & 0xFF);
    BattleClass* b = guest_ptr<BattleClass>(battle);
    if (b->appear_count >= kListSize) continue;
    int32_t* e = b->appear[b->appear_count];
    e[0] = id;
    e[1] = x;
    e[2] = y;
    e[3] = flags;
    b->appear_count = arm::add(b->appear_count, 1);
  }
}

}  // namespace

GUEST_FUNCTION(BattleClass_LoadFormation, 0x3aba3c, "BattleClass::LoadFormation(int)") {
  GuestFrame frame(ctx, kOffset, 64, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = game_address();
  BattleClass* b = guest_ptr<BattleClass>(ctx->x[19]);
  std::memset(b->appear, 0xFF, sizeof b->appear);
  b->script_word = static_cast<int32_t>(ctx->x[20]);  // the formation number
  b->appear_count = 0;
  call_args(frame, ctx, BufferControl_Load, {formation_buffer(ctx->x[21])});
  call_args(frame, ctx, BufferControl_Get, {formation_buffer(ctx->x[21])});
  const bytearray data = guest_bytearray_result(ctx);
  const int64_t size = data.size;
  const int64_t story = guest_ptr<GameClass>(ctx->x[21])->story_no;
  const int64_t n = static_cast<int32_t>(ctx->x[20]);
  const int64_t word_at = 4 * (story + 1);
  if (data.data != 0 && inside(word_at, 4, size)) {
    const int64_t table = static_cast<int32_t>(little32(data.data + static_cast<uint64_t>(word_at)));
    if (inside(table + 2 * n, 2, size)) {
      const int32_t entry =
          static_cast<int16_t>(call_args(frame, ctx, GetBuffToWord, {data.data, static_cast<uint32_t>(table + 2 * n)}));
      const int64_t record = table + entry;
      if (entry != 0 && inside(record, kRecordHead, size))
        read_record(frame, ctx, ctx->x[19], ctx->x[21], data.data, record, size);
    }
  }
  call_args(frame, ctx, BufferControl_Release, {formation_buffer(ctx->x[21])});
}

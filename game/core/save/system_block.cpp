// The save file's system block (its first 64 bytes), cached in the game
// object and written back when dirty, and the game object's raw accesses to
// the save file: single bytes, ranges, and the big-endian long helpers.
//
// The cached block keeps only its data pointer: it is always 64 bytes when
// the data is there (the game object's layout leaves the block 8 bytes).
//
// Safe forms: GameClass::Save and GetSystemSave on a block that is not
// loaded yet load it first (Save) or read 0 (GetSystemSave); Save, Load and
// the range operations take only offsets inside the file (a byte outside
// reads 0 and is not written, a write outside answers false); a negative
// range size gives an empty bytearray.
#include <cstddef>

#include "game/core/save/save_io.h"
#include "game/core/save/system_block.guest.h"
#include "game/core/top/app.guest.h"

using namespace engine;
using namespace save_io;

namespace {

constexpr int32_t kBlock = static_cast<int32_t>(kSaveSystemBlockSize);

bool in_block(int32_t offset) { return offset >= 0 && offset < kBlock; }

}  // namespace

GUEST_NAMED(GameClass_InitSystemSaveBuffer, "GameClass::InitSystemSaveBuffer()") {
  constexpr uint64_t kBuffer = 0, kFile = 16;
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  if (game_of(ctx->x[19])->system_save != 0) return;
  call_args(frame, ctx, App_setMemoryListType, {game_of(ctx->x[19])->app, 1});
  const uint64_t data = new_bytes(frame, ctx, frame.local(kBuffer), kBlock);
  if (data != 0) read_range(frame, ctx, frame.local(kFile), 0, data, kBlock);
  game_of(ctx->x[19])->system_save = data;
  call_args(frame, ctx, App_resetMemoryListType, {game_of(ctx->x[19])->app});
}

GUEST_NAMED(GameClass_FlushSystemSave, "GameClass::FlushSystemSave()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  GameClass* g = game_of(ctx->x[19]);
  if (g->system_save_dirty == 0) return guest_return_bool(ctx, true);
  if (g->system_save == 0) return guest_return_bool(ctx, false);
  const bool ok = write_range(frame, ctx, ctx->x[19], 0, g->system_save, kBlock);
  if (ok) game_of(ctx->x[19])->system_save_dirty = 0;
  guest_return_bool(ctx, ok);
}

GUEST_NAMED(GameClass_SaveAndTerminate, "GameClass::SaveAndTerminate()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(GameClass_FlushSystemSave);
  guest_set_pointer(ctx, 0, ctx->x[19]);
  frame.call(GameClass_terminate);
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_Save, "GameClass::Save(int, int)") {
  constexpr uint64_t kByte = 0;  // the byte written outside the block
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2) & 0xff;
  const int32_t offset = static_cast<int32_t>(ctx->x[20]);
  const uint8_t value = static_cast<uint8_t>(ctx->x[21]);
  if (!in_block(offset)) {
    guest_write<uint8_t>(frame.local(kByte), value);
    return guest_return_bool(ctx, write_range(frame, ctx, ctx->x[19], offset, frame.local(kByte), 1));
  }
  if (game_of(ctx->x[19])->system_save == 0) {
    guest_set_pointer(ctx, 0, ctx->x[19]);
    frame.call(GameClass_InitSystemSaveBuffer);
  }
  GameClass* g = game_of(ctx->x[19]);
  if (g->system_save == 0) return guest_return_bool(ctx, false);
  const uint64_t at = g->system_save + static_cast<uint32_t>(offset);
  if (guest_read<uint8_t>(at) != value) {
    guest_write<uint8_t>(at, value);
    g->system_save_dirty = 1;
  }
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_Load, "GameClass::Load(int)") {
  constexpr uint64_t kBuffer = 0, kFile = 16;
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  const int32_t offset = static_cast<int32_t>(ctx->x[20]);
  if (in_block(offset)) {
    guest_set_pointer(ctx, 0, ctx->x[19]);
    frame.call(GameClass_InitSystemSaveBuffer);
    const uint64_t block = game_of(ctx->x[19])->system_save;
    return guest_return_word(ctx, block != 0 ? guest_read<uint8_t>(block + static_cast<uint32_t>(offset)) : 0);
  }
  const uint64_t one = read_new(frame, ctx, frame.local(kBuffer), frame.local(kFile), offset, 1);
  if (one == 0) return guest_return_word(ctx, 0);
  const uint8_t byte = guest_read<uint8_t>(one);
  free_bytes(frame, ctx, frame.local(kBuffer));
  guest_return_word(ctx, byte);
}

GUEST_NAMED(GameClass_GetSystemSave, "GameClass::GetSystemSave(int)") {
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  const int32_t n = guest_int(ctx, 1);
  guest_return_word(ctx, g->system_save != 0 && in_block(n) ? guest_read<uint8_t>(g->system_save + n) : 0);
}

GUEST_NAMED(GameClass_ReadSaveRange, "GameClass::ReadSaveRange(int, int)") {
  constexpr uint64_t kOut = 0, kFile = 16;
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_uint(ctx, 1);
  ctx->x[20] = guest_uint(ctx, 2);
  read_new(frame, ctx, frame.local(kOut), frame.local(kFile), static_cast<int32_t>(ctx->x[19]),
           static_cast<int32_t>(ctx->x[20]));
  const bytearray out = guest_read<bytearray>(frame.local(kOut));
  guest_return_bytearray(ctx, out.data, out.size, out.loaded);
}

// The bytearray arrives in x2 (data) and x3 (size and flag).
GUEST_NAMED(GameClass_WriteSaveRange, "GameClass::WriteSaveRange(int, bytearray, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const int64_t offset = guest_int(ctx, 1), start = guest_int(ctx, 4), size = guest_int(ctx, 5);
  const uint64_t data = guest_pointer(ctx, 2) + static_cast<uint64_t>(start);
  guest_return_bool(ctx, write_range(frame, ctx, guest_pointer(ctx, 0), offset, data, size));
}

GUEST_NAMED(GameClass_WriteSaveData, "GameClass::WriteSaveData(int, void*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const int64_t offset = guest_int(ctx, 1), size = guest_int(ctx, 3);
  guest_return_bool(ctx, write_range(frame, ctx, guest_pointer(ctx, 0), offset, guest_pointer(ctx, 2), size));
}

GUEST_NAMED(GameClass_GetBuffToLong, "GameClass::GetBuffToLong(char*, int)") {
  const uint64_t at = guest_pointer(ctx, 1) + static_cast<uint64_t>(static_cast<int64_t>(guest_int(ctx, 2)));
  uint32_t v = 0;
  for (uint64_t i = 0; i < 4; ++i) v = v << 8 | guest_read<uint8_t>(at + i);
  guest_return_int(ctx, static_cast<int32_t>(v));
}

GUEST_NAMED(GameClass_SetLongToBuff, "GameClass::SetLongToBuff(int, char*, int)") {
  const uint32_t v = guest_uint(ctx, 1);
  const uint64_t at = guest_pointer(ctx, 2) + static_cast<uint64_t>(static_cast<int64_t>(guest_int(ctx, 3)));
  for (uint64_t i = 0; i < 4; ++i) guest_write<uint8_t>(at + i, static_cast<uint8_t>(v >> (24 - 8 * i)));
}

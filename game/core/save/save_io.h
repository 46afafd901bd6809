// The save code's access to the save file: the whole file loaded
// (loadSaveFile) into a frame's bytearray, a range copied out of it, and
// writes at an offset through GameClass::saveData. Every access names the
// file by the game's save file name.
//
// Safe forms (a save is outside input, and the game's offsets are trusted
// nowhere): a copy takes only the bytes the loaded file holds and leaves
// zeros for the rest of the range; a write of a range outside the file's
// 260,000 bytes writes nothing and answers false (a write past the end
// would change the file's size).
#pragma once

#include <cstdint>

#include "game/core/top/game_class.h"
#include "game/core/top/game_shims.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/resource/resource_calls.h"
#include "host/save_file.h"
#include "runtime/guest_frame.h"

namespace save_io {

inline uint64_t file_name() { return top_role(TopRole::kSaveFileName); }

constexpr int32_t kItemIds = 640;  // item ids 0..639
constexpr int32_t kRecordSize = static_cast<int32_t>(kSaveRecordSize);
// Slot n's first byte in the file; slots 0..15 exist.
inline int64_t slot_offset(int32_t slot) {
  return static_cast<int64_t>(kSaveRecordsAt + kSaveRecordSize * static_cast<uint32_t>(slot));
}
inline bool slot_ok(int32_t slot) { return slot >= 0 && slot < kSaveRecordCount; }

// Big-endian fields of a record in guest memory, by byte offset.
struct Bytes {
  uint64_t at;
  uint32_t u8(size_t o) const { return guest_read<uint8_t>(at + o); }
  int32_t s8(size_t o) const { return static_cast<int8_t>(u8(o)); }
  uint32_t u16(size_t o) const { return u8(o) << 8 | u8(o + 1); }
  int32_t s16(size_t o) const { return static_cast<int16_t>(u16(o)); }
  uint32_t u32(size_t o) const { return u16(o) << 16 | u16(o + 2); }
  void put8(size_t o, uint32_t v) const { guest_write<uint8_t>(at + o, static_cast<uint8_t>(v)); }
  void put16(size_t o, uint32_t v) const {
    put8(o, v >> 8);
    put8(o + 1, v);
  }
  void put32(size_t o, uint32_t v) const {
    put16(o, v >> 16);
    put16(o + 2, v);
  }
};
inline GameClass* game_of(uint64_t self) { return guest_ptr<GameClass>(self); }

// A new bytearray of n bytes (current memory-list type) into the 16 bytes at
// `out`; its data, 0 when it could not be allocated (or n is negative).
inline uint64_t new_bytes(GuestFrame& frame, GuestContext* ctx, uint64_t out, int32_t n) {
  guest_write<bytearray>(out, bytearray{});
  if (n < 0) return 0;
  engine::call_args(frame, ctx, bytearray_new_byte, {out, static_cast<uint32_t>(n)});
  return guest_read<bytearray>(out).data;
}
inline void free_bytes(GuestFrame& frame, GuestContext* ctx, uint64_t array) {
  guest_set_pointer(ctx, 0, array);
  frame.call(bytearray_free);
}

// `size` bytes from `offset` of the whole save file into dst, through the
// bytearray at `file` (16 bytes of the caller's frame, freed again). The
// bytes past the end of a short file (or before its start) are zero.
inline void read_range(GuestFrame& frame, GuestContext* ctx, uint64_t file, int64_t offset, uint64_t dst,
                       int64_t size) {
  guest_set_pointer(ctx, 0, file_name());
  frame.call(loadSaveFile);
  guest_write<bytearray>(file, guest_bytearray_result(ctx));
  const bytearray loaded = guest_read<bytearray>(file);
  if (size > 0) {
    const int64_t have = loaded.data != 0 ? loaded.size : 0;
    const int64_t from = offset < 0 ? 0 : offset, to = offset + size < have ? offset + size : have;
    engine::call_memset(frame, ctx, dst, 0, static_cast<uint64_t>(size));
    if (to > from)
      engine::call_memcpy(frame, ctx, dst + static_cast<uint64_t>(from - offset),
                          loaded.data + static_cast<uint64_t>(from), static_cast<uint64_t>(to - from));
  }
  free_bytes(frame, ctx, file);
}

// A new bytearray at `out` (current memory-list type) holding `size` bytes
// from `offset` of the file (through the bytearray at `file`); its data, 0
// when it could not be allocated.
inline uint64_t read_new(GuestFrame& frame, GuestContext* ctx, uint64_t out, uint64_t file, int64_t offset,
                         int32_t size) {
  const uint64_t data = new_bytes(frame, ctx, out, size);
  if (data != 0) read_range(frame, ctx, file, offset, data, size);
  return data;
}

// GameClass::saveData of `size` bytes at `offset` of the save file; false
// without writing for a range outside the file.
inline bool write_range(GuestFrame& frame, GuestContext* ctx, uint64_t self, int64_t offset, uint64_t data,
                        int64_t size) {
  if (offset < 0 || size < 0 || offset + size > static_cast<int64_t>(kSaveSize)) return false;
  return (engine::call_args(frame, ctx, GameClass_saveData,
                            {self, file_name(), static_cast<uint64_t>(offset), data, static_cast<uint64_t>(size)}) &
          0xff) != 0;
}

// What every save of the game notes first: bit 0 of saveFlags cleared, the
// story part's bit (storyNo modulo 32) set in storySaveBits.
inline void note_save(GameClass* g) {
  g->save_flags &= ~1;
  g->story_save_bits |= static_cast<int32_t>(1u << (static_cast<uint32_t>(g->story_no) & 31));
}

}  // namespace save_io

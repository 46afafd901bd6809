// The loaders' side of the game object's cursor: its calls made from a
// loader's guest frame, with the game object in x19 and the file in x20
// across them, and the bounds of a table's section.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "game/core/data/rom_reader.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "runtime/guest_frame.h"

inline GameClass* game_of(uint64_t game) { return guest_ptr<GameClass>(game); }

// The preserved registers a loader's frame saves.
constexpr GuestSaves kLoaderSaves = GuestSaves{}.x(19, 20, 21, 22);

// A table load: the cursor's calls made from the loader's frame (which saves
// kLoaderSaves), the game object (x0 at entry) in x19 and the file (x1) in
// x20 across them.
class TableReader {
 public:
  TableReader(GuestFrame& frame, GuestContext* ctx) : frame_(frame), ctx_(ctx) {
    ctx->x[19] = guest_pointer(ctx, 0);
    ctx->x[20] = guest_pointer(ctx, 1);
  }

  uint64_t game() const { return ctx_->x[19]; }
  uint64_t file() const { return ctx_->x[20]; }
  GameClass* g() const { return game_of(game()); }

  uint32_t ubyte() { return read(GameClass_RomReadUByte); }
  int32_t sbyte() { return static_cast<int8_t>(read(GameClass_RomReadByte)); }
  uint32_t short_big() { return read(GameClass_RomReadShortBig); }
  uint32_t int_big() { return read(GameClass_RomReadIntBig); }
  // The 16-bit value and the byte after it as bits 16..23.
  uint32_t int24() {
    const uint32_t low = short_big();
    return low | ubyte() << 16;
  }
  void skip(int32_t n) {
    guest_set_pointer(ctx_, 0, game());
    guest_set_word(ctx_, 1, static_cast<uint32_t>(n));
    frame_.call(GameClass_RomReadSkip);
  }
  void skip_texts(int n) {
    for (int i = 0; i < n; ++i) skip(static_cast<int32_t>(ubyte()));
  }
  bool overrun() const { return rom_reader_overrun(game()); }

  // Sets the cursor on the section of header byte `header` and reads its
  // count; false (a failure recorded, the cursor closed as the loader would
  // leave it) when the header or the section lies outside the file's known
  // extent.
  bool open(int32_t header, int32_t* count) {
    *count = 0;
    if (!seek(header, 2)) return false;
    *count = static_cast<int16_t>(short_big());
    return true;
  }
  // Sets the cursor on the section of header byte `header`, which must hold
  // `need` bytes inside the file's known extent; false as for open.
  bool seek(int32_t header, int64_t need) {
    uint64_t begin = 0, end = 0;
    const bool known = data_extent_of(file(), &begin, &end);
    const int64_t size = known ? static_cast<int64_t>(end - file()) : 0;
    if (known && header + 4 > size) {
      data_failure_record("the file ends inside its header");
      close();
      return false;
    }
    const int32_t at = guest_read<int32_t>(file() + static_cast<uint64_t>(header));
    if (known && (at < 0 || at + need > size)) {
      char what[96];
      std::snprintf(what, sizeof what, "section offset %d outside the file of %" PRId64 " bytes", at, size);
      data_failure_record(what);
      close();
      return false;
    }
    guest_set_pointer(ctx_, 0, game());
    guest_set_pointer(ctx_, 1, file());
    guest_set_word(ctx_, 2, static_cast<uint32_t>(at));
    frame_.call(GameClass_SetRomRead);
    return true;
  }
  void close() {
    guest_set_pointer(ctx_, 0, game());
    frame_.call(GameClass_CloseRomRead);
  }
  // A zero-filled table of count records of `size` bytes; 0 (a failure
  // recorded) when it cannot be had.
  uint64_t allocate(int32_t count, uint64_t size) {
    const uint64_t bytes = count > 0 ? static_cast<uint64_t>(count) * size : 0;
    guest_set_word(ctx_, 0, static_cast<uint32_t>(bytes));
    frame_.call(MALLOC_);
    const uint64_t table = guest_pointer(ctx_, 0);
    if (table == 0) {
      char what[96];
      std::snprintf(what, sizeof what, "no memory for %d records of %" PRIu64 " bytes", count, size);
      data_failure_record(what);
    }
    return table;
  }

 private:
  uint32_t read(GuestFn fn) {
    guest_set_pointer(ctx_, 0, game());
    frame_.call(fn);
    return guest_uint(ctx_, 0);
  }

  GuestFrame& frame_;
  GuestContext* ctx_;
};

// Where a blob handed to a binding ends when it is the data of a live tracked
// game allocation, and the range test of its tables: the extent the scene
// bindings check outside input against.
#pragma once

#include <cstdint>

#include "game/engine/platform/memory_lists.h"
#include "runtime/guest.h"

// The end of the tracked game allocation whose data `buffer` is, or 0. Only
// a live tracked block's header is read: the bytes in front of any other
// buffer belong to something else, or to nothing. That header lies in the
// block's own live allocation, so it is read without a probe; the size it
// holds is bounded by the size the block was made with, so a header the game
// overwrote never reaches past the allocation.
inline uint64_t tracked_block_end(uint64_t buffer) {
  int32_t made = 0;
  if (buffer < kMemoryBlockHeaderSize || !memory_block_tracked(buffer, &made)) return 0;
  const MemoryBlockHeader h = guest_read<MemoryBlockHeader>(buffer - kMemoryBlockHeaderSize);
  if (h.data != buffer || h.size < 0 || made < 0) return 0;
  return buffer + static_cast<uint64_t>(h.size < made ? h.size : made);
}

// Whether `count` records of `size` bytes from record `first` of the table at
// `table` lie inside [begin, end); nothing to hold always does.
inline bool records_inside(uint64_t begin, uint64_t end, uint64_t table, int64_t first, int64_t count, uint64_t size) {
  if (count <= 0) return true;
  if (first < 0 || table < begin || table > end) return false;
  const uint64_t room = (end - table) / size;
  return static_cast<uint64_t>(first) <= room && static_cast<uint64_t>(count) <= room - static_cast<uint64_t>(first);
}

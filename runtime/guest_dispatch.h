// The dispatcher's index over its function and import maps: the answer of
// guest_find_function without searching.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "runtime/guest.h"

// Function starts: the code range from the first start to the last, in slots
// of the starts' common alignment (4 bytes for the game's code), as a bitmap
// with the map index of the chunk's first start for every 32 slots; a start's
// record is that index plus the starts before it in its chunk. About 8 bytes
// per 128 bytes of code.
//
// Import stubs: a table over the stub range, in slots of the stubs' common
// alignment (16 bytes for the game's stubs), holding the index of the first
// record at each slot. 4 bytes per slot.
//
// A function map that is out of order or holds one start twice, and a map
// too sparse for a table of reasonable size, is searched as guest_find_function
// searches it instead. The index keeps the maps' pointers: they must outlive it.
class GuestDispatchIndex {
 public:
  explicit GuestDispatchIndex(const GuestDispatchMaps& maps);

  // guest_find_function(maps..., off).
  [[gnu::always_inline]] GuestFn find(uint64_t off) const {
    if (const GuestFunctionEntry* e = find_start(off)) return e->fn;
    return find_stub(off);
  }

  // The record of the function starting at off, when the function map is
  // indexed (null otherwise: find answers then).
  [[gnu::always_inline]] const GuestFunctionEntry* find_start(uint64_t off) const {
    // Rotating the distance moves bits below the alignment to the top, so one
    // comparison rejects both offsets outside the range and misaligned ones.
    const uint64_t slot = std::rotr(off - fn_first_, static_cast<int>(fn_shift_));
    if (slot > fn_last_slot_) return nullptr;
    const Chunk chunk = fn_chunks_[slot >> 5];
    const uint32_t bit = uint32_t{1} << (slot & 31);
    if ((chunk.mask & bit) == 0) return nullptr;
    return &functions_[chunk.base + popcount(chunk.mask & (bit - 1))];
  }

  const GuestDispatchMaps& maps() const { return maps_; }
  // Whether each map goes through its table (or is searched).
  bool functions_indexed() const { return functions_indexed_; }
  bool imports_indexed() const { return imports_indexed_; }
  // Memory of the tables.
  uint64_t table_bytes() const {
    return fn_chunk_table_.size() * sizeof(Chunk) + stub_slot_table_.size() * sizeof(uint32_t);
  }

 private:
  struct Chunk {
    uint32_t base;  // map index of the chunk's first start
    uint32_t mask;  // bit n: a start at the chunk's slot n
  };
  // What an empty or searched map's lookups read: slot 0, holding nothing.
  static constexpr Chunk kNoChunk[1] = {{0, 0}};
  static constexpr uint32_t kNoStub[1] = {0};

  static uint32_t popcount(uint32_t x) {
#ifdef __POPCNT__
    return static_cast<uint32_t>(__builtin_popcount(x));
#else
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0fu;
    return (x * 0x01010101u) >> 24;
#endif
  }

  // No function start at off: a searched function map, then the stubs.
  [[gnu::always_inline]] GuestFn find_stub(uint64_t off) const {
    if (!functions_indexed_) [[unlikely]]
      return search(off);
    const uint64_t slot = std::rotr(off - stub_first_, static_cast<int>(stub_shift_));
    if (slot <= stub_last_slot_) {
      const uint32_t record = stub_slots_[slot];
      if (record != 0) return imports_[record - 1].fn;
    }
    if (!imports_indexed_) [[unlikely]]
      return search(off);
    return nullptr;
  }

  void index_functions();
  void index_imports();
  // guest_find_function over the maps.
  GuestFn search(uint64_t off) const;

  // What a lookup reads first, together.
  uint64_t fn_first_ = 0;
  uint64_t fn_last_slot_ = 0;
  const Chunk* fn_chunks_ = kNoChunk;
  const GuestFunctionEntry* functions_ = nullptr;
  unsigned fn_shift_ = 0;
  unsigned stub_shift_ = 0;
  uint64_t stub_first_ = 0;
  uint64_t stub_last_slot_ = 0;
  const uint32_t* stub_slots_ = kNoStub;  // record index + 1, 0 for none
  const GuestImportEntry* imports_ = nullptr;
  bool functions_indexed_ = false;
  bool imports_indexed_ = false;

  GuestDispatchMaps maps_;
  std::vector<Chunk> fn_chunk_table_;
  std::vector<uint32_t> stub_slot_table_;
};

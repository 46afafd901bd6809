// The dispatcher's index over its function and import maps and the table of
// functions the loaded library placed by name: the answer of
// guest_find_function without searching.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "runtime/guest.h"

// Each map gets a dense table over its offsets, from the lowest to the
// highest, in slots of the offsets' common alignment (4 bytes for the game's
// function starts, 16 for its stubs). A slot holds the index + 1 of the first
// record at its offset, 0 for none: 2 bytes per slot, about 490 KiB for the
// game's code and 4 KiB for its stubs. The records' host functions are copied
// into arrays of their own (8 bytes each, 30 and 15 KiB for the game's), which
// stay in the cache better than the records.
//
// The placed functions (sorted by offset, none at a function map's offset)
// get a table of the same kind, looked up after the function map and before
// the stubs.
//
// A function map out of order (where the binary search has no single answer),
// a map of more than 65,535 records and one too sparse for a table of
// kMaxTableBytes is searched as guest_find_function searches it instead (and
// the placed and import maps with a searched function map); such maps must
// outlive the index.
class GuestDispatchIndex {
 public:
  // The largest table built: slots for 8 MiB of code at 4-byte alignment.
  static constexpr uint64_t kMaxTableBytes = 4ull << 20;

  explicit GuestDispatchIndex(const GuestDispatchMaps& maps, const GuestFunctionEntry* placed = nullptr,
                              uint64_t placed_count = 0);

  // guest_find_function(maps.functions..., placed..., maps.imports..., off).
  GuestFn find(uint64_t off) const {
    if (uint32_t record = start_record(off)) return start_fn(record);
    if (uint32_t record = placed_record(off)) return placed_fn(record);
    if (uint32_t record = stub_record(off)) return stub_fn(record);
    return functions_indexed_ && placed_indexed_ && imports_indexed_ ? nullptr : search(off);
  }

  // Index + 1 of the function map's record for the function starting at off,
  // or 0 (as well when the map is searched).
  [[gnu::always_inline]] uint32_t start_record(uint64_t off) const { return starts_.record(off); }
  // Index + 1 of the placed function at off, or 0 (as well when a map is
  // searched). Only for an offset without a function start.
  [[gnu::always_inline]] uint32_t placed_record(uint64_t off) const { return placed_.record(off); }
  // Index + 1 of the import map's first record for the stub at off, or 0 (as
  // well when a map is searched). Only for an offset without a function
  // start or placed function.
  [[gnu::always_inline]] uint32_t stub_record(uint64_t off) const { return stubs_.record(off); }
  // The host functions of records start_record, placed_record and stub_record name.
  [[gnu::always_inline]] GuestFn start_fn(uint32_t record) const { return starts_.fns[record - 1]; }
  [[gnu::always_inline]] GuestFn placed_fn(uint32_t record) const { return placed_.fns[record - 1]; }
  [[gnu::always_inline]] GuestFn stub_fn(uint32_t record) const { return stubs_.fns[record - 1]; }

  // Whether each map goes through its table (or is searched).
  bool functions_indexed() const { return functions_indexed_; }
  bool placed_indexed() const { return placed_indexed_; }
  bool imports_indexed() const { return imports_indexed_; }
  // Memory of the tables.
  uint64_t table_bytes() const {
    return (start_slots_.size() + placed_slots_.size() + stub_slots_.size()) * sizeof(uint16_t) +
           (start_fns_.size() + placed_fns_.size() + stub_fns_.size()) * sizeof(GuestFn);
  }

 private:
  static constexpr uint16_t kNoSlot[1] = {0};

  struct SlotTable {
    uint64_t first = 0;  // offset of slot 0
    uint64_t last_slot = 0;
    int shift = 0;  // log2 of the slot size
    const uint16_t* slots = kNoSlot;
    const GuestFn* fns = nullptr;  // the host function of each record

    // Index + 1 of the first record at off, or 0.
    [[gnu::always_inline]] uint32_t record(uint64_t off) const {
      // Rotating the distance moves bits below the alignment to the top, so
      // one comparison rejects offsets outside the range and misaligned ones.
      const uint64_t slot = std::rotr(off - first, shift);
      return slot <= last_slot ? slots[slot] : 0;
    }
  };

  // Fills table, slots and fns for `count` records (with .offset and .fn);
  // false when the map is too large or too sparse.
  template <typename Entry>
  static bool build(SlotTable& table, std::vector<uint16_t>& slots, std::vector<GuestFn>& fns, const Entry* records,
                    uint64_t count);
  // guest_find_function over the maps.
  GuestFn search(uint64_t off) const;

  // What a lookup reads, together.
  SlotTable starts_;
  SlotTable placed_;
  SlotTable stubs_;
  bool functions_indexed_ = false;
  bool placed_indexed_ = false;
  bool imports_indexed_ = false;

  GuestDispatchMaps maps_;
  const GuestFunctionEntry* placed_map_;
  uint64_t placed_count_;
  std::vector<uint16_t> start_slots_, placed_slots_, stub_slots_;
  std::vector<GuestFn> start_fns_, placed_fns_, stub_fns_;
};

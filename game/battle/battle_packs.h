// The battle's two-level data packs (the effect pack and the battle animation
// pack): a s32 count, then s32 offsets of its records from its start; each
// record again a count and offsets from the record's start. Words are in the
// machine's own order.
//
// Safe form: a pack that is the data of a live tracked game allocation has a
// known end; its counts, record offsets and entry offsets are then checked in
// 64 bits against it (an index at or past its count, an offset that is
// negative or leads outside, is out of range). A pack outside the memory
// lists is read as the game reads it.
#pragma once

#include <cstdint>

#include "game/engine/scene/tracked_block.h"
#include "runtime/guest.h"

namespace battle {

struct PackEntry {
  bool found;
  uint64_t record;    // the record's start (group, effect or section)
  int32_t offset;     // the entry's offset from the record's start
  int64_t from_pack;  // the entry's offset from the pack's start
  uint64_t end;       // the pack's end, 0 when not known
};

// Whether n bytes at `at` lie inside [begin, end) (end 0: not known, inside).
inline bool pack_holds(uint64_t begin, uint64_t end, uint64_t at, uint64_t n) {
  if (end == 0) return true;
  return at >= begin && at <= end && n <= end - at;
}

// How the counts bound the indexes: always (the effect pack's lookups), only
// where the pack's end is known (a lookup the game makes without tests), or
// never.
enum class Counts { kTested, kTestedWhenBounded, kUntested };

// Record `r` of the pack and entry `e` of that record.
inline PackEntry pack_entry(uint64_t pack, int32_t r, int32_t e, Counts counts) {
  PackEntry out{false, 0, 0, 0, 0};
  if (pack == 0 || r < 0 || e < 0) return out;
  const uint64_t end = tracked_block_end(pack);
  const bool counted = counts == Counts::kTested || (counts == Counts::kTestedWhenBounded && end != 0);
  const uint64_t r_word = pack + 4 + 4 * static_cast<uint64_t>(r);
  if (!pack_holds(pack, end, pack, 4)) return out;
  if (counted && r >= guest_read<int32_t>(pack)) return out;
  if (!pack_holds(pack, end, r_word, 4)) return out;
  const int32_t r_off = guest_read<int32_t>(r_word);
  if (end != 0 && r_off < 0) return out;
  const uint64_t record = pack + static_cast<uint64_t>(static_cast<int64_t>(r_off));
  if (!pack_holds(pack, end, record, 4)) return out;
  if (counted && e >= guest_read<int32_t>(record)) return out;
  const uint64_t e_word = record + 4 + 4 * static_cast<uint64_t>(e);
  if (!pack_holds(pack, end, e_word, 4)) return out;
  const int32_t e_off = guest_read<int32_t>(e_word);
  const int64_t from_pack = static_cast<int64_t>(r_off) + e_off;
  if (end != 0 && (e_off < 0 || from_pack < 0 || static_cast<uint64_t>(from_pack) >= end - pack)) return out;
  return {true, record, e_off, from_pack, end};
}

// The buffer and offset a binding takes for the entry: the pack itself with
// the whole offset when its end is known (the binding then checks the blob
// against the allocation), else the record and the entry's own offset.
inline void binding_of(uint64_t pack, const PackEntry& p, uint64_t* buffer, int32_t* offset) {
  if (p.end != 0) {
    *buffer = pack;
    *offset = static_cast<int32_t>(p.from_pack);
  } else {
    *buffer = p.record;
    *offset = p.offset;
  }
}

}  // namespace battle

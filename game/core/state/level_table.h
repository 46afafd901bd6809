// The level table as the master data holds it, read in place: a big-endian
// 16-bit entry count, then 9-byte entries {hp s16, mp s16, stat u8, exp u32},
// all big-endian; entry L describes level L + 1. Reads stay inside the
// table: its count, and the tracked block it lives in when it is one. The
// host's extended table holds more entries than its count word says
// (runtime/rule_limits.h).
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/engine/scene/tracked_block.h"
#include "runtime/guest_access.h"
#include "runtime/rule_limits.h"

struct LevelEntry {
  int32_t hp = 0, mp = 0, stat = 0;
  uint32_t exp = 0;
};

class LevelTable {
 public:
  static constexpr uint64_t kEntrySize = 9;

  explicit LevelTable(uint64_t table) : table_(table) {
    if (table == 0) return;
    int64_t n = static_cast<int16_t>(be16(table));
    const uint64_t end = tracked_block_end(table);
    if (const int32_t extended = rule_level_table_extension(table); extended > 0)
      n = extended;
    else if (end != 0)
      n = std::min<int64_t>(n, end >= table + 2 ? static_cast<int64_t>((end - table - 2) / kEntrySize) : 0);
    count_ = static_cast<int32_t>(std::max<int64_t>(n, 0));
  }
  int32_t count() const { return count_; }
  // Entry L; zeros outside the table.
  LevelEntry entry(int32_t level) const {
    LevelEntry e;
    if (level < 0 || level >= count_) return e;
    const uint64_t at = table_ + 2 + kEntrySize * static_cast<uint64_t>(level);
    e.hp = static_cast<int16_t>(be16(at));
    e.mp = static_cast<int16_t>(be16(at + 2));
    e.stat = guest_read<uint8_t>(at + 4);
    e.exp = static_cast<uint32_t>(be16(at + 5)) << 16 | be16(at + 7);
    return e;
  }
  uint32_t exp(int32_t level) const { return entry(level).exp; }

 private:
  static uint16_t be16(uint64_t at) {
    return static_cast<uint16_t>(guest_read<uint8_t>(at) << 8 | guest_read<uint8_t>(at + 1));
  }
  uint64_t table_ = 0;
  int32_t count_ = 0;
};

// The level table of both games and its extension to level 255.
#pragma once

#include <cstdint>

// The game's table: a big-endian u16 count, then 9-byte entries {i16 HP,
// i16 MP, u8 stat, u32 EXP}, big-endian; 99 entries.
constexpr uint64_t kLevelTableBytes = 893;
constexpr int32_t kLevelTableLevels = 99;
// The extended block: the game's bytes, then levels 100 to 255, zero-filled
// to its size. Its count word keeps the game's 99.
constexpr uint64_t kLevelTableExtBytes = 2311;
constexpr int32_t kLevelTableExtLevels = 255;

struct TweakLevelEntry {
  int32_t hp, mp, stat;
  int64_t exp;
};
// Entry `index` (level index + 1) of a table.
TweakLevelEntry tweak_level_entry(const uint8_t* table, int index);

// Builds the extended table into the kLevelTableExtBytes at `dst` from the
// game's kLevelTableBytes at `src`: each column continued at the rate it grew
// from level 90 to 99.
void tweak_level_table_build(uint8_t* dst, const uint8_t* src);

// The level cap above 99: the extended level table and its level-cap hook
// (tweak_level_hook, enhance/hook_dispatchers.h).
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

// Builds the extended table into the kLevelTableExtBytes at `dst` from the
// game's kLevelTableBytes at `src`: each column continued at the rate it grew
// from level 90 to 99.
void tweak_level_table_build(uint8_t* dst, const uint8_t* src);

// Forgets the logged-once flags and the extended blocks made (tests; the
// blocks stay allocated).
void tweak_level_reset_for_tests();

// KelAnmData, the binding of one animation data blob (little-endian): the
// header's six tables and the counts of its info record.
#pragma once

#include <cstddef>
#include <cstdint>

struct KelAnmData {
  uint64_t data;  // the blob, 0 = nothing bound
  int32_t anime_count;
  int32_t part_count;
  int32_t texture_count;
  bool texel_inset;  // cells drawn from their rectangle moved in by half a texel
  uint8_t pad[3];
  uint64_t texture_table;  // info record + 8: 4-byte entries
  uint64_t part_table;     // 10-byte part records
  uint64_t anime_table;    // 16-byte animation records
  uint64_t loop_table;     // 6-byte loop records
  uint64_t frame_table;    // 8-byte frame records
  uint64_t cell_table;     // 20-byte cell records
};
static_assert(offsetof(KelAnmData, anime_count) == 8);
static_assert(offsetof(KelAnmData, texel_inset) == 20);
static_assert(offsetof(KelAnmData, texture_table) == 24);
static_assert(offsetof(KelAnmData, cell_table) == 64);
static_assert(sizeof(KelAnmData) == 72);

// The blob's records.
namespace anm_blob {
constexpr uint64_t kHeaderSize = 24, kInfoSize = 8, kTextureRefSize = 4, kPartSize = 10, kAnimeSize = 16, kLoopSize = 6,
                   kFrameSize = 8, kCellSize = 20;
// Header words: offsets of the tables.
enum : int { kInfo, kParts, kAnimes, kLoops, kFrames, kCells };
}  // namespace anm_blob

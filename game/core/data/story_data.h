// The map data index of the loaded story part: per data pack (group), the
// maps it holds, their sizes and where they lie in the pack.
#pragma once

#include <cstddef>
#include <cstdint>

struct MapDataEntry {
  int32_t pack;  // the group's index: the data pack number
  int32_t mapId;
  int32_t size;    // bytes
  int32_t offset;  // byte offset in the pack
};
static_assert(sizeof(MapDataEntry) == 16);

struct MapDataIndex {
  int32_t countWidth;  // width codes of the entry counts, map ids and sizes
  int32_t idWidth;
  int32_t sizeWidth;
  int32_t groupCount;
  uint64_t entryCount;  // s32[groupCount]
  uint64_t groups;      // MapDataEntry**[groupCount]: createArray2D rows, one block per group
};
static_assert(offsetof(MapDataIndex, groupCount) == 12);
static_assert(offsetof(MapDataIndex, entryCount) == 16);
static_assert(offsetof(MapDataIndex, groups) == 24);
static_assert(sizeof(MapDataIndex) == 32);

// Whether the index at data + offset (size bytes in all) can be read whole
// inside the data and its tables fit the allocator: every count, id and size
// inside the data, no count below 0, every block size within an int.
bool map_index_fits(const uint8_t* data, int64_t size, int64_t offset);

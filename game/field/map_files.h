// The map's files: a map pack entry (its map info and event section) and
// the chip attribute file, with the bounds the loaders check them against.
#pragma once

#include <cstdint>

// Whether a map pack entry of `size` bytes can be read whole: the event
// section offset, the map info with its layers (width and height at least 1
// when there are layers), chip images, rules and zones, and every event
// with its lines, inside the entry.
// Where the far background's and the layer animation's flag bytes lie.
struct MapEntryPlaces {
  int64_t far = -1;
  int64_t bg_anime = -1;
};
bool map_entry_fits(const uint8_t* entry, int64_t size, MapEntryPlaces* places = nullptr);

// Where the block of chip image `id` lies in an attribute file of `size`
// bytes and how many rows it gives (its count clamped to 0-256); false when
// the offset entry, the block or its trailer lies outside the file.
bool chip_block_fits(const uint8_t* file, int64_t size, int32_t id, int64_t* block, int32_t* rows);

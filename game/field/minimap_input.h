// The minimap fuzzer's input, shared by the target and its seeds' driver:
// a header, the chip kinds, the system data buffer's bytes from 160, then
// the cells of layer 0 (u16, little-endian; zeros past the input's end).
#pragma once

#include <cstddef>
#include <cstdint>

namespace minimap_input {

struct Header {
  uint8_t width, height;  // cells, each below 80
  uint8_t flags;          // kFlag* bits
  uint8_t look_x, look_y;
  uint8_t opacity;
  uint8_t record_extra;  // the system record is 160 + this many bytes long
  uint8_t frame;         // the field's frame counter
};
static_assert(sizeof(Header) == 8);

constexpr uint8_t kLoopX = 1, kLoopY = 2, kNoCells = 4, kRightSide = 8, kNoPage1 = 16, kNoLayers = 32;
constexpr int kKinds = 16;         // s32 minimap kinds of chip rows 0-15 of each page
constexpr int kSystemFrom = 160;   // the first system byte the input gives
constexpr int kSystemBytes = 160;  // bytes 160 to 319
constexpr size_t kCellsAt = sizeof(Header) + 4 * kKinds + kSystemBytes;

}  // namespace minimap_input

// The loaded map's records inside FieldClass: its layers, chip image slots,
// chip attribute headers and rows, encounter zones and the per-layer scroll
// records.
#pragma once

#include <cstddef>
#include <cstdint>

// One map layer (an array of them, one per layer).
struct FieldMapLayer {
  uint8_t has_cells;
  uint8_t has_byte_map;
  uint8_t has_attributes;
  uint8_t loop_x;
  uint8_t loop_y;
  uint8_t pad5[3];
  int32_t rate_x;  // scroll rate in sixteenths of the view's scroll
  int32_t rate_y;
  uint64_t cells;     // u16[width * height] chip ids, null without cells
  uint64_t byte_map;  // u8[width * height], null unless cells and byte map
  uint64_t floors;    // u8[width * height] attribute bytes, null unless cells and attributes
};
static_assert(offsetof(FieldMapLayer, has_attributes) == 2);
static_assert(offsetof(FieldMapLayer, loop_x) == 3);
static_assert(offsetof(FieldMapLayer, loop_y) == 4);
static_assert(offsetof(FieldMapLayer, rate_x) == 8);
static_assert(offsetof(FieldMapLayer, rate_y) == 12);
static_assert(offsetof(FieldMapLayer, cells) == 16);
static_assert(offsetof(FieldMapLayer, byte_map) == 24);
static_assert(offsetof(FieldMapLayer, floors) == 32);
static_assert(sizeof(FieldMapLayer) == 40);

// The trailer of a chip image's attribute block and its row count.
struct FieldChipAttributeHeader {
  int32_t trailer0;
  int32_t trailer1_low;   // low five bits of trailer byte 1
  int32_t trailer1_high;  // bits 5-6 of trailer byte 1
  int32_t rows;
};
static_assert(sizeof(FieldChipAttributeHeader) == 16);

// A chip attribute row: 11 ints, 256 rows per chip image slot.
enum FieldChipAttributeInt : int {
  kChipBase = 0,      // slot * 256 + row: an animated chip shows base + frame
  kChipPass = 1,      // pass bits
  kChipFloor = 2,     // floor attribute bits
  kChipAnimated = 3,  // 1: the chip animates
  kChipMode = 4,      // 0 loop, 1 back and forth, else still
  kChipFrames = 5,
  kChipSpeed = 6,  // speed index: the system record's byte 145 + index
  kChipField7 = 7,
  kChipField8 = 8,
  kChipMinimap = 9,
  kChipFlag = 10,
  kChipInts = 11,
};
constexpr int kChipRows = 256;

// An encounter zone: an inclusive cell rectangle clamped into the map.
struct FieldEncountZone {
  int32_t group;
  int32_t ratio;
  int32_t left, top, right, bottom;
};
static_assert(sizeof(FieldEncountZone) == 24);

// A layer's scroll record (one per layer, in an array).
struct FieldScrollInfo {
  int32_t x, y;              // scroll position, pixels
  int32_t prev_x, prev_y;    // before the last step
  int32_t speed_x, speed_y;  // drift speed, 1/4096 pixel per step
  int32_t drift_x, drift_y;  // drift offset, 1/4096 pixel
  int32_t draw_prev_x, draw_prev_y;
  int32_t draw_x, draw_y;  // drawing scroll
};
static_assert(offsetof(FieldScrollInfo, speed_x) == 16);
static_assert(offsetof(FieldScrollInfo, drift_x) == 24);
static_assert(offsetof(FieldScrollInfo, draw_prev_x) == 32);
static_assert(offsetof(FieldScrollInfo, draw_x) == 40);
static_assert(sizeof(FieldScrollInfo) == 48);

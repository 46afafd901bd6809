// The game's packed string array and its named, reference-counted data
// buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/engine/platform/bytearray.h"

// Before packing the entries point at length-prefixed strings of a loaded
// file; after it at terminated copies one after another in `block`.
struct StringArray {
  uint64_t entries;  // char**: count string pointers (_MALLOC)
  uint64_t block;    // char*: every string after packing, or 0
  int32_t count;
  uint32_t pad;
};
static_assert(offsetof(StringArray, entries) == 0);
static_assert(offsetof(StringArray, block) == 8);
static_assert(offsetof(StringArray, count) == 16);
static_assert(sizeof(StringArray) == 24);

struct BufferControl {
  uint64_t name;     // char*: copy of the data file's name (memory-list type 1), or 0
  int32_t useCount;  // holders; 0 or less: nothing held
  uint32_t pad;
  bytearray buffer;  // the loaded data; data 0 when not loaded
};
static_assert(offsetof(BufferControl, name) == 0);
static_assert(offsetof(BufferControl, useCount) == 8);
static_assert(offsetof(BufferControl, buffer) == 16);
static_assert(sizeof(BufferControl) == 32);

// Shift_JIS: the first byte of a double-byte character.
constexpr bool sjis_lead_byte(int32_t c) { return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc); }

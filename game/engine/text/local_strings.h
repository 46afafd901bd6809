// The engine's UTF-8 text: the character walk shared by every function that
// steps through a text (the _MLS functions, MyLocalString, the font), and the
// records of MyLocalString and MyLocalStringArray.
#pragma once

#include <cstddef>
#include <cstdint>

namespace text {

// The length of the character whose lead byte is b: 1 to 6, or 0 for an end
// mark (FE, FF). Continuation bytes and the overlong leads C0 and C1 count 4.
inline int lead_size(uint8_t b) {
  if (b < 0x80) return 1;
  if (b >= 0xc2 && b <= 0xdf) return 2;
  if ((b & 0xf0) == 0xe0) return 3;
  if (b < 0xf8) return 4;
  if (b < 0xfc) return 5;
  if (b < 0xfe) return 6;
  return 0;
}

// The bytes a walk steps over from the character at p of `size` bytes: the
// size, or fewer where a zero byte cuts the sequence, so that the step lands
// on the terminator and never past it.
inline int step_size(const uint8_t* p, int size) {
  for (int i = 1; i < size; ++i)
    if (p[i] == 0) return i;
  return size;
}

// The packed code of the character at p (never null): its bytes in memory
// order, the first in the low byte, at most 4 and none from a zero byte on;
// -1 for a lead byte FC to FF.
inline int32_t pack_char(const uint8_t* p) {
  const int size = lead_size(p[0]);
  if (size == 0 || size == 6) return -1;
  const int n = step_size(p, size < 4 ? size : 4);
  uint32_t code = 0;
  for (int i = 0; i < n; ++i) code |= uint32_t{p[i]} << (8 * i);
  return static_cast<int32_t>(code);
}

}  // namespace text

struct MyLocalString {
  uint64_t text;   // an owned _MALLOC string, or 0
  int32_t length;  // bytes without the terminator
  uint32_t pad;
};
static_assert(offsetof(MyLocalString, length) == 8);
static_assert(sizeof(MyLocalString) == 16);

struct MyLocalStringArray {
  uint64_t entries;  // count string pointers (_MALLOC)
  uint64_t block;    // every string after packing, or 0
  int32_t count;
  uint32_t pad;
};
static_assert(offsetof(MyLocalStringArray, block) == 8);
static_assert(offsetof(MyLocalStringArray, count) == 16);
static_assert(sizeof(MyLocalStringArray) == 24);

// The local buffer of the one-byte packing.
constexpr int32_t kConvertBufferSize = 2048;

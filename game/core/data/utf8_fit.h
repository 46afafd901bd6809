// Cutting a text to a byte budget without splitting a UTF-8 character.
#pragma once

#include <cstdint>

#include "runtime/guest.h"

// The number of bytes of the zero-terminated guest text at `text` to keep
// within `limit` bytes: the whole text when it fits, else the longest
// prefix that ends before a character's lead byte.
inline int32_t utf8_fit(uint64_t text, int32_t limit) {
  int32_t n = 0;
  while (n < limit && guest_read<uint8_t>(text + static_cast<uint64_t>(n)) != 0) ++n;
  if (n < limit || guest_read<uint8_t>(text + static_cast<uint64_t>(n)) == 0) return n;
  while (n > 0 && (guest_read<uint8_t>(text + static_cast<uint64_t>(n)) & 0xC0) == 0x80) --n;
  return n;
}

// Copies the text into the buffer of `size` bytes at `to`, cut by utf8_fit
// to size - 1 bytes and terminated.
inline void utf8_copy_fit(uint64_t to, uint64_t text, int32_t size) {
  const int32_t n = utf8_fit(text, size - 1);
  for (int32_t i = 0; i < n; ++i)
    guest_write<uint8_t>(to + static_cast<uint64_t>(i), guest_read<uint8_t>(text + static_cast<uint64_t>(i)));
  guest_write<uint8_t>(to + static_cast<uint64_t>(n), 0);
}

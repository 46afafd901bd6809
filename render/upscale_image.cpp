// Content hash and pixel-art test of RGBA8 images.
#include <cstring>
#include <vector>

#include "render/upscale.h"

// Reduces an image to a 64-bit hash of its size and bytes, and separately judges from its colours
// and alpha whether it looks like pixel art. Both walk the tightly packed texels once and keep no
// state between calls.
uint64_t image_hash(const uint8_t* p, int32_t width, int32_t height) {
  constexpr uint64_t K = 0x9e3779b97f4a7c15ull;
  uint64_t n =
      static_cast<uint64_t>(static_cast<int64_t>(width)) * static_cast<uint64_t>(static_cast<int64_t>(height)) * 4;
  // The size seeds the hash, so 2 x 8 and 4 x 4 images with equal bytes start differently.
  uint64_t a = ((static_cast<uint64_t>(static_cast<int64_t>(width)) << 32) |
                static_cast<uint64_t>(static_cast<uint32_t>(height))) *
               K;
  uint64_t c;
  uint64_t i = 0;
  if (n < 16) {
    c = 0x3e38f0a49a6aa243ull;
  } else {
    uint64_t b = 0xc2b2ae3d27d4eb4full;
    for (; i + 16 <= n; i += 16) {
      uint64_t q0, q1;
      std::memcpy(&q0, p + i, 8);
      std::memcpy(&q1, p + i + 8, 8);
      a = (a ^ q0) * K;
      a ^= a >> 29;
      b = (b ^ q1) * K;
      b ^= b >> 29;
    }
    c = b * 0xff51afd7ed558ccdull;
  }
  // Takes the bytes after the last full 16: a 5 x 1 image has 20, so one block and 4 single bytes.
  for (; i < n; ++i) a = (a ^ p[i]) * K;
  uint64_t r = (a ^ c) * K;
  return r ^ (r >> 32);
}

bool upscale_colour_test(const uint8_t* p, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  uint64_t texels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  uint64_t transparent = 0, semi = 0;
  constexpr uint32_t kSlots = 16384;
  std::vector<uint32_t> set(kSlots, 0);
  std::vector<uint8_t> used(kSlots, 0);
  uint32_t distinct = 0;
  bool zero_seen = false, counting = true;
  for (uint64_t i = 0; i < texels; ++i) {
    uint32_t v;
    std::memcpy(&v, p + 4 * i, 4);
    // Alpha is the top byte: below 0x01000000 it is 0, below 0xFF000000 it is 1 to 254.
    if (v < 0x01000000u)
      ++transparent;
    else if (v < 0xFF000000u)
      ++semi;
    if (!counting) continue;
    if (v == 0) {
      if (!zero_seen) {
        zero_seen = true;
        ++distinct;
      }
    } else {
      // The top 14 bits pick one of 16384 slots. Counting stops at 4097 colours, so free slots
      // remain and the probe ends.
      uint32_t slot = (v * 0x9e3779b1u) >> 18;
      while (used[slot] && set[slot] != v) slot = (slot + 1) & (kSlots - 1);
      if (!used[slot]) {
        used[slot] = 1;
        set[slot] = v;
        ++distinct;
      }
    }
    if (distinct > 4096) counting = false;
  }
  // Of 256 texels, at least 26 must be transparent and at most 76 semi-transparent.
  return distinct >= 2 && distinct <= 4096 && transparent * 10 >= texels && semi * 10 <= texels * 3;
}

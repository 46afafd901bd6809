// Where the six appear-condition blocks of an event header lie, by the
// game's table of block sizes.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/guest.h"
#include "runtime/image.h"

namespace field_events {

constexpr int32_t kAppearBlocks = 6;
constexpr int64_t kFirstBlock = 9;  // header offset of block 0's enable byte
constexpr int64_t kHeaderBytes = 63;
constexpr uint64_t kBlockSizeWord = 0x45cb48;  // image word: the address of the six sizes

// The bytes each block's test reads after its enable byte.
constexpr int64_t kBlockReads[kAppearBlocks] = {4, 4, 8, 2, 2, 5};

// Header offsets of the enable bytes; -1 for a block whose bytes run past
// the header (it counts as not enabled). A missing size table reads every
// size as 0.
inline std::array<int32_t, kAppearBlocks> appear_blocks() {
  std::array<int32_t, kAppearBlocks> at{};
  const uint64_t sizes = guest_read<uint64_t>(guest_image_addr(kBlockSizeWord));
  int64_t o = kFirstBlock;
  for (int32_t k = 0; k < kAppearBlocks; ++k) {
    at[k] = o + kBlockReads[k] < kHeaderBytes ? static_cast<int32_t>(o) : -1;
    if (o < kHeaderBytes) o += 1 + int64_t{sizes != 0 ? guest_read<uint32_t>(sizes + 4 * static_cast<uint64_t>(k)) : 0};
  }
  return at;
}

}  // namespace field_events

// Guest heap blocks a test owns, zeroed when made and freed together at its
// end (in its TearDown, where the order of the tear-down steps matters).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine113/guest_memory.h"

class GuestBlocks113 {
 public:
  // A zeroed block of `size` bytes.
  uint32_t block(uint32_t size) {
    const uint32_t at = guest_heap_alloc(size);
    std::memset(guest_memory_base() + at, 0, size);
    blocks_.push_back(at);
    return at;
  }
  // A block holding the text and its terminator.
  uint32_t text(const std::string& s) {
    const uint32_t at = block(static_cast<uint32_t>(s.size()) + 1);
    std::memcpy(guest_memory_base() + at, s.c_str(), s.size() + 1);
    return at;
  }
  void free_all() {
    for (uint32_t b : blocks_) guest_heap_free(b);
    blocks_.clear();
  }

 private:
  std::vector<uint32_t> blocks_;
};

// Calls of the memory-list functions made from translated code through the
// caller's guest stack frame, as libc_calls.h makes the C library's.
#pragma once

#include <cstdint>

#include "game/engine/platform/memory_lists.guest.h"
#include "runtime/guest_frame.h"

namespace engine {

// setMemoryListType(1), _MALLOC(n), resetMemoryListType(): a block of n bytes
// in memory-list type 1 (the lasting one), 0 when it cannot be had.
inline uint64_t call_lasting_malloc(GuestFrame& frame, GuestContext* ctx, uint64_t n) {
  guest_set_word(ctx, 0, 1);
  frame.call(setMemoryListType);
  guest_set_word(ctx, 0, static_cast<uint32_t>(n));
  frame.call(MALLOC_);
  const uint64_t block = guest_pointer(ctx, 0);
  frame.call(resetMemoryListType);
  return block;
}

}  // namespace engine

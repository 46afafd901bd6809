// Calls of the memory-list functions made from translated code through the
// caller's guest stack frame, as libc_calls.h makes the C library's.
#pragma once

#include <cstdint>

#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "runtime/arith.h"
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

// A new _MALLOC copy of the n bytes at src with a NUL after them; 0 when it
// cannot be had.
inline uint64_t call_text_copy(GuestFrame& frame, GuestContext* ctx, uint64_t src, int32_t n) {
  guest_set_word(ctx, 0, static_cast<uint32_t>(arm::add(n, 1)));
  frame.call(MALLOC_);
  const uint64_t copy = guest_pointer(ctx, 0);
  if (copy == 0) return 0;
  if (n > 0) call_memcpy(frame, ctx, copy, src, static_cast<uint64_t>(n));
  guest_write<uint8_t>(copy + static_cast<uint64_t>(n), 0);
  return copy;
}

}  // namespace engine

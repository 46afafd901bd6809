// Calls the resource code makes through the caller's guest stack frame: the
// readers' virtual slots, the C++ allocation functions, the memory lists and
// the OpenGL ES functions.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/readers.h"
#include "runtime/guest_frame.h"

namespace engine {

// The function in virtual slot `slot` of an object.
inline uint64_t virtual_slot(uint64_t object, int slot) {
  return guest_read<uint64_t>(guest_read<uint64_t>(object) + 8ull * static_cast<uint64_t>(slot));
}

// reader->Read(dst, n) through slot 0: bytes copied, or -1.
inline int32_t reader_read(GuestFrame& frame, GuestContext* ctx, uint64_t reader, uint64_t dst, int32_t n) {
  guest_set_pointer(ctx, 0, reader);
  guest_set_pointer(ctx, 1, dst);
  guest_set_word(ctx, 2, static_cast<uint32_t>(n));
  frame.call_indirect(virtual_slot(reader, kReaderRead));
  return guest_int(ctx, 0);
}
// reader->Seek(offset, origin) through slot 1.
inline bool reader_seek(GuestFrame& frame, GuestContext* ctx, uint64_t reader, int32_t offset, int32_t origin) {
  guest_set_pointer(ctx, 0, reader);
  guest_set_word(ctx, 1, static_cast<uint32_t>(offset));
  guest_set_word(ctx, 2, static_cast<uint32_t>(origin));
  frame.call_indirect(virtual_slot(reader, kReaderSeek));
  return (guest_uint(ctx, 0) & 0xff) != 0;
}
// reader->Close() through slot 2.
inline void reader_close(GuestFrame& frame, GuestContext* ctx, uint64_t reader) {
  guest_set_pointer(ctx, 0, reader);
  frame.call_indirect(virtual_slot(reader, kReaderClose));
}

inline uint64_t call_new(GuestFrame& frame, GuestContext* ctx, uint64_t n) {
  guest_set_int64(ctx, 0, static_cast<int64_t>(n));
  frame.call(operator_new);
  return guest_pointer(ctx, 0);
}
inline void call_delete(GuestFrame& frame, GuestContext* ctx, uint64_t p) {
  guest_set_pointer(ctx, 0, p);
  frame.call(operator_delete);
}
inline uint64_t call_new_array(GuestFrame& frame, GuestContext* ctx, uint64_t n) {
  guest_set_int64(ctx, 0, static_cast<int64_t>(n));
  frame.call(operator_new_array);
  return guest_pointer(ctx, 0);
}
inline void call_delete_array(GuestFrame& frame, GuestContext* ctx, uint64_t p) {
  guest_set_pointer(ctx, 0, p);
  frame.call(operator_delete_array);
}

// _MALLOC, _FREE, _STRDUP and the memory-list type stack.
inline uint64_t call_game_malloc(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  guest_set_word(ctx, 0, static_cast<uint32_t>(n));
  frame.call(MALLOC_);
  return guest_pointer(ctx, 0);
}
inline void call_game_free(GuestFrame& frame, GuestContext* ctx, uint64_t p) {
  guest_set_pointer(ctx, 0, p);
  frame.call(FREE_);
}
// _FREE of the pointer stored at `at` when it is set; the pointer cleared.
inline void call_game_free_at(GuestFrame& frame, GuestContext* ctx, uint64_t at) {
  const uint64_t p = guest_read<uint64_t>(at);
  if (p == 0) return;
  call_game_free(frame, ctx, p);
  guest_write<uint64_t>(at, 0);
}
inline uint64_t call_game_strdup(GuestFrame& frame, GuestContext* ctx, uint64_t s) {
  guest_set_pointer(ctx, 0, s);
  frame.call(STRDUP_);
  return guest_pointer(ctx, 0);
}
inline void call_set_memory_type(GuestFrame& frame, GuestContext* ctx, int32_t type) {
  guest_set_word(ctx, 0, static_cast<uint32_t>(type));
  frame.call(setMemoryListType);
}
inline void call_reset_memory_type(GuestFrame& frame, GuestContext* ctx) { frame.call(resetMemoryListType); }

// A function with integer and pointer arguments in x0..x7 (an OpenGL ES
// function, or a translated one); x0 afterwards.
inline uint64_t call_args(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  int n = 0;
  for (uint64_t a : args) guest_set_pointer(ctx, n++, a);
  frame.call(fn);
  return guest_pointer(ctx, 0);
}
// A call with the registers as they are and the arguments past the eighth
// in 8-byte slots at sp, in an outgoing area pushed for the call.
inline void call_with_stack(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> stack) {
  const uint64_t area = (8 * stack.size() + 15) & ~uint64_t{15};
  ctx->sp -= area;
  uint64_t at = ctx->sp;
  for (uint64_t v : stack) {
    guest_write<uint64_t>(at, v);
    at += 8;
  }
  frame.call(fn);
  ctx->sp += area;
}
// As call_args, with arguments past the eighth on the stack.
inline void call_args_stack(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args,
                            std::initializer_list<uint64_t> stack) {
  int n = 0;
  for (uint64_t a : args) guest_set_pointer(ctx, n++, a);
  call_with_stack(frame, ctx, fn, stack);
}

}  // namespace engine

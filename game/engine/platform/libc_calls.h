// Calls of the C-library functions the engine imports, made from translated
// code through the caller's guest stack frame: the arguments in the
// registers, the shim called directly, the result read back from x0.
#pragma once

#include <cstdint>

#include "runtime/guest_frame.h"
#include "runtime/libc_shims.guest.h"

namespace engine {

// Thin wrappers that let translated code call C-library shims under the guest calling convention.
// Each one loads its arguments into the guest registers from x0 upward, runs the shim through the
// caller's GuestFrame and, where a result is handed back, reads it from x0. Whatever the caller
// had in those registers is overwritten, so a caller must read its own guest arguments out before
// the first call.
inline uint64_t call_malloc(GuestFrame& frame, GuestContext* ctx, uint64_t size) {
  guest_set_int64(ctx, 0, static_cast<int64_t>(size));
  frame.call(libc_malloc);
  return guest_pointer(ctx, 0);
}
inline void call_free(GuestFrame& frame, GuestContext* ctx, uint64_t p) {
  guest_set_pointer(ctx, 0, p);
  frame.call(libc_free);
}
inline void call_memset(GuestFrame& frame, GuestContext* ctx, uint64_t p, int value, uint64_t n) {
  guest_set_pointer(ctx, 0, p);
  // The fill value is an int in C and goes in as a 32-bit word, while the length is a 64-bit size.
  guest_set_word(ctx, 1, static_cast<uint32_t>(value));
  guest_set_int64(ctx, 2, static_cast<int64_t>(n));
  frame.call(libc_memset);
}
inline void call_memcpy(GuestFrame& frame, GuestContext* ctx, uint64_t dst, uint64_t src, uint64_t n) {
  guest_set_pointer(ctx, 0, dst);
  guest_set_pointer(ctx, 1, src);
  guest_set_int64(ctx, 2, static_cast<int64_t>(n));
  frame.call(libc_memcpy);
}
// The count leaves out the NUL, so a copy of a 5-character text needs 6 bytes.
inline uint64_t call_strlen(GuestFrame& frame, GuestContext* ctx, uint64_t s) {
  guest_set_pointer(ctx, 0, s);
  frame.call(libc_strlen);
  return guest_pointer(ctx, 0);
}
inline void call_strcpy(GuestFrame& frame, GuestContext* ctx, uint64_t dst, uint64_t src) {
  guest_set_pointer(ctx, 0, dst);
  guest_set_pointer(ctx, 1, src);
  frame.call(libc_strcpy);
}
// dst must already hold a NUL-terminated text and have room for both texts and one NUL: 3 and 4
// characters take 8 bytes.
inline void call_strcat(GuestFrame& frame, GuestContext* ctx, uint64_t dst, uint64_t src) {
  guest_set_pointer(ctx, 0, dst);
  guest_set_pointer(ctx, 1, src);
  frame.call(libc_strcat);
}

// Streams: a FILE* is a guest address (0 for none).
inline uint64_t call_fopen(GuestFrame& frame, GuestContext* ctx, uint64_t path, uint64_t mode) {
  guest_set_pointer(ctx, 0, path);
  guest_set_pointer(ctx, 1, mode);
  frame.call(libc_fopen);
  return guest_pointer(ctx, 0);
}
inline int32_t call_fclose(GuestFrame& frame, GuestContext* ctx, uint64_t file) {
  guest_set_pointer(ctx, 0, file);
  frame.call(libc_fclose);
  return guest_int(ctx, 0);
}
// The result counts whole items, not bytes: with size 4 and count 10, a file with 22 bytes left
// gives 5. A size of 1 makes it a byte count.
inline uint64_t call_fread(GuestFrame& frame, GuestContext* ctx, uint64_t dst, uint64_t size, uint64_t count,
                           uint64_t file) {
  guest_set_pointer(ctx, 0, dst);
  guest_set_int64(ctx, 1, static_cast<int64_t>(size));
  guest_set_int64(ctx, 2, static_cast<int64_t>(count));
  guest_set_pointer(ctx, 3, file);
  frame.call(libc_fread);
  return guest_pointer(ctx, 0);
}
inline uint64_t call_fwrite(GuestFrame& frame, GuestContext* ctx, uint64_t src, uint64_t size, uint64_t count,
                            uint64_t file) {
  guest_set_pointer(ctx, 0, src);
  guest_set_int64(ctx, 1, static_cast<int64_t>(size));
  guest_set_int64(ctx, 2, static_cast<int64_t>(count));
  guest_set_pointer(ctx, 3, file);
  frame.call(libc_fwrite);
  return guest_pointer(ctx, 0);
}
constexpr int kSeekSet = 0, kSeekEnd = 2;
// The result is 0 on success, not the new position. The offset is signed, so a negative one with
// kSeekEnd lands before the end of the file.
inline int32_t call_fseek(GuestFrame& frame, GuestContext* ctx, uint64_t file, int64_t offset, int whence) {
  guest_set_pointer(ctx, 0, file);
  guest_set_int64(ctx, 1, offset);
  guest_set_word(ctx, 2, static_cast<uint32_t>(whence));
  frame.call(libc_fseek);
  return guest_int(ctx, 0);
}
// fgetpos into the 8-byte guest location `position`; 0 or -1.
inline int32_t call_fgetpos(GuestFrame& frame, GuestContext* ctx, uint64_t file, uint64_t position) {
  guest_set_pointer(ctx, 0, file);
  guest_set_pointer(ctx, 1, position);
  frame.call(libc_fgetpos);
  return guest_int(ctx, 0);
}

}  // namespace engine

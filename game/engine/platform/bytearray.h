// bytearray: a loaded file as it travels through the whole game, passed and
// returned by value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/guest.h"

struct bytearray {
  uint64_t data;  // the bytes (from _MALLOC), or 0
  int32_t size;   // bytes at data; 0 when data is 0
  bool loaded;    // the loader opened its file (bytearray::new_byte sets it too)
  uint8_t pad[3];
};
static_assert(sizeof(bytearray) == 16);
static_assert(offsetof(bytearray, data) == 0);
static_assert(offsetof(bytearray, size) == 8);
static_assert(offsetof(bytearray, loaded) == 12);

// A bytearray result (or argument) in registers, as a 16-byte record travels:
// data in x0, the size in w1 and the loaded flag in byte 4 of x1.
inline void guest_return_bytearray(GuestContext* ctx, uint64_t data, int32_t size, bool loaded) {
  ctx->x[0] = data;
  ctx->x[1] = static_cast<uint32_t>(size) | (static_cast<uint64_t>(loaded) << 32);
}
inline bytearray guest_bytearray_result(const GuestContext* ctx) {
  bytearray b{};
  b.data = ctx->x[0];
  b.size = static_cast<int32_t>(ctx->x[1]);
  b.loaded = ((ctx->x[1] >> 32) & 0xff) != 0;
  return b;
}

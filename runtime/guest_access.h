// Guest registers, guest memory and results: the one set of helpers that
// translated game code, shims and host code use to read arguments, set up
// the arguments of a call, leave a result and work on guest memory.
//
// Register views as the processor has them: x register n is all 64 bits of
// ctx->x[n]; w register n its low 32 bits; s and d register n the low 4 and
// 8 bytes of ctx->v[n]. A write of a w, s or d view is a 32-bit or scalar
// register write and clears the rest of the register, as the processor does.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/guest.h"

// ---- Arguments ---------------------------------------------------------------
// x register n: a guest address (a pointer or a reference).
inline uint64_t guest_pointer(const GuestContext* ctx, int n) { return ctx->x[n]; }
// x register n: a 64-bit integer (long, size_t).
inline int64_t guest_int64(const GuestContext* ctx, int n) { return static_cast<int64_t>(ctx->x[n]); }
// w register n as a signed or unsigned 32-bit int; the upper half of x is
// not read.
inline int32_t guest_int(const GuestContext* ctx, int n) { return static_cast<int32_t>(ctx->x[n]); }
inline uint32_t guest_uint(const GuestContext* ctx, int n) { return static_cast<uint32_t>(ctx->x[n]); }
// s and d register n.
inline float guest_float(const GuestContext* ctx, int n) {
  float f;
  std::memcpy(&f, ctx->v[n].b, 4);
  return f;
}
inline double guest_double(const GuestContext* ctx, int n) {
  double d;
  std::memcpy(&d, ctx->v[n].b, 8);
  return d;
}

// ---- Setting registers (the arguments of a call) ---------------------------
inline void guest_set_pointer(GuestContext* ctx, int n, uint64_t address) { ctx->x[n] = address; }
inline void guest_set_int64(GuestContext* ctx, int n, int64_t value) { ctx->x[n] = static_cast<uint64_t>(value); }
// A w register write: the upper half of x register n becomes zero.
inline void guest_set_word(GuestContext* ctx, int n, uint32_t value) { ctx->x[n] = value; }
// A scalar write: the other bytes of v register n become zero.
inline void guest_set_float(GuestContext* ctx, int n, float f) {
  std::memset(ctx->v[n].b, 0, 16);
  std::memcpy(ctx->v[n].b, &f, 4);
}
inline void guest_set_double(GuestContext* ctx, int n, double d) {
  std::memset(ctx->v[n].b, 0, 16);
  std::memcpy(ctx->v[n].b, &d, 8);
}

// ---- Results -----------------------------------------------------------------
// One rule per kind of result.
// int: sign-extended into all of x0 (the int results of the C library and
// the other shims).
inline void guest_return_int(GuestContext* ctx, int32_t value) {
  ctx->x[0] = static_cast<uint64_t>(static_cast<int64_t>(value));
}
// A 32-bit word in w0, the upper half of x0 zero: a result the game's code
// leaves with a 32-bit register write where the function's contract says so
// (MATH_MIN and MATH_MAX, calcUpper2Pow, packed colours), an unsigned 32-bit
// result (a GL enum), and a Java int.
inline void guest_return_word(GuestContext* ctx, uint32_t value) { ctx->x[0] = value; }
// bool: 0 or 1 in all 64 bits of x0.
inline void guest_return_bool(GuestContext* ctx, bool value) { ctx->x[0] = value ? 1 : 0; }
// A pointer: the guest address in all 64 bits of x0 (guest_addr of a host
// pointer).
inline void guest_return_pointer(GuestContext* ctx, uint64_t address) { ctx->x[0] = address; }
// A 64-bit integer (long, size_t, off_t, time_t) in all of x0.
inline void guest_return_int64(GuestContext* ctx, int64_t value) { ctx->x[0] = static_cast<uint64_t>(value); }
// float and double: s0 or d0, the rest of v0 cleared.
inline void guest_return_float(GuestContext* ctx, float value) { guest_set_float(ctx, 0, value); }
inline void guest_return_double(GuestContext* ctx, double value) { guest_set_double(ctx, 0, value); }
// A homogeneous float aggregate returned by value (a vector2, vector3 or
// vector4, a colour of four floats): its members in s0, s1, s2, s3, each
// register's other bytes cleared.
inline void guest_return_vector(GuestContext* ctx, float a, float b) {
  guest_set_float(ctx, 0, a);
  guest_set_float(ctx, 1, b);
}
inline void guest_return_vector(GuestContext* ctx, float a, float b, float c) {
  guest_return_vector(ctx, a, b);
  guest_set_float(ctx, 2, c);
}
inline void guest_return_vector(GuestContext* ctx, float a, float b, float c, float d) {
  guest_return_vector(ctx, a, b, c);
  guest_set_float(ctx, 3, d);
}

// ---- Guest memory --------------------------------------------------------------
// Guest addresses are host addresses. Reads and writes go through memcpy:
// any alignment, no aliasing assumptions.
template <typename T>
inline T guest_read(uint64_t address) {
  T value;
  std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof(T));
  return value;
}
template <typename T>
inline void guest_write(uint64_t address, T value) {
  std::memcpy(reinterpret_cast<void*>(address), &value, sizeof(T));
}
// The host pointer of a guest address, and the guest address of a host
// pointer.
template <typename T = uint8_t>
inline T* guest_ptr(uint64_t address) {
  return reinterpret_cast<T*>(address);
}
inline uint64_t guest_addr(const void* p) { return reinterpret_cast<uint64_t>(p); }

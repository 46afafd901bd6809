// Register and memory helpers shared by the translated math functions.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/math/math_types.h"
#include "runtime/guest.h"
#include "runtime/image.h"

namespace gmath {

// a * b + c with one rounding (FMADD). Everywhere else a product is rounded
// on its own.
inline float fused(float a, float b, float c) { return std::fmaf(a, b, c); }

inline uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
inline float from_bits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
// FNEG and FABS: sign-bit operations, NaN included.
inline float neg(float f) { return from_bits(bits(f) ^ 0x80000000u); }
inline float abs(float f) { return from_bits(bits(f) & 0x7fffffffu); }

// ---- registers ----
inline uint64_t x(const GuestContext* ctx, int n) { return ctx->x[n]; }
inline int32_t w(const GuestContext* ctx, int n) { return static_cast<int32_t>(ctx->x[n]); }
inline float s(const GuestContext* ctx, int n) { return guest_float(ctx, n); }

// A bool result: x0 = 0 or 1.
inline void ret_bool(GuestContext* ctx, bool b) { ctx->x[0] = b ? 1 : 0; }
// A 32-bit int result in w0, upper half of x0 zero.
inline void ret_u32(GuestContext* ctx, uint32_t v) { ctx->x[0] = v; }
inline void ret_float(GuestContext* ctx, float f) { guest_set_float(ctx, 0, f); }
// A vector returned by value: a homogeneous float aggregate in s0, s1, ...
inline void ret_vec(GuestContext* ctx, float a, float b) {
  guest_set_float(ctx, 0, a);
  guest_set_float(ctx, 1, b);
}
inline void ret_vec(GuestContext* ctx, float a, float b, float c) {
  ret_vec(ctx, a, b);
  guest_set_float(ctx, 2, c);
}
inline void ret_vec(GuestContext* ctx, float a, float b, float c, float d) {
  ret_vec(ctx, a, b, c);
  guest_set_float(ctx, 3, d);
}

// ---- guest memory ----
template <typename T>
inline T load(uint64_t addr) {
  return guest_read<T>(addr);
}
inline float ldf(uint64_t addr) { return guest_read<float>(addr); }
inline void stf(uint64_t addr, float v) { guest_write<float>(addr, v); }
// STP of two floats: one 8-byte store.
inline void st_pair(uint64_t addr, float a, float b) {
  uint32_t u[2] = {bits(a), bits(b)};
  std::memcpy(reinterpret_cast<void*>(addr), u, 8);
}
// STP of two 8-byte halves: one 16-byte store.
inline void st_quad(uint64_t addr, float a, float b, float c, float d) {
  uint32_t u[4] = {bits(a), bits(b), bits(c), bits(d)};
  std::memcpy(reinterpret_cast<void*>(addr), u, 16);
}
// A copy of n bytes read whole before it is written (LDR/LDP then STR/STP).
template <uint64_t N>
inline void copy_block(uint64_t dst, uint64_t src) {
  uint8_t tmp[N];
  std::memcpy(tmp, reinterpret_cast<const void*>(src), N);
  std::memcpy(reinterpret_cast<void*>(dst), tmp, N);
}

// ---- constants of the game's code ----
// Degrees to radians: the float 0x3C8EFA35 (0.017453292).
inline float deg_to_rad() { return from_bits(0x3C8EFA35u); }
// Radians to degrees: the float 0x42652EE1 (57.29578).
inline float rad_to_deg() { return from_bits(0x42652EE1u); }

}  // namespace gmath

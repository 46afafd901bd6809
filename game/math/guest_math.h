// Helpers of the game's math types shared by the translated math functions:
// float bit operations, the float operations the element-wise forms apply,
// the stores and copies the game's code makes of its records, and the degree
// constants. Registers, results and plain memory access are the runtime's
// (runtime/guest_access.h).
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

// One rounded float operation, a op b, for the helpers that apply the same
// operation to every component.
using FloatOp = float (*)(float, float);
inline float fadd(float a, float b) { return a + b; }
inline float fsub(float a, float b) { return a - b; }
inline float fmul(float a, float b) { return a * b; }
inline float fdiv(float a, float b) { return a / b; }

// The reciprocal of a length from its square q: 1 / sqrt(q) for q > 0, else
// +0.0 (zero, negative or NaN q).
inline float inverse_length(float q) {
  const float root = std::sqrt(q);
  return q > 0.0f ? 1.0f / root : 0.0f;
}

// ---- stores and copies of records ----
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
// Three floats: x and y as one pair, then z.
inline void st_vec3(uint64_t addr, float x, float y, float z) {
  st_pair(addr, x, y);
  guest_write<float>(addr + 8, z);
}
inline void st_vec3(uint64_t addr, const vector3& v) { st_vec3(addr, v.x, v.y, v.z); }
// All 16 elements of a matrix44.
inline void store_matrix(uint64_t addr, const matrix44& m) { std::memcpy(guest_ptr(addr), m.m, sizeof m.m); }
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

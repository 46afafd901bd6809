// Test fixture for the translated math functions: a synthetic image with a
// sine table, a guest context, guest-memory helpers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/math/guest_math.h"
#include "game/math/table_sine.h"
#include "guest_functions.h"
#include "support/synthetic_image.h"

namespace mathtest {

using gmath::bits;
using gmath::from_bits;

inline const float kNaN = std::numeric_limits<float>::quiet_NaN();
inline const float kInf = std::numeric_limits<float>::infinity();

// A table whose entry k is k + 0.5: a result names the entry it came from
// (and -0.5 - k its negation), so a wrong index or a missing sign shows.
inline float marker(int k) { return static_cast<float>(k) + 0.5f; }

// A sine table close to the real one but with T[0] nonzero, so that sign
// flips of T[0] and the index are visible in every result.
inline float near_sine(int k) {
  if (k == 0) return 0.0009765625f;
  return static_cast<float>(std::sin(k * M_PI / 1440.0));
}

class MathTest : public ::testing::Test {
 protected:
  MathTest() : ctx_(guest_context_new()) {
    guest_set_current_context(ctx_);
    write_sine_table(marker);
  }
  ~MathTest() override { guest_set_current_context(nullptr); }

  template <typename F>
  void write_sine_table(F f) {
    for (int k = 0; k < gmath::kSineTableEntries; ++k)
      image_.write<float>(gmath::kSineTableOffset + 4ull * k, f(k));
  }

  GuestContext* ctx() { return ctx_; }
  SyntheticImage& image() { return image_; }

  // Guest memory owned by the test (host memory is guest memory).
  template <typename T>
  T* obj(const T& init) {
    storage_.emplace_back(sizeof(T) + 16);
    T* p = reinterpret_cast<T*>(storage_.back().data());
    std::memcpy(p, &init, sizeof(T));
    return p;
  }
  static uint64_t addr(const void* p) { return reinterpret_cast<uint64_t>(p); }

  void set_floats(std::initializer_list<float> fs) {
    int n = 0;
    for (float f : fs) guest_set_float(ctx_, n++, f);
  }
  float s(int n) const { return guest_float(ctx_, n); }

 private:
  SyntheticImage image_;
  GuestContext* ctx_;
  std::vector<std::vector<uint64_t>> storage_;
};

// Equal as bit patterns (so -0 differs from +0, NaNs compare by payload).
#define EXPECT_BITS(a, b) EXPECT_EQ(::mathtest::bits(a), ::mathtest::bits(b)) << (a) << " vs " << (b)

}  // namespace mathtest

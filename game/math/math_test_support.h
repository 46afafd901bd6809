// Test fixture for the translated math functions: a synthetic image with a
// sine table, a guest context, guest-memory helpers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/math/guest_math.h"
#include "game/math/table_sine.h"
#include "support/guest_context.h"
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

// The sine table with its ends exact (T[0] = 0, T[720] = 1).
inline float exact_sine(int k) {
  if (k == 0) return 0.0f;
  if (k == 720) return 1.0f;
  return static_cast<float>(std::sin(k * M_PI / 1440.0));
}

// Image offsets of the colour and flip constants the tests fill in.
namespace img {
constexpr uint64_t kYiqRed = 0x6f370, kYiqGreen = 0x6f5f8, kYiqBlue = 0x6f4f0;
constexpr uint64_t kUnpackShifts = 0x6f798, kPackShifts = 0x6f6b8;
constexpr uint64_t kYiqSlots[3] = {0x45c958, 0x45c960, 0x45c968};
constexpr uint64_t kYiqGlobals = 0x45d000;  // where the test points the three slots
constexpr uint64_t kFlipTables = 0x317fc4;  // A, B, C, D: 7 floats each
constexpr uint64_t kMatrixSelectors = 0x317470, kQuadSelectors = 0x317477;
constexpr uint64_t kPairE = 0x6f3f0, kPairF = 0x6f6a8, kPairG = 0x6f708, kPairH = 0x6f760;
// Flip table entries: table t (0 = A .. 3 = D), mode index k (0..6).
inline float flip_entry(int t, int k) { return static_cast<float>(10 * (t + 1) + k) + 0.25f; }
}  // namespace img

class MathTest : public ::testing::Test {
 protected:
  MathTest() {
    write_sine_table(marker);
    write_constants();
  }

  // NTSC luma and in-phase rows in 1/256 (the in-phase row sums to 0, so
  // greys have no chroma), the packing shift counts as vector-shift counts,
  // the three YIQ globals, flip tables, the selectors of modes 1..7 in the
  // order of the switch cases, and the four column pairs.
  void write_constants() {
    const int32_t yiq[3][2] = {{77, 153}, {150, -70}, {29, -83}};
    image_.write(img::kYiqRed, yiq[0]);
    image_.write(img::kYiqGreen, yiq[1]);
    image_.write(img::kYiqBlue, yiq[2]);
    image_.write(img::kUnpackShifts, std::array<int32_t, 2>{-16, -8});
    image_.write(img::kPackShifts, std::array<int32_t, 2>{16, 8});
    for (int i = 0; i < 3; ++i) image_.write<uint64_t>(img::kYiqSlots[i], image_.addr(img::kYiqGlobals + 4 * i));
    for (int t = 0; t < 4; ++t)
      for (int k = 0; k < 7; ++k) image_.write<float>(img::kFlipTables + 28 * t + 4 * k, img::flip_entry(t, k));
    image_.write(img::kMatrixSelectors, std::array<uint8_t, 7>{0, 9, 15, 23, 28, 36, 40});
    image_.write(img::kQuadSelectors, std::array<uint8_t, 7>{0, 11, 17, 24, 29, 35, 38});
    image_.write(img::kPairE, vector2{1, 0});
    image_.write(img::kPairF, vector2{0, 1});
    image_.write(img::kPairG, vector2{0, -1});
    image_.write(img::kPairH, vector2{-1, 0});
  }
  template <typename F>
  void write_sine_table(F f) {
    for (int k = 0; k < gmath::kSineTableEntries; ++k) image_.write<float>(gmath::kSineTableOffset + 4ull * k, f(k));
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
  ScopedGuestContext ctx_{ScopedGuestContext::kCurrent};
  std::vector<std::vector<uint64_t>> storage_;
};

// Equal as bit patterns (so -0 differs from +0, NaNs compare by payload).
#define EXPECT_BITS(a, b) EXPECT_EQ(::mathtest::bits(a), ::mathtest::bits(b)) << (a) << " vs " << (b)

}  // namespace mathtest

// Generated words for the battle rules' comparisons with their AArch64
// reference forms: mostly within a stat's range, else an extreme or any
// word; element or race bits; status words.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>

class GeneratedWords {
 public:
  explicit GeneratedWords(uint32_t seed) : rng_(seed) {}

 protected:
  bool chance(uint32_t n) { return rng_() % n == 0; }
  uint32_t pick(std::initializer_list<uint32_t> v) { return v.begin()[rng_() % v.size()]; }
  // A stat: mostly in its range, else an extreme or any word.
  uint32_t num(int32_t lo, int32_t hi) {
    switch (rng_() % 8) {
      case 0:
        return pick({0u, 1u, 0xffffffffu, 0x7fffffffu, 0x80000000u, 0x7fffu, 0xffff8000u, 256u, 9999u});
      case 1:
        return rng_();
      default:
        return static_cast<uint32_t>(lo + static_cast<int32_t>(rng_() % static_cast<uint32_t>(hi - lo + 1)));
    }
  }
  // Element or race bits: a few of nine, sometimes any word.
  uint32_t elements() { return chance(16) ? rng_() : rng_() & rng_() & 0x1ff; }
  // A status word: each bit on a quarter of the time, sometimes any word.
  uint32_t status() { return chance(8) ? rng_() : rng_() & rng_(); }

  std::mt19937 rng_;
};

// Cases of translated math functions drawn from their word layouts and run
// against the AArch64 reference program (support/aarch64_reference.h).
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/math/math_test_support.h"
#include "support/aarch64_reference.h"

namespace mathtest {

// How the inputs of a case are drawn.
enum class Gen {
  kFloat,      // mixed: small, large, special, any bit pattern
  kInt,        // any int32 with edge values
  kIntTo2p30,  // -10 .. 2^30
  kByte,       // 0 .. 255 (words of bytes for packed records)
  kIntSmall,   // -300 .. 600
  kMode,       // -3 .. 12 and a few far values
};

// One function: the word layout shared with the reference program.
//   in:  this (this_n words at x0), the object at x1 (b_n words), nf floats
//        in s0.., ni ints in the next free x registers
//   out: this after the call, ret_f floats from s0.., x0's low word if ret_x
struct RefSig {
  const char* ref;
  GuestFn fn;
  int this_n = 0;
  int b_n = 0;
  int nf = 0;
  int ni = 0;
  int ret_f = 0;
  bool ret_x = false;
  bool exact = false;  // NaN results compared by payload too
  Gen this_gen = Gen::kFloat;
  Gen int_gen = Gen::kInt;
  bool int_results = false;  // the words of this are ints
  bool x0_free = false;      // no result: x0 need not hold this afterwards
  bool b_out = false;        // the object at x1 is a result too
  int x8_n = 0;              // words of a record returned through x8
  // A case of its own shape: inputs drawn by `make`, run by `host`, whose
  // result words compare as floats.
  std::vector<uint32_t> (*make)(std::mt19937&) = nullptr;
  std::vector<uint32_t> (*host)(GuestContext*, const std::vector<uint32_t>&) = nullptr;
};

class RefRunner {
 public:
  // `program`: the reference's path, null where it was not built.
  RefRunner(GuestContext* ctx, const char* program) : ctx_(ctx), ref_(program), rng_(12345) {}

  const char* missing() const { return ref_.missing(); }

  void add(const RefSig& sig, int count) {
    for (int i = 0; i < count; ++i) {
      if (sig.make) {
        add_case(sig, sig.make(rng_));
        continue;
      }
      std::vector<uint32_t> in;
      const Gen first = sig.this_gen;
      for (int k = 0; k < sig.this_n + sig.b_n; ++k) in.push_back(draw(first));
      for (int k = 0; k < sig.nf; ++k) in.push_back(draw(Gen::kFloat));
      for (int k = 0; k < sig.ni; ++k) in.push_back(draw(sig.int_gen));
      add_case(sig, std::move(in));
    }
  }
  void add_case(const RefSig& sig, std::vector<uint32_t> in) {
    std::string line = Aarch64Reference::line(sig.ref, in);
    ref_.add(std::move(line), [this, &sig, in = std::move(in)] { return call(sig, in); });
  }

  // Image bytes the reference reads at the same offsets (the sine table is
  // always sent).
  void mirror(uint64_t offset, uint64_t bytes) { mirrors_.push_back({offset, bytes}); }

  // Runs the reference and compares every case.
  void check() {
    mirrors_.push_back({gmath::kSineTableOffset, 4 * gmath::kSineTableEntries});
    for (const auto& [offset, bytes] : mirrors_) {
      std::vector<uint32_t> words;
      for (uint64_t k = 0; k < bytes; k += 4) words.push_back(guest_read<uint32_t>(guest_image_addr(offset + k)));
      ref_.memory(offset, words);
    }
    ref_.check();
  }

 private:
  // Arithmetic NaNs differ between the two processors (x86 makes the
  // negative default NaN, AArch64 the positive one, and operand order picks
  // which input NaN propagates), so float words compare as "both NaN";
  // sign-bit and copy functions and int words compare exactly.
  Aarch64Reference::Result call(const RefSig& sig, const std::vector<uint32_t>& in) {
    if (sig.host) return Aarch64Reference::Result::floats(sig.host(ctx_, in));
    std::vector<uint32_t> mem(sig.this_n + sig.b_n + sig.x8_n + 4, 0);
    std::copy(in.begin(), in.begin() + sig.this_n + sig.b_n, mem.begin());
    for (auto& x : ctx_->x) x = 0xabababababababab;
    for (auto& v : ctx_->v) std::memset(v.b, 0x55, 16);
    int xr = 0;
    const uint64_t self = reinterpret_cast<uint64_t>(mem.data());
    if (sig.this_n) ctx_->x[xr++] = self;
    if (sig.b_n) ctx_->x[xr++] = reinterpret_cast<uint64_t>(mem.data() + sig.this_n);
    uint32_t* result = mem.data() + sig.this_n + sig.b_n;
    if (sig.x8_n) ctx_->x[8] = reinterpret_cast<uint64_t>(result);
    size_t k = sig.this_n + sig.b_n;
    for (int f = 0; f < sig.nf; ++f) guest_set_float(ctx_, f, from_bits(in[k++]));
    for (int n = 0; n < sig.ni; ++n) ctx_->x[xr++] = 0xcdcdcdcd00000000ull | in[k++];
    const uint64_t sp = ctx_->sp;
    const uint64_t x19 = ctx_->x[19], x29 = ctx_->x[29], x30 = ctx_->x[30];
    sig.fn(ctx_, 0);
    EXPECT_EQ(ctx_->sp, sp) << sig.ref;
    EXPECT_EQ(ctx_->x[19], x19) << sig.ref;
    EXPECT_EQ(ctx_->x[29], x29) << sig.ref;
    EXPECT_EQ(ctx_->x[30], x30) << sig.ref;
    if (sig.this_n && !sig.ret_x && !sig.x0_free) {
      EXPECT_EQ(ctx_->x[0], self) << sig.ref << ": x0 not kept";
    }
    if (sig.ret_x) {
      EXPECT_EQ(ctx_->x[0] >> 32, 0u) << sig.ref << ": upper half of x0";
    }
    Aarch64Reference::Result out;
    for (int i = 0; i < sig.this_n; ++i) out.push(mem[i], sig.exact || sig.int_results);
    if (sig.b_out)
      for (int i = 0; i < sig.b_n; ++i) out.push(mem[sig.this_n + i], sig.exact);
    for (int i = 0; i < sig.x8_n; ++i) out.push(result[i], sig.exact);
    for (int f = 0; f < sig.ret_f; ++f) out.push(bits(guest_float(ctx_, f)), sig.exact);
    if (sig.ret_x) out.push(static_cast<uint32_t>(ctx_->x[0]), true);
    return out;
  }

  uint32_t draw(Gen g) { return draw_word(rng_, g); }

 public:
  static uint32_t draw_word(std::mt19937& rng_, Gen g) {
    std::uniform_int_distribution<int> pick(0, 99);
    const int r = pick(rng_);
    switch (g) {
      case Gen::kFloat: {
        static const float specials[] = {
            0.0f,           -0.0f,      1.0f,      -1.0f, 0.5f,  2.0f,   3.0f,    255.0f,          90.0f,
            360.0f,         kInf,       -kInf,     kNaN,  -kNaN, 1e-45f, -1e-45f, 1.17549435e-38f, 3.4028235e38f,
            -3.4028235e38f, 1.5707964f, 3.1415927f};
        if (r < 15) return bits(specials[rng_() % (sizeof specials / sizeof specials[0])]);
        if (r < 20) return static_cast<uint32_t>(rng_());
        if (r < 55) return bits(std::uniform_real_distribution<float>(-4.0f, 4.0f)(rng_));
        if (r < 60) return bits(static_cast<float>(static_cast<int>(rng_() % 21) - 10));
        if (r < 85) return bits(std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(rng_));
        return bits(
            std::ldexp(std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng_), static_cast<int>(rng_() % 200) - 100));
      }
      case Gen::kInt: {
        static const int32_t specials[] = {0, 1, -1, 2, 255, 256, INT32_MIN, INT32_MAX};
        if (r < 20) return static_cast<uint32_t>(specials[rng_() % 8]);
        if (r < 60) return static_cast<uint32_t>(static_cast<int32_t>(rng_() % 600) - 300);
        return static_cast<uint32_t>(rng_());
      }
      case Gen::kIntTo2p30:
        if (r < 10) return 1u << (rng_() % 31);
        if (r < 50) return static_cast<uint32_t>(static_cast<int32_t>(rng_() % 2100) - 10);
        return static_cast<uint32_t>(rng_() % (1u << 30));
      case Gen::kByte:
        return static_cast<uint32_t>(rng_() % 256);
      case Gen::kIntSmall:
        return static_cast<uint32_t>(static_cast<int32_t>(rng_() % 900) - 300);
      case Gen::kMode:
        if (r < 5) return static_cast<uint32_t>(rng_());
        return static_cast<uint32_t>(static_cast<int32_t>(rng_() % 16) - 3);
    }
    return 0;
  }

 private:
  GuestContext* ctx_;
  Aarch64Reference ref_;
  std::mt19937 rng_;
  std::vector<std::pair<uint64_t, uint64_t>> mirrors_;
};

}  // namespace mathtest

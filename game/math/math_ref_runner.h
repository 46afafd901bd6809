// Runs cases of translated math functions against the AArch64 reference
// program (under qemu) and compares the result words.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/math/math_test_support.h"

namespace mathtest {

// How the inputs of a case are drawn.
enum class Gen {
  kFloat,      // mixed: small, large, special, any bit pattern
  kInt,        // any int32 with edge values
  kIntTo2p30,  // -10 .. 2^30
  kByte,       // 0 .. 255 (words of bytes for packed records)
  kIntSmall,   // -300 .. 600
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
};

class RefRunner {
 public:
  explicit RefRunner(GuestContext* ctx) : ctx_(ctx), rng_(12345) {}

  void add(const RefSig& sig, int count) {
    for (int i = 0; i < count; ++i) {
      Case c{&sig, {}};
      const Gen first = sig.this_gen;
      for (int k = 0; k < sig.this_n + sig.b_n; ++k) c.in.push_back(draw(first));
      for (int k = 0; k < sig.nf; ++k) c.in.push_back(draw(Gen::kFloat));
      for (int k = 0; k < sig.ni; ++k) c.in.push_back(draw(sig.int_gen));
      cases_.push_back(std::move(c));
    }
  }
  void add_case(const RefSig& sig, std::vector<uint32_t> in) { cases_.push_back({&sig, std::move(in)}); }

  bool run(const char* qemu, const char* program) {
    const std::string dir = ::testing::TempDir();
    const std::string in_path = dir + "math_ref_in.txt", out_path = dir + "math_ref_out.txt";
    {
      std::ofstream in(in_path);
      in << "table";
      for (int k = 0; k < gmath::kSineTableEntries; ++k) in << ' ' << std::hex << bits(gmath::sine_table(k));
      in << '\n';
      for (const Case& c : cases_) {
        in << c.sig->ref;
        for (uint32_t w : c.in) in << ' ' << std::hex << w;
        in << '\n';
      }
    }
    const std::string cmd = std::string(qemu) + " " + program + " < " + in_path + " > " + out_path;
    if (std::system(cmd.c_str()) != 0) return false;
    std::ifstream out(out_path);
    std::string line;
    while (std::getline(out, line)) {
      std::istringstream ls(line);
      std::vector<uint32_t> words;
      std::string t;
      while (ls >> t) words.push_back(static_cast<uint32_t>(std::stoul(t, nullptr, 16)));
      ref_out_.push_back(std::move(words));
    }
    return ref_out_.size() == cases_.size();
  }

  void compare() {
    std::map<std::string, int> failures;
    for (size_t i = 0; i < cases_.size(); ++i) {
      const Case& c = cases_[i];
      const std::vector<uint32_t> got = call(c);
      const std::vector<uint32_t>& want = ref_out_[i];
      bool same = got.size() == want.size();
      for (size_t k = 0; same && k < got.size(); ++k) same = word_equal(*c.sig, k, got[k], want[k]);
      if (!same && failures[c.sig->ref]++ < 3) ADD_FAILURE() << c.sig->ref << describe(c, got, want);
    }
  }

 private:
  struct Case {
    const RefSig* sig;
    std::vector<uint32_t> in;
  };

  static bool is_nan(uint32_t w) { return (w & 0x7f800000u) == 0x7f800000u && (w & 0x7fffffu) != 0; }

  // Arithmetic NaNs differ between the two processors (x86 makes the
  // negative default NaN, AArch64 the positive one), so they compare as NaNs;
  // sign-bit and copy functions compare exactly.
  static bool word_equal(const RefSig& sig, size_t k, uint32_t a, uint32_t b) {
    if (a == b) return true;
    const bool int_word = (sig.ret_x && k == static_cast<size_t>(sig.this_n + sig.ret_f)) ||
                          (sig.int_results && k < static_cast<size_t>(sig.this_n));
    if (int_word || sig.exact) return false;
    return is_nan(a) && is_nan(b);
  }

  std::vector<uint32_t> call(const Case& c) {
    const RefSig& sig = *c.sig;
    std::vector<uint32_t> mem(sig.this_n + sig.b_n + 4, 0);
    std::copy(c.in.begin(), c.in.begin() + sig.this_n + sig.b_n, mem.begin());
    for (auto& x : ctx_->x) x = 0xabababababababab;
    for (auto& v : ctx_->v) std::memset(v.b, 0x55, 16);
    int xr = 0;
    const uint64_t self = reinterpret_cast<uint64_t>(mem.data());
    if (sig.this_n) ctx_->x[xr++] = self;
    if (sig.b_n) ctx_->x[xr++] = reinterpret_cast<uint64_t>(mem.data() + sig.this_n);
    size_t k = sig.this_n + sig.b_n;
    for (int f = 0; f < sig.nf; ++f) guest_set_float(ctx_, f, from_bits(c.in[k++]));
    for (int n = 0; n < sig.ni; ++n) ctx_->x[xr++] = 0xcdcdcdcd00000000ull | c.in[k++];
    const uint64_t sp = ctx_->sp;
    const uint64_t x19 = ctx_->x[19], x29 = ctx_->x[29];
    sig.fn(ctx_, 0);
    EXPECT_EQ(ctx_->sp, sp) << sig.ref;
    EXPECT_EQ(ctx_->x[19], x19) << sig.ref;
    EXPECT_EQ(ctx_->x[29], x29) << sig.ref;
    if (sig.this_n && !sig.ret_x && !sig.x0_free) {
      EXPECT_EQ(ctx_->x[0], self) << sig.ref << ": x0 not kept";
    }
    if (sig.ret_x) {
      EXPECT_EQ(ctx_->x[0] >> 32, 0u) << sig.ref << ": upper half of x0";
    }
    std::vector<uint32_t> out(mem.begin(), mem.begin() + sig.this_n);
    for (int f = 0; f < sig.ret_f; ++f) out.push_back(bits(guest_float(ctx_, f)));
    if (sig.ret_x) out.push_back(static_cast<uint32_t>(ctx_->x[0]));
    return out;
  }

  static std::string describe(const Case& c, const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
    std::ostringstream os;
    os << std::hex << "\n  in:  ";
    for (uint32_t w : c.in) os << w << ' ';
    os << "\n  got: ";
    for (uint32_t w : got) os << w << ' ';
    os << "\n  ref: ";
    for (uint32_t w : want) os << w << ' ';
    return os.str();
  }

  uint32_t draw(Gen g) {
    std::uniform_int_distribution<int> pick(0, 99);
    const int r = pick(rng_);
    switch (g) {
      case Gen::kFloat: {
        static const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 3.0f, 255.0f, 90.0f, 360.0f,
                                         kInf, -kInf, kNaN, -kNaN, 1e-45f, -1e-45f, 1.17549435e-38f,
                                         3.4028235e38f, -3.4028235e38f, 1.5707964f, 3.1415927f};
        if (r < 15) return bits(specials[rng_() % (sizeof specials / sizeof specials[0])]);
        if (r < 20) return static_cast<uint32_t>(rng_());
        if (r < 55) return bits(std::uniform_real_distribution<float>(-4.0f, 4.0f)(rng_));
        if (r < 60) return bits(static_cast<float>(static_cast<int>(rng_() % 21) - 10));
        if (r < 85) return bits(std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(rng_));
        return bits(std::ldexp(std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng_),
                               static_cast<int>(rng_() % 200) - 100));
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
    }
    return 0;
  }

  GuestContext* ctx_;
  std::mt19937 rng_;
  std::vector<Case> cases_;
  std::vector<std::vector<uint32_t>> ref_out_;
};

}  // namespace mathtest

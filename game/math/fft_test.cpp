#include <complex>

#include "game/math/fft.guest.h"
#include "game/math/math_test_support.h"

namespace mathtest {
namespace {

class FftTest : public MathTest {
 protected:
  std::vector<int32_t> bit_reverse_table(int32_t n) {
    ctx()->x[0] = 0xabcd000000000000ull | static_cast<uint32_t>(n);
    const uint64_t sp = ctx()->sp;
    MakeBitReverseTable(ctx());
    EXPECT_EQ(ctx()->sp, sp);
    const int32_t* t = guest_ptr<int32_t>(ctx()->x[0]);
    std::vector<int32_t> v;
    if (t) v.assign(t, t + std::max(n, 0));
    std::free(const_cast<int32_t*>(t));
    return v;
  }
  struct Spectrum {
    std::vector<float> re, im;
  };
  Spectrum fft(const std::vector<float>& in_re, const std::vector<float>& in_im, int32_t k) {
    Spectrum out{std::vector<float>(in_re.size(), 777.0f), std::vector<float>(in_re.size(), 777.0f)};
    ctx()->x[0] = addr(in_re.data());
    ctx()->x[1] = addr(in_im.data());
    ctx()->x[2] = addr(out.re.data());
    ctx()->x[3] = addr(out.im.data());
    ctx()->x[4] = static_cast<uint32_t>(k);
    const uint64_t sp = ctx()->sp;
    CalcFFT(ctx());
    EXPECT_EQ(ctx()->sp, sp);
    return out;
  }
  // The exact sine of k/8 degrees, zero at 0.
  void exact_table() {
    write_sine_table([](int k) { return static_cast<float>(std::sin(k * M_PI / 1440.0)); });
  }
};

TEST_F(FftTest, BitReverseTables) {
  EXPECT_EQ(bit_reverse_table(8), (std::vector<int32_t>{0, 4, 2, 6, 1, 5, 3, 7}));
  EXPECT_EQ(bit_reverse_table(2), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(bit_reverse_table(1), (std::vector<int32_t>{0}));
  EXPECT_EQ(bit_reverse_table(0), (std::vector<int32_t>{}));
  const std::vector<int32_t> t16 = bit_reverse_table(16);
  for (int i = 0; i < 16; ++i) {
    int r = 0;
    for (int b = 0; b < 4; ++b) r |= ((i >> b) & 1) << (3 - b);
    EXPECT_EQ(t16[i], r);
  }
}

// The game's doubling writes past the end of a table whose size is not a
// power of two; here the writes stop at its end.
TEST_F(FftTest, BitReverseTableOfOtherSizesStaysInside) {
  EXPECT_EQ(bit_reverse_table(6), (std::vector<int32_t>{0, 3, 1, 4, 0, 3}));
  EXPECT_EQ(bit_reverse_table(3), (std::vector<int32_t>{0, 1, 0}));
  ctx()->x[0] = static_cast<uint32_t>(-5);
  MakeBitReverseTable(ctx());
  EXPECT_EQ(ctx()->x[0], 0u);  // calloc of a huge size fails
}

TEST_F(FftTest, SmallTransforms) {
  Spectrum s0 = fft({3.5f}, {-2}, 0);
  EXPECT_EQ(s0.re[0], 3.5f);
  EXPECT_EQ(s0.im[0], -2.0f);

  exact_table();
  Spectrum s1 = fft({1, 2}, {0, 0}, 1);
  EXPECT_EQ(s1.re[0], 3.0f);
  EXPECT_EQ(s1.re[1], -1.0f);
  EXPECT_EQ(s1.im[0], 0.0f);
  EXPECT_EQ(s1.im[1], 0.0f);

  std::vector<float> impulse(32, 0.0f), zeros(32, 0.0f);
  impulse[0] = 1;
  Spectrum si = fft(impulse, zeros, 5);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(si.re[i], 1.0f) << i;
    EXPECT_EQ(si.im[i], 0.0f) << i;
  }
}

// For m = 4 the angle comes out as 89.99998 degrees, one 1/8-degree step
// short: the twiddle of the second half reads T[719] and T[0].
TEST_F(FftTest, TwiddlesFallOneStepShort) {
  Spectrum s = fft({0, 1, 0, 0}, {0, 0, 0, 0}, 2);  // marker table: T[k] = k + 0.5
  EXPECT_EQ(s.re[1], marker(0));
  EXPECT_EQ(s.im[1], -marker(719));
  EXPECT_EQ(s.re[3], -marker(0));
  EXPECT_EQ(s.im[3], marker(719));
  EXPECT_EQ(s.re[0], 1.0f);
  EXPECT_EQ(s.re[2], -1.0f);
}

TEST_F(FftTest, KnownSignalAgainstADirectDft) {
  exact_table();
  for (int k : {3, 4, 5}) {
    SCOPED_TRACE(k);
    const int n = 1 << k;
    std::vector<float> re(n), im(n);
    double scale = 0;
    for (int i = 0; i < n; ++i) {
      re[i] = static_cast<float>(std::cos(2 * M_PI * 3 * i / n) + 0.5 * std::sin(2 * M_PI * i / n) + 0.25);
      im[i] = static_cast<float>(0.1 * i / n);
      scale += std::abs(re[i]) + std::abs(im[i]);
    }
    const Spectrum s = fft(re, im, k);
    // The table's angles are 1/8 degree short for some stages and the
    // recurrence carries that along: close to the exact transform, not equal
    // (for larger sizes the drift grows past any useful bound).
    for (int f = 0; f < n; ++f) {
      std::complex<double> x = 0;
      for (int i = 0; i < n; ++i) x += std::complex<double>(re[i], im[i]) * std::polar(1.0, -2 * M_PI * f * i / n);
      EXPECT_NEAR(s.re[f], x.real(), 0.02 * scale) << f;
      EXPECT_NEAR(s.im[f], x.imag(), 0.02 * scale) << f;
    }
    // The tone at bin 3 stands out.
    EXPECT_NEAR(s.re[3], n / 2.0, 0.05 * n);
  }
}

// Defined for k = 0..30: other k would shift modulo 32 and index far outside
// the arrays in the game's code; here they leave the outputs alone.
TEST_F(FftTest, SizesOutsideTheRangeDoNothing) {
  for (int32_t k : {-1, 31, 32, 40, INT32_MIN}) {
    Spectrum s = fft({1, 2}, {3, 4}, k);
    EXPECT_EQ(s.re[0], 777.0f) << k;
    EXPECT_EQ(s.im[1], 777.0f) << k;
  }
}

}  // namespace
}  // namespace mathtest

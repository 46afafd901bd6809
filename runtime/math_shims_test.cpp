/*
 * Calls the maths shims directly on a guest context and compares what they leave in the registers
 * or in memory with the host's own functions. Arguments go in over a filled register, the shim
 * runs, and the result is compared bit for bit together with the bytes above it. A test that makes
 * several calls reloads its arguments before the next one, because a result overwrites v0, where
 * the first argument was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/math_shims.guest.h"
#include "support/guest_context.h"

namespace {

// Comparing patterns instead of values tells -0.0f (0x80000000) from 0.0f, which == treats as
// equal.
uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
uint64_t bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  return u;
}

// Fills a register with a pattern so that a result that leaves stale bytes
// shows.
void poison(GuestContext* ctx, int n) { std::memset(ctx->v[n].b, 0xA5, 16); }
// Just the low 4 bytes are the argument. The other 12 keep 0xA5, so a shim that read a double here
// would compute with a different number.
void put_float(GuestContext* ctx, int n, float f) {
  poison(ctx, n);
  std::memcpy(ctx->v[n].b, &f, 4);
}
void put_double(GuestContext* ctx, int n, double d) {
  poison(ctx, n);
  std::memcpy(ctx->v[n].b, &d, 8);
}

// w[0] holds the result, w[1] bytes 4 to 7 and d[1] bytes 8 to 15, so the three checks cover the
// whole register. The argument is used in the failure text alone.
void expect_float_result(const GuestContext* ctx, float expected, const char* what, float arg) {
  EXPECT_EQ(ctx->v[0].w[0], bits(expected)) << what << "(" << arg << ")";
  EXPECT_EQ(ctx->v[0].w[1], 0u) << what;
  EXPECT_EQ(ctx->v[0].d[1], 0u) << what;
}

TEST(MathShimTest, FloatFunctionsMatchTheHostAndClearTheRestOfV0) {
  struct Case {
    GuestFn shim;
    float (*host)(float);
    const char* name;
  };
  const Case cases[] = {
      {libc_sinf, ::sinf, "sinf"},    {libc_cosf, ::cosf, "cosf"},    {libc_tanf, ::tanf, "tanf"},
      {libc_atanf, ::atanf, "atanf"}, {libc_acosf, ::acosf, "acosf"}, {libc_expf, ::expf, "expf"},
      {libc_logf, ::logf, "logf"},
  };
  const float args[] = {0.0f,
                        -0.0f,
                        0.5f,
                        -0.75f,
                        1.0f,
                        3.14159265f,
                        100.25f,
                        -88.0f,
                        1e-30f,
                        std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()};
  ScopedGuestContext ctx;
  for (const Case& c : cases)
    for (float a : args) {
      put_float(ctx, 0, a);
      // A one-argument shim that took its input from v1 would compute with 2.0 and miss the
      // expected value.
      put_float(ctx, 1, 2.0f);
      c.shim(ctx, 0);
      float expected = c.host(a);
      // NaN results may differ in sign and payload, so the bits are not compared, but the upper 12
      // bytes must still be zero. logf(-0.75) and acosf(100.25) come this way.
      if (std::isnan(expected)) {
        float got;
        std::memcpy(&got, ctx->v[0].b, 4);
        EXPECT_TRUE(std::isnan(got)) << c.name << "(" << a << ")";
        EXPECT_EQ(ctx->v[0].w[1] | ctx->v[0].w[2] | ctx->v[0].w[3], 0u) << c.name;
      } else {
        expect_float_result(ctx, expected, c.name, a);
      }
    }
}

TEST(MathShimTest, TwoArgumentFloatFunctionsReadV0AndV1) {
  struct Case {
    float y, x;
  };
  const Case cases[] = {{1.0f, 2.0f}, {-1.0f, -2.0f}, {0.0f, -1.0f}, {2.5f, 0.5f}, {3.0f, -0.0f}};
  ScopedGuestContext ctx;
  for (const Case& c : cases) {
    put_float(ctx, 0, c.y);
    put_float(ctx, 1, c.x);
    libc_atan2f(ctx, 0);
    expect_float_result(ctx, ::atan2f(c.y, c.x), "atan2f", c.y);
    // v0 now holds the atan2f result, so both arguments are loaded again. fabs keeps the base
    // non-negative, which rules out a NaN from a fractional exponent.
    put_float(ctx, 0, std::fabs(c.y));
    put_float(ctx, 1, c.x);
    libc_powf(ctx, 0);
    expect_float_result(ctx, ::powf(std::fabs(c.y), c.x), "powf", c.y);
  }
}

TEST(MathShimTest, DoubleFunctionsMatchTheHostAndClearTheUpperHalf) {
  struct Case {
    GuestFn shim;
    double (*host)(double);
    const char* name;
  };
  const Case cases[] = {{libc_sin, ::sin, "sin"}, {libc_exp, ::exp, "exp"}, {libc_log, ::log, "log"}};
  // None of these gives NaN, so the comparison needs no special case: log(0.0) is minus infinity
  // and exp(700.0) is still finite.
  const double args[] = {0.0, 0.5, 1.0, 2.718281828459045, 123.456, 1e-300, 700.0};
  ScopedGuestContext ctx;
  for (const Case& c : cases)
    for (double a : args) {
      put_double(ctx, 0, a);
      c.shim(ctx, 0);
      EXPECT_EQ(ctx->v[0].d[0], bits(c.host(a))) << c.name << "(" << a << ")";
      EXPECT_EQ(ctx->v[0].d[1], 0u) << c.name;
    }
}

TEST(MathShimTest, LdexpTakesItsExponentFromW0) {
  struct Case {
    float x;
    int32_t n;
  };
  // 3.0 * 2^-140 is a subnormal float, and 2^128 fits a double but becomes infinity when rounded
  // to float.
  const Case cases[] = {{1.0f, 3}, {1.5f, -2}, {3.0f, -140}, {1.0f, 127}, {1.0f, 128}, {-0.75f, 0}};
  ScopedGuestContext ctx;
  for (const Case& c : cases) {
    put_float(ctx, 0, c.x);
    ctx->x[0] = 0xffffffff00000000ull | static_cast<uint32_t>(c.n);  // upper half is not the argument
    libc_ldexpf(ctx, 0);
    expect_float_result(ctx, static_cast<float>(std::ldexp(static_cast<double>(c.x), c.n)), "ldexpf", c.x);
    put_double(ctx, 0, c.x);
    ctx->x[0] = 0xffffffff00000000ull | static_cast<uint32_t>(c.n);
    libc_ldexp(ctx, 0);
    EXPECT_EQ(ctx->v[0].d[0], bits(std::ldexp(static_cast<double>(c.x), c.n)));
    EXPECT_EQ(ctx->v[0].d[1], 0u);
  }
}

TEST(MathShimTest, SincosStoresBothAndLeavesV0AsItWas) {
  ScopedGuestContext ctx;
  float s = 0, c = 0;
  put_float(ctx, 0, 0.6f);
  // The copy includes the 0xA5 filler, so a shim that merely cleared the upper bytes would fail
  // the comparison too.
  GuestVReg before = ctx->v[0];
  ctx->x[0] = guest_addr(&s);
  ctx->x[1] = guest_addr(&c);
  libc_sincosf(ctx, 0);
  EXPECT_EQ(bits(s), bits(::sinf(0.6f)));
  EXPECT_EQ(bits(c), bits(::cosf(0.6f)));
  EXPECT_EQ(std::memcmp(&before, &ctx->v[0], 16), 0);

  double sd = 0, cd = 0;
  put_double(ctx, 0, 1.25);
  before = ctx->v[0];
  ctx->x[0] = guest_addr(&sd);
  ctx->x[1] = guest_addr(&cd);
  libc_sincos(ctx, 0);
  EXPECT_EQ(bits(sd), bits(::sin(1.25)));
  EXPECT_EQ(bits(cd), bits(::cos(1.25)));
  EXPECT_EQ(std::memcmp(&before, &ctx->v[0], 16), 0);
}

}  // namespace

#include "game/math/curves.guest.h"
#include "game/math/math_test_support.h"

namespace mathtest {
namespace {

class CurveTest : public MathTest {
 protected:
  float call(GuestFn fn, std::initializer_list<float> args) {
    set_floats(args);
    const uint64_t sp = ctx()->sp;
    fn(ctx(), 0);
    EXPECT_EQ(ctx()->sp, sp);
    return s(0);
  }
  // Bisection on [*lo, *hi]; returns t and leaves the bounds in lo, hi.
  float inverse(float& lo, float& hi, float p0, float p1, float p2, float p3, float target) {
    float* l = obj(lo);
    float* h = obj(hi);
    ctx()->x[0] = addr(l);
    ctx()->x[1] = addr(h);
    const float t = call(CalcBezierInverse, {p0, p1, p2, p3, target});
    lo = *l, hi = *h;
    return t;
  }
};

TEST_F(CurveTest, HermiteAndBezierWorkedValues) {
  struct Case {
    GuestFn fn;
    std::initializer_list<float> args;
    float want;
  } cases[] = {
      {CalcHermite, {0, 3, 7, 1, -2}, 3},      {CalcHermite, {1, 3, 7, 1, -2}, 7},
      {CalcHermite, {0.5f, 0, 1, 0, 0}, 0.5f}, {CalcBezier, {3, 1, 2, 9, 0}, 3},
      {CalcBezier, {0, 0, 1, 1, 0.5f}, 0.5f},  {CalcBezier, {0, 0, 1, 1, 1}, 1},
  };
  for (const Case& c : cases) EXPECT_BITS(call(c.fn, c.args), c.want);
  EXPECT_TRUE(std::isnan(call(CalcBezier, {0, 0, 1, 1, kNaN})));
}

TEST_F(CurveTest, BezierInverseOnAStraightLine) {
  float lo = 0, hi = 1;
  EXPECT_BITS(inverse(lo, hi, 0, 1.0f / 3.0f, 2.0f / 3.0f, 1, 0.5f), 0.5f);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 1.0f);

  lo = 0, hi = 1;
  const float t = inverse(lo, hi, 0, 1.0f / 3.0f, 2.0f / 3.0f, 1, 0.25f);
  EXPECT_BITS(t, 0.25f);
  EXPECT_EQ(hi, 0.5f);  // one step: the curve at 0.5 lies above the target
  EXPECT_EQ(lo, 0.0f);

  lo = 0, hi = 1;
  EXPECT_BITS(inverse(lo, hi, 0, 1.0f / 3.0f, 2.0f / 3.0f, 1, kNaN), 0.5f);  // NaN error: at once
}

// Targets the curve never meets within the tolerance: the game's loop would
// never end once the interval stops shrinking; the search stops there.
TEST_F(CurveTest, BezierInverseEndsWhenTheIntervalCannotShrink) {
  struct Case {
    float lo, hi, p0, p1, p2, p3, target;
  } cases[] = {
      {0, 1, 0, 1.0f / 3.0f, 2.0f / 3.0f, 1, 0.3f},   // between two floats of the curve
      {0, 1, 0, 1.0f / 3.0f, 2.0f / 3.0f, 1, 2.0f},   // above the whole curve
      {0, 1, 0, 1.0f / 3.0f, 2.0f / 3.0f, 1, -2.0f},  // below it
      {0, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0.25f},          // a flat curve
      {1, 0, 0, 0.2f, 0.7f, 1, 0.4f},                 // bounds given the wrong way round
      {-1e30f, 1e30f, 0, 1, 2, 3, 1.5f},
  };
  for (const Case& c : cases) {
    float lo = c.lo, hi = c.hi;
    const float t = inverse(lo, hi, c.p0, c.p1, c.p2, c.p3, c.target);
    // The last midpoint equals the midpoint of the bounds left behind.
    EXPECT_BITS(t, std::fmaf(hi - lo, 0.5f, lo)) << c.target;
  }
  float lo = 0, hi = 1;
  const float t = inverse(lo, hi, 0, 1.0f / 3.0f, 2.0f / 3.0f, 1, 0.3f);
  EXPECT_NEAR(t, 0.3f, 1e-6f);
  EXPECT_LE(lo, t);
  EXPECT_GE(hi, t);
  EXPECT_LE(hi - lo, 1e-6f);
}

TEST_F(CurveTest, BlendColor) {
  struct Case {
    uint32_t a, b;
    float t;
    uint32_t want;
  } cases[] = {
      {0xFF000000, 0x00FF0000, 0.5f, 0x7F7F0000}, {0xFF000000, 0x00FF0000, 2.0f, 0x00FF0000},
      {0xFF000000, 0x00FF0000, kNaN, 0},          {0x12345678, 0x9ABCDEF0, 0, 0x12345678},
      {0x12345678, 0x9ABCDEF0, 1, 0x9ABCDEF0},    {0x000000FF, 0x00000000, 0.5f, 0x0000007F},
      {0x80808080, 0x80808080, -7, 0x80808080},
  };
  for (const Case& c : cases) {
    ctx()->x[0] = 0xffffffff00000000ull | c.a;
    ctx()->x[1] = c.b;
    set_floats({c.t});
    const uint64_t sp = ctx()->sp;
    CalcBlendColor(ctx());
    EXPECT_EQ(ctx()->sp, sp);
    EXPECT_EQ(ctx()->x[0], c.want) << std::hex << c.a << " " << c.b;
  }
  // Fused, 237 + (84 - 237) t is 172.99998 and truncates to 172; with the
  // product rounded first it would be 173.
  ctx()->x[0] = 0xED000000u, ctx()->x[1] = 0x54000000u;
  set_floats({0x1.ac5706p-2f});
  CalcBlendColor(ctx());
  EXPECT_EQ(ctx()->x[0], 0xAC000000u);
}

TEST_F(CurveTest, BlendColor4f) {
  color4f* a = obj(color4f{0.2f, 0.2f, 0.0f, 1.0f});
  color4f* b = obj(color4f{1.0f, 0.0f, kNaN, 0.5f});
  ctx()->x[0] = addr(a);
  ctx()->x[1] = addr(b);
  set_floats({1.5f});
  CalcBlendColor4f(ctx());
  EXPECT_EQ(s(0), 1.0f);  // clamped
  EXPECT_EQ(s(1), 0.0f);  // -0.1 clamped
  EXPECT_TRUE(std::isnan(s(2)));
  EXPECT_EQ(s(3), 0.25f);
  set_floats({0.5f});
  CalcBlendColor4f(ctx());
  EXPECT_BITS(s(0), std::fmaf(1.0f - 0.2f, 0.5f, 0.2f));
  EXPECT_BITS(s(1), std::fmaf(-0.2f, 0.5f, 0.2f));
}

TEST_F(CurveTest, KelAnmDataClearKeepsBytes21To23) {
  uint8_t rec[80];
  std::memset(rec, 0xA5, sizeof rec);
  ctx()->x[0] = addr(rec);
  KelAnmData_Clear(ctx());
  for (int i = 0; i < 80; ++i) {
    const bool kept = (i >= 21 && i <= 23) || i >= 72;
    EXPECT_EQ(rec[i], kept ? 0xA5 : 0) << i;
  }
}

}  // namespace
}  // namespace mathtest

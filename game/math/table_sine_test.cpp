/*
 * Checks the table sine from the guest entry points Sin and Cos down to the step functions beneath
 * them. The image holds marker values instead of real sines, so a bit-exact result shows which
 * entry was read and with what sign. The last test, like part of the quarter test, overwrites
 * single entries to show that lookups follow the image.
 */
#include "game/math/math_test_support.h"
#include "game/math/table_sine.guest.h"

namespace mathtest {
namespace {

class TableSineTest : public MathTest {
 protected:
  float call(GuestFn fn, float a) {
    set_floats({a});
    fn(ctx(), 0);
    return s(0);
  }
};

// With the marker table, T[k] = k + 0.5: each expected value names an entry.
float T(int k) { return marker(k); }
float minusT(int k) { return -marker(k); }

TEST_F(TableSineTest, SinAndCosReadTheDocumentedEntries) {
  struct Case {
    GuestFn fn;
    float angle;
    float want;
  } cases[] = {
      {Sin, 0.0f, T(0)},
      {Cos, 0.0f, T(720)},
      {Sin, 1.5707964f, T(720)},
      {Cos, 1.5707964f, T(0)},
      {Sin, 3.1415927f, T(0)},
      {Cos, 3.1415927f, minusT(720)},
      {Sin, -1.5707964f, minusT(720)},
      {Cos, -1.5707964f, T(0)},
      {Sin, 0.7853982f, T(360)},
      {Cos, 0.7853982f, T(360)},
      {Sin, 0.001f, T(0)},
      {Sin, -0.001f, T(0)},
      {Cos, 0.001f, T(719)},
      {Cos, -0.001f, T(720)},
      {Sin, kNaN, T(0)},
      {Cos, kNaN, T(0)},
      {Sin, kInf, T(127)},
      {Cos, -kInf, T(127)},
      {Sin, -kInf, minusT(128)},
      {Cos, kInf, minusT(128)},
      {Sin, -0.0f, T(0)},
  };
  // An infinite angle saturates: 2147483647 leaves 127 modulo 2880, while -2147483648 leaves -128,
  // which becomes step 2752 and reads entry 128 negated.
  for (const Case& c : cases) EXPECT_BITS(call(c.fn, c.angle), c.want) << c.angle;
}

TEST_F(TableSineTest, QuartersAndTheirBoundaries) {
  struct Case {
    int32_t step;
    float want;
  } cases[] = {
      {0, T(0)},         {720, T(720)},       {721, T(719)},       {1440, T(0)},
      {1441, minusT(1)}, {2159, minusT(719)}, {2160, minusT(720)}, {2879, minusT(1)},
  };
  for (const Case& c : cases) EXPECT_BITS(gmath::sine_of_step(c.step), c.want) << c.step;
  // A stored +0.0 comes back as -0.0 in the negative half.
  image().write<float>(gmath::kSineTableOffset, 0.0f);
  EXPECT_BITS(gmath::sine_of_step(1440), 0.0f);
  EXPECT_BITS(gmath::sine_of_step(2880 - 0 - 1440), 0.0f);
  // Step 2880 is one past what angle_to_step returns. Within 0..2879 the negated quarters read
  // entries 1 to 720, so it takes this step to negate entry 0.
  EXPECT_BITS(gmath::sine_of_step(2160 + 720), -0.0f);
}

TEST_F(TableSineTest, AngleToStep) {
  struct Case {
    float u;
    int32_t want;
  } cases[] = {
      {0.0f, 0},     {719.99f, 719}, {-0.9f, 0},      {-1.0f, 2879}, {2880.0f, 0},
      {-2880.0f, 0}, {5760.5f, 0},   {-720.0f, 2160}, {kNaN, 0},     {kInf, 2147483647 % 2880},
      {-kInf, 2752}, {3e9f, 127},    {-3e9f, 2752},
  };
  for (const Case& c : cases) EXPECT_EQ(gmath::angle_to_step(c.u), c.want) << c.u;
}

TEST_F(TableSineTest, TheTableIsReadFromTheImage) {
  // A second image with another table changes the results.
  image().write<float>(gmath::kSineTableOffset + 4 * 720, 0.25f);
  // Both angles land on entry 720: the sine at step 720, the cosine at 90 - 180 = -90 degrees,
  // step 2160, where it is negated.
  EXPECT_BITS(call(Sin, 1.5707964f), 0.25f);
  EXPECT_BITS(call(Cos, 3.1415927f), -0.25f);
}

}  // namespace
}  // namespace mathtest

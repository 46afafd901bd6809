/*
 * Runs the three flip functions on a test image and checks the matrices and quads they leave at
 * x8. The fixture's helpers load the registers, fill the result with NaN beforehand and return a
 * copy of it. Expected values are mostly compared by bits, so an unwritten element or a zero of
 * the wrong sign fails. Some tests overwrite image data to show that coefficients and selectors
 * are read at call time, and damaged selectors must end the process.
 */
#include "game/math/flip.guest.h"
#include "game/math/math_test_support.h"

namespace mathtest {
namespace {

class FlipTest : public MathTest {
 protected:
  matrix44 flip_matrix(int32_t mode) {
    matrix44* r = obj(junk_matrix());
    ctx()->x[8] = addr(r);
    // The upper half of x0 is filled with ones, so the function passes only if it takes the mode
    // from the low 32 bits.
    ctx()->x[0] = 0xffffffff00000000ull | static_cast<uint32_t>(mode);
    CalcFlipMatrix(ctx());
    return *r;
  }
  matrix44 flip_matrix_ab(int32_t mode, float a, float b) {
    matrix44* r = obj(junk_matrix());
    ctx()->x[8] = addr(r);
    ctx()->x[0] = static_cast<uint32_t>(mode);
    set_floats({a, b});
    CalcFlipMatrix_translated(ctx());
    return *r;
  }
  Quadf flip_quad(int32_t mode, float x, float y, float w, float h) {
    Quadf q;
    // z is filled with NaN too, so the check for z = 0 proves that it was stored.
    for (vector3& c : q.c) c = {kNaN, kNaN, kNaN};
    Quadf* r = obj(q);
    ctx()->x[8] = addr(r);
    ctx()->x[0] = static_cast<uint32_t>(mode);
    set_floats({x, y, w, h});
    CalcFlipQuad(ctx());
    return *r;
  }
  static matrix44 junk_matrix() {
    matrix44 m;
    for (float& e : m.m) e = kNaN;
    return m;
  }
  // Builds the expected matrix separately from the code under test, with the same column layout:
  // col0 in elements 0 and 1, col1 in 4 and 5.
  static matrix44 with(vector2 col0, vector2 col1, float tx, float ty) {
    matrix44 m{};
    m.m[0] = col0.x, m.m[1] = col0.y, m.m[4] = col1.x, m.m[5] = col1.y;
    m.m[10] = m.m[15] = 1;
    m.m[12] = tx, m.m[13] = ty;
    return m;
  }
  static void expect_matrix(const matrix44& got, const matrix44& want) {
    for (int i = 0; i < 16; ++i) EXPECT_BITS(got.m[i], want.m[i]) << "element " << i;
  }
};

TEST_F(FlipTest, MatrixFromTheTables) {
  // Modes outside 1..7 must give the identity. INT32_MIN is the wrapping case: minus one it
  // becomes 0x7fffffff, still above 6.
  for (int32_t mode : {0, 8, -1, 100, INT32_MIN}) expect_matrix(flip_matrix(mode), with({1, 0}, {0, 1}, 0, 0));
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    // m[0] = A[k], m[4] = B[k], m[1] = C[k], m[5] = D[k]
    expect_matrix(flip_matrix(k + 1), with({img::flip_entry(0, k), img::flip_entry(2, k)},
                                           {img::flip_entry(1, k), img::flip_entry(3, k)}, 0, 0));
  }
}

TEST_F(FlipTest, TranslatedMatrixBySelector) {
  // The values the test image holds for the four pairs, repeated here so that a wrong pair or a
  // wrong offset shows up.
  const vector2 E{1, 0}, F{0, 1}, G{0, -1}, H{-1, 0};
  // Different values, so a swap of a and b is seen: mode 5 expects 7 in x and 3 in y.
  const float a = 3, b = 7;
  struct Case {
    int32_t mode;  // selectors of modes 1..7 in the test image: 0, 9, 15, 23, 28, 36, 40
    vector2 p, q;
    float tx, ty;
  } cases[] = {
      {1, H, F, a, 0}, {2, E, G, 0, b}, {3, H, G, a, b}, {4, G, E, 0, a}, {5, G, H, b, a},
      {6, F, H, b, 0}, {7, F, E, 0, 0}, {0, E, F, 0, 0}, {8, E, F, 0, 0}, {-3, E, F, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    expect_matrix(flip_matrix_ab(c.mode, a, b), with(c.p, c.q, c.tx, c.ty));
  }
  // Adding 0.0 turns -0 into +0.
  const matrix44 m = flip_matrix_ab(3, -0.0f, -0.0f);
  // Mode 3 is used because it stores both translations, a in element 12 and b in element 13.
  EXPECT_BITS(m.m[12], 0.0f);
  EXPECT_BITS(m.m[13], 0.0f);
  // The pairs are read from the image.
  image().write(img::kPairH, vector2{5, 6});
  // Mode 1 takes H as its first column, so the changed pair must appear there while F and the
  // translation stay as before.
  expect_matrix(flip_matrix_ab(1, a, b), with({5, 6}, F, a, 0));
}

TEST_F(FlipTest, QuadCornersOfEveryMode) {
  struct Case {
    int32_t mode;
    // Corners in the order they are stored: the first corner, the end of its height edge, the
    // opposite corner, the end of its width edge.
    float corners[4][2];
  } cases[] = {
      {0, {{0, 0}, {0, 5}, {10, 5}, {10, 0}}}, {1, {{10, 0}, {10, 5}, {0, 5}, {0, 0}}},  // mirrored left to right
      {2, {{0, 5}, {0, 0}, {10, 0}, {10, 5}}},                                           // top to bottom
      {3, {{10, 5}, {10, 0}, {0, 0}, {0, 5}}},                                           // half turn
      {4, {{0, 10}, {5, 10}, {5, 0}, {0, 0}}},                                           // quarter turn
      {5, {{5, 10}, {0, 10}, {0, 0}, {5, 0}}},                                           // the other diagonal
      {6, {{5, 0}, {0, 0}, {0, 10}, {5, 10}}},                                           // quarter turn the other way
      {7, {{0, 0}, {5, 0}, {5, 10}, {0, 10}}},                                           // the diagonal
      {9, {{0, 0}, {0, 5}, {10, 5}, {10, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Width and height differ, so a turned quad can't be mistaken for a mirrored one. Mode 5
    // starts at (5, 10), goes back 5 in x for the height and 10 in y for the width.
    const Quadf q = flip_quad(c.mode, 0, 0, 10, 5);
    for (int i = 0; i < 4; ++i) {
      EXPECT_BITS(q.c[i].x, c.corners[i][0]) << "corner " << i;
      EXPECT_BITS(q.c[i].y, c.corners[i][1]) << "corner " << i;
      EXPECT_BITS(q.c[i].z, 0.0f);
    }
  }
  // An origin away from zero shows that it is added to the corners: x runs from 1 to 1 + 3 = 4 and
  // y from 2 to 2 + 4 = 6.
  const Quadf q = flip_quad(0, 1, 2, 3, 4);
  const float want[4][2] = {{1, 2}, {1, 6}, {4, 6}, {4, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q.c[i].x, want[i][0]);
    EXPECT_EQ(q.c[i].y, want[i][1]);
  }
  // An empty quad at -0.0 must still come out as +0.0 in all four corners.
  const Quadf z = flip_quad(0, -0.0f, -0.0f, 0, 0);
  for (const vector3& c : z.c) {
    EXPECT_BITS(c.x, 0.0f);
    EXPECT_BITS(c.y, 0.0f);
  }
}

using FlipDeathTest = FlipTest;

TEST_F(FlipDeathTest, DamagedSelectorEndsInTheJumpTableFatal) {
  // Byte 2 belongs to mode 3, and 5 is not one of the handled selectors. The expected message
  // names the function's offset and the bad selector.
  image().write<uint8_t>(img::kQuadSelectors + 2, 5);
  EXPECT_DEATH(flip_quad(3, 0, 0, 1, 1), "jump table at \\+0x3685f0 went to 0x5");
  // Each table is damaged separately, because the quad and the translated matrix have their own
  // switch. Byte 0 belongs to mode 1.
  image().write<uint8_t>(img::kMatrixSelectors, 1);
  EXPECT_DEATH(flip_matrix_ab(1, 0, 0), "jump table at \\+0x3684e4 went to 0x1");
}

}  // namespace
}  // namespace mathtest

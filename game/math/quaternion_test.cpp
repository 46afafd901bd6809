// Quaternion: from Euler angles through the sine table, to a matrix, and
// the product in place.
#include "game/math/geometry_types.h"
#include "game/math/math_test_support.h"
#include "game/math/quaternion.guest.h"

namespace mathtest {
namespace {

// T[0] = 0 and T[720] = 1, markers k + 0.5 elsewhere: with two of the angles
// zero, each component of the quaternion is one table entry, which names the
// index that was read.
float axis_marker(int k) {
  if (k == 0) return 0.0f;
  if (k == 720) return 1.0f;
  return marker(k);
}

class QuaternionTest : public MathTest {
 protected:
  Quaternion from_phb(float p, float h, float b) {
    Quaternion* q = obj(Quaternion{9, 9, 9, 9});
    ctx()->x[0] = addr(q);
    set_floats({p, h, b});
    Quaternion_FromPitchHeadBank(ctx());
    EXPECT_EQ(ctx()->x[0], addr(q));
    return *q;
  }
};

TEST_F(QuaternionTest, ZeroAnglesGiveTheIdentityQuaternion) {
  write_sine_table(axis_marker);
  const Quaternion q = from_phb(0.0f, 0.0f, 0.0f);
  EXPECT_BITS(q.w, 1.0f);
  EXPECT_BITS(q.x, 0.0f);
  EXPECT_BITS(q.y, 0.0f);
  EXPECT_BITS(q.z, 0.0f);
}

// Each row: angles in radians and the table entries (with sign) that the
// cosine and sine of the one nonzero half angle must come from.
TEST_F(QuaternionTest, HalfAnglesReadTheTableEntries) {
  write_sine_table(axis_marker);
  struct Row {
    float p, h, b;
    float cos_entry, sin_entry;
  } rows[] = {
      // heading pi: half angle exactly 90 degrees -> sh = T[720], ch = T[0]
      {0.0f, 3.1415927f, 0.0f, 0.0f, 1.0f},
      // heading -60.0002 degrees: half angle -30.0001 -> sin step 2640 = -T[240], cos 960 = T[480]
      {0.0f, -1.0472f, 0.0f, marker(480), -marker(240)},
      // heading 0.7853982 (45 deg): half 22.5 deg -> sin step 180, cos step 540
      {0.0f, 0.7853982f, 0.0f, marker(540), marker(180)},
  };
  for (const Row& r : rows) {
    const Quaternion q = from_phb(r.p, r.h, r.b);
    EXPECT_BITS(q.w, r.cos_entry);
    EXPECT_BITS(q.y, r.sin_entry);
  }
  // Pitch alone lands in w and x; bank alone in w and z.
  Quaternion q = from_phb(-1.0472f, 0.0f, 0.0f);
  EXPECT_BITS(q.w, marker(480));
  EXPECT_BITS(q.x, -marker(240));
  q = from_phb(0.0f, 0.0f, 0.7853982f);
  EXPECT_BITS(q.w, marker(540));
  EXPECT_BITS(q.z, marker(180));
}

TEST_F(QuaternionTest, NotANumberAnglesReadEntryZeroEverywhere) {
  // marker table: T[0] = 0.5, so every sine and cosine is 0.5.
  const Quaternion q = from_phb(kNaN, kNaN, kNaN);
  EXPECT_BITS(q.w, 0.25f);  // fused(0.25, 0.5, 0.125)
  EXPECT_BITS(q.x, 0.25f);
  EXPECT_BITS(q.y, 0.0f);  // 0.125 - 0.125 = +0
  EXPECT_BITS(q.z, 0.0f);
}

TEST_F(QuaternionTest, ToMatrixWritesTheRotationAtX8) {
  struct Row {
    Quaternion q;
    float diag[3];
    float m1, m2, m4, m6, m8, m9;
  } rows[] = {
      {{1, 0, 0, 0}, {1, 1, 1}, 0, 0, 0, 0, 0, 0},
      {{0, 1, 0, 0}, {1, -1, -1}, 0, 0, 0, 0, 0, 0},
      // the cyclic permutation x -> y -> z -> x
      {{0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0}, 1, 0, 0, 1, 1, 0},
  };
  for (const Row& r : rows) {
    Quaternion* q = obj(r.q);
    matrix44* m = obj(matrix44{{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}});
    ctx()->x[0] = addr(q);
    ctx()->x[8] = addr(m);
    Quaternion_ToMatrix(ctx());
    EXPECT_BITS(m->m[0], r.diag[0]);
    EXPECT_BITS(m->m[5], r.diag[1]);
    EXPECT_BITS(m->m[10], r.diag[2]);
    EXPECT_BITS(m->m[1], r.m1);
    EXPECT_BITS(m->m[2], r.m2);
    EXPECT_BITS(m->m[4], r.m4);
    EXPECT_BITS(m->m[6], r.m6);
    EXPECT_BITS(m->m[8], r.m8);
    EXPECT_BITS(m->m[9], r.m9);
    for (int i : {3, 7, 11, 12, 13, 14}) EXPECT_BITS(m->m[i], 0.0f);
    EXPECT_BITS(m->m[15], 1.0f);
    EXPECT_EQ(q->w, r.q.w);  // this is only read
  }
}

TEST_F(QuaternionTest, ZeroQuaternionIsNotNormalised) {
  // No normalisation anywhere: the zero quaternion makes the identity matrix
  // (1 - 0 - 0 on the diagonal) and multiplies everything to zero.
  Quaternion* q = obj(Quaternion{0, 0, 0, 0});
  matrix44* m = obj(matrix44{});
  ctx()->x[0] = addr(q);
  ctx()->x[8] = addr(m);
  Quaternion_ToMatrix(ctx());
  for (int i = 0; i < 16; ++i) EXPECT_BITS(m->m[i], (i % 5 == 0) ? 1.0f : 0.0f);

  Quaternion* other = obj(Quaternion{1, 2, 3, 4});
  ctx()->x[1] = addr(other);
  Quaternion_Mul(ctx());
  EXPECT_EQ(q->w, 0.0f);
  EXPECT_EQ(q->x, 0.0f);
  EXPECT_EQ(q->y, 0.0f);
  EXPECT_EQ(q->z, 0.0f);
}

TEST_F(QuaternionTest, MulIsTheHamiltonProductAndMaySquareItself) {
  struct Row {
    Quaternion a, b, want;
    bool self;
  } rows[] = {
      {{1, 2, 3, 4}, {5, 6, 7, 8}, {-60, 12, 30, 24}, false},
      {{5, 6, 7, 8}, {1, 2, 3, 4}, {-60, 20, 14, 32}, false},
      {{1, 2, 3, 4}, {}, {-28, 4, 6, 8}, true},
      {{0, 1, 0, 0}, {}, {-1, 0, 0, 0}, true},
  };
  for (const Row& r : rows) {
    Quaternion* a = obj(r.a);
    Quaternion* b = r.self ? a : obj(r.b);
    ctx()->x[0] = addr(a);
    ctx()->x[1] = addr(b);
    Quaternion_Mul(ctx());
    EXPECT_EQ(ctx()->x[0], addr(a));
    EXPECT_EQ(a->w, r.want.w);
    EXPECT_EQ(a->x, r.want.x);
    EXPECT_EQ(a->y, r.want.y);
    EXPECT_EQ(a->z, r.want.z);
  }
}

}  // namespace
}  // namespace mathtest

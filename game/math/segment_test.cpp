// CalcSphereVector and the segment3 tests: worked values, degenerate
// segments, parallel and collinear lines, NaN and saturating inputs.
#include "game/math/geometry_types.h"
#include "game/math/math_test_support.h"
#include "game/math/segment.guest.h"

namespace mathtest {
namespace {

class SegmentTest : public MathTest {
 protected:
  // Calls fn with the segment P-Q at x0 and `second` at x1 (x2 = out).
  template <typename T>
  uint64_t run(GuestFn fn, const segment3& pq, const T& second, vector3* out = nullptr) {
    segment3* a = obj(pq);
    T* b = obj(second);
    ctx()->x[0] = addr(a);
    ctx()->x[1] = addr(b);
    ctx()->x[2] = addr(out);
    fn(ctx(), 0);
    return ctx()->x[0];
  }
  static segment3 seg(float px, float py, float qx, float qy, float pz = 0, float qz = 0) {
    return segment3{{px, py, pz}, {qx, qy, qz}};
  }
};

TEST_F(SegmentTest, CalcSphereVectorReadsTheTable) {
  vector3* in = obj(vector3{2, 90, 0});
  ctx()->x[0] = addr(in);
  CalcSphereVector(ctx());
  // sa = cb = T[720], sb = ca = T[0] (markers 720.5 and 0.5)
  EXPECT_BITS(s(0), (marker(720) * 2.0f) * marker(720));
  EXPECT_BITS(s(1), (marker(720) * 2.0f) * marker(0));
  EXPECT_BITS(s(2), marker(0) * 2.0f);
  EXPECT_EQ(in->x, 2.0f);  // input only read

  // A negative polar angle reaches the lower half of the table: a = -30
  // gives sa = -T[240] (step 2640), ca = T[480] (90 + 30 = 120 -> step 960).
  *in = vector3{1, -30.0001f, 0};
  CalcSphereVector(ctx());
  EXPECT_BITS(s(0), (-marker(240) * 1.0f) * marker(720));
  EXPECT_BITS(s(2), marker(480) * 1.0f);
}

TEST_F(SegmentTest, CheckSide) {
  struct Row {
    segment3 pq;
    vector2 v;
    uint64_t want;
  } rows[] = {
      {seg(0, 0, 1, 0), {0.5f, 1}, 2},    {seg(0, 0, 1, 0), {0.5f, -1}, 3}, {seg(0, 0, 1, 0), {2, 0}, 1},
      {seg(0, 0, 1, 0), {-0.0f, 0}, 1},   {seg(1, 1, 1, 1), {5, -3}, 1},  // zero-length segment: always on the line
      {seg(0, 0, 1, 0), {0.5f, kNaN}, 1},                                 // NaN: neither side
      {seg(0, 0, 0, 1), {1, 0.5f}, 3},                                    // vertical segment, point on +x
  };
  for (const Row& r : rows) EXPECT_EQ(run(segment3_CheckSide, r.pq, r.v), r.want) << r.v.x << ", " << r.v.y;
}

TEST_F(SegmentTest, IsInBoxUsesTheTruncatedEndPoints) {
  struct Row {
    segment3 pq;
    vector2 v;
    uint64_t want;
  } rows[] = {
      {seg(0.9f, 0.9f, 3.5f, 2.2f), {3.2f, 1}, 0},  // box 0..3 x 0..2
      {seg(0.9f, 0.9f, 3.5f, 2.2f), {0, 0}, 1},
      {seg(0.9f, 0.9f, 3.5f, 2.2f), {3, 2}, 1},  // edges inside
      {seg(0.9f, 0.9f, 3.5f, 2.2f), {1, 2.01f}, 0},
      {seg(3.5f, 2.2f, 0.9f, 0.9f), {0, 0}, 1},  // end points in either order
      {seg(-1.5f, -0.5f, 1, 1), {-1, 0}, 1},     // -1.5 truncates to -1, -0.5 to 0
      {seg(-1.5f, -0.5f, 1, 1), {-1.2f, 0}, 0},
      {seg(-1.5f, -0.5f, 1, 1), {0, -0.2f}, 0},
      {seg(0.9f, 0.9f, 3.5f, 2.2f), {kNaN, 1}, 0},
      {seg(0.9f, 0.9f, 3.5f, 2.2f), {1, kNaN}, 0},
      {seg(kNaN, 0, 2, 2), {0, 1}, 1},         // a NaN end point converts to 0
      {seg(3e9f, 0, 0, 2), {2.1e9f, 1}, 1},    // saturates at INT_MAX
      {seg(-kInf, 0, 0, 2), {-2.1e9f, 1}, 1},  // and at INT_MIN
  };
  for (const Row& r : rows) EXPECT_EQ(run(segment3_IsInBox, r.pq, r.v), r.want) << r.v.x << ", " << r.v.y;
}

TEST_F(SegmentTest, CheckCross) {
  struct Row {
    const char* what;
    segment3 pq, cd;
    uint64_t want;
  } rows[] = {
      {"crossing diagonals", seg(0, 0, 2, 2), seg(0, 2, 2, 0), 1},
      {"apart", seg(0, 0, 2, 2), seg(3, 0, 4, -1), 0},
      {"collinear, disjoint", seg(0, 0, 1, 0), seg(2, 0, 3, 0), 4},
      {"parallel, off the line", seg(0, 0, 1, 0), seg(0, 1, 1, 1), 0},
      {"touching at an end point", seg(0, 0, 1, 0), seg(1, 0, 1, 1), 1},
      {"lines cross beyond P-Q", seg(0, 0, 1, 0), seg(2, -1, 2, 1), 0},
      {"lines cross beyond C-D", seg(0, -5, 0, 5), seg(1, 0, 2, 0), 0},
      {"lines meet far beyond P-Q", seg(0, 0, 1, 0), seg(5, 3, 7, 0), 0},
      {"zero-length P-Q", seg(1, 1, 1, 1), seg(0, 0, 5, 7), 4},
      {"zero-length C-D on the line", seg(0, 0, 2, 0), seg(5, 0, 5, 0), 4},
      {"zero-length C-D off the line", seg(0, 0, 2, 0), seg(1, 1, 1, 1), 0},
      {"NaN coordinate", seg(0, 0, 2, 2), seg(kNaN, 2, 2, 0), 1},
  };
  for (const Row& r : rows) EXPECT_EQ(run(segment3_CheckCross, r.pq, r.cd), r.want) << r.what;
}

TEST_F(SegmentTest, GetCrossPoint) {
  const vector3 untouched{-7, -7, -7};
  struct Row {
    const char* what;
    segment3 pq, cd;
    uint64_t want;
    vector3 point;
  } rows[] = {
      {"crossing", seg(0, 0, 2, 2, 0, 4), seg(0, 2, 2, 0), 1, {1, 1, 2}},
      {"parallel", seg(0, 0, 2, 2, 0, 4), seg(1, 0, 3, 2), 0, untouched},
      {"P on C-D's line", seg(1, 1, 3, 0, 7, 9), seg(0, 0, 2, 2), 1, {1, 1, 7}},
      {"beyond the segments", seg(0, 0, 1, 0, 0, 2), seg(3, -1, 3, 1), 1, {3, 0, 6}},
      {"zero-length P-Q off the line", seg(1, 1, 1, 1, 5, 5), seg(0, 0, 2, 0), 0, untouched},
      {"degenerate C-D", seg(0, 0, 2, 2), seg(1, 0, 1, 0), 1, {0, 0, 0}},
  };
  for (const Row& r : rows) {
    vector3* out = obj(untouched);
    EXPECT_EQ(run(segment3_GetCrossPoint, r.pq, r.cd, out), r.want) << r.what;
    EXPECT_BITS(out->x, r.point.x) << r.what;
    EXPECT_BITS(out->y, r.point.y) << r.what;
    EXPECT_BITS(out->z, r.point.z) << r.what;
  }
}

TEST_F(SegmentTest, AssignCopiesTheBits) {
  segment3* dst = obj(seg(0, 0, 0, 0));
  segment3 src = seg(1, 2, 3, 4, 5, 6);
  src.p1.z = from_bits(0x7fa12345u);  // a signalling NaN survives the copy
  segment3* from = obj(src);
  ctx()->x[0] = addr(dst);
  ctx()->x[1] = addr(from);
  segment3_operator_assign(ctx());
  EXPECT_EQ(ctx()->x[0], addr(dst));
  EXPECT_EQ(std::memcmp(dst, from, sizeof(segment3)), 0);
}

}  // namespace
}  // namespace mathtest

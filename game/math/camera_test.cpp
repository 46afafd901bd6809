// camera3D::BuildUpVector, the camera copies and Atan2ToDeg: signed zeros,
// the vertical test, the roll, degenerate views.
#include "game/math/camera.guest.h"
#include "game/math/geometry_types.h"
#include "game/math/math_test_support.h"

namespace mathtest {
namespace {

class CameraTest : public MathTest {
 protected:
  camera3D* camera(const vector3& eye, const vector3& target) {
    camera3D c{};
    c.eye = eye;
    c.target = target;
    c.up = vector3{kNaN, kNaN, kNaN};
    c.flag = 0x5a;
    c.gap[0] = 0xde, c.gap[1] = 0xad, c.gap[2] = 0xbe;
    c.extra = 1234.5f;
    return obj(c);
  }
  vector3 build_up(camera3D* c, float roll) {
    ctx()->x[0] = addr(c);
    guest_set_float(ctx(), 0, roll);
    const uint64_t sp = ctx()->sp;
    camera3D_BuildUpVector(ctx());
    EXPECT_EQ(ctx()->sp, sp);
    EXPECT_EQ(c->flag, 0x5a);  // only up is written
    EXPECT_EQ(c->extra, 1234.5f);
    return c->up;
  }
  vector3 up_for(const vector3& eye, const vector3& target, float roll = 0.0f) {
    return build_up(camera(eye, target), roll);
  }
};

#define EXPECT_VEC_BITS(v, ex, ey, ez) \
  do {                                 \
    EXPECT_BITS((v).x, ex);            \
    EXPECT_BITS((v).y, ey);            \
    EXPECT_BITS((v).z, ez);            \
  } while (0)

TEST_F(CameraTest, UpVectorSignedZeros) {
  struct Row {
    const char* what;
    vector3 eye, target, up;
  } rows[] = {
      {"looking along +z", {0, 0, 0}, {0, 0, 10}, {0.0f, 1.0f, 0.0f}},
      {"looking along +x", {0, 0, 0}, {10, 0, 0}, {-0.0f, 1.0f, 0.0f}},
      {"straight up", {0, 0, 0}, {0, 10, 0}, {0.0f, -0.0f, 1.0f}},
      {"straight down", {0, 0, 0}, {0, -10, 0}, {0.0f, 0.0f, 1.0f}},
      {"eye = target", {1, 2, 3}, {1, 2, 3}, {0.0f, 0.0f, 0.0f}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const vector3 up = up_for(r.eye, r.target);
    EXPECT_VEC_BITS(up, r.up.x, r.up.y, r.up.z);
  }
}

// t = |n.x| + |n.y - 1| + |n.z| against 0.001 decides the reference axis.
TEST_F(CameraTest, NearlyVerticalViewsSwitchTheReference) {
  const vector3 near = up_for({0, 0, 0}, {0.0005f, 1, 0});  // t < 0.001: reference +z
  EXPECT_NEAR(near.z, 1.0f, 1e-6f);
  EXPECT_NEAR(near.y, 0.0f, 1e-6f);
  // t >= 0.001: reference +y, so up is the unit vector in the x-y plane
  // perpendicular to n = (0.002, 1, 0) normalised.
  const vector3 off = up_for({0, 0, 0}, {0.002f, 1, 0});
  EXPECT_NEAR(off.x, -1.0f, 1e-5f);
  EXPECT_NEAR(off.y, 0.002f, 1e-5f);
  EXPECT_EQ(off.z, 0.0f);
  // NaN t (a NaN direction) takes the +y branch: NaNs propagate.
  const vector3 nan = up_for({0, 0, 0}, {kNaN, 1, 0});
  EXPECT_TRUE(std::isnan(nan.y));
}

TEST_F(CameraTest, RollTurnsUpAboutTheViewDirection) {
  write_sine_table(exact_sine);
  const vector3 up = up_for({0, 0, 0}, {0, 0, 10}, 90.0f);
  EXPECT_NEAR(up.x, -1.0f, 1e-3f);
  EXPECT_NEAR(up.y, 0.0f, 1e-3f);
  EXPECT_NEAR(up.z, 0.0f, 1e-6f);
  // A roll on a degenerate view leaves the zero up vector at zero.
  const vector3 zero = up_for({1, 2, 3}, {1, 2, 3}, 45.0f);
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
}

TEST_F(CameraTest, OnlyANonzeroRollBuildsTheRotation) {
  // Marker table: a rotation with any angle reads entries k + 0.5 and moves
  // up; no rotation leaves the exact (+0, 1, +0).
  struct Row {
    float roll;
    bool rotates;
  } rows[] = {{0.0f, false}, {-0.0f, false}, {kNaN, true}, {1e-30f, true}, {-360.0f, true}};
  for (const Row& r : rows) {
    const vector3 up = up_for({0, 0, 0}, {0, 0, 10}, r.roll);
    const bool unchanged = bits(up.x) == bits(0.0f) && bits(up.y) == bits(1.0f) && bits(up.z) == bits(0.0f);
    EXPECT_EQ(unchanged, !r.rotates) << "roll " << r.roll;
  }
}

TEST_F(CameraTest, CopiesSkipTheGap) {
  for (GuestFn fn : {camera3D_operator_assign, camera3D_Copy}) {
    camera3D* src = camera({1, 2, 3}, {4, 5, 6});
    src->up = vector3{7, 8, 9};
    camera3D* dst = obj(camera3D{});
    ctx()->x[0] = addr(dst);
    ctx()->x[1] = addr(src);
    fn(ctx(), 0);
    EXPECT_EQ(ctx()->x[0], addr(dst));
    EXPECT_EQ(std::memcmp(dst, src, 36), 0);
    EXPECT_EQ(dst->flag, 0x5a);
    EXPECT_EQ(dst->extra, 1234.5f);
    EXPECT_EQ(dst->gap[0], 0);
    EXPECT_EQ(dst->gap[1], 0);
    EXPECT_EQ(dst->gap[2], 0);

    camera3D before = *src;
    ctx()->x[0] = ctx()->x[1] = addr(src);
    fn(ctx(), 0);
    EXPECT_EQ(std::memcmp(src, &before, sizeof before), 0);
  }
}

TEST_F(CameraTest, Atan2ToDegSignedZerosAndOneRounding) {
  const float k = from_bits(0x42652EE1u);
  struct Row {
    float y, x;
  } rows[] = {{1, 1},      {0.0f, 0.0f}, {-0.0f, 0.0f}, {0.0f, -0.0f}, {-0.0f, -0.0f}, {0.0f, -1.0f},
              {-0.0f, -1}, {1, 0},       {-kInf, kInf}, {kNaN, 1},     {3, -4}};
  for (const Row& r : rows) {
    set_floats({r.y, r.x});
    Atan2ToDeg(ctx());
    const float want = std::atan2(r.y, r.x) * k;
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(s(0)));
    else
      EXPECT_BITS(s(0), want);
    EXPECT_EQ(ctx()->v[0].w[1] | ctx()->v[0].d[1], 0u);
  }
  set_floats({0.0f, 0.0f});
  Atan2ToDeg(ctx());
  EXPECT_BITS(s(0), 0.0f);
  set_floats({-0.0f, 0.0f});
  Atan2ToDeg(ctx());
  EXPECT_BITS(s(0), -0.0f);
  set_floats({1.0f, 1.0f});
  Atan2ToDeg(ctx());
  EXPECT_NEAR(s(0), 45.0f, 1e-5f);
}

}  // namespace
}  // namespace mathtest

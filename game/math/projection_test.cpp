// Projection and view builders: worked values, degenerate volumes and views,
// the perspective pair read from the image, the three look-at entry points.
#include <array>

#include "game/math/math_test_support.h"
#include "game/math/projection.guest.h"

namespace mathtest {
namespace {

constexpr uint64_t kPerspectivePair = 0x6f760;
using M = std::array<float, 16>;

M identity_with(std::initializer_list<std::pair<int, float>> changes) {
  M m{};
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  for (auto [i, v] : changes) m[i] = v;
  return m;
}

class ProjectionTest : public MathTest {
 protected:
  ProjectionTest() {
    image().write<float>(kPerspectivePair, -1.0f);
    image().write<float>(kPerspectivePair + 4, 0.375f);
  }

  // Runs a builder on a matrix full of garbage; every element is written.
  M build(GuestFn fn, std::initializer_list<float> args) {
    matrix44* m = obj(matrix44{});
    for (float& e : m->m) e = kNaN;
    ctx()->x[0] = addr(m);
    set_floats(args);
    fn(ctx(), 0);
    M out;
    std::memcpy(out.data(), m->m, 64);
    return out;
  }

  M look_at(const vector3& eye, const vector3& target, const vector3& up) {
    vector3* pts = obj(std::array<vector3, 3>{eye, target, up})->data();
    matrix44* m = obj(matrix44{});
    const uint64_t sp = ctx()->sp, lr = ctx()->x[30] = 0x1234;
    ctx()->x[0] = addr(m), ctx()->x[1] = addr(&pts[0]), ctx()->x[2] = addr(&pts[1]), ctx()->x[3] = addr(&pts[2]);
    matrix44_LookAt(ctx());
    EXPECT_EQ(ctx()->sp, sp);
    EXPECT_EQ(ctx()->x[30], lr);
    M out;
    std::memcpy(out.data(), m->m, 64);
    return out;
  }

  static void expect_matrix(const M& got, const M& want, const char* what) {
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(bits(got[i]), bits(want[i])) << what << " m[" << i << "] = " << got[i] << ", want " << want[i];
  }
};

TEST_F(ProjectionTest, WorkedValues) {
  expect_matrix(build(matrix44_ViewPort, {0, 0, 640, 384}),
                identity_with({{0, 320.0f}, {5, -192.0f}, {12, 320.0f}, {13, 192.0f}}), "ViewPort");
  expect_matrix(
      build(matrix44_Ortho, {0, 640, 384, 0, 0, 1024}),
      identity_with({{0, 0.003125f}, {5, -0.0052083335f}, {10, -0.001953125f}, {12, -1.0f}, {13, 1.0f}, {14, -1.0f}}),
      "Ortho");
  expect_matrix(build(matrix44_Frustum, {-1, 1, -1, 1, 1, 3}),
                identity_with({{8, 0.0f}, {9, 0.0f}, {10, -2.0f}, {11, -1.0f}, {12, 0.375f}, {14, -3.0f}, {15, 0.0f}}),
                "Frustum");
}

TEST_F(ProjectionTest, PerspectiveReadsTheSineTableAndThePair) {
  // 90 degrees: half angle 45, sine and cosine both T[360] (360.5 in the
  // marker table), so k = 1 whatever the entry holds.
  M m = build(matrix44_Perspective, {90.0f, 2.0f, 1.0f, 3.0f});
  expect_matrix(m, identity_with({{0, 0.5f}, {10, -2.0f}, {11, -1.0f}, {12, 0.375f}, {14, -3.0f}, {15, 0.0f}}),
                "Perspective(90)");
  // 60 degrees: k is the marker of the cosine step (90 - d) over that of the
  // sine step d, d the half angle in degrees as the game rounds it.
  m = build(matrix44_Perspective, {60.0f, 1.0f, 1.0f, 3.0f});
  const float d = (60.0f * 0.5f * from_bits(0x3C8EFA35u)) * from_bits(0x42652EE1u);
  const int sin_step = static_cast<int>(d * 8.0f), cos_step = static_cast<int>((90.0f - d) * 8.0f);
  EXPECT_BITS(m[5], marker(cos_step) / marker(sin_step));
  // The pair is read from the image each time, not remembered.
  image().write<float>(kPerspectivePair, 0.25f);
  image().write<float>(kPerspectivePair + 4, -8.0f);
  m = build(matrix44_Perspective, {90.0f, 1.0f, 1.0f, 3.0f});
  EXPECT_BITS(m[11], 0.25f);
  EXPECT_BITS(m[12], -8.0f);
  m = build(matrix44_Frustum, {-1, 1, -1, 1, 1, 3});
  EXPECT_BITS(m[11], 0.25f);
  EXPECT_BITS(m[12], -8.0f);
}

// Equal planes, a zero aspect and a zero table sine give IEEE infinities and
// NaNs, nothing else changes.
TEST_F(ProjectionTest, DegenerateVolumes) {
  struct Row {
    const char* what;
    GuestFn fn;
    std::vector<float> args;
    int index;
    float want;
  } rows[] = {
      {"ortho l = r", matrix44_Ortho, {1, 1, 0, 2, 0, 1}, 0, kInf},
      {"ortho l = r, m12", matrix44_Ortho, {1, 1, 0, 2, 0, 1}, 12, -kInf},
      {"ortho l = r = 0, m12", matrix44_Ortho, {0, 0, 0, 2, 0, 1}, 12, kNaN},
      {"ortho n = f", matrix44_Ortho, {0, 2, 0, 2, 4, 4}, 10, -kInf},
      {"ortho n = f, m14", matrix44_Ortho, {0, 2, 0, 2, 4, 4}, 14, -kInf},
      {"ortho b = t", matrix44_Ortho, {0, 2, 3, 3, 0, 1}, 5, kInf},
      {"frustum n = f", matrix44_Frustum, {-1, 1, -1, 1, 2, 2}, 10, -kInf},
      {"frustum n = f, m14", matrix44_Frustum, {-1, 1, -1, 1, 2, 2}, 14, -kInf},
      {"frustum l = r", matrix44_Frustum, {1, 1, -1, 1, 1, 3}, 0, kInf},
      {"frustum l = r = 0, m8", matrix44_Frustum, {0, 0, -1, 1, 1, 3}, 8, kNaN},
      {"perspective zero aspect", matrix44_Perspective, {90, 0, 1, 3}, 0, kInf},
      {"perspective negative zero aspect", matrix44_Perspective, {90, -0.0f, 1, 3}, 0, -kInf},
      {"perspective n = f", matrix44_Perspective, {90, 1, 5, 5}, 10, -kInf},
      {"perspective n = f, m14", matrix44_Perspective, {90, 1, 5, 5}, 14, -kInf},
  };
  for (const Row& r : rows) {
    matrix44* m = obj(matrix44{});
    ctx()->x[0] = addr(m);
    for (size_t i = 0; i < r.args.size(); ++i) guest_set_float(ctx(), static_cast<int>(i), r.args[i]);
    r.fn(ctx(), 0);
    if (std::isnan(r.want))
      EXPECT_TRUE(std::isnan(m->m[r.index])) << r.what;
    else
      EXPECT_BITS(m->m[r.index], r.want) << r.what;
  }
  // A field of view whose table sine is zero: T[0] = 0 makes k infinite.
  image().write<float>(gmath::kSineTableOffset, 0.0f);
  M m = build(matrix44_Perspective, {0.0f, 1.0f, 1.0f, 3.0f});
  EXPECT_BITS(m[5], kInf);
  EXPECT_BITS(m[0], kInf);
}

TEST_F(ProjectionTest, LookAtWorkedViews) {
  expect_matrix(look_at({0, 0, 5}, {0, 0, 0}, {0, 1, 0}), identity_with({{14, -5.0f}}), "eye on +z");
  // Eye equal to target: zero rows through the +0.0 factor.
  expect_matrix(
      look_at({1, 2, 3}, {1, 2, 3}, {0, 1, 0}),
      [] {
        M m{};
        m[15] = 1.0f;
        return m;
      }(),
      "eye = target");
  // Up along the line of sight: rows 0 and 1 zero, row 2 = F.
  M want{};
  want[6] = 1.0f, want[14] = -3.0f, want[15] = 1.0f;
  expect_matrix(look_at({0, 3, 0}, {0, 0, 0}, {0, 2, 0}), want, "up along the line of sight");
  // A general view: the rotation is orthonormal and the eye maps to the origin.
  const M g = look_at({3, 4, 5}, {-1, 0.5f, 2}, {0, 1, 0});
  for (int r = 0; r < 3; ++r) {
    const float o = g[12 + r] + (g[r] * 3 + g[4 + r] * 4 + g[8 + r] * 5);
    EXPECT_NEAR(o, 0.0f, 1e-5f) << "row " << r;
  }
  EXPECT_BITS(g[3], 0.0f);
  EXPECT_BITS(g[15], 1.0f);
}

TEST_F(ProjectionTest, LookAtEntryPointsAgree) {
  const vector3 eye{3, 4, 5}, target{-1, 0.5f, 2}, up{0.25f, 1, -0.5f};
  const M want = look_at(eye, target, up);

  vector3* pts = obj(std::array<vector3, 3>{eye, target, up})->data();
  matrix44* m = obj(matrix44{});
  ctx()->x[0] = addr(m), ctx()->x[1] = addr(pts);
  ctx()->x[2] = ctx()->x[3] = 0;  // set by the entry point itself
  matrix44_LookAt_array(ctx());
  M got;
  std::memcpy(got.data(), m->m, 64);
  expect_matrix(got, want, "LookAt(vector3 const*)");

  // Nine floats: up.z is the caller's first stack-argument slot.
  std::memset(m->m, 0, 64);
  ctx()->x[0] = addr(m);
  set_floats({eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y});
  const uint64_t sp = ctx()->sp -= 16;
  guest_write<float>(sp, up.z);
  guest_write<float>(sp + 4, 99.0f);
  matrix44_LookAt_floats(ctx());
  EXPECT_EQ(ctx()->sp, sp);
  EXPECT_EQ(guest_read<float>(sp), up.z);
  ctx()->sp += 16;
  std::memcpy(got.data(), m->m, 64);
  expect_matrix(got, want, "LookAt(9 floats)");
}

// The eye is read again after the rotation is stored: a matrix that holds
// the eye in its first three floats gets the translation of its rotation row.
TEST_F(ProjectionTest, LookAtReadsTheEyeAgainAfterStoringTheRotation) {
  struct Block {
    float m[16];
    vector3 target, up;
  };
  Block* b = obj(Block{{0, 0, 5}, {0, 0, 0}, {0, 1, 0}});
  ctx()->x[0] = addr(b->m), ctx()->x[1] = addr(b->m), ctx()->x[2] = addr(&b->target), ctx()->x[3] = addr(&b->up);
  matrix44_LookAt(ctx());
  // After R is stored the "eye" reads (S.x, U.x, F.x) = (1, 0, 0): m[12] = -1.
  expect_matrix(
      [&] {
        M got;
        std::memcpy(got.data(), b->m, 64);
        return got;
      }(),
      identity_with({{12, -1.0f}}), "aliased eye");
}

}  // namespace
}  // namespace mathtest

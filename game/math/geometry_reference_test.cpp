// Bit-for-bit comparison of the projection, view, segment, camera,
// quaternion and Euler-angle functions with their reference forms compiled
// for AArch64 and run under qemu, on random, grid and edge inputs.
#include <random>
#include <stdexcept>

#include "game/math/camera.guest.h"
#include "game/math/euler.guest.h"
#include "game/math/math_ref_runner.h"
#include "game/math/projection.guest.h"
#include "game/math/quaternion.guest.h"
#include "game/math/segment.guest.h"

#ifndef TRX_GEOMETRY_REF
// With no reference path from the build the runner is given null, and the test below skips instead
// of failing.
#define TRX_GEOMETRY_REF nullptr
#endif

namespace mathtest {
namespace {

// Image offsets of constant data that the test fills in itself before any case is queued.
constexpr uint64_t kPerspectivePair = 0x6f760;
constexpr uint64_t kQuaternionSeed = 0x6fa50;

// Adapters: the runner passes one block at x0; these point the other
// argument registers (x1, x2, x3, x8, the stack argument) into it.
void lookat_refs(GuestContext* ctx, uint64_t) {
  // b is saved first because x0 is overwritten. The block is 25 words: three vectors of 3 floats
  // at bytes 0, 12 and 24, then the 16-float matrix at byte 36, which is word 9.
  const uint64_t b = ctx->x[0];
  ctx->x[0] = b + 36, ctx->x[1] = b, ctx->x[2] = b + 12, ctx->x[3] = b + 24;
  matrix44_LookAt(ctx);
}
void lookat_array(GuestContext* ctx, uint64_t) {
  const uint64_t b = ctx->x[0];
  // Same 25-word layout as lookat_refs, but the nine floats are passed through one pointer.
  ctx->x[0] = b + 36, ctx->x[1] = b;
  matrix44_LookAt_array(ctx);
}
// The eye is the matrix's own first three floats.
void lookat_alias(GuestContext* ctx, uint64_t) {
  // x0 stays on the matrix, so the first vector argument overlaps the result. A matrix element
  // stored before the eye is fully read would change the outcome. The other two vectors follow the
  // 64-byte matrix, giving 16 + 3 + 3 = 22 words.
  const uint64_t b = ctx->x[0];
  ctx->x[1] = b, ctx->x[2] = b + 64, ctx->x[3] = b + 76;
  matrix44_LookAt(ctx);
}
// up.z, the ninth float, goes to the caller's first stack-argument slot.
void lookat_floats(GuestContext* ctx, uint64_t) {
  // The runner loads nine floats into s0 to s8, while the ninth is expected on the stack. sp moves
  // by 16 to stay aligned, and must be put back because the runner checks it after the call. The
  // -7 beside up.z makes a read from the wrong half of the slot visible.
  const float up_z = guest_float(ctx, 8);
  ctx->sp -= 16;
  guest_write<float>(ctx->sp, up_z);
  guest_write<float>(ctx->sp + 4, -7.0f);
  matrix44_LookAt_floats(ctx);
  ctx->sp += 16;
}
void cross_point(GuestContext* ctx, uint64_t) {
  // Two 24-byte segments, then three words at byte 48 for the point: 6 + 6 + 3 = 15 words.
  const uint64_t b = ctx->x[0];
  ctx->x[1] = b + 24, ctx->x[2] = b + 48;
  segment3_GetCrossPoint(ctx);
}
void quat_to_matrix(GuestContext* ctx, uint64_t) {
  // The matrix goes right after the four quaternion words, so 4 + 16 = 20 words are compared as
  // one block.
  ctx->x[8] = ctx->x[0] + 16;
  Quaternion_ToMatrix(ctx);
}
void quat_mul_self(GuestContext* ctx, uint64_t) {
  // Both operands are the same object, so a component stored before its last read would spoil the
  // product.
  ctx->x[1] = ctx->x[0];
  Quaternion_Mul(ctx);
}
// Points x8 at a spot ResultAt bytes into the block, so that the returned record is compared as
// part of this. The signature's this_n must cover both: for a 3-word input and a matrix, ResultAt
// is 12 and this_n is 3 + 16 = 19.
template <GuestFn Fn, uint64_t ResultAt>
void result_at(GuestContext* ctx, uint64_t) {
  ctx->x[8] = ctx->x[0] + ResultAt;
  Fn(ctx, 0);
}
// Three 3-word records in a row: this, the operand at byte 12 and the result at byte 24. Comparing
// all nine words also shows whether the inputs were left alone.
template <GuestFn Fn>
void op_with_copy(GuestContext* ctx, uint64_t) {
  ctx->x[1] = ctx->x[0] + 12, ctx->x[8] = ctx->x[0] + 24;
  Fn(ctx, 0);
}

// Built once and left unchanged afterwards, since add_case captures each RefSig by reference and
// its elements must stay in place until the cases have run.
std::vector<RefSig>& signatures() {
  static std::vector<RefSig> v = [] {
    std::vector<RefSig> v;
    v.reserve(64);
    auto add = [&](const char* ref, GuestFn fn, int this_n, int b_n, int nf, int ret_f, bool ret_x, bool x0_free,
                   bool exact = false) {
      RefSig s;
      s.ref = ref, s.fn = fn, s.this_n = this_n, s.b_n = b_n, s.nf = nf, s.ret_f = ret_f, s.ret_x = ret_x;
      s.x0_free = x0_free, s.exact = exact;
      v.push_back(s);
    };
    add("viewport", matrix44_ViewPort, 16, 0, 4, 0, false, false);
    add("ortho", matrix44_Ortho, 16, 0, 6, 0, false, false);
    add("frustum", matrix44_Frustum, 16, 0, 6, 0, false, false);
    add("perspective", matrix44_Perspective, 16, 0, 4, 0, false, false);
    // One reference entry can serve several guest functions that differ only in how their
    // arguments arrive.
    add("lookat", lookat_refs, 25, 0, 0, 0, false, true);
    add("lookat", lookat_array, 25, 0, 0, 0, false, true);
    add("lookat_alias", lookat_alias, 22, 0, 0, 0, false, false);
    add("lookat_floats", lookat_floats, 16, 0, 9, 0, false, false);
    add("sphere", CalcSphereVector, 3, 0, 0, 3, false, true);
    // A plain copy must keep NaN payloads, so it is compared exactly.
    add("seg_assign", segment3_operator_assign, 6, 6, 0, 0, false, false, true);
    add("seg_side", segment3_CheckSide, 6, 2, 0, 0, true, false);
    add("seg_in_box", segment3_IsInBox, 6, 2, 0, 0, true, false);
    add("seg_cross", segment3_CheckCross, 6, 6, 0, 0, true, false);
    add("seg_cross_point", cross_point, 15, 0, 0, 0, true, false);
    add("cam_up", camera3D_BuildUpVector, 11, 0, 1, 0, false, true);
    add("cam_copy", camera3D_operator_assign, 11, 11, 0, 0, false, false, true);
    add("cam_copy", camera3D_Copy, 11, 11, 0, 0, false, false, true);
    add("atan2_deg", Atan2ToDeg, 0, 0, 2, 1, false, true);
    add("quat_phb_ref", Quaternion_FromPitchHeadBank, 4, 0, 3, 0, false, false);
    add("quat_to_matrix", quat_to_matrix, 20, 0, 0, 0, false, false);
    add("quat_mul_ref", Quaternion_Mul, 4, 4, 0, 0, false, false);
    add("quat_mul_self", quat_mul_self, 4, 0, 0, 0, false, false);
    add("ang_set_dir", angle3_SetDirection, 3, 3, 0, 0, false, true);
    add("ang_to_matrix", result_at<angle3_ToMatrix, 12>, 19, 0, 0, 0, false, true);
    add("ang_to_matrix_deg", result_at<angle3_ToMatrixDeg, 12>, 19, 0, 0, 0, false, true);
    add("ang_dir_len", angle3_GetDirection_length, 3, 0, 1, 3, false, true);
    add("ang_dir_len_deg", angle3_GetDirectionDeg, 3, 0, 1, 3, false, true);
    add("ang_dir", angle3_GetDirection, 3, 0, 0, 3, false, true);
    add("dir_deg4", GetDirectionDeg, 0, 0, 4, 3, false, true);
    add("ang_add_copy", op_with_copy<angle3_Add>, 9, 0, 0, 0, false, false);
    add("ang_sub_copy", op_with_copy<angle3_Sub>, 9, 0, 0, 0, false, false);
    add("ang_mul_copy", op_with_copy<angle3_Mul_angle3>, 9, 0, 0, 0, false, false);
    add("ang_mul_k_copy", result_at<angle3_Mul, 12>, 6, 0, 1, 0, false, false);
    add("ang_div_k_copy", result_at<angle3_Div, 12>, 6, 0, 1, 0, false, false);
    add("ang_assign", angle3_angle3, 3, 3, 0, 0, false, false, true);
    add("ang_add", angle3_operator_add_assign, 3, 3, 0, 0, false, false);
    add("ang_sub", angle3_operator_sub_assign, 3, 3, 0, 0, false, false);
    add("ang_mul", angle3_operator_mul_assign_angle3, 3, 3, 0, 0, false, false);
    add("ang_div", angle3_operator_div_assign_angle3, 3, 3, 0, 0, false, false);
    add("ang_mul_k", angle3_operator_mul_assign, 3, 0, 1, 0, false, false);
    add("ang_div_k", angle3_operator_div_assign, 3, 0, 1, 0, false, false);
    add("tf_ctor", transform3D_transform3D, 9, 0, 0, 0, false, false, true);
    add("tf_matrix", result_at<transform3D_GetMatrix, 36>, 25, 0, 0, 0, false, true);
    return v;
  }();
  return v;
}

// Looks up by name and function together because names such as "lookat" occur twice. An unknown
// pair throws, so a mistyped row cannot quietly drop its cases.
const RefSig& sig(const char* ref, GuestFn fn) {
  for (const RefSig& s : signatures())
    if (std::string(s.ref) == ref && s.fn == fn) return s;
  throw std::runtime_error(ref);
}

// Inputs where degenerate geometry is likely: small grid values and zeros of
// both signs, so that parallel, collinear, touching and zero-length cases come up.
class GridDraw {
 public:
  uint32_t operator()() {
    static const float grid[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 0.5f, 3.0f, 10.0f};
    return bits(grid[rng_() % (sizeof grid / sizeof grid[0])]);
  }
  uint32_t any_float() { return static_cast<uint32_t>(rng_()); }
  std::vector<uint32_t> words(int n) {
    std::vector<uint32_t> w;
    for (int i = 0; i < n; ++i) w.push_back((*this)());
    return w;
  }

 private:
  // The fixed seed gives the same grid cases on every run.
  std::mt19937 rng_{777};
};

class GeometryReferenceTest : public MathTest {};

TEST_F(GeometryReferenceTest, MatchesAArch64Reference) {
  RefRunner runner(ctx(), TRX_GEOMETRY_REF);
  if (const char* why = runner.missing()) GTEST_SKIP() << why;
  // Must come before check(), which copies the table out of the image for the reference, so both
  // sides look up the same values.
  write_sine_table(near_sine);
  // No mirror() call covers these two floats, so the reference is not sent them.
  image().write<float>(kPerspectivePair, -1.0f);
  image().write<float>(kPerspectivePair + 4, 0.375f);
  // Quiet NaNs with payloads 0x7fc01234 to 0x7fc01237: if one reached a result, that word would be
  // NaN where the reference has a number.
  for (int i = 0; i < 4; ++i) image().write<uint32_t>(kQuaternionSeed + 4 * i, 0x7fc01234u + i);

  for (const RefSig& s : signatures()) runner.add(s, 1500);

  GridDraw grid;
  // words must equal this_n + b_n and floats_after must equal nf, because the runner indexes the
  // inputs by those counts without checking the length. CheckSide, for example, takes 6 + 2 = 8
  // words.
  auto grid_cases = [&](const char* ref, GuestFn fn, int words, int floats_after = 0, int count = 3000) {
    const RefSig& s = sig(ref, fn);
    for (int i = 0; i < count; ++i) {
      std::vector<uint32_t> in = grid.words(words);
      for (int k = 0; k < floats_after; ++k) in.push_back(grid());
      runner.add_case(s, in);
    }
  };
  grid_cases("seg_side", segment3_CheckSide, 8);
  grid_cases("seg_in_box", segment3_IsInBox, 8);
  grid_cases("seg_cross", segment3_CheckCross, 12);
  grid_cases("seg_cross_point", cross_point, 15);
  grid_cases("cam_up", camera3D_BuildUpVector, 11, 1);
  grid_cases("ang_set_dir", angle3_SetDirection, 6);
  // Nine grid values make only 81 argument pairs, so 500 draws cover nearly all of them.
  grid_cases("atan2_deg", Atan2ToDeg, 0, 2, 500);
  grid_cases("lookat", lookat_refs, 25);
  grid_cases("lookat_floats", lookat_floats, 16, 9, 500);
  grid_cases("ortho", matrix44_Ortho, 16, 6, 500);
  grid_cases("frustum", matrix44_Frustum, 16, 6, 500);
  grid_cases("perspective", matrix44_Perspective, 16, 4, 500);
  grid_cases("tf_matrix", result_at<transform3D_GetMatrix, 36>, 25, 0, 500);

  runner.check();
}

}  // namespace
}  // namespace mathtest

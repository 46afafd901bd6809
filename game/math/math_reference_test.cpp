// Bit-for-bit comparison of the translated math functions with their
// reference forms compiled for AArch64 and run under qemu, on random and
// edge inputs.
#include "game/math/math_ref_runner.h"

namespace mathtest {
namespace {

// ref name, function, this words, x1 words, floats, ints, float results, x0 result
const std::vector<RefSig>& signatures() {
  static const std::vector<RefSig> sigs = [] {
    std::vector<RefSig> v;
    auto add = [&](const char* ref, GuestFn fn, int this_n, int b_n, int nf, int ni, int ret_f, bool ret_x,
                   bool exact = false) {
      RefSig s;
      s.ref = ref, s.fn = fn, s.this_n = this_n, s.b_n = b_n, s.nf = nf, s.ni = ni, s.ret_f = ret_f,
      s.ret_x = ret_x, s.exact = exact;
      v.push_back(s);
      return &v.back();
    };
    // vector2
    add("v2_add_assign", vector2_operator_add_assign, 2, 2, 0, 0, 0, false);
    add("v2_add_assign", vector2_Add, 2, 2, 0, 0, 0, false);
    add("v2_sub_assign", vector2_operator_sub_assign, 2, 2, 0, 0, 0, false);
    add("v2_sub_assign", vector2_Sub, 2, 2, 0, 0, 0, false);
    add("v2_add", vector2_operator_add, 2, 2, 0, 0, 2, false);
    add("v2_add", operator_add_vector2, 2, 2, 0, 0, 2, false);
    add("v2_sub", vector2_operator_sub, 2, 2, 0, 0, 2, false);
    add("v2_sub", operator_sub_vector2, 2, 2, 0, 0, 2, false);
    add("v2_mul", vector2_Mul, 2, 0, 1, 0, 0, false);
    add("v2_div", vector2_Div, 2, 0, 1, 0, 0, false);
    add("v2_mul_value", vector2_operator_mul, 2, 0, 1, 0, 2, false);
    add("v2_mul_value", operator_mul_float_vector2, 2, 0, 1, 0, 2, false);
    add("v2_div_value", vector2_operator_div, 2, 0, 1, 0, 2, false);
    add("v2_length", vector2_Length, 2, 0, 0, 0, 1, false);
    add("v2_length_sq", vector2_LengthSq, 2, 0, 0, 0, 1, false);
    add("v2_normalize", vector2_Normalize, 2, 0, 0, 0, 0, false);
    add("v2_dot", vector2_Dot, 2, 2, 0, 0, 1, false);
    add("v2_eq", vector2_operator_eq, 2, 2, 0, 0, 0, true, true);
    add("v2_eq", operator_eq_vector2, 2, 2, 0, 0, 0, true, true);
    add("v2_ne", vector2_operator_ne, 2, 2, 0, 0, 0, true, true);
    add("v2_is_point_in", vector2_IsPointIn, 2, 0, 4, 0, 0, true, true);
    add("v2_negate", vector2_operator_negate, 2, 0, 0, 0, 2, false, true);
    // vector3
    add("v3_add_assign", vector3_operator_add_assign, 3, 3, 0, 0, 0, false);
    add("v3_add_assign", vector3_Add, 3, 3, 0, 0, 0, false);
    add("v3_sub_assign", vector3_operator_sub_assign, 3, 3, 0, 0, 0, false);
    add("v3_sub_assign", vector3_Sub, 3, 3, 0, 0, 0, false);
    add("v3_mul_assign_v3", vector3_operator_mul_assign_vector3, 3, 3, 0, 0, 0, false);
    add("v3_mul_assign_v3", vector3_Mul_vector3, 3, 3, 0, 0, 0, false);
    add("v3_add_assign_v2", vector3_operator_add_assign_vector2, 3, 2, 0, 0, 0, false);
    add("v3_sub_assign_v2", vector3_operator_sub_assign_vector2, 3, 2, 0, 0, 0, false);
    add("v3_add", vector3_operator_add, 3, 3, 0, 0, 3, false);
    add("v3_sub", vector3_operator_sub, 3, 3, 0, 0, 3, false);
    add("v3_mul_assign", vector3_operator_mul_assign, 3, 0, 1, 0, 0, false);
    add("v3_mul_assign", vector3_Mul, 3, 0, 1, 0, 0, false);
    add("v3_div", vector3_Div, 3, 0, 1, 0, 0, false);
    add("v3_mul_value", vector3_operator_mul, 3, 0, 1, 0, 3, false);
    add("v3_mul_value", operator_mul_float_vector3, 3, 0, 1, 0, 3, false);
    add("v3_div_value", vector3_operator_div, 3, 0, 1, 0, 3, false);
    add("v3_assign_v2", vector3_operator_assign_vector2, 3, 2, 0, 0, 0, false, true);
    add("v3_mul_xyz", vector3_Mul_xyz, 3, 0, 3, 0, 0, false);
    add("v3_length", vector3_Length, 3, 0, 0, 0, 1, false);
    add("v3_length_sq", vector3_LengthSq, 3, 0, 0, 0, 1, false);
    add("v3_normalize", vector3_Normalize, 3, 0, 0, 0, 0, false);
    add("v3_dot", vector3_Dot, 3, 3, 0, 0, 1, false);
    add("v3_cross", vector3_Cross, 3, 3, 0, 0, 0, false);
    add("v3_mul_m44", vector3_Mul_matrix44, 3, 16, 0, 0, 0, false);
    add("v3_mul_m44", vector3_operator_mul_assign_matrix44, 3, 16, 0, 0, 0, false);
    add("v3_eq", vector3_operator_eq, 3, 3, 0, 0, 0, true, true);
    add("v3_ne", vector3_operator_ne, 3, 3, 0, 0, 0, true, true);
    // vector4
    add("v4_mul_assign", vector4_operator_mul_assign, 4, 0, 1, 0, 0, false);
    add("v4_div_assign", vector4_operator_div_assign, 4, 0, 1, 0, 0, false);
    add("v4_add_assign_v3", vector4_operator_add_assign_vector3, 4, 3, 0, 0, 0, false);
    add("v4_add_assign", vector4_operator_add_assign, 4, 4, 0, 0, 0, false);
    add("v4_mul", vector4_Mul, 4, 16, 0, 0, 0, false);
    // Rectf and Quadf
    add("rect_is_overlap", Rectf_IsOverlap, 4, 4, 0, 0, 0, true, true);
    add("rect_add_assign", Rectf_operator_add_assign, 4, 0, 1, 0, 0, false);
    add("rect_sub_assign", Rectf_operator_sub_assign, 4, 0, 1, 0, 0, false);
    add("rect_mul_assign", Rectf_operator_mul_assign, 4, 0, 1, 0, 0, false);
    add("rect_div_assign", Rectf_operator_div_assign, 4, 0, 1, 0, 0, false);
    add("quad_set", Quadf_Set, 12, 0, 4, 0, 0, false);
    add("quad_add_assign", Quadf_operator_add_assign, 12, 3, 0, 0, 0, false);
    add("quad_mul", Quadf_Mul, 12, 16, 0, 0, 0, false);
    // scalar helpers and MATH_*
    add("move_away", MoveAwayFromZero, 0, 0, 2, 0, 1, false);
    add("move_toward", MoveTowardZero, 0, 0, 2, 0, 1, false);
    add("move_value", MoveValue, 0, 0, 3, 0, 1, false);
    add("sin_to_deg", SinToDeg, 0, 0, 1, 0, 1, false, true);
    add("cos_to_deg", CosToDeg, 0, 0, 1, 0, 1, false, true);
    add("upper_2pow", calcUpper2Pow, 0, 0, 0, 1, 0, true)->int_gen = Gen::kIntTo2p30;
    add("math_min", MATH_MIN, 0, 0, 0, 2, 0, true);
    add("math_max", MATH_MAX, 0, 0, 0, 2, 0, true);
    add("math_minf", MATH_MINF, 0, 0, 2, 0, 1, false, true);
    add("math_maxf", MATH_MAXF, 0, 0, 2, 0, 1, false, true);
    add("math_absf", MATH_ABSF, 0, 0, 1, 0, 1, false, true);
    add("sin_rad", Sin, 0, 0, 1, 0, 1, false, true);
    add("cos_rad", Cos, 0, 0, 1, 0, 1, false, true);
    // matrix44
    add("m44_transpose", matrix44_Transpose, 16, 0, 0, 0, 0, false, true);
    add("m44_invert", matrix44_Invert, 16, 0, 0, 0, 0, false);
    add("m44_mul_assign_k", matrix44_operator_mul_assign, 16, 0, 1, 0, 0, false);
    add("m44_div_assign_k", matrix44_operator_div_assign, 16, 0, 1, 0, 0, false);
    add("m44_add_assign", matrix44_operator_add_assign, 16, 16, 0, 0, 0, false);
    add("m44_sub_assign", matrix44_operator_sub_assign, 16, 16, 0, 0, 0, false);
    add("m44_mul", matrix44_Mul, 16, 16, 0, 0, 0, false);
    add("m44_translate", matrix44_Translate, 16, 0, 3, 0, 0, false, true);
    add("m44_scale", matrix44_Scale, 16, 0, 4, 0, 0, false, true);
    add("m44_rotate_rad", matrix44_RotateRad, 16, 3, 1, 0, 0, false);
    add("m44_mult_translate", matrix44_MultTranslate, 16, 0, 3, 0, 0, false);
    add("m44_mult_scale", matrix44_MultScale, 16, 0, 4, 0, 0, false);
    add("m44_mult_rotate_rad", matrix44_MultRotateRad, 16, 3, 1, 0, 0, false)->x0_free = true;
    add("m44_mult_rotate", matrix44_MultRotate, 16, 3, 1, 0, 0, false)->x0_free = true;
    return v;
  }();
  return sigs;
}

class MathReferenceTest : public MathTest {};

TEST_F(MathReferenceTest, MatchesAArch64Reference) {
#if !defined(TRX_MATH_REF) || !defined(TRX_QEMU_AARCH64)
  GTEST_SKIP() << "aarch64-linux-gnu-gcc or qemu-aarch64 not found at configure time";
#else
  write_sine_table(near_sine);
  RefRunner runner(ctx());
  for (const RefSig& sig : signatures()) runner.add(sig, 1500);
  ASSERT_TRUE(runner.run(TRX_QEMU_AARCH64, TRX_MATH_REF));
  runner.compare();
#endif
}

}  // namespace
}  // namespace mathtest

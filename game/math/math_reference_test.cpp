// Bit-for-bit comparison of the translated math functions with their
// reference forms compiled for AArch64 and run under qemu, on random and
// edge inputs.
#include <algorithm>

#include "game/math/colours.guest.h"
#include "game/math/curves.guest.h"
#include "game/math/fft.guest.h"
#include "game/math/flip.guest.h"
#include "game/math/math_helpers.guest.h"
#include "game/math/math_ref_runner.h"
#include "game/math/matrix44.guest.h"
#include "game/math/rect.guest.h"
#include "game/math/table_sine.guest.h"
#include "game/math/vectors.guest.h"

#ifndef TRX_MATH_REF
// A null path makes the runner report the reference as missing, and the test then skips.
#define TRX_MATH_REF nullptr
#endif

namespace mathtest {
namespace {

// Half the cases a rising curve over [0, 1] with a target on it, half any
// floats.
std::vector<uint32_t> bezier_inverse_inputs(std::mt19937& rng) {
  // Seven words in the order the signature lays them out: one at x0, one at x1, then five float
  // arguments.
  std::vector<uint32_t> in;
  if (rng() % 2) {
    for (int i = 0; i < 7; ++i) in.push_back(RefRunner::draw_word(rng, Gen::kFloat));
    return in;
  }
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  float p[4] = {u(rng), u(rng), u(rng), u(rng)};
  // Sorting makes the four control values rise, so the curve does not turn back and a target
  // between the ends lies on it. With sorted values 0.1, 0.3, 0.6, 0.9 and a last draw of 0.5, the
  // target is 0.1 + 0.8 * 0.5 = 0.5.
  std::sort(p, p + 4);
  in = {bits(0.0f), bits(1.0f), bits(p[0]), bits(p[1]), bits(p[2]), bits(p[3]), bits(p[0] + (p[3] - p[0]) * u(rng))};
  return in;
}

// k, then 2^k real and 2^k imaginary parts.
std::vector<uint32_t> fft_inputs(std::mt19937& rng) {
  // k runs from 0 to 8, so transforms have 1 to 256 points and the single-point case is included.
  const int k = static_cast<int>(rng() % 9);
  std::vector<uint32_t> in{static_cast<uint32_t>(k)};
  // 2 << k is twice the point count, enough for both arrays. About seven words in eight are small
  // integers and the rest come from the mixed float generator.
  for (int i = 0; i < 2 << k; ++i) in.push_back(RefRunner::draw_word(rng, rng() % 8 ? Gen::kIntSmall : Gen::kFloat));
  // Turns the small integers, still raw int32 words here, into floats in steps of 1/16: 40 becomes
  // 2.5 and 0xffffffd8, which is -40, becomes -2.5. The two ranges pick them out by bit pattern,
  // so a tiny denormal or a NaN from the float generator that falls inside them is converted too.
  // The loop starts at 1 to leave k as it is.
  for (size_t i = 1; i < in.size(); ++i)
    if (in[i] < 0x10000 || in[i] > 0xffff0000u) in[i] = bits(static_cast<float>(static_cast<int32_t>(in[i])) / 16.0f);
  return in;
}

// Runs one FFT case outside the usual this-and-x1 layout, because the array lengths depend on the
// first input word. It must unpack exactly what fft_inputs packs.
std::vector<uint32_t> fft_host(GuestContext* ctx, const std::vector<uint32_t>& in) {
  const int k = static_cast<int>(in[0]), n = 1 << k;
  // Inputs and outputs are four separate arrays, so this case does not test an in-place transform.
  // The vectors own the memory the guest function works on and have to outlive the call.
  std::vector<float> re(n), im(n), out_re(n), out_im(n);
  std::memcpy(re.data(), &in[1], 4 * n);
  // The imaginary parts start after k and the n real parts: for k = 3 that is word 9 of 17.
  std::memcpy(im.data(), &in[1 + n], 4 * n);
  // Host addresses go straight into the registers, as guest pointers are used as host pointers
  // here.
  ctx->x[0] = reinterpret_cast<uint64_t>(re.data());
  ctx->x[1] = reinterpret_cast<uint64_t>(im.data());
  ctx->x[2] = reinterpret_cast<uint64_t>(out_re.data());
  ctx->x[3] = reinterpret_cast<uint64_t>(out_im.data());
  ctx->x[4] = static_cast<uint32_t>(k);
  CalcFFT(ctx);
  // All real parts first, then all imaginary parts, so word i and word n + i belong to the same
  // point.
  std::vector<uint32_t> out(2 * n);
  std::memcpy(out.data(), out_re.data(), 4 * n);
  std::memcpy(out.data() + n, out_im.data(), 4 * n);
  return out;
}

// ref name, function, this words, x1 words, floats, ints, float results, x0 result
const std::vector<RefSig>& signatures() {
  // Built on first use and kept for the whole run, since the queued cases hold references to its
  // elements.
  static const std::vector<RefSig> sigs = [] {
    std::vector<RefSig> v;
    auto add = [&](const char* ref, GuestFn fn, int this_n, int b_n, int nf, int ni, int ret_f, bool ret_x,
                   bool exact = false) {
      RefSig s;
      s.ref = ref, s.fn = fn, s.this_n = this_n, s.b_n = b_n, s.nf = nf, s.ni = ni, s.ret_f = ret_f, s.ret_x = ret_x,
      s.exact = exact;
      v.push_back(s);
      // The pointer lets a caller set further fields, but it is good only until the next add, when
      // push_back may move the vector's storage. Finish with one row before adding another.
      return &v.back();
    };
    // vector2
    add("v2_add_assign", vector2_operator_add_assign, 2, 2, 0, 0, 0, false);
    // The operator and the named method share one reference entry, so both are held to the same
    // results.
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
    // The result is only in x0, which is compared exactly in any case.
    add("v2_eq", vector2_operator_eq, 2, 2, 0, 0, 0, true, true);
    add("v2_eq", operator_eq_vector2, 2, 2, 0, 0, 0, true, true);
    add("v2_ne", vector2_operator_ne, 2, 2, 0, 0, 0, true, true);
    add("v2_is_point_in", vector2_IsPointIn, 2, 0, 4, 0, 0, true, true);
    // Negation only flips the sign bit, so even NaN payloads have to match.
    add("v2_negate", vector2_operator_negate, 2, 0, 0, 0, 2, false, true);
    // vector3
    add("v3_add_assign", vector3_operator_add_assign, 3, 3, 0, 0, 0, false);
    add("v3_add_assign", vector3_Add, 3, 3, 0, 0, 0, false);
    add("v3_sub_assign", vector3_operator_sub_assign, 3, 3, 0, 0, 0, false);
    add("v3_sub_assign", vector3_Sub, 3, 3, 0, 0, 0, false);
    add("v3_mul_assign_v3", vector3_operator_mul_assign_vector3, 3, 3, 0, 0, 0, false);
    add("v3_mul_assign_v3", vector3_Mul_vector3, 3, 3, 0, 0, 0, false);
    // The right-hand side is a vector2, hence two words at x1, while all three words of this are
    // compared.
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
    // The words are copied or set without arithmetic, so NaN payloads have to match too.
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
    // Inputs stop at 2^30, the largest power of two an int32 can hold.
    add("upper_2pow", calcUpper2Pow, 0, 0, 0, 1, 0, true)->int_gen = Gen::kIntTo2p30;
    add("math_min", MATH_MIN, 0, 0, 0, 2, 0, true);
    add("math_max", MATH_MAX, 0, 0, 0, 2, 0, true);
    // Min and max return one of their inputs unchanged, so the payload of a returned NaN shows
    // which one was picked. That is why these rows are exact.
    add("math_minf", MATH_MINF, 0, 0, 2, 0, 1, false, true);
    add("math_maxf", MATH_MAXF, 0, 0, 2, 0, 1, false, true);
    add("math_absf", MATH_ABSF, 0, 0, 1, 0, 1, false, true);
    add("sin_rad", Sin, 0, 0, 1, 0, 1, false, true);
    add("cos_rad", Cos, 0, 0, 1, 0, 1, false, true);
    // matrix44
    add("m44_transpose", matrix44_Transpose, 16, 0, 0, 0, 0, false, true);
    // Inversion does arithmetic, and the two processors may produce different NaNs from it, so a
    // NaN matches any other NaN here. Finite results still have to agree in every bit.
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
    // These two need not hand this back in x0, so the runner's check for it is turned off.
    add("m44_mult_rotate_rad", matrix44_MultRotateRad, 16, 3, 1, 0, 0, false)->x0_free = true;
    add("m44_mult_rotate", matrix44_MultRotate, 16, 3, 1, 0, 0, false)->x0_free = true;
    // colours
    auto bytes = [&](RefSig* sig) {
      // Each word packs a whole colour, so it is drawn as an integer with any bit pattern and
      // compared exactly. Compared as floats, two different colours that both happen to look like
      // NaN would pass as equal.
      sig->int_results = true, sig->x0_free = true, sig->this_gen = Gen::kInt;
      return sig;
    };
    bytes(add("c4b_add", color4b_Add, 1, 1, 0, 0, 0, false));
    bytes(add("c4b_sub", color4b_Sub, 1, 1, 0, 0, 0, false));
    bytes(add("c4b_mul", color4b_Mul, 1, 1, 0, 0, 0, false));
    bytes(add("c4b_mul_f", color4b_Mul_float, 1, 0, 1, 0, 0, false));
    bytes(add("c4b_div_f", color4b_Div, 1, 0, 1, 0, 0, false));
    bytes(add("c4b_to_rgba", color4b_ToRGBA, 1, 0, 0, 0, 0, true));
    add("c4f_add", color4f_Add, 4, 4, 0, 0, 0, false)->x0_free = true;
    add("c4f_sub", color4f_Sub, 4, 4, 0, 0, 0, false)->x0_free = true;
    add("c4f_from_rgba", color4f_FromRGBA, 4, 0, 0, 1, 0, false);
    add("c4f_to_rgba", color4f_ToRGBA, 4, 0, 0, 0, 0, true);
    // The same function gets two rows: components from -300 to 599, which fall in and just around
    // the byte range, and then arbitrary integers for the extremes.
    for (Gen g : {Gen::kIntSmall, Gen::kInt}) {
      RefSig* sig = add("hsb_set_rgb", HSBColor_SetRGBColor, 6, 0, 0, 3, 0, false, true);
      sig->x0_free = true, sig->int_gen = g;
    }
    add("hsb_build_rgb", HSBColor_BuildRGBColor, 6, 0, 0, 0, 0, false, true)->x0_free = true;
    // The three result words are integers, so they are compared exactly and not as floats.
    add("yiq_set_rgb", YIQColor_SetRGBColor, 3, 0, 0, 3, 0, false)->int_results = true;
    add("yiq_from_rgba", YIQColor_FromRGBA, 3, 0, 0, 1, 0, false)->int_results = true;
    RefSig* to_rgba = add("yiq_to_rgba", YIQColor_ToRGBA, 3, 0, 0, 0, 0, true);
    // Here the integers are the input as well, so this is drawn as int32 words instead of floats.
    to_rgba->int_results = true, to_rgba->this_gen = Gen::kInt;
    // flips (records through x8)
    add("flip_matrix", CalcFlipMatrix, 0, 0, 0, 1, 0, false)->x8_n = 16;
    add("flip_matrix_ab", CalcFlipMatrix_translated, 0, 0, 2, 1, 0, false)->x8_n = 16;
    add("flip_quad", CalcFlipQuad, 0, 0, 4, 1, 0, false)->x8_n = 12;
    // Picks the flip rows by position, as the last three added. It has to stay directly after
    // them: a row added in between would take the mode generator in place of the first flip row.
    for (size_t i = v.size() - 3; i < v.size(); ++i) v[i].int_gen = Gen::kMode;
    // curves and blends
    add("hermite", CalcHermite, 0, 0, 5, 0, 1, false);
    add("bezier", CalcBezier, 0, 0, 5, 0, 1, false);
    RefSig* inverse = add("bezier_inverse", CalcBezierInverse, 1, 1, 5, 0, 1, false);
    // The word at x1 is written by the function too, so it is compared along with this. The custom
    // generator replaces the plain random draw, which would seldom give a rising curve with a
    // reachable target.
    inverse->b_out = true, inverse->x0_free = true, inverse->make = bezier_inverse_inputs;
    add("blend_color", CalcBlendColor, 0, 0, 1, 2, 0, true);
    RefSig* blend4 = add("blend_color4f", CalcBlendColor4f, 4, 4, 1, 0, 4, false);
    // Both input colours are compared after the call, besides the four floats returned in s0 to
    // s3.
    blend4->b_out = true, blend4->x0_free = true;
    // FFT
    RefSig* fft = add("fft", CalcFFT, 0, 0, 0, 0, 0, false);
    // With its own generator and host function the row needs no word counts, so they all stay
    // zero. The runner then also skips its checks of the preserved registers.
    fft->make = fft_inputs, fft->host = fft_host;
    return v;
  }();
  return sigs;
}

class MathReferenceTest : public MathTest {};

TEST_F(MathReferenceTest, MatchesAArch64Reference) {
  RefRunner runner(ctx(), TRX_MATH_REF);
  if (const char* why = runner.missing()) GTEST_SKIP() << why;
  // The table has to be in the image before check() reads it out for the reference, so that both
  // sides interpolate the same entries.
  write_sine_table(near_sine);
  // The guest functions read these constants from the image, so the same bytes are sent to the
  // reference at the same offsets. mirror() only records the range; the bytes are read when
  // check() runs.
  for (uint64_t off : {img::kYiqRed, img::kYiqGreen, img::kYiqBlue, img::kUnpackShifts, img::kPackShifts, img::kPairE,
                       img::kPairF, img::kPairG, img::kPairH})
    runner.mirror(off, 8);
  runner.mirror(img::kMatrixSelectors, 16);
  // 28 words, 112 bytes in all.
  runner.mirror(img::kFlipTables, 4 * 28);
  // FFT cases get fewer rounds because one alone can carry 1 + 2 * 256 = 513 input words.
  for (const RefSig& sig : signatures()) runner.add(sig, sig.host ? 200 : 1500);
  runner.check();
}

}  // namespace
}  // namespace mathtest

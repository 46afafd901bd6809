// Every projection, view, segment, camera, quaternion and Euler-angle entry
// point leaves the registers a callee must preserve (x19..x29, sp, the low
// halves of v8..v15) as it found them, with or without a guest stack frame
// and the calls made through it.
#include "game/math/camera.guest.h"
#include "game/math/euler.guest.h"
#include "game/math/geometry_types.h"
#include "game/math/math_test_support.h"
#include "game/math/projection.guest.h"
#include "game/math/quaternion.guest.h"
#include "game/math/segment.guest.h"

namespace mathtest {
namespace {

class GeometryAbiTest : public MathTest {};

TEST_F(GeometryAbiTest, CalleeSavedRegistersSurviveEveryEntryPoint) {
  struct Row {
    const char* name;
    GuestFn fn;
  } rows[] = {
      {"ViewPort", matrix44_ViewPort},
      {"Ortho", matrix44_Ortho},
      {"Frustum", matrix44_Frustum},
      {"Perspective", matrix44_Perspective},
      {"LookAt(refs)", matrix44_LookAt},
      {"LookAt(floats)", matrix44_LookAt_floats},
      {"LookAt(array)", matrix44_LookAt_array},
      {"CalcSphereVector", CalcSphereVector},
      {"segment3::operator=", segment3_operator_assign},
      {"CheckSide", segment3_CheckSide},
      {"IsInBox", segment3_IsInBox},
      {"CheckCross", segment3_CheckCross},
      {"GetCrossPoint", segment3_GetCrossPoint},
      {"BuildUpVector", camera3D_BuildUpVector},
      {"camera3D::operator=", camera3D_operator_assign},
      {"camera3D::Copy", camera3D_Copy},
      {"Atan2ToDeg", Atan2ToDeg},
      {"FromPitchHeadBank", Quaternion_FromPitchHeadBank},
      {"Quaternion::ToMatrix", Quaternion_ToMatrix},
      {"Quaternion::Mul", Quaternion_Mul},
      {"SetDirection", angle3_SetDirection},
      {"angle3::ToMatrix", angle3_ToMatrix},
      {"GetDirection(float)", angle3_GetDirection_length},
      {"GetDirection()", angle3_GetDirection},
      {"ToMatrixDeg", angle3_ToMatrixDeg},
      {"GetDirectionDeg(float)", angle3_GetDirectionDeg},
      {"GetDirectionDeg(4 floats)", GetDirectionDeg},
      {"angle3::Add", angle3_Add},
      {"angle3::Sub", angle3_Sub},
      {"angle3::Mul(float)", angle3_Mul},
      {"angle3::Mul(angle3)", angle3_Mul_angle3},
      {"angle3::Div", angle3_Div},
      {"angle3 copy", angle3_angle3},
      {"+=", angle3_operator_add_assign},
      {"-=", angle3_operator_sub_assign},
      {"*=(float)", angle3_operator_mul_assign},
      {"*=(angle3)", angle3_operator_mul_assign_angle3},
      {"/=(float)", angle3_operator_div_assign},
      {"/=(angle3)", angle3_operator_div_assign_angle3},
      {"transform3D()", transform3D_transform3D},
      {"GetMatrix", transform3D_GetMatrix},
  };
  // Distinct, well-formed argument blocks: a camera looking along +z with
  // a nonzero roll (so the rotation call runs), segments that cross, angles.
  struct Args {
    float a[32];
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Args* a0 = obj(Args{{0, 0, 0, 0.5f, 0.25f, 4, 0, 1, 0, 1, 1, 1}});
    Args* a1 = obj(Args{{0, 2, 0, 2, 0, 0, 0, 1, 0}});
    Args* a2 = obj(Args{{0, 1, 0}});
    Args* a3 = obj(Args{{0, 1, 0}});
    Args* a8 = obj(Args{});
    ctx()->x[0] = addr(a0), ctx()->x[1] = addr(a1), ctx()->x[2] = addr(a2), ctx()->x[3] = addr(a3);
    ctx()->x[8] = addr(a8);
    for (int i = 0; i < 8; ++i) guest_set_float(ctx(), i, 0.5f + static_cast<float>(i));
    for (int i = 19; i <= 28; ++i) ctx()->x[i] = 0x1900000000000000ull + static_cast<uint64_t>(i);
    ctx()->x[29] = 0x2929292929292929ull;
    for (int i = 8; i <= 15; ++i) ctx()->v[i].d[0] = 0x0800000000000000ull + static_cast<uint64_t>(i);
    const uint64_t sp = ctx()->sp -= 16;
    guest_write<float>(sp, 1.0f);  // a ninth float argument for the stack slot

    r.fn(ctx(), 0);

    EXPECT_EQ(ctx()->sp, sp);
    for (int i = 19; i <= 28; ++i) EXPECT_EQ(ctx()->x[i], 0x1900000000000000ull + static_cast<uint64_t>(i)) << "x" << i;
    EXPECT_EQ(ctx()->x[29], 0x2929292929292929ull);
    for (int i = 8; i <= 15; ++i)
      EXPECT_EQ(ctx()->v[i].d[0], 0x0800000000000000ull + static_cast<uint64_t>(i)) << "v" << i;
    ctx()->sp += 16;
  }
}

}  // namespace
}  // namespace mathtest

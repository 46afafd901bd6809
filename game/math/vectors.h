// Vector arithmetic shared by the translated math functions.
#pragma once

#include "game/math/math_types.h"

namespace gmath {

// fused(x, x, y * y)
float length_sq2(float x, float y);
// fused(z, z, fused(x, x, y * y))
float length_sq3(float x, float y, float z);
float length_sq3(const vector3& v);
// a x b as vector3::Cross forms it: x = fused(b.z, a.y, -a.z * b.y), y and z
// likewise.
vector3 cross(const vector3& a, const vector3& b);
// The point (p, 1) transformed by the column-major matrix m (translation
// included; m[3], m[7], m[11], m[15] unread).
vector3 transform_point(const matrix44& m, const vector3& p);

}  // namespace gmath

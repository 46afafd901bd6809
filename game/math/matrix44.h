// matrix44 arithmetic shared by the translated math functions.
#pragma once

#include "game/math/math_types.h"

namespace gmath {

// a x b as the game forms it: each element a chain of four fused steps from
// +0.0; every input is read before anything is written, so the result may
// replace either operand.
matrix44 mat_mul(const matrix44& a, const matrix44& b);
matrix44 mat_identity();
matrix44 mat_translate(float x, float y, float z);
matrix44 mat_scale(float x, float y, float z, float w);
// The rotation about `axis` (normalised here) by `radians`, with the table
// sine and cosine.
matrix44 mat_rotate(const vector3& axis, float radians);

}  // namespace gmath

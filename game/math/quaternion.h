// Quaternion arithmetic shared by the translated math functions.
#pragma once

#include "game/math/geometry_types.h"
#include "game/math/math_types.h"

namespace gmath {

// q_heading x q_pitch x q_bank from angles in radians, with the table sine.
Quaternion quat_from_pitch_head_bank(float pitch, float heading, float bank);
// The rotation matrix of (w, x, y, z), column-major, no fused steps.
matrix44 quat_to_matrix(const Quaternion& q);
// The Hamilton product a x b.
Quaternion quat_mul(const Quaternion& a, const Quaternion& b);

}  // namespace gmath

// The 3D camera's own arithmetic, shared by Set3DMode and its tests.
#pragma once

#include <cstdint>

#include "game/math/math_types.h"

namespace field_camera {

// 1 / (zoom / 4096): the factor the 3D scale is multiplied by.
float zoom_factor(int32_t zoom);
// The distance at which a 45-degree vertical field of view spans h.
float distance(float w, float h, float tangent);
// The camera's elevation in degrees for an oblique angle.
float elevation(int32_t oblique);
// The eye's y and z over a target at depth -z.
vector2 eye(float dist, float cosine, float sine, float z);
// The y of the point unprojected to fit the far plane.
float view_point_y(float h, float scale_y);

}  // namespace field_camera

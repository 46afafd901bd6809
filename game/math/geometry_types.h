// Value types of the game's geometry: segments, the look-at camera, the
// rotation quaternion, Euler angles and transforms, as they lie in guest
// memory (little-endian, 4-byte aligned).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/math/math_types.h"

// A line segment from p0 to p1; the segment tests work in x-y.
struct segment3 {
  vector3 p0, p1;
};
static_assert(sizeof(segment3) == 24);
static_assert(offsetof(segment3, p1) == 12);

// Look-at camera: eye, target and the up vector BuildUpVector writes. The
// byte at 36 and the float at 40 are only copied.
struct camera3D {
  vector3 eye;
  vector3 target;
  vector3 up;
  uint8_t flag;
  uint8_t gap[3];  // not copied
  float extra;
};
static_assert(sizeof(camera3D) == 44);
static_assert(offsetof(camera3D, target) == 12 && offsetof(camera3D, up) == 24);
static_assert(offsetof(camera3D, flag) == 36 && offsetof(camera3D, extra) == 40);

// w is the scalar part; nothing normalises it.
struct Quaternion {
  float w, x, y, z;
};
static_assert(sizeof(Quaternion) == 16);
static_assert(offsetof(Quaternion, x) == 4 && offsetof(Quaternion, z) == 12);

// Euler angles: heading about y, pitch above the x-z plane, bank about z.
struct angle3 {
  float heading, pitch, bank;
};
static_assert(sizeof(angle3) == 12);
static_assert(offsetof(angle3, pitch) == 4 && offsetof(angle3, bank) == 8);

// Scale, position and rotation (radians) that make one matrix44.
struct transform3D {
  vector3 scale;
  vector3 position;
  angle3 rotation;
};
static_assert(sizeof(transform3D) == 36);
static_assert(offsetof(transform3D, position) == 12 && offsetof(transform3D, rotation) == 24);

// Value types of the game's math library, as they lie in guest memory
// (little-endian, 4-byte aligned, no padding beyond what is written here).
#pragma once

#include <cstddef>
#include <cstdint>

struct vector2 {
  float x, y;
};
static_assert(sizeof(vector2) == 8);
static_assert(offsetof(vector2, y) == 4);

struct vector3 {
  float x, y, z;
};
static_assert(sizeof(vector3) == 12);
static_assert(offsetof(vector3, y) == 4 && offsetof(vector3, z) == 8);

struct vector4 {
  float x, y, z, w;
};
static_assert(sizeof(vector4) == 16);
static_assert(offsetof(vector4, z) == 8 && offsetof(vector4, w) == 12);

struct matrix33 {
  float m[9];
};
static_assert(sizeof(matrix33) == 36);

// Column-major: m[4 * c + r] is row r of column c; m[12..14] the translation.
struct matrix44 {
  float m[16];
  float& at(int r, int c) { return m[4 * c + r]; }
  float at(int r, int c) const { return m[4 * c + r]; }
};
static_assert(sizeof(matrix44) == 64);

struct Rectf {
  float x, y, w, h;
};
static_assert(sizeof(Rectf) == 16);
static_assert(offsetof(Rectf, w) == 8 && offsetof(Rectf, h) == 12);

// Corners c0 = (x, y), c1 = (x, y + h), c2 = (x + w, y + h), c3 = (x + w, y).
struct Quadf {
  vector3 c[4];
};
static_assert(sizeof(Quadf) == 48);
static_assert(offsetof(Quadf, c[1]) == 12 && offsetof(Quadf, c[3]) == 36);

struct color4b {
  uint8_t r, g, b, a;
};
static_assert(sizeof(color4b) == 4);
static_assert(offsetof(color4b, a) == 3);

struct color4f {
  float r, g, b, a;
};
static_assert(sizeof(color4f) == 16);
static_assert(offsetof(color4f, a) == 12);

// hue in degrees, saturation and brightness 0..255, and the matching
// red, green and blue.
struct HSBColor {
  float hue, saturation, brightness;
  int32_t r, g, b;
};
static_assert(sizeof(HSBColor) == 24);
static_assert(offsetof(HSBColor, brightness) == 8 && offsetof(HSBColor, r) == 12 && offsetof(HSBColor, b) == 20);

// Luma and chroma in units of 1/256.
struct YIQColor {
  int32_t y, i, q;
};
static_assert(sizeof(YIQColor) == 12);
static_assert(offsetof(YIQColor, q) == 8);

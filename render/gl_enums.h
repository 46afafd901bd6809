// OpenGL ES 1.1 enum values the renderer understands.
#pragma once

#include <cstdint>

namespace gl {
// NO_ERROR, ZERO and POINTS all equal 0, and ONE equals LINES, so a raw value has a meaning only
// together with the parameter it was passed in. Two names with the same value can't both be case
// labels in one switch.
constexpr uint32_t NO_ERROR = 0;
constexpr uint32_t ZERO = 0;
constexpr uint32_t ONE = 1;
// Primitive modes.
constexpr uint32_t POINTS = 0x0000, LINES = 0x0001, LINE_LOOP = 0x0002, LINE_STRIP = 0x0003, TRIANGLES = 0x0004,
                   TRIANGLE_STRIP = 0x0005, TRIANGLE_FAN = 0x0006;
// Clear bits.
constexpr uint32_t DEPTH_BUFFER_BIT = 0x0100, STENCIL_BUFFER_BIT = 0x0400, COLOR_BUFFER_BIT = 0x4000;
// Compare functions.
constexpr uint32_t NEVER = 0x0200, LESS = 0x0201, EQUAL = 0x0202, LEQUAL = 0x0203, GREATER = 0x0204, NOTEQUAL = 0x0205,
                   GEQUAL = 0x0206, ALWAYS = 0x0207;
// Blend factors.
constexpr uint32_t SRC_COLOR = 0x0300, ONE_MINUS_SRC_COLOR = 0x0301, SRC_ALPHA = 0x0302, ONE_MINUS_SRC_ALPHA = 0x0303,
                   DST_ALPHA = 0x0304, ONE_MINUS_DST_ALPHA = 0x0305, DST_COLOR = 0x0306, ONE_MINUS_DST_COLOR = 0x0307;
// Capabilities.
constexpr uint32_t CULL_FACE = 0x0B44, FOG = 0x0B60, DEPTH_TEST = 0x0B71, ALPHA_TEST = 0x0BC0, BLEND = 0x0BE2,
                   SCISSOR_TEST = 0x0C11, TEXTURE_2D = 0x0DE1;
// Fog.
constexpr uint32_t FOG_DENSITY = 0x0B62, FOG_START = 0x0B63, FOG_END = 0x0B64, FOG_MODE = 0x0B65, FOG_COLOR = 0x0B66,
                   EXP = 0x0800, EXP2 = 0x0801;
// Types.
constexpr uint32_t BYTE = 0x1400, UNSIGNED_BYTE = 0x1401, SHORT = 0x1402, UNSIGNED_SHORT = 0x1403, INT = 0x1404,
                   UNSIGNED_INT = 0x1405, FLOAT = 0x1406, FIXED = 0x140C;
// Packed pixel types: one 16-bit word holds a whole texel, for example 5 + 6 + 5 bits of RGB. They
// describe texture uploads rather than client-array components, so type_bytes has no case for
// them.
constexpr uint32_t UNSIGNED_SHORT_4_4_4_4 = 0x8033, UNSIGNED_SHORT_5_5_5_1 = 0x8034, UNSIGNED_SHORT_5_6_5 = 0x8363;
// Matrix modes.
constexpr uint32_t MODELVIEW = 0x1700, PROJECTION = 0x1701, TEXTURE = 0x1702;
// Pixel formats.
constexpr uint32_t ALPHA = 0x1906, RGB = 0x1907, RGBA = 0x1908, LUMINANCE = 0x1909, LUMINANCE_ALPHA = 0x190A;
// In this format the palette comes first, 256 RGBA8 entries or 256 * 4 = 1024 bytes, followed by
// one index byte per texel.
constexpr uint32_t PALETTE8_RGBA8_OES = 0x8B96;
// Strings.
constexpr uint32_t VENDOR = 0x1F00, RENDERER = 0x1F01, VERSION = 0x1F02, EXTENSIONS = 0x1F03;
// Texture environment.
constexpr uint32_t ADD = 0x0104, REPLACE = 0x1E01, MODULATE = 0x2100, DECAL = 0x2101, TEXTURE_ENV_MODE = 0x2200,
                   TEXTURE_ENV_COLOR = 0x2201, TEXTURE_ENV = 0x2300;
// Texture parameters.
constexpr uint32_t NEAREST = 0x2600, LINEAR = 0x2601, NEAREST_MIPMAP_NEAREST = 0x2700, LINEAR_MIPMAP_NEAREST = 0x2701,
                   NEAREST_MIPMAP_LINEAR = 0x2702, LINEAR_MIPMAP_LINEAR = 0x2703, TEXTURE_MAG_FILTER = 0x2800,
                   TEXTURE_MIN_FILTER = 0x2801, TEXTURE_WRAP_S = 0x2802, TEXTURE_WRAP_T = 0x2803, REPEAT = 0x2901,
                   CLAMP_TO_EDGE = 0x812F, MIRRORED_REPEAT = 0x8370;
// Client arrays.
constexpr uint32_t VERTEX_ARRAY = 0x8074, NORMAL_ARRAY = 0x8075, COLOR_ARRAY = 0x8076, INDEX_ARRAY = 0x8077,
                   TEXTURE_COORD_ARRAY = 0x8078;
// Framebuffer objects (OES).
constexpr uint32_t FRAMEBUFFER_OES = 0x8D40, FRAMEBUFFER_COMPLETE = 0x8CD5;

// The bytes of one client-array component of a type (both games' draw
// paths): 1 for the byte types, 2 for the short ones, else 4.
constexpr int type_bytes(uint32_t type) {
  // The result is per component, so the size of an element still needs the component count: three
  // SHORT values take 3 * 2 = 6 bytes.
  switch (type) {
    case BYTE:
    case UNSIGNED_BYTE:
      return 1;
    case SHORT:
    case UNSIGNED_SHORT:
      return 2;
    // INT, UNSIGNED_INT, FLOAT and FIXED land here. An unknown value gets 4 as well, with no error
    // signalled, so a new one- or two-byte type needs its own case above.
    default:
      return 4;
  }
}
}  // namespace gl

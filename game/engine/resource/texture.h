// KelTexture, the engine's record of one OpenGL ES texture with a copy of its
// pixels in game memory, and KelTextureManager, the game's numbered table of
// them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/math/math_types.h"

// Pixel-copy layouts.
enum : int32_t { kTextureRgba = 0, kTextureRgbaToo = 1, kTexturePaletted = 2 };

struct KelTexture {
  bool generated;  // a GL name was obtained by this record
  uint8_t pad0[3];
  uint32_t texture_name;   // 0 = none
  uint32_t render_buffer;  // render target's renderbuffer, 0 = none
  uint32_t frame_buffer;   // render target's framebuffer, 0 = none
  int32_t format;          // kTextureRgba, or kTexturePaletted (the ICP stream)
  int32_t env_mode;        // texture-environment mode when bound with a colour
  color4f color;           // multiply colour
  color4f add_color;       // add colour
  int32_t image_width, image_height;
  int32_t texture_width, texture_height;  // powers of two
  uint64_t pixels;                        // RGBA texture-size rows, or the ICP stream (memory-list type 11)
  uint64_t file_name;                     // the name it was loaded from (memory-list type 11)
  int32_t index;                          // its number in the manager's table
  int32_t reference_id;
  int32_t reference_count;  // users of a reference-work texture; 0 = free
  uint8_t nearest_flag;     // bit 0 of the image file's flag byte
  uint8_t pad1[3];
  int32_t min_filter, mag_filter;  // as last set by SetInterpolateFilter
  uint64_t owner;                  // the KelTextureManager that handed it out
};
static_assert(offsetof(KelTexture, texture_name) == 4);
static_assert(offsetof(KelTexture, render_buffer) == 8);
static_assert(offsetof(KelTexture, frame_buffer) == 12);
static_assert(offsetof(KelTexture, format) == 16);
static_assert(offsetof(KelTexture, env_mode) == 20);
static_assert(offsetof(KelTexture, color) == 24);
static_assert(offsetof(KelTexture, add_color) == 40);
static_assert(offsetof(KelTexture, image_width) == 0x38);
static_assert(offsetof(KelTexture, image_height) == 0x3c);
static_assert(offsetof(KelTexture, texture_width) == 64);
static_assert(offsetof(KelTexture, texture_height) == 68);
static_assert(offsetof(KelTexture, pixels) == 72);
static_assert(offsetof(KelTexture, file_name) == 80);
static_assert(offsetof(KelTexture, index) == 88);
static_assert(offsetof(KelTexture, reference_id) == 92);
static_assert(offsetof(KelTexture, reference_count) == 96);
static_assert(offsetof(KelTexture, nearest_flag) == 100);
static_assert(offsetof(KelTexture, min_filter) == 104);
static_assert(offsetof(KelTexture, mag_filter) == 108);
static_assert(offsetof(KelTexture, owner) == 112);
static_assert(sizeof(KelTexture) == 120);

struct KelTextureManager {
  uint64_t textures;  // array new of texture_count records
  int32_t texture_count;
  int32_t reference_first;  // the reference-work range, inclusive
  int32_t reference_last;
  uint32_t pad;
};
static_assert(offsetof(KelTextureManager, texture_count) == 8);
static_assert(offsetof(KelTextureManager, reference_first) == 12);
static_assert(offsetof(KelTextureManager, reference_last) == 16);
static_assert(sizeof(KelTextureManager) == 24);

// The ICP header: "ICP", flags, then image and texture sizes (int16 each).
constexpr int32_t kIcpHeaderSize = 12;
// The IN header: "IN", an unchecked byte, flags.
constexpr int32_t kInHeaderSize = 4;
// The paletted upload: 256 RGBA colours, then one index a texel, from stream byte 4.
constexpr int32_t kPaletteBytes = 1024;
constexpr int32_t kIcpStreamSkip = 4;

// KelPrimitive and KelElementPrimitive, the two vertex containers the game
// fills on the CPU and the drawing object draws through OpenGL ES client
// arrays: one run of vertices for glDrawArrays, and one vertex block shared
// by several index lists for glDrawElements.
#pragma once

#include <cstddef>
#include <cstdint>

// Array flags of both containers: the vertex array always exists.
enum : int32_t { kPrimitiveTexCoords = 1, kPrimitiveColors = 2, kPrimitiveNormals = 4 };

// The memory-list type of an element primitive's arrays.
constexpr int32_t kElementPrimitiveMemoryType = 8;

struct KelPrimitive {
  uint64_t texture;  // KelTexture*, 0 = untextured; the owner's
  int32_t mode;      // glDrawArrays mode
  int32_t user_value;
  int32_t flags;
  int32_t vertex_count;
  int32_t tex_coord_count;
  int32_t color_count;
  int32_t normal_count;
  uint32_t pad0;
  uint64_t vertices;    // float[capacity * 3], array new
  uint64_t normals;     // float[capacity * 3], flag 4
  uint64_t tex_coords;  // float[capacity * 2], flag 1
  uint64_t colors;      // uint8[capacity * 4] R, G, B, A, flag 2
  int32_t capacity;
  float color[4];  // R, G, B, A the texture is bound with
  uint32_t pad1;
};
static_assert(offsetof(KelPrimitive, mode) == 8);
static_assert(offsetof(KelPrimitive, user_value) == 0xc);
static_assert(offsetof(KelPrimitive, flags) == 0x10);
static_assert(offsetof(KelPrimitive, vertex_count) == 0x14);  // the host reads it
static_assert(offsetof(KelPrimitive, normal_count) == 0x20);
static_assert(offsetof(KelPrimitive, vertices) == 0x28);
static_assert(offsetof(KelPrimitive, colors) == 0x40);
static_assert(offsetof(KelPrimitive, capacity) == 0x48);  // the host reads it
static_assert(offsetof(KelPrimitive, color) == 0x4c);
static_assert(sizeof(KelPrimitive) == 0x60);

struct KelElementPrimitive {
  int32_t list_count;
  uint32_t pad0;
  uint64_t index_counts;  // int32[list_count]
  uint64_t index_lists;   // uint16*[list_count], each capacity entries
  int32_t mode;           // glDrawElements mode
  int32_t flags;
  int32_t vertex_count;
  int32_t tex_coord_count;
  int32_t color_count;
  int32_t normal_count;
  uint64_t buffer;  // the one block of every vertex array
  int32_t buffer_floats;
  uint32_t pad1;
  uint64_t vertices;    // capacity * 3 floats at the start of the block
  uint64_t normals;     // capacity * 3 floats, flag 4
  uint64_t tex_coords;  // capacity * 2 floats, flag 1
  uint64_t colors;      // capacity * 4 floats 0..1, flag 2
  int32_t capacity;
  float color[4];
};
static_assert(offsetof(KelElementPrimitive, index_counts) == 8);
static_assert(offsetof(KelElementPrimitive, index_lists) == 0x10);
static_assert(offsetof(KelElementPrimitive, mode) == 0x18);
static_assert(offsetof(KelElementPrimitive, vertex_count) == 0x20);
static_assert(offsetof(KelElementPrimitive, buffer) == 0x30);
static_assert(offsetof(KelElementPrimitive, buffer_floats) == 0x38);
static_assert(offsetof(KelElementPrimitive, vertices) == 0x40);
static_assert(offsetof(KelElementPrimitive, colors) == 0x58);
static_assert(offsetof(KelElementPrimitive, capacity) == 0x60);
static_assert(offsetof(KelElementPrimitive, color) == 0x64);
static_assert(sizeof(KelElementPrimitive) == 0x78);

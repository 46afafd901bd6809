// The global state of the engine's platform files, byte buffers and platform
// functions: the two folders the Java side names, the read cursor, the static
// arrays of DrawTextureQuad, the identity, version and binary-code texts and
// the random generator's seeded flag. One instance for the whole game, used
// by the game thread only.
#pragma once

#include <cstdint>

// The folder buffers, and the largest path the file functions assemble (with
// its terminator).
constexpr uint32_t kFolderBufferSize = 4096;
constexpr uint32_t kInternalPathSize = 4096;
// The most a path builder writes into its caller's buffer (the terminator included).
constexpr uint32_t kPathBuilderLimit = 256;
// The identity text's buffer, and those of the version and binary-code texts.
constexpr uint32_t kIdentitySize = 256;
constexpr uint32_t kVersionSize = 64;

struct PlatformState {
  char save_directory[kFolderBufferSize];
  char storage_directory[kFolderBufferSize];
  // The read cursor.
  uint64_t cursor_buffer;
  int32_t cursor_position;
  // DrawTextureQuad's arrays: four vertices (x, y, z), colours (r, g, b, a)
  // and texture coordinates (u, v).
  float quad_vertices[12];
  uint8_t quad_colours[16];
  float quad_tex_coords[8];
  // GetUUID's, GetVersionCode's and GetBinaryCode's texts.
  char identity[kIdentitySize];
  char version[kVersionSize];
  char binary_code[kVersionSize];
  // Set by the first GetRand or GetRandRange that draws; never cleared.
  bool rand_seeded;
};

PlatformState& platform_state();
// Both folders empty, the cursor cleared, the arrays zero (tests).
void platform_state_reset_for_tests();

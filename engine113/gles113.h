// The OpenGL ES 1 functions the 32-bit game imports: one shim per function,
// bound by name through a supervisor-call stub, between the game and the
// renderer's state tracker (render/gl_context.h, the texture table and the
// draw path). Arguments come in the ARM way (r0..r3, then stack words; GL
// floats as raw bits); guest pointers reach the tracker as host pointers
// (base + address, 0 staying null), each range checked first: matrices, name
// and parameter arrays, pixels and compressed data stop the program naming
// the function when they leave guest memory, and a draw whose client arrays
// or index data leave it is skipped instead (one line a frame). Main thread
// only, like the tracker.
#pragma once

#include <cstdint>

#include "engine113/jit.h"

struct GlesShim113 {
  const char* name;
  GuestShim113 fn;
};

// The 45 imports in table order (glAlphaFunc ... glViewport).
constexpr uint32_t kGlesShimCount113 = 45;
extern const GlesShim113 kGlesShims113[kGlesShimCount113];

// The shim of an OpenGL ES 1 import (exact name); null when the table has
// none.
GuestShim113 gles_shim_113(const char* name);

// Texture uploads through glTexImage2D and glCompressedTexImage2D since the
// start, and the milliseconds the tracker spent on them (for the slow-frame
// line).
struct GlUploadStats113 {
  uint32_t count;
  double ms;
};
GlUploadStats113 gl_upload_stats_113();

// The CPU vertex pipeline: one glDrawArrays / glDrawElements call becomes
// transformed vertices, a uniform and a draw record in the frame lists.
#pragma once

#include <cstdint>

#include "render/gl_context.h"

void gl_ctx_draw_arrays(uint32_t mode, int32_t first, int32_t count);
void gl_ctx_draw_elements(uint32_t mode, int32_t count, uint32_t type, uint64_t indices);

// Element i reads array element index[i] when one index array is given,
// else first + i.
void gl_draw(uint32_t mode, int32_t count, const uint32_t* idx32, const uint16_t* idx16, const uint8_t* idx8,
             int32_t first);

// Reads one element of a client array into out[0 .. min(size, 4) - 1];
// the other components keep the caller's defaults.
void gl_fetch_attrib(const GlClientArray& array, uint32_t element, float out[4], bool normalise);

struct GlRect {
  int32_t x, y, w, h;
};
// The clip rectangle of the current state, top-left origin: frame-target
// pixels for a game draw, drawable pixels for an overlay draw.
GlRect gl_clip_rect(bool use_viewport);

// The mapping terms of the last draw, for the map layers: C = P x MV
// (C00, C03, C11, C13) and the viewport mapping (sx, ox, sy, oy).
struct GlDrawMapping {
  float c00, c03, c11, c13;
  float sx, ox, sy, oy;
};
extern GlDrawMapping gl_last_mapping;

// Set by the end of frame for the frames inside the TRX_GL_TRACE window:
// every draw of such a frame is written to the log.
extern bool gl_frame_traced;

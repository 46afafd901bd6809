// The frame and window drawing's pieces, shared with the scroll bar and the
// tests.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "game/core/draw/draw_fields.h"

namespace draw {

// Frame styles: eight consecutive interface cells (four corners, four edges).
enum : int32_t {
  kStyleWindow = 20,
  kStyleBorder0 = 28,
  kStyleBorder1 = 138,
  kStyleBorder2 = 153,
  kStyleButton = 36,
  kStyleButtonPressed = 44,
};

// Cell n of the interface image set `anm` (t = -1 when n is out of range),
// through four ints of scratch memory.
UvCell read_cell(GuestFrame& frame, GuestContext* ctx, uint64_t anm, int32_t n, uint64_t scratch);
// Texture-manager entry n, null when there is none.
uint64_t texture_entry(GuestFrame& frame, GuestContext* ctx, uint64_t gc, int32_t n);

// One piece of a frame: its cell (0..7 from the style) and destination.
struct FramePiece {
  int cell;
  int32_t x, y, w, h;
};
// The eight pieces in drawing order: edges, then corners.
std::array<FramePiece, 8> frame_pieces(const std::array<UvCell, 8>& cells, int32_t x, int32_t y, int32_t w, int32_t h);

// KelGraphics3D::FillRect of g with four corner colours (the last on the
// stack); with a site, ctrlui_hook sees the call's registers first and may
// change any of them.
void fill_gradient(GuestFrame& frame, GuestContext* ctx, uint64_t g, const int32_t (&rect)[4],
                   const uint32_t (&colour)[4], uint64_t site);
// 0xRRGGBBAA with the low byte of a.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a);
// The bordered window's pulse on three HSBColor records at `hsb` for the
// logic step n; their RGB rebuilt.
void pulse_colours(GuestFrame& frame, GuestContext* ctx, uint64_t hsb, int32_t n);

}  // namespace draw

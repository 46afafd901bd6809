// Map seams of the field's map sheets, inside gl_draw. A scaled-up tile draw
// from a map sheet gets map-cell ranges (each tile quad's uv pushed out to
// its whole 32 x 32 cell, the cell's range in every vertex, and the shader
// clamps sampling to it). When such a map draw is also filtered linearly and
// drawn flat in 2D, its tiles are rendered 1:1 into an offscreen map layer
// and the layer is drawn into the frame as one quad (the composite), so the
// filter runs once over the assembled map. A later layer erases its opaque
// texels from earlier ones and marks them in their mask half, so that
// filtering a lower layer takes nothing from texels an upper layer hides.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/frame_lists.h"

// Layer ids (= texture names and DrawRecord targets): kMapLayerIdBase + n
// for the frame's layer n; negative as signed names.
constexpr uint32_t kMapLayerIdBase = 0xF0000000u;

// One layer of the frame. Its target is a texture of target_w x 2 target_h
// pixels: the colour, premultiplied, in rows 0 .. target_h - 1, the mask (red:
// how much later layers cover each texel opaquely) below.
struct MapLayer {
  int32_t id;
  int32_t k;                               // layer pixels per map pixel (the sheet's gpu_scale, at least 1)
  int32_t clip_x, clip_y, clip_w, clip_h;  // clip of the draw that made it, frame-target pixels
  int32_t target_w, target_h;              // the colour half, pixels
  double x0;                               // origin, map pixels
  double y0;
  double w;  // size, map pixels
  double h;
  double off_x;  // sub-pixel offset of the map grid
  double off_y;
};

// The layer a following map draw may merge into.
struct MapLayerCurrent {
  int32_t id;           // 0 = none
  size_t draws_length;  // draw-list length right after the last layer operation
  int32_t k;
  double off_x, off_y;
  int32_t clip_x, clip_y, clip_w, clip_h;
  double x0, y0, w, h;
  double cover_x, cover_y, cover_w, cover_h;  // covered rectangle of the layer's first draw
};

// A map draw on its way into a layer: its vertices, taken out of the frame
// vertex list, each with the map pixel it came from (on the grid), and where
// it lies.
struct MapLayerDraw {
  DrawRecord draw;
  UniformRecord uniform;
  const FrameVertex* vertices;
  const double* u;
  const double* v;
  uint32_t n;
  int32_t k;
  double off_x, off_y;
};

// ---- What gl_draw calls -----------------------------------------------------------

// Step 6: classifies a draw's temporary vertices (before assembly). For a
// scaled-up tile draw from a map sheet, snaps each quad's uv to its cell,
// stores the cell range in the draw's extra entries (appended to the frame's
// list when it has none), marks its map_cells and returns true (a map draw).
bool gl_map_classify(FrameVertex* vertices, int32_t count, uint32_t mode, DrawRecord& draw);
// Step 13, for a map draw with a non-empty clip whose vertices are appended
// at draw.first: renders it into a map layer, or drops it when it covers
// nothing of its layer, or appends its DrawRecord as a plain draw. C is
// P x MV of the draw (column-major).
void gl_map_draw(const DrawRecord& draw, const UniformRecord& uniform, const float C[16]);

// ---- The parts of a layer draw ----------------------------------------------------

// Map y of a frame-target pixel row (top-left origin): the inverse of the
// last draw's vertical mapping.
double gl_map_row_to_y(double row);
// Appends a map draw's vertices placed in the colour half (or the mask half)
// of a layer whose rectangle is (x0, y0, w, h) map pixels.
void gl_layer_draw_vertices(double x0, double y0, double w, double h, const MapLayerDraw& draw, bool mask_half);
// Records the erase draws of a map draw into every earlier layer on the same
// grid and clip, except the layer current_id.
void gl_layer_erase(const MapLayerDraw& draw, int32_t current_id);
void gl_map_layer_append(const MapLayer& layer);

// Layer counter and current layer 0, layer list emptied: the end of frame and
// the frame discard.
void gl_map_layers_reset_frame();

// ---- State, for tests and diagnostics ---------------------------------------------------

const std::vector<MapLayer>& gl_map_layers();
const MapLayerCurrent& gl_map_layer_current();
uint32_t gl_map_layer_counter();
// The frame state reset, the log's once-per-name and first-12 bookkeeping
// forgotten, and TRX_MAPSEAM_LOG (and the test switches) read again.
void gl_map_layers_reset_for_tests();

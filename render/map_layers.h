// Map-seam classification and map layers, as the vertex pipeline calls them.
#pragma once

#include <cstdint>

#include "render/frame_lists.h"

// Classifies a draw's temporary vertices; may rewrite their uv and mc and
// returns true for a map draw. Seam until the map layers are built: no draw
// is a map draw.
bool gl_map_classify(FrameVertex* vertices, int32_t count, uint32_t mode, const DrawRecord& draw);
// Takes a map draw whose vertices are appended at draw.first; appends the
// DrawRecord itself when the draw does not become part of a layer. Seam:
// appends the record as a plain draw.
void gl_map_draw(const DrawRecord& draw, const UniformRecord& uniform);

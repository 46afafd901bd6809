// Map-seam classification and map layers, as a seam until they are built:
// no draw is a map draw, and a map draw would be recorded as a plain draw.
#include "render/map_layers.h"

bool gl_map_classify(FrameVertex*, int32_t, uint32_t, const DrawRecord&) { return false; }

void gl_map_draw(const DrawRecord& draw, const UniformRecord&) { gl_frame_push_draw(draw); }

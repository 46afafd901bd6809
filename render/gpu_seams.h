// Entry points of renderer parts the end of frame calls that are not built
// yet (the per-frame map-layer state). gpu_seams.cpp holds their minimal forms.
#pragma once

// Map layers: layer counter and current layer id 0, map-layer list emptied.
void gl_map_layers_reset_frame();

// Minimal forms of the parts gpu_seams.h names: there is no map-layer list to
// reset yet.
#include "render/gpu_seams.h"

void gl_map_layers_reset_frame() {}

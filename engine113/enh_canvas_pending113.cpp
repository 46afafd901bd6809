// Pending until the widescreen canvas lands: the frame's canvas update ends
// the program as not built yet. Weak, so that the canvas's own definition
// replaces it; delete this file then.
#include "engine113/log113.h"
#include "engine113/wide113.h"

__attribute__((weak)) void enh_canvas_update_113() { guest_fatal_113("enh_canvas_update_113: not built yet"); }

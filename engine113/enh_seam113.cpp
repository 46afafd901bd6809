// Stand-ins for the shared enhancements and rule tweaks on the 1.1.3 engine
// until they are built into it: one render call a frame, nothing else done.
// Delete this file when they land.
#include "engine113/enh_seam113.h"

void interp_restore_step_113() {}
void interp_restore_113() {}

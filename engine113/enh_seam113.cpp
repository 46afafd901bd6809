// Stand-ins for the shared enhancements and rule tweaks on the 1.1.3 engine
// until they are built into it: one render call a frame, nothing else done.
// Delete this file when they land.
#include "engine113/enh_seam113.h"

int tweak_steps_per_frame() { return 1; }
void tweak_battle_speed_apply() {}
void tweak_play_time_mark() {}
void tweak_play_time_fix() {}
void interp_restore_step() {}
void interp_restore() {}
void tweak_fast_forward_set(int) {}
void tweak_fast_forward_speed_set(int) {}

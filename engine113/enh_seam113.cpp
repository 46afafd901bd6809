// Stand-ins for the shared enhancements and rule tweaks on the 1.1.3 engine
// until they are built into it: one render call a frame, nothing else done.
// Delete this file when they land.
#include "engine113/enh_seam113.h"

int tweak_steps_per_frame_113() { return 1; }
void tweak_battle_speed_apply_113() {}
void tweak_play_time_mark_113() {}
void tweak_play_time_fix_113() {}
void interp_restore_step_113() {}
void interp_restore_113() {}
void tweak_fast_forward_set_113(int) {}
void tweak_fast_forward_speed_set_113(int) {}

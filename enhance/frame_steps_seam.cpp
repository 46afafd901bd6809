// Stand-in for the per-frame steps until the pad UI, the enhancements and
// the play-time and battle-speed tweaks exist: each does nothing. Weak, so the real definitions replace them; delete
// each one when its subsystem lands.
#include "enhance/frame_steps.h"

__attribute__((weak)) void tweak_battle_speed_apply() {}
__attribute__((weak)) void enh_frame() {}
__attribute__((weak)) void tweak_play_time_mark() {}
__attribute__((weak)) void padui_update() {}
__attribute__((weak)) void tweak_play_time_fix() {}
__attribute__((weak)) void padui_draw_focus() {}

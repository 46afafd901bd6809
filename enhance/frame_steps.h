// The per-frame steps of the pad UI, the enhancements, motion smoothing and
// the rule tweaks that the game frame (guest_frame) calls, in its order, on
// the main thread.
#pragma once

void tweak_battle_speed_apply();  // once per host frame, before the render calls
// Around each render call: before it ...
void enh_frame();
void tweak_play_time_mark();
void padui_update();
// ... and after it.
void interp_frame();
void tweak_play_time_fix();
// After the last render call of a host frame.
void padui_draw_focus();

// What the 1.1.3 game start and frame call of the shared enhancements and
// rule tweaks (fast-forward, battle speed, play time, motion smoothing)
// before they are built into the 1.1.3 engine. engine113/enh_seam113.cpp
// stands in; the work that builds them deletes it.
#pragma once

// Fast-forward's render calls per host frame, 1 to 4.
int tweak_steps_per_frame_113();
// Once per host frame, before the render calls.
void tweak_battle_speed_apply_113();
// Around each render call: the play-time counter's mark and fix.
void tweak_play_time_mark_113();
void tweak_play_time_fix_113();
// Motion smoothing around each render call.
void interp_restore_step_113();
void interp_restore_113();
// Fast-forward on or off, and its speed (percent, or the setting's steps).
void tweak_fast_forward_set_113(int on);
void tweak_fast_forward_speed_set_113(int speed);

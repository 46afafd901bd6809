// What the 1.1.3 game start and frame call of the shared enhancements and
// rule tweaks (fast-forward, battle speed, play time, motion smoothing)
// before they are built into the 1.1.3 engine. engine113/enh_seam113.cpp
// stands in; the work that builds them deletes it.
#pragma once

// Fast-forward's render calls per host frame, 1 to 4.
int tweak_steps_per_frame();
// Once per host frame, before the render calls.
void tweak_battle_speed_apply();
// Around each render call: the play-time counter's mark and fix.
void tweak_play_time_mark();
void tweak_play_time_fix();
// Motion smoothing around each render call.
void interp_restore_step();
void interp_restore();
// Fast-forward on or off, and its speed (percent, or the setting's steps).
void tweak_fast_forward_set(int on);
void tweak_fast_forward_speed_set(int speed);

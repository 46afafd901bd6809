// Fast-forward, battle speed and the run hold as input, the settings and the
// frame loop drive them, and the play-time correction that keeps the
// game's play-time counter at real speed while the game clock runs fast.
// Both engines, through the engine binding (enhance/tweak_clock.h). Main
// thread.
#pragma once

#include <cstdint>

// Fast-forward on or off: the clock re-based when its percent changes, the
// game's sound muted while it is on, the switch logged. Nothing when it
// already is so.
void tweak_fast_forward_set(int on);
// The fast-forward key: in hold mode on while held; in toggle mode a press
// switches it and a release does nothing.
void tweak_fast_forward_key(int pressed);
// The battle speed in force (percent): the clock re-based when its percent
// changes, the change logged. Nothing when it already is in force.
void tweak_battle_speed_set(int percent);
// Once per host frame, before the renders: the battle_speed setting in
// battle (scene 4), 100 elsewhere.
void tweak_battle_speed_apply();

// Around each game frame: the play-time counter before it, and after it the
// counter's advance scaled back to real time (the fractions carried).
void tweak_play_time_mark();
void tweak_play_time_fix();

// Sets (held) or clears bits of the run-held mask: 1 the run key, 2 the
// run pad button, 4 the scripted "run" key.
void tweak_run_hold_set(int bits, int held);
// 1 while always run is on or any run-held bit is set.
int tweak_run_active();
// A walking frame count halved for running: odd counts round up and down
// in turn (up first).
int tweak_run_halve_frames(int frames);

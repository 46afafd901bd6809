// What the 1.1.3 game start and frame call of the shared enhancements and
// rule tweaks (fast-forward, battle speed, play time, motion smoothing)
// before they are built into the 1.1.3 engine. engine113/enh_seam113.cpp
// stands in; the work that builds them deletes it.
#pragma once

// Motion smoothing around each render call.
void interp_restore_step_113();
void interp_restore_113();

// Motion smoothing on 1.1.3: the three points of the game it needs, and the
// restore around each render call.
#pragma once

// Registers motion smoothing's three points.
void interp_install_hooks();

// The shared restore (enhance/interp.h) around each render call of
// guest_frame_113: the real values back at the start of a game frame, which
// it counts, and after it.
void interp_restore_step_113();
void interp_restore_113();

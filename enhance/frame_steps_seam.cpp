// Stand-in for the per-frame steps until the pad UI, the enhancements, motion
// smoothing and the play-time and battle-speed tweaks exist: each does
// nothing. Weak, so the real definitions replace them; delete each one when
// its subsystem lands.
#include "enhance/frame_steps.h"

__attribute__((weak)) void interp_frame() {}

// What the widescreen update and the text fit ask of the controller look on
// 1.2.0: the no-widen word and the battle band's target column (its
// save-screen layout flag and the re-arm of its list flips, which the 1.1.3
// engine shares, are in enhance/ctrlui_state.h). Main thread.
#pragma once

#include <cstdint>

#include "enhance/ctrlui_state.h"  // ctrlui_save_layout_on, ctrlui_flip_flags_arm

// One word shared by the controller look and the layout hooks: while 1, the
// layout hooks leave fills and battle windows unwidened.
extern int32_t ctrlui_no_widen;

// 1 when the look is active in battle and x is one of the band's target
// columns (strictly within 1.5 of 124 or of 2m - Wb + 492).
int ctrlui_band_target_x(float x);

// What the widescreen update and the text fit ask of the controller look:
// its save-screen layout flag, the re-arm of its list flips and the battle
// band's target column. Main thread.
#pragma once

#include <cstdint>

// One word shared by the controller look and the layout hooks: while 1, the
// layout hooks leave fills and battle windows unwidened.
extern int32_t ctrlui_no_widen;

// 1 while the save screen uses the controller-look layout.
int ctrlui_save_layout_on();
// With the look active, requests both list flips; returns ctrlui_active.
int ctrlui_flip_flags_arm();
// 1 when the look is active in battle and x is one of the band's target
// columns (strictly within 1.5 of 124 or of 2m - Wb + 492).
int ctrlui_band_target_x(float x);

// The pad UI's per-frame flip on the 1.1.3 build, run by the game's
// key-event poll (the Java method getKeyEvent, once at the start of each
// game frame).
#pragma once

#include <cstdint>

// Counts a pad-UI frame (and flips the double buffer of recorded widgets).
void padui_frame_flip_113();
// The pad-UI frames counted so far.
uint32_t padui_frame_count_113();

// The count of finished game frames.
#pragma once

#include <cstdint>

// Starts at 0; the game bridge raises it by one at the end of every game
// frame. Scripted runs, hooks, the pad UI, logs, the fixed clock and the
// pixel canvas of TRX_CANVAS read it. Main thread.
extern int32_t guest_frame_count;

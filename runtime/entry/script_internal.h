// What the parts of the scripted runs share among themselves (not for other
// code): the rand override's modes as the options set them, the tags'
// firing times, and the key handler slot.
#pragma once

#include <cstdint>

#include "runtime/entry/script_run.h"

// "--force-back FRAME" and "--force-rand FRAME:MAXSEQ": from game frame
// FRAME on, or with a tag (>= 0) from the game frame FRAME after it fired.
void script_force_back_set(int32_t frame, int tag);
void script_force_rand_set(int32_t frame, int32_t max_sequences, int tag);
// The game frame a frame of an option names: the frame itself without a tag;
// with one, -1 while it has not fired, else its game-frame firing time +
// max(frame, 1) - 1.
int64_t script_game_frame_of(int32_t frame, int tag);

ScriptKeyHostFn script_key_handler();

// The keys', walker's and rand override's state back to the start (tests).
void script_input_reset_for_tests();

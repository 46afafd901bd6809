// The pad UI's frame state that the input layer advances: a touch flag, a
// frame counter and a double buffer of recorded menu widgets.
#pragma once

#include <cstdint>

struct PadUiFrameState {
  bool touched;
  uint32_t frame;
  int half;  // the half being recorded into
  int count[2];
};

PadUiFrameState& padui_frame_state();
// Adds 1 to the frame counter, switches halves and empties the new half.
void padui_frame_flip();
// Touch or mouse input: sets the touch flag and tells the controller look.
void padui_on_touch();

// The pad UI's frame state that the input layer advances: a touch flag, a
// frame counter and a double buffer of recorded menu widgets.
#pragma once

#include <cstdint>

// A widget the game updated (MenuWidget::Update) and the return address of
// that call.
struct PadUiRecord {
  uint64_t widget;
  uint64_t caller;
};

struct PadUiFrameState {
  bool touched;
  uint32_t frame;
  int half;  // the half being recorded into
  int count[2];
  PadUiRecord records[2][64];
};

PadUiFrameState& padui_frame_state();
// Adds 1 to the frame counter, switches halves and empties the new half.
void padui_frame_flip();
// Touch or mouse input: sets the touch flag and tells the controller look.
void padui_on_touch();
// A block the game frees: a widget recorded there is dropped from both
// halves (its record would be read after the free), the others keep their
// order. Only on the thread that flips the frames; a free on any other
// thread leaves the records alone (false). The pad UI's frame step
// installs it, with its own targets' forget, as the C library's free
// observer.
bool padui_frame_forget(uint64_t block);

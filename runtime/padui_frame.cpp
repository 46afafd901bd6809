#include "runtime/padui_frame.h"

#include "runtime/input_seams.h"

PadUiFrameState& padui_frame_state() {
  static PadUiFrameState state{};
  return state;
}

void padui_frame_flip() {
  PadUiFrameState& s = padui_frame_state();
  ++s.frame;
  s.half ^= 1;
  s.count[s.half] = 0;
}

void padui_on_touch() {
  padui_frame_state().touched = true;
  input_notice_touch();
}

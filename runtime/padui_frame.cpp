#include "runtime/padui_frame.h"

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

#include "runtime/padui_frame.h"

#include "runtime/input_seams.h"

namespace {
// Set on the thread that flips the frames, the only one that reads the
// records.
thread_local bool t_flips = false;
}  // namespace

PadUiFrameState& padui_frame_state() {
  static PadUiFrameState state{};
  return state;
}

void padui_frame_flip() {
  t_flips = true;
  PadUiFrameState& s = padui_frame_state();
  ++s.frame;
  s.half ^= 1;
  s.count[s.half] = 0;
}

void padui_on_touch() {
  padui_frame_state().touched = true;
  input_notice_touch();
}

bool padui_frame_forget(uint64_t block) {
  if (!t_flips) return false;
  if (block == 0) return true;
  PadUiFrameState& s = padui_frame_state();
  for (int h = 0; h < 2; ++h) {
    PadUiRecord* r = s.records[h];
    int kept = 0;
    for (int i = 0; i < s.count[h]; ++i)
      if (r[i].widget != block) r[kept++] = r[i];
    s.count[h] = kept;
  }
  return true;
}

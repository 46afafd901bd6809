// Widescreen state: the turn-marker setting and the widened aspect. The
// enhancements' hook switch is the runtime's (kHookSwitchEnhance).
#pragma once

#include <cstdint>

struct WideState {
  int32_t turn_marker = 0;  // 0 side, 1 above, 2 auto
  float aspect = 0.0f;      // 0 off, 16/9, 7/3, -1 fit the window
};

extern WideState g_wide;

void enh_turn_marker_set(int setting);

#include "enhance/wide_state.h"

WideState g_wide;

void enh_turn_marker_set(int setting) {
  g_wide.turn_marker = setting;
  if (setting != 0) g_wide.hooks_on = true;
}

#include "enhance/wide_state.h"

#include "runtime/hook_switches.h"

WideState g_wide;

void enh_turn_marker_set(int setting) {
  g_wide.turn_marker = setting;
  if (setting != 0) guest_hook_switch_set(kHookSwitchEnhance, true);
}

#include "enhance/ctrlui_state.h"

CtrlUiSettings g_ctrlui_settings;

void ctrlui_window_color_set(int colour) { g_ctrlui_settings.window_colour = colour & 0x7fff; }

void tweak_battle_speed_setting_set(int percent) {
  g_ctrlui_settings.battle_speed =
      (percent == 150 || percent == 200 || percent == 300 || percent == 400) ? percent : 100;
}

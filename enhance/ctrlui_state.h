// The controller look's settings as handed over by the settings: the
// window colour of its windows and the battle speed setting.
#pragma once

#include <cstdint>

struct CtrlUiSettings {
  int32_t window_colour = 7513;  // R << 10 | G << 5 | B, each 0..31
  int32_t battle_speed = 100;    // 100, 150, 200, 300 or 400
};

extern CtrlUiSettings g_ctrlui_settings;

void ctrlui_window_color_set(int colour);
void tweak_battle_speed_setting_set(int percent);

#include "enhance/ctrlui_flags.h"

#include "enhance/ctrlui_band.h"
#include "enhance/ctrlui_state.h"
#include "enhance/padui_scene.h"

int32_t ctrlui_no_widen = 0;

int ctrlui_save_layout_on() { return g_ctrlui.save_layout; }

int ctrlui_flip_flags_arm() {
  const int active = ctrlui_active();
  if (active == 1) {
    g_ctrlui.flip_target = 1;
    g_ctrlui.flip_command = 1;
  }
  return active;
}

int ctrlui_band_target_x(float x) { return ctrlui_rules::band_target_x(padui_game_scene(), x); }

#include "enhance/ctrlui_flags.h"

#include "enhance/ctrlui_band.h"
#include "enhance/ctrlui_state.h"
#include "enhance/padui_scene.h"
#include "enhance/wide_state.h"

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

int ctrlui_band_target_x(float x) {
  if (ctrlui_active() != 1 || padui_game_scene() != 4) return 0;
  if (x > 122.5f && x < 125.5f) return 1;
  const int m = enh_wide_margin_x();
  const float column = static_cast<float>(2 * m - ctrlui_band_width(m) + 492);
  return x > column - 1.5f && x < column + 1.5f ? 1 : 0;
}

/*
 * Turns the drawable size and aspect into this frame's canvas, then lays the game's items out for
 * the margins that follow from it. enh_frame hands g_wide to the margin functions only after the
 * canvas is stored there, and enh_frame_layout then runs the text patches, the resync and the
 * command window in that order.
 */
#include "enhance/enh_frame.h"

#include "enhance/ctrlui_flags.h"
#include "enhance/ctrlui_state.h"
#include "enhance/padui_scene.h"
#include "enhance/textfit_layout.h"
#include "enhance/wide_state.h"
#include "render/layout.h"
#include "render/presentation.h"
#include "runtime/hook_switches.h"

int enh_current_scene() { return g_wide.in_battle_init ? 4 : padui_game_scene(); }

void enh_resync_value_add(uint64_t pointer, int32_t unshifted, int32_t factor, int32_t written, int32_t axis) {
  enh_resync_value_add(g_wide, pointer, unshifted, factor, written, axis);
}

void enh_resync_item_add(uint64_t item, int32_t x_mode, int32_t y_factor, float x, float y, float width, float height,
                         float new_x, float new_width) {
  enh_resync_item_add(g_wide, item, x_mode, y_factor, x, y, width, height, new_x, new_width, enh_current_scene());
}

void enh_frame() {
  WideState& w = g_wide;
  // Storing an empty canvas first means that the early return with the hooks off leaves no canvas
  // or map factor from an earlier frame.
  enh_wide_canvas_store(w, WideCanvas{});
  w.map_x_factor = w.map_y_factor = 0.0f;
  w.field_canvas_height = 0;
  if (!guest_hook_switch_on(kHookSwitchEnhance)) {
    enh_frame_layout(0);
    return;
  }
  int width = 0, height = 0;
  gpu_drawable_size(&width, &height);
  const WideCanvas c = enh_wide_canvas(w.aspect, width, height);
  enh_wide_canvas_store(w, c);
  // A canvas 480 high gives 480 / 384 = 1.25.
  if (w.canvas_height > 0.0f) gl_set_frame_widen_y(w.canvas_height / 384.0f);
  if (w.canvas_width > 640) gl_set_frame_widen_x(w.canvas_width_exact / 640.0f);
  enh_frame_layout(enh_wide_margin_x(w));
}

void enh_frame_layout(int x_margin) {
  WideState& w = g_wide;
  textfit_save_layout(ctrlui_save_layout_on() != 0);
  textfit_menu_row_patch();
  textfit_save_info_layout();
  const int y = enh_wide_margin_y(w);
  if (enh_resync_replay(w, x_margin, y, enh_wide_full_margin_x(w), enh_current_scene(), ctrlui_active() == 1))
    ctrlui_flip_flags_arm();
  textfit_cmd_window_update(x_margin, ctrlui_active() == 1);
}

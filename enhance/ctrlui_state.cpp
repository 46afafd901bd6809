/*
 * One global record holds the settings and the latest input, and the activity and glyph style are
 * computed from it on demand. The mode, glyph, pad type and input setters write their fields first
 * and then call ctrlui_log_change, which compares the fresh pair with the last one logged. The
 * window colour and battle speed setters just store a value in range.
 */
#include "enhance/ctrlui_state.h"

#include <cstdlib>

#include "runtime/frame_count.h"
#include "runtime/hook_switches.h"
#include "runtime/log.h"

CtrlUiState g_ctrlui;
PadModalHandler pad_modal_handler = nullptr;
uint64_t ctrlui_pick_list = 0;

// The conditional binds last, so the whole test picks 1 or 0; mode 0 gives 0 even after a pad
// press.
int ctrlui_active() { return g_ctrlui.mode == 2 || (g_ctrlui.mode == 1 && g_ctrlui.input_active != 0) ? 1 : 0; }

int ctrlui_save_layout_on() { return g_ctrlui.save_layout; }

// When the look is inactive, both flags keep their values; they are not cleared.
int ctrlui_flip_flags_arm() {
  const int active = ctrlui_active();
  if (active == 1) {
    g_ctrlui.flip_target = 1;
    g_ctrlui.flip_command = 1;
  }
  return active;
}

int ctrlui_glyph_style() {
  // Setting 0 means auto, so named styles sit one higher: setting 3 gives style 2, nintendo.
  if (g_ctrlui.glyph_setting != 0) return g_ctrlui.glyph_setting - 1;
  if (g_ctrlui.keyboard != 0) return 3;
  return g_ctrlui.pad_type;
}

const char* ctrlui_glyph_style_name(int style) {
  static const char* const kNames[4] = {"xbox", "playstation", "nintendo", "keyboard"};
  return style >= 0 && style < 4 ? kNames[style] : "xbox";
}

void ctrlui_log_change() {
  CtrlUiState& c = g_ctrlui;
  if (c.log_silenced < 0) {
    const char* env = std::getenv("TRX_CTRLUI_LOG");
    c.log_silenced = env != nullptr && env[0] == '0' ? 1 : 0;
  }
  const int active = ctrlui_active(), style = ctrlui_glyph_style();
  if (active == c.logged_active && style == c.logged_style) return;
  c.logged_active = active;
  c.logged_style = style;
  if (c.log_silenced == 0)
    log_printf("ctrlui: active %d, glyphs %s (mode %d, frame %d)\n", active, ctrlui_glyph_style_name(style), c.mode,
               guest_frame_count);
}

void ctrlui_settings_apply(int mode, int glyphs) {
  g_ctrlui.mode = mode >= 0 && mode <= 2 ? mode : 0;
  // Uses the range-checked mode, so a mode of 3 turns the switch off just as 0 does.
  guest_hook_switch_set(kHookSwitchCtrlUi, g_ctrlui.mode != 0);
  g_ctrlui.glyph_setting = glyphs >= 0 && glyphs <= 4 ? glyphs : 0;
  ctrlui_log_change();
}

void ctrlui_pad_type_set(int type) {
  g_ctrlui.pad_type = type >= 0 && type <= 3 ? type : 0;
  ctrlui_log_change();
}

void ctrlui_on_pad_input(int source) {
  g_ctrlui.input_active = 1;
  g_ctrlui.keyboard = source == 0 ? 1 : 0;
  ctrlui_log_change();
}

void ctrlui_on_touch_input() {
  // The keyboard flag stays as it was: with auto glyphs, a touch after a key press still leaves
  // style 3.
  g_ctrlui.input_active = 0;
  ctrlui_log_change();
}

void ctrlui_legend_open() {
  g_ctrlui.legend_open = 1;
  pad_modal_handler = ctrlui_legend_key;
}

void ctrlui_legend_close() {
  g_ctrlui.legend_open = 0;
  pad_modal_handler = nullptr;
}

void ctrlui_legend_key(int action) {
  if (action == 4 || action == 5) ctrlui_legend_close();
}

int ctrlui_legend_is_open() { return g_ctrlui.legend_open; }

void ctrlui_touch_stub() {}

// Bits 15 and up are dropped: 0x8001 is stored as 1.
void ctrlui_window_color_set(int colour) { g_ctrlui.window_colour = colour & 0x7fff; }

void tweak_battle_speed_setting_set(int percent) {
  g_ctrlui.battle_speed = (percent == 150 || percent == 200 || percent == 300 || percent == 400) ? percent : 100;
}

void ctrlui_reset_for_tests() {
  g_ctrlui = CtrlUiState{};
  pad_modal_handler = nullptr;
  ctrlui_pick_list = 0;
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
}

// The controller look's state: whether it is active (the setting, and with
// "auto" the kind of the latest input), which button glyphs it shows, the
// log line that reports a change, and the settings it is handed (window
// colour, battle speed). Its hook switch, on while the setting is auto or on,
// is the runtime's kHookSwitchCtrlUi, which the game's sites test. Main
// thread.
#pragma once

#include <cstdint>

#include "enhance/ctrlui_input.h"

struct CtrlUiState {
  int32_t mode = 0;           // controller_ui: 0 off, 1 auto, 2 on
  uint8_t input_active = 0;   // the latest press came from a pad or the keyboard (not touch or mouse)
  int32_t keyboard = 0;       // the latest pad-or-key press came from the keyboard
  int32_t glyph_setting = 0;  // button_glyphs: 0 auto, 1 xbox, 2 playstation, 3 nintendo, 4 keyboard
  int32_t pad_type = 0;       // glyph family of the last connected pad (a GlyphStyle 0..3)
  int32_t logged_active = -1, logged_style = -1;  // the pair of the last log line
  int32_t log_silenced = -1;                      // -1 until first needed, then 1 when TRX_CTRLUI_LOG begins with "0"
  uint8_t legend_open = 0;
  int32_t window_colour = 7513;  // R << 10 | G << 5 | B, each 0..31
  int32_t battle_speed = 100;    // 100, 150, 200, 300 or 400
  // The dispatcher's save-screen layout flag and its two list-flip requests.
  int32_t save_layout = 0;
  uint8_t flip_target = 0, flip_command = 0;
};

extern CtrlUiState g_ctrlui;

// The list widget whose draw the controller look has in progress (its
// MenuWidget::Draw case sets it for the draw), 0 none.
extern uint64_t ctrlui_pick_list;

// 1 when mode is 2, or mode is 1 and the latest input was a pad or key press.
int ctrlui_active();
// 1 while the save screen uses the controller-look layout.
int ctrlui_save_layout_on();
// With the look active, requests both list flips; returns ctrlui_active.
int ctrlui_flip_flags_arm();
// The glyph style in force (0 xbox, 1 playstation, 2 nintendo, 3 keyboard):
// the setting when it names one, else keyboard after a key press, else the
// family of the last connected pad.
int ctrlui_glyph_style();
// The name of a glyph style for the log ("xbox" ... "keyboard").
const char* ctrlui_glyph_style_name(int style);

// The settings controller_ui and button_glyphs; values outside their ranges
// are taken as 0. The hook switch follows the mode.
void ctrlui_settings_apply(int mode, int glyphs);
// The glyph family of a connected pad (0..3); other values are taken as 0.
void ctrlui_pad_type_set(int type);
// Logs "ctrlui: active ..." when the pair (active, glyph style) differs from
// the last one logged, unless TRX_CTRLUI_LOG begins with "0".
void ctrlui_log_change();

// The legend overlay: opening it makes its key handler the modal pad
// handler; action a (4) or b (5) closes it again and clears the handler.
void ctrlui_legend_open();
void ctrlui_legend_key(int action);
int ctrlui_legend_is_open();
// The legend is closed (as by a or b) when it is open.
void ctrlui_legend_close();

// Called just before a touch is handed to the game; nothing to do there.
void ctrlui_touch_stub();

void ctrlui_window_color_set(int colour);
void tweak_battle_speed_setting_set(int percent);

// Back to the program-start state, TRX_CTRLUI_LOG unread, no modal handler,
// the hook switch off (tests).
void ctrlui_reset_for_tests();

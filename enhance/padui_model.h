// The pad UI's model of the game's screen: the widgets the game updated in a
// frame and from where, the screen class, the tap targets with their focus,
// and the actions that turn pad presses into key bits, taps and game calls.
// Written once over a PadUiLayout and its port (padui_layout.h); each game
// release binds its own. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enhance/padui_layout.h"
#include "runtime/padui_frame.h"

struct PadUiTarget {
  int32_t kind;  // 0 item, 1 list cell, 2 zone
  int32_t cell;
  int32_t id;
  int32_t visible;
  int32_t mode;
  int32_t reserved;
  uint64_t widget;
  float x, y, w, h;
  uint64_t owner;
};
static_assert(sizeof(PadUiTarget) == 56);
static_assert(offsetof(PadUiTarget, kind) == 0);
static_assert(offsetof(PadUiTarget, cell) == 4);
static_assert(offsetof(PadUiTarget, id) == 8);
static_assert(offsetof(PadUiTarget, visible) == 12);
static_assert(offsetof(PadUiTarget, mode) == 16);
static_assert(offsetof(PadUiTarget, reserved) == 20);
static_assert(offsetof(PadUiTarget, widget) == 24);
static_assert(offsetof(PadUiTarget, x) == 32);
static_assert(offsetof(PadUiTarget, y) == 36);
static_assert(offsetof(PadUiTarget, w) == 40);
static_assert(offsetof(PadUiTarget, h) == 44);
static_assert(offsetof(PadUiTarget, owner) == 48);

enum PadUiClass : int32_t { kPadUiKeypad = 0, kPadUiField = 1, kPadUiBattle = 2, kPadUiTouch = 3 };

constexpr int kPadUiMaxTargets = 256;
constexpr int kPadUiMaxRecords = 64;
constexpr int kPadUiUnknownCallers = 16;

struct PadUiFocusKey {
  uint8_t valid;
  int32_t kind;
  uint64_t widget;
  int32_t cell, id;
};

// The binding of a release: its layout and port.
struct PadUiBinding {
  const PadUiLayout* layout;
  const PadUiPort* port;
};

// ---- State -------------------------------------------------------------------

struct PadUiModel {
  // This frame's reading.
  PadUiTarget targets[kPadUiMaxTargets];
  int32_t count;
  int32_t screen;  // PadUiClass
  char name[256];
  PadUiTarget save_target;
  uint8_t save_target_set;
  uint64_t app, game;
  // Screen widgets: kind-1 callers first, then kind 2.
  uint64_t first[kPadUiMaxRecords], second[kPadUiMaxRecords];
  int32_t first_count, second_count;
  uint64_t main_process_widget;  // the first widget updated from MoveMainProcess
  uint8_t menu_open, dialog, blocking, save_open, config, zone_menu, battle, mode7;
  int32_t mode;
  // Kept across frames.
  PadUiFocusKey focus;
  int32_t last_screen, last_count;
  char last_name[256];
  int32_t last_scene;
  uint64_t unknown[kPadUiUnknownCallers];
  int32_t unknown_count;
  int32_t log_level;  // -1 unread
  char log_callers[512], log_zones[1024];
  uint8_t name_input_armed;
  uint32_t frame_seen;
  uint8_t frame_seen_set;
  uint8_t frame_hidden;
  // Acting state (padui_act.cpp).
  uint8_t focus_check, touched;
  float tap_x, tap_y;
  int64_t tap_up_frame;
  uint32_t pending_key;
  uint8_t legend_focus;
  int32_t help_page;
  int32_t select_row;
  int32_t map_tab_wait;
  uint64_t mode7_list;
  int32_t wait_l, wait_r, lr_count;
  uint8_t escape_on;
  int64_t logged_member;
  int32_t logged_waiting;
  int32_t discard_step;
  uint32_t discard_start;
  uint8_t discard_wait;
  char last_action[160];
  uint64_t autoselect_child;
  uint8_t all_pill_seen;
};

PadUiModel& padui_model();
// Binds a release; the rules do nothing until one is bound.
void padui_bind(const PadUiBinding& binding);
const PadUiBinding& padui_binding();
// Back to the program-start state (tests).
void padui_model_reset();

// ---- The frame ------------------------------------------------------------------

// The whole per-frame step over this frame's recorded widgets, run once per
// pad-UI frame (frame is the pad-UI frame counter).
void padui_frame_step(uint32_t frame, const PadUiRecord* records, int count);
// Records one updated widget into a buffer of capacity 64 (no duplicate).
void padui_record(PadUiRecord* buffer, int* count, uint64_t widget, uint64_t caller);

// ---- Reading (screen model) ------------------------------------------------------

void padui_collect_widget(uint64_t widget);
int padui_default_focus();
int padui_target_count();
const PadUiTarget* padui_targets();
// A block the game frees: a target made from it (its widget or owner) is no
// longer visible and keeps no pointer to it, so nothing drawn later in the
// frame reads it.
void padui_targets_forget(uint64_t block);
int padui_screen_class();
const char* padui_screen_name();
const char* padui_class_name(int screen);
bool padui_is_item_list(uint64_t owner);
bool padui_target_excluded(const PadUiTarget& t);
// The index of the target with the focus key, -1 none.
int padui_focus_index();
// The list widget of a focused list cell, 0 otherwise; changes nothing.
uint64_t padui_focused_list();

bool padui_world_map_up();
bool padui_battle_paused();
bool padui_top_menu();
int padui_help_legend_id();
bool padui_help_legend_focused();
bool padui_name_input_once();
bool padui_title_item(const PadUiTarget& t);
bool padui_button_live(uint64_t widget);
int padui_select_list_row();
bool padui_menu_zone(uint64_t menu, int id);
bool padui_zone_tappable(int id);
bool padui_save_zone_401();
bool padui_battle_idle();
uint64_t padui_battle_button(int i);
bool padui_battle_auto_on();
bool padui_battle_escape_on();
const char* padui_game_text(int id);
bool padui_zone_replaced(int id);

// The focus frame is hidden for this frame (the game draws its own cursor);
// the focus frame's drawing reads and clears the mark.
void padui_frame_hide();
bool padui_frame_hidden();
void padui_frame_hidden_clear();

// ---- Acting -----------------------------------------------------------------------

// Opens the legend on the help screen (the controller legend), null none.
using PadUiLegendOpener = void (*)();
void padui_legend_opener_set(PadUiLegendOpener opener);

// Taps through the tap function at a window pixel (action 0 down, 2 up).
using PadUiTapCall = void (*)(int action, float x, float y);
void padui_tap_call_set(PadUiTapCall tap);
// Game units to window pixels.
using PadUiToWindow = void (*)(float x, float y, float* px, float* py);
void padui_to_window_set(PadUiToWindow map);

void padui_act_before(uint32_t frame);
void padui_act_after(uint32_t frame);
void padui_focus_set(int i);
void padui_focus_sync(const PadUiTarget& t);
void padui_select_cell(int i);
void padui_tap_focus();
void padui_follow_game_cursor();
void padui_member_autoselect();
void padui_scroll_list_to(uint64_t list, const PadUiTarget& t);
int padui_tap_zone(uint64_t menu, int id, const char* label);
int padui_field_tap(int id, const char* label);
int padui_menu_mode_tap(int button);
int padui_target_pill(int direction);
int padui_target_x_button();
int padui_message_select_back();
int padui_message_select_cancel_row();
int padui_config_tab(int step);
int padui_world_map_tab(int step);
int padui_world_map_zoom(int step);
void padui_select_result_write(uint64_t record);
int padui_list_hand_test(uint64_t list, int32_t* column, int32_t* row);
int padui_find_side_pill();
int padui_find_all_pill();
// The hand cursor beside the focus: the target, hand x and y and cursor
// argument to draw it at; false when no hand is drawn.
bool padui_hand_position(int32_t* x, int32_t* y);

// ---- Touch-zone layout ---------------------------------------------------------------

void ctrlui_scale_widget_354(int id, int width);
void ctrlui_scale_widget_322(int id, int width);
int padui_measured_width(int id);
void padui_zone_pair_set(float pos0, float pos1, int size0, int size1);
bool padui_name_input_scaled(int id);
bool padui_save_button_scaled(int id);
bool padui_config_tab_widget(uint64_t widget);
bool padui_world_map_tab_widget(uint64_t widget);
void padui_config_row_layout(uint64_t widget);
// Whether a widget is one of the config option buttons laid out.
bool padui_config_row_button(uint64_t widget);
// The zone moves of a frame (reading step 8).
void padui_zone_layout();
void padui_zone_layout_reset();

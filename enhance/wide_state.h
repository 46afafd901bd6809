// Widescreen state: the turn-marker setting, the widened aspect, the canvas
// of the frame and the resync lists that move what the game has already
// placed when the margins change. The enhancements' hook switch is the
// runtime's (kHookSwitchEnhance). Main thread.
//
// The canvas, the margins and the resync lists work on a WideState record,
// so that another engine can run them on a record of its own; g_wide is the
// 1.2.0 game's.
#pragma once

#include <cstdint>

// One resynced i32 of game memory.
struct WideResyncValue {
  uint64_t pointer = 0;  // 0: a free entry
  int32_t unshifted = 0;
  int32_t factor = 0;  // -1 or +1
  int32_t written = 0;
  int32_t axis = 0;  // 0 x margin, 1 y margin
};

// One resynced MenuItem (its rectangle floats at +0x28..+0x34).
struct WideResyncItem {
  uint64_t item = 0;  // 0: a free entry
  uint64_t first_word = 0;
  int32_t id = 0;
  int32_t x_mode = 3;    // 0 follows +x margin, 2 follows -x margin, 1 the full canvas width, 3 none
  int32_t y_factor = 0;  // 0, +1 or -1
  int32_t scene = -1;
  bool in_command_build = false;              // recorded inside BattleClass::SetBtlPlayerCommand
  float x = 0, y = 0, width = 0, height = 0;  // unshifted
  float new_x = 0, new_width = 0, new_y = 0;
  int32_t x_margin = 0, y_margin = 0;  // the margins the item last followed
};

constexpr int kWideResyncValues = 64;
constexpr int kWideResyncItems = 256;
constexpr int kWideBattlers = 13;

// The battle whose enemies were shifted at its start.
struct WideEnemyRecord {
  uint64_t battle = 0;  // the BattleClass; 0: none
  int32_t scene = -1;
  int32_t shift = 0;  // the enemy shift applied
  int32_t base_x[kWideBattlers] = {};
};

// The frame's canvas and what the margins are computed from; both engines'
// records hold one.
struct WideCanvasState {
  int32_t canvas_width = 0;         // even, 642..1536; 0 when not wider than 640
  float canvas_width_exact = 0.0f;  // the visible width
  float canvas_height = 0.0f;       // above 384 (at most 768), else 0
};

struct WideState : WideCanvasState {
  int32_t turn_marker = 0;  // 0 side, 1 above, 2 auto
  float aspect = 0.0f;      // 0 off, 16/9, 7/3, -1 fit the window
  bool verbose = false;     // TRX_ENH_LOG set: the "enh:" and "widetext:" trace lines
  // The rest of the frame's canvas, cleared at the start of every frame.
  float map_x_factor = 0.0f;
  int32_t field_canvas_height = 0;
  float map_y_factor = 0.0f;
  // Set while the host's own fills run, so that the FillRect hook leaves them alone.
  bool host_fill = false;
  // Set by the message hooks while a field-message text shift is in force.
  bool message_shift = false;
  // Set by the hooks while BattleClass::BattleSceneInit and
  // BattleClass::SetBtlPlayerCommand run.
  bool in_battle_init = false;
  bool in_command_build = false;
  // The battle draw's y-translate while it is applied (0 when none), and the
  // controller look's flag of the battle draw: the FillRect hook leaves fills
  // alone while it is set.
  float battle_translate = 0.0f;
  bool battle_draw_look = false;
  // The resync lists.
  WideResyncValue values[kWideResyncValues];
  WideResyncItem items[kWideResyncItems];
  int32_t item_next = 0;  // the slot a full list overwrites next
  int32_t value_next = 0;
  WideEnemyRecord enemy;
  // The margins of the previous frame; x starts at -1, so the first frame only records.
  int32_t last_x = -1, last_y = 0, last_full = 0;
};

extern WideState g_wide;

void enh_turn_marker_set(int setting);
// Stores the aspect and switches the hooks on when anything needs them.
void enh_widescreen_set(float aspect);
// Switches the hooks on or off from the settings and the message shift, as
// enh_widescreen_set does (without its log line).
void enh_hooks_on_update();

// ---- Canvas and margins ------------------------------------------------------

struct WideCanvas {
  int32_t width = 0;    // even, 0 when not wider than 640
  float exact = 0.0f;   // unrounded width
  float height = 0.0f;  // 0 when not taller than 384
};
// The canvas of a drawable size for an aspect (whole-number scaling, from the
// setting or TRX_CANVAS, takes precedence).
WideCanvas enh_wide_canvas(float aspect, int width, int height);
// The same rule with whole-number scaling in force or not as the caller
// decides (each engine counts the frames of TRX_CANVAS's start its own way).
WideCanvas enh_wide_canvas_rule(bool pixel, float aspect, int width, int height);
// The canvas fields of a record from a canvas.
void enh_wide_canvas_store(WideCanvasState& w, const WideCanvas& c);

int enh_wide_full_margin_x(const WideCanvasState& w);
int enh_wide_margin_y(const WideCanvasState& w);
int enh_wide_margin_x(const WideCanvasState& w);
int enh_wide_margin_x();
int enh_wide_margin_y();
// The 16:9 limit makes the x margin smaller than the full x margin.
bool enh_wide_margin_capped();
// The x margin is above 0.
bool enh_widetext_active();

// ---- Resync lists --------------------------------------------------------------

// The enemy shift for a BattleClass and a margin.
int enh_enemy_shift(uint64_t battle, int margin);
// The shift rule itself over a battle's appear-list entries (both engines
// read their own layout into these): the least x of the entries whose
// flags bit 0 is clear (else of all), some kinds 8 narrower, kind 0
// skipped; max(0, min(g + margin - 8, margin + 40)), 0 for no entry or a
// margin of 0 or less.
struct WideAppearEntry {
  int32_t kind = 0, x = 0, flags = 0;
};
int enh_enemy_shift_rule(const WideAppearEntry* entries, int count, int margin);
// Add or refresh an entry (the margins in force are the ones followed).
void enh_resync_value_add(WideState& w, uint64_t pointer, int32_t unshifted, int32_t factor, int32_t written,
                          int32_t axis);
void enh_resync_item_add(WideState& w, uint64_t item, int32_t x_mode, int32_t y_factor, float x, float y, float width,
                         float height, float new_x, float new_width, int32_t scene);
// Forgets the item's entry, if it has one.
void enh_resync_item_drop(WideState& w, uint64_t item);
// Replays the three lists for new margins (x, y, full x) in a scene; `look`
// is the controller look's state. Returns whether anything was checked
// against the new margins (false on the first frame or with no change).
bool enh_resync_replay(WideState& w, int x, int y, int full, int scene, bool look);

// Back to the program-start state (tests).
void enh_wide_reset_for_tests();

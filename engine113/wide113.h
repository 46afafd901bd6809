// The 1.1.3 game's widescreen record: the setting, the frame's canvas and
// margins (the shared margin rules run on it), the resync lists the layout
// handlers fill and the per-frame update replays, the depth counters that
// tell the handlers which game routine is running, and what the enhancement
// hooks share: the gate, the whole-function call and the matrix and fill
// calls of the game. Main thread.
#pragma once

#include <cstdint>
#include <span>

#include "engine113/hooks.h"
#include "engine113/jit.h"
#include "enhance/wide_state.h"

constexpr int kWideItems113 = 256;
constexpr int kWideValues113 = 64;
constexpr int kWideFighters113 = 13;

// A recorded MenuItem (class word +0x00, id +0x04, x +0x1C, y +0x20,
// width +0x24, height +0x28).
struct WideItem113 {
  uint32_t item = 0;  // 0: a free place
  uint32_t class_word = 0;
  int32_t id = 0;
  int32_t kind = 0;      // 0 right by the x margin, 1 full width, 2 left by the x margin, 3 y only
  int32_t y_factor = 0;  // 1 down by the y margin, -1 up, 0 not moved
  int32_t x_margin = 0, y_margin = 0;
  int32_t command_depth = 0;  // the player-command depth when recorded
  int32_t scene = -1;
  float width = 0.0f, height = 0.0f;
};

// A written i32 of game memory.
struct WideValue113 {
  uint32_t address = 0;  // 0: a free place
  int32_t base = 0;
  int32_t factor = 0;  // -1, 0 or 1
  int32_t written = 0;
  uint32_t axis = 0;  // 0 the x margin, 1 the y margin
};

// The battle whose enemies were moved at its start.
struct WideEnemy113 {
  uint32_t battle = 0;  // the BattleClass; 0: none
  uint32_t formation = 0;
  int32_t scene = -1;
  int32_t shift = 0;         // applied
  int32_t script_shift = 0;  // for the battle-script and target-cursor hooks
  int32_t x[kWideFighters113] = {};
};

struct WideState113 : WideCanvasState {
  // The setting.
  bool aspect_taken = false;
  float stored_aspect = 0.0f;  // 0 off, -1 fit the window, else width / height
  bool hooks_installed = false;
  bool widescreen_on = false;
  float effective_aspect = 0.0f;  // -1 fit, 0 pixel, else A / B
  bool enh_log = false;           // TRX113_ENH_LOG set
  int32_t turn_marker = 0;        // 0 side, 1 above, 2 above while the controller look is active
  // The frame's canvas beyond the shared fields (canvas_width W, canvas_width_exact Vw,
  // canvas_height Vh).
  float x_factor = 1.0f, y_factor = 1.0f;  // the view widening last handed to the renderer
  int32_t canvas_height_even = 0;          // Hc: even, above 384; 0 when not taller
  int32_t pixel_canvas = -1;               // -1 unread, 1 TRX_CANVAS=pixel..., 0 not
  int32_t pixel_canvas_start = 0;
  int32_t last_x = -1, last_full = 0, last_y = 0;
  // The resync lists.
  WideItem113 items[kWideItems113];
  int32_t items_taken = 0;  // places ever taken
  int32_t item_rotor = 0;   // the place a full list overwrites next
  WideValue113 values[kWideValues113];
  int32_t values_taken = 0;
  WideEnemy113 enemy;
  // Depth counters, raised around the nested call of the hooked routine.
  int32_t battle_scene_init = 0;  // BattleSceneInit: the scene counts as 4
  int32_t battle_setup = 0;       // BattleSceneInit, SetBtlPlayerCommand, InitTargetCursor
  int32_t player_command = 0;     // SetBtlPlayerCommand
  int32_t battle_draw = 0;        // BattleSceneDraw
  int32_t battle_menu = 0;        // StartBattleMenuSkill, StartBattleMenuEquipChange
  int32_t field_setup = 0;        // FieldSceneInit
  int32_t world_map = 0;          // SetWorldMapParam, CreateWorldMapPlaceList
  // Set while the battle draw's controller look draws (the fills stay as they are).
  bool battle_draw_look = false;
  // Set while the money window draws (the fills stay as they are).
  bool money_window = false;
};

extern WideState113 g_wide113;

// ---- The setting and the frame --------------------------------------------------------------
// The settings apply's widescreen value: the first call's is kept for the
// run (a later different one logs that the change applies after a
// restart); once the hooks are installed each call parses again.
void enh_widescreen_set_113(float aspect);
// The turn_marker setting (0 side, 1 above, 2 above while the look is active).
void enh_turn_marker_set_113(int value);
// TRX113_WIDESCREEN, else the text the stored aspect gives ("off", "pixel",
// "fit", "A:B"), to the on flag and the effective aspect.
void enh_widescreen_parse_113();
// The frame's canvas from the drawable size: W, Vw, Vh, Hc, handed to the
// renderer as the frame's widening.
void enh_canvas_update_113();
// Before every render call: the canvas, the resyncs when a margin changed,
// the layout patches and the command window.
void enh_frame_113();
// The enemy shift of a BattleClass's formation for a full x margin.
int enh_enemy_shift_113(uint32_t battle, int full_margin);

// The margins of the frame: x (capped at 16:9), the full x and y.
int enh_margin_x_113();
int enh_full_margin_x_113();
int enh_margin_y_113();
// 4 while BattleSceneInit runs, else GameClass's scene; -1 without GameClass.
int enh_scene_113();

// Records an item with its words, size and the margins in force (found by
// address, else the next free place while fewer than 256 were taken, else
// the rotating place).
void enh_resync_item_add_113(uint32_t item, int32_t kind, int32_t y_factor);
void enh_resync_item_drop_113(uint32_t item);
// Records a written value (an address already present reuses its place;
// once all 64 places were taken, a new address overwrites the first).
void enh_resync_value_add_113(uint32_t address, int32_t base, int32_t factor, int32_t written, uint32_t axis);

// ---- Hooks ----------------------------------------------------------------------------------
// A handler behind the widescreen gate: (context, hook address).
using EnhGatedFn113 = int (*)(GuestContext113* ctx, uint32_t address);
// The gate: runs the handler (the hook's value) while widescreen is on; else 0.
int enh_ws_gate_113(GuestContext113* ctx, uint32_t address, uint64_t handler);

// One row of the installer's table.
struct EnhHookRow113 {
  uint32_t offset;  // in the library, bit 0 clear
  bool pre;         // a pre-hook (pre_fn), else a replacement
  bool gated;       // replacement behind the gate (gated_fn), else replace_fn with value
  bool log_only;    // registered only with the enhancement log
  const char* name;
  JitHookFn replace_fn;
  JitHookPre pre_fn;
  EnhGatedFn113 gated_fn;
  uint64_t value;
};
// Registers one row at the library's address (a row whose address is not
// in the library's code is logged and left out).
void enh_hook_row_install_113(const EnhHookRow113& row);

// The rows the field-side and battle-side handler files give the installer,
// each in the table's order.
std::span<const EnhHookRow113> enh_langpack_rows_113();  // the language pack
std::span<const EnhHookRow113> enh_field_rows_113();     // turn marker .. FieldClass::DrawTimer
std::span<const EnhHookRow113> enh_additem_rows_113();   // MenuWidget::AddItem
std::span<const EnhHookRow113> enh_battle_rows_113();    // DrawBtlBg+DrawImageEx .. CreateWorldMapPlaceList

// ---- Game calls -----------------------------------------------------------------------------
// Calls the hooked function at `address` again (Thumb), with r0-r3 and the
// stack words it takes (argc in all), and puts its result in r0.
uint32_t enh_call_whole_113(GuestContext113* ctx, uint32_t address, int argc);
// KelGraphics3D's matrix and fill calls on a graphics object.
void enh_push_matrix_113(GuestContext113* ctx, uint32_t graphics);
void enh_pop_matrix_113(GuestContext113* ctx, uint32_t graphics);
void enh_translate_113(GuestContext113* ctx, uint32_t graphics, float x, float y, float z);
void enh_scale_113(GuestContext113* ctx, uint32_t graphics, float x, float y);
void enh_fill_rect_113(GuestContext113* ctx, uint32_t graphics, int x, int y, int w, int h);
void enh_fill_rect8_113(GuestContext113* ctx, uint32_t graphics, int x, int y, int w, int h, uint32_t top_left,
                        uint32_t top_right, uint32_t bottom_left, uint32_t bottom_right);

// The game functions the handlers call (Thumb entries).
constexpr uint32_t kGamePushMatrix113 = 0x100725A1, kGamePopMatrix113 = 0x100725DD;
constexpr uint32_t kGameTranslate113 = 0x10072679, kGameScale113 = 0x10072711, kGameRotateRad113 = 0x100727C1;
constexpr uint32_t kGameFillRect4_113 = 0x1007387D, kGameFillRect8_113 = 0x10073945;
constexpr uint32_t kGameFree113 = 0x100763C1, kGameMalloc113 = 0x100763D1, kGamePrimitiveInit113 = 0x10076F25;
constexpr uint32_t kGameDrawImageEx113 = 0x1007451D;

#if TRX_TEST_HOOKS
void enh_wide_reset_for_tests_113();
#endif

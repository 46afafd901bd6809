// The controller look's battle band: its geometry as a function of the wide
// margins, the band window and the remembered windows it places, the party
// shift, the target pick, the active battler's sprite top, the band's status
// texts and MP window, and the small state tests the dispatcher and the pad
// UI use. Main thread.
//
// The rules read registers through CtrlUiRegs (argument slots 0..7 are
// x0..x7, slot 8 the stack word at [sp], float slots s0..s3; registers
// x8..x30 by number) and game fields through a CtrlUiOffsets table, so that
// another release binds its own register maps and offsets.
#pragma once

#include <cstdint>

#include "enhance/padui_layout.h"

struct GuestContext;

// ---- Register access at a site ---------------------------------------------

struct CtrlUiRegPort {
  uint64_t (*arg)(void* ctx, int slot);  // 0..7 the argument registers, 8 the first stack word
  void (*set_arg)(void* ctx, int slot, uint64_t value);
  float (*arg_float)(void* ctx, int slot);  // s0..s3
  void (*set_arg_float)(void* ctx, int slot, float value);
  uint64_t (*reg)(void* ctx, int n);  // x8..x30 as registers
  void (*set_reg)(void* ctx, int n, uint64_t value);
};

struct CtrlUiRegs {
  void* ctx;
  const CtrlUiRegPort* port;
  uint64_t arg(int slot) const { return port->arg(ctx, slot); }
  void set_arg(int slot, uint64_t value) const { port->set_arg(ctx, slot, value); }
  float arg_float(int slot) const { return port->arg_float(ctx, slot); }
  void set_arg_float(int slot, float value) const { port->set_arg_float(ctx, slot, value); }
  uint64_t reg(int n) const { return port->reg(ctx, n); }
  void set_reg(int n, uint64_t value) const { port->set_reg(ctx, n, value); }
};

// The 1.2.0 game's registers: slots 0..7 are x0..x7, slot 8 the 64-bit word
// at sp, floats the low single of v0..v3.
CtrlUiRegs ctrlui_regs_120(GuestContext* ctx);

// ---- Field offsets ---------------------------------------------------------

struct CtrlUiOffsets {
  // GameClass.
  uint32_t scene, graphics;
  uint32_t menu_open, menu_mode, selected_member, selected_row, target_mode, target_kind;
  uint32_t target_list, magic_table, slide_pad, touch_button[2], never_drawn, status_list, active_battler;
  uint32_t list_mode, target_selection;
  // Menu items.
  uint32_t item_id, item_x, item_y, item_w, item_h, item_state, item_kind, item_flag_b4, item_highlight, item_flag_b9;
  // List controls.
  uint32_t list_first_row, list_band_flag, list_rows, list_entries, list_item[4];
  uint32_t entry_size, entry_number, entry_icon;
  // Magic table records.
  uint32_t magic_size, magic_kind, magic_icon;
  // Item lists and the widget child chain.
  uint32_t items_height, items_scroll, items_count, items_array;
  uint32_t children, node_next, node_payload, vtable_slot6;
  // Battlers and their sprites.
  uint32_t battler_base_x, battler_sprite, sprite_busy, sprite_pos[4];
  uint32_t sprite_frame, sprite_frame_fallback;
  uint32_t sprite_frames, sprite_part_lists, sprite_part_refs, sprite_cells, sprite_images;
  uint32_t image_kind, image_stride, image_pixels;
  // The battle's MP window record (BattleClass) and its fields.
  uint32_t mp_record, mp_text, mp_max, mp_value;
  // The loaded magic table's record count (GameClass); 0 where the release
  // keeps none beside the table (numbers 1..2000 are then looked up).
  uint32_t magic_count;
};

extern const CtrlUiOffsets kCtrlUiOffsets120;

// ---- Host state --------------------------------------------------------------

constexpr int kCtrlUiWindowSlots = 8;
constexpr int kCtrlUiShiftRecords = 6;

struct CtrlUiWindowSlot {
  uint64_t record = 0;  // 0: a free slot
  float x = 0, y = 0, width = 0, height = 0;
  float item[4] = {};  // item width, height and their halves
  int32_t first_row = 0;
};

struct CtrlUiBandState {
  uint64_t band_window = 0;  // the list control last laid out as the band
  CtrlUiWindowSlot slots[kCtrlUiWindowSlots];
  // The battlers the party shift moves, the frame of the last one noted and
  // the shift now applied (the dispatcher's current shift).
  uint64_t shift_records[kCtrlUiShiftRecords] = {};
  int32_t shift_count = 0;
  int32_t shift_frame = 0;
  int32_t shift_applied = 0;
  int32_t logged_party_count = -1;
  // Re-entry flags of the re-run draw functions.
  bool reentry_picture = false, reentry_button = false, reentry_member = false, reentry_widget = false;
  // The last (list, row) handed to ctrlui_target_pick.
  uint64_t pick_list = 0;
  int32_t pick_row = -1;
};

extern CtrlUiBandState g_ctrlui_band;

// What the band's rules reach of one release of the game.
struct CtrlUiBinding {
  const CtrlUiOffsets* off;
  PadUiMem mem;
  CtrlUiBandState* state;
  uint64_t (*game)();                 // the GameClass instance, 0 while the game is not up
  uint64_t (*party_count_address)();  // where the active party count lies, 0 none
  uint64_t (*item_list_method)();     // what an item list's virtual slot 6 holds
  bool (*readable)(uint64_t address, uint64_t size);
  int32_t (*frame)();  // the game frame counter
};

// The 1.2.0 game's binding (g_ctrlui_band, kCtrlUiOffsets120).
const CtrlUiBinding& ctrlui_binding_120();

// The rules on a binding; the functions below are these on the 1.2.0 game.
namespace ctrlui_rules {
int in_battle(const CtrlUiBinding& b);
void band_rows(const CtrlUiBinding& b, int* count, int* row_height);
int band_place(const CtrlUiBinding& b, uint64_t list, int x, int width);
void note_window(const CtrlUiBinding& b, uint64_t record);
void party_shift_apply(const CtrlUiBinding& b);
int is_band_window(const CtrlUiBinding& b, uint64_t record);
int window_slot(const CtrlUiBinding& b, uint64_t record);
void window_place(const CtrlUiBinding& b, uint64_t record);
void window_restore(const CtrlUiBinding& b, uint64_t record);
uint64_t target_pick(const CtrlUiBinding& b, uint64_t list, int row);
int battle_button_hidden(const CtrlUiBinding& b, uint64_t item);
int battler_sprite_top(const CtrlUiBinding& b, int* row);
// The icon words of a list's row entries: from the magic table (set 1) or -1.
void window_icons(const CtrlUiBinding& b, uint64_t record, int set);
// 1 when the look is active, the scene is battle (4) and x is one of the
// band's target columns.
int band_target_x(int scene, float x);
}  // namespace ctrlui_rules

// The game calls of the band's own drawing; each gives the caller's
// registers back. Host texts are placed on the guest stack by the call.
struct CtrlUiTextCalls {
  void (*draw_text)(void* ctx, uint64_t gc, const char* text, int32_t x, int32_t y);
  void (*draw_game_text)(void* ctx, uint64_t gc, uint64_t text, int32_t x, int32_t y);
  int32_t (*host_text_width)(void* ctx, const char* text);
  void (*draw_window)(void* ctx, uint64_t gc, uint64_t graphics, int32_t x, int32_t y, int32_t w, int32_t h,
                      int32_t alpha);
  int32_t* no_widen;  // the word shared with the layout hooks
};

namespace ctrlui_rules {
void band_text_x(const CtrlUiBinding& b, const CtrlUiTextCalls& k, const CtrlUiRegs& r, int column, int base,
                 uint64_t value);
void band_mp_draw(const CtrlUiBinding& b, const CtrlUiTextCalls& k, void* ctx, uint64_t battle, uint64_t graphics);
}  // namespace ctrlui_rules

// ---- Geometry (m, my: the wide margins) -----------------------------------

// Band width Wb: 396 below m 22, else min(2m + 352, 440).
int ctrlui_band_width(int margin);
// Column unit cb: 10 below m 22, else (min(2m, 88) - 12) / 3.
int ctrlui_band_column(int margin);
// x = 132 - m, tx = 2m - Wb + 492, shift = m + 628 - Wb, width = Wb.
void ctrlui_band_layout(int* x, int* tx, int* shift, int* width);
// m + 460 - Wb.
int ctrlui_band_x();
// right = m + 632, inset = 4.
void ctrlui_band_edges(int* right, int* inset);
// 3 cb + 46.
int ctrlui_band_size();
// The battle band's target area origin in game units, 0 while the look is
// not active.
int ctrlui_target_origin(float* x, float* y);
// Rows of the party band: the active party count when 1..5, else 5, and
// 105 / count within 21..26; logs a changed raw count.
void ctrlui_band_rows(int* count, int* row_height);
// Lays a list control out as the band at (x, 255 + my) with the width given;
// returns its y. The list becomes the band window.
int ctrlui_band_place(uint64_t list, int x, int width);
void ctrlui_band_place_left(uint64_t list);
void ctrlui_band_place_right(uint64_t list);

// ---- Party shift --------------------------------------------------------------

// TRX_PARTY_K when it is a decimal number, else from the margin; 0..m + 144.
int ctrlui_party_shift();
// Remembers a battler record for the party shift.
void ctrlui_note_window(uint64_t record);
// Moves the remembered battlers by the change of the shift, unless one of
// them is busy (then later).
void ctrlui_party_shift_apply();

// ---- Windows ------------------------------------------------------------------

// The band window, or in battle the member-status list control.
int ctrlui_is_band_window(uint64_t record);
// 0..7, or -1 when the record is in no slot.
int ctrlui_window_slot(uint64_t record);
// Saves a window's geometry in a slot (first sight) and places it in the band.
void ctrlui_window_place(uint64_t record);
// Puts a slotted window's geometry back and frees its slot.
void ctrlui_window_restore(uint64_t record);

// ---- State tests ----------------------------------------------------------------

// The item of row `row` in the item list of list widget `list` (scrolled
// into view), 0 for none.
uint64_t ctrlui_target_pick(uint64_t list, int row);
// 1 when the look keeps a battle item hidden (a touch-only button or one
// already moved off screen); its forwarder for the pad UI's port.
int ctrlui_battle_button_hidden(uint64_t item);
int ctrlui_battle_button_hidden_thunk(uint64_t item);
// The top row of the active battler's sprite picture; 1 with *row set, else 0.
int enh_battler_sprite_top(int* row);

// ---- The band's own drawing (called by the dispatcher) ---------------------

// The band's status texts at a DrawString point: column 0..3, the x base and
// the member's value record (column 3); leaves x3 at the game's next x.
void ctrlui_band_text_x(GuestContext* ctx, int column, int base, uint64_t value);
// The MP window of the battle's MP record, beside the band.
void ctrlui_band_mp_draw(GuestContext* ctx, uint64_t battle, uint64_t graphics);

// Back to the program-start state (tests).
void ctrlui_band_reset_for_tests();

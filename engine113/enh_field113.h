// The 1.1.3 game's field-side enhancement handlers: the language pack, the
// turn marker, the wide field message box, wide battle messages, the field
// zoom with its tile batches and unit-scale objects, the widened fills and
// the field scene's money window, minimap, far background, script buttons,
// boxes, scroll limits, card touches, slide pad and timer. The installer
// takes their rows from enh_langpack_rows_113 and enh_field_rows_113
// (engine113/wide113.h). Main thread.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine113/jit.h"

constexpr int kFieldMarks113 = 64;
constexpr int kUnitScaleMax113 = 13;

struct EnhField113 {
  // The language pack's copy handed to the game last (guest heap; 0 none).
  uint32_t langpack_block = 0;
  // The turn marker's matrix, pushed on this graphics object.
  bool marker_drawn = false;
  uint32_t marker_graphics = 0;
  uint32_t marker_axis = 0;  // the guest vector (0, 0, 1)
  // The field message: lines per page, its margin (-1 none), its paragraph
  // marks, its buffers, and whether the box set the no-widen word.
  int32_t lines_per_page = 3;
  int32_t field_margin = -1;
  uint8_t marks[kFieldMarks113] = {};
  int32_t mark_count = 0;
  uint32_t field_text = 0;  // 4,096 bytes, host data area
  uint32_t scratch = 0;     // 1,024 bytes, host data area
  bool no_widen_set = false;
  // The battle message: its margin (-1 none) and text buffer.
  int32_t battle_margin = -1;
  uint32_t battle_text = 0;  // 2,048 bytes, host data area
  // The field zoom: the objects drawn at unit scale during one map draw,
  // their scale, the far background's zoom scale and the fill log.
  bool zoom_busy = false;
  uint32_t unit_objects[kUnitScaleMax113] = {};
  int32_t unit_count = 0;
  float unit_sx = 0.0f, unit_sy = 0.0f;
  float zoom_x = 0.0f, zoom_y = 0.0f;
  int32_t logged_size = 0, logged_fill = 0, logged_units = -1;
  uint32_t slot_flags[13] = {};
  // Re-entry flags of the handlers that call their own function.
  bool object_busy = false, effect_busy = false, fill_busy = false, fill8_busy = false;
  bool scene_busy = false, money_busy = false, minimap_busy = false, far_busy = false;
  // The card game's touch x offset.
  float card_offset = 0.0f;
};

extern EnhField113 g_enh_field113;

// Replacement handlers (JitHookFn) and gated handlers (EnhGatedFn113), as
// the rows register them. The wide-box handler takes its site's library
// offset as value.
int enh_langpack_hook_113(GuestContext113* ctx, uint32_t address, uint64_t value);
int enh_turn_marker_hook_113(GuestContext113* ctx, uint32_t address, uint64_t value);
int enh_wide_box_hook_113(GuestContext113* ctx, uint32_t address, uint64_t site);
void enh_wide_box_frame_113(GuestContext113* ctx, uint32_t address, uint64_t value);
int enh_battle_text_113(GuestContext113* ctx, uint32_t address);
int enh_draw_map_field_113(GuestContext113* ctx, uint32_t address);
int enh_primitive_init_113(GuestContext113* ctx, uint32_t address);
int enh_unit_object_113(GuestContext113* ctx, uint32_t address);
int enh_unit_effect_113(GuestContext113* ctx, uint32_t address);
int enh_fill_rect5_113(GuestContext113* ctx, uint32_t address);
int enh_fill_rect8_hook_113(GuestContext113* ctx, uint32_t address);
int enh_field_scene_init_113(GuestContext113* ctx, uint32_t address);
int enh_money_window_113(GuestContext113* ctx, uint32_t address);
int enh_money_window_box_113(GuestContext113* ctx, uint32_t address);
int enh_money_window_text_113(GuestContext113* ctx, uint32_t address);
int enh_minimap_113(GuestContext113* ctx, uint32_t address);
int enh_draw_far_113(GuestContext113* ctx, uint32_t address);
int enh_script_button_113(GuestContext113* ctx, uint32_t address);
int enh_box_fset_113(GuestContext113* ctx, uint32_t address);
int enh_scroll_limit_113(GuestContext113* ctx, uint32_t address);
int enh_card_touch_113(GuestContext113* ctx, uint32_t address);
int enh_card_hit_log_113(GuestContext113* ctx, uint32_t address);
int enh_slide_pad_113(GuestContext113* ctx, uint32_t address);
int enh_draw_timer_113(GuestContext113* ctx, uint32_t address);

#if TRX_TEST_HOOKS
void enh_field_reset_for_tests_113();
#endif

// ---- Shared by the handler files ------------------------------------------------------------
namespace enh113 {
inline float reg_float(const GuestContext113* ctx, int n) {
  float v;
  std::memcpy(&v, &ctx->r[n], 4);
  return v;
}
inline void set_reg_float(GuestContext113* ctx, int n, float v) { std::memcpy(&ctx->r[n], &v, 4); }
inline int32_t reg_int(const GuestContext113* ctx, int n) { return static_cast<int32_t>(ctx->r[n]); }
inline void set_reg_int(GuestContext113* ctx, int n, int32_t v) { ctx->r[n] = static_cast<uint32_t>(v); }
// A stack word of the context (through the guard).
int32_t stack_int(const GuestContext113* ctx, uint32_t offset);
void set_stack_int(GuestContext113* ctx, uint32_t offset, int32_t v);
bool log_on();
// A flag held while a block runs.
struct Hold {
  bool& flag;
  explicit Hold(bool& f) : flag(f) { flag = true; }
  ~Hold() { flag = false; }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
};
}  // namespace enh113

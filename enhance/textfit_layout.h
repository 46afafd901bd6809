// What keeps the game's fixed layouts readable on a wider picture and with
// the controller look: the shifts of the adjustable layout-table entries in
// nested layout scopes, the narrowed command window, scale-to-fit for
// labels, the layout patches of the controller look's save, save-info and
// menu screens, and the save-info confirm page's down arrow. Main thread.
#pragma once

#include <cstdint>

#include "runtime/guest.h"

// The layout-table entries shifted and their kinds.
struct LayoutIdRow {
  int32_t id;
  int32_t x_factor;
  int32_t kind;  // 0 x only, 1 also the width (42..49) or 36..41 / 43..49, 2 also y in the member-info scope
};
constexpr int kLayoutIdRows = 49;
extern const LayoutIdRow kLayoutIds[kLayoutIdRows];

struct TextFitRow {
  bool saved = false;
  int32_t x = 0, y = 0, w = 0;  // unshifted
  int32_t written_x = 0, written_y = 0, written_w = 0;
};
struct TextFitCommandRow {
  bool saved = false;
  int32_t y = 0, w = 0, h = 0, flags = 0;  // as the game had them
  int32_t written_y = 0, written_w = 0, written_h = 0, written_flags = 0;
};
struct TextFitItemList {
  uint64_t item = 0;  // 0: none recorded
  uint64_t first_word = 0;
  int32_t id = 0;
  float x = 0, w = 0;                  // unshifted
  float written_x = 0, written_w = 0;  // last written
};
// A layout patch: the records' bytes before it, put back when it ends.
struct TextFitPatch {
  bool applied = false;
  int32_t first = 0, count = 0;
  uint8_t saved[25 * 14] = {};
  uint8_t written[25 * 14] = {};
};

struct TextFitState {
  bool narrowed = false;
  int32_t log = -1;  // -1 until read: TRX_ENH_LOG or TRX113_ENH_LOG set
  bool last_narrowed = false;
  int32_t hold = 0;
  int32_t last_x = 0;
  int32_t last_shrink = -1;
  int32_t shrink = -1;  // 0..196, -1 until measured
  int32_t row_width = 200;
  int32_t scope_depth = 0;
  bool labels_known = false;
  uint16_t labels[10] = {};
  int32_t widest = 0;
  TextFitRow rows[0x94];  // by layout id
  TextFitCommandRow command_rows[10];
  TextFitItemList lists[2];
  int32_t drawing_layout_id = -1;
  bool scale_pending = false;
  bool saveinfo_confirm = false, saveinfo_logged = false;
  TextFitPatch save_patch, save_info_patch, menu_row_patch;
  bool notices_printed = false;
};

extern TextFitState g_textfit;

bool enh_layout_id_known(int32_t id);
// scope 0 plain, 1 inside a layout scope, 2 member-info start, 3 member-info end.
int enh_layout_id_shift(int x, int scope);
void enh_layout_scope(bool enter, int x);
void textfit_member_scope(bool enter);
bool textfit_cmd_narrowed();
bool enh_layout_shift_wanted(int x);
void textfit_cmd_window_update(int x, bool active);
// One of the command window's two item lists (list 0 or 1).
void textfit_label_record(int list, uint64_t item);
void textfit_layout_draw(GuestContext* ctx);
void enh_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Scale-to-fit at the label sites; true for a site it knows.
bool textfit_hook(GuestContext* ctx, uint64_t pc);
void textfit_save_layout(bool on);
void textfit_save_info_layout();
void textfit_menu_row_patch();
// saveinfo_hook is one of the dispatchers (enhance/hook_dispatchers.h).
float saveinfo_arrow_y(float y);

// Back to the program-start state (tests).
void textfit_reset_for_tests();

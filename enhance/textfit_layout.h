// What keeps the game's fixed layouts readable on a wider picture and with
// the controller look: the shifts of the adjustable layout-table entries in
// nested layout scopes, the narrowed command window, scale-to-fit for
// labels, the layout patches of the controller look's save, save-info and
// menu screens, and the save-info confirm page's down arrow. Main thread.
#pragma once

#include <cstdint>

#include "enhance/textfit_table.h"
#include "runtime/guest.h"

extern TextFitState g_textfit;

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

// Scale-to-fit at the label sites; true for a site it knows.
bool textfit_hook(GuestContext* ctx, uint64_t pc);
void textfit_save_layout(bool on);
void textfit_save_info_layout();
void textfit_menu_row_patch();
// saveinfo_hook is one of the dispatchers (enhance/hook_dispatchers.h).
float saveinfo_arrow_y(float y);

// Back to the program-start state (tests).
void textfit_reset_for_tests();

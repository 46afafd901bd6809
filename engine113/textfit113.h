// Text fit and the layout fixes on the 1.1.3 game: the narrowed command
// window and its label measurement, the layout-id shifts of the game's
// layout table, the command window's two item lists, the controller look's
// layout patches, the save screen's confirm-page arrow, scale-to-fit at the
// label draw sites and the ui11 menu pages. The rules are the 1.2.0 ones
// (enhance/textfit_layout.h, enhance/ui11.h) on the 1.1.3 offsets. Main
// thread.
#pragma once

#include <cstdint>
#include <span>
#if TRX_TEST_HOOKS
#include <vector>
#endif

#include "engine113/jit.h"
#include "engine113/wide113.h"

// The length of the zero-terminated text at `text` when it ends inside the
// memory the guard lets the host read; false otherwise (also for 0).
bool textfit_text_span_113(uint32_t text, uint32_t* length);

// Per frame: the layout x and whether the controller look is active.
void textfit_cmd_window_update_113(int x, bool active);
// The narrowed-command-window flag (the controller look's dispatcher reads it).
int enh_cmd_narrow_on_113();
// scope 0 plain, 1 inside a layout scope, 2 member-info start, 3 member-info end.
int enh_layout_id_shift_113(int x, int scope);
void textfit_cmd_rows_apply_113(bool on);
void textfit_member_scope_113(bool enter);
// Slot 0 or 1 of the command window's item lists; item is a MenuItem.
void textfit_label_record_113(int slot, uint32_t item);

// The layout patches, per frame.
void textfit_save_layout_113(bool on);
void textfit_menu_row_patch_113();
void textfit_save_info_layout_113();
void saveinfo_confirm_set_113(bool flag);

// The layout-scope handlers (whole functions: DrawMainMenu, InitMenuItemCtrl
// inside the layout scope, DrawMemberInfo inside the member-info scope) and
// the save-info handler at its three sites, by hook value.
enum : uint64_t { kScopeMainMenu = 0, kScopeInitItems = 1, kScopeMemberInfo = 2 };
enum : uint64_t { kSaveInfoMembers = 0, kSaveInfoAfterMembers = 1, kSaveInfoDownArrow = 2 };
int textfit_scope_hook_113(GuestContext113* ctx, uint32_t address, uint64_t which);
int textfit_saveinfo_hook_113(GuestContext113* ctx, uint32_t address, uint64_t site);
// Their rows for the enhancement installer (not gated): the three save-info
// sites and the three layout scopes, each in the installer's order.
std::span<const EnhHookRow113> textfit_saveinfo_rows_113();
std::span<const EnhHookRow113> textfit_scope_rows_113();
// Registers the three layout-scope rows alone.
void textfit_install_scope_hooks_113();
// Registers the text-fit hooks of the label draw sites.
void textfit_install_hooks();

// The ui11 cases of the controller-look sites (by 1.2.0 PC); 1 when it
// handled the PC.
int ui11_hook_113(GuestContext113* ctx, uint64_t pc_120);
int ui11_page_rows_113(uint32_t list);

#if TRX_TEST_HOOKS
void textfit_reset_for_tests_113();
void ui11_reset_for_tests_113();
// The game calls of the ui11 cases as {index, arguments...}; with skip on
// they are recorded and not made (for functions the stand-in does not have).
std::vector<std::vector<uint32_t>>& ui11_calls_113();
void ui11_calls_skip_113(bool skip);
// Whether the renderer's text scaling was started by a fitting hook.
bool textfit_scaling_113();
#endif

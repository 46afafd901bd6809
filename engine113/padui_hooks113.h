// The installers of the 1.1.3 pad UI and controller-look hooks, the pad UI's
// own hook points and the controller UI's per-frame switch-over. Main
// thread.
#pragma once

#include <cstdint>

#include "engine113/jit.h"

// The game start's installers: the pad UI's points, then (with the
// controller_ui setting on) the controller look's.
void padui_install_hooks();
// The drawable size for the pad UI's game-to-window mapping (initially
// 1280 x 720).
void padui_window_size_set_113(int width, int height);
void padui_window_size_113(int* width, int* height);
// The controller UI's step before each game frame (the windowed loop's
// call), and the number of those steps so far.
void ctrlui_frame();
uint32_t ctrlui_frame_count_113();

// The installed flag of ctrlui_install_hooks; the points it hooked.
bool ctrlui_hooks_installed_113();
int ctrlui_site_points_hooked_113();
void ctrlui_install_hooks();
// Set by the enhancement installer once its touch-rectangle hook owns the
// point at KelTouchPanel::SetTouchRect (0x1007BE7E): ctrlui_install_hooks
// then leaves that point out, the owner runs its rows.
void ctrlui_touch_rect_owned_set_113();

// The pad UI's hook points (all answer 0 and do nothing while off).
void padui_menuwidget_update_pre_113(GuestContext113* ctx, uint32_t address, uint64_t value);
void padui_msgselect_b_hook_113(GuestContext113* ctx, uint32_t address, uint64_t value);
int padui_hand_hook_113(GuestContext113* ctx, uint32_t address, uint64_t value);
int padui_list_hand_hook_113(GuestContext113* ctx, uint32_t address, uint64_t value);
int padui_config_label_id_hook_113(GuestContext113* ctx, uint32_t address, uint64_t value);
int padui_config_label_y_hook_113(GuestContext113* ctx, uint32_t address, uint64_t value);
int padui_config_frame_y_hook_113(GuestContext113* ctx, uint32_t address, uint64_t value);
int padui_config_group_hook_113(GuestContext113* ctx, uint32_t address, uint64_t value);
int padui_config_option_y_hook_113(GuestContext113* ctx, uint32_t address, uint64_t value);

#if TRX_TEST_HOOKS
// Test builds: the controller UI's frame state back to the program start
// (hooks stay registered).
void ctrlui_frame_reset_for_tests();
#endif

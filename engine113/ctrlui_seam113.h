// What the 1.1.3 game start, frame and touch call of the controller UI, the
// pad UI, the enhancements' hooks and the scripted runs' trace hooks. Each
// is defined with its subsystem's 1.1.3 code; engine113/ctrlui_seam113.cpp
// stands in for the widescreen installer, frame step and value until they
// exist, and the work that builds them deletes it.
#pragma once

// The hook installers, called by the game start in this order.
void script_install_trace_hooks();
void enh_install_chip_hook();
void enh_install_hooks();
void interp_install_hooks();
void save_install_load_hook();
void padui_install_slidepad_hooks();
void padui_install_hooks();

// Before each render call.
void enh_frame_113();
// A touch down reaches the pad UI first.
void padui_on_touch_113();
#if TRX_TEST_HOOKS
// Test builds: how many times padui_on_touch_113 was called.
unsigned padui_on_touch_calls_113();
#endif
// The drawable size for the pad UI's game-to-window mapping (initially
// 1280 x 720).
void padui_window_size_set_113(int width, int height);
void padui_window_size_113(int* width, int* height);
// The windowed loop's calls: the controller UI's step before each game
// frame, the pad UI's focus frame after it, and the pad UI's reset (menu
// opened, focus lost, pad removed).
void ctrlui_frame();
void padui_draw_focus_113();
void padui_reset();
// The settings menu's cheat operation (0 refill, 1 gold: 1 done, 0 not
// now, below 0 failed); null while the cheats are not built, which leaves
// the menu's cheat rows out.
using CheatOperation113 = int (*)(int kind);
CheatOperation113 cheat_operation_113();
// The widescreen aspect the shared settings code hands over (initially 0).
void enh_widescreen_set_113(float aspect);
float enh_widescreen_113();

// The pad UI on the 1.1.3 game: its layout record and port for the shared
// rules, the per-frame update, the entries fed by the game's hooks (widget
// recording, select result, hand cursor, list hand, slide pad), the reset,
// the touch mark and the focus drawing. Main thread.
#pragma once

#include <cstdint>

#include "engine113/jit.h"
#include "engine113/padui_scene113.h"
#include "enhance/padui_layout.h"
#include "enhance/padui_prompt.h"

// Registers the slide pad's two hooks (the game start, before
// padui_install_hooks).
void padui_install_slidepad_hooks();
// A touch down reaches the pad UI first.
void padui_on_touch_113();
#if TRX_TEST_HOOKS
// Test builds: how many times padui_on_touch_113 was called.
unsigned padui_on_touch_calls_113();
#endif
// The windowed loop's focus frame after each game frame, and the pad UI's
// reset (menu opened, focus lost, pad removed).
void padui_draw_focus_113();
void padui_reset();

const PadUiLayout& padui_layout_113();
const PadUiPort& padui_port_113();
// Binds the shared rules to the 1.1.3 game (its layout, port, mapping and
// tap function); every entry below binds first.
void padui_bind_113();
// The tap function of the pad UI (the game's touch entry at game start).
void padui_tap_set_113(void (*tap)(int action, float x, float y));

// Once per host frame, before the game's frame: the work of a pad-UI frame
// when the frame counter moved.
void padui_update_113();
// Counts a pad-UI frame and flips the recorded widgets' double buffer (the
// game's key-event poll), and the frames counted.
void padui_frame_flip_113();
uint32_t padui_frame_count_113();

// MenuWidget::Update's entry: records {widget (argument slot 0), caller (lr,
// bit 0 cleared)}.
int padui_menuwidget_update_hook_113(GuestContext113* ctx, uint32_t offset);
// MoveMessageSelect after its Update: writes a pending select-list result.
void padui_select_result_write_113();
// The hand cursor beside the pad focus (GameClass::DrawMoveCursor).
void padui_draw_hand_113(GuestContext113* ctx);
// 1 when the pad focus is on a cell of the list control, with its column and
// row.
int padui_list_hand_test_113(uint32_t list, int32_t* column, int32_t* row);
// JobsMenuSlidePad::CalcDir (user value 0) and CalcSubDir (1): the walk
// answers while no finger is on the pad.
int padui_slidepad_hook_113(GuestContext113* ctx, uint32_t address, uint64_t which);
// The entries of the prompt bar on the current screen.
int padui_prompt_entries_113(PromptEntry* entries, int capacity);
// The picture shift for the prompt bar in drawable pixels.
int padui_picture_shift_y_113(int width, int height);
// The same in game units of the current window (0 without a shift).
int padui_picture_shift_y_game_113();

// The shared rules' reading and acting, bound to the 1.1.3 game.
void padui_collect_widget_113(uint64_t widget);
int padui_default_focus_113();
void padui_focus_sync_113(int target);
void padui_select_cell_113(int target);
bool padui_world_map_up_113();
int padui_help_legend_id_113();
int padui_select_list_row_113();
int padui_message_select_cancel_row_113();
const char* padui_game_text_113(int id);

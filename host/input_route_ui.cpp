/*
 * Binds the input router's hooks to the host's menu, text entry, window, folder move and tweak
 * functions in one constant table of pointers, without state or logic of its own.
 */
#include "host/input_route_ui.h"

#include "enhance/tweak_speed.h"
#include "host/datadir_move.h"
#include "host/edittext.h"
#include "host/menu.h"
#include "host/window.h"

// C++ requires these designated initialisers to follow the order in which InputRouteUi declares
// its members.
const InputRouteUi kInputRouteHostUi = {
    .menu_open = menu_is_open,
    .text_open = edittext_is_open,
    .menu_capture_key = menu_capture_key,
    .menu_capture_pad_button = menu_capture_pad_button,
    .menu_pad_button = menu_pad_button,
    .menu_mouse = menu_mouse,
    .text_key = edittext_key,
    .text_mouse = edittext_mouse,
    .text_type = edittext_type,
    .text_input_sync = edittext_text_input_sync,
    .fullscreen_key = window_fullscreen_key,
    .fullscreen_toggle = window_toggle_fullscreen,
    .window_fit = window_fit,
    .move_running = datadir_move_running,
    .fast_forward_key = tweak_fast_forward_key,
    .run_hold_set = tweak_run_hold_set,
};

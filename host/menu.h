// The F1 settings menu as the program entry and the frame loop use it: the
// callbacks the program hands it, its state, timing, drawing and input, and
// the key helpers of the frame loop. Main thread only.
#pragma once

#include <cstdint>

struct WindowSize;

// Thirteen 8-byte slots, copied by menu_set_callbacks; a null slot hides or
// disables what needs it.
struct MenuCallbacks {
  void (*window_mode)();                             // 0
  void (*vsync)();                                   // 1
  void (*volume)();                                  // 2
  void (*quit)();                                    // 3
  int (*display_modes)(WindowSize* out, int max);    // 4
  int32_t flags;                                     // 5: bit 1 a widescreen change needs a restart
  int32_t playing_version;                           //    0 1.2.0, 1 1.1.3
  void (*version_switch)(int version);               // 6
  int (*versions_ready)();                           // 7
  void (*game_import)();                             // 8
  int (*version_removal)(int version);               // 9
  int (*save_import)(char* message, uint64_t size);  // 10
  int (*save_export)(char* message, uint64_t size);  // 11
  int (*cheat)(int kind);                            // 12
};
static_assert(sizeof(MenuCallbacks) == 13 * 8);

void menu_set_callbacks(const MenuCallbacks* callbacks, int language);
bool menu_is_open();
void menu_open();
// Closing saves settings.ini; refused while a data-folder move copies.
void menu_close();
void menu_tick(uint64_t now_ms);
void menu_draw(int width, int height);
// Mouse motion or a click (left-button release), in drawable pixels.
void menu_mouse(float x, float y, bool click);
void menu_mouse_reset();
// Pad action 0..10 pressed or released.
void menu_pad_button(int action, bool down, uint64_t now_ms);
// The rebind capture: true when it took the key or button.
bool menu_capture_key(int scancode);
bool menu_capture_pad_button(int button);

// The pad action 0..10 bound to a key (input_action_for_key), -1 for none
// and for the actions above 10.
int input_key_action(int scancode);
// The I, J, K, L keys (scancodes 12..15) as the right stick's up (0),
// left (2), down (1) and right (3) slots; -1 for any other key.
int input_ijkl_slot(int scancode);

#if TRX_TEST_HOOKS
// What the stand-in menu was asked, and whether it may open.
struct MenuSeamState {
  bool open;
  bool openable;  // menu_open opens only when a test allows it
  MenuCallbacks callbacks;
  int language;
  int opens, closes, ticks, draws, mouse_calls, mouse_resets;
  int pad_calls;
  int last_pad_action;
  bool last_pad_down;
  float last_mouse_x, last_mouse_y;
  bool last_mouse_click;
  int capture_key_calls, capture_pad_calls;
};
MenuSeamState& menu_seam_state();
void menu_seam_reset();
#endif

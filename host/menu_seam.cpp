// Stand-in for the F1 settings menu until it is built: it stays closed
// (a test may let it open) and every call does nothing. Delete this file
// when the menu lands.
#include "host/menu.h"

#if TRX_TEST_HOOKS
namespace {
MenuSeamState g_menu{};
}  // namespace

MenuSeamState& menu_seam_state() { return g_menu; }
void menu_seam_reset() { g_menu = MenuSeamState{}; }

void menu_set_callbacks(const MenuCallbacks* callbacks, int language) {
  if (callbacks != nullptr) g_menu.callbacks = *callbacks;
  g_menu.language = language;
}
bool menu_is_open() { return g_menu.open; }
void menu_open() {
  ++g_menu.opens;
  if (g_menu.openable) g_menu.open = true;
}
void menu_close() {
  ++g_menu.closes;
  g_menu.open = false;
}
void menu_tick(uint64_t) { ++g_menu.ticks; }
void menu_draw(int, int) { ++g_menu.draws; }
void menu_mouse(float x, float y, bool click) {
  ++g_menu.mouse_calls;
  g_menu.last_mouse_x = x;
  g_menu.last_mouse_y = y;
  g_menu.last_mouse_click = click;
}
void menu_mouse_reset() { ++g_menu.mouse_resets; }
void menu_pad_button(int action, bool down, uint64_t) {
  ++g_menu.pad_calls;
  g_menu.last_pad_action = action;
  g_menu.last_pad_down = down;
}
bool menu_capture_key(int) {
  ++g_menu.capture_key_calls;
  return false;
}
bool menu_capture_pad_button(int) {
  ++g_menu.capture_pad_calls;
  return false;
}
#else
void menu_set_callbacks(const MenuCallbacks*, int) {}
bool menu_is_open() { return false; }
void menu_open() {}
void menu_close() {}
void menu_tick(uint64_t) {}
void menu_draw(int, int) {}
void menu_mouse(float, float, bool) {}
void menu_mouse_reset() {}
void menu_pad_button(int, bool, uint64_t) {}
bool menu_capture_key(int) { return false; }
bool menu_capture_pad_button(int) { return false; }
#endif

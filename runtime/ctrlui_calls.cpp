/*
 * Forwards the input state's two notices and its picture shift query to the controller UI, or to
 * replacements held in three pointers; a null pointer selects the real function, and each is
 * tested separately at every call.
 */
#include "runtime/ctrlui_services.h"

namespace {
void (*g_pad_input)(int) = nullptr;
void (*g_touch_input)() = nullptr;
float (*g_shift_now)() = nullptr;
}  // namespace

void input_notice_pad(int source) {
  if (g_pad_input != nullptr)
    g_pad_input(source);
  else
    ctrlui_on_pad_input(source);
}

void input_notice_touch() {
  if (g_touch_input != nullptr)
    g_touch_input();
  else
    ctrlui_on_touch_input();
}

float input_picture_shift_now() { return g_shift_now != nullptr ? g_shift_now() : padui_picture_shift_y_now(); }

void input_ctrlui_calls_set_for_tests(void (*pad_input)(int), void (*touch_input)(), float (*picture_shift_now)()) {
  g_pad_input = pad_input;
  g_touch_input = touch_input;
  g_shift_now = picture_shift_now;
}

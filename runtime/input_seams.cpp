/*
 * Routes the calls through one table that is kept by pointer, not copied, so it must stay alive
 * while installed. The modal slot is read afresh on every query, so the handler can change without
 * a new install.
 */
#include "runtime/input_seams.h"

namespace {
const InputCtrlUiSeams* g_seams = nullptr;
}  // namespace

void input_ctrlui_seams_set(const InputCtrlUiSeams* seams) { g_seams = seams; }

void input_notice_pad(int source) {
  if (g_seams != nullptr && g_seams->on_pad_input != nullptr) g_seams->on_pad_input(source);
}

void input_notice_touch() {
  if (g_seams != nullptr && g_seams->on_touch_input != nullptr) g_seams->on_touch_input();
}

bool input_modal_handler_installed() {
  return g_seams != nullptr && g_seams->modal_handler != nullptr && *g_seams->modal_handler != nullptr;
}

float input_picture_shift_now() {
  return g_seams != nullptr && g_seams->picture_shift_y_now != nullptr ? g_seams->picture_shift_y_now() : 0.0f;
}

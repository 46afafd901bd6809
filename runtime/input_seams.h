// What the input state takes from the controller UI above it, installed at
// start-up (host_runtime_seams_install): the notices of pad and touch input,
// the slot of the handler that takes the pad actions while a modal host
// screen (the controller legend, the on-screen text entry) is open, and the
// picture shift that touches follow. Main thread.
#pragma once

using InputModalHandlerFn = void (*)(int action);

struct InputCtrlUiSeams {
  // Pad or key input of an action press (source 0 keyboard, 1 gamepad,
  // 2 script, 3 left stick).
  void (*on_pad_input)(int source);
  // Touch or mouse input.
  void (*on_touch_input)();
  // The slot of the modal screen's handler: while it holds a handler, the
  // d-pad actions do not feed the walk.
  const InputModalHandlerFn* modal_handler;
  // The current vertical shift of the game picture, in drawable pixels.
  float (*picture_shift_y_now)();
};

// Installs them; null, or a null field: no notice, no modal handler, no shift.
void input_ctrlui_seams_set(const InputCtrlUiSeams* seams);

// What the input state calls.
void input_notice_pad(int source);
void input_notice_touch();
bool input_modal_handler_installed();
float input_picture_shift_now();

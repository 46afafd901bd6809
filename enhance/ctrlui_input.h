// What the pad UI and the controller look offer the input state: the
// notices of pad and touch input, the handler that takes the pad actions
// while a modal host screen is open, and the picture shift that touches
// follow. Main thread.
#pragma once

// Pad or key input of an action press (source 0 keyboard, 1 gamepad,
// 2 script, 3 left stick): the automatic controller look turns on.
void ctrlui_on_pad_input(int source);
// Touch or mouse input: the automatic controller look turns off.
void ctrlui_on_touch_input();

// The one handler that takes every pad action press (0..10) while a modal
// host screen (the controller legend, the on-screen text entry) is open;
// the screen sets it when it opens and clears it when it closes.
using PadModalHandler = void (*)(int action);
extern PadModalHandler pad_modal_handler;

// The current vertical shift of the game picture, in drawable pixels.
float padui_picture_shift_y_now();

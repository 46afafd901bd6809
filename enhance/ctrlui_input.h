// What the pad UI and the controller look offer the input state: the
// notices of pad and touch input, the slot of the handler that takes the pad
// actions while the controller legend is open, and the picture shift that
// touches follow. Main thread.
#pragma once

// Pad or key input of an action press (source 0 keyboard, 1 gamepad,
// 2 script, 3 left stick): the automatic controller look turns on.
void ctrlui_on_pad_input(int source);
// Touch or mouse input: the automatic controller look turns off.
void ctrlui_on_touch_input();

// Filled while the controller legend takes the pad actions 0..10, empty
// when it closes.
using CtrlUiLegendHandler = void (*)(int action);
extern CtrlUiLegendHandler ctrlui_legend_handler;

// The current vertical shift of the game picture, in drawable pixels.
float padui_picture_shift_y_now();

// What the input state uses of the pad UI and the controller look: the
// notices of pad and touch input, the slot of the handler that takes the pad
// actions while a modal screen (the controller legend) is open, and the
// picture shift that touches follow. Defined by the controller UI; until it
// exists, runtime/ctrlui_seam.cpp stands in. Main thread.
#pragma once

// Pad or key input of an action press (source 0 keyboard, 1 gamepad,
// 2 script, 3 left stick).
void ctrlui_on_pad_input(int source);
// Touch or mouse input.
void ctrlui_on_touch_input();

// The handler of pad actions 0..10 while the controller legend is open; null
// while none is installed. While set, the d-pad actions do not feed the walk.
using CtrlUiLegendHandler = void (*)(int action);
extern CtrlUiLegendHandler ctrlui_legend_handler;

// The current vertical shift of the game picture, in drawable pixels.
float padui_picture_shift_y_now();

// ---- How the input state reaches them --------------------------------------

// The runtime calls these, which call the functions above unless a test has
// replaced them.
void input_notice_pad(int source);
void input_notice_touch();
float input_picture_shift_now();

// Replaces the three calls (null: the function above again).
void input_ctrlui_calls_set_for_tests(void (*pad_input)(int source), void (*touch_input)(),
                                      float (*picture_shift_now)());

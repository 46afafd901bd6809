// Stand-in for the controller UI's side of the input state until it exists:
// the notices do nothing, no legend handler is installed and the picture
// never moves down. Weak, so the real definitions replace them; delete this
// file when they land.
#include "enhance/ctrlui_input.h"

__attribute__((weak)) void ctrlui_on_pad_input(int) {}
__attribute__((weak)) void ctrlui_on_touch_input() {}
__attribute__((weak)) CtrlUiLegendHandler ctrlui_legend_handler = nullptr;
__attribute__((weak)) float padui_picture_shift_y_now() { return 0.0f; }

// Stand-in for the pad UI's side of the game bridge until the pad UI exists:
// it keeps the drawable size and the tap function it is handed. Weak, so the
// real definitions replace them; delete this file when they land.
#include "enhance/padui_host.h"

namespace {
int g_width = 0, g_height = 0;
PadUiTapFn g_tap = nullptr;
}  // namespace

__attribute__((weak)) void padui_window_size_set(int width, int height) {
  g_width = width;
  g_height = height;
}
__attribute__((weak)) void padui_window_size(int* width, int* height) {
  *width = g_width;
  *height = g_height;
}
__attribute__((weak)) void padui_tap_set(PadUiTapFn tap) { g_tap = tap; }
__attribute__((weak)) PadUiTapFn padui_tap() { return g_tap; }

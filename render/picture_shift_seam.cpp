// Stand-in for the controller look's picture shift until the pad UI exists:
// the game picture never moves down. Weak, so the real definition replaces
// it; delete this file when that lands.
#include "render/layout.h"

__attribute__((weak)) int padui_picture_shift_y(int, int) { return 0; }

// Stand-in for the pad UI's picture shift until the pad UI exists: the
// picture never moves down. Weak, so the real definition replaces it; delete
// this file when it lands.
#include "enhance/ctrlui_input.h"

__attribute__((weak)) float padui_picture_shift_y_now() { return 0.0f; }

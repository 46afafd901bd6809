// The 1.1.3 widescreen record's canvas for the handler tests: 684 / 682.67
// is a 1920 x 1080 drawable at 16:9 (x margin 22, full 22), 896 one of
// 2560 x 1080 at 21:9 (x margin 22, full 128); a view height above 384
// gives a y margin, the even height the field zoom's canvas height.
#pragma once

#include "engine113/wide113.h"

namespace wide113_canvas {

inline void canvas(int width, float exact, float height = 0.0f, int even_height = 0) {
  g_wide113.canvas_width = width;
  g_wide113.canvas_width_exact = exact;
  g_wide113.canvas_height = height;
  g_wide113.canvas_height_even = even_height;
}

}  // namespace wide113_canvas

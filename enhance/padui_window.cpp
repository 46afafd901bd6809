// The pad UI's drawable size and its mapping from game units to window
// pixels, the same in both engines.
#include <algorithm>
#include <cmath>

#include "enhance/padui_host.h"
#include "render/layout.h"

namespace {

int g_width = 0, g_height = 0;

}  // namespace

void padui_window_size_set(int width, int height) {
  g_width = width;
  g_height = height;
}
void padui_window_size(int* width, int* height) {
  *width = g_width;
  *height = g_height;
}

float padui_window_scale(int width, int height) {
  if (gl_layout_pixel_scaling()) {
    const int whole = std::min(width / 640, height / 384);
    if (whole >= 2) return float(whole);
  }
  return std::fmin(float(width) / 640.0f, float(height) / 384.0f);
}

void padui_game_to_window(float x, float y, float* px, float* py) {
  const float w = float(g_width), h = float(g_height), s = padui_window_scale(g_width, g_height);
  *px = x * std::trunc(640.0f * s) / 640.0f + std::trunc((w - 640.0f * s) / 2.0f);
  *py = y * std::trunc(384.0f * s) / 384.0f + std::trunc((h - 384.0f * s) / 2.0f);
}

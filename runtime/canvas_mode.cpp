/*
 * Parses TRX_CANVAS into an on flag and a start frame, caches the result in file-level state at
 * first use, and compares the start with guest_frame_count on each query.
 */
#include "runtime/canvas_mode.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/frame_count.h"

namespace {
// Kept apart from g_mode because "off" is itself a valid cached result.
bool g_read = false;
CanvasPixelMode g_mode{false, 0};
}  // namespace

CanvasPixelMode canvas_pixel_mode_parse(const char* value) {
  if (value == nullptr || std::strncmp(value, "pixel", 5) != 0) return {false, 0};
  if (value[5] != '@') return {true, 0};
  // atoi's reading (leading blanks, a sign, digits, 0 for none) without its
  // undefined result on overflow.
  long n = std::strtol(value + 6, nullptr, 10);
  // strtol saturates at the range of long, which can be wider than int32_t, so the cast needs this
  // clamp.
  if (n > INT32_MAX) n = INT32_MAX;
  if (n < INT32_MIN) n = INT32_MIN;
  return {true, static_cast<int32_t>(n)};
}

CanvasPixelMode canvas_pixel_mode() {
  if (!g_read) {
    g_mode = canvas_pixel_mode_parse(std::getenv("TRX_CANVAS"));
    g_read = true;
  }
  return g_mode;
}

bool canvas_pixel_in_force() {
  CanvasPixelMode m = canvas_pixel_mode();
  return m.on && guest_frame_count >= m.start_frame;
}

void canvas_pixel_mode_reset_for_tests() {
  g_read = false;
  g_mode = CanvasPixelMode{false, 0};
}

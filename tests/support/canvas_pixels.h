// Reading a host canvas (host/canvas.h) in tests: a pixel, the pixels of a
// colour in a rectangle, a colour as text. For the tests that link the host.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/canvas.h"

// The pixel at x, y as the canvas holds it (its bytes R, G, B, A in memory
// order); 0 outside the canvas.
inline uint32_t canvas_pixel(const Canvas& c, int x, int y) {
  uint32_t v = 0;
  if (x >= 0 && y >= 0 && x < c.width && y < c.height)
    std::memcpy(&v, c.pixels + (static_cast<size_t>(y) * c.width + x) * 4, 4);
  return v;
}

// How many pixels of the rectangle have the colour.
inline int canvas_count(const Canvas& c, int x0, int y0, int w, int h, uint32_t colour) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += canvas_pixel(c, x, y) == colour;
  return n;
}

// A colour's bytes in memory order, in hex ("rrggbbaa").
inline std::string canvas_hex(uint32_t colour) {
  uint8_t b[4];
  std::memcpy(b, &colour, 4);
  char s[16];
  std::snprintf(s, sizeof s, "%02x%02x%02x%02x", b[0], b[1], b[2], b[3]);
  return s;
}

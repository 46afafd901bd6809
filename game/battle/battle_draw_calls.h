// The registers of the drawing kit's calls that the battle's windows make.
#pragma once

#include <cstdint>

#include "game/core/top/app.h"
#include "runtime/guest.h"

// GameClass::DrawIcon: x1 g, w2 cell, s0 x, s1 y, w3 anchor, w4 flips (none),
// w5 alpha, w6 colour (white).
inline void icon_registers(GuestContext* ctx, uint64_t g, int32_t cell, float x, float y, int32_t anchor,
                           int32_t alpha) {
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, g);
  guest_set_word(ctx, 2, static_cast<uint32_t>(cell));
  guest_set_float(ctx, 0, x);
  guest_set_float(ctx, 1, y);
  guest_set_word(ctx, 3, static_cast<uint32_t>(anchor));
  guest_set_word(ctx, 4, 0);
  guest_set_word(ctx, 5, static_cast<uint32_t>(alpha));
  guest_set_word(ctx, 6, 0xffffff00u);
}

// GameClass::DrawWindow: x1 g, w2-w5 the rectangle, w6 alpha.
inline void window_registers(GuestContext* ctx, uint64_t g, int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha) {
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, g);
  guest_set_word(ctx, 2, static_cast<uint32_t>(x));
  guest_set_word(ctx, 3, static_cast<uint32_t>(y));
  guest_set_word(ctx, 4, static_cast<uint32_t>(w));
  guest_set_word(ctx, 5, static_cast<uint32_t>(h));
  guest_set_word(ctx, 6, static_cast<uint32_t>(alpha));
}

// GameClass::DrawString: x1 g, x2 the text, w3 x, w4 y, w5 anchor.
inline void string_registers(GuestContext* ctx, uint64_t g, uint64_t text, int32_t x, int32_t y, int32_t anchor) {
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, g);
  guest_set_pointer(ctx, 2, text);
  guest_set_word(ctx, 3, static_cast<uint32_t>(x));
  guest_set_word(ctx, 4, static_cast<uint32_t>(y));
  guest_set_word(ctx, 5, static_cast<uint32_t>(anchor));
}

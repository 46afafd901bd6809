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

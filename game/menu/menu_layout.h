// The layout table's rectangles as the menu code reads them: columns 2, 3,
// 6 and 7 (x, y, width, height) of an entry through
// GameClass::GetLayoutDataParam, in that order (-1 each for an entry or
// column out of range).
#pragma once

#include <cstdint>

#include "game/core/draw/layout.guest.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/guest_frame.h"

namespace menu {

struct Rect {
  int32_t x, y, w, h;
};

inline int32_t layout_param(GuestFrame& frame, GuestContext* ctx, int32_t id, int32_t column) {
  return static_cast<int32_t>(
      engine::call_args(frame, ctx, GameClass_GetLayoutDataParam,
                        {game_address(), static_cast<uint32_t>(id), static_cast<uint32_t>(column)}));
}
inline Rect layout_rect(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  Rect r{};
  r.x = layout_param(frame, ctx, id, 2);
  r.y = layout_param(frame, ctx, id, 3);
  r.w = layout_param(frame, ctx, id, 6);
  r.h = layout_param(frame, ctx, id, 7);
  return r;
}

}  // namespace menu

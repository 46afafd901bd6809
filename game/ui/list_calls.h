// The steps the two scrolling lists share: the touch operations of the
// base, the press test against the view inset by 2, the drag distance, the
// view rectangle from ints and the sound requests at the game's sound
// control.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/top/app.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/math/vectors.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/ui_calls.h"
#include "runtime/guest_frame.h"

namespace ui {

// A touch starts a drag once it has moved this far from its press.
constexpr float kListDragDistance = 18.0f;

// MenuItem's touch operation fn on the item at self with the point at p.
inline void call_base_touch(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint64_t self, uint64_t p) {
  guest_set_pointer(ctx, 0, self);
  guest_set_pointer(ctx, 1, p);
  frame.call(fn);
}

// Whether the point at p lies in the view inset by 2 units, edges included.
inline bool in_inset_view(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t p) {
  const float w = item(self)->w, h = item(self)->h;
  engine::call_args_float(frame, ctx, vector2_IsPointIn, {p}, {2.0f, 2.0f, w - 4.0f, h - 4.0f});
  return (guest_uint(ctx, 0) & 0xff) != 0;
}

// Whether the point at p lies the drag distance or more from the press; the
// difference goes through the local at `scratch`.
inline bool drag_distance_reached(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t p, uint64_t scratch) {
  const vector2 q = guest_read<vector2>(p), s = item(self)->start_point;
  guest_write<vector2>(scratch, vector2{q.x - s.x, q.y - s.y});
  guest_set_pointer(ctx, 0, scratch);
  frame.call(vector2_Length);
  // A NaN length compares false: no drag.
  return guest_float(ctx, 0) >= kListDragDistance;
}

// SetSize(x, y, w, h): the view rectangle from w1..w4.
inline void set_view_from_ints(GuestContext* ctx) {
  MenuItem* m = item(guest_pointer(ctx, 0));
  m->x = static_cast<float>(guest_int(ctx, 1));
  m->y = static_cast<float>(guest_int(ctx, 2));
  m->w = static_cast<float>(guest_int(ctx, 3));
  m->h = static_cast<float>(guest_int(ctx, 4));
}

// Release: the list's contents destroyed by `destroy`, then Initialize
// through its slot.
inline void release_list(GuestContext* ctx, GuestCaller caller,
                         void (*destroy)(GuestFrame& frame, GuestContext* ctx, uint64_t self)) {
  GuestFrame frame(ctx, caller, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  destroy(frame, ctx, ctx->x[19]);
  call_slot(frame, ctx, ctx->x[19], kSlotInitialize);
}

// Sound effect id on the game's sound control; nothing before the game
// object exists.
inline void request_sound(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  if (app_address() == 0 || game_address() == 0) return;
  engine::call_args(frame, ctx, SoundCtrlClass_ReserveSE,
                    {game_address() + offsetof(GameClass, sound_ctrl), static_cast<uint32_t>(id)});
}

}  // namespace ui

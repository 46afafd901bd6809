// Calls the widget kit makes through the caller's guest frame: an item's
// virtual operations and the shared steps of its classes.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/math/math_types.h"
#include "game/math/vectors.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/ui_provider.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

namespace ui {

// The virtual operation `slot` of the item at `self` with no argument.
inline void call_slot(GuestFrame& frame, GuestContext* ctx, uint64_t self, int slot) {
  guest_set_pointer(ctx, 0, self);
  frame.call_indirect(slot_address(self, slot));
}
// A touch operation with point p, passed by reference through the local at
// `at` of the caller's frame.
inline void call_touch(GuestFrame& frame, GuestContext* ctx, uint64_t self, int slot, uint64_t at, vector2 p) {
  guest_write<vector2>(at, p);
  guest_set_pointer(ctx, 0, self);
  guest_set_pointer(ctx, 1, at);
  frame.call_indirect(slot_address(self, slot));
}
// Draw with the graphics object.
inline void call_draw(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  guest_set_pointer(ctx, 0, self);
  guest_set_pointer(ctx, 1, g);
  frame.call_indirect(slot_address(self, kSlotDraw));
}

// Whether the point at `at` lies in the item's rectangle grown by its touch
// margin on each side, edges included (vector2::IsPointIn).
inline bool hit_with_margin(GuestFrame& frame, GuestContext* ctx, uint64_t at, const MenuItem* m) {
  const vector2 margin = m->touch_margin;
  const float w = m->w, h = m->h;
  guest_set_pointer(ctx, 0, at);
  guest_set_float(ctx, 0, -margin.x);
  guest_set_float(ctx, 1, -margin.y);
  guest_set_float(ctx, 2, w + 2.0f * margin.x);
  guest_set_float(ctx, 3, h + 2.0f * margin.y);
  frame.call(vector2_IsPointIn);
  return (guest_uint(ctx, 0) & 0xff) != 0;
}

// The item's rectangle (x, y, w, h) and its content size (w, h) as floats.
inline void set_geometry(uint64_t self, int32_t x, int32_t y, int32_t w, int32_t h) {
  MenuItem* m = guest_ptr<MenuItem>(self);
  m->x = static_cast<float>(x);
  m->y = static_cast<float>(y);
  m->w = static_cast<float>(w);
  m->h = static_cast<float>(h);
  m->content_size = {m->w, m->h};
}

// MenuItem's defaults on every field but the virtual table.
void item_defaults(MenuItem* m);
// Frees the caption and clears it.
void free_text(GuestFrame& frame, GuestContext* ctx, uint64_t self);
// Replaces the caption with a heap copy of s (none for null).
void copy_text(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t s);
// One axis of the scroll clamp: max(min(0, trunc(moved)), trunc(size - content)).
float clamp_scroll(GuestFrame& frame, GuestContext* ctx, float moved, float size, float content);

// A scroll offset within its range: min(0, max(trunc(low), trunc(v))) as a
// float, a whole number.
inline float clamp_offset(float low, float v) {
  const int32_t a = arm::f2i(low), b = arm::f2i(v);
  return static_cast<float>(std::min(0, std::max(a, b)));
}
// One step of a fling's decay: toward 0 by 0.8, truncated; 0 and NaN stay.
inline float fling_decay(float v) {
  if (v < 0.0f) return static_cast<float>(std::min(0, arm::f2i(v + 0.8f)));
  if (v > 0.0f) return static_cast<float>(std::max(0, arm::f2i(v - 0.8f)));
  return v;
}

// A member's operation on the object's item list at `list_offset`: the
// widget's and the panel's operations that are the collection's (x1 on).
inline void on_list(GuestContext* ctx, GuestCaller caller, uint64_t list_offset, GuestFn fn) {
  GuestFrame frame(ctx, caller, 16);
  guest_set_pointer(ctx, 0, guest_pointer(ctx, 0) + list_offset);
  frame.call(fn);
}

// A deleting destructor: the complete one, then operator delete.
void delete_object(GuestContext* ctx, GuestNamedPlace* place, GuestFn destructor);
// MenuItem's constructor and Initialize on the item at self, with the
// virtual table of its class.
void construct_item(GuestFrame& frame, GuestContext* ctx, uint64_t self, UiVtable vtable);
// A destructor that finalises the item (x0) as the class of `vtable`, then
// runs MenuItem's destructor.
void finalize_and_destroy(GuestContext* ctx, GuestNamedPlace* place, UiVtable vtable);

// The collection's work of a destructor on the list at `list`: each item
// finalised, owned non-persistent ones deleted, every node unlinked and
// (when owned) freed.
void remove_all(GuestFrame& frame, GuestContext* ctx, uint64_t list);

}  // namespace ui

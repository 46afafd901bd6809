// KelTouchPanel: the platform's touch events for two slots, the per-frame
// press, hold and release state derived from them, and hit tests against the
// areas registered in the current frame (the last one registered on top).
//
// Hook points: SetTouchRect's entry (the layout hook, then the controller
// look's hook, after which the rectangle and id are read from the registers),
// and the two hit tests after a hit (x0 the panel, x10 the hit index, s0 and s1
// the point; the id answered is that of area x10 of panel x0 as the hook
// leaves them).
#include "game/engine/graphics/touch_panel.h"

#include <cmath>
#include <cstddef>

#include "game/engine/graphics/touch_panel.guest.h"
#include "game/math/vectors.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

namespace {

// A hit test's site lies this far past its function's entry.
constexpr uint64_t kHitSite = 0xd8;

KelTouchPanel* panel(uint64_t self) { return guest_ptr<KelTouchPanel>(self); }

// The slot argument of the getters (0 or 1, the callers' contract).
uint32_t slot_arg(GuestContext* ctx) { return guest_uint(ctx, 1); }

// A stored point in game units: (p - offset) x outputScale.
vector2 game_units(const KelTouchPanel* t, vector2 p) {
  return {(p.x - t->offset.x) * t->output_scale.x, (p.y - t->offset.y) * t->output_scale.y};
}

bool holds(const TouchRect& r, float px, float py) {
  switch (r.kind) {
    case kTouchRectRectangle:
      return r.x <= px && px <= r.x + r.w && r.y <= py && py <= r.y + r.h;
    case kTouchRectCircle: {
      const float dx = px - r.x, dy = py - r.y;
      return std::fmaf(dx, dx, dy * dy) <= r.w * r.h;
    }
    default:
      return false;
  }
}

// The index of the topmost area holding the point, or -1.
int32_t hit_index(const KelTouchPanel* t, float px, float py) {
  for (int32_t i = t->rect_count - 1; i >= 0; --i)
    if (holds(t->rects[i], px, py)) return i;
  return -1;
}

// The two hit tests of a slot's point: at a hit, the enhancements' hook sees
// the panel in x0, the index in x10 and the point in s0 and s1, and the id is
// read from what it leaves there.
void hit_test_slot(GuestContext* ctx, uint64_t entry, bool start) {
  GuestFrame frame(ctx, entry, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const KelTouchPanel* t = panel(self);
  const uint32_t n = slot_arg(ctx);
  const vector2 p = game_units(t, start ? t->start[n] : t->position[n]);
  const int32_t index = hit_index(t, p.x, p.y);
  if (index < 0) {
    guest_return_word(ctx, static_cast<uint32_t>(-1));
    return;
  }
  guest_set_pointer(ctx, 0, self);
  guest_set_int64(ctx, 10, index);
  guest_set_float(ctx, 0, p.x);
  guest_set_float(ctx, 1, p.y);
  HOOK_OBSERVE(ctx, enh_text_hook, entry + kHitSite);
  const uint64_t rect = guest_pointer(ctx, 0) + offsetof(KelTouchPanel, rects) +
                        sizeof(TouchRect) * static_cast<uint64_t>(static_cast<int64_t>(guest_int(ctx, 10)));
  guest_return_word(ctx, static_cast<uint32_t>(guest_read<int32_t>(rect + offsetof(TouchRect, id))));
}

// Appends an area unless the frame has 64.
void append(KelTouchPanel* t, int32_t id, int32_t kind, float x, float y, float w, float h) {
  if (t->rect_count > kTouchRectCapacity - 1) return;
  t->rects[t->rect_count] = TouchRect{id, kind, x, y, w, h};
  t->rect_count += 1;
}

}  // namespace

GUEST_NAMED(KelTouchPanel_Initialize, "KelTouchPanel::Initialize()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  frame.call(KelTouchPanel_Clear);
  KelTouchPanel* t = panel(self);
  t->input_scale = {1, 1};
  t->output_scale = {1, 1};
  t->offset = {0, 0};
}

GUEST_NAMED(KelTouchPanel_Clear, "KelTouchPanel::Clear()") {
  KelTouchPanel* t = panel(guest_pointer(ctx, 0));
  t->last_count = 0;
  t->touch_count = 0;
  for (int i = 0; i < 2; ++i) {
    t->trigger[i] = t->held[i] = t->release[i] = t->user_flag[i] = t->latched[i] = false;
    t->down_event[i] = t->is_down[i] = false;
    t->hold_frames[i] = t->latched_frames[i] = 0;
  }
}

GUEST_NAMED(KelTouchPanel_SetData, "KelTouchPanel::SetData(int, float, float, int)") {
  KelTouchPanel* t = panel(guest_pointer(ctx, 0));
  const int32_t action = guest_int(ctx, 1);
  const uint32_t id = guest_uint(ctx, 2);
  if (id > 1) return;
  if (action == kTouchUp) {
    t->is_down[id] = false;
    t->touch_count = t->touch_count - 1 < 0 ? 0 : t->touch_count - 1;
    return;
  }
  t->raw[id] = {guest_float(ctx, 0) * t->input_scale.x, guest_float(ctx, 1) * t->input_scale.y};
  if (action == kTouchDown) {
    t->is_down[id] = true;
    t->down_event[id] = true;
    t->start[id] = t->raw[id];
    t->touch_count = t->touch_count + 1 > 2 ? 2 : t->touch_count + 1;
  }
}

GUEST_NAMED(KelTouchPanel_Update, "KelTouchPanel::Update()") {
  KelTouchPanel* t = panel(guest_pointer(ctx, 0));
  for (int i = 0; i < 2; ++i) {
    t->before[i] = t->position[i];
    t->position[i] = t->raw[i];
  }
  if (t->touch_count != t->last_count) {
    t->last_count = t->touch_count;
    t->hold_frames[0] = t->hold_frames[1] = 0;
  }
  for (int i = 0; i < 2; ++i) {
    t->release[i] = false;
    if (t->is_down[i]) {
      t->trigger[i] = !t->held[i] && t->down_event[i];
      t->held[i] = true;
      t->hold_frames[i] = arm::add(t->hold_frames[i], 1);
      if (t->trigger[i]) {
        t->latched[i] = true;
        t->latched_frames[i] = 0;
      } else if (t->latched[i]) {
        t->latched_frames[i] = arm::add(t->latched_frames[i], 1);
      }
    } else {
      t->release[i] = t->held[i];
      t->trigger[i] = false;
      t->held[i] = false;
      t->hold_frames[i] = 0;
      t->user_flag[i] = false;
      if (t->latched[i]) t->latched_frames[i] = arm::add(t->latched_frames[i], 1);
    }
    t->down_event[i] = false;
  }
}

GUEST_NAMED(KelTouchPanel_StartTouchRectCheck, "KelTouchPanel::StartTouchRectCheck()") {
  panel(guest_pointer(ctx, 0))->rect_count = 0;
}

GUEST_FUNCTION(KelTouchPanel_SetTouchRect, 0x37f984, "KelTouchPanel::SetTouchRect(float, float, float, float, int)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  HOOK_OBSERVE(ctx, ctrlui_hook, kOffset);
  append(panel(guest_pointer(ctx, 0)), guest_int(ctx, 1), kTouchRectRectangle, guest_float(ctx, 0), guest_float(ctx, 1),
         guest_float(ctx, 2), guest_float(ctx, 3));
}

GUEST_NAMED(KelTouchPanel_SetTouchCircle, "KelTouchPanel::SetTouchCircle(float, float, float, int)") {
  const float r = guest_float(ctx, 2);
  append(panel(guest_pointer(ctx, 0)), guest_int(ctx, 1), kTouchRectCircle, guest_float(ctx, 0), guest_float(ctx, 1), r,
         r);
}

GUEST_NAMED(KelTouchPanel_GetHitRectID, "KelTouchPanel::GetHitRectID(float, float)") {
  const KelTouchPanel* t = panel(guest_pointer(ctx, 0));
  const int32_t index = hit_index(t, guest_float(ctx, 0), guest_float(ctx, 1));
  guest_return_word(ctx, static_cast<uint32_t>(index < 0 ? -1 : t->rects[index].id));
}

GUEST_FUNCTION(KelTouchPanel_GetHitTouchRectID, 0x37faac, "KelTouchPanel::GetHitTouchRectID(int)") {
  hit_test_slot(ctx, kOffset, /*start=*/false);
}

GUEST_FUNCTION(KelTouchPanel_GetHitStartTouchRectID, 0x37fbbc, "KelTouchPanel::GetHitStartTouchRectID(int)") {
  hit_test_slot(ctx, kOffset, /*start=*/true);
}

GUEST_NAMED(KelTouchPanel_GetPosition, "KelTouchPanel::GetPosition(int)") {
  const KelTouchPanel* t = panel(guest_pointer(ctx, 0));
  const vector2 p = game_units(t, t->position[slot_arg(ctx)]);
  guest_return_vector(ctx, p.x, p.y);
}

GUEST_NAMED(KelTouchPanel_GetStartPosition, "KelTouchPanel::GetStartPosition(int)") {
  const KelTouchPanel* t = panel(guest_pointer(ctx, 0));
  const vector2 p = game_units(t, t->start[slot_arg(ctx)]);
  guest_return_vector(ctx, p.x, p.y);
}

GUEST_NAMED(KelTouchPanel_GetBeforePosition, "KelTouchPanel::GetBeforePosition(int)") {
  const KelTouchPanel* t = panel(guest_pointer(ctx, 0));
  const vector2 p = game_units(t, t->before[slot_arg(ctx)]);
  guest_return_vector(ctx, p.x, p.y);
}

GUEST_NAMED(KelTouchPanel_CalcMovePosition, "KelTouchPanel::CalcMovePosition(int)") {
  const KelTouchPanel* t = panel(guest_pointer(ctx, 0));
  const uint32_t n = slot_arg(ctx);
  const vector2 p = game_units(t, t->position[n]), s = game_units(t, t->start[n]);
  guest_return_vector(ctx, p.x - s.x, p.y - s.y);
}

// The length of the drag, by vector2::Length of a local.
GUEST_NAMED(KelTouchPanel_CalcMoveLength, "KelTouchPanel::CalcMoveLength(int)") {
  GuestFrame frame(ctx, kPlace, 32);
  frame.call(KelTouchPanel_CalcMovePosition);
  const uint64_t move = frame.local(0);
  guest_write<vector2>(move, vector2{guest_float(ctx, 0), guest_float(ctx, 1)});
  guest_set_pointer(ctx, 0, move);
  frame.call(vector2_Length);
}

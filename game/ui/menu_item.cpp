// MenuItem, the base touch item: a rectangle with an id, state flags, the
// points of the touch on it, a heap caption and the scroll state of its
// content. Its widget calls the touch operations with points relative to the
// item's top-left corner.
#include "game/ui/menu_item.h"

#include <bit>
#include <cstring>

#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/libc_calls.h"
#include "game/math/math_helpers.guest.h"
#include "game/math/vectors.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/ui_calls.h"
#include "game/ui/ui_provider.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

namespace ui {

// Keeps the vtable and the tail, zeroes everything else, then sets the non-zero defaults. The text
// pointer is zeroed without being freed, so a caller with a live caption must run free_text first,
// as Initialize does.
void item_defaults(MenuItem* m) {
  // The tail padding holds subclass fields: only the item's own bytes change.
  const uint64_t vtable = m->vtable;
  uint8_t tail[sizeof m->tail];
  std::memcpy(tail, m->tail, sizeof tail);
  *m = MenuItem{};
  std::memcpy(m->tail, tail, sizeof tail);
  m->vtable = vtable;
  m->enabled = 1;
  m->visible = 1;
  m->touchable = 1;
  m->selectable = 1;
  m->font_size = -1;
  m->text_color = -1;
  m->align = 18;
  // A finite float, 17 representable steps below FLT_MAX; the test compares the exact bits.
  m->spare_limits[0] = std::bit_cast<float>(0x7F7FFFEEu);
  m->spare_limits[1] = 0.0f;
}

// Overwrites guest argument 0, so callers read their own arguments beforehand. Text ends as 0,
// which makes a repeated call harmless: Finalize followed by the destructor frees the block once.
void free_text(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const uint64_t text = item(self)->text;
  if (text != 0) {
    guest_set_pointer(ctx, 0, text);
    frame.call(operator_delete_array);
  }
  item(self)->text = 0;
}

void copy_text(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t s) {
  free_text(frame, ctx, self);
  if (s == 0) return;
  // The size in 64 bits: a text of 2^31 bytes or more still gets its room.
  const uint64_t n = engine::call_strlen(frame, ctx, s);
  guest_set_pointer(ctx, 0, n + 1);
  frame.call(operator_new_array);
  const uint64_t copy = guest_pointer(ctx, 0);
  // n + 1 takes the terminator along: "abc" copies 4 bytes, and an empty string still gets a block
  // of 1 byte, unlike a null s, which leaves text at 0.
  engine::call_memcpy(frame, ctx, copy, s, n + 1);
  item(self)->text = copy;
}

// max(min(0, trunc(offset + d)), trunc(size - content)) by the game's integer
// helpers.
float clamp_scroll(GuestFrame& frame, GuestContext* ctx, float moved, float size, float content) {
  guest_set_word(ctx, 0, 0);
  // Truncation goes toward zero: -10 + 0.6 = -9.4 becomes -9, while -10.6 becomes -10. NaN becomes
  // 0, and -3e9 saturates before the clamp.
  guest_set_word(ctx, 1, static_cast<uint32_t>(arm::f2i(moved)));
  frame.call(MATH_MIN);
  const int32_t low = guest_int(ctx, 0);
  guest_set_word(ctx, 0, static_cast<uint32_t>(low));
  guest_set_word(ctx, 1, static_cast<uint32_t>(arm::f2i(size - content)));
  // The maximum comes last, so the lower bound wins when the content is smaller than the item:
  // size 100 and content 0 give max(-3, 100) = 100. Set content_size before relying on the result.
  frame.call(MATH_MAX);
  return static_cast<float>(guest_int(ctx, 0));
}

}  // namespace ui

using namespace ui;

GUEST_NAMED(MenuItem_ctor, "MenuItem::MenuItem()") {
  MenuItem* m = item(guest_pointer(ctx, 0));
  // Must precede item_defaults, which saves and restores whatever vtable it finds.
  m->vtable = ui_vtable(UiVtable::kMenuItem);
  item_defaults(m);
}

GUEST_NAMED(MenuItem_dtor, "MenuItem::~MenuItem()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  item(self)->vtable = ui_vtable(UiVtable::kMenuItem);
  free_text(frame, ctx, self);
}

GUEST_NAMED(MenuItem_delete, "MenuItem::~MenuItem() [deleting]") { delete_object(ctx, kPlace, MenuItem_dtor); }

// Resets a live item in place. The vtable stays, so a subclass object keeps its class, but id,
// owner, rectangle and the persistent flag are cleared too.
GUEST_NAMED(MenuItem_Initialize, "MenuItem::Initialize()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  // The old caption goes with the defaults: no block is lost.
  free_text(frame, ctx, self);
  item_defaults(item(self));
}

// Releases the caption alone; the other fields keep their values and the item stays alive.
GUEST_NAMED(MenuItem_Finalize, "MenuItem::Finalize()") {
  GuestFrame frame(ctx, kPlace, 16);
  free_text(frame, ctx, guest_pointer(ctx, 0));
}

GUEST_NAMED(MenuItem_Enter, "MenuItem::Enter()") {}

GUEST_NAMED(MenuItem_Leave, "MenuItem::Leave()") {
  MenuItem* m = item(guest_pointer(ctx, 0));
  m->pressed = 0;
  m->touch_inside = 0;
  m->dragging = 0;
  // Dropped without being saved to held_frames_last, unlike in TouchUp and TouchLeave.
  m->held_frames = 0;
}

GUEST_NAMED(MenuItem_TouchDown, "MenuItem::TouchDown(vector2&)") {
  MenuItem* m = item(guest_pointer(ctx, 0));
  const vector2 p = guest_read<vector2>(guest_pointer(ctx, 1));
  m->touch_inside = 1;
  m->dragging = 0;
  m->pressed = 1;
  m->start_point = p;
  m->prev_point = p;
  m->cur_point = p;
  // After a normal release held_frames is already 0, so this press also clears held_frames_last.
  // The length of the previous hold can be read until then.
  m->held_frames_last = m->held_frames;
  m->held_frames = 0;
}

GUEST_NAMED(MenuItem_TouchMove, "MenuItem::TouchMove(vector2&)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t self = guest_pointer(ctx, 0);
  MenuItem* m = item(self);
  // Must run before cur_point is replaced, or the drag step below would be zero.
  m->prev_point = m->cur_point;
  m->cur_point = guest_read<vector2>(guest_pointer(ctx, 1));
  if (m->dragging == 0) {
    const uint64_t d = frame.local(0);
    // Measured from the press, not from the previous point, so slow moves add up: (10.8, 14.4) has
    // length 18 and starts the drag.
    guest_write<vector2>(d, vector2{m->cur_point.x - m->start_point.x, m->cur_point.y - m->start_point.y});
    guest_set_pointer(ctx, 0, d);
    frame.call(vector2_Length);
    // A NaN length compares false: no drag.
    if (guest_float(ctx, 0) >= 18.0f) item(self)->dragging = 1;
    // The distance used up by the threshold is never scrolled: press at 0, move to 20, then to 25,
    // and the content moves by 5.
    return;
  }
  const float dx = m->cur_point.x - m->prev_point.x, dy = m->cur_point.y - m->prev_point.y;
  // A zero step leaves the offset untouched, fraction included; a step on one axis truncates and
  // clamps both.
  if (dx == 0.0f && dy == 0.0f) return;
  const float ox = clamp_scroll(frame, ctx, m->scroll_offset.x + dx, m->w, m->content_size.x);
  m = item(self);
  m->scroll_offset.x = ox;
  const float oy = clamp_scroll(frame, ctx, m->scroll_offset.y + dy, m->h, m->content_size.y);
  item(self)->scroll_offset.y = oy;
}

GUEST_NAMED(MenuItem_TouchUp, "MenuItem::TouchUp(vector2&)") {
  MenuItem* m = item(guest_pointer(ctx, 0));
  // Argument 0 still holds the item here because no guest call has run yet.
  if (m->owner != 0) widget(m->owner)->released_item = guest_pointer(ctx, 0);
  m->touch_inside = 0;
  m->pressed = 0;
  // prev_point keeps the last move's predecessor and dragging stays set, so code running after the
  // release can still tell a drag from a tap.
  m->cur_point = guest_read<vector2>(guest_pointer(ctx, 1));
  m->held_frames_last = m->held_frames;
  m->held_frames = 0;
}

// Does not restore pressed, so a touch that left and came back does not resume its hold count.
GUEST_NAMED(MenuItem_TouchEnter, "MenuItem::TouchEnter(vector2&)") { item(guest_pointer(ctx, 0))->touch_inside = 1; }

GUEST_NAMED(MenuItem_TouchLeave, "MenuItem::TouchLeave(vector2&)") {
  MenuItem* m = item(guest_pointer(ctx, 0));
  m->touch_inside = 0;
  m->pressed = 0;
  m->held_frames_last = m->held_frames;
  m->held_frames = 0;
}

GUEST_NAMED(MenuItem_Update, "MenuItem::Update()") {
  MenuItem* m = item(guest_pointer(ctx, 0));
  // Counts Update calls during a press: two calls and then a release leave 2 in held_frames_last.
  if (m->pressed != 0) m->held_frames = arm::add(m->held_frames, 1);
}

GUEST_NAMED(MenuItem_Draw, "MenuItem::Draw(KelGraphics3D&)") {}

// The slot between Draw and SetScrollOffset: no code calls it.
GUEST_NAMED(MenuItem_Unused, "MenuItem::Unused()") {}

GUEST_NAMED(MenuItem_SetScrollOffset, "MenuItem::SetScrollOffset(vector2&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  // Copied out first, since clamp_scroll reuses the argument registers.
  const vector2 p = guest_read<vector2>(guest_pointer(ctx, 1));
  const float ox = clamp_scroll(frame, ctx, p.x, item(self)->w, item(self)->content_size.x);
  item(self)->scroll_offset.x = ox;
  const float oy = clamp_scroll(frame, ctx, p.y, item(self)->h, item(self)->content_size.y);
  item(self)->scroll_offset.y = oy;
}

GUEST_NAMED(MenuItem_SetText, "MenuItem::SetText(char const*)") {
  GuestFrame frame(ctx, kPlace, 16);
  copy_text(frame, ctx, guest_pointer(ctx, 0), guest_pointer(ctx, 1));
}

GUEST_NAMED(MenuItem_CalcScrollMin, "MenuItem::CalcScrollMin()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  float out[2];
  for (int axis = 0; axis < 2; ++axis) {
    const MenuItem* m = item(self);
    const float over = axis == 0 ? m->content_size.x - m->w : m->content_size.y - m->h;
    guest_set_float(ctx, 0, over);
    guest_set_float(ctx, 1, 0.0f);
    frame.call(MATH_MAXF);
    // Not truncated, unlike clamp_scroll: width 100 with content 100.5 gives -0.5 here, while a
    // drag stops at 0. Content that fits gives zero.
    out[axis] = -guest_float(ctx, 0);
  }
  guest_return_vector(ctx, out[0], out[1]);
}

// Total displacement since the press, not the last step: pressed at (5, 6) and now at (2, 10)
// gives (-3, 4). It remains readable after TouchUp, which keeps start_point.
GUEST_NAMED(MenuItem_CalcTouchMove, "MenuItem::CalcTouchMove()") {
  const MenuItem* m = item(guest_pointer(ctx, 0));
  guest_return_vector(ctx, m->cur_point.x - m->start_point.x, m->cur_point.y - m->start_point.y);
}

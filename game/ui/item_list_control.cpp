// JobsMenuItemListControl, the game's scrolling list of child items: the
// owner places the children at content positions and sets the content
// size; the list draws those that overlap its view, scrolls them by drag
// and fling, keeps one active child, reports a tapped child (or one dragged
// far enough) to its widget and can keep another item's scroll in step.
#include <algorithm>
#include <bit>
#include <cstddef>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/top/app.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/math/vectors.guest.h"
#include "game/ui/item_list_control.guest.h"
#include "game/ui/list_calls.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_hooks.h"

namespace {

using namespace ui;
using engine::call_args;

// Before the down arrow's icon: s1 its y.
constexpr uint64_t kDownArrowSite = 0x3f6460;

// Widens through uint32_t so the upper half of the argument is zero: -1 becomes 0xFFFFFFFF, not
// sixty-four set bits.
uint64_t w32(int32_t v) { return static_cast<uint32_t>(v); }

// Does no bounds check: a negative k would turn into a huge unsigned offset, so callers test the
// range first. An empty slot reads as 0, which callers also have to handle.
uint64_t child(uint64_t self, int32_t k) {
  return guest_read<uint64_t>(item_list(self)->items + 8ull * static_cast<uint64_t>(k));
}

// Every child deleted through its deleting destructor, the array freed.
void delete_children(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // The array pointer alone tells whether there is anything to free. It is zeroed at the end, so a
  // second call does nothing.
  if (item_list(self)->items == 0) return;
  for (int32_t k = 0; k < item_list(self)->item_count; ++k) {
    const uint64_t c = child(self, k);
    if (c == 0) continue;
    call_slot(frame, ctx, c, kSlotDelete);
    // Emptied right after the delete, so that code run by a later child's destructor finds 0 here
    // and not a dangling pointer.
    guest_write<uint64_t>(item_list(self)->items + 8ull * static_cast<uint64_t>(k), 0);
  }
  engine::call_delete_array(frame, ctx, item_list(self)->items);
  item_list(self)->items = 0;
}

// Each child's active flag: set on child n alone (none for n < 0).
void set_active(uint64_t self, int32_t n) {
  // Cleared before the loop, so an n that is negative, past the end or on an empty slot leaves no
  // active child. The separate active_index is not touched here; TouchDown sets it itself.
  JobsMenuItemListControl* l = item_list(self);
  l->active_item = 0;
  for (int32_t k = 0; k < l->item_count; ++k) {
    const uint64_t c = child(self, k);
    if (c == 0) continue;
    item(c)->active = k == n ? 1 : 0;
    if (k == n) l->active_item = c;
  }
}

// The base class returns the vector in s0 and s1, so both must be read before another guest call
// overwrites them. Draw shows how the result is used: offsets run from this minimum up to 0.
vector2 base_scroll_min(GuestFrame& frame, GuestContext* ctx, uint64_t it) {
  guest_set_pointer(ctx, 0, it);
  frame.call(MenuItem_CalcScrollMin);
  return {guest_float(ctx, 0), guest_float(ctx, 1)};
}

// Here p is the guest address of a vector2, not its value, because the guest method takes a
// reference.
int32_t touch_index(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t p) {
  guest_set_pointer(ctx, 0, self);
  guest_set_pointer(ctx, 1, p);
  frame.call(JobsMenuItemListControl_CalcTouchIndex);
  return guest_int(ctx, 0);
}

// The linked item's scroll in step, unless the item is active itself.
void follow(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const uint64_t linked = item_list(self)->linked_item;
  if (linked == 0 || item(linked)->active != 0) return;
  guest_set_pointer(ctx, 0, self);
  frame.call(JobsMenuItemListControl_SyncScroll);
}

// With tracking at 0, TouchMove returns at once and TouchUp confirms nothing until the next
// TouchDown. The scroll offset, active_index and the children's own active flags stay as they are.
void clear_touch(uint64_t self) {
  JobsMenuItemListControl* l = item_list(self);
  MenuItem* m = item(self);
  l->tracking = l->confirm_armed = l->drag_started = 0;
  l->active_item = 0;
  l->touch_index = 0;
  m->start_point = m->cur_point = m->scroll_velocity = {0.0f, 0.0f};
}

}  // namespace

GUEST_NAMED(JobsMenuItemListControl_Initialize, "JobsMenuItemListControl::Initialize()") {
  const uint64_t self = guest_pointer(ctx, 0);
  MenuItem* m = item(self);
  JobsMenuItemListControl* l = item_list(self);
  m->select_mode = 0;
  m->x = m->y = m->w = m->h = 0.0f;
  m->scroll_offset = {0.0f, 0.0f};
  m->start_point = m->cur_point = {0.0f, 0.0f};
  m->scroll_velocity = {0.0f, 0.0f};
  l->frame_type = 1;
  l->show_scroll_arrows = 1;
  // Forgotten, not deleted: callers release first.
  l->item_count = 0;
  l->items = 0;
  l->tracking = l->confirm_armed = l->drag_started = 0;
  l->activate_on_touch = 1;
  l->linked_item = 0;
  l->drag_decides = 0;
  // A finite float 17 steps below the largest one (0x7F7FFFFF), so no ordinary drag length exceeds
  // it and TouchMove reports no drag until a smaller distance is set.
  l->drag_decide_distance = std::bit_cast<float>(0x7F7FFFEEu);
  l->drag_decide_value = -1;
  l->deactivate_on_touch = 0;
  l->active_item = 0;
  // TouchDown plays the sound only for values of 1 or more, so -1 means silence.
  l->activate_sound = -1;
  // Index 0 alone confirms nothing: TouchMove and TouchUp also want the child's active flag, which
  // only set_active raises in this code.
  l->active_index = 0;
  l->touch_index = -1;
}

// A negative count makes an empty list; the array's size in 64 bits.
GUEST_NAMED(JobsMenuItemListControl_Create, "JobsMenuItemListControl::Create(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  // The list and the count are kept in x19 and x20 because guest calls preserve those registers,
  // while x0 and x1 may be overwritten.
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = static_cast<uint32_t>(std::max(0, guest_int(ctx, 1)));
  // Has to come before the Initialize call, which zeroes the array pointer and count and would
  // leave the old children unreachable.
  delete_children(frame, ctx, ctx->x[19]);
  call_slot(frame, ctx, ctx->x[19], kSlotInitialize);
  const uint64_t n = ctx->x[20];
  // Stored after Initialize, which resets the count to 0.
  item_list(ctx->x[19])->item_count = static_cast<int32_t>(n);
  const uint64_t slots = engine::call_new_array(frame, ctx, 8 * n);
  // Every loop over the children takes 0 as an empty slot, and new array memory does not come
  // cleared, so each slot is zeroed before the array is attached.
  for (uint64_t k = 0; k < n; ++k) guest_write<uint64_t>(slots + 8 * k, 0);
  item_list(ctx->x[19])->items = slots;
}

GUEST_NAMED(JobsMenuItemListControl_SetSize, "JobsMenuItemListControl::SetSize(int, int, int, int)") {
  set_view_from_ints(ctx);
}

GUEST_NAMED(JobsMenuItemListControl_Release, "JobsMenuItemListControl::Release()") {
  release_list(ctx, kPlace, delete_children);
}

GUEST_NAMED(JobsMenuItemListControl_Finalize, "JobsMenuItemListControl::Finalize()") {
  GuestFrame frame(ctx, kPlace, 16);
  // Release finds the list in x0, where the caller of Finalize left it.
  frame.call(JobsMenuItemListControl_Release);
}

// The enabled child under p, the last slot first; -1 for none.
GUEST_NAMED(JobsMenuItemListControl_CalcTouchIndex, "JobsMenuItemListControl::CalcTouchIndex(vector2&)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const vector2 p = guest_read<vector2>(guest_pointer(ctx, 1));
  const MenuItem* m = item(self);
  // Turns the touch into content coordinates, in which the children are placed: a touch at y 30
  // with offset -100 looks for a child at y 130. The list's own x and y are not subtracted, so p
  // counts from the list's corner.
  const vector2 c{p.x - m->scroll_offset.x, p.y - m->scroll_offset.y};
  // Draw paints the slots in rising order, so searching from the end finds the child painted on
  // top where two overlap.
  for (int32_t k = item_list(self)->item_count - 1; k >= 0; --k) {
    const uint64_t it = child(self, k);
    // Neither visible nor touchable is looked at here; TouchDown tests touchable itself before it
    // activates the child.
    if (it == 0 || item(it)->enabled == 0) continue;
    const MenuItem* ci = item(it);
    // Both edges count as inside. With slot 0 at y 0 to 40 and slot 1 at y 40 to 80, a touch at y
    // 40 gives 1, as the higher slot is tried first.
    if (ci->x <= c.x && c.x <= ci->x + ci->w && ci->y <= c.y && c.y <= ci->y + ci->h) return guest_return_int(ctx, k);
  }
  guest_return_int(ctx, -1);
}

GUEST_NAMED(JobsMenuItemListControl_SetActiveItem, "JobsMenuItemListControl::SetActiveItem(int)") {
  set_active(guest_pointer(ctx, 0), guest_int(ctx, 1));
}

GUEST_NAMED(JobsMenuItemListControl_ClearActiveItem, "JobsMenuItemListControl::ClearActiveItem()") {
  set_active(guest_pointer(ctx, 0), -1);
}

// Answers from the children's own flags, not from active_item or active_index; the lowest flagged
// slot wins.
GUEST_NAMED(JobsMenuItemListControl_GetActiveItemID, "JobsMenuItemListControl::GetActiveItemID()") {
  const uint64_t self = guest_pointer(ctx, 0);
  for (int32_t k = 0; k < item_list(self)->item_count; ++k) {
    const uint64_t c = child(self, k);
    if (c != 0 && item(c)->active != 0) return guest_return_int(ctx, k);
  }
  guest_return_int(ctx, -1);
}

// An axis without range (minimum 0) gives the linked item offset 0 there:
// 0 / 0 is NaN, which its clamp turns into 0.
GUEST_NAMED(JobsMenuItemListControl_SyncScroll, "JobsMenuItemListControl::SyncScroll()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t linked = item_list(ctx->x[19])->linked_item;
  if (linked == 0) return;
  // The position is carried over as a fraction of the range. With a minimum of -200 and an offset
  // of -50 the ratio is 0.25, so a linked item whose minimum is -400 is sent to -100.
  const vector2 low = base_scroll_min(frame, ctx, ctx->x[19]);
  const vector2 s = item(ctx->x[19])->scroll_offset;
  const vector2 ratio{s.x / low.x, s.y / low.y};
  const vector2 far = base_scroll_min(frame, ctx, item_list(ctx->x[19])->linked_item);
  const uint64_t p = frame.local(0);
  // The slot takes its vector by reference, so the value needs an address in guest memory; the
  // frame's local provides one.
  guest_write<vector2>(p, vector2{ratio.x * far.x, ratio.y * far.y});
  guest_set_pointer(ctx, 1, p);
  call_slot(frame, ctx, item_list(ctx->x[19])->linked_item, kSlotSetScrollOffset);
}

// Moves this list only: it does not call follow, so two lists linked to each other do not keep
// calling back and forth. The scroll velocity stays, so a running fling goes on from the new
// offset.
GUEST_NAMED(JobsMenuItemListControl_SetScrollOffset, "JobsMenuItemListControl::SetScrollOffset(vector2&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const vector2 low = base_scroll_min(frame, ctx, ctx->x[19]);
  const vector2 p = guest_read<vector2>(ctx->x[20]);
  item(ctx->x[19])->scroll_offset = {clamp_offset(low.x, p.x), clamp_offset(low.y, p.y)};
}

GUEST_NAMED(JobsMenuItemListControl_Enter, "JobsMenuItemListControl::Enter()") { clear_touch(guest_pointer(ctx, 0)); }

GUEST_NAMED(JobsMenuItemListControl_Leave, "JobsMenuItemListControl::Leave()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  // The base call may overwrite x0, so the list is taken from x19 for the clearing after it.
  frame.call(MenuItem_Leave);
  clear_touch(ctx->x[19]);
}

// The pad UI tells the item list class by this slot's address.
GUEST_FUNCTION(JobsMenuItemListControl_TouchDown, 0x3f583c, "JobsMenuItemListControl::TouchDown(vector2&)") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const bool in_view = in_inset_view(frame, ctx, ctx->x[19], ctx->x[20]);
  const int32_t index = touch_index(frame, ctx, ctx->x[19], ctx->x[20]);
  JobsMenuItemListControl* l = item_list(ctx->x[19]);
  l->touch_index = index;
  // Any touch handed to this method stops a running fling, even one outside the inset view.
  item(ctx->x[19])->scroll_velocity = {0.0f, 0.0f};
  // Drops the active flags but not active_index, so the mode 1 test below still knows which child
  // was chosen before.
  if (l->deactivate_on_touch != 0) set_active(ctx->x[19], -1);
  if (in_view) {
    l->drag_started = 0;
    l->tracking = 1;
    l->confirm_armed = 0;
    // Mode 0 arms every touch for confirming. Mode 1 arms only a touch on the child already
    // chosen: with active_index 2, touching child 2 arms and touching child 3 merely selects it.
    // Other modes stay unarmed. This must run before active_index is overwritten below.
    const int32_t mode = item(ctx->x[19])->select_mode;
    if (mode == 0)
      l->confirm_armed = 1;
    else if (mode == 1)
      l->confirm_armed = index >= 0 && index == l->active_index ? 1 : 0;
    if (l->activate_on_touch == 0) {
      // A negative active_index makes TouchUp's test fail, so the touch is not reported as a tap.
      l->active_index = -1;
    } else if (index >= 0 && item(child(ctx->x[19], index))->touchable != 0) {
      // Compared before active_index changes, so touching the same child again is silent.
      if (l->active_index != index && l->activate_sound >= 1) request_sound(frame, ctx, l->activate_sound);
      l = item_list(ctx->x[19]);
      l->active_index = index;
      set_active(ctx->x[19], index);
      MenuItem* c = item(child(ctx->x[19], index));
      c->selectable = 1;
      c->pressed = 1;
    }
    // The point from which TouchMove measures its first scroll step.
    item(ctx->x[19])->cur_point = guest_read<vector2>(ctx->x[20]);
  }
  call_base_touch(frame, ctx, MenuItem_TouchDown, ctx->x[19], ctx->x[20]);
}

GUEST_NAMED(JobsMenuItemListControl_TouchMove, "JobsMenuItemListControl::TouchMove(vector2&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  if (item_list(ctx->x[19])->tracking == 0) return;
  const vector2 p = guest_read<vector2>(ctx->x[20]);
  // The move that reaches the drag distance only sets the flag. It does not scroll, and cur_point
  // is not written in this branch, so the next move's delta also covers the travel up to here.
  if (item_list(ctx->x[19])->drag_started == 0) {
    if (drag_distance_reached(frame, ctx, ctx->x[19], ctx->x[20], frame.local(0)))
      item_list(ctx->x[19])->drag_started = 1;
  } else {
    const vector2 low = base_scroll_min(frame, ctx, ctx->x[19]);
    const int32_t index = touch_index(frame, ctx, ctx->x[19], ctx->x[20]);
    item_list(ctx->x[19])->touch_index = index;
    MenuItem* m = item(ctx->x[19]);
    const vector2 d{p.x - m->cur_point.x, p.y - m->cur_point.y};
    if (d.x != 0.0f || d.y != 0.0f) {
      m->scroll_offset = {clamp_offset(low.x, m->scroll_offset.x + d.x), clamp_offset(low.y, m->scroll_offset.y + d.y)};
      item_list(ctx->x[19])->confirm_armed = 0;
      follow(frame, ctx, ctx->x[19]);
    }
    m = item(ctx->x[19]);
    // The last delta becomes the fling speed. A final move with no change stores zero, so a finger
    // that stops before lifting leaves no fling.
    m->scroll_velocity = d;
    m->cur_point = p;
  }
  // The drag decision, on every move beyond the distance.
  const JobsMenuItemListControl* l = item_list(ctx->x[19]);
  const int32_t active = l->active_index;
  // Guards the child() read below, since active_index can be -1 or lie past the end of the list.
  if (l->drag_decides == 0 || active < 0 || active >= l->item_count) return;
  const uint64_t c = child(ctx->x[19], active);
  if (c == 0 || item(c)->enabled == 0 || item(c)->active == 0) return;
  guest_set_pointer(ctx, 0, ctx->x[19]);
  frame.call(MenuItem_CalcTouchMove);
  const uint64_t d = frame.local(0);
  guest_write<vector2>(d, vector2{guest_float(ctx, 0), guest_float(ctx, 1)});
  guest_set_pointer(ctx, 0, d);
  frame.call(vector2_Length);
  const float moved = guest_float(ctx, 0);
  l = item_list(ctx->x[19]);
  const uint64_t owner = item(ctx->x[19])->owner;
  // Written as a negated test so that a NaN length is refused too; a length equal to the distance
  // does not count yet.
  if (!(moved > l->drag_decide_distance) || owner == 0) return;
  // A drag reports the list's own id with drag_decide_value, while a tap in TouchUp reports the
  // child's id with its index. The dragged child's index therefore goes into result_index
  // separately.
  call_args(frame, ctx, MenuWidget_SetResultParam,
            {owner, 1, w32(item(ctx->x[19])->id), w32(item_list(ctx->x[19])->drag_decide_value)});
  widget(item(ctx->x[19])->owner)->result_index = item_list(ctx->x[19])->active_index;
}

GUEST_NAMED(JobsMenuItemListControl_TouchUp, "JobsMenuItemListControl::TouchUp(vector2&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  if (item_list(ctx->x[19])->tracking != 0) {
    const JobsMenuItemListControl* l = item_list(ctx->x[19]);
    const int32_t active = l->active_index;
    const uint64_t owner = item(ctx->x[19])->owner;
    const uint64_t c = active >= 0 && active < l->item_count ? child(ctx->x[19], active) : 0;
    // A tap needs a touch that never became a drag, was armed in TouchDown and began on the active
    // child. Without a drag touch_index still holds the child found in TouchDown.
    if (l->drag_started == 0 && l->confirm_armed != 0 && active >= 0 && l->touch_index == active && c != 0 &&
        item(c)->enabled != 0 && item(c)->active != 0 && owner != 0) {
      MenuItem* ci = item(c);
      // Flipped before the owner gets the result, so the child already holds its new state at that
      // point.
      if (ci->toggles != 0) ci->toggled = ci->toggled != 0 ? 0 : 1;
      call_args(frame, ctx, MenuWidget_SetResultParam, {owner, 1, w32(item(c)->id), w32(active)});
      request_sound(frame, ctx, 1);
    }
    // Has to follow the tap test, which reads the child's active flag.
    if (item_list(ctx->x[19])->deactivate_on_touch != 0) set_active(ctx->x[19], -1);
    JobsMenuItemListControl* lw = item_list(ctx->x[19]);
    lw->tracking = lw->confirm_armed = lw->drag_started = 0;
    // Cleared on all children, so no pressed mark is left whichever child the touch began on.
    for (int32_t k = 0; k < lw->item_count; ++k) {
      const uint64_t it = child(ctx->x[19], k);
      if (it != 0) item(it)->pressed = 0;
    }
  }
  call_base_touch(frame, ctx, MenuItem_TouchUp, ctx->x[19], ctx->x[20]);
}

// Empty, as is TouchLeave, so a finger crossing the edge changes no state here and a drag in
// progress keeps tracking.
GUEST_NAMED(JobsMenuItemListControl_TouchEnter, "JobsMenuItemListControl::TouchEnter(vector2&)") {}

GUEST_NAMED(JobsMenuItemListControl_TouchLeave, "JobsMenuItemListControl::TouchLeave(vector2&)") {}

GUEST_NAMED(JobsMenuItemListControl_Update, "JobsMenuItemListControl::Update()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  // The fling waits while a touch is inside or tracked, so it does not compete with TouchMove over
  // the offset.
  if (item(ctx->x[19])->touch_inside != 0 || item_list(ctx->x[19])->tracking != 0) return;
  const vector2 low = base_scroll_min(frame, ctx, ctx->x[19]);
  MenuItem* m = item(ctx->x[19]);
  const vector2 v = m->scroll_velocity;
  // Adds one whole velocity step per call. With a minimum of -200, an offset of -190 and a
  // velocity of -30, the clamp stops the list at -200.
  m->scroll_offset = {clamp_offset(low.x, m->scroll_offset.x + v.x), clamp_offset(low.y, m->scroll_offset.y + v.y)};
  m->scroll_velocity = {fling_decay(v.x), fling_decay(v.y)};
  // Tests the velocity from before the decay, so the linked item also follows the last step, after
  // which the velocity may be zero.
  if (v.x != 0.0f || v.y != 0.0f) follow(frame, ctx, ctx->x[19]);
}

// x19 the list, x20 the graphics object, x21 the slot.
GUEST_NAMED(JobsMenuItemListControl_Draw, "JobsMenuItemListControl::Draw(KelGraphics3D&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t gc = game_address();
  const vector2 low = base_scroll_min(frame, ctx, ctx->x[19]);
  const MenuItem* m = item(ctx->x[19]);
  const uint64_t vw = w32(arm::f2i(m->w)), vh = w32(arm::f2i(m->h));
  // The frame is drawn before the scissor is set, so the list's clipping does not cut it. Types
  // other than 1 to 3 draw none.
  switch (item_list(ctx->x[19])->frame_type) {
    case 3:
      engine::call_args_stack(frame, ctx, GameClass_DrawBorderWindow, {gc, ctx->x[20], 0, 0, vw, vh, 160, 0}, {0, 0});
      break;
    case 2:
      engine::call_args_stack(frame, ctx, GameClass_DrawWindowFrame, {gc, ctx->x[20], 20, 0, 0, vw, vh, 160},
                              {0xFFFFFF00u});
      break;
    case 1:
      call_args(frame, ctx, GameClass_DrawWindow, {gc, ctx->x[20], 0, 0, vw, vh, 160});
      break;
    default:
      break;
  }
  m = item(ctx->x[19]);
  call_args(frame, ctx, KelGraphics3D_SetScissor,
            {ctx->x[20], w32(arm::f2i(m->x)), w32(arm::f2i(m->y)), w32(arm::f2i(m->w)), w32(arm::f2i(m->h))});
  for (ctx->x[21] = 0; static_cast<int32_t>(ctx->x[21]) < item_list(ctx->x[19])->item_count; ++ctx->x[21]) {
    const uint64_t c = child(ctx->x[19], static_cast<int32_t>(ctx->x[21]));
    if (c == 0 || item(c)->visible == 0) continue;
    m = item(ctx->x[19]);
    const MenuItem* ci = item(c);
    // Relative to the list's corner, which is what the translation below uses; the overlap tests
    // add the list's x and y to compare with its view.
    const vector2 pos{ci->x + m->scroll_offset.x, ci->y + m->scroll_offset.y};
    const bool across = std::min(arm::f2i(m->x + m->w), arm::f2i(m->x + pos.x + ci->w)) >
                        std::max(arm::f2i(m->x), arm::f2i(m->x + pos.x));
    // The spans overlap when the nearer end lies beyond the later start. For a list at y 100 with
    // height 200, a child with its top at 290 passes (300 > 290), while one at 300 only touches
    // the edge and is skipped.
    const bool down = std::min(arm::f2i(m->y + m->h), arm::f2i(m->y + pos.y + ci->h)) >
                      std::max(arm::f2i(m->y), arm::f2i(m->y + pos.y));
    if (!across || !down) continue;
    // Push and pop enclose each child, so one child's translation does not add to the next one's.
    call_args(frame, ctx, KelGraphics3D_PushMatrix, {ctx->x[20]});
    engine::call_args_float(frame, ctx, KelGraphics3D_Translate, {ctx->x[20]}, {pos.x, pos.y, 0.0f});
    call_draw(frame, ctx, c, ctx->x[20]);
    call_args(frame, ctx, KelGraphics3D_PopMatrix, {ctx->x[20]});
  }
  // Reset before the early return, so the clipping does not leak into later drawing, and before
  // the arrows, of which the lower one sits at the view's bottom edge.
  call_args(frame, ctx, KelGraphics3D_ResetScissor, {ctx->x[20]});
  if (item_list(ctx->x[19])->show_scroll_arrows == 0) return;
  // Alternates between 0 and 1 every 8 frames, giving each arrow two icons: frames 0 to 7 give 0,
  // 8 to 15 give 1, and 16 starts over.
  const int32_t phase = arm::rem(arm::div(game_object()->frame_counter, 8), 2);
  m = item(ctx->x[19]);
  // A negative offset means content is hidden above the view.
  if (m->scroll_offset.y < 0.0f)
    engine::call_args_float(frame, ctx, GameClass_DrawIcon,
                            {gc, ctx->x[20], w32(arm::add(6, phase)), 10, 0, 160, 0xFFFFFF00u}, {m->w * 0.5f, 0.0f});
  m = item(ctx->x[19]);
  // An offset still above the minimum means content remains below the view.
  if (low.y < m->scroll_offset.y) {
    const uint64_t regs[7] = {gc, ctx->x[20], w32(arm::add(4, phase)), 34, 0, 160, 0xFFFFFF00u};
    // The registers are loaded by hand, unlike for the up arrow, because the hook has to run
    // between the loading and the call, when s1 already holds the arrow's y.
    for (int k = 0; k < 7; ++k) guest_set_pointer(ctx, k, regs[k]);
    guest_set_float(ctx, 0, m->w * 0.5f);
    guest_set_float(ctx, 1, m->h);
    HOOK_OBSERVE(ctx, saveinfo_hook, kDownArrowSite);
    frame.call(GameClass_DrawIcon);
  }
}

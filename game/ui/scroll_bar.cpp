// JobsMenuScrollBar, the vertical scroll bar that shows and sets a target
// item's vertical scroll offset, and JobsMenuHolizontalBar, the slider with
// a value 0..range that reports the end of a thumb drag to its widget.
#include <algorithm>
#include <cstddef>

#include "game/core/draw/chara_model.guest.h"
#include "game/core/draw/scroll_bar.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/top/app.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/scroll_bar.guest.h"
#include "game/ui/ui_calls.h"
#include "game/ui/ui_provider.h"
#include "runtime/arith.h"
#include "runtime/guest_hooks.h"

namespace {

using namespace ui;
using engine::call_args;
using engine::call_args_stack;

// Before the slider's filled track, its thumb icon and the thumb's frame.
constexpr uint64_t kTrackSite = 0x418c38;
constexpr uint64_t kThumbSite = 0x418c74;
constexpr uint64_t kThumbFrameSite = 0x418ca8;

// Widens through uint32_t so that the upper half of the register word is zero: -1 is passed as
// 0x00000000FFFFFFFF, not sign-extended to 64 bits.
uint64_t w32(int32_t v) { return static_cast<uint32_t>(v); }

// The first and second word of the bars' initial pair.
int32_t initial_word(int k) { return guest_read<int32_t>(ui_role(UiRole::kBarInitialPair) + 4ull * k); }

// All three are measured along the bar's height. The thumb covers pos to pos + length, and travel
// is the distance that drag_delta equates with the whole range.
struct Thumb {
  int32_t pos, length, travel;
};

// GetThumbParam of the bar at self into the three locals from `at`.
Thumb thumb_of(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t at) {
  // The three results are consecutive 32-bit words, so `at` must point to at least 12 writable
  // bytes of guest memory that stay valid across the call.
  guest_set_pointer(ctx, 0, self);
  guest_set_pointer(ctx, 1, at);
  guest_set_pointer(ctx, 2, at + 4);
  guest_set_pointer(ctx, 3, at + 8);
  frame.call(JobsMenuScrollBar_GetThumbParam);
  return {guest_read<int32_t>(at), guest_read<int32_t>(at + 4), guest_read<int32_t>(at + 8)};
}

// The slider's thumb travel and the thumb's offset from the track's start.
struct SliderThumb {
  // x leaves out the 2-unit border at the left end, so code that compares it with a touch point or
  // draws the thumb adds 2 first.
  int32_t travel, x;
};
SliderThumb slider_thumb(uint64_t self) {
  const JobsMenuHolizontalBar* b = slider(self);
  // The 4 is the border of 2 units at each end. With w 204 and a thumb of 40 the travel is 160,
  // and value 5 of range 10 puts x at 160 * 5 / 10 = 80. The product is taken before the division,
  // as dividing first would lose the fraction.
  const int32_t travel = arm::f2i(item(self)->w - 4.0f - static_cast<float>(b->thumb_length));
  return {travel, arm::div(arm::mul(travel, b->value), b->range)};
}

// A drag's change: d x range / travel in float, truncated.
int32_t drag_delta(float d, int32_t range, int32_t travel) {
  // A slider with range 10 and travel 160 dragged by 30 gives 300 / 160 = 1.875, so a change of 1;
  // dragged by -30 it gives -1. Movement worth less than one unit changes nothing in either
  // direction.
  return arm::f2i(d * static_cast<float>(range) / static_cast<float>(travel));
}

// fn with x0..x7 and one stack word; the controller look's hook at `site`
// sees them (and the floats already set) and may change them.
void hooked_call(GuestFrame& frame, GuestContext* ctx, GuestFn fn, const uint64_t (&regs)[8], uint64_t word,
                 uint64_t site) {
  // One word needs 8 bytes, but the stack pointer moves by 16 because AArch64 wants it 16-byte
  // aligned. The same amount is added back after the call.
  ctx->sp -= 16;
  for (int k = 0; k < 8; ++k) guest_set_pointer(ctx, k, regs[k]);
  guest_write<uint64_t>(ctx->sp, word);
  // The hook has to come after the registers and the stack word are written and before fn runs,
  // otherwise it would see stale arguments or its changes would be overwritten.
  HOOK_OBSERVE(ctx, ctrlui_hook, site);
  frame.call(fn);
  ctx->sp += 16;
}

}  // namespace

// x1 target, w2 total, w3 page, w4..w7 x, y, w, h.
GUEST_NAMED(JobsMenuScrollBar_ctor, "JobsMenuScrollBar::JobsMenuScrollBar(MenuItem*, int, int, int, int, int, int)") {
  const uint64_t self = guest_pointer(ctx, 0), target = guest_pointer(ctx, 1);
  const int32_t total = guest_int(ctx, 2), page = guest_int(ctx, 3);
  const int32_t x = guest_int(ctx, 4), y = guest_int(ctx, 5), w = guest_int(ctx, 6), h = guest_int(ctx, 7);
  GuestFrame frame(ctx, kPlace, 16);
  construct_item(frame, ctx, self, UiVtable::kJobsMenuScrollBar);
  JobsMenuScrollBar* b = scroll_bar(self);
  b->thumb_dragging = 0;
  b->target = target;
  // Only position keeps its word of the initial pair; range is replaced by the computed value just
  // below.
  b->range = initial_word(0);
  b->position = initial_word(1);
  // The range is the largest position, what is left of the total after one page: total 50 and page
  // 10 give 40. A negative page counts as 0 here, and a page larger than the total gives 0, so a
  // bar built here never has a negative range. page_size still keeps the page as passed.
  b->range = std::max(arm::sub(total, std::max(0, page)), 0);
  b->page_size = page;
  set_geometry(self, x, y, w, h);
}

GUEST_NAMED(JobsMenuScrollBar_dtor, "JobsMenuScrollBar::~JobsMenuScrollBar()") {
  finalize_and_destroy(ctx, kPlace, UiVtable::kJobsMenuScrollBar);
}

GUEST_NAMED(JobsMenuScrollBar_delete, "JobsMenuScrollBar::~JobsMenuScrollBar() [deleting]") {
  delete_object(ctx, kPlace, JobsMenuScrollBar_dtor);
}

GUEST_NAMED(JobsMenuScrollBar_Initialize, "JobsMenuScrollBar::Initialize()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(MenuItem_Initialize);
  JobsMenuScrollBar* b = scroll_bar(ctx->x[19]);
  // Without a target, Update returns at once and TouchMove changes only the bar's own position.
  // page_size and drag_start_position are not reset here.
  b->target = 0;
  b->thumb_dragging = 0;
  b->range = initial_word(0);
  b->position = initial_word(1);
}

GUEST_NAMED(JobsMenuScrollBar_Finalize, "JobsMenuScrollBar::Finalize()") {
  // Only the base item is finalized. The target is not touched, since the bar merely holds its
  // address.
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(MenuItem_Finalize);
}

// x1..x3 the thumb's position, length and travel.
GUEST_NAMED(JobsMenuScrollBar_GetThumbParam, "JobsMenuScrollBar::GetThumbParam(int&, int&, int&)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t pos = guest_pointer(ctx, 1), len = guest_pointer(ctx, 2), travel = guest_pointer(ctx, 3);
  GuestFrame frame(ctx, kPlace, 16);
  const JobsMenuScrollBar* b = scroll_bar(self);
  // Eight arguments go in registers and the last two, the addresses for length and travel, on the
  // stack. The height is truncated to an int, and position, range and page are passed just as Draw
  // passes them, so a change to one call belongs in the other too, or the thumb that is touched
  // and the one that is drawn could differ.
  call_args_stack(
      frame, ctx, GameClass_CalcBarParam,
      {game_address(), w32(b->position), w32(b->range), w32(b->page_size), 0, 0, w32(arm::f2i(item(self)->h)), pos},
      {len, travel});
}

// A press on the thumb starts a drag.
GUEST_NAMED(JobsMenuScrollBar_TouchDown, "JobsMenuScrollBar::TouchDown(vector2&)") {
  // The extra 16 bytes of the frame hold the three words that thumb_of fills at local(0). self and
  // the point are kept in x19 and x20 because the calls below reuse the argument registers.
  GuestFrame frame(ctx, kPlace, 32 + 16, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  frame.call(MenuItem_TouchDown);
  const Thumb t = thumb_of(frame, ctx, ctx->x[19], frame.local(0));
  const float y = guest_read<vector2>(ctx->x[20]).y;
  // Both ends are inclusive, and unlike the slider's test this one adds no touch margin.
  if (static_cast<float>(t.pos) <= y && y <= static_cast<float>(arm::add(t.pos, t.length))) {
    JobsMenuScrollBar* b = scroll_bar(ctx->x[19]);
    b->thumb_dragging = 1;
    // TouchMove works from this saved position and the finger's whole distance, so truncation does
    // not add up over many small moves.
    b->drag_start_position = b->position;
  }
}

// The thumb follows the finger; a finger beside it pages once per call. The
// target's offset is forced to the position on every call.
GUEST_NAMED(JobsMenuScrollBar_TouchMove, "JobsMenuScrollBar::TouchMove(vector2&)") {
  GuestFrame frame(ctx, kPlace, 32 + 16, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  frame.call(MenuItem_TouchMove);
  const uint64_t self = ctx->x[19];
  const Thumb t = thumb_of(frame, ctx, self, frame.local(0));
  JobsMenuScrollBar* b = scroll_bar(self);
  const MenuItem* m = item(self);
  bool moved = false;
  int32_t next = 0;
  if (b->thumb_dragging != 0) {
    const float dy = m->cur_point.y - m->start_point.y;
    if (dy != 0.0f) {
      // With range 40 and travel 80, a finger 20 below its start adds 20 * 40 / 80 = 10 to the
      // position saved at the press.
      next = arm::add(b->drag_start_position, drag_delta(dy, b->range, t.travel));
      moved = true;
    }
  } else if (b->range >= 1 && b->page_size >= 1) {
    // Paging compares the current point with a thumb worked out anew on each call, so it stops
    // once the thumb lies under the finger. A range or page below 1 leaves nothing to page
    // through.
    const float y = guest_read<vector2>(ctx->x[20]).y;
    if (y < static_cast<float>(t.pos)) {
      next = arm::sub(b->position, b->page_size);
      moved = true;
    } else if (y > static_cast<float>(arm::add(t.pos, t.length))) {
      next = arm::add(b->position, b->page_size);
      moved = true;
    }
  }
  // Paging on from 35 with a page of 10 and a range of 40 gives 45, which is held at 40. The lower
  // bound is applied last, so the result is never negative.
  if (moved) b->position = std::max(0, std::min(b->range, next));
  if (b->target != 0) {
    MenuItem* target = item(b->target);
    // The velocity is cleared together with the offset so that scrolling already under way on the
    // target does not compete with the bar.
    target->scroll_velocity = {0.0f, 0.0f};
    // The signs are opposite: position 30 is a scroll offset of -30. Update converts back the same
    // way.
    target->scroll_offset.y = -static_cast<float>(b->position);
  }
  // The base TouchMove can mark the item as dragging once the finger has moved far enough. The bar
  // clears that and relies on thumb_dragging alone.
  item(self)->dragging = 0;
}

GUEST_NAMED(JobsMenuScrollBar_TouchUp, "JobsMenuScrollBar::TouchUp(vector2&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(MenuItem_TouchUp);
  scroll_bar(ctx->x[19])->thumb_dragging = 0;
}

// This and TouchLeave need no frame of their own: the registers are passed on as they came, so the
// base method gets the same item and point.
GUEST_NAMED(JobsMenuScrollBar_TouchEnter, "JobsMenuScrollBar::TouchEnter(vector2&)") { MenuItem_TouchEnter(ctx, 0); }
GUEST_NAMED(JobsMenuScrollBar_TouchLeave, "JobsMenuScrollBar::TouchLeave(vector2&)") { MenuItem_TouchLeave(ctx, 0); }

// The position follows scrolling done on the target by other means.
GUEST_NAMED(JobsMenuScrollBar_Update, "JobsMenuScrollBar::Update()") {
  JobsMenuScrollBar* b = scroll_bar(guest_pointer(ctx, 0));
  if (b->target == 0) return;
  // An offset of -30.7 becomes position 30. An offset above 0, where the target is pulled past its
  // start, comes out negative and is held at 0 by the next line.
  const int32_t at = arm::f2i(-item(b->target)->scroll_offset.y);
  b->position = std::max(0, std::min(b->range, at));
}

GUEST_FUNCTION(JobsMenuScrollBar_Draw, 0x4187e4, "JobsMenuScrollBar::Draw(KelGraphics3D&)") {
  // The hook runs before the arguments are read from x0 and x1, so it sees them as the caller set
  // them.
  HOOK_ENTRY(ctx, ctrlui_draw_hook, kOffset);
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kOffset, 16);
  const JobsMenuScrollBar* b = scroll_bar(self);
  call_args_stack(
      frame, ctx, GameClass_DrawScrollBar,
      {game_address(), g, w32(b->position), w32(b->range), w32(b->page_size), 0, 0, w32(arm::f2i(item(self)->h))},
      {160});
}

// w1 range, w2 thumb length, w3..w6 x, y, w, h.
GUEST_NAMED(JobsMenuHolizontalBar_ctor, "JobsMenuHolizontalBar::JobsMenuHolizontalBar(int, int, int, int, int, int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t range = guest_int(ctx, 1), length = guest_int(ctx, 2);
  const int32_t x = guest_int(ctx, 3), y = guest_int(ctx, 4), w = guest_int(ctx, 5), h = guest_int(ctx, 6);
  GuestFrame frame(ctx, kPlace, 16);
  construct_item(frame, ctx, self, UiVtable::kJobsMenuHolizontalBar);
  JobsMenuHolizontalBar* b = slider(self);
  b->thumb_dragging = 0;
  // The range is stored as given, without the lower limit that the scroll bar's constructor
  // applies; TouchMove takes single steps only from a range of 1 up.
  b->range = range;
  b->value = 0;
  b->thumb_length = length;
  set_geometry(self, x, y, w, h);
}

GUEST_NAMED(JobsMenuHolizontalBar_dtor, "JobsMenuHolizontalBar::~JobsMenuHolizontalBar()") {
  finalize_and_destroy(ctx, kPlace, UiVtable::kJobsMenuHolizontalBar);
}

GUEST_NAMED(JobsMenuHolizontalBar_delete, "JobsMenuHolizontalBar::~JobsMenuHolizontalBar() [deleting]") {
  delete_object(ctx, kPlace, JobsMenuHolizontalBar_dtor);
}

GUEST_NAMED(JobsMenuHolizontalBar_Initialize, "JobsMenuHolizontalBar::Initialize()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(MenuItem_Initialize);
  JobsMenuHolizontalBar* b = slider(ctx->x[19]);
  // thumb_length is left alone, so the slider keeps the thumb size it was constructed with.
  b->thumb_dragging = 0;
  b->range = initial_word(0);
  b->value = initial_word(1);
}

GUEST_NAMED(JobsMenuHolizontalBar_Finalize, "JobsMenuHolizontalBar::Finalize()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(MenuItem_Finalize);
}

// A press on the thumb, its x extent grown by the horizontal touch margin,
// starts a drag; presses beside it are left to TouchMove's steps.
GUEST_FUNCTION(JobsMenuHolizontalBar_TouchDown, 0x4189b0, "JobsMenuHolizontalBar::TouchDown(vector2&)") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  frame.call(MenuItem_TouchDown);
  const uint64_t self = ctx->x[19];
  JobsMenuHolizontalBar* b = slider(self);
  const SliderThumb t = slider_thumb(self);
  const float margin = item(self)->touch_margin.x, x = guest_read<vector2>(ctx->x[20]).x;
  // With x 80, a thumb of 40 and a margin of 6, presses from 82 - 6 = 76 to 82 + 40 + 6 = 128 take
  // hold of the thumb, both ends included.
  const float left = static_cast<float>(arm::add(t.x, 2)) - margin;
  const float right = static_cast<float>(arm::add(arm::add(t.x, 2), b->thumb_length)) + margin;
  if (left <= x && x <= right) {
    b->thumb_dragging = 1;
    b->drag_start_value = b->value;
  }
}

// The thumb follows the finger; a finger beside it steps the value by one
// per call.
GUEST_NAMED(JobsMenuHolizontalBar_TouchMove, "JobsMenuHolizontalBar::TouchMove(vector2&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  frame.call(MenuItem_TouchMove);
  const uint64_t self = ctx->x[19];
  JobsMenuHolizontalBar* b = slider(self);
  const SliderThumb t = slider_thumb(self);
  const MenuItem* m = item(self);
  bool moved = false;
  int32_t next = 0;
  if (b->thumb_dragging != 0) {
    const float dx = m->cur_point.x - m->start_point.x;
    if (dx != 0.0f) {
      // Starting at value 5 with range 10 and travel 160, a finger 40 to the left gives -2.5,
      // truncated to -2, so the value becomes 3.
      next = arm::add(b->drag_start_value, drag_delta(dx, b->range, t.travel));
      moved = true;
    }
  } else if (b->range >= 1) {
    // The touch margin is not applied here. The thumb is placed again from the value on each call,
    // so the steps end when it lies under the finger.
    const float x = guest_read<vector2>(ctx->x[20]).x;
    const int32_t left = arm::add(t.x, 2);
    if (x < static_cast<float>(left)) {
      next = arm::sub(b->value, 1);
      moved = true;
    } else if (x > static_cast<float>(arm::add(left, b->thumb_length))) {
      next = arm::add(b->value, 1);
      moved = true;
    }
  }
  // A step below 0 or beyond the range is held at the end. Should the range be negative, the value
  // becomes 0, because the lower bound is applied last.
  if (moved) b->value = std::max(0, std::min(b->range, next));
  item(self)->dragging = 0;
}

// The end of a thumb drag is reported as (1, id, 0).
GUEST_NAMED(JobsMenuHolizontalBar_TouchUp, "JobsMenuHolizontalBar::TouchUp(vector2&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(MenuItem_TouchUp);
  const uint64_t self = ctx->x[19];
  const MenuItem* m = item(self);
  // The flag is tested before it is cleared below, so steps made beside the thumb report nothing,
  // and neither does a slider without an owner. The widget clears its result at the start of its
  // next update, so the report has to be read before then.
  if (slider(self)->thumb_dragging != 0 && m->owner != 0)
    call_args(frame, ctx, MenuWidget_SetResultParam, {m->owner, 1, w32(m->id), 0});
  slider(self)->thumb_dragging = 0;
}

GUEST_NAMED(JobsMenuHolizontalBar_TouchEnter, "JobsMenuHolizontalBar::TouchEnter(vector2&)") {
  MenuItem_TouchEnter(ctx, 0);
}
GUEST_NAMED(JobsMenuHolizontalBar_TouchLeave, "JobsMenuHolizontalBar::TouchLeave(vector2&)") {
  MenuItem_TouchLeave(ctx, 0);
}

// The base Update is not called either: the slider has no target to follow, and its steps are made
// in TouchMove.
GUEST_NAMED(JobsMenuHolizontalBar_Update, "JobsMenuHolizontalBar::Update()") {}

// x19 the graphics object, x20 the bar (the track's hook reads it), x21 the
// game object.
GUEST_FUNCTION(JobsMenuHolizontalBar_Draw, 0x418b4c, "JobsMenuHolizontalBar::Draw(KelGraphics3D&)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[20] = guest_pointer(ctx, 0);
  ctx->x[19] = guest_pointer(ctx, 1);
  ctx->x[21] = game_address();
  const uint64_t g = ctx->x[19];
  const MenuItem* m = item(ctx->x[20]);
  const int32_t w = arm::f2i(m->w), h = arm::f2i(m->h);
  // FillRect takes no colour argument, so the colour must be set on the graphics object first.
  guest_ptr<KelGraphics3D>(g)->color = 0x000000FFu;
  call_args(frame, ctx, KelGraphics3D_FillRect, {g, 1, 1, w32(arm::f2i(m->w - 1.0f)), w32(arm::f2i(m->h - 1.0f))});
  call_args_stack(frame, ctx, GameClass_DrawBorderWindow, {ctx->x[21], g, 0, 0, w32(w), w32(h), 255, 0}, {0, 0});
  // The thumb's place comes from the same helper as in the touch methods, which keeps the drawn
  // thumb and the touched one together.
  const SliderThumb t = slider_thumb(ctx->x[20]);
  const int32_t inner = arm::f2i(item(ctx->x[20])->h - 4.0f);
  // The filled part runs from the border to the thumb's left edge, so its width is t.x: 80 in the
  // middle of a travel of 160, and 0 at value 0. Three of the four colours go in registers and the
  // last one on the stack.
  hooked_call(frame, ctx, KelGraphics3D_FillRect_colours,
              {g, 2, 2, w32(t.x), w32(inner), 0x00C8C8FFu, 0xFFFFFFFFu, 0x00C8C8FFu}, 0xFFFFFFFFu, kTrackSite);
  const int32_t length = slider(ctx->x[20])->thumb_length, left = arm::add(t.x, 2);
  // The icon's position goes in the float registers, which hooked_call does not write, so it is
  // set beforehand and the hook can see it.
  guest_set_float(ctx, 0, static_cast<float>(left));
  guest_set_float(ctx, 1, 2.0f);
  hooked_call(frame, ctx, GameClass_DrawIconEx, {ctx->x[21], ctx->x[19], 179, w32(length), w32(inner), 9, 0, 255},
              0xFFFFFFFFu, kThumbSite);
  // The frame is drawn after the icon and over the same rectangle, this time with its corner
  // passed as integers.
  hooked_call(frame, ctx, GameClass_DrawWindowFrame,
              {ctx->x[21], ctx->x[19], 171, w32(left), 2, w32(length), w32(inner), 255}, 0xFFFFFFFFu, kThumbFrameSite);
}

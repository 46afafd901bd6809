// JobsMenuListControl, the game's scrolling list of text entries: a grid of
// equal cells, each a bordered window with an optional icon, a text and a
// count; a selected entry, three selection modes, drag scrolling with a
// fling after the release, an animated scroll that brings an entry into
// view, and the pull gesture. Decisions go to the owning widget as
// (1, id, entry).
//
// Numbers follow the game's processor: float to int truncates and
// saturates, NaN gives 0, an integer division by 0 gives 0 and a remainder
// by 0 the dividend, so a cell of width or height 0 keeps the range, the
// mapping and the drawing defined.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "game/math/math_helpers.guest.h"
#include "game/math/rect.guest.h"
#include "game/math/vectors.guest.h"
#include "game/ui/list_calls.h"
#include "game/ui/list_control.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_calls.h"
#include "game/ui/ui_provider.h"
#include "runtime/arith.h"
#include "runtime/guest_hooks.h"

namespace {

using namespace ui;
using engine::call_args;

// Hook sites of Draw: before the empty and the filled cells' windows, around
// an entry's text (before the one-line text, after the text step, before and
// after the wrapped text), at the cursor decision and before the two arrows.
constexpr uint64_t kEmptyCellSite = 0x3f4c08;
constexpr uint64_t kEntryCellSite = 0x3f4d6c;
constexpr uint64_t kLineTextSite = 0x3f4ed0;
constexpr uint64_t kTextDoneSite = 0x3f4ed4;
constexpr uint64_t kWrappedTextSite = 0x3f4edc;
constexpr uint64_t kWrappedTextDoneSite = 0x3f4ee0;
constexpr uint64_t kCursorSite = 0x3f4f8c;
constexpr uint64_t kUpArrowSite = 0x3f50b8;
constexpr uint64_t kDownArrowSite = 0x3f5118;

// Zero-extends the int for a 64-bit argument register: -1 goes out as 0x00000000FFFFFFFF, not as
// sixty-four set bits.
uint64_t w32(int32_t v) { return static_cast<uint32_t>(v); }

// The entries' construction values.
void entry_defaults(JobsMenuListItem* e) {
  // A new entry can be selected but not decided: TouchUp asks for enabled, and draw_entry greys
  // the text until it is set.
  e->enabled = 0;
  // Negative means no icon; 0 is a valid icon id, since draw_entry tests for >= 0.
  e->icon_id = -1;
  e->message = 0;
  e->user_value = -1;
  e->count = -1;
}

// Every entry's message freed, last to first, each entry reset, the array
// freed.
void destroy_entries(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // The list owns both the array and the messages, so each message has to come from the game's
  // heap. The walk trusts item_count, which must match the length of the array.
  const uint64_t items = list(self)->items;
  if (items == 0) return;
  for (int32_t k = list(self)->item_count - 1; k >= 0; --k) {
    const uint64_t e = items + 24ull * static_cast<uint64_t>(k);
    if (list_entry(e)->message != 0) engine::call_game_free(frame, ctx, list_entry(e)->message);
    entry_defaults(list_entry(e));
  }
  engine::call_delete_array(frame, ctx, items);
  // item_count keeps its old value here. Create and Release both run the Initialize slot straight
  // afterwards, and that is where the count goes to 0.
  list(self)->items = 0;
}

// The lowest offset on each axis; offsets run from it up to 0. With cells 40 high, 5 rows and a
// view of height 100, y is (2.5 - 5) * 40 - 4 = -104, the 4 making up for the inset of 2 at top
// and bottom. Content that fits gives a positive value, cut to 0. A cell size of 0 leads to NaN,
// which f2i turns into 0, so that axis does not scroll.
vector2 scroll_min(const JobsMenuListControl* l) {
  const MenuItem* m = item(guest_addr(l));
  const float cw = l->cell_width, ch = l->cell_height;
  const int32_t x = std::min(0, arm::f2i((m->w / cw - static_cast<float>(l->column_count)) * cw));
  const int32_t y = std::min(0, arm::f2i((m->h / ch - static_cast<float>(l->row_count)) * ch - 4.0f));
  return {static_cast<float>(x), static_cast<float>(y)};
}

// Gives 0 while the app or the game object does not exist, so Initialize and Update can run before
// then. Draw derives the blinking of the arrows from this count.
int32_t step_counter() {
  return app_address() != 0 && game_address() != 0 ? static_cast<int32_t>(game_object()->main_func_count) : 0;
}

// CalcTouchIndex(p, inside) with the flag in the local at `inside`.
int32_t touch_index(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t p, uint64_t inside) {
  // The flag comes back as one byte at `inside`, so the caller has to reserve a local in its frame
  // and read it after the call.
  guest_set_pointer(ctx, 0, self);
  guest_set_pointer(ctx, 1, p);
  guest_set_pointer(ctx, 2, inside);
  frame.call(JobsMenuListControl_CalcTouchIndex);
  return guest_int(ctx, 0);
}

// One axis of the animated scroll: a quarter of the way, 8 to 48 units a
// step, landing exactly.
float auto_scroll_axis(GuestFrame& frame, GuestContext* ctx, float offset, float target) {
  // From 0 to -200 a quarter would be 50, so the step is held to 48; with 20 left a quarter is 5,
  // raised to 8; with 6 left the step of 8 exceeds the rest and the target itself is returned.
  // That exact landing is what lets Update compare floats for equality to end the animation.
  if (target == offset) return offset;
  const float distance = std::fabs(target - offset);
  const float step = std::max(8.0f, std::min(distance * 0.25f, 48.0f));
  if (step > distance) return target;
  guest_set_float(ctx, 0, offset);
  guest_set_float(ctx, 1, target);
  guest_set_float(ctx, 2, step);
  frame.call(MoveValue);
  return guest_float(ctx, 0);
}

// A bordered cell window; the hook site before it sees the call's registers
// (x2 the cell's x) and may change them.
void draw_cell(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t site, int32_t x, int32_t y, int32_t w,
               int32_t h, int32_t style, uint32_t highlight) {
  // Needs the graphics object in x21, which Draw puts there. The arguments are in the registers
  // before the hook runs, so what the hook changes is what the window call receives.
  const uint64_t regs[8] = {gc, ctx->x[21], w32(x), w32(y), w32(w), w32(h), 160, w32(style)};
  for (int k = 0; k < 8; ++k) guest_set_pointer(ctx, k, regs[k]);
  HOOK_OBSERVE(ctx, ctrlui_hook, site);
  // The ninth and tenth arguments go on the stack. sp moves only after the hook, so the hook still
  // sees Draw's own frame, and it moves by 16 to keep the alignment the platform demands.
  ctx->sp -= 16;
  guest_write<uint64_t>(ctx->sp, 0);
  guest_write<uint64_t>(ctx->sp + 8, highlight);
  frame.call(GameClass_DrawBorderWindow);
  ctx->sp += 16;
}

// An arrow icon; the hook site before it may move it (s0) or change it (x2).
void draw_arrow(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t site, int32_t icon, float x, float y,
                int32_t anchor) {
  // Integer and float arguments use separate register files, so x and y go to s0 and s1 without
  // shifting the seven integer ones.
  const uint64_t regs[7] = {gc, ctx->x[21], w32(icon), w32(anchor), 0, 160, 0xFFFFFF00u};
  for (int k = 0; k < 7; ++k) guest_set_pointer(ctx, k, regs[k]);
  guest_set_float(ctx, 0, x);
  guest_set_float(ctx, 1, y);
  HOOK_OBSERVE(ctx, ctrlui_hook, site);
  frame.call(GameClass_DrawIcon);
}

// The icon, text and count of the entry at x27 in its cell; the text hook
// sites see the text call's registers with the cell's x and width in s12
// and s14.
void draw_entry(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t icon_size, int32_t cell_x, int32_t cell_y,
                float width, int32_t align) {
  // Needs x20, x21 and x27 set by Draw. List and entry are looked up again through these registers
  // after calls into the game instead of relying on the pointers taken here.
  const JobsMenuListControl* l = list(ctx->x[20]);
  const JobsMenuListItem* e = list_entry(ctx->x[27]);
  const bool has_text = e->message != 0;
  int32_t text_x = arm::f2i(l->text_offset_x + static_cast<float>(cell_x));
  if (e->icon_id >= 0) {
    const int32_t icon = e->icon_id;
    // Cleared first so that the width added to text_x below is defined even if the size call
    // writes nothing.
    guest_write<int32_t>(icon_size, 0);
    guest_write<int32_t>(icon_size + 4, 0);
    call_args(frame, ctx, GameClass_GetIconSize, {gc, w32(icon), icon_size, icon_size + 4});
    engine::call_args_float(frame, ctx, GameClass_DrawIcon,
                            {gc, ctx->x[21], w32(icon), w32(align), 0, 255, 0xFFFFFF00u},
                            {static_cast<float>(text_x), list(ctx->x[20])->text_offset_y + static_cast<float>(cell_y)});
    // The text starts behind the icon with a gap of 8: an icon 24 wide at 42 puts the text at 74.
    text_x = arm::add(text_x, arm::add(guest_read<int32_t>(icon_size), has_text ? 8 : 0));
  }
  call_args(frame, ctx, GameClass_SetColor,
            {gc, ctx->x[21], list_entry(ctx->x[27])->enabled != 0 ? 0xFFFFFFFFu : 0x808080FFu});
  // Nothing below reads these two registers back; they are there for the text hooks. Draw lists
  // d12 and d14 among its saved registers, so its caller's values survive.
  guest_set_float(ctx, 12, static_cast<float>(cell_x));
  guest_set_float(ctx, 14, width);
  e = list_entry(ctx->x[27]);
  if (e->message != 0) {
    l = list(ctx->x[20]);
    const uint32_t y = w32(arm::f2i(l->text_offset_y + static_cast<float>(cell_y)));
    const uint64_t regs[7] = {gc, ctx->x[21], e->message, w32(text_x), y, w32(align), w32(-1)};
    for (int k = 0; k < 7; ++k) guest_set_pointer(ctx, k, regs[k]);
    // Both calls take the same seven registers, which is why they are loaded before the choice.
    // Only the wrapped text has a hook site of its own on each side.
    if (l->multi_line_text != 0) {
      HOOK_OBSERVE(ctx, enh_text_hook, kWrappedTextSite);
      frame.call(GameClass_DrawStringMultiLine);
      HOOK_OBSERVE(ctx, enh_text_hook, kWrappedTextDoneSite);
    } else {
      HOOK_OBSERVE(ctx, enh_text_hook, kLineTextSite);
      frame.call(GameClass_DrawString);
    }
  }
  // Reached for entries without a message too, and before the test of the count, so it runs once
  // for each entry that comes through here.
  HOOK_OBSERVE(ctx, enh_text_hook, kTextDoneSite);
  const int32_t count = list_entry(ctx->x[27])->count;
  // Both the default of -1 and a count of 0 show no number.
  if (count < 1) return;
  call_args(frame, ctx, GameClass_sprintf, {gc, ui_role(UiRole::kListCountFormat), w32(count)});
  // Taken from x0 at once, because the next call loads its own arguments over it.
  const uint64_t text = guest_pointer(ctx, 0);
  const float ch = list(ctx->x[20])->cell_height;
  // The number sits 32 units before the cell's right edge at half height: a cell at (2, 2) of 200
  // x 40 puts it at (170, 22).
  call_args(frame, ctx, GameClass_DrawString,
            {gc, ctx->x[21], text, w32(arm::f2i(static_cast<float>(cell_x) + width - 32.0f)),
             w32(arm::f2i(static_cast<float>(cell_y) + ch * 0.5f)), 20});
}

// The indexes [first, end) of a run of rows (or columns) of which a prefix
// lies before the view and a suffix after it, found by bisection. Without
// a positive size the order does not hold: every index is visited.
struct VisibleRange {
  int32_t first, end;
};
// Before must hold for a prefix of the indexes and after for a suffix, otherwise the bisection
// lands anywhere. For 10 rows of 40 at offset -100 in a view of 100, rows 0 and 1 end above the
// view and row 5 is the first to start past 96, so the result is [2, 5).
template <typename Before, typename After>
VisibleRange visible_range(int32_t count, float size, Before before, After after) {
  if (count < 1) return {0, 0};
  // Written as !(size > 0) so that NaN also takes this branch. The caller must repeat the
  // visibility test on each index, since the full range includes hidden ones.
  if (!(size > 0.0f) || !std::isfinite(size)) return {0, count};
  // Finds the lowest index for which pred holds, or count if there is none. The midpoint is taken
  // from the difference, so lo + hi cannot overflow.
  const auto first_where = [count](auto pred) {
    int32_t lo = 0, hi = count;
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (pred(mid))
        hi = mid;
      else
        lo = mid + 1;
    }
    return lo;
  };
  const int32_t first = first_where([&](int32_t k) { return !before(k); });
  const int32_t end = first_where([&](int32_t k) { return after(k); });
  // In a view lower than its 4-unit margin the suffix can begin before the prefix ends, for
  // instance at 7 against 9; max turns that into an empty range.
  return {first, std::max(first, end)};
}

}  // namespace

// Resets the list's settings as well as its state, but does not touch the base's id and owner.
// Since Create and Release pass through here, view, cell size, grid and select mode have to be set
// after Create.
GUEST_NAMED(JobsMenuListControl_Initialize, "JobsMenuListControl::Initialize()") {
  const uint64_t self = guest_pointer(ctx, 0);
  MenuItem* m = item(self);
  JobsMenuListControl* l = list(self);
  m->select_mode = 0;
  m->x = m->y = m->w = m->h = 0.0f;
  m->scroll_offset = {0.0f, 0.0f};
  m->scroll_velocity = {0.0f, 0.0f};
  m->start_point = {0.0f, 0.0f};
  m->cur_point = {0.0f, 0.0f};
  // The grid is independent of the number of entries: Draw and CalcTouchIndex walk rows and
  // columns, so both counts must be set for more than one entry to show.
  l->row_count = 1;
  l->column_count = 1;
  l->frame_type = 1;
  l->show_scroll_arrows = 1;
  l->show_cursor = 0;
  l->text_size = -1;
  l->header_row = 0;
  l->pull_value = -1;
  // Forgotten, not freed: Create, Release and Finalize free it first.
  l->item_count = 0;
  l->items = 0;
  l->cell_width = l->cell_height = 0.0f;
  l->text_offset_x = l->text_offset_y = 0.0f;
  l->text_align = 18;
  l->tracking = l->confirm_armed = l->drag_started = 0;
  l->owner_value = -1;
  l->owner_point = {0.0f, 0.0f};
  l->multi_line_text = 0;
  l->highlight_selected = 1;
  // Four consecutive ints of the game's data, in the order selected, touched, pressed, decided.
  const uint64_t indexes = ui_role(UiRole::kListInitialIndexes);
  l->selected_index = guest_read<int32_t>(indexes);
  l->touch_index = guest_read<int32_t>(indexes + 4);
  l->touch_down_index = guest_read<int32_t>(indexes + 8);
  l->decided_index = guest_read<int32_t>(indexes + 12);
  l->pull_enabled = 0;
  l->touch_in_cell = 0;
  // Taken here too, so that a Draw before the first Update already has a current arrow phase.
  l->step_count = step_counter();
  l->update_count = 0;
  l->auto_scrolling = 0;
  l->auto_scroll_target = {0.0f, 0.0f};
}

// A negative count (from game data or a script) makes an empty list; the
// array's size is reckoned in 64 bits.
GUEST_NAMED(JobsMenuListControl_Create, "JobsMenuListControl::Create(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Clamped and kept in a saved register before the calls below overwrite the argument registers.
  ctx->x[20] = static_cast<uint32_t>(std::max(0, guest_int(ctx, 1)));
  // Must come before Initialize, which sets items to 0 without freeing and would leak the old
  // array and its messages.
  destroy_entries(frame, ctx, ctx->x[19]);
  call_slot(frame, ctx, ctx->x[19], kSlotInitialize);
  const int32_t n = static_cast<int32_t>(ctx->x[20]);
  // Set after Initialize, which would zero it again. A count of 0 still requests an array, of zero
  // bytes.
  list(ctx->x[19])->item_count = n;
  const uint64_t items = engine::call_new_array(frame, ctx, 24ull * static_cast<uint64_t>(n));
  for (int32_t k = 0; k < n; ++k) entry_defaults(list_entry(items + 24ull * static_cast<uint64_t>(k)));
  list(ctx->x[19])->items = items;
}

// Leaves the list as Initialize does, ready for another Create. A second Release finds no array
// and only initializes again.
GUEST_NAMED(JobsMenuListControl_Release, "JobsMenuListControl::Release()") {
  release_list(ctx, kPlace, destroy_entries);
}

GUEST_NAMED(JobsMenuListControl_Finalize, "JobsMenuListControl::Finalize()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(JobsMenuListControl_Release);
}

// The scroll offset is not adjusted to the new view here; the next Update without a touch clamps
// it to the new range.
GUEST_NAMED(JobsMenuListControl_SetSize, "JobsMenuListControl::SetSize(int, int, int, int)") {
  set_view_from_ints(ctx);
}

GUEST_NAMED(JobsMenuListControl_CalcScrollMin, "JobsMenuListControl::CalcScrollMin()") {
  const vector2 v = scroll_min(list(guest_pointer(ctx, 0)));
  guest_return_vector(ctx, v.x, v.y);
}

GUEST_NAMED(JobsMenuListControl_CalcScrollMinX, "JobsMenuListControl::CalcScrollMinX()") {
  guest_return_float(ctx, scroll_min(list(guest_pointer(ctx, 0))).x);
}

GUEST_NAMED(JobsMenuListControl_CalcScrollMinY, "JobsMenuListControl::CalcScrollMinY()") {
  guest_return_float(ctx, scroll_min(list(guest_pointer(ctx, 0))).y);
}

// Ends an animated scroll, which would otherwise pull the offset back to its target on the next
// Update. The fling velocity stays, so a running fling goes on from the new place.
GUEST_NAMED(JobsMenuListControl_SetScrollOffset, "JobsMenuListControl::SetScrollOffset(vector2&)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const vector2 p = guest_read<vector2>(guest_pointer(ctx, 1));
  const vector2 low = scroll_min(list(self));
  item(self)->scroll_offset.x = clamp_offset(low.x, p.x);
  list(self)->auto_scrolling = 0;
  item(self)->scroll_offset.y = clamp_offset(low.y, p.y);
}

// Puts the entry's cell at the view's top left as far as the range allows, at once and without
// sound. An id outside the entries changes nothing, the selection included.
GUEST_NAMED(JobsMenuListControl_SetFirstSelectID, "JobsMenuListControl::SetFirstSelectID(int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  const int32_t id = static_cast<int32_t>(ctx->x[20]);
  if (id < 0 || id >= list(ctx->x[19])->item_count) return;
  const JobsMenuListControl* l = list(ctx->x[19]);
  // Rows are reckoned here by how many cells fit the view's width, not by column_count. With a
  // view of 200 and cells of 100 x 40, per_row is 2, so id 5 is column 1, row 2 and asks for the
  // offset (-100, -80).
  const float per_row = item(ctx->x[19])->w / l->cell_width;
  const int32_t visible = arm::f2i(per_row);
  const int32_t column = visible == 0 ? id : arm::rem(id, visible);
  const int32_t row = arm::f2i(static_cast<float>(id) / per_row);
  const uint64_t p = frame.local(0);
  guest_write<vector2>(p, vector2{static_cast<float>(arm::neg(column)) * l->cell_width,
                                  static_cast<float>(arm::neg(row)) * l->cell_height});
  // The offset is passed by address, so it lives in a frame local. Going through the slot applies
  // the clamp and stops any animated scroll.
  guest_set_pointer(ctx, 1, p);
  call_slot(frame, ctx, ctx->x[19], kSlotSetScrollOffset);
  list(ctx->x[19])->selected_index = static_cast<int32_t>(ctx->x[20]);
}

// Called by the pad UI too.
GUEST_FUNCTION(JobsMenuListControl_SetViewEnableItemID, 0x3f5344, "JobsMenuListControl::SetViewEnableItemID(int)") {
  // Only sets a target; Update does the moving, and the selection stays as it is. For cells 40
  // high in one column, entry 4 at offset 0 spans 160 to 200. In a view of height 100 the target
  // becomes 0 + (96 - 200) = -104. An entry already in view keeps the current offset as target.
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t id = guest_int(ctx, 1);
  JobsMenuListControl* l = list(self);
  MenuItem* m = item(self);
  if (id < 0 || id >= l->item_count) return;
  const vector2 low = scroll_min(l);
  // A column count of 0 gives row 0 and the whole id as the column, by the division rule of this
  // file.
  const int32_t row = arm::div(id, l->column_count);
  const int32_t column = arm::sub(id, arm::mul(row, l->column_count));
  const float left = static_cast<float>(column) * l->cell_width + m->scroll_offset.x;
  const float top = static_cast<float>(row) * l->cell_height + m->scroll_offset.y;
  float nx = m->scroll_offset.x, ny = m->scroll_offset.y;
  if (left < 0.0f)
    nx = m->scroll_offset.x - left;
  else if (left + l->cell_width > m->w - 4.0f)
    nx = m->scroll_offset.x + ((m->w - 4.0f) - (left + l->cell_width));
  if (top < 0.0f)
    ny = m->scroll_offset.y - top;
  else if (top + l->cell_height > m->h)
    ny = m->scroll_offset.y + ((m->h - 4.0f) - (top + l->cell_height));
  l->auto_scrolling = 1;
  l->auto_scroll_target = {clamp_offset(low.x, nx), clamp_offset(low.y, ny)};
  // Update applies velocity and animation in the same step, so a fling left running would push
  // against the animated scroll.
  m->scroll_velocity = {0.0f, 0.0f};
}

// The entry under p (relative to the view), or -1; *inside whether p lies in
// the cell's inner area, 1 or 2 units in from its border.
GUEST_NAMED(JobsMenuListControl_CalcTouchIndex, "JobsMenuListControl::CalcTouchIndex(vector2&, bool&)") {
  const uint64_t self = guest_pointer(ctx, 0), inside = guest_pointer(ctx, 2);
  const vector2 p = guest_read<vector2>(guest_pointer(ctx, 1));
  const JobsMenuListControl* l = list(self);
  const MenuItem* m = item(self);
  // From view to content coordinates: scrolled by -100, a point at 30 lies at 130 in the content.
  const vector2 c{p.x - m->scroll_offset.x, p.y - m->scroll_offset.y};
  // Cleared before the early returns, so a result of -1 comes with the flag at 0.
  guest_write<uint8_t>(inside, 0);
  // Truncation goes toward zero, so a point less than one cell before the grid still gives column
  // 0. The inner-area test then fails for it, because its remainder is negative.
  const int32_t column = arm::f2i(c.x / l->cell_width);
  if (column < 0 || column >= l->column_count) return guest_return_int(ctx, -1);
  const int32_t row = arm::f2i(c.y / l->cell_height);
  if (row < 0 || row >= l->row_count) return guest_return_int(ctx, -1);
  // Checked against the grid only, not against item_count: the index may name an empty cell, and
  // callers must test it before reading an entry.
  int32_t index = arm::add(arm::mul(row, l->column_count), column), span = 1;
  // The header makes one cell of the whole top row, so each of its columns answers 0 and the inner
  // area is measured over the full width.
  if (l->header_row != 0 && index < l->column_count) {
    index = 0;
    span = l->column_count;
  }
  const float width = l->cell_width * static_cast<float>(span), ch = l->cell_height;
  // The margin is 2 from a width of 48 up and 1 below that; vertically the change comes at a
  // height of 32.
  const int32_t mx = std::max(std::min(arm::f2i(width / 24.0f), 2), 1);
  const int32_t my = std::max(std::min(arm::f2i(ch * 0.0625f), 2), 1);
  // The 2 taken off matches the 2 units by which Draw shifts the cells. With cells 100 wide, 105
  // gives 3 and is inside; 103 gives 1 and 101 gives 99, both in the border.
  const int32_t ox = arm::rem(arm::f2i(c.x - 2.0f), arm::f2i(width));
  const int32_t oy = arm::rem(arm::f2i(c.y - 2.0f), arm::f2i(ch));
  const bool in = mx <= ox && static_cast<float>(ox) <= width - static_cast<float>(mx) && my <= oy &&
                  static_cast<float>(oy) <= ch - static_cast<float>(my);
  guest_write<uint8_t>(inside, in ? 1 : 0);
  guest_return_int(ctx, index);
}

// Drops the touch state and any fling but keeps the selection, the scroll offset and an animated
// scroll in progress.
GUEST_NAMED(JobsMenuListControl_Enter, "JobsMenuListControl::Enter()") {
  const uint64_t self = guest_pointer(ctx, 0);
  JobsMenuListControl* l = list(self);
  MenuItem* m = item(self);
  l->tracking = l->confirm_armed = l->drag_started = 0;
  l->touch_index = 0;
  l->touch_down_index = 0;
  l->decided_index = -1;
  m->start_point = m->cur_point = {0.0f, 0.0f};
  m->scroll_velocity = {0.0f, 0.0f};
  l->touch_in_cell = 0;
}

// The pad UI tells the list class by this slot's address.
GUEST_FUNCTION(JobsMenuListControl_TouchDown, 0x3f4278, "JobsMenuListControl::TouchDown(vector2&)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t inside = frame.local(0);
  // Kept in a host variable because the index call below overwrites the register that held the
  // answer.
  const bool in_view = in_inset_view(frame, ctx, ctx->x[19], ctx->x[20]);
  const int32_t index = touch_index(frame, ctx, ctx->x[19], ctx->x[20], inside);
  JobsMenuListControl* l = list(ctx->x[19]);
  l->touch_index = index;
  // Touching the list stops a fling, even when the point lies outside the inset view.
  item(ctx->x[19])->scroll_velocity = {0.0f, 0.0f};
  l->touch_in_cell = guest_read<uint8_t>(inside);
  if (in_view) {
    l->drag_started = 0;
    // TouchMove ignores the touch and TouchUp only runs the base unless this is set, so a press in
    // the 2-unit margin of the view neither drags nor decides.
    l->tracking = 1;
    l->confirm_armed = 0;
    // Arming compares with the selection from before this press, so it has to precede the
    // assignment further down. Otherwise a first tap in mode 1 would find its own entry already
    // selected and decide it. Mode 0 arms on each press inside the view.
    const int32_t mode = item(ctx->x[19])->select_mode;
    if (mode == 0)
      l->confirm_armed = 1;
    else if (mode == 1 || mode == 2)
      l->confirm_armed = index >= 0 && index == l->selected_index ? 1 : 0;
    l->touch_down_index = index;
    // Modes 0 and 1 select at the press. Mode 2 leaves the selection alone and only notes
    // touch_down_index, which TouchUp turns into a selection.
    if (index >= 0 && mode != 2) {
      l->selected_index = index;
      request_sound(frame, ctx, 1);
    }
    item(ctx->x[19])->cur_point = guest_read<vector2>(ctx->x[20]);
  }
  list(ctx->x[19])->auto_scrolling = 0;
  call_base_touch(frame, ctx, MenuItem_TouchDown, ctx->x[19], ctx->x[20]);
}

GUEST_NAMED(JobsMenuListControl_TouchMove, "JobsMenuListControl::TouchMove(vector2&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  if (list(ctx->x[19])->tracking == 0) return;
  const vector2 p = guest_read<vector2>(ctx->x[20]);
  if (list(ctx->x[19])->drag_started == 0) {
    // The move that reaches 18 units only sets the flag and leaves cur_point at the press. The
    // next move therefore scrolls by the whole way since then: press at 80, start at 60, move to
    // 20 gives -60.
    if (drag_distance_reached(frame, ctx, ctx->x[19], ctx->x[20], frame.local(0))) list(ctx->x[19])->drag_started = 1;
    return;
  }
  const vector2 low = scroll_min(list(ctx->x[19]));
  const int32_t index = touch_index(frame, ctx, ctx->x[19], ctx->x[20], frame.local(8));
  JobsMenuListControl* l = list(ctx->x[19]);
  MenuItem* m = item(ctx->x[19]);
  // The inner-area flag of this call stays in the local; touch_in_cell keeps its value from the
  // press.
  l->touch_index = index;
  const vector2 d{p.x - m->cur_point.x, p.y - m->cur_point.y};
  if (d.x != 0.0f || d.y != 0.0f) {
    m->scroll_offset.x = clamp_offset(low.x, m->scroll_offset.x + d.x);
    m->scroll_offset.y = clamp_offset(low.y, m->scroll_offset.y + d.y);
    l->confirm_armed = 0;
  }
  // The last move's distance becomes the speed from which Update continues once the touch is over;
  // a last move without distance leaves no fling.
  m->scroll_velocity = d;
  m->cur_point = p;
  // The pull gesture: one row down since the press reports and ends the touch.
  if (l->pull_enabled != 0 && p.y - m->start_point.y >= l->cell_height) {
    // Measured from the press and not from the previous move, so several small moves add up to the
    // one row. Without an owner the report is dropped, but the touch still ends.
    if (m->owner != 0) call_args(frame, ctx, MenuWidget_SetResultParam, {m->owner, 1, w32(m->id), w32(l->pull_value)});
    request_sound(frame, ctx, 1);
    // The calls above may have replaced x1, so the point is loaded again. drag_started is set by
    // now, so TouchUp decides no entry. It clears tracking and pull_enabled, and further moves of
    // this touch are ignored.
    guest_set_pointer(ctx, 1, ctx->x[20]);
    call_slot(frame, ctx, ctx->x[19], kSlotTouchUp);
  }
}

GUEST_NAMED(JobsMenuListControl_TouchUp, "JobsMenuListControl::TouchUp(vector2&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  if (list(ctx->x[19])->tracking != 0) {
    JobsMenuListControl* l = list(ctx->x[19]);
    const MenuItem* m = item(ctx->x[19]);
    // A dragged touch neither selects nor decides. Below the drag distance touch_index is not
    // updated, so a finger that slips a little still counts for the pressed entry.
    if (l->drag_started == 0) {
      const int32_t selected = l->selected_index, down = l->touch_down_index;
      if (m->select_mode == 2 && down >= 0 && selected != down) {
        // In mode 2 the first tap on an entry ends here with the selection; deciding takes another
        // tap on it, which TouchDown arms.
        l->selected_index = down;
        request_sound(frame, ctx, 1);
      } else if (l->confirm_armed != 0 && selected >= 0 && l->touch_index == selected && selected < l->item_count &&
                 list_entry(l->items + 24ull * static_cast<uint64_t>(selected))->enabled != 0 &&
                 l->touch_in_cell != 0) {
        // Reached only for an armed, enabled entry pressed in its inner area. The test against
        // item_count comes before the entry is read, because an empty cell can be selected too.
        if (m->owner != 0) call_args(frame, ctx, MenuWidget_SetResultParam, {m->owner, 1, w32(m->id), w32(selected)});
        l = list(ctx->x[19]);
        l->decided_index = l->selected_index;
        // Modes 0 and 1 already sounded at the press; mode 2 was silent then, so its sound comes
        // with the decision.
        if (item(ctx->x[19])->select_mode == 2) request_sound(frame, ctx, 1);
      }
    }
    l = list(ctx->x[19]);
    l->tracking = l->confirm_armed = l->drag_started = 0;
    // Cleared at each tracked release, so the pull gesture has to be enabled anew for the next
    // touch.
    l->pull_enabled = 0;
    l->touch_in_cell = 0;
  }
  call_base_touch(frame, ctx, MenuItem_TouchUp, ctx->x[19], ctx->x[20]);
}

// Sliding onto or off the list changes nothing through these two slots; a drag goes on until
// TouchUp ends it.
GUEST_NAMED(JobsMenuListControl_TouchEnter, "JobsMenuListControl::TouchEnter(vector2&)") {}

GUEST_NAMED(JobsMenuListControl_TouchLeave, "JobsMenuListControl::TouchLeave(vector2&)") {}

GUEST_NAMED(JobsMenuListControl_Update, "JobsMenuListControl::Update()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  JobsMenuListControl* l = list(ctx->x[19]);
  MenuItem* m = item(ctx->x[19]);
  // Both counters advance before the early return, so the cursor and the arrows keep moving while
  // the list is touched.
  l->update_count = arm::add(l->update_count, 1);
  l->step_count = step_counter();
  if (m->touch_inside != 0 || l->tracking != 0) return;
  const vector2 low = scroll_min(l);
  // Clamps even at speed 0, which brings the offset back into range after the grid or the view has
  // changed.
  m->scroll_offset.x = clamp_offset(low.x, m->scroll_offset.x + m->scroll_velocity.x);
  m->scroll_offset.y = clamp_offset(low.y, m->scroll_offset.y + m->scroll_velocity.y);
  m->scroll_velocity = {fling_decay(m->scroll_velocity.x), fling_decay(m->scroll_velocity.y)};
  if (l->auto_scrolling == 0) return;
  const float x = auto_scroll_axis(frame, ctx, m->scroll_offset.x, l->auto_scroll_target.x);
  item(ctx->x[19])->scroll_offset.x = x;
  const float y =
      auto_scroll_axis(frame, ctx, item(ctx->x[19])->scroll_offset.y, list(ctx->x[19])->auto_scroll_target.y);
  // MoveValue ran in between, so the pointers are fetched again before the new offset is stored.
  m = item(ctx->x[19]);
  l = list(ctx->x[19]);
  m->scroll_offset.y = y;
  // Both axes must have arrived; one that is there already returns its offset unchanged while the
  // other catches up.
  if (m->scroll_offset.x == l->auto_scroll_target.x && m->scroll_offset.y == l->auto_scroll_target.y)
    l->auto_scrolling = 0;
}

// x20 the list, x21 the graphics object, x24 the cursor's row, x27 the entry
// being drawn, s12 and s14 its cell's x and width; the cursor's column in
// the word at sp + 0x40, the icon size above it.
GUEST_FUNCTION(JobsMenuListControl_Draw, 0x3f4980, "JobsMenuListControl::Draw(KelGraphics3D&)") {
  HOOK_OBSERVE(ctx, ctrlui_hook, kOffset);
  // The saved registers are the ones Draw lends to its hooks. Frame size and save list also fix
  // where local(0) lies, and the hooks expect the column at sp + 0x40, so a change here must keep
  // that offset.
  GuestFrame frame(ctx, kOffset, 16 + 48 + 16, GuestSaves{}.x(20, 21, 24, 27).d(12, 14));
  const uint64_t column_word = frame.local(0), icon_size = frame.local(8);
  ctx->x[20] = guest_pointer(ctx, 0);
  ctx->x[21] = guest_pointer(ctx, 1);
  const uint64_t gc = game_address();
  const float min_y = scroll_min(list(ctx->x[20])).y;
  const MenuItem* m = item(ctx->x[20]);
  const int32_t vw = arm::f2i(m->w), vh = arm::f2i(m->h);
  // Any other type draws no frame. The frame comes before the scissor so that the inset does not
  // cut its border.
  const int32_t frame_type = list(ctx->x[20])->frame_type;
  if (frame_type == 1) {
    call_args(frame, ctx, GameClass_DrawWindow, {gc, ctx->x[21], 0, 0, w32(vw), w32(vh), 160});
  } else if (frame_type == 2) {
    engine::call_args_stack(frame, ctx, GameClass_DrawWindowFrame, {gc, ctx->x[21], 20, 0, 0, w32(vw), w32(vh), 160},
                            {0xFFFFFF00u});
  }
  m = item(ctx->x[20]);
  // The scissor takes the view's own position, while the windows and cells are drawn relative to
  // the view's origin.
  call_args(frame, ctx, KelGraphics3D_SetScissor,
            {ctx->x[21], w32(arm::f2i(m->x + 2.0f)), w32(arm::f2i(m->y + 2.0f)), w32(arm::f2i(m->w - 4.0f)),
             w32(arm::f2i(m->h - 4.0f))});
  const uint64_t font = guest_ptr<KelGraphics3D>(ctx->x[21])->font;
  int32_t old_size = 0;
  bool size_changed = false;
  if (font != 0) {
    // Remembered as a whole number and put back after the cells; a text_size below 1 leaves the
    // font as it is.
    old_size = arm::f2i(guest_ptr<KelFont>(font)->current_size);
    const int32_t size = list(ctx->x[20])->text_size;
    if (size >= 1) {
      call_args(frame, ctx, KelFont_SetSize, {font, w32(size), 0});
      size_changed = true;
    }
  }
  // Row and column stay -1 when the selected entry is not among the cells drawn, unless the cursor
  // hook chooses another cell.
  ctx->x[24] = w32(-1);
  guest_write<int32_t>(column_word, -1);
  const int32_t rows = list(ctx->x[20])->row_count, columns = list(ctx->x[20])->column_count;
  // Rows and columns lie in increasing order when the cells have a size:
  // only the visible ones are visited.
  const auto row_top = [&](int32_t r) {
    const JobsMenuListControl* l = list(ctx->x[20]);
    // Truncated like the drawn positions, so that the culling and the cells agree on whole units.
    return std::trunc(static_cast<float>(r) * l->cell_height + item(ctx->x[20])->scroll_offset.y);
  };
  const auto cell_left = [&](int32_t c) {
    const JobsMenuListControl* l = list(ctx->x[20]);
    return std::trunc(static_cast<float>(c) * l->cell_width + item(ctx->x[20])->scroll_offset.x);
  };
  const float ch0 = list(ctx->x[20])->cell_height, cw0 = list(ctx->x[20])->cell_width;
  const VisibleRange row_range = visible_range(
      rows, ch0, [&](int32_t r) { return row_top(r) + list(ctx->x[20])->cell_height < 0.0f; },
      [&](int32_t r) { return row_top(r) > item(ctx->x[20])->h - 4.0f; });
  const VisibleRange column_range = visible_range(
      columns, cw0, [&](int32_t c) { return cell_left(c) + list(ctx->x[20])->cell_width < 0.0f; },
      [&](int32_t c) { return cell_left(c) > item(ctx->x[20])->w - 4.0f; });
  for (int32_t r = row_range.first; r < row_range.end; ++r) {
    const float top = row_top(r);
    // Repeated because visible_range returns all rows when the cell height is not positive and
    // finite.
    if (top + list(ctx->x[20])->cell_height < 0.0f || top > item(ctx->x[20])->h - 4.0f || columns < 1) continue;
    for (int32_t c = column_range.first; c < column_range.end; ++c) {
      const JobsMenuListControl* l = list(ctx->x[20]);
      m = item(ctx->x[20]);
      const float left = cell_left(c);
      if (left + l->cell_width < 0.0f || left > m->w - 4.0f) continue;
      // The 2 matches the scissor's inset: row 3 with cells 40 high at offset -100 lies at 20 and
      // is drawn at 22.
      const int32_t cell_y = arm::add(arm::f2i(static_cast<float>(r) * l->cell_height + m->scroll_offset.y), 2);
      const int32_t i = arm::add(arm::mul(r, columns), c);
      float width = l->cell_width;
      int32_t align = l->text_align;
      bool header = false;
      if (l->header_row != 0) {
        // Entry 0 is widened over the top row, and the other cells of that row are skipped so that
        // they do not paint over it.
        if (i == 0) {
          header = true;
          width = static_cast<float>(columns) * l->cell_width;
          align = 18;
        } else if (i >= 1 && i < columns) {
          continue;
        }
      }
      const int32_t cell_x = arm::add(arm::f2i(static_cast<float>(c) * l->cell_width + m->scroll_offset.x), 2);
      const float ch = l->cell_height;
      const uint32_t highlight = l->highlight_selected;
      // An index past the int range counts as an empty cell, never an entry.
      if (i < 0 || i >= l->item_count) {
        // Cells beyond the entries still get their window, with style 0, so the grid looks
        // complete.
        draw_cell(frame, ctx, gc, kEmptyCellSite, cell_x, cell_y, arm::f2i(width), arm::f2i(ch), 0, highlight);
        continue;
      }
      // In mode 2 the highlight follows the pressed entry, while the cursor position below follows
      // the selected one.
      const int32_t current = m->select_mode == 2 ? l->touch_down_index : l->selected_index;
      int32_t style = 0;
      if (i == current) {
        // Style 2 marks an armed press, or a press not yet dragged in a list that does not
        // highlight its selection. Otherwise the current entry gets 1 or 0 from
        // highlight_selected.
        if (l->confirm_armed != 0 || (l->tracking != 0 && l->drag_started == 0 && l->highlight_selected == 0))
          style = 2;
        else
          style = l->highlight_selected;
      }
      if (i == l->selected_index) {
        ctx->x[24] = w32(r);
        guest_write<int32_t>(column_word, c);
      }
      draw_cell(frame, ctx, gc, kEntryCellSite, cell_x, cell_y, arm::f2i(width), arm::f2i(ch), style, highlight);
      // Set after the window, so at the entry cell's hook site x27 does not yet point to this
      // entry.
      ctx->x[27] = list(ctx->x[20])->items + 24ull * static_cast<uint64_t>(i);
      const JobsMenuListItem* e = list_entry(ctx->x[27]);
      // The header shows only its text, centred in the wide cell; icon, count and text hooks
      // belong to draw_entry and are passed over.
      if (header) {
        if (e->message != 0)
          call_args(frame, ctx, GameClass_DrawString,
                    {gc, ctx->x[21], e->message, w32(arm::f2i(static_cast<float>(cell_x) + width * 0.5f)),
                     w32(arm::f2i(static_cast<float>(cell_y) + ch * 0.5f)), 18});
        continue;
      }
      draw_entry(frame, ctx, gc, icon_size, cell_x, cell_y, width, align);
    }
  }
  if (size_changed) call_args(frame, ctx, KelFont_SetSize, {font, w32(old_size), 0});
  call_args(frame, ctx, KelGraphics3D_ResetScissor, {ctx->x[21]});
  // The cursor: the hook may show it and choose its cell.
  ctx->x[8] = list(ctx->x[20])->show_cursor;
  HOOK_OBSERVE(ctx, ctrlui_hook, kCursorSite);
  if ((ctx->x[8] & 0xff) != 0) {
    const int32_t row = static_cast<int32_t>(ctx->x[24]), column = guest_read<int32_t>(column_word);
    m = item(ctx->x[20]);
    // A second clip that begins 32 units left of the view, so the cursor can stand out beside the
    // cells.
    call_args(frame, ctx, KelGraphics3D_SetScissor,
              {ctx->x[21], w32(arm::f2i(m->x - 32.0f)), w32(arm::f2i(m->y)), w32(arm::f2i(m->w - 4.0f)),
               w32(arm::f2i(m->h))});
    const JobsMenuListControl* l = list(ctx->x[20]);
    m = item(ctx->x[20]);
    const float top = std::trunc(static_cast<float>(row) * l->cell_height + m->scroll_offset.y);
    // Vertically 16 above the middle of the row: cells 40 high and row 1 without scroll give 20 +
    // 40 - 16 = 44.
    call_args(frame, ctx, GameClass_DrawMoveCursor,
              {gc, w32(arm::f2i(static_cast<float>(column) * l->cell_width + m->scroll_offset.x)),
               w32(arm::f2i(l->cell_height * 0.5f + top - 16.0f)), w32(l->update_count)});
    call_args(frame, ctx, KelGraphics3D_ResetScissor, {ctx->x[21]});
  }
  if (list(ctx->x[20])->show_scroll_arrows == 0) return;
  // Changes every 8 steps: counts 0 to 7 give 0, 8 to 15 give 1, 16 to 23 give 0 again. The up
  // arrow alternates between icons 6 and 7, the down arrow between 4 and 5.
  const int32_t phase = arm::rem(arm::div(list(ctx->x[20])->step_count, 8), 2);
  if (item(ctx->x[20])->scroll_offset.y < 0.0f)
    draw_arrow(frame, ctx, gc, kUpArrowSite, arm::add(6, phase), item(ctx->x[20])->w * 0.5f, 0.0f, 10);
  // min_y dates from the start of Draw. At the lowest offset the two are equal and the down arrow
  // disappears.
  if (min_y < item(ctx->x[20])->scroll_offset.y)
    draw_arrow(frame, ctx, gc, kDownArrowSite, arm::add(4, phase), item(ctx->x[20])->w * 0.5f, item(ctx->x[20])->h, 34);
}

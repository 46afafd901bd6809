// The item screen's drawing (DrawItem): the tab row with its cursor, the
// two-column list of the bag's slots clipped to the scrolled area, the
// target panel, the memory screen, the help line of the state and the
// detail window of an equipment item.
//
// Bad input (the bag comes from the save): a cell whose slot id names no
// item record (640 or more) is drawn empty, and so is its help line.
#include <cstddef>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/menu/bag_slots.h"
#include "game/menu/item_draw.guest.h"
#include "game/menu/item_list.guest.h"
#include "game/menu/item_screen.guest.h"
#include "game/menu/member_screen.h"
#include "game/menu/memory_list.h"
#include "game/menu/menu_globals.h"
#include "game/menu/menu_layout.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/menu/shop_data.h"
#include "game/menu/shop_draw.guest.h"
#include "runtime/arith.h"

namespace {

using engine::call_args;
using member_screen::colour;
using member_screen::font_size;
using member_screen::layout;
using member_screen::layout_list;
using member_screen::menu_of;
using member_screen::user_message;
using member_screen::user_value;
using member_screen::word;
using menu::layout_rect;
using menu::Rect;

// Each site constant is the address handed to HOOK_OBSERVE just before one particular call, so a
// hook tells the calls apart by this number alone. A wrong value would make a hook act on another
// call's registers.
constexpr uint64_t kUseTabSite = 0x40c1b4, kDiscardTabSite = 0x40c1cc, kUseWindowSite = 0x40c268;
constexpr uint64_t kDiscardWindowSite = 0x40c2f8, kTabCursorSite = 0x40c390, kCellSite = 0x40c51c;
constexpr uint64_t kDetailSite = 0x40ce10, kEndSite = 0x40ce34;
// The tab entries are counted from kUseTab: the tab cursor looks up kUseTab + item_tab, so
// item_tab 0 gives entry 147 and 2 gives 149. Renumbering one of them moves the cursor away from
// its tab.
constexpr int32_t kUseTab = 147, kDiscardTab = 149, kList = 142, kTargetArea = 144, kSortNames = 61;
constexpr int32_t kCellWidth = 294, kCellAlign = 17;
constexpr uint32_t kWhite = member_screen::kWhite;

uint64_t gc() { return game_address(); }

// The list states, the target states and state 6 do not overlap, and DrawItem picks its panel by
// them. The sort states 2 and 12 are list states too, so code that treats them differently has to
// test sort_state first.
bool list_state(int32_t s) { return (s >= 0 && s <= 4) || s == 12 || s == 13; }
bool target_state(int32_t s) { return s == 5 || s == 10; }
bool sort_state(int32_t s) { return s == 2 || s == 12; }
// Alternates between two alphas with the parity of mode_count: 0 gives 64, 1 gives 192, 2 gives
// 320 & 255 = 64 again. The mask keeps the result within 0 to 255 even when the product wraps or
// is negative.
int32_t blink(uint64_t self) { return arm::add(arm::mul(menu_of(self)->mode_count, 128), 64) & 255; }

// The calls of the tab row, each after the controller look's hook, which
// may rewrite the registers (x2 the layout's dx, the window's x, the
// cursor's y).
void hooked_layout(GuestFrame& frame, GuestContext* ctx, int32_t id, uint64_t site) {
  const uint64_t args[4] = {gc(), word(id), 0, 0};
  for (int n = 0; n < 4; ++n) guest_set_pointer(ctx, n, args[n]);
  // The call below takes its arguments from ctx->x and not from args, which is what lets a hook
  // change them.
  HOOK_OBSERVE(ctx, ctrlui_hook, site);
  call_args(frame, ctx, GameClass_DrawLayoutData_graphics, {ctx->x[0], ctx->x[1], ctx->x[2], ctx->x[3]});
}
void tab_window(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t id, uint64_t site) {
  const Rect r = layout_rect(frame, ctx, id);
  member_screen::hooked_border_window(frame, ctx, g, r.x, r.y, r.w, r.h, 0, site);
}
void tabs(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  hooked_layout(frame, ctx, kUseTab, kUseTabSite);
  hooked_layout(frame, ctx, kDiscardTab, kDiscardTabSite);
  tab_window(frame, ctx, g, kUseTab, kUseWindowSite);
  tab_window(frame, ctx, g, kDiscardTab, kDiscardWindowSite);
  // Looked up from the chosen tab's layout entry, so a hook that moved a tab's window does not
  // move the cursor.
  const Rect r = layout_rect(frame, ctx, arm::add(kUseTab, menu_of(self)->item_tab));
  const bool solid = sort_state(menu_of(self)->sub_state);
  // The cursor is centred on the tab's height, less 16 units: a tab at y 30 and 40 high gives 30 +
  // 20 - 16 = 34. In the sort states it is opaque and sways; otherwise it blinks in place.
  const uint64_t args[6] = {gc(),
                            word(r.x),
                            word(arm::sub(arm::add(r.y, arm::div(r.h, 2)), 16)),
                            0,
                            word(solid ? 255 : blink(self)),
                            solid ? 1u : 0u};
  for (int n = 0; n < 6; ++n) guest_set_pointer(ctx, n, args[n]);
  HOOK_OBSERVE(ctx, ctrlui_hook, kTabCursorSite);
  call_args(frame, ctx, GameClass_DrawCursor_sway, {ctx->x[0], ctx->x[1], ctx->x[2], ctx->x[3], ctx->x[4], ctx->x[5]});
}

void cursor(GuestFrame& frame, GuestContext* ctx, int32_t x, int32_t y, int32_t alpha, bool sway) {
  call_args(frame, ctx, GameClass_DrawCursor_sway, {gc(), word(x), word(y), 0, word(alpha), sway ? 1u : 0u});
}

// The visible rows of cells, two a row, from the first row the scroll
// reaches.
void cells(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  const MenuClass* m = menu_of(self);
  // The clip spans the full 640 width but only the scrolled height, because the first and last
  // rows may stick out of the list.
  call_args(frame, ctx, KelGraphics3D_SetScissor, {g, 0, word(m->scroll_top), 640, word(m->scroll_height)});
  const Rect r = layout_rect(frame, ctx, kList);
  // With no added rows, six rows share the area: a height of 244 gives 240 / 6 = 40 a cell. An
  // added count of -6 makes the divisor zero, which a plain C++ division must not meet; hence
  // arm::div.
  const int32_t h = arm::div(arm::sub(r.h, 4), arm::add(menu::list_row_add(), 6));
  m = menu_of(self);
  const int32_t first = arm::div(m->scroll_pos, m->scroll_row_height);
  // Zero or negative for an ordinary scroll: at position 100 with rows of 40, first is 2 and shift
  // is 80 - 100 = -20, so row 2 starts 20 units above the list's top.
  const int32_t shift = arm::sub(arm::mul(first, m->scroll_row_height), m->scroll_pos);
  // One row more than fits, since a partly scrolled list shows parts of two rows at its edges. An
  // added count of -7 or less leaves no cells to draw.
  const int32_t count = arm::mul(2, arm::add(menu::list_row_add(), 7));
  for (int32_t k = 0; k < count; ++k) {
    // Slots run left to right, then down: with first 2, k = 3 is slot 7, in the right column of
    // the second row drawn.
    const int32_t c = arm::add(k, arm::mul(2, first));
    const int32_t x = arm::add(r.x, kCellWidth * (k & 1));
    const int32_t y = arm::add(arm::add(r.y, arm::mul(h, k / 2)), shift);
    // Drawn before the slot is looked at, so an empty slot still shows its window. Item and
    // cursors below use the local x and y, so a hook that moves this window leaves them in place.
    member_screen::hooked_border_window(frame, ctx, g, arm::add(x, 2), arm::add(y, 2), kCellWidth, h, 0, kCellSite);
    const int32_t t = arm::add(arm::add(y, 2), arm::div(h, 2));
    const int32_t id = menu::bag_slot_id(c);
    if (id != 0) {
      const uint64_t item = call_args(frame, ctx, GameClass_GetItemData, {gc(), word(id)});
      call_args(frame, ctx, MenuClass_DrawMenuItem,
                {self, item, word(shop::held(id)), word(arm::add(x, 2)), word(t), kCellAlign});
    }
    const int32_t sub = menu_of(self)->sub_state;
    // While dragging, the source cell keeps a blinking mark, set slightly off the main cursor so
    // that both can be told apart on the same cell.
    if (sub == 1 && c == menu_of(self)->item_drag_from) cursor(frame, ctx, x, arm::sub(t, 12), blink(self), false);
    // In the sort states the list has no cursor; the solid one on the tab row stands alone.
    if (!sort_state(sub) && c == menu_of(self)->item_cursor)
      cursor(frame, ctx, arm::sub(x, 2), arm::sub(t, 16), 255, true);
  }
  // Without this the help line and the detail window would be clipped to the list area.
  call_args(frame, ctx, KelGraphics3D_ResetScissor, {g});
}

// The line under the list: the sort order's name, or the item's
// description (with its name and count over the target panel).
void help_line(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g, uint64_t item) {
  const int32_t sub = menu_of(self)->sub_state;
  // Tested first because the sort states also pass list_state below and would show the item's
  // description. For item_sort_shown 1 the message is 61 + 1 = 62.
  if (sort_state(sub)) {
    colour(frame, ctx, kWhite);
    user_message(frame, ctx,
                 call_args(frame, ctx, GameClass_GetSystemMessage,
                           {gc(), word(arm::add(kSortNames, menu_of(self)->item_sort_shown))}));
    layout(frame, ctx, 152, 0, 0);
    return;
  }
  // Returns before the font size changes, so the 14 set below is always put back to 16 at the end.
  if (item == 0 || !(list_state(sub) || target_state(sub))) return;
  font_size(frame, ctx, g, 14);
  colour(frame, ctx, kWhite);
  if (target_state(sub)) {
    // Name and count must be drawn before the description is set, as both texts go through the
    // same user message.
    user_message(frame, ctx, guest_ptr<const ITEM_DATA>(item)->name);
    user_value(frame, ctx, shop::held(menu::bag_slot_id(menu_of(self)->item_cursor)));
    layout_list(frame, ctx, 150, 151, 0);
  }
  user_message(frame, ctx, guest_ptr<const ITEM_DATA>(item)->help);
  layout(frame, ctx, 152, 0, 0);
  font_size(frame, ctx, g, 16);
}

}  // namespace

// x19 the menu, x20 the graphics object.
GUEST_FUNCTION(MenuClass_DrawItem, 0x40c080, "MenuClass::DrawItem(KelGraphics3D*)") {
  // Observed before the frame is set up, so a hook here sees the registers as the caller left
  // them.
  HOOK_OBSERVE(ctx, ctrlui_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  call_args(frame, ctx, GameClass_DrawMenuBG, {gc(), g});
  colour(frame, ctx, kWhite);
  layout(frame, ctx, 146, 0, 0);
  // Read once for both passes, so the frame drawn first and the contents drawn over it belong to
  // the same state.
  const int32_t sub = menu_of(self)->sub_state;
  if (list_state(sub)) {
    layout_list(frame, ctx, 142, 143, 0);
    call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
  } else if (target_state(sub)) {
    layout_list(frame, ctx, 144, 145, 0);
    call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
  } else if (sub == 6) {
    menu::memory_draw_frame(frame, ctx, self, g);
  }
  // Reached in every state: one without a panel, such as 7, still gets its widgets over the
  // background.
  call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
  if (list_state(sub)) {
    tabs(frame, ctx, self, g);
    cells(frame, ctx, self, g);
  } else if (target_state(sub)) {
    const Rect r = layout_rect(frame, ctx, kTargetArea);
    call_args(frame, ctx, MenuClass_DrawUseSelectChar,
              {self, g, word(r.x), word(r.y), word(r.w), menu_of(self)->item_target_all != 0 ? 1u : 0u});
  } else if (sub == 6) {
    menu::memory_draw_rows(frame, ctx, self, g);
  }
  // Zero stands for no item, either from an empty slot or from the lookup; the help line and the
  // detail test both rely on it.
  const int32_t id = menu::bag_slot_id(menu_of(self)->item_cursor);
  const uint64_t item = id != 0 ? call_args(frame, ctx, GameClass_GetItemData, {gc(), word(id)}) : 0;
  help_line(frame, ctx, self, g, item);
  // The detail window comes last, so it lies over the list and help line. This path returns
  // without observing kEndSite; state 4 on an empty slot falls through to it.
  if (menu_of(self)->sub_state == 4 && item != 0) {
    guest_set_pointer(ctx, 0, self);
    guest_set_pointer(ctx, 1, item);
    HOOK_OBSERVE(ctx, ctrlui_hook, kDetailSite);
    call_args(frame, ctx, MenuClass_DrawItemDetail, {ctx->x[0], ctx->x[1]});
    return;
  }
  // No call follows; the registers are loaded only so that a hook at the end site finds the menu
  // in x0 and the graphics object in x1.
  guest_set_pointer(ctx, 0, self);
  guest_set_pointer(ctx, 1, g);
  HOOK_OBSERVE(ctx, ctrlui_hook, kEndSite);
}

// The shop's drawing: the background with the title and the two tabs, the
// money, the member strip with the verdict marks, the buy list and the sell
// grid (clipped to the scroll area), the quantity and confirmation views,
// the description window, the held and equipped counts, and the item detail
// window that the item screen also opens.
//
// Bad input: a ware outside the item or magic table is an empty row (not
// drawn), and so is a ware whose record has no name; any other text a
// record lacks is drawn empty; the member strip draws at most the eight
// party slots; the detail window lists only jobs below the job count;
// messages are read as stored within their table.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/state/temp_list.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/text/font.guest.h"
#include "game/field/field_messages.guest.h"
#include "game/menu/menu_globals.h"
#include "game/menu/menu_layout.h"
#include "game/menu/menu_provider.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/menu/shop_data.h"
#include "game/menu/shop_draw.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"

namespace {

using engine::call_args;
using engine::call_args_float;
using engine::call_with_stack;
using menu::layout_rect;
using menu::Rect;
using namespace shop;

// Each site constant names one point in the drawing that is reported to ctrlui_hook. A hook tells
// the points apart by this value alone, so a call that moves must keep its own site.
constexpr uint64_t kTabCursorSite = 0x407d88;
constexpr uint64_t kBuyWindowSite = 0x408164, kBuyLabelSite = 0x4081c0, kBuyLabelEndSite = 0x4081c4;
constexpr uint64_t kSellWindowSite = 0x408238, kSellLabelSite = 0x4082a4, kSellLabelEndSite = 0x4082a8;
constexpr uint64_t kRowFrameSite = 0x408874, kRowStartSite = 0x4088b8, kWareNameSite = 0x4089b0;
constexpr uint64_t kWareIconSite = 0x4089e0, kWarePriceSite = 0x408a00, kWareCursorSite = 0x408a2c;
constexpr uint64_t kRowEndSite = 0x4088b0;
constexpr uint64_t kCellFrameSite = 0x409354, kCellIconSite = 0x409454, kCellNameSite = 0x4094b0;
constexpr uint64_t kCellCountSite = 0x4094d4, kCellCursorSite = 0x40950c, kCellEndSite = 0x4092e8;

constexpr uint32_t kWhite = 0xffffffffu, kGrey = 0x808080ffu, kIconColour = 0xffffff00u;
constexpr int32_t kRows = 6, kRowHeight = 44, kTabWidth = 231, kCellWidth = 294;
constexpr int32_t kMagicIcon = 104;
// These counts bound array accesses below: party slots for the per-member menu arrays, kAnmCtrls
// for anm_ctrl, kJobs for the local list of shown jobs. kJobs at 20 also keeps a shift of a 32-bit
// job mask in range.
constexpr int kPartySlots = 8, kEquipSlots = 5, kAnmCtrls = 24, kJobs = 20;
constexpr uint8_t kJobShown = 0x02;

uint64_t gc() { return game_address(); }
uint64_t message(int32_t n) { return table_string(game_object()->system_messages, n); }
// Index -1 lies outside the message table, which table_string answers with the empty text, so
// callers get a drawable string and not a null address.
uint64_t empty_text() { return table_string(game_object()->system_messages, -1); }
// A record's text; the empty text for a record the data left without one.
uint64_t or_empty(uint64_t text) { return text != 0 ? text : empty_text(); }
void colour(GuestFrame& frame, GuestContext* ctx, uint32_t c) {
  call_args(frame, ctx, GameClass_SetColor_int, {gc(), c});
}
// GetColor's result is cut to 32 bits because the register is 64 bits wide and a colour is one
// word.
uint32_t dim_colour(GuestFrame& frame, GuestContext* ctx) {
  return static_cast<uint32_t>(call_args(frame, ctx, GameClass_GetColor, {gc(), 0, 0, 0, 128}));
}
// Does nothing when the graphics object has no font. The size stays set after the call, so a
// function here that picks 14 puts 16 back before it returns.
void text_size(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t size) {
  const uint64_t font = guest_ptr<KelGraphics3D>(g)->font;
  if (font != 0) call_args(frame, ctx, KelFont_SetSize, {font, word(size), 0});
}
void layout(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  call_args(frame, ctx, GameClass_DrawLayoutData_graphics, {gc(), word(id), 0, 0});
}
void text(GuestFrame& frame, GuestContext* ctx, uint64_t s, int32_t x, int32_t y, int32_t align) {
  call_args(frame, ctx, GameClass_DrawString_graphics, {gc(), s, word(x), word(y), word(align)});
}
void value(GuestFrame& frame, GuestContext* ctx, int32_t v, int32_t x, int32_t y, int32_t align) {
  call_args(frame, ctx, GameClass_DrawValueString, {gc(), word(v), word(x), word(y), word(align)});
}
void icon(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t n, float x, float y) {
  call_args_float(frame, ctx, GameClass_DrawIcon, {gc(), g, word(n), 9, 0, 255, kIconColour}, {x, y});
}
int32_t width(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t s) {
  return static_cast<int32_t>(call_args(frame, ctx, KelGraphics3D_GetStringWidth, {g, s}));
}
// Truncates toward zero: half(45) is 22 and half(-3) is -1.
int32_t half(int32_t v) { return arm::div(v, 2); }

// The registers of a call set, the hook at the point run, and the call made
// with the registers as the hook left them.
void set_registers(GuestContext* ctx, std::initializer_list<uint64_t> args) {
  // The list order is the register order: the first value goes to x0, the next to x1, and so on.
  int n = 0;
  for (uint64_t a : args) guest_set_pointer(ctx, n++, a);
}
// No other guest call may come between the register setup and frame.call, since it would overwrite
// the arguments. The hook may rewrite them, and the call then uses the rewritten values.
void hooked(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint64_t site, std::initializer_list<uint64_t> args) {
  set_registers(ctx, args);
  HOOK_OBSERVE(ctx, ctrlui_hook, site);
  frame.call(fn);
}
void hooked_window(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t site, int32_t x, int32_t y, int32_t w,
                   int32_t h) {
  // Eight arguments fill x0 to x7, so the last two, both 0, have to travel on the stack. That is
  // why this helper does not go through hooked().
  set_registers(ctx, {gc(), g, word(x), word(y), word(w), word(h), 255, 0});
  HOOK_OBSERVE(ctx, ctrlui_hook, site);
  call_with_stack(frame, ctx, GameClass_DrawBorderWindow, {0, 0});
}
void hooked_icon(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t site, int32_t n, float x, float y) {
  set_registers(ctx, {gc(), g, word(n), 9, 0, 255, kIconColour});
  // The coordinates are passed in the float registers, numbered apart from the integer ones. They
  // are set before the hook runs so that it can move the icon.
  guest_set_float(ctx, 0, x);
  guest_set_float(ctx, 1, y);
  HOOK_OBSERVE(ctx, ctrlui_hook, site);
  frame.call(GameClass_DrawIcon);
}
void hooked_cursor(GuestFrame& frame, GuestContext* ctx, uint64_t site, int32_t x, int32_t y, int32_t alpha,
                   bool sway) {
  hooked(frame, ctx, GameClass_DrawCursor_sway, site, {gc(), word(x), word(y), 0, word(alpha), sway ? 1u : 0u});
}

// The scroll block's top row and the part of it scrolled away.
struct Scrolled {
  // top counts whole rows, fraction is the rest in pixels; fraction is subtracted from a row's y.
  int32_t top, fraction;
};
Scrolled scrolled(const MenuClass* m) {
  const int32_t h = m->scroll_row_height;
  // A row height of 0 means there is nothing to scroll by, so the list is drawn from its first
  // row. With scroll_pos 100 and height 44 the result is top 2 and fraction 12. A negative
  // scroll_pos can give a negative top, so callers check the index they build from it.
  if (h == 0) return {0, 0};
  const int32_t t = arm::div(m->scroll_pos, h);
  return {t, arm::sub(m->scroll_pos, arm::mul(t, h))};
}
// Limits drawing to the scroll area across the full 640 width. The limit stays until
// KelGraphics3D_ResetScissor, so a caller must reach that call on each path after this one.
void clip(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  const MenuClass* m = menu_of(self);
  call_args(frame, ctx, KelGraphics3D_SetScissor, {g, 0, word(m->scroll_top), 640, word(m->scroll_height)});
}

// One tab: its window, its label and, when dimmed, the dimming fill. x28
// holds the dimmed flag from the label on; the hook after it may clear it.
void draw_tab(GuestFrame& frame, GuestContext* ctx, uint64_t g, const Rect& row, int32_t n, bool dimmed, bool grey) {
  // The second tab starts at 233, which is 2 + kTabWidth, so the two tabs touch. The window is
  // inset by 2 at the top and bottom of the row.
  const int32_t x = arm::add(row.x, n == 0 ? 2 : 233), y = arm::add(row.y, 2), h = arm::sub(row.h, 4);
  hooked_window(frame, ctx, g, n == 0 ? kBuyWindowSite : kSellWindowSite, x, y, kTabWidth, h);
  colour(frame, ctx, grey ? kGrey : kWhite);
  // Label centres: 2 + 231 / 2 is 117 for the first tab, and 233 + 115 is 348 for the second.
  const int32_t lx = arm::add(row.x, n == 0 ? 117 : 348), ly = arm::add(row.y, half(row.h));
  set_registers(ctx, {gc(), message(200 + n), word(lx), word(ly), 18});
  // x8 is no argument of the string call. It holds the address of the message entries for the hook
  // to see at this point, so it must be set before the observe.
  ctx->x[8] = game_object()->system_messages.entries;
  HOOK_OBSERVE(ctx, ctrlui_hook, n == 0 ? kBuyLabelSite : kSellLabelSite);
  frame.call(GameClass_DrawString_graphics);
  ctx->x[28] = dimmed ? 1 : 0;
  HOOK_OBSERVE(ctx, ctrlui_hook, n == 0 ? kBuyLabelEndSite : kSellLabelEndSite);
  // The register is tested, not the `dimmed` parameter, so the hook has the last word. Only bit 0
  // counts.
  if ((ctx->x[28] & 1) == 0) return;
  // The fill colour is written straight into the graphics object that FillRect is called on. The
  // fill comes last and covers the same rectangle as the window, so it darkens the frame and the
  // label together.
  guest_ptr<KelGraphics3D>(g)->color = dim_colour(frame, ctx);
  call_args(frame, ctx, KelGraphics3D_FillRect, {g, word(x), word(y), kTabWidth, word(h)});
}

// The y of a verdict's mark against the member's row, by the mark's icon.
float mark_y(int32_t mark, int32_t y, int32_t bounce) {
  // The bounce pushes 148 down and 147 up, while 170 and other marks stand still. With y 100 and
  // bounce 3 the results are 111 for 148, 102 for 170 and 93 for 147.
  switch (mark) {
    case 148:
      return static_cast<float>(arm::add(arm::add(y, 8), bounce));
    case 170:
      return static_cast<float>(arm::add(y, 2));
    case 147:
      return static_cast<float>(arm::sub(arm::sub(y, 4), bounce));
    default:
      return static_cast<float>(y);
  }
}

// The held line and, with `equipped` set, the equipped line above it, on
// the right of the description window.
void counts(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g, bool two, int32_t equipped) {
  const Rect r = layout_rect(frame, ctx, 342);
  const int32_t right = arm::add(r.x, r.w), middle = arm::add(r.y, half(r.h));
  // The wider of the two labels sets the column, so both lines start at the same x whether one or
  // two are drawn. The width depends on the font size in force, so the caller must set its size
  // first.
  const int32_t w = std::max(width(frame, ctx, g, message(204)), width(frame, ctx, g, message(209)));
  const int32_t label_x = arm::sub(arm::sub(right, w), 41), value_x = arm::sub(right, 9);
  const int32_t id = menu_of(self)->trade_id;
  const int32_t have = id == -1 ? 0 : held(id);
  // A single line sits on the middle of the window. Two lines sit at middle + 7 and, 18 higher, at
  // middle - 11.
  const int32_t y1 = two ? arm::add(middle, 7) : middle;
  text(frame, ctx, message(204), label_x, y1, 17);
  value(frame, ctx, have, value_x, y1, 20);
  if (!two) return;
  text(frame, ctx, message(209), label_x, arm::sub(y1, 18), 17);
  value(frame, ctx, equipped, value_x, arm::sub(y1, 18), 20);
}

// AArch64 callers expect x19 to x28 to survive a call. The functions below keep their values in
// these four for hooks to see, so a function that starts using another such register must add it
// here. x28 is written by draw_tab.
constexpr GuestSaves kSaves = GuestSaves{}.x(19, 20, 21, 28);

}  // namespace

// Paints back to front: background, money and tab cursor first, then the views for the current
// sub_state, then the item detail window over everything.
GUEST_NAMED(MenuClass_DrawShop, "MenuClass::DrawShop(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 96, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  const auto draw = [&](GuestFn fn) { call_args(frame, ctx, fn, {self, g}); };
  draw(MenuClass_DrawShopBg);
  colour(frame, ctx, kWhite);
  draw(MenuClass_DrawShopTopMoney);
  const Rect row = layout_rect(frame, ctx, 337);
  const MenuClass* m = menu_of(self);
  // The cursor alternates between two alphas with the lowest bit of mode_count: 64 on odd counts,
  // 192 on even ones.
  const int32_t alpha = (m->mode_count & 1) != 0 ? 64 : 192;
  // The cursor lies 4 into the row for tab 0, and at 231 + 4 = 235 for tab 1.
  const int32_t x = arm::add(arm::add(row.x, arm::mul(kTabWidth, m->tab_index)), 4);
  hooked_cursor(frame, ctx, kTabCursorSite, x, arm::sub(arm::add(row.y, half(row.h)), 16), alpha, false);
  // States 0, 2 and 3 belong to buying, 6 and 7 to selling. Any other value leaves just the
  // background, the money and the cursor. State 3 draws no held counts, as its confirmation view
  // is for a magic.
  switch (menu_of(self)->sub_state) {
    case 0:
      draw(MenuClass_DrawShopChara);
      draw(MenuClass_DrawShopItemBuy);
      draw(MenuClass_DrawShopItemInfo);
      draw(MenuClass_DrawShopItemEtcRightBuy);
      break;
    case 2:
      draw(MenuClass_DrawShopChara);
      draw(MenuClass_DrawShopItemCount);
      draw(MenuClass_DrawShopItemInfo);
      draw(MenuClass_DrawShopItemEtcRightBuy);
      break;
    case 3:
      draw(MenuClass_DrawShopChara);
      draw(MenuClass_DrawShopItemConfirm);
      draw(MenuClass_DrawShopItemInfo);
      break;
    case 6:
      draw(MenuClass_DrawShopItemSeal);
      draw(MenuClass_DrawShopItemInfo);
      draw(MenuClass_DrawShopItemEtcRightSeal);
      break;
    case 7:
      draw(MenuClass_DrawShopItemCount);
      draw(MenuClass_DrawShopItemInfo);
      draw(MenuClass_DrawShopItemEtcRightSeal);
      break;
    default:
      break;
  }
  if (menu_of(self)->wait_tap == 0) return;
  // The result may be 0 for an id without a record; DrawItemDetail returns on that before it dims
  // the screen.
  const uint64_t item = call_args(frame, ctx, GameClass_GetItemData, {gc(), word(menu_of(self)->item_detail_id)});
  call_args(frame, ctx, MenuClass_DrawItemDetail, {self, item});
}

GUEST_NAMED(MenuClass_DrawShopBg, "MenuClass::DrawShopBg(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 96, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  call_args(frame, ctx, GameClass_DrawMenuBG, {gc(), g});
  layout(frame, ctx, 337);
  layout(frame, ctx, 338);
  colour(frame, ctx, kWhite);
  const Rect band = layout_rect(frame, ctx, 335);
  // The title is a field message, looked up through the field object embedded in GameClass, with
  // shop_word_a as its number. An address of 0 is replaced by the empty text before it is drawn.
  const uint64_t title = call_args(frame, ctx, FieldClass_GetMessageData,
                                   {gc() + offsetof(GameClass, field), word(game_object()->shop_word_a)});
  text(frame, ctx, or_empty(title), arm::add(band.x, half(band.w)), arm::add(band.y, 6), 10);
  const int32_t s = menu_of(self)->sub_state;
  // States 0 to 5 get the buying panels and 6 to 8 the selling ones. Panel 341 is left out for a
  // magic shop only while buying, since the selling side lists bag items in either kind of shop.
  if (s >= 0 && s <= 5) {
    layout(frame, ctx, 339);
    layout(frame, ctx, 340);
    if (!magic_shop()) layout(frame, ctx, 341);
    layout(frame, ctx, 342);
  } else if (s >= 6 && s <= 8) {
    for (int32_t id : {343, 341, 342, 344}) layout(frame, ctx, id);
  }
  call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
  const Rect row = layout_rect(frame, ctx, 337);
  const MenuClass* m = menu_of(self);
  // In states 0 and 6 neither tab is dimmed. In the others the tab that is not in use is: in state
  // 2 with tab_index 0 only the sell tab darkens.
  const bool open = m->sub_state == 0 || m->sub_state == 6;
  const bool buy_dimmed = !open && m->tab_index != 0, sell_dimmed = !open && m->tab_index != 1;
  const bool can_sell = m->shop_can_sell != 0;
  draw_tab(frame, ctx, g, row, 0, buy_dimmed, buy_dimmed);
  // A shop that does not buy from the player greys the sell label without the dimming fill, so the
  // two flags are passed separately.
  draw_tab(frame, ctx, g, row, 1, sell_dimmed, sell_dimmed || !can_sell);
}

GUEST_NAMED(MenuClass_DrawShopTopMoney, "MenuClass::DrawShopTopMoney(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 96, kSaves);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  colour(frame, ctx, kWhite);
  text_size(frame, ctx, g, 14);
  const Rect r = layout_rect(frame, ctx, 338);
  const int32_t y = arm::add(r.y, half(r.h));
  text(frame, ctx, message(116), arm::add(r.x, 12), y, 17);
  const int32_t have = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetMoney, {gc()}));
  value(frame, ctx, have, arm::add(r.x, 154), y, 20);
  // Later drawing expects size 16, so the smaller size must not outlive this function. The
  // graphics address is taken back from x20, where it is kept across the calls.
  text_size(frame, ctx, static_cast<uint64_t>(ctx->x[20]), 16);
}

GUEST_NAMED(MenuClass_DrawShopChara, "MenuClass::DrawShopChara(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 96, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const int32_t n = menu::active_party_count();
  // Leaving here also keeps the member count from being a zero divisor below.
  if (n < 1) return;
  const Rect r = layout_rect(frame, ctx, 340);
  // step is half a member's share of the height, so each member is placed at the middle of its
  // share. With r.h 326 and 4 members, step is 320 / 8 = 40: the first is at r.y + 40 and the next
  // ones 80 apart.
  const int32_t step = arm::div(arm::sub(r.h, 6), arm::mul(2, n));
  int32_t y = arm::add(r.y, step);
  // The remainder 0 to 7 is halved, so each of the table's 4 offsets lasts two counts. A negative
  // mode_count can give a negative f, which must not index the table and gets no bounce.
  const int32_t f = arm::div(arm::rem(menu_of(self)->mode_count, 8), 2);
  const int32_t bounce = f >= 0 ? guest_read<int32_t>(guest_image_addr(kBounce) + 4ull * static_cast<uint64_t>(f)) : 0;
  for (int32_t i = 0; i < std::min(n, kPartySlots); ++i) {
    const int32_t id = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {gc(), word(i)}));
    const int32_t k = menu_of(self)->member_anm_index[i];
    // member_anm_index is checked before it is used as an index; a slot without a valid controller
    // is treated like one with address 0.
    const uint64_t anm = k >= 0 && k < kAnmCtrls ? menu_of(self)->anm_ctrl[k] : 0;
    if (id != -1 && anm != 0) {
      KelAnmCtrl* a = guest_ptr<KelAnmCtrl>(anm);
      a->position.x = static_cast<float>(arm::add(r.x, 32));
      a->position.y = static_cast<float>(arm::add(y, 5));
      call_args(frame, ctx, GameClass_DrawAnime, {gc(), anm});
      const int32_t verdict = menu_of(self)->shop_verdict[i];
      // Verdicts 1 to 4 select marks 0 to 3 of the table. Any other value draws no mark.
      if (verdict >= 1 && verdict <= 4) {
        const int32_t mark = menu_role_int(MenuRole::kShopVerdictMarks, verdict - 1);
        icon(frame, ctx, static_cast<uint64_t>(ctx->x[20]), mark, static_cast<float>(arm::add(r.x, 52)),
             mark_y(mark, y, bounce));
      }
    }
    // The row advances even when nothing was drawn, so a slot without a member or an animation
    // leaves a gap and does not shift those after it.
    y = arm::add(y, arm::mul(2, step));
  }
}

GUEST_FUNCTION(MenuClass_DrawShopItemBuy, 0x408768, "MenuClass::DrawShopItemBuy(KelGraphics3D*)") {
  // Runs before the frame is made and the arguments are read, so the hook sees the caller's
  // registers and may replace the menu or graphics address.
  HOOK_OBSERVE(ctx, ctrlui_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 96, kSaves);
  const uint64_t self = ctx->x[20] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[21] = guest_pointer(ctx, 1);
  clip(frame, ctx, self, g);
  const Scrolled sc = scrolled(menu_of(self));
  const Rect list = layout_rect(frame, ctx, 339);
  // The counter lives in x19 so that hooks can see it. Frames are drawn in a loop of their own so
  // that row contents lie over all of them.
  for (ctx->x[19] = 0; static_cast<int32_t>(ctx->x[19]) < kRows;) {
    const int32_t k = static_cast<int32_t>(ctx->x[19]);
    // With fraction 12 the first frame starts at list.y - 10, partly above the list, and the clip
    // cuts off the excess. Rows are spaced by kRowHeight but fraction comes from
    // scroll_row_height, so the two must agree for scrolling to be smooth.
    const int32_t y = arm::sub(arm::add(arm::add(list.y, 2), arm::mul(kRowHeight, k)), sc.fraction);
    hooked_window(frame, ctx, static_cast<uint64_t>(ctx->x[21]), kRowFrameSite, arm::add(list.x, 2), y, 492,
                  kRowHeight);
    ctx->x[19] = word(arm::add(static_cast<int32_t>(ctx->x[19]), 1));
  }
  ctx->x[19] = 0;
  do {
    HOOK_OBSERVE(ctx, ctrlui_hook, kRowStartSite);
    // Read after the row-start hook, so a hook that changes x19 picks the row drawn.
    const int32_t r = static_cast<int32_t>(ctx->x[19]);
    // With top 2 the six rows show wares 2 to 7.
    const int32_t index = arm::add(sc.top, r);
    const bool listed = index >= 0 && index < ware_count();
    const int32_t id = listed ? ware(index) : 0;
    const int32_t y = arm::add(arm::add(arm::sub(list.y, sc.fraction), 16), arm::mul(kRowHeight, r));
    // name doubles as the sign that the row has content: it stays 0 for a row past the count or a
    // ware without a record, and the drawing is then skipped.
    uint64_t name = 0;
    int32_t n = 0, price = 0;
    bool grey = false;
    if (listed && magic_shop()) {
      if (const MGC_DATA* m = magic_record(id)) {
        name = m->name;
        // Magic icons come in steps of two from 104: category 3 gives 110.
        n = arm::add(kMagicIcon, 2 * m->category);
        price = static_cast<int32_t>(m->param1);
        // Only the low byte of the result is a bool; the rest of the register has no meaning. A
        // magic already learned is shown in grey.
        grey = (call_args(frame, ctx, GameClass_IsLearnMagicGlobal, {gc(), word(id)}) & 0xff) != 0;
      }
    } else if (listed) {
      if (const ITEM_DATA* item = item_record(id)) {
        name = item->name;
        n = kind_icon(item->kind);
        price = static_cast<int32_t>(item->price);
      }
    }
    if (name != 0) {
      colour(frame, ctx, grey ? kGrey : kWhite);
      hooked(frame, ctx, GameClass_DrawString_graphics, kWareNameSite,
             {gc(), name, word(arm::add(list.x, 62)), word(y), 9});
      if (n != 0)
        hooked_icon(frame, ctx, static_cast<uint64_t>(ctx->x[21]), kWareIconSite, n,
                    static_cast<float>(arm::add(list.x, 38)), static_cast<float>(y));
      hooked(frame, ctx, GameClass_DrawValueString, kWarePriceSite,
             {gc(), word(price), word(arm::add(list.x, 464)), word(y), 12});
      // The cursor belongs to a ware and not to a screen row, so it moves with the list and is not
      // drawn once its ware has scrolled out.
      if (menu_of(self)->cursor_index == index)
        hooked_cursor(frame, ctx, kWareCursorSite, arm::add(list.x, 2), arm::sub(y, 8), 255, true);
    }
    // The next row is stored before the row-end hook runs, so the hook sees the new value and can
    // change it before the loop test. This step also runs for an empty row, or the loop would not
    // end.
    ctx->x[19] = word(arm::add(r, 1));
    HOOK_OBSERVE(ctx, ctrlui_hook, kRowEndSite);
  } while (static_cast<int32_t>(ctx->x[19]) < kRows);
  call_args(frame, ctx, KelGraphics3D_ResetScissor, {static_cast<uint64_t>(ctx->x[21])});
}

GUEST_FUNCTION(MenuClass_DrawShopItemSeal, 0x409214, "MenuClass::DrawShopItemSeal(KelGraphics3D*)") {
  HOOK_OBSERVE(ctx, ctrlui_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 96, kSaves);
  const uint64_t self = ctx->x[20] = guest_pointer(ctx, 0);
  ctx->x[21] = guest_pointer(ctx, 1);
  const int32_t c = menu_of(self)->scroll_id_step;
  // Returns before the clip is set, since no reset would follow. A step of 0 passes, but then the
  // limit below is 0 and the loop that divides by c does not run.
  if (c < 0) return;
  clip(frame, ctx, self, static_cast<uint64_t>(ctx->x[21]));
  const MenuClass* m = menu_of(self);
  const Scrolled sc = scrolled(m);
  const int32_t h = m->scroll_row_height;
  const Rect grid = layout_rect(frame, ctx, 343);
  // Half the number of cells: the grid shows six rows of c, so c 2 gives 6 here and 12 cells. It
  // is kept halved because x11 hands it to the cell-end hook in that form.
  int32_t half_limit = arm::mul(3, c);
  for (int32_t k = 0; k < arm::mul(2, half_limit); ++k) {
    const uint64_t g = static_cast<uint64_t>(ctx->x[21]);
    // Cells fill row by row: k 5 with 2 columns is column 1 of row 2.
    const int32_t column = arm::rem(k, c), row = arm::div(k, c);
    const int32_t left = arm::add(arm::add(grid.x, 2), arm::mul(kCellWidth, column));
    const int32_t y = arm::sub(arm::add(arm::add(grid.y, 2), arm::mul(row, h)), sc.fraction);
    hooked_window(frame, ctx, g, kCellFrameSite, left, y, kCellWidth, kRowHeight);
    // Scrolling skips whole rows of c entries: with top 2, c 2 and k 5 the entry is 9.
    const int32_t e = arm::add(arm::mul(sc.top, c), k);
    const GameClass* game = game_object();
    // Entries past temp_count, or whose id is outside 1 to 639, keep their empty frame.
    const ITEM_DATA* item = e >= 0 && e < game->temp_count ? item_record(list_entry(e)) : nullptr;
    if (item != nullptr) {
      const int32_t id = list_entry(e);
      // The list marks the entries that cannot be sold.
      const bool sellable = (call_args(frame, ctx, GameClass_IsListSelect, {gc(), word(e)}) & 0xff) == 0;
      const int32_t n = game_object()->temp_icons[e];
      if (n != 0)
        hooked_icon(frame, ctx, g, kCellIconSite, arm::add(n, sellable ? 0 : 1), static_cast<float>(arm::add(left, 31)),
                    static_cast<float>(arm::add(y, 16)));
      colour(frame, ctx, sellable ? kWhite : kGrey);
      hooked(frame, ctx, GameClass_DrawString_graphics, kCellNameSite,
             {gc(), or_empty(item->name), word(arm::add(left, 56)), word(arm::add(y, 16)), 9});
      hooked(frame, ctx, GameClass_DrawValueString, kCellCountSite,
             {gc(), word(held(id)), word(arm::add(left, 286)), word(arm::add(y, 16)), 12});
      if (game_object()->temp_cursor == e) hooked_cursor(frame, ctx, kCellCursorSite, left, arm::add(y, 8), 255, true);
    }
    ctx->x[11] = word(half_limit);
    HOOK_OBSERVE(ctx, ctrlui_hook, kCellEndSite);
    // The hook may have changed x11, and the loop test uses the new value: 7 in place of 6 makes
    // 14 cells.
    half_limit = static_cast<int32_t>(ctx->x[11]);
  }
  call_args(frame, ctx, KelGraphics3D_ResetScissor, {static_cast<uint64_t>(ctx->x[21])});
}

GUEST_NAMED(MenuClass_DrawShopItemCount, "MenuClass::DrawShopItemCount(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 96, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  // The selling view is the same picture moved 96 to the left, so the icon goes from x 204 to 108.
  const int32_t s = menu_of(self)->sub_state == 7 ? -96 : 0;
  const ITEM_DATA* item = item_record(menu_of(self)->trade_id);
  if (item == nullptr) return;
  colour(frame, ctx, kWhite);
  const int32_t n = kind_icon(item->kind);
  if (n != 0) icon(frame, ctx, g, n, static_cast<float>(204 + s), 164.0f);
  text(frame, ctx, or_empty(item->name), 228 + s, 164, 9);
  text(frame, ctx, message(208), 472 + s, 164, 9);
  value(frame, ctx, menu_of(self)->trade_num, 512 + s, 164, 12);
  // The price and message 203 share the point 496, 232 and differ only in alignment, so the two
  // must be moved together.
  value(frame, ctx, menu_of(self)->trade_price, 496 + s, 232, 12);
  text(frame, ctx, message(203), 496 + s, 232, 9);
}

GUEST_NAMED(MenuClass_DrawShopItemConfirm, "MenuClass::DrawShopItemConfirm(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 96, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  // trade_id is read as a magic id here, while the quantity view reads the same field as an item
  // id. Calling this for an item trade would look up the wrong table.
  const MGC_DATA* m = magic_record(menu_of(self)->trade_id);
  if (m == nullptr) return;
  colour(frame, ctx, kWhite);
  icon(frame, ctx, g, arm::add(kMagicIcon, 2 * m->category), 204.0f, 164.0f);
  text(frame, ctx, or_empty(m->name), 228, 164, 9);
  value(frame, ctx, menu_of(self)->trade_price, 496, 232, 12);
  text(frame, ctx, message(203), 496, 232, 9);
}

GUEST_NAMED(MenuClass_DrawShopItemInfo, "MenuClass::DrawShopItemInfo(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 96, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  text_size(frame, ctx, g, 14);
  const Rect r = layout_rect(frame, ctx, 342);
  const int32_t right = arm::add(r.x, r.w);
  const MenuClass* m = menu_of(self);
  const bool selling = m->sub_state >= 6;
  if (!magic_shop() || selling) {
    // cursor_index points into the temporary list while selling and into the shop's goods while
    // buying. Both lookups give 0 out of range, and item 0 has no record, so the window then stays
    // without text.
    const int32_t id = selling ? list_entry(m->cursor_index) : ware(m->cursor_index);
    if (const ITEM_DATA* item = item_record(id)) {
      colour(frame, ctx, kWhite);
      call_args(frame, ctx, GameClass_DrawStringMultiLine_graphics,
                {gc(), or_empty(item->help), word(arm::add(r.x, 12)), word(arm::add(r.y, half(r.h))), 17, word(-1)});
    }
  } else if (const int32_t id = ware(m->cursor_index); id != 0 && magic_record(id) != nullptr) {
    // Id 0 was ruled out above although magic_record accepts it, because ware() also returns 0 for
    // a row outside the count.
    const MGC_DATA* magic = magic_record(id);
    colour(frame, ctx, kWhite);
    const uint32_t school = magic->category;
    uint64_t line = empty_text();
    if (school >= 1 && school <= 3) {
      // The format takes three texts. School 2 at level 3 uses messages 137, 503 and 233, the last
      // being a digit string.
      line = call_args(frame, ctx, GameClass_sprintf,
                       {gc(), menu_role(MenuRole::kShopSchoolFormat), message(static_cast<int32_t>(135 + school)),
                        message(503), message(230 + magic->level)});
      text(frame, ctx, line, arm::sub(right, 152), arm::add(r.y, 3), 9);
    }
    const int32_t y = arm::add(r.y, 21);
    uint64_t label = line, shown = empty_text();
    magic = magic_record(id);
    if (magic->param2 == 1 || magic->param2 == 2) {
      // param2 1 picks message 139 and param2 2 picks message 140, each shown with the magic's
      // mp_cost.
      label = message(138 + magic->param2);
      shown = call_args(frame, ctx, GameClass_sprintf, {gc(), menu_role(MenuRole::kShopValueFormat), magic->mp_cost});
    }
    text(frame, ctx, label, arm::sub(right, 152), y, 9);
    text(frame, ctx, shown, arm::sub(right, 16), y, 12);
    // From r.x + 10 a width of r.w - 168 ends at right - 158, which leaves 6 before the column at
    // right - 152.
    call_args(frame, ctx, GameClass_DrawStringMultiLine_graphics,
              {gc(), or_empty(magic_record(id)->help), word(arm::add(r.x, 10)), word(arm::add(r.y, 20)), 17,
               word(arm::sub(r.w, 168))});
  }
  // Reached on every path, including those that draw no text, because the size was changed before
  // the first test.
  text_size(frame, ctx, static_cast<uint64_t>(ctx->x[20]), 16);
}

GUEST_NAMED(MenuClass_DrawShopItemEtcRightBuy, "MenuClass::DrawShopItemEtcRightBuy(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 96, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  // Comes before the size is changed, so this exit has nothing to restore.
  if (magic_shop()) return;
  colour(frame, ctx, kWhite);
  text_size(frame, ctx, g, 14);
  counts(frame, ctx, self, g, menu_of(self)->shop_show_equipped != 0, menu_of(self)->shop_equipped_num);
  text_size(frame, ctx, static_cast<uint64_t>(ctx->x[20]), 16);
}

GUEST_NAMED(MenuClass_DrawShopItemEtcRightSeal, "MenuClass::DrawShopItemEtcRightSeal(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 96, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  colour(frame, ctx, kWhite);
  text_size(frame, ctx, g, 14);
  const int32_t id = menu_of(self)->trade_id;
  const ITEM_DATA* item = item_record(id);
  const Rect r = layout_rect(frame, ctx, 344);
  const int32_t y = arm::add(r.y, half(r.h));
  text(frame, ctx, message(207), arm::add(r.x, 5), y, 17);
  // A missing record gives a price of 0, and an item priced 75 gives 37. total() keeps the figure
  // within the money limit.
  value(frame, ctx, total(sale_price(item), 1), arm::sub(arm::add(r.x, r.w), 5), y, 20);
  int32_t worn = 0;
  const bool equipment = item != nullptr && equipment_kind(item->kind);
  // Counts equipment slots and not members, so one member wearing the item in two slots adds 2.
  // For other kinds the loop does not start and the equipped line is not drawn.
  for (int32_t i = 0; equipment && i < kPartySlots; ++i) {
    const int32_t m = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {gc(), word(i)}));
    // An id is used as an index into members, so anything outside 0 to 23, such as the -1 of an
    // empty slot, is skipped.
    if (m < 0 || m >= 24) continue;
    for (int p = 0; p < kEquipSlots; ++p)
      if (game_object()->members[m].equip[p] == id) ++worn;
  }
  counts(frame, ctx, self, static_cast<uint64_t>(ctx->x[20]), equipment, worn);
  text_size(frame, ctx, static_cast<uint64_t>(ctx->x[20]), 16);
}

GUEST_NAMED(MenuClass_DrawItemDetail, "MenuClass::DrawItemDetail(ITEM_DATA*)") {
  GuestFrame frame(ctx, kPlace, 96, kSaves);
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t item_addr = ctx->x[20] = guest_pointer(ctx, 1);
  if (item_addr == 0) return;
  int32_t shown[kJobs];
  int count = 0;
  // The cap keeps shown[] from overflowing and j small enough for the mask shift below.
  const int32_t jobs = std::min(game_object()->job_count, kJobs);
  for (int32_t j = 0; j < jobs; ++j) {
    if ((call_args(frame, ctx, GameClass_IsLearnJob, {gc(), word(j)}) & 0xff) == 0) continue;
    const uint64_t job = call_args(frame, ctx, GameClass_GetJobData, {gc(), word(j)});
    // Only learned jobs with the kJobShown flag are listed. The null check here is what lets the
    // second loop use GetJobData's result without one.
    if (job != 0 && (guest_ptr<JOB_DATA>(job)->flags & kJobShown) != 0) shown[count++] = j;
  }
  // The dim fill covers the whole 640 by 384 screen before the window is drawn, so the shop stays
  // visible but dark around it.
  call_args(frame, ctx, GameClass_SetColor_int, {gc(), dim_colour(frame, ctx)});
  call_args(frame, ctx, GameClass_FillRect, {gc(), 0, 0, 640, 384});
  call_args(frame, ctx, GameClass_DrawWindow_graphics, {gc(), 104, 112, 416, 202});
  const ITEM_DATA* item = guest_ptr<ITEM_DATA>(item_addr);
  const uint32_t kind = item->kind;
  const int32_t n = kind_icon(kind);
  // This function gets no graphics argument, so it takes the one held by the game object.
  if (n != 0) icon(frame, ctx, game_object()->graphics, n, 128.0f, 128.0f);
  colour(frame, ctx, kWhite);
  text(frame, ctx, or_empty(guest_ptr<ITEM_DATA>(item_addr)->name), 152, 128, 9);
  text(frame, ctx, message(117), 128, 156, 9);
  for (int k = 0; k < count; ++k) {
    const int32_t j = shown[k];
    const JOB_DATA* job = guest_ptr<JOB_DATA>(call_args(frame, ctx, GameClass_GetJobData, {gc(), word(j)}));
    const uint32_t mask = guest_ptr<ITEM_DATA>(item_addr)->equip_jobs;
    // equipment_kind comes first so that kind 0 never reaches the shift by kind - 1. Kind 3 tests
    // bit 2 of the job's equip_kinds. An item mask of 0 means no limit by job; otherwise bit j
    // must be set too.
    const bool wears =
        equipment_kind(kind) && ((job->equip_kinds >> (kind - 1)) & 1) != 0 && (mask == 0 || ((mask >> j) & 1) != 0);
    colour(frame, ctx, wears ? kWhite : kGrey);
    text(frame, ctx, or_empty(job->name), 128 + 128 * (k % 3), 184 + 20 * (k / 3), 9);
  }
}

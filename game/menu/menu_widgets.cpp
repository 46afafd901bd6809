// The menu's widget table: 32 touch rectangles placed from the layout table,
// the touch handling over them once a step (press, hold, release, the
// cancel by sliding off or dragging), the one scrolled list with its drag,
// coasting, scroll bar and edge scrolling, and the drawing of the table, its
// frames and scroll markers. The save scene uses the same table on the same
// object whether or not the menu is open.
//
// Bad input (the layout file and the messages are the player's): a caption's
// message number outside the system message table draws the empty text; the
// scroll arithmetic wraps, divides only by a row height that is not 0 and
// converts floats as the game's processor does (a window 48 high makes the
// scroll bar's quotient infinite: it saturates, then the offset is clamped).
#include <initializer_list>

#include "game/core/data/message_tables.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/draw/scroll_bar.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/math/colours.guest.h"
#include "game/math/math_helpers.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_layout.h"
#include "game/menu/menu_widgets.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

namespace {

using engine::call_args;
using engine::call_args_stack;

// The speed after a step without a touch: 90 %, and 0 once below 1 in magnitude.
float decay_speed(float speed) {
  float s = speed * 0.9f;
  if (s > -1.0f && s < 1.0f) s = 0.0f;
  return s;
}

// The offset moved by the speed, converted back toward zero (saturating, NaN 0).
int32_t coast_position(int32_t pos, float speed) { return arm::f2i(static_cast<float>(pos) - speed); }

// The offset of a drag on the scroll bar at y over the list window (ly, lh).
int32_t bar_position(float y, int32_t ly, int32_t lh, int32_t rows, int32_t row_height, int32_t view) {
  const float along = (y - static_cast<float>(ly)) - 24.0f;
  const float content = along * static_cast<float>(rows) * static_cast<float>(row_height);
  const float q = content / static_cast<float>(arm::sub(lh, 48));
  return arm::f2i(q - static_cast<float>(arm::div(view, 2)));
}

// The largest offset (negative for a list shorter than its window), the
// first visible row (0 without a row height) and the row remainder.
int32_t max_scroll(const MenuClass& m) {
  return arm::sub(arm::mul(m.scroll_rows, m.scroll_row_height), m.scroll_height);
}
int32_t first_row(const MenuClass& m) { return arm::div(m.scroll_pos, m.scroll_row_height); }
int32_t row_shift(const MenuClass& m) { return arm::sub(arm::mul(first_row(m), m.scroll_row_height), m.scroll_pos); }

// The hook sites, at their places in the game's library.
constexpr uint64_t kAddWidgetSite = 0x406624;
constexpr uint64_t kIconSite = 0x405f7c;
constexpr uint64_t kCaptionSite = 0x406000;
constexpr uint64_t kUpperFillSite = 0x406100;
constexpr uint64_t kLowerFillSite = 0x406134;
constexpr uint64_t kButtonSite = 0x40619c;
constexpr uint64_t kScrollBarSite = 0x4062a8;

constexpr uint32_t kDrawWhite = 0xffffff00u, kDrawGrey = 0x80808000u;  // low byte: the alpha given apart
constexpr uint32_t kTextWhite = 0xffffffffu, kTextGrey = 0x808080ffu;
constexpr int32_t kBackButton = 390, kPageDown = 323, kPageUp = 322;
constexpr int32_t kFrameHighlighted = 153, kFramePlain = 28;

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t entry_addr(uint64_t self, int n) {
  return self + offsetof(MenuClass, widget) + sizeof(MenuWidgetEntry) * static_cast<uint64_t>(n);
}

using menu::layout_param;
using menu::layout_rect;
using menu::Rect;

// The registers of the next call from x0 on.
void set_args(GuestContext* ctx, std::initializer_list<uint64_t> args) {
  int k = 0;
  for (uint64_t v : args) guest_set_pointer(ctx, k++, v);
}

// The first free entry, -1 when the table is full.
int free_entry(const MenuClass& m) {
  for (int n = 0; n < kMenuWidgets; ++n)
    if (m.widget[n].id == 0) return n;
  return -1;
}

bool within(float v, int32_t low, int32_t size) {
  return v >= static_cast<float>(low) && v < static_cast<float>(arm::add(low, size));
}

// The hit test of a touch at (x, y): the first entry holding the point, up to
// the first free entry; list rows only inside the list area and moved by
// the scroll offset. 0 for none; the entry in `*row` is a list row.
int32_t hit_test(const MenuClass& m, float x, float y, bool* row) {
  const bool in_list = within(y, m.scroll_top, m.scroll_height);
  const int32_t shift = row_shift(m);
  for (int n = 0; n < kMenuWidgets; ++n) {
    const MenuWidgetEntry& e = m.widget[n];
    if (e.id == 0) return 0;
    const bool list_row = (e.param & kWidgetListRow) != 0;
    if (list_row && !in_list) continue;
    const int32_t top = list_row ? arm::add(e.y, shift) : e.y;
    if (within(x, e.x, e.w) && within(y, top, e.h)) {
      *row = list_row;
      return e.id;
    }
  }
  return 0;
}

// The list's scroll for one step, after the touch.
void scroll_step(GuestFrame& frame, GuestContext* ctx, uint64_t self, bool down) {
  MenuClass* m = menu_of(self);
  if (m->scroll_row_height == 0) return;
  if ((m->scroll_flags & kScrollEdge) != 0) {
    if (m->touch_prev.y < static_cast<float>(m->scroll_top)) m->scroll_pos = arm::sub(m->scroll_pos, 8);
    if (m->touch_prev.y >= static_cast<float>(arm::add(m->scroll_top, m->scroll_height)))
      m->scroll_pos = arm::add(m->scroll_pos, 8);
  } else {
    m->scroll_pos = coast_position(m->scroll_pos, m->scroll_speed);
    if (down && (m->scroll_flags & kScrollBar) != 0) {
      const Rect r = layout_rect(frame, ctx, m->scroll_layout_id);
      m = menu_of(self);
      if (within(m->touch_start.x, arm::sub(arm::add(r.x, r.w), 48), 48) && within(m->touch_start.y, r.y, r.h))
        m->scroll_pos = bar_position(m->touch_prev.y, r.y, r.h, m->scroll_rows, m->scroll_row_height, m->scroll_height);
    }
  }
  const int32_t most = max_scroll(*m);
  if (m->scroll_pos > most) {
    m->scroll_pos = most;
    m->scroll_speed = 0.0f;
  }
  if (m->scroll_pos < 0) {
    m->scroll_pos = 0;
    m->scroll_speed = 0.0f;
  }
}

// A colour's RGBA word through color4b::ToRGBA on a local.
uint32_t to_rgba(GuestFrame& frame, GuestContext* ctx, uint64_t local, color4b c) {
  guest_write<color4b>(local, c);
  return static_cast<uint32_t>(call_args(frame, ctx, color4b_ToRGBA, {local}));
}

constexpr GuestSaves kAddSaves = GuestSaves{}.x(19, 20, 21, 22, 23, 24);
constexpr GuestSaves kDrawSaves = GuestSaves{}.x(19, 20, 21, 26);

}  // namespace

// ---- Building the table ------------------------------------------------------------------

GUEST_NAMED(MenuClass_InitWidget, "MenuClass::InitWidget(bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1) & 0xff;
  engine::call_memset(frame, ctx, ctx->x[19] + offsetof(MenuClass, widget), 0, sizeof(MenuClass::widget));
  if (ctx->x[20] == 0) return;
  MenuClass* m = menu_of(ctx->x[19]);
  m->touch_id = m->release_id = m->press_id = m->hold_id = m->hold_count = 0;
  m->touching = 0;
  m->scroll_layout_id = m->scroll_top = m->scroll_row_height = m->scroll_height = 0;
  m->scroll_id_step = m->scroll_flags = 0;
  m->scroll_speed = 0.0f;
}

// The rectangle from the layout table; the hook after the id is stored
// sees x8 = the menu + 24 x the entry, x19 param, x20 id, x22 x, x23 y,
// x24 w and x0 h, and the rest of the entry is written from them.
GUEST_NAMED(MenuClass_AddWidget, "MenuClass::AddWidget(int, int)") {
  GuestFrame frame(ctx, kPlace, 64, kAddSaves);
  ctx->x[21] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[19] = guest_uint(ctx, 2);
  const int32_t id = guest_int(ctx, 20);
  ctx->x[22] = word(layout_param(frame, ctx, id, 2));
  ctx->x[23] = word(layout_param(frame, ctx, id, 3));
  ctx->x[24] = word(layout_param(frame, ctx, id, 6));
  layout_param(frame, ctx, id, 7);  // the height stays in x0
  const int n = free_entry(*menu_of(ctx->x[21]));
  if (n < 0) return;
  menu_of(ctx->x[21])->widget[n].id = id;
  ctx->x[8] = ctx->x[21] + sizeof(MenuWidgetEntry) * static_cast<uint64_t>(n);
  HOOK_OBSERVE(ctx, enh_text_hook, kAddWidgetSite);
  const uint64_t e = ctx->x[8] + offsetof(MenuClass, widget);
  guest_write<int32_t>(e + offsetof(MenuWidgetEntry, x), guest_int(ctx, 22));
  guest_write<int32_t>(e + offsetof(MenuWidgetEntry, y), guest_int(ctx, 23));
  guest_write<int32_t>(e + offsetof(MenuWidgetEntry, w), guest_int(ctx, 24));
  guest_write<int32_t>(e + offsetof(MenuWidgetEntry, h), guest_int(ctx, 0));
  guest_write<int32_t>(e + offsetof(MenuWidgetEntry, param), guest_int(ctx, 19));
}

GUEST_NAMED(MenuClass_AddWidget_rect, "MenuClass::AddWidget(int, int, int, int, int, int)") {
  MenuClass* m = menu_of(guest_pointer(ctx, 0));
  const int n = free_entry(*m);
  if (n < 0) return;
  m->widget[n] = {guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3),
                  guest_int(ctx, 4), guest_int(ctx, 5), guest_int(ctx, 6)};
}

// The offset and the row count are left alone.
GUEST_NAMED(MenuClass_SetScroll, "MenuClass::SetScroll(int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t id = guest_int(ctx, 1), row_height = guest_int(ctx, 2), step = guest_int(ctx, 3);
  const int32_t flags = guest_int(ctx, 4);
  menu_of(self)->scroll_layout_id = id;
  const int32_t top = arm::add(layout_param(frame, ctx, id, 3), 2);
  menu_of(self)->scroll_top = top;
  menu_of(self)->scroll_row_height = row_height;
  const int32_t height = arm::sub(layout_param(frame, ctx, id, 7), 4);
  MenuClass* m = menu_of(self);
  m->scroll_height = height;
  m->scroll_id_step = step;
  m->scroll_flags = flags;
}

// The least movement that shows the row; no clamping.
GUEST_NAMED(MenuClass_ScrollTo, "MenuClass::ScrollTo(int)") {
  MenuClass* m = menu_of(guest_pointer(ctx, 0));
  const int32_t row = guest_int(ctx, 1);
  const int32_t top = arm::mul(row, m->scroll_row_height);
  if (m->scroll_pos > top) {
    m->scroll_pos = top;
    return;
  }
  const int32_t bottom = arm::sub(arm::mul(arm::add(row, 1), m->scroll_row_height), m->scroll_height);
  if (m->scroll_pos < bottom) m->scroll_pos = bottom;
}

GUEST_NAMED(MenuClass_SetScrollPos, "MenuClass::SetScrollPos(int)") {
  MenuClass* m = menu_of(guest_pointer(ctx, 0));
  const int32_t v = guest_int(ctx, 1);
  m->scroll_pos = v;
  const int32_t most = max_scroll(*m);
  if (most < v) {
    m->scroll_pos = most;
    m->scroll_speed = 0.0f;
    if (most < 0) m->scroll_pos = 0;
  } else if (v < 0) {
    m->scroll_pos = 0;
    m->scroll_speed = 0.0f;
  }
}

// rect[0..3]: x, y, width, height of the layout entry; the object is not used.
GUEST_NAMED(MenuClass_set_windowListData, "MenuClass::set_windowListData(int*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t rect = guest_pointer(ctx, 1);
  const Rect r = layout_rect(frame, ctx, guest_int(ctx, 2));
  guest_write<int32_t>(rect, r.x);
  guest_write<int32_t>(rect + 4, r.y);
  guest_write<int32_t>(rect + 8, r.w);
  guest_write<int32_t>(rect + 12, r.h);
}

// ---- Touches -----------------------------------------------------------------------------

GUEST_NAMED(MenuClass_MoveWidget, "MenuClass::MoveWidget()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(GetTouchInfo);
  const uint64_t panel = ctx->x[20] = guest_pointer(ctx, 0);
  const bool down = panel != 0 && guest_ptr<KelTouchPanel>(panel)->held[0];
  MenuClass* m = menu_of(self);
  m->hold_id = m->release_id = m->press_id = 0;
  if (m->slide_state >= 2 && m->slide_state <= 5) {
    m->touching = 0;
    m->scroll_speed = 0.0f;
    m->hold_count = 0;
    m->touch_id = 0;
    return;
  }
  if (!down) {
    m->scroll_speed = decay_speed(m->scroll_speed);
    if (m->touching != 0) m->release_id = m->touch_id;
    m->hold_count = 0;
    m->touch_id = 0;
  } else {
    call_args(frame, ctx, KelTouchPanel_GetPosition, {panel, 0});
    const vector2 p{guest_float(ctx, 0), guest_float(ctx, 1)};
    m = menu_of(self);
    bool row = false;
    int32_t hit = hit_test(*m, p.x, p.y, &row);
    if (row) {
      hit = arm::add(hit, arm::mul(first_row(*m), m->scroll_id_step));
      const float moved = p.y - m->touch_start.y;
      if (m->touching != 0 && (m->scroll_flags & kScrollEdge) == 0 && (moved > 4.0f || moved < -4.0f)) hit = 0;
      if (m->touching == 0 && m->scroll_speed != 0.0f) hit = 0;
    }
    if (m->touching != 0) {
      m->hover_id = hit;
      m->scroll_speed = p.y - m->touch_prev.y;
      if (m->touch_id == 0) {
        m->hold_count = 0;
      } else if (m->touch_id != hit) {
        m->touch_id = 0;
        m->hold_count = 0;
      } else {
        const int32_t before = m->hold_count;
        m->hold_count = arm::add(before, 1);
        if (before > 9) m->hold_id = m->touch_id;
      }
    } else {
      m->press_id = m->touch_id = m->hold_id = hit;
      m->hold_count = 1;
      m->touch_start = p;
      m->scroll_speed = 0.0f;
    }
    m->touch_prev = p;
  }
  scroll_step(frame, ctx, self, down);
  menu_of(self)->touching = down ? 1 : 0;
}

// ---- Drawing -----------------------------------------------------------------------------

// Free entries are skipped, not an end mark. At each hook site the registers
// hold the next call's arguments (x26 the entry), which the call takes as
// the hook left them.
GUEST_NAMED(MenuClass_DrawWidget, "MenuClass::DrawWidget(KelGraphics3D*)") {
  constexpr uint64_t kColour = 0;
  GuestFrame frame(ctx, kPlace, 16 + 32 + 16, kDrawSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t gc = ctx->x[21] = game_address();
  for (int n = 0; n < kMenuWidgets; ++n) {
    const uint64_t entry = entry_addr(self, n);
    const MenuWidgetEntry e = guest_read<MenuWidgetEntry>(entry);
    if (e.id == 0) continue;
    const bool disabled = (e.param & kWidgetDisabled) != 0;
    const uint32_t tint = disabled ? kDrawGrey : kDrawWhite;
    if ((e.param & kWidgetButton) != 0) {
      const bool pressed = e.id == menu_of(self)->touch_id && !disabled;
      ctx->x[26] = entry;
      ctx->sp -= 16;
      guest_write<uint64_t>(ctx->sp, tint);
      set_args(ctx, {gc, g, word(e.x), word(e.y), word(e.w), word(e.h), 255, pressed ? 1u : 0u});
      HOOK_OBSERVE(ctx, ctrlui_hook, kButtonSite);
      frame.call(GameClass_DrawButton);
      ctx->sp += 16;
    } else {
      const MenuClass* m = menu_of(self);
      const bool list_row = (e.param & kWidgetListRow) != 0;
      const int32_t id = list_row ? arm::add(e.id, arm::mul(first_row(*m), m->scroll_id_step)) : e.id;
      if (id == m->touch_id) {
        const uint64_t local = frame.local(kColour);
        const uint32_t a = to_rgba(frame, ctx, local, {0x76, 0x8b, 0xcc, 0xff});
        const uint32_t b = to_rgba(frame, ctx, local, {0x7f, 0xa8, 0xe1, 0xff});
        const uint32_t c = to_rgba(frame, ctx, local, {0x6b, 0x8a, 0xe3, 0xff});
        int32_t top = e.y;
        if (list_row) {
          m = menu_of(self);
          call_args(frame, ctx, KelGraphics3D_SetScissor, {g, 0, word(m->scroll_top), 640, word(m->scroll_height)});
          top = arm::add(e.y, row_shift(*menu_of(self)));
        }
        const int32_t half = arm::div(e.h, 2);
        const struct {
          int32_t y, h;
          uint32_t upper, lower;
          uint64_t site;
        } fills[2] = {{top, half, a, b, kUpperFillSite},
                      {arm::add(top, half), arm::sub(e.h, half), b, c, kLowerFillSite}};
        for (const auto& f : fills) {
          ctx->x[26] = entry;
          ctx->sp -= 16;
          guest_write<uint64_t>(ctx->sp, f.lower);
          set_args(ctx, {g, word(e.x), word(f.y), word(e.w), word(f.h), f.upper, f.upper, f.lower});
          HOOK_OBSERVE(ctx, ctrlui_hook, f.site);
          frame.call(KelGraphics3D_FillRect_colours);
          ctx->sp += 16;
        }
        if (list_row) call_args(frame, ctx, KelGraphics3D_ResetScissor, {g});
      }
    }
    if ((e.param & kWidgetCaption) == 0) continue;
    int32_t shift = 0;
    const int32_t icon = e.id == kBackButton ? 1 : e.id == kPageDown ? 3 : e.id == kPageUp ? 2 : 0;
    if (icon != 0) {
      ctx->x[26] = entry;
      set_args(ctx, {gc, g, word(icon), 17, 0, 255, tint});
      guest_set_float(ctx, 0, static_cast<float>(arm::add(e.x, 16)));
      guest_set_float(ctx, 1, static_cast<float>(arm::add(e.y, arm::div(e.h, 2))));
      HOOK_OBSERVE(ctx, ctrlui_hook, kIconSite);
      frame.call(GameClass_DrawIcon);
      shift = 8;
    }
    call_args(frame, ctx, GameClass_SetColor_int, {gc, disabled ? kTextGrey : kTextWhite});
    const int32_t message = layout_param(frame, ctx, e.id, 1);
    const uint64_t text = table_string(guest_ptr<GameClass>(gc)->system_messages, message);
    ctx->x[26] = entry;
    set_args(ctx, {gc, g, text, word(arm::add(arm::add(e.x, shift), arm::div(e.w, 2))),
                   word(arm::add(e.y, arm::div(e.h, 2))), 18});
    HOOK_OBSERVE(ctx, ctrlui_hook, kCaptionSite);
    frame.call(GameClass_DrawString);
  }
  const MenuClass* m = menu_of(self);
  if ((m->scroll_flags & kScrollBar) == 0) return;
  const int32_t most = static_cast<int32_t>(call_args(frame, ctx, MATH_MAX, {word(max_scroll(*m)), 0}));
  const Rect r = layout_rect(frame, ctx, menu_of(self)->scroll_layout_id);
  m = menu_of(self);
  ctx->sp -= 16;
  guest_write<uint64_t>(ctx->sp, 255);
  set_args(ctx, {gc, g, word(m->scroll_pos), word(most), word(m->scroll_height), word(arm::sub(arm::add(r.x, r.w), 40)),
                 word(arm::add(r.y, 8)), word(arm::sub(r.h, 16))});
  HOOK_OBSERVE(ctx, ctrlui_hook, kScrollBarSite);
  frame.call(GameClass_DrawScrollBar);
  ctx->sp += 16;
}

GUEST_NAMED(MenuClass_DrawEdge, "MenuClass::DrawEdge(int, int, int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t gc = game_address();
  const bool highlighted = (guest_uint(ctx, 5) & 0xff) != 0;
  call_args_stack(frame, ctx, GameClass_DrawBorderWindow,
                  {gc, guest_ptr<GameClass>(gc)->graphics, guest_uint(ctx, 1), guest_uint(ctx, 2), guest_uint(ctx, 3),
                   guest_uint(ctx, 4), 255, 0},
                  {highlighted ? 1u : 0u, 0});
}

GUEST_NAMED(MenuClass_DrawFrame, "MenuClass::DrawFrame(int, int, int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t gc = game_address();
  const bool highlighted = (guest_uint(ctx, 5) & 0xff) != 0;
  call_args_stack(frame, ctx, GameClass_DrawWindowFrame,
                  {gc, guest_ptr<GameClass>(gc)->graphics, word(highlighted ? kFrameHighlighted : kFramePlain),
                   guest_uint(ctx, 1), guest_uint(ctx, 2), guest_uint(ctx, 3), guest_uint(ctx, 4), 255},
                  {kDrawWhite});
}

GUEST_NAMED(MenuClass_DrawLayoutFrame, "MenuClass::DrawLayoutFrame(int, bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 2) & 0xff;
  const Rect r = layout_rect(frame, ctx, guest_int(ctx, 1));
  call_args(frame, ctx, MenuClass_DrawFrame, {ctx->x[19], word(r.x), word(r.y), word(r.w), word(r.h), ctx->x[20]});
}

// The upper marker while the list is scrolled down, the lower one while
// there is more below.
GUEST_FUNCTION(MenuClass_DrawScrollCursor, 0x40ffa4, "MenuClass::DrawScrollCursor(KelGraphics3D*)") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  const Rect r = layout_rect(frame, ctx, menu_of(self)->scroll_layout_id);
  const MenuClass* m = menu_of(self);
  const int32_t inset = (m->scroll_flags & kScrollBar) != 0 ? 40 : 16;
  const int32_t cx = arm::sub(arm::add(r.x, arm::div(r.w, 2)), inset);
  const uint64_t gc = game_address();
  if (m->scroll_pos > 0)
    call_args(frame, ctx, GameClass_DrawLayoutCursor, {gc, g, 1, word(cx), word(arm::add(r.y, 4))});
  m = menu_of(self);
  if (m->scroll_pos < max_scroll(*m))
    call_args(frame, ctx, GameClass_DrawLayoutCursor, {gc, g, 2, word(cx), word(arm::sub(arm::add(r.y, r.h), 12))});
}

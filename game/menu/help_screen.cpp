// The help screen, menu mode 11: its openings (the title's, the event
// script's and the general one), the step with its two views (the column
// list and the page view), the column that calls the game's Java activity
// instead of opening a page, and the drawing of both views.
//
// The host's controller look reads helpModeNext and helpColumn while the
// mode is current, and hooks the column list's drawing: the row loop counts
// in w28 and reads it again after the row's end site; before the window,
// title and highlight sites the registers hold the call's arguments.
//
// Bad input (the script's column and page are bytes): a column past the
// count draws empty titles and an empty page, the getters answering null
// and the widget set giving it no rows.
#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/jni_calls.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/text/font.guest.h"
#include "game/menu/help_screen.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_layout.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

namespace {

using engine::call_args;
using menu::layout_param;

constexpr uint32_t kConfirmKeys = 0x100020, kCancelKeys = 0x400000;
constexpr uint32_t kListMoveKeys = 0xA0104, kUpKeys = 0x20004;
constexpr uint32_t kPageKeys = 0x150070, kPreviousPageKeys = 0x10010;
constexpr int32_t kBack = 390, kFirstRow = 20000;
constexpr int32_t kJavaColumn = 14;
constexpr int32_t kListView = 1, kPageView = 2;
constexpr int32_t kCloseMenu = -1;

// The Java call's method name, signature and text in the library image.
constexpr uint64_t kJavaMethodName = 0x72323, kJavaSignature = 0x70727, kJavaText = 0x72e39;

// Layout entries: the list window, its frame, a row's title, the highlight,
// the page title and a page line.
constexpr int32_t kListWindow = 377, kListFrame = 378, kRowTitle = 379, kHighlight = 380;
constexpr int32_t kPageTitle = 382, kPageLine = 383;
constexpr int32_t kRows = 8, kColumnRowHeight = 44, kLineHeight = 24, kRowWidth = 588;
constexpr int32_t kSmallFont = 12, kNormalFont = 16;

// Controller-look sites of the column list.
constexpr uint64_t kRowEndSite = 0x405bd4, kRowSite = 0x405bdc, kWindowSite = 0x405c4c, kTitleSite = 0x405c8c,
                   kHighlightSite = 0x405cb0;

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }

bool key_trigger(GuestFrame& frame, GuestContext* ctx, uint32_t mask) {
  return (call_args(frame, ctx, GameClass_KeyTrigger, {game_address(), mask}) & 0xff) != 0;
}
bool key_repeat(GuestFrame& frame, GuestContext* ctx, uint32_t mask) {
  return (call_args(frame, ctx, GameClass_KeyRepeat, {game_address(), mask}) & 0xff) != 0;
}
void effect(GuestFrame& frame, GuestContext* ctx) { call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), 1}); }

void open_help(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t column, int32_t page, int32_t back,
               bool list) {
  MenuClass* m = menu_of(self);
  m->help_mode = m->help_mode_next = m->help_column = m->help_page = 0;
  m->help_return_mode = m->help_from_list = m->help_list_top = 0;
  m->help_return_mode = back;
  if (list) {
    m->help_mode = kListView;
    m->help_from_list = 1;
    m->help_list_top = 0;
  } else {
    m->help_mode = kPageView;
    m->help_column = column;
    m->help_page = page;
    m->help_from_list = 0;
    m->help_list_top = std::max(arm::sub(column, 6), 0);
  }
  call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
  menu_of(self)->help_mode_next = menu_of(self)->help_mode;
}

// Column 14: a static method of the activity with one string, through the
// JNI header's variadic wrapper.
void java_call(GuestFrame& frame, GuestContext* ctx, uint64_t area) {
  const uint64_t method =
      engine::jni_static_method(frame, ctx, guest_image_addr(kJavaMethodName), guest_image_addr(kJavaSignature));
  const uint64_t text = engine::jni_call(frame, ctx, engine::kJniNewStringUTF, {guest_image_addr(kJavaText)});
  guest_set_pointer(ctx, 3, text);
  engine::jni_call_static_variadic(frame, ctx, engine::kJniCallStaticVoidMethodV, method, area);
}

// Closing the page view: back to the list, or out of the help.
uint32_t close_page(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  effect(frame, ctx);
  MenuClass* m = menu_of(self);
  m->help_mode_next = m->help_from_list;
  return static_cast<uint32_t>(arm::sub(1, m->help_from_list));
}

// The scroll state as the drawing reads it: the first visible row and the
// part of it scrolled away (both 0 without a row height).
struct Scroll {
  int32_t first, rem;
};
Scroll scroll_of(uint64_t self) {
  const MenuClass* m = menu_of(self);
  const int32_t h = m->scroll_row_height;
  return {arm::div(m->scroll_pos, h), h != 0 ? arm::rem(m->scroll_pos, h) : 0};
}

// The list area's clip: the whole width, the list's top and height.
void clip_list(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  const MenuClass* m = menu_of(self);
  call_args(frame, ctx, KelGraphics3D_SetScissor, {g, 0, word(m->scroll_top), 640, word(m->scroll_height)});
}

// The frame both views share: background, list window, white, widgets.
void draw_base(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  const uint64_t gc = game_address();
  call_args(frame, ctx, GameClass_DrawMenuBG, {gc, g});
  call_args(frame, ctx, GameClass_DrawLayoutData_graphics, {gc, kListWindow, 0, 0});
  call_args(frame, ctx, GameClass_SetColor_int, {gc, word(-1)});
  call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
}

// A layout entry at an offset with its arguments in x0..x3 before the site.
void layout_at_site(GuestFrame& frame, GuestContext* ctx, int32_t id, int32_t dx, int32_t dy, uint64_t site) {
  guest_set_pointer(ctx, 0, game_address());
  guest_set_word(ctx, 1, static_cast<uint32_t>(id));
  guest_set_word(ctx, 2, static_cast<uint32_t>(dx));
  guest_set_word(ctx, 3, static_cast<uint32_t>(dy));
  HOOK_OBSERVE(ctx, ctrlui_hook, site);
  frame.call(GameClass_DrawLayoutData_graphics);
}

// Arguments in x0.. for a call made after a hook site.
void set_args(GuestContext* ctx, std::initializer_list<uint64_t> args) {
  int n = 0;
  for (uint64_t a : args) guest_set_pointer(ctx, n++, a);
}

constexpr GuestSaves kColumnSaves = GuestSaves{}.x(19, 20, 21, 22, 23, 24, 28);

}  // namespace

GUEST_NAMED(MenuClass_SetHelpDialog_general, "MenuClass::SetHelpDialog(int, int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  open_help(frame, ctx, guest_pointer(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3),
            (guest_uint(ctx, 4) & 0xff) != 0);
}

GUEST_NAMED(MenuClass_SetHelpDialog, "MenuClass::SetHelpDialog()") {
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, MenuClass_SetHelpDialog_general, {guest_pointer(ctx, 0), 0, 0, word(kCloseMenu), 1});
}

GUEST_NAMED(MenuClass_SetHelpDialog_script, "MenuClass::SetHelpDialog(int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  call_args(
      frame, ctx, MenuClass_SetHelpDialog_general,
      {guest_pointer(ctx, 0), guest_uint(ctx, 1), guest_uint(ctx, 2), word(kCloseMenu), guest_uint(ctx, 3) & 0xff});
}

GUEST_NAMED(MenuClass_HelpFunc, "MenuClass::HelpFunc()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, GameClass_ReserveSoft, {game_address(), 0, 1});
  MenuClass* m = menu_of(self);
  if (m->help_mode != m->help_mode_next) {
    m->help_mode = m->help_mode_next;
    m->help_page = 0;
    call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
  }
  switch (menu_of(self)->help_mode) {
    case kListView:
      guest_return_int(ctx, static_cast<int32_t>(call_args(frame, ctx, MenuClass_HelpFuncColumn, {self})));
      return;
    case kPageView:
      guest_return_int(ctx, static_cast<int32_t>(call_args(frame, ctx, MenuClass_HelpFuncPage, {self})));
      return;
    case 0:
      // Entered without an opening: the list, returning to the configuration.
      call_args(frame, ctx, MenuClass_SetHelpDialog_general, {self, 0, 0, kMenuConfig, 1});
      guest_return_int(ctx, 0);
      return;
    default:
      guest_return_int(ctx, 1);
      return;
  }
}

GUEST_NAMED(MenuClass_HelpFuncColumn, "MenuClass::HelpFuncColumn()") {
  GuestFrame frame(ctx, kPlace, 32 + ((engine::kJniVaAreaSize + 15) & ~uint64_t{15}), GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const bool confirm = key_trigger(frame, ctx, kConfirmKeys) ||
                       menu_of(self)->release_id == arm::add(kFirstRow, menu_of(self)->help_column);
  if (confirm) {
    if (menu_of(self)->help_column == kJavaColumn)
      java_call(frame, ctx, frame.local(0));
    else
      menu_of(self)->help_mode_next = kPageView;
    effect(frame, ctx);
    guest_return_int(ctx, 0);
    return;
  }
  if (key_repeat(frame, ctx, kListMoveKeys)) {
    const int32_t step = key_repeat(frame, ctx, kUpKeys) ? -1 : 1;
    const int32_t n = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetHelpColumnCount, {game_address()}));
    MenuClass* m = menu_of(self);
    m->help_column = arm::rem(arm::add(arm::add(m->help_column, step), n), n);
    effect(frame, ctx);
    guest_return_int(ctx, 0);
    return;
  }
  if (key_trigger(frame, ctx, kCancelKeys) || menu_of(self)->release_id == kBack) {
    effect(frame, ctx);
    MenuClass* m = menu_of(self);
    m->help_mode_next = 0;
    if (m->help_return_mode == kCloseMenu) {
      guest_return_int(ctx, 1);
      return;
    }
    m->next_mode = kMenuHelpReturn;
    guest_return_int(ctx, 0);
    return;
  }
  MenuClass* m = menu_of(self);
  if (m->press_id >= kFirstRow) m->help_column = arm::sub(m->press_id, kFirstRow);
  guest_return_int(ctx, 0);
}

GUEST_NAMED(MenuClass_HelpFuncPage, "MenuClass::HelpFuncPage()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  if (key_repeat(frame, ctx, kPageKeys)) {
    const int32_t step = key_repeat(frame, ctx, kPreviousPageKeys) ? -1 : 1;
    const int32_t n = static_cast<int32_t>(
        call_args(frame, ctx, GameClass_GetHelpPageCount, {game_address(), word(menu_of(self)->help_column)}));
    if (key_repeat(frame, ctx, kConfirmKeys) && arm::add(menu_of(self)->help_page, step) == n) {
      guest_return_int(ctx, static_cast<int32_t>(close_page(frame, ctx, self)));
      return;
    }
    if (n >= 2) {
      MenuClass* m = menu_of(self);
      m->help_page = arm::rem(arm::add(arm::add(m->help_page, step), n), n);
      effect(frame, ctx);
    }
    guest_return_int(ctx, 0);
    return;
  }
  if (key_trigger(frame, ctx, kCancelKeys) || menu_of(self)->release_id == kBack) {
    guest_return_int(ctx, static_cast<int32_t>(close_page(frame, ctx, self)));
    return;
  }
  guest_return_int(ctx, 0);
}

// x19 the menu, x20 g, x21 the game object, x22 and x23 the rows' x and
// first y, x24 the row's title, w28 the row counter.
GUEST_FUNCTION(MenuClass_DrawHelpColumn, 0x405abc, "MenuClass::DrawHelpColumn(KelGraphics3D*)") {
  HOOK_OBSERVE(ctx, ctrlui_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 96, kColumnSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t gc = ctx->x[21] = game_address();
  draw_base(frame, ctx, self, g);
  call_args(frame, ctx, GameClass_DrawLayoutData_graphics, {gc, kListFrame, 0, 0});
  clip_list(frame, ctx, self, g);
  ctx->x[22] = word(arm::add(layout_param(frame, ctx, kListWindow, 2), 2));
  ctx->x[23] = word(arm::add(layout_param(frame, ctx, kListWindow, 3), 2));
  for (ctx->x[28] = 0; guest_int(ctx, 28) < kRows;) {
    HOOK_OBSERVE(ctx, ctrlui_hook, kRowSite);
    const int32_t i = guest_int(ctx, 28);
    const Scroll s = scroll_of(ctx->x[19]);
    const int32_t column = arm::add(s.first, i);
    const int32_t dy = arm::sub(arm::mul(kColumnRowHeight, i), s.rem);
    ctx->x[24] = call_args(frame, ctx, GameClass_GetHelpMessageColumn, {ctx->x[21], word(column)});
    set_args(ctx, {ctx->x[21], ctx->x[20], ctx->x[22], word(arm::add(guest_int(ctx, 23), dy)), word(kRowWidth),
                   word(kColumnRowHeight), 255, 0});
    HOOK_OBSERVE(ctx, ctrlui_hook, kWindowSite);
    engine::call_with_stack(frame, ctx, GameClass_DrawBorderWindow, {0, 0});
    call_args(frame, ctx, GameClass_SetUserMessage, {ctx->x[21], 0, ctx->x[24]});
    call_args(frame, ctx, GameClass_SetColor_int, {ctx->x[21], word(-1)});
    layout_at_site(frame, ctx, kRowTitle, 32, arm::add(dy, 8), kTitleSite);
    if (column == menu_of(ctx->x[19])->help_column) layout_at_site(frame, ctx, kHighlight, 0, dy, kHighlightSite);
    ctx->x[28] = word(arm::add(guest_int(ctx, 28), 1));
    HOOK_OBSERVE(ctx, ctrlui_hook, kRowEndSite);
  }
  call_args(frame, ctx, KelGraphics3D_ResetScissor, {ctx->x[20]});
}

GUEST_NAMED(MenuClass_DrawHelpPage, "MenuClass::DrawHelpPage(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t gc = ctx->x[21] = game_address();
  draw_base(frame, ctx, self, g);
  const int32_t column = menu_of(self)->help_column;
  const uint64_t title = call_args(frame, ctx, GameClass_GetHelpMessageColumn, {gc, word(column)});
  call_args(frame, ctx, GameClass_SetUserMessage, {gc, 0, title});
  call_args(frame, ctx, GameClass_DrawLayoutData_graphics, {gc, kPageTitle, 0, 0});
  const uint64_t font = guest_ptr<KelGraphics3D>(g)->font;
  const bool small = menu_of(self)->help_column == game_object()->help_small_font_column && font != 0;
  ctx->x[22] = small ? 1 : 0;
  if (small) call_args(frame, ctx, KelFont_SetSize, {font, kSmallFont, 0});
  clip_list(frame, ctx, self, g);
  const MenuClass* m = menu_of(self);
  const int32_t n = arm::div(m->scroll_height, m->scroll_row_height);
  for (int64_t i = 0; i <= int64_t{n} + 1 && i < menu_of(self)->scroll_rows; ++i) {
    const int32_t row = static_cast<int32_t>(i);
    const Scroll s = scroll_of(self);
    const uint64_t line = call_args(frame, ctx, GameClass_GetHelpMessageLine,
                                    {gc, word(menu_of(self)->help_column), 0, word(arm::add(s.first, row))});
    call_args(frame, ctx, GameClass_SetUserMessage, {gc, 0, line});
    call_args(frame, ctx, GameClass_DrawLayoutData_graphics,
              {gc, kPageLine, 32, word(arm::sub(arm::add(4, arm::mul(kLineHeight, row)), s.rem))});
  }
  call_args(frame, ctx, KelGraphics3D_ResetScissor, {g});
  if (ctx->x[22] != 0) call_args(frame, ctx, KelFont_SetSize, {guest_ptr<KelGraphics3D>(g)->font, kNormalFont, 0});
}

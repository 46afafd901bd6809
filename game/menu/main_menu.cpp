// The main menu, menu mode 0: ten entries that open the screens, the
// member choice of the five member screens, the picture toggle; and its
// drawing, which also lies behind the formation (7) and suspend (9) screens.
//
// Bad input (the party, money and play time come from the save): with no
// member in the party the member entries are refused with sound 3 (every
// member screen would read a null member); a party-list result outside the
// eight slots chooses nothing; the play time in seconds is shown within
// 0 .. INT_MAX; messages taken as stored are read within their table.
#include <climits>
#include <cstddef>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_object.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/text/font.guest.h"
#include "game/field/field_rules.guest.h"
#include "game/menu/main_menu.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_layout.h"
#include "game/menu/menu_pictures.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "game/ui/item_list_control.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"

namespace {

using engine::call_args;
using engine::call_args_stack;
using menu::layout_rect;
using menu::Rect;

// The places named to the hooks. Except at kMapNameEndSite, which follows its call, the arguments
// stand in the guest registers from x0 upwards before the hook and are read back after it, so a
// hook can change the call that follows.
constexpr uint64_t kSecondHeaderSite = 0x409f54;
constexpr uint64_t kFormationEntrySite = 0x40a0bc;
constexpr uint64_t kFormationTextSite = 0x40a310;
constexpr uint64_t kEntrySite = 0x40a428;
constexpr uint64_t kMapNameSite = 0x40a5d8;
constexpr uint64_t kMapNameEndSite = 0x40a5dc;
constexpr uint64_t kCursorSite = 0x40a6c8;

constexpr uint32_t kConfirmKeys = 0x100020, kCancelKeys = 0x400000, kPictureKeys = 0x200000;
constexpr uint32_t kUpKeys = 0x20004, kDownKeys = 0x80100;
// 51 + k is both the id of entry k in press_id and release_id and its layout, so the ten entries
// take 51 to 60.
constexpr int32_t kEntries = 10, kFirstEntry = 51, kSaveEntry = 9;
constexpr int32_t kBack = 390, kPictureToggle = 391;
// Sixteen ids for eight slots: 20000 is a multiple of 8, so the low three bits give the slot in
// both halves, as in 20011 & 7 = 3.
constexpr int32_t kFirstIcon = 20000, kLastIcon = 20015;
constexpr int32_t kBackground = 42, kFormationFrame = 45, kFormationText = 62, kMemberPrompt = 49;
constexpr int32_t kMoneyFirst = 37, kMoneyLast = 39, kMapName = 36, kPlayTime = 41;
constexpr int32_t kFormationMessage = 35, kFirstEntryName = 23;
constexpr uint32_t kWhite = 0xffffffffu, kGrey = 0x808080ffu, kDim = 0x80u, kFormationColour = 0xffcc00ffu;

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
// Goes through uint32_t so that a negative number fills only the low half of the register: -1
// becomes 0xffffffff.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }
uint64_t field() { return game_address() + offsetof(GameClass, field); }

bool test(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint32_t mask) {
  return (call_args(frame, ctx, fn, {game_address(), mask}) & 0xff) != 0;
}
void se(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), word(id)});
}
// The range check comes first, so a slot from a list result is not looked up when it lies outside
// the party; -1 from the lookup marks an empty slot.
bool slot_held(GuestFrame& frame, GuestContext* ctx, int32_t slot) {
  if (slot < 0 || slot > 7) return false;
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), word(slot)})) != -1;
}
bool party_empty(GuestFrame& frame, GuestContext* ctx) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetMemberNum, {game_address()})) == 0;
}
// from is where the search starts, so a caller moving on passes the neighbour of the current slot,
// and 0 with step 1 looks for the first member.
int32_t next_member(GuestFrame& frame, GuestContext* ctx, int32_t from, int32_t step) {
  return static_cast<int32_t>(
      call_args(frame, ctx, GameClass_GetNextMemberPos, {game_address(), word(from), word(step)}));
}

// Entry k is available when its bit is set; the save entry also needs the
// field's save check, which runs its common event on every call.
bool available(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t k) {
  // Keeps the shift below within the word's bits whatever value the cursor holds.
  if (k < 0 || k >= kEntries) return false;
  // Bit k + 1, the same number as the mode the entry leads to: entry 0 needs 0x2, the save entry
  // 0x400.
  if ((menu_of(self)->menu_enable & (1u << (k + 1))) == 0) return false;
  // The other entries end here, so the save check and its event run only for a save entry whose
  // bit is set.
  if (k != kSaveEntry) return true;
  return (call_args(frame, ctx, FieldClass_IsSaveEnabled, {field()}) & 0xff) != 0;
}
// Entries 0, 1, 3, 4 and 5 ask for a member first.
bool member_entry(int32_t k) { return k == 0 || k == 1 || k == 3 || k == 4 || k == 5; }

// Returns true when it has used the input, and both choosers then end their step. The flip comes
// before the reload, which is told the new style: 0 becomes 1 and loads with true.
bool picture_toggle(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  if (!test(frame, ctx, GameClass_KeyTrigger, kPictureKeys) && menu_of(self)->release_id != kPictureToggle)
    return false;
  se(frame, ctx, 1);
  menu_of(self)->picture_style ^= 1;
  menu::load_party_pictures(frame, ctx, self, menu_of(self)->picture_style == 1);
  return true;
}
bool cancelled(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  return test(frame, ctx, GameClass_KeyTrigger, kCancelKeys) || menu_of(self)->release_id == kBack;
}
bool in_entries(int32_t id) { return id >= kFirstEntry && id < kFirstEntry + kEntries; }
bool in_icons(int32_t id) { return id >= kFirstIcon && id <= kLastIcon; }

// Sub-state 0: choosing an entry. True closes the menu.
bool choose_entry(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  if (test(frame, ctx, GameClass_KeyTrigger, kConfirmKeys) || in_entries(menu_of(self)->release_id)) {
    // A release confirms the entry under the cursor, not the id released on; it is the press, in
    // the last branch of this function, that moves the cursor to an entry.
    const int32_t k = menu_of(self)->main_cursor;
    if (!available(frame, ctx, self, k) || (member_entry(k) && party_empty(frame, ctx))) {
      se(frame, ctx, 3);
      return false;
    }
    se(frame, ctx, 1);
    if (!member_entry(k)) {
      menu_of(self)->next_mode = arm::add(k, 1);
      return false;
    }
    menu_of(self)->sub_state = 1;
    call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
    // The party cannot be empty here, as the check above has refused that, so there is a member to
    // find.
    menu_of(self)->current_member = next_member(frame, ctx, 0, 1);
    return false;
  }
  if (picture_toggle(frame, ctx, self)) return false;
  if (cancelled(frame, ctx, self)) {
    se(frame, ctx, 1);
    return true;
  }
  MenuClass* m = menu_of(self);
  if (test(frame, ctx, GameClass_KeyRepeat, kUpKeys)) {
    se(frame, ctx, 1);
    // Adding 9 is one step back in a ring of ten without a negative remainder: 0 goes to 9, and 5
    // to 14 and then 4.
    menu_of(self)->main_cursor = arm::rem(arm::add(menu_of(self)->main_cursor, 9), kEntries);
  } else if (test(frame, ctx, GameClass_KeyRepeat, kDownKeys)) {
    se(frame, ctx, 1);
    menu_of(self)->main_cursor = arm::rem(arm::add(menu_of(self)->main_cursor, 1), kEntries);
  } else if (in_entries(m->press_id)) {
    m->main_cursor = arm::sub(m->press_id, kFirstEntry);
  }
  return false;
}

// The two party lists of container 0 kept on one row: a pressed row of
// either list makes the same row the other's active row; a list's active
// row then marks its rows again.
void link_rows(GuestFrame& frame, GuestContext* ctx, uint64_t w) {
  uint64_t lists[2];
  for (int n = 0; n < 2; ++n) lists[n] = call_args(frame, ctx, MenuWidget_GetItem, {w, word(n)});
  if (lists[0] == 0 || lists[1] == 0) return;
  // Gives 0 for a list without items and for an index outside it, so the loops below can compare
  // lists of different lengths.
  const auto row = [](uint64_t list, int32_t k) -> uint64_t {
    const JobsMenuItemListControl* l = ui::item_list(list);
    if (l->items == 0 || k < 0 || k >= l->item_count) return 0;
    return guest_read<uint64_t>(l->items + 8ull * static_cast<uint64_t>(k));
  };
  const auto index_of = [&](uint64_t list, uint64_t r) {
    for (int32_t k = 0; r != 0 && k < ui::item_list(list)->item_count; ++k)
      if (row(list, k) == r) return k;
    return -1;
  };
  for (int n = 0; n < 2; ++n) {
    const uint64_t other = lists[1 - n];
    for (int32_t k = 0; k < ui::item_list(lists[n])->item_count; ++k) {
      const uint64_t r = row(lists[n], k);
      // The first active row decides; the break after it ignores further ones.
      if (r == 0 || ui::item(r)->active == 0) continue;
      if (ui::item_list(other)->active_item != row(other, k))
        call_args(frame, ctx, JobsMenuItemListControl_SetActiveItem, {other, word(k)});
      break;
    }
  }
  for (const uint64_t list : lists) {
    const int32_t k = index_of(list, ui::item_list(list)->active_item);
    if (k >= 0) call_args(frame, ctx, JobsMenuItemListControl_SetActiveItem, {list, word(k)});
  }
}

// Sub-state 1: choosing the member of a member screen.
void choose_member(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const uint64_t w = menu_of(self)->party_lists;
  if (w != 0) {
    link_rows(frame, ctx, w);
    const MenuWidget* c = ui::widget(w);
    if (c->result_kind == 1) {
      const int32_t slot = c->result_value;
      // An empty slot chooses nothing, but the result still ends the step, so keys are not read
      // along with it.
      if (slot_held(frame, ctx, slot)) {
        menu_of(self)->current_member = slot;
        menu_of(self)->next_mode = arm::add(menu_of(self)->main_cursor, 1);
      }
      return;
    }
  }
  const int32_t release = menu_of(self)->release_id;
  // The confirm key takes current_member as it stands. A released icon counts only on a held slot,
  // and the member opened is the one that the press had made current.
  if (test(frame, ctx, GameClass_KeyTrigger, kConfirmKeys) ||
      (in_icons(release) && slot_held(frame, ctx, release & 7))) {
    if (party_empty(frame, ctx)) {
      se(frame, ctx, 3);
      return;
    }
    se(frame, ctx, 1);
    menu_of(self)->next_mode = arm::add(menu_of(self)->main_cursor, 1);
    return;
  }
  if (picture_toggle(frame, ctx, self)) return;
  if (cancelled(frame, ctx, self)) {
    se(frame, ctx, 1);
    // If the menu was opened on the main menu or the formation, cancel goes back to choosing an
    // entry; otherwise it returns to the mode the menu was opened with.
    const int32_t open = menu_of(self)->open_mode;
    if (open == kMenuMain || open == kMenuFormation) {
      menu_of(self)->sub_state = 0;
      call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
    } else {
      menu_of(self)->next_mode = open;
    }
    return;
  }
  const int32_t current = menu_of(self)->current_member;
  if (test(frame, ctx, GameClass_KeyRepeat, kUpKeys)) {
    menu_of(self)->current_member = next_member(frame, ctx, arm::sub(current, 1), -1);
  } else if (test(frame, ctx, GameClass_KeyRepeat, kDownKeys)) {
    menu_of(self)->current_member = next_member(frame, ctx, arm::add(current, 1), 1);
  } else {
    const int32_t press = menu_of(self)->press_id;
    if (in_icons(press) && slot_held(frame, ctx, press & 7))
      menu_of(self)->current_member = arm::rem(arm::sub(press, kFirstIcon), 8);
  }
}

// ---- Drawing ----

void colour(GuestFrame& frame, GuestContext* ctx, uint32_t c) {
  call_args(frame, ctx, GameClass_SetColor_int, {game_address(), c});
}
void layout(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  call_args(frame, ctx, GameClass_DrawLayoutData_graphics, {game_address(), word(id), 0, 0});
}

// The ten entries, white when available, each in its bordered window; the
// hook before each window may move it (x2).
void draw_entries(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g, uint64_t site) {
  for (int32_t k = 0; k < kEntries; ++k) {
    colour(frame, ctx, available(frame, ctx, self, k) ? kWhite : kGrey);
    layout(frame, ctx, kFirstEntry + k);
    const Rect r = layout_rect(frame, ctx, kFirstEntry + k);
    const uint64_t args[8] = {game_address(), g, word(r.x), word(r.y), word(r.w), word(r.h), 255, 0};
    for (int n = 0; n < 8; ++n) guest_set_pointer(ctx, n, args[n]);
    HOOK_OBSERVE(ctx, ctrlui_hook, site);
    call_args_stack(frame, ctx, GameClass_DrawBorderWindow,
                    {ctx->x[0], ctx->x[1], ctx->x[2], ctx->x[3], ctx->x[4], ctx->x[5], ctx->x[6], ctx->x[7]}, {0, 0});
  }
}

// The formation's frame: the entries clipped and dimmed, and its message
// centred in layout 62 (the small font for a small-font language).
void draw_formation(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  const uint64_t gc = game_address();
  const Rect f = layout_rect(frame, ctx, kFormationFrame);
  // Limits the entries and the dimming to the frame; without the reset after them, the message and
  // whatever is drawn later would be clipped too.
  call_args(frame, ctx, KelGraphics3D_SetScissor, {g, word(f.x), word(f.y), word(f.w), word(f.h)});
  draw_entries(frame, ctx, self, g, kFormationEntrySite);
  colour(frame, ctx, kDim);
  call_args(frame, ctx, GameClass_FillRect, {gc, word(f.x), word(f.y), word(f.w), word(f.h)});
  call_args(frame, ctx, KelGraphics3D_ResetScissor, {g});
  const Rect t = layout_rect(frame, ctx, kFormationText);
  const bool small = (call_args(frame, ctx, GameClass_IsSmallFontUseLanguage, {gc}) & 0xff) != 0;
  // Set before the width is measured, since the centring below relies on the width in the font
  // size that is drawn.
  if (small && guest_ptr<KelGraphics3D>(g)->font != 0)
    call_args(frame, ctx, KelFont_SetSize, {guest_ptr<KelGraphics3D>(g)->font, 12, 0});
  colour(frame, ctx, kFormationColour);
  const uint64_t text = table_string(game_object()->system_messages, kFormationMessage);
  const int32_t tw = static_cast<int32_t>(call_args(frame, ctx, KelGraphics3D_GetStringWidthR, {g, text, word(t.w)}));
  // The left edge that centres the text: with t.x 100, t.w 200 and a text width of 120 it is 100 +
  // 100 - 60 = 140.
  const int32_t x = arm::sub(arm::add(t.x, arm::div(t.w, 2)), arm::div(tw, 2));
  const uint64_t args[6] = {gc, text, word(x), word(arm::add(t.y, arm::div(t.h, 2))), 17, word(t.w)};
  for (int n = 0; n < 6; ++n) guest_set_pointer(ctx, n, args[n]);
  HOOK_OBSERVE(ctx, ctrlui_hook, kFormationTextSite);
  call_args(frame, ctx, GameClass_DrawStringMultiLine_graphics,
            {ctx->x[0], ctx->x[1], ctx->x[2], ctx->x[3], ctx->x[4], ctx->x[5]});
  // Puts size 16 back whatever the language, so later text is not drawn in the small size.
  if (guest_ptr<KelGraphics3D>(g)->font != 0)
    call_args(frame, ctx, KelFont_SetSize, {guest_ptr<KelGraphics3D>(g)->font, 16, 0});
}

// The map's name at layout 36, centred on it when it is wider. x25 holds the
// layout's width at the hook before the call.
void draw_map_name(GuestFrame& frame, GuestContext* ctx, uint64_t g) {
  const uint64_t gc = game_address();
  const uint64_t name = call_args(frame, ctx, GameClass_GetMapName, {gc, word(game_object()->field.map_no)});
  colour(frame, ctx, kWhite);
  const Rect r = layout_rect(frame, ctx, kMapName);
  const int32_t tw = static_cast<int32_t>(call_args(frame, ctx, KelGraphics3D_GetStringWidth, {g, name}));
  const bool fits = tw <= r.w;
  // A name that fits starts at the left edge with 9; a wider one is placed by its middle with 10.
  // At x 40 and width 100, a name of 130 is centred on 90 and reaches from 25 to 155.
  const int32_t x = fits ? r.x : arm::add(r.x, arm::div(r.w, 2));
  ctx->x[25] = word(r.w);
  const uint64_t args[5] = {g, name, word(x), word(r.y), fits ? 9u : 10u};
  for (int n = 0; n < 5; ++n) guest_set_pointer(ctx, n, args[n]);
  HOOK_OBSERVE(ctx, enh_text_hook, kMapNameSite);
  call_args(frame, ctx, KelGraphics3D_DrawString, {ctx->x[0], ctx->x[1], ctx->x[2], ctx->x[3], ctx->x[4]});
  HOOK_OBSERVE(ctx, enh_text_hook, kMapNameEndSite);
}

// The hand at the entry under the cursor: swaying while an entry is chosen,
// blinking (192 on odd steps, 64 on even) while a member is.
void draw_cursor(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const MenuClass* m = menu_of(self);
  const Rect r = layout_rect(frame, ctx, arm::add(kFirstEntry, m->main_cursor));
  m = menu_of(self);
  const bool choosing = m->sub_state == 0;
  const int32_t alpha = choosing ? 255 : ((m->mode_count & 1) != 0 ? 192 : 64);
  // 8 to the left of the entry and 16 above its middle: y 100 with height 40 gives 104.
  const uint64_t args[6] = {
      game_address(), word(arm::sub(r.x, 8)), word(arm::sub(arm::add(r.y, arm::div(r.h, 2)), 16)), 0,
      word(alpha),    choosing ? 1u : 0u};
  for (int n = 0; n < 6; ++n) guest_set_pointer(ctx, n, args[n]);
  HOOK_OBSERVE(ctx, ctrlui_hook, kCursorSite);
  call_args(frame, ctx, GameClass_DrawCursor_sway, {ctx->x[0], ctx->x[1], ctx->x[2], ctx->x[3], ctx->x[4], ctx->x[5]});
}

// x19, x20 and x25 must be preserved for the caller in the AArch64 calling convention, so the
// frame saves them while the functions below write to them.
constexpr GuestSaves kSaves = GuestSaves{}.x(19, 20, 25);

}  // namespace

// Runs one step of the menu and returns whether it should close. Only choosing an entry can close
// it; choosing a member goes back by changing the sub-state or the mode. In other sub-states
// nothing is done.
GUEST_NAMED(MenuClass_MenuSelectFunc, "MenuClass::MenuSelectFunc()") {
  GuestFrame frame(ctx, kPlace, 64, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t sub = menu_of(self)->sub_state;
  if (sub != 0 && sub != 1) return guest_return_bool(ctx, false);
  call_args(frame, ctx, GameClass_ReserveSoft, {game_address(), 9, 1});
  bool close = false;
  if (sub == 0)
    close = choose_entry(frame, ctx, self);
  else
    choose_member(frame, ctx, self);
  guest_return_bool(ctx, close);
}

// Draws from back to front: background, headers, widgets, then one of three contents: the dimmed
// entries under the formation message, the member prompt, or the entries with money, map name and
// play time. param is the mode being drawn, which may be another screen's with this picture behind
// it.
GUEST_FUNCTION(MenuClass_DrawMainMenu, 0x409e80, "MenuClass::DrawMainMenu(KelGraphics3D*, int)") {
  HOOK_ENTRY_WHEN(ctx, enh_layout_hook, kHookSwitchEnhance | kHookSwitchCtrlUi, kOffset);
  GuestFrame frame(ctx, kOffset, 64, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  const int32_t param = guest_int(ctx, 2);
  const uint64_t gc = game_address();
  call_args(frame, ctx, GameClass_DrawMenuBG, {gc, g});
  layout(frame, ctx, kBackground);
  const int32_t sub = menu_of(self)->sub_state;
  // Each header is a pair of neighbouring layouts: 45 and 46 for the formation, 47 and 48 for the
  // member choice, 43 and 44 otherwise.
  const int32_t header = param == kMenuFormation ? 45 : (param == kMenuMain && sub == 1 ? 47 : 43);
  layout(frame, ctx, header);
  const uint64_t second[4] = {gc, word(header + 1), 0, 0};
  for (int n = 0; n < 4; ++n) guest_set_pointer(ctx, n, second[n]);
  HOOK_OBSERVE(ctx, ctrlui_hook, kSecondHeaderSite);
  call_args(frame, ctx, GameClass_DrawLayoutData_graphics, {ctx->x[0], ctx->x[1], ctx->x[2], ctx->x[3]});
  call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
  if (param == kMenuFormation) {
    draw_formation(frame, ctx, self, g);
    return;
  }
  if (param == kMenuMain && menu_of(self)->sub_state == 1) {
    colour(frame, ctx, kWhite);
    // Added in 64 bits, so an extreme cursor cannot overflow: entry 3 gives message 26.
    const int64_t n = int64_t{kFirstEntryName} + menu_of(self)->main_cursor;
    call_args(frame, ctx, GameClass_SetUserMessage, {gc, 0, table_string(game_object()->system_messages, n)});
    layout(frame, ctx, kMemberPrompt);
    return;
  }
  draw_entries(frame, ctx, self, g, kEntrySite);
  colour(frame, ctx, kWhite);
  const int32_t money = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetMoney, {gc}));
  call_args(frame, ctx, GameClass_SetUserValue, {gc, 0, word(money)});
  // Must be drawn before the play time is set, as both numbers use user value 0.
  call_args(frame, ctx, GameClass_DrawLayoutDataList, {gc, kMoneyFirst, kMoneyLast, 0, 0});
  draw_map_name(frame, ctx, g);
  colour(frame, ctx, kWhite);
  int64_t seconds = game_object()->play_time_ms / 1000;
  // Clamped while still 64 bits wide; narrowing first could turn a long time negative. 3725999 ms
  // shows as 3725 s.
  if (seconds < 0) seconds = 0;
  if (seconds > INT_MAX) seconds = INT_MAX;
  call_args(frame, ctx, GameClass_SetUserValue, {gc, 0, word(static_cast<int32_t>(seconds))});
  layout(frame, ctx, kPlayTime);
  if (param == kMenuMain) draw_cursor(frame, ctx, self);
}

// The battle's and the menus' small items: JobsMenuEquipList, a fighter's
// two hand slots (a tap selects a hand, a second tap on it confirms),
// JobsMenuMoveButton, an arrow icon alternating between two cells, and
// JobsMenuMemberInfoItem, a member's information panel in a window with
// optional hand cursors.
#include <cstddef>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/draw/member_panel.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/btlact.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.h"
#include "game/core/top/game_object.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/text/font.guest.h"
#include "game/menu/equip_rules.guest.h"
#include "game/ui/member_items.guest.h"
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
using engine::call_args_float;
using engine::call_args_stack;

// Before the equipment list's item cell (x2 its x), the member window (x2
// its x, x7 the style) and the swaying hand (x1 its x).
constexpr uint64_t kItemCellSite = 0x3ae07c;
constexpr uint64_t kMemberWindowSite = 0x3ae8b4;
constexpr uint64_t kMemberHandSite = 0x3ae9f0;

// Width of one hand's column. TouchUp divides by it, while Draw places the columns with a literal
// 294, so the two must change together or taps land on the wrong hand.
constexpr float kColumn = 294.0f;
// Colours with the alpha in the lowest byte. Grey marks a hand that MenuClass_IsPartEquip refuses.
constexpr uint32_t kWhite = 0xFFFFFFFFu, kGrey = 0x808080FFu;

// Widens without the sign: -3 becomes 0x00000000FFFFFFFD, a 32-bit argument in a 64-bit register
// with its upper half zero.
uint64_t w32(int32_t v) { return static_cast<uint32_t>(v); }

// The fighter's member number, the signed byte IsPartEquip takes.
int32_t member_no(uint64_t list) {
  // Both pointers are followed unchecked, so the list needs a fighter with a member before it is
  // drawn or tapped.
  const BTLACT* b = guest_ptr<BTLACT>(equip_list(list)->battler);
  return guest_ptr<MEMBER_STATUS>(b->member)->id;
}
// No bounds check here: c must be 0 or 1, which TouchUp tests and the loops in Draw guarantee.
int32_t hand_item(uint64_t list, int32_t c) { return guest_ptr<BTLACT>(equip_list(list)->battler)->hand_item[c]; }

// The menu object is embedded in the game object, so its address is a fixed offset and serves as
// the first argument of the rule calls.
uint64_t menu_address() { return game_address() + offsetof(GameClass, menu); }

// Asks one of the menu's yes/no rules about a hand of a member. Only the low byte of x0 counts:
// the AArch64 calling convention leaves the bits above a returned bool unspecified, hence the
// mask.
bool menu_rule(GuestFrame& frame, GuestContext* ctx, GuestFn rule, int32_t hand, int32_t member) {
  call_args(frame, ctx, rule, {menu_address(), w32(hand), w32(member)});
  return (guest_uint(ctx, 0) & 0xff) != 0;
}

int32_t step_counter() { return static_cast<int32_t>(game_object()->main_func_count); }

// Shared by the default constructor and Initialize. It overwrites the type and the icon, so it
// must not run after a caller has chosen them.
void move_defaults(uint64_t self) {
  JobsMenuMoveButton* b = move_button(self);
  b->button_type = 0;
  b->icon_id = -1;
  b->frame_count = step_counter();
}

}  // namespace

// ---- The equipment list ----------------------------------------------------------------------

// x1 the fighter, w2 the selected hand.
GUEST_NAMED(JobsMenuEquipList_ctor, "JobsMenuEquipList::JobsMenuEquipList(BTLACT*, int)") {
  // The arguments are copied to locals first, because the calls below reuse the argument
  // registers.
  const uint64_t self = guest_pointer(ctx, 0), battler = guest_pointer(ctx, 1);
  const int32_t part = guest_int(ctx, 2);
  GuestFrame frame(ctx, kPlace, 16);
  construct_item(frame, ctx, self, UiVtable::kJobsMenuEquipList);
  equip_list(self)->battler = battler;
  equip_list(self)->selected_part = part;
  // Six consecutive floats: x, y, w, h, then the content's width and height.
  const uint64_t r = ui_role(UiRole::kEquipListRect);
  MenuItem* m = item(self);
  m->x = guest_read<float>(r);
  m->y = guest_read<float>(r + 4);
  m->w = guest_read<float>(r + 8);
  m->h = guest_read<float>(r + 12);
  m->content_size = {guest_read<float>(r + 16), guest_read<float>(r + 20)};
}

GUEST_NAMED(JobsMenuEquipList_dtor, "JobsMenuEquipList::~JobsMenuEquipList()") {
  finalize_and_destroy(ctx, kPlace, UiVtable::kJobsMenuEquipList);
}
GUEST_NAMED(JobsMenuEquipList_delete, "JobsMenuEquipList::~JobsMenuEquipList() [deleting]") {
  delete_object(ctx, kPlace, JobsMenuEquipList_dtor);
}
// The overrides that add nothing hand ctx on untouched, so the base version finds the same self
// and point in its registers.
GUEST_NAMED(JobsMenuEquipList_Initialize, "JobsMenuEquipList::Initialize()") { MenuItem_Initialize(ctx, 0); }
GUEST_NAMED(JobsMenuEquipList_Finalize, "JobsMenuEquipList::Finalize()") { MenuItem_Finalize(ctx, 0); }
GUEST_NAMED(JobsMenuEquipList_TouchDown, "JobsMenuEquipList::TouchDown(vector2&)") { MenuItem_TouchDown(ctx, 0); }
GUEST_NAMED(JobsMenuEquipList_TouchMove, "JobsMenuEquipList::TouchMove(vector2&)") { MenuItem_TouchMove(ctx, 0); }
GUEST_NAMED(JobsMenuEquipList_TouchEnter, "JobsMenuEquipList::TouchEnter(vector2&)") { MenuItem_TouchEnter(ctx, 0); }
GUEST_NAMED(JobsMenuEquipList_TouchLeave, "JobsMenuEquipList::TouchLeave(vector2&)") { MenuItem_TouchLeave(ctx, 0); }
GUEST_NAMED(JobsMenuEquipList_Update, "JobsMenuEquipList::Update()") {}

// The column under the start point: the selected hand again confirms (when
// it holds an item), another hand that may be equipped is selected.
GUEST_NAMED(JobsMenuEquipList_TouchUp, "JobsMenuEquipList::TouchUp(vector2&)") {
  // x19 is callee-saved: the frame keeps the caller's value, and self stays readable there after
  // the base call.
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(MenuItem_TouchUp);
  const uint64_t self = ctx->x[19];
  // A touch that became a drag neither selects, confirms nor sounds.
  if (item(self)->dragging != 0) return;
  // The column comes from where the touch began, not from where it was lifted. A start at x 300
  // gives 300 / 294 = 1.02, column 1; one at 588 gives 2 and is dropped by the next line.
  const int32_t c = arm::f2i(item(self)->start_point.x / kColumn);
  if (c != 0 && c != 1) return;
  // Requested before the outcome is known, so a tap on an empty or refused hand sounds too.
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {game_address() + offsetof(GameClass, sound_ctrl), 1});
  const uint64_t owner = item(self)->owner;
  // The owner tells the two outcomes apart by the last argument of MenuWidget_SetResultParam: 1
  // confirms the hand, 0 reports a new selection. Both put the hand in result_index. An empty hand
  // that is already selected reports nothing.
  if (c == equip_list(self)->selected_part) {
    if (hand_item(self, c) >= 1 && owner != 0) {
      call_args(frame, ctx, MenuWidget_SetResultParam, {owner, 1, w32(item(self)->id), 1});
      widget(owner)->result_index = c;
    }
    equip_list(self)->selected_part = c;
    return;
  }
  // Asked only when changing hands. A refusal leaves the old selection and the owner's result as
  // they were.
  if (!menu_rule(frame, ctx, MenuClass_IsPartEquip, c, member_no(self))) return;
  if (owner != 0) {
    call_args(frame, ctx, MenuWidget_SetResultParam, {owner, 1, w32(item(self)->id), 0});
    widget(owner)->result_index = c;
  }
  // Outside the owner test: a list without an owner still changes its selection, it just reports
  // nothing.
  equip_list(self)->selected_part = c;
}

// x19 the list, x20 the graphics object, x21 the game object.
GUEST_FUNCTION(JobsMenuEquipList_Draw, 0x3adf18, "JobsMenuEquipList::Draw(KelGraphics3D&)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = game_address();
  const uint64_t self = ctx->x[19], g = ctx->x[20], gc = ctx->x[21];
  const int32_t m = member_no(self);
  call_args(frame, ctx, GameClass_IsSmallFontUseLanguage, {gc});
  const bool small = (guest_uint(ctx, 0) & 0xff) != 0;
  const uint64_t font = guest_ptr<KelGraphics3D>(g)->font;
  // The smaller size is meant for the hand labels only and is set on the graphics object's font,
  // which outlives this call. A return added before the size is put back to 16 would leave it at
  // 12 for later text.
  if (small) call_args(frame, ctx, KelFont_SetSize, {font, 12, 0});
  const float h = item(self)->h;
  // Leaves 2 units free above and below the cells. With h 44 the cells are 40 high and the text's
  // y is 22.
  const int32_t cell_h = arm::f2i(h - 4.0f), yc = arm::f2i((h - 4.0f) * 0.5f + 2.0f);
  // Windows and labels of both hands come first and the item names in a second loop, so that the
  // font size changes once between them and not per column.
  for (int32_t i = 0; i < 2; ++i) {
    // Each column is a 60 wide label cell at x0 + 2 and a 234 wide item cell at x0 + 62. Column 0
    // thus ends at 296, exactly where the label cell of column 1 begins (294 + 2).
    const int32_t x0 = arm::mul(294, i), style = i == equip_list(self)->selected_part ? 1 : 0;
    call_args_stack(frame, ctx, GameClass_DrawBorderWindow,
                    {gc, g, w32(arm::add(x0, 2)), 2, 60, w32(cell_h), 160, w32(style)}, {0, 0});
    // The window call takes ten arguments: eight in x0 to x7 and two on the stack, 16 bytes that
    // keep sp aligned. Setting them by hand leaves a point between set-up and call where the hook
    // sees the final registers.
    ctx->sp -= 16;
    const uint64_t regs[8] = {gc, g, w32(arm::add(x0, 62)), 2, 234, w32(cell_h), 160, w32(style)};
    for (int k = 0; k < 8; ++k) guest_set_pointer(ctx, k, regs[k]);
    guest_write<uint64_t>(ctx->sp, 0);
    guest_write<uint64_t>(ctx->sp + 8, 0);
    // Must stay after the last argument is written and directly before the call, which takes its
    // arguments from ctx as they stand then.
    HOOK_OBSERVE(ctx, ctrlui_hook, kItemCellSite);
    frame.call(GameClass_DrawBorderWindow);
    // Undoes the reservation above; without it sp would sink by 16 in each pass.
    ctx->sp += 16;
    const bool open = menu_rule(frame, ctx, MenuClass_IsPartEquip, i, m);
    call_args(frame, ctx, GameClass_SetColor, {gc, g, open ? kWhite : kGrey});
    // When the rule holds for a hand its label is message 73; otherwise the first hand gets 74 and
    // the second 75.
    const bool both = menu_rule(frame, ctx, MenuClass_IsBothHand, i, m);
    call_args(frame, ctx, GameClass_GetSystemMessage, {gc, w32(both ? 73 : (i == 0 ? 74 : 75))});
    // The text's address is still in x0 from the call above. It is read while the argument list is
    // built, before call_args refills the registers.
    call_args(frame, ctx, GameClass_DrawString, {gc, g, guest_pointer(ctx, 0), w32(arm::add(x0, 32)), w32(yc), 18});
  }
  if (small) call_args(frame, ctx, KelFont_SetSize, {font, 16, 0});
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t id = hand_item(self, i);
    // Ids below 1 mean an empty hand: its cell and label stay, without icon or name.
    if (id < 1) continue;
    const bool open = menu_rule(frame, ctx, MenuClass_IsPartEquip, i, m);
    call_args(frame, ctx, GameClass_GetItemData, {gc, w32(id)});
    const uint64_t record = guest_pointer(ctx, 0);
    if (record == 0) continue;  // an id beyond the item table (from a save) draws nothing
    const ITEM_DATA* d = guest_ptr<ITEM_DATA>(record);
    // The icon ids go up by two per kind from 58: kind 3 gives 64.
    const int32_t icon = arm::add(58, arm::mul(2, static_cast<int32_t>(d->kind)));
    const uint64_t name = d->name;
    // The position goes in as floats, separate from the integer arguments. The icons stand at x 70
    // and 364, the names at 92 and 386, both at the cell's middle height.
    call_args_float(frame, ctx, GameClass_DrawIcon, {gc, g, w32(icon), 17, 0, 255, 0xFFFFFF00u},
                    {static_cast<float>(arm::add(70, arm::mul(294, i))), (item(self)->h - 4.0f) * 0.5f + 2.0f});
    call_args(frame, ctx, GameClass_SetColor, {gc, g, open ? kWhite : kGrey});
    call_args(frame, ctx, GameClass_DrawString, {gc, g, name, w32(arm::add(92, arm::mul(294, i))), w32(yc), 17});
  }
}

// ---- The arrow button --------------------------------------------------------------------------

// w1 type, w2 id, w3 x, w4 y, w5 anchor.
GUEST_NAMED(JobsMenuMoveButton_ctor,
            "JobsMenuMoveButton::JobsMenuMoveButton(JobsMenuMoveButton::MOVE_BUTTON_TYPE, int, int, int, int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t type = guest_int(ctx, 1), id = guest_int(ctx, 2), anchor = guest_int(ctx, 5);
  int32_t x = guest_int(ctx, 3), y = guest_int(ctx, 4);
  GuestFrame frame(ctx, kPlace, 32);
  construct_item(frame, ctx, self, UiVtable::kJobsMenuMoveButton);
  item(self)->id = id;
  JobsMenuMoveButton* b = move_button(self);
  b->button_type = type;
  // The type is the index into a table of 4-byte icon ids. Nothing checks it, so it must be a
  // valid index.
  b->icon_id = guest_read<int32_t>(ui_role(UiRole::kArrowIcons) + 4ull * static_cast<uint32_t>(type));
  b->frame_count = step_counter();
  // The callee writes the size through guest addresses, so the two integers live in the guest
  // frame and not in C++ locals. They start at 0, which stands if nothing is written.
  const uint64_t size = frame.local(0);
  guest_write<int32_t>(size, 0);
  guest_write<int32_t>(size + 4, 0);
  call_args(frame, ctx, GameClass_GetIconSize, {game_address(), w32(move_button(self)->icon_id), size, size + 4});
  const int32_t iw = guest_read<int32_t>(size), ih = guest_read<int32_t>(size + 4);
  // The anchor says which point of the icon (x, y) names. Bit 2 centres it across and bit 4 puts
  // its right edge there; bits 16 and 32 do the same for the middle and the bottom. Without a bit
  // it is the left or top edge, and centring wins if both are set. For x 100 and a 32 wide icon:
  // 84 with bit 2, 68 with bit 4.
  if ((anchor & 2) != 0)
    x = arm::sub(x, arm::div(iw, 2));
  else if ((anchor & 4) != 0)
    x = arm::sub(x, iw);
  if ((anchor & 16) != 0)
    y = arm::sub(y, arm::div(ih, 2));
  else if ((anchor & 32) != 0)
    y = arm::sub(y, ih);
  // The item takes the icon's own size, so its rectangle matches what is drawn.
  set_geometry(self, x, y, iw, ih);
}

GUEST_NAMED(JobsMenuMoveButton_ctor_default, "JobsMenuMoveButton::JobsMenuMoveButton()") {
  const uint64_t self = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, kPlace, 16);
  construct_item(frame, ctx, self, UiVtable::kJobsMenuMoveButton);
  // No size is looked up in this form, as no icon is chosen yet.
  move_defaults(self);
}

GUEST_NAMED(JobsMenuMoveButton_dtor, "JobsMenuMoveButton::~JobsMenuMoveButton()") {
  finalize_and_destroy(ctx, kPlace, UiVtable::kJobsMenuMoveButton);
}
GUEST_NAMED(JobsMenuMoveButton_delete, "JobsMenuMoveButton::~JobsMenuMoveButton() [deleting]") {
  delete_object(ctx, kPlace, JobsMenuMoveButton_dtor);
}
GUEST_NAMED(JobsMenuMoveButton_Initialize, "JobsMenuMoveButton::Initialize()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(MenuItem_Initialize);
  // Calling Initialize on a button built with a type therefore drops that type and its icon.
  move_defaults(ctx->x[19]);
}
GUEST_NAMED(JobsMenuMoveButton_Finalize, "JobsMenuMoveButton::Finalize()") { MenuItem_Finalize(ctx, 0); }
GUEST_NAMED(JobsMenuMoveButton_TouchDown, "JobsMenuMoveButton::TouchDown(vector2&)") { MenuItem_TouchDown(ctx, 0); }
GUEST_NAMED(JobsMenuMoveButton_TouchMove, "JobsMenuMoveButton::TouchMove(vector2&)") { MenuItem_TouchMove(ctx, 0); }
GUEST_NAMED(JobsMenuMoveButton_TouchUp, "JobsMenuMoveButton::TouchUp(vector2&)") { MenuItem_TouchUp(ctx, 0); }
GUEST_NAMED(JobsMenuMoveButton_TouchEnter, "JobsMenuMoveButton::TouchEnter(vector2&)") { MenuItem_TouchEnter(ctx, 0); }
GUEST_NAMED(JobsMenuMoveButton_TouchLeave, "JobsMenuMoveButton::TouchLeave(vector2&)") { MenuItem_TouchLeave(ctx, 0); }
GUEST_NAMED(JobsMenuMoveButton_Update, "JobsMenuMoveButton::Update()") {
  // Draw uses this stored copy and not the live counter, so the arrow stands still while the
  // button is not updated.
  move_button(guest_pointer(ctx, 0))->frame_count = step_counter();
}

// The arrow alternates between its two cells every 8 logic steps.
GUEST_NAMED(JobsMenuMoveButton_Draw, "JobsMenuMoveButton::Draw(KelGraphics3D&)") {
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kPlace, 16);
  const JobsMenuMoveButton* b = move_button(self);
  // The two cells have consecutive ids. Count 20 gives 20 / 8 = 2, even, the first cell; count 24
  // gives 3, odd, the second. The pair repeats every 16 steps.
  const int32_t icon = arm::add(b->icon_id, arm::rem(arm::div(b->frame_count, 8), 2));
  // Drawn at (0, 0) without reading the item's x and y, so the drawing origin must already be at
  // the item's corner.
  call_args_float(frame, ctx, GameClass_DrawIcon, {game_address(), g, w32(icon), 9, 0, 160, 0xFFFFFF00u}, {0.0f, 0.0f});
}

// ---- The member information item ---------------------------------------------------------------

// x1 member, x2 animation control, w3..w6 x, y, w, h.
GUEST_NAMED(JobsMenuMemberInfoItem_ctor,
            "JobsMenuMemberInfoItem::JobsMenuMemberInfoItem(MEMBER_STATUS*, KelAnmCtrl*, int, int, int, int)") {
  const uint64_t self = guest_pointer(ctx, 0), member = guest_pointer(ctx, 1), anm = guest_pointer(ctx, 2);
  const int32_t x = guest_int(ctx, 3), y = guest_int(ctx, 4), w = guest_int(ctx, 5), h = guest_int(ctx, 6);
  GuestFrame frame(ctx, kPlace, 16);
  construct_item(frame, ctx, self, UiVtable::kJobsMenuMemberInfoItem);
  JobsMenuMemberInfoItem* p = member_item(self);
  p->panel_kind = 0;
  p->member = member;
  p->anm_ctrl = anm;
  p->show_hand = 0;
  p->show_blink_hand = 0;
  p->highlight_on_press = 0;
  // With this set Draw skips the dark fill; an owner that wants it clears the flag.
  p->no_background = 1;
  set_geometry(self, x, y, w, h);
}

GUEST_NAMED(JobsMenuMemberInfoItem_ctor_default, "JobsMenuMemberInfoItem::JobsMenuMemberInfoItem()") {
  // This form writes none of the panel's own fields or its geometry itself; the owner supplies the
  // member and the rectangle.
  const uint64_t self = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, kPlace, 16);
  construct_item(frame, ctx, self, UiVtable::kJobsMenuMemberInfoItem);
}

GUEST_NAMED(JobsMenuMemberInfoItem_dtor, "JobsMenuMemberInfoItem::~JobsMenuMemberInfoItem()") {
  finalize_and_destroy(ctx, kPlace, UiVtable::kJobsMenuMemberInfoItem);
}
GUEST_NAMED(JobsMenuMemberInfoItem_delete, "JobsMenuMemberInfoItem::~JobsMenuMemberInfoItem() [deleting]") {
  delete_object(ctx, kPlace, JobsMenuMemberInfoItem_dtor);
}
GUEST_NAMED(JobsMenuMemberInfoItem_Initialize, "JobsMenuMemberInfoItem::Initialize()") { MenuItem_Initialize(ctx, 0); }
GUEST_NAMED(JobsMenuMemberInfoItem_Finalize, "JobsMenuMemberInfoItem::Finalize()") { MenuItem_Finalize(ctx, 0); }
GUEST_NAMED(JobsMenuMemberInfoItem_TouchDown, "JobsMenuMemberInfoItem::TouchDown(vector2&)") {
  MenuItem_TouchDown(ctx, 0);
}
GUEST_NAMED(JobsMenuMemberInfoItem_TouchMove, "JobsMenuMemberInfoItem::TouchMove(vector2&)") {
  MenuItem_TouchMove(ctx, 0);
}
GUEST_NAMED(JobsMenuMemberInfoItem_TouchUp, "JobsMenuMemberInfoItem::TouchUp(vector2&)") { MenuItem_TouchUp(ctx, 0); }
GUEST_NAMED(JobsMenuMemberInfoItem_TouchEnter, "JobsMenuMemberInfoItem::TouchEnter(vector2&)") {
  MenuItem_TouchEnter(ctx, 0);
}
GUEST_NAMED(JobsMenuMemberInfoItem_TouchLeave, "JobsMenuMemberInfoItem::TouchLeave(vector2&)") {
  MenuItem_TouchLeave(ctx, 0);
}
GUEST_NAMED(JobsMenuMemberInfoItem_Update, "JobsMenuMemberInfoItem::Update()") {}

// x19 the item, x20 the graphics object, x21 the game object.
GUEST_FUNCTION(JobsMenuMemberInfoItem_Draw, 0x3ae7fc, "JobsMenuMemberInfoItem::Draw(KelGraphics3D&)") {
  // Stands before the frame is made, while ctx still holds the caller's registers and stack
  // pointer.
  HOOK_ENTRY(ctx, ctrlui_draw_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = game_address();
  const uint64_t self = ctx->x[19], gc = ctx->x[21];
  const float w = item(self)->w, h = item(self)->h;
  // The flag is negative: 0 means fill. The fill has to precede the window, or it would cover it.
  if (member_item(self)->no_background == 0) {
    call_args(frame, ctx, GameClass_SetColor_int, {gc, 0x00000080u});
    call_args(frame, ctx, GameClass_FillRect, {gc, 0, 0, w32(arm::f2i(w)), w32(arm::f2i(h))});
  }
  const MenuItem* m = item(self);
  // highlight_on_press chooses which state lights the window: the finger's press, or the item
  // being active. A lit window has style 2, not the 1 of the equipment list's selected hand.
  const bool lit = member_item(self)->highlight_on_press != 0 ? m->pressed != 0 : m->active != 0;
  // Same layout as the item cell above: two zero stack arguments below the eight registers, with
  // the hook between set-up and call.
  ctx->sp -= 16;
  const uint64_t regs[8] = {gc, ctx->x[20], 0, 0, w32(arm::f2i(w)), w32(arm::f2i(h)), 255, lit ? 2u : 0u};
  for (int k = 0; k < 8; ++k) guest_set_pointer(ctx, k, regs[k]);
  guest_write<uint64_t>(ctx->sp, 0);
  guest_write<uint64_t>(ctx->sp + 8, 0);
  HOOK_OBSERVE(ctx, ctrlui_hook, kMemberWindowSite);
  frame.call(GameClass_DrawBorderWindow);
  ctx->sp += 16;
  const JobsMenuMemberInfoItem* p = member_item(self);
  // The id is a signed byte, so -1 equals 0xFF only after the cast to unsigned. A null member or
  // that id leaves the window empty, but the hands below are still drawn.
  if (p->member != 0 && static_cast<uint8_t>(guest_ptr<MEMBER_STATUS>(p->member)->id) != 0xFF) {
    // Kind 0 is the only panel that depends on the menu's current page. Kinds 1 and 2 take
    // identical arguments and differ just in the function; other kinds draw no panel.
    if (p->panel_kind == 0) {
      const int32_t page = guest_ptr<GameClass>(gc)->menu.config_page;
      call_args(frame, ctx, GameClass_DrawMemberInfo, {gc, p->member, p->anm_ctrl, 0, w32(-3), w32(page)});
    } else if (p->panel_kind == 1 || p->panel_kind == 2) {
      call_args(frame, ctx, p->panel_kind == 1 ? GameClass_DrawMemberInfoSub : GameClass_DrawMemberInfoSub2,
                {gc, p->member, p->anm_ctrl, w32(-64), w32(-2)});
    }
  }
  const float hh = item(self)->h;
  if (member_item(self)->show_blink_hand != 0) {
    // Cycles through 0, 1 and 2 by frame, giving alpha 0, 127 (255 / 2, truncated) and 255 (510 /
    // 2), so the hand is invisible in one frame of three.
    const int32_t n = arm::rem(guest_ptr<GameClass>(gc)->frame_counter, 3);
    const int32_t alpha = static_cast<int16_t>(arm::mul(255, n)) / 2;
    // Two units lower than the swaying hand: with h 64 this one is at y 18, the other at 16.
    call_args(frame, ctx, GameClass_DrawCursor, {gc, 2, w32(arm::f2i(hh * 0.5f - 16.0f + 2.0f)), 0, w32(alpha)});
  }
  // Independent of the blinking hand. With both flags set both are drawn, this one on top.
  if (member_item(self)->show_hand != 0) {
    const uint64_t hand[6] = {gc, 0, w32(arm::f2i(hh * 0.5f - 16.0f)), 0, 255, 1};
    for (int k = 0; k < 6; ++k) guest_set_pointer(ctx, k, hand[k]);
    // The registers are final here, so the hook sees the hand's x in x1 just before the call.
    HOOK_OBSERVE(ctx, ctrlui_hook, kMemberHandSite);
    frame.call(GameClass_DrawCursor_sway);
  }
}

// The memory screen: the game's five memory values raised by memory items
// from the item screen. Its start (CreateMemoryList: the four member
// pictures), the confirmation (SetMemoryEditDialogConfirm), the commit
// (UpdateMemoryParam) and the block of pending changes (ClearMemoryEdit);
// its step and drawing run inside the item screen's (memory_list.h).
//
// Bad input (the bag comes from the save): the memory item's slot reads
// through the bag's bounds, an id without a record steps by 0; stored
// messages are read within the message table; the pictures released are
// those of the memory screen's own animation controls.
#include "game/menu/memory_list.h"

#include <algorithm>
#include <cstddef>

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/draw/chara_model.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/top/dialog.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/menu/bag_slots.h"
#include "game/menu/item_list.guest.h"
#include "game/menu/member_screen.h"
#include "game/menu/memory_list.guest.h"
#include "game/menu/menu_layout.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/menu/shop_data.h"
#include "game/menu/widget_sets.guest.h"
#include "runtime/arith.h"
#include "runtime/image.h"

namespace {

using engine::call_args;
using engine::call_args_float;
using engine::call_args_stack;
using member_screen::colour;
using member_screen::font_size;
using member_screen::layout;
using member_screen::menu_of;
using member_screen::se;
using member_screen::stored_message;
using member_screen::user_message;
using member_screen::user_value;
using member_screen::word;
using menu::layout_rect;
using menu::Rect;

// Key masks with two bits each; the list item they stand for reacts to either bit.
constexpr uint32_t kConfirm = 0x100020, kCancel = 0x400000, kUp = 0x20004, kDown = 0x80100;
// Ids of the widgets: confirm, back, and the first of ten value buttons. Value k is lowered by
// 20000 + 2k and raised by 20001 + 2k.
constexpr int32_t kOk = 368, kBack = 390, kButtons = 20000;
// The cursor has one row more than there are values, so it runs from 0 to 5. A value counts as
// full from 255 on.
constexpr int32_t kValues = 5, kTop = 255, kRows = 6;
// The pictures use animation controls 8 to 11 and picture slots 19 to 22, and `leave` releases
// them by the same two bases.
constexpr int32_t kPictures = 4, kFirstControl = 8, kFirstPicture = 19, kPictureAnime = 16;
constexpr int32_t kMemberRecords[kPictures] = {0, 3, 1, 2};
constexpr int32_t kConfirmMessage = 348, kDecreaseLabel = 472, kIncreaseLabel = 7, kValueNames = 92;
constexpr int32_t kListState = 0, kEditing = 0, kConfirming = 1, kMaxMembers = 24;
constexpr uint64_t kNumberFormat = 0x7001e;  // the game's number format in the image
constexpr uint32_t kWhite = member_screen::kWhite, kGrey = member_screen::kGrey, kGreen = 0x00ff00ffu;
constexpr uint32_t kIconColour = 0xffffff00u;
constexpr int32_t kChangeIcon = 132;

uint64_t gc() { return game_address(); }
int32_t memory(GuestFrame& frame, GuestContext* ctx, int32_t k) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetMemory, {gc(), word(k)}));
}
// The memory item: the id in the slot under the item screen's cursor.
int32_t item_id(uint64_t self) { return menu::bag_slot_id(menu_of(self)->item_cursor); }
uint64_t number(GuestFrame& frame, GuestContext* ctx, int32_t v) {
  return call_args(frame, ctx, GameClass_sprintf, {gc(), guest_image_addr(kNumberFormat), word(v)});
}
void draw_text(GuestFrame& frame, GuestContext* ctx, uint64_t t, int32_t x, int32_t y, int32_t align) {
  call_args(frame, ctx, GameClass_DrawString_graphics, {gc(), t, word(x), word(y), word(align)});
}

// Back to the item list; the pictures go.
void leave(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // Leaves the pending changes in the menu unapplied; CreateMemoryList clears them when the screen
  // is next started.
  menu_of(self)->sub_state = kListState;
  call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
  // Caps the count at 16, so that the highest index below is 8 + 15 = 23, the last of the 24
  // controls.
  const int32_t n = std::min(menu_of(self)->memory_picture_count, 24 - kFirstControl);
  for (int32_t i = 0; i < n; ++i) {
    call_args(frame, ctx, PaletteCtrlClass_DisposeImage,
              {gc() + offsetof(GameClass, palette_ctrl), word(kFirstPicture + i)});
    // Forgets the model key along with the picture. CreateMemoryList passes the stored key to the
    // loader, and an old one would stand for a picture that has been disposed of.
    menu_of(self)->member_model_key[kFirstControl + i] = -1;
    const uint64_t anm = menu_of(self)->anm_ctrl[kFirstControl + i];
    // A control may be null here, as in CreateMemoryList, which skips it as well.
    if (anm != 0) call_args(frame, ctx, KelAnmCtrl_Release, {anm});
  }
}

// A press of button b (0-9): value b / 2 decreased (b even) or increased by
// one item's step.
void press(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t b) {
  // Button 5 gives value 2 and +1, button 4 value 2 and -1.
  const int32_t k = b / 2, s = (b & 1) != 0 ? 1 : -1;
  const int32_t id = item_id(self);
  const int32_t owned = shop::held(id);
  const int32_t step = static_cast<int32_t>(call_args(frame, ctx, MenuClass_GetItemParam, {self, word(id)}));
  const MenuClass* m = menu_of(self);
  // The new pending change c, the total t it leads to and the items u it needs are worked out
  // first and stored further down, so a refused press changes nothing.
  const int32_t c = arm::add(m->memory_delta[k], arm::mul(s, step));
  const int32_t t = arm::add(memory(frame, ctx, k), c);
  const int32_t u = arm::add(menu_of(self)->memory_items_used, s);
  // Refused are a change below 0, more items than the bag holds, and an increase of a value that
  // is already full. For an increase t - step is the total before the press: from 250 with a step
  // of 10 the first press passes (250) although it leads to 260, and the second is refused (260).
  // Overshooting is allowed, and the drawing cuts it to 255.
  if (c < 0 || owned < u || arm::sub(t, step) >= kTop) {
    se(frame, ctx, 3);
    return;
  }
  menu_of(self)->memory_delta[k] = c;
  menu_of(self)->memory_items_used = u;
  // The widgets are set up again after the new change and item count are stored, not before.
  call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 0});
  se(frame, ctx, 1);
}

}  // namespace

GUEST_NAMED(MenuClass_ClearMemoryEdit, "MenuClass::ClearMemoryEdit()") {
  MenuClass* m = menu_of(guest_pointer(ctx, 0));
  // Phase 0 is the editing phase. These fields hold just the pending edit, so clearing them leaves
  // the game's memory values and the bag as they are.
  m->memory_phase = m->memory_picture_count = m->memory_items_used = 0;
  for (int32_t& d : m->memory_delta) d = 0;
}

// Member records 0, 3, 1 and 2 into animation controls 8-11 and picture
// slots 19-22. x19 the menu, w20 the picture.
GUEST_NAMED(MenuClass_CreateMemoryList, "MenuClass::CreateMemoryList()") {
  // x19 and x20 are written below, and AArch64 requires a function to give them back to its caller
  // unchanged, so the frame saves them.
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  // Comes first, because it sets the picture count to 0 and the loop then builds it up.
  call_args(frame, ctx, MenuClass_ClearMemoryEdit, {self});
  for (ctx->x[20] = 0; guest_int(ctx, 20) < kPictures; ctx->x[20] = guest_uint(ctx, 20) + 1u) {
    const int32_t p = guest_int(ctx, 20), a = kFirstControl + p;
    const uint64_t anm = menu_of(self)->anm_ctrl[a];
    if (anm != 0) {
      const uint64_t record = gc() + offsetof(GameClass, members) + sizeof(MEMBER_STATUS) * kMemberRecords[p];
      // The braces at the end hold the ninth argument, which goes on the stack because AArch64
      // passes the first eight integers in registers.
      call_args_stack(frame, ctx, GameClass_ReadPlayerJobModel,
                      {gc(), record, anm, word(kFirstPicture + p), word(menu_of(self)->member_model_key[a]), 1, 0, 0},
                      {1});
      // The new key comes back in register 0 and must be read before the next call overwrites it.
      const int32_t key = guest_int(ctx, 0);
      call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {menu_of(self)->anm_ctrl[a], kPictureAnime});
      menu_of(self)->member_model_key[a] = key;
      call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {menu_of(self)->anm_ctrl[a], 0});
    }
    // Counted even if the control is null, so after the loop the count is 4 and `leave` goes
    // through all four picture slots.
    menu_of(self)->memory_picture_count = p + 1;
  }
}

// Just opens the dialog and sets its sound. The phase is switched by the caller, and the answer is
// read by `memory_step` in the confirming phase.
GUEST_NAMED(MenuClass_SetMemoryEditDialogConfirm, "MenuClass::SetMemoryEditDialogConfirm()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t text = call_args(frame, ctx, GameClass_GetSystemMessage, {gc(), kConfirmMessage});
  call_args(frame, ctx, GameClass_StartDialog, {gc(), 1, 0, text, 101, 2, 1});
  call_args(frame, ctx, GameClass_SetDialogSelectSE, {gc(), 2});
}

// The items taken, the values below the top raised, every member's derived
// values recomputed. x19 the menu, w20 the value or member.
GUEST_NAMED(MenuClass_UpdateMemoryParam, "MenuClass::UpdateMemoryParam()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  // Items are taken by adding a negative count: three used items add -3. The id is read from the
  // slot under the cursor, so the cursor must still be on the item that was edited.
  call_args(frame, ctx, GameClass_AddItem,
            {gc(), word(item_id(self)), word(arm::neg(menu_of(self)->memory_items_used))});
  for (ctx->x[20] = 0; guest_int(ctx, 20) < kValues; ctx->x[20] = guest_uint(ctx, 20) + 1u) {
    const int32_t k = guest_int(ctx, 20);
    // The check returns a bool, of which just the low byte is defined, hence the mask. SetMemory
    // gets the pending change, not the new total, and a value that fails the check is left alone
    // even if a change is pending.
    if ((call_args(frame, ctx, GameClass_CheckMemory, {gc(), word(k)}) & 0xff) != 0)
      call_args(frame, ctx, GameClass_SetMemory, {gc(), word(k), word(menu_of(self)->memory_delta[k])});
  }
  // Runs after the loop above, so that the members' derived values are computed from the raised
  // memory values. The stored member count is capped at the 24 records that exist.
  for (ctx->x[20] = 0; guest_int(ctx, 20) < std::min(game_object()->member_count, kMaxMembers);
       ctx->x[20] = guest_uint(ctx, 20) + 1u)
    call_args(frame, ctx, GameClass_SetMemberEquipStatus, {gc(), ctx->x[20]});
}

// One step of the screen. While confirming it handles the dialog's answer and nothing else; while
// editing it goes through cursor, confirm, value buttons and cancel in this order, and an earlier
// one that takes effect ends the step.
void menu::memory_step(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  if (menu_of(self)->memory_phase == kConfirming) {
    call_args(frame, ctx, GameClass_SetRemainDialog, {gc(), 0});
    // 100 is the accepting answer: commit first, then leave. The commit needs the pending changes
    // and the cursor as they were edited.
    if (static_cast<int32_t>(call_args(frame, ctx, GameClass_GetDialogResult, {gc()})) == 100) {
      call_args(frame, ctx, MenuClass_UpdateMemoryParam, {self});
      leave(frame, ctx, self);
    } else {
      // Any other answer goes back to editing with the pending changes and the item count kept.
      menu_of(self)->memory_phase = kEditing;
    }
    // Keeps the input that closed the dialog from also being taken as an editing command in this
    // step.
    return;
  }
  if (menu_of(self)->memory_phase != kEditing) return;
  call_args(frame, ctx, GameClass_ReserveSoft, {gc(), 0, 1});
  // Up wins if both directions are pressed.
  const int32_t d = member_screen::repeat(frame, ctx, kUp) ? -1 : member_screen::repeat(frame, ctx, kDown) ? 1 : 0;
  int32_t n = arm::add(menu_of(self)->target_slot, d);
  // The cursor wraps: from row 0 up to row 5, from row 5 down to row 0.
  if (n == -1) n = kRows - 1;
  if (n == kRows) n = 0;
  if (n != menu_of(self)->target_slot) {
    se(frame, ctx, 1);
    menu_of(self)->target_slot = n;
  }
  if (member_screen::trigger(frame, ctx, kConfirm) || menu_of(self)->release_id == kOk) {
    // With no item used there is nothing to commit, so the refusal sound plays and no dialog
    // opens.
    if (menu_of(self)->memory_items_used < 1) {
      se(frame, ctx, 3);
      return;
    }
    se(frame, ctx, 1);
    call_args(frame, ctx, MenuClass_SetMemoryEditDialogConfirm, {self});
    call_args(frame, ctx, GameClass_SetRemainDialog, {gc(), 1});
    // From the next step on the dialog's answer is read. Until then neither items nor values have
    // changed.
    menu_of(self)->memory_phase = kConfirming;
    return;
  }
  // A held id of 20005 gives 5, which `press` reads as value 2 raised. Ids outside 20000 to 20009
  // fall through to the cancel test.
  const int32_t b = arm::sub(menu_of(self)->hold_id, kButtons);
  if (b >= 0 && b < 2 * kValues) {
    press(frame, ctx, self, b);
    return;
  }
  if (member_screen::trigger(frame, ctx, kCancel) || menu_of(self)->release_id == kBack) {
    se(frame, ctx, 1);
    // No commit on this path, so the items stay in the bag.
    leave(frame, ctx, self);
  }
}

void menu::memory_draw_frame(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  call_args(frame, ctx, GameClass_DrawMenuBG, {gc(), g});
  call_args(frame, ctx, GameClass_DrawLayoutDataList, {gc(), 360, 362, 0, 0});
  layout(frame, ctx, 363, 0, 0);
  call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
  colour(frame, ctx, kWhite);
  font_size(frame, ctx, g, 14);
  const uint64_t item = call_args(frame, ctx, GameClass_GetItemData, {gc(), word(item_id(self))});
  // An id without a record gives null; name and help are then left out and the rest of the frame
  // is still drawn.
  if (item != 0) {
    // The text is set first and the layout entry drawn after it shows it. The same pairs follow
    // throughout the drawing, so their order matters.
    user_message(frame, ctx, guest_ptr<const ITEM_DATA>(item)->name);
    layout(frame, ctx, 150, 0, 0);
    const uint64_t help =
        call_args(frame, ctx, GameClass_StrParseMessageOneLine, {gc(), guest_ptr<const ITEM_DATA>(item)->help});
    const Rect r = layout_rect(frame, ctx, 152);
    if (help != 0)
      call_args(frame, ctx, GameClass_DrawStringMultiLine_graphics,
                {gc(), help, word(r.x), word(arm::add(r.y, arm::div(r.h, 2))), 17, word(r.w)});
  }
  // `memory_draw_rows` sets no font size of its own, so this is the size its rows are drawn in.
  font_size(frame, ctx, g, 16);
}

// Draws two blocks over the same five values: first the editing rows with their labels and pending
// changes, then the overview with the current value and, where a change is pending, the new one.
void menu::memory_draw_rows(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  const Rect r = layout_rect(frame, ctx, 360);
  for (int32_t k = 0; k < kValues; ++k) {
    const int32_t y = 50 * k;
    call_args_stack(
        frame, ctx, GameClass_DrawBorderWindow,
        {gc(), g, word(arm::add(r.x, 2)), word(arm::add(arm::add(r.y, 2), y)), word(arm::sub(r.w, 4)), 50, 255, 0},
        {0, 0});
    colour(frame, ctx, kWhite);
    const int32_t v = memory(frame, ctx, k), d = menu_of(self)->memory_delta[k];
    const int32_t total = arm::add(v, d);
    // The labels follow the limits in `press`: lowering needs a pending change of at least 1,
    // raising a total below 255. The number of items left is not considered here.
    if (d >= 1) draw_text(frame, ctx, stored_message(kDecreaseLabel), 436, 109 + y, 18);
    if (total < kTop) draw_text(frame, ctx, stored_message(kIncreaseLabel), 572, 109 + y, 18);
    colour(frame, ctx, total >= kTop ? kGrey : kWhite);
    user_message(frame, ctx, call_args(frame, ctx, GameClass_GetSystemMessage, {gc(), word(kValueNames + k)}));
    layout(frame, ctx, 365, 0, y);
    colour(frame, ctx, kWhite);
    layout(frame, ctx, 366, 0, y);
    // Shows what will really be gained: with a value of 250 and a pending 10 it is 5.
    user_message(frame, ctx, number(frame, ctx, std::min(d, arm::sub(kTop, v))));
    layout(frame, ctx, 367, 0, y);
  }
  const Rect p = layout_rect(frame, ctx, 375);
  const Rect icon = layout_rect(frame, ctx, 374);
  for (int32_t k = 0; k < kValues; ++k) {
    // Entry 375 serves as a pair of distances: its y is the row height of this block, its x the
    // shift of the names to the left.
    const int32_t y = arm::mul(k, p.y);
    user_message(frame, ctx, call_args(frame, ctx, GameClass_GetSystemMessage, {gc(), word(kValueNames + k)}));
    layout(frame, ctx, 365, arm::neg(p.x), y);
    const int32_t v = memory(frame, ctx, k);
    user_message(frame, ctx, number(frame, ctx, v));
    layout(frame, ctx, 372, 0, y);
    const int32_t d = menu_of(self)->memory_delta[k];
    // Without a change there is no icon and no new value. The colour is still white at this point,
    // so the next row can start right away.
    if (d == 0) continue;
    call_args_float(frame, ctx, GameClass_DrawIcon, {gc(), g, kChangeIcon, 10, 0, 255, kIconColour},
                    {static_cast<float>(arm::add(icon.x, 4)), static_cast<float>(arm::add(icon.y, y))});
    colour(frame, ctx, kGreen);
    // Cut at the top as in the first block: 250 and 10 show as 255.
    user_message(frame, ctx, number(frame, ctx, std::min(arm::add(v, d), kTop)));
    layout(frame, ctx, 373, 0, y);
    // Back to white, or the next row's name and current value would be green too.
    colour(frame, ctx, kWhite);
  }
  colour(frame, ctx, kWhite);
  // The items that would remain after a commit: five held and two used show 3, while the bag
  // itself still has five.
  user_value(frame, ctx, arm::sub(shop::held(item_id(self)), menu_of(self)->memory_items_used));
  layout(frame, ctx, 151, 0, 0);
}

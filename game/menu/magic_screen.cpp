// The magic screen, menu mode 4: the member's magic commands, the magic of
// the chosen command in a grid, the target choice and the cast (MagicFunc),
// its drawing (DrawMagic) and the help window of one magic (DrawMagicHelp).
//
// Bad input (the command list, the temporary list's entries, magic and
// fusion records come from the player's files and the save): a command
// index is read only within the command list, a list cursor only within
// the list's 640 entries; a magic id outside the magic table casts nothing
// (sound 3) and draws no help; a fusion part's id outside its table draws
// the empty text, a command id outside the ability table no name.
#include <algorithm>
#include <cstddef>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/message_tables.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/draw/member_panel.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/ability_lists.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/state/temp_list.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/text/font.guest.h"
#include "game/field/event_runtime.guest.h"
#include "game/menu/item_screen.guest.h"
#include "game/menu/magic_screen.guest.h"
#include "game/menu/magic_use.guest.h"
#include "game/menu/member_select.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_globals.h"
#include "game/menu/menu_layout.h"
#include "game/menu/menu_provider.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

namespace {

using engine::call_args;
using engine::call_args_float;
using engine::call_args_stack;
using menu::layout_rect;
using menu::Rect;

// Each mask holds several key bits, and one hit is enough for a helper to report true only as far
// as KeyTrigger or KeyRepeat says so; the masks are passed on unchanged.
constexpr uint32_t kConfirm = 0x100020, kCancel = 0x400000, kPrevious = 0x82, kNext = 0x208;
constexpr uint32_t kLeft = 0x10010, kRight = 0x40040, kUp = 0x20004, kDown = 0x80100;
// The toggle masks are built from the direction masks: 0xa0104 is kUp | kDown, and 0x250050 is
// kLeft | kRight plus the bit 0x200000. A change to a direction mask has to be carried over here
// by hand.
constexpr uint32_t kToggleTrigger = 0x250050, kToggleRepeat = 0xa0104;
// Released widget ids from 20000 up stand for rows or cells, so 20003 is index 3. The fixed ids
// 390 and 402 lie below that range and cannot be mistaken for a row.
constexpr int32_t kBack = 390, kAllLine = 402, kRowIds = 20000, kMemberWindow = 154;
constexpr int32_t kCommands = 0, kGrid = 1, kTarget = 2, kAfterCast = 3;
constexpr uint64_t kListSelected = 224;  // the target list's highlighted row
// Both fields are read as single bytes at these offsets, so the assertion stops the build if the
// layout of MGC_DATA moves them.
constexpr uint64_t kFieldEvent = offsetof(MGC_DATA, param6), kTargetFlags = offsetof(MGC_DATA, param9);
static_assert(kFieldEvent == 0x3c && kTargetFlags == 0x44);
// The two bits belong to different bytes: kClosesMenu is tested in use_flags, kMaySwitch in the
// byte at kTargetFlags.
constexpr uint8_t kClosesMenu = 0x10, kMaySwitch = 0x02;
constexpr int32_t kTempEntries = 640;

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
GameClass* gc() { return game_object(); }
// Going through uint32_t zero-extends the value, so -1 is passed as 0xffffffff and not as 64 set
// bits.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }

void se(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), word(id)});
}
bool key(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint32_t mask) {
  // Only the low byte counts: an AArch64 function returning bool leaves the higher bits of the
  // register unspecified.
  return (call_args(frame, ctx, fn, {game_address(), mask}) & 0xff) != 0;
}
bool trigger(GuestFrame& frame, GuestContext* ctx, uint32_t mask) {
  return key(frame, ctx, GameClass_KeyTrigger, mask);
}
bool repeat(GuestFrame& frame, GuestContext* ctx, uint32_t mask) { return key(frame, ctx, GameClass_KeyRepeat, mask); }
// Every change of sub-state in this code writes sub_state first and calls this afterwards, so the
// reset already runs with the new value. Keep that order when adding a transition.
void reset_widgets(GuestFrame& frame, GuestContext* ctx, uint64_t self, bool rebuild) {
  call_args(frame, ctx, MenuClass_ResetWidget, {self, rebuild ? 1u : 0u, 1});
}
// Returns the address of the member's record, or 0, which callers test before they read from it.
uint64_t party_member(GuestFrame& frame, GuestContext* ctx, int32_t slot) {
  return call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), word(slot)});
}
// The callers pass a start that is already moved by one step, together with the step: going back
// from slot 2 passes 1 and -1. They treat a negative result as no member found.
int32_t next_member(GuestFrame& frame, GuestContext* ctx, int32_t from, int32_t step) {
  return static_cast<int32_t>(
      call_args(frame, ctx, GameClass_GetNextMemberPos, {game_address(), word(from), word(step)}));
}
void scroll_to(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t row) {
  call_args(frame, ctx, MenuClass_ScrollTo, {self, word(row)});
}
int32_t command_count() { return gc()->command_list_count; }
// The command ability id of command index k; 0 outside the list.
int32_t command_id(int32_t k) {
  const GameClass* g = gc();
  // The null test and both bounds come before the read, so an empty list or a stale index gives id
  // 0.
  if (g->command_list_ids == 0 || k < 0 || k >= g->command_list_count) return 0;
  // Ids are four bytes apart: k = 3 reads at offset 12.
  return guest_read<int32_t>(g->command_list_ids + 4ull * static_cast<uint32_t>(k));
}
// The magic id of list entry c; 0 outside the list.
int32_t entry_magic(int32_t c) { return c >= 0 && c < kTempEntries ? gc()->temp_entries[c] : 0; }
uint64_t magic_record(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  return call_args(frame, ctx, GameClass_GetMgcData, {game_address(), word(id)});
}
uint64_t cursor_magic(GuestFrame& frame, GuestContext* ctx) {
  return magic_record(frame, ctx, entry_magic(gc()->temp_cursor));
}

// The temporary list emptied and filled with the member's magic of command
// index k (when the member and the command exist).
void refill(GuestFrame& frame, GuestContext* ctx, uint64_t member, int32_t k) {
  // The list is emptied even when there is no member or no such command, so the grid then shows
  // nothing instead of the previous command's magic.
  call_args(frame, ctx, GameClass_InitTempList, {game_address()});
  if (member != 0 && k >= 0 && k < command_count())
    call_args(frame, ctx, GameClass_MakeList_Mgc, {game_address(), member, word(command_id(k)), 0});
}

// Sub-state 0: the command list; x19 the menu.
void commands(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, GameClass_ReserveSoft, {game_address(), 0, 1});
  // SelectMember can change current_member; the old value is kept so that the end of the function
  // can tell.
  const int32_t before = menu_of(self)->current_member;
  const bool confirmed = (call_args(frame, ctx, MenuClass_SelectMember, {self, 1, kMemberWindow}) & 0xff) != 0;
  MenuClass* m = menu_of(self);
  const int32_t count = command_count();
  // A tap opens the grid only on the row that is already chosen: with magic_command 2 that is id
  // 20002. A tap on another row only moves the choice there, in the branch below.
  if (confirmed || m->release_id == arm::add(kRowIds, m->magic_command)) {
    // With no commands a confirmation does nothing and makes no sound.
    if (count >= 1) {
      se(frame, ctx, 1);
      menu_of(self)->sub_state = kGrid;
      gc()->temp_cursor_copy = gc()->temp_cursor_copy2 = 0;
      reset_widgets(frame, ctx, self, true);
      m = menu_of(self);
      m->item_drag_from = 0;
      m->target_all = 0;
      // The command list and the grid share scroll_pos. The list's position is parked here, and
      // grid() puts it back on cancel.
      m->saved_scroll = m->scroll_pos;
      m->scroll_pos = 0;
      const int32_t step = m->scroll_id_step;
      // The number of rows is rounded up: 7 entries with 2 per row give (7 + 2 - 1) / 2 = 4. The
      // test for step 0 avoids a meaningless division.
      m->scroll_rows = step != 0 ? arm::div(arm::sub(arm::add(gc()->temp_count, step), 1), step) : 0;
    }
  } else if (count >= 1) {
    int32_t k = m->magic_command;
    if (repeat(frame, ctx, kUp))
      k = arm::sub(k, 1);
    else if (repeat(frame, ctx, kDown))
      k = arm::add(k, 1);
    // The choice stops at either end and does not wrap. std::clamp needs its lower bound to be no
    // larger than its upper one, which the count >= 1 condition above guarantees.
    k = std::clamp(k, 0, count - 1);
    // Ids below 20000 turn negative here, for example 390 becomes -19610, and fail the range test.
    // A valid tap overrides the key movement of the same step.
    const int32_t tapped = arm::sub(menu_of(self)->release_id, kRowIds);
    if (tapped >= 0 && tapped < count) k = tapped;
    // Sound, scrolling and refill happen only on a real change. The refill keeps the grid drawn
    // behind the command list in step with the highlighted command.
    if (k != menu_of(self)->magic_command) {
      se(frame, ctx, 1);
      menu_of(self)->magic_command = k;
      scroll_to(frame, ctx, self, k);
      refill(frame, ctx, party_member(frame, ctx, menu_of(self)->current_member), k);
    }
  }
  if (menu_of(self)->current_member == before) return;
  const uint64_t member = party_member(frame, ctx, menu_of(self)->current_member);
  // The command list has to be rebuilt for the new member before its count is read below;
  // otherwise the index would be checked against the previous member's commands.
  if (member != 0) call_args(frame, ctx, GameClass_CreateMemberMenuCommand, {game_address(), member});
  const int32_t n = command_count();
  m = menu_of(self);
  // The index is kept if it still fits: index 5 with 3 commands becomes 2. With no commands it
  // becomes 0, and refill then leaves the list empty because 0 is not below the count.
  if (m->magic_command >= n) m->magic_command = std::max(0, n - 1);
  m->scroll_rows = n;
  scroll_to(frame, ctx, self, m->magic_command);
  refill(frame, ctx, member, menu_of(self)->magic_command);
}

// The slot a member change asks for in the grid, -1 for none.
int32_t grid_member_change(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // The sources are asked in a fixed order and the first that answers wins: keys, a slide in state
  // 4, a tapped icon, then ChangeCurrentMember.
  const int32_t cur = menu_of(self)->current_member;
  if (repeat(frame, ctx, kPrevious)) return next_member(frame, ctx, arm::sub(cur, 1), -1);
  if (repeat(frame, ctx, kNext)) return next_member(frame, ctx, arm::add(cur, 1), 1);
  if (menu_of(self)->slide_state == 4) {
    // The slide moves against the sign of slide_dir: from slot 2 a direction of 1 starts the
    // search at slot 1 with step -1. ChangeCurrentMember's result below is used with its own sign.
    const int32_t d = menu_of(self)->slide_dir;
    return next_member(frame, ctx, arm::sub(cur, d), arm::neg(d));
  }
  const int32_t icon = static_cast<int32_t>(call_args(frame, ctx, MenuClass_CalcPlayerIconTapIndex, {self}));
  if (icon >= 0) return icon;
  const int32_t d = static_cast<int32_t>(call_args(frame, ctx, MenuClass_ChangeCurrentMember, {self, kMemberWindow}));
  if (d != 0) return next_member(frame, ctx, arm::add(cur, d), d);
  return -1;
}

// Sub-state 1: the magic grid; the step's result.
uint32_t grid(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, GameClass_ReserveSoft, {game_address(), 0, 1});
  // With a single member there is nobody to slide to, so the slide is not advanced.
  if (static_cast<int32_t>(call_args(frame, ctx, GameClass_GetMemberNum, {game_address()})) >= 2)
    call_args(frame, ctx, MenuClass_MoveSlide, {self});
  if (trigger(frame, ctx, kCancel) || menu_of(self)->release_id == kBack) {
    se(frame, ctx, 1);
    menu_of(self)->sub_state = kCommands;
    reset_widgets(frame, ctx, self, true);
    MenuClass* m = menu_of(self);
    // Both lists use the same scroll fields, so position and row count return to the command
    // list's values. The temporary list needs no refill, as it still holds the magic of the chosen
    // command.
    m->scroll_pos = m->saved_scroll;
    gc()->temp_cursor = gc()->temp_row_offset = 0;
    m->scroll_rows = command_count();
    return 0;
  }
  const int32_t slot = grid_member_change(frame, ctx, self);
  if (slot >= 0) {
    // Choosing the member already shown ends the step without a sound, and the cursor and the list
    // stay as they are.
    if (slot == menu_of(self)->current_member) return 0;
    se(frame, ctx, 1);
    menu_of(self)->current_member = slot;
    const uint64_t member = party_member(frame, ctx, slot);
    // The order matters: the new member's commands must exist before the row count is taken and
    // before refill looks up command 0.
    if (member != 0) call_args(frame, ctx, GameClass_CreateMemberMenuCommand, {game_address(), member});
    MenuClass* m = menu_of(self);
    m->magic_command = 0;
    m->scroll_pos = 0;
    m->scroll_rows = command_count();
    gc()->temp_cursor = gc()->temp_row_offset = 0;
    refill(frame, ctx, member, 0);
    // A new member may have other commands, so the screen falls back to the command list with its
    // first command chosen.
    menu_of(self)->sub_state = kCommands;
    reset_widgets(frame, ctx, self, true);
    return 0;
  }
  const int32_t c = gc()->temp_cursor;
  // A tap selects only the cell already under the cursor, so with the cursor on 4 that is id
  // 20004. A tap on another cell moves the cursor.
  const bool select = trigger(frame, ctx, kConfirm) || menu_of(self)->release_id == arm::add(kRowIds, c);
  if (!select) {
    // This is the number of cells per row: with a step of 2, down goes from cell 4 to 6. Left and
    // right move by one entry and so run on into the neighbouring row.
    const int32_t step = menu_of(self)->scroll_id_step;
    int32_t n = c;
    if (repeat(frame, ctx, kLeft))
      n = arm::sub(c, 1);
    else if (repeat(frame, ctx, kRight))
      n = arm::add(c, 1);
    else if (repeat(frame, ctx, kUp))
      n = arm::sub(c, step);
    else if (repeat(frame, ctx, kDown))
      n = arm::add(c, step);
    else if (menu_of(self)->release_id >= kRowIds)
      n = arm::sub(menu_of(self)->release_id, kRowIds);
    // A move out of range is dropped and not clamped. With 7 entries and a step of 2, down from 5
    // asks for 7 and the cursor stays on 5; up from 1 asks for -1 and stays as well.
    if (n >= 0 && n != c && n < gc()->temp_count) {
      se(frame, ctx, 1);
      gc()->temp_cursor = n;
      // Scrolling counts rows and not cells: entry 7 with 2 per row lies in row 3.
      scroll_to(frame, ctx, self, arm::div(n, menu_of(self)->scroll_id_step));
    }
    return 0;
  }
  // The bounds come first, so IsListSelect is asked only about entries the list can hold.
  if (c < 0 || c >= kTempEntries ||
      (call_args(frame, ctx, GameClass_IsListSelect, {game_address(), word(c)}) & 0xff) == 0) {
    se(frame, ctx, 3);
    return 0;
  }
  se(frame, ctx, 1);
  const uint64_t magic = magic_record(frame, ctx, entry_magic(c));
  if (magic == 0) return 0;
  // Zero means the magic needs a target choice. Any other value is a field event number plus one,
  // so 3 starts event 2 and skips the target choice.
  const int32_t event = guest_read<uint8_t>(magic + kFieldEvent);
  if (event == 0) {
    menu_of(self)->sub_state = kTarget;
    reset_widgets(frame, ctx, self, true);
    // The search starts at slot 0 itself with step 1, so the target defaults to the first member
    // it yields, not to the caster.
    menu_of(self)->target_slot = next_member(frame, ctx, 0, 1);
    const uint64_t ids = call_args(frame, ctx, GameClass_GetPartyMemberIDList, {game_address()});
    call_args(frame, ctx, MenuClass_ReadMenuImage_All, {self, ids, 8, menu_of(self)->picture_style == 1 ? 1u : 0u});
    return 0;
  }
  const int32_t slot_now = menu_of(self)->current_member;
  const uint64_t caster = party_member(frame, ctx, slot_now);
  const int32_t cost = guest_read<uint8_t>(magic + offsetof(MGC_DATA, mp_cost));
  // Having exactly the cost is enough: 4 points pay for a cost of 4. A missing caster is refused
  // in the same way as one with too few points.
  if (caster == 0 || guest_ptr<MEMBER_STATUS>(caster)->mp < cost) {
    se(frame, ctx, 3);
    return 0;
  }
  call_args(frame, ctx, FieldClass_CallItemEvent,
            {game_address() + offsetof(GameClass, field), word(arm::sub(event, 1))});
  // The cost is taken by adding its negative, and only after the check above has passed, so a
  // refused magic costs nothing.
  call_args(frame, ctx, GameClass_AddMagicPoint, {game_address(), word(slot_now), word(arm::neg(cost))});
  // This is the one place that can give 1; MagicFunc hands it on as its own result.
  return (guest_read<uint8_t>(magic + offsetof(MGC_DATA, use_flags)) & kClosesMenu) != 0 ? 1 : 0;
}

// The cast on the chosen targets; with an effect the target choice comes
// back after a step, the list refilled with the cursor kept.
void cast(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // Both values are read before anything is cast, because refill empties and rebuilds the list
  // that they point into.
  const int32_t cursor = gc()->temp_cursor, row_offset = gc()->temp_row_offset;
  const int32_t id = entry_magic(cursor);
  // On failure the function leaves before any state changes, so the target choice stays open with
  // the same list and targets.
  if ((call_args(frame, ctx, MenuClass_UseMagic, {self, word(id), 1}) & 0xff) == 0) {
    se(frame, ctx, 3);
    return;
  }
  menu_of(self)->sub_state = kAfterCast;
  reset_widgets(frame, ctx, self, true);
  refill(frame, ctx, party_member(frame, ctx, menu_of(self)->current_member), menu_of(self)->magic_command);
  gc()->temp_cursor = cursor;
  gc()->temp_row_offset = row_offset;
}

// Sub-state 2: the target choice.
void target(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const uint64_t w = menu_of(self)->target_list;
  uint64_t list = 0;
  // Without a target widget the screen still works through the keys and released ids further down.
  if (w != 0) {
    // The update must run before the result fields are read below, so that they reflect this step.
    call_args(frame, ctx, MenuWidget_Update, {w});
    list = call_args(frame, ctx, MenuWidget_GetItem, {w, 0});
  }
  const uint64_t magic = cursor_magic(frame, ctx);
  const bool may_switch = magic != 0 && (guest_read<uint8_t>(magic + kTargetFlags) & kMaySwitch) != 0;
  call_args(frame, ctx, GameClass_ReserveSoft,
            {game_address(), may_switch ? word(arm::add(menu_of(self)->target_all, 15)) : 0, 1});
  const MenuWidget* mw = w != 0 ? ui::widget(w) : nullptr;
  // A widget result uses up the whole step: each path in this block returns, so keys and released
  // ids are not looked at as well.
  if (mw != nullptr && mw->result_kind == 1) {
    // The list marks its highlighted row by the row's address; writing 0 removes the highlight.
    const auto highlight = [&](uint64_t row) {
      if (list != 0) guest_write<uint64_t>(list + kListSelected, row);
    };
    if (mw->result_id == 1) {
      highlight(0);
      // Choosing everyone takes two taps: the first only sets target_all, and the second, finding
      // it set, casts.
      if (menu_of(self)->target_all == 0) {
        menu_of(self)->target_all = 1;
        return;
      }
      cast(frame, ctx, self);
    } else if (mw->result_id == 0) {
      const int32_t v = mw->result_value;
      // The value is a party slot, so it must lie within 0 to 7 and hold a member; an id of -1
      // marks an empty slot, and the tap is ignored.
      if (v < 0 || v >= 8 ||
          static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), word(v)})) == -1)
        return;
      const JobsMenuItemListControl* l = list != 0 ? ui::item_list(list) : nullptr;
      // The rows are 8-byte pointers, so slot 2 is read at offset 16. An index past the list's own
      // count gives 0 without a read.
      const uint64_t row = l != nullptr && l->items != 0 && v < l->item_count
                               ? guest_read<uint64_t>(l->items + 8ull * static_cast<uint32_t>(v))
                               : 0;
      // A single target also takes two taps: the first highlights the row, and a tap on the
      // highlighted row casts. If there is no list, this path does not reach the cast.
      if (list == 0 || guest_read<uint64_t>(list + kListSelected) != row) {
        highlight(row);
        menu_of(self)->target_all = 0;
        return;
      }
      // UseMagic gets only the menu and the magic id, so the chosen target has to be in the menu's
      // fields before cast runs.
      menu_of(self)->target_slot = v;
      menu_of(self)->target_all = 0;
      cast(frame, ctx, self);
    }
    return;
  }
  const MenuClass* m = menu_of(self);
  // A tap casts only if it hits what is already chosen: the line for everyone while target_all is
  // 1, or the current target's row while it is 0. Slot 3, for example, has id 20003.
  if (trigger(frame, ctx, kConfirm) || (m->target_all == 1 && m->release_id == kAllLine) ||
      (m->target_all == 0 && m->release_id == arm::add(kRowIds, m->target_slot))) {
    cast(frame, ctx, self);
    return;
  }
  if (trigger(frame, ctx, kCancel) || menu_of(self)->release_id == kBack) {
    se(frame, ctx, 1);
    menu_of(self)->sub_state = kGrid;
    reset_widgets(frame, ctx, self, true);
    // The mode goes back to a single target, so the next magic does not inherit the choice of
    // everyone. The list cursor is left alone, and the grid returns to the same magic.
    menu_of(self)->target_all = 0;
    return;
  }
  // Up and down leave the mode for everyone, but only while it is on; with a single target they
  // move between members instead. A tap on the line for everyone while the mode is on was already
  // handled above as a cast.
  if (trigger(frame, ctx, kToggleTrigger) || (menu_of(self)->target_all == 1 && repeat(frame, ctx, kToggleRepeat)) ||
      menu_of(self)->release_id == kAllLine) {
    // If the magic cannot switch, the input is still used up, but silently and without a change.
    if (may_switch) {
      se(frame, ctx, 1);
      menu_of(self)->target_all = 1 - menu_of(self)->target_all;
    }
    return;
  }
  if (menu_of(self)->target_all == 0) {
    const int32_t ts = menu_of(self)->target_slot;
    int32_t n = -1;
    if (repeat(frame, ctx, kUp)) {
      se(frame, ctx, 1);
      n = next_member(frame, ctx, arm::sub(ts, 1), -1);
    } else if (repeat(frame, ctx, kDown)) {
      se(frame, ctx, 1);
      n = next_member(frame, ctx, arm::add(ts, 1), 1);
    }
    // When no member was found, the step goes on to the tap check below.
    if (n >= 0) {
      menu_of(self)->target_slot = n;
      return;
    }
  }
  const int32_t r = menu_of(self)->release_id;
  // Only the eight slot rows count, ids 20000 to 20007. The tap moves the target and ends the mode
  // for everyone; casting takes another tap on that row.
  if (r >= kRowIds && r <= kRowIds + 7) {
    se(frame, ctx, 1);
    menu_of(self)->target_all = 0;
    menu_of(self)->target_slot = r - kRowIds;
  }
}

// Sub-state 3: back to the target choice while the caster can pay again.
void after_cast(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const uint64_t magic = cursor_magic(frame, ctx);
  const uint64_t caster = party_member(frame, ctx, menu_of(self)->current_member);
  const int32_t cost = magic != 0 ? guest_read<uint8_t>(magic + offsetof(MGC_DATA, mp_cost)) : 0;
  // A missing caster counts as -1 points, which is below any cost, even 0, so the screen goes back
  // to the grid. With a cost of 4, a caster with 3 points goes back as well, and one with 4 may
  // cast again.
  const int32_t mp = caster != 0 ? guest_ptr<MEMBER_STATUS>(caster)->mp : -1;
  if (mp < cost || mp < 0) {
    menu_of(self)->sub_state = kGrid;
    reset_widgets(frame, ctx, self, true);
    menu_of(self)->target_all = 0;
    return;
  }
  menu_of(self)->sub_state = kTarget;
  // Neither target_slot nor target_all is touched, so the same magic can be repeated on the same
  // target. This is the only reset here that does not ask for a rebuild.
  reset_widgets(frame, ctx, self, false);
}

// ---- Drawing ---------------------------------------------------------------------------

constexpr uint64_t kCellSite = 0x40d208, kGridCursorSite = 0x40d36c, kCommandRowSite = 0x40d7f0;
constexpr uint64_t kCommandNameSite = 0x40d8a4, kCommandNameEndSite = 0x40d8a8, kIconStripSite = 0x40db40;
constexpr int32_t kTitleBar = 153, kGridWindow = 155, kHelpWindow = 156, kCommandWindow = 157;
constexpr int32_t kTargetPanel = 159, kTargetArea = 144;
// kSchools and kLevels are bases to which a number is added: categories 1 to 3 use messages 136 to
// 138, directly before the cost labels 139 and 140.
constexpr int32_t kCommandTitle = 26, kFusionJoin = 7, kSeparator = 503, kSchools = 135, kLevels = 230;
constexpr int32_t kMpLabel = 139, kOtherCostLabel = 140;
constexpr uint32_t kWhite = 0xffffffffu, kGrey = 0x808080ffu, kIconColour = 0xffffff00u;
constexpr int32_t kCommandIcon = 146, kTextAlign = 17;

uint64_t stored(int32_t n) { return table_string(gc()->system_messages, n); }
uint64_t empty_text() { return menu_role(MenuRole::kMagicEmptyText); }
void colour(GuestFrame& frame, GuestContext* ctx, uint32_t c) {
  call_args(frame, ctx, GameClass_SetColor_int, {game_address(), c});
}
void text(GuestFrame& frame, GuestContext* ctx, uint64_t t, int32_t x, int32_t y, int32_t align) {
  // A null text draws nothing, so callers can pass a missing name or title without a test of their
  // own.
  if (t != 0) call_args(frame, ctx, GameClass_DrawString_graphics, {game_address(), t, word(x), word(y), word(align)});
}
void font_size(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t size) {
  const uint64_t font = guest_ptr<KelGraphics3D>(g)->font;
  if (font != 0) call_args(frame, ctx, KelFont_SetSize, {font, word(size), 0});
}
void layout(GuestFrame& frame, GuestContext* ctx, int32_t id, int32_t dx) {
  call_args(frame, ctx, GameClass_DrawLayoutData_graphics, {game_address(), word(id), word(dx), 0});
}
void icon(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t n, int32_t x, int32_t y) {
  // The position goes in a separate list because AArch64 passes floating-point arguments in their
  // own registers.
  call_args_float(frame, ctx, GameClass_DrawIcon, {game_address(), g, word(n), kTextAlign, 0, 255, kIconColour},
                  {static_cast<float>(x), static_cast<float>(y)});
}
// A frame of a cell or a row; the hook before it may move it (x2).
void cell_frame(GuestFrame& frame, GuestContext* ctx, uint64_t site, uint64_t g, int32_t x, int32_t y, int32_t w,
                int32_t h) {
  const uint64_t args[8] = {game_address(), g, word(x), word(y), word(w), word(h), 255, 0};
  // The arguments are placed in the guest registers before the hook and read back from there for
  // the call. Passing args directly would lose whatever the hook changed.
  for (int n = 0; n < 8; ++n) guest_set_pointer(ctx, n, args[n]);
  HOOK_OBSERVE(ctx, ctrlui_hook, site);
  call_args_stack(frame, ctx, GameClass_DrawBorderWindow,
                  {ctx->x[0], ctx->x[1], ctx->x[2], ctx->x[3], ctx->x[4], ctx->x[5], ctx->x[6], ctx->x[7]}, {0, 0});
}
void clip(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  const MenuClass* m = menu_of(self);
  // The clip limits drawing to the scrolling band across a width of 640. Each user must call
  // ResetScissor when its rows are done, or later drawing is cut off too.
  call_args(frame, ctx, KelGraphics3D_SetScissor, {g, 0, word(m->scroll_top), 640, word(m->scroll_height)});
}
// The name of a fusion part: a magic (kind 2) or a command ability (kind
// 1); the empty text for another kind or an id outside its table.
uint64_t part_name(GuestFrame& frame, GuestContext* ctx, int32_t kind, int32_t id) {
  uint64_t record = 0;
  if (kind == 2) record = magic_record(frame, ctx, id);
  if (kind == 1) record = call_args(frame, ctx, GameClass_GetCommandAbilityData, {game_address(), word(id)});
  // The name pointer is the first field of both kinds of record, so one read serves both.
  const uint64_t name = record != 0 ? guest_read<uint64_t>(record) : 0;
  return name != 0 ? name : empty_text();
}

// The grid of magic cells (sub-states 0 and 1); x20 the graphics object.
void draw_grid(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  const Rect r = layout_rect(frame, ctx, kGridWindow);
  call_args(frame, ctx, GameClass_DrawWindow_graphics, {game_address(), word(r.x), word(r.y), word(r.w), word(r.h)});
  call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
  clip(frame, ctx, self, g);
  const int32_t n = arm::add(menu::list_row_add(), 5);
  // The 4 units are a margin of 2 above and below the rows: a window 204 high with 5 rows gives
  // rows of 40.
  const int32_t rh = arm::div(arm::sub(r.h, 4), n);
  const int32_t c = gc()->temp_kind == 3 ? 3 : 2;
  // The width of 588 is shared by the columns: 294 each for two, 196 each for three.
  const int32_t cw = arm::div(588, c);
  const MenuClass* m = menu_of(self);
  // While the command list is active, scroll_pos belongs to that list, so the grid behind it is
  // drawn from its top.
  const int32_t scroll = m->sub_state == kGrid ? m->scroll_pos : 0;
  const int32_t first = arm::div(scroll, m->scroll_row_height);
  // The shift is the part of a row already scrolled away, as a negative offset: a scroll of 50
  // with rows of 40 gives first = 1 and shift = -10.
  const int32_t shift = arm::sub(arm::mul(first, m->scroll_row_height), scroll);
  // This is the entry shown in the first cell: a scroll of 50, rows of 40 and two columns give 50
  // / 40 * 2 = 2.
  const int32_t base = arm::mul(arm::div(scroll, rh), c);
  // The text offset is worked out from rh, while the frames use scroll_row_height; they agree when
  // both heights are equal.
  const int32_t text_base = arm::sub(arm::mul(arm::div(scroll, rh), rh), scroll);
  // One row more than fits is drawn, because a partly scrolled grid shows pieces of two rows at
  // its edges. The clip cuts off the rest.
  const int32_t cells = arm::mul(arm::add(n, 1), c);
  for (int32_t i = 0; i < cells; ++i) {
    const int32_t row = i / c, k = i % c;
    const int32_t top = arm::add(arm::add(arm::add(r.y, 2), arm::mul(row, rh)), shift);
    // The frame comes before the entry is checked, so cells past the end of the list are still
    // drawn, only empty.
    cell_frame(frame, ctx, kCellSite, g, arm::add(arm::add(r.x, 2), arm::mul(k, cw)), top, cw, rh);
    const int32_t e = arm::add(base, i);
    if (e < 0 || e >= gc()->temp_count || e >= kTempEntries) continue;
    const int32_t id = gc()->temp_entries[e];
    if (id == 0) continue;
    const int32_t ty = arm::add(arm::add(arm::add(text_base, r.y), arm::mul(row, rh)), arm::div(rh, 2));
    const bool selectable = (call_args(frame, ctx, GameClass_IsListSelect, {game_address(), word(e)}) & 0xff) != 0;
    const int32_t ic = gc()->temp_icons[e];
    // The icon after an entry's own is used when it cannot be selected: icon 10 becomes 11. An
    // icon number of 0 means none.
    if (ic != 0) icon(frame, ctx, g, selectable ? ic : arm::add(ic, 1), arm::add(arm::mul(k, cw), 31), ty);
    colour(frame, ctx, selectable ? kWhite : kGrey);
    const uint64_t magic = magic_record(frame, ctx, id);
    if (magic != 0) text(frame, ctx, guest_read<uint64_t>(magic), arm::add(arm::mul(k, cw), 55), ty, kTextAlign);
    if (e == gc()->temp_cursor) {
      const uint64_t args[6] = {game_address(), word(arm::sub(arm::mul(k, cw), 1)), word(arm::sub(ty, 16)), 0, 255, 1};
      for (int a = 0; a < 6; ++a) guest_set_pointer(ctx, a, args[a]);
      HOOK_OBSERVE(ctx, ctrlui_hook, kGridCursorSite);
      // The first five arguments are taken back from the registers after the hook; the sixth is
      // fixed at 1, whatever the hook leaves in x5.
      call_args(frame, ctx, GameClass_DrawCursor_sway, {ctx->x[0], ctx->x[1], ctx->x[2], ctx->x[3], ctx->x[4], 1});
    }
  }
  call_args(frame, ctx, KelGraphics3D_ResetScissor, {g});
}

// The command list over the dimmed grid (sub-state 0).
void draw_commands(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  const Rect grid_r = layout_rect(frame, ctx, kGridWindow);
  const uint32_t dim = static_cast<uint32_t>(call_args(frame, ctx, GameClass_GetColor, {game_address(), 0, 0, 0, 128}));
  // FillRect is given no colour and uses the current one, so the dimming colour is set just before
  // it. White has to be set again before the names are drawn.
  colour(frame, ctx, dim);
  call_args(frame, ctx, GameClass_FillRect,
            {game_address(), word(grid_r.x), word(grid_r.y), word(grid_r.w), word(grid_r.h)});
  const Rect r = layout_rect(frame, ctx, kCommandWindow);
  call_args(frame, ctx, GameClass_DrawWindow_graphics, {game_address(), word(r.x), word(r.y), word(r.w), word(r.h)});
  // The widgets are drawn again here, since the dimming and the new window have covered what was
  // drawn before.
  call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
  clip(frame, ctx, self, g);
  const int32_t n = arm::add(menu::list_row_add(), 5);
  const int32_t rh = arm::div(arm::sub(r.h, 4), n);
  const MenuClass* m = menu_of(self);
  // This is how far the top row is scrolled out: a scroll of 50 with rows of 40 gives 10, and all
  // rows move up by that much.
  const int32_t q = arm::rem(m->scroll_pos, m->scroll_row_height);
  for (int32_t j = 0; j <= n; ++j)
    cell_frame(frame, ctx, kCommandRowSite, g, arm::add(r.x, 2),
               arm::add(arm::sub(arm::add(r.y, 2), q), arm::mul(j, rh)), 196, rh);
  colour(frame, ctx, kWhite);
  const int32_t count = command_count();
  const int32_t top = arm::div(menu_of(self)->scroll_pos, menu_of(self)->scroll_row_height);
  for (int32_t j = 0; j < n; ++j) {
    const int32_t t = arm::add(top, j);
    if (t < 0 || t >= count) break;
    const int32_t ty = arm::add(arm::sub(arm::add(r.y, arm::div(rh, 2)), q), arm::mul(j, rh));
    const int32_t id = command_id(t);
    const GameClass* gg = gc();
    // The flags hold one byte per command ability: an id past them has none.
    if (gg->command_list_flags != 0 && id >= 0 && id < gg->command_ability_count &&
        guest_read<uint8_t>(gg->command_list_flags + static_cast<uint32_t>(id)) != 0)
      icon(frame, ctx, g, kCommandIcon, arm::add(r.x, 31), ty);
    const uint64_t record = call_args(frame, ctx, GameClass_GetCommandAbilityData, {game_address(), word(id)});
    const uint64_t name = record != 0 ? guest_read<uint64_t>(record) : 0;
    if (name == 0) continue;
    const uint64_t args[5] = {game_address(), name, word(arm::add(r.x, 55)), word(ty), kTextAlign};
    for (int a = 0; a < 5; ++a) guest_set_pointer(ctx, a, args[a]);
    HOOK_OBSERVE(ctx, enh_text_hook, kCommandNameSite);
    call_args(frame, ctx, GameClass_DrawString_graphics, {ctx->x[0], ctx->x[1], ctx->x[2], ctx->x[3], ctx->x[4]});
    // The draw call may have changed x1, so the name is put back for the closing hook to find it
    // there.
    guest_set_pointer(ctx, 1, name);
    HOOK_OBSERVE(ctx, enh_text_hook, kCommandNameEndSite);
  }
  if (count >= 1) {
    // The cursor is placed from the chosen index and the full scroll position. With r.y 100, rows
    // of 40, command 3 and a scroll of 50, y is 100 + 20 + 120 - 50 - 16 = 174.
    const int32_t y =
        arm::sub(arm::sub(arm::add(arm::add(r.y, arm::div(rh, 2)), arm::mul(rh, menu_of(self)->magic_command)),
                          menu_of(self)->scroll_pos),
                 16);
    call_args(frame, ctx, GameClass_DrawCursor_sway, {game_address(), word(arm::sub(r.x, 1)), word(y), 0, 255, 1});
  }
  // The help text belongs to another window, so clipping to the list must end first.
  call_args(frame, ctx, KelGraphics3D_ResetScissor, {g});
  const Rect h = layout_rect(frame, ctx, kHelpWindow);
  const int32_t k = menu_of(self)->magic_command;
  const uint64_t record = k >= 0 && k < count ? call_args(frame, ctx, GameClass_GetCommandAbilityData,
                                                          {game_address(), word(command_id(k))})
                                              : 0;
  colour(frame, ctx, kWhite);
  if (record != 0 && guest_ptr<COMMANDABILITY_DATA>(record)->help != 0)
    call_args(frame, ctx, GameClass_DrawStringMultiLine_graphics,
              {game_address(), guest_ptr<COMMANDABILITY_DATA>(record)->help, word(arm::add(h.x, 12)),
               word(arm::add(h.y, 6)), 9, word(arm::sub(h.w, 24))});
}

// The chosen command's name; null without one.
uint64_t command_name(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const int32_t k = menu_of(self)->magic_command;
  if (k < 0 || k >= command_count()) return 0;
  const uint64_t record = call_args(frame, ctx, GameClass_GetCommandAbilityData, {game_address(), word(command_id(k))});
  return record != 0 ? guest_read<uint64_t>(record) : 0;
}

}  // namespace

// x1 the graphics object, w2 the magic, w3 and w4 the corner.
GUEST_NAMED(MenuClass_DrawMagicHelp, "MenuClass::DrawMagicHelp(KelGraphics3D*, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  // The arguments are moved to x19 to x22, which AArch64 calls preserve; x1 to x4 may be
  // overwritten by the first call below.
  ctx->x[19] = guest_pointer(ctx, 1);
  ctx->x[20] = guest_uint(ctx, 2);
  ctx->x[21] = guest_uint(ctx, 3);
  ctx->x[22] = guest_uint(ctx, 4);
  const int32_t id = guest_int(ctx, 20);
  // Id 0 is what entry_magic gives for a cursor outside the list. Both early returns come before
  // the font size is changed, so they leave it alone.
  if (id == 0) return;
  const uint64_t magic = magic_record(frame, ctx, id);
  if (magic == 0) return;
  const uint64_t g = ctx->x[19];
  const int32_t x = guest_int(ctx, 21), y = guest_int(ctx, 22);
  const int32_t ty = arm::add(y, 4);
  colour(frame, ctx, kWhite);
  font_size(frame, ctx, g, 14);
  text(frame, ctx, guest_read<uint64_t>(magic), arm::add(x, 12), ty, 9);
  const MGC_DATA* mg = guest_ptr<MGC_DATA>(magic);
  const int32_t school = mg->category;
  if (school >= 1 && school <= 3) {
    const uint64_t line = call_args(
        frame, ctx, GameClass_sprintf,
        {game_address(), menu_role(MenuRole::kMagicSchoolFormat), stored(arm::add(kSchools, school)),
         stored(kSeparator), stored(arm::add(kLevels, static_cast<int32_t>(guest_ptr<MGC_DATA>(magic)->level)))});
    text(frame, ctx, line, arm::add(x, 340), ty, 9);
  } else if (school == 16) {
    // Category 16 shows the two parts the magic is fused from, with the joining text between them;
    // without a fusion record this area stays blank.
    const uint64_t fusion = call_args(frame, ctx, GameClass_GetFusionToInvokeMagic, {game_address(), word(id)});
    if (fusion != 0) {
      const FUSION_DATA f = *guest_ptr<FUSION_DATA>(fusion);
      text(frame, ctx, part_name(frame, ctx, f.part[0].kind, f.part[0].id), arm::add(x, 440), ty, 12);
      text(frame, ctx, stored(kFusionJoin), arm::add(x, 460), ty, 10);
      text(frame, ctx, part_name(frame, ctx, f.part[1].kind, f.part[1].id), arm::add(x, 480), ty, 9);
    }
  }
  mg = guest_ptr<MGC_DATA>(magic);
  const int32_t kind = mg->param2, cost = mg->mp_cost;
  // Only kinds 1 and 2 show a cost, with label 139 or 140. Any other kind draws the empty text in
  // the cost's place.
  if (kind == 1 || kind == 2) {
    text(frame, ctx, stored(kind == 1 ? kMpLabel : kOtherCostLabel), arm::add(x, 180), ty, 9);
    const uint64_t digits =
        call_args(frame, ctx, GameClass_sprintf, {game_address(), menu_role(MenuRole::kMagicCostFormat), word(cost)});
    text(frame, ctx, digits, arm::add(x, 280), ty, 12);
  } else {
    text(frame, ctx, empty_text(), arm::add(x, 280), ty, 12);
  }
  const uint64_t help = guest_ptr<MGC_DATA>(magic)->help;
  if (help != 0)
    call_args(frame, ctx, GameClass_DrawStringMultiLine_graphics,
              {game_address(), help, word(arm::add(x, 12)), word(arm::add(y, 22)), 9, 572});
  // The size is set to 16 without looking at what it was before, so text drawn after this help
  // uses 16.
  font_size(frame, ctx, g, 16);
}

// x19 the menu, x20 the graphics object.
GUEST_FUNCTION(MenuClass_DrawMagic, 0x40cf48, "MenuClass::DrawMagic(KelGraphics3D*)") {
  HOOK_OBSERVE(ctx, ctrlui_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  call_args(frame, ctx, GameClass_DrawMenuBG, {game_address(), g});
  const int32_t sub = menu_of(self)->sub_state;
  const bool lists = sub == kCommands || sub == kGrid;
  if (lists) {
    // Only the member window follows the slide; the grid and the help window stay in place.
    layout(frame, ctx, kMemberWindow, menu_of(self)->slide_offset);
    layout(frame, ctx, kGridWindow, 0);
    layout(frame, ctx, kHelpWindow, 0);
  } else {
    layout(frame, ctx, kMemberWindow, 0);
    layout(frame, ctx, kTargetPanel, 0);
  }
  colour(frame, ctx, kWhite);
  call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
  uint64_t title = 0;
  const int32_t slot = menu_of(self)->current_member;
  const uint64_t member = party_member(frame, ctx, slot);
  if (lists) {
    const MenuClass* m = menu_of(self);
    // Two lookups are needed, each with its own bounds: the slot gives an index, and the index
    // gives one of 24 controllers. If either is out of range, the member panel is left out.
    const int32_t a = slot >= 0 && slot < 8 ? m->member_anm_index[slot] : -1;
    const uint64_t anm = a >= 0 && a < 24 ? m->anm_ctrl[a] : 0;
    if (member != 0 && anm != 0)
      call_args(frame, ctx, GameClass_DrawMemberInfoSub, {game_address(), member, anm, word(m->slide_offset), 24});
    // The grid is drawn in both list sub-states and must come before the command list, which dims
    // it and lies on top.
    draw_grid(frame, ctx, self, g);
    if (menu_of(self)->sub_state == kCommands) {
      title = stored(kCommandTitle);
      call_args(frame, ctx, MenuClass_DrawLR, {self, kMemberWindow, 0});
      draw_commands(frame, ctx, self, g);
    } else {
      title = command_name(frame, ctx, self);
      call_args(frame, ctx, MenuClass_DrawLR, {self, kMemberWindow, 0});
      const Rect h = layout_rect(frame, ctx, kHelpWindow);
      call_args(frame, ctx, MenuClass_DrawMagicHelp,
                {self, g, word(entry_magic(gc()->temp_cursor)), word(h.x), word(h.y)});
    }
  } else if (sub == kTarget || sub == kAfterCast) {
    // During the target choice the magic's help takes the corner of the member window instead of
    // the help window.
    const Rect w = layout_rect(frame, ctx, kMemberWindow);
    call_args(frame, ctx, MenuClass_DrawMagicHelp,
              {self, g, word(entry_magic(gc()->temp_cursor)), word(w.x), word(w.y)});
    const Rect t = layout_rect(frame, ctx, kTargetArea);
    call_args(frame, ctx, MenuClass_DrawUseSelectChar,
              {self, g, word(t.x), word(t.y), word(t.w), menu_of(self)->target_all == 1 ? 1u : 0u});
    const uint64_t name = command_name(frame, ctx, self);
    const uint64_t caster = party_member(frame, ctx, menu_of(self)->current_member);
    title = call_args(frame, ctx, GameClass_sprintf,
                      {game_address(), menu_role(MenuRole::kMagicTitleFormat), name != 0 ? name : empty_text(),
                       caster != 0 ? caster + offsetof(MEMBER_STATUS, name) : empty_text()});
  }
  const Rect bar = layout_rect(frame, ctx, kTitleBar);
  // The grid leaves the current colour grey when its last entry cannot be selected, so white is
  // set again for the title.
  colour(frame, ctx, kWhite);
  text(frame, ctx, title, arm::add(bar.x, 12), arm::add(bar.y, arm::div(bar.h, 2)), kTextAlign);
  HOOK_OBSERVE(ctx, ctrlui_hook, kIconStripSite);
  // The arguments are read from x19 and x20 after the hook, so a change made there reaches this
  // call.
  call_args(frame, ctx, MenuClass_DrawPlayerIconList, {ctx->x[19], ctx->x[20]});
}

// x19 the menu.
GUEST_FUNCTION(MenuClass_MagicFunc, 0x3ff258, "MenuClass::MagicFunc()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  party_member(frame, ctx, menu_of(self)->current_member);
  uint32_t result = 0;
  // One sub-state runs per call. A step that changes sub_state takes effect in the next call,
  // which is why the screen stays in kAfterCast for a step after a cast.
  switch (menu_of(self)->sub_state) {
    case kCommands:
      commands(frame, ctx, self);
      break;
    case kGrid:
      result = grid(frame, ctx, self);
      break;
    case kTarget:
      target(frame, ctx, self);
      break;
    case kAfterCast:
      after_cast(frame, ctx, self);
      break;
    default:
      break;
  }
  // Except for the grid's field events, the result is 0, also for an unknown sub-state.
  guest_return_int(ctx, static_cast<int32_t>(result));
}

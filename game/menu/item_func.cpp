// The item screen's step, menu mode 3 (ItemFunc): the list with its cursor,
// the tabs (use, sort, discard), dragging one slot onto another, the sort
// through the three orders, the discard dialog, the detail window of
// equipment, the target panel and the memory screen (memory_list.h).
//
// Bad input (the bag's slots and counts come from the save): a slot whose
// id names no item record (640 or more) is an empty slot for selection,
// discard and use; a drag ends on a cell only below the list length (the
// last row's zones report cells past it), else the bag stays as it was;
// the target panel's rows are read within the rows it was made with.
#include <cstddef>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/dialog.guest.h"
#include "game/field/event_runtime.guest.h"
#include "game/menu/bag_slots.h"
#include "game/menu/item_func.guest.h"
#include "game/menu/item_list.guest.h"
#include "game/menu/item_screen.guest.h"
#include "game/menu/item_use.guest.h"
#include "game/menu/member_screen.h"
#include "game/menu/memory_list.guest.h"
#include "game/menu/memory_list.h"
#include "game/menu/shop_data.h"
#include "game/menu/widget_sets.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/arith.h"

namespace {

using engine::call_args;
using member_screen::menu_of;
using member_screen::repeat;
using member_screen::se;
using member_screen::trigger;
using member_screen::word;

constexpr uint32_t kConfirm = 0x100020, kCancel = 0x400000, kDetail = 0x200000, kAnyKey = 0xffffffffu;
// kEndSortKeys covers bits 1 to 9 and 16 to 22, so it contains the confirm, cancel, detail and
// direction masks: a press of one of those ends the sort display.
constexpr uint32_t kLeft = 0x10010, kRight = 0x40040, kUp = 0x20004, kDown = 0x80100, kEndSortKeys = 0x7f03fe;
// These are touch zone ids as release_id reports them. A list cell's zone is kCells plus its
// index, so 20005 is cell 5; the target panel numbers its party slots the same way, 20000 to
// 20007.
constexpr int32_t kUseTab = 147, kSortTab = 148, kDiscardTab = 149, kBack = 390, kAllLine = 402, kCells = 20000;
constexpr int32_t kHoldSteps = 30;
// Values of sub_state, which MenuClass_ItemFunc switches on once a step. A number not listed here
// reaches the default case and leaves the menu as it is.
enum State : int32_t {
  kList = 0,
  kDrag = 1,
  kSortShown = 2,
  kDiscard = 3,
  kDetailShown = 4,
  kTarget = 5,
  kMemory = 6,
  kUsedUp = 10,
  kAfterSort = 12,
  kUseDialog = 13,
};
// The order matters: after_sort steps through these values modulo 3, so left from kUse lands on
// kDiscardItems.
enum Tab : int32_t { kUse = 0, kSortOrders = 1, kDiscardItems = 2 };
// Bits of ITEM_DATA::use_flags, read in use(): kEventDoesAll ends the use once the item's event
// has been called, and kConsumed then takes one piece from the bag.
constexpr uint32_t kConsumed = 0x10, kEventDoesAll = 0x20;
constexpr uint16_t kNoDiscard = 8;
// The first three are compared with an item's param1 in use(): values up to 8 open the target
// panel, 4 among them aims at the whole party, and 17 opens the memory screen.
constexpr int32_t kPanelTypes = 8, kWholeParty = 4, kMemoryItem = 17, kUsedUpSteps = 6;
constexpr uint64_t kListSelected = 224;  // the target list's selected row

uint64_t gc() { return game_address(); }
void rebuild(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
}
// The new state is stored before the widgets are reset, so the reset runs with the state being
// entered.
void set_state(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t s) {
  menu_of(self)->sub_state = s;
  rebuild(frame, ctx, self);
}
// Needed after a change to the bag: it renews item_list_length, which move_to and drag use as
// their bound, and pulls a cursor past the end back inside the list.
void recount(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, MenuClass_CalcItemListSelectCount, {self});
}
int32_t cursor_id(uint64_t self) { return menu::bag_slot_id(menu_of(self)->item_cursor); }
// The record of an item id; null for an empty slot (0).
const ITEM_DATA* record(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  if (id == 0) return nullptr;
  return guest_ptr<const ITEM_DATA>(call_args(frame, ctx, GameClass_GetItemData, {gc(), word(id)}));
}
// An empty slot passes a null record on to the rule. The answer is a bool, which occupies the low
// byte of the return register, hence the mask.
bool is_equipment(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t id) {
  return (call_args(frame, ctx, MenuClass_IsEquipItem, {self, guest_addr(record(frame, ctx, id))}) & 0xff) != 0;
}
// The callers act on three answers: 100 is yes, 101 and 103 return to the list without acting.
// With another value they stay in their state and ask again next step.
int32_t dialog_result(GuestFrame& frame, GuestContext* ctx) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetDialogResult, {gc()}));
}
// The range test comes first, so a row or zone number outside 0 to 7 is not passed to the party
// lookup. An id of -1 marks a slot without a member.
bool holds_member(GuestFrame& frame, GuestContext* ctx, int32_t slot) {
  return slot >= 0 && slot < 8 &&
         static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {gc(), word(slot)})) != -1;
}

// The bag sorted by its order, which moves on to the next one.
void sort(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  se(frame, ctx, 1);
  MenuClass* m = menu_of(self);
  // The sort moves items to other slots, so positions from before it no longer point at the same
  // items.
  m->item_cursor = m->item_drag_from = m->target_slot = m->scroll_pos = 0;
  // Kept in a local because two values come from it: the order just applied, which is shown, and
  // its successor, which is stored for the next sort. Order 2 is shown as 2 and stores (2 + 1) % 3
  // = 0.
  const int32_t order = game_object()->bag_sort_order;
  call_args(frame, ctx, GameClass_SortItem, {gc()});
  recount(frame, ctx, self);
  menu_of(self)->item_sort_shown = order;
  game_object()->bag_sort_order = arm::rem(arm::add(order, 1), 3);
  // A repeated sort while the order is already shown keeps that state. From elsewhere the screen
  // passes through kAfterSort, which after_sort turns into kSortShown.
  if (menu_of(self)->sub_state != kSortShown) set_state(frame, ctx, self, kAfterSort);
}

// A tap on the sort tab sorts at once and leaves item_tab alone; the other two tabs just become
// the current one.
void tab_check(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const int32_t r = menu_of(self)->release_id;
  if (r == kUseTab) {
    se(frame, ctx, 1);
    menu_of(self)->item_tab = kUse;
  } else if (r == kSortTab) {
    sort(frame, ctx, self);
  } else if (r == kDiscardTab) {
    se(frame, ctx, 1);
    menu_of(self)->item_tab = kDiscardItems;
  }
}

// Cell c made the cursor's and scrolled into view; nothing off the list.
void move_to(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t c) {
  MenuClass* m = menu_of(self);
  // Tested before the sound, so a refused move is silent.
  if (c < 0 || c >= m->item_list_length) return;
  se(frame, ctx, 1);
  m = menu_of(self);
  m->item_cursor = c;
  // The list has two cells to a row: cells 4 and 5 are both row 2.
  const int32_t row = c / 2;
  const int32_t top = arm::mul(m->scroll_row_height, row);
  if (m->scroll_pos > top) {
    m->scroll_pos = top;
  } else {
    // The smallest scroll that shows the whole row. With rows 50 high and a view of 200, cell 11
    // is row 5 and needs 50 * 6 - 200 = 100; a smaller scroll_pos is raised to that, and a row
    // already in view moves nothing.
    const int32_t bottom = arm::sub(arm::mul(m->scroll_row_height, row + 1), m->scroll_height);
    if (m->scroll_pos < bottom) m->scroll_pos = bottom;
  }
}

// Use confirmed on the item under the cursor; the step's result.
uint32_t use(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  if ((call_args(frame, ctx, MenuClass_IsItemSelect, {self, word(menu_of(self)->item_cursor)}) & 0xff) == 0) {
    se(frame, ctx, 3);
    tab_check(frame, ctx, self);
    return 0;
  }
  const int32_t id = cursor_id(self);
  // Confirming equipment opens its detail window instead of using it, and none of the event or
  // target handling below is reached.
  if (is_equipment(frame, ctx, self, id)) {
    set_state(frame, ctx, self, kDetailShown);
    return 0;
  }
  const ITEM_DATA* item = record(frame, ctx, id);
  if (item == nullptr) {
    tab_check(frame, ctx, self);
    return 0;
  }
  // param2 counts from one, with 0 for no event: 3 calls event 2. Without kEventDoesAll the item
  // goes on to its param1 handling after the event.
  if (item->param2 != 0)
    call_args(frame, ctx, FieldClass_CallItemEvent,
              {gc() + offsetof(GameClass, field), word(arm::sub<int32_t>(item->param2, 1))});
  // The record is looked up again after the event call, and the flags and param1 below are read
  // from this result.
  item = record(frame, ctx, id);
  // Returning 1 makes MenuClass_ItemFunc report that the menu is to close, so no state change or
  // tab check follows.
  if ((item->use_flags & kEventDoesAll) != 0) {
    if ((item->use_flags & kConsumed) != 0) call_args(frame, ctx, GameClass_AddItem, {gc(), word(id), word(-1)});
    return 1;
  }
  // Types 9 to 16 and those above 17 match neither branch: the state stays as it is and the step
  // ends with the tab check.
  const int32_t t = item->param1;
  if (t <= kPanelTypes) {
    menu_of(self)->item_target_all = t == kWholeParty ? 1 : 0;
    // The search starts at slot 0 and goes forward, so the panel opens on the first slot that
    // holds a member.
    menu_of(self)->target_slot = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetNextMemberPos, {gc(), 0, 1}));
    const uint64_t ids = call_args(frame, ctx, GameClass_GetPartyMemberIDList, {gc()});
    call_args(frame, ctx, MenuClass_ReadMenuImage_All, {self, ids, 8, menu_of(self)->picture_style == 1 ? 1u : 0u});
    set_state(frame, ctx, self, kTarget);
  } else if (t == kMemoryItem) {
    menu_of(self)->target_slot = 0;
    // The memory list is created before kMemory is entered, so it exists when the widgets are
    // reset for that state and when memory_step first runs.
    call_args(frame, ctx, MenuClass_CreateMemoryList, {self});
    set_state(frame, ctx, self, kMemory);
  }
  tab_check(frame, ctx, self);
  return 0;
}

// State 0: the list.
uint32_t list(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // Taken once for the step: it selects soft buttons 12, replacing the 0 reserved at the start of
  // MenuClass_ItemFunc, and it lets the detail key work below.
  const bool equipment = is_equipment(frame, ctx, self, cursor_id(self));
  if (equipment) call_args(frame, ctx, GameClass_ReserveSoft, {gc(), 12, 1});
  const int32_t cursor = menu_of(self)->item_cursor;
  // A tap on the cell already under the cursor counts as confirm: with the cursor on 1, release
  // 20001. A tap on another cell moves the cursor there, so using an item by touch takes a second
  // tap.
  if (trigger(frame, ctx, kConfirm) || menu_of(self)->release_id == arm::add(kCells, cursor)) {
    se(frame, ctx, 1);
    switch (menu_of(self)->item_tab) {
      case kDiscardItems:
        // A refused item keeps the list state; the widgets are reset in both cases.
        if ((call_args(frame, ctx, MenuClass_IsItemDelete, {self, word(cursor), 1}) & 0xff) != 0)
          menu_of(self)->sub_state = kDiscard;
        rebuild(frame, ctx, self);
        break;
      case kUse:
        return use(frame, ctx, self);
      default:
        break;
    }
  } else if (trigger(frame, ctx, kDetail) && equipment) {
    se(frame, ctx, 1);
    set_state(frame, ctx, self, kDetailShown);
  } else if (trigger(frame, ctx, kCancel) || menu_of(self)->release_id == kBack) {
    se(frame, ctx, 1);
    // Leaving is requested through next_mode, while sub_state keeps its value.
    menu_of(self)->next_mode = kMenuMain;
  } else {
    int32_t d = 0;
    if (repeat(frame, ctx, kLeft))
      d = -1;
    else if (repeat(frame, ctx, kRight))
      d = 1;
    else if (repeat(frame, ctx, kUp))
      d = -2;
    else if (repeat(frame, ctx, kDown))
      d = 2;
    const int32_t tapped = menu_of(self)->release_id;
    // A key goes before a tap. A tap is turned into a distance from the cursor: 20005 with the
    // cursor on 2 gives 3, and move_to receives 2 + 3 = 5.
    if (d == 0 && tapped >= kCells) d = arm::sub(arm::sub(tapped, kCells), cursor);
    if (d != 0 || tapped >= kCells) {
      move_to(frame, ctx, self, arm::add(cursor, d));
      return 0;
    }
    MenuClass* m = menu_of(self);
    // Reached when no key or cell tap was handled this step. The held cell becomes both the cursor
    // and the origin to which drag falls back.
    if (m->hold_count >= kHoldSteps && m->touch_id >= kCells) {
      se(frame, ctx, 1);
      m = menu_of(self);
      m->item_cursor = m->item_drag_from = m->touch_id - kCells;
      set_state(frame, ctx, self, kDrag);
    }
  }
  tab_check(frame, ctx, self);
  return 0;
}

// State 1: the cell under the finger follows it; on the release the two
// slots exchange their ids.
void drag(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  MenuClass* m = menu_of(self);
  const int32_t over = arm::sub(m->hover_id, kCells);
  // Off the list, or on a zone past its length, the cursor returns to the origin, so a release
  // there exchanges nothing. With length 4, hover 20005 gives 5 and is turned down.
  m->item_cursor = m->hover_id >= kCells && over < m->item_list_length ? over : m->item_drag_from;
  // While the finger is down just the cursor moves; the bag is written on the release.
  if (m->touching != 0) return;
  se(frame, ctx, 1);
  m = menu_of(self);
  const uint64_t to = menu::bag_slot_addr(m->item_cursor), from = menu::bag_slot_addr(m->item_drag_from);
  // An empty target slot is a valid partner: its 0 goes to the origin, which leaves a gap there.
  // The recount follows because the last filled slot may have changed, as when cell 3 is dropped
  // on cell 5.
  if (m->item_cursor != m->item_drag_from && to != 0 && from != 0) {
    const int32_t a = guest_read<int32_t>(from), b = guest_read<int32_t>(to);
    guest_write<int32_t>(from, b);
    guest_write<int32_t>(to, a);
    recount(frame, ctx, self);
  }
  set_state(frame, ctx, self, kList);
}

// State 3: the discard dialog's answer.
void discard(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const int32_t r = dialog_result(frame, ctx);
  if (r == 100) {
    // The id is read when the answer comes, not when the dialog opened, so the discard rule is
    // checked again on what the slot holds now.
    const int32_t id = cursor_id(self);
    const ITEM_DATA* item = record(frame, ctx, id);
    if (item != nullptr && (item->equip_flags & kNoDiscard) == 0)
      call_args(frame, ctx, GameClass_AddItem, {gc(), word(id), word(-1)});
    else
      se(frame, ctx, 3);
    // Taking the last piece can empty the slot and shorten the list, so the length is renewed
    // before the list state is entered.
    recount(frame, ctx, self);
    set_state(frame, ctx, self, kList);
  } else if (r == 101 || r == 103) {
    set_state(frame, ctx, self, kList);
  }
}

// The item under the cursor applied to the target; the pause when it was
// the last of its kind.
void apply(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // Read before the effect, because using the last piece can empty the slot while the held count
  // below still needs the id.
  const int32_t id = cursor_id(self);
  const uint64_t item = call_args(frame, ctx, GameClass_GetItemData, {gc(), word(id)});
  if ((call_args(frame, ctx, MenuClass_ItemEffect, {self, item, word(menu_of(self)->target_slot), word(id)}) & 0xff) ==
      0)
    se(frame, ctx, 3);
  if (shop::held(id) < 1) {
    // The target panel gives way to a pause of six steps, which the kUsedUp case counts down
    // before it returns to the list.
    menu_of(self)->item_wait = kUsedUpSteps;
    set_state(frame, ctx, self, kUsedUp);
  }
  recount(frame, ctx, self);
}

// Row r of the target list, null past its rows.
uint64_t target_row(uint64_t list, int32_t r) {
  const JobsMenuItemListControl* l = ui::item_list(list);
  // The row number may come from a widget's result, so it is held to the list's own count. Rows
  // are 8-byte addresses: row 2 is read at items + 16.
  if (l->items == 0 || r < 0 || r >= l->item_count) return 0;
  return guest_read<uint64_t>(l->items + 8ull * static_cast<uint32_t>(r));
}

// State 5: the target panel.
void target(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const uint64_t w = menu_of(self)->target_list;
  // The update comes before the result fields are read, so they describe this step's touches.
  if (w != 0) call_args(frame, ctx, MenuWidget_Update, {w});
  const uint64_t list = w != 0 ? call_args(frame, ctx, MenuWidget_GetItem, {w, 0}) : 0;
  const MenuWidget* mw = w != 0 ? ui::widget(w) : nullptr;
  if (mw != nullptr && mw->result_kind == 1) {
    if (mw->result_id == 1) {
      // Choosing the whole-party line removes the mark from a member's row; it applies the item
      // just when the item is meant for the whole party.
      if (list != 0) guest_write<uint64_t>(list + kListSelected, 0);
      if (menu_of(self)->item_target_all != 0) {
        menu_of(self)->target_all = 1;
        apply(frame, ctx, self);
      }
    } else if (mw->result_id == 0) {
      const int32_t r = mw->result_value;
      if (holds_member(frame, ctx, r)) {
        const uint64_t row = list != 0 ? target_row(list, r) : 0;
        // Two taps on a row are needed: the first stores the row's address as selected, the second
        // finds it equal and applies the item. A tap on a different row moves the mark.
        if (list != 0 && guest_read<uint64_t>(list + kListSelected) == row) {
          menu_of(self)->target_slot = r;
          menu_of(self)->target_all = 0;
          apply(frame, ctx, self);
        } else {
          if (list != 0) guest_write<uint64_t>(list + kListSelected, row);
          menu_of(self)->target_all = 0;
        }
      }
    }
  }
  // The search starts one slot beyond the current target and skips empty slots. With members in 0
  // and 2, up from 0 starts at -1 and comes round to 2. A whole-party item ignores these keys.
  if (menu_of(self)->item_target_all == 0) {
    const int32_t ts = menu_of(self)->target_slot;
    int32_t n = ts;
    if (repeat(frame, ctx, kUp))
      n = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetNextMemberPos, {gc(), word(ts - 1), word(-1)}));
    else if (repeat(frame, ctx, kDown))
      n = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetNextMemberPos, {gc(), word(ts + 1), 1}));
    if (n != ts) {
      se(frame, ctx, 1);
      menu_of(self)->target_slot = n;
    }
  }
  const MenuClass* m = menu_of(self);
  const bool all = m->item_target_all != 0;
  const int32_t r = m->release_id;
  if (trigger(frame, ctx, kCancel) || r == kBack) {
    se(frame, ctx, 1);
    set_state(frame, ctx, self, kList);
    menu_of(self)->item_target_all = 0;
  } else if (trigger(frame, ctx, kConfirm) || (all && r == kAllLine) ||
             (!all && r == arm::add(kCells, menu_of(self)->target_slot))) {
    // target_slot is read after the key handling above, so down and confirm in the same step use
    // the item on the newly chosen member.
    menu_of(self)->target_all = menu_of(self)->item_target_all;
    apply(frame, ctx, self);
    recount(frame, ctx, self);
  } else if (!all && r >= kCells && r <= kCells + 7 && holds_member(frame, ctx, r - kCells)) {
    // A tap on the current target was taken as confirm above; here a tap on another member's cell
    // just moves the target.
    se(frame, ctx, 1);
    menu_of(self)->target_slot = r - kCells;
  }
}

// State 12: the step after a sort.
void after_sort(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  if (trigger(frame, ctx, kConfirm)) {
    se(frame, ctx, 1);
    // Confirm on the sort tab applies the next order; on the other tabs it goes back to the list,
    // starting from the top.
    if (menu_of(self)->item_tab == kSortOrders) {
      sort(frame, ctx, self);
    } else {
      set_state(frame, ctx, self, kList);
      MenuClass* m = menu_of(self);
      m->item_cursor = m->item_drag_from = m->target_slot = m->scroll_pos = 0;
    }
  } else if (trigger(frame, ctx, kCancel) || menu_of(self)->release_id == kBack) {
    se(frame, ctx, 1);
    menu_of(self)->next_mode = kMenuMain;
  } else if (repeat(frame, ctx, kRight)) {
    se(frame, ctx, 1);
    menu_of(self)->item_tab = arm::rem(arm::add(menu_of(self)->item_tab, 1), 3);
  } else if (repeat(frame, ctx, kLeft)) {
    se(frame, ctx, 1);
    // Adding 2 modulo 3 is one step left without a negative number: 0 becomes 2, and 2 becomes 1.
    menu_of(self)->item_tab = arm::rem(arm::add(menu_of(self)->item_tab, 2), 3);
  }
  // Skipped when confirm has returned to the list or cancel has asked for the main menu; otherwise
  // kAfterSort lasts a single step, even if a tab was changed or the bag sorted again.
  if (menu_of(self)->sub_state == kAfterSort && menu_of(self)->next_mode == kMenuItem)
    set_state(frame, ctx, self, kSortShown);
}

}  // namespace

// x19 the menu; 1 when the menu is to close (an item's field event runs).
GUEST_FUNCTION(MenuClass_ItemFunc, 0x3fe0c0, "MenuClass::ItemFunc()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19));
  // x19 is a callee-saved register, so the frame saves the caller's value before the menu's
  // address is put there.
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, GameClass_ReserveSoft, {gc(), 0, 1});
  uint32_t result = 0;
  switch (menu_of(self)->sub_state) {
    case kList:
      result = list(frame, ctx, self);
      break;
    case kDrag:
      drag(frame, ctx, self);
      break;
    case kSortShown:
      // The sort tab is tested first: its tap is also a released touch, which would otherwise
      // close the display instead of sorting again.
      if (menu_of(self)->release_id == kSortTab)
        sort(frame, ctx, self);
      else if (trigger(frame, ctx, kEndSortKeys) || member_screen::touch_released(frame, ctx))
        set_state(frame, ctx, self, kList);
      break;
    case kDiscard:
      discard(frame, ctx, self);
      break;
    case kDetailShown:
      // Unlike the sort display, closing the detail window makes a sound.
      if (trigger(frame, ctx, kCancel) || member_screen::touch_released(frame, ctx) || trigger(frame, ctx, kAnyKey)) {
        se(frame, ctx, 1);
        set_state(frame, ctx, self, kList);
      }
      break;
    case kTarget:
      target(frame, ctx, self);
      break;
    case kMemory:
      menu::memory_step(frame, ctx, self);
      break;
    case kUsedUp: {
      const int32_t before = menu_of(self)->item_wait;
      menu_of(self)->item_wait = arm::sub(before, 1);
      // Tests the count from before the decrement: starting at 6, the sixth step sees 1 and
      // returns to the list. Keys are not read during the pause.
      if (before <= 1) {
        set_state(frame, ctx, self, kList);
        menu_of(self)->item_target_all = 0;
      }
      break;
    }
    case kAfterSort:
      after_sort(frame, ctx, self);
      break;
    case kUseDialog: {
      const int32_t r = dialog_result(frame, ctx);
      if (r == 100) {
        // A true result closes the menu and leaves the switch at once, past the recount and the
        // return to the list.
        if ((call_args(frame, ctx, MenuClass_UseItem, {self, 0}) & 0xff) != 0) {
          result = 1;
          break;
        }
        recount(frame, ctx, self);
        set_state(frame, ctx, self, kList);
      } else if (r == 101 || r == 103) {
        set_state(frame, ctx, self, kList);
      }
      break;
    }
    default:
      break;
  }
  guest_return_int(ctx, static_cast<int32_t>(result));
}

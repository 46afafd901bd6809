// The ability screen, menu mode 2: one member at a time (member window
// 134), a column of its commands (shown only) and its passive-ability slots,
// the list of passive abilities it may set (row 0 removes the slot's
// ability), re-sortable in three orders, and a help box. Abilities that
// change the equipment rules send the member through the equipment
// optimum and the equipment screen when the screen is left; right after a
// job change the screen runs in its post-change form (no member changes,
// back always leads to the equipment screen).
//
// Bad input (counts, slots and abilities come from the save): the command
// count (+756) and the slot count (+770) are used within 0-6, the arrays'
// size; a slot or list entry whose ability lies outside the table counts as
// empty; the list row is read only within the list; the slot-size text is
// copied into its 64-byte buffer within the buffer.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/message_tables.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/draw/member_panel.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/abilities.guest.h"
#include "game/core/state/ability_lists.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/state/temp_list.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/dialog.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/text/font.guest.h"
#include "game/menu/ability_screen.guest.h"
#include "game/menu/ability_windows.guest.h"
#include "game/menu/equip_candidates.guest.h"
#include "game/menu/equip_rules.guest.h"
#include "game/menu/member_select.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_globals.h"
#include "game/menu/menu_layout.h"
#include "game/menu/menu_provider.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

namespace {

using engine::call_args;
using engine::call_args_stack;
using menu::layout_rect;
using menu::Rect;

// Positions handed to HOOK_OBSERVE. The first two mark the requests for the main menu, in leave
// and in MenuClass_AbilityFunc; the other two mark a list row's window and the end of
// MenuClass_DrawAbility.
constexpr uint64_t kBackSite = 0x3fdd6c, kMainMenuSite = 0x3fd7e4;
constexpr uint64_t kRowWindowSite = 0x40bb5c, kReturnSite = 0x40c078;

constexpr uint32_t kConfirmKeys = 0x100020, kBackKeys = 0x400000, kSortKeys = 0x200000;
constexpr uint32_t kUpKeys = 0x20004, kDownKeys = 0x80100, kLeftKeys = 0x10010, kRightKeys = 0x40040;
// kEndSortKeys is exactly the union of the other masks here, so any key this screen uses also ends
// the display of the sort order. A key added to another mask has to be added to it as well.
constexpr uint32_t kPreviousKeys = 0x82, kNextKeys = 0x208, kEndSortKeys = 0x7f03fe;
constexpr int32_t kMemberWindow = 134, kListWindow = 135, kHelpWindow = 136;
// Touch ids carry a position: 10003 is position 3 of the column, 20000 the removal row of the list
// and 20001 its first ability.
constexpr int32_t kBack = 390, kSortButton = 394, kFirstRow = 10000, kFirstListRow = 20000;
constexpr int32_t kFullBagMessage = 50, kNoSlotsMessage = 44, kRemoveMessage = 113;
constexpr int32_t kSizeLabelMessage = 114, kFirstSizeMessage = 230, kFirstSortMessage = 70;
constexpr int32_t kMaxCounts = 6;
// Bits of menu_result_flags. Either one puts the screen in its post-change form; create_list
// clears the second and leaves the first alone.
constexpr uint32_t kJobChangedFlag = 1u, kOptimumFlag = 2u;
constexpr uint32_t kWhite = 0xffffffffu, kGrey = 0x808080ffu, kListDim = 0x0000007fu;

// The sorted states show the name of the new order and wait for input. Then the handler of the
// matching plain state runs and switches back to that state.
enum State : int32_t { kColumn = 0, kList = 1, kColumnSorted = 20, kListSorted = 21 };

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
MEMBER_STATUS* member_of(uint64_t m) { return guest_ptr<MEMBER_STATUS>(m); }
// Widens through uint32_t, so a negative int fills just the low half of the argument register: -1
// becomes 0xffffffff, not 64 set bits.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t gc() { return game_address(); }
uint64_t sound() { return gc() + offsetof(GameClass, sound_ctrl); }

void se(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), word(id)});
}
bool key(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint32_t mask) {
  return (call_args(frame, ctx, fn, {gc(), mask}) & 0xff) != 0;
}
// A guest bool is the low byte of x0; the bits above it are ignored.
bool yes(uint64_t r) { return (r & 0xff) != 0; }
int32_t commands(uint64_t m) {
  // The count is taken as a signed 16-bit value, so 0xffff is -1 and clamps to 0, while 9 clamps
  // to 6.
  return std::clamp<int32_t>(static_cast<int16_t>(member_of(m)->innate_count), 0, kMaxCounts);
}
int32_t slots(uint64_t m) { return std::clamp<int32_t>(member_of(m)->slot_count, 0, kMaxCounts); }
// A positive value is an ability, 0 an empty slot, and a negative one the continuation of an
// ability that takes several slots. Positions outside the member's slots read as empty, so a
// caller may pass a column position minus the command count unchecked.
int32_t slot_value(uint64_t m, int32_t s) { return s >= 0 && s < slots(m) ? member_of(m)->slot[s] : 0; }
uint64_t record(GuestFrame& frame, GuestContext* ctx, int32_t a) {
  // Empty and continuation slots give address 0 without a lookup, so callers test the result
  // before reading it.
  return a >= 1 ? call_args(frame, ctx, GameClass_GetPassiveAbilityData, {gc(), word(a)}) : 0;
}
// Entry i of the selectable list, 0 outside it.
int32_t list_entry(int32_t i) {
  const GameClass* g = game_object();
  // The count is limited to 128 entries before it bounds the index; a negative count makes the
  // list empty.
  const int32_t n = std::clamp(g->select_ability_count, 0, 128);
  return i >= 0 && i < n ? g->select_ability_ids[i] : 0;
}
uint64_t member_at(GuestFrame& frame, GuestContext* ctx, int32_t slot) {
  return call_args(frame, ctx, GameClass_GetPartyMemberData, {gc(), word(slot)});
}
void reset_widgets(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
}
void set_state(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t s) {
  // The widgets are reset together with the state, so a change of state should go through here and
  // not write sub_state alone.
  menu_of(self)->sub_state = s;
  reset_widgets(frame, ctx, self);
}
void soft(GuestFrame& frame, GuestContext* ctx, int32_t b) {
  call_args(frame, ctx, GameClass_ReserveSoft, {gc(), 18, word(b)});
}
bool changed_job() { return (game_object()->menu_result_flags & (kJobChangedFlag | kOptimumFlag)) != 0; }
uint64_t message(int32_t n) { return table_string(game_object()->system_messages, n); }

// Sound 3 and the notice of the full bag, as stored.
void refusal(GuestFrame& frame, GuestContext* ctx) {
  se(frame, ctx, 3);
  call_args(frame, ctx, GameClass_StartDialog, {gc(), 0, 0, message(kFullBagMessage), 101, 2, 1});
}
bool bag_takes_all(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m) {
  // True lets the caller go ahead and false leads to refusal. The question is asked before a slot
  // changes, so a refused change leaves the member as it was.
  return yes(call_args(frame, ctx, MenuClass_IsEquipTakeOffAll, {self, word(member_of(m)->id)}));
}
bool rules_changed(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m) {
  // Compares against the flags create_list stored, so the answer is meaningful for the member
  // whose list was built last.
  return yes(call_args(frame, ctx, MenuClass_IsAbilityEquipFlagChange, {self, m}));
}
// The member's command count when it has a slot, else 0.
int32_t first_slot_row(uint64_t m) { return slots(m) > 0 ? commands(m) : 0; }

void create_list(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m) {
  // The list is built, sorted and then given its set marks, in that order. A negative sort mode
  // sorts as order 0, without the stored mode being altered.
  call_args(frame, ctx, GameClass_CreateMemberSelectAbilityList, {gc(), m, 0});
  call_args(frame, ctx, GameClass_SortMemberSelectAbilityList,
            {gc(), m, word(std::max(menu_of(self)->ability_sort_mode, 0))});
  MenuClass* mc = menu_of(self);
  mc->scroll_pos = 0;
  mc->sub_cursor = 0;
  // One row more than there are abilities, for the removal row on top: 12 abilities make 13 rows.
  mc->scroll_rows = arm::add(game_object()->select_ability_count, 1);
  call_args(frame, ctx, GameClass_MakeList_AbilitySetCheck, {gc(), m});
  // This snapshot is what leave and change_member later compare with. It belongs to the moment the
  // member's list opens; taking it again after an edit would hide that edit and skip the equipment
  // optimum.
  const int32_t flags = static_cast<int32_t>(call_args(frame, ctx, MenuClass_GetAbilityEquipFlag, {self, m}));
  menu_of(self)->ability_equip_flag = flags;
  game_object()->menu_result_flags &= ~kOptimumFlag;
}

bool sort_asked(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  return key(frame, ctx, GameClass_KeyTrigger, kSortKeys) || menu_of(self)->release_id == kSortButton;
}
void sort(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m, int32_t next) {
  se(frame, ctx, 1);
  MenuClass* mc = menu_of(self);
  // Steps 0, 1, 2 and back to 0.
  mc->ability_sort_mode = arm::rem(arm::add(mc->ability_sort_mode, 1), 3);
  call_args(frame, ctx, GameClass_SortMemberSelectAbilityList, {gc(), m, word(menu_of(self)->ability_sort_mode)});
  call_args(frame, ctx, GameClass_MakeList_AbilitySetCheck, {gc(), m});
  // The rows now hold other abilities, so the old cursor would point at an arbitrary one. Cursor
  // and scroll return to the removal row, and the slot cursor in the column stays.
  mc = menu_of(self);
  mc->scroll_pos = 0;
  mc->sub_cursor = 0;
  set_state(frame, ctx, self, next);
}

// The equipment optimum for changed rules; true when it was put on and the
// equipment screen asked for.
bool optimum(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m) {
  // On false nothing after this runs: no status is recomputed and next_mode keeps its value. Both
  // callers ignore the result, so the mode request is what moves the player on.
  if (!yes(call_args(frame, ctx, MenuClass_SetEquipStrongForAbility, {self, m}))) return false;
  call_args(frame, ctx, GameClass_SetMemberEquipStatus_member, {gc(), m});
  call_args(frame, ctx, GameClass_SetJobStatus, {gc(), m, 0});
  call_args(frame, ctx, GameClass_SetMemberEquipStatus_member, {gc(), m});
  menu_of(self)->next_mode = kMenuEquip;
  return true;
}

void leave(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m) {
  se(frame, ctx, 1);
  // Unchanged rules lead to the main menu; changed ones go through optimum, which asks for the
  // equipment screen.
  if (!rules_changed(frame, ctx, self, m)) {
    call_args(frame, ctx, GameClass_SetJobStatus, {gc(), m, 0});
    // x0 is loaded with the menu for the observer, which is handed the context and no other
    // argument about this call.
    guest_set_pointer(ctx, 0, self);
    HOOK_OBSERVE(ctx, ctrlui_hook, kBackSite);
    menu_of(self)->next_mode = kMenuMain;
    return;
  }
  optimum(frame, ctx, self, m);
}

// The slot of the member-change rules: previous and next keys, the slide's
// change step, an icon tap, an arrow of the member window.
int32_t chosen_member(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // The first source that fires wins, and the later ones are not asked in that step. With none of
  // them the current slot comes back, which change_member takes as no change.
  const int32_t cur = menu_of(self)->current_member;
  const auto next = [&](int32_t from, int32_t step) {
    return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetNextMemberPos, {gc(), word(from), word(step)}));
  };
  if (key(frame, ctx, GameClass_KeyRepeat, kPreviousKeys)) return next(cur - 1, -1);
  if (key(frame, ctx, GameClass_KeyRepeat, kNextKeys)) return next(cur + 1, 1);
  // The slide's direction counts the opposite way to the slots: at slot 2 with direction 1 the
  // search starts at slot 1 and goes down.
  if (menu_of(self)->slide_state == 4) {
    const int32_t dir = menu_of(self)->slide_dir;
    return next(arm::sub(cur, dir), arm::neg(dir));
  }
  // An icon names its slot directly, so the result is used without a search for the next member. A
  // negative value means no tap.
  const int32_t tap = static_cast<int32_t>(call_args(frame, ctx, MenuClass_CalcPlayerIconTapIndex, {self}));
  if (tap >= 0) return tap;
  const int32_t d = static_cast<int32_t>(call_args(frame, ctx, MenuClass_ChangeCurrentMember, {self, kMemberWindow}));
  if (d != 0) return next(arm::add(cur, d), d);
  return cur;
}

void change_member(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m) {
  const int32_t n = chosen_member(frame, ctx, self);
  if (n == menu_of(self)->current_member) return;
  se(frame, ctx, 1);
  // Stored before the rules are compared, since finish_member_change reads the target from here
  // when the change could not happen at once.
  menu_of(self)->pending_member = n;
  if (!rules_changed(frame, ctx, self, m)) {
    // Switching the slot comes first, then the list is rebuilt, which also takes the new member's
    // rule snapshot. The cursor starts on the first slot, or at 0 for a member without slots or an
    // empty party position.
    menu_of(self)->current_member = n;
    const uint64_t now = member_at(frame, ctx, n);
    if (now != 0) {
      call_args(frame, ctx, MenuClass_CreateSelectAbilityList, {self, now});
      menu_of(self)->ability_cursor = first_slot_row(now);
    } else {
      menu_of(self)->ability_cursor = 0;
    }
  } else {
    // The member on screen stays current while the equipment is dealt with; only pending_member
    // holds the target.
    optimum(frame, ctx, self, m);
  }
  reset_widgets(frame, ctx, self);
}

// Up and down over the column: continuation slots are skipped, the column
// does not wrap.
void move_column(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m) {
  // Positions run through the commands and then the slots: with 2 commands and 3 slots, 0-1 are
  // commands and 2-4 are slots. A tap on the row already selected is left out below because column
  // treats it as confirm.
  const int32_t cur = menu_of(self)->ability_cursor;
  int32_t d = 0;
  const int32_t release = menu_of(self)->release_id;
  if (key(frame, ctx, GameClass_KeyRepeat, kUpKeys))
    d = -1;
  else if (key(frame, ctx, GameClass_KeyRepeat, kDownKeys))
    d = 1;
  else if (release >= kFirstRow && release < kFirstRow + 10000 && release - kFirstRow != cur)
    d = release - kFirstRow - cur;
  // A step of 0 must return here, or the loop that skips continuation slots would not advance.
  if (d == 0 || cur < 0) return;
  const int32_t c = commands(m), s = slots(m);
  // With 2 commands and slots 5, -1, 0, going down from position 2 meets the continuation at 3 and
  // lands on 4; going up from 4 lands on 2. A tap gives the whole distance as the step, so 10004
  // tapped at position 2 gives 2.
  int32_t p = arm::add(cur, d);
  while (p >= c && p < c + s && slot_value(m, p - c) < 0) p = arm::add(p, d);
  // Leaving the column at either end keeps the old cursor and makes no sound.
  if (p < 0 || p >= c + s || p == cur) return;
  if (p >= c && slot_value(m, p - c) < 0) return;
  se(frame, ctx, 1);
  menu_of(self)->ability_cursor = p;
}

void column(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m) {
  if (sort_asked(frame, ctx, self)) {
    sort(frame, ctx, self, m, kColumnSorted);
    return;
  }
  // Confirm takes precedence: when it is given, back is false and the member cannot change in the
  // same step.
  const bool confirm = key(frame, ctx, GameClass_KeyTrigger, kConfirmKeys) ||
                       menu_of(self)->release_id == kFirstRow + menu_of(self)->ability_cursor;
  const bool back =
      !confirm && (key(frame, ctx, GameClass_KeyTrigger, kBackKeys) || menu_of(self)->release_id == kBack);
  if (changed_job()) {
    soft(frame, ctx, 14);
    if (back) {
      // True means refusal here, the opposite sense of bag_takes_all. On false the equipment
      // screen is asked for with its sub-state 3.
      if (yes(call_args(frame, ctx, MenuClass_EquipTakeOffAll, {self, word(menu_of(self)->current_member)}))) {
        refusal(frame, ctx);
      } else {
        se(frame, ctx, 1);
        menu_of(self)->next_mode = kMenuEquip;
        menu_of(self)->next_sub_state = 3;
        // Setting the flag keeps changed_job true until a new list is built.
        game_object()->menu_result_flags |= kOptimumFlag;
      }
    }
  } else {
    soft(frame, ctx, 1);
    if (static_cast<int32_t>(call_args(frame, ctx, GameClass_GetMemberNum, {gc()})) > 1)
      call_args(frame, ctx, MenuClass_MoveSlide, {self});
    if (back)
      leave(frame, ctx, self, m);
    else if (!confirm)
      change_member(frame, ctx, self, m);
  }
  // This stands before the confirm branch because that branch returns; a confirm on a command
  // would otherwise leave the sorted state in place. When another mode has been requested, the
  // state is left alone.
  if (menu_of(self)->sub_state == kColumnSorted && menu_of(self)->next_mode == kMenuAbility)
    set_state(frame, ctx, self, kColumn);
  if (confirm) {
    se(frame, ctx, 1);
    // Commands cannot be opened: with 2 of them, positions 0 and 1 get sound 3, and position 2,
    // the first slot, opens the list.
    if (menu_of(self)->ability_cursor >= commands(m))
      set_state(frame, ctx, self, kList);
    else
      se(frame, ctx, 3);
    return;
  }
  move_column(frame, ctx, self, m);
}

// Whether an ability changes the equipment rules.
bool rule_ability(GuestFrame& frame, GuestContext* ctx, int32_t a) {
  return yes(call_args(frame, ctx, GameClass_IsEquipChangeAbility, {gc(), word(a)}));
}

// The list row's ability (row 0: the removal) into slot s; true when the
// slot changed.
bool place(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m, int32_t s) {
  const int32_t row = menu_of(self)->sub_cursor;
  // s is negative when the cursor stands on a command, for example 1 - 2 = -1, and too large when
  // the cursor lies past the slots. Both are refused before anything is read or written.
  if (s < 0 || s >= slots(m)) {
    se(frame, ctx, 3);
    return false;
  }
  if (row == 0) {
    // An empty slot has nothing to remove, and a continuation slot cannot be cleared by itself;
    // both hold values below 1.
    const int32_t v = slot_value(m, s);
    if (v < 1) {
      se(frame, ctx, 3);
      return false;
    }
    if (rule_ability(frame, ctx, v) && !bag_takes_all(frame, ctx, self, m)) {
      refusal(frame, ctx);
      return false;
    }
    call_args(frame, ctx, GameClass_ReleaseMemberSlotAbility, {gc(), m, word(s)});
    return true;
  }
  // Row 0 is the removal, so row 3 stands for entry 2. An ability whose set check is true is
  // refused here, matching the grey it gets in draw_list.
  const int32_t a = list_entry(row - 1);
  if (a < 1 || yes(call_args(frame, ctx, GameClass_IsAbilitySetCheck, {gc(), word(a)}))) {
    se(frame, ctx, 3);
    return false;
  }
  // Either side of the exchange can change the equipment rules: the ability coming in or the one
  // it replaces.
  if ((rule_ability(frame, ctx, a) || rule_ability(frame, ctx, slot_value(m, s))) &&
      !bag_takes_all(frame, ctx, self, m)) {
    refusal(frame, ctx);
    return false;
  }
  if (yes(call_args(frame, ctx, GameClass_IsSetMemberSlotAbility, {gc(), m, word(s), word(a)}))) {
    // A second rule check, for the placement of a at slot s as a whole. It must precede
    // SetMemberSlotAbility, since a refusal has to leave the slots untouched.
    if (yes(call_args(frame, ctx, GameClass_CheckRemoveAbilityEquipChange, {gc(), m, word(s), word(a)})) &&
        !bag_takes_all(frame, ctx, self, m)) {
      refusal(frame, ctx);
      return false;
    }
    call_args(frame, ctx, GameClass_SetMemberSlotAbility, {gc(), m, word(s), word(a)});
    return true;
  }
  // The ability does not go in at s, so another slot is sought; a negative r means there is none.
  // As negatives are refused before the mask is applied, the mask leaves r unchanged.
  const int32_t r =
      static_cast<int32_t>(call_args(frame, ctx, GameClass_IsSetMemberSlotAbilityToUpper, {gc(), m, word(s), word(a)}));
  if (r < 0 || !yes(call_args(frame, ctx, GameClass_SetMemberSlotAbility, {gc(), m, word(r & 0x7fffffff), word(a)}))) {
    se(frame, ctx, 3);
    return false;
  }
  // The cursor follows the ability to the slot it really went to: with 2 commands and r = 1 it
  // moves to position 3.
  menu_of(self)->ability_cursor = arm::add(commands(m), r & 0x7fffffff);
  return true;
}

void scroll_to(uint64_t self) {
  MenuClass* mc = menu_of(self);
  // Scrolls by the least amount that shows the whole row. With rows of 30 in a height of 150, row
  // 6 at scroll 0 needs 210 - 150 = 60; going back to row 1 then sets 30. A row already in view
  // changes nothing.
  const int32_t h = mc->scroll_row_height;
  const int32_t top = arm::mul(mc->sub_cursor, h);
  if (mc->scroll_pos <= top) {
    const int32_t bottom = arm::sub(arm::mul(arm::add(mc->sub_cursor, 1), h), mc->scroll_height);
    if (bottom > mc->scroll_pos) mc->scroll_pos = bottom;
  } else {
    mc->scroll_pos = top;
  }
}

void list(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m) {
  soft(frame, ctx, 1);
  if (sort_asked(frame, ctx, self)) {
    sort(frame, ctx, self, m, kListSorted);
    return;
  }
  const int32_t release = menu_of(self)->release_id;
  // Tapping the selected row confirms it; tapping another row just moves the cursor there, further
  // down.
  if (key(frame, ctx, GameClass_KeyTrigger, kConfirmKeys) || release == kFirstListRow + menu_of(self)->sub_cursor) {
    se(frame, ctx, 1);
    // Status and set marks are renewed after a successful change alone. On false the list stays
    // open on the same row, so another ability can be tried.
    if (place(frame, ctx, self, m, arm::sub(menu_of(self)->ability_cursor, commands(m)))) {
      call_args(frame, ctx, GameClass_SetMemberEquipStatus_member, {gc(), m});
      call_args(frame, ctx, GameClass_MakeList_AbilitySetCheck, {gc(), m});
      set_state(frame, ctx, self, kColumn);
    }
  } else if (key(frame, ctx, GameClass_KeyTrigger, kBackKeys) || release == kBack) {
    se(frame, ctx, 1);
    set_state(frame, ctx, self, kColumn);
  } else if (release >= kFirstRow && release < kFirstRow + 10000) {
    // A tap on the column leaves the list without setting anything and selects the tapped row.
    menu_of(self)->ability_cursor = release - kFirstRow;
    se(frame, ctx, 1);
    set_state(frame, ctx, self, kColumn);
  } else {
    const int32_t before = menu_of(self)->sub_cursor;
    // Vertical keys, no wrapping. A tapped row replaces whatever the keys gave, and the scroll is
    // corrected just when the row has changed, so an untouched list keeps its position.
    int32_t now = static_cast<int32_t>(
        call_args(frame, ctx, MenuClass_MenuKeySelect, {self, word(before), 1, word(menu_of(self)->scroll_rows), 0}));
    if (menu_of(self)->release_id >= kFirstListRow) now = menu_of(self)->release_id - kFirstListRow;
    menu_of(self)->sub_cursor = now;
    if (now != before) {
      se(frame, ctx, 1);
      scroll_to(self);
    }
  }
  if (menu_of(self)->sub_state == kListSorted && menu_of(self)->next_mode == kMenuAbility)
    set_state(frame, ctx, self, kList);
}

// After a sort: its order's name stays until a key or a tap.
bool sort_shown_ends(GuestFrame& frame, GuestContext* ctx) {
  if (key(frame, ctx, GameClass_KeyTrigger, kEndSortKeys)) return true;
  // The panel address may be 0, which counts as no tap.
  const uint64_t panel = call_args(frame, ctx, GetTouchInfo, {});
  return panel != 0 && guest_ptr<KelTouchPanel>(panel)->release[0] != 0;
}

// The handlers no state value of the menu reaches: the end of a member
// change that waited, and the main menu.
void finish_member_change(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // The second half of a change that change_member could not complete: pending_member becomes
  // current, and the list and rule snapshot are made for that member.
  call_args(frame, ctx, GameClass_SetRemainDialog, {gc(), 0});
  menu_of(self)->current_member = menu_of(self)->pending_member;
  const uint64_t now = member_at(frame, ctx, menu_of(self)->current_member);
  if (now != 0) call_args(frame, ctx, MenuClass_CreateSelectAbilityList, {self, now});
  menu_of(self)->ability_cursor = now != 0 ? first_slot_row(now) : 0;
  set_state(frame, ctx, self, kColumn);
}

// ---- Drawing ----

void colour(GuestFrame& frame, GuestContext* ctx, uint32_t c) {
  call_args(frame, ctx, GameClass_SetColor_int, {gc(), c});
}
void entry(GuestFrame& frame, GuestContext* ctx, int32_t id, int32_t x = 0) {
  call_args(frame, ctx, GameClass_DrawLayoutData_graphics, {gc(), word(id), word(x), 0});
}
void font_size(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t size) {
  // Without a font there is nothing to size, and the call is skipped.
  const uint64_t font = guest_ptr<KelGraphics3D>(g)->font;
  if (font != 0) call_args(frame, ctx, KelFont_SetSize, {font, word(size), 0});
}
void string(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t text, int32_t x, int32_t y, int32_t align) {
  call_args(frame, ctx, GameClass_DrawString, {gc(), g, text, word(x), word(y), word(align)});
}

void draw_list(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g, const Rect& r) {
  // n is the number of row windows drawn, not the length of the list. With a height of 154 and n =
  // 5, a row is (154 - 4) / 5 = 30 high.
  const int32_t n = arm::add(menu::list_row_add(), 5);
  const int32_t rh = n != 0 ? arm::div(arm::sub(r.h, 4), n) : 0;
  MenuClass* mc = menu_of(self);
  // Rows partly scrolled out are drawn whole and cut off by this scissor.
  call_args(frame, ctx, KelGraphics3D_SetScissor, {g, 0, word(mc->scroll_top), 640, word(mc->scroll_height)});
  mc = menu_of(self);
  const int32_t top = mc->scroll_row_height != 0 ? arm::div(mc->scroll_pos, mc->scroll_row_height) : 0;
  for (int32_t k = 0; k < n; ++k) {
    mc = menu_of(self);
    // The remainder of the scroll shifts the rows up: at scroll 45 with rows of 30, top is 1 and
    // the first window starts 30 - 45 = -15 from its resting place.
    const int32_t y = arm::add(arm::add(arm::sub(arm::mul(mc->scroll_row_height, top), mc->scroll_pos), r.y),
                               arm::add(2, arm::mul(k, rh)));
    const uint64_t args[8] = {gc(), g, word(arm::add(r.x, 2)), word(y), 248, word(rh), 255, 0};
    // The arguments go into the registers before the observer runs, and the call reads them back
    // from there, so the order of these three steps matters.
    for (int i = 0; i < 8; ++i) guest_set_pointer(ctx, i, args[i]);
    HOOK_OBSERVE(ctx, ctrlui_hook, kRowWindowSite);
    call_args_stack(frame, ctx, GameClass_DrawBorderWindow,
                    {ctx->x[0], ctx->x[1], ctx->x[2], ctx->x[3], ctx->x[4], ctx->x[5], ctx->x[6], ctx->x[7]}, {0, 0});
    // i is the list entry of this window, -1 for the removal row. The window is already drawn at
    // this point, so rows past the end of the list show an empty frame.
    const int32_t i = arm::sub(arm::add(top, k), 1);
    if (i < -1 || arm::add(i, 1) >= menu_of(self)->scroll_rows) continue;
    colour(frame, ctx, kWhite);
    const int32_t mid = arm::add(y, arm::div(rh, 2));
    if (i == -1) {
      string(frame, ctx, g, message(kRemoveMessage), arm::add(r.x, 38), mid, 17);
      continue;
    }
    const int32_t a = list_entry(i);
    const bool held = a >= 1 && yes(call_args(frame, ctx, GameClass_IsAbilitySetCheck, {gc(), word(a)}));
    const uint64_t data = record(frame, ctx, a);
    call_args(frame, ctx, MenuClass_DrawAbilityData,
              {self, g, data, word(arm::add(r.x, 14)), word(mid), held ? kGrey : kWhite, 17});
  }
  // While the list is in use its row gets the moving cursor; otherwise the whole list is covered
  // with the dim colour. Both must follow the rows to lie on top of them.
  const int32_t state = menu_of(self)->sub_state;
  if (state == kList || state == kListSorted) {
    const int32_t y =
        arm::sub(arm::sub(arm::add(arm::add(r.y, arm::div(rh, 2)), arm::mul(rh, menu_of(self)->sub_cursor)),
                          menu_of(self)->scroll_pos),
                 16);
    call_args(frame, ctx, GameClass_DrawCursor_sway, {gc(), word(arm::sub(r.x, 18)), word(y), 0, 255, 1});
  } else {
    guest_ptr<KelGraphics3D>(g)->color = kListDim;
    call_args(frame, ctx, KelGraphics3D_FillRect,
              {g, word(arm::add(r.x, 2)), word(arm::add(r.y, 2)), 248, word(arm::mul(n, rh))});
  }
  // The scissor has to be lifted here, or the help box and icons drawn later would be cut to the
  // list.
  call_args(frame, ctx, KelGraphics3D_ResetScissor, {g});
}

// The ability the help box describes, 0 for none.
int32_t help_ability(uint64_t self, uint64_t m) {
  const MenuClass* mc = menu_of(self);
  if (mc->sub_state == kColumn) {
    // A position past the commands gives the slot's value, which may be 0 or negative; record
    // turns both into no data, and the box shows its default text. In the list, row 0 asks for
    // entry -1 and ends the same way.
    const int32_t c = mc->ability_cursor, n = commands(m);
    if (c >= 0 && c < n) return member_of(m)->innate[c];
    return slot_value(m, c - n);
  }
  if (mc->sub_state == kList) return list_entry(mc->sub_cursor - 1);
  return 0;
}

void draw_help(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g, uint64_t m) {
  const Rect r = layout_rect(frame, ctx, kHelpWindow);
  colour(frame, ctx, kWhite);
  const int32_t state = menu_of(self)->sub_state;
  // The name of the order takes the place of the help text until the sorted state ends.
  if (state == kColumnSorted || state == kListSorted) {
    string(frame, ctx, g, message(arm::add(kFirstSortMessage, menu_of(self)->ability_sort_mode)), arm::add(r.x, 8),
           arm::add(r.y, arm::div(r.h, 2)), 17);
    return;
  }
  const int32_t a = help_ability(self, m);
  const uint64_t data = record(frame, ctx, a);
  uint64_t text = menu_role(MenuRole::kAbilityNoHelp);
  if (data != 0) {
    const PASSIVEABILITY_DATA* p = guest_ptr<const PASSIVEABILITY_DATA>(data);
    text = p->help;
    // Abilities with this attribute bit show their help without a slot size.
    if ((p->attr & 2) == 0) {
      // The last decimal digit picks the text: a slot_size of 12 gives 2 and so message 232.
      const int32_t size = p->slot_size % 10;
      // The text's address is held in x22 during the calls below and read back after them, so x22
      // must be among the registers that the caller's frame saves.
      ctx->x[22] = text;
      const int32_t bx = arm::sub(arm::add(r.x, r.w), 52), by = arm::sub(arm::add(r.y, r.h), 20);
      string(frame, ctx, g, message(kSizeLabelMessage), bx, by, 12);
      // The size's text in its 64-byte buffer, cut to fit, then a copy that
      // lives for the frame.
      const uint64_t buffer = frame.local(0);
      const char* from = guest_ptr<const char>(message(kFirstSizeMessage + size));
      // At most 63 characters are taken, which leaves the last byte for the terminator. A missing
      // string gives length 0 and so an empty text.
      const size_t len = from != nullptr ? strnlen(from, 63) : 0;
      if (len != 0) std::memcpy(guest_ptr<char>(buffer), from, len);
      guest_ptr<char>(buffer)[len] = 0;
      const uint64_t copy = call_args(frame, ctx, STRDUP_TMP_, {buffer});
      string(frame, ctx, g, copy, arm::sub(arm::add(r.x, r.w), 28), by, 9);
      text = ctx->x[22];
    }
  }
  call_args(frame, ctx, GameClass_DrawStringMultiLine_graphics,
            {gc(), text, word(arm::add(r.x, 8)), word(arm::add(r.y, 8)), 9, word(arm::sub(r.w, 16))});
}

// x22 has to stay in this set although MenuClass_DrawAbility does not load it itself: draw_help
// writes it within that function's frame.
constexpr GuestSaves kSaves = GuestSaves{}.x(19, 20, 21, 22);

}  // namespace

GUEST_NAMED(MenuClass_AbilityFunc, "MenuClass::AbilityFunc()") {
  GuestFrame frame(ctx, kPlace, 64, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t m = ctx->x[20] = member_at(frame, ctx, menu_of(self)->current_member);
  // An open dialog holds the whole screen: no key, tap or state is handled until it is gone.
  if (yes(call_args(frame, ctx, GameClass_IsDialogExec, {gc()}))) return guest_return_int(ctx, 0);
  const int32_t state = menu_of(self)->sub_state;
  // These two state numbers come from the menu's role table and are compared first, so they take
  // precedence over the fixed states.
  const int32_t change_state = menu_role_int(MenuRole::kAbilityExtraStates, 0);
  const int32_t main_state = menu_role_int(MenuRole::kAbilityExtraStates, 1);
  if (state == change_state) {
    finish_member_change(frame, ctx, self);
  } else if (state == main_state) {
    guest_set_pointer(ctx, 0, self);
    HOOK_OBSERVE(ctx, ctrlui_hook, kMainMenuSite);
    // This route asks for the main menu directly, without the rule check that leave makes.
    menu_of(self)->next_mode = kMenuMain;
  } else if (m == 0) {
    // An empty party slot: the screen only leaves.
    if (key(frame, ctx, GameClass_KeyTrigger, kBackKeys) || menu_of(self)->release_id == kBack) {
      se(frame, ctx, 1);
      menu_of(self)->next_mode = kMenuMain;
    }
  } else if (state == kColumn) {
    column(frame, ctx, self, m);
  } else if (state == kList) {
    list(frame, ctx, self, m);
  } else if (state == kColumnSorted || state == kListSorted) {
    // The input that ends the display is also acted on in the same step: a confirm pressed over
    // the sort name works as a confirm in the column or list.
    if (sort_shown_ends(frame, ctx)) {
      if (state == kColumnSorted)
        column(frame, ctx, self, m);
      else
        list(frame, ctx, self, m);
    }
  }
  guest_return_int(ctx, 0);
}

GUEST_NAMED(MenuClass_CreateSelectAbilityList, "MenuClass::CreateSelectAbilityList(MEMBER_STATUS*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t m = ctx->x[20] = guest_pointer(ctx, 1);
  // m must be a real member, since its flags are read; the callers in this file test for 0 first.
  create_list(frame, ctx, self, m);
}

// The cursor after this step's repeat keys; the -1 key wins when both are
// held.
GUEST_NAMED(MenuClass_MenuKeySelect, "MenuClass::MenuKeySelect(int, int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22));
  const int32_t cur = guest_int(ctx, 1);
  ctx->x[19] = word(cur);
  ctx->x[20] = guest_uint(ctx, 2);
  ctx->x[21] = guest_uint(ctx, 3);
  ctx->x[22] = guest_uint(ctx, 4) & 0xff;
  const bool vertical = static_cast<uint32_t>(ctx->x[20]) != 0;
  int32_t b = cur;
  if (key(frame, ctx, GameClass_KeyRepeat, vertical ? kUpKeys : kLeftKeys))
    b = arm::sub(cur, 1);
  else if (key(frame, ctx, GameClass_KeyRepeat, vertical ? kDownKeys : kRightKeys))
    b = arm::add(cur, 1);
  // With 5 entries, moving down from 4 gives 5, which becomes 0 with wrapping and 4 without. A
  // count of 0 gives -1 when wrapping is off and the cursor is not negative, so callers should
  // pass at least 1; the list does through its removal row.
  const int32_t count = static_cast<int32_t>(ctx->x[21]);
  const bool wrap = ctx->x[22] != 0;
  if (b < 0)
    b = wrap ? arm::sub(count, 1) : 0;
  else if (b >= count)
    b = wrap ? 0 : arm::sub(count, 1);
  guest_return_int(ctx, b);
}

GUEST_NAMED(MenuClass_GetAbilityEquipFlag, "MenuClass::GetAbilityEquipFlag(MEMBER_STATUS*)") {
  // Only the low three bits of rule_flags take part in the comparison for changed rules.
  guest_return_int(ctx, static_cast<int32_t>(member_of(guest_pointer(ctx, 1))->rule_flags & 7));
}

GUEST_NAMED(MenuClass_IsAbilityEquipFlagChange, "MenuClass::IsAbilityEquipFlagChange(MEMBER_STATUS*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t now =
      static_cast<int32_t>(call_args(frame, ctx, MenuClass_GetAbilityEquipFlag, {self, guest_pointer(ctx, 1)}));
  guest_return_bool(ctx, menu_of(self)->ability_equip_flag != now);
}

GUEST_NAMED(MenuClass_IsAbilitySlotEnable, "MenuClass::IsAbilitySlotEnable(MEMBER_STATUS*)") {
  const MEMBER_STATUS* m = member_of(guest_pointer(ctx, 1));
  // The job flag alone is enough, so the list can be drawn for a member with no slots yet.
  guest_return_bool(ctx, (m->job_flags & 1) != 0 || m->slot_count >= 1);
}

GUEST_FUNCTION(MenuClass_DrawAbility, 0x40b7c4, "MenuClass::DrawAbility(KelGraphics3D*)") {
  HOOK_OBSERVE(ctx, ctrlui_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 128, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  // May be 0 for an empty party slot. Then the background, the widgets and the icon list are still
  // drawn, while everything that reads the member is left out.
  const uint64_t m = ctx->x[21] = member_at(frame, ctx, menu_of(self)->current_member);
  call_args(frame, ctx, GameClass_DrawMenuBG, {gc(), g});
  entry(frame, ctx, kMemberWindow, menu_of(self)->slide_offset);
  call_args(frame, ctx, GameClass_DrawLayoutDataList, {gc(), kListWindow, kHelpWindow, 0, 0});
  colour(frame, ctx, kWhite);
  entry(frame, ctx, 137);
  if (m != 0) {
    const int32_t c = commands(m), s = slots(m);
    int32_t top = 80;
    if (c >= 1) {
      // The division rounds down, so the height follows whole rows: 5 commands give 5 * 14 + 4 =
      // 74 and the slots' window starts at 154. Without commands it starts at 80.
      const int32_t h = arm::add(arm::mul(c, arm::div(72, c)), 4);
      call_args(frame, ctx, GameClass_DrawWindow_graphics, {gc(), 0, 80, 344, word(h)});
      top = arm::add(h, 80);
    }
    if (s >= 1) call_args(frame, ctx, GameClass_DrawWindow_graphics, {gc(), 0, word(top), 344, word(42 * s + 4)});
  }
  call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
  if (m != 0) {
    call_args_stack(frame, ctx, MenuClass_DrawAbilityWindow,
                    {self, g, m, 0, 80, word(menu_of(self)->ability_cursor), 0, 1}, {0});
    // DrawAbilityWindow returns the selected row's y in x0, so it must be read before another call
    // overwrites the register. A value of 0 or less draws no cursor.
    const int32_t y = guest_int(ctx, 0);
    const int32_t state = menu_of(self)->sub_state;
    if (y > 0) {
      if (state == kColumn || state == 2 || state == kColumnSorted)
        call_args(frame, ctx, GameClass_DrawCursor_sway, {gc(), 96, word(arm::sub(y, 8)), 0, 255, 1});
      else if (state == kList || (state >= 3 && state <= 19) || state == kListSorted)
        if ((menu_of(self)->mode_count & 1) == 0)
          call_args(frame, ctx, GameClass_DrawCursor_sway, {gc(), 96, word(arm::sub(y, 8)), 0, 64, 0});
    }
    const Rect r = layout_rect(frame, ctx, kListWindow);
    if (yes(call_args(frame, ctx, MenuClass_IsAbilitySlotEnable, {self, ctx->x[21]}))) {
      draw_list(frame, ctx, self, g, r);
    } else {
      colour(frame, ctx, kWhite);
      call_args(frame, ctx, GameClass_DrawStringMultiLine_graphics,
                {gc(), message(kNoSlotsMessage), word(arm::add(r.x, arm::div(r.w, 2))),
                 word(arm::add(r.y, arm::div(r.h, 2))), 18, word(-1)});
    }
    const int32_t slot = menu_of(self)->current_member;
    // Both indexes are checked before use, the slot against 8 and the animation against 24. A
    // failed check leaves anm at 0, and the member's info is not drawn.
    const int32_t k = slot >= 0 && slot < 8 ? menu_of(self)->member_anm_index[slot] : -1;
    const uint64_t anm = k >= 0 && k < 24 ? menu_of(self)->anm_ctrl[k] : 0;
    if (anm != 0)
      call_args(frame, ctx, GameClass_DrawMemberInfoSub,
                {gc(), ctx->x[21], anm, word(menu_of(self)->slide_offset), 24});
    const int32_t now = menu_of(self)->sub_state;
    // The arrows show just where column lets the member change: not after a job change, and not
    // while the list is in use.
    if (!changed_job() && (now == kColumn || now == kColumnSorted))
      call_args(frame, ctx, MenuClass_DrawLR, {self, kMemberWindow, 0});
    font_size(frame, ctx, g, 14);
    draw_help(frame, ctx, self, g, ctx->x[21]);
  }
  // Puts the size back to 16 after the help box used 14, so the icon list is not drawn in the
  // smaller font.
  font_size(frame, ctx, g, 16);
  call_args(frame, ctx, MenuClass_DrawPlayerIconList, {self, g});
  HOOK_OBSERVE(ctx, ctrlui_hook, kReturnSite);
}

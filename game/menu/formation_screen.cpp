// The formation screen, menu mode 7: the eight party slots as the member
// rows of container 0. Two chosen slots swap their members (the pictures
// follow, each member keeps its row); the same slot twice switches its
// member's row; a horizontal flick or the row keys set the row directly.
//
// Bad input: a row result outside the eight slots is ignored.
#include <cstddef>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_party.guest.h"
#include "game/menu/formation_screen.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_lists.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

namespace {

using engine::call_args;

// Runs one step of choosing, swapping and re-rowing party members. A step first refreshes the
// marks on the list rows, then handles either the container's report or the keys and touches, not
// both. The menu's sub_state carries the progress between steps: 0 waits for a first slot, kept in
// first_choice, and 1 waits for the second. Rows live in the member records while slots belong to
// the field's party, so a swap moves the members and then writes their rows back.
constexpr uint32_t kCancelKeys = 0x400000, kUpKeys = 0x20004, kDownKeys = 0x80100;
// The first mask takes battle_mark from 0 to 1, the second from 1 to 0.
constexpr uint32_t kBackRowKeys = 0x40040, kFrontRowKeys = 0x10010;
// Widget id 20000 + k stands for row k, so 20005 is row 5; 390 acts like the cancel keys.
constexpr int32_t kSlots = 8, kBack = 390, kFirstRow = 20000;
constexpr float kFlickTravel = 24.0f;

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
// Passes through uint32_t so that a negative value is not sign-extended: -1 becomes 0xffffffff in
// the 64-bit argument.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }
void se(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), word(id)});
}
bool key(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint32_t mask) {
  // Only the low byte of the result register carries the answer, so the upper bits are masked off.
  return (call_args(frame, ctx, fn, {game_address(), mask}) & 0xff) != 0;
}
bool in_slots(int32_t s) { return s >= 0 && s < kSlots; }
// The member record of a slot, 0 for an empty one.
uint64_t member_at(GuestFrame& frame, GuestContext* ctx, int32_t slot) {
  // Keeps an index such as a first_choice of -1 away from the party lookups below.
  if (!in_slots(slot)) return 0;
  if (static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), word(slot)})) == -1)
    return 0;
  return call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), word(slot)});
}
// Refers into the member's own record, so the caller must have ruled out address 0.
int32_t& row_of(uint64_t member) { return guest_ptr<MEMBER_STATUS>(member)->battle_mark; }

uint64_t list_row(uint64_t list, int32_t k) {
  const JobsMenuItemListControl* l = ui::item_list(list);
  if (l->items == 0 || k < 0 || k >= l->item_count) return 0;
  // The table holds 8-byte guest addresses: row 3 is read at items + 24.
  return guest_read<uint64_t>(l->items + 8ull * static_cast<uint64_t>(k));
}

// Shared by a cancelled and a completed second choice; a refused one does not come here, so its
// first slot stays chosen.
void back_to_first_choice(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  menu_of(self)->first_choice = -1;
  menu_of(self)->sub_state = 0;
  call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
}

// A flick on slot s: rightward sets row 1, leftward row 0, when the travel
// is long and flat enough.
void flick(GuestFrame& frame, GuestContext* ctx, uint64_t list, int32_t s) {
  const uint64_t m = member_at(frame, ctx, s);
  if (m == 0) return;
  guest_set_pointer(ctx, 0, list);
  frame.call(MenuItem_CalcTouchMove);
  // The travel comes back in float registers 0 and 1. Both limits are strict: -30, 10 counts as a
  // flick, while -24, 0 is too short.
  const float dx = guest_float(ctx, 0), dy = guest_float(ctx, 1);
  if (!(dy < kFlickTravel && dy > -kFlickTravel)) return;
  if (dx < -kFlickTravel && row_of(m) == 1) {
    row_of(m) = 0;
    se(frame, ctx, 1);
  } else if (dx > kFlickTravel && row_of(m) == 0) {
    row_of(m) = 1;
    se(frame, ctx, 1);
  }
}

// The second choice: a swap of the two slots or, for the same slot, a row
// switch; two empty slots are refused and the choice stays open.
void second_choice(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const int32_t cursor = menu_of(self)->cursor_index, first = menu_of(self)->first_choice;
  // a is the member in the slot just tapped, b the one in the slot chosen first.
  const uint64_t a = member_at(frame, ctx, cursor), b = member_at(frame, ctx, first);
  if (a == 0 && b == 0) {
    se(frame, ctx, 3);
    call_args(frame, ctx, MenuClass_InitMenuItemCtrlSelectParam, {self, 0});
    return;
  }
  se(frame, ctx, 1);
  if (cursor == first) {
    // a cannot be 0 here: with equal slots b would be 0 too, and the check above would have
    // returned.
    row_of(a) ^= 1;
  } else {
    call_args(frame, ctx, GameClass_ReserveSoft, {game_address(), 0, 0});
    // Read before the swap, so that each member can be given its own row back afterwards.
    const int32_t row_a = a != 0 ? row_of(a) : 0, row_b = b != 0 ? row_of(b) : 0;
    call_args(frame, ctx, FieldClass_SwapPartyMember,
              {game_address() + offsetof(GameClass, field), word(cursor), word(first)});
    MenuClass* m = menu_of(self);
    if (in_slots(cursor) && in_slots(first)) {
      const int32_t kept = m->member_anm_index[cursor];
      m->member_anm_index[cursor] = m->member_anm_index[first];
      m->member_anm_index[first] = kept;
    }
    const uint64_t now_first = member_at(frame, ctx, first), now_cursor = member_at(frame, ctx, cursor);
    // Matching by record address finds the right row wherever the member now is. With first = 1
    // (row 1) and cursor = 2 (row 0), slot 1 now holds a and gets 0, slot 2 holds b and gets 1.
    if (now_first != 0) row_of(now_first) = now_first == a ? row_a : row_b;
    if (now_cursor != 0) row_of(now_cursor) = now_cursor == b ? row_b : row_a;
  }
  back_to_first_choice(frame, ctx, self);
  call_args(frame, ctx, MenuClass_InitMenuItemCtrlSelectParam, {self, 0});
}

// The container's report: a flick or a tap on a row.
void row_result(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t list) {
  const MenuWidget* c = ui::widget(menu_of(self)->party_lists);
  // A flick reports drag_decide_value in place of a row and its slot in result_index, so it is
  // told apart before the range check. It works in both sub-states and leaves the pending choice
  // alone.
  if (list != 0 && c->result_value == ui::item_list(list)->drag_decide_value) {
    flick(frame, ctx, list, c->result_index);
    return;
  }
  const int32_t r = c->result_value;
  if (!in_slots(r)) return;
  menu_of(self)->cursor_index = r;
  // An empty slot is accepted as the first choice too; only two empty slots are refused later.
  if (menu_of(self)->sub_state == 0) {
    se(frame, ctx, 1);
    menu_of(self)->first_choice = r;
    menu_of(self)->sub_state = 1;
    call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
    return;
  }
  second_choice(frame, ctx, self);
}

// A row key on the cursor's member, in sub-state 0 only.
void set_row(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t from, int32_t to) {
  const uint64_t m = member_at(frame, ctx, menu_of(self)->cursor_index);
  // Requiring the old row keeps the key silent when the member is already where it would put them.
  if (m == 0 || menu_of(self)->sub_state != 0 || row_of(m) != from) return;
  se(frame, ctx, 1);
  row_of(m) = to;
}

void keys_and_touches(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  if (key(frame, ctx, GameClass_KeyTrigger, kCancelKeys) || menu_of(self)->release_id == kBack) {
    se(frame, ctx, 1);
    if (menu_of(self)->sub_state == 1)
      back_to_first_choice(frame, ctx, self);
    else
      menu_of(self)->next_mode = kMenuMain;
  } else if (key(frame, ctx, GameClass_KeyRepeat, kUpKeys)) {
    se(frame, ctx, 1);
    // Adding 7 steps back by one without a negative remainder: 0 gives 7, and 3 gives 10 % 8 = 2.
    menu_of(self)->cursor_index = arm::rem(arm::add(menu_of(self)->cursor_index, 7), kSlots);
  } else if (key(frame, ctx, GameClass_KeyRepeat, kDownKeys)) {
    se(frame, ctx, 1);
    menu_of(self)->cursor_index = arm::rem(arm::add(menu_of(self)->cursor_index, 1), kSlots);
  } else if (key(frame, ctx, GameClass_KeyTrigger, kBackRowKeys)) {
    set_row(frame, ctx, self, 0, 1);
  } else if (key(frame, ctx, GameClass_KeyTrigger, kFrontRowKeys)) {
    set_row(frame, ctx, self, 1, 0);
  } else {
    const int32_t press = menu_of(self)->press_id;
    // Reached only when no key above matched. A press moves the cursor but chooses nothing.
    if (press >= kFirstRow && press < kFirstRow + kSlots) menu_of(self)->cursor_index = arm::sub(press, kFirstRow);
  }
}

}  // namespace

GUEST_NAMED(MenuClass_FormationFunc, "MenuClass::FormationFunc()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t sub = menu_of(self)->sub_state;
  if (sub != 0 && sub != 1) return;
  call_args(frame, ctx, GameClass_ReserveSoft, {game_address(), 0, 1});
  const uint64_t w = menu_of(self)->party_lists;
  const uint64_t list = ctx->x[20] = w != 0 ? call_args(frame, ctx, MenuWidget_GetItem, {w, 0}) : 0;
  for (int32_t k = 0; list != 0 && k < kSlots; ++k) {
    const uint64_t r = list_row(list, k);
    if (r == 0) continue;
    JobsMenuMemberInfoItem* row = guest_ptr<JobsMenuMemberInfoItem>(r);
    row->show_hand = ui::item(r)->active;
    // Set before this step's input is handled, so a first choice made below is marked from the
    // next step on.
    row->show_blink_hand = sub == 1 && k == menu_of(self)->first_choice ? 1 : 0;
  }
  // A report uses up the step, even one that row_result ignores; the keys are not looked at then.
  if (w != 0 && ui::widget(w)->result_kind == 1) {
    row_result(frame, ctx, self, list);
    return;
  }
  keys_and_touches(frame, ctx, self);
}

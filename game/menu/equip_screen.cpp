// The equipment screen, menu mode 5: the current member's five slots, the
// candidates of the selected slot in the game object's temporary list and
// the member's displayed stats before and after the previewed change. Its
// step runs the sub-state the library's dispatch table names; its drawing
// the view the library's view table names.
//
// Bad input (slots and bags come from the save, the lists' tables from the
// library): an equipped id outside 1-639 draws as an empty slot and has no
// help text; a candidate entry is read only within the list's 640 entries,
// and one outside 1-639 draws nothing; the kind-icon table is read only for
// kinds 0-24; the flag and help tables only for their 15 entries; a stat
// index of the comparison's layout entries only within the 13 stats;
// stored messages are read within their table.
#include <cstddef>

#include "game/core/data/data_tables.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/state/temp_list.guest.h"
#include "game/core/top/dialog.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/math/math_helpers.guest.h"
#include "game/menu/equip_candidates.guest.h"
#include "game/menu/equip_rules.guest.h"
#include "game/menu/equip_rules.h"
#include "game/menu/equip_screen.guest.h"
#include "game/menu/member_screen.h"
#include "game/menu/member_select.guest.h"
#include "game/menu/member_stats.h"
#include "game/menu/menu_globals.h"
#include "game/menu/menu_layout.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "runtime/arith.h"

namespace {

using engine::call_args;
using engine::call_args_stack;
using namespace member_screen;

// Sub-state s reads the u16 at kStepTable + 2 * s, while the view table starts at sub-state 1 and
// reads the byte at kViewTable + s - 1.
constexpr uint64_t kStepTable = 0x319e16;  // u16 per sub-state 0-11: the handler
constexpr uint64_t kViewTable = 0x319eb1;  // u8 per sub-state 1-11: the view
// Each of these words holds the address of a table, not the table itself, so got_entry reads
// twice.
constexpr uint64_t kSortFlagsWord = 0x45cbb8, kSortHelpWord = 0x45cbc0, kKindIconsWord = 0x45cb60;
constexpr uint64_t kEmptyKindText = 0x72d67;
constexpr uint64_t kCancelSite = 0x400458;
constexpr uint64_t kSlotWindowSite = 0x40dda0, kListFrameSite = 0x40e6ac, kIconStripSite = 0x40e7cc;
// These are the values stored in the step table, not sub-states. EquipFunc compares the entry it
// read with them, and a value not listed here ends in guest_fatal_jump_table.
enum : uint16_t { kStepEntry = 0, kStepSlots = 18, kStepList = 98, kStepSlotsWait = 4, kStepListWait = 84 };
enum : uint16_t { kStepNothing = 549 };
enum : uint8_t { kViewSlots = 0, kViewList = 60, kViewNone = 254 };
// The 15 sort entries are five slots times three orders, as sort_index lays them out.
constexpr int32_t kStepStates = 12, kViewStates = 11, kSortEntries = 15, kKindIcons = 25;

// kAnyKey contains the bits of all the key masks below it, so any key with a meaning on this
// screen also ends a wait.
constexpr uint32_t kAnyKey = 0x7f03fe, kConfirmKeys = 0x100020, kCancelKeys = 0x400000, kOrderKeys = 0x200000;
constexpr uint32_t kUpKeys = 0x20004, kDownKeys = 0x80100, kPreviousKeys = 0x82, kNextKeys = 0x208;
// Released touch ids carry an index: 10003 is slot 3 and 20007 is list row 7. kSlotIdsEnd equals
// kFirstRow, so the two ranges meet without overlapping.
constexpr int32_t kSlotButton = 10000, kSlotIdsEnd = 20000, kFirstRow = 20000;
constexpr int32_t kBack = 390, kOrder = 394, kOptimum = 168, kTakeOffAll = 169;
constexpr int32_t kMemberWindow = 164;
constexpr int32_t kStateSlots = 1, kStateList = 2, kStateSlotsWait = 10, kStateListWait = 11;
constexpr int32_t kFullBagMessage = 50, kBothHands = 73, kSlotNames = 74, kEmptyEntry = 113;
constexpr uint32_t kNoMemberChange = 2;
constexpr uint32_t kRise = 0x4aff4affu, kFall = 0xff423affu, kDim = 0x7fu;
constexpr int32_t kIconSame = 131, kIconRise = 132, kIconFall = 133;
constexpr int32_t kStats = 13, kKindListOfBag = 4;

// gc() is the object's guest address, passed as an argument to guest functions; game() is the same
// object as a pointer for reading and writing its fields here.
uint64_t gc() { return game_address(); }
GameClass* game() { return game_object(); }
bool member_changes_on() { return (game()->menu_result_flags & kNoMemberChange) == 0; }

// Entry i of a table of the library reached through its offset-table word;
// 0 outside the table or without a library.
template <typename T>
T got_entry(uint64_t got, int32_t i, int32_t count) {
  // The index is checked before any read, so a bad index yields zero and the callers need no check
  // of their own.
  if (guest_image.base == nullptr || i < 0 || i >= count) return T{};
  const uint64_t table = guest_read<uint64_t>(guest_image_addr(got));
  return table != 0 ? guest_read<T>(table + sizeof(T) * static_cast<uint64_t>(i)) : T{};
}
// Each slot owns three neighbouring entries, one per order: slot 2 with order 1 gives 7, and slot
// 4 with order 2 gives 14, the last one.
int32_t sort_index(const MenuClass* m, int32_t mode) { return arm::add(arm::mul(m->equip_slot, 3), mode); }

int32_t party_id(GuestFrame& frame, GuestContext* ctx, int32_t slot) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {gc(), word(slot)}));
}
// Like the other helpers here, this finds the menu through x19. Both entry points put the menu
// there before calling anything else, so x19 must keep it for the whole step or draw.
int32_t member_id(GuestFrame& frame, GuestContext* ctx) {
  return party_id(frame, ctx, menu_of(ctx->x[19])->current_member);
}
// The address can be 0; change_member, choose and DrawEquip test it before they read the member.
uint64_t member_data(GuestFrame& frame, GuestContext* ctx) {
  return call_args(frame, ctx, GameClass_GetPartyMemberData, {gc(), word(menu_of(ctx->x[19])->current_member)});
}
// The menu goes into argument 0 and args follow from argument 1. Only the low byte of the result
// counts as the answer, so higher bits left in the register do not turn false into true.
bool on_menu(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  guest_set_pointer(ctx, 0, ctx->x[19]);
  int n = 1;
  for (uint64_t a : args) guest_set_pointer(ctx, n++, a);
  frame.call(fn);
  return (guest_uint(ctx, 0) & 0xff) != 0;
}
void reset_widgets(GuestFrame& frame, GuestContext* ctx) {
  call_args(frame, ctx, MenuClass_ResetWidget, {ctx->x[19], 1, 1});
}
void equip_status(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  call_args(frame, ctx, GameClass_SetMemberEquipStatus, {gc(), word(id)});
}
// Row 0 holds the stats before the change and row 1 those after it. Once a change is carried out
// its result becomes the new baseline, and the comparison shows no rise or fall until another
// preview.
void before_is_after(uint64_t self) {
  MenuClass* m = menu_of(self);
  for (int k = 0; k < kStats; ++k) m->compare_values[0][k] = m->compare_values[1][k];
}
void full_bag_dialog(GuestFrame& frame, GuestContext* ctx) {
  call_args(frame, ctx, GameClass_StartDialog, {gc(), 0, 0, stored_message(kFullBagMessage), 101, 2, 1});
}
// An index outside the list gives 0, which is also the value of the empty entry.
int32_t entry_at(int32_t i) { return i >= 0 && i < equip::kItemIds ? game()->temp_entries[i] : 0; }
// The step reads temp_cursor while draw_list reads temp_cursor_copy, so the two must be set
// together or the drawn cursor leaves the row that a confirm acts on.
void set_cursor(int32_t c, bool third) {
  GameClass* g = game();
  g->temp_cursor = g->temp_cursor_copy = c;
  if (third) g->temp_cursor_copy2 = c;
}
// The entry comes from equip_preview_index, so callers set that field first. An entry of 0
// previews the slot with its item taken off.
void preview(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  const MenuClass* m = menu_of(ctx->x[19]);
  on_menu(frame, ctx, MenuClass_CalcAfterEquipStatus,
          {word(id), word(m->equip_slot), word(entry_at(m->equip_preview_index))});
}

// The candidate list of the selected slot built again: the cursor on the
// first item (or on c when it lies in the list), the preview on it.
void rebuild(GuestFrame& frame, GuestContext* ctx, int32_t c, bool with_preview) {
  const uint64_t self = ctx->x[19];
  const int32_t id = member_id(frame, ctx);
  // A negative order counts as 0 here, so it cannot pick an entry belonging to the slot before.
  const int32_t mode = static_cast<int32_t>(call_args(frame, ctx, MATH_MAX, {0, word(menu_of(self)->equip_sort_mode)}));
  const int32_t flags = got_entry<int32_t>(kSortFlagsWord, sort_index(menu_of(self), mode), kSortEntries);
  // MakeSort has to run before temp_count is read, since the count sizes the scroll range and
  // decides where the cursor may go.
  on_menu(frame, ctx, MenuClass_MakeSort, {word(menu_of(self)->equip_slot), word(id), 1, word(flags)});
  MenuClass* m = menu_of(self);
  const int32_t count = game()->temp_count;
  m->equip_preview_index = 0;
  m->scroll_pos = 0;
  m->scroll_rows = count;
  // With a single entry there is no row 1, and the preview index stays at 0.
  if (count >= 2) {
    set_cursor(1, true);
    m->equip_preview_index = 1;
  }
  // A kept row wins over the default only if the new list still has it: with c = 5, a list of 6
  // keeps row 5, while a list of 5 leaves the cursor on row 1.
  if (c >= 0 && c < count) {
    set_cursor(c, true);
    m->equip_preview_index = c;
  }
  // Without the preview the comparison values stay as the caller left them.
  if (with_preview) preview(frame, ctx, id);
}

// A change of the shown member to party slot n.
void change_member(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  const uint64_t self = ctx->x[19];
  // When the search for another member comes back to the same one, nothing happens: no sound and
  // no new list.
  if (n == menu_of(self)->current_member) return;
  se(frame, ctx, 1);
  equip_status(frame, ctx, party_id(frame, ctx, n));
  // This must precede member_data and rebuild, which both look the member up through
  // current_member. The call above runs earlier and therefore passes the id of party slot n
  // itself.
  menu_of(self)->current_member = n;
  const uint64_t member = member_data(frame, ctx);
  if (member != 0) menu::view_stats(frame, ctx, self, member);
  reset_widgets(frame, ctx);
  rebuild(frame, ctx, -1, false);
}
// The callers pass a start already moved by one step, for example from = cur + 1 with step = 1, so
// the current member is not the first one tried.
int32_t next_member(GuestFrame& frame, GuestContext* ctx, int32_t from, int32_t step) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetNextMemberPos, {gc(), word(from), word(step)}));
}

// What a rule of the slot selection leaves to do after the state's return
// from a change of order: the list built again, with or without preview.
enum class Rebuild { kNone, kPlain, kPreview };

// Rules 2 to 9 of the slot selection; the first that matches acts. False
// when the change of order acted (the state stays as it set it).
bool slot_rules(GuestFrame& frame, GuestContext* ctx, Rebuild& after) {
  const uint64_t self = ctx->x[19];
  MenuClass* m = menu_of(self);
  // The released id and the slot are read once, so all the rules below judge the same input even
  // after a call has changed the menu.
  const int32_t released = m->release_id;
  const int32_t slot = m->equip_slot;
  const bool changes = member_changes_on();
  // Touching the slot that is already selected confirms it: with slot 2 selected, 10002 acts here,
  // while 10004 falls through to the movement rule and only selects slot 4.
  if (trigger(frame, ctx, kConfirmKeys) || released == arm::add(kSlotButton, slot)) {
    if (menu_of(self)->config_page != 0) return true;  // word 40 blocks the confirm
    // A slot this member cannot use is refused with sound 3, and the sub-state stays on the slots.
    if (!on_menu(frame, ctx, MenuClass_IsPartEquip, {word(slot), word(member_id(frame, ctx))})) {
      se(frame, ctx, 3);
      return true;
    }
    se(frame, ctx, 1);
    menu_of(self)->sub_state = kStateList;
    reset_widgets(frame, ctx);
    // The list view shows the comparison, so its values must be calculated for the row the cursor
    // starts on. slot_selection does this once the rules are done.
    after = Rebuild::kPreview;
    return true;
  }
  if (trigger(frame, ctx, kOrderKeys) || released == kOrder) {
    // The order cycles 0, 1, 2 and back to 0.
    menu_of(self)->equip_sort_mode = arm::rem(arm::add(menu_of(self)->equip_sort_mode, 1), 3);
    se(frame, ctx, 1);
    menu_of(self)->sub_state = kStateSlotsWait;
    reset_widgets(frame, ctx);
    rebuild(frame, ctx, -1, false);
    // Returning true would let slot_selection see the wait state with the mode unchanged and put
    // it straight back to the slots, so the wait would end in the step that began it. The list is
    // therefore rebuilt above, not through after.
    return false;
  }
  if (trigger(frame, ctx, kCancelKeys) || released == kBack) {
    se(frame, ctx, 1);
    // The observed site expects the menu in argument 0, which the sound call may have overwritten.
    guest_set_pointer(ctx, 0, self);
    HOOK_OBSERVE(ctx, ctrlui_hook, kCancelSite);
    menu_of(ctx->x[19])->next_mode = kMenuMain;
    return true;
  }
  const int32_t cur = menu_of(self)->current_member;
  if (changes) {
    // A finished slide moves against its direction: slide_dir 1 searches from cur - 1 with step
    // -1, and slide_dir -1 from cur + 1 with step 1.
    const int32_t dir = menu_of(self)->slide_dir;
    bool asked = true;
    int32_t n = cur;
    if (repeat(frame, ctx, kPreviousKeys))
      n = next_member(frame, ctx, arm::sub(cur, 1), -1);
    else if (repeat(frame, ctx, kNextKeys))
      n = next_member(frame, ctx, arm::add(cur, 1), 1);
    else if (menu_of(self)->slide_state == 4)
      n = next_member(frame, ctx, arm::sub(cur, dir), arm::neg(dir));
    else
      asked = false;
    if (asked) {
      // The rule uses up the input even if n turns out to be the current member, so a slot
      // movement in the same step is not handled as well.
      change_member(frame, ctx, n);
      return true;
    }
  }
  // d is the distance to the wanted slot: the keys give -1 or 1, and a released slot id gives its
  // difference, so 10004 with slot 1 selected gives 3.
  int32_t d = 0;
  bool moved = true;
  if (repeat(frame, ctx, kUpKeys))
    d = -1;
  else if (repeat(frame, ctx, kDownKeys))
    d = 1;
  else if (released >= kSlotButton && released < kSlotButton + equip::kSlots)
    d = arm::sub(arm::sub(released, kSlotButton), slot);
  else
    moved = false;
  if (moved) {
    if (d != 0) {
      se(frame, ctx, 1);
      // Adding 5 keeps the remainder from going negative, so the selection wraps both ways: up
      // from slot 0 gives (0 - 1 + 5) rem 5 = 4, and down from slot 4 gives 10 rem 5 = 0.
      menu_of(self)->equip_slot = arm::rem(arm::add(arm::add(slot, d), 5), 5);
      after = Rebuild::kPlain;
    }
    return true;
  }
  if (released == kTakeOffAll) {
    const int32_t id = member_id(frame, ctx);
    // True means failure here, the reverse of UnEquip and Equip in choose: the bag was too full,
    // and the dialog opens instead of a new list being built.
    if (on_menu(frame, ctx, MenuClass_EquipTakeOffAll, {word(cur)})) {
      se(frame, ctx, 3);
      full_bag_dialog(frame, ctx);
      menu_of(self)->equip_dialog_open = 1;
    } else {
      se(frame, ctx, 1);
      equip_status(frame, ctx, id);
      // No candidate was previewed for this change, so the after row is calculated first and then
      // copied. In the other order the before row would keep the old stats.
      on_menu(frame, ctx, MenuClass_SetAfterEquipStatus, {word(id)});
      before_is_after(self);
      after = Rebuild::kPlain;
    }
    return true;
  }
  if (released == kOptimum) {
    const int32_t id = member_id(frame, ctx);
    // Here true means success. The stats are calculated again in both cases, but the list is
    // rebuilt only after a success.
    const bool done = on_menu(frame, ctx, MenuClass_SetEquipStrong, {member_data(frame, ctx)});
    if (done) {
      se(frame, ctx, 1);
    } else {
      full_bag_dialog(frame, ctx);
      se(frame, ctx, 3);
    }
    on_menu(frame, ctx, MenuClass_SetAfterEquipStatus, {word(id)});
    before_is_after(self);
    if (done) after = Rebuild::kPlain;
    return true;
  }
  // What follows can only change the member, so it is skipped while member changes are off.
  if (!changes) return true;
  // The tapped icon gives a party slot directly, whereas the arrow below gives a step that still
  // has to go through next_member.
  const int32_t tapped = static_cast<int32_t>(call_args(frame, ctx, MenuClass_CalcPlayerIconTapIndex, {self}));
  if (tapped >= 0) {
    change_member(frame, ctx, tapped);
    return true;
  }
  const int32_t arrow =
      static_cast<int32_t>(call_args(frame, ctx, MenuClass_ChangeCurrentMember, {self, kMemberWindow}));
  if (arrow != 0)
    change_member(frame, ctx, next_member(frame, ctx, arm::add(menu_of(self)->current_member, arrow), arrow));
  return true;
}

void slot_selection(GuestFrame& frame, GuestContext* ctx) {
  const uint64_t self = ctx->x[19];
  call_args(frame, ctx, GameClass_ReserveSoft, {gc(), 18, 1});
  // The slide is advanced before the rules run, because they read slide_state and slide_dir. With
  // one member there is nobody to slide to.
  if (static_cast<int32_t>(call_args(frame, ctx, GameClass_GetMemberNum, {gc()})) >= 2 && member_changes_on())
    call_args(frame, ctx, MenuClass_MoveSlide, {self});
  Rebuild after = Rebuild::kNone;
  if (!slot_rules(frame, ctx, after)) return;
  // A wait that has ended becomes the ordinary slot state again. If a rule has just asked for
  // another mode, or has already moved to the list, the sub-state is left alone.
  if (menu_of(self)->sub_state == kStateSlotsWait && menu_of(self)->next_mode == kMenuEquip) {
    menu_of(self)->sub_state = kStateSlots;
    reset_widgets(frame, ctx);
  }
  // The list is rebuilt last, so it uses the slot, member and equipment the rules left behind.
  if (after != Rebuild::kNone) rebuild(frame, ctx, -1, after == Rebuild::kPreview);
}

// The cursor moved to row n: the scroll offset keeps the row in view.
void move_cursor(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  se(frame, ctx, 1);
  GameClass* g = game();
  g->temp_cursor = g->temp_cursor_copy = n;
  MenuClass* m = menu_of(ctx->x[19]);
  // top is the offset that puts the row at the upper edge, bottom the one that puts it at the
  // lower edge. With rows 40 high in an area of 200, row 7 gives 280 and 120: an offset of 0
  // becomes 120, 300 becomes 280, and 200 stays because the row is already in view.
  const int32_t top = arm::mul(n, m->scroll_row_height);
  const int32_t bottom = arm::sub(arm::mul(arm::add(n, 1), m->scroll_row_height), m->scroll_height);
  if (top < m->scroll_pos)
    m->scroll_pos = top;
  else if (bottom > m->scroll_pos)
    m->scroll_pos = bottom;
}

// The chosen entry: the empty one takes the slot's item off, another puts
// it on. False for a refusal without the dialog.
bool choose(GuestFrame& frame, GuestContext* ctx, int32_t item) {
  const uint64_t self = ctx->x[19];
  const int32_t id = member_id(frame, ctx);
  const int32_t slot = menu_of(self)->equip_slot;
  if (item == 0) {
    const uint64_t member = member_data(frame, ctx);
    // The held item is read before UnEquip is tried. After a refusal it tells an empty slot, which
    // needs no message, from an item the bag has no room for.
    const int16_t held = member != 0 && equip::is_part(slot) ? guest_ptr<MEMBER_STATUS>(member)->equip[slot] : 0;
    if (on_menu(frame, ctx, MenuClass_UnEquip, {word(slot), word(id)})) {
      se(frame, ctx, 1);
      equip_status(frame, ctx, id);
      before_is_after(self);
      // Taking an item off leaves the sub-state alone, so the player stays in the list; putting
      // one on below returns to the slots.
      return true;
    }
    se(frame, ctx, 3);
    if (held == 0) return false;
    full_bag_dialog(frame, ctx);
    equip_status(frame, ctx, id);
    return true;
  }
  // The flag is cleared first because a failed Equip is explained by it afterwards. A value left
  // from an earlier attempt would open the full-bag dialog for an unrelated refusal.
  menu_of(self)->equip_bag_full = 0;
  if (on_menu(frame, ctx, MenuClass_Equip, {word(item), word(slot), word(id)})) {
    se(frame, ctx, 1);
    equip_status(frame, ctx, id);
    before_is_after(self);
    menu_of(self)->sub_state = kStateSlots;
    reset_widgets(frame, ctx);
    return true;
  }
  se(frame, ctx, 3);
  // False tells candidate_list that nothing changed, so the list and its scroll position stay as
  // they are.
  if (menu_of(self)->equip_bag_full == 0) return false;
  full_bag_dialog(frame, ctx);
  equip_status(frame, ctx, id);
  return true;
}

void candidate_list(GuestFrame& frame, GuestContext* ctx) {
  const uint64_t self = ctx->x[19];
  call_args(frame, ctx, GameClass_ReserveSoft, {gc(), 18, 1});
  const int32_t released = menu_of(self)->release_id;
  // This returns before the end of the function, where a wait state is turned back into the list
  // state, so the wait lasts beyond this step.
  if (trigger(frame, ctx, kOrderKeys) || released == kOrder) {
    menu_of(self)->equip_sort_mode = arm::rem(arm::add(menu_of(self)->equip_sort_mode, 1), 3);
    se(frame, ctx, 1);
    menu_of(self)->sub_state = kStateListWait;
    reset_widgets(frame, ctx);
    rebuild(frame, ctx, -1, true);
    return;
  }
  const int32_t cursor = game()->temp_cursor;
  int32_t chosen = -1;
  // Touching the row under the cursor chooses it: with the cursor on row 3, 20003 confirms, while
  // 20005 only moves the cursor to row 5.
  if (trigger(frame, ctx, kConfirmKeys) || released == arm::add(kFirstRow, cursor)) {
    se(frame, ctx, 1);
    chosen = cursor;
  } else {
    int32_t n = -1;
    if (repeat(frame, ctx, kUpKeys))
      n = arm::sub(cursor, 1);
    else if (repeat(frame, ctx, kDownKeys))
      n = arm::add(cursor, 1);
    else if (released >= kFirstRow)
      n = arm::sub(released, kFirstRow);
    // The list does not wrap: up from row 0 gives -1 and down from the last row gives scroll_rows,
    // and both are ignored without a sound.
    if (n >= 0 && n != cursor && n < menu_of(self)->scroll_rows) move_cursor(frame, ctx, n);
  }
  bool acted = false;
  if (chosen >= 0) {
    acted = choose(frame, ctx, entry_at(chosen));
  } else if (trigger(frame, ctx, kCancelKeys) || released == kBack) {
    se(frame, ctx, 1);
    menu_of(self)->sub_state = kStateSlots;
    reset_widgets(frame, ctx);
    acted = true;
  } else if (released >= kSlotButton && released < kSlotIdsEnd) {
    // A slot touched while the list is open becomes the selected one, 10002 giving slot 2, and the
    // screen goes back to the slots. The rebuild at the end then lists that slot's candidates.
    menu_of(self)->equip_slot = arm::sub(released, kSlotButton);
    se(frame, ctx, 1);
    menu_of(self)->sub_state = kStateSlots;
    reset_widgets(frame, ctx);
    acted = true;
  }
  // The preview is calculated again only when the shown entry differs from the last previewed one,
  // not on each step.
  const int32_t shown = arm::add(game()->temp_cursor, game()->temp_row_offset);
  if (menu_of(self)->equip_preview_index != shown) {
    menu_of(self)->equip_preview_index = shown;
    preview(frame, ctx, member_id(frame, ctx));
  }
  if (menu_of(self)->sub_state == kStateListWait && menu_of(self)->next_mode == kMenuEquip) {
    menu_of(self)->sub_state = kStateList;
    reset_widgets(frame, ctx);
  }
  // After a confirm, chosen asks for the same row again in the new list. After a cancel or a slot
  // change it is -1, and the cursor takes its default row.
  if (acted) rebuild(frame, ctx, chosen, false);
}

// A wait after a change of order: true once a key or a released touch ends it.
bool wait_ended(GuestFrame& frame, GuestContext* ctx) {
  if (trigger(frame, ctx, kAnyKey)) return true;
  const uint64_t panel = call_args(frame, ctx, GetTouchInfo, {});
  return panel != 0 && guest_ptr<KelTouchPanel>(panel)->release[0];  // no view: no touch
}

// ---- Drawing ----

int32_t param(GuestFrame& frame, GuestContext* ctx, int32_t entry, int32_t column) {
  return menu::layout_param(frame, ctx, entry, column);
}
void cursor(GuestFrame& frame, GuestContext* ctx, int32_t x, int32_t y, int32_t alpha, bool sway) {
  call_args(frame, ctx, GameClass_DrawCursor_sway, {gc(), word(x), word(y), 0, word(alpha), sway ? 1u : 0u});
}
void icon(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t n, int32_t x, int32_t y, int32_t align) {
  // The position goes into the float argument registers, which are numbered apart from the integer
  // ones. The seven integers therefore fill 0 to 6 with no gap for x and y.
  const uint64_t args[7] = {gc(), g, word(n), word(align), 0, 255, 0xffffff00u};
  for (int k = 0; k < 7; ++k) guest_set_pointer(ctx, k, args[k]);
  guest_set_float(ctx, 0, static_cast<float>(x));
  guest_set_float(ctx, 1, static_cast<float>(y));
  frame.call(GameClass_DrawIcon);
}
uint64_t item_help(const MEMBER_STATUS* m, int32_t id) {
  // A missing member or an id that names no item gives 0, which draw_screen takes as no help line.
  const ITEM_DATA* it = m != nullptr ? equip::item_of(game(), id) : nullptr;
  return it != nullptr ? it->help : 0;
}
uint64_t sort_help(GuestFrame& frame, GuestContext* ctx) {
  const MenuClass* m = menu_of(ctx->x[19]);
  // The message is picked with the same index as the sort flags in rebuild, so the text belongs to
  // the order the list was built in.
  const int32_t message = got_entry<int32_t>(kSortHelpWord, sort_index(m, m->equip_sort_mode), kSortEntries);
  return call_args(frame, ctx, GameClass_GetSystemMessage, {gc(), word(message)});
}

// The five slots of the member: windows, names, items.
void draw_slots(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t member) {
  const int32_t x = param(frame, ctx, 162, 2), y = param(frame, ctx, 162, 3);
  const int32_t id = member_id(frame, ctx);
  for (int32_t s = 0; s < equip::kSlots; ++s) {
    // The windows are 44 high and 44 apart, so slot 3 sits 132 below slot 0.
    hooked_border_window(frame, ctx, g, arm::add(x, 90), arm::add(arm::add(y, 2), 44 * s), 220, 44, 0, kSlotWindowSite);
    const bool open = on_menu(frame, ctx, MenuClass_IsPartEquip, {word(s), word(id)});
    colour(frame, ctx, open ? kWhite : kGrey);
    // A slot reported as held with both hands shows that message in place of its own name; the
    // names are consecutive messages, 74 for slot 0 to 78 for slot 4.
    const bool both = on_menu(frame, ctx, MenuClass_IsBothHand, {word(s), word(id)});
    user_message(frame, ctx, stored_message(both ? kBothHands : kSlotNames + s));
    layout(frame, ctx, 170 + s, 0, 0);
    const int32_t item = guest_ptr<const MEMBER_STATUS>(member)->equip[s];
    if (!equip::is_item(item)) continue;
    user_value(frame, ctx, item);
    // All items share layout entry 190 and are moved down by 44 per slot, whereas the names above
    // have an entry each, 170 to 174.
    layout(frame, ctx, 190, 0, 44 * s);
  }
}

// The stats before and after the previewed change, with their marks.
void draw_comparison(GuestFrame& frame, GuestContext* ctx, uint64_t g) {
  // Entries 191 and 201 serve as origins. A stat's offset from 191 is applied to its mark at 201
  // and its value at 204, so if entry 195 lies 40 below 191, its mark lies 40 below 201.
  const int32_t x191 = param(frame, ctx, 191, 2), y191 = param(frame, ctx, 191, 3);
  const int32_t x201 = param(frame, ctx, 201, 2), y201 = param(frame, ctx, 201, 3);
  for (int32_t e = 191; e <= 200; ++e) {
    const int32_t k = param(frame, ctx, e, 1);
    if (k < 0 || k >= kStats) continue;
    const int32_t dx = arm::sub(param(frame, ctx, e, 2), x191), dy = arm::sub(param(frame, ctx, e, 3), y191);
    const int32_t before = menu_of(ctx->x[19])->compare_values[0][k], after = menu_of(ctx->x[19])->compare_values[1][k];
    const bool rise = after > before, fall = after < before;
    // A stat going from 20 to 23 gets icon 132 and the rise colour, one going from 20 to 18 gets
    // icon 133 and the fall colour, and an equal one gets 131 in white.
    icon(frame, ctx, g, rise ? kIconRise : fall ? kIconFall : kIconSame, arm::add(x201, dx), arm::add(y201, dy), 9);
    colour(frame, ctx, rise ? kRise : fall ? kFall : kWhite);
    user_value(frame, ctx, after);
    font_size(frame, ctx, g, 14);
    layout(frame, ctx, 204, dx, dy);
  }
  // The small size is set inside the loop and put back once here, as the callers go on in size 16.
  font_size(frame, ctx, g, 16);
}

// The visible rows of the candidate list.
void draw_rows(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t x, int32_t y, int32_t h, int32_t rows) {
  const MenuClass* m = menu_of(ctx->x[19]);
  // t is the first row at least partly in view. With h = 40 and an offset of 100 it is 2, and that
  // row's centre lies at 20 + y + 80 - 100 = y, so its upper half is cut off by the scissor.
  const int32_t s = m->scroll_pos, t = arm::div(s, h);
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t r = arm::add(t, i);
    // Near the end of a list fewer entries remain than rows fit on screen; the rest draw no text,
    // though draw_list still gives them a frame.
    if (r < 0 || r >= game()->temp_count || r >= equip::kItemIds) continue;
    const int32_t cy = arm::sub(arm::add(arm::add(arm::add(arm::mul(i, h), arm::div(h, 2)), y), arm::mul(t, h)),
                                menu_of(ctx->x[19])->scroll_pos);
    const bool selectable = (call_args(frame, ctx, GameClass_IsListSelect, {gc(), word(r)}) & 0xff) != 0;
    colour(frame, ctx, selectable ? kWhite : kGrey);
    const int32_t id = game()->temp_entries[r];
    if (id == 0) {
      // The empty entry has no item data, so it must be handled before the lookup, which would
      // skip it. Its wording depends on the kind of list.
      const uint64_t text =
          game()->temp_kind == kKindListOfBag ? guest_image_addr(kEmptyKindText) : stored_message(kEmptyEntry);
      call_args(frame, ctx, GameClass_DrawString_graphics, {gc(), text, word(arm::add(x, 55)), word(cy), 17});
      continue;
    }
    const ITEM_DATA* it = equip::item_of(game(), id);
    if (it == nullptr) continue;
    const int32_t kind = it->kind;
    const int32_t n = kind < kKindIcons ? got_entry<uint8_t>(kKindIconsWord, kind, kKindIcons) : 0;
    // Each kind's greyed icon directly follows its normal one, so an entry that cannot be selected
    // uses n + 1. An n of 0 means the kind has no icon.
    if (n != 0) icon(frame, ctx, g, arm::add(n, selectable ? 0 : 1), arm::add(x, 31), cy, 17);
    call_args(frame, ctx, GameClass_DrawValueString,
              {gc(), word(equip::bag_count(game(), id)), word(arm::add(x, 252)), word(cy), 20});
    call_args(frame, ctx, GameClass_DrawString_graphics,
              {gc(), equip::item_of(game(), id)->name, word(arm::add(x, 55)), word(cy), 17});
  }
}

// The list, clipped to its area: with a view its rows (and in the list
// view its cursor), always the row frames, dimmed while it is not active.
void draw_list(GuestFrame& frame, GuestContext* ctx, uint64_t g, bool view, bool active) {
  const MenuClass* m = menu_of(ctx->x[19]);
  // Rows are drawn at their scrolled positions and may stick out above or below the list, so
  // drawing is clipped to the scroll area until the reset at the end.
  call_args(frame, ctx, KelGraphics3D_SetScissor, {g, 0, word(m->scroll_top), 640, word(m->scroll_height)});
  const int32_t x = param(frame, ctx, 163, 2), y = param(frame, ctx, 163, 3);
  const int32_t h = menu_of(ctx->x[19])->scroll_row_height;
  const int32_t rows = arm::add(menu::list_row_add(), 5);
  if (view) draw_rows(frame, ctx, g, x, y, h, rows);
  if (view && active) {
    // This is the centre of the cursor's row on screen: with h = 40, row 3 and an offset of 40 it
    // is 20 + y + 120 - 40 = y + 100.
    const int32_t at = arm::sub(arm::add(arm::add(arm::div(h, 2), y), arm::mul(game()->temp_cursor_copy, h)),
                                menu_of(ctx->x[19])->scroll_pos);
    cursor(frame, ctx, arm::sub(x, 1), arm::sub(at, 16), 255, true);
  }
  for (int32_t i = 0; i < rows; ++i) {
    // The frames all look alike, so only the offset's remainder within a row matters: an offset of
    // 100 with h = 40 shifts them up by 20.
    const int32_t top =
        arm::sub(arm::add(arm::add(y, 2), arm::mul(i, h)), arm::rem(menu_of(ctx->x[19])->scroll_pos, h));
    hooked_border_window(frame, ctx, g, arm::add(x, 2), top, 276, h, 0, kListFrameSite);
  }
  if (!active) {
    // The dimming is drawn after the rows and frames so that it covers both.
    guest_ptr<KelGraphics3D>(g)->color = kDim;
    call_args(frame, ctx, KelGraphics3D_FillRect,
              {g, word(arm::add(x, 2)), word(arm::add(y, 2)), 276, word(arm::mul(h, rows))});
  }
  // Without the reset, the help line and whatever is drawn next would still be clipped to the
  // list.
  call_args(frame, ctx, KelGraphics3D_ResetScissor, {g});
}

// The view of the sub-state: 0 the slots, 60 the list, 254 none.
uint8_t view_of(GuestContext* ctx, int32_t state) {
  // Sub-state 0, before the first step has run, has no entry in the table and counts as no view.
  if (state < 1 || state > kViewStates) return kViewNone;
  const uint64_t entry = kViewTable + static_cast<uint64_t>(state - 1);
  const uint8_t v = guest_read<uint8_t>(guest_image_addr(entry));
  if (v != kViewSlots && v != kViewList && v != kViewNone) guest_fatal_jump_table(ctx, entry, v);
  return v;
}

void draw_screen(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t member) {
  const uint64_t self = ctx->x[19];
  const int32_t dx = menu_of(self)->slide_offset;
  layout(frame, ctx, kMemberWindow, dx, 0);
  for (int32_t e : {165, 162, 163}) layout(frame, ctx, e, 0, 0);
  call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
  const int32_t slot = menu_of(self)->current_member;
  // Both lookups are bounded: a party slot outside 0-7 gives index -1, which then fails the second
  // check, and no animation is set.
  const int32_t index = slot >= 0 && slot < 8 ? menu_of(self)->member_anm_index[slot] : -1;
  const uint64_t anm = index >= 0 && index < 24 ? menu_of(self)->anm_ctrl[index] : 0;
  if (anm != 0) call_args(frame, ctx, GameClass_SetUserAnimation, {gc(), 0, anm});
  colour(frame, ctx, kWhite);
  layout(frame, ctx, 166, 0, 0);
  layout_list(frame, ctx, 175, 177, menu_of(self)->slide_offset);
  font_size(frame, ctx, g, 14);
  layout_list(frame, ctx, 178, 187, menu_of(self)->slide_offset);
  font_size(frame, ctx, g, 16);
  // The two rules share one place on the screen; if both flags are set, the two-handed one is
  // shown.
  const uint32_t rules = guest_ptr<const MEMBER_STATUS>(member)->rule_flags;
  if ((rules & equip::kRuleFlagTwoHands) != 0)
    layout(frame, ctx, 188, menu_of(self)->slide_offset, 0);
  else if ((rules & equip::kRuleDualWield) != 0)
    layout(frame, ctx, 189, menu_of(self)->slide_offset, 0);
  draw_slots(frame, ctx, g, member);
  // draw_slots leaves grey behind when the last slot cannot be used, so the colour is set again.
  colour(frame, ctx, kWhite);
  font_size(frame, ctx, g, 14);
  layout_list(frame, ctx, 191, 200, menu_of(self)->slide_offset);
  font_size(frame, ctx, g, 16);

  const int32_t state = menu_of(self)->sub_state;
  const uint8_t view = view_of(ctx, state);
  const MEMBER_STATUS* m = guest_ptr<const MEMBER_STATUS>(member);
  const int32_t at = menu_of(self)->equip_slot;
  uint64_t help = 0;
  if (view != kViewNone) {
    const int32_t x190 = param(frame, ctx, 190, 2), y190 = param(frame, ctx, 190, 3);
    // The spacing of the slots is taken from two neighbouring name entries. With a step of 44,
    // y190 = 100 and slot 2, the cursor lies at 100 + 88 - 8 = 180.
    const int32_t step = arm::sub(param(frame, ctx, 171, 3), param(frame, ctx, 170, 3));
    const int32_t cy = arm::sub(arm::add(y190, arm::mul(at, step)), 8);
    const bool slots = view == kViewSlots;
    // While the list is in use the slot cursor stays as a reminder of the slot: it does not sway,
    // and its alpha changes between 192 and 64 with the lowest bit of mode_count.
    const int32_t alpha = slots ? 255 : ((menu_of(self)->mode_count & 1) != 0 ? 192 : 64);
    cursor(frame, ctx, arm::sub(x190, 32), cy, alpha, slots);
    // After a change of order the help line describes the order instead of an item, until the wait
    // ends.
    const bool sorted = state == kStateSlotsWait || state == kStateListWait;
    if (slots) {
      if (sorted)
        help = sort_help(frame, ctx);
      else if (state == kStateSlots && equip::is_part(at))
        help = item_help(m, m->equip[at]);
    } else {
      const int32_t shown = menu_of(self)->equip_preview_index;
      // Stats are compared only for an entry that can be selected.
      if ((call_args(frame, ctx, GameClass_IsListSelect, {gc(), word(shown)}) & 0xff) != 0)
        draw_comparison(frame, ctx, g);
      if (sorted)
        help = sort_help(frame, ctx);
      else if (state == kStateList)
        help = item_help(m, entry_at(menu_of(self)->equip_preview_index));
    }
  }
  draw_list(frame, ctx, g, view != kViewNone, view == kViewList);
  // A text whose first byte is zero draws nothing, so the line's layout is skipped too.
  if (help != 0 && guest_read<uint8_t>(help) != 0) {
    colour(frame, ctx, kWhite);
    font_size(frame, ctx, g, 14);
    user_message(frame, ctx, help);
    layout(frame, ctx, 205, 0, 0);
    font_size(frame, ctx, g, 16);
  }
  if (menu_of(self)->sub_state != kStateList && member_changes_on())
    call_args(frame, ctx, MenuClass_DrawLR, {self, kMemberWindow, 0});
}

}  // namespace

// Runs one step of the screen: the sub-state picks a table entry, and that entry picks the
// handler. Handlers change sub_state for the next step, and leave the screen by setting next_mode.
GUEST_NAMED(MenuClass_EquipFunc, "MenuClass::EquipFunc()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  // While a dialog is open the whole step is skipped, so keys and touches meant for the dialog do
  // not also move the selection or change equipment.
  if ((call_args(frame, ctx, GameClass_IsDialogExec, {gc()}) & 0xff) != 0) return;
  const int32_t state = menu_of(self)->sub_state;
  if (state < 0 || state >= kStepStates) return;
  const uint64_t entry = kStepTable + 2ull * static_cast<uint64_t>(state);
  const uint16_t v = guest_read<uint16_t>(guest_image_addr(entry));
  switch (v) {
    // The first step always starts on slot 0 with a fresh list, and input is handled from the next
    // step on.
    case kStepEntry:
      menu_of(self)->equip_slot = 0;
      menu_of(self)->sub_state = kStateSlots;
      reset_widgets(frame, ctx);
      rebuild(frame, ctx, -1, false);
      break;
    case kStepSlotsWait:
      // Once the wait ends, the ordinary handler runs in the same step, so the key that ended it
      // also takes effect and need not be pressed twice.
      if (!wait_ended(frame, ctx)) break;
      [[fallthrough]];
    case kStepSlots:
      slot_selection(frame, ctx);
      break;
    case kStepListWait:
      if (!wait_ended(frame, ctx)) break;
      [[fallthrough]];
    case kStepList:
      candidate_list(frame, ctx);
      break;
    case kStepNothing:
      break;
    default:
      guest_fatal_jump_table(ctx, entry, v);
  }
}

// Draws the background first, then the screen proper if the current member has data, and the
// player icons last, on top of the rest. Without a member only the background and the icons
// appear.
GUEST_FUNCTION(MenuClass_DrawEquip, 0x40db44, "MenuClass::DrawEquip(KelGraphics3D*)") {
  HOOK_OBSERVE(ctx, ctrlui_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t member = member_data(frame, ctx);
  // The member is registered with the game object before draw_screen runs its layout entries.
  if (member != 0) call_args(frame, ctx, GameClass_SetUserMember, {gc(), member});
  call_args(frame, ctx, GameClass_DrawMenuBG, {gc(), g});
  if (member != 0) draw_screen(frame, ctx, g, member);
  // The calls above have used the argument registers, so the menu and the graphics object are put
  // back for the observed site. The final call then takes both from x19 and x20, which the frame
  // preserves for the caller.
  guest_set_pointer(ctx, 0, self);
  guest_set_pointer(ctx, 1, g);
  HOOK_OBSERVE(ctx, ctrlui_hook, kIconStripSite);
  call_args(frame, ctx, MenuClass_DrawPlayerIconList, {ctx->x[19], ctx->x[20]});
}

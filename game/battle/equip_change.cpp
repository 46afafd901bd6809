// The equipment change of the battle's command menu (modes 4 and 5): the list
// of the bag's items the member may hold in one hand, with a remove entry in
// the right-hand column, and its input (equip, put back, switch hands, use
// the held item, back to the item list). A change recomputes the battler's
// stats, hands, abilities and commands at once.
//
// Safe forms: the list holds at most 640 cells, so a remove entry that would
// fall past them is left out; a hand outside the member's five equipment
// slots holds nothing.
#include <algorithm>
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/command_menu.guest.h"
#include "game/battle/command_menu.h"
#include "game/battle/equip_change.guest.h"
#include "game/battle/skill_lists.guest.h"
#include "game/battle/skill_lists.h"
#include "game/battle/turn_records.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/menu/equip_rules.guest.h"
#include "game/ui/list_control.guest.h"
#include "game/ui/member_items.guest.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_calls.h"
#include "runtime/guest_hooks.h"

using namespace engine;
using namespace battlers;
using namespace command_menu;

namespace {

// A cell holding 0 is the remove entry, a positive cell is an item id and -1 marks an empty cell.
// The bag may hold 98 of an item at most for its removal to be offered, so putting the held one
// back makes 99 at most.
constexpr int32_t kRemoveId = 0, kMostKept = 98;

uint64_t equip_item(uint64_t self) { return battle(self)->equip_work; }
// Gives -1 while no equipment item exists, so a caller must check the range before indexing or
// shifting by it.
int32_t slot_of(uint64_t self) {
  const uint64_t e = equip_item(self);
  return e != 0 ? ui::equip_list(e)->selected_part : -1;
}
// This is the battler's unit number, not the member's own id. The part check takes the id, while
// the equip and status calls take this index.
int32_t data_index(uint64_t self) {
  return word_at(guest_ptr<BTLACT>(battle(self)->menu_battler), offsetof(BTLACT, unit_no));
}
// menu_battler must be set before this is called. The member pointer is read afresh each time, and
// callers test it for null.
MEMBER_STATUS* member_of(uint64_t self) {
  return guest_ptr<MEMBER_STATUS>(guest_ptr<BTLACT>(battle(self)->menu_battler)->member);
}
int32_t held(uint64_t self, int32_t hand) {
  const MEMBER_STATUS* m = member_of(self);
  return m != nullptr && hand >= 0 && hand < 5 ? m->equip[hand] : 0;
}
bool part_allowed(GuestFrame& frame, GuestContext* ctx, int32_t part, int32_t member) {
  // Only the low byte of a returned bool counts on AArch64; the upper bits of the register may
  // hold leftovers, hence the mask here and on the other yes/no calls.
  return (call_args(frame, ctx, MenuClass_IsPartEquip, {sub_list::menu(), w32(part), w32(member)}) & 0xff) != 0;
}

// Back to the item list, rebuilt without the cursor memory.
void to_item_list(GuestFrame& frame, GuestContext* ctx) {
  call_args(frame, ctx, BattleClass_StartBattleMenuSkill, {ctx->x[19], 1, 1});
  call_args(frame, ctx, BattleClass_CheckBattleMenuSkill, {ctx->x[19]});
}

// The item in the hand shown used as the command; true when taken.
bool use_hand(GuestFrame& frame, GuestContext* ctx) {
  const uint64_t self = ctx->x[19];
  const int32_t s = slot_of(self);
  const uint64_t act = battle(self)->menu_battler;
  // Only hands 0 and 1 index hand_item. With no equipment item slot_of gives -1, and id 0 is
  // passed on for SelectItem to judge.
  const int32_t id = s == 0 || s == 1 ? guest_ptr<BTLACT>(act)->hand_item[s] : 0;
  if ((call_args(frame, ctx, BattleClass_SelectItem, {self, act, w32(id), 1}) & 0xff) == 0) return false;
  BattleCommandInput& in = command_input(guest_ptr<BTLACT>(battle(self)->menu_battler));
  // The count is read after SelectItem has accepted the item. Only entries 0 and 1 have a flag set
  // here, so a count of 2 leaves the flags alone.
  if (in.count >= 0 && in.count < 2) in.entry_flags[in.count] = 1;
  return true;
}

// After an equip or a remove in hand s: the battler recomputed and the screen
// rebuilt at the same scroll position.
void changed(GuestFrame& frame, GuestContext* ctx, int32_t s) {
  const uint64_t self = ctx->x[19];
  const uint64_t act = battle(self)->menu_battler;
  const int32_t n = data_index(self);
  // The calls go from the member to the battler and then to the menu: status by index, the
  // battler's status, its equipment values, its abilities, its commands, and last the item list.
  // Keep this order, so that the later steps work from the new equipment.
  call_args(frame, ctx, GameClass_SetMemberEquipStatus, {game_address(), w32(n)});
  call_args(frame, ctx, BattleClass_SetMemberStatus, {self, act, w32(n)});
  call_args(frame, ctx, BattleClass_SetBtlEquipParam, {self, act});
  call_args(frame, ctx, BattleClass_SetBtlPlayerAbility, {self, act});
  call_args(frame, ctx, BattleClass_CheckBattleMenuCommand, {self, act});
  call_args(frame, ctx, BattleClass_StartBattleMenuSkill, {self, 1, 0});
  call_args(frame, ctx, BattleClass_CheckBattleMenuSkill, {self});
  const uint64_t list = list_at(self, kEquipMenu);
  const bool present = call_args(frame, ctx, MenuWidget_GetItem, {widget_at(self, kEquipMenu), w32(kSubListId)}) != 0;
  // Copied by value before the rebuild, because StartBattleMenuEquipChange releases and
  // initializes this same list control. It is put back only if the list was in the widget
  // beforehand.
  const vector2 kept = ui::item(list)->scroll_offset;
  call_args(frame, ctx, BattleClass_StartBattleMenuEquipChange, {self, w32(s), 0});
  if (!present) return;
  ui::item(list)->scroll_offset = kept;
  // The bar is looked up after the rebuild, which empties the widget and adds the bar again; an
  // address taken earlier could be stale.
  const uint64_t bar = call_args(frame, ctx, MenuWidget_GetItem, {widget_at(self, kEquipMenu), w32(kScrollBarId)});
  if (bar == 0) return;
  sub_list::step_bar(frame, ctx, bar);
}

// The list's entry j chosen in hand s.
void choose(GuestFrame& frame, GuestContext* ctx, int32_t j) {
  const uint64_t self = ctx->x[19];
  const int32_t s = slot_of(self);
  const MEMBER_STATUS* m = member_of(self);
  // The range check must come before the shift, since slot_of can give -1. Each hand has its own
  // lock bit: hand 1 tests mask 2.
  if (m == nullptr || s < 0 || s > 1 || (m->equip_lock & (1u << s)) != 0) return;
  // An empty cell gives -1, which matches neither branch below, so choosing it does nothing.
  const int32_t id = sub_list::id_at(self, j);
  if (id == kRemoveId) {
    const int32_t left =
        static_cast<int32_t>(call_args(frame, ctx, GameClass_AddItem, {game_address(), w32(held(self, s)), 1}));
    // The slot is cleared only once the bag has taken the item. If AddItem reports something left
    // over, the member keeps holding it.
    if (left != 0) return;
    member_of(self)->equip[s] = 0;
    changed(frame, ctx, s);
  } else if (id >= 1) {
    const bool ok =
        (call_args(frame, ctx, MenuClass_Equip, {sub_list::menu(), w32(id), w32(s), w32(data_index(self))}) & 0xff) !=
        0;
    if (ok) changed(frame, ctx, s);
  }
}

}  // namespace

// Builds the whole screen for one hand: settles which hand to show, fills the id list from the
// bag, then rebuilds the widget around a new equipment item. It serves hand switches and the
// refresh after a change as well as the first opening. It overwrites x19 to x22, which are
// callee-saved on AArch64, so the frame has to save all four.
GUEST_FUNCTION(BattleClass_StartBattleMenuEquipChange, 0x392f60, "BattleClass::StartBattleMenuEquipChange(int, bool)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t hand = guest_int(ctx, 1);
  const MEMBER_STATUS* m = member_of(ctx->x[19]);
  const int32_t member = m != nullptr ? m->id : -1;
  int32_t h = hand;
  // A hand that is not allowed falls back to hand 0, then hand 1. If neither is allowed the
  // requested hand stays, so h can differ from hand only when another hand is allowed.
  if (!part_allowed(frame, ctx, hand, member)) {
    if (part_allowed(frame, ctx, 0, member))
      h = 0;
    else if (part_allowed(frame, ctx, 1, member))
      h = 1;
  }
  battle(ctx->x[19])->menu_state = h != 0 ? 5 : 4;
  int32_t* ids = sub_list::ids(ctx->x[19]);
  // Clears ids from the previous hand and leaves -1 in the cells not filled below, including the
  // gap that can precede the remove entry.
  std::fill(ids, ids + sub_list::kListCap, -1);
  std::memset(battle(ctx->x[19])->command_work_zero, 0, sizeof(battle(ctx->x[19])->command_work_zero));
  int32_t k = 0;
  for (int32_t p = 0; p < sub_list::kListCap; ++p) {
    // The game object and its bag order are read again on each pass, because the IsEquip call
    // below runs in between.
    const GameClass* g = guest_ptr<GameClass>(game_address());
    if (g->bag_order == 0) break;
    const int32_t id = guest_ptr<int32_t>(g->bag_order)[p];
    if (id < 1 || sub_list::bag_count(id) < 1) continue;
    const bool fits =
        (call_args(frame, ctx, MenuClass_IsEquip, {sub_list::menu(), w32(id), w32(h), w32(data_index(ctx->x[19])), 1}) &
         0xff) != 0;
    // At most one id is added per pass, so k cannot go past kListCap.
    if (fits) sub_list::ids(ctx->x[19])[k++] = id;
  }
  const int32_t holding = held(ctx->x[19], h);
  if (holding >= 1 && sub_list::bag_count(holding) <= kMostKept) {
    // The list has two columns, so an odd index is the right-hand one. With k = 3 the entry goes
    // to cell 3; with k = 4 it goes to cell 5 and cell 4 stays empty. With k = 640 it would be
    // cell 641, which the check below refuses.
    const int32_t at = (k & 1) != 0 ? k : k + 1;
    if (at < sub_list::kListCap) {
      sub_list::ids(ctx->x[19])[at] = kRemoveId;
      k = at + 1;
    }
  }
  // Rounds up to whole rows of two, with one row as the minimum: k = 0 gives 2, k = 5 gives 6, and
  // k = 640 stays 640.
  const int32_t count = std::min((std::max(k, 2) + 1) & ~1, sub_list::kListCap);
  battle(ctx->x[19])->skill_words[1] = count;
  ctx->x[20] = widget_at(ctx->x[19], kEquipMenu);
  ctx->x[21] = list_at(ctx->x[19], kEquipMenu);
  // The old contents are dropped before anything is added. The list control is reused at its
  // address and so must be released and initialized, while the equipment item is allocated anew
  // each time.
  call_args(frame, ctx, MenuWidget_Finalize, {ctx->x[20]});
  call_args(frame, ctx, MenuWidget_Initialize, {ctx->x[20]});
  call_args(frame, ctx, JobsMenuListControl_Release, {ctx->x[21]});
  ui::call_slot(frame, ctx, ctx->x[21], kSlotInitialize);
  ctx->x[22] = call_new(frame, ctx, sizeof(JobsMenuEquipList));
  call_args(frame, ctx, JobsMenuEquipList_ctor, {ctx->x[22], battle(ctx->x[19])->menu_battler, w32(h)});
  // The input code recognises the equipment item's results by this id.
  ui::item(ctx->x[22])->id = kEquipItemId;
  battle(ctx->x[19])->equip_work = ctx->x[22];
  call_args(frame, ctx, MenuWidget_AddItem, {ctx->x[20], ctx->x[22]});
  call_args(frame, ctx, JobsMenuListControl_Create, {ctx->x[21], w32(count)});
  // The list and its scroll bar must share these row figures, or the bar would not match the
  // list's length.
  const int32_t rows = count / 2, rh = row_height(169, 4);
  apply_look(ctx->x[21],
             ListLook{kSubListId, guest_ptr<int32_t>(battle_role(BattleRole::kSubListStyle))[0], 2, rows, 294.0f, rh,
                      31.0f, 17, 2},
             battle_role(BattleRole::kEquipListRect));
  call_args(frame, ctx, MenuWidget_AddItem, {ctx->x[20], ctx->x[21]});
  sub_list::BarPlace p = sub_list::bar_heights(rows, rh, 173.0f);
  p.x = 602, p.y = 103, p.w = 26, p.h = 157, p.id = kScrollBarId;
  sub_list::add_bar_and_back(frame, ctx, ctx->x[20], ctx->x[21], p);
  ui::widget(ctx->x[20])->selected_item = battle(ctx->x[19])->equip_work;
  call_args(frame, ctx, BattleClass_CheckBattleMenuSkill, {ctx->x[19]});
}

// Each call handles at most one kind of input, in this order: the cancel key, a result from the
// widget, a tap, then a sideways drag. An earlier kind returns before the later ones are looked
// at.
GUEST_FUNCTION(BattleClass_BattleMenuEquipChange, 0x3954bc, "BattleClass::BattleMenuEquipChange()") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  if ((call_args(frame, ctx, GameClass_KeyTrigger, {game_address(), kKeyCancel}) & 0xff) != 0) {
    play_se(frame, ctx);
    return to_item_list(frame, ctx);
  }
  call_args(frame, ctx, BattleClass_CheckBattleMenuSkill, {ctx->x[19]});
  ctx->x[20] = widget_at(ctx->x[19], kEquipMenu);
  call_args(frame, ctx, MenuWidget_Update, {ctx->x[20]});
  const MenuWidget* w = ui::widget(ctx->x[20]);
  if (w->result_kind == 1) {
    const int32_t value = w->result_value;  // the equipment item's 0 or 1, the list's entry
    if (w->result_id == kBackId) {
      to_item_list(frame, ctx);
    } else if (w->result_id == kEquipItemId) {
      // Value 0 rebuilds the list for the part now selected, which is read after the widget's
      // update; value 1 uses the held item.
      if (value == 0)
        call_args(frame, ctx, BattleClass_StartBattleMenuEquipChange, {ctx->x[19], w32(slot_of(ctx->x[19])), 0});
      if (value == 1) use_hand(frame, ctx);
    } else if (w->result_id == kSubListId) {
      choose(frame, ctx, value);
    }
    call_args(frame, ctx, MenuWidget_ResetSelectState, {widget_at(ctx->x[19], kEquipMenu)});
    return;
  }
  // While the widget itself is touched, neither the tap nor the drag below may act.
  if (w->touched != 0) return;
  const BattleClass* bc = battle(ctx->x[19]);
  const uint64_t panel = guest_addr(touch_panel(frame, ctx));
  if (bc->touch_byte4 != 0 || bc->tap != 0) {
    if (equip_item(ctx->x[19]) == 0) return;
    query_field(frame, ctx, 0.0f, 0.0f, 640.0f, 384.0f);
    const int32_t s = slot_of(ctx->x[19]);
    // The held item is used only when the touch is released as a tap and hand 0 or 1 is shown.
    if (!guest_ptr<KelTouchPanel>(panel)->release[0] || battle(ctx->x[19])->tap == 0 || (s != 0 && s != 1)) return;
    if (use_hand(frame, ctx)) play_se(frame, ctx);
    call_args(frame, ctx, MenuWidget_ResetSelectState, {ctx->x[20]});
    return;
  }
  vector2 d{};
  if (bc->touch_byte6 == 0 || !drag_move(frame, ctx, ctx->x[20], kSubListId, &d) || equip_item(ctx->x[19]) == 0) return;
  const float dx = d.x, ax = magnitude(d.x), ay = magnitude(d.y);
  // The drag must be longer than kDragStep and more sideways than vertical; an exact diagonal does
  // not count.
  if (!(ax > kDragStep && ay < ax)) return;
  const int32_t s = slot_of(ctx->x[19]);
  // The hands do not wrap around: a drag to the right goes from 0 to 1, and from 1 it stays at 1
  // and returns below.
  const int32_t next = std::clamp(s + (dx >= 0.0f ? 1 : -1), 0, 1);
  if (next == s) return;
  ui::equip_list(equip_item(ctx->x[19]))->selected_part = next;
  call_args(frame, ctx, BattleClass_StartBattleMenuEquipChange, {ctx->x[19], w32(next), 0});
  play_se(frame, ctx);
  call_args(frame, ctx, MenuWidget_ResetSelectState, {widget_at(ctx->x[19], kEquipMenu)});
  // Drops the latched touch so that the same drag is not taken for another switch.
  touch_panel(frame, ctx)->latched[0] = false;
}

// The equipment rules of a member's five slots: what may go into which slot,
// the moves between the slots and the bag, taking everything off, and the
// preview of the displayed stats after a change. They work on the menu
// object whether or not the menu is open; battle and the field script call
// them too.
//
// Bad input (members, slots and bags come from saves and event data): a
// member outside 0-23, a part outside 0-4 or a hand outside 0-1 gives false
// or changes nothing in every operation; an equipped id outside 1-639 is not
// two-handed, has kind 0 and fails the capacity test, and no item record is
// read for it; a member whose job lies outside the job table has no job
// bit, so an item with a job mask is refused; a bag count below 1 counts as
// none; take-off-all on an empty party slot changes nothing, and an item
// the bag never keeps (kind 25) stays in its slot instead of being lost.
#include "game/menu/equip_rules.h"

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/party.guest.h"
#include "game/menu/equip_rules.guest.h"
#include "runtime/arith.h"

using member_rules::RuleCalls;
using namespace equip;

namespace {

constexpr uint64_t kKindRules = 0x319ee7;  // u8 per kind 1-23: the slot rule
enum : uint8_t {
  kRuleNone = 0,
  kRuleWeapon = 71,
  kRuleSlot2 = 109,
  kRuleSlot3 = 112,
  kRuleHandItem = 148,
  kRuleSlot4 = 170
};
constexpr int32_t kRefusalSound = 3;

uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

// GameClass::AddItem: the part of n that did not fit.
int32_t add_item(RuleCalls& r, int32_t id, int32_t n) {
  return static_cast<int32_t>(r.call(GameClass_AddItem, {word(id), word(n)}));
}

// The member's job bit J + 1 set in the item's job mask; false for a job
// outside the job table.
bool job_named(RuleCalls& r, const MEMBER_STATUS& m, uint32_t mask) {
  const JOB_DATA* job = r.job(m.job);
  if (job == nullptr) return false;
  return (arm::shr(mask, static_cast<unsigned>(job->equip_group) + 1) & 1) != 0;
}

// The slot rule of the item's kind for the part, from the library's table.
bool kind_allows(GuestContext* ctx, const GameClass* g, const MEMBER_STATUS& m, const ITEM_DATA& it, int32_t part,
                 bool strict) {
  const uint64_t entry = kKindRules + it.kind - 1;
  const uint8_t rule = guest_read<uint8_t>(guest_image_addr(entry));
  const int32_t other = is_hand(part) ? m.equip[1 - part] : 0;
  const int32_t other_kind = kind_of(g, other);
  switch (rule) {
    case kRuleNone:
      return false;
    case kRuleSlot2:
      return part == 2;
    case kRuleSlot3:
      return part == 3;
    case kRuleSlot4:
      return part == 4;
    case kRuleHandItem:
      return is_hand(part) && other_kind != kKindShield;
    case kRuleWeapon: {
      if (!is_hand(part)) return false;
      const bool dual = (m.rule_flags & kRuleDualWield) != 0;
      if ((it.equip_flags & kItemTwoHanded) != 0) {
        if (strict && other != 0) return false;
        if (!strict && other != 0 && !dual && other_kind != kKindShield) return false;
      }
      if (!dual) return other == 0 || !is_weapon_kind(other_kind);
      if (strict && other != 0 && (it.equip_flags & kItemBesideWeapon) == 0) return !is_weapon_kind(other_kind);
      return true;
    }
    default:
      guest_fatal_jump_table(ctx, entry, rule);
  }
}

// The slot may receive an item: not locked, and for a hand, the other hand
// holds nothing two-handed.
bool part_open(const GameClass* g, const MEMBER_STATUS& m, int32_t part) {
  if (locked(m, part)) return false;
  return !(is_hand(part) && two_handed(g, m, m.equip[1 - part]));
}

// statusAfter from the member: its 13 derived stats, the attack shown in
// entry 7.
void fill_status_after(RuleCalls& r, MenuClass* menu, MEMBER_STATUS& m) {
  const int32_t* stats = &m.max_hp;
  for (int k = 0; k < 13; ++k) menu->compare_values[1][k] = stats[k];
  menu->compare_values[1][7] = static_cast<int32_t>(r.on(GameClass_CalcViewAtc, m));
}

}  // namespace

GUEST_NAMED(MenuClass_IsPartEquip, "MenuClass::IsPartEquip(int, int)") {
  GameClass* g = game_object();
  const int32_t part = guest_int(ctx, 1);
  const MEMBER_STATUS* m = member_arg(g, ctx, 2);
  guest_return_bool(ctx, m != nullptr && is_part(part) && part_open(g, *m, part));
}

GUEST_NAMED(MenuClass_IsBothHand, "MenuClass::IsBothHand(int, int)") {
  GameClass* g = game_object();
  const int32_t hand = guest_int(ctx, 1);
  const MEMBER_STATUS* m = member_arg(g, ctx, 2);
  guest_return_bool(ctx, m != nullptr && is_hand(hand) && two_handed(g, *m, m->equip[hand]));
}

// With strict the other hand must stay as it is (the battle's change);
// without, a change that Equip makes by emptying the other hand passes.
GUEST_NAMED(MenuClass_IsEquip, "MenuClass::IsEquip(int, int, int, bool)") {
  GameClass* g = game_object();
  const int32_t id = guest_int(ctx, 1);
  const int32_t part = guest_int(ctx, 2);
  const MEMBER_STATUS* m = member_arg(g, ctx, 3);
  const bool strict = (guest_uint(ctx, 4) & 0xff) != 0;
  bool ok = false;
  if (is_item(id) && is_part(part) && m != nullptr && part_open(g, *m, part)) {
    RuleCalls r(ctx, kPlace, g);
    const ITEM_DATA& it = g->items[id];
    const bool by_job = it.equip_jobs != 0 && job_named(r, *m, it.equip_jobs);
    if ((it.equip_jobs == 0 || by_job) && it.kind >= 1 && it.kind <= 23 && kind_allows(ctx, g, *m, it, part, strict))
      ok = by_job || (m->equip_kinds >> (it.kind - 1) & 1) != 0;
  }
  guest_return_bool(ctx, ok);
}

// One item from the bag into the slot; an item the other hand must give up
// and the slot's old item go back to the bag, and a full bag sets
// equipBagFull and leaves the slot as it was.
GUEST_NAMED(MenuClass_Equip, "MenuClass::Equip(int, int, int)") {
  MenuClass* menu = menu_at(ctx);
  GameClass* g = game_object();
  const int32_t id = guest_int(ctx, 1);
  const int32_t part = guest_int(ctx, 2);
  const int32_t member = guest_int(ctx, 3);
  RuleCalls r(ctx, kPlace, g);
  guest_set_pointer(ctx, 0, guest_addr(menu));
  guest_set_word(ctx, 1, word(id));
  guest_set_word(ctx, 2, word(part));
  guest_set_word(ctx, 3, word(member));
  guest_set_word(ctx, 4, 0);
  r.frame().call(MenuClass_IsEquip);
  if ((guest_uint(ctx, 0) & 0xff) == 0 || bag_count(g, id) < 1) return guest_return_bool(ctx, false);
  MEMBER_STATUS& m = g->members[member];
  if (is_hand(part) && two_handed(g, m, id) && m.equip[1 - part] != 0) {
    if (add_item(r, m.equip[1 - part], 1) != 0) {
      menu->equip_bag_full = 1;
      return guest_return_bool(ctx, false);
    }
    m.equip[1 - part] = 0;
  }
  add_item(r, id, -1);
  const int32_t old = m.equip[part];
  if (old != 0 && add_item(r, old, 1) != 0) {
    add_item(r, id, 1);
    menu->equip_bag_full = 1;
    return guest_return_bool(ctx, false);
  }
  m.equip[part] = static_cast<int16_t>(id);
  guest_return_bool(ctx, true);
}

// The slot's item back to the bag; the lock bits are the callers' to test.
GUEST_NAMED(MenuClass_UnEquip, "MenuClass::UnEquip(int, int)") {
  GameClass* g = game_object();
  const int32_t part = guest_int(ctx, 1);
  MEMBER_STATUS* m = member_arg(g, ctx, 2);
  if (m == nullptr || !is_part(part) || m->equip[part] == 0) return guest_return_bool(ctx, false);
  RuleCalls r(ctx, kPlace, g);
  if (add_item(r, m->equip[part], 1) != 0) return guest_return_bool(ctx, false);
  m->equip[part] = 0;
  guest_return_bool(ctx, true);
}

GUEST_NAMED(MenuClass_IsEquipTakeOffAll, "MenuClass::IsEquipTakeOffAll(int)") {
  GameClass* g = game_object();
  const MEMBER_STATUS* m = member_arg(g, ctx, 1);
  guest_return_bool(ctx, m != nullptr && bag_takes_back(g, *m));
}

// Everything in the unlocked slots of the party slot's member back to the
// bag; true (and sound 3) when the bag cannot take it all, nothing moved.
GUEST_NAMED(MenuClass_EquipTakeOffAll, "MenuClass::EquipTakeOffAll(int)") {
  GameClass* g = game_object();
  const int32_t slot = guest_int(ctx, 1);
  RuleCalls r(ctx, kPlace, g);
  MEMBER_STATUS* m = guest_ptr<MEMBER_STATUS>(r.call(GameClass_GetPartyMemberData, {word(slot)}));
  if (m == nullptr || m < g->members || m >= g->members + kMemberRecords) return guest_return_bool(ctx, false);
  if (!bag_takes_back(g, *m)) {
    guest_set_pointer(ctx, 0, guest_addr(&g->sound_ctrl));
    guest_set_word(ctx, 1, kRefusalSound);
    r.frame().call(SoundCtrlClass_ReserveSE);
    return guest_return_bool(ctx, true);
  }
  for (int32_t s = 0; s < kSlots; ++s) {
    const int32_t id = m->equip[s];
    if (locked(*m, s) || id <= 0) continue;
    m->equip[s] = 0;
    if (add_item(r, id, 1) != 0) m->equip[s] = static_cast<int16_t>(id);  // never kept in the bag: stays worn
  }
  r.call(GameClass_SetMemberEquipStatus, {word(m->id)});
  guest_return_bool(ctx, false);
}

// statusAfter as the member would show with the item in the slot (0: the
// slot emptied; an id outside 0-639 counts as 0); the member is put back
// as it was.
GUEST_NAMED(MenuClass_CalcAfterEquipStatus, "MenuClass::CalcAfterEquipStatus(int, int, int)") {
  MenuClass* menu = menu_at(ctx);
  GameClass* g = game_object();
  MEMBER_STATUS* m = member_arg(g, ctx, 1);
  const int32_t part = guest_int(ctx, 2);
  int32_t id = guest_int(ctx, 3);
  if (m == nullptr || !is_part(part)) return;
  if (id < 0 || id >= kItemIds) id = 0;
  RuleCalls r(ctx, kPlace, g);
  const bool empties_other = is_hand(part) && two_handed(g, *m, id);
  const int16_t other = empties_other ? m->equip[1 - part] : int16_t{0};
  if (empties_other) m->equip[1 - part] = 0;
  const int16_t kept = m->equip[part];
  m->equip[part] = static_cast<int16_t>(id);
  r.on(GameClass_SetMemberEquipStatus_member, *m);
  fill_status_after(r, menu, *m);
  m->equip[part] = kept;
  if (empties_other) m->equip[1 - part] = other;
  r.on(GameClass_SetMemberEquipStatus_member, *m);
}

GUEST_NAMED(MenuClass_SetAfterEquipStatus, "MenuClass::SetAfterEquipStatus(int)") {
  MenuClass* menu = menu_at(ctx);
  GameClass* g = game_object();
  MEMBER_STATUS* m = member_arg(g, ctx, 1);
  if (m == nullptr) return;
  RuleCalls r(ctx, kPlace, g);
  fill_status_after(r, menu, *m);
}

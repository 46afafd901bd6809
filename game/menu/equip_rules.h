// What the equipment rules and the candidate lists share: the item of a
// slot, the two-handed test and the bag's capacity test. An id outside
// 1-639 names no item record: it is never two-handed, has kind 0, and the
// bag refuses it.
#pragma once

#include <cstdint>

#include "game/core/state/member_rules.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/menu/menu_class.h"

namespace equip {

constexpr int32_t kItemIds = 640;
constexpr int32_t kSlots = 5;
constexpr uint8_t kKindShield = 16;  // an item a hand item may not sit beside

// Equipment-rule bits of the member (+300).
enum : uint32_t { kRuleFlagTwoHands = 2, kRuleDualWield = 4 };
// Item flags (+38).
enum : uint16_t { kItemTwoHanded = 1, kItemTwoHandedByRule = 2, kItemBesideWeapon = 4 };

inline bool is_item(int32_t id) { return id >= 1 && id < kItemIds; }
inline bool is_hand(int32_t part) { return part == 0 || part == 1; }
inline bool is_part(int32_t part) { return part >= 0 && part < kSlots; }
inline bool is_weapon_kind(int32_t kind) { return kind >= 1 && kind <= 15; }

inline const ITEM_DATA* item_of(const GameClass* g, int32_t id) { return is_item(id) ? &g->items[id] : nullptr; }
inline int32_t kind_of(const GameClass* g, int32_t id) {
  const ITEM_DATA* it = item_of(g, id);
  return it != nullptr ? it->kind : 0;
}
// Held with both hands by this member.
inline bool two_handed(const GameClass* g, const MEMBER_STATUS& m, int32_t id) {
  const ITEM_DATA* it = item_of(g, id);
  if (it == nullptr) return false;
  return (it->equip_flags & kItemTwoHanded) != 0 ||
         ((it->equip_flags & kItemTwoHandedByRule) != 0 && (m.rule_flags & kRuleFlagTwoHands) != 0);
}
inline bool locked(const MEMBER_STATUS& m, int32_t part) { return (m.equip_lock >> part & 1) != 0; }

inline int32_t bag_count(const GameClass* g, int32_t id) { return guest_ptr<const int32_t>(g->bag_counts)[id]; }
// Every occupied slot's item (locked ones included) fits back into the bag:
// 98 or fewer of it there, 97 or fewer when both hands hold it.
inline bool bag_takes_back(const GameClass* g, const MEMBER_STATUS& m) {
  for (int32_t s = 0; s < kSlots; ++s) {
    const int32_t id = m.equip[s];
    if (id <= 0) continue;
    if (!is_item(id) || bag_count(g, id) > 98) return false;
  }
  return !(m.equip[0] > 0 && m.equip[0] == m.equip[1] && bag_count(g, m.equip[0]) > 97);
}

inline MenuClass* menu_at(GuestContext* ctx) { return guest_ptr<MenuClass>(guest_pointer(ctx, 0)); }
// The member record of a member argument, null outside 0-23.
inline MEMBER_STATUS* member_arg(GameClass* g, GuestContext* ctx, int n) {
  return member_rules::member_of(g, guest_int(ctx, n));
}

}  // namespace equip

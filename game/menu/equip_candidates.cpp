// The candidates of one slot in the game object's temporary list, in the
// equipment screen's three-pass order, and the optimum built from the first
// candidates of those lists, with the rule for members who may hold a
// weapon in each hand.
//
// Bad input (bags and members come from saves): the candidate list stops
// growing at its 640 entries (a bag listing an id twice, with the empty
// entry, would pass them); the optimum of a record that is not the member
// record its id names, or of a member outside 0-23, changes nothing and
// gives false; a per-hand flag table the library does not give reads as 0.
#include <cstring>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/top/dialog.guest.h"
#include "game/math/math_helpers.guest.h"
#include "game/menu/equip_candidates.guest.h"
#include "game/menu/equip_rules.guest.h"
#include "game/menu/equip_rules.h"
#include "game/menu/item_sort.guest.h"
#include "runtime/arith.h"

using member_rules::RuleCalls;
using namespace equip;

namespace {

constexpr uint64_t kListHeader = 0x6fc00;      // 16 bytes: the list's cursor, copy, row offset and header words
constexpr uint64_t kHandSortFlags = 0x45cbb0;  // word: address of the s32 sort flags of slots 0 and 1
constexpr int32_t kCandidateKind = 5;
constexpr int32_t kArmourSortFlags = 1;
constexpr int32_t kRefusalSound = 3;
constexpr int32_t kFullBagMessage = 50, kDoneMessage = 47;

uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

void select_entry(GameClass* g, int32_t i) { g->temp_select_bits[i >> 5] |= 1u << (i & 31); }

// The three-pass key of entry i: the group of the earlier passes, the
// pass's value (its low 22 bits, signed) and the id.
int64_t sort_key(int32_t group, int32_t value, int32_t id) {
  const int32_t v = arm::shr(arm::shl(value, 10), 10);
  return arm::add(arm::add(arm::shl(int64_t{group}, 32), arm::mul(int64_t{v}, int64_t{1024})), int64_t{id});
}

class Candidates : public RuleCalls {
 public:
  Candidates(GuestContext* ctx, GuestCaller caller, uint64_t self)
      : RuleCalls(ctx, caller, game_object()), self_(self) {}

  // A method of the menu object with word arguments; w0 afterwards.
  int32_t on_menu(GuestFn fn, std::initializer_list<int32_t> args) {
    guest_set_pointer(context(), 0, self_);
    int n = 1;
    for (int32_t a : args) guest_set_word(context(), n++, word(a));
    frame().call(fn);
    return guest_int(context(), 0);
  }
  bool is_equip(int32_t id, int32_t part, int32_t member) {
    return (on_menu(MenuClass_IsEquip, {id, part, member, 0}) & 0xff) != 0;
  }
  bool equip(int32_t id, int32_t part, int32_t member) {
    return (on_menu(MenuClass_Equip, {id, part, member}) & 0xff) != 0;
  }
  void make_sort(int32_t part, int32_t member, int32_t flags) { on_menu(MenuClass_MakeSort, {part, member, 0, flags}); }
  int32_t sort_value(int32_t id, int32_t flags, int32_t pass) {
    guest_set_pointer(context(), 0, self_);
    guest_set_pointer(context(), 1, guest_addr(&g()->items[id]));
    guest_set_word(context(), 2, word(flags));
    guest_set_word(context(), 3, word(pass));
    frame().call(MenuClass_CalcSortValue);
    return guest_int(context(), 0);
  }
  int32_t min(int32_t a, int32_t b) {
    guest_set_word(context(), 0, word(a));
    guest_set_word(context(), 1, word(b));
    frame().call(MATH_MIN);
    return guest_int(context(), 0);
  }
  void take_off(MEMBER_STATUS& m, int32_t s) {
    const int32_t id = m.equip[s];
    m.equip[s] = 0;
    if (call(GameClass_AddItem, {word(id), 1}) != 0) m.equip[s] = static_cast<int16_t>(id);  // stays worn
  }
  // The first candidate of the slot's list that is not two-handed by its
  // flag bit 0, 0 when none.
  int32_t first_one_handed() {
    const GameClass* gc = g();
    for (int32_t i = 0; i < gc->temp_count; ++i) {
      const int32_t id = gc->temp_entries[i];
      const ITEM_DATA* it = item_of(gc, id);
      if (it != nullptr && (it->equip_flags & kItemTwoHanded) == 0) return id;
    }
    return 0;
  }

 private:
  uint64_t self_;
};

// The sort flag word of hand h, from the library's two-entry table.
int32_t hand_sort_flags(int32_t h) {
  const uint64_t table = guest_read<uint64_t>(guest_image_addr(kHandSortFlags));
  return table != 0 ? guest_read<int32_t>(table + 4 * static_cast<uint64_t>(h)) : 0;
}

int32_t hand_power(const GameClass* g, const MEMBER_STATUS& m) {
  int32_t sum = 0;
  for (int h = 0; h < 2; ++h) {
    const ITEM_DATA* it = item_of(g, m.equip[h]);
    if (it != nullptr) sum = arm::add<int32_t>(sum, static_cast<int16_t>(it->power[0]));
  }
  return sum;
}

// Slot by slot from the first candidates; false (nothing changed) when the
// bag cannot take back what the member wears.
bool equip_strong(Candidates& c, MEMBER_STATUS& m) {
  GameClass* g = c.g();
  const int32_t id = m.id;
  const int32_t hp = m.hp, mp = m.mp;
  if (!bag_takes_back(g, m)) return false;
  for (int32_t s = 0; s < kSlots; ++s)
    if (m.equip[s] > 0 && !locked(m, s)) c.take_off(m, s);
  c.on(GameClass_SetMemberEquipStatus_member, m);

  const int32_t h1 = m.main_hand == 1 ? 1 : 0, h2 = 1 - h1;
  const auto fill = [&](int32_t h) {
    if (m.equip[h] != 0) return;
    c.make_sort(h, id, hand_sort_flags(h));
    if (g->temp_count >= 1) c.equip(g->temp_entries[0], h, id);
  };
  const auto fill_one_handed = [&](int32_t h) {
    if (m.equip[h] != 0) return;
    c.make_sort(h, id, hand_sort_flags(h));
    const int32_t pick = c.first_one_handed();
    if (pick != 0) c.equip(pick, h, id);
  };
  const auto hands_off = [&] {
    for (int32_t h = 0; h < 2; ++h)
      if (!locked(m, h) && m.equip[h] > 0) c.take_off(m, h);
  };
  // The first-filled hand is guarded by lock bit 0, the other by bit 1.
  if (!locked(m, 0)) fill(h1);
  if (!locked(m, 1)) fill(h2);
  if ((m.rule_flags & kRuleDualWield) != 0 && (m.equip[0] == 0 || m.equip[1] == 0)) {
    const int32_t plain = hand_power(g, m);
    const int32_t old0 = m.equip[0], old1 = m.equip[1];
    hands_off();
    if (!locked(m, 0)) fill_one_handed(h1);
    if (!locked(m, 1)) fill_one_handed(h2);
    const int32_t held = (m.equip[0] != 0 ? 1 : 0) + (m.equip[1] != 0 ? 1 : 0);
    const int32_t pair = hand_power(g, m);
    if (held == 1 || plain > arm::div(arm::mul(pair, 3), 4)) {
      hands_off();
      if (!locked(m, 0) && old0 != 0) c.equip(old0, 0, id);
      if (!locked(m, 1) && old1 != 0) c.equip(old1, 1, id);
    }
  }
  for (int32_t s = 2; s < kSlots; ++s) {
    if (locked(m, s) || m.equip[s] != 0) continue;
    c.make_sort(s, id, kArmourSortFlags);
    if (g->temp_count >= 1) c.equip(g->temp_entries[0], s, id);
  }
  c.on(GameClass_SetMemberEquipStatus_member, m);
  m.hp = c.min(hp, m.max_hp);
  m.mp = c.min(mp, m.max_mp);
  return true;
}

// The member record m points at, when it is the record of its own id.
MEMBER_STATUS* own_record(GameClass* g, uint64_t m) {
  MEMBER_STATUS* rec = guest_ptr<MEMBER_STATUS>(m);
  if (m == 0) return nullptr;
  MEMBER_STATUS* named = member_rules::member_of(g, rec->id);
  return named == rec ? rec : nullptr;
}

}  // namespace

// The bag's items that may go into the slot (after an empty entry with
// withEmpty), ordered by the pass-0, pass-1 and pass-2 sort values of the
// flags, then by id.
GUEST_NAMED(MenuClass_MakeSort, "MenuClass::MakeSort(int, int, bool, int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t part = guest_int(ctx, 1);
  const int32_t member = guest_int(ctx, 2);
  const bool with_empty = (guest_uint(ctx, 3) & 0xff) != 0;
  const int32_t flags = guest_int(ctx, 4);
  Candidates c(ctx, kPlace, self);
  GameClass* g = c.g();
  g->temp_count = 0;
  if (with_empty) {
    g->temp_entries[0] = 0;
    select_entry(g, 0);
    g->temp_count = 1;
  }
  for (int32_t k = 0; k < kItemIds; ++k) {
    const int32_t id = static_cast<int32_t>(guest_ptr<const uint32_t>(g->bag_order)[k]);
    if (id == 0 || g->temp_count >= kItemIds || !c.is_equip(id, part, member)) continue;
    g->temp_entries[g->temp_count] = id;
    select_entry(g, g->temp_count);
    g->temp_count += 1;
  }
  const int32_t first = with_empty ? 1 : 0;
  for (int32_t pass = 0; pass < 3; ++pass) {
    int64_t most = 0;
    int32_t group = 0;
    for (int32_t i = 0; i < g->temp_count; ++i) {
      const int32_t id = g->temp_entries[i];
      if (id == 0) {
        g->sort_keys[i] = 0;
        continue;
      }
      if (pass > 0) {
        const int64_t k = arm::shr(g->sort_keys[i], 10);
        if (k > most) {
          group += 1;
          most = k;
        }
      }
      g->sort_keys[i] = sort_key(group, c.sort_value(id, flags, pass), id);
    }
    c.call(GameClass_QuickSort, {guest_addr(g->temp_entries), word(first), word(arm::sub(g->temp_count, 1))});
  }
  g->temp_kind = kCandidateKind;
  std::memcpy(&g->temp_cursor, guest_ptr<const uint8_t>(guest_image_addr(kListHeader)), 16);
}

GUEST_NAMED(MenuClass_SetEquipStrong, "MenuClass::SetEquipStrong(MEMBER_STATUS*)") {
  Candidates c(ctx, kPlace, guest_pointer(ctx, 0));
  MEMBER_STATUS* m = own_record(c.g(), guest_pointer(ctx, 1));
  guest_return_bool(ctx, m != nullptr && equip_strong(c, *m));
}

// Everything off the current party slot's member, then the optimum for m,
// each announced by the shared dialog; false when the bag was too full.
GUEST_NAMED(MenuClass_SetEquipStrongForAbility, "MenuClass::SetEquipStrongForAbility(MEMBER_STATUS*)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t m = guest_pointer(ctx, 1);
  Candidates c(ctx, kPlace, self);
  GameClass* g = c.g();
  const bool full = (c.on_menu(MenuClass_EquipTakeOffAll, {guest_ptr<MenuClass>(self)->current_member}) & 0xff) != 0;
  const auto dialog = [&](int32_t message, int32_t param) {
    guest_set_pointer(ctx, 0, c.game());
    guest_set_word(ctx, 1, 0);
    guest_set_pointer(ctx, 2, 0);
    guest_set_pointer(ctx, 3, table_string(g->system_messages, message));
    guest_set_word(ctx, 4, 101);
    guest_set_word(ctx, 5, word(param));
    guest_set_word(ctx, 6, 1);
    c.frame().call(GameClass_StartDialog);
  };
  if (full) {
    guest_set_pointer(ctx, 0, guest_addr(&g->sound_ctrl));
    guest_set_word(ctx, 1, kRefusalSound);
    c.frame().call(SoundCtrlClass_ReserveSE);
    dialog(kFullBagMessage, 2);
    return guest_return_bool(ctx, false);
  }
  guest_set_pointer(ctx, 0, self);
  guest_set_pointer(ctx, 1, m);
  c.frame().call(MenuClass_SetEquipStrong);
  dialog(kDoneMessage, 0);
  c.call(GameClass_SetRemainDialog, {1});
  guest_return_bool(ctx, true);
}

// Passive abilities: what a member and the party of the item bag in use
// learned, the job's innate list with its learned upgrades, the slot packing
// and its editing, and the abilities in effect with the words, effects and
// magic level masks they add to the member.
//
// Bad input (records, saves and scripts give the ids): an ability id outside
// the table is skipped by every slot, innate and passive operation, and an
// equipped item id outside the table counts as an empty slot. Slot positions
// are kept inside the six slots (a slot count above six counts as six), a
// continuation slot pointing before slot 0 starts its run at slot 0, and
// effect indices beyond the 32 effects add nothing.
#include <algorithm>

#include "game/core/data/data_tables.guest.h"
#include "game/core/state/abilities.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/core/state/member_rules.h"
#include "game/core/top/game_class.h"
#include "runtime/guest_frame.h"

using namespace member_rules;

namespace {

constexpr int32_t kSlots = 6;
constexpr int32_t kPassiveMax = 128;
constexpr int32_t kCategories = 20;

bool learnable(int32_t a) { return a >= 0 && a < kLearnedAbilities; }
uint8_t* global_set(GameClass* g) { return ability_global_set(g); }
bool learned(GameClass* g, const MEMBER_STATUS& m, int32_t a) { return ability_learned(g, m, a); }
int32_t slot_count(const MEMBER_STATUS& m) { return std::clamp<int32_t>(m.slot_count, 0, kSlots); }

// The rules' calls, with the few this file makes more than once.
class Rules : public RuleCalls {
 public:
  using RuleCalls::RuleCalls;
  bool magic_learned(MEMBER_STATUS& m, int32_t magic) {
    MEMBER_STATUS* who = member_of(g(), m.id);
    return static_cast<uint32_t>(call(GameClass_IsMagicLearn_member,
                                      {guest_addr(who != nullptr ? who : &m), static_cast<uint32_t>(magic)})) != 0;
  }
  void call_member(GuestFn fn, MEMBER_STATUS& m, uint64_t arg) { on(fn, m, {arg}); }
  int32_t slot_size(int32_t a) {
    const PASSIVEABILITY_DATA* p = a >= 1 ? passive(a) : nullptr;
    return p != nullptr ? p->slot_size : -1;
  }
};

// The first slot of the ability covering q.
int32_t head_of(const MEMBER_STATUS& m, int32_t q) { return m.slot[q] < 0 ? std::max(0, q + m.slot[q]) : q; }

// Clears the ability covering q: its first slot, then the continuation slots
// after it up to the first that is not one.
void clear_run(MEMBER_STATUS& m, int32_t q) {
  const int32_t h = head_of(m, q);
  m.slot[h] = 0;
  for (int32_t k = h + 1; k < slot_count(m) && m.slot[k] < 0; ++k) m.slot[k] = 0;
}

void write_run(MEMBER_STATUS& m, int32_t p, int32_t a, int32_t n) {
  m.slot[p] = static_cast<int16_t>(a);
  for (int32_t k = 1; k < n; ++k) m.slot[p + k] = static_cast<int16_t>(-k);
}

// Places a (n slots) at p, clearing what it covers.
bool set_slot(MEMBER_STATUS& m, int32_t p, int32_t a, int32_t n) {
  if (p < 0 || a < 1 || n < 0 || p + n > slot_count(m)) return false;
  if (n == 0) {
    if (p >= kSlots) return false;
    m.slot[p] = static_cast<int16_t>(a);
    return true;
  }
  for (int32_t q = p; q < p + n; ++q)
    if (m.slot[q] != 0) clear_run(m, q);
  write_run(m, p, a, n);
  return true;
}

void init_ability_slot(Rules& r, MEMBER_STATUS& m, bool clear_slots) {
  m.innate_count = 0;
  std::fill(std::begin(m.innate), std::end(m.innate), int16_t{0});
  if (clear_slots) std::fill(std::begin(m.slot), std::end(m.slot), int16_t{0});
  if (const JOB_DATA* job = r.job(m.job))
    for (uint8_t a : job->innate_ability)
      if (a != 0) m.innate[m.innate_count++] = a;
  const int32_t count = std::min(r.g()->passive_ability_count, kLearnedAbilities);
  for (int32_t i = 0; i < count; ++i) {
    if (!learned(r.g(), m, i)) continue;
    const PASSIVEABILITY_DATA* up = r.passive(i);
    if (up == nullptr || (up->attr & 4) == 0) continue;
    for (int32_t k = 0; k < m.innate_count; ++k) {
      const PASSIVEABILITY_DATA* e = r.passive(m.innate[k]);
      if (e != nullptr && e->group == up->group && up->rank > e->rank) m.innate[k] = static_cast<int16_t>(i);
    }
  }
}

void add_passive(Rules& r, MEMBER_STATUS& m, int32_t a) {
  if (a < 1) return;
  const PASSIVEABILITY_DATA* p = r.passive(a);
  if (p == nullptr) return;
  const int32_t count = std::clamp<int32_t>(m.passive_count, 0, kPassiveMax);
  if (p->command == 0) {
    if (count >= kPassiveMax) return;
    m.passive[count] = static_cast<int16_t>(a);
    m.passive_count = static_cast<int16_t>(count + 1);
  } else {
    bool settled = false;
    for (int32_t k = 0; k < count; ++k) {
      const int32_t e = m.passive[k];
      if (e == a) return;
      const PASSIVEABILITY_DATA* q = r.passive(e);
      if (q == nullptr) continue;
      if (q->command == p->command) {
        if (static_cast<int16_t>(p->magic_level) > static_cast<int16_t>(q->magic_level))
          m.passive[k] = static_cast<int16_t>(a);
        settled = true;
        break;
      }
      if (q->group == p->group && p->rank > q->rank) {
        m.passive[k] = static_cast<int16_t>(a);
        settled = true;
      }
    }
    if (!settled) {
      if (count >= kPassiveMax) return;
      m.passive[count] = static_cast<int16_t>(a);
      m.passive_count = static_cast<int16_t>(count + 1);
    }
  }
  m.equip_kinds |= p->equip_kinds;
  m.guard_flags |= static_cast<uint32_t>(static_cast<int32_t>(p->guard));
  m.rule_flags |= static_cast<uint32_t>(static_cast<int32_t>(p->rule));
  m.passive_attr |= p->attr;
  for (int k = 0; k < 2; ++k) {
    const int32_t e = p->effect[k];
    if (e == 0 || e >= 32) continue;
    if (e == 26 || e == 27)
      m.effect[e] = std::max<int32_t>(m.effect[e], p->effect_value[k]);
    else
      m.effect[e] += p->effect_value[k];
  }
  if (p->command == 0) return;
  const COMMANDABILITY_DATA* c = r.command(p->command);
  if (c == nullptr) return;
  const uint32_t categories = c->magic_category;
  const uint8_t linked = p->command;
  const uint8_t size = p->slot_size;
  auto add_level = [&](uint16_t level) {
    for (int32_t cat = 0; cat < kCategories; ++cat)
      if ((categories >> cat & 1) != 0) m.magic_level_mask[cat] |= level;
  };
  add_level(p->magic_level);
  const int32_t total = r.g()->passive_ability_count;
  if (total < 4) return;
  for (int32_t j = 3; j < total && j < kLearnedAbilities; ++j) {
    if (j == a || !learned(r.g(), m, j)) continue;
    const PASSIVEABILITY_DATA* s = r.passive(j);
    if (s == nullptr || (s->attr & 4) != 0 || s->command != linked || s->slot_size != size) continue;
    add_level(s->magic_level);
  }
}

void set_passive(Rules& r, MEMBER_STATUS& m) {
  std::fill(std::begin(m.magic_level_mask), std::end(m.magic_level_mask), uint16_t{0});
  m.passive_count = 0;
  std::fill(std::begin(m.passive), std::end(m.passive), int16_t{0});
  auto add = [&](int32_t a) { r.call_member(GameClass_AddPassiveAbility, m, static_cast<uint32_t>(a)); };
  add(1);
  const int32_t innate = std::min<int32_t>(m.innate_count, kSlots);
  for (int32_t k = 0; k < innate; ++k) add(m.innate[k]);
  for (int32_t k = 0; k < slot_count(m); ++k) add(m.slot[k]);
  for (int16_t id : m.equip) {
    if (id == 0) continue;
    if (const ITEM_DATA* item = r.item(id)) add(item->passive_ability);
  }
  const int32_t total = r.g()->passive_ability_count;
  for (int32_t i = 0; i < total; ++i) {
    const PASSIVEABILITY_DATA* p = r.passive(i);
    if (p == nullptr || (p->attr & 1) == 0 || p->command == 0) continue;
    const COMMANDABILITY_DATA* c = r.command(p->command);
    if (c == nullptr) continue;
    const uint32_t categories = c->magic_category;
    for (int32_t magic = 0; magic < r.g()->magic_count; ++magic) {
      const MGC_DATA* mg = r.magic(magic);
      if (mg == nullptr || mg->category >= 32 || (categories >> mg->category & 1) == 0) continue;
      if (r.magic_learned(m, magic)) {
        add(i);
        break;
      }
    }
  }
}

void learn_member(GuestContext* ctx, GuestCaller caller, MEMBER_STATUS* m, int32_t a, bool on) {
  if (m == nullptr || !learnable(a)) return;
  set_bit(m->learn_ability, a, on);
  Rules r(ctx, caller);
  r.call_member(GameClass_InitMemberAbilitySlot, *m, 0);
  r.call_member(GameClass_SetJobStatus, *m, 0);
}

void rebuild_all(Rules& r) {
  const int32_t n = std::min(r.g()->member_count, kMemberRecords);
  for (int32_t i = 0; i < n; ++i) r.call_member(GameClass_SetJobStatus, r.g()->members[i], 0);
}

void learn_global(GuestContext* ctx, GuestCaller caller, int32_t a, bool on) {
  if (!learnable(a)) return;
  Rules r(ctx, caller);
  set_bit(global_set(r.g()), a, on);
  rebuild_all(r);
}

}  // namespace

// Learned by the party of the bag in use or by the member; false above 127.
GUEST_NAMED(GameClass_IsAbilityLearn, "GameClass::IsAbilityLearn(int, int)") {
  const MEMBER_STATUS* m = member_of(game_at(ctx), guest_int(ctx, 1));
  guest_return_bool(ctx, m != nullptr && learned(game_at(ctx), *m, guest_int(ctx, 2)));
}

GUEST_NAMED(GameClass_IsAbilityLearn_member, "GameClass::IsAbilityLearn(MEMBER_STATUS&, int)") {
  guest_return_bool(ctx, learned(game_at(ctx), *member_arg(ctx), guest_int(ctx, 2)));
}

GUEST_NAMED(GameClass_LearnAbility, "GameClass::LearnAbility(int, int)") {
  learn_member(ctx, kPlace, member_of(game_at(ctx), guest_int(ctx, 1)), guest_int(ctx, 2), true);
}

GUEST_NAMED(GameClass_LearnAbility_member, "GameClass::LearnAbility(MEMBER_STATUS&, int)") {
  learn_member(ctx, kPlace, member_arg(ctx), guest_int(ctx, 2), true);
}

GUEST_NAMED(GameClass_ForgetAbility, "GameClass::ForgetAbility(int, int)") {
  learn_member(ctx, kPlace, member_of(game_at(ctx), guest_int(ctx, 1)), guest_int(ctx, 2), false);
}

GUEST_NAMED(GameClass_IsLearnAbilityGlobal, "GameClass::IsLearnAbilityGlobal(int)") {
  const int32_t a = guest_int(ctx, 1);
  guest_return_bool(ctx, learnable(a) && bit(global_set(game_at(ctx)), a));
}

GUEST_NAMED(GameClass_LearnAbilityGlobal, "GameClass::LearnAbilityGlobal(int)") {
  learn_global(ctx, kPlace, guest_int(ctx, 1), true);
}

GUEST_NAMED(GameClass_ForgetAbilityGlobal, "GameClass::ForgetAbilityGlobal(int)") {
  learn_global(ctx, kPlace, guest_int(ctx, 1), false);
}

GUEST_NAMED(GameClass_GetLearnAbilityGlobal, "GameClass::GetLearnAbilityGlobal()") {
  guest_return_pointer(ctx, guest_addr(global_set(game_at(ctx))));
}

GUEST_NAMED(GameClass_SetAllMemberJobStatus, "GameClass::SetAllMemberJobStatus()") {
  Rules r(ctx, kPlace);
  rebuild_all(r);
}

GUEST_NAMED(GameClass_RefreshMemberAbility, "GameClass::RefreshMemberAbility(MEMBER_STATUS&)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  Rules r(ctx, kPlace);
  r.call_member(GameClass_InitMemberAbilitySlot, m, 0);
  r.call_member(GameClass_SetJobStatus, m, 0);
}

// The job's innate abilities, each replaced by the best-ranked learned
// upgrade of its group.
GUEST_NAMED(GameClass_InitMemberAbilitySlot, "GameClass::InitMemberAbilitySlot(MEMBER_STATUS&, bool)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  const bool clear = (guest_uint(ctx, 2) & 0xff) != 0;
  Rules r(ctx, kPlace);
  init_ability_slot(r, m, clear);
}

GUEST_NAMED(GameClass_AddMemberSlotAbility, "GameClass::AddMemberSlotAbility(MEMBER_STATUS&, int)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  const int32_t a = guest_int(ctx, 2);
  Rules r(ctx, kPlace);
  const int32_t n = r.slot_size(a);
  bool placed = false;
  if (n >= 0)
    for (int32_t p = 0; p < slot_count(m); ++p)
      if (m.slot[p] == 0 && p + n <= slot_count(m)) {
        placed = set_slot(m, p, a, n);
        break;
      }
  guest_return_bool(ctx, placed);
}

GUEST_NAMED(GameClass_SetMemberSlotAbility, "GameClass::SetMemberSlotAbility(MEMBER_STATUS&, int, int)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  const int32_t p = guest_int(ctx, 2);
  const int32_t a = guest_int(ctx, 3);
  Rules r(ctx, kPlace);
  guest_return_bool(ctx, set_slot(m, p, a, r.slot_size(a)));
}

// Only the size is tested: p + size within the slot count.
GUEST_NAMED(GameClass_IsSetMemberSlotAbility, "GameClass::IsSetMemberSlotAbility(MEMBER_STATUS&, int, int)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  const int32_t p = guest_int(ctx, 2);
  Rules r(ctx, kPlace);
  const int32_t n = r.slot_size(guest_int(ctx, 3));
  guest_return_bool(ctx, n >= 0 && static_cast<int64_t>(p) + n <= m.slot_count);
}

// The position at or below p where a fits once the ability at p is out, -1
// when none; the ability p held is put back when p was its first slot.
GUEST_NAMED(GameClass_IsSetMemberSlotAbilityToUpper,
            "GameClass::IsSetMemberSlotAbilityToUpper(MEMBER_STATUS&, int, int)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  const int32_t p = guest_int(ctx, 2);
  Rules r(ctx, kPlace);
  const int32_t n = r.slot_size(guest_int(ctx, 3));
  if (p < 0 || p >= kSlots || n < 0) {
    guest_return_int(ctx, -1);
    return;
  }
  const int32_t c = m.slot[p];
  clear_run(m, p);
  int32_t answer = -1;
  const int32_t count = slot_count(m);
  for (int32_t h = 0; n > 0 && h < n; ++h) {
    const int32_t q = std::max(0, std::min(count - 1 - h, p - h));
    if (q + n > count) continue;
    bool free = true;
    for (int32_t k = q; k < q + n; ++k) free = free && m.slot[k] == 0;
    if (free) {
      answer = q;
      break;
    }
  }
  if (c >= 1) {
    const int32_t size = r.slot_size(c);
    if (size >= 0 && p + size <= count) write_run(m, p, c, std::max(size, 1));
  }
  guest_return_int(ctx, answer);
}

GUEST_NAMED(GameClass_ReleaseMemberSlotAbility, "GameClass::ReleaseMemberSlotAbility(MEMBER_STATUS&, int)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  const int32_t p = guest_int(ctx, 2);
  if (p >= 0 && p < kSlots) clear_run(m, p);
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_IsEquipChangeAbility, "GameClass::IsEquipChangeAbility(int)") {
  const int32_t a = guest_int(ctx, 1);
  Rules r(ctx, kPlace);
  const PASSIVEABILITY_DATA* p = a >= 1 ? r.passive(a) : nullptr;
  guest_return_bool(ctx, p != nullptr && (p->rule & 7) != 0);
}

// Whether a set at p would overwrite the first slot of an ability that
// changes the equipment rules.
GUEST_NAMED(GameClass_CheckRemoveAbilityEquipChange,
            "GameClass::CheckRemoveAbilityEquipChange(MEMBER_STATUS&, int, int)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  const int32_t p = guest_int(ctx, 2);
  const int32_t a = guest_int(ctx, 3);
  Rules r(ctx, kPlace);
  const int32_t n = a >= 1 ? r.slot_size(a) : -1;
  bool hit = false;
  if (p >= 0 && n > 0 && p + n <= slot_count(m))
    for (int32_t q = p; q < p + n && !hit; ++q) {
      if (m.slot[q] < 1) continue;
      const PASSIVEABILITY_DATA* e = r.passive(m.slot[q]);
      hit = e != nullptr && (e->rule & 7) != 0;
    }
  guest_return_bool(ctx, hit);
}

// Ability 1, the innate list, the slots, the equipped items' abilities and
// those that known magic grants, applied in that order.
GUEST_NAMED(GameClass_SetMemberPassiveAbility, "GameClass::SetMemberPassiveAbility(MEMBER_STATUS&)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  Rules r(ctx, kPlace);
  set_passive(r, m);
}

GUEST_NAMED(GameClass_AddPassiveAbility, "GameClass::AddPassiveAbility(MEMBER_STATUS&, int)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  const int32_t a = guest_int(ctx, 2);
  Rules r(ctx, kPlace);
  add_passive(r, m, a);
}

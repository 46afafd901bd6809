// The member rebuild: level from EXP, the job's base values with the job
// level bonus and the permanent bonuses, the passive abilities, the battle
// commands, the equipment and the hands, then the clamps and the usable
// magic. Also the job change, the level-table reader and the menu values.
//
// Bad input (saves, scripts and the master data): a job outside the job
// table leaves the member as it is; job levels used as indices are taken
// within 0-20 (a job id beyond the 20 job-level entries has none); the level
// walk stays inside the level table, so a short table caps the level, and a
// level index outside it reads 0; an equipped id outside the item table
// counts as empty. The cap index and the HP and MP limits come from the
// level-cap setting on every call.
#include <algorithm>

#include "game/core/data/data_tables.guest.h"
#include "game/core/state/abilities.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/level_table.h"
#include "game/core/state/magic.guest.h"
#include "game/core/state/member_rules.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/game_class.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/rule_limits.h"

using namespace member_rules;

namespace {

constexpr int32_t kCommandMax = 64;

void set_bit(uint8_t* set, int32_t a) { member_rules::set_bit(set, a, true); }
// Only the part above 100 is halved, rounding down: 255 gives 100 + 155 / 2 = 177. Lower and
// negative values pass unchanged.
int32_t adjust(int32_t v) { return v < 100 ? v : 100 + arm::div(v - 100, 2); }

class Rebuild : public RuleCalls {
 public:
  using RuleCalls::RuleCalls;
  int32_t adjust_call(int32_t v) {
    return static_cast<int32_t>(call(GameClass_CalcParamLimitAdjust, {static_cast<uint32_t>(v)}));
  }
};

bool has_job_levels(const JOB_DATA& j) { return (j.flags & 1) != 0; }
int32_t job_level(const MEMBER_STATUS& m, int32_t job) {
  return job >= 0 && job < kMemberJobs ? std::clamp<int32_t>(m.job_level[job], 0, kJobLevels) : 0;
}

// Level index the member's EXP reaches: entries 1 .. cap, stopping at the
// first whose EXP is above the member's.
int32_t exp_to_level(const GameClass* g, const MEMBER_STATUS& m) {
  const LevelTable table(g->level_table);
  // The result is an index counted from 0, so code that needs the level proper adds 1. With EXP
  // entries 0, 100, 250, 500, a member at 250 stops at entry 3 and gets 2.
  const int32_t cap = std::min(rule_highest_level_index(), table.count() - 1);
  for (int32_t k = 1; k <= cap; ++k)
    if (static_cast<int32_t>(table.exp(k)) > static_cast<int32_t>(m.exp)) return k - 1;
  // Reached when no entry up to the cap is above the member's EXP. An empty table makes the cap
  // -1, which becomes 0 here.
  return std::max(cap, 0);
}

void equip_status(Rebuild& r, MEMBER_STATUS& m) {
  const JOB_DATA* j = r.job(m.job);
  if (j == nullptr) return;
  // These fields go back to zero or to the job's own value before the passive call, which builds
  // on them; leftovers would keep abilities no longer in effect. A job with 0x30 and an ability
  // with 0x100 end at 0x130 in equip_kinds.
  m.guard_flags = 0;
  m.equip_kinds = j->equip_kinds;
  m.rule_flags = 0;
  m.passive_attr = 0;
  std::fill(std::begin(m.effect), std::end(m.effect), 0);
  r.on(GameClass_SetMemberPassiveAbility, m);
  // Must follow the passive call, since the commands are read from the passive list.
  r.on(GameClass_SetMemberCommand, m);
  // Rule bit 8 replaces the five job stats with the memory counters, at most 255 each. The write
  // lands in job_stat itself, while base_stat keeps the job's own figures.
  if ((m.rule_flags & 8) != 0)
    for (int k = 0; k < 5; ++k) m.job_stat[2 + k] = std::min(255, r.g()->memory[k]);
  // The order matches job_stat and the bits of stat_mask: bit 0 is max HP, bit 1 max MP, bits 2 to
  // 6 the five stats.
  int32_t* value[7] = {&m.max_hp, &m.max_mp, &m.stat[0], &m.stat[1], &m.stat[2], &m.stat[3], &m.stat[4]};
  int32_t stat_base[7];
  // stat_base keeps the starting value, so each passive's rate is a percentage of that and rates
  // don't compound.
  for (int b = 0; b < 7; ++b) *value[b] = stat_base[b] = m.job_stat[b];
  const int32_t passives = std::clamp<int32_t>(m.passive_count, 0, 128);
  for (int32_t k = 0; k < passives; ++k) {
    const PASSIVEABILITY_DATA* p = r.passive(m.passive[k]);
    if (p == nullptr) continue;
    for (int b = 0; b < 7; ++b) {
      if ((p->stat_mask >> b & 1) == 0) continue;
      *value[b] = arm::add(*value[b], static_cast<int32_t>(p->stat_add));
      // A nonzero rate adds at least 1: 1 % of 10 MP would round to 0 but gives 1. HP 100 with an
      // add of 3 and a rate of 10 becomes 113.
      if (p->stat_rate != 0)
        *value[b] = arm::add(*value[b], std::max(1, arm::div(arm::mul<int32_t>(p->stat_rate, stat_base[b]), 100)));
    }
  }
  m.attack_total = 0;
  m.equip_attr = 0;
  std::fill(std::begin(m.defence), std::end(m.defence), 0);
  for (int h = 0; h < 2; ++h) {
    m.hand_attack[h] = m.hand_hit[h] = m.hand_element[h] = m.hand_status[h] = m.hand_flags[h] = 0;
    m.hand_item[h] = 0;
    m.hand_kind[h] = 0;
  }
  m.weapon_element = 0;
  std::fill(std::begin(m.armour_element), std::end(m.armour_element), uint16_t{0});
  m.weapon_status = 0;
  m.armour_status = 0;
  m.weapon_flags = 0;
  // Starts from the guard bits left by the passive step; the armour's flags are then ORed on top.
  m.armour_flags = static_cast<int32_t>(m.guard_flags);
  // Stays true until something other than armour or kinds 0, 24 and 25 is equipped; a shield alone
  // therefore doesn't stop a bare-handed attack.
  bool bare = true;
  const int32_t lv = m.level + 1;
  // Holds only ids that resolved to an item, so a null entry means an empty slot in the hand rules
  // below.
  const ITEM_DATA* held[5] = {};
  for (int k = 0; k < 5; ++k) {
    const int32_t n = m.equip[k];
    if (n == 0) continue;
    const ITEM_DATA* it = r.item(n);
    if (it == nullptr) continue;
    held[k] = it;
    const int32_t kind = it->kind;
    if (kind >= 16 && kind <= 23) {
      for (int i = 0; i < 4; ++i) {
        // Power is read as signed here, so a piece may lower defence; negative sums are raised to
        // 0 only after all slots are added.
        m.defence[i] = arm::add<int32_t>(m.defence[i], static_cast<int16_t>(it->power[i]));
        m.armour_element[i] |= it->element_guard[i];
      }
      m.armour_status |= it->status;
      // The flags are sign-extended: 0x8000 sets every bit from 15 up in the 32-bit word.
      m.armour_flags |= static_cast<int16_t>(it->flags);
      if (k < 2) m.hand_kind[k] = static_cast<uint16_t>(kind);
    } else if (kind == 0 || kind == 24 || kind == 25) {
      if (k < 2) m.hand_kind[k] = static_cast<uint16_t>(kind);
    } else if (k < 2) {
      bare = false;
      m.hand_attack[k] = static_cast<uint16_t>(m.hand_attack[k] + it->power[0]);
      m.hand_hit[k] = static_cast<uint16_t>(m.hand_hit[k] + it->power[1]);
      m.hand_status[k] |= it->status;
      m.hand_element[k] |= it->element;
      m.hand_item[k] = static_cast<int16_t>(n);
      m.hand_type[k] = it->type;
      m.hand_flags[k] |= it->flags;
      m.hand_kind[k] = static_cast<uint16_t>(kind);
    } else {
      bare = false;
    }
    // The clamp to 1-255 runs after each item, so slot order can matter: 250 with +10 and then -10
    // gives 255 and then 245, not 250.
    for (int s = 0; s < 5; ++s) m.stat[s] = std::min(255, std::max(1, arm::add<int32_t>(m.stat[s], it->stat_up[s])));
    m.equip_attr |= it->attr;
    const int32_t e = it->effect;
    if (e >= 1 && e <= 31) {
      // Effects 26 and 27 keep the largest value, the others add up: values 5 and 10 give 10 for
      // effect 26 but 15 for effect 3.
      if (e == 26 || e == 27)
        m.effect[e] = std::max<int32_t>(m.effect[e], it->effect_value);
      else
        m.effect[e] = arm::add<int32_t>(m.effect[e], it->effect_value);
    }
  }
  int32_t attacking = 0;
  for (int h = 0; h < 2; ++h) {
    int32_t attack = m.hand_attack[h];
    int32_t hit = m.hand_hit[h];
    bool attacks = false;
    if (m.hand_kind[h] >= 1 && m.hand_kind[h] <= 15) {
      // At level 1 with both stats at 50, a weapon gains 51 / 8 + 2 = 8 attack and 51 / 16 = 3
      // hit.
      attack += arm::div(lv + r.adjust_call(m.stat[0]), 8) + 2;
      hit += arm::div(lv + r.adjust_call(m.stat[1]), 16);
      const ITEM_DATA* self = held[h];
      const ITEM_DATA* other = held[1 - h];
      const bool other_weapon = other != nullptr && other->kind >= 1 && other->kind <= 15;
      // With rule bit 4, two weapons that both carry equip flag 4 have three quarters of their
      // attack each: 28 becomes 21. With rule bit 2, a weapon with equip flag 2 has half as much
      // again, 38 becoming 57, but only if the other hand is empty; a shield there rules it out.
      if ((m.rule_flags & 4) != 0 && other_weapon && self != nullptr && (self->equip_flags & 4) != 0 &&
          (other->equip_flags & 4) != 0)
        attack = arm::div(arm::mul(attack, 3), 4);
      else if ((m.rule_flags & 2) != 0 && other == nullptr && self != nullptr && (self->equip_flags & 2) != 0)
        attack = arm::div(arm::mul(attack, 3), 2);
      attacks = true;
    } else if (!bare) {
      m.hand_item[h] = -1;
    } else if (h == m.main_hand && m.hand_item[h] >= 0) {
      // Bare-handed, only the main hand strikes, with a fixed 80 added to hit: 83 for a stat of 50
      // at level 1.
      m.hand_kind[h] = 0;
      attack = arm::div(lv + r.adjust_call(m.stat[0]), 8) + 2;
      hit = arm::div(lv + r.adjust_call(m.stat[1]), 16) + 80;
      attacks = true;
    }
    // The cast to 16 bits comes before the floor, so a sum above 32767 can turn negative and is
    // then stored as 0.
    m.hand_attack[h] = static_cast<uint16_t>(std::max<int32_t>(0, static_cast<int16_t>(attack)));
    m.hand_hit[h] = static_cast<uint16_t>(std::max<int32_t>(0, static_cast<int16_t>(hit)));
    if (!attacks) continue;
    attacking += 1;
    m.attack_total = arm::add<int32_t>(m.attack_total, m.hand_attack[h]);
    m.weapon_element |= m.hand_element[h];
    m.weapon_status |= m.hand_status[h];
    m.weapon_flags |= static_cast<int16_t>(m.hand_flags[h]);
  }
  // The mean over the attacking hands, while attack_total keeps the sum: 28 and 18 give 23 and 46.
  // With no attacking hand both operands are 0, so arm::div has to accept a zero divisor.
  m.attack = std::max(0, arm::div(m.attack_total, attacking));
  m.attack_total = std::max(0, m.attack_total);
  for (int32_t& d : m.defence) d = std::max(0, d);
  // job_stat was already limited, but passives may have pushed the maximums past the limits again.
  // Current HP and MP are cut to the new maximums and never raised.
  m.max_hp = std::min(rule_hp_limit(), m.max_hp);
  m.max_mp = std::min(rule_mp_limit(), m.max_mp);
  for (int32_t& s : m.stat) s = std::min(255, s);
  m.hp = std::min(m.hp, m.max_hp);
  m.mp = std::min(m.mp, m.max_mp);
  r.on(GameClass_SetMemberUseMagic, m);
}

void job_status(Rebuild& r, MEMBER_STATUS& m, bool reset) {
  GameClass* g = r.g();
  const JOB_DATA* j = r.job(m.job);
  if (j == nullptr) return;
  // Comes first, as the table entry below and the hand formulas in the equipment stage both read
  // the stored level.
  m.level = static_cast<uint8_t>(exp_to_level(g, m));
  const int32_t jl = has_job_levels(*j) ? job_level(m, m.job) : 0;
  int32_t slots = j->slots;
  // The two extra slots of job 1 are added before the rewards, which stop once the count passes 5.
  // So 3 slots at job level 20 become 5 and then 6, while 5 become 7 and gain no more.
  if (m.job == 1 && m.job_level[1] >= 20) slots += 2;
  for (int32_t i = 0; i < jl; ++i)
    if (j->reward_kind[i] == 3 && j->reward_value[i] == 1 && slots <= 5) slots += 1;
  m.slot_count = static_cast<int16_t>(slots);
  if (reset) r.on(GameClass_InitMemberAbilitySlot, m, {1});
  const LevelTable table(g->level_table);
  const LevelEntry e = table.entry(m.level);
  const int32_t bonus[7] = {m.max_hp_up + m.max_hp_up2,
                            m.max_mp_up + m.max_mp_up2,
                            m.stat_up[0],
                            m.stat_up[1],
                            m.stat_up[2],
                            m.stat_up[3],
                            m.stat_up[4]};
  const int32_t column[7] = {e.hp, e.mp, e.stat, e.stat, e.stat, e.stat, e.stat};
  const int32_t rate[7] = {j->hp_rate,      j->mp_rate,      j->stat_rate[0], j->stat_rate[1],
                           j->stat_rate[2], j->stat_rate[3], j->stat_rate[4]};
  const int32_t limit[7] = {rule_hp_limit(), rule_mp_limit(), 255, 255, 255, 255, 255};
  for (int b = 0; b < 7; ++b) {
    // Worked in 1/256 units so that fractions survive until the final shift. HP 300 at rate 150 is
    // 115200; job level 10 adds 10 % for 126720, and a permanent bonus of 8 adds 2048, giving 503.
    // The percentage covers the base only, not the permanent bonus, and base_stat leaves it out.
    const int32_t base = std::max(1, arm::div(arm::mul(arm::mul(column[b], 256), rate[b]), 100));
    const int32_t up = arm::mul(bonus[b], 256);
    const int32_t with_up = arm::add(base, up);
    const int32_t with_job = arm::add(arm::add(base, arm::div(arm::mul(base, jl), 100)), up);
    m.job_stat[b] = std::max(1, std::min(with_job >> 8, limit[b]));
    m.base_stat[b] = std::max(1, std::min(with_up >> 8, limit[b]));
  }
  if (reset) {
    const uint8_t* jobs = reinterpret_cast<const uint8_t*>(&g->job_bits);
    for (int32_t jb = 0; jb < kMemberJobs; ++jb) {
      if (!bit(jobs, jb)) continue;
      const JOB_DATA* other = r.job(jb);
      if (other == nullptr || !has_job_levels(*other)) continue;
      const int32_t reached = job_level(m, jb);
      for (int32_t i = 0; i < reached; ++i) {
        const int32_t kind = other->reward_kind[i];
        const int32_t v = other->reward_value[i];
        if (kind == 2) {
          if (r.on(GameClass_IsMagicLearn_member, m, {static_cast<uint32_t>(v)}) == 0 && v >= 0 && v <= 255)
            set_bit(m.learn_magic, v);
        } else if (kind == 1 && v >= 0 && v <= 127) {
          // Abilities already learned are skipped, so one offered by several jobs is granted once.
          if (ability_learned(g, m, v)) continue;
          set_bit(m.learn_ability, v);
          r.on(GameClass_InitMemberAbilitySlot, m, {0});
          // The nested call passes 0 and so skips this reward block, which keeps the recursion one
          // level deep.
          r.on(GameClass_SetJobStatus, m, {0});
        }
      }
    }
  }
  r.on(GameClass_SetMemberEquipStatus_member, m);
}

}  // namespace

// The whole rebuild; with reset the slots are emptied and the rewards of
// every learned job's reached levels granted again.
GUEST_NAMED(GameClass_SetJobStatus, "GameClass::SetJobStatus(MEMBER_STATUS&, bool)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  // Only the low byte of the argument word carries the bool; the rest is masked off.
  const bool reset = (guest_uint(ctx, 2) & 0xff) != 0;
  Rebuild r(ctx, kPlace);
  job_status(r, m, reset);
}

GUEST_NAMED(GameClass_SetMemberEquipStatus_member, "GameClass::SetMemberEquipStatus(MEMBER_STATUS&)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  Rebuild r(ctx, kPlace);
  equip_status(r, m);
}

GUEST_NAMED(GameClass_SetMemberEquipStatus, "GameClass::SetMemberEquipStatus(int)") {
  MEMBER_STATUS* m = member_of(game_at(ctx), guest_int(ctx, 1));
  if (m == nullptr) return;
  Rebuild r(ctx, kPlace);
  equip_status(r, *m);
}

GUEST_NAMED(GameClass_SetPartyMemberJobStatus, "GameClass::SetPartyMemberJobStatus(int)") {
  const int32_t slot = guest_int(ctx, 1);
  Rebuild r(ctx, kPlace);
  MEMBER_STATUS* m = guest_ptr<MEMBER_STATUS>(r.call(GameClass_GetPartyMemberData, {static_cast<uint32_t>(slot)}));
  // Only an address inside the member array goes on to the rebuild; null or any other address ends
  // here.
  if (m == nullptr || m < r.g()->members || m >= r.g()->members + kMemberRecords) return;
  r.on(GameClass_SetJobStatus, *m, {0});
}

namespace {

void change_job(GuestContext* ctx, GuestCaller caller, MEMBER_STATUS& m, int32_t job, bool unequip) {
  Rebuild r(ctx, caller);
  if (r.job(job) != nullptr) {
    if (unequip)
      for (int k = 0; k < 5; ++k) {
        const int32_t n = m.equip[k];
        if (n == 0) continue;
        const ITEM_DATA* it = r.item(n);
        // Kind 25 stays equipped through a job change.
        if (it != nullptr && it->kind == 25) continue;
        r.call(GameClass_AddItem, {static_cast<uint32_t>(n), 1});
        m.equip[k] = 0;
      }
    // The job is stored before the rebuild, which reads it from the member, and after the
    // unequipping, so the removed gear no longer counts.
    m.job = static_cast<uint8_t>(job);
    r.on(GameClass_SetJobStatus, m, {1});
  }
  // True is returned even when the job is outside the table and nothing changed, so the result
  // doesn't tell a caller whether the job was switched.
  guest_return_bool(ctx, true);
}

}  // namespace

GUEST_NAMED(GameClass_ChangeJob_unequip, "GameClass::ChangeJob(MEMBER_STATUS&, int, bool)") {
  change_job(ctx, kPlace, *member_arg(ctx), guest_int(ctx, 2), (guest_uint(ctx, 3) & 0xff) != 0);
}

GUEST_NAMED(GameClass_ChangeJob, "GameClass::ChangeJob(MEMBER_STATUS&, int)") {
  change_job(ctx, kPlace, *member_arg(ctx), guest_int(ctx, 2), true);
}

// Column p of level-table entry L: 0 HP, 1 MP, 2 the stat, 3 EXP; 0 for
// another column or an entry outside the table.
GUEST_NAMED(GameClass_GetLvParam, "GameClass::GetLvParam(int, int)") {
  const LevelTable table(game_at(ctx)->level_table);
  const int32_t level = guest_int(ctx, 1);
  const int32_t p = guest_int(ctx, 2);
  int32_t v = 0;
  if (level >= 0 && level < table.count()) {
    const LevelEntry e = table.entry(level);
    v = p == 0 ? e.hp : p == 1 ? e.mp : p == 2 ? e.stat : p == 3 ? static_cast<int32_t>(e.exp) : 0;
  }
  guest_return_int(ctx, v);
}

GUEST_NAMED(GameClass_CalcParamLimitAdjust, "GameClass::CalcParamLimitAdjust(int)") {
  guest_return_int(ctx, adjust(guest_int(ctx, 1)));
}

GUEST_NAMED(GameClass_CalcViewAtc, "GameClass::CalcViewAtc(MEMBER_STATUS&)") {
  const MEMBER_STATUS& m = *member_arg(ctx);
  Rebuild r(ctx, kPlace);
  // Uses attack_total, the sum over both hands, as the last equipment stage left it. Level index
  // 10, total 40 and a stat of 120 give 11 / 4 + 40 + 110 + 3 = 155.
  const int32_t a = r.adjust_call(m.stat[0]);
  guest_return_int(ctx, arm::add(arm::add(arm::div(m.level + 1, 4), m.attack_total), a) + 3);
}

GUEST_NAMED(GameClass_GetExpToLv_member, "GameClass::GetExpToLv(MEMBER_STATUS&)") {
  guest_return_int(ctx, exp_to_level(game_at(ctx), *member_arg(ctx)));
}

GUEST_NAMED(GameClass_GetExpToLv, "GameClass::GetExpToLv(int)") {
  GameClass* g = game_at(ctx);
  const uint32_t id = guest_uint(ctx, 1);
  // The unsigned comparison turns a negative id into a huge one, so it also returns 0, the same
  // value as the lowest level.
  guest_return_int(ctx, id < static_cast<uint32_t>(kMemberRecords) ? exp_to_level(g, g->members[id]) : 0);
}

// The battle commands: each linked command of the abilities in effect, in
// their order, then 2, 3 and 4; 64 at most.
GUEST_NAMED(GameClass_SetMemberCommand, "GameClass::SetMemberCommand(MEMBER_STATUS&)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  Rebuild r(ctx, kPlace);
  m.command_count = 0;
  std::fill(std::begin(m.command), std::end(m.command), uint16_t{0});
  // Once the list is full, further commands are dropped silently; the fixed ones come last and
  // would be the first to go.
  auto append = [&](uint16_t c) {
    if (m.command_count < kCommandMax) m.command[m.command_count++] = c;
  };
  const int32_t passives = std::clamp<int32_t>(m.passive_count, 0, 128);
  for (int32_t k = 0; k < passives; ++k) {
    const PASSIVEABILITY_DATA* p = r.passive(m.passive[k]);
    if (p != nullptr && p->command != 0) append(p->command);
  }
  // Duplicates are kept: an ability linked to command 2 yields 2, 2, 3, 4.
  for (uint16_t c : {2, 3, 4}) append(c);
}

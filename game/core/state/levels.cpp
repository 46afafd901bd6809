// Growth outside battle: levels and EXP under the level cap, HP and MP and
// their permanent bonuses, JP, AP with job levels and their rewards, the
// party's learned jobs, the memory counters, and two small arithmetic helpers.
//
// Bad input (saves, scripts and the master data): member ids outside 0-23 and
// party slots outside 0-7 or empty do nothing; job levels used as indices are
// taken within 0-20 and a job id beyond the 20 job-level entries has none;
// SetLV and AddExp stay inside the level table (a short table caps the
// level); job ids outside 0-19 and memory counters outside 0-4 do nothing
// (GetMemory and IsLearnJob answer 0); rewards stop at the temporary list's
// 640 entries; GetSin of an angle below -256 is 0. AP never raises a job
// past a level whose AP entry is 0 or less.
#include <algorithm>

#include "game/core/state/abilities.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/level_table.h"
#include "game/core/state/levels.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/core/state/member_rules.h"
#include "game/core/state/party.guest.h"
#include "game/core/state/state_provider.h"
#include "game/core/state/temp_list.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_hooks.h"
#include "runtime/guest_named.h"
#include "runtime/rule_limits.h"

using namespace member_rules;

namespace {

constexpr int32_t kTempListMax = 640;
constexpr uint64_t kSetLvCapSite = 0x40;   // SetLV: the new level index in x0
constexpr uint64_t kAddExpCapSite = 0xb8;  // AddExp: new EXP in x0, its ceiling in x1
constexpr int32_t kMemoryCounters = 5;

MEMBER_STATUS* slot_member(RuleCalls& r, int32_t slot) {
  MEMBER_STATUS* m = guest_ptr<MEMBER_STATUS>(r.call(GameClass_GetPartyMemberData, {static_cast<uint32_t>(slot)}));
  return m != nullptr && m >= r.g()->members && m < r.g()->members + kMemberRecords ? m : nullptr;
}

uint8_t* job_set(GameClass* g) { return reinterpret_cast<uint8_t*>(&g->job_bits); }
bool job_index(int32_t j) { return static_cast<uint32_t>(j) < static_cast<uint32_t>(kMemberJobs); }
bool has_job_levels(const JOB_DATA& j) { return (j.flags & 1) != 0; }
int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(v, hi)); }

// A reward in the temporary list: one entry, its value the id and its
// 16-bit icon the kind (what the battle's learned messages read).
void list_reward(GameClass* g, int32_t kind, int32_t value) {
  if (g->temp_count < 0 || g->temp_count >= kTempListMax) return;
  g->temp_entries[g->temp_count] = value;
  g->temp_icons[g->temp_count] = static_cast<int16_t>(kind);
  g->temp_count += 1;
}

void grant_reward(RuleCalls& r, MEMBER_STATUS& m, const JOB_DATA& j, int32_t level) {
  const int32_t kind = j.reward_kind[level];
  const int32_t v = j.reward_value[level];
  if (kind == 1) {
    if (v >= 0 && v <= 127 && ability_learned(r.g(), m, v)) return;
    list_reward(r.g(), 1, v);
    if (v < 0 || v > 127) return;
    set_bit(m.learn_ability, v, true);
    r.on(GameClass_InitMemberAbilitySlot, m, {0});
    r.on(GameClass_SetJobStatus, m, {0});
  } else if (kind == 2) {
    if (r.on(GameClass_IsMagicLearn_member, m, {static_cast<uint32_t>(v)}) != 0) return;
    list_reward(r.g(), 2, v);
    if (v >= 0 && v <= 255) set_bit(m.learn_magic, v, true);
  } else if (kind == 3) {
    list_reward(r.g(), 3, v);
  }
}

bool add_ap(RuleCalls& r, MEMBER_STATUS& m, int32_t ap) {
  const int32_t job = m.job;
  const JOB_DATA* j = r.job(job);
  if (j == nullptr || !has_job_levels(*j) || !job_index(job)) return false;
  int32_t level = clamp(m.job_level[job], 0, kJobLevels);
  if (level < kJobLevels && j->ap_table[level] <= 0) return false;
  r.call(GameClass_InitTempList);
  m.job_ap[job] = static_cast<uint16_t>(m.job_ap[job] + ap);
  auto at_cap = [&] { return level >= kJobLevels || level >= m.job_level_max[job]; };
  if (at_cap()) {
    m.job_ap[job] = 0;
    return false;
  }
  bool gained = false;
  for (;;) {
    const int32_t need = j->ap_table[level];
    const int32_t have = static_cast<int16_t>(m.job_ap[job]);
    // An entry of 0 or less: the job cannot rise from this level.
    if (need <= 0) return gained;
    if (have < need) return gained;
    grant_reward(r, m, *j, level);
    m.job_level[job] = static_cast<int8_t>(level + 1);
    m.job_ap[job] = static_cast<uint16_t>(m.job_ap[job] - need);
    r.on(GameClass_SetJobStatus, m, {0});
    level += 1;
    if (at_cap()) {
      m.job_ap[job] = 0;
      return true;
    }
    gained = true;
  }
}

}  // namespace

// The level lv of a member: its EXP becomes the least of that level, then
// the member is rebuilt.
GUEST_NAMED(GameClass_SetLV, "GameClass::SetLV(int, int)") {
  RuleCalls r(ctx, kPlace);
  MEMBER_STATUS* m = member_of(r.g(), guest_int(ctx, 1));
  if (m == nullptr) return;
  int32_t v = arm::sub(guest_int(ctx, 2), 1);
  if (v != m->level) {
    v = std::max(0, v);
    guest_set_pointer(ctx, 0, static_cast<uint32_t>(v));
    HOOK_OBSERVE(ctx, tweak_level_hook, guest_named_site(kPlace, kSetLvCapSite));
    v = guest_int(ctx, 0);
    const LevelTable table(r.g()->level_table);
    v = clamp(v, 0, std::min(table.count() - 1, 255));
    m->level = static_cast<uint8_t>(v);
    m->exp = table.exp(v);
  }
  r.on(GameClass_SetJobStatus, *m, {0});
  m->hp = std::min(m->hp, m->max_hp);
  m->mp = std::min(m->mp, m->max_mp);
}

// Empties the temporary list; true when the member's EXP reaches a higher
// level, which the rebuild then stores.
GUEST_NAMED(GameClass_LevelUp, "GameClass::LevelUp(int)") {
  RuleCalls r(ctx, kPlace);
  r.call(GameClass_InitTempList);
  MEMBER_STATUS* m = slot_member(r, guest_int(ctx, 1));
  bool up = false;
  if (m != nullptr) {
    const int32_t n = static_cast<int32_t>(r.call(GameClass_GetExpToLv, {static_cast<uint32_t>(m->id)}));
    if (n > m->level) {
      r.on(GameClass_SetJobStatus, *m, {0});
      up = true;
    }
  }
  guest_return_bool(ctx, up);
}

// EXP within 0 and the cap level's EXP; the level is not changed here.
GUEST_NAMED(GameClass_AddExp, "GameClass::AddExp(int, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(22, 24, 25));
  RuleCalls r(ctx, kPlace);
  const int32_t slot = guest_int(ctx, 1);
  const int32_t amount = guest_int(ctx, 2);
  MEMBER_STATUS* m = slot_member(r, slot);
  if (m == nullptr) return;
  const LevelTable table(r.g()->level_table);
  const int32_t cap = std::min(std::max(rule_highest_level_index(), 0), std::max(table.count() - 1, 0));
  const int32_t e = std::max(0, arm::add(static_cast<int32_t>(m->exp), amount));
  guest_set_pointer(ctx, 0, static_cast<uint32_t>(e));
  guest_set_pointer(ctx, 1, table.exp(cap));
  ctx->x[22] = guest_addr(r.g()) + offsetof(GameClass, level_table);
  ctx->x[24] = guest_addr(m);
  ctx->x[25] = static_cast<uint32_t>(slot);
  HOOK_OBSERVE(ctx, tweak_level_hook, guest_named_site(kPlace, kAddExpCapSite));
  const int32_t exp = guest_int(ctx, 0);
  const int32_t limit = guest_int(ctx, 1);
  m->exp = static_cast<uint32_t>(std::min(exp, limit));
}

GUEST_NAMED(GameClass_AddHitPoint, "GameClass::AddHitPoint(int, int)") {
  RuleCalls r(ctx, kPlace);
  if (MEMBER_STATUS* m = slot_member(r, guest_int(ctx, 1)))
    m->hp = std::min(std::max(arm::add(m->hp, guest_int(ctx, 2)), 0), m->max_hp);
}

GUEST_NAMED(GameClass_AddMagicPoint, "GameClass::AddMagicPoint(int, int)") {
  RuleCalls r(ctx, kPlace);
  if (MEMBER_STATUS* m = slot_member(r, guest_int(ctx, 1)))
    m->mp = std::min(std::max(arm::add(m->mp, guest_int(ctx, 2)), 0), m->max_mp);
}

GUEST_NAMED(GameClass_AddMaxHitPoint, "GameClass::AddMaxHitPoint(int, int)") {
  RuleCalls r(ctx, kPlace);
  if (MEMBER_STATUS* m = slot_member(r, guest_int(ctx, 1))) {
    m->max_hp_up = static_cast<int16_t>(clamp(arm::add<int32_t>(m->max_hp_up, guest_int(ctx, 2)), 0, 9999));
    r.on(GameClass_SetJobStatus, *m, {0});
  }
}

GUEST_NAMED(GameClass_AddMaxMagicPoint, "GameClass::AddMaxMagicPoint(int, int)") {
  RuleCalls r(ctx, kPlace);
  if (MEMBER_STATUS* m = slot_member(r, guest_int(ctx, 1))) {
    m->max_mp_up = static_cast<int16_t>(clamp(arm::add<int32_t>(m->max_mp_up, guest_int(ctx, 2)), 0, 999));
    r.on(GameClass_SetJobStatus, *m, {0});
  }
}

// All 24 records, joined or not.
GUEST_NAMED(GameClass_RecoverAllMember, "GameClass::RecoverAllMember()") {
  for (MEMBER_STATUS& m : game_at(ctx)->members) {
    m.hp = m.max_hp;
    m.mp = m.max_mp;
    m.condition = 0;
  }
}

GUEST_NAMED(GameClass_AddJp, "GameClass::AddJp(int, int)") {
  MEMBER_STATUS* m = member_of(game_at(ctx), guest_int(ctx, 1));
  if (m != nullptr && (m->job_flags & 1) != 0) m->jp = clamp(arm::add(m->jp, guest_int(ctx, 2)), 0, 255);
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_IsMemberAddApEnable, "GameClass::IsMemberAddApEnable(MEMBER_STATUS&)") {
  const MEMBER_STATUS& m = *member_arg(ctx);
  RuleCalls r(ctx, kPlace);
  const JOB_DATA* j = r.job(m.job);
  bool enable = false;
  if (j != nullptr && has_job_levels(*j) && job_index(m.job)) {
    const int32_t level = m.job_level[m.job];
    enable = level >= 0 && level <= 19 && level < m.job_level_max[m.job] && j->ap_table[level] > 0;
  }
  guest_return_bool(ctx, enable);
}

// AP toward the current job's next levels, each level's reward granted and
// listed in the temporary list; true when a level was gained.
GUEST_NAMED(GameClass_AddAp, "GameClass::AddAp(int, int)") {
  RuleCalls r(ctx, kPlace);
  MEMBER_STATUS* m = slot_member(r, guest_int(ctx, 1));
  const int32_t ap = guest_int(ctx, 2);
  guest_return_bool(ctx, m != nullptr && add_ap(r, *m, ap));
}

// Every job with job levels open to the member at level 20; jobs beyond the
// 20 job-level entries are passed over.
GUEST_NAMED(GameClass_IsJobAllMaster, "GameClass::IsJobAllMaster(MEMBER_STATUS&)") {
  const MEMBER_STATUS& m = *member_arg(ctx);
  RuleCalls r(ctx, kPlace);
  bool master = (m.job_flags & 1) != 0;
  for (int32_t job = 0; master && job < r.g()->job_count && job < kMemberJobs; ++job) {
    const JOB_DATA* j = r.job(job);
    if (j == nullptr || !has_job_levels(*j) || (j->member_mask & m.job_mask) == 0) continue;
    master = m.job_level[job] >= 20;
  }
  guest_return_bool(ctx, master);
}

GUEST_NAMED(GameClass_LearnJob, "GameClass::LearnJob(int)") {
  const int32_t j = guest_int(ctx, 1);
  if (job_index(j)) set_bit(job_set(game_at(ctx)), j, true);
}

GUEST_NAMED(GameClass_IsLearnJob, "GameClass::IsLearnJob(int)") {
  const int32_t j = guest_int(ctx, 1);
  guest_return_bool(ctx, job_index(j) && bit(job_set(game_at(ctx)), j));
}

GUEST_NAMED(GameClass_ForgetJob, "GameClass::ForgetJob(int)") {
  const int32_t j = guest_int(ctx, 1);
  if (job_index(j)) set_bit(job_set(game_at(ctx)), j, false);
}

GUEST_NAMED(GameClass_CheckMemory, "GameClass::CheckMemory(int)") {
  const uint32_t i = guest_uint(ctx, 1);
  guest_return_bool(ctx, i < kMemoryCounters && game_at(ctx)->memory[i] < 255);
}

GUEST_NAMED(GameClass_SetMemory, "GameClass::SetMemory(int, int)") {
  const uint32_t i = guest_uint(ctx, 1);
  int32_t* memory = game_at(ctx)->memory;
  if (i < kMemoryCounters) memory[i] = clamp(arm::add(memory[i], guest_int(ctx, 2)), 10, 255);
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_GetMemory, "GameClass::GetMemory(int)") {
  const uint32_t i = guest_uint(ctx, 1);
  guest_return_int(ctx, i < kMemoryCounters ? game_at(ctx)->memory[i] : 0);
}

// The height at step t of a jump of peak h over n steps; -1 when n is 0.
GUEST_NAMED(GameClass_GetParabolaY, "GameClass::GetParabolaY(int, int, int)") {
  const int32_t h = guest_int(ctx, 1);
  const int32_t t = guest_int(ctx, 2);
  const int32_t n = guest_int(ctx, 3);
  if (n == 0) {
    guest_return_int(ctx, -1);
    return;
  }
  const int32_t a = arm::mul(arm::mul(4, h), t);
  guest_return_int(ctx, arm::div(arm::sub(a, arm::div(arm::mul(a, t), n)), n));
}

// The sine of a / 256 of a turn from the quarter-wave table.
GUEST_NAMED(GameClass_GetSin, "GameClass::GetSin(int)") {
  int32_t r = arm::rem(arm::add(guest_int(ctx, 1), 256), 256);
  const bool negative = r > 128;
  if (negative) r -= 128;
  const int32_t i = r <= 64 ? r : 128 - r;
  int32_t v = 0;
  if (i >= 0 && i <= 64) v = guest_read<int16_t>(state_role(StateRole::kSineTable) + 2 * static_cast<uint64_t>(i));
  guest_return_int(ctx, negative ? -v : v);
}

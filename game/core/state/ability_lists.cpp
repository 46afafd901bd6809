// The lists of the ability and command menus: the abilities a member may set
// into its slots (with their sort orders), and the command abilities it can
// use, each marked whether an ability in effect opens it.
//
// Bad input (the master data gives the ids): ability and command ids outside
// their tables are passed over; the command list stops at the command table's
// size and at the 640 sort keys; an unallocated command list is left alone.
#include <algorithm>

#include "game/core/state/ability_lists.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/core/state/member_rules.h"

using namespace member_rules;

namespace {

constexpr int32_t kSelectMax = 128;
constexpr int32_t kSortKeys = 640;
constexpr int32_t kJobs = 20;

MEMBER_STATUS& learner(GameClass* g, MEMBER_STATUS& m) {
  MEMBER_STATUS* who = member_of(g, m.id);
  return who != nullptr ? *who : m;
}

bool menu_excluded(const PASSIVEABILITY_DATA& p) { return (p.attr & 0x0C) != 0; }

int32_t job_learn_index(RuleCalls& r, int32_t job, int32_t a, int32_t group) {
  const JOB_DATA* j = r.job(job);
  if (j == nullptr) return -1;
  for (int32_t k = 0; k < kJobLevels; ++k) {
    if (j->reward_kind[k] != 1) continue;
    const int32_t v = j->reward_value[k];
    const PASSIVEABILITY_DATA* p = r.passive(v);
    if (p == nullptr) continue;
    if (p->group == 0 ? v == a : p->group == group) return k;
  }
  return -1;
}

// The magic categories of the commands linked to the abilities in effect
// (innate and slotted) that carry magic levels.
uint32_t set_categories(RuleCalls& r, const MEMBER_STATUS& m) {
  uint32_t mask = 0;
  auto add = [&](int32_t a) {
    if (a < 1) return;
    const PASSIVEABILITY_DATA* p = r.passive(a);
    if (p == nullptr || p->command == 0 || p->magic_level == 0) return;
    if (const COMMANDABILITY_DATA* c = r.command(p->command)) mask |= c->magic_category;
  };
  const int32_t innate = std::clamp<int32_t>(m.innate_count, 0, 6);
  for (int32_t k = 0; k < innate; ++k) add(m.innate[k]);
  const int32_t slots = std::clamp<int32_t>(m.slot_count, 0, 6);
  for (int32_t k = 0; k < slots; ++k) add(m.slot[k]);
  return mask;
}

}  // namespace

// The learned abilities 3..127 that the menus show, one per group at its best
// rank as they are met; with commandOnly only those linked to a command.
GUEST_NAMED(GameClass_CreateMemberSelectAbilityList, "GameClass::CreateMemberSelectAbilityList(MEMBER_STATUS&, bool)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  const bool command_only = (guest_uint(ctx, 2) & 0xff) != 0;
  RuleCalls r(ctx, kPlace);
  GameClass* g = r.g();
  MEMBER_STATUS& who = learner(g, m);
  g->select_ability_count = 0;
  std::fill(std::begin(g->select_ability_ids), std::end(g->select_ability_ids), 0);
  const int32_t count = g->passive_ability_count;
  if (count < 4) return;
  for (int32_t i = 3; i < count && i < kLearnedAbilities; ++i) {
    if (!ability_learned(g, who, i)) continue;
    const PASSIVEABILITY_DATA* p = r.passive(i);
    if (p == nullptr || menu_excluded(*p)) continue;
    bool ended = false;
    if (p->group != 0) {
      for (int32_t k = 0; k < g->select_ability_count && !ended; ++k) {
        const int32_t e = g->select_ability_ids[k];
        if (e == i) {
          ended = true;
          break;
        }
        const PASSIVEABILITY_DATA* q = r.passive(e);
        if (q != nullptr && q->group == p->group && q->rank < p->rank) {
          g->select_ability_ids[k] = i;
          ended = true;
        }
      }
    }
    if (ended || (command_only && p->command == 0) || g->select_ability_count >= kSelectMax) continue;
    g->select_ability_ids[g->select_ability_count++] = i;
  }
}

// Sort keys by mode: 0 the teaching job, 1 kind and menu order, 2 size first,
// 3 and above both, sharing bits; then QuickSort ascending.
GUEST_NAMED(GameClass_SortMemberSelectAbilityList, "GameClass::SortMemberSelectAbilityList(MEMBER_STATUS&, int)") {
  const int32_t mode = guest_int(ctx, 2);
  RuleCalls r(ctx, kPlace);
  GameClass* g = r.g();
  const int32_t n = std::clamp(g->select_ability_count, 0, kSelectMax);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t a = g->select_ability_ids[k];
    uint32_t key = static_cast<uint32_t>(a + 1) & 0xFFFF;
    const PASSIVEABILITY_DATA* p = r.passive(a);
    if (p != nullptr) {
      if (mode >= 1) key |= (uint32_t{p->menu_order} + 1) << 16 | ((p->menu_kind & 1) != 0 ? 1u << 24 : 1u << 25);
      if (mode >= 2) key |= (uint32_t{p->slot_size} + 1) << 28;
      if (mode == 0 || mode >= 3) {
        uint32_t job_part = 1;
        for (int32_t j = 0; j < kJobs; ++j) {
          const int32_t at = static_cast<int32_t>(
              r.call(GameClass_GetJobLearnAbilityIndex,
                     {static_cast<uint32_t>(j), static_cast<uint32_t>(a), static_cast<uint32_t>(p->group)}));
          if (at >= 0) {
            job_part = static_cast<uint32_t>(j * 21 + at + 1);
            break;
          }
        }
        key |= job_part << 16;
      }
    }
    g->sort_keys[k] = static_cast<int32_t>(key);
  }
  r.call(GameClass_QuickSort, {guest_addr(g->select_ability_ids), 0, static_cast<uint32_t>(n - 1)});
}

GUEST_NAMED(GameClass_GetJobLearnAbilityIndex, "GameClass::GetJobLearnAbilityIndex(int, int, int)") {
  RuleCalls r(ctx, kPlace);
  guest_return_int(ctx, job_learn_index(r, guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3)));
}

// The command abilities open to the member (by a learned linked ability or
// by known magic), sorted by their menu order; active when an ability in
// effect links to them.
GUEST_NAMED(GameClass_CreateMemberMenuCommand, "GameClass::CreateMemberMenuCommand(MEMBER_STATUS&)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  RuleCalls r(ctx, kPlace);
  GameClass* g = r.g();
  int32_t* list = guest_ptr<int32_t>(g->command_list_ids);
  uint8_t* active = guest_ptr<uint8_t>(g->command_list_flags);
  const int32_t commands = std::max(g->command_ability_count, 0);
  if (list == nullptr || active == nullptr) return;
  std::fill(list, list + commands, 0);
  std::fill(active, active + commands, uint8_t{0});
  MEMBER_STATUS& who = learner(g, m);
  const uint32_t set_mask = set_categories(r, m);
  uint32_t learned_mask = set_mask;
  for (int32_t j = 0; j < kLearnedAbilities; ++j) {
    if (!ability_learned(g, who, j)) continue;
    const PASSIVEABILITY_DATA* p = r.passive(j);
    if (p == nullptr || menu_excluded(*p) || p->command == 0) continue;
    if (const COMMANDABILITY_DATA* c = r.command(p->command)) learned_mask |= c->magic_category;
  }
  uint32_t magic_mask = 0;
  for (int32_t magic = 0; magic < g->magic_count; ++magic) {
    const MGC_DATA* mg = r.magic(magic);
    if (mg == nullptr || mg->category >= 32) continue;
    if (r.call(GameClass_IsMagicLearn_member, {guest_addr(&who), static_cast<uint32_t>(magic)}) & 0xff)
      magic_mask |= 1u << mg->category;
  }
  int32_t n = 0;
  for (int32_t c = 0; c < commands && n < kSortKeys; ++c) {
    const COMMANDABILITY_DATA* cmd = r.command(c);
    if (cmd == nullptr || (cmd->flags & 1) == 0) continue;
    if (cmd->member_mask != 0 && (cmd->member_mask & m.job_mask) == 0) continue;
    const uint32_t cat = cmd->magic_category;
    if (!(((cmd->flags & 2) != 0 && (cat & learned_mask) != 0) || ((cmd->flags & 4) != 0 && (cat & magic_mask) != 0)))
      continue;
    if ((cat & set_mask) != 0) active[c] = 1;
    list[n] = c;
    g->sort_keys[n] = cmd->order;
    n += 1;
  }
  r.call(GameClass_QuickSort, {guest_addr(list), 0, static_cast<uint32_t>(n - 1)});
  g->command_list_count = n;
}

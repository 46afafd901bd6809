// The member record's reset and the party sets: eight slots of member ids
// per set, -1 an empty slot, the set in use chosen by party_set.
#include <cstring>

#include "game/core/state/party.guest.h"
#include "game/core/top/game_class.h"
#include "runtime/arith.h"

namespace {

GameClass* game_at(GuestContext* ctx) { return guest_ptr<GameClass>(guest_pointer(ctx, 0)); }
int32_t* current_set(GameClass* g) { return g->party_ids[g->party_set]; }

}  // namespace

// Clears the member's equipment, learned bits, job levels and points, its
// current values and the derived figures; keeps its identity, EXP, bonuses,
// model fields, ability slots and the per-hand values.
GUEST_NAMED(MEMBER_STATUS_Init, "MEMBER_STATUS::Init()") {
  MEMBER_STATUS& m = *guest_ptr<MEMBER_STATUS>(guest_pointer(ctx, 0));
  m.max_hp_up2 = 0;
  m.max_mp_up2 = 0;
  std::memset(m.stat_up, 0, sizeof(m.stat_up));
  std::memset(m.equip, 0, sizeof(m.equip));
  m.equip_lock = 0;
  std::memset(m.learn_magic, 0, sizeof(m.learn_magic));
  std::memset(m.learn_ability, 0, sizeof(m.learn_ability));
  m.jp = 0;
  std::memset(m.job_level, 0, sizeof(m.job_level));
  std::memset(m.job_level_max, 0, sizeof(m.job_level_max));
  std::memset(m.job_ap, 0, sizeof(m.job_ap));
  m.level = 0;
  m.hp = 0;
  m.mp = 0;
  m.condition = 0;
  m.guard_flags = 0;
  m.equip_kinds = 0;
  m.rule_flags = 0;
  m.passive_attr = 0;
  m.battle_mark = 0;
  std::memset(m.effect, 0, sizeof(m.effect));
  std::memset(m.job_stat, 0, sizeof(m.job_stat));
  m.max_hp = 0;
  m.max_mp = 0;
  std::memset(m.stat, 0, sizeof(m.stat));
  m.attack_total = 0;
  m.attack = 0;
  std::memset(m.defence, 0, sizeof(m.defence));
  m.battle_command = 0xFFFF;
  m.battle_target = -1;
  std::memset(m.cursor_memory, 0, 8 * sizeof(m.cursor_memory[0]));
}

GUEST_NAMED(GameClass_GetPartyMemberID, "GameClass::GetPartyMemberID(int)") {
  GameClass* g = game_at(ctx);
  guest_return_int(ctx, current_set(g)[guest_int(ctx, 1)]);
}

GUEST_NAMED(GameClass_SetPartyMemberID, "GameClass::SetPartyMemberID(int, int)") {
  GameClass* g = game_at(ctx);
  current_set(g)[guest_int(ctx, 1)] = guest_int(ctx, 2);
}

GUEST_NAMED(GameClass_GetPartyMemberIDList, "GameClass::GetPartyMemberIDList()") {
  guest_return_pointer(ctx, guest_addr(current_set(game_at(ctx))));
}

// Null for a slot outside 0-7 and for an empty slot.
GUEST_NAMED(GameClass_GetPartyMemberData, "GameClass::GetPartyMemberData(int)") {
  GameClass* g = game_at(ctx);
  const uint32_t slot = guest_uint(ctx, 1);
  uint64_t record = 0;
  if (slot < 8) {
    const int32_t id = current_set(g)[slot];
    if (id != -1)
      record = guest_addr(&g->members[0]) + static_cast<uint64_t>(static_cast<int64_t>(id)) * sizeof(MEMBER_STATUS);
  }
  guest_return_pointer(ctx, record);
}

// The lowest slot holding the id, -1 when none.
GUEST_NAMED(GameClass_GetMemberNo, "GameClass::GetMemberNo(int)") {
  GameClass* g = game_at(ctx);
  const int32_t id = guest_int(ctx, 1);
  int32_t found = -1;
  for (int32_t k = 0; k < 8 && found < 0; ++k)
    if (current_set(g)[k] == id) found = k;
  guest_return_int(ctx, found);
}

GUEST_NAMED(GameClass_GetMemberNum, "GameClass::GetMemberNum()") {
  GameClass* g = game_at(ctx);
  int32_t n = 0;
  for (int32_t k = 0; k < 8; ++k)
    if (current_set(g)[k] != -1) ++n;
  guest_return_int(ctx, n);
}

// The first occupied slot from (slot + 8) mod 8 on, stepping by step, in
// eight probes; after eight empty probes the position the steps reached.
GUEST_NAMED(GameClass_GetNextMemberPos, "GameClass::GetNextMemberPos(int, int)") {
  GameClass* g = game_at(ctx);
  const int32_t step = guest_int(ctx, 2);
  int32_t p = arm::rem(arm::add(guest_int(ctx, 1), 8), 8);
  for (int32_t probe = 0; probe < 8; ++probe) {
    if (current_set(g)[p] != -1) {
      guest_return_int(ctx, p);
      return;
    }
    p = arm::rem(arm::add(arm::add(p, step), 8), 8);
  }
  guest_return_int(ctx, p);
}

GUEST_NAMED(GameClass_AlwaysEnable, "GameClass::AlwaysEnable()") { guest_return_bool(ctx, true); }

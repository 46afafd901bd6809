// What the physical damage and the physical attack share: the member terms
// of a battler (0 without a member record), the weapon flags of an item id
// (0 without an item record), the race multiplier, GameClass::Rand and the
// HP damage limit.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/battle/battlers.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

namespace physical {

inline const MEMBER_STATUS* member_of(const BTLACT* b) {
  return b->member != 0 ? guest_ptr<const MEMBER_STATUS>(b->member) : nullptr;
}
// Entry k of the member's battle values; 0 without a member record.
inline int32_t member_value(const BTLACT* b, int k) {
  const MEMBER_STATUS* m = member_of(b);
  return m != nullptr ? m->effect[k] : 0;
}

// The item's flags (+38); 0 for an id without an item record.
inline uint32_t item_flags(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  const uint64_t item =
      engine::call_args(frame, ctx, GameClass_GetItemData, {game_address(), static_cast<uint32_t>(id)});
  return item != 0 ? guest_ptr<ITEM_DATA>(item)->equip_flags : 0u;
}

inline int32_t rand_of(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  return static_cast<int32_t>(
      engine::call_args(frame, ctx, GameClass_Rand, {game_address(), static_cast<uint32_t>(n)}));
}

// 24 against a race of the killer bits, else 16; halved when the target
// resists them.
inline int32_t killer_point(BTLACT* t, uint32_t killer) {
  int32_t r = (battlers::uword_at(t, kBtlRaces) & killer) != 0 ? 24 : 16;
  if ((battlers::uword_at(t, kBtlKillerResist) & killer) != 0) r = arm::shr(r, 1);
  return r;
}

constexpr int64_t kHpLimit = 9999, kHpLiftedLimit = 99999;

// The HP damage limit on a change v (taken whole, so that a sum past 32
// bits keeps its sign): |v| at most 9999, or with the limit lifted
// 9999 + (|v| - 9999) / 2 at most 99999; the sign kept.
inline int32_t limit_hp(int64_t v, bool lifted) {
  int64_t m = v < 0 ? -v : v;
  if (!lifted)
    m = std::min(m, kHpLimit);
  else if (m > kHpLimit)
    m = std::min(kHpLimit + (m - kHpLimit) / 2, kHpLiftedLimit);
  return static_cast<int32_t>(v < 0 ? -m : m);
}

// The working target list cleared, then built from the chosen targets, a
// covered or redirected target (word 3 bit 2) replaced by its substitute (at
// most 13); the count is that of the chosen targets (none below 1).
inline int32_t targets_from_selection(BattleClass* s) {
  using battlers::status3;
  s->work_count = 0;
  for (uint64_t& e : s->work_targets) e = 0;
  if (s->target_count < 1) return 0;
  const int32_t n = std::min(s->target_count, kBattlers);
  for (int32_t i = 0; i < n; ++i) {
    const uint64_t chosen = s->targets[i];
    s->work_targets[i] = chosen != 0 && (status3(guest_ptr<BTLACT>(chosen)) & 0x4u) != 0 ? s->substitutes[i] : chosen;
  }
  s->work_count = n;
  return n;
}

// The working list from the selection; unless btlFlags bit 9, each entry
// records the attacker, its command and its magic.
inline void work_from_selection(BattleClass* s, uint64_t attacker) {
  using battlers::word_at;
  const int32_t n = targets_from_selection(s);
  if (n == 0 || (s->action_word & 0x200u) != 0) return;
  BTLACT* a = guest_ptr<BTLACT>(attacker);
  for (int32_t i = 0; i < n; ++i) {
    if (s->work_targets[i] == 0) continue;
    BTLACT* t = guest_ptr<BTLACT>(s->work_targets[i]);
    guest_write<uint64_t>(guest_addr(t) + kBtlLastAttacker, attacker);
    word_at(t, kBtlAttackerCommand) = word_at(a, kBtlActionCommand);
    word_at(t, kBtlAttackerCommand + 4) = word_at(a, kBtlActionMagic);
  }
}

}  // namespace physical

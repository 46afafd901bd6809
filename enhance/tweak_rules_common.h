// The rule bodies that both games' hooks share, over a binding G of the
// game's records:
//   G::Addr, G::at<T>(Addr, offset), G::put<T>(Addr, offset, value),
//   G::log(format, ...) and the offsets and counts the bodies name
//   (BattleClass, BTLACT, GameClass and MEMBER_STATUS fields).
// Main thread.
#pragma once

#include <cstdint>

#include "enhance/tweak_scale.h"
#include "enhance/tweak_state.h"

namespace tweak_rules_common {

template <class G>
bool party_record(typename G::Addr battle, typename G::Addr battler) {
  const typename G::Addr off = battler - battle;
  return battler >= battle && off >= G::kBattlers && off < G::kBattlers + G::kPartyBattlers * G::kBattlerSize;
}

template <class G>
bool lose_continues(typename G::Addr battle) {
  return (G::template at<uint32_t>(battle, G::kEndFlags) & 0x2u) != 0;
}

template <class G>
unsigned long long offset_in(typename G::Addr battle, typename G::Addr battler) {
  return static_cast<unsigned long long>(battler - battle);
}

// Invincibility at DeadBtlCharacter: a party member's knock-out is blocked
// (HP at least 1, the knock-out statuses cleared). True when blocked.
template <class G>
bool knock_out_blocked(typename G::Addr battle, typename G::Addr b) {
  if (g_tweak.invincible == 0 || battle == 0 || !party_record<G>(battle, b) || lose_continues<G>(battle)) return false;
  G::log("invincible: KO of party +%#llx blocked\n", offset_in<G>(battle, b));
  if (G::template at<int32_t>(b, G::kHp) <= 0) G::template put<int32_t>(b, G::kHp, 1);
  G::template put<uint32_t>(b, G::kStatus, G::template at<uint32_t>(b, G::kStatus) & ~G::kKnockOut);
  return true;
}

// Invincibility at AddSlowlyStone: a party member's gradual petrification
// is removed. True when the game function is to be skipped.
template <class G>
bool slow_stone_removed(typename G::Addr battle, typename G::Addr b) {
  if (g_tweak.invincible == 0 || battle == 0 || !party_record<G>(battle, b) || lose_continues<G>(battle)) return false;
  const uint32_t status = G::template at<uint32_t>(b, G::kStatus);
  if ((status & G::kSlowStone) != 0)
    G::log("invincible: slow petrify of party +%#llx removed\n", offset_in<G>(battle, b));
  G::template put<uint32_t>(b, G::kStatus, status & ~G::kSlowStone);
  G::template put<int32_t>(b, G::kStoneCount, 0);
  return true;
}

// The difficulty at the battle's first hit: every enemy record with a
// maximum HP scaled, HP too.
template <class G>
void scale_enemies(typename G::Addr battle) {
  int count = 0;
  for (int i = G::kPartyBattlers; i < G::kBattlerCount; ++i) {
    const typename G::Addr e = battle + G::kBattlers + G::kBattlerSize * static_cast<typename G::Addr>(i);
    if (G::template at<int32_t>(e, G::kMaxHp) <= 0) continue;
    G::template put<int32_t>(e, G::kMaxHp, tweak_scale_by_difficulty(G::template at<int32_t>(e, G::kMaxHp)));
    G::template put<int32_t>(e, G::kHp, tweak_scale_by_difficulty(G::template at<int32_t>(e, G::kHp)));
    ++count;
  }
  G::log("difficulty: %s, %d enemies' HP x%d%%\n", g_tweak.difficulty == 0 ? "easy" : "hard", count,
         tweak_difficulty_percent());
}

// ---- The settings menu's cheats ------------------------------------------------
// Bad input (the save): a money slot outside the game's does nothing; the
// party walk stops at the first member id outside the game's and takes an
// active party outside its range as none.

template <class G>
bool cheat_allowed(typename G::Addr game) {
  if (G::template at<int32_t>(game, G::kScene) != 3) return false;
  for (auto overlay : G::kOverlays)
    if (G::template at<uint8_t>(game, overlay) != 0) return false;
  for (auto counter : G::kBusyCounters)
    if (G::template at<int32_t>(game, counter) > 0) return false;
  return true;
}

template <class G>
int add_money(typename G::Addr game) {
  const int32_t slot = G::template at<int32_t>(game, G::kMoneySlot);
  if (slot < 0 || slot >= G::kMoneySlots) {
    G::log("cheat: no money slot %d\n", slot);
    return -1;
  }
  const auto field = G::kMoney + 4 * static_cast<typename G::Addr>(slot);
  const int32_t before = G::template at<int32_t>(game, field);
  const int32_t after = tweak_cheat_money(before);
  G::template put<int32_t>(game, field, after);
  G::log("cheat: gil %d -> %d\n", before, after);
  return 1;
}

template <class G>
int refill(typename G::Addr game) {
  using A = typename G::Addr;
  const int32_t party = G::template at<int32_t>(game, G::kPartySet);
  int refilled = 0;
  for (int slot = 0; party >= 0 && party < G::kParties && slot < G::kPartySlots; ++slot) {
    const int32_t id = G::template at<int32_t>(game, G::kPartyIds + 32 * static_cast<A>(party) + 4 * static_cast<A>(slot));
    if (id < 0 || id >= G::kMemberIds) break;
    const A m = game + G::kMembers + G::kMemberSize * static_cast<A>(id);
    if (G::template at<int32_t>(m, G::kMemberHp) > 0)
      G::template put<int32_t>(m, G::kMemberHp, G::template at<int32_t>(m, G::kMemberMaxHp));
    G::template put<int32_t>(m, G::kMemberMp, G::template at<int32_t>(m, G::kMemberMaxMp));
    ++refilled;
  }
  G::log("cheat: refill HP / MP of %d party members\n", refilled);
  return 1;
}

// The cheat of `kind` (nonzero Gold, zero refill) on the game object (0:
// not up): 1 done, 0 refused, -1 without the game object.
template <class G>
int cheat(typename G::Addr game, int kind) {
  if (game == 0) return -1;
  if (!cheat_allowed<G>(game)) {
    G::log("cheat: not now (only on the field with nothing running)\n");
    return 0;
  }
  return kind != 0 ? add_money<G>(game) : refill<G>(game);
}

}  // namespace tweak_rules_common

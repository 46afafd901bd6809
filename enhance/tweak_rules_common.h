// The rule bodies that both games' hooks share, over a binding G of the
// game's records:
//   G::Addr, G::at<T>(Addr, offset), G::put<T>(Addr, offset, value),
//   G::log(format, ...) and the offsets and counts the bodies name
//   (BattleClass, BTLACT, GameClass and MEMBER_STATUS fields).
// Main thread.
#pragma once

#include <cstdint>

#include "enhance/tweak_logs.h"
#include "enhance/tweak_scale.h"
#include "enhance/tweak_speed.h"
#include "enhance/tweak_state.h"

namespace tweak_rules_common {

// BSC_SetParamValue's parameters: the script's max HP, and the one logged
// besides it.
constexpr int32_t kParamMaxHp = 3, kParamLogged = 5;

// The rule hooks' state for a run of the game.
struct RulesState {
  bool scaled = false;  // this battle's enemies scaled by the difficulty
  bool rewards_logged = false;
  bool invincible_off_logged = false;
  int layer_problems = 0;
  int script_problems = 0;
  bool running = false;  // MoveCharaControl re-run for always-run
  // Re-entry, one per group of re-run sites.
  bool in_rewards = false, in_difficulty = false, in_encounter = false, in_run_speed = false, in_layers = false;
};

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

// The pending HP change of `b` that the hit lowered from `before`, scaled by
// the difficulty.
template <class G>
void scale_hit(typename G::Addr battle, typename G::Addr b, int32_t before) {
  int32_t change, scaled, pending;
  if (!tweak_scale_hit(before, G::template at<int32_t>(b, G::kPending), &change, &scaled, &pending)) return;
  G::template put<int32_t>(b, G::kPending, pending);
  if (tweak_log_on(TweakLog::kDiff))
    G::log("difficulty: hit on +%#llx %d -> %d\n", offset_in<G>(battle, b), change, scaled);
}

// An attack under the difficulty: the battle's enemies scaled at its first
// hit (`scaled` the battle's flag), the game's attack run (`run`), then the
// damage between a party member and an enemy scaled, unless losing the
// battle continues the story.
template <class G, class Run>
void attack(typename G::Addr battle, typename G::Addr actor, typename G::Addr target, bool& scaled, Run run) {
  const bool continues = lose_continues<G>(battle);
  if (!scaled) {
    scaled = true;
    if (continues)
      G::log("difficulty: not in this battle (losing continues the story)\n");
    else
      scale_enemies<G>(battle);
  }
  const int32_t target_before = G::template at<int32_t>(target, G::kPending);
  const int32_t actor_before = G::template at<int32_t>(actor, G::kPending);
  run();
  if (continues) return;
  const int32_t target_side = G::template at<int32_t>(target, G::kSide);
  const int32_t actor_side = G::template at<int32_t>(actor, G::kSide);
  if (target_side == 0 && actor_side == 1) scale_hit<G>(battle, target, target_before);
  if (actor != target && actor_side == 0 && target_side == 1) scale_hit<G>(battle, actor, actor_before);
}

// A reward step at the rates: rates above 100 % raise the game's own rates
// while the game function runs (`run`; they come back however it ends),
// rates below 100 % scale down what it adds to the battle's totals. The
// first step of a run is logged with `site` (`logged` the run's flag).
template <class G, class Run>
void rewards(typename G::Addr game, typename G::Addr battle, unsigned long long site, bool& logged, Run run) {
  using A = typename G::Addr;
  const int32_t rates[3] = {g_tweak.exp_rate, g_tweak.gil_rate, g_tweak.ap_rate};
  int32_t own[3], totals[3];
  for (int i = 0; i < 3; ++i) {
    own[i] = G::template at<int32_t>(game, G::kOwnRates + 4 * static_cast<A>(i));
    totals[i] = G::template at<int32_t>(battle, G::kTotals + 4 * static_cast<A>(i));
    if (rates[i] > 100)
      G::template put<int32_t>(game, G::kOwnRates + 4 * static_cast<A>(i), tweak_scale_reward(own[i], rates[i]));
  }
  if (!logged) {
    logged = true;
    G::log("rewards: %#llx with exp %d%% gil %d%% ap %d%% (the game's own rates %d / %d / %d)\n", site, rates[0],
           rates[1], rates[2], own[0], own[1], own[2]);
  }
  {
    struct RestoreRates {
      A game;
      const int32_t* own;
      ~RestoreRates() {
        for (int i = 0; i < 3; ++i) G::template put<int32_t>(game, G::kOwnRates + 4 * static_cast<A>(i), own[i]);
      }
    } restore{game, own};
    run();
  }
  for (int i = 0; i < 3; ++i) {
    const A at = G::kTotals + 4 * static_cast<A>(i);
    G::template put<int32_t>(battle, at, tweak_scale_total(totals[i], G::template at<int32_t>(battle, at), rates[i]));
  }
}

// The battler of the battle script's current context; -1 for a context
// outside the battle's.
template <class G>
int32_t script_battler(typename G::Addr battle) {
  const int32_t index = G::template at<int32_t>(battle, G::kScriptContext);
  if (index < 0 || index >= G::kScriptContexts) return -1;
  return G::template at<int32_t>(battle, G::kContextBattler + G::kContextSize * static_cast<typename G::Addr>(index));
}

// BSC_SetParamValue under the difficulty: the script's max HP for an enemy
// scaled once the battle's enemies are (`scaled`). True with the new value
// in *out.
template <class G>
bool script_max_hp(typename G::Addr battle, int32_t battler, int32_t param, int32_t value, bool scaled, int32_t* out) {
  if (g_tweak.difficulty == 1 || !scaled || param != kParamMaxHp || lose_continues<G>(battle)) return false;
  if (battler < 0 || battler >= G::kBattlerCount) return false;
  const typename G::Addr record = battle + G::kBattlers + G::kBattlerSize * static_cast<typename G::Addr>(battler);
  if (G::template at<int32_t>(record, G::kSide) != 1 || value < 2) return false;
  *out = tweak_scale_by_difficulty(value);
  if (*out != value)
    G::log("difficulty: battle script max HP of enemy %u: %d -> %d\n", static_cast<unsigned>(battler), value, *out);
  return true;
}

// GetReferenceMap's encounter ratio at the encounter rate.
template <class G>
int32_t encounter_ratio(int32_t ratio) {
  const int32_t scaled = tweak_scale_encounter(ratio);
  if (tweak_log_on(TweakLog::kEncounter))
    G::log("encounter: ratio %d -> %d (rate %d%%)\n", ratio, scaled, g_tweak.encounter_rate);
  return scaled;
}

// CalcCharaAnimeSpeed's frame count while running: halved unless below the
// walking frames of the field object (none without the game object).
template <class G>
int32_t run_frames(typename G::Addr game, int32_t speed, int32_t frames) {
  int32_t walk = 0;
  if (game != 0)
    if (const auto field = G::template at<typename G::Addr>(game, G::kFieldObject); field != 0)
      walk = G::template at<uint8_t>(field, G::kWalkFrames);
  const int32_t result = frames < walk ? frames : tweak_run_halve_frames(frames);
  if (tweak_log_on(TweakLog::kRun)) G::log("run: speed %d frames %d -> %d (walk %d)\n", speed, frames, result, walk);
  return result;
}

// The map-layer guard after LoadMapInfo: an array of a layer flagged but not
// loaded is read as empty (its flag cleared); `report(layer, bad)` for each
// such layer, bad[k] for array k. A negative layer count examines none, at
// most 64 are examined.
template <class G, class Report>
void layer_guard(typename G::Addr field, Report report) {
  using A = typename G::Addr;
  const int32_t count = G::template at<int32_t>(field, G::kLayerCount);
  const A layers = G::template at<A>(field, G::kLayers);
  if (layers == 0) return;
  const int n = count < 0 ? 0 : count < 64 ? count : 64;
  for (int i = 0; i < n; ++i) {
    const A layer = layers + G::kLayerSize * static_cast<A>(i);
    bool bad[3] = {};
    for (int k = 0; k < 3; ++k) {
      if (G::template at<uint8_t>(layer, static_cast<A>(k)) == 0 ||
          G::template at<A>(layer, 0x10 + sizeof(A) * static_cast<A>(k)) != 0)
        continue;
      bad[k] = true;
      G::template put<uint8_t>(layer, static_cast<A>(k), 0);
    }
    if (bad[0] || bad[1] || bad[2]) report(i, bad);
  }
}

// Whether one of the field's 64 characters has the event id.
template <class G>
bool character_present(typename G::Addr field, int32_t id) {
  for (int k = 0; k < G::kCharacterCount; ++k)
    if (G::template at<int32_t>(field, G::kCharacters + G::kCharacterSize * static_cast<typename G::Addr>(k)) == id)
      return true;
  return false;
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
    const int32_t id =
        G::template at<int32_t>(game, G::kPartyIds + 32 * static_cast<A>(party) + 4 * static_cast<A>(slot));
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

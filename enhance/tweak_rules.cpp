// The gameplay settings acting on the game at the entries of its battle and
// field functions: invincibility, difficulty, reward and encounter rates,
// always-run, and two guards against damaged map and event data.
//
// Bad input (map and event data): a negative map-layer count examines no
// layer and at most 64 are examined; a battle-script context outside the
// battle's 32 names no battler. Products of rates are 64-bit.
#include "enhance/tweak_rules.h"

#include <algorithm>

#include "enhance/tweak_game.h"
#include "enhance/tweak_rules_common.h"
#include "enhance/tweak_scale.h"
#include "enhance/tweak_script_op.h"
#include "enhance/tweak_speed.h"
#include "enhance/tweak_state.h"
#include "runtime/game_object.h"
#include "runtime/log.h"

using namespace tweak_game;

namespace {

// Each value is the `site` that tweak_rules_hook switches on. For the functions that are re-run it
// is also what rerun calls, so a wrong offset would run another function.
enum Site : uint64_t {
  kDeadBtlCharacter = 0x389d34,
  kAddSlowlyStone = 0x38a760,
  kReflectionDamageOne = 0x3a2904,
  kInitBtlStatus = 0x399ac8,
  kPhysicalAttack = 0x39f1fc,
  kMagicAttack = 0x39fd44,
  kMagicDamage = 0x3a1314,
  kSetParamValue = 0x3ab008,
  kAddEnemyDropData = 0x39c4f8,
  kAddDropExp = 0x39c950,
  kAddDropGold = 0x39c9ac,
  kAddDropAp = 0x39ca08,
  kGetReferenceMap = 0x3cf588,
  kMoveCharaControl = 0x3b780c,
  kCalcCharaAnimeSpeed = 0x3ba3f0,
  kLoadMapInfo = 0x3bb03c,
  kMoveScript = 0x3d292c,
};

using tweak_rules_common::kParamLogged;
using tweak_rules_common::kParamMaxHp;
// Shared by the hooks below. The in_* flags and `running` are handed to rerun and are set while
// the game function runs again, so the hook's second entry returns 0 and lets the body run.
tweak_rules_common::RulesState g_rules;

// ---- Battle -------------------------------------------------------------------

using tweak_rules_common::lose_continues;
using tweak_rules_common::offset_in;
using tweak_rules_common::party_record;

int dead_btl_character(GuestContext* ctx) {
  return tweak_rules_common::knock_out_blocked<Binding>(ctx->x[0], ctx->x[1]) ? 1 : 0;
}

// The skipped function's caller still reads a result from x0, hence the 0 put there before
// returning 1.
int add_slowly_stone(GuestContext* ctx) {
  if (!tweak_rules_common::slow_stone_removed<Binding>(ctx->x[0], ctx->x[1])) return 0;
  ctx->x[0] = 0;
  return 1;
}

// Returns 0 on every path: the game function still runs, and invincibility works by editing the
// pending values in the record before they are applied.
int reflection_damage_one(GuestContext* ctx) {
  const bool damage_log = log_on(Log::kDamage);
  const uint64_t battle = ctx->x[0], b = ctx->x[1];
  if ((g_tweak.invincible == 0 && !damage_log) || battle == 0 || b == 0) return 0;
  // Added in 64 bits, since two int32 values can overflow their own type.
  const int64_t pending = static_cast<int64_t>(at<int32_t>(b, kPending)) + at<int32_t>(b, kPending2);
  const bool party = party_record<Binding>(battle, b);
  const bool continues = lose_continues<Binding>(battle);
  const unsigned long long off = offset_in<Binding>(battle, b);
  if (damage_log && pending != 0)
    log_printf("damage: target +%#llx %s pending %d hp %d/%d lose-continues %d\n", off, party ? "party" : "enemy",
               static_cast<int32_t>(pending), at<int32_t>(b, kHp), at<int32_t>(b, kMaxHp), continues ? 1 : 0);
  if (!party || g_tweak.invincible == 0) return 0;
  const uint32_t adding = (at<uint32_t>(b, kAdding) | at<uint32_t>(b, kAdding2)) & kKnockOut;
  if (continues) {
    // Said once per run, and not before there is something that would have been blocked.
    if ((pending < 0 || adding != 0) && !g_rules.invincible_off_logged) {
      g_rules.invincible_off_logged = true;
      log_printf("invincible: off in this battle (losing continues the story)\n");
    }
    return 0;
  }
  // The sum decides, and then both parts go: -300 with +20 is -280, so both become 0. A sum of 0
  // or more, such as a heal of 50, is left for the game to apply.
  if (pending < 0) {
    put<int32_t>(b, kPending, 0);
    put<int32_t>(b, kPending2, 0);
  }
  const bool instant = (at<uint32_t>(b, kDeathFlags) & kInstantDeath) != 0;
  if (damage_log && (adding != 0 || instant))
    log_printf("invincible: blocked status %#x / instant death %d on +%#llx\n", adding, instant ? 1 : 0, off);
  put<uint32_t>(b, kAdding, at<uint32_t>(b, kAdding) & ~kKnockOut);
  put<uint32_t>(b, kAdding2, at<uint32_t>(b, kAdding2) & ~kKnockOut);
  // Clears bit 0 and keeps the other bits: 0x3 becomes 0x2.
  put<uint8_t>(b, kStatusByte, static_cast<uint8_t>(at<uint8_t>(b, kStatusByte) & ~1u));
  return 0;
}

// Wraps the three attack sites. The game function runs inside the shared attack body through
// rerun, so 1 is returned to keep it from running a second time. A nested attack site finds
// in_difficulty set and returns 0, so a hit of -200 at 150 % ends at -300 and not at -450.
int attack(GuestContext* ctx, uint64_t site) {
  const uint64_t battle = ctx->x[0], actor = ctx->x[1], target = ctx->x[2];
  if (log_on(Log::kDiff) && !g_rules.in_difficulty)
    log_printf("hit: %s on +%#llx\n",
               site == kPhysicalAttack ? "physical"
               : site == kMagicAttack  ? "magic"
                                       : "ability",
               static_cast<unsigned long long>(offset_in<Binding>(battle, target)));
  // Difficulty 1 is the game's own. The null checks stand before the shared body, which reads
  // fields of all three objects.
  if (g_tweak.difficulty == 1 || g_rules.in_difficulty || battle == 0 || actor == 0 || target == 0) return 0;
  tweak_rules_common::attack<Binding>(battle, actor, target, g_rules.scaled,
                                      [&] { rerun(ctx, g_rules.in_difficulty, site); });
  return 1;
}

// Replaces the value argument in register 2 and returns 0, so the game function itself stores the
// scaled number.
int set_param_value(GuestContext* ctx) {
  const uint64_t battle = ctx->x[0];
  if (battle == 0) return 0;
  const int32_t param = guest_int(ctx, 1), value = guest_int(ctx, 2);
  // -1 for a context out of range, which script_max_hp refuses, so the value then stays as the
  // script gave it.
  const int32_t battler = tweak_rules_common::script_battler<Binding>(battle);
  // Logged ahead of the scaling, so the line shows the script's own value.
  if (log_on(Log::kDiff) && (param == kParamLogged || param == kParamMaxHp))
    log_printf("bsc: param %d = %d for battler %d (scaled %d)\n", param, value, battler, g_rules.scaled ? 1 : 0);
  int32_t scaled = 0;
  if (tweak_rules_common::script_max_hp<Binding>(battle, battler, param, value, g_rules.scaled, &scaled))
    guest_set_word(ctx, 2, static_cast<uint32_t>(scaled));
  return 0;
}

// ---- Rewards ------------------------------------------------------------------

int rewards(GuestContext* ctx, uint64_t site) {
  const bool reward_log = log_on(Log::kReward);
  // The drop data function calls the single drop functions. Without the in_rewards test a 200 %
  // rate would be applied again inside, to rates already doubled. With the log on, the steps are
  // wrapped even when no rate is active.
  if (g_rules.in_rewards || (tweak_reward_rates_active() == 0 && !reward_log)) return 0;
  const uint64_t game = guest_game_object(), battle = ctx->x[0];
  if (game == 0 || battle == 0) return 0;
  tweak_rules_common::rewards<Binding>(game, battle, site, g_rules.rewards_logged,
                                       [&] { rerun(ctx, g_rules.in_rewards, site); });
  // Read after the run, so the totals include this step at its final scaling.
  if (reward_log) {
    const int32_t slot = at<int32_t>(game, kMoneySlot);
    // A slot outside the range is logged as money 0 and is not used as an index.
    const int32_t money =
        slot >= 0 && slot < kMoneySlots ? at<int32_t>(game, kMoney + 4 * static_cast<uint64_t>(slot)) : 0;
    log_printf("rewards: after %#llx: battle exp %d gil %d ap %d, money %d\n", static_cast<unsigned long long>(site),
               at<int32_t>(battle, kTotals), at<int32_t>(battle, kTotals + 4), at<int32_t>(battle, kTotals + 8), money);
  }
  return 1;
}

// ---- Field --------------------------------------------------------------------

// Counts a problem met; true for the first of the run.
bool note_problem(int& count) {
  // Stops at INT32_MAX, so the count cannot overflow and come round to 1 again.
  if (count < INT32_MAX) ++count;
  return count == 1;
}

int reference_map(GuestContext* ctx) {
  const bool encounter_log = log_on(Log::kEncounter);
  // Calls with either argument nonzero ask the map something else and keep the game's answer.
  if (guest_int(ctx, 2) != 0 || guest_int(ctx, 3) != 0 || g_rules.in_encounter) return 0;
  if (g_tweak.encounter_rate == 100 && !encounter_log) return 0;
  rerun(ctx, g_rules.in_encounter, kGetReferenceMap);
  // The re-run leaves the game's ratio in register 0, where it is read, scaled and put back as the
  // result.
  guest_return_int(ctx, tweak_rules_common::encounter_ratio<Binding>(guest_int(ctx, 0)));
  return 1;
}

// `running` does two jobs: it stops the second entry from re-running again, and it tells
// chara_anime_speed that it is being called for a character being moved.
int move_chara_control(GuestContext* ctx) {
  if (tweak_run_active() == 0 || g_rules.running) return 0;
  rerun(ctx, g_rules.running, kMoveCharaControl);
  return 1;
}

int chara_anime_speed(GuestContext* ctx) {
  if (!g_rules.running || g_rules.in_run_speed) return 0;
  // Taken before the re-run, as the body may overwrite the argument registers.
  const int32_t speed = guest_int(ctx, 1);
  rerun(ctx, g_rules.in_run_speed, kCalcCharaAnimeSpeed);
  // With 4 walking frames, 3 stays 3, being faster than a walk already, while 7 is halved.
  guest_return_int(ctx, tweak_rules_common::run_frames<Binding>(guest_game_object(), speed, guest_int(ctx, 0)));
  return 1;
}

int load_map_info(GuestContext* ctx) {
  if (g_rules.in_layers) return 0;
  // Kept before the re-run, which may overwrite x0.
  const uint64_t field = ctx->x[0];
  rerun(ctx, g_rules.in_layers, kLoadMapInfo);
  // Still 1 for a null field, because the game function has already run.
  if (field == 0) return 1;
  // The layers are checked after the load has filled them in. Each bad layer has its flags
  // cleared; the callback only reports, and only for the first one of the run.
  tweak_rules_common::layer_guard<Binding>(field, [](int i, const bool bad[3]) {
    if (note_problem(g_rules.layer_problems))
      log_printf("guard: map layer %d has %s flagged but not loaded: read as empty (the game would crash on it)\n", i,
                 bad[2]   ? "attributes"
                 : bad[0] ? "tiles"
                          : "a second array");
  });
  return 1;
}

// Returning 1 drops the op without running it; there is no re-run here. An op whose characters are
// all found returns 0 and goes to the game unchanged.
int move_script(GuestContext* ctx) {
  const uint64_t field = ctx->x[0], op = ctx->x[1];
  if (field == 0 || op == 0) return 0;
  int32_t missing = 0;
  if (!tweak_script_op_missing([&](int i) { return at<uint8_t>(op, static_cast<uint64_t>(i)); },
                               [&](uint8_t v) { return at<int32_t>(field, kVariables + 4 * static_cast<uint64_t>(v)); },
                               [&](int32_t id) { return tweak_rules_common::character_present<Binding>(field, id); },
                               &missing))
    return 0;
  const uint8_t command = at<uint8_t>(op, 0);
  if (note_problem(g_rules.script_problems))
    log_printf("guard: script op %#x for event %d without a character on map %d: skipped (the game would crash)\n",
               command, missing, at<int32_t>(field, kMapNumber));
  return 1;
}

}  // namespace

// A 0 lets the game function go on, perhaps with arguments or records changed here. A 1 means
// either that it is to be skipped or that rerun has already run it.
int tweak_rules_hook(GuestContext* ctx, uint64_t site) {
  switch (site) {
    case kDeadBtlCharacter:
      return dead_btl_character(ctx);
    case kAddSlowlyStone:
      return add_slowly_stone(ctx);
    case kReflectionDamageOne:
      return reflection_damage_one(ctx);
    case kInitBtlStatus:
      // A new battle begins: the next attack scales its enemies. Without this the second battle
      // would keep its own HP.
      g_rules.scaled = false;
      return 0;
    case kPhysicalAttack:
    case kMagicAttack:
    case kMagicDamage:
      return attack(ctx, site);
    case kSetParamValue:
      return set_param_value(ctx);
    case kAddEnemyDropData:
    case kAddDropExp:
    case kAddDropGold:
    case kAddDropAp:
      return rewards(ctx, site);
    case kGetReferenceMap:
      return reference_map(ctx);
    case kMoveCharaControl:
      return move_chara_control(ctx);
    case kCalcCharaAnimeSpeed:
      return chara_anime_speed(ctx);
    case kLoadMapInfo:
      return load_map_info(ctx);
    case kMoveScript:
      return move_script(ctx);
    default:
      return 0;
  }
}

void tweak_rules_reset_for_tests() {
  // Clears the hooks' state but not the settings in g_tweak, which a test changes through their
  // own setters.
  g_rules = tweak_rules_common::RulesState{};
  log_switches_reset();
}

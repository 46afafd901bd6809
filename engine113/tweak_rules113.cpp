// The gameplay settings on 1.1.3 at the entries of the game's battle and
// field functions: invincibility, difficulty, reward and encounter rates,
// always-run, two guards against damaged map and event data, and the
// settings menu's cheats.
//
// Bad input (map, event and save data): a negative map-layer count examines
// no layer and at most 64 are examined; a battle-script context outside the
// battle's 32 names no battler; the party walk of the refill stops at the
// first member id outside 0..23; a money slot outside the three does
// nothing. Products of rates are 64-bit.
#include "engine113/tweak_rules113.h"

#include <algorithm>
#include <climits>

#include "engine113/game_start113.h"
#include "engine113/hooks.h"
#include "engine113/log113.h"
#include "engine113/tweak_game113.h"
#include "enhance/tweak_logs.h"
#include "enhance/tweak_rules_common.h"
#include "enhance/tweak_scale.h"
#include "enhance/tweak_script_op.h"
#include "enhance/tweak_speed.h"
#include "enhance/tweak_state.h"

using namespace tweak113;

namespace tweak113 {

// Lets a hook run the very function it sits on. While `reentry` is set, the handler lets the inner
// call pass to the game's code; without it, the hook would call itself without end.
uint32_t call_hooked(GuestContext113* ctx, uint32_t address, bool& reentry, std::initializer_list<uint32_t> args) {
  // Clearing the flag in a destructor also covers an exception out of the guest call, which would
  // otherwise leave the hook switched off.
  struct Flag {
    bool& on;
    ~Flag() { on = false; }
  } flag{reentry};
  reentry = true;
  // Bit 0 of the address selects Thumb state.
  return static_cast<uint32_t>(guest_call_113(ctx, address | 1u, args));
}

}  // namespace tweak113

namespace {

// Offsets of the function entries in the library. Each is also the value its hook passes on, by
// which tweak113_rules picks the handler.
enum Site : uint32_t {
  kInitBtlStatus = 0x90690,
  kPhysicalAttack = 0x94070,
  kMagicAttack = 0x947D2,
  kMagicDamage = 0x957B8,
  kSetParamValue = 0x9CB5C,
  kMoveCharaControl = 0xA5AB8,
  kLoadMapInfo = 0xA7D28,
  kMoveScript = 0xB74E8,
  kCalcCharaAnimeSpeed = 0xA7450,
  kAddSlowlyStone = 0x83F54,
  kDeadBtlCharacter = 0x83794,
  kReflectionDamageOne = 0x96584,
  kGetReferenceMap = 0xB5890,
  kAddEnemyDropData = 0x92524,
  kAddDropExp = 0x92764,
  kAddDropGold = 0x927A8,
  kAddDropAp = 0x927EC,
};

struct RuleHook {
  uint32_t offset;
  const char* name;
};
constexpr RuleHook kRuleHooks[] = {
    {kInitBtlStatus, "BattleClass::InitBtlStatus(difficulty)"},
    {kPhysicalAttack, "BattleClass::SetNormalPhysicAttack(difficulty)"},
    {kMagicAttack, "BattleClass::SetNormalMagicAttack(difficulty)"},
    {kMagicDamage, "BattleClass::SetMagicDamage(difficulty)"},
    {kSetParamValue, "BattleClass::BSC_SetParamValue(difficulty, Fable N20)"},
    {kMoveCharaControl, "FieldClass::MoveCharaControl(run)"},
    {kLoadMapInfo, "FieldClass::LoadMapInfo(guard)"},
    {kMoveScript, "FieldClass::MoveScript(guard)"},
    {kCalcCharaAnimeSpeed, "FieldClass::CalcCharaAnimeSpeed(run)"},
    {kAddSlowlyStone, "BattleClass::AddSlowlyStone(invincible)"},
    {kDeadBtlCharacter, "BattleClass::DeadBtlCharacter(invincible)"},
    {kReflectionDamageOne, "BattleClass::ReflectionDamageOne(invincible)"},
    {kGetReferenceMap, "FieldClass::GetReferenceMap(encounter rate)"},
    {kAddEnemyDropData, "BattleClass::AddEnemyDropData(rewards)"},
    {kAddDropExp, "BattleClass::AddDropExp(rewards)"},
    {kAddDropGold, "BattleClass::AddDropGold(rewards)"},
    {kAddDropAp, "BattleClass::AddDropAP(rewards)"},
};

using tweak_rules_common::kParamLogged;
using tweak_rules_common::kParamMaxHp;
// Shared by all the handlers: the flags of calls in progress, whether this battle is scaled, and
// what has been logged or counted.
tweak_rules_common::RulesState g_rules;

// ---- Battle -------------------------------------------------------------------

using tweak_rules_common::lose_continues;
using tweak_rules_common::party_record;

// kJitHookReturn goes straight back to the caller, so the knock-out never runs; 0 lets the game's
// function run.
int dead_btl_character(GuestContext113* ctx) {
  return tweak_rules_common::knock_out_blocked<Binding>(ctx->r[0], ctx->r[1]) ? kJitHookReturn : 0;
}

// When the function is skipped, r0 must hold its result, so the caller gets 0.
int add_slowly_stone(GuestContext113* ctx) {
  if (!tweak_rules_common::slow_stone_removed<Binding>(ctx->r[0], ctx->r[1])) return 0;
  ctx->r[0] = 0;
  return kJitHookReturn;
}

// Edits the target's pending changes and then returns 0 on every path, so the game's function
// still runs, on the edited record.
int reflection_damage_one(GuestContext113* ctx) {
  const bool damage_log = tweak_log_on(TweakLog::kDamage);
  const uint32_t battle = ctx->r[0], b = ctx->r[1];
  // The damage log alone is enough to go on; the record is changed only further down, with
  // invincibility on.
  if ((g_tweak.invincible == 0 && !damage_log) || battle == 0 || b == 0) return 0;
  // Widened first, since two large 32-bit amounts could overflow when added.
  const int64_t pending = static_cast<int64_t>(at<int32_t>(b, kPending)) + at<int32_t>(b, kPending2);
  const bool party = party_record<Binding>(battle, b);
  const bool continues = lose_continues<Binding>(battle);
  const uint32_t off = b - battle;
  if (damage_log && pending != 0)
    log_printf_113("damage: target +%#x %s pending %d hp %d slot %d lose-continues %d\n", off,
                   party ? "party" : "enemy", static_cast<int32_t>(pending), at<int32_t>(b, kHp), at<int32_t>(b, kSlot),
                   continues ? 1 : 0);
  if (!party || g_tweak.invincible == 0) return 0;
  // Where losing continues the story, the party must stay beatable, so nothing is blocked. The
  // flag keeps the message to one line.
  if (continues) {
    if (pending < 0 && !g_rules.invincible_off_logged) {
      g_rules.invincible_off_logged = true;
      log_printf_113("invincible: off in this battle (losing continues the story)\n");
    }
    return 0;
  }
  // Only a net loss is dropped: -300 and +100 make -200, so both become 0. A sum of zero or more
  // stays as it is.
  if (pending < 0) {
    put<int32_t>(b, kPending, 0);
    put<int32_t>(b, kPending2, 0);
  }
  const uint32_t adding = (at<uint32_t>(b, kAdding) | at<uint32_t>(b, kAdding2)) & kKnockOut;
  const bool instant = (at<uint32_t>(b, kDeathFlags) & kInstantDeath) != 0;
  if (damage_log && (adding != 0 || instant))
    log_printf_113("invincible: blocked status %#x / instant death %d on +%#x\n", adding, instant ? 1 : 0, off);
  // Only the knock-out bits are taken out of the statuses being added; the others still reach the
  // target.
  put<uint32_t>(b, kAdding, at<uint32_t>(b, kAdding) & ~kKnockOut);
  put<uint32_t>(b, kAdding2, at<uint32_t>(b, kAdding2) & ~kKnockOut);
  put<uint32_t>(b, kDeathFlags, at<uint32_t>(b, kDeathFlags) & ~kInstantDeath);
  return 0;
}

// Shared by the three attack functions. The game's function runs inside the callback, so the
// shared code can act both before and after it. Difficulty 1 leaves the attack wholly to the game.
int attack(GuestContext113* ctx, uint32_t address) {
  const uint32_t battle = ctx->r[0], actor = ctx->r[1], target = ctx->r[2];
  if (g_tweak.difficulty == 1 || g_rules.in_difficulty || battle == 0 || actor == 0 || target == 0) return 0;
  tweak_rules_common::attack<Binding>(battle, actor, target, g_rules.scaled, [&] {
    // Arguments 4 and 5 are fetched apart from r0 to r3 because the ARM calling convention passes
    // them on the stack. The inner call needs all six.
    ctx->r[0] = call_hooked(ctx, address, g_rules.in_difficulty,
                            {ctx->r[0], ctx->r[1], ctx->r[2], ctx->r[3], guest_arg_113(ctx, 4), guest_arg_113(ctx, 5)});
  });
  return kJitHookReturn;
}

// Replaces the value in r2 before the game's function stores it, when the shared code finds a
// maximum HP to scale. The local `scaled` is that new value, while g_rules.scaled is the battle's
// flag.
int set_param_value(GuestContext113* ctx) {
  const uint32_t battle = ctx->r[0];
  if (battle == 0) return 0;
  const int32_t param = reg(ctx, 1), value = reg(ctx, 2);
  const int32_t battler = tweak_rules_common::script_battler<Binding>(battle);
  if (tweak_log_on(TweakLog::kDiff) && (param == kParamLogged || param == kParamMaxHp))
    log_printf_113("bsc: param %d = %d for battler %u (scaled %d)\n", param, value, static_cast<unsigned>(battler),
                   g_rules.scaled ? 1 : 0);
  int32_t scaled = 0;
  if (tweak_rules_common::script_max_hp<Binding>(battle, battler, param, value, g_rules.scaled, &scaled))
    ctx->r[2] = static_cast<uint32_t>(scaled);
  return 0;
}

// ---- Rewards ------------------------------------------------------------------

int rewards(GuestContext113* ctx, uint32_t address) {
  const bool reward_log = tweak_log_on(TweakLog::kReward);
  // The four reward functions share one flag, so if one of them calls another, the inner call
  // passes through and nothing is multiplied twice.
  if (g_rules.in_rewards || (tweak_reward_rates_active() == 0 && !reward_log)) return 0;
  const uint32_t game = guest_game_class_113(), battle = ctx->r[0];
  if (game == 0 || battle == 0) return 0;
  tweak_rules_common::rewards<Binding>(game, battle, address, g_rules.rewards_logged, [&] {
    // Results are in r0 once the callback has run, and kJitHookReturn then keeps the game's
    // function from running a second time.
    ctx->r[0] = call_hooked(ctx, address, g_rules.in_rewards, {ctx->r[0], ctx->r[1]});
  });
  if (reward_log)
    log_printf_113("rewards: after %#x: battle exp %d gil %d ap %d\n", address, at<int32_t>(battle, kTotals),
                   at<int32_t>(battle, kTotals + 4), at<int32_t>(battle, kTotals + 8));
  return kJitHookReturn;
}

// ---- Field --------------------------------------------------------------------

// Counts a problem met; true for the first of the run.
bool note_problem(int& count) {
  // Stopping at INT32_MAX avoids an overflow and keeps the count from coming round to 1 again.
  if (count < INT32_MAX) ++count;
  return count == 1;
}

int reference_map(GuestContext113* ctx, uint32_t address) {
  const bool encounter_log = tweak_log_on(TweakLog::kEncounter);
  // Only calls with both r2 and r3 at 0 are adjusted; others go to the game unchanged. That is why
  // the inner call can pass plain zeros.
  if (ctx->r[2] != 0 || ctx->r[3] != 0 || g_rules.in_encounter) return 0;
  if (g_tweak.encounter_rate == 100 && !encounter_log) return 0;
  ctx->r[0] = static_cast<uint32_t>(tweak_rules_common::encounter_ratio<Binding>(
      static_cast<int32_t>(call_hooked(ctx, address, g_rules.in_encounter, {ctx->r[0], ctx->r[1], 0, 0}))));
  return kJitHookReturn;
}

// Runs the player's control with `running` set. Besides stopping re-entry, the flag tells
// chara_anime_speed that the request comes from inside this call, so other characters' speeds are
// left alone.
int move_chara_control(GuestContext113* ctx, uint32_t address) {
  if (tweak_run_active() == 0 || g_rules.running) return 0;
  ctx->r[0] = call_hooked(ctx, address, g_rules.running, {ctx->r[0], ctx->r[1]});
  return kJitHookReturn;
}

int chara_anime_speed(GuestContext113* ctx, uint32_t address) {
  if (!g_rules.running || g_rules.in_run_speed) return 0;
  // Read before the inner call, which may overwrite r1.
  const int32_t speed = reg(ctx, 1);
  // The game works out its own frame count first, and run_frames then adapts that result.
  const int32_t frames = static_cast<int32_t>(call_hooked(ctx, address, g_rules.in_run_speed, {ctx->r[0], ctx->r[1]}));
  ctx->r[0] = static_cast<uint32_t>(tweak_rules_common::run_frames<Binding>(guest_game_class_113(), speed, frames));
  return kJitHookReturn;
}

// The game loads the map first and the layers are checked afterwards, since before the call there
// is nothing new to examine. `field` is saved because r0 becomes the function's result.
int load_map_info(GuestContext113* ctx, uint32_t address) {
  if (g_rules.in_layers) return 0;
  const uint32_t field = ctx->r[0];
  ctx->r[0] = call_hooked(ctx, address, g_rules.in_layers, {ctx->r[0], ctx->r[1], ctx->r[2]});
  if (field == 0) return kJitHookReturn;
  tweak_rules_common::layer_guard<Binding>(field, [](int i, const bool bad[3]) {
    // Every bad layer is counted, but only the first of the run is logged. The number shown is the
    // lowest array that is bad: with 1 and 2 bad, it prints 1.
    if (note_problem(g_rules.layer_problems))
      log_printf_113(
          "guard: map layer %d has array %d flagged but not loaded: read as empty (the game would crash on it)\n", i,
          bad[0]   ? 0
          : bad[1] ? 1
                   : 2);
  });
  return kJitHookReturn;
}

// Looks at the script op before the game runs it. If the op needs a character that is not there,
// the function is skipped as a whole; otherwise it runs untouched.
int move_script(GuestContext113* ctx) {
  const uint32_t field = ctx->r[0], op = ctx->r[1];
  if (field == 0 || op == 0) return 0;
  int32_t missing = 0;
  // The three callbacks read the op's bytes, the field's 4-byte variables (number 3 is 12 bytes
  // in) and whether a character is present. `missing` receives the event id for the log.
  if (!tweak_script_op_missing([&](int i) { return at<uint8_t>(op, static_cast<uint32_t>(i)); },
                               [&](uint8_t v) { return at<int32_t>(field, kVariables + 4 * static_cast<uint32_t>(v)); },
                               [&](int32_t id) { return tweak_rules_common::character_present<Binding>(field, id); },
                               &missing))
    return 0;
  const uint8_t command = at<uint8_t>(op, 0);
  if (note_problem(g_rules.script_problems))
    log_printf_113("guard: script op %#x for event %d without a character: skipped (the game would crash)\n", command,
                   missing);
  return kJitHookReturn;
}

}  // namespace

// Single entry for all the rule hooks, switched on the offset given at installation. A new site
// needs both a row in kRuleHooks and a case here; without the case, its function just runs as
// usual.
int tweak113_rules(GuestContext113* ctx, uint32_t address, uint64_t value) {
  switch (static_cast<uint32_t>(value)) {
    case kDeadBtlCharacter:
      return dead_btl_character(ctx);
    case kAddSlowlyStone:
      return add_slowly_stone(ctx);
    case kReflectionDamageOne:
      return reflection_damage_one(ctx);
    case kInitBtlStatus:
      // A new battle starts unscaled; a flag left from the last one would mislead the attack and
      // parameter handlers.
      g_rules.scaled = false;
      return 0;
    case kPhysicalAttack:
    case kMagicAttack:
    case kMagicDamage:
      return attack(ctx, address);
    case kSetParamValue:
      return set_param_value(ctx);
    case kAddEnemyDropData:
    case kAddDropExp:
    case kAddDropGold:
    case kAddDropAp:
      return rewards(ctx, address);
    case kGetReferenceMap:
      return reference_map(ctx, address);
    case kMoveCharaControl:
      return move_chara_control(ctx, address);
    case kCalcCharaAnimeSpeed:
      return chara_anime_speed(ctx, address);
    case kLoadMapInfo:
      return load_map_info(ctx, address);
    case kMoveScript:
      return move_script(ctx);
    default:
      return 0;
  }
}

void tweak_install_rule_hooks() {
  tweak_install_level_hooks();
  for (const RuleHook& h : kRuleHooks) jit_hook_replace(kLibrary + h.offset, tweak113_rules, h.offset, h.name);
}

// Works on the current GameClass instance, fetched anew at each call.
int tweak_cheat_113(int kind) { return tweak_rules_common::cheat<Binding>(guest_game_class_113(), kind); }

CheatOperation113 cheat_operation_113() { return tweak_cheat_113; }

#if TRX_TEST_HOOKS
// Also clears the log switches and the level table's block, so one test's settings do not reach
// the next.
void tweak113_reset_for_tests() {
  g_rules = tweak_rules_common::RulesState{};
  tweak_log_switches_reset();
  tweak113_level_reset_for_tests();
}
#endif

// The rule hooks at the entries of stand-ins of the game's functions: the
// stand-ins sit at the functions' offsets in the dispatch maps, so that the
// hook's re-run reaches them as it reaches the game.
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include "enhance/tweak_game_fixture.h"
#include "enhance/tweak_scale.h"
#include "enhance/tweak_speed.h"
#include "runtime/guest.h"

namespace {

using namespace tweak_game;

// The same offsets as the hook's Site values, which are private to its own file. They must agree:
// for an offset it does not know the hook returns 0 and the test sees no tweak at all.
constexpr uint64_t kDead = 0x389d34, kStone = 0x38a760, kInitStatus = 0x399ac8, kDropData = 0x39c4f8,
                   kDropExp = 0x39c950, kDropGold = 0x39c9ac, kDropAp = 0x39ca08, kPhysical = 0x39f1fc,
                   kMagic = 0x39fd44, kMagicDamage = 0x3a1314, kReflection = 0x3a2904, kParam = 0x3ab008,
                   kMoveChara = 0x3b780c, kAnimeSpeed = 0x3ba3f0, kMapInfo = 0x3bb03c, kReferenceMap = 0x3cf588,
                   kMoveScript = 0x3d292c;
// A recognisable return address. Finding it in x30 after a call shows that the re-run put the
// register back, since the body leaves 0xbad0 there.
constexpr uint64_t kCallerReturn = 0x4444;

// What the stand-ins do and saw.
struct Game {
  std::map<uint64_t, std::function<void(GuestContext*)>> bodies;
  std::vector<uint64_t> runs;  // the bodies run, by site
};
Game* g_game = nullptr;

// A game function with the rule hook at its entry; its body clobbers x30, as
// the game's own calls do.
template <uint64_t kSite>
void stand_in(GuestContext* ctx, uint64_t) {
  // On a re-run this function is entered twice: the outer entry returns here, and the inner one,
  // whose hook gives 0, goes on to the body. One call therefore records one run, and a blocked
  // call records none.
  if (tweak_rules_hook(ctx, kSite) != 0) return;
  g_game->runs.push_back(kSite);
  // A site without a body is still recorded, which is enough for tests that only count runs.
  if (auto body = g_game->bodies.find(kSite); body != g_game->bodies.end()) body->second(ctx);
  ctx->x[30] = 0xbad0;
}

// Only the functions that the hook re-runs, or that a body calls by address, need an entry. The
// others, such as kDead and kReflection, are entered by the tests directly.
const GuestFunctionEntry kFunctions[] = {
    {kDropData, stand_in<kDropData>},         {kDropExp, stand_in<kDropExp>},
    {kDropGold, stand_in<kDropGold>},         {kDropAp, stand_in<kDropAp>},
    {kPhysical, stand_in<kPhysical>},         {kMagic, stand_in<kMagic>},
    {kMagicDamage, stand_in<kMagicDamage>},   {kMoveChara, stand_in<kMoveChara>},
    {kAnimeSpeed, stand_in<kAnimeSpeed>},     {kMapInfo, stand_in<kMapInfo>},
    {kReferenceMap, stand_in<kReferenceMap>},
};

class TweakRulesHookTest : public TweakGameTest {
 protected:
  void SetUp() override {
    TweakGameTest::SetUp();
    g_game = &game_;
    const GuestDispatchMaps maps{kFunctions, std::size(kFunctions), nullptr, 0};
    guest_set_dispatch_maps(&maps);
    // Side 0 is the party and 1 the enemies. The difficulty rules read this field, while the
    // invincibility rules go by the record's position, so both have to agree.
    for (int i = 0; i < kBattlerCount; ++i) set<int32_t>(battler(i), kSide, i < kPartyBattlers ? 0 : 1);
  }
  void TearDown() override {
    guest_set_dispatch_maps(nullptr);
    g_game = nullptr;
    TweakGameTest::TearDown();
  }

  // A battle function called with the battle, the actor and the target, as
  // its caller would.
  template <uint64_t kSite>
  void battle_call(uint64_t actor, uint64_t target = 0) {
    // All four registers are set for each call, since the hook and the bodies may change them. A
    // target left at 0 makes the attack hook step aside.
    ctx_->x[0] = battle();
    ctx_->x[1] = actor;
    ctx_->x[2] = target;
    ctx_->x[30] = kCallerReturn;
    stand_in<kSite>(ctx_, 0);
  }
  // Writes the whole flags word, so any other end flag a test had set is lost.
  void lose_continues(bool on) { set<uint32_t>(battle(), kEndFlags, on ? 0x2u : 0u); }
  int runs_of(uint64_t site) const { return static_cast<int>(std::count(game_.runs.begin(), game_.runs.end(), site)); }

  Game game_;
};

// ---- Invincible -------------------------------------------------------------------------------

TEST_F(TweakRulesHookTest, InvincibleBlocksAPartyKnockOutOnlyWhileLosingEndsTheBattle) {
  // Records 0 and 4 are the ends of the party's range and 5 is the first enemy, so a limit off by
  // one fails here.
  struct Case {
    const char* what;
    bool invincible, continues;
    int battler;
    bool blocked;
  } cases[] = {
      {"party member", true, false, 2, true},
      {"first party record", true, false, 0, true},
      {"last party record", true, false, 4, true},
      {"an enemy falls", true, false, 5, false},
      {"losing continues the story", true, true, 1, false},
      {"invincible off", false, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so each starts its count of runs from nothing.
    game_.runs.clear();
    tweak_invincible_set(c.invincible);
    lose_continues(c.continues);
    const uint64_t b = battler(c.battler);
    set<int32_t>(b, kHp, -5);
    // The bits of 0x81c0 are knock-out statuses and 0x4 is not: a block must leave exactly 0x4,
    // and a knock-out let through must leave the word at 0x81c4.
    set<uint32_t>(b, kStatus, 0x81c0u | 0x4u);
    StderrCapture err;
    battle_call<kDead>(b);
    const std::string log = err.take();
    EXPECT_EQ(runs_of(kDead), c.blocked ? 0 : 1);
    // -5 is raised to 1 by the block, as a member at 0 HP or less would still count as fallen.
    EXPECT_EQ(i32(b, kHp), c.blocked ? 1 : -5);
    EXPECT_EQ(get<uint32_t>(b, kStatus), c.blocked ? 0x4u : 0x81c4u);
    EXPECT_EQ(count_of(log, "invincible: KO of party +"), c.blocked ? 1 : 0) << log;
  }
  // The logged offset is the record's in the battle object; HP above 0 stays.
  tweak_invincible_set(1);
  lose_continues(false);
  set<int32_t>(battler(1), kHp, 40);
  StderrCapture err;
  battle_call<kDead>(battler(1));
  // The party starts at 0x1a8 in the battle and a record takes 0x840, so record 1 is at 0x1a8 +
  // 0x840 = 0x9e8.
  EXPECT_EQ(err.take(), "invincible: KO of party +0x9e8 blocked\n");
  EXPECT_EQ(i32(battler(1), kHp), 40);
}

TEST_F(TweakRulesHookTest, InvincibleRemovesSlowPetrificationFromTheParty) {
  tweak_invincible_set(1);
  const uint64_t b = battler(0);
  // 0x100 is the slow petrification and 0x1 an unrelated status that has to survive.
  set<uint32_t>(b, kStatus, 0x100u | 0x1u);
  set<int32_t>(b, kStoneCount, 12);
  {
    StderrCapture err;
    battle_call<kStone>(b);
    EXPECT_EQ(err.take(), "invincible: slow petrify of party +0x1a8 removed\n");
  }
  EXPECT_EQ(runs_of(kStone), 0);
  EXPECT_EQ(get<uint32_t>(b, kStatus), 0x1u);
  EXPECT_EQ(i32(b, kStoneCount), 0);
  // The function was skipped, so this 0 is the result the hook supplied to its caller.
  EXPECT_EQ(ctx_->x[0], 0u);
  // Not petrified: nothing logged, still no petrification started.
  set<int32_t>(b, kStoneCount, 3);
  {
    StderrCapture err;
    battle_call<kStone>(b);
    EXPECT_EQ(err.take(), "");
  }
  // The counter is zeroed even without the status bit, as the hook clears both whatever it finds.
  EXPECT_EQ(i32(b, kStoneCount), 0);
  // An enemy, and a battle that continues the story when lost: the game's own.
  battle_call<kStone>(battler(6));
  lose_continues(true);
  battle_call<kStone>(b);
  // One run for the enemy and one for the party member in the battle that continues; the two
  // blocked calls before them added none.
  EXPECT_EQ(runs_of(kStone), 2);
}

TEST_F(TweakRulesHookTest, InvincibleCancelsDamageAndKnockOutStatusesBeforeTheyApply) {
  tweak_invincible_set(1);
  const uint64_t b = battler(3);
  // The two pending parts add up to -280, so the hit counts as damage and both must go, the +20
  // included.
  set<int32_t>(b, kPending, -300);
  set<int32_t>(b, kPending2, 20);
  // Both words mix what is to be checked: 0x2 is kept, while 0x8000, 0x40 and 0x100 are knock-out
  // bits and are cleared.
  set<uint32_t>(b, kAdding, 0x2u | 0x8000u);
  set<uint32_t>(b, kAdding2, 0x40u | 0x100u);
  set<uint8_t>(b, kStatusByte, 0x3);
  battle_call<kReflection>(b);
  // The hook edits the record and returns 0, so unlike a blocked knock-out this function does run.
  EXPECT_EQ(runs_of(kReflection), 1) << "the game applies what is left";
  EXPECT_EQ(i32(b, kPending), 0);
  EXPECT_EQ(i32(b, kPending2), 0);
  EXPECT_EQ(get<uint32_t>(b, kAdding), 0x2u);
  EXPECT_EQ(get<uint32_t>(b, kAdding2), 0x0u);
  EXPECT_EQ(get<uint8_t>(b, kStatusByte), 0x2);

  // A heal stays; an enemy's damage stays.
  set<int32_t>(b, kPending, 50);
  set<int32_t>(b, kPending2, 0);
  battle_call<kReflection>(b);
  EXPECT_EQ(i32(b, kPending), 50);
  // An enemy's record is outside the party range, so neither its damage nor its knock-out bit may
  // change.
  set<int32_t>(battler(7), kPending, -70);
  set<uint32_t>(battler(7), kAdding, 0x8000u);
  battle_call<kReflection>(battler(7));
  EXPECT_EQ(i32(battler(7), kPending), -70);
  EXPECT_EQ(get<uint32_t>(battler(7), kAdding), 0x8000u);
}

TEST_F(TweakRulesHookTest, InvincibleIsOffWhenLosingContinuesTheStoryAndSaysSoOnce) {
  tweak_invincible_set(1);
  lose_continues(true);
  const uint64_t b = battler(0);
  std::string log;
  {
    StderrCapture err;
    // Three hits, each of which would have been blocked, must give a single message. The values
    // are set again for each hit so that it stands on its own.
    for (int hit = 0; hit < 3; ++hit) {
      set<int32_t>(b, kPending, -100);
      set<uint32_t>(b, kAdding, 0x8000u);
      battle_call<kReflection>(b);
      EXPECT_EQ(i32(b, kPending), -100);
      EXPECT_EQ(get<uint32_t>(b, kAdding), 0x8000u);
    }
    log = err.take();
  }
  EXPECT_EQ(log, "invincible: off in this battle (losing continues the story)\n");
  // The party falls: the knock-out is the game's.
  set<int32_t>(b, kHp, 0);
  battle_call<kDead>(b);
  // With the flag still set the knock-out hook gives way too, and the game's function runs.
  EXPECT_EQ(runs_of(kDead), 1);
}

TEST_F(TweakRulesHookTest, TheDamageLogNamesEveryPendingChangeAndTheBlockedStatuses) {
  // Set ahead of the test's first hook call, because a switch keeps the answer of its first
  // reading.
  setenv("TRX_DAMAGE_LOG", "1", 1);
  const uint64_t b = battler(1);
  set<int32_t>(b, kHp, 120);
  set<int32_t>(b, kMaxHp, 400);
  set<int32_t>(b, kPending, -30);
  {
    StderrCapture err;
    battle_call<kReflection>(b);  // invincible off: logged only
    // With invincibility off the hook logs and then leaves before touching the record, which is
    // why -30 is still pending for the second call.
    EXPECT_EQ(err.take(), "damage: target +0x9e8 party pending -30 hp 120/400 lose-continues 0\n");
  }
  EXPECT_EQ(i32(b, kPending), -30);
  tweak_invincible_set(1);
  // The second call carries an instant death flag and one knock-out bit in the second status word,
  // so both parts of the blocked line have something to show.
  set<uint32_t>(b, kDeathFlags, 0x10000u);
  set<uint32_t>(b, kAdding2, 0x80u);
  StderrCapture err;
  battle_call<kReflection>(b);
  EXPECT_EQ(err.take(),
            "damage: target +0x9e8 party pending -30 hp 120/400 lose-continues 0\n"
            "invincible: blocked status 0x80 / instant death 1 on +0x9e8\n");
  EXPECT_EQ(i32(b, kPending), 0);
}

// ---- Difficulty ------------------------------------------------------------------------------

class TweakDifficultyTest : public TweakRulesHookTest {
 protected:
  void SetUp() override {
    TweakRulesHookTest::SetUp();
    // Three enemies, records 5 to 7, with HP at half the maximum. The records after them keep a
    // maximum of 0, which the scaling takes as empty.
    for (int i = 5; i < 8; ++i) {
      set<int32_t>(battler(i), kMaxHp, 1000 * i);
      set<int32_t>(battler(i), kHp, 500 * i);
    }
    // A hit: the target takes `damage`; a counter-blow costs the actor `recoil`.
    game_.bodies[kPhysical] = [this](GuestContext* ctx) {
      // Adds to what is pending instead of replacing it, so the hook has to work out the hit from
      // the value before and after the run.
      set<int32_t>(ctx->x[2], kPending, i32(ctx->x[2], kPending) - damage);
      set<int32_t>(ctx->x[1], kPending, i32(ctx->x[1], kPending) - recoil);
    };
    game_.bodies[kMagic] = game_.bodies[kPhysical];
  }
  // The bodies read these through `this` when they run, so a test can change them between calls.
  int32_t damage = 0, recoil = 0;
};

TEST_F(TweakDifficultyTest, TheFirstHitScalesTheEnemiesOnceAndEveryHitScalesPartyDamage) {
  tweak_difficulty_set(2);
  damage = 300;
  std::string log;
  {
    StderrCapture err;
    // The first attack of the battle scales the enemies; the second, at another site, finds the
    // flag set and must not scale them again.
    battle_call<kPhysical>(battler(5), battler(0));
    battle_call<kMagic>(battler(6), battler(0));
    log = err.take();
  }
  EXPECT_EQ(log, "difficulty: hard, 3 enemies' HP x150%\n");
  EXPECT_EQ(runs_of(kPhysical), 1);
  EXPECT_EQ(runs_of(kMagic), 1);
  for (int i = 5; i < 8; ++i) {
    // 1000 * i at 150 %: enemy 5 goes from 5000 to 7500, and its HP from 2500 to 3750.
    EXPECT_EQ(i32(battler(i), kMaxHp), 1500 * i) << i;
    EXPECT_EQ(i32(battler(i), kHp), 750 * i) << i;
  }
  EXPECT_EQ(i32(battler(8), kMaxHp), 0) << "an empty record is left";
  // The first hit turns 0 into -300, scaled to -450. The second takes that to -750, and only its
  // own -300 is scaled, giving -900. Scaling the whole pending value would give -1125.
  EXPECT_EQ(i32(battler(0), kPending), -900) << "two hits of 300 at 150 %";
  EXPECT_EQ(ctx_->x[30], kCallerReturn);

  // A new battle scales again.
  stand_in<kInitStatus>(ctx_, 0);
  battle_call<kPhysical>(battler(5), battler(1));
  // Enemy 5 still holds 7500 from the first battle, and 150 % of that is 11250. This shows that
  // the entry at kInitStatus cleared the flag.
  EXPECT_EQ(i32(battler(5), kMaxHp), 11250);
}

// Damage is scaled only where it falls on a party member in an exchange with an enemy, as the
// target or as the actor hit back. 300 at 50 % is 150 and a recoil of 40 at 150 % is 60, while
// 9000 at 150 % would be 13500 and stops at 9999.
TEST_F(TweakDifficultyTest, WhoseDamageIsScaled) {
  struct Case {
    const char* what;
    int difficulty, actor, target;
    int32_t damage, recoil;
    int32_t target_after, actor_after;
  } cases[] = {
      {"easy: an enemy hits the party", 0, 6, 1, 300, 0, -150, 0},
      {"hard: a party member's own counter-blow", 2, 2, 7, 100, 40, -100, -60},
      {"hard: the party hits an enemy", 2, 0, 5, 200, 0, -200, 0},
      {"hard: an enemy heals the party", 2, 5, 0, -80, 0, 80, 0},
      {"hard: at most -9,999 in all", 2, 5, 3, 9000, 0, -9999, 0},
      {"hard: a party member hits the party", 2, 1, 2, 100, 0, -100, 0},
      {"normal: the game's own", 1, 5, 0, 300, 0, -300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tweak_difficulty_set(c.difficulty);
    // Both start at 0, so the expected values are those of this hit alone.
    set<int32_t>(battler(c.actor), kPending, 0);
    set<int32_t>(battler(c.target), kPending, 0);
    damage = c.damage;
    recoil = c.recoil;
    battle_call<kPhysical>(battler(c.actor), battler(c.target));
    EXPECT_EQ(i32(battler(c.target), kPending), c.target_after);
    EXPECT_EQ(i32(battler(c.actor), kPending), c.actor_after);
  }
}

// The battle's flag is set at the first hit even though nothing is scaled, so the message comes
// once for two attacks.
TEST_F(TweakDifficultyTest, NotInABattleThatContinuesTheStoryWhenLost) {
  tweak_difficulty_set(2);
  lose_continues(true);
  damage = 300;
  std::string log;
  {
    StderrCapture err;
    battle_call<kPhysical>(battler(5), battler(0));
    battle_call<kPhysical>(battler(5), battler(0));
    log = err.take();
  }
  EXPECT_EQ(log, "difficulty: not in this battle (losing continues the story)\n");
  EXPECT_EQ(i32(battler(5), kMaxHp), 5000);
  // Two hits of 300 as the game dealt them. Both attacks still went through the re-run, with the
  // scaling left out after it.
  EXPECT_EQ(i32(battler(0), kPending), -600);
  EXPECT_EQ(runs_of(kPhysical), 2);
}

TEST_F(TweakDifficultyTest, ANestedAttackRunsTheGamesBodyOnceAndIsScaledOnce) {
  tweak_difficulty_set(2);
  setenv("TRX_DIFF_LOG", "1", 1);
  // The magic attack's body calls the damage function, which hits.
  game_.bodies[kMagic] = [this](GuestContext* ctx) {
    const uint64_t battle_object = ctx->x[0], actor = ctx->x[1], target = ctx->x[2];
    ctx->x[0] = battle_object;
    ctx->x[1] = actor;
    ctx->x[2] = target;
    // Goes through the dispatch maps, so the damage function's own hook is entered while the magic
    // attack is being re-run, as in the game.
    guest_call_indirect(ctx, image_.addr(kMagicDamage));
  };
  game_.bodies[kMagicDamage] = [this](GuestContext* ctx) {
    set<int32_t>(ctx->x[2], kPending, i32(ctx->x[2], kPending) - 200);
  };
  StderrCapture err;
  battle_call<kMagic>(battler(5), battler(4));
  const std::string log = err.take();
  EXPECT_EQ(runs_of(kMagic), 1);
  EXPECT_EQ(runs_of(kMagicDamage), 1);
  // -200 scaled once is -300; if the nested hook scaled as well it would be -450.
  EXPECT_EQ(i32(battler(4), kPending), -300);
  // There is no "hit: ability" line, as the nested entry finds in_difficulty set and logs nothing.
  EXPECT_EQ(log,
            "hit: magic on +0x22a8\n"
            "difficulty: hard, 3 enemies' HP x150%\n"
            "difficulty: hit on +0x22a8 -200 -> -300\n");
}

TEST_F(TweakDifficultyTest, TheBattleScriptsEnemyMaxHpIsScaledOnceTheBattleIs) {
  tweak_difficulty_set(2);
  // The script's current context is number 2, and set_param writes the battler into that same
  // context, where the hook looks it up.
  set<int32_t>(battle(), kScriptContext, 2);
  auto set_param = [&](int32_t battler_index, int32_t param, int32_t value) {
    set<int32_t>(battle(), kContextBattler + kContextSize * 2, battler_index);
    ctx_->x[0] = battle();
    ctx_->x[1] = static_cast<uint32_t>(param);
    ctx_->x[2] = static_cast<uint32_t>(value);
    // The hook returns 0 in each case; its effect is the value left in register 2, which is what
    // set_param gives back.
    EXPECT_EQ(tweak_rules_hook(ctx_, kParam), 0);
    return guest_int(ctx_, 2);
  };
  EXPECT_EQ(set_param(6, 3, 2000), 2000) << "the battle is not scaled yet";
  // Damage is 0 here: the call serves only to mark the battle as scaled.
  battle_call<kPhysical>(battler(5), battler(0));
  {
    StderrCapture err;
    EXPECT_EQ(set_param(6, 3, 2000), 3000);
    EXPECT_EQ(err.take(), "difficulty: battle script max HP of enemy 6: 2000 -> 3000\n");
  }
  EXPECT_EQ(set_param(6, 3, 1), 1) << "below 2";
  EXPECT_EQ(set_param(6, 5, 2000), 2000) << "another parameter";
  EXPECT_EQ(set_param(2, 3, 2000), 2000) << "a party member";
  // 13 is past the last battler, so no record may be read for it.
  EXPECT_EQ(set_param(13, 3, 2000), 2000) << "no battler";
  set<int32_t>(battle(), kScriptContext, -1);
  // Only the value is set again; registers 0 and 1 still hold the battle and parameter 3 from the
  // call before.
  ctx_->x[2] = 2000;
  EXPECT_EQ(tweak_rules_hook(ctx_, kParam), 0);
  EXPECT_EQ(guest_int(ctx_, 2), 2000) << "no script context";
}

// ---- Rewards -------------------------------------------------------------------------------------

class TweakRewardsTest : public TweakRulesHookTest {
 protected:
  void SetUp() override {
    TweakRulesHookTest::SetUp();
    // With the game's own rates at 100 a drop is worth its plain amount, so any difference comes
    // from the tweak.
    for (int i = 0; i < 3; ++i) set<int32_t>(game(), kOwnRates + 4 * i, 100);
    set<int32_t>(battle(), kTotals, 1000);
    set<int32_t>(battle(), kTotals + 4, 500);
    set<int32_t>(battle(), kTotals + 8, 30);
    // A drop at the game's own rates; the drop data adds all three.
    game_.bodies[kDropExp] = [this](GuestContext*) {
      // Notes the rate in force during the drop, which shows how often it was raised.
      seen_exp_rate.push_back(i32(game(), kOwnRates));
      add(0, 40 * i32(game(), kOwnRates) / 100);
    };
    game_.bodies[kDropGold] = [this](GuestContext*) { add(1, 20 * i32(game(), kOwnRates + 4) / 100); };
    game_.bodies[kDropAp] = [this](GuestContext*) { add(2, ap * i32(game(), kOwnRates + 8) / 100); };
    game_.bodies[kDropData] = [this](GuestContext* ctx) {
      for (uint64_t site : {kDropExp, kDropGold, kDropAp}) {
        // Set for each nested call, as the one before may have changed x0 and the hook reads the
        // battle from it.
        ctx->x[0] = battle();
        guest_call_indirect(ctx, image_.addr(site));
      }
    };
  }
  void add(int which, int32_t v) {
    set<int32_t>(battle(), kTotals + 4 * which, i32(battle(), kTotals + 4 * which) + v);
  }
  int32_t total(int which) const { return i32(battle(), kTotals + 4 * which); }

  // One entry for each experience drop, in order.
  std::vector<int32_t> seen_exp_rate;
  int32_t ap = 7;
};

TEST_F(TweakRewardsTest, RatesAboveAHundredRaiseTheGamesRateInsideAndBelowCutTheGain) {
  // One rate above 100, one equal and one below, so a single call takes all three paths.
  tweak_reward_rates_set(200, 100, 50);
  std::string log;
  {
    StderrCapture err;
    battle_call<kDropData>(0);
    battle_call<kDropData>(0);
    log = err.take();
  }
  // A single line for two drops, naming the outer site: the nested steps do not reach the logging.
  EXPECT_EQ(log, "rewards: 0x39c4f8 with exp 200% gil 100% ap 50% (the game's own rates 100 / 100 / 100)\n");
  EXPECT_EQ(seen_exp_rate, (std::vector<int32_t>{200, 200})) << "doubled once, not again by the nested drop";
  EXPECT_EQ(runs_of(kDropExp), 2);
  // 40 at the raised rate of 200 is 80 for each drop. The gain is not scaled again afterwards.
  EXPECT_EQ(total(0), 1000 + 2 * 80);
  EXPECT_EQ(total(1), 500 + 2 * 20);
  // The game's rate stays at 100 and adds 7, which the hook then cuts to 3 for each drop, giving
  // 36.
  EXPECT_EQ(total(2), 30 + 2 * 3) << "7 AP halved";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(i32(game(), kOwnRates + 4 * i), 100) << "the game's rates restored";
  EXPECT_EQ(ctx_->x[30], kCallerReturn);

  // A single AP halved stays 1; a drop outside the drop data alike.
  ap = 1;
  battle_call<kDropAp>(0);
  // Half of 1 would round to nothing, but a gain is kept at 1 or more: 36 + 1 = 37.
  EXPECT_EQ(total(2), 37);
}

TEST_F(TweakRewardsTest, AtTheGamesOwnRatesOnlyTheLogWrapsTheDrops) {
  battle_call<kDropExp>(0);
  EXPECT_EQ(total(0), 1040);
  setenv("TRX_REWARD_LOG", "1", 1);
  // The drop above has already read the reward switch as off. Without the reset the variable set
  // just now would go unseen.
  tweak_rules_reset_for_tests();
  // Slot 1 holds its money 4 bytes past kMoney, so the 777 in the log shows that the slot was
  // used.
  set<int32_t>(game(), kMoneySlot, 1);
  set<int32_t>(game(), kMoney + 4, 777);
  StderrCapture err;
  battle_call<kDropGold>(0);
  EXPECT_EQ(err.take(),
            "rewards: 0x39c9ac with exp 100% gil 100% ap 100% (the game's own rates 100 / 100 / 100)\n"
            "rewards: after 0x39c9ac: battle exp 1040 gil 520 ap 30, money 777\n");
}

TEST_F(TweakRewardsTest, AThrowInsideTheDropPutsTheRatesTheFlagAndX30Back) {
  tweak_reward_rates_set(300, 100, 100);
  // Leaves the game function by an exception, so whatever was changed for the run has to be undone
  // while the stack unwinds.
  game_.bodies[kDropExp] = [](GuestContext*) { throw 7; };
  EXPECT_THROW(battle_call<kDropExp>(0), int);
  EXPECT_EQ(i32(game(), kOwnRates), 100);
  EXPECT_EQ(ctx_->x[30], kCallerReturn);
  // Not left re-entered: the next drop is rated again.
  game_.bodies[kDropExp] = [this](GuestContext*) { seen_exp_rate.push_back(i32(game(), kOwnRates)); };
  battle_call<kDropExp>(0);
  // 300 and not 900: the rate was back at 100 before the second drop. An in_rewards flag still set
  // would have given 100.
  EXPECT_EQ(seen_exp_rate, (std::vector<int32_t>{300}));
}

// ---- Field: encounters, running, map layers, script ops -------------------------------------------

TEST_F(TweakRulesHookTest, EncounterRatesScaleTheMapsRatio) {
  int32_t ratio = 0;
  // Captures `ratio` by reference, so each case changes what the map answers without a new body.
  game_.bodies[kReferenceMap] = [&ratio](GuestContext* ctx) { guest_return_int(ctx, ratio); };
  auto reference = [&](uint32_t x2, uint32_t x3) {
    ctx_->x[1] = 5;
    ctx_->x[2] = x2;
    ctx_->x[3] = x3;
    stand_in<kReferenceMap>(ctx_, 0);
    return guest_int(ctx_, 0);
  };
  // At 25 %, 3 would be 0.75 and stays at 1, so a low rate does not turn encounters off; 40 gives
  // 10. At 50 %, 9 gives 4, rounded down. Only rate 0 gives 0.
  struct Case {
    int rate;
    int32_t ratio, result;
  } cases[] = {{0, 3, 0}, {0, 40, 0}, {25, 3, 1}, {25, 40, 10}, {50, 9, 4}, {100, 9, 9}};
  for (const Case& c : cases) {
    tweak_encounter_rate_set(c.rate);
    ratio = c.ratio;
    EXPECT_EQ(reference(0, 0), c.result) << c.rate << " " << c.ratio;
  }
  // Other questions to the map are the game's own.
  tweak_encounter_rate_set(0);
  ratio = 12;
  // Even at rate 0 the map's 12 comes through, as one of the two arguments is nonzero.
  EXPECT_EQ(reference(1, 0), 12);
  EXPECT_EQ(reference(0, 2), 12);
  setenv("TRX_ENCOUNTER_LOG", "1", 1);
  // The calls above have read the encounter switch, so it must be forgotten before the variable
  // counts.
  tweak_rules_reset_for_tests();
  tweak_encounter_rate_set(25);
  StderrCapture err;
  EXPECT_EQ(reference(0, 0), 3);
  EXPECT_EQ(err.take(), "encounter: ratio 12 -> 3 (rate 25%)\n");
}

TEST_F(TweakRulesHookTest, AlwaysRunHalvesTheStepFramesOfTheCharacterMoved) {
  // An unused place in the game object's memory serves as the field object, whose walking frames
  // are then set to 4.
  set<uint64_t>(game(), kFieldObject, game() + 0x40000);
  set<uint8_t>(game() + 0x40000, kWalkFrames, 4);
  std::vector<int32_t> frames_seen;
  int32_t frames = 7;
  game_.bodies[kAnimeSpeed] = [&](GuestContext* ctx) { guest_return_int(ctx, frames); };
  game_.bodies[kMoveChara] = [&](GuestContext* ctx) {
    ctx->x[1] = 2;
    // Called by address, so the speed hook is entered while `running` is set, the one condition
    // under which it acts.
    guest_call_indirect(ctx, image_.addr(kAnimeSpeed));
    frames_seen.push_back(guest_int(ctx, 0));
  };
  auto move = [&] {
    ctx_->x[30] = kCallerReturn;
    stand_in<kMoveChara>(ctx_, 0);
    // While walking, the hook does nothing and the body's 0xbad0 stays in x30. Only a re-run
    // restores it, so only then can it be checked.
    if (tweak_run_active() != 0) {
      EXPECT_EQ(ctx_->x[30], kCallerReturn);
    }
  };
  move();
  EXPECT_EQ(frames_seen, (std::vector<int32_t>{7})) << "walking";
  tweak_always_run_set(1);
  for (int i = 0; i < 3; ++i) move();
  frames = 3;
  move();  // faster than a walk already
  // Half of 7 is 3.5, so successive steps take 4, 3 and 4 frames and keep the average. The last 3
  // is below the walking 4 and is left alone.
  EXPECT_EQ(frames_seen, (std::vector<int32_t>{7, 4, 3, 4, 3}));
  EXPECT_EQ(runs_of(kMoveChara), 5);
  // Outside a moved character's step the speed is the game's own.
  frames = 8;
  stand_in<kAnimeSpeed>(ctx_, 0);
  // `running` went back to false when the last move ended, so 8 is not halved.
  EXPECT_EQ(guest_int(ctx_, 0), 8);
}

TEST_F(TweakRulesHookTest, MapLayersFlaggedButNotLoadedReadAsEmpty) {
  const uint64_t field = game() + 0x10000;
  std::vector<uint8_t> layers(70 * kLayerSize);
  // Only its address matters: the hook checks whether an array pointer is null, not what it points
  // to.
  static uint8_t data = 1;
  auto layer = [&](int i) { return guest_addr(layers.data()) + kLayerSize * i; };
  // Every layer starts with all three arrays flagged and loaded; the lines below then take single
  // arrays away.
  for (int i = 0; i < 70; ++i)
    for (int k = 0; k < 3; ++k) {
      set<uint8_t>(layer(i), k, 1);
      set<uint64_t>(layer(i), 0x10 + 8 * k, guest_addr(&data));
    }
  set<uint64_t>(layer(3), 0x10, 0);   // tiles not loaded
  set<uint64_t>(layer(9), 0x18, 0);   // the second array
  set<uint64_t>(layer(9), 0x20, 0);   // and the attributes
  set<uint64_t>(layer(65), 0x10, 0);  // past the 64 examined
  set<int32_t>(field, kLayerCount, 70);
  set<uint64_t>(field, kLayers, guest_addr(layers.data()));
  ctx_->x[0] = field;
  std::string log;
  {
    StderrCapture err;
    stand_in<kMapInfo>(ctx_, 0);
    // x0 is set again because the first call may have changed it.
    ctx_->x[0] = field;
    stand_in<kMapInfo>(ctx_, 0);
    log = err.take();
  }
  EXPECT_EQ(runs_of(kMapInfo), 2);
  // Layer 9 is repaired as well but not logged, since one line is given per run. The second load
  // finds the flags already cleared and has nothing to report.
  EXPECT_EQ(log, "guard: map layer 3 has tiles flagged but not loaded: read as empty (the game would crash on it)\n");
  EXPECT_EQ(get<uint8_t>(layer(3), 0), 0);
  EXPECT_EQ(get<uint8_t>(layer(3), 1), 1);
  EXPECT_EQ(get<uint8_t>(layer(9), 0), 1);
  EXPECT_EQ(get<uint8_t>(layer(9), 1), 0);
  EXPECT_EQ(get<uint8_t>(layer(9), 2), 0);
  // The count of 70 is cut to 64, so the last layer looked at is 63.
  EXPECT_EQ(get<uint8_t>(layer(65), 0), 1) << "not examined";

  // A negative count examines none.
  set<int32_t>(field, kLayerCount, -1);
  // Layer 0 now has flagged tiles without data, which would be cleared if the negative count let a
  // single layer through.
  set<uint64_t>(layer(0), 0x10, 0);
  ctx_->x[0] = field;
  stand_in<kMapInfo>(ctx_, 0);
  EXPECT_EQ(get<uint8_t>(layer(0), 0), 1);
}

TEST_F(TweakRulesHookTest, AScriptOpForAMissingCharacterIsSkipped) {
  const uint64_t field = game() + 0x10000;
  // The event ids present are 100 to 163, and the cases pick theirs from inside or outside that
  // range.
  for (int k = 0; k < kCharacterCount; ++k) set<int32_t>(field, kCharacters + kCharacterSize * k, 100 + k);
  set<int32_t>(field, kMapNumber, 42);
  // Variable 9 holds 150, a character present, while 9 itself is not an event id here. The cases
  // that name 9 pass only if the variable is looked up.
  set<int32_t>(field, kVariables + 4 * 9, 150);
  struct Case {
    const char* what;
    uint8_t op[6];
    int result;
  } cases[] = {
      {"0x5a both present", {0x5a, 3, 0, 0, 100, 163}, 0},
      {"0x5a second missing", {0x5a, 3, 0, 0, 101, 7}, 1},
      {"0x5a second not looked for", {0x5a, 2, 0, 0, 101, 7}, 0},
      {"0x5a first missing", {0x5a, 1, 0, 0, 5, 100}, 1},
      {"0x5a ids from variables", {0x5a, 3, 0, 3, 9, 9}, 0},
      {"0x20 present", {0x20, 0, 0, 120, 0, 0}, 0},
      {"0x20 from a variable", {0x20, 0, 1, 9, 0, 0}, 0},
      {"0x20 missing", {0x20, 0, 0, 99, 0, 0}, 1},
      {"another op", {0x21, 3, 0, 0, 1, 2}, 0},
  };
  std::string log;
  {
    StderrCapture err;
    for (const Case& c : cases) {
      ctx_->x[0] = field;
      ctx_->x[1] = guest_addr(c.op);
      // The hook's result is checked directly: 1 drops the op and 0 leaves it to the game.
      EXPECT_EQ(tweak_rules_hook(ctx_, kMoveScript), c.result) << c.what;
    }
    log = err.take();
  }
  // Three cases drop their op, but only the first is reported, with the id 7 it could not find.
  EXPECT_EQ(log, "guard: script op 0x5a for event 7 without a character on map 42: skipped (the game would crash)\n");
}

}  // namespace

// Physical blows applied: the weapon choice, hit and miss with the blink
// status, the pending HP and MP changes with drains, reversal, the limits and
// the abilities, inflicted statuses with their one draw, the attacker
// records of a target list and the enhancements' hook at the blow's entry.
#include <gtest/gtest.h>

#include <functional>

#include "game/battle/physical_rules_fixture.h"
#include "runtime/enh_hook_game.h"
#include "runtime/guest_hooks.h"

namespace {

using Arrange = std::function<void(PhysicalRulesTest&)>;

// The HP and MP pairs differ in bit 0x10 against 0x20; a loss adds 0x8 to the gain's value.
constexpr uint32_t kHitShown = 0x19, kGainShown = 0x11, kMpLossShown = 0x29, kMpGainShown = 0x21;
constexpr uint32_t kMissBit = 0x2, kNoHitDisplay = 0x20000000;
// The tests count status words from 0, as the array does, while the game code names them from 1.
// Word 3 bit 15 in a case name is therefore a bit of status4 in the code.
constexpr uint32_t kSureHit = 1u << 13;   // word 1
constexpr uint32_t kInflicts = 1u << 12;  // word 3
constexpr int32_t kBlow = 87;             // the fixture's blow without its spread

// Tests that loop over cases call ready() again for each one, because a blow adds to the pending
// words and ORs into the result bits, and leftovers would spoil the next case.
class PhysicalAttackTest : public PhysicalRulesTest {
 protected:
  void SetUp() override {
    PhysicalRulesTest::SetUp();
    ready();
  }
  // Both battlers fresh, the attacker without the spread draw, a party
  // battler 1 (member 1) and an enemy 6 to hit as well.
  void ready() {
    fresh();
    // kNoSpread removes the damage draw, so a plain blow is exactly kBlow. The command pair 7 and
    // 9 is what the target list test later finds recorded on the targets.
    b(kPlayer).with_status(3, kNoSpread).action_command(7, 9);
    player(1, 1);
    b(1).neutral().side(0).hp(300).max_hp(300).defence(10).mp(50);
    enemy(6, 0);
    b(6).neutral().side(1).hp(500).max_hp(500).defence(10);
    enemy(7, 0);
    b(7).neutral().side(1).hp(500).max_hp(500).defence(10);
    // These values give the enemy a blow of its own; the tests expect 100 from it against battler
    // 1.
    b(kEnemy).attack(30).attack_multiplier(5);
  }
  // Result word 3 of the game code is index 2 of the array.
  bool missed(int i) { return (act(i).status[2] & kMissBit) != 0; }
};

// Runs whole blows instead of calling the hit test alone, so the misses decided before the roll
// are covered together with the roll itself.
TEST_F(PhysicalAttackTest, HitRollAgainstEvasion) {
  struct Case {
    const char* name;
    int32_t accuracy, evasion;
    Arrange setup;
    int32_t draw;  // -1: no draw
    bool hit;
  };
  // The draws sit on both sides of each edge. At equal values 1480000 / 255 gives 5803, so 5803
  // hits and 5804 misses. The halved chance is 2901. An evasion of 50 halved to 25 against
  // accuracy 0 gives 1230000 / 255 = 4823.
  const Case cases[] = {
      {"equal: chance 5803, a draw of 5803 hits", 40, 40, {}, 5803, true},
      {"equal: a draw of 5804 misses", 40, 40, {}, 5804, false},
      {"+107 always hits", 147, 40, {}, 9999, true},
      {"-149 never hits", 0, 149, {}, 0, false},
      {"-148: chance 0 hits on 0", 0, 148, {}, 0, true},
      {"-148: misses on 1", 0, 148, {}, 1, false},
      {"attacker word 0 bit 2 halves the chance: 2901", 40, 40,
       [](PhysicalRulesTest& f) { f.b(kPlayer).with_status(0, 0x4); }, 2901, true},
      {"halved chance: 2902 misses", 40, 40, [](PhysicalRulesTest& f) { f.b(kPlayer).with_status(0, 0x4); }, 2902,
       false},
      {"target word 0 bit 2 halves the evasion: chance 4823", 0, 50,
       [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(0, 0x4); }, 4823, true},
      {"halved evasion: 4824 misses", 0, 50, [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(0, 0x4); }, 4824,
       false},
      {"a critical is a sure hit", 0, 999, [](PhysicalRulesTest& f) { f.b(kPlayer).with_status(1, kSureHit); }, -1,
       true},
      {"a target with word 0 bit 25 is hit surely", 0, 999,
       [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(0, 0x02000000); }, -1, true},
      {"a transformed target is hit surely", 0, 999, [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(0, 0x20); }, -1,
       true},
      {"target word 1 bit 3: a miss", 999, 0, [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(1, 0x8); }, -1, false},
      {"target word 1 bit 11: a miss", 999, 0, [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(1, 0x800); }, -1,
       false},
      {"out of reach: word 3 bit 13 against value A", 999, 0,
       [](PhysicalRulesTest& f) {
         // The sure hit bit is set as well, which shows that reach is decided before it.
         f.b(kPlayer).with_status(3, 1u << 13).with_status(1, kSureHit);
         f.b(kEnemy).value_a(1);
       },
       -1, false},
      {"out of reach: word 3 bit 14 against word 0 bit 13", 999, 0,
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).with_status(3, 1u << 14);
         f.b(kEnemy).with_status(0, 1u << 13);
       },
       -1, false},
      {"word 3 bit 13 reaches a target without value A", 999, 0,
       [](PhysicalRulesTest& f) { f.b(kPlayer).with_status(3, 1u << 13); }, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ready();
    b(kPlayer).accuracy(c.accuracy);
    b(kEnemy).evasion(c.evasion);
    if (c.setup) c.setup(*this);
    // Read after the setup and before the blow, since a transformed target is expected to take 262
    // instead of 87.
    const uint32_t transformed = act(kEnemy).status[0] & 0x30;
    RandScript rand;
    // Only cases that reach the roll script a draw; sure hits, early misses and targets out of
    // reach need none.
    if (c.draw >= 0) rand.draw(10000, c.draw);
    blow(kPlayer, kEnemy);
    EXPECT_EQ(missed(kEnemy), !c.hit);
    // A hit by side 0 sets 0x1 and 0x80, together 0x81. A miss leaves the flags at 0 here because
    // the attacker lacks word 1 bit 10.
    EXPECT_EQ(word(kEnemy, kBtlHitFlags), c.hit ? 0x81u : 0u);
    EXPECT_EQ(hit_hp(kEnemy), c.hit ? -(transformed != 0 ? 262 : kBlow) : 0);
    // With the miss bit masked out, a miss must leave nothing in the word, while a hit shows the
    // HP loss and the display bit.
    EXPECT_EQ(act(kEnemy).status[2] & ~kMissBit, c.hit ? kHitShown | kNoHitDisplay : 0u);
  }
}

TEST_F(PhysicalAttackTest, AnEnemyHitMarksItsSideAndWordOneBitTen) {
  b(kEnemy).with_status(3, kNoSpread).with_status(1, kSureHit | 0x400);
  blow(kEnemy, 1);
  // 0x141 is 0x1 for the hit, 0x100 for an attacker of side 1 and 0x40 for the attacker's word 1
  // bit 10.
  EXPECT_EQ(word(1, kBtlHitFlags), 0x141u);
  EXPECT_EQ(hit_hp(1), -100);
}

TEST_F(PhysicalAttackTest, BlinkAbsorbsThreeBlows) {
  b(kPlayer).with_status(1, kSureHit);
  b(kEnemy).with_status(1, 0x4).blink_count(3);
  RandScript rand;  // nothing drawn while the blink absorbs
  // The count goes 3, 2, 1, 0, and the status bit falls with the third blow, the one that found a
  // count of 1.
  for (int32_t left : {2, 1, 0}) {
    blow(kPlayer, kEnemy);
    EXPECT_TRUE(missed(kEnemy));
    EXPECT_EQ(act(kEnemy).magic_status[battlers::kTimerBlinkCount], left);
    EXPECT_EQ((act(kEnemy).status[1] & 0x4) != 0, left > 0);
    EXPECT_EQ(hit_hp(kEnemy), 0);
  }
  // The miss bit is only ever ORed in by the blow, so it must be cleared by hand before the fourth
  // blow can be told from a miss.
  act(kEnemy).status[2] = 0;
  blow(kPlayer, kEnemy);
  EXPECT_FALSE(missed(kEnemy));
  EXPECT_EQ(hit_hp(kEnemy), -kBlow);
}

TEST_F(PhysicalAttackTest, ABlowDrawsItsHitSpreadAndStatusInOrder) {
  // status() replaces the whole word where with_status() adds to it. The kNoSpread bit from
  // ready() is gone, and the blow makes its spread draw.
  b(kPlayer).status(3, kInflicts).attack_status(0x4, 50);
  RandScript rand;
  // The order is fixed: hit roll out of 10000, spread out of 128, status roll out of 99. The 49 is
  // just below the chance of 50, so the status is inflicted.
  rand.draw(10000, 100).draw(128, 10).draw(99, 49);
  blow(kPlayer, kEnemy);
  EXPECT_EQ(rand.made(), 3);
  // 1290 * 280 is 361200, and shifted right by 12 that gives 88, one more than the blow without
  // spread.
  EXPECT_EQ(hit_hp(kEnemy), -((1290 * 280) >> 12));
  EXPECT_EQ(word(kEnemy, kBtlHitStatus + 8), 0x4u);
}

TEST_F(PhysicalAttackTest, DrainsReversalAndWhoTakesWhat) {
  struct Case {
    const char* name;
    Arrange setup;
    bool reverse;
    int32_t attacker_hp, target_hp;  // pending changes
    uint32_t attacker_shown, target_shown;
  };
  // A positive pending change is a gain and a negative one a loss. The shown words are compared
  // whole, so a battler that takes no part must keep 0.
  const Case cases[] = {
      {"a plain blow", {}, false, 0, -kBlow, 0, kHitShown | kNoHitDisplay},
      {"reversed: restores", {}, true, 0, kBlow, 0, kGainShown | kNoHitDisplay},
      {"word 3 bit 6 reverses", [](PhysicalRulesTest& f) { f.b(kPlayer).with_status(3, 0x40); }, false, 0, kBlow, 0,
       kGainShown | kNoHitDisplay},
      {"reversed on an undead target still damages", [](PhysicalRulesTest& f) { f.b(kEnemy).races(0x80); }, true, 0,
       -kBlow, 0, kHitShown | kNoHitDisplay},
      {"a drain element gives the attacker what the target loses",
       [](PhysicalRulesTest& f) { f.b(kPlayer).attack_element(0x100); }, false, kBlow, -kBlow,
       kGainShown | kNoHitDisplay, kHitShown | kNoHitDisplay},
      {"a drain takes at most hp + hitHpTotal, the victim takes it all",
       [](PhysicalRulesTest& f) {
         // 50 HP and a running total of -20 leave 30 for the attacker, yet the target's pending
         // loss stays the full 87.
         f.b(kPlayer).with_status(3, 0x10000);
         f.b(kEnemy).hp(50).hit_hp_total(-20);
       },
       false, 30, -kBlow, kGainShown | kNoHitDisplay, kHitShown | kNoHitDisplay},
      {"a drain from a victim with nothing left",
       [](PhysicalRulesTest& f) {
         // 10 - 30 is below zero and counts as nothing left. The attacker gains 0, which still
         // sets the gain bits 0x11.
         f.b(kPlayer).with_status(3, 0x80);
         f.b(kEnemy).hp(10).hit_hp_total(-30);
       },
       false, 0, -kBlow, kGainShown | kNoHitDisplay, kHitShown | kNoHitDisplay},
      {"a drain against undead restores the target and damages the attacker",
       [](PhysicalRulesTest& f) {
         // With the roles swapped the attacker is the victim: it loses 87 and the undead target
         // gains the same.
         f.b(kPlayer).attack_element(0x100);
         f.b(kEnemy).races(0x80);
       },
       false, -kBlow, kBlow, kHitShown | kNoHitDisplay, kGainShown | kNoHitDisplay},
      {"the action's element drains before the weapon's",
       [](PhysicalRulesTest& f) { f.b(kPlayer).attack_element(0x1).action_element(0x100); }, false, kBlow, -kBlow,
       kGainShown | kNoHitDisplay, kHitShown | kNoHitDisplay},
      {"a reversed drain: the attacker loses what the target gains",
       [](PhysicalRulesTest& f) { f.b(kPlayer).attack_element(0x100); }, true, -kBlow, kBlow, kHitShown | kNoHitDisplay,
       kGainShown | kNoHitDisplay},
      {"a victim with word 1 bit 24 takes nothing",
       [](PhysicalRulesTest& f) {
         // The amount becomes 0 for victim and receiver alike. Zero is not a loss, so both show
         // 0x11.
         f.b(kPlayer).attack_element(0x100);
         f.b(kEnemy).with_status(1, 1u << 24);
       },
       false, 0, 0, kGainShown | kNoHitDisplay, kGainShown | kNoHitDisplay},
      {"rule byte 1 keeps the hit display",
       [](PhysicalRulesTest& f) { f.b(kPlayer).attack_element(0x100).rule_flag(1, 1); }, false, kBlow, -kBlow,
       kGainShown, kHitShown},
  };
  // The sure hit is set for each case, so no hit roll enters and only the direction of the change
  // varies.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ready();
    b(kPlayer).with_status(1, kSureHit);
    if (c.setup) c.setup(*this);
    blow(kPlayer, kEnemy, c.reverse);
    EXPECT_EQ(hit_hp(kPlayer), c.attacker_hp);
    EXPECT_EQ(hit_hp(kEnemy), c.target_hp);
    EXPECT_EQ(act(kPlayer).status[2], c.attacker_shown);
    EXPECT_EQ(act(kEnemy).status[2], c.target_shown);
  }
}

TEST_F(PhysicalAttackTest, MpAttacks) {
  struct Case {
    const char* name;
    Arrange setup;
    int32_t attacker_mp, target_mp;
  };
  const Case cases[] = {
      {"an MP blow", {}, 0, -kBlow},
      {"an MP drain bounded by mp + hitMpTotal",
       [](PhysicalRulesTest& f) {
         // 40 - 10 leaves 30, and an MP drain cuts the blow itself, so attacker and target both
         // move by 30. The HP drain differs: there the target keeps the full loss.
         f.b(kPlayer).with_status(3, 0x80);
         f.b(kEnemy).mp(40).hit_mp_total(-10);
       },
       30, -30},
      {"an MP drain from an empty victim",
       [](PhysicalRulesTest& f) {
         // Nothing is left to take, so the blow becomes 0 and the target shows the gain bits 0x21,
         // not a loss.
         f.b(kPlayer).attack_element(0x100);
         f.b(kEnemy).mp(0);
       },
       0, 0},
      {"clamped at -9999", [](PhysicalRulesTest& f) { f.b(kPlayer).fixed_damage(12000); }, 0, -9999},
      {"an MP drain against undead",
       [](PhysicalRulesTest& f) {
         // The attacker is the victim of this drain, so its own 20 MP bound the blow of 87: it
         // loses 20 and the target gains 20.
         f.b(kPlayer).with_status(3, 0x80).mp(20);
         f.b(kEnemy).races(0x80);
       },
       -20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ready();
    // 0x20 makes the blow strike MP. 0x8000 would let the absorb rate work, and the zero HP
    // changes below show that the MP branch does not use it.
    b(kPlayer).with_status(1, kSureHit).with_status(3, 0x20 | 0x8000);
    terms(kPlayer).hp_absorb_rate(50);  // not for an MP blow
    if (c.setup) c.setup(*this);
    blow(kPlayer, kEnemy);
    EXPECT_EQ(hit_mp(kPlayer), c.attacker_mp);
    EXPECT_EQ(hit_mp(kEnemy), c.target_mp);
    EXPECT_EQ(hit_hp(kPlayer), 0);
    EXPECT_EQ(hit_hp(kEnemy), 0);
    // The mask keeps the low result bits and drops the no-display bit, which every one of these
    // blows also sets.
    EXPECT_EQ(act(kEnemy).status[2] & 0x3f, c.target_mp < 0 ? kMpLossShown : kMpGainShown);
  }
}

TEST_F(PhysicalAttackTest, DamageLimits) {
  struct Case {
    int32_t damage;
    bool lifted, reverse;
    int32_t stored;
  };
  // Lifted, the expected values keep half of what exceeds 9999, up to 99999: 12000 gives 9999 +
  // 1000 = 10999 and 10001 gives 10000. The last case subtracts the smallest int32 value; taken in
  // 64 bits it is a large gain and stops at 9999, where a 32-bit wrap would have left a loss.
  const Case cases[] = {
      {12000, false, false, -9999}, {12000, true, false, -10999},          {200000, true, false, -99999},
      {9999, true, false, -9999},   {10001, true, false, -10000},          {12000, false, true, 9999},
      {200000, true, true, 99999},  {-2147483647 - 1, false, false, 9999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.damage << (c.lifted ? " lifted" : "") << (c.reverse ? " reversed" : ""));
    ready();
    b(kPlayer).with_status(1, kSureHit).fixed_damage(c.damage);
    // The action word is set in both directions for every case, so a lifted limit does not carry
    // over from the case before.
    battle().action_word = c.lifted ? 0x10000u : 0u;
    blow(kPlayer, kEnemy, c.reverse);
    EXPECT_EQ(hit_hp(kEnemy), c.stored);
  }
}

TEST_F(PhysicalAttackTest, TheLimitHelpers) {
  struct Case {
    int32_t hit;
    bool lifted;
    int32_t limited, clamped;
  };
  // The two helpers part only while the limit is lifted: -12000 is limited to -10999 but clamped
  // to -9999, and 250000 gives 99999 against 9999.
  const Case cases[] = {
      {-12000, false, -9999, -9999}, {-12000, true, -10999, -9999}, {250000, true, 99999, 9999}, {500, true, 500, 500}};
  for (const Case& c : cases) {
    battle().action_word = c.lifted ? 0x10000u : 0u;
    hit_hp(kEnemy) = c.hit;
    call(BattleClass_LimitDamageHP, {self(), act_addr(kEnemy)});
    EXPECT_EQ(hit_hp(kEnemy), c.limited) << c.hit;
    // The first call overwrote the word, so the raw value is stored again for the second helper.
    hit_hp(kEnemy) = c.hit;
    call(BattleClass_ClampDamageHP, {self(), act_addr(kEnemy)});
    EXPECT_EQ(hit_hp(kEnemy), c.clamped) << c.hit;
  }
  // The adds: the change's sign picks the shown bits, the sum is limited.
  battle().action_word = 0;
  act(kEnemy).status[2] = 0;
  hit_hp(kEnemy) = -9000;
  // -9000 - 2000 is -11000, past the unlifted limit, so -9999 is stored.
  call(BattleClass_AddDamageHP, {self(), act_addr(kEnemy), w(-2000)});
  EXPECT_EQ(hit_hp(kEnemy), -9999);
  EXPECT_EQ(act(kEnemy).status[2], kHitShown);
  act(1).status[2] = 0;
  hit_mp(1) = 9000;
  call(BattleClass_AddDamageMP, {self(), act_addr(1), w(2000)});
  EXPECT_EQ(hit_mp(1), 9999);
  EXPECT_EQ(act(1).status[2], kMpGainShown);
  // 9999 - 30000 is -20001 and stops at -9999. The bits of the earlier gain stay in the word
  // beside those of the loss.
  call(BattleClass_AddDamageMP, {self(), act_addr(1), w(-30000)});
  EXPECT_EQ(hit_mp(1), -9999);
  EXPECT_EQ(act(1).status[2], kMpGainShown | kMpLossShown);
  // Null battlers change nothing.
  for (GuestFn fn : {BattleClass_AddDamageHP, BattleClass_AddDamageMP}) call(fn, {self(), 0, w(-5)});
  for (GuestFn fn : {BattleClass_LimitDamageHP, BattleClass_ClampDamageHP}) call(fn, {self(), 0});
}

TEST_F(PhysicalAttackTest, AbsorbAndMpGainAbilities) {
  struct Case {
    const char* name;
    int attacker, target;
    Arrange setup;
    int32_t attacker_hp, target_mp;
  };
  // Exactly one condition is varied from a working case in most of the negative entries, so a zero
  // points at the condition the name gives.
  const Case cases[] = {
      {"absorb 50 percent of 87", kPlayer, kEnemy,
       [](PhysicalRulesTest& f) {
         // 87 * 50 / 100 is 43.5, and the integer division leaves 43.
         f.b(kPlayer).with_status(3, 0x8000);
         f.terms(kPlayer).hp_absorb_rate(50);
       },
       43, 0},
      {"absorb bounded by the victim's hp", kPlayer, kEnemy,
       [](PhysicalRulesTest& f) {
         // The 43 points are more than the victim's 20 HP, so 20 is absorbed. The cap uses the HP
         // before the pending loss is committed.
         f.b(kPlayer).with_status(3, 0x8000);
         f.b(kEnemy).hp(20);
         f.terms(kPlayer).hp_absorb_rate(50);
       },
       20, 0},
      {"absorb on a reversed blow lowers the attacker", kPlayer, kEnemy,
       [](PhysicalRulesTest& f) {
         // Word 3 bit 6 turns the blow into a restore, and the absorb follows its sign: the
         // attacker loses 43.
         f.b(kPlayer).with_status(3, 0x8000 | 0x40);
         f.terms(kPlayer).hp_absorb_rate(50);
       },
       -43, 0},
      {"absorb without word 3 bit 15", kPlayer, kEnemy,
       [](PhysicalRulesTest& f) { f.terms(kPlayer).hp_absorb_rate(50); }, 0, 0},
      {"absorb under word 2 bit 27", kPlayer, kEnemy,
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).with_status(3, 0x8000).with_status(2, 1u << 27);
         f.terms(kPlayer).hp_absorb_rate(50);
       },
       0, 0},
      {"absorb against a party battler", kPlayer, 1,
       [](PhysicalRulesTest& f) {
         // Attacker and target share side 0, and the abilities require opposing sides.
         f.b(kPlayer).with_status(3, 0x8000);
         f.terms(kPlayer).hp_absorb_rate(50);
       },
       0, 0},
      {"absorb of a player without a member record", kPlayer, kEnemy,
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).with_status(3, 0x8000).member(0);
         f.terms(kPlayer).hp_absorb_rate(50);
       },
       0, 0},
      {"MP gain 10 percent of 100", kEnemy, 1, [](PhysicalRulesTest& f) { f.terms(1).mp_gain_rate(10); }, 0, 10},
      {"MP gain at least 1", kEnemy, 1,
       [](PhysicalRulesTest& f) {
         // At 1 percent a blow under 100 divides down to 0; the floor still grants 1 MP as long as
         // the blow does at least 1 damage.
         f.terms(1).mp_gain_rate(1);
         f.b(1).vitality(250);
       },
       0, 1},
      {"no MP gain from a party attacker", kPlayer, 1, [](PhysicalRulesTest& f) { f.terms(1).mp_gain_rate(10); }, 0, 0},
      {"no MP gain from a blow that restores", kEnemy, 1,
       [](PhysicalRulesTest& f) {
         f.terms(1).mp_gain_rate(10);
         // The reversed blow has a negative amount, and the gain asks for at least 1.
         f.b(kEnemy).with_status(3, 0x40);
       },
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ready();
    // Either side may attack in this table, and ready() gives kNoSpread only to the player, so the
    // bit is set for whichever battler strikes.
    b(c.attacker).with_status(1, kSureHit).with_status(3, kNoSpread);
    c.setup(*this);
    blow(c.attacker, c.target);
    EXPECT_EQ(hit_hp(c.attacker), c.attacker_hp);
    EXPECT_EQ(hit_mp(c.target), c.target_mp);
    // Bit 0x20 marks an MP change. It must be absent when the ability gave nothing, not merely
    // accompany a zero.
    EXPECT_EQ((act(c.target).status[2] & 0x20u) != 0, c.target_mp != 0);
  }
}

TEST_F(PhysicalAttackTest, InflictedStatuses) {
  struct Case {
    const char* name;
    Arrange setup;
    // Whether a draw is made is part of the expectation: later random results in a battle would
    // shift if a refused status used one up.
    bool drawn;
    int32_t draw;
    bool inflicted;
    int target = kEnemy;
  };
  // The draw must be below the chance, so 50 passes on 49 and fails on 50. The case at 0 HP uses a
  // target of exactly 87 HP, which the blow of 87 empties before the status roll.
  const Case cases[] = {
      {"chance 99 always", {}, true, 98, true},
      {"chance 50 on 49", [](PhysicalRulesTest& f) { f.b(kPlayer).attack_status(0x4, 50); }, true, 49, true},
      {"chance 50 on 50", [](PhysicalRulesTest& f) { f.b(kPlayer).attack_status(0x4, 50); }, true, 50, false},
      {"chance 0: no draw", [](PhysicalRulesTest& f) { f.b(kPlayer).attack_status(0x4, 0); }, false, 0, false},
      {"without word 3 bit 12", [](PhysicalRulesTest& f) { f.b(kPlayer).status(3, kNoSpread); }, false, 0, false},
      {"a target the blow leaves at 0 HP", [](PhysicalRulesTest& f) { f.b(kEnemy).hp(kBlow); }, false, 0, false},
      {"attacker word 1 bit 30", [](PhysicalRulesTest& f) { f.b(kPlayer).with_status(1, 1u << 30); }, false, 0, false},
      {"a stone target", [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(0, 0x40); }, false, 0, false},
      {"target word 1 bit 10", [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(1, 0x400); }, false, 0, false},
      {"target value A", [](PhysicalRulesTest& f) { f.b(kEnemy).value_a(1); }, false, 0, false},
      {"a guarded status", [](PhysicalRulesTest& f) { f.b(kEnemy).status_guard(0x4); }, false, 0, false},
      {"the status already on", [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(0, 0x4); }, false, 0, false},
      {"an own status of 0x1c0 does not count",
       [](PhysicalRulesTest& f) {
         // 0x104 contains the 0x100 the target already has. That bit is exempt from the already-on
         // test, so the roll goes ahead and both bits are inflicted.
         f.b(kPlayer).attack_status(0x104, 99);
         f.b(kEnemy).with_status(0, 0x100);
       },
       true, 0, true},
      {"a party target under word 2 bit 20: drawn, not inflicted",
       [](PhysicalRulesTest& f) { f.b(1).with_status(2, 1u << 20); }, true, 0, false, 1},
      {"a party target", {}, true, 0, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ready();
    // The working setup comes first and the case then changes one piece of it, which is why the
    // setups may replace the status and chance given here.
    b(kPlayer).with_status(1, kSureHit).with_status(3, kInflicts).attack_status(0x4, 99);
    if (c.setup) c.setup(*this);
    // Taken after the setup, because some cases change the attacker's status bits.
    const uint32_t bits = word(kPlayer, kBtlAttackStatus);
    RandScript rand;
    if (c.drawn) rand.draw(99, c.draw);
    blow(kPlayer, c.target);
    EXPECT_EQ(word(c.target, kBtlHitStatus + 8), c.inflicted ? bits : 0u);
    EXPECT_EQ(word(kPlayer, kBtlActMsgBits), c.inflicted ? bits : 0u);
    // 0x80 is tested alone since bit 0x1 is also set by the HP loss and would be present without a
    // status.
    EXPECT_EQ((act(c.target).status[2] & 0x80) != 0, c.inflicted);
  }
}

TEST_F(PhysicalAttackTest, AnEnemyVictimLosesBitThirteenOfTheInflictedStatus) {
  // 0x2004 is bit 13 together with bit 2, so one blow shows both the removed bit and the one that
  // stays.
  b(kPlayer).with_status(1, kSureHit).with_status(3, kInflicts).attack_status(0x2004, 99);
  RandScript rand;
  rand.draw(99, 0);
  blow(kPlayer, kEnemy);
  EXPECT_EQ(word(kEnemy, kBtlHitStatus + 8), 0x4u);
  // The attacker's message bits receive the already reduced set. This is checked before the second
  // blow, which ORs the full 0x2004 into the same word.
  EXPECT_EQ(word(kPlayer, kBtlActMsgBits), 0x4u);
  rand.draw(99, 0);
  blow(kPlayer, 1);
  EXPECT_EQ(word(1, kBtlHitStatus + 8), 0x2004u);
}

TEST_F(PhysicalAttackTest, ASleepingTargetHitIsMarkedToWake) {
  // Either bit alone must mark both, 0xc00, and a target with neither must get no mark.
  for (uint32_t sleep : {0x400u, 0x800u, 0u}) {
    ready();
    b(kPlayer).with_status(1, kSureHit);
    b(kEnemy).with_status(0, sleep);
    blow(kPlayer, kEnemy);
    EXPECT_EQ(word(kEnemy, kBtlHitStatus), sleep != 0 ? 0xc00u : 0u) << sleep;
  }
  // No mark when the HP word did not change (an MP blow).
  ready();
  b(kPlayer).with_status(1, kSureHit).with_status(3, 0x20);
  b(kEnemy).with_status(0, 0x400);
  blow(kPlayer, kEnemy);
  EXPECT_EQ(word(kEnemy, kBtlHitStatus), 0u);
}

TEST_F(PhysicalAttackTest, TheTargetListRecordsTheAttackerAndTakesCovers) {
  for (bool recorded : {true, false}) {
    SCOPED_TRACE(recorded ? "recorded" : "not recorded");
    ready();
    b(kPlayer).with_status(1, kSureHit);
    // Bit 0x200 of the action word stops the attacker from being recorded on the targets; the hits
    // and the list must come out the same.
    battle().action_word = recorded ? 0u : 0x200u;
    battle().target_count = 2;
    battle().targets[0] = act_addr(kEnemy);
    battle().targets[1] = act_addr(6);
    // The substitute at the same index as the target stands in for it when that target has bit 0x4
    // in status word 2, set on the next line.
    battle().substitutes[1] = act_addr(7);
    act(6).status[2] = 0x4;  // covered by 7
    // A leftover past the two chosen targets, which the rebuilt list must clear.
    battle().work_targets[5] = act_addr(1);
    call(BattleClass_SetTargetNormalPhysicAttack, {self(), act_addr(kPlayer), 0});
    EXPECT_EQ(battle().work_count, 2);
    EXPECT_EQ(battle().work_targets[0], act_addr(kEnemy));
    EXPECT_EQ(battle().work_targets[1], act_addr(7));
    EXPECT_EQ(battle().work_targets[5], 0u);
    EXPECT_EQ(hit_hp(kEnemy), -kBlow);
    EXPECT_EQ(hit_hp(7), -kBlow);
    EXPECT_EQ(hit_hp(6), 0);
    // The records are looked for on the battlers actually struck: 7 and 9 are the command pair
    // from ready(). Battler 6 was replaced by its cover and must carry no attacker.
    for (int t : {kEnemy, 7}) {
      EXPECT_EQ(guest_read<uint64_t>(act_addr(t) + kBtlLastAttacker), recorded ? act_addr(kPlayer) : 0u);
      EXPECT_EQ(battlers::word_at(&act(t), kBtlAttackerCommand), recorded ? 7 : 0);
      EXPECT_EQ(battlers::word_at(&act(t), kBtlAttackerCommand + 4), recorded ? 9 : 0);
    }
    EXPECT_EQ(guest_read<uint64_t>(act_addr(6) + kBtlLastAttacker), 0u);
  }
  // No chosen target: the work list emptied, nothing hit.
  ready();
  // A count and an entry left from an earlier list would strike the enemy if the list were not
  // emptied first.
  battle().work_count = 3;
  battle().work_targets[0] = act_addr(kEnemy);
  call(BattleClass_SetTargetNormalPhysicAttack, {self(), act_addr(kPlayer), 0});
  EXPECT_EQ(battle().work_count, 0);
  EXPECT_EQ(battle().work_targets[0], 0u);
  EXPECT_EQ(hit_hp(kEnemy), 0);
}

// The hook at the blow's entry: an answer of 1 leaves the target alone; 0
// with x2 changed sends the blow to that battler.
uint64_t g_redirect = 0;
// The installed hook is a plain function without a state of its own, so its answer and its call
// count are kept in globals that the test resets.
int g_hook_calls = 0;
int answering_hook(GuestContext* ctx, uint64_t site) {
  // Other sites go on to the usual hook, so only the entry of the blow is changed.
  if (site != 0x39f1fc) return enh_hook_game(ctx, site);
  ++g_hook_calls;
  if (g_redirect == 0) return 1;
  // x2 carries the target argument of the blow, which reads its arguments only after the hook has
  // returned.
  ctx->x[2] = g_redirect;
  return 0;
}

TEST_F(PhysicalAttackTest, TheHookAtTheBlowsEntry) {
  b(kPlayer).with_status(1, kSureHit);
  guest_hook_install(GuestHook::kEnhGame, answering_hook);
  g_redirect = 0;
  g_hook_calls = 0;
  blow(kPlayer, kEnemy);
  EXPECT_EQ(g_hook_calls, 1);
  // An answer of 1 skips the blow altogether: no damage, no hit flags and not even a miss bit.
  EXPECT_EQ(hit_hp(kEnemy), 0);
  EXPECT_EQ(act(kEnemy).status[2], 0u);
  EXPECT_EQ(word(kEnemy, kBtlHitFlags), 0u);
  g_redirect = act_addr(6);
  // The call still names kEnemy; the damage on battler 6 alone shows that the changed register was
  // used.
  blow(kPlayer, kEnemy);
  EXPECT_EQ(g_hook_calls, 2);
  EXPECT_EQ(hit_hp(kEnemy), 0);
  EXPECT_EQ(hit_hp(6), -kBlow);
  // The hook stays installed beyond this test's fixture, so the usual one is put back for the
  // tests that follow.
  guest_hook_install(GuestHook::kEnhGame, enh_hook_game);
  g_redirect = 0;
}

TEST_F(PhysicalAttackTest, TheWeaponOfAHand) {
  item(1, 0x800);   // restores
  item(2, 0x1000);  // drains
  // A reference to the player's record in the game state, so the writes below and the reset in the
  // loop change the record that the weapon choice reads.
  MEMBER_STATUS& m = game().members[kPlayer];
  // Writes element k of a 16-bit array at a byte offset; the 32-bit totals have a writer of their
  // own because their width differs.
  auto s16 = [&m](size_t offset, int k, int16_t v) {
    guest_write<int16_t>(guest_addr(&m) + offset + 2 * static_cast<uint64_t>(k), v);
  };
  auto s32 = [&m](size_t offset, int32_t v) { guest_write<int32_t>(guest_addr(&m) + offset, v); };
  struct Case {
    const char* name;
    int32_t hand, main_hand;
    int32_t k0, k1;
    Arrange setup;
    int32_t index, weapon;
    uint32_t restore_drain;  // word 3 bits 16 and 17
    int32_t attack;          // 1000 the totals, 100 + index the hand's
  };
  // Hand 1 means the main hand and hand 0 the other, so the index depends on both columns: hand 1
  // gives index 1 with bits 1 but index 0 with bits 2. Item 700 carries no flags, which shows the
  // old restore and drain bits being cleared and not replaced.
  const Case cases[] = {
      {"both hands, the main hand armed", -1, 1, 3, 3, {}, 1, 2, 0, 1000},
      {"both hands, the main hand bare", -1, 1, 3, 0, {}, 0, 1, 0, 1000},
      {"both hands, main hand bits 2", -1, 2, 0, 3, {}, 1, 2, 0, 1000},
      {"hand 0 of main hand bits 1", 0, 1, 3, 3, {}, 0, 1, 0, 100},
      {"hand 1 of main hand bits 1", 1, 1, 3, 3, {}, 1, 2, 0, 101},
      {"hand 1 of main hand bits 2", 1, 2, 3, 3, {}, 0, 1, 0, 100},
      {"an empty weapon hand", 1, 1, 3, 0, {}, 1, 0, 0, 101},
      {"transformed", 0, 1, 3, 3, [](PhysicalRulesTest& f) { f.b(kPlayer).with_status(0, 0x10); }, 0, 0, 0, 100},
      {"the item restores under word 3 bit 15", 0, 1, 3, 3,
       [](PhysicalRulesTest& f) { f.b(kPlayer).with_status(3, 0x8000); }, 0, 1, 0x20000, 100},
      {"the item drains under word 3 bit 15", 1, 1, 3, 3,
       [](PhysicalRulesTest& f) { f.b(kPlayer).with_status(3, 0x8000); }, 1, 2, 0x10000, 101},
      {"old restore and drain bits go", 1, 1, 3, 3,
       [](PhysicalRulesTest& f) { f.b(kPlayer).with_status(3, 0x30000 | 0x8000).hand_items(1, 700); }, 1, 700, 0, 101},
      {"an enemy keeps its parameters", 0, 1, 3, 3, [](PhysicalRulesTest& f) { f.b(kPlayer).side(1); }, 0, 1, 0, 55},
      {"no member record: the parameters kept", -1, 1, 3, 3, [](PhysicalRulesTest& f) { f.b(kPlayer).member(0); }, 1, 2,
       0, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ready();
    m = MEMBER_STATUS{};
    s32(kMemberTotalAttack, 1000);
    s32(kMemberTotalAccuracy, 1001);
    // A negative element shows that the 16-bit word is sign-extended into the battler's 32-bit
    // field.
    s16(kMemberAttributeWords, 0, -2);
    s16(kMemberAttributeWords, 5, 0x40);
    s32(kMemberTotalStatus, 0x4);
    s32(kMemberTotalStatusChance, 30);
    // Every array gets its own base plus the hand number, so a value read from the wrong array or
    // the wrong hand cannot match.
    for (int k = 0; k < 2; ++k) {
      s16(kMemberHandAttack, k, static_cast<int16_t>(100 + k));
      s16(kMemberHandAccuracy, k, static_cast<int16_t>(200 + k));
      s16(kMemberHandElement, k, static_cast<int16_t>(-300 - k));
      s16(kMemberHandKillerRaces, k, static_cast<int16_t>(400 + k));
      s16(kMemberHandStatus, k, static_cast<int16_t>(500 + k));
      s16(kMemberHandStatusChance, k, static_cast<int16_t>(60 + k));
    }
    // The attack of 55 matches neither the totals nor a hand value, so finding it afterwards means
    // the parameters were left alone. status(3, 0) also removes the bit 15 that would let item
    // flags count.
    b(kPlayer).main_hand(c.main_hand).hand_items(1, 2).hand_weapon_kinds(c.k0, c.k1).attack(55).status(3, 0);
    if (c.setup) c.setup(*this);
    call(BattleClass_SetUseWeaponParam, {self(), act_addr(kPlayer), w(c.hand)});
    BTLACT& a = act(kPlayer);
    // The hand is stored as it was given, -1 included; the index beside it is the hand that was
    // worked out.
    EXPECT_EQ(battlers::word_at(&a, kBtlUseHand), c.hand);
    EXPECT_EQ(battlers::word_at(&a, kBtlUseHandIndex), c.index);
    EXPECT_EQ(battlers::word_at(&a, kBtlWeaponItemId), c.weapon);
    EXPECT_EQ(a.status[3] & 0x30000u, c.restore_drain);
    EXPECT_EQ(a.attack, c.attack);
    // The expected attack tells which source was used, and the other five parameters must come
    // from that same source.
    if (c.attack == 1000) {
      EXPECT_EQ(battlers::word_at(&a, kBtlAccuracy), 1001);
      EXPECT_EQ(battlers::word_at(&a, kBtlAttackElement), -2);
      EXPECT_EQ(battlers::word_at(&a, kBtlKillerRaces), 0x40);
      EXPECT_EQ(battlers::word_at(&a, kBtlAttackStatus), 0x4);
      EXPECT_EQ(battlers::word_at(&a, kBtlAttackStatusChance), 30);
    } else if (c.attack != 55) {
      // The hand is recovered from the attack: 101 gives 1, so the accuracy must be 201 and the
      // element -301.
      const int32_t k = c.attack - 100;
      EXPECT_EQ(battlers::word_at(&a, kBtlAccuracy), 200 + k);
      EXPECT_EQ(battlers::word_at(&a, kBtlAttackElement), -300 - k);
      EXPECT_EQ(battlers::word_at(&a, kBtlKillerRaces), 400 + k);
      EXPECT_EQ(battlers::word_at(&a, kBtlAttackStatus), 500 + k);
      EXPECT_EQ(battlers::word_at(&a, kBtlAttackStatusChance), 60 + k);
    }
  }
}

TEST_F(PhysicalAttackTest, Targetable) {
  struct Case {
    const char* name;
    Arrange setup;
    bool targetable;
  };
  // Value A and word 0 bit 13 block nothing by themselves; each needs its matching attacker bit.
  // Word 1 bits 10 and 11 refuse whatever the attacker has.
  const Case cases[] = {
      {"plain", {}, true},
      {"value A against word 3 bit 13",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).with_status(3, 1u << 13);
         f.b(kEnemy).value_a(2);
       },
       false},
      {"value A alone", [](PhysicalRulesTest& f) { f.b(kEnemy).value_a(2); }, true},
      {"word 0 bit 13 against word 3 bit 14",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).with_status(3, 1u << 14);
         f.b(kEnemy).with_status(0, 1u << 13);
       },
       false},
      {"word 1 bit 10", [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(1, 0x400); }, false},
      {"word 1 bit 11", [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(1, 0x800); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ready();
    if (c.setup) c.setup(*this);
    // The answer is a bool, so only the low byte of the returned register is compared.
    EXPECT_EQ(call(BattleClass_IsPhysicTargetable, {self(), act_addr(kPlayer), act_addr(kEnemy)}) & 0xff,
              c.targetable ? 1u : 0u);
  }
}

}  // namespace

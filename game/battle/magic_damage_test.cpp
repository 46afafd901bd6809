// The magic hit roll, reflection, the two HP formulas and the writing of the
// change as HP or MP, worked by hand on a party caster and enemy targets.
// Unless a case says otherwise the magic is formula 5 (the effect value as
// it is), without spread, on a neutral element: value v deals v.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/magic_rules_fixture.h"
#include "game/battle/physical_attack.guest.h"
#include "game/battle/physical_damage.guest.h"

namespace {

using namespace battlers;

class MagicDamageTest : public MagicRulesTest {
 protected:
  void SetUp() override {
    MagicRulesTest::SetUp();
    spell().formula(5).value(300).flags(0x20).effect_class(1).effect_kind(1);
  }
  bool hit(int c, int t, bool reflected = false) {
    return (call(BattleClass_IsMagicHit, {self(), act_addr(c), act_addr(t), reflected ? 1u : 0u}) & 0xff) != 0;
  }
  bool reflects(int c, int t) {
    return (call(BattleClass_CheckRefrec, {self(), act_addr(c), act_addr(t)}) & 0xff) != 0;
  }
  int32_t dmg(int c, int t) {
    return static_cast<int32_t>(call(BattleClass_CalcMagicDmg, {self(), act_addr(c), act_addr(t)}));
  }
  int32_t normal(int c, int t, bool param3, int32_t power) {
    return static_cast<int32_t>(
        call(BattleClass_CalcNormalMagicAttackDmg, {self(), act_addr(c), act_addr(t), param3 ? 1u : 0u, w(power)}));
  }
  void hp_change(int c, int t) {
    call(BattleClass_CalcMagicHpDamage, {self(), spell_addr(), act_addr(c), act_addr(t)});
  }
  void mp_change(int c, int t) {
    call(BattleClass_CalcMagicMpDamage, {self(), spell_addr(), act_addr(c), act_addr(t)});
  }
};

// The roll: T = J x 100 + J x L / 2 against Rand(9999).
TEST_F(MagicDamageTest, HitRoll) {
  struct Row {
    uint8_t rate;
    int32_t evasion, level;
    uint32_t target_status0;
    int32_t draw;
    bool hit;
  } rows[] = {
      {100, 0, 0, 0, 9998, true},                                   // T = 10000: always
      {0, 0, 0, 0, 0, true},                                        // T = 0: a draw of 0 only
      {0, 0, 0, 0, 1, false},        {50, 10, 0, 0, 4000, true},    // J = 40, T = 4000
      {50, 10, 0, 0, 4001, false},   {50, 10, 0, 0x4, 4500, true},  // evasion halved: J = 45
      {50, 10, 0, 0x4, 4501, false}, {40, 0, 10, 0, 4200, true},    // J = 40, L = 10: T = 4200
      {40, 0, 10, 0, 4201, false},   {10, 20, 0, 0, 0, false},      // J < 0
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "rate " << int{r.rate} << " draw " << r.draw);
    fresh();
    spell().hit_rate(r.rate);
    b(kPlayer).level(r.level);
    b(kEnemy).magic_evasion(r.evasion).status(0, r.target_status0);
    RandScript rand;
    rand.draw(9999, r.draw);
    EXPECT_EQ(hit(kPlayer, kEnemy), r.hit);
  }
}

// The rules before the roll: misses and sure hits without a draw.
TEST_F(MagicDamageTest, HitRulesBeforeTheRoll) {
  struct Row {
    const char* name;
    uint16_t flags;
    uint8_t status_kind;
    int16_t status_bits;
    int16_t special;
    uint32_t caster[4], target[4];
    int32_t value_a;
    int target_side;
    bool hit;
  } rows[] = {
      {"out of reach", 0x4, 0, 0, 0, {0, 0, 0, 1u << 13}, {}, 1, 1, false},
      {"hidden from the reach", 0x4, 0, 0, 0, {0, 0, 0, 1u << 14}, {1u << 13}, 0, 1, false},
      {"status1 0xc10", 0x4, 0, 0, 0, {}, {0, 0x10}, 0, 1, false},
      {"status1 0xc10 with flag 7", 0x84, 0, 0, 0, {}, {0, 0x10}, 0, 1, true},
      {"dead", 0x4, 0, 0, 0, {}, {0x80}, 0, 1, false},
      {"dead, a revival", 0x4, 2, 0x80, 0, {}, {0x80}, 0, 1, true},
      {"stone, a revival", 0x4, 2, 0x80, 0, {}, {0x40}, 0, 1, false},
      {"stone, its removal", 0x4, 2, 0x40, 0, {}, {0x40}, 0, 1, true},
      {"value A without magic flag 3", 0x4, 0, 0, 0, {}, {}, 1, 1, false},
      {"status0 bit 13 under flag 3", 0xc, 0, 0, 0, {}, {1u << 13}, 0, 1, false},
      {"sure hit flag", 0x4, 0, 0, 0, {}, {}, 0, 1, true},
      {"special kind 5", 0, 0, 0, 5, {}, {}, 0, 1, true},
      {"caster status1 bit 13", 0, 0, 0, 0, {0, 1u << 13}, {}, 0, 1, true},
      {"own side", 0, 0, 0, 0, {}, {}, 0, 0, true},
      {"reflectable on a reflecting target", 0x1, 0, 0, 0, {}, {0, 0x20}, 0, 1, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fresh();
    spell().flags(r.flags).status_kind(r.status_kind).status_bits(r.status_bits).special(r.special);
    for (int k = 0; k < 4; ++k) {
      b(kPlayer).status(k, r.caster[k]);
      b(kEnemy).status(k, r.target[k]);
    }
    b(kEnemy).value_a(r.value_a).side(r.target_side);
    RandScript rand;  // no draw
    EXPECT_EQ(hit(kPlayer, kEnemy), r.hit);
  }
}

TEST_F(MagicDamageTest, TheReflectedTestRollsAgainstTheReflectingTarget) {
  spell().flags(0x1).hit_rate(0);
  b(kEnemy).status(1, 0x20);
  RandScript rand;
  rand.draw(9999, 5);
  EXPECT_FALSE(hit(kPlayer, kEnemy, true));
}

TEST_F(MagicDamageTest, MagicWithoutARecordNeverHitsNorReflects) {
  b(kPlayer).action_command(1, 200);
  b(kEnemy).status(1, 0x20);
  choose({kEnemy});
  RandScript rand;
  EXPECT_FALSE(hit(kPlayer, kEnemy));
  EXPECT_FALSE(reflects(kPlayer, kEnemy));
  EXPECT_EQ(dmg(kPlayer, kEnemy), 0);
}

// A reflecting party battler sends the magic to an enemy drawn by row
// weight (front 3, back 2); a reflecting enemy to a party battler.
TEST_F(MagicDamageTest, ReflectionPicksARandomBattlerOfTheOtherSide) {
  spell().flags(0x1);
  enemy(6, 0);
  b(6).neutral().side(1).hp(10).row(1);
  b(kEnemy).status(1, 0x20);  // the caster's target reflects...
  b(1).neutral().side(0).hp(10);
  player(1, 1);
  b(1).status(1, 0x20);
  // An enemy casting on party battler 1: the magic goes to enemy 5 or 6.
  b(kEnemy).status(1, 0);
  b(kEnemy).action_command(1, kSpell);
  choose({1});
  {
    RandScript rand;
    rand.draw(5, 4);  // weights 3 + 2: 4 passes enemy 5 (3), lands on enemy 6
    EXPECT_TRUE(reflects(kEnemy, 1));
  }
  EXPECT_EQ(battle().substitutes[0], act_addr(6));
  EXPECT_EQ(st(1, 3) & 0x4u, 0x4u);
  EXPECT_EQ(battle().work_count, 0);
  EXPECT_EQ(battle().work_targets[0], 0u);

  // The party caster on a reflecting enemy: the magic goes to a party battler.
  battle().substitutes[0] = 0;
  b(kEnemy).status(1, 0x20);
  choose({kEnemy});
  {
    RandScript rand;
    rand.draw(6, 1);  // party 0 and 1, both front: 1 lands on battler 0
    EXPECT_TRUE(reflects(kPlayer, kEnemy));
  }
  EXPECT_EQ(battle().substitutes[0], act_addr(kPlayer));
  EXPECT_EQ(st(kEnemy, 3) & 0x4u, 0x4u);
}

TEST_F(MagicDamageTest, NoReflection) {
  struct Row {
    const char* name;
    uint16_t flags;
    uint32_t caster1, target0, target1;
    bool chosen, draws;
  } rows[] = {
      {"caster status1 bit 12", 0x1, 1u << 12, 0, 0x20, true, false},
      {"not reflectable", 0x0, 0, 0, 0x20, true, false},
      {"not reflecting", 0x1, 0, 0, 0, true, false},
      {"down", 0x1, 0, 0x80, 0x20, true, false},
      {"not among the chosen", 0x1, 0, 0, 0x20, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fresh();
    spell().flags(r.flags);
    b(kPlayer).status(1, r.caster1);
    b(kEnemy).status(0, r.target0).status(1, r.target1);
    if (r.chosen)
      choose({kEnemy});
    else
      choose({kPlayer});
    RandScript rand;
    if (r.draws) rand.draw(3, 0);  // the pick among the party (battler 0 alone)
    EXPECT_FALSE(reflects(kPlayer, kEnemy));
    EXPECT_EQ(st(kEnemy, 3) & 0x4u, 0u);
  }
}

TEST_F(MagicDamageTest, NormalMagicAttackByHand) {
  b(kPlayer).magic_stats(20, 0).status(3, 1u << 25);  // no spread
  // B = ((2 x 20 + 10) x 64) / 9 + 64 = 419; H = 640 x 419 >> 6 = 4190.
  EXPECT_EQ(normal(kPlayer, kEnemy, true, 10), -65);
  // Magic defence 51: H = 204 x 4190 / 255 = 3352 -> 52.
  b(kEnemy).magic_defence(51);
  EXPECT_EQ(normal(kPlayer, kEnemy, true, 10), -52);
  // The second magic stat is 0: B = 10 x 64 / 9 + 64 = 135, H = 1350 -> 21.
  b(kEnemy).magic_defence(0);
  EXPECT_EQ(normal(kPlayer, kEnemy, false, 10), -21);
  // The spread draw: Rand(max(128, 640 / 20)).
  b(kPlayer).status(3, 0);
  RandScript rand;
  rand.draw(128, 64);  // u = 704: H = 704 x 419 >> 6 = 4609 -> 72
  EXPECT_EQ(normal(kPlayer, kEnemy, true, 10), -72);
  // An enemy caster: B = max(m, 1) x 16.
  b(kEnemy).action_command(1, kSpell).status(3, 1u << 25).magic_stats(0, 0);
  b(kPlayer).magic_damage_rate(32);
  // H = 640 x 16 >> 6 = 160, x (512 - 20) / 512 for the party target's
  // stats = 153: 2.
  EXPECT_EQ(normal(kEnemy, kPlayer, true, 10), -2);
}

TEST_F(MagicDamageTest, RuleBytesAndFixedDamageComeFirst) {
  b(kPlayer).rule_flag(2, 1);
  EXPECT_EQ(dmg(kPlayer, kEnemy), -499);
  EXPECT_EQ(normal(kPlayer, kEnemy, true, 10), -499);
  b(kPlayer).rule_flag(2, 0).fixed_damage(77);
  EXPECT_EQ(dmg(kPlayer, kEnemy), 77);
  EXPECT_EQ(normal(kPlayer, kEnemy, true, 10), 77);
}

// Formula types through the library's table: entry 0 value x max(1, time),
// 15 and 27 percents of the reference battler's maximum and current HP.
TEST_F(MagicDamageTest, FormulaEntries) {
  image().write(MagicTables::kFormula, std::array<uint8_t, 8>{0, 0, 0, 0, 0, 15, 27, 0});
  struct Row {
    int16_t type, value, time;
    uint16_t ref;
    int32_t want;
  } rows[] = {
      {5, 300, 0, 0, -300},  // entry 0, time below 1
      {5, 30, 4, 0, -120},   // entry 0, x time
      {6, 50, 0, 0, -50},    // entry 15: 50% of the caster's 100
      {6, 50, 0, 2, -250},   // the target's 500
      {7, 10, 0, 2, -40},    // entry 27: 10% of the target's 400 HP
      {0, 300, 0, 0, 0},     // no formula
      {9, 300, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "type " << r.type);
    fresh();
    b(kEnemy).hp(400);
    spell().formula(r.type).value(r.value).time(r.time).ref_target(r.ref);
    RandScript rand;
    EXPECT_EQ(dmg(kPlayer, kEnemy), r.want);
  }
}

TEST_F(MagicDamageTest, FormulaEntryOfThePhysicalAttack) {
  spell().formula(4).value(150).time(0);
  b(kPlayer).strength(20);
  guest_write<int32_t>(at(game().members[kPlayer]) + kMemberTotalAttack, 30);
  const int32_t d = dmg(kPlayer, kEnemy);
  const int32_t physical =
      static_cast<int32_t>(call(BattleClass_CalcPhysicAttackDmg, {self(), act_addr(kPlayer), act_addr(kEnemy), 150}));
  ASSERT_GT(physical, 0);
  EXPECT_EQ(d, -physical);
  spell().time(50);
  EXPECT_EQ(dmg(kPlayer, kEnemy), -(physical * 50 / 100));
}

TEST_F(MagicDamageTest, AFormulaEntryWithoutAHandlerEndsTheProgram) {
  image().write<uint8_t>(MagicTables::kFormula + 4, 99);
  EXPECT_EXIT(dmg(kPlayer, kEnemy), testing::ExitedWithCode(1), "0x3184ee");
}

TEST_F(MagicDamageTest, DivisionAmongTheTargets) {
  enemy(6, 0);
  enemy(7, 0);
  b(6).neutral().side(1).hp(500);
  b(7).neutral().side(1).hp(500);
  neutral_magic(6);
  neutral_magic(7);
  choose({kEnemy, 6, 7});
  EXPECT_EQ(dmg(kPlayer, kEnemy), -159);  // 300 x 533 / 1000
  b(7).status(0, 0x80);                   // two living: 650
  EXPECT_EQ(dmg(kPlayer, kEnemy), -195);
  spell().flags(0x120);  // not divided
  EXPECT_EQ(dmg(kPlayer, kEnemy), -300);

  // Two party battlers: 500 / 1000.
  spell().flags(0x20);
  player(1, 1);
  b(1).neutral().side(0).hp(100);
  neutral_magic(1);
  choose({kPlayer, 1});
  EXPECT_EQ(dmg(kPlayer, kPlayer), -150);
}

// An absorbed element restores; the magic damage rate counts only above 100.
TEST_F(MagicDamageTest, AbsorbedElementRestores) {
  spell().elements(0x1);
  struct Row {
    uint32_t absorb;
    int32_t rate;
    int32_t want;
  } rows[] = {
      {0x1, 64, 300},  // rate skipped
      {0x1, 100, 300},
      {0x1, 128, 1200},  // x 128 / 32
      {0x0, 16, -150},   // not absorbed: x 16 / 32
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "rate " << r.rate);
    b(kEnemy).absorb(r.absorb).magic_damage_rate(r.rate);
    EXPECT_EQ(dmg(kPlayer, kEnemy), r.want);
  }
}

TEST_F(MagicDamageTest, DefenceHalvingAndSpellRevision) {
  // Magic defence 255 takes everything; flag 4 ignores it (and marks the caster).
  b(kEnemy).magic_defence(255);
  EXPECT_EQ(dmg(kPlayer, kEnemy), 0);
  spell().flags(0x30);
  EXPECT_EQ(dmg(kPlayer, kEnemy), -300);
  EXPECT_NE(st(kPlayer, 2) & 0x4000u, 0u);
  // Status1 bit 20 of the target halves.
  fresh();
  spell().flags(0x20);
  b(kEnemy).status(1, 1u << 20);
  EXPECT_EQ(dmg(kPlayer, kEnemy), -150);
  // Formula 1 of a type 1 magic: the magic revision and the member's spell
  // revision. B = ((10 + 2 x 20) x 64) / 9 + 64 = 419; V = 10.
  fresh();
  spell().formula(1).value(10).type(1).flags(0x20);
  b(kPlayer).magic_stats(20, 0);
  game().members[kPlayer].effect[magic::kMemberSpellRevision] = 50;
  // H = 640 x 419 >> 6 = 4190, x 150 / 100 = 6285 -> 98.
  EXPECT_EQ(dmg(kPlayer, kEnemy), -98);
  game().members[kPlayer].effect[kMemberMagicRevision] = -50;  // 4190 / 2 = 2095, x 1.5 = 3142 -> 49
  EXPECT_EQ(dmg(kPlayer, kEnemy), -49);
  // An item used as the magic: B from its power, no revision.
  b(kPlayer).action_kind(2).action_item(9);
  game().items[9].param4 = 2;  // B = 32: H = 640 x 32 >> 6 = 320 -> 5
  EXPECT_EQ(dmg(kPlayer, kEnemy), -5);
  b(kPlayer).action_item(900);  // no record: B = 16
  EXPECT_EQ(dmg(kPlayer, kEnemy), -2);
}

TEST_F(MagicDamageTest, DrainTakesAtMostWhatTheVictimHas) {
  spell().flags(0x22);
  b(kEnemy).hp(50);
  hp_change(kPlayer, kEnemy);
  EXPECT_EQ(hit_hp(kEnemy), -50);
  EXPECT_EQ(hit_hp(kPlayer), 50);
  EXPECT_EQ(st(kEnemy, 3), 0x20000019u);
  EXPECT_EQ(st(kPlayer, 3), 0x20000019u);
  // An undead target drains the caster.
  fresh();
  spell().flags(0x22);
  b(kEnemy).races(0x80);
  b(kPlayer).hp(40);
  hp_change(kPlayer, kEnemy);
  EXPECT_EQ(hit_hp(kPlayer), -40);
  EXPECT_EQ(hit_hp(kEnemy), 40);
}

TEST_F(MagicDamageTest, HpKinds) {
  struct Row {
    const char* name;
    int16_t kind;
    int32_t target_hp;
    uint32_t races;
    int32_t caster_hit, target_hit;
    uint32_t caster_status, target_status;
  } rows[] = {
      {"kind 1", 1, 500, 0, 0, -300, 0, 0x20000019},
      {"kind 2 (reversed) without a receiver", 2, 500, 0, 0, 300, 0, 0x20000019},
      {"kind 2 on the undead", 2, 500, 0x80, 0, -300, 0, 0x20000019},
      {"set HP", 3, 500, 0, 0, -200, 0, 0x20000019},
      {"set HP at the value", 3, 300, 0, 0, 0, 0, 0x20000019},
      {"set HP below the value", 3, 200, 0, 0, 0, 0, 0x20000019},
      {"kind 4: the caster takes it too", 4, 500, 0, -300, -300, 0x20000801, 0x20000019},
      {"outside 1-4", 7, 500, 0, 0, -300, 0, 0x20000000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fresh();
    spell().effect_kind(r.kind);
    b(kEnemy).hp(r.target_hp).races(r.races);
    hp_change(kPlayer, kEnemy);
    EXPECT_EQ(hit_hp(kPlayer), r.caster_hit);
    EXPECT_EQ(hit_hp(kEnemy), r.target_hit);
    EXPECT_EQ(st(kPlayer, 3), r.caster_status);
    EXPECT_EQ(st(kEnemy, 3), r.target_status);
    const bool override = r.kind == 3 && r.target_hp > 300;
    EXPECT_EQ(act(kEnemy).hit_flag, override ? 1 : 0);
    if (override) {
      EXPECT_EQ(act(kEnemy).hit_value, 300);
    }
  }
  // The hit display stays with the caster's rule byte 1.
  fresh();
  spell().effect_kind(1);
  b(kPlayer).rule_flag(1, 1);
  hp_change(kPlayer, kEnemy);
  EXPECT_EQ(st(kEnemy, 3), 0x19u);
}

TEST_F(MagicDamageTest, HpChangeUnderTheDamageLimit) {
  spell().value(20000);
  hp_change(kPlayer, kEnemy);
  EXPECT_EQ(hit_hp(kEnemy), -9999);
  fresh();
  spell().value(20000);
  battle().action_word |= 0x10000;  // lifted: 9999 + (20000 - 9999) / 2
  hp_change(kPlayer, kEnemy);
  EXPECT_EQ(hit_hp(kEnemy), -14999);
}

TEST_F(MagicDamageTest, MpKinds) {
  spell().effect_class(2);
  // Clamped to -999 .. 999.
  spell().value(2000);
  mp_change(kPlayer, kEnemy);
  EXPECT_EQ(hit_mp(kEnemy), -999);
  EXPECT_EQ(st(kEnemy, 3), 0x20000029u);
  fresh();
  spell().effect_class(2).value(2000).elements(1);
  b(kEnemy).absorb(1);
  mp_change(kPlayer, kEnemy);
  EXPECT_EQ(hit_mp(kEnemy), 999);
  // A drain bounded by the victim's MP and its pending MP.
  fresh();
  spell().effect_class(2).flags(0x22).value(300);
  b(kEnemy).mp(80).hit_mp_total(-30);
  mp_change(kPlayer, kEnemy);
  EXPECT_EQ(hit_mp(kEnemy), -50);
  EXPECT_EQ(hit_mp(kPlayer), 50);
  // Set MP (no override field) and the last kind.
  fresh();
  spell().effect_kind(3).value(30).flags(0x20);
  b(kEnemy).mp(100);
  mp_change(kPlayer, kEnemy);
  EXPECT_EQ(hit_mp(kEnemy), -70);
  EXPECT_EQ(act(kEnemy).hit_flag, 0);
  fresh();
  spell().effect_kind(4).value(30).flags(0x20);
  mp_change(kPlayer, kEnemy);
  EXPECT_EQ(st(kPlayer, 3), 0x20000001u);
  EXPECT_EQ(st(kEnemy, 3), 0x20000029u);
  EXPECT_EQ(hit_mp(kPlayer), -30);
}

TEST_F(MagicDamageTest, AKindWithoutAHandlerEndsTheProgram) {
  image().write<uint8_t>(MagicTables::kHpKinds + 1, 5);
  spell().effect_kind(2);
  EXPECT_EXIT(hp_change(kPlayer, kEnemy), testing::ExitedWithCode(1), "0x3184f3");
}

}  // namespace

// The physical damage rules worked by hand: the critical chance, the
// element, race and revision multipliers, the back-row rule and the damage
// formula step by step, each case one rule that changes the result.
#include <gtest/gtest.h>

#include <functional>

#include "game/battle/physical_rules_fixture.h"

namespace {

using Arrange = std::function<void(PhysicalRulesTest&)>;

// Status words as the rules number them: word k is status[k].
constexpr uint32_t kTransformedBits = 0x10;  // word 0 bit 4

// Each row runs twice, on the two draws around its chance: for 300, a draw of 299 is a critical
// and 300 is not. One draw alone would let a chance that is too high or too low pass.
TEST_F(PhysicalRulesTest, CriticalChanceByHandsAndSide) {
  // Written once, before the loop: fresh() zeroes the battle and two member records but leaves
  // item records, so items 3 and 4 keep their flags through the rows.
  item(3, 0x1);  // two-handed
  item(4, 0x0);
  struct Case {
    const char* name;
    Arrange setup;
    int attacker;
    // Out of 10000, the n of the scripted draw, so 300 is 3 percent and 800 is 8 percent.
    int32_t chance;
  };
  const Case cases[] = {
      {"bare hands", [](PhysicalRulesTest&) {}, kPlayer, 300},
      {"both hands armed, dual wield",
       [](PhysicalRulesTest& f) { f.b(kPlayer).hand_weapon_kinds(1, 1).special_flag(true); }, kPlayer, 300},
      {"two-handed in hand 0",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).hand_weapon_kinds(1, 0);
         f.game().members[kPlayer].equip[0] = 3;
       },
       kPlayer, 800},
      {"two-handed in hand 1",
       [](PhysicalRulesTest& f) {
         // The weapon kind marks hand 1 as the armed one, so its item 3 has to be looked up.
         // Reading slot 0 regardless would find item 4, whose flags are 0, and give 500.
         f.b(kPlayer).hand_weapon_kinds(0, 1);
         f.game().members[kPlayer].equip[0] = 4;
         f.game().members[kPlayer].equip[1] = 3;
       },
       kPlayer, 800},
      {"one-handed weapon",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).hand_weapon_kinds(1, 0);
         f.game().members[kPlayer].equip[0] = 4;
       },
       kPlayer, 500},
      {"a player without a member record", [](PhysicalRulesTest& f) { f.b(kPlayer).member(0).hand_weapon_kinds(1, 0); },
       kPlayer, 500},
      {"an enemy, bare", [](PhysicalRulesTest&) {}, kEnemy, 500},
  };
  for (const Case& c : cases) {
    for (int32_t draw : {c.chance - 1, c.chance}) {
      SCOPED_TRACE(testing::Message() << c.name << ", draw " << draw);
      fresh();
      c.setup(*this);
      // Set after fresh(), which would wipe it, and ORed in so that status bits from the row stay.
      // Without this bit of word 3 the answer is 0 at any chance, as the end of the next test
      // checks.
      act(c.attacker).status[3] |= 0x800;
      RandScript rand;
      rand.draw(10000, draw);
      // Only the low byte of the returned register is compared.
      EXPECT_EQ(call(BattleClass_CheckClitical, {self(), act_addr(c.attacker)}) & 0xff, draw < c.chance ? 1u : 0u);
    }
  }
}

// Each row has the ability bit (word 3, 0x800) and one blocking bit, so a 0 can be put down to
// that bit. The last call turns this round: no blocking bit and no ability.
TEST_F(PhysicalRulesTest, NoCriticalWithoutItsAbilityOrWhileTransformedOrHeld) {
  struct Case {
    const char* name;
    int k;
    uint32_t bits;
  };
  const Case cases[] = {
      {"transformed", 0, 0x20}, {"the other form", 0, 0x10}, {"held", 2, 0x01000000}, {"held too", 2, 0x08000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // There is no fresh() in this loop, so words 0, 2 and 3 are rewritten first. Otherwise the bit
    // of the row before would still block and hide a failure of the present one.
    b(kPlayer).status(0, 0).status(2, 0).status(3, 0x800).with_status(c.k, c.bits);
    RandScript rand;  // no draw
    EXPECT_EQ(call(BattleClass_CheckClitical, {self(), act_addr(kPlayer)}) & 0xff, 0u);
  }
  b(kPlayer).status(0, 0).status(2, 0).status(3, 0);
  RandScript rand;
  EXPECT_EQ(call(BattleClass_CheckClitical, {self(), act_addr(kPlayer)}) & 0xff, 0u);
}

// Points are sixteenths of the damage: 16 leaves it as it is, 24 is one and a half times, 12 three
// quarters, and -16 turns the whole amount into healing. A shift takes effect when the caller asks
// for it, word 1 bit 22 is set and its element mask holds the element; the last three rows each
// drop one of these conditions.
TEST_F(PhysicalRulesTest, ElementPoints) {
  constexpr uint32_t e = 0x4;
  struct Case {
    const char* name;
    Arrange setup;
    bool use_shift;
    // Where two rules could act, the point tells which did. Shift 1 on a weak target gives 24,
    // while boosting twice would give 36; shift 2 on a weak and resisting target gives 24 / 2 =
    // 12, while halving again would give 6.
    int32_t point;
    // Whether the call leaves word 2 bit 12 set on the target, which it does when a shift was
    // applied.
    bool shift_shown;
  };
  const Case cases[] = {
      {"neutral", [](PhysicalRulesTest&) {}, true, 16, false},
      {"weak", [](PhysicalRulesTest& f) { f.b(kEnemy).weak(e); }, true, 24, false},
      {"weak and resisted", [](PhysicalRulesTest& f) { f.b(kEnemy).weak(e).resist(e); }, true, 12, false},
      {"immune", [](PhysicalRulesTest& f) { f.b(kEnemy).weak(e).immune(e); }, true, 0, false},
      {"absorbed", [](PhysicalRulesTest& f) { f.b(kEnemy).absorb(e); }, true, -16, false},
      {"another element", [](PhysicalRulesTest& f) { f.b(kEnemy).weak(0x8).absorb(0x8); }, true, 16, false},
      {"field element 150 percent",
       [](PhysicalRulesTest& f) {
         // Entry 0 is the element mask, entry 1 the percentage and entry 2 must not be zero for
         // the field to count: 16 x 150 / 100 = 24.
         f.battle().field_element[0] = e;
         f.battle().field_element[1] = 150, f.battle().field_element[2] = 1;
       },
       true, 24, false},
      {"field element run out",
       [](PhysicalRulesTest& f) {
         // Entry 2 stays 0 from reset_battle(), so the 150 percent is ignored and the point stays
         // 16.
         f.battle().field_element[0] = e;
         f.battle().field_element[1] = 150;
       },
       true, 16, false},
      {"shift 1 boosts and skips the weak check",
       [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(1, 1u << 22).element_shift(1, e).weak(e); }, true, 24, true},
      {"shift 2 on a weak target skips the resist check",
       [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(1, 1u << 22).element_shift(2, e).weak(e).resist(e); }, true,
       12, true},
      {"shift 3 makes it 0 and skips immune to absorb",
       [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(1, 1u << 22).element_shift(3, 0xff).absorb(e); }, true, 0,
       true},
      {"shift 4 negates without absorbing",
       [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(1, 1u << 22).element_shift(4, e); }, true, -16, true},
      {"shift of other elements",
       [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(1, 1u << 22).element_shift(4, 0x1); }, true, 16, false},
      {"shift not asked for", [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(1, 1u << 22).element_shift(4, e); },
       false, 16, false},
      {"shift mode without its status", [](PhysicalRulesTest& f) { f.b(kEnemy).element_shift(4, e); }, true, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset also clears the shift mark in word 2, which a row with a shift leaves behind. The
    // neutral values have to go in before the row's set-up, or they would overwrite it.
    reset_battle();
    enemy(kEnemy, 0);
    b(kEnemy).neutral().side(1);
    c.setup(*this);
    EXPECT_EQ(
        static_cast<int32_t>(call(BattleClass_CalcElementPoint, {self(), act_addr(kEnemy), e, c.use_shift ? 1u : 0u})),
        c.point);
    EXPECT_EQ((act(kEnemy).status[2] & 0x1000u) != 0, c.shift_shown);
  }
}

// The killer mask is 0x3 throughout. Both fields that the race multiplier reads are written in
// each row, so no reset is needed between rows.
TEST_F(PhysicalRulesTest, KillerPoints) {
  struct Case {
    uint32_t races, resist;
    int32_t point;
  };
  // Race and resistance are tested separately. {0x2, 0x2} gives 24 / 2 = 12, and {0, 0x2} is still
  // halved, 16 / 2 = 8, although the race does not match. In the last row 0x4 lies outside the
  // mask 0x3, so neither test applies.
  const Case cases[] = {{0x2, 0, 24}, {0x2, 0x2, 12}, {0, 0, 16}, {0, 0x2, 8}, {0x4, 0x4, 16}};
  for (const Case& c : cases) {
    b(kEnemy).races(c.races).killer_resist(c.resist);
    EXPECT_EQ(static_cast<int32_t>(call(BattleClass_CalcKillerPoint, {self(), act_addr(kEnemy), 0x3})), c.point)
        << c.races << " " << c.resist;
  }
}

// The input damage is 100, so each expected value reads as a percentage. Factors multiply: bits 9
// and 14 give 100 x 1.5 / 2 = 75, and for magic bits 3 and 14 halve twice, giving 25. The member's
// revision is added to 100 and held within 0 to 200.
TEST_F(PhysicalRulesTest, Revisions) {
  struct Case {
    const char* name;
    Arrange setup;
    bool physical;
    int32_t damage;  // of 100
  };
  const Case cases[] = {
      {"none", [](PhysicalRulesTest&) {}, true, 100},
      {"word 0 bit 9 adds half", [](PhysicalRulesTest& f) { f.b(kPlayer).status(0, 0x200); }, true, 150},
      {"bits 9 and 14", [](PhysicalRulesTest& f) { f.b(kPlayer).status(0, 0x4200); }, true, 75},
      {"transformed", [](PhysicalRulesTest& f) { f.b(kPlayer).status(0, 0x210); }, true, 0},
      {"magic: bits 3 and 14", [](PhysicalRulesTest& f) { f.b(kPlayer).status(0, 0x4008); }, false, 25},
      {"magic: only bit 5 stops it", [](PhysicalRulesTest& f) { f.b(kPlayer).status(0, 0x10); }, false, 100},
      {"magic: bit 5", [](PhysicalRulesTest& f) { f.b(kPlayer).status(0, 0x20); }, false, 0},
      {"physical revision 50", [](PhysicalRulesTest& f) { f.terms(kPlayer).physic_revision(50); }, true, 150},
      {"revision up to 200 percent", [](PhysicalRulesTest& f) { f.terms(kPlayer).physic_revision(300); }, true, 200},
      {"revision down to 0", [](PhysicalRulesTest& f) { f.terms(kPlayer).physic_revision(-150); }, true, 0},
      {"magic revision", [](PhysicalRulesTest& f) { f.terms(kPlayer).physic_revision(50).magic_revision(-30); }, false,
       70},
      {"not in use: no revision",
       [](PhysicalRulesTest& f) {
         // The revision is really there in this row and the two after it, so a rule that missed
         // the condition would return 150 instead of 100.
         f.terms(kPlayer).physic_revision(50);
         f.b(kPlayer).in_use(false);
       },
       true, 100},
      {"no member record: revision 0",
       [](PhysicalRulesTest& f) {
         // The record keeps its 50; only the battler's link to it is cut, and member values then
         // count as 0.
         f.terms(kPlayer).physic_revision(50);
         f.b(kPlayer).member(0);
       },
       true, 100},
      {"an enemy: no revision",
       [](PhysicalRulesTest& f) {
         f.terms(kPlayer).physic_revision(50);
         f.b(kPlayer).side(1);
       },
       true, 100},
      {"damage boost 130", [](PhysicalRulesTest& f) { f.b(kPlayer).with_status(1, 1u << 19).damage_boost_rate(130); },
       true, 130},
      {"damage rate 50", [](PhysicalRulesTest& f) { f.b(kPlayer).damage_rate(50); }, true, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed for each row, since the revisions are written to the member record and would carry
    // over to the rows after.
    fresh();
    c.setup(*this);
    EXPECT_EQ(
        static_cast<int32_t>(call(BattleClass_CalcRevisionDmg, {self(), act_addr(kPlayer), 100, c.physical ? 1u : 0u})),
        c.damage);
    // Word 3 bit 31 must be set after the call exactly when word 1 bit 19 is, which here is the
    // damage boost row alone.
    EXPECT_EQ((act(kPlayer).status[3] & 0x80000000u) != 0, (act(kPlayer).status[1] & (1u << 19)) != 0);
  }
}

// The base case: level 10, strength 20, attack 30 against defence 10:
// base 4 x (10 + 3 x 20) = 280, power 30, spread Rand(128), 30 x 64 - 640
// = 1280 before the multipliers, (1280 x 280) >> 12 = 87.
TEST_F(PhysicalRulesTest, DamageRowsByHand) {
  // These three records serve the back-row cases near the end of the table and outlast each
  // fresh(). Item 5 differs by its flag 0x2000 and its kind 17, and is worn in slot 2 instead of a
  // hand.
  item(1, 0x00);  // a short weapon
  item(2, 0x20);  // long range
  item(5, 0x2000, 17);
  struct Case {
    const char* name;
    Arrange setup;
    // The values fit a twentieth of power x 64, with 128 as the least: power 30 gives 96, so 128;
    // power 46 gives 147; power 60 gives 192. A doubled power or a higher attack rate leaves n at
    // 128, so those act after the draw.
    int32_t spread;  // the n of the spread draw, 0 for none
    int32_t draw;
    int32_t damage;
    int attacker = kPlayer, target = kEnemy;
  };
  const Case cases[] = {
      {"base", [](PhysicalRulesTest&) {}, 128, 0, 87},
      {"the spread's top draw: 1407 x 280 >> 12", [](PhysicalRulesTest&) {}, 128, 127, 96},
      {"weak element: 24",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).attack_element(0x4);
         f.b(kEnemy).weak(0x4);
       },
       128, 0, 131},
      {"weak and resisted: 12",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).attack_element(0x4);
         f.b(kEnemy).weak(0x4).resist(0x4);
       },
       128, 0, 65},
      {"immune: 0",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).attack_element(0x4);
         f.b(kEnemy).immune(0x4);
       },
       128, 0, 0},
      {"absorbed: -16",
       [](PhysicalRulesTest& f) {
         // 1280 x 280 / 4096 is 87.5, and the result is -87: the fraction is dropped toward zero.
         // An arithmetic shift of the negative product would give -88.
         f.b(kPlayer).attack_element(0x4);
         f.b(kEnemy).absorb(0x4);
       },
       128, 0, -87},
      {"absorbed: a damage percent of 50 not applied",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).attack_element(0x4);
         f.b(kEnemy).absorb(0x4).physic_damage_percent(50);
       },
       128, 0, -87},
      {"a damage percent of 50", [](PhysicalRulesTest& f) { f.b(kEnemy).physic_damage_percent(50); }, 128, 0, 43},
      {"absorbed: a damage percent of 200 applied",
       [](PhysicalRulesTest& f) {
         // The percentage acts before the final shift: 2560 x 280 >> 12 = 175. Doubling the
         // finished 87 would give 174.
         f.b(kPlayer).attack_element(0x4);
         f.b(kEnemy).absorb(0x4).physic_damage_percent(200);
       },
       128, 0, -175},
      {"the action's element first",
       [](PhysicalRulesTest& f) {
         // The target is weak to the weapon's element alone, so 87 shows that the action's element
         // replaces it. Were the two combined, the result would be 131.
         f.b(kPlayer).attack_element(0x4).action_element(0x8);
         f.b(kEnemy).weak(0x4);
       },
       128, 0, 87},
      {"word 3 bit 18: the action's (none) element alone",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).attack_element(0x4).with_status(3, 1u << 18);
         f.b(kEnemy).weak(0x4);
       },
       128, 0, 87},
      {"field element 150 percent: 24",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).attack_element(0x4);
         f.battle().field_element[0] = 0x4;
         f.battle().field_element[1] = 150;
         f.battle().field_element[2] = 3;
       },
       128, 0, 131},
      {"shift mode 2 on a weak target: 12",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).attack_element(0x4);
         f.b(kEnemy).weak(0x4).resist(0x4).with_status(1, 1u << 22).element_shift(2, 0x4);
       },
       128, 0, 65},
      {"shift mode 4: -16",
       [](PhysicalRulesTest& f) {
         // The target has no trait for this element, so the minus sign can come only from the
         // shift. This shows that the damage rule asks for shifts.
         f.b(kPlayer).attack_element(0x4);
         f.b(kEnemy).with_status(1, 1u << 22).element_shift(4, 0x4);
       },
       128, 0, -87},
      {"killer race: 24",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).killer_races(0x2);
         f.b(kEnemy).races(0x2);
       },
       128, 0, 131},
      {"rule byte 2: hp - 1", [](PhysicalRulesTest& f) { f.b(kPlayer).rule_flag(2, 1).fixed_damage(5); }, 0, 0, 499},
      {"rule byte 2 at 1 HP: 0",
       [](PhysicalRulesTest& f) {
         // 1 - 1 = 0: this rule can never bring the target down. No draw is scripted, since the
         // result does not depend on the spread.
         f.b(kPlayer).rule_flag(2, 1);
         f.b(kEnemy).hp(1);
       },
       0, 0, 0},
      {"fixed damage", [](PhysicalRulesTest& f) { f.b(kPlayer).fixed_damage(1234); }, 0, 0, 1234},
      {"transformed target: twice the power, no defence: 3840 x 280 >> 12",
       [](PhysicalRulesTest& f) { f.b(kEnemy).status(0, kTransformedBits); }, 128, 0, 262},
      {"attacker word 0 bit 5: 1", [](PhysicalRulesTest& f) { f.b(kPlayer).status(0, 0x20); }, 128, 0, 1},
      {"attacker word 0 bit 5 on an absorbed element: -1",
       [](PhysicalRulesTest& f) {
         // The fixed 1 still takes the sign of the element multiplier.
         f.b(kPlayer).status(0, 0x20).attack_element(0x4);
         f.b(kEnemy).absorb(0x4);
       },
       128, 0, -1},
      {"defence 40 halved by word 0 bit 14: 1920 - 1280",
       [](PhysicalRulesTest& f) { f.b(kEnemy).defence(40).status(0, 0x4000); }, 128, 0, 43},
      {"defence 40 halved again by word 1 bit 19: 1920 - 640",
       [](PhysicalRulesTest& f) { f.b(kEnemy).defence(40).status(0, 0x4000).with_status(1, 1u << 19); }, 128, 0, 87},
      {"defence above the power: 0", [](PhysicalRulesTest& f) { f.b(kEnemy).defence(40); }, 128, 0, 0},
      {"word 1 bit 14 skips defence and the target's rates: 1920",
       [](PhysicalRulesTest& f) {
         // With the two target rates left at their neutral values this row could not show that
         // they are skipped; applied, they would cut 1920 to 96 and the damage to 6.
         f.b(kPlayer).with_status(1, 1u << 14);
         f.b(kEnemy).physic_damage_rate(16).physic_damage_percent(10);
       },
       128, 0, 131},
      {"damage taken rate 16 of 32", [](PhysicalRulesTest& f) { f.b(kEnemy).physic_damage_rate(16); }, 128, 0, 43},
      {"attack rate 48 of 32: 2880 - 640", [](PhysicalRulesTest& f) { f.b(kPlayer).physic_attack_rate(48); }, 128, 0,
       153},
      {"boosted attack 150 percent: 2880 - 640",
       [](PhysicalRulesTest& f) { f.b(kPlayer).with_status(3, 1u << 28).boost_attack_rate(150); }, 128, 0, 153},
      {"boosted damage taken 50 percent",
       [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(3, 1u << 28).boost_damage_taken_rate(50); }, 128, 0, 43},
      {"no spread", [](PhysicalRulesTest& f) { f.b(kPlayer).with_status(3, kNoSpread); }, 0, 0, 87},
      {"critical: 1920", [](PhysicalRulesTest& f) { f.b(kPlayer).with_status(3, 1u << 10); }, 128, 0, 131},
      {"target word 1 bit 20 halves", [](PhysicalRulesTest& f) { f.b(kEnemy).with_status(1, 1u << 20); }, 128, 0, 43},
      {"strength boosted 150 percent: base 4 x (10 + 90)",
       [](PhysicalRulesTest& f) { f.b(kPlayer).with_status(1, 1u << 26).strength_boost_rate(150); }, 128, 0, 125},
      {"two boosts of 150 give 200 percent: base 4 x (10 + 120)",
       [](PhysicalRulesTest& f) {
         // The surpluses add up, 50 + 50, so strength is 40 and the base 520. Multiplying the
         // boosts would give 225 percent, strength 45 and a damage of 181.
         f.b(kPlayer).with_status(1, 1u << 26).strength_boost_rate(150).with_status(3, 0x4).stat_boost_rate(150);
       },
       128, 0, 162},
      {"field level and strength +50 percent: base 4 x (15 + 90)",
       [](PhysicalRulesTest& f) {
         // The parameters are six integers per side, here side 0 with level at 0 and strength at
         // 3. Level 10 becomes 15 and strength 20 becomes 30, so the base is 420. The enemy's set
         // starts at 6, as a later row uses.
         int32_t* field = reinterpret_cast<int32_t*>(f.battle().field_param);
         field[0] = 50;
         field[3] = 50;
       },
       128, 0, 131},
      {"a small base stays 64", [](PhysicalRulesTest& f) { f.b(kPlayer).level(1).strength(1); }, 128, 0, 20},
      {"high HP bonus 50 percent at half HP: 30 + 7, spread 128",
       [](PhysicalRulesTest& f) {
         // 30 x 50 percent x 50/100 = 7.5, cut to 7. Then 37 x 64 - 640 = 1728, and 1728 x 280 >>
         // 12 = 118.
         f.terms(kPlayer).attack_up_at_high_hp(50);
         f.b(kPlayer).hp(50);
       },
       128, 0, 118},
      {"both bonuses at half HP: 37 + 9, spread 147",
       [](PhysicalRulesTest& f) {
         // The low HP bonus starts from the power already raised to 37: 37 x 50 percent x 1/2 =
         // 9.25, cut to 9. Worked from 30 it would be 7 and the power 44 instead of 46.
         f.terms(kPlayer).attack_up_at_high_hp(50).attack_up_at_low_hp(50);
         f.b(kPlayer).hp(50);
       },
       147, 0, 157},
      {"low HP bonus with maximum HP 0: the fraction counts 0, 30 + 15",
       [](PhysicalRulesTest& f) {
         // Maximum HP 0 must not become a divisor. With the fraction taken as 0 the high HP bonus
         // is nothing and the low HP bonus is full: 45 x 64 - 640 = 2240, damage 153.
         f.terms(kPlayer).attack_up_at_high_hp(50).attack_up_at_low_hp(50);
         f.b(kPlayer).max_hp(0);
       },
       144, 0, 153},
      {"no member record: no bonus",
       [](PhysicalRulesTest& f) {
         f.terms(kPlayer).attack_up_at_low_hp(50).physic_revision(50);
         f.b(kPlayer).max_hp(0).member(0);
       },
       128, 0, 87},
      {"back rows, bare hands: a quarter",
       [](PhysicalRulesTest& f) {
         // Each back row halves once: 1280 / 4 = 320, and 320 x 280 >> 12 = 21. The rows below
         // keep this set-up and change what may lift the penalty, so 87 means lifted and 21 means
         // kept.
         f.b(kPlayer).row(1);
         f.b(kEnemy).row(1);
       },
       128, 0, 21},
      {"back row attacker only: half", [](PhysicalRulesTest& f) { f.b(kPlayer).row(1); }, 128, 0, 43},
      {"back rows, a short weapon in the used hand",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).row(1).use_hand(0).weapon_item(1);
         f.b(kEnemy).row(1);
       },
       128, 0, 21},
      {"back rows, long range in the used hand",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).row(1).use_hand(0).weapon_item(2);
         f.b(kEnemy).row(1);
       },
       128, 0, 87},
      {"back rows, long range in the other hand only",
       [](PhysicalRulesTest& f) {
         // The hand in use decides. Item 2 has the long-range flag but sits in hand 0, while the
         // blow comes from hand 1 with item 1.
         f.b(kPlayer).row(1).use_hand(1).weapon_item(1).hand_items(2, 1).hand_weapon_kinds(1, 1);
         f.b(kEnemy).row(1);
       },
       128, 0, 21},
      {"back rows, long range in the only weapon hand",
       [](PhysicalRulesTest& f) {
         // No hand is chosen here, so the item of the armed hand is looked at instead.
         f.b(kPlayer).row(1).hand_items(2, 0).hand_weapon_kinds(1, 0);
         f.b(kEnemy).row(1);
       },
       128, 0, 87},
      {"back rows, dual wield with one long-range weapon",
       [](PhysicalRulesTest& f) {
         // In dual wield both weapons need the long-range flag; one without it keeps the penalty.
         f.b(kPlayer).row(1).hand_items(2, 1).hand_weapon_kinds(1, 1).special_flag(true);
         f.b(kEnemy).row(1);
       },
       128, 0, 21},
      {"back rows, dual wield with two long-range weapons",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).row(1).hand_items(2, 2).hand_weapon_kinds(1, 1).special_flag(true);
         f.b(kEnemy).row(1);
       },
       128, 0, 87},
      {"back rows, a long-range item id without a record",
       [](PhysicalRulesTest& f) {
         // An id without a record has flags 0, so it counts as a short weapon.
         f.b(kPlayer).row(1).use_hand(0).weapon_item(700);
         f.b(kEnemy).row(1);
       },
       128, 0, 21},
      {"back rows, the member's full-strength rule",
       [](PhysicalRulesTest& f) {
         f.terms(kPlayer).equip_rule_flags(0x10);
         f.b(kPlayer).row(1);
         f.b(kEnemy).row(1);
       },
       128, 0, 87},
      {"back rows, equipment that ignores the rule",
       [](PhysicalRulesTest& f) {
         f.game().members[kPlayer].equip[2] = 5;
         f.b(kPlayer).row(1);
         f.b(kEnemy).row(1);
       },
       128, 0, 87},
      {"back rows, attacker word 2 bit 13",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).row(1).with_status(2, 1u << 13);
         f.b(kEnemy).row(1);
       },
       128, 0, 87},
      {"back rows, attacker word 1 bit 15",
       [](PhysicalRulesTest& f) {
         f.b(kPlayer).row(1).with_status(1, 1u << 15);
         f.b(kEnemy).row(1);
       },
       128, 0, 87},
      // An enemy attacker: attack 30, factor 5 (base 320), against a party
      // battler of defence 10: 1280 x 320 >> 12 = 100 before vitality.
      {"enemy against vitality 0", [](PhysicalRulesTest&) {}, 128, 0, 100, kEnemy, 1},
      {"enemy against vitality 128", [](PhysicalRulesTest& f) { f.b(1).vitality(128); }, 128, 0, 50, kEnemy, 1},
      {"enemy against vitality 256", [](PhysicalRulesTest& f) { f.b(1).vitality(256); }, 128, 0, 0, kEnemy, 1},
      {"enemy against boosted vitality 128 x 200 percent",
       [](PhysicalRulesTest& f) { f.b(1).vitality(128).with_status(1, 1u << 26).vitality_boost_rate(200); }, 128, 0, 0,
       kEnemy, 1},
      {"enemy word 0 bit 5 against vitality 300",
       [](PhysicalRulesTest& f) {
         // Vitality from 256 up takes the damage to 0, as the row for 256 shows, yet the result is
         // 1. The fixed 1 is therefore set after vitality has acted.
         f.b(1).vitality(300);
         f.b(kEnemy).status(0, 0x20);
       },
       128, 0, 1, kEnemy, 1},
      {"enemy with the field's strength +100 percent: power 60, spread 192",
       [](PhysicalRulesTest& f) { reinterpret_cast<int32_t*>(f.battle().field_param)[6 + 3] = 100; }, 192, 0, 250,
       kEnemy, 1},
      {"enemy in the back row against the back row: a quarter",
       [](PhysicalRulesTest& f) {
         f.b(kEnemy).row(1);
         f.b(1).row(1);
       },
       128, 0, 25, kEnemy, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    // Battler 1 is the target of the enemy rows. fresh() sets up battlers 0 and 5 only, so this
    // has to follow it, and the row's set-up comes last to override these defaults.
    player(1, 1);
    b(1).neutral().side(0).hp(300).max_hp(300).defence(10);
    b(kEnemy).attack(30).attack_multiplier(5);
    c.setup(*this);
    RandScript rand;
    // A spread of 0 scripts no draw: such rows expect the rule to finish without asking for a
    // random number.
    if (c.spread != 0) rand.draw(c.spread, c.draw);
    EXPECT_EQ(damage(c.attacker, c.target), c.damage);
  }
}

// The rate scales the base (280): 1280 x 140 >> 12 at 50 percent, 1280 x
// 560 >> 12 at 200; one below 1 leaves the base as it is.
TEST_F(PhysicalRulesTest, TheRateScalesTheBase) {
  struct Case {
    int32_t rate, damage;
  };
  for (const Case c : {Case{50, 43}, Case{200, 175}, Case{100, 87}, Case{0, 87}, Case{-50, 87}}) {
    // Nothing but the rate changes between passes, so the set-up made before the test serves them
    // all; the script alone is renewed.
    RandScript rand;
    rand.draw(128, 0);
    // A rate of -50 travels as its 32-bit pattern and has to be read back as signed. Taken as
    // unsigned it would be a huge rate instead of one below 1.
    EXPECT_EQ(damage(kPlayer, kEnemy, c.rate), c.damage) << c.rate;
  }
}

}  // namespace

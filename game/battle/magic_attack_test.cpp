// The magic applied: the normal magic attack, the hit marking with
// reflection, and the whole effect of a magic record on one target
// (absorption, restore and dispel, the main effect kinds, statuses and the
// timed magic statuses), with the hooks at the two entries and at the full
// restores.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/battle_results.guest.h"
#include "game/battle/magic_rules_fixture.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/guest_hooks.h"

namespace {

using namespace battlers;

// The code under test reads these 64-bit words from the image at the same offsets, so a case that
// depends on a mask writes its own value there first. The offsets must stay equal to the ones in
// the code, or that write has no effect on the result.
constexpr uint64_t kDispelMask = 0x6f590, kFieldMagicMask = 0x6f4b8;

class MagicAttackTest : public MagicRulesTest {
 protected:
  void SetUp() override {
    MagicRulesTest::SetUp();
    // A magic with no main effect and no status unless a case gives one.
    spell().formula(5).value(300).flags(0x24);
  }
  // Hook slots are global and some cases replace them. Both go back here, so a case that installs
  // its own hook cannot change the ones run after it.
  void TearDown() override {
    guest_hook_install(GuestHook::kEnhGame, enh_hook_game);
    guest_hook_install(GuestHook::kTweakLevel, tweak_before_);
    MagicRulesTest::TearDown();
  }
  // The initializer runs when the fixture object is built, before SetUp and the test body, so it
  // holds the hook that was there before a case could install another.
  GuestHookFn tweak_before_ = guest_hook_slots[static_cast<int>(GuestHook::kTweakLevel)].load();
  void apply(int c, int t) { call(BattleClass_SetMagicDamage, {self(), act_addr(c), act_addr(t)}); }
  // The fixed 1 is the bool that is handed on to the damage calculation; reverse is the one that
  // turns the sign of the result.
  void normal(int c, int t, bool reverse, int32_t power = 10) {
    call(BattleClass_SetNormalMagicAttack, {self(), act_addr(c), act_addr(t), 1, reverse ? 1u : 0u, w(power)});
  }
  // Enemies 6 and 7 beside 5, all chosen.
  void three_enemies() {
    for (int i : {6, 7}) {
      enemy(i, 0);
      b(i).neutral().side(1).hp(500);
      neutral_magic(i);
    }
    // The order matters: enemy 5 takes index 0, enemy 6 index 1 and enemy 7 index 2, and
    // substitutes is indexed the same way, so substitutes[1] belongs to enemy 6.
    choose({kEnemy, 6, 7});
  }
};

// Power 10 from a party caster with magic stat 20 deals 65 (worked in the
// damage tests).
TEST_F(MagicAttackTest, NormalMagicAttack) {
  // The builder's status() counts the words from 0 while st() counts them from 1. Index 3 here is
  // therefore status word 4, and st(kEnemy, 3) below is word 3, where the result marks go.
  b(kPlayer).magic_stats(20, 0).status(3, 1u << 25);
  normal(kPlayer, kEnemy, false);
  EXPECT_EQ(hit_hp(kEnemy), -65);
  // 0x19 marks a loss, and 0x20000000 is added because the caster's second rule flag byte is zero.
  EXPECT_EQ(st(kEnemy, 3), 0x20000019u);
  // 0x2 is set for the attack and 0x80 for a caster on side 0.
  EXPECT_EQ(word(kEnemy, kBtlHitFlags), 0x82u);
  // Reversed: a restore of 65 (not on the undead).
  fresh();
  b(kPlayer).magic_stats(20, 0).status(3, 1u << 25);
  normal(kPlayer, kEnemy, true);
  EXPECT_EQ(hit_hp(kEnemy), 65);
  // The pending change is now positive, so the mark is 0x11, without the 0x8 of a loss.
  EXPECT_EQ(st(kEnemy, 3), 0x20000011u);
  fresh();
  b(kPlayer).magic_stats(20, 0).status(3, 1u << 25);
  b(kEnemy).races(0x80);
  normal(kPlayer, kEnemy, true);
  // The undead check blocks the sign change, so g stays -65 although reverse is set.
  EXPECT_EQ(hit_hp(kEnemy), -65);
  // A drain element: the caster receives it, not bounded by the victim's HP.
  fresh();
  b(kPlayer).magic_stats(20, 0).status(3, 1u << 25).action_element(0x100);
  b(kEnemy).hp(10);
  normal(kPlayer, kEnemy, false);
  EXPECT_EQ(hit_hp(kEnemy), -65);
  EXPECT_EQ(hit_hp(kPlayer), 65);
  // The receiver gets -g, here 65, with the mark of a gain. On an undead target the roles swap:
  // the target would get the 65 and the caster the -65.
  EXPECT_EQ(st(kPlayer, 3), 0x20000011u);
  // Misses without a roll.
  struct Row {
    const char* name;
    uint32_t caster3, target0, target1;
    int32_t value_a;
  } misses[] = {
      {"out of reach", 1u << 13, 0, 0, 1},
      {"status0 bit 13", 1u << 14, 1u << 13, 0, 0},
      {"status1 0xc00", 0, 0, 0x400, 0},
  };
  for (const Row& r : misses) {
    SCOPED_TRACE(r.name);
    // Marks are ORed in and pending HP is added to what is there, so each row needs battlers
    // without the results of the row before.
    fresh();
    b(kPlayer).status(3, r.caster3);
    b(kEnemy).status(0, r.target0).status(1, r.target1).value_a(r.value_a);
    normal(kPlayer, kEnemy, false);
    EXPECT_EQ(st(kEnemy, 3), 0x2u);
    EXPECT_EQ(hit_hp(kEnemy), 0);
    // The miss returns before the hit flags are written, so even the caster's side mark is absent.
    EXPECT_EQ(word(kEnemy, kBtlHitFlags), 0u);
  }
}

TEST_F(MagicAttackTest, NormalMagicAttackOnEveryChosenTarget) {
  three_enemies();
  b(kPlayer).magic_stats(20, 0).status(3, 1u << 25).action_command(7, kSpell);
  battle().substitutes[1] = act_addr(1);  // enemy 6 covered by party battler 1
  player(1, 1);
  b(1).neutral().side(0).hp(100);
  neutral_magic(1);
  // Mark 0x4 makes the work list take the substitute at the same index in place of enemy 6.
  st(6, 3) |= 0x4;
  call(BattleClass_SetTargetNormalMagicAttack, {self(), act_addr(kPlayer), 1, 0, 10});
  // A substitute replaces its entry rather than adding one, so the count stays at the three
  // chosen.
  EXPECT_EQ(battle().work_count, 3);
  EXPECT_EQ(battle().work_targets[1], act_addr(1));
  EXPECT_EQ(hit_hp(kEnemy), -65);
  EXPECT_EQ(hit_hp(6), 0);
  EXPECT_EQ(hit_hp(7), -65);
  EXPECT_EQ(guest_read<uint64_t>(act_addr(7) + kBtlLastAttacker), act_addr(kPlayer));
  EXPECT_EQ(sword(7, kBtlAttackerCommand), 7);
  EXPECT_EQ(sword(7, kBtlAttackerCommand + 4), kSpell);
  // The party battler of the same side: no defence; party stats 0 leave it.
  EXPECT_EQ(hit_hp(1), -65);
}

// The script lists the draws in call order as range and result. SetMagicHit finishes one target,
// with its reflection and the second hit test, before it goes to the next, so the draws for 5, 6
// and 7 must not be reordered.
TEST_F(MagicAttackTest, HitMarkingWithReflection) {
  spell().flags(0x1).hit_rate(100);
  three_enemies();
  b(6).status(1, 0x20);  // reflects
  // Enemy 6 takes a reflectable magic without a roll, and the reflected
  // magic reaches the caster's own side without one.
  RandScript rand;
  rand.draw(9999, 0);     // enemy 5 hit
  rand.draw(3, 0);        // 6 reflects onto party battler 0 (alone, weight 3)
  rand.draw(9999, 9998);  // enemy 7: T = 10500, a hit
  call(BattleClass_SetMagicHit, {self(), act_addr(kPlayer)});
  rand.expect_done();
  EXPECT_EQ(st(kEnemy, 3), 0x1u);
  // SetMagicHit puts neither 0x1 nor 0x2 on a battler whose reflection succeeds. The outcome is
  // marked on the substitute, here the caster itself.
  EXPECT_EQ(st(6, 3), 0x4u);
  EXPECT_EQ(battle().substitutes[1], act_addr(kPlayer));
  EXPECT_EQ(st(kPlayer, 3), 0x1u);
  EXPECT_EQ(st(7, 3), 0x1u);
}

// A party caster's magic on a reflecting party battler goes to an enemy;
// the second test's miss goes to that enemy (its redirect bits cleared),
// not to the reflecting battler.
TEST_F(MagicAttackTest, AReflectedMagicMissesOnTheRedirectTarget) {
  spell().flags(0x1).hit_rate(0);
  player(1, 1);
  b(1).neutral().side(0).hp(100).status(1, 0x20);
  choose({1});
  // A redirect mark left from before. The miss clears 0x6 and then sets 0x2, so the word ends as
  // 0x2; a plain OR would leave 0x6 and the enemy would still count as redirected.
  st(kEnemy, 3) = 0x4;
  RandScript rand;
  rand.draw(3, 0);     // to enemy 5, alone
  rand.draw(9999, 1);  // J = 0: only 0 hits
  call(BattleClass_SetMagicHit, {self(), act_addr(kPlayer)});
  rand.expect_done();
  EXPECT_EQ(battle().substitutes[0], act_addr(kEnemy));
  EXPECT_EQ(st(kEnemy, 3), 0x2u);
  EXPECT_EQ(st(1, 3), 0x4u);
}

// SetTargetMagicDamage makes no hit test of its own but relies on the marks SetMagicHit leaves,
// which are set by hand here.
TEST_F(MagicAttackTest, DamageOnTheHitTargetsThenTheWorkList) {
  spell().effect_class(1).effect_kind(1).flags(0x124);
  three_enemies();
  st(kEnemy, 3) = 0x1;
  // With 0x4 set, the hit mark is looked up on the substitute, so enemy 6 needs no 0x1 of its own.
  st(6, 3) = 0x4;  // redirected to party battler 1, which was hit
  battle().substitutes[1] = act_addr(1);
  player(1, 1);
  b(1).neutral().side(0).hp(100);
  neutral_magic(1);
  st(1, 3) = 0x1;
  call(BattleClass_SetTargetMagicDamage, {self(), act_addr(kPlayer)});
  EXPECT_EQ(hit_hp(kEnemy), -300);
  EXPECT_EQ(hit_hp(6), 0);
  EXPECT_EQ(hit_hp(1), -300);
  EXPECT_EQ(hit_hp(7), 0);  // not marked hit
  EXPECT_EQ(battle().work_count, 3);
  EXPECT_EQ(battle().work_targets[1], act_addr(1));
  // The work list is built after the damage and takes in missed targets too, so enemy 7 has its
  // attacker recorded although it lost nothing.
  EXPECT_EQ(guest_read<uint64_t>(act_addr(7) + kBtlLastAttacker), act_addr(kPlayer));
}

TEST_F(MagicAttackTest, TheScriptsFormTestsAndAppliesInOnePass) {
  spell().effect_class(1).effect_kind(1).flags(0x120).hit_rate(0);
  three_enemies();
  st(6, 3) = 0x4;                 // no redirect in this form
  battle().action_word |= 0x200;  // no attacker records
  RandScript rand;
  // At hit rate 0 a draw of 0 hits and a draw of 1 misses, which gives hit, miss, hit in the order
  // of the targets.
  rand.draw(9999, 0);
  rand.draw(9999, 1);
  rand.draw(9999, 0);
  call(BattleClass_SetActionMagicAttack, {self(), act_addr(kPlayer)});
  // Only the hit and miss bits are compared, because the damage adds further marks to the same
  // word.
  EXPECT_EQ(st(kEnemy, 3) & 0x3u, 0x1u);
  EXPECT_EQ(st(6, 3) & 0x3u, 0x2u);
  EXPECT_EQ(st(7, 3) & 0x3u, 0x1u);
  EXPECT_EQ(hit_hp(kEnemy), -300);
  EXPECT_EQ(hit_hp(6), 0);
  EXPECT_EQ(hit_hp(7), -300);
  EXPECT_EQ(guest_read<uint64_t>(act_addr(7) + kBtlLastAttacker), 0u);
}

TEST_F(MagicAttackTest, MarksAndTheMainEffects) {
  spell().type(3).effect_flags(0x400).elements(0x12).effect_class(4);
  b(kPlayer).action_command(1, kSpell);
  apply(kPlayer, kEnemy);
  // 0x2 for the magic, 0x4 for magic type 3 and 0x80 for the party caster.
  EXPECT_EQ(word(kEnemy, kBtlHitFlags), 0x86u);
  // Effect flag 0x400 gives 0x200. Effect class 4 stores the magic id without a hit mark, so
  // nothing else appears in the word.
  EXPECT_EQ(st(kEnemy, 3), 0x200u);
  EXPECT_EQ(word(kEnemy, kBtlLastMagicElement), 0x12u);
  EXPECT_EQ(sword(kEnemy, kBtlElementShiftMagicId), kSpell);
  // An enemy caster marks 0x100; the field element waits for its commit.
  spell().type(0).effect_flags(0).effect_class(5);
  b(kEnemy).action_command(1, kSpell);
  apply(kEnemy, kPlayer);
  EXPECT_EQ(word(kPlayer, kBtlHitFlags), 0x102u);
  EXPECT_EQ(battle().magic_damage_word, kSpell);
  EXPECT_EQ(battle().action_word & 0x2u, 0x2u);
  // The limit lift; the HP and MP changes.
  spell().effect_class(1).effect_kind(1).flags(0x64).value(20000);
  apply(kPlayer, kEnemy);
  // Record flag 0x40 raises this bit. SetMagicDamage ORs it in and does not take it off, so it
  // stays set for the next apply.
  EXPECT_EQ(battle().action_word & 0x10000u, 0x10000u);
  EXPECT_EQ(hit_hp(kEnemy), -14999);
  spell().effect_class(2).flags(0x24).value(40);
  apply(kPlayer, kEnemy);
  EXPECT_EQ(hit_mp(kEnemy), -40);
}

TEST_F(MagicAttackTest, FieldMagicSetsTheCasterAndTheFieldTable) {
  // The low half of the mask goes to status word 2 and the high half to word 3, because the pair
  // starts at word 2: 0x200000 and 0x4.
  image().write<uint64_t>(kFieldMagicMask, 0x0000000400200000ull);
  spell().effect_class(3).value(25);
  magics_[kSpell].value[6] = 1;  // field parameter 0
  int32_t* field = reinterpret_cast<int32_t*>(battle().field_param);
  field[3] = 77;  // cleared by the field's recount
  apply(kPlayer, kEnemy);
  EXPECT_EQ(sword(kPlayer, kBtlFieldMagicId), kSpell);
  EXPECT_EQ(st(kPlayer, 2), 0x200000u);
  // This 0x4 comes from the mask written above and lands on the caster; no reflection took place.
  EXPECT_EQ(st(kPlayer, 3), 0x4u);
  EXPECT_EQ(field[0], 25);
  EXPECT_EQ(field[3], 0);
}

TEST_F(MagicAttackTest, AbsorptionGainsTheCostAndNothingElse) {
  KelObjCtrl obj{};
  act(kEnemy).object = guest_addr(&obj);
  obj.anime.anime_id = 3;
  // The record also carries damage and a status, so the zero checks below prove that absorption
  // returns before those steps.
  spell().flags(0x224).cost(12).effect_class(1).effect_kind(1).status_kind(1).status_bits(0x4);
  b(kPlayer).action_kind(1);
  b(kEnemy).status(3, 1u << 20);
  // Absorption clears 0x829 before it sets 0x29, so the earlier 0x800 must be gone afterwards.
  st(kEnemy, 3) = 0x800;
  apply(kPlayer, kEnemy);
  EXPECT_EQ(hit_mp(kEnemy), 12);
  EXPECT_EQ(st(kEnemy, 3), 0x29u);
  EXPECT_EQ(obj.anime.anime_id, 8);
  EXPECT_EQ(hit_hp(kEnemy), 0);
  EXPECT_EQ(word(kEnemy, kBtlHitFlags), 0u);
  EXPECT_EQ(word(kEnemy, magic::kHitStatusB), 0u);
  // Not a magic command: the magic takes its effect.
  fresh();
  spell().flags(0x224).cost(12).effect_class(1).effect_kind(1);
  b(kEnemy).status(3, 1u << 20);
  // Absorption needs action kind 1, record flag 0x200 and bit 20 of the target's status word 4
  // together. Only the kind differs here, and the 300 damage goes through.
  b(kPlayer).action_kind(2);
  apply(kPlayer, kEnemy);
  EXPECT_EQ(hit_hp(kEnemy), -300);
  EXPECT_EQ(hit_mp(kEnemy), 0);
}

// Stands in for the level-cap hook: x19 holds the target, and the value is changed in place in x9,
// or in x10 for the MP half of the double restore. It raises the value to the target's maximum and
// does not lower it.
int full_hp_hook(GuestContext* ctx, uint64_t site) {
  const BTLACT* t = guest_ptr<BTLACT>(ctx->x[19]);
  if ((site == 0x3a1470 || site == 0x3a1494) && static_cast<int32_t>(ctx->x[9]) < t->max_hp)
    ctx->x[9] = static_cast<uint32_t>(t->max_hp);
  if (site == 0x3a1480 && static_cast<int32_t>(ctx->x[9]) < t->max_mp) ctx->x[9] = static_cast<uint32_t>(t->max_mp);
  if (site == 0x3a1498 && static_cast<int32_t>(ctx->x[10]) < t->max_mp) ctx->x[10] = static_cast<uint32_t>(t->max_mp);
  return 0;
}

TEST_F(MagicAttackTest, RestoreKindsAndTheLevelCapHook) {
  struct Row {
    int16_t special;
    bool hook;
    int32_t hp, mp;
    uint32_t marks;
  } rows[] = {
      {1, false, 9999, 0, 0x19}, {2, false, 0, 999, 0x29}, {3, false, 9999, 999, 0x39},
      {1, true, 12000, 0, 0x19}, {2, true, 0, 1500, 0x29}, {3, true, 12000, 1500, 0x39},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "kind " << r.special << (r.hook ? " hooked" : ""));
    fresh();
    // Rows without the hook need an empty slot, or an installed hook could change the plain 9999
    // and 999.
    guest_hook_install(GuestHook::kTweakLevel, r.hook ? full_hp_hook : nullptr);
    spell().special(r.special);
    b(kEnemy).max_hp(12000).mp(0);
    act(kEnemy).max_mp = 1500;
    apply(kPlayer, kEnemy);
    EXPECT_EQ(hit_hp(kEnemy), r.hp);
    EXPECT_EQ(hit_mp(kEnemy), r.mp);
    EXPECT_EQ(st(kEnemy, 3), r.marks);
  }
}

TEST_F(MagicAttackTest, DispelThroughTheLibrarysMask) {
  // The low half covers status word 1 and the high half word 2, and a set bit keeps its status:
  // 0x123456ff becomes 0x12345600 and 0xabcdef01 becomes 0xabcd0000.
  image().write<uint64_t>(kDispelMask, 0xffff0000ffffff00ull);
  spell().special(4);
  b(kEnemy).status(0, 0x123456ff).status(1, 0xabcdef01);
  // Each timer gets its own value, so a wrongly cleared or swapped one shows up by number.
  for (int k = 0; k < 16; ++k) timer(&act(kEnemy), k) = 100 + k;
  sword(kEnemy, magic::kAtbRate) = 40;
  sword(kEnemy, kBtlPhysicAttackRate) = 48;
  sword(kEnemy, kBtlPhysicDamageRate) = 8;
  sword(kEnemy, magic::kMagicDamageRate) = 64;
  apply(kPlayer, kEnemy);
  EXPECT_EQ(st(kEnemy, 1), 0x12345600u);
  EXPECT_EQ(st(kEnemy, 2), 0xabcd0000u);
  for (int k = 0; k < 16; ++k) {
    // The dispel clears twelve timers by an explicit list; these four are not in it.
    const bool kept = k == 0 || k == 5 || k == 10 || k == 15;
    EXPECT_EQ(timer(&act(kEnemy), k), kept ? 100 + k : 0) << "timer " << k;
  }
  EXPECT_EQ(sword(kEnemy, magic::kAtbRate), 16);
  EXPECT_EQ(sword(kEnemy, kBtlPhysicAttackRate), 32);
  EXPECT_EQ(sword(kEnemy, kBtlPhysicDamageRate), 32);
  EXPECT_EQ(sword(kEnemy, magic::kMagicDamageRate), 32);
  EXPECT_EQ(st(kEnemy, 3), 0x101u);
}

TEST_F(MagicAttackTest, RestoreOrEffectEntriesWithoutAHandlerEndTheProgram) {
  // Kind 2 reads entry 1 of the table, at 0x3184fa + 1 = 0x3184fb. The value 3 matches none of the
  // handled entries 0, 4, 8 and 14.
  image().write<uint8_t>(MagicTables::kRestore + 1, 3);
  spell().special(2);
  EXPECT_EXIT(apply(kPlayer, kEnemy), testing::ExitedWithCode(1), "0x3184fb");
  // The special kind must be 0 again, since its table is read first and would end the program at
  // the earlier address. Class 5 then reads 0x3184fe + 4 = 0x318502.
  spell().special(0).effect_class(5);
  image().write<uint8_t>(MagicTables::kEffects + 4, 1);
  EXPECT_EXIT(apply(kPlayer, kEnemy), testing::ExitedWithCode(1), "0x318502");
}

TEST_F(MagicAttackTest, StatusKinds) {
  struct Row {
    const char* name;
    uint8_t kind;
    int16_t bits, special;
    int target_side;
    uint32_t target1, guard;
    int32_t draw_n, draw;
    uint32_t removed, added, marks;
  } rows[] = {
      {"removal never fails", 2, 0x00c0, 0, 1, 0, 0xffff, 0, 0, 0xc0, 0, 0x41},
      {"added", 1, 0x0006, 0, 1, 0, 0, 0, 0, 0, 0x6, 0x81},
      {"guarded bits taken off", 1, 0x0006, 0, 1, 0, 0x2, 0, 0, 0, 0x4, 0x81},
      {"all guarded: a failure", 1, 0x0006, 0, 1, 0, 0x6, 0, 0, 0, 0, 0x2},
      {"bit 13 not on an enemy", 1, 0x2000, 0, 1, 0, 0, 0, 0, 0, 0, 0x2},
      {"bit 13 on a party battler", 1, 0x2000, 0, 0, 0, 0, 0, 0, 0, 0x2000, 0x81},
      {"status1 bit 16 refuses", 1, 0x0006, 0, 1, 0x10000, 0, 0, 0, 0, 0, 0x2},
      {"special kind 5 skips the checks", 1, 0x0006, 5, 1, 0x10000, 0x6, 0, 0, 0, 0x6, 0x81},
      {"one of three drawn", 3, 0x0007, 0, 1, 0, 0, 3, 2, 0, 0x4, 0x81},
      {"one of two drawn", 3, 0x0410, 0, 1, 0, 0, 2, 1, 0, 0x400, 0x81},
      {"nothing to draw", 3, 0x0000, 0, 1, 0, 0, 0, 0, 0, 0, 0},
      {"sign-extended bits", 2, static_cast<int16_t>(0x8000), 0, 1, 0, 0, 0, 0, 0xffff8000u, 0, 0x41},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fresh();
    spell().status_kind(r.kind).status_bits(r.bits).special(r.special);
    b(kEnemy).side(r.target_side).status(1, r.target1).status_guard(r.guard);
    RandScript rand;
    // Kind 3 draws from the number of set bits and counts them from the lowest: bits 0x0410 with a
    // draw of 1 give 0x400. With no bit set there is no draw and no mark.
    if (r.draw_n > 0) rand.draw(r.draw_n, r.draw);
    apply(kPlayer, kEnemy);
    // Removal keeps the sign extension of the 16-bit field, so 0x8000 becomes 0xffff8000, and it
    // does not look at the guard.
    EXPECT_EQ(word(kEnemy, magic::kHitStatusA), r.removed);
    EXPECT_EQ(word(kEnemy, magic::kHitStatusB), r.added);
    EXPECT_EQ(st(kEnemy, 3), r.marks);
  }
}

TEST_F(MagicAttackTest, TimedMagicStatuses) {
  // Value 7 on two living enemies: 3, status 17 keeps 7.
  spell().timed_statuses((1u << 3) | (1u << 17)).status_value(7);
  three_enemies();
  // This takes enemy 7 out of the living count, leaving two. The value is halved once for two or
  // more targets, not divided by their number: 7 / 2 = 3.
  st(7, 1) = 0x80;
  apply(kPlayer, kEnemy);
  EXPECT_EQ(word(kEnemy, kBtlHitMagicStatusBits), (1u << 3) | (1u << 17));
  EXPECT_EQ(sword(kEnemy, kBtlHitMagicStatusTimes + 4 * 3), 3);
  EXPECT_EQ(sword(kEnemy, kBtlHitMagicStatusTimes + 4 * 17), 7);
  EXPECT_EQ(st(kEnemy, 3), 0x101u);
  // Not divided: 7.
  spell().flags(0x124);
  // Record flag 0x100 sets the count to 1 whatever the number of living targets, so the value
  // stays whole.
  apply(kPlayer, 6);
  EXPECT_EQ(sword(6, kBtlHitMagicStatusTimes + 4 * 3), 7);

  struct Row {
    const char* name;
    int index;
    int target_side;
    uint32_t guard, magic_guard, marks_before;
    int32_t draw;  // of Rand(100), -1 none
    bool set;
    uint32_t marks;
  } rows[] = {
      {"status 16 on a draw of 30", 16, 1, 0, 0, 0, 30, true, 0x40000101},
      {"status 16 on a draw of 31", 16, 1, 0, 0, 0, 31, false, 0x2},
      {"status 16 fails after a hit mark", 16, 1, 0, 0, 0x1, 31, false, 0x1},
      {"guarded", 4, 1, 0, 1u << 4, 0, -1, false, 0x2},
      {"status 0 on an enemy", 0, 1, 0, 0, 0, -1, false, 0x2},
      {"status 0 under guard bit 13", 0, 0, 1u << 13, 0, 0, -1, false, 0x2},
      {"status 0 on a party battler", 0, 0, 0, 0, 0, -1, true, 0x101},
      {"a set clears an earlier miss", 5, 1, 0, 0, 0x2, -1, true, 0x101},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fresh();
    spell().timed_statuses(1u << r.index).status_value(30);
    b(kEnemy).side(r.target_side).status_guard(r.guard).magic_status_guard(r.magic_guard);
    // The earlier marks decide the result: a failed status adds 0x2 only where 0x1 is absent,
    // while a successful one clears 0x2 and sets 0x101.
    st(kEnemy, 3) = r.marks_before;
    RandScript rand;
    // Status 16 succeeds on a draw up to and including its value, here 30. The other statuses make
    // no draw.
    if (r.draw >= 0) rand.draw(100, r.draw);
    apply(kPlayer, kEnemy);
    EXPECT_EQ(word(kEnemy, kBtlHitMagicStatusBits), r.set ? 1u << r.index : 0u);
    if (r.set) {
      EXPECT_EQ(sword(kEnemy, kBtlHitMagicStatusTimes + 4 * static_cast<size_t>(r.index)), 30);
    }
    EXPECT_EQ(st(kEnemy, 3), r.marks);
  }
  // The single form: an index outside the 18 is never set.
  EXPECT_EQ(call(BattleClass_SetMagicStatusEffect, {self(), act_addr(kEnemy), 18, 5, 1}) & 0xff, 0u);
}

// The difficulty hooks at the two entries: nonzero returns at once; x1 the
// caster, x2 the target.
uint64_t g_seen_caster = 0, g_seen_target = 0;
int g_entries = 0;
int difficulty_hook(GuestContext* ctx, uint64_t site) {
  // Other sites still reach the normal hook, so the count covers just the two entries.
  if (site != 0x39fd44 && site != 0x3a1314) return enh_hook_game(ctx, site);
  ++g_entries;
  g_seen_caster = ctx->x[1];
  g_seen_target = ctx->x[2];
  return 1;
}

TEST_F(MagicAttackTest, TheDifficultyHooksAtBothEntries) {
  guest_hook_install(GuestHook::kEnhGame, difficulty_hook);
  g_entries = 0;
  spell().effect_class(1).effect_kind(1);
  apply(kPlayer, kEnemy);
  EXPECT_EQ(g_entries, 1);
  EXPECT_EQ(g_seen_caster, act_addr(kPlayer));
  EXPECT_EQ(g_seen_target, act_addr(kEnemy));
  normal(kPlayer, kEnemy, false);
  EXPECT_EQ(g_entries, 2);
  // Zero here, and in the two words below, shows that neither body ran after the hook's nonzero
  // answer.
  EXPECT_EQ(hit_hp(kEnemy), 0);
  EXPECT_EQ(word(kEnemy, kBtlHitFlags), 0u);
  EXPECT_EQ(st(kEnemy, 3), 0u);
}

TEST_F(MagicAttackTest, AMagicWithoutARecordChangesNothing) {
  // No record is found for this id, so SetMagicDamage returns before its first write to the
  // target.
  b(kPlayer).action_command(1, 31 + 100);
  apply(kPlayer, kEnemy);
  EXPECT_EQ(word(kEnemy, kBtlHitFlags), 0u);
  EXPECT_EQ(st(kEnemy, 3), 0u);
}

}  // namespace

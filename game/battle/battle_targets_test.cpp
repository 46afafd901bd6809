// The target lists: admission, the weighted random pick with scripted
// draws, each builder of the kind table, the lists the damage rules re-read
// and the divisor of split damage.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/battle/battle_targets.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/guest.h"
#include "support/battle_fixture.h"
#include "support/rand_script.h"

namespace {

// Both bits sit in the low byte of status word 0. GetBattleResult counts a battler as living only
// while that byte is below 64, so either bit alone takes it out of the fight.
constexpr uint32_t kStone = 1u << 6, kDefeated = 1u << 7;

class BattleTargets : public BattleTest {
 protected:
  // The guest's bool comes back in the low byte of the result, so the bits above it are masked off
  // before the test.
  bool set_target(int i, uint32_t flags) {
    return (call(BattleClass_SetTarget, {self(), act_addr(i), flags}) & 0xff) != 0;
  }
  bool random(int32_t side, uint32_t flags) {
    return (call(BattleClass_SetRandomTarget, {self(), static_cast<uint32_t>(side), flags}) & 0xff) != 0;
  }
  // Turns guest addresses into battler ids so that lists compare as plain numbers. A null entry
  // becomes -1 and so shows up as a mismatch, and a count above 13 reads no further than the
  // array.
  static std::vector<int> ids(int32_t count, const uint64_t (&list)[13]) {
    std::vector<int> out;
    for (int32_t i = 0; i < count && i < 13; ++i) out.push_back(list[i] != 0 ? guest_ptr<BTLACT>(list[i])->id : -1);
    return out;
  }
  // The work list is where SetTarget and the random pick put battlers; the built list below is
  // what SetAtkTargetBuf leaves behind, with the work list emptied.
  std::vector<int> work() { return ids(battle().work_count, battle().work_targets); }
  std::vector<int> built() { return ids(battle().target_count, battle().targets); }
  // A negative attacker or target index is passed to the guest as a null address, meaning none
  // given.
  void build(int32_t kind, int attacker, int target, uint32_t flags) {
    call(BattleClass_SetAtkTargetBuf, {self(), static_cast<uint32_t>(kind), attacker < 0 ? 0 : act_addr(attacker),
                                       target < 0 ? 0 : act_addr(target), flags});
  }
  // Party 0-2 (2 defeated), enemies 5 and 6 in the front row, 7 defeated.
  void standard_battle() {
    set_party_count(3);
    for (int i = 0; i < 3; ++i) player(i, i);
    act(2).status[0] = kDefeated;
    for (int i = 5; i < 8; ++i) enemy(i, 0);
    // With 2 and 7 defeated, each side keeps two living battlers of weight 3. That is why a random
    // pick over a whole side draws from 6 in the builder cases, and from 3 once the attacker is
    // left out.
    act(7).status[0] = kDefeated;
  }
};

TEST_F(BattleTargets, SetTargetAdmitsEachBattlerOnceByItsStatuses) {
  struct Case {
    std::string what;
    int side;
    uint32_t word1, word2;
    uint32_t flags;
    bool in_use, admitted;
  };
  // Flags 2 lets stone in and flags 4 lets the defeated in, and neither covers the other. The
  // hidden and untargetable rows pass 6, which shows that both allowances together still don't
  // admit them. Word 2 bit 11 shuts out a player but not an enemy.
  const std::vector<Case> cases = {
      {"a living battler", 1, 0, 0, 0, true, true},
      {"not in use", 1, 0, 0, 0, false, false},
      {"stone with flags 0", 1, kStone, 0, 0, true, false},
      {"defeated with flags 0", 1, kDefeated, 0, 0, true, false},
      {"defeated with flags 4", 1, kDefeated, 0, 4, true, true},
      {"stone with flags 4", 1, kStone, 0, 4, true, false},
      {"stone with flags 2", 0, kStone, 0, 2, true, true},
      {"hidden (word 2 bit 10)", 1, 0, 1u << 10, 6, true, false},
      {"untargetable (word 2 bit 17)", 0, 0, 1u << 17, 6, true, false},
      {"word 2 bit 11 on a player", 0, 0, 1u << 11, 0, true, false},
      {"word 2 bit 11 on an enemy", 1, 0, 1u << 11, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs an empty work list: battler 6 left over from an earlier row would be refused
    // as a duplicate.
    reset_battle();
    BTLACT& b = act(6);
    b.in_use = c.in_use ? 1 : 0;
    b.side = c.side;
    b.status[0] = c.word1;
    b.status[1] = c.word2;
    EXPECT_EQ(set_target(6, c.flags), c.admitted);
    EXPECT_EQ(work(), c.admitted ? std::vector<int>{6} : std::vector<int>{});
  }
}

TEST_F(BattleTargets, SetTargetTwiceAddsOnce) {
  enemy(9, 0);
  enemy(10, 0);
  EXPECT_TRUE(set_target(9, 0));
  // The refused repeat must leave the list as it was, so the final check finds 9 once, followed by
  // 10 in the order of the calls.
  EXPECT_FALSE(set_target(9, 0));
  EXPECT_TRUE(set_target(10, 0));
  EXPECT_EQ(work(), (std::vector<int>{9, 10}));
}

// Front row weighs 3, back row 2: the draw r picks the first whose running
// weight r falls within.
TEST_F(BattleTargets, TheRandomPickIsWeightedByRow) {
  struct Case {
    std::vector<int> rows;  // enemies 5, 6, ... in use, their rows
    int32_t weight, r;
    int chosen;
  };
  // A draw equal to the running weight still belongs to that battler. Rows 1, 0, 1 weigh 2, 3, 2
  // and run up to 2, 5, 7, so draws 0 to 2 pick battler 5, draws 3 to 5 pick 6, and 6 picks 7.
  const Case cases[] = {
      {{0}, 3, 0, 5},       {{0}, 3, 2, 5},       {{0, 1}, 5, 0, 5},    {{0, 1}, 5, 3, 5},    {{0, 1}, 5, 4, 6},
      {{1, 0, 1}, 7, 1, 5}, {{1, 0, 1}, 7, 2, 5}, {{1, 0, 1}, 7, 3, 6}, {{1, 0, 1}, 7, 5, 6}, {{1, 0, 1}, 7, 6, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    reset_battle();
    for (size_t k = 0; k < c.rows.size(); ++k) {
      enemy(5 + static_cast<int>(k), 0);
      act(5 + static_cast<int>(k)).row = c.rows[k];
    }
    RandScript rand;
    // A scripted draw is its range followed by the value it yields; the range here is the sum of
    // the candidates' weights.
    rand.draw(c.weight, c.r);
    EXPECT_TRUE(random(1, 0));
    EXPECT_EQ(work(), std::vector<int>{c.chosen});
  }
}

TEST_F(BattleTargets, TheRandomPickSkipsDefeatedEnemiesAndMayFindNone) {
  enemy(5, 0);
  act(5).status[0] = kDefeated;
  // Flags 4 gets a defeated enemy past SetTarget but not into this pick. No draw is scripted,
  // since there is no candidate to weigh.
  EXPECT_FALSE(random(1, 4));
  EXPECT_TRUE(work().empty());
  // A defeated player is taken with flags 4.
  player(0, 0);
  act(0).status[0] = kDefeated;
  RandScript rand;
  // A lone candidate still costs a draw, over its own weight of 3.
  rand.draw(3, 0);
  EXPECT_TRUE(random(0, 4));
  EXPECT_EQ(work(), std::vector<int>{0});
}

TEST_F(BattleTargets, AWearerOfTheCoverFlagIsPickedOnAnEvenDraw) {
  struct Case {
    std::string what;
    std::vector<std::pair<int32_t, int32_t>> draws;
    int chosen;
  };
  // Each wearer in turn gets a draw from 100, and a value below 50 takes it. Only when every
  // wearer has failed does the weighted pick follow, here over three front-row players, 3 * 3 = 9.
  const std::vector<Case> cases = {
      {"49 takes the wearer", {{100, 49}}, 1},
      {"50 falls back to the weights", {{100, 50}, {9, 0}}, 0},
      {"a second wearer has its own draw", {{100, 50}, {100, 0}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_battle();
    set_party_count(3);
    for (int i = 0; i < 3; ++i) player(i, i);
    game().items[30].equip_flags = 0x4000;
    game().members[1].equip[3] = 30;
    // A second draw from 100 marks the case with two wearers. The other cases write 0 here, so
    // that member 2 does not wear the item and asks for no draw. The two wearers use different
    // slots, 3 and 0.
    game().members[2].equip[0] = c.draws.size() > 1 && c.draws[1].first == 100 ? 30 : 0;
    RandScript rand;
    for (const auto& [n, r] : c.draws) rand.draw(n, r);
    EXPECT_TRUE(random(0, 0));
    EXPECT_EQ(work(), std::vector<int>{c.chosen});
  }
}

TEST_F(BattleTargets, ADecoyIsPickedAtOnceUnlessHeldDown) {
  struct Case {
    uint32_t word1, word2;
    bool at_once;
  };
  // Word 2 bit 25 makes the decoy. Word 1 bit 9 or word 2 bit 1 cancels it, and the pick then goes
  // by weight like any other.
  const Case cases[] = {
      {0, 1u << 25, true},
      {1u << 9, 1u << 25, false},
      {0, (1u << 25) | (1u << 1), false},
      {0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word2);
    reset_battle();
    enemy(5, 0);
    enemy(6, 0);
    act(6).status[0] = c.word1;
    act(6).status[1] = c.word2;
    RandScript rand;
    // A working decoy is taken without any draw, even though battler 5 comes before it. Otherwise
    // two front-row enemies weigh 6, and a draw of 0 lands on 5.
    if (!c.at_once) rand.draw(6, 0);
    EXPECT_TRUE(random(2, 0));
    EXPECT_EQ(work(), std::vector<int>{c.at_once ? 6 : 5});
  }
}

TEST_F(BattleTargets, KindsOutsideTheTableBuildNothing) {
  standard_battle();
  // All 13 slots get a working builder, so an empty result comes from the kind being out of range
  // and not from a missing handler.
  for (int k = 0; k < 13; ++k) target_kind(k, 0x39dc2c);
  for (int32_t kind : {13, -1, 1000}) {
    SCOPED_TRACE(kind);
    // Planted before every build: an out-of-range kind must still clear the old substitutes,
    // although it lists nobody.
    battle().substitutes[0] = act_addr(1);
    build(kind, 0, 1, 0);
    EXPECT_TRUE(built().empty());
    EXPECT_TRUE(work().empty());
    EXPECT_EQ(battle().substitutes[0], 0u);
  }
}

// Each builder, reached through the kind table, on the standard battle.
TEST_F(BattleTargets, EachBuilderOfTheKindTable) {
  struct Case {
    std::string what;
    // The guest address of the builder, which target_kind puts into the table slot of `kind`. A
    // builder can thus be tried under more than one kind.
    uint64_t handler;
    int32_t kind;
    int attacker, target;
    uint32_t flags;
    std::vector<std::pair<int32_t, int32_t>> draws;
    std::vector<int> list;
  };
  // Flags 1 turns off the random fallback: an enemy given to the player builder yields nobody with
  // it, and a random player without it. The builder at 0x39d920 also goes by the kind: 8 lists all
  // the living, 10 draws an enemy for a player, 12 draws another of the attacker's side. The
  // fallback of the given-enemy builder can land on the attacker itself, as battler 5 does.
  const std::vector<Case> cases = {
      {"given player", 0x39d8fc, 0, 5, 1, 0, {}, {1}},
      {"given player, an enemy given, no fallback", 0x39d8fc, 0, 5, 6, 1, {}, {}},
      {"given player, an enemy given, a random player", 0x39d8fc, 0, 5, 6, 0, {{6, 4}}, {1}},
      {"given any side", 0x39d910, 1, 0, 6, 0, {}, {6}},
      {"given any side, none given", 0x39d910, 1, 0, -1, 0, {}, {}},
      {"own side of a player", 0x39d920, 2, 0, -1, 0, {}, {1}},
      {"own side of an enemy", 0x39d920, 2, 6, -1, 0, {}, {5}},
      {"own side, kind 8 then everybody", 0x39d920, 8, 1, -1, 0, {}, {0, 1, 5, 6}},
      {"own side, kind 10 then a random enemy", 0x39d920, 10, 1, -1, 0, {{6, 4}}, {6}},
      {"own side, kind 12 then a random other", 0x39d920, 12, 5, -1, 0, {{3, 0}}, {6}},
      {"all party", 0x39d990, 3, 5, -1, 0, {}, {0, 1}},
      {"defeated party", 0x39d9d4, 4, 5, -1, 0, {}, {2}},
      {"defeated enemies", 0x39da44, 5, 0, -1, 0, {}, {7}},
      {"given enemy", 0x39dbac, 6, 0, 6, 0, {}, {6}},
      {"given enemy, a player given, an enemy attacker", 0x39dbac, 6, 5, 1, 0, {{6, 0}}, {5}},
      {"given enemy, none taken, no fallback", 0x39dbac, 6, 5, 1, 1, {}, {}},
      {"random enemy", 0x39dbe4, 7, 0, -1, 0, {{6, 5}}, {6}},
      {"random other of the side", 0x39dc08, 9, 0, -1, 0, {{3, 2}}, {1}},
      {"everybody", 0x39dc2c, 9, 0, -1, 0, {}, {0, 1, 5, 6}},
      {"everybody, defeated allowed", 0x39dc2c, 9, 0, -1, 4, {}, {0, 1, 2, 5, 6, 7}},
      {"all enemies", 0x39dc88, 11, 0, -1, 0, {}, {5, 6}},
      {"random enemy (second form)", 0x39dd2c, 11, 0, -1, 0, {{6, 1}}, {5}},
      {"random player", 0x39dd58, 12, 5, -1, 0, {{6, 4}}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_battle();
    standard_battle();
    target_kind(c.kind, c.handler);
    // Leftovers that the build has to drop first. Players 0 and 1 still in the work list would
    // count as already admitted, and the substitute would redirect a target of the new list.
    battle().work_count = 2;
    battle().work_targets[0] = act_addr(0);
    battle().work_targets[1] = act_addr(1);
    battle().substitutes[4] = act_addr(3);
    RandScript rand;
    for (const auto& [n, r] : c.draws) rand.draw(n, r);
    build(c.kind, c.attacker, c.target, c.flags);
    EXPECT_EQ(built(), c.list);
    EXPECT_TRUE(work().empty());
    // The flags stay in the battle after the build, while the work list and the substitutes end up
    // empty.
    EXPECT_EQ(battle().target_flags, static_cast<int32_t>(c.flags));
    EXPECT_EQ(battle().substitutes[4], 0u);
    EXPECT_EQ(battle().random_attacker, 0u);
  }
}

TEST_F(BattleTargets, SetDeadTargetTakesTheDefeatedOfASide) {
  standard_battle();
  EXPECT_TRUE(call(BattleClass_SetDeadTarget, {self(), 1, 0}) & 0xff);
  EXPECT_EQ(work(), std::vector<int>{7});
  // The call starts its own list: enemy 7 from the call before is gone, leaving only player 2.
  // Unlike SetTarget, it takes the defeated without flags 4.
  EXPECT_TRUE(call(BattleClass_SetDeadTarget, {self(), 0, 0}) & 0xff);
  EXPECT_EQ(work(), std::vector<int>{2});
  // Being defeated is not enough for a battler that is stone as well; it needs flags 2.
  act(2).status[0] = kDefeated | kStone;
  EXPECT_FALSE(call(BattleClass_SetDeadTarget, {self(), 0, 0}) & 0xff);
  EXPECT_TRUE(call(BattleClass_SetDeadTarget, {self(), 0, 2}) & 0xff);
}

// A built list with battler 1 reflected to battler 6 and battler 5 to 6 too.
TEST_F(BattleTargets, TheReReadListsFollowTheReflection) {
  standard_battle();
  target_kind(0, 0x39dc2c);
  build(0, 0, -1, 0);
  ASSERT_EQ(built(), (std::vector<int>{0, 1, 5, 6}));
  act(1).status[2] = 1u << 2;
  act(5).status[2] = 1u << 2;
  // Substitutes are indexed by position in the built list, not by battler id. In {0, 1, 5, 6}
  // battler 1 stands at position 1 and battler 5 at position 2.
  battle().substitutes[1] = act_addr(6);
  battle().substitutes[2] = act_addr(6);

  // Restoring copies the built list back as it was, with the reflections ignored.
  call(BattleClass_RestoreTargetBuf, {self()});
  EXPECT_EQ(work(), (std::vector<int>{0, 1, 5, 6}));

  // Only the battlers reflected to are listed, and each once, although two entries point to 6.
  call(BattleClass_SetReflectTargetBuf, {self()});
  EXPECT_EQ(work(), std::vector<int>{6});

  act(5).command[0] = 41;
  act(5).target = 3;
  call(BattleClass_SetHitTargetBuf, {self(), act_addr(5)});
  // Substitution happens in place and keeps repeats, so the list stays as long as the built one: 1
  // and 5 each become 6, next to the 6 already there.
  EXPECT_EQ(work(), (std::vector<int>{0, 6, 6, 6}));
  for (int i : {0, 6}) {
    EXPECT_EQ(guest_read<uint64_t>(act_addr(i) + kBtlLastAttacker), act_addr(5)) << i;
    EXPECT_EQ(guest_read<int32_t>(act_addr(i) + kBtlAttackerCommand), 41) << i;
    EXPECT_EQ(guest_read<int32_t>(act_addr(i) + kBtlAttackerCommand + 4), 3) << i;
  }
  // Battler 1 passed its hit on to 6, so no attacker is recorded on it.
  EXPECT_EQ(guest_read<uint64_t>(act_addr(1) + kBtlLastAttacker), 0u);

  // With bit 9 of the action flags the attacker is not recorded.
  guest_write<uint64_t>(act_addr(0) + kBtlLastAttacker, 0);
  // Battler 0's record was zeroed just above; finding it still zero after the call shows that
  // nothing was written.
  battle().action_word = 1u << 9;
  call(BattleClass_SetHitTargetBuf, {self(), act_addr(5)});
  EXPECT_EQ(guest_read<uint64_t>(act_addr(0) + kBtlLastAttacker), 0u);
}

TEST_F(BattleTargets, TheHitCountTakesLivingVisibleTargets) {
  standard_battle();
  target_kind(0, 0x39dc2c);
  build(0, 0, -1, 6);
  ASSERT_EQ(built().size(), 6u);  // 0, 1, 2, 5, 6, 7
  // The statuses change after the build, so the count has to read them afresh. Stone drops 1,
  // hidden drops 5, bit 11 drops 6 even though SetTarget admits an enemy with it, and 2 and 7 are
  // defeated. Only 0 is left.
  act(1).status[0] = kStone;
  act(5).status[1] = 1u << 10;
  act(6).status[1] = 1u << 11;
  EXPECT_EQ(static_cast<int32_t>(call(BattleClass_GetHitTargetCount, {self()})), 1);
}

TEST_F(BattleTargets, SplitDamage) {
  struct Case {
    int32_t spread, damage, count, share;
  };
  // With a nonzero spread the shares match three tenths of the damage plus seven tenths divided by
  // the count, each part cut to a whole number: 999 over 13 gives 299 + 53 = 352. With spread 0
  // both rows give half, for three targets as for two. A count of 1 or less leaves the damage
  // whole.
  const Case cases[] = {
      {1, 1000, 3, 533}, {0, 1000, 3, 500},   {1, 1000, 1, 1000}, {1, 1000, 0, 1000}, {1, 1000, -2, 1000},
      {7, 1000, 2, 650}, {1, -1000, 3, -533}, {1, 999, 13, 352},  {0, 3, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(static_cast<int32_t>(call(BattleClass_CalcTargetDivDamage,
                                        {self(), static_cast<uint32_t>(c.spread), static_cast<uint32_t>(c.damage),
                                         static_cast<uint32_t>(c.count)})),
              c.share);
  }
}

TEST_F(BattleTargets, UseCountStatusSpendsTheCountedGuard) {
  struct Case {
    uint32_t word2;
    int32_t uses;
    bool used;
    uint32_t word2_after;
    int32_t uses_after;
  };
  // Bits 3 and 11 guard without using up the counter. Bit 2 spends one use each time, and the last
  // use clears the bit too: 1 goes to 0 and word 2 with it. With no guard bit the counter stays
  // untouched.
  const Case cases[] = {
      {1u << 3, 5, true, 1u << 3, 5},
      {1u << 11, 5, true, 1u << 11, 5},
      {1u << 2, 3, true, 1u << 2, 2},
      {1u << 2, 1, true, 0, 0},
      {0, 4, false, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word2);
    // No reset between rows is needed, as each one overwrites both values that the call changes.
    act(3).status[1] = c.word2;
    act(3).magic_status[11] = c.uses;
    EXPECT_EQ((call(BattleClass_UseCountStatus, {self(), act_addr(3)}) & 0xff) != 0, c.used);
    EXPECT_EQ(act(3).status[1], c.word2_after);
    EXPECT_EQ(act(3).magic_status[11], c.uses_after);
  }
}

// The enemy rows come first (built with the battler set-up); the test runs
// once that entry is.
bool enemy_rows_pending() {
  for (uint64_t i = 0; i < guest_named_function_count; ++i)
    if (std::string(guest_named_functions[i].name) == "BattleClass::CheckEnemyPosition()")
      return guest_named_functions[i].pending;
  // A name absent from the table counts as pending, so the tests that depend on it are skipped
  // instead of run.
  return true;
}

TEST_F(BattleTargets, EnemyGroupsByKindWithTheSpecialGroupAfterThem) {
  if (enemy_rows_pending()) GTEST_SKIP() << "the enemy rows are not built yet";
  struct Case {
    std::string what;
    std::vector<int32_t> kinds;  // enemies 5, 6, ...: enemy id, -1 special (word 2 bit 16), -2 defeated
    std::vector<std::pair<int32_t, int32_t>> groups;  // the first five pairs
    std::pair<int32_t, int32_t> sixth;
  };
  // The special group takes the first free pair after the ordinary kinds, wherever its enemies
  // stand: 3, 3, special, 7, special gives 3 twice, 7 once, then 223 twice. Once five kinds are
  // held a sixth is dropped, yet a later enemy of a held kind still counts, as the last 1 does.
  // Unused pairs read -1, 0.
  const std::vector<Case> cases = {
      {"five kinds and a special", {3, 4, 5, 6, 7, -1}, {{3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}, {223, 1}},
      {"repeats counted, special after two kinds",
       {3, 3, -1, 7, -1, -2},
       {{3, 2}, {7, 1}, {223, 2}, {-1, 0}, {-1, 0}},
       {-1, 0}},
      {"a sixth kind is not counted", {1, 2, 3, 4, 5, 6, 1}, {{1, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, {-1, 0}},
      {"no enemy", {}, {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}, {-1, 0}},
  };
  // Sized once up front, so the addresses handed to the battlers stay valid throughout the test.
  std::vector<KelObjCtrl> objects(8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_battle();
    for (size_t k = 0; k < c.kinds.size(); ++k) {
      const int i = 5 + static_cast<int>(k);
      enemy(i, c.kinds[k] >= 0 ? c.kinds[k] : 0);
      act(i).object = guest_addr(&objects[k]);
      // Rising positions keep the order by base_x the same as the order by index, so the expected
      // groups follow the order of the kinds.
      act(i).base_x = 100 * static_cast<int32_t>(k);
      if (c.kinds[k] == -1) act(i).status[1] = 1u << 16;
      if (c.kinds[k] == -2) act(i).status[0] = kDefeated;
    }
    call(BattleClass_CalcEnemyGroup, {self()});
    for (int g = 0; g < 5; ++g) {
      EXPECT_EQ(battle().enemy_groups[g][0], c.groups[static_cast<size_t>(g)].first) << g;
      EXPECT_EQ(battle().enemy_groups[g][1], c.groups[static_cast<size_t>(g)].second) << g;
    }
    // The sixth pair follows the five at +33172.
    const int32_t* sixth = reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(&battle()) + 33172);
    EXPECT_EQ(sixth[0], c.sixth.first);
    EXPECT_EQ(sixth[1], c.sixth.second);
  }
}

// A special group that took the sixth pair in one call is gone from it in
// the next once the special enemy is defeated.
TEST_F(BattleTargets, TheSixthPairDoesNotKeepAnEarlierSpecialGroup) {
  if (enemy_rows_pending()) GTEST_SKIP() << "the enemy rows are not built yet";
  reset_battle();
  std::vector<KelObjCtrl> objects(6);
  const int32_t kinds[] = {3, 4, 5, 6, 7, 0};
  for (int k = 0; k < 6; ++k) {
    enemy(5 + k, kinds[k]);
    act(5 + k).object = guest_addr(&objects[static_cast<size_t>(k)]);
    act(5 + k).base_x = 100 * k;
  }
  // Five different kinds fill the first five pairs, so this special enemy's group can only go into
  // the sixth.
  act(10).status[1] = 1u << 16;
  call(BattleClass_CalcEnemyGroup, {self()});
  // Without this the later check would prove nothing: the pair has to be filled before it can be
  // seen to empty.
  ASSERT_EQ(battle().enemy_groups[5][0], 223);
  ASSERT_EQ(battle().enemy_groups[5][1], 1);
  // The battle is not reset between the two calls, so a pair that the second call failed to
  // rewrite would still hold 223, 1.
  act(10).status[0] = kDefeated;
  call(BattleClass_CalcEnemyGroup, {self()});
  EXPECT_EQ(battle().enemy_groups[5][0], -1);
  EXPECT_EQ(battle().enemy_groups[5][1], 0);
  EXPECT_EQ(battle().enemy_groups[4][0], 7) << "the five kinds stay";
}

}  // namespace

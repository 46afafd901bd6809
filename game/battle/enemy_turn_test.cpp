// An enemy's turn on the real schedule: the command queue's head opens its
// turn script, the script's action instruction starts action 18 with the
// ability's action, the dispatcher plays that action on top of it and then
// replaces the turn by action 17. With the physical attack as the ability's
// action the schedule shows its digits on the party member, and the end of
// the action commits the hit.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/battle/action_entry.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_main.guest.h"
#include "game/battle/script_exec_fixture.h"
#include "game/battle/turn_records.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "support/battler_builder.h"
#include "support/rand_script.h"

namespace {

using namespace turn_fields;

constexpr uint64_t kActionTable = 0x318396, kScheduleTable = 0x3180f4;
constexpr uint8_t kMainEntry = 7;
constexpr uint16_t kSetAction = 892;
constexpr uint32_t kReady = 0x200000;  // status word 3
constexpr int kPartyMember = 1;
constexpr int16_t kAbility = 3;
// Action ids of the test's table: the turn, its end, and the ability's
// action (the still handler: animation 1, then popped).
constexpr int32_t kTurnEnd = 17, kEnemyTurn = 18, kAbilityAction = 6;

class EnemyTurnTest : public ScriptExecTest {
 protected:
  void SetUp() override {
    ScriptExecTest::SetUp();
    party_count_ = 4;
    battle().script_work[0] = 1;  // no start scripts
    image().write<uint8_t>(kScheduleTable + 2, kMainEntry);
    std::array<uint16_t, 34> table{};
    table.fill(20);  // the entry stays
    table[kEnemyTurn] = 181;
    table[kAbilityAction] = 0;
    image().write(kActionTable, table);
    for (int i : {kPartyMember, kOwner}) {
      fighter(i);
      act(i).object = guest_addr(&objects_[i]);
    }
  }
  // One battle step as the main step makes it: the schedule only when
  // nothing holds the battle.
  void main_step() {
    if (!yes(BattleClass_IsBtlWait, {self()})) call(BattleClass_BattleScadule, {self()});
  }
  bool acting(int i) {
    for (int32_t e : battle().acting)
      if (e == i) return true;
    return false;
  }
  BtlActionEntry& top(int i) { return act(i).action_stack[act(i).action_index]; }

  KelObjCtrl objects_[kBattlers] = {};
};

TEST_F(EnemyTurnTest, TheTurnScriptsAbilityPlaysAndTheTurnEndsAsAction17) {
  load(code().ins(kSetAction).u8(0).s16(kAbility).end());
  command_set<uint8_t>(kAbility, kCommandKind, static_cast<uint8_t>(kAbilityAction));
  at(kOwner, kBtlScriptId) = 0;
  // The fixture's target buffer takes the given battler for every kind.
  turn(kOwner).targets[0] = act_addr(kPartyMember);
  call(BattleClass_AddCommandQueue, {self(), act_addr(kOwner)});
  st(kOwner, 3) |= kReady;

  main_step();  // the queue's head: its turn script opens
  ASSERT_EQ(battle().script_context, 0);
  EXPECT_EQ(context(0).actorId, kOwner);
  EXPECT_FALSE(acting(kOwner));

  main_step();  // nothing acts: the script runs its action instruction
  ASSERT_TRUE(acting(kOwner));
  EXPECT_EQ(top(kOwner).action, kEnemyTurn);
  EXPECT_EQ(battle().enemy_action_mode, kAbilityAction);
  EXPECT_EQ(turn(kOwner).command, kAbility);
  EXPECT_EQ(action_target(&act(kOwner)), act_addr(kPartyMember));

  main_step();  // the turn plays the ability's action on top of itself
  ASSERT_EQ(act(kOwner).action_index, 1);
  EXPECT_EQ(top(kOwner).action, kAbilityAction);
  EXPECT_EQ(action_step(act(kOwner).action_stack[0]), 1);
  EXPECT_EQ(objects_[kOwner].anime.anime_id, 0);

  main_step();  // the ability's action ends
  EXPECT_EQ(objects_[kOwner].anime.anime_id, 1);
  ASSERT_EQ(act(kOwner).action_index, 0);
  EXPECT_EQ(top(kOwner).action, kEnemyTurn);

  // Its timed wait held the battle; then the turn gives way to action 17.
  for (int k = 0; k < 8 && top(kOwner).action == kEnemyTurn; ++k) main_step();
  EXPECT_TRUE(acting(kOwner));
  EXPECT_EQ(act(kOwner).action_index, 0);
  EXPECT_EQ(top(kOwner).action, kTurnEnd);
  EXPECT_EQ(action_step(top(kOwner)), 0);
}

}  // namespace

namespace {

constexpr int32_t kAttackAction = 1;
constexpr uint32_t kDigitsLength = 40;

// The ability's action is the physical attack: its hit on the party member
// is shown and committed by the schedule before the turn gives way.
class EnemyAttackTurnTest : public EnemyTurnTest {
 protected:
  void SetUp() override {
    EnemyTurnTest::SetUp();
    image().write<uint16_t>(kActionTable + 2 * kAttackAction, 71);
    use_digit_effect(kDigitsLength);
    command_set<uint8_t>(kAbility, kCommandKind, static_cast<uint8_t>(kAttackAction));
    image().write<uint16_t>(kActionTable + 2 * kTurnEnd, 177);  // the end of an action
    BattlerBuilder(act(kPartyMember)).neutral().side(0).hp(300).max_hp(300).defence(10);
    BattlerBuilder(act(kOwner)).neutral().side(1).level(10).attack(30).attack_multiplier(4).hp(500).max_hp(500);
    guest_write<uint8_t>(act_addr(kOwner) + kBtlRuleFlags + 1, 1);  // its hits show (as set up)
  }
  void frame() {
    main_step();
    call(KelEfcManager_Exec, {call(GetEfcManager, {}), 0});
  }
};

TEST_F(EnemyAttackTurnTest, TheAttackHitsAPartyMemberIsCommittedAndTheTurnEndsAsAction17) {
  load(code().ins(kSetAction).u8(0).s16(kAbility).end());
  at(kOwner, kBtlScriptId) = 0;
  turn(kOwner).targets[0] = act_addr(kPartyMember);
  call(BattleClass_AddCommandQueue, {self(), act_addr(kOwner)});
  st(kOwner, 3) |= kReady;
  RandScript rand;
  rand.draw(10000, 100).draw(128, 10);
  frame();  // the turn script opens
  frame();  // its action instruction: action 18
  ASSERT_EQ(top(kOwner).action, kEnemyTurn);
  frame();  // the ability's action on top
  ASSERT_EQ(act(kOwner).action_index, 1);
  EXPECT_EQ(top(kOwner).action, kAttackAction);
  int k = 0;
  for (; k < 20 && at(kPartyMember, kBtlHitHp) == 0; ++k) frame();
  EXPECT_EQ(rand.made(), 2);
  EXPECT_EQ(at(kPartyMember, kBtlHitHp), -80) << "the hit on the party member";
  EXPECT_EQ(act(kPartyMember).hp, 300) << "not committed yet";
  EXPECT_EQ(guest_read<uint64_t>(act_addr(kPartyMember) + kBtlLastAttacker), act_addr(kOwner));
  for (k = 0; k < 4 && effects_of_length(kDigitsLength).empty(); ++k) frame();
  const std::vector<KelEfcCtrl*> shown = effects_of_length(kDigitsLength);
  ASSERT_EQ(shown.size(), 1u) << "the digits over the party member";
  EXPECT_EQ(layer_rect(shown[0], 1).x, 128.f) << "8";
  EXPECT_EQ(layer_rect(shown[0], 2).x, 0.f) << "0";
  EXPECT_EQ(act(kOwner).action_index, 0) << "the attack ended";
  EXPECT_EQ(top(kOwner).action, kEnemyTurn);
  // The digits hold the battle for the party; then the turn gives way.
  for (k = 0; k < 60 && top(kOwner).action == kEnemyTurn; ++k) frame();
  EXPECT_TRUE(effects_of_length(kDigitsLength).empty());
  ASSERT_EQ(top(kOwner).action, kTurnEnd);
  EXPECT_EQ(act(kOwner).action_index, 0) << "the turn's entry replaced";
  EXPECT_EQ(act(kPartyMember).hp, 300);
  for (k = 0; k < 6 && act(kPartyMember).hp == 300; ++k) frame();
  EXPECT_EQ(act(kPartyMember).hp, 220) << "committed by the end of the action";
  frame();
  EXPECT_FALSE(acting(kOwner));
}

}  // namespace

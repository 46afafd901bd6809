// An enemy's turn on the real schedule: the command queue's head opens its
// turn script, the script's action instruction starts action 18 with the
// ability's action, the dispatcher plays that action on top of it and then
// replaces the turn by action 17.
#include <gtest/gtest.h>

#include <array>

#include "game/battle/action_entry.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_main.guest.h"
#include "game/battle/script_exec_fixture.h"
#include "game/battle/turn_records.h"
#include "game/engine/scene/obj_ctrl.h"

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

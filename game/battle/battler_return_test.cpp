// The status clean-ups that start actions or reach the command and the
// wait effect: the two handlers that clear the command, the restart's turn
// status 2 and the end of the forward position; return to normal of a
// player and an enemy; the end of a player's and an enemy's transformation.
#include <gtest/gtest.h>

#include "game/battle/battler_models.guest.h"
#include "game/battle/battler_status.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers_fixture.h"
#include "game/engine/scene/obj_ctrl.h"

namespace {

class BattlerReturnTest : public BattlersTest {
 protected:
  void SetUp() override {
    BattlersTest::SetUp();
    battle().action_sequence = -1;
    for (int32_t& e : battle().acting) e = -1;
    battle().time_unit = 30;
    battle().party_speed = 10;
  }
  int32_t action_of(int i) { return act(i).action_stack[act(i).action_index].action; }
  bool acting_holds(int id) {
    for (int32_t e : battle().acting)
      if (e == id) return true;
    return false;
  }
};

TEST_F(BattlerReturnTest, GuardOutAndResetHandlersClearTheCommand) {
  // Handler 4 (status 3): word 2 bit 1, the longer duration kept, the command cleared.
  act(0).in_use = 1;
  act(0).speed = 10;
  act(0).wait_rate = 100;
  at(0, 1048) = 7;  // a command entered
  st(0, 2) = (1u << 23) | (1u << 18);
  st(0, 4) = 1u << 8;
  at(0, 432) = 500;
  EXPECT_TRUE(call(BattleClass_SetMagicStatus, {self(), act_addr(0), 3, 2}) & 0xff);
  EXPECT_EQ(st(0, 2), 1u << 1);  // guard bit 18 and bit 23 gone
  EXPECT_EQ(st(0, 4), 0u);
  EXPECT_EQ(at(0, 432), 500);
  EXPECT_EQ(at(0, 1048), 0);
  // Handler 12 (status 11): the turn statuses end and the gauge restarts.
  st(0, 4) = (1u << 3) | (1u << 4);
  at(0, 524) = 5;
  act(0).atb_count = 40;
  EXPECT_TRUE(call(BattleClass_SetMagicStatus, {self(), act_addr(0), 11, 1}) & 0xff);
  EXPECT_EQ(st(0, 4), 0u);
  EXPECT_EQ(at(0, 524), 0);
  EXPECT_EQ(act(0).atb_count, 0);
  EXPECT_EQ(act(0).atb_wait, 16 * 30);
}

TEST_F(BattlerReturnTest, RestartEndsTurnStatusTwoAndTheForwardPosition) {
  act(1).in_use = 1;
  act(1).side = 0;
  act(1).speed = 10;
  act(1).wait_rate = 100;
  st(1, 4) = 1u << 2;
  at(1, 516) = 1;
  at(1, 520) = 200;  // a speed percentage: counted in this restart's wait
  st(1, 1) = 1u << 10;
  at(1, 568) = 1;
  act(1).wait_effect_data = 0x1234;
  call(BattleClass_InitATBWait, {self(), act_addr(1)});
  EXPECT_EQ(st(1, 4), 0u);
  EXPECT_EQ(at(1, 516), 0);
  EXPECT_EQ(at(1, 520), 0);
  EXPECT_EQ(act(1).atb_wait, 16 * 30);  // the percentage ended first
  EXPECT_EQ(st(1, 1), 0u);
  EXPECT_TRUE(acting_holds(1));
  EXPECT_EQ(action_of(1), 16);
  // Stone: the bit ends, no action.
  reset(2);
  act(2).in_use = 1;
  st(2, 1) = (1u << 10) | 0x40;
  at(2, 568) = 1;
  call(BattleClass_InitATBWait, {self(), act_addr(2)});
  EXPECT_EQ(st(2, 1), 0x40u);
  EXPECT_FALSE(acting_holds(2));
}

TEST_F(BattlerReturnTest, ReturnToNormalByItsSide) {
  KelObjCtrl object{};
  struct Case {
    const char* name;
    int record, side;
    int32_t hp, max_hp;
    int action, alive;
    bool danger;
  };
  const Case cases[] = {{"player at one eighth", 0, 0, 100, 800, 16, 0, true},
                        {"enemy above one eighth", 6, 1, 101, 800, 22, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset(c.record);
    BTLACT& b = act(c.record);
    b.in_use = 1;
    b.side = c.side;
    b.unit_no = 0;
    b.hp = c.hp;
    b.max_hp = c.max_hp;
    b.speed = 10;
    b.wait_rate = 100;
    b.object = guest_addr(&object);
    b.status[0] = 0x80;
    at(c.record, 1592) = 9;
    battle().enemies_alive = 0;
    battle().state_flags = 0;
    call(BattleClass_ReturnBtlCharacter, {self(), act_addr(c.record)});
    EXPECT_EQ(b.status[0] & 0x80u, 0u);
    EXPECT_EQ(action_of(c.record), c.action);
    EXPECT_EQ(battle().enemies_alive, c.alive);
    EXPECT_EQ((battle().state_flags >> 14) & 1, static_cast<uint32_t>(c.alive));
    EXPECT_EQ(((b.status[1] >> 29) & 1) != 0, c.danger);
    EXPECT_EQ(b.atb_wait, 16 * 30);
    EXPECT_EQ(at(c.record, 1592), 0);
    EXPECT_EQ(b.flags[0], c.side == 0 ? 1 : 0);  // a player's model rebuilt
  }
}

TEST_F(BattlerReturnTest, TransformationsEnd) {
  // A player: sound 45 on the second effect track, the model rebuilt, bit 14 off.
  KelObjCtrl object{};
  act(0).in_use = 1;
  act(0).object = guest_addr(&object);
  st(0, 3) = 1u << 14;
  call(BattleClass_SetPlayerTransform, {self(), act_addr(0)});
  EXPECT_EQ(st(0, 3), 0u);
  EXPECT_EQ(game().sound_ctrl.id[2], 45);
  EXPECT_EQ(game().sound_ctrl.request[2], 1);
  EXPECT_EQ(act(0).flags[0], 1);
  // Without bit 14 nothing happens.
  game().sound_ctrl.request[2] = 0;
  call(BattleClass_SetPlayerTransform, {self(), act_addr(0)});
  EXPECT_EQ(game().sound_ctrl.request[2], 0);
  // An enemy's model by its statuses.
  enemy_set<int16_t>(1, 70, 140);
  enemy_set<int8_t>(1, 72, 3);
  struct Case {
    const char* name;
    uint32_t word2;
    bool keep;
    int32_t model, variant, param;
  };
  const Case cases[] = {{"fixed model", 1u << 16, true, 66, 0, 0},
                        {"bit 5", 1u << 5, false, 82, 0, 100},
                        {"bit 4", 1u << 4, false, 83, 0, 100},
                        {"its own model", 0, true, 140, 3, 0}};
  KelObjCtrl enemy_object{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset(7);
    act(7).in_use = 1;
    act(7).side = 1;
    act(7).unit_no = 1;
    act(7).object = guest_addr(&enemy_object);
    st(7, 2) = c.word2;
    st(7, 3) = 1u << 14;
    call(BattleClass_SetEnemyTransformStatus, {self(), act_addr(7), c.keep ? 1u : 0u});
    EXPECT_EQ(st(7, 3), 0u);
    EXPECT_EQ(act(7).model[1], c.model);
    EXPECT_EQ(act(7).model[2], c.variant);
    EXPECT_EQ(action_of(7), 21);
    EXPECT_EQ(act(7).action_stack[act(7).action_index].param, c.param);
    EXPECT_EQ(act(7).anim[1].priority, 1);  // built into the other control
  }
  // With an action stack above its first entry the end action is pushed.
  reset(7);
  act(7).in_use = 1;
  act(7).side = 1;
  act(7).object = guest_addr(&enemy_object);
  call(BattleClass_SetEnemyTransform, {self(), act_addr(7), 90, 1, 0});
  EXPECT_EQ(act(7).action_index, 0);
  EXPECT_EQ(act(7).action_stack[0].param, 100);
  act(7).action_index = 1;
  call(BattleClass_SetEnemyTransform, {self(), act_addr(7), 91, 2, 1});
  EXPECT_EQ(act(7).action_index, 2);
  EXPECT_EQ(act(7).action_stack[2].action, 21);
  EXPECT_EQ(act(7).action_stack[2].param, 0);
  EXPECT_EQ(act(7).action_stack[0].param, 100);
  EXPECT_EQ(act(7).model[1], 91);
}

}  // namespace

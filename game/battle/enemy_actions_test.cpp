// The enemy action state machines: the turn start through the dispatcher,
// the form flicker and its end, the return and the group swap.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/battle/action_entry.h"
#include "game/battle/action_stack_fixture.h"
#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/enemy_actions.guest.h"
#include "game/engine/scene/obj_ctrl.h"

namespace {

constexpr uint64_t kActionTable = 0x318396;
constexpr uint64_t kTransformStart = 0x6fae0, kTransformSteps = 0x6f770, kSwapStart = 0x6f850;

// Action ids of the test's table and the handler entries they select.
enum : int32_t {
  kStill = 3,       // entry 0: pops itself
  kKeep = 4,        // entry 20: stays
  kTurnEnd = 17,    // entry 20
  kEnemyTurn = 18,  // entry 181: the enemy's turn start
};

class EnemyActionsTest : public ActionStackTest {
 protected:
  void SetUp() override {
    ActionStackTest::SetUp();
    std::array<uint16_t, 34> table{};
    table.fill(20);
    table[kStill] = 0;
    table[kEnemyTurn] = 181;
    image().write(kActionTable, table);
    for (int32_t& e : battle().acting) e = -1;
    battle().action_sequence = -1;
  }
  void enemy(int i) {
    act(i).in_use = 1;
    act(i).id = i;
    act(i).side = i < 5 ? 0 : 1;
    act(i).object = guest_addr(&objects_[i]);
  }
  void start(int i, int32_t action) { call(BattleClass_SetStartAction, {self(), act_addr(i), w(action), 1}); }
  void run(GuestFn fn, int i) { call(fn, {self(), act_addr(i)}); }
  bool visible(int i) { return objects_[i].anime.visible; }
  // The command queue's battler ids from head to tail.
  std::vector<int> queued() {
    std::vector<int> ids;
    for (int32_t k = battle().action_queue_head; k != battle().action_queue_tail && ids.size() < 13; k = (k + 1) % 13)
      ids.push_back(battle().action_queue[k] != 0 ? guest_ptr<BTLACT>(battle().action_queue[k])->id : -1);
    return ids;
  }
  SoundCtrlClass& sound() { return game().sound_ctrl; }

  KelObjCtrl objects_[kBattlers] = {};
};

// Action 18 plays the turn's action on top of itself, and once that has
// ended it is replaced by a fresh entry of action 17.
TEST_F(EnemyActionsTest, ATurnPlaysItsActionAndEndsAsAction17) {
  enemy(6);
  battle().enemy_action_mode = kStill;
  start(6, kEnemyTurn);
  EXPECT_TRUE(step());
  ASSERT_EQ(act(6).action_index, 1);
  EXPECT_EQ(top(6).action, kStill);
  EXPECT_EQ(action_step(act(6).action_stack[0]), 1);
  EXPECT_TRUE(step());  // the turn's action ends
  ASSERT_EQ(act(6).action_index, 0);
  EXPECT_EQ(top(6).action, kEnemyTurn);
  EXPECT_TRUE(step());
  EXPECT_TRUE(in_table(6));
  EXPECT_EQ(act(6).action_index, 0);
  EXPECT_EQ(top(6).action, kTurnEnd);
  EXPECT_EQ(action_step(top(6)), 0);
}

// Step 1 on a battler out of the acting table leaves its entry.
TEST_F(EnemyActionsTest, TheTurnEndLeavesABattlerNoLongerActing) {
  enemy(7);
  act(7).action_index = 0;
  act(7).action_stack[0].action = kEnemyTurn;
  action_step(act(7).action_stack[0]) = 1;
  action_work(act(7).action_stack[0], 2) = 5;
  run(BattleClass_EneActionStart, 7);
  EXPECT_EQ(top(7).action, kEnemyTurn);
  EXPECT_EQ(action_step(top(7)), 1);
  EXPECT_EQ(action_work(top(7), 2), 5);
  // An unknown step does nothing.
  action_step(top(7)) = 7;
  battle().enemy_action_mode = kStill;
  run(BattleClass_EneActionStart, 7);
  EXPECT_EQ(act(7).action_index, 0);
  EXPECT_EQ(action_step(top(7)), 7);
}

struct FlickerCase {
  std::string what;
  std::array<int32_t, 4> start;  // period, countdown, phase, form offset
  std::array<int32_t, 2> steps;  // phase and form increments
  int32_t value_a;
  int32_t sound;
  // Per call: the step after it, and the animation the object shows
  // (0 none copied yet).
  std::vector<std::pair<int32_t, int32_t>> calls;
};

class EnemyTransformTest : public EnemyActionsTest, public ::testing::WithParamInterface<FlickerCase> {};

TEST_P(EnemyTransformTest, FlipsTheFormsUntilThePeriodRunsOut) {
  const FlickerCase& c = GetParam();
  image().write(kTransformStart, c.start);
  image().write(kTransformSteps, c.steps);
  enemy(8);
  act(8).anim[0].anime_id = 11;
  act(8).anim[1].anime_id = 22;
  act(8).transform_kind = 0;
  act(8).enemy_kind_bits = c.value_a;  // valueA
  start(8, kKeep);
  for (size_t k = 0; k < c.calls.size(); ++k) {
    run(BattleClass_EneActionTransform, 8);
    EXPECT_EQ(action_step(top(8)), c.calls[k].first) << c.what << " call " << k;
    EXPECT_EQ(objects_[8].anime.anime_id, c.calls[k].second) << c.what << " call " << k;
  }
  EXPECT_EQ(sound().request[2], 1) << c.what;
  EXPECT_EQ(sound().id[2], c.sound) << c.what;
  EXPECT_EQ(act(8).transform_kind, 0) << c.what;  // the other form stays only at step 100
}

INSTANTIATE_TEST_SUITE_P(Cases, EnemyTransformTest,
                         ::testing::Values(
                             // Period and phase 0: the first flip ends the flicker; countdown 0
                             // flips in the starting call.
                             FlickerCase{"period0", {0, 0, 0, 1}, {-1, 1}, 0, 45, {{100, 22}}},
                             // A countdown of 2 waits two calls; phase 1 restarts it from P.
                             FlickerCase{
                                 "countdown2",
                                 {1, 2, 1, 1},
                                 {-1, 1},
                                 3,
                                 95,
                                 {{1, 0}, {1, 0}, {1, 22}, {1, 22}, {1, 11}, {1, 22}, {1, 11}, {1, 22}, {100, 11}}}),
                         [](const auto& i) { return i.param.what; });

// Step 100: the shown form's palette slot reset and disposed, the form
// toggled with its animation, the action ended.
TEST_F(EnemyActionsTest, TheTransformationEndsInTheOtherForm) {
  enemy(6);
  act(6).anim[0].spare_word = 11;  // the idle animation replaces the id
  act(6).anim[1].spare_word = 22;
  act(6).transform_kind = 1;
  start(6, kKeep);
  action_step(top(6)) = 100;
  const int slot = 9 + 2 * 6 + 1;
  for (int s : {slot, slot - 1}) {
    game().palette_ctrl.slot[s].event_kind = 2;
    game().palette_ctrl.slot[s].length = 8;
  }
  run(BattleClass_EneActionTransform, 6);
  EXPECT_EQ(game().palette_ctrl.slot[slot].event_kind, 0);
  EXPECT_EQ(game().palette_ctrl.slot[slot].length, 0);
  EXPECT_EQ(game().palette_ctrl.slot[slot - 1].event_kind, 2);
  EXPECT_EQ(act(6).transform_kind, 0);
  EXPECT_EQ(objects_[6].anime.spare_word, 11u);
  EXPECT_FALSE(in_table(6));
}

// The return: shown in step 1, alive only in step 2.
TEST_F(EnemyActionsTest, AReturningEnemyIsShownBeforeItsDeathBitClears) {
  enemy(9);
  act(9).status[0] = 0x80;
  objects_[9].anime.visible = false;
  battle().wait_count = 5;
  start(9, kKeep);
  run(BattleClass_EneActionReturn, 9);
  EXPECT_EQ(action_step(top(9)), 1);
  EXPECT_FALSE(visible(9));
  run(BattleClass_EneActionReturn, 9);
  EXPECT_TRUE(visible(9));
  EXPECT_EQ(act(9).status[0], 0x80u);
  EXPECT_EQ(battle().wait_count, 20);
  EXPECT_NE(battle().wait_flags & 2u, 0u);
  EXPECT_EQ(action_step(top(9)), 2);
  run(BattleClass_EneActionReturn, 9);
  EXPECT_EQ(act(9).status[0], 0u);
  EXPECT_FALSE(in_table(9));
}

// The swap with act (battler 5, group 0): 6 dead of its group stays dead, 7
// living of the other group stays in, 8 dead of the other group comes in.
TEST_F(EnemyActionsTest, TheSwapExchangesTheLivingGroupForTheDeadOne) {
  image().write(kSwapStart, std::array<int32_t, 4>{1, 0, 1, 1});  // step, period, countdown, phase
  for (int i = 5; i <= 8; ++i) {
    enemy(i);
    act(i).max_hp = 80;
    act(i).hp = 80;
    objects_[i].anime.visible = true;
  }
  act(6).status[0] = act(8).status[0] = 0x80;
  act(6).hp = act(8).hp = 0;
  act(7).status[2] = act(8).status[2] = 1u << 26;
  objects_[6].anime.visible = objects_[8].anime.visible = false;
  battle().enemies_alive = 2;
  start(5, kKeep);
  const std::array<bool, 4> shown{true, false, true, false}, flipped{false, false, true, true};
  // Per call: the step after it and whether the switching enemies show
  // flipped: the countdown of 1 waits a call, the phase of 1 gives two flips.
  const std::array<std::pair<int32_t, bool>, 4> calls{{{1, false}, {1, false}, {1, true}, {100, false}}};
  for (size_t k = 0; k < calls.size(); ++k) {
    run(BattleClass_EneActionSwap, 5);
    EXPECT_EQ(action_step(top(5)), calls[k].first) << k;
    for (int i = 5; i <= 8; ++i) EXPECT_EQ(visible(i), (calls[k].second ? flipped : shown)[i - 5]) << k << " " << i;
  }
  start(8, kKeep);
  // Commands and gauges: the switching enemies lose theirs, 7 keeps its own.
  for (int i : {5, 7, 8}) {
    call(BattleClass_AddCommandQueue, {self(), act_addr(i)});
    act(i).command[0] = 7;
    act(i).target = 3;
    act(i).atb_count = 99;
  }
  run(BattleClass_EneActionSwap, 5);
  EXPECT_EQ(queued(), std::vector<int>{7});
  for (int i : {5, 8}) {
    EXPECT_EQ(act(i).command[0], 0) << i;
    EXPECT_EQ(act(i).target, -1) << i;
    EXPECT_EQ(act(i).atb_count, 0) << i;
  }
  EXPECT_EQ(act(7).command[0], 7);
  EXPECT_EQ(act(7).target, 3);
  EXPECT_EQ(act(7).atb_count, 99);
  EXPECT_FALSE(in_table(5));
  EXPECT_FALSE(in_table(8));
  EXPECT_EQ(battle().enemies_alive, 2);
  EXPECT_EQ(act(5).hp, 0);
  EXPECT_EQ(act(5).status[0] & 0x80u, 0x80u);
  EXPECT_FALSE(visible(5));
  EXPECT_EQ(act(8).hp, 80);
  EXPECT_EQ(act(8).status[0] & 0x80u, 0u);
  EXPECT_TRUE(visible(8));
  EXPECT_EQ(act(6).status[0] & 0x80u, 0x80u);
  EXPECT_FALSE(visible(6));
  EXPECT_EQ(act(7).hp, 80);
  EXPECT_TRUE(visible(7));
  EXPECT_NE(battle().state_flags & 0x4000u, 0u);
}

// No switching enemy (act itself dead): only the flag.
TEST_F(EnemyActionsTest, ASwapWithoutSwitchingEnemiesOnlySetsTheFlag) {
  enemy(5);
  act(5).status[0] = 0x80;
  objects_[5].anime.visible = true;
  battle().enemies_alive = 3;
  start(5, kKeep);
  action_step(top(5)) = 100;
  run(BattleClass_EneActionSwap, 5);
  EXPECT_TRUE(in_table(5));
  EXPECT_TRUE(visible(5));
  EXPECT_EQ(battle().enemies_alive, 3);
  EXPECT_EQ(battle().state_flags, 0x4000u);
}

}  // namespace

// The action dispatcher through the library's action table: the serial gate
// between acting battlers, an action handed to a battler of a later slot
// within the pass, held actions, a battler waiting for another, a
// battler no longer in use, the inline handlers' effects on the battle and
// the battlers, an action id past the table and a push past the stack.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/battle/action_stack_fixture.h"
#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_messages.h"
#include "game/engine/scene/obj_ctrl.h"

namespace {

constexpr uint64_t kActionTable = 0x318396, kMessageConstant = 0x6f730;

// Action ids of the test's table and the handler entries they select: never
// the id itself.
enum : int32_t {
  kStill = 3,            // entry 0
  kKeep = 4,             // entry 20: the entry stays
  kStandby = 5,          // entry 58
  kRowChange = 6,        // entry 79
  kRowMessage = 7,       // entry 129
  kEscape = 8,           // entry 193
  kRemove = 9,           // entry 249
  kChainExplosion = 10,  // entry 284 (only where a test writes it)
};

class ActionDispatcherTest : public ActionStackTest {
 protected:
  void SetUp() override {
    ActionStackTest::SetUp();
    std::array<uint16_t, 34> table{};
    table.fill(20);
    table[kStill] = 0;
    table[kStandby] = 58;
    table[kRowChange] = 79;
    table[kRowMessage] = 129;
    table[kEscape] = 193;
    table[kRemove] = 249;
    image().write(kActionTable, table);
    image().write(kMessageConstant, std::array<int32_t, 2>{-1, 61});
    for (int32_t& e : battle().acting) e = -1;
    battle().action_sequence = -1;
    battle().message_time_unit = 24;
  }
  // Battler i in use (side by its record) with its object.
  void ready(int i) {
    act(i).in_use = 1;
    act(i).side = i < 5 ? 0 : 1;
    act(i).object = guest_addr(&objects_[i]);
  }
  // Battler i ready, started on `action`.
  void acting(int i, int32_t action) {
    ready(i);
    call(BattleClass_SetStartAction, {self(), act_addr(i), w(action), 1});
  }
  void push(int i, int32_t action) { call(BattleClass_SetPlayAction, {self(), act_addr(i), w(action)}); }
  uint64_t& waits_for(int i) {
    return *reinterpret_cast<uint64_t*>(reinterpret_cast<uint8_t*>(&act(i)) + kBtlWaitForBattler);
  }
  TopMessageWork& top_message() { return *top_message_of(self()); }

  KelObjCtrl objects_[kBattlers] = {};
};

// The newer entry runs alone; once its battler's stack is empty the serial
// falls to the older one, which goes on at the step it had reached.
TEST_F(ActionDispatcherTest, TheNewestEntryRunsAloneAndTheOlderResumesAtItsStep) {
  acting(2, kKeep);
  top(2).param = 3;  // the step it stands at
  acting(6, kStill);
  EXPECT_TRUE(step());
  EXPECT_FALSE(in_table(6));
  EXPECT_EQ(objects_[6].anime.anime_id, 1);
  EXPECT_EQ(top(2).param, 3);
  EXPECT_EQ(battle().action_exec_work, 0u);
  const int32_t older = top(2).sequence;
  EXPECT_TRUE(step());
  EXPECT_EQ(battle().action_sequence, older);
  EXPECT_TRUE(in_table(2));
  EXPECT_EQ(top(2).param, 3);
  EXPECT_EQ(top(2).action, kKeep);
}

// A push on the battler in the earlier slot raises the gate within the
// pass: the battler of the later slot, older now, waits.
TEST_F(ActionDispatcherTest, ARestartRaisesTheGateForTheLaterSlotsOfThePass) {
  acting(1, kEscape);
  acting(3, kStill);
  battle().action_sequence = top(1).sequence;  // both at the gate
  top(3).sequence = top(1).sequence;
  EXPECT_TRUE(call(BattleClass_ChrActionExec, {self()}) & 0xff);
  EXPECT_EQ(top(1).action, 24);
  EXPECT_TRUE(in_table(3));
  EXPECT_EQ(top(3).action, kStill);
  EXPECT_EQ(objects_[3].anime.anime_id, 0);
}

struct GateCase {
  std::string what;
  int32_t held_count;
  uint8_t held2, held7;
  int wait_for;  // battler 2 waits for it, -1 none
  bool other_acting;
  bool stepped2, stepped7, result;
  bool wait_cleared;
};

// Battlers 2 and 7 at the gate on the still handler (stepped: popped).
TEST_F(ActionDispatcherTest, HeldActionsAndWaitsDecideWhoIsStepped) {
  const std::vector<GateCase> cases = {
      {"both", 0, 0, 0, -1, false, true, true, true, false},
      {"only the held battler", 1, 0, 1, -1, false, false, true, true, false},
      {"a held battler alone is not enough when none is counted", 0, 1, 0, -1, false, true, true, true, false},
      {"waiting for an acting battler", 0, 0, 0, 9, true, false, true, true, false},
      {"the awaited battler done: the wait is dropped", 0, 0, 0, 9, false, true, true, true, true},
      {"nobody stepped", 1, 0, 0, -1, false, false, false, false, false},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < kBattlers; ++i) reset(i);
    for (int32_t& e : battle().acting) e = -1;
    battle().action_start_word = 0;
    acting(2, kStill);
    acting(7, kStill);
    top(2).sequence = top(7).sequence = battle().action_sequence;
    battle().acting_count = c.held_count;
    act(2).action_reset = c.held2;
    act(7).action_reset = c.held7;
    waits_for(2) = c.wait_for >= 0 ? act_addr(c.wait_for) : 0;
    if (c.wait_for >= 0) act(c.wait_for).action_busy = c.other_acting ? 1 : 0;
    EXPECT_EQ((call(BattleClass_ChrActionExec, {self()}) & 0xff) != 0, c.result);
    EXPECT_EQ(!in_table(2), c.stepped2);
    EXPECT_EQ(!in_table(7), c.stepped7);
    if (c.wait_for >= 0) {
      EXPECT_EQ(waits_for(2) == 0, c.wait_cleared);
    }
  }
}

struct HandOverCase {
  std::string what;
  bool receiver_first;  // the receiver holds the earlier slot of the table
  bool receiver_busy;   // it acts already with two entries: action 33 is pushed
  bool same_pass;       // the pass of the hand-over steps it
};

// Enemy 5's chain explosion (action 32 still, then the hand-over) passes
// action 33 (still: animation 1, popped) to enemy 8, the first other enemy
// in use; the receiver's older entries wait for the chain. The hand-over's
// pass steps the receiver when its slot comes later in that pass, the next
// pass when it came earlier.
TEST_F(ActionDispatcherTest, AHandOverToALaterSlotIsSteppedInTheSamePass) {
  image().write<uint16_t>(kActionTable + 2 * kChainExplosion, 284);
  image().write<uint16_t>(kActionTable + 2 * 32, 0);
  image().write<uint16_t>(kActionTable + 2 * 33, 0);
  const std::vector<HandOverCase> cases = {
      {"started in a later slot", false, false, true},
      {"pushed in a later slot", false, true, true},
      {"pushed in an earlier slot", true, true, false},
  };
  for (const HandOverCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < kBattlers; ++i) reset(i);
    for (int32_t& e : battle().acting) e = -1;
    battle().action_start_word = 0;
    battle().acting_count = 0;
    objects_[8] = KelObjCtrl{};
    auto busy = [&] {
      acting(8, kKeep);
      push(8, kKeep);
    };
    if (c.receiver_first) busy();
    acting(5, kChainExplosion);
    if (!c.receiver_first && c.receiver_busy) busy();
    ready(8);
    for (BtlActionEntry& e : act(8).action_stack) e.sequence = top(5).sequence - 1;
    ASSERT_EQ(in_table(8), c.receiver_busy);

    EXPECT_TRUE(step());
    EXPECT_EQ(top(5).action, 32);
    EXPECT_TRUE(step());  // action 32 ends
    EXPECT_EQ(top(5).action, kChainExplosion);
    EXPECT_EQ(objects_[8].anime.anime_id, 0);
    EXPECT_TRUE(step());  // the hand-over
    EXPECT_FALSE(in_table(5));
    if (!c.same_pass) {
      EXPECT_EQ(objects_[8].anime.anime_id, 0);
      EXPECT_EQ(top(8).action, 33);
      EXPECT_TRUE(step());
    }
    EXPECT_EQ(objects_[8].anime.anime_id, 1);
    EXPECT_EQ(in_table(8), c.receiver_busy);
    if (c.receiver_busy) {
      EXPECT_EQ(act(8).action_index, 1);
      EXPECT_EQ(top(8).action, kKeep);
    }
  }
}

TEST_F(ActionDispatcherTest, ABattlerNoLongerInUseIsPoppedUntilItLeaves) {
  acting(4, kKeep);
  push(4, kKeep);
  act(4).in_use = 0;
  EXPECT_FALSE(step());
  EXPECT_TRUE(in_table(4));
  EXPECT_EQ(act(4).action_index, 0);
  EXPECT_FALSE(step());
  EXPECT_FALSE(in_table(4));
  EXPECT_EQ(battle().action_start_word, 0);
  EXPECT_FALSE(call(BattleClass_ChrActionExec, {self()}) & 0xff);
}

// Ids come from data: one past the table is ended, not left to hold the
// battle.
TEST_F(ActionDispatcherTest, AnIdPastTheTableIsEnded) {
  for (int32_t id : {40, 34, -1}) {
    SCOPED_TRACE(id);
    acting(5, id);
    EXPECT_TRUE(step());
    EXPECT_FALSE(in_table(5));
    EXPECT_EQ(act(5).action_busy, 0);
  }
}

TEST_F(ActionDispatcherTest, ANinthPushIsRefusedAndThePusherGoesOn) {
  acting(3, kKeep);
  for (int k = 1; k < kBtlActionDepth; ++k) push(3, kKeep);
  ASSERT_EQ(act(3).action_index, 7);
  const int32_t serial = battle().action_sequence;
  push(3, kStill);
  EXPECT_EQ(act(3).action_index, 7);
  EXPECT_EQ(top(3).action, kKeep);
  EXPECT_EQ(battle().action_sequence, serial);
  EXPECT_TRUE(step());
  EXPECT_TRUE(in_table(3));
}

TEST_F(ActionDispatcherTest, TheStillHandlerHoldsTwoFramesAtLeast) {
  for (int32_t before : {0, 7}) {
    SCOPED_TRACE(before);
    battle().wait_count = before;
    battle().wait_flags = 0;
    acting(1, kStill);
    EXPECT_TRUE(step());
    EXPECT_EQ(battle().wait_count, before > 2 ? before : 2);
    EXPECT_EQ(battle().wait_flags & 0x2, 0x2u);
    EXPECT_EQ(st(1, 2) & 0x100000, 0x100000u);
    EXPECT_EQ(objects_[1].anime.anime_id, 1);
    EXPECT_FALSE(in_table(1));
  }
}

// The row change waits while the battler cannot move and happens on the
// first step after.
TEST_F(ActionDispatcherTest, TheRowChangeWaitsForTheBlockingStatuses) {
  struct Case {
    std::string what;
    int word;
    uint32_t bits;
  };
  const std::vector<Case> cases = {
      {"petrified", 1, 0x40},         {"down", 1, 0x80},
      {"word 1 bit 0x400", 1, 0x400}, {"word 2 bit 0x400", 2, 0x400},
      {"word 2 bit 0x800", 2, 0x800}, {"word 2 bit 0x20000", 2, 0x20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset(2);
    act(2).row = 0;
    objects_[2].position = {0.0f, 0.0f, 0.0f};
    acting(2, kRowChange);
    st(2, c.word) |= c.bits;
    battle().wait_flags = 0;
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(step());
    EXPECT_EQ(act(2).row, 0);
    EXPECT_TRUE(in_table(2));
    EXPECT_EQ(battle().wait_flags & 0x4, 0u);
    st(2, c.word) &= ~c.bits;
    EXPECT_TRUE(step());
    EXPECT_EQ(act(2).row, 1);
    EXPECT_EQ(act(2).base_x, 412 + 12 * 2);
    EXPECT_EQ(objects_[2].base_position.x, 436.0f);
    EXPECT_EQ(objects_[2].move_frames, 3);
    EXPECT_EQ(battle().wait_flags & 0x4, 0x4u);
    EXPECT_FALSE(in_table(2));
  }
}

// The messages of entries 129 and 193: the text, 40 frames at the message
// speed, the library's icon word and the message hold; 193 then restarts
// the battler on 24, or 25 with bit 0x4 of valueA.
TEST_F(ActionDispatcherTest, TheFortyFrameMessages) {
  struct Case {
    std::string what;
    int32_t action, value_a, speed;
    std::string text;
    int32_t timer;
    int32_t next;  // the battler's action after, -1 gone from the table
  };
  const std::vector<Case> cases = {
      {"row change refused", kRowMessage, 0, 24, "m268", 60, -1},
      {"escape", kEscape, 0, 24, "m270", 60, 24},
      {"escape, bit 0x4", kEscape, 0x4, 24, "m270", 60, 25},
      {"a slow speed of 0 still shows one frame", kRowMessage, 0, 0, "m268", 1, -1},
      {"speed 5: 40 x 5 / 16", kEscape, 0x3, 5, "m270", 12, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset(4);
    top_message() = TopMessageWork{};
    battle().wait_flags = 0;
    battle().message_time_unit = c.speed;
    acting(4, c.action);
    guest_write<int32_t>(act_addr(4) + kBtlValueA, c.value_a);
    const int32_t serial = battle().action_sequence;
    EXPECT_TRUE(step());
    EXPECT_EQ(top_message().active, 1);
    EXPECT_EQ(std::string(top_message().text), c.text);
    EXPECT_EQ(top_message().timer, c.timer);
    EXPECT_EQ(top_message().icon, 61);
    EXPECT_EQ(battle().wait_flags & 0x100, 0x100u);
    if (c.next < 0) {
      EXPECT_FALSE(in_table(4));
    } else {
      EXPECT_EQ(top(4).action, c.next);
      EXPECT_EQ(act(4).action_index, 0);
      EXPECT_EQ(top(4).sequence, serial + 1);
    }
  }
}

TEST_F(ActionDispatcherTest, TheStandbyHandlerRestartsTheGauge) {
  acting(1, kStandby);
  act(1).wait_anim = 7;
  act(1).atb_count = 55;
  EXPECT_TRUE(step());
  EXPECT_FALSE(in_table(1));
  EXPECT_EQ(act(1).wait_anim, 0);
  EXPECT_EQ(act(1).atb_count, 0);
  EXPECT_GE(act(1).atb_wait, 1);
}

// The removal of an enemy: popped, its rewards added, the removed bit and
// the death animation or its animation stopped; a party member only popped.
TEST_F(ActionDispatcherTest, TheRemovalHandler) {
  struct Case {
    std::string what;
    int who;
    uint8_t chara_model;
    int32_t anime;
    bool playing;
    uint32_t removed;
    int32_t exp;
  };
  const std::vector<Case> cases = {
      {"an enemy without a model stops", 6, 0, 5, false, 0x80, 30},
      {"an enemy with a character model plays animation 9", 6, 1, 9, true, 0x80, 30},
      {"a party member", 1, 0, 5, true, 0, 0},
  };
  enemies_[0].param4 = 30;
  game().exp_rate = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset(c.who);
    battle().exp_won = 0;
    act(c.who).unit_no = 0;
    act(c.who).flags[kBtlCharaModel] = c.chara_model;
    objects_[c.who].anime.anime_id = 5;
    objects_[c.who].anime.playing = true;
    acting(c.who, kRemove);
    EXPECT_TRUE(step());
    EXPECT_FALSE(in_table(c.who));
    EXPECT_EQ(objects_[c.who].anime.anime_id, c.anime);
    EXPECT_EQ(objects_[c.who].anime.playing, c.playing);
    EXPECT_EQ(st(c.who, 1) & 0x80, c.removed);
    EXPECT_EQ(battle().exp_won, c.exp);
  }
}

// A table entry that names no handler stops the program.
TEST_F(ActionDispatcherTest, ATableEntryThatIsNoHandlerStops) {
  image().write<uint16_t>(kActionTable + 2 * 12, 21);
  acting(2, 12);
  EXPECT_EXIT(step(), ::testing::ExitedWithCode(1), "FATAL");
}

TEST_F(ActionDispatcherTest, NothingActing) {
  EXPECT_FALSE(call(BattleClass_ChrActionExec, {self()}) & 0xff);
  // A count below 1 steps nothing, whatever the table holds.
  acting(2, kStill);
  battle().action_start_word = 0;
  EXPECT_FALSE(call(BattleClass_ChrActionExec, {self()}) & 0xff);
  EXPECT_TRUE(in_table(2));
}

}  // namespace

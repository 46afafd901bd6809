// A battler's action stack and the acting table: starting, pushing and
// popping actions, observed in the battler records and the battle object.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/battle/battle_actions.guest.h"
#include "support/battle_fixture.h"

namespace {

// Runs the four stack calls directly, without the dispatcher, so the actions used here are just
// numbers and no handler runs.
class BattleActions : public BattleTest {
 protected:
  // Leaves keep at false unless asked, which is the form that turns the status icon off.
  void start(int i, int32_t action, bool keep = false) {
    call(BattleClass_SetStartAction, {self(), act_addr(i), static_cast<uint32_t>(action), keep ? 1u : 0u});
  }
  void push(int i, int32_t action) {
    call(BattleClass_SetPlayAction, {self(), act_addr(i), static_cast<uint32_t>(action)});
  }
  void reset(int i) { call(BattleClass_ResetAction, {self(), act_addr(i)}); }
  void reset_chr(int i) { call(BattleClass_ResetChrAction, {self(), act_addr(i)}); }
  // Looks the battler up by its id, as a table position says nothing about which battler holds it.
  // -1 means it is not acting.
  int entry_of(int i) {
    for (int k = 0; k < kBattlers; ++k)
      if (battle().acting[k] == i) return k;
    return -1;
  }
};

// Each case sets the battle up, runs, and states the table entry, the count
// of entries, the stack index, the acting byte and the status icon after.
TEST_F(BattleActions, StartPushAndPopAgainstTheActingTable) {
  struct Case {
    std::string what;
    std::function<void()> run;
    int battler;
    // An entry of -1 means outside the table, and an index of -1 an empty stack. The two differ
    // after ResetChrAction, which empties the stack and leaves the battler in the table.
    int entry, count, index;
    int busy, icon_shown;
    int32_t top_action;
  };
  const std::vector<Case> cases = {
      {"start on a battler already in the table keeps its entry and the count",
       [this] {
         // Battler 2 is placed in entry 4 by hand. The count of 3 must stay, because restarting a
         // battler claims no new entry.
         battle().acting[4] = 2;
         battle().action_start_word = 3;
         start(2, 6);
       },
       2, 4, 3, 0, 1, 0, 6},
      {"start takes the first free entry and counts it",
       [this] {
         battle().acting[0] = 7;
         battle().action_start_word = 1;
         start(3, 9);
       },
       3, 1, 2, 0, 1, 0, 9},
      {"start keeping the display leaves the icon on", [this] { start(3, 9, true); }, 3, 0, 1, 0, 1, 1, 9},
      {"push on a battler outside the table starts it, the icon off", [this] { push(1, 7); }, 1, 0, 1, 0, 1, 0, 7},
      {"push on an acting battler adds an entry",
       [this] {
         start(1, 7, true);
         push(1, 8);
       },
       1, 0, 1, 1, 1, 1, 8},
      {"reset outside the table leaves the stack",
       [this] {
         // The stack is filled without a table entry, so that a reset that popped anyway would
         // show.
         act(5).action_stack[0].action = 5;
         act(5).action_busy = 1;
         reset(5);
       },
       5, -1, 0, 0, 1, 1, 5},
      {"reset with two entries and the battler acting pops one and stays",
       [this] {
         start(6, 3, true);
         push(6, 4);
         reset(6);
       },
       6, 0, 1, 0, 1, 1, 3},
      {"reset of the last entry leaves the table",
       [this] {
         start(6, 3, true);
         reset(6);
       },
       6, -1, 0, -1, 0, 1, 0},
      {"a popped battler stays in the table",
       [this] {
         start(6, 3, true);
         reset_chr(6);
       },
       6, 0, 1, -1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_battle();
    // The icon starts on for all, so a start that hides it can be told from one that keeps it.
    for (int i = 0; i < kBattlers; ++i) act(i).shown = 1;
    c.run();
    const BTLACT& b = act(c.battler);
    EXPECT_EQ(entry_of(c.battler), c.entry);
    EXPECT_EQ(battle().action_start_word, c.count);
    EXPECT_EQ(b.action_index, c.index);
    EXPECT_EQ(b.action_busy, c.busy);
    EXPECT_EQ(b.shown, c.icon_shown);
    // With an empty stack the check reads entry 0, which the pop has zeroed, so the expected
    // action is 0.
    EXPECT_EQ(b.action_stack[c.index < 0 ? 0 : c.index].action, c.top_action);
  }
}

// The counter belongs to the battle, not to a battler: it starts at -1, so battler 0 gets 0, and
// battler 7 gets 1 for its start and 2 for its push.
TEST_F(BattleActions, EveryStartedOrPushedActionTakesTheNextSequenceNumber) {
  start(0, 1);
  start(7, 2);
  push(7, 3);
  EXPECT_EQ(act(0).action_stack[0].sequence, 0);
  EXPECT_EQ(act(7).action_stack[0].sequence, 1);
  EXPECT_EQ(act(7).action_stack[1].sequence, 2);
  EXPECT_EQ(battle().action_sequence, 2);
  EXPECT_EQ(battle().wait_flags & 8u, 8u);
  EXPECT_EQ(battle().acting[0], 0);
  EXPECT_EQ(battle().acting[1], 7);
}

TEST_F(BattleActions, AStartResetsTheStackToOneZeroedEntry) {
  // Fakes a battler four actions deep with leftovers in entry 0. A start has to drop the depth and
  // clear what the old action left.
  act(2).action_index = 4;
  act(2).action_stack[0].param = 55;
  act(2).action_stack[0].state[3] = 9;
  start(2, 12);
  EXPECT_EQ(act(2).action_index, 0);
  EXPECT_EQ(act(2).action_stack[0].param, 0);
  EXPECT_EQ(act(2).action_stack[0].state[3], 0);
}

TEST_F(BattleActions, ANinthPushIsIgnored) {
  start(4, 1);
  // The start fills entry 0 and the seven pushes entries 1 to 7 with actions 20 to 26, so the
  // stack is full and its top is 26.
  for (int k = 0; k < 7; ++k) push(4, 20 + k);
  ASSERT_EQ(act(4).action_index, 7);
  const int32_t counter = battle().action_sequence;
  push(4, 99);
  EXPECT_EQ(act(4).action_index, 7);
  EXPECT_EQ(act(4).action_stack[7].action, 26);
  EXPECT_EQ(battle().action_sequence, counter);
  // The record after the stack is untouched.
  EXPECT_EQ(act(4).action_work[0], 0);
}

TEST_F(BattleActions, AFullTableStartsNothing) {
  // The ids 20 to 32 match no battler, so battler 3 is not found and no entry is free.
  for (int k = 0; k < kBattlers; ++k) battle().acting[k] = 20 + k;
  battle().action_start_word = 13;
  act(3).shown = 1;
  start(3, 5);
  EXPECT_EQ(entry_of(3), -1);
  EXPECT_EQ(battle().action_start_word, 13);
  EXPECT_EQ(act(3).action_busy, 0);
  EXPECT_EQ(battle().action_sequence, -1);
  EXPECT_EQ(act(3).shown, 1);
}

TEST_F(BattleActions, TheLastPopUncountsACountedBattler) {
  start(1, 2);
  // Marks the battler as one of the two in acting_count. The push then makes the stack two deep,
  // so the first pop must leave the count alone and only the second brings it down to 1.
  act(1).action_reset = 1;
  battle().acting_count = 2;
  push(1, 3);
  reset_chr(1);
  EXPECT_EQ(act(1).action_reset, 1);
  EXPECT_EQ(battle().acting_count, 2);
  reset_chr(1);
  EXPECT_EQ(act(1).action_reset, 0);
  EXPECT_EQ(act(1).action_busy, 0);
  EXPECT_EQ(battle().acting_count, 1);
}

// Action 10 by a party battler wearing an item with flag 0x8000 marks the
// battle; the battler's leaving the table clears the mark.
TEST_F(BattleActions, TheAttackOfACounterWearerMarksTheBattleUntilItEnds) {
  MEMBER_STATUS& m = player(0, 3);
  m.equip[2] = 12;
  game().items[12].equip_flags = 0x8000;
  // The same wearer starts another action first, which shows that the item alone does not set the
  // mark.
  start(0, 9);
  EXPECT_EQ(battle().action_word & 0x10000u, 0u);
  start(0, 10);
  EXPECT_EQ(battle().action_word & 0x10000u, 0x10000u);
  // The second start had replaced the first, so the stack holds one action and a single reset
  // takes the battler out of the table.
  reset(0);
  EXPECT_EQ(battle().action_word & 0x10000u, 0u);
}

}  // namespace

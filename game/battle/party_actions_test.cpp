// The short action machines driven by the dispatcher through the library's
// action table: the walk back to the base (forward x, the controller look's
// point, a battler already there), the common end of an action with its
// result requests, the scan's HP and weakness messages, and the protector's
// jump in front of the covered ally and back.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "game/battle/action_stack_fixture.h"
#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_messages.h"
#include "game/battle/battler_moves.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/guest_hooks.h"

namespace {

// Runs the real dispatcher over an action table in which four test ids lead to the four machines,
// and checks positions, wait bits, messages and the acting table after single steps. The base
// fixture gives all battlers an object and an id; `acting` starts an action and `step` advances
// it. Two derived fixtures add a hit scan target (battler 6) and a cover trio (protector 1,
// protected 2, attacker 7). Wait bits are cleared between steps so that a bit seen afterwards
// comes from the step just run.
constexpr uint64_t kActionTable = 0x318396;
constexpr uint64_t kUnscannableText = 0x732dd, kHpFormat = 0x732e7;
constexpr uint32_t kForward = 0x400, kMirrored = 0x8000, kWaitMove = 0x4, kWaitResults = 0x8, kWaitTimed = 0x2;

// The test's action ids and the entries of the handlers they select.
enum : int32_t { kProtect = 13, kScan = 15, kMoveBase = 16, kEnd = 17 };

class PartyActionsTest : public ActionStackTest {
 protected:
  void SetUp() override {
    ActionStackTest::SetUp();
    std::array<uint16_t, 34> table{};
    // Ids outside the four tested ones share one entry, so just those four select a machine here.
    table.fill(20);
    table[kProtect] = 121;
    table[kScan] = 125;
    table[kMoveBase] = 173;
    table[kEnd] = 177;
    image().write(kActionTable, table);
    for (int32_t& e : battle().acting) e = -1;
    battle().action_sequence = -1;
    battle().message_time_unit = 16;
    for (int i = 0; i < kBattlers; ++i) {
      // The ids must match the indexes, because the forward x and the draw order are computed from
      // them.
      act(i).id = i;
      act(i).object = guest_addr(&objects_[i]);
    }
  }
  // Battlers 0 to 4 become party members and the rest enemies, which decides the return x, the
  // mirror bit and the draw order.
  void acting(int i, int32_t action) {
    act(i).in_use = 1;
    act(i).side = i < 5 ? 0 : 1;
    call(BattleClass_SetStartAction, {self(), act_addr(i), w(action), 1});
  }
  void place(int i, float x, float y) {
    objects_[i].position = {x, y, 0.0f};
    // Clears a move left by an earlier case, so a walk found later was started by the action under
    // test.
    objects_[i].moving = 0;
  }
  TopMessageWork& top_message() { return *top_message_of(self()); }
  static uint32_t w(int32_t v) { return static_cast<uint32_t>(v); }

  KelObjCtrl objects_[kBattlers] = {};
};

TEST_F(PartyActionsTest, MoveBaseWalksBackToTheBaseOrTheForwardPlace) {
  struct Case {
    const char* name;
    int who;
    uint32_t s0;
    float from_x;
    bool moves;
    float want_x;
    uint32_t want_s2;
  };
  // Party member 2 standing forward goes to 376 + 12 x 2 = 400 and is drawn mirrored. The enemy
  // has the same forward bit but still goes to its base x, and its mirror bit is not touched.
  const Case cases[] = {
      {"a party member to its base", 2, 0, 300.f, true, 424.f, 0},
      {"a party member standing forward", 2, kForward, 300.f, true, 400.f, kMirrored},
      {"an enemy to its base", 7, kForward, 100.f, true, 424.f, kMirrored},
      {"already at its base: ends in the first step", 2, 0, 424.f, false, 424.f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    act(c.who).base_x = 424;
    act(c.who).base_y = 200;
    act(c.who).status[0] = c.s0;
    // Set beforehand, so the party member returning to its base shows the bit being cleared.
    act(c.who).status[2] = kMirrored;
    place(c.who, c.from_x, 200.f);
    // 7 is neither of the two values the walk writes, so it shows whether the facing was changed.
    objects_[c.who].flip = 7;
    battle().wait_flags = 0;
    acting(c.who, kMoveBase);
    // Cleared again after the start, so the move bit can only come from the step.
    battle().wait_flags = 0;
    EXPECT_TRUE(step());
    const KelObjCtrl& o = objects_[c.who];
    EXPECT_EQ(o.base_position.x, c.want_x);
    EXPECT_EQ(o.base_position.y, 200.f);
    EXPECT_EQ(act(c.who).status[2] & kMirrored, c.want_s2);
    // The walk's facing (a monster keeps its own); not reset afterwards.
    if (c.moves) {
      // A party member walking right, as from 300 to 424, gets 1; the enemy keeps the 7.
      EXPECT_EQ(o.flip, c.who < 5 ? (c.from_x < c.want_x ? 1 : 0) : 7);
    }
    EXPECT_EQ(battle().wait_flags & kWaitMove, c.moves ? kWaitMove : 0u);
    // A battler already in place starts no move and leaves the table in its first step.
    EXPECT_EQ(in_table(c.who), c.moves);
    if (c.moves) {
      EXPECT_EQ(o.move_target.x, c.want_x);
      EXPECT_EQ(top(c.who).param, 1);
      EXPECT_TRUE(step());
      EXPECT_FALSE(in_table(c.who)) << "the second step ends it";
    }
  }
}

// The look's points get the forward x in their register and the machines
// take the x it leaves; with the switch off the x stays.
TEST_F(PartyActionsTest, TheControllerLookMovesTheReturnX) {
  // The hook is a lambda without captures, so what it saw has to be kept in statics.
  static uint64_t seen_site = 0, seen_x = 0;
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t site) {
    // The two machines carry the x in different registers, 9 for the walk to the base and 8 for
    // the end; other points are ignored.
    const int reg = site == 0x3a7904 ? 9 : site == 0x3a7b10 ? 8 : -1;
    if (reg < 0) return 0;
    seen_site = site;
    seen_x = c->x[reg];
    // Member 1's forward x is 376 + 12 = 388, so 418 as the move target proves that the changed
    // register was read back.
    c->x[reg] += 30;
    return 0;
  });
  for (int32_t action : {kMoveBase, kEnd}) {
    for (bool on : {true, false}) {
      SCOPED_TRACE(std::string(action == kMoveBase ? "move base" : "end") + (on ? " on" : " off"));
      guest_hook_switch_set(kHookSwitchCtrlUi, on);
      seen_site = seen_x = 0;
      act(1).status[0] = kForward;
      // The end action walks only with both flags set; the walk to the base does not read them.
      act(1).flags[4] = act(1).flags[5] = 1;
      place(1, 0.f, 0.f);
      acting(1, action);
      // Starts the end action at its walking step, so one step reaches the look's point in both
      // machines.
      if (action == kEnd) top(1).param = 2;
      step();
      EXPECT_EQ(seen_site, on ? (action == kMoveBase ? 0x3a7904u : 0x3a7b10u) : 0u);
      EXPECT_EQ(seen_x, on ? 388u : 0u);
      EXPECT_EQ(objects_[1].move_target.x, on ? 418.f : 388.f);
      // One step leaves the battler walking, so the action is ended by hand before the next round
      // starts another.
      call(BattleClass_ResetAction, {self(), act_addr(1)});
    }
  }
  // The hook and its switch outlive the test object, so both are put back for the tests that
  // follow.
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  guest_hook_install(GuestHook::kCtrlUi, nullptr);
}

// With a walk the action takes four steps; without one the third step goes on to the finish, so
// three are enough.
TEST_F(PartyActionsTest, EndRequestsTheResultsWalksBackAndReturnsToStandby) {
  for (bool moves : {true, false}) {
    SCOPED_TRACE(moves ? "walks back" : "no walk");
    act(5).in_use = act(6).in_use = 1;
    act(6).status[2] = 0x4;  // covered by battler 3
    battle().targets[0] = act_addr(5);
    battle().targets[1] = act_addr(6);
    battle().target_count = 2;
    battle().substitutes[1] = act_addr(3);
    battle().script_flags[1] = 0;
    act(0).base_x = 400;
    act(0).flags[4] = act(0).flags[5] = moves ? 1 : 0;
    place(0, 300.f, 0.f);
    // Raised by hand to show that the message lasts through the walk and goes out at the finish.
    top_message().active = 1;
    acting(0, kEnd);
    // The first round leaves these at 1, so they are cleared for the second round to prove
    // anything.
    battle().action_flags[0] = battle().action_flags[1] = 0;
    step();
    EXPECT_EQ(battle().work_count, 2);
    EXPECT_EQ(battle().work_targets[1], act_addr(3)) << "the protector in the covered target's place";
    EXPECT_EQ(battle().action_flags[0], 1);
    EXPECT_EQ(battle().action_flags[1], 1);
    battle().wait_flags = 0;
    step();
    EXPECT_EQ(battle().wait_flags & kWaitResults, kWaitResults);
    EXPECT_EQ(battle().action_flags[4], 1);
    EXPECT_EQ(battle().action_flags[5], 1);
    battle().wait_flags = 0;
    step();
    if (moves) {
      EXPECT_EQ(battle().wait_flags & kWaitMove, kWaitMove);
      EXPECT_TRUE(in_table(0));
      EXPECT_EQ(top_message().active, 1);
      step();
    }
    EXPECT_FALSE(in_table(0)) << "back in standby";
    EXPECT_EQ(top_message().active, 0);
  }
}

TEST_F(PartyActionsTest, EndWithTheScriptFlagLeavesTheCommitToTheScript) {
  battle().script_flags[1] = 1;
  acting(0, kEnd);
  // Two steps are needed, since the second is the one that would raise the flag.
  step();
  step();
  EXPECT_EQ(battle().action_flags[4], 0);
}

// Battler 6 is prepared as a target that was hit, with 37 of 90 HP, and is the single work target.
class ScanTest : public PartyActionsTest {
 protected:
  void SetUp() override {
    PartyActionsTest::SetUp();
    // Ten letters, two more than the scan copies, so the cut to eight is visible.
    put_text(kUnscannableText, "ABCDEFGHIJ");
    put_text(kHpFormat, "%d of %d");
    act(6).in_use = 1;
    act(6).side = 1;
    act(6).hp = 37;
    act(6).max_hp = 90;
    act(6).status[2] = 0x1;
    battle().work_targets[0] = act_addr(6);
    battle().work_count = 1;
  }
  std::string text() { return top_message().text; }
  void put_text(uint64_t at, const std::string& t) {
    // The loop runs to size() inclusive, so the terminating zero is written too.
    for (size_t k = 0; k <= t.size(); ++k) image().write<uint8_t>(at + k, static_cast<uint8_t>(t.c_str()[k]));
  }
};

TEST_F(ScanTest, ATargetNotHitShowsNothing) {
  act(6).status[2] = 0;
  acting(0, kScan);
  step();
  EXPECT_FALSE(in_table(0));
  EXPECT_EQ(top_message().active, 0);
  battle().work_count = 0;
  // The hit bit is put back, so the empty target list alone must end the second scan.
  act(6).status[2] = 0x1;
  acting(0, kScan);
  step();
  EXPECT_FALSE(in_table(0)) << "no target";
  EXPECT_EQ(top_message().active, 0);
}

TEST_F(ScanTest, HpThenEachWeaknessOneAStep) {
  act(6).element_weak = 0x101 | 0x200;  // bits 0 and 8; bit 9 is not reported
  acting(0, kScan);
  step();
  EXPECT_EQ(text(), "37 of 90");
  EXPECT_EQ(top_message().timer, 40);
  EXPECT_EQ(act(6).status[2] & 0x800, 0x800u) << "its result is not displayed";
  step();
  EXPECT_EQ(text(), "m272");
  step();
  EXPECT_EQ(text(), "m280");
  EXPECT_TRUE(in_table(0));
  // The step after the last weakness finds no further bit: it ends the action and leaves the old
  // message standing.
  step();
  EXPECT_FALSE(in_table(0));
  EXPECT_EQ(text(), "m280");
}

// Hidden HP does not stop the weakness step, which shows 271 and ends the action in one call.
TEST_F(ScanTest, NoWeaknessAndAnUnscannableTarget) {
  act(6).element_weak = 0;
  *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&act(6)) + kBtlValueA) = 1;
  acting(0, kScan);
  step();
  EXPECT_EQ(text(), "ABCDEFGH?");
  step();
  EXPECT_EQ(text(), "m271");
  EXPECT_FALSE(in_table(0));
}

// Rows and positions of protector and protected differ, so both the copying and the way back can
// be seen.
class ProtectionTest : public PartyActionsTest {
 protected:
  void SetUp() override {
    PartyActionsTest::SetUp();
    act(1).in_use = act(2).in_use = 1;
    act(1).row = 0;
    act(2).row = 1;
    objects_[1].base_position = objects_[1].position = {412.f, 150.f, 0.f};
    objects_[2].position = {436.f, 170.f, 0.f};
    objects_[1].priority = 3;
    act(7).in_use = 1;
    act(7).side = 1;
  }
  // The cover words are reached by byte offset, the same way the machine reads them.
  uint64_t& cover(int i, size_t at) { return *reinterpret_cast<uint64_t*>(reinterpret_cast<uint8_t*>(&act(i)) + at); }
};

// The attacker with a model takes two steps more, one held and one released, before the return.
TEST_F(ProtectionTest, TheProtectorJumpsInFrontAndBackHeldByACharacterAttacker) {
  for (bool model : {true, false}) {
    SCOPED_TRACE(model ? "an attacker with a model" : "a monster attacker");
    act(7).flags[kBtlCharaModel] = model ? 1 : 0;
    objects_[1].base_position = objects_[1].position = {412.f, 150.f, 0.f};
    act(1).row = 0;
    cover(1, kBtlCoverAttacker) = act_addr(7);
    cover(1, kBtlCoverProtected) = act_addr(2);
    // Step 0 only raises the count, so a value left from the first round would hide the one
    // expected here.
    battle().wait_count = 0;
    acting(1, kProtect);
    step();
    // 420 is the protected battler's x of 436 less the gap of 16; the y is taken unchanged.
    EXPECT_EQ(objects_[1].position.x, 420.f);
    EXPECT_EQ(objects_[1].position.y, 170.f);
    EXPECT_EQ(objects_[1].base_position.x, 420.f);
    EXPECT_EQ(act(1).row, 1);
    EXPECT_EQ(objects_[1].priority, 4) << "the covered battler's order, id 2 + 2";
    EXPECT_EQ(objects_[1].anime.anime_id, 1);
    EXPECT_EQ(battle().wait_count, model ? 5 : 15);
    EXPECT_EQ(battle().wait_flags & kWaitTimed, kWaitTimed);
    if (model) {
      EXPECT_EQ(top(1).param, 2);
      step();
      EXPECT_EQ(top(1).param, 2) << "waits for the attack to hold it";
      // The hold ends on this flag. The step that sees it moves the machine to step 1 and leaves
      // the protector in front.
      act(1).action_reset = 1;
      battle().acting_count = 1;
      step();
    }
    EXPECT_EQ(top(1).param, 1);
    step();
    EXPECT_FALSE(in_table(1));
    EXPECT_EQ(objects_[1].position.x, 412.f);
    EXPECT_EQ(objects_[1].position.y, 150.f);
    // Back to the protector's own order, id 1 + 2.
    EXPECT_EQ(objects_[1].priority, 3);
    EXPECT_EQ(act(1).row, 0);
    EXPECT_EQ(cover(1, kBtlCoverAttacker), 0u);
    EXPECT_EQ(cover(1, kBtlCoverProtected), 0u);
    battle().acting_count = 0;
  }
}

}  // namespace

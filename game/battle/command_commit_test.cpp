// The commit of a command: its charge time from the charge base, the
// statuses and the member's charge cut, straight to the command queue when
// it needs no charge; the menu's close with the cursor memory; the
// sub-list's cursor keys.
#include <gtest/gtest.h>

#include <functional>

#include "game/battle/command_commit.guest.h"
#include "game/battle/turn_flow_fixture.h"
#include "game/engine/scene/obj_ctrl.h"

namespace {

using turn_fields::kChargeFlags;
using turn_fields::kChargePercent;
using turn_fields::kMagicCharge;
using turn_fields::kWaitPercent;

// A commit clears the first bit and sets the second; the third replaces the second once the
// battler is found in the queue.
constexpr uint32_t kWaiting = 0x80000, kCharging = 0x100000, kReady = 0x200000;  // status word 3

// Battler 1 commits command 2 in most cases, against a gauge of 960 and two magics whose charges
// are 30 and 50 percent of it, 288 and 480.
class CommandCommitTest : public TurnFlowTest {
 protected:
  void SetUp() override {
    TurnFlowTest::SetUp();
    battle().party_speed = 20;  // the gauge w: 16 x 30 x 20 / 10 = 960
    magic_set<int16_t>(1, kMagicCharge, 30);
    magic_set<int16_t>(2, kMagicCharge, 50);
  }
  void commit(int i, int32_t cmd) { call(BattleClass_SetCommand, {self(), act_addr(i), static_cast<uint32_t>(cmd)}); }
  // The slots are zeroed as well as the indices, because both SetCommand and queued() search the
  // whole array and would take a leftover entry for a new one.
  void clear_queue() {
    battle().action_queue_head = battle().action_queue_tail = 0;
    for (uint64_t& q : battle().action_queue) q = 0;
  }
  // Looks for the battler's address in every slot, whatever the head and tail say.
  bool queued(int i) {
    for (uint64_t q : battle().action_queue)
      if (q == act_addr(i)) return true;
    return false;
  }
};

TEST_F(CommandCommitTest, TheChargeTimeFromItsBase) {
  // Each row changes one thing from the defaults set in the loop. In the names, status0 is the
  // battler's first status word, st(i, 1). With flags 0x7 all three bits are set and the first
  // wins: 960 x 25 / 100 = 240. The cut of 30 gives 480 x 70 / 100 = 336, and the cut of -20
  // counts as 0.
  struct Case {
    const char* name;
    uint8_t flags;
    int16_t percent;
    int32_t count;
    std::function<void()> set;
    int32_t charge;
  } cases[] = {
      {"the gauge", 0, 50, 0, [] {}, 480},
      {"flag 1: the gauge", 0x7, 25, 0, [] {}, 240},
      {"flag 2: 16 units", 0x6, 100, 0, [] {}, 480},
      {"casts of 30 and 50 percent", 0x4, 100, 2, [] {}, 480},
      {"one cast of 50 percent", 0x4, 100, 1, [this] { input(1).ids[0] = 2; }, 480},
      {"a cast without a magic record", 0x4, 100, 1, [this] { input(1).ids[0] = 99; }, 0},
      {"no cast entered", 0x4, 100, 0, [] {}, 0},
      {"charge cut 30", 0, 50, 0, [this] { member_value(1, turn_fields::kChargeCut, 30); }, 336},
      {"charge cut 100", 0, 50, 0, [this] { member_value(1, turn_fields::kChargeCut, 100); }, 0},
      {"charge cut -20", 0, 50, 0, [this] { member_value(1, turn_fields::kChargeCut, -20); }, 480},
      {"the damage revisions cut nothing", 0, 50, 0,
       [this] { member(1).effect[kMemberMagicRevision] = member(1).effect[kMemberPhysicRevision] = 100; }, 480},
      {"status0 0x200: a quarter at least", 0, 0, 0, [this] { st(1, 1) |= 0x200; }, 240},
      {"status0 0x400 above a quarter", 0, 50, 0, [this] { st(1, 1) |= 0x400; }, 480},
  };
  // The case's own setup runs last, after the defaults, so that it can replace an input id or
  // raise a status bit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_queue();
    fighter(1);
    // Put back to 0 for each case, so that a cut set by one row does not shorten the next.
    member_value(1, turn_fields::kChargeCut, 0);
    command_set<uint8_t>(2, kChargeFlags, c.flags);
    command_set<int16_t>(2, kChargePercent, c.percent);
    command_set<int16_t>(2, kWaitPercent, 35);
    input(1).count = c.count;
    input(1).ids[0] = 1;
    input(1).ids[1] = 2;
    // Starts with only the waiting bit, so the charging and ready bits checked below can come only
    // from the commit.
    st(1, 3) = kWaiting;
    c.set();
    commit(1, 2);
    EXPECT_EQ(charge_time_of(1), c.charge);
    EXPECT_EQ(charge_count_of(1), 0);
    EXPECT_EQ(input(1).command, 2);
    EXPECT_EQ(at(1, kBtlOneShotWait), 35);
    EXPECT_EQ(st(1, 3) & kWaiting, 0u);
    // Exactly one of the two bits is set: charging while time is left, ready once a charge of 0
    // has put the battler in the queue.
    EXPECT_EQ(st(1, 3) & (kCharging | kReady), c.charge > 0 ? kCharging : kReady);
    EXPECT_EQ(queued(1), c.charge <= 0);
  }
}

// A charge of 0 queues at once, unless the battler cannot act or is ready
// already; a dead or stone battler only stops waiting.
TEST_F(CommandCommitTest, AnInstantCommandIsQueuedAtOnceWhenTheBattlerCanAct) {
  // The bits are the whole third status word expected after the commit. A battler that cannot act
  // keeps the charging bit though its charge is 0. One already ready gains the charging bit beside
  // its own and is not queued again.
  struct Case {
    const char* name;
    std::function<void()> set;
    bool queued;
    uint32_t bits;
    int32_t command;
  } cases[] = {
      {"able", [] {}, true, kReady, 2},
      {"stopped", [this] { st(1, 2) |= 0x2; }, false, kCharging, 2},
      {"stop timer", [this] { timer(1, 0) = 4; }, false, kCharging, 2},
      {"status0 0x1000", [this] { st(1, 1) |= 0x1000; }, false, kCharging, 2},
      {"already ready", [this] { st(1, 3) |= kReady; }, false, kCharging | kReady, 2},
      {"dead", [this] { st(1, 1) |= 0x80; }, false, 0, 6},
      {"stone", [this] { st(1, 1) |= 0x40; }, false, 0, 6},
      {"an enemy", [this] { fighter(6); }, true, kReady, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_queue();
    fighter(1);
    command_set<int16_t>(2, kChargePercent, 0);
    // A previous command that differs from the one committed; the dead and stone rows expect it to
    // be still there.
    input(1).command = 6;
    st(1, 3) = kWaiting;
    c.set();
    // Only the enemy row puts battler 6 in use, and that picks which battler commits.
    const int i = act(6).in_use != 0 ? 6 : 1;
    // The waiting bit was given to battler 1 above, so the enemy needs its own before the commit.
    if (i == 6) st(6, 3) = kWaiting;
    commit(i, 2);
    EXPECT_EQ(queued(i), c.queued);
    EXPECT_EQ(st(i, 3), c.bits);
    if (i == 1) {
      EXPECT_EQ(input(1).command, c.command);
    }
    // Takes battler 6 out of use again; otherwise the rows after the enemy's would commit for it
    // too.
    reset(6);
  }
}

TEST_F(CommandCommitTest, TheStanceBitsAndTheWaitEffectEnd) {
  // Command 3 is the one that keeps bit 0x100000 of the second status word; command 2 stands for
  // the others.
  for (int32_t cmd : {2, 3}) {
    SCOPED_TRACE(cmd);
    fighter(1);
    // Every stance bit a commit ends, set together: 0x10000000, 0x3000000, 0x800000, 0x200000 and
    // 0x100000. The 0x200000 among them is what makes the commit zero the animation and the magic
    // id set below.
    st(1, 2) = 0x13b00000u;
    st(1, 4) = 0x100100u;
    act(1).wait_anim = 5;
    at(1, kBtlFieldMagicId) = 9;
    commit(1, cmd);
    EXPECT_EQ(st(1, 2), cmd == 3 ? 0x100000u : 0u);
    EXPECT_EQ(st(1, 4), 0u);
    EXPECT_EQ(act(1).wait_anim, 0);
    EXPECT_EQ(at(1, kBtlFieldMagicId), 0);
  }
}

// A command with a pose puts the battler in it at once (pose - 1 as its
// idle animation); one without keeps the battler's pose.
TEST_F(CommandCommitTest, TheCommandPoseIsTakenAtOnce) {
  struct Case {
    const char* name;
    uint8_t pose;
    int32_t wait_anim, anime;
  } cases[] = {{"no pose", 0, 6, 44}, {"pose 1: animation 0", 1, 0, 0}, {"pose 9: animation 8", 9, 8, 8}};
  // The pose has to reach the scene object's animation as well as the battler's field, so the
  // battler is given an object to show it.
  KelObjCtrl object{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fighter(1);
    object = KelObjCtrl{};
    // A marker no pose here leads to, so 44 afterwards means the object's animation was not
    // touched.
    object.anime.anime_id = 44;
    act(1).object = guest_addr(&object);
    act(1).wait_anim = 6;
    command_set<uint8_t>(2, turn_fields::kPose, c.pose);
    command_set<int16_t>(2, kChargePercent, 50);
    commit(1, 2);
    EXPECT_EQ(act(1).wait_anim, c.wait_anim);
    EXPECT_EQ(object.anime.anime_id, c.anime);
  }
}

// Closes an open menu with and without a commit and compares the member's memory with the old one
// that prepare() leaves there.
class EndBattleMenuTest : public CommandCommitTest {
 protected:
  void SetUp() override {
    CommandCommitTest::SetUp();
    prepare();
  }
  // Member 1's menu open on command 2 with an entered input and a memory.
  void prepare() {
    clear_queue();
    fighter(1);
    fighter(6);
    battle().menu_open = 1;
    battle().menu_battler = act_addr(1);
    battle().menu_index = 2;
    battle().menu_word = 7;
    battle().target_select = 1;
    // The four bits the close clears, plus bit 0, which must survive it.
    battle().state_flags = 0xf0001;
    // With no charge time a committed command goes straight to the queue, so queued(1) tells
    // whether the commit took place.
    command_set<int16_t>(2, kChargePercent, 0);
    game().config[kConfigCommandMemory] = 1;
    // The old memory differs from the new input in command, count and first id, so kept, cleared
    // and rewritten memories can be told apart.
    MemberCommandMemory& m = memory(1);
    m.command = 9;
    m.count = 1;
    m.ids[0] = 44;
    BattleCommandInput& in = input(1);
    in.count = 2;
    in.kind = 3;
    in.ids[0] = 0x12345;  // stored as 16 bits
    in.ids[1] = 7;
    in.entry_flags[0] = 1;
    in.target_kinds[0] = 4;
    in.target_kinds[1] = 0;
    in.targets[0] = act_addr(6);
    in.target_ids[0] = 6;
    // A negative id, to check that the sign survives the narrowing to 16 bits.
    in.target_ids[1] = -2;
  }
  void end(bool commit) { call(BattleClass_EndBattleMenu, {self(), commit ? 1u : 0u}); }
  void expect_closed() {
    EXPECT_EQ(battle().menu_open, 0);
    EXPECT_EQ(battle().target_select, 0);
    EXPECT_EQ(battle().menu_word, 0);
    EXPECT_EQ(battle().menu_battler, 0u);
    EXPECT_EQ(battle().menu_index, -1);
    EXPECT_EQ(battle().state_flags, 1u);
  }
};

TEST_F(EndBattleMenuTest, CommitRemembersTheCommandAsSixteenBitValues) {
  end(true);
  expect_closed();
  EXPECT_TRUE(queued(1));
  const MemberCommandMemory& m = memory(1);
  EXPECT_EQ(m.command, 2);
  EXPECT_EQ(m.input_kind, 3);
  EXPECT_EQ(m.count, 2);
  // The low 16 bits of 0x12345.
  EXPECT_EQ(m.ids[0], 0x2345);
  EXPECT_EQ(m.ids[1], 7);
  EXPECT_EQ(m.equip_flags[0], 1);
  EXPECT_EQ(m.target_kinds[0], 4);
  EXPECT_EQ(m.target_battlers[0], 6);
  EXPECT_EQ(m.target_battlers[1], -1) << "no target battler";
  EXPECT_EQ(m.target_ids[1], -2);
  // The input holds two entries but the memory four; the rest keep the -1 of the clear.
  EXPECT_EQ(m.ids[2], -1);
}

TEST_F(EndBattleMenuTest, TheRandomAbilityStateLeavesTheMemoryCleared) {
  // The bit is tested after the memory is cleared and before the input is copied, so the old 9, 1
  // and 44 are gone and nothing replaces them.
  st(1, 4) |= 0x40000000;
  end(true);
  const MemberCommandMemory& m = memory(1);
  EXPECT_EQ(m.command, -1);
  EXPECT_EQ(m.count, 0);
  EXPECT_EQ(m.ids[0], -1);
  EXPECT_EQ(m.target_battlers[0], -1);
}

// The two switches are separate: without a commit nothing is queued, while with the memory off the
// command is still queued and only the copy is skipped.
TEST_F(EndBattleMenuTest, WithoutCommitOrMemoryTheMemoryIsKept) {
  struct Case {
    const char* name;
    bool commit;
    int32_t setting;
    bool queued;
  } cases[] = {{"no commit", false, 1, false}, {"memory off", true, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare();
    game().config[kConfigCommandMemory] = c.setting;
    end(c.commit);
    expect_closed();
    EXPECT_EQ(queued(1), c.queued);
    EXPECT_EQ(memory(1).command, 9);
    EXPECT_EQ(memory(1).count, 1);
    EXPECT_EQ(memory(1).ids[0], 44);
  }
}

TEST_F(EndBattleMenuTest, NothingOutsideTheMainStateOrWithTheMenuShut) {
  // Each pass breaks one condition alone: first the schedule state with the menu open, then the
  // menu shut with the state back at 2.
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    if (k == 0) battle().schedule[0] = 3;
    if (k == 1) battle().schedule[0] = 2, battle().menu_open = 0;
    end(true);
    // The battler and index are still set, so the call returned before it cleared anything.
    EXPECT_EQ(battle().menu_battler, act_addr(1));
    EXPECT_EQ(battle().menu_index, 2);
    EXPECT_FALSE(queued(1));
  }
}

TEST_F(CommandCommitTest, TheListCursorStepsByKey) {
  // Rows with two keys check the order of precedence: 0x80000 pressed with 0x10 repeating gives
  // -1, and 0x100 with 0x40 gives 1, not the row step of 2. A row key with 0 columns gives no
  // step.
  struct Case {
    uint32_t trigger, repeat;
    int32_t columns, step;
  } cases[] = {
      {0, 0, 3, 0},     {0x10, 0, 3, -1},       {0, 0x10000, 3, -1}, {0, 0x40, 3, 1},     {0x20000, 0, 3, -3},
      {0, 0x100, 3, 3}, {0x80000, 0x10, 2, -1}, {0x4, 0, 0, 0},      {0x100, 0x40, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.trigger << " " << c.repeat);
    game().key_trigger = c.trigger;
    game().key_repeat = c.repeat;
    battle().skill_words[0] = c.columns;
    // Cleared for each case, so a sound requested by an earlier move is not counted for this one.
    game().sound_ctrl.request[1] = 0;
    game().sound_ctrl.id[1] = 0;
    // Cast to a signed 32-bit value, so that steps such as -1 and -3 compare as negative numbers.
    EXPECT_EQ(static_cast<int32_t>(call(BattleClass_GetListCursorMove, {self()})), c.step);
    EXPECT_EQ(game().sound_ctrl.request[1], c.step != 0 ? 1 : 0) << "the cursor sound only for a move";
    EXPECT_EQ(game().sound_ctrl.id[1], c.step != 0 ? 1 : 0);
  }
}

}  // namespace

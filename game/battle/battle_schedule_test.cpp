// The schedule's main step on the battlers' fixture: when time runs, the
// scripted starts, the end check, the gauges and the two queues, a turn
// from the command queue, the ring of 13, and the small operations on the
// same records.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_main.guest.h"
#include "game/battle/battle_schedule.guest.h"
#include "game/battle/battle_script.guest.h"
#include "game/battle/turn_flow_fixture.h"
#include "game/engine/scene/obj_ctrl.h"
#include "support/bscript_builder.h"

namespace {

constexpr uint32_t kDead = 0x80, kStone = 0x40;                                       // status word 1 (status0)
constexpr uint32_t kStopBit = 0x2, kWaitEffect = 0x200000, kFieldMagicOn = 0x200000;  // word 2 (status1)
constexpr uint32_t kWaiting = 0x80000, kCharging = 0x100000, kReady = 0x200000, kTurnStarted = 0x2000000,
                   kDeathScript = 0x10000000;  // word 3 (status2)

// The schedule's handler table (u8 per state) and the entry of the main step.
constexpr uint64_t kScheduleTable = 0x3180f4;
constexpr uint8_t kMainEntry = 7;

class BattleScheduleTest : public TurnFlowTest {
 protected:
  void SetUp() override {
    TurnFlowTest::SetUp();
    party_count_ = 4;
    battle().script_work[0] = 1;  // start scripts off unless a test wants them
    image().write<uint8_t>(kScheduleTable + 2, kMainEntry);
  }
  // One battle step as the main step makes it: the schedule only when
  // nothing holds the battle.
  void main_step() {
    if (!yes(BattleClass_IsBtlWait, {self()})) call(BattleClass_BattleScadule, {self()});
  }
  // The script interpreter is not part of these tests: a context the step
  // opened is taken as ended.
  void end_script() { battle().script_context = -1; }
  // Battler i in use with an empty gauge of `wait` ticks.
  BTLACT& gauge(int i, int32_t wait = 1000, int32_t count = 0) {
    BTLACT& b = fighter(i);
    b.atb_wait = wait;
    b.atb_count = count;
    return b;
  }
  void queue_command(int i) {
    call(BattleClass_AddCommandQueue, {self(), act_addr(i)});
    st(i, 3) |= kReady;
  }
  std::vector<int> menu_queue() {
    std::vector<int> ids;
    for (int k = battle().menu_queue_head; k != battle().menu_queue_tail; k = (k + 1) % 13)
      ids.push_back(guest_ptr<BTLACT>(battle().menu_queue[k])->id);
    return ids;
  }
  int command_queue_size() { return (battle().action_queue_tail - battle().action_queue_head + 13) % 13; }
  // Magic 1 changes its own side's ATB speed by `percent` (sign 1: down);
  // enemy i keeps it.
  void side_field(int i, int16_t percent, int16_t sign) {
    MGC_DATA& m = magic_[1];
    m.value[6] = 0x20;  // parameter 5, the side's speed
    m.value[4] = static_cast<uint16_t>(percent);
    m.value[1] = static_cast<uint16_t>(sign);
    st(i, 2) |= kFieldMagicOn;
    at(i, kBtlFieldMagicId) = 1;
  }
};

// Whether time runs: the open menu's mode and target choice under the
// battle-mode setting, and an escape that no member can make.
TEST_F(BattleScheduleTest, TheMenuAndAnImpossibleEscapePauseTheGauges) {
  struct Case {
    const char* name;
    int32_t setting;
    uint8_t open;
    int32_t mode;
    uint8_t choosing;
    bool escaping, kept_out;
    bool runs;
  } cases[] = {
      {"menu closed", 0, 0, 3, 1, false, false, true},
      {"command buttons", 0, 1, 1, 0, false, false, true},
      {"a skill list", 0, 1, 2, 0, false, false, false},
      {"the target choice", 0, 1, 1, 1, false, false, false},
      {"setting 1 with a list", 1, 1, 2, 1, false, false, true},
      {"escaping, a member free", 0, 0, 0, 0, true, false, true},
      {"escaping, no member free", 0, 0, 0, 0, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gauge(0);
    gauge(5);
    game().config[kConfigBattleMode] = c.setting;
    battle().menu_open = c.open;
    battle().menu_state = c.mode;
    battle().target_select = c.choosing;
    battle().state_flags = c.escaping ? 1u : 0u;
    if (c.kept_out) st(0, 2) |= 0x400;
    main_step();
    EXPECT_EQ(act(0).atb_count, c.runs ? 16 : 0);
    EXPECT_EQ(act(5).atb_count, c.runs ? 16 : 0);
    EXPECT_EQ(battle().schedule_word, c.runs ? 1 : 0) << "the turn stage is reached only while time runs";
    battle().schedule_word = 0;
  }
}

// A side without a living battler decides the battle, the party's first
// (both wiped out: a defeat), also while the escape pauses time.
TEST_F(BattleScheduleTest, AWipeOutDecidesTheBattle) {
  struct Case {
    const char* name;
    uint32_t party, enemy;  // status word 1 of the battlers
    bool escaping;
    uint32_t outcome;
    std::array<int32_t, 4> schedule;
  } cases[] = {
      {"both standing", 0, 0, false, 0, {2, 0, 0, 0}},    {"party down", kDead, 0, false, 0x200, kDefeat},
      {"party stone", kStone, 0, false, 0x200, kDefeat},  {"enemies down", 0, kDead, false, 0x100, kVictory},
      {"both down", kDead, kDead, false, 0x200, kDefeat}, {"paused by the escape", kDead, 0, true, 0x201, kDefeat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(battle().schedule, 0, sizeof battle().schedule);
    battle().schedule[0] = 2;
    battle().command_input = 9;
    for (int i : {0, 1, 5, 6}) gauge(i);
    st(0, 1) = st(1, 1) = c.party;
    st(5, 1) = st(6, 1) = c.enemy;
    battle().state_flags = c.escaping ? 1u : 0u;
    battle().menu_open = 1;
    battle().menu_battler = act_addr(1);
    main_step();
    EXPECT_EQ(battle().state_flags, c.outcome);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(battle().schedule[k], c.schedule[k]) << k;
    const bool decided = (c.outcome & 0x300) != 0;
    EXPECT_EQ(battle().command_input, decided ? 0 : 9);
    EXPECT_EQ(battle().menu_open, decided ? 0 : 1) << "a decided battle closes the menu";
    EXPECT_EQ(battle().menu_battler, decided ? 0 : act_addr(1));
    EXPECT_EQ(act(5).atb_count, decided ? 0 : 16) << "no gauge moves on the deciding step";
  }
}

// Which gauges move and by how much.
TEST_F(BattleScheduleTest, TheGaugeRules) {
  struct Case {
    const char* name;
    int i;
    std::function<void()> set;
    int32_t gained;
  } cases[] = {
      {"normal speed", 1, [] {}, 16},
      {"a full gauge waiting for input", 1, [this] { st(1, 3) |= kWaiting; }, 0},
      {"stopped", 6, [this] { st(6, 2) |= kStopBit, timer(6, 0) = 5; }, 0},
      {"stop timer", 6, [this] { timer(6, 0) = 3; }, 0},
      {"ready", 6, [this] { st(6, 3) |= kReady; }, 0},
      {"status 0x800", 6, [this] { st(6, 1) |= 0x800; }, 0},
      {"rate 16 at +50 percent", 6, [this] { side_field(7, 50, 0); }, 24},
      {"side speed -100", 6, [this] { side_field(7, 100, 1); }, 0},
      {"the other side's -100", 1, [this] { side_field(7, 100, 1); }, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i : {0, 1, 5, 6, 7}) gauge(i, 1000, 500);
    c.set();
    main_step();
    EXPECT_EQ(act(c.i).atb_count, 500 + c.gained);
  }
}

// An enemy whose gauge fills charges atbUnit / 8 rate ticks before it is
// queued: at least one step more, whatever that number is.
TEST_F(BattleScheduleTest, AnEnemyChargesAnEighthOfTheUnit) {
  struct Case {
    int32_t unit, charge, steps;
  } cases[] = {{800, 100, 7}, {30, 3, 1}, {0, 0, 1}, {-80, -10, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    battle().time_unit = c.unit;
    battle().action_queue_head = battle().action_queue_tail = 0;
    std::memset(battle().action_queue, 0, sizeof battle().action_queue);
    gauge(0);
    gauge(5, 16, 0);
    main_step();
    EXPECT_EQ(st(5, 3) & (kCharging | kReady), kCharging);
    EXPECT_EQ(charge_time_of(5), c.charge);
    EXPECT_EQ(charge_count_of(5), 0);
    int steps = 0;
    while ((st(5, 3) & kReady) == 0 && steps < 20) {
      main_step();
      ++steps;
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(st(5, 3) & kCharging, 0u);
    ASSERT_EQ(command_queue_size(), 1);
    EXPECT_EQ(battle().action_queue[battle().action_queue_head], act_addr(5));
  }
}

// Two party gauges filling on one step enter the menu queue in record order.
TEST_F(BattleScheduleTest, FullGaugesEnterTheMenuQueueInRecordOrder) {
  gauge(5);
  gauge(2, 100, 90);
  gauge(0, 100, 95);
  gauge(1, 1000, 0);
  main_step();
  EXPECT_EQ(menu_queue(), (std::vector<int>{0, 2}));
  EXPECT_EQ(st(0, 3) & kWaiting, kWaiting);
  EXPECT_EQ(st(2, 3) & kWaiting, kWaiting);
  EXPECT_EQ(st(1, 3) & kWaiting, 0u);
}

// A battler that died while queued is dropped and the gauges fill on the
// same step.
TEST_F(BattleScheduleTest, AQueuedBattlerThatCannotActIsDropped) {
  gauge(0);
  gauge(5);
  gauge(6);
  queue_command(5);
  st(5, 1) |= kDead;
  main_step();
  EXPECT_EQ(command_queue_size(), 0);
  EXPECT_EQ(st(5, 3), kReady) << "its bits stay as they were";
  EXPECT_EQ(act(0).atb_count, 16);
  EXPECT_EQ(battle().first_actors, 0);
}

// A turn from the command queue: the party member's entered command becomes
// the turn's, an enemy acts on its own or through its turn script; the
// gauges wait for the next step.
TEST_F(BattleScheduleTest, TheHeadOfTheCommandQueueStartsItsTurn) {
  bscript::Script turn_script;
  turn_script.body = {0};
  use_scripts(bscript::build({{&turn_script}}));
  struct Case {
    const char* name;
    int i;
    uint32_t status0;
    int32_t action, contexts, enemy_turns;
  } cases[] = {
      {"party member", 1, 0, 10, 0, 0},
      {"enemy under 0x200", 5, 0x200, 18, 0, -1},
      {"enemy by its script", 5, 0, -1, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t& e : battle().acting) e = -1;
    battle().script_context = -1;
    battle().first_actors = 0;
    gauge(0);
    gauge(1);
    gauge(5);
    gauge(6);
    at(5, kBtlScriptId) = 0;
    st(c.i, 1) = c.status0;
    BattleCommandInput& in = input(1);
    in.command = 7;
    in.count = 2;
    in.ids[0] = 11, in.ids[1] = 12;
    in.params[0] = 13, in.params[1] = 14;
    in.target_kinds[0] = 4, in.target_kinds[1] = 5;
    in.params2[0] = 15, in.params2[1] = 16;
    in.targets[0] = act_addr(6), in.targets[1] = act_addr(0);
    in.refs[0] = 17, in.refs[1] = 18;
    in.target_ids[0] = 19;
    in.kind = 2;
    queue_command(c.i);
    main_step();
    EXPECT_EQ(st(c.i, 3) & kTurnStarted, kTurnStarted);
    EXPECT_EQ(command_queue_size(), 0);
    EXPECT_EQ(act(0).atb_count, 0) << "no gauge on a turn's step";
    EXPECT_EQ(battle().acting[0], c.action >= 0 ? c.i : -1);
    if (c.action >= 0) {
      EXPECT_EQ(act(c.i).action_stack[0].action, c.action);
    }
    EXPECT_EQ(battle().script_context + 1, c.contexts);
    EXPECT_EQ(battle().first_actors, c.enemy_turns);
    if (c.i == 1) {
      const BattleActionCommand& a = turn(1);
      EXPECT_EQ(a.command, 7);
      EXPECT_EQ(a.phase, 0);
      EXPECT_EQ(a.count, 2);
      EXPECT_EQ(a.ids[1], 12);
      EXPECT_EQ(a.params[0], 13);
      EXPECT_EQ(a.target_kinds[1], 5);
      EXPECT_EQ(a.params2[1], 16);
      EXPECT_EQ(a.targets[0], act_addr(6));
      EXPECT_EQ(a.refs[1], 18u);
      EXPECT_EQ(a.kind, 2);
      EXPECT_EQ(a.magic, -1);
      EXPECT_EQ(a.item, -1);
      EXPECT_EQ(at(1, kTurnCount), 1);
      EXPECT_EQ(input(1).target_ids[0], 19) << "the input is left as it was";
    }
  }
}

// The start scripts: one a step in record order, every record tried once,
// a record not in use when its turn comes never.
TEST_F(BattleScheduleTest, StartScriptsOpenOneAStepInRecordOrder) {
  bscript::Script start;
  start.body = {0};
  start.entries[0] = 0;
  use_scripts(bscript::build({{&start}}));
  battle().script_work[0] = 0;
  for (int i : {0, 2, 5}) {
    gauge(i);
    at(i, kBtlScriptId) = 0;
  }
  reset(1);
  at(1, kBtlScriptId) = 0;
  std::vector<int> owners;
  for (int step = 0; step < 5; ++step) {
    if (step == 2) {
      gauge(1);  // in use only after its turn has passed
      at(1, kBtlScriptId) = 0;
    }
    const int32_t before = battle().script_context;
    battle().action_word = 0;
    main_step();
    if (battle().script_context != before) {
      owners.push_back(battle().script_contexts[battle().script_context].ownerId);
      EXPECT_EQ(battle().action_word & 1u, 1u);
      EXPECT_EQ(battle().schedule_word, 0) << "the step ends with the script";
      end_script();
    }
  }
  EXPECT_EQ(owners, (std::vector<int>{0, 2, 5}));
  for (int i = 0; i < 13; ++i) EXPECT_EQ(battle().script_work[1 + i], 1) << i;
}

TEST_F(BattleScheduleTest, StartScriptsOffOpensNone) {
  bscript::Script start;
  start.body = {0};
  start.entries[0] = 0;
  use_scripts(bscript::build({{&start}}));
  gauge(0);
  gauge(5);
  at(0, kBtlScriptId) = 0;
  main_step();
  EXPECT_EQ(battle().script_context, -1);
  EXPECT_EQ(battle().script_work[1], 0);
}

// Thirteen battlers ready on one step: the ring takes twelve, the last
// waits charged and is queued once there is room; every turn starts, in
// record order.
TEST_F(BattleScheduleTest, ThirteenReadyBattlersAllTakeTheirTurnsInOrder) {
  party_count_ = 5;
  for (int i = 0; i < 13; ++i) {
    gauge(i);
    st(i, 3) |= kCharging;
    charge_time_of(i) = 0;
  }
  main_step();
  EXPECT_EQ(command_queue_size(), 12);
  EXPECT_EQ(st(12, 3) & (kCharging | kReady), kCharging) << "not marked ready while the ring has no room";
  std::vector<int> order;
  for (int step = 0; step < 100 && order.size() < 13; ++step) {
    std::vector<bool> before(13);
    for (int i = 0; i < 13; ++i) before[i] = (st(i, 3) & kTurnStarted) != 0;
    main_step();
    for (int i = 0; i < 13; ++i)
      if (!before[i] && (st(i, 3) & kTurnStarted) != 0) order.push_back(i);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

// The main step runs only on a step that nothing else holds: a timed wait,
// a running action (its step is the battle's), a display that holds.
TEST_F(BattleScheduleTest, TheMainStepRunsOnlyWhenNothingHoldsTheBattle) {
  struct Case {
    const char* name;
    std::function<void()> set;
    std::vector<int32_t> gauges;  // battler 0's gauge after each step
  } cases[] = {
      {"nothing", [] {}, {16, 32, 48}},
      {"a wait of two frames",
       [this] {
         battle().wait_flags |= 0x2;
         battle().wait_count = 2;
       },
       {0, 0, 16}},
      {"an action of no kind, popped",
       [this] {
         gauge(7);
         call(BattleClass_SetStartAction, {self(), act_addr(7), 40, 0});
       },
       {0, 16, 32}},
      {"a display pending with nothing to show", [this] { battle().action_flags[0] = 1; }, {16, 32, 48}},
      {"a display holding for a party member's digits",
       [this] {
         gauge(2, 1000, 100);
         at(2, kBtlHitHp) = -5;
         battle().action_flags[0] = battle().action_flags[1] = 1;
       },
       {0, 16, 32}},
      {"a reflection pending with nothing to commit", [this] { battle().action_flags[4] = 1; }, {16, 32, 48}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    battle().wait_flags = 0;
    battle().wait_count = 0;
    for (int32_t& e : battle().acting) e = -1;
    battle().action_sequence = -1;
    battle().action_start_word = 0;
    reset(2);
    reset(7);
    gauge(0);
    gauge(5, 1000, 100);
    c.set();
    std::vector<int32_t> gauges;
    for (size_t k = 0; k < c.gauges.size(); ++k) {
      main_step();
      gauges.push_back(act(0).atb_count);
    }
    EXPECT_EQ(gauges, c.gauges);
    EXPECT_EQ(battle().action_flags[0], 0);
    EXPECT_EQ(battle().action_flags[4], 0);
  }
}

// The opening state: the first-strike message of the battle's flags (bit 0
// before bit 1 before bit 2) held as a top message, then the next state's
// record; the idle refresh: every battler in use takes its idle animation,
// then its record.
TEST_F(BattleScheduleTest, TheOpeningAndIdleStates) {
  constexpr uint64_t kStartedRecord = 0x6f910, kIdleRecord = 0x6f820;
  constexpr std::array<int32_t, 4> kStarted = {1, 11, 12, 13}, kIdle = {2, 21, 22, 23};
  image().write(kStartedRecord, kStarted);
  image().write(kIdleRecord, kIdle);
  image().write<uint8_t>(kScheduleTable + 0, 0);
  image().write<uint8_t>(kScheduleTable + 1, 43);
  std::vector<std::string> texts;
  std::vector<uint64_t> entries;
  for (int n = 0; n < 270; ++n) texts.push_back("m" + std::to_string(n));
  for (const std::string& t : texts) entries.push_back(guest_addr(t.c_str()));
  game().system_messages.entries = guest_addr(entries.data());
  game().system_messages.count = static_cast<int32_t>(entries.size());
  battle().message_time_unit = 24;
  struct Case {
    uint32_t flags;
    const char* text;  // nullptr: none
    int32_t timer;
  } cases[] = {{0x1, "m265", 45}, {0x6, "m266", 45}, {0x4, "m267", 45}, {0x0, nullptr, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    battle().schedule[0] = 0;
    battle().battle_flags = c.flags;
    battle().top_message_shown = 0;
    battle().top_message[0] = '\0';
    battle().top_message_timer = -1;
    battle().wait_flags = 0;
    call(BattleClass_BattleScadule, {self()});
    EXPECT_EQ(battle().top_message_shown, c.text != nullptr ? 1 : 0);
    EXPECT_EQ(std::string(battle().top_message), c.text != nullptr ? c.text : "");
    EXPECT_EQ(battle().top_message_timer, c.timer);
    EXPECT_EQ(battle().wait_flags, 0x100u) << "held while the message shows";
    for (int k = 0; k < 4; ++k) EXPECT_EQ(battle().schedule[k], kStarted[k]) << k;
  }
  game().system_messages.entries = 0;
  game().system_messages.count = 0;

  std::array<KelObjCtrl, 3> objects{};
  for (int i : {1, 6}) {
    fighter(i);
    at(i, 1592) = 5;  // the command pose: the idle animation
  }
  reset(3);
  act(1).object = guest_addr(&objects[0]);
  act(6).object = guest_addr(&objects[1]);
  act(3).object = guest_addr(&objects[2]);
  for (KelObjCtrl& o : objects) o.anime.anime_id = 44;
  battle().schedule[0] = 1;
  call(BattleClass_BattleScadule, {self()});
  EXPECT_EQ(objects[0].anime.anime_id, 5);
  EXPECT_EQ(objects[1].anime.anime_id, 5);
  EXPECT_EQ(objects[2].anime.anime_id, 44) << "a record not in use";
  for (int k = 0; k < 4; ++k) EXPECT_EQ(battle().schedule[k], kIdle[k]) << k;
}

// A schedule state whose table entry names no handler stops the program as
// a corrupt jump table would.
TEST_F(BattleScheduleTest, AnEntryWithoutAHandlerIsFatal) {
  image().write<uint8_t>(kScheduleTable + 6, 99);
  battle().schedule[0] = 6;
  EXPECT_DEATH(call(BattleClass_BattleScadule, {self()}), "jump table at \\+0x3180fa went to 0x63");
}

TEST_F(BattleScheduleTest, TheQueuesPopPeekAndRemove) {
  EXPECT_EQ(call(BattleClass_PopCommandQueue, {self()}), 0u);
  EXPECT_EQ(call(BattleClass_PeekMenuQueue, {self()}), 0u);
  for (int i : {0, 1, 2, 3}) {
    fighter(i);
    call(BattleClass_AddMenuQueue, {self(), act_addr(i)});
  }
  call(BattleClass_AddMenuQueue, {self(), act_addr(1)});  // already queued
  fighter(5);
  call(BattleClass_AddMenuQueue, {self(), act_addr(5)});  // an enemy never
  EXPECT_EQ(menu_queue(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(call(BattleClass_PeekMenuQueue, {self()}), act_addr(0));
  call(BattleClass_RemoveMenuQueue, {self(), act_addr(2)});
  EXPECT_EQ(menu_queue(), (std::vector<int>{0, 1, 3}));
  call(BattleClass_RemoveMenuQueue, {self(), act_addr(0)});
  EXPECT_EQ(menu_queue(), (std::vector<int>{1, 3}));
  call(BattleClass_AddCommandQueue, {self(), act_addr(5)});
  EXPECT_EQ(call(BattleClass_PopCommandQueue, {self()}), act_addr(5));
  EXPECT_EQ(battle().action_queue[0], 0u) << "a popped slot is emptied";
  EXPECT_EQ(call(BattleClass_PopCommandQueue, {self()}), 0u);
}

TEST_F(BattleScheduleTest, EscapeIsPossibleWithAFreeAbleMember) {
  struct Case {
    const char* name;
    std::function<void()> set;
    bool ok;
  } cases[] = {
      {"a free member", [] {}, true},
      {"escape forbidden", [this] { battle().battle_flags = 0x10; }, false},
      {"no party slots", [this] { party_count_ = 0; }, false},
      {"the only able one held (0x20000)",
       [this] {
         st(0, 2) |= 0x20000;
         st(1, 1) |= 0x200;
       },
       false},
      {"an able one held, another free", [this] { st(0, 2) |= 0x400; }, true},
      {"all stopped", [this] { st(0, 2) |= kStopBit, st(1, 2) |= kStopBit; }, false},
      {"the free one beyond the slots", [this] { st(0, 2) |= 0x400, st(1, 1) |= kDead, fighter(4); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    party_count_ = 4;
    battle().battle_flags = 0;
    fighter(0);
    fighter(1);
    reset(4);
    c.set();
    EXPECT_EQ(yes(BattleClass_IsEscapeOK, {self()}), c.ok);
  }
}

TEST_F(BattleScheduleTest, TheBattleIsBusyWithDisplaysActionsAndTheSerial) {
  struct Case {
    const char* name;
    uint8_t pending, opt;
    int32_t serial, formation;
    bool acting;
    bool busy;
  } cases[] = {
      {"idle", 0, 0, -1, 0, false, false},
      {"result display", 1, 0, -1, 0, false, true},
      {"its option byte", 0, 1, -1, 0, false, true},
      {"a serial above 0", 0, 0, 3, 5, false, true},
      {"serial 0, no formation value", 0, 0, 0, 0, false, true},
      {"serial 0, a formation value", 0, 0, 0, 1, false, false},
      {"an acting battler", 0, 0, -1, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fighter(2);
    battle().action_flags[0] = c.pending;
    battle().action_flags[2] = c.opt;
    battle().action_sequence = c.serial;
    battle().script_entry = c.formation;
    battle().acting[3] = c.acting ? 2 : -1;
    act(2).action_busy = 1;
    EXPECT_EQ(yes(BattleClass_IsChrAction, {self()}), c.busy);
  }
}

TEST_F(BattleScheduleTest, TheSmallOperations) {
  fighter(0);
  // The screen-effect record: full keeps bit 3, else its low four bits become 3.
  int32_t rec[7] = {0x7f8, 0, 0, 0, 0, 0, 0};
  call(BattleClass_SetScreenEffectParam, {self(), guest_addr(rec), 0x11223344, 5, 6, 7, 1});
  EXPECT_EQ(rec[0], 0x7ff);
  EXPECT_EQ(rec[1], 0x11223344);
  EXPECT_EQ(rec[2], 0x11223344);
  EXPECT_EQ(rec[3], 5);
  EXPECT_EQ(rec[4], 6);
  EXPECT_EQ(rec[5], 7);
  EXPECT_EQ(rec[6], 7);
  call(BattleClass_SetScreenEffectParam, {self(), guest_addr(rec), 1, 2, 3, 4, 0});
  EXPECT_EQ(rec[0], 0x7f3);
  // Script variables: within the 128 only.
  call(BattleClass_SetScriptVariable, {self(), 127, 9});
  EXPECT_EQ(battle().script_variables[127], 9);
  const int32_t after = battle().saved_target_ids[0][0];
  for (int32_t n : {-1, 128, 1000}) call(BattleClass_SetScriptVariable, {self(), static_cast<uint32_t>(n), 5});
  EXPECT_EQ(battle().script_variables[0], 0);
  EXPECT_EQ(battle().saved_target_ids[0][0], after) << "nothing past the variables";
  // The top message keeps 255 characters.
  const std::string long_text(300, 'x');
  call(BattleClass_SetTopMessageDirect, {self(), guest_addr(long_text.c_str()), 40, 3});
  EXPECT_EQ(battle().top_message_shown, 1);
  EXPECT_EQ(std::string(battle().top_message), long_text.substr(0, 255));
  EXPECT_EQ(battle().top_message_timer, 40);
  EXPECT_EQ(battle().top_message_word, 3);
  // Bonus sums: standing party battlers only.
  fighter(1);
  fighter(2);
  st(2, 1) |= kStone;
  for (int m = 0; m < 3; ++m)
    for (int k = 10; k <= 14; ++k) member(m).effect[k] = 10 * k + m;
  call(BattleClass_SumPartyBonusValues, {self()});
  EXPECT_EQ(battle().revision_sums[0], 110 + 111);
  EXPECT_EQ(battle().revision_sums[1], 100 + 101);
  EXPECT_EQ(battle().revision_sums[4], 140 + 141);
  // Single bits.
  st(0, 2) = 0xffffffff;
  st(0, 4) = 0xffffffff;
  call(BattleClass_ClsCommandWaitFlag, {self(), act_addr(0)});
  call(BattleClass_ClsSlowlyStoneMark, {self(), act_addr(0)});
  call(BattleClass_ClsPendingStatusFlags, {self(), act_addr(0)});
  EXPECT_EQ(st(0, 2), ~0x10800000u);
  EXPECT_EQ(st(0, 4), ~0x100100u);
}

TEST_F(BattleScheduleTest, CommandRecordsAreCleared) {
  fighter(0);
  std::memset(&input(0), 0x5a, sizeof(BattleCommandInput));
  std::memset(&turn(0), 0x5a, sizeof(BattleActionCommand));
  call(BattleClass_ClearMenuCommandInput, {self()});  // no menu battler: nothing
  EXPECT_EQ(input(0).command, 0x5a5a5a5a);
  battle().menu_battler = act_addr(0);
  call(BattleClass_ClearMenuCommandInput, {self()});
  EXPECT_EQ(input(0).command, 0);
  EXPECT_EQ(input(0).targets[1], 0u);
  EXPECT_EQ(input(0).target_ids[0], 0x5a5a5a5a) << "the target ids and the kind stay";
  EXPECT_EQ(input(0).kind, 0x5a5a5a5a);
  call(BattleClass_ClearCommandInput, {self(), act_addr(0)});
  EXPECT_EQ(input(0).kind, 0);
  EXPECT_EQ(input(0).entry_flags[1], 0);
  call(BattleClass_ClearActionCommand, {self(), act_addr(0)});
  EXPECT_EQ(turn(0).command, 0);
  EXPECT_EQ(turn(0).targets[1], 0u);
  EXPECT_EQ(turn(0).magic, -1);
  EXPECT_EQ(turn(0).item, -1);
}

TEST_F(BattleScheduleTest, MenuInputIsIdleUnlessTheMenuBattlerWaitsAndCanAct) {
  struct Case {
    const char* name;
    int32_t state;
    bool battler;
    uint32_t status0, status1, status2;
    int32_t stop_timer;
    bool idle;
  } cases[] = {
      {"waiting", 2, true, 0, 0, kWaiting, 0, false},           {"another state", 3, true, 0, 0, kWaiting, 0, true},
      {"no battler", 2, false, 0, 0, kWaiting, 0, true},        {"not waiting", 2, true, 0, 0, 0, 0, true},
      {"unable (0x400)", 2, true, 0x400, 0, kWaiting, 0, true}, {"stopped", 2, true, 0, kStopBit, kWaiting, 0, true},
      {"stop timer", 2, true, 0, 0, kWaiting, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fighter(0);
    battle().schedule[0] = c.state;
    battle().menu_battler = c.battler ? act_addr(0) : 0;
    st(0, 1) = c.status0;
    st(0, 2) = c.status1;
    st(0, 3) = c.status2;
    timer(0, 0) = c.stop_timer;
    EXPECT_EQ(yes(BattleClass_IsMenuInputIdle, {self()}), c.idle);
  }
}

}  // namespace

namespace {

// A serial still running whose actions and script both answer false: bit 17
// of the action word asks for the end check (both bits cleared), bit 16
// alone is cleared without one. The state's handler does not run.
TEST_F(BattleScheduleTest, AFinishedSerialChecksTheEndOnlyWhenAsked) {
  bscript::Script ending;
  ending.body = {0};
  for (auto& e : ending.entries) e = 0;
  use_scripts(bscript::build({{&ending}}));
  struct Case {
    const char* name;
    uint32_t word, word_after;
    bool with_place;  // the context has a place to run (it ends there) or none
    bool decided;
  } cases[] = {
      {"no bit", 0x0, 0x0, true, false},
      {"bit 16 alone", 0x10000, 0x0, true, false},
      {"bit 17 alone", 0x20000, 0x0, true, true},
      {"both bits", 0x30000, 0x0, true, true},
      {"both bits, other bits kept", 0x40030000, 0x40000000, true, true},
      {"a context without a place", 0x20000, 0x0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(battle().schedule, 0, sizeof battle().schedule);
    battle().schedule[0] = 2;
    battle().state_flags = 0;
    for (int32_t& e : battle().acting) e = -1;
    battle().action_start_word = 0;
    battle().script_context = -1;
    for (int i : {0, 5}) gauge(i);
    st(5, 1) = kDead;  // the enemies are down
    ASSERT_TRUE(yes(BattleClass_StartBattleScript, {self(), 0, act_addr(0), 100, 0}));
    if (!c.with_place) battle().script_contexts[0].position = 0;
    battle().action_word = c.word;
    call(BattleClass_BattleScadule, {self()});
    EXPECT_EQ(battle().action_word, c.word_after);
    EXPECT_EQ(battle().state_flags & 0x300u, c.decided ? 0x100u : 0u);
    const std::array<int32_t, 4> left = {2, 0, 0, 0};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(battle().schedule[k], c.decided ? kVictory[k] : left[k]) << k;
    EXPECT_EQ(act(0).atb_count, 0) << "no gauge moves while a serial runs";
    EXPECT_EQ(battle().script_context, c.with_place ? -1 : 0);
  }
}

}  // namespace

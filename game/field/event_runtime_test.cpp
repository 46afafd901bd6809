// The event runtime and the script interpreter over events read as LoadMap
// reads them: starts, holding the field, calls and their stack, waits, mode
// requests, the observe rule, the line bound and the operand reader.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "game/field/event_runtime_fixture.h"
#include "game/field/field_image.h"
#include "game/field/field_mode.guest.h"
#include "game/field/message_window.guest.h"
#include "game/field/script_commands.h"
#include "game/field/script_line.h"
#include "runtime/entry/script_run.h"
#include "runtime/hook_switches.h"
#include "runtime/script_trace.h"
#include "support/rand_script.h"

namespace {

using events::EventBuilder;
using field_test::RanCommand;
namespace L = events::lines;
using Lines = std::vector<L::Line>;

constexpr uint8_t kAppearBoot = 3, kParallelBoot = 5, kTriggerBoot = 1;
// Opcodes as the entry hook records them, in decimal. The tag strings of a later test name two of
// them in hex: 63 is 0x3f and 50 is 0x32.
constexpr uint8_t kComment = 86, kTeleport = 94, kWait = 50, kGoto = 63, kMessageWait = 120;

// Lines are added in list order, so an index into `lines` is the line number that pushes, GOTO
// operands and recorded commands use. A boot of 0 gives an event that does not start by itself,
// which leaves the test to push its records.
mapdata::Event event(int16_t id, uint8_t boot, const Lines& lines) {
  EventBuilder b = EventBuilder::area(id, 0, 0).boot(boot);
  for (const L::Line& l : lines) b.line(l);
  return b;
}

// Adds to the base fixture the diagnostic strings, a way to read the last diagnostic, and a direct
// call of one script line. The tests drive the runtime at three depths: step() for the whole
// field, move() for one event with a chosen field flag, and run_line() for a single line without a
// stack record of its own.
class EventRunTest : public field_test::EventRuntimeTest {
 protected:
  static constexpr uint64_t kMessageStates = 0x31900c;
  void SetUp() override {
    // The base SetUp builds the map, installs the event tables and hooks MoveScript, so it goes
    // before the strings written into the same image.
    EventRuntimeTest::SetUp();
    write_text(field_image::kUnknownCommandFormat, "unknown command %d");
    write_text(field_image::kStackFullFormat, "stack of event %d is full");
    write_text(field_image::kStackFullRecord, "script %d id %d step %d line %d");
    // The full-stack diagnostic is written in three parts, this one last; with the two words below
    // it comes out as "(parallel)" or "(sync)".
    write_text(field_image::kStackFullKind, "(%s)");
    write_text(field_image::kParallelString, "parallel");
    write_text(field_image::kSyncString, "sync");
  }
  // The length includes the terminating zero, so a shorter string does not run on into whatever
  // bytes follow it in the image.
  void write_text(uint64_t at, const char* s) { image().write_bytes(at, s, std::strlen(s) + 1); }
  // The buffer keeps the latest text alone: after a refused push it holds the third part of the
  // message, not all three.
  std::string text() { return game().text_buffer; }
  // Filters by the script a command belongs to, not by the event whose stack ran it. A callee's
  // lines are listed under the callee's index even while the caller owns the record.
  std::vector<int32_t> lines_of(const std::vector<RanCommand>& ran, int32_t script) {
    std::vector<int32_t> v;
    for (const RanCommand& c : ran)
      if (c.script == script) v.push_back(c.line);
    return v;
  }
  // MoveEventScript on a record of the event at `line`.
  int32_t run_line(int32_t event, int32_t line, int32_t parallel = 0) {
    // The words are state, owner, common, step, parallel, script and line. The event is both owner
    // and script here, and the record is a local that sits on no stack, so a depth above 0
    // afterwards comes from what the line itself pushed.
    FieldEventInfo r{0, event, 0, 1, parallel, event, line};
    const int32_t result = ask(FieldClass_MoveEventScript, {guest_addr(&r)});
    // The runtime advances the line inside the record, so it is copied out before the local goes
    // away.
    last_line_ = r.line;
    return result;
  }
  int32_t last_line_ = 0;
};

// ---- Starting, holding the field, parallel events --------------------------------------------

TEST_F(EventRunTest, ARunningEventIsNotStartedAgain) {
  // Boot 3 starts through the appear test, so no trigger is needed, and the start and the first
  // line both fall into the first step.
  events({event(10, kAppearBoot, {L::wait(3), L::comment()})});
  step();
  EXPECT_EQ(take_ran(), (std::vector<RanCommand>{{0, 0, kWait}}));
  EXPECT_EQ(depth(0), 1);
  EXPECT_EQ(record(0, 0).step, 3) << "put back waiting";
  step();
  EXPECT_EQ(depth(0), 1) << "slot 0 is on its stack: no second start";
  EXPECT_TRUE(take_ran().empty());
  // The countdown ends on the third update; the event ends, then starts anew.
  for (int k = 0; k < 4 && depth(0) == 1; ++k) {
    step();
  }
  const std::vector<int32_t> after = lines_of(take_ran(), 0);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front(), 1) << "resumed after the wait";
}

TEST_F(EventRunTest, StartConditionsByBootKind) {
  struct Case {
    const char* what;
    uint8_t boot;
    int32_t trigger;  // queued {trigger, id}, 0 none
    bool starts;
  };
  // Boots 1, 2, 4, 6, 7 and 8 look for triggers 25 to 30 in that order, while 3 and 5 use the
  // appear test. The last two rows queue a trigger that is valid for another boot, to show that a
  // boot outside 1-8 ignores it.
  const Case cases[] = {
      {"trigger 25 queued", 1, 25, true},    {"trigger 25 missing", 1, 0, false},
      {"trigger 26", 2, 26, true},           {"another trigger", 2, 25, false},
      {"appear test", 3, 0, true},           {"trigger 27", 4, 27, true},
      {"appear test, parallel", 5, 0, true}, {"trigger 28", 6, 28, true},
      {"trigger 29", 7, 29, true},           {"trigger 30", 8, 30, true},
      {"boot 0 never starts", 0, 25, false}, {"boot 9 never starts", 9, 30, false},
  };
  for (const Case& c : cases) {
    events({event(42, c.boot, {L::wait(5)})});
    // The queue outlives a reload of the events. Left in place, the 25 of the first case would
    // start the second, which expects no start.
    clear_triggers();
    if (c.trigger != 0) queue(c.trigger, 42);
    // The function returns a bool in a register, of which just the low byte is meaningful, hence
    // the mask here and at the other yes-or-no calls.
    EXPECT_EQ(ask(FieldClass_CheckStartEvent, {0}) & 0xff, c.starts ? 1 : 0) << c.what;
    // True means that no earlier event holds the field, so the start depends on the boot condition
    // alone.
    move(0, true);
    EXPECT_EQ(depth(0), c.starts ? 1 : 0) << c.what;
    if (c.starts) {
      EXPECT_EQ(record(0, 0).parallel, c.boot == kParallelBoot ? 1 : 0) << c.what;
    }
  }
}

TEST_F(EventRunTest, AnEarlierEventHoldsTheFieldFromLaterOnes) {
  events({event(1, 0, {L::wait(5)}), event(2, 0, {L::comment(), L::comment()})});
  // The push arguments are event, step, parallel, script and line. Both events have boot 0, so
  // these records are all there is to run.
  push(0, 0, 0, 0, 0);
  push(1, 0, 0, 1, 0);
  step();
  EXPECT_EQ(take_ran(), (std::vector<RanCommand>{{0, 0, kWait}}));
  EXPECT_EQ(depth(0), 1);
  EXPECT_EQ(depth(1), 0) << "the later non-parallel record is dropped";
}

TEST_F(EventRunTest, AParallelWaitDoesNotHoldTheField) {
  events({event(1, 0, {L::wait(5)}), event(2, 0, {L::wait(5)}), event(3, 0, {L::comment()})});
  // The three records cover the flag's path through one step: event 0 waits but is parallel and
  // leaves the field free, event 1 runs and takes it, and event 2 still runs because it is
  // parallel.
  push(0, 0, 1, 0, 0);  // parallel
  push(1, 0, 0, 1, 0);
  push(2, 0, 1, 2, 0);  // parallel, after the holder
  step();
  EXPECT_EQ(take_ran(), (std::vector<RanCommand>{{0, 0, kWait}, {1, 0, kWait}, {2, 0, kComment}}));
  EXPECT_EQ(depth(0), 1);
  EXPECT_EQ(depth(1), 1) << "runs: the parallel wait before it holds nothing";
  step();
  EXPECT_TRUE(take_ran().empty()) << "both wait";
  EXPECT_EQ(depth(1), 1) << "a waiting holder stays";
  // A parallel record keeps running while another holds the field.
  EXPECT_FALSE(move(2, false)) << "an empty stack passes the flag on";
  // The same empty stack with the flag set: nothing starts and the result follows the input, so an
  // idle event neither takes the field nor releases it.
  EXPECT_TRUE(move(2, true));
  push(2, 0, 1, 2, 0);
  EXPECT_FALSE(move(2, false));
  EXPECT_EQ(take_ran(), (std::vector<RanCommand>{{2, 0, kComment}}));
  // Same event and script as the push before, with the parallel word now 0. That word alone
  // decides between running and being dropped.
  push(2, 0, 0, 2, 0);
  EXPECT_FALSE(move(2, false));
  EXPECT_TRUE(take_ran().empty()) << "non-parallel under a holder: dropped unrun";
  EXPECT_EQ(depth(2), 0);
}

// ---- Calls -------------------------------------------------------------------------------------

TEST_F(EventRunTest, CallRunsTheCalleeOnTheCallersStackAndReturns) {
  events({event(1, 0, {L::call(700, 1), L::teleport(0, {5, 0, 0, 0})})},
         {event(700, 0, {L::teleport(0, {1, 0, 0, 0}), L::teleport(0, {2, 0, 0, 0}), L::comment()})});
  push(0, 0, 0, 0, 0);
  step();
  EXPECT_EQ(take_ran(), (std::vector<RanCommand>{{0, 0, 102}, {1, 1, kTeleport}, {1, 2, kComment}, {0, 1, kTeleport}}))
      << "the callee from its line 1, then the caller's next line, in one step";
  // The callee wrote 2 first and the caller's own teleport then wrote 5, which confirms the order
  // of the return.
  EXPECT_EQ(game().teleport[0], 5);
  EXPECT_EQ(depth(0), 0);
  EXPECT_EQ(depth(1), 0) << "never on the common event's own stack";
}

TEST_F(EventRunTest, InsideACallTheRootCountsAsWaiting) {
  // Two caller and callee pairs: index 0 calls a script that waits, index 2 calls one that loops
  // without end. The callee's top record differs in each, yet the root query must answer the same.
  events({event(1, 0, {L::call(2, 0), L::comment()}), event(2, 0, {L::wait(5), L::comment()}),
          event(3, 0, {L::call(4, 0), L::comment()}), event(4, 0, {L::go_to(0)})});
  push(0, 0, 0, 0, 0);
  move(0, true);
  EXPECT_EQ(depth(0), 2) << "the caller's copy under the waiting callee";
  EXPECT_EQ(record(0, 0).step, 1);
  EXPECT_EQ(ask(FieldClass_IsRootEventWait, {0}) & 0xff, 1);
  push(2, 0, 0, 2, 0);
  move(2, true);
  EXPECT_EQ(depth(2), 2) << "the looping callee is put back by the line bound";
  EXPECT_EQ(ask(FieldClass_IsRootEventWait, {2}) & 0xff, 1) << "whatever the callee does";
  take_ran();
  events({event(1, 0, {L::comment(), L::comment()})});
  // The reload leaves the stacks empty, so this record lands in slot 0 and is the root with
  // nothing above it. The answer then follows its step: 1 is running, 3 is waiting.
  push(0, 1, 0, 0, 0);
  EXPECT_EQ(ask(FieldClass_IsRootEventWait, {0}) & 0xff, 0) << "one running record";
  record(0, 0).step = 3;
  EXPECT_EQ(ask(FieldClass_IsRootEventWait, {0}) & 0xff, 1) << "one waiting record";
}

TEST_F(EventRunTest, ACallFromAStackOfNineIsRefused) {
  events({event(1, 0, {L::call(2, 0), L::teleport(0, {9, 0, 0, 0})}), event(2, 0, {L::teleport(0, {1, 0, 0, 0})})});
  // Nine waiting records of script 1 lie under one running record of script 0. Taking the top off
  // to run it leaves nine, and a call needs two slots, the caller's copy and the callee: 9 + 2 =
  // 11 exceeds the 10 there are.
  for (int k = 0; k < 9; ++k) push(0, 3, 0, 1, 0);
  push(0, 1, 0, 0, 0);
  EXPECT_EQ(depth(0), 10);
  move(0, true);
  EXPECT_EQ(text(), "(sync)") << "the last of the three diagnostics";
  // The caller goes on at its next line; when it ends, the nine below it
  // (each a finished wait of event 2's script) run in turn.
  std::vector<RanCommand> want{{0, 0, 102}, {0, 1, kTeleport}};
  // One move drains the whole stack: the refused call, the caller's next line, then one teleport
  // per record below, eleven commands in all.
  for (int k = 0; k < 9; ++k) want.push_back({1, 0, kTeleport});
  EXPECT_EQ(take_ran(), want);
  EXPECT_EQ(depth(0), 0);
}

TEST_F(EventRunTest, APushOntoAFullStackIsDropped) {
  events({event(1, 0, {L::comment()}), event(2, 0, {L::comment()})});
  for (int k = 0; k < 10; ++k) push(0, 0, 0, 1, k);
  EXPECT_EQ(text(), "");
  push(0, 2, 1, 1, 77);
  EXPECT_EQ(depth(0), 10);
  EXPECT_EQ(record(0, 9).line, 9) << "the top is untouched";
  EXPECT_EQ(text(), "(parallel)");
  // With two events loaded, 5 and -1 lie on either side of the tables. Both pushes must return
  // without touching a stack.
  push(5, 0, 0, 0, 0);
  push(-1, 0, 0, 0, 0);
  EXPECT_EQ(depth(1), 0) << "an event outside the tables has no stack";
}

TEST_F(EventRunTest, RecordWordsOfAPush) {
  events({event(1, 0, {L::comment()})}, {event(500, 0, {L::comment()})});
  // The numbers all differ from their neighbours so that swapped words would show. The 7 also
  // proves that the parallel word is stored as given and not reduced to 0 or 1.
  push(0, 4, 7, 1, 3);
  const FieldEventInfo& r = record(0, 0);
  EXPECT_EQ(r.state, 1);
  EXPECT_EQ(r.owner, 0);
  EXPECT_EQ(r.common, 1) << "script 1 is a common event index";
  EXPECT_EQ(r.step, 4);
  EXPECT_EQ(r.parallel, 7);
  EXPECT_EQ(r.script, 1);
  EXPECT_EQ(r.line, 3);
  push(0, 0, 0, 0, 0);
  EXPECT_EQ(record(0, 1).common, 0);
  // A pop returns the address of the slot itself, not of a copy, and clears just its state word.
  // The contents stay readable until a later push reuses the slot.
  const uint64_t top = on_field(FieldClass_PopEventInfo, {0});
  EXPECT_EQ(top, guest_addr(&record(0, 1)));
  EXPECT_EQ(record(0, 1).state, 0);
  EXPECT_EQ(record(0, 1).script, 0) << "the other words stay";
  on_field(FieldClass_PopEventInfo, {0});
  EXPECT_EQ(on_field(FieldClass_PopEventInfo, {0}), 0u) << "empty";
}

// ---- Leaving the field, common events from outside ----------------------------------------------

TEST_F(EventRunTest, AMapChangeEndsTheRecord) {
  // Leaving the map ends the script at once: the teleport on the following line must not run, and
  // the record is gone instead of waiting for a return.
  events({event(1, 0, {L::map_change(0, {3, 0, 1, 1, 0}), L::teleport(0, {4, 0, 0, 0})})});
  push(0, 0, 0, 0, 0);
  step();
  EXPECT_EQ(take_ran(), (std::vector<RanCommand>{{0, 0, 65}}));
  EXPECT_EQ(depth(0), 0) << "not put back";
  EXPECT_NE(game().teleport[0], 4);
  EXPECT_EQ(field().map_change.map, 3);
}

// The hook stands in for a command that sets script variable 0.
TEST_F(EventRunTest, ResultOfACommonEventThatWaits) {
  events({event(1, 0, {L::comment()})}, {event(900, 0, {L::comment(), L::wait(3), L::comment(), L::comment()})});
  before = [this](const RanCommand& c) {
    if (c.opcode == kComment) field().vars_v2[0] = 10 * (c.line + 1);
  };
  field().vars_v2[0] = -1;
  // The call runs the event at once up to its wait and returns variable 0 as it is then. It does
  // not block until the script is finished; the remaining lines belong to later steps.
  EXPECT_EQ(ask(FieldClass_GetResultCommonEvent, {900}), 10) << "as it stood when the wait began";
  EXPECT_EQ(depth(1), 1);
  EXPECT_EQ(record(1, 0).step, 3);
  // The count bounds the loop, so a wait that never ended would fail the depth check below instead
  // of hanging the test.
  for (int k = 0; k < 5 && depth(1) != 0; ++k) {
    step();
  }
  EXPECT_EQ(depth(1), 0);
  EXPECT_EQ(field().vars_v2[0], 40) << "the rest ran later at its turn";
  field().vars_v2[0] = 5;
  EXPECT_EQ(ask(FieldClass_GetResultCommonEvent, {901}), 5) << "no event with the id: nothing runs";
  EXPECT_EQ(ask(FieldClass_RunCommonEvent, {901}) & 0xff, 1);
}

TEST_F(EventRunTest, ItemUseSetsItsFlagsAndStartsTwoCommonEvents) {
  // The common events follow the single map event, so id 0x301 has index 1 and id 0x302 index 2 in
  // the checks below.
  events({event(1, 0, {L::comment()})},
         {event(0x301, 0, {L::teleport(0, {31, 0, 0, 0})}), event(0x302, 0, {L::teleport(0, {32, 0, 0, 0})})});
  system()[12] = 0x03;
  system()[13] = 0x00;
  system()[24] = 0x01;
  system()[23] = 0x02;
  system()[35] = 5;
  system()[37] = 60;
  for (uint32_t& w : field().flags_f1) w = 0;
  // Byte 35 names flag 5 directly, and byte 37 is a base to which the item number is added: 60 + 3
  // = 63, which is bit 31 of the second 32-bit word.
  on_field(FieldClass_CallItemEvent, {3});
  EXPECT_EQ(field().flags_f1[0], 1u << 5);
  EXPECT_EQ(field().flags_f1[1], 1u << (63 - 32));
  EXPECT_EQ(take_ran(), (std::vector<RanCommand>{{1, 0, kTeleport}})) << "the item's event at once";
  EXPECT_EQ(game().teleport[0], 31);
  EXPECT_EQ(depth(2), 1) << "the second started for its turn";
  EXPECT_EQ(record(2, 0).step, 0);
  step();
  EXPECT_EQ(game().teleport[0], 32);
  for (uint32_t& w : field().flags_f1) w = 0;
  // Item 200 gives 60 + 200 = 260, past the 128 flags of the four words checked. Flag 5 does not
  // depend on the item and is set all the same.
  on_field(FieldClass_CallItemEvent, {200});
  EXPECT_EQ(field().flags_f1[0], 1u << 5) << "a flag past the first area is not set";
  EXPECT_EQ(field().flags_f1[1] | field().flags_f1[2] | field().flags_f1[3], 0u);
}

// ---- Waiting for the message window -------------------------------------------------------------

// MESSAGE_WAIT holds its event while the window holds its last page, and the
// window's trigger on leaving the hold (staying or closing) ends the wait:
// the script goes on in the same step.
TEST_F(EventRunTest, MessageWaitHoldsTheScriptUntilTheWindowIsDone) {
  image().write(kMessageStates, std::array<uint16_t, 5>{0, 46, 63, 262, 81});
  struct Case {
    const char* what;
    uint32_t flags;
    int32_t after;  // the window's state once the hold is over
  };
  // The two cases differ in the window's flags alone: 0 leaves it in state 4, where it stays
  // without being active, and 2 ends it in state 0.
  for (const Case c : {Case{"the window stays", 0, 4}, Case{"the window closes", 2, 0}}) {
    events({event(10, kAppearBoot, {L::message_wait(0), L::comment(), L::wait(50)})});
    take_ran();
    // The count of one trigger checked further down has to be this case's own, so the queue starts
    // empty.
    clear_triggers();
    FieldMessageInfo& m = field().message;
    m.state = m.requested_state = 5;
    m.hold = 3;
    m.flags = c.flags;
    m.step = 0;
    field().next_mode = 0x20000;
    // A value that no owner can have. Event 0 is the owner, so without it a written 0 could not be
    // told from a word left alone.
    field().next_mode_param = -7;
    step();
    EXPECT_EQ(take_ran(), (std::vector<RanCommand>{{0, 0, kMessageWait}})) << c.what;
    EXPECT_EQ(wait_kind(0), 8) << c.what;
    EXPECT_EQ(depth(0), 1) << c.what;
    EXPECT_EQ(record(0, 0).step, 3) << c.what << ": put back waiting";
    EXPECT_EQ(field().next_mode, 0x20100u) << c.what;
    EXPECT_EQ(field().next_mode_param, 0) << c.what << ": the owner";
    // The hold of 3 lasts three updates of the window; the fourth, after the loop, ends it. The
    // window moves before the events each time, so its trigger is already queued when the wait is
    // polled.
    for (int frame = 0; frame < 3; ++frame) {
      on_field(FieldClass_MoveMessage);
      EXPECT_EQ(ask(FieldClass_IsMessageActive) & 0xff, 1) << c.what << ", frame " << frame;
      step();
      EXPECT_TRUE(take_ran().empty()) << c.what << ", frame " << frame;
      EXPECT_EQ(wait_kind(0), 8) << c.what << ", frame " << frame;
      EXPECT_EQ(record(0, 0).step, 3) << c.what << ", frame " << frame;
    }
    on_field(FieldClass_MoveMessage);
    EXPECT_EQ(m.state, c.after) << c.what;
    EXPECT_EQ(ask(FieldClass_IsMessageActive) & 0xff, 0) << c.what;
    ASSERT_EQ(field().trigger_count, 1) << c.what;
    EXPECT_EQ(field().triggers[0].type, 9) << c.what;
    step();
    EXPECT_EQ(lines_of(take_ran(), 0), (std::vector<int32_t>{1, 2})) << c.what << ": resumed after the wait";
    EXPECT_EQ(wait_kind(0), 1) << c.what << ": the next wait is WAIT's";
    EXPECT_EQ(depth(0), 1) << c.what;
  }
}

// Without an active window (none, or one left for the script) the line does
// nothing; with its operand set the wait takes the quiet kind and mode.
TEST_F(EventRunTest, MessageWaitWithoutAnActiveWindowAndTheQuietForm) {
  struct Case {
    const char* what;
    int32_t state;
    uint8_t quiet;
    std::vector<int32_t> ran;
    int32_t kind;
    uint32_t mode;
  };
  const Case cases[] = {
      {"no window", 0, 0, {0, 1, 2}, 1, 0x20000},
      {"a window the script runs beside", 4, 0, {0, 1, 2}, 1, 0x20000},
      {"typing, quiet", 1, 1, {0}, 23, 0x60001},
      {"a full page", 3, 0, {0}, 8, 0x20100},
  };
  for (const Case& c : cases) {
    events({event(10, kAppearBoot, {L::message_wait(c.quiet), L::comment(), L::wait(50)})});
    take_ran();
    field().message.state = field().message.requested_state = c.state;
    field().next_mode = 0x20000;
    step();
    EXPECT_EQ(lines_of(take_ran(), 0), c.ran) << c.what;
    EXPECT_EQ(wait_kind(0), c.kind) << c.what;
    EXPECT_EQ(field().next_mode, c.mode) << c.what;
  }
}

// ---- MoveEventScript ---------------------------------------------------------------------------

TEST_F(EventRunTest, LineResults) {
  // Seven lines, 0 to 6, so 7 is the first line past the end.
  events({event(1, 0, {L::comment(), L::wait(4), L::call(2, 0), L::go_to(9), L::exit(), L::go_to(-1), L::comment()}),
          event(2, 0, {L::comment()})});
  struct Case {
    const char* what;
    int32_t line, result, next;
  };
  // Results: 1 goes on to the next line, 2 waits, 4 means a call was pushed and 5 ends the script.
  // EXIT moves the line to the count, 7, while GOTO stores its target unclamped, so 9 and -1 are
  // kept and end the script by being out of range.
  const Case cases[] = {
      {"a line done", 0, 1, 1},
      {"a wait set", 1, 2, 2},
      {"a call made", 2, 4, 3},
      {"GOTO past the end", 3, 5, 9},
      {"EXIT", 4, 5, 7},
      {"GOTO a negative line", 5, 5, -1},
      {"the last line", 6, 5, 7},
      {"a line past the end", 7, 5, 7},
      {"a negative line", -3, 5, -3},
  };
  for (const Case& c : cases) {
    // Empties the stacks and wait rows left by the case before; otherwise the call case would
    // leave its two records behind.
    on_field(FieldClass_InitEventInfo);
    EXPECT_EQ(run_line(0, c.line), c.result) << c.what;
    EXPECT_EQ(last_line_, c.next) << c.what;
    // The registry is in use while a line runs and is reset afterwards whatever the result, so a
    // request cannot leak into the next line.
    EXPECT_EQ(field().registry.script, -1) << c.what;
    EXPECT_EQ(field().registry.owner, -1) << c.what;
    EXPECT_EQ(field().registry.wait, 0) << c.what;
  }
  on_field(FieldClass_InitEventInfo);
  run_line(0, 1);
  EXPECT_EQ(wait_kind(0), 1) << "WAIT's kind in the owner's wait row";
  on_field(FieldClass_InitEventInfo);
  run_line(0, 2);
  ASSERT_EQ(depth(0), 2);
  EXPECT_EQ(record(0, 0).line, 3) << "the caller's copy at its next line";
  EXPECT_EQ(record(0, 1).script, 1);
  EXPECT_EQ(record(0, 1).step, 0);
}

TEST_F(EventRunTest, ACallTakesPrecedenceOverAWait) {
  events({event(1, 0, {L::call(2, 0), L::comment()}), event(2, 0, {L::comment()})});
  before = [this](const RanCommand&) {
    // Set at the entry hook, before the command, so that a single line both asks for a wait and
    // makes a call. The result must be 4 and not 2.
    field().registry.wait = 1;
    field().registry.wait_kind = 1;
    field().registry.wait_param = 9;
  };
  EXPECT_EQ(run_line(0, 0), 4);
  EXPECT_EQ(wait_kind(0), 0) << "the wait words are dropped";
  EXPECT_EQ(field().registry.wait, 0);
}

TEST_F(EventRunTest, ModeRequestsOfParallelRecordsAndTheOwnerAsParameter) {
  events({event(1, 0, {L::party_edit(), L::quit_title(), L::sound_wait(0)}), event(2, 0, {L::comment()})});
  struct Case {
    const char* what;
    int32_t line, parallel;
    bool changes;
    uint32_t mode;
    int32_t param;
  };
  // A parallel record may not change the mode unless the command forces it. The parameter is the
  // owner when the command waits and 0 when it does not. Where no change is expected, the last two
  // columns are not used.
  const Case cases[] = {
      {"a preset from a parallel record", 0, 1, false, 0, 0},
      {"a preset waits: the owner", 0, 0, true, fieldimage::kPartyEditWord, 1},
      {"QUIT_TITLE is forced", 1, 1, true, fieldimage::kTitleWord, 0},
      {"QUIT_TITLE without a wait: 0", 1, 0, true, fieldimage::kTitleWord, 0},
      {"SOUND_WAIT is forced and waits", 2, 1, true, 0x20100, 1},
  };
  for (const Case& c : cases) {
    field().next_mode = 0x12345;
    field().next_mode_param = -7;
    // Owner 1 and script 0 differ on purpose, so a parameter of 1 can only be the owner.
    FieldEventInfo r{0, 1, 0, 1, c.parallel, 0, c.line};
    ask(FieldClass_MoveEventScript, {guest_addr(&r)});
    EXPECT_EQ(field().next_mode, c.changes ? c.mode : 0x12345u) << c.what;
    EXPECT_EQ(field().next_mode_param, c.changes ? c.param : -7) << c.what;
  }
}

// Skipped commands of other families still choose their appear bits.
TEST_F(EventRunTest, ObserveRuleRunsTheAppearUpdate) {
  events({EventBuilder::chara(101, 1, 1).flag(0, 5, 1, true)});
  // With the commands themselves skipped, a change of the character can come only from the update
  // that the runtime makes after the line.
  skip = [](const RanCommand&) { return true; };
  struct Case {
    uint8_t op;
    bool updates;
  };
  // Just flag block 0 is observed here, and of these opcodes only 4 belongs to it. The others
  // watch blocks that no event uses, or none at all, so they cause no update.
  const Case cases[] = {{4, true},    {3, false},   {6, false},   {8, false}, {20, false},
                        {107, false}, {111, false}, {113, false}, {86, false}};
  for (const Case& c : cases) {
    events({EventBuilder::chara(101, 1, 1).flag(0, 5, 1, true).line({c.op, 0, 0, 0, 0, 0, 0, 0, 0})});
    EXPECT_EQ(field().observe_word, 0x1u) << "flag block 0 alone";
    FieldChara& shown = place(1, 1, 1, field_test::kSolidShownActive | kCharaFlagAppeared);
    // The event appears while flag 5 is set. The character is placed as already appeared and the
    // flag is then cleared, so the appeared bit falls exactly when an update runs.
    game().flags_kind5 = 0;
    run_line(0, 0);
    EXPECT_EQ((shown.flags & kCharaFlagAppeared) == 0, c.updates) << int{c.op};
  }
  // With every block observed, each opcode's own set.
  const Case all[] = {{3, true},  {4, true},   {6, true},   {8, true},   {20, true},
                      {5, false}, {107, true}, {111, true}, {113, true}, {112, false}};
  for (const Case& c : all) {
    events({EventBuilder::chara(101, 1, 1).flag(0, 5, 1, true).line({c.op, 0, 0, 0, 0, 0, 0, 0, 0})});
    // Loading the events computes this word, so it is overwritten after the load. Six bits mark
    // every block as used, which leaves the opcode as the sole deciding factor.
    field().observe_word = 0x3f;
    FieldChara& shown = place(1, 1, 1, field_test::kSolidShownActive | kCharaFlagAppeared);
    game().flags_kind5 = 0;
    run_line(0, 0);
    EXPECT_EQ((shown.flags & kCharaFlagAppeared) == 0, c.updates) << int{c.op};
  }
}

TEST_F(EventRunTest, UnknownOpcodesWriteTheDiagnosticAndGoOn) {
  // 172 and 255 lie past the table of 0-171, while 5 is inside it but has the default handler. 101
  // and 106 write no text, so they count as known.
  events({event(1, 0, {{172, 1, 2}, {255}, {5}, {101}, {106}, L::comment()})});
  const struct {
    int32_t line;
    const char* text;
  } cases[] = {{0, "unknown command 172"}, {1, "unknown command 255"}, {2, "unknown command 5"}, {3, ""}, {4, ""}};
  for (const auto& c : cases) {
    // Cleared for each case; the last two expect no text and would otherwise see the message for
    // opcode 5.
    game().text_buffer[0] = 0;
    EXPECT_EQ(run_line(0, c.line), 1) << c.line;
    EXPECT_EQ(last_line_, c.line + 1);
    EXPECT_EQ(text(), c.text) << c.line;
  }
}

TEST_F(EventRunTest, TheEntryHookSkipsACommandAndTheLineMovesOn) {
  events({event(1, 0, {L::teleport(0, {6, 0, 0, 0}), L::go_to(0), L::teleport(0, {8, 0, 0, 0})})});
  skip = [](const RanCommand& c) { return c.line < 2; };
  game().teleport[0] = 0;
  push(0, 0, 0, 0, 0);
  step();
  EXPECT_EQ(take_ran(), (std::vector<RanCommand>{{0, 0, kTeleport}, {0, 1, kGoto}, {0, 2, kTeleport}}))
      << "the skipped GOTO jumps nowhere";
  EXPECT_EQ(game().teleport[0], 8);
}

// The scripted runs' tags: the hook at MoveEventScript reports each line's
// opcode before it runs.
TEST_F(EventRunTest, ScriptTagsFireAtTheirOpcodes) {
  // Tags and trace are global to the process, so the test clears them before and after its run.
  script_run_reset_for_tests();
  script_trace_reset_for_tests();
  for (const char* t : {"op3f+2", "op32+1", "op57+1"}) script_time_parse(t);
  ASSERT_EQ(script_tag_count(), 3);
  events({event(1, 0, {L::comment(), L::go_to(3), L::comment(), L::wait(2)})});
  push(0, 0, 0, 0, 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(script_tags()[k].fired_game, 0) << k;
  step();
  // Copied before the resets below, which clear the tags. The checks come after the cleanup and
  // read these copies.
  const bool fired[3] = {script_tags()[0].fired_game != 0, script_tags()[1].fired_game != 0,
                         script_tags()[2].fired_game != 0};
  script_run_reset_for_tests();
  script_trace_reset_for_tests();
  // Turned off again so that the script hook does not stay active for the tests that follow.
  guest_hook_switch_set(kHookSwitchScript, false);
  EXPECT_TRUE(fired[0]) << "GOTO";
  EXPECT_TRUE(fired[1]) << "WAIT";
  EXPECT_FALSE(fired[2]) << "no line of opcode 0x57";
}

// Every opcode 0-171 has its handler: the default, a marker or its command.
TEST(ScriptTable, EveryOpcodeHasAHandler) {
  // A null entry would be called as soon as a script used that opcode, so unused opcodes need the
  // default handler too.
  for (int32_t op = 0; op < kScriptOpcodes; ++op) EXPECT_NE(script_command(op).handler, nullptr) << op;
}

// ---- The line bound -------------------------------------------------------------------------------

TEST_F(EventRunTest, ASelfLoopResumesAtTheNextStep) {
  events({event(1, 0, {L::go_to(0)}), event(2, 0, {L::teleport(0, {3, 0, 0, 0})})});
  push(0, 0, 0, 0, 0);
  push(1, 0, 0, 1, 0);
  step();
  // Exactly the bound: had event 1 run its teleport, there would be 65537 commands. A loop without
  // a wait therefore costs one full bound per step and blocks later non-parallel events.
  EXPECT_EQ(take_ran().size(), 65536u + 0u) << "one step's bound";
  EXPECT_EQ(depth(0), 1);
  EXPECT_EQ(record(0, 0).step, 1) << "put back to run";
  EXPECT_EQ(depth(1), 0) << "it held the field";
  step();
  EXPECT_EQ(take_ran().size(), 65536u);
  EXPECT_EQ(depth(0), 1);
  // Run at once from outside: the same bound.
  events({event(1, 0, {L::comment()})}, {event(800, 0, {L::go_to(0)})});
  EXPECT_EQ(ask(FieldClass_GetResultCommonEvent, {800}), field().vars_v2[0]);
  EXPECT_EQ(take_ran().size(), 65536u);
  // The cut-off script is put on the common event's own stack and carries on from there in later
  // steps.
  EXPECT_EQ(depth(1), 1);
}

// ---- Operands ----------------------------------------------------------------------------------

TEST_F(EventRunTest, OperandsOfVariablesAndShortLines) {
  // In the masked form, bit k of the mask makes operand k an index into V2 instead of a value.
  // Mask 0x05 sets bits 0 and 2, so 2 and 31 become variables, while 7 and 9 are taken as they
  // are.
  events({event(1, 0,
                {L::masked(94, 0x05, {2, 7, 31, 9}),
                 L::masked(94, 0x0f, {32, -1, 0, 1}),
                 {94, 0x0f, 0},
                 {kTeleport, 0, 0x12, 0x34},
                 {0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee},
                 {kTeleport, 0, 0, 5}})});
  // Each variable holds 100 plus its index, so a parameter shows where it came from: 131 is
  // V2[31], and 0 is an index out of range.
  for (int k = 0; k < 32; ++k) field().vars_v2[k] = 100 + k;
  struct Case {
    const char* what;
    int32_t line;
    std::array<int32_t, 4> params;
  };
  // The short line with mask 0x0f yields 100 four times: its missing operands read as 0, and index
  // 0 is V2[0]. The fourth line has one operand, high byte first (0x12, 0x34 is 0x1234); a read
  // past its end would pick up the 0xee bytes of the line after it.
  const Case cases[] = {
      {"mask 0x05: operands 0 and 2 from V2", 0, {102, 7, 131, 9}},
      {"V2 indexes outside 0-31 read 0", 1, {0, 0, 100, 101}},
      {"a short line reads zeros", 2, {100, 100, 100, 100}},
      {"not the next line's bytes", 3, {0x1234, 0, 0, 0}},
      {"nothing past the block's end", 5, {5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (int32_t& t : game().teleport) t = 0;
    run_line(0, c.line);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(field().script_params[k], c.params[k]) << c.what << " P" << k;
  }
}

}  // namespace

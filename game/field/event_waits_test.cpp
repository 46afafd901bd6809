// Event waits over the trigger queue, the trigger raisers, the touch on a
// chara and the event state queries, on the image's field event tables.
#include <gtest/gtest.h>

#include <bit>
#include <climits>

#include "game/engine/graphics/graphics3d.h"
#include "game/field/chara_move_fixture.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_triggers.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/aarch64_reference.h"
#include "support/event_builder.h"
#include "support/field_image.h"

#ifndef TRX_TOUCH_POINT_REF
// Used when the build supplies no value. ScreenPointAgainstTheReference hands it to
// Aarch64Reference and skips itself if missing() then returns a reason.
#define TRX_TOUCH_POINT_REF nullptr
#endif

namespace {

using field_test::CharaMoveTest;
using field_test::kSolidShownActive;
using fieldimage::kBgmEnd;
using fieldimage::kTimeUp;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Fixture that lends its own arrays to the guest code. The field and the image hold guest
// addresses of the wait records, their pointer table and the size tables, so a guest call changes
// records_ directly and a test reads the result there. The trigger queue lives in the field itself
// and is read through queued().
class EventWaitTest : public CharaMoveTest {
 protected:
  void SetUp() override {
    CharaMoveTest::SetUp();
    build_map({{"........", "........", "........", "........", "........", "........"}});
    tables_.install(image());
    // The image keeps only the addresses of the two size tables. They are members rather than
    // locals of SetUp so that they stay valid for the whole test.
    image().write<uint64_t>(0x45cb38, guest_addr(variable_sizes_));
    image().write<uint64_t>(0x45cb30, guest_addr(flag_sizes_));
    events_.set({events::EventBuilder::area(1, 0, 0), events::EventBuilder::area(2, 0, 0)});
    field().event_headers = events_.table();
    field().event_count = 2;
    // One pointer per event: GetWaitInfo finds a record by event index through this table, so it
    // must have at least event_count entries.
    for (size_t i = 0; i < 2; ++i) record_table_[i] = guest_addr(records_[i].data());
    field().wait_records = guest_addr(record_table_.data());
    field().trigger_count = 0;
  }
  uint64_t record(int n = 0) { return guest_addr(records_[n].data()); }
  uint64_t registry() { return field_addr() + offsetof(FieldClass, registry); }
  // Runs one frame of record 0's wait. Nonzero means the wait goes on, zero means it has ended or
  // there was none.
  int32_t move_wait() { return ask(FieldClass_MoveWait, {record(), registry()}); }
  void queue(int32_t type, int32_t value) { on_field(FieldClass_AddTrigger, {arg(type), arg(value)}); }
  // Rewrites the whole record first, so no kind or counter is left from an earlier wait. SetWait
  // then fills words 1 and 2 and leaves word 0 as given here.
  void wait(int32_t kind, int32_t parameter, int32_t word0 = 0) {
    records_[0] = {word0, 0, 0};
    on_field(FieldClass_SetWait, {record(), arg(kind), arg(parameter)});
  }
  // Copies the queue without consuming it. The cap of 32 is the queue's capacity, so a bad count
  // cannot make the loop read past the triggers.
  std::vector<std::pair<int32_t, int32_t>> queued() {
    std::vector<std::pair<int32_t, int32_t>> q;
    for (int32_t i = 0; i < std::min(field().trigger_count, 32); ++i)
      q.emplace_back(field().triggers[i].type, field().triggers[i].value);
    return q;
  }

  fieldimage::FieldImage tables_;
  events::EventTable events_;
  // Word 0 is a value used by some kinds, such as the number a countdown raises; word 1 is the
  // wait kind, 0 for none; word 2 is the parameter, which a countdown uses as its counter.
  std::array<std::array<int32_t, 3>, 2> records_{};
  std::array<uint64_t, 2> record_table_{};
  uint32_t flag_sizes_[5] = {4, 3, 16, 16, 1};
  uint32_t variable_sizes_[5] = {128, 32, 80, 24, 8};
};

// Each wait kind against the triggers queued before its MoveWait: whether
// it still waits afterwards.
TEST_F(EventWaitTest, WaitKindsOverQueuedTriggers) {
  struct Case {
    const char* what;
    int32_t kind, parameter, word0;
    std::vector<FieldTrigger> before;
    int32_t waits;
  };
  // Type and value must both match for the kinds that compare a value: a kind 3 wait for 4 is not
  // ended by {3, 1} or by {2, 4}. The search also goes past a mismatch, as {16, 8} before {16, 9}
  // shows. In the rows that end with nothing queued, MoveWait itself raises the trigger that ends
  // the wait, except that kind 40 has no handler to wait on.
  const Case cases[] = {
      {"key push {2, 0} without keys ends a wait for no keys", 2, 0, 0, {}, 0},
      {"a wait for other keys stays", 2, 5, 0, {}, 1},
      {"key trigger of the wanted keys", 3, 4, 0, {{3, 4}}, 0},
      {"key trigger of other keys", 3, 4, 0, {{3, 1}, {2, 4}}, 1},
      {"effect end of the effect", 5, 9, 0, {{16, 8}, {16, 9}}, 0},
      {"palette done: its end trigger is raised", 6, 2, 0, {}, 0},
      {"actor done: its end trigger is raised", 7, 9, 0, {}, 0},
      {"message window closed", 8, 0, 0, {{9, 0}}, 0},
      {"a message wait not on a music end", 8, 0, 0, {{kBgmEnd, 0}, {16, 0}}, 1},
      {"wait end of the record's word 0", 11, 0, 6, {{1, 6}}, 0},
      {"wait end of another word", 11, 0, 6, {{1, 5}}, 1},
      {"kind 12 ends on any wait end", 12, 0, 0, {{1, 123}}, 0},
      {"kind 19 on a player move end", 19, 0, 0, {{19, 0}}, 0},
      {"kind 20 on a chara move end", 20, 0, 0, {{20, 7}}, 0},
      {"kind 21 on any actor end", 21, 3, 0, {{21, 4}}, 0},
      {"kind 22: music stopped", 22, 0, 0, {}, 0},
      {"kind 23 on any wait end", 23, 0, 0, {{1, 1}}, 0},
      {"kind 23 not on another type", 23, 0, 0, {{16, 1}, {19, 0}}, 1},
      {"kind 19 not on a chara move end", 19, 0, 0, {{20, 0}}, 1},
      {"an empty queue keeps the wait", 21, 0, 0, {}, 1},
      {"a kind past 23 ends", 40, 0, 0, {{5, 5}}, 0},
  };
  for (const Case& c : cases) {
    // MoveWait can add triggers of its own, and they stay queued after the wait ends, so each row
    // starts from an empty queue.
    field().trigger_count = 0;
    for (const FieldTrigger& t : c.before) queue(t.type, t.value);
    wait(c.kind, c.parameter, c.word0);
    EXPECT_EQ(move_wait(), c.waits) << c.what;
    // An ended wait has its kind cleared to 0, while a continuing one keeps it for the next frame.
    EXPECT_EQ(records_[0][1], c.waits != 0 ? c.kind : 0) << c.what;
    if (c.waits == 0) {
      EXPECT_EQ(records_[0][2], 0) << "cleared: " << c.what;
    }
  }
  records_[0] = {0, 0, 0};
  EXPECT_EQ(move_wait(), 0) << "no wait";
}

TEST_F(EventWaitTest, CountdownRaisesOnItsThirdUpdateThenEveryFrame) {
  wait(12, 3, 44);  // a countdown wait that ends on the wait end via kind 1's handler
  // The counter goes 3, 2, 1, 0 over three calls. Only the call that reaches 0 queues {1, 44},
  // with word 0 as the value, and the same call finds that trigger and ends the wait.
  wait(1, 3, 44);
  EXPECT_EQ(move_wait(), 1);
  EXPECT_EQ(move_wait(), 1);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(move_wait(), 0) << "the third update raises and ends";
  EXPECT_EQ(queued(), (Pairs{{1, 44}}));
  field().trigger_count = 0;
  // Written by hand because the finished wait was cleared. Five updates take the counter to 2, 1,
  // 0, -1 and -2, and the three at or below zero each raise {1, 44}. UpdateWait does not clear the
  // record; in the calls above the wait ended through MoveWait.
  records_[0] = {44, 1, 3};
  for (int k = 0; k < 5; ++k) on_field(FieldClass_UpdateWait, {record()});
  EXPECT_EQ(queued(), (Pairs{{1, 44}, {1, 44}, {1, 44}})) << "again on every later frame";
  EXPECT_EQ(records_[0][2], -2);
  field().trigger_count = 0;
  // A counter of 1 reaches 0 on the first update, so the trigger is raised and found in one call.
  wait(9, 1);
  EXPECT_EQ(move_wait(), 0) << "the time-up countdown ends on its constant entry";
  EXPECT_EQ(queued(), (Pairs{{kTimeUp, 0}}));
}

TEST_F(EventWaitTest, PerFrameWorkOfTheOtherKinds) {
  // Flag bit 0x800, the event state and a matching action id together make the actor count as
  // acting.
  FieldChara& actor = place(3, 1, 1, kSolidShownActive | 0x800);
  actor.event_action_id = 9;
  actor.state = kCharaEvent;
  wait(7, 9);
  EXPECT_EQ(move_wait(), 1) << "the actor still acts";
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(ask(FieldClass_IsEventActorActionActive, {9}) & 0xff, 1);
  // Only the flag changes; the state and the action id stay, so the next answers depend on this
  // bit alone.
  actor.flags &= ~0x800u;
  EXPECT_EQ(ask(FieldClass_IsEventActorActionActive, {9}) & 0xff, 0) << "without the flag bit";
  EXPECT_EQ(move_wait(), 0);
  EXPECT_EQ(queued(), (Pairs{{21, 9}}));
  field().trigger_count = 0;
  wait(22, 0);
  EXPECT_EQ(move_wait(), 0);
  EXPECT_EQ(queued(), (Pairs{{kBgmEnd, 0}}));
  field().trigger_count = 0;
  // The parameter 2 comes back as the value of the type 14 trigger.
  wait(6, 2);
  EXPECT_EQ(move_wait(), 0);
  EXPECT_EQ(queued(), (Pairs{{14, 2}}));
}

// A masked-variable wait on key pushes: the keys under the selector's masks
// go to the variable; a zero result keeps the wait.
TEST_F(EventWaitTest, MaskedVariable) {
  // The selector packs the variable kind in bits 24-31, the index in bits 8-23 and the mask
  // selection in bits 0-7. Here that gives kind 0, index 3 and masks 0x05.
  const int32_t e = 0 << 24 | 3 << 8 | 0x05;  // V1[3], masks 0 and 2
  // A nonzero start value, so that a stored zero can be told from no store at all.
  field().vars_v1[3] = 99;
  wait(10, e);
  EXPECT_EQ(move_wait(), 1) << "no keys: {2, 0}, result 0";
  EXPECT_EQ(field().vars_v1[3], 0) << "the zero result is stored";
  field().trigger_count = 0;
  game().key_state = 0x2;  // a key outside the masks
  EXPECT_EQ(move_wait(), 1);
  // Every MoveWait on this wait queues a key push of its own. The old one is dropped so that the
  // next call sees only the current keys.
  field().trigger_count = 0;
  // 0x6 & 0x05 is 4: bit 1 falls outside the masks, bit 2 remains, and the nonzero result ends the
  // wait.
  game().key_state = 0x6;
  EXPECT_EQ(move_wait(), 0);
  EXPECT_EQ(field().vars_v1[3], 4);
  struct Case {
    int32_t parameter, value, masked;
  };
  // Each selection bit lets the same bit of the value through: 0xf0 on 0x3c leaves 0x30. Bit 8 of
  // 0x1ff has no mask and is lost even with all eight selected.
  for (const Case& c : {Case{0x01, 0xff, 0x01}, Case{0xf0, 0x3c, 0x30}, Case{0x00, -1, 0}, Case{0xff, 0x1ff, 0xff}})
    EXPECT_EQ(ask(FieldClass_GetWaitMaskedValue, {arg(c.parameter), arg(c.value)}), c.masked) << c.parameter;
  EXPECT_EQ(ask(FieldClass_GetWaitVariableKind, {0x0512345au}), 5);
  EXPECT_EQ(ask(FieldClass_GetWaitVariableIndex, {0x0512345au}), 0x1234);
  EXPECT_EQ(ask(FieldClass_GetWaitMaskSelect, {0x0512345au}), 0x5a);
}

// Choice values 0-5 redirect the script to the chosen entry's line.
TEST_F(EventWaitTest, ChoiceRedirect) {
  for (int k = 0; k < 6; ++k) field().select.choices[k][1] = 40 + k;
  struct Case {
    int32_t value;
    bool redirects;
  };
  for (const Case& c :
       {Case{0, true}, Case{2, true}, Case{5, true}, Case{6, false}, Case{-1, false}, Case{INT_MAX, false}}) {
    field().registry = FieldEventRegistry{};
    field().registry.action = 3;
    field().registry.negative_line = 9;
    field().trigger_count = 0;
    queue(7, c.value);
    wait(4, 0);
    // The wait ends for every value, including those that redirect nothing.
    EXPECT_EQ(move_wait(), 0) << c.value;
    EXPECT_EQ(field().registry.action, c.redirects ? 1 : 3) << c.value;
    EXPECT_EQ(field().registry.positive_line, c.redirects ? 40 + c.value : 0) << c.value;
    EXPECT_EQ(field().registry.negative_line, c.redirects ? 0 : 9) << c.value;
  }
}

TEST_F(EventWaitTest, Queue) {
  // Types 100 to 132 are offered. The queue holds 32, so the last one kept is {131, 31} and {132,
  // 32} is dropped without overwriting an entry.
  for (int32_t k = 0; k < 33; ++k) queue(100 + k, k);
  EXPECT_EQ(field().trigger_count, 32);
  EXPECT_EQ(field().triggers[31].type, 131) << "the 33rd dropped";
  EXPECT_EQ(ask(FieldClass_CheckTrigger, {131, 31}) & 0xff, 1);
  EXPECT_EQ(ask(FieldClass_CheckTrigger, {132, 32}) & 0xff, 0);
  EXPECT_EQ(ask(FieldClass_CheckTrigger, {131, 30}) & 0xff, 0) << "type and value both";
  field().trigger_count = 0;
  on_field(FieldClass_SetTriggerWaitEnd, {1});
  on_field(FieldClass_SetTriggerSelectEnd, {2});
  on_field(FieldClass_SetTriggerEffectEnd, {3});
  EXPECT_EQ(queued(), (Pairs{{1, 1}, {7, 2}, {16, 3}}));
  // Removal moves the later entries down, so the order in which they were raised is kept.
  on_field(FieldClass_RemoveTrigger, {0});
  EXPECT_EQ(queued(), (Pairs{{7, 2}, {16, 3}}));
  on_field(FieldClass_SetTriggerPaletteChangeEnd, {4});
  on_field(FieldClass_SetTriggerActorActionEnd, {5});
  on_field(FieldClass_SetTriggerBgmEnd);
  EXPECT_EQ(queued(), (Pairs{{7, 2}, {16, 3}, {14, 4}, {21, 5}, {kBgmEnd, 0}}));
  // Index 9 lies beyond the five entries: nothing is moved, but the count still drops by one,
  // which loses the newest trigger. A caller must therefore pass an index inside the queue.
  on_field(FieldClass_RemoveTrigger, {9});
  EXPECT_EQ(queued(), (Pairs{{7, 2}, {16, 3}, {14, 4}, {21, 5}})) << "past the end: the count";
  on_field(FieldClass_RemoveTrigger, {1});
  EXPECT_EQ(queued(), (Pairs{{7, 2}, {14, 4}, {21, 5}}));
  // A trigger is two 32-bit words, so entry 2 lies 16 bytes into the array.
  EXPECT_EQ(on_field(FieldClass_GetTriggerInfo, {2}), field_addr() + offsetof(FieldClass, triggers) + 16);
  field().trigger_count = 0;
  // The count must stay at 0 here and not go down to -1.
  on_field(FieldClass_RemoveTrigger, {0});
  EXPECT_EQ(field().trigger_count, 0) << "an empty queue";
}

TEST_F(EventWaitTest, WaitRecords) {
  EXPECT_EQ(on_field(FieldClass_GetWaitInfo, {1}), record(1));
  // Index 2 equals event_count, the first index outside the table, and yields a null address.
  EXPECT_EQ(on_field(FieldClass_GetWaitInfo, {2}), 0u) << "past the events";
  EXPECT_EQ(ask(FieldClass_IsEventWaitActive) & 0xff, 0);
  // Record 0 stays idle, so the field-wide query below has to look beyond the first record to
  // report a wait.
  on_field(FieldClass_SetWait, {record(1), 5, 7});
  EXPECT_EQ(records_[1][1], 5);
  EXPECT_EQ(records_[1][2], 7);
  EXPECT_EQ(ask(FieldClass_IsWaitActive, {record(1)}) & 0xff, 1);
  EXPECT_EQ(ask(FieldClass_IsEventWaitActive) & 0xff, 1);
  on_field(FieldClass_ClearWait, {record(1)});
  EXPECT_EQ(records_[1][1], 0);
  EXPECT_EQ(records_[1][2], 0);
  EXPECT_EQ(ask(FieldClass_IsEventWaitActive) & 0xff, 0);
}

TEST_F(EventWaitTest, KeyTriggers) {
  // The two raisers read different key words: type 2 carries key_state, type 3 carries
  // key_trigger.
  game().key_state = 0x81;
  on_field(FieldClass_SetTriggerKeyPush);
  game().key_trigger = 0x0c;
  on_field(FieldClass_SetTriggerKeyTrigger);
  EXPECT_EQ(queued(), (Pairs{{2, 0x81}, {3, 0x0c}}));
}

// Diagnostic names: wait kinds by offsets relative to their table, trigger
// types by address; the fallback outside the tables.
TEST_F(EventWaitTest, Names) {
  const uint64_t waits = 0x318fb0, triggers = 0x4591a0, fallback = 0x71ef5;
  // Entries of the wait table are 32-bit offsets from the table's own start, so entry 22 names the
  // text at waits + 0x100. Kind 23 is a working wait but gets the fallback name.
  image().write<int32_t>(waits + 4 * 22, 0x100);
  // Entries of the trigger table are full 64-bit addresses, and 33 is the last index that is
  // looked up.
  image().write<uint64_t>(triggers + 8 * 33, image().addr(0x5000));
  struct Case {
    GuestFn fn;
    int32_t n;
    uint64_t name;
  };
  const Case cases[] = {
      {FieldClass_GetWaitName, 22, image().addr(waits + 0x100)}, {FieldClass_GetWaitName, 23, image().addr(fallback)},
      {FieldClass_GetWaitName, -1, image().addr(fallback)},      {FieldClass_GetTriggerName, 33, image().addr(0x5000)},
      {FieldClass_GetTriggerName, 34, image().addr(fallback)},
  };
  for (const Case& c : cases) EXPECT_EQ(on_field(c.fn, {arg(c.n)}), c.name) << c.n;
}

// The player's state, and an event whose conditions fail though it runs.
TEST_F(EventWaitTest, EventActiveState) {
  FieldChara& player = place(0, 2, 2);
  field().player_chara = chara_addr(0);
  FieldChara& walker = place(4, 3, 3);
  // Event 40 depends on a flag that is still unset, event 104 belongs to a chara, and event 41 has
  // neither a condition nor a chara.
  events_.set({events::EventBuilder::area(40, 0, 0).flag(0, 5, 0, true), events::EventBuilder::chara(104, 3, 3),
               events::EventBuilder::area(41, 0, 0)});
  // The event table was replaced, so the pointer and the count set in SetUp have to be set again.
  field().event_headers = events_.table();
  field().event_count = 3;
  // The guest reaches this entry through stacks[0], then stack[0], with a depth of 1. All of these
  // are locals read by address and must outlive the queries below.
  std::array<int32_t, 7> running{1, 0, 0, 2, 0, 0, 0};  // event index 0
  std::array<uint64_t, 10> stack{guest_addr(running.data())};
  std::array<uint64_t, 3> stacks{guest_addr(stack.data()), 0, 0};
  std::array<int32_t, 3> depths{1, 0, 0};
  field().event_stacks = guest_addr(stacks.data());
  field().stack_depths = guest_addr(depths.data());
  const int32_t me = field_test::SystemBytes::kPlayerEventId;
  // Frame 2 of 8 counts as walking; frame 8 of 8 does not.
  player.action_frame = 2;
  player.action_length = 8;
  EXPECT_EQ(ask(FieldClass_GetEventActiveState, {arg(me)}), 2) << "walking";
  player.action_frame = 8;
  EXPECT_EQ(ask(FieldClass_GetEventActiveState, {arg(me)}), 1);
  // The queued player move end takes precedence over the finished frames, so the answer changes
  // from 1 to 3.
  queue(19, 0);
  EXPECT_EQ(ask(FieldClass_GetEventActiveState, {arg(me)}), 3) << "its move just ended";
  EXPECT_EQ(ask(FieldClass_GetEventActiveState, {40}), 0) << "hidden while it runs";
  // Meets the condition of event 40. Being on the stack was not enough: the conditions are judged
  // first, and only then does running give 4.
  game().flags_kind5 = 1;
  EXPECT_EQ(ask(FieldClass_GetEventActiveState, {40}), 4) << "shown and running";
  EXPECT_EQ(ask(FieldClass_GetEventActiveState, {41}), 1) << "a fixed event";
  walker.action_frame = 0;
  walker.action_length = 4;
  EXPECT_EQ(ask(FieldClass_GetEventActiveState, {104}), 2);
  walker.action_length = 0;
  EXPECT_EQ(ask(FieldClass_GetEventActiveState, {104}), 1);
  // The trigger's value is the chara number 4, not the event id 104.
  queue(20, 4);
  EXPECT_EQ(ask(FieldClass_GetEventActiveState, {104}), 3) << "a move end of its chara number";
  EXPECT_EQ(ask(FieldClass_GetEventActiveState, {999}), 0) << "no event with the id";
}

// The touch on a chara of story part 7, map 350.
class TouchCharaTest : public EventWaitTest {
 protected:
  void SetUp() override {
    EventWaitTest::SetUp();
    // The view must exist before the next line takes the address of the touch panel inside it.
    make_view_graphics(640, 384);
    panel_ = guest_ptr<KelTouchPanel>(graphics_state().view + offsetof(KelView, touch_panel));
    // With a scale of 1, positions written to the panel are already screen units.
    panel_->output_scale = {1, 1};
    // The touch on a chara needs this story part and map; with map 351 the same touch moves
    // nobody.
    game().story_no = 7;
    field().current_map = 350;
    field().view_width = 640;
    field().view_height = 384;
    place(0, 0, 0);
    field().player_chara = chara_addr(0);
    FieldChara& c = place(5, 4, 3);
    c.event_id = 5;
  }
  void TearDown() override {
    // The switch and the installed hooks are not part of the fixture, so they are reset here, or
    // they would still be active in the next test.
    guest_hook_switch_set(kHookSwitchEnhance, false);
    guest_hooks_reset_for_tests();
    graphics_state().view = 0;
    EventWaitTest::TearDown();
  }
  // Releases a touch at (x, y) and runs the key push raiser, which handles the touch. The result
  // is the raised key value. It is 0 both for a hit that moves the player and for a miss on this
  // map, so callers tell the two apart by the player's cell.
  int32_t touch(float x, float y) {
    panel_->position[0] = {x, y};
    panel_->release[0] = true;
    field().trigger_count = 0;
    on_field(FieldClass_SetTriggerKeyPush);
    EXPECT_EQ(field().trigger_count, 1);
    return field().triggers[0].value;
  }
  KelTouchPanel* panel_ = nullptr;
};

// Chara 5 at cell (4, 3): its screen point is (464, 294).
TEST_F(TouchCharaTest, MovesThePlayerBelowTheChara) {
  struct Case {
    float x, y;
    bool hit;
  };
  // The hit box reaches 27 units sideways and 35 units up and down, edges included: 464 + 27 = 491
  // and 294 + 35 = 329 still hit, while 492 and 330 miss.
  for (const Case& c : {Case{464, 294, true}, Case{491, 329, true}, Case{437, 259, true}, Case{492, 294, false},
                        Case{464, 330, false}, Case{436, 294, false}}) {
    // A hit leaves the player at (4, 4), where the next touch would not move him, so he goes back
    // first.
    place(0, 0, 0);
    EXPECT_EQ(touch(c.x, c.y), 0) << c.x << " " << c.y;
    EXPECT_EQ(chara(0).cell_x, c.hit ? 4 : 0) << c.x << " " << c.y;
    EXPECT_EQ(chara(0).cell_y, c.hit ? 4 : 0) << c.x << " " << c.y;
  }
  place(0, 0, 0);
  // The two directions start out different, so the checks below show which one each direction
  // field takes over.
  chara(0).mapped_dir = 2;
  chara(0).face_dir = 1;
  EXPECT_EQ(touch(464, 294), 0);
  EXPECT_EQ(chara(0).pixel_x, 144);
  EXPECT_EQ(chara(0).pixel_y, 144);
  EXPECT_EQ(chara(0).move_dir, 2);
  EXPECT_EQ(chara(0).mapped_dir, 2) << "the turn table's entry";
  EXPECT_EQ(chara(0).shown_dir, 1);
  EXPECT_EQ(chara(0).face_dir, 2);
  // The player already stands on the target cell, so the touch is passed on as key bit 0x10
  // instead of moving him.
  EXPECT_EQ(touch(464, 294), 0x10) << "standing below already";
  EXPECT_NE(game().key_trigger & 0x100020u, 0u);
  field().current_map = 351;
  place(0, 0, 0);
  EXPECT_EQ(touch(464, 294), 0x10) << "another map: the touch bit";
  EXPECT_EQ(chara(0).cell_x, 0);
}

// The hook callback receives only the context and the site, so the test passes it the chosen site
// and shift through globals.
float hook_shift = 0;
uint64_t shift_site = 0;
std::vector<uint64_t> touch_sites;
int shift_s0(GuestContext* c, uint64_t site) {
  touch_sites.push_back(site);
  // Only the chosen site changes s0; the other sites are just recorded.
  if (site == shift_site) guest_set_float(c, 0, guest_float(c, 0) + hook_shift);
  return 0;
}

// A touch that misses the chara hits once the hook at one site moves s0
// (the value before the division by the view width, before the scaling to
// 640, before the Y formula).
TEST_F(TouchCharaTest, HookSitesMoveTheHit) {
  guest_hook_install(GuestHook::kEnhText, shift_s0);
  struct Case {
    uint64_t site;
    float shift, x, y;
  };
  // Each shift moves the chara's point onto the touch. 464 + 100 is 564; 0.1 is added to a
  // fraction of the view width, so it counts 0.1 * 640 = 64 and gives 528; 294 + 60 is 354, as the
  // view height of 384 leaves Y unscaled.
  const Case cases[] = {{0x3c2974, 100, 564, 294}, {0x3c297c, 0.1f, 528, 294}, {0x3c29bc, 60, 464, 354}};
  for (const Case& c : cases) {
    shift_site = c.site;
    hook_shift = c.shift;
    // With the switch off the installed hook must not run at all: no site is recorded and the
    // touch misses.
    for (bool on : {false, true}) {
      guest_hook_switch_set(kHookSwitchEnhance, on);
      place(0, 0, 0);
      touch_sites.clear();
      touch(c.x, c.y);
      EXPECT_EQ(chara(0).cell_x, on ? 4 : 0) << std::hex << c.site << " switched " << on;
      EXPECT_EQ(touch_sites.size(), on ? 3u : 0u);
    }
  }
}

float site_s0[2], site_s1[2];
int record_point_sites(GuestContext* c, uint64_t site) {
  // Keeps the X site as 0 and the Y site as 1; a third site is ignored.
  const int k = site == 0x3c297c ? 0 : site == 0x3c29bc ? 1 : -1;
  if (k >= 0) {
    site_s0[k] = guest_float(c, 0);
    // The second operand is in s1 at the X site, where it is the factor, but in s12 at the Y site,
    // where it is the divisor.
    site_s1[k] = guest_float(c, k == 0 ? 1 : 12);
  }
  return 0;
}

// The screen point bit for bit against the AArch64 reference: scroll,
// shake, looping layers, camera offsets and odd view sizes. The host's point
// is found from the hits: the first touch that hits, scanning from a guess,
// lies 27 (35) units before it.
TEST_F(TouchCharaTest, ScreenPointAgainstTheReference) {
  Aarch64Reference ref(TRX_TOUCH_POINT_REF);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  guest_hook_install(GuestHook::kEnhText, record_point_sites);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  // Floats go to the reference as their raw bits, so no text conversion can round them.
  auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
  auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  // Puts the player back before every probe. Only the chara's pixel position varies below, not its
  // cell, so a hit still lands him on (4, 4).
  auto hits = [&](int32_t x, int32_t y) {
    place(0, 0, 0);
    touch(static_cast<float>(x), static_cast<float>(y));
    return chara(0).cell_x == 4 && chara(0).cell_y == 4;
  };
  std::array<int32_t, 12> scrolls{};  // the layer's 48-byte scroll record
  std::array<uint8_t, 40> layer{};
  field().scroll_infos = guest_addr(scrolls.data());
  field().layers = guest_addr(layer.data());
  field().layer_count = 1;
  struct View {
    float w, h, cx, cy;
  };
  const View views[] = {{640, 384, 0, 0}, {480.5f, 290.25f, 13.7f, -8.2f}, {1000, 600, -250.5f, 99.9f}};
  for (const View& v : views) {
    for (int32_t px : {0, 144, -77, 4000}) {
      for (int32_t loop = 0; loop < 2; ++loop) {
        for (int32_t shaking = 0; shaking < 2; ++shaking) {
          // py follows px, for example 77 for 144 and -33 for -77, since the division truncates
          // toward zero. The map width is 0 unless the layer loops.
          const int32_t ox = 3, py = px / 2 + 5, sx = 11, sy = -6, scx = 70, scy = -33, w = loop != 0 ? 8 : 0;
          FieldChara& c = chara(5);
          c.pixel_x = px;
          c.draw_offset_x = ox;
          c.pixel_y = py;
          c.layer = 0;
          field().shake.target_kind = shaking != 0 ? 2 : 0;
          field().shake.offset_x = sx;
          field().shake.offset_y = sy;
          scrolls[0] = scx;
          scrolls[1] = scy;
          // Bytes 3 and 4 of the layer record switch looping for the two axes.
          layer[3] = layer[4] = static_cast<uint8_t>(loop);
          field().map_width = w;
          field().map_height = 6;
          field().view_centre[0] = v.cx;
          field().view_centre[1] = v.cy;
          field().view_width = v.w;
          field().view_height = v.h;
          // This touch is far outside any box. It is made only to run the calculation, so that the
          // hook fills site_s0 and site_s1 for the guess.
          touch(-1e9f, -1e9f);
          // Repeats the last steps of the calculation in host floats. With s0 = 320 and s1 = 384,
          // for instance, Y becomes 320 - 26 = 294. It only has to be near enough for the scans,
          // as the exact point comes from the hits.
          const int32_t gx = arm::f2i(site_s0[0] * site_s1[0]);
          const int32_t gy = arm::f2i(site_s0[1] / site_s1[1] * 384.0f - 26.0f);
          // The scans start 60 units before the guess, outside the box of 27 by 35, so the first
          // hit is its edge. X is scanned along gy, which must lie within the box's height.
          int32_t x = gx - 60, y = gy - 60;
          while (x < gx + 60 && !hits(x, gy)) ++x;
          // For a point at 464 the first hit is 437, and 437 + 27 restores it. If nothing hits, x
          // ends at gx + 87.
          x += 27;
          while (y < gy + 60 && !hits(x, y)) ++y;
          y += 35;
          // Hands over the inputs in the order the reference expects, with the point found by the
          // scans, copied because x and y end with this pass of the loop.
          ref.add_ints(Aarch64Reference::line("point", {u(px), u(ox), u(py), u(shaking), u(sx), u(sy), u(scx), u(scy),
                                                        u(loop), u(loop), u(w), 6, f(v.cx), f(v.cy), f(v.w), f(v.h)}),
                       [x, y] {
                         return std::vector<uint32_t>{static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
                       });
        }
      }
    }
  }
  // Runs once, after all 48 combinations of view, pixel position, looping and shake have been
  // added.
  ref.check();
}

}  // namespace

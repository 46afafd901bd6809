// Event queries: the index of an id, the running records of a stack while
// the event's own command runs and otherwise, the boot-condition tests, the
// small accessors and the diagnostic names; the event position and member
// data accessors.
#include <gtest/gtest.h>

#include <string>

#include "game/core/state/member_status.h"
#include "game/field/event_info_queries.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/member_data.guest.h"
#include "game/field/reference_fixture.h"

namespace {

using field_test::ReferenceTest;

// Checks the event queries against a small map built in guest memory. SetUp installs three map
// events and two common ones, two of which share an id, and the tests then change the stacks,
// triggers, charas or members they need before asking through ask or on_field. Expected values are
// written out by hand, so a change in index order, record layout or data code shows up as a wrong
// number.
class EventQueryTest : public ReferenceTest {
 protected:
  // The table order fixes the indexes the tests rely on: 0, 1 and 2 are the map events 10, 20 and
  // 30, and 3 and 4 are the common events 20 and 40.
  void SetUp() override {
    ReferenceTest::SetUp();
    // Map events 10, 20, 30 (20 a chara event), common events 20 and 40.
    install_events({events::EventBuilder::area(10, 1, 1), events::EventBuilder::chara(20),
                    events::EventBuilder::area(30, 2, 3, 1, 1, 2)},
                   {events::EventBuilder::area(20, 0, 0), events::EventBuilder::area(40, 0, 0)});
  }
};

TEST_F(EventQueryTest, IndexesOfIds) {
  struct Case {
    int32_t id, index;
  };
  // Id 20 exists at index 1 and at index 3, and the map event must win. Id 40 shows that the
  // search reaches the common events, while 50 and -1 match no header.
  for (const Case& c : {Case{10, 0}, Case{20, 1}, Case{30, 2}, Case{40, 4}, Case{50, -1}, Case{-1, -1}})
    EXPECT_EQ(ask(FieldClass_EventIDToIndex, {arg(c.id)}), c.index) << "id " << c.id;
  EXPECT_EQ(ask(FieldClass_GetTotalEventCount), 5);
  EXPECT_EQ(ask(FieldClass_GetEventCount), 3);
  struct Index {
    uint32_t common;
    int32_t n, index;
  };
  // The flag 0x100 has a zero low byte, so it must count as false although the register is not
  // zero.
  for (const Index& c : {Index{0, 1, 1}, Index{1, 1, 4}, Index{0x100, 1, 1}})
    EXPECT_EQ(ask(FieldClass_GetEventIndex, {c.common, arg(c.n)}), c.index);
  // The boundary is the map event count of 3: index 2 is the last map event and 3 the first common
  // one.
  for (int32_t i : {0, 2, 3, 4}) EXPECT_EQ(ask(FieldClass_IsCommonEventIndex, {arg(i)}), i >= 3 ? 1 : 0) << i;
  for (int32_t c : {0, 4, 5, 6}) EXPECT_EQ(ask(FieldClass_IsAsyncBootCondition, {arg(c)}), c == 5 ? 1 : 0) << c;
}

// Records of event 0's stack: record r runs event (r + 1) % 5's script at
// line 100 + r.
TEST_F(EventQueryTest, RunningRecords) {
  // Record 0 runs event 1 (id 20), record 1 event 2 (id 30), record 8 event 4 (id 40) and record 9
  // event 0 (id 10); the id columns of the cases follow from this.
  for (int r = 0; r < 10; ++r) set_record(0, r, (r + 1) % 5, 100 + r);
  // Event 3 gets a different line and script, so an answer taken from event 0's stack would be
  // noticed.
  set_record(3, 0, 2, 7);
  struct Case {
    const char* what;
    int32_t depth;
    int32_t executing, owner;  // the command record's event and stack
    int32_t event;
    int32_t current, prev, root, prev_id, root_id;
  };
  const Case cases[] = {
      {"three records", 3, -1, -1, 0, 102, 101, 100, 30, 20},
      {"one record", 1, -1, -1, 0, 100, 100, 100, 20, 20},
      {"ten records", 10, -1, -1, 0, 109, 108, 100, 40, 20},
      {"no record: record 0", 0, -1, -1, 0, 100, 100, 100, 20, 20},
      {"its own command executing", 3, 0, 0, 0, 103, 102, 100, 20, 20},
      {"a called event's command on event 0's stack", 3, 4, 0, 4, 103, 102, 100, 20, 20},
      {"another event executing", 3, 4, 0, 0, 102, 101, 100, 30, 20},
      {"ten records with the command executing: past the stack", 10, 0, 0, 0, 0, 109, 100, 10, 20},
  };
  for (const Case& c : cases) {
    set_depth(0, c.depth);
    // Both registry fields are set for each case, since the pair decides which stack is read and
    // whether its top moves up one place.
    field().registry.script = c.executing;
    field().registry.owner = c.owner;
    EXPECT_EQ(ask(FieldClass_GetCurrentEventInfoLine, {arg(c.event)}), c.current) << c.what;
    EXPECT_EQ(ask(FieldClass_GetPrevEventInfoLine, {arg(c.event)}), c.prev) << c.what;
    EXPECT_EQ(ask(FieldClass_GetRootEventInfoLine, {arg(c.event)}), c.root) << c.what;
    EXPECT_EQ(ask(FieldClass_GetPrevEventInfoID, {arg(c.event)}), c.prev_id) << c.what;
    EXPECT_EQ(ask(FieldClass_GetRootEventInfoID, {arg(c.event)}), c.root_id) << c.what;
  }
  // Back to idle, so that the queries on event 3 below use its own stack and counted depth.
  field().registry.script = -1;
  field().registry.owner = -1;
  set_depth(3, 1);
  EXPECT_EQ(ask(FieldClass_GetCurrentEventInfoLine, {3}), 7);
  EXPECT_EQ(ask(FieldClass_GetRootEventInfoID, {3}), 30);
  EXPECT_EQ(ask(FieldClass_GetEventInfoCount, {3}), 1);
  // Index 5 equals the total of map and common events and is the first one outside. Index -1
  // equals the idle registry.script and is caught through the owner instead.
  for (int32_t e : {5, -1}) {
    EXPECT_EQ(ask(FieldClass_GetCurrentEventInfoLine, {arg(e)}), 0) << "an index outside the tables " << e;
    EXPECT_EQ(ask(FieldClass_GetRootEventInfoID, {arg(e)}), 0) << "an index outside the tables " << e;
  }
  // A record whose script index lies outside the tables names no event.
  set_record(3, 0, 9, 7);
  EXPECT_EQ(ask(FieldClass_GetRootEventInfoID, {3}), 0);
}

TEST_F(EventQueryTest, BootConditionTests) {
  field().trigger_count = 0;
  // Writes the entry at the current count and then raises the count, so the queue holds just what
  // is added from here on.
  auto queue = [&](int32_t type, int32_t value) { field().triggers[field().trigger_count++] = {type, value}; };
  queue(25, 10);
  queue(26, 10);
  // The one type queued for event 30: it shows that a test needs both its own type and the
  // header's id to match.
  queue(27, 30);
  queue(28, 10);
  queue(29, 10);
  queue(30, 10);
  const uint64_t h10 = guest_read<uint64_t>(field().event_headers);
  // Headers are reached through 8-byte pointers, so index 2 lies 16 bytes in.
  const uint64_t h30 = guest_read<uint64_t>(field().event_headers + 16);
  struct Case {
    const char* what;
    GuestFn fn;
    bool for10, for30;
  };
  const Case cases[] = {
      {"none", FieldClass_CheckBootNone, false, false},        {"25", FieldClass_CheckBootOfTrigger25, true, false},
      {"26", FieldClass_CheckBootOfTrigger26, true, false},    {"27", FieldClass_CheckBootOfTrigger27, false, true},
      {"28", FieldClass_CheckBootOfTrigger28, true, false},    {"29", FieldClass_CheckBootOfTrigger29, true, false},
      {"30", FieldClass_CheckBootOfTrigger30, true, false},    {"appear", FieldClass_CheckBootOfAppear, true, true},
      {"appear 2", FieldClass_CheckBootOfAppear2, true, true},
  };
  for (const Case& c : cases) {
    // A bool result is defined in its low byte only, hence the mask.
    EXPECT_EQ(on_field(c.fn, {h10}) & 0xff, c.for10 ? 1u : 0u) << c.what << " of event 10";
    EXPECT_EQ(on_field(c.fn, {h30}) & 0xff, c.for30 ? 1u : 0u) << c.what << " of event 30";
  }
  // An event whose first header with its id has a failing condition: the
  // item block with an item not held.
  mapdata::Event hidden = events::EventBuilder::area(50, 0, 0).item(3);
  // Replaces the tables built by SetUp, so header addresses taken earlier no longer stand for
  // these events.
  install_events({hidden, events::EventBuilder::area(50, 1, 1)});
  const uint64_t second = guest_read<uint64_t>(field().event_headers + 8);
  // The header passed in has no item condition of its own; the answer still is no, because its id
  // 50 leads to the hidden event at index 0.
  EXPECT_EQ(on_field(FieldClass_CheckBootOfAppear, {second}) & 0xff, 0u) << "the first event with the id decides";
  // With item 3 now held, the hidden event's condition passes and the same header gives yes.
  order_[3] = 3;
  counts_[3] = 1;
  EXPECT_EQ(on_field(FieldClass_CheckBootOfAppear2, {second}) & 0xff, 1u);
}

TEST_F(EventQueryTest, LinesAndNames) {
  std::array<int32_t, 5> counts{3, 0, 1, 0, 0};
  std::array<uint8_t, 4> line_a{1, 2, 3, 0}, line_b{4, 0, 0, 0};
  // The pointer chain mirrors the accessor: event to line array, line array to line bytes. The
  // backing arrays must outlive the calls, as the field holds only their addresses.
  std::array<uint64_t, 2> lines0{guest_addr(line_a.data()), guest_addr(line_b.data())};
  std::array<uint64_t, 5> lines{guest_addr(lines0.data()), 0, 0, 0, 0};
  field().event_line_counts = guest_addr(counts.data());
  field().event_lines = guest_addr(lines.data());
  EXPECT_EQ(ask(FieldClass_GetEventLineCount, {0}), 3);
  EXPECT_EQ(ask(FieldClass_GetEventLineCount, {2}), 1);
  EXPECT_EQ(on_field(FieldClass_GetEventLineData, {0, 1}), guest_addr(line_b.data()));

  // Two bytes are written so that the terminator follows the question mark.
  image().write_bytes(fieldimage::kNameFallback, "?", 2);
  struct Names {
    GuestFn fn;
    uint64_t table;
    const char* prefix;
    int count;
  };
  for (const Names& n : {Names{FieldClass_GetBootConditionName, fieldimage::kBootNames, "B", 9},
                         Names{FieldClass_GetCommandName, fieldimage::kCommandNames, "C", 172}}) {
    fieldimage::write_name_table(image(), n.table, n.prefix, n.count, 0x5fd000);
    // First, middle and last entry, then the two nearest misses: for 9 names these are 0, 4, 8, 9
    // and -1.
    for (int32_t k : {0, n.count / 2, n.count - 1, n.count, -1}) {
      const std::string want = k >= 0 && k < n.count ? n.prefix + std::to_string(k) : "?";
      EXPECT_STREQ(guest_ptr<const char>(on_field(n.fn, {arg(k)})), want.c_str()) << n.prefix << " " << k;
    }
  }
}

TEST_F(EventQueryTest, EventPositions) {
  FieldChara& c = place(5, 6, 3, field_test::kSolidShownActive, 1, 2);
  // Ties the chara to map event 20, whose position must come from the chara and not from its
  // header.
  c.event_id = 20;
  c.position |= 0x0f0a0000;  // height and turn count bits that the query drops
  const uint64_t h10 = guest_read<uint64_t>(field().event_headers);
  const uint64_t h20 = guest_read<uint64_t>(field().event_headers + 8);
  const uint64_t h30 = guest_read<uint64_t>(field().event_headers + 16);
  // The packed form is layer at bit 20, y at bit 8 and x at bit 0: event 10 stands at x 1, y 1 on
  // layer 0, event 30 at x 2, y 3 on layer 2.
  EXPECT_EQ(on_field(FieldClass_GetEventPosition, {h10}), 0x000101u);
  EXPECT_EQ(on_field(FieldClass_GetEventPosition, {h30}), 0x200302u);
  const uint32_t after = static_cast<uint32_t>(on_field(FieldClass_GetAfterPosition, {chara_addr(5)}));
  EXPECT_EQ(on_field(FieldClass_GetEventPosition, {h20}), after & 0xf0ffffu);
  // Layer 1, y 3, x 6 after masking; this pins the number itself, so the line above cannot pass
  // with two equally wrong values.
  EXPECT_EQ(after & 0xf0ffffu, 0x100306u);
  // A fixed event ignores a chara with its id.
  place(6, 7, 0).event_id = 30;
  EXPECT_EQ(on_field(FieldClass_GetEventPosition, {h30}), 0x200302u);
  c.event_id = -1;
  EXPECT_EQ(on_field(FieldClass_GetEventPosition, {h20}), 0u) << "a chara event without a chara";
}

TEST_F(EventQueryTest, MemberDataCodes) {
  MEMBER_STATUS& m = game().members[7];
  // Unlike the member's index 7, so code 0 shows that it returns the stored id and not the index
  // asked with.
  m.id = -7;
  m.job = 3;
  m.level = 9;
  m.hp = 301;
  m.mp = 302;
  m.condition = 0x40;
  m.job_level[3] = 6;
  m.job_ap[3] = -4;
  // The fields get distinct runs of numbers so that a code reading a neighbouring field or element
  // gives a visibly different value.
  for (int k = 0; k < 5; ++k) m.equip[k] = static_cast<int16_t>(20 + k);
  m.battle_mark = 1;
  // Bits 0, 3 and 4 are set, which codes 30-34 must return as 1, 0, 0, 1, 1.
  m.equip_lock = 0b11001;
  m.max_hp = 401;
  m.max_mp = 402;
  m.attack_total = 403;
  m.attack = 404;
  for (int k = 0; k < 4; ++k) m.defence[k] = 405 + k;
  for (int k = 0; k < 5; ++k) m.stat[k] = 410 + k;
  for (int k = 0; k < 6; ++k) m.slot[k] = static_cast<int16_t>(-100 - k);
  // Place 5 of the party holds member 7, which is what code 28 must find.
  game().party_ids[0][5] = 7;
  // Indexed by code. Codes 13-17 take the stats in the order 0, 2, 4, 3, 1, giving 410, 412, 414,
  // 413, 411, and code 2 expects 10 for a stored level of 9. Codes 19 and 21 read the job arrays
  // at the member's job, 3.
  const int32_t want[35] = {-7,   0, 10, 401, 402, 301, 302, 403, 404, 405, 406, 407,  408, 410, 412, 414, 413, 411,
                            0x40, 6, 3,  -4,  20,  21,  22,  23,  24,  1,   5,   -100, 1,   0,   0,   1,   1};
  for (int32_t code = 0; code < 35; ++code)
    EXPECT_EQ(ask(FieldClass_GetCharaData, {7, arg(code), 0}), want[code]) << "code " << code;
  EXPECT_EQ(ask(FieldClass_GetCharaData, {7, 29, 3}), -103) << "the fourth slot";
  EXPECT_EQ(ask(FieldClass_GetCharaData, {7, 29, 223}), 0) << "the record's last slot";
  EXPECT_EQ(ask(FieldClass_GetCharaData, {7, 29, 224}), 0) << "past the record";
  EXPECT_EQ(ask(FieldClass_GetCharaData, {7, 29, arg(-1)}), 0) << "before the slots";
  EXPECT_EQ(ask(FieldClass_GetCharaData, {24, 2, 0}), 0) << "member 24";
  EXPECT_EQ(ask(FieldClass_GetCharaData, {arg(-1), 2, 0}), 0) << "member -1";
  EXPECT_EQ(ask(FieldClass_GetCharaData, {7, 35, 0}), 0) << "code 35";
  EXPECT_EQ(ask(FieldClass_GetCharaDataDefault, {7, 2}), 10);
  // The default form takes no parameter and must give slot 0.
  EXPECT_EQ(ask(FieldClass_GetCharaDataDefault, {7, 29}), -100);
  game().party_ids[0][5] = -1;
  EXPECT_EQ(ask(FieldClass_GetCharaData, {7, 28, 0}), -1) << "not in the party";
}

}  // namespace

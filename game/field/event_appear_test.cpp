// Event appear conditions, the appearing event on a cell and the running
// test of an event's script, on the field of a builder map.
#include <gtest/gtest.h>

#include "game/field/chara_move_fixture.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_tables.guest.h"
#include "game/field/field_chara.h"
#include "support/event_builder.h"
#include "support/field_image.h"

namespace {

using field_test::CharaMoveTest;

// Lays out the field and bag that the condition checks read. The guest code gets host memory
// through guest_addr(), so whatever it points at must outlive the calls; the fixture keeps those
// arrays as members for that reason.
class EventAppearTest : public CharaMoveTest {
 protected:
  void SetUp() override {
    CharaMoveTest::SetUp();
    // Two layers of 8 by 4 open cells. The second layer lets a lookup on layer 1 miss an area that
    // lies on layer 0, and column 7 is the last one a walker can reach.
    build_map({{"........", "........", "........", "........"}, {"........", "........", "........", "........"}});
    // -1 marks an empty party slot. The member test also compares with the number of occupied
    // slots, so a slot left at another value would shift that count.
    for (auto& set : game().party_ids) std::fill(std::begin(set), std::end(set), -1);
    game().party_set = 0;
    // Variable operators 0-8 and timer operators 0-5 in the order of their
    // handlers.
    const uint8_t variable[9] = {0, 98, 104, 110, 116, 122, 128, 134, 0};
    const uint8_t timer[6] = {0, 33, 35, 38, 41, 44};
    // The timer table takes six bytes from 0x31934c and so ends right where this one starts at
    // 0x319352. A seventh timer entry would overwrite the entry of variable operator 0.
    for (uint64_t k = 0; k < 9; ++k) image().write<uint8_t>(0x319352 + k, variable[k]);
    for (uint64_t k = 0; k < 6; ++k) image().write<uint8_t>(0x31934c + k, timer[k]);
    // Nothing held and nothing listed. An item passes only with a count above zero and its id in
    // the order list, so a test has to set both arrays.
    counts_.fill(0);
    order_.fill(-1);
    game().bag_counts = guest_addr(counts_.data());
    game().bag_order = guest_addr(order_.data());
  }
  // Copies the header into a zeroed row, so no byte of an earlier case survives, and runs the
  // whole check on it. Only the low byte of the returned register is the answer, hence the mask.
  bool appears(const mapdata::Event& e) {
    row_ = {};
    std::copy(e.header.begin(), e.header.end(), row_.begin());
    return (on_field(FieldClass_CheckEventAppear, {guest_addr(row_.data())}) & 0xff) != 0;
  }
  std::array<int32_t, 640> counts_{}, order_{};
  // One byte longer than the 63 header bytes, so the last byte stays zero after the copy.
  std::array<uint8_t, 64> row_{};
};

// Header values are big-endian, so the high byte goes first: 3 becomes 0, 3. The cast to unsigned
// keeps the shift well defined for negative values.
void be16(mapdata::Event& e, size_t at, int32_t v) {
  e.header[at] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8);
  e.header[at + 1] = static_cast<uint8_t>(v);
}
// The shifts run 24, 16, 8, 0, so operand 5 is stored as 0, 0, 0, 5.
void be32(mapdata::Event& e, size_t at, int32_t v) {
  for (size_t k = 0; k < 4; ++k) e.header[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (24 - 8 * k));
}

// Enable bytes at 9, 14, 19, 28, 31 and 34 (block sizes 4, 4, 8, 2, 2, 5).
mapdata::Event variable_test(int32_t operand, uint8_t op) {
  // Only the variable block is enabled, so its result alone decides. An enable byte is followed by
  // its block's data: 19 plus 1 plus 8 bytes gives 28, the next enable byte.
  mapdata::Event e = mapdata::fixed_event(1);
  e.header[19] = 1;
  e.header[20] = 0;  // kind 0
  be16(e, 21, 3);    // index 3
  be32(e, 23, operand);
  e.header[27] = op;
  return e;
}

// The variable holds 5 and stands on the left: operator 0 is "differs", 1 "equals", 2 "greater", 3
// "less", 4 "at least", 5 "at most". Operator 6 tests shared bits: 5 and 4 have one, 5 and 2 have
// none. Operators 9 and 200 lie past the table and fail.
TEST_F(EventAppearTest, VariableComparisons) {
  field().vars_v1[3] = 5;
  // The image stores only the address of this array; being static, it stays valid after the test
  // body has returned.
  static uint32_t sizes[5] = {128, 32, 80, 24, 8};
  image().write<uint64_t>(0x45cb38, guest_addr(sizes));
  struct Case {
    int32_t operand;
    uint8_t op;
    bool appears;
  };
  const Case cases[] = {
      {5, 0, false}, {4, 0, true},  {5, 1, true}, {4, 1, false}, {4, 2, true},    {5, 2, false},
      {6, 3, true},  {5, 3, false}, {5, 4, true}, {6, 4, false}, {5, 5, true},    {4, 5, false},
      {4, 6, true},  {2, 6, false}, {0, 7, true}, {5, 9, false}, {5, 200, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(appears(variable_test(c.operand, c.op)), c.appears) << "operand " << c.operand << " op " << int(c.op);
}

// Enables a single block per case and pokes raw bytes, so the header offsets are tested without
// the builder. The timer is 100 and its window is c to c + 14: c = 90 gives 90 to 104 and holds, c
// = 80 gives 80 to 94 and doesn't.
TEST_F(EventAppearTest, FlagItemMemberAndTimerBlocks) {
  game().flags_kind5 = 1u << 4;
  game().party_ids[0][0] = 3;
  // Slot 1 stays empty, so two slots are occupied. That is why member 2 passes although nobody has
  // that id, and why id 9 has to be found behind a gap.
  game().party_ids[0][2] = 9;
  order_[12] = 12;
  counts_[12] = 2;
  order_[13] = 13;  // held none
  counts_[14] = 4;  // not in the list
  field().timer_count = 100;
  struct Case {
    const char* what;
    // Offset of the enable byte, with 0 for no block.
    size_t enable;
    std::vector<std::pair<size_t, uint8_t>> bytes;
    bool appears;
  };
  const Case cases[] = {
      {"no block enabled", 0, {}, true},
      {"flag kind 5 bit 4 on", 9, {{10, 5}, {12, 4}, {13, 1}}, true},
      {"flag kind 5 bit 4 required off", 9, {{10, 5}, {12, 4}, {13, 0}}, false},
      {"second flag block, bit 5 off", 14, {{15, 5}, {17, 5}, {18, 0}}, true},
      {"a bad flag kind passes when off is required", 9, {{10, 9}, {12, 4}, {13, 0}}, true},
      {"a bad flag kind fails when on is required", 9, {{10, 9}, {12, 4}, {13, 1}}, false},
      {"an item held", 28, {{30, 12}}, true},
      {"an item listed, none held", 28, {{30, 13}}, false},
      {"an item held but not listed", 28, {{30, 14}}, false},
      {"an item id outside the bag", 28, {{29, 0x7f}, {30, 0xff}}, false},
      {"a member in slot 2", 31, {{33, 9}}, true},
      {"the leader", 31, {{33, 3}}, true},
      {"the number of members", 31, {{33, 2}}, true},
      {"a member not in the party", 31, {{33, 5}}, false},
      {"inside the timer window", 34, {{38, 90}, {39, 0}}, true},
      {"past the timer window", 34, {{38, 80}, {39, 0}}, false},
      {"outside the window", 34, {{38, 80}, {39, 1}}, true},
      {"at least c + 15", 34, {{38, 85}, {39, 2}}, true},
      {"below c", 34, {{38, 101}, {39, 3}}, true},
      {"at least c", 34, {{38, 100}, {39, 4}}, true},
      {"at most c + 15", 34, {{38, 84}, {39, 5}}, false},
      {"a timer operator above 5", 34, {{38, 0}, {39, 6}}, false},
  };
  for (const Case& c : cases) {
    mapdata::Event e = mapdata::fixed_event(1);
    if (c.enable != 0) e.header[c.enable] = 1;
    // Two-byte and four-byte values are big-endian, so a small value needs only its last byte: 30
    // for the item, 33 for the member, 38 for the timer. The others stay zero.
    for (auto [at, v] : c.bytes) e.header[at] = v;
    EXPECT_EQ(appears(e), c.appears) << c.what;
  }
}

// A lookup returns the address of the header of an event that covers the cell and whose conditions
// hold, or 0. A chara event counts where its chara is, or where that chara is heading while it
// walks.
TEST_F(EventAppearTest, AppearingEventsOnCells) {
  place(5, 2, 1);
  FieldChara& walker = place(6, 6, 2);
  mapdata::Event area = mapdata::fixed_event(1, 3, 0);
  // Width and height: from cell 3, 0 the area covers x 3 to 4 and y 0 to 1, so x = 5 is the first
  // miss.
  area.header[4] = 2;
  area.header[5] = 2;
  area.header[46] = 0x10;  // layer 0 in the low bits
  mapdata::Event hidden = mapdata::fixed_event(2, 0, 3);
  hidden.header[4] = hidden.header[5] = 1;
  hidden.header[28] = 1;  // the item block: item 0, not held
  // The ids pair with the slots given to place() as 100 plus the slot: 105 goes with slot 5, 106
  // with slot 6. The order of this list gives the indices used in the cases below.
  std::vector<mapdata::Event> events{area, hidden, mapdata::chara_event(105, 2, 1), mapdata::chara_event(106, 6, 2),
                                     mapdata::chara_event(177, 0, 0)};
  set_events(events);
  command(6, 3);  // walking right: found at its destination
  struct Case {
    const char* what;
    int32_t layer, x, y, event;  // -1 none
  };
  const Case cases[] = {
      {"inside the area", 0, 4, 1, 0},
      {"the area's first cell", 0, 3, 0, 0},
      {"past the area", 0, 5, 1, -1},
      {"the area on another layer", 1, 3, 0, -1},
      {"an event whose conditions fail", 0, 0, 3, -1},
      {"a standing chara's cell", 0, 2, 1, 2},
      {"a walking chara's destination", 0, 7, 2, 3},
      {"a walking chara's start", 0, 6, 2, -1},
  };
  for (const Case& c : cases) {
    const uint64_t h = on_field(FieldClass_GetAppearEventDataOfPosition, {arg(c.layer), arg(c.x), arg(c.y)});
    // The expected address comes from the guest's own lookup by index, so the case table needs
    // only indices.
    const uint64_t want = c.event < 0 ? 0 : on_field(FieldClass_GetEventData, {arg(c.event)});
    EXPECT_EQ(h, want) << c.what;
  }
  (void)walker;
  EXPECT_EQ(on_field(FieldClass_CheckEventAppear_index, {1}) & 0xff, 0u);
  EXPECT_EQ(on_field(FieldClass_CheckEventAppear_index, {0}) & 0xff, 1u);
}

// Running records on their stacks (state 1) whose script event has the id.
TEST_F(EventAppearTest, RunningEvents) {
  set_events({mapdata::fixed_event(40), mapdata::fixed_event(41), mapdata::fixed_event(42)});
  std::array<std::array<int32_t, 7>, 3> records{};
  std::array<std::array<uint64_t, 10>, 3> stacks{};
  std::array<int32_t, 3> depths{};
  // The three stacks list the same three records, so the depths alone decide which of them are
  // seen.
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 3; ++k) stacks[i][k] = guest_addr(records[k].data());
  std::array<uint64_t, 3> table{guest_addr(stacks[0].data()), guest_addr(stacks[1].data()),
                                guest_addr(stacks[2].data())};
  field().event_stacks = guest_addr(table.data());
  field().stack_depths = guest_addr(depths.data());
  records[0] = {1, 0, 0, 2, 0, 1, 0};  // on its stack, running event 1 (id 41)
  records[1] = {0, 0, 0, 2, 0, 2, 0};  // taken off: running now
  // Depth 2 on the first stack reaches records 0 and 1. Event 42 belongs to record 1, whose state
  // is 0, so being within the depth isn't enough.
  depths = {2, 0, 0};
  struct Case {
    int32_t id;
    bool active;
  };
  for (const Case& c : {Case{41, true}, Case{42, false}, Case{40, false}})
    EXPECT_EQ(ask(FieldClass_CheckEventActive, {arg(c.id)}) & 0xff, c.active ? 1 : 0) << c.id;
  depths = {0, 0, 0};
  EXPECT_EQ(ask(FieldClass_CheckEventActive, {41}) & 0xff, 0) << "below the depth only";
  // Only entries 0 to 2 of this stack are set; 3 to 9 stay null. Without a cap at 10 the scan
  // would run on into memory behind the stack.
  depths = {0, 0, 40};  // a depth past the 10 records: only those
  stacks[2][0] = guest_addr(records[0].data());
  EXPECT_EQ(ask(FieldClass_CheckEventActive, {41}) & 0xff, 1);
  records[0][5] = 9;  // a script index outside the tables
  EXPECT_EQ(ask(FieldClass_CheckEventActive, {41}) & 0xff, 0);
}

// A chara whose own event runs stands; the others walk on.
TEST_F(EventAppearTest, WalkersStandWhileTheirEventRuns) {
  set_events({mapdata::chara_event(104, 4, 1)});
  // State 1 and script index 0, which is the chara's own event 104. With depth 1 this makes it the
  // running event.
  std::array<int32_t, 7> record{1, 0, 0, 2, 0, 0, 0};
  std::array<uint64_t, 10> stack{guest_addr(record.data())};
  uint64_t table = guest_addr(stack.data());
  int32_t depth = 1;
  field().event_stacks = guest_addr(&table);
  field().stack_depths = guest_addr(&depth);
  FieldChara& c = place(4, 4, 1);
  c.move_type = 3;
  c.state = kCharaAuto;
  c.speed_code = 3;
  command(4, 3);
  on_chara(FieldClass_MoveCharaAuto, 4);
  EXPECT_EQ(c.action_type, 2) << "a walk goes on";
  for (int f = 0; f < 12; ++f) on_chara(FieldClass_MoveCharaAuto, 4);
  EXPECT_EQ(c.action_type, 1) << "then it stands";
  EXPECT_EQ(c.cell_x, 5);
}

// The conditions on the game library's tables as the field image writes
// them, headers from the event builder.
class AppearConditionsTest : public EventAppearTest {
 protected:
  // The base setup comes first because it makes the map and the bag. The size pointers are written
  // after install(), so the arrays below are what the guest code finds there.
  void SetUp() override {
    EventAppearTest::SetUp();
    tables_.install(image());
    image().write<uint64_t>(0x45cb30, guest_addr(flag_sizes_));
    image().write<uint64_t>(0x45cb38, guest_addr(variable_sizes_));
    game().flags_kind5 = 1u << 5;
    game().party_ids[0][0] = 10;
    game().party_ids[0][1] = 11;
    game().party_ids[0][2] = 12;
    // Item 40 is held but not listed, item 41 is both. The pair separates the two halves of the
    // item test.
    order_[40] = -1;
    counts_[40] = 5;
    order_[41] = 41;
    counts_[41] = 1;
    field().vars_v1[3] = 7;
  }
  // This overload hides the one of the base class, so the call has to name the base.
  bool appears(const events::EventBuilder& b) { return EventAppearTest::appears(b.build()); }
  fieldimage::FieldImage tables_;
  uint32_t flag_sizes_[5] = {4, 3, 16, 16, 1};
  uint32_t variable_sizes_[5] = {128, 32, 80, 24, 8};
};

// Chooses both the header block to fill and the separate check to call in EdgeCases.
enum class Block { kNone, kFlag, kVariable, kItem, kMember, kTimer };

// Runs a condition twice, through the header and through its separate check, and expects the same
// answer, so the two can't drift apart unnoticed. Flag index 37 of kind 5 reads bit 37 - 32 = 5,
// which is set; 36 reads bit 4, which isn't. Items -1 and 640 fall on either side of the 640 bag
// entries.
TEST_F(AppearConditionsTest, EdgeCases) {
  struct Case {
    const char* what;
    Block block;
    int32_t a, b, c, d;  // flag: kind, index, state; variable: kind, index, operand, operator; item / member
                         // id; timer: operand, operator
    int32_t timer;
    bool appears;
  };
  const Case cases[] = {
      {"no block enabled", Block::kNone, 0, 0, 0, 0, 0, true},
      {"kind 5 index 37 reads bit 5 of the word", Block::kFlag, 5, 37, 1, 0, 0, true},
      {"kind 5 index 37 required off", Block::kFlag, 5, 37, 0, 0, 0, false},
      {"kind 5 index 36 is bit 4", Block::kFlag, 5, 36, 1, 0, 0, false},
      {"a bad kind 7 with state 0", Block::kFlag, 7, 3, 0, 0, 0, true},
      {"a bad kind 7 with state 1", Block::kFlag, 7, 3, 1, 0, 0, false},
      {"a flag of kind 0 past its size", Block::kFlag, 0, 4000, 0, 0, 0, true},
      {"equal variable", Block::kVariable, 0, 3, 7, 1, 0, true},
      {"operator 9 fails though the values are equal", Block::kVariable, 0, 3, 7, 9, 0, false},
      {"operator 255", Block::kVariable, 0, 3, 7, 255, 0, false},
      {"a variable outside its area reads 0", Block::kVariable, 0, 5000, 0, 1, 0, true},
      {"timer 29 before the window", Block::kTimer, 30, 0, 0, 0, 29, false},
      {"timer 30 opens the window", Block::kTimer, 30, 0, 0, 0, 30, true},
      {"timer 44 closes it", Block::kTimer, 30, 0, 0, 0, 44, true},
      {"timer 45 after it", Block::kTimer, 30, 0, 0, 0, 45, false},
      {"outside the window at 45", Block::kTimer, 30, 1, 0, 0, 45, true},
      {"at most c + 15 at 45", Block::kTimer, 30, 5, 0, 0, 45, true},
      {"timer operator 6", Block::kTimer, 30, 6, 0, 0, 30, false},
      {"member 0: selector 7 yields 0", Block::kMember, 0, 0, 0, 0, 0, true},
      {"member 3: three slots occupied", Block::kMember, 3, 0, 0, 0, 0, true},
      {"member 11 in slot 1", Block::kMember, 11, 0, 0, 0, 0, true},
      {"member 4 nowhere", Block::kMember, 4, 0, 0, 0, 0, false},
      {"an item held 5 times but listed at -1", Block::kItem, 40, 0, 0, 0, 0, false},
      {"an item held and listed", Block::kItem, 41, 0, 0, 0, 0, true},
      {"item 640 past the bag", Block::kItem, 640, 0, 0, 0, 0, false},
      {"item -1", Block::kItem, -1, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    field().timer_count = c.timer;
    auto b = events::EventBuilder::area(1, 0, 0);
    // With no block there is no separate check to call, so the expected value stands in and the
    // second comparison holds trivially.
    uint64_t copy = c.appears ? 1 : 0;
    switch (c.block) {
      case Block::kNone:
        // Fill first, then clear: the enable bytes 14 to 34 lie inside the filled range, and left
        // at 0xa5 they would switch their blocks on.
        for (size_t k = 10; k < 40; ++k) b.e.header[k] = 0xa5;  // data of disabled blocks
        for (size_t k : {9, 14, 19, 28, 31, 34}) b.e.header[k] = 0;
        break;
      case Block::kFlag:
        // Uses the second flag block, so these cases also cover the one at offset 14.
        b.flag(1, uint8_t(c.a), int16_t(c.b), c.c != 0);
        copy = ask(FieldClass_CheckEventAppearFlag, {arg(c.a), arg(c.b), arg(c.c)}) & 0xff;
        break;
      case Block::kVariable:
        b.variable(uint8_t(c.a), int16_t(c.b), c.c, uint8_t(c.d));
        copy = ask(FieldClass_CheckEventAppearVariable, {arg(c.a), arg(c.b), arg(c.c), arg(c.d)}) & 0xff;
        break;
      case Block::kItem:
        b.item(int16_t(c.a));
        copy = ask(FieldClass_CheckEventAppearItem, {arg(c.a)}) & 0xff;
        break;
      case Block::kMember:
        b.member(int16_t(c.a));
        copy = ask(FieldClass_CheckEventAppearMember, {arg(c.a)}) & 0xff;
        break;
      case Block::kTimer:
        b.timer(c.a, uint8_t(c.b));
        copy = ask(FieldClass_CheckEventAppearTimer, {arg(c.a), arg(c.b)}) & 0xff;
        break;
    }
    EXPECT_EQ(appears(b), c.appears) << c.what;
    EXPECT_EQ(copy, c.appears ? 1u : 0u) << "the separate test: " << c.what;
  }
}

// The first failing block decides; every enabled one must hold.
TEST_F(AppearConditionsTest, AllBlocksTogether) {
  field().timer_count = 50;
  auto all = events::EventBuilder::area(1, 0, 0)
                 .flag(0, 5, 37, true)
                 .flag(1, 5, 2, false)
                 .variable(0, 3, 7, 1)
                 .item(41)
                 .member(12)
                 .timer(40, 0);
  EXPECT_TRUE(appears(all));
  counts_[41] = 0;
  EXPECT_FALSE(appears(all)) << "the item no longer held";
}

// Sizes that carry blocks past the 63 header bytes leave them out.
TEST_F(AppearConditionsTest, BlocksPastTheHeader) {
  struct Case {
    const char* what;
    std::array<uint32_t, 6> sizes;
    std::vector<std::pair<size_t, uint8_t>> bytes;
    bool appears;
    // Expected bits for the enabled blocks. They don't depend on the condition: the member block
    // at 60 fails, yet still gives 0x10.
    uint32_t observe;
  };
  const Case cases[] = {
      {"a timer block at 62 would read past the header", {4, 4, 8, 2, 30, 5}, {{62, 1}}, true, 0},
      {"a member block at 60 fits", {4, 4, 37, 2, 2, 5}, {{60, 1}, {62, 4}}, false, 0x10},
      {"a member block at 61 would not", {4, 4, 38, 2, 2, 5}, {{61, 1}, {62, 4}}, true, 0},
      {"a huge first size pushes the others out", {0xffffffffu, 4, 8, 2, 2, 5}, {{14, 1}}, true, 0},
      {"the first block still counts", {0xffffffffu, 4, 8, 2, 2, 5}, {{9, 1}, {10, 7}}, true, 0x1},
  };
  for (const Case& c : cases) {
    // install() has already run in SetUp and isn't repeated, so this relies on the guest code
    // reading the sizes from this very array.
    tables_.block_sizes = c.sizes;
    auto b = events::EventBuilder::area(1, 0, 0);
    for (auto [at, v] : c.bytes) b.e.header[at] = v;
    EXPECT_EQ(appears(b), c.appears) << c.what;
    // Cleared so that bits from the previous case can't show up in this one.
    field().observe_word = 0;
    std::array<uint8_t, 64> row{};
    std::copy(b.e.header.begin(), b.e.header.end(), row.begin());
    on_field(FieldClass_InitEventObserveTarget_header, {guest_addr(row.data())});
    EXPECT_EQ(field().observe_word, c.observe) << c.what;
  }
}

// Charas of chara events follow their conditions at every update; a chara
// event without a chara and a fixed event are left alone.
TEST_F(AppearConditionsTest, ShowingAndHiding) {
  FieldChara& shown = place(1, 1, 1, field_test::kSolidShownActive | kCharaFlagAppeared);
  FieldChara& hidden = place(2, 2, 1, kCharaFlagSolid);
  hidden.state = kCharaHidden;
  FieldChara& fixed = place(3, 3, 1, field_test::kSolidShownActive | kCharaFlagAppeared);
  events::EventTable table;
  table.set({events::EventBuilder::chara(101, 1, 1).flag(0, 5, 1, true),
             events::EventBuilder::chara(102, 2, 1).flag(0, 5, 1, false),
             events::EventBuilder::chara(150, 4, 1).flag(0, 5, 1, true),
             events::EventBuilder::area(103, 3, 1).flag(0, 5, 1, true)});
  field().event_headers = table.table();
  field().event_count = 4;
  game().flags_kind5 = 0;
  on_field(FieldClass_UpdateEventAppear);
  EXPECT_EQ(shown.flags & kCharaFlagAppeared, 0u) << "its condition stopped holding";
  EXPECT_EQ(shown.state, kCharaHidden);
  EXPECT_NE(hidden.flags & kCharaFlagAppeared, 0u) << "its condition holds again";
  EXPECT_EQ(hidden.state, kCharaAuto);
  EXPECT_NE(fixed.flags & kCharaFlagAppeared, 0u) << "a fixed event keeps no shown state";
  // The value 2 sets bit 1, which swaps the results of the first update.
  game().flags_kind5 = 2;
  on_field(FieldClass_UpdateEventAppear);
  EXPECT_NE(shown.flags & kCharaFlagAppeared, 0u);
  EXPECT_EQ(hidden.flags & kCharaFlagAppeared, 0u);
  // Index 0 with state 0 hides the chara although its condition holds at this point: the given
  // state is applied without a check of the conditions.
  on_field(FieldClass_UpdateEventAppearOfIndex, {0, 0});
  EXPECT_EQ(shown.flags & kCharaFlagAppeared, 0u) << "one index with the given state";
  EXPECT_EQ(on_field(FieldClass_CheckEventAppearOfID, {103}) & 0xff, 1u);
  EXPECT_EQ(on_field(FieldClass_CheckEventAppearOfID, {102}) & 0xff, 0u);
  EXPECT_EQ(on_field(FieldClass_CheckEventAppearOfID, {999}) & 0xff, 0u) << "no event with the id";
}

// The 3 by 3 area from 1, 1 and the single cells at 2, 2 overlap. Event 0 asks for item 40, held
// but not listed, so event 1 is returned ahead of event 2.
TEST_F(AppearConditionsTest, TwoEventsOnACell) {
  events::EventTable table;
  table.set({events::EventBuilder::area(1, 2, 2, 1, 1).item(40), events::EventBuilder::area(2, 1, 1, 3, 3),
             events::EventBuilder::area(3, 2, 2)});
  field().event_headers = table.table();
  field().event_count = 3;
  EXPECT_EQ(on_field(FieldClass_GetAppearEventDataOfPosition, {0, 2, 2}), table.pointers[1])
      << "the first appearing one in index order";
  // The row is changed in place, without a new set(), and the next lookup must see it: conditions
  // are read from the header at the time of the call.
  table.rows[0][28] = 0;  // the item block disabled
  EXPECT_EQ(on_field(FieldClass_GetAppearEventDataOfPosition, {0, 2, 2}), table.pointers[0]);
  table.set({events::EventBuilder::chara(150, 2, 2)});
  // Table address and count are set again together after set(), since a count left at 3 would
  // reach past the single new row.
  field().event_headers = table.table();
  field().event_count = 1;
  EXPECT_EQ(on_field(FieldClass_GetAppearEventDataOfPosition, {0, 2, 2}), 0u) << "a chara event without a chara";
}

// The word joins one bit per kind of block enabled in some event: 0x2 for the second flag block,
// 0x20 for the timer, 0x8 for the item, together 0x2a. An opcode is observed when the bits it can
// affect overlap the word; flags give 0x3 and 0x2a, which share 0x2.
TEST_F(AppearConditionsTest, ObserveWord) {
  events::EventTable table;
  table.set({events::EventBuilder::area(1, 0, 0).flag(1, 0, 0, true), events::EventBuilder::area(2, 0, 0).timer(0, 0),
             events::EventBuilder::chara(3).item(1)});
  field().event_headers = table.table();
  field().event_count = 3;
  field().observe_word = 0;
  on_field(FieldClass_InitEventObserveTarget);
  EXPECT_EQ(field().observe_word, 0x2u | 0x20u | 0x8u);
  struct Case {
    int32_t opcode;
    bool observed;
  };
  const Case cases[] = {
      {3, false},   // party: 0x10
      {5, false},   // variables: 0x4
      {9, true},    // flags: 0x3
      {13, true},   // the timer: 0x20
      {14, true},   // items: 0x8
      {20, false},  // nothing
      {107, false}, {111, true}, {113, true}, {2, false}, {25, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ask(FieldClass_IsEventObserveTargetOfCommand, {arg(c.opcode)}) & 0xff, c.observed ? 1 : 0) << c.opcode;
  EXPECT_EQ(ask(FieldClass_IsEventObserveTarget, {0x4}) & 0xff, 0);
  // One shared bit is enough: 0x24 and 0x2a have 0x20 in common, although 0x4 isn't observed.
  EXPECT_EQ(ask(FieldClass_IsEventObserveTarget, {0x24}) & 0xff, 1);
}

// An operator past the table merely fails its condition, but a table entry that matches no case of
// the switch ends the program. EXPECT_DEATH makes the call in a child process, so the test run
// itself goes on.
TEST_F(AppearConditionsTest, TableValueOutsideTheSwitchIsFatal) {
  image().write<uint8_t>(fieldimage::kTimerOperatorsCopy + 2, 7);
  EXPECT_DEATH(ask(FieldClass_CheckEventAppearTimer, {0, 2}), "");
}

}  // namespace

// The trigger queue's own operations and the range events' area triggers,
// on the field of a builder map with the player on a cell and range events
// installed as LoadMap leaves them.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/field/chara_move_fixture.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_triggers.guest.h"
#include "support/event_builder.h"
#include "support/field_image.h"

namespace {

using events::EventBuilder;
using field_test::CharaMoveTest;
using Triggers = std::vector<std::pair<int32_t, int32_t>>;

class FieldTriggerTest : public CharaMoveTest {
 protected:
  void SetUp() override {
    CharaMoveTest::SetUp();
    build_map({{"........", "........", "........", "........"}, {"........", "........", "........", "........"}});
    field().player_chara = chara_addr(0);
    place(0, 3, 2);
    tables_.install(image());
  }
  Triggers triggers() {
    Triggers out;
    for (int32_t i = 0; i < field().trigger_count; ++i)
      out.emplace_back(field().triggers[i].type, field().triggers[i].value);
    return out;
  }
  void queue(const Triggers& t) {
    field().trigger_count = 0;
    for (const auto& [type, value] : t) on_field(FieldClass_AddTrigger, {arg(type), arg(value)});
  }
  fieldimage::FieldImage tables_;
};

// AddTrigger8 queues type 8; a full queue drops the 33rd entry and keeps the
// others; the purge empties the queue whatever it held.
TEST_F(FieldTriggerTest, QueueOperations) {
  queue({{3, 4}});
  on_field(FieldClass_AddTrigger8, {arg(-9)});
  EXPECT_EQ(triggers(), (Triggers{{3, 4}, {8, -9}}));
  Triggers full;
  for (int32_t i = 0; i < 32; ++i) full.emplace_back(i % 5, i);
  queue(full);
  on_field(FieldClass_AddTrigger8, {arg(77)});
  on_field(FieldClass_AddTrigger, {arg(28), arg(1)});
  EXPECT_EQ(triggers(), full) << "the 33rd and 34th are dropped";
  for (const Triggers& t : {full, Triggers{{1, 2}}, Triggers{}}) {
    queue(t);
    on_field(FieldClass_ClearTrigger);
    EXPECT_EQ(field().trigger_count, 0) << t.size();
  }
}

// The area triggers: 28 for every range event (boot 6-8) on the player's
// layer whose area holds the player's cell and whose appear conditions hold,
// in event order, each followed by 27 when a move ended and by 29 when
// confirm was pressed.
TEST_F(FieldTriggerTest, RangeEvents) {
  set_events({
      EventBuilder::area(50, 2, 1, 3, 3).boot(6).e,                      // holds (3, 2)
      EventBuilder::area(51, 3, 2).boot(7).e,                            // overlaps it
      EventBuilder::area(52, 3, 2, 0, 3).boot(8).e,                      // width 0
      EventBuilder::area(53, 3, 2, 2, 0).boot(6).e,                      // height 0
      EventBuilder::area(54, 3, 2, 1, 1, 1).boot(6).e,                   // another layer
      EventBuilder::area(55, 0, 0, 8, 4).boot(6).flag(0, 5, 5, true).e,  // appears only with flag 5
      EventBuilder::area(56, 0, 0, 8, 4).boot(5).e,                      // not a range event
      EventBuilder::area(57, 1, 2, 2, 1).boot(6).e,                      // ends left of the player
      EventBuilder::area(58, 3, 3, 1, 1).boot(6).e,                      // below the player
      EventBuilder::area(-2, 2, 2, 2, 1).boot(8).e,                      // a negative id
  });
  struct Case {
    bool move_end, confirm;
    Triggers expected;  // after the queued ones
  };
  const Case cases[] = {
      {false, false, {{28, 50}, {28, 51}, {28, -2}}},
      {true, false, {{28, 50}, {27, 50}, {28, 51}, {27, 51}, {28, -2}, {27, -2}}},
      {false, true, {{28, 50}, {29, 50}, {28, 51}, {29, 51}, {28, -2}, {29, -2}}},
      {true, true, {{28, 50}, {27, 50}, {29, 50}, {28, 51}, {27, 51}, {29, 51}, {28, -2}, {27, -2}, {29, -2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move_end * 2 + c.confirm);
    Triggers before;
    if (c.move_end) before.emplace_back(19, 0);
    queue(before);
    game().key_trigger = c.confirm ? 0x20 : 0;
    for (int repeat = 0; repeat < 2; ++repeat) {  // every step while the player stands inside
      queue(before);
      on_field(FieldClass_CheckRangeEvent);
      Triggers expected = before;
      expected.insert(expected.end(), c.expected.begin(), c.expected.end());
      EXPECT_EQ(triggers(), expected) << "step " << repeat;
    }
  }
  // Confirm outside every area, and the appear condition holding.
  game().key_trigger = 0x100000;
  place(0, 7, 0);
  queue({});
  on_field(FieldClass_CheckRangeEvent);
  EXPECT_EQ(triggers(), Triggers{}) << "outside every area";
  game().flags_kind5 = 1u << 5;
  on_field(FieldClass_CheckRangeEvent);
  EXPECT_EQ(triggers(), (Triggers{{28, 55}, {29, 55}}));
  // A queue with room for one: the rest dropped.
  Triggers full(31, {1, 1});
  queue(full);
  on_field(FieldClass_CheckRangeEvent);
  full.emplace_back(28, 55);
  EXPECT_EQ(triggers(), full);
}

}  // namespace

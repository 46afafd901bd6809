// Passability on builder maps: chip edges, floors, events and other charas
// in the way, the floor attribute and layer of a cell, the free directions
// of a chara and the two bump rules.
#include <gtest/gtest.h>

#include "game/field/chara_move_fixture.h"
#include "game/field/field_triggers.guest.h"

namespace {

using field_test::CharaMoveTest;
using field_test::kSolidShownActive;

// Checks the step, floor, layer and bump queries of the field against one small two-layer map that
// is rebuilt for each test. Most tests walk a table of cases: charas or events are placed on the
// map, the guest function is called, and its result or the trigger queue is compared. Steps are
// numbered 0 up, 1 down, 2 left and 3 right. CheckMovePass underlies most of it, since the
// direction flags, the front lookups and the bump rules all act on its answer of 0 free, 1 blocked
// or 2 chara in the way.
class CharaPassTest : public CharaMoveTest {
 protected:
  // (1, 0) closes its right edge, (5, 0) is stairs to layer 1, (2, 1) a free
  // floor without open edges, (4, 1) for the player only, (2, 2) a wall,
  // (4, 2) stairs to layers 0 and 1 (also on layer 1), (6, 2) a blocking
  // floor.
  void SetUp() override {
    CharaMoveTest::SetUp();
    // No loop bits are given, so steps over the border do not wrap and count as off the map. The
    // wall at (2, 2) blocks by having no open edge, while (6, 2) has open edges and blocks by its
    // floor.
    build_map({{".>...1..", "..F.P...", "..w.L.#.", "........"}, {"........", "........", "....L...", "........"}});
  }
  // The starting cell comes from the arguments, not from the chara's record, so one placed chara
  // can be tested from anywhere on the map.
  int32_t pass(int n, int32_t layer, int32_t x, int32_t y, int32_t dx, int32_t dy) {
    return on_chara(FieldClass_CheckMovePass, n, {arg(layer), arg(x), arg(y), arg(dx), arg(dy)});
  }
};

TEST_F(CharaPassTest, EdgesFloorsAndTheMapEdge) {
  struct Case {
    const char* what;
    int32_t x, y, dx, dy, result;
  };
  // A step needs the source's edge open in its direction and the target's opposite edge open too.
  // From (1, 0) to the right the source lacks bit 3; from (2, 0) to the left the target lacks that
  // same bit. A free floor counts as all edges open when left and cancels a closed edge when
  // entered. With equal dx and dy the vertical edge is the one tested, and a two-cell move never
  // looks at the cell between.
  const Case cases[] = {
      {"across an edge closed on the source side", 1, 0, 1, 0, 1},
      {"across the same edge closed on the target side", 2, 0, -1, 0, 1},
      {"onto the one-sided chip through its open edge", 0, 0, 1, 0, 0},
      {"onto a free floor without open edges", 2, 0, 0, 1, 0},
      {"off a free floor", 2, 1, 1, 0, 0},
      {"into a wall", 1, 2, 1, 0, 1},
      {"onto a blocking floor", 5, 2, 1, 0, 1},
      {"off the left edge", 0, 3, -1, 0, 1},
      {"off the bottom edge", 3, 3, 0, 1, 1},
      {"a zero move", 3, 3, 0, 0, 0},
      {"a diagonal into the wall's corner (vertical edge)", 1, 1, 1, 1, 1},
      {"a two-cell move tests the far cell's edge", 0, 3, 2, 0, 0},
  };
  FieldChara& c = place(3, 0, 0);
  for (const Case& k : cases) EXPECT_EQ(pass(3, 0, k.x, k.y, k.dx, k.dy), k.result) << k.what;
  // Solid, shown and active must all be set; if one is missing, CheckMovePass answers 0 before it
  // even works out the target, so neither map edge nor wall counts.
  c.flags = kCharaFlagSolid | kCharaFlagActive;  // not shown
  EXPECT_EQ(pass(3, 0, 0, 3, -1, 0), 0) << "an invisible chara passes the map edge";
  c.flags = kCharaFlagShown | kCharaFlagActive;  // not solid
  EXPECT_EQ(pass(3, 0, 1, 2, 1, 0), 0) << "a non-solid chara passes walls";
}

TEST_F(CharaPassTest, PlayerOnlyFloors) {
  place(0, 4, 0);
  place(3, 3, 1);
  EXPECT_EQ(pass(0, 0, 4, 0, 0, 1), 0) << "the player";
  EXPECT_EQ(pass(3, 0, 3, 1, 1, 0), 1) << "another chara";
}

TEST_F(CharaPassTest, OtherCharasInTheWay) {
  place(3, 0, 3);
  struct Case {
    const char* what;
    uint32_t flags;
    int32_t layer, x, y, action, result;
  };
  // Chara 3 steps from (0, 3) to (1, 3). A chara counts as in the way by its current cell on the
  // same layer or, while its action is a moving one, by the cell it will arrive at. Hence the
  // walker still on (2, 3) gives 2 and the one waiting there gives 0.
  const Case cases[] = {
      {"standing on the target", kSolidShownActive, 0, 1, 3, 0, 2},
      {"standing on the target on another layer", kSolidShownActive, 1, 1, 3, 0, 0},
      {"not solid", kCharaFlagShown | kCharaFlagActive, 0, 1, 3, 0, 0},
      {"walking onto the target", kSolidShownActive, 0, 2, 3, 2, 2},
      {"waiting beside the target", kSolidShownActive, 0, 2, 3, 3, 0},
  };
  for (const Case& k : cases) {
    FieldChara& o = place(5, k.x, k.y, k.flags, k.layer, 2);
    if (k.action == 2) {
      // A real step is started here instead of only writing the action type, because the check
      // asks GetAfterPosition where the walker will end.
      command(5, 2);  // a step left toward (1, 3)
    } else {
      o.action_type = k.action;
    }
    EXPECT_EQ(pass(3, 0, 0, 3, 1, 0), k.result) << k.what;
  }
}

// Events standing on the target block when they are fixed (kind not 0),
// their option bit 0 is set and they are not the chara's own.
TEST_F(CharaPassTest, EventsInTheWay) {
  struct Case {
    const char* what;
    int16_t id;
    uint8_t option, kind;
    int32_t result;
  };
  const Case cases[] = {
      {"a blocking event", 300, 1, 1, 1},
      {"the chara's own event", 103, 1, 1, 0},
      {"without the option bit", 300, 0, 1, 0},
  };
  for (const Case& k : cases) {
    mapdata::Event e = mapdata::fixed_event(k.id, 5, 3);
    e.header[4] = e.header[5] = 1;
    e.header[6] = k.option;
    e.header[7] = k.kind;
    set_events({e});
    // Placing record 3 gives it event id 103, which is what makes the second case its own event.
    // The target (5, 3) is an open cell, so a result of 1 can only come from the event.
    place(3, 4, 3);
    EXPECT_EQ(pass(3, 0, 4, 3, 1, 0), k.result) << k.what;
  }
}

// An event whose appear conditions fail is not in the way.
TEST_F(CharaPassTest, EventsThatDoNotAppear) {
  mapdata::Event e = mapdata::fixed_event(300, 5, 3);
  e.header[4] = e.header[5] = 1;
  e.header[6] = 1;
  e.header[19] = 1;  // the variable block
  e.header[20] = 0;  // kind 0, index 0 == operand 5
  e.header[27] = 1;  // operator 1: ==
  e.header[26] = 5;
  set_events({e});
  image().write<uint8_t>(0x319352 + 1, 98);
  place(3, 4, 3);
  EXPECT_EQ(pass(3, 0, 4, 3, 1, 0), 0);
}

TEST_F(CharaPassTest, FloorsAndLayersOfCells) {
  struct Case {
    const char* what;
    int32_t layer, x, y, floor, arrive;
  };
  // The arrival layer follows from the floor bits: 0xC holds both 0x4 and 0x8, and 0x4 is tested
  // first. The value 1 for a cell off the map carries no layer bit, so the layer passed in comes
  // back unchanged, even the missing layer 5.
  const Case cases[] = {
      {"an open cell", 0, 0, 0, 0, 0},
      {"stairs to layer 1", 0, 5, 0, 0x8, 1},
      {"stairs to 0 and 1: layer 0 wins", 1, 4, 2, 0xC, 0},
      {"a blocking floor", 0, 6, 2, 1, 0},
      {"the player's floor", 0, 4, 1, 0x200, 0},
      {"off the map: 1, the layer kept", 1, -1, 0, 1, 1},
      {"a missing layer: 1, the layer kept", 5, 0, 0, 1, 5},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ask(FieldClass_GetFloorAttributeOfPosition, {arg(k.layer), arg(k.x), arg(k.y)}), k.floor) << k.what;
    EXPECT_EQ(ask(FieldClass_GetLayerOfPosition, {arg(k.layer), arg(k.x), arg(k.y)}), k.arrive) << k.what;
  }
  EXPECT_EQ(ask(FieldClass_IsAttributeEffect, {0x18, 0x10}) & 0xff, 1);
  EXPECT_EQ(ask(FieldClass_IsAttributeEffect, {0x18, 0x04}) & 0xff, 0);
}

TEST_F(CharaPassTest, PassFlagsPerDirection) {
  struct Case {
    const char* what;
    int32_t x, y;
    uint32_t mask, flags;
  };
  // Bit d says direction d was tested and bit d + 4 that it is not free. At (3, 2) the wall lies
  // to the left, direction 2, which adds 0x40; at (0, 0) mask 0x5 tests up and left only, and both
  // leave the map, giving 0x55.
  const Case cases[] = {
      {"beside the wall on the left", 3, 2, 15, 0x0f | 0x40},
      {"beside the wall: right blocked", 1, 2, 15, 0x0f | 0x80},
      {"in the corner: up and left off the map", 0, 0, 15, 0x0f | 0x10 | 0x40},
      {"only the tested directions", 0, 0, 0x5, 0x05 | 0x10 | 0x40},
      {"none tested", 0, 0, 0, 0},
  };
  place(3, 0, 0);
  for (const Case& k : cases) {
    EXPECT_EQ(static_cast<uint32_t>(on_chara(FieldClass_GetPassFlags, 3, {0, arg(k.x), arg(k.y), k.mask})), k.flags)
        << k.what;
  }
  // GetCharaPassFlags takes no cell, so the chara is moved to (1, 2) first; the flags must then
  // match the second case above.
  on_field(FieldClass_SetCharaPosition, {chara_addr(3), 0, 1, 2, 1});
  EXPECT_EQ(static_cast<uint32_t>(on_chara(FieldClass_GetCharaPassFlags, 3, {15})), 0x0fu | 0x80u);
}

// A chara walking into the player queues 26 only while the player stands;
// the player walking into a chara queues 25 only while it waits on a timer.
TEST_F(CharaPassTest, BumpRules) {
  struct Case {
    const char* what;
    bool passive;
    int32_t other_action, other_frame, other_length;
    int32_t type;  // the trigger queued, 0 none
  };
  const Case cases[] = {
      {"into the standing player", true, 1, 0, 0, 26},
      {"into the walking player", true, 2, 3, 12, 0},
      {"the player into a chara in a timed wait", false, 3, 2, 12, 25},
      {"the player into a chara whose wait is over", false, 3, 12, 12, 0},
      {"the player into a walking chara", false, 2, 2, 12, 0},
  };
  for (const Case& k : cases) {
    // The queue outlives each case, so without this reset the count would add up and entry 0 would
    // be a stale trigger.
    field().trigger_count = 0;
    FieldChara& p = place(0, 4, 3, kSolidShownActive, 0, 3);
    FieldChara& c = place(5, k.passive ? 3 : 5, 3, kSolidShownActive, 0, k.passive ? 3 : 2);
    // Both rules look at the action of the chara that is bumped into, not of the one bumping. A
    // timed wait lasts while the frame is below the length: 2 of 12 queues a trigger, 12 of 12
    // does not.
    FieldChara& other = k.passive ? p : c;
    other.action_type = k.other_action;
    other.action_frame = k.other_frame;
    other.action_length = k.other_length;
    if (k.passive) {
      on_chara(FieldClass_MoveCharaPassiveHit, 5, {3});
    } else {
      on_chara(FieldClass_MoveCharaActiveHit, 0);
    }
    EXPECT_EQ(field().trigger_count, k.type != 0 ? 1 : 0) << k.what;
    if (k.type != 0) {
      EXPECT_EQ(field().triggers[0].type, k.type) << k.what;
      // The value is 105 either way: trigger 26 carries the id of the chara that bumps, trigger 25
      // that of the chara bumped into.
      EXPECT_EQ(field().triggers[0].value, 105) << k.what << ": chara 5's event id";
    }
  }
  field().trigger_count = 0;
  chara(0).action_type = 1;
  // The player is still on (4, 3) from the last case, so chara 5 on (3, 3) facing right has it
  // directly ahead.
  place(5, 3, 3, kSolidShownActive, 0, 3);
  on_chara(FieldClass_MoveCharaPassiveHitFront, 5);
  EXPECT_EQ(field().trigger_count, 1) << "in the mapped direction";
}

TEST_F(CharaPassTest, CharasInFront) {
  place(0, 4, 3, kSolidShownActive, 0, 3);
  place(5, 5, 3);
  EXPECT_EQ(call_with(FieldClass_GetCharaOfFront, {field_addr(), chara_addr(0)}), chara_addr(5));
  // The lookup gives a chara only when CheckMovePass answers 2; the free cell (3, 3) therefore
  // yields a null address.
  EXPECT_EQ(call_with(FieldClass_GetCharaOfDir, {field_addr(), chara_addr(0), 2}), 0u) << "nobody to the left";
  EXPECT_EQ(call_with(FieldClass_GetCharaOfDir, {field_addr(), chara_addr(0), 3}), chara_addr(5));
  // Only the two cells matter here, not the facing: from x 4 to x 5 is right, 3, and the reverse
  // is left, 2.
  EXPECT_EQ(call_with(FieldClass_GetDirOfChara, {field_addr(), chara_addr(0), chara_addr(5)}), 3u);
  EXPECT_EQ(call_with(FieldClass_GetDirOfChara, {field_addr(), chara_addr(5), chara_addr(0)}), 2u);
}

TEST_F(CharaPassTest, TouchTriggersAndAFullQueue) {
  field().trigger_count = 0;
  ask(FieldClass_AddTriggerTouchChara, {7});
  ask(FieldClass_AddTriggerTouchPlayer, {8});
  EXPECT_EQ(field().trigger_count, 2);
  EXPECT_EQ(field().triggers[0].type, 25);
  EXPECT_EQ(field().triggers[1].type, 26);
  EXPECT_EQ(field().triggers[1].value, 8);
  // The count is forced to 32 to make the queue full; entry 31 gets a recognisable value so that
  // an overwrite by the refused trigger would show.
  field().trigger_count = 32;
  field().triggers[31] = {1, 2};
  ask(FieldClass_AddTrigger, {9, 9});
  EXPECT_EQ(field().trigger_count, 32);
  EXPECT_EQ(field().triggers[31].type, 1) << "the last entry kept";
  // A negative count must be refused as well, since using it as an index would write in front of
  // the array.
  field().trigger_count = -4;  // a count from a bad record
  ask(FieldClass_AddTrigger, {9, 9});
  EXPECT_EQ(field().trigger_count, -4);
}

}  // namespace

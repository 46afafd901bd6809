// Chara command lists and the automatic walkers on builder maps: refused
// commands waiting, turning or skipped, lists without actions in one call,
// steps of frequency, speed and alpha, walled-in walkers, and the list's
// end trigger.
#include <gtest/gtest.h>

#include "game/field/chara_move_fixture.h"

namespace {

using field_test::CharaMoveTest;
using field_test::kSolidShownActive;
using field_test::SystemBytes;

class CharaCommandListTest : public CharaMoveTest {
 protected:
  // (1, 1) is walled in; the player stands at (6, 3).
  void SetUp() override {
    CharaMoveTest::SetUp();
    build_map({{".w......", "w.w.....", ".ww.....", "........"}});
    place(0, 6, 3);
    chara(0).state = kCharaControl;
  }
  void start_list(int n, std::initializer_list<int32_t> codes, uint32_t flags = 0) {
    set_list(n, codes);
    on_chara(FieldClass_SetCharaEventActionStart, n,
             {7, SystemBytes::kDefaultFrequency, flags, static_cast<uint64_t>(codes.size())});
  }
  void frame(int n) {
    const FieldChara& c = chara(n);
    on_chara(c.state == kCharaEvent ? FieldClass_MoveCharaEvent : FieldClass_MoveCharaAuto, n);
  }
};

// A list whose step is refused waits (command 11) and tries the same
// command after every wait; with CHARA_FLAG_SKIP_INVALID it is skipped.
TEST_F(CharaCommandListTest, RefusedCommandsWaitOrAreSkipped) {
  place(5, 5, 2);  // in the way of a step right from (4, 2)
  FieldChara& c = place(4, 4, 2);
  start_list(4, {3, 3});
  EXPECT_EQ(c.state, kCharaEvent);
  EXPECT_EQ(c.event_action_id, 7);
  for (int wait = 0; wait < 3; ++wait) {
    EXPECT_EQ(c.action_type, 3) << "wait " << wait;
    EXPECT_EQ(c.action_length, SystemBytes::kWaitFrames[SystemBytes::kDefaultFrequency]);
    EXPECT_EQ(c.command_cursor, 0) << "the same command again";
    EXPECT_EQ(c.face_dir, 3) << "turned toward the refused step";
    for (int f = 0; f < c.action_length; ++f) frame(4);
    EXPECT_EQ(c.cell_x, 4);
  }
  chara(5).flags = 0;  // out of the way: the step runs after the wait
  frame(4);
  EXPECT_EQ(c.action_type, 2);
  EXPECT_EQ(c.command_cursor, 1);

  // Skipped: the turn toward the first is a stand, so the pause rule waits
  // before the second, which is skipped in its turn.
  chara(5).flags = kSolidShownActive;
  FieldChara& s = place(6, 4, 3);
  place(7, 5, 3);
  start_list(6, {3, 3}, kCharaFlagSkipInvalid);
  EXPECT_EQ(s.command_cursor, 1);
  EXPECT_EQ(s.action_type, 3);
  EXPECT_EQ(s.face_dir, 3);
  for (int f = 0; f < s.action_length; ++f) frame(6);
  frame(6);
  EXPECT_EQ(s.command_cursor, 2);
  EXPECT_EQ(s.action_type, 1) << "the last turn stands";
}

TEST_F(CharaCommandListTest, ListsWithoutActionsRunInOneCall) {
  FieldChara& c = place(4, 4, 2, kSolidShownActive);
  start_list(4, {52, 54, 56, 41});
  EXPECT_EQ(c.command_cursor, 4);
  EXPECT_EQ(c.action_type, 0);
  EXPECT_EQ(c.flags, kSolidShownActive | 0x0001 | 0x0002 | 0x0008);
  EXPECT_EQ(c.speed_code, SystemBytes::kDefaultSpeed + 1);
  FieldChara& m = place(5, 4, 1, kSolidShownActive);
  start_list(5, {52, 3, 54});
  EXPECT_EQ(m.command_cursor, 2) << "stops at the walk";
  EXPECT_EQ(m.action_type, 2);
}

// A code absent from the table raises the frequency, speed and alpha by one
// step each, and stays at the top.
TEST_F(CharaCommandListTest, AnAbsentCodeRaisesEveryLevel) {
  struct Case {
    int32_t frequency, speed, alpha;
    int32_t frequency_after, speed_after, alpha_after;
  };
  const Case cases[] = {
      {3, 3, 5, 4, 4, 6},
      {6, 5, 8, 6, 5, 8},
  };
  for (const Case& k : cases) {
    FieldChara& c = place(4, 4, 2);
    c.frequency_code = k.frequency;
    c.speed_code = k.speed;
    c.alpha_level = k.alpha;
    command(4, 999);
    EXPECT_EQ(c.frequency_code, k.frequency_after);
    EXPECT_EQ(c.speed_code, k.speed_after);
    EXPECT_EQ(c.alpha_level, k.alpha_after);
    EXPECT_EQ(c.action_type, 0);
  }
}

// Walks at table positions 0-10 that are refused turn the chara toward the
// command; other refused walks only wait.
TEST_F(CharaCommandListTest, RefusedWalksTurnTowardTheCommand) {
  struct Case {
    const char* what;
    int32_t code, face_before, face_after;
  };
  const Case cases[] = {
      {"up", 0, 1, 0},
      {"down", 1, 0, 1},
      {"left", 2, 1, 2},
      {"right", 3, 1, 3},
      {"toward the player (mostly right)", 8, 0, 3},
      {"away from the player (left)", 9, 1, 2},
      {"ahead", 10, 2, 2},
      {"a corner walk (position 25): no turn", 7, 0, 0},
  };
  for (const Case& k : cases) {
    FieldChara& c = place(4, 1, 1, kSolidShownActive, 0, k.face_before);
    c.face_dir = k.face_before;
    start_list(4, {k.code});
    EXPECT_EQ(c.face_dir, k.face_after) << k.what;
    EXPECT_EQ(c.action_type, 3) << k.what << ": the wait";
    EXPECT_EQ(c.command_cursor, 0) << k.what;
    on_chara(FieldClass_SetCharaState, 4, {kCharaAuto});
  }
}

TEST_F(CharaCommandListTest, CommandsThatCannotRunNow) {
  struct Case {
    const char* what;
    int32_t x, y, code;
    bool valid;
  };
  const Case cases[] = {
      {"8 on the player's cell", 6, 3, 8, false},
      {"8 beside the player", 5, 3, 8, false},
      {"8 two cells off", 4, 3, 8, true},
      {"a walk into a wall", 1, 1, 3, false},
      {"a walk off the map: clamped to a step in place", 7, 0, 3, true},
      {"a free walk", 4, 1, 3, true},
      {"a turn is always valid", 1, 1, 19, true},
      {"an absent code is valid", 1, 1, 999, true},
      {"a jump whose path ends in a wall", 3, 1, 50, false},
  };
  for (const Case& k : cases) {
    FieldChara& c = place(4, k.x, k.y);
    set_list(4, {2, 49});  // the jump path: one step left
    c.command_cursor = 0;
    EXPECT_EQ(on_chara(FieldClass_IsValidCharaCommand, 4, {static_cast<uint32_t>(k.code)}) & 0xff, k.valid ? 1 : 0)
        << k.what;
  }
}

// A walled-in walker picks among the four tested directions and turns to
// face the one it drew; one with a free side may walk there.
TEST_F(CharaCommandListTest, RandomWalkers) {
  struct Case {
    const char* what;
    int32_t x, y;
    uint32_t draw;
    int32_t type, face;
  };
  const Case cases[] = {
      {"walled in, draw 0: turn up", 1, 1, 0, 1, 0},
      {"walled in, draw 2: turn left", 1, 1, 2, 1, 2},
      {"walled in, draw 3: turn right", 1, 1, 3, 1, 3},
      {"in the open, draw 1: walk down", 4, 1, 1, 2, 1},
      {"in the corner, draw 0: turn up (off the map)", 0, 0, 0, 1, 0},
  };
  for (const Case& k : cases) {
    FieldChara& c = place(4, k.x, k.y);
    c.move_type = 3;
    c.state = kCharaAuto;
    c.action_type = 3;
    c.action_frame = c.action_length = 5;
    next_draws({k.draw});
    frame(4);
    EXPECT_EQ(c.action_type, k.type) << k.what;
    EXPECT_EQ(c.face_dir, k.face) << k.what;
  }
}

TEST_F(CharaCommandListTest, WalkersPauseBetweenMoves) {
  struct Case {
    const char* what;
    int32_t move_type, frequency, ended, command_type;
  };
  const Case cases[] = {
      {"a walk ended: the wait", 3, 3, 2, 3},
      {"move type 1 waits with 69", 1, 3, 2, 5},
      {"the highest frequency walks on", 3, 6, 2, 2},
      {"move type 0 only waits", 0, 3, 3, 3},
  };
  for (const Case& k : cases) {
    FieldChara& c = place(4, 4, 1);
    c.move_type = k.move_type;
    c.frequency_code = k.frequency;
    c.state = kCharaAuto;
    c.action_type = k.ended;
    c.action_frame = c.action_length = 5;
    next_draws({1});
    frame(4);
    EXPECT_EQ(c.action_type, k.command_type) << k.what;
  }
}

// Move type 2 keeps to the event's rectangle; without an event (index -1)
// the chara walks as move type 3.
TEST_F(CharaCommandListTest, WalkersInTheirRectangle) {
  mapdata::Event e = mapdata::chara_event(104, 4, 1);
  e.header[4] = 1;  // one cell wide: only up and down
  e.header[5] = 3;
  e.header[2] = 4;
  e.header[3] = 0;
  set_events({e});
  struct Case {
    const char* what;
    int32_t event_index;
    uint32_t flags;
  };
  const Case cases[] = {
      {"in the rectangle: up and down only", 0, 0x03},
      {"no event: every direction", -1, 0x0f},
  };
  for (const Case& k : cases) {
    FieldChara& c = place(4, 4, 1);
    c.move_type = 2;
    c.event_index = k.event_index;
    EXPECT_EQ(static_cast<uint32_t>(on_chara(FieldClass_GetAutoPassFlags, 4)), k.flags) << k.what;
  }
  chara(4).move_type = 0;
  EXPECT_EQ(on_chara(FieldClass_GetAutoPassFlags, 4), 0) << "move type 0 does not walk";
}

// The end of a list queues trigger 20 with the chara's number once its last
// action ends; a full queue drops it.
TEST_F(CharaCommandListTest, TheListEndQueuesItsTrigger) {
  struct Case {
    const char* what;
    int32_t queued_before, queued_after;
  };
  for (const Case& k : {Case{"room in the queue", 3, 4}, Case{"a full queue", 32, 32}}) {
    field().trigger_count = k.queued_before;
    FieldChara& c = place(4, 4, 1);
    c.speed_code = 3;  // 12 frames
    start_list(4, {1});
    for (int f = 1; f < 12; ++f) frame(4);
    EXPECT_EQ(field().trigger_count, k.queued_before) << k.what << ": not before the last frame";
    frame(4);
    EXPECT_EQ(field().trigger_count, k.queued_after) << k.what;
    if (k.queued_after > k.queued_before) {
      EXPECT_EQ(field().triggers[k.queued_before].type, 20) << k.what;
      EXPECT_EQ(field().triggers[k.queued_before].value, 4) << k.what;
    }
    frame(4);
    EXPECT_EQ(c.state, kCharaAuto) << k.what << ": back to the automatic state";
    EXPECT_EQ(c.event_action_id, -1) << k.what;
  }
}

TEST_F(CharaCommandListTest, ScriptedCountsStayInTheList) {
  FieldChara& c = place(4, 4, 1);
  std::fill(command_list(4), command_list(4) + 32, 52);
  command_list(5)[0] = 3;  // the next list: never read
  on_chara(FieldClass_SetCharaEventActionStart, 4, {7, 3, 0, 500});
  EXPECT_EQ(c.command_count, 32);
  EXPECT_EQ(c.command_cursor, 32);
  EXPECT_EQ(c.action_type, 0);
  c.command_count = 40;  // a count from elsewhere: the cursor stops at the list's end
  c.command_cursor = 32;
  on_chara(FieldClass_SetNextCharaCommand, 4);
  EXPECT_EQ(c.command_cursor, 32);
  EXPECT_EQ(c.action_type, 0);
}

TEST_F(CharaCommandListTest, SmallOperations) {
  EXPECT_EQ(ask(FieldClass_GetWaitCommand, {1}), 69);
  EXPECT_EQ(ask(FieldClass_GetWaitCommand, {3}), 11);
  next_draws({1});
  EXPECT_EQ(ask(FieldClass_PassFlagsToCommand, {0x19, 1}), 3) << "the second of bits 0 and 3: free";
  next_draws({0});
  EXPECT_EQ(ask(FieldClass_PassFlagsToCommand, {0x19, 1}), 16) << "bit 0 blocked: the turn";
  next_draws({1});
  EXPECT_EQ(ask(FieldClass_PassFlagsToCommand, {0x09, 0}), 19) << "without walking: always the turn";
  FieldChara& c = place(4, 4, 1);
  c.command_cursor = 1;
  c.command_count = 2;
  EXPECT_EQ(on_chara(FieldClass_IsCharaCommandRemain, 4) & 0xff, 1);
  field().trigger_count = 0;
  ask(FieldClass_AddTriggerCharaActionEnd, {9});
  EXPECT_EQ(field().triggers[0].type, 20);
  EXPECT_EQ(field().triggers[0].value, 9);
}

}  // namespace

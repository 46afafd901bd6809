// The player chara under control on builder maps: the keys and the slide
// pad (steered as a finger steers it) turned into walks, turns and stands,
// the direction common event's mask, corners, the unlock steps, the end of
// a walk step, and selecting the event in front, across a counter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/top/app.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/field/event_runtime_fixture.h"
#include "game/field/field_step.guest.h"
#include "game/field/player_control.guest.h"
#include "game/ui/slide_pad.guest.h"
#include "game/ui/slide_pad_fixture.h"

namespace {

using events::EventBuilder;
namespace L = events::lines;

constexpr uint8_t kComment = 86;
constexpr int16_t kDirectionEvent = 0x130;  // base 0x100 | system byte 28
constexpr uint32_t kUp = 0x20000, kDown = 0x80000, kLeft = 0x10000, kRight = 0x40000;
constexpr int32_t kWalkFrames = 5;  // speed code -1
// Facing values.
constexpr int32_t kFaceUp = 0, kFaceDown = 1, kFaceLeft = 2, kFaceRight = 3;
constexpr int32_t kStandAction = 1, kWalkAction = 2;

class PlayerControlTest : public field_test::EventRuntimeTest {
 protected:
  void SetUp() override {
    EventRuntimeTest::SetUp();
    system()[12] = 0x01;
    system()[13] = 0x00;
    system()[28] = kDirectionEvent & 0xff;
    // Row 1 holds a wall at x 2 and a counter at x 5.
    build_map({{"........", "..#..C..", "........", "........"}});
    events({EventBuilder::chara(101), EventBuilder::chara(102), EventBuilder::chara(103)},
           {EventBuilder::area(kDirectionEvent, 0, 0).line(L::comment())});
    before = [this](const field_test::RanCommand& c) {
      if (c.opcode == kComment && c.script == 3) field().vars_v2[0] = allowed;
    };
    pad_images_.install(&game(), KelAnmData{});
    pad_ = call(operator_new, {sizeof(JobsMenuSlidePad)});
    call(JobsMenuSlidePad_ctor, {pad_, 0, 0, 640, 384});
    field().slide_pad = pad_;
    app_object()->screen_scale = 1.0f;
    make_view_graphics(640, 384);
    game().player_anime_speed = kWalkFrames;
    game().config[2] = 0;
    field().player_chara = chara_addr(0);
    field().control_steps = 16;
    field().run_counter[0] = field().run_counter[1] = 0;
    stand_player(2, 2, kFaceDown);
  }

  void TearDown() override {
    field().slide_pad = 0;
    call(JobsMenuSlidePad_delete, {pad_});
    graphics_state().view = 0;
    EventRuntimeTest::TearDown();
  }
  KelTouchPanel& panel_state() { return guest_ptr<KelView>(graphics_state().view)->touch_panel; }

  void stand_player(int32_t x, int32_t y, int32_t dir) {
    place(0, x, y, field_test::kSolidShownActive, 0, dir);
    chara(0).state = 3;
    command(0, 144);
    on_chara(FieldClass_MoveCharaAction, 0);
  }
  // A finger at offset (dx, dy) from the pad's centre: S is 128, so the
  // strength is the length / 128.
  void finger(float dx, float dy) {
    guest_ptr<MenuItem>(pad_)->active = 1;
    pad()->tracking = 1;
    pad()->centre = {300.0f, 200.0f};
    guest_ptr<MenuItem>(pad_)->cur_point = {300.0f + dx, 200.0f + dy};
  }
  void lift() {
    guest_ptr<MenuItem>(pad_)->active = 0;
    pad()->tracking = 0;
  }
  void control() { on_chara(FieldClass_MoveCharaControl, 0); }
  int32_t param(int32_t dir_bits) { return on_chara(FieldClass_SetMoveCharaControlParam, 0, {arg(dir_bits)}); }
  JobsMenuSlidePad* pad() { return guest_ptr<JobsMenuSlidePad>(pad_); }

  uint32_t allowed = 15;
  uint64_t pad_ = 0;
  PadImageSet pad_images_;
};

// The command of one control direction: a free direction walks, a blocked
// one (a wall, or a direction the common event leaves out) turns, and when
// the player already faces it nothing is given; no tested direction is 11.
TEST_F(PlayerControlTest, TheCommandOfADirection) {
  struct Case {
    const char* what;
    int32_t face;
    uint32_t allowed;
    int32_t dir_bits;
    int32_t want;
  };
  const Case cases[] = {
      {"free, down", kFaceDown, 15, 2, kFaceDown},
      {"free, left", kFaceDown, 15, 4, kFaceLeft},
      {"the wall above", kFaceDown, 15, 1, 16 + kFaceUp},
      {"the wall above, faced", kFaceUp, 15, 1, -1},
      {"right left out by the event", kFaceDown, 15 & ~8u, 8, 16 + kFaceRight},
      {"no direction tested", kFaceDown, 15, 0x10, 11},
  };
  for (const Case& c : cases) {
    stand_player(2, 2, c.face);
    allowed = c.allowed;
    EXPECT_EQ(param(c.dir_bits), c.want) << c.what;
  }
}

// Holding up toward the wall: the first step turns the player to it, later
// steps give no command; the bump test runs every step, so a chara in a
// timed wait beside the player is touched each time.
TEST_F(PlayerControlTest, AWallTurnsThePlayerOnce) {
  game().key_state = kUp;
  control();
  EXPECT_EQ(chara(0).face_dir, kFaceUp);
  EXPECT_EQ(chara(0).action_type, kStandAction);
  EXPECT_EQ(field().player_control[0], 1) << "moved by the keys";
  const int32_t frame = chara(0).action_frame;
  control();
  EXPECT_EQ(chara(0).action_frame, frame + 1) << "no new command: the stand runs on";
  EXPECT_EQ(chara(0).cell_y, 2);

  // A chara waiting on the left: bumped at every step of holding left.
  stand_player(2, 2, kFaceLeft);
  place(1, 1, 2);
  chara(1).action_type = 0;
  chara(1).action_frame = 0;
  chara(1).action_length = 100;
  game().key_state = kLeft;
  for (int step = 0; step < 3; ++step) {
    clear_triggers();
    control();
    EXPECT_EQ(triggers(), (std::vector<std::pair<int32_t, int32_t>>{{25, 101}})) << "step " << step;
  }
}

// The keys walk at the chara's base speed; the pad walks at speed code -1
// (the party's walk frames) and marks the pad slid. A walk step that ends
// queues trigger 19 and sets the step-ended byte.
TEST_F(PlayerControlTest, KeysAndPadWalk) {
  call(FieldClass_CalcCharaAnimeSpeed, {field_addr(), field_test::SystemBytes::kDefaultSpeed});
  const int32_t base_frames = static_cast<int32_t>(ctx()->x[0]);
  ASSERT_NE(base_frames, kWalkFrames);
  struct Case {
    const char* what;
    bool pad;
    int32_t length, speed_code;
  };
  // The keys' command takes the base speed back as its speed code.
  for (const Case& c :
       {Case{"keys", false, base_frames, field_test::SystemBytes::kDefaultSpeed}, Case{"pad", true, kWalkFrames, -1}}) {
    stand_player(2, 2, kFaceUp);
    pad()->slid = 0;
    lift();
    game().key_state = 0;
    if (c.pad)
      finger(0.0f, 40.0f);
    else
      game().key_state = kDown;
    clear_triggers();
    field().player_control[1] = 0;
    control();
    EXPECT_EQ(chara(0).action_type, kWalkAction) << c.what;
    EXPECT_EQ(chara(0).move_dir, kFaceDown) << c.what;
    EXPECT_EQ(chara(0).action_length, c.length) << c.what;
    EXPECT_EQ(chara(0).speed_code, c.speed_code) << c.what;
    EXPECT_EQ(chara(0).base_speed_code, field_test::SystemBytes::kDefaultSpeed) << c.what;
    EXPECT_EQ(pad()->slid, 1) << c.what;
    lift();
    game().key_state = 0;
    int steps = 1;
    while (chara(0).action_frame != chara(0).action_length && steps < 100) {
      EXPECT_TRUE(triggers().empty()) << c.what;
      control();
      ++steps;
    }
    EXPECT_EQ(steps, c.length) << c.what;
    EXPECT_EQ(triggers(), (std::vector<std::pair<int32_t, int32_t>>{{19, 0}})) << c.what;
    EXPECT_EQ(field().player_control[1], 1) << c.what;
    EXPECT_EQ(chara(0).cell_y, 3) << c.what;
  }
}

// The pad's strength: at or below the dead band (0.075) the player stands
// idle, above it and up to the walk threshold (0.15) it turns, above that it
// walks; with slidePadType 1 the bands are halved. Below the minimum the
// keys decide.
TEST_F(PlayerControlTest, PadStrengthBands) {
  struct Case {
    const char* what;
    int32_t pad_type;
    float length;  // of the finger's offset, straight right
    int32_t want_action, want_face, want_x;
  };
  const Case cases[] = {
      {"strength 0.07: idle", 0, 9.0f, kStandAction, kFaceUp, 2},
      {"strength 0.117: turn", 0, 15.0f, kStandAction, kFaceRight, 2},
      {"strength 0.148: still a turn", 0, 19.0f, kStandAction, kFaceRight, 2},
      {"strength 0.3: walk", 0, 38.4f, kWalkAction, kFaceRight, 3},
      {"type 1, strength 0.07: turn", 1, 9.0f, kStandAction, kFaceRight, 2},
      {"type 1, strength 0.094: walk", 1, 12.0f, kWalkAction, kFaceRight, 3},
  };
  for (const Case& c : cases) {
    stand_player(2, 2, kFaceUp);
    game().config[2] = c.pad_type;
    game().key_state = 0;
    const int32_t idle = field().idle_steps;
    finger(c.length, 0.0f);
    control();
    EXPECT_EQ(chara(0).action_type, c.want_action) << c.what;
    EXPECT_EQ(chara(0).face_dir, c.want_face) << c.what;
    if (c.want_action == kWalkAction) on_chara(FieldClass_MoveCharaAction, 0);
    while (chara(0).action_type == kWalkAction && chara(0).action_frame < chara(0).action_length)
      on_chara(FieldClass_MoveCharaAction, 0);
    EXPECT_EQ(chara(0).cell_x, c.want_x) << c.what;
    EXPECT_EQ(field().idle_steps, idle + (c.want_face == kFaceUp ? 1 : 0)) << c.what;
  }
}

// A corner push whose main direction is blocked walks along the free axis,
// unless an event can be selected in the blocked direction; a free main
// direction wins.
TEST_F(PlayerControlTest, CornersWalkTheFreeAxis) {
  struct Case {
    const char* what;
    float dx, dy;           // a finger between up and left or right
    bool chara_on_wall;     // an event chara stands beyond the wall side
    int32_t want_move_dir;  // -1: no walk
  };
  // Angle 200-250 is up with left (corner 5), main up; 110-160 is up with
  // right (corner 9), main up.
  const Case cases[] = {
      {"up-left, wall above: left", -20.0f, -30.0f, false, kFaceLeft},
      {"up-right, wall above: right", 20.0f, -30.0f, false, kFaceRight},
      {"up-left, an event above: the turn", -20.0f, -30.0f, true, -1},
  };
  for (const Case& c : cases) {
    for (int n = 1; n < 4; ++n) chara(n).event_id = -1, chara(n).flags = 0;
    stand_player(2, 2, kFaceDown);
    if (c.chara_on_wall) place(2, 2, 1);  // the event of chara 2 stands on the wall cell
    game().key_state = 0;
    finger(c.dx, c.dy);
    control();
    if (c.want_move_dir < 0) {
      EXPECT_EQ(chara(0).action_type, kStandAction) << c.what;
      EXPECT_EQ(chara(0).face_dir, kFaceUp) << c.what;
    } else {
      EXPECT_EQ(chara(0).action_type, kWalkAction) << c.what;
      EXPECT_EQ(chara(0).move_dir, c.want_move_dir) << c.what;
    }
  }
}

// No control while the system menu's step counter is below 16 (the first
// 15 steps after it restarts), while an event holds the player, while a mode
// change is pending and with a second finger down: the player stands
// (command 144) and the steps without control count up. The wait counter
// keeps the current action playing without reading the input.
TEST_F(PlayerControlTest, NoControlGivesTheStand) {
  struct Case {
    const char* what;
    int32_t steps;
    uint32_t next_mode;
    bool second_finger;
    int32_t wait;
    bool walks, idles;
  };
  const Case cases[] = {
      {"step 0", 0, 0x20000, false, 0, false, true},
      {"step 15", 15, 0x20000, false, 0, false, true},
      {"step 16", 16, 0x20000, false, 0, true, false},
      {"a mode change pending", 16, 0x30000, false, 0, false, true},
      {"a second finger", 16, 0x20000, true, 0, false, true},
      {"the wait counter", 16, 0x20000, false, 3, false, false},
  };
  for (const Case& c : cases) {
    stand_player(2, 2, kFaceUp);
    chara(0).speed_code = -1;
    chara(0).base_speed_code = 2;
    field().control_steps = c.steps;
    field().next_mode = c.next_mode;
    field().run_counter[0] = c.wait;
    panel_state().held[1] = c.second_finger;
    game().key_state = kDown;
    const int32_t idle = field().idle_steps;
    control();
    EXPECT_EQ(chara(0).action_type == kWalkAction, c.walks) << c.what;
    EXPECT_EQ(field().idle_steps, idle + (c.idles ? 1 : 0)) << c.what;
    if (!c.walks) {
      EXPECT_EQ(chara(0).speed_code, 2) << c.what << ": the base speed back";
    }
    field().next_mode = field().mode;
    field().run_counter[0] = 0;
    panel_state().held[1] = false;
  }
}

// Selecting: the event chara in front queues trigger 30 with its id; across
// a counter cell the one beyond it. A chara that turns to the selecting
// player faces it (its old facing kept as shown) unless its direction is
// fixed.
TEST_F(PlayerControlTest, SelectingTheEventInFront) {
  struct Case {
    const char* what;
    int32_t px, py, face;  // the player
    int32_t ex, ey;        // chara 1 (event 101)
    uint32_t flags;
    std::vector<std::pair<int32_t, int32_t>> want;
    int32_t want_face;
  };
  constexpr uint32_t kTurns = field_test::kSolidShownActive | kCharaFlagFaceSelect;
  const Case cases[] = {
      {"in front", 2, 2, kFaceRight, 3, 2, kTurns, {{30, 101}}, kFaceLeft},
      {"not in front", 2, 2, kFaceDown, 3, 2, kTurns, {}, kFaceUp},
      {"across the counter", 5, 2, kFaceUp, 5, 0, kTurns, {{30, 101}}, kFaceDown},
      {"the counter's own cell", 5, 3, kFaceUp, 5, 1, kTurns, {}, kFaceUp},
      {"fixed direction", 2, 2, kFaceRight, 3, 2, kTurns | kCharaFlagFixedDir, {{30, 101}}, kFaceUp},
      {"not turning to the player", 2, 2, kFaceRight, 3, 2, field_test::kSolidShownActive, {{30, 101}}, kFaceUp},
  };
  for (const Case& c : cases) {
    for (int n = 1; n < 4; ++n) chara(n).event_id = -1, chara(n).flags = 0;
    stand_player(c.px, c.py, c.face);
    place(1, c.ex, c.ey, c.flags, 0, kFaceUp);
    clear_triggers();
    const int32_t dir = chara(0).move_dir;
    EXPECT_EQ(on_chara(FieldClass_IsSelectedEvent, 0, {arg(dir)}) & 0xff, c.want.empty() ? 0 : 1) << c.what;
    on_chara(FieldClass_SelectedEvent, 0);
    EXPECT_EQ(triggers(), c.want) << c.what;
    EXPECT_EQ(chara(1).face_dir, c.want_face) << c.what;
    if (c.want_face != kFaceUp) {
      EXPECT_EQ(chara(1).shown_dir, kFaceUp) << c.what << ": the old facing shown";
    }
  }
}

// The confirm key selects the event in front and keeps the menu key from
// acting in the same step; while the player walks no key acts.
TEST_F(PlayerControlTest, ConfirmComesFirst) {
  struct Case {
    const char* what;
    int32_t action_type;
    std::vector<std::pair<int32_t, int32_t>> want;
  };
  const Case cases[] = {{"standing", kStandAction, {{30, 101}}}, {"walking", kWalkAction, {}}};
  for (const Case& c : cases) {
    stand_player(2, 2, kFaceRight);
    place(1, 3, 2);
    chara(0).action_type = c.action_type;
    clear_triggers();
    game().menu.menu_change_flags = 1;
    game().key_trigger = 0x100020 | 0x400000;
    on_field(FieldClass_MovePlayer);
    EXPECT_EQ(triggers(), c.want) << c.what;
    EXPECT_EQ(field().next_mode, 0x20000u) << c.what << ": no menu";
  }
  game().key_trigger = 0;
}

}  // namespace

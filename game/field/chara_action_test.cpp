// Chara actions frame by frame on builder maps: walks that land exactly,
// edges that stop or wrap, jumps with and without an arc and their quarter
// turns, rise and sink, and the animation that follows a turn.
#include <gtest/gtest.h>

#include "game/field/chara_move_fixture.h"

namespace {

using field_test::CharaMoveTest;
using field_test::SystemBytes;

// Runs MoveCharaAction on a chara the fixture has placed and commanded. Both layers are 8 by 4
// cells of 32 pixels, 256 by 128 in all, which gives the edges the cases expect: centres stop at
// 240 and 16 on layer 0, and positions wrap modulo 256 and 128 on layer 1.
class CharaActionTest : public CharaMoveTest {
 protected:
  void SetUp() override {
    CharaMoveTest::SetUp();
    // Layer 0 does not loop, layer 1 loops.
    build_map({{"........", "........", "........", "........"}, {"........", "........", "........", "........"}},
              {false, true});
  }
  // Only the low byte of the returned word holds the bool, so the rest is masked off. The result
  // is true while the counter, already raised by this call, is below the length.
  bool step(int n) { return (on_chara(FieldClass_MoveCharaAction, n) & 0xff) != 0; }
};

// Speed code 3 takes 12 frames.
constexpr int32_t kTwelve = 3;
// The per-frame tables below hold only for a 12-frame action, so a changed speed table breaks the
// build here instead of many expectations.
static_assert(SystemBytes::kSpeedFrames[kTwelve] == 12);

TEST_F(CharaActionTest, WalksLandOnTheNextCellCentre) {
  struct Case {
    const char* what;
    int32_t layer, x, y, code;
    int32_t end_x, end_y, cell_x, cell_y;
  };
  // On layer 0 the clamp holds 240 at 256 - 16 on each frame. On layer 1 the same walk reaches 240
  // + 16 = 256 at frame 6, which wraps to 0, and ends at 272 - 256 = 16.
  const Case cases[] = {
      {"right", 0, 2, 1, 3, 112, 48, 3, 1},
      {"up", 0, 2, 1, 0, 80, 16, 2, 0},
      {"a corner, down-left", 0, 2, 1, 6, 48, 80, 1, 2},
      {"off the right edge of a layer that does not loop: 16 from it", 0, 7, 1, 3, 240, 48, 7, 1},
      {"off the top of a layer that does not loop", 0, 2, 0, 0, 80, 16, 2, 0},
      {"off the right edge of a looping layer: wrapped", 1, 7, 1, 3, 16, 48, 0, 1},
      {"off the top of a looping layer: wrapped", 1, 2, 0, 0, 80, 112, 2, 3},
  };
  for (const Case& c : cases) {
    FieldChara& ch = place(4, c.x, c.y, 0, c.layer);
    ch.speed_code = kTwelve;
    command(4, c.code);
    ASSERT_EQ(ch.action_type, 2) << c.what;
    ASSERT_EQ(ch.action_length, 12) << c.what;
    std::vector<int32_t> steps;
    int32_t last = std::abs(ch.pixel_x - c.x * 32 - 16) + std::abs(ch.pixel_y - c.y * 32 - 16);
    for (int f = 1; f <= 12; ++f) {
      const bool running = step(4);
      // The last step itself returns false: the counter is raised before it is compared, so frame
      // 12 of 12 already counts as over.
      EXPECT_EQ(running, f < 12) << c.what << " frame " << f;
      const int32_t moved = std::abs(ch.pixel_x - c.x * 32 - 16) + std::abs(ch.pixel_y - c.y * 32 - 16);
      steps.push_back(moved - last);
      last = moved;
    }
    EXPECT_EQ(ch.pixel_x, c.end_x) << c.what;
    EXPECT_EQ(ch.pixel_y, c.end_y) << c.what;
    EXPECT_EQ(ch.cell_x, c.cell_x) << c.what;
    EXPECT_EQ(ch.cell_y, c.cell_y) << c.what;
    EXPECT_EQ(ch.layer, c.layer) << c.what;
    // The step check suits a straight walk inside the map. A diagonal sums both axes, a stopped
    // walk moves 0 and a wrapped one jumps. Covered distance is 32 * k / 12 rounded down, so 2, 5,
    // 8, 10 and so on up to 32, and the remainders never get lost.
    if (c.code == 3 && c.x == 2) {
      // 32 pixels in steps of 2 and 3.
      for (int32_t s : steps) EXPECT_TRUE(s == 2 || s == 3) << c.what << " step " << s;
    }
  }
}

TEST_F(CharaActionTest, AWalkOfLengthZeroSnapsToTheCentre) {
  system()[286] = 0;  // fixed speed 0: 0 frames
  FieldChara& ch = place(4, 2, 1, 0);
  ch.speed_code = 0x80;
  command(4, 3);
  ASSERT_EQ(ch.action_length, 0);
  ch.pixel_x = 75;  // moved off the centre by others
  ch.pixel_y = 40;
  // Length 0 caps the frame at 0, which is also the last frame: the step is 0 and only the snap
  // acts, 75 / 32 = 2 giving 80 and 40 / 32 = 1 giving 48. The counter is 1 by then, not below 0,
  // hence false at once.
  EXPECT_FALSE(step(4));
  EXPECT_EQ(ch.pixel_x, 80);
  EXPECT_EQ(ch.pixel_y, 48);
  EXPECT_EQ(ch.cell_x, 2);
}

TEST_F(CharaActionTest, AWalkCarriesAPositionChangedByOthers) {
  FieldChara& ch = place(4, 2, 1, 0);
  ch.speed_code = kTwelve;
  command(4, 3);
  step(4);
  step(4);
  const int32_t before = ch.pixel_x;
  ch.pixel_x += 5;
  step(4);
  // Each frame adds its own share, here 8 - 5 = 3, to the present pixel instead of recomputing it
  // from a start. The extra 5 therefore survives until the snap of the last frame.
  EXPECT_EQ(ch.pixel_x, before + 5 + (32 * 3 / 12 - 32 * 2 / 12)) << "the third frame's step on top";
}

// Frame by frame PixelZ of a jump of 12 frames two cells right: code 50
// flat, code 46 with byte 90's peak through the parabola.
TEST_F(CharaActionTest, JumpArcs) {
  struct Case {
    const char* what;
    int32_t code;
    std::array<int32_t, 12> z;
  };
  // Each frame adds the arc's difference from the previous frame, so the heights sum up to the arc
  // itself. Frame 1 gives (96 - 96 / 12) / 12 = 88 / 12 = 7, and frame 6 gives (576 - 288) / 12 =
  // 24.
  const Case cases[] = {
      {"50: no arc", 50, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // (4 h n - 4 h n n / 12) / 12 with h = 24.
      {"46: the peak of byte 90", 46, {7, 13, 18, 21, 23, 24, 23, 21, 18, 13, 7, 0}},
  };
  for (const Case& c : cases) {
    FieldChara& ch = place(4, 2, 1, 0);
    ch.speed_code = kTwelve;
    set_list(4, {3, 3, 49});
    command(4, c.code);
    ASSERT_EQ(ch.action_type, 4) << c.what;
    EXPECT_EQ(ch.jump_height, c.code == 50 ? 0 : SystemBytes::kJumpHeight) << c.what;
    EXPECT_EQ(ch.jump_dx, 2) << c.what;
    EXPECT_EQ(ch.jump_dy, 0) << c.what;
    for (int f = 0; f < 12; ++f) {
      step(4);
      EXPECT_EQ(ch.pixel_z, c.z[f]) << c.what << " frame " << f + 1;
    }
    EXPECT_EQ(ch.pixel_x, 4 * 32 + 16) << c.what;
    EXPECT_EQ(ch.cell_x, 4) << c.what;
  }
}

TEST_F(CharaActionTest, JumpsUpAHeightEndOnACellHeight) {
  system()[91] = 4;
  FieldChara& ch = place(4, 2, 1, 0);
  ch.speed_code = kTwelve;
  set_list(4, {30, 3, 49});
  command(4, 50);
  EXPECT_EQ(ch.jump_dz, 1);
  for (int f = 0; f < 12; ++f) step(4);
  // The rise covers 32 * 12 / 12 = 32 by the last frame. The closing rounding goes down to a
  // multiple of 32, so a height even one pixel short would fall back to 0.
  EXPECT_EQ(ch.pixel_z, 32);
  EXPECT_EQ(ch.cell_x, 3);
}

// Two clockwise quarter turns from facing down over 12 frames: left at
// frame 6, up at frame 12; a fixed direction keeps the facing.
TEST_F(CharaActionTest, QuarterTurnsDuringAJump) {
  struct Case {
    const char* what;
    uint32_t flags;
    std::array<int32_t, 12> face;
  };
  // The turns done after frame k are -2 * k / 12 cut toward zero: 0 up to frame 5, -1 from frame
  // 6, -2 at frame 12. The turn table is read only on a frame where that count changes. With the
  // fixed direction the new facing is worked out but not stored.
  const Case cases[] = {
      {"turning", 0, {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 0}},
      {"a fixed direction", kCharaFlagFixedDir, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    FieldChara& ch = place(4, 2, 1, c.flags);
    ch.face_dir = ch.shown_dir = 1;  // placement keeps a fixed direction
    ch.speed_code = kTwelve;
    set_list(4, {20, 20, 49});
    command(4, 50);
    EXPECT_EQ(ch.jump_turns, -2) << c.what;
    for (int f = 0; f < 12; ++f) {
      step(4);
      EXPECT_EQ(ch.face_dir, c.face[f]) << c.what << " frame " << f + 1;
    }
  }
}

TEST_F(CharaActionTest, RiseAndSink) {
  struct Case {
    int32_t code, z0, z12;
  };
  // The sink starts at 64 so that it ends above the ground level. Rise and sink have no snap at
  // the end, so an exact 32 shows that the frame shares add up to a whole cell.
  for (const Case& c : {Case{30, 0, 32}, Case{31, 64, 32}}) {
    FieldChara& ch = place(4, 2, 1, 0);
    ch.pixel_z = c.z0;
    ch.speed_code = kTwelve;
    command(4, c.code);
    ASSERT_EQ(ch.action_length, 12);
    int32_t prev = c.z0;
    for (int f = 0; f < 12; ++f) {
      step(4);
      EXPECT_LE(std::abs(ch.pixel_z - prev), 3) << c.code;
      prev = ch.pixel_z;
    }
    EXPECT_EQ(ch.pixel_z, c.z12) << c.code;
  }
}

// A turn shows its animation: the base with the new facing's offset, the
// control's time kept; a fixed animation leaves the control alone.
TEST_F(CharaActionTest, AnimationFollowsATurn) {
  struct Case {
    const char* what;
    uint32_t flags;
    int32_t control_id;
    float control_time;
  };
  // Walk animation of image kind 0: base 5 (byte 4), facing 2's offset 2.
  const Case cases[] = {
      {"following", 0, 5 + 2, 2.5f},
      {"a fixed animation", kCharaFlagFixedAnime, 99, 2.5f},
  };
  for (const Case& c : cases) {
    FieldChara& ch = place(4, 2, 1, c.flags);
    ch.speed_code = kTwelve;
    command(4, 1);
    // The control is filled after the command, so the step alone accounts for what is checked. The
    // 99 is a marker that stays only if the control is not given a new number.
    KelAnmCtrl& k = field().chara_anime[4];
    k.anime_id = 99;
    k.time = 2.5f;
    ch.face_dir = 2;  // turned by others
    step(4);
    EXPECT_EQ(ch.shown_dir, 2) << c.what;
    // The chara's own number and shown facing follow the turn even with a fixed animation; the
    // flag holds back only the control.
    EXPECT_EQ(ch.anime_id, ch.anime_base + 2) << c.what;
    EXPECT_EQ(k.anime_id, c.control_id) << c.what;
    EXPECT_EQ(k.time, c.control_time) << c.what;
  }
}

TEST_F(CharaActionTest, AnimationNumbersOnTheControl) {
  struct Case {
    const char* what;
    uint32_t flags;
    int32_t anime_id_before, control_id;
    float time;
  };
  const Case cases[] = {
      {"a new number", 0, 0, 12, 0.0f},
      {"keeping the frame", kCharaFlagKeepFrame, 0, 12, 3.5f},
      {"the same number: the control untouched", 0, 12, 4, 3.5f},
      {"a fixed animation", kCharaFlagFixedAnime, 0, 4, 3.5f},
  };
  for (const Case& c : cases) {
    FieldChara& ch = place(4, 2, 1, c.flags);
    ch.anime_id = c.anime_id_before;
    ch.anime_base = 0;
    ch.anime_speed_code = 2;
    KelAnmCtrl& k = field().chara_anime[4];
    k.anime_id = 4;
    k.time = 3.5f;
    k.speed = 0;
    on_chara(FieldClass_SetCharaAnimeID, 4, {10, 2});
    EXPECT_EQ(k.anime_id, c.control_id) << c.what;
    EXPECT_EQ(k.time, c.time) << c.what;
    // The speed is checked only where the control takes the new number, in sixteenths as in
    // SetCharaAnimeControl.
    if (c.control_id == 12) {
      EXPECT_EQ(k.speed, SystemBytes::kAnimeSpeeds[2] / 16.0f) << c.what;
    }
    // Unlike a turn, this call leaves the chara's number and base alone when the animation is
    // fixed. When the number is merely the same, the base still becomes 10.
    const bool fixed = c.flags == kCharaFlagFixedAnime;
    EXPECT_EQ(ch.anime_id, fixed ? 0 : 12) << c.what;
    EXPECT_EQ(ch.anime_base, fixed ? 0 : 10) << c.what;
  }
}

TEST_F(CharaActionTest, TheCellAnActionEndsOn) {
  FieldChara& ch = place(4, 2, 1, 0);
  ch.speed_code = kTwelve;
  command(4, 3);
  // The packed cell has x in the low byte and y in the next, so 3 | 1 << 8 is cell (3, 1). No step
  // has run yet: the answer comes from the stored position and the command, not from the pixels.
  EXPECT_EQ(on_chara(FieldClass_GetAfterPosition, 4), 3 | 1 << 8);
  command(4, 11);
  EXPECT_EQ(on_chara(FieldClass_GetAfterPosition, 4), 2 | 1 << 8) << "a wait stays";
  struct Case {
    GuestFn fn;
    int32_t type, frame, length;
    bool result;
  };
  // A walk end needs the frame to equal the length, so 13 of 12 is no longer one, while the active
  // test asks only for a frame below the length.
  const Case cases[] = {
      {FieldClass_IsCharaActionActive, 2, 3, 12, true}, {FieldClass_IsCharaActionActive, 2, 12, 12, false},
      {FieldClass_IsCharaActionWait, 1, 0, 0, true},    {FieldClass_IsCharaActionWait, 3, 0, 0, false},
      {FieldClass_IsCharaActionMove, 7, 0, 0, true},    {FieldClass_IsCharaActionMove, 3, 0, 0, false},
      {FieldClass_IsCharaWalkEnd, 2, 12, 12, true},     {FieldClass_IsCharaWalkEnd, 2, 13, 12, false},
      {FieldClass_IsCharaWalkEnd, 4, 12, 12, false},    {FieldClass_IsCharaActionSet, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    ch.action_type = c.type;
    ch.action_frame = c.frame;
    ch.action_length = c.length;
    EXPECT_EQ(on_chara(c.fn, 4) & 0xff, c.result ? 1 : 0) << c.type << " " << c.frame;
  }
  ch.action_frame = 4;
  // Counting raises the frame even past the length, 0 here, and moves nothing.
  on_chara(FieldClass_CountCharaActionFrame, 4);
  EXPECT_EQ(ch.action_frame, 5);
}

// A walk in a direction value outside 0-7 (codes 19-255 pass through as
// they stand) takes no step and keeps the facing.
TEST_F(CharaActionTest, ADirectionOutsideTheTablesTakesNoStep) {
  FieldChara& ch = place(4, 2, 1, 0, 0, 3);
  ch.speed_code = kTwelve;
  command(4, 3);
  // Set after the command, so the action is still a 12-frame walk and only its direction is out of
  // range.
  ch.move_dir = 40;
  for (int f = 0; f < 12; ++f) step(4);
  EXPECT_EQ(ch.pixel_x, 80);
  EXPECT_EQ(ch.pixel_y, 48);
  EXPECT_EQ(ch.face_dir, 3);
  EXPECT_EQ(on_chara(FieldClass_GetAfterPosition, 4), 2 | 1 << 8);
}

}  // namespace

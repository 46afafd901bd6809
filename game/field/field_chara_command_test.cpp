/*
 * Runs the command functions against a field set up by the fixture and checks them from the single
 * values up to the whole action. The first tests call the direction, frequency, speed, alpha and
 * frame functions directly with tables of cases. The later ones start commands through
 * SetCharaCommand and read the results from the chara and its animation control. Expected values
 * rest on the fixture's command table and system bytes, so a change there can move them. Random
 * draws and the game hook are set by the tests themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/field/field_chara_command.guest.h"
#include "game/field/field_chara_fixture.h"
#include "runtime/guest_hooks.h"
#include "runtime/libc_time.h"

namespace {

using field_test::CharaTest;
using field_test::SystemBytes;

class CharaCommandTest : public CharaTest {
 protected:
  // Passes the arguments in the guest's order, with the cell between the current direction and the
  // command code. Signed values go through uint32_t so that they are not sign-extended into the
  // 64-bit argument.
  int32_t move_dir(int32_t current, int32_t x, int32_t y, int32_t code) {
    return static_cast<int32_t>(
        call(FieldClass_CommandToMoveDir, {field_addr(), uint32_t(current), uint32_t(x), uint32_t(y), uint32_t(code)}));
  }
};

// A code the command table does not hold, used to reach the path where the info word is 0.
constexpr int32_t kAbsent = 999;

// Direction codes as they stand, and the computed ones: keep, same,
// reverse, the turns, random of three, toward and away from the player
// (standing at (5, 7)).
TEST_F(CharaCommandTest, CommandDirections) {
  chara(0).cell_x = 5;
  chara(0).cell_y = 7;
  struct Case {
    const char* what;
    int32_t current, x, y, code;
    // Raw values for the random source, before they are reduced to the range asked for: a draw of
    // 3 with a range of three counts as 0.
    std::initializer_list<uint32_t> draws;
    int32_t dir;
    uint64_t rand_calls;
  };
  // The expected values can be traced by hand: "mostly horizontal" has the cell (1, 5) and the
  // player at (5, 7), so the differences are 4 and 2 and the facing is 3. For "a tie" they are 3
  // and 3, which goes vertical to 1.
  const Case cases[] = {
      {"a step left", 0, 0, 0, 2, {}, 2, 0},
      {"a turn to the right", 1, 0, 0, 19, {}, 3, 0},
      {"a corner step", 1, 0, 0, 6, {}, 6, 0},
      {"an absent code", 3, 0, 0, kAbsent, {}, 0, 0},
      {"keep: the current value unmapped", 6, 0, 0, 144, {}, 6, 0},
      {"ahead: the current facing", 6, 0, 0, 10, {}, 1, 0},
      {"reverse", 2, 0, 0, 23, {}, 3, 0},
      {"reverse of a corner", 5, 0, 0, 23, {}, 1, 0},
      {"clockwise from up", 0, 0, 0, 20, {}, 3, 0},
      {"clockwise from right", 3, 0, 0, 20, {}, 1, 0},
      {"counter-clockwise from up", 0, 0, 0, 21, {}, 2, 0},
      {"either way, draw 0", 1, 0, 0, 22, {0}, 2, 1},
      {"either way, draw 1", 1, 0, 0, 22, {7}, 3, 1},
      {"random of three, draw 0", 1, 0, 0, 26, {3}, 0, 1},
      {"random of three, 1 from 1", 1, 0, 0, 26, {1}, 1, 1},
      {"random of three, 1 from 0", 0, 0, 0, 26, {1}, 2, 1},
      {"random of three, 2 from 2", 2, 0, 0, 26, {2}, 2, 1},
      {"random of three, 2 from 1", 1, 0, 0, 26, {2}, 0, 1},
      {"random of three, 2 from 4", 4, 0, 0, 26, {2}, 0, 1},
      {"random of three, 1 from 4", 4, 0, 0, 26, {1}, 2, 1},
      {"toward, below", 0, 5, 3, 24, {}, 1, 0},
      {"toward, above", 0, 5, 9, 24, {}, 0, 0},
      {"toward, on the player's cell", 0, 5, 7, 24, {}, 1, 0},
      {"toward, left of it", 0, 2, 7, 24, {}, 3, 0},
      {"toward, right of it", 0, 8, 7, 24, {}, 2, 0},
      {"toward, a tie goes vertical", 0, 2, 4, 24, {}, 1, 0},
      {"toward, mostly horizontal", 0, 1, 5, 24, {}, 3, 0},
      {"toward, mostly vertical", 0, 6, 1, 24, {}, 1, 0},
      {"toward, up and left", 0, 9, 8, 24, {}, 2, 0},
      {"walking toward", 0, 9, 8, 8, {}, 2, 0},
      {"away, below", 0, 5, 3, 25, {}, 0, 0},
      {"away, on the player's cell", 0, 5, 7, 25, {}, 0, 0},
      {"away, a tie", 0, 2, 4, 25, {}, 0, 0},
      {"walking away", 0, 9, 8, 9, {}, 3, 0},
  };
  for (const Case& c : cases) {
    next_draws(c.draws);
    // Counting the calls proves that the other direction codes draw nothing; an extra draw would
    // shift the random sequence for whatever draws next.
    const uint64_t before = libc_rand_calls();
    EXPECT_EQ(move_dir(c.current, c.x, c.y, c.code), c.dir) << c.what;
    EXPECT_EQ(libc_rand_calls() - before, c.rand_calls) << c.what;
  }
}

// Frequency and speed: operation 0 (and an absent code) one step up to the
// highest, then lower, default, highest and lowest; moves keep the value.
// Alpha: up, down, lowest, highest.
TEST_F(CharaCommandTest, FrequencySpeedAndAlphaSteps) {
  struct Case {
    // The default differs from the lowest and highest values, so the result tells which operation
    // ran. Alpha has no default and leaves that column at 0.
    int32_t code, cur, dflt, want;
  };
  // Frequency: lowest 1, count 7.
  const Case frequency[] = {{kAbsent, 3, 2, 4}, {kAbsent, 6, 2, 6}, {36, 3, 2, 4}, {36, 6, 2, 6}, {37, 3, 2, 2},
                            {37, 1, 2, 1},      {37, 0, 2, 1},      {38, 5, 2, 2}, {39, 2, 2, 6}, {40, 5, 2, 1},
                            {0, 5, 2, 5},       {41, 5, 2, 5},      {70, 5, 2, 5}};
  // The row from 0 to 1 starts below the lowest code and shows that lowering also lifts a value
  // into range. Codes 0, 41 and 70 belong to other kinds of command and must leave the frequency
  // alone.
  for (const Case& c : frequency)
    EXPECT_EQ(int32_t(call(FieldClass_CommandToFrequency,
                           {field_addr(), uint32_t(c.cur), uint32_t(c.dflt), uint32_t(c.code)})),
              c.want)
        << "frequency " << c.code << " from " << c.cur;
  // Speed: lowest 1, count 6.
  const Case speed[] = {{kAbsent, 3, 2, 4}, {kAbsent, 5, 2, 5}, {41, 4, 2, 5}, {42, 1, 2, 1}, {42, 4, 2, 3},
                        {43, 4, 2, 2},      {44, 1, 2, 5},      {45, 4, 2, 1}, {3, 4, 2, 4},  {36, 4, 2, 4}};
  // Code 41 raises the speed here and leaves the frequency unchanged above, so the two operations
  // are read from separate bits.
  for (const Case& c : speed)
    EXPECT_EQ(
        int32_t(call(FieldClass_CommandToSpeed, {field_addr(), uint32_t(c.cur), uint32_t(c.dflt), uint32_t(c.code)})),
        c.want)
        << "speed " << c.code << " from " << c.cur;
  // Alpha: lowest 1, highest 8.
  const Case alpha[] = {{kAbsent, 5, 0, 6}, {kAbsent, 8, 0, 8}, {70, 7, 0, 8}, {71, 5, 0, 4}, {71, 1, 0, 1},
                        {72, 5, 0, 1},      {73, 2, 0, 8},      {67, 2, 0, 8}, {16, 5, 0, 5}};
  // Unlike the counts above, the highest level 8 is itself reachable: 7 goes to 8, and 8 stays.
  for (const Case& c : alpha)
    EXPECT_EQ(int32_t(call(FieldClass_CommandToAlpha, {field_addr(), uint32_t(c.cur), uint32_t(c.code)})), c.want)
        << "alpha " << c.code << " from " << c.cur;
}

// Both the switch and the return value of the hook below: 0 lets the function run on.
int32_t g_hook_answer = 0;
// Answers at the one entry address it knows and passes on others. The 77 is a result the speed
// tables do not give in this test, so it can only come from the hook.
int hook_answers(GuestContext* ctx, uint64_t site) {
  if (site != 0x3ba3f0 || g_hook_answer == 0) return 0;
  guest_return_int(ctx, 77);
  return g_hook_answer;
}

// Frames a step takes by speed code; the game hook at the entry answers
// first when it returns nonzero.
TEST_F(CharaCommandTest, FramesPerStep) {
  struct Case {
    int32_t walk, code, frames;
  };
  // Codes 0 and 1 give the same frames because 0 is raised to the lowest code, and 5, 77 and 0x105
  // agree because they are held to the last entry. 0x85 and 0x185 agree because the fixed table
  // looks at the low four bits.
  const Case cases[] = {
      {0, -1, 0},    {9, -1, 9},     {0, -2, 1},    {1, -2, 1},  {9, -2, 13}, {-4, -2, 1},
      {0, 0x85, 45}, {0, 0x185, 45}, {0, 0x8F, 55}, {0, -3, 53},  // bit 7: the fixed table at 286 + (code & 15)
      {0, 0x105, 6}, {0, 0, 24},     {0, 1, 24},    {0, 3, 12},  {0, 5, 6},   {0, 77, 6},
  };
  for (const Case& c : cases) {
    game().player_anime_speed = c.walk;
    EXPECT_EQ(int32_t(call(FieldClass_CalcCharaAnimeSpeed, {field_addr(), uint32_t(c.code)})), c.frames)
        << "code " << c.code << " walk " << c.walk;
  }
  guest_hook_slots[static_cast<int>(GuestHook::kEnhGame)].store(hook_answers);
  g_hook_answer = 1;
  EXPECT_EQ(call(FieldClass_CalcCharaAnimeSpeed, {field_addr(), 3}), 77u) << "the hook's answer";
  // The hook is still installed here, so this checks the zero answer and not an empty slot.
  g_hook_answer = 0;
  EXPECT_EQ(call(FieldClass_CalcCharaAnimeSpeed, {field_addr(), 3}), 12u) << "a zero answer goes on";
}

// A command's action: type, direction, parameter, frequency, speed, alpha
// and flags from the table, the length by type and the animation chosen by
// the action's kind.
TEST_F(CharaCommandTest, CommandsStartTheirActions) {
  // The fields up to flags describe the chara before the command; those from type on are expected
  // afterwards.
  struct Case {
    const char* what;
    int32_t code;
    bool keep_speed;
    int32_t speed_code;  // before
    uint32_t flags;      // before
    int32_t type, move_dir, face, param, frequency, speed, alpha, length;
    uint32_t flags_after;
    int32_t anime_id;
  };
  // From: cell (3, 4), face 1, frequency 2, speed as given (default 3, base
  // 2), alpha 5, image kind row 1 (bases: walk 21, rise 25, jump 29;
  // offsets by facing 0-3), animation type 6 (its group starts at 5).
  const Case cases[] = {
      {"a step up", 0, false, 4, 0x0C00, 2, 0, 0, 0, 2, 4, 5, 8, 0x0C00, 21},
      {"a step at the player's speed", 3, false, -1, 0x0C00, 2, 3, 3, 0, 2, 2, 5, 16, 0x0C00, 24},
      {"kept at the player's speed", 3, true, -1, 0x0C00, 2, 3, 3, 0, 2, -1, 5, 24, 0x0C00, 24},
      {"a turn", 17, false, 4, 0x0C00, 1, 1, 1, 0, 2, 4, 5, 0, 0x0C00, 6},
      {"the stand", 144, false, 4, 0x0C00, 1, 1, 1, 0, 2, 4, 5, 0, 0x0C00, 6},
      {"the wait", 11, false, 4, 0x0C00, 3, 1, 1, 0, 2, 4, 5, 8, 0x0C00, 6},
      {"the staying wait", 69, false, 4, 0x0C00, 5, 1, 1, 0, 2, 4, 5, 8, 0x0C00, 6},
      {"a rise", 30, false, 4, 0x0C00, 7, 1, 1, 0, 2, 4, 5, 8, 0x0C00, 26},
      {"a flag set", 56, false, 4, 0x0C00, 0, 1, 1, 0, 2, 4, 5, 0, 0x0C08, 0},
      {"a flag cleared", 53, false, 4, 0x0C01, 0, 1, 1, 0, 2, 4, 5, 0, 0x0C00, 0},
      {"a frequency step", 36, false, 4, 0x0C00, 0, 1, 1, 0, 3, 4, 5, 0, 0x0C00, 0},
      {"an absent code", kAbsent, false, 4, 0x0C00, 0, 0, 0, 0, 3, 5, 6, 0, 0x0C00, 0},
      {"fixed direction", 2, false, 4, 0x0D00, 2, 2, 1, 0, 2, 4, 5, 8, 0x0D00, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldChara& ch = chara(14);
    // Clears what the previous case left behind, since the same chara serves all rows.
    ch = FieldChara{};
    // Differs from the chara's number 14, so the check on control 20 fails if the control is
    // picked by anything but the slot.
    ch.slot = 20;
    ch.cell_x = 3, ch.cell_y = 4, ch.layer = 1;
    ch.face_dir = 1, ch.shown_dir = 1, ch.move_dir = 1;
    ch.frequency_code = 2, ch.default_frequency_code = 4;
    // Base code 2 and default code 3 are kept apart, so the row starting from speed -1 shows which
    // one was taken: it ends at 2 with a length of 16.
    ch.speed_code = c.speed_code, ch.default_speed_code = 3, ch.base_speed_code = 2;
    ch.alpha_level = 5;
    ch.flags = c.flags;
    ch.image_kind = 1;
    ch.anime_type = 6;
    ch.anime_id = 0;
    // A type other than those the commands give, so that prev_action_type must come from here.
    ch.action_type = 9;
    // The walk frames that speed code -1 stands for, hence the length of 24 in the row that keeps
    // it.
    game().player_anime_speed = 24;
    call(FieldClass_SetCharaCommand, {field_addr(), chara_addr(14), uint32_t(c.code), c.keep_speed ? 1u : 0u});
    EXPECT_EQ(ch.action_type, c.type);
    EXPECT_EQ(ch.prev_action_type, 9);
    EXPECT_EQ(ch.move_dir, c.move_dir);
    EXPECT_EQ(ch.face_dir, c.face);
    EXPECT_EQ(ch.shown_dir, c.face);
    EXPECT_EQ(ch.action_param, c.param);
    EXPECT_EQ(ch.frequency_code, c.frequency);
    EXPECT_EQ(ch.speed_code, c.speed);
    EXPECT_EQ(ch.alpha_level, c.alpha);
    EXPECT_EQ(ch.action_length, c.length);
    EXPECT_EQ(ch.action_frame, 0);
    EXPECT_EQ(ch.flags, c.flags_after);
    // Cell x 3 is in the low byte, y 4 in the next, and layer 1 shows at bit 20.
    EXPECT_EQ(ch.position, 0x100403);
    EXPECT_EQ(ch.anime_id, c.anime_id);
    // The rows with 0 are actions of type 0, which return before the control is touched, so it may
    // still hold the number from an earlier row.
    if (c.anime_id != 0) {
      EXPECT_EQ(field().chara_anime[20].anime_id, c.anime_id) << "the Slot's control";
    }
  }
}

// The animation control: a new number rewinds it at the code's speed unless
// the frame is kept; the same number leaves it; a fixed animation changes
// nothing.
TEST_F(CharaCommandTest, AnimationOfAnAction) {
  struct Case {
    const char* what;
    uint32_t flags;
    int32_t anime_id;  // before
    // Either 3.5, the time set before the call, or 0 when the control was rewound.
    float time;        // afterwards
    int32_t id;        // control's number afterwards
  };
  const Case cases[] = {
      {"a new animation", 0, 0, 0.0f, 21},
      {"keeping the frame", kCharaFlagKeepFrame, 0, 3.5f, 21},
      {"the same animation", 0, 21, 3.5f, 4},
      {"a fixed animation", kCharaFlagFixedAnime, 0, 3.5f, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldChara& ch = chara(15);
    ch = FieldChara{};
    ch.slot = 15;
    ch.image_kind = 1;
    ch.flags = c.flags;
    ch.anime_id = c.anime_id;
    // A value the image kind table does not give here, so a base that was stored can be told from
    // one left alone.
    ch.anime_base = 99;
    ch.anime_speed_code = 3;
    KelAnmCtrl& k = field().chara_anime[15];
    // Set apart from the chara's own number on purpose. In the "same animation" case the chara
    // says 21 and the control 4, and the 4 must remain, because the comparison uses the chara's
    // record.
    k.anime_id = 4;
    k.time = 3.5f;
    k.speed = 0.25f;
    call(FieldClass_SetCharaCommand, {field_addr(), chara_addr(15), 0, 0});
    EXPECT_EQ(k.anime_id, c.id);
    EXPECT_EQ(k.time, c.time);
    // The speed changes together with the number: the byte for code 3 in sixteenths after a new
    // animation, otherwise the 0.25 set above.
    EXPECT_EQ(k.speed, c.id == 21 ? SystemBytes::kAnimeSpeeds[3] / 16.0f : 0.25f);
    EXPECT_EQ(ch.anime_id, c.flags == kCharaFlagFixedAnime ? 0 : 21);
    // The base becomes 21 even when the number was already 21 and the control was left alone; only
    // the fixed animation keeps the 99.
    EXPECT_EQ(ch.anime_base, c.flags == kCharaFlagFixedAnime ? 99 : 21);
  }
}

}  // namespace

// The chara position maths on builder maps: step targets clamped or
// wrapped, jump path replays, frames per step, chip rows of cells, drawn
// positions with the shake, and the small command queries.
#include <gtest/gtest.h>

#include "game/field/chara_move_fixture.h"
#include "game/field/event_appear.guest.h"

namespace {

using field_test::CharaMoveTest;
using field_test::SystemBytes;

// Runs the position, speed and command helpers of FieldClass on a small map of 6 by 4 cells and
// compares each answer with a worked-out value. SetUp builds the two layers and the jump height
// limit, and the tests then write chara, shake or system state directly before they call. Most
// tests walk a table of named cases, with the name printed on failure so that one wrong row can be
// found. Cells come back packed in one 32-bit word, which packed() rebuilds for the comparison.
// Several tests reuse one chara across their cases, so the fields a case depends on are written
// again before each call.
class CharaMathsTest : public CharaMoveTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, so the map and the jump limit are written on top of its state.
    CharaMoveTest::SetUp();
    // Layer 0 does not loop, layer 1 loops; (3, 1) of layer 0 is stairs up.
    build_map({{"......", "...1..", "......", "......"}, {"......", "......", "......", "......"}}, {false, true});
    // The limit is a count of heights, so 4 makes 3 the highest; the rise cases of JumpPathReplays
    // depend on it.
    system()[91] = 4;  // jump heights 0-3
  }
  // The answer is taken as unsigned so that it compares bit for bit with packed(), also when the
  // top bit is set.
  uint32_t walk_to(int32_t layer, int32_t x, int32_t y, int32_t d) {
    return static_cast<uint32_t>(ask(FieldClass_GetAfterPositionOfWalk, {arg(layer), arg(x), arg(y), arg(d)}));
  }
};

// Expected cell word: x in bits 0-7, y in 8-15, height in 16-19, layer in 20-23 and the turn count
// from bit 24. Nothing is masked, so x and y must stay below 256 and z and layer below 16, or they
// spill into the next field. For example packed(1, 3, 1) is 3 | 0x100 | 0x100000 = 0x100103.
uint32_t packed(uint32_t layer, uint32_t x, uint32_t y, uint32_t z = 0, uint32_t turns = 0) {
  return x | y << 8 | z << 16 | layer << 20 | turns << 24;
}

TEST_F(CharaMathsTest, StepTargetsStayOnTheMap) {
  struct Case {
    const char* what;
    int32_t layer, x, y, d;
    uint32_t after;
  };
  // Directions 0 to 3 are up, down, left and right, and 7 is the down-right corner. Both edge
  // rules start from the same kind of step: left from x 0 gives -1, which layer 0 clamps back to 0
  // and layer 1 wraps to 5, the last of six columns. The stairs case steps up from (3, 2) to (3,
  // 1) and must come back with layer 1. Layer 7 does not exist, yet its number is kept in the
  // result.
  const Case cases[] = {
      {"a step right", 0, 1, 2, 3, packed(0, 2, 2)},
      {"a step up", 0, 1, 2, 0, packed(0, 1, 1)},
      {"a corner step down-right", 0, 1, 2, 7, packed(0, 2, 3)},
      {"off the left edge: clamped", 0, 0, 2, 2, packed(0, 0, 2)},
      {"off the bottom edge: clamped", 0, 4, 3, 1, packed(0, 4, 3)},
      {"off the left edge of a looping layer: wrapped", 1, 0, 2, 2, packed(1, 5, 2)},
      {"off the top of a looping layer: wrapped", 1, 3, 0, 0, packed(1, 3, 3)},
      {"onto the stairs: layer 1", 0, 3, 2, 0, packed(1, 3, 1)},
      {"a direction value outside 0-7: no step", 0, 2, 2, 40, packed(0, 2, 2)},
      {"a negative direction value: no step", 0, 2, 2, -1, packed(0, 2, 2)},
      {"an invalid layer: clamped, not wrapped", 7, 0, 0, 2, packed(7, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(walk_to(c.layer, c.x, c.y, c.d), c.after) << c.what;
}

TEST_F(CharaMathsTest, AMapOfSizeZeroNeverTraps) {
  // The step is asked on layer 1, the looping one, where wrapping by a remainder would divide by
  // zero once the size is 0.
  field().map_width = field().map_height = 0;
  // Clamping into an empty map answers cell -1, which packs to all bits.
  EXPECT_EQ(walk_to(1, 3, 3, 3), 0xffffffffu);
}

// Jump paths replayed from the cursor: walks move, rise and sink change the
// height within 0-3, turns change the count within 0-16, 49 and 51 stop.
TEST_F(CharaMathsTest, JumpPathReplays) {
  struct Case {
    const char* what;
    std::vector<int32_t> list;
    int32_t cursor, z;
    uint32_t after;
  };
  // The turn count starts at 8, the middle of 0-16, although the stored position holds 0 there.
  // Six +3 turns would reach 8 + 18 = 26 and stop at 16; three -3 turns would reach -1 and stop at
  // 0; two quarter turns of -1 each give 6. In the first case two steps right and one down lead
  // from (2, 2) to (4, 3).
  const Case cases[] = {
      {"a list without 49 or 51: every command", {3, 3, 1}, 0, 0, packed(0, 4, 3, 0, 8)},
      {"a list starting with 49: the start cell", {49, 3, 3}, 0, 0, packed(0, 2, 2, 0, 8)},
      {"51 stops too", {3, 51, 3}, 0, 0, packed(0, 3, 2, 0, 8)},
      {"from the cursor", {3, 3, 0}, 2, 0, packed(0, 2, 1, 0, 8)},
      {"rises stop at the highest height", {30, 30, 30, 30, 30}, 0, 1, packed(0, 2, 2, 3, 8)},
      {"sinks stop at 0", {31, 31}, 0, 1, packed(0, 2, 2, 0, 8)},
      {"six +3 turns stop at 16", {25, 25, 25, 25, 25, 25}, 0, 0, packed(0, 2, 2, 0, 16)},
      {"-3 turns stop at 0", {24, 24, 24}, 0, 0, packed(0, 2, 2, 0, 0)},
      {"clockwise quarter turns", {20, 20}, 0, 0, packed(0, 2, 2, 0, 6)},
      {"a walk onto the stairs changes the layer", {3, 0}, 0, 0, packed(1, 3, 1, 0, 8)},
  };
  for (const Case& c : cases) {
    FieldChara& ch = place(5, 2, 2);
    // One height level is 32 pixels, so the pixel height agrees with the z packed into the
    // position below.
    ch.pixel_z = c.z * 32;
    ch.move_dir = 1;
    // Type 4 is the action type of a jump, as CommandQueries shows for command 47.
    ch.action_type = 4;
    ch.position = static_cast<int32_t>(packed(0, 2, 2, c.z));
    // The list is emptied first because the cases differ in length and share chara 5; otherwise
    // commands of a longer case would remain behind a shorter one.
    std::fill(command_list(5), command_list(5) + 32, 0);
    int32_t k = 0;
    for (int32_t code : c.list) command_list(5)[k++] = code;
    ch.command_count = k;
    ch.command_cursor = c.cursor;
    EXPECT_EQ(static_cast<uint32_t>(on_chara(FieldClass_GetAfterPosition, 5)), c.after) << c.what;
  }
}

TEST_F(CharaMathsTest, JumpReplayStaysInTheList) {
  FieldChara& ch = place(5, 2, 2);
  ch.action_type = 4;
  ch.position = static_cast<int32_t>(packed(0, 2, 2));
  // All 32 entries step right, so from x 2 the replay runs into the edge and stays at x 5, the
  // last column of a layer that does not loop.
  for (int32_t k = 0; k < 32; ++k) command_list(5)[k] = 3;
  command_list(6)[0] = 1;  // the next list: never read
  // The count claims far more than the 32 entries. Reading on would meet the down step of list 6
  // and turn y from 2 into 3, which the expected cell rules out.
  ch.command_count = 200;
  ch.command_cursor = 0;
  EXPECT_EQ(static_cast<uint32_t>(on_chara(FieldClass_GetAfterPosition, 5)), packed(0, 5, 2, 0, 8));
  // A cursor before the list replays nothing: the start cell comes back with the turn count still
  // at 8.
  ch.command_cursor = -3;
  EXPECT_EQ(static_cast<uint32_t>(on_chara(FieldClass_GetAfterPosition, 5)), packed(0, 2, 2, 0, 8));
}

TEST_F(CharaMathsTest, FramesPerStep) {
  // These two entries bound the speed index: 1 is the lowest, and 4 is one past the highest.
  system()[50] = 1;
  system()[52] = 4;  // highest speed index 3
  struct Case {
    const char* what;
    int32_t walk, code, frames;
  };
  // Only the low byte of a code counts. With 0x80 set in it, the low bits index the fixed table,
  // so 0x85 and 0x185 both reach entry 5 even though the highest speed index is 3. Without that
  // bit the index is held within 1-3: 0x105 has low byte 5 and becomes 3, and 0 becomes 1.
  const Case cases[] = {
      {"-2 with walk frames 0", 0, -2, 1},
      {"-2 with walk frames 9", 9, -2, 13},
      {"-1: the walk frames", 9, -1, 9},
      {"0x85: the fixed table", 0, 0x85, SystemBytes::kFixedSpeed0 + 5},
      {"0x185: the fixed table (low byte)", 0, 0x185, SystemBytes::kFixedSpeed0 + 5},
      {"0x105: clamped to the highest index", 0, 0x105, SystemBytes::kSpeedFrames[3]},
      {"0: raised to the lowest index", 0, 0, SystemBytes::kSpeedFrames[1]},
  };
  for (const Case& c : cases) {
    game().player_anime_speed = c.walk;
    EXPECT_EQ(ask(FieldClass_CalcCharaAnimeSpeed, {arg(c.code)}), c.frames) << c.what;
  }
}

TEST_F(CharaMathsTest, ChipRowsOfCells) {
  struct Case {
    const char* what;
    int32_t layer, x, y, slot, index;
  };
  const Case cases[] = {
      {"the stairs", 0, 3, 1, 0, field_test::chip_of('1')},
      {"an open cell", 0, 0, 0, 0, field_test::chip_of('.')},
      {"a negative x: chip 0", 0, -1, 1, 0, 0},
      {"past the bottom: chip 0", 0, 1, 4, 0, 0},
      {"an invalid layer: chip 0", 5, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const uint64_t got = on_field(FieldClass_GetChipAttributeInfoOfPosition, {arg(c.layer), arg(c.x), arg(c.y)});
    // The expected row is fetched by slot and chip index, so the test checks which chip a cell
    // leads to and not the contents of the row. Cells off the map must give the same row as chip
    // 0.
    const uint64_t want = on_field(FieldClass_GetChipAttributeInfo_slot, {arg(c.slot), arg(c.index)});
    EXPECT_EQ(got, want) << c.what;
  }
}

TEST_F(CharaMathsTest, DrawnPositionsFollowTheShake) {
  FieldChara& c = place(9, 2, 1);
  c.draw_offset_x = 3;
  c.draw_offset_y = 50;  // not used for y
  field().shake.offset_x = 7;
  field().shake.offset_y = -4;
  struct Case {
    const char* what;
    int32_t kind;
    uint32_t targets0;
    int32_t x, y;
  };
  // Chara 9 stands on cell (2, 1). Its x is 2 * 32 + 16 + 3 = 83 and its y is 32 + 16 + 16 = 64,
  // and the shake moves them to 90 and 60. The shake applies when bit 1 of the kind is set or when
  // the chara's own bit is set in the target words, here bit 9 of word 0.
  const Case cases[] = {
      {"no shake", 0, 0, 64 + 16 + 3, 32 + 16 + 16},
      {"the layers only", 1, 0, 64 + 16 + 3, 32 + 16 + 16},
      {"every chara (bit 1)", 2, 0, 64 + 16 + 3 + 7, 32 + 16 + 16 - 4},
      {"this chara a target", 0, 1u << 9, 64 + 16 + 3 + 7, 32 + 16 + 16 - 4},
      {"another chara a target", 0, 1u << 8, 64 + 16 + 3, 32 + 16 + 16},
  };
  for (const Case& k : cases) {
    field().shake.target_kind = k.kind;
    field().shake.targets[0] = k.targets0;
    EXPECT_EQ(on_chara(FieldClass_GetCharaAnimePositionX, 9), k.x) << k.what;
    EXPECT_EQ(on_chara(FieldClass_GetCharaAnimePositionY, 9), k.y) << k.what;
  }
}

TEST_F(CharaMathsTest, ShakeTargetsByCharaNumber) {
  field().shake.targets[1] = 1u << 3;  // chara 35
  struct Case {
    int32_t slot;
    bool target;
  };
  // Chara n is bit n % 32 of word n / 32, so 35 is bit 3 of word 1. Numbers 3 and 67 share bit 3
  // but belong to words 0 and 2, and 96 and -1 must answer no.
  for (const Case& c : {Case{35, true}, Case{3, false}, Case{67, false}, Case{96, false}, Case{-1, false}}) {
    // The number comes from the slot field and not from the record's place: record 4 is asked each
    // time.
    chara(4).slot = c.slot;
    EXPECT_EQ(on_chara(FieldClass_IsShakeTargetOfChara, 4) & 0xff, c.target ? 1 : 0) << c.slot;
  }
}

TEST_F(CharaMathsTest, CommandQueries) {
  FieldChara& c = place(3, 2, 2);
  c.flags = 0x0040;
  // The highest frequency code is one below the count, which the IsCharaFrequencyHighest case
  // needs.
  c.frequency_code = SystemBytes::kFrequencyCount - 1;
  struct Case {
    const char* what;
    GuestFn fn;
    bool on_chara;
    std::vector<uint64_t> args;
    int32_t result;
  };
  // Some rows pin down choices that are easy to break. A direction with equal distances, (1, 1) to
  // (2, 2), is vertical, and a cell toward itself gives down. Bit 33 wraps to bit 1, hence 2. Flag
  // command 52 turns 0x40 into 0x41 and 53 turns it back. The -1 is passed as a 32-bit pattern, so
  // -1 < 0 holds only if the low 32 bits are compared as signed.
  const Case cases[] = {
      {"the info of a walk", FieldClass_GetCommandInfo, false, {3}, 2 | 3 << 4 | 0xfff << 16},
      {"the info of an absent code", FieldClass_GetCommandInfo, false, {999}, 0},
      {"the action type of a jump", FieldClass_CommandToActionType, true, {47}, 4},
      {"a flag command has no action", FieldClass_IsActionCommand, true, {52}, 0},
      {"a wait is an action", FieldClass_IsActionCommand, true, {11}, 1},
      {"the parameter of a jump entry", FieldClass_CommandToActionParam, true, {48}, 2},
      {"no parameter outside 46-50", FieldClass_CommandToActionParam, true, {3}, 0},
      {"a set flag command", FieldClass_CommandToFlags, false, {0x40, 52}, 0x41},
      {"a clear flag command", FieldClass_CommandToFlags, false, {0x41, 53}, 0x40},
      {"an absent code sets mask 0", FieldClass_CommandToFlags, false, {0x40, 999}, 0x40},
      {"another entry keeps the flags", FieldClass_CommandToFlags, false, {0x40, 3}, 0x40},
      {"turn count of 20", FieldClass_CommandToTurnCount, false, {20}, -1},
      {"turn count of 25", FieldClass_CommandToTurnCount, false, {25}, 3},
      {"turn count of 26", FieldClass_CommandToTurnCount, false, {26}, 0},
      {"turn count of 19", FieldClass_CommandToTurnCount, false, {19}, 0},
      {"the turn command toward a step left", FieldClass_CommandToTurnCommand, true, {2}, 18},
      {"the turn command of a corner step", FieldClass_CommandToTurnCommand, true, {5}, 16},
      {"the turn command of an absent code: up", FieldClass_CommandToTurnCommand, true, {999}, 16},
      {"the highest frequency", FieldClass_IsCharaFrequencyHighest, true, {}, 1},
      {"the pass flag of 2", FieldClass_DirToPassFlag, false, {2}, 4},
      {"the bit of 33", FieldClass_DirToBit, false, {33}, 2},
      {"the block flag of 3", FieldClass_DirToBlockFlag, false, {3}, 128},
      {"from (1, 1) toward (4, 2)", FieldClass_GetDirOfPosition, false, {1, 1, 4, 2}, 3},
      {"from (1, 1) toward (2, 2): vertical", FieldClass_GetDirOfPosition, false, {1, 1, 2, 2}, 1},
      {"from (1, 1) toward itself", FieldClass_GetDirOfPosition, false, {1, 1, 1, 1}, 1},
      {"from (1, 5) toward (1, 2)", FieldClass_GetDirOfPosition, false, {1, 5, 1, 2}, 0},
      {"-1 < 0", FieldClass_IsLessThan, false, {static_cast<uint32_t>(-1), 0}, 1},
      {"0 is zero", FieldClass_IsNotZero, false, {0}, 0},
      {"the image kind base of row 1, kind 2", FieldClass_GetImageKindAnimeBase, false, {1, 2}, 17 + 4},
      {"the image kind offset of row 0, facing 1", FieldClass_GetImageKindAnimeOffset, false, {0, 1}, 1},
      {"an image kind row outside the table", FieldClass_GetImageKindAnimeBase, false, {400, 2}, 0},
      {"the animation kind of a jump", FieldClass_ActionTypeToAnimeKind, false, {4}, 4},
      {"an action type outside the table", FieldClass_ActionTypeToAnimeKind, false, {12}, 0},
  };
  for (const Case& k : cases) {
    // The arguments go in call order: the field, then chara 3 for functions that work on a chara,
    // then those of the case.
    std::vector<uint64_t> x{field_addr()};
    if (k.on_chara) x.push_back(chara_addr(3));
    x.insert(x.end(), k.args.begin(), k.args.end());
    const uint64_t r = call_with(k.fn, x, {});
    // For these yes/no functions only the low byte of the result is compared; the others are
    // compared as signed 32-bit values, which lets a turn count of -1 match.
    const bool boolean = k.fn == FieldClass_IsActionCommand || k.fn == FieldClass_IsCharaFrequencyHighest ||
                         k.fn == FieldClass_IsLessThan || k.fn == FieldClass_IsNotZero;
    EXPECT_EQ(boolean ? static_cast<int32_t>(r & 0xff) : static_cast<int32_t>(r), k.result) << k.what;
  }
}

TEST_F(CharaMathsTest, ActionLengthsByType) {
  FieldChara& c = place(3, 2, 2);
  c.speed_code = 3;
  c.frequency_code = 2;
  struct Case {
    int32_t type, length;
  };
  // Types 2, 4 and 8 take their length from the speed code, and 3 and 6 from the frequency code.
  // The two codes differ, 3 and 2, so that a mix-up of the inputs can show. Other types, negative
  // ones included, last 0 frames.
  for (const Case& k : {Case{2, SystemBytes::kSpeedFrames[3]}, Case{4, SystemBytes::kSpeedFrames[3]},
                        Case{8, SystemBytes::kSpeedFrames[3]}, Case{3, SystemBytes::kWaitFrames[2]},
                        Case{6, SystemBytes::kWaitFrames[2]}, Case{1, 0}, Case{0, 0}, Case{-3, 0}}) {
    c.action_type = k.type;
    EXPECT_EQ(on_chara(FieldClass_GetCharaActionLength, 3), k.length) << k.type;
  }
}

// Three facings by a draw of 3, leaving one out.
TEST_F(CharaMathsTest, RandomFacings) {
  struct Case {
    int32_t v;
    uint32_t draw;
    int32_t dir;
  };
  // For v 0 the draws 0, 1, 2 give 0, 2, 0, so facing 1 is left out; for v 1 they give 0, 1, 0, so
  // 2 is left out. The draw that hits the missing facing falls back to 0.
  const Case cases[] = {{0, 0, 0}, {0, 1, 2}, {0, 2, 0}, {1, 1, 1}, {1, 2, 0}, {2, 1, 1}, {2, 2, 2}, {1, 0, 0}};
  for (const Case& c : cases) {
    // Each call uses one draw, so its value is queued just before the call.
    next_draws({c.draw});
    EXPECT_EQ(ask(FieldClass_GetRandomDir, {arg(c.v)}), c.dir) << c.v << " " << c.draw;
  }
}

TEST_F(CharaMathsTest, ViewAndChipHeaders) {
  // Both the current and the requested mode start nonzero, so the zeros afterwards show that the
  // call cleared the two of them.
  field().view_mode = 1;
  field().requested_view_mode = 2;
  on_field(FieldClass_ClearViewMode);
  EXPECT_EQ(field().view_mode, 0);
  EXPECT_EQ(field().requested_view_mode, 0);
  field().chip_attr_headers[1].rows = 9;
  on_field(FieldClass_ClearChipAttributeHeaders);
  EXPECT_EQ(field().chip_attr_headers[1].rows, 0);
  // An image of -1 marks entry 1 as unused and leaves a count of 1; giving it image 4 raises the
  // count to 2.
  field().chip_images[1].image = -1;
  EXPECT_EQ(ask(FieldClass_GetChipImageCount), 1);
  field().chip_images[1].image = 4;
  EXPECT_EQ(ask(FieldClass_GetChipImageCount), 2);
}

TEST_F(CharaMathsTest, CommandListsClear) {
  FieldChara& c = place(7, 1, 1);
  // The list is filled with a nonzero code first, so 32 zeros can only come from the clearing
  // call. The marker in list 8 would show a clear that runs past the end.
  std::fill(command_list(7), command_list(7) + 32, 9);
  command_list(8)[0] = 5;
  on_chara(FieldClass_InitCharaCommands, 7);
  EXPECT_EQ(std::count(command_list(7), command_list(7) + 32, 0), 32);
  EXPECT_EQ(command_list(8)[0], 5) << "the next list stays";
  // State 4 is the one the event query answers yes to; the answer is read from the low byte.
  c.state = 4;
  EXPECT_EQ(on_chara(FieldClass_IsCharaStateEvent, 7) & 0xff, 1);
}

}  // namespace

/*
 * Runs the guest's chara routines on the field object prepared by the fixture and checks the words
 * they leave in its records. Each test writes the starting fields of one or more records straight
 * into host memory, calls a routine by guest address with the field first and usually a chara
 * second, then reads the same record back. Tests that loop over a case table reuse one record, so
 * the fields under test are set again before each call. Where a routine may start an action, 99 is
 * planted in action_type first, and its survival shows that no action was started.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/field/field_chara.guest.h"
#include "game/field/field_chara_fixture.h"
#include "runtime/libc_time.h"

namespace {

using field_test::CharaTest;
using field_test::SystemBytes;

class FieldCharaTest : public CharaTest {};

// The lookups over the 64 records: the lowest match, null when none.
TEST_F(FieldCharaTest, LookingRecordsUp) {
  // Records 3 and 9 share id 40, so the lookup must give 3. Records 20 to 63 keep the -1 set by
  // the fixture.
  for (int n = 0; n < 20; ++n) chara(n).event_id = n == 3 || n == 9 ? 40 : n == 12 ? 41 : 100 + n;
  struct Case {
    int32_t id;
    int record;  // -1 null
  };
  // Id -1 gets no special treatment: it matches the first free record, 20, just as GetFreeChara
  // does below. Id 119 is 100 + 19.
  for (const Case c : {Case{40, 3}, Case{41, 12}, Case{42, -1}, Case{-1, 20}, Case{119, 19}}) {
    // The id goes through uint32_t so that -1 is passed as 0xFFFFFFFF in the 64-bit argument, not
    // sign-extended. Results are guest addresses, with 0 for null.
    const uint64_t got = call(FieldClass_GetCharaOfEventID, {field_addr(), static_cast<uint32_t>(c.id)});
    EXPECT_EQ(got, c.record < 0 ? 0 : chara_addr(c.record)) << c.id;
  }
  EXPECT_EQ(call(FieldClass_GetFreeChara, {field_addr()}), chara_addr(20)) << "the first record with id -1";
  for (int n = 0; n < kFieldCharas; ++n) chara(n).event_id = n;
  EXPECT_EQ(call(FieldClass_GetFreeChara, {field_addr()}), 0u) << "all taken";

  // Position: only active records, on that layer and cell.
  chara(5) = chara(6) = chara(7) = FieldChara{};
  // Record 5 has the cell of record 6 and a lower index but only the shown bit, so finding 6
  // proves that the active bit is what counts.
  chara(5).layer = 1, chara(5).cell_x = 4, chara(5).cell_y = 6, chara(5).flags = kCharaFlagShown;
  chara(6).layer = 1, chara(6).cell_x = 4, chara(6).cell_y = 6, chara(6).flags = kCharaFlagActive;
  chara(7).layer = 2, chara(7).cell_x = 4, chara(7).cell_y = 6, chara(7).flags = 0xFFFF;
  const auto at = [&](int32_t layer, int32_t x, int32_t y) {
    return call(FieldClass_GetCharaOfPosition, {field_addr(), uint32_t(layer), uint32_t(x), uint32_t(y)});
  };
  EXPECT_EQ(at(1, 4, 6), chara_addr(6));
  EXPECT_EQ(at(2, 4, 6), chara_addr(7));
  // The cell with x and y exchanged must find nothing, which catches swapped arguments.
  EXPECT_EQ(at(1, 6, 4), 0u);
  EXPECT_EQ(at(3, 4, 6), 0u);

  field().look_index = 5;
  EXPECT_EQ(call(FieldClass_GetCharaOfLook, {field_addr()}), chara_addr(5));
  EXPECT_EQ(call(FieldClass_GetCharaImageInfo, {field_addr(), 13}), guest_addr(&field().chara_images[13]));
  chara(4).slot = 9;  // the control follows the Slot word, not the record
  EXPECT_EQ(call(FieldClass_GetCharaAnimeCtrl, {field_addr(), chara_addr(4)}), guest_addr(&field().chara_anime[9]));
}

TEST_F(FieldCharaTest, AnimationTypeGroups) {
  struct Case {
    int32_t type, dir, top;
  };
  // Positive types form groups of four: the direction is (type - 1) % 4 and the top is type -
  // direction, so 8 gives 3 and 5. Types 0 and -3 have direction 0 and are their own top. The
  // largest int checks that the arithmetic does not overflow: direction 2, top 0x7FFFFFFD.
  for (const Case c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{2, 1, 1}, Case{4, 3, 1}, Case{5, 0, 5}, Case{8, 3, 5},
                       Case{9, 0, 9}, Case{-3, 0, -3}, Case{0x7FFFFFFF, 2, 0x7FFFFFFD}}) {
    EXPECT_EQ(int32_t(call(FieldClass_CharaAnimeTypeToDir, {field_addr(), uint32_t(c.type)})), c.dir) << c.type;
    EXPECT_EQ(int32_t(call(FieldClass_CharaAnimeTypeToTop, {field_addr(), uint32_t(c.type)})), c.top) << c.type;
  }
}

TEST_F(FieldCharaTest, Flags) {
  chara(2).flags = 0x0C03;
  struct Test {
    uint32_t mask;
    bool all;
  };
  // All bits of the mask must be set: 0x0C04 fails on bit 0x0004 although 0x0C00 is there. An
  // empty mask passes.
  for (const Test t : {Test{0x0C00, true}, Test{0x0C01, true}, Test{0x0C04, false}, Test{0, true}, Test{0x8000, false}})
    EXPECT_EQ(call(FieldClass_IsCharaFlags, {field_addr(), chara_addr(2), t.mask}), t.all ? 1u : 0u) << t.mask;
  // A true last argument sets the mask's bits and a false one clears them: 0x0C03 with 0x4004 set
  // is 0x4C07.
  call(FieldClass_SetCharaFlags, {field_addr(), chara_addr(2), 0x4004, 1});
  EXPECT_EQ(chara(2).flags, 0x4C07u);
  // 0x100 is nonzero as a word but counts as false, so 0x0401 is cleared from 0x4C07, leaving
  // 0x4806.
  call(FieldClass_SetCharaFlags, {field_addr(), chara_addr(2), 0x0401, 0x100});  // the bool's low byte is 0
  EXPECT_EQ(chara(2).flags, 0x4806u);
  call(FieldClass_OnCharaFlags, {field_addr(), chara_addr(2), 0x0030});
  EXPECT_EQ(chara(2).flags, 0x4836u);
  call(FieldClass_OffCharaFlags, {field_addr(), chara_addr(2), 0x4002});
  EXPECT_EQ(chara(2).flags, 0x0834u);
}

// Directions: the given value kept in MoveDir, its facing mapped; a fixed
// direction keeps FaceDir and ShownDir unless a look is forced.
TEST_F(FieldCharaTest, TurningWithAndWithoutAFixedDirection) {
  struct Case {
    const char* what;
    bool fixed;
    std::function<void(uint64_t)> turn;
    // When the facing is changed, shown_dir takes the facing held before, hence 2 in those cases.
    // Where the fixed direction blocks the turn, face and shown stay 2 and 3.
    int32_t move, mapped, face, shown;  // afterwards; from move 0, mapped 0, face 2, shown 3
  };
  const uint64_t f = field_addr();
  const Case cases[] = {
      {"SetCharaDir 1", false,
       [&](uint64_t c) {
         call(FieldClass_SetCharaDir, {f, c, 1});
       },
       1, 1, 1, 2},
      {"SetCharaDir 6 (a corner)", false,
       [&](uint64_t c) {
         // Corner 6 is kept in move_dir, while the mapped direction and the facing become 1.
         call(FieldClass_SetCharaDir, {f, c, 6});
       },
       6, 1, 1, 2},
      {"SetCharaDir 5, fixed", true,
       [&](uint64_t c) {
         call(FieldClass_SetCharaDir, {f, c, 5});
       },
       5, 0, 2, 3},
      {"SetCharaDir 200 maps as 0", false,
       [&](uint64_t c) {
         call(FieldClass_SetCharaDir, {f, c, 200});
       },
       200, 0, 0, 2},
      {"SetCharaDir -3 maps as 0", false,
       [&](uint64_t c) {
         call(FieldClass_SetCharaDir, {f, c, 0xfffffffd});
       },
       -3, 0, 0, 2},
      {"SetCharaFaceDir", false,
       [&](uint64_t c) {
         call(FieldClass_SetCharaFaceDir, {f, c, 3});
       },
       0, 0, 3, 2},
      {"SetCharaFaceDir, fixed", true,
       [&](uint64_t c) {
         call(FieldClass_SetCharaFaceDir, {f, c, 3});
       },
       0, 0, 2, 3},
      {"SetCharaLookDir", false,
       [&](uint64_t c) {
         call(FieldClass_SetCharaLookDir, {f, c, 1, 0});
       },
       0, 0, 1, 2},
      {"SetCharaLookDir, fixed", true,
       [&](uint64_t c) {
         call(FieldClass_SetCharaLookDir, {f, c, 1, 0});
       },
       0, 0, 2, 3},
      {"SetCharaLookDir, fixed, forced", true,
       [&](uint64_t c) {
         // The last argument forces the look past the fixed direction; the flag alone would have
         // kept 2 and 3.
         call(FieldClass_SetCharaLookDir, {f, c, 1, 1});
       },
       0, 0, 1, 2},
      {"SetCharaLookDir takes a facing unmapped", false,
       [&](uint64_t c) {
         // The look direction is stored as given, so 6 stays 6 here where SetCharaDir would make
         // it 1.
         call(FieldClass_SetCharaLookDir, {f, c, 6, 0});
       },
       0, 0, 6, 2},
  };
  for (const Case& c : cases) {
    FieldChara& ch = chara(8);
    ch.move_dir = 0, ch.mapped_dir = 0, ch.face_dir = 2, ch.shown_dir = 3;
    ch.flags = c.fixed ? kCharaFlagFixedDir : 0;
    c.turn(chara_addr(8));
    EXPECT_EQ(ch.move_dir, c.move) << c.what;
    EXPECT_EQ(ch.mapped_dir, c.mapped) << c.what;
    EXPECT_EQ(ch.face_dir, c.face) << c.what;
    EXPECT_EQ(ch.shown_dir, c.shown) << c.what;
  }
}

// Placing on a cell: pixel centre, cell, height, packed position; a fixed
// direction keeps the facing but not the move and mapped directions.
TEST_F(FieldCharaTest, Placing) {
  struct Case {
    bool fixed;
    int32_t layer, x, y, dir, z;  // z < 0: the five-argument form
    int32_t face, shown, pixel_z;
    // Packed as layer << 20 | height << 16 | y << 8 | x: layer 3, height 5, y 1, x 10 give
    // 0x35010a. The five-argument form packs height 0.
    uint32_t position;
  };
  for (const Case c : {Case{false, 2, 5, 7, 3, -1, 3, 0, 0, 0x200705}, Case{false, 1, 0, 0, 4, 2, 0, 0, 64, 0x120000},
                       Case{true, 3, 10, 1, 1, 5, 0, 2, 160, 0x35010a}}) {
    FieldChara& ch = chara(6);
    // The whole record is cleared first so that values from the case before cannot satisfy the
    // checks; the facing and flags must be set after this.
    ch = FieldChara{};
    ch.face_dir = 0, ch.shown_dir = 2;
    ch.flags = c.fixed ? kCharaFlagFixedDir : 0;
    if (c.z < 0)
      call(FieldClass_SetCharaPosition,
           {field_addr(), chara_addr(6), uint32_t(c.layer), uint32_t(c.x), uint32_t(c.y), uint32_t(c.dir)});
    else
      call(FieldClass_SetCharaPosition_z, {field_addr(), chara_addr(6), uint32_t(c.layer), uint32_t(c.x), uint32_t(c.y),
                                           uint32_t(c.dir), uint32_t(c.z)});
    const std::string what = std::to_string(c.x) + "," + std::to_string(c.y);
    // Cells are 32 pixels wide and the position is the cell's centre: x 5 gives 176. Height has no
    // half cell, so 2 gives 64.
    EXPECT_EQ(ch.pixel_x, c.x * 32 + 16) << what;
    EXPECT_EQ(ch.pixel_y, c.y * 32 + 16) << what;
    EXPECT_EQ(ch.layer, c.layer) << what;
    EXPECT_EQ(ch.cell_x, c.x) << what;
    EXPECT_EQ(ch.cell_y, c.y) << what;
    EXPECT_EQ(ch.pixel_z, c.pixel_z) << what;
    EXPECT_EQ(static_cast<uint32_t>(ch.position), c.position) << what;
    EXPECT_EQ(ch.move_dir, c.dir) << what;
    // Directions 0 to 3 map to themselves, 4 and 5 to 0, and 6 and 7 to 1.
    EXPECT_EQ(ch.mapped_dir, c.dir < 4 ? c.dir : c.dir < 6 ? 0 : 1) << what;
    EXPECT_EQ(ch.face_dir, c.face) << what;
    EXPECT_EQ(ch.shown_dir, c.shown) << what;
  }
}

// The state changes and their entry steps, each entry's command seen in the
// action it started and its draws of the guest's rand counted.
TEST_F(FieldCharaTest, StatesAndTheirEntrySteps) {
  struct Case {
    const char* what;
    int32_t from, to, move_type;
    int32_t state, action_type;  // afterwards (action 99: untouched)
    uint64_t draws;
  };
  // Entering the state already held, or state 0 or 6, starts no action. Only the automatic state
  // draws from rand, once, and its action depends on move_type: 3 for type 0, 5 for type 1.
  const Case cases[] = {
      {"wait", 3, 1, 0, 1, 1, 0},                // the stand 144
      {"control", 2, 3, 0, 3, 1, 0},             // the stand 144
      {"automatic", 5, 2, 0, 2, 3, 1},           // the wait 11 from a random frame
      {"automatic, staying", 5, 2, 1, 2, 5, 1},  // the wait 69
      {"hidden", 2, 5, 0, 5, 1, 0},              // the stand 145
      {"the same state", 2, 2, 0, 2, 99, 0},
      {"state 6", 2, 6, 0, 6, 99, 0},
      {"state 0", 2, 0, 0, 0, 99, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldChara& ch = chara(10);
    ch.state = c.from;
    ch.move_type = c.move_type;
    ch.action_type = 99;
    ch.frequency_code = 2;  // 8 wait frames
    // Replaces the whole queue, so a draw left unused by one case does not reach the next.
    next_draws({13});
    const uint64_t before = libc_rand_calls();
    call(FieldClass_SetCharaState, {field_addr(), chara_addr(10), uint32_t(c.to)});
    EXPECT_EQ(ch.state, c.state);
    EXPECT_EQ(ch.action_type, c.action_type);
    EXPECT_EQ(libc_rand_calls() - before, c.draws);
    if (c.draws == 1) {
      EXPECT_EQ(ch.action_length, SystemBytes::kWaitFrames[2]);
      // The start frame is the draw modulo the wait's length: 13 % 8 is 5.
      EXPECT_EQ(ch.action_frame, 13 % 8) << "Rand of the wait's length";
    }
  }
}

// Leaving the event state drops the list and the event action, whatever
// the new state; other states keep them.
TEST_F(FieldCharaTest, LeavingTheEventState) {
  // State 2 is the control case. Both move to state 6, which starts no action of its own, so the
  // resets seen from 4 come from leaving the event state.
  for (const int32_t from : {4, 2}) {
    FieldChara& ch = chara(11);
    ch.state = from;
    ch.command_cursor = 3;
    ch.command_count = 7;
    ch.event_action_id = 21;
    call(FieldClass_SetCharaState, {field_addr(), chara_addr(11), 6});
    EXPECT_EQ(ch.command_cursor, from == 4 ? 0 : 3) << from;
    EXPECT_EQ(ch.command_count, from == 4 ? 0 : 7) << from;
    EXPECT_EQ(ch.event_action_id, from == 4 ? -1 : 21) << from;
  }
}

TEST_F(FieldCharaTest, AppearingAndHiding) {
  struct Case {
    const char* what;
    bool appear;
    uint32_t flags;
    int32_t state;
    uint32_t flags_after;
    int32_t state_after;
    bool commanded;  // a new action was started
  };
  // Appearing sets 0x4C00: appeared, shown and active. Hiding clears the same three bits, but a
  // chara with the always-shown bit 0x0004 loses only 0x4000, so 0x4C47 becomes 0x0C47. The state
  // changes to 2 or 5, and an action starts only if it was different.
  const Case cases[] = {
      {"appearing", true, 0x0003, 5, 0x4C03, 2, true},
      {"appearing in state 2: the flags only", true, 0x0003, 2, 0x4C03, 2, false},
      {"appearing from the event state", true, 0x0000, 4, 0x4C00, 2, true},
      {"hiding", false, 0x4C43, 2, 0x0043, 5, true},
      {"hiding an always-shown chara", false, 0x4C47, 2, 0x0C47, 5, true},
      {"hiding in state 5: the flags only", false, 0x4C03, 5, 0x0003, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldChara& ch = chara(12);
    ch.flags = c.flags;
    ch.state = c.state;
    ch.action_type = 99;
    ch.command_count = 4;
    call(c.appear ? FieldClass_SetCharaAppear : FieldClass_SetCharaHide, {field_addr(), chara_addr(12)});
    EXPECT_EQ(ch.flags & 0xFFFF, c.flags_after);
    EXPECT_EQ(ch.state, c.state_after);
    EXPECT_EQ(ch.action_type != 99, c.commanded);
    if (c.commanded) {
      // No draw is queued in this test, so only the action's type is checked, not its random start
      // frame.
      EXPECT_EQ(ch.action_type, c.appear ? 3 : 1) << "the wait 11 or the stand 145";
    }
    EXPECT_EQ(ch.command_count, c.state == 4 ? 0 : 4);
  }
}

// The player: event id, speeds, visible, placed, in control with the stand;
// the moved-by-control byte cleared.
TEST_F(FieldCharaTest, InitPlayer) {
  // The three starts differ in what entering control does: from 0 the stand starts, from 3 nothing
  // starts as the state is already held, and from 4 the command list is dropped as well.
  for (const int32_t state : {0, 3, 4}) {
    SCOPED_TRACE(state);
    FieldChara& p = chara(0);
    p.state = state;
    p.flags = 0x0003;
    p.action_type = 99;
    p.command_count = 5;
    // Set beforehand so that the clearing done by InitPlayer can be seen.
    field().player_control[0] = 1;
    call(FieldClass_InitPlayer, {field_addr(), 2, 5, 7, 3});
    EXPECT_EQ(p.event_id, SystemBytes::kPlayerEventId);
    EXPECT_EQ(p.speed_code, SystemBytes::kPlayerSpeed);
    EXPECT_EQ(p.default_speed_code, SystemBytes::kPlayerSpeed);
    EXPECT_EQ(p.base_speed_code, SystemBytes::kPlayerSpeed);
    EXPECT_EQ(field().player_speed, SystemBytes::kPlayerSpeed);
    // Shown and active are added but not the appeared bit 0x4000, unlike SetCharaAppear.
    EXPECT_EQ(p.flags, 0x0C03u);
    EXPECT_EQ(p.layer, 2);
    EXPECT_EQ(p.cell_x, 5);
    EXPECT_EQ(p.cell_y, 7);
    EXPECT_EQ(p.mapped_dir, 3);
    EXPECT_EQ(p.pixel_z, 0);
    EXPECT_EQ(p.state, 3);
    EXPECT_EQ(p.action_type != 99, state != 3) << "the stand only when entering control";
    EXPECT_EQ(p.command_count, state == 4 ? 0 : 5);
    EXPECT_EQ(field().player_control[0], 0);
  }
}

TEST_F(FieldCharaTest, ActiveStateOfThePlayerAndTheOthers) {
  EXPECT_EQ(call(FieldClass_GetCharaActiveState, {field_addr(), chara_addr(0)}), 3u);
  EXPECT_EQ(call(FieldClass_GetCharaActiveState, {field_addr(), chara_addr(1)}), 2u);
  // Record 1 answered 2 a moment ago; with only the player pointer moved to it, it must answer 3.
  field().player_chara = chara_addr(1);
  EXPECT_EQ(call(FieldClass_GetCharaActiveState, {field_addr(), chara_addr(1)}), 3u) << "the pointer decides";
}

}  // namespace

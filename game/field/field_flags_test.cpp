/*
 * Drives the field's flag and variable accessors as guest functions and checks both what they
 * return and which members of the field and game objects change. Before a test, SetUp fills the
 * synthetic image with the switch tables, size tables and name strings that the accessors resolve
 * a kind through. The small wrappers put the field's address first and narrow the raw 64-bit
 * result. Kinds 2 to 4 also depend on `scenario_slot`, so the tests set it before they touch those
 * kinds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/field/field_flags.guest.h"
#include "game/field/field_flags_fixture.h"
#include "runtime/image.h"
#include "support/game_object_fixture.h"

namespace {

// The image's tables (field_flags_fixture.h) and the kinds' names.
class FieldFlagsTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    // Memory control on, as in the game: the frame-temporary texts land on
    // list 0, which the fixture empties at the end.
    start_memory_lists();
    // The image receives the addresses of these two arrays, not copies, so they are fixture
    // members that outlive every call a test makes.
    write_field_flag_tables(image(), flag_sizes_, variable_sizes_);
    // Each name takes three bytes, two characters and a NUL, so name k starts at 3 * k. `sizeof`
    // counts the final NUL as well, 15 bytes in all.
    const char names[] = "F0\0F1\0F2\0F3\0F4";
    image().write_bytes(0x319300, names, sizeof names);
    // An entry is the distance from the start of its table, not from the entry itself: entry 3
    // holds 0x319309 - 0x31915c = 0x1ad.
    for (int32_t k = 0; k < 5; ++k) image().write<int32_t>(0x31915c + 4 * k, 0x319300 + 3 * k - 0x31915c);
    for (int32_t k = 0; k < 5; ++k) image().write<int32_t>(0x319170 + 4 * k, 0x319300 + 3 * k - 0x319170);
  }
  FieldClass& field() { return game().field; }
  uint64_t field_addr() { return guest_addr(&game().field); }
  // Arguments in `args` start at the second register, after the field's address. The result comes
  // back as the whole register, so callers mask or cast it to the width they expect.
  uint64_t fcall(GuestFn fn, std::initializer_list<uint64_t> args = {}) {
    std::vector<uint64_t> x{field_addr()};
    x.insert(x.end(), args.begin(), args.end());
    return call_with(fn, x);
  }
  // The casts through uint32_t zero-extend a negative argument: -1 is passed as 0xffffffff, not as
  // 64 set bits.
  int32_t get_var(int32_t kind, int32_t i) {
    return int32_t(fcall(FieldClass_GetVariable, {uint32_t(kind), uint32_t(i)}));
  }
  void set_var(int32_t kind, int32_t i, int32_t v) {
    fcall(FieldClass_SetVariable, {uint32_t(kind), uint32_t(i), uint32_t(v)});
  }
  bool flag(int32_t kind, int32_t i) { return fcall(FieldClass_IsFlagEnabled, {uint32_t(kind), uint32_t(i)}) & 0xff; }
  void set_flag(int32_t kind, int32_t i, bool on) { fcall(FieldClass_SetFlag, {uint32_t(kind), uint32_t(i), on}); }

  // Counted in 32-bit words and indexed by kind: kind 1 has 3 words, so its last flag is 95, and
  // kind 3 has 16, so its last is 511.
  uint32_t flag_sizes_[5] = {2, 3, 16, 16, 1};  // kind 0 uses 2 of F1's 4 words
  // Counted in values, so the last variable of kind 0 is 99.
  uint32_t variable_sizes_[5] = {100, 32, 80, 24, 8};
};

TEST_F(FieldFlagsTest, FlagsByKind) {
  field().scenario_slot = 2;
  // Flag 33 is word 33 / 32 = 1, bit 33 % 32 = 1, hence the value 2. The cases for flags 95 and
  // 511 hit the top bit of their area's last word.
  set_flag(0, 33, true);
  EXPECT_EQ(field().flags_f1[1], 2u);
  set_flag(1, 95, true);
  EXPECT_EQ(field().flags_f2[2], 0x80000000u);
  set_flag(2, 4, true);
  EXPECT_EQ(field().flags_f3[2][0], 16u) << "slot 2's words";
  set_flag(3, 511, true);
  EXPECT_EQ(field().flags_f4[2][15], 0x80000000u);
  set_flag(4, 0, true);
  EXPECT_EQ(field().flags_f5[2], 1u);
  EXPECT_TRUE(flag(2, 4));
  set_flag(2, 4, false);
  EXPECT_FALSE(flag(2, 4));
  // The value calls take a word number where the flag calls take a flag number: word 15 is the one
  // that flag 511 was set in.
  EXPECT_EQ(uint32_t(fcall(FieldClass_GetFlagValue, {3, 15})), 0x80000000u);
  fcall(FieldClass_SetFlagValue, {1, 0, 0x1234});
  EXPECT_EQ(field().flags_f2[0], 0x1234u);

  // Kind 5 is a single word in the game object, and the flag number wraps at 32: 37 lands on bit
  // 5.
  set_flag(5, 37, true);
  EXPECT_EQ(game().flags_kind5, 1u << 5);
  EXPECT_TRUE(flag(5, 5));
  // The word number is ignored for kind 5, even a negative one, and a store replaces the whole
  // word.
  for (int32_t n : {0, 7, -3}) EXPECT_EQ(uint32_t(fcall(FieldClass_GetFlagValue, {5, uint32_t(n)})), 32u) << n;
  fcall(FieldClass_SetFlagValue, {5, 99, 6});
  EXPECT_EQ(game().flags_kind5, 6u);
}

// Outside a kind's size, a bad kind or slot: reads 0, writes nothing.
TEST_F(FieldFlagsTest, OutsideAKindNothingIsStored) {
  struct Case {
    const char* what;
    int32_t slot, kind, index;
    bool flag;
  };
  // Most cases sit just past a limit: flag 64 would be word 2 of a two-word kind, variable 100
  // follows 99, and slot 6 follows the last slot, 5.
  const Case cases[] = {
      {"flag word past kind 0's size", 0, 0, 64, true},
      {"negative flag index", 0, 0, -1, true},
      {"flag kind 7", 0, 7, 1, true},
      {"flag kind -1", 0, -1, 1, true},
      {"per-slot flag in slot 6", 6, 2, 1, true},
      {"per-slot flag in slot -1", -1, 3, 1, true},
      {"variable past kind 0's size", 0, 0, 100, false},
      {"variable past V4", 0, 3, 24, false},
      {"negative variable index", 0, 1, -1, false},
      {"per-slot variable in slot 6", 6, 2, 0, false},
      {"per-slot variable in slot 6, V5", 6, 4, 0, false},
      {"variable kind 9", 0, 9, 0, false},
      {"system value 8 written", 0, 5, 8, false},
  };
  for (const Case& c : cases) {
    std::memset(&game(), 0, sizeof(GameClass));
    // The memset above also wiped the pointer to the app, so it is put back before any call.
    game().app = app_addr();
    field().scenario_slot = c.slot;
    // Taken after the slot is set, so that the slot belongs to the expected state. Comparing the
    // whole object catches a stray store into any member, not just the flag areas.
    const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&game()),
                                      reinterpret_cast<uint8_t*>(&game()) + sizeof(GameClass));
    if (c.flag) {
      set_flag(c.kind, c.index, true);
      fcall(FieldClass_SetFlagValue, {uint32_t(c.kind), uint32_t(c.index), 0xffffffffu});
      EXPECT_FALSE(flag(c.kind, c.index)) << c.what;
      EXPECT_EQ(fcall(FieldClass_GetFlagValue, {uint32_t(c.kind), uint32_t(c.index)}) & 0xffffffff, 0u) << c.what;
    } else {
      set_var(c.kind, c.index, 77);
      if (c.kind != 5) {
        EXPECT_EQ(get_var(c.kind, c.index), 0) << c.what;
      }
    }
    // The buffer was zero in the snapshot, so zeroing it again leaves diagnostic text out of the
    // comparison.
    std::memset(game().text_buffer, 0, sizeof game().text_buffer);  // the diagnostics (not shown)
    EXPECT_EQ(std::memcmp(before.data(), &game(), sizeof(GameClass)), 0) << c.what;
  }
}

TEST_F(FieldFlagsTest, VariablesAndSystemValues) {
  field().scenario_slot = 1;
  set_var(2, 5, 7);
  EXPECT_EQ(field().vars_v3[1][5], 7);
  set_var(4, 7, -9);
  EXPECT_EQ(field().vars_v5[1][7], -9);
  set_var(0, 99, 3);
  EXPECT_EQ(field().vars_v1[99], 3);
  EXPECT_EQ(get_var(2, 5), 7);
  EXPECT_EQ(int32_t(fcall(FieldClass_GetReferenceVariable, {123, 2, 5})), 7) << "the first argument ignored";

  field().base_slot = 4;
  struct Slot {
    int32_t written, stored;
  };
  // The limit is a signed comparison: 255 and 1000 become the base slot 4, while -2 is stored
  // unchanged.
  for (const Slot s : {Slot{254, 254}, Slot{255, 4}, Slot{1000, 4}, Slot{3, 3}, Slot{-2, -2}}) {
    set_var(5, 1, s.written);
    EXPECT_EQ(field().scenario_slot, s.stored) << s.written;
    EXPECT_EQ(get_var(5, 1), s.stored) << s.written;
  }
  // The loop leaves the slot at -2, which does not matter here because system values are not kept
  // per slot.
  set_var(5, 0, 12);
  EXPECT_EQ(game().story_no, 12);
  set_var(5, 2, 8);
  set_var(5, 3, 9);
  set_var(5, 4, 10);
  EXPECT_EQ(field().scenario_no, 8);
  EXPECT_EQ(field().run_counter[0], 9);
  EXPECT_EQ(field().run_counter[1], 10);
  EXPECT_EQ(get_var(5, 2), 8);
  EXPECT_EQ(get_var(5, 3), 9);
  EXPECT_EQ(get_var(5, 4), 10);
  set_var(5, 5, 40);
  EXPECT_EQ(field().save_menu_enabled, 1);
  EXPECT_EQ(get_var(5, 5), 1);
  // Storing index 6 changes nothing, and reading it maps the language: 5 reads as 1, 2 reads as 2.
  for (int32_t lang : {5, 2}) {
    game().language = lang;
    set_var(5, 6, 77);
    EXPECT_EQ(game().language, lang);
    EXPECT_EQ(get_var(5, 6), lang == 5 ? 1 : 2);
  }
  EXPECT_EQ(get_var(5, 7), 1);
  EXPECT_EQ(get_var(5, 8), 0);
  EXPECT_EQ(std::string(game().text_buffer), "var 5 8");
  EXPECT_EQ(get_var(5, 9), 0);
}

TEST_F(FieldFlagsTest, ClearingSets) {
  auto fill = [&] {
    // Covers every flag and variable area with one memset, relying on their lying between these
    // two members. Anything not cleared afterwards reads as 0xffffffff or -1. `scenario_slot` is
    // outside the range and survives.
    std::memset(field().flags_f1, 0xff, offsetof(FieldClass, reserved3) - offsetof(FieldClass, flags_f1));
  };
  fill();
  field().scenario_slot = 3;
  // Clears per-slot flags in the current slot 3 only, so slots 2 and 4 keep their fill.
  fcall(FieldClass_InitFlags);
  EXPECT_EQ(field().flags_f1[0], 0u);
  EXPECT_EQ(field().flags_f1[2], 0xffffffffu) << "past kind 0's size";
  EXPECT_EQ(field().flags_f3[3][15], 0u);
  EXPECT_EQ(field().flags_f3[2][0], 0xffffffffu);
  EXPECT_EQ(field().flags_f4[4][0], 0xffffffffu);
  EXPECT_EQ(field().flags_f5[3], 0u);
  EXPECT_EQ(field().vars_v1[0], -1) << "variables untouched";

  fill();
  fcall(FieldClass_InitFlagAndVariableOfSelect);  // flag kind 2, variable kinds 3 and 2
  EXPECT_EQ(field().scenario_slot, 3);
  // Unlike InitFlags, this clears all six slots, yet the current slot is still 3 afterwards.
  for (int s = 0; s < 6; ++s) {
    EXPECT_EQ(field().flags_f3[s][7], 0u) << s;
    EXPECT_EQ(field().vars_v3[s][79], 0) << s;
    EXPECT_EQ(field().vars_v5[s][0], -1) << s;
  }
  EXPECT_EQ(field().vars_v4[23], 0);
  EXPECT_EQ(field().flags_f1[0], 0xffffffffu);

  fill();
  fcall(FieldClass_InitFlagAndVariableOfLoad);  // flag kind 0, variable kinds 0 and 2
  EXPECT_EQ(field().flags_f1[1], 0u);
  EXPECT_EQ(field().vars_v1[99], 0);
  // Clearing stops at the size table's count of 100, not at the end of the array.
  EXPECT_EQ(field().vars_v1[100], -1);
  EXPECT_EQ(field().vars_v3[5][0], 0);
  EXPECT_EQ(field().flags_f3[0][0], 0xffffffffu);

  fill();
  fcall(FieldClass_InitFlagAndVariableOfReload);
  EXPECT_EQ(field().vars_v3[0][0], 0);
  EXPECT_EQ(field().vars_v1[0], -1);

  fill();
  fcall(FieldClass_InitFlagAndVariableOfStart);
  EXPECT_EQ(field().flags_f5[0], 0u);
  EXPECT_EQ(field().vars_v5[5][7], 0);
  EXPECT_EQ(field().scenario_slot, 3);

  fill();
  // Clears the current slot only: slot 3 becomes 0 and slot 2 keeps -1.
  fcall(FieldClass_InitVariableOfKind, {4});
  EXPECT_EQ(field().vars_v5[3][7], 0);
  EXPECT_EQ(field().vars_v5[2][7], -1);
  fcall(FieldClass_InitFlagOfKind, {1});
  EXPECT_EQ(field().flags_f2[2], 0u);
}

TEST_F(FieldFlagsTest, IndexesAndNames) {
  EXPECT_EQ(fcall(FieldClass_IndexToOffset, {31}) & 0xffffffff, 0u);
  EXPECT_EQ(fcall(FieldClass_IndexToOffset, {32}) & 0xffffffff, 1u);
  // The division truncates toward zero: -33 / 32 gives -1, where an arithmetic shift would give
  // -2.
  EXPECT_EQ(int32_t(fcall(FieldClass_IndexToOffset, {uint32_t(-33)})), -1);
  EXPECT_EQ(fcall(FieldClass_IndexToBit, {33}) & 0xffffffff, 2u);
  EXPECT_EQ(std::string(guest_ptr<const char>(fcall(FieldClass_GetVariableName, {3}))), "F3");
  EXPECT_EQ(std::string(guest_ptr<const char>(fcall(FieldClass_GetFlagName, {0}))), "F0");
  EXPECT_EQ(std::string(guest_ptr<const char>(fcall(FieldClass_GetFlagName, {5}))), "?");
  EXPECT_EQ(std::string(guest_ptr<const char>(fcall(FieldClass_GetVariableName, {uint32_t(-1)}))), "?");
  EXPECT_EQ(fcall(FieldClass_GetFlagSize, {2}) & 0xffffffff, 16u);
  EXPECT_EQ(fcall(FieldClass_GetVariableSize, {0}) & 0xffffffff, 100u);
}

// Scripted runs reach the setters at their places in the image.
TEST_F(FieldFlagsTest, SettersAtTheirImageOffsets) {
  field().scenario_slot = 0;
  const uint64_t flag_args[] = {field_addr(), 2, 30, 1};
  guest_call(ctx(), guest_image_addr(0x3cc284), 4, flag_args);
  EXPECT_EQ(field().flags_f3[0][0], 1u << 30);
  // 0xfffffffa is -6 as a 32-bit value.
  const uint64_t var_args[] = {field_addr(), 1, 20, 0xfffffffa};
  guest_call(ctx(), guest_image_addr(0x3cc524), 4, var_args);
  EXPECT_EQ(field().vars_v2[20], -6);
  const uint64_t past[] = {field_addr(), 1, 40, 5};  // V2 holds 32 values
  guest_call(ctx(), guest_image_addr(0x3cc524), 4, past);
  EXPECT_EQ(get_var(1, 40), 0);
}

}  // namespace

/*
 * Builds master data in memory with chosen story parts, runs GameClass_LoadScenarioData on it and
 * checks what the load leaves in the game object: the per-part arrays, the two masks, the unpacked
 * start block, the slot words and the recorded data failures. The tests go through load_story,
 * except the one for a file cut short, which must alter the bytes between build and load. The
 * arrays live in guest memory, so entry reads their values back by address.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/data/data_test_fixture.h"
#include "game/core/data/story_table.guest.h"

namespace {

using namespace gamedata;

class StoryTableTest : public DataTest {
 protected:
  // The loader returns true on every path, even with no part read, so the 1 expected here does not
  // prove a good load. Callers check story_count or the failure count for that.
  void load_story(const std::vector<StoryPart>& parts) {
    MasterDataBuilder b;
    b.section(kStoryWord, story_section(parts));
    const MasterData m = b.build();
    EXPECT_EQ(method(GameClass_LoadScenarioData, {load(m.bytes)}), 1u);
  }
  // Only for the arrays of 4-byte entries; the text arrays hold 8-byte pointers. Nothing checks i,
  // so it must stay below the number of parts loaded.
  int32_t entry(uint64_t array, int i) const { return guest_read<int32_t>(array + 4 * static_cast<uint64_t>(i)); }
};

// Three parts, their values kept per part; the start block of part 0
// unpacked, those of parts 1 and 2 skipped (46 bytes each, so that the next
// part reads right).
TEST_F(StoryTableTest, PartsAndTheStartBlock) {
  // Leftovers that the load must clear. With story_no still 4, none of the three parts would match
  // it and no start block would be unpacked; the masks are only ever ORed into, so old bits would
  // survive. story_reached is not the loader's to touch and keeps its 7.
  game().story_no = 4;
  game().story_loaded_no = 3;
  game().story_reached = 7;
  game().story_mask_high = 0xffffffff;
  std::vector<StoryPart> parts = {story_part(1), story_part(2), story_part(3)};
  parts[0].slot = 2;
  parts[2].flags = 0x88;
  load_story(parts);
  EXPECT_EQ(data_failure_count(), 0u);
  EXPECT_EQ(game().story_count, 3);
  EXPECT_EQ(game().story_no, 0);
  EXPECT_EQ(game().story_loaded_no, 0);
  EXPECT_EQ(game().story_reached, 7);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const StoryPart& p = parts[static_cast<size_t>(i)];
    EXPECT_EQ(entry(game().story_value_a, i), p.value_a);
    EXPECT_EQ(entry(game().story_value_b, i), p.value_b);
    EXPECT_EQ(entry(game().story_value_c, i), p.value_c);
    EXPECT_EQ(entry(game().story_table, i), p.flags);
    EXPECT_EQ(entry(game().story_slot, i), p.slot);
    EXPECT_EQ(entry(game().story_order, i), p.order);
    EXPECT_EQ(entry(game().story_long_a, i), static_cast<int32_t>(p.long_a));
    EXPECT_EQ(entry(game().story_long_b, i), static_cast<int32_t>(p.long_b));
    EXPECT_EQ(entry(game().story_byte_c, i), p.byte_c);
  }
  // Flags 0x88 on part 2: bit 2 of both masks, 136 in the table.
  EXPECT_EQ(entry(game().story_table, 2), 136);
  EXPECT_EQ(game().story_mask_high, 1u << 2);
  EXPECT_EQ(game().story_mask_low, 1u << 2);
  EXPECT_EQ(game().story_flags, parts[0].flags);
  // The arrays: one entry per part, in memory list 2; the text pointers empty.
  for (uint64_t a :
       {game().story_slot, game().story_order, game().story_value_a, game().story_table, game().story_byte_c}) {
    // Three parts of 4 bytes each make 12; the pointer arrays below take 3 * 8 = 24.
    EXPECT_EQ(tracked_size(a), 12);
    EXPECT_EQ(tracked_type(a), 2);
  }
  for (uint64_t a : {game().story_text0, game().story_text1, game().story_text2}) {
    EXPECT_EQ(tracked_size(a), 24);
    EXPECT_EQ(guest_read<uint64_t>(a), 0u);
  }
  // Story part 0's slot in both scenario-slot words of the field.
  EXPECT_EQ(game().field.base_slot, 2);
  EXPECT_EQ(game().field.scenario_slot, 2);

  // The start block of part 0: signed 16-bit values and signed bytes
  // sign-extended, the other bytes zero-extended, the index bytes through the
  // start parameter table (entry i = i).
  const auto& s = parts[0].start;
  // The cast to 16 bits brings in the sign: bytes 0xff 0xfe give 0xfffe, which is -2.
  auto be16 = [&s](int k) { return static_cast<int32_t>(static_cast<int16_t>(s[k] << 8 | s[k + 1])); };
  auto be32 = [&s](int k) {
    return static_cast<int32_t>(uint32_t{s[k]} << 24 | uint32_t{s[k + 1]} << 16 | uint32_t{s[k + 2]} << 8 | s[k + 3]);
  };
  auto sbyte = [&s](int k) { return static_cast<int32_t>(static_cast<int8_t>(s[k])); };
  struct Field {
    const char* name;
    int32_t got, want;
  };
  // Offsets into the 46-byte start block, in reading order. The gap from 19 to 26 is the eight
  // bytes of start_param8, checked in the loop at the end; from 37 on, one signed byte and two
  // unsigned ones repeat three times.
  const Field fields[] = {
      {"start_param1", game().start_param1, be16(0)},
      {"start_param2", game().start_param2, be16(2)},
      {"start_param3", game().start_param3, s[4]},
      {"start_member0", game().start_member0, s[5]},
      {"start_member1", game().start_member1, s[6]},
      {"start_party_set", game().start_party_set, s[7]},
      {"start_item_bag", game().start_item_bag, s[8]},
      {"start_level_cap", game().start_level_cap, s[9]},
      {"start_param4", game().start_param4, s[10]},
      {"start_param5", game().start_param5, be32(11)},
      {"start_job_level_max", game().start_job_level_max, s[15]},
      {"start_param6", game().start_param6, s[16]},
      {"start_param7", game().start_param7, be16(17)},
      {"start_param9", game().start_param9, be32(27)},
      {"start_param10", game().start_param10, be32(31)},
      {"start_param11[0]", game().start_param11[0], s[35]},
      {"start_param11[1]", game().start_param11[1], s[36]},
      {"start_param12[0]", game().start_param12[0], sbyte(37)},
      {"start_param13[0][0]", game().start_param13[0][0], s[38]},
      {"start_param13[0][1]", game().start_param13[0][1], s[39]},
      {"start_param12[1]", game().start_param12[1], sbyte(40)},
      {"start_param13[1][0]", game().start_param13[1][0], s[41]},
      {"start_param13[1][1]", game().start_param13[1][1], s[42]},
      {"start_param12[2]", game().start_param12[2], sbyte(43)},
      {"start_param13[2][0]", game().start_param13[2][0], s[44]},
      {"start_param13[2][1]", game().start_param13[2][1], s[45]},
  };
  for (const Field& f : fields) EXPECT_EQ(f.got, f.want) << f.name;
  for (int k = 0; k < 8; ++k) EXPECT_EQ(game().start_param8[k], s[19 + k]) << "start_param8 " << k;
}

TEST_F(StoryTableTest, SignedAndUnsignedStartBytes) {
  struct Case {
    const char* what;
    int at;
    uint8_t byte;
    // Null for offsets 37 and 38: their values land in array elements, which a pointer to an
    // int32_t member cannot name, so the test picks them by offset.
    int32_t GameClass::*field;
    int32_t want;
  };
  const Case cases[] = {
      {"offset 37 signed", 37, 0xff, nullptr, -1},
      {"offset 38 unsigned", 38, 0xff, nullptr, 255},
      {"offset 5 unsigned", 5, 0xff, &GameClass::start_member0, 255},
      {"offset 17 signed word", 17, 0xff, &GameClass::start_param7, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_game();
    StoryPart part;
    part.start[static_cast<size_t>(c.at)] = c.byte;
    // Both bytes of the word must be 0xff to give -1; a zero low byte would give 0xff00, which is
    // -256.
    if (c.at == 17) part.start[18] = 0xff;
    load_story({part});
    const int32_t got = c.at == 37   ? game().start_param12[0]
                        : c.at == 38 ? game().start_param13[0][0]
                                     : game().*c.field;
    EXPECT_EQ(got, c.want);
  }
}

// One part: its start block unpacked; 34 parts: part 33 shares bit 1 of the
// masks with part 1.
TEST_F(StoryTableTest, MaskBitsWrapAtThirtyTwo) {
  std::vector<StoryPart> parts(34);
  parts[33].flags = 0x80;
  // 32 & 31 is 0, so this part sets bit 0, the bit of part 0.
  parts[32].flags = 0x08;
  parts[5].start[0] = 0x12;  // never unpacked
  parts[0].start[0] = 0x7f;
  load_story(parts);
  EXPECT_EQ(game().story_count, 34);
  EXPECT_EQ(game().story_mask_high, 1u << 1);
  EXPECT_EQ(game().story_mask_low, 1u << 0);
  // The shift drops the low byte, leaving only the byte set in part 0.
  EXPECT_EQ(game().start_param1 >> 8, 0x7f);

  fresh_game();
  StoryPart one;
  one.start[9] = 41;
  one.slot = 5;
  load_story({one});
  EXPECT_EQ(game().story_count, 1);
  EXPECT_EQ(game().start_level_cap, 41);
  EXPECT_EQ(game().field.scenario_slot, 5);
}

// Parts running past the file stop the table at the last whole part.
TEST_F(StoryTableTest, PartsPastTheFile) {
  std::vector<StoryPart> parts = {story_part(1), story_part(2)};
  parts[1].flags = 0x88;
  MasterDataBuilder b;
  b.section(kStoryWord, story_section(parts));
  MasterData m = b.build();
  // Part 1 is not the current part, so its start block is skipped, and that skip now ends one byte
  // past the file. The loop breaks with i at 1, which becomes story_count.
  m.bytes.resize(m.bytes.size() - 1);
  EXPECT_EQ(method(GameClass_LoadScenarioData, {load(m.bytes)}), 1u);
  EXPECT_EQ(game().story_count, 1);
  // Stops the test here if nothing was recorded, since the next line indexes the list.
  ASSERT_EQ(data_failure_count(), 1u);
  EXPECT_EQ(data_failures()[0], "story table: a read reached past the end of its data");
  EXPECT_EQ(game().rom_reader.rom_point, -1);
  // Flags 0x88 had already set bit 1 in both masks when the overrun was noticed; the loader puts
  // back the values saved before the part.
  EXPECT_EQ(game().story_mask_high, 0u) << "no bit of the part cut short";
  EXPECT_EQ(game().story_mask_low, 0u);
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/data/data_test_fixture.h"
#include "game/core/data/story_table.guest.h"

namespace {

using namespace gamedata;

class StoryTableTest : public DataTest {
 protected:
  void load_story(const std::vector<StoryPart>& parts) {
    MasterDataBuilder b;
    b.section(kStoryWord, story_section(parts));
    const MasterData m = b.build();
    EXPECT_EQ(method(GameClass_LoadScenarioData, {load(m.bytes)}), 1u);
  }
  int32_t entry(uint64_t array, int i) const { return guest_read<int32_t>(array + 4 * static_cast<uint64_t>(i)); }
  int32_t field_word(uint64_t offset) const {
    return guest_read<int32_t>(guest_addr(game_.get()) + offsetof(GameClass, field) + offset);
  }
};

// Three parts, their values kept per part; the start block of part 0
// unpacked, those of parts 1 and 2 skipped (46 bytes each, so that the next
// part reads right).
TEST_F(StoryTableTest, PartsAndTheStartBlock) {
  g().storyNo = 4;
  g().storyLoadedNo = 3;
  g().storyReached = 7;
  g().storyMaskHigh = 0xffffffff;
  std::vector<StoryPart> parts = {story_part(1), story_part(2), story_part(3)};
  parts[0].slot = 2;
  parts[2].flags = 0x88;
  load_story(parts);
  EXPECT_EQ(data_failure_count(), 0u);
  EXPECT_EQ(g().storyCount, 3);
  EXPECT_EQ(g().storyNo, 0);
  EXPECT_EQ(g().storyLoadedNo, 0);
  EXPECT_EQ(g().storyReached, 7);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const StoryPart& p = parts[static_cast<size_t>(i)];
    EXPECT_EQ(entry(g().storyValueA, i), p.valueA);
    EXPECT_EQ(entry(g().storyValueB, i), p.valueB);
    EXPECT_EQ(entry(g().storyValueC, i), p.valueC);
    EXPECT_EQ(entry(g().storyTable, i), p.flags);
    EXPECT_EQ(entry(g().storySlot, i), p.slot);
    EXPECT_EQ(entry(g().storyOrder, i), p.order);
    EXPECT_EQ(entry(g().storyLongA, i), static_cast<int32_t>(p.longA));
    EXPECT_EQ(entry(g().storyLongB, i), static_cast<int32_t>(p.longB));
    EXPECT_EQ(entry(g().storyByteC, i), p.byteC);
  }
  // Flags 0x88 on part 2: bit 2 of both masks, 136 in the table.
  EXPECT_EQ(entry(g().storyTable, 2), 136);
  EXPECT_EQ(g().storyMaskHigh, 1u << 2);
  EXPECT_EQ(g().storyMaskLow, 1u << 2);
  EXPECT_EQ(g().storyFlags, parts[0].flags);
  // The arrays: one entry per part, in memory list 2; the text pointers empty.
  for (uint64_t a : {g().storySlot, g().storyOrder, g().storyValueA, g().storyTable, g().storyByteC}) {
    EXPECT_EQ(tracked_size(a), 12);
    EXPECT_EQ(tracked_type(a), 2);
  }
  for (uint64_t a : {g().storyText0, g().storyText1, g().storyText2}) {
    EXPECT_EQ(tracked_size(a), 24);
    EXPECT_EQ(guest_read<uint64_t>(a), 0u);
  }
  // Part 0's slot in both scenario-slot words of the field.
  EXPECT_EQ(field_word(kFieldBaseSlot), 2);
  EXPECT_EQ(field_word(kFieldScenarioSlot), 2);

  // The start block of part 0: signed 16-bit values and signed bytes
  // sign-extended, the other bytes zero-extended, the index bytes through the
  // start parameter table (entry i = i).
  const auto& s = parts[0].start;
  auto be16 = [&s](int k) { return static_cast<int32_t>(static_cast<int16_t>(s[k] << 8 | s[k + 1])); };
  auto be32 = [&s](int k) {
    return static_cast<int32_t>(uint32_t{s[k]} << 24 | uint32_t{s[k + 1]} << 16 | uint32_t{s[k + 2]} << 8 | s[k + 3]);
  };
  auto sbyte = [&s](int k) { return static_cast<int32_t>(static_cast<int8_t>(s[k])); };
  struct Field {
    const char* name;
    int32_t got, want;
  };
  const Field fields[] = {
      {"startParam1", g().startParam1, be16(0)},
      {"startParam2", g().startParam2, be16(2)},
      {"startParam3", g().startParam3, s[4]},
      {"startMember0", g().startMember0, s[5]},
      {"startMember1", g().startMember1, s[6]},
      {"startPartySet", g().startPartySet, s[7]},
      {"startItemBag", g().startItemBag, s[8]},
      {"startLevelCap", g().startLevelCap, s[9]},
      {"startParam4", g().startParam4, s[10]},
      {"startParam5", g().startParam5, be32(11)},
      {"startJobLevelMax", g().startJobLevelMax, s[15]},
      {"startParam6", g().startParam6, s[16]},
      {"startParam7", g().startParam7, be16(17)},
      {"startParam9", g().startParam9, be32(27)},
      {"startParam10", g().startParam10, be32(31)},
      {"startParam11[0]", g().startParam11[0], s[35]},
      {"startParam11[1]", g().startParam11[1], s[36]},
      {"startParam12[0]", g().startParam12[0], sbyte(37)},
      {"startParam13[0][0]", g().startParam13[0][0], s[38]},
      {"startParam13[0][1]", g().startParam13[0][1], s[39]},
      {"startParam12[1]", g().startParam12[1], sbyte(40)},
      {"startParam13[1][0]", g().startParam13[1][0], s[41]},
      {"startParam13[1][1]", g().startParam13[1][1], s[42]},
      {"startParam12[2]", g().startParam12[2], sbyte(43)},
      {"startParam13[2][0]", g().startParam13[2][0], s[44]},
      {"startParam13[2][1]", g().startParam13[2][1], s[45]},
  };
  for (const Field& f : fields) EXPECT_EQ(f.got, f.want) << f.name;
  for (int k = 0; k < 8; ++k) EXPECT_EQ(g().startParam8[k], s[19 + k]) << "startParam8 " << k;
}

TEST_F(StoryTableTest, SignedAndUnsignedStartBytes) {
  struct Case {
    const char* what;
    int at;
    uint8_t byte;
    int32_t GameClass::*field;
    int32_t want;
  };
  const Case cases[] = {
      {"offset 37 signed", 37, 0xff, nullptr, -1},
      {"offset 38 unsigned", 38, 0xff, nullptr, 255},
      {"offset 5 unsigned", 5, 0xff, &GameClass::startMember0, 255},
      {"offset 17 signed word", 17, 0xff, &GameClass::startParam7, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game_.reset(new GameClass{});
    StoryPart part;
    part.start[static_cast<size_t>(c.at)] = c.byte;
    if (c.at == 17) part.start[18] = 0xff;
    load_story({part});
    const int32_t got = c.at == 37 ? g().startParam12[0] : c.at == 38 ? g().startParam13[0][0] : g().*c.field;
    EXPECT_EQ(got, c.want);
  }
}

// One part: its start block unpacked; 34 parts: part 33 shares bit 1 of the
// masks with part 1.
TEST_F(StoryTableTest, MaskBitsWrapAtThirtyTwo) {
  std::vector<StoryPart> parts(34);
  parts[33].flags = 0x80;
  parts[32].flags = 0x08;
  parts[5].start[0] = 0x12;  // never unpacked
  parts[0].start[0] = 0x7f;
  load_story(parts);
  EXPECT_EQ(g().storyCount, 34);
  EXPECT_EQ(g().storyMaskHigh, 1u << 1);
  EXPECT_EQ(g().storyMaskLow, 1u << 0);
  EXPECT_EQ(g().startParam1 >> 8, 0x7f);

  game_.reset(new GameClass{});
  StoryPart one;
  one.start[9] = 41;
  one.slot = 5;
  load_story({one});
  EXPECT_EQ(g().storyCount, 1);
  EXPECT_EQ(g().startLevelCap, 41);
  EXPECT_EQ(field_word(kFieldScenarioSlot), 5);
}

// Parts running past the file stop the table at the last whole part.
TEST_F(StoryTableTest, PartsPastTheFile) {
  MasterDataBuilder b;
  b.section(kStoryWord, story_section({story_part(1), story_part(2)}));
  MasterData m = b.build();
  m.bytes.resize(m.bytes.size() - 1);
  EXPECT_EQ(method(GameClass_LoadScenarioData, {load(m.bytes)}), 1u);
  EXPECT_EQ(g().storyCount, 1);
  ASSERT_EQ(data_failure_count(), 1u);
  EXPECT_EQ(data_failures()[0], "story table: a read reached past the end of its data");
  EXPECT_EQ(g().romReader.romPoint, -1);
}

}  // namespace

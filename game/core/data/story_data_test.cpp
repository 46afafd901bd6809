/*
 * Writes story files and data packs into storage and checks how the game indexes them, finds a map
 * and copies its bytes. A story file becomes map_data_index; a map id found there names a pack, an
 * offset and a size; the pack is loaded into map_buffer and the map is copied out of it. File
 * names are built from story_no, so a test sets it before a load or a map read. Index, held pack
 * and cursor live in the one game object, so the order of calls inside a test matters.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/data/data_test_fixture.h"
#include "game/core/data/rom_reader.guest.h"
#include "game/core/data/story_data.guest.h"
#include "game/core/state/state_provider.h"
#include "game/engine/platform/files.guest.h"

// Declared in the global namespace, beside MapDataEntry, so that argument-dependent lookup finds
// it from inside std::vector's comparison. In the unnamed namespace below it would not be found.
static bool operator==(const MapDataEntry& a, const MapDataEntry& b) {
  return a.pack == b.pack && a.mapId == b.mapId && a.size == b.size && a.offset == b.offset;
}
// gtest finds this by the same lookup and prints the four fields in a failed comparison instead of
// raw bytes.
static void PrintTo(const MapDataEntry& e, std::ostream* os) {
  *os << "{" << e.pack << ", " << e.mapId << ", " << e.size << ", " << e.offset << "}";
}

namespace {

using namespace gamedata;

class StoryDataTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    call(SetStorageDirectory);
  }
  void remove_storage(const std::string& name) { std::filesystem::remove(storage_path(name)); }
  // The name comes from the same format the loader uses, so the file for a part is found once
  // story_no equals part.
  void write_story(int part, const std::vector<uint8_t>& bytes) {
    write_storage(name_of(StateRole::kStoryFileFormat, part), bytes);
  }
  // The pack number is the index of the map's group in the story file, which the loader puts into
  // the name after story_no.
  void write_pack(int part, int pack, const std::vector<uint8_t>& bytes) {
    write_storage(name_of(StateRole::kMapPackFormat, part, pack), bytes);
  }
  // A story table of `count` parts, part i in scenario slot i % 6.
  void story_table(int32_t count) {
    // LoadStoryGameData refuses a story number outside story_count or a null story_slot, so both
    // are needed before it can get as far as the file.
    game().story_count = count;
    game().story_slot = call(MALLOC_, {4u * count});
    for (int32_t i = 0; i < count; ++i) guest_write<int32_t>(game().story_slot + 4u * i, i % 6);
  }
  // The index's entries, group by group.
  std::vector<std::vector<MapDataEntry>> entries() {
    std::vector<std::vector<MapDataEntry>> out;
    const MapDataIndex& ix = game().map_data_index;
    for (int32_t g = 0; g < ix.groupCount; ++g) {
      const int32_t n = guest_read<int32_t>(ix.entryCount + 4u * g);
      // Each group holds an array of row addresses, so an entry takes two reads: the row's
      // address, then the entry.
      const uint64_t rows = guest_read<uint64_t>(ix.groups + 8u * g);
      // An empty group still adds an empty vector, which keeps the position in the result equal to
      // the pack number.
      out.emplace_back();
      for (int32_t i = 0; i < n; ++i)
        out.back().push_back(guest_read<MapDataEntry>(guest_read<uint64_t>(rows + 8u * i)));
    }
    return out;
  }
  void init_index(const std::vector<uint8_t>& bytes, int32_t offset = 0) {
    // The 0xEE filler in front would be taken for width codes and counts if the offset were
    // ignored.
    std::vector<uint8_t> data(static_cast<size_t>(offset), 0xEE);
    data.insert(data.end(), bytes.begin(), bytes.end());
    method(GameClass_InitMapDataInfo, {load(data), uint32_t(offset)});
  }
  // The map's bytes: all of them seed, or empty for null.
  std::vector<uint8_t> map_bytes(int32_t id, int32_t size) {
    const uint64_t p = method(GameClass_ReadBuffPackAndHeaderMap, {uint32_t(id)});
    if (p == 0) return {};
    const uint8_t* b = guest_ptr<const uint8_t>(p);
    // The size is the caller's word and is not checked against the copy, so it must not exceed the
    // size of the map's entry.
    return std::vector<uint8_t>(b, b + size);
  }
};

// Entries by width codes: pack = group, offsets the running sum in the group.
TEST_F(StoryDataTest, IndexEntriesFollowTheWidthCodes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> index;
    int32_t offset;
    std::vector<std::vector<MapDataEntry>> want;
  };
  // Offsets restart in each group: sizes 100 and 50 give 0 and 100, then group 1 begins at 0
  // again. Ids and sizes are signed, so 0xFFFF becomes -1 and 0x80000000 becomes INT32_MIN, which
  // then is the next entry's offset. InitMapDataInfo stores such values as they are; the checks
  // are in map_index_fits and in the pack read.
  const Case cases[] = {
      {"codes 1, 2, 2",
       map_index(1, 2, 2, {{{5, 100}, {6, 50}}, {{7, 70}}}),
       0,
       {{{0, 5, 100, 0}, {0, 6, 50, 100}}, {{1, 7, 70, 0}}}},
      {"at an offset",
       map_index(2, 1, 4, {{{3, 9}}, {}, {{4, 1}, {5, 2}}}),
       12,
       {{{0, 3, 9, 0}}, {}, {{2, 4, 1, 0}, {2, 5, 2, 1}}}},
      {"size code 3 reads nothing",
       map_index(1, 1, 3, {{{1, 0}, {2, 0}, {3, 0}}}),
       0,
       {{{0, 1, 0, 0}, {0, 2, 0, 0}, {0, 3, 0, 0}}}},
      {"id 0xFFFF, size 0x80000000",
       map_index(1, 2, 4, {{{0xFFFF, 0x80000000u}, {8, 4}}}),
       0,
       {{{0, -1, INT32_MIN, 0}, {0, 8, 4, INT32_MIN}}}},
      {"signed byte ids", map_index(1, 1, 1, {{{0x80, 0x7f}}}), 0, {{{0, -128, 127, 0}}}},
      {"no groups", map_index(1, 1, 1, {}), 0, {}},
  };
  for (const Case& c : cases) {
    init_index(c.index, c.offset);
    EXPECT_EQ(entries(), c.want) << c.what;
    // The index is built with memory list 2 selected, whatever list was current before.
    EXPECT_EQ(tracked_type(game().map_data_index.entryCount), 2) << c.what;
    EXPECT_EQ(tracked_type(game().map_data_index.groups), 2) << c.what;
  }
  // The four index blocks of a load are the two tables and one row block for each of its two
  // groups.
  const uint64_t blocks = call(getMemoryBlockCount);
  init_index(map_index(1, 2, 2, {{{5, 100}, {6, 50}}, {{7, 70}}}));
  init_index(map_index(1, 2, 2, {{{5, 100}, {6, 50}}, {{7, 70}}}));
  // The last case left two tables; each load adds its data block and four
  // index blocks and frees the index before: -2 + 5, then -4 + 5.
  EXPECT_EQ(call(getMemoryBlockCount), blocks + 4);
  method(GameClass_ReleaseMapDataInfo);
  EXPECT_EQ(game().map_data_index.groupCount, 0);
  EXPECT_EQ(game().map_data_index.groups, 0u);
  EXPECT_EQ(game().map_data_index.entryCount, 0u);
}

TEST_F(StoryDataTest, WidthCodeReads) {
  const uint64_t data = load({0x80, 0xFF, 0xFE, 0x80, 0x00, 0x00, 0x01});
  method(GameClass_SetRomRead, {data, 0});
  // Codes 1 and 2 sign-extend: 0x80 is -128 and FF FE is -2. They move the cursor by 1 and 2, so
  // code 4 starts at byte 3 after code 3 has read nothing.
  EXPECT_EQ(int32_t(method(GameClass_RomReadBySize, {1})), -128);
  EXPECT_EQ(int32_t(method(GameClass_RomReadBySize, {2})), -2);
  EXPECT_EQ(int32_t(method(GameClass_RomReadBySize, {3})), 0);
  EXPECT_EQ(game().rom_reader.rom_point, 3) << "code 3 leaves the cursor";
  EXPECT_EQ(uint32_t(method(GameClass_RomReadBySize, {4})), 0x80000001u);
  method(GameClass_CloseRomRead);
  EXPECT_EQ(method(GameClass_RomReadBySize, {1}), 0u) << "a closed cursor";
}

// The first place of an id, groups in order; empty groups skipped.
TEST_F(StoryDataTest, LookupFindsTheFirstPlace) {
  // Id 6 is in groups 1 and 2. The first match wins, with offset 10 after map 5's ten bytes; map 9
  // lies at 30, behind the second map 6.
  init_index(map_index(1, 2, 2, {{}, {{5, 10}, {6, 20}}, {{6, 30}, {9, 1}}}));
  const uint64_t six = method(GameClass_GetMapDataInfo, {6});
  ASSERT_NE(six, 0u);
  EXPECT_EQ(guest_read<MapDataEntry>(six), (MapDataEntry{1, 6, 20, 10}));
  EXPECT_EQ(guest_read<MapDataEntry>(method(GameClass_GetMapDataInfo, {9})), (MapDataEntry{2, 9, 1, 30}));
  EXPECT_EQ(method(GameClass_GetMapDataInfo, {7}), 0u);
  // The bool result is compared through its low byte only.
  EXPECT_EQ(method(GameClass_IsMapDataEnabled, {5}) & 0xff, 1u);
  EXPECT_EQ(method(GameClass_IsMapDataEnabled, {7}) & 0xff, 0u);
  method(GameClass_ReleaseMapDataInfo);
  // Release clears both table addresses, and the lookup answers "not found" before it reads
  // either.
  EXPECT_EQ(method(GameClass_IsMapDataEnabled, {5}) & 0xff, 0u);
}

// Maps of one pack load it once; another pack releases it.
TEST_F(StoryDataTest, PacksStayInTheMapBuffer) {
  game().story_no = 3;
  // The index and the packs are made separately, so they can disagree: map 4 claims 9 bytes at
  // offset 5, while pack 1 has 8 bytes in all.
  init_index(map_index(1, 1, 2, {{{1, 4}, {2, 6}}, {{3, 5}, {4, 9}}}));
  write_pack(3, 0, map_pack({4, 6}, 0x10));
  write_pack(3, 1, map_pack({5, 3}, 0x20));  // map 4 runs past its pack
  EXPECT_EQ(map_bytes(1, 4), std::vector<uint8_t>(4, 0x10));
  EXPECT_EQ(text_at(game().map_buffer.name), name_of(StateRole::kMapPackFormat, 3, 0));
  const uint64_t held = game().map_buffer.buffer.data;
  // With the file gone, map 2 can be read only from the pack already in the buffer.
  remove_storage(name_of(StateRole::kMapPackFormat, 3, 0));
  const uint64_t copy = method(GameClass_ReadBuffPackAndHeaderMap, {2});
  ASSERT_NE(copy, 0u) << "the held pack, not the removed file";
  EXPECT_EQ(std::vector<uint8_t>(guest_ptr<uint8_t>(copy), guest_ptr<uint8_t>(copy) + 6),
            std::vector<uint8_t>(6, 0x11));
  EXPECT_EQ(tracked_size(copy), 6);
  EXPECT_EQ(tracked_type(copy), 2) << "the caller's list";
  EXPECT_EQ(game().map_buffer.useCount, 1);
  EXPECT_EQ(game().map_buffer.buffer.data, held);

  // Map 3 is in pack 1, whose name differs from the held one, so pack 0 is released before pack 1
  // is loaded.
  EXPECT_EQ(map_bytes(3, 5), std::vector<uint8_t>(5, 0x20));
  EXPECT_EQ(text_at(game().map_buffer.name), name_of(StateRole::kMapPackFormat, 3, 1));
  EXPECT_EQ(game().map_buffer.useCount, 1);
  EXPECT_TRUE(map_bytes(4, 9).empty()) << "an entry past its pack";
  EXPECT_TRUE(map_bytes(7, 1).empty()) << "not in the index";
  // Map 1 needs pack 0 again. Pack 1 is let go first, the load finds no file, and the result is
  // null although the index entry is still valid.
  EXPECT_TRUE(map_bytes(1, 4).empty()) << "the first pack released and now missing";
}

// ReadBuffPack: a copy at buffer + base + offset, or at base alone.
TEST_F(StoryDataTest, ReadBuffPackCopies) {
  const uint64_t data = load(map_pack({3, 3, 3}, 0x40));
  // Base 1 plus offset 1 starts at byte 2, the last 0x40 of the first map; the second byte is the
  // first 0x41. The cursor ends behind the copy, at 4.
  const uint64_t copy = method(GameClass_ReadBuffPack, {data, 1, 1, 2});  // bytes 2 and 3
  EXPECT_EQ(guest_read<uint8_t>(copy), 0x40);
  EXPECT_EQ(guest_read<uint8_t>(copy + 1), 0x41);
  EXPECT_EQ(tracked_size(copy), 2);
  EXPECT_EQ(game().rom_reader.rom_point, 4);
}

// The story load's exits: each failure leaves what it must.
TEST_F(StoryDataTest, StoryLoadFailures) {
  story_table(4);
  game().story_no = 1;
  write_story(1, map_index(1, 1, 1, {{{1, 4}}}));
  // A good load of story 1 and a held pack give the failing loads below something to damage.
  ASSERT_EQ(method(GameClass_LoadStoryMapData) & 0xff, 1u);
  const MapDataIndex before = game().map_data_index;
  write_pack(1, 0, map_pack({4}, 0x30));
  ASSERT_EQ(map_bytes(1, 4), std::vector<uint8_t>(4, 0x30));
  // Set by hand because LoadStoryMapData does not touch it; LoadStoryGameData sets it at the end
  // of a full load.
  game().story_loaded_no = 1;
  const uint64_t pack = game().map_buffer.buffer.data;

  // The addresses are compared, since a refused load must leave the old tables and pack in place
  // and not build equal ones.
  auto unchanged = [&](const char* what) {
    EXPECT_EQ(game().map_data_index.groups, before.groups) << what;
    EXPECT_EQ(game().map_data_index.entryCount, before.entryCount) << what;
    EXPECT_EQ(game().map_buffer.buffer.data, pack) << what;
    EXPECT_EQ(game().story_loaded_no, 1) << what;
  };
  struct Case {
    const char* what;
    int32_t story;
  };
  write_story(2, std::vector<uint8_t>{0, 0, 0, 0, 1, 1, 1, 1, 9, 1});        // 9 entries of 2 bytes in 2 bytes
  // The count is four bytes wide but two are left.
  write_story(3, std::vector<uint8_t>{0, 0, 0, 0, 4, 1, 1, 1, 0x7f, 0xff});  // a count cut short
  // Four groups of 0x400002 entries that read no bytes, in 24 bytes.
  write_story(4,
              std::vector<uint8_t>{0, 0, 0, 0, 4, 3, 3, 4, 0, 0x40, 0, 2, 0, 0x40, 0, 2, 0, 0x40, 0, 2, 0, 0x40, 0, 2});
  // In story 4 a group of 0x400002 rows needs about 100 million bytes, which still fits an int. It
  // is refused because each entry counts as one byte and 4194306 is more than the 12 bytes left.
  for (const Case& c : {Case{"story 99", 99}, Case{"story -1", -1}, Case{"story 4 (zero-width entries)", 4},
                        Case{"damaged index", 2}, Case{"cut count", 3}, Case{"no story file", 0}}) {
    game().story_no = c.story;
    EXPECT_EQ(method(GameClass_LoadStoryGameData) & 0xff, 0u) << c.what;
    unchanged(c.what);
    // LoadStoryMapData does not check the story number against the table, so this call takes story
    // 4, which LoadStoryGameData turns down by number, as far as its file. The numbers 99 and -1
    // have no file to test.
    if (c.story >= 0 && c.story <= 4) {
      EXPECT_EQ(method(GameClass_LoadStoryMapData) & 0xff, 0u) << c.what;
    }
    unchanged(c.what);
  }

  // Story 2 with a whole index but no messages: index rebuilt, buffer empty.
  write_story(2, map_index(1, 1, 1, {{{8, 2}}, {{9, 3}}}));
  game().story_no = 2;
  EXPECT_EQ(method(GameClass_LoadStoryGameData) & 0xff, 0u);
  EXPECT_EQ(entries(), (std::vector<std::vector<MapDataEntry>>{{{0, 8, 2, 0}}, {{1, 9, 3, 0}}}));
  EXPECT_EQ(game().map_buffer.buffer.data, 0u);
  EXPECT_EQ(game().map_buffer.name, 0u);
  EXPECT_EQ(game().story_loaded_no, 1);
}

// After a story data load the first map loads its pack again, same name or not.
TEST_F(StoryDataTest, StoryLoadEmptiesTheMapBuffer) {
  story_table(2);
  game().story_no = 0;
  write_story(0, map_index(1, 1, 1, {{{1, 4}}}));
  write_pack(0, 0, map_pack({4}, 0x50));
  ASSERT_EQ(method(GameClass_LoadStoryMapData) & 0xff, 1u);
  ASSERT_EQ(map_bytes(1, 4), std::vector<uint8_t>(4, 0x50));
  // Same name, new contents: the held pack is matched by name, so the change shows only after the
  // next story load has emptied the buffer.
  write_pack(0, 0, map_pack({4}, 0x60));
  EXPECT_EQ(map_bytes(1, 4), std::vector<uint8_t>(4, 0x50)) << "held";
  ASSERT_EQ(method(GameClass_LoadStoryMapData) & 0xff, 1u);
  EXPECT_EQ(map_bytes(1, 4), std::vector<uint8_t>(4, 0x60)) << "loaded again";
}

// A whole story load: index, empty map buffer, messages, cleared flags and
// variables, the part's slot current. With the image's kind tables zero
// every kind addresses the first area.
TEST_F(StoryDataTest, StoryLoadMakesThePartPlayable) {
  uint32_t sizes[5] = {1, 1, 1, 1, 1};
  image().write(0x45cb30, guest_addr(sizes));
  image().write(0x45cb38, guest_addr(sizes));
  story_table(4);
  game().story_no = 3;
  write_story(3, map_index(1, 1, 1, {{{2, 4}}}));
  write_storage(name_of(StateRole::kStoryMessageFormat, 3), story_message_file({{"hi", "ann"}}));
  // Nonzero flags and variables and a slot other than 3 are set first, so the values checked
  // afterwards must come from the load.
  game().field.flags_f1[0] = 0x7;
  game().field.vars_v1[0] = 9;
  game().field.scenario_slot = 1;
  EXPECT_EQ(method(GameClass_LoadStoryGameData) & 0xff, 1u);
  EXPECT_EQ(entries(), (std::vector<std::vector<MapDataEntry>>{{{0, 2, 4, 0}}}));
  EXPECT_EQ(game().map_buffer.name, 0u);
  EXPECT_EQ(text_at(guest_read<uint64_t>(game().field.message_texts)), "hi");
  EXPECT_EQ(game().field.flags_f1[0], 0u);
  EXPECT_EQ(game().field.vars_v1[0], 0);
  EXPECT_EQ(game().story_loaded_no, 3);
  // Part 3 has slot 3 % 6 = 3. The load steps scenario_slot through 0 to 5 while setting a flag in
  // each, so 3 here shows that it was put back from the story table.
  EXPECT_EQ(game().field.base_slot, 3);
  EXPECT_EQ(game().field.scenario_slot, 3);
  // Both words point at the local sizes array, so they are zeroed before it goes out of scope.
  image().write(0x45cb30, uint64_t{0});
  image().write(0x45cb38, uint64_t{0});
}

}  // namespace

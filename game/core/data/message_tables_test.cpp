/*
 * Drives the message-table code through guest calls on a game object and compares what it leaves
 * in the tables, records and help topics with expected text. Inputs are byte sections built in
 * memory or files written under the storage directory, and loaded tables are turned back into
 * vectors of strings for comparison. The cases concentrate on the edges: truncated sections,
 * negative counts and lengths, missing files, entries past a table's count and help ranges outside
 * the lines. Where ownership matters, the memory-list type or the block count is checked as well.
 * Hook settings changed by a test outlive its fixture, so they are put back in the teardown.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/data/data_test_fixture.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/state/state_provider.h"
#include "game/engine/platform/files.guest.h"
#include "runtime/enh_hook_game.h"

namespace {

using namespace gamedata;

class MessageTablesTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    call(SetStorageDirectory);
  }
  // The hook and its seams are process-wide, so a language pack installed by one test would
  // otherwise replace the sections read by the next one.
  void TearDown() override {
    enh_hook_game_reset_for_tests();
    enh_hook_game_seams_set(nullptr);
    DataTest::TearDown();
  }

  // LoadMessageData_UTF8 on the game object into `out`.
  void read(MyLocalStringArray& out, uint64_t data, int32_t offset, int32_t language, int32_t per) {
    // Filled with a non-zero pattern so that a reader which leaves a field of the result unset
    // shows up as a wrong count or pointer instead of passing on zeros.
    std::memset(&out, 0x5a, sizeof out);
    // The reader returns its array through the address in x8, not through an argument, so this has
    // to be set before the call.
    ctx()->x[8] = guest_addr(&out);
    method(GameClass_LoadMessageData_UTF8, {data, uint32_t(offset), uint32_t(language), uint32_t(per), 6});
  }
  // Builds a std::string from every entry pointer, so entries the reader skipped must point at an
  // empty string; a null pointer there is not a valid input.
  static std::vector<std::string> strings(const MyLocalStringArray& a) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < a.count; ++i)
      out.emplace_back(guest_ptr<const char>(guest_read<uint64_t>(a.entries + 8ull * i)));
    return out;
  }
  // The name may contain directories, which ofstream does not create itself. The stream closes on
  // return, so the bytes are on disk before a loader opens the file.
  void write_storage(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(storage_path(name).parent_path());
    std::ofstream out(storage_path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A closed cursor has a null buffer and position -1. One left open by LoadMessageData would
  // point into the message file, which that method frees before returning.
  void expect_cursor_closed() {
    EXPECT_EQ(game().rom_reader.rom_buffer, 0u);
    EXPECT_EQ(game().rom_reader.rom_point, -1);
  }
};

// Puts filler before the section so that the offset matters: a reader starting at byte 0 would
// take 0xEEEE as the count, which is negative in 16 bits and gives an empty table.
std::vector<uint8_t> with_prefix(std::vector<uint8_t> section, size_t prefix) {
  section.insert(section.begin(), prefix, 0xEE);
  return section;
}

// One section read for a language: what the table holds.
TEST_F(MessageTablesTest, SectionsKeepTheStringsOfTheLanguage) {
  std::vector<uint8_t> truncated = message_section(3, 2);
  // With 9 bytes a string (2 length, 6 text, 1 terminator), 20 bytes cover both strings of
  // language 5 and the last 2 bytes of language 4's second string. Reading therefore stops in
  // language 4, before the selected block of entry 2.
  truncated.resize(truncated.size() - 20);  // entry 2's last language block cut short
  std::vector<uint8_t> negative = message_section(2, 1);
  // Entry 1, language 0: a length with its top bit set.
  const size_t entry1 = 2 + 6 * (2 + 6 + 1);
  // Only the two length bytes change, to 0x8001. Reading stops at language 0 of entry 1, so the
  // intact language 1 string behind it is not reached.
  negative[entry1] = 0x80;
  negative[entry1 + 1] = 0x01;
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int32_t language, per;
    std::vector<std::string> expected;
  };
  // The table is sized from count times strings per entry before any string is read, so a section
  // that ends early keeps its full size with empty strings at the end. A count of 3 over one
  // stored entry gives three strings, the last two empty. Language 6 matches none of the blocks 0
  // to 5, yet 2 * 2 = 4 empty strings remain. A count of 0x8000 is negative as a signed 16-bit
  // value and is taken as 0.
  const std::vector<Case> cases = {
      {"count 2, two strings, language 3", message_section(2, 2), 3, 2, {"e0l3s0", "e0l3s1", "e1l3s0", "e1l3s1"}},
      {"a length-0 string takes 3 bytes",
       message_section(2, 1, [](int i, int l, int) { return i == 0 ? std::string() : message_text(i, l, 0); }),
       5,
       1,
       {"", "e1l5s0"}},
      {"count 0x8000: no entries", message_section(2, 1, message_text, 0x8000), 0, 1, {}},
      {"language 6 selects no block", message_section(2, 2), 6, 2, {"", "", "", ""}},
      {"the file ends inside entry 2", truncated, 5, 2, {"e0l5s0", "e0l5s1", "e1l5s0", "e1l5s1", "", ""}},
      {"a count past the strings", message_section(1, 1, message_text, 3), 2, 1, {"e0l2s0", "", ""}},
      {"a negative length ends the section", negative, 1, 1, {"e0l1s0", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t file = load(with_prefix(c.file, 6));
    MyLocalStringArray out;
    read(out, file, 6, c.language, c.per);
    EXPECT_EQ(strings(out), c.expected);
    expect_cursor_closed();
  }
}

TEST_F(MessageTablesTest, NullDataGivesAnEmptyTable) {
  MyLocalStringArray out;
  // With null data the count is not read at all, but the cursor is still set and must still be
  // closed.
  read(out, 0, 0, 1, 2);
  EXPECT_EQ(out.count, 0);
  expect_cursor_closed();
}

// The host's language pack replaces the block in x1 and the offset in w2; the
// reader takes what the hook left there.
std::vector<uint8_t> g_pack;
bool pack_on() { return true; }
// Stands in for the host's pack lookup. It has a block for language 1 only; null for another
// language leaves the caller's own section in use. The pack holds one entry where the test's file
// holds two, so the length of the result already tells which block was read.
char* pack_translate(const char*, uint64_t, int per, int languages, int language, int* size) {
  if (language != 1) return nullptr;
  g_pack = message_section(1, per, [](int, int l, int s) { return "pack" + std::to_string(l) + std::to_string(s); });
  (void)languages;
  // The result is a separate malloc block, so it does not depend on g_pack, which the next call
  // overwrites.
  char* copy = static_cast<char*>(std::malloc(g_pack.size()));
  std::memcpy(copy, g_pack.data(), g_pack.size());
  *size = static_cast<int>(g_pack.size());
  return copy;
}
const EnhHookGameSeams kPackSeams{pack_on, pack_translate, nullptr, nullptr, nullptr, nullptr, nullptr};

TEST_F(MessageTablesTest, TheLanguagePackBlockIsReadFromTheHookRegisters) {
  enh_hook_game_seams_set(&kPackSeams);
  const uint64_t file = load(with_prefix(message_section(2, 2), 10));
  MyLocalStringArray out;
  // The pack's section begins at byte 0 while the call passes offset 10, so the reader must take
  // both the block and the offset from the registers after the hook ran.
  read(out, file, 10, 1, 2);
  EXPECT_EQ(strings(out), (std::vector<std::string>{"pack10", "pack11"}));
  read(out, file, 10, 2, 2);
  EXPECT_EQ(strings(out), (std::vector<std::string>{"e0l2s0", "e0l2s1", "e1l2s0", "e1l2s1"})) << "not language 1";
}

// The whole file: every table, the help index and the list they live in.
TEST_F(MessageTablesTest, TheMessageFileFillsEveryTable) {
  game().language = 2;
  MessageFileBuilder b;
  struct Table {
    int word, per;
    MyLocalStringArray* table;
  };
  // Pairs each header word with the field it must fill and its strings per entry, which have to
  // agree with kSections in the loader.
  const std::vector<Table> tables = {
      {kSystemMessageWord, 1, &game().system_messages},
      {kBattleMessageWord, 1, &game().battle.battle_messages},
      {kMemberNameWord, 1, &game().default_names},
      {kItemTextWord, 2, &game().item_texts},
      {kMagicTextWord, 2, &game().magic_texts},
      {kJobTextWord, 2, &game().job_texts},
      {kCommandTextWord, 2, &game().command_texts},
      {kPassiveTextWord, 2, &game().passive_texts},
      {kEnemyNameWord, 1, &game().enemy_names},
      {kStoryTextWord, 3, &game().story_texts},
      {kMapNameWord, 1, &game().map_names},
      {kHelpLineWord, 1, &game().help_lines},
  };
  for (const Table& t : tables)
    b.section(t.word, message_section(2, t.per, [&](int i, int l, int s) {
                // The header word is part of the text, so a section loaded into the wrong table
                // fails even when the counts match.
                return std::to_string(t.word) + ":" + message_text(i, l, s);
              }));
  // The second range is deliberately out of bounds: the index is stored raw here, -3 as 0xfffd,
  // and clamping happens only when the help topics are built.
  b.section(kHelpIndexWord, help_index_section({{0, 1}, {-3, 0x7fff}}));
  write_storage(text_at(state_role(StateRole::kMessageFileName)), b.build());

  // The guest function returns a bool, so only the low byte of the result is compared.
  EXPECT_EQ(method(GameClass_LoadMessageData) & 0xff, 1u);
  for (const Table& t : tables) {
    SCOPED_TRACE(t.word);
    EXPECT_EQ(t.table->count, 2 * t.per);
    // Stops before front() and back(), which are undefined on an empty vector.
    if (t.table->count != 2 * t.per) continue;
    const std::vector<std::string> got = strings(*t.table);
    EXPECT_EQ(got.front(), std::to_string(t.word) + ":" + message_text(0, 2, 0));
    EXPECT_EQ(got.back(), std::to_string(t.word) + ":" + message_text(1, 2, t.per - 1));
    // Type 3 is the message list, which LoadMessageData releases as a whole before it loads again.
    EXPECT_EQ(tracked_type(t.table->entries), 3);
  }
  EXPECT_EQ(game().help_index_count, 2);
  EXPECT_EQ(game().help_index_last, 1);
  const uint16_t* index = guest_ptr<const uint16_t>(game().help_index);
  EXPECT_EQ(std::vector<uint16_t>(index, index + 4), (std::vector<uint16_t>{0, 1, 0xfffd, 0x7fff}));
  EXPECT_EQ(tracked_type(game().help_index), 3);
  expect_cursor_closed();
}

TEST_F(MessageTablesTest, AMissingOrShortMessageFileLeavesTheTablesEmpty) {
  // The empty vector stands for a missing file. In the 5-byte file even the lowest header word
  // used, at byte 4, would need 8 bytes, so every section counts as missing.
  for (const std::vector<uint8_t>& file : {std::vector<uint8_t>{}, std::vector<uint8_t>{1, 2, 3, 4, 5}}) {
    fresh_game();
    std::filesystem::remove(storage_path(text_at(state_role(StateRole::kMessageFileName))));
    if (!file.empty()) write_storage(text_at(state_role(StateRole::kMessageFileName)), file);
    // A missing file is not reported as a failure: the method returns true and the tables are
    // simply empty.
    EXPECT_EQ(method(GameClass_LoadMessageData) & 0xff, 1u);
    EXPECT_EQ(game().system_messages.count, 0);
    EXPECT_EQ(game().item_texts.count, 0);
    EXPECT_EQ(game().help_index_count, 0);
    // What reads them gets the empty text.
    method(GameClass_SettingMessageData);
    // Record 639 is the last of the 640 items, so linking runs over all of them even when the text
    // table has no entries.
    EXPECT_EQ(text_at(game().items[639].name), "");
    EXPECT_EQ(game().help_column_count, 0);
  }
}

// Names and help texts linked into the records, entries past a table empty.
TEST_F(MessageTablesTest, LinkingPointsTheRecordsAtTheTables) {
  std::vector<std::vector<std::string>> items;
  for (int i = 0; i < 3; ++i) items.push_back({"item" + std::to_string(i), "help" + std::to_string(i)});
  const uint64_t file = load(MessageFileBuilder{}
                                 .section(kItemTextWord, message_section(items))
                                 .section(kMagicTextWord, message_section({{"fire", "burns"}}))
                                 .section(kEnemyNameWord, message_section({{"goblin"}, {"bat"}}))
                                 .section(kStoryTextWord, message_section({{"t0", "t1", "t2"}}))
                                 .build());
  // The section's offset comes from its header word in the built file, the same lookup the full
  // loader makes.
  for (auto [word, per, table] :
       {std::tuple{kItemTextWord, 2, &game().item_texts}, std::tuple{kMagicTextWord, 2, &game().magic_texts},
        std::tuple{kEnemyNameWord, 1, &game().enemy_names}, std::tuple{kStoryTextWord, 3, &game().story_texts}})
    read(*table, file, guest_read<int32_t>(file + word), 0, per);
  // The game object only borrows the storage of these vectors, so they must not grow or go away
  // before the last check. Each has one record more than its table has texts, to reach the
  // empty-text case.
  std::vector<MGC_DATA> magic(2);
  std::vector<ENEMY_DATA> enemies(3);
  std::vector<uint64_t> text1(2), text2(2), text0(2);
  game().mgc_table = guest_addr(magic.data());
  game().magic_count = 2;
  game().enemy_data = guest_addr(enemies.data());
  game().enemy_count = 3;
  game().story_text1 = guest_addr(text1.data());
  game().story_text2 = guest_addr(text2.data());
  game().story_text0 = guest_addr(text0.data());
  game().story_count = 2;

  EXPECT_EQ(method(GameClass_SettingMessageData) & 0xff, 1u);
  EXPECT_EQ(text_at(game().items[2].name), "item2");
  EXPECT_EQ(text_at(game().items[2].help), "help2");
  EXPECT_EQ(text_at(game().items[3].name), "") << "past the table's count";
  EXPECT_EQ(text_at(magic[0].name), "fire");
  EXPECT_EQ(text_at(magic[0].help), "burns");
  EXPECT_EQ(text_at(magic[1].name), "");
  EXPECT_EQ(text_at(enemies[1].name), "bat");
  EXPECT_EQ(text_at(enemies[2].name), "");
  // Story texts come in threes: part j takes strings 3j, 3j + 1 and 3j + 2 for text0, text1 and
  // text2.
  EXPECT_EQ(text_at(text0[0]) + text_at(text1[0]) + text_at(text2[0]), "t0t1t2");
  EXPECT_EQ(text_at(text0[1]), "");
  // Item 1's name is string 2 * 1 = 2, at byte 16 of the 8-byte entries. The record holds the
  // table's own pointer, so it is valid only as long as the table is.
  EXPECT_EQ(game().items[1].name, guest_read<uint64_t>(game().item_texts.entries + 16)) << "not copied";
}

// Help topics from the help index: kept lines, pages and rows.
TEST_F(MessageTablesTest, HelpTopicsKeepTheirLinesAndAnEmptyRow) {
  std::vector<std::vector<std::string>> lines;
  for (int i = 0; i < 30; ++i) lines.push_back({"line" + std::to_string(i)});
  for (int i : {3, 4, 5}) lines[static_cast<size_t>(i)][0] = "";  // topic 0: all empty
  lines[25][0] = lines[26][0] = "";                               // topic 1's trailing empties
  const uint64_t file = load(MessageFileBuilder{}.section(kHelpLineWord, message_section(lines)).build());
  read(game().help_lines, file, guest_read<int32_t>(file + kHelpLineWord), 0, 1);
  struct Topic {
    int16_t first, last;
    int32_t rows;  // kept lines + 1
    std::string title;
  };
  const std::vector<Topic> topics = {
      {3, 5, 1, ""},          // every line empty
      {7, 26, 19, "line7"},   // 18 kept lines: 2 pages
      {7, 6, 1, ""},          // last = first - 1
      {6, 6, 2, "line6"},     // one line
      {28, 40, 3, "line28"},  // clamped to the last line
      {5, 2, 1, ""},          // last below first - 1
      {-2, 4, 1, ""},         // outside the lines
      {30, 31, 1, ""},
  };
  std::vector<uint16_t> index;
  for (const Topic& t : topics) {
    // Negative bounds keep their bit pattern in the unsigned index and are read back as signed
    // 16-bit values.
    index.push_back(static_cast<uint16_t>(t.first));
    index.push_back(static_cast<uint16_t>(t.last));
  }
  game().help_index = guest_addr(index.data());
  game().help_index_count = static_cast<int32_t>(topics.size());
  EXPECT_EQ(method(GameClass_LoadHelp) & 0xff, 1u);
  ASSERT_EQ(static_cast<int32_t>(method(GameClass_GetHelpColumnCount)), static_cast<int32_t>(topics.size()));
  for (size_t i = 0; i < topics.size(); ++i) {
    SCOPED_TRACE(i);
    const int32_t t = static_cast<int32_t>(i);
    EXPECT_EQ(guest_read<int32_t>(game().help_row_counts + 4 * i), topics[i].rows);
    EXPECT_EQ(static_cast<int32_t>(method(GameClass_GetHelpTotalLineCount, {uint32_t(t)})), topics[i].rows - 1);
    EXPECT_EQ(text_at(method(GameClass_GetHelpMessageColumn, {uint32_t(t)})), topics[i].title);
  }
  // Topic 0: empty, no pages. Topic 1: 18 kept lines on 2 pages, page 1
  // holding the trailing empty row alone.
  EXPECT_EQ(method(GameClass_GetHelpPageCount, {0}), 0u);
  // Row 0 is the title and is not paged. The page count is (rows + 15) / 17 rounded down: (19 +
  // 15) / 17 = 2 here, and (1 + 15) / 17 = 0 for a topic with the empty row alone.
  EXPECT_EQ(method(GameClass_GetHelpPageCount, {1}), 2u);
  EXPECT_EQ(method(GameClass_GetHelpPageLineCount, {1, 0}), 17u);
  EXPECT_EQ(method(GameClass_GetHelpPageLineCount, {1, 1}), 1u);
  EXPECT_EQ(text_at(method(GameClass_GetHelpMessageLine, {1, 0, 0})), "line8");
  EXPECT_EQ(text_at(method(GameClass_GetHelpMessageLine, {1, 0, 16})), "line24");
  const uint64_t last_row = method(GameClass_GetHelpMessageLine, {1, 1, 0});
  EXPECT_EQ(text_at(last_row), "");
  // The added row is an allocation of its own in the message list, which tells it apart from a
  // fallback to the shared empty text.
  EXPECT_EQ(tracked_type(last_row), 3) << "a new empty string";
  // Body index 17 + 1 = 18 is not below rows - 1 = 18, so the answer is null, not an empty string.
  EXPECT_EQ(method(GameClass_GetHelpMessageLine, {1, 1, 1}), 0u);
  EXPECT_EQ(method(GameClass_GetHelpMessageLine, {1, 0, uint32_t(-1)}), 0u);
  EXPECT_EQ(method(GameClass_GetHelpMessageColumn, {uint32_t(topics.size())}), 0u);
  EXPECT_EQ(method(GameClass_GetHelpMessageLine, {uint32_t(topics.size()), 0, 0}), 0u);
  EXPECT_EQ(method(GameClass_GetHelpPageCount, {uint32_t(-1)}), 0u);

  // InitHelp clears the count and both pointers without freeing the blocks; they stay in the
  // message list until that list is released.
  method(GameClass_InitHelp);
  EXPECT_EQ(method(GameClass_GetHelpColumnCount), 0u);
  EXPECT_EQ(game().help_pages, 0u);
}

// The current story part's messages, handed to the field.
TEST_F(MessageTablesTest, StoryMessagesReplaceThoseOfTheLastPart) {
  game().language = 4;
  char name[64];
  for (int part : {7, 8}) {
    std::snprintf(name, sizeof name, text_at(state_role(StateRole::kStoryMessageFormat)).c_str(), part);
    write_storage(name, story_message_file({{"hello" + std::to_string(part), "ann"}, {"bye", "bob"}}));
  }
  game().story_no = 7;
  EXPECT_EQ(method(GameClass_ReadStoryMessageData) & 0xff, 1u);
  const uint64_t first_text = game().story_message_text;
  EXPECT_EQ(tracked_type(first_text), 1);
  // The field receives the same list pointers, not copies, so it has to be handed the new ones
  // whenever a part is loaded.
  EXPECT_EQ(game().field.message_texts, first_text);
  EXPECT_EQ(game().field.message_names, game().story_message_name);
  auto at = [](uint64_t list, int n) { return guest_read<uint64_t>(list + 8ull * n); };
  EXPECT_EQ(text_at(at(game().story_message_text, 0)), "hello7");
  EXPECT_EQ(text_at(at(game().story_message_name, 1)), "bob");

  // Taken after the first load, when one part's table and lists exist. Part 8 has the same number
  // of entries, so an equal count afterwards means nothing of part 7 is left.
  const uint64_t blocks = call(getMemoryBlockCount);
  game().story_no = 8;
  EXPECT_EQ(method(GameClass_ReadStoryMessageData) & 0xff, 1u);
  EXPECT_EQ(text_at(at(game().field.message_texts, 0)), "hello8");
  EXPECT_EQ(call(getMemoryBlockCount), blocks) << "the last part's lists and table freed";

  game().story_no = 9;  // no file
  // The file is loaded before the old lists are freed, so a failed load returns false with the
  // last part's messages still in place.
  EXPECT_EQ(method(GameClass_ReadStoryMessageData) & 0xff, 0u);
  EXPECT_EQ(text_at(at(game().field.message_texts, 0)), "hello8") << "kept";
}

TEST_F(MessageTablesTest, TheControlMemberIsTheFirstOccupiedSlot) {
  game().party_set = 1;
  for (int32_t& id : game().party_ids[1]) id = -1;
  // With no occupied slot the answer is 0, the same as when slot 0 is occupied.
  EXPECT_EQ(method(GameClass_GetControlMemberPos), 0u);
  game().party_ids[1][3] = 5;
  game().party_ids[1][6] = 2;
  // An entry in another party set, which would give 1 if the selected set were ignored.
  game().party_ids[0][1] = 4;
  EXPECT_EQ(method(GameClass_GetControlMemberPos), 3u);
}

// The single-language readers: one-byte and two-byte lengths.
TEST_F(MessageTablesTest, SingleLanguageSections) {
  Bytes one;
  one.be16(3).text("ab").text("").text("xyz");
  Bytes two;
  // These strings have no terminator and no language blocks, so a length of 0 takes up only its
  // length field. The third length, 0x8001, is negative and ends the reading, but the table keeps
  // the three entries its count asked for.
  two.be16(3).be16(2).raw({'c', 'd'}).be16(0).be16(0x8001);
  struct Case {
    const char* name;
    GuestFn fn;
    std::vector<uint8_t> file;
    std::vector<std::string> expected;
  };
  for (const Case& c :
       {Case{"one-byte lengths", GameClass_LoadMessageData_single, one.b, {"ab", "", "xyz"}},
        Case{"two-byte lengths, a negative one ends it", GameClass_LoadMessageData2, two.b, {"cd", "", ""}}}) {
    SCOPED_TRACE(c.name);
    const uint64_t file = load(with_prefix(c.file, 4));
    MyLocalStringArray out{};
    ctx()->x[8] = guest_addr(&out);
    method(c.fn, {file, 4});
    EXPECT_EQ(strings(out), c.expected);
    expect_cursor_closed();
  }
}

}  // namespace

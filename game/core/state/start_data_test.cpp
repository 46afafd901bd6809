/*
 * Feeds start data files, most of them built by start_data_file, through GameClass_ReadStartData
 * and checks what ends up in the shared game object. The fixture first prepares what the read
 * depends on: a level table, a level cap, the default names and the storage directory. A test then
 * writes a file, often plants stale values in the members, calls read_start and compares members,
 * member count and job bits. Tests that loop over cases reuse one game object, so they reset the
 * state that could carry over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/core/state/member_rules_fixture.h"
#include "game/core/state/start_data.guest.h"
#include "game/core/state/state_provider.h"
#include "game/engine/platform/files.guest.h"
#include "support/test_files.h"

namespace {

using namespace gamedata;

class StartDataTest : public MemberRulesTest {
 protected:
  void SetUp() override {
    MemberRulesTest::SetUp();
    call(SetStorageDirectory);
    // Entry L of the level table: EXP 10 L (L + 1).
    std::vector<Level> levels;
    // Eight entries give the indices 0 to 7, so the cap of 7 set below is the last entry and a
    // clamped level stays inside the table.
    for (int32_t l = 0; l < 8; ++l)
      levels.push_back({int16_t(100 + l), int16_t(10 + l), 5, uint32_t(10 * l * (l + 1))});
    game().level_table = load(level_section(levels).bytes);
    game().start_level_cap = 7;
    set_names({"Alpha", "Beta", "Gamma", "Delta"});
  }
  void TearDown() override {
    // Removing a file that does not exist is no error, so this also works after the test that runs
    // without one.
    std::filesystem::remove(path());
    MemberRulesTest::TearDown();
  }
  // The game gets only addresses: the entries point into name_ptrs_, and those point at the
  // characters held by names_. Both must therefore live in the fixture until the read is over, and
  // both are rebuilt together, since assigning names_ can move its characters.
  void set_names(const std::vector<std::string>& names) {
    names_ = names;
    name_ptrs_.clear();
    for (const std::string& n : names_) name_ptrs_.push_back(guest_addr(n.c_str()));
    game().default_names.entries = guest_addr(name_ptrs_.data());
    game().default_names.count = static_cast<int32_t>(name_ptrs_.size());
  }
  std::filesystem::path path() const { return storage_path(text_at(state_role(StateRole::kStartDataFileName))); }
  void write(const std::vector<uint8_t>& bytes) {
    // The file name has a directory part, core/, which must exist before the file can be created.
    std::filesystem::create_directories(path().parent_path());
    write_file(path(), std::string(bytes.begin(), bytes.end()));
  }
  // Only the low byte of the returned register carries the bool, so the rest is masked off.
  bool read_start() { return (method(GameClass_ReadStartData) & 0xff) != 0; }

  std::vector<std::string> names_;
  std::vector<uint64_t> name_ptrs_;
};

// The level byte: 0 and 1 are level index 0; the story part's cap clamps.
TEST_F(StartDataTest, LevelBytesGiveTheLevelAndItsExp) {
  struct Case {
    uint8_t byte;
    int32_t cap;
    uint8_t level;
    uint32_t exp;
  };
  // Byte 3 is index 2 with EXP 10 * 2 * 3 = 60. Byte 50 would be index 49, but the cap of 4 clamps
  // it to index 4 with EXP 10 * 4 * 5 = 200.
  for (const Case& c : {Case{0, 7, 0, 0}, Case{1, 7, 0, 0}, Case{3, 7, 2, 60}, Case{50, 4, 4, 200}}) {
    SCOPED_TRACE(int(c.byte));
    game().start_level_cap = c.cap;
    StartMember m;
    m.level = c.byte;
    write(start_data_file({m}, 0, {}));
    // A leftover value, to show that the read clears a member before filling it.
    game().members[0].max_hp_up = 9;
    EXPECT_TRUE(read_start());
    EXPECT_EQ(game().member_count, 1);
    EXPECT_EQ(game().members[0].level, c.level);
    EXPECT_EQ(game().members[0].exp, c.exp);
    EXPECT_EQ(game().members[0].max_hp_up, 0);
  }
}

// The fields of a record land in the member, after the skipped text.
TEST_F(StartDataTest, RecordFieldsFillTheMember) {
  StartMember m;
  m.text = "ignored text";
  m.chara = 3;
  m.job_mask = 0x85;
  m.job = 2;
  // 200 here and 250 below are above 127, so the checks would fail if these bytes were read as
  // signed.
  m.hp_up2 = 200;
  m.mp_up2 = 17;
  m.stat_up = {1, 2, 250, 4, 5};
  m.main_hand = 1;
  // Item ids end at 639: 640 and 0xFFFF must come out as empty slots, while the ids around them
  // keep their places.
  m.equip = {5, 639, 640, 0xFFFF, 12};
  m.equip_lock = 0x81;
  m.summary_index = 0xFE;
  m.summary_byte = 7;
  m.start_byte = 8;
  m.default_pose = 9;
  m.model_extra = 10;
  m.job_flags = 0x91;
  game().members[1].start_word = 55;
  game().members[1].condition = 0x80;
  write(start_data_file({StartMember{}, m}, 0, {}));
  EXPECT_TRUE(read_start());
  const MEMBER_STATUS& s = game().members[1];
  // The default name goes by position in the member list: the second member is Beta although its
  // chara is 3.
  EXPECT_STREQ(s.name, "Beta");
  EXPECT_EQ(s.chara, 3);
  EXPECT_EQ(s.job_mask, 0x85);
  EXPECT_EQ(s.job, 2);
  EXPECT_EQ(s.max_hp_up2, 200);
  EXPECT_EQ(s.max_mp_up2, 17);
  EXPECT_EQ(s.stat_up[2], 250);
  EXPECT_EQ(s.main_hand, 1);
  EXPECT_EQ(std::vector<int16_t>(s.equip, s.equip + 5), (std::vector<int16_t>{5, 639, 0, 0, 12}));
  EXPECT_EQ(s.equip_lock, 0x81u);
  EXPECT_EQ(s.summary_index, 0xFE);
  EXPECT_EQ(s.summary_byte, 7);
  EXPECT_EQ(s.start_byte, 8);
  EXPECT_EQ(s.default_pose, 9);
  EXPECT_EQ(s.model_extra, 10);
  EXPECT_EQ(s.job_flags, 0x91u);
  EXPECT_EQ(s.start_word, 0);
  EXPECT_EQ(s.condition, 0u);
  EXPECT_EQ(s.hp, s.max_hp);
  EXPECT_EQ(s.mp, s.max_mp);
  EXPECT_EQ(game().job_bits & 0xff, 0x02u);
}

// Byte B of the learning section: lists for the first B / 2 members, rounded up.
TEST_F(StartDataTest, TheLearningByteCountsTheLists) {
  struct Case {
    uint8_t lists;
    std::vector<bool> learned;
  };
  for (const Case& c : {Case{0, {false, false, false}}, Case{3, {true, true, false}}, Case{4, {true, true, false}},
                        Case{5, {true, true, true}}}) {
    SCOPED_TRACE(int(c.lists));
    // Clears the bits learned in the previous case, which could otherwise pass for lists read in
    // this one.
    for (MEMBER_STATUS& m : game().members) std::memset(m.learn_magic, 0, sizeof m.learn_magic);
    std::vector<StartLearning> lists;
    // Member i learns magic 8 + i, which is bit i of learn_magic[1]. With byte 3 there are (3 + 1)
    // / 2 = 2 lists, so members 0 and 1 learn 8 and 9 and member 2 nothing.
    for (int i = 0; i < (c.lists + 1) / 2; ++i) lists.push_back({{}, {int16_t(8 + i)}});
    write(start_data_file({StartMember{}, StartMember{}, StartMember{}}, c.lists, lists));
    EXPECT_TRUE(read_start());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(game().members[i].learn_magic[1] == (1u << i), c.learned[i]) << i;
  }
}

// Ability ids 0-127 and magic ids 0-255 are learned; others are skipped.
TEST_F(StartDataTest, LearnedIdsOutsideTheirBitsAreSkipped) {
  write(start_data_file({StartMember{}}, 1, {{{127, 128, -1}, {255, 256, -1}}}));
  EXPECT_TRUE(read_start());
  const MEMBER_STATUS& m = game().members[0];
  std::vector<uint8_t> ability(m.learn_ability, m.learn_ability + 16), magic(m.learn_magic, m.learn_magic + 32);
  std::vector<uint8_t> want_ability(16, 0), want_magic(32, 0);
  // Id 127 is bit 7 of byte 15, and magic 255 is bit 7 of byte 31. Comparing the whole arrays also
  // shows that 128, 256 and -1 set no other bit in them.
  want_ability[15] = 0x80;
  want_magic[31] = 0x80;
  EXPECT_EQ(ability, want_ability);
  EXPECT_EQ(magic, want_magic);
}

// Counts 0 and 30: none read; at most the 24 member records.
TEST_F(StartDataTest, MemberCounts) {
  std::strcpy(game().members[0].name, "kept");
  game().members[0].hp = 3;
  write(start_data_file({}, 0, {}));
  EXPECT_TRUE(read_start());
  EXPECT_EQ(game().member_count, 0);
  EXPECT_STREQ(game().members[0].name, "kept");
  EXPECT_EQ(game().members[0].hp, 3);

  std::vector<StartMember> many(30);
  // Distinct values tie each member to its record: the last one kept, index 23, must hold 24.
  for (int i = 0; i < 30; ++i) many[i].chara = static_cast<uint8_t>(i + 1);
  write(start_data_file(many, 0, {}));
  EXPECT_TRUE(read_start());
  EXPECT_EQ(game().member_count, 24);
  EXPECT_EQ(game().members[23].chara, 24);
}

// A missing file: false; job 1 learned and the previous members healed.
TEST_F(StartDataTest, AMissingFileStillHealsTheMembers) {
  std::filesystem::remove(path());
  game().member_count = 2;
  game().members[1].condition = 0x80;
  game().members[1].hp = 0;
  EXPECT_FALSE(read_start());
  EXPECT_EQ(game().member_count, 2);
  EXPECT_EQ(game().members[1].condition, 0u);
  EXPECT_EQ(game().members[1].hp, game().members[1].max_hp);
  EXPECT_EQ(game().job_bits & 0xff, 0x02u);
}

// Bad files: false, the members read whole kept as the count.
TEST_F(StartDataTest, BadFilesFail) {
  StartMember bad_job;
  bad_job.job = 3;  // three jobs
  const std::vector<uint8_t> whole = start_data_file({StartMember{}, StartMember{}}, 0, {});
  // Drops the closing learning byte and 20 bytes of the second record, so only the first record is
  // whole.
  const std::vector<uint8_t> cut_record(whole.begin(), whole.end() - 1 - 20);
  const std::vector<uint8_t> lists = start_data_file({StartMember{}}, 1, {{{1, 2}, {}}});
  const std::vector<uint8_t> cut_list(lists.begin(), lists.end() - 2);
  std::vector<uint8_t> far_section = whole;
  // Moves the section's position outside the file. The read fails before any member, so the count
  // keeps its earlier value, 7.
  far_section[4] = 0xF0;
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int32_t count;
  };
  const Case cases[] = {
      {"bad job", start_data_file({StartMember{}, bad_job}, 0, {}), 1},
      {"record past the file", cut_record, 1},
      {"learning list past the file", cut_list, 1},
      {"section outside the file", far_section, 7},
      {"header only", {0, 0, 0, 0, 12}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game().member_count = 7;
    // Starts the failure count at zero, so the check below can only be met by a failure of this
    // case.
    data_failures_clear();
    write(c.file);
    EXPECT_FALSE(read_start());
    EXPECT_EQ(game().member_count, c.count);
    EXPECT_GE(data_failure_count(), 1u);
    // A failed read, too, must leave no buffer address behind in the reader.
    EXPECT_EQ(game().rom_reader.rom_buffer, 0u);
  }
}

// A default name of 48 bytes or more is cut at 47.
TEST_F(StartDataTest, LongDefaultNamesAreCut) {
  set_names({std::string(60, 'n')});
  write(start_data_file({StartMember{}}, 0, {}));
  EXPECT_TRUE(read_start());
  // 47 characters and the terminator fill the 48 bytes.
  EXPECT_EQ(std::string(game().members[0].name), std::string(47, 'n'));
}

}  // namespace

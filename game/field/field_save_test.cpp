// The field's blocks of the save file: flags, variables and the event timer
// in every slot record, the charas, their command lists and the look index
// in the suspend record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/save/save_fixture.h"
#include "game/core/state/state_provider.h"
#include "game/field/field_provider.h"
#include "game/field/field_save.guest.h"

namespace {

using namespace gamedata;

class FieldSaveTest : public SaveStateTest {
 protected:
  void SetUp() override {
    SaveStateTest::SetUp();
    call(SetStorageDirectory);
    buf_.assign(kSaveSuspendSize, 0);
  }
  uint64_t field_addr() { return guest_addr(&game().field); }
  FieldClass& field() { return game().field; }
  void fcall(GuestFn fn, size_t pos) { call(fn, {field_addr(), guest_addr(buf_.data()), pos}); }
  uint32_t be32(size_t at) const {
    return uint32_t{buf_[at]} << 24 | uint32_t{buf_[at + 1]} << 16 | uint32_t{buf_[at + 2]} << 8 | buf_[at + 3];
  }
  // The chara word widths (50 pairs of code and option) of the provider.
  int32_t* widths() { return guest_ptr<int32_t>(field_role(FieldRole::kCharaWordWidths)); }
  static constexpr size_t kBlock = 11306;
  // Block bytes: F3 96 words, F2 3, F4 96, F5 6, V3 480, V4 24, V5 48.
  static constexpr size_t kF2At = kBlock + 4 * 96, kTimerAt = kBlock + 4 * (201 + 552);

  std::vector<uint8_t> buf_;
};

TEST_F(FieldSaveTest, TimerFlagsAndCount) {
  struct Case {
    uint8_t flags, saved;
  };
  const Case cases[] = {{0x08, 0x01}, {0x0F, 0x07}, {0xFF, 0xF7}, {0x07, 0x00}, {0x00, 0x00}, {0xF7, 0x00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    field().state_byte = c.flags;
    field().timer_count = -12345;
    fcall(FieldClass_SaveData, kBlock);
    EXPECT_EQ(buf_[kTimerAt], c.saved);
    EXPECT_EQ(be32(kTimerAt + 1), static_cast<uint32_t>(-12345)) << "the count either way";
    field().state_byte = 0x55;
    field().timer_count = 0;
    fcall(FieldClass_LoadData, kBlock);
    EXPECT_EQ(field().state_byte, c.saved) << "read back as stored";
    EXPECT_EQ(field().timer_count, -12345);
  }
}

TEST_F(FieldSaveTest, KindsBySlotAndTheCurrentSlotAfterEach) {
  field().base_slot = 2;
  field().scenario_slot = 5;
  for (int s = 0; s < 6; ++s) field().flags_f3[s][0] = 0x100u + s;
  field().flags_f2[2] = 0xF2;
  field().vars_v4[23] = -7;
  fcall(FieldClass_SaveData, kBlock);
  for (int s = 0; s < 6; ++s) EXPECT_EQ(be32(kBlock + 64 * s), 0x100u + s) << "slot " << s;
  EXPECT_EQ(be32(kF2At + 8), 0xF2u) << "the shared kind once";
  EXPECT_EQ(be32(kBlock + 4 * (201 + 480 + 23)), static_cast<uint32_t>(-7));
  EXPECT_EQ(field().scenario_slot, 2) << "the current slot";

  // A kind of size 0 writes nothing and still ends at the current slot.
  flag_sizes_[2] = 0;
  field().flags_f4[0][0] = 0x4400;
  field().scenario_slot = 4;
  buf_.assign(buf_.size(), 0xAA);
  fcall(FieldClass_SaveData, kBlock);
  EXPECT_EQ(be32(kBlock + 8), 0xF2u) << "the shared kind comes first now";
  EXPECT_EQ(be32(kBlock + 4 * 3), 0x4400u) << "then F4 of slot 0";
  EXPECT_EQ(buf_[kBlock + 4 * (201 - 96 + 552)], 0x00) << "the timer byte, 96 words earlier";
  EXPECT_EQ(buf_[kBlock + 4 * (201 - 96 + 552) + 5], 0xAA) << "and nothing after the block";
  EXPECT_EQ(field().scenario_slot, 2);
  field().scenario_slot = 4;
  fcall(FieldClass_LoadData, kBlock);
  EXPECT_EQ(field().scenario_slot, 2);
  EXPECT_EQ(field().flags_f2[2], 0xF2u);
}

// The block ends before the record's dungeon words, whatever the size tables
// say.
TEST_F(FieldSaveTest, TheSaveBlockStopsAtByte15060) {
  std::vector<uint32_t> big(5, 1000);
  write_field_flag_tables(image(), big.data(), big.data());
  buf_.assign(buf_.size(), 0xAA);
  fcall(FieldClass_SaveData, kBlock);
  EXPECT_EQ(buf_[15057], 0x00) << "whole words up to the end: the last at 15,054";
  for (size_t i = 15058; i < buf_.size(); ++i) ASSERT_EQ(buf_[i], 0xAA) << "byte " << i;
  fcall(FieldClass_LoadData, kBlock);  // reads stop there too (ASan sees any read past)
}

TEST_F(FieldSaveTest, AStorySwitchComesBeforeTheFlags) {
  game().story_count = 4;
  game().story_slot = load(std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
  char name[64];
  std::snprintf(name, sizeof name, guest_ptr<const char>(state_role(StateRole::kStoryFileFormat)), 3);
  std::filesystem::create_directories(storage_path(name).parent_path());
  const std::vector<uint8_t> index = map_index(1, 1, 1, {{{2, 4}}});
  std::ofstream(storage_path(name), std::ios::binary).write(reinterpret_cast<const char*>(index.data()), index.size());
  std::snprintf(name, sizeof name, guest_ptr<const char>(state_role(StateRole::kStoryMessageFormat)), 3);
  const std::vector<uint8_t> messages = story_message_file({{"hi", "ann"}});
  std::ofstream(storage_path(name), std::ios::binary)
      .write(reinterpret_cast<const char*>(messages.data()), messages.size());

  for (int s = 0; s < 6; ++s) field().flags_f3[s][1] = 0xC0u + s;
  fcall(FieldClass_SaveData, kBlock);
  for (int s = 0; s < 6; ++s) field().flags_f3[s][1] = 0;
  game().story_no = 1, game().story_loaded_no = 1, game().story_reached = 2;
  field().scenario_no = 3;  // the saved story part
  fcall(FieldClass_LoadData, kBlock);
  EXPECT_EQ(game().story_no, 3);
  EXPECT_EQ(game().story_loaded_no, 3) << "its data loaded";
  EXPECT_EQ(field().base_slot, 3);
  EXPECT_EQ(field().scenario_slot, 3) << "the new part's slot is current";
  for (int s = 0; s < 6; ++s)
    EXPECT_EQ(field().flags_f3[s][1], 0xC0u + s) << "read after the story load cleared its kinds";
  EXPECT_EQ(game().story_reached, 3);

  // The highest story part never goes down.
  game().story_reached = 9;
  fcall(FieldClass_LoadData, kBlock);
  EXPECT_EQ(game().story_reached, 9);
  field().scenario_no = 1;
  game().story_no = 1, game().story_loaded_no = 1, game().story_reached = 0;
  // The same part: nothing loaded, the highest part still raised.
  fcall(FieldClass_LoadData, kBlock);
  EXPECT_EQ(game().story_reached, 1);
}

TEST_F(FieldSaveTest, ResumeBlockByTheWidthTable) {
  constexpr size_t kResume = 15196;
  FieldChara& c = field().charas[1];
  c.event_id = -2;                       // 16 bits, sign-extended
  c.image_slot = -1;                     // a byte, sign-extended
  c.slot = 1;                            // a byte, zero-extended
  c.alpha_level = 200;                   // a byte, zero-extended
  c.flags = 0x8C40;                      // 32 bits
  c.cell_x = 0x1234;                     // 16 bits
  field().chara_commands[1][0] = 0x1FF;  // only the low byte is kept
  field().chara_commands[1][31] = 145;
  field().look_index = 1;
  for (int i = 0; i < 64; ++i) field().charas[i].slot = i;
  fcall(FieldClass_SaveResumeData, kResume);
  const size_t per_chara = 70;
  EXPECT_EQ(kResume + 64 * per_chara + 64 * 32 + 1 <= 23196, true);
  EXPECT_EQ(buf_[kResume + 64 * per_chara + 64 * 32], 1) << "the look index last";

  FieldClass saved = field();
  for (int i = 0; i < 64; ++i) {
    std::memset(&field().charas[i], 0x11, sizeof(FieldChara));
    for (int k = 0; k < 32; ++k) field().chara_commands[i][k] = 0x5555;
  }
  field().look_index = 7;
  fcall(FieldClass_LoadResumeData, kResume);
  EXPECT_EQ(field().charas[1].event_id, -2);
  EXPECT_EQ(field().charas[1].image_slot, -1);
  EXPECT_EQ(field().charas[1].alpha_level, 200);
  EXPECT_EQ(field().charas[1].flags, 0x8C40u);
  EXPECT_EQ(field().charas[1].cell_x, 0x1234);
  EXPECT_EQ(field().charas[1].reserved[0], 0x11111111) << "a word of code 3 keeps its value";
  EXPECT_EQ(field().chara_commands[1][0], 0xFF) << "commands above 255 lose their high bits";
  EXPECT_EQ(field().chara_commands[1][31], 145);
  EXPECT_EQ(field().look_index, 1);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(field().charas[i].slot, i);

  // Width codes outside 0-2 and code 1/2 with an option: no bytes read or the
  // bytes skipped, the word kept.
  int32_t* w = widths();
  const int32_t keep[4] = {w[0], w[1], w[6], w[7]};
  w[0] = 7;  // EventId: not kept at all
  w[6] = 1;  // CellX with an option: skipped on reading
  w[7] = 1;
  fcall(FieldClass_SaveResumeData, kResume);
  field().charas[1].event_id = 99;
  field().charas[1].cell_x = 98;
  fcall(FieldClass_LoadResumeData, kResume);
  EXPECT_EQ(field().charas[1].event_id, 99);
  EXPECT_EQ(field().charas[1].cell_x, 98);
  EXPECT_EQ(field().charas[1].cell_y, saved.charas[1].cell_y) << "the words after it still in place";
  w[0] = keep[0], w[1] = keep[1], w[6] = keep[2], w[7] = keep[3];
}

// A damaged resume block: a chara Slot outside 0-63 becomes the record's own
// index, an ImageSlot outside -1..63 none, a command cursor or count past 32
// the list's end, a look index outside 0-63 the player's.
TEST_F(FieldSaveTest, DamagedResumeBlock) {
  constexpr size_t kResume = 15196;
  const int32_t* w = widths();
  // The byte of word `word` of chara i (the words in question are bytes).
  const auto byte_at = [&](int i, int word) {
    size_t at = kResume + static_cast<size_t>(i) * 70;
    for (int k = 0; k < word; ++k) at += w[2 * k] == 0 ? 1 : w[2 * k] == 1 ? 2 : w[2 * k] == 2 ? 4 : 0;
    return at;
  };
  struct Case {
    const char* what;
    int word;
    uint8_t stored;
    int32_t FieldChara::*field;
    int32_t resumed;
  };
  const Case cases[] = {
      {"Slot 200", 20, 200, &FieldChara::slot, 2},
      {"Slot 63", 20, 63, &FieldChara::slot, 63},
      {"ImageSlot 100", 1, 100, &FieldChara::image_slot, -1},
      {"ImageSlot -5", 1, 0xFB, &FieldChara::image_slot, -1},
      {"ImageSlot -1", 1, 0xFF, &FieldChara::image_slot, -1},
      {"ImageSlot 63", 1, 63, &FieldChara::image_slot, 63},
      {"ImageSlot 64", 1, 64, &FieldChara::image_slot, -1},
      {"cursor 200", 33, 200, &FieldChara::command_cursor, 32},
      {"cursor 32", 33, 32, &FieldChara::command_cursor, 32},
      {"cursor 5", 33, 5, &FieldChara::command_cursor, 5},
      {"count 33", 34, 33, &FieldChara::command_count, 32},
      {"count 255", 34, 255, &FieldChara::command_count, 32},
      {"count 31", 34, 31, &FieldChara::command_count, 31},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 64; ++i) field().charas[i].slot = i;
    field().look_index = 3;
    fcall(FieldClass_SaveResumeData, kResume);
    buf_[byte_at(2, c.word)] = c.stored;
    fcall(FieldClass_LoadResumeData, kResume);
    EXPECT_EQ(field().charas[2].*c.field, c.resumed) << c.what;
    EXPECT_EQ(field().look_index, 3) << c.what;
  }
  fcall(FieldClass_SaveResumeData, kResume);
  buf_[kResume + 64 * 70 + 64 * 32] = 250;
  fcall(FieldClass_LoadResumeData, kResume);
  EXPECT_EQ(field().look_index, 0);
}

}  // namespace

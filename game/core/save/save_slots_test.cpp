// The slot operations over a real save.bin: the format check at start, the
// slot summaries and party previews, swap, delete, the converted slots and
// the save text encoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/save/save_fixture.h"
#include "game/core/save/save_slots.guest.h"
#include "game/core/save/system_block.guest.h"
#include "game/engine/platform/bytearray.h"

namespace {

namespace s = save_slot;

// Holds what the slot tests share. The guest functions get plain addresses, so the records and the
// story table they read are kept in members that live as long as the test.
class SaveSlotsTest : public SaveStateTest {
 protected:
  // A guest bool is taken from the low byte of the result register alone, hence the mask here and
  // in the checks below.
  bool load_info() { return (method(GameClass_LoadSaveInfo) & 0xff) != 0; }
  // Hands one record straight to the summary reader, without going through the file. The copy is
  // stored first and its address taken afterwards, because the address must point at storage the
  // fixture owns, not at a caller's temporary.
  bool slot_info(int slot, const std::string& record) {
    records_.push_back(record);
    return (method(GameClass_LoadSaveSlotInfo_record,
                   {static_cast<uint32_t>(slot), guest_addr(records_.back().data())}) &
            0xff) != 0;
  }
  const SaveSlotSummary& summary(int slot) { return game().save_slot_summary[slot]; }
  // A used record with the given story bytes, play time and money in bag 1.
  static SlotRecordBuilder record(int8_t story, int8_t reached, uint32_t seconds) {
    SlotRecordBuilder r;
    r.u8(s::kStoryNo, static_cast<uint8_t>(story)).u8(s::kStoryReached, static_cast<uint8_t>(reached));
    // The money entries are 4 bytes each, so `kMoney + 4` is the entry of bag 1, the bag selected
    // just before. A summary showing 5000 therefore proves that the bag number was used as the
    // index.
    r.u32(s::kPlayTime, seconds).u8(s::kItemBag, 1).u32(s::kMoney + 4, 5000).u16(s::kMapName, 0x0102);
    // The values are chosen for their sign: 0xFFFE must come back as -2 and 0x8001 as a negative
    // 16-bit number, which an unsigned or widened read would miss.
    r.u16(s::kSaveFlags, 0xFFFE).u16(s::kStoryBits, 0x8001).u16(s::kGlobalFlags, 0x0002);
    // Sealing comes last because it fits the check byte to the fields set so far. A test that
    // changes a field after this gets a record with a stale check byte.
    r.seal();
    return r;
  }
  // storyCount parts; parts in `flagged` have bit 0x10 in their table entry.
  void story_parts(int32_t count, std::initializer_list<int> flagged) {
    // At least one entry is allocated even for a count of 0, so the table address is a real one
    // while `story_count` still says there are no parts.
    story_table_.assign(static_cast<size_t>(count > 0 ? count : 1), 0x01);
    for (int d : flagged) story_table_[static_cast<size_t>(d)] |= 0x10;
    game().story_count = count;
    // The game object holds the vector's raw address. Another call may move the storage, so the
    // address is stored anew each time.
    game().story_table = guest_addr(story_table_.data());
  }

  std::vector<std::string> records_;
  // Backs `game().story_table`; resizing it outside `story_parts` could leave the game object with
  // a dangling address.
  std::vector<int32_t> story_table_;
};

TEST_F(SaveSlotsTest, AFreshFileIsFormattedOnceAndThenOnlyRead) {
  SaveBuilder fresh;
  fresh.initialised(0);
  for (int r = 0; r < 16; ++r) fresh.byte(SaveBuilder::record_at(r), 0x07);  // not valid versions
  write_save(fresh.str());
  // The boot's magic, byte by byte through the block, then its flush.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(method(GameClass_Save, {static_cast<uint32_t>(i), static_cast<uint32_t>("QV00"[i])}) & 0xff, 1u);
  // The four bytes lie inside the cached block, so up to here they exist in memory only and the
  // flush below is what brings them to the file.
  EXPECT_EQ(game().system_save_dirty, 1);
  ASSERT_EQ(call(GameClass_FlushSystemSave, {game_addr()}) & 0xff, 1u);
  EXPECT_EQ(saved().substr(0, 4), "QV00");
  // Taken after the flush and before the format check, so it is the exact content a rescue copy
  // must have: the magic in place and the 0x07 versions still there.
  const std::string before_emptying = saved();
  // A stale flag is planted so that the 0 expected after loading proves the summary was rewritten,
  // not merely left untouched.
  game().save_slot_summary[4].used = 1;
  ASSERT_TRUE(load_info());
  std::string file = saved();
  for (int r = 0; r < 16; ++r) EXPECT_EQ(static_cast<uint8_t>(file[SaveBuilder::record_at(r)]), 0) << "slot " << r;
  EXPECT_EQ(summary(4).used, 0);
  // The new format byte is in the cached block only. Emptying the records goes to the file at
  // once, while byte 5 follows with the next flush.
  EXPECT_EQ(block(5), 3);
  EXPECT_EQ(game().system_save_dirty, 1);
  EXPECT_EQ(file[5], 0) << "byte 5 waits for the flush";
  bool kept = false;  // the host's checks may have kept the file at its first load already
  for (const char* name : {"save.bin.rescue.1", "save.bin.rescue.2"})
    kept = kept || (std::filesystem::exists(save_path(name)) && read_file(save_path(name)) == before_emptying);
  EXPECT_TRUE(kept) << "the slots were kept aside first";
  ASSERT_EQ(call(GameClass_FlushSystemSave, {game_addr()}) & 0xff, 1u);
  EXPECT_EQ(saved_byte(5), 3);

  // A second start: the summaries are read, nothing is written.
  const std::string formatted = saved();
  // The earlier copies are removed, so one that exists after the second start could only have been
  // made by it.
  std::filesystem::remove(save_path("save.bin.rescue.1"));
  std::filesystem::remove(save_path("save.bin.rescue.2"));
  // Forgetting the cached block stands for a restart: `InitSystemSaveBuffer` returns early while
  // this pointer is set, and the file would not be read again.
  game().system_save = 0;
  ASSERT_TRUE(load_info());
  EXPECT_EQ(saved(), formatted);
  EXPECT_EQ(game().system_save_dirty, 0);
  EXPECT_FALSE(std::filesystem::exists(save_path("save.bin.rescue.1")));

  // An all-zero file needs no copy.
  write_save(std::string(kSaveSize, '\0'));
  game().system_save = 0;
  ASSERT_TRUE(load_info());
  EXPECT_FALSE(std::filesystem::exists(save_path("save.bin.rescue.1")));
}

TEST_F(SaveSlotsTest, SummariesOfTheSlots) {
  // Parts 0 and 2 are flagged. Story 3 with reached 1 gives max 3, within the last part 4, and
  // going down from 3 the first flagged part is 2. Story 9 is first cut to 4 and also ends at 2.
  story_parts(5, {0, 2});
  SaveBuilder save;
  save.record(1, record(3, 1, 3599));
  save.record(2, record(9, 0, 60));
  save.mark(3, 2);  // neither empty nor used
  save.record(15, record(2, 2, 99));
  write_save(save);
  ASSERT_TRUE(load_info());
  EXPECT_EQ(summary(0).used, 0);
  EXPECT_EQ(summary(1).used, 1);
  EXPECT_EQ(summary(1).chapter, 2) << "the flagged part at or below 3";
  EXPECT_EQ(summary(1).play_time, 3599);
  EXPECT_EQ(summary(1).money, 5000) << "bag 1's money";
  EXPECT_EQ(summary(1).place, 0x0102);
  EXPECT_EQ(summary(1).story_byte, 1);
  EXPECT_EQ(summary(1).state_word, -2);
  EXPECT_EQ(summary(1).chapter_bits, static_cast<int16_t>(0x8001));
  EXPECT_EQ(summary(1).story_word, 2);
  EXPECT_EQ(summary(2).chapter, 2) << "9 is cut to part 4, then the flagged part 2";
  EXPECT_EQ(summary(3).used, 0);
  // A record whose check byte is wrong shows as used (the host's checks hide
  // it from the game's file loads; here the record is given directly).
  SlotRecordBuilder damaged = record(1, 1, 10);
  // Written after the seal, so the check byte no longer fits the content.
  damaged.u8(100, 1);
  EXPECT_TRUE(slot_info(4, damaged.str()));
  EXPECT_EQ(summary(4).used, 1) << "the check byte is not tested here";
  EXPECT_EQ(summary(15).used, 1);
  EXPECT_EQ(method(GameClass_IsSaveEnable) & 0xff, 1u);
  EXPECT_EQ(method(GameClass_IsSuspendData) & 0xff, 1u);
  // An unknown version is a failure, whereas the all-zero record in the next check counts as a
  // successful read of an unused slot.
  EXPECT_EQ(slot_info(3, record(0, 0, 0).u8(0, 2).str()), false) << "version 2";
  EXPECT_EQ(slot_info(3, std::string(kSaveRecordSize, '\0')), true) << "an empty slot";
  EXPECT_EQ(method(GameClass_LoadSaveSlotInfo_record, {3, 0}) & 0xff, 0u) << "no record";

  // No story parts: min(max(3, 1), -1).
  story_parts(0, {});
  // With a count of 0 the upper limit is 0 - 1 = -1, which wins over story 3. The result is no
  // valid table index, so it has to come out as it is.
  ASSERT_TRUE(slot_info(1, record(3, 1, 5).str()));
  EXPECT_EQ(summary(1).chapter, -1);
  // A bag outside 0-2 shows money 0.
  SlotRecordBuilder bad_bag = record(0, 0, 5);
  bad_bag.u8(s::kItemBag, 5);
  ASSERT_TRUE(slot_info(1, bad_bag.str()));
  EXPECT_EQ(summary(1).money, 0);

  // All slots gone: no save, no suspend record.
  for (int r = 0; r < 16; ++r) method(GameClass_DeleteSaveData, {static_cast<uint32_t>(r)});
  EXPECT_EQ(method(GameClass_IsSaveEnable) & 0xff, 0u);
  EXPECT_EQ(method(GameClass_IsSuspendData) & 0xff, 0u);
}

TEST_F(SaveSlotsTest, PartyPreviews) {
  SlotRecordBuilder r = record(0, 0, 1);
  // The record stores several party sets; the ids below go into set 2, the one selected here, so
  // reading another set would not give the expected places.
  r.u8(s::kPartySet, 2);
  // Each place tests a case: 2 and 0 are members to show, -1 is a gap that must stay a gap, 127
  // names no member, and 5 has a job that is out of range.
  const int8_t ids[8] = {2, -1, 0, 127, 5, -1, -1, -1};
  for (int k = 0; k < 8; ++k) r.party(2, k, ids[k]);
  r.member(2).name("Two").job(1).exp(300).hp_mp(20, 5);
  // 500 is meant to exceed the maximum this member has at 0 experience, so the preview has to cut
  // it.
  r.member(0).name("Zero").job(0).exp(0).hp_mp(500, 5);
  r.member(5).name("Five").job(200);  // a job outside the table
  r.seal();
  // These two values are set on the live member and not in the record, since the preview takes
  // them from there.
  game().members[2].max_hp_up2 = 11;
  game().members[2].job_flags = 1;
  ASSERT_TRUE(slot_info(7, r.str()));
  const int32_t want_ids[8] = {2, -1, 0, -1, -1, -1, -1, -1};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(game().save_slot_party_id[7][k], want_ids[k]) << "place " << k;
  // The second index is the place in the party, not the member id: member 2 stands in place 0.
  const MEMBER_STATUS& two = game().member_blocks[7][0];
  EXPECT_EQ(two.id, 2);
  EXPECT_STREQ(two.name, "Two");
  EXPECT_EQ(two.job, 1);
  EXPECT_EQ(two.max_hp_up2, 11) << "from the live member";
  EXPECT_EQ(two.job_flags, 1u);
  EXPECT_EQ(two.hp, 20);
  EXPECT_EQ(game().member_blocks[7][1].id, -1);
  EXPECT_STREQ(game().member_blocks[7][2].name, "Zero");
  EXPECT_EQ(game().member_blocks[7][2].hp, game().member_blocks[7][2].max_hp) << "500 cut to the maximum";
  EXPECT_EQ(game().member_blocks[7][3].id, -1) << "party id 127 shows as empty";
  EXPECT_EQ(game().member_blocks[7][4].id, -1) << "a member with job 200 shows as empty";
  EXPECT_STREQ(game().members[2].name, "") << "the live members are untouched";
}

TEST_F(SaveSlotsTest, SwapDeleteAndConvert) {
  SaveBuilder save;
  save.record(3, record(1, 1, 30)).record(5, record(2, 2, 50)).record(15, record(4, 4, 150));
  // A slot record is 15,196 bytes long, so offset 16,000 lies behind it, in the part that only
  // slot 15 has.
  save.byte(SaveBuilder::record_at(15) + 16000, 0x77);  // the suspend slot's field part
  write_save(save);
  // Swap and delete reread the summaries, which look at the story table, so it has to be there
  // before them.
  story_parts(5, {});
  call(GameClass_InitSystemSaveBuffer, {game_addr()});
  // Copies from before the first swap; the checks below follow these contents from slot to slot.
  const std::string r3 = saved_record(3), r5 = saved_record(5), r15 = saved_record(15);

  EXPECT_EQ(method(GameClass_SwapSaveData, {3, 3}) & 0xff, 1u);
  EXPECT_EQ(saved_record(3), r3) << "swapped with itself: its own bytes";
  EXPECT_EQ(method(GameClass_SwapSaveData, {3, 5}) & 0xff, 1u);
  EXPECT_EQ(saved_record(3), r5);
  EXPECT_EQ(saved_record(5), r3);
  EXPECT_EQ(summary(3).play_time, 50) << "summaries reread";
  EXPECT_EQ(summary(5).play_time, 30);
  // Only the slot record's length is exchanged with slot 15. What follows it there has no
  // counterpart in slot 0 and must not move.
  EXPECT_EQ(method(GameClass_SwapSaveData, {0, 15}) & 0xff, 1u);
  EXPECT_EQ(saved_record(0), r15);
  EXPECT_EQ(saved_byte(SaveBuilder::record_at(15) + 16000), 0x77) << "the field part stays";
  EXPECT_EQ(method(GameClass_SwapSaveData, {0, 16}) & 0xff, 0u);
  EXPECT_EQ(method(GameClass_SwapSaveData, {static_cast<uint32_t>(-1), 2}) & 0xff, 0u);

  const std::string before = saved();
  EXPECT_EQ(method(GameClass_DeleteSaveData, {16}) & 0xff, 0u);
  EXPECT_EQ(saved(), before) << "slot 16: nothing written";
  // Deleting clears the version byte alone. Slot 5 holds the former record 3 since the swap, which
  // is why the rest is compared with `r3`.
  EXPECT_EQ(method(GameClass_DeleteSaveData, {5}) & 0xff, 1u);
  EXPECT_EQ(saved_byte(SaveBuilder::record_at(5)), 0);
  EXPECT_EQ(saved_record(5).substr(1), r3.substr(1)) << "the other bytes stay";
  EXPECT_EQ(summary(5).used, 0);

  // The converted slots 0-14: bit 0 of byte 2 set and the check byte
  // recomputed in every record, whatever its version; the file unchanged.
  const std::string file = saved();
  call(GameClass_ConvertSaveSlots, {game_addr()});
  const bytearray c = guest_bytearray_result(ctx());
  ASSERT_NE(c.data, 0u);
  // 15 records of 15,196 bytes, packed without gaps; slot 15 is not among them.
  ASSERT_EQ(c.size, 227940);
  const auto* bytes = guest_ptr<const uint8_t>(c.data);
  for (int n = 0; n < 15; ++n) {
    const uint8_t* rec = bytes + kSaveRecordSize * n;
    std::string want = file.substr(SaveBuilder::record_at(n), kSaveRecordSize);
    want[2] = static_cast<char>(want[2] | 1);
    // Computed after the bit is set, because the check byte must fit the record as converted, not
    // as stored.
    want[kSaveCheckByte] = static_cast<char>(save_record_check_byte(reinterpret_cast<const uint8_t*>(want.data())));
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(rec), kSaveRecordSize), want) << "record " << n;
  }
  EXPECT_EQ(saved(), file);
}

TEST_F(SaveSlotsTest, SaveTextEncoding) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* text;
  };
  // The texts are Base64 with '.' in place of '=' as padding. 0xFF 0xEE splits into the 6-bit
  // values 63, 62 and 56, giving '/', '+' and '4', and one '.' fills the group of four.
  const Case cases[] = {
      {{}, ""},
      {{0x00}, "AA.."},
      {{0xFF, 0xEE}, "/+4."},
      {{0x4D, 0x61, 0x6E}, "TWFu"},
      {{0x4D, 0x61, 0x6E, 0x01}, "TWFuAQ.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char out[16];
    // Filled with a non-zero byte, so the string compare succeeds only if the function writes the
    // terminator itself.
    std::memset(out, 'z', sizeof out);
    const uint64_t end = method(GameClass_EncodeSaveText,
                                {guest_addr(c.bytes.data()), static_cast<uint32_t>(c.bytes.size()), guest_addr(out)});
    EXPECT_STREQ(out, c.text);
    EXPECT_EQ(end, guest_addr(out) + std::strlen(c.text) + 1) << "after the terminator";
  }
  char out[4] = {'z', 'z', 'z', 'z'};
  const uint8_t one = 1;
  // The length must be treated as signed: taken as unsigned, -3 would be a huge count and run far
  // past the single input byte.
  method(GameClass_EncodeSaveText, {guest_addr(&one), static_cast<uint32_t>(-3), guest_addr(out)});
  EXPECT_EQ(out[0], 0) << "a negative length writes the terminator alone";
  EXPECT_EQ(out[1], 'z');

  // The version 3 stands at index 1 and a 0 at index 0, so the answer is true with 1 as the second
  // argument and false with 0.
  uint8_t rec[8] = {0, 3, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(method(GameClass_IsSaveDataValid, {guest_addr(rec), 1}) & 0xff, 1u);
  EXPECT_EQ(method(GameClass_IsSaveDataValid, {guest_addr(rec), 0}) & 0xff, 0u);
}

}  // namespace

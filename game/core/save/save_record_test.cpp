// The slot record and its member records: written byte for byte from the
// game state, through a real save.bin and back, and refused or bounded when
// a save is damaged.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/save/member_record.guest.h"
#include "game/core/save/save_fixture.h"
#include "game/core/save/save_record.guest.h"
#include "game/core/save/save_slots.guest.h"
#include "game/core/save/suspend_record.guest.h"
#include "game/core/save/system_block.guest.h"
#include "runtime/jni.h"

namespace {

namespace s = save_slot;

// A member's distinct values, and the record bytes they give.
struct MemberValues {
  std::string name;
  uint8_t job;
  uint32_t exp;
  int32_t hp, mp;
  // The two bonuses have opposite signs, -m and 2m, so a field read back unsigned or the two
  // fields swapped would show up in the byte comparison.
  int16_t hp_up, mp_up;
  uint32_t condition;
  // The record keeps one byte of the 32-bit condition: its low eight bits, with bit 13 folded down
  // into bit 1.
  uint8_t condition_byte;
};
// Derives a member's values from its index alone, so fill_state and expected_record agree without
// sharing a table. For m = 2 the name is "Member ccc", exp 2001, hp 102, condition 0x2008 and
// condition byte 0x0A. m * 4 is at most 92, which fits the byte and leaves bit 1 clear, so a set
// bit 1 in the byte can come only from bit 13.
MemberValues member_values(int m) {
  const uint32_t condition = (m % 2 == 0 ? 0x2000u : 0u) | static_cast<uint32_t>(m * 4);
  return {"Member " + std::string(static_cast<size_t>(m % 5 + 1), static_cast<char>('a' + m)),
          static_cast<uint8_t>(m % 3),
          1000u * static_cast<uint32_t>(m) + 1,
          100 + m,
          50 + m,
          static_cast<int16_t>(-m),
          static_cast<int16_t>(2 * m),
          condition,
          static_cast<uint8_t>(condition | ((condition >> 12) & 2))};
}

// Fixture for the slot record. fill_state puts known values in the game and expected_record builds
// the matching bytes by a separate route, so a layout error shows up as a difference between them.
// The other helpers run the game's own save and load methods. A test that loads a record changes
// the state, so it calls fill_state again before it relies on these values.
class SaveRecordTest : public SaveStateTest {
 protected:
  // Distinct values in every field the record keeps.
  void fill_state() {
    GameClass& g = game();
    // Bit 0 is set on purpose: SetGameData writes 0x1235 as it stands, while a save through a slot
    // clears the bit and leaves 0x1234.
    g.save_flags = 0x1235;
    // One millisecond short of an hour. The record holds whole seconds, so this is stored as 3599
    // and loads as 3599000.
    g.play_time_ms = 3599999;
    g.money[0] = 0x01020304, g.money[1] = 0x05060708, g.money[2] = 0x090A0B0C;
    g.story_no = 5, g.story_reached = 7, g.story_loaded_no = 5;
    g.story_save_bits = 0xBEEF, g.global_flags = 0x1357;
    // The nine settings are split in the record: entries 5 to 8 go beside the minimap setting,
    // entries 0 to 4 into the separately marked settings block.
    for (int k = 0; k < 9; ++k) g.config[k] = 40 + k;
    g.minimap_setting = 55;
    // A negative counter checks the signed byte: -3 is stored as 0xFD and must come back as -3.
    g.field.run_counter[0] = -3, g.field.run_counter[1] = 9, g.field.ref_value_c = 77;
    g.item_bag = 2;
    for (int b = 0; b < 3; ++b)
      for (int i = 0; i < 640; ++i) {
        // The modulo keeps counts within 0 to 99, the range a load accepts unchanged. Bag 1, item
        // 5 gives (15 + 1) % 100 = 16.
        g.item_count[b][i] = (i * 3 + b) % 100;
        // Each fiftieth entry is the empty mark -1, the rest are ids below 640. Bag 2, entry 1
        // gives 1 + 14 = 15.
        g.item_list[b][i] = i % 50 == 0 ? -1 : (i + 7 * b) % 640;
      }
    g.party_set = 1;
    // The eighth place of each set is left empty as -1. The others are distinct ids from 0 to 22,
    // for example set 1, place 2 gives 10.
    for (int p = 0; p < 3; ++p)
      for (int k = 0; k < 8; ++k) g.party_ids[p][k] = k == 7 ? -1 : (p * 8 + k) % 24;
    g.party_entry[0] = 0xA1, g.party_entry[1] = 0xB2, g.party_entry[2] = 0xC3;
    for (int i = 0; i < 5; ++i) g.memory[i] = 11 + i;
    for (int b = 0; b < 3; ++b) {
      for (int i = 0; i < 32; ++i) g.spell_bits[b][i] = static_cast<uint8_t>(b * 32 + i + 1);
      for (int i = 0; i < 16; ++i) g.learn_ability_global[b][i] = static_cast<uint8_t>(0x80 + b * 16 + i);
    }
    // Takes three bytes in the record, lowest first: 0xDE, 0xBC, 0x0A.
    g.job_bits = 0x0ABCDE;
    for (int m = 0; m < 24; ++m) {
      MEMBER_STATUS& ms = g.members[m];
      const MemberValues v = member_values(m);
      // The whole name buffer is cleared first, because a longer name from an earlier load would
      // otherwise leave its tail behind and the copied bytes would lack a terminator.
      std::memset(ms.name, 0, sizeof ms.name);
      std::memcpy(ms.name, v.name.data(), v.name.size());
      ms.id = static_cast<int8_t>(m);
      ms.job = v.job;
      ms.battle_mark = m + 1;
      ms.exp = v.exp;
      ms.hp = v.hp, ms.mp = v.mp;
      ms.max_hp_up = v.hp_up, ms.max_mp_up = v.mp_up;
      ms.condition = v.condition;
      for (int e = 0; e < 5; ++e) ms.equip[e] = static_cast<int16_t>(m * 5 + e + 1);
      // Bit 8 lies outside the stored byte. The record is expected to hold just m, which shows
      // that the high part is dropped.
      ms.equip_lock = 0x100u | static_cast<uint32_t>(m);
      // Covers the odd slot values. The expected record names just two of the six bytes: slot 0 as
      // m + 20, and slot 3, where 0x1FF becomes 0xFF. The negative entries must not appear as
      // bytes of their own.
      const int16_t slots[6] = {static_cast<int16_t>(m + 20), -1, 0, 0x1FF, -2, 0};
      for (int k = 0; k < 6; ++k) ms.slot[k] = slots[k];
      for (int i = 0; i < 32; ++i) ms.learn_magic[i] = static_cast<uint8_t>(m + i);
      for (int i = 0; i < 16; ++i) ms.learn_ability[i] = static_cast<uint8_t>(2 * m + i);
      // Stored as one byte, so 0x100 + m is expected as m, and only for members 0 to 7.
      ms.jp = 0x100 + m;
      for (int j = 0; j < 20; ++j) {
        // Levels run from 0 to 20 and so stay within the cap of 20 on the next line; a load would
        // cut anything higher.
        ms.job_level[j] = static_cast<int8_t>((m + j) % 21);
        ms.job_level_max[j] = 20;
        ms.job_ap[j] = static_cast<uint16_t>(1000 + m * 20 + j);
      }
    }
    FieldClass& f = g.field;
    f.map_no = 321, f.current_map = 0x456;
    f.charas[0].cell_x = 12, f.charas[0].cell_y = 34, f.charas[0].mapped_dir = 3, f.charas[0].layer = 2;
    f.base_slot = 4, f.scenario_slot = 4, f.scenario_no = 5;
    for (int s = 0; s < 6; ++s) {
      for (int j = 0; j < 16; ++j) {
        // The shift binds tighter than the bitwise or, so each word spells out its array, slot and
        // index: slot 3, entry 7 of the next array is 0x04000307. A word written to the wrong
        // place can be traced back from its value.
        f.flags_f3[s][j] = 0x03000000u | s << 8 | j;
        f.flags_f4[s][j] = 0x04000000u | s << 8 | j;
      }
      f.flags_f5[s] = 0x05000000u | s;
      for (int j = 0; j < 80; ++j) f.vars_v3[s][j] = 0x30000 + s * 0x100 + j;
      // Negative on purpose, so that the sign bits of the 32-bit variables are checked as well.
      for (int j = 0; j < 8; ++j) f.vars_v5[s][j] = -(0x50000 + s * 0x100 + j);
    }
    for (int j = 0; j < 3; ++j) f.flags_f2[j] = 0x02000000u | j;
    for (int j = 0; j < 24; ++j) f.vars_v4[j] = 0x40000 + j;
    // All four low bits are set here, but the record is expected to hold 0x07, so bit 3 does not
    // survive.
    f.state_byte = 0x0F, f.timer_count = 0x11223344;
    g.teleport[0] = 0x0102, g.teleport[1] = 0x33, g.teleport[2] = 0x44, g.teleport[3] = 0x55;
  }

  // The record those values give, built field by field.
  static SlotRecordBuilder expected_record() {
    SlotRecordBuilder r;
    r.u16(s::kSaveFlags, 0x1235).u32(s::kPlayTime, 3599);
    r.u32(s::kMoney, 0x01020304).u32(s::kMoney + 4, 0x05060708).u32(s::kMoney + 8, 0x090A0B0C);
    r.u8(s::kStoryNo, 5).u8(s::kStoryReached, 7).u16(s::kStoryBits, 0xBEEF).u16(s::kGlobalFlags, 0x1357);
    // Settings 5 to 8 take four consecutive bytes; the fifth byte after them is the minimap
    // setting written on the next line.
    for (int k = 5; k < 9; ++k) r.u8(s::kConfigHigh + k - 5, 40 + k);
    r.u8(s::kConfigHigh + 4, 55).u8(s::kRefValueA, 0xFD).u8(s::kRefValueB, 9).u8(s::kItemBag, 2);
    for (int b = 0; b < 3; ++b)
      for (int i = 0; i < 640; ++i)
        r.count(b, i, static_cast<uint8_t>((i * 3 + b) % 100))
            .list(b, i, static_cast<int16_t>(i % 50 == 0 ? -1 : (i + 7 * b) % 640));
    r.u8(s::kPartySet, 1);
    for (int p = 0; p < 3; ++p)
      for (int k = 0; k < 8; ++k) r.party(p, k, static_cast<int8_t>(k == 7 ? -1 : (p * 8 + k) % 24));
    r.u8(s::kPartyEntry, 0xA1).u8(s::kPartyEntry + 1, 0xB2).u8(s::kPartyEntry + 2, 0xC3);
    for (int i = 0; i < 5; ++i) r.u8(s::kMemory + i, 11 + i);
    for (int b = 0; b < 3; ++b) {
      for (int i = 0; i < 32; ++i) r.u8(s::kLearnMagic + 32 * b + i, b * 32 + i + 1);
      for (int i = 0; i < 16; ++i) r.u8(s::kLearnAbility + 16 * b + i, 0x80 + b * 16 + i);
    }
    r.u8(s::kLearnJob, 0xDE).u8(s::kLearnJob + 1, 0xBC).u8(s::kLearnJob + 2, 0x0A);
    for (int m = 0; m < 24; ++m) {
      const MemberValues v = member_values(m);
      MemberRecordBuilder mb = r.member(m);
      mb.name(v.name).job(v.job).battle_mark(static_cast<uint8_t>(m + 1)).exp(v.exp);
      mb.hp_mp(static_cast<uint16_t>(v.hp), static_cast<uint16_t>(v.mp)).max_up(v.hp_up, v.mp_up);
      mb.condition(v.condition_byte).equip_lock(static_cast<uint8_t>(m));
      for (int e = 0; e < 5; ++e) mb.equip(e, static_cast<int16_t>(m * 5 + e + 1));
      mb.slot(0, static_cast<uint8_t>(m + 20)).slot(3, 0xFF);
      for (int i = 0; i < 32; ++i) mb.learn_magic(i, static_cast<uint8_t>(m + i));
      for (int i = 0; i < 16; ++i) mb.learn_ability(i, static_cast<uint8_t>(2 * m + i));
      // Job points, levels and ability points are stored for members 0 to 7 only. For the rest the
      // builder is left alone there, which makes any job byte written for member 8 or later a
      // mismatch.
      if (m <= 7) {
        mb.jp(static_cast<uint8_t>(m));
        for (int j = 0; j < 20; ++j)
          mb.job_level(j, static_cast<uint8_t>((m + j) % 21), 20).job_ap(j, static_cast<uint16_t>(1000 + m * 20 + j));
      }
    }
    r.position(12, 34, 3, 2);
    r.u16(s::kMapName, 321).u16(s::kMapNo, 0x456);
    // The field block: flag kinds 2 (F3 by slot), 1 (F2 once), 3 (F4), 4
    // (F5); variable kinds 2 (V3), 3 (V4 once), 4 (V5); the timer.
    size_t at = s::kFieldBlock;
    // Writes one 32-bit word and moves the running offset. The offset is captured by reference, so
    // the loops below must stay in the record's order; swapping two of them would move every later
    // field.
    auto word = [&r, &at](uint32_t v) {
      r.u32(at, v);
      at += 4;
    };
    for (int sl = 0; sl < 6; ++sl)
      for (int j = 0; j < 16; ++j) word(0x03000000u | sl << 8 | j);
    for (int j = 0; j < 3; ++j) word(0x02000000u | j);
    for (int sl = 0; sl < 6; ++sl)
      for (int j = 0; j < 16; ++j) word(0x04000000u | sl << 8 | j);
    for (int sl = 0; sl < 6; ++sl) word(0x05000000u | sl);
    for (int sl = 0; sl < 6; ++sl)
      for (int j = 0; j < 80; ++j) word(static_cast<uint32_t>(0x30000 + sl * 0x100 + j));
    for (int j = 0; j < 24; ++j) word(static_cast<uint32_t>(0x40000 + j));
    for (int sl = 0; sl < 6; ++sl)
      for (int j = 0; j < 8; ++j) word(static_cast<uint32_t>(-(0x50000 + sl * 0x100 + j)));
    // The block ends with one flag byte and an unaligned 32-bit timer. The loops wrote 96 + 3 + 96
    // + 6 + 480 + 24 + 48 = 753 words, or 3012 bytes, and these five make the 3017 checked next.
    r.u8(at, 0x07).u32(at + 1, 0x11223344);
    EXPECT_EQ(at + 5, s::kFieldBlock + 3017);
    r.dungeon(0x0102, 0x33, 0x44, 0x55);
    r.u8(s::kRefValueC, 77);
    r.settings(40, 41, 42, 43, 44);
    // 1,700,000,000 s: 2023-11-14 22:13:20 UTC.
    const uint8_t date[6] = {123, 10, 14, 22, 13, 20};
    // The year counts from 1900 and the month from 0, as in the C library's struct tm: 123 is 2023
    // and 10 is November. The comparison holds only while the game's clock reads this exact
    // second.
    for (int i = 0; i < 6; ++i) r.u8(s::kDate + i, date[i]);
    // Sealing comes last because the check byte depends on the fields; a field set afterwards
    // would make it stale.
    return r.seal();
  }

  // Runs the game's own writer on a zeroed buffer of exactly one record, so a byte the writer
  // skips reads as 0 in the comparison.
  std::vector<uint8_t> set_game_data() {
    std::vector<uint8_t> buf(kSaveRecordSize, 0);
    method(GameClass_SetGameData, {guest_addr(buf.data())});
    return buf;
  }
  // Takes the record by value and moves it into records_ before its address is taken, so the bytes
  // handed to the loader stay in memory after the call returns. Returns whether the record was
  // accepted.
  bool get_game_data(std::string record) {
    records_.push_back(std::move(record));
    // A bool result is defined in the low byte of the return register only, so the rest is masked
    // off before the test.
    return (method(GameClass_GetGameData, {guest_addr(records_.back().data())}) & 0xff) != 0;
  }
  // A negative slot goes through as its 32-bit pattern, so -1 arrives as 0xFFFFFFFF and tests the
  // range check.
  bool save_slot(int slot) { return (method(GameClass_SaveGameData, {static_cast<uint32_t>(slot)}) & 0xff) != 0; }
  bool load_slot(int slot) { return (method(GameClass_LoadGameData, {static_cast<uint32_t>(slot)}) & 0xff) != 0; }
  // The game state's bytes (members and field included), to see it unchanged.
  std::string state() const { return std::string(reinterpret_cast<const char*>(own_game_.get()), sizeof(GameClass)); }

  // Owns every record given to get_game_data until the test ends.
  std::vector<std::string> records_;
};

TEST_F(SaveRecordTest, SetGameDataWritesEveryFieldAtItsPlace) {
  fill_state();
  const std::vector<uint8_t> got = set_game_data();
  const std::string want = expected_record().str();
  ASSERT_EQ(got.size(), want.size());
  // Stops at the first differing byte and prints its offset, which is more use than a failed
  // comparison of two whole records.
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], static_cast<uint8_t>(want[i])) << "record byte " << i;
  // The places the layout names, once more by hand.
  EXPECT_EQ(got[5793], 1) << "party set";
  // A member record is 209 bytes and the job sits at its byte 48. Jobs are m % 3, so members 3 and
  // 4 give 0 and 1, and a wrong stride would be seen here even if the builder shared the mistake.
  EXPECT_EQ(got[5985 + 209 * 3 + 48], 0) << "member 3's job";
  EXPECT_EQ(got[5985 + 209 * 4 + 48], 1) << "member 4's job";
  EXPECT_EQ(got[5985 + 209 * 8 + 128], 0) << "no job block for member 8";
  EXPECT_EQ(got[15070], 44) << "setting 4 before setting 3";
  EXPECT_EQ(got[15071], 43);
  // The first byte is the record's version. DamagedRecords shows that 0 and 2 in this place are
  // refused.
  EXPECT_EQ(got[0], 3);
}

TEST_F(SaveRecordTest, ASaveTripsThroughTheFileAndBack) {
  write_save(SaveBuilder());
  fill_state();
  game().story_no = 20;  // bit 20 of the story bits is not kept
  // Reads the system block into memory first; the save below changes byte 13 of that copy, the
  // number of the last slot used.
  call(GameClass_InitSystemSaveBuffer, {game_addr()});
  ASSERT_TRUE(save_slot(6));
  // Saving marks the current story part in the bits, giving 0x10BEEF in memory. The record has
  // only 16 bits for them, so the mark for part 20 does not fit.
  EXPECT_EQ(game().story_save_bits, 0xBEEF | 1 << 20);
  EXPECT_EQ(game().save_flags, 0x1234) << "bit 0 cleared";
  EXPECT_EQ(block(13), 6);
  // The new last-slot number is held in memory and the block marked dirty; the slot save itself
  // does not write it to the file.
  EXPECT_EQ(game().system_save_dirty, 1);
  EXPECT_EQ(game().save_slot_summary[6].used, 1) << "the slot's summary reread";
  const std::string record = saved_record(6);
  EXPECT_EQ(static_cast<uint8_t>(record.back()),
            save_record_check_byte(reinterpret_cast<const uint8_t*>(record.data())));

  GameClass& g = game();
  // Everything the record keeps, changed.
  g.play_time_ms = 1, g.money[1] = 0, g.story_reached = 0, g.item_bag = 0, g.party_set = 0;
  // Each value is set to something other than what fill_state gave it, so the checks after the
  // load can pass only if the load restored it.
  g.item_count[1][5] = 0, g.item_list[2][1] = 0, g.party_ids[1][2] = 0, g.memory[3] = 0, g.job_bits = 0;
  g.config[7] = 0, g.minimap_setting = 0, g.config[0] = 0, g.field.ref_value_c = 0, g.teleport[3] = 0;
  g.field.charas[0].cell_x = 0, g.field.charas[0].layer = 0, g.field.current_map = 0, g.field.map_no = 0;
  g.field.flags_f4[3][7] = 0, g.field.vars_v4[5] = 0, g.field.timer_count = 0, g.field.state_byte = 0;
  std::memset(g.members[2].name, 0, 48);
  g.members[2].exp = 0, g.members[5].job_ap[4] = 0, g.members[9].equip[2] = 0;

  ASSERT_TRUE(load_slot(6));
  EXPECT_EQ(g.play_time_ms, 3599000) << "whole seconds";
  EXPECT_EQ(g.money[1], 0x05060708);
  EXPECT_EQ(g.story_reached, 20) << "raised to the saved story part, never lowered";
  EXPECT_EQ(g.field.scenario_no, 20) << "the saved story part";
  // The stored half-word comes back sign-extended: 0xBEEF as int16_t is -16657, which is
  // 0xFFFFBEEF in 32 bits.
  EXPECT_EQ(g.story_save_bits, static_cast<int16_t>(0xBEEF)) << "story part 20's bit lost";
  EXPECT_EQ(g.save_flags, 0x1234);
  EXPECT_EQ(g.global_flags, 0x1357);
  EXPECT_EQ(g.item_bag, 2);
  // The record does not hold these two addresses. The load derives them from the restored bag
  // number, so with bag 2 they must point at that bag's arrays.
  EXPECT_EQ(g.bag_counts, at(g.item_count[2][0]));
  EXPECT_EQ(g.bag_order, at(g.item_list[2][0]));
  EXPECT_EQ(g.item_count[1][5], 16);
  EXPECT_EQ(g.item_list[2][1], 15);
  EXPECT_EQ(g.item_list[0][50], -1) << "0xFFFF as -1";
  EXPECT_EQ(g.party_set, 1);
  EXPECT_EQ(g.party_ids[1][2], 10);
  EXPECT_EQ(g.party_ids[2][7], -1) << "0xFF as -1";
  EXPECT_EQ(g.memory[3], 14);
  EXPECT_EQ(g.job_bits, 0x0ABCDEu);
  // Setting 7 and setting 0 come from different parts of the record, so both parts are checked.
  EXPECT_EQ(g.config[7], 47);
  EXPECT_EQ(g.minimap_setting, 55u);
  EXPECT_EQ(g.config[0], 40);
  EXPECT_EQ(g.field.run_counter[0], -3);
  EXPECT_EQ(g.field.ref_value_c, 77);
  EXPECT_EQ(g.teleport[3], 0x55);
  EXPECT_EQ(g.field.map_no, 321);
  EXPECT_EQ(g.field.current_map, 0x456);
  EXPECT_EQ(g.field.charas[0].cell_x, 12) << "the player's place";
  EXPECT_EQ(g.field.charas[0].cell_y, 34);
  EXPECT_EQ(g.field.charas[0].mapped_dir, 3);
  EXPECT_EQ(g.field.charas[0].layer, 2);
  EXPECT_EQ(g.field.flags_f4[3][7], 0x04000307u);
  EXPECT_EQ(g.field.vars_v4[5], 0x40005);
  EXPECT_EQ(g.field.scenario_slot, g.field.base_slot) << "the current slot again";
  EXPECT_EQ(g.field.timer_count, 0x11223344);
  EXPECT_EQ(g.field.state_byte, 0x07) << "bits 0 and 3 of the timer flags as 1 and 0";
  EXPECT_STREQ(g.members[2].name, member_values(2).name.c_str());
  EXPECT_EQ(g.members[2].exp, 2001u);
  // 1000 + 5 * 20 + 4 = 1104, from member 5, inside the range that has a job block.
  EXPECT_EQ(g.members[5].job_ap[4], 1104);
  // 9 * 5 + 2 + 1 = 48. Equipment is stored for all members, including those past 7 that have no
  // job block.
  EXPECT_EQ(g.members[9].equip[2], 48);
  EXPECT_EQ(block(13), 6);
}

// Member records through a slot: the edge cases of the kept fields.
TEST_F(SaveRecordTest, MemberRecordsKeepWhatCannotBeRecomputed) {
  fill_state();
  MEMBER_STATUS& a = game().members[0];  // job 0: 6 slots
  a.condition = 0x2000;                  // bit 13 saves as bit 1
  a.hp = 9999;                           // above the recomputed maximum
  a.exp = 260;                           // level 3 (index 2): HP 300
  MEMBER_STATUS& b = game().members[1];  // job 1: 3 slots
  b.condition = 0x0002;                  // bit 1 alone loads as bit 13
  b.hp = 7;
  const std::vector<uint8_t> rec = set_game_data();
  // Bit 13 of one member and bit 1 of the other fall on the same stored bit, so the record can't
  // tell them apart and a load turns both into bit 13.
  EXPECT_EQ(rec[5985 + 62], 0x02);
  EXPECT_EQ(rec[5985 + 209 + 62], 0x02);

  std::string record(rec.begin(), rec.end());
  // Member 1's abilities: 10 (size 2) at 0, then 11 (size 3) at 1 does not
  // fit the 3 slots; 12 (size 1) at 2. Member 0: 10 at 0 then 12 at 1
  // overlaps and removes it whole.
  const size_t m0 = 5985, m1 = 5985 + 209;
  // These replace the six ability bytes at offset 74 of each member record. The load places them
  // in order, so what ends up in the slots depends on the sizes and on the order.
  const uint8_t a_slots[6] = {10, 12, 0, 0, 0, 0}, b_slots[6] = {10, 11, 12, 0, 0, 0};
  for (int k = 0; k < 6; ++k) record[m0 + 74 + k] = static_cast<char>(a_slots[k]);
  for (int k = 0; k < 6; ++k) record[m1 + 74 + k] = static_cast<char>(b_slots[k]);
  // Members 8 and up keep the job data they have.
  game().members[9].job_level[3] = 17;
  game().members[9].job_ap[3] = 4242;
  record[5985 + 209 * 9 + 129 + 3] = 5;  // not read: no job block past member 7
  // The edits above made the check byte stale; without a new one the record would be refused
  // before any of them was looked at.
  record[kSaveCheckByte] = static_cast<char>(save_record_check_byte(reinterpret_cast<const uint8_t*>(record.data())));
  // Cleared so that the 0x2000 seen after the load can come only from the record.
  a.condition = b.condition = 0;
  ASSERT_TRUE(get_game_data(record));

  EXPECT_EQ(a.condition, 0x2000u) << "bit 13 back, bit 1 clear";
  EXPECT_EQ(b.condition, 0x2000u);
  EXPECT_EQ(a.max_hp, 300);
  // The maximum is recomputed from exp before the stored HP is applied: 9999 is cut to 300, while
  // the other member's 7 lies below its maximum and is kept.
  EXPECT_EQ(a.hp, 300) << "cut to the maximum";
  EXPECT_EQ(b.hp, 7);
  EXPECT_EQ(a.slot[0], 0) << "10 was removed by 12's placement";
  EXPECT_EQ(a.slot[1], 12);
  EXPECT_EQ(a.slot[2], 0);
  EXPECT_EQ(b.slot_count, 3);
  EXPECT_EQ(b.slot[0], 10);
  // Ability 10 has size 2, so it fills slots 0 and 1, and its second slot holds -1.
  EXPECT_EQ(b.slot[1], -1);
  EXPECT_EQ(b.slot[2], 12) << "11 did not fit, 12 did";
  EXPECT_EQ(game().members[9].job_level[3], 17);
  EXPECT_EQ(game().members[9].job_ap[3], 4242);
}

// Damaged or foreign records: refused with the state unchanged, or applied
// with their values bounded; never a read outside (run under ASan).
TEST_F(SaveRecordTest, DamagedRecords) {
  fill_state();
  // An untouched record that each case copies, so the damage of one case does not reach the next.
  const std::vector<uint8_t> good = set_game_data();
  struct Case {
    const char* name;
    size_t at;
    int value;  // -1: the byte plus one
    // With seal set, the check byte is recomputed after the damage, so the record gets past that
    // check and is judged by the damaged field itself.
    bool seal;
    bool accepted;
  };
  // Indexes that would choose a set, bag, job or party member are refused with the whole record.
  // Quantities and ability ids are accepted and bounded. The offsets use 209 bytes per member, so
  // 209 * 23 is the last one.
  const Case cases[] = {
      {"wrong check byte", 100, -1, false, false},
      {"version 0", 0, 0, true, false},
      {"version 2", 0, 2, true, false},
      {"hidden by the host (0xFE)", 0, 0xFE, true, false},
      {"party id 127", s::kPartyIds + 3, 127, true, false},
      {"party id -2", s::kPartyIds + 9, 0xFE, true, false},
      {"party set 7", s::kPartySet, 7, true, false},
      {"item bag 5", s::kItemBag, 5, true, false},
      {"job 200", s::kMembers + 209 * 6 + 48, 200, true, false},
      {"job 3 (one past the table)", s::kMembers + 209 * 23 + 48, 3, true, false},
      {"name length 255", s::kMembers + 209 * 4, 255, true, true},
      {"job level 99", s::kMembers + 209 * 2 + 129 + 5, 99, true, true},
      {"job level cap 99", s::kMembers + 209 * 2 + 149 + 6, 99, true, true},
      {"item count 250", s::kBags + 7, 250, true, true},
      {"ability 200 beyond the table", s::kMembers + 209 * 3 + 74 + 2, 200, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An accepted case before this one has changed the state, so every case starts from the same
    // values.
    fill_state();
    std::string record(good.begin(), good.end());
    // Adding one makes the byte differ whatever it held, which a fixed value could not promise.
    record[c.at] = static_cast<char>(c.value < 0 ? good[c.at] + 1 : c.value);
    if (c.seal)
      record[kSaveCheckByte] =
          static_cast<char>(save_record_check_byte(reinterpret_cast<const uint8_t*>(record.data())));
    // Taken after the refill and directly before the load, so a difference can come only from the
    // load. It covers the whole game object, which shows that a refused record was checked before
    // anything was applied.
    const std::string before = state();
    EXPECT_EQ(get_game_data(record), c.accepted);
    if (!c.accepted) {
      EXPECT_TRUE(state() == before) << "the state is unchanged";
    }
  }
  // The bounded values of the accepted cases.
  auto applied = [&](size_t at, int value) {
    fill_state();
    std::string record(good.begin(), good.end());
    record[at] = static_cast<char>(value);
    record[kSaveCheckByte] = static_cast<char>(save_record_check_byte(reinterpret_cast<const uint8_t*>(record.data())));
    EXPECT_TRUE(get_game_data(record));
  };
  {
    // The length byte claims 255 characters and all the text is filled, so the copy has to stop by
    // itself at the 48-byte name buffer.
    fill_state();
    std::string record(good.begin(), good.end());
    record[s::kMembers + 209 * 4] = static_cast<char>(255);
    for (size_t i = 1; i <= 48; ++i) record[s::kMembers + 209 * 4 + i] = 'x';
    // The fill above also covered offset 48, the job. An 'x' there is 120, beyond the three jobs,
    // and the record would be refused before the name was tested.
    record[s::kMembers + 209 * 4 + 48] = 1;  // the job byte after the name
    record[kSaveCheckByte] = static_cast<char>(save_record_check_byte(reinterpret_cast<const uint8_t*>(record.data())));
    ASSERT_TRUE(get_game_data(record));
    EXPECT_EQ(std::string(game().members[4].name), std::string(47, 'x')) << "47 bytes and the terminator";
  }
  applied(s::kMembers + 209 * 2 + 129 + 5, 99);
  // 99 is cut to 20, the highest job level; the cap below and the item count, cut from 250 to 99,
  // are bounded the same way.
  EXPECT_EQ(game().members[2].job_level[5], 20);
  applied(s::kMembers + 209 * 2 + 149 + 6, 99);
  EXPECT_EQ(game().members[2].job_level_max[6], 20);
  applied(s::kBags + 7, 250);
  EXPECT_EQ(game().item_count[0][7], 99);
  applied(s::kMembers + 209 * 3 + 74, 200);
  EXPECT_EQ(game().members[3].slot[0], 0) << "not placed";
  // Item id 0x7FFF in a list and in the equipment: 0.
  fill_state();
  std::string record(good.begin(), good.end());
  // An item list follows its bag's 640 count bytes with two bytes per entry, so entry 9 is at 640
  // + 18. The pair reads 0x7FFF with the high byte first.
  record[s::kBags + 640 + 2 * 9] = 0x7F, record[s::kBags + 640 + 2 * 9 + 1] = static_cast<char>(0xFF);
  record[s::kMembers + 209 * 5 + 63 + 2] = 0x7F, record[s::kMembers + 209 * 5 + 63 + 3] = static_cast<char>(0xFF);
  record[kSaveCheckByte] = static_cast<char>(save_record_check_byte(reinterpret_cast<const uint8_t*>(record.data())));
  ASSERT_TRUE(get_game_data(record));
  EXPECT_EQ(game().item_list[0][9], 0);
  EXPECT_EQ(game().members[5].equip[1], 0);
}

// Whole save files of the wrong size or content through the slot loads.
TEST_F(SaveRecordTest, DamagedFiles) {
  fill_state();
  const std::vector<uint8_t> rec = set_game_data();
  SlotRecordBuilder slot;
  // Swaps the builder's bytes for the record the game wrote, so the file holds a real slot.
  slot.str().assign(rec.begin(), rec.end());
  struct Case {
    const char* name;
    size_t length;
    bool loads;
  };
  // A short file still loads if the requested slot is complete: one byte missing at the end does
  // no harm, while a cut 100 bytes into slot 2 does.
  const Case cases[] = {
      {"a whole file", kSaveSize, true},
      {"259,999 bytes", 259999, true},
      {"cut inside slot 2", SaveBuilder::record_at(2) + 100, false},
      {"128 bytes", 128, false},
      {"0 bytes", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_save(SaveBuilder().record(2, slot).length(c.length));
    fill_state();
    // fill_state gives the same money as the record, so a different value is needed to tell a real
    // load from none.
    game().money[0] = 5;
    EXPECT_EQ(load_slot(2), c.loads);
    EXPECT_EQ(game().money[0], c.loads ? 0x01020304 : 5);
  }
}

TEST_F(SaveRecordTest, SettingsOnlyWhenMarked) {
  fill_state();
  std::vector<uint8_t> rec = set_game_data();
  // A zero mark says that the record carries no settings block; the load must then leave settings
  // 0 to 4 as they are.
  rec[s::kSettingsMark] = 0;
  std::string record(rec.begin(), rec.end());
  record[kSaveCheckByte] = static_cast<char>(save_record_check_byte(reinterpret_cast<const uint8_t*>(record.data())));
  // 90 to 94 differ from the 40 to 44 still present in the record, so applying them despite the
  // mark would be noticed.
  for (int k = 0; k < 5; ++k) game().config[k] = 90 + k;
  ASSERT_TRUE(get_game_data(record));
  for (int k = 0; k < 5; ++k) EXPECT_EQ(game().config[k], 90 + k);
  EXPECT_EQ(game().config[5], 45) << "the others apply";
}

TEST_F(SaveRecordTest, SlotSavesAndByte13) {
  // Byte 13 of the file starts at 3, which separates the three cases below: a slot that is not
  // recorded, the same slot again, and a new one.
  write_save(SaveBuilder().last_slot(3));
  fill_state();
  call(GameClass_InitSystemSaveBuffer, {game_addr()});
  ASSERT_TRUE(save_slot(15));
  EXPECT_EQ(block(13), 3) << "the suspend slot is not recorded";
  EXPECT_EQ(game().system_save_dirty, 0);
  // Saving to the slot already recorded must not mark the block dirty, since that would cause a
  // needless write.
  ASSERT_TRUE(save_slot(3));
  EXPECT_EQ(game().system_save_dirty, 0) << "already 3";
  ASSERT_TRUE(save_slot(14));
  EXPECT_EQ(block(13), 14);
  EXPECT_EQ(game().system_save_dirty, 1);
  EXPECT_EQ(saved_byte(13), 3) << "byte 13 waits for the flush";
  // Slot numbers are checked at both ends: 16 is one past the suspend slot and -1 lies below the
  // first.
  EXPECT_FALSE(save_slot(16));
  EXPECT_FALSE(load_slot(-1));
  // The slot is written whole, the file keeps its size and its other bytes.
  const std::string before = saved();
  fill_state();
  // Makes the new slot 0 record differ from anything stored before, so the comparison at the end
  // shows that it was written.
  game().money[0] = 99;
  ASSERT_TRUE(save_slot(0));
  const std::string after = saved();
  ASSERT_EQ(after.size(), kSaveSize);
  // Compares everything after slot 0, then everything before it; together they prove that no byte
  // outside the slot moved.
  EXPECT_EQ(after.substr(SaveBuilder::record_at(1)), before.substr(SaveBuilder::record_at(1)));
  EXPECT_EQ(after.substr(0, SaveBuilder::record_at(0)), before.substr(0, SaveBuilder::record_at(0)));
  EXPECT_NE(saved_record(0), before.substr(SaveBuilder::record_at(0), kSaveRecordSize));
  EXPECT_FALSE(std::filesystem::exists(save_path("save.bin.tmp")));
}

// A slot write goes through the safe writes: stopped before the temporary
// replaces the file, it leaves save.bin as it was.
TEST_F(SaveRecordTest, ASlotWriteStoppedBeforeTheRenameLeavesTheSave) {
  // In this style the child starts the test program afresh and runs this test from its beginning
  // up to the EXPECT_EXIT. It therefore makes its own save folder and needs the parent's path from
  // the environment.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  write_save(SaveBuilder().last_slot(3));
  const std::string before = saved();
  // The child runs the test again in a folder of its own: it writes this
  // one's save.
  setenv("SAVE_RECORD_TEST_SAVES", saves_.c_str(), 0);
  // The child points the save paths at the parent's folder, asks to be killed before the rename
  // and then saves. If the save returned normally there would be no SIGKILL and the check would
  // fail.
  EXPECT_EXIT(
      {
        java_paths_set(std::getenv("SAVE_RECORD_TEST_SAVES"), storage_.c_str(), (root_ / "raw").c_str());
        call(SetSaveDirectory);
        setenv("TRX_SAVE_KILL_BEFORE_RENAME", "1", 1);
        fill_state();
        save_slot(4);
      },
      testing::KilledBySignal(SIGKILL), "");
  // The variable is set without overwriting, so one left behind would send a later run in this
  // process to an old folder.
  unsetenv("SAVE_RECORD_TEST_SAVES");
  EXPECT_EQ(saved(), before);
  EXPECT_EQ(read_file(save_path("save.bin.tmp")).size(), kSaveSize) << "the whole temporary, not moved";
}

TEST_F(SaveRecordTest, SuspendRecord) {
  write_save(SaveBuilder().last_slot(2));
  fill_state();
  call(GameClass_InitSystemSaveBuffer, {game_addr()});
  game().field.charas[5].cell_x = 77;
  game().field.charas[5].slot = 5;
  // More than a byte, to show what the suspend record keeps of a command: 0x1AB comes back as
  // 0xAB.
  game().field.chara_commands[5][3] = 0x1AB;
  game().field.look_index = 5;
  ASSERT_EQ(method(GameClass_SaveSuspendData) & 0xff, 1u);
  EXPECT_EQ(block(13), 2) << "not the suspend slot";
  const std::string file = saved();
  const auto* suspend = reinterpret_cast<const uint8_t*>(file.data() + kSaveSuspendAt);
  // The suspend record begins with an ordinary slot record that has its own check byte, followed
  // by the field part; the second check byte is compared on the next line.
  EXPECT_TRUE(save_record_valid(suspend));
  EXPECT_EQ(suspend[kSaveSuspendCheckByte], save_suspend_check_byte(suspend));
  // The bytes after the suspend record are still zero. The lengths match only if that record ends
  // at byte 251265.
  EXPECT_EQ(file.substr(kSaveSuspendAt + kSaveSuspendSize), std::string(kSaveSize - 251265, '\0'));

  struct Case {
    const char* name;
    size_t at;  // in the suspend record
    bool loads;
  };
  // The slot part's check decides whether the record loads. A change in the field part, or in the
  // suspend check byte itself, does not stop it.
  const Case cases[] = {
      {"as written", 0, true},
      {"a changed field part", kSaveRecordSize + 40, true},
      {"a changed suspend check byte", kSaveSuspendCheckByte, true},
      {"a changed slot part", 5000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string changed = file;
    // Exclusive or with a nonzero value changes the byte whatever it was. Offset 0 stands for no
    // change, so the first byte can't be a damage case here.
    if (c.at != 0) changed[kSaveSuspendAt + c.at] = static_cast<char>(changed[kSaveSuspendAt + c.at] ^ 0x5A);
    write_save(changed);
    // Cleared after each file is written, so values found later must come from this load, and a
    // refused one must leave the zeros.
    game().field.charas[5].cell_x = 0;
    game().field.chara_commands[5][3] = 0;
    game().field.look_index = 0;
    EXPECT_EQ(method(GameClass_LoadSuspendData) & 0xff, c.loads ? 1u : 0u);
    if (c.at == 0) {
      EXPECT_EQ(game().field.charas[5].cell_x, 77);
      EXPECT_EQ(game().field.chara_commands[5][3], 0xAB) << "the low byte only";
      EXPECT_EQ(game().field.look_index, 5);
    }
    if (!c.loads) {
      EXPECT_EQ(game().field.charas[5].cell_x, 0) << "nothing applied";
    }
  }
}

}  // namespace

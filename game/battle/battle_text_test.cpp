// The battle's shared small operations: bounded formatting, 24-bit and
// two-level offset reads (tables that end early, tracked blocks), the tap
// wait, the schedule state and the battle's outcome.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/battle/battle_images.guest.h"
#include "game/battle/battle_text.guest.h"
#include "support/battle_fixture.h"

namespace {

// Calls the battle's small operations one by one on a fixture battle and compares what they return
// and the fields they leave. The read tests build byte blocks by hand, and the two-level reads run
// over both tracked and untracked memory, since only a tracked block has a known end. The state
// tests first fill fields with values the call must change or keep, so a call that does nothing
// cannot pass.
class BattleTextTest : public BattleEffectTest {
 protected:
  // Big-endian words.
  static std::vector<uint8_t> be(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> b;
    for (uint32_t v : words)
      for (int k = 3; k >= 0; --k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
    return b;
  }
  // The cast back to int32_t lets the -1 of a failed lookup compare as a signed number.
  int32_t index_offset(uint64_t buf, int32_t n, int32_t m) {
    return static_cast<int32_t>(call(BattleClass_GetBuffIndexOffset, {self(), buf, w(n), w(m)}));
  }
};

TEST_F(BattleTextTest, FormatToBufferNeverPassesItsSize) {
  std::vector<char> out(16, 'x');
  struct Case {
    int32_t size;
    std::string text;  // what the buffer then starts with
    // The length is that of the whole text, not of the part that fitted: size 8 holds "img/12_"
    // and the terminator, yet still answers 10.
    int32_t length;
  } cases[] = {{16, "img/12_345", 10}, {8, "img/12_", 10}, {1, "", 10}, {0, "xxxx", 10}, {-4, "xxxx", 10}};
  for (const Case& c : cases) {
    std::fill(out.begin(), out.end(), 'x');
    const int32_t n = static_cast<int32_t>(
        call(BattleFormatToBuffer, {guest_addr(out.data()), w(c.size), text("img/%d_%d"), 12, 345}));
    EXPECT_EQ(n, c.length) << c.size;
    EXPECT_EQ(std::string(out.data(), c.text.size()), c.text) << c.size;
    if (c.size > 0) {
      EXPECT_EQ(out[c.text.size()], '\0') << c.size;
    }
    // From the size onward no byte may change; with a size of 0 or below this covers the whole
    // buffer, so not even a terminator is written.
    for (size_t k = c.size > 0 ? static_cast<size_t>(c.size) : 0; k < out.size(); ++k)
      EXPECT_EQ(out[k], 'x') << c.size << " at " << k;
  }
}

TEST_F(BattleTextTest, ThreeByteValues) {
  const std::vector<uint8_t> b{0xff, 0x01, 0x02, 0x03, 0xfe};
  EXPECT_EQ(call(BattleClass_GetBuffToInt3, {self(), guest_addr(b.data()), 1}), 0x010203u);
  EXPECT_EQ(call(BattleClass_GetBuffToInt3, {self(), guest_addr(b.data()), 2}), 0x0203feu);
  // A negative offset reads before the address given: 3 - 3 lands on byte 0, giving ff 01 02.
  EXPECT_EQ(call(BattleClass_GetBuffToInt3, {self(), guest_addr(b.data()) + 3, w(-3)}), 0xff0102u);
}

TEST_F(BattleTextTest, TwoLevelOffsets) {
  // Entries 0 and 1 (three slots, the last the end); entry 0's sub-block at
  // 12 has one sub-entry, entry 1's at 20 two (the first word of each table
  // is its entry 0's offset).
  const std::vector<uint8_t> block = be({12, 20, 36, /*12*/ 8, 100, /*20*/ 12, 200, 300, 0});
  // Entry (1, 0) reads 20 at byte 4, then 12 at byte 20, and answers 20 + 12 = 32. Entry (1, 1)
  // answers 20 + 200 = 220, past the 36 bytes even when tracked: the bounds cover the table reads,
  // not the offset returned.
  const uint64_t loose = untracked(block), kept = tracked(block);
  struct Case {
    int32_t n, m, result;
  } cases[] = {{0, 0, 20}, {1, 0, 32}, {1, 1, 220}, {0, 1, -1}, {1, 2, -1}, {2, 0, -1}, {-1, 0, -1}, {0, -1, -1}};
  for (uint64_t buf : {loose, kept})
    for (const Case& c : cases) EXPECT_EQ(index_offset(buf, c.n, c.m), c.result) << c.n << ", " << c.m;
  // A first offset of 8: two slots, one usable entry.
  const uint64_t two = tracked(be({8, 12, 8, 50}));
  EXPECT_EQ(index_offset(two, 0, 0), 16);
  EXPECT_EQ(index_offset(two, 1, 0), -1);
  // In a tracked block, offsets leading outside it answer -1.
  const uint64_t far = tracked(be({12, 4000, 36}));
  EXPECT_EQ(index_offset(far, 1, 0), -1);
  EXPECT_EQ(index_offset(untracked(be({12, 4000, 36, 8})), 0, 0), 20);
  const uint64_t wide = tracked(be({8, 8, 0x100}));  // a sub-table claiming 63 entries
  EXPECT_EQ(index_offset(wide, 0, 0), 0x108);
  // Slot 40 lies at 8 + 4 x 40 = 168, outside the 12-byte block, so the claimed count alone does
  // not admit it.
  EXPECT_EQ(index_offset(wide, 0, 40), -1);
}

TEST_F(BattleTextTest, TapWaitAndScheduleState) {
  // A bit set beforehand shows that the call adds bit 0x1 and keeps the rest: 0x40 becomes 0x41.
  battle().wait_flags = 0x40;
  call(BattleClass_SetBtlTapWait, {self(), 0x01000002u, 15});
  EXPECT_EQ(battle().tap_wait, 1);
  int32_t words[2];
  std::memcpy(words, battle().tap_wait_param, sizeof words);
  EXPECT_EQ(words[0], 0x01000002);
  EXPECT_EQ(words[1], 15);
  EXPECT_EQ(battle().tap_wait_param[3], 1);  // the options byte
  EXPECT_EQ(battle().wait_flags, 0x41u);
  // The nines show that words 1 to 3 are cleared. The victory keeps its step, member index and
  // learned position there, so a new state begins at step 0.
  for (int32_t& s : battle().schedule) s = 9;
  call(BattleClass_SetScaduleState, {self(), 2});
  EXPECT_EQ(battle().schedule[0], 2);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(battle().schedule[k], 0);
}

TEST_F(BattleTextTest, BattleResult) {
  struct Battler {
    int index, side;
    uint32_t status0;
    bool in_use;
  };
  // A fallen side outranks the escape bit: 0x400 with no enemy left still gives 0x100, and with
  // both sides down the defeat wins. Only the low status byte counts, down from 0x40 up, so 0x13f
  // (low byte 0x3f) still stands.
  struct Case {
    const char* name;
    std::vector<Battler> battlers;
    uint32_t state_flags;
    int32_t result;
  } cases[] = {
      {"both sides standing", {{0, 0, 0, true}, {5, 1, 0, true}}, 0, 0},
      {"both sides standing, escaped", {{0, 0, 0, true}, {5, 1, 0, true}}, 0x401, 0x400},
      {"no enemy left", {{0, 0, 0, true}, {5, 1, 64, true}}, 0x400, 0x100},
      {"the player fallen", {{0, 0, 0xc0, true}, {5, 1, 0, true}}, 0, 0x200},
      {"nobody left: defeat", {{0, 0, 64, true}, {5, 1, 64, true}}, 0, 0x200},
      {"a player not in use", {{0, 0, 0, false}, {5, 1, 0, true}}, 0, 0x200},
      {"status above the low byte", {{0, 0, 0x100, true}, {5, 1, 0x13f, true}}, 0, 0},
      {"an enemy counted by side", {{0, 0, 0, true}, {1, 1, 0, true}}, 0, 0},
  };
  for (const Case& c : cases) {
    // Battlers persist between cases, so each one is cleared before the case places its own.
    for (BTLACT& a : battle().act) {
      a.in_use = 0;
      a.side = 0;
      a.status[0] = 0;
    }
    for (const Battler& b : c.battlers) {
      act(b.index).in_use = b.in_use ? 1 : 0;
      act(b.index).side = b.side;
      act(b.index).status[0] = b.status0;
    }
    battle().state_flags = c.state_flags;
    EXPECT_EQ(static_cast<int32_t>(call(BattleClass_GetBattleResult, {self()})), c.result) << c.name;
  }
}

TEST_F(BattleTextTest, NamedBattleImages) {
  serve({"btl/bg03_11", "btl/img01_02_03"});
  // Non-zero elements show that loading a background resets them.
  battle().field_element[0] = 5;
  battle().field_element[1] = 6;
  battle().field_element[2] = 7;
  // Only the low byte of the result is the yes or no; the numbers are padded to two digits in the
  // name, 3 and 11 giving "bg03_11".
  EXPECT_EQ(call(BattleClass_ReadBtlBgImage, {self(), 3, 11}) & 0xff, 1u);
  EXPECT_EQ(loaded_name(12), "btl/bg03_11");
  for (int32_t v : battle().field_element) EXPECT_EQ(v, 0);
  EXPECT_EQ(call(BattleClass_ReadBattleICPImage, {self(), 1, 2, 3, 30}) & 0xff, 1u);
  EXPECT_EQ(loaded_name(30), "btl/img01_02_03");
}

}  // namespace

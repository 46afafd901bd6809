// The field parameters built from the field magic in force, and the commit
// of the shown results: order, cleared hit words, kept status bits, the
// action serial and the wait flag.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle/battle_results.guest.h"
#include "game/battle/battler_timers_fixture.h"

namespace {

constexpr uint32_t kFieldMagicOn = 0x200000;

// Adds a small magic table to the battler fixture, so that a test can describe a field magic, give
// it to a battler and run either entry point.
class BattleResultsTest : public BattlerTimersTest {
 protected:
  void SetUp() override {
    BattlerTimersTest::SetUp();
    // Eight records, ids 0 to 7, so id 99 in the cases below has no record. The vector must not
    // grow after its address has been handed to the game.
    magic_.assign(8, MGC_DATA{});
    game().mgc_table = guest_addr(magic_.data());
    game().magic_count = static_cast<int32_t>(magic_.size());
    for (int32_t& e : battle().acting) e = -1;
  }
  // Magic m as a field magic: parameter bits, value, value for parameters 1
  // and 2, sign kind, reference target, flags.
  void field_magic(int m, int16_t bits, int16_t value, int16_t value2, int16_t sign, uint16_t target, uint16_t flags) {
    // The indices mirror the places from which the code under test reads its modifier; param8
    // carries the flag for the second kind.
    MGC_DATA& r = magic_[static_cast<size_t>(m)];
    r.value[6] = static_cast<uint16_t>(bits);
    r.value[4] = static_cast<uint16_t>(value);
    r.value[5] = static_cast<uint16_t>(value2);
    r.value[1] = static_cast<uint16_t>(sign);
    r.value[2] = target;
    r.param8 = flags;
  }
  // Battler i sustains field magic m.
  void sustains(int i, int32_t m) {
    battler(i);
    act(i).status[1] |= kFieldMagicOn;
    at(i, kBtlFieldMagicId) = m;
  }
  int32_t& alt_field(int side, int k) { return reinterpret_cast<int32_t*>(battle().field_param2)[6 * side + k]; }
  void calc() { call(BattleClass_CalcBattleFieldParam, {self()}); }
  // The returned bool occupies the low byte of the result register, hence the mask.
  bool reflect() { return (call(BattleClass_ReflectionDamage, {self()}) & 0xff) != 0; }

  std::vector<MGC_DATA> magic_;
};

struct FieldCase {
  std::string what;
  std::vector<std::array<int32_t, 2>> sustained;  // battler, magic
  int side, param;
  int32_t want;
};

// Each case names the one table entry that should be filled. Battlers 0 to 2 stand for side 0 and
// battlers 6 and 7 for side 1, so the expected side shows whether the target was resolved
// correctly.
TEST_F(BattleResultsTest, TheStrongestFieldMagicOfEachParameterWins) {
  field_magic(0, 0x1, 20, 0, 0, 0, 0);      // +20 on parameter 0
  field_magic(1, 0x1, 50, 0, 0, 0, 0);      // +50
  field_magic(2, 0x1, 50, 0, 1, 0, 0);      // -50
  field_magic(3, 0x2, 30, 70, 0, 0, 0);     // parameter 1 takes the second value
  field_magic(4, 0x4, 25, 0, 0, 2, 0);      // the other side's parameter 2
  field_magic(5, 0x4, 25, -9, 1, 0, 0);     // a second value of 0 or less: the value
  field_magic(6, 0x8, 10, 0, 0, 0, 0x800);  // the second kind, added in
  field_magic(7, 0x8, 40, 0, 0, 0, 0);
  const std::vector<FieldCase> cases = {
      {"the larger after the smaller", {{0, 0}, {1, 1}}, 0, 0, 50},
      {"the larger before the smaller", {{0, 1}, {1, 0}}, 0, 0, 50},
      {"equal magnitudes keep the first", {{0, 2}, {1, 1}}, 0, 0, -50},
      {"equal magnitudes keep the first, positive", {{0, 1}, {1, 2}}, 0, 0, 50},
      {"an enemy's field goes to its own side", {{6, 0}}, 1, 0, 20},
      {"parameter 1 takes the second value", {{0, 3}}, 0, 1, 70},
      {"to the other side", {{2, 4}}, 1, 2, 25},
      {"to the other side, from an enemy", {{7, 4}}, 0, 2, 25},
      {"a second value of 0 or less is not taken", {{0, 5}}, 0, 2, -25},
      {"both kinds add up", {{0, 6}, {1, 7}}, 0, 3, 50},
      {"no magic record adds nothing", {{0, 99}}, 0, 0, 0},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Battlers from the previous case would otherwise go on contributing their fields.
    for (int i = 0; i < kBattlers; ++i) reset(i);
    // Filled with junk so that a calculation which merely adds to the table, without clearing it
    // first, fails.
    std::memset(battle().field_param, 0x55, sizeof battle().field_param);
    for (const auto& s : c.sustained) sustains(s[0], s[1]);
    calc();
    EXPECT_EQ(side_field(c.side, c.param), c.want);
    // All other entries must be 0, which catches a value that leaked to the wrong side or
    // parameter.
    for (int side = 0; side < 2; ++side) {
      for (int p = 0; p < 6; ++p) {
        if (side != c.side || p != c.param) {
          EXPECT_EQ(side_field(side, p), 0) << side << " " << p;
        }
      }
    }
  }
}

// Sign kind 1 turns 10 into -10. The value has to appear both in the second table and, through the
// sum, in the first, while junk in the neighbouring entries is cleared.
TEST_F(BattleResultsTest, TheSecondKindIsKeptInItsOwnTable) {
  field_magic(0, 0x8, 10, 0, 1, 0, 0x800);
  sustains(1, 0);
  std::memset(battle().field_param2, 0x55, sizeof battle().field_param2);
  calc();
  EXPECT_EQ(alt_field(0, 3), -10);
  EXPECT_EQ(side_field(0, 3), -10);
  EXPECT_EQ(alt_field(1, 3), 0);
  EXPECT_EQ(alt_field(0, 0), 0);
}

TEST_F(BattleResultsTest, ABattlerNotInUseOrWithoutTheBitAddsNothing) {
  // All six parameter bits are set, so a contribution from either battler would show up in
  // whichever entry is checked.
  field_magic(0, 0x3f, 10, 0, 0, 0, 0);
  sustains(1, 0);
  act(1).in_use = 0;
  sustains(2, 0);
  act(2).status[1] &= ~kFieldMagicOn;
  calc();
  for (int p = 0; p < 6; ++p) EXPECT_EQ(side_field(0, p), 0);
}

// The field belongs to enemy 6, so its modifier sits on side 1 and side 0 stays at 0; one side is
// enough to keep a base. With bits 0x2, parameter 1 becomes 15 and base 1 keeps 77, while base 2
// restarts.
TEST_F(BattleResultsTest, TheTickBasesRestartWithoutAModifierOfTheirKind) {
  struct Case {
    std::string what;
    int16_t bits;
    int32_t want1, want2;
  };
  field_magic(1, 0, 0, 0, 0, 0, 0);
  const std::vector<Case> cases = {
      {"none of either", 0x1, 4 * kUnit, 4 * kUnit},
      {"a parameter 1 modifier keeps base 1", 0x2, 77, 4 * kUnit},
      {"a parameter 2 modifier keeps base 2", 0x4, 4 * kUnit, 88},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    field_magic(0, c.bits, 15, 0, 0, 0, 0);
    sustains(6, 0);
    // Two different markers, set again for each case, tell a kept base from a restarted one and
    // from a mix-up of the two.
    field_tick(0) = 77;
    field_tick(1) = 88;
    calc();
    EXPECT_EQ(field_tick(0), c.want1);
    EXPECT_EQ(field_tick(1), c.want2);
  }
}

TEST_F(BattleResultsTest, ShownResultsAreCommittedInOrderAndEveryHitWordCleared) {
  // Battlers 7 and 2 shown, 4 in use with a result not shown, 9 not in use.
  for (int i : {2, 4, 7}) battler(i, 80);
  at(2, kBtlHitHp) = -30;
  at(7, kBtlHitHp + 8) = -20;                         // MP
  // Of these bits, 0x400, 0x1 and 0x20000 fall outside the kept mask, which leaves 0x9000.
  act(2).status[2] = 0x400 | 0x1 | 0x20000 | 0x9000;  // 0x9000 stays
  act(7).status[2] = 0x400 | 0x20;
  // Carries hit bits but not 0x400, so its loss of 40 is discarded: HP stays at 80 although the
  // words are wiped.
  act(4).status[2] = 0x1 | 0x10 | 0x9000;
  at(4, kBtlHitHp) = -40;
  // The reverse case: marked as shown but not in use, so it is not committed, yet its words and
  // the mark are still cleared.
  act(9).status[2] = 0x400;
  at(9, kBtlHitHp) = -5;
  for (int i : {2, 7}) act(i).flags[kBtlResultEffectShown] = 1;
  for (int i : {4, 9}) {
    // Fills the whole cleared range, 4 bytes at a time, so a range that ends too early or starts
    // too late leaves a 3 behind.
    for (size_t off = kBtlHitHp - 4; off < kBtlHitMagicStatusBits + 4; off += 4) at(i, off) = 3;
    at(i, kBtlElementShiftMagicId) = 5;
  }
  at(2, kBtlElementShiftMagicId) = 5;
  // An arbitrary serial that must read the same after the commits have started their standbys.
  battle().action_sequence = 40;
  battle().action_flags[4] = 1;
  battle().action_flags[5] = 1;
  battle().wait_flags = 0;
  EXPECT_TRUE(reflect());
  // Each commit started the battler's standby in the first free slot.
  EXPECT_EQ(battle().acting[0], 2);
  EXPECT_EQ(battle().acting[1], 7);
  EXPECT_EQ(battle().acting[2], -1);
  EXPECT_EQ(battle().action_sequence, 40);
  EXPECT_EQ(act(2).hp, 50);
  EXPECT_EQ(act(7).mp, 80);
  EXPECT_EQ(act(4).hp, 80);
  EXPECT_EQ(act(9).hp, 0);  // not in use: its loss stays uncommitted
  for (int i : {2, 7, 9}) EXPECT_EQ(act(i).status[2] & ~0x5ffcf000u, 0u) << i;
  EXPECT_EQ(act(4).status[2], 0x9000u);
  for (int i : {2, 7}) EXPECT_EQ(act(i).flags[kBtlResultEffectShown], 0);
  for (int i : {2, 4, 7, 9}) {
    SCOPED_TRACE(i);
    for (size_t off = kBtlHitHp - 4; off < kBtlHitMagicStatusBits + 4; off += 4) EXPECT_EQ(at(i, off), 0) << off;
    EXPECT_EQ(at(i, kBtlElementShiftMagicId), 0);
  }
  EXPECT_EQ(battle().wait_flags & 0x8, 0x8u);
  EXPECT_EQ(battle().action_flags[4], 0);
}

// Separates the two conditions: the return value follows the commit alone, while wait bit 0x8 also
// needs action flag 5. The third case therefore returns true and leaves the bit clear.
TEST_F(BattleResultsTest, TheWaitFlagNeedsTheHoldAndAnAppliedResult) {
  struct Case {
    std::string what;
    bool shown;
    uint8_t hold;
    bool busy;  // acting already: the commit starts no standby
    bool applied;
    uint32_t wait;
  };
  const std::vector<Case> cases = {
      {"applied with the hold", true, 1, false, true, 0x8},
      {"nothing shown", false, 1, false, false, 0},
      {"a changed form applied without the hold", true, 0, true, true, 0},
      {"a changed form applied with the hold", true, 1, true, true, 0x8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case's commit may have filled an acting slot, so the table and its counters
    // start empty each time.
    for (int32_t& e : battle().acting) e = -1;
    battle().acting_count = 0;
    battle().action_start_word = 0;
    battler(3, 50);
    act(3).status[2] = c.shown ? 0x400u : 0u;
    if (c.busy) {
      // Already in the acting table, so no new standby counts as applied; the form bit set below
      // is what makes the commit report true.
      battle().acting[0] = 3;
      battle().action_start_word = 1;
      act(3).action_busy = 1;
      act(3).status[2] |= 0x4000;  // the form changed
    }
    battle().action_flags[4] = 1;
    battle().action_flags[5] = c.hold;
    battle().wait_flags = 0;
    EXPECT_EQ(reflect(), c.applied);
    EXPECT_EQ(battle().wait_flags & 0x8, c.wait);
    EXPECT_EQ(battle().action_flags[4], 0);
  }
}

// Battler 0 sustains the field while battler 8 merely has a result to commit. The 35 on side 0
// shows that the recalculation covers all battlers, and with no parameter 1 modifier its base
// restarts at four units.
TEST_F(BattleResultsTest, TheCommitRecomputesTheFieldParameters) {
  field_magic(0, 0x1, 35, 0, 0, 0, 0);
  sustains(0, 0);
  battler(8);
  act(8).status[2] = 0x400;
  reflect();
  EXPECT_EQ(side_field(0, 0), 35);
  EXPECT_EQ(field_tick(0), 4 * kUnit);
}

}  // namespace

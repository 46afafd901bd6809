// Timed statuses and the gauge: each handler of the timed-status switch with
// its result and duration rule; the starting gauges of a preemptive, an
// ambushed and a normal start; the restart's one-shot percentage and turn
// counters; the clean-ups' masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "game/battle/battler_params.guest.h"
#include "game/battle/battler_status.guest.h"
#include "game/battle/battlers_fixture.h"
#include "support/rand_script.h"

namespace {

using BattlerStatusTest = BattlersTest;

// With this unit a duration of 4 is stored as 4 * 30 = 120 in a timer, while the fields that hold
// a count, such as 460 and 496, take the number without the unit.
constexpr int32_t kUnit = 30;

}  // namespace

class MagicStatusTest : public BattlersTest {
 protected:
  // The guest's bool sits in the low byte of the returned register, so the other bits are masked
  // off before the comparison. A negative status goes through as its unsigned 32-bit pattern.
  bool set(int s, int n) {
    return (call(BattleClass_SetMagicStatus,
                 {self(), act_addr(0), static_cast<uint32_t>(s), static_cast<uint32_t>(n)}) &
            0xff) != 0;
  }
  // Rate 16 and multiplier 32 are the resting values that the handlers move away from. The rate
  // cases depend on them, because their result says whether the value changed.
  void fresh() {
    reset(0);
    act(0).in_use = 1;
    act(0).atb_rate = 16;
    act(0).status_timer[0] = act(0).status_timer[1] = act(0).status_interval[0] = 32;
  }
};

TEST_F(MagicStatusTest, StatusesPastSeventeenAndImmuneOnesChangeNothing) {
  fresh();
  const BTLACT before = act(0);
  EXPECT_FALSE(set(18, 5));
  EXPECT_FALSE(set(-1, 5));
  // Word 152 is a mask by status number, so bit 2 refuses status 2. It must be back at 0 before
  // the comparison of the whole record, which would otherwise see the test's own write.
  at(0, 152) = 1 << 2;
  EXPECT_FALSE(set(2, 5));
  at(0, 152) = 0;
  EXPECT_EQ(std::memcmp(&before, &act(0), sizeof before), 0);
}

TEST_F(MagicStatusTest, RateAndMultiplierHandlersFollowTheirDurationRule) {
  battle().time_unit = kUnit;
  struct Case {
    const char* name;
    int status;
    size_t field, timer;
    int32_t set_to;
  };
  // Status s takes handler s + 1.
  const Case cases[] = {
      {"speed up", 1, 312, 436, 24},      {"speed down", 2, 312, 436, 8},   {"attack down", 5, 320, 440, 24},
      {"defence up", 6, 324, 444, 40},    {"magic up", 7, 332, 448, 40},    {"attack up", 13, 320, 440, 40},
      {"defence down", 14, 324, 444, 24}, {"magic down", 15, 332, 448, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    EXPECT_TRUE(set(c.status, 4));
    EXPECT_EQ(at(0, c.field), c.set_to);
    EXPECT_EQ(at(0, c.timer), 4 * kUnit);
    // Again: no change of value, false; a shorter duration keeps the timer.
    EXPECT_FALSE(set(c.status, 2));
    EXPECT_EQ(at(0, c.timer), 4 * kUnit);
    // A longer one lengthens it.
    EXPECT_FALSE(set(c.status, 9));
    EXPECT_EQ(at(0, c.timer), 9 * kUnit);
  }
  // A speed-down after a speed-up switches the rate and restarts the timer.
  fresh();
  EXPECT_TRUE(set(1, 9));
  // Here the value does change, from 24 to 8, so the rule of keeping the longer duration does not
  // apply: the timer drops from 9 * 30 = 270 to 3 * 30 = 90.
  EXPECT_TRUE(set(2, 3));
  EXPECT_EQ(act(0).atb_rate, 8);
  EXPECT_EQ(at(0, 436), 3 * kUnit);
}

TEST_F(MagicStatusTest, BitHandlersSetTheirWordTwoBitsAndTimers) {
  battle().time_unit = kUnit;
  struct Case {
    const char* name;
    int status, bit;
    size_t timer;
  };
  // Each bit has a timer of its own, and the result has the reverse sense of the rate handlers':
  // false when the bit is newly set, true when it was already on.
  const Case cases[] = {{"bit 3", 9, 3, 484}, {"bit 4", 10, 4, 488}, {"bit 5", 16, 5, 480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A leftover of 50 * 30 = 1500 outlasts the requested 60, so a handler that simply stored the
    // duration would fail here.
    fresh();
    // Newly set over a stale longer timer: the timer stays; result false.
    at(0, c.timer) = 50 * kUnit;
    EXPECT_FALSE(set(c.status, 2));
    EXPECT_NE(st(0, 2) & (1u << c.bit), 0u);
    EXPECT_EQ(at(0, c.timer), 50 * kUnit);
    // Already set: true, and the timer takes the new duration even when shorter.
    EXPECT_TRUE(set(c.status, 2));
    EXPECT_EQ(at(0, c.timer), 2 * kUnit);
  }
}

TEST_F(MagicStatusTest, StatusZeroIsBlockedByTheGuardBit) {
  fresh();
  // The guard word at 148 uses the same bit number as the status word it protects: bit 13 here
  // blocks bit 13 of word 1, although the status number is 0.
  at(0, 148) = 1 << 13;
  EXPECT_FALSE(set(0, 10));
  EXPECT_EQ(st(0, 1) & (1u << 13), 0u);
  at(0, 148) = 0;
  EXPECT_TRUE(set(0, 10));
  EXPECT_NE(st(0, 1) & (1u << 13), 0u);
}

TEST_F(MagicStatusTest, RepeatingStatusesKeepTheirIntervalAndTakeTheCount) {
  battle().time_unit = kUnit;
  fresh();
  EXPECT_TRUE(set(4, 6));  // word 2 bit 7
  // The interval starts at one time unit, whereas the field after it holds the number of ticks, 6,
  // unscaled.
  EXPECT_EQ(at(0, 456), kUnit);
  EXPECT_EQ(at(0, 460), 6);
  // Stands for an interval partly run down. Setting the status again must replace the count, even
  // by a smaller one, without postponing the next tick.
  at(0, 456) = 3;
  EXPECT_FALSE(set(4, 2));
  EXPECT_EQ(at(0, 456), 3);
  EXPECT_EQ(at(0, 460), 2);
  EXPECT_TRUE(set(12, 5));  // word 2 bit 6
  // The second repeating status has a longer interval: 30 * 16 / 6 = 80.
  EXPECT_EQ(at(0, 464), kUnit * 16 / 6);
  EXPECT_EQ(at(0, 468), 5);
  EXPECT_NE(st(0, 2) & (3u << 6), 0u);
  // Word 2 bit 2: the value is at most 2; the result says it was already set.
  EXPECT_FALSE(set(8, 7));
  EXPECT_EQ(at(0, 476), 2);
  EXPECT_TRUE(set(8, 1));
  EXPECT_EQ(at(0, 476), 1);
}

TEST_F(MagicStatusTest, CountDownStatusCapsAtNinetyNineAndOnlyLowers) {
  battle().time_unit = kUnit;
  fresh();
  EXPECT_TRUE(set(17, 150));
  // 150 is cut to 99, and the first interval is 30 * 32 / 10 = 96.
  EXPECT_EQ(at(0, 496), 99);
  EXPECT_EQ(at(0, 492), kUnit * 32 / 10);
  at(0, 492) = 5;  // the interval under way
  // 120 is cut to 99 too, which is not lower than the count in place, so neither the count nor the
  // interval under way moves; the result is true all the same. Only the later 10 lowers the count
  // and restarts the interval at 96.
  EXPECT_TRUE(set(17, 120));
  EXPECT_EQ(at(0, 496), 99);
  EXPECT_EQ(at(0, 492), 5);
  EXPECT_TRUE(set(17, 10));
  EXPECT_EQ(at(0, 496), 10);
  EXPECT_EQ(at(0, 492), kUnit * 32 / 10);
}

TEST_F(MagicStatusTest, AnEntryOfTheTableThatIsNoHandlerIsFatal) {
  // The table is indexed by status, so entry 3 serves status 3. The death test runs the call in a
  // child process, which lets the fatal exit be checked without ending the test program.
  image().write<uint8_t>(kHandlerTable + 3, 1);
  fresh();
  EXPECT_EXIT(set(3, 1), ::testing::ExitedWithCode(1), "");
}

TEST_F(BattlerStatusTest, StartingGaugesFollowTheFirstStrike) {
  battle().time_unit = kUnit;
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t draw;  // -1: no draw
  };
  const Case cases[] = {{"preemptive", 1, -1}, {"ambush", 2, -1}, {"normal", 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Records 0 and 1 are party members, 5 and 6 enemies. Speeds repeat as 10 and 20 on both
    // sides, so differences between the sides come from the kind of start.
    for (int i : {0, 1, 5, 6}) {
      reset(i);
      act(i).in_use = 1;
      act(i).side = i >= 5 ? 1 : 0;
      act(i).speed = 10 * (i % 5 + 1);  // 10, 20 | 10, 20
      act(i).wait_rate = 100;
    }
    // Stone keeps battler 1's count at 0, but it still gets a wait and still counts in the
    // average: (10 + 20) / 2 = 15.
    act(1).status[0] = 0x40;  // stone: no start
    battle().battle_flags = c.flags;
    RandScript rand;
    // Three draws suffice for four battlers because the stone one takes none. They go in record
    // order: 5 to battler 0, 6 to battler 5 and 7 to battler 6.
    if (c.draw >= 0)
      for (int k = 0; k < 3; ++k) rand.draw(8, c.draw + k);
    call(BattleClass_SetStartATB, {self()});
    // The party average: battler 1 is in use too.
    EXPECT_EQ(battle().party_speed, 15);
    // Speed 10 gives 16 * (450 / 10) = 720. Speed 20 gives 16 * 22 = 352, since the division drops
    // its remainder before the multiplication by 16.
    auto full = [&](int i) { return std::max(1, 16 * std::max(1, kUnit * 15 / act(i).speed)); };
    EXPECT_EQ(act(1).atb_count, 0);
    EXPECT_EQ(act(1).atb_wait, full(1));
    if (c.flags == 1) {
      EXPECT_EQ(act(0).atb_count, act(0).atb_wait);
      // A preemptive start doubles the enemy's wait, 720 to 1440, on top of starting it from an
      // empty gauge.
      EXPECT_EQ(act(5).atb_wait, 2 * full(5));
      EXPECT_EQ(act(5).atb_count, 0);
    } else if (c.flags == 2) {
      EXPECT_EQ(act(0).atb_count, 0);
      EXPECT_EQ(act(5).atb_count, act(5).atb_wait);
      EXPECT_EQ(act(6).atb_count, full(6));
    } else {
      // The draw counts in 24ths of the full wait: 720 * 5 / 24 = 150 for battler 0, 720 * 6 / 24
      // = 180 for battler 5 and 352 * 7 / 24 = 102 for battler 6.
      EXPECT_EQ(act(0).atb_count, full(0) * 5 / 24);
      EXPECT_EQ(act(5).atb_count, full(5) * 6 / 24);
      EXPECT_EQ(act(6).atb_count, full(6) * 7 / 24);
    }
  }
}

TEST_F(BattlerStatusTest, RestartUsesTheOneShotPercentageOnceAndCountsTurnsDown) {
  battle().time_unit = kUnit;
  battle().party_speed = 10;
  reset(0);
  act(0).in_use = 1;
  act(0).speed = 10;
  act(0).wait_rate = 50;
  act(0).atb_count = 77;
  st(0, 3) = 0x380000u | 1;
  st(0, 4) = (1u << 3) | (1u << 4);
  // Turn status 3 has two turns left and turn status 4 one, so a single restart shows both
  // outcomes: a counter that only drops, its companion value 9 untouched, and one that ends with
  // its bit and companion cleared.
  at(0, 524) = 2;
  at(0, 528) = 9;
  at(0, 532) = 1;
  at(0, 536) = 4;
  // Bit 9 of word 1 has its counter at 572; with one turn left it must end on this restart.
  st(0, 1) = 1u << 9;
  at(0, 572) = 1;
  call(BattleClass_InitATBWait, {self(), act_addr(0)});
  EXPECT_EQ(act(0).atb_count, 0);
  // The full wait is 16 * (30 * 10 / 10) = 480, and the 50 percent halves it to 240. The
  // percentage then returns to 100, so the second restart gives 480.
  EXPECT_EQ(act(0).atb_wait, 16 * kUnit / 2);
  EXPECT_EQ(act(0).wait_rate, 100);
  EXPECT_EQ(st(0, 3), 1u);  // bits 19-21 cleared
  EXPECT_EQ(st(0, 4), 1u << 3);
  EXPECT_EQ(at(0, 524), 1);
  EXPECT_EQ(at(0, 528), 9);
  EXPECT_EQ(at(0, 532), 0);
  EXPECT_EQ(at(0, 536), 0);
  EXPECT_EQ(st(0, 1), 0u);
  call(BattleClass_InitATBWait, {self(), act_addr(0)});
  EXPECT_EQ(act(0).atb_wait, 16 * kUnit);
  EXPECT_EQ(st(0, 4), 0u);
  // A one-shot percentage that makes the wait 0 still gives 1.
  battle().time_unit = 0;
  act(0).wait_rate = 1;
  call(BattleClass_InitATBWait, {self(), act_addr(0)});
  EXPECT_EQ(act(0).atb_wait, 1);
  // Frozen: word 3 bit 24 with the battle's byte bit.
  act(0).atb_count = 5;
  st(0, 3) = 1u << 24;
  // 0x200 is bit 1 of the second byte of this little-endian word. Together with bit 24 it makes
  // the restart leave the count at 5.
  battle().action_word = 0x200;
  call(BattleClass_InitATBWait, {self(), act_addr(0)});
  EXPECT_EQ(act(0).atb_count, 5);
}

TEST_F(BattlerStatusTest, DeathCleanUpKeepsOnlyTheNamedBits) {
  struct Case {
    const char* name;
    int side;
    uint32_t word1;
  };
  // The two masks differ in bits 4 and 5 of word 1, which survive on a party member and are
  // cleared on an enemy. Both keep bits 6 and 7, stone and death.
  for (const Case& c : {Case{"player", 0, 0xffff80f0u}, Case{"enemy", 1, 0xffff80c0u}}) {
    SCOPED_TRACE(c.name);
    reset(0);
    act(0).in_use = 1;
    act(0).side = c.side;
    act(0).atb_rate = 24;
    act(0).atb_count = 40;
    act(0).status_timer[0] = act(0).status_timer[1] = 40;
    act(0).status_interval[0] = 24;
    st(0, 1) = 0xffffffffu;
    st(0, 2) = 0xffffffffu & ~(1u << 21);  // no wait effect to end
    st(0, 3) = 0xffffffffu;
    // With bits 2 to 4 off, the 3s written below into the counters must be cleared by the general
    // clean-up, not by a turn status ending.
    st(0, 4) = 0xffffffe3u;  // turn statuses 2-4 off
    for (size_t o = 432; o < 608; o += 4) at(0, o) = 3;
    at(0, 176) = 8;
    at(0, 1592) = 5;
    call(BattleClass_ClsDeadChrStatus, {self(), act_addr(0)});
    EXPECT_EQ(st(0, 1), c.word1);
    EXPECT_EQ(st(0, 2), 0x430000u);
    EXPECT_EQ(st(0, 3), 0x4008000u);
    EXPECT_EQ(st(0, 4) & ((1u << 8) | (1u << 20)), 0u);
    EXPECT_EQ(act(0).atb_rate, 16);
    EXPECT_EQ(act(0).atb_count, 0);
    EXPECT_EQ(act(0).status_timer[0], 32);
    EXPECT_EQ(act(0).status_timer[1], 32);
    EXPECT_EQ(act(0).status_interval[0], 32);
    EXPECT_EQ(at(0, 176), 0);
    EXPECT_EQ(at(0, 168), 100);
    EXPECT_EQ(at(0, 172), -7);
    EXPECT_EQ(at(0, 1592), 0);  // guard bit 25 was set
    for (size_t o = 432; o < 608; o += 4) EXPECT_EQ(at(0, o), 0) << o;
  }
}

TEST_F(BattlerStatusTest, InnateStatusesComeBackAfterDeath) {
  reset(0);
  act(0).in_use = 1;
  act(0).side = 1;
  // Word 156 is indexed by status number: bit 0 names status 0, which shows as bit 13 of word 1.
  // The dead bit 0x80 stays beside it.
  at(0, 156) = 1 << 0;
  st(0, 1) = 0x80;
  call(BattleClass_ClsDeadChrStatus, {self(), act_addr(0)});
  EXPECT_EQ(st(0, 1), 0x80u | (1u << 13));
}

TEST_F(BattlerStatusTest, RateStatusesEndThroughTheImageMask) {
  reset(0);
  act(0).atb_rate = 8;
  act(0).status_timer[0] = act(0).status_timer[1] = 24;
  act(0).status_interval[0] = 40;
  for (size_t o = 432; o < 500; o += 4) at(0, o) = 6;
  st(0, 1) = 0xffffffffu;
  st(0, 2) = 0xffffffffu;
  call(BattleClass_ClsMagicStatus, {self(), act_addr(0)});
  EXPECT_EQ(st(0, 1), 0xfffff000u);
  EXPECT_EQ(st(0, 2), 0xfffffff0u);
  EXPECT_EQ(act(0).atb_rate, 16);
  EXPECT_EQ(act(0).status_timer[0], 32);
  EXPECT_EQ(act(0).status_interval[0], 32);
  const size_t cleared[] = {436, 440, 444, 448, 456, 460, 464, 468, 476, 480, 484, 488};
  for (size_t o : cleared) EXPECT_EQ(at(0, o), 0) << o;
  // These five timers belong to stop, the first chance recovery, the HP loss tick and the
  // count-down with its interval. This clean-up must leave them running.
  for (size_t o : {size_t{432}, size_t{452}, size_t{472}, size_t{492}, size_t{496}}) EXPECT_EQ(at(0, o), 6) << o;
}

TEST_F(BattlerStatusTest, TurnStatusesThreeAndFourEndAlone) {
  struct Case {
    GuestFn fn;
    int bit;
    size_t counter;
  };
  for (const Case& c : {Case{BattleClass_ClsTurnStatus3, 3, 524}, Case{BattleClass_ClsTurnStatus4, 4, 532}}) {
    reset(0);
    st(0, 4) = 0x1cu;
    at(0, c.counter) = 3;
    at(0, c.counter + 4) = 70;
    call(c.fn, {self(), act_addr(0)});
    // From bits 2 to 4 set, ending status 3 leaves 0x14 and ending status 4 leaves 0x0c, so the
    // neighbours are proved untouched.
    EXPECT_EQ(st(0, 4), 0x1cu & ~(1u << c.bit));
    EXPECT_EQ(at(0, c.counter), 0);
    EXPECT_EQ(at(0, c.counter + 4), 0);
    // Bit clear: the counter stays.
    at(0, c.counter) = 3;
    call(c.fn, {self(), act_addr(0)});
    EXPECT_EQ(at(0, c.counter), 3);
  }
}

TEST_F(BattlerStatusTest, AverageSpeedCountsThePartyInUseWithinN) {
  for (int i = 0; i < kBattlers; ++i) {
    act(i).in_use = 1;
    // Every record gets a different speed, so counting a wrong one shifts the average. For three
    // records with number 1 out of use it is (100 + 102) / 2 = 101.
    act(i).speed = 100 + i;
  }
  act(1).in_use = 0;
  party_count_ = 3;  // records 0 and 2
  call(BattleClass_CalcAverageSpeed, {self()});
  EXPECT_EQ(battle().party_speed, 101);
  party_count_ = 40;  // taken as 5: records 0, 2, 3, 4
  call(BattleClass_CalcAverageSpeed, {self()});
  EXPECT_EQ(battle().party_speed, (100 + 102 + 103 + 104) / 4);
  for (int i = 0; i < kBattlers; ++i) act(i).in_use = 0;
  call(BattleClass_CalcAverageSpeed, {self()});
  // With nobody in use the average is 1, not a division by zero.
  EXPECT_EQ(battle().party_speed, 1);
}

// A battler's parameters through the library's table with their boosts and
// the side's field percentage, the danger bit, the result display's target
// list and commit request, the timers from the gauge length, and the idle
// sway compared with its AArch64 reference.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "game/battle/battler_params.guest.h"
#include "game/battle/battler_timers_fixture.h"
#include "game/battle/battler_values.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "support/aarch64_reference.h"

#ifndef TRX_IDLE_SWAY_REF
// Lets the file compile when the build names no reference.
#define TRX_IDLE_SWAY_REF nullptr
#endif

namespace {

class BattlerValuesTest : public BattlerTimersTest {
 protected:
  static constexpr uint64_t kParamTable = 0x318118;
  // Params 0-7 to the entries in an order of their own.
  static constexpr uint8_t kEntries[8] = {97, 0, 50, 15, 27, 3, 47, 12};
  void SetUp() override {
    BattlerTimersTest::SetUp();
    // The order is shuffled, so a parameter number only reaches the right handler through the
    // table: parameter 0 is speed and parameter 5 is strength.
    for (uint64_t p = 0; p < 8; ++p) image().write<uint8_t>(kParamTable + p, kEntries[p]);
  }
  // Inverse of the table, so the cases can name a handler by its entry value. An entry not in the
  // table gives -1, which the method answers with 0.
  static int param_of(uint8_t entry) {
    for (int p = 0; p < 8; ++p)
      if (kEntries[p] == entry) return p;
    return -1;
  }
  int32_t param(int i, int32_t modifier, int32_t p) {
    return static_cast<int32_t>(call(BattleClass_GetCharacterParam, {self(), act_addr(i), w(modifier), w(p)}));
  }
};

TEST_F(BattlerValuesTest, ParametersTakeTheirBoostsThenTheFieldPercentage) {
  // Flags that combine: kEach is word 2 bit 26, kAll is word 4 bit 2, and kUp sets both magic
  // bits, 3 and 4, of word 4.
  enum Bits { kNone = 0, kEach = 1, kAll = 2, kUp = 4 };
  struct Case {
    const char* name;
    uint8_t entry;
    int bits;
    int32_t own, all, up;  // the boost percentages
    int32_t modifier, field;
    int32_t want;
  };
  // The stats start at 100, so the wanted value reads as the resulting percentage. Three boosts of
  // 150 sum to 450, less 100 for each boost after the first, which leaves 250. Level, attack and
  // gauge rate take no boost whatever bits are set.
  const Case cases[] = {
      {"strength: two boosts of 150 give 200", 3, kEach | kAll, 150, 150, 0, -1, 0, 200},
      {"strength: one boost", 3, kEach, 150, 150, 0, -1, 0, 150},
      {"a boost of 0 alone leaves the value", 3, kEach, 0, 0, 0, -1, 0, 100},
      {"40 and 50 make a factor of -10: 0", 3, kEach | kAll, 40, 50, 0, -1, 0, 0},
      {"a percentage whose bit is off counts nothing", 3, kNone, 150, 150, 0, -1, 0, 100},
      {"vitality", 50, kAll, 0, 120, 0, -1, 0, 120},
      {"speed", 97, kEach, 130, 0, 0, -1, 0, 130},
      {"magic 1: three boosts of 150 give 250", 15, kEach | kAll | kUp, 150, 150, 150, -1, 0, 250},
      {"magic 2 with its own up", 27, kUp, 0, 0, 110, -1, 0, 110},
      {"level is never boosted", 0, kEach | kAll, 150, 150, 0, -1, 0, 10},
      {"attack", 12, kEach, 150, 0, 0, -1, 0, 76},
      {"gauge rate", 47, kAll, 0, 150, 0, -1, 0, 16},
      {"the field percentage after the boosts", 3, kEach, 150, 0, 0, 2, 10, 165},
      {"a field of -100 gives 0", 3, kNone, 0, 0, 0, 0, -100, 0},
      {"modifier -1 skips the field", 3, kNone, 0, 0, 0, -1, -100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int side : {0, 1}) {
      // Battler 2 stands for the party and 7 for the enemies, so each case goes through both
      // halves of the field percentages.
      const int i = side == 0 ? 2 : 7;
      BTLACT& b = battler(i);
      b.level = 10;
      b.attack = 76;
      b.stat[0] = b.stat[1] = b.stat[2] = b.stat[3] = 100;
      b.speed = 100;
      // Bits are only added here, so the cases depend on battler(i) handing back a record with its
      // status words cleared.
      if (c.bits & kEach) b.status[1] |= 1u << 26;
      if (c.bits & kAll) b.status[3] |= 1u << 2;
      if (c.bits & kUp) b.status[3] |= (1u << 3) | (1u << 4);
      // All five separate boosts get the same rate, so one column serves whichever stat the case
      // reads.
      for (int k : {36, 37, 38, 39, 40}) timer(i, k) = c.own;
      timer(i, 22) = c.all;
      timer(i, 24) = timer(i, 26) = c.up;
      // Both sides are zeroed first and only the tested side's slot is filled, so reading the
      // other side's half would miss the percentage and fail the case.
      for (int k = 0; k < 6; ++k) side_field(0, k) = side_field(1, k) = 0;
      if (c.modifier >= 0) side_field(side, c.modifier) = c.field;
      EXPECT_EQ(param(i, c.modifier, param_of(c.entry)), c.want) << "side " << side;
    }
  }
  // A param outside 0-7 is 0.
  battler(2).level = 10;
  EXPECT_EQ(param(2, -1, 8), 0);
  // The minus one must be caught by the same range test as 8 and not index before the table.
  EXPECT_EQ(param(2, -1, -1), 0);
}

TEST_F(BattlerValuesTest, AParamWhoseEntryHasNoHandlerIsFatal) {
  // Entry 4 has no case in the switch. Parameter 5 normally leads to strength.
  image().write<uint8_t>(kParamTable + 5, 4);
  battler(2);
  // The call runs in a child process, so its exit with code 1 does not end the test run.
  EXPECT_EXIT(param(2, -1, 5), ::testing::ExitedWithCode(1), "");
}

TEST_F(BattlerValuesTest, DangerIntervalTimersAndTheResultRequest) {
  const struct {
    int32_t hp, max;
    bool danger;
  } dangers[] = {{0, 7, true}, {10, 80, true}, {11, 80, false}, {-3, 0, true}, {1, 0, false}};
  // The limits are max / 8 in integers: 7 gives 0, 80 gives 10 and 0 gives 0, so with a maximum of
  // 0 only an HP of 0 or less counts as danger.
  for (const auto& d : dangers) {
    BTLACT& b = battler(1, d.hp, d.max);
    // The bit starts opposite to the wanted state, so the first call must report a change and the
    // second, on the same HP, must not.
    b.status[1] = d.danger ? 0 : 1u << 29;
    EXPECT_EQ(call(BattleClass_CheckDangerStatus, {self(), act_addr(1)}) & 0xff, 1u) << d.hp << "/" << d.max;
    EXPECT_EQ((b.status[1] >> 29) & 1, d.danger ? 1u : 0u);
    EXPECT_EQ(call(BattleClass_CheckDangerStatus, {self(), act_addr(1)}) & 0xff, 0u) << "no change";
  }
  battler(1);
  // The gauge length is asked from the same method the timer uses, so the check covers the
  // five-quarter scaling and not a fixed length.
  const int32_t t = static_cast<int32_t>(call(BattleClass_CalcMyTimer, {self(), act_addr(1)}));
  call(BattleClass_SetStatusIntervalTimer, {self(), act_addr(1), 10});
  EXPECT_EQ(timer(1, 10), t * 5 / 4);
  // The result list from the chosen targets, a redirected one replaced.
  battle().target_count = 3;
  battle().targets[0] = act_addr(5);
  battle().targets[1] = act_addr(6);
  battle().targets[2] = act_addr(7);
  act(6).status[2] = 0x4;
  // Battler 6 sits at position 1 of the targets, so its replacement belongs at position 1 of the
  // substitutes.
  battle().substitutes[1] = act_addr(1);
  // A leftover beyond the three targets, which the call must clear.
  battle().work_targets[5] = act_addr(9);
  call(BattleClass_SetResultTargetList, {self(), 1});
  EXPECT_EQ(battle().work_count, 3);
  EXPECT_EQ(battle().work_targets[0], act_addr(5));
  EXPECT_EQ(battle().work_targets[1], act_addr(1));
  EXPECT_EQ(battle().work_targets[2], act_addr(7));
  EXPECT_EQ(battle().work_targets[5], 0u);
  EXPECT_EQ(battle().action_flags[0], 1);
  EXPECT_EQ(battle().action_flags[1], 1);
  // None chosen: an empty list and the display still requested.
  battle().target_count = 0;
  // Lowered by hand so that the later check proves the second call raised it again.
  battle().action_flags[0] = 0;
  call(BattleClass_SetResultTargetList, {self(), 0});
  EXPECT_EQ(battle().work_count, 0);
  EXPECT_EQ(battle().work_targets[0], 0u);
  EXPECT_EQ(battle().action_flags[0], 1);
  EXPECT_EQ(battle().action_flags[1], 0);
  // With the script flag at 1 both action flags must stay at the 0 written just before the call.
  for (uint8_t flag_c : {0, 1}) {
    battle().script_flags[1] = flag_c;
    battle().action_flags[4] = 0;
    battle().action_flags[5] = 0;
    call(BattleClass_RequestReflectDisplay, {self(), 1});
    EXPECT_EQ(battle().action_flags[4], flag_c == 0 ? 1 : 0);
    EXPECT_EQ(battle().action_flags[5], flag_c == 0 ? 1 : 0);
  }
}

TEST_F(BattlerValuesTest, IdleSwayMatchesTheReference) {
  Aarch64Reference ref(TRX_IDLE_SWAY_REF);
  // Skipping returns from the test, so the enemy check at its end does not run either when the
  // reference is missing.
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  // The sines of the phases -19 ... 19 as the game gives them.
  std::vector<uint32_t> sines;
  // The remainder by 20 keeps the sign of its dividend, hence 39 phases; phase r is at index r +
  // 19 of the list.
  for (int32_t r = -19; r <= 19; ++r)
    sines.push_back(static_cast<uint32_t>(call(GameClass_GetSin, {game_address(), w(r * 256 / 20)})));
  // 47.9 falls just below the cap of 6 and 100 goes beyond it. NaN and plus or minus 3e10, whose
  // eighth does not fit 32 bits, exercise the float conversion.
  const float heights[] = {0.0f, 47.9f, std::numeric_limits<float>::quiet_NaN(), 3e10f, -3e10f, 8.0f, 100.0f};
  // 0x7fffffff overflows once 3 times the id is added for ids 3 and 4, and 0xfffffff0 is -16 as a
  // signed counter, which gives negative phases.
  const uint32_t blinks[] = {0, 7, 0x7fffffff, 0xfffffff0};
  KelObjCtrl object{};
  for (float h : heights) {
    for (int32_t id : {0, 3, 4}) {
      for (uint32_t blink : blinks) {
        BTLACT& b = battler(id);
        b.object = guest_addr(&object);
        // The same byte offset, 180, from which the sway reads the box height.
        guest_write<float>(guest_addr(&object) + 180, h);
        battle().frame_counter = static_cast<int32_t>(blink);
        const int32_t sway = static_cast<int32_t>(call(BattleClass_CalcIdleSway, {self(), act_addr(id)}));
        const int32_t bob = at(id, kBtlBobOffsetY);
        std::vector<uint32_t> in = {std::bit_cast<uint32_t>(h), static_cast<uint32_t>(id), blink};
        in.insert(in.end(), sines.begin(), sines.end());
        // The results are captured by value because the next pass reuses the records. The offset
        // comes first and the returned sway second.
        ref.add_ints(Aarch64Reference::line("sway", in), [bob, sway] {
          return std::vector<uint32_t>{static_cast<uint32_t>(bob), static_cast<uint32_t>(sway)};
        });
      }
    }
  }
  ref.check();
  // An enemy does not sway and keeps its offset.
  BTLACT& e = battler(6);
  e.object = guest_addr(&object);
  at(6, kBtlBobOffsetY) = 5;
  EXPECT_EQ(call(BattleClass_CalcIdleSway, {self(), act_addr(6)}), 0u);
  EXPECT_EQ(at(6, kBtlBobOffsetY), 5);
}

}  // namespace

// The set-up of the enemies from their records and the list of enemies to
// appear (speed spread, entering defeated, the fixed model, an id outside
// the table, an empty object pool, the centring and its hook), and the level
// comparison: the first-strike roll with its cancelling chances, presets and
// the escape ratio's clamps, and the entry hook.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "game/battle/battle_pools.guest.h"
#include "game/battle/battler_models.guest.h"
#include "game/battle/battler_setup.guest.h"
#include "game/battle/battlers_fixture.h"
#include "game/engine/scene/obj_ctrl.h"
#include "support/aarch64_reference.h"
#include "support/rand_script.h"

#ifndef TRX_ENEMY_CENTRE_REF
// Lets the file compile when the build names no reference; the centring test asks missing() before
// it relies on one.
#define TRX_ENEMY_CENTRE_REF nullptr
#endif

namespace {

// Fixture for setting up one enemy at a time: enemy() writes a complete table record, a test
// overrides single bytes, then set_up() runs the set-up on a chosen battler record.
class BattlerSetupTest : public BattlersTest {
 protected:
  // Enemy record k: level, HP, parameters 25-31, speed 34/35 and the bytes the set-up copies.
  void enemy(int k, uint8_t level, uint32_t hp, uint8_t low, uint8_t high) {
    enemy_set<uint8_t>(k, 8, level);
    enemy_set<uint32_t>(k, 12, hp);
    enemy_set<int32_t>(k, 20, 50);  // money
    // Bytes 25 to 33, and 36 and 38 to 42 below, hold their own offset, so a copy from the wrong
    // byte shows up as a wrong number: battler word 76 + 4 * k must read 25 + k.
    for (uint64_t b = 25; b <= 33; ++b) enemy_set<uint8_t>(k, b, static_cast<uint8_t>(b));
    enemy_set<uint8_t>(k, 34, low);
    enemy_set<uint8_t>(k, 35, high);
    enemy_set<uint8_t>(k, 36, 36);
    enemy_set<uint8_t>(k, 37, 0);
    for (uint64_t b = 38; b <= 42; ++b) enemy_set<uint8_t>(k, b, static_cast<uint8_t>(b));
    // Negative on purpose: the 16-bit value must arrive as -44 in the 32-bit word at 140, which
    // fails if the sign is lost on the way.
    enemy_set<int16_t>(k, 44, -44);
    enemy_set<uint8_t>(k, 46, 46);
    enemy_set<int16_t>(k, 48, 0x2000);
    enemy_set<uint32_t>(k, 52, 0x30);
    enemy_set<uint32_t>(k, 56, 0);
    enemy_set<uint8_t>(k, 63, 1);
    // Words 68 and 70 and byte 72 feed different results: 70 and 72 come back as model[1] and
    // model[2], while a non-positive word 68 shows only in status word 4.
    enemy_set<int16_t>(k, 68, 5);
    enemy_set<int16_t>(k, 70, 7);
    enemy_set<int8_t>(k, 72, 2);
    enemy_set<int8_t>(k, 73, 0);
  }
  // Record is the battler's index and id the enemy table's. In flags, bit 0 makes the enemy enter
  // defeated and bit 1 forces model 66. Coordinates travel as 32-bit patterns, so negative ones
  // keep their bits.
  void set_up(int record, int id, int32_t x, int32_t y, uint32_t flags) {
    call(BattleClass_SetBtlEnemyParam, {self(), act_addr(record), static_cast<uint32_t>(id), static_cast<uint32_t>(x),
                                        static_cast<uint32_t>(y), flags});
  }
  // Valid only while the battler holds a control; a record set up with an empty pool has 0 here
  // and must not be passed.
  KelObjCtrl& object(int i) { return *guest_ptr<KelObjCtrl>(act(i).object); }
};

TEST_F(BattlerSetupTest, EnemyRecordFillsTheBattler) {
  enemy(1, 12, 801, 20, 20);
  serve({"btl/im7_2"});
  set_up(5, 1, 300, 120, 0);
  const BTLACT& b = act(5);
  EXPECT_EQ(b.in_use, 1);
  EXPECT_NE(b.object, 0u);
  EXPECT_EQ(guest_read<uint16_t>(b.object + 24), 0x100);
  EXPECT_EQ(b.unit_no, 1);
  EXPECT_EQ(b.side, 1);
  EXPECT_EQ(at(5, 24), 1);
  EXPECT_EQ(b.level, 12);
  EXPECT_EQ(b.max_hp, 801);
  EXPECT_EQ(b.hp, 801);
  EXPECT_EQ(b.max_mp, 100);
  EXPECT_EQ(b.mp, 100);
  // The first two stats repeat the level, 12, and the next two repeat byte 36 of the record.
  EXPECT_EQ(b.stat[0], 12);
  EXPECT_EQ(b.stat[1], 12);
  EXPECT_EQ(b.stat[2], 36);
  EXPECT_EQ(b.stat[3], 36);
  for (size_t k = 0; k < 7; ++k) EXPECT_EQ(at(5, 76 + 4 * k), static_cast<int32_t>(25 + k)) << k;
  EXPECT_EQ(b.speed, 20);  // byte 35 not above byte 34: no draw
  EXPECT_EQ(b.atb_rate, 16);
  EXPECT_EQ(at(5, 320), 32);
  EXPECT_EQ(at(5, 324), 32);
  EXPECT_EQ(at(5, 328), 32);
  EXPECT_EQ(at(5, 332), 32);
  EXPECT_EQ(at(5, 336), 33);
  EXPECT_EQ(at(5, 108), 0);
  // Bytes 39 to 42 land in four consecutive words, while byte 38 is expected twice, at 128 and
  // 132.
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(at(5, 112 + 4 * k), static_cast<int32_t>(39 + k));
  EXPECT_EQ(at(5, 128), 38);
  EXPECT_EQ(at(5, 132), 38);
  EXPECT_EQ(at(5, 136), 0);
  EXPECT_EQ(at(5, 140), -44);
  EXPECT_EQ(at(5, 144), 46);
  EXPECT_EQ(at(5, 148), 0x2000);
  EXPECT_EQ(at(5, 152), 0x30);
  EXPECT_EQ(at(5, 164), 0);
  EXPECT_EQ(b.model[0], -1);  // no animation
  EXPECT_EQ(b.model[1], 7);
  EXPECT_EQ(b.model[2], 2);
  EXPECT_EQ(b.flags[0], 0);
  // The name is built from model 7 and variant 2, and record 5 is looked up in slot 9 + 2 * 5 =
  // 19.
  EXPECT_EQ(loaded_name(9 + 2 * 5), "btl/im7_2");
  // The served image is 6 x 3: the base is its centre, truncated.
  EXPECT_EQ(b.base_x, 303);
  // Half of 3 is 1.5, so 120 becomes 121.5 and is cut to 121; x is exact at 300 + 3.
  EXPECT_EQ(b.base_y, 121);
  EXPECT_EQ(b.status[0], 0u);
  EXPECT_EQ(b.status[3], 0u);
  EXPECT_EQ(battle().enemies_alive, 1);
  EXPECT_EQ(b.shown, 0);
  EXPECT_EQ(b.shown_param, -1);
}

// Runs one record through cases that each change a few inputs, then compares all four status
// words, so a bit set in the wrong word fails as well as a missing one.
TEST_F(BattlerSetupTest, SetUpVariantsByFlagsAndRecord) {
  struct Case {
    const char* name;
    uint32_t flags;
    uint8_t low, high;
    int32_t draw;  // Rand(high - low + 1) answers it; -1 none
    uint32_t innate;
    uint8_t byte37, byte63;
    int16_t word68;
    int32_t money;
    // counted is the enemies_alive expected after the set-up: 1 for a living enemy and 0 for one
    // that enters defeated.
    int32_t speed, hp, counted;
    uint32_t word1, word2, word3, word4;
    int32_t model;
  };
  // In the third case word 2 gets bit 16 along with model 66; SetEnemyTransformStatus picks model
  // 66 from that same bit. In the fourth, byte 37 is 7: word 164 keeps 7 & 6 = 6, and word 3 shows
  // bit 13.
  const Case cases[] = {
      {"spread drawn", 0, 20, 25, 3, 0, 0, 1, 5, 50, 23, 500, 1, 0, 0, 0, 0, 7},
      {"enters defeated with innate status 0", 1, 20, 20, -1, 1, 0, 1, 5, 50, 20, 0, 0, 0x80u | (1u << 13), 0, 1u << 26,
       0, 7},
      {"fixed model 66", 2, 20, 20, -1, 0, 0, 1, 5, 50, 20, 500, 1, 0, 1u << 16, 0, 0, 66},
      {"no-roll and word 3 bits", 0, 20, 20, -1, 0, 7, 1, 5, 50, 20, 500, 1, 0, 0, 1u << 13, 0, 7},
      {"nothing to take, no money", 0, 20, 20, -1, 0, 0, 0, 5, 0, 20, 500, 1, 0, 0, 0, 3, 7},
      {"a non-positive word 68", 0, 20, 20, -1, 0, 0, 1, -2, 50, 20, 500, 1, 0, 0, 0, 2, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes the full record again for each case, so the overrides of the previous case do not
    // carry over; the case's own values must therefore follow this call.
    enemy(0, 9, 500, c.low, c.high);
    enemy_set<uint32_t>(0, 56, c.innate);
    enemy_set<uint8_t>(0, 37, c.byte37);
    enemy_set<uint8_t>(0, 63, c.byte63);
    enemy_set<int16_t>(0, 68, c.word68);
    enemy_set<int32_t>(0, 20, c.money);
    // The set-up adds to this counter, so it starts from zero in each case.
    battle().enemies_alive = 0;
    {
      RandScript rand;
      // With bytes 20 and 25 the range asked for is 6, and the answer 3 gives speed 20 + 3 = 23.
      // Equal bytes leave the script empty.
      if (c.draw >= 0) rand.draw(c.high - c.low + 1, c.draw);
      set_up(6, 0, 100, 100, c.flags);
    }
    EXPECT_EQ(act(6).speed, c.speed);
    EXPECT_EQ(act(6).hp, c.hp);
    EXPECT_EQ(battle().enemies_alive, c.counted);
    EXPECT_EQ(st(6, 1), c.word1);
    EXPECT_EQ(st(6, 2), c.word2);
    EXPECT_EQ(st(6, 3), c.word3);
    EXPECT_EQ(st(6, 4), c.word4);
    EXPECT_EQ(act(6).model[1], c.model);
    EXPECT_EQ(at(6, 164), c.byte37 & 6);
    // An enemy that enters defeated still gets a control, but a hidden one.
    if ((c.flags & 1) != 0) {
      EXPECT_EQ(object(6).anime.visible, 0);
    }
  }
}

TEST_F(BattlerSetupTest, AnEnemyOutsideTheTableLeavesItsRecordUnused) {
  enemy(0, 9, 500, 20, 20);
  // Stale values from an earlier occupant; they must be gone afterwards even though no enemy is
  // set up.
  act(7).in_use = 1;
  act(7).hp = 3;
  // Taken before both calls, so a control that was allocated and then dropped on the failing path
  // would show as a lower count.
  const size_t free_before = free_count(GetObjManager);
  // Valid ids are 0 to 3, so 4 is the first one past the end, and -1 covers the lower side.
  set_up(7, 4, 100, 100, 0);  // the table holds 4
  set_up(7, -1, 100, 100, 0);
  EXPECT_EQ(act(7).in_use, 0);
  EXPECT_EQ(act(7).hp, 0);  // re-initialised
  EXPECT_EQ(act(7).id, 7);
  EXPECT_EQ(act(7).object, 0u);
  EXPECT_EQ(battle().enemies_alive, 0);
  EXPECT_EQ(free_count(GetObjManager), free_before);
}

// With the pool empty an enemy and a player battler are set up without a
// control (an enemy's base is not centred on a model), and the entrance then
// places them without one: the player's base moves to its row, the enemy's
// stays.
TEST_F(BattlerSetupTest, AnEmptyObjectPoolGivesANullControlAndNoModelWrites) {
  enemy(0, 9, 500, 20, 20);
  member(3).hp = 120;
  member(3).max_hp = 800;
  member(3).battle_mark = 0;
  game().game_variant = 0;
  // Each call takes one control; the loop ends at the first 0, after which a set-up finds none
  // left.
  while (call(BattleClass_AllocObjCtrl, {self()}) != 0) {
  }
  struct Case {
    const char* what;
    int record;
    bool player;
    int32_t base_x, base_y, hp;  // after the set-up
    int32_t entrance_x;          // the base x after the entrance
  };
  // A centred enemy would stand at 226, 114 (half of 32 x 48 added to 210, 90); without a control
  // it keeps 210, 90. The player starts at x 0 and reaches 400 only through the entrance.
  const Case cases[] = {
      {"an enemy entering defeated", 5, false, 210, 90, 0, 210},
      {"a player", 0, true, 0, 80, 120, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.player)
      call(BattleClass_SetBtlPlayerParam, {self(), act_addr(c.record), 3});
    else
      set_up(c.record, 0, 210, 90, 1);
    EXPECT_EQ(act(c.record).in_use, 1);
    EXPECT_EQ(act(c.record).object, 0u);
    EXPECT_EQ(act(c.record).base_x, c.base_x);  // no model to centre on
    EXPECT_EQ(act(c.record).base_y, c.base_y);
    EXPECT_EQ(act(c.record).hp, c.hp);
    // Runs over the whole battler table, so in the second case the enemy of the first one is still
    // there without a control.
    call(BattleClass_AppearBtlCharacter, {self()});
    EXPECT_EQ(act(c.record).object, 0u);
    EXPECT_EQ(act(c.record).base_x, c.entrance_x);
    EXPECT_EQ(act(c.record).base_y, c.base_y);
  }
}

TEST_F(BattlerSetupTest, CentredPairIsStoredAsTheHookLeavesIt) {
  enemy(0, 9, 500, 20, 20);
  // Static because the hook is a plain function pointer: the lambda cannot capture, yet must hand
  // the value back to the test.
  static uint64_t seen_battle;
  // Kept so that the slot can be put back; the hook table is shared beyond this test.
  const GuestHookFn before = guest_hook_slots[static_cast<int>(GuestHook::kEnhText)].load();
  guest_hook_install(GuestHook::kEnhText, [](GuestContext* ctx, uint64_t site) {
    // The slot serves several sites, so the others must pass through unchanged.
    if (site != 0x39b4b8) return 0;
    seen_battle = ctx->x[20];
    // Register 8 carries the centred x and register 9 the centred y. Changing one by an offset and
    // replacing the other shows that both are read back: 116 + 1000 = 1116, and y is -5 whatever
    // it was.
    ctx->x[8] = static_cast<uint32_t>(static_cast<int32_t>(ctx->x[8]) + 1000);
    ctx->x[9] = static_cast<uint32_t>(-5);
    return 0;
  });
  // The hook is installed already, but its switch is not on yet, so this call must give the plain
  // result.
  set_up(5, 0, 100, 100, 0);
  // Switched off: the centred pair (no texture: 32 x 48).
  EXPECT_EQ(act(5).base_x, 116);
  // Half of 32 x 48 is added to 100, 100, which gives 116 and 124.
  EXPECT_EQ(act(5).base_y, 124);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  set_up(6, 0, 100, 100, 0);
  // Put back before the checks, so nothing that runs later reaches this lambda.
  guest_hook_slots[static_cast<int>(GuestHook::kEnhText)].store(before);
  EXPECT_EQ(seen_battle, self());
  EXPECT_EQ(act(6).base_x, 1116);
  EXPECT_EQ(act(6).base_y, -5);
}

// An animated enemy's model size is the image's constant: the centring over
// sizes and positions that round, saturate and give NaN.
TEST_F(BattlerSetupTest, CentringAgainstTheReference) {
  Aarch64Reference ref(TRX_ENEMY_CENTRE_REF);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  enemy(0, 9, 500, 20, 20);
  enemy_set<int8_t>(0, 73, 1);  // animated: the size from the constant
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN and 1e10 have no int32 value, and 3.4e38 is close to the largest float; -0.999 and 0.75
  // test the cut towards zero around small sums.
  const float sizes[][2] = {{33.0f, 47.0f},  {0.75f, -7.5f},  {nan, 12.0f},
                            {1e10f, -1e10f}, {3.4e38f, 1.0f}, {-0.999f, 16777215.0f}};
  // 16777217 is 2^24 + 1, which a float cannot hold exactly, and 33554431 likewise needs 25 bits.
  // The lowest int32 is written as a subtraction because its digits alone do not fit an int.
  const int32_t points[][2] = {{0, 0}, {100, 88}, {-300, 7}, {2147483647, -2147483647 - 1}, {16777217, 33554431}};
  auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  for (const auto& s : sizes) {
    // Overwrites the size constant in the image, which an animated enemy uses in place of a
    // texture's size.
    image().write(kModelSize, std::array<float, 2>{s[0], s[1]});
    for (const auto& p : points) {
      reset(5);
      set_up(5, 0, p[0], p[1], 0);
      const int32_t x = act(5).base_x, y = act(5).base_y;
      // Floats go to the reference as raw bit patterns, so no decimal rounding gets between the
      // two sides.
      ref.add_ints(Aarch64Reference::line(
                       "centre", {u(p[0]), u(p[1]), std::bit_cast<uint32_t>(s[0]), std::bit_cast<uint32_t>(s[1])}),
                   [x, y] {
                     return std::vector<uint32_t>{static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
                   });
      // Ends the enemy of this round; the loops make 6 * 5 = 30 set-ups on the same record.
      call(BattleClass_ReleaseBtlEnemy, {self()});
    }
  }
  // The comparison happens here, once all pairs have been collected.
  ref.check();
}

TEST_F(BattlerSetupTest, TheListOfEnemiesToAppearSetsUpRecordsFromFive) {
  enemy(0, 9, 500, 20, 20);
  enemy(2, 9, 300, 20, 20);
  battle().appear_count = 3;
  // Each entry is id, x, y and flags: one ordinary enemy, one entering defeated, and one whose id
  // is outside the table.
  const int32_t entries[3][4] = {{0, 100, 80, 0}, {2, 140, 200, 1}, {9, 0, 0, 0}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) battle().appear[i][k] = entries[i][k];
  // A leftover count that must be discarded: the result below is 1, not 10.
  battle().enemies_alive = 9;
  call(BattleClass_InitBtlEnemyParam, {self()});
  EXPECT_EQ(act(5).in_use, 1);
  EXPECT_EQ(act(5).unit_no, 0);
  EXPECT_EQ(act(6).in_use, 1);
  EXPECT_EQ(act(6).hp, 0);
  EXPECT_EQ(act(7).in_use, 0);  // enemy 9 is outside the table
  EXPECT_EQ(battle().enemies_alive, 1);
  // A count past the eight entries reads only the eight.
  battle().appear_count = 100;
  // All eight entries become enemy 0 without flags, so the alive count equals the number of
  // entries read.
  for (int i = 0; i < 8; ++i) battle().appear[i][0] = battle().appear[i][3] = 0;
  call(BattleClass_InitBtlEnemyParam, {self()});
  EXPECT_EQ(battle().enemies_alive, 8);
}

// Fixture for the start-of-battle level comparison: levels() fills the two sides and run() makes
// the one call under test.
class FirstStrikeTest : public BattlersTest {
 protected:
  // The party fills records from 0 and the enemies from 5, so a party list may hold at most five
  // levels. Records beyond the lists stay as they were.
  void levels(std::initializer_list<int> party, std::initializer_list<int> enemies) {
    int i = 0;
    for (int l : party) {
      act(i).in_use = 1;
      act(i).level = l;
      act(i).member = guest_addr(&member(i));
      // Words 344 and 348 are the member's chances to cancel an ambush and a back attack. They are
      // zeroed here, so a test that wants them must set them after calling levels().
      guest_write<int32_t>(act(i).member + 344, 0);
      guest_write<int32_t>(act(i).member + 348, 0);
      ++i;
    }
    i = 5;
    for (int l : enemies) {
      act(i).in_use = 1;
      act(i).level = l;
      ++i;
    }
  }
  void run() { call(BattleClass_InitBtlStatus, {self()}); }
};

TEST_F(FirstStrikeTest, TheRollAtLevelTwentyAgainstTwenty) {
  struct Case {
    const char* name;
    int32_t r, r2;  // r2 -1: not drawn
    uint32_t flags;
  };
  // At equal levels 224 to 238 is preemptive. From 239 a second draw decides: up to 190 is an
  // ambush, from 191 a back attack. The rows sit on both sides of each limit.
  const Case cases[] = {
      {"below the preemptive range", 223, -1, 0},
      {"preemptive from 224", 224, -1, 1},
      {"preemptive to 238", 238, -1, 1},
      {"ambush", 239, 190, 2},
      {"back attack", 255, 191, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    levels({20, 20}, {20});
    // A flag left by the previous case would count as a preset and suppress the roll.
    battle().battle_flags = 0;
    RandScript rand;
    rand.draw(256, c.r);
    if (c.r2 >= 0) rand.draw(256, c.r2);
    run();
    EXPECT_EQ(battle().battle_flags, c.flags);
  }
}

TEST_F(FirstStrikeTest, AMembersChanceCancelsTheAmbushOrBackAttack) {
  struct Case {
    const char* name;
    int32_t r2, ambush_chance, back_chance;
    std::vector<std::pair<int32_t, int32_t>> draws;  // Rand(100) draws after the roll
    uint32_t flags;
  };
  // A chance works when the draw is below it: 29 cancels at 30, but 30 does not. The first success
  // ends the drawing, and a chance of 0 draws nothing.
  const Case cases[] = {
      {"full ambush chance cancels", 10, 100, 0, {{100, 99}}, 0},
      {"a failed chance keeps the ambush", 10, 30, 0, {{100, 30}, {100, 80}}, 2},
      {"the second member cancels", 10, 30, 0, {{100, 50}, {100, 29}}, 0},
      {"no back-attack chance: no draw", 250, 100, 0, {}, 4},
      {"a back-attack chance", 250, 0, 60, {{100, 59}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    levels({20, 20}, {20});
    for (int i = 0; i < 2; ++i) {
      guest_write<int32_t>(guest_addr(&member(i)) + 344, c.ambush_chance);
      guest_write<int32_t>(guest_addr(&member(i)) + 348, c.back_chance);
    }
    battle().battle_flags = 0;
    RandScript rand;
    // 240 lies above the preemptive range, so the second draw always follows: 10 selects the
    // ambush and 250 the back attack.
    rand.draw(256, 240).draw(256, c.r2);
    for (const auto& d : c.draws) rand.draw(d.first, d.second);
    run();
    EXPECT_EQ(battle().battle_flags, c.flags);
  }
}

TEST_F(FirstStrikeTest, PresetsAndEnemyFlagsSkipTheRoll) {
  levels({20}, {20, 20});
  for (uint32_t preset : {1u, 2u, 4u, 8u}) {
    battle().battle_flags = preset;
    RandScript rand;  // no draw
    run();
    EXPECT_EQ(battle().battle_flags, preset);
  }
  battle().battle_flags = 0x80;  // a bit outside 0-3 does not
  {
    RandScript rand;
    // The roll is expected here; 0 lies below the preemptive range, so no flag is added by it.
    rand.draw(256, 0);
    run();
  }
  battle().battle_flags = 0;
  // Only the second enemy carries the bit; one such enemy is enough to stop the roll for the
  // battle.
  at(6, 164) = 2;
  RandScript rand;
  run();
  EXPECT_EQ(battle().battle_flags, 0u);
}

TEST_F(FirstStrikeTest, EscapeStepsFollowTheClampedLevelRatio) {
  struct Case {
    const char* name;
    int party, enemy;
    int32_t steps;  // with U = 64
  };
  // The ratio is enemy level * 256 / party level, held between 64 and 512. Level 30 against 20
  // gives 384, and 64 * 384 / 256 = 96; 100 against 10 would be 2560 and stops at 512, giving 128.
  const Case cases[] = {{"even", 20, 20, 64},
                        {"E 100 / P 10: twice", 10, 100, 128},
                        {"E 1 / P 99: a quarter", 99, 1, 16},
                        {"E 30 / P 20", 20, 30, 64 * (30 * 256 / 20) / 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears every record, so levels from the previous case do not enter the comparison.
    for (int i = 0; i < kBattlers; ++i) reset(i);
    levels({c.party}, {c.enemy});
    battle().time_unit = 64;
    // Bit 3 is a preset, so the roll is skipped and the case needs no random script.
    battle().battle_flags = 8;
    run();
    EXPECT_EQ(battle().escape_needed, c.steps);
  }
  // T never falls below 225: party 20 against 100 is still preemptive at 224.
  for (int i = 0; i < kBattlers; ++i) reset(i);
  levels({20}, {100});
  battle().battle_flags = 0;
  RandScript rand;
  rand.draw(256, 224);
  run();
  EXPECT_EQ(battle().battle_flags, 1u);
}

TEST_F(FirstStrikeTest, TheEntryHookSkipsRollAndSteps) {
  levels({20}, {20});
  // A marker value: it survives only if the step calculation did not run.
  battle().escape_needed = 77;
  const GuestHookFn before = guest_hook_slots[static_cast<int>(GuestHook::kEnhGame)].load();
  // Returning 1 at this site makes the function leave at its entry; other sites get 0 and carry
  // on.
  guest_hook_slots[static_cast<int>(GuestHook::kEnhGame)].store(
      [](GuestContext*, uint64_t site) { return site == 0x399ac8 ? 1 : 0; });
  RandScript rand;
  run();
  guest_hook_slots[static_cast<int>(GuestHook::kEnhGame)].store(before);
  EXPECT_EQ(battle().escape_needed, 77);
  EXPECT_EQ(battle().battle_flags, 0u);
}

}  // namespace

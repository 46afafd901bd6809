// The battle script's battler parameters and status words through the game
// library's byte tables: every getter entry on a player and an enemy, the
// range handler, every setter entry with its clamps, the danger bit and its
// idle-animation refresh, the row, the enhancements' hook at the setter's
// entry, the averages and the status words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle/battlers.h"
#include "game/battle/script_ops_fixture.h"
#include "game/battle/script_params.guest.h"
#include "runtime/guest_hooks.h"

namespace {

constexpr uint64_t kGetParams = 0x3186cc, kSetParams = 0x3185c6, kGetStatus = 0x318592, kSetStatus = 0x31859c;
constexpr uint32_t kDanger = 1u << 29;

// Byte offsets of the record's words the entries reach.
constexpr size_t kLevel = 40, kMaxHp = 44, kHp = 48, kMaxMp = 52, kMp = 56, kRow = 160, kBaseX = 1596;
constexpr size_t kEffectFlag = 2108, kHoldWaitAnime = kBtlHoldWaitAnim;

// The getter's plain word entries and their offsets, in the Part's order.
struct Word {
  uint8_t entry;
  size_t offset;
};
constexpr Word kGetWords[] = {{0, 412},  {11, 416}, {13, 40},  {15, 44},  {17, 52},  {19, 48},  {21, 56},
                              {36, 76},  {38, 84},  {40, 88},  {42, 92},  {44, 96},  {46, 100}, {48, 60},
                              {50, 64},  {52, 72},  {54, 68},  {56, 104}, {58, 328}, {60, 336}, {62, 312},
                              {64, 320}, {66, 324}, {68, 332}, {70, 160}, {72, 20},  {78, 372}, {80, 164},
                              {82, 4},   {88, 200}, {90, 208}, {92, 204}, {94, 212}};
constexpr Word kSetWords[] = {
    {0, 412},  {2, 416},  {4, 40},   {6, 44},    {8, 52},    {27, 56},   {59, 76},   {61, 84},   {63, 88},  {65, 92},
    {67, 96},  {69, 100}, {71, 60},  {73, 64},   {75, 72},   {77, 68},   {79, 104},  {81, 328},  {83, 336}, {85, 312},
    {87, 320}, {89, 324}, {91, 332}, {105, 372}, {107, 164}, {109, 200}, {111, 208}, {113, 204}, {115, 212}};

class ScriptParams : public ScriptOpsTest {
 protected:
  // Parameter id `id` reaches `entry` in the getter's (or setter's) table.
  int32_t get(int i, int32_t id) {
    return static_cast<int32_t>(call(BattleClass_BSC_GetParamValue, {self(), act_addr(i), static_cast<uint32_t>(id)}));
  }
  int32_t get_entry(int i, uint8_t e) {
    entry(kGetParams, 100, e);
    return get(i, 100);
  }
  void set(int32_t id, int32_t v) {
    call(BattleClass_BSC_SetParamValue, {self(), static_cast<uint32_t>(id), static_cast<uint32_t>(v)});
  }
  void set_entry(uint8_t e, int32_t v, int32_t id = 50) {
    entry(kSetParams, static_cast<uint32_t>(id), e);
    set(id, v);
  }
  // Every word of the record patterned by its offset.
  void pattern(int i) {
    for (size_t off = 20; off < 1580; off += 4) word(i, off) = static_cast<int32_t>(off * 7 + 3);
  }
};

TEST_F(ScriptParams, EveryGetterEntryOnAPlayerAndAnEnemy) {
  pattern(kActor);
  MEMBER_STATUS& m = game().members[2];
  act(kActor).side = 0;
  act(kActor).member = at(m);
  m.id = -5;
  m.chara = 200;
  enemy(6, 1);
  pattern(6);
  act(6).side = 1;
  act(6).unit_no = 1;
  ENEMY_DATA& e = enemy_data(1);
  e.param2 = 0xf1;         // type byte
  e.param5 = 0x12345678u;  // money
  reinterpret_cast<uint8_t*>(&e)[37] = 0xe2;
  e.param15 = 0xfff0;  // the item taken, signed
  for (const Word& w : kGetWords) {
    SCOPED_TRACE(static_cast<int>(w.entry));
    EXPECT_EQ(get_entry(kActor, w.entry), word(kActor, w.offset));
    EXPECT_EQ(get_entry(6, w.entry), word(6, w.offset));
  }
  struct Case {
    uint8_t entry;
    int32_t player, enemy;
  };
  const int32_t hp3 = word(kActor, kHp), max3 = word(kActor, kMaxHp);
  word(6, kHp) = 30;
  word(6, kMaxHp) = 200;
  word(6, kMp) = 1;
  word(6, kMaxMp) = 0;
  const std::vector<Case> cases = {
      {8, 0, -16},
      {23, max3 - hp3, 170},
      {26, word(kActor, kMaxMp) - word(kActor, kMp), -1},
      {29, hp3 * 100 / max3, 15},
      {31, word(kActor, kMp) * 100 / word(kActor, kMaxMp), 0},  // no maximum: 0
      {74, 200, 0xf1},
      {82, kActor, 6},
      {84, -5, 1},
      {96, 0, 0xe2},
      {99, 0, 0x12345678},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.entry));
    EXPECT_EQ(get_entry(kActor, c.entry), c.player);
    EXPECT_EQ(get_entry(6, c.entry), c.enemy);
  }
  // An enemy without a record reads its record's fields as 0.
  act(6).unit_no = 50;
  EXPECT_EQ(get_entry(6, 99), 0);
  EXPECT_EQ(get_entry(6, 82), 6);
}

// Ids above 112 and the range entry: status timers 200-243, a member's battle
// values 250-281 (players only), 0 for anything else.
TEST_F(ScriptParams, TheRangeHandler) {
  pattern(kActor);
  act(kActor).side = 0;
  enemy(6, 0);
  pattern(6);
  act(6).side = 1;
  MEMBER_STATUS& m = game().members[2];
  for (int k = 0; k < 32; ++k) m.effect[k] = 1000 + k;
  entry(kGetParams, 112, 2);
  struct Case {
    int32_t id, player, enemy;
  };
  const std::vector<Case> cases = {
      {200, word(kActor, 432), word(6, 432)},
      {243, word(kActor, 604), word(6, 604)},
      {250, 1000, 0},
      {281, 1031, 0},
      {244, 0, 0},
      {282, 0, 0},
      {113, 0, 0},
      {112, 0, 0},
      {-1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(get(kActor, c.id), c.player);
    EXPECT_EQ(get(6, c.id), c.enemy);
  }
}

TEST_F(ScriptParams, EverySetterEntryAndItsClamps) {
  for (const Word& w : kSetWords) {
    SCOPED_TRACE(static_cast<int>(w.entry));
    set_entry(w.entry, 321);
    EXPECT_EQ(word(kActor, w.offset), 321);
  }
  word(kActor, kMaxHp) = 400;
  word(kActor, kMaxMp) = 90;
  struct Case {
    uint8_t entry;
    int32_t value;
    size_t offset;
    int32_t want;
  };
  const std::vector<Case> cases = {
      {29, 150, kHp, 250},  {29, 500, kHp, 0}, {32, 10, kMp, 80}, {32, 91, kMp, 0},   {35, 50, kHp, 200},
      {35, 250, kHp, 1000}, {47, 33, kMp, 29}, {47, 0, kMp, 0},   {6, -5, kMaxHp, 0},  // negative below id 100: 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.entry) + " " + std::to_string(c.value));
    set_entry(c.entry, c.value);
    EXPECT_EQ(word(kActor, c.offset), c.want);
    word(kActor, kMaxHp) = 400;
  }
  // At id 100 or more a negative value is kept.
  set_entry(105, -5, 101);
  EXPECT_EQ(word(kActor, 372), -5);
  set(200, -5);
  EXPECT_EQ(word(kActor, 432), -5);
  set(243, 6);
  EXPECT_EQ(word(kActor, 604), 6);
  // Entry 93 and ids outside every range change nothing.
  const BattleClass before = battle();
  set_entry(93, 7);
  set(150, 7);
  set(244, 7);
  set(-3, 7);
  EXPECT_EQ(std::memcmp(&before, &battle(), sizeof before), 0);
  no_actor();
  set_entry(4, 77);
  EXPECT_NE(word(kActor, kLevel), 77) << "no actor, nothing";
}

// The HP entry keeps the danger bit (HP at most max / 8) and refreshes the
// idle animation only when the bit changed.
TEST_F(ScriptParams, TheHpEntryKeepsTheDangerBit) {
  entry(kSetParams, 30, 10);
  word(kActor, kMaxHp) = 800;
  struct Case {
    int32_t hp;
    bool danger, refreshed;
  };
  const std::vector<Case> cases = {
      {100, true, true}, {100, true, false}, {101, false, true}, {500, false, false}, {0, true, true},
  };
  act(kActor).status[1] = 0x4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hp);
    act(kActor).effect_flag = 0xaa;  // the refresh rewrites it
    byte(kActor, kHoldWaitAnime) = 0;
    set(30, c.hp);
    EXPECT_EQ(word(kActor, kHp), c.hp);
    EXPECT_EQ(act(kActor).status[1], 0x4u | (c.danger ? kDanger : 0));
    EXPECT_EQ(act(kActor).effect_flag != 0xaa, c.refreshed);
  }
  // The computed HP setters leave the bit alone.
  entry(kSetParams, 31, 29);
  set(31, 800);
  EXPECT_EQ(word(kActor, kHp), 0);
  EXPECT_EQ(act(kActor).status[1] & kDanger, kDanger);
  set(31, 0);
  EXPECT_EQ(word(kActor, kHp), 800);
  EXPECT_EQ(act(kActor).status[1] & kDanger, kDanger);
}

// The row is value & 1, and the battler is placed for it.
TEST_F(ScriptParams, TheRowPlacesThePartyBattler) {
  entry(kSetParams, 40, 99);
  game().game_variant = 0;
  set(40, 3);
  EXPECT_EQ(word(kActor, kRow), 1);
  int32_t x = 0;
  ASSERT_TRUE(battlers::party_base_x(kActor, 1, &x));
  EXPECT_EQ(word(kActor, kBaseX), x);
  set(40, 2);
  EXPECT_EQ(word(kActor, kRow), 0);
  ASSERT_TRUE(battlers::party_base_x(kActor, 0, &x));
  EXPECT_EQ(word(kActor, kBaseX), x);
}

int g_hook_result = 0;
int32_t g_hook_value = 0;
uint64_t g_hook_site = 0;
int value_hook(GuestContext* ctx, uint64_t site) {
  g_hook_site = site;
  ctx->x[2] = static_cast<uint32_t>(g_hook_value);
  return g_hook_result;
}

// The enhancements' hook at the setter's entry: nonzero returns at once,
// zero lets the setter store the value it left in x2.
TEST_F(ScriptParams, TheHookAtTheSetterEntry) {
  entry(kSetParams, 4, 4);
  guest_hook_install(GuestHook::kEnhGame, value_hook);
  g_hook_result = 1;
  g_hook_value = 55;
  word(kActor, kLevel) = 9;
  set(4, 20);
  EXPECT_EQ(g_hook_site, 0x3ab008u);
  EXPECT_EQ(word(kActor, kLevel), 9) << "refused: nothing changes";
  g_hook_result = 0;
  set(4, 20);
  EXPECT_EQ(word(kActor, kLevel), 55) << "the value the hook left";
  g_hook_value = -8;
  set(4, 20);
  EXPECT_EQ(word(kActor, kLevel), 0) << "the hook's value clamped as any";
  guest_hook_install(GuestHook::kEnhGame, enh_hook_game);
}

TEST_F(ScriptParams, AveragesOfTheAbleBattlers) {
  entry(kGetParams, 13, 13);
  for (int i = 0; i < 3; ++i) player(i, i);
  word(0, kLevel) = 4;
  word(1, kLevel) = 7;
  word(2, kLevel) = 50;
  act(2).status[0] = 0x80;
  enemy(5, 0);
  word(5, kLevel) = 100;
  auto average = [&](int32_t first, int32_t end) {
    return static_cast<int32_t>(
        call(BattleClass_BSC_GetAverageParam, {self(), 13, static_cast<uint32_t>(first), static_cast<uint32_t>(end)}));
  };
  word(kActor, kLevel) = 1;
  EXPECT_EQ(average(0, 3), 5) << "(4 + 7) / 2";
  EXPECT_EQ(average(0, 4), 4) << "(4 + 7 + 1) / 3";
  EXPECT_EQ(average(0, 13), 28) << "(4 + 7 + 1 + 100) / 4";
  EXPECT_EQ(average(3, 3), 0);
  EXPECT_EQ(average(4, 2), 0);
  EXPECT_EQ(average(2, 3), 0) << "none able";
  EXPECT_EQ(average(-5, 1), 4) << "records outside 0-12 are not read";
}

// The status words by index through their tables; the store is plain.
TEST_F(ScriptParams, StatusWords) {
  // Index i reaches: 0-1 through entry 0 (word i - 1 of the eight from +108:
  // index 0 reads the word before them), then the named words.
  const uint8_t entries[10] = {0, 0, 0, 4, 6, 8, 10, 12, 14, 0};
  const size_t offsets[10] = {104, 108, 112, 180, 184, 132, 420, 424, 148, 140};
  for (uint32_t i = 0; i < 10; ++i) {
    entry(kGetStatus, i, entries[i]);
    entry(kSetStatus, i, entries[i]);
  }
  pattern(kActor);
  for (uint32_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(static_cast<int32_t>(call(BattleClass_BSC_GetStatus, {self(), i})), word(kActor, offsets[i]));
    call(BattleClass_BSC_SetStatus, {self(), i, 0xdead0000u + i});
    EXPECT_EQ(static_cast<uint32_t>(word(kActor, offsets[i])), 0xdead0000u + i);
  }
  const BattleClass before = battle();
  call(BattleClass_BSC_SetStatus, {self(), 10, 1});
  EXPECT_EQ(call(BattleClass_BSC_GetStatus, {self(), 10}), 0u);
  EXPECT_EQ(std::memcmp(&before, &battle(), sizeof before), 0);
  no_actor();
  const BattleClass without = battle();
  EXPECT_EQ(call(BattleClass_BSC_GetStatus, {self(), 3}), 0u);
  call(BattleClass_BSC_SetStatus, {self(), 3, 1});
  EXPECT_EQ(std::memcmp(&without, &battle(), sizeof without), 0);
}

TEST_F(ScriptParams, AStatusIndexWithoutAHandlerStops) {
  entry(kGetStatus, 4, 2);
  EXPECT_EXIT(call(BattleClass_BSC_GetStatus, {self(), 4}), ::testing::ExitedWithCode(1), "");
}

}  // namespace

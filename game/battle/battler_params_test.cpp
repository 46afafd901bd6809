// A battler's numbers: the gauge length over speed, boosts and the time
// unit; the member's totals with the soft cap and the sign-extended
// attribute words; the hands and their weapons for players and enemies; the
// enemies' rows from their boxes.
#include <gtest/gtest.h>

#include "game/battle/battler_params.guest.h"
#include "game/battle/battlers_fixture.h"
#include "game/engine/scene/obj_ctrl.h"

namespace {

using BattlerParamsTest = BattlersTest;

TEST_F(BattlerParamsTest, GaugeLengthFollowsSpeedBoostsAndTheTimeUnit) {
  struct Case {
    const char* name;
    int32_t speed, boost, turn;  // percentages; 0 = bit clear
    int32_t unit, average;
    int32_t wait;
  };
  // 16 x max(1, U x A / s'), s' the boosted speed (at least 1).
  const Case cases[] = {
      {"as fast as the average", 10, 0, 0, 30, 10, 16 * 30},
      {"speed 0 counts as 1", 0, 0, 0, 30, 10, 16 * 300},
      {"negative speed counts as 1", -5, 0, 0, 30, 10, 16 * 300},
      {"one boost of 150", 10, 150, 0, 30, 10, 16 * (300 / 15)},
      {"the turn status alone", 10, 0, 50, 30, 10, 16 * (300 / 5)},
      {"two boosts of 150 give 200", 10, 150, 150, 30, 10, 16 * (300 / 20)},
      {"boosts summing to 0 leave the speed", 10, -50, 50, 30, 10, 16 * 30},
      {"a time unit of 0 still gives 16", 10, 0, 0, 0, 10, 16},
      {"a slow battler", 3, 0, 0, 30, 10, 16 * 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset(0);
    act(0).speed = c.speed;
    if (c.boost != 0) {
      st(0, 2) |= 1u << 26;
      at(0, 592) = c.boost;
    }
    if (c.turn != 0) {
      st(0, 4) |= 1u << 2;
      at(0, 520) = c.turn;
    }
    // A percentage whose bit is clear counts for nothing.
    if (c.boost == 0) at(0, 592) = 500;
    battle().time_unit = c.unit;
    battle().party_speed = c.average;
    EXPECT_EQ(static_cast<int32_t>(call(BattleClass_CalcMyTimer, {self(), act_addr(0)})), c.wait);
  }
}

TEST_F(BattlerParamsTest, MemberStatusSoftCapsTheFiveStatsAndCopiesTheTotals) {
  MEMBER_STATUS& m = member(3);
  m.level = 41;
  m.max_hp = 2400;
  m.max_mp = 310;
  const int32_t stats[5] = {150, 201, 99, 100, 101};  // strength, speed, vitality, two magic stats
  for (int k = 0; k < 5; ++k) m.stat[k] = stats[k];
  m.attack_total = 180;
  m.attack = 95;
  for (int k = 0; k < 4; ++k) m.defence[k] = 10 + k;
  const int16_t words[8] = {0x12, -32768, 3, -1, 0, 0x7fff, 0x80, 9};
  const uint64_t rec = guest_addr(&m);
  for (uint64_t k = 0; k < 8; ++k) guest_write<int16_t>(rec + 572 + 2 * k, words[k]);
  guest_write<uint32_t>(rec + 588, 0x440u);
  guest_write<int32_t>(rec + 592, 35);
  guest_write<uint32_t>(rec + 596, 0x81u);
  guest_write<uint32_t>(rec + 600, 0x20001u);
  at(0, 152) = 77;  // timed-status immunities: cleared
  call(BattleClass_SetMemberStatus, {self(), act_addr(0), 3});
  const BTLACT& b = act(0);
  EXPECT_EQ(b.member, rec);
  EXPECT_EQ(b.level, 42);
  EXPECT_EQ(b.max_hp, 2400);
  EXPECT_EQ(b.max_mp, 310);
  EXPECT_EQ(b.stat[0], 125);  // 100 + 50 / 2
  EXPECT_EQ(b.stat[1], 99);
  EXPECT_EQ(b.stat[2], 100);
  EXPECT_EQ(b.stat[3], 100);
  EXPECT_EQ(b.speed, 150);
  EXPECT_EQ(b.attack, 180);
  EXPECT_EQ(b.hit, 95);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(b.defence[k], 10 + k);
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(at(0, 108 + 4 * k), static_cast<int32_t>(words[k])) << k;
  EXPECT_EQ(static_cast<uint32_t>(at(0, 112)), 0xffff8000u);
  EXPECT_EQ(at(0, 140), 0x440);
  EXPECT_EQ(at(0, 144), 35);
  EXPECT_EQ(at(0, 148), 0x81);
  EXPECT_EQ(at(0, 152), 0);
  EXPECT_EQ(at(0, 156), 0x20001);
  EXPECT_EQ(b.hp, 0);  // left to the caller
}

TEST_F(BattlerParamsTest, HandsRecordTheirWeaponsAndTheAttackingHands) {
  enum : int16_t { kSword = 10, kBow = 11, kShield = 12, kBadge = 13 };
  game().items[kSword].kind = 3;
  game().items[kBow].kind = 15;
  game().items[kShield].kind = 16;
  game().items[kBadge].kind = 0;
  struct Case {
    const char* name;
    int side;
    int16_t hand0, hand1;
    uint8_t main_hand;
    int32_t mode, dual, kind0, kind1;
  };
  const Case cases[] = {
      {"shield and sword", 0, kShield, kSword, 0, 2, 0, 0, 3},
      {"sword and shield", 0, kSword, kShield, 1, 1, 0, 3, 0},
      {"two weapons", 0, kSword, kBow, 0, 3, 1, 3, 15},
      {"bare hands, main hand 0", 0, 0, 0, 0, 1, 0, 0, 0},
      {"bare hands, main hand 1", 0, kBadge, 0, 1, 2, 0, 0, 0},
      {"an item id past the table", 0, 700, -1, 1, 2, 0, 0, 0},
      {"an enemy without weapons", 1, 0, kShield, 1, 1, 0, 0, 0},
      {"an enemy with a bow", 1, 0, kBow, 0, 2, 0, 0, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset(c.side == 0 ? 1 : 6);
    BTLACT& b = act(c.side == 0 ? 1 : 6);
    b.side = c.side;
    b.unit_no = 2;
    b.dual_wield = 9;
    if (c.side == 0) {
      member(2).equip[0] = c.hand0;
      member(2).equip[1] = c.hand1;
      member(2).main_hand = c.main_hand;
      b.member = guest_addr(&member(2));
    } else {
      enemy_set<int16_t>(2, 74, c.hand0);
      enemy_set<int16_t>(2, 76, c.hand1);
    }
    call(BattleClass_SetBtlEquipParam, {self(), guest_addr(&b)});
    EXPECT_EQ(b.hand_item[0], c.hand0);
    EXPECT_EQ(b.hand_item[1], c.hand1);
    EXPECT_EQ(b.hand_mode, c.mode);
    EXPECT_EQ(b.dual_wield, c.dual);
    EXPECT_EQ(b.hand_attr[0], c.kind0);
    EXPECT_EQ(b.hand_attr[1], c.kind1);
  }
  // An enemy id the table does not hold: empty hands.
  reset(7);
  act(7).side = 1;
  act(7).unit_no = 40;
  call(BattleClass_SetBtlEquipParam, {self(), act_addr(7)});
  EXPECT_EQ(act(7).hand_item[0], 0);
  EXPECT_EQ(act(7).hand_mode, 1);
}

TEST_F(BattlerParamsTest, AnEnemyStandsBehindALivingEnemyFurtherRightThatOverlapsIt) {
  std::array<KelObjCtrl, 4> objects{};
  struct Enemy {
    int32_t x, y;
    float w, h;
    uint32_t status1;
  };
  // 5 overlaps 6 (further right); 7 lies below both; 8 is further right than 7 but dead.
  const Enemy enemies[4] = {
      {100, 100, 40, 40, 0}, {160, 110, 40, 40, 0}, {120, 300, 40, 40, 0}, {200, 300, 40, 40, 0x80}};
  for (int k = 0; k < 4; ++k) {
    BTLACT& b = act(5 + k);
    b.in_use = 1;
    b.side = 1;
    b.base_x = enemies[k].x;
    b.base_y = enemies[k].y;
    b.row = 7;
    b.status[0] = enemies[k].status1;
    objects[k].anchor_width = enemies[k].w;
    objects[k].anchor_height = enemies[k].h;
    b.object = guest_addr(&objects[k]);
  }
  // A battler without a control is its base point.
  act(9).in_use = 1;
  act(9).side = 1;
  act(9).base_x = 110;
  act(9).base_y = 100;
  call(BattleClass_CheckEnemyPosition, {self()});
  EXPECT_EQ(act(5).row, 1);
  EXPECT_EQ(act(6).row, 0);
  EXPECT_EQ(act(7).row, 0);
  EXPECT_EQ(act(8).row, 7);  // dead: left alone
  EXPECT_EQ(act(9).row, 1);  // 5 and 6 lie further right over its point
}

}  // namespace

// A battler's state over time: the field's HP and MP ticks, the chance
// recoveries and the HP loss tick, stop freezing only the countdowns in ATB
// ticks, the timed magic statuses through the library's handler table,
// gradual petrification and death with its script, actions and drops.
#include <gtest/gtest.h>

#include <cstring>

#include "game/battle/battler_commit.guest.h"
#include "game/battle/battler_timers.guest.h"
#include "game/battle/battler_timers_fixture.h"
#include "game/battle/battler_values.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/palette_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/enh_hook_game.h"
#include "runtime/guest_hooks.h"
#include "support/rand_script.h"

namespace {

constexpr uint32_t kDead = 0x80, kDanger = 1u << 29;

TEST_F(BattlerTimersTest, FieldTicksChangeHpAndMpByTheirShareOfTheMaximum) {
  struct Case {
    const char* name;
    int32_t d_hp, d_mp;  // 255ths of the maximum per tick
    int32_t max_hp, hp, mp;
    bool survives;  // the first rule byte
    int32_t want_hp, want_mp;
    bool dead, danger, result;
  };
  const Case cases[] = {
      {"-1/255 of 100 HP still costs 1", -1, 0, 100, 50, 50, false, 49, 50, false, false, false},
      {"a gain is at least 1 and capped", 1, 0, 100, 99, 50, false, 100, 50, false, false, false},
      {"a gain of a share", 51, 0, 100, 10, 50, false, 30, 50, false, false, false},
      {"the HP tick kills", -255, 0, 100, 1, 50, false, 0, 50, true, false, true},
      {"the first rule byte keeps a battler at 0 HP", -255, 0, 100, 1, 50, true, 0, 50, false, true, false},
      {"the MP tick never kills", 0, -255, 100, 50, 1, false, 50, 0, false, false, false},
      {"an MP gain is capped", 0, 255, 100, 50, 60, false, 50, 100, false, false, false},
      {"HP exactly at an eighth is danger", -1, 0, 80, 11, 50, false, 10, 50, false, true, false},
      {"HP above an eighth is not", -1, 0, 80, 12, 50, false, 11, 50, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BTLACT& b = battler(6, c.hp, c.max_hp);
    b.mp = c.mp;
    byte(6, kBtlRuleFlags) = c.survives ? 1 : 0;
    side_field(1, 1) = c.d_hp;
    side_field(1, 2) = c.d_mp;
    field_tick(0) = 16;  // both ticks fall due in this step
    field_tick(1) = 5;
    battle().enemies_alive = 3;
    EXPECT_EQ(step(), c.result);
    EXPECT_EQ(b.hp, c.want_hp);
    EXPECT_EQ(b.mp, c.want_mp);
    EXPECT_EQ((b.status[0] & kDead) != 0, c.dead);
    EXPECT_EQ(battle().enemies_alive, c.dead ? 2 : 3);
    if (!c.dead) {
      EXPECT_EQ((b.status[1] & kDanger) != 0, c.danger);
    }
    EXPECT_EQ(field_tick(0), 4 * kUnit) << "restarted";
    EXPECT_EQ(field_tick(1), 4 * kUnit);
  }
  // A tick not yet due changes nothing.
  BTLACT& b = battler(6, 50);
  side_field(1, 1) = -255;
  field_tick(0) = 17;
  field_tick(1) = 0;
  EXPECT_FALSE(step());
  EXPECT_EQ(b.hp, 50);
  EXPECT_EQ(field_tick(0), 1);
  EXPECT_EQ(field_tick(1), 0);
}

TEST_F(BattlerTimersTest, ChanceRecoveriesRollAgainstTheirGauges) {
  // Status 0x1000 with vitality 0: from -25600 each failure adds 51200 / 16,
  // so eight rolls fail whatever they draw.
  BTLACT& b = battler(1);
  b.stat[1] = 0;
  b.status[0] = 0x1000;
  timer(1, 31) = -25600;
  {
    RandScript rand;
    for (int k = 0; k < 8; ++k) {
      timer(1, 5) = 16;
      rand.draw(10000, 0);
      step();
      ASSERT_NE(b.status[0] & 0x1000, 0u) << "roll " << k;
      EXPECT_EQ(timer(1, 31), -25600 + (k + 1) * 3200);
      EXPECT_EQ(timer(1, 5), static_cast<int32_t>(call(BattleClass_CalcMyTimer, {self(), act_addr(1)})) / 4);
    }
    // The ninth roll has a chance of 0 / 32: a draw of 0 is not below it.
    timer(1, 5) = 1;
    rand.draw(10000, 0);
    step();
    EXPECT_NE(b.status[0] & 0x1000, 0u);
    // At 3200 the chance is 100 in 10000: 99 recovers.
    EXPECT_EQ(timer(1, 31), 3200);
    timer(1, 5) = 1;
    rand.draw(10000, 99);
    step();
    EXPECT_EQ(b.status[0] & 0x1000, 0u);
    EXPECT_EQ(timer(1, 31), 0);
    EXPECT_EQ(timer(1, 5), 0);
  }
  // Above the threshold no chance is drawn.
  struct Gauge {
    uint32_t bit;
    int gauge, interval;
    int32_t value;
    bool recovers;
  };
  const Gauge gauges[] = {{0x1000, 31, 5, 80000, true},
                          {0x1000, 31, 5, 79999, false},
                          {0x800, 33, 32, 80008, true},
                          {0x800, 33, 32, 80007, false}};
  for (const Gauge& g : gauges) {
    SCOPED_TRACE(g.value);
    BTLACT& c = battler(2);
    c.status[0] = g.bit;
    timer(2, g.gauge) = g.value;
    timer(2, g.interval) = 16;
    RandScript rand;
    if (!g.recovers) rand.draw(10000, 9999);
    step();
    EXPECT_EQ((c.status[0] & g.bit) == 0, g.recovers);
  }
  // The second recovery's gauge grows by the unboosted second magic stat,
  // the first's by the boosted vitality.
  BTLACT& d = battler(3);
  d.status[0] = 0x1800;
  d.status[1] = 1u << 26;
  d.stat[1] = 40;
  d.stat[3] = 40;
  at(3, 432 + 4 * 37) = 150;  // vitality boost: 60
  timer(3, 5) = timer(3, 32) = 1;
  RandScript rand;
  rand.draw(10000, 9999).draw(10000, 9999);
  step();
  EXPECT_EQ(timer(3, 31), (100 * 60 + 51200) / 16);
  EXPECT_EQ(timer(3, 33), (100 * 40 + 51200) / 16);
}

TEST_F(BattlerTimersTest, TheHpLossTickRequestsTheResultDisplay) {
  struct Case {
    uint32_t bits;
    int32_t vitality;
    uint8_t flag_c;
    int32_t hit;
  };
  const Case cases[] = {
      {0x1, 0, 0, -(160 / 16)},
      {0x2, 0, 0, -(160 / 8)},
      {0x1, 20, 1, -(160 / 16 - 160 * 20 / 3200)},
      {0x1, 500, 0, -1},  // at least 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    BTLACT& b = battler(2, 100, 160);
    b.status[0] = c.bits;
    b.stat[1] = c.vitality;
    timer(2, 10) = 16;
    battle().script_flags[1] = c.flag_c;
    battle().action_flags[0] = battle().action_flags[4] = 0;
    battle().target_count = 1;
    battle().targets[0] = act_addr(7);
    EXPECT_TRUE(step());
    EXPECT_EQ(at(2, kBtlHitHp), c.hit);
    EXPECT_EQ(b.status[2] & 0x11u, 0x11u);
    EXPECT_EQ(b.hp, 100) << "applied by the commit";
    EXPECT_EQ(timer(2, 10), static_cast<int32_t>(call(BattleClass_CalcMyTimer, {self(), act_addr(2)})) * 5 / 4);
    EXPECT_EQ(battle().action_flags[0], 1);
    EXPECT_EQ(battle().action_flags[4], c.flag_c == 0 ? 1 : 0);
    EXPECT_EQ(battle().work_count, 1);
    EXPECT_EQ(battle().work_targets[0], act_addr(7));
  }
}

TEST_F(BattlerTimersTest, StopFreezesTheTickCountdownsButNotTheTimedStatuses) {
  BTLACT& b = battler(1);
  b.status[0] = 0x1 | 0x100 | 0x800 | 0x1000;
  b.status[1] = 0x2 | 0x20;  // stopped, and a timed bit
  timer(1, 0) = 5;
  timer(1, 12) = 3;
  for (int k : {5, 10, 17, 32}) timer(1, k) = 1;
  EXPECT_FALSE(step());
  for (int k : {5, 10, 17, 32}) EXPECT_EQ(timer(1, k), 1) << k;
  EXPECT_EQ(timer(1, 0), 4);
  EXPECT_EQ(timer(1, 12), 2);
  EXPECT_EQ(at(1, kBtlHitHp), 0);
}

TEST_F(BattlerTimersTest, TimedStatusesRunDownThroughTheHandlerTable) {
  struct Case {
    const char* name;
    uint8_t entry;
    uint32_t w2;
    int timer;
    int32_t value;
    size_t field;  // a rate put back, 0 none
    int32_t field_value, normal;
    int32_t result;
    uint32_t w2_after;
    int32_t timer_after;
  };
  const Case cases[] = {
      {"speed: counting", kSpeed, 0, 1, 5, 312, 24, 16, 0, 0, 4},
      {"speed: ends", kSpeed, 0, 1, 1, 312, 24, 16, 1, 0, 0},
      {"speed: idle at normal", kSpeed, 0, 1, 0, 312, 16, 16, 0, 0, 0},
      {"speed: a rate left over with no time", kSpeed, 0, 1, 0, 312, 8, 16, 1, 0, -1},
      {"rate 0", kRate0, 0, 2, 1, 320, 24, 32, 1, 0, 0},
      {"rate 1", kRate1, 0, 3, 1, 324, 40, 32, 1, 0, 0},
      {"rate 2", kRate2, 0, 4, 2, 332, 40, 32, 0, 0, 1},
      {"stop ends", kStop, 0x2, 0, 1, 0, 0, 0, 1, 0, 0},
      {"stop counts", kStop, 0x2, 0, 3, 0, 0, 0, 0, 0x2, 2},
      {"stop not set", kStop, 0, 0, 3, 0, 0, 0, 0, 0, 3},
      {"word bit 0x20 ends at 1", kBit20, 0x20, 12, 1, 0, 0, 0, 1, 0, 0},
      {"word bit 0x8 counts", kBit8, 0x8, 13, 2, 0, 0, 0, 0, 0x8, 1},
      {"word bit 0x10 at 0 stays", kBit10, 0x10, 14, 0, 0, 0, 0, 0, 0x10, 0},
      {"nothing", kNothing, 0x2, 0, 1, 0, 0, 0, 0, 0x2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BTLACT& b = battler(1);
    b.status[1] = c.w2;
    timer(1, c.timer) = c.value;
    if (c.field != 0) at(1, c.field) = c.field_value;
    EXPECT_EQ(interval(1, kind_of(c.entry)), c.result);
    EXPECT_EQ(b.status[1], c.w2_after);
    EXPECT_EQ(timer(1, c.timer), c.timer_after);
    if (c.field != 0) {
      EXPECT_EQ(at(1, c.field), c.result == 1 ? c.normal : c.field_value);
    }
  }
  // Kinds outside 1-17 do nothing, whatever the table holds.
  BTLACT& b = battler(1);
  b.status[1] = 0x2;
  timer(1, 0) = 1;
  EXPECT_EQ(interval(1, 0), 0);
  EXPECT_EQ(interval(1, 18), 0);
  EXPECT_EQ(b.status[1], 0x2u);
}

TEST_F(BattlerTimersTest, HpGainDrainAndCountdownTicks) {
  // The HP gain: every 2 steps down, a 64th of the maximum, then the count.
  BTLACT& g = battler(1, 50, 640);
  g.status[1] = 0x80;
  timer(1, 6) = 1;
  timer(1, 7) = 2;
  EXPECT_EQ(interval(1, kind_of(kGain)), 3);
  EXPECT_EQ(at(1, kBtlHitHp), 10);
  EXPECT_EQ(battle().action_flags[0], 1);
  EXPECT_EQ(timer(1, 6), kUnit);
  EXPECT_EQ(g.status[1], 0x80u);
  timer(1, 6) = 0;
  EXPECT_EQ(interval(1, kind_of(kGain)), 3);
  EXPECT_EQ(g.status[1], 0u) << "the count ran out";
  timer(1, 6) = 2;
  g.status[1] = 0x80;
  EXPECT_EQ(interval(1, kind_of(kGain)), 0);
  EXPECT_EQ(timer(1, 6), 0);

  // The drain: a 128th of the maximum every 16 ticks.
  BTLACT& d = battler(2, 50, 256);
  d.status[1] = 0x40;
  timer(2, 8) = 16;
  timer(2, 9) = 3;
  EXPECT_EQ(interval(2, kind_of(kDrain)), 0);
  EXPECT_EQ(d.hp, 48);
  EXPECT_EQ(timer(2, 8), kUnit * 16 / 6);
  EXPECT_EQ(timer(2, 9), 2);
  timer(2, 8) = 17;
  EXPECT_EQ(interval(2, kind_of(kDrain)), 0);
  EXPECT_EQ(d.hp, 48);
  timer(2, 8) = 1;
  timer(2, 9) = 1;
  EXPECT_EQ(interval(2, kind_of(kDrain)), 1);
  EXPECT_EQ(d.status[1], 0u);

  // The countdown: in ATB ticks, a count that kills at its end unless the
  // first rule byte holds.
  for (bool survives : {false, true}) {
    SCOPED_TRACE(survives);
    BTLACT& c = battler(3, 40);
    byte(3, kBtlRuleFlags) = survives ? 1 : 0;
    c.status[1] = 0x1;
    timer(3, 15) = 16;
    timer(3, 16) = 1;
    EXPECT_EQ(interval(3, kind_of(kCountdown)), 0);
    EXPECT_EQ(timer(3, 15), kUnit * 32 / 5);
    EXPECT_EQ(timer(3, 16), 0);
    timer(3, 15) = 3;
    EXPECT_EQ(interval(3, kind_of(kCountdown)), 2);
    EXPECT_EQ(c.status[1] & 0x1, 0u);
    EXPECT_EQ((c.status[0] & kDead) != 0, !survives);
    EXPECT_EQ(c.hp, survives ? 40 : 0);
  }
}

TEST_F(BattlerTimersTest, AnEntryWithoutAHandlerIsFatal) {
  image().write<uint8_t>(kIntervalTable + 4, 14);
  battler(1);
  EXPECT_EXIT(interval(1, 5), ::testing::ExitedWithCode(1), "");
}

TEST_F(BattlerTimersTest, PetrificationAtTwentyKillsAnEnemyAndTurnsAMemberToStone) {
  bscript::Script death;
  death.entries[3] = 0;
  death.body = {0};
  use_scripts(bscript::build({{nullptr, &death}}));
  struct Case {
    const char* name;
    int i;
    int32_t script;
    uint32_t w1_after;
    bool script_pending;
  };
  const Case cases[] = {
      {"an enemy dies", 6, -1, kDead, false},
      {"an enemy with a death script waits for it", 6, 1, 0, true},
      {"a member turns to stone", 1, -1, 0x40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BTLACT& b = battler(c.i);
    at(c.i, kBtlScriptId) = c.script;
    b.status[0] = 0x100;
    timer(c.i, 18) = 19;
    EXPECT_EQ(call(BattleClass_AddSlowlyStone, {self(), act_addr(c.i), 1}) & 0xff, 1u);
    EXPECT_EQ(b.status[0], c.w1_after);
    EXPECT_EQ((b.status[2] & 0x10000000u) != 0, c.script_pending);
  }
  // Below 20 the count grows and the interval restarts.
  BTLACT& b = battler(1);
  b.status[0] = 0x100;
  timer(1, 18) = 3;
  EXPECT_EQ(call(BattleClass_AddSlowlyStone, {self(), act_addr(1), 5}) & 0xff, 0u);
  EXPECT_EQ(timer(1, 18), 8);
  EXPECT_EQ(timer(1, 17), static_cast<int32_t>(call(BattleClass_CalcMyTimer, {self(), act_addr(1)})) * 5 / 4);
  // Starting it: the bit and a count of 0.
  b.status[0] = 0;
  timer(1, 18) = 12;
  EXPECT_EQ(call(BattleClass_AddSlowlyStone, {self(), act_addr(1), 5}) & 0xff, 0u);
  EXPECT_EQ(b.status[0], 0x100u);
  EXPECT_EQ(timer(1, 18), 0);
  // Through the step: the interval runs out in ATB ticks.
  timer(1, 17) = 16;
  timer(1, 18) = 19;
  step();
  EXPECT_EQ(b.status[0], 0x40u);
}

// A hook answering at the entry of the death and of petrification.
int32_t hook_answer = 0;
uint64_t hook_site = 0;
int32_t answer_hook(GuestContext* ctx, uint64_t site) {
  hook_site = site;
  if (hook_answer != 0) ctx->x[0] = 7;
  return hook_answer;
}

TEST_F(BattlerTimersTest, TheEnhancementHookMayRefuseDeathAndPetrification) {
  guest_hook_install(GuestHook::kEnhGame, answer_hook);
  BTLACT& b = battler(6, 0);
  hook_answer = 1;
  call(BattleClass_DeadBtlCharacter, {self(), act_addr(6), 1});
  EXPECT_EQ(hook_site, 0x389d34u);
  EXPECT_EQ(b.status[0], 0u);
  EXPECT_EQ(call(BattleClass_AddSlowlyStone, {self(), act_addr(6), 1}), 7u);
  EXPECT_EQ(hook_site, 0x38a760u);
  EXPECT_EQ(b.status[0], 0u);
  hook_answer = 0;
  call(BattleClass_DeadBtlCharacter, {self(), act_addr(6), 1});
  EXPECT_EQ(b.status[0], kDead);
  guest_hook_install(GuestHook::kEnhGame, enh_hook_game);
}

TEST_F(BattlerTimersTest, DeathRunsTheScriptOnceThenPlaysItsActionAndDropsOnce) {
  bscript::Script death, none;
  death.entries[3] = 0;
  death.body = {0};
  none.entries[0] = 0;
  none.body = {0};
  use_scripts(bscript::build({{&none, &death}}));
  // With its death script not run the battler keeps HP and statuses.
  BTLACT& b = battler(6, 30);
  at(6, kBtlScriptId) = 1;
  battle().enemies_alive = 2;
  call(BattleClass_DeadBtlCharacter, {self(), act_addr(6), 1});
  EXPECT_EQ(b.hp, 30);
  EXPECT_EQ(b.status[0], 0u);
  EXPECT_NE(b.status[2] & 0x10000000u, 0u);
  EXPECT_EQ(battle().enemies_alive, 2);
  // The script run, the second death kills at once.
  b.status[3] |= 0x200;
  call(BattleClass_DeadBtlCharacter, {self(), act_addr(6), 1});
  EXPECT_EQ(b.hp, 0);
  EXPECT_EQ(b.status[0], kDead);
  EXPECT_EQ(battle().enemies_alive, 1);
  EXPECT_NE(battle().state_flags & 0x4000u, 0u);
  // Without allowing the script, or without a death entry, at once.
  BTLACT& c = battler(7, 30);
  at(7, kBtlScriptId) = 1;
  call(BattleClass_DeadBtlCharacter, {self(), act_addr(7), 0});
  EXPECT_EQ(c.status[0], kDead);
  BTLACT& d = battler(8, 30);
  at(8, kBtlScriptId) = 0;
  call(BattleClass_DeadBtlCharacter, {self(), act_addr(8), 1});
  EXPECT_EQ(d.status[0], kDead);

  // The death action of an animating enemy.
  struct Case {
    const char* name;
    uint8_t chara, flags;
    uint32_t w3;
    int32_t action;
  };
  const Case cases[] = {
      {"a character model", 1, 0x4, 0x20000, 24},
      {"kill outright", 0, 0, 0x10000, 27},
      {"the drain", 0, 0, 0x20000, 23},
      {"the flag byte", 0, 0x4, 0, 25},
      {"the flag byte with no drop", 0, 0x4, 0x40000, 24},
      {"plain", 0, 0, 0, 24},
  };
  KelObjCtrl object{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BTLACT& e = battler(9, 10);
    object = KelObjCtrl{};
    reinterpret_cast<uint8_t*>(&object)[142] = 1;
    e.object = guest_addr(&object);
    e.flags[kBtlCharaModel] = c.chara;
    byte(9, kBtlBattlerFlags) = c.flags;
    e.status[2] = c.w3;
    call(BattleClass_DeadBtlCharacter, {self(), act_addr(9), 1});
    EXPECT_EQ(e.action_stack[0].action, c.action);
    EXPECT_EQ(e.action_busy, 1);
    EXPECT_EQ(e.status[0] & kDead, kDead);
  }
  // A model that does not animate: shown dead at once.
  BTLACT& e = battler(9, 10);
  object = KelObjCtrl{};
  e.object = guest_addr(&object);
  e.flags[kBtlCharaModel] = 1;
  call(BattleClass_DeadBtlCharacter, {self(), act_addr(9), 1});
  EXPECT_EQ(object.anime.anime_id, 9);
  EXPECT_EQ(e.action_busy, 0);
}

TEST_F(BattlerTimersTest, AnEnemyAddsItsDropsOnce) {
  enemies_[0].param4 = 40;  // EXP
  game().exp_rate = 100;
  BTLACT& b = battler(6, 10);
  battle().exp_won = 0;
  call(BattleClass_DeadBtlCharacter, {self(), act_addr(6), 1});
  const int32_t once = battle().exp_won;
  EXPECT_EQ(once, 40);
  call(BattleClass_DeadBtlCharacter, {self(), act_addr(6), 1});
  EXPECT_EQ(battle().exp_won, once);
  EXPECT_EQ(b.status[0] & kDead, kDead);
  // Bits that take the rewards away.
  for (auto [w, word] : {std::pair{2, 0x40000u}, std::pair{3, 0x80000u}}) {
    BTLACT& c = battler(7, 10);
    c.status[w] = word;
    battle().exp_won = 0;
    call(BattleClass_DeadBtlCharacter, {self(), act_addr(7), 1});
    EXPECT_EQ(battle().exp_won, 0);
  }
}

// The field element's display runs down by 16 a step; when it runs out the
// background flashes in each element's colour and the step ends with an
// 8-frame hold, before any battler is stepped.
TEST_F(BattlerTimersTest, TheFieldElementDisplayFlashesWhenItRunsOut) {
  BTLACT& b = battler(1, 50);
  side_field(0, 1) = -1;
  field_tick(0) = 16;
  battle().field_element[0] = 0x5;
  battle().field_element[2] = 40;
  background_loaded(true);
  EXPECT_FALSE(step());
  EXPECT_EQ(battle().field_element[2], 24);
  EXPECT_EQ(b.hp, 49) << "the battlers were stepped";
  BTLACT& c = battler(2, 50);
  field_tick(0) = 16;
  battle().field_element[2] = 16;
  battle().wait_count = 3;
  const uint64_t palette = at(game().palette_ctrl);
  palette_reset_slot(palette, 12);
  EXPECT_TRUE(step());
  EXPECT_EQ(battle().field_element[2], 0);
  EXPECT_EQ(c.hp, 50) << "the step ended before the battlers";
  EXPECT_EQ(b.hp, 49);
  EXPECT_EQ(field_tick(0), 16);
  EXPECT_EQ(battle().bg_fade, 1);
  EXPECT_EQ(battle().wait_count, 8);
  EXPECT_NE(battle().wait_flags & 0x2u, 0u);
  const PaletteWork made = game().palette_ctrl.slot[12];
  palette_reset_slot(palette, 12);
  for (uint32_t colour : {colours_[7], colours_[5]})
    call(PaletteCtrlClass_SetPaletteEvent, {palette, 12, 1, colour, 0x80, 8, 1, 0});
  EXPECT_EQ(std::memcmp(&made, &game().palette_ctrl.slot[12], sizeof made), 0);
  EXPECT_EQ(made.length, 8);
}

}  // namespace

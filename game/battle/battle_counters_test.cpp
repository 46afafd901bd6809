// Enemies acting on their own, counters, and the script's target, action
// and attack-status operations for its actor.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/battle/battle_counters.guest.h"
#include "game/battle/turn_flow_fixture.h"
#include "support/bscript_builder.h"
#include "support/rand_script.h"

namespace {

using turn_fields::kCommandFlags;
using turn_fields::kCommandKind;
using turn_fields::kTargetFlags;

constexpr uint32_t kHit = 0x800000, kCountered = 0x1000000;  // status word 3

// Adds two set-up helpers to the turn fixture, one that stages a hit and one that opens a script
// context, so each test changes only what its case is about.
class BattleCountersTest : public TurnFlowTest {
 protected:
  bool counter() { return yes(BattleClass_CheckCounter, {self()}); }
  // Member 1 hit by enemy 6 with the given counter rate.
  void hit_member(int32_t rate) {
    // Sets up everything a counter attack asks for: the hit bit, hit flag 1, an attacker on the
    // other side and a rate. Each case then spoils or changes one of these.
    fighter(1);
    fighter(6);
    member_value(1, turn_fields::kCounterRate, rate);
    st(1, 3) |= kHit;
    at(1, kHitFlags) = 1;
    pointer_at(1, kLastAttacker) = act_addr(6);
    // Starts at the normal rate, so both the drop to 50 and the return to 100 can be seen.
    at(1, kDamageRate) = 100;
  }
  // A running script context acting for battler `actor`.
  BattleScriptContext& context(int actor) {
    battle().script_context = 0;
    BattleScriptContext& c = battle().script_contexts[0];
    c.actorId = actor;
    // With no preset, BSC_SetAction has to choose a target itself; a test that wants a preset
    // fills it in afterwards.
    c.presetTargetKind = c.presetTargetId = -1;
    return c;
  }
};

TEST_F(BattleCountersTest, AnEnemyUnderAControlStatusActsOnItsOwn) {
  // Script 0 has an entry 2 and script 1 has none, which is what separates the two cases where
  // only 0x400 is set.
  bscript::Script with_entry2, without;
  with_entry2.body = {0, 0};
  with_entry2.entries[2] = 1;
  without.body = {0};
  use_scripts(bscript::build({{&with_entry2, &without}}));
  struct Case {
    const char* name;
    uint32_t status0;
    int32_t script;
    int32_t draw;  // Rand(9999)'s answer, -1 no draw
    bool automatic;
    int32_t kind;
  } cases[] = {
      {"0x200", 0x200, 0, -1, true, 2},
      {"0x200 and 0x400, 6999", 0x600, 0, 6999, true, 6},
      {"0x200 and 0x400, 7000", 0x600, 0, 7000, true, 2},
      {"0x400 with an entry 2", 0x400, 0, -1, false, 0},
      {"0x400 without an entry 2", 0x400, 1, 6999, true, 6},
      {"0x400 without a script", 0x400, -1, 7000, true, 2},
      {"neither", 0x800, 0, -1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RandScript rand;
    // Only cases that should reach the random choice queue an answer. 6999 and 7000 sit on either
    // side of the limit.
    if (c.draw >= 0) rand.draw(9999, c.draw);
    fighter(6);
    st(6, 1) = c.status0;
    at(6, kBtlScriptId) = c.script;
    // A target is planted first, so that the later check for 0 proves it was wiped.
    turn(6).targets[0] = act_addr(6);
    battle().enemy_action_mode = 0;
    EXPECT_EQ(yes(BattleClass_CheckEnemyAutoAction, {self(), act_addr(6)}), c.automatic);
    EXPECT_EQ(battle().enemy_action_mode, c.automatic ? 1 : 0);
    if (!c.automatic) continue;
    EXPECT_EQ(turn(6).target_kinds[0], c.kind);
    EXPECT_EQ(turn(6).targets[0], 0u);
    EXPECT_EQ(turn(6).phase, 0);
    EXPECT_EQ(turn(6).count, 1);
  }
}

// A party member's counter attack: its rate drawn, the attacker of the
// other side, half damage restored by the next pass.
TEST_F(BattleCountersTest, ACounterAttackByRate) {
  struct Case {
    const char* name;
    int32_t rate;
    std::function<void()> set;
    // -1 marks cases refused before the draw. The fallen attacker still has a draw of 99, because
    // its status is looked at only after the rate has passed.
    int32_t draw;
    bool counters;
  } cases[] = {
      {"rate 100", 100, [] {}, 99, true},
      {"rate 0", 0, [] {}, -1, false},
      {"rate 0 beside the MP gain and absorb rates", 0,
       [this] { member(1).effect[kMemberMpGainRate] = member(1).effect[kMemberHpAbsorbRate] = 100; }, -1, false},
      {"rate 50 missed", 50, [] {}, 50, false},
      {"an own-side attacker", 100, [this] { pointer_at(1, kLastAttacker) = act_addr(2); }, -1, false},
      {"no attacker", 100, [this] { pointer_at(1, kLastAttacker) = 0; }, -1, false},
      {"not a hit", 100, [this] { at(1, kHitFlags) = 2; }, -1, false},
      {"a fallen attacker", 100, [this] { st(6, 1) |= 0x80; }, 99, false},
      {"unable itself (0x400)", 100, [this] { st(1, 1) |= 0x400; }, -1, false},
      {"0x200 without 0x10000", 100, [this] { st(1, 1) |= 0x200; }, -1, false},
      {"0x200 with 0x10000", 100, [this] { st(1, 1) |= 0x200, st(1, 2) |= 0x10000; }, 99, true},
      {"stopped", 100, [this] { st(1, 2) |= 0x2; }, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one battle, so the acting list, action word and message flag are reset to
    // keep a counter from one case out of the next.
    for (int32_t& e : battle().acting) e = -1;
    battle().action_word = 0;
    battle().top_message_shown = 0;
    fighter(2);
    hit_member(c.rate);
    // Runs after hit_member so that the case's change overrides the standard hit.
    c.set();
    RandScript rand;
    if (c.draw >= 0) rand.draw(100, c.draw);
    EXPECT_EQ(counter(), c.counters);
    EXPECT_EQ(st(1, 3) & kHit, 0u) << "the hit is consumed";
    if (!c.counters) {
      // When no counter starts, the pass runs to its end and clears the hit flags. A successful
      // counter returns earlier, so this is checked only for refusals.
      EXPECT_EQ(at(1, kHitFlags), 0);
      EXPECT_EQ(battle().acting[0], -1);
      continue;
    }
    const BattleActionCommand& a = turn(1);
    EXPECT_EQ(a.targets[0], act_addr(6));
    // Command 1 and phase 0 come from the image words, not from anything the test stored.
    EXPECT_EQ(a.command, 1);
    EXPECT_EQ(a.phase, 0);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a.target_kinds[0], 4);
    EXPECT_EQ(a.kind, 0);
    EXPECT_EQ(at(1, kDamageRate), 50);
    EXPECT_EQ(st(1, 3) & kCountered, kCountered);
    EXPECT_EQ(battle().action_word & 0x201u, 0x201u);
    EXPECT_EQ(battle().acting[0], 1);
    EXPECT_EQ(act(1).action_stack[0].action, 10);
    EXPECT_EQ(battle().top_message_shown, 1);
    EXPECT_EQ(battle().top_message_timer, -1);
    EXPECT_EQ(battle().top_message_word, -1);
    // The next pass restores the rate and ends the counter.
    EXPECT_FALSE(counter());
    // The kCountered bit left by the first pass is what brings the rate from 50 back to 100 here.
    EXPECT_EQ(at(1, kDamageRate), 100);
    EXPECT_EQ(st(1, 3) & kCountered, 0u);
    EXPECT_EQ(battle().action_word & 0x201u, 0u);
  }
}

TEST_F(BattleCountersTest, TheAttackStatusBits) {
  struct Case {
    // The last row sets all thirteen bits: status word 2 gets 0x2000, 0x4000 and 0x8000, making
    // 0xe000, and word 4 gets 0x4f0e0, which lacks 0x800 because bit 0x1000 removes it.
    uint32_t bits, status1, status3;
  } cases[] = {
      {0x1, 0x2000, 0},      {0x2, 0x4000, 0},          {0x4, 0x8000, 0},   {0x8, 0, 0x20},
      {0x10, 0, 0x40},       {0x20, 0, 0x80},           {0x40, 0, 0x800},   {0x80, 0, 0x1000},
      {0x100, 0, 0x2000},    {0x200, 0, 0x4000},        {0x400, 0, 0x8000}, {0x800, 0, 0x40000},
      {0x40 | 0x1000, 0, 0}, {0x1fff, 0xe000, 0x4f0e0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    fighter(6);
    call(BattleClass_BSC_SetAttackStatus, {self(), act_addr(6), c.bits});
    // Both words are compared whole, so an extra bit fails the case just as a missing one does.
    EXPECT_EQ(st(6, 2), c.status1);
    EXPECT_EQ(st(6, 4), c.status3);
  }
}

TEST_F(BattleCountersTest, TheScriptsTargetModes) {
  struct Case {
    const char* name;
    int32_t mode;
    std::function<void()> set;
    int32_t kind;   // the preset kind
    int32_t first;  // the first target's id, -1 none
  } cases[] = {
      {"a mode below 250: the kind", 4, [] {}, 4, 2},
      {"entry 0: the last attacker", 250, [this] { pointer_at(6, kLastAttacker) = act_addr(5); }, 4, 5},
      {"entry 0 without one", 250, [this] { pointer_at(6, kLastAttacker) = 0; }, 0, -1},
      {"entry 2: the entry's kind", 251, [this] { turn(6).target_kinds[1] = 9; }, 9, 2},
      {"entry 5: the action target", 252, [this] { action_target(&act(6)) = act_addr(0); }, 0, 0},
      {"entry 5 without one", 252, [] {}, 0, -1},
      {"entry 7: itself", 253, [] {}, 4, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i : {0, 2, 5, 6}) fighter(i);
    // Phase 1 makes the second entry the current one, so a mode that read entry 0 by mistake would
    // not find battler 2 or kind 9.
    turn(6).phase = 1;
    turn(6).targets[1] = act_addr(2);
    BattleScriptContext& ctx_rec = context(6);
    c.set();
    EXPECT_TRUE(yes(BattleClass_BSC_SetTarget, {self(), static_cast<uint32_t>(c.mode)}));
    EXPECT_EQ(ctx_rec.presetTargetKind, c.kind);
    EXPECT_EQ(ctx_rec.presetTargetId, c.first);
    // Each case resolves to one battler or none, and the work count has to agree with the preset
    // id: 1 with an id, 0 with -1.
    EXPECT_EQ(battle().work_count, c.first >= 0 ? 1 : 0);
    if (c.first >= 0) {
      EXPECT_EQ(battle().work_targets[0], act_addr(c.first));
    }
  }
}

TEST_F(BattleCountersTest, ThePartyListModeCopiesTheList) {
  fighter(6);
  BattleScriptContext& c = context(6);
  battle().script_target_count = 2;
  battle().script_targets[0] = act_addr(3);
  battle().script_targets[1] = act_addr(1);
  // A leftover substitute, planted to show that the copy clears the whole substitute list and not
  // only the two slots it fills.
  battle().substitutes[4] = act_addr(2);
  EXPECT_TRUE(yes(BattleClass_BSC_SetTarget, {self(), 254}));
  EXPECT_EQ(battle().work_count, 2);
  EXPECT_EQ(battle().target_count, 2);
  EXPECT_EQ(battle().work_targets[1], act_addr(1));
  EXPECT_EQ(battle().targets[0], act_addr(3));
  EXPECT_EQ(battle().substitutes[4], 0u);
  EXPECT_EQ(c.presetTargetKind, -1) << "the preset is left";
}

// The second action of a script reuses the target its first one chose.
TEST_F(BattleCountersTest, TwoScriptActionsShareTheTarget) {
  for (int i : {0, 2, 6}) fighter(i);
  // Target flag 8 on an enemy actor leads to mode 1, the preset kind expected after the first
  // action.
  command_set<uint8_t>(2, kTargetFlags, 8);  // the other side: the party for an enemy
  command_set<uint8_t>(2, kCommandKind, 12);
  // Command flags 0x1000 and 0x2000 become status4 bits 0x800 and 0x1000, hence the 0x1800 checked
  // below.
  command_set<uint16_t>(2, kCommandFlags, 0x3000);
  BattleScriptContext& c = context(6);
  turn(6).targets[0] = act_addr(2);
  battle().script_attack_status = 0x1;
  EXPECT_TRUE(yes(BattleClass_BSC_SetAction, {self(), 0, 2}));
  EXPECT_EQ(c.presetTargetKind, 1);
  EXPECT_EQ(c.presetTargetId, 2);
  EXPECT_EQ(action_target(&act(6)), act_addr(2));
  EXPECT_EQ(turn(6).command, 2);
  EXPECT_EQ(turn(6).kind, 0);
  EXPECT_EQ(battle().enemy_action_mode, 12);
  EXPECT_EQ(st(6, 4) & 0x1800u, 0x1800u);
  EXPECT_EQ(st(6, 2) & 0x2000u, 0x2000u) << "the script's attack status";
  EXPECT_EQ(battle().acting[0], 6);
  EXPECT_EQ(act(6).action_stack[0].action, 18);
  // With the entry's target wiped, battler 2 can come back only through the preset saved by the
  // first action.
  turn(6).targets[0] = 0;
  EXPECT_TRUE(yes(BattleClass_BSC_SetAction, {self(), 1, 3}));
  EXPECT_EQ(turn(6).target_kinds[0], 1);
  EXPECT_EQ(turn(6).targets[0], act_addr(2));
  EXPECT_EQ(action_target(&act(6)), act_addr(2));
  EXPECT_EQ(turn(6).magic, 3);
  EXPECT_EQ(turn(6).kind, 1);
  // Magic stores mode 2 for an enemy, replacing the 12 taken from the command's kind.
  EXPECT_EQ(battle().enemy_action_mode, 2);
}

TEST_F(BattleCountersTest, AScriptActionNeedsAnActor) {
  fighter(6);
  EXPECT_FALSE(yes(BattleClass_BSC_SetAction, {self(), 0, 2})) << "no running context";
  EXPECT_FALSE(yes(BattleClass_BSC_SetTarget, {self(), 4}));
  // 13 is one past the last battler, so a context is running but its actor does not exist.
  context(13);
  EXPECT_FALSE(yes(BattleClass_BSC_SetAction, {self(), 0, 2}));
  EXPECT_FALSE(yes(BattleClass_BSC_SetTarget, {self(), 4}));
  context(6);
  EXPECT_FALSE(yes(BattleClass_BSC_SetAction, {self(), 3, 2})) << "kind 3";
  // Kind 0 with a valid actor would be accepted, so bit 0x80 alone causes this refusal.
  st(6, 1) |= 0x80;
  EXPECT_FALSE(yes(BattleClass_BSC_SetAction, {self(), 0, 2})) << "a fallen enemy";
  // None of the refused calls may have put an action on the acting list.
  EXPECT_EQ(battle().acting[0], -1);
}

// A party actor's script magic goes on its stack as action 2.
TEST_F(BattleCountersTest, APartyActorsScriptMagic) {
  fighter(1);
  fighter(6);
  BattleScriptContext& c = context(1);
  // A filled preset makes the action skip its own target choice and write kind 4 and battler 6
  // straight into the entry.
  c.presetTargetKind = 4;
  c.presetTargetId = 6;
  EXPECT_TRUE(yes(BattleClass_BSC_SetAction, {self(), 1, 3}));
  EXPECT_EQ(turn(1).target_kinds[0], 4);
  EXPECT_EQ(turn(1).targets[0], act_addr(6));
  EXPECT_EQ(turn(1).magic, 3);
  // The id is stored in the current entry as well as in the magic field, which happens only for
  // party actors.
  EXPECT_EQ(turn(1).ids[0], 3);
  EXPECT_EQ(battle().acting[0], 1);
  EXPECT_EQ(act(1).action_stack[0].action, 2);
}

}  // namespace

namespace {

// The death-script pass without a script to open: the pending bit is taken,
// nothing runs and the pass ends without holding the step.
TEST_F(BattleCountersTest, TheDeathPassWithoutAScript) {
  fighter(2);
  fighter(6);
  st(2, 3) |= 0x10000000;
  st(6, 3) |= 0x10000000;
  at(6, kBtlScriptId) = -1;
  // The bit is set after the reset, so it survives on a battler that is not in use and shows that
  // the pass skips such battlers.
  reset(7);
  st(7, 3) |= 0x10000000;  // not in use: left
  EXPECT_FALSE(yes(BattleClass_CheckDeadScript, {self()}));
  EXPECT_EQ(st(2, 3) & 0x10000000u, 0u);
  EXPECT_EQ(st(6, 3) & 0x10000000u, 0u);
  EXPECT_EQ(st(7, 3) & 0x10000000u, 0x10000000u);
  // Status4 bit 0x200 is set only after a death script has opened, so it must stay off here.
  EXPECT_EQ(st(2, 4) & 0x200u, 0u);
  EXPECT_EQ(battle().script_context, -1);
}

}  // namespace

// A party member's turn driven by the dispatcher through the library's action
// table: the plain attack from the step forward to the standby, a blocked
// command, two weapon hands, the counter before and after the hit, the
// message bits, cover by the member with more HP, the joint attack, the
// fusion and the controller look's points.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle/action_stack_fixture.h"
#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_main.guest.h"
#include "game/battle/battle_messages.h"
#include "game/battle/battle_provider.h"
#include "game/battle/damage_display.guest.h"
#include "game/battle/effect_work.guest.h"
#include "game/battle/screen_effect.h"
#include "game/battle/turn_fields.h"
#include "game/battle/turn_records.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/guest_hooks.h"
#include "support/battle_pack.h"
#include "support/battler_builder.h"
#include "support/bscript_builder.h"
#include "support/rand_script.h"

namespace {

// Places in the image that arrange() and the fusion test fill in. kActionTable holds one uint16_t
// per action number and kTargetKinds one uint16_t per target kind, so kind 4 is written 2 * 4
// bytes in.
constexpr uint64_t kActionTable = 0x318396, kTargetKinds = 0x3184d0;
constexpr uint64_t kCounterCommand = 0x6f650, kCounterFlags = 0x6f720, kFusionFade = 0x6faa0;
constexpr uint16_t kGivenPlayer = 0, kGivenEnemy = 172;
// Byte offsets from the start of BTLACT. At 948 the fusion test sets one byte per command id, and
// at 692 the joint tests write int32_t ability ids that end with -1.
constexpr size_t kCommandEnabled = 948, kCommandAbilities = 692;
constexpr uint32_t kWaitTimed = 0x2, kWaitMove = 0x4, kWaitResults = 0x8;
constexpr uint32_t kDanger = 0x20000000;

// Action numbers are indexes into the table at kActionTable. The second enum has the values stored
// there, so action 1 leads to entry 71, action 10 to 109 and action 13 to 121.
enum : int32_t { kAttackAction = 1, kTurnAction = 10, kProtectAction = 13 };
enum : int32_t { kStart = 109, kAttack = 71, kProtect = 121 };
// Battlers 0 to 3 are the party and 5 is the one enemy. Loops over the members therefore stop at 4
// and never touch the enemy.
constexpr int kMember = 0, kEnemy = 5;

class PartyTurnTest : public ActionStackTest {
 protected:
  // The setup sits in arrange() so that tests with several cases can call it again at the top of
  // each case. Statuses, timers or messages left by one case would otherwise change the next one.
  void SetUp() override {
    ActionStackTest::SetUp();
    arrange();
  }
  // The battle and the four members afresh, battler 0's turn an attack on
  // enemy 5.
  void arrange() {
    std::memset(static_cast<void*>(&battle()), 0, sizeof(BattleClass));
    // After the zero fill these still need -1, since 0 is a battler number and would not read as
    // nobody acting.
    battle().action_sequence = -1;
    for (int32_t& e : battle().acting) e = -1;
    // The battlers get no zero fill of their own here. They are put back by party(), foe() and
    // order() further down, so a field that a test changes and those do not set has to be set
    // again by the test itself.
    for (KelObjCtrl& o : objects_) o = KelObjCtrl{};
    for (int m = 0; m < 4; ++m) std::memset(static_cast<void*>(&game().members[m]), 0, sizeof(MEMBER_STATUS));
    commands_ = {};
    magics_ = {};
    std::array<uint16_t, 34> table{};
    // All 34 action numbers get an entry first, then the three actions these tests drive are set
    // apart from the filler.
    table.fill(20);
    table[kAttackAction] = kAttack;
    table[kTurnAction] = kStart;
    table[kProtectAction] = kProtect;
    image().write(kActionTable, table);
    image().write<uint16_t>(kTargetKinds + 2 * 0, kGivenPlayer);
    image().write<uint16_t>(kTargetKinds + 2 * 4, kGivenEnemy);
    image().write(kCounterCommand, std::array<int32_t, 2>{1, 0});
    // Two 32-bit words in one write, the low one first: 0x201 and then 0x8. The counter test finds
    // them again as the bits 0x201 in action_word and 0x8 in wait_flags.
    image().write<uint64_t>(kCounterFlags, 0x0000000800000201ull);
    battle().message_time_unit = 16;
    battle().time_unit = 30;
    battle().schedule[0] = 2;
    // The game data keeps guest addresses of arrays that belong to the fixture. The arrays are
    // refilled in place from case to case, and the addresses stay good as long as the fixture
    // lives.
    game().command_ability_data = guest_addr(commands_.data());
    game().command_ability_count = static_cast<int32_t>(commands_.size());
    game().mgc_table = guest_addr(magics_.data());
    game().magic_count = static_cast<int32_t>(magics_.size());
    game().fusion_data = guest_addr(fusions_.data());
    // With no fusion records an ordinary command can never fuse. The fusion test raises the count
    // to 1 after it has filled record 0.
    game().fusion_count = 0;
    // Flag 0x2 makes the turn show the command's name. The tests that pass flags without it, 0x40
    // or 0, expect no name at that step.
    command(1, 0x3, kAttackAction, "Attack");
    // The base x are 424, 436, 448 and 460. A member's forward place is 376 + 12 * i, so each
    // steps 48 units: battler 0 from 424 to 376, battler 1 from 436 to 388.
    for (int i = 0; i < 4; ++i) party(i, 424 + 12 * i);
    foe(kEnemy);
    order(kMember, kAttackAction, 4, kEnemy);
  }

  BattlerBuilder b(int i) { return BattlerBuilder(act(i)); }
  void party(int i, int32_t base_x) {
    act(i).id = i;
    game().members[i].id = static_cast<int8_t>(i);
    b(i).neutral().side(0).level(10).strength(20).attack(30).hp(100).max_hp(100);
    act(i).member = guest_addr(&game().members[i]);
    act(i).unit_no = i;
    MEMBER_STATUS& m = game().members[i];
    // Both hands get the same attack value, so a test with two weapons differs from a plain one
    // only in the number of hits.
    m.hand_attack[0] = m.hand_attack[1] = 30;
    body(i, base_x);
    act(i).flags[kBtlCharaModel] = 1;
    // These switch on the step forward and the walk back. Many tests clear kBtlActMoves again,
    // which drops the walk and lets the first step show the command's name.
    act(i).flags[kBtlActMoves] = act(i).flags[kBtlActReturns] = 1;
    // This constant counts from the start of BTLACT, while the two above are already indexes into
    // flags, hence the subtraction. Its effect is seen at the standby, where atb_count is back at
    // 0.
    act(i).flags[kBtlRestartAtbOnReset - offsetof(BTLACT, flags)] = 1;
  }
  void foe(int i) {
    act(i).id = i;
    b(i).neutral().side(1).hp(500).max_hp(500).defence(10);
    body(i, 100);
  }
  // The object starts exactly on its base, so a later move_target or position that differs from
  // base_x comes from the turn and not from the setup. A test may call this again to give one
  // battler another base.
  void body(int i, int32_t base_x) {
    act(i).object = guest_addr(&objects_[i]);
    act(i).base_x = base_x;
    act(i).base_y = 200;
    objects_[i].position = objects_[i].base_position = {static_cast<float>(base_x), 200.f, 0.f};
  }
  // Command ability `id`: its flags, kind (the action pushed), name and
  // battle script number.
  void command(int id, int32_t flags, int32_t kind, const char* name, int32_t script = 0, int32_t targets = 0) {
    // The record below stores only the address of the text, so the string has to live in the
    // fixture. Setting the same id again may move the text, which is why the address is written
    // anew on each call.
    names_.at(static_cast<size_t>(id)) = name;
    const uint64_t rec = guest_addr(&commands_.at(static_cast<size_t>(id)));
    // The places of the fields inside a command record are read from a role table at run time, so
    // flags, kind, script number and targets go in by offset and not through struct members.
    const int32_t* f = guest_ptr<int32_t>(battle_role(BattleRole::kCommandTurnFields));
    guest_write<uint64_t>(rec, guest_addr(names_[static_cast<size_t>(id)].c_str()));
    guest_write<uint16_t>(rec + static_cast<uint64_t>(f[turn_fields::kCommandFlags]), static_cast<uint16_t>(flags));
    guest_write<uint8_t>(rec + static_cast<uint64_t>(f[turn_fields::kCommandKind]), static_cast<uint8_t>(kind));
    guest_write<int16_t>(rec + static_cast<uint64_t>(f[turn_fields::kScriptNumber]), static_cast<int16_t>(script));
    guest_write<uint8_t>(rec + static_cast<uint64_t>(f[turn_fields::kTargetFlags]), static_cast<uint8_t>(targets));
  }
  // Battler i's one-entry command: ability `command` at target kind `kind`
  // on battler `target`.
  void order(int i, int32_t command, int32_t kind, int target) {
    BattleActionCommand& a = action_command(&act(i));
    // The whole record is cleared first, so magic ids, a second entry or the phase of an earlier
    // case can't leak into the new command.
    a = BattleActionCommand{};
    a.command = command;
    a.count = 1;
    a.target_kinds[0] = kind;
    a.targets[0] = act_addr(target);
  }
  // Pushes the turn itself as the bottom entry of the battler's action stack. The attack is later
  // pushed above it and popped again, and the turn goes on from the step it had kept.
  void turn(int i) { call(BattleClass_SetStartAction, {self(), act_addr(i), kTurnAction, 0}); }
  // Entry 0 is the turn, so step_of(i) reads the turn's step even while an attack lies on top.
  // top(i).param reads the step of whatever runs now; the two agree only when the stack holds the
  // turn alone.
  int32_t step_of(int i, int k = 0) { return act(i).action_stack[k].param; }
  int32_t& hit_hp(int i) { return battlers::word_at(&act(i), kBtlHitHp); }
  // Timers are 4 bytes each, so timer 27 lies 108 bytes after kBtlStatusTimers.
  int32_t& timer(int i, int k) { return battlers::word_at(&act(i), kBtlStatusTimers + 4 * static_cast<size_t>(k)); }
  std::string top_text() { return top_message_of(self())->text; }
  ScreenEffectWork& effect_bg() { return *guest_ptr<ScreenEffectWork>(self() + kScreenEffectBgAt); }
  // Reads an 8-byte guest address at a byte offset in the battler. The cover fields hold the
  // address of another battler, or 0 when there is none.
  uint64_t& cover(int i, size_t at) { return *reinterpret_cast<uint64_t*>(reinterpret_cast<uint8_t*>(&act(i)) + at); }
  // Steps the dispatcher until battler i leaves the acting table (at most n
  // steps); the steps made.
  int until_standby(int i, int n = 40) {
    // The table is checked before each step, so a battler that has already left gives 0. A result
    // of n can also mean that it never left, which is why callers check in_table() afterwards.
    for (int k = 0; k < n; ++k) {
      if (!in_table(i)) return k;
      step();
    }
    return n;
  }
  static uint32_t w(int32_t v) { return static_cast<uint32_t>(v); }

  std::array<COMMANDABILITY_DATA, 16> commands_{};
  std::array<std::string, 16> names_{};
  std::array<MGC_DATA, 32> magics_{};
  std::array<FUSION_DATA, 4> fusions_{};
  KelObjCtrl objects_[kBattlers] = {};
};

// The turn's step numbers run 2 after the step forward, 3 after the name, 100 while the attack
// lies on top, 202 once the results are committed and 203 after the walk back; one more step takes
// the battler out of the table.
TEST_F(PartyTurnTest, APlainAttackStepsForwardHitsWalksBackAndStandsBy) {
  // Any value above 0 would do: it lets the last check tell a restarted gauge from one that was
  // never filled.
  act(kMember).atb_count = 500;
  RandScript rand;
  // Each entry scripts one random call by its range and its result. A plain hit takes two,
  // Rand(10000) giving 100 and Rand(128) giving 10, so rand.made() is twice the number of hits.
  rand.draw(10000, 100).draw(128, 10);
  turn(kMember);
  step();
  EXPECT_EQ(step_of(kMember), 2);
  EXPECT_EQ(objects_[kMember].move_target.x, 376.f) << "the forward place of battler 0";
  EXPECT_EQ(objects_[kMember].base_position.x, 376.f);
  EXPECT_EQ(battle().wait_flags & kWaitMove, kWaitMove);
  objects_[kMember].position.x = 376.f;  // arrived
  step();
  EXPECT_EQ(top_text(), "Attack");
  EXPECT_EQ(top_message_of(self())->timer, -1);
  EXPECT_EQ(step_of(kMember), 3);
  step();
  ASSERT_EQ(act(kMember).action_index, 1);
  EXPECT_EQ(top(kMember).action, kAttackAction);
  EXPECT_EQ(step_of(kMember), 100) << "the turn's entry waits under the attack";
  // Clearing the flags by hand makes the kWaitResults check after the next step prove that the hit
  // itself raised the flag.
  battle().wait_flags = 0;
  step();
  EXPECT_EQ(rand.made(), 2);
  EXPECT_LT(hit_hp(kEnemy), 0);
  EXPECT_EQ(guest_read<uint64_t>(act_addr(kEnemy) + kBtlLastAttacker), act_addr(kMember));
  EXPECT_EQ(battle().wait_flags & kWaitResults, kWaitResults);
  EXPECT_EQ(top(kMember).param, 2);
  step();
  EXPECT_EQ(act(kMember).action_index, 0) << "the attack popped";
  EXPECT_EQ(battle().action_flags[0], 1) << "the results are displayed";
  step();
  EXPECT_EQ(step_of(kMember), 202);
  EXPECT_EQ(battle().action_flags[4], 1) << "and committed";
  step();
  EXPECT_EQ(objects_[kMember].move_target.x, 424.f) << "back to the base";
  EXPECT_EQ(step_of(kMember), 203);
  step();
  EXPECT_FALSE(in_table(kMember));
  EXPECT_EQ(top_message_of(self())->active, 0);
  EXPECT_EQ(act(kMember).atb_count, 0) << "the gauge restarted";
}

TEST_F(PartyTurnTest, ABlockedCommandWaitsTenFramesAndEnds) {
  const int32_t* f = guest_ptr<int32_t>(battle_role(BattleRole::kCommandBlockField));
  // The mask in the command's block field is matched against the battler's status. Both have bit
  // 0x4 here, so the command is blocked.
  guest_write<int16_t>(guest_addr(&commands_[1]) + static_cast<uint64_t>(f[0]), 0x4);
  act(kMember).status[0] = 0x4;
  act(kMember).flags[kBtlActMoves] = 0;
  // No results are scripted, because a blocked command never gets as far as a hit.
  RandScript rand;
  turn(kMember);
  step();
  EXPECT_EQ(step_of(kMember), 1) << "blocked at the start: the step waits";
  step();
  EXPECT_EQ(top_text(), "Attack");
  EXPECT_EQ(battle().wait_count, 10);
  EXPECT_EQ(battle().wait_flags & kWaitTimed, kWaitTimed);
  // From step 1 the turn goes straight to 202, passing over 3 and 100, where the attack would be
  // pushed and waited for.
  EXPECT_EQ(step_of(kMember), 202);
  EXPECT_EQ(act(kMember).action_index, 0) << "no attack pushed";
  until_standby(kMember);
  EXPECT_FALSE(in_table(kMember));
}

TEST_F(PartyTurnTest, NoTargetEndsTheAttackAtOnce) {
  // The enemy is taken out before the turn starts while the command still names it, so the attack
  // is pushed as usual and finds nobody only in its own first step.
  act(kEnemy).in_use = 0;
  act(kMember).flags[kBtlActMoves] = 0;
  RandScript rand;
  turn(kMember);
  step();
  step();
  ASSERT_EQ(act(kMember).action_index, 1);
  // Cleared so that a kWaitResults seen after the next step could only come from that step. The
  // check wants none, since nothing was hit.
  battle().wait_flags = 0;
  step();
  EXPECT_EQ(act(kMember).action_index, 0) << "popped in its first step";
  EXPECT_EQ(battle().wait_flags & kWaitResults, 0u);
  EXPECT_EQ(rand.made(), 0);
}

TEST_F(PartyTurnTest, TwoHandsHitTwiceTheSecondWithoutATargetSearch) {
  act(kMember).dual_wield = 1;
  act(kMember).flags[kBtlActMoves] = 0;
  RandScript rand;
  // Two hits, each with its own pair of random calls, which gives the count of 4 below.
  rand.draw(10000, 100).draw(128, 10).draw(10000, 100).draw(128, 10);
  turn(kMember);
  for (int k = 0; k < 2; ++k) step();
  ASSERT_EQ(top(kMember).action, kAttackAction);
  step();
  EXPECT_EQ(battlers::word_at(&act(kMember), kBtlUseHand), 0);
  step();
  EXPECT_EQ(top(kMember).param, 0) << "back to step 0 for the second hand";
  // A marker in a slot the attack doesn't need. It must still be there after the second hand's
  // step, which shows that the second hit reused the first one's target.
  battle().targets[1] = act_addr(3);  // a target search would clear it
  step();
  EXPECT_EQ(battle().targets[1], act_addr(3));
  EXPECT_EQ(battlers::word_at(&act(kMember), kBtlUseHand), 1) << "the second hand";
  EXPECT_EQ(rand.made(), 4);
  step();
  EXPECT_EQ(act(kMember).action_index, 0);
}

TEST_F(PartyTurnTest, TheTargetCountersBeforeOrAfterTheHit) {
  struct Case {
    const char* name;
    int32_t roll;  // Rand(100) before the hit
    int32_t hp;    // the target's HP
    bool downs;    // the hit downs it with a status
    bool before;   // counters before being hit
    bool after;    // counters after the hit
  };
  // Timer 27 of the target is the rate, set to 0 below. A roll of 0 passes it and a roll of 1 does
  // not, so the comparison includes the rate itself.
  const Case cases[] = {
      {"roll 0 at rate 0 counters before the hit", 0, 500, false, true, false},
      {"a surviving target counters after the hit", 1, 500, false, false, true},
      {"downed without a status it still counters", 1, 20, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arrange();
    act(kMember).flags[kBtlActMoves] = 0;
    act(kEnemy).hp = c.hp;
    act(kEnemy).status[3] = 0x100;
    timer(kEnemy, 27) = 0;
    timer(kEnemy, 41) = 1;
    // The counter state shares status3 bit 28 with the damage-taken boost.
    timer(kEnemy, battlers::kTimerBoostDamageTaken) = 100;
    // The message table holds bare addresses of these strings, so both vectors have to stay alive
    // and unchanged until the last step of the case. The message shown comes from index 1.
    std::vector<std::string> names = {"none", "Riposte"};
    std::vector<uint64_t> entries = {guest_addr(names[0].c_str()), guest_addr(names[1].c_str())};
    battle().battle_messages.entries = guest_addr(entries.data());
    battle().battle_messages.count = 2;
    RandScript rand;
    rand.draw(100, c.roll);
    // A counter before the hit takes the place of the blow, so its two random calls are scripted
    // only for the other cases.
    if (!c.before) rand.draw(10000, 100).draw(128, 10);
    turn(kMember);
    // The three steps are the name, the push of the attack and the attack's first step, where the
    // roll is made.
    for (int k = 0; k < 3; ++k) step();
    EXPECT_EQ(act(kEnemy).status[3] & 0x10000000, 0x10000000u);
    if (c.before) {
      EXPECT_EQ(top_text(), "Riposte");
      EXPECT_EQ(hit_hp(kEnemy), 0) << "not hit";
      EXPECT_EQ(top(kMember).param, 500);
    } else {
      EXPECT_LT(hit_hp(kEnemy), 0);
      // The pending loss is set to the enemy's whole HP, 20 - 20 = 0, and bit 0x80 goes into the
      // pending status. It has to be written between the hit and the next step, because that step
      // decides on the counter.
      if (c.downs) {
        hit_hp(kEnemy) = -c.hp;
        battlers::uword_at(&act(kEnemy), kBtlHitStatus + 8) = 0x80;
      }
      step();
    }
    const bool counters = c.before || c.after;
    // Both kinds of counter share the attack's steps 500 and 501. Then the attack pops and the
    // enemy holds a turn of its own, with a one-target command aimed back at the attacker.
    if (counters) {
      EXPECT_EQ(top(kMember).param, 500);
      step();
      EXPECT_EQ(top(kMember).param, 501);
      step();
      EXPECT_EQ(act(kMember).action_index, 0) << "the attack ended";
      EXPECT_TRUE(in_table(kEnemy)) << "the target's own turn";
      EXPECT_EQ(act(kEnemy).action_stack[0].action, kTurnAction);
      const BattleActionCommand& a = action_command(&act(kEnemy));
      EXPECT_EQ(a.targets[0], act_addr(kMember));
      EXPECT_EQ(a.count, 1);
      EXPECT_EQ(a.command, 1);
      EXPECT_EQ(a.target_kinds[0], 0) << "the attacker is a party member";
      EXPECT_EQ(act(kEnemy).status[2] & 0x1000000, 0x1000000u);
      EXPECT_EQ(battle().action_word & 0x201, 0x201u);
      EXPECT_EQ(battle().wait_flags & 0x8, 0x8u);
    } else {
      EXPECT_EQ(act(kMember).action_index, 0);
      EXPECT_FALSE(in_table(kEnemy));
    }
  }
}

TEST_F(PartyTurnTest, MessageBitsShowOneAStepAndBits6Or7SkipTheRest) {
  struct Case {
    const char* name;
    uint32_t bits;
    std::vector<std::string> shown;
  };
  // The message number is 299 plus the bit: bit 0 gives 299, bit 3 gives 302, bit 6 gives 305 and
  // bit 7 gives 306. In 0x240 bits 6 and 9 are set, and 308 for bit 9 must not appear.
  const Case cases[] = {
      {"bits 0 and 3, one a step", 0x9, {"m299", "m302"}},
      {"bit 6 skips bit 9", 0x240, {"m305"}},
      {"bit 7", 0x80, {"m306"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arrange();
    act(kMember).flags[kBtlActMoves] = 0;
    RandScript rand;
    rand.draw(10000, 100).draw(128, 10);
    turn(kMember);
    for (int k = 0; k < 3; ++k) step();
    // Written after the hit, the third step, since the attack reads the bits in the steps that
    // follow. Each message costs one step with the attack still on top, and one more step ends the
    // attack.
    battlers::uword_at(&act(kMember), kBtlActMsgBits) = c.bits;
    for (const std::string& want : c.shown) {
      step();
      EXPECT_EQ(top_text(), want);
      EXPECT_EQ(top(kMember).action, kAttackAction);
    }
    step();
    EXPECT_EQ(act(kMember).action_index, 0) << "the attack ended";
  }
}

class CoverTurnTest : public PartyTurnTest {
 protected:
  void SetUp() override {
    PartyTurnTest::SetUp();
    arrange_cover();
  }
  // Enemy 5 attacks member 1, in danger; every member may cover.
  void arrange_cover() {
    // foe() doesn't set the model flag, so an enemy that acts needs it here. With the moves flag
    // cleared its turn begins at the name.
    act(kEnemy).flags[kBtlCharaModel] = 1;
    act(kEnemy).flags[kBtlActMoves] = 0;
    // Target kind 0 stands for a party member, against 4 for an enemy. Member 1 is both the target
    // and the one in danger, so it can't cover itself.
    order(kEnemy, 1, 0, 1);
    act(1).status[1] = kDanger;
    // The chance is compared with a roll out of 100. The tests script 0 for each candidate, so all
    // of them pass and HP alone decides who covers.
    for (int m = 0; m < 4; ++m) game().members[m].effect[kMemberCoverChance] = 50;
  }
};

TEST_F(CoverTurnTest, TheMemberWithMoreHpJumpsInFrontHeldByTheAttack) {
  // Member 0 keeps its 100 HP against 80 and 90, so it has to win although it is also the first
  // candidate tried.
  act(2).hp = 80;
  act(3).hp = 90;
  RandScript rand;
  rand.draw(100, 0).draw(100, 0).draw(100, 0);  // members 0, 2 and 3 (1 is the target)
  rand.draw(10000, 100).draw(128, 10);
  turn(kEnemy);
  step();
  step();
  ASSERT_EQ(top(kEnemy).action, kAttackAction);
  step();
  // Three cover rolls and the two calls of one hit: the chance is rolled for every candidate, not
  // just until one passes.
  EXPECT_EQ(rand.made(), 5);
  EXPECT_EQ(battle().targets[0], act_addr(0)) << "member 0 has 100 HP";
  EXPECT_EQ(cover(0, kBtlCoverAttacker), act_addr(kEnemy));
  EXPECT_EQ(cover(0, kBtlCoverProtected), act_addr(1));
  EXPECT_EQ(battle().work_targets[0], act_addr(0)) << "hit in member 1's place";
  EXPECT_EQ(battle().work_count, 1);
  ASSERT_TRUE(in_table(0));
  EXPECT_EQ(top(0).action, kProtectAction);
  EXPECT_EQ(objects_[0].position.x, 436.f - 16.f) << "16 units in front of member 1, at once";
  EXPECT_EQ(top(0).param, 2) << "waits for the attack";
  // The cover ends over two steps. First the attack, its hit done, sets action_reset on the
  // protector, whose step goes from 2 to 1; then the protector leaves the table, stands at its
  // base x of 424 again and its cover fields are cleared.
  step();
  EXPECT_EQ(act(0).action_reset, 1) << "held by the attack after its hit";
  EXPECT_EQ(top(0).param, 1);
  step();
  EXPECT_FALSE(in_table(0));
  EXPECT_EQ(objects_[0].position.x, 424.f) << "back home";
  EXPECT_EQ(cover(0, kBtlCoverAttacker), 0u);
}

// A message bit 6 or 7 jumps past the step that holds the protector: the
// attack ends with the protector still free.
TEST_F(CoverTurnTest, MessageBits6Or7SkipTheCoverHold) {
  struct Case {
    const char* name;
    uint32_t bits;
    const char* shown;  // nullptr: no message
    int32_t held;
  };
  const Case cases[] = {
      {"no message: held", 0, nullptr, 1},
      {"bit 3, then the hold", 0x8, "m302", 1},
      {"bit 6", 0x40, "m305", 0},
      {"bit 7", 0x80, "m306", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arrange();
    // This has to follow arrange(), which wipes the member records and with them the cover
    // chances, and also gives the enemy its default state again.
    arrange_cover();
    act(2).hp = 80;
    act(3).hp = 90;
    RandScript rand;
    rand.draw(100, 0).draw(100, 0).draw(100, 0);
    rand.draw(10000, 100).draw(128, 10);
    turn(kEnemy);
    for (int k = 0; k < 3; ++k) step();
    ASSERT_EQ(top(0).action, kProtectAction);
    ASSERT_EQ(cover(0, kBtlCoverProtected), act_addr(1));
    battlers::uword_at(&act(kEnemy), kBtlActMsgBits) = c.bits;
    step();
    // A shown message uses up a step, so the hold is looked for one step later. Without a message
    // the attack reaches it at once.
    if (c.shown != nullptr) {
      EXPECT_EQ(top_text(), c.shown);
      step();
    }
    EXPECT_EQ(act(0).action_reset, c.held);
    // With bit 6 or 7 the attack pops in the step after its message, and action_reset on the
    // protector has stayed 0.
    if (c.held == 0) {
      EXPECT_EQ(act(kEnemy).action_index, 0) << "the attack ended";
    }
  }
}

TEST_F(PartyTurnTest, AJointAttackRunsThreeJoinersSideBySide) {
  // Flag 0x40 marks the command for a joint attack. It replaces 0x3, so no name is shown in this
  // turn.
  command(1, 0x40, kAttackAction, "Attack");
  // The owner and the joiners are marked in different places: the owner by this bit in status word
  // 3, each joiner by 0x800000 in status word 1.
  act(kMember).status[3] = 0x4000000;
  for (int j = 1; j < 4; ++j) {
    act(j).status[1] = 0x800000;
    battlers::word_at(&act(j), kCommandAbilities) = 1;
    battlers::word_at(&act(j), kCommandAbilities + 4) = -1;
  }
  RandScript rand;
  // One pair for the owner's own hit and one for each of the three joiners, 8 calls in all.
  for (int k = 0; k < 4; ++k) rand.draw(10000, 100).draw(128, 10);
  turn(kMember);
  step();
  step();
  step();  // the owner's hit
  step();
  step();
  // The owner's attack has popped by now, so the turn is on top again and waits at 201. The
  // joiners act with their own stacks, at half the damage rate and against the owner's target.
  EXPECT_EQ(top(kMember).param, 201);
  EXPECT_EQ(top_text(), "m315");
  for (int j = 1; j < 4; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(top(j).action, kAttackAction);
    EXPECT_EQ(battlers::word_at(&act(j), kBtlDamageRate), 50);
    EXPECT_EQ(action_command(&act(j)).targets[0], act_addr(kEnemy));
    EXPECT_EQ(action_command(&act(j)).target_kinds[0], 4);
  }
  EXPECT_EQ(rand.made(), 8) << "the three joiners hit in the same step";
  step();
  EXPECT_EQ(top(kMember).param, 201) << "the owner waits";
  // The joiners need not all leave in one step, so the wait is followed for at most three. The
  // turn may go on to 202 only when the last one has popped.
  for (int k = 0; k < 3 && step_of(kMember) == 201; ++k) step();
  EXPECT_EQ(step_of(kMember), 202) << "resumed after all have popped";
  until_standby(kMember);
  for (int j = 1; j < 4; ++j) {
    SCOPED_TRACE(j);
    // The rate of 50 belongs to the joint attack alone. If it stayed, a joiner's next own attack
    // would hit at half strength.
    EXPECT_EQ(battlers::word_at(&act(j), kBtlDamageRate), 100);
    EXPECT_EQ(act(j).status[2] & 0x8000000, 0u);
  }
}

TEST_F(PartyTurnTest, AFusionTurnsTheCommandIntoMagic) {
  struct Case {
    const char* name;
    uint16_t k0, k1;
    int16_t id0, id1;
    uint8_t chance;
    int32_t roll;
    bool fuses;
  };
  // The two parts may be given in either order. A fusion needs a roll out of 256 that is below the
  // chance: 254 passes 255, while 0 fails against a chance of 0.
  const Case cases[] = {
      {"ability 5 then magic 12", 1, 2, 5, 12, 255, 254, true},
      {"magic 12 then ability 5", 2, 1, 12, 5, 255, 0, true},
      {"chance 0 never fuses", 1, 2, 5, 12, 0, 0, false},
  };
  constexpr int kFused = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arrange();
    command(5, 0x3, kAttackAction, "Fight");
    order(kMember, 5, 4, kEnemy);
    action_command(&act(kMember)).ids[0] = 12;
    act(kMember).flags[kBtlActMoves] = 0;
    // The battler has one enabled byte for each command id, and the byte for ability 5 is switched
    // on as one half of the pair.
    reinterpret_cast<uint8_t*>(&act(kMember))[kCommandEnabled + 5] = 1;
    // Magic flags are packed eight to a byte: magic 12 is bit 4 of byte 1. The fused magic 20,
    // checked below in learn_magic, is bit 4 of byte 2.
    game().members[0].use_magic[12 / 8] |= 1 << (12 % 8);
    magics_[kFused].use_flags = 0;
    fusions_[0] = FUSION_DATA{kFused, c.chance, 0, {{c.k0, c.id0}, {c.k1, c.id1}}};
    game().fusion_count = 1;
    // Of these four words the first comes back as colour_from and the last as alpha_to once the
    // fade has been started.
    image().write(kFusionFade, std::array<int32_t, 4>{0x11223300, 0x44556600, 0, 200});
    RandScript rand;
    rand.draw(256, c.roll);
    if (!c.fuses) rand.draw(256, c.roll);  // tried again with the magic used
    turn(kMember);
    step();
    const bool learned = (game().members[0].learn_magic[kFused / 8] & (1 << (kFused % 8))) != 0;
    EXPECT_EQ(learned, c.fuses);
    // When the fusion fails the command isn't lost: the same step goes on to show its name and
    // reaches 3.
    if (!c.fuses) {
      EXPECT_EQ(top_text(), "Fight") << "the command goes on";
      EXPECT_EQ(step_of(kMember), 3);
      continue;
    }
    // The command number stays 5 and only the magic id changes from 12 to 20. It has to change in
    // the input as well as in the turn's record, or the two would disagree.
    EXPECT_EQ(action_command(&act(kMember)).command, 5);
    EXPECT_EQ(action_command(&act(kMember)).ids[0], kFused);
    EXPECT_EQ(command_input(&act(kMember)).ids[0], kFused);
    EXPECT_EQ(act(kMember).status[3] & 0x8000000, 0x8000000u);
    EXPECT_EQ(top_text(), "m339");
    // A fusion takes the turn through 500, where the message is up, and 502, where the fade runs,
    // and then back to 1, from where the turn goes on to its name.
    EXPECT_EQ(step_of(kMember), 500);
    step();
    EXPECT_EQ(effect_bg().colour_from, 0x11223300);
    EXPECT_EQ(effect_bg().alpha_to, 200);
    EXPECT_EQ(effect_bg().flags & 0xf, 0x3);
    EXPECT_EQ(step_of(kMember), 502);
    step();
    EXPECT_EQ(effect_bg().flags & 0x3f, 0);
    EXPECT_EQ(step_of(kMember), 1);
  }
}

// The look's points get 12 x id (stepping forward) or the forward x
// (walking back) and the turn takes what they leave; switched off nothing
// moves.
TEST_F(PartyTurnTest, TheControllerLookMovesTheForwardAndReturnX) {
  // Static, so that the hook can stay a lambda without captures and still record its calls. It
  // outlives each case and is emptied at the start of every one.
  static std::vector<uint64_t> sites;
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t site) {
    // The register depends on the point: x9 carries 12 * id on the way forward and x8 the x for
    // the walk back. Other points give -1 and are left unchanged.
    const int reg = site == 0x3a591c || site == 0x3a5924 ? 9 : site == 0x3a5448 ? 8 : -1;
    if (reg < 0) return 0;
    sites.push_back(site);
    // A shift of 30 matches no other distance in the test, so a target that is 30 further on
    // proves the turn took the register as the hook left it.
    c->x[reg] += 30;
    return 0;
  });
  struct Case {
    const char* name;
    bool on;
    uint32_t mirrored;
    uint64_t site;
    float forward;
  };
  // For battler 1 the hook adds 30 to 12, and the turn then adds 376, or 400 when mirrored: 418
  // and 442. Switched off, the target is 388.
  const Case cases[] = {
      {"on", true, 0, 0x3a591c, 12 + 30 + 376},
      {"on, mirrored", true, 0x8000, 0x3a5924, 12 + 30 + 400},
      {"off", false, 0, 0, 12 + 376},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arrange();
    sites.clear();
    guest_hook_switch_set(kHookSwitchCtrlUi, c.on);
    // A base of 500 lies well away from the forward place 388, so the last check can tell which of
    // the two the walk back aims at. Here it must be the forward place.
    body(1, 500);
    order(1, 1, 4, kEnemy);
    act(1).status[2] = c.mirrored;
    act(1).status[0] = 0x400;  // standing forward: the walk back goes through 0x3a5448
    timer(1, 34) = 3;
    RandScript rand;
    rand.draw(10000, 100).draw(128, 10);
    turn(1);
    step();
    EXPECT_EQ(step_of(1), 2);
    EXPECT_EQ(act(1).status[2] & 0x8000, c.mirrored);
    EXPECT_EQ(objects_[1].move_target.x, c.forward);
    until_standby(1);
    EXPECT_EQ(objects_[1].move_target.x, c.on ? 388.f + 30.f : 388.f);
    if (c.on)
      EXPECT_EQ(sites, (std::vector<uint64_t>{c.site, 0x3a5448}));
    else
      EXPECT_TRUE(sites.empty());
  }
  // The hook and its switch are not part of the fixture, so they have to be put back or the shift
  // would reach the tests that run later.
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  guest_hook_install(GuestHook::kCtrlUi, nullptr);
}

}  // namespace

namespace {

// After the first entry the second runs unless the turn can no longer go
// on: the results of the first are committed in between.
TEST_F(PartyTurnTest, ASecondEntryRunsWhileBothSidesStand) {
  struct Case {
    const char* name;
    uint32_t enemy_s0;
    bool second;
  };
  const Case cases[] = {
      {"the enemy stands", 0, true},
      {"the enemy is down", 0x80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arrange();
    // Flags 0 leave out the name, so the second entry goes from step 0 straight to 3.
    command(2, 0, kAttackAction, "Steal");
    act(kMember).flags[kBtlActMoves] = 0;
    // A reference into the battler, not a copy: the checks on a.phase, a.command and a.kind below
    // read what the turn has written since.
    BattleActionCommand& a = action_command(&act(kMember));
    a.count = 2;
    a.targets[1] = act_addr(kEnemy);
    a.target_kinds[1] = 4;
    // The second entry's command and kind come from the input. They differ from the first entry's,
    // which lets the checks see that the turn's record was reloaded.
    command_input(&act(kMember)).command = 2;
    command_input(&act(kMember)).kind = 3;
    RandScript rand;
    rand.draw(10000, 100).draw(128, 10);
    if (c.second) rand.draw(10000, 100).draw(128, 10);
    turn(kMember);
    for (int k = 0; k < 4; ++k) step();  // name, push, hit, popped
    // The status is set after the first hit has popped, so only the choice about the second entry
    // can be affected.
    act(kEnemy).status[0] = c.enemy_s0;
    step();
    EXPECT_EQ(step_of(kMember), 300);
    EXPECT_EQ(a.phase, 1);
    EXPECT_EQ(a.command, 2);
    EXPECT_EQ(a.kind, 3);
    // Cleared so that the 1 after the next step can only be a new commit. It must come before the
    // second entry, which has to meet the first one's results.
    battle().action_flags[4] = 0;
    step();
    EXPECT_EQ(battle().action_flags[4], 1) << "the first entry's results committed";
    step();
    // Step 0 begins the second entry like a fresh command, while 200 leads on to the end of the
    // turn.
    EXPECT_EQ(step_of(kMember), c.second ? 0 : 200);
    if (c.second) {
      step();
      EXPECT_EQ(step_of(kMember), 3) << "no name: flag 0x2 is clear";
      step();
      ASSERT_EQ(act(kMember).action_index, 1);
      step();
      EXPECT_EQ(rand.made(), 4);
    }
    until_standby(kMember);
    EXPECT_FALSE(in_table(kMember));
  }
}

// A party member countering an enemy steps forward through the look's
// points (12 x id in x9) and aims back at the enemy with kind 4.
TEST_F(PartyTurnTest, ACounterAttackerStepsForwardThroughTheLooksPoints) {
  static std::vector<uint64_t> sites;
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t site) {
    // The first point is the plain forward place and the second the mirrored one. A battler passes
    // exactly one of them, as the check on sites expects.
    if (site != 0x3a60a0 && site != 0x3a60a8) return 0;
    sites.push_back(site);
    c->x[9] += 30;
    return 0;
  });
  for (uint32_t mirrored : {0u, 0x8000u}) {
    SCOPED_TRACE(mirrored);
    arrange();
    sites.clear();
    guest_hook_switch_set(kHookSwitchCtrlUi, true);
    act(kEnemy).flags[kBtlCharaModel] = 1;
    order(kEnemy, 1, 0, 1);
    body(1, 500);
    // This switches off the walk of member 1's own turn, so the forward target checked below has
    // to come from the counter.
    act(1).flags[kBtlActMoves] = 0;
    act(1).status[3] = 0x100;
    act(1).status[2] = mirrored;
    // At a rate of 100 the roll of 0 passes, and the counter comes before the hit. That is why no
    // calls for a hit are scripted.
    timer(1, 27) = 100;
    RandScript rand;
    rand.draw(100, 0);
    turn(kEnemy);
    for (int k = 0; k < 3; ++k) step();  // name, push, the counter before the hit
    EXPECT_EQ(top(kEnemy).param, 500);
    step();
    step();
    EXPECT_EQ(sites, (std::vector<uint64_t>{mirrored != 0 ? 0x3a60a8u : 0x3a60a0u}));
    // 12 * 1 + 30 gives 42, and the forward place makes it 418, or 442 when mirrored.
    EXPECT_EQ(objects_[1].move_target.x, 12.f + 30.f + (mirrored != 0 ? 400.f : 376.f));
    EXPECT_EQ(objects_[1].priority, 3) << "party battler 1 draws at 3";
    EXPECT_EQ(action_command(&act(1)).target_kinds[0], 4) << "back at an enemy";
    EXPECT_EQ(action_command(&act(1)).targets[0], act_addr(kEnemy));
    EXPECT_EQ(act(1).action_stack[0].action, kTurnAction);
  }
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  guest_hook_install(GuestHook::kCtrlUi, nullptr);
}

// A joiner standing forward walks back to its forward place through the
// look's point 0x3a4fcc (the x in x10).
TEST_F(PartyTurnTest, AJoinerWalksBackThroughTheLooksPoint) {
  static std::vector<uint64_t> sites;
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t site) {
    if (site != 0x3a4fcc) return 0;
    // The value is kept before the shift, so the check sees the x the turn had worked out itself:
    // 24 + 376 = 400 for battler 2.
    sites.push_back(c->x[10]);
    c->x[10] += 30;
    return 0;
  });
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    arrange();
    sites.clear();
    guest_hook_switch_set(kHookSwitchCtrlUi, on);
    command(1, 0x40, kAttackAction, "Attack");
    act(kMember).status[3] = 0x4000000;
    // Only battler 2 carries the joiner's bit, so two hits are scripted: the owner's and one
    // joiner's.
    act(2).status[1] = 0x800000;
    act(2).status[0] = 0x400;
    timer(2, 34) = 3;
    battlers::word_at(&act(2), kCommandAbilities) = -1;
    RandScript rand;
    rand.draw(10000, 100).draw(128, 10).draw(10000, 100).draw(128, 10);
    turn(kMember);
    for (int k = 0; k < 5; ++k) step();  // to the joint attack
    ASSERT_EQ(top(2).action, kAttackAction);
    until_standby(kMember);
    // Exactly one entry is wanted, so the joiner may pass this point only once, and not at all
    // with the switch off.
    EXPECT_EQ(sites, on ? std::vector<uint64_t>{24 + 376} : std::vector<uint64_t>{});
    EXPECT_EQ(objects_[2].move_target.x, on ? 24.f + 376.f + 30.f : 24.f + 376.f);
    EXPECT_EQ(act(2).status[2] & 0x8000, 0x8000u) << "drawn mirrored forward";
  }
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  guest_hook_install(GuestHook::kCtrlUi, nullptr);
}

}  // namespace

// The turn on the real schedule: the command queue's head starts it, the
// dispatcher runs it and the results are shown and committed between its
// steps; the battle main step runs the schedule only while nothing holds it.
class ScheduledTurnTest : public PartyTurnTest {
 protected:
  static constexpr uint64_t kScheduleTable = 0x3180f4;
  static constexpr uint8_t kMainEntry = 7;
  static constexpr uint32_t kReady = 0x200000;  // status word 3
  static constexpr uint32_t kDigitsLength = 40;

  void SetUp() override {
    PartyTurnTest::SetUp();
    use_digit_effect(kDigitsLength);
    // The table has one byte per schedule entry. arrange() put 2 into schedule[0], so byte 2 is
    // the one that leads to the main entry.
    image().write<uint8_t>(kScheduleTable + 2, kMainEntry);
    battle().script_work[0] = 1;  // no start scripts
    // The zero fill would leave context 0, which is a real one: the script test finds its script
    // running there. -1 means that no script is open.
    battle().script_context = -1;
    battle().menu_index = -1;
    guest_write<uint8_t>(act_addr(kMember) + kBtlRuleFlags + 1, 1);  // its hits show (as set up)
  }
  // Battler i's committed command (its input, as order() sets the turn's
  // record) queued and ready.
  void queue(int i) {
    // Taken by value, since the turn's record is emptied a few lines on. The turn then has to
    // build its command from the input alone, the way a queued command does.
    const BattleActionCommand a = action_command(&act(i));
    BattleCommandInput& in = command_input(&act(i));
    in = BattleCommandInput{};
    in.command = a.command;
    in.count = a.count;
    in.target_kinds[0] = a.target_kinds[0];
    in.targets[0] = a.targets[0];
    action_command(&act(i)) = BattleActionCommand{};
    call(BattleClass_AddCommandQueue, {self(), act_addr(i)});
    st(i, 3) |= kReady;
  }
  // One battle frame: the schedule unless the battle is held, then the
  // effects run a frame.
  void frame() {
    // The result is one byte, and the upper bits of the returned register carry no meaning, so
    // they are masked off. A held battle skips the schedule only; the effects still run, because
    // the digits that hold it could otherwise never finish.
    if ((call(BattleClass_IsBtlWait, {self()}) & 0xff) == 0) call(BattleClass_BattleScadule, {self()});
    call(KelEfcManager_Exec, {call(GetEfcManager, {}), 0});
  }
  std::vector<KelEfcCtrl*> digits() { return effects_of_length(kDigitsLength); }
  // The digits hold the battle `frames` more frames until the enemy's HP
  // is committed; then the walk back and the standby.
  void commit_and_stand_by(int32_t hp, int frames = kDigitsLength) {
    int held = 0;
    // HP is checked before each frame, so held counts the frames run up to and including the one
    // that commits. The limit of 100 ends the loop if the commit never comes.
    for (; held < 100 && act(kEnemy).hp != hp; ++held) frame();
    EXPECT_EQ(held, frames) << "the digits' length";
    EXPECT_EQ(act(kEnemy).hp, hp);
    EXPECT_EQ(battle().action_flags[4], 0);
    EXPECT_EQ(step_of(kMember), 202);
    frame();  // the walk back
    EXPECT_EQ(objects_[kMember].move_target.x, 424.f);
    EXPECT_EQ(step_of(kMember), 203);
    frame();
    EXPECT_FALSE(in_table(kMember));
    EXPECT_EQ(act(kMember).atb_count, 0) << "the gauge restarted";
    EXPECT_EQ(act(kEnemy).hp, hp);
  }
};

TEST_F(ScheduledTurnTest, APlainAttackFromTheQueueToTheCommitAndTheStandby) {
  act(kMember).atb_count = 500;
  RandScript rand;
  rand.draw(10000, 100).draw(128, 10);
  queue(kMember);
  // The queue needs a frame of its own: this one only puts the turn on the stack, and the turn's
  // first step runs in the next.
  frame();  // the queue's head starts its turn
  ASSERT_TRUE(in_table(kMember));
  EXPECT_EQ(top(kMember).action, kTurnAction);
  frame();  // the step forward
  EXPECT_EQ(step_of(kMember), 2);
  EXPECT_EQ(objects_[kMember].move_target.x, 376.f);
  EXPECT_EQ(battle().wait_flags & kWaitMove, kWaitMove);
  objects_[kMember].position.x = 376.f;  // arrived
  frame();                               // the name
  EXPECT_EQ(top_text(), "Attack");
  frame();
  ASSERT_EQ(act(kMember).action_index, 1);
  EXPECT_EQ(top(kMember).action, kAttackAction);
  frame();  // the hit
  EXPECT_EQ(rand.made(), 2);
  // The loss is pending here and is added to HP only at the commit, 500 - 88 = 412. Until then the
  // enemy's HP must read 500.
  EXPECT_EQ(hit_hp(kEnemy), -88);
  EXPECT_EQ(act(kEnemy).hp, 500) << "not committed yet";
  EXPECT_EQ(guest_read<uint64_t>(act_addr(kEnemy) + kBtlLastAttacker), act_addr(kMember));
  EXPECT_TRUE(digits().empty());
  frame();  // the attack ends; its results wait for the display
  EXPECT_EQ(act(kMember).action_index, 0);
  EXPECT_EQ(step_of(kMember), 100);
  EXPECT_EQ(battle().action_flags[0], 1);
  frame();  // the schedule shows the results before the turn goes on
  const std::vector<KelEfcCtrl*> shown = digits();
  ASSERT_EQ(shown.size(), 1u) << "the digits over the enemy";
  for (int i = 1; i <= 5; ++i) {
    const Rectf r = layer_rect(shown[0], i);
    SCOPED_TRACE(i);
    if (i <= 2) {
      // Digits are 16 units apart in the texture, so an 8 is found at 8 * 16 = 128.
      EXPECT_EQ(r.x, 128.f) << "8, 8 in the loss row";
      EXPECT_EQ(r.y, 0.f);
    } else {
      EXPECT_EQ(r.w, 0.f) << "no digit";
    }
  }
  EXPECT_EQ(battle().action_flags[0], 0);
  EXPECT_EQ(step_of(kMember), 202);
  EXPECT_EQ(battle().action_flags[4], 1);
  // The digits hold the battle while they play; then the commit.
  commit_and_stand_by(412);
}

// A command whose record names a battle script: the turn opens script
// number - 1 of kind 1, the script's weapon form hits the command's target
// at its own rate, and the results are shown and committed before the walk
// back. Decoys at the neighbouring number and at the same number of kind 0
// hit at other rates.
TEST_F(ScheduledTurnTest, ACommandsBattleScriptHitsFromTheQueueToTheCommit) {
  constexpr uint64_t kAttackForms = 0x318342;
  constexpr uint8_t kWeaponForm = 2, kCommandTarget = 4;
  image().write<uint16_t>(kAttackForms + 2 * kWeaponForm, 1143);
  bscript::Opcodes ops;
  // Builds a script that picks the command's target, strikes once at the given rate and then waits
  // for the results. The opcodes used are gathered in ops through the reference, so they are
  // written to the image only after all three scripts exist.
  auto hit_at = [&ops](int16_t rate) {
    bscript::Code c(&ops);
    c.ins(689).u8(kCommandTarget);
    c.ins(307).u8(kWeaponForm).u8(0).u8(0).u8(0).s16(rate).u8(0).u8(0).s16(0);
    c.ins(2387).end();  // the results shown
    bscript::Script s;
    s.body = c.bytes();
    return s;
  };
  // The rates tell the scripts apart by damage: from a plain 88, 150 gives 132, 50 would give 44
  // and 300 would give 264.
  const bscript::Script slash = hit_at(150), next = hit_at(50), other_kind = hit_at(300);
  use_script(bscript::build({{nullptr, nullptr, &other_kind}, {nullptr, nullptr, &slash, &next}}));
  call(BufferControl_Load, {script_buffer()});  // as the scene's start loads it
  ops.write(image());
  // Script number 3 means index 2 in the list of kind 1, which is where slash was placed.
  command(2, 0x3, kAttackAction, "Slash", 3);
  order(kMember, 2, 4, kEnemy);
  game().members[kMember].attack_total = 30;  // the script's blow takes the member's whole attack
  act(kMember).atb_count = 500;
  RandScript rand;
  rand.draw(10000, 100).draw(128, 10);
  queue(kMember);
  frame();  // the queue's head starts its turn
  ASSERT_TRUE(in_table(kMember));
  frame();  // the step forward
  EXPECT_EQ(objects_[kMember].move_target.x, 376.f);
  objects_[kMember].position.x = 376.f;  // arrived
  frame();                               // the name
  EXPECT_EQ(top_text(), "Slash");
  EXPECT_EQ(battle().script_context, -1);
  frame();  // the script opens in place of the action
  ASSERT_EQ(battle().script_context, 0);
  EXPECT_EQ(battle().script_contexts[0].kind, 1);
  EXPECT_EQ(battle().script_contexts[0].ownerId, kMember);
  EXPECT_EQ(act(kMember).action_index, 0) << "no action pushed";
  EXPECT_EQ(step_of(kMember), 100);
  // Opening the script makes no random call; the blow falls a frame later.
  EXPECT_EQ(rand.made(), 0);
  frame();  // the script's blow, then it waits for the results
  EXPECT_EQ(rand.made(), 2);
  EXPECT_EQ(hit_hp(kEnemy), -132) << "the plain attack's 88 at 150%";
  EXPECT_EQ(act(kEnemy).hp, 500) << "not committed yet";
  EXPECT_EQ(guest_read<uint64_t>(act_addr(kEnemy) + kBtlLastAttacker), act_addr(kMember));
  EXPECT_EQ(battle().action_flags[0], 1);
  EXPECT_EQ(battle().script_context, 0) << "held by the results";
  EXPECT_TRUE(digits().empty());
  frame();  // the results shown, the script ends
  EXPECT_EQ(battle().script_context, -1);
  const std::vector<KelEfcCtrl*> shown = digits();
  ASSERT_EQ(shown.size(), 1u) << "the digits over the enemy";
  // At 16 units a digit, 1, 3 and 2 lie at 16, 48 and 32. The last two values are never read, as
  // those layers must have no width.
  const float digit_x[5] = {16.f, 48.f, 32.f, 0.f, 0.f};  // 1, 3, 2
  for (int i = 1; i <= 5; ++i) {
    const Rectf r = layer_rect(shown[0], i);
    SCOPED_TRACE(i);
    if (i <= 3) {
      EXPECT_EQ(r.x, digit_x[i - 1]);
      EXPECT_EQ(r.y, 0.f) << "the loss row";
    } else {
      EXPECT_EQ(r.w, 0.f) << "no digit";
    }
  }
  EXPECT_EQ(battle().action_flags[0], 0);
  // The script closed in the frame before, and only now does the turn move from 100 to 202. This
  // frame already counts as one of the digits' 40, which leaves 39 until HP becomes 500 - 132 =
  // 368.
  frame();
  EXPECT_EQ(step_of(kMember), 202);
  EXPECT_EQ(battle().action_flags[4], 1);
  // The digits hold the battle while they play (one frame of them made);
  // then the commit.
  commit_and_stand_by(368, kDigitsLength - 1);
}

// The self-destruct and the chain explosion: the target list and attacker
// records, the doom at the next commit, and the chain's hand-over to the
// next living, not yet doomed battler of the side.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game/battle/action_entry.h"
#include "game/battle/action_stack_fixture.h"
#include "game/battle/battler_commit.guest.h"
#include "game/battle/explosion_actions.guest.h"
#include "game/core/data/data_tables.h"
#include "game/engine/scene/obj_ctrl.h"

namespace {

constexpr int32_t kKeep = 4, kExplosion = 32, kChain = 33;
constexpr uint64_t kTargetKinds = 0x3184d0;
constexpr uint16_t kGivenEnemy = 172;

class ExplosionActionsTest : public ActionStackTest {
 protected:
  void SetUp() override {
    ActionStackTest::SetUp();
    std::array<uint16_t, 34> table{};
    table.fill(20);
    image().write(0x318396, table);
    image().write<uint16_t>(kTargetKinds + 2 * 4, kGivenEnemy);  // kind 0 (given party battler) is entry 0
    for (int32_t& e : battle().acting) e = -1;
    battle().action_sequence = -1;
    game().mgc_table = guest_addr(magics_.data());
    game().magic_count = static_cast<int32_t>(magics_.size());
    for (int i = 0; i < kBattlers; ++i) {
      act(i).in_use = 1;
      act(i).side = i < 5 ? 0 : 1;
      act(i).object = guest_addr(&objects_[i]);
    }
  }
  void start(int i, int32_t action) { call(BattleClass_SetStartAction, {self(), act_addr(i), w(action), 1}); }
  void run(GuestFn fn, int i) { call(fn, {self(), act_addr(i)}); }
  uint64_t& last_attacker(int i) {
    return *reinterpret_cast<uint64_t*>(reinterpret_cast<uint8_t*>(&act(i)) + kBtlLastAttacker);
  }
  uint32_t& hit_status_b(int i) { return *reinterpret_cast<uint32_t*>(&at(i, kBtlHitStatus + 8)); }

  std::array<MGC_DATA, 8> magics_{};
  KelObjCtrl objects_[kBattlers] = {};
};

// The self-destructer alone on its side is its own target: it records itself
// as the attacker unless btlFlags bit 9 is set, and the next step dooms it.
TEST_F(ExplosionActionsTest, TheSelfDestructTargetsItselfAndIsDoomedNextStep) {
  for (int k = 0; k < 4; ++k) {
    const bool no_record = (k & 1) != 0;
    const int e = k < 2 ? 6 : 1;
    SCOPED_TRACE(std::string(no_record ? "no attacker record" : "attacker record") + " battler " + std::to_string(e));
    reset(e);
    act(e).in_use = 1;
    act(e).side = e < 5 ? 0 : 1;
    act(e).object = guest_addr(&objects_[e]);
    objects_[e].anime.visible = false;
    at(e, kBtlActionMagic) = 2;
    at(e, kBtlActionCommand) = 7;
    last_attacker(e) = 0;
    battle().action_word = no_record ? 0x200u : 0u;
    battle().top_message_shown = 1;
    battle().wait_flags = 0;
    start(e, kKeep);
    run(BattleClass_ActionMyExprosion, e);
    EXPECT_EQ(action_step(top(e)), 1);
    EXPECT_EQ(act(e).status[2] & 0x3u, 0x3u);
    ASSERT_EQ(battle().work_count, 1);
    EXPECT_EQ(battle().work_targets[0], act_addr(e));
    EXPECT_EQ(last_attacker(e), no_record ? 0u : act_addr(e));
    if (!no_record) {
      EXPECT_EQ(at(e, kBtlAttackerCommand), 7);
      EXPECT_EQ(at(e, kBtlAttackerCommand + 4), 2);
    }
    EXPECT_NE(battle().wait_flags & 0x8u, 0u);
    EXPECT_EQ(hit_status_b(e) & 0x80u, 0u);
    run(BattleClass_ActionMyExprosion, e);
    EXPECT_NE(hit_status_b(e) & 0x80u, 0u);
    EXPECT_NE(act(e).status[3] & 0x80000u, 0u);
    EXPECT_EQ(objects_[e].anime.visible, e >= 5);  // an enemy is shown again
    EXPECT_EQ(battle().top_message_shown, 0);
    EXPECT_FALSE(in_table(e));
  }
}

// The doom is the next commit's: the enemy lives through the two steps and
// dies when its results are committed, one enemy fewer left. A magic id
// without a record (0 here) shows no effect and dooms all the same.
TEST_F(ExplosionActionsTest, TheSelfDestructerDiesAtTheNextCommit) {
  for (int32_t magic : {2, 0}) {
    SCOPED_TRACE("magic " + std::to_string(magic));
    const int e = 6;
    reset(e);
    act(e).in_use = 1;
    act(e).side = 1;
    act(e).object = guest_addr(&objects_[e]);
    act(e).hp = act(e).max_hp = 50;
    at(e, kBtlScriptId) = -1;  // no death script takes over
    at(e, kBtlActionMagic) = magic;
    battle().enemies_alive = 3;
    battle().state_flags = 0;
    start(e, kKeep);
    run(BattleClass_ActionMyExprosion, e);
    run(BattleClass_ActionMyExprosion, e);
    EXPECT_FALSE(in_table(e));
    EXPECT_EQ(act(e).hp, 50);
    EXPECT_EQ(act(e).status[0] & 0x80u, 0u);
    call(BattleClass_ReflectionDamageOne, {self(), act_addr(e)});
    EXPECT_EQ(act(e).hp, 0);
    EXPECT_EQ(act(e).status[0] & 0x80u, 0x80u);
    EXPECT_EQ(hit_status_b(e), 0u);
    EXPECT_EQ(battle().enemies_alive, 2);
    EXPECT_NE(battle().state_flags & 0x4000u, 0u);
  }
}

struct ChainCase {
  std::string what;
  int from;
  std::vector<int> dead, doomed, unused, busy;  // busy: already acting with an entry below
  int to;                                       // -1 none
};

class ChainTest : public ExplosionActionsTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainTest, HandsTheExplosionToTheNextLivingBattlerOfTheSide) {
  const ChainCase& c = GetParam();
  for (int i : c.dead) act(i).status[0] |= 0x80;
  for (int i : c.doomed) hit_status_b(i) |= 0x80;
  for (int i : c.unused) act(i).in_use = 0;
  for (int i : c.busy) {
    start(i, kKeep);
    call(BattleClass_SetPlayAction, {self(), act_addr(i), w(kKeep)});
  }
  at(c.from, kBtlActionMagic) = 5;
  start(c.from, kKeep);
  run(BattleClass_ActionChainExprosion, c.from);
  ASSERT_EQ(act(c.from).action_index, 1) << c.what;
  EXPECT_EQ(top(c.from).action, kExplosion) << c.what;
  EXPECT_EQ(action_step(act(c.from).action_stack[0]), 1) << c.what;
  call(BattleClass_ResetAction, {self(), act_addr(c.from)});  // action 32 ends
  run(BattleClass_ActionChainExprosion, c.from);
  EXPECT_FALSE(in_table(c.from)) << c.what;
  for (int i = 0; i < kBattlers; ++i) {
    if (i == c.from) continue;
    const bool got = i == c.to;
    const bool busy = std::find(c.busy.begin(), c.busy.end(), i) != c.busy.end();
    if (got) {
      ASSERT_TRUE(in_table(i)) << c.what;
      EXPECT_EQ(top(i).action, kChain) << c.what;
      EXPECT_EQ(act(i).action_index, busy ? 2 : 0) << c.what;
      EXPECT_EQ(at(i, kBtlActionMagic), 5) << c.what;
      EXPECT_EQ(act(i).action_reset, 1) << c.what;  // held
    } else {
      EXPECT_TRUE(!in_table(i) || top(i).action == kKeep) << c.what << " battler " << i;
    }
  }
  EXPECT_EQ(battle().acting_count, c.to >= 0 ? 1 : 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ChainTest,
                         ::testing::Values(ChainCase{"party_lowest_other", 1, {}, {0}, {}, {}, 2},
                                           ChainCase{"party_dead_skipped", 0, {1}, {}, {}, {}, 2},
                                           ChainCase{"party_acting_pushed", 2, {}, {}, {}, {0}, 0},
                                           ChainCase{"party_past_count", 3, {0, 2}, {1}, {}, {}, -1},
                                           ChainCase{"enemy_side", 5, {6}, {}, {7}, {}, 8},
                                           ChainCase{"alone", 9, {5, 6, 7, 8, 10, 11, 12}, {}, {}, {}, -1}),
                         [](const auto& i) { return i.param.what; });

}  // namespace

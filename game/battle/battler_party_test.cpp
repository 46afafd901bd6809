// The party's set-up (the party's slots, a forced list with members in and
// out of the party, HP at one eighth, the base y by layout mode), the
// command abilities of a battle, the entrance (rows flipped by a back
// attack, the walk-in, no walk for stone, bit 7 or preset flags, the hooks'
// x), and return to normal and the transformations.
#include <gtest/gtest.h>

#include "game/battle/battle_pools.guest.h"
#include "game/battle/battler_commit.guest.h"
#include "game/battle/battler_models.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battler_setup.guest.h"
#include "game/battle/battler_status.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers_fixture.h"
#include "game/engine/scene/obj_ctrl.h"
#include "support/rand_script.h"

namespace {

class BattlerPartyTest : public BattlersTest {
 protected:
  void SetUp() override {
    BattlersTest::SetUp();
    game().party_set = 0;
    for (int k = 0; k < 8; ++k) game().party_ids[0][k] = -1;
  }
  void member_hp(int n, int32_t hp, int32_t max_hp) {
    member(n).hp = hp;
    member(n).max_hp = max_hp;
  }
  KelObjCtrl& object(int i) { return *guest_ptr<KelObjCtrl>(act(i).object); }
  static uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }
};

TEST_F(BattlerPartyTest, PartySlotsBecomePlayerBattlers) {
  game().party_ids[0][0] = 3;
  game().party_ids[0][1] = -1;
  game().party_ids[0][2] = 5;
  member_hp(3, 100, 800);  // exactly one eighth
  member_hp(5, 101, 800);
  member(3).mp = 7;
  member(3).condition = 0x200;
  member(3).battle_mark = 1;
  game().game_variant = 0;
  party_count_ = 3;
  call(BattleClass_InitBtlPlayerParam, {self()});
  EXPECT_EQ(battle().party_setup, 2);
  EXPECT_EQ(act(0).in_use, 1);
  EXPECT_EQ(act(1).in_use, 0);
  EXPECT_EQ(act(2).in_use, 1);
  const BTLACT& b = act(0);
  EXPECT_EQ(b.unit_no, 3);
  EXPECT_EQ(b.side, 0);
  EXPECT_EQ(b.member, guest_addr(&member(3)));
  EXPECT_NE(b.object, 0u);
  EXPECT_EQ(guest_read<uint16_t>(b.object + 24), 0x100);
  EXPECT_EQ(b.mp, 7);
  EXPECT_EQ(b.row, 1);
  EXPECT_EQ(b.status[0], 0x200u);
  EXPECT_EQ(b.atb_rate, 16);
  EXPECT_EQ(b.shown, 1);
  EXPECT_EQ(b.shown_param, -1);
  EXPECT_EQ(b.flags[0], 1);
  EXPECT_EQ(b.flags[kBtlRestartAtbOnReset - offsetof(BTLACT, flags)], 1) << "the gauge restarts at standby";
  // HP at one eighth of the maximum the member's rules give.
  EXPECT_EQ((b.status[1] >> 29) & 1, b.hp <= b.max_hp / 8 ? 1u : 0u);
  // Base y, mode 0: 80 + (210 / N) x id.
  EXPECT_EQ(act(2).base_y, 80 + 70 * 2);
  game().game_variant = 1;
  call(BattleClass_InitBtlPlayerParam, {self()});
  EXPECT_EQ(act(2).base_y, 108 + 50 * 2);
  game().game_variant = 2;
  act(2).base_y = 5;  // Init clears it; mode 2 leaves it
  call(BattleClass_InitBtlPlayerParam, {self()});
  EXPECT_EQ(act(2).base_y, 0);
}

// A party battler whose turn has ended (ready and turn bits still set, the
// gauge full) is back to filling once the turn returns it to standby: the
// next turn comes from its gauge.
TEST_F(BattlerPartyTest, APartyBattlersTurnEndRestartsItsGauge) {
  game().party_ids[0][0] = 3;
  party_count_ = 1;
  call(BattleClass_InitBtlPlayerParam, {self()});
  BTLACT& b = act(0);
  ASSERT_EQ(b.in_use, 1);
  b.atb_wait = 400;
  b.atb_count = 400;
  b.status[2] |= 0x200000u | 0x2000000u;  // ready, its turn started
  call(BattleClass_ResetChrToStandby, {self(), act_addr(0)});
  EXPECT_EQ(b.atb_count, 0);
  EXPECT_GE(b.atb_wait, 1);
  EXPECT_EQ(b.status[2] & 0x380000u, 0u) << "no longer ready: the gauge loop fills it again";
}

TEST_F(BattlerPartyTest, AForcedListUsesPartySlotsOrJoinsTheParty) {
  party_count_ = 3;
  game().party_ids[0][0] = 7;
  game().party_ids[0][1] = 2;
  // Entry 0: member 2, in the party's slot 1. Entry 1: member 9, not in the
  // party; record 1 is taken by then, so the first free record, 0 (member 7
  // has no battler), and member 9 takes party slot 0. Entry 2: outside 0-23,
  // skipped.
  struct Entry {
    int32_t id, value;
  };
  Entry entries[3] = {{2, 40}, {9, -3}, {30, 1}};
  uint64_t list[3] = {guest_addr(&entries[0]), guest_addr(&entries[1]), guest_addr(&entries[2])};
  battle().forced_party = guest_addr(list);
  call(BattleClass_InitBtlPlayerParam, {self()});
  EXPECT_EQ(battle().party_setup, 2);
  EXPECT_NE(battle().battle_flags & 8u, 0u);
  EXPECT_EQ(act(1).unit_no, 2);
  EXPECT_EQ(at(1, 24), 40);
  EXPECT_EQ(entries[0].id, -1);
  EXPECT_EQ(act(0).in_use, 1);
  EXPECT_EQ(act(0).unit_no, 9);
  EXPECT_EQ(at(0, 24), -3);
  EXPECT_EQ(game().party_ids[0][0], 9);
  EXPECT_EQ(act(2).in_use, 0);
  // Its own position's record when that is free.
  entries[0] = {-1, 0};
  entries[1] = {11, 6};
  game().party_ids[0][1] = -1;
  call(BattleClass_InitBtlPlayerParam, {self()});
  EXPECT_EQ(act(1).unit_no, 11);
  EXPECT_EQ(game().party_ids[0][1], 11);
  EXPECT_EQ(battle().party_setup, 1);
}

TEST_F(BattlerPartyTest, CommandAbilitiesFromTheSlotsOrTheRandomDraw) {
  MEMBER_STATUS& m = member(1);
  m.slot_count = 5;
  const int16_t slots[6] = {5, -1, 70, 9, 0, 12};
  for (int j = 0; j < 6; ++j) m.slot[j] = slots[j];
  guest_write<uint32_t>(guest_addr(&m) + 144, 1u << 3);  // slot 3 off
  act(0).unit_no = 1;
  act(0).member = guest_addr(&m);
  call(BattleClass_SetBtlPlayerAbility, {self(), act_addr(0)});
  EXPECT_EQ(at(0, 688), 2);
  EXPECT_EQ(at(0, 692), 5);
  EXPECT_EQ(at(0, 696), 9);
  EXPECT_EQ(at(0, 700), -1);
  const uint8_t* enabled = reinterpret_cast<const uint8_t*>(&act(0)) + 948;
  EXPECT_EQ(enabled[5], 1);
  EXPECT_EQ(enabled[9], 0);
  EXPECT_EQ(enabled[12], 0);  // slot 5 is past the count
  // The random state draws three of three, once.
  std::vector<PASSIVEABILITY_DATA> passives(8);
  passives[2].command = 20;
  passives[4].command = 21;
  passives[6].command = 22;
  game().passive_ability_data = guest_addr(passives.data());
  game().passive_ability_count = 8;
  st(0, 4) = 0x40000000u;
  {
    RandScript rand;
    // The member's select list: filled by the game's rule from its tables;
    // the draws go over whatever it holds.
    call(BattleClass_SetBtlPlayerAbility, {self(), act_addr(0)});
    rand.expect_done();
  }
  EXPECT_NE(st(0, 4) & 0x20000000u, 0u);
  const int32_t drawn = at(0, 1012);
  EXPECT_EQ(at(0, 688), drawn);
  EXPECT_EQ(at(0, 692 + 4 * static_cast<size_t>(drawn)), 3);
  EXPECT_EQ(at(0, 696 + 4 * static_cast<size_t>(drawn)), 4);
  // Drawn already: the same ones, no draw.
  at(0, 1012) = 3;
  at(0, 1016) = 2;
  at(0, 1020) = 4;
  at(0, 1024) = 6;
  call(BattleClass_SetBtlPlayerAbility, {self(), act_addr(0)});
  EXPECT_EQ(at(0, 688), 3);
  EXPECT_EQ(at(0, 692), 20);
  EXPECT_EQ(at(0, 696), 21);
  EXPECT_EQ(at(0, 700), 22);
  EXPECT_EQ(at(0, 704), 3);
  EXPECT_EQ(at(0, 708), 4);
  EXPECT_EQ(enabled[21], 1);
  EXPECT_EQ(enabled[4], 1);
  game().passive_ability_data = 0;
  game().passive_ability_count = 0;
}

class EntranceTest : public BattlerPartyTest {
 protected:
  void SetUp() override {
    BattlerPartyTest::SetUp();
    party_count_ = 2;
    game().game_variant = 0;
    for (int i : {0, 1, 5}) {
      act(i).in_use = 1;
      act(i).side = i >= 5 ? 1 : 0;
      act(i).object = guest_addr(&objects_[i == 5 ? 2 : i]);
      act(i).base_x = 100 + i;
      act(i).base_y = 50 + 10 * i;
    }
  }
  void appear() { call(BattleClass_AppearBtlCharacter, {self()}); }
  KelObjCtrl objects_[3]{};
};

TEST_F(EntranceTest, ANormalStartWalksThePartyIn) {
  act(0).row = 0;
  act(1).row = 1;
  appear();
  EXPECT_EQ(act(0).base_x, 400);
  EXPECT_EQ(act(1).base_x, 412 + 12);
  const KelObjCtrl& o = objects_[0];
  EXPECT_EQ(o.base_position.x, 400.0f);
  EXPECT_EQ(o.base_position.y, 50.0f);
  EXPECT_EQ(o.position.x, 672.0f);  // base x + 272
  EXPECT_EQ(o.moving, 1);
  EXPECT_EQ(o.move_frames, 12);
  EXPECT_EQ(o.move_target.x, 400.0f);
  EXPECT_EQ(o.move_target.y, 50.0f);
  EXPECT_EQ(o.flip & 1, 0);
  EXPECT_EQ(o.anime.anime_id, 13);
  EXPECT_EQ(st(0, 3) & (1u << 15), 0u);
  // The enemy stands at its base.
  EXPECT_EQ(objects_[2].position.x, 105.0f);
  EXPECT_EQ(objects_[2].base_position.y, 100.0f);
  EXPECT_EQ(objects_[2].moving, 0);
  EXPECT_GE(battle().wait_count, 5);
  EXPECT_EQ(battle().wait_flags & 6u, 6u);
}

TEST_F(EntranceTest, NoWalkForStoneBitSevenOrPresetFlags) {
  struct Case {
    const char* name;
    uint32_t flags, status1;
    int32_t row0;  // after a back attack's flip
    int facing, enemy_facing;
  };
  const Case cases[] = {
      {"back attack flips the rows", 4, 0, 1, 1, 0},
      {"ambush turns the party", 2, 0, 0, 1, 0},
      {"preemptive turns the enemies", 1, 0, 0, 0, 1},
      {"no entrance walk", 0x80, 0, 0, 0, 0},
      {"stone", 0, 0x40, 0, 0, 0},
      {"stone in a back attack keeps its facing", 4, 0x40, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (KelObjCtrl& o : objects_) o = KelObjCtrl{};
    battle().battle_flags = c.flags;
    act(0).row = 0;
    st(0, 1) = c.status1;
    appear();
    EXPECT_EQ(act(0).row, c.row0);
    EXPECT_EQ(objects_[0].position.x, static_cast<float>(act(0).base_x));
    EXPECT_EQ(objects_[0].moving, 0);
    EXPECT_EQ(objects_[0].flip & 1, c.facing);
    EXPECT_EQ(objects_[2].flip & 1, c.enemy_facing);
  }
}

TEST_F(EntranceTest, TheControllerLookMovesTheBaseAndTheForwardPosition) {
  static uint64_t battler_seen;
  const GuestHookFn before = guest_hook_slots[static_cast<int>(GuestHook::kCtrlUi)].load();
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* ctx, uint64_t site) {
    if (site == 0x399f8c) {
      battler_seen = ctx->x[9] + 0x1a8;
      ctx->x[10] = static_cast<uint32_t>(ctx->x[10] + 3);
    }
    if (site == 0x39a138) ctx->x[9] = static_cast<uint32_t>(ctx->x[9] - 20);
    return 0;
  });
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  party_count_ = 1;
  st(0, 1) = 1u << 10;  // the forward position
  appear();
  guest_hook_slots[static_cast<int>(GuestHook::kCtrlUi)].store(before);
  EXPECT_EQ(battler_seen, act_addr(0));
  EXPECT_EQ(act(0).base_x, 403);
  EXPECT_NE(st(0, 3) & (1u << 15), 0u);
  EXPECT_EQ(objects_[0].base_position.x, 356.0f);
  EXPECT_EQ(objects_[0].move_target.x, 356.0f);
  EXPECT_EQ(objects_[0].position.x, 675.0f);
}

TEST_F(EntranceTest, InnateStatusesAreAppliedToEveryBattler) {
  at(5, 156) = 1 << 0;  // status 0: word 1 bit 13
  at(0, 156) = 1 << 16;
  battle().time_unit = 10;
  appear();
  EXPECT_NE(st(5, 1) & (1u << 13), 0u);
  EXPECT_NE(st(0, 2) & (1u << 5), 0u);
  EXPECT_EQ(at(0, 480), 100);
}

}  // namespace

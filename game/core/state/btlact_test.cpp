// BTLACT::Init on a record filled with 0xA5: every field at its initial value,
// the identity and the kept words as they were, both animation controls reset.
#include "game/core/state/btlact.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/core/state/btlact.guest.h"
#include "support/game_object_fixture.h"

namespace {

using BattlerInit = GameObjectTest;

// The pattern left by the fill, seen as a signed word. It is negative and equals none of the
// initial values checked below (0, -1, 1, 32, 100), so a kept field can't be mistaken for a set
// one.
constexpr int32_t kDirty = static_cast<int32_t>(0xA5A5A5A5);

// N is deduced from the array's declared type, so a check covers the full length without a count
// to maintain. T is deduced from both arguments and must agree, which is why status is passed 0u.
template <typename T, size_t N>
void expect_all(const T (&a)[N], T v, const char* name) {
  for (size_t i = 0; i < N; ++i) EXPECT_EQ(a[i], v) << name << "[" << i << "]";
}

TEST_F(BattlerInit, InitOnADirtyRecord) {
  // A slot with a record on both sides, so that the neighbour checks at the end have something to
  // look at.
  BTLACT& b = game().battle.act[3];
  // The fill has to come before the call: on zeroed memory a missing store of 0 would pass
  // unnoticed.
  std::memset(&b, 0xA5, sizeof b);
  call(BTLACT_Init, {at(b)});
  // Kept.
  EXPECT_EQ(b.id, kDirty);
  EXPECT_EQ(b.member, 0xA5A5A5A5A5A5A5A5ull);
  EXPECT_EQ(b.unit_no, kDirty);
  EXPECT_EQ(b.side, kDirty);
  EXPECT_EQ(b.hit_count, kDirty);
  EXPECT_EQ(b.command_value, kDirty);
  EXPECT_EQ(b.ability_count, kDirty);
  // The clear of command stops at entry 19; entry 20 is kept.
  EXPECT_EQ(b.command[20], kDirty);
  // menu_work is split the same way: 0-18 are cleared, 19-24 kept.
  for (int i = 19; i < 25; ++i) EXPECT_EQ(b.menu_work[i], kDirty) << i;
  EXPECT_EQ(b.guard_work[6], kDirty);
  EXPECT_EQ(b.guard_work[7], kDirty);
  EXPECT_EQ(b.guard_value, kDirty);
  // Here the kept entry is the first one, and 1-4 are cleared.
  EXPECT_EQ(b.action_work[0], kDirty);
  EXPECT_EQ(b.transform_kind, kDirty);
  // A one-byte field, so its kept value is a single fill byte.
  EXPECT_EQ(b.shake_follow, 0xA5);
  // Set.
  EXPECT_EQ(b.in_use, 0);
  EXPECT_EQ(b.auto_action, -1);
  expect_all(b.model, 0, "model");
  EXPECT_EQ(b.level, 0);
  // An OR is 0 only when all its operands are 0, so one check covers the four fields; a failure
  // doesn't tell which one was set.
  EXPECT_EQ(b.max_hp | b.hp | b.max_mp | b.mp, 0);
  expect_all(b.stat, 0, "stat");
  EXPECT_EQ(b.attack | b.enemy_param | b.hit | b.speed | b.weapon_element, 0);
  expect_all(b.defence, 0, "defence");
  EXPECT_EQ(b.element_weak | b.element_resist | b.element_immune | b.element_absorb | b.weapon_status, 0);
  expect_all(b.status_param, 0, "status_param");
  EXPECT_EQ(b.weapon_flags | b.weapon_type | b.armour_flags | b.equip_param | b.equip_attr | b.row, 0);
  EXPECT_EQ(b.enemy_kind_bits, 0);
  EXPECT_EQ(b.action_rate, 100);
  expect_all(b.action_param, 0, "action_param");
  expect_all(b.status, 0u, "status");
  expect_all(b.damage, 0, "damage");
  expect_all(b.status_work, 0, "status_work");
  EXPECT_EQ(b.atb_rate, 0);
  EXPECT_EQ(b.wait_rate, 100);
  expect_all(b.status_timer, 32, "status_timer");
  expect_all(b.status_interval, 32, "status_interval");
  EXPECT_EQ(b.action_flag, 0);
  EXPECT_EQ(b.action_value, 0);
  EXPECT_EQ(b.dual_wield, 0);
  EXPECT_EQ(b.hand_mode, -1);
  expect_all(b.hand_item, -1, "hand_item");
  expect_all(b.hand_attr, 0, "hand_attr");
  EXPECT_EQ(b.hand_in_use, 0);
  EXPECT_EQ(b.effect_id, 0);
  expect_all(b.effect_work, 0, "effect_work");
  EXPECT_EQ(b.wait_effect, 0u);
  EXPECT_EQ(b.wait_effect_data, 0u);
  expect_all(b.effect_work2, 0, "effect_work2");
  expect_all(b.magic_status, 0, "magic_status");
  expect_all(b.param_buff, 0, "param_buff");
  expect_all(b.ability_list, -1, "ability_list");
  expect_all(b.ability_work, 0, "ability_work");
  expect_all(b.ability_limits, -1, "ability_limits");
  EXPECT_EQ(b.atb_count | b.atb_wait, 0);
  expect_all(b.command_state, 0, "command_state");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(b.command[i], 0) << i;
  EXPECT_EQ(b.target, -1);
  EXPECT_EQ(b.target2, -1);
  for (int i = 0; i < 19; ++i) EXPECT_EQ(b.menu_work[i], 0) << i;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b.guard_work[i], 0) << i;
  expect_all(b.guard_link, -1, "guard_link");
  EXPECT_EQ(b.action_busy, 0);
  EXPECT_EQ(b.status_shown, 1);
  EXPECT_EQ(b.action_reset, 0);
  // Compared as raw bytes, so padding inside the entries has to be 0 too. ASSERT stops at the
  // first wrong byte instead of reporting a long run of them.
  const auto* stack = reinterpret_cast<const uint8_t*>(b.action_stack);
  for (size_t i = 0; i < sizeof b.action_stack; ++i) ASSERT_EQ(stack[i], 0) << i;
  EXPECT_EQ(b.action_index, 0);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(b.action_work[i], 0) << i;
  expect_all(b.action_link, -1, "action_link");
  // Entries 4 and 5 start at 1, the other six at 0.
  const uint8_t flags[8] = {0, 0, 0, 0, 1, 1, 0, 0};
  EXPECT_EQ(std::memcmp(b.flags, flags, 8), 0);
  EXPECT_EQ(b.hit_mark[0], 1);
  EXPECT_EQ(b.hit_mark[1], 0);
  EXPECT_EQ(b.hit_flag, 0);
  EXPECT_EQ(b.hit_value | b.wait_anim | b.base_x | b.base_y | b.base_param, 0);
  EXPECT_EQ(b.object, 0u);
  EXPECT_EQ(b.shown, 0);
  EXPECT_EQ(b.shown_param, 0);
  EXPECT_EQ(b.effect_flag, 0);
  for (const KelAnmCtrl& a : b.anim) {
    EXPECT_TRUE(a.playing);
    EXPECT_EQ(a.image_list, 0u);
    EXPECT_EQ(a.time, 0.0f);
    EXPECT_EQ(a.scale.x, 1.0f);
  }
  // Its neighbours untouched.
  EXPECT_EQ(game().battle.act[2].shake_follow, 0);
  EXPECT_EQ(game().battle.act[4].in_use, 0);
}

}  // namespace

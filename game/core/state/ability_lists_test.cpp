// The ability and command menus' lists: the selectable abilities with group
// replacement, their sort keys per mode, the teaching job's reward index and
// the menu command list with its active flags.
#include <vector>

#include "game/core/state/ability_lists.guest.h"
#include "game/core/state/member_rules_fixture.h"

namespace {

class AbilityListTest : public MemberRulesTest {
 protected:
  std::vector<int32_t> selected() {
    return std::vector<int32_t>(game().select_ability_ids, game().select_ability_ids + game().select_ability_count);
  }
  void learn(int32_t a) { member().learn_ability[a / 8] |= static_cast<uint8_t>(1 << (a % 8)); }
};

TEST_F(AbilityListTest, SelectableAbilitiesWithGroups) {
  for (int a : {1, 2, 3, 4, 5, 6, 7, 8}) learn(a);
  game().learn_ability_global[0][1] = 1 << 2;  // 10, party-wide
  passive_[4].attr = 4;
  passive_[5].attr = 8;
  passive_[6].group = 2, passive_[6].rank = 3, passive_[6].command = 1;
  passive_[7].group = 2, passive_[7].rank = 1;
  passive_[8].group = 2, passive_[8].rank = 5, passive_[8].command = 1;
  passive_[10].command = 2;
  game().select_ability_ids[20] = 55;
  on_member(GameClass_CreateMemberSelectAbilityList, {0});
  // 7 joins though 6 ranks higher; 8 then replaces 6, the first of its group ranked lower.
  EXPECT_EQ(selected(), (std::vector<int32_t>{3, 8, 7, 10}));
  EXPECT_EQ(game().select_ability_ids[20], 0);
  on_member(GameClass_CreateMemberSelectAbilityList, {1});
  EXPECT_EQ(selected(), (std::vector<int32_t>{8, 10}));
  // Fewer than four abilities: none.
  game().passive_ability_count = 3;
  on_member(GameClass_CreateMemberSelectAbilityList, {0});
  EXPECT_EQ(game().select_ability_count, 0);
}

TEST_F(AbilityListTest, TeachingJobsRewardIndex) {
  job_[1].reward_kind[0] = 1, job_[1].reward_value[0] = 20;
  job_[1].reward_kind[4] = 1, job_[1].reward_value[4] = 21;
  job_[1].reward_kind[6] = 2, job_[1].reward_value[6] = 22;
  job_[1].reward_kind[7] = 1, job_[1].reward_value[7] = 900;  // outside the table
  passive_[21].group = 7;
  passive_[22].group = 0;
  const int32_t cases[][4] = {{1, 20, 0, 0}, {1, 23, 7, 4}, {1, 21, 0, -1}, {1, 22, 0, -1}, {9, 20, 0, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<int32_t>(method(GameClass_GetJobLearnAbilityIndex, {w(c[0]), w(c[1]), w(c[2])})), c[3])
        << c[0] << " " << c[1] << " " << c[2];
}

TEST_F(AbilityListTest, SortKeysPerMode) {
  passive_[30].menu_order = 5, passive_[30].menu_kind = 1, passive_[30].slot_size = 2;
  passive_[31].menu_order = 2, passive_[31].menu_kind = 0, passive_[31].slot_size = 0;
  passive_[32].menu_order = 9, passive_[32].menu_kind = 1, passive_[32].slot_size = 1;
  job_[0].reward_kind[2] = 1, job_[0].reward_value[2] = 31;  // job 0, index 2: 3
  job_[1].reward_kind[0] = 1, job_[1].reward_value[0] = 32;  // job 1, index 0: 22
  struct Case {
    int32_t mode;
    std::vector<int32_t> order;
    std::vector<int64_t> keys;
  } cases[] = {
      {0, {30, 31, 32}, {0x1001F, 0x30020, 0x160021}},
      {1, {30, 32, 31}, {0x0106001F, 0x010A0021, 0x02030020}},
      {2, {31, 32, 30}, {0x12030020, 0x210A0021, 0x3106001F}},
      {3, {31, 32, 30}, {0x12030020, 0x211E0021, 0x3107001F}},
  };
  for (const Case& c : cases) {
    const int32_t start[] = {32, 31, 30};
    std::copy(std::begin(start), std::end(start), game().select_ability_ids);
    game().select_ability_count = 3;
    on_member(GameClass_SortMemberSelectAbilityList, {w(c.mode)});
    EXPECT_EQ(selected(), c.order) << "mode " << c.mode;
    EXPECT_EQ(std::vector<int64_t>(game().sort_keys, game().sort_keys + 3), c.keys) << "mode " << c.mode;
  }
  // A key with bit 31 set is widened with its sign and sorts first.
  passive_[30].slot_size = 7;
  on_member(GameClass_SortMemberSelectAbilityList, {2});
  EXPECT_EQ(game().select_ability_ids[0], 30);
  EXPECT_EQ(game().sort_keys[0], static_cast<int32_t>(0x8106001Fu));
  // An empty list.
  game().select_ability_count = 0;
  on_member(GameClass_SortMemberSelectAbilityList, {0});
  EXPECT_EQ(game().select_ability_count, 0);
}

TEST_F(AbilityListTest, MenuCommands) {
  std::vector<int32_t> ids(command_.size(), 99);
  std::vector<uint8_t> active(command_.size(), 9);
  game().command_list_ids = guest_addr(ids.data());
  game().command_list_flags = guest_addr(active.data());
  // 40 innate (command 1, with magic levels), 41 slotted (command 2, none),
  // 42 learned (command 3), 43 learned but excluded (command 4); magic 5 of
  // category 5 known.
  passive_[40].command = 1, passive_[40].magic_level = 2;
  passive_[41].command = 2, passive_[41].slot_size = 1;
  passive_[42].command = 3;
  passive_[43].command = 4, passive_[43].attr = 8;
  learn(42);
  learn(43);
  member().innate_count = 1;
  member().innate[0] = 40;
  member().slot_count = 1;
  member().slot[0] = 41;
  member().job_mask = 0x01;
  magic_[5].category = 5;
  member().learn_magic[0] = 1 << 5;
  struct Command {
    uint32_t category;
    uint8_t flags, member_mask, order;
  } commands[] = {
      {1u << 1, 0, 0, 0},  // 0: not listable
      {1u << 1, 3, 1, 9},  // 1: by the innate ability, active
      {1u << 2, 3, 0, 1},  // 2: only a slotted ability without magic levels
      {1u << 3, 3, 0, 2},  // 3: by a learned ability, inactive
      {1u << 4, 3, 0, 3},  // 4: only an excluded ability
      {1u << 5, 5, 0, 5},  // 5: by known magic, listed but inactive
      {1u << 5, 5, 4, 6},  // 6: closed to the member
      {1u << 1, 3, 0, 7},  // 7: member mask 0, open to every member
  };
  for (size_t c = 0; c < command_.size(); ++c) {
    command_[c].magic_category = commands[c].category;
    command_[c].flags = commands[c].flags;
    command_[c].member_mask = commands[c].member_mask;
    command_[c].order = commands[c].order;
  }
  on_member(GameClass_CreateMemberMenuCommand, {});
  EXPECT_EQ(game().command_list_count, 4);
  EXPECT_EQ(ids, (std::vector<int32_t>{3, 5, 7, 1, 0, 0, 0, 0}));
  EXPECT_EQ(active, (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 0, 1}));
  // No command list allocated: left alone.
  game().command_list_ids = 0;
  game().command_list_count = 11;
  on_member(GameClass_CreateMemberMenuCommand, {});
  EXPECT_EQ(game().command_list_count, 11);
}

}  // namespace

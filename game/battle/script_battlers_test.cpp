// The battle script's battlers: the search modes and FindCharacter, the
// actor, the saved target lists (empty entries and ids outside the records
// included), the status clean-up and the visibility modes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle/script_battlers.guest.h"
#include "game/battle/script_ops_fixture.h"
#include "game/engine/scene/obj_ctrl.h"

namespace {

constexpr uint64_t kSearchModes = 0x3185a6, kVisibleModes = 0x3185b8;

class ScriptBattlers : public ScriptOpsTest {
 protected:
  void SetUp() override {
    ScriptOpsTest::SetUp();
    table(kSearchModes, {81, 25, 9, 0});    // 0 the target list, 1 enemies, 2 the party, 3 the owner
    table(kVisibleModes, {42, 26, 19, 0});  // 0 the target list, 1 enemies, 2 the party, 3 the actor
    set_party_count(3);
    player(0, 7);
    player(1, 4);
    player(2, 4);
    enemy(5, 7);
    enemy(6, 4);
    enemy(8, 4);
    for (int i = 0; i < 13; ++i) {
      act(i).object = guest_addr(&objects_[static_cast<size_t>(i)]);
      objects_[static_cast<size_t>(i)].anime.visible = false;
    }
  }
  int search(uint32_t mode, int32_t id) {
    const uint64_t b = call(BattleClass_BSC_SearchCharacter, {self(), mode, static_cast<uint32_t>(id)});
    return b == 0 ? -1 : guest_ptr<BTLACT>(b)->id;
  }
  void targets(std::initializer_list<int> ids) {
    battle().work_count = static_cast<int32_t>(ids.size());
    int k = 0;
    for (int id : ids) battle().work_targets[k++] = id < 0 ? 0 : act_addr(id);
  }
  std::vector<int> target_ids() {
    std::vector<int> out;
    for (int32_t i = 0; i < battle().work_count && i < 13; ++i)
      out.push_back(battle().work_targets[i] == 0 ? -1 : guest_ptr<BTLACT>(battle().work_targets[i])->id);
    return out;
  }
  std::vector<int> shown() {
    std::vector<int> out;
    for (int i = 0; i < 13; ++i)
      if (objects_[static_cast<size_t>(i)].anime.visible) out.push_back(i);
    return out;
  }
  void hide_all() {
    for (KelObjCtrl& o : objects_) o.anime.visible = false;
  }
  void visible(uint32_t mode, bool show) { call(BattleClass_BSC_SetVisible, {self(), mode, show ? 1u : 0u}); }

  std::array<KelObjCtrl, 13> objects_{};
};

TEST_F(ScriptBattlers, SearchModes) {
  targets({6, -1, 2});
  struct Case {
    uint32_t mode;
    int32_t id;
    int want;
  };
  const std::vector<Case> cases = {
      {3, 0, kActor},              // the owner
      {2, 4, 1},                   // the first party battler of member 4
      {2, 7, 0},      {2, 2, -1},  // record 3 (member 2) is past the party count
      {1, 4, 6},                   // the first enemy of record 4
      {1, 7, 5},      {1, 3, -1},  {0, 0, 6},  {0, 1, -1},          {0, 2, 2},
      {0, 3, -1},     {0, -1, -1}, {4, 0, -1}, {0xffffffff, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.id));
    EXPECT_EQ(search(c.mode, c.id), c.want);
  }
  act(1).in_use = 0;
  EXPECT_EQ(search(2, 4), 2) << "only battlers in use";
  set_party_count(0);
  EXPECT_EQ(search(2, 7), -1) << "no party";
  auto find = [&](int32_t id, bool enemy) {
    const uint64_t b = call(BattleClass_FindCharacter, {self(), static_cast<uint32_t>(id), enemy ? 1u : 0u});
    return b == 0 ? -1 : guest_ptr<BTLACT>(b)->id;
  };
  EXPECT_EQ(find(4, true), 6);
  EXPECT_EQ(find(7, false), -1);
  set_party_count(3);
  EXPECT_EQ(find(7, false), 0);
  no_script();
  EXPECT_EQ(search(3, 0), -1) << "no context, no owner";
}

TEST_F(ScriptBattlers, SetActorTakesTheFoundBattler) {
  call(BattleClass_BSC_SetActor, {self(), 1, 7});
  EXPECT_EQ(context().actorId, 5);
  call(BattleClass_BSC_SetActor, {self(), 1, 99});
  EXPECT_EQ(context().actorId, -1);
  call(BattleClass_BSC_SetActor, {self(), 3, 0});
  EXPECT_EQ(context().actorId, kActor);
}

TEST_F(ScriptBattlers, SavedTargetLists) {
  targets({6, -1, 2});
  call(BattleClass_BSC_SaveTargetList, {self(), 7});
  EXPECT_EQ(battle().saved_target_counts[7], 3);
  EXPECT_EQ(battle().saved_target_ids[7][0], 6);
  EXPECT_EQ(battle().saved_target_ids[7][1], -1);
  EXPECT_EQ(battle().saved_target_ids[7][2], 2);
  targets({});
  call(BattleClass_BSC_LoadTargetList, {self(), 7});
  EXPECT_EQ(target_ids(), (std::vector<int>{6, -1, 2})) << "an empty entry comes back empty";
  // A saved id outside the records restores an empty entry.
  battle().saved_target_ids[7][0] = 13;
  battle().saved_target_ids[7][2] = 1 << 30;
  call(BattleClass_BSC_LoadTargetList, {self(), 7});
  EXPECT_EQ(target_ids(), (std::vector<int>{-1, -1, -1}));
  // Slots of 8 or more change nothing.
  targets({5});
  const BattleClass before = battle();
  call(BattleClass_BSC_SaveTargetList, {self(), 8});
  call(BattleClass_BSC_LoadTargetList, {self(), 8});
  call(BattleClass_BSC_LoadTargetList, {self(), 0xffffffff});
  EXPECT_EQ(std::memcmp(&before, &battle(), sizeof before), 0);
  // A list longer than the 13 records is saved and restored within them.
  battle().work_count = 40;
  call(BattleClass_BSC_SaveTargetList, {self(), 1});
  EXPECT_EQ(battle().saved_target_counts[1], 40);
  EXPECT_EQ(battle().saved_target_ids[2][0], 0) << "nothing written past the list's 13 ids";
}

TEST_F(ScriptBattlers, ClearStatusClearsItsBits) {
  act(4).status[0] = act(4).status[1] = act(4).status[2] = act(4).status[3] = 0xffffffffu;
  call(BattleClass_BSC_ClearStatus, {self(), act_addr(4)});
  EXPECT_EQ(act(4).status[0], 0xffffffffu);
  EXPECT_EQ(act(4).status[1], ~0xe000u);
  EXPECT_EQ(act(4).status[2], 0xffffffffu);
  EXPECT_EQ(act(4).status[3], ~(0xe0u | 0xf800u | 0x40000u));
}

TEST_F(ScriptBattlers, VisibilityModes) {
  targets({8, -1, 1, 12});
  struct Case {
    uint32_t mode;
    std::vector<int> want;
  };
  const std::vector<Case> cases = {
      {3, {kActor}},
      {2, {0, 1, 2}},              // the party count, not record 3
      {1, {5, 6, 8}},              // enemies in use
      {0, {1, 8}},                 // the target list: the empty entry and 12 (not in use) skipped
      {4, {0, 1, 2, 3, 5, 6, 8}},  // outside the table: every record in use
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    hide_all();
    visible(c.mode, true);
    EXPECT_EQ(shown(), c.want);
    visible(c.mode, false);
    EXPECT_EQ(shown(), std::vector<int>{});
  }
  no_actor();
  hide_all();
  visible(3, true);
  EXPECT_EQ(shown(), std::vector<int>{}) << "no actor, nothing";
  set_party_count(0);
  visible(2, true);
  EXPECT_EQ(shown(), std::vector<int>{});
  call(BattleClass_BSC_SetVisible_battler, {self(), act_addr(12), 1});
  EXPECT_EQ(shown(), std::vector<int>{12}) << "one battler, in use or not";
  act(9).object = 0;
  call(BattleClass_BSC_SetVisible_battler, {self(), act_addr(9), 1});
}

}  // namespace

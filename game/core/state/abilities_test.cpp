// Passive abilities: learned sets, the innate list and its upgrades, the slot
// packing and its editing, and the abilities in effect.
#include <array>
#include <vector>

#include "game/core/state/abilities.guest.h"
#include "game/core/state/member_rules_fixture.h"

namespace {

using Slots = std::array<int16_t, 6>;

class AbilityTest : public MemberRulesTest {
 protected:
  void SetUp() override {
    MemberRulesTest::SetUp();
    member().slot_count = 6;
  }
  PASSIVEABILITY_DATA& ability(int32_t a, uint8_t size = 1) {
    passive_[a].slot_size = size;
    return passive_[a];
  }
  void slots(const Slots& s) { std::copy(s.begin(), s.end(), member().slot); }
  Slots slots() {
    Slots s;
    std::copy(std::begin(member().slot), std::end(member().slot), s.begin());
    return s;
  }
  std::vector<int16_t> passives() {
    const MEMBER_STATUS& m = member();
    return std::vector<int16_t>(m.passive, m.passive + m.passive_count);
  }
};

TEST_F(AbilityTest, LearnedSetsByMemberAndBag) {
  member().learn_ability[1] = 0x04;          // ability 10
  game().learn_ability_global[1][2] = 0x01;  // ability 16 in bag 1
  method(GameClass_SetUseItemBagNo, {1});
  struct Case {
    int32_t a;
    bool learned;
  } cases[] = {{10, true}, {16, true}, {17, false}, {127, false}, {128, false}, {-1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(on_member(GameClass_IsAbilityLearn_member, {w(c.a)}) != 0, c.learned) << c.a;
    EXPECT_EQ(method(GameClass_IsAbilityLearn, {3, w(c.a)}) != 0, c.learned) << c.a;
  }
  EXPECT_EQ(method(GameClass_IsLearnAbilityGlobal, {16}), 1u);
  EXPECT_EQ(method(GameClass_IsLearnAbilityGlobal, {10}), 0u);
  EXPECT_EQ(method(GameClass_GetLearnAbilityGlobal), guest_addr(game().learn_ability_global[1]));
  method(GameClass_SetUseItemBagNo, {0});
  EXPECT_EQ(method(GameClass_IsAbilityLearn, {3, 16}), 0u);
  // A member id outside the records is never learned.
  EXPECT_EQ(method(GameClass_IsAbilityLearn, {24, 10}), 0u);
}

TEST_F(AbilityTest, InnateListTakesTheBestLearnedUpgrade) {
  job_[2].innate_ability[0] = 20;
  job_[2].innate_ability[2] = 30;
  job_[2].innate_ability[5] = 40;
  ability(20).group = 5, passive_[20].rank = 1;
  ability(30).group = 6, passive_[30].rank = 1;
  ability(40).group = 5, passive_[40].rank = 2;
  // Upgrades of group 5: 21 (rank 3) and 22 (rank 2), both learned.
  ability(21).group = 5, passive_[21].rank = 3, passive_[21].attr = 4;
  ability(22).group = 5, passive_[22].rank = 2, passive_[22].attr = 4;
  // Group 6, rank 5, learned but not an upgrade.
  ability(23).group = 6, passive_[23].rank = 5;
  member().learn_ability[2] = 0x80 | 0x40 | 0x20;  // 21, 22, 23
  member().job = 2;
  slots({7, 0, 0, 0, 0, 9});
  on_member(GameClass_InitMemberAbilitySlot, {0});
  EXPECT_EQ(member().innate_count, 3);
  EXPECT_EQ((std::vector<int16_t>(member().innate, member().innate + 6)), (std::vector<int16_t>{21, 30, 21, 0, 0, 0}));
  EXPECT_EQ(slots(), (Slots{7, 0, 0, 0, 0, 9}));
  on_member(GameClass_InitMemberAbilitySlot, {1});
  EXPECT_EQ(slots(), (Slots{}));
  // A job outside the table leaves an empty list.
  member().job = 9;
  on_member(GameClass_InitMemberAbilitySlot, {0});
  EXPECT_EQ(member().innate_count, 0);
  EXPECT_EQ(member().innate[0], 0);
}

TEST_F(AbilityTest, SlotEditing) {
  ability(10, 3);
  ability(11, 2);
  ability(12, 1);
  ability(13, 1);
  ability(14, 0);
  struct Case {
    const char* what;
    GuestFn fn;
    Slots before;
    int16_t count;
    int32_t p, a;
    uint64_t result;
    Slots after;
  } cases[] = {
      {"size 3 at 4 of 6", GameClass_SetMemberSlotAbility, {}, 6, 4, 10, 0, {}},
      {"size 3 at 3", GameClass_SetMemberSlotAbility, {}, 6, 3, 10, 1, {0, 0, 0, 10, -1, -2}},
      {"overlap clears the run first",
       GameClass_SetMemberSlotAbility,
       {11, -1, 0, 0, 0, 0},
       6,
       1,
       11,
       1,
       {0, 11, -1, 0, 0, 0}},
      {"over a run's later slot",
       GameClass_SetMemberSlotAbility,
       {10, -1, -2, 12, 0, 0},
       6,
       2,
       11,
       1,
       {0, 0, 11, -1, 0, 0}},
      {"size 0 alone", GameClass_SetMemberSlotAbility, {}, 6, 5, 14, 1, {0, 0, 0, 0, 0, 14}},
      {"p negative", GameClass_SetMemberSlotAbility, {}, 6, -1, 12, 0, {}},
      {"ability 0", GameClass_SetMemberSlotAbility, {}, 6, 0, 0, 0, {}},
      {"ability outside the table", GameClass_SetMemberSlotAbility, {}, 6, 0, 500, 0, {}},
      {"past a slot count of 3", GameClass_SetMemberSlotAbility, {}, 3, 2, 11, 0, {}},
      {"add: first free, later occupant cleared",
       GameClass_AddMemberSlotAbility,
       {12, 0, 13, 0, 0, 0},
       6,
       0,
       11,
       1,
       {12, 11, -1, 0, 0, 0}},
      {"add: no room", GameClass_AddMemberSlotAbility, {12, 13, 0, 0, 0, 0}, 4, 0, 10, 0, {12, 13, 0, 0, 0, 0}},
      {"add: no slots", GameClass_AddMemberSlotAbility, {}, 0, 0, 12, 0, {}},
      {"release a run's last slot",
       GameClass_ReleaseMemberSlotAbility,
       {12, 10, -1, -2, 13, 0},
       6,
       3,
       0,
       1,
       {12, 0, 0, 0, 13, 0}},
      {"release a free slot", GameClass_ReleaseMemberSlotAbility, {12, 0, 0, 0, 0, 0}, 6, 1, 0, 1, {12, 0, 0, 0, 0, 0}},
      {"release outside the slots",
       GameClass_ReleaseMemberSlotAbility,
       {12, 0, 0, 0, 0, 0},
       6,
       9,
       0,
       1,
       {12, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    slots(c.before);
    member().slot_count = c.count;
    const uint64_t r = c.fn == GameClass_AddMemberSlotAbility       ? on_member(c.fn, {w(c.a)})
                       : c.fn == GameClass_ReleaseMemberSlotAbility ? on_member(c.fn, {w(c.p)})
                                                                    : on_member(c.fn, {w(c.p), w(c.a)});
    EXPECT_EQ(r & 0xff, c.result) << c.what;
    EXPECT_EQ(slots(), c.after) << c.what;
  }
}

TEST_F(AbilityTest, SlotTests) {
  ability(10, 3);
  ability(12, 1);
  ability(15, 2).rule = 2;  // two-handed grip
  ability(16, 1).rule = 8;  // stats from memory: not an equipment rule
  // Only the size counts for IsSetMemberSlotAbility.
  slots({12, 12, 12, 12, 12, 12});
  EXPECT_EQ(on_member(GameClass_IsSetMemberSlotAbility, {3, 10}) & 0xff, 1u);
  EXPECT_EQ(on_member(GameClass_IsSetMemberSlotAbility, {4, 10}) & 0xff, 0u);
  EXPECT_EQ(on_member(GameClass_IsSetMemberSlotAbility, {0, 200}) & 0xff, 0u);

  // ToUpper: p 5 holds a size-1 ability; 3..5 free once it is out.
  slots({12, 0, 12, 0, 0, 12});
  EXPECT_EQ(static_cast<int32_t>(on_member(GameClass_IsSetMemberSlotAbilityToUpper, {5, 10})), 3);
  EXPECT_EQ(slots(), (Slots{12, 0, 12, 0, 0, 12}));  // put back
  // p on a run's later slot: that ability stays out.
  slots({0, 10, -1, -2, 12, 12});
  EXPECT_EQ(static_cast<int32_t>(on_member(GameClass_IsSetMemberSlotAbilityToUpper, {2, 10})), 1);
  EXPECT_EQ(slots(), (Slots{0, 0, 0, 0, 12, 12}));
  // No room at all.
  slots({12, 12, 0, 12, 12, 12});
  EXPECT_EQ(static_cast<int32_t>(on_member(GameClass_IsSetMemberSlotAbilityToUpper, {2, 10})), -1);
  // Size 0 never fits.
  ability(14, 0);
  EXPECT_EQ(static_cast<int32_t>(on_member(GameClass_IsSetMemberSlotAbilityToUpper, {2, 14})), -1);

  struct Case {
    Slots s;
    int32_t p, a;
    bool hit;
  } checks[] = {
      {{15, -1, 0, 0, 0, 0}, 0, 12, true},   {{15, -1, 0, 0, 0, 0}, 1, 12, false},  // run started before p
      {{0, 15, -1, 0, 0, 0}, 0, 10, true},   {{16, 0, 0, 0, 0, 0}, 0, 12, false},
      {{15, -1, 0, 0, 0, 0}, 4, 10, false},  // does not fit
      {{15, -1, 0, 0, 0, 0}, 0, 14, false},  // size 0
      {{15, -1, 0, 0, 0, 0}, -1, 12, false},
  };
  for (const Case& c : checks) {
    slots(c.s);
    EXPECT_EQ((on_member(GameClass_CheckRemoveAbilityEquipChange, {w(c.p), w(c.a)}) & 0xff) != 0, c.hit)
        << "p " << c.p << " a " << c.a;
  }
  EXPECT_EQ(method(GameClass_IsEquipChangeAbility, {15}) & 0xff, 1u);
  EXPECT_EQ(method(GameClass_IsEquipChangeAbility, {16}) & 0xff, 0u);
  EXPECT_EQ(method(GameClass_IsEquipChangeAbility, {0}) & 0xff, 0u);
  EXPECT_EQ(method(GameClass_IsEquipChangeAbility, {900}) & 0xff, 0u);
}

TEST_F(AbilityTest, PassiveAbilitiesInEffect) {
  // 1 always; 20 innate; 30 in a slot and on an item (no command); 40 on an
  // item and in a slot (command 2); 41 weaker of command 2 on the other hand.
  ability(1).guard = static_cast<int16_t>(0x8001);
  ability(20).equip_kinds = 0x10;
  ability(30).effect[0] = 5, passive_[30].effect_value[0] = 7;
  passive_[30].effect[1] = 26, passive_[30].effect_value[1] = 9;
  ability(40).command = 2, passive_[40].magic_level = 0x0004, passive_[40].rule = 4;
  ability(41).command = 2, passive_[41].magic_level = 0x0002, passive_[41].attr = 0x20;
  passive_[41].effect[0] = 26, passive_[41].effect_value[0] = 3;
  command_[2].magic_category = 1u << 3 | 1u << 19 | 1u << 25;
  // A learned ability of the same command and size adds its level as well.
  ability(42).command = 2, passive_[42].magic_level = 0x0100;
  member().learn_ability[5] = 0x04;  // 42
  // Granted by known magic: 50 links command 3 (category 7).
  ability(50).command = 3, passive_[50].attr = 1, passive_[50].magic_level = 0x0001;
  command_[3].magic_category = 1u << 7;
  magic_[9].category = 7;
  member().learn_magic[1] = 0x02;  // magic 9
  game().items[100].passive_ability = 30;
  game().items[101].passive_ability = 40;
  game().items[102].passive_ability = 41;
  member().innate_count = 1;
  member().innate[0] = 20;
  slots({30, 40, 0, 0, 0, 0});
  member().equip[0] = 100;
  member().equip[1] = 102;
  member().equip[2] = 101;
  member().equip[3] = 700;  // outside the item table: empty
  member().magic_level_mask[4] = 0x7777;
  on_member(GameClass_SetMemberPassiveAbility, {});
  EXPECT_EQ(passives(), (std::vector<int16_t>{1, 20, 30, 40, 30, 50}));
  EXPECT_EQ(member().guard_flags, 0xFFFF8001u);
  EXPECT_EQ(member().equip_kinds, 0x10u);
  EXPECT_EQ(member().rule_flags, 4u);
  EXPECT_EQ(member().passive_attr, 0x21u);  // 41 applied though unlisted
  EXPECT_EQ(member().effect[5], 14);        // 30 twice
  EXPECT_EQ(member().effect[26], 9);        // the larger of 9, 3
  // 40 (0x4) once, 41 (0x2), each with 42's 0x100; bit 25 is no category.
  EXPECT_EQ(member().magic_level_mask[3], 0x0106);
  EXPECT_EQ(member().magic_level_mask[19], 0x0106);
  EXPECT_EQ(member().magic_level_mask[4], 0);
  EXPECT_EQ(member().magic_level_mask[7], 0x0001);
}

TEST_F(AbilityTest, AddPassiveAbilityListRules) {
  ability(60).command = 4, passive_[60].magic_level = 2;
  ability(61).command = 4, passive_[61].magic_level = 5;
  ability(62).command = 5, passive_[62].group = 3, passive_[62].rank = 1;
  ability(63).command = 6, passive_[63].group = 3, passive_[63].rank = 4;
  ability(64).command = 7, passive_[64].group = 3, passive_[64].rank = 2;
  ability(65).equip_kinds = 0x40;
  auto add = [&](int32_t a) { on_member(GameClass_AddPassiveAbility, {w(a)}); };
  add(60);
  add(61);  // stronger of command 4 replaces
  EXPECT_EQ(passives(), (std::vector<int16_t>{61}));
  add(62);
  add(62);  // listed already: nothing
  add(63);  // group 3, higher rank: replaces 62
  add(64);  // lower rank than 63: appended
  EXPECT_EQ(passives(), (std::vector<int16_t>{61, 63, 64}));
  add(0);
  add(-4);
  add(300);  // outside the table
  EXPECT_EQ(passives().size(), 3u);

  // A full list takes no 129th entry and applies nothing of it.
  member().passive_count = 128;
  add(65);
  EXPECT_EQ(member().passive_count, 128);
  EXPECT_EQ(member().equip_kinds, 0u);
  member().passive_count = 127;
  add(65);
  EXPECT_EQ(member().passive_count, 128);
  EXPECT_EQ(member().passive[127], 65);
  EXPECT_EQ(member().equip_kinds, 0x40u);
}

}  // namespace

namespace {

// Learning and forgetting rebuild the innate list and the member's status.
TEST_F(AbilityTest, LearningRebuildsTheMember) {
  job_[1].innate_ability[0] = 20;
  job_[1].slots = 4;
  ability(20).group = 2, passive_[20].rank = 1;
  ability(25).group = 2, passive_[25].rank = 3, passive_[25].attr = 4;
  passive_[25].equip_kinds = 0x200;
  member().job = 1;
  game().member_count = 5;
  game().members[1].job = 1;
  method(GameClass_LearnAbility, {3, 25});
  EXPECT_NE(member().learn_ability[3] & 0x02, 0);
  EXPECT_EQ(member().innate[0], 25);
  EXPECT_EQ(member().slot_count, 4);
  EXPECT_EQ(member().equip_kinds, 0x200u);  // 25 in effect through the innate list
  method(GameClass_ForgetAbility, {3, 25});
  EXPECT_EQ(member().learn_ability[3], 0);
  EXPECT_EQ(member().innate[0], 20);
  EXPECT_EQ(member().equip_kinds, 0u);
  on_member(GameClass_LearnAbility_member, {25});
  EXPECT_EQ(member().innate[0], 25);
  // Outside 0..127 and an id outside the records: nothing.
  on_member(GameClass_LearnAbility_member, {128});
  method(GameClass_LearnAbility, {30, 25});
  // The party-wide set rebuilds every member's status, not its innate list.
  method(GameClass_ForgetAbility, {3, 25});
  passive_[21].slot_size = 1;
  passive_[21].equip_kinds = 0x40;
  member().slot[0] = 21;
  game().members[1].slot_count = 0;
  method(GameClass_LearnAbilityGlobal, {21});
  EXPECT_EQ(method(GameClass_IsLearnAbilityGlobal, {21}) & 0xff, 1u);
  EXPECT_EQ(member().equip_kinds, 0x40u);
  EXPECT_EQ(game().members[1].slot_count, 4);  // member 1 rebuilt too
  member().slot[0] = 0;
  method(GameClass_ForgetAbilityGlobal, {21});
  EXPECT_EQ(method(GameClass_IsLearnAbilityGlobal, {21}) & 0xff, 0u);
  EXPECT_EQ(member().equip_kinds, 0u);
  member().slot[0] = 21;
  method(GameClass_SetAllMemberJobStatus);
  EXPECT_EQ(member().equip_kinds, 0x40u);
  // RefreshMemberAbility: the innate list again, then the status.
  member().learn_ability[3] = 0x02;
  on_member(GameClass_RefreshMemberAbility, {});
  EXPECT_EQ(member().innate[0], 25);
  EXPECT_EQ(member().equip_kinds, 0x240u);
}

}  // namespace

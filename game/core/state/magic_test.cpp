// Magic learning: the learned test with its links, learning and forgetting,
// the party-wide sets of the bags and the usable set.
#include <vector>

#include "game/core/data/data_test_fixture.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/magic.guest.h"

namespace {

class MagicTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    magic_.resize(300);
    game().mgc_table = guest_addr(magic_.data());
    game().magic_count = static_cast<int32_t>(magic_.size());
    method(GameClass_SetUseItemBagNo, {0});
    member().id = 2;
  }
  MEMBER_STATUS& member() { return game().members[2]; }
  uint64_t member_addr() { return guest_addr(&member()); }
  void magic(int32_t m, uint8_t category, uint8_t level) {
    magic_[m].category = category;
    magic_[m].level = level;
  }
  // The magic-link section: a big-endian count and (magic, source) pairs,
  // in a tracked block of its size plus `extra` bytes of a further entry.
  void links(const std::vector<std::pair<int, int>>& pairs, int count = -1, std::vector<uint8_t> extra = {}) {
    std::vector<uint8_t> b;
    const int n = count < 0 ? static_cast<int>(pairs.size()) : count;
    b.push_back(static_cast<uint8_t>(n >> 8));
    b.push_back(static_cast<uint8_t>(n));
    for (auto [m, s] : pairs)
      for (int v : {m, s}) {
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
      }
    b.insert(b.end(), extra.begin(), extra.end());
    game().magic_link_table = load(b);
  }
  bool learned(int32_t m) {
    return method(GameClass_IsMagicLearn_member, {member_addr(), static_cast<uint32_t>(m)}) != 0;
  }
  bool usable(int32_t m) { return method(GameClass_IsUseMagic_member, {member_addr(), static_cast<uint32_t>(m)}) != 0; }

  std::vector<MGC_DATA> magic_;
};

TEST_F(MagicTest, LearnedThroughLinks) {
  magic(5, 3, 0);
  magic(6, 0, 0);
  magic(7, 14, 0);
  magic(8, 13, 0);
  magic(9, 2, 0);
  links({{6, 9}, {7, 9}, {5, 9}, {8, 5}});
  EXPECT_FALSE(learned(5));
  method(GameClass_LearnMagic, {2, 9});
  struct Case {
    int32_t m;
    bool learned;
  } cases[] = {{9, true}, {5, true}, {8, true}, {6, false}, {7, false}, {4, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(learned(c.m), c.learned) << "magic " << c.m;
    EXPECT_EQ(method(GameClass_IsMagicLearn, {2, static_cast<uint32_t>(c.m)}) != 0, c.learned) << "magic " << c.m;
  }
  method(GameClass_ForgetMagic, {2, 9});
  EXPECT_FALSE(learned(5));
}

TEST_F(MagicTest, CyclicLinksEnd) {
  magic(5, 3, 0);
  magic(9, 3, 0);
  magic(10, 3, 0);
  magic(11, 3, 0);
  links({{5, 9}, {9, 10}, {10, 5}, {5, 5}});
  EXPECT_FALSE(learned(5));
  EXPECT_FALSE(learned(10));
  // A way out of the cycle still answers.
  links({{5, 9}, {9, 10}, {10, 5}, {10, 11}});
  method(GameClass_LearnMagic, {2, 11});
  EXPECT_TRUE(learned(5));
  EXPECT_TRUE(learned(9));
}

TEST_F(MagicTest, LinksInsideTheCopiedSection) {
  magic(5, 3, 0);
  magic(9, 3, 0);
  method(GameClass_LearnMagic, {2, 9});
  // The count names a third entry whose source lies past the section.
  links({{4, 1}, {4, 2}}, 3, {0x00, 0x05, 0x00});
  EXPECT_FALSE(learned(5));
  links({{4, 1}, {4, 2}, {5, 9}}, 3);
  EXPECT_TRUE(learned(5));
  // A count of 0 or less reads no entry.
  links({{5, 9}}, 0);
  EXPECT_FALSE(learned(5));
  links({{5, 9}}, 0x8001);
  EXPECT_FALSE(learned(5));
  // A section that is no tracked block gives no links.
  std::vector<uint8_t> loose{0, 1, 0, 5, 0, 9};
  game().magic_link_table = guest_addr(loose.data());
  EXPECT_FALSE(learned(5));
}

TEST_F(MagicTest, IdsAbove255AreNeverLearned) {
  GameClass& g = game();
  magic(256, 3, 0);
  links({});
  method(GameClass_LearnMagic, {2, 256});
  method(GameClass_LearnMagic_member, {member_addr(), 300});
  method(GameClass_LearnMagicGlobal, {256});
  EXPECT_EQ(member().learn_ability[0], 0);  // the bits after learn_magic
  EXPECT_EQ(g.spell_bits[1][0], 0);
  EXPECT_FALSE(learned(256));
  EXPECT_EQ(method(GameClass_IsLearnMagicGlobal, {256}), 0u);
  member().magic_level_mask[3] = 0xFFFF;
  method(GameClass_SetMemberUseMagic, {member_addr()});
  EXPECT_FALSE(usable(256));
  EXPECT_EQ(member().use_magic_count[3], 0);
}

TEST_F(MagicTest, PartySetOfTheBagInUse) {
  GameClass& g = game();
  magic(3, 1, 0);
  links({});
  method(GameClass_SetUseItemBagNo, {1});
  method(GameClass_LearnMagicGlobal, {3});
  EXPECT_EQ(g.spell_bits[1][0], 0x08);
  EXPECT_EQ(method(GameClass_GetLearnMagicGlobal), guest_addr(g.spell_bits[1]));
  EXPECT_TRUE(learned(3));
  EXPECT_EQ(method(GameClass_IsLearnMagicGlobal, {3}), 1u);
  method(GameClass_SetUseItemBagNo, {0});
  EXPECT_FALSE(learned(3));
  EXPECT_EQ(method(GameClass_IsLearnMagicGlobal, {3}), 0u);
  EXPECT_EQ(method(GameClass_GetLearnMagicGlobal), guest_addr(g.spell_bits[0]));
  method(GameClass_SetUseItemBagNo, {1});
  method(GameClass_ForgetMagicGlobal, {3});
  EXPECT_EQ(g.spell_bits[1][0], 0);
}

TEST_F(MagicTest, UsableSetFollowsLevelsAndRebuilds) {
  magic(1, 4, 0);   // level 0: usable once learned
  magic(2, 4, 2);   // needs bit 1 of category 4's mask
  magic(3, 4, 16);  // bit 15: the mask's sign bit
  magic(4, 6, 1);
  magic(40, 6, 1);  // learned through its link from 4
  links({{40, 4}});
  for (int32_t m : {1, 2, 3, 4}) method(GameClass_LearnMagic, {2, static_cast<uint32_t>(m)});
  EXPECT_FALSE(usable(1));  // nothing until the rebuild
  member().magic_level_mask[6] = 0x0001;
  method(GameClass_SetMemberUseMagic, {member_addr()});
  EXPECT_TRUE(usable(1));
  EXPECT_FALSE(usable(2));
  EXPECT_FALSE(usable(3));
  EXPECT_TRUE(usable(4));
  EXPECT_TRUE(usable(40));
  EXPECT_EQ(method(GameClass_IsUseMagic, {2, 40}), 1u);
  EXPECT_EQ(member().use_magic_count[4], 1);
  EXPECT_EQ(member().use_magic_count[6], 2);
  member().magic_level_mask[4] = 0x8002;
  method(GameClass_SetMemberUseMagic, {member_addr()});
  EXPECT_TRUE(usable(2));
  EXPECT_TRUE(usable(3));
  EXPECT_EQ(member().use_magic_count[4], 3);
  // Learning after the rebuild leaves the usable set as it was.
  magic(5, 4, 0);
  method(GameClass_LearnMagic_member, {member_addr(), 5});
  EXPECT_TRUE(learned(5));
  EXPECT_FALSE(usable(5));
  method(GameClass_SetMemberUseMagic, {member_addr()});
  EXPECT_TRUE(usable(5));
  // Forgetting clears on the next rebuild too.
  method(GameClass_ForgetMagic, {2, 1});
  EXPECT_TRUE(usable(1));
  method(GameClass_SetMemberUseMagic, {member_addr()});
  EXPECT_FALSE(usable(1));
  EXPECT_EQ(member().use_magic_count[4], 3);
}

}  // namespace

// The candidate list of a slot in the temporary list, its three-pass order,
// and the optimum with its rule for members who hold a weapon in each hand.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/menu/equip_fixture.h"

namespace {

using gamedata::equipment_fields;

// The tests drive the library through the game object: items are loaded, rebuild refreshes the
// member's derived fields, the bag is filled, and results are read straight from the temporary
// list or the member record.
class EquipCandidatesTest : public EquipTest {
 protected:
  void make_sort(int32_t part, bool with_empty, int32_t flags, int32_t member = kMember) {
    on_menu(MenuClass_MakeSort, {w(part), w(member), with_empty ? 1u : 0u, w(flags)});
  }
  // Passes the record's address, not the member's id; SetEquipStrong reads the id out of the
  // record and checks that the two agree.
  bool strongest() { return yes(MenuClass_SetEquipStrong, {member_addr()}); }
  // A bag of these items and counts, put in in this order.
  void bag(const std::vector<std::pair<int32_t, int32_t>>& items) {
    // Counts are kept by id and the order by position, so both arrays are cleared before stock
    // adds anything. Worn items are not touched: the optimum would put them back in the bag as
    // extra candidates, so tests that reuse the member call wear as well.
    std::memset(game().item_count[0], 0, sizeof game().item_count[0]);
    std::memset(game().item_list[0], 0, sizeof game().item_list[0]);
    for (const auto& [id, n] : items) stock(id, n);
  }
  // The values 7 to 10 are the four words the fixture's SetUp writes at kListHeader. MakeSort
  // copies them after sorting, whatever the list's length, so they are expected for an empty list
  // too.
  void expect_header() {
    EXPECT_EQ(game().temp_kind, 5);
    EXPECT_EQ(game().temp_cursor, 7);
    EXPECT_EQ(game().temp_cursor_copy, 8);
    EXPECT_EQ(game().temp_row_offset, 9);
    EXPECT_EQ(game().temp_header, 10);
  }
};

TEST_F(EquipCandidatesTest, EmptyBag) {
  load_items({{20, equipment_fields(18)}});
  rebuild();
  game().temp_select_bits[0] = 0;
  make_sort(3, true, 1);
  EXPECT_EQ(entries(), (std::vector<int32_t>{0}));
  EXPECT_TRUE(selectable(0));
  expect_header();
  // Cleared so that the kind seen next must come from the second call.
  game().temp_kind = 0;
  make_sort(3, false, 1);
  EXPECT_TRUE(entries().empty());
  expect_header();
}

TEST_F(EquipCandidatesTest, OrderOfTheStatPairsThenTheId) {
  load_items({
      {20, equipment_fields(18, 0, {5, 5, 1, 0})},
      {21, equipment_fields(19, 0, {5, 5, 2, 0})},
      {22, equipment_fields(18, 0, {5, 5, 2, 0})},
      {23, equipment_fields(20, 0, {6, 0, 0, 0})},
      {24, equipment_fields(18, 0, {5, 4, 9, 9})},
      {25, equipment_fields(17, 0, {90, 0, 0, 0})},  // a helmet: not for slot 3
      {26, equipment_fields(1, 0, {90, 0, 0, 0})},
  });
  rebuild();
  // The bag order is deliberately unlike any expected order, and a count of 3 still gives one
  // entry. By A1 x 256 + B1, item 23 has 1536, items 20 to 22 tie at 1285 and item 24 has 1284.
  // The second pair gives 21 and 22 512 against 256 for item 20, and the id then puts 21 before
  // 22. Items 25 and 26 would lead with their 90 if the slot accepted them.
  bag({{24, 1}, {25, 1}, {20, 3}, {22, 1}, {26, 1}, {23, 2}, {21, 1}});
  struct Case {
    int32_t flags;
    bool with_empty;
    std::vector<int32_t> order;
  } cases[] = {
      {1, false, {23, 21, 22, 20, 24}},  // A1 x 256 + B1, then A2 x 256 + B2, then the id
      {1, true, {0, 23, 21, 22, 20, 24}},
      {5, false, {24, 21, 22, 20, 23}},  // flag bit 2: the second pair first
      {5, true, {0, 24, 21, 22, 20, 23}},
  };
  for (const Case& c : cases) {
    // select_entry only sets bits. Without this clearing, the six-entry second case would leave
    // bit 5 set and the five-entry third case would fail its check just past the end.
    std::memset(game().temp_select_bits, 0, sizeof game().temp_select_bits);
    make_sort(3, c.with_empty, c.flags);
    EXPECT_EQ(entries(), c.order) << c.flags << " " << c.with_empty;
    for (size_t i = 0; i < c.order.size(); ++i) EXPECT_TRUE(selectable(static_cast<int32_t>(i))) << i;
    EXPECT_FALSE(selectable(static_cast<int32_t>(c.order.size())));
    expect_header();
  }
}

TEST_F(EquipCandidatesTest, FirstPassSeparatesTheWeapons) {
  load_items({
      {30, equipment_fields(1, 0, {10, 0, 0, 0})},
      {31, equipment_fields(3, 0, {50, 0, 0, 0})},
      {32, equipment_fields(16, 0, {30, 0, 0, 0})},
      {33, equipment_fields(2, 0, {20, 0, 0, 0})},
      {34, equipment_fields(1, 0, {60, 0, 0, 0})},
  });
  rebuild();
  bag({{32, 1}, {30, 1}, {33, 1}, {31, 1}, {34, 1}});
  // The shield's 30 lies between the weapons' 50 and 20, so its place at either end comes from the
  // weapon split and not from its power. With bit 1, kind 1 gives 60 then 10, ahead of kind 2 with
  // 20 and kind 3 with 50.
  struct Case {
    int32_t flags;
    std::vector<int32_t> order;
  } cases[] = {
      {0, {34, 31, 33, 30, 32}},  // weapons first, then by the first pair
      {1, {32, 34, 31, 33, 30}},  // bit 0: the others first
      {2, {34, 30, 33, 31, 32}},  // bit 1: grouped by kind
      {3, {32, 34, 30, 33, 31}},
  };
  for (const Case& c : cases) {
    make_sort(0, false, c.flags);
    EXPECT_EQ(entries(), c.order) << c.flags;
  }
}

TEST_F(EquipCandidatesTest, ValueKeepsTwentyTwoSignedBits) {
  load_items({{40, equipment_fields(17)}, {41, equipment_fields(17, 0, {0, 5, 0, 0})}});
  // A first pair of -8000 x 256: 65535 - that passes bit 21, so the value
  // turns negative and the item sorts first.
  game().items[40].power[0] = static_cast<uint16_t>(-8000);
  // Item 41 now has 5 x 256 + 5 = 1285, giving 65535 - 1285 = 64250. Item 40 gives 65535 + 2048000
  // = 2113535, above the signed 22-bit limit of 2097151, so sort_key reads it as 2113535 - 4194304
  // = -2080769 and it comes first.
  game().items[41].power[0] = 5;
  rebuild();
  bag({{41, 1}, {40, 1}});
  make_sort(2, false, 1);
  EXPECT_EQ(entries(), (std::vector<int32_t>{40, 41}));
  // The value is now 116735, still positive and above item 41's 64250, so the weaker item goes
  // last as usual.
  game().items[40].power[0] = static_cast<uint16_t>(-200);  // 65535 + 51200 stays below bit 21
  make_sort(2, false, 1);
  EXPECT_EQ(entries(), (std::vector<int32_t>{41, 40}));
}

TEST_F(EquipCandidatesTest, ListStopsAtItsEntries) {
  load_items({{20, equipment_fields(18)}});
  rebuild();
  stock(20, 5);
  // With the empty entry this offers 641 entries for 640 places, so MakeSort has to skip the last
  // copy.
  for (int32_t& id : game().item_list[0]) id = 20;  // a save listing the id in every slot
  game().temp_icons[0] = 0x1234;
  make_sort(3, true, 1);
  EXPECT_EQ(game().temp_count, 640);
  EXPECT_EQ(game().temp_entries[0], 0);
  EXPECT_EQ(game().temp_entries[639], 20);
  EXPECT_EQ(game().temp_icons[0], 0x1234);
}

TEST_F(EquipCandidatesTest, CandidatesOfAMemberOutOfRange) {
  load_items({{20, equipment_fields(18)}});
  rebuild();
  stock(20, 1);
  // MakeSort does not check the member or slot itself; it hands both to IsEquip, which turns every
  // item down. The empty entry is added before that question is asked, so it remains.
  for (int32_t who : {-1, 24}) {
    make_sort(3, true, 1, who);
    EXPECT_EQ(entries(), (std::vector<int32_t>{0})) << who;
  }
  make_sort(-1, false, 1);
  EXPECT_TRUE(entries().empty());
}

// Items of the optimum's tests.
enum : int32_t {
  kTwoHanded = 50,  // A1 40
  kBlade30 = 51,
  kBlade24 = 52,
  kBlade22 = 53,
  kShield = 54,
  kHelmetWeak = 55,    // A1 5, B1 9
  kHelmetStrong = 56,  // A1 6, raises maximum HP through its ability
  kArmour = 57,
  kRing = 58,
  kBlade50 = 59,
  kKindThreeBlade = 60,  // A1 60, sorted after the two-handed kind-2 weapon when grouped by kind
};
// Different from kRuleAbility, so rule_bits can change the member's rules without altering the
// helmet's HP bonus.
constexpr int16_t kHpAbility = 11;

class EquipStrongTest : public EquipCandidatesTest {
 protected:
  void SetUp() override {
    EquipCandidatesTest::SetUp();
    gamedata::Record strong = equipment_fields(17, 0, {6, 0, 0, 0});
    strong.fixed[6] = kHpAbility;
    load_items({
        {kTwoHanded, equipment_fields(2, 1, {40, 0, 0, 0})},
        {kBlade30, equipment_fields(1, 0, {30, 0, 0, 0})},
        {kBlade24, equipment_fields(1, 0, {24, 0, 0, 0})},
        {kBlade22, equipment_fields(1, 0, {22, 0, 0, 0})},
        {kShield, equipment_fields(16, 0, {3, 0, 0, 0})},
        {kHelmetWeak, equipment_fields(17, 0, {5, 9, 0, 0})},
        {kHelmetStrong, strong},
        {kArmour, equipment_fields(18, 0, {4, 0, 0, 0})},
        {kRing, equipment_fields(21)},
        {kBlade50, equipment_fields(1, 0, {50, 0, 0, 0})},
        {kKindThreeBlade, equipment_fields(3, 0, {60, 0, 0, 0})},
    });
    passive_[kHpAbility].stat_mask = 1;
    passive_[kHpAbility].stat_add = 50;
    rebuild();
    // Set after rebuild, which works out max_hp, so that each test starts at full HP.
    member().hp = member().max_hp;
  }
};

TEST_F(EquipStrongTest, WeaponInEachHand) {
  // The pair is weighed as sum x 3 / 4 in whole numbers. 30 + 24 = 54 gives 40, which the
  // two-handed 40 does not exceed, so the pair stays; 30 + 22 = 52 gives 39, so the two-handed
  // weapon returns. When the plain fill occupies both hands, no comparison is made.
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> bag;
    std::array<int16_t, 2> hands;
    std::array<int32_t, 2> flags = {0, 0};
  } cases[] = {
      {"30 + 24 against 40: the pair stays", {{kTwoHanded, 1}, {kBlade30, 1}, {kBlade24, 1}}, {kBlade30, kBlade24}},
      {"30 + 22 against 40: the two-handed weapon comes back",
       {{kTwoHanded, 1}, {kBlade30, 1}, {kBlade22, 1}},
       {kTwoHanded, 0}},
      {"one one-handed candidate", {{kTwoHanded, 1}, {kBlade30, 1}}, {kTwoHanded, 0}},
      {"two of one blade", {{kTwoHanded, 1}, {kBlade30, 2}}, {kBlade30, kBlade30}},
      {"no two-handed weapon: the plain fill stands", {{kBlade30, 1}, {kBlade22, 1}}, {kBlade30, kBlade22}},
      {"a blade and a shield", {{kBlade22, 1}, {kShield, 1}}, {kBlade22, kShield}},
      // Three quarters of 60 beat 40, but one hand alone never stands.
      {"one stronger one-handed candidate", {{kTwoHanded, 1}, {kKindThreeBlade, 1}}, {kTwoHanded, 0}, {2, 2}},
      // The second hand's pick, two-handed, sends the first hand's blade back.
      {"a two-handed pick for the second hand", {{kTwoHanded, 1}, {kKindThreeBlade, 1}}, {0, kTwoHanded}},
  };
  // The bit goes in through the innate ability because the optimum rebuilds the member before it
  // tests rule_flags.
  rule_bits(4);
  for (const Case& c : cases) {
    // Gear left from the previous case would be taken off into the new bag, becoming a candidate
    // and upsetting the counts below.
    wear({});
    bag(c.bag);
    hand_flags_ = c.flags;
    EXPECT_TRUE(strongest()) << c.name;
    EXPECT_EQ(member().equip[0], c.hands[0]) << c.name;
    EXPECT_EQ(member().equip[1], c.hands[1]) << c.name;
    // Taking off, trying the pair and going back must neither lose nor duplicate an item: what is
    // not worn is in the bag.
    for (const auto& [id, n] : c.bag) {
      const int32_t worn = (member().equip[0] == id) + (member().equip[1] == id);
      EXPECT_EQ(count(id), n - worn) << c.name << ": item " << id;
    }
  }
}

TEST_F(EquipStrongTest, OneWeaponWithoutTheDualRule) {
  // The same bag keeps the pair under the dual rule. Here that comparison is skipped and the plain
  // fill's two-handed weapon stands.
  bag({{kTwoHanded, 1}, {kBlade30, 1}, {kBlade24, 1}});
  EXPECT_TRUE(strongest());
  EXPECT_EQ(member().equip[0], kTwoHanded);
  EXPECT_EQ(member().equip[1], 0);
  bag({{kBlade30, 1}, {kBlade24, 1}, {kShield, 1}});
  wear({});
  EXPECT_TRUE(strongest());
  EXPECT_EQ(member().equip[0], kBlade30);
  EXPECT_EQ(member().equip[1], kShield);
}

TEST_F(EquipStrongTest, HandsFilledInTheFirstHandsOrder) {
  struct Case {
    uint8_t first_hand;
    // Indexed by slot, not by filling order. In the last case slot 1 is filled first with its own
    // flag 1 and takes the shield, leaving the blade to slot 0.
    std::array<int32_t, 2> flags;
    std::array<int16_t, 2> hands;
  } cases[] = {
      {0, {0, 0}, {kBlade50, kShield}},
      {1, {0, 0}, {kShield, kBlade50}},
      {2, {0, 0}, {kBlade50, kShield}},  // only 1 names slot 1
      {1, {0, 1}, {kBlade50, kShield}},  // slot 1's flags put the shield first
  };
  for (const Case& c : cases) {
    wear({});
    bag({{kBlade50, 1}, {kBlade30, 1}, {kShield, 1}});
    member().main_hand = c.first_hand;
    hand_flags_ = c.flags;
    EXPECT_TRUE(strongest());
    EXPECT_EQ(member().equip[0], c.hands[0]) << int{c.first_hand} << " " << c.flags[1];
    EXPECT_EQ(member().equip[1], c.hands[1]) << int{c.first_hand} << " " << c.flags[1];
  }
}

TEST_F(EquipStrongTest, StrongestOfTheOtherSlots) {
  bag({{kHelmetWeak, 1}, {kHelmetStrong, 1}, {kArmour, 2}});
  wear({0, 0, kHelmetWeak, 0, 0});
  EXPECT_TRUE(strongest());
  EXPECT_EQ(slots(), (std::array<int16_t, 5>{0, 0, kHelmetStrong, kArmour, 0}));  // no ring: slot 4 stays empty
  // wear writes the slot without drawing on the bag, so the helmet taken off joins the one already
  // there. The strong helmet wins with 6 x 256 = 1536 against 5 x 256 + 9 = 1289.
  EXPECT_EQ(count(kHelmetWeak), 2);
  EXPECT_EQ(count(kArmour), 1);
}

TEST_F(EquipStrongTest, HitPointsNeverRise) {
  const int32_t hp = member().hp;
  ASSERT_EQ(hp, member().max_hp);
  bag({{kHelmetStrong, 1}});
  EXPECT_TRUE(strongest());
  EXPECT_EQ(member().max_hp, hp + 50);
  // HP is saved before anything comes off and capped by the new maximum at the end, so a raised
  // maximum does not heal.
  EXPECT_EQ(member().hp, hp);

  // Back at a lower maximum, HP follows it down.
  member().hp = member().max_hp;
  member().mp = 7;
  bag({{kHelmetWeak, 1}});
  // The strong helmet is worn and gets picked again, so the maximum falls because its bonus is
  // gone, not because the helmet changes.
  passive_[kHpAbility].stat_add = 0;
  EXPECT_TRUE(strongest());
  EXPECT_EQ(member().max_hp, hp);
  EXPECT_EQ(member().hp, hp);
  EXPECT_EQ(member().mp, 7);
}

TEST_F(EquipStrongTest, FullBagStopsEverything) {
  // An item's bag count plus its worn copies may reach 99: 97 + 2 passes, 98 + 2 is refused. A
  // locked slot counts as well, although its item would not be taken off, so 99 + 1 is refused.
  struct Case {
    const char* name;
    std::array<int16_t, 5> worn;
    uint32_t lock;
    std::vector<std::pair<int32_t, int32_t>> bag;
    bool done;
    std::array<int16_t, 5> after;
  } cases[] = {
      {"both hands one blade, 98 of it",
       {kBlade30, kBlade30},
       0,
       {{kBlade30, 98}, {kHelmetWeak, 1}},
       false,
       {kBlade30, kBlade30}},
      {"both hands one blade, 97 of it",
       {kBlade30, kBlade30},
       0,
       {{kBlade30, 97}, {kHelmetWeak, 1}},
       true,
       {kBlade30, kBlade30, kHelmetWeak}},
      {"a locked helmet at 99",
       {0, 0, kHelmetWeak},
       1u << 2,
       {{kHelmetWeak, 99}, {kHelmetStrong, 1}},
       false,
       {0, 0, kHelmetWeak}},
      {"a locked helmet stays",
       {0, 0, kHelmetWeak},
       1u << 2,
       {{kHelmetWeak, 98}, {kHelmetStrong, 1}},
       true,
       {0, 0, kHelmetWeak}},
  };
  rule_bits(4);
  for (const Case& c : cases) {
    bag(c.bag);
    wear(c.worn);
    member().equip_lock = c.lock;
    std::map<int32_t, int32_t> before;
    for (const auto& [id, n] : c.bag) before[id] = count(id);
    EXPECT_EQ(strongest(), c.done) << c.name;
    EXPECT_EQ(slots(), c.after) << c.name;
    // After a success the counts may rightly differ. Only a refusal must leave them as they were,
    // which holds because the room check comes before the first item is taken off.
    if (c.done) continue;
    for (const auto& [id, n] : before) EXPECT_EQ(count(id), n) << c.name << ": item " << id;
  }
}

TEST_F(EquipStrongTest, FirstHandGuardedByLockBitZero) {
  // With slot 1 filled first, lock bit 0 holds back the fill of slot 1 and
  // lock bit 1 that of slot 0.
  bag({{kBlade50, 1}, {kShield, 1}});
  // Slot 0 is locked, so its blade is not taken off. Lock bit 0 also stops the fill of slot 1, so
  // the shield stays in the bag. Bit 1 is clear, so slot 0's fill does run, but it returns at once
  // because the slot is occupied, and the stronger blade is not used.
  wear({kBlade30, 0});
  member().main_hand = 1;
  member().equip_lock = 1u << 0;
  EXPECT_TRUE(strongest());
  EXPECT_EQ(member().equip[0], kBlade30);
  EXPECT_EQ(member().equip[1], 0);
}

TEST_F(EquipStrongTest, RecordsThatAreNotTheirMember) {
  bag({{kHelmetWeak, 1}});
  EXPECT_FALSE(yes(MenuClass_SetEquipStrong, {0}));
  member().id = 5;  // not the record of member 5
  EXPECT_FALSE(strongest());
  member().id = 30;
  EXPECT_FALSE(strongest());
  EXPECT_EQ(slots()[2], 0);
  EXPECT_EQ(count(kHelmetWeak), 1);
  // With the id restored, the same bag and record succeed, so the refusals above came from the id
  // alone.
  member().id = kMember;
  EXPECT_TRUE(strongest());
  EXPECT_EQ(slots()[2], kHelmetWeak);
}

}  // namespace

// The equipment rules on the game object's member records and its real bag:
// what may go into which slot, the moves between slots and bag, taking
// everything off, and the stats preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/core/state/job_status.guest.h"
#include "game/menu/equip_fixture.h"

namespace {

using gamedata::equipment_fields;
using gamedata::item_fields;

// Item ids of the catalogue.
enum : int32_t {
  kSword = 1,       // kind 1, one-handed, attack 10
  kGreatSword = 2,  // kind 2, two-handed, attack 40
  kKatana = 3,      // kind 3, two-handed for rule bit 1, attack 20
  kDagger = 4,      // kind 4, may join another weapon under strict, attack 8
  kShield = 5,      // kind 16
  kHelmet = 6,      // kind 17, slot 2
  kArmour = 7,      // kind 18, slot 3
  kRing = 8,        // kind 21, slot 4
  // Passes IsEquip's range check of 1-23, but the rule table gives its kind no slot, although
  // is_weapon_kind(15) is true.
  kNoSlot = 9,      // kind 15
  // Its bag count can stay 0 and AddItem still hands it back as not fitting, so it exercises
  // refusals that have nothing to do with a full stack.
  kNeverKept = 10,  // kind 25
  // job_named shifts the mask right by the job's bit number plus 1. Bit number 0 therefore needs
  // mask 0x2, and bit number 4 needs 0x20.
  kJob0Axe = 11,    // kind 5, job mask naming job 0 (bit number 0: mask bit 1)
  kMace = 13,       // kind 14, one-handed, attack 12
  kJob1Mail = 14,   // kind 19, job mask naming job 1 (bit number 4: mask bit 5)
  // Kinds 24 and 0 lie just outside the 1-23 that IsEquip accepts, so they are refused before the
  // rule table is read.
  kKind24 = 15,
  kKind0 = 16,
};

// Adds the catalogue above to the shared fixture and wraps the menu calls the tests repeat. The
// ids in the enum and the records loaded in SetUp must stay in step, because the expected results
// depend on each item's kind, flags and job mask.
class EquipRulesTest : public EquipTest {
 protected:
  void SetUp() override {
    EquipTest::SetUp();
    load_items({
        {kSword, equipment_fields(1, 0, {10, 0, 0, 0})},
        {kGreatSword, equipment_fields(2, 1, {40, 0, 0, 0})},
        {kKatana, equipment_fields(3, 2, {20, 0, 0, 0})},
        {kDagger, equipment_fields(4, 4, {8, 0, 0, 0})},
        {kShield, equipment_fields(16, 0, {6, 2, 0, 0})},
        {kHelmet, equipment_fields(17, 0, {3, 0, 0, 0})},
        {kArmour, equipment_fields(18, 0, {9, 0, 0, 0})},
        {kRing, equipment_fields(21)},
        {kNoSlot, equipment_fields(15)},
        {kNeverKept, item_fields(25)},
        {kJob0Axe, equipment_fields(5, 0, {15, 0, 0, 0}, 0x2)},
        {12, item_fields(0)},
        {kMace, equipment_fields(14, 0, {12, 0, 0, 0})},
        {kJob1Mail, equipment_fields(19, 0, {4, 0, 0, 0}, 0x20)},
        {kKind24, equipment_fields(24)},
        {kKind0, equipment_fields(0)},
    });
    // Comes after load_items so that the member's derived stats are worked out from this
    // catalogue.
    rebuild();
  }
  bool part_equip(int32_t part, int32_t member = kMember) { return yes(MenuClass_IsPartEquip, {w(part), w(member)}); }
  bool both_hand(int32_t hand, int32_t member = kMember) { return yes(MenuClass_IsBothHand, {w(hand), w(member)}); }
  bool unequip(int32_t part, int32_t member = kMember) { return yes(MenuClass_UnEquip, {w(part), w(member)}); }
  // True means refused: the call returns true when the bag cannot take everything, the opposite
  // sense of takes_off_all below. It also takes a party slot, while takes_off_all takes a member
  // index.
  bool take_off_all(int32_t slot = kPartySlot) { return yes(MenuClass_EquipTakeOffAll, {w(slot)}); }
  bool takes_off_all(int32_t member = kMember) { return yes(MenuClass_IsEquipTakeOffAll, {w(member)}); }
  // Row 1 of compare_values is where both preview calls write their 13 values.
  std::array<int32_t, 13> after() {
    std::array<int32_t, 13> out{};
    std::memcpy(out.data(), menu().compare_values[1], sizeof out);
    return out;
  }
  // The displayed stats of the member as it is now.
  std::array<int32_t, 13> shown() {
    // Builds the expected row separately from the menu: 13 consecutive integers starting at
    // max_hp, with entry 7 replaced by the result of CalcViewAtc. This relies on those stats lying
    // next to each other in MEMBER_STATUS, as fill_status_after does too.
    std::array<int32_t, 13> out{};
    std::memcpy(out.data(), &member().max_hp, sizeof out);
    out[7] = static_cast<int32_t>(method(GameClass_CalcViewAtc, {member_addr()}));
    return out;
  }
  // Compares the whole record, so a preview that fails to restore even one derived field is
  // noticed, not just a changed slot.
  std::vector<uint8_t> member_bytes() {
    const auto* p = reinterpret_cast<const uint8_t*>(&member());
    return std::vector<uint8_t>(p, p + sizeof(MEMBER_STATUS));
  }
};

// Both hands are empty here, which is why strict and non-strict must agree: strict only matters
// when the other hand holds something.
TEST_F(EquipRulesTest, KindRuleDecidesTheSlots) {
  struct Case {
    int32_t item;
    std::array<bool, 5> parts;
  } cases[] = {
      {kSword, {true, true, false, false, false}},    {kShield, {true, true, false, false, false}},
      {kHelmet, {false, false, true, false, false}},  {kArmour, {false, false, false, true, false}},
      {kRing, {false, false, false, false, true}},    {kNoSlot, {false, false, false, false, false}},
      {kKind24, {false, false, false, false, false}}, {kKind0, {false, false, false, false, false}},
  };
  for (const Case& c : cases)
    for (int32_t part = 0; part < 5; ++part)
      for (bool strict : {false, true})
        EXPECT_EQ(is_equip(c.item, part, strict), c.parts[part])
            << "item " << c.item << " part " << part << " strict " << strict;
}

// Covers the hand rules, locks and job masks together. An item with a job mask needs the member's
// job in it, and then the wearable kinds no longer matter; without a mask the kind bit decides. Id
// 700 has kind 0, so a one-handed weapon may join it, but a two-handed one may not, since the hand
// is not empty and does not hold a shield.
TEST_F(EquipRulesTest, WhatMayGoBesideTheOtherHandAndWhoMayWearIt) {
  struct Case {
    const char* name;
    int32_t job;
    // Bit kind - 1 stands for a kind: clearing bit 16 forbids the helmet (kind 17). 0x3fff covers
    // kinds 1-14, so the mail of kind 19 can pass only through its job mask, while the axe of kind
    // 5 is wearable by kind and still refused by its mask.
    uint32_t kinds;  // the member's wearable kinds
    // 2 makes the katana count as two-handed, 4 allows dual wield. Under strict, dual wield still
    // needs the item's own flag 4 to join another weapon, which the dagger has and the mace lacks.
    uint32_t rules;  // its equipment-rule bits
    std::array<int16_t, 5> worn;
    uint32_t lock;
    int32_t item, part;
    bool strict, want;
  } cases[] = {
      {"two-handed beside a shield", 0, kAllKinds, 0, {0, kShield}, 0, kGreatSword, 0, false, true},
      {"two-handed beside a shield, strict", 0, kAllKinds, 0, {0, kShield}, 0, kGreatSword, 0, true, false},
      {"two-handed beside a weapon", 0, kAllKinds, 0, {0, kSword}, 0, kGreatSword, 0, false, false},
      {"two-handed beside a weapon, dual wield", 0, kAllKinds, 4, {0, kSword}, 0, kGreatSword, 0, false, true},
      {"two-handed beside a weapon, dual wield, strict", 0, kAllKinds, 4, {0, kSword}, 0, kGreatSword, 0, true, false},
      {"two-handed beside a helmet in the hand", 0, kAllKinds, 0, {kHelmet, 0}, 0, kGreatSword, 1, false, false},
      {"two-handed into empty hands, strict", 0, kAllKinds, 0, {}, 0, kGreatSword, 1, true, true},
      {"one-handed beside a weapon", 0, kAllKinds, 0, {0, kSword}, 0, kMace, 0, false, false},
      {"one-handed beside a weapon, dual wield", 0, kAllKinds, 4, {0, kSword}, 0, kMace, 0, false, true},
      {"dual wield, strict, no flag bit 2", 0, kAllKinds, 4, {0, kSword}, 0, kMace, 0, true, false},
      {"dual wield, strict, flag bit 2", 0, kAllKinds, 4, {0, kSword}, 0, kDagger, 0, true, true},
      {"dual wield, strict, beside a shield", 0, kAllKinds, 4, {kShield, 0}, 0, kMace, 1, true, true},
      {"one-handed beside a shield", 0, kAllKinds, 0, {kShield, 0}, 0, kSword, 1, false, true},
      {"shield beside a weapon", 0, kAllKinds, 0, {kSword, 0}, 0, kShield, 1, true, true},
      {"shield beside a shield", 0, kAllKinds, 0, {kShield, 0}, 0, kShield, 1, false, false},
      {"beside a two-handed weapon", 0, kAllKinds, 4, {kGreatSword, 0}, 0, kSword, 1, false, false},
      {"beside a katana, rule bit 1", 0, kAllKinds, 2, {kKatana, 0}, 0, kShield, 1, false, false},
      {"beside a katana, no rule bit 1", 0, kAllKinds, 0, {kKatana, 0}, 0, kShield, 1, false, true},
      {"beside an id past the items: no weapon", 0, kAllKinds, 0, {700, 0}, 0, kSword, 1, false, true},
      {"two-handed beside an id past the items", 0, kAllKinds, 0, {700, 0}, 0, kGreatSword, 1, false, false},
      {"a locked slot", 0, kAllKinds, 0, {}, 1u << 2, kHelmet, 2, false, false},
      {"the other slot locked", 0, kAllKinds, 0, {}, 1u << 3, kHelmet, 2, false, true},
      {"kind not wearable", 0, kAllKinds & ~(1u << 16), 0, {}, 0, kHelmet, 2, false, false},
      {"job mask naming the job, kind not wearable", 1, 0x3fff, 0, {}, 0, kJob1Mail, 3, false, true},
      {"job mask not naming the job, kind wearable", 1, 0x3fff, 0, {}, 0, kJob0Axe, 0, false, false},
      {"job mask naming job 0", 0, kAllKinds, 0, {}, 0, kJob0Axe, 0, false, true},
      {"job mask naming the job, wrong slot", 1, 0x3fff, 0, {}, 0, kJob1Mail, 2, false, false},
      {"job outside the table, job mask", 7, kAllKinds, 0, {}, 0, kJob0Axe, 0, false, false},
      {"job outside the table, no job mask", 7, kAllKinds, 0, {}, 0, kSword, 0, false, true},
  };
  for (const Case& c : cases) {
    // Every member field the rules read is set again for each case, so no case depends on the one
    // before it.
    MEMBER_STATUS& m = member();
    m.job = static_cast<uint8_t>(c.job);
    m.equip_kinds = c.kinds;
    m.rule_flags = c.rules;
    m.equip_lock = c.lock;
    wear(c.worn);
    EXPECT_EQ(is_equip(c.item, c.part, c.strict), c.want) << c.name;
  }
}

TEST_F(EquipRulesTest, ArgumentsOutOfRangeAreRefused) {
  // 0x10001 has 1, the sword's id, in its low 16 bits, so it would be accepted if the id were cut
  // to 16 bits before the range check.
  for (int32_t item : {0, -1, 640, 0x10001})
    for (int32_t part = 0; part < 5; ++part) EXPECT_FALSE(is_equip(item, part)) << item;
  for (int32_t part : {-1, 5, 1 << 20}) {
    EXPECT_FALSE(is_equip(kSword, part)) << part;
    EXPECT_FALSE(part_equip(part)) << part;
  }
  for (int32_t who : {-1, 24, 1000}) {
    EXPECT_FALSE(is_equip(kSword, 0, false, who)) << who;
    EXPECT_FALSE(part_equip(0, who)) << who;
    EXPECT_FALSE(both_hand(0, who)) << who;
  }
  // The same item, slot and member with valid arguments pass, which shows that the refusals above
  // come from the bad argument alone.
  EXPECT_TRUE(is_equip(kSword, 0));
  EXPECT_TRUE(part_equip(0));
}

TEST_F(EquipRulesTest, AnUnknownKindRuleIsFatal) {
  // The table is indexed by kind - 1, so the helmet's kind 17 reads 0x319ee7 + 16 = 0x319ef7, the
  // address in the expected message. 5 matches no case of the switch, and the helmet passes the
  // earlier checks, so the lookup is reached.
  image().write<uint8_t>(kKindRules + 17 - 1, 5);
  EXPECT_EXIT(is_equip(kHelmet, 2), testing::ExitedWithCode(1), "jump table at \\+0x319ef7 went to 0x5");
}

TEST_F(EquipRulesTest, RuleBitOneMakesAFlaggedItemTwoHanded) {
  wear({kKatana, 0});
  rule_bits(2);
  EXPECT_FALSE(part_equip(1));
  EXPECT_TRUE(both_hand(0));
  rule_bits(0);
  EXPECT_TRUE(part_equip(1));
  EXPECT_FALSE(both_hand(0));

  // IsPartEquip looks at the opposite hand: the great sword in hand 1 closes hand 0, while hand 1
  // itself stays open for a swap.
  wear({0, kGreatSword});
  EXPECT_TRUE(both_hand(1));
  EXPECT_FALSE(part_equip(0));
  EXPECT_TRUE(part_equip(1));
  EXPECT_FALSE(both_hand(0));  // empty
  for (int32_t hand : {-1, 2, 3}) EXPECT_FALSE(both_hand(hand)) << hand;
  // Neither id names an item record, so neither can be two-handed, and the lock checks below see
  // only the lock bit.
  wear({700, -3});
  EXPECT_FALSE(both_hand(0));
  EXPECT_FALSE(both_hand(1));
  member().equip_lock = 1u << 1;
  EXPECT_FALSE(part_equip(1));
  EXPECT_TRUE(part_equip(0));
}

TEST_F(EquipRulesTest, EquipMovesOneItemBetweenBagAndSlot) {
  // IsEquip does not look at the bag; Equip adds that test, so the same item is allowed here and
  // refused on the next line.
  EXPECT_TRUE(is_equip(kSword, 0));
  EXPECT_FALSE(equip(kSword, 0));  // none in the bag
  EXPECT_EQ(slots()[0], 0);

  stock(kSword, 2);
  stock(kMace, 1);
  EXPECT_TRUE(equip(kSword, 0));
  EXPECT_EQ(slots()[0], kSword);
  EXPECT_EQ(count(kSword), 1);
  // The mace leaves the bag before the sword returns, giving sword 1 to 2 and mace 1 to 0.
  EXPECT_TRUE(equip(kMace, 0));  // the sword goes back
  EXPECT_EQ(slots()[0], kMace);
  EXPECT_EQ(count(kSword), 2);
  EXPECT_EQ(count(kMace), 0);
  EXPECT_EQ(std::count(game().item_list[0], game().item_list[0] + 640, kMace), 0);  // its id slot freed
  // A refusal by the rules, like one for an item the bag lacks, returns before any move, so
  // equip_bag_full must stay 0.
  EXPECT_FALSE(equip(kHelmet, 0));                                                  // the rules refuse it
  EXPECT_EQ(menu().equip_bag_full, 0);
}

// Follows the order of Equip's moves: the other hand is emptied first if the new item is
// two-handed, then the new item leaves the bag, then the old one goes in. If the old item does not
// fit, the new one is put back. With sword and shield worn and 99 swords in the bag, the shield
// has already moved by then: its count is 1 and its hand is empty, though the call returns false.
TEST_F(EquipRulesTest, EquipIntoAFullBag) {
  struct Case {
    const char* name;
    std::array<int16_t, 5> worn;
    std::map<int32_t, int32_t> bag;
    int32_t item, part;
    bool done;
    std::array<int16_t, 5> after;
    std::map<int32_t, int32_t> counts;
  } cases[] = {
      {"the old item at 99",
       {kSword},
       {{kSword, 99}, {kMace, 1}},
       kMace,
       0,
       false,
       {kSword},
       {{kSword, 99}, {kMace, 1}}},
      {"a two-handed weapon empties the shield hand",
       {0, kShield},
       {{kGreatSword, 1}},
       kGreatSword,
       0,
       true,
       {kGreatSword, 0},
       {{kGreatSword, 0}, {kShield, 1}}},
      {"both hands give way",
       {kSword, kShield},
       {{kGreatSword, 1}},
       kGreatSword,
       0,
       true,
       {kGreatSword, 0},
       {{kGreatSword, 0}, {kShield, 1}, {kSword, 1}}},
      {"the shield at 99",
       {0, kShield},
       {{kGreatSword, 1}, {kShield, 99}},
       kGreatSword,
       0,
       false,
       {0, kShield},
       {{kGreatSword, 1}, {kShield, 99}}},
      {"the shield goes back, the old weapon does not fit",
       {kSword, kShield},
       {{kGreatSword, 1}, {kSword, 99}},
       kGreatSword,
       0,
       false,
       {kSword, 0},
       {{kGreatSword, 1}, {kShield, 1}, {kSword, 99}}},
      {"an item the bag never keeps in the slot",
       {0, 0, 0, 0, kNeverKept},
       {{kRing, 1}},
       kRing,
       4,
       false,
       {0, 0, 0, 0, kNeverKept},
       {{kRing, 1}}},
      {"an id past the items in the slot",
       {0, 0, 0, 0, 700},
       {{kRing, 1}},
       kRing,
       4,
       false,
       {0, 0, 0, 0, 700},
       {{kRing, 1}}},
  };
  for (const Case& c : cases) {
    // The counts and the id list are both cleared, since the bag keeps an item in each of them.
    std::memset(game().item_count[0], 0, sizeof game().item_count[0]);
    std::memset(game().item_list[0], 0, sizeof game().item_list[0]);
    for (const auto& [id, n] : c.bag) stock(id, n);
    wear(c.worn);
    // Equip sets this flag but does not clear it, so a value left by an earlier case would spoil
    // the check below.
    menu().equip_bag_full = 0;
    EXPECT_EQ(equip(c.item, c.part), c.done) << c.name;
    EXPECT_EQ(slots(), c.after) << c.name;
    // Every failing case here passes the rules and has the item in stock, so it fails for lack of
    // room and must raise the flag.
    EXPECT_EQ(menu().equip_bag_full, c.done ? 0 : 1) << c.name;
    for (const auto& [id, n] : c.counts) EXPECT_EQ(count(id), n) << c.name << ": item " << id;
  }
}

TEST_F(EquipRulesTest, UnEquipReturnsTheSlotsItem) {
  wear({kSword, 0, kHelmet, 0, kNeverKept});
  member().equip_lock = 1u << 2;  // not UnEquip's to test
  EXPECT_TRUE(unequip(2));
  EXPECT_EQ(count(kHelmet), 1);
  EXPECT_FALSE(unequip(2));  // now empty
  EXPECT_FALSE(unequip(4));  // the bag refuses kind 25
  EXPECT_EQ(slots()[4], kNeverKept);
  // At 99 the stack is full, so AddItem returns the item as not fitting and the slot must keep it.
  stock(kSword, 99);
  EXPECT_FALSE(unequip(0));
  EXPECT_EQ(slots()[0], kSword);
  for (int32_t part : {-1, 5}) EXPECT_FALSE(unequip(part)) << part;
  EXPECT_FALSE(unequip(0, 24));
  EXPECT_FALSE(unequip(0, -1));
  // 700 is not 0, so the slot counts as occupied and the id reaches AddItem; its refusal leaves
  // the slot unchanged.
  wear({700});
  EXPECT_FALSE(unequip(0));
  EXPECT_EQ(slots()[0], 700);
}

// The bag test runs over all slots before anything moves, so a refusal leaves every slot as worn.
// A stack holds 99: one worn piece fits beside 98, but the same item in both hands needs 97 or
// fewer, as 98 + 2 would be 100. Locked slots count in the test yet are not emptied.
TEST_F(EquipRulesTest, TakingEverythingOffChecksTheBagFirst) {
  struct Case {
    const char* name;
    std::array<int16_t, 5> worn;
    uint32_t lock;
    std::map<int32_t, int32_t> bag;
    bool fits;
    std::array<int16_t, 5> after;  // when it fits
  } cases[] = {
      {"one item each at 98", {kSword, kShield, kHelmet}, 0, {{kSword, 98}, {kShield, 98}}, true, {}},
      {"one at 99", {kSword, kShield}, 0, {{kShield, 99}}, false, {}},
      {"both hands one item, 98 of it", {kSword, kSword}, 0, {{kSword, 98}}, false, {}},
      {"both hands one item, 97 of it", {kSword, kSword}, 0, {{kSword, 97}}, true, {}},
      {"a locked slot is counted", {kSword, 0, kHelmet}, 1u << 2, {{kHelmet, 99}}, false, {}},
      {"a locked slot stays", {kSword, 0, kHelmet}, 1u << 2, {{kHelmet, 98}}, true, {0, 0, kHelmet}},
      {"kind 25 stays in its slot", {0, 0, 0, 0, kNeverKept}, 0, {}, true, {0, 0, 0, 0, kNeverKept}},
      {"an id past the items", {0, 0, 0, 700}, 0, {}, false, {}},
      {"a negative id is no item", {-4, 0}, 0, {}, true, {-4, 0}},
  };
  for (const Case& c : cases) {
    std::memset(game().item_count[0], 0, sizeof game().item_count[0]);
    std::memset(game().item_list[0], 0, sizeof game().item_list[0]);
    for (const auto& [id, n] : c.bag) stock(id, n);
    wear(c.worn);
    member().equip_lock = c.lock;
    // Keyed by id, so an item worn in both hands has one starting count, and ids without a record
    // are left out because they have no count to read.
    std::map<int32_t, int32_t> before;
    for (int16_t id : c.worn)
      if (id > 0 && id < 640) before[id] = count(id);
    // Read and dropped, so that the check below sees only the sound of this case.
    sound();
    // Must run before take_off_all, which empties the slots this query looks at.
    EXPECT_EQ(takes_off_all(), c.fits) << c.name;
    EXPECT_EQ(take_off_all(), !c.fits) << c.name;
    EXPECT_EQ(sound(), c.fits ? 0 : 3) << c.name;
    EXPECT_EQ(slots(), c.fits ? c.after : c.worn) << c.name;
    // Adds one for each unlocked slot the item came from. Swords in both hands with 97 in the bag
    // give 97 + 2 = 99; in a refused case nothing is added and the count must be unchanged.
    for (const auto& [id, n] : before) {
      int32_t back = 0;
      for (int s = 0; s < 5; ++s)
        if (c.worn[s] == id && (c.lock >> s & 1) == 0 && c.fits && id != kNeverKept) ++back;
      EXPECT_EQ(count(id), std::min(99, n + back)) << c.name << ": item " << id;
    }
  }
}

TEST_F(EquipRulesTest, TakingEverythingOffRebuildsTheMember) {
  wear({kSword, 0, 0, kArmour});
  rebuild();
  const int32_t armed = member().attack_total, armoured = member().defence[0];
  // Without defence from the armour, the later check for 0 would prove nothing.
  ASSERT_GT(armoured, 0);
  // No rebuild follows on purpose: EquipTakeOffAll itself must refresh the stats after emptying
  // the slots.
  EXPECT_FALSE(take_off_all());
  EXPECT_LT(member().attack_total, armed);
  EXPECT_EQ(member().defence[0], 0);
  EXPECT_EQ(count(kSword), 1);
  EXPECT_EQ(count(kArmour), 1);
}

TEST_F(EquipRulesTest, TakingEverythingOffAnEmptyPartySlotChangesNothing) {
  wear({kSword});
  // False is also the result of a successful removal, so the silent sound, the slot and the bag
  // count are what show that nothing happened.
  for (int32_t slot : {0, 7, 8, -1}) {
    EXPECT_FALSE(take_off_all(slot)) << slot;
    EXPECT_EQ(sound(), 0) << slot;
  }
  // A party entry can name a member beyond the 24 records; EquipTakeOffAll checks that the pointer
  // it gets lies inside the member array before using it.
  game().party_ids[game().party_set][0] = 30;  // a member id past the records
  EXPECT_FALSE(take_off_all(0));
  EXPECT_EQ(slots()[0], kSword);
  EXPECT_EQ(count(kSword), 0);
  for (int32_t who : {-1, 24}) EXPECT_FALSE(takes_off_all(who)) << who;
}

// The preview wears the item for a moment, recalculates, copies the stats and puts everything
// back. It asks neither IsEquip nor the bag, so the cases need no stock and no matching job.
TEST_F(EquipRulesTest, PreviewShowsTheChangeAndLeavesTheMember) {
  struct Case {
    const char* name;
    std::array<int16_t, 5> worn;
    int32_t part, item;
  } cases[] = {
      {"item 0 empties the slot", {kSword, kShield, 0, kArmour}, 0, 0},
      {"a two-handed weapon empties the other hand", {kSword, kShield, 0, kArmour}, 0, kGreatSword},
      {"into the other hand", {kSword, kShield}, 1, kGreatSword},
      {"armour", {kSword, 0, 0, kArmour}, 3, kJob1Mail},
      {"an id past the items shows the slot empty", {kSword, kShield}, 1, 900},
  };
  for (const Case& c : cases) {
    wear(c.worn);
    rebuild();
    const std::vector<uint8_t> before = member_bytes();
    const std::array<int32_t, 13> now = shown();
    on_menu(MenuClass_CalcAfterEquipStatus, {w(kMember), w(c.part), w(c.item)});
    const std::array<int32_t, 13> preview = after();
    EXPECT_TRUE(member_bytes() == before) << c.name;
    // Guards against a preview that merely copies the current stats, which would also leave the
    // member untouched.
    EXPECT_NE(preview, now) << c.name;
    // The member really changed the same way shows the same stats.
    std::array<int16_t, 5> changed = c.worn;
    // Repeats by hand what the preview does: an id of 640 or more counts as 0, and the great sword
    // empties hand 1 - part. Put into hand 1, it must clear the sword in hand 0.
    const int32_t item = c.item >= 640 ? 0 : c.item;
    if (item == kGreatSword) changed[1 - c.part] = 0;
    changed[c.part] = static_cast<int16_t>(item);
    wear(changed);
    rebuild();
    EXPECT_EQ(preview, shown()) << c.name;
  }
}

TEST_F(EquipRulesTest, PreviewOfTheCurrentStats) {
  wear({kSword, 0, kHelmet});
  rebuild();
  on_menu(MenuClass_SetAfterEquipStatus, {w(kMember)});
  const std::array<int32_t, 13> got = after();
  EXPECT_EQ(got, shown());
  EXPECT_NE(got[7], member().attack_total);  // the displayed attack, not the stored one
  EXPECT_EQ(got[0], member().max_hp);

  // Distinct values from 1 to 13 make any write to the row visible. They are stored after the
  // valid call above, which had filled the row with real stats.
  const std::array<int32_t, 13> sentinel = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  std::memcpy(menu().compare_values[1], sentinel.data(), sizeof sentinel);
  for (int32_t who : {-1, 24}) {
    on_menu(MenuClass_SetAfterEquipStatus, {w(who)});
    on_menu(MenuClass_CalcAfterEquipStatus, {w(who), 0, 0});
  }
  // A bad part must return before the slot is touched, so both the row and the worn sword are
  // checked afterwards.
  for (int32_t part : {-1, 5}) on_menu(MenuClass_CalcAfterEquipStatus, {w(kMember), w(part), 0});
  EXPECT_EQ(after(), sentinel);
  EXPECT_EQ(slots()[0], kSword);
}

}  // namespace

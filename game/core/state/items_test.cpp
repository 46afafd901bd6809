// Item bags, money, the bag sort with its keys, the parties' merge, the
// waiting members and the list sort, on the game object's item records.
#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_test_fixture.h"
#include "game/core/state/items.guest.h"
#include "game/menu/item_sort.guest.h"

namespace {

using gamedata::item_fields;

// Runs the item functions on the fixture's game object. Tests write its fields directly, call
// through method() and read the fields back.
class ItemBagTest : public DataTest {
 protected:
  // The base set-up comes first, as the call needs the game object. AddItem reaches the bag only
  // through bag_counts and bag_order, so a bag has to be selected before any test adds an item.
  void SetUp() override {
    DataTest::SetUp();
    method(GameClass_SetUseItemBagNo, {0});
  }
  // Puts the game object's address in front as argument 0, where the functions look for it. The
  // result is cut to its low 32 bits, so a negative int comes back negative; it means nothing for
  // functions that return no value.
  int32_t method(GuestFn fn, std::initializer_list<uint64_t> args = {}) {
    std::vector<uint64_t> x{game_addr()};
    x.insert(x.end(), args.begin(), args.end());
    return static_cast<int32_t>(call_with(fn, x));
  }
  // Goes through uint32_t so that a negative int is not sign-extended: -1 is passed as 0xFFFFFFFF
  // with the upper half clear.
  static uint64_t w(int32_t v) { return static_cast<uint32_t>(v); }
  // The bag's ids in list order without the free positions, which hold 0. Gaps disappear and item
  // 0 can't show, so a test about positions has to read item_list itself.
  std::vector<int32_t> listed(int32_t bag) {
    std::vector<int32_t> ids;
    for (int32_t id : game().item_list[bag])
      if (id != 0) ids.push_back(id);
    return ids;
  }
};

TEST_F(ItemBagTest, SortValueOfAnItem) {
  const uint64_t menu = guest_addr(&game().menu);
  ITEM_DATA& it = game().items[1];
  // A power pair counts as first * 256 + second: {2, 5} gives 517. Modes 1 and 2 take it from
  // 0xFFFF, so the stronger pair gets the smaller value: {1, 2} gives 65277 and {3, 4} gives
  // 64763. Mode 100 with flags 0 is what the bag sort asks for.
  struct Case {
    const char* name;
    uint8_t kind, use_type;
    int16_t power[4];
    int32_t flags, mode, value;
  } cases[] = {
      {"equipment by its first pair", 3, 0, {2, 5, 0, 0}, 0, 100, 2 * 256 + 5},
      {"signed pair", 20, 0, {-1, 0, 0, 0}, 0, 100, -256},
      {"use type entry", 0, 7, {2, 5, 0, 0}, 0, 100, 7 << 8},
      {"kind 15 is no equipment", 15, 3, {2, 5, 0, 0}, 0, 100, 3 << 8},
      {"use type past the table", 24, 18, {0, 0, 0, 0}, 0, 100, 0xFFFF},
      {"mode 1, first pair", 3, 0, {1, 2, 3, 4}, 0, 1, 0xFFFF - (256 + 2)},
      {"mode 1, flags 4: second pair", 3, 0, {1, 2, 3, 4}, 4, 1, 0xFFFF - (3 * 256 + 4)},
      {"mode 2, second pair", 3, 0, {1, 2, 3, 4}, 0, 2, 0xFFFF - (3 * 256 + 4)},
      {"mode 2, flags 4: first pair", 3, 0, {1, 2, 3, 4}, 4, 2, 0xFFFF - (256 + 2)},
      {"mode 0, weapon", 3, 0, {}, 0, 0, 0},
      {"mode 0, kind 0", 0, 0, {}, 0, 0, 256},
      {"mode 0, kind 16", 16, 0, {}, 0, 0, 256},
      {"mode 0, weapon swapped", 3, 0, {}, 1, 0, 256},
      {"mode 0, armour swapped", 20, 0, {}, 1, 0, 0},
      {"mode 0 with the kind", 20, 0, {}, 2, 0, 256 + 20},
      {"other mode", 3, 0, {1, 2, 3, 4}, 0, 5, 0},
  };
  for (const Case& c : cases) {
    it.kind = c.kind;
    // Matters for the kinds that are no equipment: 7 gives 7 * 256 = 1792, while 18 lies past the
    // table and gives 0xFFFF.
    it.param1 = c.use_type;
    // The record stores power unsigned, so -1 goes in as 0xFFFF; the expected -256 shows that it
    // is read back as signed.
    for (int k = 0; k < 4; ++k) it.power[k] = static_cast<uint16_t>(c.power[k]);
    EXPECT_EQ(static_cast<int32_t>(call(MenuClass_CalcSortValue, {menu, guest_addr(&it), w(c.flags), w(c.mode)})),
              c.value)
        << c.name;
  }
}

TEST_F(ItemBagTest, AddItem) {
  GameClass& g = game();
  load_items({{5, item_fields(3)}, {6, item_fields(0)}, {7, item_fields(25)}, {8, item_fields(20)}});
  // result is the unclamped sum less the count kept. 97 + 5 = 102 keeps 99 and returns 3; 4 - 10 =
  // -6 keeps 0 and returns -6, so a negative result is the amount that was lacking.
  struct Case {
    const char* name;
    int32_t id, old_count, n, count, result;
  } cases[] = {
      {"97 + 5 stops at 99", 5, 97, 5, 99, 3},
      {"4 - 10 stops at 0", 5, 4, -10, 0, -6},
      {"kind 25 is never kept", 7, 0, 4, 0, 4},
      {"a count that stays above 0", 5, 10, -3, 7, 0},
  };
  for (const Case& c : cases) {
    std::fill(std::begin(g.item_list[0]), std::end(g.item_list[0]), 0);
    std::fill(std::begin(g.item_count[0]), std::end(g.item_count[0]), 0);
    g.item_count[0][c.id] = c.old_count;
    // An owned item sits at position 3, not at the front, so the check below sees whether its own
    // position is cleared when the count reaches 0 and left alone when it doesn't.
    if (c.old_count > 0) g.item_list[0][3] = c.id;
    EXPECT_EQ(method(GameClass_AddItem, {w(c.id), w(c.n)}), c.result) << c.name;
    EXPECT_EQ(g.item_count[0][c.id], c.count) << c.name;
    EXPECT_EQ(g.item_list[0][3], c.count > 0 ? c.id : 0) << c.name;
  }
  // A new item fills the first free position.
  std::fill(std::begin(g.item_list[0]), std::end(g.item_list[0]), 9);
  // The 9s stand for taken positions; only 0 and 2 are free, and the search runs from the front.
  // Item 8 has a count of 0 here, which is what makes it new.
  g.item_list[0][0] = g.item_list[0][2] = 0;
  EXPECT_EQ(method(GameClass_AddItem, {8, 2}), 0);
  EXPECT_EQ(g.item_list[0][0], 8);
  EXPECT_EQ(g.item_list[0][2], 0);
  // Ids outside 0-639 change nothing and return the amount.
  const std::vector<int32_t> before(std::begin(g.item_count[0]), std::end(g.item_count[0]));
  // 640 is the first id past the item records. The id is checked before the record's kind is read,
  // so no record is touched for it.
  EXPECT_EQ(method(GameClass_AddItem, {640, 3}), 3);
  EXPECT_EQ(method(GameClass_AddItem, {w(-1), 3}), 3);
  EXPECT_EQ(std::vector<int32_t>(std::begin(g.item_count[0]), std::end(g.item_count[0])), before);
  // AddItem works on the bag in use.
  method(GameClass_SetUseItemBagNo, {2});
  // Bag 0 still holds 7 of item 5, but bag 2 has none, so the item is new there and takes a list
  // position.
  EXPECT_EQ(method(GameClass_AddItem, {5, 4}), 0);
  EXPECT_EQ(g.item_count[2][5], 4);
  EXPECT_EQ(g.item_list[2][0], 5);
}

TEST_F(ItemBagTest, BagAndPartySetSelection) {
  GameClass& g = game();
  method(GameClass_SetUseItemBagNo, {1});
  EXPECT_EQ(g.item_bag, 1);
  // The number and the two addresses have to change together: money is found by item_bag, while
  // AddItem follows the addresses.
  EXPECT_EQ(g.bag_counts, guest_addr(g.item_count[1]));
  EXPECT_EQ(g.bag_order, guest_addr(g.item_list[1]));
  // The nearest numbers outside the range. A refused number leaves the earlier selection in place
  // and doesn't fall back to bag 0.
  for (int32_t bad : {3, -1}) {
    method(GameClass_SetUseItemBagNo, {w(bad)});
    EXPECT_EQ(g.item_bag, 1) << bad;
    EXPECT_EQ(g.bag_counts, guest_addr(g.item_count[1])) << bad;
  }
  method(GameClass_SetUsePartyNumber, {2});
  EXPECT_EQ(method(GameClass_GetUsePartyNumber), 2);
  for (int32_t bad : {3, -1}) {
    method(GameClass_SetUsePartyNumber, {w(bad)});
    EXPECT_EQ(g.party_set, 2) << bad;
  }
  // The values are stored as given, without a range check; being nonzero, they also make the
  // following reset to zeros visible.
  method(GameClass_DegeonReset, {1, 2, 3, w(-4)});
  EXPECT_EQ(std::vector<int32_t>(std::begin(g.teleport), std::end(g.teleport)), (std::vector<int32_t>{1, 2, 3, -4}));
  method(GameClass_InitDegeonReset);
  EXPECT_EQ(std::vector<int32_t>(std::begin(g.teleport), std::end(g.teleport)), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST_F(ItemBagTest, SortItemByMode) {
  GameClass& g = game();
  // The third argument is the use flags, the fourth and fifth the first power pair. Items 11 and
  // 31 get a sort value of 0 * 256 + 5 = 5, item 30 gets 1 * 256 + 0 = 256.
  load_items({
      {10, item_fields(0, 1, 0)},      // kind 0, flag class 3
      {21, item_fields(0, 1, 0x1)},    // flag class 0
      {22, item_fields(0, 1, 0x8)},    // flag class 1
      {20, item_fields(0, 1, 0x209)},  // 0x200 wins: flag class 2
      {11, item_fields(3, 0, 0, 0, 5)},
      {30, item_fields(3, 0, 0, 1, 0)},  // a larger sort value than 11's
      {31, item_fields(3, 0, 0, 0, 5)},  // 11's value: the id decides
      {12, item_fields(20)},
      {13, item_fields(15)},
      {14, item_fields(24)},
      {15, item_fields(25)},
      {16, item_fields(30)},
  });
  // Items 15 and 16 are held as well but appear in no expected order, as the sort drops kinds 25
  // and 30.
  const int32_t held[] = {10, 21, 22, 20, 11, 30, 31, 12, 13, 14, 15, 16};
  // Kind 0 by flag class, then kinds 15 and 24; weapons by sort value, then id.
  const std::vector<int32_t> others{21, 22, 20, 10, 13, 14};
  const std::vector<int32_t> weapons{11, 31, 30}, armour{12};
  auto join = [](std::initializer_list<std::vector<int32_t>> parts) {
    std::vector<int32_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // The mode rotates three groups by (group - mode) mod 3, with others as 3, weapons 4 and armour
  // 5. Mode 0 gives 0, 1, 2. Mode 1 gives 2, 0, 1, which puts weapons first. Mode 2 gives 1, 2, 0,
  // which puts armour first.
  struct Case {
    int32_t mode;
    std::vector<int32_t> order;
  } cases[] = {
      {0, join({others, weapons, armour})},
      {1, join({weapons, armour, others})},
      {2, join({armour, others, weapons})},
  };
  for (const Case& c : cases) {
    // The sort builds the list from the counts and never reads the old one; a stale 77 left
    // anywhere would show.
    std::fill(std::begin(g.item_list[1]), std::end(g.item_list[1]), 77);
    // Set again for each mode, because the sort zeroes the counts of the kinds it drops.
    for (int32_t id : held) g.item_count[1][id] = 2;
    g.bag_sort_order = c.mode;
    // Bag 0 is in use here; this form takes its bag from the argument.
    method(GameClass_SortItem_bag, {1});
    EXPECT_EQ(listed(1), c.order) << "mode " << c.mode;
    // Zero-filled after the last held item; kinds 25 and up dropped.
    for (size_t k = c.order.size(); k < 640; ++k) ASSERT_EQ(g.item_list[1][k], 0) << k;
    EXPECT_EQ(g.item_count[1][15], 0);
    EXPECT_EQ(g.item_count[1][16], 0);
    EXPECT_EQ(g.item_count[1][11], 2);
  }
  // SortItem() sorts the bag in use, SortAllItem every bag.
  g.item_count[2][12] = 1;
  g.item_count[2][11] = 1;
  g.bag_sort_order = 2;
  method(GameClass_SetUseItemBagNo, {2});
  // Only counts were set for bag 2, so its list comes entirely from the sort. Mode 2 puts armour
  // 12 ahead of weapon 11.
  method(GameClass_SortItem);
  EXPECT_EQ(listed(2), (std::vector<int32_t>{12, 11}));
  g.bag_sort_order = 1;
  // The mode was changed so that bag 2 has to come out in the opposite order, which proves it was
  // sorted again.
  method(GameClass_SortAllItem);
  EXPECT_EQ(listed(2), (std::vector<int32_t>{11, 12}));
  // A bag outside 0-2 is not sorted.
  g.sort_keys[0] = 123;
  // A sort that runs overwrites all 640 keys first, so the 123 survives only if the function
  // returns before that.
  method(GameClass_SortItem_bag, {3});
  EXPECT_EQ(g.sort_keys[0], 123);
}

TEST_F(ItemBagTest, MoneyClamps) {
  GameClass& g = game();
  method(GameClass_SetUseItemBagNo, {1});
  // start is the money before the call and has no part in a set. For an add the sum is clamped:
  // 99999998 + 5 = 100000003 becomes 99999999.
  struct Case {
    const char* name;
    GuestFn fn;
    int32_t start, arg, money;
  } cases[] = {
      {"set -5", GameClass_SetMoney, 7, -5, 0},
      {"set 100,000,000", GameClass_SetMoney, 7, 100000000, 99999999},
      {"set 1234", GameClass_SetMoney, 7, 1234, 1234},
      {"add -1 at 0", GameClass_AddMoney, 0, -1, 0},
      {"add past the top", GameClass_AddMoney, 99999998, 5, 99999999},
      {"add 10", GameClass_AddMoney, 5, 10, 15},
  };
  for (const Case& c : cases) {
    g.money[1] = c.start;
    method(c.fn, {w(c.arg)});
    EXPECT_EQ(g.money[1], c.money) << c.name;
    EXPECT_EQ(method(GameClass_GetMoney), c.money) << c.name;
    // Each bag has its own money, and only that of the bag in use may change.
    EXPECT_EQ(g.money[0], 0) << c.name;
  }
}

TEST_F(ItemBagTest, MargePartyData) {
  GameClass& g = game();
  load_items({{7, item_fields(25)}, {11, item_fields(3)}, {12, item_fields(20)}});
  // The three amounts come to 110,000,000, so the joined sum has to be clamped.
  g.money[0] = 60000000;
  g.money[1] = 30000000;
  g.money[2] = 20000000;
  g.item_count[0][11] = 60;
  g.item_list[0][0] = 11;
  g.item_count[1][11] = 50;
  g.item_list[1][0] = 11;
  g.item_count[2][12] = 3;
  // Item 7 is of the kind that is never kept: it doesn't reach bag 0, yet its count here is
  // cleared. It is in no list, which is no hindrance, as the merge walks the counts.
  g.item_count[2][7] = 4;
  g.item_list[2][0] = 12;
  // One bit in each of the two later rows, at different bytes, so a merge that skipped a row would
  // lose one of them.
  g.spell_bits[1][0] = 0x01;
  g.spell_bits[2][31] = 0x80;
  g.learn_ability_global[1][3] = 0x10;
  g.learn_ability_global[2][15] = 0x02;
  // Starts on another bag, so that finding bag 0 in use afterwards is the merge's doing.
  method(GameClass_SetUseItemBagNo, {2});
  method(GameClass_MargePartyData);

  EXPECT_EQ(g.money[0], 99999999);
  EXPECT_EQ(g.money[1], 0);
  EXPECT_EQ(g.money[2], 0);
  EXPECT_EQ(g.item_bag, 0);
  EXPECT_EQ(g.bag_counts, guest_addr(g.item_count[0]));
  EXPECT_EQ(g.item_count[0][11], 99);  // the excess is lost
  EXPECT_EQ(g.item_count[0][12], 3);
  EXPECT_EQ(g.item_count[0][7], 0);
  EXPECT_EQ(g.item_count[1][11], 0);
  EXPECT_EQ(g.item_count[2][7], 0);
  EXPECT_EQ(listed(0), (std::vector<int32_t>{11, 12}));
  // Pouring the bags out clears only their counts; the lists become empty because all three bags
  // are sorted afterwards.
  EXPECT_TRUE(listed(1).empty());
  EXPECT_TRUE(listed(2).empty());
  EXPECT_EQ(g.spell_bits[0][0], 0x01);
  EXPECT_EQ(g.spell_bits[0][31], 0x80);
  EXPECT_EQ(g.spell_bits[1][0] | g.spell_bits[2][31], 0);
  EXPECT_EQ(g.learn_ability_global[0][3], 0x10);
  EXPECT_EQ(g.learn_ability_global[0][15], 0x02);
  EXPECT_EQ(g.learn_ability_global[1][3] | g.learn_ability_global[2][15], 0);
}

// Distinct keys are what the bag sort supplies: item_key adds the id, below 640, to a multiple of
// 1024, so no two items share a key.
TEST_F(ItemBagTest, QuickSortMatchesASortOfDistinctKeys) {
  GameClass& g = game();
  // A fixed seed gives the same keys on each run, so a failing round can be repeated.
  std::mt19937_64 rng(57);
  std::vector<int64_t> keys(640);
  for (int round = 0; round < 20; ++round) {
    // The shift leaves 61 bits, so keys run from -2^59 to just under 3 * 2^59. The pivot adds
    // three of them, at most 9 * 2^59, which still fits in 64 bits; full-range keys could overflow
    // that sum.
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<int64_t>(rng() >> 3) - (int64_t{1} << 59);
    std::vector<int32_t> list(640);
    // Starting from list[i] = i, each entry ends up as the original index of its key, which is
    // what the reference sort below produces.
    std::iota(list.begin(), list.end(), 0);
    std::copy(keys.begin(), keys.end(), g.sort_keys);
    method(GameClass_QuickSort, {guest_addr(list.data()), 0, 639});
    std::vector<int32_t> expected(640);
    std::iota(expected.begin(), expected.end(), 0);
    std::sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) { return keys[a] < keys[b]; });
    ASSERT_EQ(list, expected) << "round " << round;
    // Keys and list are swapped in step, so the keys themselves must end in order too.
    ASSERT_TRUE(std::is_sorted(std::begin(g.sort_keys), std::end(g.sort_keys)));
  }
}

TEST_F(ItemBagTest, QuickSortEdges) {
  GameClass& g = game();
  // Equal keys at both ends stop the first partition at once: the range
  // stays as it is.
  const int64_t equal_ends[] = {3, 3, 1, 3};
  std::copy(std::begin(equal_ends), std::end(equal_ends), g.sort_keys);
  std::vector<int32_t> list{10, 11, 12, 13};
  method(GameClass_QuickSort, {guest_addr(list.data()), 0, 3});
  EXPECT_EQ(std::vector<int64_t>(g.sort_keys, g.sort_keys + 4), (std::vector<int64_t>{3, 3, 1, 3}));
  EXPECT_EQ(list, (std::vector<int32_t>{10, 11, 12, 13}));
  // 5, 5, 1: one swap, then the equal pair is left alone.
  const int64_t pair[] = {5, 5, 1};
  std::copy(std::begin(pair), std::end(pair), g.sort_keys);
  list = {10, 11, 12};
  // The pivot is (5 + 5 + 1) / 3 = 3. The outer 5 and 1 change places, taking 10 and 12 with them;
  // the scans then cross at position 1, and only range 1-2 is pushed.
  method(GameClass_QuickSort, {guest_addr(list.data()), 0, 2});
  EXPECT_EQ(std::vector<int64_t>(g.sort_keys, g.sort_keys + 3), (std::vector<int64_t>{1, 5, 5}));
  EXPECT_EQ(list, (std::vector<int32_t>{12, 11, 10}));
  // high = low and high < low change nothing.
  const int64_t two[] = {9, 4};
  for (int32_t high : {0, -1}) {
    std::copy(std::begin(two), std::end(two), g.sort_keys);
    list = {1, 2};
    // The early return comes before the stack count is reset, so the 7 has to survive.
    g.sort_stack_count = 7;
    method(GameClass_QuickSort, {guest_addr(list.data()), 0, w(high)});
    EXPECT_EQ(g.sort_keys[0], 9);
    EXPECT_EQ(list, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(g.sort_stack_count, 7);
  }
}

TEST_F(ItemBagTest, SortStackHoldsAtMost320Ranges) {
  GameClass& g = game();
  g.sort_stack_count = 0;
  method(GameClass_PushSortRange, {5, 5});  // an empty range is not pushed
  method(GameClass_PushSortRange, {6, 2});
  EXPECT_EQ(g.sort_stack_count, 0);
  // The last ten of the 330 pushes are refused without a write. Push k stores 2k and 2k + 1, so
  // entry 319 holds 638 and 639.
  for (int32_t k = 0; k < 330; ++k) method(GameClass_PushSortRange, {w(2 * k), w(2 * k + 1)});
  EXPECT_EQ(g.sort_stack_count, 320);
  EXPECT_EQ(g.sort_stack[319][0], 638);
  EXPECT_EQ(g.sort_stack[319][1], 639);
  // The fields after the stack are untouched.
  EXPECT_EQ(g.shop_type, 0);
}

TEST_F(ItemBagTest, EntryMemberList) {
  GameClass& g = game();
  g.party_set = 1;
  // -1 is no member's id, so unused places exclude nobody; a 0 there would hide member 0.
  for (auto& set : g.party_ids)
    for (int32_t& id : set) id = -1;
  g.party_ids[1][0] = 3;
  g.party_ids[1][5] = 9;
  g.party_ids[0][0] = 17;  // another set does not count
  // Nobody waiting: the joined members are all in the party.
  g.party_entry[0] = 0x08;
  // Bit b of byte n stands for member 8n + b: 0x08 in byte 0 is member 3, and 0x02 in byte 1 is
  // member 9. Both are in set 1.
  g.party_entry[1] = 0x02;
  // Entries past the count are not cleared, so a leftover like this stays, and readers have to go
  // by the count.
  g.temp_entries[1] = 55;
  EXPECT_EQ(method(GameClass_MakeEntryMemberList), 1);
  EXPECT_EQ(g.temp_count, 1);
  EXPECT_EQ(g.temp_entries[0], -1);
  // Members 0, 17 and 23 waiting, in id order.
  g.party_entry[0] = 0x09;
  // Bits 1 and 7 of byte 2 are members 17 and 23. Member 3 is still joined but in the current set,
  // so it is left out; 17 is listed although set 0 has it.
  g.party_entry[2] = 0x82;
  EXPECT_EQ(method(GameClass_MakeEntryMemberList), 4);
  EXPECT_EQ(g.temp_count, 4);
  EXPECT_EQ(std::vector<int32_t>(g.temp_entries, g.temp_entries + 4), (std::vector<int32_t>{-1, 0, 17, 23}));
}

}  // namespace

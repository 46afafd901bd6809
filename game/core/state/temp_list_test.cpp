// The temporary list: the item list of the bag in use, the entries of a
// command, the magic list with its selectable bits, the ability marks and
// the page helpers.
#include <vector>

#include "game/core/data/story_data.guest.h"
#include "game/core/state/member_rules_fixture.h"
#include "game/core/state/state_provider.h"
#include "game/core/state/temp_list.guest.h"
#include "support/game_data_builder.h"

namespace {

// The tests fill the item, magic, command or passive tables and the member, call a list builder
// through its guest entry point and check the result, mostly in the temp_* fields of the game
// object. Those fields are one shared set that the builders overwrite, so stale values are planted
// first where a reset has to be proved. SetUp provides the base case of four magics in two columns
// with two learned, and the tests vary single flags from there.
class TempListTest : public MemberRulesTest {
 protected:
  void SetUp() override {
    MemberRulesTest::SetUp();
    // Command 2: category 3, two columns; magic 5, 6, 9 and 12 of category 3,
    // the member knowing 5 and 9.
    command_[2].magic_category = 1u << 3;
    for (int m : {5, 6, 9, 12}) magic_[m].category = 3;
    // The learned marks are grouped by eight: magic 5 is bit 5 of element 0, magic 9 is bit 1 of
    // element 1 (9 = 8 + 1). use_magic, set by later tests, is laid out the same way.
    member().learn_magic[0] = 1 << 5;
    member().learn_magic[1] = 1 << 1;
  }
  std::vector<int32_t> entries() {
    // Copies only the first temp_count cells, so whatever an earlier list left beyond the count
    // does not take part in a comparison.
    return std::vector<int32_t>(game().temp_entries, game().temp_entries + game().temp_count);
  }
  int32_t to_command(int32_t command, bool unlearned, bool skip_use) {
    // With unlearned set, magic the member does not know keeps its id instead of a blank 0; with
    // skip_use set, the check against use_magic is passed over.
    return static_cast<int32_t>(on_member(GameClass_MakeListToCommand, {w(command), unlearned, skip_use}));
  }
  // The bool comes back in the low byte of the result, so the rest is masked off before the
  // comparison.
  bool selectable(int32_t i) { return (method(GameClass_IsListSelect, {w(i)}) & 0xff) != 0; }
};

TEST_F(TempListTest, ItemListOfTheBag) {
  game().item_list[0][0] = 101;
  game().item_list[0][5] = 102;
  game().item_list[0][9] = 103;
  game().items[101].kind = 3, game().items[101].equip_flags = 8;
  game().items[102].kind = 16;
  game().items[103].kind = 24, game().items[103].equip_flags = 8;
  game().item_list[0][12] = 104;
  game().items[104].kind = 40;
  // Two leftovers with opposite fates: the selectable bits must be cleared by the next MakeList,
  // while the entry value must survive it.
  game().temp_entries[0] = 99;
  game().temp_select_bits[3] = 0xFF;
  EXPECT_EQ(method(GameClass_MakeList, {2, 7, 0}), 0u);
  EXPECT_EQ(game().temp_kind, 2);
  EXPECT_EQ(game().temp_param, 7);
  EXPECT_EQ(game().temp_count, 0);
  EXPECT_EQ(game().temp_header, -1);
  EXPECT_EQ(game().temp_select_bits[3], 0u);
  EXPECT_EQ(game().temp_entries[0], 99);  // values left as they were

  // With the last argument 0, entry i mirrors bag slot i, blanks included, so the count is the
  // full 640 and item 102 stays at index 5.
  EXPECT_EQ(method(GameClass_MakeList, {4, 1, 0}), 640u);
  EXPECT_EQ(game().temp_entries[0], 101);
  EXPECT_EQ(game().temp_entries[4], 0);
  EXPECT_EQ(game().temp_entries[5], 102);
  // Each item's icon is its kind's interface cell; a kind past the icon table has none.
  const auto icon = [](int kind) { return guest_read<int32_t>(state_role(StateRole::kItemKindIcons) + 4ull * kind); };
  EXPECT_EQ(game().temp_icons[0], icon(3));
  EXPECT_EQ(game().temp_icons[5], icon(16));
  EXPECT_EQ(game().temp_icons[9], icon(24));
  EXPECT_NE(icon(3), icon(16));
  EXPECT_EQ(game().temp_icons[12], 0);
  // Items 101 and 103 carry equip flag 8 and are selectable; 102 has no equip flags and is not.
  EXPECT_TRUE(selectable(0));
  EXPECT_FALSE(selectable(5));
  EXPECT_TRUE(selectable(9));

  // With the last argument 1 the blanks are squeezed out. Slots 0, 5, 9 and 12 become entries 0 to
  // 3, and the selectable bits follow the new positions: 101 and 103 are now entries 0 and 2,
  // giving 0b101.
  EXPECT_EQ(method(GameClass_MakeList, {4, 1, 1}), 4u);
  EXPECT_EQ(entries(), (std::vector<int32_t>{101, 102, 103, 104}));
  EXPECT_EQ(game().temp_select_bits[0], 0b101u);
  method(GameClass_InitTempList);
  EXPECT_EQ(game().temp_count, 0);
}

// The cases pair one command flag with one item use flag: 0x100 with 0x4, 0x400 with 0x40, 0x800
// with 0x80 and 0x1000 with 0x100. With restrict_kind set, the 0x100 pair refuses kind 3 but takes
// kinds 0 and 24, whereas the other pairs still take kind 3. The last row gives the item all four
// use flags (0x1C4) and shows that a command without a flag takes nothing.
TEST_F(TempListTest, ItemsACommandTakes) {
  struct Case {
    uint16_t command_flags, use_flags;
    uint8_t kind;
    bool restrict_kind, takes;
  } cases[] = {
      {0x100, 0x4, 3, false, true},  {0x100, 0x4, 3, true, false},   {0x100, 0x4, 0, true, true},
      {0x100, 0x4, 24, true, true},  {0x100, 0x40, 24, true, false}, {0x400, 0x40, 3, true, true},
      {0x800, 0x80, 3, true, true},  {0x1000, 0x100, 3, true, true}, {0x1000, 0x80, 3, true, false},
      {0x0, 0x1C4, 0, false, false},
  };
  for (const Case& c : cases) {
    command_[1].command_flags = c.command_flags;
    game().items[50].use_flags = c.use_flags;
    game().items[50].kind = c.kind;
    const uint64_t r = method(GameClass_IsItemSelectForCommand,
                              {guest_addr(&command_[1]), guest_addr(&game().items[50]), c.restrict_kind});
    EXPECT_EQ((r & 0xff) != 0, c.takes) << std::hex << c.command_flags << " " << c.use_flags << " " << int(c.kind);
  }
}

TEST_F(TempListTest, EntriesOfACommand) {
  // Magic 6 and 12 are unlearned, yet each keeps a blank cell, so 5 and 9 stay in the positions
  // they have when everything is listed.
  EXPECT_EQ(to_command(2, false, true), 4);
  EXPECT_EQ(entries(), (std::vector<int32_t>{5, 0, 9, 0}));
  EXPECT_EQ(to_command(2, true, true), 4);
  EXPECT_EQ(entries(), (std::vector<int32_t>{5, 6, 9, 12}));
  command_[2].flags = 8;  // no blank cells
  EXPECT_EQ(to_command(2, false, true), 2);
  EXPECT_EQ(entries(), (std::vector<int32_t>{5, 9}));
  command_[2].flags = 0;
  // Usable now: only 9 of the learned ones; 5 is left out, not blanked.
  command_[2].command_flags = 0x2000;
  // Magic 9 is usable, 5 is only learned. The blank of 6 moves up to cell 0, 9 takes cell 1, and
  // the blank of 12 does not open another row, which leaves two cells.
  member().use_magic[1] = 1 << 1;
  EXPECT_EQ(to_command(2, false, false), 2);
  EXPECT_EQ(entries(), (std::vector<int32_t>{0, 9}));
  EXPECT_EQ(to_command(2, false, true), 4);  // the check skipped
  // Three columns.
  command_[2].command_flags = 4;
  // With three columns the row {5, 0, 9} is complete, and the trailing blank of 12 is not counted.
  EXPECT_EQ(to_command(2, false, true), 3);
  EXPECT_EQ(entries(), (std::vector<int32_t>{5, 0, 9}));
  // Command 0 and a command outside the table.
  game().temp_count = 7;
  // The planted count of 7 must fall to 0 even though there is nothing to list; otherwise the old
  // entries would still appear valid.
  EXPECT_EQ(to_command(0, false, true), 0);
  EXPECT_EQ(game().temp_count, 0);
  EXPECT_EQ(to_command(300, false, true), 0);

  // Items: taken ones in bag order; a later magic category without magic
  // drops them again.
  game().item_list[0][0] = 60;
  game().item_list[0][1] = 61;
  game().item_list[0][2] = 62;
  game().item_count[0][60] = 1;
  game().item_count[0][61] = 2;
  game().item_count[0][62] = 0;
  for (int id : {60, 61, 62}) game().items[id].use_flags = 4;
  game().items[60].kind = 24;
  game().items[61].kind = 3;  // kind outside 0 and 24+
  game().items[62].kind = 0;  // none left
  // Command flag 0x100 matches the items' use flag 4, and bit 0 of the category mask is what lists
  // the items here.
  command_[3].command_flags = 0x100;
  command_[3].magic_category = 1;
  EXPECT_EQ(to_command(3, false, true), 1);
  EXPECT_EQ(entries(), (std::vector<int32_t>{60}));
  command_[3].magic_category = 1 | 1u << 4;
  EXPECT_EQ(to_command(3, false, true), 0);
}

TEST_F(TempListTest, MagicListAndItsSelectableBits) {
  // Magic must be learned to show its id and marked in use_magic to be selectable, so both kinds
  // of mark are set for 5 and 9.
  member().use_magic[0] = 1 << 5;
  member().use_magic[1] = 1 << 1;
  member().mp = 10;
  magic_[5].use_flags = 1, magic_[5].mp_cost = 5;
  magic_[9].use_flags = 1, magic_[9].mp_cost = 20;
  // Planted past the end of the new list: unlike MakeList, this builder also zeroes the entry
  // values.
  game().temp_entries[100] = 77;
  game().temp_cursor_copy2 = 5;
  EXPECT_EQ(static_cast<int32_t>(on_member(GameClass_MakeList_Mgc, {2, 0})), 4);
  EXPECT_EQ(entries(), (std::vector<int32_t>{5, 0, 9, 0}));
  EXPECT_EQ(game().temp_entries[100], 0);
  EXPECT_EQ(game().temp_cursor_copy2, 0);
  // temp_kind ends up as the number of columns, 2 here and 3 once the command has flag 4.
  EXPECT_EQ(game().temp_kind, 2);
  EXPECT_EQ(game().temp_icons[0], 110);
  // Cell 3 is the blank of magic 12, and it gets the icon as well.
  EXPECT_EQ(game().temp_icons[3], 110);
  // With 10 MP, magic 5 (cost 5) passes and magic 9 (cost 20) fails. Cell 0 holds magic 5, so only
  // bit 0 is set.
  EXPECT_EQ(game().temp_select_bits[0], 0b0001u);  // 9 costs too much

  // Each row changes what can block magic 5. Condition bit 3 blocks it outright, while condition
  // bit 5 lets it through if condition_mask has the same bit: 0x20 passes, 0x10 does not. Effect 7
  // is the teleport, refused here because the scene is 4.
  struct Case {
    const char* what;
    int32_t mp;
    uint32_t condition;
    uint8_t condition_byte;
    uint16_t condition_mask;
    uint16_t effect;
    bool five;
  } cases[] = {
      {"usable", 10, 0, 0, 0, 0, true},
      {"negative MP", -1, 0, 0, 0, 0, false},
      {"condition bit 3", 10, 0x08, 0, 0, 0, false},
      {"condition bit 5, magic not allowed", 10, 0x20, 1, 0x10, 0, false},
      {"condition bit 5, magic allowed", 10, 0x20, 1, 0x20, 0, true},
      {"teleport outside the field", 10, 0, 0, 0, 7, false},
  };
  for (const Case& c : cases) {
    member().mp = c.mp;
    member().condition = c.condition;
    magic_[5].condition_byte = c.condition_byte;
    magic_[5].condition_mask = c.condition_mask;
    magic_[5].value[9] = c.effect;
    game().scene = 4;
    on_member(GameClass_MakeList_Mgc, {2, 0});
    EXPECT_EQ((game().temp_select_bits[0] & 1) != 0, c.five) << c.what;
  }
  // The last case left the teleport effect on magic 5; it is removed so that the lists below start
  // from ordinary magic again.
  magic_[5].value[9] = 0;
  // Icons by category, three columns.
  command_[2].magic_category = 1u << 3 | 1u << 1;
  command_[2].command_flags = 4;
  EXPECT_EQ(static_cast<int32_t>(on_member(GameClass_MakeList_Mgc, {2, 0})), 3);
  EXPECT_EQ(game().temp_kind, 3);
  EXPECT_EQ(game().temp_icons[0], 106);
  // An item command: the count at once, no icons.
  command_[3].magic_category = 1;
  command_[3].command_flags = 0x100;
  game().item_list[0][0] = 60;
  game().item_count[0][60] = 1;
  game().items[60].use_flags = 4;
  // The previous list left 106 here, so the icon is zeroed first to show that the item path does
  // not write it.
  game().temp_icons[0] = 0;
  EXPECT_EQ(static_cast<int32_t>(on_member(GameClass_MakeList_Mgc, {3, 0})), 1);
  EXPECT_EQ(game().temp_icons[0], 0);
  EXPECT_EQ(game().temp_kind, 2);
  EXPECT_EQ(static_cast<int32_t>(on_member(GameClass_MakeList_Mgc, {0, 0})), 0);
}

// In the field scene teleport magic is listed as usable only while the
// field allows teleporting to a map of the map data index.
TEST_F(TempListTest, TeleportMagicInTheField) {
  member().use_magic[0] = 1 << 5;
  member().mp = 10;
  magic_[5].use_flags = 1;
  magic_[5].value[9] = 7;
  // The index knows maps 12 and 13 only, so the teleport target 13 is found and 14 is not. The
  // release at the end of the test pairs with this load.
  method(GameClass_InitMapDataInfo, {load(gamedata::map_index(1, 2, 2, {{{12, 10}, {13, 20}}})), 0});
  struct Case {
    uint8_t allowed;
    int32_t map;
    bool five;
  };
  for (const Case c : {Case{1, 13, true}, Case{0, 13, false}, Case{1, 14, false}}) {
    game().scene = 3;
    game().field.teleport_allowed = c.allowed;
    game().teleport[0] = c.map;
    on_member(GameClass_MakeList_Mgc, {2, 0});
    EXPECT_EQ((game().temp_select_bits[0] & 1) != 0, c.five) << int{c.allowed} << " " << c.map;
  }
  method(GameClass_ReleaseMapDataInfo);
}

TEST_F(TempListTest, AThousandMagicListSixHundredForty) {
  magic_.assign(1000, MGC_DATA{});
  for (MGC_DATA& m : magic_) m.category = 3;
  // assign replaced the table's contents and size, so the game has to be pointed at the new
  // storage before it is read.
  bind_tables();
  // The list holds 640 cells at most. Ids start at 0 and unlearned magic is included, so cell i
  // holds magic i and the last one is 639.
  EXPECT_EQ(to_command(2, true, true), 640);
  EXPECT_EQ(game().temp_entries[639], 639);
}

TEST_F(TempListTest, AbilityMarksAndPages) {
  // Ability 13 (group 4, rank 5) sits in a slot, so it covers 11 (rank 2) of its group but not 12
  // (rank 6). Group 0 does not link abilities: 15 in a slot leaves 14 unmarked, and 10 is marked
  // because it is innate.
  passive_[10].group = 0;
  passive_[11].group = 4, passive_[11].rank = 2;
  passive_[12].group = 4, passive_[12].rank = 6;
  passive_[13].group = 4, passive_[13].rank = 5;
  passive_[14].group = 0;
  passive_[15].group = 0;
  const int32_t listed[] = {10, 11, 12, 14, 0, 500};
  std::copy(std::begin(listed), std::end(listed), game().select_ability_ids);
  game().select_ability_count = 6;
  member().innate_count = 1;
  member().innate[0] = 10;
  member().slot_count = 2;
  member().slot[0] = 13;
  member().slot[1] = 15;  // group 0: covers only itself
  game().temp_select_bits[2] = 1;
  on_member(GameClass_MakeList_AbilitySetCheck, {});
  EXPECT_EQ(game().temp_select_bits[2], 0u);
  EXPECT_EQ(method(GameClass_IsAbilitySetCheck, {10}) & 0xff, 1u);
  EXPECT_EQ(method(GameClass_IsAbilitySetCheck, {11}) & 0xff, 1u);  // by 13, rank 5 above 2
  EXPECT_EQ(method(GameClass_IsAbilitySetCheck, {12}) & 0xff, 0u);
  EXPECT_EQ(method(GameClass_IsAbilitySetCheck, {14}) & 0xff, 0u);
  // Ability n is marked at bit n - 1, so 10 and 11 give bits 9 and 10. Abilities 13 and 15 are
  // held but not in the listed ids, and get no mark.
  EXPECT_EQ(game().temp_select_bits[0], (1u << 9) | (1u << 10));
  // Ability 0 tests bit 31 of the first word; far outside, nothing.
  game().temp_select_bits[0] = 1u << 31;
  EXPECT_EQ(method(GameClass_IsAbilitySetCheck, {0}) & 0xff, 1u);
  EXPECT_EQ(method(GameClass_IsAbilitySetCheck, {w(-40)}) & 0xff, 0u);
  EXPECT_EQ(method(GameClass_IsListSelect, {700}) & 0xff, 0u);

  // The expected values are twice the quotient truncated toward zero: 10 / 3 gives 3 and so 6, -7
  // / 2 gives -3 and so -6. A divisor of 0 yields 0.
  const int32_t pages[][3] = {{10, 3, 6}, {10, 0, 0}, {-7, 2, -6}, {1, 2, 0}};
  for (const auto& p : pages)
    EXPECT_EQ(static_cast<int32_t>(method(GameClass_GetListPageItemNum_01, {w(p[0]), w(p[1])})), p[2]) << p[0];
  game().temp_count = 10;
  game().temp_row_offset = 7;
  // The page would hold 6, but only 10 - 7 = 3 entries remain past the offset. The next call asks
  // for a page of 2, which fits.
  EXPECT_EQ(static_cast<int32_t>(method(GameClass_GetListPageShowNum_01, {10, 3})), 3);
  EXPECT_EQ(static_cast<int32_t>(method(GameClass_GetListPageShowNum_01, {1, 1})), 2);
}

}  // namespace

// The ability screen on the job screen's fixture: the list and its sort,
// the column's cursor over multi-slot abilities, setting and removing in
// the list with its refusals, the equipment hand-over of changed rules, the
// post-change form and the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "game/menu/ability_screen.guest.h"
#include "game/menu/job_fixture.h"
#include "game/menu/widget_sets.guest.h"

namespace {

class AbilityScreenTest : public JobScreenTest {
 protected:
  static constexpr int32_t kColumnState = 0, kListState = 1, kColumnSorted = 20, kListSorted = 21;
  static constexpr int32_t kCommands = 2;     // abilities 1 and 2, the job's commands
  static constexpr int32_t kWide = 5;         // an ability of two slots
  static constexpr int32_t kRuleChanger = 6;  // an ability that changes the equipment rules
  static constexpr int32_t kWideChanger = 8;  // two slots, and changes the rules
  static constexpr uint32_t kSort = 0x200000;

  void SetUp() override {
    JobScreenTest::SetUp();
    job_[2].slots = 4;
    job_[2].innate_ability[0] = 1;
    job_[2].innate_ability[1] = 2;
    passive_[kWide].slot_size = 2;
    passive_[kRuleChanger].rule = 1;
    passive_[kWideChanger].slot_size = 2;
    passive_[kWideChanger].rule = 1;
    for (size_t a = 0; a < passive_.size(); ++a) {
      passive_[a].help = text("D" + std::to_string(a));
      passive_[a].menu_order = static_cast<uint8_t>(20 - a);  // sort 1 reverses the ids
    }
    MEMBER_STATUS& m = member(kMember);
    for (int a = 3; a <= 9; ++a) m.learn_ability[a >> 3] |= static_cast<uint8_t>(1u << (a & 7));
    call(GameClass_SetJobStatus, {game(), member_addr(), 1});
    menu().ability_sort_mode = 0;
  }
  void open_abilities(uint32_t flags = 0) {
    menu().current_member = 0;
    open_active(kMenuAbility);
    gc()->menu_result_flags = flags;
  }
  int32_t ability_step(uint32_t trigger = 0, uint32_t repeat = 0, int32_t release = 0) {
    return direct(MenuClass_AbilityFunc, trigger, repeat, 0, release);
  }
  std::vector<int32_t> slots() {
    const MEMBER_STATUS& m = member(kMember);
    return std::vector<int32_t>(m.slot, m.slot + 4);
  }
  std::vector<int32_t> list() {
    return std::vector<int32_t>(gc()->select_ability_ids, gc()->select_ability_ids + gc()->select_ability_count);
  }
  // The list row of ability a.
  int32_t row_of(int32_t a) {
    const std::vector<int32_t> l = list();
    for (size_t i = 0; i < l.size(); ++i)
      if (l[i] == a) return static_cast<int32_t>(i) + 1;
    return -1;
  }
  std::array<int32_t, 2> hand_flags_{};
  void set(int32_t slot, int32_t a) { call(GameClass_SetMemberSlotAbility, {game(), member_addr(), w(slot), w(a)}); }
};

// The set-up's list: the learned abilities, the remove row before them, the
// view at its top, the member's rule bits kept; the cursor on the first
// slot.
TEST_F(AbilityScreenTest, TheListAtEntry) {
  set(0, kRuleChanger);
  call(GameClass_SetMemberEquipStatus_member, {game(), member_addr()});
  gc()->menu_result_flags = 3;
  menu().current_member = 0;
  open_active(kMenuAbility);
  EXPECT_EQ(list(), (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(menu().scroll_rows, 8);
  EXPECT_EQ(menu().sub_cursor, 0);
  EXPECT_EQ(menu().scroll_pos, 0);
  EXPECT_EQ(menu().ability_equip_flag, 1);
  EXPECT_EQ(gc()->menu_result_flags & 2, 0u) << "the hand-over bit is cleared";
  EXPECT_EQ(menu().ability_cursor, kCommands);
  EXPECT_EQ(menu().sub_state, kColumnState);
}

// The cursor of the list: the keys of the axis, the -1 key first, clamped
// or wrapped.
TEST_F(AbilityScreenTest, MenuKeySelect) {
  struct Case {
    int32_t cur, vertical, count;
    bool wrap;
    uint32_t repeat;
    int32_t want;
  };
  const Case cases[] = {
      {3, 1, 8, false, kUp, 2},         {3, 1, 8, false, kDown, 4}, {0, 1, 8, false, kUp, 0},
      {0, 1, 8, true, kUp, 7},          {7, 1, 8, false, kDown, 7}, {7, 1, 8, true, kDown, 0},
      {3, 1, 8, false, kUp | kDown, 2}, {3, 0, 8, false, kLeft, 2}, {3, 0, 8, false, kRight, 4},
      {3, 0, 8, false, kUp, 3},         {3, 1, 8, false, kLeft, 3}, {5, 1, 3, false, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cur << " " << c.vertical << " " << c.count << " " << c.repeat);
    keys(0, c.repeat);
    EXPECT_EQ(
        static_cast<int32_t>(on_menu(MenuClass_MenuKeySelect, {w(c.cur), w(c.vertical), w(c.count), c.wrap ? 1u : 0u})),
        c.want);
  }
}

// The column in the post-change form (no member machinery): up and down
// skip a multi-slot ability's further slots and do not wrap; a release on
// a row moves there; confirm on a slot opens the list, on a command row it
// is refused.
TEST_F(AbilityScreenTest, TheColumn) {
  struct Case {
    const char* what;
    int32_t cursor;
    uint32_t trigger, repeat;
    int32_t release;
    int32_t sound, cursor_after, state;
  };
  // Slots: a two-slot ability in 0-1, empty 2 and 3; rows 0-1 the commands.
  const Case cases[] = {
      {"down from the last command onto the wide ability", 1, 0, kDown, 0, 1, 2, kColumnState},
      {"down over the wide ability's second slot", 2, 0, kDown, 0, 1, 4, kColumnState},
      {"up from the slot below lands on its head", 4, 0, kUp, 0, 1, 2, kColumnState},
      {"up from the first command stays", 0, 0, kUp, 0, 0, 0, kColumnState},
      {"down from the last slot stays", 5, 0, kDown, 0, 0, 5, kColumnState},
      {"a release on a row", 0, 0, 0, 10005, 1, 5, kColumnState},
      {"a release on a continuation slot", 2, 0, 0, 10003, 1, 4, kColumnState},
      {"confirm on a slot", 2, kConfirm, 0, 0, 1, 2, kListState},
      {"the cursor's row released confirms", 4, 0, 0, 10004, 1, 4, kListState},
      {"confirm on a command", 1, kConfirm, 0, 0, 3, 1, kColumnState},
  };
  set(0, kWide);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_abilities(1);
    ASSERT_EQ(slots(), (std::vector<int32_t>{kWide, -1, 0, 0}));
    menu().ability_cursor = c.cursor;
    EXPECT_EQ(ability_step(c.trigger, c.repeat, c.release), c.sound);
    EXPECT_EQ(menu().ability_cursor, c.cursor_after);
    EXPECT_EQ(menu().sub_state, c.state);
    EXPECT_EQ(gc()->reserve_soft[0], 18);
    EXPECT_EQ(gc()->reserve_soft[1], 14);
    on_menu(MenuClass_MenuEnd);
  }
}

// The list: a set, a removal, the two-slot ability that fits only one slot
// higher, and the refusals (an ability the member has, an empty slot, a
// continuation slot); a row released moves the list cursor, the same row
// again confirms.
TEST_F(AbilityScreenTest, SettingAndRemoving) {
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> before;  // (slot, ability)
    int32_t slot;
    int32_t ability;  // 0 the remove row
    int32_t sound, state, cursor_slot;
    std::vector<int32_t> after;
  };
  const Case cases[] = {
      {"set into an empty slot", {}, 1, 3, 1, kColumnState, 1, {0, 3, 0, 0}},
      {"replace", {{1, 4}}, 1, 3, 1, kColumnState, 1, {0, 3, 0, 0}},
      {"a two-slot ability from slot 2", {}, 2, kWide, 1, kColumnState, 2, {0, 0, kWide, -1}},
      {"a two-slot ability at the last slot goes one higher", {}, 3, kWide, 1, kColumnState, 2, {0, 0, kWide, -1}},
      {"an ability the member has", {{0, 3}}, 1, 3, 3, kListState, 1, {3, 0, 0, 0}},
      {"remove", {{2, 4}}, 2, 0, 1, kColumnState, 2, {0, 0, 0, 0}},
      {"remove from an empty slot", {}, 2, 0, 3, kListState, 2, {0, 0, 0, 0}},
      {"remove a two-slot ability", {{0, kWide}}, 0, 0, 1, kColumnState, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int s = 0; s < 4; ++s) member(kMember).slot[s] = 0;
    for (const auto& [s, a] : c.before) set(s, a);
    open_abilities(1);
    menu().sub_state = kListState;
    menu().ability_cursor = kCommands + c.slot;
    const int32_t row = c.ability == 0 ? 0 : row_of(c.ability);
    ASSERT_GE(row, 0);
    menu().sub_cursor = row;
    EXPECT_EQ(ability_step(kConfirm), c.sound);
    EXPECT_EQ(menu().sub_state, c.state);
    EXPECT_EQ(menu().ability_cursor, kCommands + c.cursor_slot);
    EXPECT_EQ(slots(), c.after);
    on_menu(MenuClass_MenuEnd);
  }
  // A release on another row moves the list cursor; on the same row it
  // confirms.
  for (int s = 0; s < 4; ++s) member(kMember).slot[s] = 0;
  open_abilities(1);
  menu().sub_state = kListState;
  menu().ability_cursor = kCommands;
  const int32_t row = row_of(4);
  EXPECT_EQ(ability_step(0, 0, 20000 + row), 1);
  EXPECT_EQ(menu().sub_cursor, row);
  EXPECT_EQ(slots(), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(ability_step(0, 0, 20000 + row), 1);
  EXPECT_EQ(slots(), (std::vector<int32_t>{4, 0, 0, 0}));
  EXPECT_EQ(menu().sub_state, kColumnState);
}

// An ability that changes the equipment rules needs a bag that takes the
// member's equipment back, whether it goes in, goes out or is overwritten;
// a refusal is sound 3 and the notice as stored, the list kept.
TEST_F(AbilityScreenTest, RuleChangesNeedRoomInTheBag) {
  constexpr int32_t kBlade = 51;
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> before;
    int32_t slot, ability;
    bool full;
    bool refused;
  };
  const Case cases[] = {
      {"set a rule changer", {}, 1, kRuleChanger, true, true},
      {"set a rule changer, room in the bag", {}, 1, kRuleChanger, false, false},
      {"overwrite a rule changer", {{1, kRuleChanger}}, 1, 3, true, true},
      {"a wide ability over a rule changer's slot", {{2, kRuleChanger}}, 1, kWide, true, true},
      {"remove a rule changer", {{1, kRuleChanger}}, 1, 0, true, true},
      {"an ordinary ability, full bag", {}, 1, 3, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int s = 0; s < 4; ++s) member(kMember).slot[s] = 0;
    for (const auto& [s, a] : c.before) set(s, a);
    member(kMember).equip[0] = kBlade;
    equipment(kBlade, c.full ? 99 : 0);
    open_abilities(1);
    menu().sub_state = kListState;
    menu().ability_cursor = kCommands + c.slot;
    menu().sub_cursor = c.ability == 0 ? 0 : row_of(c.ability);
    const std::vector<int32_t> before = slots();
    EXPECT_EQ(ability_step(kConfirm), c.refused ? 3 : 1);
    EXPECT_EQ(menu().sub_state, c.refused ? kListState : kColumnState);
    EXPECT_EQ(dialog_text(), c.refused ? "m50 <stored>" : "");
    if (c.refused) {
      EXPECT_EQ(slots(), before);
    }
    EXPECT_EQ(member(kMember).equip[0], kBlade) << "the screen itself takes nothing off";
    if (gc()->dialog_message != 0) call(GameClass_CloseDialog, {game()});
    on_menu(MenuClass_MenuEnd);
  }
}

// A sort from the column or the list: the next order, the list cursor and
// view at the top, its name shown until a key; the next key then acts in
// the state sorted from.
TEST_F(AbilityScreenTest, ASortShowsItsOrderUntilTheNextInput) {
  open_abilities(1);
  menu().sub_state = kListState;
  menu().sub_cursor = 3;
  menu().scroll_pos = 40;
  EXPECT_EQ(ability_step(kSort), 1);
  EXPECT_EQ(menu().ability_sort_mode, 1);
  EXPECT_EQ(menu().sub_state, kListSorted);
  EXPECT_EQ(menu().sub_cursor, 0);
  EXPECT_EQ(menu().scroll_pos, 0);
  EXPECT_EQ(list(), (std::vector<int32_t>{9, 8, 7, 6, 5, 4, 3})) << "by menu order";
  EXPECT_EQ(ability_step(), 0);
  EXPECT_EQ(menu().sub_state, kListSorted) << "no input: the name stays";
  EXPECT_EQ(ability_step(kDown, kDown), 1);
  EXPECT_EQ(menu().sub_state, kListState);
  EXPECT_EQ(menu().sub_cursor, 1);
  // From the column: three sorts come back to order 0.
  menu().sub_state = kColumnState;
  EXPECT_EQ(ability_step(0, 0, 394), 1);
  EXPECT_EQ(menu().sub_state, kColumnSorted);
  EXPECT_EQ(menu().ability_sort_mode, 2);
  EXPECT_EQ(ability_step(kSort), 1);
  EXPECT_EQ(menu().ability_sort_mode, 0);
  EXPECT_EQ(menu().sub_state, kColumnSorted);
  EXPECT_EQ(ability_step(kDown, kDown), 1);
  EXPECT_EQ(menu().sub_state, kColumnState);
}

// The post-change form's back: everything off and the equipment screen
// with its optimum asked for; a full bag refuses with the notice.
TEST_F(AbilityScreenTest, BackAfterAJobChange) {
  constexpr int32_t kBlade = 51;
  for (const auto& [flags, full] : {std::pair{1u, false}, std::pair{1u, true}, std::pair{2u, false}}) {
    SCOPED_TRACE(testing::Message() << "flags " << flags << (full ? ", full bag" : ""));
    member(kMember).equip[0] = kBlade;
    equipment(kBlade, full ? 99 : 0);
    open_abilities(flags);
    EXPECT_EQ(ability_step(kCancel), full ? 3 : 1);
    EXPECT_EQ(menu().next_mode, full ? kMenuAbility : kMenuEquip);
    EXPECT_EQ(menu().next_sub_state, full ? -1 : 3);
    EXPECT_EQ(gc()->menu_result_flags & 2, full ? 0u : 2u);
    EXPECT_EQ(member(kMember).equip[0], full ? kBlade : 0);
    EXPECT_EQ(dialog_text(), full ? "m50 <stored>" : "");
    if (gc()->dialog_message != 0) call(GameClass_CloseDialog, {game()});
    on_menu(MenuClass_MenuEnd);
  }
}

// Back in the ordinary form of a party of one: the main menu, or, after the
// rules changed, the optimum and the equipment screen; with a full bag the
// optimum's notice and the screen kept.
TEST_F(AbilityScreenTest, BackAfterTheRulesChanged) {
  constexpr int32_t kBlade = 51;
  struct Case {
    const char* what;
    bool changed, full;
    int32_t next_mode;
    const char* notice;
  };
  const Case cases[] = {
      {"rules unchanged", false, false, kMenuMain, ""},
      {"rules changed", true, false, kMenuEquip, "m47"},
      {"rules changed, full bag", true, true, kMenuAbility, "m50 <stored>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int s = 0; s < 4; ++s) member(kMember).slot[s] = 0;
    call(GameClass_SetMemberEquipStatus_member, {game(), member_addr()});
    member(kMember).equip[0] = kBlade;
    equipment(kBlade, c.full ? 99 : 0);
    open_abilities(0);
    if (c.changed) {
      set(1, kRuleChanger);
      call(GameClass_SetMemberEquipStatus_member, {game(), member_addr()});
    }
    hooks().clear();
    guest_hook_switch_set(kHookSwitchCtrlUi, true);
    EXPECT_EQ(ability_step(kCancel), c.full ? 3 : 1);
    guest_hook_switch_set(kHookSwitchCtrlUi, false);
    EXPECT_EQ(menu().next_mode, c.next_mode);
    EXPECT_EQ(dialog_text(), c.notice);
    EXPECT_EQ(member(kMember).equip[0], c.changed && !c.full ? 0 : kBlade);
    const std::vector<uint64_t> seen = sites();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0x3fdd6cu), c.changed ? 0 : 1);
    if (gc()->dialog_message != 0) call(GameClass_CloseDialog, {game()});
    on_menu(MenuClass_MenuEnd);
  }
}

// Nothing runs while the dialog is open; the two extra handlers end a
// member change that waited, and ask for the main menu.
TEST_F(AbilityScreenTest, TheDialogAndTheExtraStates) {
  open_abilities(1);
  menu().ability_cursor = 2;
  gc()->dialog_open = 1;
  EXPECT_EQ(ability_step(0, kDown), 0);
  EXPECT_EQ(menu().ability_cursor, 2);
  gc()->dialog_open = 0;
  party({-1, kMember});
  menu().current_member = 0;
  menu().pending_member = 1;
  menu().sub_state = 22;
  gc()->dialog_remain = 1;
  ability_step();
  EXPECT_EQ(menu().current_member, 1);
  EXPECT_EQ(menu().ability_cursor, kCommands);
  EXPECT_EQ(menu().sub_state, kColumnState);
  EXPECT_EQ(gc()->dialog_remain, 0);
  menu().sub_state = 23;
  hooks().clear();
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  ability_step();
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  EXPECT_EQ(menu().next_mode, kMenuMain);
  const std::vector<uint64_t> seen = sites();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 0x3fd7e4u), 1);
}

// The counts of a save are used within the arrays' six entries.
TEST_F(AbilityScreenTest, CountsOutsideTheArrays) {
  open_abilities(1);
  member(kMember).innate_count = 30000;
  member(kMember).slot_count = 30000;
  for (int s = 0; s < 6; ++s) member(kMember).slot[s] = 0;
  menu().ability_cursor = 11;
  EXPECT_EQ(ability_step(0, kDown), 0);
  EXPECT_EQ(menu().ability_cursor, 11);
  EXPECT_EQ(ability_step(kConfirm), 1);
  EXPECT_EQ(menu().sub_state, kListState);
  menu().sub_cursor = row_of(3);
  // The bytes after the six slots, which no slot write may reach.
  const auto tail = [this] {
    const uint8_t* m = reinterpret_cast<const uint8_t*>(&member(kMember));
    return std::vector<uint8_t>(m + offsetof(MEMBER_STATUS, command_count), m + sizeof(MEMBER_STATUS));
  };
  const std::vector<uint8_t> before = tail();
  EXPECT_EQ(ability_step(kConfirm), 1);
  EXPECT_EQ(member(kMember).slot[5], 3);
  EXPECT_EQ(tail(), before);
}

// The job change handed over as the game runs it, step by step through the
// menu: the tabs, the grid, the preview and its confirmation (everything
// off into the bag), the ability screen's set-up (the change, its flag, the
// list's pictures released, notice 43 as stored), the post-change form
// (member keys dead), back (the equipment screen with its optimum asked
// for), and the equipment screen's set-up (the optimum put on, notice 46).
TEST_F(AbilityScreenTest, TheJobChangeHandOver) {
  constexpr int32_t kBlade = 51, kHelmet = 55;
  constexpr uint32_t kNext = 0x208;
  static constexpr std::array<uint8_t, 23> kRules = {71, 71, 71, 71,  71,  71,  71,  71,  71,  71,  71, 71,
                                                     71, 71, 0,  148, 109, 112, 112, 112, 170, 170, 170};
  image().write(0x319ee7, kRules);
  image().write(0x45cbb0, guest_addr(hand_flags_.data()));
  image().write(0x6fc00, std::array<int32_t, 4>{7, 8, 9, 10});
  for (JOB_DATA& j : job_) j.equip_kinds = 0x7fffff;
  equipment(kBlade, 0);
  equipment(kHelmet, 0);
  gc()->items[kHelmet].kind = 17;
  gc()->items[kBlade].power[0] = 30;
  gc()->items[kHelmet].power[0] = 5;
  party({kMember, 6});
  member(6).job_flags = 1;
  MEMBER_STATUS& m = member(kMember);
  m.equip[0] = kBlade;
  m.equip[2] = kHelmet;
  rebuild();
  menu().current_member = 0;
  open_active(kMenuJob);
  ASSERT_EQ(job_list(), (std::vector<int32_t>{1, 2, 3}));
  menu_step(kConfirm);
  ASSERT_EQ(menu().sub_state, kListState) << "the grid";
  menu().job_cursor = 2;
  menu_step(kConfirm);
  ASSERT_EQ(menu().sub_state, 2) << "the preview";
  EXPECT_EQ(m.equip[0], kBlade);
  EXPECT_EQ(gc()->item_count[0][kBlade], 0);
  menu_step(kConfirm);
  EXPECT_EQ(sound_requested(), 1);
  EXPECT_EQ(menu().next_mode, kMenuAbility);
  EXPECT_EQ(menu().next_sub_state, 2);
  EXPECT_EQ(m.equip[0], 0);
  EXPECT_EQ(m.equip[2], 0);
  EXPECT_EQ(gc()->item_count[0][kBlade], 1);
  EXPECT_EQ(gc()->item_count[0][kHelmet], 1);
  EXPECT_EQ(m.job, 2) << "the change waits for the set-up";
  // The ability screen's set-up changes the job.
  menu_step();
  EXPECT_EQ(menu().mode, kMenuAbility);
  EXPECT_EQ(m.job, 3);
  EXPECT_EQ(gc()->menu_result_flags & 1, 1u);
  EXPECT_EQ(dialog_text(), "m43 <stored>");
  for (int k = 8; k < 22; ++k) EXPECT_EQ(menu().member_model_key[k], -1) << k;
  EXPECT_EQ(menu().sub_state, kColumnState);
  EXPECT_EQ(menu().next_sub_state, -1);
  gc()->dialog_open = 0;
  // The post-change form: no member change.
  menu_step(0, kNext);
  EXPECT_EQ(menu().current_member, 0);
  EXPECT_EQ(gc()->reserve_soft[1], 14);
  // Back: the equipment screen with its optimum.
  menu_step(kCancel);
  EXPECT_EQ(sound_requested(), 1);
  EXPECT_EQ(menu().next_mode, kMenuEquip);
  EXPECT_EQ(menu().next_sub_state, 3);
  EXPECT_EQ(gc()->menu_result_flags & 2, 2u);
  EXPECT_EQ(m.equip[0], 0);
  menu_step();
  EXPECT_EQ(menu().mode, kMenuEquip);
  EXPECT_EQ(gc()->menu_result_flags & 2, 2u);
  EXPECT_EQ(dialog_text(), "m46");
  EXPECT_EQ(m.equip[0], kBlade);
  EXPECT_EQ(m.equip[2], kHelmet);
  EXPECT_EQ(gc()->item_count[0][kBlade], 0);
  EXPECT_EQ(gc()->item_count[0][kHelmet], 0);
}

// The drawing's hook points and the list: the entry and return points, one
// row window per list row at the list window's left (x2), none without the
// job-progress flag and slots; the member window at the slide's offset.
TEST_F(AbilityScreenTest, TheDrawing) {
  struct Case {
    const char* what;
    uint32_t flags;
    int16_t slots;
    int rows;
  };
  const Case cases[] = {
      {"flag and slots", 1, 4, 5},
      {"slots alone", 0, 4, 5},
      {"the flag alone", 1, 0, 5},
      {"neither: message 44 in the list's place", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_abilities(1);
    member(kMember).job_flags = c.flags;
    member(kMember).slot_count = c.slots;
    menu().slide_offset = 12;
    const std::vector<LayoutSeen> l = layouts([this] { on_menu(MenuClass_DrawAbility, {self()}); });
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0].id, 134);
    EXPECT_EQ(l[0].x, 12);
    EXPECT_EQ(count(0x40b7c4), 1);
    EXPECT_EQ(count(0x40c078), 1);
    EXPECT_EQ(count(0x40bb5c), c.rows);
    if (c.rows > 0) {
      const MenuHookSeen* h = seen(0x40bb5c);
      EXPECT_EQ(static_cast<int32_t>(h->x[2]), menu_distinct_rect(135).x + 2);
      EXPECT_EQ(static_cast<int32_t>(h->x[4]), 248);
    }
    on_menu(MenuClass_MenuEnd);
  }
}

// A member change in the ordinary form: the next key shows the next member
// with its own list and the cursor on its first slot; after the rules
// changed, the optimum and the equipment screen come first and the member
// stays, the chosen one kept waiting.
TEST_F(AbilityScreenTest, MemberChanges) {
  constexpr uint32_t kNext = 0x208;
  party({kMember, 6});
  MEMBER_STATUS& other = member(6);
  other.job = 2;
  other.job_flags = 1;
  other.learn_ability[0] = static_cast<uint8_t>(1u << 3);
  call(GameClass_SetJobStatus, {game(), member_addr(6), 1});
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed);
    for (int s = 0; s < 4; ++s) member(kMember).slot[s] = 0;
    call(GameClass_SetMemberEquipStatus_member, {game(), member_addr()});
    open_abilities(0);
    menu().ability_cursor = 0;
    menu().sub_cursor = 3;
    if (changed) {
      set(1, kRuleChanger);
      call(GameClass_SetMemberEquipStatus_member, {game(), member_addr()});
    }
    EXPECT_EQ(ability_step(0, kNext), 1);
    EXPECT_EQ(menu().pending_member, 1);
    EXPECT_EQ(menu().current_member, changed ? 0 : 1);
    EXPECT_EQ(menu().next_mode, changed ? kMenuEquip : kMenuAbility);
    if (!changed) {
      EXPECT_EQ(list(), (std::vector<int32_t>{3}));
      EXPECT_EQ(menu().sub_cursor, 0);
      EXPECT_EQ(menu().ability_cursor, kCommands);
    } else {
      EXPECT_EQ(dialog_text(), "m47");
    }
    if (gc()->dialog_message != 0) call(GameClass_CloseDialog, {game()});
    on_menu(MenuClass_MenuEnd);
  }
}

// The list follows its cursor: down past the last visible row scrolls it
// into view at the bottom, up above the first to the top; a cursor on the
// first visible row counts as inside (so a view lower than a row shows the
// row's lower part).
TEST_F(AbilityScreenTest, TheListScrollsToItsCursor) {
  open_abilities(1);
  menu().sub_state = kListState;
  call(MenuClass_ResetWidget, {menu_addr(), 1, 1});
  const int32_t h = menu().scroll_row_height;
  ASSERT_GT(h, 1);
  struct Case {
    const char* what;
    int32_t from;
    uint32_t repeat;
    int32_t height, pos, want;
  };
  const Case cases[] = {
      {"down past the view", 2, kDown, 3 * h, 0, h},
      {"down within the view", 1, kDown, 3 * h, 0, 0},
      {"up above the view", 3, kUp, 3 * h, 3 * h, 2 * h},
      {"on the first visible row of a low view", 1, kDown, h / 2, 2 * h, 3 * h - h / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    menu().sub_cursor = c.from;
    menu().scroll_height = c.height;
    menu().scroll_pos = c.pos;
    EXPECT_EQ(ability_step(0, c.repeat), 1);
    EXPECT_EQ(menu().sub_cursor, c.from + (c.repeat == kDown ? 1 : -1));
    EXPECT_EQ(menu().scroll_pos, c.want);
  }
}

}  // namespace

namespace {

// The drawn texts of the screen: the help box (entry 136) at font size 14,
// the list area (entry 135).
class AbilityTextTest : public AbilityScreenTest {
 protected:
  static constexpr int32_t kNoSize = 7;  // an ability that shows no slot size

  void SetUp() override {
    AbilityScreenTest::SetUp();
    use_latin_face();
    passive_[kNoSize].attr = 2;
  }
  Frame draw_ability() {
    return synced([this] { on_menu(MenuClass_DrawAbility, {self()}); });
  }
  // The help of ability a: its description at the box's (x + 8, y + 8),
  // before it the size label and the size text unless it shows no size.
  Frame help(int32_t a) {
    const MenuLayoutRect r = menu_distinct_rect(136);
    const PASSIVEABILITY_DATA& p = passive_[a];
    const std::string size = "m" + std::to_string(230 + p.slot_size % 10);
    return synced([&] {
      set_size(14);
      colour(kWhite);
      if ((p.attr & 2) == 0) {
        draw_text("m114", r.x + r.w - 52, r.y + r.h - 20, 12);
        draw_text(size.c_str(), r.x + r.w - 28, r.y + r.h - 20, 9);
      }
      call(GameClass_DrawStringMultiLine_graphics, {game(), p.help, w(r.x + 8), w(r.y + 8), 9, w(r.w - 16)});
      set_size(16);
    });
  }
  // The size label alone, as the help of any sized ability draws it.
  Frame size_label() {
    const MenuLayoutRect r = menu_distinct_rect(136);
    return synced([&] {
      set_size(14);
      colour(kWhite);
      draw_text("m114", r.x + r.w - 52, r.y + r.h - 20, 12);
      set_size(16);
    });
  }
  // The sort order's name at the box's (x + 8, y + h / 2).
  Frame sort_name(int32_t mode) {
    const MenuLayoutRect r = menu_distinct_rect(136);
    const std::string name = "m" + std::to_string(70 + mode);
    return synced([&] {
      set_size(14);
      colour(kWhite);
      draw_text(name.c_str(), r.x + 8, r.y + r.h / 2, 17);
      set_size(16);
    });
  }
  // No ability's help in the frame, nor the size label.
  void expect_no_help(const Frame& f) {
    EXPECT_FALSE(contains(f, size_label()));
    for (int32_t a = 1; a <= 9; ++a) {
      const MenuLayoutRect r = menu_distinct_rect(136);
      const Frame d = synced([&] {
        set_size(14);
        colour(kWhite);
        call(GameClass_DrawStringMultiLine_graphics,
             {game(), passive_[a].help, w(r.x + 8), w(r.y + 8), 9, w(r.w - 16)});
        set_size(16);
      });
      EXPECT_FALSE(contains(f, d)) << "the help of " << a;
    }
  }
};

// The help box: in the column a command's or a slot's ability, in the list
// the row's ability; its description with the size label and its size
// text (message 230 + slots), the description alone for an ability that
// shows no size; nothing for an empty slot or the remove row.
TEST_F(AbilityTextTest, TheHelp) {
  struct Case {
    const char* what;
    int32_t state, cursor, row_of;  // row_of: the list row of that ability, or -1 for the remove row
    int32_t ability;                // 0: no help
  };
  const Case cases[] = {
      {"a command", kColumnState, 1, 0, 2},
      {"a two-slot ability in a slot", kColumnState, kCommands, 0, kWide},
      {"an empty slot", kColumnState, kCommands + 3, 0, 0},
      {"a list row", kListState, 0, 4, 4},
      {"a list row of an ability without its size", kListState, 0, kNoSize, kNoSize},
      {"the remove row", kListState, 0, -1, 0},
  };
  set(0, kWide);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_abilities(1);
    menu().sub_state = c.state;
    menu().ability_cursor = c.cursor;
    if (c.state == kListState) menu().sub_cursor = c.row_of < 0 ? 0 : row_of(c.row_of);
    ASSERT_GE(menu().sub_cursor, 0);
    const Frame f = draw_ability();
    if (c.ability == 0) {
      expect_no_help(f);
    } else {
      EXPECT_TRUE(contains(f, help(c.ability)));
      EXPECT_EQ(contains(f, size_label()), c.ability != kNoSize);
      EXPECT_FALSE(contains(f, help(c.ability == 4 ? 3 : 4))) << "another ability's help";
    }
    on_menu(MenuClass_MenuEnd);
  }
}

// A sort shows the order's name in place of the help until the next input;
// then the help of the cursor's row.
TEST_F(AbilityTextTest, TheSortOrdersName) {
  open_abilities(1);
  menu().sub_state = kListState;
  menu().sub_cursor = 2;
  ASSERT_EQ(ability_step(kSort), 1);
  ASSERT_EQ(menu().ability_sort_mode, 1);
  Frame f = draw_ability();
  EXPECT_TRUE(contains(f, sort_name(1)));
  EXPECT_FALSE(contains(f, sort_name(0)));
  expect_no_help(f);
  ability_step();
  EXPECT_TRUE(contains(draw_ability(), sort_name(1))) << "no input: the name stays";
  ASSERT_EQ(ability_step(kDown, kDown), 1);
  f = draw_ability();
  EXPECT_FALSE(contains(f, sort_name(1)));
  EXPECT_TRUE(contains(f, help(list()[0])));
  // From the column: the next order's name.
  menu().sub_state = kColumnState;
  ASSERT_EQ(ability_step(kSort), 1);
  EXPECT_TRUE(contains(draw_ability(), sort_name(2)));
  on_menu(MenuClass_MenuEnd);
}

// The list area: message 44 at the middle of entry 135 only for a member
// with neither the job-progress flag nor slots.
TEST_F(AbilityTextTest, NoFlagAndNoSlots) {
  const MenuLayoutRect r = menu_distinct_rect(135);
  const Frame notice = synced([&] {
    colour(kWhite);
    call(GameClass_DrawStringMultiLine_graphics, {game(), text("m44"), w(r.x + r.w / 2), w(r.y + r.h / 2), 18, w(-1)});
  });
  for (const auto& [flags, slots, shown] :
       {std::tuple{1u, 4, false}, std::tuple{0u, 4, false}, std::tuple{1u, 0, false}, std::tuple{0u, 0, true}}) {
    SCOPED_TRACE(testing::Message() << "flags " << flags << ", slots " << slots);
    open_abilities(1);
    member(kMember).job_flags = flags;
    member(kMember).slot_count = static_cast<int16_t>(slots);
    EXPECT_EQ(contains(draw_ability(), notice), shown);
    on_menu(MenuClass_MenuEnd);
  }
}

}  // namespace

// The skill information: the strip with the battler entering a command, the
// entry under the cursor by menu mode (a magic with its cost label and
// cost, an item, the item list's equipment row, the equipment change's list
// and hand slots), the help window, each hook site moving what follows, and
// BattleDraw drawing it in place of the party windows.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/battle/battle_draw.guest.h"
#include "game/battle/battle_draw_fixture.h"
#include "game/battle/skill_info_window.guest.h"
#include "game/battle/turn_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"

namespace {

constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint64_t kHelpWindowSite = 0x387ec0, kNameSite = 0x387ef8, kHelpTextSite = 0x387f30;
constexpr int32_t kHeaderId = -2;

class SkillInfoWindowTest : public BattleDrawFixture {
 protected:
  void SetUp() override {
    BattleDrawFixture::SetUp();
    menu_widgets();
    battle().command_lists = guest_addr(lists_.data());
    party(2);
    battle().menu_open = 1;
    battle().menu_battler = act_addr(0);
    magic_.assign(8, MGC_DATA{});
    magic(3, "fire", "burns a foe", 1, 12);
    magic(4, "cure", "heals", 2, 7);
    magic(5, "free", "costs nothing", 0, 0);
    gc()->mgc_table = guest_addr(magic_.data());
    gc()->magic_count = static_cast<int32_t>(magic_.size());
    for (const auto& [id, name] : {std::pair{7, "potion"}, {9, "sword"}, {11, "shield"}, {12, "helm"}}) {
      gc()->items[id].name = text(name);
      gc()->items[id].help = text(std::string(name) + " help");
    }
    members_[0].equip[0] = 9, members_[0].equip[1] = 11, members_[0].equip[2] = 12, members_[0].equip[3] = 7;
    equip_ = {};
    ui::item(equip_addr())->id = 6;
  }

  // List k with entries of these ids, entry `selected` under the cursor.
  void list(int k, std::vector<int32_t> ids, int32_t selected, bool header = false) {
    entries_[k].assign(ids.size(), JobsMenuListItem{});
    for (size_t i = 0; i < ids.size(); ++i) entries_[k][i].user_value = ids[i];
    JobsMenuListControl& l = lists_[static_cast<size_t>(k)];
    l.items = guest_addr(entries_[k].data());
    l.item_count = static_cast<int32_t>(ids.size());
    l.selected_index = selected;
    l.header_row = header ? 1 : 0;
    l.pull_value = header ? kHeaderId : 0;
  }
  void magic(int id, const char* name, const char* help, uint8_t cost_kind, uint8_t cost) {
    MGC_DATA& m = magic_[static_cast<size_t>(id)];
    m.name = text(name);
    m.help = text(help);
    m.param2 = cost_kind;
    m.mp_cost = cost;
  }
  uint64_t equip_addr() { return guest_addr(&equip_); }
  uint64_t list_addr(int k) { return guest_addr(&lists_[static_cast<size_t>(k)]); }
  void equip_chosen(uint64_t item) { menu_widgets_[5].selected_item = item; }

  Vertices info() {
    return vertices([&] { call(BattleClass_DrawSkillInfoWindow, {bc(), self()}); });
  }
  void colour(uint32_t c) { call(GameClass_SetColor, {game(), self(), c}); }
  void str(uint64_t s, int32_t x, int32_t y, int32_t anchor) {
    call(GameClass_DrawString, {game(), self(), s, word(x), word(y), word(anchor)});
  }
  // What the window stands for: the strip (with the battler p0 and MP 30
  // when `battler`), the cost label and cost when given, the help window
  // `help_h` high with the name at x `name_x` and the help text at y
  // `help_y`.
  struct Expected {
    bool battler = true;
    uint64_t name = 0, help = 0;
    int32_t cost_label = -1;
    std::string cost{};
    int32_t help_h = 84, name_x = 28, help_y = 336;
  };
  Vertices expected(const Expected& e) {
    return reference([&] {
      call(GameClass_DrawWindow, {game(), self(), 0, 275, 640, 25, 160});
      colour(kWhite);
      if (e.battler) {
        str(text("p0"), 28, 287, 17);
        str(message(21), 226, 287, 17);
        str(text("30"), 298, 287, 20);
      }
      if (e.cost_label >= 0) {
        str(message(e.cost_label), 372, 287, 17);
        str(text(e.cost), 486, 287, 20);
      }
      call(GameClass_DrawWindow, {game(), self(), 0, 300, 640, word(e.help_h), 160});
      colour(kWhite);
      if (e.name != 0) str(e.name, word(e.name_x), 308, 9);
      if (e.help != 0) call(GameClass_DrawStringMultiLine, {game(), self(), e.help, 28, word(e.help_y), 9, word(-1)});
    });
  }

  std::array<JobsMenuListControl, 6> lists_{};
  std::array<std::vector<JobsMenuListItem>, 6> entries_;
  std::vector<MGC_DATA> magic_;
  JobsMenuEquipList equip_{};
};

// The entry under the cursor by menu mode: a magic names its cost label by
// its cost kind; an item list's equipment row shows its help alone; the
// equipment change names the list's item or the item in the shown slot.
TEST_F(SkillInfoWindowTest, EntryByMode) {
  const ITEM_DATA* items = gc()->items;
  auto second_entry = [&] {
    command_input(&battle().act[0]).count = 1;
    list(2, {4}, 0);
  };
  auto bag_list = [&] { equip_chosen(list_addr(5)); };
  // The list (none, 1 the first entry's sub-list, 5 the equipment list) with
  // its ids, the selected entry and the header row, then `set`.
  const struct {
    std::string what;
    int32_t mode;
    int list;
    std::vector<int32_t> ids;
    int32_t selected;
    bool header;
    std::function<void()> set;
    uint64_t name, help;
    int32_t cost_label;
    std::string cost{};
  } cases[] = {
      {"magic, cost kind 1", 2, 1, {5, 3, 4}, 1, false, {}, magic_[3].name, magic_[3].help, 139, "12"},
      {"magic, cost kind 2", 2, 1, {5, 3, 4}, 2, false, {}, magic_[4].name, magic_[4].help, 140, "7"},
      {"magic, cost kind 0", 2, 1, {5, 3, 4}, 0, false, {}, magic_[5].name, magic_[5].help, 139, "0"},
      {"magic list, id 0", 2, 1, {0, 3}, 0, false, {}, 0, 0, -1},
      {"magic past the table", 2, 1, {8}, 0, false, {}, 0, 0, -1},
      {"magic list, nothing selected", 2, 1, {3}, -1, false, {}, 0, 0, -1},
      {"magic list, selection past the entries", 2, 1, {3}, 1, false, {}, 0, 0, -1},
      {"the second entry's list", 2, 1, {3}, 0, false, second_entry, magic_[4].name, magic_[4].help, 140, "7"},
      {"item", 3, 1, {7, 9}, 0, false, {}, items[7].name, items[7].help, -1},
      {"the equipment row", 3, 1, {kHeaderId, kHeaderId, 7}, 0, true, {}, 0, message(487), -1},
      {"header row, an item", 3, 1, {kHeaderId, kHeaderId, 7}, 2, true, {}, items[7].name, items[7].help, -1},
      {"no header row, id -2", 3, 1, {kHeaderId, 7}, 0, false, {}, 0, 0, -1},
      {"item past the table", 3, 1, {640}, 0, false, {}, 0, 0, -1},
      {"equipment list", 4, 5, {0, 11, 12}, 2, false, bag_list, items[12].name, items[12].help, -1},
      {"equipment list, the remove entry", 5, 5, {0, 11}, 0, false, bag_list, 0, 0, -1},
      {"hand slot 1", 5, 0, {}, 0, false, [&] { equip_.selected_part = 1; }, items[11].name, items[11].help, -1},
      {"slot 2", 4, 0, {}, 0, false, [&] { equip_.selected_part = 2; }, items[12].name, items[12].help, -1},
      {"slot 3 is not named", 4, 0, {}, 0, false, [&] { equip_.selected_part = 3; }, 0, 0, -1},
      {"slot -1", 4, 0, {}, 0, false, [&] { equip_.selected_part = -1; }, 0, 0, -1},
      {"another item chosen", 4, 0, {}, 0, false, [&] { ui::item(equip_addr())->id = 8; }, 0, 0, -1},
      {"nothing chosen", 4, 0, {}, 0, false, [&] { equip_chosen(0); }, 0, 0, -1},
      {"command buttons", 1, 1, {3}, 0, false, {}, 0, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto& l : lists_) l = {};
    command_input(&battle().act[0]).count = 0;
    equip_ = {};
    ui::item(equip_addr())->id = 6;
    equip_chosen(equip_addr());
    if (c.list != 0) list(c.list, c.ids, c.selected, c.header);
    ui::item(list_addr(5))->id = 4;
    battle().menu_state = c.mode;
    if (c.set) c.set();
    EXPECT_EQ(info(), expected({.name = c.name, .help = c.help, .cost_label = c.cost_label, .cost = c.cost}));
  }
}

// The strip names the battler entering a command; without one it stays
// empty, and a battler without a member record shows its MP alone.
TEST_F(SkillInfoWindowTest, TheStrip) {
  battle().menu_state = 3;
  list(1, {7}, 0);
  const ITEM_DATA& potion = gc()->items[7];
  EXPECT_EQ(info(), expected({.name = potion.name, .help = potion.help}));
  battle().act[0].mp = 999;
  battle().act[0].member = 0;
  EXPECT_EQ(info(), reference([&] {
              call(GameClass_DrawWindow, {game(), self(), 0, 275, 640, 25, 160});
              colour(kWhite);
              str(message(21), 226, 287, 17);
              str(text("999"), 298, 287, 20);
              call(GameClass_DrawWindow, {game(), self(), 0, 300, 640, 84, 160});
              colour(kWhite);
              str(potion.name, 28, 308, 9);
              call(GameClass_DrawStringMultiLine, {game(), self(), potion.help, 28, 336, 9, word(-1)});
            }));
  battle().menu_battler = 0;
  EXPECT_EQ(info(), expected({.battler = false, .name = potion.name, .help = potion.help}));
}

// Each site hands the next call the argument the hook leaves: the help
// window's height, the name's x, the help text's y; switched off, nothing
// moves.
TEST_F(SkillInfoWindowTest, HookSites) {
  battle().menu_state = 2;
  list(1, {3}, 0);
  add_at(kHelpWindowSite, 5, -54);
  add_at(kNameSite, 3, -2028);
  add_at(kHelpTextSite, 4, -30);
  const Expected moved{.name = magic_[3].name,
                       .help = magic_[3].help,
                       .cost_label = 139,
                       .cost = "12",
                       .help_h = 30,
                       .name_x = -2000,
                       .help_y = 306};
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  clear_seen();
  EXPECT_EQ(info(), expected(moved));
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  for (const uint64_t site : {kHelpWindowSite, kNameSite, kHelpTextSite}) {
    SCOPED_TRACE(site);
    ASSERT_EQ(at(site).size(), 1u);
    EXPECT_EQ(at(site)[0].colour, kWhite) << "the colour is set before each site";
  }
  EXPECT_EQ(info(), expected({.name = magic_[3].name, .help = magic_[3].help, .cost_label = 139, .cost = "12"}));
  clear_edits();
  // Without a name or help text their sites are not reached.
  list(1, {0}, 0);
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  clear_seen();
  info();
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  EXPECT_EQ(at(kHelpWindowSite).size(), 1u);
  EXPECT_TRUE(at(kNameSite).empty());
  EXPECT_TRUE(at(kHelpTextSite).empty());
}

// BattleDraw shows the skill information in place of the party windows in
// menu modes 2 to 5 while the menu is open, between its two sites.
TEST_F(SkillInfoWindowTest, BattleDrawDrawsItInModesTwoToFive) {
  list(1, {3}, 0);
  list(5, {7}, 0);
  ui::item(list_addr(5))->id = 4;
  equip_chosen(list_addr(5));
  for (const int32_t mode : {2, 3, 4, 5}) {
    SCOPED_TRACE(mode);
    battle().menu_state = mode;
    const Vertices alone = info();
    ASSERT_FALSE(alone.empty());
    guest_hook_switch_set(kHookSwitchCtrlUi, true);
    clear_seen();
    const Vertices whole = vertices([&] { call(BattleClass_BattleDraw, {bc(), self()}); });
    guest_hook_switch_set(kHookSwitchCtrlUi, false);
    EXPECT_EQ(sites(), (std::vector<uint64_t>{0x385278, 0x38527c, 0x37ba38, 0x37ba38, 0x385580, 0x385584}));
    EXPECT_EQ(at(kHelpWindowSite).size(), 1u);
    EXPECT_EQ(whole, vertices([&] {
                call(BattleClass_DrawBtlBg, {bc(), self()});
                call(BattleClass_DrawSkillInfoWindow, {bc(), self()});
              }));
  }
  battle().menu_open = 0;
  clear_seen();
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  call(BattleClass_BattleDraw, {bc(), self()});
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  EXPECT_TRUE(at(kHelpWindowSite).empty()) << "menu closed: the party windows";
  EXPECT_EQ(at(0x387f48).size(), 1u);
}

}  // namespace

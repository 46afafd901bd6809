// The widget set of each (mode, sub-state) as ResetWidget builds it on a
// layout whose entries all differ: the widget table entry by entry and the
// list's scroll area, with the edge cases of the sets; its two flags; and
// the hook sites at its entry and exit.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/data/data_tables.h"
#include "game/core/state/member_status.h"
#include "game/core/top/game_class.h"
#include "game/menu/menu_globals.h"
#include "game/menu/widget_sets.guest.h"
#include "support/menu_fixture.h"

namespace {

using L = MenuLayoutRect;
// The rectangle the fixture's layout gives entry n. As no two entries are alike, a widget built
// from the wrong layout id shows up as a mismatch.
L lay(int n) { return menu_distinct_rect(n); }

// One expected or actual table entry. The defaulted comparison lets whole tables be compared at
// once, and the stream operator makes a mismatch readable in the test output.
struct W {
  int32_t id, x, y, w, h, param;
  bool operator==(const W&) const = default;
};
std::ostream& operator<<(std::ostream& o, const W& w) {
  return o << "{" << w.id << ", " << w.x << ", " << w.y << ", " << w.w << ", " << w.h << ", " << w.param << "}";
}
// The entry expected from a plain AddWidget: the layout's own rectangle for that id, with 3 for a
// normal button, 7 for a dimmed one and 0 for a zone.
W at(int id, int param) {
  const L r = lay(id);
  return {id, r.x, r.y, r.w, r.h, param};
}
// Rows of a list window n: zones 20000 + j under each other.
void rows(std::vector<W>& out, int window, int count, int rh, int w, int first = 0) {
  const L r = lay(window);
  for (int j = 0; j < count; ++j) out.push_back({20000 + first + j, r.x + 2, r.y + 2 + j * rh, w, rh, 8});
}
// Grid cells of a list window n: c columns of width cw.
void cells(std::vector<W>& out, int window, int count, int c, int cw, int rh) {
  const L r = lay(window);
  // Cells run left to right, then down: with three columns, cell 4 is in column 1 of row 1.
  for (int z = 0; z < count; ++z) out.push_back({20000 + z, r.x + 2 + (z % c) * cw, r.y + 2 + (z / c) * rh, cw, rh, 8});
}

// The six scroll fields that ResetWidget clears under its touch flag, gathered so that one
// comparison covers them.
struct Scroll {
  int32_t id, top, row_height, height, step, flags;
  bool operator==(const Scroll&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Scroll& s) {
  return o << "{" << s.id << ", " << s.top << ", " << s.row_height << ", " << s.height << ", " << s.step << ", "
           << s.flags << "}";
}
Scroll area(int window, int rh, int step, int flags) {
  const L r = lay(window);
  // Repeats the window's inset independently of the tested code: 2 at the top and 4 off the
  // height.
  return {window, r.y + 2, rh, r.h - 4, step, flags};
}
// Height of one row when n rows share the window. The division truncates as the tested code's
// does, so a remainder stays unused at the bottom.
int rh_of(int window, int n) { return (lay(window).h - 4) / n; }

class WidgetSetsTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    use_distinct_layout();
    // Puts a member in slot 0, which is also the current member once the menu is zeroed, so
    // member() edits the record the ability screen reads.
    party({0});
    // Four records: number 1 covers two slots, number 2 has size 0 and the others keep a zeroed
    // record. A number of 4 or more has no record, which the case with 9 uses.
    passives_.assign(4, PASSIVEABILITY_DATA{});
    passives_[1].slot_size = 2;
    passives_[2].slot_size = 0;
    gc()->passive_ability_data = guest_addr(passives_.data());
    gc()->passive_ability_count = 4;
  }
  void TearDown() override {
    // The game object outlives this test while the vector doesn't, so the address is dropped
    // before the base class cleans up.
    gc()->passive_ability_data = 0;
    MenuTest::TearDown();
  }
  MEMBER_STATUS& member() { return gc()->members[0]; }
  // Collects the used entries in table order, so the tests check the order in which widgets were
  // added as well as their values.
  std::vector<W> table() {
    std::vector<W> out;
    for (const MenuWidgetEntry& e : menu().widget)
      if (e.id != 0) out.push_back({e.id, e.x, e.y, e.w, e.h, e.param});
    return out;
  }
  Scroll scroll() {
    const MenuClass& m = menu();
    return {m.scroll_layout_id, m.scroll_top, m.scroll_row_height, m.scroll_height, m.scroll_id_step, m.scroll_flags};
  }
  // Passes the two flags in the order ResetWidget takes them, rebuild then touch.
  void reset(bool rebuild = true, bool touch = true) {
    on_menu(MenuClass_ResetWidget, {rebuild ? 1u : 0u, touch ? 1u : 0u});
  }

  std::vector<PASSIVEABILITY_DATA> passives_;
};

// One table of (mode, sub-state, game state) and the set it gets.
TEST_F(WidgetSetsTest, EachModesSet) {
  // Row heights with no rows added by the library: six rows in the item window, five in the
  // others.
  const int kItemRh = rh_of(142, 6), kMagicRh = rh_of(157, 5), kGridRh = rh_of(155, 5), kEquipRh = rh_of(163, 5);
  const int kAbilityRh = rh_of(135, 5);
  // set adjusts the zeroed state just before the reset, and want fills the expected table. Both
  // are functions because they run inside the loop, after the previous case's state has been
  // wiped.
  struct Case {
    const char* name;
    int32_t mode, sub;
    std::function<void()> set;
    std::function<void(std::vector<W>&)> want;
    Scroll scroll;
  };
  // A screen without a scroll area ends with six zeros, since reset() passes the touch flag by
  // default.
  const Scroll none{};
  // The item list's 14 cells in two columns, its buttons and the back button.
  const auto item_list = [&](std::vector<W>& w) {
    // Seven rows of two cells, one row more than the six that the height is divided by.
    cells(w, 142, 14, 2, 294, kItemRh);
    for (const W& b : {at(147, 0), at(149, 0), at(148, 3), at(390, 3)}) w.push_back(b);
  };
  const auto nothing = [] {};
  const Case cases[] = {
      {"main commands", kMenuMain, 0, nothing,
       [](std::vector<W>& w) {
         // The commands come before the two buttons; the comparison depends on that order.
         for (int k = 0; k < 10; ++k) w.push_back(at(51 + k, 0));
         w.push_back(at(391, 3));
         w.push_back(at(390, 3));
       },
       none},
      {"main member choice", kMenuMain, 1, nothing, [](std::vector<W>& w) { w = {at(391, 3), at(390, 3)}; }, none},
      {"main, other sub-state", kMenuMain, 4, nothing, [](std::vector<W>& w) { w = {at(391, 3), at(390, 3)}; }, none},
      {"job pages", kMenuJob, 0, nothing, [](std::vector<W>& w) { w = {at(69, 0), at(70, 0), at(390, 3)}; }, none},
      {"job list of 10", kMenuJob, 1, [this] { menu().job_list_count = 10; },
       [](std::vector<W>& w) {
         for (int i = 0; i < 8; ++i) w.push_back({20000 + i, 66 + 127 * (i % 4), 162 + 57 * (i / 4), 127, 57, 0});
         // The ninth job leaves the grid and starts the lower line at x 2; the tenth follows 127
         // further right.
         w.push_back({20008, 2, 276, 127, 57, 0});
         w.push_back({20009, 129, 276, 127, 57, 0});
         w.push_back(at(390, 3));
       },
       none},
      {"job list of 40 fills the table", kMenuJob, 1, [this] { menu().job_list_count = 40; },
       [](std::vector<W>& w) {
         // The loop stops at 32 entries, the table's size. No back button is expected, as it finds
         // no free entry.
         for (int i = 0; i < 32; ++i) {
           const bool grid = i < 8;
           w.push_back({20000 + i, grid ? 66 + 127 * (i % 4) : 127 * i - 1014, grid ? 162 + 57 * (i / 4) : 276, 127,
                        57, 0});
         }
       },
       none},
      {"job preview of a job above 1", kMenuJob, 2,
       [this] {
         // Job number 2 is the smallest that gets button 392; the next case uses 1 to check the
         // other side of the limit.
         menu().job_cursor = 3;
         menu().job_list[3] = 2;
       },
       [](std::vector<W>& w) { w = {at(393, 3), at(392, 3), at(390, 3)}; }, Scroll{406, lay(406).y + 2, 32, lay(406).h - 4, 1, 0}},
      {"job preview of job 1", kMenuJob, 2,
       [this] {
         menu().job_cursor = 3;
         menu().job_list[3] = 1;
       },
       [](std::vector<W>& w) { w = {at(393, 3), at(390, 3)}; }, Scroll{406, lay(406).y + 2, 32, lay(406).h - 4, 1, 0}},
      {"job preview, cursor past the list", kMenuJob, 2, [this] { menu().job_cursor = 900; },
       [](std::vector<W>& w) { w = {at(393, 3), at(390, 3)}; }, Scroll{406, lay(406).y + 2, 32, lay(406).h - 4, 1, 0}},
      {"ability of 3 commands", kMenuAbility, 0, [this] { member().innate_count = 3; },
       [](std::vector<W>& w) {
         // Three commands share 72, so each is 24 high and they start at 82, 106 and 130.
         for (int i = 0; i < 3; ++i) w.push_back({10000 + i, 116, 82 + 24 * i, 226, 24, 0});
         w.push_back(at(394, 3));
         w.push_back(at(390, 3));
       },
       none},
      {"ability: a two-slot ability in slot 0", kMenuAbility, 0,
       [this] {
         // Ability 1 covers slots 0 and 1, so the -1 in slot 1 is never looked at. The next zone
         // is slot 2 with id 10002 at 82 + 2 * 42 = 166, and no zone has id 10001.
         member().slot_count = 3;
         member().slot[0] = 1;
         member().slot[1] = -1;
         member().slot[2] = 0;
       },
       [](std::vector<W>& w) { w = {{10000, 116, 82, 226, 84, 0}, {10002, 116, 166, 226, 42, 0}, at(394, 3), at(390, 3)}; },
       area(135, kAbilityRh, 1, 0x10000)},
      {"ability: commands, slots and the list", kMenuAbility, 1,
       [this] {
         member().innate_count = 2;
         member().slot_count = 2;
         member().slot[0] = 2;  // an ability of size 0 takes one slot
         member().slot[1] = 9;  // no record: one slot
       },
       [&](std::vector<W>& w) {
         // Two commands of 72 / 2 = 36 at 82 and 118, then the slots from 158 with ids that carry
         // on at 10002.
         w = {{10000, 116, 82, 226, 36, 0}, {10001, 116, 118, 226, 36, 0}, {10002, 116, 158, 226, 42, 0},
              {10003, 116, 200, 226, 42, 0}};
         // Sub-state 1 adds the list's five rows; sub-state 0 in the other ability cases has the
         // same scroll area but no rows.
         rows(w, 135, 5, kAbilityRh, 248);
         w.push_back(at(394, 3));
         w.push_back(at(390, 3));
       },
       area(135, kAbilityRh, 1, 0x10000)},
      {"ability: the job-progress flag alone sets the scroll area", kMenuAbility, 2,
       [this] { member().job_flags = 1; },
       [](std::vector<W>& w) { w = {at(394, 3), at(390, 3)}; }, area(135, kAbilityRh, 1, 0x10000)},
      {"ability: counts of 30000 use the six entries", kMenuAbility, 0,
       [this] {
         // Both counts are cut to 6, so the commands are 72 / 6 = 12 high and the slot ids run
         // from 10006 to 10011.
         member().innate_count = 30000;
         member().slot_count = 30000;
         // Slot value 0 means no lookup and a size of 1, which gives one zone for each of the six
         // slots.
         for (int16_t& v : member().slot) v = 0;
       },
       [](std::vector<W>& w) {
         for (int i = 0; i < 6; ++i) w.push_back({10000 + i, 116, 82 + 12 * i, 226, 12, 0});
         for (int y = 0; y < 6; ++y) w.push_back({10006 + y, 116, 158 + 42 * y, 226, 42, 0});
         w.push_back(at(394, 3));
         w.push_back(at(390, 3));
       },
       area(135, kAbilityRh, 1, 0x10000)},
      {"ability of an empty slot", kMenuAbility, 0, [this] { menu().current_member = 5; },
       [](std::vector<W>& w) { w = {at(394, 3), at(390, 3)}; }, none},
      {"item list", kMenuItem, 0, nothing,
       item_list,
       area(142, kItemRh, 2, 0x10000)},
      {"item list, edge scrolling", kMenuItem, 1, nothing,
       item_list,
       area(142, kItemRh, 2, 0x30000)},
      {"item, sort shown", kMenuItem, 2, nothing, [](std::vector<W>& w) { w = {at(148, 3), at(390, 7)}; },
       area(142, kItemRh, 2, 0x10000)},
      {"item, after a sort", kMenuItem, 12, nothing, [](std::vector<W>& w) { w = {at(148, 7), at(390, 7)}; },
       area(142, kItemRh, 2, 0x10000)},
      {"item, a dialog", kMenuItem, 3, nothing, [](std::vector<W>&) {}, none},
      {"item, past the table", kMenuItem, 13, nothing, [](std::vector<W>&) {}, none},
      {"item, memory edit", kMenuItem, 6,
       [this] {
         // Rows in turn: 254 + 1 reaches 255, so just the left zone; 10 + 0 just the right; 255 +
         // 0 neither; 0 + 2 both; 100 + 0 just the right.
         gc()->memory[0] = 254;
         menu().memory_delta[0] = 1;
         gc()->memory[1] = 10;
         gc()->memory[2] = 255;
         menu().memory_delta[3] = 2;
         gc()->memory[4] = 100;
       },
       [](std::vector<W>& w) {
         // The ids show which zones exist: 20000 left of row 0, 20003 right of row 1, 20006 and
         // 20007 both of row 3, 20009 right of row 4. The tops are 50 apart from 89.
         w = {at(368, 3), at(390, 3), {20000, 408, 89, 56, 40, 2}, {20003, 544, 139, 56, 40, 2},
              {20006, 408, 239, 56, 40, 2}, {20007, 544, 239, 56, 40, 2}, {20009, 544, 289, 56, 40, 2}};
       },
       none},
      {"magic commands", kMenuMagic, 0, nothing,
       [&](std::vector<W>& w) {
         rows(w, 157, 5, kMagicRh, 196);
         w.push_back(at(390, 3));
       },
       area(157, kMagicRh, 1, 0x10000)},
      {"magic list of 3 columns", kMenuMagic, 1, [this] { gc()->temp_kind = 3; },
       [&](std::vector<W>& w) {
         // Six rows of three cells, each 588 / 3 = 196 wide.
         cells(w, 155, 18, 3, 196, kGridRh);
         w.push_back(at(390, 3));
       },
       area(155, kGridRh, 3, 0x10000)},
      {"magic list of 2 columns", kMenuMagic, 1, [this] { gc()->temp_kind = 2; },
       [&](std::vector<W>& w) {
         // Six rows of two cells, each 588 / 2 = 294 wide.
         cells(w, 155, 12, 2, 294, kGridRh);
         w.push_back(at(390, 3));
       },
       area(155, kGridRh, 2, 0x10000)},
      {"magic, past the table", kMenuMagic, 3, nothing, [](std::vector<W>&) {}, none},
      {"equipment slots", kMenuEquip, 1, nothing,
       [](std::vector<W>& w) {
         const L r = lay(162);
         for (int k = 0; k < 5; ++k) w.push_back({10000 + k, r.x + 90, r.y + 2 + 44 * k, 220, 44, 0});
         // In sub-state 1 buttons 168 and 169 have param 3; the next case expects 7 for both while
         // the candidate list is open.
         w.push_back(at(394, 3));
         w.push_back(at(168, 3));
         w.push_back(at(169, 3));
         w.push_back(at(390, 3));
       },
       area(163, kEquipRh, 1, 0x10000)},
      {"equipment candidates", kMenuEquip, 2, nothing,
       [&](std::vector<W>& w) {
         const L r = lay(162);
         for (int k = 0; k < 5; ++k) w.push_back({10000 + k, r.x + 90, r.y + 2 + 44 * k, 220, 44, 0});
         // The candidates follow the five slot zones in the table and lie in window 163, not in
         // the slots' window 162.
         rows(w, 163, 5, kEquipRh, 276);
         w.push_back(at(394, 3));
         w.push_back(at(168, 7));
         w.push_back(at(169, 7));
         w.push_back(at(390, 3));
       },
       area(163, kEquipRh, 1, 0x10000)},
      {"equipment, other sub-state", kMenuEquip, 0, nothing,
       [](std::vector<W>& w) { w = {at(394, 3), at(168, 7), at(169, 7), at(390, 3)}; }, area(163, kEquipRh, 1, 0x10000)},
      {"status page 0", kMenuStatus, 0, nothing, [](std::vector<W>& w) { w = {at(400, 3), at(390, 3)}; }, none},
      {"status page 1", kMenuStatus, 0, [this] { menu().status_page = 1; },
       [](std::vector<W>& w) { w = {at(392, 3), at(390, 3)}; }, none},
      {"formation", kMenuFormation, 0, nothing, [](std::vector<W>& w) { w = {at(390, 3)}; }, none},
      {"help columns", kMenuHelp, 0,
       [this] {
         menu().help_mode = 1;
         // A saved offset is present here, but this test compares the table and scroll area alone;
         // the restored position is checked in the help test below.
         menu().saved_scroll = 88;
         gc()->help_column_count = 12;
       },
       [](std::vector<W>& w) {
         const L r = lay(377);
         // Eight rows are expected although there are 12 columns: the zones cover the window and
         // do not follow the column count.
         for (int i = 0; i < 8; ++i) w.push_back({20000 + i, r.x + 2, r.y + 2 + 44 * i, 588, 44, 8});
         w.push_back(at(390, 3));
       },
       area(377, 44, 1, 0x10000)},
      {"help, another view", kMenuHelp, 0, [this] { menu().help_mode = 0; },
       [](std::vector<W>& w) { w = {at(390, 3)}; }, none},
      {"shop wares with the equipment buttons", kMenuShop, 0, [this] { menu().shop_has_equip = 1; },
       [](std::vector<W>& w) {
         const L t = lay(337), r = lay(339);
         // The two zones of 337 come first, then six rows; buttons 395 and 396 need both shop_type
         // 0 and shop_has_equip.
         w = {{10000, t.x + 2, t.y + 2, 231, t.h - 4, 0}, {10001, t.x + 233, t.y + 2, 231, t.h - 4, 0}};
         for (int i = 0; i < 6; ++i) w.push_back({20000 + i, r.x + 2, r.y + 2 + 44 * i, 492, 44, 8});
         w.push_back(at(395, 3));
         w.push_back(at(396, 3));
         w.push_back(at(390, 3));
       },
       Scroll{339, lay(339).y + 2, 44, lay(339).h - 4, 1, 0x10000}},
      {"a magic shop has no equipment buttons", kMenuShop, 0,
       [this] {
         // The equipment flag stays set so that the shop type alone removes buttons 395 and 396.
         menu().shop_has_equip = 1;
         gc()->shop_type = 1;
       },
       [](std::vector<W>& w) {
         const L t = lay(337), r = lay(339);
         w = {{10000, t.x + 2, t.y + 2, 231, t.h - 4, 0}, {10001, t.x + 233, t.y + 2, 231, t.h - 4, 0}};
         for (int i = 0; i < 6; ++i) w.push_back({20000 + i, r.x + 2, r.y + 2 + 44 * i, 492, 44, 8});
         w.push_back(at(390, 3));
       },
       Scroll{339, lay(339).y + 2, 44, lay(339).h - 4, 1, 0x10000}},
      {"shop quantity, in place", kMenuShop, 2, nothing,
       [](std::vector<W>& w) { w = {at(403, 3), at(404, 3), at(405, 3), at(390, 3)}; }, none},
      {"sale quantity, 96 to the left", kMenuShop, 7, nothing,
       [](std::vector<W>& w) {
         for (int id : {403, 404, 405}) {
           W q = at(id, 3);
           // The layout's x moved by 96; y, size and ids are the same as in the purchase case
           // above.
           q.x -= 96;
           w.push_back(q);
         }
         w.push_back(at(390, 3));
       },
       none},
      {"shop bag", kMenuShop, 6, nothing,
       [](std::vector<W>& w) {
         const L t = lay(337), r = lay(343);
         w = {{10000, t.x + 2, t.y + 2, 231, t.h - 4, 0}, {10001, t.x + 233, t.y + 2, 231, t.h - 4, 0}};
         // Sub-state 6 also has the two zones of 337, as sub-state 0 does, followed by six rows of
         // two cells.
         for (int i = 0; i < 12; ++i) w.push_back({20000 + i, r.x + 2 + (i % 2) * 294, r.y + 2 + 44 * (i / 2), 294, 44, 8});
         w.push_back(at(390, 3));
       },
       Scroll{343, lay(343).y + 2, 44, lay(343).h - 4, 2, 0x10000}},
      {"shop, magic purchase", kMenuShop, 3, nothing, [](std::vector<W>& w) { w = {at(405, 3), at(390, 3)}; }, none},
      {"shop, a completion state", kMenuShop, 4, nothing, [](std::vector<W>& w) { w = {at(390, 3)}; }, none},
      {"shop, past the table", kMenuShop, 8, nothing, [](std::vector<W>& w) { w = {at(390, 3)}; }, none},
      {"name input", kMenuNameInput, 0, nothing, [](std::vector<W>& w) { w = {at(354, 3), at(355, 3)}; }, none},
      {"suspend", kMenuSuspend, 0, nothing, [](std::vector<W>&) {}, none},
      {"save", kMenuSave, 0, nothing, [](std::vector<W>&) {}, none},
      {"return from help", kMenuHelpReturn, 0, nothing, [](std::vector<W>&) {}, none},
      {"no screen", kMenuNoScreen, 0, nothing, [](std::vector<W>&) {}, none},
      {"world map", kMenuWorldMap, 0, nothing, [](std::vector<W>&) {}, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Wipes what the previous case set, so that the cases don't depend on their order.
    std::memset(static_cast<void*>(&member()), 0, sizeof(MEMBER_STATUS));
    // Also zeroes the container addresses. The main and formation screens therefore skip their
    // list handling here, and the item and magic target sets aren't among the cases.
    std::memset(static_cast<void*>(&menu()), 0, sizeof(MenuClass));
    std::memset(gc()->memory, 0, sizeof gc()->memory);
    gc()->shop_type = 0;
    gc()->temp_kind = 0;
    gc()->help_column_count = 0;
    // Set after the wipe and before set runs, so that a case may still change any menu field.
    menu().mode = c.mode;
    menu().sub_state = c.sub;
    c.set();
    // Leftovers of a previous set.
    for (int n = 0; n < 32; ++n) menu().widget[n] = {30000 + n, 1, 1, 1, 1, 0};
    // A leftover scroll area: cases that expect none pass only if the reset clears this field.
    menu().scroll_layout_id = 999;
    reset();
    std::vector<W> want;
    c.want(want);
    EXPECT_EQ(table(), want);
    EXPECT_EQ(scroll(), c.scroll);
  }
}

// The help's column list and page view: the column list's scroll offset is
// kept while a page is open and restored when the list comes back; a page
// of a column past the count has no rows.
TEST_F(WidgetSetsTest, TheHelpKeepsTheColumnListsOffset) {
  std::vector<int32_t> row_counts = {5, 30, 9};
  // help_row_counts takes the address of a local vector, so it is set back to 0 at the end of the
  // test.
  gc()->help_row_counts = guest_addr(row_counts.data());
  gc()->help_column_count = 3;
  menu().mode = kMenuHelp;
  menu().help_mode = 1;
  menu().saved_scroll = 0;
  reset();
  // Stands for scrolling the column list by three rows of 44 after the first reset, which restored
  // the saved 0.
  menu().scroll_pos = 132;
  struct Step {
    int32_t view, column, rows, pos, saved;
  };
  // Opening column 1 saves 132 and shows 30 - 1 = 29 rows from 0. Going back gives 3 rows, the
  // column count, at 132 again. Column 2 saves 132 once more. The last two steps go from page to
  // page, so the position saved is the page's own 0, and columns 3 and -1 have no rows.
  const Step steps[] = {{2, 1, 29, 0, 132}, {1, 1, 3, 132, 132}, {2, 2, 8, 0, 132}, {2, 3, 0, 0, 0}, {2, -1, 0, 0, 0}};
  // State carries over from one step to the next, so the order of the steps matters.
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.view << " " << s.column);
    menu().help_mode = s.view;
    menu().help_column = s.column;
    reset();
    EXPECT_EQ(menu().scroll_rows, s.rows);
    EXPECT_EQ(menu().scroll_pos, s.pos);
    EXPECT_EQ(menu().saved_scroll, s.saved);
    EXPECT_EQ(menu().scroll_row_height, s.view == 1 ? 44 : 24);
  }
  gc()->help_row_counts = 0;
}

// The flags: without the touch flag the touch results, the scroll area and
// the speed stay; the table is rebuilt all the same.
TEST_F(WidgetSetsTest, TheTouchFlag) {
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch);
    std::memset(static_cast<void*>(&menu()), 0, sizeof(MenuClass));
    menu().mode = kMenuStatus;
    MenuClass& m = menu();
    // Each group of fields gets its own marker value: 5 for touch results, 6 for the scroll area
    // and 7 for the fields that neither flag clears.
    m.touch_id = m.release_id = m.press_id = m.hold_id = m.hold_count = 5;
    m.touching = 1;
    // The status screen sets no scroll area of its own, so what is left in these fields after the
    // reset comes from the flag alone.
    m.scroll_layout_id = m.scroll_top = m.scroll_row_height = m.scroll_height = m.scroll_id_step = m.scroll_flags = 6;
    m.scroll_speed = 2.5f;
    m.scroll_pos = m.scroll_rows = m.saved_scroll = 7;
    // An entry in the middle of the table. It has to be gone for both flag values, as the table is
    // cleared regardless.
    m.widget[5].id = 77;
    reset(false, touch);
    EXPECT_EQ(table(), (std::vector<W>{at(400, 3), at(390, 3)}));
    const int32_t left = touch ? 0 : 5;
    EXPECT_EQ(m.touch_id, left);
    EXPECT_EQ(m.release_id, left);
    EXPECT_EQ(m.press_id, left);
    EXPECT_EQ(m.hold_id, left);
    EXPECT_EQ(m.hold_count, left);
    EXPECT_EQ(m.touching, touch ? 0 : 1);
    EXPECT_EQ(scroll(), (touch ? Scroll{} : Scroll{6, 6, 6, 6, 6, 6}));
    EXPECT_EQ(m.scroll_speed, touch ? 0.0f : 2.5f);
    // Position, row count and saved offset survive even with the touch flag set. The help screen
    // depends on this to save the position during a reset.
    EXPECT_EQ(m.scroll_pos, 7);
    EXPECT_EQ(m.scroll_rows, 7);
    EXPECT_EQ(m.saved_scroll, 7);
  }
}

// The rows added to the lists are read through the library's word at each
// use: a value swapped at the entry hook gives the rows, put back at the
// exit hook; a negative count adds no rows and a zero one rows of height 0.
TEST_F(WidgetSetsTest, TheRowsAddedAreReadThroughTheLibrarysWord) {
  // The hook sites report only while this switch is on; the action below then runs at both of
  // them.
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  int32_t kept = 0;
  hook_action() = [&](GuestContext* c, uint64_t site) {
    // The address of the library's word that menu::list_row_add() reads. Holding a reference lets
    // the action change it in place.
    int32_t& word = *guest_ptr<int32_t>(image().addr(0x465138));
    if (site == 0x3fae04) {
      EXPECT_EQ(guest_pointer(c, 0), menu_addr());
      // Keeps the current value before it is replaced, so that the exit site can put it back.
      kept = word;
      word = -2;
    } else if (site == 0x3fc0cc) {
      EXPECT_EQ(guest_pointer(c, 0), menu_addr());
      word = kept;
    }
  };
  menu().mode = kMenuMagic;
  reset();
  // One call reports the entry site and then the exit site, with nothing in between.
  EXPECT_EQ(sites(), (std::vector<uint64_t>{0x3fae04, 0x3fc0cc}));
  std::vector<W> want;
  // With -2 added, 5 - 2 = 3 rows share the window. A value cached before the entry hook would
  // give five.
  rows(want, 157, 3, rh_of(157, 3), 196);
  want.push_back(at(390, 3));
  EXPECT_EQ(table(), want);
  // The exit action has restored the word, so the swap is visible just during the reset.
  EXPECT_EQ(menu::list_row_add(), 0);
  // Removed before the next loop, as its entry action would replace the values under test with -2.
  hook_action() = nullptr;
  // At -6 the row number is -1: no rows, and the height divided by -1 is negative. At -5 it is 0,
  // and the division by zero gives 0.
  for (int32_t add : {-6, -5}) {
    SCOPED_TRACE(add);
    library_ints(add, 4);
    reset();
    EXPECT_EQ(table(), (std::vector<W>{at(390, 3)}));
    EXPECT_EQ(menu().scroll_row_height, add == -5 ? 0 : -(lay(157).h - 4));
  }
  // The entry hook's registers: the flags in w1 and w2.
  hooks().clear();
  on_menu(MenuClass_ResetWidget, {0, 1});
  ASSERT_EQ(hooks().size(), 2u);
  // Compares low bytes only, the part of each register that ResetWidget uses as a flag.
  EXPECT_EQ(hooks()[0].x[1] & 0xff, 0u);
  EXPECT_EQ(hooks()[0].x[2] & 0xff, 1u);
}

TEST_F(WidgetSetsTest, SubStateAndTheAbilityCommandCount) {
  menu().mode = kMenuStatus;
  // A leftover touch result. SetSubState is called with 0 as its bool, yet this must be cleared,
  // which shows that the bool is not the touch flag.
  menu().touch_id = 3;
  on_menu(MenuClass_SetSubState, {4, 0});
  EXPECT_EQ(menu().sub_state, 4);
  EXPECT_EQ(menu().touch_id, 0);
  EXPECT_EQ(table(), (std::vector<W>{at(400, 3), at(390, 3)}));
  struct Case {
    int16_t commands, slots;
    int32_t want;
  };
  // With one slot the 3 commands count; with none or a negative slot count the result is 0. A
  // command count of -2 with slots present comes back as -2, so the value is neither clamped nor
  // read as unsigned.
  for (const Case& c : {Case{3, 1, 3}, Case{3, 0, 0}, Case{-2, 4, -2}, Case{5, -1, 0}}) {
    // The cast stores the bits of a negative count in the field: -2 becomes 65534, which the
    // function reads back as a signed 16-bit -2.
    member().innate_count = static_cast<uint16_t>(c.commands);
    member().slot_count = c.slots;
    EXPECT_EQ(static_cast<int32_t>(on_menu(MenuClass_GetAbilityCommandCount, {guest_addr(&member())})), c.want);
  }
}

}  // namespace

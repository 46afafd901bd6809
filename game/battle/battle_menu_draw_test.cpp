// The command menu's pages by menu mode through the library's page table:
// the widget each draws, the windows of the lists and the equipment change,
// the command buttons held back while input waits, the list window's hook
// site, and target selection in place of the page.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/battle/battle_draw.guest.h"
#include "game/battle/battle_draw_fixture.h"
#include "game/battle/battle_menu_draw.guest.h"
#include "game/battle/turn_records.h"
#include "game/core/draw/windows.guest.h"
#include "game/ui/menu_widget.guest.h"

namespace {

constexpr uint64_t kWidgetSite = 0x4138e4, kListWindowSite = 0x38886c, kPageTable = 0x318102;

class BattleMenuDrawTest : public BattleDrawFixture {
 protected:
  void SetUp() override {
    BattleDrawFixture::SetUp();
    menu_widgets();
    image().write(kPageTable, std::array<uint8_t, 5>{0, 23, 30, 34, 34});
    party(1);
    battle().menu_battler = act_addr(0);
  }
  // The widgets drawn, by index, seen at the widget's entry site.
  std::vector<int> drawn_widgets() {
    clear_seen();
    guest_hook_switch_set(kHookSwitchCtrlUi, true);
    call(BattleClass_BattleMenuDraw, {bc(), self()});
    guest_hook_switch_set(kHookSwitchCtrlUi, false);
    std::vector<int> out;
    for (const Seen& s : at(kWidgetSite))
      out.push_back(static_cast<int>((s.x[0] - guest_addr(menu_widgets_.data())) / sizeof(MenuWidget)));
    return out;
  }
  Vertices windows(const std::vector<std::array<int32_t, 4>>& rects) {
    return reference([&] {
      for (const auto& r : rects)
        call(GameClass_DrawWindow, {game(), self(), word(r[0]), word(r[1]), word(r[2]), word(r[3]), 160});
    });
  }
  Vertices menu() {
    return vertices([&] { call(BattleClass_BattleMenuDraw, {bc(), self()}); });
  }
};

TEST_F(BattleMenuDrawTest, PagesByMode) {
  const struct {
    int32_t mode;
    std::vector<int> widgets;
    std::vector<std::array<int32_t, 4>> windows;
  } cases[] = {
      {1, {0}, {}},
      {2, {1}, {{0, 56, 640, 216}}},
      {3, {1}, {{0, 56, 640, 216}}},
      {4, {5}, {{0, 56, 640, 41}, {0, 95, 640, 173}}},
      {5, {5}, {{0, 56, 640, 41}, {0, 95, 640, 173}}},
      {0, {}, {}},
      {6, {}, {}},
      {-1, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    battle().menu_state = c.mode;
    EXPECT_EQ(drawn_widgets(), c.widgets);
    if (c.windows.empty())
      EXPECT_TRUE(menu().empty());
    else
      EXPECT_EQ(menu(), windows(c.windows));
  }
}

// The list widget follows the command being entered; the command buttons
// wait while input waits; a table entry naming no page ends the program as
// a jump table would.
TEST_F(BattleMenuDrawTest, WidgetsAndTableEntries) {
  battle().menu_state = 2;
  command_input(&battle().act[0]).count = 1;
  EXPECT_EQ(drawn_widgets(), (std::vector<int>{2}));
  command_input(&battle().act[0]).count = 0;
  battle().menu_state = 1;
  battle().menu_delay = 1;
  EXPECT_TRUE(drawn_widgets().empty());
  battle().menu_delay = 0;
  EXPECT_EQ(drawn_widgets(), (std::vector<int>{0}));
  image().write<uint8_t>(kPageTable, 7);
  EXPECT_DEATH(drawn_widgets(), "jump table at \\+0x318102 went to 0x7");
  image().write<uint8_t>(kPageTable, 34);
  EXPECT_EQ(drawn_widgets(), (std::vector<int>{5})) << "the table picks the page";
}

// The list window's site moves the window; switched off, nothing moves.
TEST_F(BattleMenuDrawTest, ListWindowSite) {
  battle().menu_state = 2;
  add_at(kListWindowSite, 3, 10);
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  EXPECT_EQ(menu(), windows({{0, 66, 640, 216}}));
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  EXPECT_EQ(menu(), windows({{0, 56, 640, 216}}));
  clear_edits();
}

// While target selection runs it is drawn in place of the page.
TEST_F(BattleMenuDrawTest, TargetSelectionInstead) {
  battle().menu_state = 4;
  battle().target_select = 1;
  guest_write<int32_t>(bc() + 31824 + 24, 1);  // rebuilt this frame: nothing drawn
  EXPECT_TRUE(drawn_widgets().empty());
  EXPECT_TRUE(menu().empty());
}

// The marker over the battler entering a command: drawn position plus
// adjustment, each sum truncated; 490 - x and flipped in the mirrored
// layout; the menu's marker animation at alpha 160.
TEST_F(BattleMenuDrawTest, MarkerPlace) {
  const struct {
    float x, y;
    uint32_t flags;
    float want_x, want_y;
    uint32_t flip;
  } cases[] = {
      {60.7f, 150.9f, 0, 70.0f, 170.0f, 0},
      {-30.5f, 150.0f, 0, -20.0f, 170.0f, 0},
      {60.7f, 150.9f, 4, 420.0f, 170.0f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want_x);
    menu_on(0, c.x, c.y);
    battle().battle_flags = c.flags;
    guest_hook_switch_set(kHookSwitchCtrlUi, true);
    record_sprites(true);
    call(BattleClass_DrawMenuBattlerMarker, {bc(), self()});
    record_sprites(false);
    guest_hook_switch_set(kHookSwitchCtrlUi, false);
    ASSERT_EQ(cursor().size(), 1u);
    EXPECT_EQ(cursor()[0].x, c.want_x);
    EXPECT_EQ(cursor()[0].y, c.want_y);
    EXPECT_EQ(cursor()[0].flip, c.flip);
    EXPECT_EQ(cursor()[0].anime, 1u) << "kind 1";
    EXPECT_EQ(cursor()[0].alpha, 160u);
  }
  battle().menu_open = 0;
  record_sprites(true);
  call(BattleClass_DrawMenuBattlerMarker, {bc(), self()});
  record_sprites(false);
  EXPECT_TRUE(cursor().empty()) << "menu closed";
}

}  // namespace

// The controller look's title rows, list pages and page arrows on the menu
// fixture: the registers each site leaves, the rebuilt list rows and the
// arrows GameClass::DrawLayoutCursor draws into the frame lists.
#include "enhance/ui11.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "runtime/hook_switches.h"
#include "support/menu_fixture.h"

namespace {

class Ui11Test : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    ui11_reset_for_tests();
    ctrlui_reset_for_tests();
    library_ints(0, 4);
    image().write<int32_t>(0x465138, 7);
    ctrlui_settings_apply(2, 0);  // the look on
    gc()->scene = 3;
  }
  void TearDown() override {
    unsetenv("TRX_UI11_G");
    ui11_reset_for_tests();
    ctrlui_reset_for_tests();
    MenuTest::TearDown();
  }
  bool site(uint64_t pc) { return ui11_hook(ctx(), pc); }
  int32_t rows_word() { return image().read<int32_t>(0x465138); }
  // A list of `kind` at pitch 44 with its first-row entries (one per column).
  void list(int32_t kind, int32_t view, int32_t rows, int columns) {
    menu().scroll_layout_id = kind;
    menu().scroll_row_height = 44;
    menu().scroll_height = view;
    menu().scroll_rows = rows;
    menu().scroll_top = 60;
    menu().scroll_id_step = columns;
    menu().scroll_pos = 0;
    for (MenuWidgetEntry& e : menu().widget) e = {};
    menu().widget[0] = {900, 1, 2, 3, 4, 0};  // not a row
    for (int i = 0; i < 6 * columns; ++i)
      menu().widget[1 + i] = {20000 + i, 100 + 200 * (i % columns), 60 + 44 * (i / columns), 180, 44, 8};
  }
  // ResetWidget's entry and end as the menu's mode sees them.
  void reset(int32_t mode) {
    menu().mode = mode;
    ctx()->x[0] = menu_addr();
    site(0x3fae04);
    site(0x3fc0cc);
  }
  // The game's help loop over a list scrolled to `first`: a row (its y at
  // +0x1d0), the counter advanced, the loop end (8 rows), the loop head.
  std::vector<int32_t> help_loop(int32_t base_y) {
    std::vector<int32_t> ys;
    site(0x405abc);
    ctx()->x[28] = 0;
    for (int guard = 0; guard < 64; ++guard) {
      ctx()->x[3] = static_cast<uint32_t>(base_y + 44 * guest_int(ctx(), 28));
      site(0x405c8c);
      ys.push_back(guest_int(ctx(), 3));
      ctx()->x[28] = static_cast<uint32_t>(guest_int(ctx(), 28) + 1);
      site(0x405bd4);
      if (guest_int(ctx(), 28) == 8) break;
      site(0x405bdc);
    }
    return ys;
  }
  // The shop's buy list: 6 rows in the game's loop, counted in x19.
  std::vector<int32_t> shop_loop(int32_t base_y) {
    std::vector<int32_t> ys;
    site(0x408768);
    ctx()->x[19] = 0;
    for (int guard = 0; guard < 64; ++guard) {
      const int32_t y = base_y + 44 * static_cast<int32_t>(ctx()->x[19]);
      ctx()->x[3] = static_cast<uint32_t>(y);
      guest_set_float(ctx(), 1, static_cast<float>(y) + 0.5f);
      ctx()->x[2] = static_cast<uint32_t>(y);
      site(0x4089b0);
      site(0x4089e0);
      site(0x408a2c);
      EXPECT_EQ(guest_float(ctx(), 1), static_cast<float>(guest_int(ctx(), 3)));
      EXPECT_EQ(guest_int(ctx(), 2), guest_int(ctx(), 3));
      ys.push_back(guest_int(ctx(), 3));
      ctx()->x[19] += 1;
      site(0x4088b0);
      if (ctx()->x[19] == 6) break;
      site(0x4088b8);
    }
    return ys;
  }
  // The rows' y of a rebuilt page at pitch g from a first row at base_y.
  static std::vector<int32_t> page(int32_t base_y, int32_t g, int n) {
    std::vector<int32_t> ys;
    for (int d = 0; d < n; ++d) ys.push_back(base_y + g * d - (44 - g) / 2);
    return ys;
  }
  std::vector<MenuWidgetEntry> rows() {
    std::vector<MenuWidgetEntry> out;
    for (const MenuWidgetEntry& e : menu().widget)
      if (e.id >= 20000) out.push_back(e);
    return out;
  }
};

TEST_F(Ui11Test, TitleRowsForOneToFourItems) {
  for (int32_t c = 1; c <= 4; ++c) {
    SCOPED_TRACE(c);
    ui11_reset_for_tests();
    guest_write<int32_t>(game() + 0x17654, c);
    const int32_t top = std::min(342 - 22 * c, 268);
    for (int32_t k = 0; k < c; ++k) {
      ctx()->x[6] = static_cast<uint32_t>(336 - 48 * c + 48 * k + 10);  // inside row k
      ctx()->x[5] = ctx()->x[7] = 0;
      guest_write<uint32_t>(ctx()->sp, 0);
      EXPECT_TRUE(site(0x3e0ba8));
      EXPECT_EQ(guest_int(ctx(), 5), 260);
      EXPECT_EQ(guest_int(ctx(), 6), top + 22 * k + 6);
      EXPECT_EQ(guest_int(ctx(), 7), 120);
      EXPECT_EQ(guest_read<uint32_t>(ctx()->sp), 22u);
    }
    // A touch above the rows is left to the game.
    ctx()->x[6] = static_cast<uint32_t>(336 - 48 * c - 48);
    site(0x3e0ba8);
    EXPECT_EQ(guest_int(ctx(), 6), 336 - 48 * c - 48);
    // The title's draw: cursor fields moved to the new rows and put back.
    guest_write<int32_t>(game() + 0x169f8, 5);
    guest_write<int32_t>(game() + 0x169fc, 300);
    site(0x3db8f4);
    EXPECT_EQ(guest_read<int32_t>(game() + 0x169f8), 0);
    EXPECT_EQ(guest_read<int32_t>(game() + 0x169fc), 300 - (298 - top));
    site(0x3dc000);
    EXPECT_EQ(guest_read<int32_t>(game() + 0x169f8), 5);
    EXPECT_EQ(guest_read<int32_t>(game() + 0x169fc), 300);
  }
  // Without the look the game's layout stays.
  ctrlui_settings_apply(0, 0);
  ctx()->x[6] = 200;
  site(0x3e0ba8);
  EXPECT_EQ(guest_int(ctx(), 6), 200);
  EXPECT_EQ(g_ui11.title_count, 0);
}

TEST_F(Ui11Test, RowsPerPageByModeAndTheOverride) {
  const int kRows[] = {0, 0, 3, 5, 4, 3, 0, 0};
  for (int mode = 0; mode < 8; ++mode) {
    menu().mode = mode;
    EXPECT_EQ(ui11_page_rows(menu_addr()), kRows[mode]) << mode;
  }
  // Replaced from the list screen's start to its end, then put back.
  menu().mode = 3;
  ctx()->x[0] = menu_addr();
  site(0x40c080);  // DrawItem's entry
  EXPECT_EQ(rows_word(), 5);
  site(0x40ce34);
  EXPECT_EQ(rows_word(), 7);
  menu().mode = 0;
  site(0x40b7c4);
  EXPECT_EQ(rows_word(), 7) << "no rows for the main menu";
  // In battle nothing is replaced.
  menu().mode = 2;
  gc()->scene = 4;
  site(0x40b7c4);
  EXPECT_EQ(rows_word(), 7);
  gc()->scene = 3;
  setenv("TRX_UI11_G", "9", 1);
  ui11_reset_for_tests();
  for (int mode : {0, 4, 11}) {
    menu().mode = mode;
    EXPECT_EQ(ui11_page_rows(menu_addr()), 9) << mode;
  }
}

TEST_F(Ui11Test, Kind377AtView264) {
  struct Case {
    int32_t rows, pitch, page;
  };
  for (Case c : {Case{12, 22, 12}, Case{13, 20, 13}, Case{14, 22, 12}, Case{1, 22, 12}}) {
    SCOPED_TRACE(c.rows);
    list(377, 264, c.rows, 1);
    reset(3);
    EXPECT_EQ(menu().scroll_row_height, c.pitch);
    EXPECT_EQ(menu().scroll_height, c.pitch * c.page);
    const std::vector<MenuWidgetEntry> r = rows();
    ASSERT_EQ(r.size(), static_cast<size_t>(std::min(c.page, 31)));
    for (int i = 0; i < static_cast<int>(r.size()); ++i) {
      EXPECT_EQ(r[i].id, 20000 + i);
      EXPECT_EQ(r[i].x, 100);
      EXPECT_EQ(r[i].y, 60 + c.pitch * i);
      EXPECT_EQ(r[i].w, 180);
      EXPECT_EQ(r[i].h, c.pitch);
      EXPECT_EQ(r[i].param, 8);
    }
    EXPECT_EQ(menu().widget[0].id, 900) << "other widgets stay";
    EXPECT_EQ(rows_word(), 7) << "put back at the end";
  }
}

TEST_F(Ui11Test, TwoColumnListsAndListsLeftAlone) {
  list(343, 220, 30, 2);
  reset(3);
  EXPECT_EQ(menu().scroll_row_height, 22);
  const std::vector<MenuWidgetEntry> r = rows();
  ASSERT_EQ(r.size(), 20u);
  EXPECT_EQ(r[1].x, 300);
  EXPECT_EQ(r[3].y, 60 + 22);
  // A pitch other than 44, another kind, or the look off: no rebuild.
  for (auto [kind, pitch, on] : {std::array<int, 3>{339, 40, 1}, {350, 44, 1}, {339, 44, 0}}) {
    SCOPED_TRACE(kind);
    ctrlui_settings_apply(on != 0 ? 2 : 0, 0);
    list(kind, 220, 30, 1);
    menu().scroll_row_height = pitch;
    reset(2);
    EXPECT_EQ(menu().scroll_row_height, pitch);
    EXPECT_EQ(rows().size(), 6u);
    EXPECT_EQ(g_ui11.list_menu, 0u);
  }
}

TEST_F(Ui11Test, HelpAndShopLoopsDrawThePagesRows) {
  EXPECT_EQ(help_loop(100), (std::vector<int32_t>{100, 144, 188, 232, 276, 320, 364, 408})) << "no rebuilt list";
  list(377, 264, 30, 1);
  reset(3);
  ASSERT_EQ(g_ui11.list_rows, 12);
  EXPECT_EQ(help_loop(100), page(100, 22, 12));
  // Scrolled to row 25 of 30: five rows are left.
  menu().scroll_pos = 25 * 22;
  EXPECT_EQ(help_loop(100), page(100, 22, 5));
  menu().scroll_pos = 0;
  EXPECT_EQ(shop_loop(80), page(80, 22, 12));
  // The seal list: columns x rows / 2, its rows moved up by (44 - g) / 2.
  site(0x4092e8);
  EXPECT_EQ(guest_int(ctx(), 11), 6);
  ctx()->x[3] = 100;
  site(0x4094b0);
  EXPECT_EQ(guest_int(ctx(), 3), 89);
  guest_set_float(ctx(), 1, 50.0f);
  site(0x409454);
  EXPECT_EQ(guest_float(ctx(), 1), 39.0f);
  EXPECT_FALSE(site(0x405cb0)) << "the controller-look hook handles this site too";
  EXPECT_FALSE(site(0x123456));
}

TEST_F(Ui11Test, ALookChangeRebuildsTheListAtTheLoopsEntry) {
  list(377, 264, 30, 1);
  reset(3);
  ASSERT_EQ(menu().scroll_row_height, 22);
  menu().scroll_pos = 4 * 22;
  // The look goes off (the setting auto, no pad input): ResetWidget runs
  // again; its rows are the game's (none for this bare menu, pitch 0), so
  // the scroll, which needs both pitches, stays.
  ctrlui_settings_apply(1, 0);
  ASSERT_EQ(ctrlui_active(), 0);
  hooks() = {};
  site(0x405abc);
  EXPECT_NE(std::find(sites().begin(), sites().end(), 0x3fae04u), sites().end()) << "ResetWidget ran";
  EXPECT_EQ(menu().scroll_pos, 4 * 22);
  // The same state again: no second run.
  hooks() = {};
  g_ui11.rebuild_state = 0;
  site(0x405abc);
  EXPECT_TRUE(sites().empty());
}

TEST_F(Ui11Test, PageArrows) {
  list(377, 264, 30, 1);
  reset(3);
  struct Case {
    const char* name;
    int32_t scroll;
    bool up, down;
  };
  const Case kCases[] = {
      {"unscrolled: no up arrow", 0, false, true},
      {"in the middle: both", 100, true, true},
      {"on the last page: no down arrow", 30 * 22 - 264, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    menu().scroll_pos = c.scroll;
    ctx()->x[1] = self();
    ctx()->x[5] = 500;
    ctx()->x[6] = 70;
    ctx()->x[7] = 250;
    const Frame f = drawn([&] { site(0x4062a8); });
    EXPECT_EQ(guest_int(ctx(), 6), -2000) << "the game's own arrow off screen";
    std::vector<float> tops;
    for (const DrawRecord& d : f.draws) {
      float top = 1e9f;
      for (uint32_t k = 0; k < d.count; ++k) top = std::min(top, f.vertices[d.first + k].pos[1]);
      tops.push_back(top);
    }
    std::vector<float> want;
    if (c.up) want.push_back(66);
    if (c.down) want.push_back(66 + 250);
    EXPECT_EQ(tops, want);
  }
  // No rebuilt list: nothing.
  list(350, 264, 30, 1);
  reset(3);
  ctx()->x[6] = 70;
  const Frame none = drawn([&] { site(0x4062a8); });
  EXPECT_TRUE(none.draws.empty());
  EXPECT_EQ(guest_int(ctx(), 6), 70);
}

}  // namespace

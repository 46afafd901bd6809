// The shop's drawing, seen at the controller look's points (the next call's
// registers and the colour set for it) and in the frame lists: the tabs and
// their cursor, the buy list and the sell grid with their clipped rows, the
// member strip, the quantity views and the item detail window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/menu/shop_draw.guest.h"
#include "game/menu/shop_fixture.h"

namespace {

constexpr int32_t kSword = 11, kHelm = 12, kTonic = 13, kPebble = 14, kHeavy = 17;
constexpr int32_t kFire = 2, kCure = 3;
constexpr uint32_t kWhite = 0xffffffffu, kGrey = 0x808080ffu;
constexpr uint64_t kBorderWindowSite = 0x3e9d60;

class ShopDrawTest : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    item(kSword, 1, 100, 0, 10);
    item(kHelm, 17, 60);
    item(kTonic, 24, 30);
    item(kPebble, 24, 1, 0x0010);
    item(kHeavy, 16, 101, 0x0008);
    magic(kFire, 1, 2, 150);
    magic(kCure, 2, 1, 80);
    guest_hook_switch_set(kHookSwitchCtrlUi, true);
    colours().clear();
    hook_action() = [this](GuestContext*, uint64_t) { colours().push_back(gc()->color); };
  }
  void TearDown() override {
    hook_action() = nullptr;
    ShopTest::TearDown();
  }
  static std::vector<uint32_t>& colours() {
    static std::vector<uint32_t> c;
    return c;
  }
  struct Seen {
    MenuHookSeen at;
    uint32_t colour;
  };
  // What the points saw while `fn` drew.
  void draw(GuestFn fn) {
    hooks().clear();
    colours().clear();
    on_menu(fn, {self()});
  }
  std::vector<Seen> at(uint64_t site) {
    std::vector<Seen> out;
    for (size_t i = 0; i < hooks().size(); ++i)
      if (hooks()[i].site == site) out.push_back({hooks()[i], colours()[i]});
    return out;
  }
  static std::string str(uint64_t p) { return guest_ptr<const char>(p); }
  static int32_t i32(uint64_t v) { return static_cast<int32_t>(v); }
};

// The tab cursor flickers and follows the tab; the tabs are dimmed in the
// sub-states of the other tab, and the sell label is grey with an empty bag.
TEST_F(ShopDrawTest, TabsAndTheirCursor) {
  struct Case {
    int32_t state, tab;
    bool can_sell;
    int32_t step;
    bool buy_grey, buy_dim, sell_grey, sell_dim;
  };
  shop(0, {kSword, kHelm});
  open_shop();
  for (const Case& c : std::vector<Case>{{0, 0, true, 4, false, false, false, false},
                                         {0, 0, false, 5, false, false, true, false},
                                         {6, 1, true, 6, false, false, false, false},
                                         {2, 0, true, 7, false, false, true, true},
                                         {4, 0, true, 8, false, false, true, true},
                                         {3, 0, false, 9, false, false, true, true},
                                         {7, 1, true, 10, true, true, false, false},
                                         {8, 1, true, 11, true, true, false, false}}) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " can sell " << c.can_sell);
    menu().sub_state = c.state;
    menu().tab_index = c.tab;
    menu().shop_can_sell = c.can_sell ? 1 : 0;
    menu().mode_count = c.step;
    draw(MenuClass_DrawShop);
    const std::vector<Seen> cursor = at(0x407d88);
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(i32(cursor[0].at.x[1]), kTabRow.x + 231 * c.tab + 4);
    EXPECT_EQ(i32(cursor[0].at.x[2]), kTabRow.y + kTabRow.h / 2 - 16);
    EXPECT_EQ(i32(cursor[0].at.x[4]), c.step % 2 == 1 ? 64 : 192);
    EXPECT_EQ(cursor[0].at.x[5], 0u);
    const std::vector<Seen> windows[2] = {at(0x408164), at(0x408238)};
    const std::vector<Seen> labels[2] = {at(0x4081c0), at(0x4082a4)};
    const std::vector<Seen> ends[2] = {at(0x4081c4), at(0x4082a8)};
    const bool grey[2] = {c.buy_grey, c.sell_grey}, dim[2] = {c.buy_dim, c.sell_dim};
    for (int n = 0; n < 2; ++n) {
      SCOPED_TRACE(n);
      ASSERT_EQ(windows[n].size(), 1u);
      EXPECT_EQ(i32(windows[n][0].at.x[2]), kTabRow.x + (n == 0 ? 2 : 233));
      EXPECT_EQ(i32(windows[n][0].at.x[3]), kTabRow.y + 2);
      EXPECT_EQ(i32(windows[n][0].at.x[4]), 231);
      EXPECT_EQ(i32(windows[n][0].at.x[5]), kTabRow.h - 4);
      ASSERT_EQ(labels[n].size(), 1u);
      EXPECT_EQ(str(labels[n][0].at.x[1]), n == 0 ? "m200" : "m201");
      EXPECT_EQ(i32(labels[n][0].at.x[2]), kTabRow.x + (n == 0 ? 117 : 348));
      EXPECT_EQ(i32(labels[n][0].at.x[3]), kTabRow.y + kTabRow.h / 2);
      EXPECT_EQ(labels[n][0].at.x[4], 18u);
      EXPECT_EQ(labels[n][0].at.x[8], gc()->system_messages.entries);
      EXPECT_EQ(labels[n][0].colour, grey[n] ? kGrey : kWhite);
      ASSERT_EQ(ends[n].size(), 1u);
      EXPECT_EQ(ends[n][0].at.x[28], dim[n] ? 1u : 0u);
    }
  }
}

// The points' dispatchers: clearing x28 after a dimmed tab's label leaves
// out its fill; moving x2 before a row frame moves the window drawn.
TEST_F(ShopDrawTest, HookPointsChangeTheNextCall) {
  shop(0, {kSword, kHelm});
  open_shop();
  menu().sub_state = 7;
  menu().tab_index = 1;
  const int fill = static_cast<int>(drawn([this] {
                                      call(KelGraphics3D_FillRect, {self(), 0, 0, 231, 36});
                                    }).vertices.size());
  ASSERT_GT(fill, 0);
  const Frame dimmed = drawn([this] { on_menu(MenuClass_DrawShopBg, {self()}); });
  hook_action() = [](GuestContext* c, uint64_t site) {
    if (site == 0x4081c4) c->x[28] = 0;
  };
  const Frame cleared = drawn([this] { on_menu(MenuClass_DrawShopBg, {self()}); });
  EXPECT_EQ(static_cast<int>(dimmed.vertices.size()) - static_cast<int>(cleared.vertices.size()), fill);

  menu().sub_state = 0;
  hook_action() = [](GuestContext* c, uint64_t site) {
    if (site == 0x408874) c->x[2] += 100;
  };
  draw(MenuClass_DrawShopItemBuy);
  const std::vector<Seen> windows = at(kBorderWindowSite);
  ASSERT_EQ(windows.size(), 6u);
  for (const Seen& s : windows) EXPECT_EQ(i32(s.at.x[2]), kList.x + 2 + 100);
}

// The buy list: six row frames, a row per ware inside the scroll area with
// its name, icon and price, the cursor at its ware; an empty row drawn
// without its texts; rows scrolled part way are clipped.
TEST_F(ShopDrawTest, BuyList) {
  shop(0, {kSword, kHelm, 700, kTonic, kPebble, kSword, kHelm});
  open_shop();
  struct Case {
    int32_t scroll, cursor;
  };
  const int32_t prices[7] = {100, 60, 0, 30, 1, 100, 60};
  for (const Case& c : std::vector<Case>{{0, 0}, {22, 3}, {44, 6}}) {
    SCOPED_TRACE(c.scroll);
    menu().scroll_pos = c.scroll;
    menu().cursor_index = c.cursor;
    draw(MenuClass_DrawShopItemBuy);
    const int32_t top = c.scroll / 44, f = c.scroll % 44;
    const std::vector<Seen> frames = at(0x408874);
    ASSERT_EQ(frames.size(), 6u);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(i32(frames[k].at.x[3]), kList.y + 2 + 44 * k - f);
      EXPECT_EQ(frames[k].at.x[19], static_cast<uint64_t>(k));
    }
    const std::vector<Seen> starts = at(0x4088b8), ends = at(0x4088b0);
    ASSERT_EQ(starts.size(), 6u);
    ASSERT_EQ(ends.size(), 6u);
    for (int r = 0; r < 6; ++r) {
      EXPECT_EQ(starts[r].at.x[19], static_cast<uint64_t>(r));
      EXPECT_EQ(ends[r].at.x[19], static_cast<uint64_t>(r + 1));
    }
    std::vector<int32_t> named, ys;
    for (const Seen& s : at(0x4089b0)) {
      named.push_back(std::stoi(str(s.at.x[1]).substr(4)));
      ys.push_back(i32(s.at.x[3]));
      EXPECT_EQ(i32(s.at.x[2]), kList.x + 62);
      EXPECT_EQ(s.colour, kWhite);
    }
    std::vector<int32_t> want, want_y;
    for (int r = 0; r < 6 && top + r < 7; ++r) {
      if (top + r == 2) continue;
      want.push_back(gc()->shop_goods[top + r]);
      want_y.push_back(kList.y - f + 16 + 44 * r);
    }
    EXPECT_EQ(named, want);
    EXPECT_EQ(ys, want_y);
    const std::vector<Seen> price = at(0x408a00);
    ASSERT_EQ(price.size(), want.size());
    for (size_t i = 0; i < price.size(); ++i) {
      EXPECT_EQ(i32(price[i].at.x[2]), kList.x + 464);
      EXPECT_EQ(price[i].at.x[4], 12u);
    }
    EXPECT_EQ(i32(price[0].at.x[1]), prices[top == 2 ? 3 : top]);
    // Kind 24 has no icon.
    const std::vector<Seen> icons = at(0x4089e0);
    size_t icon = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      const int32_t n = kind_icons_[gc()->items[want[i]].kind];
      if (n == 0) continue;
      ASSERT_LT(icon, icons.size());
      EXPECT_EQ(i32(icons[icon].at.x[2]), n);
      EXPECT_EQ(icons[icon].at.s0, static_cast<float>(kList.x + 38));
      EXPECT_EQ(icons[icon].at.s1, static_cast<float>(want_y[i]));
      ++icon;
    }
    EXPECT_EQ(icon, icons.size());
    EXPECT_GT(icon, 0u);
    const std::vector<Seen> cursor = at(0x408a2c);
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(i32(cursor[0].at.x[1]), kList.x + 2);
    EXPECT_EQ(i32(cursor[0].at.x[2]), kList.y - f + 16 + 44 * (c.cursor - top) - 8);
    EXPECT_EQ(cursor[0].at.x[4], 255u);
    EXPECT_EQ(cursor[0].at.x[5], 1u);
  }
}

// A magic shop's rows: the school's icon, the price, grey once learned.
TEST_F(ShopDrawTest, LearnedMagicIsGrey) {
  shop(1, {kFire, kCure});
  call(GameClass_LearnMagicGlobal, {game(), kCure});
  open_shop();
  draw(MenuClass_DrawShopItemBuy);
  const std::vector<Seen> names = at(0x4089b0), icons = at(0x4089e0), prices = at(0x408a00);
  ASSERT_EQ(names.size(), 2u);
  ASSERT_EQ(icons.size(), 2u);
  ASSERT_EQ(prices.size(), 2u);
  EXPECT_EQ(str(names[0].at.x[1]), "magic2");
  EXPECT_EQ(names[0].colour, kWhite);
  EXPECT_EQ(names[1].colour, kGrey);
  EXPECT_EQ(icons[0].at.x[2], 106u);
  EXPECT_EQ(icons[1].at.x[2], 108u);
  EXPECT_EQ(prices[0].at.x[1], 150u);
  EXPECT_EQ(prices[1].at.x[1], 80u);
}

// The sell grid: 6 rows of two cells, the bag's entries in them, the
// unsellable ones grey with the next icon, the cursor at the list's; the
// loop runs while its cell counter is below twice x11 as the hook leaves it.
TEST_F(ShopDrawTest, SellGrid) {
  stock(kSword, 2);
  stock(kHeavy, 1);
  stock(kTonic, 4);
  shop(0, {kSword});
  open_shop();
  call(MenuClass_ShopInitInternal, {menu_addr(), 1});
  ASSERT_EQ(menu().scroll_id_step, 2);
  ASSERT_EQ(gc()->temp_count, 3);
  gc()->temp_cursor = 2;
  draw(MenuClass_DrawShopItemSeal);
  const std::vector<Seen> frames = at(0x409354);
  ASSERT_EQ(frames.size(), 12u);
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(i32(frames[k].at.x[2]), kGrid.x + 2 + 294 * (k % 2));
    EXPECT_EQ(i32(frames[k].at.x[3]), kGrid.y + 2 + 44 * (k / 2));
    EXPECT_EQ(frames[k].at.x[4], 294u);
  }
  const std::vector<Seen> icons = at(0x409454), names = at(0x4094b0), counts = at(0x4094d4);
  ASSERT_EQ(names.size(), 3u);
  ASSERT_EQ(counts.size(), 3u);
  size_t icon = 0;
  for (int e = 0; e < 3; ++e) {
    SCOPED_TRACE(e);
    const int32_t id = gc()->temp_entries[e];
    const bool sellable = id != kHeavy;
    EXPECT_EQ(str(names[e].at.x[1]), "item" + std::to_string(id));
    EXPECT_EQ(names[e].colour, sellable ? kWhite : kGrey);
    EXPECT_EQ(i32(names[e].at.x[2]), kGrid.x + 2 + 294 * (e % 2) + 56);
    EXPECT_EQ(i32(counts[e].at.x[1]), held(id));
    if (gc()->temp_icons[e] == 0) continue;
    ASSERT_LT(icon, icons.size());
    EXPECT_EQ(i32(icons[icon].at.x[2]), gc()->temp_icons[e] + (sellable ? 0 : 1));
    ++icon;
  }
  EXPECT_EQ(icon, icons.size());
  const std::vector<Seen> cursor = at(0x40950c);
  ASSERT_EQ(cursor.size(), 1u);
  EXPECT_EQ(i32(cursor[0].at.x[1]), kGrid.x + 2);
  EXPECT_EQ(i32(cursor[0].at.x[2]), kGrid.y + 2 + 44 + 8);
  // The loop's limit from the hook: x11 = 1 ends it after two cells.
  hook_action() = [](GuestContext* c, uint64_t site) {
    if (site == 0x4092e8) c->x[11] = 1;
  };
  draw(MenuClass_DrawShopItemSeal);
  EXPECT_EQ(at(0x409354).size(), 2u);
}

// The member strip: the active slots spread over layout 340, an empty slot
// leaving its place; the models placed at their rows.
TEST_F(ShopDrawTest, MemberStripSpacing) {
  party({3, -1, 5});
  library_ints(0, 3);
  shop(0, {kSword});
  open_shop();
  const int32_t half = (kStrip.h - 6) / 6;
  const KelAnmCtrl* models[3] = {};
  for (int i : {0, 2}) models[i] = guest_ptr<KelAnmCtrl>(menu().anm_ctrl[menu().member_anm_index[i]]);
  const float before = models[0]->position.y;
  draw(MenuClass_DrawShopChara);
  for (int i : {0, 2}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(models[i]->position.x, static_cast<float>(kStrip.x + 32));
    EXPECT_EQ(models[i]->position.y, static_cast<float>(kStrip.y + half + 2 * half * i + 5));
  }
  EXPECT_NE(before, models[0]->position.y);
}

// The sale's quantity view is the purchase's, 96 units to the left.
TEST_F(ShopDrawTest, SaleQuantityIsDrawnFurtherLeft) {
  shop(0, {kSword});
  open_shop();
  menu().trade_id = kSword;
  menu().trade_num = 3;
  menu().trade_price = 300;
  const auto view = [this](int32_t state) {
    menu().sub_state = state;
    return drawn([this] { on_menu(MenuClass_DrawShopItemCount, {self()}); });
  };
  const Frame buy = view(2), sell = view(7);
  const Frame at0 = drawn([this] { call(KelGraphics3D_FillRect, {self(), 100, 0, 10, 10}); });
  const Frame left = drawn([this] { call(KelGraphics3D_FillRect, {self(), 4, 0, 10, 10}); });
  const float shift = left.vertices[0].pos[0] - at0.vertices[0].pos[0];
  ASSERT_NE(shift, 0.0f);
  ASSERT_GT(buy.vertices.size(), 0u);
  ASSERT_EQ(buy.vertices.size(), sell.vertices.size());
  for (size_t i = 0; i < buy.vertices.size(); ++i) {
    EXPECT_NEAR(sell.vertices[i].pos[0] - buy.vertices[i].pos[0], shift, 1e-4) << i;
    EXPECT_EQ(sell.vertices[i].pos[1], buy.vertices[i].pos[1]) << i;
  }
}

// The detail window darkens the whole screen and lists the unlocked jobs
// with the shown flag: white those that wear the item, grey the others.
TEST_F(ShopDrawTest, DetailWindowJobs) {
  jobs_.assign(4, JOB_DATA{});
  const uint64_t names[4] = {text("J"), text("JJJ"), text("JJJJJ"), text("JJJJJJJ")};
  for (int j = 0; j < 4; ++j) {
    jobs_[j].name = names[j];
    jobs_[j].flags = 0x02;
  }
  jobs_[0].equip_kinds = 0x1;  // wears swords
  jobs_[1].equip_kinds = 0x2;  // not
  jobs_[2].flags = 0;          // not shown
  jobs_[3].equip_kinds = 0x1;
  gc()->job_table = guest_addr(jobs_.data());
  gc()->job_count = 3;  // job 3 lies past the count
  for (int j = 0; j < 4; ++j) call(GameClass_LearnJob, {game(), static_cast<uint64_t>(j)});
  const auto vertices_of = [](const Frame& f, float r, float g, float b, float a) {
    int n = 0;
    for (const FrameVertex& v : f.vertices)
      if (std::fabs(v.col[0] - r) < 0.01f && std::fabs(v.col[1] - g) < 0.01f && std::fabs(v.col[2] - b) < 0.01f &&
          std::fabs(v.col[3] - a) < 0.01f)
        ++n;
    return n;
  };
  const float half = 128.0f / 255.0f;
  prepare("J");
  const Frame detail = drawn([this] { on_menu(MenuClass_DrawItemDetail, {guest_addr(&gc()->items[kSword])}); });
  const Frame grey_ref = drawn([this, &names] {
    call(GameClass_SetColor_int, {game(), kGrey});
    call(GameClass_DrawString_graphics, {game(), names[1], 128, 184, 9});
  });
  const Frame dark_ref = drawn([this] {
    call(GameClass_SetColor_int, {game(), 0x00000080u});
    call(GameClass_FillRect, {game(), 0, 0, 640, 384});
  });
  ASSERT_GT(vertices_of(grey_ref, half + 0.0f, half, half, 1.0f), 0);
  EXPECT_EQ(vertices_of(detail, half, half, half, 1.0f), vertices_of(grey_ref, half, half, half, 1.0f));
  EXPECT_GE(vertices_of(detail, 0, 0, 0, half), vertices_of(dark_ref, 0, 0, 0, half));
  // With a job mask naming job 0 alone, job 1 stays grey and job 0 white.
  gc()->items[kSword].equip_jobs = 0x1;
  const Frame masked = drawn([this] { on_menu(MenuClass_DrawItemDetail, {guest_addr(&gc()->items[kSword])}); });
  EXPECT_EQ(vertices_of(masked, half, half, half, 1.0f), vertices_of(grey_ref, half, half, half, 1.0f));
  gc()->items[kSword].equip_jobs = 0x2;
  const Frame other = drawn([this] { on_menu(MenuClass_DrawItemDetail, {guest_addr(&gc()->items[kSword])}); });
  EXPECT_GT(vertices_of(other, half, half, half, 1.0f), vertices_of(grey_ref, half, half, half, 1.0f));
}

}  // namespace

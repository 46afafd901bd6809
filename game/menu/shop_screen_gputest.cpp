// What the player sees of the shop: the buy tab and the sell grid drawn
// through the game code on the real WebGPU back end, the pixels read back
// (and written as PNG files when TRX_SHOT_DIR names a folder): the rows
// and cells stop at the scroll band's edges, and the tab of the other side
// is darkened while a quantity is chosen.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/draw/layout.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/menu/shop_draw.guest.h"
#include "game/menu/shop_fixture.h"
#include "support/menu_gpu.h"

namespace {

using gputest::pixel;
using gputest::Rgba;

constexpr int32_t kSword = 11, kHelm = 12, kTonic = 13, kHeavy = 17;

class ShopGpuTest : public MenuGpuOver<ShopTest> {
 protected:
  void SetUp() override {
    MenuGpuOver<ShopTest>::SetUp();
    start_gpu();
    item(kSword, 1, 100, 0, 10);
    item(kHelm, 17, 60);
    item(kTonic, 24, 30);
    item(kHeavy, 16, 101, 0x0008);
  }
  static bool same(const Rgba& a, const Rgba& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
  static int brightness(const Rgba& p) { return p.r + p.g + p.b; }
  // The background and the shop's layout windows alone, to compare with.
  std::function<void()> background(std::initializer_list<int32_t> windows) {
    std::vector<int32_t> ids(windows);
    return [this, ids] {
      call(GameClass_DrawMenuBG, {game(), self()});
      for (int32_t id : ids) call(GameClass_DrawLayoutData_graphics, {game(), static_cast<uint32_t>(id), 0, 0});
    };
  }
  // Outside the scroll band the list's pixels are the background's; inside
  // it the rows' frames show (their insides are the background's).
  void expect_clipped(const std::vector<uint8_t>& list, const std::vector<uint8_t>& base) {
    const int top = menu().scroll_top, bottom = menu().scroll_top + menu().scroll_height;
    for (int x : {60, 250, 450}) {
      SCOPED_TRACE(x);
      for (int y : {top - 3, top - 1, bottom, bottom + 1})
        EXPECT_TRUE(same(pixel(list, 640, x, y), pixel(base, 640, x, y))) << "y " << y;
      int changed = 0;
      for (int y = top; y < bottom; y += 4) changed += same(pixel(list, 640, x, y), pixel(base, 640, x, y)) ? 0 : 1;
      EXPECT_GT(changed, (bottom - top) / 16);
    }
  }
};

TEST_F(ShopGpuTest, TheBuyTabAndTheSellGridClippedAtTheirBand) {
  stock(kSword, 2);
  stock(kHeavy, 1);
  stock(kTonic, 3);
  shop(0, {kSword, kHelm, kTonic, kSword, kHelm, kTonic, kSword, kHelm});
  open_shop();
  // The buy list scrolled by 20 units: its first row starts above the band,
  // the last ends below it.
  menu().scroll_pos = 20;
  const std::vector<uint8_t> base = shot("shop_buy_base", background({339}));
  const std::vector<uint8_t> buy = shot("shop_buy", [&] {
    background({339})();
    on_menu(MenuClass_DrawShopItemBuy, {self()});
  });
  expect_clipped(buy, base);
  // The whole buy tab, and the same while a quantity is chosen: the sell
  // tab darkened.
  menu().scroll_pos = 0;
  const std::vector<uint8_t> tab = shot("shop_buy_tab", [&] { on_menu(MenuClass_DrawShop, {self()}); });
  ASSERT_EQ(shop_step(kConfirm), 1);
  ASSERT_EQ(menu().sub_state, 2);
  const std::vector<uint8_t> quantity = shot("shop_quantity", [&] { on_menu(MenuClass_DrawShop, {self()}); });
  const int sell_x = kTabRow.x + 233 + 200, buy_x = kTabRow.x + 200, tab_y = kTabRow.y + 6;
  EXPECT_LT(brightness(pixel(quantity, 640, sell_x, tab_y)), brightness(pixel(tab, 640, sell_x, tab_y)));
  EXPECT_TRUE(same(pixel(quantity, 640, buy_x, tab_y), pixel(tab, 640, buy_x, tab_y)));
  // The sell grid, scrolled by 30 units.
  ASSERT_EQ(shop_step(kCancel), 1);
  ASSERT_EQ(shop_step(0, 0, 10001), 1);
  ASSERT_EQ(menu().sub_state, 6);
  menu().scroll_pos = 30;
  const std::vector<uint8_t> grid_base = shot("shop_sell_base", background({343}));
  const std::vector<uint8_t> grid = shot("shop_sell", [&] {
    background({343})();
    on_menu(MenuClass_DrawShopItemSeal, {self()});
  });
  expect_clipped(grid, grid_base);
  menu().scroll_pos = 0;
  shot("shop_sell_tab", [&] { on_menu(MenuClass_DrawShop, {self()}); });
}

}  // namespace

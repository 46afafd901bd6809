// What the player sees of the help screen: the column list and a page of
// the fixture game's help drawn through the game code on the real WebGPU
// back end, the pixels read back (and written as PNG files beside the test's
// folder when TRX_SHOT_DIR names one): the rows' windows stop at the list
// band's edges, where the list window and the background show.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/core/draw/layout.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/menu/help_fixture.h"
#include "game/menu/help_screen.guest.h"
#include "support/menu_gpu.h"

namespace {

using gputest::pixel;
using gputest::Rgba;
using help_fixture::kListH;
using help_fixture::kListY;

class HelpGpuTest : public MenuGpuOver<help_fixture::HelpTest> {
 protected:
  void SetUp() override {
    MenuGpuOver<help_fixture::HelpTest>::SetUp();
    start_gpu();
    use_help(gamedata::help_texts());
  }
  static bool same(const Rgba& a, const Rgba& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
};

TEST_F(HelpGpuTest, TheColumnListAndAPageClippedAtTheListBand) {
  on_menu(MenuClass_SetHelpDialog);
  open_help();
  menu().state = 1;
  menu().help_column = 1;
  // The background and the list window alone (with its frame for the
  // list), to compare with.
  const auto background = [&](bool frame) {
    return [=, this] {
      call(GameClass_DrawMenuBG, {game(), self()});
      call(GameClass_DrawLayoutData_graphics, {game(), 377, 0, 0});
      if (frame) call(GameClass_DrawLayoutData_graphics, {game(), 378, 0, 0});
    };
  };
  const std::vector<uint8_t> base = shot("help_list_base", background(true));
  const std::vector<uint8_t> page_base = shot("help_page_base", background(false));
  // The list scrolled by 20 units: the first row starts above the band,
  // the last ends below it.
  menu().scroll_pos = 20;
  const std::vector<uint8_t> list = shot("help_columns", [&] { on_menu(MenuClass_DrawHelpColumn, {self()}); });
  const int top = menu().scroll_top, bottom = menu().scroll_top + menu().scroll_height;
  ASSERT_EQ(top, kListY + 2);
  ASSERT_EQ(bottom, kListY + kListH - 2);
  for (int x : {60, 300, 500}) {
    SCOPED_TRACE(x);
    // Outside the band: what the background and the list window show.
    for (int y : {top - 6, top - 1, bottom, bottom + 10})
      EXPECT_TRUE(same(pixel(list, 640, x, y), pixel(base, 640, x, y))) << "y " << y;
    // Inside it, the rows' windows.
    int changed = 0;
    for (int y = top; y < bottom; y += 4) changed += same(pixel(list, 640, x, y), pixel(base, 640, x, y)) ? 0 : 1;
    EXPECT_GT(changed, (bottom - top) / 8);
  }
  // A page of column 2: its title and lines within the band alone.
  menu().help_column = 2;
  menu().help_mode_next = 2;
  menu_step();
  ASSERT_EQ(menu().help_mode, 2);
  menu().scroll_pos = 30;
  const std::vector<uint8_t> page = shot("help_page", [&] { on_menu(MenuClass_DrawHelpPage, {self()}); });
  for (int x : {60, 300, 500})
    for (int y : {top - 1, bottom})
      EXPECT_TRUE(same(pixel(page, 640, x, y), pixel(page_base, 640, x, y))) << x << ", " << y;
}

}  // namespace

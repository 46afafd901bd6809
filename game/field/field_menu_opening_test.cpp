// The menu pause's field-menu openings (sub-steps 0-4 and the world map of
// 7) stepped through the mode machine on the menus' fixture: the menu opened
// with its kind on the 8th step of the pause, as an overlay, the return
// requested at once; and the opening table's kinds against the menu's own.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/field/field_class.h"
#include "game/field/field_mode.guest.h"
#include "game/field/field_provider.h"
#include "support/menu_fixture.h"

namespace {

class FieldMenuOpeningTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    use_distinct_layout();
    party({});
    system_.assign(320, 0);
    system_[36] = 12;
    system_[39] = 20;
    system_[40] = 21;
    field().system_data = guest_addr(system_.data());
    field().player_chara = guest_addr(&field().charas[0]);
    gc()->scene = 3;
  }
  FieldClass& field() { return gc()->field; }
  uint64_t field_addr() { return guest_addr(&gc()->field); }
  void field_step() { call(FieldClass_SceneMain, {field_addr()}); }
  // The pause requested from Main, then its seven waiting steps and the
  // opening step.
  void pause(uint32_t sub) {
    field().mode = field().next_mode = 0x20000;
    call(FieldClass_SetNextMode, {field_addr(), 0x30000 + sub});
    for (int n = 0; n < 7; ++n) {
      field_step();
      ASSERT_EQ(menu().is_open, 0) << "step " << n;
    }
    field_step();
  }

  std::vector<uint8_t> system_;
};

// Sub-steps 0-4 open the field menu in the kind table's entry for the
// sub-step (distinct screenless kinds stand in for the screens here, so the
// entry each sub-step takes shows), with the open flag, and request the
// return at once.
TEST_F(FieldMenuOpeningTest, SubStepsZeroToFourOpenTheFieldMenuInTheirKind) {
  const uint64_t kinds = field_role(FieldRole::kPauseMenuKinds);
  const auto kept = guest_read<std::array<int32_t, kPauseSubSteps>>(kinds);
  const std::array<int32_t, kPauseSubSteps> standing = {kMenuNoScreen, 17, 18, 19, 20, 21, 22, 23};
  guest_write(kinds, standing);
  for (uint32_t sub = 0; sub <= 4; ++sub) {
    SCOPED_TRACE(sub);
    pause(sub);
    EXPECT_EQ(menu().is_open, 1);
    EXPECT_EQ(menu().open_flag, 1);
    EXPECT_EQ(menu().open_mode, standing[sub]);
    EXPECT_EQ(menu().mode, standing[sub]);
    EXPECT_EQ(field().next_mode, 0x31000u);
    EXPECT_EQ(field().pause_phase, 1);
    EXPECT_EQ(gc()->save_scene_open, 0);
    on_menu(MenuClass_MenuEnd);
    EXPECT_EQ(menu().is_open, 0);
  }
  guest_write(kinds, kept);
}

// The kinds the table gives sub-steps 0-4 are the menu's main menu, its save
// screen, the formation, the name input and the shop.
TEST(FieldMenuOpeningKinds, TheTableNamesTheMenusScreens) {
  const auto kinds = guest_read<std::array<int32_t, kPauseSubSteps>>(field_role(FieldRole::kPauseMenuKinds));
  const auto openings = guest_read<std::array<uint8_t, kPauseSubSteps>>(field_role(FieldRole::kPauseOpenings));
  const int32_t want[5] = {kMenuMain, kMenuSave, kMenuFormation, kMenuNameInput, kMenuShop};
  for (int sub = 0; sub < 5; ++sub) {
    SCOPED_TRACE(sub);
    EXPECT_EQ(openings[static_cast<size_t>(sub)], kOpenFieldMenu);
    EXPECT_EQ(kinds[static_cast<size_t>(sub)], want[sub]);
  }
  EXPECT_EQ(openings[7], kOpenWorldMap);
}

// Sub-step 7 opens the world map (menu mode 16) whatever the kind table says.
TEST_F(FieldMenuOpeningTest, SubStepSevenOpensTheWorldMap) {
  for (uint64_t i = 0; i < guest_pending_count; ++i)
    if (std::string(guest_pending_names[i]) == "MenuClass::SetWorldMapParam()")
      GTEST_SKIP() << "the world map's set-up is not built yet";
  pause(7);
  EXPECT_EQ(menu().is_open, 1);
  EXPECT_EQ(menu().open_mode, kMenuWorldMap);
  EXPECT_EQ(field().next_mode, 0x31000u);
  on_menu(MenuClass_MenuEnd);
}

}  // namespace

// The equipment screen's set-up on the equipment rules' game object: the
// displayed stats before and after, and the optimum the ability screen asks
// for (the equipment put on, the result flag, the dialog with its message).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/menu/equip_fixture.h"
#include "game/menu/menu_modes.guest.h"

namespace {

using gamedata::equipment_fields;

constexpr int32_t kBlade = 51, kHelmet = 55;

class EquipSetUpTest : public EquipTest {
 protected:
  void SetUp() override {
    EquipTest::SetUp();
    load_items({{kBlade, equipment_fields(1, 0, {30, 0, 0, 0})}, {kHelmet, equipment_fields(17, 0, {5, 0, 0, 0})}});
    rebuild();
    texts_.assign(50, "");
    texts_[46] = "Best equipment chosen";
    for (const std::string& t : texts_) pointers_.push_back(guest_addr(t.c_str()));
    game().system_messages.entries = guest_addr(pointers_.data());
    game().system_messages.count = static_cast<int32_t>(pointers_.size());
  }
  void TearDown() override {
    if (game().dialog_message != 0) call(FREE_, {game().dialog_message});
    game().dialog_message = 0;
    game().system_messages = {};
    EquipTest::TearDown();
  }
  std::vector<std::string> texts_;
  std::vector<uint64_t> pointers_;
};

TEST_F(EquipSetUpTest, TheOptimumAskedForByTheAbilityScreen) {
  for (bool optimum : {false, true}) {
    SCOPED_TRACE(optimum);
    wear({});
    std::memset(game().item_count[0], 0, sizeof game().item_count[0]);
    std::memset(game().item_list[0], 0, sizeof game().item_list[0]);
    stock(kBlade, 1);
    stock(kHelmet, 1);
    game().menu_result_flags = optimum ? 0 : 2;
    game().dialog_open = 0;
    menu().mode = kMenuEquip;
    menu().current_member = kPartySlot;
    menu().next_sub_state = optimum ? 3 : 5;
    menu().config_page = 4;  // word 40, the slot cursor
    on_menu(MenuClass_InitMenuMode, {kMenuEquip, 0, 0});
    EXPECT_EQ(menu().config_page, 0);
    EXPECT_EQ(menu().sub_state, 0);
    EXPECT_EQ(member().equip[0], optimum ? kBlade : 0);
    EXPECT_EQ(member().equip[2], optimum ? kHelmet : 0);
    EXPECT_EQ(game().menu_result_flags & 2, optimum ? 2u : 0u);
    EXPECT_EQ(menu().next_sub_state, optimum ? 0 : 5);
    EXPECT_EQ(game().dialog_open, optimum ? 1 : 0);
    if (optimum) {
      ASSERT_NE(game().dialog_message, 0u);
      EXPECT_STREQ(guest_ptr<const char>(game().dialog_message), "Best equipment chosen");
      EXPECT_EQ(game().dialog_type, 0);
      EXPECT_EQ(game().dialog_dim, 1);
    }
    // The stats shown: the member's derived values after the change, the
    // attack as displayed, before and after alike.
    const int32_t* stats = &member().max_hp;
    for (int k = 0; k < 13; ++k) {
      SCOPED_TRACE(k);
      const int32_t want = k == 7 ? static_cast<int32_t>(method(GameClass_CalcViewAtc, {member_addr()})) : stats[k];
      EXPECT_EQ(menu().compare_values[1][k], want);
      EXPECT_EQ(menu().compare_values[0][k], want);
    }
    // The screen's widgets of sub-state 0.
    std::vector<int32_t> ids;
    for (const MenuWidgetEntry& e : menu().widget)
      if (e.id != 0) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{394, 168, 169, 390}));
  }
}

}  // namespace

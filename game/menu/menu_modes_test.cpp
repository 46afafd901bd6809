// The field menu's mode machine run as the game runs it: opened with
// MenuInit, stepped by GameClass::MainFunc, drawn with DrawMenu into the
// frame lists, closed by MenuEnd; the set-ups of the modes whose screens
// are not needed to observe them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/save/save_scene.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/menu/menu_lists.guest.h"
#include "game/menu/menu_modes.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "support/menu_fixture.h"
#include "support/save_builder.h"
#include "support/test_files.h"

namespace {

constexpr uint32_t kCancel = 0x400000, kConfirm = 0x100020;

class MenuModesTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    use_distinct_layout();
    party({});
    gc()->scene = -1;
  }

  // The veil's alpha over the whole screen in a frame, -1 when none is drawn.
  int veil(const Frame& f) {
    for (const DrawRecord& d : f.draws) {
      if (d.count == 0) continue;
      const std::array<int, 4> b = bounds(d.first, d.count);
      if (b != std::array<int, 4>{0, 0, 640, 384}) continue;
      const FrameVertex& v = f.vertices[d.first];
      if (v.col[0] != 0.0f || v.col[1] != 0.0f || v.col[2] != 0.0f) continue;
      return static_cast<int>(std::lround(v.col[3] * 255.0f));
    }
    return -1;
  }
  // Widget ids in table order, up to the first free entry.
  std::vector<int32_t> widget_ids() {
    std::vector<int32_t> ids;
    for (const MenuWidgetEntry& e : menu().widget)
      if (e.id != 0) ids.push_back(e.id);
    return ids;
  }
};

// ---- Opening, fades and closing ----------------------------------------------------------

TEST_F(MenuModesTest, MenuInitOpensWithEverythingReset) {
  menu().next_sub_state = 7;
  menu().wait_tap = 1;
  menu().item_cursor = menu().equip_slot = menu().target_slot = menu().screen_word52 = 9;
  menu().slide_state = menu().slide_offset = menu().slide_dir = 3;
  open_menu(kMenuNoScreen);
  const MenuClass& m = menu();
  EXPECT_EQ(m.is_open, 1);
  EXPECT_EQ(m.open_flag, 1);
  EXPECT_EQ(m.is_closed, 0);
  EXPECT_EQ(m.state, 0);
  EXPECT_EQ(m.state_count, 0);
  EXPECT_EQ(m.mode, kMenuNoScreen);
  EXPECT_EQ(m.next_mode, kMenuNoScreen);
  EXPECT_EQ(m.open_mode, kMenuNoScreen);
  EXPECT_EQ(m.next_sub_state, -1);
  EXPECT_EQ(m.wait_tap, 0);
  EXPECT_EQ(m.item_cursor | m.equip_slot | m.target_slot | m.screen_word52, 0);
  EXPECT_EQ(m.slide_state | m.slide_offset | m.slide_dir, 0);
  for (int i = 0; i < 24; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(m.anm_ctrl[i], 0u);
    EXPECT_EQ(m.member_model_key[i], -1);
    EXPECT_TRUE(guest_ptr<KelAnmCtrl>(m.anm_ctrl[i])->playing);
  }
  for (uint64_t w : {m.party_lists, m.target_list, m.config_widget}) ASSERT_NE(w, 0u);
}

// The opening veil fades 255 .. 0 over six frames without a screen step
// (no touch is handled); the menu then runs its steps and draws no veil.
TEST_F(MenuModesTest, TheOpeningFadeRunsNoScreenStep) {
  open_menu(kMenuNoScreen);
  on_menu(MenuClass_AddWidget_rect, {10, 0, 0, 640, 384, 0});
  struct Frame_ {
    int veil;
    int32_t state, state_count;
  };
  const Frame_ want[] = {{255, 0, 0}, {204, 0, 1}, {153, 0, 2}, {102, 0, 3},
                         {51, 0, 4},  {0, 0, 5},   {-1, 1, 7},  {-1, 1, 8}};
  for (size_t k = 0; k < std::size(want); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(menu().state, want[k].state);
    EXPECT_EQ(menu().state_count, want[k].state_count);
    EXPECT_EQ(veil(menu_frame()), want[k].veil);
    // A tap (down on even frames, up on odd ones) reaches the widgets only
    // once the menu is active.
    menu_touch(k % 2 == 0 ? kTouchDown : kTouchUp, 20, 20);
    EXPECT_EQ(menu().press_id, k == 6 ? 10 : 0);
    EXPECT_EQ(menu().release_id, k == 7 ? 10 : 0);
  }
}

// The closing fade: a mode asked for while closing is applied at the next
// step without restarting the fade; isClosed is set in the step that finds
// the count at 5, and the step after that ends the menu.
TEST_F(MenuModesTest, TheClosingFadeEndsTheMenu) {
  open_menu(kMenuNoScreen);
  menu().state = 2;
  menu().state_count = 0;
  menu().next_mode = 17;
  gc()->dialog_remain = 1;
  const int want_veil[] = {0, 51, 102, 153, 204, 255};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(veil(menu_frame()), want_veil[k]);
    menu_step();
    EXPECT_EQ(menu().is_closed, 0);
    EXPECT_EQ(menu().state, 2);
    EXPECT_EQ(menu().state_count, k + 1);
  }
  EXPECT_EQ(menu().mode, 17);
  EXPECT_EQ(gc()->dialog_remain, 0);
  EXPECT_EQ(veil(menu_frame()), 255);
  menu_step();
  EXPECT_EQ(menu().is_closed, 1);
  EXPECT_EQ(menu().is_open, 1);
  menu_step();
  EXPECT_EQ(menu().is_open, 0);
  EXPECT_EQ(menu().party_lists | menu().target_list | menu().config_widget, 0u);
}

// The requested mode and sub-state are applied at the start of the step,
// before its touch handling, with the screen's widgets of the new mode.
TEST_F(MenuModesTest, AModeChangeIsAppliedBeforeTheStepsInput) {
  open_menu(kMenuNoScreen);
  menu().state = 1;
  on_menu(MenuClass_AddWidget_rect, {10, 0, 0, 640, 384, 0});
  touch_event(kTouchDown, 20, 20);
  menu().next_mode = 17;
  menu().next_sub_state = 4;
  menu().mode_count = 9;
  menu_step();
  EXPECT_EQ(menu().mode, 17);
  EXPECT_EQ(menu().sub_state, 4);
  EXPECT_EQ(menu().next_sub_state, -1);
  EXPECT_EQ(menu().mode_count, 1);
  // The old widget was gone before the touch was tested.
  EXPECT_EQ(menu().press_id, 0);
  EXPECT_EQ(menu().touching, 1);
  // The configuration, asked for during the opening fade: page 0 and its
  // widgets, the sub-state asked for.
  menu().state = 0;
  menu().next_mode = kMenuConfig;
  menu().next_sub_state = 2;
  menu().config_page = 1;
  menu_step();
  EXPECT_EQ(menu().mode, kMenuConfig);
  EXPECT_EQ(menu().config_page, 0);
  EXPECT_EQ(menu().sub_state, 2);
  EXPECT_EQ(widget_ids(), (std::vector<int32_t>{390}));
  const MenuWidget* page = guest_ptr<MenuWidget>(menu().config_widget);
  EXPECT_GT(page->items.count, 0);
}

// With the item detail window open the step waits for a key or a released
// touch: no screen step, the counters frozen; the closing key or touch asks
// for sound 1 and rebuilds the widgets.
TEST_F(MenuModesTest, TheDetailWindowWaitsForAKeyOrATouch) {
  struct Case {
    const char* name;
    uint32_t trigger;
    bool touch;
    bool ends;
  };
  const Case cases[] = {
      {"nothing", 0, false, false},
      {"the cancel key", kCancel, false, true},
      {"a released touch", 0, true, true},
      {"the confirm key", kConfirm, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_menu(kMenuNoScreen);
    menu().state = 1;
    menu().state_count = 12;
    menu().mode_count = 30;
    menu().wait_tap = 1;
    on_menu(MenuClass_AddWidget_rect, {10, 0, 0, 640, 384, 0});
    gc()->reserve_soft[0] = gc()->reserve_soft[1] = 7;
    if (c.touch) {
      menu_touch(kTouchDown, 5, 5);
      EXPECT_EQ(menu().wait_tap, 1);
      touch_event(kTouchUp);
    }
    menu_step(c.trigger);
    EXPECT_EQ(menu().wait_tap, c.ends ? 0 : 1);
    EXPECT_EQ(sound_requested(), c.ends ? 1 : 0);
    EXPECT_EQ(menu().state_count, 12);
    EXPECT_EQ(menu().mode_count, 30);
    EXPECT_EQ(gc()->reserve_soft[0], 0);
    EXPECT_EQ(gc()->reserve_soft[1], 1);
    // The rebuilt set of mode 14 is empty.
    EXPECT_EQ(widget_ids().empty(), c.ends);
    on_menu(MenuClass_MenuEnd);
  }
}

// Modes without a screen step and draw nothing; the animation controls run
// on the mode's step count.
TEST_F(MenuModesTest, ModesWithoutAScreen) {
  for (int32_t mode : std::initializer_list<int32_t>{kMenuNoScreen, 17, -1, 400}) {
    SCOPED_TRACE(mode);
    open_menu(mode);
    EXPECT_TRUE(widget_ids().empty());
    menu().state = 1;
    menu().mode_count = 6;
    menu_step();
    const KelAnmCtrl* a = guest_ptr<KelAnmCtrl>(menu().anm_ctrl[5]);
    EXPECT_EQ(a->time, 6.0f + a->speed);
    EXPECT_EQ(menu().mode_count, 7);
    const Frame f = menu_frame();
    EXPECT_TRUE(f.draws.empty());
    on_menu(MenuClass_MenuEnd);
  }
}

// Leaving the help for the configuration re-enters it on page 2.
TEST_F(MenuModesTest, LeavingTheHelpForTheConfiguration) {
  menu().help_return_mode = kMenuConfig;
  gc()->dialog_remain = 1;
  open_menu(kMenuHelpReturn);
  EXPECT_EQ(menu().mode, kMenuConfig);
  EXPECT_EQ(menu().next_mode, kMenuConfig);
  EXPECT_EQ(menu().config_page, 2);
  EXPECT_EQ(gc()->dialog_remain, 0);
  EXPECT_EQ(menu().state, 0);
  EXPECT_EQ(menu().sub_state, 0);
  // The page was rebuilt as page 2: its tab shows as the open one.
  const uint64_t tab = call(MenuWidget_GetItem, {menu().config_widget, 399});
  ASSERT_NE(tab, 0u);
  EXPECT_EQ(ui::item(tab)->toggled, 1);
  // A help opened from mode 12 itself comes back to mode 12 once.
  on_menu(MenuClass_MenuEnd);
  menu().help_return_mode = kMenuHelpReturn;
  open_menu(kMenuHelpReturn);
  EXPECT_EQ(menu().mode, kMenuHelpReturn);
  EXPECT_EQ(menu().next_mode, kMenuHelpReturn);
}

// Repeated opening and closing: controls 0-22 released, control 23 not,
// picture slots 11-32 disposed, and every block of list 6 and the
// containers freed (the sanitizer build's leak check sees the rest).
TEST_F(MenuModesTest, RepeatedOpenAndClose) {
  std::vector<KelTexture> textures(34);
  for (int n = 0; n < 34; ++n) textures[n] = texture(4, 4, 4, 4);
  gc()->texture_manager.textures = guest_addr(textures.data());
  gc()->texture_manager.texture_count = 34;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    open_menu(kMenuNoScreen);
    std::vector<KelAnmCtrl> own(24);
    for (int i = 0; i < 24; ++i) {
      own[i] = *guest_ptr<KelAnmCtrl>(menu().anm_ctrl[i]);
      own[i].image_count = 3;
      menu().anm_ctrl[i] = guest_addr(&own[i]);
      menu().member_model_key[i] = 100 + i;
    }
    for (int n = 11; n <= 32; ++n)
      if (textures[n].texture_name == 0) textures[n] = texture(4, 4, 4, 4);
    on_menu(MenuClass_MenuEnd);
    EXPECT_EQ(menu().is_open, 0);
    for (int i = 0; i < 24; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(own[i].image_count, i <= 22 ? 0 : 3);
      EXPECT_EQ(menu().member_model_key[i], i <= 21 ? -1 : 100 + i);
      EXPECT_EQ(menu().anm_ctrl[i], 0u);
    }
    for (int n = 10; n < 34; ++n) EXPECT_EQ(textures[n].texture_name == 0, n >= 11 && n <= 32) << n;
    EXPECT_EQ(menu().party_lists | menu().target_list | menu().config_widget, 0u);
  }
  gc()->texture_manager.textures = 0;
  gc()->texture_manager.texture_count = 0;
}

// The save mode opens the save scene and falls back to the main menu: the
// step after the save scene closed applies mode 0 with its widgets.
TEST_F(MenuModesTest, TheSaveModeOpensTheSaveSceneAndFallsBack) {
  call(SetSaveDirectory);
  write_file(save_path("save.bin"), SaveBuilder().str());
  open_menu(kMenuNoScreen);
  menu().main_cursor = 6;
  menu().next_mode = kMenuSave;
  menu().sub_state = 3;
  menu_step();
  EXPECT_EQ(gc()->save_scene_open, 1);
  EXPECT_EQ(gc()->save_scene_mode, 0);
  EXPECT_EQ(gc()->save_scene_phase, 1);
  EXPECT_EQ(menu().mode, kMenuSave);
  EXPECT_EQ(menu().next_mode, kMenuMain);
  EXPECT_EQ(menu().sub_state, 3);
  call(GameClass_EndSaveScene, {game()});
  EXPECT_EQ(gc()->save_scene_open, 0);
  menu_step();
  EXPECT_EQ(menu().mode, kMenuMain);
  EXPECT_EQ(menu().main_cursor, 6);
  EXPECT_EQ(menu().sub_state, 0);
  EXPECT_EQ(widget_ids(), (std::vector<int32_t>{51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 391, 390}));
}

// The world-map block: its containers and place records freed (without
// Finalize), everything cleared and the zoom and target taken from the
// game's default at 0x6f830; ClearWorldMap the same without freeing.
TEST_F(MenuModesTest, TheWorldMapBlock) {
  const float defaults[4] = {1.5f, 2.5f, -3.0f, 40.0f};
  image().write(0x6f830, defaults);
  for (bool release : {true, false}) {
    SCOPED_TRACE(release);
    MenuClass& m = menu();
    uint64_t tabs = 0, list = 0, places = 0;
    if (release) {
      tabs = call(operator_new, {sizeof(MenuWidget)});
      call(MenuWidget_ctor, {tabs});
      list = call(operator_new, {sizeof(MenuWidget)});
      call(MenuWidget_ctor, {list});
      places = call(operator_new_array, {64});
    }
    m.world_map_tabs = tabs;
    m.world_map_list_widget = list;
    m.world_map_list = 0x1234;
    m.world_map_places = places;
    m.world_map_kind = m.world_map_place_count = 3;
    m.world_map_cells[0] = m.world_map_cells[1] = 9;
    m.world_map_pos = m.world_map_zoom = m.world_map_target = {7.0f, 8.0f};
    on_menu(release ? MenuClass_ReleaseWorldMap : MenuClass_ClearWorldMap);
    EXPECT_EQ(m.world_map_tabs | m.world_map_list_widget | m.world_map_list | m.world_map_places, 0u);
    EXPECT_EQ(m.world_map_kind | m.world_map_place_count | m.world_map_cells[0] | m.world_map_cells[1], 0);
    EXPECT_EQ(m.world_map_pos.x, 0.0f);
    EXPECT_EQ(m.world_map_pos.y, 0.0f);
    EXPECT_EQ(m.world_map_zoom.x, 1.5f);
    EXPECT_EQ(m.world_map_zoom.y, 2.5f);
    EXPECT_EQ(m.world_map_target.x, -3.0f);
    EXPECT_EQ(m.world_map_target.y, 40.0f);
  }
}

// The small members: the containers by number, the shop's modes and the
// selling price.
TEST_F(MenuModesTest, ContainersShopModesAndTheSellingPrice) {
  open_menu(kMenuNoScreen);
  const struct {
    int32_t n;
    uint64_t want;
  } widgets[] = {{0, menu().party_lists}, {1, menu().target_list}, {2, menu().config_widget}, {3, 0}, {-1, 0}};
  for (const auto& c : widgets) EXPECT_EQ(on_menu(MenuClass_GetMenuWidget, {w(c.n)}), c.want) << c.n;
  for (int32_t s = -1; s <= 9; ++s) {
    menu().sub_state = s;
    EXPECT_EQ(on_menu(MenuClass_IsShopBuyMode) & 0xff, s >= 0 && s <= 5 ? 1u : 0u) << s;
    EXPECT_EQ(on_menu(MenuClass_IsShopSellMode) & 0xff, s >= 6 && s <= 8 ? 1u : 0u) << s;
  }
  struct Price {
    int32_t price;
    uint16_t flags;
    int32_t want;
  };
  for (const Price& p : {Price{101, 0, 50}, Price{-7, 0, -3}, Price{5000, 0x10, 1}, Price{8, 0x08, 4}}) {
    std::array<uint8_t, 96> item{};
    std::memcpy(item.data() + 20, &p.price, 4);
    std::memcpy(item.data() + 38, &p.flags, 2);
    EXPECT_EQ(static_cast<int32_t>(on_menu(MenuClass_GetSellPrice, {guest_addr(item.data())})), p.want) << p.price;
  }
}

// ---- Set-ups ---------------------------------------------------------------------------

// The main menu's set-up: a picture for each occupied slot in its own
// control, the cursor on entry 2, the party lists built; the formation
// behind a shop starts with the cursor on the first occupied slot, the
// choice open and the main cursor on entry 4 in sub-state 1.
TEST_F(MenuModesTest, TheMainMenuAndTheFormationSetUps) {
  party({-1, 3, -1, 5});
  open_menu(kMenuMain);
  EXPECT_EQ(menu().main_cursor, 2);
  EXPECT_EQ(menu().picture_style, 0);
  EXPECT_EQ(menu().sub_state, 0);
  for (int s = 0; s < 8; ++s) {
    SCOPED_TRACE(s);
    const bool held = s == 1 || s == 3;
    EXPECT_EQ(menu().member_model_key[s] != -1, held);
    if (held) {
      EXPECT_EQ(menu().member_anm_index[s], s);
    }
  }
  EXPECT_EQ(guest_ptr<MenuWidget>(menu().party_lists)->items.count, 2);
  EXPECT_EQ(widget_ids(), (std::vector<int32_t>{51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 391, 390}));
  menu().open_mode = kMenuShop;
  menu().mode = kMenuFormation;
  menu().first_choice = 6;
  on_menu(MenuClass_InitMenuMode, {kMenuFormation, 0, 0});
  EXPECT_EQ(menu().cursor_index, 1);
  EXPECT_EQ(menu().first_choice, -1);
  EXPECT_EQ(menu().main_cursor, 4);
  EXPECT_EQ(menu().sub_state, 1);
  EXPECT_EQ(widget_ids(), (std::vector<int32_t>{390}));
  const uint64_t info = call(MenuWidget_GetItem, {menu().party_lists, 0});
  ASSERT_NE(info, 0u);
  EXPECT_EQ(guest_read<uint8_t>(info + 200), 1);
  EXPECT_EQ(guest_read<float>(info + 204), 24.0f);
  EXPECT_EQ(guest_read<int32_t>(info + 208), -100);
  EXPECT_EQ(guest_read<uint8_t>(info + 187), 1);
}

// The item screen's cells: the last filled bag slot + 1, even, at least 2;
// the cursor lowered into them.
TEST_F(MenuModesTest, TheItemListLength) {
  std::vector<int32_t> counts(640, 0);
  gc()->bag_counts = guest_addr(counts.data());
  struct Case {
    const char* name;
    std::vector<int> filled;
    int32_t cursor, length, cursor_after;  // the cursor is cleared first
  };
  const Case cases[] = {
      {"an empty bag", {}, 0, 2, 0},
      {"slot 0 only", {0}, 1, 2, 0},
      {"slots 0 and 4", {0, 4}, 3, 6, 0},
      {"slot 639", {639}, 0, 640, 0},
  };
  open_menu(kMenuNoScreen);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(counts.begin(), counts.end(), 0);
    for (int i : c.filled) counts[i] = 5;
    gc()->bag_sort_order = 2;
    menu().item_tab = 2;
    menu().item_target_all = 1;
    menu().item_cursor = c.cursor;
    menu().mode = kMenuItem;
    on_menu(MenuClass_InitMenuMode, {kMenuItem, 0, 0});
    EXPECT_EQ(menu().item_list_length, c.length);
    EXPECT_EQ(menu().scroll_rows, c.length / 2);
    EXPECT_EQ(menu().item_cursor, c.cursor_after);
    EXPECT_EQ(gc()->bag_sort_order, 0);
    EXPECT_EQ(menu().item_tab, 0);
    EXPECT_EQ(menu().item_target_all, 0);
    EXPECT_EQ(menu().sub_state, 0);
  }
  gc()->bag_counts = 0;
}

}  // namespace

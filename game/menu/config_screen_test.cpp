// The configuration screen on a layout whose buttons do not overlap: taps
// on its choices, tabs and rows as the player makes them (the touch panel,
// MoveWidget, then ConfigFunc with the container's own update), its bars,
// the confirmation dialog's answers and the description the drawing shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/core/ctrl/sound_ctrl.h"
#include "game/core/top/dialog.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/sound/sound_manager.guest.h"
#include "game/engine/sound/sound_manager.h"
#include "game/menu/config_screen.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_modes.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "support/menu_fixture.h"

namespace {

using gamedata::LayoutEntry;

constexpr uint32_t kCancel = 0x400000;

// Ids 390 and 397-466 in a grid of 70 x 32 cells, 8 across.
struct Cell {
  int x, y;
};
Cell grid_cell(int id) {
  const int k = id == 390 ? 71 : id - 397;
  return {8 + (k % 8) * 78, 8 + (k / 8) * 40};
}

class ConfigTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    std::vector<LayoutEntry> entries(480);
    for (int id = 390; id <= 466; ++id) {
      if (id > 390 && id < 397) continue;
      LayoutEntry& e = entries[id];
      e.type = 1;
      e.param = static_cast<int16_t>(id == 390 ? 1 : 0);
      e.x = static_cast<uint16_t>(grid_cell(id).x);
      e.y = static_cast<int16_t>(grid_cell(id).y);
      e.w = 70;
      e.h = 32;
    }
    use_layout(entries);
    std::vector<std::string> texts;
    for (int n = 0; n < 400; ++n) texts.push_back("m" + std::to_string(n));
    use_messages(texts);
    library_ints(0, 4);
    party({});
    gc()->scene = -1;
    for (int32_t& v : gc()->config) v = 0;
    gc()->minimap_setting = 0;
  }
  void TearDown() override {
    if (gc()->dialog_open != 0 || gc()->dialog_message != 0) call(GameClass_CloseDialog, {game()});
    MenuTest::TearDown();
  }

  void open_config(int32_t page) {
    open_menu(kMenuConfig);
    menu().state = 1;
    if (page != 0) {
      menu().config_page = page;
      on_menu(MenuClass_ResetWidget, {1, 1});
    }
  }
  // One step of the screen as MenuFunc runs it, the sound control kept.
  void config_step(uint32_t trigger = 0) {
    keys(trigger);
    call(KelTouchPanel_Update, {panel_addr()});
    move_widgets();
    on_menu(MenuClass_ConfigFunc);
    keys(0);
  }
  void tap(int id) {
    touch_event(kTouchDown, static_cast<float>(grid_cell(id).x + 30), static_cast<float>(grid_cell(id).y + 16));
    config_step();
    touch_event(kTouchUp);
    config_step();
  }
  uint64_t item(int id) { return call(MenuWidget_GetItem, {menu().config_widget, w(id)}); }
  SoundCtrlClass& sound() { return gc()->sound_ctrl; }
};

// A release of each kind of id: the value stored, the group's colours, the
// page, the mode asked for, the sound.
TEST_F(ConfigTest, Releases) {
  struct Case {
    const char* name;
    int32_t page, id;
    std::function<void()> check;
  };
  const auto group = [this](int first, int end, int chosen) {
    return [=, this] {
      for (int z = first; z < end; ++z) {
        SCOPED_TRACE(z);
        const MenuItem* b = ui::item(item(z));
        EXPECT_EQ(b->toggled, z == chosen ? 1 : 0);
        EXPECT_EQ(static_cast<uint32_t>(b->text_color), z == chosen ? 0xffffffffu : 0x808080ffu);
      }
    };
  };
  const Case cases[] = {
      {"minimap on", 0, 440,
       [&] {
         EXPECT_EQ(gc()->minimap_setting, 1u);
         group(439, 441, 440)();
       }},
      {"minimap off", 0, 439, [&] { EXPECT_EQ(gc()->minimap_setting, 0u); }},
      {"movement", 0, 438,
       [&] {
         EXPECT_EQ(gc()->config[2], 2);
         group(436, 439, 438)();
       }},
      {"battle group 445-450", 1, 449,
       [&] {
         EXPECT_EQ(gc()->config[6], 4);
         group(445, 451, 449)();
       }},
      {"command keep", 1, 444, [&] { EXPECT_EQ(gc()->config[8], 1); }},
      {"screen 462", 2, 462, [&] { EXPECT_EQ(gc()->config[4], 1); }},
      {"screen 461", 2, 461,
       [&] {
         EXPECT_EQ(gc()->config[4], 0);
         group(461, 463, 461)();
       }},
      {"a label plays sound 1", 0, 425,
       [&] {
         EXPECT_EQ(sound().request[1], 1);
         EXPECT_EQ(sound().id[1], 1);
       }},
      {"the help row", 2, 433,
       [&] {
         EXPECT_EQ(menu().next_mode, kMenuHelp);
         EXPECT_EQ(sound().id[1], 0);  // the silenced click alone
       }},
      {"the confirmation row", 2, 434,
       [&] {
         EXPECT_EQ(menu().sub_state, 1);
         EXPECT_EQ(gc()->dialog_open, 1);
         EXPECT_EQ(gc()->dialog_remain, 1);
         EXPECT_EQ(gc()->dialog_type, 1);
         EXPECT_EQ(std::string(guest_ptr<const char>(gc()->dialog_message)), "m52");
       }},
      {"a tab rebuilds the page from the game state", 0, 399,
       [&] {
         EXPECT_EQ(menu().config_page, 2);
         EXPECT_EQ(item(436), 0u);
         group(461, 463, 462)();
         group(463, 465, 463)();
       }},
      {"the back button", 1, 390,
       [&] {
         EXPECT_EQ(menu().next_mode, kMenuMain);
         EXPECT_EQ(sound().id[1], 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t& v : gc()->config) v = 0;
    gc()->minimap_setting = 0;
    gc()->config[4] = 1;  // shown on page 2 as 462
    gc()->config[6] = 1;
    open_config(c.page);
    ASSERT_NE(c.id == 390 ? 1u : item(c.id), 0u);
    // The buttons' own click is silenced: what sounds is the screen's.
    if (c.id != 390) ui::button(item(c.id))->click_sound = 0;
    sound() = SoundCtrlClass{};
    tap(c.id);
    // The two action rows act on a tap of the row already selected.
    if (c.id == 433 || c.id == 434) {
      EXPECT_EQ(menu().next_mode, kMenuConfig);
      EXPECT_EQ(menu().sub_state, 0);
      tap(c.id);
    }
    c.check();
    if (gc()->dialog_open != 0) call(GameClass_CloseDialog, {game()});
    on_menu(MenuClass_MenuEnd);
  }
}

// The music type: the chosen value does nothing; the other one stores and
// requests the pending music, or the remembered one, again with force.
TEST_F(ConfigTest, TheMusicType) {
  struct Case {
    const char* name;
    int32_t stored, id;
    bool pending;
    bool restarts;
    int32_t want_id;
  };
  const Case cases[] = {
      {"the chosen value", 0, 463, false, false, 0},
      {"the other value, remembered music", 0, 464, false, true, 7},
      {"the other value, pending music", 0, 464, true, true, 12},
      {"back to the first", 1, 463, false, true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gc()->config[3] = c.stored;
    open_config(2);
    sound() = SoundCtrlClass{};
    sound().current_bgm = 7;
    sound().flag[0] = 1;
    if (c.pending) {
      sound().request[0] = 1;
      sound().id[0] = 12;
    }
    tap(c.id);
    EXPECT_EQ(gc()->config[3], c.id - 463);
    EXPECT_EQ(sound().flag[0], c.restarts ? 0 : 1);
    if (c.restarts) {
      EXPECT_EQ(sound().request[0], 1);
      EXPECT_EQ(sound().id[0], c.want_id);
    }
    on_menu(MenuClass_MenuEnd);
  }
}

// The bars: a moved bar's value is stored and applied in the step it moves,
// and only then; a save's volume outside 0-100 is shown within it and kept
// until the bar moves.
TEST_F(ConfigTest, TheVolumeBars) {
  const uint64_t manager = guest_addr(&gc()->sound_manager);
  ASSERT_EQ(call(KelSoundManager_Initialize, {manager, 3, 6}) & 0xff, 1u);
  KelSoundSource* sources = guest_ptr<KelSoundSource>(gc()->sound_manager.sources);
  for (int t = 0; t < 3; ++t) sources[t].volume = 0.25f;
  gc()->config[0] = 70;
  gc()->config[1] = 150;
  open_config(0);
  EXPECT_EQ(ui::slider(item(465))->value, 70);
  EXPECT_EQ(ui::slider(item(466))->value, 100);
  sound() = SoundCtrlClass{};
  config_step();
  EXPECT_EQ(gc()->config[0], 70);
  EXPECT_EQ(gc()->config[1], 150);
  EXPECT_EQ(sound().volume[0], 0);
  EXPECT_EQ(sound().volume[1], 0);
  EXPECT_EQ(sources[0].volume, 0.25f);
  ui::slider(item(465))->value = 55;
  config_step();
  EXPECT_EQ(gc()->config[0], 55);
  EXPECT_EQ(sound().volume[0], 55);
  EXPECT_EQ(sources[0].volume, 0.55f);
  EXPECT_EQ(sound().volume[1], 0);
  EXPECT_EQ(sources[1].volume, 0.25f);
  sources[0].volume = 0.25f;
  config_step();
  EXPECT_EQ(sources[0].volume, 0.25f);
  ui::slider(item(466))->value = 90;
  config_step();
  EXPECT_EQ(gc()->config[1], 90);
  EXPECT_EQ(sound().volume[1], 90);
  EXPECT_EQ(sound().volume[2], 90);
  EXPECT_EQ(sources[1].volume, 0.9f);
  EXPECT_EQ(sources[2].volume, 0.9f);
  EXPECT_EQ(sources[0].volume, 0.25f);
  on_menu(MenuClass_MenuEnd);
  call(KelSoundManager_Release, {manager});
}

// The confirmation dialog's answers, read in the first step after it
// closed; the cancel key does nothing while it is open.
TEST_F(ConfigTest, TheDialogsAnswers) {
  struct Case {
    int32_t result;
    uint32_t key;
    bool to_title;
    int32_t sub_state;
  };
  for (const Case& c : {Case{100, 0, true, 1}, Case{101, 0, false, 0}, Case{103, 0, false, 0}, Case{102, 0, false, 1},
                        Case{100, kCancel, true, 1}, Case{102, kCancel, false, 1}}) {
    SCOPED_TRACE(c.result);
    open_config(2);
    tap(434);
    tap(434);
    ASSERT_EQ(menu().sub_state, 1);
    gc()->dialog_open = 0;
    gc()->dialog_result = c.result;
    gc()->wipe_active = 0;
    sound() = SoundCtrlClass{};
    sound().current_bgm = 9;
    menu().next_mode = kMenuConfig;
    config_step(c.key);
    EXPECT_EQ(gc()->wipe_active, c.to_title ? 1 : 0);
    if (c.to_title) {
      EXPECT_EQ(gc()->wipe_scene, 1);
      EXPECT_EQ(sound().request[0], 1);
      EXPECT_EQ(sound().id[0], 0);
    }
    EXPECT_EQ(menu().sub_state, c.sub_state);
    EXPECT_EQ(gc()->dialog_remain, c.sub_state == 1 ? 1 : 0);
    EXPECT_EQ(menu().next_mode, kMenuConfig);
    EXPECT_EQ(sound().request[1], 0);
    call(GameClass_CloseDialog, {game()});
    on_menu(MenuClass_MenuEnd);
  }
}

// The description: the page's first label's when built, then the one of
// the group the player touches, its label highlighted alone.
TEST_F(ConfigTest, TheDescriptionFollowsTheTouchedGroup) {
  open_config(0);
  const auto described = [this] {
    on_menu(MenuClass_DrawConfig, {self()});
    const uint64_t t = gc()->user_message[0];
    return t != 0 ? std::string(guest_ptr<const char>(t)) : std::string();
  };
  const auto highlighted = [this] {
    std::vector<int> out;
    for (int id = 423; id <= 434; ++id)
      if (item(id) != 0 && ui::button(item(id))->show_cursor != 0) out.push_back(id);
    return out;
  };
  gc()->user_message[0] = 0;
  EXPECT_EQ(described(), "m380");
  EXPECT_EQ(highlighted(), std::vector<int>{423});
  tap(439);
  EXPECT_EQ(described(), "m383");
  EXPECT_EQ(highlighted(), std::vector<int>{426});
  tap(437);
  EXPECT_EQ(described(), "m382");
  EXPECT_EQ(highlighted(), std::vector<int>{425});
  on_menu(MenuClass_MenuEnd);
}

}  // namespace

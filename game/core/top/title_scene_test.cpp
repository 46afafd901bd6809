// The title scene's steps on the save scene's fixture (a real save.bin, the
// member rules' tables, the game's view and touch panel fed step by step):
// the menu built from the save's slots, the logo's start and slide, the
// menu's taps and the corner button, the way to the save scene and back,
// the data exchange's polling and the preset-party start from a file of the
// data set builder; the hook sites with their registers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/save/save_scene_fixture.h"
#include "game/core/state/new_game.guest.h"
#include "game/core/state/start_data.guest.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/title_scene.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/menu/menu_modes.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/guest_named.h"
#include "runtime/hook_switches.h"
#include "support/jni_recorder.h"
#include "support/test_files.h"

namespace {

using namespace gamedata;

constexpr uint32_t kDecide = 0x20;

struct ButtonSeen {
  int32_t id;
  int32_t x, y, w, h;
  uint32_t colour;
  uint8_t marked;
  std::string caption;
};

class TitleTest : public SaveSceneTest {
 protected:
  void SetUp() override {
    SaveSceneTest::SetUp();
    call(SetStorageDirectory);
    widget_ = call(operator_new, {sizeof(MenuWidget)});
    call(MenuWidget_ctor, {widget_});
    call(MenuWidget_Initialize, {widget_});
    game().title_items = widget_;
    game().title_selected = -1;
    write_save(SaveBuilder{});
    hook_seen() = {};
  }
  void TearDown() override {
    guest_hooks_reset_for_tests();
    std::filesystem::remove(preset_path());
    method(GameClass_TitleSceneEnd);
    SaveSceneTest::TearDown();
  }

  void build_menu() { method(GameClass_SetTitleSceneSelectMode); }
  std::vector<ButtonSeen> buttons() {
    std::vector<ButtonSeen> out;
    const MenuWidget* w = guest_ptr<MenuWidget>(game().title_items);
    for (uint64_t n = w->items.head; n != 0; n = guest_ptr<MenuItemNode>(n)->next) {
      const MenuItem* m = guest_ptr<MenuItem>(guest_ptr<MenuItemNode>(n)->item);
      out.push_back({m->id, static_cast<int32_t>(m->x), static_cast<int32_t>(m->y), static_cast<int32_t>(m->w),
                     static_cast<int32_t>(m->h), static_cast<uint32_t>(m->text_color), m->marked,
                     m->text != 0 ? guest_ptr<const char>(m->text) : ""});
    }
    return out;
  }
  std::vector<int32_t> ids() {
    std::vector<int32_t> out;
    for (const ButtonSeen& b : buttons()) out.push_back(b.id);
    return out;
  }

  // One logic step of the title: the touch panel's update, the keys, the
  // step; the sound effect it asked for (0 none).
  int title_step(uint32_t trigger = 0) {
    call(KelTouchPanel_Update, {panel_addr()});
    game().key_trigger = trigger;
    game().sound_ctrl.request[1] = 0;
    game().sound_ctrl.id[1] = 0;
    method(GameClass_TitleScene);
    game().key_trigger = 0;
    return game().sound_ctrl.request[1] != 0 ? game().sound_ctrl.id[1] : 0;
  }
  // Finger down and up at (x, y), a step each; the sound of the release step.
  int tap_at(float x, float y) {
    touch(kTouchDown, x, y);
    title_step();
    touch(kTouchUp, x, y);
    return title_step();
  }
  int tap_choice(int32_t id) {
    for (const ButtonSeen& b : buttons())
      if (b.id == id) return tap_at(static_cast<float>(b.x + b.w / 2), static_cast<float>(b.y + b.h / 2));
    ADD_FAILURE() << "no choice " << id;
    return -1;
  }
  void at_menu() {
    game().title_state = 3;
    build_menu();
  }

  std::filesystem::path preset_path() const { return storage_path(text_at(top_role(TopRole::kTitlePresetFile))); }
  void write_preset(const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(preset_path().parent_path());
    write_file(preset_path(), std::string(bytes.begin(), bytes.end()));
  }

  struct HookSeen {
    std::vector<uint64_t> sites;
    std::vector<float> corner_x;  // s0 at the corner test
    std::vector<float> corner_left;
  };
  static HookSeen& hook_seen() {
    static HookSeen s;
    return s;
  }

  uint64_t widget_ = 0;
};

// ---- The menu's choices ------------------------------------------------------------------------

TEST_F(TitleTest, ChoicesFollowTheSavedSlots) {
  struct Case {
    std::vector<int> slots;
    std::vector<int32_t> ids;
    std::vector<int32_t> ys;
  };
  const Case cases[] = {
      {{}, {0, 6}, {240, 288}},
      {{15}, {2, 0, 6}, {192, 240, 288}},
      {{4}, {1, 0, 6}, {192, 240, 288}},
      {{0, 14, 15}, {2, 1, 0, 6}, {184, 222, 260, 298}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.slots));
    SaveBuilder save;
    for (int s : c.slots) save.used(s, 100);
    write_save(save);
    build_menu();
    EXPECT_EQ(ids(), c.ids);
    ASSERT_EQ(game().temp_count, static_cast<int32_t>(c.ids.size())) << "the choices are the temporary list";
    for (size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(game().temp_entries[i], c.ids[i]);
      const ButtonSeen b = buttons()[i];
      EXPECT_EQ(b.x, 448);
      EXPECT_EQ(b.y, c.ys[i]);
      EXPECT_EQ(b.w, 144);
      EXPECT_EQ(b.h, 40);
      EXPECT_EQ(b.colour, 0x404040ffu);
      EXPECT_EQ(b.marked, 1);
      EXPECT_EQ(b.caption, save_scene_messages()[static_cast<size_t>(30 + c.ids[i])])
          << "choice n is captioned by message 30 + n";
      EXPECT_EQ(guest_ptr<JobsMenuButton>(call(MenuWidget_GetItem, {widget_, w(b.id)}))->kind, 4);
    }
  }
}

// The controller look's points: it may rewrite the rectangle before each
// button is made, and reaches the new button in x22 after its colour.
TEST_F(TitleTest, ButtonHookSitesSeeAndChangeTheirRegisters) {
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t site) {
    hook_seen().sites.push_back(site);
    if (site == 0x3e0ba8) {
      EXPECT_EQ(static_cast<int32_t>(c->x[5]), 448);
      EXPECT_EQ(static_cast<int32_t>(c->x[7]), 144);
      EXPECT_EQ(guest_read<int32_t>(c->sp), 40);
      c->x[5] = 260;
      c->x[6] = static_cast<uint32_t>(static_cast<int32_t>(c->x[6]) - 100);
      c->x[7] = 120;
      guest_write<uint64_t>(c->sp, 22);
    }
    if (site == 0x3e0bbc) guest_write<int32_t>(c->x[22] + 0x74, -1);
    return 0;
  });
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  build_menu();
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  EXPECT_EQ(hook_seen().sites, (std::vector<uint64_t>{0x3e0ba8, 0x3e0bbc, 0x3e0ba8, 0x3e0bbc}));
  const std::vector<ButtonSeen> b = buttons();
  ASSERT_EQ(b.size(), 2u);
  for (size_t i = 0; i < b.size(); ++i) {
    EXPECT_EQ(b[i].x, 260);
    EXPECT_EQ(b[i].y, 140 + 48 * static_cast<int32_t>(i));
    EXPECT_EQ(b[i].w, 120);
    EXPECT_EQ(b[i].h, 22);
    EXPECT_EQ(b[i].colour, 0xffffffffu);
  }
}

// ---- The logo and the slide ------------------------------------------------------------------------

TEST_F(TitleTest, OnlyKeysOutsideTheSoftPairStartTheSlide) {
  struct Case {
    uint32_t keys;
    int32_t step;
    int sound;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{0x200000, 1, 0}, Case{0x400000, 1, 0}, Case{0x600000, 1, 0},
                        Case{kDecide, 2, 1}, Case{0x100000, 2, 1}, Case{0x1, 2, 1}, Case{0x600800, 2, 1}}) {
    SCOPED_TRACE(c.keys);
    game().title_state = 1;
    game().title_bg_counter = 9;
    game().reserve_soft[0] = game().reserve_soft[1] = 7;
    EXPECT_EQ(title_step(c.keys), c.sound);
    EXPECT_EQ(game().title_state, c.step);
    EXPECT_EQ(game().reserve_soft[0], 0) << "the soft pair is cleared in step 1";
    EXPECT_EQ(game().title_bg_counter, c.step == 2 ? 0 : 10);
  }
}

TEST_F(TitleTest, StepZeroAsksForTheMenuMusicAndRestartsTheCounter) {
  game().title_state = 0;
  game().title_counter = 40;
  title_step();
  EXPECT_EQ(game().title_state, 1);
  EXPECT_EQ(game().title_counter, 0);
  EXPECT_EQ(game().sound_ctrl.id[0], 1) << "BGM 1";
}

// The slide moves the logo 4 units a step for 20 steps; a tap ends it at
// once, 80 units to the left.
TEST_F(TitleTest, TheSlideTakesTwentyStepsOrOneTap) {
  game().title_state = 2;
  for (int k = 1; k <= 20; ++k) {
    title_step();
    EXPECT_EQ(game().title_logo[0], -4.0f * static_cast<float>(k));
    EXPECT_EQ(game().title_state, k < 20 ? 2 : 3) << k;
  }
  game().title_state = 2;
  game().title_slide = 3;
  touch(kTouchDown, 100, 100);
  title_step();
  EXPECT_EQ(game().title_state, 3);
  EXPECT_EQ(game().title_slide, 20);
  EXPECT_EQ(game().title_logo[0], -80.0f);
  EXPECT_EQ(game().title_logo[1], 0.0f);
}

// ---- The menu ------------------------------------------------------------------------------

TEST_F(TitleTest, FirstTapHighlightsSecondActs) {
  SaveBuilder save;
  save.used(3, 100);
  write_save(save);
  at_menu();
  tap_choice(1);
  EXPECT_EQ(game().title_selected, 1);
  EXPECT_EQ(game().title_state, 3) << "the first tap only highlights";
  tap_choice(0);
  EXPECT_EQ(game().title_selected, 0) << "another choice moves the highlight";
  EXPECT_EQ(game().title_state, 3);
  tap_choice(1);
  tap_choice(1);
  EXPECT_EQ(game().title_choice, 1);
  EXPECT_EQ(game().title_state, 10) << "load with a saved slot";
  EXPECT_EQ(game().reserve_soft[0], 0);
  EXPECT_EQ(game().reserve_soft[1], 1) << "the title's soft pair";
}

// Load and resume go to the save scene in step 10's eighth step (mode 1
// for a slot, 3 for the suspend record); the menu is back in step 11's
// seventh.
TEST_F(TitleTest, LoadAndResumeOpenTheSaveSceneAndComeBack) {
  struct Case {
    int slot;
    int32_t choice, mode;
  };
  for (const Case& c : {Case{3, 1, 1}, Case{15, 2, 3}}) {
    SCOPED_TRACE(c.choice);
    SaveBuilder save;
    save.used(c.slot, 100);
    write_save(save);
    at_menu();
    game().title_selected = c.choice;
    tap_choice(c.choice);
    ASSERT_EQ(game().title_state, 10);
    for (int k = 1; k <= 8; ++k) {
      EXPECT_EQ(game().save_scene_open, 0) << k;
      title_step();
    }
    EXPECT_EQ(game().save_scene_open, 1);
    EXPECT_EQ(game().save_scene_mode, c.mode);
    EXPECT_EQ(game().title_state, 11);
    EXPECT_EQ(game().title_wait, 0);
    method(GameClass_EndSaveScene);
    for (int k = 1; k <= 7; ++k) {
      EXPECT_EQ(game().title_state, 11) << k;
      title_step();
    }
    EXPECT_EQ(game().title_state, 3);
  }
}

// A new game stops the music and starts the start map with a wipe, the
// story cleared.
TEST_F(TitleTest, NewGameStartsTheStartMap) {
  at_menu();
  game().start_param1 = 7;
  game().story_reached = 4;
  game().field.scenario_no = 3;
  game().title_selected = 0;
  tap_choice(0);
  EXPECT_EQ(game().title_choice, 0);
  EXPECT_EQ(game().sound_ctrl.kind[0], kSoundStop) << "track 0 stopped";
  EXPECT_EQ(game().story_reached, 0);
  EXPECT_EQ(game().field.scenario_no, 0);
  EXPECT_EQ(game().field.map_change.map, 7);
  EXPECT_EQ(game().field.map_change.layer, -1) << "the map's own start";
  EXPECT_EQ(game().wipe_active, 1) << "with a wipe";
  EXPECT_EQ(game().title_state, 3);
}

// Help opens the field menu on its help page over the title.
TEST_F(TitleTest, HelpOpensTheMenuOnItsHelpPage) {
  at_menu();
  game().title_selected = 6;
  tap_choice(6);
  EXPECT_EQ(game().menu.is_open, 1);
  EXPECT_EQ(game().menu.open_mode, 11) << "opened on the help page";
  EXPECT_EQ(game().title_state, 3) << "the title stays under the menu";
  call(MenuClass_MenuEnd, {guest_addr(&game().menu)});
}

// Ids past the action table and id 5 do nothing but the widget's reset.
TEST_F(TitleTest, ChoicesWithoutAnActionDoNothing) {
  for (int32_t id : {5, 9, 15, 40, -3}) {
    SCOPED_TRACE(id);
    at_menu();
    const uint64_t b = call(operator_new, {sizeof(JobsMenuButton)});
    ctx()->sp -= 16;
    guest_write<uint64_t>(ctx()->sp, 40);
    call(JobsMenuButton_ctor, {b, 4, w(id), w(-1), text("Other"), 448, 100, 144});
    ctx()->sp += 16;
    call(MenuWidget_AddItem, {widget_, b});
    game().title_selected = id;
    game().wipe_active = 0;
    tap_at(520, 120);
    EXPECT_EQ(game().title_state, 3);
    EXPECT_EQ(game().title_selected, id);
    EXPECT_EQ(game().wipe_active, 0);
    EXPECT_EQ(guest_ptr<MenuWidget>(widget_)->result_kind, 0) << "the widget's decision reset";
  }
}

// The corner button: a short tap released inside x 572..640, y 0..68.
TEST_F(TitleTest, TheCornerButtonWantsAShortTapInside) {
  struct Case {
    float down_x, down_y, up_x, up_y;
    bool starts;
  };
  const Case cases[] = {
      {600, 30, 600, 30, true}, {600, 30, 604, 34, true},  {572, 30, 572, 30, false}, {590, 30, 600, 30, false},
      {600, 67, 600, 67, true}, {600, 68, 600, 68, false}, {639, 10, 639, 10, true},  {500, 30, 500, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.down_x << "," << c.down_y << " -> " << c.up_x << "," << c.up_y);
    JniRecorder jni;
    at_menu();
    touch(kTouchDown, c.down_x, c.down_y);
    title_step();
    if (c.up_x != c.down_x || c.up_y != c.down_y) {
      touch(kTouchMove, c.up_x, c.up_y);
      title_step();
    }
    touch(kTouchUp, c.up_x, c.up_y);
    const int sound = title_step();
    EXPECT_EQ(game().title_state, c.starts ? 1500 : 3);
    EXPECT_EQ(sound, c.starts ? 1 : 0);
    EXPECT_EQ(jni.count("CallStaticVoidMethod startCloud"), c.starts ? 1 : 0);
  }
}

// The enhancement hook sees the touch x in s0 and the edge in s2, and may
// move the edge out of reach.
TEST_F(TitleTest, TheCornerHookMovesTheEdge) {
  guest_hook_install(GuestHook::kEnhTitle, [](GuestContext* c, uint64_t site) {
    hook_seen().sites.push_back(site);
    hook_seen().corner_x.push_back(guest_float(c, 0));
    hook_seen().corner_left.push_back(guest_float(c, 2));
    guest_set_float(c, 2, 1.0e9f);
    return 0;
  });
  at_menu();
  tap_at(600, 30);
  EXPECT_EQ(game().title_state, 3);
  ASSERT_EQ(hook_seen().corner_x.size(), 1u);
  EXPECT_EQ(hook_seen().sites[0], 0x3daf30u);
  EXPECT_EQ(hook_seen().corner_x[0], 600.0f);
  EXPECT_EQ(hook_seen().corner_left[0], 572.0f);
}

// Step 1500 asks the busy query each step; once it answers false the slots
// are read again and the menu rebuilt.
TEST_F(TitleTest, TheExchangeIsPolledUntilItEnds) {
  JniRecorder jni;
  bool busy = true;
  jni.answer("isCloudActive", [&busy](GuestContext* c) { c->x[0] = busy ? 1 : 0; });
  at_menu();
  game().title_state = 1500;
  SaveBuilder save;
  save.used(2, 100);
  save.used(15, 100);
  write_save(save);
  for (int k = 0; k < 3; ++k) title_step();
  EXPECT_EQ(game().title_state, 1500);
  EXPECT_EQ(jni.count("CallStaticBooleanMethod isCloudActive"), 3);
  EXPECT_EQ(ids(), (std::vector<int32_t>{0, 6}));
  busy = false;
  title_step();
  EXPECT_EQ(game().title_state, 3);
  EXPECT_EQ(ids(), (std::vector<int32_t>{2, 1, 0, 6}));
}

// Without an answer of its own the Java side says the exchange is not busy.
TEST_F(TitleTest, TheHostAnswersTheBusyQueryFalse) {
  at_menu();
  game().title_state = 1500;
  title_step();
  EXPECT_EQ(game().title_state, 3);
}

// ---- The preset party --------------------------------------------------------------------------

class PresetTest : public TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    game().member_count = 4;
    at_menu();
    game().title_selected = 3;
  }
  // A button of choice 3 at (448, 100), confirmed by a tap as it is
  // highlighted.
  void start() {
    const uint64_t b = call(operator_new, {sizeof(JobsMenuButton)});
    ctx()->sp -= 16;
    guest_write<uint64_t>(ctx()->sp, 40);
    call(JobsMenuButton_ctor, {b, 4, 3, w(-1), text("Preset"), 448, 100, 144});
    ctx()->sp += 16;
    call(MenuWidget_AddItem, {widget_, b});
    tap_at(520, 120);
  }
  // The members and job bits as a new game leaves them.
  struct Start {
    int16_t hp_up[3];
    uint32_t job_bits;
  };
  Start start_state() {
    method(GameClass_InitGameData);
    method(GameClass_ReadStartData);
    Start s{};
    for (int i = 0; i < 3; ++i) s.hp_up[i] = game().members[i].max_hp_up;
    s.job_bits = game().job_bits;
    return s;
  }
  static std::array<uint8_t, 18> pattern(uint8_t base) {
    std::array<uint8_t, 18> a{};
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(base + i);
    return a;
  }
};

TEST_F(PresetTest, BuilderFileGivesJobsBonusesAndSlots) {
  PresetMember first;
  first.job = 0;  // six slots
  first.job_level_max = pattern(20);
  first.job_level = pattern(1);
  first.abilities = {10, 0, 11, 0, 12, 13};
  PresetMember second;
  second.job = 1;  // three slots: the three-slot ability at 1 does not fit
  second.abilities = {12, 11, 200, 0, 0, 10};
  write_preset(preset_party_file({first, second}));
  game().job_bits = 0;
  start();
  EXPECT_EQ(game().job_bits & 0xffff, 0x01feu) << "jobs 2 to 8 beside the start data's job 1";
  const MEMBER_STATUS& a = game().members[0];
  EXPECT_EQ(a.max_hp_up, 500);
  EXPECT_EQ(a.max_mp_up, 100);
  EXPECT_EQ(a.job, 0);
  for (int j = 0; j < 18; ++j) {
    EXPECT_EQ(a.job_level_max[j], 20 + j);
    EXPECT_EQ(a.job_level[j], 1 + j);
  }
  // 10 (two slots) at 0; 11 (three) at 2 until 12 at 4 removes it; 13 (none) at 5.
  EXPECT_EQ(std::vector<int16_t>(a.slot, a.slot + 6), (std::vector<int16_t>{10, -1, 0, 0, 12, 13}));
  const MEMBER_STATUS& b = game().members[1];
  EXPECT_EQ(b.slot_count, 3);
  EXPECT_EQ(std::vector<int16_t>(b.slot, b.slot + 3), (std::vector<int16_t>{12, 0, 0}))
      << "ids past the table and abilities that do not fit are not placed";
  EXPECT_EQ(game().members[9].max_hp_up, 500) << "member 9 as well";
  EXPECT_EQ(game().members[9].max_mp_up, 100);
  EXPECT_EQ(guest_read<uint8_t>(top_role(TopRole::kPresetStart)), 1);
  EXPECT_EQ(game().field.scenario_no, 1);
  EXPECT_EQ(game().rom_reader.rom_buffer, 0u) << "the reader detached";
  EXPECT_EQ(game().rom_reader.rom_point, -1);
}

// Counts beyond the records or the game's members, and jobs outside the
// table, leave the members as the start made them.
TEST_F(PresetTest, BadRecordsAndCountsAreSkipped) {
  struct Case {
    std::vector<uint8_t> jobs;
    int stored;
    int32_t members;
    std::vector<bool> changed;
  };
  const Case cases[] = {
      {{0, 1}, 9, 4, {true, true, false}},
      {{0, 1, 2}, 3, 2, {true, true, false}},
      {{0, 7, 2}, 3, 4, {true, false, true}},
      {{0}, 0, 4, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.jobs));
    std::vector<PresetMember> records;
    for (uint8_t j : c.jobs) {
      PresetMember m;
      m.job = j;
      records.push_back(m);
    }
    write_preset(preset_party_file(records, c.stored));
    game().member_count = c.members;
    const Start before = start_state();
    game().member_count = c.members;
    start();
    for (size_t i = 0; i < c.changed.size(); ++i)
      EXPECT_EQ(game().members[i].max_hp_up, c.changed[i] ? 500 : before.hp_up[i]) << "member " << i;
    game().title_state = 3;
  }
}

TEST_F(PresetTest, WithoutTheFileTheStartGoesOn) {
  const Start before = start_state();
  start();
  EXPECT_EQ(game().members[0].max_hp_up, before.hp_up[0]);
  EXPECT_EQ(game().job_bits, before.job_bits);
  EXPECT_EQ(game().members[9].max_hp_up, 500);
  EXPECT_EQ(guest_read<uint8_t>(top_role(TopRole::kPresetStart)), 1);
}

}  // namespace

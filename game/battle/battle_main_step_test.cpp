// The battle's main step: the side list under real touches, auto battle,
// the touch bytes, the command-input queue and the order of one step.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_main_fixture.h"
#include "game/battle/battle_mixer_fixture.h"
#include "game/battle/battle_pools.guest.h"
#include "game/battle/battle_scene_fixture.h"
#include "game/battle/battle_steps.guest.h"
#include "game/core/ctrl/sound_ctrl.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_step.guest.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/efc_data.h"
#include "game/ui/list_control.guest.h"
#include "runtime/guest_hooks.h"
#include "support/efc_blob.h"

namespace {

using BattleMainStepTest = BattleMainFixture;

uint64_t hook_site = 0;
float hook_shift = 0.0f;
int hook_calls = 0;
int shift_hook(GuestContext* c, uint64_t site) {
  if (site == hook_site) {
    ++hook_calls;
    guest_set_float(c, 0, guest_float(c, 0) + hook_shift);
  }
  return 0;
}

// Tapping the tab slides the list out to 480 (state 10) and back in to 586
// (state 8); the hook at the tab's site moves the stored x when the
// enhancements are on, and the drag's site is not reached by a tap.
TEST_F(BattleMainStepTest, TabTapSlidesTheListOutAndIn) {
  guest_hook_install(GuestHook::kEnhText, shift_hook);
  struct Case {
    const char* name;
    uint64_t site;
    bool enhance;
    float shift;
  };
  const Case cases[] = {
      {"no hook", 0x384840, false, 7.0f},
      {"tab hook", 0x384840, true, 7.0f},
      {"drag site only", 0x384304, true, 7.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hook_site = c.site;
    hook_shift = c.shift;
    hook_calls = 0;
    guest_hook_switch_set(kHookSwitchEnhance, c.enhance);
    const float shift = c.enhance && c.site == 0x384840 ? c.shift : 0.0f;
    list().x = kIn;
    tab_state() = 8;
    tap_at(600.0f, 300.0f);
    EXPECT_EQ(list().x, kOut + shift);
    EXPECT_EQ(tab_state(), 10);
    EXPECT_EQ(side(kTab).toggled, 0);
    tap_at(list().x + 20.0f, 300.0f);
    EXPECT_EQ(list().x, kIn + shift);
    EXPECT_EQ(tab_state(), 8);
    EXPECT_EQ(hook_calls, shift != 0.0f ? 2 : 0);
  }
  // A tab in neither state leaves the list where it is.
  guest_hook_switch_set(kHookSwitchEnhance, false);
  list().x = kIn;
  tab_state() = 3;
  tap_at(600.0f, 300.0f);
  EXPECT_EQ(list().x, kIn);
  EXPECT_EQ(tab_state(), 3);
}

// Dragging the tab: left while in slides the list out with sound 1 and
// re-bases the list's touch start by the slide; right while in only
// re-bases it (by nothing); the drag hook moves the stored x.
TEST_F(BattleMainStepTest, DraggingTheTab) {
  guest_hook_install(GuestHook::kEnhText, shift_hook);
  struct Case {
    const char* name;
    float first, to;  // the first move starts the list's drag, the second moves it
    bool hooked;
    float want_x;
    int32_t want_state;
    bool sound;
  };
  const Case cases[] = {
      {"left while in", 580.0f, 570.0f, false, kOut, 10, true},
      {"left while in, hooked", 580.0f, 570.0f, true, kOut - 3.0f, 10, true},
      {"right while in", 620.0f, 630.0f, false, kIn, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hook_site = 0x384304;
    hook_shift = -3.0f;
    guest_hook_switch_set(kHookSwitchEnhance, c.hooked);
    list().x = kIn;
    tab_state() = 8;
    press(600.0f, 300.0f);
    drag(c.first, 300.0f);
    EXPECT_EQ(list().x, kIn);
    clear_sounds();
    drag(c.to, 300.0f);
    EXPECT_EQ(list().x, c.want_x);
    EXPECT_EQ(tab_state(), c.want_state);
    EXPECT_EQ(game().sound_ctrl.request[1], c.sound ? 1 : 0);
    if (c.sound) {
      EXPECT_EQ(game().sound_ctrl.id[1], 1);
    }
    EXPECT_EQ(widget().result_kind, 0) << "the drag's result is used up";
    EXPECT_EQ(list().start_point.x, list().cur_point.x + (kIn - c.want_x));
    EXPECT_EQ(list().start_point.y, list().cur_point.y);
    lift();
  }
}

// The pause button: sound 10, the music track stopped, phase and request 5.
TEST_F(BattleMainStepTest, PauseButtonPausesTheBattle) {
  list().x = kOut;
  tab_state() = 10;
  clear_sounds();
  tap_at(kOut + 100.0f, kListY + 50.0f);
  EXPECT_EQ(battle().phase, 5);
  EXPECT_EQ(battle().next_phase, 5);
  EXPECT_EQ(game().sound_ctrl.request[1], 1);
  EXPECT_EQ(game().sound_ctrl.id[1], 10);
  EXPECT_EQ(game().sound_ctrl.request[2], 1);
  EXPECT_EQ(game().sound_ctrl.kind[2], kSoundStop);
}

// Auto battle: switched on, the step asks for two logic steps and shows the
// cancel button from the same step; it keeps asking every step; the cancel
// button turns it off and hides itself.
TEST_F(BattleMainStepTest, AutoBattleAndItsCancelButton) {
  list().x = kOut;
  tab_state() = 10;
  game().step_repeat = 1;
  press(kOut + 100.0f, kListY + 15.0f);
  EXPECT_EQ(battle().auto_battle, 0);
  EXPECT_EQ(game().step_repeat, 1);
  lift();
  EXPECT_EQ(side(kAuto).toggled, 1);
  EXPECT_EQ(battle().auto_battle, 1);
  EXPECT_EQ(game().step_repeat, 2);
  EXPECT_EQ(cancel().enabled, 1);
  EXPECT_EQ(cancel().visible, 1);
  game().step_repeat = 1;  // the game's update, every frame
  main_step();
  EXPECT_EQ(game().step_repeat, 2);
  press(560.0f, 28.0f);
  game().step_repeat = 1;
  lift();
  EXPECT_EQ(side(kAuto).toggled, 0);
  EXPECT_EQ(battle().auto_battle, 0);
  EXPECT_EQ(game().step_repeat, 1);
  EXPECT_EQ(cancel().enabled, 0);
  EXPECT_EQ(cancel().visible, 0);
}

// Auto battle under the game's update, the battle being the current scene:
// one logic step per update until the switch is on, then two (the panel
// updated between them), until the cancel button turns it off.
TEST_F(BattleMainStepTest, AutoBattleRunsTwoLogicStepsPerUpdate) {
  const int32_t scene = game().scene;
  BattleSceneTest::write_phase_table(image());
  app().font_width = 480;  // the font matches the view: no rebuild
  app().font_height = 320;
  game().boot_done = 1;
  game().step_time = game().step_time_add = 30;
  game().scene = game().next_scene = game().previous_scene = kSceneBattle;
  battle().phase = battle().next_phase = 2;
  list().x = kOut;
  tab_state() = 10;
  struct Update {
    const char* what;
    int32_t action;  // -1: no new touch
    float x, y;
    int32_t steps;
    uint8_t on;
  };
  const Update updates[] = {
      {"no touch", -1, 0.0f, 0.0f, 1, 0},
      {"auto pressed", kTouchDown, kOut + 100.0f, kListY + 15.0f, 1, 0},
      {"released: on from this step", kTouchUp, 0.0f, 0.0f, 1, 1},
      {"on", -1, 0.0f, 0.0f, 2, 1},
      {"on", -1, 0.0f, 0.0f, 2, 1},
      {"cancel pressed", kTouchDown, 560.0f, 28.0f, 2, 1},
      {"released: off", kTouchUp, 0.0f, 0.0f, 2, 0},
      {"off", -1, 0.0f, 0.0f, 1, 0},
  };
  for (const Update& u : updates) {
    SCOPED_TRACE(u.what);
    if (u.action >= 0) touch(u.action, u.x, u.y);
    update();
    const int32_t frames = battle().frame_counter, main_steps = battle().step_counter;
    const int32_t game_steps = game().frame_counter;
    EXPECT_TRUE((call(GameClass_run, {game_addr(), graphics_addr()}) & 0xff) != 0);
    EXPECT_EQ(battle().frame_counter - frames, u.steps);
    EXPECT_EQ(battle().step_counter - main_steps, u.steps);
    EXPECT_EQ(game().frame_counter - game_steps, u.steps);
    EXPECT_EQ(battle().auto_battle, u.on);
    EXPECT_EQ(side(kAuto).toggled, u.on);
    EXPECT_EQ(cancel().visible, u.on);
    EXPECT_EQ(game().step_repeat, u.on != 0 ? 2 : 1);
    EXPECT_EQ(battle().phase, 2);
  }
  game().scene = game().next_scene = game().previous_scene = scene;
}

// The pause button heard at the mixer: the pause sound on the first effect
// track, the second effect track stopped.
class PauseButtonSoundTest : public BattleMixerOn<BattleMainFixture> {};

TEST_F(PauseButtonSoundTest, ThePauseSoundAndTheSecondTrackStopped) {
  start_sound({sound(2, 10), sound(2, 11)});
  call(SoundCtrlClass_ReserveSE2, {at(game().sound_ctrl), 11});
  sound_frame();
  ASSERT_EQ(track(2), "snd02_011 playing");
  list().x = kOut;
  tab_state() = 10;
  tap_at(kOut + 100.0f, kListY + 50.0f);
  EXPECT_EQ(battle().phase, 5);
  sound_frame();
  EXPECT_EQ(track(1), "snd02_010 playing");
  EXPECT_EQ(track(2), "snd02_011 stopped");
}

// The touch bytes of a step away from the widget: press and hold copied,
// a tap only for a release within 5.0 units of the press; a touch the
// widget takes leaves them clear.
TEST_F(BattleMainStepTest, TouchBytesAndTaps) {
  struct Case {
    const char* name;
    float to_x;
    int tap;
  };
  const Case cases[] = {{"still", 100.0f, 1}, {"moved 5.0", 105.0f, 1}, {"moved 5.5", 105.5f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    press(100.0f, 100.0f);
    EXPECT_EQ(battle().touch_byte4, 1);
    EXPECT_EQ(battle().touch_byte6, 1);
    EXPECT_EQ(battle().tap, 0);
    drag(c.to_x, 100.0f);
    EXPECT_EQ(battle().touch_byte4, 0);
    EXPECT_EQ(battle().touch_byte6, 1);
    lift();
    EXPECT_EQ(battle().touch_byte6, 0);
    EXPECT_EQ(battle().tap, c.tap);
    main_step();
    EXPECT_EQ(battle().tap, 0) << "one step only";
  }
  press(600.0f, 300.0f);  // the tab
  EXPECT_EQ(widget().touched, 1);
  EXPECT_EQ(battle().touch_byte4, 0);
  EXPECT_EQ(battle().touch_byte6, 0);
  lift();
}

class BattleMainQueueTest : public BattleMainFixture {
 protected:
  void SetUp() override {
    BattleMainFixture::SetUp();
    lists_.resize(6);
    for (JobsMenuListControl& l : lists_) {
      const uint64_t a = guest_addr(&l);
      call(MenuItem_ctor, {a});
      guest_write<uint64_t>(a, ui_vtable(UiVtable::kJobsMenuListControl));
    }
    battle().command_lists = guest_addr(lists_.data());
    battle().command_input = 1;
    battle().schedule[0] = 2;
    for (int i = 0; i < 5; ++i) {
      act(i).in_use = 1;
      act(i).object = guest_addr(&objects_[i]);
      objects_[i].anime.playing = true;
      act(i).status[2] = 1u << 19;
    }
  }
  void clear_queue() {
    for (uint64_t& q : battle().menu_queue) q = 0;
    battle().menu_queue_head = battle().menu_queue_tail = 0;
  }
  void queue(std::initializer_list<int> ids) {
    for (int i : ids) call(BattleClass_AddMenuQueue, {self(), act_addr(i)});
  }
  std::vector<JobsMenuListControl> lists_;
  std::array<KelObjCtrl, 5> objects_{};
};

// With the menu closed each step takes the oldest queued battler and opens
// its menu when it can act and waits for its command; one that cannot is
// dropped from the queue.
TEST_F(BattleMainQueueTest, TheQueueOffersTheOldestAbleBattler) {
  struct Case {
    const char* name;
    void (*make)(BTLACT&);
    bool offered;
  };
  const Case cases[] = {
      {"able", [](BTLACT&) {}, true},
      {"stone", [](BTLACT& b) { b.status[0] = 1u << 7; }, false},
      {"status 1 bit 11", [](BTLACT& b) { b.status[0] = 1u << 11; }, false},
      {"status 1 bit 9 does not stop it", [](BTLACT& b) { b.status[0] = 1u << 9; }, true},
      {"stopped", [](BTLACT& b) { b.status[1] = 2; }, false},
      {"timer running", [](BTLACT& b) { *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&b) + 432) = 1; },
       false},
      {"not waiting", [](BTLACT& b) { b.status[2] = 0; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    battle().menu_open = 0;
    battle().menu_battler = 0;
    reset(2);
    act(2).in_use = 1;
    act(2).object = guest_addr(&objects_[2]);
    act(2).status[2] = 1u << 19;
    c.make(act(2));
    queue({2, 3});
    main_step();
    EXPECT_EQ(battle().menu_open, c.offered ? 1 : 0);
    EXPECT_EQ(battle().menu_battler, c.offered ? act_addr(2) : 0);
    if (c.offered) {
      EXPECT_NE(battle().menu_queue_head, battle().menu_queue_tail) << "the next one waits";
    } else {
      main_step();  // the next one in the queue
      EXPECT_EQ(battle().menu_battler, act_addr(3));
      EXPECT_EQ(battle().menu_queue_head, battle().menu_queue_tail) << "both taken";
    }
    // The open menu counts its delay down from the next step on.
    EXPECT_EQ(battle().menu_delay, 4);
    main_step();
    EXPECT_EQ(battle().menu_delay, 3);
    clear_queue();
  }
  // An empty queue leaves the menu closed.
  battle().menu_open = 0;
  battle().menu_battler = 0;
  main_step();
  EXPECT_EQ(battle().menu_open, 0);
  // Outside the command state or without command input nothing is offered.
  for (int k = 0; k < 2; ++k) {
    battle().schedule[0] = k == 0 ? 1 : 2;
    battle().command_input = k == 0 ? 1 : 0;
    queue({1});
    main_step();
    EXPECT_EQ(battle().menu_open, 0);
    EXPECT_NE(battle().menu_queue_head, battle().menu_queue_tail);
    clear_queue();
  }
}

// The menu's delay: each step counts the menu's steps, asks for the soft
// keys by the menu state, counts the target selection's wait down and does
// nothing more while the delay was above 1.
TEST_F(BattleMainQueueTest, TheMenuWaitsOutItsDelay) {
  BattleClass& bc = battle();
  bc.menu_open = 1;
  bc.menu_battler = act_addr(0);
  bc.menu_delay = 4;
  bc.menu_steps = 0;
  bc.menu_state = 2;
  bc.target_delay = 2;
  bc.target_select = 1;
  std::vector<int32_t> delays, waits;
  for (int k = 0; k < 3; ++k) {
    call(BattleClass_BattleMenuExec, {self()});
    delays.push_back(bc.menu_delay);
    waits.push_back(bc.target_delay);
  }
  EXPECT_EQ(delays, (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(waits, (std::vector<int32_t>{1, 0, 0}));
  EXPECT_EQ(bc.menu_steps, 3);
  EXPECT_EQ(game().reserve_soft[0], 0);
  EXPECT_EQ(game().reserve_soft[1], 1);
  EXPECT_EQ(bc.menu_state, 2);
  EXPECT_EQ(bc.target_select, 1);
  bc.menu_state = 1;
  bc.menu_delay = 3;
  main_step();  // through the main step, the same
  EXPECT_EQ(bc.menu_delay, 2);
  EXPECT_EQ(game().reserve_soft[1], 0);
  EXPECT_EQ(bc.menu_steps, 4);
}

// One step in its order: the tint cleared and then taken from the effects'
// event, the event's sound, the battle shake stepped and then applied to
// the battlers that follow it, the top message's timer, the palettes, the
// step counter.
TEST_F(BattleMainStepTest, OneStepInOrder) {
  efc_test::Effect e;
  e.length = 100;
  efc_test::Layer ev;
  ev.kind = efc_blob::kEventLayer;
  ev.tracks = {efc_test::Track{}, efc_test::Track{{{0, 0, 0}}}, efc_test::Track{}, efc_test::Track{{{0, 0, 0}}}};
  e.layers = {ev};
  e.event_numbers = {23};
  e.event_colours = {{0, 0xff0000ffu}};
  KelEfcCtrl* c = guest_ptr<KelEfcCtrl>(call(BattleClass_AllocEfcCtrl, {self()}));
  call(KelEfcCtrl_SetEffectData, {guest_addr(c), untracked(efc_test::build(e).bytes), 0});

  BattleClass& bc = battle();
  for (float& t : bc.tint) t = 0.5f;
  std::array<KelObjCtrl, 3> objects{};
  for (int i = 0; i < 3; ++i) {
    act(i).in_use = 1;
    act(i).object = guest_addr(&objects[i]);
    objects[i].offset = {9.0f, 9.0f, 9.0f};
  }
  act(0).shake_follow = 1;
  act(2).shake_follow = 1;
  int32_t* s = shake();
  s[0] = 1, s[1] = 0, s[2] = -6, s[3] = 4, s[4] = 0, s[5] = 0, s[6] = 1;
  bc.top_message_shown = 1;
  bc.top_message_timer = 2;
  bc.step_counter = 41;
  game().palette_ctrl.slot[0].event_kind = 1;  // a palette event waiting
  game().palette_ctrl.slot[0].delay = 2;
  clear_sounds();
  main_step();
  EXPECT_EQ(bc.tint[0], 1.0f);
  EXPECT_EQ(bc.tint[1], 0.0f);
  EXPECT_EQ(bc.tint[2], 0.0f);
  EXPECT_EQ(bc.tint[3], 1.0f);
  EXPECT_EQ(game().sound_ctrl.request[2], 1);
  EXPECT_EQ(game().sound_ctrl.kind[2], kSoundSe);
  EXPECT_EQ(game().sound_ctrl.id[2], 23);
  EXPECT_GE(s[1], 1);  // a new x this step, the sign bit toggled
  EXPECT_EQ(s[0], 3);
  EXPECT_EQ(objects[0].offset.x, static_cast<float>(s[1]));
  EXPECT_EQ(objects[0].offset.y, -6.0f);
  EXPECT_EQ(objects[0].offset.z, 0.0f);
  EXPECT_EQ(objects[1].offset.x, 0.0f) << "does not follow the shake";
  EXPECT_EQ(objects[1].offset.y, 0.0f);
  EXPECT_EQ(objects[2].offset.x, objects[0].offset.x);
  EXPECT_EQ(bc.top_message_timer, 1);
  EXPECT_EQ(game().palette_ctrl.slot[0].delay, 1);
  EXPECT_EQ(bc.step_counter, 42);

  // Without an event the tint stays cleared; a stopped shake leaves the
  // battlers where the world puts them.
  call(BattleClass_FreeEfcCtrl, {self(), guest_addr(c)});
  s[0] = 0;
  clear_sounds();
  main_step();
  for (float t : bc.tint) EXPECT_EQ(t, 0.0f);
  EXPECT_EQ(game().sound_ctrl.request[2], 0);
  EXPECT_EQ(objects[0].offset.x, 0.0f);
  EXPECT_EQ(objects[0].offset.y, 0.0f);
  EXPECT_EQ(bc.step_counter, 43);

  // Up to phase 1 only the moving picture runs: no touch bytes, no messages.
  bc.phase = 1;
  bc.top_message_timer = 2;
  press(100.0f, 100.0f);
  EXPECT_EQ(bc.touch_byte4, 0);
  EXPECT_EQ(bc.top_message_timer, 2);
  EXPECT_EQ(bc.step_counter, 44);
  lift();
}

}  // namespace

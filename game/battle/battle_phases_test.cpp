// The battle's phase driver as a timeline (set-up, the ten entry steps, the
// main phase's call, the pause and its end, the item result, the end, a
// phase outside the table) and the set-up of a battle (time units, enemies,
// background, music, schedule, the two hooks).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/battle_mixer_fixture.h"
#include "game/battle/battle_phases.guest.h"
#include "game/battle/battle_scene_fixture.h"
#include "game/core/ctrl/sound_ctrl.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/ui/menu_item.h"

namespace {

class PhaseTest : public BattleSceneTest {
 protected:
  void SetUp() override {
    BattleSceneTest::SetUp();
    view_ = std::make_unique<KelView>();
    graphics_state().view = guest_addr(view_.get());
  }
  void TearDown() override {
    graphics_state().view = 0;
    BattleSceneTest::TearDown();
  }
  void step() { call(BattleClass_BattleScene, {self()}); }
  void at_phase(int32_t p) { battle().phase = battle().next_phase = p; }
  KelTouchPanel& panel() { return view_->touch_panel; }
  SoundCtrlClass& sound() { return game().sound_ctrl; }

  std::unique_ptr<KelView> view_;
};

// The set-up runs once and asks for the entry; the entry's ten steps
// brighten the enemies and keep the players at full colour, and the tenth
// asks for the main phase. Each phase change clears the step and result
// words.
TEST_F(PhaseTest, SetUpThenTheTenEntrySteps) {
  game().party_set = 0;
  for (int k = 0; k < 8; ++k) game().party_ids[0][k] = -1;
  battle().battle_flags = 8;  // no first-strike roll
  battle().phase_steps = 7;
  battle().result_state = 5;
  battle().result_fade = 9;
  battle().frame_counter = 40;
  step();
  EXPECT_EQ(battle().phase, 0);
  EXPECT_EQ(battle().next_phase, 1);
  EXPECT_EQ(battle().frame_counter, 0) << "InitBtl starts it";
  EXPECT_EQ(battle().phase_steps, 7) << "no change of phase yet";

  std::array<KelObjCtrl, 4> objects{};
  for (int i : {0, 5, 6, 7}) act(i).in_use = 1;
  act(0).side = 0;
  act(5).side = act(6).side = 1;
  act(0).object = guest_addr(&objects[0]);
  act(5).object = guest_addr(&objects[1]);
  act(6).object = 0;                        // no control: skipped
  act(8).object = guest_addr(&objects[3]);  // not in use
  objects[3].anime.color = 0x12345678;
  battle().result_state = 5;
  const uint32_t want[10] = {0x19191999, 0x333333B3, 0x4C4C4CCC, 0x666666E6, 0x7F7F7FFF,
                             0x999999FF, 0xB2B2B2FF, 0xCCCCCCFF, 0xE5E5E5FF, 0xFFFFFFFF};
  for (int s = 0; s < 10; ++s) {
    SCOPED_TRACE(s);
    step();
    EXPECT_EQ(battle().phase, 1);
    EXPECT_EQ(battle().phase_steps, s + 1);
    EXPECT_EQ(battle().result_state, 0);
    EXPECT_EQ(objects[1].anime.color, want[s]);
    EXPECT_EQ(objects[0].anime.color, 0xFFFFFFFFu);
    EXPECT_EQ(battle().next_phase, s < 9 ? 1 : 2);
    EXPECT_EQ(battle().frame_counter, s + 1);
  }
  EXPECT_EQ(objects[3].anime.color, 0x12345678u);
  for (int i = 0; i < kBattlers; ++i) act(i).object = 0;
}

// The main phase through the battle's main step: a count-down wait holds
// the schedule while the main step runs and the frames count; key 1 pauses
// after that step's main step; the pause stops the frame counter and the
// main step until a touch ends it, clearing the pause button.
TEST_F(PhaseTest, TheMainPhaseUntilAPauseAndItsEnd) {
  scene_init();
  call(KelTouchPanel_Initialize, {guest_addr(&panel())});
  const uint64_t pause_button = guest_read<uint64_t>(ui::item_list(battle().side_list)->items + 16);
  ui::item(pause_button)->toggled = 1;
  at_phase(2);
  battle().wait_flags = 2;
  battle().wait_count = 4;
  battle().frame_counter = 0;
  battle().step_counter = 0;
  battle().tint[0] = 0.5f;
  battle().schedule[0] = 1;
  struct Step {
    const char* what;
    uint32_t keys;
    bool touched;
    int32_t phase, frames, main_steps, wait_count, soft;
    bool pause_sound;
  };
  const Step steps[] = {
      {"main, held", 0, false, 2, 1, 1, 3, 0, false},
      {"main, held", 0, false, 2, 2, 2, 2, 0, false},
      {"key 1: the main step, then the pause", 1, false, 5, 3, 3, 1, 0, true},
      {"paused", 1, false, 5, 3, 3, 1, 1, false},
      {"paused, no touch", 0, false, 5, 3, 3, 1, 1, false},
      {"the touch ends it", 0, true, 2, 3, 3, 1, 1, true},
      {"main again, still held", 0, false, 2, 4, 4, 0, 0, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    game().key_trigger = s.keys;
    sound() = SoundCtrlClass{};
    if (s.touched) {
      call(KelTouchPanel_SetData, {guest_addr(&panel()), static_cast<uint32_t>(kTouchDown), 0}, {300.0f, 200.0f});
      call(KelTouchPanel_Update, {guest_addr(&panel())});
      call(KelTouchPanel_SetData, {guest_addr(&panel()), static_cast<uint32_t>(kTouchUp), 0}, {300.0f, 200.0f});
    }
    call(KelTouchPanel_Update, {guest_addr(&panel())});
    step();
    EXPECT_EQ(battle().phase, s.phase);
    EXPECT_EQ(battle().next_phase, s.phase);
    EXPECT_EQ(battle().frame_counter, s.frames);
    EXPECT_EQ(battle().step_counter, s.main_steps);
    EXPECT_EQ(battle().wait_flags & 2u, 2u);
    EXPECT_EQ(battle().wait_count, s.wait_count);
    EXPECT_EQ(battle().schedule[0], 1) << "the schedule held";
    EXPECT_EQ(game().reserve_soft[1], s.soft);
    EXPECT_EQ(sound().request[1], s.pause_sound ? 1 : 0);
    EXPECT_EQ(sound().request[2], s.pause_sound ? 1 : 0);
    if (s.pause_sound) {
      EXPECT_EQ(sound().id[1], 10);
      EXPECT_EQ(sound().kind[2], kSoundStop);
    }
    EXPECT_EQ(ui::item(pause_button)->toggled, s.phase == 5 || s.frames < 3 ? 1 : 0);
  }
  EXPECT_EQ(battle().tint[0], 0.0f) << "cleared by the main step";
  game().key_trigger = 0;
  scene_end();
}

// The pause: the frame counter stands, the soft buttons say so, and a touch
// ended this frame resumes the main phase with the pause switch cleared
// and the second effect track stopped.
TEST_F(PhaseTest, ThePauseAndATouchThatEndsIt) {
  scene_init();
  const uint64_t pause_button = guest_read<uint64_t>(ui::item_list(battle().side_list)->items + 16);
  ui::item(pause_button)->toggled = 1;
  at_phase(5);
  battle().frame_counter = 30;
  sound() = SoundCtrlClass{};
  step();
  EXPECT_EQ(battle().frame_counter, 30);
  EXPECT_EQ(game().reserve_soft[0], 0);
  EXPECT_EQ(game().reserve_soft[1], 1);
  EXPECT_EQ(battle().phase, 5);
  EXPECT_EQ(sound().request[1], 0);
  EXPECT_EQ(ui::item(pause_button)->toggled, 1);

  panel().release[0] = true;
  step();
  EXPECT_EQ(battle().frame_counter, 30);
  EXPECT_EQ(battle().phase, 2);
  EXPECT_EQ(battle().next_phase, 2);
  EXPECT_EQ(ui::item(pause_button)->toggled, 0);
  EXPECT_EQ(sound().request[1], 1);
  EXPECT_EQ(sound().kind[1], kSoundSe);
  EXPECT_EQ(sound().id[1], 10);
  EXPECT_EQ(sound().request[2], 1);
  EXPECT_EQ(sound().kind[2], kSoundStop);
  scene_end();
}

// Both ends of the pause heard at the mixer: the pause sound on the first
// effect track and the second effect track stopped.
class PauseSoundTest : public BattleMixerOn<PhaseTest> {};

TEST_F(PauseSoundTest, ThePauseSoundAndTheSecondTrackStopped) {
  start_sound({sound(2, 10), sound(2, 11)});
  scene_init();
  call(KelTouchPanel_Initialize, {guest_addr(&panel())});
  struct Case {
    const char* what;
    int32_t phase;
    uint32_t keys;
    bool release;
  };
  const Case cases[] = {{"key 1 in the main phase", 2, 1, false}, {"a touch ends the pause", 5, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    call(SoundCtrlClass_ReserveSE2, {at(game().sound_ctrl), 11});
    sound_frame();
    ASSERT_EQ(track(2), "snd02_011 playing");
    ASSERT_NE(track(1), "snd02_010 playing");
    at_phase(c.phase);
    battle().wait_flags = 2;
    battle().wait_count = 100;
    game().key_trigger = c.keys;
    panel().release[0] = c.release;
    step();
    EXPECT_EQ(battle().phase, c.phase == 2 ? 5 : 2);
    sound_frame();
    EXPECT_EQ(track(1), "snd02_010 playing");
    EXPECT_EQ(track(2), "snd02_011 stopped");
    call(SoundCtrlClass_Stop, {at(game().sound_ctrl), 1, 0});
    sound_frame();
  }
  game().key_trigger = 0;
  panel().release[0] = false;
  scene_end();
}

// The item result waits while the battle waits, then steps the result: its
// done state asks for the end.
TEST_F(PhaseTest, TheItemResultAsksForTheEnd) {
  at_phase(3);
  battle().result_state = 100;
  battle().phase_steps = 0;
  battle().wait_flags = 2;
  battle().wait_count = 1;
  step();
  EXPECT_EQ(battle().next_phase, 3) << "held by the wait";
  step();  // the wait ran out: IsBtlWait clears it and answers no
  EXPECT_EQ(battle().next_phase, 4);
  EXPECT_EQ(battle().frame_counter, 2);
}

// The end phase ends the battle: phase 0 again and the mode asked for.
TEST_F(PhaseTest, TheEndPhaseEndsTheBattle) {
  at_phase(4);
  battle().end_mode = 6;
  game().next_scene = -1;
  step();
  EXPECT_EQ(battle().phase, 0);
  EXPECT_EQ(battle().next_phase, 0);
  EXPECT_EQ(game().next_scene, 6);
}

// A phase outside 0-5 does nothing but count the frame.
TEST_F(PhaseTest, APhaseOutsideTheTableDoesNothing) {
  for (int32_t p : {6, 100, -1}) {
    SCOPED_TRACE(p);
    at_phase(p);
    battle().frame_counter = 3;
    game().reserve_soft[1] = 9;
    step();
    EXPECT_EQ(battle().phase, p);
    EXPECT_EQ(battle().frame_counter, 4);
    EXPECT_EQ(game().reserve_soft[1], 0);
  }
}

// A table entry that is no handler stops the program.
TEST_F(PhaseTest, ATableEntryThatIsNoHandlerStops) {
  image().write<uint8_t>(kPhaseTable + 2, 7);
  at_phase(2);
  EXPECT_EXIT(step(), ::testing::ExitedWithCode(1), "FATAL");
}

class InitBtlTest : public BattleSceneTest {
 protected:
  static constexpr uint64_t kTimeUnits = 0x318780, kMessageTimeUnits = 0x318798, kBackgroundFormat = 0x71555;
  void SetUp() override {
    BattleSceneTest::SetUp();
    image().write(kTimeUnits, std::array<int32_t, 6>{10, 20, 30, 40, 50, 60});
    image().write(kMessageTimeUnits, std::array<int32_t, 6>{1, 2, 3, 4, 5, 6});
    write_text(kBackgroundFormat, "btl/bg%d_%d.icp");
    serve({"btl/bg3_4.icp", "btl/bg4_3.icp"});
    game().party_set = 0;
    for (int k = 0; k < 8; ++k) game().party_ids[0][k] = -1;
    game().party_ids[0][0] = 3;
    member(3).hp = 100;
    member(3).max_hp = 800;
    party_count_ = 1;
    for (int k = 0; k < 2; ++k) {
      enemy_set<uint8_t>(k, 8, 10);     // level
      enemy_set<uint32_t>(k, 12, 300);  // HP
      enemy_set<uint8_t>(k, 34, 20);
      enemy_set<uint8_t>(k, 35, 20);
    }
    battle().appear_count = 2;
    const int32_t entries[2][4] = {{0, 100, 80, 0}, {1, 140, 200, 0}};
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 4; ++k) battle().appear[i][k] = entries[i][k];
    battle().background[0] = 3;
    battle().background[1] = 4;
    battle().music = 17;
  }
  bool init_btl() { return (call(BattleClass_InitBtl, {self()}) & 0xFF) != 0; }
};

// Time units from both tables (a setting outside 0-5 takes entry 0), the
// enemies from the list, the background in texture 12, the music asked
// for, the entry requested and the schedule's first state by the flags.
TEST_F(InitBtlTest, SetsUpTheBattle) {
  struct Case {
    int32_t time, message;
    uint32_t flags;
    int32_t unit, message_unit, state, first_actors;
  };
  const Case cases[] = {
      {2, 5, 8, 30, 6, 1, 0},
      {6, -1, 9, 10, 1, 0, 0},   // preemptive
      {0, 3, 10, 10, 4, 0, 2},   // ambush: the living enemies act first
      {99, 0, 12, 10, 1, 0, 2},  // back attack
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    game().config[6] = c.time;
    game().config[7] = c.message;
    battle().battle_flags = c.flags;
    battle().frame_counter = 5;
    battle().state_flags = battle().action_word = 0xFF;
    battle().wait_flags = 0xF1;  // the entrance sets bits 1 and 2 again
    battle().field_element[1] = 4;
    battle().tint[2] = 1.0f;
    battle().schedule[0] = 7;
    game().sound_ctrl = SoundCtrlClass{};
    EXPECT_TRUE(init_btl());
    const BattleClass& b = battle();
    EXPECT_EQ(b.time_unit, c.unit);
    EXPECT_EQ(b.message_time_unit, c.message_unit);
    EXPECT_EQ(b.frame_counter, 0);
    EXPECT_EQ(act(0).in_use, 1);
    EXPECT_EQ(act(5).in_use, 1);
    EXPECT_EQ(act(6).in_use, 1);
    EXPECT_EQ(act(7).in_use, 0);
    EXPECT_EQ(act(6).unit_no, 1);
    EXPECT_EQ(b.enemies_alive, 2);
    EXPECT_EQ(b.first_actors, c.first_actors);
    EXPECT_EQ(loaded_name(12), "btl/bg3_4.icp");
    EXPECT_EQ(game().sound_ctrl.request[0], 1);
    EXPECT_EQ(game().sound_ctrl.kind[0], kSoundBgm);
    EXPECT_EQ(game().sound_ctrl.id[0], 17);
    EXPECT_EQ(b.next_phase, 1);
    EXPECT_EQ(b.schedule[0], c.state);
    EXPECT_EQ(b.schedule[1] | b.schedule[2] | b.schedule[3], 0);
    EXPECT_EQ(b.state_flags | b.action_word, 0u);
    EXPECT_EQ(b.wait_flags & 0xF1u, 0u);
    EXPECT_EQ(b.field_element[1], 0);
    EXPECT_EQ(b.tint[2], 0.0f);
  }
}

// The battle's music heard: the set-up's request starts it on the music
// track of the mixer at the end of the frame.
class InitBtlSoundTest : public BattleMixerOn<InitBtlTest> {};

TEST_F(InitBtlSoundTest, TheMusicPlaysAtTheMixer) {
  start_sound({sound(0, 16), sound(0, 17)});
  battle().battle_flags = 8;
  sound_frame();
  EXPECT_EQ(track(0), "-");
  EXPECT_TRUE(init_btl());
  sound_frame();
  EXPECT_EQ(track(0), "snd00_017 playing");
}

// A background that does not load leaves texture 12 empty; the battle
// still starts.
TEST_F(InitBtlTest, AMissingBackgroundLeavesTextureTwelveEmpty) {
  battle().battle_flags = 8;
  battle().background[0] = 9;
  EXPECT_TRUE(init_btl());
  EXPECT_EQ(loaded_name(12), "");
  EXPECT_EQ(battle().next_phase, 1);
}

// The hook after the status roll may change the flags, which are read
// again; the hook before the name moves the pair it is made from.
int text_hook(GuestContext* ctx, uint64_t site) {
  if (site == 0x383fe8) {
    BattleClass* b = guest_ptr<BattleClass>(ctx->x[19]);
    b->battle_flags |= 2;
    b->enemies_alive = 5;
  }
  if (site == 0x384018) std::swap(ctx->x[3], ctx->x[4]);
  return 0;
}

TEST_F(InitBtlTest, TheHooksChangeTheFlagsAndThePair) {
  guest_hook_install(GuestHook::kEnhText, text_hook);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  battle().battle_flags = 8;
  EXPECT_TRUE(init_btl());
  EXPECT_EQ(battle().first_actors, 5);
  EXPECT_EQ(battle().schedule[0], 0);
  EXPECT_EQ(loaded_name(12), "btl/bg4_3.icp");
}

}  // namespace

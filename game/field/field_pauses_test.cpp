// The field's pause modes stepped through the mode machine: the menu pause
// opening the save scene on its 8th step and the return from it, the scene
// pause's message and music waits (on the save scene's game object, its
// save file and flag store), and the battle pause's encounter on the
// battle's effect player and the game's effect manager up to its change to
// the battle scene and the reload after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "game/battle/effect_work.guest.h"
#include "game/core/save/save_scene_fixture.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_mode.guest.h"
#include "game/field/field_pauses.guest.h"
#include "game/field/field_steps_fixture.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "support/battle_fixture.h"
#include "support/map_builder.h"

namespace {

using field_test::FieldStepsOver;
using field_test::kPauseStepVariable;
using field_test::kReturnFlag;
constexpr uint64_t kMessageStates = 0x31900c;  // u16 per message state 1-5

class FieldPauseTest : public FieldStepsOver<SaveSceneTest> {
 protected:
  void SetUp() override {
    SaveSceneTest::SetUp();
    prepare_field();
    use_save({0});
    image().write(kMessageStates + 8, uint16_t{262});  // state 5: the window waits
    widget_ = call(MALLOC_, {sizeof(MenuWidget)});
    call(MenuWidget_ctor, {widget_});
    call(MenuWidget_Initialize, {widget_});
    pad_.assign(sizeof(JobsMenuSlidePad), 0);
    field().widget = widget_;
    field().slide_pad = guest_addr(pad_.data());
  }
  void TearDown() override {
    field().widget = field().slide_pad = 0;
    call(MenuWidget_dtor, {widget_});
    call(FREE_, {widget_});
    SaveSceneTest::TearDown();
  }
  JobsMenuSlidePad& pad() { return *reinterpret_cast<JobsMenuSlidePad*>(pad_.data()); }
  KelTouchPanel& panel() { return *guest_ptr<KelTouchPanel>(panel_addr()); }

  uint64_t widget_ = 0;
  std::vector<uint8_t> pad_;
};

// The save-key and the save-scene openings: the sub-step published when the
// pause starts, seven steps of waiting (counts 0-6), the save scene in its
// mode at the step with count 7, and the return requested at once. Sub-step
// 8 opens nothing.
TEST_F(FieldPauseTest, MenuPauseOpensOnItsEighthStep) {
  struct Case {
    uint32_t sub;
    bool opens;
    int32_t save_mode;
  };
  for (const Case c : {Case{5, true, 0}, Case{6, true, 5}, Case{8, false, 0}}) {
    SCOPED_TRACE(c.sub);
    enter(0x30000 + c.sub);
    for (int n = 0; n < 7; ++n) {
      step();
      EXPECT_EQ(game().save_scene_open, 0) << "step " << n;
      EXPECT_EQ(field().pause_phase, 0);
    }
    EXPECT_EQ(variable(0, kPauseStepVariable), static_cast<int32_t>(c.sub)) << "the sub-step is published";
    step();
    EXPECT_EQ(game().save_scene_open, c.opens ? 1 : 0);
    EXPECT_EQ(field().pause_phase, 1);
    EXPECT_EQ(field().pause_steps, 1) << "phase 1 from step 0";
    if (!c.opens) {
      EXPECT_EQ(field().next_mode, 0x30008u);
      for (int n = 0; n < 10; ++n) step();
      EXPECT_EQ(game().save_scene_open, 0);
      continue;
    }
    EXPECT_EQ(game().save_scene_mode, c.save_mode);
    EXPECT_EQ(field().next_mode, 0x31000u);
    method(GameClass_EndSaveScene);
  }
}

// The return: the flag announced, the menu-return trigger, the countdown
// started (counting in the same step), the controls released and the tap
// disarmed, Main requested; phase 2 shown by the draw pass.
TEST_F(FieldPauseTest, ReturnFromTheMenu) {
  enter(0x30005);
  for (int n = 0; n < 8; ++n) step();
  ASSERT_EQ(game().save_scene_open, 1);
  method(GameClass_EndSaveScene);
  pad().shown = pad().slid = 1;
  panel().latched[0] = true;
  field().mode_spare = 33;
  // The menu made member 4 in slot 1 the leader: the player chara follows.
  for (auto& set : game().party_ids) std::fill(std::begin(set), std::end(set), -1);
  game().party_set = 0;
  game().party_ids[0][1] = 4;
  game().members[4].start_byte = 1;
  const std::vector<uint8_t> table = mapdata::chara_anime_table();
  game().chara_anime_table = call(MALLOC_, {table.size()});
  std::memcpy(guest_ptr<uint8_t>(game().chara_anime_table), table.data(), table.size());
  field().charas[0].anime_set = 0;
  EXPECT_EQ(call(FieldClass_IsFlagEnabled, {field_addr(), 0, kReturnFlag}) & 0xff, 0u);
  step();
  EXPECT_EQ(field().mode, 0x31000u);
  EXPECT_EQ(call(FieldClass_IsFlagEnabled, {field_addr(), 0, kReturnFlag}) & 0xff, 1u);
  EXPECT_EQ(triggers(), (std::vector<std::pair<int32_t, int32_t>>{{13, 0}}));
  EXPECT_EQ(field().countdown_on, 1);
  EXPECT_EQ(field().countdown_total, 10);
  EXPECT_EQ(field().countdown, 9);
  EXPECT_EQ(field().mode_spare, 0);
  EXPECT_EQ(field().charas[0].anime_set, 1) << "the leader's animation set";
  EXPECT_EQ(pad().shown, 0);
  EXPECT_EQ(pad().slid, 0);
  EXPECT_FALSE(panel().latched[0]);
  EXPECT_EQ(field().pause_phase, 2);
  EXPECT_EQ(field().next_mode, 0x20000u);
  // A full queue drops the trigger; the return still happens.
  enter(0x31000);
  field().mode = 0x31000;
  field().pause_phase = 1;
  field().trigger_count = 32;
  step();
  EXPECT_EQ(field().trigger_count, 32);
  EXPECT_EQ(field().next_mode, 0x20000u);
}

// The message wait ends in the first step whose MoveMessage closes the
// window; the end queues the scene-pause-end trigger and requests Main.
TEST_F(FieldPauseTest, ScenePauseMessageWait) {
  field().message.state = field().message.requested_state = 5;
  enter(0x60001);
  step();
  EXPECT_EQ(field().next_mode, 0x60100u);
  for (int n = 0; n < 4; ++n) {
    step();
    EXPECT_EQ(field().next_mode, 0x60100u);
  }
  EXPECT_EQ(field().message.step, 4) << "the window advanced once a step";
  field().message.requested_state = 0;
  step();
  EXPECT_EQ(field().next_mode, 0x61000u);
  EXPECT_EQ(triggers().size(), 1u) << "the window's own close trigger";
  step();
  EXPECT_EQ(triggers().back(), (std::pair<int32_t, int32_t>{17, 0}));
  EXPECT_EQ(field().next_mode, 0x20000u);
}

// The music wait checks the music at most 149 times (counts 0-148) and ends
// at the 150th step in 0x60100 even while the music plays; it ends earlier
// when the music stops; a pause entered from any other word does not wait.
TEST_F(FieldPauseTest, ScenePauseMusicWait) {
  struct Case {
    int stop_after;  // steps of music; -1 never stops
    int steps;       // steps in 0x60100 until the end is requested
  };
  for (const Case c : {Case{-1, 150}, Case{3, 4}, Case{0, 1}}) {
    SCOPED_TRACE(c.stop_after);
    field().scene_pause_steps = 0;
    enter(0x60000);
    step();
    int n = 0;
    while (field().next_mode == 0x60100u && n < 400) {
      game().sound_ctrl.request[0] = c.stop_after < 0 || n < c.stop_after ? 1 : 0;
      step();
      ++n;
    }
    EXPECT_EQ(n, c.steps);
    EXPECT_EQ(field().next_mode, 0x61000u);
    EXPECT_EQ(field().scene_pause_steps, c.steps);
  }
  game().sound_ctrl.request[0] = 1;
  field().mode = field().next_mode = 0x60100;
  field().prev_mode = 0x20102;
  step();
  EXPECT_EQ(field().next_mode, 0x61000u) << "no wait behind another word";
}

class EncounterPauseTest : public FieldStepsOver<BattleEffectTest> {
 protected:
  void SetUp() override {
    BattleEffectTest::SetUp();
    call(BattleClass_InitEffectWork, {self(), 35});
    prepare_field();
    std::vector<efc_test::Effect> group(46, plain(5));
    group[44] = plain(20);
    group[45] = plain(25);
    use_effects(battle_test::effect_pack({{}, {}, {}, {}, {}, {}, group}));
    field().current_map = 31;
  }
  static efc_test::Effect plain(uint32_t length) {
    return battle_test::effect({battle_test::resource(6, 0, 0)}, length);
  }
};

// Kinds 2 and 3 play effects 44 and 45, whose length replaces the encounter's,
// off the manager's walks; kind 0 and a missing effect play none and count
// the 15 steps. The encounter sound for GetVariable(5, 1) 0 and 1, not 2. At
// 0x40004 the effect goes back to the manager's free list and the battle
// scene is requested without wipe.
TEST_F(EncounterPauseTest, EncounterToTheBattleScene) {
  struct Case {
    int32_t kind, variable;
    bool pack;
    int32_t length;
    bool sound;
  };
  const Case cases[] = {
      {2, 0, true, 20, true},
      {3, 1, true, 25, true},
      {0, 2, true, 15, false},
      {3, 2, false, 15, false},  // EffectPlay finds nothing
  };
  const uint64_t pack = game().battle_effect_pack;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 10 + c.variable);
    game().battle_effect_pack = c.pack ? pack : 0;
    field().encount_kind = c.kind;
    field().encount_length = 15;
    call(FieldClass_SetVariable, {field_addr(), 5, 1, static_cast<uint32_t>(c.variable)});
    game().draw_request = 0;
    game().sound_ctrl.request[2] = 0;
    game().scene = 3;
    game().next_scene = 3;
    game().scene_force = 0;
    const size_t free_before = free_count(GetEfcManager);
    enter(0x40000);
    step();
    EXPECT_EQ(game().draw_request, 1);
    EXPECT_EQ(field().encount_length, c.length);
    const uint64_t effect = field().encount_effect;
    const bool plays = c.length != 15;
    EXPECT_EQ(effect != 0, plays);
    if (plays) {
      EXPECT_EQ(guest_ptr<KelEfcCtrl>(effect)->managed, 0);
      const std::vector<uint64_t> live = active(GetEfcManager);
      EXPECT_NE(std::find(live.begin(), live.end(), effect), live.end());
    }
    step();  // the check
    EXPECT_EQ(game().sound_ctrl.request[2] != 0 && game().sound_ctrl.id[2] == 8, c.sound);
    int effect_steps = 0;
    while (field().next_mode == 0x40002u && effect_steps < 100) {
      step();
      ++effect_steps;
    }
    EXPECT_EQ(effect_steps, c.length);
    EXPECT_EQ(field().encount_step, c.length);
    if (plays) {
      EXPECT_GT(guest_ptr<KelEfcCtrl>(effect)->time, 0.0f) << "the field advanced it";
    }
    ASSERT_EQ(field().next_mode, 0x40004u);
    step();
    EXPECT_EQ(field().encount_effect, 0u);
    if (plays) {
      const std::vector<uint64_t> live = active(GetEfcManager);
      EXPECT_EQ(std::find(live.begin(), live.end(), effect), live.end());
    }
    EXPECT_EQ(free_count(GetEfcManager), free_before);
    EXPECT_EQ(game().next_scene, 4);
    EXPECT_EQ(game().scene_force, 1) << "at the end of the step, no wipe";
    EXPECT_EQ(game().wipe_active, 0);
    EXPECT_EQ(field().battle_map, 31);
    EXPECT_EQ(field().next_mode, 0x40100u);
  }
  game().battle_effect_pack = pack;
}

// While the battle scene runs the field waits; back in the field it reloads
// the map it left with start kind 3 at the resume position and queues the
// battle-return trigger.
TEST_F(EncounterPauseTest, BackFromTheBattle) {
  enter(0x40100);
  field().battle_map = 31;
  game().scene = 4;
  step();
  step();
  EXPECT_EQ(field().next_mode, 0x40100u);
  game().scene = 3;
  step();
  EXPECT_EQ(field().next_mode, 0x41000u);
  field().map_change = FieldMapChangeRecord{};
  step();
  EXPECT_EQ(field().map_change.map, 31);
  EXPECT_EQ(field().map_change.layer, -1);
  EXPECT_EQ(field().map_change.resume, 1);
  EXPECT_EQ(field().next_mode, 0x10003u);
  EXPECT_EQ(triggers(), (std::vector<std::pair<int32_t, int32_t>>{{15, 0}}));
}

}  // namespace

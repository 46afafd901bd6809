// The game's update on a game object App::initApp built: the key words and
// their auto-repeat, play time and the frame counter, the step bodies per
// update, the scene machine's changes (the effect tracks stopped, the error
// scene entered and left without end or init), the boot steps one per frame
// with a step that waits, and the rebuild after a resume.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/top/app.guest.h"
#include "game/core/top/dialog.guest.h"
#include "game/core/top/frame_draw.guest.h"
#include "game/core/top/game_step.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/text/font.h"
#include "runtime/libc_time.h"
#include "support/game_object_fixture.h"
#include "support/jni_recorder.h"

namespace {

class GameStep : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    init_app();
    g_ = make_view_graphics(640, 384);
    app().font_width = 640;  // the font is up to date: no rebuild
    app().font_height = 384;
    game().boot_done = 1;
    game().step_time = game().step_time_add = 30;
    game().scene = game().next_scene = game().previous_scene = 2;
  }
  void TearDown() override {
    g_fixed_clock.on.store(0);
    g_fixed_clock.ns.store(0);
    game().scene = 2;  // a scene whose end is built
    GameObjectTest::TearDown();
  }
  // The clock at `ms` past its base.
  void clock_at(int64_t ms) {
    g_fixed_clock.on.store(1);
    g_fixed_clock.ns.store(static_cast<uint64_t>(ms) * 1000000);
  }
  int64_t now() { return static_cast<int64_t>(call(GetCurrentTimeMillis)); }
  bool run() { return (call(GameClass_run, {game_addr(), g_}) & 0xff) != 0; }
  // A white fade that covers the scene for ten steps: no scene step runs.
  void freeze_scene() { call(GameClass_SetWipe, {game_addr(), 2, 1, 1}); }

  uint64_t g_ = 0;
};

TEST_F(GameStep, KeyRepeatFollowsTheHeldPress) {
  struct Case {
    const char* name;
    uint32_t pressed, held;  // the App's words at step 1, and held on steps 2-8
    std::vector<int> repeats;
  };
  const Case cases[] = {
      {"the same bits held", 0x20, 0x20, {1, 5, 6, 7, 8}},
      {"another held word", 0x20, 0x30, {1}},
      {"nothing held", 0x20, 0, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game().key_repeat_base = 0;
    std::vector<int> fired;
    for (int step = 1; step <= 8; ++step) {
      app().key_trigger = step == 1 ? c.pressed : 0;
      app().key_state = step == 1 ? c.pressed : c.held;
      app().key_state_extra = app().key_trigger_extra = 0;
      call(GameClass_UpdateKeyState, {game_addr()});
      if (game().key_repeat != 0) fired.push_back(step);
      EXPECT_EQ(game().key_trigger, step == 1 ? c.pressed : 0u);
      EXPECT_EQ(app().key_trigger, 0u);
    }
    EXPECT_EQ(fired, c.repeats);
  }
}

TEST_F(GameStep, TheExtraKeyWordsJoinOnceAndAreCleared) {
  app().key_state = 0x1;
  app().key_trigger = 0x1;
  app().key_state_extra = 0x100;
  app().key_trigger_extra = 0x200;
  call(GameClass_UpdateKeyState, {game_addr()});
  EXPECT_EQ(game().key_state, 0x101u);
  EXPECT_EQ(game().key_trigger, 0x201u);
  EXPECT_EQ(game().key_repeat, 0x201u);
  EXPECT_EQ(app().key_state, 0x101u);
  EXPECT_EQ(app().key_state_extra, 0u);
  EXPECT_EQ(app().key_trigger_extra, 0u);
}

TEST_F(GameStep, PlayTimeCountsShortGapsOutsideBootTitleAndError) {
  struct Case {
    const char* name;
    int32_t scene;
    int64_t before, gap, after;
  };
  const Case cases[] = {
      {"1 ms", 2, 0, 1, 1},
      {"999 ms", 5, 10, 999, 1009},
      {"a gap of 1000 ms", 2, 10, 1000, 10},
      {"no time", 2, 10, 0, 10},
      {"a clock going back", 2, 10, -5, 10},
      {"up to the limit", 2, 3599940998, 1, 3599940999},
      {"past the limit", 2, 3599940998, 2, 3599940000},
      {"scene 7", 7, 0, 20, 20},
      {"the boot", 0, 0, 20, 0},
      {"the title", 1, 0, 20, 0},
      {"the error scene", 6, 0, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game().scene = game().next_scene = c.scene;
    freeze_scene();
    clock_at(100000);
    game().play_time_clock = now();
    game().play_time_ms = c.before;
    clock_at(100000 + c.gap);
    ASSERT_TRUE(run());
    EXPECT_EQ(game().play_time_ms, c.after);
    EXPECT_EQ(game().play_time_clock, now());
  }
}

TEST_F(GameStep, StepBodiesPerUpdate) {
  struct Case {
    const char* name;
    int32_t repeat, step_time, counter;
    int32_t counter_after, step_time_after;
  };
  const Case cases[] = {
      {"one slice", 1, 30, 7, 8, 30}, {"the repeat read before its reset", 3, 30, 7, 10, 30},
      {"no body", 0, 30, 7, 7, 30},   {"two slices", 1, 60, 7, 9, 30},
      {"no slice", 1, 29, 7, 7, 59},  {"the counter wraps", 1, 30, 0x7ffffffe, 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game().step_repeat = c.repeat;
    game().step_time = c.step_time;
    game().frame_counter = c.counter;
    ASSERT_TRUE(run());
    EXPECT_EQ(game().frame_counter, c.counter_after);
    EXPECT_EQ(game().step_time, c.step_time_after);
    EXPECT_EQ(game().step_repeat, 1);
  }
}

TEST_F(GameStep, SceneChanges) {
  struct Case {
    const char* name;
    int32_t scene, next;
    bool force;
    bool ended;  // EndScene ran (and the effect tracks were stopped)
    int32_t scene_after, previous_after;
  };
  // Scene 3's init is a function not built yet: leaving the error scene for
  // the field must not call it.
  const Case cases[] = {
      {"the same scene", 2, 2, false, false, 2, 9},        {"the same scene forced", 2, 2, true, true, 2, 2},
      {"another scene", 2, 5, false, true, 5, 2},          {"into the error scene", 5, 6, false, false, 6, 5},
      {"out of the error scene", 6, 3, false, true, 3, 6}, {"from the error scene above it", 6, 7, false, false, 7, 6},
      {"to scene -1", 2, -1, false, true, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameClass& g = game();
    g.scene = c.scene;
    g.previous_scene = 9;
    g.next_scene = c.next;
    g.scene_force = c.force ? 1 : 0;
    g.dialog_remain = 1;
    SoundCtrlClass& sound = g.sound_ctrl;
    sound.request[1] = sound.request[2] = 0;
    sound.id[1] = sound.id[2] = 7;
    call(GameClass_ChangeMainFunc, {game_addr()});
    EXPECT_EQ(g.scene, c.scene_after);
    EXPECT_EQ(g.previous_scene, c.previous_after);
    EXPECT_EQ(g.scene_force, 0);
    EXPECT_EQ(g.dialog_remain, c.ended ? 0 : 1);
    EXPECT_EQ(sound.request[1] != 0 && sound.id[1] == 0, c.ended);
    EXPECT_EQ(sound.request[2] != 0 && sound.id[2] == 0, c.ended);
  }
}

TEST_F(GameStep, ModeRequests) {
  call(GameClass_ModeChange_force, {game_addr(), 5, 1});
  EXPECT_EQ(game().next_scene, 5);
  EXPECT_EQ(game().scene_force, 1);
  call(GameClass_ModeChange, {game_addr(), 7});
  EXPECT_EQ(game().next_scene, 7);
  EXPECT_EQ(game().scene_force, 0);
  EXPECT_TRUE(call(GameClass_ModeCheck, {game_addr(), 2}) & 0xff);
  EXPECT_FALSE(call(GameClass_ModeCheck, {game_addr(), 7}) & 0xff);

  // The error scene at once, without touching the previous scene.
  const uint64_t message = text("no data");
  game().previous_scene = 4;
  call(GameClass_SetErrorScene, {game_addr(), message});
  EXPECT_EQ(game().scene, 6);
  EXPECT_EQ(game().next_scene, 6);
  EXPECT_EQ(game().wipe_scene, 6);
  EXPECT_EQ(game().previous_scene, 4);
  EXPECT_EQ(game().error_message, message);
}

TEST_F(GameStep, AChangeRequestedInAStepIsAppliedAtItsEnd) {
  call(GameClass_ModeChange, {game_addr(), 5});
  ASSERT_TRUE(run());
  EXPECT_EQ(game().scene, 5);
  EXPECT_EQ(game().previous_scene, 2);
}

// Each update's one step goes to the open dialog, with the key words of
// that update: the press that came with the opening step does not close it.
TEST_F(GameStep, AnOpenDialogTakesTheStepsUntilItCloses) {
  call(GameClass_StartDialog, {game_addr(), 0, 0, text("Saved"), 100, 0, 1});
  struct Update {
    uint32_t pressed;
    int32_t state;
    uint8_t open;
  };
  const Update updates[] = {{0x20, 1, 1}, {0x400000, 1, 1}, {0x20, 2, 1}, {0, 2, 0}, {0x20, 2, 0}};
  int k = 0;
  for (const Update& u : updates) {
    SCOPED_TRACE(k++);
    const uint32_t before = game().main_func_count;
    game().sound_ctrl.request[1] = 0;
    app().key_trigger = u.pressed;
    ASSERT_TRUE(run());
    EXPECT_EQ(game().main_func_count, before + 1);
    EXPECT_EQ(game().dialog_state, u.state);
    EXPECT_EQ(game().dialog_open, u.open);
    EXPECT_EQ(game().sound_ctrl.request[1] != 0, k == 3) << "the closing key's effect";
  }
  EXPECT_EQ(game().dialog_result, 100);
  call(FREE_, {game().dialog_message});
  game().dialog_message = 0;
}

TEST_F(GameStep, ResumeRebuildsBeforeTheStepAndDrawsBlackMeanwhile) {
  use_fonts();
  call(App_initFont, {app_addr(), g_});
  game().frame_counter = 3;
  call(GameClass_Resume, {game_addr()});
  EXPECT_EQ(game().resume_pending, 1);
  // Drawn before the update: black, and no scene.
  graphics_->color = graphics_->clear_color = 0x12345678;
  EXPECT_TRUE(call(GameClass_draw, {game_addr(), g_, 1}) & 0xff);
  EXPECT_EQ(graphics_->clear_color, 0x000000FFu);
  EXPECT_EQ(graphics_->color, 0x000000FFu);
  EXPECT_EQ(game().frame_counter, 3);
  guest_ptr<KelFont>(app().font)->shadow = 0;
  ASSERT_TRUE(run());
  EXPECT_EQ(game().resume_pending, 0);
  EXPECT_EQ(game().resume_progress, 0);
  EXPECT_EQ(guest_ptr<KelFont>(app().font)->shadow, 1);  // App::initFont built it again
  EXPECT_EQ(game().frame_counter, 4);                    // the step ran in the same update
}

class BootSteps : public GameStep {
 protected:
  void SetUp() override {
    GameStep::SetUp();
    use_fonts();
    call(SetSaveDirectory);
    game().boot_done = 0;
    game().boot_step = 0;
  }
  bool boot() { return (call(GameClass_Initialize, {game_addr(), g_}) & 0xff) != 0; }
};

TEST_F(BootSteps, OneStepPerFrame) {
  // Step 0: language and font.
  game().frame_counter = 9;
  game().line_width_limit = 0;
  game().reserve_soft[0] = game().reserve_soft[1] = 5;
  game().step_time = 0;
  EXPECT_FALSE(boot());
  EXPECT_EQ(game().boot_step, 1);
  EXPECT_EQ(game().frame_counter, 0);
  EXPECT_EQ(game().line_width_limit, 640);
  EXPECT_EQ(game().reserve_soft[0], 0);
  EXPECT_NE(app().font, 0u);
  EXPECT_EQ(game().step_time, 30);
  EXPECT_EQ(game().step_time_add, 30);
  // Step 1: the identification file.
  EXPECT_FALSE(boot());
  EXPECT_EQ(game().boot_step, 2);
  EXPECT_EQ(std::filesystem::file_size(save_path("uuid.dat")), 256u);
  // Step 2: the save file.
  EXPECT_FALSE(boot());
  EXPECT_EQ(game().boot_step, 3);
  EXPECT_EQ(std::filesystem::file_size(save_path("save.bin")), 260000u);
}

// Steps 0-6 one per frame on a fresh save folder: the save file made, its
// system block read, "QV00" written through the block and flushed, the
// download ended at once by the activity's success.
TEST_F(BootSteps, StepsZeroToSixOnePerFrame) {
  for (int32_t step = 0; step <= 6; ++step) {
    SCOPED_TRACE(step);
    EXPECT_FALSE(boot());
    EXPECT_EQ(game().boot_step, step + 1);
    if (step == 3) {
      EXPECT_NE(game().system_save, 0u);
    }
  }
  ASSERT_NE(game().system_save, 0u);
  EXPECT_EQ(std::string(guest_ptr<char>(game().system_save), 4), "QV00");
  EXPECT_EQ(game().system_save_dirty, 0);
  EXPECT_EQ(read_file(save_path("save.bin")).substr(0, 4), "QV00");
  EXPECT_EQ(game().download_state, 0);  // the download screen never set up
}

TEST_F(BootSteps, TheMagicOfAnInitialisedFileIsLeftAlone) {
  game().boot_step = 2;
  EXPECT_FALSE(boot());  // the save file
  {
    std::fstream f(save_path("save.bin"), std::ios::binary | std::ios::in | std::ios::out);
    f.write("QV00\x07", 5);
  }
  EXPECT_FALSE(boot());  // the system block
  EXPECT_FALSE(boot());  // the magic
  EXPECT_EQ(game().boot_step, 5);
  EXPECT_EQ(game().system_save_dirty, 0);
  EXPECT_EQ(guest_ptr<uint8_t>(game().system_save)[4], 7);
  const std::string head = read_file(save_path("save.bin")).substr(0, 5);
  EXPECT_EQ(head, std::string("QV00\x07", 5));
}

TEST_F(BootSteps, AnUnwritableSaveFolderRepeatsItsStep) {
  game().boot_step = 2;
  std::filesystem::create_directory(save_path("save.bin"));  // no file can be made there
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_FALSE(boot());
    EXPECT_EQ(game().boot_step, 2);
  }
  std::filesystem::remove(save_path("save.bin"));
  EXPECT_FALSE(boot());
  EXPECT_EQ(game().boot_step, 3);
}

TEST_F(BootSteps, TheDownloadStepEndsWhenTheActivityReportsSuccess) {
  JniRecorder jni;
  game().boot_step = 6;
  bool success = false;
  jni.answer("IsResourceDLSuccess", [&](GuestContext* c) { c->x[0] = success ? 1 : 0; });
  EXPECT_FALSE(boot());
  EXPECT_EQ(game().boot_step, 6);
  EXPECT_EQ(game().download_state, 1);
  success = true;
  EXPECT_FALSE(boot());
  EXPECT_EQ(game().boot_step, 7);
}

// The download screen's set-up pushes memory-list type 1 and then type 0
// without popping; the update's end still empties list 0 and the stack.
TEST_F(BootSteps, TheUpdateEmptiesListZeroDespiteAnUnbalancedPush) {
  JniRecorder jni;
  jni.answer("IsResourceDLSuccess", [](GuestContext* c) { c->x[0] = 0; });
  game().boot_step = 6;
  ASSERT_TRUE(call(App_run, {app_addr(), g_}) & 0xff);
  EXPECT_EQ(game().download_state, 1);
  EXPECT_EQ(memory_lists().stack_count, 0);
  EXPECT_EQ(memory_lists().current, 0);
  EXPECT_EQ(memory_lists().heads[0].next, 0u);
}

TEST_F(BootSteps, PastTheLastStepTheIndexOnlyCountsUp) {
  game().boot_step = 8;
  EXPECT_FALSE(boot());
  EXPECT_EQ(game().boot_step, 9);
  game().boot_step = -1;
  EXPECT_FALSE(boot());
  EXPECT_EQ(game().boot_step, 0);
}

TEST_F(BootSteps, TheUpdateDuringTheBootRunsOneStepAndNoLogic) {
  game().frame_counter = 4;
  game().step_time = 0;
  EXPECT_FALSE(run());
  EXPECT_EQ(game().boot_step, 1);
  EXPECT_EQ(game().boot_done, 0);
  EXPECT_EQ(game().step_time, 30);  // set by the boot step, no tail
}

// The engine start (the last boot step) starts the boot scene with its fade
// cleared; the update that finishes the boot runs the boot scene's first
// step in the same call.
TEST_F(BootSteps, TheEngineStartStartsTheBootSceneAndItsFirstStepRuns) {
  game().boot_step = 7;
  game().scene_fade = 99;
  game().title_state = 5;
  game().step_time = 0;
  EXPECT_TRUE(run()) << "the boot ends and the update goes on";
  EXPECT_EQ(game().boot_done, 1);
  EXPECT_EQ(game().engine_ready, 1);
  EXPECT_EQ(game().scene, kSceneBoot);
  EXPECT_EQ(game().previous_scene, -1);
  EXPECT_NE(game().ui_anm_ctrl, 0u) << "the boot scene's initialisation ran";
  EXPECT_EQ(game().title_state, 1) << "its step 0 ran in the same update";
  EXPECT_EQ(game().scene_fade, 0);
  EXPECT_TRUE(run());
  EXPECT_EQ(game().title_state, 2) << "language 0 shows the notice";
}

}  // namespace

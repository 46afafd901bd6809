// The download screen and the error scene with the activity's answers given
// by the test (the Java side is the edge): success at once, the set-up, the
// characters joining as the download advances, taps, arrivals, waits, the
// walking animations, the wrap at the screen's edges, the progress dots;
// the raw resource files; the error scene's message and its back key.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/core/ctrl/sprite_ctrl.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/download_scene.guest.h"
#include "game/core/top/frame_draw.guest.h"
#include "game/core/top/game_shims.guest.h"
#include "game/core/top/game_step.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/text/font.h"
#include "runtime/jni.h"
#include "support/game_object_fixture.h"
#include "support/jni_recorder.h"

namespace {

// The recorder's answers read the fixture's fields at the moment of the call, so a test changes
// what the activity reports by assigning success_, running_, count_ or max_ between steps.
class DownloadScene : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    init_app();
    g_ = make_view_graphics(640, 384);
    game().scene = 2;
    jni_holder_ = std::make_unique<JniRecorder>();
    answer_bool("IsResourceDLSuccess", success_);
    answer_bool("IsResourceDLExec", running_);
    jni().answer("GetResourceDLCount", [this](GuestContext* c) { c->x[0] = static_cast<uint32_t>(count_); });
    jni().answer("GetResourceLDCountMax", [this](GuestContext* c) { c->x[0] = static_cast<uint32_t>(max_); });
  }
  void TearDown() override {
    game().scene = 2;
    // The recorder is dropped before the base fixture is torn down, in the reverse order of SetUp.
    jni_holder_.reset();
    GameObjectTest::TearDown();
  }
  // The value is captured by reference, so it must live as long as the recorder's answers. Passing
  // a temporary would leave the answer reading a dead object.
  void answer_bool(const char* method, const bool& value) {
    jni().answer(method, [&value](GuestContext* c) { c->x[0] = value ? 1 : 0; });
  }
  bool exec() { return (call(GameClass_ResourceDownloadExec, {game_addr(), g_}) & 0xff) != 0; }
  DownloadChara& chara(int k) { return game().download_chara[k]; }
  // The screen running with eight characters at rest in a row, walking
  // left; their controls bound to nothing.
  void running_with_characters() {
    // Starting in state 1 skips the set-up, so these tests need no raw resources and choose the
    // positions themselves.
    game().download_state = 1;
    for (int k = 0; k < kDownloadCharas; ++k) {
      call(KelAnmCtrl_Initialize, {guest_addr(&chara(k).animation)});
      chara(k).active = 0;
      chara(k).mode = 0;
      chara(k).wait = 0;
      chara(k).speed = 2.0f;
      // The characters stand at x = 100, 150, .. 450, all at y = 200. With speed 2, one step moves
      // each by 2 units.
      chara(k).position = {100.0f + 50.0f * static_cast<float>(k), 200.0f};
      chara(k).direction = {-1.0f, 0.0f};
    }
    running_ = true;
    // With 8 of 8 done the joining step is 1, and 8 >= 7 holds even for the last character, so all
    // eight are active in the next step.
    max_ = 8;
    count_ = 8;
  }
  void tap_at(float x, float y) {
    KelTouchPanel& panel = view_->touch_panel;
    panel.release[0] = true;
    panel.position[0] = {x, y};
    // Scale 1 and offset 0 make the position read from the panel equal to the x and y given here.
    // The release flag stays set, so each later step sees the tap again.
    panel.output_scale = {1, 1};
    panel.offset = {0, 0};
  }

  JniRecorder& jni() { return *jni_holder_; }

  std::unique_ptr<JniRecorder> jni_holder_;
  bool success_ = false, running_ = false;
  int32_t count_ = 0, max_ = 0;
  uint64_t g_ = 0;
};

TEST_F(DownloadScene, SuccessAtOnceEndsBeforeTheSetUp) {
  success_ = true;
  EXPECT_FALSE(exec());
  EXPECT_EQ(game().download_state, 0);
  EXPECT_EQ(game().download_frames, 0);
  // The list fixes the order of the queries and shows that a positive success answer doesn't cut
  // them short: the remaining four are still looked up and called.
  EXPECT_EQ(jni().java(),
            (std::vector<std::string>{"lookup IsResourceDLStart", "call IsResourceDLStart",
                                      "lookup IsResourceDLSuccess", "call IsResourceDLSuccess",
                                      "lookup IsResourceDLExec", "call IsResourceDLExec", "lookup IsResourceDLError",
                                      "call IsResourceDLError", "lookup GetResourceDLCount", "call GetResourceDLCount",
                                      "lookup GetResourceLDCountMax", "call GetResourceLDCountMax"}));
}

TEST_F(DownloadScene, TheSetUpWithoutRawResources) {
  EXPECT_TRUE(exec());
  EXPECT_EQ(game().download_state, 1);
  EXPECT_EQ(game().download_frames, 1);
  EXPECT_EQ(game().download_anm_file, 0u);
  const KelTexture* slot0 = guest_ptr<KelTexture>(game().texture_manager.textures);
  EXPECT_EQ(slot0->image_width, 16);
  EXPECT_EQ(slot0->image_height, 16);
  // One set-up asks for three raw resources: 1 and 2 for the textures, then 0 for the animation.
  // None is answered with data here, and the state still advances.
  EXPECT_EQ(jni().count("CallStaticObjectMethod loadRawResourceBuffer"), 3);
  for (int k = 0; k < kDownloadCharas; ++k) EXPECT_EQ(chara(k).active, 0);
  EXPECT_TRUE(exec());  // running, nothing downloading
  EXPECT_EQ(game().download_frames, 2);
}

TEST_F(DownloadScene, RawResourceFiles) {
  jni().answer("loadRawResourceBuffer", [](GuestContext* c) {
    // x[3] is the first Java argument, after the environment, the class and the method; here it is
    // the resource number. Number 1 gets an array, any other gets null.
    const std::string bytes = "raw " + std::to_string(c->x[3]);
    c->x[0] = c->x[3] == 1 ? guest_addr(jni_byte_array_from(bytes.data(), static_cast<int64_t>(bytes.size()))) : 0;
  });
  call(GameClass_LoadAppResourceFile, {game_addr(), 1});
  const bytearray one = guest_bytearray_result(ctx());
  ASSERT_NE(one.data, 0u);
  EXPECT_EQ(std::string(guest_ptr<char>(one.data), static_cast<size_t>(one.size)), "raw 1");
  call(GameClass_LoadAppResourceFile, {game_addr(), 5});
  const bytearray none = guest_bytearray_result(ctx());
  EXPECT_EQ(none.data, 0u);
  EXPECT_EQ(none.size, 0);
}

TEST_F(DownloadScene, CharactersJoinAsTheDownloadAdvances) {
  struct Case {
    const char* name;
    bool running;
    int32_t count, max;
    int active;  // characters 0 .. active-1 active; -1: left as they were
  };
  // With 80 units the characters join at 0, 10, 20 and so on: 35 reaches the first four, and 0 is
  // enough for character 0. Seven units give a step of 0, so all eight join. The last two rows
  // skip the update of the flags.
  const Case cases[] = {
      {"80 units, 35 done", true, 35, 80, 4},  {"80 units, none done", true, 0, 80, 1},
      {"80 units, all done", true, 80, 80, 8}, {"7 units", true, 0, 7, 8},
      {"nothing to download", true, 5, 0, -1}, {"no download running", false, 35, 80, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    running_with_characters();
    // Character 6 alone starts active, so flags that were left alone can be told from flags that
    // were worked out again: with 35 of 80 done it has to be switched off.
    for (int k = 0; k < kDownloadCharas; ++k) chara(k).active = k == 6 ? 1 : 0;
    running_ = c.running;
    count_ = c.count;
    max_ = c.max;
    EXPECT_TRUE(exec());
    for (int k = 0; k < kDownloadCharas; ++k) {
      const int want = c.active < 0 ? (k == 6 ? 1 : 0) : (k < c.active ? 1 : 0);
      EXPECT_EQ(chara(k).active, want) << k;
    }
  }
}

TEST_F(DownloadScene, ATapSendsTheNearestActiveCharacter) {
  running_with_characters();
  count_ = 0;
  max_ = 80;  // only character 0 active
  // Character 6, at (400, 200), is much nearer to this tap, but it is inactive, so character 0 has
  // to be the one that goes.
  tap_at(400, 100);
  EXPECT_TRUE(exec());
  EXPECT_EQ(chara(0).mode, 1);
  EXPECT_EQ(chara(0).target.x, 400.0f);

  running_with_characters();  // all active: character 3 at (250, 200) is nearest
  // The distance to character 3 is about 51 (10 across, 50 down) and to character 4, at (300,
  // 200), about 64.
  tap_at(260, 150);
  EXPECT_TRUE(exec());
  for (int k = 0; k < kDownloadCharas; ++k) EXPECT_EQ(chara(k).mode, k == 3 ? 1 : 0) << k;
  EXPECT_EQ(chara(3).target.y, 150.0f);
}

TEST_F(DownloadScene, ATapWithNoCharacterActiveChangesNothing) {
  running_with_characters();
  // The step then leaves out joining, tapping and walking together, so the release isn't acted on
  // even though it is set.
  running_ = false;  // nothing moves or joins
  tap_at(100, 200);
  EXPECT_TRUE(exec());
  for (int k = 0; k < kDownloadCharas; ++k) EXPECT_EQ(chara(k).mode, 0);
}

TEST_F(DownloadScene, ArrivalsAndWaits) {
  running_with_characters();
  // Characters 0 and 1 one unit from their targets, straight below them.
  for (int k = 0; k < 2; ++k) {
    chara(k).mode = 1;
    // The distance of 1 is below the speed of 2, so both arrive in the first step. That step is
    // still walked in full, from y 200 to 202, past the target at 201.
    chara(k).target = {chara(k).position.x, chara(k).position.y + 1.0f};
  }
  EXPECT_TRUE(exec());
  EXPECT_EQ(chara(0).mode, 0);
  EXPECT_EQ(chara(0).wait, 0);  // even: walks on
  EXPECT_EQ(chara(0).position.y, 202.0f);
  EXPECT_EQ(chara(0).animation.anime_id, 6);  // walking down
  EXPECT_EQ(chara(1).mode, 0);
  // The wait is set in the step of arrival and first counted down in the next one, which is why 29
  // follows below.
  EXPECT_EQ(chara(1).wait, 30);  // odd: stands for 30 steps
  EXPECT_TRUE(exec());
  EXPECT_EQ(chara(1).wait, 29);
  EXPECT_EQ(chara(1).animation.anime_id, 17);
  EXPECT_EQ(chara(1).position.y, 202.0f);  // standing still
  // Character 0 has kept its downward direction after arriving and moves another 2 units.
  EXPECT_EQ(chara(0).position.y, 204.0f);
}

TEST_F(DownloadScene, TheWalkingAnimationFollowsTheDirection) {
  struct Case {
    float dx, dy;
    int32_t anime;
  };
  // The diagonals test the edges of the ranges: (1, 1) is 45 degrees and still right, (-1, 1) is
  // 135 and still down, (1, -1) is -45, taken as 315, and still up.
  const Case cases[] = {{1, 0, 8}, {0, 1, 6}, {-1, 0, 7}, {0, -1, 5}, {1, 1, 8}, {-1, 1, 6}, {1, -1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    running_with_characters();
    chara(0).direction = {c.dx, c.dy};
    EXPECT_TRUE(exec());
    EXPECT_EQ(chara(0).animation.anime_id, c.anime);
  }
}

TEST_F(DownloadScene, CharactersWrapAroundTheScreen) {
  struct Case {
    float x, y, dx, dy;
    float want_x, want_y;
  };
  // Each case moves 2 units before the wrap: -47 becomes -49 and comes back at 688, while -46
  // becomes -48, exactly on the limit, and stays. 687 becomes 689 and comes back at -48.
  const Case cases[] = {
      {-47, 100, -1, 0, 688, 100}, {-46, 100, -1, 0, -48, 100}, {687, 100, 1, 0, -48, 100},
      {100, -47, 0, -1, 100, 432}, {100, 431, 0, 1, 100, -48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    running_with_characters();
    chara(0).position = {c.x, c.y};
    chara(0).direction = {c.dx, c.dy};
    EXPECT_TRUE(exec());
    EXPECT_EQ(chara(0).position.x, c.want_x);
    EXPECT_EQ(chara(0).position.y, c.want_y);
  }
}

TEST_F(DownloadScene, TheProgressDotsChangeEveryFiveFrames) {
  use_fonts();
  call(App_initFont, {app_addr(), g_});
  graphics_->font = app().font;
  running_with_characters();
  // The count line is formatted after the dots into the same text buffer, so with a maximum above
  // 0 the buffer would no longer hold the line checked here.
  max_ = 0;  // no count line
  struct Case {
    int32_t frames;
    const char* text;
  };
  const Case cases[] = {{0, "Downloading"},    {4, "Downloading"},       {5, "Downloading."},
                        {12, "Downloading.."}, {29, "Downloading....."}, {30, "Downloading"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    // Drawing reads the frame counter but doesn't advance it, so each case sets it directly.
    game().download_frames = c.frames;
    EXPECT_TRUE(call(GameClass_ResourceDownloadDraw, {game_addr(), g_}) & 0xff);
    EXPECT_STREQ(game().text_buffer, c.text);
    EXPECT_EQ(guest_ptr<KelFont>(app().font)->shadow, 1);  // set again after the text
  }
  max_ = 9;
  count_ = 4;
  EXPECT_TRUE(call(GameClass_ResourceDownloadDraw, {game_addr(), g_}) & 0xff);
  EXPECT_STREQ(game().text_buffer, "4 / 9");
  // While the files are being checked, the check's lines replace those of the download: the buffer
  // ends with 2 / 3 although the download still reports 4 of 9.
  jni().answer("IsFileCheckExec", [](GuestContext* c) { c->x[0] = 1; });
  jni().answer("GetFileCheckCount", [](GuestContext* c) { c->x[0] = 2; });
  jni().answer("GetFileCheckMax", [](GuestContext* c) { c->x[0] = 3; });
  game().download_frames = 5;
  EXPECT_TRUE(call(GameClass_ResourceDownloadDraw, {game_addr(), g_}) & 0xff);
  EXPECT_STREQ(game().text_buffer, "2 / 3");
}

class ErrorScene : public DownloadScene {};

// Every step queues the black screen and a copy of the message, which the
// frame's drawing frees; the message itself stays the caller's.
TEST_F(ErrorScene, TheMessageOverFramesStaysTheCallers) {
  use_fonts();
  call(App_initFont, {app_addr(), g_});
  game().graphics = g_;
  graphics_->font = app().font;
  const uint64_t message = text("The game data could not be read.");
  call(GameClass_SetErrorScene, {game_addr(), message});
  game().boot_done = 1;
  // A single frame wouldn't be enough: if the drawing freed the message itself, it would show when
  // a later frame copies it again.
  for (int frame = 0; frame < 4; ++frame) {
    call(GameClass_ErrorScene, {game_addr()});
    // The registry gives the index of the last queued entry: the box is 0 and the message 1. After
    // the drawing it is -1, an empty queue.
    EXPECT_EQ(static_cast<int32_t>(call(SpriteClass_GetRegistry, {guest_addr(&game().sprite)})), 1);
    EXPECT_TRUE(call(GameClass_draw, {game_addr(), g_, 1}) & 0xff);
    EXPECT_EQ(static_cast<int32_t>(call(SpriteClass_GetRegistry, {guest_addr(&game().sprite)})), -1);
  }
  EXPECT_STREQ(guest_ptr<char>(message), "The game data could not be read.");
  EXPECT_EQ(game().error_message, message);
  EXPECT_EQ(game().reserve_soft[0], 1);
  EXPECT_EQ(game().reserve_soft[1], 0);
}

TEST_F(ErrorScene, WithoutAMessageOnlyTheBlackScreen) {
  call(GameClass_SetErrorScene, {game_addr(), 0});
  call(GameClass_ErrorScene, {game_addr()});
  EXPECT_EQ(static_cast<int32_t>(call(SpriteClass_GetRegistry, {guest_addr(&game().sprite)})), 0);
  // Nothing is drawn in this test, so the queued box is removed by hand.
  call(SpriteClass_Reset, {guest_addr(&game().sprite)});
}

TEST_F(ErrorScene, TheBackKeyWritesTheSystemBlockBack) {
  call(SetSaveDirectory);
  call(GameClass_makeSaveFile, {game_addr(), text("save.bin"), 260000});
  std::vector<uint8_t> block(64);
  // The bytes run from 1 to 64, so none equals the zeros written to the file before each case.
  for (int i = 0; i < 64; ++i) block[i] = static_cast<uint8_t>(i + 1);
  game().system_save = guest_addr(block.data());
  call(GameClass_SetErrorScene, {game_addr(), text("error")});
  struct Case {
    const char* name;
    uint32_t keys;
    uint8_t dirty, dirty_after;
    bool written;
  };
  // A write needs both the back key and a dirty block, and it clears the flag; the other rows
  // leave the file and the flag as they were.
  const Case cases[] = {
      {"no key", 0, 1, 1, false},
      {"another key", 0x20, 1, 1, false},
      {"the back key, clean", 0x400000, 0, 0, false},
      {"the back key", 0x400000, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Opening for reading and writing keeps the rest of the file, so only the first 64 bytes are
      // zeroed. The inner scope closes the stream, so the zeros are in the file before the scene
      // runs.
      std::ofstream zero(save_path("save.bin"), std::ios::binary | std::ios::in | std::ios::out);
      const std::vector<char> zeros(64, 0);
      zero.write(zeros.data(), 64);
    }
    game().key_trigger = c.keys;
    game().system_save_dirty = c.dirty;
    call(GameClass_ErrorScene, {game_addr()});
    // Each case queues a box and a copy of the message without drawing them, so the queue is
    // emptied before the next one.
    call(SpriteClass_Reset, {guest_addr(&game().sprite)});
    EXPECT_EQ(game().system_save_dirty, c.dirty_after);
    std::ifstream in(save_path("save.bin"), std::ios::binary);
    std::vector<char> head(64);
    in.read(head.data(), 64);
    EXPECT_EQ(std::memcmp(head.data(), block.data(), 64) == 0, c.written);
  }
  // The block belongs to this test, so the game object must not keep its address after the vector
  // is gone.
  game().system_save = 0;
}

}  // namespace

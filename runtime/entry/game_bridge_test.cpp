#include "runtime/entry/game_bridge.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "enhance/padui_host.h"
#include "enhance/tweak_state.h"
#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/layout.h"
#include "render/overlay.h"
#include "render/presentation.h"
#include "runtime/canvas_mode.h"
#include "runtime/data_path.h"
#include "runtime/frame_count.h"
#include "runtime/guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"
#include "runtime/jni.h"
#include "runtime/libc_time.h"
#include "runtime/loader.h"
#include "runtime/script_trace.h"
#include "support/game_fixture.h"
#include "support/standin_run.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// The stand-in game started through the real loader, JNI environment and
// frame lists, in a data path of its own.
class GameBridgeTest : public testing::Test {
 protected:
  void SetUp() override {
    if (standin_game_path() == nullptr) GTEST_SKIP() << "built without the AArch64 cross compiler";
    char pattern[] = "/tmp/trx-bridge-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern must be a writable array; it holds the
    // real folder name afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    run_.dir = pattern;
    // Only the path is set here. The folder itself does not exist yet, which leaves its creation
    // to guest_game_start.
    data_ = run_.dir + "/saves";
    ASSERT_EQ(guest_data_path_set(data_.c_str()), 0);
    gl_ctx_reset_for_tests();
    gl_layout_reset_for_tests();
    // The frame lists are global, so draws of an earlier test would otherwise be counted in this
    // one.
    gl_frame_discard();
    gpu_presentation = GpuPresentation{};
    tweak_reset_for_tests();
    guest_frame_count = 0;
    unsetenv("TRX_HOOKS");
    unsetenv("TRX_CANVAS");
    unsetenv("TRX_RAND_FIXED");
    run_.game = std::make_unique<StandinGame>();
  }
  void TearDown() override {
    if (standin_game_path() == nullptr) return;
    run_.end();
    gl_frame_discard();
    tweak_reset_for_tests();
    unsetenv("TRX_CANVAS");
    unsetenv("TRX_HOOKS");
  }

  // The game start with the stand-in; its log.
  std::string start(const char* library = nullptr) {
    testing::internal::CaptureStderr();
    // Neither main.obb nor raw is created by the fixture: the start only hands these two paths on
    // to the Java side's answers.
    result_ = guest_game_start(library != nullptr ? library : standin_game_path(), (run_.dir + "/main.obb").c_str(),
                               (run_.dir + "/raw").c_str());
    return testing::internal::GetCapturedStderr();
  }
  // The same without capturing the log (a death test reads it).
  int start_uncaptured(const char* library = nullptr) {
    return guest_game_start(library != nullptr ? library : standin_game_path(), (run_.dir + "/main.obb").c_str(),
                            (run_.dir + "/raw").c_str());
  }
  // One host frame; its game draws stay in the lists until the next frame.
  void frame() {
    // guest_frame discards the drawing of its earlier runs but keeps that of the last one, so the
    // previous frame's draws have to go first for gl_frame to hold a single frame.
    gl_frame_discard();
    guest_frame();
  }
  // The green of the last draw's first vertex: the stand-in's render number.
  int last_render_drawn() const {
    // back() needs at least one draw, so callers assert the number of draws first.
    const DrawRecord& d = gl_frame.draws.back();
    // The colour is scaled from 0..1 back to 0..255 and rounded: render 3 is drawn as 3/255 =
    // 0.0118 and reads as 3 again. This can tell renders apart up to 255.
    return static_cast<int>(gl_frame.vertices[d.first].col[1] * 255.0f + 0.5f);
  }

  StandinRun run_;  // dir and game made by SetUp, the start by each test; run_.end() in TearDown
  std::string data_;
  // Neither 0 nor 1, the two values guest_game_start returns, so a result that was never set
  // cannot pass for one of them.
  int result_ = -1;
};

TEST_F(GameBridgeTest, StartUpPreparesTheFoldersAndFindsTheEntryPoints) {
  const std::string log = start();
  ASSERT_EQ(result_, 0) << log;
  // Every import of the stand-in (GL ES, OpenSL ES, the C library) is bound.
  EXPECT_NE(log.find(" bytes, 0 unresolved\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("no shim"), std::string::npos) << log;
  EXPECT_NE(log.find("init_array done\n"), std::string::npos) << log;
  EXPECT_TRUE(fs::is_directory(data_ + "/files"));
  EXPECT_TRUE(fs::is_directory(data_ + "/storage"));
  EXPECT_EQ(std::string(java_files_path()), data_ + "/files");
  EXPECT_EQ(std::string(java_storage_path()), data_ + "/storage");
  EXPECT_EQ(std::string(java_raw_path()), run_.dir + "/raw");
  EXPECT_EQ(std::string(java_data_file()), run_.dir + "/main.obb");
  EXPECT_EQ(run_.game->init_array_runs, 1);
  // The context made by the start stays current on this thread after it returns, and the later
  // calls into the game run on it.
  EXPECT_EQ(guest_current_context(), guest_bridge().main_context);
  EXPECT_EQ(guest_bridge().env, jni_env());
  EXPECT_EQ(guest_bridge().activity, guest_addr(jni_activity()));
  EXPECT_EQ(padui_tap(), guest_touch_callback);
  EXPECT_EQ(guest_bridge().touch_callback, guest_touch_callback);
  // The motion smoothing sites are switched on by every completed start, the script sites only
  // when TRX_HOOKS is set, and SetUp has unset it.
  EXPECT_TRUE(guest_hook_switch_on(kHookSwitchInterp));
  EXPECT_FALSE(guest_hook_switch_on(kHookSwitchScript));
  EXPECT_FALSE(script_trace_on());

  // One call has two receivers: the pad UI's window size and the game's sizeChange, both checked
  // below.
  guest_size_change(1280, 720);
  EXPECT_EQ(run_.game->size_calls, 1);
  EXPECT_EQ(run_.game->surface_w, 1280);
  EXPECT_EQ(run_.game->surface_h, 720);
  int w = 0, h = 0;
  padui_window_size(&w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);

  EXPECT_EQ(guest_init(), 1u);
  EXPECT_EQ(run_.game->init_env, jni_env());
  EXPECT_EQ(run_.game->init_activity, guest_addr(jni_activity()));

  // A second start (the folders exist now) is no error.
  guest_image_release();
  // With the image released, the start frees the old main context itself and makes a new one. The
  // initialisers run again, hence a count of 2.
  EXPECT_NE(start().find("init_array done\n"), std::string::npos);
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(run_.game->init_array_runs, 2);
}

TEST_F(GameBridgeTest, TrxHooksTurnsOnTheTracesAndTheScriptSites) {
  // For the script switch any value will do, because the start only tests whether the variable
  // exists; the text itself goes to script_trace_configure.
  setenv("TRX_HOOKS", "pad", 1);
  // The comma operator finishes start() before result_ is read; start() returns the log, not the
  // result.
  ASSERT_EQ((start(), result_), 0);
  EXPECT_TRUE(script_trace_on());
  EXPECT_TRUE(guest_hook_switch_on(kHookSwitchScript));
}

// Tests that end the process run it in a child (gtest's death tests).
using GameBridgeDeathTest = GameBridgeTest;

TEST_F(GameBridgeDeathTest, ASaveFolderThatCannotBeUsedEndsTheProgram) {
  // In this style the child runs the test again from its beginning, SetUp included. It therefore
  // has a temporary folder of its own, and the expected message can only match the path from
  // "/saves" on.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fs::create_directories(data_);
  // With a plain file holding the name, the folder cannot be made and save_folder_check is the
  // step that fails.
  write_file(data_ + "/files", "a file where the folder should be");
  EXPECT_EXIT(start_uncaptured(), testing::ExitedWithCode(1),
              "ERROR: Tessera Realms: The save folder is missing or can't be opened:\n.*/saves/files\n\\(Not a "
              "directory\\)\n\nThe game keeps its saves there\\. Check that the folder exists and that you can write "
              "to it, then start the game again\\.");
}

TEST_F(GameBridgeTest, TheScriptedSaveIsCopiedIntoPlace) {
  // One byte short, exact, one byte over and empty. The exact size also exercises the block loop:
  // 260000 bytes are three reads of 65536 and a last one of 63392.
  const struct {
    size_t size;
    bool warned;
  } kCases[] = {{259999, true}, {260000, false}, {260001, true}, {0, true}};
  for (const auto& c : kCases) {
    const std::string source = run_.dir + "/scripted" + std::to_string(c.size) + ".bin";
    std::string bytes(c.size, '\0');
    // Bytes that change with their position, so that a lost or shifted byte shows in the
    // comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    write_file(source, bytes);
    guest_save_file_set(source.c_str());
    guest_image_release();
    const std::string log = start();
    // A wrong size is only logged. The file is copied as it is and the start goes on, even for an
    // empty one.
    EXPECT_EQ(result_, 0);
    const std::string destination = data_ + "/files/save.bin";
    EXPECT_EQ(read_file(destination), bytes) << c.size;
    const std::string warning =
        "--save: " + source + " is " + std::to_string(c.size) + " bytes, not 260000: the game will wipe it\n";
    EXPECT_EQ(log.find(warning) != std::string::npos, c.warned) << log;
    EXPECT_NE(log.find("--save: " + destination + " from " + source + "\n"), std::string::npos) << log;
    // The copy is written under this name and moved into place by the commit, so nothing may
    // remain of it.
    EXPECT_FALSE(fs::exists(destination + ".tmp"));
  }
}

TEST_F(GameBridgeDeathTest, AScriptedSaveThatCannotBeCopiedIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  guest_save_file_set((run_.dir + "/no such save").c_str());
  // The copy comes before the library is loaded, so the source alone decides this outcome.
  EXPECT_DEATH(start_uncaptured(), "FATAL: --save: cannot read .*/no such save");
  // A folder where the copy's temporary goes.
  write_file(run_.dir + "/save", std::string(260000, 's'));
  guest_save_file_set((run_.dir + "/save").c_str());
  // A folder with something in it cannot be opened as a file, so the temporary fails to open
  // although the source is readable and has the right size.
  fs::create_directories(data_ + "/files/save.bin.tmp/inside");
  EXPECT_DEATH(start_uncaptured(), "FATAL: --save: cannot write .*/saves/files/save.bin");
}

TEST_F(GameBridgeTest, ALibraryWithAnUnboundImportGivesOne) {
  ASSERT_NE(game_fixture_path(), nullptr);
  // The first fixture with its weak data import made a strong one: a data
  // import without host data, which the loader counts as unresolved.
  ElfBytes elf(read_file_bytes(game_fixture_path()));
  const uint64_t sym = elf.symbol("fixture_weak_data");
  // Byte 4 of an ELF64 symbol record is st_info: binding in the upper four bits, type in the lower
  // four. Writing 1 (global) over 2 (weak) and keeping the type turns 0x21 into 0x11, for example.
  elf.set<uint8_t>(sym + 4, static_cast<uint8_t>(0x10 | (elf.get<uint8_t>(sym + 4) & 0xF)));
  const std::string unbound = run_.dir + "/unbound.so";
  write_file(unbound, std::string(elf.bytes.begin(), elf.bytes.end()));
  const std::string log = start(unbound.c_str());
  EXPECT_EQ(result_, 1);
  EXPECT_NE(log.find("unresolved import fixture_weak_data\n"), std::string::npos) << log;
  // guest_game_start returns as soon as the load fails, before the context is made and before the
  // initialisers run, so the bridge still has no context.
  EXPECT_EQ(log.find("init_array done"), std::string::npos);
  EXPECT_EQ(guest_bridge().main_context, nullptr);
  // A file that is no library at all.
  write_file(run_.dir + "/garbage.so", "not an ELF");
  // The first library was mapped before its import was found unbound; it is released so that the
  // second load begins without it.
  guest_image_release();
  start((run_.dir + "/garbage.so").c_str());
  EXPECT_EQ(result_, 1);
}

TEST_F(GameBridgeDeathTest, AMissingEntryPointIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ElfBytes elf(read_file_bytes(standin_game_path()));
  // The touch export renamed: ..._touch -> ..._touch is the last name written.
  const uint64_t name = elf.file_offset(elf.dynamic_value(5)) + elf.get<uint32_t>(elf.symbol(kGameTouchSymbol));
  // Only the final letter changes, so the name keeps its length and no other offset in the file
  // moves. Touch is the last entry point looked up, so the other three are found before the fatal
  // error.
  elf.bytes[name + std::strlen(kGameTouchSymbol) - 1] = 'X';
  const std::string broken = run_.dir + "/no_touch.so";
  write_file(broken, std::string(elf.bytes.begin(), elf.bytes.end()));
  EXPECT_DEATH(start_uncaptured(broken.c_str()),
               "FATAL: symbol Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_touch not found");
}

TEST_F(GameBridgeTest, FastForwardRendersTwiceAtThreeAndFourHundredKeepingOnlyTheLast) {
  ASSERT_EQ((start(), result_), 0);
  guest_size_change(1280, 720);
  // guest_frame calls render (steps + 1) / 2 times, in whole numbers and at least once: 1, 2, 3
  // and 4 steps give 1, 1, 2 and 2 calls.
  const struct {
    int32_t percent;
    int renders;
  } kCases[] = {{100, 1}, {200, 1}, {300, 2}, {400, 2}};
  for (const auto& c : kCases) {
    g_tweak.clock_percent = c.percent;
    const int before = run_.game->renders;
    const int32_t frames = guest_frame_count;
    frame();
    EXPECT_EQ(run_.game->renders - before, c.renders) << c.percent;
    // The frame count follows host frames, not renders: it rises by one even when the game
    // rendered twice.
    EXPECT_EQ(guest_frame_count, frames + 1);
    // The clear and the quad of the last render only.
    ASSERT_EQ(gl_frame.draws.size(), 2u) << c.percent;
    // The number drawn is that of the newest render, which shows that the kept drawing is the last
    // one and not the first.
    EXPECT_EQ(last_render_drawn(), run_.game->renders) << c.percent;
  }
}

TEST_F(GameBridgeTest, EveryFrameEndsWithTheJniCleanUp) {
  ASSERT_EQ((start(), result_), 0);
  const JniObject* text = jni_string_from("made before the frames");
  // SetUp set the frame count to 0, so the last clean-up of this loop runs at frame 60 and must
  // still spare the string; the one at 61 frees it.
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_TRUE(jni_object_is_live(text));
  frame();  // older than 60 frames now
  EXPECT_FALSE(jni_object_is_live(text));
}

TEST_F(GameBridgeTest, TouchesAreRemappedForWholeNumberScaling) {
  ASSERT_EQ((start(), result_), 0);
  // For 1920 x 1080 the whole-number picture begins at ((1920 - 1280) / 2, (1080 - 768) / 2) =
  // (320, 156) and the fitted one at ((1920 - 1800) / 2, 0) = (60, 0). For 2560 x 1440, k = 3 and
  // s = 3.75, and the centre again maps to itself.
  const struct {
    int32_t w, h;
    bool pixel;
    float x, y, game_x, game_y;
  } kCases[] = {
      {1920, 1080, true, 960, 540, 960, 540},  // k = 2, s = 2.8125: the centre stays
      {1920, 1080, true, 320, 156, 60, 0},     // the integer picture's corner: the fitted one's
      {1920, 1080, false, 320, 156, 320, 156},  {1280, 720, true, 320, 100, 320, 100},  // k = 1: unchanged
      {2560, 1440, true, 1280, 720, 1280, 720},
  };
  for (const auto& c : kCases) {
    gpu_presentation.drawable_w = c.w;
    gpu_presentation.drawable_h = c.h;
    gl_set_scaling(c.pixel ? 1 : 0);
    GuestContext* ctx = guest_bridge().main_context;
    // Every bit of both registers is set beforehand, so a write of only the low four bytes would
    // leave ones behind.
    std::memset(ctx->v[0].b, 0xff, 16);
    std::memset(ctx->v[1].b, 0xff, 16);
    guest_touch(2, 1, c.x, c.y);
    ASSERT_FALSE(run_.game->touches.empty());
    const StandinTouch& t = run_.game->touches.back();
    EXPECT_EQ(t.action, 2);
    EXPECT_EQ(t.pointer, 1);
    EXPECT_FLOAT_EQ(t.x, c.game_x) << c.w << "x" << c.h << " " << c.x;
    EXPECT_FLOAT_EQ(t.y, c.game_y) << c.w << "x" << c.h << " " << c.y;
    // w[1] covers bytes 4 to 7 and d[1] bytes 8 to 15: together the 12 bytes above the float, in
    // both registers.
    EXPECT_EQ(ctx->v[0].w[1] | ctx->v[0].d[1] | ctx->v[1].w[1] | ctx->v[1].d[1], 0u);
  }
  // The pad UI's taps: pointer 0.
  padui_tap()(0, 10, 20);
  // The tap function installed by the start leads back into guest_touch, so a pad tap reaches the
  // game as an ordinary touch.
  EXPECT_EQ(run_.game->touches.back().action, 0);
  EXPECT_EQ(run_.game->touches.back().pointer, 0);
}

TEST_F(GameBridgeTest, ThePixelCanvasRemapsFromItsStartFrame) {
  setenv("TRX_CANVAS", "pixel@100", 1);
  canvas_pixel_mode_reset_for_tests();
  ASSERT_EQ((start(), result_), 0);
  gpu_presentation.drawable_w = 1920;
  gpu_presentation.drawable_h = 1080;
  // With the scaling setting off, a remapped touch can only come from the canvas mode.
  gl_set_scaling(0);
  guest_frame_count = 99;
  guest_touch(0, 0, 320, 540);
  // One frame before the start frame the point passes through unchanged. At frame 100 the same x,
  // the left edge of the picture at scale 2, becomes 60, the left edge of the fitted one.
  EXPECT_FLOAT_EQ(run_.game->touches.back().x, 320);
  guest_frame_count = 100;
  guest_touch(0, 0, 320, 540);
  EXPECT_FLOAT_EQ(run_.game->touches.back().x, 60);
}

TEST_F(GameBridgeTest, TheRenderDrawsAtTheLastTouch) {
  ASSERT_EQ((start(), result_), 0);
  // Drawable and target are both the game's own 640 x 384, so one touch pixel is one game pixel
  // and no remapping applies.
  gpu_presentation.drawable_w = gpu_presentation.target_w = 640;
  gpu_presentation.drawable_h = gpu_presentation.target_h = 384;
  guest_size_change(640, 384);
  guest_touch(0, 0, 160, 96);
  frame();
  ASSERT_EQ(gl_frame.draws.size(), 2u);
  const DrawRecord& quad = gl_frame.draws.back();
  ASSERT_GE(quad.count, 4u);
  // Clip space runs from -1 to 1, so these starting limits lie outside it and the first vertex
  // replaces them.
  float x0 = 9, x1 = -9, y0 = 9, y1 = -9;
  for (uint32_t i = 0; i < quad.count; ++i) {
    const FrameVertex& v = gl_frame.vertices[quad.first + i];
    x0 = std::min(x0, v.pos[0]);
    x1 = std::max(x1, v.pos[0]);
    y0 = std::min(y0, v.pos[1]);
    y1 = std::max(y1, v.pos[1]);
  }
  // 16 x 16 pixels about (160, 96) of a 640 x 384 surface, top-left origin,
  // in clip space.
  EXPECT_NEAR((x0 + x1) / 2, -0.5f, 1e-4f);
  // Clip space points up while the touch counts from the top: y = 1 - 2 * 96 / 384 = 0.5, and x =
  // 2 * 160 / 640 - 1 = -0.5.
  EXPECT_NEAR((y0 + y1) / 2, 0.5f, 1e-4f);
  EXPECT_NEAR(x1 - x0, 16.0f * 2 / 640, 1e-4f);
}

TEST_F(GameBridgeTest, SoundPauseResumeAndTheBackKey) {
  ASSERT_EQ((start(), result_), 0);
  testing::internal::CaptureStderr();
  guest_suspend();
  guest_resume();
  guest_resume();
  guest_back_key();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "suspend (sound paused)\nresume (sound resumed)\nresume (sound resumed)\n"
            "[java] back key (not assigned, dropped)\n");
  EXPECT_EQ(run_.game->suspends, 1);
  // The bridge keeps no paused state: a second resume in a row is passed on to the game like the
  // first.
  EXPECT_EQ(run_.game->resumes, 2);
}

// At namespace scope because the slot takes a plain function pointer, and a lambda that captures a
// counter does not convert to one.
int g_rand_fixed_calls = 0;

TEST_F(GameBridgeTest, TheFixedRandSlotIsCalledOnlyWhenTheVariableAsks) {
  ASSERT_EQ((start(), result_), 0);
  // Only the first character of the variable is looked at, so "10" turns the override on just as
  // "1" does. With an empty slot nothing is called or logged.
  const struct {
    const char* value;
    bool slot;
    bool on;
  } kCases[] = {{"1", false, false}, {"1", true, true}, {"10", true, true}, {"0", true, false}, {nullptr, true, false}};
  for (const auto& c : kCases) {
    if (c.value != nullptr)
      setenv("TRX_RAND_FIXED", c.value, 1);
    else
      unsetenv("TRX_RAND_FIXED");
    // The unary plus turns the lambda into a function pointer, which the conditional needs to find
    // a common type with nullptr.
    guest_rand_fixed_set(c.slot ? +[] { ++g_rand_fixed_calls; } : nullptr);
    g_rand_fixed_calls = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(guest_init(), 1u);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_rand_fixed_calls, c.on ? 1 : 0) << (c.value ? c.value : "unset");
    EXPECT_EQ(log, c.on ? "rand-fixed: on (GameClass::Rand = fixed LCG)\n" : "") << (c.value ? c.value : "unset");
  }
  // TearDown clears TRX_HOOKS and TRX_CANVAS but not this variable.
  unsetenv("TRX_RAND_FIXED");
}

// Once-per-process settings (the JNI statistics variable, the fixed clock)
// in a process of their own.
TEST_F(GameBridgeDeathTest, TheJniStatisticsLineAtFrame3600) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The marker lines before and after the last frame pin the statistics to frame 3600: a line
  // printed earlier or later would break the expected sequence.
  EXPECT_EXIT(
      {
        setenv("TRX_JNI_STATS", "1", 1);
        start();
        for (int i = 0; i < 3599; ++i) frame();
        std::fputs("frame 3599 done\n", stderr);
        frame();
        std::fputs("frame 3600 done\n", stderr);
        std::fflush(stderr);
        _exit(0);
      },
      testing::ExitedWithCode(0),
      "frame 3599 done\njnistats: frame 3600 objects [0-9]+ array-bytes [0-9]+ \\([0-9.]+ MB\\) outstanding\n"
      "frame 3600 done\n");
}

TEST_F(GameBridgeDeathTest, TheFixedClockFollowsTheFrameCount) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The clock is set from the count before the frame raises it: 30 frames of 1/60 s are 500000000
  // ns, while the count already stands at 31. Exit code 3 reports that either value differs.
  EXPECT_EXIT(
      {
        start();
        libc_fixed_clock_enable();
        guest_frame_count = 30;
        frame();
        _exit(libc_fixed_clock_ns() == 500000000u && guest_frame_count == 31 ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace

// Scripted key names, the host's key handler, the virtual pad on a real SDL2
// virtual joystick, the goto walker and the rand override.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "enhance/tweak_speed.h"
#include "enhance/tweak_state.h"
#include "host/menu.h"
#include "host/settings.h"
#include "runtime/entry/frame_loop.h"
#include "runtime/entry/script_run.h"
#include "runtime/frame_count.h"
#include "runtime/game_object.h"
#include "runtime/guest_hooks.h"
#include "runtime/input_bindings.h"
#include "runtime/input_state.h"
#include "runtime/jni.h"
#include "runtime/libc_time.h"
#include "runtime/script_trace.h"
#include "runtime/touch_queue.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

bool held(int source, int action) { return (input_pad_state().held[source] >> action & 1u) != 0; }

void reset_all() {
  script_run_reset_for_tests();
  script_key_handler_set(nullptr);
  script_trace_reset_for_tests();
  guest_hooks_reset_for_tests();
  input_state_reset_for_tests();
  input_bindings_reset();
  input_touch_queue_reset_for_tests();
  menu_reset_for_tests();
  tweak_reset_for_tests();
  tweak_run_hold_set(7, false);
  java_set_back_assigned(false);
  java_clear_key_bits();
  guest_frame_count = 0;
  unsetenv("TRX_RAND_LOG");
}

class ScriptKeysTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_all();
    // Closing the menu saves the settings.
    settings_dir_ = std::filesystem::temp_directory_path() / ("trx-script-keys-" + std::to_string(getpid()));
    settings_set_path((settings_dir_ / "settings.ini").c_str());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    host_loop_reset_for_tests();
  }
  void TearDown() override {
    host_loop_reset_for_tests();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    reset_all();
    settings_set_path("");
    std::filesystem::remove_all(settings_dir_);
    g_settings = Settings{};
  }
  // The events the handler queued.
  static std::vector<SDL_Event> queued() {
    std::vector<SDL_Event> out(64);
    const int n = SDL_PeepEvents(out.data(), 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
  }
  std::filesystem::path settings_dir_;
};

TEST_F(ScriptKeysTest, KnownNamesAndActions) {
  struct Case {
    const char* name;
    bool plain, with_host;  // known without and with the host's handler
  };
  const Case cases[] = {
      {"up", true, true},
      {"confirm", true, true},
      {"y", true, true},
      {"gp-start", true, true},
      {"gp-confirm", true, true},
      {"gp-", false, false},
      {"gp-z", false, false},
      {"stick2-left", true, true},
      {"stick2-l", false, false},
      {"ff", true, true},
      {"run", true, true},
      {"back", true, true},
      {"f12", false, true},
      {"f11", false, true},
      {"f1", false, true},
      {"sc-40", false, true},
      {"scs-41", false, true},
      {"sc-512", false, false},
      {"sc--1", false, false},
      {"sc-4x", false, false},
      {"pad-3", false, true},
      {"pad-100", false, true},
      {"pad-101", false, true},
      {"pad--1", false, false},
      {"size-800x600", false, true},
      {"size-0x600", false, false},
      {"size-800", false, false},
      {"click-640-360", false, true},
      {"click-1", false, false},
      {"pad-a", false, true},
      {"pad-l1", false, true},
      {"stick-up-slight", false, true},
      {"stick-upp", false, false},
      {"nosuch", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    script_key_handler_set(nullptr);
    EXPECT_EQ(script_key_known(c.name), c.plain) << c.name;
    script_key_handler_set(script_key_host);
    EXPECT_EQ(script_key_known(c.name), c.with_host) << c.name;
  }
  EXPECT_TRUE(queued().empty()) << "asking queues nothing";

  const std::pair<const char*, int> actions[] = {{"up", 0},      {"down", 1}, {"left", 2}, {"right", 3}, {"a", 4},
                                                 {"confirm", 4}, {"b", 5},    {"x", 6},    {"l", 7},     {"r", 8},
                                                 {"start", 9},   {"y", 10},   {"A", -1},   {"gp-a", -1}, {"", -1}};
  for (const auto& [name, action] : actions) EXPECT_EQ(script_action_index(name), action) << name;
  EXPECT_EQ(script_action_index(nullptr), -1);
}

TEST_F(ScriptKeysTest, NamesReachTheirInputsInOrder) {
  java_set_back_assigned(true);
  script_key_press("a", 1);
  EXPECT_TRUE(held(2, 4));
  script_key_press("confirm", 0);
  EXPECT_FALSE(held(2, 4));
  script_key_press("gp-b", 1);
  EXPECT_TRUE(held(1, 5));
  EXPECT_FALSE(held(2, 5));
  script_key_press("stick2-left", 1);
  EXPECT_EQ(input_pad_state().right_stick_keys[2], 1u);
  script_key_press("stick2-left", 0);
  EXPECT_EQ(input_pad_state().right_stick_keys[2], 0u);
  script_key_press("ff", 1);
  EXPECT_EQ(g_tweak.fast_forward_on, 1);
  script_key_press("ff", 0);
  EXPECT_EQ(g_tweak.fast_forward_on, 0);
  script_key_press("run", 1);
  EXPECT_EQ(g_tweak.run_held, 4u);
  script_key_press("run", 0);
  EXPECT_EQ(g_tweak.run_held, 0u);
  testing::internal::CaptureStderr();
  script_key_press("back", 0);  // press only
  EXPECT_EQ(java_take_key_bits() & 2, 0u);
  script_key_press("back", 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[java] back key\n");
  EXPECT_EQ(java_take_key_bits() & 2, 2u);

  // With the settings menu open the menu's names go to the menu, not to the game.
  script_key_handler_set(script_key_host);
  script_key_press("f1", 0);  // press only
  EXPECT_FALSE(menu_is_open());
  script_key_press("f1", 1);
  ASSERT_TRUE(menu_is_open());
  // "a" confirms the selected row: the pause-when-unfocused switch.
  for (int t = 0; t < kMenuTabCount; ++t)
    for (const int* r = kMenuTabs[t].rows; *r >= 0; ++r)
      if (*r == kRowPauseUnfocused) g_menu.tab = t;
  g_menu.selected = kRowPauseUnfocused;
  const int32_t pause = g_settings.pause_unfocused;
  script_key_press("a", 1);
  EXPECT_NE(g_settings.pause_unfocused, pause);
  EXPECT_FALSE(held(2, 4));
  script_key_press("a", 0);
  script_key_press("down", 1);  // a direction the menu holds
  EXPECT_TRUE(g_menu.held[1]);
  EXPECT_NE(g_menu.selected, kRowPauseUnfocused);
  EXPECT_FALSE(held(2, 1));
  script_key_press("down", 0);
  EXPECT_FALSE(g_menu.held[1]);
  script_key_press("gp-x", 1);  // not a menu name: the game
  EXPECT_TRUE(held(1, 6));
  script_key_press("b", 1);  // back to the game
  EXPECT_FALSE(menu_is_open());
  script_key_press("b", 0);
  script_key_press("a", 1);
  EXPECT_TRUE(held(2, 4));
}

TEST_F(ScriptKeysTest, HostHandlerQueuesKeysPadButtonsAndTriggers) {
  g_host.window_id = 7;
  ASSERT_TRUE(script_key_host("sc-40", 1));
  ASSERT_TRUE(script_key_host("scs-41", 0));
  ASSERT_TRUE(script_key_host("f12", 1));
  ASSERT_TRUE(script_key_host("f12", 0));  // press only: nothing queued
  ASSERT_TRUE(script_key_host("pad-7", 1));
  ASSERT_TRUE(script_key_host("pad-100", 1));
  ASSERT_TRUE(script_key_host("pad-101", 0));
  ASSERT_TRUE(script_key_host("size-800x600", 1));  // no window: nothing happens
  const std::vector<SDL_Event> e = queued();
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].type, SDL_KEYDOWN);
  EXPECT_EQ(e[0].key.keysym.scancode, SDL_SCANCODE_RETURN);
  EXPECT_EQ(e[0].key.keysym.sym, SDL_GetKeyFromScancode(SDL_SCANCODE_RETURN));
  EXPECT_EQ(e[0].key.keysym.mod, KMOD_NONE);
  EXPECT_EQ(e[0].key.windowID, 7u);
  EXPECT_EQ(e[1].type, SDL_KEYUP);
  EXPECT_EQ(e[1].key.keysym.scancode, SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(e[1].key.keysym.mod, KMOD_LSHIFT);
  EXPECT_EQ(e[2].type, SDL_KEYDOWN);
  EXPECT_EQ(e[2].key.keysym.scancode, SDL_SCANCODE_F12);
  EXPECT_EQ(e[3].type, SDL_CONTROLLERBUTTONDOWN);
  EXPECT_EQ(e[3].cbutton.button, 7);
  EXPECT_EQ(e[3].cbutton.state, SDL_PRESSED);
  EXPECT_EQ(e[4].type, SDL_CONTROLLERAXISMOTION);
  EXPECT_EQ(e[4].caxis.axis, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  EXPECT_EQ(e[4].caxis.value, 32767);
  EXPECT_EQ(e[5].caxis.axis, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  EXPECT_EQ(e[5].caxis.value, 0);
  EXPECT_EQ(e[4].caxis.which, e[3].cbutton.which);

  // Through the frame loop: the queued F12 names a screenshot, the button
  // takes the player's binding (button 7, the left stick's click: none by
  // default; button 0 is a) and the trigger the run.
  ASSERT_TRUE(script_key_host("pad-0", 1));
  ASSERT_TRUE(script_key_host("pad-100", 1));
  for (const SDL_Event& ev : queued()) host_dispatch_event(ev);
  EXPECT_TRUE(held(1, 4));
  EXPECT_EQ(g_tweak.run_held, 2u);
}

TEST_F(ScriptKeysTest, ClickArrivesAtItsDrawablePixel) {
  host_pixel_density_set_for_tests(2.0f);
  g_host.W = 1280;
  g_host.H = 720;
  ASSERT_TRUE(script_key_host("click-640-360", 1));
  std::vector<SDL_Event> e = queued();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].type, SDL_MOUSEMOTION);
  EXPECT_EQ(e[0].motion.x, 320);
  EXPECT_EQ(e[0].motion.y, 180);
  EXPECT_EQ(e[1].type, SDL_MOUSEBUTTONDOWN);
  EXPECT_EQ(e[1].button.button, SDL_BUTTON_LEFT);
  EXPECT_EQ(e[1].button.x, 320);
  for (const SDL_Event& ev : e) host_dispatch_event(ev);
  ASSERT_TRUE(script_key_host("click-640-360", 0));
  e = queued();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].type, SDL_MOUSEBUTTONUP);
  host_dispatch_event(e[0]);
  const TouchQueueState& q = input_touch_queue_state();
  ASSERT_EQ(q.count, 2);
  EXPECT_EQ(q.events[0].action, kTouchPress);
  EXPECT_EQ(q.events[0].x, 640.0f);
  EXPECT_EQ(q.events[0].y, 360.0f);
  EXPECT_EQ(q.events[1].action, kTouchRelease);
  EXPECT_EQ(q.events[1].x, 640.0f);
}

// ---- The virtual pad --------------------------------------------------------------

class VirtualPadTest : public ScriptKeysTest {
 protected:
  void SetUp() override {
    ScriptKeysTest::SetUp();
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    script_key_handler_set(script_key_host);
  }
  void TearDown() override {
    host_gamepads_close_all();
    virtual_pad_detach();
    virtual_pad_desc_version_set_for_tests(0);
    drain();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    ScriptKeysTest::TearDown();
  }
  static std::string drain() {
    testing::internal::CaptureStderr();
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) host_dispatch_event(e);
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(VirtualPadTest, AttachedPadDrivesTheFrameLoop) {
  SDL_SetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "0");
  testing::internal::CaptureStderr();
  virtual_pad_attach();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_STREQ(SDL_GetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS"), "1");
  unsigned id = 0;
  int gamepad = -1;
  ASSERT_EQ(std::sscanf(log.c_str(), "virtual pad attached (joystick %u, gamepad %d)\n", &id, &gamepad), 2) << log;
  EXPECT_EQ(gamepad, 1);
  EXPECT_NE(drain().find("gamepad: opened TRX virtual pad"), std::string::npos);
  SDL_GameController* pad = SDL_GameControllerFromInstanceID(static_cast<SDL_JoystickID>(id));
  ASSERT_NE(pad, nullptr);
  SDL_Joystick* joystick = SDL_GameControllerGetJoystick(pad);
  EXPECT_EQ(SDL_JoystickNumAxes(joystick), 6);
  EXPECT_EQ(SDL_JoystickNumButtons(joystick), 26);
  EXPECT_STREQ(SDL_JoystickName(joystick), "TRX virtual pad");

  // A slight stick: -0.3 x 32766, truncated, read back by the frame loop.
  script_key_press("stick-up-slight", 1);
  drain();
  EXPECT_EQ(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY), -9829);
  EXPECT_FLOAT_EQ(g_host.left_stick[1], -9829.0f / 32767.0f);
  script_key_press("stick-up-slight", 0);
  drain();
  EXPECT_EQ(g_host.left_stick[1], 0.0f);
  script_key_press("stick-right", 1);
  drain();
  EXPECT_EQ(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX), 32766);
  EXPECT_EQ(input_pad_state().stick_direction, 3);
  script_key_press("stick-right", 0);

  // Buttons of SDL's standard layout, through the player's bindings.
  const std::pair<const char*, int> buttons[] = {{"pad-a", 4},     {"pad-b", 5},  {"pad-up", 0},
                                                 {"pad-right", 3}, {"pad-l1", 7}, {"pad-start", 9}};
  for (const auto& [name, action] : buttons) {
    script_key_press(name, 1);
    drain();
    EXPECT_TRUE(held(1, action)) << name;
    script_key_press(name, 0);
    drain();
    EXPECT_FALSE(held(1, action)) << name;
  }
  script_key_press("pad-back", 1);  // the menu button
  drain();
  EXPECT_TRUE(menu_is_open());
}

TEST_F(VirtualPadTest, AttachFailureOnlyLogs) {
  virtual_pad_desc_version_set_for_tests(99);
  testing::internal::CaptureStderr();
  virtual_pad_attach();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "virtual pad: Unsupported virtual joystick description version 99\n");
  EXPECT_TRUE(script_virtual_pad_key("pad-a", -1)) << "the names stay known";
}

TEST_F(VirtualPadTest, PadNameWithoutThePadIsFatal) {
  EXPECT_FALSE(script_virtual_pad_key("pad-z", 1));
  EXPECT_DEATH(script_key_press("pad-a", 1), "^FATAL: script key pad-a needs TRX_VIRTUAL_PAD=1\n$");
  EXPECT_DEATH(script_key_press("stick-left-slight", 0), "FATAL: script key stick-left-slight needs TRX_VIRTUAL_PAD=1");
}

// ---- The goto walker ----------------------------------------------------------------

constexpr uint64_t kVariable = 0x4f0000, kInstance = 0x500000, kSceneField = 0x175f8;

class GotoTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_all();
    image_.write<uint64_t>(kGameClassPointer, image_.addr(kVariable));
    image_.write<uint64_t>(kVariable, image_.addr(kInstance));
    image_.write<int32_t>(kInstance + kSceneField, 3);
  }
  void TearDown() override { reset_all(); }

  // The player where FieldClass::MoveCharaControl says it is.
  void player(int32_t x, int32_t y) {
    int32_t a[8] = {0, 0, 1, x, y, 0, 2, 0};
    ctx_->x[1] = guest_addr(a);
    script_trace_hook(ctx_, kSiteMoveCharaControl);
  }
  void map_load() {
    ctx_->x[1] = 9;
    script_trace_hook(ctx_, kSiteLoadMap);
  }
  std::string step(int l) {
    testing::internal::CaptureStderr();
    script_step(l);
    return testing::internal::GetCapturedStderr();
  }
  // The walker's held direction: 0..3 up, down, left, right, -1 none.
  static int direction() {
    int d = -1;
    for (int a = 0; a < 4; ++a)
      if (held(2, a)) {
        EXPECT_EQ(d, -1) << "one direction at a time";
        d = a;
      }
    return d;
  }

  SyntheticImage image_;
  ScopedGuestContext ctx_;
};

TEST_F(GotoTest, SwitchesAxisAfter45StillFramesThenBlocked) {
  ASSERT_TRUE(script_option("--goto", "0:10:5"));
  player(3, 2);
  EXPECT_EQ(step(0), "script: goto (10, 5) from (3, 2) at frame 0\n");
  step(1);
  EXPECT_EQ(direction(), 3) << "x first: right";
  // Held against something along x: the 45th frame without movement switches to y.
  for (int l = 2; l <= 45; ++l) step(l);
  EXPECT_EQ(direction(), 3);
  step(46);
  EXPECT_EQ(direction(), 1) << "down";
  for (int l = 47; l <= 90; ++l) EXPECT_EQ(step(l), "") << l;
  EXPECT_EQ(step(91), "script: goto (10, 5) blocked at (3, 2), frame 91\n");
  EXPECT_EQ(direction(), -1) << "released";
  EXPECT_FALSE(script_goto_active());
}

TEST_F(GotoTest, WalksReachesAndEndsByAMapChange) {
  ASSERT_TRUE(script_option("--shot", "goto+1:x.png"));  // a tag: the walker reports its end
  player(5, 9);
  script_goto_start(3, 4, 0);
  step(1);
  EXPECT_EQ(direction(), 2) << "left";
  player(4, 9);
  step(2);
  player(3, 9);
  step(3);
  EXPECT_EQ(direction(), 0) << "x aligned: up";
  // Outside the field the key is let go; back on it, it is pressed again.
  image_.write<int32_t>(kInstance + kSceneField, 4);
  step(4);
  EXPECT_EQ(direction(), -1);
  image_.write<int32_t>(kInstance + kSceneField, 3);
  step(5);
  EXPECT_EQ(direction(), 0);
  player(3, 4);
  EXPECT_EQ(step(6),
            "script: goto (3, 4) reached at (3, 4), frame 6\n"
            "script: tag goto at frame 0\n");
  EXPECT_EQ(direction(), -1);
  EXPECT_EQ(script_tags()[0].fired, 7);

  // A map load ends it; a later goto restarts it.
  script_goto_start(8, 4, 10);
  step(11);
  EXPECT_EQ(direction(), 3);
  map_load();
  EXPECT_EQ(step(12), "script: goto (8, 4) ended by a map change at (3, 4), frame 12\n");
  EXPECT_EQ(direction(), -1);
  script_goto_start(3, 8, 13);
  step(14);
  EXPECT_EQ(direction(), 1);
  script_goto_start(3, 0, 15);
  EXPECT_EQ(direction(), -1) << "the restart lets the old key go";
  step(16);
  EXPECT_EQ(direction(), 0);
}

TEST_F(GotoTest, WaitsWhileThePlayerIsUnknown) {
  script_goto_start(1, 1, 0);
  for (int l = 1; l < 100; ++l) step(l);
  EXPECT_TRUE(script_goto_active());
  EXPECT_EQ(direction(), -1);
}

// ---- The rand override ---------------------------------------------------------------

constexpr uint64_t kRandReturn = 0x3ec76c;

class RandTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_all();
    ctx_->sp = guest_addr(ctx_->stack_end) - 512;
  }
  void TearDown() override { reset_all(); }
  // GameClass::Rand's frame: the return address at sp + at, n after it.
  void rand_frame(uint64_t at, uint32_t n) {
    guest_write<uint64_t>(ctx_->sp + at, image_.addr(kRandReturn));
    guest_write<uint32_t>(ctx_->sp + at + 8, n);
  }
  uint32_t rand_with_log(std::string* log) {
    testing::internal::CaptureStderr();
    const uint32_t r = libc_rand(ctx_);
    *log = testing::internal::GetCapturedStderr();
    return r;
  }

  SyntheticImage image_;
  ScopedGuestContext ctx_;
};

uint32_t lcg(uint32_t* seed) {
  *seed = *seed * 1103515245u + 12345u;
  return (*seed >> 16) & 0x7fffu;
}

TEST_F(RandTest, FixedModeIsTheSameLcgEveryRun) {
  setenv("TRX_RAND_LOG", "1", 1);
  script_rand_fixed_enable();
  rand_frame(40, 100);
  std::string log;
  EXPECT_EQ(rand_with_log(&log), 38u);
  EXPECT_EQ(log, "rand-fixed 1: Rand(100) -> 38 frame 0\n");
  uint32_t seed = 1;
  lcg(&seed);
  guest_frame_count = 7;
  rand_frame(40, 1000);
  EXPECT_EQ(rand_with_log(&log), lcg(&seed) % 1000);
  EXPECT_EQ(log.rfind("rand-fixed 2: Rand(1000) -> ", 0), 0u) << log;
  rand_frame(40, 1);  // n below 2: 0, the seed still advances
  EXPECT_EQ(libc_rand(ctx_), 0u);
  lcg(&seed);
  rand_frame(40, 77);
  EXPECT_EQ(libc_rand(ctx_), lcg(&seed) % 77);

  // Without GameClass::Rand's frame nothing changes.
  guest_write<uint64_t>(ctx_->sp + 40, 0);
  uint32_t out = 12345;
  EXPECT_FALSE(script_rand_override(ctx_, &out, nullptr));
  EXPECT_EQ(out, 12345u);
}

TEST_F(RandTest, SearchStaysWithinThirtyTwoWordsAndTheStack) {
  script_rand_fixed_enable();
  uint32_t out = 0;
  rand_frame(8 * 31, 100);
  EXPECT_TRUE(script_rand_override(ctx_, &out, nullptr)) << "the 32nd word";
  guest_write<uint64_t>(ctx_->sp + 8 * 31, 0);
  rand_frame(8 * 32, 100);
  EXPECT_FALSE(script_rand_override(ctx_, &out, nullptr)) << "the 33rd word is not searched";
  // A fresh stack: sp at its end, nothing above it is read.
  const uint64_t end = guest_addr(ctx_->stack_end);
  ctx_->sp = end;
  EXPECT_FALSE(script_rand_override(ctx_, &out, nullptr));
  // The return address in the last 16 bytes: n still fits; in the last 8 it does not.
  ctx_->sp = end - 16;
  rand_frame(0, 100);
  EXPECT_TRUE(script_rand_override(ctx_, &out, nullptr));
  ctx_->sp = end - 24;
  guest_write<uint64_t>(end - 24, 0);
  guest_write<uint64_t>(end - 16, 0);
  guest_write<uint64_t>(end - 8, image_.addr(kRandReturn));
  EXPECT_FALSE(script_rand_override(ctx_, &out, nullptr));
  // An sp outside the stack is not searched.
  ctx_->sp = image_.addr(0x1000);
  guest_write<uint64_t>(ctx_->sp, image_.addr(kRandReturn));
  EXPECT_FALSE(script_rand_override(ctx_, &out, nullptr));
}

TEST_F(RandTest, ForceBackTwice) {
  ASSERT_TRUE(script_option("--force-back", "5"));
  rand_frame(16, 256);
  uint32_t out = 0;
  guest_frame_count = 4;
  EXPECT_FALSE(script_rand_override(ctx_, &out, nullptr)) << "before its frame";
  guest_frame_count = 5;
  std::string log;
  EXPECT_EQ(rand_with_log(&log), 255u);
  EXPECT_EQ(log, "force-back: Rand(256) -> 255 (1 of 2) at frame 5\n");
  rand_frame(16, 100);
  EXPECT_FALSE(script_rand_override(ctx_, &out, nullptr)) << "only Rand(256)";
  rand_frame(16, 256);
  guest_frame_count = 9;
  EXPECT_EQ(rand_with_log(&log), 255u);
  EXPECT_EQ(log, "force-back: Rand(256) -> 255 (2 of 2) at frame 9\n");
  EXPECT_FALSE(script_rand_override(ctx_, &out, nullptr)) << "two at most";
}

TEST_F(RandTest, ForceRandStepsSequencesAndRestarts) {
  ASSERT_TRUE(script_option("--force-rand", "10:2"));
  struct Call {
    int frame;
    uint32_t n;
    int out;  // -1: left alone
    const char* log;
  };
  const Call calls[] = {
      {9, 101, -1, ""},  // before its frame
      {10, 101, 61, "force-rand: Rand(101) -> 61 (step 0, sequence 0) at frame 10\n"},
      {10, 101, -1, ""},  // step 1 expects 40
      {11, 40, 32, "force-rand: Rand(40) -> 32 (step 1, sequence 0) at frame 11\n"},
      {611, 101, 2, "force-rand: Rand(101) -> 2 (step 2, sequence 0) at frame 611\n"},  // 600 frames before step 2
      {612, 101, 64, "force-rand: Rand(101) -> 64 (step 0, sequence 1) at frame 612\n"},
      {615, 40, -1, ""},  // 3 frames later: back at step 0, which expects 101
      {615, 101, 64, "force-rand: Rand(101) -> 64 (step 0, sequence 1) at frame 615\n"},
      {617, 40, 35, "force-rand: Rand(40) -> 35 (step 1, sequence 1) at frame 617\n"},
      {1218, 101, 64, "force-rand: Rand(101) -> 64 (step 0, sequence 1) at frame 1218\n"},  // 601 frames: step 0 again
      {1218, 40, 35, "force-rand: Rand(40) -> 35 (step 1, sequence 1) at frame 1218\n"},
      {1219, 101, 5, "force-rand: Rand(101) -> 5 (step 2, sequence 1) at frame 1219\n"},
      {1220, 101, -1, ""},  // two sequences done
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.frame);
    guest_frame_count = c.frame;
    rand_frame(24, c.n);
    uint32_t out = 999;
    testing::internal::CaptureStderr();
    const bool forced = script_rand_override(ctx_, &out, nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    if (c.out < 0) {
      EXPECT_FALSE(forced);
      EXPECT_EQ(out, 999u);
    } else {
      EXPECT_TRUE(forced);
      EXPECT_EQ(out, static_cast<uint32_t>(c.out));
    }
    EXPECT_EQ(log, c.log);
  }
}

TEST_F(RandTest, ForceModesFromATag) {
  ASSERT_TRUE(script_option("--force-back", "name+3"));
  rand_frame(0, 256);
  uint32_t out = 0;
  guest_frame_count = 50;
  EXPECT_FALSE(script_rand_override(ctx_, &out, nullptr)) << "the tag has not fired";
  testing::internal::CaptureStderr();
  script_tag_report("name");  // in game frame 50: from game frame 53 on
  testing::internal::GetCapturedStderr();
  guest_frame_count = 52;
  EXPECT_FALSE(script_rand_override(ctx_, &out, nullptr));
  guest_frame_count = 53;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(script_rand_override(ctx_, &out, nullptr));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, 255u);
}

}  // namespace

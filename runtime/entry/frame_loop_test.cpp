#include "runtime/entry/frame_loop.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "enhance/tweak_speed.h"
#include "enhance/tweak_state.h"
#include "host/datadir.h"
#include "host/datadir_move.h"
#include "host/edittext.h"
#include "host/menu.h"
#include "host/settings.h"
#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/gpu.h"
#include "render/layout.h"
#include "render/overlay.h"
#include "render/presentation.h"
#include "runtime/data_path.h"
#include "runtime/entry/audio_output.h"
#include "runtime/entry/game_bridge.h"
#include "runtime/frame_count.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"
#include "runtime/input_bindings.h"
#include "runtime/input_longpress.h"
#include "runtime/input_state.h"
#include "runtime/jni.h"
#include "runtime/libc_time.h"
#include "runtime/loader.h"
#include "runtime/script_trace.h"
#include "runtime/touch_queue.h"
#include "support/standin_run.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMs = 1000000;
// One slot, 16,666,667 ns. It is rounded up, so three slots are 50,000,001 ns, which decides the
// last sleep in the catch-up test.
constexpr uint64_t F = kHostFrameNs;

// ---- The injected clock ------------------------------------------------------------

struct Fake {
  // Moves only in fake_sleep, fake_wait and on_present, or when a test adds to it. All other code
  // takes no time on this clock.
  uint64_t now = 0;
  std::vector<std::pair<int, uint64_t>> sleeps;  // (loop frame, ns)
  std::vector<int> waits;
  std::map<int, uint64_t> cost;  // ns the end of frame of loop frame l takes
  int presents = 0;
  size_t draws_at_present = 0;
  uint8_t repeat_at_present = 0;
  uint32_t overlays_at_present = 0;                       // overlay images of the frame
  std::vector<std::pair<uint64_t, uint64_t>> menu_ticks;  // (the menu's last tick, the clock in ms) per present
  FrameLists lists_at_present;
};
Fake g_fake;

uint64_t fake_now() { return g_fake.now; }
void fake_sleep(uint64_t ns) {
  // Pacing runs before the loop raises l, so the number stored is that of the frame just drawn.
  g_fake.sleeps.emplace_back(g_host.l, ns);
  g_fake.now += ns;
}
void fake_wait(int ms) {
  g_fake.waits.push_back(ms);
  // Passes the whole timeout, as if no event had cut the wait short.
  g_fake.now += static_cast<uint64_t>(ms) * kMs;
}
constexpr HostClock kFakeClock{fake_now, fake_sleep, fake_wait};

// What the end of frame was handed (the renderer is not started here).
void on_present() {
  ++g_fake.presents;
  g_fake.draws_at_present = gl_frame.draws.size();
  g_fake.repeat_at_present = gpu_repeat_flag;
  // A copy, since gl_frame is filled anew by later frames and the tests look at the lists after
  // the pass.
  g_fake.lists_at_present = gl_frame;
  g_fake.overlays_at_present = gl_overlay_counter();
  g_fake.menu_ticks.emplace_back(g_menu.last_tick, g_fake.now / kMs);
  // Cleared so that the next frame's value shows only what that frame asked for.
  gpu_repeat_flag = 0;
  // The cost is added between the two clock readings around present, so a slow frame made this way
  // counts as gpu time and not as render time.
  auto it = g_fake.cost.find(g_host.l);
  if (it != g_fake.cost.end()) g_fake.now += it->second;
}

// ---- Events ------------------------------------------------------------------------------

SDL_Event key_event(Uint32 type, SDL_Scancode sc, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  e.key.keysym.mod = mod;
  return e;
}
void key(Uint32 type, SDL_Scancode sc, Uint16 mod = KMOD_NONE, bool repeat = false) {
  host_dispatch_event(key_event(type, sc, mod, repeat));
}
void tap_key(SDL_Scancode sc, Uint16 mod = KMOD_NONE) {
  key(SDL_KEYDOWN, sc, mod);
  key(SDL_KEYUP, sc, mod);
}

// Motion and button events are different members of SDL's event union, each with its own x and y,
// so the position has to be written through the member that fits the type.
void mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  }
  host_dispatch_event(e);
}

// Window 0 matches g_host.window_id as the reset leaves it; a test that sets another id must pass
// that id here.
void window_event(Uint8 event, Uint32 window = 0, int data1 = 0, int data2 = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window;
  e.window.event = event;
  e.window.data1 = data1;
  e.window.data2 = data2;
  host_dispatch_event(e);
}

// The pad id is only carried in the event, so no pad has to be open under it.
void pad_button(SDL_JoystickID pad, Uint8 button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = pad;
  e.cbutton.button = button;
  e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  host_dispatch_event(e);
}

// The shift binds tighter than the mask: a held value of 16 shifted by action 4 gives 1, so action
// 4 is held. Source 0 is the keyboard, source 1 the gamepad.
bool held(int source, int action) { return (input_pad_state().held[source] >> action & 1u) != 0; }

// Drains SDL's queue into the loop's handler.
void drain() {
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) host_dispatch_event(e);
}

// ---- The fixture ----------------------------------------------------------------------------

class FrameLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    // Set before the controller subsystem starts: buttons are then numbered by position and not by
    // their printed label.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    // Drops what starting SDL or an earlier test left in the queue, since the first pass would
    // handle it.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Comes before the fake clock and the hook are installed, because the reset puts the real
    // clock back and clears the hook.
    host_loop_reset_for_tests();
    g_fake = Fake{};
    g_fake.now = 10000 * kMs;
    host_clock_set(&kFakeClock);
    host_loop_before_present_set(on_present);
    g_host.W = 640;
    g_host.H = 384;
    // Puts the first frame's slot exactly one F after the start.
    g_host.deadline_ns = g_fake.now;
    menu_reset_for_tests();
    // The process id keeps test processes that run side by side out of each other's settings.
    settings_dir_ = fs::temp_directory_path() / ("trx-loop-settings-" + std::to_string(getpid()));
    settings_set_path((settings_dir_ / "settings.ini").c_str());
    edittext_reset_for_tests();
    input_state_reset_for_tests();
    input_touch_queue_reset_for_tests();
    input_bindings_reset();
    // The variable goes before the reset, the same order in which the long-press test sets it, so
    // that the reset finds it in its new state.
    unsetenv("TRX_LONGPRESS");
    input_longpress_reset_for_tests();
    g_settings = Settings{};
    tweak_reset_for_tests();
    tweak_run_hold_set(7, false);
    g_fixed_clock.on.store(0);
    gpu_repeat_flag = 0;
    gpu_previous_frame = GpuPreviousFrame{};
    gl_frame_discard();
  }

  void TearDown() override {
    // TearDown also runs after a skipped test and after tests that never started a game.
    run_.end();
    audio_close();
    unsetenv("SDL_AUDIODRIVER");
    gl_frame_discard();
    gpu_previous_frame = GpuPreviousFrame{};
    gpu_repeat_flag = 0;
    host_loop_reset_for_tests();
    menu_reset_for_tests();
    settings_set_path("");
    fs::remove_all(settings_dir_);
    edittext_reset_for_tests();
    input_state_reset_for_tests();
    input_touch_queue_reset_for_tests();
    unsetenv("TRX_LONGPRESS");
    input_longpress_reset_for_tests();
    tweak_reset_for_tests();
    tweak_run_hold_set(7, false);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
  }

  // The stand-in game, started through the real bridge; false (the test
  // skips) when the tests were built without the cross compiler.
  bool start_game() { return run_.start("trx-loop", g_host.W, g_host.H); }

  // n passes of the loop; their log.
  std::string passes(int n) {
    // GoogleTest allows one stderr capture at a time, so a caller must not have its own open.
    testing::internal::CaptureStderr();
    // The result is ignored: the passes go on even after the quit flag or the end frame would have
    // stopped host_loop_run.
    for (int i = 0; i < n; ++i) host_loop_pass();
    return testing::internal::GetCapturedStderr();
  }

  StandinRun run_;
  fs::path settings_dir_;  // where the menu saves settings.ini on closing
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper and the test would run on.
#define START_GAME_OR_SKIP() \
  if (!start_game()) GTEST_SKIP() << "built without the AArch64 cross compiler"

// ---- Pacing -------------------------------------------------------------------------------------

TEST(HostPacing, LateFramesKeepTheScheduleUpTo100Ms) {
  // D is the deadline before the frame, so the slot that each case is measured against is D + F.
  const uint64_t D = 1000 * kMs;
  struct Case {
    uint64_t now, deadline, sleep;
  };
  const Case cases[] = {
      {D + 5 * kMs, D + F, F - 5 * kMs},                  // early: sleep to the next slot
      {D, D + F, F},                                      // the frame took no time
      {D + F, D + F, 0},                                  // exactly on the slot
      {D + F + 50 * kMs, D + F, 0},                       // 50 ms late: the schedule is kept
      {D + F + 100 * kMs, D + F, 0},                      // 100 ms late: still kept
      {D + F + 100 * kMs + 1, D + F + 100 * kMs + 1, 0},  // beyond: restarts from now
      {D + F + 150 * kMs, D + F + 150 * kMs, 0},
  };
  for (const Case& c : cases) {
    // Any value but 0, so that a late case fails if host_pacing leaves the sleep unwritten.
    uint64_t sleep = 12345;
    EXPECT_EQ(host_pacing(D, c.now, &sleep), c.deadline) << c.now - D;
    EXPECT_EQ(sleep, c.sleep) << c.now - D;
  }
}

TEST_F(FrameLoopTest, FrameFiftyMsLateCatchesUpAndOneHundredFiftyMsLateRestarts) {
  START_GAME_OR_SKIP();
  const uint64_t start = g_fake.now;
  // Loop frame 1 ends 50 ms after its slot: frames 2 and 3 follow at once,
  // frame 4 is on schedule again.
  g_fake.cost[1] = F + 50 * kMs;
  // Frame 0 sleeps a full slot. Frame 1 ends 50 ms late, frame 2 about 33.3 ms and frame 3 about
  // 16.7 ms, so none of these three sleeps.
  passes(5);
  ASSERT_EQ(g_host.l, 5);
  ASSERT_EQ(g_fake.sleeps.size(), 2u);
  EXPECT_EQ(g_fake.sleeps[0], std::make_pair(0, F));
  // Three slots make up 50,000,001 ns of the 50,000,000 lost, so frame 4 ends 1 ns early and
  // sleeps just that.
  EXPECT_EQ(g_fake.sleeps[1].first, 4);
  EXPECT_EQ(g_host.deadline_ns, start + 5 * F);
  EXPECT_EQ(g_fake.now, start + 5 * F);

  // Loop frame 6 ends 150 ms after its slot: the schedule restarts from then.
  g_fake.sleeps.clear();
  g_fake.cost[6] = F + 150 * kMs;
  passes(3);
  // Frame 5 sleeps up to start + 6F. Frame 6 then takes F + 150 ms, and its end becomes the new
  // deadline because it is more than 100 ms past its slot.
  const uint64_t restarted = start + 6 * F + F + 150 * kMs;
  ASSERT_EQ(g_fake.sleeps.size(), 2u);
  EXPECT_EQ(g_fake.sleeps[0], std::make_pair(5, F));
  EXPECT_EQ(g_fake.sleeps[1], std::make_pair(7, F));  // the slot after the restart
  EXPECT_EQ(g_host.deadline_ns, restarted + F);
}

TEST_F(FrameLoopTest, FixedClockNeverSleeps) {
  START_GAME_OR_SKIP();
  // With the fixed clock on, the pass skips host_pacing altogether, so neither a sleep nor a new
  // deadline follows.
  g_fixed_clock.on.store(1);
  passes(4);
  g_fixed_clock.on.store(0);
  EXPECT_EQ(g_host.l, 4);
  EXPECT_TRUE(g_fake.sleeps.empty());
  EXPECT_EQ(run_.game->renders, 4);
}

// ---- Pause rules ------------------------------------------------------------------------------

TEST_F(FrameLoopTest, MinimizedWaitsWithoutAdvancing) {
  START_GAME_OR_SKIP();
  // A window minimized before the first game frame still runs that frame.
  window_event(SDL_WINDOWEVENT_MINIMIZED);
  passes(1);
  EXPECT_EQ(g_host.l, 1);
  EXPECT_EQ(run_.game->renders, 1);
  // Then the loop only waits, 100 ms at a time, and l stays.
  passes(3);
  EXPECT_EQ(g_host.l, 1);
  EXPECT_EQ(run_.game->renders, 1);
  EXPECT_EQ(g_fake.waits, (std::vector<int>{100, 100, 100}));
  // Three paused passes call game_suspend, but it returns at once when the game is already
  // suspended, so the game hears of it once.
  EXPECT_EQ(run_.game->suspends, 1);
  EXPECT_EQ(g_host.suspended, 1);
  EXPECT_EQ(g_fake.presents, 1);
  // Restored: the game resumes and the schedule restarts from now.
  window_event(SDL_WINDOWEVENT_RESTORED);
  g_fake.sleeps.clear();
  const uint64_t resumed = g_fake.now;
  passes(1);
  EXPECT_EQ(run_.game->resumes, 1);
  EXPECT_EQ(run_.game->renders, 2);
  EXPECT_EQ(g_host.l, 2);
  // The waits took 300 ms. Without the restart in the resume branch, host_pacing would find the
  // frame too late and return resumed itself, one F less than expected here.
  EXPECT_EQ(g_host.deadline_ns, resumed + F);
}

TEST_F(FrameLoopTest, UnfocusedPauseSuspendsTheGameAndItsSoundAndTheFocusingClickStaysOut) {
  START_GAME_OR_SKIP();
  // SDL's dummy driver gives a device with a pause state but needs no sound hardware.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  testing::internal::CaptureStderr();
  audio_start(1.0f);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(audio_has_stream());
  passes(1);
  window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  passes(2);
  EXPECT_EQ(run_.game->suspends, 1);
  EXPECT_EQ(g_host.suspended, 1);
  EXPECT_EQ(SDL_GetAudioDeviceStatus(audio_device()), SDL_AUDIO_PAUSED);
  EXPECT_EQ(g_fake.waits, (std::vector<int>{100, 100}));
  EXPECT_EQ(g_host.l, 1);

  // The click into the window only focuses it.
  mouse(SDL_MOUSEBUTTONDOWN, 100, 80);
  // The press gives the focus back but starts no touch, so the release that follows has nothing to
  // end and the queue stays empty.
  EXPECT_TRUE(g_host.focused);
  EXPECT_FALSE(g_host.pressed);
  mouse(SDL_MOUSEBUTTONUP, 100, 80);
  EXPECT_EQ(input_touch_queue_state().count, 0);
  passes(2);
  EXPECT_EQ(run_.game->resumes, 1);
  EXPECT_EQ(SDL_GetAudioDeviceStatus(audio_device()), SDL_AUDIO_PLAYING);
  EXPECT_TRUE(run_.game->touches.empty());
  // One frame before the pause and two after it; the paused passes drew none.
  EXPECT_EQ(run_.game->renders, 3);
}

TEST_F(FrameLoopTest, UnfocusedGameRunsOnWhenAskedTo) {
  START_GAME_OR_SKIP();
  struct Case {
    bool run_unfocused;
    int pause_unfocused;
    bool pauses;
  };
  // The game pauses only when the setting asks for it and the run flag does not overrule it.
  for (const Case& c : {Case{false, 1, true}, Case{true, 1, false}, Case{false, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.run_unfocused << " " << c.pause_unfocused);
    g_host.run_unfocused = c.run_unfocused;
    g_settings.pause_unfocused = c.pause_unfocused;
    // Wakes the game from the case before, so that the frame count read below starts from a
    // running game.
    window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    passes(1);
    const int renders = run_.game->renders;
    window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    passes(2);
    EXPECT_EQ(run_.game->renders, c.pauses ? renders : renders + 2);
    EXPECT_EQ(g_host.suspended, c.pauses ? 1 : 0);
  }
}

TEST_F(FrameLoopTest, MenuFramesRepeatTheLastPictureDarkenedAndTheGameWaits) {
  START_GAME_OR_SKIP();
  passes(1);
  ASSERT_GT(g_fake.draws_at_present, 0u);
  // Kept as the measure for the menu frames, which draw this picture again plus their own parts.
  const size_t game_draws = g_fake.draws_at_present;
  // What the end of frame keeps for the repeat.
  gpu_previous_frame.lists = g_fake.lists_at_present;

  tap_key(SDL_SCANCODE_F1);
  ASSERT_TRUE(menu_is_open());
  g_fake.sleeps.clear();
  g_fake.menu_ticks.clear();
  passes(2);
  EXPECT_EQ(run_.game->renders, 1);  // the game does not advance
  EXPECT_EQ(run_.game->suspends, 1);
  EXPECT_EQ(g_host.l, 3);               // menu frames count
  EXPECT_EQ(g_fake.sleeps.size(), 2u);  // and are paced
  // Each menu frame ticks the menu with the loop's clock and draws its panel.
  ASSERT_EQ(g_fake.menu_ticks.size(), 2u);
  // The fake clock stands still between menu_tick and present, so both must show the same
  // millisecond.
  for (const auto& [tick, now] : g_fake.menu_ticks) EXPECT_EQ(tick, now);
  // One slot of about 16.67 ms is slept between the two frames, enough to change the value in ms.
  EXPECT_LT(g_fake.menu_ticks[0].second, g_fake.menu_ticks[1].second);
  EXPECT_EQ(g_fake.overlays_at_present, 1u);
  EXPECT_EQ(g_fake.repeat_at_present, 1);
  // The two extra draws are the veil and the menu's panel.
  ASSERT_EQ(g_fake.draws_at_present, game_draws + 2);
  // Over the repeated picture the black veil at alpha 0.45, then the panel.
  const FrameLists& lists = g_fake.lists_at_present;
  // The panel is the last draw and the veil the one before it; first is the index of that draw's
  // first vertex in the shared list.
  const FrameVertex& veil = lists.vertices[lists.draws[lists.draws.size() - 2].first];
  EXPECT_FLOAT_EQ(veil.col[0], 0.0f);
  EXPECT_FLOAT_EQ(veil.col[3], 0.45f);

  // Minimized with the menu open: only waits.
  window_event(SDL_WINDOWEVENT_MINIMIZED);
  passes(1);
  EXPECT_EQ(g_host.l, 3);
  EXPECT_EQ(g_fake.waits, (std::vector<int>{100}));
  window_event(SDL_WINDOWEVENT_RESTORED);

  tap_key(SDL_SCANCODE_F1);
  EXPECT_FALSE(menu_is_open());
  // With the window restored and the menu closed no reason to pause is left, so this one pass both
  // resumes the game and draws its frame.
  passes(1);
  EXPECT_EQ(run_.game->resumes, 1);
  EXPECT_EQ(run_.game->renders, 2);
}

TEST_F(FrameLoopTest, MenuOpensOnlyWithoutATextEntryAndSwitchesFastForwardOff) {
  edittext_open("Tessa", 6);
  testing::internal::CaptureStderr();
  tap_key(SDL_SCANCODE_F1);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("settings: menu open"), std::string::npos);
  EXPECT_FALSE(menu_is_open());
  // Ends the text entry; otherwise the second F1 would be refused like the first.
  edittext_key(3);
  key(SDL_KEYDOWN, SDL_SCANCODE_TAB);  // fast-forward held ...
  EXPECT_EQ(g_tweak.fast_forward_on, 1);
  tap_key(SDL_SCANCODE_F1);  // ... until the menu opens
  EXPECT_TRUE(menu_is_open());
  // Tab is still down at this point: opening the menu itself switches fast-forward off, without
  // waiting for the key's release.
  EXPECT_EQ(g_tweak.fast_forward_on, 0);
  EXPECT_EQ(g_host.ff_mask, 0u);
  // With the menu open the fast-forward key does nothing.
  key(SDL_KEYUP, SDL_SCANCODE_TAB);
  key(SDL_KEYDOWN, SDL_SCANCODE_TAB);
  EXPECT_EQ(g_tweak.fast_forward_on, 0);
}

// ---- Keys ----------------------------------------------------------------------------------------

TEST_F(FrameLoopTest, AutoRepeatPressesNoPadActionButBackspaceRepeats) {
  key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);  // a (4) on the keyboard
  EXPECT_TRUE(held(0, 4));
  EXPECT_EQ(input_pad_state().presses[4], 1);
  key(SDL_KEYUP, SDL_SCANCODE_RETURN);
  EXPECT_FALSE(held(0, 4));
  key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_NONE, true);
  EXPECT_FALSE(held(0, 4));
  // The repeat came after a release, so a router that took it for a press would count 2.
  EXPECT_EQ(input_pad_state().presses[4], 1);

  // The menu gets no repeated presses either: one step down, held until the
  // key's release.
  tap_key(SDL_SCANCODE_F1);
  ASSERT_TRUE(menu_is_open());
  int rows[kMenuRowCount];
  // With two rows this check would prove nothing: the press and two wrongly accepted repeats would
  // wrap round to rows[1] again. With three they end on rows[0].
  ASSERT_GE(menu_visible_rows(rows), 3);
  ASSERT_EQ(g_menu.selected, rows[0]);
  key(SDL_KEYDOWN, SDL_SCANCODE_DOWN);
  key(SDL_KEYDOWN, SDL_SCANCODE_DOWN, KMOD_NONE, true);
  key(SDL_KEYDOWN, SDL_SCANCODE_DOWN, KMOD_NONE, true);
  EXPECT_EQ(g_menu.selected, rows[1]);
  EXPECT_TRUE(g_menu.held[1]);
  key(SDL_KEYUP, SDL_SCANCODE_DOWN);
  EXPECT_FALSE(g_menu.held[1]);
  // The game's own Down action stayed clear while the menu had the key.
  EXPECT_FALSE(held(0, 1));
  tap_key(SDL_SCANCODE_F1);

  // In the text entry Backspace repeats, Enter and Esc do not.
  edittext_open("Tessa", 6);
  SDL_Event typed{};
  typed.type = SDL_TEXTINPUT;
  std::strcpy(typed.text.text, "abcd");
  host_dispatch_event(typed);
  ASSERT_STREQ(g_text_entry.text, "abcd");
  key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE);
  key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, KMOD_NONE, true);
  key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, KMOD_NONE, true);
  // One press and two repeats take three of the four letters.
  EXPECT_STREQ(g_text_entry.text, "a");
  key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_NONE, true);
  key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, KMOD_NONE, true);
  EXPECT_TRUE(edittext_is_open());
  // Neither repeat did anything: Enter would have closed the entry and so would Esc.
  EXPECT_STREQ(g_text_entry.text, "a");
  // Arrows drive the keyboard's pad on source 0.
  key(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
  EXPECT_TRUE(held(0, 2));
  // A fresh press, not a repeat, so this time it confirms and closes the entry.
  key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);  // OK
  EXPECT_FALSE(edittext_is_open());
}

TEST_F(FrameLoopTest, ShiftEscOnceActsAsEscAndTwiceWithinTwoSecondsQuits) {
  struct Case {
    uint64_t gap_ms;
    bool quits;
  };
  for (const Case& c : {Case{500, true}, Case{1999, true}, Case{2500, false}}) {
    SCOPED_TRACE(c.gap_ms);
    g_host.quit = false;
    input_state_reset_for_tests();
    // Ten seconds on, the presses of the case before are outside the two-second window.
    g_fake.now += 10000 * kMs;
    testing::internal::CaptureStderr();
    key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, KMOD_LSHIFT);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Shift+Esc: press again within 2 s to quit\n");
    EXPECT_FALSE(g_host.quit);
    EXPECT_TRUE(held(0, 5));  // the plain Esc: b
    key(SDL_KEYUP, SDL_SCANCODE_ESCAPE, KMOD_LSHIFT);
    // A repeat is no second press.
    key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, KMOD_LSHIFT, true);
    EXPECT_FALSE(g_host.quit);
    // The clock stood still since the first press, so the gap between the two presses is exactly
    // gap_ms.
    g_fake.now += c.gap_ms * kMs;
    testing::internal::CaptureStderr();
    key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, KMOD_LSHIFT);
    log = testing::internal::GetCapturedStderr();
    key(SDL_KEYUP, SDL_SCANCODE_ESCAPE, KMOD_LSHIFT);
    EXPECT_EQ(g_host.quit, c.quits);
    // A second press in time quits without a line. After 2500 ms it counts as a new first press
    // and logs the prompt again.
    EXPECT_EQ(log, c.quits ? "" : "Shift+Esc: press again within 2 s to quit\n");
  }
}

// While the data folder moves, neither Shift+Esc nor closing the window ends
// the run.
TEST(FrameLoopDeathTest, QuitWaitsForADataFolderMove) {
  // Runs in a child process, so the moved data folder and the environment do not reach other
  // tests. Exit code 3 means the folder could not be set up, 4 that the move did not start, and 5
  // that the quit flag was wrong during or after the move.
  EXPECT_EXIT(
      {
        const fs::path root = fs::temp_directory_path() / ("trx-loop-move-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "default");
        write_file(root / "default" / "config.txt", "import=trx-1.2.0\n");
        for (const char* v : {"TRX_DATA_DIR", "TRX_DATADIR_ROOT", "TRX_DATADIR_DEFAULT", "TRX_TEST_MOVE_TO"})
          unsetenv(v);
        setenv("TRX_DEFAULT_DIR", (root / "default").c_str(), 1);
        setenv("TRX_NO_DIALOGS", "1", 1);
        if (datadir_init() != 0) _exit(3);
        static std::atomic<int> stage{0};
        DatadirMoveTestHooks hooks;
        hooks.before_read_back = [](const char*) {
          // Only the first call finds 0; it reports stage 1 and holds the move there until the
          // main thread stores 2. Later calls find another value and pass, so the move can finish.
          if (stage.exchange(1) == 0)
            while (stage.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        datadir_move_test_hooks_set(&hooks);
        if (datadir_move_start((root / "moved").c_str()) != 0) _exit(4);
        while (stage.load() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        host_dispatch_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, KMOD_LSHIFT));
        host_dispatch_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, KMOD_LSHIFT));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        host_dispatch_event(quit);
        const bool quit_during_move = g_host.quit;
        stage = 2;
        while (datadir_move_running() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        host_dispatch_event(quit);  // after the move the window closes
        fs::remove_all(root);
        _exit(!quit_during_move && g_host.quit ? 0 : 5);
      },
      testing::ExitedWithCode(0),
      "datadir: move in progress: Shift\\+Esc waits until it is done\n"
      "(.|\n)*datadir: move in progress: the window stays open until it is done\n");
}

TEST_F(FrameLoopTest, KeysByTheirActions) {
  // Fast-forward: held while the key is held (hold mode).
  key(SDL_KEYDOWN, SDL_SCANCODE_TAB);
  EXPECT_EQ(g_tweak.fast_forward_on, 1);
  // Bit 1 stands for the keyboard's key; the pad's trigger sets bit 2, as the pad removal test
  // shows.
  EXPECT_EQ(g_host.ff_mask, 1u);
  key(SDL_KEYDOWN, SDL_SCANCODE_TAB, KMOD_NONE, true);
  EXPECT_EQ(g_host.ff_mask, 1u);
  key(SDL_KEYUP, SDL_SCANCODE_TAB);
  EXPECT_EQ(g_tweak.fast_forward_on, 0);
  // Run: the keyboard's bit of the run hold.
  key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
  // The run hold is also kept by bits, with 1 for the keyboard and 2 for the left trigger.
  EXPECT_EQ(g_tweak.run_held, 1u);
  key(SDL_KEYUP, SDL_SCANCODE_LSHIFT);
  EXPECT_EQ(g_tweak.run_held, 0u);
  // I, J, K, L: the right stick's keys.
  key(SDL_KEYDOWN, SDL_SCANCODE_J);
  EXPECT_EQ(input_pad_state().right_stick_keys[2], 1u);
  key(SDL_KEYUP, SDL_SCANCODE_J);
  EXPECT_EQ(input_pad_state().right_stick_keys[2], 0u);
  // A key of no action does nothing.
  key(SDL_KEYDOWN, SDL_SCANCODE_F5);
  for (int source = 0; source < kPadSourceCount; ++source) EXPECT_EQ(input_pad_state().held[source], 0u);
  // Every press, not repeats, is offered to the rebind capture first: the
  // remap page waits for Up's key 1.
  tap_key(SDL_SCANCODE_F1);
  // The row is set directly, so the test does not depend on how many rows lie above it.
  g_menu.selected = kRowRemap;
  tap_key(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(g_menu.remap_open);
  tap_key(SDL_SCANCODE_RIGHT);
  tap_key(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(g_menu.capture_waiting);
  // The Return that began the wait could go on repeating; if a repeat were taken, the action would
  // be bound to it by accident.
  key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_NONE, true);
  EXPECT_TRUE(g_menu.capture_waiting);
  key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
  EXPECT_FALSE(g_menu.capture_waiting);
  // Action 0 is Up, and its first key is now Return although Return was also the key that confirms
  // in the menu.
  EXPECT_EQ(input_binding_key(0, 0), SDL_SCANCODE_RETURN);
  key(SDL_KEYUP, SDL_SCANCODE_RETURN);
}

TEST_F(FrameLoopTest, F12NamesTheShotAfterTheLoopFrame) {
  g_host.l = 7;
  testing::internal::CaptureStderr();
  tap_key(SDL_SCANCODE_F12);
  key(SDL_KEYDOWN, SDL_SCANCODE_F12, KMOD_NONE, true);
  // One line for two events: the repeat takes no second shot. The frame number is padded to five
  // digits.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "F12: trx-shot-00007.png\n");
  // No frame ends in this test, so its screenshot request is still waiting and must not reach a
  // later test.
  gpu_frame_reset_for_tests();
}

TEST(ScreenshotPath, WithoutADataFolderAndWhenItDoesNotFit) {
  char path[kScreenshotPathSize];
  // Holds because the tests that call datadir_init do so in a child process.
  ASSERT_STREQ(datadir_path(), "");
  ASSERT_TRUE(screenshot_path_make(123, path, sizeof path));
  EXPECT_STREQ(path, "trx-shot-00123.png");
  // Five digits are the least width, not a limit, so a longer number is written in full.
  ASSERT_TRUE(screenshot_path_make(1234567, path, sizeof path));
  EXPECT_STREQ(path, "trx-shot-1234567.png");
  EXPECT_TRUE(screenshot_path_make(5, path, 19));  // 18 characters and the end
  EXPECT_FALSE(screenshot_path_make(5, path, 18));
}

// A data folder whose screenshot names cannot fit: F12 logs and takes none.
TEST(ScreenshotPathDeathTest, TooLongANameTakesNoShot) {
  // The folder name grows by 61 characters a step until it has at least 1370, so it leaves little
  // or no room in the 1400-byte buffer. Exit code 3 means the data folder could not be set up, 4
  // that the name fitted after all.
  EXPECT_EXIT(
      {
        fs::path folder = fs::temp_directory_path() / ("trx-shots-" + std::to_string(getpid()));
        fs::path data = folder;
        while (data.string().size() < 1370) data /= std::string(60, 'd');
        fs::create_directories(data);
        setenv("TRX_DATA_DIR", data.c_str(), 1);
        setenv("TRX_NO_DIALOGS", "1", 1);
        if (datadir_init() != 0) _exit(3);
        char path[kScreenshotPathSize];
        // The plain name fits; the name of the dated one does not.
        const bool fits = screenshot_path_make(1, path, sizeof path);
        g_host.l = 3;
        host_dispatch_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_F12));
        fs::remove_all(folder);
        _exit(fits ? 4 : 0);
      },
      testing::ExitedWithCode(0), "F12: the screenshot's file name is too long; no screenshot\n");
}

// ---- Mouse ----------------------------------------------------------------------------------------

TEST_F(FrameLoopTest, MouseMakesTouchesClampedToTheDrawable) {
  mouse(SDL_MOUSEMOTION, 30, 30);  // no touch held: no move
  mouse(SDL_MOUSEBUTTONDOWN, 700, -5);
  mouse(SDL_MOUSEMOTION, 10, 20);
  mouse(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_BUTTON_RIGHT);  // other buttons do nothing
  mouse(SDL_MOUSEBUTTONUP, 50, 50, SDL_BUTTON_RIGHT);
  mouse(SDL_MOUSEBUTTONUP, 639, 400);
  mouse(SDL_MOUSEBUTTONUP, 639, 400);  // no touch held any more
  // No pass has run, so nothing has been delivered and the queue still holds all the touches.
  const TouchQueueState& q = input_touch_queue_state();
  struct Expected {
    int action;
    float x, y;
  };
  // The press at (700, -5) becomes (640, 0) and the release at (639, 400) becomes (639, 384): the
  // upper bound is the width or height itself, not one pixel less.
  const Expected expected[] = {{0, 640, 0}, {1, 10, 20}, {2, 639, 384}};
  ASSERT_EQ(q.count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(q.events[i].action, expected[i].action) << i;
    EXPECT_EQ(q.events[i].x, expected[i].x) << i;
    EXPECT_EQ(q.events[i].y, expected[i].y) << i;
  }
}

TEST_F(FrameLoopTest, MouseGoesToTheOpenMenuOrTextEntryAndEndsAHeldTouch) {
  // This touch is still held when the menu opens, so the router has to end it for the game.
  mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
  menu_open();
  menu_draw(g_host.W, g_host.H);  // records the tabs' rectangles
  const MenuRect sound = g_menu.tabs[5];
  ASSERT_GT(sound.w, 0);
  mouse(SDL_MOUSEMOTION, 120, 110);
  EXPECT_EQ(g_menu.mouse_x, 120.0f);
  EXPECT_EQ(g_menu.mouse_y, 110.0f);
  mouse(SDL_MOUSEMOTION, sound.x + sound.w / 2, sound.y + sound.h / 2);  // hovering a tab does not choose it
  EXPECT_EQ(g_menu.tab, 0);
  mouse(SDL_MOUSEBUTTONUP, sound.x + sound.w / 2, sound.y + sound.h / 2);  // the release is the click
  EXPECT_EQ(g_menu.tab, 5);
  menu_close();
  ASSERT_EQ(input_touch_queue_state().count, 2);  // the press, and its release at the first menu event
  EXPECT_EQ(input_touch_queue_state().events[1].action, kTouchRelease);
  // The first event with the menu open was the motion to (120, 110), and the release was queued
  // there, not where the button went up.
  EXPECT_EQ(input_touch_queue_state().events[1].x, 120.0f);
  EXPECT_FALSE(g_host.pressed);

  // The text entry takes a click: a press and a release. Its panel as if
  // drawn at (100, 100); a click outside it cancels the entry.
  edittext_open("Tessa", 6);
  g_text_entry.drawn = true;
  g_text_entry.panel = TextEntryRect{100, 100, 200, 100};
  mouse(SDL_MOUSEBUTTONUP, 40, 40);  // no press on the entry: no click
  EXPECT_TRUE(edittext_is_open());
  mouse(SDL_MOUSEBUTTONDOWN, 40, 40);
  EXPECT_TRUE(edittext_is_open());
  // The release is a few pixels away from the press and still counts as a click.
  mouse(SDL_MOUSEBUTTONUP, 44, 41);
  EXPECT_FALSE(edittext_is_open());
  // Still the two touches from before: the clicks on the text entry were not passed on to the
  // game.
  EXPECT_EQ(input_touch_queue_state().count, 2);
}

TEST_F(FrameLoopTest, LongPressOutsideThePictureOpensTheMenu) {
  START_GAME_OR_SKIP();
  setenv("TRX_LONGPRESS", "1", 1);
  // After setenv, so that the long-press state starts with the variable set.
  input_longpress_reset_for_tests();
  input_longpress_layout_set(0, false);
  g_host.W = 1000;  // the 5:3 picture, 640 x 384, leaves 180 pixels on each side
  // x = 20 lies in the 180-pixel margin on the left, outside the picture.
  mouse(SDL_MOUSEBUTTONDOWN, 20, 200);
  // Delivers the press to the game, which is why only the release is in the queue later.
  passes(1);
  EXPECT_FALSE(menu_is_open());
  // Together with the slot slept in the pass before, the press has now lasted about 817 ms.
  g_fake.now += 800 * kMs;
  passes(1);
  EXPECT_TRUE(menu_is_open());
  // The touch the press began ends where the long press fired.
  ASSERT_EQ(input_touch_queue_state().count, 1);
  EXPECT_EQ(input_touch_queue_state().events[0].action, kTouchRelease);
  EXPECT_EQ(input_touch_queue_state().events[0].x, 20.0f);
  EXPECT_FALSE(g_host.pressed);
}

// ---- Window events --------------------------------------------------------------------------------

TEST_F(FrameLoopTest, WindowEventsOfAnotherWindowAreDropped) {
  g_host.window_id = 5;
  window_event(SDL_WINDOWEVENT_FOCUS_LOST, 6);
  window_event(SDL_WINDOWEVENT_MINIMIZED, 6);
  EXPECT_TRUE(g_host.focused);
  EXPECT_FALSE(g_host.minimized);
  window_event(SDL_WINDOWEVENT_FOCUS_LOST, 5);
  window_event(SDL_WINDOWEVENT_MINIMIZED, 5);
  EXPECT_FALSE(g_host.focused);
  EXPECT_TRUE(g_host.minimized);
  // Maximizing ends the minimized state just as restoring does.
  window_event(SDL_WINDOWEVENT_MAXIMIZED, 5);
  EXPECT_FALSE(g_host.minimized);
  // Other events carry no window filter.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  host_dispatch_event(quit);
  EXPECT_TRUE(g_host.quit);
}

TEST_F(FrameLoopTest, PixelSizeChangeResizesTheRendererAndTheGame) {
  START_GAME_OR_SKIP();
  // The game may have been given its size while starting, so the test counts on from here.
  const int calls = run_.game->size_calls;
  menu_open();
  menu_mouse(40, 50, false);  // a position the menu remembers
  ASSERT_EQ(g_menu.mouse_x, 40.0f);
  testing::internal::CaptureStderr();
  window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 800, 600);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "window pixel size 800x600\n");
  EXPECT_EQ(g_host.W, 800);
  EXPECT_EQ(g_host.H, 600);
  EXPECT_EQ(gpu_presentation.drawable_w, 800);
  EXPECT_EQ(run_.game->size_calls, calls + 1);
  EXPECT_EQ(run_.game->surface_w, 800);
  EXPECT_EQ(g_menu.mouse_x, -1.0f);  // forgotten
  EXPECT_EQ(g_menu.mouse_y, -1.0f);
  menu_close();
}

TEST_F(FrameLoopTest, QuitEndsTheLoopAfterItsFrame) {
  START_GAME_OR_SKIP();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Pushed into SDL's queue and not dispatched directly, so the loop's own poll has to find it.
  SDL_PushEvent(&quit);
  // Only a stop for the case that the quit event is not honoured.
  g_host.frame_limit = 100;
  testing::internal::CaptureStderr();
  host_loop_run();
  testing::internal::GetCapturedStderr();
  // The quit flag was set before the frame, yet the pass drew it and raised l before it returned
  // false.
  EXPECT_EQ(g_host.l, 1);
  EXPECT_EQ(run_.game->renders, 1);
}

TEST_F(FrameLoopTest, FrameLimitAndTheScriptsEnd) {
  START_GAME_OR_SKIP();
  g_host.frame_limit = 3;
  const std::string log = [&] {
    testing::internal::CaptureStderr();
    host_loop_run();
    return testing::internal::GetCapturedStderr();
  }();
  EXPECT_EQ(g_host.l, 3);
  EXPECT_EQ(run_.game->renders, 3);
  EXPECT_NE(log.find("frame 0 ("), std::string::npos) << log;
  EXPECT_NE(log.find("frame 2 ("), std::string::npos) << log;
  // A script's end: the loop leaves after that loop frame.
  g_host.frame_limit = -1;
  // l is 3 here, so frames 3, 4 and 5 follow and bring the renders to 6. The last pass returns
  // before it raises l, which stays at 5.
  g_host.end_frame = 5;
  passes(0);
  testing::internal::CaptureStderr();
  host_loop_run();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(run_.game->renders, 6);
  EXPECT_EQ(g_host.l, 5);
}

TEST_F(FrameLoopTest, FrameLogsSlowFramesAndTheStallNote) {
  START_GAME_OR_SKIP();
  setenv("TRX_STALL", "1", 1);
  g_host.slow_ms = 5;
  g_fake.cost[1] = 20 * kMs;
  g_fake.cost[2] = 4 * kMs;
  // Starts at frame 1, so the two passes draw the frames that have a cost.
  g_host.l = 1;
  const std::string log = passes(2);
  unsetenv("TRX_STALL");
  EXPECT_NE(log.find("TRX_STALL ignored: this build has no test hooks (TRX_TEST_HOOKS=OFF)\n"), std::string::npos)
      << log;
  // Render is 0.0 because the fake clock moves only in on_present. Frame 2, with 4 ms, stays below
  // the limit of 5.
  EXPECT_NE(log.find("slow: frame 1 20.0 ms = render 0.0 + gpu 20.0\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("slow: frame 2"), std::string::npos) << log;
  EXPECT_NE(log.find("frame 1 (2 draws)\nframe 2 (2 draws)\n"), std::string::npos) << log;
  // These are frames 3 to 299, none of them below 3 or a multiple of 300; the next pass draws
  // frame 300.
  EXPECT_EQ(passes(297).find("frame "), std::string::npos);
  EXPECT_NE(passes(1).find("frame 300 ("), std::string::npos);
}

TEST_F(FrameLoopTest, TouchDeliveryLogsPressesAndReleasesAndMovesOnlyWhenAsked) {
  START_GAME_OR_SKIP();
  struct Case {
    bool log_touch;
    const char* log;
  };
  for (const Case& c : {Case{false, "touch(0, 0, 10, 20)\ntouch(2, 0, 30, 40)\n"},
                        Case{true, "touch(0, 0, 10, 20)\ntouch(1, 0, 20, 30)\ntouch(2, 0, 30, 40)\n"}}) {
    run_.game->touches.clear();
    g_host.log_touch = c.log_touch;
    testing::internal::CaptureStderr();
    touch_deliver(0, 10, 20);
    touch_deliver(1, 20, 30);
    touch_deliver(2, 30, 40);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    // The switch affects the log alone: the game gets the move in both cases.
    ASSERT_EQ(run_.game->touches.size(), 3u);
    EXPECT_EQ(run_.game->touches[1].action, 1);
    EXPECT_EQ(run_.game->touches[2].x, 30.0f);
  }
}

TEST_F(FrameLoopTest, ClickReachesTheGameAtItsFrame) {
  START_GAME_OR_SKIP();
  mouse(SDL_MOUSEBUTTONDOWN, 200, 100);
  passes(1);
  ASSERT_EQ(run_.game->touches.size(), 1u);
  EXPECT_EQ(run_.game->touches[0].action, 0);
  EXPECT_EQ(run_.game->touches[0].x, 200.0f);
  mouse(SDL_MOUSEBUTTONUP, 200, 100);
  passes(1);  // too soon after the press: held back
  EXPECT_EQ(run_.game->touches.size(), 1u);
  // With the slots slept so far, the release is now more than 100 ms after the press and is let
  // through.
  g_fake.now += 100 * kMs;
  passes(1);
  ASSERT_EQ(run_.game->touches.size(), 2u);
  EXPECT_EQ(run_.game->touches[1].action, 2);
}

// ---- Gamepads --------------------------------------------------------------------------------------

TEST_F(FrameLoopTest, PadButtonsByBindingAndThePadWithFixedActions) {
  input_bind_pad_button(4, 2);  // a on button 2 (the old a button 0 goes to x)
  pad_button(7, 2, true);
  EXPECT_TRUE(held(1, 4));
  pad_button(7, 2, false);
  EXPECT_FALSE(held(1, 4));
  // The fixed-action pad: its defaults.
  pad_button(kFixedActionPadId, 2, true);
  // Button 2 was bound to action 4 above, but this pad keeps its default for it, action 6.
  EXPECT_TRUE(held(1, 6));
  pad_button(kFixedActionPadId, 2, false);
  // Back (4) toggles the menu; with it open the buttons go to the menu.
  pad_button(7, 4, true);
  pad_button(7, 4, false);
  EXPECT_TRUE(menu_is_open());
  pad_button(7, 11, true);  // d-pad up: from the first row round to Quit the game
  EXPECT_EQ(g_menu.selected, kRowQuit);
  // While the menu is open the d-pad moves its selection and the game's Up stays clear.
  EXPECT_FALSE(held(1, 0));
  pad_button(7, 11, false);
  // Presses, not releases, of any pad but the fixed-action one are offered
  // to the rebind capture first: the remap page waits for A's button.
  g_menu.selected = kRowRemap;
  // Button 2 is bound to a, which confirms in the menu and so opens the remap page.
  pad_button(7, 2, true);
  pad_button(7, 2, false);
  ASSERT_TRUE(g_menu.remap_open);
  g_menu.remap_row = 4;
  pad_button(7, 2, true);
  ASSERT_TRUE(g_menu.capture_waiting);
  // The release of the button that began the wait must not be taken as the new binding.
  pad_button(7, 2, false);
  EXPECT_TRUE(g_menu.capture_waiting);
  pad_button(kFixedActionPadId, 3, true);
  pad_button(kFixedActionPadId, 3, false);
  EXPECT_TRUE(g_menu.capture_waiting);
  EXPECT_EQ(input_binding_button(4), 2);
  pad_button(7, 3, true);
  EXPECT_FALSE(g_menu.capture_waiting);
  EXPECT_EQ(input_binding_button(4), 3);
  pad_button(7, 3, false);
  // Back closes the menu even though the binding of another button has just changed.
  pad_button(7, 4, true);
  EXPECT_FALSE(menu_is_open());
}

TEST(PadType, ByTheTypesName) {
  struct Case {
    SDL_GameControllerType type;
    int pad_type;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_TYPE_PS3, 1},
      {SDL_CONTROLLER_TYPE_PS4, 1},
      {SDL_CONTROLLER_TYPE_PS5, 1},
      {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, 2},
      {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT, 2},
      {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT, 2},
      {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR, 2},
      {SDL_CONTROLLER_TYPE_XBOX360, 0},
      {SDL_CONTROLLER_TYPE_XBOXONE, 0},
      {SDL_CONTROLLER_TYPE_VIRTUAL, 0},
      {SDL_CONTROLLER_TYPE_UNKNOWN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(pad_type_for(c.type), c.pad_type) << c.type;
}

// A real SDL gamepad: SDL2's virtual joystick of gamepad type.
TEST_F(FrameLoopTest, PadRemovalReleasesItsButtonsAndTriggers) {
  // Six axes, fifteen buttons and no hat: enough for two sticks, two triggers and SDL's usual
  // buttons.
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  testing::internal::CaptureStderr();
  // SDL has queued an event for the new pad, and handling it is what opens the pad.
  drain();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("gamepad: opened "), std::string::npos) << log;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
  SDL_GameController* pad = SDL_GameControllerFromInstanceID(id);
  ASSERT_NE(pad, nullptr);
  SDL_Joystick* joystick = SDL_GameControllerGetJoystick(pad);

  g_host.log_pad = true;
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  // The values set above become events only when SDL updates its joysticks.
  SDL_JoystickUpdate();
  testing::internal::CaptureStderr();
  drain();
  log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("gamepad: left trigger down\n"), std::string::npos) << log;
  EXPECT_NE(log.find("gamepad: right trigger down\n"), std::string::npos) << log;
  EXPECT_NE(log.find("gamepad: button 0 down\n"), std::string::npos) << log;
  EXPECT_NE(log.find("gamepad: stick (1.00, 0.00)\n"), std::string::npos) << log;
  EXPECT_EQ(g_tweak.run_held, 2u);        // left trigger: run
  EXPECT_EQ(g_tweak.fast_forward_on, 1);  // right trigger: fast-forward
  // Bit 2 is the right trigger's, apart from the keyboard's bit 1.
  EXPECT_EQ(g_host.ff_mask, 2u);
  EXPECT_TRUE(held(1, 4));
  EXPECT_EQ(input_pad_state().stick_direction, 3);  // right

  // Detached with everything still held, so what the checks below find released was let go by the
  // removal.
  SDL_JoystickDetachVirtual(index);
  testing::internal::CaptureStderr();
  drain();
  log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("gamepad: removed\n"), std::string::npos) << log;
  EXPECT_EQ(g_tweak.run_held, 0u);
  EXPECT_EQ(g_tweak.fast_forward_on, 0);
  EXPECT_EQ(g_host.ff_mask, 0u);
  EXPECT_EQ(input_pad_state().held[1], 0u);
  EXPECT_EQ(input_pad_state().stick_direction, -1);
  EXPECT_EQ(g_host.left_stick[0], 0.0f);
}

TEST_F(FrameLoopTest, PadsPresentAtStartOpenOnTheFirstPass) {
  START_GAME_OR_SKIP();
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  // The first pass opens the pads already there and also drains the event that announced this one,
  // so the pad could be opened twice.
  const std::string log = passes(2);
  EXPECT_NE(log.find("gamepad: opened "), std::string::npos) << log;
  EXPECT_NE(log.find(" (present at start)\n"), std::string::npos) << log;
  // Searches again from just past the first match; a second one would mean the pad was opened
  // twice.
  EXPECT_EQ(log.find("gamepad: opened ", log.find("gamepad: opened ") + 1), std::string::npos) << log;
  SDL_JoystickDetachVirtual(index);
  // Handles the removal now, so the router closes the pad before the fixture shuts SDL down.
  drain();
}

// The left stick as the menu's direction keys while the menu is open.
TEST_F(FrameLoopTest, StickDrivesTheMenusKeys) {
  menu_open();
  int rows[kMenuRowCount];
  ASSERT_GE(menu_visible_rows(rows), 3);
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = 3;
  e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
  e.caxis.value = 32767;
  host_dispatch_event(e);
  EXPECT_EQ(g_menu.selected, rows[1]);  // down
  EXPECT_TRUE(g_menu.held[1]);
  // -1 means no direction: the stick's movement went to the menu alone.
  EXPECT_EQ(input_pad_state().stick_direction, -1);  // not the game's d-pad
  e.caxis.value = 0;
  host_dispatch_event(e);
  EXPECT_FALSE(g_menu.held[1]);
  // The right stick stays still while the menu is open.
  e.caxis.axis = SDL_CONTROLLER_AXIS_RIGHTX;
  e.caxis.value = -32768;
  host_dispatch_event(e);
  EXPECT_EQ(input_pad_state().right_stick[0], 0.0f);
  menu_close();
  // The same event again, now with the menu closed, so the difference comes from the menu and not
  // from the value.
  host_dispatch_event(e);
  // -32768 divided by 32767 is slightly below -1, so the value has to be limited to give exactly
  // -1.
  EXPECT_EQ(input_pad_state().right_stick[0], -1.0f);  // at least -1
}

}  // namespace

// The windowed 1.1.3 game on a real X server (xvfb-run): each run is a
// fresh child process that calls trx113_main on the stand-in for the 1.1.3
// library with its own data folder, settings file and log; the loop's
// iteration hook pushes SDL events and notes what the loop holds, and the
// stand-in's picture (red 8 per render call, green the last touch's action,
// blue its x / 4) shows what reached the game.
#include <SDL.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine113/game_start113.h"
#include "engine113/guest_memory.h"
#include "engine113/loader113.h"
#include "engine113/padui113.h"
#include "engine113/win113.h"
#include "enhance/tweak_speed.h"
#include "enhance/tweak_state.h"
#include "gamecore113_fixture.h"
#include "host/menu.h"
#include "host/window.h"
#include "runtime/input_bindings.h"
#include "runtime/input_state.h"
#include "runtime/java_state.h"
#include "support/own_xvfb.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace lib = gamecore113::main_library;

// A file that does not exist reads as an empty string, so a run whose hook noted nothing has empty
// notes.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the child's hook writes down, one line each.
std::string g_notes_path;
// The file is opened, written and closed for each line, so a note is kept even if the child then
// ends by _exit or a signal, neither of which flushes streams.
void note(const std::string& line) { std::ofstream(g_notes_path, std::ios::app) << line << "\n"; }

// The child's hook: the test's function of (frame, iteration).
std::function<void(int, int)> g_hook;
// The hook setter is given this plain function; going through g_hook lets tests pass lambdas with
// captures. A run without a hook leaves g_hook empty and nothing happens here.
void hook_trampoline(int frame, int iteration) {
  if (g_hook) g_hook(frame, iteration);
}
// A pacing clock that a frame moves on by 1 ms and a sleep by its length.
double g_fake_ms = 0;
// Reading the clock is what moves it, so time passes even in frames that do not sleep, and the
// pacing tests do not depend on the machine's speed.
double fake_clock() { return g_fake_ms += 1.0; }
void fake_sleep(double ms) { g_fake_ms += ms; }

// This only queues the event. The X window itself is neither minimized nor unfocused; the loop is
// merely told so, which makes the moment exact.
void push_window_event(uint8_t event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(window_get());
  e.window.event = event;
  SDL_PushEvent(&e);
}
void push_button(bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(window_get());
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

// A status of -1 means the child did not exit by itself, for example because a signal ended it.
struct Outcome {
  int status = -1;
  std::string log, notes;
};

// Each test has its own temporary folder, and the child works inside it, so relative shot names
// such as last.png end up where pixel() looks for them.
class Win113Window : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/trx_win113_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    mkdir((dir_ + "/raw").c_str(), 0755);
    std::ofstream(dir_ + "/main.113.obb") << "obb";
    settings("vsync=1\nlow_latency=off\n");
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // Replaces the whole file, so a test with its own settings has to repeat the defaults it still
  // wants, as the pad UI test does with vsync and low_latency.
  void settings(const std::string& text) { std::ofstream(dir_ + "/settings.ini") << text; }

  // trx113_main in a child with the paths, the arguments and the
  // environment ("NAME=value"); the hook runs at every loop iteration.
  Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
              std::function<void(int, int)> hook = {}, ImportGameFilesFn import = nullptr) {
    const std::string log = dir_ + "/log.txt", notes = dir_ + "/notes.txt";
    // Notes are appended, so without the removal a second run in the same test would still show
    // the lines of the first.
    std::remove(log.c_str());
    std::remove(notes.c_str());
    // The child inherits a copy of any unwritten stdio output and flushes before it ends, so text
    // still buffered here would come out twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      // 100 tells a failed change of folder apart from the results expected of the game.
      if (chdir(dir_.c_str()) != 0) _exit(100);
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Only stderr goes to the log; what the child prints on stdout stays with the test's own
      // output.
      dup2(fd, 2);
      setenv("TRX113_DATA", (dir_ + "/data").c_str(), 1);
      setenv("TRX_SETTINGS", (dir_ + "/settings.ini").c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      // These come after the defaults and overwrite them, so a test can replace any of them. The
      // split is at the first '=', which leaves a value free to contain more.
      for (const std::string& e : env) {
        const size_t eq = e.find('=');
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
      }
      g_notes_path = notes;
      // The hook is set and called in the child alone. Its static variables therefore start afresh
      // in every run, and what it changes never reaches the parent except through the notes.
      g_hook = std::move(hook);
      win113_test_iteration_hook_set(hook_trampoline);
      // Looked up after the test's environment has been applied. Sleep and clock are swapped
      // together because fake_sleep moves only the fake clock; a real clock would see no time pass
      // during it.
      if (std::getenv("TEST_COUNT_SLEEPS") != nullptr) {
        win113_test_sleep_set(fake_sleep);
        win113_test_pace_clock_set(fake_clock);
      }
      trx113_set_import(import);
      std::vector<std::string> words = {"trx113", lib::kPath, dir_ + "/main.113.obb", dir_ + "/raw"};
      words.insert(words.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      const int r = trx113_main(static_cast<int>(words.size()), argv.data());
      std::fflush(nullptr);
      // The child must leave here. Returning would take it into the rest of the test program,
      // including the TearDown that deletes the folder. _exit flushes nothing, hence the fflush
      // before it.
      _exit(r);
    }
    int status = 0;
    // There is no time limit on this wait, so a test whose child might hang has to set an alarm in
    // the child itself.
    waitpid(pid, &status, 0);
    Outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.log = read_file(log);
    o.notes = read_file(notes);
    return o;
  }

  // A pixel of a shot as 0xRRGGBB (0xFFFFFFFF: none).
  uint32_t pixel(const std::string& file, int x, int y) {
    int w = 0, h = 0, channels = 0;
    // The last argument asks for 3 channels whatever the file holds, which is what the step of 3
    // bytes a pixel below relies on.
    unsigned char* data = stbi_load((dir_ + "/" + file).c_str(), &w, &h, &channels, 3);
    if (data == nullptr) return 0xFFFFFFFFu;
    // A negative coordinate stands for the middle of the picture on that axis. Others are used as
    // given and must lie inside it.
    if (x < 0) x = w / 2;
    if (y < 0) y = h / 2;
    const unsigned char* p = data + 3 * (static_cast<size_t>(y) * w + x);
    const uint32_t rgb = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    stbi_image_free(data);
    return rgb;
  }
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  std::string dir_;
};

TEST_F(Win113Window, FrameLimitCountsOnlyFramesRun) {
  // Minimized from frame 1 on for a few iterations: they wait, and frame 1
  // comes only after the restore.
  const Outcome r =
      run({"--frames", "3", "--shot", "2:last.png", "--key", "1:bogus:1"}, {}, [](int frame, int iteration) {
        // The hook also runs in iterations that only wait, so a frame held back is noted several
        // times.
        note(std::to_string(frame));
        if (iteration == 1) push_window_event(SDL_WINDOWEVENT_MINIMIZED);
        if (iteration == 4) push_window_event(SDL_WINDOWEVENT_RESTORED);
      });
  ASSERT_EQ(r.status, 0) << r.log;
  // Frame 1 waits from iteration 1 to the restore at iteration 4 at least.
  EXPECT_TRUE(std::regex_match(r.notes, std::regex("0\n1\n1\n1\n(1\n)+2\n"))) << r.notes;
  // Each render call adds 8 to red: 3 x 8 = 24 = 0x18.
  EXPECT_EQ(pixel("last.png", -1, -1), 0x180000u) << "three render calls";
  EXPECT_EQ(count(r.log, "settings: game paused at clock frame"), 0) << "only the menu's pause is logged";
  EXPECT_THAT(r.log, HasSubstr("settings: game resumed at clock frame 1\n"));
  EXPECT_EQ(count(r.log, "--key: unknown key bogus\n"), 2) << "press and release once each, however long frame 1 waits";
}

// The loop's frame number keeps counting while the menu is open from 10 to 20, but the clock frame
// stands still, so the pause and the resume both name clock frame 10.
TEST_F(Win113Window, MenuPausesOnceAndDimsTheLastPicture) {
  const Outcome r = run({"--frames", "26", "--key", "10:f1:1", "--key", "20:f1:1", "--shot", "9:game.png", "--shot",
                         "15:menu.png", "--shot", "25:after.png"});
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(count(r.log, "settings: game paused at clock frame 10\n"), 1) << r.log;
  EXPECT_EQ(count(r.log, "settings: game paused"), 1);
  EXPECT_EQ(count(r.log, "settings: game resumed at clock frame 10\n"), 1) << r.log;
  EXPECT_EQ(count(r.log, "settings: game resumed"), 1);
  // Frames 0 to 9 are ten render calls: 10 x 8 = 80 = 0x50. The corner pixel is used because the
  // menu's panel does not reach it.
  EXPECT_EQ(pixel("game.png", 2, 2), 0x500000u);
  // The menu frame repeats frame 9's picture under black at 0.45: 80 x 0.55.
  const uint32_t dimmed = pixel("menu.png", 2, 2);
  // 80 x 0.55 = 44; the tolerance of 1 allows for rounding in the blend.
  EXPECT_NEAR(static_cast<int>(dimmed >> 16), 44, 1) << std::hex << dimmed;
  EXPECT_EQ(dimmed & 0xFFFF, 0u);
  EXPECT_NE(pixel("menu.png", -1, -1), dimmed) << "the panel lies over the centre";
  EXPECT_EQ(pixel("after.png", 2, 2), 0x800000u) << "16 render calls: frames 0-9 and 20-25";
}

TEST_F(Win113Window, ClickIntoUnfocusedWindowOnlyFocusesIt) {
  const Outcome r = run({"--frames", "20", "--shot", "5:a.png", "--shot", "10:b.png", "--shot", "19:c.png"},
                        {"TRX_NO_VSYNC=1"}, [](int frame, int iteration) {
                          // The click has to come one iteration after the loss of focus, while the
                          // game is paused, so the hook goes by iterations here: the frame stays
                          // at 2.
                          static int lost_at = -1;
                          if (frame == 2 && lost_at < 0) {
                            lost_at = iteration;
                            push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
                          } else if (lost_at >= 0 && iteration == lost_at + 1) {
                            note("paused click at frame " + std::to_string(frame));
                            push_button(true, 200, 100);
                            push_button(false, 200, 100);
                          }
                          // A frame can be seen in more than one iteration; the flags make sure
                          // that the press and the release are each pushed once.
                          static bool down = false, up = false;
                          if (frame == 7 && !down) {
                            down = true;
                            push_button(true, 400, 50);
                          }
                          if (frame == 13 && !up) {
                            up = true;
                            push_button(false, 400, 50);
                          }
                        });
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(r.notes, "paused click at frame 2\n") << "the loss of focus paused the game";
  EXPECT_EQ(pixel("a.png", 2, 2) & 0xFFFF, 0u) << "the focusing click touched nothing";
  // Green 0x40 is a touch that is down and 0xC0 one that was released; blue is 400 / 4 = 100 =
  // 0x64.
  EXPECT_EQ(pixel("b.png", 2, 2) & 0xFFFF, 0x4064u) << "the next press: down at x 400";
  EXPECT_EQ(pixel("c.png", 2, 2) & 0xFFFF, 0xC064u) << "and its release";
}

// With vsync on, presenting does the waiting and the loop must not sleep as well. Switched off by
// the environment or by the settings file, the loop paces itself.
TEST_F(Win113Window, FifoPresentPacesAndOwnClockSleeps) {
  const Outcome fifo = run({"--frames", "30"}, {"TEST_COUNT_SLEEPS=1"});
  ASSERT_EQ(fifo.status, 0) << fifo.log;
  EXPECT_THAT(fifo.log, HasSubstr("pace: 0 sleeps\n"));
  const Outcome own = run({"--frames", "30"}, {"TEST_COUNT_SLEEPS=1", "TRX_NO_VSYNC=1"});
  ASSERT_EQ(own.status, 0) << own.log;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(own.log, m, std::regex(R"(pace: (\d+) sleeps\n)"))) << own.log;
  // A clock read costs 1 ms of fake time, far below the 16.67 ms of a frame, so each of the 30
  // frames has time left to sleep.
  EXPECT_EQ(std::stoi(m[1]), 30) << "a sleep to every 16.67 ms deadline";
  settings("vsync=0\n");
  const Outcome off = run({"--frames", "30"}, {"TEST_COUNT_SLEEPS=1"});
  ASSERT_TRUE(std::regex_search(off.log, m, std::regex(R"(pace: (\d+) sleeps\n)"))) << off.log;
  EXPECT_EQ(std::stoi(m[1]), 30);
  // No pacing at all: the clock follows now.
  const Outcome none = run({"--frames", "30"}, {"TEST_COUNT_SLEEPS=1", "TRX_NO_VSYNC=1", "TRX_NO_PACE=1"});
  EXPECT_THAT(none.log, HasSubstr("pace: 0 sleeps\n"));
}

// Runs in the first iteration only and writes the menu's state as text, so one comparison covers
// the title, the import row and the callbacks.
void launcher_notes(int, int iteration) {
  if (iteration != 0) return;
  const MenuCallbacks& c = menu_callbacks();
  note(std::string("title ") + SDL_GetWindowTitle(window_get()));
  note("import row " + std::to_string(menu_row_visible(kRowImportGame)));
  note("playing " + std::to_string(c.playing_version) + " removal " + std::to_string(c.version_removal != nullptr) +
       " flags " + std::to_string(c.flags) + " cheat " + std::to_string(c.cheat != nullptr));
  // The Gold cheat from the menu: refused off the field, then done on it.
  const uint32_t game = guest_game_class_113();
  // Without the callback or the game's object there is nothing to test; the missing lines then
  // fail the comparison in the parent.
  if (c.cheat == nullptr || game == 0) return;
  // This call has to come before the stores below: it shows the refusal, which the value written
  // for the field would lift.
  note("gold cheat " + std::to_string(c.cheat(1)));
  guest_store_113<int32_t>(game + 0x166DC, 3, "test");  // the field
  guest_store_113<int32_t>(game + 0x207A8, 0, "test");  // money slot 0
  // Cleared first, so the 10000 read back afterwards can only come from the cheat.
  guest_store_113<int32_t>(game + 0x20500, 0, "test");
  const int done = c.cheat(1);
  note("gold cheat " + std::to_string(done) + " money " +
       std::to_string(guest_load_113<int32_t>(game + 0x20500, "test")));
}
// Does nothing; a non-null function is enough to make the import row appear in a launcher run.
void some_import(unsigned) {}

// The import row needs both a launcher run and an import function. The first run lacks the
// function and the last lacks the launcher, so both show 0; the middle one has both and shows 1.
TEST_F(Win113Window, MenuCallbacksOfLauncherRuns) {
  mkdir((dir_ + "/datadir").c_str(), 0755);
  const std::vector<std::string> launcher = {"TRX_LAUNCHER=1", "TRX_DATA_DIR=" + dir_ + "/datadir", "TRX_NO_DIALOGS=1"};
  Outcome r = run({"--frames", "1"}, launcher, launcher_notes);
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(r.notes,
            "title Tessera Realms 1.1.3 (recomp)\nimport row 0\nplaying 1 removal 1 flags 2 cheat 1\ngold cheat "
            "0\ngold cheat 1 money 10000\n");
  r = run({"--frames", "1"}, launcher, launcher_notes, some_import);
  EXPECT_THAT(r.notes, HasSubstr("import row 1\n"));
  r = run({"--frames", "1"}, {}, launcher_notes, some_import);
  EXPECT_EQ(r.notes,
            "title Tessera Realms 1.1.3 (dynarmic prototype)\nimport row 0\nplaying 0 removal 0 flags 2 cheat 1\n"
            "gold cheat 0\ngold cheat 1 money 10000\n");
}

TEST_F(Win113Window, ScriptedKeysReachTheirTargets) {
  // The names sc-... and pad-... are built from bindings looked up in the parent, so these must be
  // in a known state first. The child starts with a copy of them.
  input_bindings_reset();
  const int key_a = input_binding_key(4, 0);
  const int button_b = input_binding_button(5);
  // A key has to be above 0, while button 0 counts as a real button.
  ASSERT_GT(key_a, 0);
  ASSERT_GE(button_b, 0);
  // Three sources are pressed at frame 2 and must stay apart: a bound key, a bound pad button and
  // a script name. The click lasts from 3 to 9, so the shots at 4 and 13 show it held and
  // released.
  const Outcome r = run({"--frames", "14",
                         "--key",    "2:tab:3",
                         "--key",    "2:run:3",
                         "--key",    "2:sc-" + std::to_string(key_a) + ":3",
                         "--key",    "2:pad-" + std::to_string(button_b) + ":3",
                         "--key",    "2:bogus:1",
                         "--key",    "2:size-0x5:1",
                         "--key",    "3:click-400-300:6",
                         "--key",    "2:l:3",
                         "--shot",   "4:down.png",
                         "--shot",   "13:up.png"},
                        {"TRX_NO_VSYNC=1"}, [](int frame, int iteration) {
                          static int last = -1;
                          // Notes each of the two frames once, however many iterations it takes: 4
                          // lies within the hold from 2 to 5, and 6 after it.
                          if (frame == last || (frame != 4 && frame != 6)) return;
                          last = frame;
                          const PadState& p = input_pad_state();
                          // held has one mask for each source, with bit 1 << index: index 4 gives
                          // 16 and index 5 gives 32.
                          note(std::to_string(frame) + ": ff " + std::to_string(g_tweak.fast_forward_on) + " run " +
                               std::to_string(g_tweak.run_held) + " keyboard " + std::to_string(p.held[0]) + " pad " +
                               std::to_string(p.held[1]) + " script " + std::to_string(p.held[2]));
                        });
  ASSERT_EQ(r.status, 0) << r.log;
  // Held at frame 4 (pressed at 2, released at 5): a bit 16, b bit 32, l bit 128.
  EXPECT_EQ(r.notes, "4: ff 1 run 4 keyboard 16 pad 32 script 128\n6: ff 0 run 0 keyboard 0 pad 0 script 0\n");
  // An unknown name is only reported. The run still ends with 0, and the other keys take effect.
  EXPECT_THAT(r.log, HasSubstr("--key: unknown key bogus\n"));
  EXPECT_THAT(r.log, HasSubstr("--key: unknown key size-0x5\n"));
  EXPECT_EQ(pixel("down.png", 2, 2) & 0xFFFF, 0x4064u) << "the click's press at x 400";
  EXPECT_EQ(pixel("up.png", 2, 2) & 0xFFFF, 0xC064u);
}

TEST_F(Win113Window, ClickIsMappedUnderThePixelCanvas) {
  // 1400 x 800 at a whole-number scale of 2: x 400 lies at 387.5 of the fit
  // picture, which the stand-in shows as blue 387 / 4.
  const Outcome r = run({"--frames", "6", "--size", "1400x800", "--key", "2:click-400-300:6", "--shot", "4:a.png"},
                        {"TRX_CANVAS=pixel", "TRX_NO_VSYNC=1"});
  ASSERT_EQ(r.status, 0) << r.log;
  // The canvas is 1280 wide with 60 on each side, so x 400 is (400 - 60) / 2 = 170 in the game's
  // 640. The fit picture has scale 800 / 384 and starts at 33.3, which puts 170 at 387.5. 387 / 4
  // = 96 = 0x60, where an unmapped click would give 0x64.
  EXPECT_EQ(pixel("a.png", 2, 2) & 0xFFFF, 0x4060u);
}

// An event watch is called while an event is being added to the queue, so the notes have the order
// of pushing. Other positions are left out, so a stray pointer event does not disturb them.
int note_scripted_mouse(void*, SDL_Event* e) {
  if (e->type == SDL_MOUSEMOTION && e->motion.x == 100 && e->motion.y == 50) note("motion");
  if ((e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP) && e->button.x == 100 && e->button.y == 50)
    note(e->type == SDL_MOUSEBUTTONDOWN ? "press" : "release");
  return 1;
}

TEST_F(Win113Window, ScriptedClickMovesThePointerOnPressAndRelease) {
  const Outcome r = run({"--frames", "6", "--key", "2:click-100-50:2"}, {"TRX_NO_VSYNC=1"}, [](int, int iteration) {
    // SDL is running by the first iteration, and the scripted press comes at frame 2, so the watch
    // is in place before it.
    if (iteration == 0) SDL_AddEventWatch(note_scripted_mouse, nullptr);
  });
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(r.notes, "motion\npress\nmotion\nrelease\n");
}

TEST_F(Win113Window, StatisticsAndSlowFrameLines) {
  // The threshold is so low that practically every frame counts as slow.
  const Outcome r = run({"--frames", "150"}, {"TRX113_SLOW=0.001", "TRX_NO_VSYNC=1"});
  ASSERT_EQ(r.status, 0) << r.log;
  const std::regex win(R"(\[win\] \d+\.\d fps, render avg \d+\.\d\d ms max \d+\.\d\d ms \(\d+x\d+\))");
  const std::regex slow(
      R"(slow: frame \d+ \d+\.\d ms = cui \d+\.\d \+ render \d+\.\d \+ overlay \d+\.\d \+ warm \d+\.\d \(0 blocks\) )"
      R"(\+ frame_end \d+\.\d \+ gpu \d+\.\d; xlat \d+ insns, imports \d+, read \d+ KB, tex \d+ \(\d+\.\d ms\), )"
      R"(memclr \d+ KB, alloc \d+ KB, slowmem \d+)");
  int wins = 0, slows = 0;
  std::istringstream lines(r.log);
  for (std::string line; std::getline(lines, line);) {
    // Lines are picked by their prefix and then matched whole, so a line with a changed field
    // fails the test instead of merely not being counted.
    if (line.rfind("[win]", 0) == 0) {
      EXPECT_TRUE(std::regex_match(line, win)) << line;
      ++wins;
    }
    if (line.rfind("slow: ", 0) == 0) {
      EXPECT_TRUE(std::regex_match(line, slow)) << line;
      ++slows;
    }
  }
  // 150 frames at 16.67 ms take about 2.5 s, long enough for at least one statistics line.
  EXPECT_GE(wins, 1) << r.log;
  EXPECT_GE(slows, 100);
  EXPECT_THAT(r.log, HasSubstr("slow: frame 0 "));
}

// Each step is checked one frame after it was pushed, because the loop has to take the event from
// the queue first: the box opens and gets its text at frame 2, Return follows at 3, and the result
// is read at 4.
TEST_F(Win113Window, GameTextBoxOpensTheTextEntry) {
  const Outcome r = run({"--frames", "8"}, {}, [](int frame, int) {
    static int last = -1;
    // The steps must happen once a frame; a second pass through frame 2 would open another box.
    if (frame == last) return;
    last = frame;
    if (frame == 2) {
      java_create_edit_text("abc", 6);
      note(std::string("open ") + (SDL_IsTextInputActive() ? "typing" : "not typing"));
      SDL_Event e{};
      e.type = SDL_TEXTINPUT;
      e.text.windowID = SDL_GetWindowID(window_get());
      std::strcpy(e.text.text, "d");
      SDL_PushEvent(&e);
    } else if (frame == 3) {
      note(std::string("box ") + (java_text_box_open() ? "running" : "done"));
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.windowID = SDL_GetWindowID(window_get());
      // Only the scancode is filled in and the keycode stays 0, so the text box has to recognize
      // Return by its scancode.
      e.key.keysym.scancode = SDL_SCANCODE_RETURN;
      SDL_PushEvent(&e);
    } else if (frame == 4) {
      note(std::string("result ") + java_text_box_result_text() + (java_text_box_open() ? " running" : " done") +
           (SDL_IsTextInputActive() ? " typing" : " not typing"));
    }
  });
  ASSERT_EQ(r.status, 0) << r.log;
  // The typed character replaces the selected initial text; Return is OK.
  EXPECT_EQ(r.notes, "open typing\nbox running\nresult d done not typing\n");
}

// The monotonic clock is shared by all processes of the machine, so a time noted in the child can
// be compared with one read in the parent.
double monotonic_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The X server goes away under the run (the child kills it at frame 10), in
// play or behind the settings menu: the loop says so and ends with 1 within
// 2 s (an alarm ends a run that does not).
TEST_F(Win113Window, ARunWhoseXServerIsKilledEndsWithItsLine) {
  for (const DisplayLossCase& c : display_loss_cases()) {
    // Every case needs a server of its own, since the run kills the one it was given.
    OwnXvfb x;
    ASSERT_TRUE(x.start()) << "Xvfb";
    const pid_t server = x.pid();
    const Outcome r = run(c.options, {"DISPLAY=" + x.display()}, [server](int frame, int) {
      static bool killed = false;
      if (frame < 10 || killed) return;
      killed = true;
      // The time is noted before the kill, so the measured span covers everything from the loss of
      // the server to the end of the child.
      note(std::to_string(monotonic_ms()));
      kill(server, SIGKILL);
      // If the loop hangs, SIGALRM ends the child after 10 s; run() then reports -1 and the check
      // for 1 fails.
      alarm(10);
    });
    const double ended = monotonic_ms();
    EXPECT_EQ(r.status, 1) << c.what << ": " << r.log;
    // Has to stop the test when nothing was noted, because std::stod throws on an empty string.
    ASSERT_FALSE(r.notes.empty()) << c.what << ": " << r.log;
    EXPECT_LT(ended - std::stod(r.notes), 2000.0) << c.what;
    EXPECT_THAT(r.log, HasSubstr("display lost: the window or the X server went away\n")) << c.what;
  }
}

TEST_F(Win113Window, BadKeyEndsBeforeTheWindow) {
  const Outcome bad = run({"--key", "1:up:0"});
  EXPECT_EQ(bad.status, 2);
  // The log must hold this line and nothing else, so the parser's 2 ends the program before
  // anything further is reported.
  EXPECT_EQ(bad.log, "--key N:name:len\n");
}

}  // namespace

// The pad UI on the stand-in's config menu (three zones, opened by the
// library's fixture_zone_menu at frame 1) at 1280 x 720 with the
// controller look on: the focus frame around the first zone, then around
// the zone to its right after a right press; the prompt bar with the game's
// words for A and B; A taps the focused zone's centre (blue = x / 4).
TEST_F(Win113Window, PadUiFramesZonesMovesByTheDpadAndTapsWithA) {
  settings("vsync=1\nlow_latency=off\ncontroller_ui=on\n");
  // The presses lie between the shots: right at 14 comes after the first at 10 and before the next
  // at 22, and A at 26 is released well before the last at 36.
  const Outcome r =
      run({"--frames", "40", "--size", "1280x720", "--key", "14:right:2", "--key", "26:a:2", "--shot", "10:first.png",
           "--shot", "22:next.png", "--shot", "36:tap.png"},
          {"TRX_NO_VSYNC=1"}, [](int frame, int) {
            // The stand-in's render polls no keys: the flip of the
            // game's getKeyEvent, once a frame.
            static int flipped = -1;
            if (frame != flipped) padui_frame_flip_113();
            flipped = frame;
            static bool opened = false;
            // The menu cannot be opened until the game's object exists, so the call is repeated
            // until it returns 1. The other note may appear several times before that.
            if (opened || frame < 1) return;
            opened = static_cast<uint32_t>(guest_call_main(guest_library_symbol("fixture_zone_menu"), 0, nullptr)) == 1;
            note(opened ? "menu opened" : "no GameClass yet");
          });
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_THAT(r.notes, HasSubstr("menu opened"));
  // The frame's light ring: its box's centre in window pixels (the picture
  // at scale 1.875 from x 40; its shift for the bar moves only y).
  const auto frame_centre = [&](const std::string& file, int* cx, int* cy) {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load((dir_ + "/" + file).c_str(), &w, &h, &channels, 3);
    if (data == nullptr) return false;
    // The box starts inside out, with x1 at -1. If no light pixel is found, x1 stays below x0 and
    // the function returns false.
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    // The lower third is not searched, so light pixels there cannot stretch the box.
    for (int y = 0; y < h * 2 / 3; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned char* p = data + 3 * (static_cast<size_t>(y) * w + x);
        if (p[0] > 200 && p[1] > 200 && p[2] > 180) {
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
      }
    stbi_image_free(data);
    *cx = (x0 + x1) / 2;
    *cy = (y0 + y1) / 2;
    return x1 >= x0;
  };
  int ax = 0, ay = 0, bx = 0, by = 0;
  ASSERT_TRUE(frame_centre("first.png", &ax, &ay)) << "no focus frame";
  ASSERT_TRUE(frame_centre("next.png", &bx, &by)) << "no focus frame";
  // Zone 1 spans 100 to 220, so its centre is 160, and 160 x 1.875 + 40 = 340. Zone 2 has its
  // centre at 360, which gives 715.
  EXPECT_NEAR(ax, 160 * 1200 / 640 + 40, 4) << "around zone 1";
  EXPECT_NEAR(bx, 360 * 1200 / 640 + 40, 4) << "around zone 2 after right";
  // Both zones have the same y and height, so a move to the right must not change the frame's
  // height on screen.
  EXPECT_EQ(ay, by);
  EXPECT_THAT(r.log, HasSubstr("padui: focus zone 1 (100,100 120x40)"));
  EXPECT_THAT(r.log, HasSubstr("padui: focus zone 2 (300,100 120x40)"));
  EXPECT_THAT(r.log, HasSubstr("promptbar: A=Confirm B=Back"));
  // 715 / 4 = 178 = 0xB2, and 0xC0 in green marks the release, so 0xC0B2 is expected.
  EXPECT_EQ(pixel("tap.png", 2, 360) & 0xFFFF, 0xC000u | ((360 * 1200 / 640 + 40) / 4))
      << "A's tap released at zone 2's centre";
}

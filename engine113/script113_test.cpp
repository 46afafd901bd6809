// Scripted input on the stand-in for the 1.1.3 game library, started in a
// child process: which touches each list gives the game, and which of them
// reach the pad UI first.
#include "engine113/script113.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine113/game_start113.h"
#include "engine113/guest_memory.h"
#include "engine113/loader113.h"
#include "engine113/padui113.h"
#include "render/gpu.h"
#ifdef TRX113_GAMECORE
#include "gamecore113_fixture.h"
#endif

namespace {

#if defined(TRX113_GAMECORE) && TRX_TEST_HOOKS

struct Case {
  const char* name;
  const char* option;
  const char* value;
};
// Frames 0 to 11 of each: the tap is down at 1 and up at 3; the hold down at
// 1, moved at 2, up at 3; the repeated taps down at 1, 4, 7 and up two
// frames after each.
constexpr Case kCases[] = {
    {"tap", "--tap", "1:10:20"},
    {"hold", "--hold", "1:3:10:20:5:5"},
    {"repeated taps", "--tapevery", "1:7:3:10:20"},
};

// Starts the game, runs each case's frames and prints, per case, the touch
// calls the game got and the pad UI's notices; exits 0.
void touches_of_each_list() {
  char templ[] = "/tmp/trx_script113_XXXXXX";
  if (mkdtemp(templ) == nullptr) _exit(3);
  const std::string dir = templ;
  setenv("TRX113_DATA", (dir + "/data").c_str(), 1);
  mkdir((dir + "/raw").c_str(), 0755);
  gpu_resize(1280, 720);
  if (guest_game_start_113(gamecore113::main_library::kPath, (dir + "/main.113.obb").c_str(), (dir + "/raw").c_str(),
                           1280, 720) != 0)
    _exit(4);
  const uint32_t count_word = guest_library_symbol("fixture_call_count");
  std::string out;
  for (const Case& c : kCases) {
    script_test_reset_113();
    if (!script_input_option(c.option, c.value)) _exit(5);
    const uint32_t calls = guest_load_113<uint32_t>(count_word, "test");
    const unsigned notices = padui_on_touch_calls_113();
    for (int n = 0; n < 12; ++n) script_input_frame(n, 1280, 720);
    out += std::string("[") + c.name + ": " + std::to_string(guest_load_113<uint32_t>(count_word, "test") - calls) +
           " touches, pad UI told " + std::to_string(padui_on_touch_calls_113() - notices) + "]";
  }
  std::system(("rm -rf " + dir).c_str());
  std::fprintf(stderr, "%s\n", out.c_str());
  std::fflush(stderr);
  _exit(0);
}

// Only a tap's touch down is announced to the pad UI; holds and repeated
// taps reach the game alone.
TEST(ScriptInputDeathTest, OnlyTapsTellThePadUi) {
  EXPECT_EXIT(touches_of_each_list(), ::testing::ExitedWithCode(0),
              "\\[tap: 2 touches, pad UI told 1\\]\\[hold: 3 touches, pad UI told 0\\]"
              "\\[repeated taps: 6 touches, pad UI told 0\\]\n$");
}

#endif

}  // namespace

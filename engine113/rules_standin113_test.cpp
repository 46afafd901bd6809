// The rule and smoothing hooks on the stand-in for the 1.1.3 game library,
// started in a child process: the level-cap sites checked for their Thumb
// forms at the game start, the placed forms run through the hooks, and the
// smoothing points driven by the stand-in's render.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine113/game_start113.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/loader113.h"
#include "enhance/interp.h"
#include "enhance/tweak_state.h"
#include "render/gpu.h"
#include "render/overlay.h"
#ifdef TRX113_GAMECORE
#include "gamecore113_fixture.h"
#endif

namespace {

#if defined(TRX113_GAMECORE) && TRX_TEST_HOOKS

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// Set by start_game in the death test's child process; finish needs it to know what to delete.
std::string g_dir;

// Exit codes 3 and 4 tell a failed temp directory from a failed game start, and both fail the
// tests' ExitedWithCode(0). The data variable is set before the start so that it is in place for
// whatever reads it while the game comes up.
void start_game() {
  char templ[] = "/tmp/trx_rules113_XXXXXX";
  if (mkdtemp(templ) == nullptr) _exit(3);
  g_dir = templ;
  setenv("TRX113_DATA", (g_dir + "/data").c_str(), 1);
  mkdir((g_dir + "/raw").c_str(), 0755);
  gpu_resize(1280, 720);
  if (guest_game_start_113(gamecore113::main_library::kPath, (g_dir + "/main.113.obb").c_str(),
                           (g_dir + "/raw").c_str(), 1280, 720) != 0)
    _exit(4);
}

void finish() {
  // Runs before _exit because _exit skips destructors and exit handlers, so nothing later would
  // remove the directory.
  std::system(("rm -rf " + g_dir).c_str());
  std::fflush(stderr);
  _exit(0);
}

// Offsets count from 0x10000000, and the added 1 is the Thumb bit: 0xC40D0 is called as
// 0x100C40D1. The sites given to jit_hook_name carry no such bit.
uint32_t call(uint32_t offset, std::initializer_list<uint32_t> args) {
  return static_cast<uint32_t>(
      guest_call_main(0x10000000 + offset + 1, static_cast<uint32_t>(args.size()), args.begin()));
}

// Prints each placed form's result through its hook at cap 150.
void level_forms_at_cap_150() {
  start_game();
  tweak_level_cap_set(150);
  const uint32_t byte = guest_heap_calloc(1, 4);
  guest_store_113<uint8_t>(byte, 200, "test");
  // 200 does not fit a signed byte, where it reads as -56, so the results show which sites are
  // hooked. The unhooked one shifts 200 << 24 right by 23 instead of 24, which gives -56 x 2 =
  // -112. C++ leaves the order of these argument calls open, so none may depend on another.
  std::fprintf(stderr, "[ldrsb %d] [setlv %d] [other %d] [load %d]\n", static_cast<int32_t>(call(0xC40D0, {byte, 0})),
               static_cast<int32_t>(call(0xC40E0, {200})), static_cast<int32_t>(call(0xC481C, {200u << 24})),
               static_cast<int32_t>(call(0xCCFC0, {byte, 0})));
  std::fprintf(stderr, "[limits %u %u %u %u]\n", call(0xC26CC, {}), call(0xC26DC, {}), call(0xC4FD0, {}),
               call(0xC4FDC, {}));
  // The last address is the refused site, which has no hook name and prints as "?".
  std::fprintf(stderr, "[names %s / %s / %s / %s]\n", jit_hook_name(0x100C40D0), jit_hook_name(0x100C40E4),
               jit_hook_name(0x100C26CC), jit_hook_name(0x100C481E));
  finish();
}

TEST(RulesStandIn113DeathTest, LevelSitesAreCheckedAndTheGoodOnesHooked) {
  // The matchers see everything the child wrote to stderr, so refusals logged during the start are
  // checked along with the printed results. Each Not(...) fails if a site that should be hooked
  // was refused.
  EXPECT_EXIT(level_forms_at_cap_150(), ::testing::ExitedWithCode(0),
              AllOf(HasSubstr("level: 0xc481e is not ldrsb / asrs #24 (15c0), not hooked\n"),
                    HasSubstr("level: 0x8dd16 is not ldrsb / asrs #24 (0000), not hooked\n"),
                    HasSubstr("hp cap: 0x958d6 is not ldr rt, [pc] (0000), not hooked\n"),
                    HasSubstr("hp cap: 0xccfd4 is not ldrsb ("), Not(HasSubstr("0xc40d0 is not")),
                    Not(HasSubstr("0xc40e4 is not")), Not(HasSubstr("0xc26cc is not")),
                    Not(HasSubstr("0xccfc0 is not")), HasSubstr("[ldrsb 200] [setlv 149] [other -112] [load 200]\n"),
                    HasSubstr("[limits 32767 32766 9999 9998]\n"),
                    HasSubstr("[names level index (unsigned) / level index (unsigned) / HP / MP ceiling / ?]\n")));
}

// The stand-in's render: App::run, the first character 8 units on, Rand(10),
// SceneDraw; its first frame loads the map.
void smoothing_over_frames() {
  setenv("TRX_MOTION_SMOOTH", "1", 1);
  start_game();
  const uint32_t field_word = guest_library_symbol("fixture_rules_field");
  const uint32_t seen_word = guest_library_symbol("fixture_rules_seen");
  std::string out;
  for (int frame = 1; frame <= 4; ++frame) {
    guest_frame_113();
    gl_frame_discard();
    // The symbol is a word holding the field's address, so it is loaded again after each frame
    // rather than once before the loop.
    const uint32_t field = guest_load_113<uint32_t>(field_word, "test");
    const int32_t real = guest_load_113<int32_t>(field + 0xBC4 + 0x34, "test");
    const int32_t seen = guest_load_113<int32_t>(seen_word, "test");
    // A step is 8 units, so a drawn position in [real - 8, real) counts as blended: at real 16
    // that is 8 to 15. Equal to real, or outside that window, prints "as is".
    out += "[" + std::to_string(frame) + ": real " + std::to_string(real) +
           (seen < real && seen >= real - 8 ? " blended" : " as is") + "]";
  }
  const InterpState& s = interp_state();
  std::fprintf(stderr, "%s [steps %u restores %u history %d]\n", out.c_str(), s.steps, s.restores, s.history);
  finish();
}

TEST(RulesStandIn113DeathTest, SmoothingPointsDriveCaptureAndSteps) {
  // The real position must still grow by exactly 8 a frame. A blended value left in the object
  // would show up here as a wrong real number, which is why the restores have to match the steps.
  EXPECT_EXIT(smoothing_over_frames(), ::testing::ExitedWithCode(0),
              HasSubstr("[1: real 8 as is][2: real 16 blended][3: real 24 blended][4: real 32 blended] "
                        "[steps 4 restores 4 history 2]\n"));
}

// TRX113_HOOKS=probe: a probed game function logs its object against
// GameClass, its arguments and the state of lrand48.
void probe_set_next_mode() {
  setenv("TRX113_HOOKS", "probe", 1);
  start_game();
  const uint32_t game = guest_game_class_113();
  // The object is passed as GameClass + 0x100 so that the probe's line has a known offset to
  // print, and 7 comes back as a1.
  call(0xA1EE6, {game + 0x100, 7});
  std::fprintf(stderr, "[called]\n");
  finish();
}

TEST(RulesStandIn113DeathTest, ProbesLogTheirCalls) {
  // The pattern puts "[called]" directly after the probe's line, so the probe must log before the
  // call returns.
  EXPECT_EXIT(probe_set_next_mode(), ::testing::ExitedWithCode(0),
              ::testing::ContainsRegex("\\[hook\\] FieldClass::SetNextMode frame [0-9]+: this 0x[0-9a-f]+ "
                                       "\\(GameClass\\+0x100\\) a1 7 lrand48 [0-9]+\n\\[called\\]"));
}

#endif

}  // namespace

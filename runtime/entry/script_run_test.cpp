#include "runtime/entry/script_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "enhance/padui_model.h"
#include "enhance/tweak_state.h"
#include "host/menu.h"
#include "host/settings.h"
#include "render/gl_context.h"
#include "render/layout.h"
#include "render/overlay.h"
#include "render/presentation.h"
#include "runtime/data_path.h"
#include "runtime/entry/audio_output.h"
#include "runtime/entry/frame_loop.h"
#include "runtime/entry/game_bridge.h"
#include "runtime/frame_count.h"
#include "runtime/game_object.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"
#include "runtime/input_state.h"
#include "runtime/jni.h"
#include "runtime/libc_time.h"
#include "runtime/loader.h"
#include "runtime/padui_frame.h"
#include "runtime/script_trace.h"
#include "runtime/touch_queue.h"
#include "support/gl_harness.h"
#include "support/guest_context.h"
#include "support/standin_run.h"
#include "support/synthetic_image.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

void reset_all() {
  script_run_reset_for_tests();
  script_key_handler_set(nullptr);
  script_trace_reset_for_tests();
  guest_hooks_reset_for_tests();
  input_state_reset_for_tests();
  java_set_back_assigned(false);
  java_clear_key_bits();
  guest_frame_count = 0;
}

// Options given in a row; their log.
std::string options(std::initializer_list<std::pair<const char*, const char*>> list) {
  // GoogleTest allows one stderr capture at a time, so this helper, steps() and report() cannot be
  // called while a capture is already open.
  testing::internal::CaptureStderr();
  // Options are read in list order, and that order fixes the indexes: the first new tag named
  // becomes tag 0, the next one tag 1.
  for (const auto& [option, value] : list) EXPECT_TRUE(script_option(option, value)) << option << " " << value;
  return testing::internal::GetCapturedStderr();
}

// Loop frames first..last through script_step; their log.
std::string steps(int first, int last) {
  testing::internal::CaptureStderr();
  // Both ends are included, so steps(0, 9) followed by steps(10, 19) plays every frame once.
  for (int l = first; l <= last; ++l) script_step(l);
  return testing::internal::GetCapturedStderr();
}

// Stands for the game reaching a named point. The returned log holds the line of the tag that
// fired, or is empty when no tag waits for this report.
std::string report(const char* name) {
  testing::internal::CaptureStderr();
  script_tag_report(name);
  return testing::internal::GetCapturedStderr();
}

// For tests that need neither game nor GL: they call the script functions directly and look at the
// event, tag and autotap tables.
class ScriptOptionsTest : public testing::Test {
 protected:
  void SetUp() override { reset_all(); }
  void TearDown() override { reset_all(); }
};

// ---- The options ---------------------------------------------------------------

struct EventWant {
  // The time is absolute when tag is -1; otherwise frame counts from the firing of the tag with
  // that index.
  int32_t frame, type, value, tag;
  float x, y;
  // Whole numbers that must stay exact, such as offsets and sizes, are expected here and not in
  // the float pair.
  int32_t n1, n2;
  // Either a file or key name, or raw bytes that carry small parameters, such as a map change's
  // direction.
  std::string text;
};

void expect_events(const std::vector<EventWant>& want) {
  // The count is asserted first, so the loop cannot index past the events that exist. A failed
  // assertion leaves this helper, not the test that called it.
  ASSERT_EQ(script_event_count(), static_cast<int>(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const ScriptEvent& e = script_events()[i];
    EXPECT_EQ(e.frame, want[i].frame);
    EXPECT_EQ(e.type, want[i].type);
    EXPECT_EQ(e.value, want[i].value);
    EXPECT_EQ(e.tag, want[i].tag);
    // Exact comparison is right here, as the coordinates expected are small whole numbers that a
    // float holds without rounding.
    EXPECT_EQ(e.x, want[i].x);
    EXPECT_EQ(e.y, want[i].y);
    EXPECT_EQ(e.n1, want[i].n1);
    EXPECT_EQ(e.n2, want[i].n2);
    // strnlen keeps the read inside the array even when no terminator is there. It also ends at
    // the first zero byte, so a byte parameter of 0 compares as an empty text.
    EXPECT_EQ(std::string(e.text, strnlen(e.text, sizeof e.text)), want[i].text);
  }
}

// Builds the text of events that keep numbers in it. A map change to direction 2 with scenario 7
// gives {2, 8}: the scenario is stored plus one, and the zero byte after a lone direction means
// that none was given.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

TEST_F(ScriptOptionsTest, EachOptionSchedulesItsEvents) {
  struct Case {
    const char* option;
    const char* value;
    std::vector<EventWant> events;
  };
  // Touch values are 0 press, 1 move and 2 release. A tap at 100 releases at 104. The drag
  // 10:0:0:30:60:3 moves a third of the way in each of frames 11 to 13, and its release comes the
  // hold of 4 after the last move, at 17. --flag and --var share an event type, with a text byte
  // of 1 marking the variable. Offset 16777217 is 2^24 + 1, the first whole number a float cannot
  // hold.
  const Case cases[] = {
      {"--shot", "12:a.png", {{12, kScriptShot, 0, -1, 0, 0, 0, 0, "a.png"}}},
      {"--tap",
       "100:320:192",
       {{100, kScriptTouch, 0, -1, 320, 192, 0, 0, ""}, {104, kScriptTouch, 2, -1, 320, 192, 0, 0, ""}}},
      {"--drag",
       "10:0:0:30:60:3",
       {{10, kScriptTouch, 0, -1, 0, 0, 0, 0, ""},
        {11, kScriptTouch, 1, -1, 10, 20, 0, 0, ""},
        {12, kScriptTouch, 1, -1, 20, 40, 0, 0, ""},
        {13, kScriptTouch, 1, -1, 30, 60, 0, 0, ""},
        {17, kScriptTouch, 2, -1, 30, 60, 0, 0, ""}}},  // hold 4 by default
      {"--drag",
       "10:0:0:30:60:1:1",
       {{10, kScriptTouch, 0, -1, 0, 0, 0, 0, ""},
        {11, kScriptTouch, 1, -1, 30, 60, 0, 0, ""},
        {12, kScriptTouch, 2, -1, 30, 60, 0, 0, ""}}},
      {"--key",
       "5:confirm:3",
       {{5, kScriptKey, 1, -1, 0, 0, 0, 0, "confirm"}, {8, kScriptKey, 0, -1, 0, 0, 0, 0, "confirm"}}},
      {"--back", "7", {{7, kScriptBack, 0, -1, 0, 0, 0, 0, ""}}},
      {"--goto", "9:12:34", {{9, kScriptGoto, 0, -1, 12, 34, 0, 0, ""}}},
      {"--field-mode", "3:0x30003", {{3, kScriptFieldMode, 0x30003, -1, 0, 0, 0, 0, ""}}},
      {"--name-entry", "3:2", {{3, kScriptNameEntry, 2, -1, 0, 0, 0, 0, ""}}},
      {"--battle", "3:0x10", {{3, kScriptBattle, 16, -1, 0, 0, 0, 0, ""}}},
      {"--map", "4:21", {{4, kScriptMap, 21, -1, 0, 0, 0, 0, ""}}},
      {"--map", "4:21:5:6:2", {{4, kScriptMap, 21, -1, 5, 6, 5, 6, bytes({2})}}},
      {"--map", "4:21:5:6:2:7", {{4, kScriptMap, 21, -1, 5, 6, 5, 6, bytes({2, 8})}}},
      {"--flag", "1:2:3:1", {{1, kScriptFlagOrVar, 1, -1, 0, 0, 2, 3, ""}}},
      {"--var", "1:2:3:-4", {{1, kScriptFlagOrVar, -4, -1, 0, 0, 2, 3, bytes({1})}}},
      // The special offset stays exact (as a float it would become 2^31).
      {"--fpoke", "2:0x7fffffff:4:9", {{2, kScriptFieldPoke, 9, -1, 0, 0, 0x7fffffff, 4, ""}}},
      {"--fpoke", "2:16777217:1:9", {{2, kScriptFieldPoke, 9, -1, 0, 0, 16777217, 1, ""}}},
      {"--bpoke", "2:16:2:0x1234", {{2, kScriptBattlePoke, 0x1234, -1, 0, 0, 16, 2, ""}}},
      {"--bpeek", "2:16", {{2, kScriptBattlePoke, 0, -1, 0, 0, 16, 0, ""}}},
      {"--btl-win", "6", {{6, kScriptBattleWin, 0, -1, 0, 0, 0, 0, ""}}},
      {"--btl-win", "6:1", {{6, kScriptBattleWin, 1, -1, 0, 0, 0, 0, ""}}},
      {"--resize", "8:800x600", {{8, kScriptResize, 0, -1, 0, 0, 800, 600, ""}}},
      {"--glyph-sheet", "30:sheet.png", {{30, kScriptShot, 0, -1, 0, 0, 0, 0, "sheet.png"}}},
      // A time relative to a tag.
      {"--shot", "map5+3:b.png", {{3, kScriptShot, 0, 0, 0, 0, 0, 0, "b.png"}}},
      {"--tap", "op01#2+0:1:2", {{0, kScriptTouch, 0, 0, 1, 2, 0, 0, ""}, {4, kScriptTouch, 2, 0, 1, 2, 0, 0, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.value);
    // Without a reset per case the events would add up, and the second tagged case would get tag 1
    // where tag 0 is expected.
    reset_all();
    options({{c.option, c.value}});
    expect_events(c.events);
  }
  // Reads what the last case left behind, since the reset comes at the top of the loop. The op01#2
  // case therefore has to stay last in the table.
  EXPECT_STREQ(script_tags()[0].name, "op01#2");
}

// An option that is not the script's gives false instead of throwing, so a caller can go on to try
// its own. "--shots" shows that the whole name is matched, not its beginning.
TEST_F(ScriptOptionsTest, UnknownOptionsAreLeftToTheCaller) {
  EXPECT_FALSE(script_option("--bogus", "1:2"));
  EXPECT_FALSE(script_option("--frames", "3"));
  EXPECT_FALSE(script_option("--shots", "1:a.png"));
  EXPECT_EQ(script_event_count(), 0);
  EXPECT_EQ(script_tag_count(), 0);
}

TEST_F(ScriptOptionsTest, OptionsWithoutATime) {
  // --pad-style: the controller look's pad type.
  ctrlui_reset_for_tests();
  // The position in this list is the expected pad_type, so the order matters.
  const char* styles[] = {"xbox", "playstation", "nintendo", "keyboard"};
  for (int i = 3; i >= 0; --i) {
    EXPECT_TRUE(script_option("--pad-style", styles[i]));
    EXPECT_EQ(g_ctrlui.pad_type, i);
  }
  ctrlui_reset_for_tests();
  // --save goes to the game bridge; --keys-until names a tag.
  EXPECT_TRUE(script_option("--save", "some.bin"));
  // reset_all() does not reach the bridge, so the file name given by --save is dropped here before
  // it can affect a later test.
  guest_bridge_reset_for_tests();
  options({{"--keys-until", "map7#2"}});
  ASSERT_EQ(script_tag_count(), 1);
  EXPECT_STREQ(script_tags()[0].name, "map7#2");
  EXPECT_EQ(script_keys_until_tag(), 0);
  // Naming a tag, even without scheduling an event on it, has to turn on the script's hook switch;
  // the tag's reports come through those hooks.
  EXPECT_TRUE(guest_hook_switch_on(kHookSwitchScript));
  // --overlay-test takes a count.
  EXPECT_TRUE(script_option("--overlay-test", "3"));
  EXPECT_EQ(script_event_count(), 0);
}

TEST_F(ScriptOptionsTest, TimeParseAndTags) {
  // script_time_parse returns the text from the number on and leaves the tag's index as the
  // current tag, or -1 for an absolute time.
  EXPECT_STREQ(script_time_parse("12:a.png"), "12:a.png");
  EXPECT_EQ(script_current_tag(), -1);
  // Absolute times need no reports from the game, so the hooks stay off until the first tag is
  // named.
  EXPECT_FALSE(guest_hook_switch_on(kHookSwitchScript));
  EXPECT_STREQ(script_time_parse("+4:x"), "+4:x");  // not a letter: absolute
  EXPECT_STREQ(script_time_parse("name+4:x"), "4:x");
  EXPECT_EQ(script_current_tag(), 0);
  EXPECT_TRUE(guest_hook_switch_on(kHookSwitchScript));
  EXPECT_STREQ(script_time_parse("op3c+1"), "1");
  EXPECT_EQ(script_current_tag(), 1);
  EXPECT_STREQ(script_time_parse("name+9"), "9");  // known: the same tag
  EXPECT_EQ(script_current_tag(), 0);
  EXPECT_EQ(script_tag_count(), 2);
  // 31 characters is the longest tag name accepted; the refusal test below uses one of 32.
  const std::string longest(31, 'a');
  EXPECT_STREQ(script_time_parse((longest + "+2").c_str()), "2");
  EXPECT_STREQ(script_time_parse("7"), "7");
  // A plain time sets the current tag back to -1, so the tag of an earlier option cannot stick to
  // a later one.
  EXPECT_EQ(script_current_tag(), -1);
  // The reporter is installed into the hooks: a map load fires "map5".
  EXPECT_TRUE(script_option("--shot", "map5+1:s.png"));
  ScopedGuestContext ctx;
  // The load hook takes the map number from guest register x1 and builds the report name from it:
  // 5 gives "map5".
  ctx->x[1] = 5;
  testing::internal::CaptureStderr();
  script_trace_hook(ctx, kSiteLoadMap);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "script: tag map5 at frame 0\n");
  // map5 is the fourth tag named, after name, op3c and the long one, hence index 3. fired holds
  // the loop frame plus one, so 1 means frame 0 and 0 means not fired yet.
  EXPECT_EQ(script_tags()[3].fired, 1);
}

// What reading an option refuses: the error, or exit code 0 when it took it.
ScriptOptionError refusal(const char* option, const char* value) {
  try {
    // Both outcomes without an error have exit code 0 but different messages, so a failed check
    // shows whether the option was unknown or was taken.
    if (!script_option(option, value)) return {0, "(not a scripted-run option)"};
  } catch (const ScriptOptionError& e) {
    return e;
  }
  return {0, "(taken)"};
}

// A malformed value is refused with the option, the value and the option's
// usage text (exit code 2), and schedules nothing.
TEST_F(ScriptOptionsTest, MalformedValuesAreRefusedWithTheUsageText) {
  struct Case {
    const char* option;
    const char* value;
    const char* usage;
  };
  // The limits come from how values are kept: a direction must fit a byte, so 256 is refused, and
  // a scenario is stored plus one, so 255 is refused already. Lengths and holds start at 1. A tag
  // starts with a letter, so "9x" as an autotap's end is neither a frame nor a tag, and "50"
  // cannot serve --keys-until, which takes a bare name without "+N".
  const Case cases[] = {
      {"--shot", "12", "--shot N:file.png"},
      {"--shot", nullptr, "--shot N:file.png"},
      {"--tap", "1:2", "--tap N:x:y"},
      {"--tap", "2147483647:1:1", "--tap N:x:y"},  // the release would be past the last frame
      {"--drag", "1:2:3:4:5", "--drag N:x0:y0:x1:y1:len[:hold]"},
      {"--drag", "1:2:3:4:5:0", "--drag N:x0:y0:x1:y1:len[:hold]"},
      {"--drag", "1:2:3:4:5:2:0", "--drag N:x0:y0:x1:y1:len[:hold]"},
      {"--key", "1:a:0", "--key N:name:len (len >= 1)"},
      {"--key", "1:a", "--key N:name:len (len >= 1)"},
      {"--back", "?", "--back N"},
      {"--goto", "1:2", "--goto N:x:y"},
      {"--field-mode", "1", "--field-mode N:mode"},
      {"--name-entry", ":1", "--name-entry N:member"},
      {"--battle", "1:", "--battle N:formation"},
      {"--map", "1", "--map N:id[:x:y:dir[:scenario]]"},
      {"--map", "1:2:0:0:256", "--map N:id[:x:y:dir[:scenario]]"},
      {"--map", "1:2:0:0:0:255", "--map N:id[:x:y:dir[:scenario]]"},
      {"--flag", "1:2:3", "--flag/--var N:type:index:value"},
      {"--var", "1:2", "--flag/--var N:type:index:value"},
      {"--fpoke", "1:2:3", "--fpoke N:offset:size:value"},
      {"--bpoke", "1:2:3", "--bpoke N:offset:size:value"},
      {"--bpeek", "1", "--bpeek N:offset"},
      {"--btl-win", "-", "--btl-win N[:mode]"},
      {"--resize", "1:15x600", "--resize N:WxH"},
      {"--resize", "1:800x", "--resize N:WxH"},
      {"--autotap", "1:7:0:0:9", "--autotap N0:period:x:y:END (period >= 8; END = frame, or a tag to stop at)"},
      {"--autotap", "1:8:0:0:9x", "--autotap N0:period:x:y:END (period >= 8; END = frame, or a tag to stop at)"},
      {"--autotap", "1:8:0:0", "--autotap N0:period:x:y:END (period >= 8; END = frame, or a tag to stop at)"},
      {"--gcdump", "1", "--gcdump N:file"},
      {"--force-back", ":", "--force-back FRAME"},
      {"--force-rand", "1", "--force-rand FRAME:MAXSEQ"},
      {"--glyph-sheet", "1", "--glyph-sheet N:file.png"},
      {"--pad-style", "sega", "--pad-style xbox|playstation|nintendo|keyboard"},
      {"--pad-style", nullptr, "--pad-style xbox|playstation|nintendo|keyboard"},
      {"--overlay-test", "-1", "--overlay-test count"},
      {"--overlay-test", "3x", "--overlay-test count"},
      {"--keys-until", "50", "--keys-until TAG"},
      {"--keys-until", "map5+1", "--keys-until TAG"},
      {"--save", nullptr, "--save file"},
      {"--wav", nullptr, "--wav out.wav"},
  };
  for (const Case& c : cases) {
    // A std::string cannot be built from a null pointer, so a missing value gets a text of its
    // own.
    SCOPED_TRACE(std::string(c.option) + " " + (c.value != nullptr ? c.value : "(none)"));
    const ScriptOptionError e = refusal(c.option, c.value);
    EXPECT_EQ(e.exit_code, 2);
    const std::string usage = std::string("(usage: ") + c.usage + ")";
    // A missing value and a malformed one are worded differently; only the second quotes the
    // value.
    EXPECT_EQ(e.message, c.value == nullptr ? std::string(c.option) + " needs a value " + usage
                                            : std::string(c.option) + ": '" + c.value + "' is malformed " + usage);
  }
  // There is no reset inside the loop, so these counts cover all the cases together. A tap refused
  // for its release must not leave its press behind either.
  EXPECT_EQ(script_event_count(), 0);
  EXPECT_EQ(script_autotap_count(), 0);
}

// Unknown keys and times, and files the run cannot write, are refused with
// their own words; nothing is scheduled for them.
TEST_F(ScriptOptionsTest, UnknownNamesAndUnwritableFilesAreRefused) {
  // The process id keeps test processes that run at the same time out of each other's folder;
  // remove_all clears what an earlier process with the same id may have left.
  const fs::path dir = fs::temp_directory_path() / ("trx-script-files-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A plain file with two uses: as a parent folder it makes a path impossible to create, and later
  // it is an existing target that may be overwritten.
  write_file(dir / "file", "");
  const std::string missing = (dir / "none" / "a.png").string(), folder = dir.string(),
                    under_file = (dir / "file" / "a.png").string();
  const std::string keys = "(up, down, left, right, a/confirm, b, x, l, r, start, back)";
  struct Case {
    const char* option;
    std::string value;
    int exit_code;
    std::string message;
  };
  // Exit code 2 stands for a wrong option text, 1 for a file that cannot be written. --wav reports
  // the system's own error words, while the picture options explain the path themselves. "map5:1"
  // starts like a tag but has no "+", so it is refused as a time. The pad-a name is unknown here
  // because no host key handler is set.
  const Case cases[] = {
      {"--key", "1:nosuch:2", 2, "--key: unknown key nosuch " + keys},
      {"--key", "1:pad-a:2", 2, "--key: unknown key pad-a " + keys},
      {"--shot", "map5:1:a.png", 2, "--shot: script time map5:1:a.png: use N or tag+N"},
      {"--shot", "abcdefghijklmnopqrstuvwxyz012345+1:a.png", 2,
       "--shot: script time abcdefghijklmnopqrstuvwxyz012345+1:a.png: use N or tag+N"},
      {"--wav", missing, 1, "--wav: cannot write " + missing + " (No such file or directory)"},
      {"--wav", folder, 1, "--wav: cannot write " + folder + " (Is a directory)"},
      {"--shot", "5:" + missing, 1, "--shot: cannot write " + missing + " (no folder " + (dir / "none").string() + ")"},
      {"--shot", "5:" + folder, 1, "--shot: cannot write " + folder + " (it is a folder)"},
      {"--shot", "5:" + under_file, 1,
       "--shot: cannot write " + under_file + " (" + (dir / "file").string() + " is not a folder)"},
      {"--glyph-sheet", "5:" + missing, 1,
       "--glyph-sheet: cannot write " + missing + " (no folder " + (dir / "none").string() + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.value);
    const ScriptOptionError e = refusal(c.option, c.value.c_str());
    EXPECT_EQ(e.exit_code, c.exit_code);
    EXPECT_EQ(e.message, c.message);
  }
  EXPECT_EQ(script_event_count(), 0);
  // A new file in a folder that exists, and an existing file, are writable.
  EXPECT_TRUE(script_option("--shot", ("5:" + (dir / "new.png").string()).c_str()));
  EXPECT_TRUE(script_option("--shot", ("6:" + (dir / "file").string()).c_str()));
  EXPECT_EQ(script_event_count(), 2);

  // With the host's handler installed the unknown-key text names its keys.
  script_key_handler_set(script_key_host);
  // The same bad key is refused as before, but the list of names now includes the host's, so the
  // text depends on the handler set at that moment.
  EXPECT_EQ(refusal("--key", "1:nosuch:2").message,
            "--key: unknown key nosuch (up, down, left, right, a/confirm, b, x, l, r, start, back, or the host's "
            "pad-* names)");
  fs::remove_all(dir);
}

TEST_F(ScriptOptionsTest, LimitsOfTagsAutotapsAndDumps) {
  // 64 tags; the 65th is refused.
  for (int i = 0; i < kScriptMaxTags; ++i) {
    const std::string value = "t" + std::to_string(i) + "+1:a.png";
    ASSERT_TRUE(script_option("--shot", value.c_str()));
  }
  EXPECT_EQ(script_tag_count(), 64);
  EXPECT_EQ(refusal("--shot", "t64+1:a.png").message, "too many script tags (up to 64)");
  // The refused tag must not be left half added.
  EXPECT_EQ(script_tag_count(), 64);
  // A name already in the table is found again before the limit counts, so a full table still
  // takes new events on old tags.
  EXPECT_TRUE(script_option("--shot", "t63+2:b.png"));  // a known one still serves

  // Eight autotaps; the ninth is refused.
  for (int i = 0; i < kScriptMaxAutoTaps; ++i) ASSERT_TRUE(script_option("--autotap", "0:8:1:1:100"));
  // The autotaps are identical on purpose: a duplicate takes a slot of its own and is not merged.
  EXPECT_EQ(refusal("--autotap", "0:8:1:1:100").message, "too many --autotap (up to 8)");
  EXPECT_EQ(script_autotap_count(), kScriptMaxAutoTaps);
  // Eight dumps; the ninth is refused.
  for (int i = 0; i < kScriptMaxDumps; ++i) ASSERT_TRUE(script_option("--gcdump", "5:d.bin"));
  EXPECT_EQ(refusal("--gcdump", "5:d.bin").message, "too many --gcdump (up to 8)");
}

TEST_F(ScriptOptionsTest, EventsBeyondTheLimitAreDroppedSilently) {
  // One press, 16382 moves and one release make 16384 events, which fills the table exactly.
  options({{"--drag", "0:0:0:1:1:16382"}});  // 16,384 events exactly
  EXPECT_EQ(script_event_count(), kScriptMaxEvents);
  // The last slot holds the drag's release, which proves that nothing of the drag was cut off.
  EXPECT_EQ(script_events()[kScriptMaxEvents - 1].value, kTouchRelease);
  // The table is full, yet both options must still be taken: dropping events is not an error,
  // unlike too many tags or autotaps.
  options({{"--shot", "1:late.png"}, {"--drag", "0:0:0:1:1:100000"}});
  EXPECT_EQ(script_event_count(), kScriptMaxEvents);
  // The release comes 4 frames after the last move, at 16386. The dropped drag of 100000 frames
  // must not push the end out.
  EXPECT_EQ(script_end_frame(), 16382 + 4);
}

TEST_F(ScriptOptionsTest, AutotapsAndTheirEnds) {
  options({{"--autotap", "10:8:100:50:40"}, {"--autotap", "go+2:9:1:2:stop#2"}});
  ASSERT_EQ(script_autotap_count(), 2);
  const AutoTap& a = script_autotaps()[0];
  EXPECT_EQ(a.start, 10);
  EXPECT_EQ(a.period, 8);
  EXPECT_EQ(a.end, 40);
  EXPECT_EQ(a.start_tag, -1);
  EXPECT_EQ(a.end_tag, -1);
  EXPECT_EQ(a.x, 100.0f);
  EXPECT_EQ(a.y, 50.0f);
  const AutoTap& b = script_autotaps()[1];
  // With a start tag the number is a distance from the tag's firing, so 2 is kept as given and is
  // not a loop frame.
  EXPECT_EQ(b.start, 2);
  EXPECT_EQ(b.start_tag, 0);
  EXPECT_EQ(b.end_tag, 1);
  // An autotap that ends at a tag has no end frame of its own, so it holds the largest int and the
  // frame test cannot stop it.
  EXPECT_EQ(b.end, INT_MAX);
  EXPECT_STREQ(script_tags()[1].name, "stop#2");
}

TEST_F(ScriptOptionsTest, EndFrameOfAScriptWithoutTags) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> options;
    int end;
  };
  // The end is the latest event, or an autotap's end frame plus 4 for its release if that is
  // later. A key at 20 held for 30 ends at 50, past the shot at 40. An autotap up to 10 gives 14,
  // which loses to the shot at 40 but counts when it stands alone. One tag anywhere gives -1, as
  // its firing time is not known beforehand.
  const Case cases[] = {
      {{}, -1},
      {{{"--overlay-test", "2"}}, -1},
      {{{"--tap", "100:320:192"}}, 104},
      {{{"--key", "20:a:30"}, {"--shot", "40:s.png"}}, 50},
      {{{"--autotap", "0:8:1:1:200"}, {"--shot", "40:s.png"}}, 204},
      {{{"--autotap", "0:8:1:1:10"}, {"--shot", "40:s.png"}}, 40},
      {{{"--autotap", "0:8:1:1:10"}}, 14},
      {{{"--tap", "100:320:192"}, {"--shot", "map3+1:s.png"}}, -1},  // a tag: no end
      {{{"--tap", "100:320:192"}, {"--keys-until", "name"}}, -1},
  };
  for (const Case& c : cases) {
    reset_all();
    for (const auto& [option, value] : c.options) ASSERT_TRUE(script_option(option, value));
    EXPECT_EQ(script_end_frame(), c.end) << testing::PrintToString(c.options);
  }
}

// ---- Timing without a game ----------------------------------------------------------

TEST_F(ScriptOptionsTest, TagWithANumberFiresOnThatReportAndTimesItsEvents) {
  // map5#2 is named first and so is tag 0; plain map5 is tag 1.
  options({{"--key", "map5#2+3:a:2"}, {"--key", "map5+1:b:1"}});
  EXPECT_EQ(steps(0, 9), "");
  // The log shows guest_frame_count, still 0 here, although the events are timed in loop frames.
  // The report follows loop frame 9, so fired becomes 10 and key b goes down at 10 - 1 + 1 = 10.
  EXPECT_EQ(report("map5"), "script: tag map5 at frame 0\n");  // the first load (loop frame 9)
  EXPECT_EQ(steps(10, 19), "script: key b down at frame 10\nscript: key b up at frame 11\n");
  guest_frame_count = 19;
  // A report that no tag names logs nothing and must not count towards map5#2.
  EXPECT_EQ(report("map6"), "");
  EXPECT_EQ(report("map5"), "script: tag map5#2 at frame 19\n");  // the second load (loop frame 19)
  EXPECT_EQ(script_tags()[0].fired, 20);
  // fired_game is the game frame count plus one. It equals fired here only because the count was
  // set to 19 to match the last loop frame.
  EXPECT_EQ(script_tags()[0].fired_game, 20);
  EXPECT_EQ(report("map5"), "");  // tags fire once
  // fired value - 1 + 3
  EXPECT_EQ(steps(20, 30), "script: key a down at frame 22\nscript: key a up at frame 24\n");
}

TEST_F(ScriptOptionsTest, ReportedNamesBeyondSixtyFourCountAsFirstReports) {
  options({{"--shot", "late#2+1:x.png"}, {"--shot", "late+1:y.png"}});
  // Fills the table that counts reports per name with 64 other names, which leaves no room for
  // "late".
  for (int i = 0; i < kScriptMaxTags; ++i) report(("n" + std::to_string(i)).c_str());
  EXPECT_EQ(report("late"), "script: tag late at frame 0\n");
  EXPECT_EQ(report("late"), "") << "not counted: never its second report";
  // late#2 is tag 0 and waits for a second report. An uncounted name looks like a first report
  // each time, so the tag stays at 0, not fired.
  EXPECT_EQ(script_tags()[0].fired, 0);
}

TEST_F(ScriptOptionsTest, KeysUntilDropsOlderKeyEventsOnceItFires) {
  options({{"--keys-until", "gate"},
           {"--key", "30:b:2"},
           {"--key", "60:a:2"},
           {"--key", "later+1:x:1"},
           {"--key", "gate+1:y:100"}});
  EXPECT_NE(steps(0, 48).find("script: key b up at frame 32\n"), std::string::npos);
  script_step(49);
  // The last step was 49, so the gate's base is frame 49 and its key y, at gate+1, goes down at
  // 50.
  EXPECT_EQ(report("gate"), "script: tag gate at frame 0\n");  // fired value 50
  script_key_press("l", 1);                                    // held by the script source
  std::string log = steps(50, 53);
  EXPECT_EQ(log, "script: key y down at frame 50\n");
  script_step(54);
  // This tag fires after the gate, so key x is not an older event and must still play in full.
  report("later");  // fired value 55
  log = steps(55, 70);
  // Key a was due at 60, but that frame logs the drop and no press.
  EXPECT_EQ(log,
            "script: key x down at frame 55\n"
            "script: key x up at frame 56\n"
            "script: --keys-until gate fired, older key events dropped, frame 60\n");
  // Entry 2 of held belongs to the script's key source. Key y's own release would come at frame
  // 150 and l has none scheduled, so without this release both would stay down.
  EXPECT_EQ(input_pad_state().held[2], 0u) << "the script's actions (l and y) were released";
}

// ---- Timing in the frame loop, with the stand-in game -------------------------------------

constexpr uint64_t kMs = 1000000;
// Time in nanoseconds that moves only when the loop sleeps or waits, which makes runs repeatable
// and free of real delays.
uint64_t g_now = 0;
uint64_t fake_now() { return g_now; }
void fake_sleep(uint64_t ns) { g_now += ns; }
// The loop waits in milliseconds, while the clock counts nanoseconds.
void fake_wait(int ms) { g_now += static_cast<uint64_t>(ms) * kMs; }
constexpr HostClock kFakeClock{fake_now, fake_sleep, fake_wait};

class ScriptLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_all();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    host_loop_reset_for_tests();
    g_now = 10000 * kMs;
    host_clock_set(&kFakeClock);
    g_host.W = 640;
    g_host.H = 384;
    // The next frame is due at once, so the first pass has nothing to wait for.
    g_host.deadline_ns = g_now;
    menu_reset_for_tests();
    settings_dir_ = fs::temp_directory_path() / ("trx-script-settings-" + std::to_string(getpid()));
    // Points the settings at a folder of this process, so that a test neither reads nor changes
    // the user's own file.
    settings_set_path((settings_dir_ / "settings.ini").c_str());
    input_touch_queue_reset_for_tests();
    g_settings = Settings{};
    tweak_reset_for_tests();
    g_fixed_clock.on.store(1);
    gl_frame_discard();
  }
  void TearDown() override {
    // The game ends first, while the loop, menu and settings it runs with are still in place.
    run_.end();
    g_fixed_clock.on.store(0);
    gl_frame_discard();
    host_loop_reset_for_tests();
    menu_reset_for_tests();
    // The settings leave the temporary path before its folder is deleted.
    settings_set_path("");
    fs::remove_all(settings_dir_);
    g_settings = Settings{};
    input_touch_queue_reset_for_tests();
    reset_all();
    // The event queue is emptied while the SDL subsystem still runs, so that no event waits for
    // the next test.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }

  bool start_game() { return run_.start("trx-script", g_host.W, g_host.H); }

  // Returns when the loop stops by itself, so a test sets g_host.end_frame before the call.
  std::string run_loop() {
    testing::internal::CaptureStderr();
    host_loop_run();
    return testing::internal::GetCapturedStderr();
  }

  StandinRun run_;
  fs::path settings_dir_;
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and from a helper it
// would not leave the test.
#define START_GAME_OR_SKIP() \
  if (!start_game()) GTEST_SKIP() << "built without the AArch64 cross compiler"

TEST_F(ScriptLoopTest, TapAloneEndsTheRunAfterLoopFrame107) {
  START_GAME_OR_SKIP();
  options({{"--tap", "100:320:192"}});
  // The release at 104 plus 3 gives 107 as the last loop frame.
  g_host.end_frame = script_end_frame() + 3;  // as the program entry sets it
  // Starts with one filler entry, so that entry n belongs to render n, which counts from 1.
  std::vector<size_t> touches_at_render(1);
  run_.game->on_render = [&](int) { touches_at_render.push_back(run_.game->touches.size()); };
  const std::string log = run_loop();
  EXPECT_EQ(g_host.l, 107);
  // Loop frames 0 to 107 are 108 frames, with one render in each.
  EXPECT_EQ(run_.game->renders, 108);
  const size_t press = log.find("script: touch(0, 0, 320, 192) at frame 100\n");
  const size_t release = log.find("script: touch(2, 0, 320, 192) at frame 104\n");
  EXPECT_NE(press, std::string::npos) << log;
  EXPECT_NE(release, std::string::npos) << log;
  // Each in its loop frame, before the game's frame (render l + 1).
  ASSERT_EQ(touches_at_render.size(), 109u);
  // Render 101 belongs to loop frame 100. The touch is missing at render 100 and there at 101, so
  // it was given in its own loop frame, before the game drew.
  EXPECT_EQ(touches_at_render[100], 0u);
  EXPECT_EQ(touches_at_render[101], 1u);
  EXPECT_EQ(touches_at_render[104], 1u);
  EXPECT_EQ(touches_at_render[105], 2u);
  ASSERT_EQ(run_.game->touches.size(), 2u);
  EXPECT_EQ(run_.game->touches[0].action, 0);
  EXPECT_EQ(run_.game->touches[0].x, 320.0f);
  EXPECT_EQ(run_.game->touches[0].y, 192.0f);
  EXPECT_EQ(run_.game->touches[1].action, 2);
  EXPECT_EQ(padui_model().touched, 1) << "the tap reached the pad UI as touch input";
}

// A tag fires during a game frame that follows menu frames: its event,
// timed in loop frames, still runs.
TEST_F(ScriptLoopTest, TaggedEventAfterAMenuFrameStillRuns) {
  START_GAME_OR_SKIP();
  options({{"--key", "door+1:a:1"}, {"--key", "door+3:b:1"}});
  run_.game->on_render = [](int render) {
    // Called directly and not through report(), because the test's own stderr capture is open
    // while the loop runs.
    if (render == 4) script_tag_report("door");
  };
  testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) host_loop_pass();  // game frames 0, 1
  menu_open();
  for (int i = 0; i < 3; ++i) host_loop_pass();  // menu frames 2, 3, 4
  menu_close();
  for (int i = 0; i < 6; ++i) host_loop_pass();  // game frames 5 .. 10; the tag fires in loop frame 6
  const std::string log = testing::internal::GetCapturedStderr();
  // Two passes before the menu and six after it. The three menu frames count as loop frames but
  // not as game frames, which pulls the two counts apart.
  EXPECT_EQ(guest_frame_count, 8);
  EXPECT_NE(log.find("script: tag door at frame 3\n"), std::string::npos) << log;  // the game frame count
  // Renders 1 and 2 are loop frames 0 and 1, renders 3 and 4 are loop frames 5 and 6. The tag
  // fires in loop frame 6, so fired is 7 and key a comes at 7 - 1 + 1 = 7. Counted from game frame
  // 3 it would be due at 4, a loop frame already past.
  EXPECT_EQ(script_tags()[0].fired, 7);
  EXPECT_NE(log.find("script: key a down at frame 7\n"), std::string::npos) << log;
  EXPECT_NE(log.find("script: key b down at frame 9\n"), std::string::npos) << log;
}

TEST_F(ScriptLoopTest, AutotapPeriodEndAndEndTag) {
  START_GAME_OR_SKIP();
  options({{"--autotap", "10:8:100:50:26"}});
  // The touches each loop frame gave the game.
  auto run = [&](int first, int last) {
    std::vector<std::pair<int, int>> got;  // (l, action)
    for (int l = first; l <= last; ++l) {
      // The size before the step marks where this frame's touches begin, so they can be paired
      // with the loop frame.
      const size_t before = run_.game->touches.size();
      script_step(l);
      for (size_t i = before; i < run_.game->touches.size(); ++i) got.emplace_back(l, run_.game->touches[i].action);
    }
    return got;
  };
  // Presses where t mod 8 is 0 up to the end frame, releases where it is 4.
  EXPECT_EQ(run(0, 60), (std::vector<std::pair<int, int>>{{10, 0}, {14, 2}, {18, 0}, {22, 2}, {26, 0}, {30, 2}}));
  EXPECT_EQ(run_.game->touches[0].x, 100.0f);
  EXPECT_EQ(run_.game->touches[0].y, 50.0f);

  // Relative to a start tag (from its fired value - 1), up to an end tag.
  reset_all();
  run_.game->touches.clear();
  options({{"--autotap", "go+2:8:5:6:stop"}});
  EXPECT_TRUE(run(0, 20).empty());
  report("go");  // fired value 21: base 20, presses from loop frame 22
  EXPECT_EQ(run(21, 39), (std::vector<std::pair<int, int>>{{22, 0}, {26, 2}, {30, 0}, {34, 2}, {38, 0}}));
  report("stop");
  // The press at 38 is followed by its release at 42 although the end tag has fired. The next
  // press, due at 46, no longer comes.
  EXPECT_EQ(run(40, 60), (std::vector<std::pair<int, int>>{{42, 2}})) << "the held tap is still released";
}

// ---- Game events on a synthetic image -------------------------------------------------------

constexpr uint64_t kVariable = 0x4f0000;  // holds the GameClass instance
// These are offsets from the start of the image, the form image_.read and image_.write take;
// guest_read and guest_write take absolute addresses.
constexpr uint64_t kInstance = 0x500000;  // the instance, inside the image
constexpr uint64_t kField = 0x350d0, kBattle = 0x44d80, kFighters = 0x44f28;
constexpr uint64_t kSceneField = 0x175f8, kScenarioField = 0x43534, kAutoChain = 0x4bbc0;
constexpr uint64_t kSystemDataField = 64448;  // of the field

// One call from the script into a game function, identified by the function's image offset, with
// the eight argument registers as they were on entry.
struct GameCall {
  uint64_t offset;
  uint64_t x[8];
  uint64_t stack;  // the word at sp, and how far below the caller's sp it is
  uint64_t sp;
};
std::vector<GameCall>* g_calls = nullptr;

// One copy per game function: the offset is a template argument, so each copy knows which function
// it stands for. It writes no register.
template <uint64_t kOffset>
void record_call(GuestContext* ctx, uint64_t) {
  // Reads the word at sp for every call, also those without stack arguments, so sp must point at
  // readable memory.
  GameCall c{kOffset, {}, guest_read<uint64_t>(ctx->sp), ctx->sp};
  for (int i = 0; i < 8; ++i) c.x[i] = ctx->x[i];
  g_calls->push_back(c);
}

// Runs game events without a game: a synthetic image holds the object's memory and the functions
// the script calls are replaced by recorders, so a test can check arguments and written bytes.
class ScriptGameTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_all();
    g_calls = &calls_;
    const GuestDispatchMaps maps{kMap, sizeof kMap / sizeof kMap[0], nullptr, 0};
    guest_set_dispatch_maps(&maps);
    // The object is reached in two steps, from a pointer slot to a variable and from there to the
    // instance. Either may be null, which the NothingWithoutTheGameObject test relies on.
    image_.write<uint64_t>(kGameClassPointer, image_.addr(kVariable));
    image_.write<uint64_t>(kVariable, image_.addr(kInstance));
    set_system_data(true);
    // Scene 3 is outside a battle; battle tests switch to 4.
    set_scene(3);
    ctx_->sp -= 256;  // a caller's frame above, so that the stand-ins can read at sp
  }
  void TearDown() override {
    guest_set_dispatch_maps(nullptr);
    g_calls = nullptr;
    reset_all();
  }

  void set_scene(int32_t scene) { image_.write<int32_t>(kInstance + kSceneField, scene); }
  // The field's system data word: the boot has loaded the field's data.
  void set_system_data(bool loaded) {
    // A null word means that the data is not loaded yet, and map changes wait for it.
    image_.write<uint64_t>(kInstance + kField + kSystemDataField, loaded ? image_.addr(0x4e8000) : 0);
  }
  // The absolute address, which is what the game functions receive as their object after the field
  // or battle offset is added.
  uint64_t game() const { return image_.addr(kInstance); }
  std::string run(int l) {
    testing::internal::CaptureStderr();
    script_step(l);
    return testing::internal::GetCapturedStderr();
  }

  // A game function has to be listed here, with its image offset, for its calls to be recorded.
  static constexpr GuestFunctionEntry kMap[] = {
      {0x382418, record_call<0x382418>}, {0x39c920, record_call<0x39c920>}, {0x3aba3c, record_call<0x3aba3c>},
      {0x3afde4, record_call<0x3afde4>}, {0x3b19d0, record_call<0x3b19d0>}, {0x3b1a84, record_call<0x3b1a84>},
      {0x3be0d0, record_call<0x3be0d0>}, {0x3cc284, record_call<0x3cc284>}, {0x3cc524, record_call<0x3cc524>},
  };
  SyntheticImage image_;
  // script_step takes no context, so this one is made the current one; its registers and sp are
  // what the recorders see.
  ScopedGuestContext ctx_{ScopedGuestContext::kCurrent};
  std::vector<GameCall> calls_;
};

TEST_F(ScriptGameTest, SceneAndFieldCallsWithTheirArguments) {
  options({{"--field-mode", "1:0x20001"},
           {"--name-entry", "2:3"},
           {"--battle", "3:77"},
           {"--map", "4:21:5:6:2"},
           {"--map", "5:22:7:8:1:9"},
           {"--flag", "6:2:30:5"},
           {"--var", "7:1:40:-6"}});
  const uint64_t field = game() + kField, battle = game() + kBattle;
  struct Want {
    int l;
    // Only the leading registers listed are compared; those after them may hold anything.
    std::vector<std::pair<uint64_t, std::vector<uint64_t>>> calls;  // offset, x0..
    const char* log;
  };
  // Name entry makes one call for the member and then sets mode 0x30003; a battle makes three
  // calls and then sets mode 0x40000. A map change with a scenario goes to another function than
  // one without. Flag value 5 is logged as 5 but passed as 1. Variable value -6 arrives as
  // 0xfffffffa, its 32 bits with the upper half of the register zero.
  const Want wants[] = {
      {1, {{0x3b1a84, {field, 0x20001}}}, "script: FieldClass::SetNextMode(0x20001) at frame 1\n"},
      {2,
       {{0x3be0d0, {field, 60, 20, 3, 0}}, {0x3b1a84, {field, 0x30003}}},
       "script: FieldClass::SetNextMode(0x30003) at frame 2\n"},
      {3,
       {{0x39c920, {battle}}, {0x382418, {battle}}, {0x3aba3c, {battle, 77}}, {0x3b1a84, {field, 0x40000}}},
       "script: battle formation 77 (FieldClass::SetNextMode(0x40000)) at frame 3\n"},
      {4,
       {{0x3afde4, {field, 0, 21, 0xffffffff, 5, 6, 2, 0}}},
       "script: SetMapChange(map 21, 5, 6, dir 2) at frame 4\n"},
      {5,
       {{0x3b19d0, {field, 22, 0xffffffff, 7, 8, 1}}},
       "script: scenario 9, SetMapChangeLoad(map 22, 7, 8, dir 1) at frame 5\n"},
      {6, {{0x3cc284, {field, 2, 30, 1}}}, "script: flag[2][30] = 5 at frame 6\n"},
      {7, {{0x3cc524, {field, 1, 40, 0xfffffffa}}}, "script: var[1][40] = -6 at frame 7\n"},
  };
  // Garbage where the ninth argument of SetMapChange goes.
  const uint64_t sp = ctx_->sp;
  // With ones in memory, the zero read later can only come from the script writing the argument.
  for (uint64_t a = sp - 64; a < sp; a += 8) guest_write<uint64_t>(a, ~0ull);
  for (const Want& w : wants) {
    SCOPED_TRACE(w.l);
    calls_.clear();
    EXPECT_EQ(run(w.l), w.log);
    ASSERT_EQ(calls_.size(), w.calls.size());
    for (size_t i = 0; i < calls_.size(); ++i) {
      EXPECT_EQ(calls_[i].offset, w.calls[i].first) << i;
      for (size_t k = 0; k < w.calls[i].second.size(); ++k)
        EXPECT_EQ(calls_[i].x[k], w.calls[i].second[k]) << i << " x" << k;
    }
    EXPECT_EQ(ctx_->sp, sp) << "sp is back";
    if (w.l == 5) {
      EXPECT_EQ(image_.read<int32_t>(kInstance + kScenarioField), 9) << "stored before the load";
    }
  }
  // SetMapChange's last argument, false, on the guest stack 16 bytes down.
  calls_.clear();
  reset_all();
  options({{"--map", "9:21"}});
  run(9);
  ASSERT_EQ(calls_.size(), 1u);
  // The argument needs one byte, but sp moves down by 16, since AArch64 wants it 16-byte aligned.
  EXPECT_EQ(calls_[0].sp, sp - 16);
  // The argument is a bool, so only its low byte counts.
  EXPECT_EQ(calls_[0].stack & 0xff, 0u);
}

// A map change before the boot has loaded the field's data waits (one log
// line) and runs at the first frame the data is there, with its own
// arguments; a later one runs at its frame.
TEST_F(ScriptGameTest, AMapChangeWaitsForTheFieldsData) {
  set_system_data(false);
  options({{"--map", "2:21:5:6:2"}, {"--map", "9:22"}});
  // The event stays pending instead of being lost, and the waiting is logged once, not in every
  // frame.
  EXPECT_EQ(run(2), "script: map change of frame 2 waits for the field's data\n");
  EXPECT_EQ(run(3), "");
  EXPECT_TRUE(calls_.empty()) << "the field is not started without its data";
  set_system_data(true);
  // The log names the frame in which the call happens, 4, not the frame 2 it was scheduled for.
  EXPECT_EQ(run(4), "script: SetMapChange(map 21, 5, 6, dir 2) at frame 4\n");
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].x[2], 21u);
  EXPECT_EQ(calls_[0].x[4], 5u);
  EXPECT_EQ(run(5), "") << "once";
  // Without a position and direction in the option, the call gets zeros.
  EXPECT_EQ(run(9), "script: SetMapChange(map 22, 0, 0, dir 0) at frame 9\n");
  EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(ScriptGameTest, FieldPokes) {
  // A page that cannot be read, for the indirect target.
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  const uint64_t target = image_.addr(0x4e0000);
  // The field offset 0x7fffffff is not added to the field: the poke goes through the pointer
  // stored at this place in the image.
  image_.write<uint64_t>(0x45cb58, target);
  options({{"--fpoke", "1:0x40:1:0x1ff"},
           {"--fpoke", "2:0x44:4:-2"},
           {"--fpoke", "3:0x7fffffff:4:77"},
           {"--fpoke", "5:0x7fffffff:4:78"}});
  // A known pattern shows how many bytes a poke changes. Value 0x1ff with size 1 stores 0xff in
  // the lowest byte and leaves 0xaaaaaa above it.
  image_.write<uint32_t>(kInstance + kField + 0x40, 0xaaaaaaaa);
  EXPECT_EQ(run(1), "script: field+0x40 (1) = 511 at frame 1\n");
  EXPECT_EQ(image_.read<uint32_t>(kInstance + kField + 0x40), 0xaaaaaaffu) << "one byte";
  EXPECT_EQ(run(2), "script: field+0x44 (4) = -2 at frame 2\n");
  EXPECT_EQ(image_.read<int32_t>(kInstance + kField + 0x44), -2);
  EXPECT_EQ(run(3), "script: field+0x7fffffff (4) = 77 at frame 3\n");
  EXPECT_EQ(guest_read<int32_t>(target), 77);
  image_.write<uint64_t>(0x45cb58, reinterpret_cast<uint64_t>(page));
  // The target is checked before the write, so a bad pointer costs a log line and not the whole
  // run.
  EXPECT_EQ(run(5), "script: fpoke at frame 5: field+0x7fffffff cannot be read, skipped\n");
  munmap(page, 4096);
}

TEST_F(ScriptGameTest, BattleWinOverTheThirteenFighters) {
  // The auto flag's record chain.
  const uint64_t r1 = image_.addr(0x4d0000), r2 = image_.addr(0x4d1000), flag = image_.addr(0x4d2000);
  // Three pointers lead to the flag: from the instance to r1, at r1 + 176 to r2, and at r2 + 8 to
  // the record whose byte 18 is the auto flag.
  image_.write<uint64_t>(kInstance + kAutoChain, r1);
  image_.write<uint64_t>(0x4d0000 + 176, r2);
  image_.write<uint64_t>(0x4d1000 + 8, flag);
  // Fighter records are 2112 bytes apart, counted from the instance.
  auto fighter = [&](int i) { return kInstance + kFighters + 2112ull * static_cast<uint64_t>(i); };
  // In use with a non-zero word at 20: fighters 4, 7 and 12; 5 in use only, 6 only the word.
  for (int i : {4, 7, 12, 5}) image_.write<uint8_t>(fighter(i), 1);
  for (int i : {4, 7, 12, 6}) image_.write<uint32_t>(fighter(i) + 20, 0x10);
  for (int i = 0; i < 13; ++i) image_.write<int32_t>(fighter(i) + 48, 500);
  // A bit set beforehand shows that the K.O. bit 0x40 is added to the status and does not replace
  // it: 0x01 becomes 0x41.
  image_.write<uint8_t>(fighter(7) + 180, 0x01);

  options({{"--btl-win", "1"}, {"--btl-win", "2:0"}, {"--btl-win", "3:1"}});
  // The event is used up outside a battle and not kept for later: frame 2 logs only its own.
  EXPECT_EQ(run(1), "") << "only in battle";
  set_scene(4);
  EXPECT_EQ(run(2), "script: btl-win (status K.O.), 3 enemy slots at frame 2\n");
  for (int i = 0; i < 13; ++i) {
    const bool changed = i == 4 || i == 7 || i == 12;
    EXPECT_EQ(image_.read<uint8_t>(fighter(i) + 180) & 0x40, changed ? 0x40 : 0) << i;
  }
  EXPECT_EQ(image_.read<uint8_t>(fighter(7) + 180), 0x41);
  EXPECT_EQ(guest_read<uint8_t>(flag + 18), 0) << "K.O. leaves the auto flag";
  // Mode 1 sets the word at 48 to 1 and turns on the auto flag; mode 0, also used when no mode is
  // given, sets the status bit.
  EXPECT_EQ(run(3), "script: btl-win (HP 1 + Auto), 3 enemy slots at frame 3\n");
  for (int i = 0; i < 13; ++i) {
    const bool changed = i == 4 || i == 7 || i == 12;
    EXPECT_EQ(image_.read<int32_t>(fighter(i) + 48), changed ? 1 : 500) << i;
  }
  EXPECT_EQ(guest_read<uint8_t>(flag + 18), 1);
}

TEST_F(ScriptGameTest, BattlePokesAndPeeks) {
  options({{"--bpoke", "1:0x10:4:7"},
           {"--bpoke", "2:0x10:1:0x1ff"},
           {"--bpoke", "3:0x14:2:0x12345"},
           {"--bpeek", "4:0x10"},
           {"--bpoke", "5:0x18:4:-1"}});
  // Unlike --btl-win, a battle poke outside a battle says so in the log; memory stays untouched.
  EXPECT_EQ(run(1), "script: bpoke at frame 1: not in a battle\n");
  EXPECT_EQ(image_.read<uint32_t>(kInstance + kBattle + 0x10), 0u);
  set_scene(4);
  image_.write<uint32_t>(kInstance + kBattle + 0x10, 0xaabbccdd);
  // The log shows the value as given, 0x1ff, while the size of 1 stores only 0xff.
  EXPECT_EQ(run(2), "script: battle+0x10 (1) = 0x1ff at frame 2\n");
  EXPECT_EQ(image_.read<uint32_t>(kInstance + kBattle + 0x10), 0xaabbccffu);
  image_.write<uint32_t>(kInstance + kBattle + 0x14, 0xaabbccdd);
  EXPECT_EQ(run(3), "script: battle+0x14 (2) = 0x12345 at frame 3\n");
  // Two bytes of 0x12345 are 0x2345, so 0xaabbccdd becomes 0xaabb2345.
  EXPECT_EQ(image_.read<uint32_t>(kInstance + kBattle + 0x14), 0xaabb2345u);
  // A peek shares the poke's event type with size 0: it logs four bytes and changes nothing.
  EXPECT_EQ(run(4), "script: battle+0x10 = 0xaabbccff at frame 4\n");
  EXPECT_EQ(run(5), "script: battle+0x18 (4) = 0xffffffff at frame 5\n");
  EXPECT_EQ(image_.read<int32_t>(kInstance + kBattle + 0x18), -1);
}

TEST_F(ScriptGameTest, NothingWithoutTheGameObject) {
  // The slot still points at the variable, but no object exists yet. The events must then do
  // nothing and log nothing, not even the line about being outside a battle.
  image_.write<uint64_t>(kVariable, 0);
  options({{"--field-mode", "1:1"},
           {"--name-entry", "1:1"},
           {"--battle", "1:1"},
           {"--map", "1:1"},
           {"--flag", "1:1:1:1"},
           {"--fpoke", "1:0:4:1"},
           {"--btl-win", "1"},
           {"--bpoke", "1:0:4:1"}});
  EXPECT_EQ(run(1), "");
  EXPECT_TRUE(calls_.empty());
  // Nor while the pointer variable is null.
  image_.write<uint64_t>(kGameClassPointer, 0);
  EXPECT_EQ(run(1), "");
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ScriptGameTest, BackKey) {
  java_set_back_assigned(true);
  options({{"--back", "3"}});
  run(2);
  // Taking the key bits also clears them, so the second take can only see what frame 3 added. Bit
  // 2 is the back key's.
  EXPECT_EQ(java_take_key_bits() & 2, 0u);
  EXPECT_EQ(run(3), "[java] back key\n");
  EXPECT_EQ(java_take_key_bits() & 2, 2u);
}

// ---- GameClass dumps -------------------------------------------------------------------------

TEST_F(ScriptGameTest, DumpWritesHalfAMegabyteWithUnreadablePagesAsZeros) {
  // An instance (not page-aligned: 100 bytes into its block) whose last
  // 64 KiB and 100 bytes cannot be read.
  const size_t size = 0x80000, block_size = size + 4096;
  uint8_t* block =
      static_cast<uint8_t*>(mmap(nullptr, block_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(block, MAP_FAILED);
  // Off the page start by 100, so the dump has to deal with a first page that is only partly its
  // own. The extra 4096 bytes of the block hold the 100 bytes that spill over.
  uint8_t* instance = block + 100;
  for (size_t i = 0; i < block_size - 100; ++i) instance[i] = static_cast<uint8_t>(i * 13 + 1);
  // mprotect needs a page-aligned start, so the range is measured from the block and not from the
  // instance.
  ASSERT_EQ(mprotect(block + size - 0x10000, 0x10000 + 4096, PROT_NONE), 0);
  image_.write<uint64_t>(kVariable, reinterpret_cast<uint64_t>(instance));

  const fs::path dir = fs::temp_directory_path() / ("trx-gcdump-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "gc.bin").string(), tagged = (dir / "tagged.bin").string();
  // Unlike --shot, --gcdump takes a path in a folder that does not exist; the failure shows when
  // the dump is written.
  const std::string bad = (dir / "missing" / "x.bin").string();
  // The path strings die when this call returns, so the script has to keep copies of them.
  options({{"--gcdump", ("3:" + file).c_str()},
           {"--gcdump", ("4:" + bad).c_str()},
           {"--gcdump", ("go+2:" + tagged).c_str()}});
  auto overlays = [] {
    testing::internal::CaptureStderr();
    script_overlays();
    return testing::internal::GetCapturedStderr();
  };
  guest_frame_count = 3;
  // The dump for game frame 3 waits until the count reaches 4, when that frame is complete.
  EXPECT_EQ(overlays(), "");
  guest_frame_count = 4;
  // The log gives the object's address relative to the image. The subtraction is unsigned, so an
  // object below the image wraps round, and the expected text is computed in the same way.
  const unsigned long long distance = reinterpret_cast<uint64_t>(instance) - image_.base();
  char line[256];
  std::snprintf(line, sizeof line, "--gcdump frame 3: GameClass %#llx -> %s\n", distance, file.c_str());
  EXPECT_EQ(overlays(), line);
  EXPECT_EQ(overlays(), "") << "written once";
  const std::string data = read_file(file);
  ASSERT_EQ(data.size(), size);
  // 0x80000 - 0x10000 - 100 is 458652 bytes; the file keeps its full size, with zeros for the
  // rest.
  const size_t readable = size - 0x10000 - 100;
  EXPECT_EQ(std::memcmp(data.data(), instance, readable), 0);
  EXPECT_EQ(data.find_first_not_of('\0', readable), std::string::npos) << "the unreadable pages as zeros";
  guest_frame_count = 5;
  std::snprintf(line, sizeof line, "--gcdump frame 4: GameClass %#llx -> FAILED\n", distance);
  EXPECT_EQ(overlays(), line);
  // Tagged: from the game frame after the tag fired.
  guest_frame_count = 10;
  // Dumps count in game frames, where keys and touches count in loop frames.
  report("go");  // in game frame 10: written after game frame 10 + 2
  guest_frame_count = 12;
  EXPECT_EQ(overlays(), "");
  guest_frame_count = 13;
  // The log repeats the number from the option, 2, and not the game frame 12 it worked out to.
  EXPECT_NE(overlays().find("--gcdump frame 2: GameClass"), std::string::npos);
  EXPECT_EQ(fs::file_size(tagged), size);
  fs::remove_all(dir);
  munmap(block, block_size);
}

// ---- Test overlays ----------------------------------------------------------------------------

class ScriptOverlayTest : public GlHarness {
 protected:
  void SetUp() override {
    // The GL harness is set up first and taken down last, so the script's state is reset while the
    // harness is in place.
    GlHarness::SetUp();
    reset_all();
    use_fake_gpu();
  }
  void TearDown() override {
    reset_all();
    GlHarness::TearDown();
  }
  // The pixels of overlay image n of the frame.
  const std::vector<uint8_t>* overlay(uint32_t n) const {
    const TextureRecord* rec = texture_find(gl_overlay_texture_name(n));
    // Null when the texture is unknown or has no pixels on the fake GPU. The pixels stay the GPU's
    // own.
    if (rec == nullptr || gpu_.texture_of(*rec) == nullptr) return nullptr;
    return &gpu_.texture_of(*rec)->texels;
  }
};

TEST_F(ScriptOverlayTest, TestSquares) {
  ASSERT_TRUE(script_option("--overlay-test", "10"));
  script_overlays();
  ASSERT_EQ(gl_overlay_counter(), 10u);
  ASSERT_EQ(gl_frame.draws.size(), 10u);
  for (uint32_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const std::vector<uint8_t>* px = overlay(i);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(px->size(), 40u * 40 * 4);
    auto at = [&](int x, int y) {
      return std::vector<uint8_t>(px->begin() + (y * 40 + x) * 4, px->begin() + (y * 40 + x) * 4 + 4);
    };
    const std::vector<uint8_t> white{255, 255, 255, 255};
    // The border is one pixel wide: 0 and 39 are white, while 1 and 38 already have the inside
    // colour.
    EXPECT_EQ(at(0, 0), white);
    EXPECT_EQ(at(39, 20), white);
    EXPECT_EQ(at(20, 39), white);
    // Modulo 256: square 6 has red 270 - 256, square 9 green 255 - 270 + 256.
    const std::vector<uint8_t> inside{static_cast<uint8_t>((40 * i + 30) % 256),
                                      static_cast<uint8_t>((255 - 30 * static_cast<int>(i) + 256) % 256),
                                      static_cast<uint8_t>(128 + i), 255};
    EXPECT_EQ(at(1, 1), inside);
    EXPECT_EQ(at(38, 38), inside);
    // At (60 i + 20, 20) in drawable pixels (640 x 384).
    const FrameVertex& v = gl_frame.vertices[gl_frame.draws[i].first];
    // Drawable pixels are turned into GL's range of -1 to 1, with y upside down. Square 0 starts
    // at x = 2 * 20 / 640 - 1 = -0.9375.
    EXPECT_FLOAT_EQ(v.pos[0], 2.0f * static_cast<float>(60 * i + 20) / 640 - 1);
    EXPECT_FLOAT_EQ(v.pos[1], 1 - 2.0f * 20 / 384);
  }
}

TEST_F(ScriptOverlayTest, GlyphSheetEveryFrameAndItsShot) {
  ASSERT_TRUE(script_option("--glyph-sheet", "2:sheet.png"));
  EXPECT_EQ(script_event_count(), 1);
  // The sheet's picture is an ordinary shot event, so it gives the run its end frame like any
  // other shot.
  EXPECT_EQ(script_end_frame(), 2);
  script_overlays();
  ASSERT_EQ(gl_overlay_counter(), 1u);
  const std::vector<uint8_t>* px = overlay(0);
  ASSERT_NE(px, nullptr);
  ASSERT_EQ(px->size(), 1280u * 720 * 4);
  // The sheet's background colour; any other pixel counts as ink.
  auto grey = [&](int x, int y) {
    const uint8_t* p = px->data() + (static_cast<size_t>(y) * 1280 + x) * 4;
    return p[0] == 0x80 && p[1] == 0x80 && p[2] == 0x80 && p[3] == 0xff;
  };
  EXPECT_TRUE(grey(5, 5));
  EXPECT_TRUE(grey(1275, 715));
  // Each row of 15 glyphs in its band (y = 86 i + 22, 6 less for odd rows;
  // size 24 or 40), the rest of the sheet grey.
  for (int row = 0; row < 8; ++row) {
    SCOPED_TRACE(row);
    // Row 0 covers y 22 to 45 in size 24; row 1 starts at 86 + 22 - 6 = 102 and covers 40 lines.
    const int top = 86 * row + 22 - (row % 2 == 1 ? 6 : 0), size = row % 2 == 1 ? 40 : 24;
    int drawn = 0, stray = 0, columns_with_ink = 0;
    bool in_glyph = false;
    for (int x = 0; x < 1280; ++x) {
      bool ink = false;
      for (int y = top; y < top + size; ++y) ink = ink || !grey(x, y);
      // Counts where a run of inked columns begins. A glyph with a gap inside gives more than one
      // run, so 15 is a lower bound.
      if (ink && !in_glyph) ++columns_with_ink;
      in_glyph = ink;
      drawn += ink ? 1 : 0;
    }
    // Below the band (its edge's smoothing aside) up to the next one: grey.
    const int below_end = row == 7 ? 720 : 86 * (row + 1) + 22 - (row % 2 == 0 ? 6 : 0) - 2;
    // For row 0 this checks y 48 to 99, between its band and that of row 1. Looking at every third
    // column is enough for a sample and keeps the loop short.
    for (int y = top + size + 2; y < below_end; ++y)
      for (int x = 0; x < 1280; x += 3) stray += grey(x, y) ? 0 : 1;
    EXPECT_GE(columns_with_ink, 15);
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(stray, 0);
    EXPECT_TRUE(grey(10, top + size / 2)) << "the row starts at x = 16";
  }
  // Drawn again next frame.
  gl_frame_discard();
  script_overlays();
  EXPECT_EQ(gl_overlay_counter(), 1u);
}

}  // namespace

/*
 * Checks the program's command line and small host interfaces on two levels. The first half calls
 * the functions inside the test process: parse() feeds arguments to host_options_parse, and other
 * tests call the help, menu callback, key name and error box functions directly. The second half
 * starts the built program through ProgramTest::run and judges it by exit code, signal, printed
 * text and the files it leaves. The scripted-run events, the loop state and g_settings live
 * outside the objects a test creates, so tests that fill them put them back before they end.
 */
#include "runtime/entry/host_main.h"

#include <SDL.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "enhance/tweak_rules.h"
#include "host/datadir_saves.h"
#include "host/settings.h"
#include "host/window.h"
#include "runtime/entry/frame_loop.h"
#include "runtime/entry/script_run.h"
#include "support/test_files.h"

// POSIX leaves this declaration to the program. It has to stand outside the unnamed namespace, or
// it would name a different variable from the C library's.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// ---- Options ------------------------------------------------------------------------------------

struct Parsed {
  // Nonzero when the parser itself refuses the line, as it does for a bad language. Other bad
  // values leave 0 here and are reported in o.error and o.error_code.
  int rc;
  HostOptions o;
  std::string err;
  std::vector<std::string> paths;  // o.paths, copied while the arguments live
};

// Takes the list by value because argv needs writable characters. The program name goes in before
// any pointer is collected: an insertion can move the strings, and pointers taken earlier would
// dangle.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "trx");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // The array ends with a null pointer, as argv does in main, and the count passed on leaves it
  // out.
  argv.push_back(nullptr);
  Parsed p;
  // The capture spans just the parser call, so err holds what parsing printed. It must be closed
  // before another capture of stderr begins.
  testing::internal::CaptureStderr();
  p.rc = host_options_parse(static_cast<int>(args.size()), argv.data(), &p.o);
  p.err = testing::internal::GetCapturedStderr();
  // path_count also counts the ignored paths: four paths give 4 while three are stored. The limit
  // keeps the loop inside the array.
  for (int i = 0; i < std::min(p.o.path_count, 3); ++i) p.paths.emplace_back(p.o.paths[i]);
  // These pointers lead into args, which is destroyed on return. Cleared, they cannot be followed
  // by accident; tests read Parsed::paths instead.
  std::fill(std::begin(p.o.paths), std::end(p.o.paths), nullptr);
  return p;
}

// A bad value names the option and the value; the option is not unknown.
TEST(HostOptions, SizeFramesAndVolumeTakeOnlyWhatTheyCanUse) {
  struct Case {
    std::vector<std::string> args;
    bool size_given;
    // w and h are compared only when size_given is set, so the zeros in other rows are fillers.
    // frames is compared in every row, and -1 is its value when no usable count was given.
    int w, h, frames;
    bool volume_given;
    float volume;
    // The empty text marks an accepted line. Any other text is the whole expected message and also
    // makes the test expect error code 2.
    const char* error;
  };
  // The rows fix the edges of number reading. A sign is allowed, but a leading space, a trailing
  // letter or a capital X is refused. 4294967296 is 2 to the power 32, which would turn into 0 if
  // cut to 32 bits, so it must be refused and not read as zero frames. Negative sizes, frame
  // counts and volumes are no errors; they count as not given.
  const Case cases[] = {
      {{}, false, 0, 0, -1, false, 0, ""},
      {{"--size", "800x600"}, true, 800, 600, -1, false, 0, ""},
      {{"--size", "+800x600"}, true, 800, 600, -1, false, 0, ""},
      {{"--size", "0x600"}, false, 0, 0, -1, false, 0, ""},  // keeps the settings' size
      {{"--size", "-5x600"}, false, 0, 0, -1, false, 0, ""},
      {{"--size", "800x"}, false, 0, 0, -1, false, 0, "--size: '800x' is not WxH (two whole numbers)"},
      {{"--size", "800x600px"}, false, 0, 0, -1, false, 0, "--size: '800x600px' is not WxH (two whole numbers)"},
      {{"--size", "80.5x600"}, false, 0, 0, -1, false, 0, "--size: '80.5x600' is not WxH (two whole numbers)"},
      {{"--size", "800X600"}, false, 0, 0, -1, false, 0, "--size: '800X600' is not WxH (two whole numbers)"},
      {{"--size", "99999999999x600"},
       false,
       0,
       0,
       -1,
       false,
       0,
       "--size: '99999999999x600' is not WxH (two whole numbers)"},
      {{"--size"}, false, 0, 0, -1, false, 0, "--size needs a value (usage: --size WxH)"},
      {{"--frames", "40"}, false, 0, 0, 40, false, 0, ""},
      {{"--frames", "0"}, false, 0, 0, 0, false, 0, ""},
      {{"--frames", "-3"}, false, 0, 0, -1, false, 0, ""},
      {{"--frames", "4x"}, false, 0, 0, -1, false, 0, "--frames: '4x' is not a whole number"},
      {{"--frames", "abc"}, false, 0, 0, -1, false, 0, "--frames: 'abc' is not a whole number"},
      {{"--frames", " 5"}, false, 0, 0, -1, false, 0, "--frames: ' 5' is not a whole number"},
      {{"--frames", "4294967296"}, false, 0, 0, -1, false, 0, "--frames: '4294967296' is not a whole number"},
      {{"--volume", "0.5"}, false, 0, 0, -1, true, 0.5f, ""},
      {{"--volume", "2"}, false, 0, 0, -1, true, 2.0f, ""},
      {{"--volume", "0"}, false, 0, 0, -1, true, 0.0f, ""},
      {{"--volume", "-0.1"}, false, 0, 0, -1, false, 0, ""},  // negative: the setting's volume
      {{"--volume", "nan"}, false, 0, 0, -1, false, 0, "--volume: 'nan' is not a number"},
      {{"--volume", "inf"}, false, 0, 0, -1, false, 0, "--volume: 'inf' is not a number"},
      {{"--volume", "1e40"}, false, 0, 0, -1, false, 0, "--volume: '1e40' is not a number"},  // infinite as a float
      {{"--volume", "loud"}, false, 0, 0, -1, false, 0, "--volume: 'loud' is not a number"},
      {{"--volume", "0.5db"}, false, 0, 0, -1, false, 0, "--volume: '0.5db' is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed p = parse(c.args);
    // A bad value does not stop the parser: the result stays 0 and the problem waits in error for
    // the caller.
    EXPECT_EQ(p.rc, 0);
    EXPECT_EQ(p.o.size_given, c.size_given);
    if (c.size_given) {
      EXPECT_EQ(p.o.size_w, c.w);
      EXPECT_EQ(p.o.size_h, c.h);
    }
    EXPECT_EQ(p.o.frames, c.frames);
    EXPECT_EQ(p.o.volume_given, c.volume_given);
    if (c.volume_given) {
      // An exact comparison works because 0.5, 2 and 0 have exact float forms. A row with 0.1
      // would have to use the same float literal conversion to match.
      EXPECT_EQ(p.o.volume, c.volume);
    }
    EXPECT_EQ(p.o.error, c.error);
    EXPECT_EQ(p.o.error_code, *c.error != '\0' ? 2 : 0);
    EXPECT_EQ(p.o.unknown, "");
    EXPECT_EQ(p.o.path_count, 0);
  }
}

TEST(HostOptions, Languages) {
  struct Case {
    const char* value;
    int code;  // -1: the usage line and exit code 2
  };
  // Names match in any mix of case, but only in full: "zh" without its script is refused. A plain
  // number is taken even where no name in the message stands for it, such as 12, while a negative
  // or broken one is not.
  const Case cases[] = {{"ja", 0},      {"EN", 1},  {"fr", 2},  {"ES", 5},  {"zh-Hans", 6},
                        {"ZH-HANT", 7}, {"ko", 8},  {"0", 0},   {"12", 12}, {"+3", 3},
                        {"-1", -1},     {"de", -1}, {"zh", -1}, {"", -1},   {"1.5", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const Parsed p = parse({"--lang", c.value, "--mute"});
    // Unlike the other options, a bad language ends parsing with 2 and prints its message at once,
    // so it is looked for in the captured text and not in o.error.
    if (c.code < 0) {
      EXPECT_EQ(p.rc, 2);
      EXPECT_EQ(p.err, std::string("--lang: '") + c.value +
                           "' is not a language (ja, en, fr, es, zh-Hans, zh-Hant, ko or a number)\n");
      continue;
    }
    EXPECT_EQ(p.rc, 0);
    EXPECT_EQ(p.err, "");
    EXPECT_TRUE(p.o.lang_given);
    EXPECT_EQ(p.o.lang, c.code);
    // --mute follows the language on the command line, so this shows that exactly one argument was
    // taken as the value.
    EXPECT_TRUE(p.o.mute);
  }
  // Without a value "--lang" is a usage error left for later, like the others.
  const Parsed last = parse({"--lang"});
  EXPECT_EQ(last.rc, 0);
  EXPECT_EQ(last.o.error, "--lang needs a value (usage: --lang L)");
  EXPECT_EQ(last.o.unknown, "");
}

TEST(HostOptions, SwitchesPathsAndUnknownOptions) {
  Parsed p = parse({"--mute", "--run-unfocused", "--fixed-clock", "--done-file", "d.txt"});
  EXPECT_TRUE(p.o.mute);
  EXPECT_TRUE(p.o.run_unfocused);
  EXPECT_TRUE(p.o.fixed_clock);
  EXPECT_TRUE(p.o.done_file_given);
  EXPECT_EQ(p.o.done_file, "d.txt");

  // An option's value is the next argument, whatever it is.
  p = parse({"--done-file", "--mute"});
  EXPECT_EQ(p.o.done_file, "--mute");
  EXPECT_FALSE(p.o.mute);

  // The first unknown option is kept; its value is skipped unless it is an option.
  p = parse({"--bogus", "v", "--other", "w", "lib.so"});
  EXPECT_EQ(p.o.unknown, "--bogus");
  EXPECT_EQ(p.o.error, "unknown option --bogus");
  // "v" and "w" were skipped as the values of the two unknown options. Had they been read as
  // paths, the count would be 3.
  ASSERT_EQ(p.o.path_count, 1);
  EXPECT_EQ(p.paths[0], "lib.so");
  p = parse({"--bogus", "--mute"});
  EXPECT_EQ(p.o.unknown, "--bogus");
  EXPECT_TRUE(p.o.mute);
  // So is the first problem of any kind, and a bad value that is an option is read as one.
  p = parse({"--frames", "--mute", "--bogus", "--tap", "1:2", "lib.so"});
  EXPECT_EQ(p.o.error, "--frames: '--mute' is not a whole number");
  EXPECT_EQ(p.o.error_code, 2);
  EXPECT_TRUE(p.o.mute);
  // The unknown option has its own field. It is recorded even though error already holds the
  // earlier --frames problem.
  EXPECT_EQ(p.o.unknown, "--bogus");
  EXPECT_EQ(p.o.path_count, 1);
  p = parse({"--tap", "1:2", "lib.so"});
  EXPECT_EQ(p.o.error, "--tap: '1:2' is malformed (usage: --tap N:x:y)");
  // The malformed "1:2" is still used up as the value of --tap, so lib.so is the only path.
  EXPECT_EQ(p.o.path_count, 1);
  p = parse({"--help", "--version"});
  EXPECT_TRUE(p.o.help);
  EXPECT_TRUE(p.o.version);
  EXPECT_EQ(p.o.error, "");
  // The scripted-run options take their values.
  p = parse({"--shot", "10:a.png", "--tap", "3:4:5", "lib.so"});
  EXPECT_EQ(p.o.unknown, "");
  ASSERT_EQ(p.o.path_count, 1);
  EXPECT_EQ(p.paths[0], "lib.so");
  // Two options yield three events, so this counts the events queued and not the options given.
  EXPECT_EQ(script_event_count(), 3);
  EXPECT_EQ(script_end_frame(), 10);
  // Parsing stores scripted events outside HostOptions. Without the reset they would still be
  // there for later tests.
  script_run_reset_for_tests();

  // Positional paths: the first three count, more are ignored.
  p = parse({"lib.so", "--frames", "3", "main.obb", "raw", "more"});
  EXPECT_EQ(p.o.path_count, 4);
  EXPECT_EQ(p.paths, (std::vector<std::string>{"lib.so", "main.obb", "raw"}));
  EXPECT_EQ(p.o.frames, 3);
  p = parse({"-x"});  // one dash: a path
  EXPECT_EQ(p.o.path_count, 1);
}

// The help has a line for every option, and every option it names is one the
// command line takes.
TEST(HostOptions, HelpListsEveryOption) {
  // Reads the option names back out of the printed help, compares them with a fixed list, then
  // parses each one. A new option therefore needs its help line and an entry in the list at the
  // same position.
  testing::internal::CaptureStdout();
  host_help_print();
  const std::string help = testing::internal::GetCapturedStdout();
  std::vector<std::string> listed;
  size_t at = 0;
  while (at < help.size()) {
    const size_t end = help.find('\n', at);
    // On a last line without a newline, end is npos and the length becomes huge; substr cuts it at
    // the end of the text.
    const std::string line = help.substr(at, end - at);
    at = end == std::string::npos ? help.size() : end + 1;
    if (line.rfind("  --", 0) != 0) continue;
    // Drops the two-space indent and keeps the text up to the next space, so "  --size WxH" gives
    // "--size".
    const std::string usage = line.substr(2, line.find(' ', 2) - 2);
    for (size_t from = 0; from < usage.size();) {
      // One help line may name several options joined by slashes. With "--ab/--cd" the search from
      // 2 finds the slash at 4, "--ab" is stored, and from becomes 5; the next search finds none,
      // so the rest, "--cd", is stored and the loop ends.
      const size_t slash = usage.find('/', from + 2);
      listed.push_back(usage.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
      from = slash == std::string::npos ? usage.size() : slash + 1;
    }
  }
  const std::vector<std::string> every = {
      "--size",        "--frames",       "--volume",      "--lang",      "--mute",       "--run-unfocused",
      "--fixed-clock", "--done-file",    "--help",        "--version",   "--shot",       "--tap",
      "--drag",        "--key",          "--back",        "--goto",      "--field-mode", "--name-entry",
      "--battle",      "--map",          "--flag",        "--var",       "--fpoke",      "--bpoke",
      "--bpeek",       "--btl-win",      "--resize",      "--autotap",   "--gcdump",     "--force-back",
      "--force-rand",  "--overlay-test", "--glyph-sheet", "--pad-style", "--save",       "--keys-until",
      "--wav"};
  // The vectors are compared element by element, so the order of the help lines counts as well as
  // their names.
  EXPECT_EQ(listed, every);
  for (const std::string& option : listed) {
    SCOPED_TRACE(option);
    // Each option stands alone here. One that needs a value reports that in error, but unknown
    // must stay empty.
    const Parsed p = parse({option});
    EXPECT_EQ(p.o.unknown, "");
  }
  script_run_reset_for_tests();
  // These modes are searched for as text because the scan above collects only lines that begin
  // with two spaces and two dashes.
  for (const char* mode : {"trx --rl-import FOLDER [FOLDER-113]", "trx --v113 ", "trx --v113-headless "})
    EXPECT_NE(help.find(mode), std::string::npos) << mode;
  EXPECT_NE(
      help.find("--lang L                           language: ja, en, fr, es, zh-Hans, zh-Hant, ko or a number\n"),
      std::string::npos);
}

// ---- The menu's callbacks and the small interfaces ----------------------------------------------------

TEST(HostMain, MenuCallbacksOfNormalAndDeveloperRuns) {
  // The argument chooses the kind of run: false for a normal one, true for a developer run.
  const MenuCallbacks normal = host_menu_callbacks(false);
  EXPECT_EQ(normal.window_mode, window_apply_mode);
  EXPECT_EQ(normal.vsync, window_apply_vsync);
  EXPECT_NE(normal.volume, nullptr);
  EXPECT_NE(normal.quit, nullptr);
  EXPECT_EQ(normal.display_modes, window_display_modes);
  EXPECT_EQ(normal.flags, 0);
  EXPECT_EQ(normal.playing_version, 0);
  EXPECT_NE(normal.version_switch, nullptr);
  EXPECT_NE(normal.versions_ready, nullptr);
  EXPECT_NE(normal.game_import, nullptr);
  EXPECT_NE(normal.version_removal, nullptr);
  EXPECT_EQ(normal.save_import, datadir_save_import_pick);
  EXPECT_EQ(normal.save_export, datadir_save_export_pick);
  EXPECT_EQ(normal.cheat, tweak_cheat);
  // 0 is also the playing_version checked above, so this asks to remove the version in use.
  EXPECT_EQ(normal.version_removal(0), -1);  // the version being played stays

  const MenuCallbacks developer = host_menu_callbacks(true);
  EXPECT_EQ(developer.window_mode, window_apply_mode);
  EXPECT_EQ(developer.quit, normal.quit);
  // A developer run leaves the version, import and save transfer slots null, so code that uses the
  // table has to test them before calling.
  EXPECT_EQ(developer.version_switch, nullptr);
  EXPECT_EQ(developer.versions_ready, nullptr);
  EXPECT_EQ(developer.game_import, nullptr);
  EXPECT_EQ(developer.version_removal, nullptr);
  EXPECT_EQ(developer.save_import, nullptr);
  EXPECT_EQ(developer.save_export, nullptr);

  // Quit sets the loop's flag; the volume slot ends the "--volume" override.
  host_loop_reset_for_tests();
  developer.quit();
  EXPECT_TRUE(g_host.quit);
  // Clears the quit flag that was just set, which would otherwise stay in the shared loop state
  // for later tests.
  host_loop_reset_for_tests();
  // The setting is global, so it is saved and put back at the end. The checks in between are
  // EXPECT and not ASSERT, so a failing one does not skip the restore.
  const int volume = g_settings.volume;
  g_settings.volume = 40;
  developer.volume();
  // The setting is a percentage and the host volume a fraction: 40 becomes 0.4.
  EXPECT_FLOAT_EQ(host_volume(), 0.4f);
  EXPECT_FALSE(host_volume_override());
  g_settings.volume = volume;
}

TEST(HostMain, ScancodeNamesAreSdls) {
  EXPECT_STREQ(scancode_name(SDL_SCANCODE_F1), "F1");
  EXPECT_STREQ(scancode_name(SDL_SCANCODE_RETURN), "Return");
  // Both ends are tested: -1 lies below the range and SDL_NUM_SCANCODES is one past the last code.
  // Each gives an empty string and not null.
  EXPECT_STREQ(scancode_name(-1), "");
  EXPECT_STREQ(scancode_name(SDL_NUM_SCANCODES), "");
  EXPECT_EQ(scancode_from_name("F1"), SDL_SCANCODE_F1);
  EXPECT_EQ(scancode_from_name("Left Shift"), SDL_SCANCODE_LSHIFT);
  // 0 is SDL_SCANCODE_UNKNOWN, the answer for an unknown name and for a null one alike.
  EXPECT_EQ(scancode_from_name("no such key"), 0);
  EXPECT_EQ(scancode_from_name(nullptr), 0);
}

TEST(HostMain, ErrorBoxStaysSilentWithDialogsOff) {
  // This changes the test process itself and stays set. Programs started by run() are not
  // affected, since it drops inherited TRX names and sets its own.
  setenv("TRX_NO_DIALOGS", "1", 1);
  testing::internal::CaptureStderr();
  error_box_show("Tessera Realms", "text");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---- The real program ----------------------------------------------------------------------------------

struct ProgramRun {
  // Stays -1 unless the program ended by exiting; if a signal ended it, signal holds the number
  // instead. After a failed start both keep these defaults.
  int exit_code = -1;
  int signal = 0;
  std::string out, err;
};

// Gives each test a folder of its own that serves as the program's working directory, so relative
// paths in the arguments and files the program creates stay inside it.
class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep test processes running at the same time out
    // of each other's folders.
    root_ = fs::temp_directory_path() / ("trx-main-" + std::to_string(getpid()) + "-" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    // An interrupted run may have left a folder under the same name, as process ids are reused.
    // Its files would spoil the checks for files that must not exist.
    fs::remove_all(root_);
    // Only data is created. trx-data is left out on purpose of the checks: if it exists later, the
    // program made it.
    fs::create_directories(root_ / "data");
  }
  void TearDown() override { fs::remove_all(root_); }

  // trx in the test's folder with an empty data folder, no dialogs and SDL's
  // dummy drivers; none of our variables leak in; the variables `unset` are
  // removed last.
  // changes: a name alone is removed from the environment, NAME=value set.
  ProgramRun run(const std::vector<std::string>& args, const std::vector<std::string>& changes = {}) {
    // Keyed by name, so a later assignment replaces an earlier one and no variable reaches the
    // program twice.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      const size_t eq = entry.find('=');
      // Names beginning with TRX or SDL_ are dropped. Others, DISPLAY among them, pass through, so
      // a test that needs them gone must list them in changes.
      if (eq == std::string::npos || entry.rfind("TRX", 0) == 0 || entry.rfind("SDL_", 0) == 0) continue;
      env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    env["TRX_DATA_DIR"] = (root_ / "data").string();
    env["TRX_NO_DIALOGS"] = "1";
    env["SDL_VIDEODRIVER"] = "dummy";
    env["SDL_AUDIODRIVER"] = "dummy";
    // Applied after the defaults so that they can override them. "DISPLAY=:9999" sets the
    // variable, "DISPLAY" alone removes it. The split is at the first equals sign, so a value may
    // contain more of them.
    for (const std::string& change : changes) {
      const size_t eq = change.find('=');
      if (eq == std::string::npos)
        env.erase(change);
      else
        env[change.substr(0, eq)] = change.substr(eq + 1);
    }
    std::vector<std::string> env_text;
    for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
    // Pointers are taken only once env_text is complete, because a growing vector moves its
    // strings. The same order is kept for argv_text below.
    std::vector<char*> envp;
    for (std::string& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text{TRX_PROGRAM};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argv_text) argv.push_back(s.data());
    argv.push_back(nullptr);

    const fs::path out = root_ / "out.txt", err = root_ / "err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The directory changes in the child only; the test process keeps its own. The program is
    // started after the change, so a relative TRX_PROGRAM would be looked up in the test's folder.
    posix_spawn_file_actions_addchdir_np(&actions, root_.c_str());
    // Output goes to files and not pipes: nobody reads while the program runs, and a full pipe
    // would block it until the deadline.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun r;
    if (rc != 0) {
      // posix_spawn returns the error number and does not report through errno, hence strerror of
      // rc.
      ADD_FAILURE() << "cannot start trx: " << std::strerror(rc);
      return r;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // With WNOHANG waitpid returns 0 while the program still runs, so the loop polls every 5 ms
    // and can give up after 60 s.
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        // Waits again after the kill to collect the process and its status, so the result then
        // shows SIGKILL in signal and -1 in exit_code.
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "trx did not end within 60 s";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    // Read only after the program has ended, when both files are complete.
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
  }

  fs::path root_;
};

// Without a newline find gives npos and the whole text is returned; empty text stays empty.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// Command lines through the real program: the exit code and the first line
// it prints, never a signal; a refused command line starts nothing.
TEST_F(ProgramTest, CommandLinesEndWithTheirCodeAndFirstLine) {
  // The usage line shows the name the program was started with, which run() sets to TRX_PROGRAM.
  const std::string usage = std::string("usage: ") + TRX_PROGRAM +
                            " <libgamecore.so> <main.obb> <res/raw dir> [--size WxH] [--frames N] [--volume V] "
                            "[--mute] [--run-unfocused] [--shot N:file.png] [--tap N:x:y] "
                            "[--drag N:x0:y0:x1:y1:len[:hold]] [--wav out.wav]";
  const std::string help = "trx 0.1.4: Tessera Realms (Android version 1.2.0) from your own game files";
  struct Case {
    std::vector<std::string> args;
    bool developer;  // after the three paths of a developer run
    int exit_code;
    std::string out, err;  // the first lines
  };
  // Code 2 marks a command line that cannot be used, code 1 an output file that cannot be written.
  // The paths in the latter rows are relative to the test's folder: "none" does not exist there,
  // and "data" is the folder made by SetUp.
  const Case cases[] = {
      {{"--help"}, false, 0, help, ""},
      {{"--mute", "--help"}, true, 0, help, ""},
      {{"--version"}, false, 0, "trx 0.1.4", ""},
      {{"lib.so"}, false, 2, "", usage},
      {{"lib.so", "main.obb", "--mute"}, false, 2, "", usage},
      {{"--lang", "de"},
       false,
       2,
       "",
       "--lang: 'de' is not a language (ja, en, fr, es, zh-Hans, zh-Hant, ko or a number)"},
      {{"--bogus", "1"}, true, 2, "", "unknown option --bogus"},
      {{"--frobnicate"}, false, 2, "", "unknown option --frobnicate"},  // a normal run that plays 1.2.0
      {{"--frames", "abc"}, false, 2, "", "--frames: 'abc' is not a whole number"},
      {{"--frames", "ten"}, true, 2, "", "--frames: 'ten' is not a whole number"},
      {{"--size", "640x480x2"}, true, 2, "", "--size: '640x480x2' is not WxH (two whole numbers)"},
      {{"--volume", "loud"}, true, 2, "", "--volume: 'loud' is not a number"},
      {{"--frames"}, true, 2, "", "--frames needs a value (usage: --frames N)"},
      {{"--frames", "x", "--tap", "5:1"}, true, 2, "", "--frames: 'x' is not a whole number"},
      {{"--shot", "10"}, true, 2, "", "--shot: '10' is malformed (usage: --shot N:file.png)"},
      {{"--tap", "5:1"}, true, 2, "", "--tap: '5:1' is malformed (usage: --tap N:x:y)"},
      {{"--key", "5:nokey:1"},
       true,
       2,
       "",
       "--key: unknown key nokey (up, down, left, right, a/confirm, b, x, l, r, start, back, or the host's pad-* "
       "names)"},
      {{"--wav", "none/out.wav"}, true, 1, "", "--wav: cannot write none/out.wav (No such file or directory)"},
      {{"--shot", "5:none/a.png"}, true, 1, "", "--shot: cannot write none/a.png (no folder none)"},
      {{"--shot", "5:data"}, true, 1, "", "--shot: cannot write data (it is a folder)"},
      {{"--rl-import", "a", "b", "c"},
       false,
       2,
       "",
       "--rl-import: 3 folders given, at most two: --rl-import FOLDER [FOLDER-113]"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The paths go in front, so the options under test come after a complete developer command
    // line.
    if (c.developer) args.insert(args.begin(), {"lib.so", "main.obb", "raw"});
    SCOPED_TRACE(testing::PrintToString(args));
    const ProgramRun r = run(args);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(first_line(r.out), c.out);
    EXPECT_EQ(first_line(r.err), c.err);
    // A developer run keeps its settings under trx-data and a normal one under data. With neither
    // present, the program ended before it reached its settings.
    EXPECT_FALSE(fs::exists(root_ / "trx-data"));
    EXPECT_FALSE(fs::exists(root_ / "data" / "settings.ini"));
  }
}

TEST_F(ProgramTest, EmptyDataFolderShowsTheFirstRunAndEndsWithCodeOne) {
  const ProgramRun r = run({});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("datadir: " + (root_ / "data").string() + "; 1.2.0 not imported"), std::string::npos) << r.err;
  // With dialogs off the program writes the dialog's text to stderr, which lets the test read it.
  EXPECT_NE(r.err.find("dialog (TRX_NO_DIALOGS): Tessera Realms (recomp): This program runs Tessera Realms natively "
                       "on your PC. It does not include the game: it needs your own copy."),
            std::string::npos)
      << r.err;
  // With nobody to press a button, the dialog is answered with Quit, and that leads to exit code
  // 1.
  EXPECT_NE(r.err.find("-> Quit\n"), std::string::npos) << r.err;
  // Nothing was set up for a game that does not run.
  EXPECT_FALSE(fs::exists(root_ / "data" / "settings.ini"));
  EXPECT_FALSE(fs::exists(root_ / "trx-data"));
}

TEST_F(ProgramTest, DeveloperRunThatCannotDrawEndsWithCodeOne) {
  // The dummy video driver has no surface for the renderer.
  const ProgramRun r = run({"lib.so", "main.obb", "raw", "--frames", "3"});
  // None of the three paths exists in the test's folder, yet the expected message is about the
  // video driver.
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("unsupported SDL video driver dummy\n"), std::string::npos) << r.err;
  // The settings were read (and written, being new) before the window opened.
  EXPECT_TRUE(fs::exists(root_ / "trx-data" / "settings.ini"));
}

// Without a display a run says so and names the import that needs none,
// before SDL, the first-run dialog or the settings; that import still runs.
TEST_F(ProgramTest, WithoutADisplayTheRunSaysSoAndEndsWithCodeOne) {
  // SDL_VIDEODRIVER has to go too: run() sets it to the dummy driver, which needs no display.
  const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  const std::string said =
      "no display found (DISPLAY and WAYLAND_DISPLAY are not set): the game needs an X11 or Wayland display.\n"
      "To import the game files without one: trx --rl-import FOLDER [FOLDER-113]\n";
  // The empty list is a normal run, the other a developer run; both must give the same answer.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"lib.so", "main.obb", "raw", "--frames", "3"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const ProgramRun r = run(args, no_display);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // Compares all of stderr, so any message printed before this one would fail the test.
    EXPECT_EQ(r.err, said);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(root_ / "data" / "settings.ini"));
    EXPECT_FALSE(fs::exists(root_ / "trx-data"));
  }
  // A display named but not there.
  const ProgramRun absent =
      run({"lib.so", "main.obb", "raw", "--frames", "3"}, {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "DISPLAY=:9999"});
  EXPECT_EQ(absent.signal, 0);
  EXPECT_EQ(absent.exit_code, 1) << absent.err;
  // Only a part is compared here, so other text may stand around the message.
  EXPECT_THAT(absent.err,
              testing::HasSubstr(
                  "no display found (DISPLAY=:9999 cannot be opened): the game needs an X11 or Wayland display.\n"
                  "To import the game files without one: trx --rl-import FOLDER [FOLDER-113]\n"));
  EXPECT_FALSE(fs::exists(root_ / "trx-data"));
  // A usage error is still one.
  EXPECT_EQ(run({"lib.so"}, no_display).exit_code, 2);
  // Without a folder the import fails with its own result on stdout, not with the display message,
  // which shows that it got past the display check.
  const ProgramRun import = run({"--rl-import"}, no_display);
  EXPECT_EQ(import.exit_code, 1) << import.err;
  EXPECT_EQ(import.out, "wrong-input game No folder was given.\n");
}

TEST_F(ProgramTest, CommandLineImportWithoutAFolder) {
  const ProgramRun r = run({"--rl-import"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  // The same code and line as in the run without a display: the display makes no difference to
  // this import.
  EXPECT_EQ(r.out, "wrong-input game No folder was given.\n");
}

}  // namespace

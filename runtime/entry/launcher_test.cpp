/*
 * Tests the 1.1.3 launcher in two ways. LauncherProgramTest starts copies of the real program with
 * a prepared environment and a fake engine beside them; the fake writes what it received to a
 * record file, which the tests read back as keys and values. The LauncherTest and LauncherDataTest
 * cases call the launcher's functions inside the test process, where no engine can be loaded, and
 * check decisions, log lines and the environment left behind. DataFolder lays out imported
 * versions for both, and fresh_folder gives each test its own place on disk.
 */
#include "runtime/entry/launcher.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/datadir.h"
#include "support/test_files.h"

// POSIX leaves this declaration to the program; run() copies the inherited variables from it.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kObbName = "main.113.com.orvane.android_googleplay.tsl_gp.obb";
// The first-run dialog's line under TRX_NO_DIALOGS, answered with Quit.
constexpr const char* kFirstRunQuit = "dialog (TRX_NO_DIALOGS): Tessera Realms (recomp): This program runs";

// A data folder with versions imported as the import leaves them: the
// import line in config.txt and the engine library and data file in place.
class DataFolder {
 public:
  // Creates the folder but no config.txt, so a DataFolder without a call to import stands for
  // nothing imported.
  explicit DataFolder(fs::path root) : root_(std::move(root)) { fs::create_directories(root_); }
  const fs::path& path() const { return root_; }

  // Version 0 is 1.2.0 and 1 is 1.1.3, the same numbers that launcher_game_version returns.
  // Importing both takes two calls, each adding its line to config.txt.
  void import(int version) {
    fs::path game = root_ / (version == 0 ? "v120/game" : "v113/game");
    fs::path lib = game / (version == 0 ? "lib/arm64-v8a" : "lib/armeabi");
    fs::create_directories(lib);
    fs::create_directories(game / "assets");
    fs::create_directories(game / "raw");
    // Plain text is enough here, as these tests need the files to be found and their paths passed
    // on, not a working game.
    write_file(lib / "libgamecore.so", "not a real library");
    write_file(game / "assets" / (version == 0 ? "main.obb" : kObbName), "not a real data file");
    lines_.push_back(version == 0 ? "import=trx-1.2.0" : "import=trx-1.1.3");
    write_config();
  }
  // Appends a line and replaces none, so call it at most once for each DataFolder.
  void set_last_version(const char* name) {
    lines_.push_back(std::string("last_version=") + name);
    write_config();
  }
  // Reads the file and not lines_, so it also shows what the program under test has written.
  std::string config() const { return read_file(root_ / "config.txt"); }

 private:
  // Rewrites the whole file from lines_, so anything the program added to it since the last call
  // is lost. Set the folder up before the run, not between runs whose entries matter.
  void write_config() {
    std::string text;
    for (const std::string& line : lines_) text += line + "\n";
    write_file(root_ / "config.txt", text);
  }
  fs::path root_;
  std::vector<std::string> lines_;
};

// The process id and test name keep tests running at the same time apart. What an earlier process
// with the same id left behind is removed first.
fs::path fresh_folder(const char* kind) {
  fs::path p = fs::temp_directory_path() / ("trx-" + std::string(kind) + "-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// ---- Copies of the real program run as a user would run them ------------------------

struct RunResult {
  int exit_code = -1;  // -1 when killed
  // The signal that ended the program, or 0 when it exited by itself.
  int signal = 0;
  std::string out, err;
};

// Under root_ lie data, the data folder; bin, the programs with their engine; and the record and
// output files. Each run truncates the output files, so their text is copied into the RunResult
// before run() returns.
class LauncherProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fresh_folder("launcher");
    data_.emplace(root_ / "data");
    bin_ = root_ / "bin";
    fs::create_directories(bin_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // A copy of trx under `name` in `folder`, with the fake engine beside it
  // (variant "complete", "no_import" or "no_optional"; null for none).
  fs::path install(const std::string& name, const char* variant, const fs::path& folder) {
    fs::create_directories(folder);
    fs::path program = folder / name;
    // create_hard_link fails on an existing name, so a program installed earlier goes first. This
    // takes away one name of the file and leaves TRX_PROGRAM in place.
    fs::remove(program);
    std::error_code ec;
    // A link avoids copying the program but works only within one file system; the copy covers a
    // temporary folder that lies on another.
    fs::create_hard_link(TRX_PROGRAM, program, ec);
    if (ec) fs::copy_file(TRX_PROGRAM, program);
    if (variant != nullptr)
      fs::copy_file(fs::path(TRX_FAKE_TRX113_DIR) / variant / "libtrx113.so", folder / "libtrx113.so",
                    fs::copy_options::overwrite_existing);
    return program;
  }
  fs::path install(const std::string& name, const char* variant) { return install(name, variant, bin_); }

  // Runs the program with the test's environment: no TRX variable of ours
  // leaks in; the data folder, the record file and the fake's exit code are
  // set, then `extra` (a null value removes the variable).
  RunResult run(const fs::path& program, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::optional<std::string>>>& extra = {}) {
    // One entry for each name, so the settings below replace inherited values and leave no
    // duplicates.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      size_t eq = entry.find('=');
      // rfind with position 0 is a prefix test: it drops TRX_ and TRX113_ names alike, along with
      // entries that have no "=".
      if (eq == std::string::npos || entry.rfind("TRX", 0) == 0) continue;
      env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    env["TRX_DATA_DIR"] = data_->path().string();
    env["TRX_NO_DIALOGS"] = "1";
    env["TRX_FAKE113_RECORD"] = (root_ / "record.txt").string();
    // 42 tells the fake engine's own result apart from the codes 0, 1 and 2 that the tests expect
    // from the program itself.
    env["TRX_FAKE113_CODE"] = "42";
    // A run that goes on with 1.2.0 starts SDL without a display and ends at
    // the renderer, which the dummy driver cannot serve.
    env["SDL_VIDEODRIVER"] = "dummy";
    env["SDL_AUDIODRIVER"] = "dummy";
    // Applied last, so a test can override or remove even the defaults above.
    // TestMoveToEndsTheProgram takes TRX_DATA_DIR away like this.
    for (const auto& [name, value] : extra) {
      if (value)
        env[name] = *value;
      else
        env.erase(name);
    }
    std::vector<std::string> env_text;
    for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
    // Pointers are taken only when env_text is complete: growing the vector would move its
    // strings, and a short string may keep its characters inside the object itself. The same order
    // holds for argv below.
    std::vector<char*> envp;
    for (std::string& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    // argv[0] is the full path, which the tests compare with what the engine was given.
    std::vector<std::string> argv_text{program.string()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argv_text) argv.push_back(s.data());
    argv.push_back(nullptr);

    // Files take output of whatever length while this process merely waits; a full pipe that
    // nobody reads would block the program.
    fs::path out = root_ / "stdout.txt", err = root_ / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    RunResult result;
    // posix_spawn returns its error number and need not set errno, so rc goes to strerror.
    // exit_code then stays -1.
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(rc);
      return result;
    }
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // With WNOHANG, waitpid gives 0 while the program still runs, so the loop looks again every 5
    // ms until the deadline.
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        // A blocking wait, so that the killed program is reaped and status holds SIGKILL for the
        // lines below.
        waitpid(pid, &status, 0);
        ADD_FAILURE() << program << " did not end within 60 s";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // An exit fills exit_code and a signal fills signal; the other field keeps its default.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = read_file(out);
    result.err = read_file(err);
    return result;
  }

  // True from the moment the fake engine has written its record until record() removes it. A test
  // that checks for no call must therefore have read the record of any earlier run.
  bool recorded() const { return fs::exists(root_ / "record.txt"); }
  // What the fake engine received, key by key; empty when it was not called.
  std::map<std::string, std::string> record() {
    std::map<std::string, std::string> r;
    std::string text = read_file(root_ / "record.txt");
    size_t pos = 0;
    while (pos < text.size()) {
      size_t nl = text.find('\n', pos);
      // Without a final newline nl is npos, and the count is then large enough for substr to take
      // the rest of the text.
      std::string line = text.substr(pos, nl - pos);
      pos = nl == std::string::npos ? text.size() : nl + 1;
      // Splits at the first "=", so a value may hold further ones. A line without "=" is skipped.
      size_t eq = line.find('=');
      if (eq != std::string::npos) r[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // Reading uses the record up, so that the next run in the same test cannot be credited with
    // this one's call.
    fs::remove(root_ / "record.txt");
    return r;
  }
  // The arguments the fake received after argv[0].
  static std::vector<std::string> args_of(std::map<std::string, std::string>& r) {
    // Takes the count from argc, so an argument the fake did not record comes back as an empty
    // string. The map is not const because operator[] adds missing keys.
    std::vector<std::string> args;
    int argc = std::atoi(r["argc"].c_str());
    for (int i = 1; i < argc; ++i) args.push_back(r["argv[" + std::to_string(i) + "]"]);
    return args;
  }

  fs::path root_, bin_;
  std::optional<DataFolder> data_;
};

// The names launcher_run_v113 may set. They are repeated here because the launcher keeps its own
// list in an unnamed namespace; a variable added there must be added here too.
const char* const kLaunchVariables[] = {"TRX113_DATA", "TRX113_JITDIR", "TRX_LAUNCHER", "TRX_SETTINGS",
                                        "TRX_SETTINGS_LAUNCHER"};

// The expected arguments begin after the flag, which shows that launcher_handover erased argv[1]
// and shifted the rest down. Nothing is imported in this test, so a hand-over does not depend on
// the data folder.
TEST_F(LauncherProgramTest, HandOverArgumentIsRemovedAndPicksTheEntry) {
  fs::path trx = install("trx", "complete");
  struct Case {
    const char* flag;
    const char* entry;
  };
  for (const Case& c : {Case{"--v113-headless", "proto"}, Case{"--v113", "main"}}) {
    SCOPED_TRACE(c.flag);
    RunResult run_result = run(trx, {c.flag, "--frames", "3", "x"});
    EXPECT_EQ(run_result.exit_code, 42) << run_result.err;
    auto r = record();
    EXPECT_EQ(r["entry"], c.entry);
    EXPECT_EQ(r["argv[0]"], trx.string());
    EXPECT_EQ(args_of(r), (std::vector<std::string>{"--frames", "3", "x"}));
    // The list handed to the engine still ends in a null pointer after the flag was erased.
    EXPECT_EQ(r["argv[argc]"], "null");
    // A hand-over sets no environment and passes no callbacks.
    for (const char* v : kLaunchVariables) EXPECT_EQ(r[v], "(unset)") << v;
    EXPECT_EQ(r["import"], "none");
    EXPECT_EQ(r["saveio"], "none");
  }
}

// Names are compared with their case, both for the name itself and for ".exe". "TRX113-WIN" and
// "trx113-win.EXE" are therefore ordinary runs even with a complete engine beside them.
TEST_F(LauncherProgramTest, ProgramNameHandsOverWithArgumentsUnchanged) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* entry;  // null: no hand-over
  };
  const Case cases[] = {
      {"trx113-win.exe", {"--a", "b"}, "main"},
      {"trx113-win", {"--v113-headless"}, "main"},  // the name decides; the argument stays
      {"trx113-proto", {"--v113"}, "proto"},
      {"TRX113-WIN", {}, nullptr},
      {"trx113-win.EXE", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each program gets a folder named after it, so the path ends in the name twice and the last
    // part decides.
    fs::path program = install(c.name, "complete", bin_ / c.name);
    RunResult run_result = run(program, c.args);
    if (c.entry == nullptr) {
      // A normal run of trx: nothing is imported, so it goes on with 1.2.0,
      // whose first-run dialog the player (TRX_NO_DIALOGS) quits.
      EXPECT_FALSE(recorded());
      // The code 1 comes from quitting the dialog. The missing "launcher:" text below shows that
      // no load was even tried.
      EXPECT_EQ(run_result.exit_code, 1) << run_result.err;
      EXPECT_THAT(run_result.err, HasSubstr(kFirstRunQuit));
      EXPECT_THAT(run_result.err, Not(HasSubstr("launcher:")));
      continue;
    }
    EXPECT_EQ(run_result.exit_code, 42) << run_result.err;
    auto r = record();
    EXPECT_EQ(r["entry"], c.entry);
    EXPECT_EQ(r["argv[0]"], program.string());
    EXPECT_EQ(args_of(r), c.args);
  }
}

// Follows a launch from the imported folder to the fake engine's record: the argument order, the
// variables and the callbacks that launcher_run_v113 prepares.
TEST_F(LauncherProgramTest, NormalRunWithOnly113ImportedLaunchesIt) {
  data_->import(1);
  fs::path trx = install("trx", "complete");
  const fs::path game = data_->path() / "v113/game";
  struct Case {
    std::vector<std::string> args;
  };
  // No arguments: exactly the program and the three paths. Options, also
  // unknown ones and their values, follow the paths unchanged.
  for (const Case& c : {Case{{}}, Case{{"--size", "640x480", "--frobnicate"}}}) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunResult run_result = run(trx, c.args);
    EXPECT_EQ(run_result.exit_code, 42) << run_result.err;
    EXPECT_THAT(run_result.err, HasSubstr("launcher: playing 1.1.3 from " + (data_->path() / "v113").string() + "\n"));
    auto r = record();
    EXPECT_EQ(r["entry"], "main");
    // The program and three paths make 4; the second case adds three options and gives 7.
    EXPECT_EQ(r["argc"], std::to_string(4 + c.args.size()));
    EXPECT_EQ(r["argv[0]"], trx.string());
    // The engine takes its paths by position: library, data file, then the raw folder. The user's
    // arguments come after them.
    std::vector<std::string> expected{(game / "lib/armeabi/libgamecore.so").string(),
                                      (game / "assets" / kObbName).string(), (game / "raw").string()};
    expected.insert(expected.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(args_of(r), expected);
    EXPECT_EQ(r["argv[argc]"], "null");
    EXPECT_EQ(r["TRX113_DATA"], (data_->path() / "saves").string());
    EXPECT_EQ(r["TRX113_JITDIR"], (data_->path() / "v113").string());
    EXPECT_EQ(r["TRX_LAUNCHER"], "1");
    EXPECT_EQ(r["TRX_SETTINGS"], (data_->path() / "settings.ini").string());
    EXPECT_EQ(r["TRX_SETTINGS_LAUNCHER"], "1");
    // The callbacks mark a launch, in contrast to a hand-over, where both entries read "none".
    EXPECT_EQ(r["import"], "set");
    EXPECT_EQ(r["saveio"], "set");
    // import() wrote no last_version line, so this one comes from the launch itself.
    EXPECT_THAT(data_->config(), HasSubstr("last_version=1.1.3\n"));
  }
}

// The engine's menu exports the save through the program's own function.
TEST_F(LauncherProgramTest, TheEngineIsGivenTheSaveExport) {
  data_->import(1);
  fs::path trx = install("trx", "complete");
  const fs::path place = root_ / "exported.bin";
  // TRX_FAKE113_EXPORT makes the fake call the export function it was given, and TRX_SAVE_PICK
  // names the target file in place of a dialog.
  RunResult run_result = run(trx, {}, {{"TRX_FAKE113_EXPORT", "1"}, {"TRX_SAVE_PICK", place.string()}});
  EXPECT_EQ(run_result.exit_code, 42) << run_result.err;
  // The record joins the function's return value and its message, so -1 with the text means the
  // export was refused for lack of a save.
  EXPECT_EQ(record()["save_export"], "-1 There is no save yet.");

  // 260000 bytes is the length of a save. The repeated byte is enough here, because the exported
  // file is compared with the stored one as a whole.
  const std::string save(260000, '\x03');
  fs::create_directories(data_->path() / "saves/files");
  write_file(data_->path() / "saves/files/save.bin", save);
  run_result = run(trx, {}, {{"TRX_FAKE113_EXPORT", "1"}, {"TRX_SAVE_PICK", place.string()}});
  EXPECT_EQ(run_result.exit_code, 42) << run_result.err;
  EXPECT_EQ(record()["save_export"], "0 Save exported.");
  EXPECT_EQ(read_file(place), save);
}

// TRX_SETTINGS is the one variable a launch respects when the user has set it. TRX113_DATA and
// TRX113_JITDIR are replaced by the data folder's paths in any case, so the user's values for them
// must not show up in the record.
TEST_F(LauncherProgramTest, UsersSettingsFileSurvivesALaunch) {
  data_->import(1);
  fs::path trx = install("trx", "complete");
  RunResult run_result = run(
      trx, {}, {{"TRX_SETTINGS", "/elsewhere/my.ini"}, {"TRX113_DATA", "/user/data"}, {"TRX113_JITDIR", "/user/jit"}});
  EXPECT_EQ(run_result.exit_code, 42) << run_result.err;
  auto r = record();
  EXPECT_EQ(r["TRX_SETTINGS"], "/elsewhere/my.ini");
  // This flag goes with the launcher's own choice of settings file, so it must stay unset when the
  // user has chosen the file.
  EXPECT_EQ(r["TRX_SETTINGS_LAUNCHER"], "(unset)");
  EXPECT_EQ(r["TRX113_DATA"], (data_->path() / "saves").string());
  EXPECT_EQ(r["TRX113_JITDIR"], (data_->path() / "v113").string());
}

// Both versions are ready, so without a setting the last version decides; TRX_GAME_VERSION is
// looked at before it and wins.
TEST_F(LauncherProgramTest, GameVersionSettingPlays120OverTheLastVersion) {
  data_->import(0);
  data_->import(1);
  data_->set_last_version("1.1.3");
  fs::path trx = install("trx", "complete");
  // Without the setting the last version, 1.1.3, is played.
  EXPECT_EQ(run(trx, {}).exit_code, 42);
  // record() also deletes the file, which makes the recorded() check after the next run
  // meaningful.
  EXPECT_EQ(record()["entry"], "main");
  // With it 1.2.0 starts (and stops at the renderer, exit code 1) and is
  // recorded as the last version.
  RunResult plays_120 = run(trx, {}, {{"TRX_GAME_VERSION", "1.2.0"}});
  EXPECT_FALSE(recorded());
  EXPECT_EQ(plays_120.exit_code, 1) << plays_120.err;
  EXPECT_THAT(plays_120.err, HasSubstr("; 1.2.0 ready"));
  EXPECT_THAT(plays_120.err, HasSubstr("unsupported SDL video driver dummy\n"));
  // The last version changes from 1.1.3 to 1.2.0 although the run ends early with code 1.
  EXPECT_THAT(data_->config(), HasSubstr("last_version=1.2.0\n"));
}

// Only 1.1.3 is imported, so a run without arguments would launch the engine. Game paths or
// developer options on the command line must keep the launcher out of it, and the missing
// "launcher:" text shows that it logged nothing.
TEST_F(LauncherProgramTest, DeveloperRunIsNeverLaunched) {
  data_->import(1);
  fs::path trx = install("trx", "complete");
  struct Case {
    std::vector<std::string> args;
    int exit_code;  // 1: the developer run stops at the renderer; 2: usage
  };
  // The first case gives all three paths and gets as far as the renderer. The second gives one
  // path after its option and ends as a usage error.
  for (const Case& c : {Case{{"lib.so", "main.obb", "raw"}, 1}, Case{{"--frames", "3", "lib.so"}, 2}}) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunResult run_result = run(trx, c.args);
    EXPECT_FALSE(recorded());
    EXPECT_EQ(run_result.exit_code, c.exit_code) << run_result.err;
    EXPECT_THAT(run_result.err, Not(HasSubstr("launcher:")));
  }
}

TEST_F(LauncherProgramTest, TestMoveToEndsTheProgram) {
  // The program moves its data folder and ends: 0 when done, 2 when refused.
  data_->import(1);
  fs::path trx = install("trx", "complete");
  const fs::path target = root_ / "moved";
  // TRX_DATA_DIR has to go, since a folder fixed by it cannot be moved, as the second run shows.
  // TRX_DEFAULT_DIR points to the same folder in its place.
  RunResult done = run(trx, {},
                       {{"TRX_DATA_DIR", std::nullopt},
                        {"TRX_DEFAULT_DIR", data_->path().string()},
                        {"TRX_TEST_MOVE_TO", target.string()}});
  EXPECT_EQ(done.exit_code, 0) << done.err;
  EXPECT_THAT(done.err, HasSubstr("datadir: test move: done: " + target.string() + "\n"));
  // 1.1.3 is imported and the engine is complete, yet the move ends the program before a launch.
  EXPECT_FALSE(recorded());
  EXPECT_TRUE(fs::exists(target / "v113" / "game" / "lib" / "armeabi" / "libgamecore.so"));
  // The old folder keeps a note with the new path.
  EXPECT_EQ(read_file(data_->path() / "datafolder.txt"), target.string() + "\n");

  // run() sets TRX_DATA_DIR again for this one, which is the reason for the refusal expected
  // below.
  RunResult refused = run(trx, {}, {{"TRX_TEST_MOVE_TO", (root_ / "elsewhere").string()}});
  EXPECT_EQ(refused.exit_code, 2) << refused.err;
  EXPECT_THAT(refused.err, HasSubstr("datadir: test move: failed: TRX_DATA_DIR is set; it decides the data folder\n"));
  EXPECT_FALSE(recorded());
}

// Covers both ways launcher_load_v113 can fail after finding its folder: no library at all, and a
// library without trx113_set_import. A normal run then goes on with 1.2.0, while a hand-over has
// nothing to go on with and exits with 1.
TEST_F(LauncherProgramTest, MissingOrIncompleteEngineLeaves120ToPlay) {
  data_->import(1);
  struct Case {
    const char* variant;
    std::string lines;  // what the normal run logs
  };
  const std::string library = (bin_ / "libtrx113.so").string();
  // The error number is errno as dlerror leaves it, 2 for a missing file, and the second line is
  // glibc's own message, so this case is tied to glibc's wording.
  const Case cases[] = {
      {nullptr, "launcher: cannot load " + library + " (error 2)\nlauncher: " + library +
                    ": cannot open shared object file: No such file or directory\n"},
      {"no_import", "launcher: " + library + " lacks its entries\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant != nullptr ? c.variant : "no library");
    // install() with a null variant does not delete a library, so one from an earlier round is
    // cleared here.
    fs::remove(bin_ / "libtrx113.so");
    fs::path trx = install("trx", c.variant);
    RunResult normal = run(trx, {});
    EXPECT_FALSE(recorded());
    EXPECT_EQ(normal.exit_code, 1) << normal.err;  // 1.2.0 is not imported: the first run is quit
    EXPECT_THAT(normal.err, HasSubstr(c.lines));
    EXPECT_THAT(normal.err, HasSubstr(kFirstRunQuit));
    EXPECT_THAT(normal.err, Not(HasSubstr("playing")));
    // The version is recorded after a successful load, so the failed launch must leave no such
    // line.
    EXPECT_THAT(data_->config(), Not(HasSubstr("last_version")));

    // Placed in the same folder and so beside the same engine, or beside none.
    fs::path handover = install("trx113-win", c.variant);
    RunResult handed = run(handover, {});
    EXPECT_FALSE(recorded());
    EXPECT_EQ(handed.exit_code, 1);
    // The load logs its own reason first and the hand-over adds its line, with nothing in between.
    EXPECT_THAT(handed.err, HasSubstr(c.lines + "launcher: the 1.1.3 engine is not available\n"));
  }
}

// trx113_proto_main and trx113_set_saveio are not required, so a library without them still loads
// and plays. A launch just skips handing over the save functions.
TEST_F(LauncherProgramTest, OptionalEntriesMayBeMissing) {
  data_->import(1);
  fs::path trx = install("trx", "no_optional");
  RunResult normal = run(trx, {});
  EXPECT_EQ(normal.exit_code, 42) << normal.err;
  auto r = record();
  EXPECT_EQ(r["import"], "set");
  EXPECT_EQ(r["saveio"], "none");
  // The prototype mode needs its own entry.
  RunResult headless = run(trx, {"--v113-headless"});
  EXPECT_FALSE(recorded());
  // The load itself succeeds here; the entry for this mode is null, which launcher_handover
  // reports like a missing engine.
  EXPECT_EQ(headless.exit_code, 1);
  EXPECT_THAT(headless.err, HasSubstr("launcher: the 1.1.3 engine is not available\n"));
  EXPECT_EQ(run(trx, {"--v113"}).exit_code, 42);
  EXPECT_EQ(record()["entry"], "main");
}

// The program's path is read into 1,184 characters; a longer one finds no
// library even with one beside it.
TEST_F(LauncherProgramTest, ProgramPathOfAtMost1184Characters) {
  const std::string name = "trx113-win";
  for (size_t length : {size_t{1184}, size_t{1185}}) {
    SCOPED_TRACE(length);
    fs::path folder = root_ / "long";
    // For 1184 this is 1184 - 10 - 1 = 1173, the last 1 being the "/" before the program's name.
    size_t room = length - name.size() - 1;  // the folder's length
    // Adds folder names of at most 200 characters, since file systems limit the length of a single
    // name, until the path is exactly room long. With need 202, take drops from 200 to 199,
    // because 200 would leave 1. The next round has need 2 and adds one "d" with its "/".
    for (size_t need = room - folder.string().size(); need > 0;) {
      size_t take = std::min<size_t>(need - 1, 200);  // each name costs its "/" too
      if (need - (take + 1) == 1) --take;             // never leave room for a "/" alone
      folder /= std::string(take, 'd');
      need -= take + 1;
    }
    // Guards the arithmetic above: a path one character off would test the wrong side of the
    // limit.
    ASSERT_EQ(folder.string().size(), room);
    fs::path program = install(name, "complete", folder);
    ASSERT_EQ(program.string().size(), length);
    RunResult run_result = run(program, {});
    if (length == 1184) {
      EXPECT_EQ(run_result.exit_code, 42) << run_result.err;
      EXPECT_EQ(record()["entry"], "main");
    } else {
      EXPECT_EQ(run_result.exit_code, 1);
      // The whole output is this one line. Reading the program's path fails before dlopen is
      // reached, so there is no "cannot load" line despite the engine beside the program.
      EXPECT_EQ(run_result.err, "launcher: the 1.1.3 engine is not available\n");
      EXPECT_FALSE(recorded());
    }
    // Both lengths build under the same folder, so it is cleared before the next round.
    fs::remove_all(root_ / "long");
  }
}

// A crash inside the engine is reported by trx's crash log, naming the
// engine's module and the program's frames below it.
TEST_F(LauncherProgramTest, CrashInTheEngineIsReported) {
  fs::path program = install("trx113-win", "complete");
  // Sanitizer builds install signal handlers of their own, which would take the crash before the
  // program's crash log. The switches go last because a later option overrides an earlier one:
  // "a=1" becomes "a=1:handle_segv=0:" and so on.
  auto sanitizer_options = [](const char* name) {
    const char* v = std::getenv(name);
    std::string options = v != nullptr && *v != '\0' ? std::string(v) + ":" : "";
    return options + "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
  };
  RunResult crashed = run(program, {},
                          {{"TRX_WIN_CRASHLOG", "1"},
                           {"TRX_FAKE113_CRASH", "1"},
                           {"ASAN_OPTIONS", sanitizer_options("ASAN_OPTIONS")},
                           {"UBSAN_OPTIONS", sanitizer_options("UBSAN_OPTIONS")}});
  // The crash log reports and then lets the signal end the program, so the caller still sees a
  // crash and not an exit code.
  EXPECT_EQ(crashed.signal, SIGSEGV) << crashed.err;
  // Addresses, offsets and the thread number differ from run to run, so the pattern fixes just the
  // module names and the layout of the lines.
  EXPECT_THAT(crashed.err, ::testing::ContainsRegex("\\[crash\\] exception 0xc0000005 thread [0-9]+ write 0x0\n"
                                                    "\\[crash\\] at libtrx113\\.so\\+0x[0-9a-f]+ \\(pc 0x[0-9a-f]+\\)\n"
                                                    "\\[crash\\]   from trx113-win\\+0x[0-9a-f]+ "));
}

// ---- The launcher's functions in this process --------------------------------------------------
//
// No engine lies beside the test program, so every load fails here.

TEST(LauncherTest, HandOverNamesAndArguments) {
  struct Case {
    std::string argv0;
    std::vector<std::string> args;
    bool hand_over;
  };
  // Far longer than the 63 characters kept of a name, which shows that the folder is dropped
  // before the cut and not after it.
  const std::string long_folder(100000, 'a');
  // Each rejected entry is close to an accepted one. "trx113-win/" leaves an empty name after its
  // slash, "trx113-win.exe.exe" loses just one suffix, and 63 times "x" before the name fills the
  // kept characters, so "trx113-win" is cut away. The flag counts only as the first argument and
  // only when it matches exactly.
  const Case cases[] = {
      {"trx113-win", {}, true},
      {"/usr/games/trx113-win", {}, true},
      {"C:\\Games\\trx113-win.exe", {}, true},
      {"trx113-proto.exe", {"--x"}, true},
      {long_folder + "/trx113-win", {}, true},
      {"TRX113-WIN", {}, false},
      {"trx113-win.EXE", {}, false},
      {"trx113-win.exe.exe", {}, false},
      {"trx113-winx", {}, false},
      {"trx113-win/", {}, false},
      {"", {}, false},
      {long_folder, {}, false},
      {std::string(63, 'x') + "trx113-win", {}, false},
      {"trx", {"--v113"}, true},
      {"trx", {"--v113-headless", "x"}, true},
      {"trx", {"--v113x"}, false},
      {"trx", {"--V113"}, false},
      {"trx", {"x", "--v113"}, false},
      {"trx", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv0.substr(0, 80) + " " + ::testing::PrintToString(c.args));
    std::vector<std::string> text{c.argv0};
    text.insert(text.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // text is complete at this point, so the pointers into its strings stay valid for the call.
    for (std::string& s : text) argv.push_back(s.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    int rc = launcher_handover(static_cast<int>(text.size()), argv.data());
    std::string err = testing::internal::GetCapturedStderr();
    if (c.hand_over) {
      // A recognised hand-over returns 1 here because the engine cannot be loaded. That is enough
      // to tell it from -1, the answer for no hand-over.
      EXPECT_EQ(rc, 1);
      // The reason for the failed load comes first in the log and depends on where the test
      // program lies, so just the end is compared.
      EXPECT_THAT(err, ::testing::EndsWith("launcher: the 1.1.3 engine is not available\n"));
    } else {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(err, "");
    }
  }
  // With argc 0 the function must return before it looks at argv[0], which is null here.
  char* no_args[] = {nullptr};
  EXPECT_EQ(launcher_handover(0, no_args), -1);
}

#if TRX_TEST_HOOKS

// The data folder resolved afresh in a temporary folder for each test.
class LauncherDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fresh_folder("launcher-data");
    data_.emplace(root_ / "data");
    // Values are saved in the order of kTouched, and TearDown pairs them by index. Each variable
    // is unset straight away, so the developer's own settings do not reach the test.
    for (const char* v : kTouched) {
      const char* value = std::getenv(v);
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(v);
    }
    setenv("TRX_DATA_DIR", data_->path().c_str(), 1);
    // The data folder is process-wide state. It is reset once TRX_DATA_DIR is in place, so that
    // the next datadir_init resolves this test's folder.
    datadir_test_reset();
  }
  void TearDown() override {
    datadir_test_reset();
    for (size_t i = 0; i < std::size(kTouched); ++i) {
      if (saved_[i])
        setenv(kTouched[i], saved_[i]->c_str(), 1);
      else
        unsetenv(kTouched[i]);
    }
    fs::remove_all(root_);
  }
  // Every variable that these tests set must be listed here, or its value would carry over into
  // later tests.
  static constexpr const char* kTouched[] = {"TRX_DATA_DIR",     "TRX_DATADIR_ROOT", "TRX_DATADIR_DEFAULT",
                                             "TRX_GAME_VERSION", "TRX113_DATA",      "TRX113_JITDIR",
                                             "TRX_LAUNCHER",     "TRX_SETTINGS",     "TRX_SETTINGS_LAUNCHER"};
  fs::path root_;
  std::optional<DataFolder> data_;
  // One entry for each name in kTouched; an empty optional means the variable was unset.
  std::vector<std::optional<std::string>> saved_;
};

// Walks through launcher_game_version's order: an exact version name in the setting, then the one
// version that is ready, then the last version when both are, and 1.2.0 when nothing decides.
TEST_F(LauncherDataTest, GameVersionFromTheSettingOrTheImportedVersions) {
  struct Case {
    const char* name;
    const char* setting;  // TRX_GAME_VERSION, null unset
    bool has_120, has_113;
    const char* last;  // last_version, null for none
    int expected;
  };
  // A valid setting wins even for a version that is not imported; launcher_run_v113 checks that
  // afterwards. An empty, unknown or padded value such as "1.2.0 " counts as no setting, so the
  // single imported 1.1.3 gives 1. A last version of 1.2.0 does not help when 1.2.0 is not ready.
  const Case cases[] = {
      {"nothing imported", nullptr, false, false, nullptr, 0},
      {"only 1.2.0", nullptr, true, false, nullptr, 0},
      {"only 1.1.3", nullptr, false, true, nullptr, 1},
      {"both, last 1.1.3", nullptr, true, true, "1.1.3", 1},
      {"both, last 1.2.0", nullptr, true, true, "1.2.0", 0},
      {"both, no last version", nullptr, true, true, nullptr, 0},
      {"only 1.1.3, last 1.2.0", nullptr, false, true, "1.2.0", 1},
      {"setting 1.2.0 over only 1.1.3", "1.2.0", false, true, nullptr, 0},
      {"setting 1.1.3 with nothing imported", "1.1.3", false, false, nullptr, 1},
      {"empty setting", "", false, true, nullptr, 1},
      {"unknown setting ignored", "2.0", false, true, nullptr, 1},
      {"setting compared exactly", "1.2.0 ", false, true, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the files on disk, and the new DataFolder starts with an empty list of lines, so no
    // import from the case before is left.
    fs::remove_all(data_->path());
    data_.emplace(root_ / "data");
    if (c.has_120) data_->import(0);
    if (c.has_113) data_->import(1);
    if (c.last != nullptr) data_->set_last_version(c.last);
    if (c.setting != nullptr)
      setenv("TRX_GAME_VERSION", c.setting, 1);
    else
      unsetenv("TRX_GAME_VERSION");
    // Comes after the files and the setting are in place, as datadir_init reads the folder they
    // describe.
    datadir_test_reset();
    ASSERT_EQ(datadir_init(), 0);
    EXPECT_EQ(launcher_game_version(), c.expected);
  }
}

// A launch that cannot load the engine leaves every variable as it was:
// unset ones unset, the user's values (TRX_SETTINGS above all) unchanged.
TEST_F(LauncherDataTest, FailedLoadLeavesTheEnvironmentAsItWas) {
  data_->import(1);
  using Preset = std::vector<std::pair<const char*, const char*>>;
  // The presets cover the paths through SavedEnvironment: everything unset, the user's settings
  // file present so that branch is skipped, values that the launch overwrites, and a user's
  // TRX_SETTINGS_LAUNCHER without a TRX_SETTINGS.
  const Preset presets[] = {
      {},
      {{"TRX_SETTINGS", "/user/settings.ini"}},
      {{"TRX113_DATA", "/user/data"}, {"TRX113_JITDIR", "/user/jit"}, {"TRX_LAUNCHER", "0"}},
      {{"TRX_SETTINGS_LAUNCHER", "user"}},
  };
  for (const Preset& preset : presets) {
    for (const char* v : kLaunchVariables) unsetenv(v);
    for (const auto& [name, value] : preset) setenv(name, value, 1);
    // Holds copies of the values, because setenv and unsetenv may invalidate the pointers that
    // getenv returned.
    std::map<std::string, std::optional<std::string>> before;
    for (const char* v : kLaunchVariables)
      before[v] = std::getenv(v) != nullptr ? std::optional<std::string>(std::getenv(v)) : std::nullopt;

    char arg0[] = "trx";
    char* argv[] = {arg0, nullptr};
    testing::internal::CaptureStderr();
    int rc = launcher_run_v113(1, argv);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, -1);
    // Shows that the launch got as far as loading, after the variables had been set. An earlier
    // return would leave the environment unchanged without testing the restore.
    EXPECT_THAT(err, HasSubstr("launcher: cannot load "));
    for (const char* v : kLaunchVariables) {
      std::optional<std::string> now =
          std::getenv(v) != nullptr ? std::optional<std::string>(std::getenv(v)) : std::nullopt;
      // Comparing optionals also catches a variable that was unset before and is now set to an
      // empty string.
      EXPECT_EQ(now, before[v]) << v;
    }
    EXPECT_THAT(data_->config(), Not(HasSubstr("last_version")));
  }
}

// The setting makes launcher_game_version return 1, and the readiness check then stops the launch
// with -1, the answer on which the caller plays 1.2.0.
TEST_F(LauncherDataTest, ChosenButNotImportedGoesOnWith120) {
  data_->import(0);
  setenv("TRX_GAME_VERSION", "1.1.3", 1);
  char arg0[] = "trx";
  char* argv[] = {arg0, nullptr};
  testing::internal::CaptureStderr();
  EXPECT_EQ(launcher_run_v113(1, argv), -1);
  // Compared in full, so neither a load attempt nor a second message may appear.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "launcher: version 1.1.3 was chosen but is not imported in " + data_->path().string() + "\n");
  // The refusal comes before the first variable is set, so nothing needs restoring and all of them
  // are still unset, as SetUp left them.
  for (const char* v : kLaunchVariables) EXPECT_EQ(std::getenv(v), nullptr) << v;
}

#endif  // TRX_TEST_HOOKS

}  // namespace

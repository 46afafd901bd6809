// "--rl-import" in a child process (the stand-in driver until the program's
// entry has the mode): its output lines and exit codes, and a kill in the
// middle of unpacking.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/datadir.h"
#include "support/import_fixtures.h"
#include "support/test_files.h"

#if defined(TRX_RL_IMPORT_PROGRAM) && TRX_TEST_HOOKS

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kObb = "main.113.com.orvane.android_googleplay.tsl_gp.obb";

// The child's environment: ours without the variables that steer the data
// folder or the import, plus `set` (an empty value removes a variable).
std::vector<std::string> child_environment(const std::map<std::string, std::string>& set) {
  // Dropped even when the test does not set them, so a developer's own settings cannot lead the
  // child to real game files or another data folder.
  static const char* const kDropped[] = {"TRX_DATADIR_ROOT",      "TRX_DATADIR_DEFAULT", "TRX_DATA_DIR",
                                         "TRX_DEFAULT_DIR",       "TRX_IMPORT_DIR",      "TRX_TEST_DIGESTS",
                                         "TRX_TEST_MIN_PROGRESS", "TRX_GAME_VERSION"};
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    // An inherited variable that `set` names is left out here, so the child never sees two entries
    // of one name, and an empty value ends up as a removal.
    bool drop = set.count(name) > 0;
    for (const char* d : kDropped) drop = drop || name == d;
    if (!drop) env.push_back(entry);
  }
  for (const auto& [name, value] : set)
    if (!value.empty()) env.push_back(name + "=" + value);
  return env;
}

// Whoever starts a child has to close `out` and wait for `pid`; nothing here does it on
// destruction.
struct Child {
  pid_t pid = -1;
  int out = -1;  // its standard output
};

// Runs the import with standard output on a pipe and standard error in a file, so the protocol
// lines and the log can be checked apart. On failure pid is -1: without a pipe `out` is -1 too,
// while after a failed spawn it is still an open descriptor.
Child start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const fs::path& stderr_file) {
  std::vector<std::string> argv_s = {TRX_RL_IMPORT_PROGRAM, "--rl-import"};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of argv_s, which therefore must not change or go away
  // before the spawn; the same holds for env_s below.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_s = child_environment(env);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in the order they are added: the pipe becomes its standard
  // output, the reading end is closed, and standard error goes to a file emptied for each run.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Child c;
  if (posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its copy of the writing end, or reading would never reach the end of
  // the output after the child has exited.
  close(pipe_fds[1]);
  c.out = pipe_fds[0];
  return c;
}

// The exit code stays -1 for a child that did not exit by itself, which no expected code equals.
struct Result {
  int exit_code = -1;
  std::vector<std::string> lines;
  std::string log;
};

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class RlImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip also keeps the test bodies from running, so they may rely on the package fixtures
    // being there.
    if (!import_packages_built()) GTEST_SKIP() << "built without clang and aarch64-linux-gnu-ld";
    data_ = tmp_ / "data";
    fs::create_directories(data_);
  }
  // Points both the root and the default data folder at the test's own folder. emplace does not
  // overwrite, so a value the test passes for either wins.
  std::map<std::string, std::string> env(std::map<std::string, std::string> more = {}) {
    more.emplace("TRX_DATADIR_ROOT", data_.string());
    more.emplace("TRX_DATADIR_DEFAULT", data_.string());
    return more;
  }
  // Runs one import to its end and gathers exit code, output lines and log.
  Result run(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment) {
    Result r;
    Child c = start(args, environment, tmp_ / "stderr.txt");
    EXPECT_GT(c.pid, 0);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(c.out, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(c.out);
    int status = 0;
    // Waited for only after the output was read to its end: a child that fills the pipe would
    // block, and waiting first would then never return.
    waitpid(c.pid, &status, 0);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.lines = split_lines(out);
    r.log = read_file(tmp_ / "stderr.txt");
    return r;
  }
  // Fills a folder with the three 1.2.0 packages. `replace` maps a package to another fixture, or
  // to an empty string to leave it out, as for {"base.apk", ""}.
  void put_120(const fs::path& folder, const std::map<std::string, std::string>& replace = {}) {
    fs::create_directories(folder);
    for (const char* name : {"base.apk", "split_config.arm64_v8a.apk", "split_asset_pack.apk"}) {
      auto it = replace.find(name);
      std::string from = it == replace.end() ? std::string("v120/") + name : it->second;
      if (!from.empty()) fs::copy_file(import_fixture("packages/" + from), folder / name);
    }
  }
  // Every line but the last is a progress line; returns the last.
  static std::string check_protocol(const Result& r) {
    static const std::regex progress(
        R"(progress [01]\.\d\d Importing \((looking for version 1\.1\.3|checking files|unpacking|unpacking 1\.1\.3|copying the 1\.1\.3 data file)\))");
    EXPECT_FALSE(r.lines.empty());
    // EXPECT_FALSE lets the test go on, and back() needs at least one line.
    if (r.lines.empty()) return "";
    // Written as i + 1 < size so that the last line, the outcome, is left out; a single line gives
    // no round at all.
    for (size_t i = 0; i + 1 < r.lines.size(); ++i) EXPECT_TRUE(std::regex_match(r.lines[i], progress)) << r.lines[i];
    return r.lines.back();
  }

  TempFolder tmp_;
  fs::path data_;
};

TEST_F(RlImport, Success) {
  const fs::path folder = tmp_ / "files", older = tmp_ / "older";
  put_120(folder);
  fs::create_directories(older);
  fs::copy_file(import_fixture("packages/v113/tessera113.apk"), older / "tessera113.apk");
  fs::copy_file(import_fixture("packages/v113/obb/main.113.com.orvane.android_googleplay.tsl_gp.obb"),
                older / "main.113.com.orvane.android_googleplay.tsl_gp.obb");
  // The wait of 30 ms in each report stretches the import beyond the 100 ms limit, so that more
  // than the forced lines get printed.
  Result r = run({folder.string(), older.string()}, env({{"TRX_TEST_MIN_PROGRESS", "30"}}));
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(check_protocol(r), "progress 1.00 Done");
  EXPECT_GE(r.lines.size(), 3u);  // the slowed blocks give progress lines
  // The check phase moves from 0 to its half, one line per checked package
  // whose percent changed.
  std::vector<std::string> checking;
  for (const std::string& line : r.lines)
    if (line.size() > 14 && line.find(" Importing (checking files)") == 13) checking.push_back(line.substr(9, 4));
  EXPECT_GE(checking.size(), 2u);
  // Sorting as text equals sorting by value, since each number has one digit, a point and two
  // digits.
  EXPECT_TRUE(std::is_sorted(checking.begin(), checking.end()));
  if (!checking.empty()) {
    EXPECT_EQ(checking.front(), "0.00");
    // The check phase covers the first half of the scale, so its full count shows as 0.50 and not
    // as 1.00.
    EXPECT_EQ(checking.back(), "0.50");
  }
  EXPECT_NE(r.log.find("rl-import: version 1.2.0 imported from " + folder.string() + "\n"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("rl-import: version 1.1.3 imported from " + older.string() + "\n"), std::string::npos);
  // One import line per version, 1.2.0 first, in the order of the two folders given.
  EXPECT_EQ(read_file(data_ / "config.txt"), "import=trx-1.2.0\nimport=trx-1.1.3\n");

  // Already imported: the same again, and only the Done line stands out.
  r = run({folder.string()}, env());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(check_protocol(r), "progress 1.00 Done");
}

// Each case a folder made of the fixtures: the final line, the exit code and
// a part of the whole message (the text the import's dialog shows, here in
// the failure's log).
TEST_F(RlImport, FoldersAgainstTheirMessages) {
  const std::string apk113 = "packages/v113/tessera113.apk", obb113 = "packages/v113/obb/" + std::string(kObb);
  // Makes a folder from pairs of target name and fixture. A target such as "obb/<name>" gets its
  // subfolder made first, since copying a file does not create folders.
  auto folder = [&](const std::string& name, const std::map<std::string, std::string>& files) {
    const fs::path f = tmp_ / name;
    fs::create_directories(f);
    for (const auto& [file, from] : files) {
      fs::create_directories((f / file).parent_path());
      fs::copy_file(import_fixture(from), f / file);
    }
    return f.string();
  };
  const fs::path missing = tmp_ / "missing", wrong = tmp_ / "wrong", damaged = tmp_ / "damaged";
  // Two packages are left out, so only split_config.arm64_v8a.apk is there; both absent names must
  // appear in one message.
  put_120(missing, {{"base.apk", ""}, {"split_asset_pack.apk", ""}});
  put_120(wrong, {{"base.apk", "bad/base_notzip.apk"}, {"split_config.arm64_v8a.apk", "bad/split_nolib.apk"}});
  put_120(damaged, {{"split_config.arm64_v8a.apk", "bad/split_crc.apk"}});
  const std::string only113 = folder("only113", {{"tessera113.apk", apk113}, {"obb/" + std::string(kObb), obb113}});
  const std::string apk_only = folder("apk-only", {{"tessera113.apk", apk113}});
  // The APK is the good one, and the file beside it has the data file's name but other content, so
  // the message must name that file and the reason.
  const std::string bad_obb =
      folder("bad-obb", {{"tessera113.apk", apk113}, {kObb, "packages/bad/" + std::string(kObb)}});
  const std::string empty = folder("empty", {});
  const std::string a_file = (tmp_ / "a-file").string();
  write_file(a_file, "not a folder");
  const fs::path good = tmp_ / "good";
  put_120(good);

  // The first folder given is the "game" one and the second the "v113" one, which is the word
  // expected after "wrong-input" when that folder fails.
  const struct {
    std::vector<std::string> args;
    std::string last;
    int exit_code;
    std::string message;  // a part of the whole message ("" for none)
    bool cut = false;     // a long first line: the final line begins with `last`
  } cases[] = {
      {{good.string()}, "progress 1.00 Done", 0, ""},
      {{only113}, "progress 1.00 Done", 0, ""},
      {{missing.string()},
       "wrong-input game Missing from this folder: base.apk, split_asset_pack.apk (Google Play version 1.2.0).",
       1,
       "Missing: base.apk\nMissing: split_asset_pack.apk\n\nin " + missing.string()},
      {{wrong.string()},
       "wrong-input game Not the Google Play version 1.2.0 file: base.apk, split_config.arm64_v8a.apk (in " +
           wrong.string() + ").",
       1,
       "Wrong file: base.apk\n   not a readable zip archive\n"},
      {{damaged.string()},
       "wrong-input game The package split_config.arm64_v8a.apk in " + damaged.string() + " is damaged: ",
       1,
       "The package split_config.arm64_v8a.apk in " + damaged.string() +
           " is damaged: lib/arm64-v8a/libgamecore.so: could not be unpacked (damaged or unsupported zip entry).",
       true},
      {{bad_obb},
       "wrong-input game The 1.1.3 data file is not usable: " + bad_obb + "/" + kObb + " (not a readable zip archive).",
       1,
       "   found:   the game APK\n   not usable: the data file " + bad_obb + "/" + kObb +
           " (not a readable zip archive)\n"},
      {{apk_only},
       "wrong-input game Version 1.1.3 needs both its APK and its .obb data file in this folder.",
       1,
       "   missing: the data file " + std::string(kObb)},
      {{good.string(), apk_only},
       "wrong-input v113 Version 1.1.3 needs both its APK and its .obb data file in this folder.",
       1,
       ""},
      {{empty},
       "wrong-input game No game files in this folder: version 1.2.0 needs base.apk, split_config.arm64_v8a.apk and "
       "split_asset_pack.apk, version 1.1.3 its APK and its .obb data file.",
       1,
       "No game files were found in " + empty +
           ".\n\nVersion 1.2.0 (Google Play, Android arm64) needs base.apk, split_config.arm64_v8a.apk and "
           "split_asset_pack.apk.\nVersion 1.1.3 needs the game APK and its data file " +
           kObb},
      {{(tmp_ / "nowhere").string()},
       "wrong-input game There is no folder " + (tmp_ / "nowhere").string() + ".",
       1,
       ""},
      {{a_file},
       "wrong-input game " + a_file + " is a file, not a folder: choose the folder that holds your game files.",
       1,
       ""},
      {{}, "wrong-input game No folder was given.", 1, ""},
      {{""}, "wrong-input game No folder was given.", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    // Each case starts with an empty data folder, so a version imported by the case before cannot
    // turn a failure into a success.
    fs::remove_all(data_);
    fs::create_directories(data_);
    Result r = run(c.args, env());
    EXPECT_EQ(r.exit_code, c.exit_code) << r.log;
    const std::string last = check_protocol(r);
    // A cut case compares just as many characters as `last` has, because the reason that follows
    // is not part of the expectation; the others must match in full.
    EXPECT_EQ(c.cut ? last.substr(0, c.last.size()) : last, c.last);
    // Holds for successes and failures alike: no hexadecimal value with its prefix belongs in a
    // log that players may read.
    EXPECT_EQ(r.log.find("0x"), std::string::npos) << r.log;
    if (!c.message.empty()) {
      // The search for the message begins at this marker, so the same words in an earlier log line
      // do not count.
      const size_t failed = r.log.find("failed:\n");
      ASSERT_NE(failed, std::string::npos) << r.log;
      EXPECT_NE(r.log.find(c.message, failed), std::string::npos) << r.log;
    }
  }
}

// What a success imported is named in its log line.
TEST_F(RlImport, TheLogNamesTheVersionsImported) {
  const fs::path both = tmp_ / "both";
  put_120(both);
  // The 1.1.3 files lie one level down, so the first run also shows that a subfolder of the chosen
  // folder is searched.
  fs::create_directories(both / "old");
  fs::copy_file(import_fixture("packages/v113/tessera113.apk"), both / "old" / "tessera113.apk");
  fs::copy_file(import_fixture("packages/v113/obb/" + std::string(kObb)), both / "old" / kObb);
  Result r = run({both.string()}, env());
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_NE(r.log.find("rl-import: versions 1.2.0 and 1.1.3 imported from " + both.string() + "\n"), std::string::npos)
      << r.log;
  EXPECT_EQ(read_file(data_ / "config.txt"), "import=trx-1.2.0\nimport=trx-1.1.3\n");

  // Without a fresh data folder config.txt would still list 1.2.0 from the run above, and the last
  // check could not tell what this run imported.
  fs::remove_all(data_);
  fs::create_directories(data_);
  r = run({(both / "old").string()}, env());
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_NE(r.log.find("rl-import: version 1.1.3 imported from " + (both / "old").string() + "\n"), std::string::npos)
      << r.log;
  EXPECT_EQ(read_file(data_ / "config.txt"), "import=trx-1.1.3\n");
}

TEST_F(RlImport, TheFailureLogCarriesTheWholeMessage) {
  const fs::path wrong = tmp_ / "wrong";
  put_120(wrong, {{"split_asset_pack.apk", "bad/assets_noobb.apk"}});
  Result r = run({wrong.string()}, env());
  EXPECT_EQ(r.exit_code, 1);
  // The text directly follows the marker line, with its line breaks kept, while the final output
  // line has to fit the reason into a single line.
  EXPECT_NE(r.log.find("rl-import: game failed:\nWrong file: split_asset_pack.apk\n   holds no assets/main.obb\n"),
            std::string::npos)
      << r.log;
  EXPECT_EQ(r.log.find("dialog"), std::string::npos);
}

TEST_F(RlImport, NoDataFolder) {
  // No per-user folder can be found without HOME and XDG_DATA_HOME.
  Result r = run({(tmp_ / "files").string()}, {{"HOME", ""}, {"XDG_DATA_HOME", ""}});
  EXPECT_EQ(r.exit_code, 2) << r.log;
  // The comparison covers the whole output: the run stops before it prints a progress line.
  EXPECT_EQ(r.lines, std::vector<std::string>{"wrong-input game The data folder cannot be opened."});
}

TEST_F(RlImport, AKillWhileUnpackingLeavesTheVersionNotImported) {
  const fs::path folder = tmp_ / "files";
  put_120(folder);
  // A finished import comes first, so the checks after the kill show that a repeated import
  // withdraws the earlier state instead of leaving it to vouch for half-replaced files.
  ASSERT_EQ(run({folder.string()}, env()).exit_code, 0);
  ASSERT_EQ(read_file(data_ / "config.txt"), "import=trx-1.2.0\n");

  // Import again, slowly, and kill the child once it reports unpacking.
  Child c = start({folder.string()}, env({{"TRX_TEST_MIN_PROGRESS", "60"}}), tmp_ / "stderr.txt");
  ASSERT_GT(c.pid, 0);
  std::string out;
  bool unpacking = false;
  // The output is collected over several reads, because the phrase searched for may be split
  // between two of them.
  while (!unpacking) {
    // The 20 s apply to each wait for more output, not to the import as a whole, and keep a
    // hanging child from blocking the test forever.
    struct pollfd p = {c.out, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 20000), 0) << "no progress line within 20 s: " << out;
    char buf[512];
    ssize_t n = read(c.out, buf, sizeof buf);
    ASSERT_GT(n, 0) << "the import ended before it was killed: " << out;
    out.append(buf, static_cast<size_t>(n));
    unpacking = out.find("Importing (unpacking)") != std::string::npos;
  }
  // SIGKILL cannot be caught, so no cleanup runs in the child and its files stay as they were at
  // that moment.
  kill(c.pid, SIGKILL);
  int status = 0;
  // The data folder is looked at only after the child is gone, so nothing can still be writing to
  // it.
  waitpid(c.pid, &status, 0);
  close(c.out);
  // Proves that the signal ended the child; an import that had finished just before would make the
  // checks below meaningless.
  ASSERT_TRUE(WIFSIGNALED(status));

  // The next start finds version 1.2.0 not imported ...
  setenv("TRX_DATADIR_ROOT", data_.c_str(), 1);
  setenv("TRX_DATADIR_DEFAULT", data_.c_str(), 1);
  // This time the data folder is opened in the test's own process, so state from an earlier use is
  // dropped first, with both variables already set.
  datadir_test_reset();
  ASSERT_EQ(datadir_init(), 0);
  EXPECT_EQ(datadir_version_imported(0), 0);
  EXPECT_EQ(datadir_version_ready(0), 0);
  // Drops the opened data folder again before the variables go, so later tests in this process do
  // not meet it.
  datadir_test_reset();
  unsetenv("TRX_DATADIR_ROOT");
  unsetenv("TRX_DATADIR_DEFAULT");

  // ... and a new import succeeds and leaves no temporary.
  Result r = run({folder.string()}, env());
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(check_protocol(r), "progress 1.00 Done");
  EXPECT_EQ(read_file(data_ / "config.txt"), "import=trx-1.2.0\n");
  // Covers leftovers of the killed run too, since both imports used the same data folder.
  EXPECT_EQ(temporaries_below(data_), std::vector<std::string>{});
}

}  // namespace

#endif

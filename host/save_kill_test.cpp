// Kill safety of the save: children (tests/drivers/save_driver.cpp) that
// rewrite the save or apply a staged import are ended with a real SIGKILL,
// and what they leave must be a whole save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/save_checks.h"
#include "support/import_fixtures.h"
#include "support/save_builder.h"
#include "support/test_files.h"

extern char** environ;

#if defined(TRX_SAVE_DRIVER) && TRX_TEST_HOOKS

namespace fs = std::filesystem;

namespace {

// Starts the driver with `args` and the environment plus `env`; with
// `out`, its standard output is the write end of that pipe.
pid_t spawn_driver(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const int* out = nullptr) {
  std::vector<std::string> env_s;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& set : env)
      replaced = replaced || entry.substr(0, entry.find('=')) == set.substr(0, set.find('='));
    if (!replaced) env_s.push_back(entry);
  }
  env_s.insert(env_s.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_s = {TRX_SAVE_DRIVER};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (out != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
  }
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// The wait status of a driver run to its end.
int run_driver(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  const pid_t pid = spawn_driver(args, env);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// The version a rewrite wrote (every 32-bit word the same), or -1 for a
// file that is not one whole version.
int64_t whole_version(const fs::path& p) {
  const std::string bytes = read_file(p);
  if (bytes.size() != SaveBuilder::kSize) return -1;
  uint32_t first;
  std::memcpy(&first, bytes.data(), 4);
  for (size_t at = 0; at < bytes.size(); at += 4) {
    uint32_t w;
    std::memcpy(&w, bytes.data() + at, 4);
    if (w != first) return -1;
  }
  return first;
}

std::string version_bytes(uint32_t v) {
  std::string bytes(SaveBuilder::kSize, '\0');
  for (size_t at = 0; at < bytes.size(); at += 4) std::memcpy(bytes.data() + at, &v, 4);
  return bytes;
}

// save_folder_check's result and log.
std::pair<int, std::string> folder_check(const fs::path& folder) {
  char message[1500];
  testing::internal::CaptureStderr();
  const int rc = save_folder_check(folder.c_str(), message, sizeof message);
  return {rc, testing::internal::GetCapturedStderr()};
}

TEST(SaveKillTest, AKilledRewriteLeavesAWholeEarlierSave) {
  TempFolder folder;
  const fs::path save = folder / "save.bin";
  write_file(save, version_bytes(0));
  std::mt19937 random(20240612);
  int unfinished = 0;
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = spawn_driver({"--rewrite", save.string(), "0"}, {}, out);
    close(out[1]);
    ASSERT_GT(pid, 0);
    // The kill lands among the rewrites, not in the child's start.
    char ready[6] = {};
    const bool started = read(out[0], ready, sizeof ready) == static_cast<ssize_t>(sizeof ready);
    close(out[0]);
    if (!started) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(started) << "the driver did not begin its rewrites";
    usleep(std::uniform_int_distribution<int>(0, 40000)(random));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    // One complete version, never torn; the previous one in .bak when the
    // child got as far as a rewrite of an existing file.
    ASSERT_GE(whole_version(save), 0) << "save.bin is torn";
    if (fs::exists(folder / "save.bin.bak")) {
      EXPECT_GE(whole_version(folder / "save.bin.bak"), 0);
    }
    const bool had_tmp = fs::exists(folder / "save.bin.tmp");
    unfinished += had_tmp;
    const auto [rc, log] = folder_check(folder.path());
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(log,
              had_tmp ? "[save] removed " + save.string() + ".tmp (an unfinished save from an earlier run)\n" : "");
    EXPECT_FALSE(fs::exists(folder / "save.bin.tmp"));
  }
  // A rewrite keeps its temporary open for nearly all of its time (the
  // writes and the syncs): the kills did land in the middle of rewrites.
  EXPECT_GT(unfinished, 0);
}

TEST(SaveKillTest, AKillJustBeforeTheRenameLeavesThePreviousSave) {
  TempFolder folder;
  const fs::path save = folder / "save.bin";
  write_file(save, version_bytes(0));
  // Killed before the third rewrite's move: versions 1 and 2 are done, 3 is
  // written whole but not in place.
  const int status = run_driver({"--rewrite", save.string(), "5"}, {"TRX_SAVE_KILL_BEFORE_RENAME=3"});
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(whole_version(save), 2);
  EXPECT_EQ(whole_version(folder / "save.bin.tmp"), 3);
  EXPECT_EQ(whole_version(folder / "save.bin.bak"), 2);
  const auto [rc, log] = folder_check(folder.path());
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(log, "[save] removed " + save.string() + ".tmp (an unfinished save from an earlier run)\n");
  EXPECT_FALSE(fs::exists(folder / "save.bin.tmp"));
  EXPECT_EQ(whole_version(save), 2);

  // Without the switch the same run completes.
  EXPECT_EQ(run_driver({"--rewrite", save.string(), "5"}), 0);
  EXPECT_EQ(whole_version(save), 5);
}

TEST(SaveKillTest, AStagedImportKilledAtAnyStepIsFinishedByTheNextStart) {
  const SaveBuilder old = SaveBuilder().used(0, 10), staged = SaveBuilder().used(1, 20).used(2, 30);
  for (const char* point : {"written", "kept", "placed", "done"}) {
    SCOPED_TRACE(point);
    TempFolder folder;
    const fs::path data = folder / "data", files = data / "saves" / "files";
    fs::create_directories(files);
    fs::create_directories(data / "import");
    write_file(files / "save.bin", old.str());
    write_file(data / "import" / "save.bin", staged.str());
    const std::vector<std::string> env = {"TRX_DEFAULT_DIR=" + data.string(), "TRX_NO_DIALOGS=1"};
    const int killed = run_driver({"--startup", "--kill-at", point}, env);
    ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << killed;

    ASSERT_EQ(run_driver({"--startup"}, env), 0);
    EXPECT_EQ(read_file(files / "save.bin"), staged.str());
    EXPECT_EQ(read_file(files / "save.bin.before-import"), old.str());
    EXPECT_FALSE(fs::exists(data / "import" / "save.bin"));
    EXPECT_FALSE(fs::exists(files / "save.bin.import-tmp"));
    // The start-up backup after it holds the new save.
    bool backed_up = false;
    for (const auto& e : fs::directory_iterator(data / "saves" / "backups"))
      backed_up = backed_up || read_file(e.path()) == staged.str();
    EXPECT_TRUE(backed_up);
  }
}

}  // namespace

#endif

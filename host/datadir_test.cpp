/*
 * Exercises the lookup, migration and interrupted moves of the data folder, its config file and
 * the file helpers beneath them, against real files in a temporary folder. A typical test prepares
 * environment variables and files, runs the fixture's init(), then checks the paths handed out,
 * the files left on disk and the text logged to stderr. The resolved folders, the published
 * variables and the startup hooks belong to the whole process, so the fixture clears them before a
 * test, and a loop that resolves the folder again calls reset() first. Tests that limit or end the
 * process do so in a forked child, and the parent checks the exit status.
 */
#include "host/datadir.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The data folder is resolved once per process; the tests need the reset
// that only test builds have.
#if TRX_TEST_HOOKS

namespace fs = std::filesystem;

namespace {

// Cleared before and after every test, so a value from the developer's shell or an earlier test
// cannot decide the folder. HOME is not listed because it is saved and put back, and
// TRX_NO_DIALOGS is not because SetUp sets it each time.
const char* kVars[] = {"TRX_DATADIR_ROOT",    "TRX_DATADIR_DEFAULT", "TRX_DATA_DIR",     "TRX_DEFAULT_DIR",
                       "TRX_DATADIR_MIGRATE", "TRX_TEST_MOVE_TO",    "TRX_NO_ERROR_BOX", "XDG_DATA_HOME"};

// A file that cannot be opened reads as an empty string, so comparing with "" does not prove that
// the file exists. Binary mode keeps carriage returns visible to the config and pointer tests.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Creates the parent folders first, so a test can build a deep tree by naming just its files. An
// existing file is overwritten, and the stream closes on return, so the text is in place before
// the next call reads it.
void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Tells a rewrite from no rewrite: a file replaced by renaming a new one over it gets another
// inode, even when the text is the same. A failed stat leaves the zeroed struct, so a missing file
// gives 0.
ino_t inode_of(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_ino;
}

// Gives every test its own root folder and a default folder path inside it, and keeps the real
// per-user folder out of play through TRX_DEFAULT_DIR. Tests that want the normal lookup unset
// that variable first.
class DatadirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run at the same time out of each
    // other's folders. A leftover with the same name is removed before use.
    root_ = fs::temp_directory_path() / ("trx-datadir-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Copied into a string because the pointer from getenv may no longer be valid once a test
    // changes HOME.
    saved_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const char* v : kVars) unsetenv(v);
    setenv("TRX_NO_DIALOGS", "1", 1);
    def_ = root_ / "default";
    // Only the path is set here; the folder is not created, so a test that needs something in it
    // has to make it before init().
    setenv("TRX_DEFAULT_DIR", def_.c_str(), 1);
    datadir_test_reset();
    // The hooks outlive the test that set them, and one of them writes through a pointer to a
    // local variable of its test. Clearing them here keeps a later init() from calling into a dead
    // frame.
    datadir_startup_steps_set(nullptr, nullptr, nullptr);
    datadir_test_move_set(nullptr);
  }
  // The environment goes back before the files do, and the resolved folders are forgotten, so
  // nothing still points into root_ when it is deleted.
  void TearDown() override {
    for (const char* v : kVars) unsetenv(v);
    setenv("HOME", saved_home_.c_str(), 1);
    datadir_test_reset();
    fs::remove_all(root_);
  }
  // Forgets the resolved folders, as a new process would.
  void reset() {
    // Forgetting the resolved folder is not enough: init() also publishes both variables below,
    // and a later init() would take them as they are without looking at the pointer file or the
    // markers.
    datadir_test_reset();
    unsetenv("TRX_DATADIR_ROOT");
    unsetenv("TRX_DATADIR_DEFAULT");
  }
  // Runs datadir_init and returns its result; the log goes to log_.
  int init() {
    ::testing::internal::CaptureStderr();
    // googletest allows one stderr capture at a time, so init() must not be called while a test
    // has its own capture open. The log of an earlier call is overwritten.
    int rc = datadir_init();
    log_ = ::testing::internal::GetCapturedStderr();
    return rc;
  }
  // Plain substring search in the log of the last init() alone; a test that captures stderr by
  // itself has to search its own string.
  bool logged(const std::string& s) const { return log_.find(s) != std::string::npos; }

  fs::path root_, def_;
  std::string saved_home_, log_;
};

TEST_F(DatadirTest, DefaultFolderIsThePerUserFolder) {
  unsetenv("TRX_DEFAULT_DIR");
  // With TRX_DEFAULT_DIR out of the way, XDG_DATA_HOME is the base and the application's folder
  // name is added to it. The folder does not exist yet, so the check below also shows that init()
  // creates it.
  setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
  ASSERT_EQ(init(), 0) << log_;
  const std::string want = (root_ / "xdg" / "TesseraRealms").string();
  EXPECT_EQ(datadir_default_path(), want);
  EXPECT_EQ(datadir_path(), want);
  EXPECT_EQ(datadir_settings_path(), want + "/settings.ini");
  EXPECT_TRUE(fs::is_directory(want));
  EXPECT_EQ(datadir_env_decides(), 0);
  // The result is published in the environment, where a child process inherits it;
  // PublishedFoldersAreTakenAsTheyAre covers the receiving side.
  EXPECT_STREQ(std::getenv("TRX_DATADIR_ROOT"), want.c_str());
  EXPECT_STREQ(std::getenv("TRX_DATADIR_DEFAULT"), want.c_str());
  // Once per process: a later call changes nothing.
  setenv("XDG_DATA_HOME", (root_ / "other").c_str(), 1);
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(datadir_path(), want);
}

TEST_F(DatadirTest, DefaultFolderUnderHome) {
  unsetenv("TRX_DEFAULT_DIR");
  // XDG_DATA_HOME was unset by SetUp, so the lookup falls back to .local/share under HOME.
  setenv("HOME", (root_ / "home").c_str(), 1);
  fs::create_directories(root_ / "home");
  ASSERT_EQ(init(), 0) << log_;
  EXPECT_EQ(datadir_path(), (root_ / "home" / ".local" / "share" / "TesseraRealms").string());
}

// SetUp has already unset XDG_DATA_HOME, so without HOME there is no base left. init() then
// returns 1, and the path is an empty string, not null.
TEST_F(DatadirTest, NoPerUserFolderQuits) {
  unsetenv("TRX_DEFAULT_DIR");
  unsetenv("HOME");
  EXPECT_EQ(init(), 1);
  EXPECT_TRUE(logged("no per-user data folder: ")) << log_;
  EXPECT_STREQ(datadir_path(), "");
}

TEST_F(DatadirTest, PublishedFoldersAreTakenAsTheyAre) {
  fs::create_directories(root_ / "data" / "game");
  // A bait: if the pointer file were read although the folders are published, datadir_path() would
  // not stay at root_/data.
  write_file(root_ / "def" / "datafolder.txt", (root_ / "elsewhere").string() + "\n");
  setenv("TRX_DATADIR_ROOT", (root_ / "data").c_str(), 1);
  setenv("TRX_DATADIR_DEFAULT", (root_ / "def").c_str(), 1);
  int steps = 0;
  // The hooks are plain function pointers, so the lambdas cannot capture anything. They reach the
  // local counter through this static pointer, which is set anew on each run of the test.
  static int* counter;
  counter = &steps;
  datadir_startup_steps_set([] { ++*counter; }, [] { ++*counter; }, [] { ++*counter; });
  ASSERT_EQ(init(), 0);
  EXPECT_EQ(datadir_path(), (root_ / "data").string());
  EXPECT_EQ(datadir_default_path(), (root_ / "def").string());
  EXPECT_EQ(datadir_settings_path(), (root_ / "data" / "settings.ini").string());
  EXPECT_TRUE(fs::is_directory(root_ / "data" / "game"));  // no migration
  EXPECT_EQ(steps, 0);                                     // no save steps
  EXPECT_EQ(datadir_env_decides(), 0);
  EXPECT_EQ(log_, "");
}

TEST_F(DatadirTest, StartupStepsRunInOrderAfterTheMigration) {
  fs::create_directories(def_ / "game");
  // Static for the same reason as above: lambdas without captures can only reach variables with
  // static storage. The string is cleared because it would keep its text when the tests are
  // repeated in one process.
  static std::string order;
  static fs::path where;
  order.clear();
  where = def_;
  // The first step records M only if the legacy folder is already under v120 when it runs, and m
  // otherwise. "MIB" therefore proves both the order of the three steps and that the migration
  // came before them.
  datadir_startup_steps_set([] { order += fs::is_directory(where / "v120" / "game") ? "M" : "m"; },
                            [] { order += "I"; }, [] { order += "B"; });
  ASSERT_EQ(init(), 0);
  EXPECT_EQ(order, "MIB");
}

TEST_F(DatadirTest, DataDirVariableDecides) {
  const fs::path nested = root_ / "a" / "b" / "c";
  // The variable has to win over this pointer. It also replaces the default folder, so both paths
  // below are the nested folder, which init() creates with its parents and reports without the
  // trailing slash.
  write_file(def_ / "datafolder.txt", (root_ / "elsewhere").string() + "\n");
  setenv("TRX_DATA_DIR", (nested.string() + "/").c_str(), 1);
  ASSERT_EQ(init(), 0);
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_EQ(datadir_path(), nested.string());
  EXPECT_EQ(datadir_default_path(), nested.string());
  EXPECT_EQ(datadir_env_decides(), 1);
}

TEST_F(DatadirTest, DataDirVariableRelativeBecomesAbsolute) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(root_.c_str()), 0);
  setenv("TRX_DATA_DIR", "rel/dir", 1);
  // The result is kept and the working folder restored before it is asserted. An assertion that
  // failed first would leave the process inside root_, which TearDown deletes.
  int rc = init();
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_EQ(rc, 0);
  // The working folder comes back from the system with links resolved, while the temporary path
  // may contain one, so the expected path is made canonical too.
  EXPECT_EQ(datadir_path(), fs::canonical(root_ / "rel" / "dir").string());
}

// A default path that cannot serve as a folder is logged but does not stop the start: init() still
// returns 0, and the file in the way keeps its content.
TEST_F(DatadirTest, DefaultFolderThatIsAFile) {
  write_file(root_ / "file", "x");
  setenv("TRX_DEFAULT_DIR", (root_ / "file").c_str(), 1);
  ASSERT_EQ(init(), 0);
  EXPECT_TRUE(logged("datadir: " + (root_ / "file").string() + ": not a folder; files cannot be written there"))
      << log_;
  EXPECT_EQ(read_file(root_ / "file"), "x");
}

TEST_F(DatadirTest, PathsTooLongAreLeftEmpty) {
  std::string deep = (root_ / "d").string();
  while (deep.size() < 1100) deep += "/" + std::string(50, 'n');
  // Brings the path to the exact length whatever the length of the temporary folder's name. If the
  // loop stopped at 1,120 bytes, this adds the slash and 29 letters: 1,120 + 1 + 29 = 1,150.
  deep += "/" + std::string(1150 - deep.size() - 1, 'p');  // exactly 1,150 bytes
  setenv("TRX_DEFAULT_DIR", deep.c_str(), 1);
  fs::create_directories(deep);
  ASSERT_EQ(init(), 0);
  VersionPaths v;
  ::testing::internal::CaptureStderr();
  datadir_version_paths(1, &v);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::string(v.version_folder), deep + "/v113");
  EXPECT_EQ(std::string(v.engine_library), deep + "/v113/game/lib/armeabi/libgamecore.so");  // 1,190 bytes fit
  // A path over the limit is left empty rather than cut short, since a cut path could name some
  // other file. The shorter paths of the same version are still filled in.
  EXPECT_STREQ(v.data_file, "");                                                             // 1,218 bytes do not
  EXPECT_NE(log.find("is too long (1199 bytes at most)"), std::string::npos) << log;
  EXPECT_EQ(datadir_version_ready(1), 0);
}

TEST_F(DatadirTest, PointerToAValidFolder) {
  const fs::path target = root_ / "target";
  fs::create_directories(target);
  // Only the first line counts, and its trailing slashes are dropped. The default path still
  // reports the folder that holds the pointer, while settings and the published root follow the
  // target.
  write_file(def_ / "datafolder.txt", target.string() + "///\nignored second line\n");
  ASSERT_EQ(init(), 0) << log_;
  EXPECT_EQ(datadir_path(), target.string());
  EXPECT_EQ(datadir_default_path(), def_.string());
  EXPECT_EQ(datadir_settings_path(), (target / "settings.ini").string());
  EXPECT_STREQ(datadir_missing_path(), "");
  EXPECT_STREQ(std::getenv("TRX_DATADIR_ROOT"), target.c_str());
}

TEST_F(DatadirTest, PointerThatCannotBeUsed) {
  fs::create_directories(def_);
  write_file(root_ / "a-file", "x");
  // One pointer for each way to fail: absent, a plain file, a folder that takes no new files, and
  // a relative path. /proc/self refuses new files even to root, which permission bits would not
  // do.
  const struct {
    std::string pointer;
    const char* reason;
  } kCases[] = {
      {(root_ / "unplugged").string(), "No such file or directory"},
      {(root_ / "a-file").string(), "not a folder"},
      {"/proc/self", "the folder cannot be written"},
      {"relative/folder", "not an absolute path"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pointer);
    // Needed in each round, because the folder is resolved once and a second init() would just
    // repeat the first result.
    reset();
    const std::string text = c.pointer + "\n";
    write_file(def_ / "datafolder.txt", text);
    ASSERT_EQ(init(), 0) << log_;
    EXPECT_EQ(datadir_path(), def_.string());
    // The rejected path stays available to callers although the default folder is in use, and the
    // pointer file is not changed, so a folder that comes back is found at the next start.
    EXPECT_EQ(datadir_missing_path(), c.pointer);
    EXPECT_EQ(read_file(def_ / "datafolder.txt"), text);  // kept
    EXPECT_TRUE(logged("datadir: " + c.pointer + ": " + c.reason)) << log_;
    EXPECT_TRUE(logged("datadir: the data folder " + c.pointer + " is not available; the pointer is kept"));
    // With TRX_NO_DIALOGS set, the question is not shown; its answer, to use the default, goes to
    // the log instead.
    EXPECT_TRUE(logged("dialog (TRX_NO_DIALOGS): data folder missing -> use the default\n")) << log_;
    EXPECT_TRUE(logged("datadir: using the default folder " + def_.string() + " for this run"));
  }
}

TEST_F(DatadirTest, PointerIgnoredWhenEmptyOrTheDefault) {
  // Three pointers that ask for nothing: an empty first line, where the second is not used in its
  // place, an empty file, and the default folder itself with a trailing slash. None counts as a
  // missing folder, so no dialog is expected.
  for (const std::string& text : {std::string("\n/somewhere\n"), std::string(""), def_.string() + "/\n"}) {
    SCOPED_TRACE(text);
    reset();
    write_file(def_ / "datafolder.txt", text);
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(datadir_path(), def_.string());
    EXPECT_STREQ(datadir_missing_path(), "");
    EXPECT_FALSE(logged("dialog")) << log_;
  }
}

TEST_F(DatadirTest, PointerComparisonIsExact) {
  // A folder whose name differs from the default only in case is another folder.
  const fs::path upper = root_ / "DEFAULT";
  fs::create_directories(upper);
  write_file(def_ / "datafolder.txt", upper.string() + "\n");
  ASSERT_EQ(init(), 0);
  EXPECT_EQ(datadir_path(), upper.string());
}

TEST_F(DatadirTest, LegacyFoldersMoveIntoV120) {
  write_file(def_ / "game" / "lib" / "arm64-v8a" / "libgamecore.so", "elf");
  // The save's place inside trx-data matters: the saves folder is chosen by looking for
  // files/save.bin below it.
  write_file(def_ / "trx-data" / "files" / "save.bin", "save");
  ASSERT_EQ(init(), 0);
  EXPECT_FALSE(fs::exists(def_ / "game"));
  EXPECT_FALSE(fs::exists(def_ / "trx-data"));
  EXPECT_EQ(read_file(def_ / "v120" / "game" / "lib" / "arm64-v8a" / "libgamecore.so"), "elf");
  EXPECT_TRUE(logged("datadir: moved " + (def_ / "game").string() + " to " + (def_ / "v120" / "game").string()));
  EXPECT_TRUE(
      logged("datadir: moved " + (def_ / "trx-data").string() + " to " + (def_ / "v120" / "trx-data").string()));
  VersionPaths v;
  // Index 0 stands for 1.2.0 and the folder v120, index 1 for 1.1.3 and v113; the other calls that
  // take a version use the same numbers.
  datadir_version_paths(0, &v);
  EXPECT_EQ(std::string(v.game_folder), (def_ / "v120" / "game").string());
  EXPECT_EQ(std::string(v.engine_library), (def_ / "v120" / "game" / "lib" / "arm64-v8a" / "libgamecore.so").string());
  EXPECT_EQ(std::string(v.data_file), (def_ / "v120" / "game" / "assets" / "main.obb").string());
  EXPECT_EQ(std::string(v.raw_folder), (def_ / "v120" / "game" / "raw").string());
  EXPECT_EQ(std::string(v.version_folder), (def_ / "v120").string());
  // The save still lives in the legacy trx-data root, now under v120.
  EXPECT_EQ(std::string(v.saves_folder), (def_ / "v120" / "trx-data").string());
  // Once the new save exists, it wins.
  write_file(def_ / "saves" / "files" / "save.bin", "new");
  // Looked up again without a reset: the paths are worked out from what is on disk at the call, so
  // the save written after init() changes the answer.
  datadir_version_paths(0, &v);
  EXPECT_EQ(std::string(v.saves_folder), (def_ / "saves").string());
}

TEST_F(DatadirTest, LegacyFolderBesideANewOneStays) {
  fs::create_directories(def_ / "game");
  // With both places filled, a move would have to merge or overwrite, so nothing is moved. The new
  // place is used, and the player's old folder stays for them to sort out.
  fs::create_directories(def_ / "v120" / "game");
  ASSERT_EQ(init(), 0);
  EXPECT_TRUE(fs::is_directory(def_ / "game"));
  EXPECT_TRUE(logged("datadir: " + (def_ / "game").string() + " and " + (def_ / "v120" / "game").string() +
                     " both exist; using the second, the first is left as it is"));
  char p[kVersionPathSize];
  datadir_legacy_path(p, sizeof p, "game");
  EXPECT_EQ(std::string(p), (def_ / "v120" / "game").string());
}

TEST_F(DatadirTest, LegacyFolderThatCannotMove) {
  fs::create_directories(def_ / "game");
  // A plain file in the way makes the move fail for every user, root included. The start goes on,
  // and the paths below fall back to the place where the files still are.
  write_file(def_ / "v120", "a file where the folder should be");
  ASSERT_EQ(init(), 0);
  EXPECT_TRUE(
      logged("datadir: cannot move " + (def_ / "game").string() + " to " + (def_ / "v120" / "game").string() + " ("))
      << log_;
  EXPECT_TRUE(logged("); still reading the old place"));
  VersionPaths v;
  datadir_version_paths(0, &v);
  EXPECT_EQ(std::string(v.game_folder), (def_ / "game").string());
}

TEST_F(DatadirTest, MigrationSwitchedOff) {
  fs::create_directories(def_ / "game");
  fs::create_directories(def_ / "trx-data");
  // Switching the migration off leaves both legacy folders where they are and does not even create
  // v120. The paths must then point to the old place, or the game would look for files that never
  // moved.
  setenv("TRX_DATADIR_MIGRATE", "0", 1);
  ASSERT_EQ(init(), 0);
  EXPECT_TRUE(fs::is_directory(def_ / "game"));
  EXPECT_TRUE(fs::is_directory(def_ / "trx-data"));
  EXPECT_FALSE(fs::exists(def_ / "v120"));
  VersionPaths v;
  datadir_version_paths(0, &v);
  EXPECT_EQ(std::string(v.game_folder), (def_ / "game").string());
  // With neither place present, the switch decides the name.
  fs::remove_all(def_ / "game");
  char p[kVersionPathSize];
  datadir_legacy_path(p, sizeof p, "game");
  EXPECT_EQ(std::string(p), (def_ / "game").string());
}

TEST_F(DatadirTest, Version113Paths) {
  write_file(def_ / "v113" / "files" / "save.bin", "old 1.1.3 save");
  ASSERT_EQ(init(), 0);
  VersionPaths v;
  datadir_version_paths(1, &v);
  EXPECT_EQ(std::string(v.game_folder), (def_ / "v113" / "game").string());
  EXPECT_EQ(std::string(v.engine_library), (def_ / "v113" / "game" / "lib" / "armeabi" / "libgamecore.so").string());
  EXPECT_EQ(std::string(v.data_file),
            (def_ / "v113" / "game" / "assets" / "main.113.com.orvane.android_googleplay.tsl_gp.obb").string());
  // The older version keeps its save directly under its version folder, in files/save.bin, so the
  // version folder is itself the saves folder.
  EXPECT_EQ(std::string(v.saves_folder), (def_ / "v113").string());
  EXPECT_STREQ(datadir_version_name(0), "1.2.0");
  EXPECT_STREQ(datadir_version_name(1), "1.1.3");
}

TEST_F(DatadirTest, InterruptedMoveNotSwitchedIsUndone) {
  const fs::path target = root_ / "new";
  write_file(target / ".trx-moving" / "saves" / "files" / "save.bin", "partial");
  write_file(target / "keep.txt", "player's own file");
  // The marker of a running move: the old folder on the first line, the new one on the second. No
  // pointer file names the new folder yet, so the old copy is still the valid one and the partial
  // copy can go.
  write_file(def_ / "datafolder.moving", def_.string() + "\n" + target.string() + "\n");
  ASSERT_EQ(init(), 0);
  EXPECT_FALSE(fs::exists(target / ".trx-moving"));
  // Only the move's own work folder is removed. The target may have held files before the move,
  // and those are not the move's to delete.
  EXPECT_TRUE(fs::exists(target / "keep.txt"));
  EXPECT_FALSE(fs::exists(def_ / "datafolder.moving"));
  EXPECT_EQ(datadir_path(), def_.string());
  EXPECT_TRUE(logged("datadir: move: an interrupted move to " + target.string() +
                     " was undone (its partial copy removed); the data folder is still " + def_.string()))
      << log_;
}

TEST_F(DatadirTest, InterruptedMoveSwitchedIsFinished) {
  const fs::path target = root_ / "new";
  write_file(target / "config.txt", "import=trx-1.2.0\n");
  write_file(def_ / "settings.ini", "old copy");
  write_file(def_ / "saves" / "files" / "save.bin", "old copy");
  // The pointer names the same folder as the marker's second line, so the switch has happened and
  // the new copy is the valid one. What is left to do is to delete the old copy.
  write_file(def_ / "datafolder.txt", target.string() + "\n");
  write_file(def_ / "datafolder.txt.bak", "kept");
  write_file(def_ / "datafolder.moving", def_.string() + "\n" + target.string() + "\n");
  ASSERT_EQ(init(), 0);
  EXPECT_FALSE(fs::exists(def_ / "settings.ini"));
  EXPECT_FALSE(fs::exists(def_ / "saves"));
  // The pointer files live in the default folder and must survive the clean-up: without
  // datafolder.txt the next start would no longer find the new folder.
  EXPECT_TRUE(fs::exists(def_ / "datafolder.txt"));
  EXPECT_TRUE(fs::exists(def_ / "datafolder.txt.bak"));
  EXPECT_FALSE(fs::exists(def_ / "datafolder.moving"));
  EXPECT_TRUE(fs::is_directory(def_));  // the default folder itself stays
  EXPECT_EQ(datadir_path(), target.string());
  EXPECT_TRUE(logged("datadir: move: finished an interrupted move: the old copy " + def_.string() + " is deleted"))
      << log_;
}

TEST_F(DatadirTest, InterruptedMoveSwitchedFromAnotherFolder) {
  const fs::path old_folder = root_ / "old";
  const fs::path target = root_ / "new";
  write_file(old_folder / "settings.ini", "old copy");
  // An empty config.txt is enough here: its presence shows that the new copy is there, not its
  // content. The old folder is not the default one and holds no pointer, so it can be removed
  // whole.
  write_file(target / "config.txt", "");
  write_file(def_ / "datafolder.txt", target.string() + "\n");
  write_file(def_ / "datafolder.moving", old_folder.string() + "\n" + target.string() + "\n");
  ASSERT_EQ(init(), 0);
  EXPECT_FALSE(fs::exists(old_folder));  // emptied and removed
  EXPECT_FALSE(fs::exists(def_ / "datafolder.moving"));
}

TEST_F(DatadirTest, InterruptedMoveToAFolderNotAvailable) {
  const fs::path target = root_ / "new";
  fs::create_directories(target);  // no config.txt
  write_file(def_ / "settings.ini", "old copy");
  write_file(def_ / "datafolder.txt", target.string() + "\n");
  write_file(def_ / "datafolder.moving", def_.string() + "\n" + target.string() + "\n");
  ASSERT_EQ(init(), 0);
  // The pointer already names the target, but without config.txt the target is not taken as a
  // complete copy. Deleting now could destroy the only good data, so the marker stays too and a
  // later start can decide again.
  EXPECT_TRUE(fs::exists(def_ / "datafolder.moving"));
  EXPECT_TRUE(fs::exists(def_ / "settings.ini"));
  EXPECT_TRUE(logged("datadir: move: " + target.string() + " is not available; the old copy " + def_.string() +
                     " is kept until it is"))
      << log_;
}

TEST_F(DatadirTest, InterruptedMoveMarkersThatAreNotUsed) {
  const fs::path inner = def_ / "inner";
  write_file(inner / "config.txt", "");
  write_file(def_ / "settings.ini", "must stay");
  // Each of these is dropped without deleting any data. In the last one the new folder lies inside
  // the old, so removing the old copy would take the new one with it.
  const std::string kMarkers[] = {
      "",                                            // empty
      def_.string() + "\n",                          // no second line
      "relative\n" + inner.string() + "\n",          // not absolute
      def_.string() + "\n" + inner.string() + "\n",  // the new folder inside the old one
  };
  for (const std::string& marker : kMarkers) {
    SCOPED_TRACE(marker);
    reset();
    // The pointer names the inner folder, so the move looks switched and the deletion of the old
    // copy would be next. Only the check of the marker itself protects settings.ini.
    write_file(def_ / "datafolder.txt", inner.string() + "\n");
    write_file(def_ / "datafolder.moving", marker);
    ASSERT_EQ(init(), 0);
    EXPECT_FALSE(fs::exists(def_ / "datafolder.moving"));
    EXPECT_EQ(read_file(def_ / "settings.ini"), "must stay");
    EXPECT_TRUE(fs::exists(inner / "config.txt"));
  }
}

TEST_F(DatadirTest, ConfigKeepsEveryLine) {
  ASSERT_EQ(init(), 0);
  const fs::path config = def_ / "config.txt";
  // One line ends in CR LF, one is 200 characters long and one is empty. The empty one is not
  // counted: 1 + 1 + 35 + 1 = 38 lines.
  std::string text = "last_version=1.1.3\r\n" + std::string(200, 'L') + "\n\n";
  for (int i = 0; i < 35; ++i) text += "player line " + std::to_string(i) + "\n";
  text += "import=trx-1.2.0\n";
  write_file(config, text);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(datadir_config_read(), 0);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(datadir_config_line_count(), 38);
  EXPECT_NE(log.find("line 2 is longer than 127 characters; it is kept as it is"), std::string::npos) << log;
  EXPECT_NE(log.find("has 38 lines (more than 32)"), std::string::npos) << log;
  EXPECT_EQ(datadir_version_imported(0), 1);
  EXPECT_EQ(datadir_last_version_is_113(), 1);
  // Full: nothing can be added, and nothing is written.
  ::testing::internal::CaptureStderr();
  // 38 lines are already over the limit of 32, so adding is refused before the file is touched.
  // The lines beyond the limit are still kept and still searched: the import line is the last of
  // them.
  EXPECT_EQ(datadir_set_import(1, 1), -1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(config), text);
  EXPECT_EQ(datadir_set_last_version(0), -1);
  EXPECT_EQ(read_file(config), text);
  // Removing a line rewrites the file with every other line whole (the CR
  // and the empty line dropped).
  EXPECT_EQ(datadir_set_import(0, 0), 0);
  std::string want = "last_version=1.1.3\n" + std::string(200, 'L') + "\n";
  for (int i = 0; i < 35; ++i) want += "player line " + std::to_string(i) + "\n";
  EXPECT_EQ(read_file(config), want);
  EXPECT_FALSE(fs::exists(def_ / "config.txt.tmp"));
}

TEST_F(DatadirTest, ConfigImportAndLastVersion) {
  ASSERT_EQ(init(), 0);
  const fs::path config = def_ / "config.txt";
  EXPECT_EQ(datadir_version_imported(0), 0);  // no file: empty table
  EXPECT_EQ(datadir_last_version_is_113(), 0);
  write_file(config, "last_version=1.1.3\nimport=trx-1.2.0\n");
  EXPECT_EQ(datadir_set_import(1, 1), 0);
  // The text is compared whole because the order of the lines is part of the result: last_version
  // ends up behind the line that used to follow it, and the new import line goes last.
  EXPECT_EQ(read_file(config), "import=trx-1.2.0\nlast_version=1.1.3\nimport=trx-1.1.3\n");
  ino_t before = inode_of(config);
  EXPECT_EQ(datadir_set_last_version(1), 0);  // already so: not rewritten
  EXPECT_EQ(datadir_set_import(1, 1), 0);
  // The same inode shows that the two calls found nothing to change and did not write the file
  // again.
  EXPECT_EQ(inode_of(config), before);
  EXPECT_EQ(datadir_set_import(0, 0), 0);
  EXPECT_EQ(read_file(config), "last_version=1.1.3\nimport=trx-1.1.3\n");
  // A table of exactly 32 lines takes no more.
  std::string full;
  // Tests the edge of the limit: 32 lines are a valid table, but a 33rd does not fit, and the file
  // must come out unchanged.
  for (int i = 0; i < 32; ++i) full += "x" + std::to_string(i) + "\n";
  write_file(config, full);
  EXPECT_EQ(datadir_set_import(0, 1), -1);
  EXPECT_EQ(datadir_set_last_version(0), -1);
  EXPECT_EQ(read_file(config), full);
}

TEST_F(DatadirTest, ConfigThatIsAFolderIsNeverReplaced) {
  ASSERT_EQ(init(), 0);
  // The config cannot be read as a file, so the change is refused. Treating it as an empty table
  // would lead to a write over something that is not a config file.
  fs::create_directories(def_ / "config.txt");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(datadir_set_import(0, 1), -1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::is_directory(def_ / "config.txt"));
}

// A version is ready when its library, its data file and its import line are all present. The
// steps add one at a time, and the answer stays 0 until the last is there.
TEST_F(DatadirTest, VersionReady) {
  ASSERT_EQ(init(), 0);
  write_file(def_ / "v120" / "game" / "lib" / "arm64-v8a" / "libgamecore.so", "elf");
  EXPECT_EQ(datadir_version_ready(0), 0);
  write_file(def_ / "v120" / "game" / "assets" / "main.obb", "obb");
  EXPECT_EQ(datadir_version_ready(0), 0);  // not imported
  EXPECT_EQ(datadir_set_import(0, 1), 0);
  EXPECT_EQ(datadir_version_ready(0), 1);
  EXPECT_EQ(datadir_versions_ready_count(), 1);
  EXPECT_EQ(datadir_set_import(1, 1), 0);
  EXPECT_EQ(datadir_version_ready(1), 0);                                                 // imported, but no files
  // Something exists under the library's name, but a folder does not count as the library, so the
  // version stays not ready although it is imported and its data file is there.
  fs::create_directories(def_ / "v113" / "game" / "lib" / "armeabi" / "libgamecore.so");  // a folder
  write_file(def_ / "v113" / "game" / "assets" / "main.113.com.orvane.android_googleplay.tsl_gp.obb", "obb");
  EXPECT_EQ(datadir_version_ready(1), 0);
}

TEST_F(DatadirTest, PathHelpers) {
  EXPECT_TRUE(path_same_folder("/a/b", "/a/b///"));
  EXPECT_FALSE(path_same_folder("/a/B", "/a/b"));
  // A shared prefix is not enough: /a/b and /a/bc differ, and /a/bc is not inside /a/b. The
  // comparison must end at a slash, and a folder is not inside itself.
  EXPECT_FALSE(path_same_folder("/a/b", "/a/bc"));
  EXPECT_TRUE(path_same_folder("/", "/"));
  EXPECT_TRUE(path_is_inside("/a/b/c", "/a/b/"));
  EXPECT_FALSE(path_is_inside("/a/bc", "/a/b"));
  EXPECT_FALSE(path_is_inside("/a/b", "/a/b"));
  EXPECT_FALSE(path_is_inside("/A/b/c", "/a/b"));
  std::string s = "/x//";
  path_strip_trailing_slashes(&s);
  EXPECT_EQ(s, "/x");
  char one[] = "/";
  // The root is the one path that keeps its slash, as stripping it would leave an empty path. This
  // call uses the overload for character arrays, the one above that for strings.
  path_strip_trailing_slashes(one);
  EXPECT_STREQ(one, "/");
  EXPECT_TRUE(datadir_is_pointer_name("datafolder.txt"));
  EXPECT_TRUE(datadir_is_pointer_name("datafolder.txt.tmp"));
  EXPECT_TRUE(datadir_is_pointer_name(".trx-moving"));
  EXPECT_FALSE(datadir_is_pointer_name("datafolder.txt2"));
  std::string first, second;
  write_file(root_ / "p", "/one/\r\n/two//");
  EXPECT_EQ(read_pointer_file((root_ / "p").c_str(), &first, &second), 1);
  // The carriage return is the last character of the line, so the slash before it is not a
  // trailing one and stays. The second line has no such ending and loses both slashes.
  EXPECT_EQ(first, "/one/\r");  // no carriage-return handling
  EXPECT_EQ(second, "/two");
  write_file(root_ / "p", std::string(3000, 'a'));
  EXPECT_EQ(read_pointer_file((root_ / "p").c_str(), &first, &second), 1);
  // A line is cut to 1,023 characters rather than refused. Only a file that cannot be read gives
  // 0, and a folder counts as one.
  EXPECT_EQ(first.size(), 1023u);
  EXPECT_EQ(read_pointer_file((root_ / "missing").c_str(), &first, &second), 0);
  EXPECT_EQ(read_pointer_file(root_.c_str(), &first, &second), 0);  // a folder
}

TEST_F(DatadirTest, WriteProbeAndReplace) {
  fs::create_directories(root_ / "w");
  EXPECT_TRUE(folder_is_writable((root_ / "w").c_str()));
  // The probe has to clean up after itself, or every start would leave a file in the player's
  // folder.
  EXPECT_FALSE(fs::exists(root_ / "w" / ".trx-write-test"));
  EXPECT_FALSE(folder_is_writable((root_ / "none").c_str()));
  EXPECT_FALSE(folder_is_writable("/proc/self"));
  // A probe name planted as a link does not write through it.
  write_file(root_ / "victim", "keep");
  fs::create_symlink(root_ / "victim", root_ / "w" / ".trx-write-test");
  EXPECT_TRUE(folder_is_writable((root_ / "w").c_str()));
  EXPECT_EQ(read_file(root_ / "victim"), "keep");
  EXPECT_EQ(write_text_file_replace((root_ / "w" / "f").c_str(), "one\n"), 0);
  EXPECT_EQ(write_text_file_replace((root_ / "w" / "f").c_str(), "two\n"), 0);
  EXPECT_EQ(read_file(root_ / "w" / "f"), "two\n");
  EXPECT_FALSE(fs::exists(root_ / "w" / "f.tmp"));
  fs::create_directories(root_ / "w" / "dir");
  // A file cannot take the place of a folder, so the replacement fails at its last step. The
  // temporary file is removed on that path as well.
  EXPECT_EQ(write_text_file_replace((root_ / "w" / "dir").c_str(), "x"), -1);
  EXPECT_FALSE(fs::exists(root_ / "w" / "dir.tmp"));
  EXPECT_EQ(write_text_file_replace((root_ / "nowhere" / "f").c_str(), "x"), -1);
}

TEST_F(DatadirTest, FailedReplaceKeepsTheOldFile) {
  write_file(root_ / "f", "old\n");
  // The size limit below applies to the whole process and would break the writes of later tests,
  // so it is set in a child that ends right after.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error instead, which is the case under test.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    // 5,000 bytes do not fit under the 100-byte limit, so the write breaks off partway. _exit
    // turns the expected -1 into status 0 and skips the exit handlers and stream buffers inherited
    // from the parent.
    _exit(write_text_file_replace((root_ / "f").c_str(), std::string(5000, 'x')) == -1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(root_ / "f"), "old\n");
  EXPECT_FALSE(fs::exists(root_ / "f.tmp"));
}

TEST_F(DatadirTest, TreeRemoveNeverFollowsLinks) {
  write_file(root_ / "outside" / "precious", "keep");
  write_file(root_ / "t" / "a" / "b" / "file", "x");
  // A link to a folder deep in the tree and a link to a file at its top: following either would
  // reach the files in outside, which must still be there after the removal.
  fs::create_directory_symlink(root_ / "outside", root_ / "t" / "a" / "link");
  fs::create_symlink(root_ / "outside" / "precious", root_ / "t" / "filelink");
  bool is_folder = false;
  EXPECT_TRUE(path_is_link((root_ / "t" / "a" / "link").c_str(), &is_folder));
  EXPECT_TRUE(is_folder);
  EXPECT_TRUE(path_is_link((root_ / "t" / "filelink").c_str(), &is_folder));
  EXPECT_FALSE(is_folder);
  EXPECT_FALSE(path_is_link((root_ / "t").c_str(), &is_folder));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(tree_remove((root_ / "t").c_str()), 0);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(root_ / "t"));
  EXPECT_EQ(read_file(root_ / "outside" / "precious"), "keep");
  EXPECT_NE(log.find("datadir: removed the link " + (root_ / "t" / "a" / "link").string() +
                     " (what it points to is not touched)"),
            std::string::npos)
      << log;
  EXPECT_EQ(tree_remove((root_ / "t").c_str()), 0);  // absent counts as removed
  EXPECT_EQ(mkdir_parents((root_ / "m" / "n" / "o").c_str()), 0);
  EXPECT_TRUE(fs::is_directory(root_ / "m" / "n" / "o"));
  // A plain file stands where a parent folder is needed, so the path cannot be made.
  EXPECT_EQ(mkdir_parents((root_ / "outside" / "precious" / "x").c_str()), -1);
}

TEST_F(DatadirTest, DirListGrows) {
  for (int i = 0; i < 100; ++i) write_file(root_ / "many" / ("f" + std::to_string(i)), "");
  DirList list;
  ASSERT_EQ(dir_list_folder((root_ / "many").c_str(), dir_list_collect, &list), 0);
  EXPECT_EQ(list.count, 100u);
  // 128 is the first power of two that holds the 100 entries, so the list has grown and kept all
  // of them.
  EXPECT_EQ(list.capacity, 128u);
  EXPECT_FALSE(list.failed);
  dir_list_free(&list);
  // The list was freed first, so nothing leaks when it is passed in again for a folder that cannot
  // be opened.
  EXPECT_EQ(dir_list_folder((root_ / "nope").c_str(), dir_list_collect, &list), -1);
}

TEST_F(DatadirTest, DialogSwitches) {
  // Either variable alone is enough to switch dialogs off. Unset, empty and "0" all count as no,
  // and any other text used here, such as "yes", counts as yes; a "0" in one does not cancel the
  // other.
  const struct {
    const char* no_dialogs;
    const char* no_error_box;
    int want;
  } kCases[] = {{"1", nullptr, 1}, {"0", nullptr, 0}, {"", nullptr, 0},     {nullptr, "yes", 1},
                {"0", "1", 1},     {nullptr, "0", 0}, {nullptr, nullptr, 0}};
  for (const auto& c : kCases) {
    if (c.no_dialogs)
      setenv("TRX_NO_DIALOGS", c.no_dialogs, 1);
    else
      unsetenv("TRX_NO_DIALOGS");
    if (c.no_error_box)
      setenv("TRX_NO_ERROR_BOX", c.no_error_box, 1);
    else
      unsetenv("TRX_NO_ERROR_BOX");
    EXPECT_EQ(dialog_disabled(), c.want) << (c.no_dialogs ? c.no_dialogs : "-") << " "
                                         << (c.no_error_box ? c.no_error_box : "-");
  }
  setenv("TRX_NO_DIALOGS", "1", 1);
  unsetenv("TRX_NO_ERROR_BOX");
}

TEST_F(DatadirTest, PumpKeepsOnlyDeviceEvents) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  // Events queued while SDL starts would end up in the list compared below.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  const Uint32 kPushed[] = {SDL_KEYDOWN,
                            SDL_TEXTINPUT,
                            SDL_MOUSEBUTTONDOWN,
                            SDL_MOUSEWHEEL,
                            SDL_FINGERDOWN,
                            SDL_JOYBUTTONDOWN,
                            SDL_JOYDEVICEADDED,
                            SDL_CONTROLLERAXISMOTION,
                            SDL_CONTROLLERDEVICEREMOVED,
                            SDL_JOYDEVICEREMOVED,
                            SDL_CONTROLLERDEVICEADDED,
                            SDL_QUIT};
  for (Uint32 type : kPushed) {
    SDL_Event e{};
    e.type = type;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  // Of the twelve events pushed, input such as keys, clicks and axis motion is dropped, so it does
  // not reach the game after a dialog closes. The quit request and the four device changes stay,
  // because losing one would leave the game with a wrong list of controllers.
  dialog_pump_events();
  std::vector<Uint32> left;
  SDL_Event e;
  while (SDL_PollEvent(&e)) left.push_back(e.type);
  SDL_Quit();
  // Both lists are sorted because the test is about which events remain, not about their order.
  std::sort(left.begin(), left.end());
  std::vector<Uint32> want = {SDL_QUIT, SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED, SDL_CONTROLLERDEVICEADDED,
                              SDL_CONTROLLERDEVICEREMOVED};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);
}

TEST_F(DatadirTest, TestMoveEndsTheProcess) {
  // The real move by default, a stand-in when a test sets one.
  for (int stand_in = 0; stand_in < 2; ++stand_in) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The variable and the hook are set in the child only, so the parent keeps its own environment
    // and the second round starts without the first one's settings.
    if (pid == 0) {
      setenv("TRX_TEST_MOVE_TO", (root_ / "moved").c_str(), 1);
      if (stand_in)
        datadir_test_move_set([](const char*, std::string* result) {
          *result = "stand-in";
          return -1;
        });
      datadir_init();
      // Reached only if datadir_init returns, which it must not do here; 7 differs from both
      // expected statuses and makes that visible.
      _exit(7);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), stand_in ? 2 : 0);
  }
  EXPECT_EQ(read_file(def_ / "datafolder.txt"), (root_ / "moved").string() + "\n");
}

}  // namespace

#endif  // TRX_TEST_HOOKS

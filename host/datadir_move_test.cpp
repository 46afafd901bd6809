/*
 * Exercises data-folder moves, their recovery after a kill, version removal and the folder picker
 * on real files in a temporary folder that each test gets for itself. The usual path is to build a
 * tree, take its digests, resolve the data folder with init(), run a move, and compare digests,
 * pointer, marker and log with what they should be. Environment, resolved folder, move state and
 * hooks belong to the whole process, so the fixture resets them around each test, and init() has
 * to come after the files and variables it is to read. The kill tests run the move in a child
 * process, then call init() here as the next start.
 */
#include "host/datadir_move.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/checksum.h"
#include "host/datadir.h"
#include "runtime/host_layer.h"
#include "support/test_files.h"

// POSIX leaves this declaration to the program. run_driver walks the array to build the child's
// environment.
extern char** environ;

// The data folder is resolved once per process and a move is done once per
// process; the tests need the resets that only test builds have.
#if TRX_TEST_HOOKS

namespace fs = std::filesystem;

namespace {

// Cleared before and after each test, because the environment outlives a test and a leftover value
// would steer the next one's resolution or move.
const char* kVars[] = {"TRX_DATADIR_ROOT",    "TRX_DATADIR_DEFAULT", "TRX_DATA_DIR",      "TRX_DEFAULT_DIR",
                       "TRX_DATADIR_MIGRATE", "TRX_TEST_MOVE_TO",    "TRX_MOVE_ABORT_AT", "TRX_PICK_FOLDER"};

// The two large files of the tree are this size and one byte more, and two of the kill cases count
// their bytes in it.
constexpr size_t kMiB = 1 << 20;

// Creates missing parent folders first, so one call can place a file at any depth of a tree.
void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  write_file(p, text);
}

// The return turns the char array into a string up to its first zero byte, so it relies on
// sha256_final_hex ending the text with one.
std::string sha256_of(const std::string& bytes) {
  Sha256Context c;
  sha256_init(&c);
  sha256_update(&c, bytes.data(), bytes.size());
  char hex[kSha256HexSize];
  sha256_final_hex(&c, hex);
  return hex;
}

// Every entry below a folder: a file's SHA-256, "folder" for a folder,
// "link" for a link. The pointer names and the stage at its top are left out.
std::map<std::string, std::string> digests(const fs::path& root) {
  std::map<std::string, std::string> out;
  // An absent folder gives the same empty map as an empty one. A target that a failed move created
  // and left empty therefore still compares equal to its state before the move.
  if (!fs::exists(root)) return out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path rel = it->path().lexically_relative(root);
    const std::string top = rel.begin()->string();
    // Such names are skipped only at depth 0; the same name deeper down is recorded like any other
    // entry. For a folder, continue alone would not be enough: the iterator would still descend
    // into it, so its recursion is switched off first.
    if (it.depth() == 0 && datadir_is_pointer_name(top.c_str())) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    // Asked before is_directory, which follows links and would report a link to a folder as a
    // folder. The iterator does not descend into linked folders by default, so a link gives
    // exactly one entry.
    if (it->is_symlink())
      out[rel.string()] = "link";
    else if (it->is_directory())
      out[rel.string()] = "folder";
    else
      out[rel.string()] = sha256_of(read_file(it->path()));
  }
  return out;
}

// A data folder as a player has it: nested folders, an empty file, files of
// exactly 1 MiB and 1 MiB + 1, UTF-8 names, the import state and settings.
void make_data_tree(const fs::path& d) {
  // The tree has seven top-level entries: two files and the folders saves, v120, screenshots,
  // Ünïcödé and "empty folder". The kill test counts renames against that number in kEntries, so
  // an entry added here has to be counted there too.
  put(d / "config.txt", "import=trx-1.2.0\nlast_version=1.2.0\n");
  put(d / "settings.ini", "[video]\nwidth=1280\n");
  put(d / "saves" / "files" / "save.bin", std::string(260000, '\x5a'));
  put(d / "saves" / "files" / "tsl.bin", "tsl");
  fs::create_directories(d / "saves" / "storage");
  put(d / "saves" / "backups" / "save-20240101-120000.bin", "old save");
  put(d / "v120" / "game" / "raw" / "empty.dat", "");
  std::string mib(kMiB, '\0');
  // i * 131 alone repeats every 256 bytes; the XOR with i >> 9 changes the pattern every 512. Byte
  // 0 is 0 and byte 512 is 1, so neighbouring stretches differ and a copy that swaps or repeats
  // them gets another digest.
  for (size_t i = 0; i < mib.size(); ++i) mib[i] = static_cast<char>((i * 131) ^ (i >> 9));
  put(d / "v120" / "game" / "assets" / "main.obb", mib);
  // 1048577 bytes: one byte is left over after the first full MiB, so a copy loop working in such
  // blocks has to handle a last block of a single byte.
  put(d / "v120" / "game" / "lib" / "arm64-v8a" / "libgamecore.so", mib + "!");
  put(d / "screenshots" / "スクリーン ショット.png", "png bytes");
  put(d / "Ünïcödé" / "ファイル.txt", "utf-8");
  fs::create_directories(d / "empty folder");
}

// Sets or clears the immutable flag of an open file (root only).
bool ioctl_immutable(int fd, bool on) {
  // Reads the flags first and changes one bit, so the file's other flags survive. False means that
  // the file system has no such flags or that the process may not set them, and the caller then
  // skips its test.
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  return ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
}

// Counts pointer names as well, unlike digests, so a test that has such files at the top must
// subtract them. The symlink check is needed because is_regular_file follows links and would add
// the size of what they point to.
int64_t tree_bytes(const fs::path& d) {
  int64_t n = 0;
  for (auto& e : fs::recursive_directory_iterator(d))
    if (e.is_regular_file() && !e.is_symlink()) n += static_cast<int64_t>(e.file_size());
  return n;
}

// A child that ended sets either exit_code or signal. When it could not be started both keep their
// defaults, -1 and 0, which match no result the tests expect.
struct RunResult {
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string err;
};

// Gives each test a root folder with a default data folder inside it and two main steps: init()
// stands for a program start, move() for a whole move up to its end. The derived fixtures add
// checks or tree builders on top of the same setup.
class MoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test processes that run at the same time apart. The
    // removal after it clears what a killed run with the same id may have left behind.
    root_ = fs::temp_directory_path() / ("trx-move-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Has to run before TRX_DEFAULT_DIR is set below, since that name is in kVars too and would be
    // cleared again.
    for (const char* v : kVars) unsetenv(v);
    // Not in kVars, so it stays set after the test. The one test that unsets it has to put it back
    // itself.
    setenv("TRX_NO_DIALOGS", "1", 1);
    def_ = root_ / "default";
    fs::create_directories(def_);
    setenv("TRX_DEFAULT_DIR", def_.c_str(), 1);
    // The default folder has just been created and the variable set, so nothing resolved by an
    // earlier test may be carried into this one.
    datadir_test_reset();
    datadir_test_move_set(nullptr);
    datadir_move_test_hooks_set(nullptr);
  }
  void TearDown() override {
    // The hooks are process-wide; left in place they would step into the next test's move.
    datadir_move_test_hooks_set(nullptr);
    for (const char* v : kVars) unsetenv(v);
    datadir_test_reset();
    std::error_code ec;
    // The error_code form keeps a file that cannot be deleted from throwing out of TearDown and
    // failing a test that passed.
    fs::remove_all(root_, ec);
  }
  // Resolves the data folder as a new process would.
  void init() {
    // Tests call init() several times to play several starts. A second move after a finished one
    // works only because this reset also lifts the "done in this run" state.
    datadir_test_reset();
    // Cleared at each init, not just in SetUp, so that a second start within one test begins
    // without them, as the first did.
    unsetenv("TRX_DATADIR_ROOT");
    unsetenv("TRX_DATADIR_DEFAULT");
    ::testing::internal::CaptureStderr();
    int rc = datadir_init();
    log_ = ::testing::internal::GetCapturedStderr();
    // A failed ASSERT leaves this helper but not the calling test, which goes on with whatever was
    // resolved. The log is fetched before the check so that it can be shown.
    ASSERT_EQ(rc, 0) << log_;
  }
  // Starts a move, waits for its end; the move's log lands in log_.
  int move(const fs::path& target, int* start_rc = nullptr) {
    ::testing::internal::CaptureStderr();
    // The capture starts before this call and ends after the wait, because the move thread writes
    // its log lines while the loop below sleeps. After a refusal nothing is running and the loop
    // ends at once.
    int rc = datadir_move_start(target.c_str());
    // After 60 seconds the wait is given up and the state returned is still kMoveCopying, so a
    // hanging move shows as a failed check and does not block the test program.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (datadir_move_running() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    log_ = ::testing::internal::GetCapturedStderr();
    if (start_rc != nullptr) *start_rc = rc;
    // Also leaves the percent and the result text in percent_ and text_, which tests read after
    // the call. They describe the latest move only.
    return datadir_move_status(&percent_, text_, sizeof text_);
  }
  bool logged(const std::string& s) const { return log_.find(s) != std::string::npos; }
  std::string pointer() const {
    return fs::exists(def_ / "datafolder.txt") ? read_file(def_ / "datafolder.txt") : std::string("<none>");
  }

  // The data folder in another place than the default folder (the pointer
  // names it), resolved.
  void use_data_folder(const fs::path& data) {
    // Folder and pointer have to be there before init(), which resolves from them. The pointer
    // holds the path followed by one line break, the form the tests also expect a move to write.
    fs::create_directories(data);
    put(def_ / "datafolder.txt", data.string() + "\n");
    init();
    // Without this check a pointer that was ignored would let a test carry on against the default
    // folder and pass for the wrong reason.
    ASSERT_EQ(datadir_path(), data.string());
  }

  // Runs the driver program to its end and returns how it ended, with its stderr. A child is
  // needed because the kill cases end the process in mid-move, which would take the test program
  // with it.
  RunResult run_driver(const std::map<std::string, std::string>& env_set, const std::vector<std::string>& args) {
    std::vector<std::string> env_s;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      std::string name = entry.substr(0, entry.find('='));
      // Inherited names that start with TRX are dropped, so the child sees just the values added
      // below. Otherwise TRX_DEFAULT_DIR would stand in the array twice, and which one counts
      // would be up to the lookup.
      if (name.rfind("TRX", 0) == 0) continue;
      env_s.push_back(entry);
    }
    env_s.push_back("TRX_NO_DIALOGS=1");
    env_s.push_back("TRX_DEFAULT_DIR=" + def_.string());
    for (const auto& [name, value] : env_set) env_s.push_back(name + "=" + value);
    std::vector<char*> envp;
    // Pointers into the strings are taken only once env_s is complete, because a later push_back
    // could move the strings and leave them dangling. The null added afterwards marks the end of
    // the array; argv below follows the same order.
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_s = {TRX_MOVE_DRIVER};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    const fs::path err = root_ / "driver.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's stderr to a file, so the parent can wait first and read afterwards. A pipe
    // that nobody reads could fill up and block the child for good.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    RunResult r;
    // Returns an error number and does not set errno. It takes argv[0] as a path and does not
    // search PATH, so TRX_MOVE_DRIVER has to name the program file itself.
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      return r;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Wait status holds either an exit code or a signal, and each macro pair is valid for its own
    // kind only.
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    r.err = read_file(err);
    return r;
  }

  // def_ lies inside root_, which the refusal cases use: root_ as a target encloses the data
  // folder.
  fs::path root_, def_;
  std::string log_;
  // Outside 0 to 100, so a status call that never filled it would show.
  int percent_ = -1;
  // Has to take the longest reason uncut: the refusal test compares a message that carries a name
  // of 1100 letters.
  char text_[1400] = {};
};

// ---- Refusals ---------------------------------------------------------------------

// An empty folder whose entries cannot be written: a read-only folder for an
// ordinary user; for root (who may write anywhere) an empty folder of sysfs.
std::optional<fs::path> unwritable_empty_folder(const fs::path& scratch) {
  if (geteuid() != 0) {
    fs::path p = scratch / "read-only";
    fs::create_directories(p);
    // Readable and searchable, so the move can list the folder and find it empty, and fails only
    // when it tries to write. TearDown can still remove it: deleting an empty folder takes write
    // permission on its parent.
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_exec);
    return p;
  }
  for (const char* c : {"/sys/kernel/software_nodes", "/sys/kernel/iommu_groups", "/sys/class/pps", "/sys/class/nd",
                        "/sys/kernel/tracing", "/sys/kernel/debug", "/sys/fs/bpf"}) {
    std::error_code ec;
    // A candidate has to exist, be listable, be empty and refuse writes. Errors go into ec and
    // rule the candidate out, where the plain forms would throw on a missing or unreadable path.
    if (fs::is_directory(c, ec) && fs::is_empty(c, ec) && !ec && !folder_is_writable(c)) return fs::path(c);
  }
  return std::nullopt;
}

TEST_F(MoveTest, RefusalsInOrderLeaveEverythingAsItWas) {
  make_data_tree(def_);
  put(root_ / "a-file", "x");
  put(root_ / "full" / "something.txt", "player's");
  // A .DS_Store directly in the target is overlooked, as a later test shows, but one inside a
  // subfolder counts as content.
  put(root_ / "deep-full" / "sub" / ".DS_Store", "");
  fs::create_directories(root_ / "with-link");
  // A link counts as content as well, whatever it points to.
  fs::create_symlink(root_ / "a-file", root_ / "with-link" / "l");
  // These two links reach the data folder and its parent under other names. The cases that use
  // them pass only if resolved paths are compared, not the text of the path.
  fs::create_directory_symlink(def_, root_ / "to-data");
  fs::create_directory_symlink(root_, root_ / "to-root");
  const std::string d = def_.string();
  const std::optional<fs::path> unwritable = unwritable_empty_folder(root_);
  struct Case {
    std::string target;
    std::string reason;
  };
  // Each pair is a target and the exact reason expected. Both directions of nesting are refused: a
  // target inside the data folder would become part of what is copied and later deleted, and a
  // target around it would hold the old copy within the new.
  std::vector<Case> cases = {
      {d + "/sub", "one folder is inside the other"},
      {d + "/sub///", "one folder is inside the other"},
      {root_.string(), "one folder is inside the other"},
      {root_.string() + "/", "one folder is inside the other"},
      {(root_ / "to-data" / "sub").string(), "one folder is inside the other"},  // into it through a link
      {(root_ / "to-root").string(), "one folder is inside the other"},          // around it through a link
      {d + "/../default/x", "one folder is inside the other"},
      {d, "that is already the data folder"},
      {d + "//", "that is already the data folder"},
      {(root_ / "to-data").string(), "that is already the data folder"},
      {d + "/saves/..", "that is already the data folder"},
      {(root_ / "a-file" / "sub").string(), "cannot create " + (root_ / "a-file" / "sub").string()},
      {(root_ / "a-file").string(), "cannot create " + (root_ / "a-file").string()},
      {(root_ / "full").string(),
       (root_ / "full").string() + " is not empty; choose an empty folder or create a new one"},
      {(root_ / "deep-full").string(),
       (root_ / "deep-full").string() + " is not empty; choose an empty folder or create a new one"},
      {(root_ / "with-link").string(),
       (root_ / "with-link").string() + " is not empty; choose an empty folder or create a new one"},
  };
  // Pointer and marker keep one path per line, so a path with a line break would be read back as
  // two.
  const std::string line_break = (root_ / "two\nlines").string();
  cases.push_back({line_break, "the path " + line_break + " holds a line break, which datafolder.txt cannot hold"});
  // Longer than Linux file systems allow for one name, so creating it would fail too. The expected
  // reason is the length, which means that it is checked before the folder is created.
  const std::string too_long = (root_ / std::string(1100, 'l')).string();
  cases.push_back({too_long, "the path " + too_long + " is too long"});
  if (unwritable) cases.push_back({unwritable->string(), "cannot write in " + unwritable->string()});
  init();
  const auto before = digests(def_);
  const auto full_before = digests(root_ / "full");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // Back to idle, so that state, percent and text checked below come from this case and not from
    // the one before.
    datadir_move_test_reset();
    int start_rc = 0;
    EXPECT_EQ(move(c.target, &start_rc), kMoveFailed);
    // A refusal is already known when the start call returns, unlike a failure on the move thread,
    // where the start gives 0.
    EXPECT_EQ(start_rc, -1);
    EXPECT_STREQ(text_, c.reason.c_str());
    EXPECT_TRUE(logged("datadir: move: refused: " + c.reason)) << log_;
    EXPECT_EQ(percent_, 0);
    EXPECT_EQ(pointer(), "<none>");
    EXPECT_FALSE(fs::exists(def_ / "datafolder.moving"));
    EXPECT_EQ(datadir_settings_path(), d + "/settings.ini");
  }
  // Compared once after all cases: a change made by any one of them would still show here.
  EXPECT_EQ(digests(def_), before);
  EXPECT_EQ(digests(root_ / "full"), full_before);
  // Targets refused for their place must not be created first and rejected afterwards; the next
  // line checks the same for the path through "..".
  EXPECT_FALSE(fs::exists(def_ / "sub"));
  EXPECT_FALSE(fs::exists(def_ / "x"));
  EXPECT_FALSE(fs::exists(line_break));
  // Stands at the end so that all the other cases have run. The skip only reports that the
  // unwritable case was left out, and failures recorded above still count.
  if (!unwritable) GTEST_SKIP() << "no folder that cannot be written was found";
}

// With the variable set, a switched pointer would have no effect at the next start, so the move is
// refused before the target is created.
TEST_F(MoveTest, DataDirVariableDecides) {
  setenv("TRX_DATA_DIR", (root_ / "env").c_str(), 1);
  init();
  EXPECT_EQ(move(root_ / "target"), kMoveFailed);
  EXPECT_STREQ(text_, "TRX_DATA_DIR is set; it decides the data folder");
  EXPECT_FALSE(fs::exists(root_ / "target"));
}

TEST_F(MoveTest, TargetOfOnlyEmptyFoldersAndDsStoreIsEmpty) {
  make_data_tree(def_);
  const fs::path target = root_ / "new";
  fs::create_directories(target / "an empty one");
  fs::create_directories(target / "saves");  // empty: the copy's saves take its place
  put(target / ".DS_Store", "finder");
  init();
  const auto before = digests(def_);
  ASSERT_EQ(move(target), kMoveDone) << log_ << text_;
  auto after = digests(target);
  // erase returns 1 only if the entry was there, so these lines also prove that the move left the
  // target's own entries alone. "saves" is not erased, since the copy has it as well.
  EXPECT_EQ(after.erase("an empty one"), 1u);
  EXPECT_EQ(after.erase(".DS_Store"), 1u);
  EXPECT_EQ(after, before);
}

TEST_F(MoveTest, TargetHoldingADataFolderIsTakenAsItIs) {
  make_data_tree(def_);
  const fs::path target = root_ / "other";
  // config.txt is what marks the target as a data folder. Without it the same files would be
  // refused as "not empty".
  put(target / "config.txt", "import=trx-1.1.3\n");
  put(target / "saves" / "files" / "save.bin", "theirs");
  init();
  const auto before = digests(def_);
  const auto target_before = digests(target);
  int start_rc = -1;
  // The trailing slash is given on purpose: result text, pointer and log must all carry the path
  // without it.
  EXPECT_EQ(move(target.string() + "/", &start_rc), kMoveDone);
  EXPECT_EQ(start_rc, 0);
  EXPECT_STREQ(text_, target.c_str());
  EXPECT_EQ(pointer(), target.string() + "\n");
  EXPECT_TRUE(logged("datadir: move: " + target.string() +
                     " already holds a data folder: using it as it is (nothing copied); " + def_.string() +
                     " is left as it is"))
      << log_;
  EXPECT_EQ(digests(def_), before);
  EXPECT_EQ(digests(target), target_before);
  EXPECT_FALSE(fs::exists(def_ / "datafolder.moving"));
  // The settings stay where they were read: the next start reads the target's.
  EXPECT_EQ(datadir_settings_path(), (def_ / "settings.ini").string());

  // Done is final for the process: a second move changes nothing.
  const fs::path third = root_ / "third";
  // Called directly, as nothing starts that could be waited for. The -1 leaves state and text as
  // they were, so the status still names the first target and not a refusal.
  EXPECT_EQ(datadir_move_start(third.c_str()), -1);
  EXPECT_EQ(datadir_move_status(nullptr, text_, sizeof text_), kMoveDone);
  EXPECT_STREQ(text_, target.c_str());
  EXPECT_FALSE(fs::exists(third));
  EXPECT_EQ(pointer(), target.string() + "\n");
}

TEST_F(MoveTest, DefaultFolderHoldingADataFolderDropsThePointer) {
  // Its own config.txt makes the default folder a data folder, so moving there means taking it
  // over, not copying into it.
  put(def_ / "config.txt", "import=trx-1.2.0\n");
  use_data_folder(root_ / "elsewhere");
  make_data_tree(root_ / "elsewhere");
  EXPECT_EQ(move(def_), kMoveDone) << text_;
  // No pointer file means the default folder, so choosing that folder removes the file where
  // another target would be written into it.
  EXPECT_EQ(pointer(), "<none>");
  EXPECT_TRUE(fs::exists(root_ / "elsewhere" / "config.txt"));  // left as it is
}

// ---- Moves ---------------------------------------------------------------------------

TEST_F(MoveTest, MoveCopiesVerifiesSwitchesAndDeletesTheOldCopy) {
  make_data_tree(def_);
  // Counts as a pointer name, so it is neither copied nor deleted, and digests leaves it out on
  // both sides.
  put(def_ / "datafolder.txt.bak", "a pointer name: stays");
  init();
  const auto before = digests(def_);
  // 21 is the length of the text just written. If that text changes, this number has to change
  // with it.
  const int64_t bytes = tree_bytes(def_) - 21;  // the pointer name is not moved
  const fs::path target = root_ / "new place";
  EXPECT_EQ(move(target), kMoveDone) << log_ << text_;
  EXPECT_EQ(percent_, 100);
  EXPECT_STREQ(text_, target.c_str());
  EXPECT_EQ(digests(target), before);
  EXPECT_EQ(tree_bytes(target), bytes);
  EXPECT_FALSE(fs::exists(target / ".trx-moving"));
  // The old copy is gone; the default folder keeps only its pointer names.
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(def_)) left.push_back(e.path().filename().string());
  // A directory iterator gives no particular order, so the names are sorted before they are
  // compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"datafolder.txt", "datafolder.txt.bak"}));
  EXPECT_EQ(pointer(), target.string() + "\n");
  // The settings path follows the finished move within the same run; a later save to the old path
  // would go to a folder whose contents were deleted.
  EXPECT_EQ(datadir_settings_path(), (target / "settings.ini").string());
  EXPECT_EQ(datadir_path(), def_.string());  // the process keeps its folder; the next start takes the new one
  // The two large files and the save come to 2357153 bytes, which with the small files is shown as
  // 2 MB.
  EXPECT_TRUE(logged("datadir: move: " + def_.string() + " -> " + target.string() + " (2 MB), copying")) << log_;
  EXPECT_TRUE(logged("datadir: move: done, the data folder is now " + target.string() + "; the old copy is deleted"))
      << log_;
  EXPECT_EQ(datadir_move_start((root_ / "again").c_str()), -1);  // done is final
  EXPECT_FALSE(fs::exists(root_ / "again"));

  // The next start finds it there, and it moves back into the default folder:
  // the pointer goes, the old folder itself too.
  init();
  EXPECT_EQ(datadir_path(), target.string());
  EXPECT_EQ(move(def_), kMoveDone) << log_ << text_;
  EXPECT_EQ(pointer(), "<none>");
  // An old folder elsewhere is removed itself, while the default folder in the first move stayed
  // because it holds the pointer.
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(digests(def_), before);
  EXPECT_EQ(datadir_settings_path(), (def_ / "settings.ini").string());
}

TEST_F(MoveTest, StatusWhileIdleAndCopying) {
  int percent = -1;
  // Starts with text in it, to show that the idle state writes an empty string and does not leave
  // the buffer alone.
  char text[64] = "x";
  EXPECT_EQ(datadir_move_status(&percent, text, sizeof text), kMoveIdle);
  EXPECT_EQ(percent, 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(datadir_move_running(), 0);
  // The null arrays are never written, since no candidates are offered.
  EXPECT_EQ(datadir_candidates(nullptr, nullptr, 8), 0);

  // Held at the first read-back: copying, with a percent and no text.
  make_data_tree(def_);
  init();
  // 0 means not reached, 1 held in the hook, 2 released. It is static because the hook is a plain
  // function pointer: a lambda that captured a local would not convert to it.
  static std::atomic<int> stage{0};
  // The static initialiser runs once per process, so a repeated run of this test would otherwise
  // start with the value left by the last one.
  stage = 0;
  DatadirMoveTestHooks hooks;
  hooks.before_read_back = [](const char*) {
    // Only the first call waits: it swaps 0 for 1 and stays until the test stores 2. The next call
    // swaps 2 for 1, gets 2 back and passes straight through, as do all later ones.
    if (stage.exchange(1) == 0)
      while (stage.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  datadir_move_test_hooks_set(&hooks);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(datadir_move_start((root_ / "new").c_str()), 0);
  while (stage.load() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The hook holds the move thread at its first file, so these checks cannot race with the end of
  // the move.
  EXPECT_EQ(datadir_move_status(&percent, text, sizeof text), kMoveCopying);
  EXPECT_EQ(datadir_move_running(), 1);
  EXPECT_GE(percent, 0);
  EXPECT_LT(percent, 100);
  EXPECT_STREQ(text, "");
  // Returns -1 without touching the running move: its state stays, and the new target is not
  // created.
  EXPECT_EQ(datadir_move_start((root_ / "other").c_str()), -1);  // one at a time
  EXPECT_FALSE(fs::exists(root_ / "other"));
  EXPECT_EQ(datadir_settings_path(), (def_ / "settings.ini").string());
  // Lets the hook go. Without it the loop below would wait for a move that never ends.
  stage = 2;
  while (datadir_move_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(datadir_move_status(&percent, text, sizeof text), kMoveDone);
  EXPECT_EQ(percent, 100);
  // The buffer takes 63 characters and the final zero. substr covers both cases, a path that fits
  // and one that is cut.
  EXPECT_EQ(std::string(text), (root_ / "new").string().substr(0, sizeof text - 1));  // cut to the buffer
}

// ---- Failures: everything stays as it was ------------------------------------------

class MoveFailure : public MoveTest {
 protected:
  // Runs a move that must fail and checks that the data folder, the pointer
  // and the target are as they were.
  void expect_failure(const fs::path& target, const std::string& reason) {
    // Taken before the move, through datadir_path(), because some tests have their data folder
    // outside the default folder.
    const auto before = digests(datadir_path());
    const auto target_before = digests(target);
    const std::string pointer_before = pointer();
    EXPECT_EQ(move(target), kMoveFailed) << log_;
    EXPECT_EQ(std::string(text_), reason) << log_;
    EXPECT_TRUE(logged("datadir: move: failed, the data folder stays " + std::string(datadir_path()) + ": " + reason))
        << log_;
    EXPECT_EQ(digests(datadir_path()), before);
    EXPECT_EQ(digests(target), target_before);
    // digests leaves this name out at the top of a folder, so a stage left behind would pass the
    // comparison above. The marker is checked by itself further down for the same reason.
    EXPECT_FALSE(fs::exists(target / ".trx-moving"));
    EXPECT_EQ(pointer(), pointer_before);
    EXPECT_FALSE(fs::exists(def_ / "datafolder.moving"));
    EXPECT_EQ(std::string(datadir_settings_path()), std::string(datadir_path()) + "/settings.ini");
  }
};

TEST_F(MoveFailure, LinkInsideFailsBeforeAnythingIsWritten) {
  make_data_tree(def_);
  put(root_ / "outside" / "big", "what the link points to");
  fs::create_directory_symlink(root_ / "outside", def_ / "saves" / "linked");
  // The link sits one level down in saves, so it is found only if the whole tree is measured and
  // not just its top level.
  init();
  const fs::path target = root_ / "new";
  expect_failure(target, (def_ / "saves" / "linked").string() +
                             " is a link (symlink or junction): a move would not copy what it points to; remove it "
                             "(or move it by hand), then move again");
  // The link is found while the tree is being measured, before the log line that announces the
  // copying.
  EXPECT_FALSE(logged("copying")) << log_;
  // The target folder itself has been created by then; it stays, but with nothing in it.
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_EQ(read_file(root_ / "outside" / "big"), "what the link points to");
  EXPECT_TRUE(fs::is_symlink(def_ / "saves" / "linked"));

  // Removed, the next attempt goes through.
  fs::remove(def_ / "saves" / "linked");
  // A failed move can be followed by another in the same run without a reset, unlike a finished
  // one.
  EXPECT_EQ(move(target), kMoveDone) << text_;
}

TEST_F(MoveFailure, NotEnoughFreeSpace) {
  struct statvfs vfs {};
  ASSERT_EQ(statvfs(def_.c_str(), &vfs), 0);
  // f_bavail is counted in units of f_frsize and leaves out blocks reserved for root.
  const uint64_t free_bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  // With 10 TiB free the file below would get about 15 TiB, half as much again plus 1 GiB. That is
  // close to the 16 TiB at which a file on ext4 with 4 KiB blocks ends, so more free space skips
  // the test.
  if (free_bytes > (10ull << 40)) GTEST_SKIP() << "too much free space for a sparse file to exceed it";
  make_data_tree(def_);
  // A sparse file larger than the free space: nothing of it is on the disk.
  const uint64_t size = free_bytes + free_bytes / 2 + (1ull << 30);
  const fs::path sparse = def_ / "v113" / "huge.obb";
  fs::create_directories(sparse.parent_path());
  int fd = open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // ftruncate sets the length without allocating blocks, so the test takes almost no disk space
  // while the file counts with its full size.
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
  close(fd);
  init();
  const int64_t total = tree_bytes(def_);
  const fs::path target = root_ / "new";
  fs::create_directories(target);
  uint64_t free_now = 0;
  ASSERT_EQ(host_free_space(target.c_str(), &free_now), 0);
  // A tenth is asked for on top of the data: 1000 MB of files need 1100 MB free.
  const int64_t needed = total + total / 10;
  const std::string want_prefix = "not enough free space in " + target.string() + " (";
  EXPECT_EQ(move(target), kMoveFailed);
  // The number of free megabytes can change between a measurement here and the one in the move, so
  // only the text before it and the needed amount after it are compared.
  EXPECT_EQ(std::string(text_).rfind(want_prefix, 0), 0u) << text_;
  EXPECT_NE(std::string(text_).find(" MB free, " + std::to_string(needed / 1048576) + " MB needed)"), std::string::npos)
      << text_;
  EXPECT_FALSE(logged("copying"));
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_FALSE(fs::exists(def_ / "datafolder.moving"));
  EXPECT_EQ(fs::file_size(sparse), size);
}

TEST_F(MoveFailure, ReadBackMismatch) {
  make_data_tree(def_);
  init();
  DatadirMoveTestHooks hooks;
  // Runs on the move thread after a copy is written and before it is read back, the one moment
  // when a damaged copy can be caught by the check.
  hooks.before_read_back = [](const char* copy) {
    if (std::string(copy).find("libgamecore.so") == std::string::npos) return;
    int fd = open(copy, O_RDWR);
    ASSERT_GE(fd, 0);
    char b = 0;
    // The file is 1048577 bytes long, so this offset is the last byte of its first MiB, with one
    // more byte behind it.
    ASSERT_EQ(pread(fd, &b, 1, 1048575), 1);  // the last byte of the first block
    // Inverting changes the byte whatever it was; writing a fixed value might happen to store the
    // same one.
    b = static_cast<char>(~b);
    ASSERT_EQ(pwrite(fd, &b, 1, 1048575), 1);
    close(fd);
  };
  datadir_move_test_hooks_set(&hooks);
  expect_failure(root_ / "new", "the copy of " +
                                    (def_ / "v120" / "game" / "lib" / "arm64-v8a" / "libgamecore.so").string() +
                                    " does not match (SHA-256)");
}

TEST_F(MoveFailure, RenameFailureTakesBackWhatWasRenamed) {
  make_data_tree(def_);
  init();
  // Static for the same reason as in the status test: the hook cannot capture. The move thread
  // writes both variables, and the test reads failing only after move() has seen the end.
  static std::atomic<int> renames{0};
  static std::string failing;
  renames = 0;
  DatadirMoveTestHooks hooks;
  hooks.rename_error = [](const char* staged) {
    // The third rename fails, so two entries are already in the target and have to go back.
    if (++renames == 3) {
      failing = staged;
      return EIO;
    }
    return 0;
  };
  datadir_move_test_hooks_set(&hooks);
  const fs::path target = root_ / "new";
  // The reason names the staged entry that could not be renamed.
  const auto before = digests(def_);
  // expect_failure cannot be used here, since the reason holds a path that is known only after the
  // move has run.
  EXPECT_EQ(move(target), kMoveFailed);
  EXPECT_EQ(std::string(text_), "cannot rename " + failing + " (Input/output error)");
  EXPECT_EQ(failing.rfind((target / ".trx-moving").string() + "/", 0), 0u) << failing;
  EXPECT_EQ(digests(def_), before);
  // Stricter than comparing digests: a stage left behind would make the folder non-empty.
  EXPECT_TRUE(fs::is_empty(target)) << "renamed entries are taken back";
  EXPECT_EQ(pointer(), "<none>");
  EXPECT_FALSE(fs::exists(def_ / "datafolder.moving"));
}

TEST_F(MoveFailure, FolderInTheWayFailsBeforeAnyRename) {
  // The default folder, used for one run while the data folder was away,
  // has saves of its own: a move back into it must not mix the two.
  put(def_ / "saves" / "files" / "save.bin", "the default folder's own save");
  // This name sorts before saves. If renames began before the whole list was checked, this file
  // would already be replaced when saves fails, and its old text would be lost.
  put(def_ / "aaa.txt", "sorted before saves");
  use_data_folder(root_ / "away");
  make_data_tree(root_ / "away");
  put(root_ / "away" / "aaa.txt", "the data folder's");
  const auto default_before = digests(def_);
  // The default folder has files but no config.txt and is still not refused as "not empty", so the
  // clash has to be found in the move. rename cannot replace a folder that has entries, hence the
  // error text.
  expect_failure(def_, "cannot rename " + (def_ / ".trx-moving" / "saves").string() + " (Directory not empty)");
  EXPECT_EQ(digests(def_), default_before);
  EXPECT_EQ(read_file(def_ / "aaa.txt"), "sorted before saves");
}

TEST_F(MoveFailure, MarkerOrPointerThatCannotBeWritten) {
  // A folder where the file should be: the marker cannot be written before
  // the copy, the pointer not after every rename.
  for (const char* name : {"datafolder.moving", "datafolder.txt"}) {
    SCOPED_TRACE(name);
    // The second round starts from nothing, because the folder put in the way by the first would
    // stop the marker again before the pointer is ever reached.
    fs::remove_all(def_);
    make_data_tree(def_);
    // A folder with something in it can neither be opened as a file for writing nor be replaced by
    // renaming a file over it.
    fs::create_directories(def_ / name / "in the way");
    init();
    const fs::path target = root_ / "new";
    fs::remove_all(target);
    const auto before = digests(def_);
    EXPECT_EQ(move(target), kMoveFailed) << log_;
    EXPECT_EQ(std::string(text_), "cannot write " + (def_ / name).string()) << log_;
    // digests skips both names, so this compares the player's data only; the folder in the way is
    // checked separately below.
    EXPECT_EQ(digests(def_), before);
    EXPECT_TRUE(fs::is_empty(target)) << "renamed entries are taken back";
    EXPECT_TRUE(fs::is_directory(def_ / name / "in the way"));
    EXPECT_EQ(datadir_settings_path(), (def_ / "settings.ini").string());
  }
}

TEST_F(MoveFailure, TreeCopyReasons) {
  // No init() here: these functions work on plain paths and need no resolved data folder.
  fs::create_directories(root_ / "to");
  put(root_ / "from" / "f", "x");
  fs::create_symlink(root_ / "from" / "f", root_ / "from" / "l");
  EXPECT_EQ(tree_copy_verified((root_ / "from" / "l").c_str(), (root_ / "to" / "l").c_str()), -1);
  EXPECT_FALSE(fs::exists(root_ / "to" / "l"));
  // -2 wins over a byte count: one link anywhere below makes the whole tree unmovable. -1 on the
  // next line means that the path could not be read at all.
  EXPECT_EQ(tree_size((root_ / "from").c_str()), -2);
  EXPECT_EQ(tree_size((root_ / "nothing").c_str()), -1);
  EXPECT_EQ(tree_size((root_ / "from" / "f").c_str()), 1);
  EXPECT_EQ(tree_copy_verified((root_ / "nothing").c_str(), (root_ / "to" / "n").c_str()), -1);
  // Missing parent folders of the destination are not created; the copy fails.
  EXPECT_EQ(tree_copy_verified((root_ / "from" / "f").c_str(), (root_ / "no" / "such" / "f").c_str()), -1);
  // An existing file is never written through.
  put(root_ / "to" / "f", "keep");
  EXPECT_EQ(tree_copy_verified((root_ / "from" / "f").c_str(), (root_ / "to" / "f").c_str()), -1);
  EXPECT_EQ(read_file(root_ / "to" / "f"), "keep");
  // A fifo is neither file nor folder: skipped.
  ASSERT_EQ(mkfifo((root_ / "fifo").c_str(), 0644), 0);
  // Returns 0, so a fifo in the data folder does not fail a move. Opening one for reading would
  // block until something writes to it.
  EXPECT_EQ(tree_copy_verified((root_ / "fifo").c_str(), (root_ / "to" / "fifo").c_str()), 0);
  EXPECT_FALSE(fs::exists(root_ / "to" / "fifo"));
  EXPECT_EQ(tree_size((root_ / "fifo").c_str()), 0);
}

// ---- Kill safety ------------------------------------------------------------------------

class MoveKilled : public MoveTest {};

TEST_F(MoveKilled, EveryPointRecoversAWholeDataFolder) {
  // One way to end the child in mid-move: either arguments naming a hook point, with its index
  // after a colon, or an environment value giving a byte count.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    bool switched;  // the next start finds the pointer on the new folder
  };
  // Top-level entries of the tree, config.txt renamed last.
  constexpr int kEntries = 7;
  // Ordered along the move. The pointer switch is the dividing line: before it the next start has
  // to undo, after it the next start has to finish.
  const std::vector<Case> cases = {
      {"after the marker", {"--kill-at", "marker"}, {}, false},
      {"at the first block", {}, {{"TRX_MOVE_ABORT_AT", "0"}}, false},
      {"after 1 MiB", {}, {{"TRX_MOVE_ABORT_AT", std::to_string(kMiB)}}, false},
      {"inside the second MiB", {}, {{"TRX_MOVE_ABORT_AT", std::to_string(kMiB + kMiB / 2)}}, false},
      {"at the last byte", {}, {{"TRX_MOVE_ABORT_AT", "0"}}, false},  // replaced below
      {"all copied", {"--kill-at", "copied"}, {}, false},
      {"after the first rename", {"--kill-at", "renamed:1"}, {}, false},
      {"before config.txt", {"--kill-at", "renamed:" + std::to_string(kEntries - 1)}, {}, false},
      {"config.txt renamed, pointer not switched", {"--kill-at", "renamed:" + std::to_string(kEntries)}, {}, false},
      {"after the switch", {"--kill-at", "switched"}, {}, true},
      {"during the deletion", {"--kill-at", "deleted:2"}, {}, true},
  };
  // A copy, because env is filled in for each case and the table is const.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have ended with a finished move, which would refuse the one at the end
    // of this round.
    datadir_test_reset();
    fs::remove_all(def_);
    fs::remove_all(root_ / "new");
    fs::create_directories(def_);
    make_data_tree(def_);
    // The last byte is the size of the whole tree, which can be counted only once the tree is on
    // disk.
    if (std::string(c.name) == "at the last byte") c.env["TRX_MOVE_ABORT_AT"] = std::to_string(tree_bytes(def_));
    const auto before = digests(def_);
    ASSERT_EQ(before.count("config.txt"), 1u);
    const fs::path target = root_ / "new";
    c.env["TRX_TEST_MOVE_TO"] = target.string();
    RunResult r = run_driver(c.env, c.args);
    // SIGKILL cannot be caught, so no cleanup ran in the child. Any other end means that the kill
    // point was not reached, and the checks below would prove nothing.
    ASSERT_EQ(r.signal, SIGKILL) << r.err;
    // Holds in the switched cases too: the marker outlives the switch and goes only when the old
    // copy has been deleted.
    EXPECT_TRUE(fs::exists(def_ / "datafolder.moving")) << r.err;
    // config.txt comes last: until it is there, nothing in the target looks
    // like a data folder.
    if (c.args.size() == 2 && c.args[1].rfind("renamed:", 0) == 0) {
      // "renamed:" has eight characters, so "renamed:6" gives 6. The size check comes first
      // because the cases driven by a byte count have no arguments.
      const int renamed = std::stoi(c.args[1].substr(8));
      EXPECT_EQ(fs::exists(target / "config.txt"), renamed == kEntries);
      EXPECT_EQ(fs::exists(target / ".trx-moving" / "config.txt"), renamed != kEntries);
    }

    // The next start.
    init();
    // One whole copy has to be left, either the old or the new, and never a mix of the two.
    const fs::path data = c.switched ? target : def_;
    EXPECT_EQ(datadir_path(), data.string()) << log_;
    EXPECT_EQ(digests(data), before) << log_;
    EXPECT_FALSE(fs::exists(def_ / "datafolder.moving")) << log_;
    EXPECT_FALSE(fs::exists(target / ".trx-moving")) << log_;
    if (c.switched) {
      EXPECT_TRUE(logged("datadir: move: finished an interrupted move: the old copy " + def_.string() + " is deleted"))
          << log_;
      // Only pointer names may be left in the old folder, and digests does not list those.
      EXPECT_EQ(digests(def_), (std::map<std::string, std::string>{}));
    } else {
      EXPECT_TRUE(logged("datadir: move: an interrupted move to " + target.string() +
                         " was undone (its partial copy removed); the data folder is still " + def_.string()))
          << log_;
      // Nothing of the copy is left: a later move to the same place starts afresh.
      EXPECT_TRUE(fs::is_empty(target)) << log_;
      EXPECT_EQ(pointer(), "<none>");
      EXPECT_EQ(move(target), kMoveDone) << text_;
      EXPECT_EQ(digests(target), before);
    }
  }
}

TEST_F(MoveKilled, RecoveryLeavesWhatTheMoveDidNotRename) {
  // A move into the default folder killed during its renames: what it
  // renamed goes, the default folder's own files stay.
  put(def_ / "own.txt", "the default folder's");
  put(def_ / "settings.ini", "a file the move replaced");
  put(def_ / "saves" / "files" / "save.bin", "renamed by the move");
  put(def_ / "config.txt", "renamed by the move");
  // The list of renamed entries: a name with a separator, and a record cut
  // short, are not taken.
  const char kList[] = "fsettings.ini\0nsaves\0n../escape\0nconfig.txt\0nown.txt";
  // A record is a letter, a name and a zero byte: f for an entry that replaced a file, n for a new
  // one. So settings.ini stays while saves and config.txt go. The length leaves out the literal's
  // own final zero, which would otherwise complete the last record and have own.txt deleted.
  put(def_ / ".trx-moving" / ".trx-moving", std::string(kList, sizeof kList - 1));
  put(root_ / "escape", "outside");
  const fs::path away = root_ / "away";
  make_data_tree(away);
  put(def_ / "datafolder.txt", away.string() + "\n");
  // Two lines, the old folder and then the new one. The pointer still names the old one, so
  // recovery undoes the move and does not finish it.
  put(def_ / "datafolder.moving", away.string() + "\n" + def_.string() + "\n");
  init();
  EXPECT_EQ(datadir_path(), away.string());
  EXPECT_TRUE(fs::exists(def_ / "own.txt"));
  EXPECT_TRUE(fs::exists(def_ / "settings.ini"));
  EXPECT_FALSE(fs::exists(def_ / "saves"));
  EXPECT_FALSE(fs::exists(def_ / "config.txt"));
  EXPECT_FALSE(fs::exists(def_ / ".trx-moving"));
  // Had "../escape" been followed from the default folder, it would have reached this file.
  EXPECT_TRUE(fs::exists(root_ / "escape"));
  EXPECT_FALSE(fs::exists(def_ / "datafolder.moving"));
}

TEST_F(MoveKilled, OldCopyThatCannotBeListedKeepsTheMarker) {
  const fs::path target = root_ / "new";
  put(target / "config.txt", "");
  // The pointer already names the target, so recovery takes the move as switched and goes on to
  // delete the old copy.
  put(def_ / "datafolder.txt", target.string() + "\n");
  // The old folder cannot be listed: a file stands where it was.
  put(root_ / "old", "not a folder");
  put(def_ / "datafolder.moving", (root_ / "old").string() + "\n" + target.string() + "\n");
  init();
  EXPECT_TRUE(logged("datadir: move: finished an interrupted move: the old copy " + (root_ / "old").string() +
                     " could not be deleted completely"))
      << log_;
  // The marker stays so that the next start tries the deletion again.
  EXPECT_TRUE(fs::exists(def_ / "datafolder.moving"));
  // Gone entirely, it is deleted.
  fs::remove(root_ / "old");
  // An old folder that no longer exists counts as deleted, which lets the marker go.
  init();
  EXPECT_TRUE(logged("the old copy " + (root_ / "old").string() + " is deleted")) << log_;
  EXPECT_FALSE(fs::exists(def_ / "datafolder.moving"));
}

TEST_F(MoveKilled, TestMoveEndToEnd) {
  make_data_tree(def_);
  const auto before = digests(def_);
  const fs::path target = root_ / "new";
  // The whole path in a fresh process without a kill point: exit code 0 for done, 2 further down
  // for a refusal.
  RunResult ok = run_driver({{"TRX_TEST_MOVE_TO", target.string()}}, {});
  EXPECT_EQ(ok.exit_code, 0) << ok.err;
  EXPECT_NE(ok.err.find("datadir: test move: done: " + target.string() + "\n"), std::string::npos) << ok.err;
  EXPECT_EQ(digests(target), before);
  EXPECT_EQ(read_file(def_ / "datafolder.txt"), target.string() + "\n");

  put(root_ / "full" / "x", "x");
  RunResult refused = run_driver({{"TRX_TEST_MOVE_TO", (root_ / "full").string()}}, {});
  EXPECT_EQ(refused.exit_code, 2) << refused.err;
  EXPECT_NE(refused.err.find("datadir: test move: failed: " + (root_ / "full").string() +
                             " is not empty; choose an empty folder or create a new one\n"),
            std::string::npos)
      << refused.err;
  // The second run started from the folder the first one moved to, and its refusal must leave the
  // pointer there.
  EXPECT_EQ(read_file(def_ / "datafolder.txt"), target.string() + "\n");
}

// ---- Version removal --------------------------------------------------------------------

class RemoveVersion : public MoveTest {
 protected:
  // Both versions are listed as imported, so a test can see that removing one leaves the line of
  // the other and last_version alone.
  void make_113(const fs::path& d) {
    put(d / "v113" / "game" / "lib" / "armeabi" / "libgamecore.so", "elf");
    put(d / "v113" / "game" / "raw" / "a" / "b.bin", "raw");
    put(d / "v113" / "jit-warm.blocks", "warm");
    put(d / "v113" / "jit-warm.blocks.tmp", "warm tmp");
    put(d / "saves" / "files" / "save.bin", "save");
    put(d / "config.txt", "import=trx-1.2.0\nimport=trx-1.1.3\nlast_version=1.2.0\n");
  }
};

TEST_F(RemoveVersion, RemovesGameFilesAndWarmListKeepsSaves) {
  make_113(def_);
  init();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(datadir_remove_version(1), 0);
  log_ = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(def_ / "v113" / "game"));
  EXPECT_FALSE(fs::exists(def_ / "v113" / "jit-warm.blocks"));
  EXPECT_FALSE(fs::exists(def_ / "v113" / "jit-warm.blocks.tmp"));
  EXPECT_EQ(read_file(def_ / "saves" / "files" / "save.bin"), "save");
  EXPECT_EQ(read_file(def_ / "config.txt"), "import=trx-1.2.0\nlast_version=1.2.0\n");
  EXPECT_TRUE(logged("datadir: deleted " + (def_ / "v113" / "jit-warm.blocks").string())) << log_;
  EXPECT_TRUE(logged("datadir: removed " + (def_ / "v113" / "game").string() + " (version 1.1.3; saves kept)")) << log_;
  // Already gone: only the import line (none left) is seen to.
  EXPECT_EQ(datadir_remove_version(1), 0);
  // The game files are already gone but the import line is back. The call has to drop the line all
  // the same, and the file is left empty, not deleted.
  put(def_ / "config.txt", "import=trx-1.1.3\n");
  EXPECT_EQ(datadir_remove_version(1), 0);
  EXPECT_EQ(read_file(def_ / "config.txt"), "");
  // Only the indexes 0 and 1 name a version.
  EXPECT_EQ(datadir_remove_version(2), -1);
}

TEST_F(RemoveVersion, GameFolderOutsideTheDataFolderIsRefused) {
  // The data folder written with "/..": refused as it stands.
  fs::create_directories(root_ / "a");
  // Leads to the same folder as def_, which is why make_113 can fill that one, but the path text
  // holds "/..".
  const std::string dotted = (root_ / "a").string() + "/../default";
  setenv("TRX_DEFAULT_DIR", dotted.c_str(), 1);
  make_113(def_);
  init();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(datadir_remove_version(1), -1);
  log_ = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(logged("datadir: refusing to remove " + dotted + "/v113/game")) << log_;
  EXPECT_TRUE(fs::exists(def_ / "v113" / "game" / "raw" / "a" / "b.bin"));
  // The warm list is still there, so the refusal comes before anything is deleted.
  EXPECT_TRUE(fs::exists(def_ / "v113" / "jit-warm.blocks"));

  // The version folder a link to another place: its game folder lies outside.
  setenv("TRX_DEFAULT_DIR", def_.c_str(), 1);
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  // The path below the data folder now looks right as text but resolves to a folder outside it, so
  // a check of the text alone would delete files elsewhere.
  fs::rename(def_ / "v113", elsewhere / "v113");
  fs::create_directory_symlink(elsewhere / "v113", def_ / "v113");
  init();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(datadir_remove_version(1), -1);
  log_ = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(logged("datadir: refusing to remove " + (def_ / "v113" / "game").string())) << log_;
  EXPECT_TRUE(fs::exists(elsewhere / "v113" / "game" / "raw" / "a" / "b.bin"));
  EXPECT_EQ(read_file(def_ / "config.txt"), "import=trx-1.2.0\nimport=trx-1.1.3\nlast_version=1.2.0\n");
}

TEST_F(RemoveVersion, FailedRemovalKeepsTheImportLine) {
  make_113(def_);
  init();
  const fs::path stuck = def_ / "v113" / "game" / "raw" / "a" / "b.bin";
  // A file that cannot be deleted: immutable for root, in a read-only
  // folder otherwise.
  bool made = false;
  // Root may delete whatever the folder permissions say, but not a file with the immutable flag.
  // The flag stays on the file after the descriptor is closed.
  if (geteuid() == 0) {
    int fd = open(stuck.c_str(), O_RDONLY);
    if (fd >= 0 && ioctl_immutable(fd, true)) made = true;
    if (fd >= 0) close(fd);
  }
  if (!made) GTEST_SKIP() << "no file that cannot be deleted can be made here";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(datadir_remove_version(1), -1);
  log_ = ::testing::internal::GetCapturedStderr();
  {
    int fd = open(stuck.c_str(), O_RDONLY);
    // Taken off before the checks, since TearDown could not delete the test folder otherwise.
    ioctl_immutable(fd, false);
    close(fd);
  }
  EXPECT_TRUE(logged("datadir: cannot remove all of " + (def_ / "v113" / "game").string())) << log_;
  // The version stays listed as long as some of its files are left, so the removal can be asked
  // for again.
  EXPECT_EQ(read_file(def_ / "config.txt"), "import=trx-1.2.0\nimport=trx-1.1.3\nlast_version=1.2.0\n");
  EXPECT_TRUE(fs::exists(stuck));
}

// ---- Folder picker ------------------------------------------------------------------------

TEST_F(MoveTest, PickFolderWithoutDialogs) {
  init();
  // Filled beforehand to show that a cancelled choice writes an empty string.
  char out[64] = "x";
  // An empty value counts as cancelled, just like an unset one. The log is compared whole, so an
  // extra line would fail as well.
  const struct {
    const char* value;  // null: unset
    int want;
    const char* line;
    const char* path;
  } kCases[] = {
      {nullptr, 0, "dialog (TRX_NO_DIALOGS): folder picker -> cancelled\n", ""},
      {"", 0, "dialog (TRX_NO_DIALOGS): folder picker -> cancelled\n", ""},
      {"/media/usb/trx", 1, "dialog (TRX_NO_DIALOGS): folder picker -> /media/usb/trx\n", "/media/usb/trx"},
  };
  for (const auto& c : kCases) {
    if (c.value != nullptr)
      setenv("TRX_PICK_FOLDER", c.value, 1);
    else
      unsetenv("TRX_PICK_FOLDER");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(datadir_pick_folder(out, sizeof out), c.want);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    EXPECT_STREQ(out, c.path);
  }
  // A path that does not fit is not cut.
  setenv("TRX_PICK_FOLDER", ("/" + std::string(100, 'p')).c_str(), 1);
  ::testing::internal::CaptureStderr();
  // 101 characters do not fit into 64 bytes. A cut path would name another folder, so the choice
  // counts as cancelled.
  EXPECT_EQ(datadir_pick_folder(out, sizeof out), 0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_STREQ(out, "");
}

TEST_F(MoveTest, PickFolderThroughTheDialog) {
  init();
  // A zenity stand-in that records its arguments and answers.
  const fs::path bin = root_ / "bin";
  // Writes its arguments one to a line into the file named by FAKE_ARGS and prints the chosen
  // folder with a line break, which must not end up in the result.
  put(bin / "zenity",
      "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$FAKE_ARGS\"\nprintf '/chosen/place\\n'\n");
  // Without the execute permission the search through PATH would pass over this file.
  fs::permissions(bin / "zenity", fs::perms::owner_all);
  // Copied into a string, since the pointer from getenv may become invalid with the setenv that
  // follows.
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + saved_path).c_str(), 1);
  setenv("FAKE_ARGS", (root_ / "args").c_str(), 1);
  unsetenv("TRX_NO_DIALOGS");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
  char out[256] = {};
  const int rc = datadir_pick_folder(out, sizeof out);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  // Put back before the checks; neither this variable nor PATH is in kVars, so TearDown would not
  // restore them for later tests.
  setenv("TRX_NO_DIALOGS", "1", 1);
  setenv("PATH", saved_path.c_str(), 1);
  unsetenv("FAKE_ARGS");
  EXPECT_EQ(rc, 1);
  EXPECT_STREQ(out, "/chosen/place");
  const std::string args = read_file(root_ / "args");
  EXPECT_NE(args.find("--directory\n"), std::string::npos) << args;
  // The dialog opens in the current data folder. The slash before the line break is part of the
  // check: it marks the path as a folder to open, not an entry to select.
  EXPECT_NE(args.find("--filename=" + def_.string() + "/\n"), std::string::npos) << args;
}

}  // namespace

#endif  // TRX_TEST_HOOKS

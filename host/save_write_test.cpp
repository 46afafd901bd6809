/*
 * Runs the save layer against real files in a fresh temporary folder, looking at the disk both
 * while a stream is open and after save_fclose. The middle state matters as much as the end:
 * during a write the old contents must still be readable under the real name. Outcomes that end
 * the process run in a child through EXPECT_EXIT, which checks exit code and standard error. The
 * last two tests cover the fatal error box, using replacement box functions that leave a trace the
 * parent process can read.
 */
#include "host/save_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/guest.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder, so the ".tmp" and ".bak" names that one test checks for can't
// come from another.
class SaveWriteTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/trx-save-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The result is a temporary string: a caller that needs the name after the current statement
  // keeps a copy, as the tests do with p.
  std::string path(const char* name) { return (dir_ / name).string(); }
  fs::path dir_;
};

// Checks both sides of the move: while the stream is open only the temporary exists, and after the
// close only the file does.
TEST_F(SaveWriteTest, NewFileAppearsOnlyAtClose) {
  std::string p = path("save.bin");
  FILE* f = save_fopen(p.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(fs::exists(p + ".tmp"));
  EXPECT_FALSE(fs::exists(p));
  std::fputs("slot data", f);
  // 7 is neither of the two results save_fclose reports (0 or -1), so the later check for 0 proves
  // that the call stored it.
  int result = 7;
  testing::internal::CaptureStderr();
  EXPECT_EQ(save_fclose(f, &result), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_file(p), "slot data");
  EXPECT_FALSE(fs::exists(p + ".tmp"));
  EXPECT_FALSE(fs::exists(p + ".bak"));  // nothing was there before
}

TEST_F(SaveWriteTest, RewriteKeepsTheOldFileAsBak) {
  std::string p = path("save.bin");
  write_file(p, "previous");
  FILE* f = save_fopen(p.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("next", f);
  // The stream is still open here, so a reader of the real name must get the old contents.
  EXPECT_EQ(read_file(p), "previous");
  int result = -5;
  testing::internal::CaptureStderr();
  EXPECT_EQ(save_fclose(f, &result), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[save] " + p + " is rewritten; the old file is kept as " + p + ".bak\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_file(p), "next");
  EXPECT_EQ(read_file(p + ".bak"), "previous");
  // An empty file is replaced without a backup.
  std::string q = path("empty.bin");
  write_file(q, "");
  f = save_fopen(q.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(save_fclose(f, &result), 1);
  EXPECT_FALSE(fs::exists(q + ".bak"));
}

TEST_F(SaveWriteTest, ReadUpdateWorksOnACopy) {
  std::string p = path("tsl.bin");
  write_file(p, "0123456789");
  FILE* f = save_fopen(p.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  // Three bytes are read into four zeroed ones, which leaves the terminator the string comparison
  // needs.
  char head[4] = {};
  EXPECT_EQ(std::fread(head, 1, 3, f), 3u);
  EXPECT_EQ(std::string(head), "012");
  // C requires a positioning call between reading and writing on an update stream. It also picks
  // the place: "XY" lands on offsets 5 and 6, turning 0123456789 into 01234XY789.
  std::fseek(f, 5, SEEK_SET);
  std::fputs("XY", f);
  EXPECT_EQ(read_file(p), "0123456789");
  int result = 1;
  EXPECT_EQ(save_fclose(f, &result), 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_file(p), "01234XY789");
  EXPECT_FALSE(fs::exists(p + ".bak"));  // only rewrites keep one
}

// A link planted as the temporary is not written through: the save goes to
// the file itself.
TEST_F(SaveWriteTest, TemporaryLinkIsNotWrittenThrough) {
  std::string p = path("save.bin");
  write_file(path("victim"), "keep");
  fs::create_symlink(path("victim"), p + ".tmp");
  FILE* f = save_fopen(p.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("slot data", f);
  int result = 0;
  // Either way of closing is accepted, since a stream opened on the path itself isn't tracked and
  // must be closed here. What counts is the state of the files afterwards.
  if (save_fclose(f, &result) == 0) std::fclose(f);
  EXPECT_EQ(read_file(path("victim")), "keep");
  EXPECT_EQ(read_file(p), "slot data");
  // Moving the planted link over the file would leave a link under the real name, and reading
  // through it could still look right.
  EXPECT_FALSE(fs::is_symlink(p));
}

TEST_F(SaveWriteTest, PlainOpensAreNotTracked) {
  std::string p = path("data.bin");
  write_file(p, "abc");
  for (const char* mode : {"rb", "ab"}) {
    FILE* f = save_fopen(p.c_str(), mode);
    ASSERT_NE(f, nullptr) << mode;
    EXPECT_FALSE(fs::exists(p + ".tmp")) << mode;
    // When save_fclose returns 0 it must leave the result alone, so the 9 has to survive.
    int result = 9;
    EXPECT_EQ(save_fclose(f, &result), 0) << mode;
    EXPECT_EQ(result, 9);
    std::fclose(f);
  }
  // A read-update of a missing file opens the path itself (and fails).
  EXPECT_EQ(save_fopen(path("absent.bin").c_str(), "r+b"), nullptr);
  EXPECT_FALSE(fs::exists(path("absent.bin.tmp")));
}

// Eight writers can be tracked at once. The ninth must still get a usable stream, at the price of
// writing straight to its file.
TEST_F(SaveWriteTest, NinthWriterWritesInPlace) {
  std::vector<FILE*> files;
  for (int i = 0; i < 9; ++i) {
    std::string p = path(("f" + std::to_string(i)).c_str());
    FILE* f = save_fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // For i from 0 to 7 the temporary exists and the file doesn't; for i = 8 it is the other way
    // round, as the direct open creates the file at once.
    EXPECT_EQ(fs::exists(p + ".tmp"), i < 8) << i;
    EXPECT_EQ(fs::exists(p), i == 8) << i;
    files.push_back(f);
  }
  int result = 0;
  // The ninth stream has no slot, so save_fclose declines it and the test closes it itself.
  EXPECT_EQ(save_fclose(files[8], &result), 0);
  std::fclose(files[8]);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(save_fclose(files[i], &result), 1);
    EXPECT_EQ(result, 0);
  }
  // The slots are free again.
  FILE* f = save_fopen(path("again").c_str(), "wb");
  // Closing the eight tracked streams must have released their slots, or this open would have gone
  // to the path itself.
  EXPECT_TRUE(fs::exists(path("again.tmp")));
  EXPECT_EQ(save_fclose(f, &result), 1);
}

TEST_F(SaveWriteTest, FailedReplaceKeepsThePreviousFile) {
  // The target becomes a non-empty folder while the game writes: the move fails.
  std::string p = path("tsl.bin");
  write_file(p, "keep");
  // A read-update is used because a failed rewrite ends the process, as FailedRewriteIsFatal
  // checks. Here the call must return so that its result can be examined.
  FILE* f = save_fopen(p.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fputs("lost", f);
  fs::remove(p);
  fs::create_directory(p);
  // The file inside keeps the folder from being empty, so a rename can't replace it.
  write_file(p + "/inside", "x");
  int result = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(save_fclose(f, &result), 1);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, -1);
  // The system's error text stands between the two matched pieces and differs between platforms,
  // so the line is not compared whole.
  EXPECT_NE(log.find("[save] writing " + p + " failed ("), std::string::npos) << log;
  EXPECT_NE(log.find("); the previous file is unchanged\n"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(p + ".tmp"));
  EXPECT_TRUE(fs::is_directory(p));
}

TEST_F(SaveWriteTest, FailedRewriteIsFatal) {
  std::string p = path("save.bin");
  // The whole write happens in the child, because save_fclose doesn't return there. The pattern
  // also requires the message to name the file.
  EXPECT_EXIT(
      {
        FILE* f = save_fopen(p.c_str(), "wb");
        std::fputs("data", f);
        fs::create_directory(p);
        write_file(p + "/inside", "x");
        int result = 0;
        save_fclose(f, &result);
      },
      testing::ExitedWithCode(1), "ERROR: Tessera Realms: The game can't write its save file:\n.*save.bin");
}

TEST_F(SaveWriteTest, RepeatedFailingWriteOpensBecomeFatal) {
  std::string p = (dir_ / "nofolder" / "save.bin").string();
  // The folder doesn't exist, so neither the temporary nor the file can be created. A few such
  // failures must simply return null.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(save_fopen(p.c_str(), "wb"), nullptr);
  // Forty attempts pass the limit of 30 whether or not the five above are counted in the child.
  // Reaching exit(0) would mean that no failure became fatal, and the code check would catch it.
  EXPECT_EXIT(
      {
        for (int i = 0; i < 40; ++i) save_fopen(p.c_str(), "a+b");
        std::exit(0);
      },
      testing::ExitedWithCode(1), "The disk may be full, or the folder can't be written");
}

}  // namespace

namespace {

// Writes to standard error so that one pattern can check the ERROR line, the box and their order
// together.
void record_box(const char* title, const char* text) { std::fprintf(stderr, "box [%s] [%s]\n", title, text); }

// The installed box is shown after the ERROR line, unless dialogs are off
// or no box is installed.
TEST(FatalErrorBoxDeathTest, ShownUnlessDialogsAreSwitchedOff) {
  struct Case {
    const char* variable;  // set to `value`, or null for none
    const char* value;
    bool installed;
    bool shown;
  };
  const Case kCases[] = {
      {nullptr, nullptr, true, true},      {"TRX_NO_DIALOGS", "1", true, false}, {"TRX_NO_ERROR_BOX", "1", true, false},
      {"TRX_NO_DIALOGS", "0", true, true}, {nullptr, nullptr, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.variable != nullptr ? c.variable : "none") + (c.installed ? "" : ", no box"));
    // The pattern is anchored at both ends, so an unexpected box fails the case just as a missing
    // one does. The brackets are escaped because they would otherwise form a character set.
    const char* expected = c.shown ? "^ERROR: Disk: full 7\n\nx/save.bin\nbox \\[Disk\\] \\[full 7\n\nx/save.bin\\]\n$"
                                   : "^ERROR: Disk: full 7\n\nx/save.bin\n$";
    // The child clears both variables first, as the environment of the test run may already hold
    // them. Its changes don't reach the parent or the next case.
    EXPECT_EXIT(
        {
          unsetenv("TRX_NO_DIALOGS");
          unsetenv("TRX_NO_ERROR_BOX");
          if (c.variable != nullptr) setenv(c.variable, c.value, 1);
          log_fatal_error_box_set(c.installed ? record_box : nullptr);
          log_fatal_error("Disk", "full %d\n\n%s", 7, "x/save.bin");
        },
        testing::ExitedWithCode(1), expected);
  }
}

}  // namespace

namespace {

// A global because FatalErrorBoxFn is a plain function pointer and can't carry the file name with
// it.
fs::path g_box_file;

// The box runs in the child, so its text has to reach the parent through a file. The stream is a
// temporary that closes at the end of the statement, which matters because the process then ends
// without exit handlers.
void box_to_file(const char* title, const char* text) {
  std::ofstream(g_box_file) << "[" << title << "] [" << text << "]";
}

// guest_fatal's report: the box names the reason, and the file standard error
// goes to when it is one; exit code 1 whether or not a box is shown.
TEST(GuestFatalBoxDeathTest, NamesTheReasonAndTheLogFile) {
  // The same folder in a death test's child, which may run the test again.
  if (std::getenv("TRX_GUEST_FATAL_TEST_DIR") == nullptr)
    setenv("TRX_GUEST_FATAL_TEST_DIR",
           (fs::temp_directory_path() / ("trx-guest-fatal-" + std::to_string(getpid()))).c_str(), 1);
  const fs::path dir = std::getenv("TRX_GUEST_FATAL_TEST_DIR");
  fs::create_directories(dir);
  g_box_file = dir / "box.txt";
  const fs::path log = dir / "err.log";
  struct Case {
    bool stderr_to_file;
    bool dialogs;
    std::string box;  // "" for none
  };
  // The 0x40 in the expected texts comes from %#x, which adds the prefix. The log's path appears
  // only where standard error is a file and dialogs are on.
  const Case kCases[] = {
      {true, true,
       "[Tessera Realms: fatal error] [The game stopped: Game::Later() (+0x40) is not built yet.\n\nThe crash log is "
       "in " +
           log.string() + ".]"},
      {false, true, "[Tessera Realms: fatal error] [The game stopped: Game::Later() (+0x40) is not built yet.]"},
      {true, false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.stderr_to_file ? "to a file" : "to a pipe") + (c.dialogs ? "" : ", no dialogs"));
    // Files left by the previous case would make a missing box look shown, or add old text to the
    // log.
    fs::remove(g_box_file);
    fs::remove(log);
    // The child sends its standard error to a file or pipe, so the parent judges the files below
    // instead of captured output. Exit code 9 marks a failed redirection and can't be mistaken for
    // the expected 1.
    EXPECT_EXIT(
        {
          unsetenv("TRX_NO_DIALOGS");
          unsetenv("TRX_NO_ERROR_BOX");
          if (!c.dialogs) setenv("TRX_NO_DIALOGS", "1", 1);
          int pipe_fds[2];
          const int fd = c.stderr_to_file ? open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                                          : (pipe(pipe_fds) == 0 ? pipe_fds[1] : -1);
          if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(9);
          log_fatal_error_box_set(box_to_file);
          guest_fatal_report_set(guest_fatal_box);
          guest_fatal("%s (+%#x) is not built yet", "Game::Later()", 0x40);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(fs::exists(g_box_file) ? read_file(g_box_file) : "", c.box);
    if (c.stderr_to_file) {
      // The whole log is compared, so a second line from the box report would fail the case.
      EXPECT_EQ(read_file(log), "FATAL: Game::Later() (+0x40) is not built yet\n");
    }
  }
  fs::remove_all(dir);
}

}  // namespace

/*
 * Runs the save checks on real files in a temporary folder made for each test, and compares the
 * return value, the message, the log on stderr and what is left on disk. The folder check and the
 * read check are called directly. The slot check goes through a fixture that plays the game's
 * part: it reads the file into a string, hands that buffer over to be changed, and keeps the log.
 * The checks remember some results for the whole process, so the fixture resets them after each
 * test where test hooks are built in. Cases that end the process run in a child.
 */
#include "host/save_checks.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/save_write.h"
#include "support/save_builder.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

class SaveChecksTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/trx-savecheck-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    fs::remove_all(dir_);
#if TRX_TEST_HOOKS
    // Copies made and damage logged are remembered per process; without the reset, one test's load
    // could silence the log or skip the copy that the next test expects.
    save_checks_reset_for_tests();
#endif
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  // The check's result and message.
  std::pair<int, std::string> check(const std::string& folder) {
    // The starting text is a marker: a test that gets "untouched" back knows that a passing check
    // wrote nothing to the buffer.
    char message[1500] = "untouched";
    const int r = save_folder_check(folder.c_str(), message, sizeof message);
    return {r, message};
  }
  fs::path dir_;
};

TEST_F(SaveChecksTest, AUsableFolderPassesAndLeavesNoProbe) {
  // The folder is still empty here, so this also shows that neither save.bin nor tsl.bin has to
  // exist.
  EXPECT_EQ(check(dir_.string()), std::make_pair(0, std::string("untouched")));
  write_file(path("save.bin"), "slots");
  write_file(path("tsl.bin"), "id");
  EXPECT_EQ(check(dir_.string()).first, 0);
  // Exactly the two files written above remain, so a file made to try out writing would be noticed
  // whatever its name.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
  EXPECT_EQ(read_file(path("save.bin")), "slots");
}

TEST_F(SaveChecksTest, FoldersThatCannotHoldTheSaves) {
  write_file(path("plain"), "x");
  fs::create_directory(path("nest"));
  // A folder under the save's own name makes the path exist without being a regular file, which is
  // a different failure from a folder that can't be opened.
  fs::create_directory(path("nest/save.bin"));
  fs::create_directory(path("ids"));
  fs::create_directory(path("ids/tsl.bin"));
  const struct {
    std::string folder, message;
  } kCases[] = {
      {path("missing"),
       "The save folder is missing or can't be opened:\n" + path("missing") + "\n(No such file or directory)"},
      {path("plain"), "The save folder is missing or can't be opened:\n" + path("plain") + "\n(Not a directory)"},
      {path("nest"), "save.bin is not a file:\n" + path("nest") + "/save.bin"},
      {path("ids"), "tsl.bin is not a file:\n" + path("ids") + "/tsl.bin"},
  };
  for (const auto& c : kCases) EXPECT_EQ(check(c.folder), std::make_pair(-1, c.message)) << c.folder;
  // A message buffer too small for the text is cut, never overrun.
  char small[12];
  // Twelve bytes hold 11 characters and the terminator, so the text ends after "The save fo"; the
  // result is still -1.
  EXPECT_EQ(save_folder_check(path("missing").c_str(), small, sizeof small), -1);
  EXPECT_STREQ(small, "The save fo");
}

TEST_F(SaveChecksTest, AnUnfinishedSaveOfAnEarlierRunIsRemoved) {
  write_file(path("save.bin"), "previous");
  write_file(path("save.bin.tmp"), "half");
  // Only a temporary whose own file is present is removed. tsl.bin does not exist here, so this
  // one stays and, as the exact log below shows, is not mentioned either.
  write_file(path("tsl.bin.tmp"), "no file of its own: kept");
  testing::internal::CaptureStderr();
  EXPECT_EQ(check(dir_.string()).first, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[save] removed " + path("save.bin.tmp") + " (an unfinished save from an earlier run)\n");
  EXPECT_FALSE(fs::exists(path("save.bin.tmp")));
  EXPECT_EQ(read_file(path("save.bin")), "previous");
  EXPECT_TRUE(fs::exists(path("tsl.bin.tmp")));
}

#if TRX_TEST_HOOKS
TEST_F(SaveChecksTest, TheSkipSwitchPassesAnyFolder) {
  setenv("TRX_SKIP_SAVE_CHECK", "1", 1);
  testing::internal::CaptureStderr();
  const auto result = check(path("missing"));
  const std::string log = testing::internal::GetCapturedStderr();
  // Cleared before the expectations, because the environment belongs to the process and would
  // switch the folder check off for later tests too.
  unsetenv("TRX_SKIP_SAVE_CHECK");
  EXPECT_EQ(result, std::make_pair(0, std::string("untouched")));
  EXPECT_EQ(log, "[save] TRX_SKIP_SAVE_CHECK: " + path("missing") + " is not checked\n");
}

// ---- What the game read --------------------------------------------------------

class SaveCheckSlotsTest : public SaveChecksTest {
 protected:
  // save_check_slots on a copy of the file as the game read it; the copy
  // (as the game then sees it) in seen_, the log in log_.
  void load(const std::string& name = "save.bin") {
    // A fresh read each time, so a mark that an earlier load put into seen_ is gone and the check
    // has to find the damage again.
    seen_ = read_file(path("save.bin"));
    testing::internal::CaptureStderr();
    save_check_slots(name.c_str(), path("save.bin").c_str(), reinterpret_cast<uint8_t*>(seen_.data()),
                     static_cast<int>(seen_.size()));
    log_ = testing::internal::GetCapturedStderr();
  }
  std::string seen_, log_;
};

TEST_F(SaveCheckSlotsTest, ADamagedSlotIsHiddenFromTheGameOnly) {
  const SaveBuilder save = SaveBuilder().used(0, 10).used(3, 20).damaged(3, 20).used(5, 30).damaged(15, 40);
  write_file(path("save.bin"), save.str());
  load();
  SaveBuilder want = save;
  // The expected image differs from the file only in the marks of records 3 and 15. The check byte
  // stays wrong, since the check hides a record and does not repair it.
  want.mark(3, 0xFE).mark(15, 0xFE);
  EXPECT_EQ(seen_, want.str());  // nothing else of the image changes
  EXPECT_EQ(read_file(path("save.bin")), save.str());
  const std::string rescue = path("save.bin") + ".rescue.1";
  EXPECT_EQ(log_, "[save] a copy of " + path("save.bin") + " is kept as " + rescue +
                      " (no later save replaces it)\n"
                      "[save] save.bin slot 3 is damaged (checksum): hidden from the game\n"
                      "[save] save.bin suspend slot 15 is damaged (checksum): hidden from the game\n");
  EXPECT_EQ(read_file(rescue), save.str());

  // The next load hides them again, silently, and copies nothing more.
  load();
  // The file still holds the damage, so hiding has to happen on each load; only the logging and
  // the copying are done once.
  EXPECT_EQ(seen_, want.str());
  EXPECT_EQ(log_, "");
  EXPECT_FALSE(fs::exists(path("save.bin") + ".rescue.2"));

  // The game's next two saves: ".bak" no longer holds the damaged record,
  // the rescue copy still does.
  for (const char* content : {"first rewrite", "second rewrite"}) {
    // Each save copies the file it is about to replace to ".bak". The first puts the damaged save
    // there, the second overwrites that with "first rewrite", so from then on only the rescue copy
    // has the damaged record.
    FILE* f = save_fopen(path("save.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(content, f);
    int result = -1;
    testing::internal::CaptureStderr();
    ASSERT_EQ(save_fclose(f, &result), 1);
    testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(read_file(path("save.bin.bak")), "first rewrite");
  EXPECT_EQ(read_file(rescue), save.str());
}

TEST_F(SaveCheckSlotsTest, AFileTheGameWillClearIsCopiedFirst) {
  // Byte 5 is 0 while slot 2 holds a save: both conditions for the copy are met. No record is
  // damaged, so the image must reach the game unchanged.
  const SaveBuilder save = SaveBuilder().used(2, 10).initialised(0);
  write_file(path("save.bin"), save.str());
  load();
  const std::string bak = path("save.bin") + ".bak", rescue = path("save.bin") + ".rescue.1";
  EXPECT_EQ(log_, "[save] save.bin is not marked initialised: the game clears its slots; the old file is kept as " +
                      bak + "\n[save] a copy of " + path("save.bin") + " is kept as " + rescue +
                      " (no later save replaces it)\n");
  EXPECT_EQ(read_file(bak), save.str());
  EXPECT_EQ(read_file(rescue), save.str());
  EXPECT_EQ(seen_, save.str());

  // Once copied, not again in this process.
  const SaveBuilder other = SaveBuilder().used(4, 10).initialised(1);
  // The second file has other contents and would qualify as well. That it is not copied shows that
  // the memory does not depend on the file's bytes, and ".bak" keeps the first file.
  write_file(path("save.bin"), other.str());
  load();
  EXPECT_EQ(log_, "");
  EXPECT_EQ(read_file(bak), save.str());
  EXPECT_FALSE(fs::exists(path("save.bin") + ".rescue.2"));
}

TEST_F(SaveCheckSlotsTest, RescueCopiesAreNumberedAndNeverReplaced) {
  const SaveBuilder save = SaveBuilder().damaged(1, 10);
  write_file(path("save.bin"), save.str());
  // Names 1 and 2 are taken by files with other bytes, so the copy has to go to 3. A match by
  // content, as in the second half, would reuse the existing name instead.
  write_file(path("save.bin.rescue.1"), "an earlier rescue");
  write_file(path("save.bin.rescue.2"), "another");
  load();
  EXPECT_EQ(read_file(path("save.bin.rescue.1")), "an earlier rescue");
  EXPECT_EQ(read_file(path("save.bin.rescue.2")), "another");
  EXPECT_EQ(read_file(path("save.bin.rescue.3")), save.str());
  EXPECT_FALSE(fs::exists(path("save.bin.rescue.tmp")));

  // A later run that finds the same file again keeps the copy it has.
  save_checks_reset_for_tests();
  load();
  // A search and not a comparison of the whole log, because the reset also lets the damaged slot
  // be logged again.
  EXPECT_NE(log_.find("[save] " + path("save.bin") + " is already kept as " + path("save.bin.rescue.3") + "\n"),
            std::string::npos)
      << log_;
  EXPECT_FALSE(fs::exists(path("save.bin.rescue.4")));
}

TEST_F(SaveCheckSlotsTest, OtherFilesAndSavesAreLeftAsTheyAre) {
  const struct {
    const char* what;
    const char* name;
    SaveBuilder save;
  } kCases[] = {
      {"a sound save", "save.bin", SaveBuilder().used(0, 1).used(15, 2)},
      {"hidden already", "save.bin", SaveBuilder().damaged(2, 1).mark(2, 0xFE)},
      {"not initialised, nothing in use", "save.bin", SaveBuilder().initialised(0).mark(4, 0)},
      {"another file", "tsl.bin", SaveBuilder().damaged(2, 1).initialised(0)},
      {"another size", "save.bin", SaveBuilder().damaged(2, 1).initialised(0).length(260001)},
  };
  // The cases share one folder and one process memory. That works because none of them may copy or
  // log anything, so no case can affect the next.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    write_file(path("save.bin"), c.save.str());
    // The path stays save.bin even for the "another file" case; the name passed in is what exempts
    // it.
    load(c.name);
    EXPECT_EQ(seen_, c.save.str());
    EXPECT_EQ(log_, "");
  }
  // Only save.bin itself, rewritten by each case, is left: no ".bak" and no rescue copy was made
  // on the way.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  // With the right name and size but no data, the call has to return without touching the pointer.
  save_check_slots("save.bin", path("save.bin").c_str(), nullptr, 260000);
}
#endif  // TRX_TEST_HOOKS

// Tests that end the process run it in a child (gtest's death tests).
using SaveChecksDeathTest = SaveChecksTest;

TEST_F(SaveChecksDeathTest, AReadCheckReturnsForAWholeFileAndEndsTheProgramOtherwise) {
  // (Each death test runs the test again in a child, with a folder of its own.)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  write_file(path("save.bin"), std::string(200000, 'x'));
  save_read_check(path("save.bin").c_str());
  // An empty file counts as read whole: reading no bytes is not a read error.
  write_file(path("empty.bin"), "");
  save_read_check(path("empty.bin").c_str());
  // Both failures exit with status 1, so only the text tells them apart. The folder part is a
  // pattern because the child makes its own folder with another random suffix.
  EXPECT_EXIT(save_read_check(path("gone.bin").c_str()), testing::ExitedWithCode(1),
              "^ERROR: Error: Error Code 1\n\n/tmp/trx-savecheck-[^/]*/gone.bin could not be opened\\.\n$");
  // On Linux a folder can be opened for reading but reading from it fails, which reaches the
  // second error without needing a broken disk.
  fs::create_directory(path("folder.bin"));
  EXPECT_EXIT(save_read_check(path("folder.bin").c_str()), testing::ExitedWithCode(1),
              "^ERROR: Error: Error Code 101\n\n/tmp/trx-savecheck-[^/]*/folder.bin could not be read\\.\n$");
}

#if TRX_TEST_HOOKS
TEST_F(SaveChecksDeathTest, DirectSavesWriteThePathItself) {
  // This style starts the test program afresh for the child. A plain fork would inherit the switch
  // as already read by any earlier open in this process, and setting the variable would then
  // change nothing.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The switch is read at the first open of a process: a child of its own.
  EXPECT_EXIT(
      {
        setenv("TRX_DIRECT_SAVES", "1", 1);
        FILE* f = save_fopen(path("save.bin").c_str(), "wb");
        const bool direct = f != nullptr && fs::exists(path("save.bin")) && !fs::exists(path("save.bin.tmp"));
        int result = 0;
        const bool untracked = f != nullptr && save_fclose(f, &result) == 0;
        std::exit(direct && untracked ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}
#endif

}  // namespace

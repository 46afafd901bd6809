#include "host/save_checks.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

class SaveChecksTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/trx-savecheck-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  // The check's result and message.
  std::pair<int, std::string> check(const std::string& folder) {
    char message[1500] = "untouched";
    const int r = save_folder_check(folder.c_str(), message, sizeof message);
    return {r, message};
  }
  fs::path dir_;
};

TEST_F(SaveChecksTest, AUsableFolderPassesAndLeavesNoProbe) {
  EXPECT_EQ(check(dir_.string()), std::make_pair(0, std::string("untouched")));
  write_file(path("save.bin"), "slots");
  write_file(path("tsl.bin"), "id");
  EXPECT_EQ(check(dir_.string()).first, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
  EXPECT_EQ(read_file(path("save.bin")), "slots");
}

TEST_F(SaveChecksTest, FoldersThatCannotHoldTheSaves) {
  write_file(path("plain"), "x");
  fs::create_directory(path("nest"));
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
  EXPECT_EQ(save_folder_check(path("missing").c_str(), small, sizeof small), -1);
  EXPECT_STREQ(small, "The save fo");
}

TEST_F(SaveChecksTest, AnUnfinishedSaveOfAnEarlierRunIsRemoved) {
  write_file(path("save.bin"), "previous");
  write_file(path("save.bin.tmp"), "half");
  write_file(path("tsl.bin.tmp"), "no file of its own: kept");
  testing::internal::CaptureStderr();
  EXPECT_EQ(check(dir_.string()).first, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[save] removed " + path("save.bin.tmp") + " (an unfinished save from an earlier run)\n");
  EXPECT_FALSE(fs::exists(path("save.bin.tmp")));
  EXPECT_EQ(read_file(path("save.bin")), "previous");
  EXPECT_TRUE(fs::exists(path("tsl.bin.tmp")));
}

// Tests that end the process run it in a child (gtest's death tests).
using SaveChecksDeathTest = SaveChecksTest;

TEST_F(SaveChecksDeathTest, AReadCheckReturnsForAWholeFileAndEndsTheProgramOtherwise) {
  // (Each death test runs the test again in a child, with a folder of its own.)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  write_file(path("save.bin"), std::string(200000, 'x'));
  save_read_check(path("save.bin").c_str());
  write_file(path("empty.bin"), "");
  save_read_check(path("empty.bin").c_str());
  EXPECT_EXIT(save_read_check(path("gone.bin").c_str()), testing::ExitedWithCode(1),
              "^ERROR: Error: Error Code 1\n\n/tmp/trx-savecheck-[^/]*/gone.bin could not be opened\\.\n$");
  fs::create_directory(path("folder.bin"));
  EXPECT_EXIT(save_read_check(path("folder.bin").c_str()), testing::ExitedWithCode(1),
              "^ERROR: Error: Error Code 101\n\n/tmp/trx-savecheck-[^/]*/folder.bin could not be read\\.\n$");
}

}  // namespace

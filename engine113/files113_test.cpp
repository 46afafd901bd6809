// The game's files through fopen and its family, in a temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine113/guest_memory.h"
#include "engine113/libc113.h"
#include "engine113/testdata/guest_blocks.h"
#include "engine113/testdata/libc_fixture.h"

namespace {

using ::testing::HasSubstr;

// Gives every test its own temporary folder and guest blocks, and reaches the file functions
// through call() by their import names. TearDown frees the blocks and deletes the folder but
// closes no files, so a test that leaves one open keeps its slot taken for the tests after it.
class GuestFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(guest_memory_init(), 0);
    ctx_ = guest_fixture::context();
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/trx113_files_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    buffer_ = block(4096);
  }
  void TearDown() override {
    blocks_.free_all();
    std::filesystem::remove_all(folder_);
  }
  uint32_t block(uint32_t size) { return blocks_.block(size); }
  uint32_t text(const std::string& s) { return blocks_.text(s); }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  uint32_t call(const char* import, std::initializer_list<uint32_t> args) {
    return static_cast<uint32_t>(libc_fixture::call(ctx_, import, args));
  }
  // Hides the C function of the same name inside the tests; path and mode are first copied into
  // guest memory.
  uint32_t fopen(const std::string& file, const char* mode) { return call("fopen", {text(file), text(mode)}); }
  uint32_t fwrite(const std::string& data, uint32_t file) {
    // The data must fit the 4096 bytes of buffer_. With an item size of 1, the returned item count
    // is the byte count.
    std::memcpy(guest_memory_base() + buffer_, data.data(), data.size());
    return call("fwrite", {buffer_, 1, static_cast<uint32_t>(data.size()), file});
  }
  // A file that cannot be opened reads as an empty string.
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The temporary stream closes at the end of the statement, so the data is in the file on return.
  static void write_file(const std::string& file, const std::string& data) {
    std::ofstream(file, std::ios::binary) << data;
  }
  std::string guest_bytes(uint32_t at, size_t n) const {
    return std::string(reinterpret_cast<const char*>(guest_memory_base() + at), n);
  }

  GuestContext113* ctx_ = nullptr;
  std::string folder_;
  uint32_t buffer_ = 0;
  GuestBlocks113 blocks_;
};

TEST_F(GuestFiles, MissingFileLogsFail) {
  const std::string missing = path("missing.bin");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(fopen(missing, "r"), 0u);
  const std::string log = ::testing::internal::GetCapturedStderr();
  // The whole log is compared, so it also shows that the mode is printed as the game gave it,
  // without the added "b".
  EXPECT_EQ(log, "[io] fopen(\"" + missing + "\", \"r\") -> fail\n");
}

// A rewrite goes to "<file>.tmp" while the game writes; the close moves it
// over the file and keeps the old one as "<file>.bak".
TEST_F(GuestFiles, WritesGoThroughTheSaveLayer) {
  const std::string save = path("save.bin");
  write_file(save, "old save");
  ::testing::internal::CaptureStderr();
  const uint32_t f = fopen(save, "w");
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_NE(f, 0u);
  EXPECT_THAT(log, HasSubstr("[io] fopen(\"" + save + "\", \"w\") -> ok\n"));
  EXPECT_EQ(fwrite("new save data", f), 13u);
  // fputs promises only a non-negative result, so just the sign bit is checked.
  EXPECT_EQ(call("fputs", {text(" and more"), f}) >> 31, 0u);
  EXPECT_EQ(call("fputc", {'!', f}), static_cast<uint32_t>('!'));
  EXPECT_TRUE(std::filesystem::exists(save + ".tmp"));
  EXPECT_EQ(contents(save), "old save");
  EXPECT_EQ(call("fclose", {f}), 0u);
  EXPECT_EQ(contents(save), "new save data and more!");
  EXPECT_EQ(contents(save + ".bak"), "old save");
  EXPECT_FALSE(std::filesystem::exists(save + ".tmp"));
}

TEST_F(GuestFiles, ReadSeekTellAndPositions) {
  const std::string data = "0123456789abcdefghij";
  write_file(path("data.bin"), data);
  const uint32_t f = fopen(path("data.bin"), "rb");
  ASSERT_NE(f, 0u);
  // The counter runs on across calls, so the test compares differences.
  const uint64_t read_before = libc_counters_113().fread_bytes;
  EXPECT_EQ(call("fread", {buffer_, 4, 3, f}), 3u);  // items
  EXPECT_EQ(guest_bytes(buffer_, 12), data.substr(0, 12));
  EXPECT_EQ(call("ftell", {f}), 12u);
  EXPECT_EQ(call("fread", {buffer_, 4, 5, f}), 2u);  // 8 bytes left: two whole items
  // Whole items only: 3 x 4 bytes, then 2 x 4, makes 20.
  EXPECT_EQ(libc_counters_113().fread_bytes - read_before, 20u);
  EXPECT_EQ(call("fread", {buffer_, 0, 5, f}), 0u);
  // The offset travels as an unsigned word and is sign-extended before the seek, so -5 from the
  // end of 20 bytes lands on 15.
  EXPECT_EQ(call("fseek", {f, static_cast<uint32_t>(-5), SEEK_END}), 0u);
  EXPECT_EQ(call("ftell", {f}), 15u);
  EXPECT_EQ(call("fseek", {f, 3, SEEK_SET}), 0u);
  EXPECT_EQ(call("fseek", {f, 2, SEEK_CUR}), 0u);
  const uint32_t pos = block(8);
  // Filled with ones first, so the 5 read back must come from fgetpos.
  guest_store_113<uint32_t>(pos, 0xFFFFFFFF, "test");
  EXPECT_EQ(call("fgetpos", {f, pos}), 0u);
  EXPECT_EQ(guest_load_113<uint32_t>(pos, "test"), 5u);
  EXPECT_EQ(call("fseek", {f, static_cast<uint32_t>(-100), SEEK_SET}), static_cast<uint32_t>(-1));
  EXPECT_EQ(call("fclose", {f}), 0u);
}

// A slot's FILE record is made once and reused by the next open that takes
// the slot; the standard records are not slots.
TEST_F(GuestFiles, SlotsReuseTheirRecords) {
  write_file(path("a"), "a");
  const uint32_t a = fopen(path("a"), "r");
  const uint32_t b = fopen(path("a"), "r");
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a % 8, 0u);
  EXPECT_GE(a, kGuestHostDataBase);
  const uint32_t sf = libc_host_data("__sF");
  EXPECT_TRUE(a < sf || a >= sf + kGuestStdioSize113);
  EXPECT_EQ(call("fclose", {a}), 0u);
  // Slots are searched from the first, and b still holds its own, so the slot just freed is the
  // first free one again and returns the same record address.
  EXPECT_EQ(fopen(path("a"), "r"), a);
  EXPECT_EQ(call("fclose", {a}), 0u);
  EXPECT_EQ(call("fclose", {b}), 0u);
}

// The "__sF" records are the host's standard streams; closing one only
// flushes it, and it stays usable.
TEST_F(GuestFiles, StandardRecordsAreTheHostStreams) {
  const uint32_t sf = libc_host_data("__sF");
  const uint32_t out = sf + kGuestFileSize113, err = sf + 2 * kGuestFileSize113;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(fwrite("to stdout|", out), 10u);
  EXPECT_EQ(call("fclose", {out}), 0u);
  EXPECT_EQ(fwrite("still open|", out + 40), 11u);  // any byte of the record
  EXPECT_EQ(call("fputc", {'\n', out}), static_cast<uint32_t>('\n'));
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to stdout|still open|\n");

  ::testing::internal::CaptureStderr();
  call("fputs", {text("to stderr\n"), err + 83});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to stderr\n");
}

using GuestFilesDeathTest = GuestFiles;

// 64 files open at once; the 65th open is fatal (every test closes what it
// opens, so all slots are free here).
TEST_F(GuestFilesDeathTest, SixtyFifthOpenIsFatal) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "fast");  // the files stay in this test's folder
  // The opens happen in a child process, so the parent's slots stay free. The pattern needs "open
  // 64" right before the fatal open, which shows that the first 64 all worked.
  EXPECT_DEATH(
      {
        for (int i = 0; i < 65; ++i) {
          const std::string name = path("f" + std::to_string(i));
          // The file must exist: a failed open returns 0 and takes no slot, and the abort would
          // then end the child without the expected message.
          write_file(name, "x");
          if (fopen(name, "r") == 0) std::abort();
          std::fprintf(stderr, "open %d\n", i + 1);
        }
      },
      "open 64\n\\[io\\] fopen\\(\"[^\"]*/f64\", \"r\"\\) -> ok\nFATAL: too many open files\n");
  // The flag is global to the test program, so the old style is put back for later tests.
  GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(GuestFilesDeathTest, BadFilesAndRangesAreFatal) {
  const uint32_t sf = libc_host_data("__sF");
  // The first address past the standard block belongs neither to it nor to an open slot.
  EXPECT_DEATH(call("fputc", {'x', sf + kGuestStdioSize113}), "^FATAL: unknown guest FILE\\* 0x[0-9a-f]+\n");
  EXPECT_DEATH(call("fclose", {0x20000000}), "^FATAL: unknown guest FILE\\* 0x20000000\n");
  // The # flag adds no 0x to a zero, hence the bare 0.
  EXPECT_DEATH(call("ftell", {0}), "^FATAL: unknown guest FILE\\* 0\n");
  write_file(path("big"), std::string(100, 'b'));
  // The range checks come after the stream lookup, so the cases below need a file that is really
  // open.
  const uint32_t f = fopen(path("big"), "r");
  ASSERT_NE(f, 0u);
  // items x size in 64 bits: 0x10000 x 0x10001 bytes do not fit the space.
  EXPECT_DEATH(call("fread", {0x20000000, 0x10000, 0x10001, f}), "^FATAL: fread: guest range 0x20000000");
  EXPECT_DEATH(call("fwrite", {0x8000, 1, 4, f}), "^FATAL: fwrite: guest range 0x8000");
  EXPECT_DEATH(call("fgetpos", {f, 0x100}), "^FATAL: fgetpos: guest range 0x100");
  // The deaths happened in child processes, so f is still open here.
  EXPECT_EQ(call("fclose", {f}), 0u);
}

}  // namespace

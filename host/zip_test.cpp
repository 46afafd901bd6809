/*
 * Runs the zip reader over prepared archives, good and damaged, and file_replace over files in a
 * temporary folder. A good archive is opened, its entries are extracted to "<path>.tmp", and the
 * bytes there are compared with files in a folder named after the archive plus ".entries".
 * Extraction obeys the cancel flag and file_replace adds to the replacement count, both in the
 * shared import progress, so the fixture resets that state around each test. Most error messages
 * are compared in full: a change of wording in the reader needs the same change here.
 */
#include "host/zip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "host/checksum.h"
#include "host/import.h"
#include "support/import_fixtures.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

std::string zip_path(const std::string& name) { return import_fixture("zips/" + name).string(); }

class Zip : public ::testing::Test {
 protected:
  void SetUp() override {
    import_progress_reset();
    // The counts checked in the file_replace test are totals from zero, so the counter is cleared
    // here explicitly.
    import_progress()->replaced_count = 0;
  }
  // One test leaves a cancel request set, which must not reach whatever uses the shared progress
  // next.
  void TearDown() override { import_progress_reset(); }
  TempFolder tmp_;
};

TEST_F(Zip, ReadsAndExtractsEveryEntry) {
  // Stored, deflated (of many lengths), empty (both methods), data
  // descriptors, the longest comment, a name longer than is kept.
  for (const char* name : {"stored.zip", "deflated.zip", "deflated_sizes.zip", "empty.zip", "descriptor.zip",
                           "comment_max.zip", "long_name.zip", "two.zip"}) {
    SCOPED_TRACE(name);
    ZipReader zip;
    ASSERT_EQ(zip_open(&zip, zip_path(name).c_str()), 0);
    const fs::path entries = import_fixture(std::string("zips/") + name + ".entries");
    // Expected entries are files named 0, 1, 2 and so on; counting stops at the first missing
    // number, so a gap in a fixture would hide the files after it.
    uint32_t expected = 0;
    while (fs::exists(entries / std::to_string(expected))) ++expected;
    ASSERT_EQ(zip.count, expected);
    for (uint32_t i = 0; i < zip.count; ++i) {
      const std::string want = read_file(entries / std::to_string(i));
      const ZipEntry& e = zip.entries[i];
      EXPECT_EQ(e.uncompressed_size, want.size()) << e.name;
      EXPECT_EQ(e.crc32, crc32_update(0, want.data(), want.size())) << e.name;
      const std::string out = (tmp_ / ("out" + std::to_string(i))).string();
      // A non-empty start makes the check for an empty string below show that success clears the
      // message.
      char msg[512] = "unchanged";
      ASSERT_EQ(zip_extract(&zip, i, out.c_str(), msg, sizeof msg), 0) << msg;
      EXPECT_STREQ(msg, "");
      EXPECT_EQ(read_file(out + ".tmp"), want) << e.name;
      EXPECT_FALSE(fs::exists(out));  // the caller puts the temporary in place
    }
    zip_close(&zip);
    EXPECT_EQ(zip.file, nullptr);
    EXPECT_EQ(zip.entries, nullptr);
  }
}

TEST_F(Zip, EntryFieldsComeFromTheDirectory) {
  ZipReader zip;
  ASSERT_EQ(zip_open(&zip, zip_path("deflated.zip").c_str()), 0);
  EXPECT_STREQ(zip.entries[0].name, "text.txt");
  // 8 is deflate, which is why the compressed size can be expected to be the smaller one.
  EXPECT_EQ(zip.entries[0].method, 8);
  EXPECT_LT(zip.entries[0].compressed_size, zip.entries[0].uncompressed_size);
  EXPECT_EQ(zip.archive_size, static_cast<int64_t>(fs::file_size(zip_path("deflated.zip"))));
  EXPECT_EQ(zip_find(&zip, "random.bin"), 1);
  // A prefix of an entry's name is no match.
  EXPECT_EQ(zip_find(&zip, "random"), -1);
  zip_close(&zip);

  ASSERT_EQ(zip_open(&zip, zip_path("long_name.zip").c_str()), 0);
  // The kept name fills the 300-byte field: 299 characters and the NUL.
  EXPECT_EQ(std::string(zip.entries[0].name), std::string(299, 'n'));
  zip_close(&zip);
}

TEST_F(Zip, RefusesWhatIsNoReadableZip) {
  // Nobody holds the writing end, so a plain blocking open for reading would hang the test.
  mkfifo((tmp_ / "fifo.zip").c_str(), 0600);
  const std::string cases[] = {
      zip_path("comment_far.zip"),          // end record further back than the longest comment
      zip_path("entries_ffff.zip"),         // 0xFFFF entries: needs ZIP64
      zip_path("dir_mid_header.zip"),       // the directory ends inside a header
      zip_path("dir_offset_ffffffff.zip"),  // ZIP64 directory offset
      zip_path("dir_past_end.zip"),         // directory larger than the file
      zip_path("no_entries.zip"),
      zip_path("tiny.zip"),  // 21 bytes
      zip_path("missing.zip"),
      tmp_.path().string(),          // a folder
      (tmp_ / "fifo.zip").string(),  // never opened, never blocks
      import_fixture("checksums/data.bin").string(),
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    ZipReader zip;
    // A value other than zero, so that the check below shows that a refusal clears the reader.
    zip.count = 77;
    EXPECT_EQ(zip_open(&zip, path.c_str()), -1);
    EXPECT_EQ(zip.file, nullptr);
    EXPECT_EQ(zip.entries, nullptr);
    EXPECT_EQ(zip.count, 0u);
  }
}

// One entry that must fail: its archive, its index there, the size limit to set (0 for none) and
// the exact message.
struct BadEntry {
  const char* zip;
  uint32_t index;
  uint32_t limit;
  const char* message;
};

TEST_F(Zip, DamagedEntriesFailAndLeaveNoTemporary) {
  const BadEntry cases[] = {
      {"crc_mismatch.zip", 1, 0, "two.txt: could not be unpacked (damaged or unsupported zip entry)"},
      {"crc_mismatch_deflated.zip", 0, 0, "t.txt: could not be unpacked (damaged or unsupported zip entry)"},
      {"method_unknown.zip", 1, 0, "two.txt: could not be unpacked (damaged or unsupported zip entry)"},
      {"deflate_size_short.zip", 0, 0, "t.txt: could not be unpacked (damaged or unsupported zip entry)"},
      {"deflate_garbage.zip", 0, 0, "t.txt: could not be unpacked (damaged or unsupported zip entry)"},
      {"local_bad_signature.zip", 0, 0, "one.txt: damaged zip entry"},
      {"local_offset_far.zip", 1, 0, "two.txt: damaged or too large zip entry"},
      {"size_past_end.zip", 1, 0, "two.txt: damaged or too large zip entry"},
      {"big_entry.zip", 0, 1 << 20, "big.bin: damaged or too large zip entry"},
  };
  for (const BadEntry& c : cases) {
    SCOPED_TRACE(c.zip);
    ZipReader zip;
    // Opening must succeed: the directories of these archives are readable, and the damage or the
    // excess size shows at extraction.
    ASSERT_EQ(zip_open(&zip, zip_path(c.zip).c_str()), 0);
    // Set after zip_open, which is given the reader uninitialised and fills it in.
    zip.max_entry_size = c.limit;
    const std::string out = (tmp_ / "out.bin").string();
    char msg[512];
    EXPECT_EQ(zip_extract(&zip, c.index, out.c_str(), msg, sizeof msg), -1);
    EXPECT_STREQ(msg, c.message);
    EXPECT_FALSE(fs::exists(out + ".tmp"));
    EXPECT_FALSE(fs::exists(out));
    zip_close(&zip);
  }
}

TEST_F(Zip, LimitRefusesBeforeWritingAndAllowsItsOwnSize) {
  // 1,048,577 bytes under a 1 MiB limit: refused before any file is opened
  // (a temporary in a missing folder would otherwise be the error).
  ZipReader zip;
  ASSERT_EQ(zip_open(&zip, zip_path("big_entry.zip").c_str()), 0);
  zip.max_entry_size = 1 << 20;
  char msg[256];
  const std::string nowhere = (tmp_ / "missing" / "save.bin").string();
  EXPECT_EQ(zip_extract(&zip, 0, nowhere.c_str(), msg, sizeof msg), -1);
  EXPECT_STREQ(msg, "big.bin: damaged or too large zip entry");
  zip_close(&zip);

  const std::string out = (tmp_ / "save.bin").string();
  ASSERT_EQ(zip_open(&zip, zip_path("limit_entry.zip").c_str()), 0);
  zip.max_entry_size = 1 << 20;
  EXPECT_EQ(zip_extract(&zip, 0, out.c_str(), msg, sizeof msg), 0) << msg;
  // The limit is inclusive: 1,048,576 bytes pass where 1,048,577 were refused above.
  EXPECT_EQ(fs::file_size(out + ".tmp"), 1u << 20);
  zip_close(&zip);
}

TEST_F(Zip, UnwritableTemporaryIsReported) {
  ZipReader zip;
  ASSERT_EQ(zip_open(&zip, zip_path("two.zip").c_str()), 0);
  const std::string out = (tmp_ / "no-such-folder" / "x").string();
  char msg[512];
  EXPECT_EQ(zip_extract(&zip, 0, out.c_str(), msg, sizeof msg), -1);
  // The message names the temporary, not the path passed in, and ends with the system's error
  // text.
  EXPECT_EQ(std::string(msg), "cannot write " + out + ".tmp (No such file or directory)");
  // A FIFO or a link at the temporary's name is never written through.
  const std::string fifo = (tmp_ / "f").string();
  ASSERT_EQ(mkfifo((fifo + ".tmp").c_str(), 0600), 0);
  EXPECT_EQ(zip_extract(&zip, 0, fifo.c_str(), msg, sizeof msg), -1);
  const std::string victim = (tmp_ / "victim").string();
  write_file(victim, "keep");
  fs::create_symlink(victim, tmp_ / "l.tmp");
  EXPECT_EQ(zip_extract(&zip, 0, (tmp_ / "l").c_str(), msg, sizeof msg), -1);
  // Writing through the link would have changed the victim.
  EXPECT_EQ(read_file(victim), "keep");
  zip_close(&zip);
}

TEST_F(Zip, CancelStopsAStoredCopy) {
  ZipReader zip;
  ASSERT_EQ(zip_open(&zip, zip_path("big_entry.zip").c_str()), 0);
  // Requested before the call, so the extraction meets it without a second thread.
  import_progress()->cancel = true;
  const std::string out = (tmp_ / "big").string();
  char msg[256] = "x";
  // Cancelling has its own code and leaves the message empty, so that a caller can tell it from
  // damage.
  EXPECT_EQ(zip_extract(&zip, 0, out.c_str(), msg, sizeof msg), -2);
  EXPECT_STREQ(msg, "");
  EXPECT_FALSE(fs::exists(out + ".tmp"));
  zip_close(&zip);
}

// The count adds up over the three calls: 1 with no old file, then 2 for an old file replaced and
// a new one placed, then 0 for the failure, which gives 1, 3 and 3.
TEST_F(Zip, FileReplaceKeepsTheOldFileUntilTheNewOneIsThere) {
  const std::string path = (tmp_ / "target").string();
  write_file(path + ".tmp", "new");
  ASSERT_EQ(file_replace((path + ".tmp").c_str(), path.c_str()), 0);
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(import_progress()->replaced_count, 1);  // put in place

  write_file(path + ".tmp", "newer");
  ASSERT_EQ(file_replace((path + ".tmp").c_str(), path.c_str()), 0);
  EXPECT_EQ(read_file(path), "newer");
  EXPECT_EQ(import_progress()->replaced_count, 3);  // replaced and put in place
  EXPECT_FALSE(fs::exists(path + ".tmp"));

  // A rename that cannot happen: the temporary goes, the old file stays,
  // nothing is counted.
  const fs::path folder = tmp_ / "folder";
  // A file cannot be renamed over a folder, which gives a failure that does not depend on
  // permissions.
  fs::create_directories(folder / "inside");
  write_file(tmp_ / "x.tmp", "data");
  EXPECT_EQ(file_replace((tmp_ / "x.tmp").c_str(), folder.c_str()), -1);
  EXPECT_FALSE(fs::exists(tmp_ / "x.tmp"));
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  EXPECT_EQ(import_progress()->replaced_count, 3);
}

}  // namespace

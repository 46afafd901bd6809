/*
 * Runs the start-up steps, the backup list, restore, staging and the two pickers against real
 * files in a temporary folder, and compares the bytes, names and log lines they leave. The fixture
 * points the data folder at that place through the environment and resets the resolved state
 * around each test. A test lays out files, calls start() for a simulated launch or resolve() to
 * get the folder without the steps, and then looks at the result. The picker tests build on the
 * same fixture and answer the file dialog through TRX_SAVE_PICK.
 */
#include "host/datadir_saves.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "host/datadir.h"
#include "host/import.h"
#include "host/save_file.h"
#include "support/import_fixtures.h"
#include "support/save_builder.h"
#include "support/test_files.h"

// The data folder is resolved once per process; these tests need the reset
// that only test builds have.
#if TRX_TEST_HOOKS

namespace fs = std::filesystem;

namespace {

// Cleared before and after each test, so a value from the shell or an earlier test cannot lead a
// test to another data folder or file.
const char* kVars[] = {"TRX_DATADIR_ROOT",    "TRX_DATADIR_DEFAULT", "TRX_DATA_DIR", "TRX_DEFAULT_DIR",
                       "TRX_DATADIR_MIGRATE", "TRX_TEST_MOVE_TO",    "TRX_SAVE_PICK"};

// Creates the missing parent folders first, so a test can place a file in a data folder that does
// not exist yet.
void put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  write_file(p, bytes);
}

// Sets a file's modification time to `seconds` since 1970.
void set_mtime(const fs::path& p, time_t seconds) {
  // utimensat takes the access time first and the modification time second; the merge and the
  // backup order read the second.
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

// Directory order is unspecified, so the names are sorted for comparison with a fixed list; a
// missing folder counts as empty.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test its own data folder and the three start-up steps, and takes both away
// afterwards. log_ holds the output of the last start() or capture(), so a test must check it
// before the next one.
class DatadirSavesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kVars) unsetenv(v);
    setenv("TRX_NO_DIALOGS", "1", 1);
    data_ = folder_.path() / "data";
    setenv("TRX_DEFAULT_DIR", data_.c_str(), 1);
    // The reset comes after the environment is set, so the next lookup resolves from
    // TRX_DEFAULT_DIR and not from a folder remembered earlier.
    datadir_test_reset();
    datadir_save_steps_install();
  }
  void TearDown() override {
    for (const char* v : kVars) unsetenv(v);
    datadir_startup_steps_set(nullptr, nullptr, nullptr);
    datadir_test_reset();
  }
  // A start of the program: datadir_init in a fresh state; its log in log_.
  int start() {
    datadir_test_reset();
    // These two are cleared along with the state, so nothing from an earlier start settles where
    // this one puts its data folder.
    unsetenv("TRX_DATADIR_ROOT");
    unsetenv("TRX_DATADIR_DEFAULT");
    testing::internal::CaptureStderr();
    const int rc = datadir_init();
    log_ = testing::internal::GetCapturedStderr();
    return rc;
  }
  // Resolves the data folder without any start-up step.
  void resolve() {
    // With no steps installed the start neither merges, imports nor backs up, so files a test lays
    // out before or after it stay as placed. The steps are put back for a later start().
    datadir_startup_steps_set(nullptr, nullptr, nullptr);
    start();
    datadir_save_steps_install();
  }
  bool logged(const std::string& text) const { return log_.find(text) != std::string::npos; }
  // Runs `f` with the log captured into log_.
  template <typename F>
  auto capture(F f) {
    testing::internal::CaptureStderr();
    auto r = f();
    log_ = testing::internal::GetCapturedStderr();
    return r;
  }

  fs::path files() const { return data_ / "saves" / "files"; }
  fs::path save() const { return files() / "save.bin"; }
  fs::path staged() const { return data_ / "import" / "save.bin"; }
  fs::path backups() const { return data_ / "saves" / "backups"; }

  TempFolder folder_;
  fs::path data_;
  std::string log_;
};

// The valid-slot count, the staging of a save image, and the backup list's
// label and play time, for one save per row.
TEST_F(DatadirSavesTest, SlotsStagingLabelsAndPlayTimes) {
  const char* kStaged =
      "Imported (%d slot%s): it becomes your save at the next start; the current one is kept "
      "as a backup.";
  const std::string kNoSlot = "This save has no readable slot (every slot is empty or damaged).";
  SaveBuilder all;
  // Slot r has r * 10 seconds, 0 to 150, so the row with last_slot(0) expects a play time of 0,
  // which shows that 0 is a real time and -1 the unknown one.
  for (int r = 0; r < 16; ++r) all.used(r, static_cast<uint32_t>(r * 10));
  struct Case {
    const char* what;
    SaveBuilder save;
    int valid;
    std::string message;  // empty: staged
    const char* name;     // of the backup
    const char* label;
    int32_t play_time;
  };
  const Case kCases[] = {
      {"empty", SaveBuilder(), 0, kNoSlot, "save-20240131-235959.bin", "2024-01-31 23:59", -1},
      {"one slot", SaveBuilder().used(0, 59), 1, "", "save-20231105-080102.bin", "2023-11-05 08:01", 59},
      {"the last slot's time", SaveBuilder().used(2, 3600).used(5, 7322).used(7, 99999).last_slot(5), 3, "",
       "save-20240229-120000.bin", "2024-02-29 12:00", 7322},
      {"last slot empty: the largest time", SaveBuilder().used(1, 100).used(4, 250).last_slot(5), 2, "",
       "save-old-one.bin", "old-one.bin", 250},
      {"last slot outside the records", SaveBuilder().used(3, 42).last_slot(200), 1, "", "save-x.bin", "x.bin", 42},
      {"damaged last slot: its time all the same", SaveBuilder().damaged(4, 500).used(1, 100).last_slot(4), 1, "",
       "save-20240101-000000-extra.bin", "2024-01-01 00:00", 500},
      {"suspend record only", SaveBuilder().used(SaveBuilder::kSuspend, 61).last_slot(15), 1, "",
       "save-20240101-0000.bin", "2024-01-01 00:00", 61},
      {"damaged suspend record only", SaveBuilder().damaged(SaveBuilder::kSuspend, 61), 0, kNoSlot,
       "save-20240102-000000.bin", "2024-01-02 00:00", 61},
      {"hidden record", SaveBuilder().used(2, 80).mark(2, 0xFE), 0, kNoSlot, "save-20240103-000000.bin",
       "2024-01-03 00:00", -1},
      {"all sixteen", all.last_slot(0), 16, "", "save-20240104-000000.bin", "2024-01-04 00:00", 0},
      {"short", SaveBuilder().used(0, 5).length(259999), 0,
       "Not a Tessera Realms save: it has 259999 bytes, a save has 260000.", "save-20240105-000000.bin",
       "2024-01-05 00:00", -1},
      {"long", SaveBuilder().used(0, 5).length(260001), 0,
       "Not a Tessera Realms save: it has 260001 bytes, a save has 260000.", "save-20240106-000000.bin",
       "2024-01-06 00:00", -1},
  };
  resolve();
  // Each row's backup gets a time one second later than the last, which fixes the list order
  // without regard to the names.
  time_t when = 1700000000;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(save_valid_slot_count(c.save.data(), c.save.size()), c.valid);

    // Cleared for each row, so a file staged by an earlier row is not taken for this one's.
    fs::remove(staged());
    // A text no call produces, so a message that was never written shows up in the comparison.
    char message[300] = "untouched";
    const int rc = capture([&] { return save_import_stage(c.save.data(), c.save.size(), message, sizeof message); });
    if (c.message.empty()) {
      char want[300];
      std::snprintf(want, sizeof want, kStaged, c.valid, c.valid == 1 ? "" : "s");
      EXPECT_EQ(rc, 0);
      EXPECT_STREQ(message, want);
      EXPECT_EQ(read_file(staged()), c.save.str());
      EXPECT_TRUE(logged("datadir: save import: " + std::to_string(c.valid) + " valid slot" +
                         (c.valid == 1 ? "" : "s") +
                         ", staged as import/save.bin: it becomes the save at the next start"))
          << log_;
    } else {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(message, c.message);
      EXPECT_FALSE(fs::exists(staged()));
    }

    // Saved as a backup even where staging refused it: the list shows such files too, with -1
    // where no time can be read.
    put(backups() / c.name, c.save.str());
    set_mtime(backups() / c.name, when++);
  }
  BackupEntry entries[16];
  const int n = datadir_backup_list(entries, 16);
  // The table has 12 rows, which fit in the 16 entries and are more than the 10 asked for below.
  ASSERT_EQ(n, static_cast<int>(std::size(kCases)));
  for (int i = 0; i < n; ++i) {
    // Newest first: the rows in the reverse order of the table.
    const Case& c = kCases[n - 1 - i];
    SCOPED_TRACE(c.what);
    EXPECT_STREQ(entries[i].name, c.name);
    EXPECT_STREQ(entries[i].label, c.label);
    EXPECT_EQ(entries[i].play_time, c.play_time);
  }
  // The menu asks for 10.
  EXPECT_EQ(datadir_backup_list(entries, 10), 10);
  EXPECT_STREQ(entries[0].name, kCases[n - 1].name);
}

TEST_F(DatadirSavesTest, BackupScanOrderAndNames) {
  resolve();
  put(backups() / "save-b.bin", "b");
  put(backups() / "save-a.bin", "a");
  put(backups() / "save-c.bin", "c");
  put(backups() / "save-d.bin", "d");
  // The expected order is d (3000), b and a (both 2000), then c (1000); neither the order of
  // creation nor plain name order gives that.
  set_mtime(backups() / "save-a.bin", 2000);
  set_mtime(backups() / "save-b.bin", 2000);  // the same time as a: by name, descending
  set_mtime(backups() / "save-c.bin", 1000);
  set_mtime(backups() / "save-d.bin", 3000);
  // Near misses: nothing between prefix and suffix, no hyphen, a capital S, another suffix, and an
  // unrelated name. They must not be counted.
  for (const char* other : {"save-.bin", "save.bin", "Save-e.bin", "save-f.bak", "notes.txt"})
    put(backups() / other, "x");
  char names[kBackupScanMax][256];
  ASSERT_EQ(datadir_backup_scan(names), 4);
  EXPECT_STREQ(names[0], "save-d.bin");
  EXPECT_STREQ(names[1], "save-b.bin");
  EXPECT_STREQ(names[2], "save-a.bin");
  EXPECT_STREQ(names[3], "save-c.bin");

  // More than 64: the 64 newest.
  for (int i = 0; i < 70; ++i) {
    // Starting at 100 keeps the names at equal length. Their times run from 5000 to 5069, all
    // later than those of the four files above.
    const fs::path p = backups() / ("save-many-" + std::to_string(100 + i) + ".bin");
    put(p, "m");
    set_mtime(p, 5000 + i);
  }
  // There are 74 matching files now. Counting down 64 from 169 ends at 106, so 100 to 105 and the
  // four older names fall away.
  ASSERT_EQ(datadir_backup_scan(names), kBackupScanMax);
  EXPECT_STREQ(names[0], "save-many-169.bin");
  EXPECT_STREQ(names[63], "save-many-106.bin");
}

TEST_F(DatadirSavesTest, AStagedSaveThatIsNotASaveIsRejected) {
  const SaveBuilder old = SaveBuilder().used(0, 10);
  // Each row pairs an unusable image with the reason the log must give: one byte short, one byte
  // long, and the right size with a damaged slot.
  const struct {
    SaveBuilder staged;
    const char* reason;
  } kCases[] = {
      {SaveBuilder().used(0, 20).length(259999), "shorter than 260000 bytes"},
      {SaveBuilder().used(0, 20).length(260001), "longer than 260000 bytes"},
      {SaveBuilder().damaged(0, 20), "no valid slot"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reason);
    put(save(), old.str());
    put(staged(), c.staged.str());
    ASSERT_EQ(start(), 0);
    const std::string rejected = staged().string() + ".rejected";
    EXPECT_TRUE(logged("datadir: import: " + staged().string() + " rejected (" + c.reason +
                       "); the save is untouched, the file is now " + rejected + "\n"))
        << log_;
    EXPECT_EQ(read_file(save()), old.str());
    EXPECT_FALSE(fs::exists(staged()));
    EXPECT_EQ(read_file(rejected), c.staged.str());
    EXPECT_FALSE(fs::exists(files() / "save.bin.before-import"));
  }
}

TEST_F(DatadirSavesTest, AStagedSaveBecomesTheSaveAndTheOldOneIsKept) {
  const SaveBuilder old = SaveBuilder().used(0, 10);
  // A suspend record counts as a valid slot, so this image passes the check with a count of 1 and
  // no ordinary slot used.
  const SaveBuilder suspend_only = SaveBuilder().used(SaveBuilder::kSuspend, 300);
  put(save(), old.str());
  put(files() / "save.bin.bak", "older");
  put(staged(), suspend_only.str());
  ASSERT_EQ(start(), 0);
  EXPECT_TRUE(logged("datadir: import: " + staged().string() + " (1 valid slot) is now the save " + save().string() +
                     "; the old one is kept as " + save().string() + ".before-import\n"))
      << log_;
  EXPECT_EQ(read_file(save()), suspend_only.str());
  EXPECT_EQ(read_file(files() / "save.bin.before-import"), old.str());
  // The .bak travels with the save it belongs to, so it turns up beside the kept file and no
  // longer beside the new save.
  EXPECT_EQ(read_file(files() / "save.bin.before-import.bak"), "older");
  EXPECT_FALSE(fs::exists(files() / "save.bin.bak"));
  EXPECT_FALSE(fs::exists(staged()));
  EXPECT_FALSE(fs::exists(files() / "save.bin.import-tmp"));

  // Without an old save there is nothing to keep.
  fs::remove_all(data_ / "saves");
  put(staged(), suspend_only.str());
  ASSERT_EQ(start(), 0);
  EXPECT_TRUE(logged(" (1 valid slot) is now the save " + save().string() + "\n")) << log_;
  EXPECT_EQ(read_file(save()), suspend_only.str());
  // Exactly one name: no kept file was made for a save that did not exist, and the temporary is
  // gone.
  EXPECT_EQ(names_in(files()), std::vector<std::string>{"save.bin"});
}

TEST_F(DatadirSavesTest, ImportsBeforeRestartsKeepEveryOldSave) {
  const SaveBuilder old = SaveBuilder().used(0, 10);
  const SaveBuilder a = SaveBuilder().used(1, 20), b = SaveBuilder().used(2, 30).used(3, 31),
                    c = SaveBuilder().used(4, 40);
  put(save(), old.str());
  resolve();
  char message[300];
  ASSERT_EQ(save_import_stage(a.data(), a.size(), message, sizeof message), 0);
  ASSERT_EQ(save_import_stage(b.data(), b.size(), message, sizeof message), 0);  // replaces a
  ASSERT_EQ(start(), 0);
  EXPECT_TRUE(logged("(2 valid slots) is now the save")) << log_;
  // `a` was staged but overwritten before a start, so it was never the save and is not kept
  // anywhere.
  EXPECT_EQ(read_file(save()), b.str());
  EXPECT_EQ(read_file(files() / "save.bin.before-import"), old.str());

  ASSERT_EQ(save_import_stage(c.data(), c.size(), message, sizeof message), 0);
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(read_file(save()), c.str());
  EXPECT_EQ(read_file(files() / "save.bin.before-import"), old.str());
  // The first kept file still holds `old`; the second import found that name taken and went on to
  // .2.
  EXPECT_EQ(read_file(files() / "save.bin.before-import.2"), b.str());
  EXPECT_TRUE(logged("; the old one is kept as " + save().string() + ".before-import.2\n")) << log_;
}

TEST_F(DatadirSavesTest, LegacySavesAreMerged) {
  const SaveBuilder s120 = SaveBuilder().used(0, 120), s113 = SaveBuilder().used(0, 113);
  const struct {
    const char* what;
    bool has120, has113;
    // The times given to each version's save.bin. Where a version has no save its time is 0 and
    // unused.
    time_t t120, t113;
    const char* newer;
  } kCases[] = {
      {"a tie goes to 1.2.0", true, true, 5000, 5000, "1.2.0"},
      {"1.1.3 newer", true, true, 5000, 5001, "1.1.3"},
      {"1.2.0 newer", true, true, 6000, 5000, "1.2.0"},
      {"only 1.1.3", false, true, 0, 5000, "1.1.3"},
      {"only 1.2.0", true, false, 5000, 0, "1.2.0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A save left by the previous row would end the merge at once, so every row begins with no
    // data folder.
    fs::remove_all(data_);
    const fs::path p120 = data_ / "v120" / "trx-data" / "files", p113 = data_ / "v113" / "files";
    if (c.has120) {
      put(p120 / "save.bin", s120.str());
      put(p120 / "save.bin.bak", "bak120");
      put(p120 / "tsl.bin", "tsl120");
      // The time is set on save.bin alone, since it is the file whose times the merge compares.
      set_mtime(p120 / "save.bin", c.t120);
    }
    if (c.has113) {
      put(p113 / "save.bin", s113.str());
      put(p113 / "save.bin.bak", "bak113");
      put(p113 / "tsl.bin", "tsl113");
      set_mtime(p113 / "save.bin", c.t113);
    }
    ASSERT_EQ(start(), 0);
    const bool is120 = std::string(c.newer) == "1.2.0";
    const char* older = is120 ? "1.1.3" : "1.2.0";
    EXPECT_EQ(read_file(save()), (is120 ? s120 : s113).str());
    EXPECT_EQ(read_file(files() / "save.bin.bak"), is120 ? "bak120" : "bak113");
    EXPECT_EQ(read_file(files() / "tsl.bin"), is120 ? "tsl120" : "tsl113");
    if (c.has120 && c.has113) {
      const fs::path kept = files() / (std::string("save.bin.from-") + older);
      EXPECT_EQ(read_file(kept), (is120 ? s113 : s120).str());
      EXPECT_EQ(read_file(kept.string() + ".bak"), is120 ? "bak113" : "bak120");
      EXPECT_TRUE(logged(std::string("datadir: saves: both versions had a save.bin; the newer (") + c.newer +
                         ") is now " + save().string() + ", " + older + "'s kept as save.bin.from-" + older + "\n"))
          << log_;
      // The other tsl.bin stays where it was: there is one already.
      EXPECT_TRUE(fs::exists((is120 ? p113 : p120) / "tsl.bin"));
    } else {
      EXPECT_TRUE(
          logged(std::string("datadir: saves: moved ") + c.newer + "'s save.bin into " + files().string() + "\n"))
          << log_;
    }
    EXPECT_FALSE(fs::exists(p120 / "save.bin"));
    EXPECT_FALSE(fs::exists(p113 / "save.bin"));
  }
  // A save in the one place stops the merge.
  put(data_ / "v113" / "files" / "save.bin", s113.str());
  // The last row left a save in the data folder, so this 1.1.3 save is neither moved nor mentioned
  // in the log.
  ASSERT_EQ(start(), 0);
  EXPECT_FALSE(logged("datadir: saves:")) << log_;
  EXPECT_TRUE(fs::exists(data_ / "v113" / "files" / "save.bin"));
}

TEST_F(DatadirSavesTest, StartUpBackups) {
  const SaveBuilder first = SaveBuilder().used(0, 10);
  put(save(), first.str());
  ASSERT_EQ(start(), 0);
  char names[kBackupScanMax][256];
  ASSERT_EQ(datadir_backup_scan(names), 1);
  EXPECT_TRUE(logged(std::string("datadir: backup: saves/backups/") + names[0] + " (1 kept)")) << log_;
  EXPECT_EQ(read_file(backups() / names[0]), first.str());
  EXPECT_TRUE(temporaries_below(backups()).empty());
  const std::string first_name = names[0];

  // Unchanged: no new backup.
  set_mtime(backups() / first_name, std::time(nullptr) - 100);
  ASSERT_EQ(start(), 0);
  EXPECT_TRUE(logged("datadir: backup: the save is unchanged since " + first_name)) << log_;
  EXPECT_EQ(datadir_backup_scan(names), 1);

  // Ten older backups and a changed save: the oldest goes.
  fs::remove(backups() / first_name);
  for (int i = 0; i < 10; ++i) {
    const fs::path p = backups() / ("save-20200101-00000" + std::to_string(i) + ".bin");
    put(p, SaveBuilder().used(0, static_cast<uint32_t>(i)).str());
    set_mtime(p, 1600000000 + i);
  }
  // Time 11 differs from the newest backup's 9, so the save counts as changed and an eleventh
  // backup is written.
  put(save(), SaveBuilder().used(0, 11).str());
  ASSERT_EQ(start(), 0);
  ASSERT_EQ(datadir_backup_scan(names), kBackupsKept);
  EXPECT_FALSE(fs::exists(backups() / "save-20200101-000000.bin"));
  EXPECT_TRUE(fs::exists(backups() / "save-20200101-000001.bin"));
  EXPECT_EQ(read_file(backups() / names[0]), read_file(save()));
  EXPECT_TRUE(logged(std::string("datadir: backup: saves/backups/") + names[0] + " (10 kept, the oldest removed)"))
      << log_;

  // The clock set back: the new backup sorts below the ten newest and is
  // kept all the same.
  fs::remove_all(backups());
  // Backups dated over a day ahead look like ones made before the clock was set back.
  const time_t future = std::time(nullptr) + 100000;
  for (int i = 0; i < 10; ++i) {
    const fs::path p = backups() / ("save-20990101-00000" + std::to_string(i) + ".bin");
    put(p, SaveBuilder().used(0, static_cast<uint32_t>(i)).str());
    set_mtime(p, future + i);
  }
  put(save(), SaveBuilder().used(0, 12).str());
  ASSERT_EQ(start(), 0);
  // The new backup is at index 10, where trimming would start, and is skipped because of its name,
  // so 11 remain.
  ASSERT_EQ(datadir_backup_scan(names), 11);
  EXPECT_EQ(read_file(backups() / names[10]), read_file(save()));
  EXPECT_TRUE(logged(std::string("datadir: backup: saves/backups/") + names[10] + " (11 kept)")) << log_;

  // A save of the wrong size is not backed up.
  for (const std::string& bad : {std::string(), std::string(260001, 'x')}) {
    put(save(), bad);
    ASSERT_EQ(start(), 0);
    EXPECT_TRUE(logged("datadir: backup: cannot read " + save().string() + " (size); no backup this time")) << log_;
    EXPECT_EQ(datadir_backup_scan(names), 11);
  }
}

// What the start-up steps cannot do they log; the save stays as it was and
// the start goes on.
TEST_F(DatadirSavesTest, StartUpStepsThatCannotWriteLeaveTheSave) {
  const SaveBuilder old = SaveBuilder().used(0, 10), next = SaveBuilder().used(1, 20);
  // The temporary of the import cannot be written.
  put(save(), old.str());
  put(staged(), next.str());
  // A folder with something in it holds the temporary's name, so opening it for writing fails with
  // "Is a directory" before the old save is moved.
  fs::create_directories(files() / "save.bin.import-tmp" / "in-the-way");
  ASSERT_EQ(start(), 0);
  EXPECT_TRUE(logged("datadir: import: cannot write " + save().string() +
                     ".import-tmp (Is a directory); the save is untouched\n"))
      << log_;
  EXPECT_EQ(read_file(save()), old.str());
  EXPECT_EQ(read_file(staged()), next.str());  // tried again at the next start
  fs::remove_all(files() / "save.bin.import-tmp");

  // The keep name is taken by a folder: the old save cannot be kept.
  fs::create_directories(files() / "save.bin.before-import" / "in-the-way");
  // A folder is not a regular file, so the search does not go on to .2, and renaming the save onto
  // the folder fails. The staged file is still there from the start before.
  ASSERT_EQ(start(), 0);
  EXPECT_TRUE(logged("datadir: import: cannot keep the old save as " + save().string() +
                     ".before-import (Is a directory); the save is untouched\n"))
      << log_;
  EXPECT_EQ(read_file(save()), old.str());
  // This failure comes after the temporary was written, so it has to be cleaned up.
  EXPECT_FALSE(fs::exists(files() / "save.bin.import-tmp"));
  fs::remove_all(files() / "save.bin.before-import");
  fs::remove(staged());

  // The backups folder is a file.
  fs::remove_all(backups());
  // The earlier starts made this folder, so it is removed first; a plain file in its place makes
  // both creating the folder and writing into it fail.
  put(backups(), "not a folder");
  ASSERT_EQ(start(), 0);
  // The name between these two pieces holds the current time, so the line is checked in two parts.
  EXPECT_TRUE(logged("datadir: backup: cannot write " + backups().string() + "/save-")) << log_;
  EXPECT_TRUE(logged(".bin (Not a directory); the game starts anyway")) << log_;
  EXPECT_EQ(read_file(save()), old.str());
}

TEST_F(DatadirSavesTest, RestoreStagesOnlyAListedBackup) {
  const SaveBuilder kept = SaveBuilder().used(3, 77);
  resolve();
  put(backups() / "save-20240101-101010.bin", kept.str());
  // This one is listed but is 5 bytes long, so it is the size check that refuses it.
  put(backups() / "save-20240101-111111.bin", "short");
  // A real file at ../files/save.bin means that name is refused for not being listed, not for
  // being absent.
  put(files() / "save.bin", SaveBuilder().used(0, 1).str());
  for (const char* bad :
       {"../files/save.bin", "save-missing.bin", "save-20240101-111111.bin", "", "save-20240101-101010.bin/"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(capture([&] { return datadir_backup_restore(bad); }), -1);
    EXPECT_TRUE(logged("datadir: restore: cannot read " + backups().string() + "/" + bad)) << log_;
    EXPECT_FALSE(fs::exists(staged()));
  }
  EXPECT_EQ(capture([] { return datadir_backup_restore("save-20240101-101010.bin"); }), 0);
  EXPECT_TRUE(
      logged("datadir: restore: save-20240101-101010.bin staged as import/save.bin: it becomes the save at "
             "the next start"))
      << log_;
  EXPECT_EQ(read_file(staged()), kept.str());
  // The start completes the path: the restored backup passes the import's check and replaces the
  // save.
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(read_file(save()), kept.str());
}

// ---- The pickers, with TRX_SAVE_PICK -------------------------------------------

class SavePickTest : public DatadirSavesTest {
 protected:
  void SetUp() override {
    DatadirSavesTest::SetUp();
    // The pickers need a resolved data folder; resolve() gives one without running the steps, so a
    // staged file stays where the test can see it.
    resolve();
  }
  std::pair<int, std::string> import_pick(const fs::path& chosen) {
    setenv("TRX_SAVE_PICK", chosen.c_str(), 1);
    char message[1500] = "untouched";
    const int rc = capture([&] { return datadir_save_import_pick(message, sizeof message); });
    return {rc, message};
  }
  std::pair<int, std::string> export_pick(const fs::path& place) {
    // An empty place clears the variable; with dialogs off, that stands for a dialog closed
    // without a choice.
    if (place.empty())
      unsetenv("TRX_SAVE_PICK");
    else
      setenv("TRX_SAVE_PICK", place.c_str(), 1);
    char message[1500] = "untouched";
    const int rc = capture([&] { return datadir_save_export_pick(message, sizeof message); });
    return {rc, message};
  }
  // No transient copy of an import is left in the data folder.
  void expect_no_copies() {
    // rfind with position 0 matches at the start alone, so it is a prefix test. Just the top level
    // of the data folder is looked at.
    for (const std::string& name : names_in(data_)) EXPECT_EQ(name.rfind("import-save", 0), std::string::npos) << name;
  }
};

TEST_F(SavePickTest, ImportFromAFileOrAZip) {
  const std::string imported =
      "Imported (2 slots): it becomes your save at the next start; the current one is kept "
      "as a backup.";
  const std::string save_bin = read_file(import_fixture("saves/save.bin"));
  // With a fixture of another size, the rows that expect success would fail with a misleading
  // message, so the test stops here.
  ASSERT_EQ(save_bin.size(), kSaveSize);
  const fs::path pk = folder_ / "fake.zip";
  // It opens with a zip's signature and goes on with plain text, so it is read as a zip in which
  // no entry is found.
  put(pk, std::string("PK\x03\x04 not really a zip"));
  const fs::path empty = folder_ / "empty.bin";
  put(empty, "");
  fs::create_directories(folder_ / "a-folder");
  const struct {
    const char* what;
    fs::path chosen;
    int rc;
    std::string message;
  } kCases[] = {
      {"a plain save", import_fixture("saves/save.bin"), 0, imported},
      {"save.bin in a subfolder of a zip", import_fixture("saves/nested.zip"), 0, imported},
      {"a stored save.bin", import_fixture("saves/stored.zip"), 0, imported},
      {"a 2 MiB entry", import_fixture("saves/big_entry.zip"), -1, "The zip's save.bin cannot be read."},
      {"a wrong CRC", import_fixture("saves/crc_mismatch.zip"), -1, "The zip's save.bin cannot be read."},
      {"no save.bin", import_fixture("saves/no_save.zip"), -1, "The zip has no save.bin inside."},
      {"not a zip after PK", pk, -1, "The zip has no save.bin inside."},
      {"a zipped save without slots", import_fixture("saves/empty_save.zip"), -1,
       "This save has no readable slot (every slot is empty or damaged)."},
      {"an empty file", empty, -1, "Not a Tessera Realms save: it has 0 bytes, a save has 260000."},
      {"a folder", folder_ / "a-folder", -1, "Cannot copy the chosen file."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove(staged());
    EXPECT_EQ(import_pick(c.chosen), std::make_pair(c.rc, c.message));
    if (c.rc == 0)
      EXPECT_EQ(read_file(staged()), save_bin);
    else
      EXPECT_FALSE(fs::exists(staged()));
    expect_no_copies();
  }
  // In nested.zip, mysave.bin and the save.bin after the nested one are
  // other saves: the nested entry is the one taken.
  EXPECT_EQ(read_file(import_fixture("saves/nested.zip.entries/3")), save_bin);
  // Confirms that the fixture can tell the entries apart: a reader that took this one would fail
  // the comparison above.
  EXPECT_NE(read_file(import_fixture("saves/nested.zip.entries/4")), save_bin);

  // A missing file: SDL's error text.
  const auto [rc, message] = import_pick(folder_ / "gone.bin");
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(message.rfind("Cannot read the chosen file (", 0), 0u) << message;
  EXPECT_NE(message.find("gone.bin"), std::string::npos) << message;
}

// A game-file import cancelled earlier leaves the import's cancel flag set;
// the zip reader tests it while it copies a stored entry.
TEST_F(SavePickTest, AnEarlierCancelledImportDoesNotStopAZippedSave) {
  import_progress()->cancel = true;
  EXPECT_EQ(import_pick(import_fixture("saves/stored.zip")).first, 0);
  EXPECT_EQ(read_file(staged()), read_file(import_fixture("saves/save.bin")));
}

TEST_F(SavePickTest, AFileAboveTheCapIsRefused) {
  const fs::path big = folder_ / "big.bin";
  {
    FILE* f = std::fopen(big.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Extending by ftruncate gives 73,400,320 bytes without writing them, so the test needs hardly
    // any disk space where sparse files are supported.
    ASSERT_EQ(ftruncate(fileno(f), 70 << 20), 0);  // 70 MiB, sparse
    std::fclose(f);
  }
  EXPECT_EQ(import_pick(big), std::make_pair(-1, std::string("The chosen file is too large to be a save.")));
  expect_no_copies();
  EXPECT_FALSE(fs::exists(staged()));
}

TEST_F(SavePickTest, NothingChosen) {
  unsetenv("TRX_SAVE_PICK");
  char message[100] = "untouched";
  EXPECT_EQ(datadir_save_import_pick(message, sizeof message), -1);
  EXPECT_STREQ(message, "No file was chosen.");
  put(save(), SaveBuilder().used(0, 1).str());
  EXPECT_EQ(export_pick(""), std::make_pair(-1, std::string("No place was chosen.")));
  // A message buffer too small is cut, never overrun.
  char small[8];
  EXPECT_EQ(datadir_save_import_pick(small, sizeof small), -1);
  // Eight bytes hold seven characters and the terminator, so "No file was chosen." ends after "No
  // file".
  EXPECT_STREQ(small, "No file");
}

TEST_F(SavePickTest, Export) {
  const fs::path place = folder_ / "out" / "exported.bin";
  fs::create_directories(place.parent_path());
  EXPECT_EQ(export_pick(place), std::make_pair(-1, std::string("There is no save yet.")));
  EXPECT_FALSE(fs::exists(place));

  put(save(), "too short");
  EXPECT_EQ(export_pick(place), std::make_pair(-1, std::string("The save could not be read.")));
  EXPECT_FALSE(fs::exists(place));

  const SaveBuilder s = SaveBuilder().used(0, 1).used(6, 2);
  put(save(), s.str());
  EXPECT_EQ(export_pick(place), std::make_pair(0, std::string("Save exported.")));
  EXPECT_TRUE(logged("export: save written to " + place.string())) << log_;
  EXPECT_EQ(read_file(place), s.str());

  // Over an existing, longer file: replaced whole, nothing left beside it.
  put(place, std::string(400000, 'o'));
  const SaveBuilder t = SaveBuilder().used(2, 3);
  put(save(), t.str());
  EXPECT_EQ(export_pick(place), std::make_pair(0, std::string("Save exported.")));
  // The old file had 400,000 bytes; writing over it without cutting would leave 140,000 of them at
  // the end.
  EXPECT_EQ(read_file(place), t.str());
  EXPECT_EQ(names_in(place.parent_path()), std::vector<std::string>{"exported.bin"});

  // A place that cannot be written: the system's reason, nothing left.
  const fs::path folder_place = folder_ / "out" / "a-folder";
  // The entry inside keeps the folder from being empty, so it cannot be replaced by a rename or
  // removed by a plain rmdir.
  fs::create_directories(folder_place / "inside");
  EXPECT_EQ(export_pick(folder_place),
            std::make_pair(-1, std::string("Could not write the save there (Is a directory).")));
  EXPECT_EQ(export_pick(folder_ / "no" / "such" / "save.bin"),
            std::make_pair(-1, std::string("Could not write the save there (No such file or directory).")));
  EXPECT_EQ(names_in(place.parent_path()), (std::vector<std::string>{"a-folder", "exported.bin"}));
}

TEST(FileDialogDone, KeepsAPathThatFits) {
  FileDialogResult r{};
  // An old path is put in first, so the empty string after the null call shows that it was
  // cleared.
  std::snprintf(r.path, sizeof r.path, "stale");
  file_dialog_done(&r, nullptr);
  EXPECT_TRUE(r.done);
  EXPECT_STREQ(r.path, "");
  file_dialog_done(&r, "/home/player/save.bin");
  EXPECT_STREQ(r.path, "/home/player/save.bin");
  // 2,047 characters and the terminator fill the 2,048 bytes of `path`; one more does not fit.
  const std::string longest(2047, 'a'), too_long(2048, 'a');
  file_dialog_done(&r, longest.c_str());
  EXPECT_EQ(r.path, longest);
  file_dialog_done(&r, too_long.c_str());
  // A path that does not fit is dropped whole, since a cut one could name another file.
  EXPECT_STREQ(r.path, "");
}

}  // namespace

#endif  // TRX_TEST_HOOKS

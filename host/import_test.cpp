/*
 * Runs the import end to end on small packages from the fixtures and checks its return codes,
 * exact messages, unpacked files, config.txt lines and log. The base fixture gives each test an
 * empty data folder and resets the process-wide state that the import uses: environment variables,
 * digest table, progress object and progress hook. Tests lay out a folder with put_120 and
 * put_113, import it with run() or through the menu, and then look at the data folder and at the
 * captured standard error in log_. A derived fixture does the same for the first-run loop.
 * Messages are mostly compared whole, so a change of wording in the import has to be made here
 * too.
 */
#include "host/import.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/checksum.h"
#include "host/datadir.h"
#include "host/game_files.h"
#include "runtime/data_path.h"
#include "support/import_fixtures.h"
#include "support/test_files.h"

#if TRX_TEST_HOOKS

namespace fs = std::filesystem;

namespace {

// The scan knows the data file by exactly this name.
constexpr const char* kObb113 = "main.113.com.orvane.android_googleplay.tsl_gp.obb";
// The closing paragraph of the messages about missing or wrong 1.2.0 packages.
constexpr const char* kNeeds =
    "This build needs the Google Play version 1.2.0 of Tessera Realms (Android, arm64): base.apk, "
    "split_config.arm64_v8a.apk and split_asset_pack.apk.";
// Cleared before and after each test, so that neither the caller's shell nor an earlier test
// changes a result. A further variable that the import reads belongs in this list. TRX_NO_DIALOGS
// is not in it, because SetUp sets it for each test.
const char* kEnv[] = {"TRX_IMPORT_DIR",        "TRX_GAME_VERSION", "TRX_TEST_DIGESTS",
                      "TRX_TEST_MIN_PROGRESS", "TRX_DATADIR_ROOT", "TRX_DATADIR_DEFAULT"};

std::vector<std::string> g_stages;
// A stage is reported many times while it runs; the list grows only when the text changes, so it
// shows the order of the stages.
void record_stages(const ImportProgress* p) {
  if (g_stages.empty() || g_stages.back() != p->stage) g_stages.push_back(p->stage);
}

// Whole files compared without printing their bytes.
bool same_file(const fs::path& a, const fs::path& b) { return fs::exists(a) && read_file(a) == read_file(b); }

bool g_quit_sent = false;
// Sends one quit request in the middle of the unpacking: done[1] above 0 shows that work has
// begun. The flag keeps later progress calls from pushing more events, which the test that counts
// them relies on.
void quit_while_unpacking(const ImportProgress* p) {
  if (!g_quit_sent && std::string(p->stage) == "unpacking" && p->done[1] > 0) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    g_quit_sent = true;
  }
}

class Import : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves out the test body, but TearDown still runs, so it must cope with a SetUp
    // that stopped at this line.
    if (!import_packages_built()) GTEST_SKIP() << "built without clang and aarch64-linux-gnu-ld";
    for (const char* v : kEnv) unsetenv(v);
    // Message boxes then answer at once and log their text, and the folder picker answers
    // "cancelled".
    setenv("TRX_NO_DIALOGS", "1", 1);
    data_ = tmp_ / "data";
    fs::create_directories(data_);
    setenv("TRX_DATADIR_ROOT", data_.c_str(), 1);
    setenv("TRX_DATADIR_DEFAULT", data_.c_str(), 1);
    // The variables above must be set first: the reset drops what an earlier test left in datadir,
    // and the init then opens this test's folder.
    datadir_test_reset();
    ASSERT_EQ(datadir_init(), 0);
    // Null brings back the build's own table. It knows no digests for these files, so they are
    // judged by their contents until a test sets a table.
    game_digests_set_text(nullptr);
    // A mask left over from a menu test would make the import refuse that version's files.
    import_progress()->playing_mask = 0;
    import_test_progress_hook_set(nullptr);
    g_stages.clear();
  }
  void TearDown() override {
    // The hook goes first, so that nothing below can call into the finished test.
    import_test_progress_hook_set(nullptr);
    import_progress_window_destroy();
    game_digests_set_text(nullptr);
    for (const char* v : kEnv) unsetenv(v);
    datadir_test_reset();
  }

  static fs::path pkg(const std::string& relative) { return import_fixture("packages/" + relative); }
  // The three 1.2.0 packages in `folder`, with some of them replaced by
  // other files (fixture paths relative to packages/, "" to leave it out).
  void put_120(const fs::path& folder, const std::map<std::string, std::string>& replace = {}) {
    fs::create_directories(folder);
    for (const char* name : {"base.apk", "split_config.arm64_v8a.apk", "split_asset_pack.apk"}) {
      auto it = replace.find(name);
      std::string from = it == replace.end() ? std::string("v120/") + name : it->second;
      // Overwriting lets a test call this again on the same folder: a package that was bad before
      // becomes good unless it is replaced again. "" merely skips the copy and does not delete a
      // package from an earlier call.
      if (!from.empty()) fs::copy_file(pkg(from), folder / name, fs::copy_options::overwrite_existing);
    }
  }
  // The 1.1.3 package in folder/apk_dir and its data file in folder/obb_dir
  // (null: left out).
  void put_113(const fs::path& folder, const char* apk_dir = "", const char* obb_dir = "obb") {
    // An empty apk_dir means the folder itself.
    fs::create_directories(folder / apk_dir);
    // Unlike in put_120 an existing file is not overwritten; copy_file throws, so each target
    // folder can be filled once.
    fs::copy_file(pkg("v113/tessera113.apk"), folder / apk_dir / "tessera113.apk");
    if (obb_dir != nullptr) {
      fs::create_directories(folder / obb_dir);
      fs::copy_file(pkg(std::string("v113/obb/") + kObb113), folder / obb_dir / kObb113);
    }
  }
  // Imports one folder and returns the import's own code: 0 done, 1 failed, 2 cancelled. The reset
  // comes first because a cancel flag from an earlier run would stop this one.
  int run(const fs::path& folder, std::string* msg = nullptr) {
    import_progress_reset();
    char m[kImportMessageSize] = "";
    ::testing::internal::CaptureStderr();
    int rc = import_game_files(folder.c_str(), m, sizeof m);
    log_ = ::testing::internal::GetCapturedStderr();
    if (msg != nullptr) *msg = m;
    return rc;
  }
  bool logged(const std::string& s) const { return log_.find(s) != std::string::npos; }
  VersionPaths paths(int version) {
    VersionPaths vp;
    datadir_version_paths(version, &vp);
    return vp;
  }
  std::string config() { return read_file(data_ / "config.txt"); }
  // Compares the unpacked 1.2.0 files with the entries kept beside the packages, which are
  // numbered by their place in the package.
  void expect_120_in_place() {
    VersionPaths vp = paths(0);
    EXPECT_TRUE(same_file(vp.engine_library, import_fixture("elf/lib120.so")));
    EXPECT_TRUE(same_file(vp.data_file, pkg("v120/split_asset_pack.apk.entries/1")));
    std::vector<std::string> raw;
    for (const auto& e : fs::directory_iterator(vp.raw_folder)) raw.push_back(e.path().filename());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(raw.begin(), raw.end());
    EXPECT_EQ(raw, (std::vector<std::string>{"empty.dat", "music.ogg", "pack.bin"}));
    EXPECT_TRUE(same_file(fs::path(vp.raw_folder) / "music.ogg", pkg("v120/base.apk.entries/4")));
    EXPECT_TRUE(same_file(fs::path(vp.raw_folder) / "pack.bin", pkg("v120/base.apk.entries/3")));
    EXPECT_EQ(datadir_version_ready(0), 1);
  }

  TempFolder tmp_;
  // Lies inside tmp_, beside the folders with the game files, so a search for temporaries below it
  // sees what the import wrote and nothing else.
  fs::path data_;
  std::string log_;
};

TEST_F(Import, BothVersionsFromOneFolderThe120First) {
  const fs::path folder = tmp_ / "files";
  put_120(folder);
  put_113(folder, "older", "older");  // the 1.1.3 files in a subfolder
  import_test_progress_hook_set(record_stages);
  std::string msg;
  ASSERT_EQ(run(folder, &msg), 0) << msg << log_;
  EXPECT_EQ(msg, "");
  // Bit 0 for 1.2.0 and bit 1 for 1.1.3: 1 + 2 = 3.
  EXPECT_EQ(import_progress()->imported_mask, 3u);
  expect_120_in_place();
  VersionPaths v113 = paths(1);
  EXPECT_TRUE(same_file(v113.engine_library, import_fixture("elf/lib113.so")));
  EXPECT_TRUE(same_file(v113.data_file, pkg(std::string("v113/obb/") + kObb113)));
  EXPECT_TRUE(fs::exists(fs::path(v113.raw_folder) / "r113.bin"));
  EXPECT_EQ(datadir_version_ready(1), 1);
  // The lines stand in the order in which the versions were finished.
  EXPECT_EQ(config(), "import=trx-1.2.0\nimport=trx-1.1.3\n");
  // 1.2.0 is unpacked first, then 1.1.3.
  auto at = [&](const char* stage) { return std::find(g_stages.begin(), g_stages.end(), stage) - g_stages.begin(); };
  // at() gives the place of a stage's first appearance in the recorded list, so a smaller number
  // means an earlier stage.
  EXPECT_LT(at("unpacking"), at("unpacking 1.1.3")) << testing::PrintToString(g_stages);
  EXPECT_LT(at("unpacking 1.1.3"), at("copying the 1.1.3 data file"));
  EXPECT_TRUE(
      logged("import: the SHA-256 digests of the version 1.2.0 files are unknown to this build; the files "
             "were identified by their contents"))
      << log_;
  EXPECT_TRUE(logged("digests of the version 1.1.3 files are unknown"));
  // The import writes under temporary names first; none may remain after success.
  EXPECT_EQ(temporaries_below(data_), std::vector<std::string>{});
}

TEST_F(Import, ScanFindsFilesInTheFolderAndItsDirectSubfolders) {
  const fs::path folder = tmp_ / "files";
  fs::create_directories(folder / "a" / "b");
  fs::copy_file(pkg("v113/tessera113.apk"), folder / "a" / "tessera113.apk");
  fs::copy_file(pkg(std::string("v113/obb/") + kObb113), folder / "a" / "b" / kObb113);  // two levels down
  Found113Paths found{};
  // The package one level down is found, while the data file in a/b is too deep. The flags
  // therefore show the package alone and the data file's path is empty.
  EXPECT_EQ(import_find_113(folder.c_str(), &found), kFound113Apk);
  EXPECT_EQ(std::string(found.apk), (folder / "a" / "tessera113.apk").string());
  EXPECT_STREQ(found.data_file, "");

  fs::rename(folder / "a" / "b" / kObb113, folder / kObb113);
  // At the top of the folder the same data file is found, and the two flags are combined.
  EXPECT_EQ(import_find_113(folder.c_str(), &found), kFound113Apk | kFound113DataFile);
  EXPECT_EQ(std::string(found.data_file), (folder / kObb113).string());

  // Hidden entries, the 1.2.0 names at the top and files under 1 MiB are not
  // looked at; a data file is known by its name and must be a zip.
  fs::rename(folder / "a", folder / ".a");
  // With its folder renamed to ".a" the package disappears from the result. A null second argument
  // asks for the flags alone.
  EXPECT_EQ(import_find_113(folder.c_str(), nullptr), kFound113DataFile);
  fs::copy_file(pkg("v113/tessera113.apk"), folder / "base.apk");
  // Both copies are real 1.1.3 packages, so it is their names at the top level that keep them out.
  fs::copy_file(pkg("v113/tessera113.apk"), folder / "split_config.en.apk");
  EXPECT_EQ(import_find_113(folder.c_str(), nullptr), kFound113DataFile);
  fs::create_directories(folder / "sub");
  // The name base.apk is passed over only at the top; in a subfolder the file is looked at and
  // recognised.
  fs::copy_file(pkg("v113/tessera113.apk"), folder / "sub" / "base.apk");
  EXPECT_EQ(import_find_113(folder.c_str(), nullptr), kFound113Apk | kFound113DataFile);
  fs::remove(folder / kObb113);
  fs::copy_file(pkg(std::string("bad/") + kObb113), folder / kObb113);  // not a zip
  // A good data file under another name does not help: the result still reports the bad one and no
  // usable one.
  fs::copy_file(pkg(std::string("v113/obb/") + kObb113), folder / "other-name.obb");
  EXPECT_EQ(import_find_113(folder.c_str(), &found), kFound113Apk | kFound113BadDataFile);
  EXPECT_EQ(std::string(found.bad_data_file), (folder / kObb113).string());
  EXPECT_STREQ(found.bad_data_reason, "not a readable zip archive");
  EXPECT_STREQ(found.data_file, "");

  // The unpacked library at lib/armeabi is recognised.
  fs::create_directories(folder / "lib" / "armeabi");
  fs::copy_file(import_fixture("elf/lib113.so"), folder / "lib" / "armeabi" / "libgamecore.so");
  // The library adds its own flag and does not stand in for the package or the data file.
  EXPECT_EQ(import_find_113(folder.c_str(), nullptr), kFound113Apk | kFound113BadDataFile | kFound113Library);

  // Under its name a data file is checked whatever its size; a good one
  // elsewhere leaves the flag of the bad one beside its own.
  write_file(folder / kObb113, "short");
  EXPECT_EQ(import_find_113(folder.c_str(), &found), kFound113Apk | kFound113BadDataFile | kFound113Library);
  fs::create_directories(folder / "obb");
  fs::copy_file(pkg(std::string("v113/obb/") + kObb113), folder / "obb" / kObb113);
  EXPECT_EQ(import_find_113(folder.c_str(), &found),
            kFound113Apk | kFound113DataFile | kFound113BadDataFile | kFound113Library);
  // With a bad and a good data file present the path is that of the good one, which is the one an
  // import needs.
  EXPECT_EQ(std::string(found.data_file), (folder / "obb" / kObb113).string());
}

TEST_F(Import, TheApkAloneIsDescribed) {
  const fs::path folder = tmp_ / "files";
  // Null leaves the data file out, so the version is recognised but incomplete.
  put_113(folder, "", nullptr);
  fs::create_directories(folder / "lib" / "armeabi");
  fs::copy_file(import_fixture("elf/lib113.so"), folder / "lib" / "armeabi" / "libgamecore.so");
  std::string msg;
  EXPECT_EQ(run(folder, &msg), 1);
  EXPECT_EQ(msg,
            "These are the files of Tessera Realms version 1.1.3:\n"
            "   found:   the game APK\n"
            "   missing: the data file main.113.com.orvane.android_googleplay.tsl_gp.obb\n"
            "   found:   its engine library (lib/armeabi/libgamecore.so)\n"
            "\nVersion 1.1.3 needs both the game APK and the data file (Google Play keeps it in "
            "Android/obb/com.orvane.android_googleplay.tsl_gp/). Put them in one folder (the data file may stay in "
            "its own subfolder) and choose that folder.");
  // The refusal comes before anything is written: neither the version's folder nor a config line
  // exists.
  EXPECT_FALSE(fs::exists(data_ / "v113"));
  EXPECT_FALSE(fs::exists(data_ / "config.txt"));
}

TEST_F(Import, MissingPackagesAreListed) {
  const fs::path folder = tmp_ / "files";
  put_120(folder, {{"split_config.arm64_v8a.apk", ""}, {"split_asset_pack.apk", ""}});
  // A FIFO is no package (and opening it would block).
  ASSERT_EQ(mkfifo((folder / "split_asset_pack.apk").c_str(), 0600), 0);
  std::string msg;
  EXPECT_EQ(run(folder, &msg), 1);
  // One "Missing" line for each absent package, in a fixed order, then the folder. The pipe under
  // the package's name counts as absent.
  EXPECT_EQ(msg, "Missing: split_config.arm64_v8a.apk\nMissing: split_asset_pack.apk\n\nin " + folder.string() +
                     "\n\n" + kNeeds);
}

// The messages the dialog shows (and "--rl-import" logs) when a folder holds
// nothing to import.
TEST_F(Import, FoldersWithoutGameFilesSayWhy) {
  // Three starting points: a folder with nothing in it, a plain file and a path that does not
  // exist.
  const fs::path empty = tmp_ / "empty", file = tmp_ / "a-file", nowhere = tmp_ / "nowhere";
  fs::create_directories(empty);
  write_file(file, "x");
  const fs::path bad_obb = tmp_ / "bad-obb";
  fs::create_directories(bad_obb);
  fs::copy_file(pkg(std::string("bad/") + kObb113), bad_obb / kObb113);
  const struct {
    fs::path folder;
    std::string message;
  } cases[] = {
      {nowhere, "There is no folder " + nowhere.string() + "."},
      {nowhere / "below", "There is no folder " + (nowhere / "below").string() + "."},
      {file, file.string() + " is a file, not a folder: choose the folder that holds your game files."},
      {file / "below", "There is no folder " + (file / "below").string() + "."},
      {empty, "No game files were found in " + empty.string() +
                  ".\n\nVersion 1.2.0 (Google Play, Android arm64) needs base.apk, split_config.arm64_v8a.apk and "
                  "split_asset_pack.apk.\nVersion 1.1.3 needs the game APK and its data file "
                  "main.113.com.orvane.android_googleplay.tsl_gp.obb (the data file may be in a subfolder)."},
      {bad_obb,
       "These are the files of Tessera Realms version 1.1.3:\n"
       "   missing: the game APK\n"
       "   not usable: the data file " +
           (bad_obb / kObb113).string() +
           " (not a readable zip archive)\n"
           "\nVersion 1.1.3 needs both the game APK and the data file (Google Play keeps it in "
           "Android/obb/com.orvane.android_googleplay.tsl_gp/). Put them in one folder (the data file may stay in "
           "its own subfolder) and choose that folder."},
  };
  // A path below a plain file reads like any other absent folder, though the system reports a
  // different error for it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    std::string msg;
    EXPECT_EQ(run(c.folder, &msg), 1);
    EXPECT_EQ(msg, c.message);
    EXPECT_FALSE(fs::exists(data_ / "config.txt"));
  }
}

TEST_F(Import, OneWrongFileBlockPerWrongPackage) {
  const fs::path folder = tmp_ / "files";
  // Two packages are bad and the middle one is good, so the message has two blocks and says
  // nothing of split_config.arm64_v8a.apk.
  put_120(folder, {{"base.apk", "bad/base_notzip.apk"}, {"split_asset_pack.apk", "bad/assets_noobb.apk"}});
  std::string msg;
  EXPECT_EQ(run(folder, &msg), 1);
  EXPECT_EQ(msg,
            "Wrong file: base.apk\n   not a readable zip archive\n"
            "Wrong file: split_asset_pack.apk\n   holds no assets/main.obb\n\nin " +
                folder.string() + "\n\n" + kNeeds);
  // The packages are checked before unpacking starts, so not even the version's folder is made.
  EXPECT_FALSE(fs::exists(data_ / "v120"));

  // With digests the block names the two digests' beginnings.
  ASSERT_EQ(game_digests_set_text(read_file(pkg("digests.txt")).c_str()), 0);
  // This call also puts the good split_asset_pack.apk back, which leaves base.apk as the one wrong
  // file.
  put_120(folder, {{"base.apk", "bad/split_nolib.apk"}});
  char got[kSha256HexSize];
  // The message shows the first 8 of the 64 hex digits, so the test works out the digest of the
  // file it placed.
  ASSERT_EQ(sha256_file_hex((folder / "base.apk").c_str(), got), 0);
  EXPECT_EQ(run(folder, &msg), 1);
  EXPECT_EQ(msg, "Wrong file: base.apk\n   expected SHA-256 " +
                     std::string(game_file_digest(GameFileRole::kBaseApk), 8) + "..., got " + std::string(got, 8) +
                     "...\n\nin " + folder.string() + "\n\n" + kNeeds);
  // With a table the files are known by their digests, and the note about identifying them by
  // contents must not appear.
  EXPECT_FALSE(logged("identified by their contents"));
}

TEST_F(Import, TheDigestPathImports) {
  const fs::path folder = tmp_ / "files";
  put_120(folder);
  put_113(folder, "v113", "v113");
  const std::string digests = read_file(pkg("digests.txt"));
  ASSERT_EQ(game_digests_set_text(digests.c_str()), 0);
  std::string msg;
  ASSERT_EQ(run(folder, &msg), 0) << msg;
  EXPECT_EQ(import_progress()->imported_mask, 3u);
  expect_120_in_place();
  EXPECT_FALSE(logged("identified by their contents")) << log_;

  // A library or data file other than the table's is refused after
  // unpacking, and its temporary goes.
  const std::string wrong(64, 'a');
  // The messages are built here, while the true table is still set, because game_file_digest reads
  // the current one. Inside the loop it would return the false digest for the role under test.
  const struct {
    const char* role;
    std::string message;
  } cases[] = {
      {"v120-libgamecore.so",
       "Extracted libgamecore.so does not match the expected SHA-256 (expected aaaaaaaa..., got " +
           std::string(game_file_digest(GameFileRole::kLibrary120), 8) + "...).\n\n" + kNeeds},
      {"v120-main.obb", "Extracted main.obb does not match the expected SHA-256 (expected aaaaaaaa..., got " +
                            std::string(game_file_digest(GameFileRole::kDataFile120), 8) + "...).\n\n" + kNeeds},
      {"v113-libgamecore.so",
       "Extracted libgamecore.so (1.1.3) does not match the expected SHA-256 (expected "
       "aaaaaaaa..., got " +
           std::string(game_file_digest(GameFileRole::kLibrary113), 8) + "...)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    std::string text = digests;
    size_t at = text.find(std::string(c.role) + " ");
    // A table line is the role, one space and 64 digits, so the digest starts one past the role's
    // name. The packages keep their true digests and pass; the mismatch shows only once the file
    // inside has been unpacked.
    text.replace(at + std::strlen(c.role) + 1, 64, wrong);
    ASSERT_EQ(game_digests_set_text(text.c_str()), 0);
    EXPECT_EQ(run(folder, &msg), 1);
    EXPECT_EQ(msg, c.message);
    EXPECT_EQ(temporaries_below(data_), std::vector<std::string>{});
  }
  // The 1.1.3 data file is checked as it is copied.
  std::string text = digests;
  // "v113-obb " is 9 characters long, so the digest starts 9 past the match.
  text.replace(text.find("v113-obb ") + 9, 64, wrong);
  ASSERT_EQ(game_digests_set_text(text.c_str()), 0);
  const fs::path obb = pkg(std::string("v113/obb/") + kObb113);
  char copy_msg[kImportMessageSize];
  import_progress_reset();
  EXPECT_EQ(import_copy_verified(obb.c_str(), (tmp_ / "copy.obb").c_str(), copy_msg, sizeof copy_msg), -1);
  EXPECT_EQ(std::string(copy_msg), "The copy of " + obb.string() + " does not match (expected aaaaaaaa..., got " +
                                       digests.substr(digests.find("v113-obb ") + 9, 8) + "...)");
  // On a mismatch the temporary is removed and the target is never created.
  EXPECT_FALSE(fs::exists(tmp_ / "copy.obb.tmp"));
  EXPECT_FALSE(fs::exists(tmp_ / "copy.obb"));

  // With the table a file under the data file's name is known by its digest.
  ASSERT_EQ(game_digests_set_text(digests.c_str()), 0);
  const fs::path other = tmp_ / "other";
  fs::create_directories(other);
  fs::copy_file(pkg("v120/split_asset_pack.apk"), other / kObb113);  // a zip, but not the table's
  Found113Paths found{};
  EXPECT_EQ(import_find_113(other.c_str(), &found), kFound113BadDataFile);
  // Without a table this file would pass as a readable zip; with one the digest decides, and the
  // reason says so.
  EXPECT_STREQ(found.bad_data_reason, "its SHA-256 is not the one of the 1.1.3 data file");
}

TEST_F(Import, TestDigestVariableReplacesTheTableForARun) {
  const fs::path folder = tmp_ / "files";
  put_120(folder, {{"base.apk", "bad/split_nolib.apk"}});  // a zip, but not the table's base.apk
  std::string msg;
  ASSERT_EQ(run(folder, &msg), 0) << msg;  // by contents any zip is a base.apk
  // The variable names a file with a table, not the table's text.
  setenv("TRX_TEST_DIGESTS", pkg("digests.txt").c_str(), 1);
  EXPECT_EQ(run(folder, &msg), 1);
  const std::string digests = read_file(pkg("digests.txt"));
  // "v120-base.apk " is 14 characters long; the 8 digits after it are what the message shows.
  const std::string base = digests.substr(digests.find("v120-base.apk ") + 14, 8);
  EXPECT_EQ(msg.rfind("Wrong file: base.apk\n   expected SHA-256 " + base + "...", 0), 0u) << msg;
  unsetenv("TRX_TEST_DIGESTS");
  // The same folder imports again once the variable is gone, so its table does not outlast the
  // run.
  EXPECT_EQ(run(folder, &msg), 0) << msg;
}

// No digest table is set here, so the unpacked library is judged by what it is: its processor type
// and the entry point that the game must export.
TEST_F(Import, WrongLibraryInsideAPackage) {
  const struct {
    const char* split;
    std::string reason;
  } cases[] = {
      {"bad/split_wronglib.apk", "not a 64-bit ARM (AArch64) library"},
      {"bad/split_noentry.apk",
       "the game's entry point Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_touch is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.split);
    const fs::path folder = tmp_ / "files";
    // The folder is the same on each pass; put_120 overwrites the previous bad package.
    put_120(folder, {{"split_config.arm64_v8a.apk", c.split}});
    std::string msg;
    EXPECT_EQ(run(folder, &msg), 1);
    EXPECT_EQ(msg, "Extracted libgamecore.so is not the expected file (" + c.reason + ").\n\n" + kNeeds);
    // The library is examined under its temporary name, so a wrong one never reaches its final
    // place.
    EXPECT_FALSE(fs::exists(paths(0).engine_library));
    EXPECT_EQ(temporaries_below(data_), std::vector<std::string>{});
    EXPECT_EQ(datadir_version_imported(0), 0);
  }
}

TEST_F(Import, ExtractionFailureKeepsTheLineUntilAFileIsReplaced) {
  const fs::path good = tmp_ / "good";
  put_120(good);
  ASSERT_EQ(run(good), 0);
  const std::string library = paths(0).engine_library;
  const std::string before = read_file(library);
  // Moves the library's time an hour back. A second import writes the same bytes, so the time is
  // the only sign that the file was replaced.
  fs::last_write_time(library, fs::file_time_type::clock::now() - std::chrono::hours(1));
  // Read back from the file, because a file system may round the time it was given.
  const auto stamp = fs::last_write_time(library);

  // The library itself cannot be unpacked: nothing was replaced, the version
  // stays imported with its earlier files.
  const fs::path broken_lib = tmp_ / "broken-lib";
  put_120(broken_lib, {{"split_config.arm64_v8a.apk", "bad/split_crc.apk"}});
  std::string msg;
  EXPECT_EQ(run(broken_lib, &msg), 1);
  EXPECT_EQ(msg, "The package split_config.arm64_v8a.apk in " + broken_lib.string() +
                     " is damaged: lib/arm64-v8a/libgamecore.so: could not be unpacked (damaged or unsupported zip "
                     "entry).");
  // "Imported" is the line in config.txt; a failure before the first replacement leaves it alone.
  EXPECT_EQ(datadir_version_imported(0), 1);
  EXPECT_EQ(datadir_version_ready(0), 1);
  EXPECT_TRUE(read_file(library) == before);
  EXPECT_EQ(fs::last_write_time(library), stamp);
  EXPECT_EQ(temporaries_below(data_), std::vector<std::string>{});

  // The data file fails after the library was replaced: the line goes.
  const fs::path broken_obb = tmp_ / "broken-obb";
  put_120(broken_obb, {{"split_asset_pack.apk", "bad/assets_crc.apk"}});
  EXPECT_EQ(run(broken_obb, &msg), 1);
  EXPECT_EQ(msg, "The package split_asset_pack.apk in " + broken_obb.string() +
                     " is damaged: assets/main.obb: could not be unpacked (damaged or unsupported zip entry).");
  // The good library from this folder was put in place before the data file failed. The installed
  // files may now come from two different imports, so the version no longer counts as imported.
  EXPECT_NE(fs::last_write_time(library), stamp);
  EXPECT_EQ(datadir_version_imported(0), 0);
  EXPECT_EQ(datadir_version_ready(0), 0);
  EXPECT_EQ(temporaries_below(data_), std::vector<std::string>{});

  // A complete import marks it again.
  EXPECT_EQ(run(good), 0);
  // Ready again, so the failed import left nothing behind that blocks a later one.
  EXPECT_EQ(datadir_version_ready(0), 1);
}

// The names under res/raw become file names in the data folder, so "." and "..", backslashes and
// control characters are refused. The message shows a control character as "?".
TEST_F(Import, UnsafeRawNamesAreRefusedBeforeAnythingIsWritten) {
  const struct {
    const char* package;
    const char* shown;
  } cases[] = {
      {"bad/base_unsafe_0.apk", "res/raw/.."},
      {"bad/base_unsafe_1.apk", "res/raw/sub/."},
      {"bad/base_unsafe_2.apk", "res/raw/back\\slash.bin"},
      {"bad/base_unsafe_3.apk", "res/raw/ctl?.bin"},
      {"bad/base_unsafe_4.apk", "res/raw/del?.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.package);
    const fs::path folder = tmp_ / "files";
    put_120(folder, {{"base.apk", c.package}});
    std::string msg;
    EXPECT_EQ(run(folder, &msg), 1);
    EXPECT_EQ(msg, std::string("The package base.apk holds the entry \"") + c.shown +
                       "\", whose name cannot be written as a file; nothing was imported.");
    // The names are checked before the first write, so one bad entry leaves no folder and no
    // config line.
    EXPECT_FALSE(fs::exists(data_ / "v120"));
    EXPECT_FALSE(fs::exists(data_ / "config.txt"));
    EXPECT_FALSE(fs::exists(tmp_ / "unsafe"));
  }
}

// The folder holds no 1.2.0 package at all, which is no error: one complete version is enough, and
// the mask is 2.
TEST_F(Import, The113ImportDeletesTheWarmListAndCopiesTheDataFile) {
  const fs::path folder = tmp_ / "files";
  put_113(folder);
  fs::create_directories(data_ / "v113");
  // Stands for a list left by an earlier 1.1.3 installation. Both it and its temporary must go
  // when the version is imported anew.
  write_file(data_ / "v113" / "jit-warm.blocks", "old");
  write_file(data_ / "v113" / "jit-warm.blocks.tmp", "old");
  ASSERT_EQ(run(folder), 0) << log_;
  EXPECT_EQ(import_progress()->imported_mask, 2u);
  EXPECT_FALSE(fs::exists(data_ / "v113" / "jit-warm.blocks"));
  EXPECT_FALSE(fs::exists(data_ / "v113" / "jit-warm.blocks.tmp"));
  EXPECT_TRUE(logged("datadir: deleted " + (data_ / "v113" / "jit-warm.blocks").string())) << log_;
  EXPECT_EQ(datadir_version_ready(1), 1);
  EXPECT_EQ(datadir_version_ready(0), 0);
}

TEST_F(Import, CopyVerified) {
  const fs::path obb = pkg(std::string("v113/obb/") + kObb113);
  const std::string to = (tmp_ / "copy.obb").string();
  char msg[kImportMessageSize];
  import_progress_reset();
  ASSERT_EQ(import_copy_verified(obb.c_str(), to.c_str(), msg, sizeof msg), 0) << msg;
  EXPECT_TRUE(same_file(to, obb));

  const std::string data = import_fixture("checksums/data.bin").string();
  EXPECT_EQ(import_copy_verified(data.c_str(), to.c_str(), msg, sizeof msg), -1);
  EXPECT_EQ(std::string(msg), "The copy of " + data + " is not the expected file (not a readable zip archive)");
  // The copy is checked under the name with ".tmp" and takes the target's place only afterwards,
  // so a bad source cannot destroy an earlier good copy.
  EXPECT_TRUE(same_file(to, obb));  // the earlier copy stays
  EXPECT_FALSE(fs::exists(to + ".tmp"));

  const std::string missing = (tmp_ / "missing.obb").string();
  EXPECT_EQ(import_copy_verified(missing.c_str(), to.c_str(), msg, sizeof msg), -1);
  // The message names the temporary, since that is the file the copy writes to.
  EXPECT_EQ(std::string(msg), "Cannot copy " + missing + " to " + to + ".tmp (No such file or directory)");

  import_progress()->cancel = true;
  // A cancel gives -2, apart from the -1 of a failure, so callers can end without an error
  // message. The target is a new name, because copy.obb exists from above and would prove nothing.
  EXPECT_EQ(import_copy_verified(obb.c_str(), (tmp_ / "other.obb").c_str(), msg, sizeof msg), -2);
  EXPECT_FALSE(fs::exists(tmp_ / "other.obb.tmp"));
  EXPECT_FALSE(fs::exists(tmp_ / "other.obb"));
  // The progress object outlives the test, and a cancel flag left in it would stop the next
  // import.
  import_progress_reset();
}

TEST_F(Import, MenuFromThePlayingVersionsFiles) {
  const fs::path folder = tmp_ / "files";
  put_120(folder);
  // With the folder given by the variable the menu import opens neither the picker nor a box, and
  // its result shows in the log.
  setenv("TRX_IMPORT_DIR", folder.c_str(), 1);
  ::testing::internal::CaptureStderr();
  import_from_menu(0);
  log_ = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(
      logged("import failed:\nThese are the files of version 1.2.0, which is the one playing now; nothing "
             "was imported.\n\nTo import the other version, choose the folder with its files."))
      << log_;
  EXPECT_FALSE(logged("dialog (TRX_NO_DIALOGS)"));  // TRX_IMPORT_DIR: no box
  EXPECT_FALSE(fs::exists(data_ / "v120"));
  EXPECT_FALSE(fs::exists(data_ / "config.txt"));
  // The menu import clears the mask even after a refusal.
  EXPECT_EQ(import_progress()->playing_mask, 0u);

  // From the 1.2.0 menu a folder with both versions imports only 1.1.3.
  put_113(folder, "old", "old");
  ::testing::internal::CaptureStderr();
  // Version 0 is playing, so its bit is masked and the 1.2.0 files are passed over although they
  // are complete.
  import_from_menu(0);
  log_ = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(
      logged("import: Version 1.1.3 is imported. Choose it in this menu's first row, Game version; it starts "
             "at the next start of the game. Both versions share one save."))
      << log_;
  EXPECT_EQ(datadir_version_ready(1), 1);
  EXPECT_FALSE(fs::exists(data_ / "v120"));

  // From 1.1.3 the same folder imports 1.2.0; a folder of 1.1.3 alone is its own.
  ::testing::internal::CaptureStderr();
  // The other way round: version 1 gives mask 2, and the same folder now yields 1.2.0.
  import_from_menu(1);
  log_ = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(logged("import: Version 1.2.0 is imported.")) << log_;
  EXPECT_EQ(datadir_version_ready(0), 1);
  // The subfolder holds a complete 1.1.3 and nothing of 1.2.0, so the playing version is all there
  // is to import.
  setenv("TRX_IMPORT_DIR", (folder / "old").c_str(), 1);
  ::testing::internal::CaptureStderr();
  import_from_menu(1);
  log_ = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(logged("These are the files of version 1.1.3, which is the one playing now")) << log_;
}

TEST_F(Import, MenuShowsItsBoxesWithoutAnImportFolder) {
  ::testing::internal::CaptureStderr();
  import_from_menu(0);  // dialogs off: the picker answers "cancelled" and nothing else happens
  log_ = ::testing::internal::GetCapturedStderr();
  // The whole log is compared, so a failure line or a second box would show up here.
  EXPECT_EQ(log_, "dialog (TRX_NO_DIALOGS): folder picker -> cancelled\n");
}

TEST_F(Import, AQuitWhileUnpackingCancels) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  // A quit event left in the queue would cancel the import before the hook sends its own, and
  // would spoil the count below.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  const fs::path folder = tmp_ / "files";
  put_120(folder);
  setenv("TRX_TEST_MIN_PROGRESS", "40", 1);  // each block takes a while, so the progress is shown
  g_quit_sent = false;
  import_test_progress_hook_set(quit_while_unpacking);
  setenv("TRX_IMPORT_DIR", folder.c_str(), 1);
  ::testing::internal::CaptureStderr();
  // 1.1.3 is given as the playing version, so the 1.2.0 files in the folder may be imported.
  import_from_menu(1);
  log_ = ::testing::internal::GetCapturedStderr();
  // Shows that the hook really fired; without it the checks for absent messages below would prove
  // little.
  EXPECT_TRUE(g_quit_sent);
  EXPECT_TRUE(import_progress()->cancel);
  // A cancel is neither a failure nor a success, so the log holds no message of either kind and no
  // box.
  EXPECT_FALSE(logged("import failed")) << log_;
  EXPECT_FALSE(logged("is imported")) << log_;
  EXPECT_FALSE(logged("dialog")) << log_;
  EXPECT_EQ(temporaries_below(data_), std::vector<std::string>{});
  EXPECT_EQ(datadir_version_imported(0), 0);
  // The quit request stays for the main loop.
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 1);

  // The first quit is still queued and would stop the second run at once, so the queue is emptied
  // and the hook is armed again.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  g_quit_sent = false;
  // The same cancel seen directly: the import returns 2.
  EXPECT_EQ(run(folder), 2);
  EXPECT_TRUE(g_quit_sent);
  EXPECT_EQ(temporaries_below(data_), std::vector<std::string>{});
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// ---- First run --------------------------------------------------------------

class FirstRun : public Import {
 protected:
  int first_run() {
    // Filled with "x" so that a test can tell a buffer the first run wrote from one it left alone.
    char lib[kVersionPathSize] = "x", obb[kVersionPathSize] = "x", raw[kVersionPathSize] = "x";
    ::testing::internal::CaptureStderr();
    int rc = import_first_run(lib, obb, raw, kVersionPathSize);
    log_ = ::testing::internal::GetCapturedStderr();
    lib_ = lib;
    obb_ = obb;
    raw_ = raw;
    return rc;
  }
  std::string lib_, obb_, raw_;
};

TEST_F(FirstRun, PlaysTheLastVersionRecorded) {
  const fs::path folder = tmp_ / "files";
  put_120(folder);
  put_113(folder, "old", "old");
  setenv("TRX_IMPORT_DIR", folder.c_str(), 1);
  const struct {
    const char* last;    // last_version line in config.txt beforehand
    const char* forced;  // TRX_GAME_VERSION
    int result;
  } cases[] = {
      {"", nullptr, 0},
      {"last_version=1.2.0\n", nullptr, 0},
      {"last_version=1.1.3\n", nullptr, 3},
      {"last_version=1.1.3\n", "1.2.0", 0},
      {"last_version=1.2.0\n", "1.1.3", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.last) + (c.forced ? c.forced : ""));
    // Each pass needs an empty data folder: with 1.2.0 still ready from the pass before, the first
    // run would return 0 before it weighs the versions.
    fs::remove_all(data_);
    fs::create_directories(data_);
    // Written before the import, which must keep this line while it adds its own.
    write_file(data_ / "config.txt", c.last);
    if (c.forced != nullptr)
      setenv("TRX_GAME_VERSION", c.forced, 1);
    else
      unsetenv("TRX_GAME_VERSION");
    EXPECT_EQ(first_run(), c.result) << log_;
    EXPECT_EQ(datadir_version_ready(0), 1);
    EXPECT_EQ(datadir_version_ready(1), 1);
    VersionPaths vp = paths(0);
    // The buffers hold the 1.2.0 paths in each case, also when the result 3 says that 1.1.3 is to
    // be played.
    EXPECT_EQ(lib_, vp.engine_library);
    EXPECT_EQ(obb_, vp.data_file);
    EXPECT_EQ(raw_, vp.raw_folder);
  }
  // The guest's saves folder is the 1.2.0 one after the last case too, in which 1.1.3 was chosen.
  EXPECT_STREQ(guest_data_path(), paths(0).saves_folder);
}

TEST_F(FirstRun, OnlyVersion113IsPlayedAndRecorded) {
  const fs::path folder = tmp_ / "files";
  put_113(folder);
  setenv("TRX_IMPORT_DIR", folder.c_str(), 1);
  EXPECT_EQ(first_run(), 3) << log_;
  // Nothing was recorded beforehand; the first run writes the choice down itself when 1.1.3 is the
  // one version there is.
  EXPECT_EQ(datadir_last_version_is_113(), 1);
}

TEST_F(FirstRun, ReadyAtStartAndTheLogLine) {
  const fs::path folder = tmp_ / "files";
  put_120(folder);
  // Imported beforehand and with no import folder set, so the first run has to return 0 from its
  // early check.
  ASSERT_EQ(run(folder), 0);
  EXPECT_EQ(first_run(), 0);
  VersionPaths vp = paths(0);
  EXPECT_EQ(lib_, vp.engine_library);
  EXPECT_TRUE(logged("datadir: " + data_.string() + "; 1.2.0 ready (game " + vp.game_folder + ", saves " +
                     vp.saves_folder + "); 1.1.3 not imported; last 1.2.0"))
      << log_;
  // A ready version means no welcome box, which would otherwise be logged here.
  EXPECT_FALSE(logged("dialog"));
}

TEST_F(FirstRun, FailuresAndTheBoxes) {
  // Dialogs off and no import folder: the first box answers Quit.
  EXPECT_EQ(first_run(), 1);
  EXPECT_TRUE(
      logged("dialog (TRX_NO_DIALOGS): Tessera Realms (recomp): This program runs Tessera Realms natively on "
             "your PC."))
      << log_;
  EXPECT_TRUE(logged("(F1, Game version). -> Quit\n")) << log_;

  // With an import folder a failure ends the loop without a box.
  const fs::path folder = tmp_ / "files";
  put_120(folder, {{"base.apk", ""}});
  setenv("TRX_IMPORT_DIR", folder.c_str(), 1);
  // A second round could only fail on the same folder, so the loop ends after one failure when the
  // variable gives the folder.
  EXPECT_EQ(first_run(), 1);
  EXPECT_TRUE(logged("import failed:\nMissing: base.apk\n")) << log_;
  // The failure goes to the log alone, without a box.
  EXPECT_FALSE(logged("dialog"));

  // A folder without game files names the files of both versions.
  const fs::path empty = tmp_ / "empty";
  fs::create_directories(empty);
  setenv("TRX_IMPORT_DIR", empty.c_str(), 1);
  EXPECT_EQ(first_run(), 1);
  EXPECT_TRUE(logged("import failed:\nNo game files were found in " + empty.string() + ".\n")) << log_;
  EXPECT_TRUE(
      logged("base.apk, split_config.arm64_v8a.apk and split_asset_pack.apk.\nVersion 1.1.3 needs the game "
             "APK and its data file main.113.com.orvane.android_googleplay.tsl_gp.obb"))
      << log_;
}

}  // namespace

#endif  // TRX_TEST_HOOKS

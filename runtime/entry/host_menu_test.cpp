// The settings menu on the program's own callbacks, in a data folder of its
// own: the save backups listed and one staged, the save's import and export
// through TRX_SAVE_PICK, removing the other version's game files, and moving
// the data folder with the progress shown, closing refused while it copies,
// and the close afterwards that saves into the new folder and quits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/datadir.h"
#include "host/datadir_move.h"
#include "host/datadir_saves.h"
#include "host/menu.h"
#include "host/settings.h"
#include "runtime/entry/frame_loop.h"
#include "runtime/entry/host_main.h"
#include "support/save_builder.h"
#include "support/test_files.h"

#if TRX_TEST_HOOKS
namespace {

namespace fs = std::filesystem;

enum Pad { kUp, kDown, kLeft, kRight, kA, kB };

const char* const kVars[] = {"TRX_DATADIR_ROOT",    "TRX_DATADIR_DEFAULT", "TRX_DATA_DIR",         "TRX_DEFAULT_DIR",
                             "TRX_DATADIR_MIGRATE", "TRX_TEST_MOVE_TO",    "TRX_MOVE_ABORT_AT",    "TRX_PICK_FOLDER",
                             "TRX_SAVE_PICK",       "TRX_SETTINGS",        "TRX_SETTINGS_LAUNCHER"};

void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  write_file(p, text);
}

class MenuOnTheProgramsSlots : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("trx-menu-slots-" + std::to_string(getpid()) + "-" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    for (const char* v : kVars) unsetenv(v);
    setenv("TRX_NO_DIALOGS", "1", 1);
    data_ = root_ / "data";
    setenv("TRX_DEFAULT_DIR", data_.c_str(), 1);
    // Both versions imported and ready, a save and the settings.
    put(data_ / "config.txt", "import=trx-1.2.0\nimport=trx-1.1.3\nlast_version=1.2.0\n");
    put(data_ / "v120" / "game" / "lib" / "arm64-v8a" / "libgamecore.so", "elf 1.2.0");
    put(data_ / "v120" / "game" / "assets" / "main.obb", "obb 1.2.0");
    put(data_ / "v113" / "game" / "lib" / "armeabi" / "libgamecore.so", "elf 1.1.3");
    put(data_ / "v113" / "game" / "assets" / "main.113.com.orvane.android_googleplay.tsl_gp.obb", "obb 1.1.3");
    put(data_ / "saves" / "files" / "save.bin", SaveBuilder().used(0, 5000).last_slot(0).str());
    put(data_ / "settings.ini", "volume=80\n");
    datadir_test_reset();
    datadir_move_test_reset();
    datadir_move_test_hooks_set(nullptr);
    datadir_startup_steps_set(nullptr, nullptr, nullptr);  // no start-up backup among the test's own
    testing::internal::CaptureStderr();
    const int rc = datadir_init();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(rc, 0) << log;
    ASSERT_EQ(datadir_path(), data_.string());
    ASSERT_EQ(datadir_versions_ready_count(), 2);
    host_loop_reset_for_tests();
    menu_reset_for_tests();
    g_settings = Settings{};
    settings_set_path(datadir_settings_path());
    const MenuCallbacks callbacks = host_menu_callbacks(false);
    menu_set_callbacks(&callbacks, 1);
  }
  void TearDown() override {
    datadir_move_test_hooks_set(nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (datadir_move_running() != 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    menu_reset_for_tests();
    datadir_move_test_reset();
    datadir_test_reset();
    settings_set_path("");
    g_settings = Settings{};
    host_loop_reset_for_tests();
    for (const char* v : kVars) unsetenv(v);
    unsetenv("TRX_NO_DIALOGS");
    fs::remove_all(root_);
  }
  // A press and its release; the log goes to log_.
  void press(int action) {
    testing::internal::CaptureStderr();
    menu_pad_button(action, true, now_);
    menu_pad_button(action, false, now_);
    log_ = testing::internal::GetCapturedStderr();
    now_ += 100;
  }
  void open() {
    testing::internal::CaptureStderr();
    menu_open();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(menu_is_open());
  }
  // Down from the tab's first row until the row is selected.
  void go_to(int row) {
    for (int i = 0; i < kMenuRowCount && g_menu.selected != row; ++i) press(kDown);
    ASSERT_EQ(g_menu.selected, row);
  }
  std::string label(int row) {
    char text[512];
    return menu_row_label(row, text, sizeof text);
  }
  std::string help(int row) {
    char text[2048];
    return menu_row_help(row, text, sizeof text);
  }
  std::vector<int> rows() {
    int out[kMenuRowCount];
    const int n = menu_visible_rows(out);
    return std::vector<int>(out, out + n);
  }

  fs::path root_, data_;
  std::string log_;
  uint64_t now_ = 1000;
};

// Backups in saves/backups, newest first by modification time.
void put_backup(const fs::path& data, const char* name, const std::string& bytes, int age_hours) {
  const fs::path p = data / "saves" / "backups" / name;
  put(p, bytes);
  fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(age_hours));
}

// True when the text ends with a whole UTF-8 character.
bool ends_whole(const std::string& s) {
  size_t i = s.size();
  while (i > 0 && (static_cast<uint8_t>(s[i - 1]) & 0xc0) == 0x80) --i;
  if (i == 0) return s.empty();
  const uint8_t lead = static_cast<uint8_t>(s[i - 1]);
  const size_t need = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
  return s.size() - (i - 1) == need;
}

TEST_F(MenuOnTheProgramsSlots, BackupsAreListedAndOneIsStaged) {
  const std::string newest = SaveBuilder().used(0, 7322).last_slot(0).str();
  const std::string older = SaveBuilder().used(1, 3599).last_slot(1).str();
  put_backup(data_, "save-20240502-101500.bin", newest, 1);
  put_backup(data_, "save-20240501-093000.bin", older, 2);
  put_backup(data_, "save-20240430-080000.bin", "not a save", 3);
  open();
  ASSERT_EQ(g_menu.backup_count, 3);
  go_to(kRowBackup);
  char text[256];
  const auto value = [&] { return std::string(menu_row_value(kRowBackup, text, sizeof text)); };
  EXPECT_EQ(value(), "2024-05-02 10:15  (2h 02m played)");
  press(kRight);  // the previous entry, wrapping round to the oldest
  EXPECT_EQ(value(), "2024-04-30 08:00");
  press(kLeft);
  press(kLeft);
  EXPECT_EQ(value(), "2024-05-01 09:30  (59m played)");
  press(kA);
  EXPECT_EQ(label(kRowBackup), "Restore this backup? Press again");
  EXPECT_FALSE(fs::exists(data_ / "import" / "save.bin"));
  press(kA);
  EXPECT_EQ(label(kRowBackup), "Backup staged: it loads at the next start");
  EXPECT_EQ(read_file(data_ / "import" / "save.bin"), older);
  EXPECT_EQ(help(kRowBackup).rfind("A copy of the save is kept at every start", 0), 0u);
  // Staged: the list no longer moves and nothing is staged again.
  press(kRight);
  press(kA);
  EXPECT_EQ(value(), "2024-05-01 09:30  (59m played)");
  EXPECT_EQ(label(kRowBackup), "Backup staged: it loads at the next start");
  // A new opening reads the list again and keeps what was staged.
  testing::internal::CaptureStderr();
  menu_close();
  testing::internal::GetCapturedStderr();
  fs::remove(data_ / "saves" / "backups" / "save-20240502-101500.bin");
  open();
  EXPECT_EQ(g_menu.backup_count, 2);
  EXPECT_EQ(g_menu.backup_staged, 1);
}

TEST_F(MenuOnTheProgramsSlots, SaveImportAndExportThroughTheChosenFile) {
  const std::string chosen = SaveBuilder().used(2, 100).used(3, 200).last_slot(2).str();
  put(root_ / "chosen" / "save.bin", chosen);
  put(root_ / "chosen" / "short.bin", std::string(10, 's'));
  open();
  go_to(kRowImportSave);
  const struct {
    std::string pick;
    const char* help;  // "" for the check below
  } kImports[] = {
      {(root_ / "chosen" / "short.bin").string(), "Not a Tessera Realms save: it has 10 bytes, a save has 260000."},
      {(root_ / "chosen" / "save.bin").string(),
       "Imported (2 slots): it becomes your save at the next start; the current one is kept as a backup."},
  };
  for (const auto& c : kImports) {
    SCOPED_TRACE(c.pick);
    setenv("TRX_SAVE_PICK", c.pick.c_str(), 1);
    press(kA);
    EXPECT_EQ(help(kRowImportSave), c.help);
    EXPECT_EQ(help(kRowExportSave), c.help);  // one message for both rows
  }
  EXPECT_EQ(read_file(data_ / "import" / "save.bin"), chosen);

  // A message longer than its 300 bytes is cut at a character's start.
  std::string umlauts;
  for (int i = 0; i < 150; ++i) umlauts += "\xc3\xbc";
  setenv("TRX_SAVE_PICK", (root_ / umlauts / "missing.bin").c_str(), 1);
  press(kA);
  const std::string cut = help(kRowImportSave);
  EXPECT_EQ(cut.rfind("Cannot read the chosen file (", 0), 0u) << cut;
  EXPECT_LE(cut.size(), 299u);
  EXPECT_GT(cut.size(), 250u);
  EXPECT_TRUE(ends_whole(cut)) << cut;

  go_to(kRowExportSave);
  const fs::path exported = root_ / "exported.bin";
  setenv("TRX_SAVE_PICK", exported.c_str(), 1);
  press(kA);
  EXPECT_EQ(help(kRowExportSave), "Save exported.");
  EXPECT_EQ(read_file(exported), read_file(data_ / "saves" / "files" / "save.bin"));
}

TEST_F(MenuOnTheProgramsSlots, RemovingTheOtherVersionTakesItsRowsAway) {
  open();
  EXPECT_EQ(g_menu.tab, 0);
  EXPECT_EQ(rows(), (std::vector<int>{kRowGameVersion, kRowLanguage, kRowDataFolder, kRowImportGame, kRowRemoveVersion,
                                      kRowBackup, kRowImportSave, kRowExportSave, kRowBack, kRowQuit}));
  go_to(kRowRemoveVersion);
  EXPECT_EQ(label(kRowRemoveVersion), "Remove 1.1.3 game files");
  press(kA);
  EXPECT_EQ(label(kRowRemoveVersion), "Remove 1.1.3's game files? Press again");
  EXPECT_TRUE(fs::exists(data_ / "v113" / "game"));
  press(kA);
  EXPECT_NE(log_.find("(version 1.1.3; saves kept)"), std::string::npos) << log_;
  EXPECT_FALSE(fs::exists(data_ / "v113" / "game"));
  EXPECT_EQ(read_file(data_ / "config.txt").find("import=trx-1.1.3"), std::string::npos);
  EXPECT_TRUE(fs::exists(data_ / "saves" / "files" / "save.bin"));
  // One version is left: the Game version and removal rows go, the selection
  // moves to Back to the game.
  EXPECT_EQ(rows(), (std::vector<int>{kRowLanguage, kRowDataFolder, kRowImportGame, kRowBackup, kRowImportSave,
                                      kRowExportSave, kRowBack, kRowQuit}));
  EXPECT_EQ(g_menu.selected, kRowBack);
  EXPECT_EQ(g_menu.chosen_version, 0);
  char notice[256];
  EXPECT_STREQ(menu_restart_notice(notice, sizeof notice), "");
  EXPECT_TRUE(menu_is_open());
}

// The move's thread waits after its first copy until the test lets it go on.
std::atomic<int> g_move_stage{0};

TEST_F(MenuOnTheProgramsSlots, MoveShowsItsProgressThenClosesIntoTheNewFolderAndQuits) {
  const fs::path moved = root_ / "moved";
  setenv("TRX_PICK_FOLDER", moved.c_str(), 1);
  g_move_stage = 0;
  DatadirMoveTestHooks hooks;
  hooks.before_read_back = [](const char*) {
    if (g_move_stage.exchange(1) == 0)
      while (g_move_stage.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  datadir_move_test_hooks_set(&hooks);
  open();
  g_settings.volume = 35;
  go_to(kRowDataFolder);
  EXPECT_EQ(label(kRowDataFolder).rfind("Data folder: ", 0), 0u);
  EXPECT_EQ(help(kRowDataFolder).rfind("Saves, settings, game files. Pick an empty folder", 0), 0u);
  press(kA);
  EXPECT_NE(log_.find("settings: data folder: move to " + moved.string() + "\n"), std::string::npos) << log_;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (g_move_stage.load() != 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(g_move_stage.load(), 1);

  // Copying: the row shows the percent; nothing closes the menu or quits.
  int percent = -1;
  ASSERT_EQ(datadir_move_status(&percent, nullptr, 0), kMoveCopying);
  EXPECT_EQ(label(kRowDataFolder), "Moving the data folder... " + std::to_string(percent) + "%");
  press(kA);  // the row itself: nothing
  press(kB);
  EXPECT_TRUE(menu_is_open());
  go_to(kRowBack);
  press(kA);
  EXPECT_TRUE(menu_is_open());
  go_to(kRowQuit);
  g_menu.quit_armed = true;  // armed before the copy began
  press(kA);
  EXPECT_FALSE(g_menu.quit_armed);
  press(kA);
  EXPECT_FALSE(g_menu.quit_armed);
  EXPECT_FALSE(g_host.quit);
  EXPECT_TRUE(menu_is_open());

  g_move_stage = 2;
  while (datadir_move_running() != 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(datadir_move_status(nullptr, nullptr, 0), kMoveDone);
  EXPECT_EQ(label(kRowDataFolder), "Data folder moved: press to close the game");
  EXPECT_EQ(help(kRowDataFolder), "The data folder is now " + moved.string() + ". Start the game again to use it.");
  EXPECT_FALSE(g_host.quit);

  // The row's press closes the menu: the settings go into the new folder and
  // the game quits.
  go_to(kRowDataFolder);
  press(kA);
  EXPECT_FALSE(menu_is_open());
  EXPECT_NE(log_.find("settings: menu closed, saved\nsettings: data folder moved: closing the game\n"),
            std::string::npos)
      << log_;
  EXPECT_TRUE(g_host.quit);
  EXPECT_EQ(settings_path(), (moved / "settings.ini").string());
  EXPECT_NE(read_file(moved / "settings.ini").find("volume=35\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(data_ / "saves" / "files" / "save.bin"));  // the old copy is gone
  EXPECT_TRUE(fs::exists(moved / "saves" / "files" / "save.bin"));
}

}  // namespace
#endif

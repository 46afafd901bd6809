// Import of the player's game files into the data folder: what is in a
// folder, the unpacking of each complete version, the progress (a small
// window, or lines on standard output for "--rl-import"), and the three
// ways in: the first-run dialog, the settings menu and "--rl-import".
#pragma once

#include <cstddef>
#include <cstdint>

struct SDL_Window;

constexpr size_t kImportMessageSize = 4096;
constexpr size_t kImportFoundPathSize = 2100;
constexpr size_t kImportStageSize = 64;

struct ImportProgress {
  int phase;  // 0 check (hashing packages), 1 unpacking, 2 verifying an extracted file
  int64_t total[2];
  int64_t done[2];
  bool cancel;
  char stage[kImportStageSize];
  int percent;       // the last percent computed
  int last_percent;  // what the last progress line showed (-1 at first)
  char last_stage[kImportStageSize];
  uint64_t last_show_ms;
  SDL_Window* window;
  bool line_mode;
  unsigned imported_mask;  // bit 0: 1.2.0 imported, bit 1: 1.1.3 imported
  unsigned playing_mask;   // 1 << the version playing while the menu imports, else 0
  int replaced_count;
  bool was_imported;
  bool restore_pending;
};

// The one progress record.
ImportProgress* import_progress();
// Before each import run: totals, done counts and the cancel flag (the phase
// too in line mode).
void import_progress_reset();
void import_progress_show(int percent, bool force);
// The progress window ("Importing game files...", 480 x 72): made when a
// check phase or an unpacking begins unless line mode is on; the caller of
// import_game_files destroys it.
void import_progress_window_open();
void import_progress_window_destroy();

// Found 1.1.3 files.
constexpr unsigned kFound113Apk = 1;
constexpr unsigned kFound113DataFile = 2;
constexpr unsigned kFound113BadDataFile = 4;  // a file under the data file's name that is not one
constexpr unsigned kFound113Library = 0x80;
struct Found113Paths {
  char apk[kImportFoundPathSize];
  char data_file[kImportFoundPathSize];
  char bad_data_file[kImportFoundPathSize];  // the first such file, and why it is not the data file
  char bad_data_reason[128];
};

// 0 done, 1 failed (with a message), 2 cancelled. Reads the playing mask,
// sets the imported mask.
int import_game_files(const char* folder, char* message, size_t size);
int import_version_120(const char* folder, char* message, size_t size);
unsigned import_find_113(const char* folder, Found113Paths* paths);
unsigned import_scan_113(const char* folder, int depth, Found113Paths* paths);
// The player's message on the 1.1.3 files found; paths (may be null) name a
// file under the data file's name that is not the data file.
void import_describe_113(unsigned flags, const Found113Paths* paths, char* message, size_t size);
// Copies a file to "<to>.tmp", checks it, and puts it in place of `to`.
// 0, -1 with a message, -2 cancelled; no temporary is left on failure.
int import_copy_verified(const char* from, const char* to, char* message, size_t size);
// 0, -1 when the file cannot be opened (or is not a regular file), -2 when
// the import was cancelled. out: kSha256HexSize bytes.
int sha256_file_hex(const char* path, char* out);

// The first-run loop: 0 with the three 1.2.0 paths written (each buffer
// `size` bytes), 3 when the player is to play 1.1.3, 1 to quit.
int import_first_run(char* library, char* data_file, char* raw_folder, size_t size);
// The settings menu's import (0: 1.2.0 is playing, 1: 1.1.3 is playing).
void import_from_menu(unsigned playing_version);
// "--rl-import" (either folder may be null): exit code 0, 1 or 2.
int import_rl_main(const char* folder_120, const char* folder_113);

// An information box: 0 for the first button (Enter), 1 for the second
// (Escape); 1 when the box cannot be shown. With dialogs disabled prints its
// line and answers 1 with two buttons, 0 with one.
int dialog_message_box(const char* title, const char* text, const char* first_button, const char* second_button);
// The folder picker (starting in $HOME): 1 with a folder of up to 2,047
// characters in out (2,048 bytes), 0 when none was chosen.
int import_pick_folder(char* out);
// The picker's completion: copies the chosen folder (null: cancelled).
void import_folder_dialog_done(void* user, const char* path);

#if TRX_TEST_HOOKS
// Called by every progress report with the record (tests act at a chosen
// point of an import, e.g. send a quit event while unpacking).
using ImportTestProgressHook = void (*)(const ImportProgress* progress);
void import_test_progress_hook_set(ImportTestProgressHook hook);
#endif

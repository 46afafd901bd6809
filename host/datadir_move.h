// Moving the whole data folder to another place, on a thread of its own,
// and removing the unpacked files of a game version.
//
// A move copies every entry of the data folder into a staging folder in the
// target, checks every copied file by SHA-256, renames the copies into the
// target (config.txt last), switches the pointer file, and only then deletes
// the old copy. The marker datafolder.moving in the default folder lets the
// next start finish or undo a move that was interrupted (datadir_init).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// States of a move.
enum DataFolderMoveState : int { kMoveIdle = 0, kMoveCopying = 1, kMoveDone = 2, kMoveFailed = 3 };

// Checks the target and starts the move. 0 when the move started or the
// target already holds a data folder and was taken as it is (state 2);
// -1 when refused (state 3, the reason in the result text), or when a move
// is running or was done in this run (state unchanged).
int datadir_move_start(const char* path);
// The state; the percent copied (0 while nothing is measured) and, in the
// states 2 and 3, the result text: the new data folder, or the reason.
int datadir_move_status(int* percent, char* text, size_t size);
int datadir_move_running();  // 1 while copying
// Asks for a folder: 1 with a chosen folder in out, 0 when cancelled.
int datadir_pick_folder(char* out, size_t size);
// The other data-folder places the menu may offer: none here.
constexpr size_t kMoveCandidatePathSize = 1024;
constexpr size_t kMoveCandidateNameSize = 128;
int datadir_candidates(char (*paths)[kMoveCandidatePathSize], char (*names)[kMoveCandidateNameSize], int max);
// Deletes the unpacked files of a version (index 0 1.2.0, 1 1.1.3) and its
// import line; the saves are kept. 0 or -1.
int datadir_remove_version(int index);

// Bytes below a path: a file's size, the sum over a folder; -2 for a link
// (its path is kept for the move's message), -1 when something cannot be read.
int64_t tree_size(const char* path);
// Copies a file or folder tree, every file checked by SHA-256 against what
// was read; 0, or -1 with the reason in the move's result text.
int tree_copy_verified(const char* from, const char* to);

// The move behind TRX_TEST_MOVE_TO: starts the move, waits for its end,
// 0 done or -1 failed, with the result text.
int datadir_test_move_run(const char* target, std::string* result);

// The settings path after a finished copy ("%s/settings.ini" in the new
// folder), or null while none finished.
const char* datadir_move_settings_path();

// Within a move, the staging folder in the target and the list of the names
// renamed into the target, which it holds until the pointer is switched.
constexpr const char* kMoveStageName = ".trx-moving";
constexpr const char* kMoveRenamedListName = ".trx-moving";
// Removes from `folder` the entries a move had renamed there, as listed in
// its staging folder (entries that replaced a file of the folder are left).
// 0 when the list was absent or every listed entry went.
int datadir_move_remove_renamed(const char* folder);

#if TRX_TEST_HOOKS
// Places where a test can step into a running move (on the move thread).
struct DatadirMoveTestHooks {
  // Called at named points: "marker" (the marker written), "copied" (every
  // file copied), "renamed" (after each rename, index from 1), "switched"
  // (the pointer switched), "deleted" (after each old entry removed).
  void (*point)(const char* name, int index) = nullptr;
  // Called with each copy once it is written, before it is read back.
  void (*before_read_back)(const char* copy) = nullptr;
  // Nonzero: the rename of this staged path fails with that error number.
  int (*rename_error)(const char* staged) = nullptr;
};
void datadir_move_test_hooks_set(const DatadirMoveTestHooks* hooks);
// Back to idle (no move may be running).
void datadir_move_test_reset();
#endif

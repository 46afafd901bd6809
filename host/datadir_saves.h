// The save in the data folder (saves/files/save.bin): the three start-up
// steps of datadir_init (legacy save merge, staged import, dated backup), the
// backups and their restore, and the import and export of the save through
// a file picker. An imported or restored save is checked and staged as
// import/save.bin; the next start puts it in place and keeps the old one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kBackupsKept = 10;
constexpr int kBackupScanMax = 64;

// One row of the settings menu's restore list.
struct BackupEntry {
  char name[64];
  char label[32];     // "YYYY-MM-DD HH:MM", or the name after "save-"
  int32_t play_time;  // seconds, -1 unknown
};

// Installs the three start-up steps with datadir_startup_steps_set.
void datadir_save_steps_install();
// The steps themselves, in the order datadir_init runs them.
void datadir_merge_legacy_saves();
void datadir_import_staged_save();
void datadir_startup_backup();

// "<data folder>/saves/files/save.bin".
std::string datadir_save_path();

// Writes `path` through "<path>.tmp", flushed and forced to the disk, and
// moves it over the file (the folder synced too), so the old file stays
// until the new one is whole. 1 written, 0 failed (errno set).
int write_file_replace(const char* path, const void* data, size_t length);

// Writes the whole buffer to the open file `fd`, forces it to the disk and
// closes the file: 0, or the first error's errno (EIO for a write that
// wrote nothing). The file is closed either way.
int write_all_synced_close(int fd, const uint8_t* data, size_t length);

// The backups (saves/backups/save-*.bin), newest first (modification time,
// then name, both descending): at most 64 names in 256-byte slots.
int datadir_backup_scan(char (*names)[256]);
// Up to `max` rows of the restore list.
int datadir_backup_list(BackupEntry* entries, int max);
// Stages the backup `name` (one that datadir_backup_scan lists) as
// import/save.bin. 0 or -1.
int datadir_backup_restore(const char* name);

// Checks a save image (260,000 bytes with at least one valid slot) and
// stages it. 0, or -1; the message for the player is written either way.
int save_import_stage(const uint8_t* data, size_t length, char* message, size_t size);
// The settings menu's (and the 1.1.3 engine's) import and export: the file
// or place is TRX_SAVE_PICK when set, else a file dialog. 0 done, -1 not;
// the message is always written.
int datadir_save_import_pick(char* message, uint64_t size);
int datadir_save_export_pick(char* message, uint64_t size);

// The file dialog's callback: keeps the chosen path (up to 2,047
// characters; a longer one counts as none) and marks the dialog done.
struct FileDialogResult {
  char path[2048];
  bool done;
};
void file_dialog_done(void* result, const char* path);

#if TRX_TEST_HOOKS
// Called at the named points of the staged import ("written", "kept",
// "placed", "done"), so that a test can end the process there.
struct DatadirSavesTestHooks {
  void (*point)(const char* name);
};
void datadir_saves_test_hooks_set(const DatadirSavesTestHooks* hooks);
#endif

// The save in the data folder: the backups the settings menu lists and
// restores. Stand-ins (host/datadir_saves_seam.cpp) serve until the save
// layer exists.
#pragma once

#include <cstdint>

constexpr int kBackupsKept = 10;

// One row of the settings menu's restore list.
struct BackupEntry {
  char name[64];
  char label[32];     // "YYYY-MM-DD HH:MM", or the name after "save-"
  int32_t play_time;  // seconds, -1 unknown
};

// Up to `max` rows of the restore list.
int datadir_backup_list(BackupEntry* entries, int max);
// Stages the backup `name` as import/save.bin. 0 or -1.
int datadir_backup_restore(const char* name);

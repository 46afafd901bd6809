// Stand-ins for the save backups until the save layer exists: no backups,
// and a restore that fails. Delete this file when the real ones land.
#include "host/datadir_saves.h"

__attribute__((weak)) int datadir_backup_list(BackupEntry* entries, int max) {
  (void)entries;
  (void)max;
  return 0;
}

__attribute__((weak)) int datadir_backup_restore(const char* name) {
  (void)name;
  return -1;
}

// Stand-ins for the save import and export until they exist: each says it is
// not available. Weak, so the real definitions replace them; delete this file
// (and launcher_seams.h) when they land.
#include "host/launcher_seams.h"

#include <cstdio>

__attribute__((weak)) int datadir_save_import_pick(char* message, uint64_t size) {
  if (message != nullptr && size > 0) std::snprintf(message, size, "Importing a save is not available in this build.");
  return -1;
}

__attribute__((weak)) int datadir_save_export_pick(char* message, uint64_t size) {
  if (message != nullptr && size > 0)
    std::snprintf(message, size, "Exporting the save is not available in this build.");
  return -1;
}

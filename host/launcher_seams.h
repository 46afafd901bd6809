// The data folder's save functions the launcher hands to the 1.1.3 engine,
// which offers them in its settings menu. Stand-ins (host/launcher_seams.cpp)
// serve until the save import and export exist; the game-file import is
// import_from_menu (host/import.h).
#pragma once

#include <cstdint>

// Import or export the save through a file picker: 0 done, -1 failed; the
// message is always set.
int datadir_save_import_pick(char* message, uint64_t size);
int datadir_save_export_pick(char* message, uint64_t size);

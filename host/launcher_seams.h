// The data folder's functions the launcher hands to the 1.1.3 engine, which
// offers them in its settings menu. Stand-ins (host/launcher_seams.cpp)
// serve until the game-file import and the save import and export exist.
#pragma once

#include <cstdint>

// "Import game files...": picks a folder, imports, shows the result.
void import_from_menu(unsigned version);
// Import or export the save through a file picker: 0 done, -1 failed; the
// message is always set.
int datadir_save_import_pick(char* message, uint64_t size);
int datadir_save_export_pick(char* message, uint64_t size);

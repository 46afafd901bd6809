// The save layer's checks around the game: of the save folder when the game
// starts, of a save file when the game loads it, and of what it read.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 when `folder` is a folder that can be written and its save.bin and
// tsl.bin, where present, are regular files that can be read and written
// (a leftover "<name>.tmp" of an unfinished save is removed); else -1 with
// the reason in `message` (`size` bytes, always terminated).
int save_folder_check(const char* folder, char* message, size_t size);
// Returns when the file at `path` can be opened and read whole; otherwise
// ends the program with "Error Code 1" (cannot be opened) or "Error Code
// 101" (cannot be read).
void save_read_check(const char* path);
// The checks of a save the game has read (`size` bytes at `data`, which it
// may change: damaged slots are hidden from the game).
void save_check_slots(const char* name, const char* path, uint8_t* data, int size);

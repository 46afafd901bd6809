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
// The checks of a save the game has read (`size` bytes at `data`): for
// "save.bin" of 260,000 bytes, a file the game is about to clear (byte 5 not
// 3 while records are in use) is copied to "<path>.bak" first, and records
// whose check byte is wrong are hidden from the game (byte 0 becomes 0xFE in
// `data`; the file is not changed). Either keeps a copy of the file as
// "<path>.rescue.<n>", a name no later write reuses.
void save_check_slots(const char* name, const char* path, uint8_t* data, int size);

// Keeps the file at `path` as "<path>.rescue.<n>" (the first free n, a name
// no later write reuses) before something replaces it; nothing new when such
// a copy with the same bytes is there. Logged either way; true when a copy
// is there.
bool save_keep_aside(const char* path);

#if TRX_TEST_HOOKS
// Forgets what the checks remember for the process (copies made, damaged
// records logged).
void save_checks_reset_for_tests();
#endif

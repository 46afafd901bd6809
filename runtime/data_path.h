// The folder the game uses as its data path: its "files" folder (with the
// save) and its "storage" folder lie below it.
#pragma once

constexpr unsigned kGuestDataPathSize = 1024;

// Sets the data path. A path of 1,024 bytes or more is refused (the old
// one stays): a cut path would name another folder. 0 or -1.
int guest_data_path_set(const char* path);
// "trx-data" (relative to the working folder) until it is set.
const char* guest_data_path();

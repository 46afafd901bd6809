// The per-user data folder: where it is (default folder, pointer file,
// environment), its layout and legacy places, the import state config.txt,
// the game versions, and the path and file helpers shared by the data-folder
// move, the save functions and the import.
#pragma once

#include <cstddef>
#include <string>

#include "host/dialog_switch.h"

constexpr size_t kVersionPathSize = 1200;

struct VersionPaths {
  char version_folder[kVersionPathSize];
  char game_folder[kVersionPathSize];
  char engine_library[kVersionPathSize];
  char data_file[kVersionPathSize];
  char raw_folder[kVersionPathSize];
  char saves_folder[kVersionPathSize];
};

// 0 when the data folder is known (also on every later call), 1 when the
// program must quit.
int datadir_init();
const char* datadir_path();
const char* datadir_settings_path();
const char* datadir_default_path();
const char* datadir_missing_path();
int datadir_env_decides();

const char* datadir_version_name(int index);  // "1.2.0", "1.1.3"
void datadir_version_paths(int index, VersionPaths* out);
void datadir_legacy_path(char* out, size_t size, const char* name);
int datadir_version_imported(int index);
int datadir_version_ready(int index);
int datadir_versions_ready_count();
int datadir_set_import(int index, int present);
int datadir_last_version_is_113();
int datadir_set_last_version(int index);
// Deletes the 1.1.3 warm-block list (jit-warm.blocks and its ".tmp").
void datadir_delete_warm_list();
int datadir_config_read();
int datadir_config_write();
// The lines of config.txt as last read (for tests and diagnostics).
int datadir_config_line_count();
const char* datadir_config_line(int i);

// Steps of datadir_init that belong to the save functions: the legacy save
// merge, the staged save import and the start-up backup, run in this order
// after the migrations. Installed by the save module; none runs until then.
using DatadirStartupStep = void (*)();
void datadir_startup_steps_set(DatadirStartupStep merge_legacy_saves, DatadirStartupStep import_staged_save,
                               DatadirStartupStep startup_backup);
// The data-folder move behind TRX_TEST_MOVE_TO: moves the data folder to the
// target and waits for the end; 0 done, -1 failed, with its result text.
// The real move (datadir_test_move_run) unless a test sets another; null
// sets the real one again.
using DatadirTestMove = int (*)(const char* target, std::string* result);
void datadir_test_move_set(DatadirTestMove move);

// ---- Path and file helpers ---------------------------------------------------
void path_strip_trailing_slashes(char* path);
void path_strip_trailing_slashes(std::string* path);
bool path_same_folder(const char* a, const char* b);
bool path_is_inside(const char* a, const char* b);  // a lies below b
bool folder_is_writable(const char* path);
int write_text_file_replace(const char* path, const std::string& text);
// 1 when a non-empty first line was read; second may be null.
int read_pointer_file(const char* path, std::string* first, std::string* second);
bool datadir_is_pointer_name(const char* name);

struct DirList {
  char (*names)[256] = nullptr;
  size_t count = 0;
  size_t capacity = 0;
  bool failed = false;
};
// Listing callback: appends the name (cut to 255 characters); 0 to go on,
// -1 when the list cannot grow (the listing then fails).
int dir_list_collect(void* list, const char* name);
// Lists a folder (without "." and "..") through a callback; 0, or -1 when
// it cannot be listed or the callback stopped it.
int dir_list_folder(const char* path, int (*callback)(void* user, const char* name), void* user);
void dir_list_free(DirList* list);
bool path_is_link(const char* path, bool* is_folder);
int tree_remove(const char* path);
int mkdir_parents(const char* path);

// ---- Dialog helpers ---------------------------------------------------------------
// dialog_disabled: host/dialog_switch.h.
void dialog_pump_events();
// 1 quit, 0 use the default folder.
int datadir_missing_dialog(const char* path);

#if TRX_TEST_HOOKS
// Forgets everything datadir_init resolved (tests run it many times).
void datadir_test_reset();
#endif

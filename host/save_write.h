// Safe writes of the game's files: a file the game opens for writing (or for
// read-update) is really written as "<path>.tmp", and only a complete,
// flushed and synced temporary replaces the file when the game closes it.
#pragma once

#include <cstdio>

// Opens `path` for the game (the mode already holds 'b'). Writes ("w...")
// and read-updates ("r...+") of regular files go to the temporary (a
// read-update copies the file there first); everything else, and any open
// for which no slot or temporary can be made, opens the path itself.
// Test builds: TRX_DIRECT_SAVES (read at the first call) opens every path
// itself, and TRX_SAVE_KILL_BEFORE_RENAME=N ends the process with SIGKILL
// just before the N-th move of a temporary over its file (N 1 when not a
// number).
FILE* save_fopen(const char* path, const char* mode);
// 1 when `file` is a temporary of save_fopen: it is closed and moved over its
// file, *result = 0, or on failure the temporary is removed, the previous
// file is left as it was and *result = -1. 0 when the file is not one of them
// (the caller closes it).
int save_fclose(FILE* file, int* result);

// Copies a file; a failed copy leaves no destination. 0 or -1.
int save_copy_file(const char* from, const char* to);
// A failed write of `path` with the error number `error`: fatal at once for a
// rewrite ("w"), and for repeated failing opens at the 30th within 10 s.
void save_write_failed(const char* path, int error, int opened_for_write);

// Prints "ERROR: <title>: <text>", shows the installed message box unless
// dialogs are switched off (dialog_disabled), and ends the process with exit
// code 1 without running exit handlers.
[[noreturn]] void log_fatal_error(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The message box log_fatal_error shows (null: none), installed by the
// program's start-up once SDL runs.
using FatalErrorBoxFn = void (*)(const char* title, const char* text);
void log_fatal_error_box_set(FatalErrorBoxFn box);
// Shows the installed box unless dialogs are switched off.
void log_fatal_error_box_show(const char* title, const char* text);
// The report of guest_fatal: the fatal error box naming the reason, and the
// file that holds the program's log (with the crash log) when standard
// error is one.
void guest_fatal_box(const char* reason);

// The save layer's notices of the game's start and of the shut-down: empty.
void save_hook_game_start();
void save_hook_shutdown();

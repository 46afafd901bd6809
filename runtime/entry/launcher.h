// The launcher of the 1.1.3 engine: `libtrx113.so`, loaded from the
// program's own folder at run time, runs version 1.1.3 of the game.
//
// A hand-over runs it directly: when the program's file is named
// "trx113-win" or "trx113-proto" (".exe" may follow) or its first argument
// is "--v113" or "--v113-headless". A normal run launches it when the game
// version to play is 1.1.3, with the environment, callbacks and the three
// game paths it needs. Main thread only.
#pragma once

// -1 when this is no hand-over, else the exit code of the engine (1 when it
// is not available).
int launcher_handover(int argc, char** argv);

// 0 when the library is loaded with its required entries (trx113_main and
// trx113_set_import), -1 otherwise. Loaded once, never unloaded.
int launcher_load_v113();

// The game version a normal run plays: 0 (1.2.0) or 1 (1.1.3), from
// TRX_GAME_VERSION or else from what the data folder has imported.
int launcher_game_version();

// -1 when version 1.1.3 is not to be played (the caller goes on with
// 1.2.0), else the exit code of trx113_main.
int launcher_run_v113(int argc, char** argv);

// The program's entry: decides which engine runs, reads the command line,
// starts SDL, imports the player's game files on a first run, reads and
// applies settings.ini, opens the window, starts the renderer, the audio
// output and the game, runs the frame loop and shuts everything down in a
// fixed order. Main thread only.
#pragma once

#include <string>

#include "host/menu.h"

constexpr const char* kWindowTitle = "Tessera Realms (recomp)";

// Exit code: 0 after a normal shut-down, 1 when SDL, the window, the
// renderer or the game cannot start or the first-run import is abandoned,
// 2 for a usage error; a run handed to the 1.1.3 engine returns its code.
int host_main(int argc, char** argv);

// The command line as the start-up reads it.
struct HostOptions {
  bool size_given = false;  // "--size" WxH, both whole numbers
  int size_w = 0, size_h = 0;
  int frames = -1;            // "--frames" N; -1 no limit
  bool volume_given = false;  // "--volume" V, a finite value >= 0
  float volume = 0;
  bool lang_given = false;  // "--lang" L
  int lang = -1;
  bool mute = false, run_unfocused = false, fixed_clock = false;
  bool done_file_given = false;
  std::string done_file;
  const char* paths[3] = {};  // the developer run's library, data file, raw folder
  int path_count = 0;         // every argument without "--" that is no value
  std::string unknown;        // the first option nothing took
  bool help = false, version = false;
  // The first problem of the command line ("unknown option --x", "--frames:
  // 'abc' is not a whole number", a scripted option's usage, a file that
  // cannot be written) and its exit code (2 usage, 1 a file), reported after
  // the 1.1.3 engine had its chance to take the command line.
  std::string error;
  int error_code = 0;
};

// Reads the options after argv[0]. 0, or 2 after printing the "--lang" line
// for a language it does not know.
int host_options_parse(int argc, char** argv, HostOptions* out);
// "--help": every option, a line each, on standard output.
void host_help_print();
// The "--lang" value: its language code, or -1.
int host_language_code(const char* value);

// The settings menu's callbacks; a developer run leaves slots 6 to 11 null.
MenuCallbacks host_menu_callbacks(bool developer);
// The output gain of the run ("--volume", else the volume setting / 100) and
// whether "--volume" still overrides the setting.
float host_volume();
bool host_volume_override();

// The message box of log_fatal_error: an error box on the program window
// unless dialogs are switched off.
void error_box_show(const char* title, const char* text);
// SDL's scancode names, for the bindings' reader and writer.
const char* scancode_name(int scancode);
int scancode_from_name(const char* name);

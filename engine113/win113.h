// The windowed 1.1.3 game of trx113: the library's entries (the callbacks
// the main program hands over and trx113_main), its command line, its
// start-up, the frame loop with its event handling, the pause around the
// settings menu, pacing and statistics, the audio pull and the shut-down.
// Everything runs on the thread that called trx113_main, except the audio
// pull, which SDL's audio thread calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
// Asks the player for a folder and imports game files; 1 = 1.1.3 plays.
using ImportGameFilesFn = void (*)(unsigned playing_version);
// Imports or exports the save, writing a message for the player into the
// buffer; 0 done, -1 failed.
using SaveIoFn = int (*)(char* message, uint64_t size);

__attribute__((visibility("default"))) void trx113_set_import(ImportGameFilesFn import);
__attribute__((visibility("default"))) void trx113_set_saveio(SaveIoFn save_import, SaveIoFn save_export);
// 0 normal end, 1 start failure, 2 usage.
__attribute__((visibility("default"))) int trx113_main(int argc, char** argv);
}

constexpr size_t kWin113Shots = 256;
constexpr size_t kWin113Keys = 1024;
constexpr size_t kWin113KeyName = 31;
// Frames the audio pull mixes at a time.
constexpr int kWin113AudioPiece = 4096;
constexpr double kWin113FrameMs = 16.666666666666668;
constexpr double kWin113StatsMs = 2000;

struct Win113Shot {
  int frame;
  std::string file;
};
struct Win113Key {
  int frame;
  char name[kWin113KeyName + 1];
  bool down;
};

// What the command line gives.
struct Win113Options {
  const char* paths[3] = {};
  int path_count = 0;
  bool size_given = false;
  int width = 0, height = 0;
  int frames = -1;  // -1: no limit
  bool mute = false;
  std::vector<Win113Shot> shots;
  std::vector<Win113Key> keys;
};
// Reads the command line; -1 when the run goes on, else the exit code (2
// with its line on standard error, also for a word beginning "--" that no
// option takes). Scripted-event options go to their own
// parsers, which end the process with 2 on a bad value.
int win113_parse_args(int argc, char** argv, Win113Options* out);

// The stored callbacks.
ImportGameFilesFn win113_import_function();
SaveIoFn win113_save_import_function();
SaveIoFn win113_save_export_function();

// The settings menu's callbacks that trx113 adds.
void trx113_volume_apply();
void trx113_import_game_files();
int trx113_remove_version(int version);
// log_fatal_error's box: a system error box without a parent window, nothing
// while dialogs are disabled.
void trx113_error_box(const char* title, const char* text);
// The game's text box request: opens the text entry and the system's text
// input.
void trx113_text_entry_open(const char* text, int length);

// Input dispatch.
void trx113_pad_button(int button, bool down);
void trx113_menu_stick_key(int action, int down, void* user);
void trx113_pad_button_set(int source, int action, int down);
void trx113_stick_dpad_set(float x, float y);
void trx113_padui_reset();

// The audio pull: SDL's callback for `bytes` bytes of 16-bit stereo; mixed
// in pieces of at most 4,096 frames, scaled by the stream gain (saturating);
// fewer than 4 bytes are left as they are, a remainder beyond whole frames
// is silence.
void trx113_audio_pull(void* user, uint8_t* stream, int bytes);
void win113_audio_gain_set(float gain);
// The mixer the pull calls (sl_mix_113 unless a test sets another; null
// sets it back).
using Win113MixFn = void (*)(int16_t* out, int frames);
void win113_audio_mixer_set(Win113MixFn mix);

// The F12 file of frame `frame`: "<data>/screenshots/trx113-<date>-<time>-<frame>.png"
// with a data folder (the folder made), else "trx113-shot-<frame>.png";
// false when the name does not fit.
bool win113_screenshot_path(const char* data_folder, int frame, char* out, size_t size);

// The scripted key names the pad actions take: up ... y, "confirm" (a);
// -1 for others.
int input_script_key_index(const char* name);

#if TRX_TEST_HOOKS
// Called at the start of every loop iteration with the frame index and the
// iteration count (tests push events there); null: none.
void win113_test_iteration_hook_set(void (*hook)(int frame, int iteration));
// Replaces the pacing sleep (milliseconds); null: the real one.
void win113_test_sleep_set(void (*sleep_ms)(double ms));
// Replaces the pacing clock (milliseconds); null: the real one.
void win113_test_pace_clock_set(double (*now_ms)());
#endif

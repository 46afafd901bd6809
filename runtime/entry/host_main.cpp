/*
 * Takes the program from its command line to a running game and down again. host_main offers the
 * arguments to the launcher and the import first, then parses them into HostOptions, starts SDL,
 * finds the game files, loads the settings and opens the window. Renderer, audio and game follow
 * in that order, and host_loop_run has control until the end. The parser stores most errors
 * instead of reporting them, so that the 1.1.3 engine can be tried before they count. g_settings,
 * g_host and the volume pair here are shared with the menu's callbacks. Once the window is set up,
 * a failed start leaves through fail_after_window and a normal end through shut_down.
 */
#include "runtime/entry/host_main.h"

#include <SDL.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "enhance/langpack.h"
#include "enhance/tweak_rules.h"
#include "host/datadir.h"
#include "host/datadir_move.h"
#include "host/datadir_saves.h"
#include "host/dialogs.h"
#include "host/edittext.h"
#include "host/import.h"
#include "host/menu.h"
#include "host/runtime_seams.h"
#include "host/save_write.h"
#include "host/settings.h"
#include "host/window.h"
#include "render/gpu.h"
#include "runtime/data_path.h"
#include "runtime/entry/audio_output.h"
#include "runtime/entry/frame_loop.h"
#include "runtime/entry/game_bridge.h"
#include "runtime/entry/launcher.h"
#include "runtime/entry/script_run.h"
#include "runtime/frame_count.h"
#include "runtime/guest.h"
#include "runtime/input_bindings.h"
#include "runtime/input_state.h"
#include "runtime/java_methods.h"
#include "runtime/jni.h"
#include "runtime/libc_time.h"
#include "runtime/log.h"

namespace {

// Size of each of the three path buffers in host_main; import_first_run is told this one number
// for all of them.
constexpr size_t kGamePathSize = 1200;
constexpr int kWindowSyncMs = 250;

// Only the presence of the variable counts: a value of "0" switches the feature on as well.
bool env_set(const char* name) { return std::getenv(name) != nullptr; }

// A whole decimal number (optional sign, digits only) within [min, max].
bool whole_number(const char* text, long long min, long long max, long long* out) {
  // Null is accepted as "no number", so the result of getenv can be passed in directly.
  if (text == nullptr) return false;
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  // strtoll would skip leading blanks by itself. Asking for a digit here refuses " 5", a lone sign
  // and the empty string.
  if (*p < '0' || *p > '9') return false;
  // strtoll reports overflow through errno and does not clear it on success, so an old error has
  // to be removed first.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  // *end refuses trailing text such as "12a". The output is written only after every check, so a
  // refused text leaves the caller's value as it was.
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  *out = v;
  return true;
}

// "--size": two whole numbers around an "x".
bool parse_size(const char* value, int* w, int* h) {
  const char* x = std::strchr(value, 'x');
  if (x == nullptr) return false;
  // Split at the first "x": "1280x720" gives "1280" and "720". In "1x2x3" the right part is "2x3",
  // which whole_number refuses, as it does an empty part.
  std::string left(value, static_cast<size_t>(x - value));
  long long a = 0, b = 0;
  if (!whole_number(left.c_str(), INT32_MIN, INT32_MAX, &a) || !whole_number(x + 1, INT32_MIN, INT32_MAX, &b))
    return false;
  *w = static_cast<int>(a);
  *h = static_cast<int>(b);
  return true;
}

// ---- The menu's callbacks ---------------------------------------------------------

float g_volume = 1.0f;
// True while "--volume" rules the gain; the first volume change in the menu ends that for the rest
// of the run.
bool g_volume_override = false;

// The menu counts in percent and the gain runs from 0 to 1, so 70 becomes 0.7. In a muted run
// there is no stream and the value is only kept.
void menu_volume_changed() {
  g_volume_override = false;
  g_volume = static_cast<float>(g_settings.volume) / 100.0f;
  if (audio_has_stream()) audio_set_gain(g_volume);
}

// Only raises the flag, so the end still passes through shut_down rather than leaving from inside
// a menu callback.
void menu_quit() { g_host.quit = true; }
void menu_set_version(int version) { datadir_set_last_version(version); }
void menu_import_game() { import_from_menu(0); }
// Version 1 is the only one that can be removed; any other number gives -1 without touching the
// data folder.
int menu_remove_version(int version) { return version == 1 ? datadir_remove_version(1) : -1; }

// ---- Window -----------------------------------------------------------------------

// The window icon: a mosaic of 4 x 4 tesserae with dark joints.
void set_window_icon(SDL_Window* window) {
  constexpr int kSize = 32;
  static const uint32_t kColours[4] = {0xffc8553d, 0xfff2d0a4, 0xff2e86ab, 0xff3c6e47};
  // The surface made below uses this memory instead of copying it, so the pixels must live at
  // least as long as the surface.
  static uint32_t pixels[kSize * kSize];
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Joints fall on x or y = 0, 8, 16 and 24, and the last row and column close the edge at 31.
      const bool joint = x % 8 == 0 || y % 8 == 0 || x == kSize - 1 || y == kSize - 1;
      // The tile's column and row choose the colour. Pixel (9, 17) lies in column 1, row 2: (1 + 2
      // * 2 + 17 / 16) % 4 = 6 % 4 = 2, the third colour.
      pixels[y * kSize + x] = joint ? 0xff1e1e28 : kColours[(x / 8 + 2 * (y / 8) + y / 16) % 4];
    }
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, kSize, kSize, 32, kSize * 4, SDL_PIXELFORMAT_ARGB8888);
  // The icon is optional: on failure the window keeps its default one and the start goes on.
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

// SDL2 has no SDL_SyncWindow: pump events until the window reports itself
// shown (the event stays queued for the loop), at most 250 ms.
void sync_window_shown(SDL_Window* window) {
  const Uint32 id = SDL_GetWindowID(window);
  const Uint64 end = SDL_GetTicks64() + kWindowSyncMs;
  for (;;) {
    // SDL_PeepEvents does not gather events itself, so without this call the queue would never
    // show anything new.
    SDL_PumpEvents();
    SDL_Event events[64];
    // Peeking leaves the events in the queue; taking them out would hide them from the main loop.
    const int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; ++i)
      if (events[i].window.windowID == id &&
          (events[i].window.event == SDL_WINDOWEVENT_SHOWN || events[i].window.event == SDL_WINDOWEVENT_EXPOSED))
        return;
    // The time is checked after the look at the queue, so at least one look takes place. A timeout
    // is no error: the caller continues either way.
    if (SDL_GetTicks64() >= end) return;
    SDL_Delay(2);
  }
}

// ---- Shut-down ---------------------------------------------------------------------

void write_done_file(const HostOptions& o) {
  if (!o.done_file_given) return;
  FILE* f = std::fopen(o.done_file.c_str(), "w");
  if (f == nullptr) {
    // A file that cannot be written is only logged and does not change the program's exit code.
    log_printf("--done-file: cannot write %s (%s)\n", o.done_file.c_str(), std::strerror(errno));
    return;
  }
  std::fprintf(f, "done after %d frames\n", guest_frame_count);
  // The text is buffered, so a full disk may show only when the file is closed.
  if (std::fclose(f) != 0) log_printf("--done-file: cannot write %s\n", o.done_file.c_str());
}

// What a start that fails after the window opened leaves behind.
int fail_after_window(SDL_Window* window, bool gpu_started) {
  // gpu_started is false when creating the renderer was itself what failed. Audio may be missing
  // too, either because the run is muted or because it had not been started yet.
  if (audio_has_stream()) audio_close();
  if (gpu_started) gpu_shutdown();
  // The shared pointer is cleared before the window is destroyed, so window_get() cannot hand out
  // a dead window.
  window_set(nullptr);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return kExitFailure;
}

// The normal end. Settings, the WAV file, the save hook and the done file are dealt with while the
// window and renderer still exist; only then are the devices closed, with the window after the
// renderer that draws into it.
int shut_down(const HostOptions& o, SDL_Window* window) {
  if (menu_is_open()) menu_close();
  // The size before window_remember_size, which may change it: settings.ini is written again only
  // if it did.
  const int w = g_settings.window_width, h = g_settings.window_height;
  window_remember_size();
  if (g_settings.window_width != w || g_settings.window_height != h) settings_save();
  if (audio_has_stream()) audio_pause();
  wav_finish();
  save_hook_shutdown();
  write_done_file(o);
  if (audio_has_stream()) {
    // The summary is taken while the stream is still open, then the stream is closed.
    audio_summary();
    audio_close();
  }
  gpu_shutdown();
  host_gamepads_close_all();
  window_set(nullptr);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return kExitSuccess;
}

}  // namespace

// ---- Options -------------------------------------------------------------------------

namespace {

// The parser uses an entry to learn whether an argument is required, the help text to print it.
// What an option does is written in host_options_parse.
struct HostOption {
  const char* name;
  const char* value;  // its form, null for a switch
  const char* help;   // null: host_option_help
};
// A new entry appears in the help and gets the missing-value check, but it also needs its own
// branch in host_options_parse; without one it would fall through to script_option.
constexpr HostOption kHostOptions[] = {
    {"--size", "WxH", "window size (also saved; 0 in either keeps the settings')"},
    {"--frames", "N", "stop after N frames (0: none, negative: no limit)"},
    {"--volume", "V", "output gain for this run (1.0 = full; negative: the setting's)"},
    {"--lang", "L", nullptr},
    {"--mute", nullptr, "no sound"},
    {"--run-unfocused", nullptr, "the game does not pause when the window loses focus"},
    {"--fixed-clock", nullptr, "every clock advances 1/60 s a frame, no sound, no waiting"},
    {"--done-file", "FILE", "writes \"done after N frames\" at the end"},
    {"--help", nullptr, "this list"},
    {"--version", nullptr, "the program's version"},
};

// Exact match only. Null means that the host does not know the name, which may still be a script
// option.
const HostOption* host_option(const char* name) {
  for (const HostOption& o : kHostOptions)
    if (std::strcmp(o.name, name) == 0) return &o;
  return nullptr;
}

// "ja, en, ..., ko": the languages "--lang" takes by name.
std::string language_names() {
  std::string names;
  for (const char* word : kSettingsLanguageWords) names += (names.empty() ? "" : ", ") + std::string(word);
  return names;
}

// The help for "--lang" is built when asked for, so that it follows the settings' own list of
// language words.
std::string host_option_help(const HostOption& o) {
  return o.help != nullptr ? o.help : "language: " + language_names() + " or a number";
}

// The usage is padded to 34 columns; a longer one is not cut but pushes its help to the right.
void help_line(const std::string& usage, const std::string& help) {
  std::printf("  %-34s %s\n", usage.c_str(), help.c_str());
}

}  // namespace

// Words are compared without regard to case, and the word's index selects its code, so the two
// arrays must stay in step. Failing that, any whole number from 0 up is returned as it is, without
// checking that such a language exists; -1 means neither.
int host_language_code(const char* value) {
  if (value == nullptr) return -1;
  for (size_t i = 0; i < std::size(kSettingsLanguageWords); ++i)
    if (strcasecmp(value, kSettingsLanguageWords[i]) == 0) return kSettingsLanguageCodes[i];
  long long v = 0;
  if (whole_number(value, 0, INT32_MAX, &v)) return static_cast<int>(v);
  return -1;
}

// Returns nonzero only for a bad "--lang", whose message is printed at once. Other problems are
// left in o.error and o.error_code with a return of 0, and the caller decides when to report them.
int host_options_parse(int argc, char** argv, HostOptions* out) {
  HostOptions& o = *out;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Only two dashes make an option, so an argument like "-x" counts as a path.
    if (std::strncmp(a, "--", 2) != 0) {
      // Paths after the third are counted but not stored; path_count may therefore exceed the size
      // of the array.
      if (o.path_count < 3) o.paths[o.path_count] = a;
      ++o.path_count;
      continue;
    }
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    // The first problem of the command line is kept; a value that is another
    // option is left to be read as one.
    auto refuse = [&](const std::string& message, int exit_code) {
      if (o.error.empty()) {
        o.error = message;
        o.error_code = exit_code;
      }
      // The refused option's value is skipped as well, or "--size abc" would leave "abc" to be
      // counted as a path. In "--size --mute" the second word is kept and read as an option next.
      if (value != nullptr && std::strncmp(value, "--", 2) != 0) ++i;
    };
    // Builds its text from value, so it may be called only where value is not null. The check
    // below ensures that for the host options that take one.
    auto bad_value = [&](const char* what) { refuse(std::string(a) + ": '" + value + "' is not " + what, kExitUsage); };
    auto is = [a](const char* name) { return std::strcmp(a, name) == 0; };
    const HostOption* option = host_option(a);
    // Covers host options only; a script option at the end of the line reaches script_option with
    // a null value.
    if (option != nullptr && option->value != nullptr && value == nullptr) {
      refuse(std::string(a) + " needs a value (usage: " + a + " " + option->value + ")", kExitUsage);
    } else if (is("--help")) {
      o.help = true;
    } else if (is("--version")) {
      o.version = true;
    } else if (is("--mute")) {
      o.mute = true;
    } else if (is("--run-unfocused")) {
      o.run_unfocused = true;
    } else if (is("--fixed-clock")) {
      o.fixed_clock = true;
    } else if (is("--size")) {
      int w = 0, h = 0;
      // refuse has already dealt with the value, so the loop continues without a second step
      // forward.
      if (!parse_size(value, &w, &h)) {
        bad_value("WxH (two whole numbers)");
        continue;
      }
      ++i;
      // "0x0" and "0x720" are valid but change nothing: a size counts only when both sides are at
      // least 1.
      if (w >= 1 && h >= 1) {
        o.size_given = true;
        o.size_w = w;
        o.size_h = h;
      }
    } else if (is("--frames")) {
      long long n = 0;
      if (!whole_number(value, INT32_MIN, INT32_MAX, &n)) {
        bad_value("a whole number");
        continue;
      }
      ++i;
      // All negative numbers become -1, no limit, while 0 stays a limit of no frames.
      o.frames = n < 0 ? -1 : static_cast<int>(n);
    } else if (is("--volume")) {
      char* end = nullptr;
      const float v = std::strtof(value, &end);
      // strtof also accepts "inf" and "nan", which isfinite refuses; the check of *end refuses
      // trailing text as in "0.5x".
      if (end == value || *end != '\0' || !std::isfinite(v)) {
        bad_value("a number");
        continue;
      }
      ++i;
      // A negative gain leaves volume_given false, so the setting's volume applies.
      if (v >= 0.0f) {
        o.volume_given = true;
        o.volume = v;
      }
    } else if (is("--lang")) {
      ++i;
      const int code = host_language_code(value);
      // The only problem that ends parsing immediately, so it takes effect even when "--help" is
      // on the same line.
      if (code < 0) {
        std::fprintf(stderr, "--lang: '%s' is not a language (%s or a number)\n", value, language_names().c_str());
        return kExitUsage;
      }
      o.lang_given = true;
      o.lang = code;
    } else if (is("--done-file")) {
      // Whatever follows is taken as the file name, even a word that begins with two dashes.
      ++i;
      o.done_file_given = true;
      o.done_file = value;
    } else {
      try {
        // Names the host does not know are offered to the script options. true means taken, and
        // then the next word, if there is one, was its value; an exception carries the message and
        // exit code to keep.
        if (script_option(a, value)) {
          if (value != nullptr) ++i;
          continue;
        }
      } catch (const ScriptOptionError& e) {
        refuse(e.message, e.exit_code);
        continue;
      }
      // An option nothing takes: the first is remembered.
      if (o.unknown.empty()) o.unknown = a;
      refuse(std::string("unknown option ") + a, kExitUsage);
    }
  }
  return 0;
}

void host_help_print() {
  std::printf("trx %s: Tessera Realms (Android version 1.2.0) from your own game files\n", TRX_VERSION);
  std::printf(
      "usage: trx [options]                                play, from the data folder\n"
      "       trx LIBRARY DATA-FILE RAW-FOLDER [options]   a developer run on files given directly\n"
      "       trx --rl-import FOLDER [FOLDER-113]          import without dialogs, progress on standard output\n"
      "       trx --v113 LIBRARY DATA-FILE RAW-FOLDER ...  version 1.1.3 on files given directly, its own options\n"
      "       trx --v113-headless LIBRARY DATA-FILE RAW-FOLDER ...  version 1.1.3 without a window\n"
      "options:\n");
  for (const HostOption& o : kHostOptions)
    help_line(o.value != nullptr ? std::string(o.name) + " " + o.value : o.name, host_option_help(o));
  std::printf("scripted runs (N: a loop frame, or tag+N: N frames after a named point of the game):\n");
  const char* previous = "";
  for (const ScriptOptionInfo& o : script_options()) {
    // Entries that share a usage text are printed once. Only neighbours are compared, so such
    // entries must stand next to each other in the list.
    if (std::strcmp(o.usage, previous) != 0) help_line(o.usage, o.help);
    previous = o.usage;
  }
  std::printf("exit codes: 0 a normal end, 1 something could not start, 2 a usage error\n");
}

// In a developer run the version, import and save-transfer callbacks stay null, since its files
// come from the command line and not from the data folder.
MenuCallbacks host_menu_callbacks(bool developer) {
  MenuCallbacks c{};
  c.window_mode = window_apply_mode;
  c.vsync = window_apply_vsync;
  c.volume = menu_volume_changed;
  c.quit = menu_quit;
  c.display_modes = window_display_modes;
  c.flags = 0;
  c.playing_version = 0;
  if (!developer) {
    c.version_switch = menu_set_version;
    c.versions_ready = datadir_versions_ready_count;
    c.game_import = menu_import_game;
    c.version_removal = menu_remove_version;
    c.save_import = datadir_save_import_pick;
    c.save_export = datadir_save_export_pick;
  }
  c.cheat = tweak_cheat;
  return c;
}

float host_volume() { return g_volume; }
bool host_volume_override() { return g_volume_override; }

// ---- Interfaces -----------------------------------------------------------------------

void error_box_show(const char* title, const char* text) {
  if (dialog_disabled() != 0) return;
  // Logged before the call, because the message box blocks until the user closes it.
  log_printf("error box shown\n");
  if (dialog_show_simple_message_box(SDL_MESSAGEBOX_ERROR, title, text, window_get()) != 0)
    log_printf("error box: %s\n", SDL_GetError());
  else
    log_printf("error box closed\n");
}

const char* scancode_name(int scancode) {
  // Numbers outside SDL's table get an empty name instead of being cast to the enum.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return "";
  return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
}

int scancode_from_name(const char* name) {
  // 0 is SDL_SCANCODE_UNKNOWN, which SDL also returns for a name it does not recognise.
  if (name == nullptr) return 0;
  return static_cast<int>(SDL_GetScancodeFromName(name));
}

// ---- Start-up ---------------------------------------------------------------------------

int host_main(int argc, char** argv) {
  // 1-2. The 1.1.3 engine's hand-over, and the command-line import.
  const int handed_over = launcher_handover(argc, argv);
  // A result of 0 or more is the exit code of a run that has already taken place; a negative one
  // means that the start continues here.
  if (handed_over >= 0) return handed_over;
  // Recognised only as the first argument. Anywhere else it goes through the ordinary option
  // parsing.
  if (argc >= 2 && std::strcmp(argv[1], "--rl-import") == 0) {
    if (argc > 4) {
      std::fprintf(stderr, "--rl-import: %d folders given, at most two: --rl-import FOLDER [FOLDER-113]\n", argc - 2);
      return kExitUsage;
    }
    return import_rl_main(argc > 2 ? argv[2] : nullptr, argc > 3 ? argv[3] : nullptr);
  }
  host_runtime_seams_install();

  // 3-5. The scripted keys' host handler, the fixed clock, the options.
  script_key_handler_set(script_key_host);
  // Only fills the slot; guest_init calls it later if TRX_RAND_FIXED asks for it.
  guest_rand_fixed_set(script_rand_fixed_enable);
  HostOptions o;
  if (host_options_parse(argc, argv, &o) != 0) return kExitUsage;
  if (o.help || o.version) {
    if (o.help)
      host_help_print();
    else
      std::printf("trx %s\n", TRX_VERSION);
    // The flush is checked because printf only fills a buffer: output that cannot be written ends
    // with the failure code.
    return std::fflush(stdout) == 0 ? kExitSuccess : kExitFailure;
  }
  const bool fixed_clock = env_set("TRX_FIXED_CLOCK") || o.fixed_clock;
  // The fixed clock always silences the run, whether it came from the option or from the variable.
  const bool mute = o.mute || fixed_clock;
  if (fixed_clock) libc_fixed_clock_enable();

  // 6-8. Usage, the 1.1.3 engine, unknown options.
  if (o.path_count == 1 || o.path_count == 2) {
    std::fprintf(stderr,
                 "usage: %s <libgamecore.so> <main.obb> <res/raw dir> [--size WxH] [--frames N] [--volume V] "
                 "[--mute] [--run-unfocused] [--shot N:file.png] [--tap N:x:y] "
                 "[--drag N:x0:y0:x1:y1:len[:hold]] [--wav out.wav]\n",
                 argv[0]);
    return kExitUsage;
  }
  const bool developer = o.path_count >= 3;
  if (!developer) {
    // Runs before o.error is reported, because an option refused here may be one that the 1.1.3
    // engine understands. A negative result means that it did not play.
    const int played = launcher_run_v113(argc, argv);
    if (played >= 0) return played;
  }
  if (!o.error.empty()) {
    std::fprintf(stderr, "%s\n", o.error.c_str());
    return o.error_code;
  }

  if (window_no_display()) return kExitFailure;

  // 9-13. The call trace, SDL, the error box, gamepads.
  if (env_set("TRX_TRACE_IMPORTS")) guest_set_trace_imports(true);
  SDL_SetHint("SDL_WINDOWS_INTRESOURCE_ICON", "1");
  SDL_SetHint("SDL_WINDOWS_INTRESOURCE_ICON_SMALL", "1");
  if (window_video_unusable(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS))) {
    SDL_Quit();
    return kExitFailure;
  }
  // Set only once SDL's video works; from here on a fatal error can also appear as a box.
  log_fatal_error_box_set(error_box_show);
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  // A failure is logged and the start continues: the game is playable without gamepads.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    log_printf("gamepad: SDL_INIT_GAMEPAD failed (%s)\n", SDL_GetError());
  else if (env_set("TRX_VIRTUAL_PAD"))
    virtual_pad_attach();

  // 14. Scripted input: real gamepads stay closed.
  if (o.frames > 0 || env_set("TRX_VIRTUAL_PAD") || env_set("TRX_HIDDEN_WINDOW")) input_set_virtual_pads_only(true);

  // 15. The game files: imported on a first run, or given.
  char library[kGamePathSize] = "", data_file[kGamePathSize] = "", raw_folder[kGamePathSize] = "";
  // Starts with the command line's paths. In an ordinary run they are replaced below by pointers
  // into the three buffers, which live until host_main returns.
  const char* paths[3] = {o.paths[0], o.paths[1], o.paths[2]};
  if (!developer) {
    const int imported = import_first_run(library, data_file, raw_folder, kGamePathSize);
    // 3 means that version 1.1.3 is to be played. SDL is shut down first, and the variable is set
    // so that the launcher, which declined earlier, now takes the run.
    if (imported == 3) {
      SDL_Quit();
      setenv("TRX_GAME_VERSION", "1.1.3", 1);
      const int played = launcher_run_v113(argc, argv);
      return played >= 0 ? played : kExitFailure;
    }
    if (imported != 0) {
      SDL_Quit();
      return kExitFailure;
    }
    // Reached only after a successful import, so a failed one leaves the remembered version alone.
    datadir_set_last_version(0);
    paths[0] = library;
    paths[1] = data_file;
    paths[2] = raw_folder;
  }

  // 16-17. settings.ini.
  const std::string settings_file = settings_file_for_run(developer ? guest_data_path() : nullptr);
  input_key_name_callbacks_set(scancode_name, scancode_from_name);
  struct stat st;
  // Looked up before loading, since the save below creates the file. It is written at once when it
  // was missing or upgraded.
  const bool settings_existed = stat(settings_file.c_str(), &st) == 0;
  settings_load(settings_file.c_str());
  if (!settings_existed || settings_upgraded()) settings_save();

  // 18-21. Window size, volume, language; the settings applied.
  if (o.size_given) {
    // Goes into g_settings and so is saved with them, unlike the volume below, which is kept apart
    // for this run.
    g_settings.window_width = o.size_w;
    g_settings.window_height = o.size_h;
  }
  g_volume_override = o.volume_given;
  g_volume = o.volume_given ? o.volume : static_cast<float>(g_settings.volume) / 100.0f;
  const int language = o.lang_given ? o.lang : settings_language();
  // Language 5 comes from the language pack: the game is told 1 and the pack is made active, while
  // the menu still receives 5.
  java_language_set(language == 5 ? 1 : language);
  langpack_set_active(language == 5);
  int menu_language = language;
  long long forced = 0;
  // Changes the menu's language only; the game's has already been set above. Text that is not a
  // whole number is ignored.
  if (whole_number(std::getenv("TRX_LANG"), INT32_MIN, INT32_MAX, &forced)) menu_language = static_cast<int>(forced);
  settings_apply();

  // 22. The settings menu's callbacks.
  const MenuCallbacks callbacks = host_menu_callbacks(developer);
  menu_set_callbacks(&callbacks, menu_language);

  // 23-24. The window.
  const bool hidden = env_set("TRX_HIDDEN_WINDOW");
  const bool windowed = g_settings.window_mode == 0;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // A windowed start is created hidden too, so that window_fit can adjust it before it is first
  // seen.
  if (hidden || windowed) flags |= SDL_WINDOW_HIDDEN;
  SDL_Window* window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        g_settings.window_width, g_settings.window_height, flags);
  if (window == nullptr) {
    std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
    SDL_Quit();
    return kExitFailure;
  }
  set_window_icon(window);
  window_set(window);
  // SDL2 turns text input on by itself on desktop systems. While it is on, key presses would also
  // arrive as text events.
  SDL_StopTextInput();
  if (!windowed)
    window_apply_mode();
  else
    window_fit("start");
  // Fitted once more after showing, when the window has its real place and frame on the desktop.
  if (windowed && !hidden) {
    SDL_ShowWindow(window);
    sync_window_shown(window);
    window_fit("shown");
  }

  // 25. The renderer.
  g_host.window = window;
  g_host.window_id = SDL_GetWindowID(window);
  // In pixels, not window units: on a high-density display the two differ, and the renderer and
  // the game work in pixels.
  SDL_GetWindowSizeInPixels(window, &g_host.W, &g_host.H);
  window_apply_vsync();
  if (gpu_create_for_window(window, game_suspend, game_resume) != 0) return fail_after_window(window, false);
  // Read again because the size may have changed while the renderer was being created; this is the
  // size the game is told.
  SDL_GetWindowSizeInPixels(window, &g_host.W, &g_host.H);

  // 26-30. Audio, the game.
  if (!mute) audio_start(g_volume);
  save_hook_game_start();
  // Only a failed library load returns here; other failures of the game start end the program from
  // inside it.
  if (guest_game_start(paths[0], paths[1], paths[2]) != 0) return fail_after_window(window, true);
  java_edit_text_opener_set(edittext_start);
  // The game learns its surface size before init runs.
  guest_size_change(g_host.W, g_host.H);
  log_printf("init() = %llu\n", static_cast<unsigned long long>(guest_init()));

  // 31-32. The loop.
  g_host.frame_limit = o.frames;
  g_host.run_unfocused = o.run_unfocused;
  g_host.log_pad = env_set("TRX_LOG_PAD");
  g_host.log_touch = env_set("TRX_LOG_TOUCH");
  const int script_end = script_end_frame();
  // The script's end applies only when no frame limit was given. Ending at frame 120, it stops the
  // loop at 123; the sum is made in 64 bits and capped, so an end near INT32_MAX cannot overflow.
  g_host.end_frame =
      o.frames < 0 && script_end >= 0 ? static_cast<int>(std::min<int64_t>(int64_t{script_end} + 3, INT32_MAX)) : -1;
  // Frame pacing counts from now, so the time spent loading is not taken for late frames.
  g_host.deadline_ns = host_now_ns();
  const char* slow = std::getenv("TRX_SLOW");
  // atof gives 0 for text that is no number, the same as when the variable is unset.
  g_host.slow_ms = slow != nullptr ? std::atof(slow) : 0.0;
  // A quit raised during the start skips the loop, but shut_down still runs in full.
  if (!g_host.quit) host_loop_run();
  return shut_down(o, window);
}

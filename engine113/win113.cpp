/*
 * Runs the SDL front end for the 1.1.3 engine: it reads the command line, opens window, GPU and
 * audio, starts the guest game and loops until quit or the frame limit. Each pass of run handles
 * scripted keys and events, then draws a game frame, draws the menu over the repeated last frame,
 * or waits while the window is minimized or out of focus. The main thread's state is in g, which
 * the input router shares through kRoute; gain and mixer are atomics because SDL pulls audio on
 * its own thread. The import and save callbacks must be handed over before trx113_main, since run
 * copies them into the menu's table.
 */
#include "engine113/win113.h"

#include <SDL.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine113/game_start113.h"
#include "engine113/gles113.h"
#include "engine113/jit.h"
#include "engine113/jit_warm.h"
#include "engine113/jni113.h"
#include "engine113/libc113.h"
#include "engine113/log113.h"
#include "engine113/padui113.h"
#include "engine113/padui_hooks113.h"
#include "engine113/script113.h"
#include "engine113/sl113.h"
#include "engine113/threads113.h"
#include "engine113/tweak_rules113.h"
#include "enhance/langpack.h"
#include "enhance/padui_overlays.h"
#include "enhance/tweak_speed.h"
#include "host/datadir.h"
#include "host/datadir_move.h"
#include "host/dialog_switch.h"
#include "host/dialogs.h"
#include "host/display_watch.h"
#include "host/edittext.h"
#include "host/input_route_ui.h"
#include "host/menu.h"
#include "host/save_write.h"
#include "host/settings.h"
#include "host/window.h"
#include "render/gpu.h"
#include "render/overlay.h"
#include "runtime/alsa_messages.h"
#include "runtime/input_bindings.h"
#include "runtime/input_longpress.h"
#include "runtime/input_router.h"
#include "runtime/input_state.h"
#include "runtime/java_state.h"
#include "runtime/touch_queue.h"

namespace {

constexpr const char* kUsage =
    "usage: %s <libgamecore.so> <main.113.obb> <res/raw dir> [--size WxH] [--frames N] [--shot N:file.png] [--mute] "
    "[--key N:name:len]\n";
constexpr const char* kKeyUsage = "--key N:name:len\n";
constexpr size_t kPathSize = 1400;

// The callbacks the main program hands over.
ImportGameFilesFn g_import = nullptr;
SaveIoFn g_save_import = nullptr;
SaveIoFn g_save_export = nullptr;

// The audio stream (SDL's device) and what the pull reads.
std::atomic<float> g_gain{1.0f};
// Null selects sl_mix_113; only a set function replaces it.
std::atomic<Win113MixFn> g_mix{nullptr};

// The front end's state (main thread), the router's part included.
struct Front : InputRouteState {
  SDL_AudioDeviceID audio = 0;
  bool paused = false;
  double deadline = 0;
  // The frame number that scripted keys, shots and --frames refer to. It advances for game and
  // menu frames alike, but not for passes that only wait.
  int j = 0;
  int keys_done = -1;  // the last frame whose scripted keys ran
  int iteration = 0;
  bool first = true;
  double stats_start = 0, stats_sum = 0, stats_max = 0;
  int stats_frames = 0;
  // A game frame longer than this many milliseconds is logged with its parts; 0 turns the log off.
  double slow_ms = 0;
  bool stub_time = false;
  // Milliseconds that each game frame may spend on jit_warm_step; 0 skips the step.
  double warm_budget = 0;
  bool no_pace = false, no_vsync = false;
  bool launcher = false, datadir = false;
  int sleeps = 0;
};
Front g;

void (*g_iteration_hook)(int, int) = nullptr;
void (*g_sleep_hook)(double) = nullptr;
double (*g_pace_clock)() = nullptr;

double now_ms() { return clock_ms_113(); }
// The pacing clock.
double pace_now() { return g_pace_clock != nullptr ? g_pace_clock() : clock_ms_113(); }
uint64_t now_ms_u() { return static_cast<uint64_t>(now_ms()); }

bool env_set(const char* name) { return std::getenv(name) != nullptr; }

// Accepts a decimal number only when the whole text is used and the value lies within low and
// high, so 12x and an overflowing number both fail. errno is cleared first because strtoll reports
// overflow only there. On failure out keeps its old value.
bool whole_number(const char* text, long long low, long long high, long long* out) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

void sleep_ms(double ms) {
  // Counted before the hook and the zero check, so the total is the number of requests, not of
  // real waits.
  ++g.sleeps;
  if (g_sleep_hook != nullptr) {
    g_sleep_hook(ms);
    return;
  }
  if (ms <= 0) return;
  timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(std::fmod(ms, 1000.0) * 1e6)};
  // A signal can end the sleep early. clock_nanosleep returns the error itself and writes the time
  // left into t, so the loop sleeps only the rest.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &t, &t) == EINTR) {
  }
}

bool host_ui_open() { return menu_is_open() || edittext_is_open(); }

float pixel_density() {
  if (g.window == nullptr) return 1.0f;
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(g.window, &ww, &wh);
  SDL_GetWindowSizeInPixels(g.window, &pw, &ph);
  // Pixels per window unit: 2560 pixels across a window 1280 units wide give 2. No window or an
  // unknown size counts as 1, so callers never scale by 0.
  return ww > 0 && pw > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f;
}

const char* scancode_name(int scancode) {
  // The number comes from outside SDL's enum, so it is checked against the table's range before
  // the cast; anything outside has an empty name.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return "";
  return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
}
int scancode_from_name(const char* name) { return name != nullptr ? SDL_GetScancodeFromName(name) : 0; }

// ---- The menu's callbacks -------------------------------------------------------------

void menu_quit() { g.quit = true; }
void version_switch(int version) { datadir_set_last_version(version); }

void menu_toggle() {
  if (menu_is_open()) {
    menu_close();
    return;
  }
  padui_reset();
  window_remember_size();
  // Stick directions held during the game are forgotten before the menu opens, so none of them
  // counts as already pressed in it.
  std::fill(std::begin(g.menu_stick_keys), std::end(g.menu_stick_keys), 0);
  menu_open();
}

// ---- The router's engine parts ---------------------------------------------------------

void log_line(const char* line) { log_printf_113("%s", line); }

void screenshot_request() {
  char path[kPathSize];
  // Without a data folder the path is built from a null folder. When the name does not fit the
  // buffer no shot is requested, so a cut-off name never reaches the GPU code.
  if (!win113_screenshot_path(g.datadir ? datadir_path() : nullptr, g.j, path, sizeof path)) {
    log_printf_113("F12: the screenshot's file name is too long; no screenshot\n");
    return;
  }
  gpu_request_screenshot(path);
  log_printf_113("F12: %s\n", path);
}

void size_changed(int w, int h) {
  gpu_resize(w, h);
  guest_size_change_113(w, h);
  menu_mouse_reset();
}

// The table through which the router calls back into this engine. It points at g itself, so the
// focus, size and quit state the router changes is what the loop in run reads. Losing focus and
// losing a pad both reset the pad UI, as the release of a held button may never arrive after
// either.
const InputRoute kRoute = {
    .state = &g,
    .ui = &kInputRouteHostUi,
    .now_ms = now_ms_u,
    .pixel_density = pixel_density,
    .log = log_line,
    .menu_toggle = menu_toggle,
    .screenshot = screenshot_request,
    .touch_press = padui_on_touch_113,
    .size_changed = size_changed,
    .focus_lost = trx113_padui_reset,
    .pad_removed = trx113_padui_reset,
    .ijkl_first = true,
    .script_pad_id = -1,
    .click_release_moves = true,
};

// ---- Scripted keys ---------------------------------------------------------------------------

void scripted_key(const Win113Key& k) {
  const char* name = k.name;
  const bool down = k.down;
  // The router gets each name first, and the names below are tried only when it returns 0. The
  // order of the tests matters: stick2- names must be split off before the general action lookup,
  // and whatever that lookup does not know is logged and dropped.
  if (input_route_script_key(kRoute, name, down ? 1 : 0)) return;
  if (std::strcmp(name, "tab") == 0 || std::strcmp(name, "ff") == 0) {
    if (!menu_is_open()) tweak_fast_forward_set(down);
  } else if (std::strcmp(name, "run") == 0) {
    tweak_run_hold_set(4, down);
  } else if (std::strncmp(name, "stick2-", 7) == 0 &&
             (std::strcmp(name + 7, "up") == 0 || std::strcmp(name + 7, "down") == 0 ||
              std::strcmp(name + 7, "left") == 0 || std::strcmp(name + 7, "right") == 0)) {
    const int slot = input_script_key_index(name + 7);
    input_right_stick_key_set(slot, down ? 1 : 0);
  } else if (const int action = input_script_key_index(name); action >= 0) {
    input_pad_button_set(2, action, down ? 1 : 0);
  } else {
    log_printf_113("--key: unknown key %s\n", name);
  }
}

// ---- Pause and frames -------------------------------------------------------------------------

void game_pause(bool menu_reason) {
  // Held tweaks are ended first, because the key's release may come while the game is paused and
  // would otherwise leave it running fast afterwards.
  tweak_fast_forward_set(false);
  tweak_run_hold_set(7, false);
  jit_warm_user_save();
  guest_suspend_113();
  if (g.audio != 0) SDL_PauseAudioDevice(g.audio, 1);
  // The loop tests this flag before calling, so one pause suspends the guest once, however many
  // passes it lasts.
  g.paused = true;
  if (menu_reason)
    log_printf_113("settings: game paused at clock frame %llu\n",
                   static_cast<unsigned long long>(guest_frame_counter_113()));
}

void game_resume() {
  if (g.audio != 0) {
    // Clear and restart: SDL2's pulled device holds nothing queued, so a
    // pause and an unpause restart it.
    SDL_PauseAudioDevice(g.audio, 1);
    SDL_PauseAudioDevice(g.audio, 0);
  }
  guest_resume_113();
  // Touches still queued from before the pause are thrown away, and the deadline is set to now, so
  // the first frame back is timed from the resume and not from a point long past.
  input_touch_queue_reset();
  g.deadline = pace_now();
  g.paused = false;
  log_printf_113("settings: game resumed at clock frame %llu\n",
                 static_cast<unsigned long long>(guest_frame_counter_113()));
}

// Both callers run this just before gpu_end_frame, so the request applies to the frame about to be
// finished. Several entries may name the same frame, and a refused one is only logged.
void request_shots(const std::vector<Win113Shot>& shots) {
  for (const Win113Shot& s : shots)
    if (s.frame == g.j && gpu_request_screenshot(s.file.c_str()) != 0)
      log_printf_113("shot %s FAILED\n", s.file.c_str());
}

void touch_deliver(int action, float x, float y) { guest_touch_113(action, x, y); }

void pace() {
  const double now = pace_now();
  if (g.no_pace) {
    g.deadline = now;
    return;
  }
  // With vsync in FIFO mode the present already waits for the display, so a sleep on top would
  // slow the game. The deadline falls behind meanwhile; if vsync is turned off later, the first
  // paced frame finds it late and starts again from now.
  if (g_settings.vsync != 0 && !g.no_vsync && gpu_present_is_fifo() != 0) return;
  g.deadline += kWin113FrameMs;
  // A late frame gives up the lost time. If the new deadline is already 5 ms past, it moves to now
  // and the next frame gets a full period, so a long stall is not followed by a burst of fast
  // frames.
  if (g.deadline < now) {
    g.deadline = now;
    return;
  }
  sleep_ms(g.deadline - now);
}

void menu_frame(const std::vector<Win113Shot>& shots) {
  menu_tick(now_ms_u());
  // The guest does not run while the menu is open, so the last game frame is drawn again,
  // darkened, and the menu goes on top.
  gl_frame_repeat_last();
  gl_overlay_fill_rect(0, 0, g.W, g.H, 0.0f, 0.0f, 0.0f, 0.45f);
  menu_draw(g.W, g.H);
  request_shots(shots);
  gpu_end_frame();
}

// One game frame; its time up to the end of the overlays.
double game_frame(const std::vector<Win113Shot>& shots) {
  const double t0 = now_ms();
  // The counters only ever grow over the run, so they are copied here and subtracted at the end to
  // get this frame's share.
  const JitCounters c0 = jit_counters();
  const LibcCounters113 l0 = libc_counters_113();
  const GlUploadStats113 u0 = gl_upload_stats_113();
  edittext_text_input_sync();
  // Queued touches and scripted input go in before ctrlui_frame and guest_frame_113, so they take
  // effect in this frame and not in the next one.
  input_touch_queue_flush(now_ms_u(), touch_deliver);
  script_input_frame(g.j, g.W, g.H);
  script_event_frame(g.j);
  const double t_cui = now_ms();
  ctrlui_frame();
  const double t_render = now_ms();
  guest_frame_113();
  const double t_overlay = now_ms();
  padui_draw_focus_113();
  edittext_draw(g.W, g.H, g.j);
  padui_draw_prompt_bar(g.W, g.H);
  ctrlui_draw_legend(g.W, g.H);
  const double t_warm = now_ms();
  int blocks = 0;
  // Warming runs after the game and its overlays are drawn, within its own budget, and its time is
  // kept apart from the returned frame time.
  if (g.warm_budget > 0) blocks = jit_warm_step(g.warm_budget);
  const double t_end = now_ms();
  guest_frame_end_113();
  script_dump_frame(g.j);
  request_shots(shots);
  const double t_gpu = now_ms();
  gpu_end_frame();
  const double t_done = now_ms();
  // The test covers the whole frame including the present, so waiting for vsync counts and shows
  // up in the gpu part. The parts can add up to less than the total, because the input and script
  // steps before t_cui are not listed.
  if (g.slow_ms > 0 && t_done - t0 > g.slow_ms) {
    const JitCounters c1 = jit_counters();
    const LibcCounters113 l1 = libc_counters_113();
    const GlUploadStats113 u1 = gl_upload_stats_113();
    log_printf_113(
        "slow: frame %d %.1f ms = cui %.1f + render %.1f + overlay %.1f + warm %.1f (%d blocks) + frame_end %.1f + "
        "gpu %.1f; xlat %llu insns, imports %llu, read %llu KB, tex %u (%.1f ms), memclr %llu KB, alloc %llu KB, "
        "slowmem %llu\n",
        g.j, t_done - t0, t_render - t_cui, t_overlay - t_render, t_warm - t_overlay, t_end - t_warm, blocks,
        t_gpu - t_end, t_done - t_gpu,
        static_cast<unsigned long long>(c1.translated_instructions - c0.translated_instructions),
        static_cast<unsigned long long>(c1.stub_calls - c0.stub_calls),
        static_cast<unsigned long long>((l1.fread_bytes - l0.fread_bytes) / 1024), u1.count - u0.count, u1.ms - u0.ms,
        static_cast<unsigned long long>((l1.memclr_bytes - l0.memclr_bytes) / 1024),
        static_cast<unsigned long long>((l1.alloc_bytes - l0.alloc_bytes) / 1024),
        static_cast<unsigned long long>(c1.slow_memory - c0.slow_memory));
    if (g.stub_time) {
      char title[48];
      std::snprintf(title, sizeof title, "slow frame %d", g.j);
      jit_stub_stats(title, false);
    }
  }
  if (g.stub_time) jit_stub_stats(nullptr, true);
  // Ends at t_warm, so the statistics cover input, game and overlays but neither warming nor the
  // present.
  return t_warm - t0;
}

// Adds up game frames and logs once at least kWin113StatsMs have passed. The frame is counted
// first, so the average never divides by zero. For example, 300 frames in 5000 ms are logged as
// 60.0 fps.
void statistics(double frame_ms) {
  g.stats_frames += 1;
  g.stats_sum += frame_ms;
  g.stats_max = std::max(g.stats_max, frame_ms);
  const double now = now_ms();
  if (now - g.stats_start < kWin113StatsMs) return;
  const double seconds = (now - g.stats_start) / 1000.0;
  log_printf_113("[win] %.1f fps, render avg %.2f ms max %.2f ms (%dx%d)\n", g.stats_frames / seconds,
                 g.stats_sum / g.stats_frames, g.stats_max, g.W, g.H);
  g.stats_start = now;
  g.stats_frames = 0;
  g.stats_sum = g.stats_max = 0;
}

// Pumps events until the window's shown event arrived (or a second passed).
void window_sync() {
  const double end = now_ms() + 1000;
  while (now_ms() < end) {
    SDL_PumpEvents();
    SDL_Event e;
    if (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0 &&
        e.window.event == SDL_WINDOWEVENT_SHOWN)
      return;
    // The peek above leaves the event queued for the main loop and sees only the first window
    // event, which may be another one. The window's own flag catches that case.
    if ((SDL_GetWindowFlags(g.window) & SDL_WINDOW_SHOWN) != 0) return;
    SDL_Delay(1);
  }
}

void audio_start() {
  alsa_messages_apply();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 1024;
  want.callback = trx113_audio_pull;
  // No format changes are allowed, so SDL converts for the hardware and trx113_audio_pull can
  // count on 16-bit stereo, 4 bytes per frame. On failure g.audio stays 0, which every later use
  // tests for, and the game runs silent.
  g.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (g.audio == 0) {
    log_printf_113("audio: %s (running silent)\n", SDL_GetError());
    return;
  }
  // The device opens paused, so the gain is in place before the first pull.
  win113_audio_gain_set(static_cast<float>(g_settings.volume) / 100.0f);
  SDL_PauseAudioDevice(g.audio, 0);
}

void warm_start() {
  // A list is in use when it gave blocks, and the per-user list (which also
  // records new blocks) whenever it is chosen.
  size_t blocks = 0;
  if (const char* list = std::getenv("TRX113_JITWARM")) blocks = jit_warm_list_load(list);
  bool listed = blocks > 0;
  if (!listed && (env_set("TRX_LAUNCHER") || env_set("TRX113_JITUSER"))) {
    const char* dir = std::getenv("TRX113_JITDIR");
    if (dir == nullptr || *dir == '\0') dir = guest_data_folder_113();
    char path[kPathSize];
    // A path that does not fit is not used at all, and without a list the warm budget stays 0.
    if (std::snprintf(path, sizeof path, "%s/jit-warm.blocks", dir) < static_cast<int>(sizeof path)) {
      listed = true;
      jit_warm_user_load(path, kJitWarmCap);
    }
  }
  g.warm_budget = 0;
  if (listed) {
    g.warm_budget = 4;
    if (const char* ms = std::getenv("TRX113_JITWARM_MS")) {
      char* end = nullptr;
      const double v = std::strtod(ms, &end);
      // Only a complete, non-negative number replaces the 4 ms: 2.5 is taken, 2ms and -1 are not.
      // A plain 0 is valid and turns the step off.
      if (end != ms && *end == '\0' && v >= 0) g.warm_budget = v;
    }
  }
}

// Brings everything up in a fixed order and returns the exit code. Each failure on the way undoes
// only what exists by then: before the GPU is up SDL_Quit is enough, and after that gpu_shutdown
// has to come first.
int run(const Win113Options& o) {
  if (window_no_display()) return 1;
  // 1.-2.
  input_key_name_callbacks_set(scancode_name, scancode_from_name);
  settings_start_113();
  if (settings_upgraded()) settings_save();
  // 3.
  if (o.size_given) {
    g_settings.window_width = o.width;
    g_settings.window_height = o.height;
  }
  // Read after --size has been applied, so a size given on the command line is not itself a change
  // that gets saved at exit.
  const int start_width = g_settings.window_width, start_height = g_settings.window_height;
  // 4.
  const int language = settings_language();
  java_language_set_113(language == 5 ? 1 : language);
  langpack_set_active(language == 5);
  // 5.
  g.launcher = env_set("TRX_LAUNCHER");
  MenuCallbacks c{};
  c.window_mode = window_apply_mode;
  c.vsync = window_apply_vsync;
  c.volume = trx113_volume_apply;
  c.quit = menu_quit;
  c.display_modes = window_display_modes;
  c.flags = kMenuFlagWidescreenRestart;
  c.playing_version = 0;
  // The version, import and save entries are filled in only under the launcher and with a working
  // data folder; otherwise they stay null from the initializer above.
  if (g.launcher && datadir_init() == 0) {
    g.datadir = true;
    c.playing_version = 1;
    c.version_switch = version_switch;
    c.versions_ready = datadir_versions_ready_count;
    c.game_import = g_import != nullptr ? trx113_import_game_files : nullptr;
    c.version_removal = trx113_remove_version;
    c.save_import = g_save_import;
    c.save_export = g_save_export;
  }
  c.cheat = cheat_operation_113();
  int menu_language = language;
  long long forced = 0;
  // TRX_LANG changes the menu's language only. The game's language and the language pack were
  // already set from the settings.
  if (whole_number(std::getenv("TRX_LANG"), INT32_MIN, INT32_MAX, &forced)) menu_language = static_cast<int>(forced);
  menu_set_callbacks(&c, menu_language);
  // 6.
  input_set_virtual_pads_only(o.frames >= 0 || env_set("TRX_VIRTUAL_PAD") || env_set("TRX_HIDDEN_WINDOW"));
  // 7.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  if (window_video_unusable(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER))) {
    SDL_Quit();
    return 1;
  }
  // 8.
  const bool hidden = env_set("TRX_HIDDEN_WINDOW");
  const bool windowed = g_settings.window_mode == 0;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // A windowed start is created hidden so that window_fit can correct its size before it is seen.
  // It is fitted again once shown, as the window manager may have changed it.
  if (hidden || windowed) flags |= SDL_WINDOW_HIDDEN;
  g.window = SDL_CreateWindow(
      g.launcher ? "Tessera Realms 1.1.3 (recomp)" : "Tessera Realms 1.1.3 (dynarmic prototype)",
      SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, g_settings.window_width, g_settings.window_height, flags);
  if (g.window == nullptr) {
    std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  g.window_id = SDL_GetWindowID(g.window);
  // SDL2 switches text input on by itself on desktops. It stays off until trx113_text_entry_open
  // asks for it, so keys in the game do not produce text events.
  SDL_StopTextInput();
  // 9.
  window_set(g.window);
  if (!windowed) {
    window_apply_mode();
  } else {
    window_fit("start");
    if (!hidden) {
      SDL_ShowWindow(g.window);
      window_sync();
      window_fit("shown");
    }
  }
  // 10.
  if (gpu_create_for_window(g.window, nullptr, nullptr) != 0) {
    SDL_Quit();
    return 1;
  }
  // Taken in pixels, not window units, because the guest game is started with this size below.
  SDL_GetWindowSizeInPixels(g.window, &g.W, &g.H);
  window_apply_vsync();
  log_fatal_error_box_set(trx113_error_box);
  // 11.
  if (guest_game_start_113(o.paths[0], o.paths[1], o.paths[2], g.W, g.H) != 0) {
    gpu_shutdown();
    SDL_Quit();
    return 1;
  }
  // 12.
  if (!o.mute) audio_start();
  // 13.
  java_edit_text_opener_set(trx113_text_entry_open);
  // 14.-15.
  warm_start();
  if (const char* slow = std::getenv("TRX113_SLOW")) {
    // Text that is not a number reads as 0, so it leaves the slow log off just as a negative value
    // does.
    const double v = std::atof(slow);
    g.slow_ms = v > 0 ? v : 0;
  }
  g.stub_time = env_set("TRX113_STUBTIME");
  g.no_pace = env_set("TRX_NO_PACE");
  g.no_vsync = env_set("TRX_NO_VSYNC");
  // 16.
  g.stats_start = now_ms();
  g.deadline = pace_now();
  display_watch_start(g.window);

  while (!g.quit) {
    // Checked before any work, so --frames 0 draws nothing. With --frames 3 the loop draws frames
    // 0, 1 and 2 and ends through the check after the last one.
    if (o.frames >= 0 && g.j >= o.frames) break;
    if (g_iteration_hook != nullptr) g_iteration_hook(g.j, g.iteration);
    ++g.iteration;
    // 1. The frame's scripted keys, once.
    if (g.keys_done != g.j) {
      // Waiting passes leave g.j unchanged, so the same number can come round many times. Marking
      // it as done keeps a scripted press from being sent again on each of them.
      g.keys_done = g.j;
      for (const Win113Key& k : o.keys)
        if (k.frame == g.j) scripted_key(k);
    }
    // 2.
    if (g.first) {
      g.first = false;
      input_route_open_present_pads(kRoute);
    }
    // 3.
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) input_route_event(kRoute, e);
    display_check_window(g.window, g.window_id);
    // 4.
    float lx = 0, ly = 0;
    if (input_longpress_poll(now_ms_u(), host_ui_open(), &lx, &ly) != 0) {
      padui_reset();
      window_remember_size();
      menu_open();
      // The finger that held long enough to open the menu is still down, so its touch is released
      // at the same spot.
      input_route_release_touch(kRoute, lx, ly);
    }
    window_fit_when_released();
    // 5.
    const bool reason = g.minimized || (!g.focused && g_settings.pause_unfocused != 0);
    // The window's state comes before the menu: an open menu in a minimized window is not drawn,
    // the pass only waits.
    const bool menu = menu_is_open();
    double frame_ms = -1;
    if (!menu && !reason) {
      if (g.paused) game_resume();
      frame_ms = game_frame(o.shots);  // 7.-8.
    } else {
      if (!g.paused) game_pause(menu && !reason);
      if (!menu || reason) {
        // With a null event SDL only waits and leaves the event in the queue for the poll of the
        // next pass. The timeout bounds the wait at 100 ms, and the continue skips pacing and the
        // frame count, so paused time does not use up --frames.
        SDL_WaitEventTimeout(nullptr, 100);
        continue;
      }
      menu_frame(o.shots);  // 6.
    }
    // 9.-10.
    pace();
    // frame_ms is still -1 after a menu frame, which keeps cheap menu frames out of the averages.
    if (frame_ms >= 0) statistics(frame_ms);
    // 11.
    if (o.frames >= 0 && g.j >= o.frames - 1) break;
    g.j += 1;
  }

  // Shut-down.
  display_watch_stop();
  if (menu_is_open()) menu_close();
  window_remember_size();
  if (g_settings.window_width != start_width || g_settings.window_height != start_height) settings_save();
  // The device is paused first so that no further sound is pulled while the guest threads are
  // being stopped. The threads in turn must end before the GPU is shut down below.
  if (g.audio != 0) SDL_PauseAudioDevice(g.audio, 1);
  guest_threads_stop_113(kGuestThreadStopNs);
  jit_warm_user_save();
#if TRX_TEST_HOOKS
  if (g_sleep_hook != nullptr) log_printf_113("pace: %d sleeps\n", g.sleeps);
#endif
  gpu_shutdown();
  input_route_close_pads(g);
  if (g.audio != 0) SDL_CloseAudioDevice(g.audio);
  g.audio = 0;
  SDL_Quit();
  return 0;
}

}  // namespace

// ---- Entries ---------------------------------------------------------------------------------

void trx113_set_import(ImportGameFilesFn import) { g_import = import; }

void trx113_set_saveio(SaveIoFn save_import, SaveIoFn save_export) {
  g_save_import = save_import;
  g_save_export = save_export;
}

int trx113_main(int argc, char** argv) {
  Win113Options o;
  const int usage = win113_parse_args(argc, argv, &o);
  // A result of 0 or more is an exit code and ends the program here; -1 means that the options are
  // complete.
  if (usage >= 0) return usage;
  return run(o);
}

ImportGameFilesFn win113_import_function() { return g_import; }
SaveIoFn win113_save_import_function() { return g_save_import; }
SaveIoFn win113_save_export_function() { return g_save_export; }

// Fills out from the command line and returns -1 to go on or 2 after printing the usage. Options
// other than --mute take the next word as their value. A malformed --size or --frames value is
// used up and ignored, so the setting keeps its default, while a malformed --key is an error.
int win113_parse_args(int argc, char** argv, Win113Options* out) {
  Win113Options& o = *out;
  const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "trx113";
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    bool taken = true;
    if (std::strcmp(word, "--mute") == 0) {
      o.mute = true;
      continue;
    }
    if (value == nullptr) {
      taken = false;
    } else if (std::strcmp(word, "--size") == 0) {
      int w = 0, h = 0;
      if (std::sscanf(value, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
        o.size_given = true;
        o.width = w;
        o.height = h;
      }
    } else if (std::strcmp(word, "--frames") == 0) {
      long long n = 0;
      if (whole_number(value, 0, INT32_MAX, &n)) o.frames = static_cast<int>(n);
    } else if (std::strcmp(word, "--shot") == 0) {
      // Shots beyond the limit are logged and dropped; the run still goes ahead.
      if (o.shots.size() >= kWin113Shots) {
        log_printf_113("--shot %s dropped: at most %d shots\n", value, static_cast<int>(kWin113Shots));
      } else {
        Win113Shot s{0, "shot.png"};
        int used = 0;
        if (std::sscanf(value, "%d%n", &s.frame, &used) == 1) {
          // used is the number of characters the frame number took. For 12:a.png it is 2, so the
          // file name starts at offset 3. Plain 12, or 12: with nothing after it, keeps shot.png.
          if (value[used] == ':' && value[used + 1] != '\0') s.file = value + used + 1;
          o.shots.push_back(s);
        }
      }
    } else if (std::strcmp(word, "--key") == 0) {
      Win113Key press{};
      int length = 0;
      // One option becomes two entries, so two free places are needed. For 10:up:5 the press is at
      // frame 10 and the release at 15; the INT32_MAX test keeps that sum from overflowing. %31
      // stops the name after 31 characters, and a longer one then fails to match the colon.
      if (std::sscanf(value, "%d:%31[^:]:%d", &press.frame, press.name, &length) != 3 || length < 1 ||
          press.frame > INT32_MAX - length || o.keys.size() + 2 > kWin113Keys) {
        std::fputs(kKeyUsage, stderr);
        return 2;
      }
      press.down = true;
      Win113Key release = press;
      release.frame = press.frame + length;
      release.down = false;
      o.keys.push_back(press);
      o.keys.push_back(release);
    } else if (word[0] == '-' && word[1] == '-' &&
               (script_input_option(word, value) || script_event_option(word, value))) {
    } else {
      taken = false;
    }
    if (taken) {
      ++i;
    } else if (word[0] == '-' && word[1] == '-') {
      // Never a path: an option this engine does not know, or one without its value.
      if (value == nullptr)
        std::fprintf(stderr, "%s: unknown option, or its value is missing\n", word);
      else
        std::fprintf(stderr, "unknown option %s\n", word);
      std::fprintf(stderr, kUsage, program);
      return 2;
    } else if (o.path_count < 3) {
      // Only the first three bare words are kept, in the order library, obb, raw folder; further
      // ones are ignored.
      o.paths[o.path_count++] = word;
    }
  }
  if (o.path_count < 3) {
    std::fprintf(stderr, kUsage, program);
    return 2;
  }
  return -1;
}

// ---- The menu's and the game's callbacks -----------------------------------------------------

void trx113_volume_apply() {
  // Without a device there is nothing to set; audio_start applies the volume itself when it opens
  // one.
  if (g.audio != 0) win113_audio_gain_set(static_cast<float>(g_settings.volume) / 100.0f);
}

void trx113_import_game_files() {
  if (g_import != nullptr) g_import(1);
}

// Version 1 is the one this engine reports to the menu as playing, so its own files are refused
// with -1.
int trx113_remove_version(int version) { return version == 1 ? -1 : datadir_remove_version(version); }

void trx113_error_box(const char* title, const char* text) {
  if (dialog_disabled() != 0) return;
  dialog_show_simple_message_box(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

void trx113_text_entry_open(const char* text, int length) {
  edittext_open(text, length);
  SDL_StartTextInput();
}

// ---- Input dispatch ----------------------------------------------------------------------------

void trx113_pad_button(int button, bool down) { input_route_pad_button(kRoute, button, down, false); }

void trx113_menu_stick_key(int action, int down, void*) { menu_pad_button(action, down != 0, now_ms_u()); }
void trx113_pad_button_set(int source, int action, int down) { input_pad_button_set(source, action, down); }
void trx113_stick_dpad_set(float x, float y) { input_stick_dpad_set(x, y); }
void trx113_padui_reset() { padui_reset(); }

int input_script_key_index(const char* name) { return input_script_action(name); }

// ---- Audio -------------------------------------------------------------------------------------

void win113_audio_gain_set(float gain) { g_gain.store(gain); }
void win113_audio_mixer_set(Win113MixFn mix) { g_mix.store(mix); }

// SDL's callback: it fills the stream in pieces of at most kWin113AudioPiece frames, mixing each
// and applying the gain before copying it out. The static buffer is shared by all calls, which
// holds while a single device does the pulling.
void trx113_audio_pull(void*, uint8_t* stream, int bytes) {
  if (stream == nullptr || bytes < 4) return;
  static int16_t piece[kWin113AudioPiece * 2];
  const Win113MixFn mix = g_mix.load() != nullptr ? g_mix.load() : sl_mix_113;
  const float gain = g_gain.load();
  const int frames = bytes / 4;
  for (int done = 0; done < frames;) {
    const int n = std::min(frames - done, kWin113AudioPiece);
    mix(piece, n);
    if (gain != 1.0f) {
      for (int k = 0; k < 2 * n; ++k) {
        const float v = std::round(static_cast<float>(piece[k]) * gain);
        // Clamped before the cast because a gain above 1 can leave the 16-bit range: 30000 * 1.2 =
        // 36000 is cut to 32767 instead of wrapping to a negative sample.
        piece[k] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
      }
    }
    std::memcpy(stream + static_cast<size_t>(done) * 4, piece, static_cast<size_t>(n) * 4);
    done += n;
  }
  // Clears the bytes that do not make a whole frame. Of 4099 bytes, 1024 frames fill 4096 and the
  // last 3 become silence; for a multiple of 4 the length is 0.
  std::memset(stream + static_cast<size_t>(frames) * 4, 0, static_cast<size_t>(bytes - frames * 4));
}

// ---- Screenshots -------------------------------------------------------------------------------

bool win113_screenshot_path(const char* data_folder, int frame, char* out, size_t size) {
  return input_screenshot_path(data_folder, "trx113", frame, out, size);
}

#if TRX_TEST_HOOKS
void win113_test_iteration_hook_set(void (*hook)(int, int)) { g_iteration_hook = hook; }
void win113_test_sleep_set(void (*sleep)(double)) { g_sleep_hook = sleep; }
void win113_test_pace_clock_set(double (*now_ms)()) { g_pace_clock = now_ms; }
#endif

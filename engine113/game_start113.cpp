/*
 * Starts the guest game and then drives it through six JNI entry points, on one guest context that
 * g keeps for the whole run. The start sets up clock, memory, folders, settings, library, hooks
 * and entry addresses, and ends with the game's first size and its init call. After that a frame
 * is guest_frame_113 followed by guest_frame_end_113, with touches, size changes, suspend and
 * resume as separate calls. A fixed clock, chosen from the environment at the start, makes tweak
 * time follow the frame counter and turns suspend and resume into no-ops.
 */
#include "engine113/game_start113.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine113/chip_hook113.h"
#include "engine113/enh_install113.h"
#include "engine113/game113.h"
#include "engine113/guest_memory.h"
#include "engine113/interp113.h"
#include "engine113/jit.h"
#include "engine113/jni113.h"
#include "engine113/loader113.h"
#include "engine113/log113.h"
#include "engine113/padui113.h"
#include "engine113/padui_hooks113.h"
#include "engine113/save_hook113.h"
#include "engine113/threads113.h"
#include "engine113/trace_hooks113.h"
#include "engine113/tweak_binding113.h"
#include "engine113/wide113.h"
#include "enhance/tweak_speed.h"
#include "enhance/tweak_state.h"
#include "host/save_checks.h"
#include "host/save_write.h"
#include "host/settings.h"
#include "render/gpu.h"
#include "render/layout.h"
#include "render/overlay.h"
#include "runtime/canvas_mode.h"
#include "runtime/fixed_clock.h"
#include "runtime/frame_count.h"
#include "runtime/host_layer.h"

namespace {

// Indexed by Entry, so both must keep the same order. "_1" is JNI's escape for an underscore
// within a name.
constexpr const char* kEntryNames[6] = {
    "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_sizeChange",
    "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_init",
    "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_render",
    "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_touch",
    "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_pause",
    "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_resume",
};
enum Entry { kSizeChange, kInit, kRender, kTouch, kPause, kResume };

struct GameState {
  GuestContext113* ctx = nullptr;
  uint32_t env = 0;
  uint32_t activity = 0;
  uint32_t entry[6] = {};
  bool fixed_clock = false;
  int width = 0;
  int height = 0;
  bool stats_read = false;
  bool stats = false;
  uint64_t stats_frames = 0;
};
GameState g;

// armeabi passes floats in core registers and stack words, so a float goes to the guest as its raw
// bits: 1.0f becomes 0x3F800000.
uint32_t bits_of(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Puts the JNI environment and the activity ahead of the entry's own arguments. The array leaves
// room for at most six more words, and the guest's result is dropped.
void call_entry(Entry e, std::initializer_list<uint32_t> more) {
  uint32_t args[8] = {g.env, g.activity};
  uint32_t n = 2;
  for (uint32_t v : more) args[n++] = v;
  guest_call_113(g.ctx, g.entry[e], n, args);
}

// For "a/b" this makes "a", then "a/b". It begins at index 1, so a leading slash never yields an
// empty name. Results are ignored because a level that exists already also fails; the start checks
// the files folder afterwards.
void make_folder(const std::string& path) {
  // Every level, as mkdir -p.
  for (size_t at = 1; at <= path.size(); ++at)
    if (at == path.size() || path[at] == '/') mkdir(path.substr(0, at).c_str(), 0755);
}

}  // namespace

// An empty TRX113_DATA counts as unset. The default is relative to the working directory.
const char* guest_data_folder_113() {
  const char* data = std::getenv("TRX113_DATA");
  return data != nullptr && *data != '\0' ? data : "trx-data";
}

double clock_ms_113() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// On the fixed clock 60 frames are one second: frame 90 gives 1,500,000,000 ns. Multiplying before
// dividing keeps the fraction of a second.
int64_t tweak_clock_ns_113() {
  if (g.fixed_clock) return static_cast<int64_t>(guest_frame_counter_113() * 1000000000ull / 60);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Answers 0 until guest memory exists and both words are filled, so callers must take 0 as "no
// game yet" and not as an address.
uint32_t guest_game_class_113() {
  if (guest_memory_base() == nullptr) return 0;
  const uint32_t app = guest_load_113<uint32_t>(kGame113AppObjectWord, "GameClass");
  if (app == 0) return 0;
  return guest_load_113<uint32_t>(app, "GameClass");
}

// When the game is not up this answers false and leaves *out untouched; the matching write is then
// dropped.
bool tweak_play_time_read_113(uint64_t* out) {
  const uint32_t gc = guest_game_class_113();
  if (gc == 0) return false;
  *out = guest_load_113<uint64_t>(gc + kGameClassPlayTime113, "play time");
  return true;
}

void tweak_play_time_write_113(uint64_t value) {
  const uint32_t gc = guest_game_class_113();
  if (gc != 0) guest_store_113<uint64_t>(gc + kGameClassPlayTime113, value, "play time");
}

void enh_widescreen_forward_113(float aspect) { enh_widescreen_set_113(aspect); }

namespace {
// What every settings apply hands to the 1.1.3 enhancements.
void settings_forward_113() {
  enh_turn_marker_set_113(g_settings.turn_marker);
  enh_widescreen_forward_113(settings_widescreen_aspect());
}
}  // namespace

GuestContext113* guest_main_context_113() { return g.ctx; }

uint64_t guest_call_main(uint32_t address, uint32_t count, const uint32_t* args) {
  return guest_call_113(g.ctx, address, count, args);
}

void settings_start_113() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* env = std::getenv("TRX_SETTINGS");
  const std::string path =
      env != nullptr && *env != '\0' ? std::string(env) : std::string(guest_data_folder_113()) + "/settings.ini";
  settings_load(path.c_str());
  // Registered before the first apply, so that the loaded values reach the enhancements too.
  settings_apply_forward_set(settings_forward_113);
  settings_apply();
  log_printf_113("settings: controller_ui %d (0 off, 1 auto, 2 on)\n", g_settings.controller_ui);
}

int guest_game_start_113(const char* library_path, const char* data_path, const char* raw_folder, int width,
                         int height) {
  // 1.
  jit_stub_trace_set(std::getenv("TRX113_TRACE") != nullptr);
  g.fixed_clock = std::getenv("TRX113_FIXED_CLOCK") != nullptr;
  if (g.fixed_clock) {
    lockstep_fixed_clock_set(true);
    libc_fixed_clock_enable();
  }
  tweak_binding_install_113();
  // 2.
  if (guest_memory_init() != 0) return 1;
  // 3.
  const std::string data = data_path;
  // "/sd/main.obb" splits into "/sd/" and "main.obb"; a bare name gets the folder "./". The folder
  // keeps its trailing separator.
  const size_t cut = data.find_last_of("/\\");
  const std::string data_folder = cut == std::string::npos ? std::string("./") : data.substr(0, cut + 1);
  const std::string data_name = cut == std::string::npos ? data : data.substr(cut + 1);
  // 4.
  const std::string save = guest_data_folder_113();
  make_folder(save);
  settings_start_113();
  const std::string files = save + "/files";
  make_folder(files);
  char message[2048];
  if (save_folder_check(files.c_str(), message, sizeof message) != 0)
    log_fatal_error("Tessera Realms",
                    "%s\n\nThe game keeps its saves there. Check that the folder exists and that you can write to it, "
                    "then start the game again.",
                    message);
  // 5., 6.
  g.ctx = guest_context_new_113(8u << 20);
  jni_env_init_113(files.c_str(), data_folder.c_str(), data_name.c_str(), raw_folder);
  // 7.
  const double load_start = clock_ms_113();
  if (guest_load_elf_113(library_path) != 0) return 1;
  // 8.
  script_install_trace_hooks();
  // The hooks go in after the load, when the library's code is in place, and before the init
  // array, so its initialisers already run with them.
  enh_install_chip_hook();
  enh_install_hooks();
  interp_install_hooks();
  save_install_load_hook();
  padui_install_slidepad_hooks();
  padui_install_hooks();
  // 9.
  guest_run_init_array_113(g.ctx);
  log_printf_113("load + init_array: %.1f ms\n", clock_ms_113() - load_start);
  // 10.
  g.env = jni_env_113();
  g.activity = java_activity_113();
  for (int i = 0; i < 6; ++i) {
    g.entry[i] = guest_library_symbol(kEntryNames[i]);
    if (g.entry[i] == 0) guest_fatal_113("symbol %s not found", kEntryNames[i]);
  }
  // 11.
  guest_size_change_113(width, height);
  const double init_start = clock_ms_113();
  // Called directly because call_entry drops the result, which the log line shows. The game has
  // its size by now.
  uint32_t args[2] = {g.env, g.activity};
  const uint64_t result = guest_call_113(g.ctx, g.entry[kInit], 2, args);
  log_printf_113("init() = %llu (%.1f ms)\n", static_cast<unsigned long long>(result), clock_ms_113() - init_start);
  return 0;
}

// The size is also kept in g, where guest_touch_113 takes it for mapping.
void guest_size_change_113(int width, int height) {
  g.width = width;
  g.height = height;
  padui_window_size_set_113(width, height);
  call_entry(kSizeChange, {static_cast<uint32_t>(width), static_cast<uint32_t>(height)});
}

// Skipped together with resume on the fixed clock, so the game never sees one without the other.
void guest_suspend_113() {
  if (g.fixed_clock) {
    log_printf_113("suspend skipped (fixed clock: the sound thread only runs at frame sync)\n");
    return;
  }
  call_entry(kPause, {});
  log_printf_113("suspend (sound paused)\n");
}

void guest_resume_113() {
  if (g.fixed_clock) return;
  call_entry(kResume, {});
  log_printf_113("resume (sound resumed)\n");
}

void guest_frame_113() {
  if (!g.stats_read) {
    const char* v = std::getenv("TRX_JNI_STATS");
    g.stats = v != nullptr && v[0] == '1';
    g.stats_read = true;
  }
  jni_frame_collect_113();
  // The count moves only while statistics are on, so a log comes every 3600 counted frames, a
  // minute at 60 per second.
  if (g.stats && ++g.stats_frames % 3600 == 0) jni_stats_log_113(static_cast<int>(g.stats_frames));
  tweak_battle_speed_apply();
  const int s = tweak_steps_per_frame();
  // One render covers up to two steps: s = 2 gives 1 run, 3 or 4 give 2, and 5 gives 3. Each run
  // repeats the whole sequence around the render call, so play time is marked and fixed once per
  // run.
  const int runs = s <= 2 ? 1 : (s + 1) / 2;
  for (int i = 0; i < runs; ++i) {
    enh_frame_113();
    tweak_play_time_mark();
    interp_restore_step_113();
    call_entry(kRender, {});
    interp_restore_113();
    tweak_play_time_fix();
    // Drops what the earlier runs drew, leaving the last run's picture as the frame.
    if (i + 1 < runs) gl_frame_discard();
  }
}

// Belongs after guest_frame_113, once per shown frame. The counter is copied after the clock has
// moved, so the renderer gets the new value.
void guest_frame_end_113() {
  if (g.fixed_clock) {
    lockstep_frame_tick();
  } else {
    lockstep_frame_advance();
  }
  // The shared renderer's pixel canvas ("pixel@N") counts game frames here.
  guest_frame_count = static_cast<int32_t>(guest_frame_counter_113());
}

// Converts a touch on the centred whole-multiple picture to the place the same point has on the
// picture scaled to fit. At 1920x1080, m is 2 and f is 2.8125: the pixel picture's corner (320,
// 156) becomes (60, 0), and the centre stays put. Outside pixel scaling the point is left alone.
void guest_touch_map_113(int width, int height, float* x, float* y) {
  if (width <= 0 || height <= 0) return;
  bool pixel = gl_scaling_is_pixel() != 0;
  if (!pixel) {
    const CanvasPixelMode mode = canvas_pixel_mode();
    pixel = mode.on && static_cast<int64_t>(padui_frame_count_113()) >= mode.start_frame;
  }
  if (!pixel) return;
  const int m = std::min(width / 640, height / 384);
  // At 1280x720 the height allows only m = 1, so the touch passes unchanged.
  if (m < 2) return;
  const float f = std::min(static_cast<float>(width) / 640.0f, static_cast<float>(height) / 384.0f);
  *x = (*x - static_cast<float>(width - 640 * m) / 2) * f / static_cast<float>(m) + (width - 640 * f) / 2;
  *y = (*y - static_cast<float>(height - 384 * m) / 2) * f / static_cast<float>(m) + (height - 384 * f) / 2;
}

void guest_touch_113(int action, float x, float y) {
  guest_touch_map_113(g.width, g.height, &x, &y);
  call_entry(kTouch, {static_cast<uint32_t>(action), 0, bits_of(x), bits_of(y)});
}

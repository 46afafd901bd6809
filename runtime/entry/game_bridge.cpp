#include "runtime/entry/game_bridge.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "enhance/frame_steps.h"
#include "enhance/padui_host.h"
#include "enhance/padui_overlay.h"
#include "enhance/padui_prompts.h"
#include "enhance/tweak_state.h"
#include "host/save_checks.h"
#include "host/save_write.h"
#include "render/layout.h"
#include "render/overlay.h"
#include "render/presentation.h"
#include "runtime/data_path.h"
#include "runtime/entry/interp_hooks.h"
#include "runtime/frame_count.h"
#include "runtime/guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/host_layer.h"
#include "runtime/image.h"
#include "runtime/jni.h"
#include "runtime/libc_time.h"
#include "runtime/loader.h"
#include "runtime/log.h"
#include "runtime/script_trace.h"

namespace {

GameBridge g_bridge{};
std::string g_save_file;
void (*g_rand_fixed)() = nullptr;

uint64_t call_entry(uint64_t entry, std::initializer_list<uint64_t> rest) {
  uint64_t args[8] = {g_bridge.env, g_bridge.activity};
  int n = 2;
  for (uint64_t v : rest) args[n++] = v;
  return guest_call(g_bridge.main_context, entry, n, args);
}

// An int argument as the game's code passes it: the w register, upper half zero.
uint64_t word(int v) { return static_cast<uint32_t>(v); }

// "--save": the file copied in 64 KiB pieces to <files>/save.bin through a
// temporary, so that a failed copy leaves the previous save.
void copy_save_file(const std::string& files) {
  const std::string destination = files + "/save.bin";
  FILE* in = std::fopen(g_save_file.c_str(), "rb");
  if (in == nullptr) guest_fatal("--save: cannot read %s", g_save_file.c_str());
  HostSafeWrite out;
  if (host_safe_write_open(&out, destination.c_str(), "wb") != 0) {
    std::fclose(in);
    guest_fatal("--save: cannot write %s", destination.c_str());
  }
  std::vector<char> block(65536);
  size_t total = 0, n;
  bool write_failed = false;
  while ((n = std::fread(block.data(), 1, block.size(), in)) > 0) {
    if (std::fwrite(block.data(), 1, n, out.file) != n) {
      write_failed = true;
      break;
    }
    total += n;
  }
  const bool read_failed = std::ferror(in) != 0;
  std::fclose(in);
  if (read_failed || write_failed) {
    host_safe_write_close(&out);
    host_remove_file(out.temporary.c_str());
    if (read_failed) guest_fatal("--save: cannot read %s", g_save_file.c_str());
    guest_fatal("--save: cannot write %s", destination.c_str());
  }
  if (host_safe_write_commit(&out) != 0) guest_fatal("--save: cannot write %s", destination.c_str());
  if (total != kSaveFileSize)
    log_printf("--save: %s is %zu bytes, not 260000: the game will wipe it\n", g_save_file.c_str(), total);
  log_printf("--save: %s from %s\n", destination.c_str(), g_save_file.c_str());
}

uint64_t find_entry(const char* name) {
  const uint64_t address = guest_symbol_lookup(name);
  if (address == 0) guest_fatal("symbol %s not found", name);
  return address;
}

}  // namespace

const GameBridge& guest_bridge() { return g_bridge; }

void guest_save_file_set(const char* path) { g_save_file = path != nullptr ? path : ""; }
void guest_rand_fixed_set(void (*enable)()) { g_rand_fixed = enable; }

int guest_game_start(const char* library, const char* data_file, const char* raw_folder) {
  // 1. The data path and its files and storage folders (one level each).
  const std::string data = guest_data_path();
  const std::string files = data + "/files", storage = data + "/storage";
  host_make_folder(data.c_str());
  host_make_folder(files.c_str());
  host_make_folder(storage.c_str());

  // 2. The save folder must be usable.
  char message[1500];
  if (save_folder_check(files.c_str(), message, sizeof message) != 0)
    log_fatal_error("Tessera Realms",
                    "%s\n\nThe game keeps its saves there. Check that the folder exists and that you can write to "
                    "it, then start the game again.",
                    message);

  // 3. A scripted run's save.
  if (!g_save_file.empty()) copy_save_file(files);

  // 4. The Java side's answers to the game's path questions.
  java_paths_set(files.c_str(), storage.c_str(), raw_folder);
  java_data_file_set(data_file);

  // 5. The library.
  if (guest_load_elf(library) != 0) return 1;

  // 6.-9. The JNI environment, the main guest thread and the initialisers.
  jni_env_build();
  guest_context_free(g_bridge.main_context);
  g_bridge.main_context = guest_context_new();
  guest_set_current_context(g_bridge.main_context);
  guest_run_init_array(g_bridge.main_context);
  log_printf("init_array done\n");
  g_bridge.env = jni_env();
  g_bridge.activity = guest_addr(jni_activity());

  // 10. The entry points.
  g_bridge.size_change = find_entry(kGameSizeChangeSymbol);
  g_bridge.init = find_entry(kGameInitSymbol);
  g_bridge.render = find_entry(kGameRenderSymbol);
  g_bridge.touch = find_entry(kGameTouchSymbol);

  // 11. TRX_HOOKS: the hook traces and the script sites (which a script tag
  // may have turned on already).
  const char* hooks = std::getenv("TRX_HOOKS");
  script_trace_configure(hooks);
  if (hooks != nullptr) guest_hook_switch_set(kHookSwitchScript, true);

  // 12.-13. Motion smoothing's sites, and the pad UI's taps.
  interp_hooks_enable();
  g_bridge.touch_callback = guest_touch_callback;
  padui_tap_set(guest_touch_callback);
  gl_layout_set_picture_shift(padui_picture_shift_y);
  padui_prompts_install();
  return 0;
}

void guest_size_change(int width, int height) {
  padui_window_size_set(width, height);
  call_entry(g_bridge.size_change, {word(width), word(height)});
}

uint64_t guest_init() {
  const char* fixed = std::getenv("TRX_RAND_FIXED");
  if (fixed != nullptr && fixed[0] == '1' && g_rand_fixed != nullptr) {
    g_rand_fixed();
    log_printf("rand-fixed: on (GameClass::Rand = fixed LCG)\n");
  }
  return call_entry(g_bridge.init, {});
}

void guest_frame() {
  if (libc_fixed_clock_on()) libc_fixed_clock_set_frame(static_cast<uint64_t>(guest_frame_count));
  tweak_battle_speed_apply();
  const int steps = tweak_steps_per_frame();
  const int runs = std::max(1, (steps + 1) / 2);
  for (int run = 1; run <= runs; ++run) {
    enh_frame();
    tweak_play_time_mark();
    padui_update();
    call_entry(g_bridge.render, {});
    interp_frame();
    tweak_play_time_fix();
    if (run < runs)
      gl_frame_discard();  // only the last run's drawing is shown
    else
      padui_draw_focus();
  }
  guest_frame_count += 1;
  jni_frame_cleanup();
  jni_stats_print(guest_frame_count);
}

uint64_t guest_touch(int action, int pointer, float x, float y) {
  int W = 0, H = 0;
  gpu_drawable_size(&W, &H);
  if (W > 0 && H > 0 && gl_layout_pixel_scaling()) {
    // A point of the picture shown at whole-number scale k, centred, to the
    // point of the picture the game assumes, fitted at scale s and centred.
    const int k = std::min(W / 640, H / 384);
    if (k >= 2) {
      const float s = std::min(static_cast<float>(W) / 640.0f, static_cast<float>(H) / 384.0f);
      const float kf = static_cast<float>(k);
      x = (x - static_cast<float>((W - 640 * k) / 2)) * s / kf + (static_cast<float>(W) - 640.0f * s) / 2.0f;
      y = (y - static_cast<float>((H - 384 * k) / 2)) * s / kf + (static_cast<float>(H) - 384.0f * s) / 2.0f;
    }
  }
  // v0 and v1 whole: the float in the low 4 bytes, the other 12 cleared.
  GuestContext* ctx = g_bridge.main_context;
  guest_set_float(ctx, 0, x);
  guest_set_float(ctx, 1, y);
  ctrlui_touch_stub();
  return call_entry(g_bridge.touch, {word(action), word(pointer)});
}

void guest_touch_callback(int action, float x, float y) { guest_touch(action, 0, x, y); }

void guest_suspend() {
  guest_call(g_bridge.main_context, guest_image_addr(kSoundCtrlSuspend), 0, nullptr);
  log_printf("suspend (sound paused)\n");
}

void guest_resume() {
  guest_call(g_bridge.main_context, guest_image_addr(kSoundCtrlResume), 0, nullptr);
  log_printf("resume (sound resumed)\n");
}

void guest_back_key() { java_back_key(); }

void guest_bridge_set_for_tests(const GameBridge& bridge) { g_bridge = bridge; }

void guest_bridge_reset_for_tests() {
  if (guest_current_context() == g_bridge.main_context) guest_set_current_context(nullptr);
  guest_context_free(g_bridge.main_context);
  g_bridge = GameBridge{};
  g_save_file.clear();
  g_rand_fixed = nullptr;
}

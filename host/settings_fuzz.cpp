// Feeds arbitrary bytes to the settings.ini reader as the file, checks that
// every setting lands in its range, and that writing the result and reading
// it back gives the same record and the same file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/settings.h"
#include "runtime/input_bindings.h"

namespace {

// Set once in LLVMFuzzerInitialize; each input then overwrites the same file.
std::string g_path;

// Aborts instead of returning an error, because libFuzzer counts an input as failing when the
// process dies. Unlike assert, it also works in a build with NDEBUG.
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "settings_fuzz: %s\n", what);
    std::abort();
  }
}

bool one_of(int v, std::initializer_list<int> allowed) {
  for (int a : allowed)
    if (v == a) return true;
  return false;
}

// The limits repeat those in the comments of struct Settings by hand, so a new choice or a wider
// range there has to be added here too, or valid files will abort the run.
void check_ranges(const Settings& s) {
  check(one_of(s.language, {-1, 0, 1, 2, 5, 6, 7, 8}), "language");
  check(s.window_mode >= 0 && s.window_mode <= 2, "window_mode");
  check(s.window_width >= 320 && s.window_width <= 16384, "window_width");
  check(s.window_height >= 180 && s.window_height <= 16384, "window_height");
  check(one_of(s.vsync, {0, 1}) && one_of(s.pause_unfocused, {0, 1}), "vsync/pause");
  check(s.volume >= 0 && s.volume <= 100, "volume");
  check(s.filter >= 0 && s.filter <= 2 && one_of(s.supersample, {1, 2}) && s.post >= 0 && s.post <= 2, "image");
  check(s.widescreen >= 0 && s.widescreen <= 3 && one_of(s.scaling, {0, 1}), "widescreen/scaling");
  check(s.fast_forward_speed >= 2 && s.fast_forward_speed <= 4, "fast_forward_speed");
  check(s.controller_ui >= 0 && s.controller_ui <= 2 && s.button_glyphs >= 0 && s.button_glyphs <= 4, "ctrlui");
  // The largest colour is 31 << 10 | 31 << 5 | 31 = 32767 = 0x7fff.
  check(s.window_color >= 0 && s.window_color <= 0x7fff, "window_color");
  check(s.upscale >= 0 && s.upscale <= 5 && one_of(s.motion_smoothing, {0, 1}), "upscale/smoothing");
  // For example 150 passes, while 125 is in range but fails on the step of 50.
  for (int r : {s.exp_rate, s.gil_rate, s.ap_rate}) check(r >= 50 && r <= 400 && r % 50 == 0, "rate");
  check(one_of(s.encounter_rate, {0, 25, 50, 100}), "encounter_rate");
  check(one_of(s.battle_speed, {100, 150, 200, 300, 400}), "battle_speed");
  check(one_of(s.invincible, {0, 1}) && s.difficulty >= 0 && s.difficulty <= 2, "invincible/difficulty");
  check(one_of(s.level_cap, {99, 150, 255}) && one_of(s.always_run, {0, 1}), "level_cap/always_run");
  check(s.field_zoom >= 0 && s.field_zoom <= 2 && s.turn_marker >= 0 && s.turn_marker <= 2, "zoom/marker");
  check(one_of(s.ff_mode, {0, 1}) && s.touch_controls >= 0 && s.touch_controls <= 2, "ff/touch");
  check(one_of(s.touch_size, {70, 85, 100, 115, 130, 150}) && one_of(s.low_latency, {0, 1}), "touch_size");
  // The dead zone is kept by the input code and not in Settings, so it is read through its getter.
  int dz = input_stick_deadzone_percent();
  check(dz >= 10 && dz <= 50 && dz % 5 == 0, "stick_deadzone");
}

// Key names of the form "K<scancode>" for scancodes 1..300.
const char* key_name(int code) {
  // One buffer for each code, so a returned name stays valid when another code is asked for. Eight
  // bytes hold the longest name, "K300", and its terminator.
  static char names[301][8];
  if (code <= 0 || code > 300) return nullptr;
  std::snprintf(names[code], sizeof names[code], "K%d", code);
  return names[code];
}
// The inverse of key_name: "K12" gives 12. Zero means no such key, as for "K", "K12x" and "K301".
int key_code(const char* name) {
  if (name[0] != 'K') return 0;
  char* end = nullptr;
  long v = std::strtol(name + 1, &end, 10);
  return (*end == '\0' && v > 0 && v <= 300) ? static_cast<int>(v) : 0;
}

// A file that can't be opened reads as an empty string.
std::string read_all(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// All that must survive a save and a load: the record, and also the bindings and the dead zone,
// which live outside it.
struct Snapshot {
  Settings settings;
  int bindings[kInputActionCount][3];
  int deadzone;
};
Snapshot snapshot() {
  // Every member is made of ints, so there is no padding to upset the memcmp of two snapshots.
  Snapshot s{};
  s.settings = g_settings;
  for (int a = 0; a < kInputActionCount; ++a) {
    s.bindings[a][0] = input_binding_button(a);
    s.bindings[a][1] = input_binding_key(a, 0);
    s.bindings[a][2] = input_binding_key(a, 1);
  }
  s.deadzone = input_stick_deadzone_percent();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The reader logs every odd line; keep that out of the fuzzer's output
  // (libFuzzer keeps its own reports and the sanitizers' on a copy of stderr).
  static std::vector<char*> args(*argv, *argv + *argc);
  // Mask 2 makes libFuzzer close stderr for the code under test. The string and the vector are
  // static because argv still points at them after this function returns.
  static char quiet[] = "-close_fd_mask=2";
  args.push_back(quiet);
  *argc = static_cast<int>(args.size());
  // The ending null that argv needs; it is added after argc was taken, so it isn't counted.
  args.push_back(nullptr);
  *argv = args.data();
  // On a memory file system the writer's forced writes cost nothing.
  const char* tmp = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
  // The process id keeps fuzzers running side by side from writing each other's file. An unset or
  // empty TMPDIR falls back to /tmp.
  g_path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/trx-settings-fuzz-" +
           std::to_string(getpid()) + ".ini";
  // Installed before the first input, so every load and save of the run turns keys into names and
  // back in the same way.
  input_key_name_callbacks_set(key_name, key_code);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(g_path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  // With these unset, the outcome depends on the input bytes and not on the environment the fuzzer
  // was started from.
  for (const char* v : {"TRX_WIDESCREEN", "TRX_SCALING", "TRX_FIELD_ZOOM", "TRX_CONTROLLER_UI", "TRX_LEVEL_CAP"})
    unsetenv(v);

  // Back to the defaults, so that no value of the previous input is left in the record.
  g_settings = Settings{};
  settings_load(g_path.c_str());
  check_ranges(g_settings);
  Snapshot first = snapshot();

  check(settings_save() == 0, "save");
  std::string written = read_all(g_path);
  // Reset again before the second load: a field the writer left out would come back as its default
  // and differ from the first snapshot.
  g_settings = Settings{};
  settings_load(g_path.c_str());
  Snapshot second = snapshot();
  check(std::memcmp(&first, &second, sizeof first) == 0, "round trip changed the settings");
  check(!settings_upgraded(), "a written file is upgraded again");
  check(settings_save() == 0, "second save");
  // Saving what was just loaded must give the same bytes, so repeated saves don't make the file
  // drift.
  check(read_all(g_path) == written, "second write differs");
  std::remove(g_path.c_str());
  return 0;
}

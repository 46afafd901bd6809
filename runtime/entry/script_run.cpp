#include "runtime/entry/script_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "enhance/padui_host.h"
#include "enhance/padui_scene.h"
#include "host/canvas.h"
#include "render/gpu.h"
#include "render/overlay.h"
#include "runtime/arith.h"
#include "runtime/entry/audio_output.h"
#include "runtime/entry/game_bridge.h"
#include "runtime/entry/script_internal.h"
#include "runtime/frame_count.h"
#include "runtime/game_object.h"
#include "runtime/guest.h"
#include "runtime/guest_args.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"
#include "runtime/input_state.h"
#include "runtime/jni.h"
#include "runtime/libc_time.h"
#include "runtime/log.h"
#include "runtime/padui_frame.h"
#include "runtime/script_trace.h"
#include "runtime/touch_queue.h"

namespace {

// ---- Game memory and functions the script reaches (library 1.2.0) ------------

struct Game {
  static constexpr uint64_t kField = 0x350d0;             // the FieldClass object inside GameClass
  static constexpr uint64_t kBattle = 0x44d80;            // the battle object inside GameClass
  static constexpr uint64_t kFighters = 0x44f28;          // 13 BTLACT records
  static constexpr uint64_t kScenario = 0x43534;          // i32
  static constexpr uint64_t kAutoChain = 0x4bbc0;         // -> [176] -> [8] -> byte 18: the battle's auto flag
  static constexpr uint64_t kFieldPokeTarget = 0x45cb58;  // image offset of a pointer variable
  static constexpr uint64_t kFieldSystemData = 64448;     // of the field: its system data, null until the boot loads it
};
constexpr int kFighterCount = 13;
constexpr uint64_t kFighterSize = 2112;
constexpr int32_t kBattleScene = 4;
constexpr int32_t kFieldPokeIndirect = 0x7fffffff;

constexpr uint64_t kSetNextMode = 0x3b1a84;
constexpr uint64_t kSetMenuNameInput = 0x3be0d0;
constexpr uint64_t kSetMapChange = 0x3afde4;
constexpr uint64_t kSetMapChangeLoad = 0x3b19d0;
constexpr uint64_t kSetFlag = 0x3cc284;
constexpr uint64_t kSetVariable = 0x3cc524;
constexpr uint64_t kInitDropData = 0x39c920;
constexpr uint64_t kInitAppearEnemy = 0x382418;
constexpr uint64_t kLoadFormation = 0x3aba3c;

constexpr uint64_t kDumpSize = 0x80000;  // 512 KiB from the GameClass instance

// ---- State ------------------------------------------------------------------------

struct Dump {
  int32_t frame;
  int tag;
  bool done;
  char file[512];
};

struct ReportedName {
  char name[kScriptTagNameMax + 1];
  int32_t count;
};

std::vector<ScriptEvent> g_events;
ScriptTag g_tags[kScriptMaxTags];
int g_tag_count = 0;
AutoTap g_autotaps[kScriptMaxAutoTaps];
int g_autotap_count = 0;
int g_current_tag = -1;
int g_keys_until = -1;
bool g_keys_dropped = false;
ReportedName g_names[kScriptMaxTags];
int g_name_count = 0;
int64_t g_last_absolute = INT64_MIN;  // the largest absolute event frame
Dump g_dumps[kScriptMaxDumps];
int g_dump_count = 0;
bool g_glyph_sheet = false;
int32_t g_overlay_squares = 0;
int g_loop = 0;  // the loop frame of the last script_step
// A map change asked for before the field's data was loaded: it runs once
// the data is there.
std::optional<ScriptEvent> g_waiting_map;
Canvas g_sheet;

// A command line the run cannot take: the message and the exit code.
[[noreturn]] __attribute__((format(printf, 2, 3))) void refuse(int exit_code, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  throw ScriptOptionError{exit_code, text};
}

// The option and value script_option is reading, for its usage errors.
const char* g_reading_option = "";
const char* g_reading_value = nullptr;

// A malformed value: the option, the value and the option's usage.
[[noreturn]] void usage(const char* text) {
  if (g_reading_value == nullptr) refuse(kExitUsage, "%s needs a value (usage: %s)", g_reading_option, text);
  refuse(kExitUsage, "%s: '%s' is malformed (usage: %s)", g_reading_option, g_reading_value, text);
}

// Whether the run can write a file at path (an existing file, or a new one in
// an existing folder); else why not.
bool can_write(const char* path, std::string* why) {
  struct stat st;
  if (stat(path, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      *why = "it is a folder";
      return false;
    }
    if (access(path, W_OK) == 0) return true;
    *why = std::strerror(errno);
    return false;
  }
  const char* slash = std::strrchr(path, '/');
  const std::string folder = slash == nullptr ? "." : slash == path ? "/" : std::string(path, slash);
  if (stat(folder.c_str(), &st) != 0) {
    *why = "no folder " + folder;
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *why = folder + " is not a folder";
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) == 0) return true;
  *why = folder + ": " + std::strerror(errno);
  return false;
}

// A frame offset from an option, within the 32-bit frames.
int32_t frame_or_usage(int64_t frame, const char* text) {
  if (frame < INT32_MIN || frame > INT32_MAX) usage(text);
  return static_cast<int32_t>(frame);
}

int find_tag(const char* name, size_t length) {
  for (int i = 0; i < g_tag_count; ++i)
    if (std::strlen(g_tags[i].name) == length && std::strncmp(g_tags[i].name, name, length) == 0) return i;
  return -1;
}

// The tag of a name, defined when new; the hooks report to the script from then on.
int define_tag(const char* name, size_t length) {
  int t = find_tag(name, length);
  if (t < 0) {
    if (g_tag_count == kScriptMaxTags) refuse(kExitUsage, "too many script tags (up to %d)", kScriptMaxTags);
    t = g_tag_count++;
    ScriptTag& tag = g_tags[t];
    tag = ScriptTag{};
    std::memcpy(tag.name, name, length);
    tag.name[length] = '\0';
  }
  script_trace_set_tag_reporter(script_tag_report);
  guest_hook_switch_set(kHookSwitchScript, true);
  return t;
}

ScriptEvent make_event(int32_t frame, int32_t type, int32_t value = 0) {
  ScriptEvent e{};
  e.frame = frame;
  e.type = type;
  e.value = value;
  e.tag = g_current_tag;
  return e;
}

void add_event(const ScriptEvent& e) {
  if (static_cast<int>(g_events.size()) >= kScriptMaxEvents) return;
  g_events.push_back(e);
  if (e.tag < 0) g_last_absolute = std::max<int64_t>(g_last_absolute, e.frame);
}

void set_text(ScriptEvent& e, const char* text) { std::snprintf(e.text, sizeof e.text, "%s", text); }

bool full() { return static_cast<int>(g_events.size()) >= kScriptMaxEvents; }

// A screenshot scheduled for a file the run must be able to write.
void add_shot(int n, const char* file, const char* option) {
  std::string why;
  if (!can_write(file, &why)) refuse(kExitFailure, "%s: cannot write %s (%s)", option, file, why.c_str());
  ScriptEvent e = make_event(n, kScriptShot);
  set_text(e, file);
  add_event(e);
}

// A whole decimal number within [min, max], nothing after it.
bool whole(const char* text, long long min, long long max, long long* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (*end != '\0' || v < min || v > max) return false;
  *out = v;
  return true;
}

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// ---- Options ------------------------------------------------------------------

// Every scripted-run option with its usage text and what it does.
constexpr ScriptOptionInfo kOptions[] = {
    {"--shot", true, "--shot N:file.png", "a screenshot"},
    {"--tap", true, "--tap N:x:y", "a touch pressed at N, released at N + 4 (drawable pixels)"},
    {"--drag", true, "--drag N:x0:y0:x1:y1:len[:hold]", "pressed, moved over len frames, released hold (4) later"},
    {"--key", true, "--key N:name:len (len >= 1)", "a key held len frames (up, a, f12, pad-N, ...: README)"},
    {"--back", true, "--back N", "the Android back key"},
    {"--goto", true, "--goto N:x:y", "walks the player to a field cell"},
    {"--field-mode", true, "--field-mode N:mode", "the field's next mode"},
    {"--name-entry", true, "--name-entry N:member", "the name entry of a party member"},
    {"--battle", true, "--battle N:formation", "a battle with a formation"},
    {"--map", true, "--map N:id[:x:y:dir[:scenario]]", "a map change"},
    {"--flag", true, "--flag/--var N:type:index:value", "sets an event flag or variable"},
    {"--var", true, "--flag/--var N:type:index:value", "sets an event flag or variable"},
    {"--fpoke", true, "--fpoke N:offset:size:value", "writes into the field object"},
    {"--bpoke", true, "--bpoke N:offset:size:value", "writes into the battle object"},
    {"--bpeek", true, "--bpeek N:offset", "logs a word of the battle object"},
    {"--btl-win", true, "--btl-win N[:mode]", "wins the battle"},
    {"--resize", true, "--resize N:WxH", "resizes the window"},
    {"--autotap", true, "--autotap N0:period:x:y:END (period >= 8; END = frame, or a tag to stop at)",
     "a tap every period frames"},
    {"--gcdump", true, "--gcdump N:file", "512 KiB of the game object after game frame N (up to 8)"},
    {"--force-back", true, "--force-back FRAME", "GameClass::Rand(256) answers 255 twice from a game frame on"},
    {"--force-rand", true, "--force-rand FRAME:MAXSEQ", "forced GameClass::Rand sequences from a game frame on"},
    {"--overlay-test", false, "--overlay-test count", "test squares over every frame"},
    {"--glyph-sheet", false, "--glyph-sheet N:file.png", "the button glyph sheet, shot at frame N"},
    {"--pad-style", false, "--pad-style xbox|playstation|nintendo|keyboard", "the controller look's button glyphs"},
    {"--save", false, "--save file", "the save copied into place at game start"},
    {"--keys-until", false, "--keys-until TAG", "key events older than the tag are dropped once it fires"},
    {"--wav", false, "--wav out.wav", "captures the mixed sound (48 kHz, 16-bit stereo)"},
};

const ScriptOptionInfo* find_option(const char* option) {
  for (const ScriptOptionInfo& o : kOptions)
    if (std::strcmp(o.name, option) == 0) return &o;
  return nullptr;
}

void touch_event(int64_t frame, int action, float x, float y, const char* text) {
  ScriptEvent e = make_event(frame_or_usage(frame, text), kScriptTouch, action);
  e.x = x;
  e.y = y;
  add_event(e);
}

void option_drag(const char* rest, const char* text) {
  int n = 0, len = 0, hold = 4;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const int got = std::sscanf(rest, "%d:%f:%f:%f:%f:%d:%d", &n, &x0, &y0, &x1, &y1, &len, &hold);
  if (got < 6 || len < 1 || (got == 7 && hold < 1)) usage(text);
  const int64_t release = int64_t{n} + len + hold;
  frame_or_usage(release, text);
  touch_event(n, kTouchPress, x0, y0, text);
  for (int i = 1; i <= len && !full(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(len);
    touch_event(int64_t{n} + i, kTouchMove, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, text);
  }
  touch_event(release, kTouchRelease, x1, y1, text);
}

void option_key(const char* rest, const char* text) {
  int n = 0, len = 0;
  char name[64] = "";
  if (std::sscanf(rest, "%d:%63[^:]:%d", &n, name, &len) != 3 || len < 1) usage(text);
  if (!script_key_known(name))
    refuse(kExitUsage, "--key: unknown key %s (up, down, left, right, a/confirm, b, x, l, r, start, back%s)", name,
           script_key_handler() != nullptr ? ", or the host's pad-* names" : "");
  const int32_t release = frame_or_usage(int64_t{n} + len, text);
  ScriptEvent down = make_event(n, kScriptKey, 1);
  set_text(down, name);
  add_event(down);
  ScriptEvent up = make_event(release, kScriptKey, 0);
  set_text(up, name);
  add_event(up);
}

void option_map(const char* rest, const char* text) {
  int n = 0, id = 0, x = 0, y = 0, dir = 0, scenario = -1;
  const int got = std::sscanf(rest, "%d:%i:%i:%i:%i:%i", &n, &id, &x, &y, &dir, &scenario);
  if (got < 2) usage(text);
  if (got < 6) scenario = -1;
  // The direction and the scenario + 1 are kept as bytes: refuse what a byte
  // cannot hold rather than schedule another value.
  if (dir < 0 || dir > 255 || (got == 6 && (scenario < 0 || scenario > 254))) usage(text);
  ScriptEvent e = make_event(n, kScriptMap, id);
  e.n1 = x;
  e.n2 = y;
  e.x = static_cast<float>(x);
  e.y = static_cast<float>(y);
  e.text[0] = static_cast<char>(dir);
  e.text[1] = static_cast<char>(scenario + 1);
  add_event(e);
}

void option_autotap(const char* rest, const char* text) {
  if (g_autotap_count == kScriptMaxAutoTaps) refuse(kExitUsage, "too many --autotap (up to %d)", kScriptMaxAutoTaps);
  int n0 = 0, period = 0;
  float x = 0, y = 0;
  char end[kScriptTagNameMax + 1] = "";
  if (std::sscanf(rest, "%d:%d:%f:%f:%31s", &n0, &period, &x, &y, end) != 5 || period < 8) usage(text);
  AutoTap a{};
  a.start = n0;
  a.period = period;
  a.start_tag = g_current_tag;
  a.end_tag = -1;
  a.x = x;
  a.y = y;
  if (is_letter(end[0])) {
    a.end_tag = define_tag(end, std::strlen(end));
    a.end = INT32_MAX;
  } else {
    long long e = 0;
    if (!whole(end, INT32_MIN, INT32_MAX, &e)) usage(text);
    a.end = static_cast<int32_t>(e);
  }
  g_autotaps[g_autotap_count++] = a;
}

// The options with a time: the value has passed through script_time_parse.
void timed_option(const char* option, const char* rest, const char* text) {
  auto is = [option](const char* name) { return std::strcmp(option, name) == 0; };
  int n = 0;
  if (is("--shot")) {
    char file[256];
    if (std::sscanf(rest, "%d:%255s", &n, file) != 2) usage(text);
    add_shot(n, file, option);
  } else if (is("--tap")) {
    float x = 0, y = 0;
    if (std::sscanf(rest, "%d:%f:%f", &n, &x, &y) != 3) usage(text);
    frame_or_usage(int64_t{n} + 4, text);
    touch_event(n, kTouchPress, x, y, text);
    touch_event(int64_t{n} + 4, kTouchRelease, x, y, text);
  } else if (is("--drag")) {
    option_drag(rest, text);
  } else if (is("--key")) {
    option_key(rest, text);
  } else if (is("--back")) {
    if (std::sscanf(rest, "%d", &n) != 1) usage(text);
    add_event(make_event(n, kScriptBack));
  } else if (is("--goto")) {
    float x = 0, y = 0;
    if (std::sscanf(rest, "%d:%f:%f", &n, &x, &y) != 3) usage(text);
    ScriptEvent e = make_event(n, kScriptGoto);
    e.x = x;
    e.y = y;
    add_event(e);
  } else if (is("--field-mode") || is("--name-entry") || is("--battle")) {
    int v = 0;
    if (std::sscanf(rest, "%d:%i", &n, &v) != 2) usage(text);
    add_event(make_event(n,
                         is("--field-mode")   ? kScriptFieldMode
                         : is("--name-entry") ? kScriptNameEntry
                                              : kScriptBattle,
                         v));
  } else if (is("--map")) {
    option_map(rest, text);
  } else if (is("--flag") || is("--var") || is("--fpoke") || is("--bpoke")) {
    int a = 0, b = 0, v = 0;
    if (std::sscanf(rest, "%d:%i:%i:%i", &n, &a, &b, &v) != 4) usage(text);
    const int32_t type = is("--fpoke") ? kScriptFieldPoke : is("--bpoke") ? kScriptBattlePoke : kScriptFlagOrVar;
    ScriptEvent e = make_event(n, type, v);
    e.n1 = a;
    e.n2 = b;
    e.text[0] = is("--var") ? 1 : 0;
    add_event(e);
  } else if (is("--bpeek")) {
    int offset = 0;
    if (std::sscanf(rest, "%d:%i", &n, &offset) != 2) usage(text);
    ScriptEvent e = make_event(n, kScriptBattlePoke);
    e.n1 = offset;
    e.n2 = 0;
    add_event(e);
  } else if (is("--btl-win")) {
    int mode = 0;
    if (std::sscanf(rest, "%d:%i", &n, &mode) < 1) usage(text);
    add_event(make_event(n, kScriptBattleWin, mode));
  } else if (is("--resize")) {
    int w = 0, h = 0;
    if (std::sscanf(rest, "%d:%dx%d", &n, &w, &h) != 3 || w < 16 || h < 16) usage(text);
    ScriptEvent e = make_event(n, kScriptResize);
    e.n1 = w;
    e.n2 = h;
    add_event(e);
  } else if (is("--autotap")) {
    option_autotap(rest, text);
  } else if (is("--gcdump")) {
    char file[512];
    if (std::sscanf(rest, "%d:%511s", &n, file) != 2) usage(text);
    if (g_dump_count == kScriptMaxDumps) refuse(kExitUsage, "too many --gcdump (up to %d)", kScriptMaxDumps);
    Dump& d = g_dumps[g_dump_count++];
    d = Dump{};
    d.frame = n;
    d.tag = g_current_tag;
    std::memcpy(d.file, file, sizeof d.file);
  } else if (is("--force-back")) {
    if (std::sscanf(rest, "%d", &n) != 1) usage(text);
    script_force_back_set(n, g_current_tag);
    libc_set_rand_hook(script_rand_override);
  } else if (is("--force-rand")) {
    int max_sequences = 0;
    if (std::sscanf(rest, "%d:%d", &n, &max_sequences) != 2) usage(text);
    script_force_rand_set(n, max_sequences, g_current_tag);
    libc_set_rand_hook(script_rand_override);
  }
}

// ---- Events ------------------------------------------------------------------------

uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

uint64_t game_call(GuestContext* ctx, uint64_t offset, std::initializer_list<uint64_t> args) {
  uint64_t a[8] = {};
  int n = 0;
  for (uint64_t v : args) a[n++] = v;
  return guest_call(ctx, guest_image_addr(offset), n, a);
}

void set_next_mode(GuestContext* ctx, uint64_t field, int32_t mode, int l) {
  log_printf("script: FieldClass::SetNextMode(%#x) at frame %d\n", static_cast<unsigned>(mode), l);
  game_call(ctx, kSetNextMode, {field, word(mode)});
}

void run_map(GuestContext* ctx, uint64_t game, uint64_t field, const ScriptEvent& e, int l) {
  if (guest_read<uint64_t>(field + Game::kFieldSystemData) == 0) {
    // The field would start without its system data: wait for the boot's load.
    if (!g_waiting_map) log_printf("script: map change of frame %d waits for the field's data\n", l);
    g_waiting_map = e;
    return;
  }
  g_waiting_map.reset();
  const int32_t dir = static_cast<uint8_t>(e.text[0]);
  const int32_t scenario_plus_one = static_cast<uint8_t>(e.text[1]);
  if (scenario_plus_one != 0) {
    const int32_t scenario = scenario_plus_one - 1;
    guest_write<int32_t>(game + Game::kScenario, scenario);
    log_printf("script: scenario %d, SetMapChangeLoad(map %d, %d, %d, dir %d) at frame %d\n", scenario, e.value, e.n1,
               e.n2, dir, l);
    game_call(ctx, kSetMapChangeLoad, {field, word(e.value), word(-1), word(e.n1), word(e.n2), word(dir)});
    return;
  }
  log_printf("script: SetMapChange(map %d, %d, %d, dir %d) at frame %d\n", e.value, e.n1, e.n2, dir, l);
  // The ninth argument, false, goes on the guest stack.
  ctx->sp -= 16;
  guest_write<uint64_t>(ctx->sp, 0);
  game_call(ctx, kSetMapChange, {field, 0, word(e.value), word(-1), word(e.n1), word(e.n2), word(dir), 0});
  ctx->sp += 16;
}

void run_field_poke(uint64_t field, const ScriptEvent& e, int l) {
  const int32_t offset = e.n1, size = e.n2;
  const uint64_t target = offset == kFieldPokeIndirect ? guest_read<uint64_t>(guest_image_addr(Game::kFieldPokeTarget))
                                                       : field + static_cast<uint64_t>(int64_t{offset});
  const uint64_t bytes = size == 1 ? 1 : 4;
  if (!guest_memory_readable(target, bytes)) {
    log_printf("script: fpoke at frame %d: field+%#x cannot be read, skipped\n", l, static_cast<unsigned>(offset));
    return;
  }
  if (size == 1)
    guest_write<uint8_t>(target, static_cast<uint8_t>(e.value));
  else
    guest_write<int32_t>(target, e.value);
  log_printf("script: field+%#x (%d) = %d at frame %d\n", static_cast<unsigned>(offset), size, e.value, l);
}

// The battle's auto flag, through the records the game object leads to; 0 when a link cannot be read.
uint64_t auto_flag_address(uint64_t game) {
  uint64_t p = game + Game::kAutoChain;
  for (uint64_t offset : {uint64_t{0}, uint64_t{176}, uint64_t{8}}) {
    if (!guest_memory_readable(p + offset, 8)) return 0;
    p = guest_read<uint64_t>(p + offset);
  }
  return guest_memory_readable(p + 18, 1) ? p + 18 : 0;
}

void run_battle_win(uint64_t game, const ScriptEvent& e, int l) {
  if (padui_game_scene() != kBattleScene) return;
  int changed = 0;
  for (int i = 0; i < kFighterCount; ++i) {
    const uint64_t f = game + Game::kFighters + kFighterSize * static_cast<uint64_t>(i);
    if (guest_read<uint8_t>(f) == 0 || guest_read<uint32_t>(f + 20) == 0) continue;
    if (e.value == 0)
      guest_write<uint8_t>(f + 180, guest_read<uint8_t>(f + 180) | 0x40);
    else
      guest_write<int32_t>(f + 48, 1);
    ++changed;
  }
  if (e.value != 0) {
    if (const uint64_t flag = auto_flag_address(game)) guest_write<uint8_t>(flag, 1);
  }
  log_printf("script: btl-win%s, %d enemy slots at frame %d\n", e.value != 0 ? " (HP 1 + Auto)" : " (status K.O.)",
             changed, l);
}

void run_battle_poke(uint64_t game, const ScriptEvent& e, int l) {
  if (padui_game_scene() != kBattleScene) {
    log_printf("script: bpoke at frame %d: not in a battle\n", l);
    return;
  }
  const int32_t offset = e.n1, size = e.n2;
  const uint64_t target = game + Game::kBattle + static_cast<uint64_t>(int64_t{offset});
  const uint64_t bytes = size == 0 ? 4 : size == 1 ? 1 : size == 2 ? 2 : 4;
  if (!guest_memory_readable(target, bytes)) {
    log_printf("script: bpoke at frame %d: battle+%#x cannot be read, skipped\n", l, static_cast<unsigned>(offset));
    return;
  }
  if (size == 0) {
    log_printf("script: battle+%#x = %#x at frame %d\n", static_cast<unsigned>(offset), guest_read<uint32_t>(target),
               l);
    return;
  }
  if (size == 1)
    guest_write<uint8_t>(target, static_cast<uint8_t>(e.value));
  else if (size == 2)
    guest_write<uint16_t>(target, static_cast<uint16_t>(e.value));
  else
    guest_write<int32_t>(target, e.value);
  log_printf("script: battle+%#x (%d) = %#x at frame %d\n", static_cast<unsigned>(offset), size,
             static_cast<unsigned>(e.value), l);
}

void run_key(const ScriptEvent& e, int l) {
  bool runs = g_keys_until < 0 || g_tags[g_keys_until].fired == 0;
  if (!runs && e.tag >= 0 && g_tags[e.tag].fired != 0 && g_tags[e.tag].fired >= g_tags[g_keys_until].fired) runs = true;
  if (runs) {
    log_printf("script: key %s %s at frame %d\n", e.text, e.value != 0 ? "down" : "up", l);
    script_key_press(e.text, e.value);
    return;
  }
  if (g_keys_dropped) return;
  g_keys_dropped = true;
  for (int action = 0; action < kPadActionCount; ++action) input_pad_button_set(2, action, 0);
  log_printf("script: --keys-until %s fired, older key events dropped, frame %d\n", g_tags[g_keys_until].name, l);
}

void run_event(const ScriptEvent& e, int l) {
  switch (e.type) {
    case kScriptShot:
      gpu_request_screenshot(e.text);
      return;
    case kScriptTouch:
      log_printf("script: touch(%d, 0, %.0f, %.0f) at frame %d\n", e.value, static_cast<double>(e.x),
                 static_cast<double>(e.y), l);
      padui_on_touch();
      if (guest_bridge().main_context != nullptr) guest_touch(e.value, 0, e.x, e.y);
      return;
    case kScriptBack:
      java_back_key();
      return;
    case kScriptKey:
      run_key(e, l);
      return;
    case kScriptGoto:
      script_goto_start(arm::f2i(e.x), arm::f2i(e.y), l);
      return;
    case kScriptResize:
      gpu_resize(e.n1, e.n2);
      if (guest_bridge().main_context != nullptr)
        guest_size_change(e.n1, e.n2);
      else
        padui_window_size_set(e.n1, e.n2);
      return;
    default:
      break;
  }

  // The game's own functions and memory: nothing while the game object does not exist.
  const uint64_t game = guest_game_object();
  GuestContext* ctx = guest_current_context();
  if (game == 0 || ctx == nullptr) return;
  const uint64_t field = game + Game::kField, battle = game + Game::kBattle;
  switch (e.type) {
    case kScriptFieldMode:
      set_next_mode(ctx, field, e.value, l);
      break;
    case kScriptNameEntry:
      game_call(ctx, kSetMenuNameInput, {field, 60, 20, word(e.value), 0});
      set_next_mode(ctx, field, 0x30003, l);
      break;
    case kScriptBattle:
      game_call(ctx, kInitDropData, {battle});
      game_call(ctx, kInitAppearEnemy, {battle});
      game_call(ctx, kLoadFormation, {battle, word(e.value)});
      log_printf("script: battle formation %d (FieldClass::SetNextMode(0x40000)) at frame %d\n", e.value, l);
      game_call(ctx, kSetNextMode, {field, 0x40000});
      break;
    case kScriptMap:
      run_map(ctx, game, field, e, l);
      break;
    case kScriptFlagOrVar: {
      const bool variable = e.text[0] == 1;
      log_printf("script: %s[%d][%d] = %d at frame %d\n", variable ? "var" : "flag", e.n1, e.n2, e.value, l);
      // SetFlag takes its value as a bool.
      game_call(ctx, variable ? kSetVariable : kSetFlag,
                {field, word(e.n1), word(e.n2), variable ? word(e.value) : (e.value != 0 ? 1u : 0u)});
      break;
    }
    case kScriptFieldPoke:
      run_field_poke(field, e, l);
      break;
    case kScriptBattleWin:
      run_battle_win(game, e, l);
      break;
    case kScriptBattlePoke:
      run_battle_poke(game, e, l);
      break;
    default:
      break;
  }
}

bool due(const ScriptEvent& e, int l) {
  if (e.tag < 0) return l == e.frame;
  const ScriptTag& t = g_tags[e.tag];
  return t.fired != 0 && int64_t{l} == int64_t{t.fired} + std::max(e.frame, 1) - 1;
}

void step_autotap(AutoTap& a, int l) {
  int64_t base = 0;
  if (a.start_tag >= 0) {
    if (g_tags[a.start_tag].fired == 0) return;
    base = int64_t{g_tags[a.start_tag].fired} - 1;
  }
  const int64_t since = int64_t{l} - base;
  const int64_t t = since - a.start;
  if (t < 0 || int64_t{a.end} + 4 < since) return;
  const int64_t phase = t % a.period;
  const bool end_fired = a.end_tag >= 0 && g_tags[a.end_tag].fired != 0;
  if (phase == 0 && !end_fired && since <= a.end) {
    padui_on_touch();
    if (guest_bridge().main_context != nullptr) guest_touch(kTouchPress, 0, a.x, a.y);
    a.pressed = true;
  } else if (phase == 4 && a.pressed) {
    if (guest_bridge().main_context != nullptr) guest_touch(kTouchRelease, 0, a.x, a.y);
    a.pressed = false;
  }
}

// ---- Overlays --------------------------------------------------------------------

bool dump_due(const Dump& d) {
  const int64_t frame = script_game_frame_of(d.frame, d.tag);
  return frame >= 0 && int64_t{guest_frame_count} == frame + 1;
}

// 512 KiB of the instance; pages that cannot be read are written as zeros.
bool write_dump(const char* file, uint64_t game) {
  FILE* f = std::fopen(file, "wb");
  if (f == nullptr) return false;
  static const uint8_t kZeros[4096] = {};
  bool ok = true;
  // The instance is smaller than the dump: the bytes after it are zeros, not
  // whatever the heap holds there.
  const uint64_t object_end = game + GameClassFields::kSize;
  for (uint64_t at = game; at < game + kDumpSize && ok;) {
    uint64_t next = std::min(game + kDumpSize, (at / sizeof kZeros + 1) * sizeof kZeros);
    if (at < object_end) next = std::min(next, object_end);
    const size_t n = static_cast<size_t>(next - at);
    const bool inside = at < object_end && guest_memory_readable(at, n);
    const void* from = inside ? reinterpret_cast<const void*>(at) : kZeros;
    ok = std::fwrite(from, 1, n, f) == n;
    at = next;
  }
  return std::fclose(f) == 0 && ok;
}

void draw_glyph_sheet() {
  canvas_resize(&g_sheet, 1280, 720, 0xff808080u);
  for (int i = 0; i < 8; ++i) {
    const bool odd = i % 2 == 1;
    const int y = 86 * i + 22 - (odd ? 6 : 0);
    const int size = odd ? 40 : 24, gap = odd ? 14 : 10;
    int x = 16;
    for (int j = 0; j < 15; ++j) x += canvas_draw_button_glyph(&g_sheet, x, y, size, i / 2, j) + gap;
  }
  gl_overlay_draw_image(g_sheet.pixels, g_sheet.width, g_sheet.height, 0, 0);
}

void draw_test_squares() {
  uint8_t square[40 * 40 * 4];
  for (int32_t i = 0; i < g_overlay_squares; ++i) {
    const uint8_t inside[4] = {static_cast<uint8_t>(40 * i + 30), static_cast<uint8_t>(255 - 30 * i),
                               static_cast<uint8_t>(128 + i), 255};
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        uint8_t* p = square + (y * 40 + x) * 4;
        const bool border = x == 0 || y == 0 || x == 39 || y == 39;
        for (int c = 0; c < 4; ++c) p[c] = border ? 255 : inside[c];
      }
    gl_overlay_draw_image(square, 40, 40, static_cast<int32_t>(std::min<int64_t>(60 * int64_t{i} + 20, INT32_MAX)), 20);
  }
}

}  // namespace

// ---- Interfaces ---------------------------------------------------------------------

const char* script_time_parse(const char* value) {
  g_current_tag = -1;
  if (!is_letter(value[0])) return value;
  const char* plus = std::strchr(value, '+');
  if (plus == nullptr || plus - value > kScriptTagNameMax)
    refuse(kExitUsage, "%s: script time %s: use N or tag+N", g_reading_option, value);
  g_current_tag = define_tag(value, static_cast<size_t>(plus - value));
  return plus + 1;
}

int script_current_tag() { return g_current_tag; }

bool script_option(const char* option, const char* value) {
  const ScriptOptionInfo* info = find_option(option);
  if (info == nullptr) return false;
  g_reading_option = option;
  g_reading_value = value;
  const char* text = info->usage;
  if (value == nullptr) usage(text);
  if (info->timed) {
    timed_option(option, script_time_parse(value), text);
    return true;
  }
  auto is = [option](const char* name) { return std::strcmp(option, name) == 0; };
  if (is("--overlay-test")) {
    long long n = 0;
    if (!whole(value, 0, INT32_MAX, &n)) usage(text);
    g_overlay_squares = static_cast<int32_t>(n);
    return true;
  }
  if (is("--glyph-sheet")) {
    int n = 0;
    char file[256];
    if (std::sscanf(value, "%d:%255s", &n, file) != 2) usage(text);
    g_current_tag = -1;
    add_shot(n, file, option);
    g_glyph_sheet = true;
    return true;
  }
  if (is("--pad-style")) {
    static const char* const kStyles[] = {"xbox", "playstation", "nintendo", "keyboard"};
    for (int i = 0; i < 4; ++i)
      if (std::strcmp(value, kStyles[i]) == 0) {
        ctrlui_pad_type_set(i);
        return true;
      }
    usage(text);
  }
  if (is("--save")) {
    guest_save_file_set(value);
    return true;
  }
  if (is("--keys-until")) {
    if (!is_letter(value[0]) || std::strchr(value, '+') != nullptr || std::strlen(value) > kScriptTagNameMax)
      usage(text);
    const std::string tagged = std::string(value) + "+0";
    script_time_parse(tagged.c_str());
    g_keys_until = g_current_tag;
    return true;
  }
  // --wav
  if (!wav_open(value)) refuse(kExitFailure, "--wav: cannot write %s (%s)", value, std::strerror(errno));
  return true;
}

std::span<const ScriptOptionInfo> script_options() { return kOptions; }

void script_step(int l) {
  g_loop = l;
  if (script_goto_active()) script_goto_step(l);
  for (int i = 0; i < g_autotap_count; ++i) step_autotap(g_autotaps[i], l);
  if (g_waiting_map) {
    const ScriptEvent e = *g_waiting_map;
    run_event(e, l);
  }
  for (const ScriptEvent& e : g_events)
    if (due(e, l)) run_event(e, l);
}

void script_overlays() {
  for (int i = 0; i < g_dump_count; ++i) {
    Dump& d = g_dumps[i];
    if (d.done || !dump_due(d)) continue;
    d.done = true;
    const uint64_t game = guest_game_object();
    const bool ok = game != 0 && write_dump(d.file, game);
    log_printf("--gcdump frame %d: GameClass %#llx -> %s\n", d.frame,
               static_cast<unsigned long long>(game != 0 ? game - guest_image_base() : 0), ok ? d.file : "FAILED");
  }
  if (g_glyph_sheet) draw_glyph_sheet();
  if (g_overlay_squares > 0) draw_test_squares();
}

int script_end_frame() {
  if (g_tag_count > 0 || (g_events.empty() && g_autotap_count == 0)) return -1;
  int64_t end = g_last_absolute;
  for (int i = 0; i < g_autotap_count; ++i)
    if (g_autotaps[i].start_tag < 0 && g_autotaps[i].end_tag < 0)
      end = std::max<int64_t>(end, int64_t{g_autotaps[i].end} + 4);
  return static_cast<int>(std::clamp<int64_t>(end, -1, INT32_MAX));
}

void script_tag_report(const char* name) {
  int32_t occurrence = 1;
  const size_t length = std::strlen(name);
  int known = -1;
  for (int i = 0; i < g_name_count; ++i)
    if (std::strcmp(g_names[i].name, name) == 0) known = i;
  if (known >= 0) {
    occurrence = ++g_names[known].count;
  } else if (g_name_count < kScriptMaxTags && length <= kScriptTagNameMax) {
    ReportedName& n = g_names[g_name_count++];
    std::memcpy(n.name, name, length + 1);
    n.count = 1;
  }
  char numbered[kScriptTagNameMax + 16];
  std::snprintf(numbered, sizeof numbered, "%s#%d", name, occurrence);
  for (int i = 0; i < g_tag_count; ++i) {
    ScriptTag& t = g_tags[i];
    if (t.fired != 0) continue;
    if (!((occurrence == 1 && std::strcmp(t.name, name) == 0) || std::strcmp(t.name, numbered) == 0)) continue;
    // In loop frames: events are timed against the loop frame, which also
    // counts menu frames.
    t.fired = g_loop + 1;
    t.fired_game = guest_frame_count + 1;
    log_printf("script: tag %s at frame %d\n", t.name, guest_frame_count);
  }
}

int64_t script_game_frame_of(int32_t frame, int tag) {
  if (tag < 0) return frame;
  if (tag >= g_tag_count || g_tags[tag].fired == 0) return -1;
  return int64_t{g_tags[tag].fired_game} + std::max(frame, 1) - 1;
}

int script_event_count() { return static_cast<int>(g_events.size()); }
const ScriptEvent* script_events() { return g_events.data(); }
int script_tag_count() { return g_tag_count; }
const ScriptTag* script_tags() { return g_tags; }
int script_autotap_count() { return g_autotap_count; }
const AutoTap* script_autotaps() { return g_autotaps; }
int script_keys_until_tag() { return g_keys_until; }

void script_run_reset_for_tests() {
  g_events.clear();
  g_events.shrink_to_fit();
  g_tag_count = 0;
  g_autotap_count = 0;
  g_current_tag = -1;
  g_keys_until = -1;
  g_keys_dropped = false;
  g_name_count = 0;
  g_last_absolute = INT64_MIN;
  g_dump_count = 0;
  g_glyph_sheet = false;
  g_overlay_squares = 0;
  g_loop = 0;
  g_waiting_map.reset();
  canvas_free(&g_sheet);
  script_trace_set_tag_reporter(nullptr);
  script_input_reset_for_tests();
}

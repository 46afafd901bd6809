/*
 * Keeps the player's settings in g_settings and moves them to and from a text file of key=value
 * lines. Loading goes from settings_load through handle_line to apply_key, which limits or
 * replaces values that are out of range; then come one-time upgrades by settings_version and last
 * the environment overrides. Saving writes the values with explanatory comments, followed by the
 * control bindings, through a temporary that replaces the file. The word tables tie both
 * directions together: a setting is stored as an index into its table, so reader and writer must
 * agree on the order.
 */
#include "host/settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/host_layer.h"
#include "runtime/input_bindings.h"
#include "runtime/log.h"

// The one shared copy: loading, overrides, saving and the option getters below all work on it
// directly, without a lock.
Settings g_settings;

// The three language tables are parallel, so an entry must be added at the same index in each.
// Index 4, for example, is zh-Hans with code 6; the codes skip 3 and 4, so a code can't serve as
// an index.
const char* const kSettingsLanguageWords[7] = {"ja", "en", "fr", "es", "zh-Hans", "zh-Hant", "ko"};
const int kSettingsLanguageCodes[7] = {0, 1, 2, 5, 6, 7, 8};
const char* const kSettingsLanguageNames[7] = {"日本語",   "English",  "Français", "Español",
                                               "简体中文", "繁體中文", "한국어"};
// A word's position is the number kept in g_settings, and code elsewhere in this file tests such
// numbers directly (widescreen 3, scaling 1). Reordering a table changes what those tests mean.
const char* const kSettingsWindowModeWords[3] = {"windowed", "borderless", "exclusive"};
const char* const kSettingsFilterWords[3] = {"original", "sharp", "nearest"};
const char* const kSettingsPostWords[3] = {"off", "crt", "sharp"};
const char* const kSettingsWidescreenWords[4] = {"off", "16:9", "21:9", "fit"};
const char* const kSettingsScalingWords[2] = {"fit", "pixel"};
const char* const kSettingsFieldZoomWords[3] = {"off", "1.25", "1.5"};
const char* const kSettingsUpscaleWords[6] = {"off", "scale2x", "scale3x", "xbr4x", "xbrz3x", "xbrz4x"};
const char* const kSettingsThreeWayWords[3] = {"off", "auto", "on"};
const char* const kSettingsOnOffWords[2] = {"off", "on"};
const char* const kSettingsDifficultyWords[3] = {"easy", "normal", "hard"};
const char* const kSettingsGlyphWords[5] = {"auto", "xbox", "playstation", "nintendo", "keyboard"};

namespace {

// Counted in bytes, so a line with non-ASCII text reaches the limit with fewer visible characters.
constexpr size_t kLineMax = 255;

// Set by settings_set_path, which settings_load calls too, and used by settings_save as its
// target.
std::string g_path;
// True when the last load changed a value because of the file's version. The change is in memory
// only until settings_save writes it.
bool g_upgraded = false;

#if TRX_TEST_HOOKS
SettingsWriteHook g_write_hook = nullptr;
void write_step(SettingsWriteStep step) {
  if (g_write_hook != nullptr) g_write_hook(step);
}
#else
// Builds without test hooks still name the steps in settings_save and safe_write_step, so the
// names must exist here while the calls do nothing.
enum class SettingsWriteStep : int { kOpened = 1, kBodyWritten, kAllWritten, kFlushed, kSynced, kClosed, kReplaced };
inline void write_step(SettingsWriteStep) {}
#endif

// The safe write's own steps, as the writer's steps.
void safe_write_step(HostSafeWriteStep done) {
  switch (done) {
    case HostSafeWriteStep::kOpened:
      write_step(SettingsWriteStep::kOpened);
      break;
    case HostSafeWriteStep::kFlushed:
      write_step(SettingsWriteStep::kFlushed);
      break;
    case HostSafeWriteStep::kSynced:
      write_step(SettingsWriteStep::kSynced);
      break;
    case HostSafeWriteStep::kClosed:
      write_step(SettingsWriteStep::kClosed);
      break;
    case HostSafeWriteStep::kReplaced:
      write_step(SettingsWriteStep::kReplaced);
      break;
    default:
      break;
  }
}

template <size_t N>
const char* word_of(const char* const (&words)[N], int index) {
  // The sign is tested before the cast, since a negative index would become a huge unsigned one.
  // The table length comes from the array type, so this works on arrays but not on bare pointers.
  return index >= 0 && static_cast<size_t>(index) < N ? words[index] : "?";
}

// Handles ASCII letters alone and ignores the locale, so keywords compare the same on every
// system.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Text made up of blanks gives an empty string, because both ends meet. Carriage returns are not
// blanks here; handle_line cuts them off earlier.
std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A whole decimal integer (optional sign, digits); values beyond the range
// of long long are saturated. False for anything else.
bool parse_whole_int(const std::string& v, long long* out) {
  // The digits are checked before the conversion because strtoll would accept "12abc" as 12. "-5"
  // passes with the digit check starting at index 1, while a lone "+" fails.
  if (v.empty()) return false;
  const char* s = v.c_str();
  size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (s[i] == '\0') return false;
  for (size_t k = i; s[k] != '\0'; ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  errno = 0;
  *out = std::strtoll(s, nullptr, 10);
  return true;
}

// Compares in long long and narrows last, so a saturated huge number becomes the limit instead of
// wrapping: 150 within 0 to 100 gives 100. lo must not exceed hi.
int clamp_ll(long long v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : static_cast<int>(v)); }

// Where a message points: the file and its line number, counted from 1. The path is borrowed and
// must outlive the load.
struct LineContext {
  const char* path;
  int line;
};

// A numeric field: a value that is no whole number keeps the field as it is.
bool read_number(const LineContext& at, const std::string& key, const std::string& value, int32_t* field,
                 long long* out) {
  // On success the number goes to out and the caller applies its own limits before storing it. The
  // field is read here just for the message.
  if (parse_whole_int(value, out)) return true;
  log_printf("settings: %s: line %d: %s=\"%s\" is not a whole number; %s stays %d\n", at.path, at.line, key.c_str(),
             value.c_str(), key.c_str(), *field);
  return false;
}

// The leading decimal number of a value ("1.5x" reads 1.5); false when there
// is none or it is not finite.
bool leading_double(const char* value, double* out) {
  char* end = nullptr;
  const char* s = value;
  while (is_blank(*s)) ++s;
  // Only plain decimal forms: no hexadecimal, infinity or NaN spellings.
  const char* p = s;
  if (*p == '+' || *p == '-') ++p;
  // Requires a digit, or a point followed by a digit, before strtod sees the text, because strtod
  // would also accept "inf" and "nan".
  if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9'))) return false;
  // strtod would read "0x10" as 16. It counts as 0 here, which both callers then treat as a value
  // outside their range and replace with 100.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    *out = 0.0;
    return true;
  }
  double d = std::strtod(s, &end);
  // A form such as "1e999" passes the digit check but overflows to infinity, which must not reach
  // the integer conversions of the callers.
  if (end == s || !std::isfinite(d)) return false;
  *out = d;
  return true;
}

// Packs three numbers into 15 bits, five for each: "7,10,25" gives 7 * 1024 + 10 * 32 + 25 = 7513.
// Parts outside 0 to 31 are limited, and the field is stored only after all three parts have been
// read, so a bad value leaves it unchanged.
bool read_window_color(const std::string& value, int32_t* field) {
  int parts[3];
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    size_t comma = value.find(',', pos);
    // The first two parts must be followed by a comma and the third must not. "7,10" fails at the
    // second part and "1,2,3,4" at the third.
    if ((i < 2) != (comma != std::string::npos)) return false;
    std::string piece = trim(value.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    long long n;
    if (!parse_whole_int(piece, &n)) return false;
    parts[i] = clamp_ll(n, 0, 31);
    pos = comma == std::string::npos ? value.size() : comma + 1;
  }
  *field = (parts[0] << 10) | (parts[1] << 5) | parts[2];
  return true;
}

// Stores one setting. Unusable values are handled in one of three ways: numeric fields keep what
// they had, word fields mostly take the default index given here, and fields with a few fixed
// numbers fall back to the original game's value.
void apply_key(const LineContext& at, const std::string& key, const std::string& value, int* version) {
  Settings& s = g_settings;
  const char* v = value.c_str();
  long long n = 0;
  // Fields read through this helper can hold nothing but a valid index into their table, because
  // an unknown word is logged and replaced by the default index.
  auto choice = [&](const char* const* words, int count, int def) {
    return settings_parse_choice(v, words, count, def);
  };
  // Only remembered here: settings_load acts on it after the last line, so the key may stand
  // anywhere in the file. Text without a number gives 0 and counts as the oldest version.
  if (key == "settings_version") {
    *version = clamp_ll(std::strtoll(v, nullptr, 10), INT_MIN, INT_MAX);
    return;
  }
  // The control bindings get the first look at a key. A key they accept never reaches the names
  // below, so a new setting must not share a name with one of theirs.
  if (input_controls_read(key.c_str(), v)) return;
  if (key == "language") {
    // Starting at -1 means that "auto", which is not in the table, and unknown words both select
    // the system's language without a message.
    s.language = -1;
    for (int i = 0; i < 7; ++i)
      if (settings_value_is(v, kSettingsLanguageWords[i]) == 0) s.language = kSettingsLanguageCodes[i];
  } else if (key == "window_mode") {
    // An unknown word matches nothing and leaves the current mode in place, unlike the settings
    // read through choice.
    for (int i = 0; i < 3; ++i)
      if (settings_value_is(v, kSettingsWindowModeWords[i]) == 0) s.window_mode = i;
  } else if (key == "window_width") {
    if (read_number(at, key, value, &s.window_width, &n))
      s.window_width = n > 16384 ? 16384 : (n < 321 ? 320 : static_cast<int>(n));
  } else if (key == "window_height") {
    if (read_number(at, key, value, &s.window_height, &n))
      s.window_height = n > 16384 ? 16384 : (n < 181 ? 180 : static_cast<int>(n));
  } else if (key == "vsync") {
    if (read_number(at, key, value, &s.vsync, &n)) s.vsync = n != 0;
  } else if (key == "pause_unfocused") {
    if (read_number(at, key, value, &s.pause_unfocused, &n)) s.pause_unfocused = n != 0;
  } else if (key == "volume") {
    if (read_number(at, key, value, &s.volume, &n)) s.volume = clamp_ll(n, 0, 100);
  } else if (key == "filter") {
    s.filter = choice(kSettingsFilterWords, 3, 0);
  } else if (key == "supersample") {
    // Numbers of 2 and above all mean 2, the largest factor; "4" gives 2 and "off" gives 1.
    s.supersample = (std::strtol(v, nullptr, 10) >= 2 || settings_value_is(v, "2x") == 0) ? 2 : 1;
  } else if (key == "post") {
    s.post = choice(kSettingsPostWords, 3, 0);
  } else if (key == "widescreen") {
    s.widescreen = choice(kSettingsWidescreenWords, 4, 3);
  } else if (key == "scaling") {
    s.scaling = choice(kSettingsScalingWords, 2, 0);
  } else if (key == "fast_forward_speed") {
    if (read_number(at, key, value, &s.fast_forward_speed, &n))
      s.fast_forward_speed = n > 4 ? 4 : (n < 3 ? 2 : static_cast<int>(n));
  } else if (key == "motion_smoothing") {
    s.motion_smoothing = choice(kSettingsOnOffWords, 2, 0);
  } else if (key == "controller_ui") {
    s.controller_ui = choice(kSettingsThreeWayWords, 3, 0);
  } else if (key == "button_glyphs") {
    s.button_glyphs = choice(kSettingsGlyphWords, 5, 0);
  } else if (key == "window_color") {
    if (!read_window_color(value, &s.window_color))
      log_printf("settings: %s: line %d: window_color \"%s\" is not three numbers R,G,B; kept\n", at.path, at.line, v);
  } else if (key == "upscale") {
    s.upscale = choice(kSettingsUpscaleWords, 6, 0);
  } else if (key == "exp_rate") {
    s.exp_rate = settings_parse_rate(v);
  } else if (key == "gil_rate") {
    s.gil_rate = settings_parse_rate(v);
  } else if (key == "ap_rate" || key == "jp_rate") {
    // Two names are accepted for this one field. write_body writes ap_rate, so the next save
    // replaces the other name.
    s.ap_rate = settings_parse_rate(v);
  } else if (key == "battle_speed") {
    // The general parser can also return 50, 250 and 350, which are not battle speeds, so they
    // become 100. "2.5x" therefore gives normal speed.
    int r = settings_parse_rate(v);
    s.battle_speed = (r == 150 || r == 200 || r == 300 || r == 400) ? r : 100;
  } else if (key == "invincible") {
    s.invincible = choice(kSettingsOnOffWords, 2, 0);
  } else if (key == "encounter_rate") {
    double d;
    // "off" is the one way to get 0, as a plain "0" falls through to 100. settings_format_rate
    // writes 0 as "Off", and the comparison ignores case, so the value survives a save and a load.
    if (settings_value_is(v, "off") == 0) {
      s.encounter_rate = 0;
    } else if (leading_double(v, &d) && d > 0.0 && d < 10.0) {
      // The bound of 10 checked above keeps this conversion within int. Rounding puts "0.25" at
      // exactly 25, and rates other than 25 and 50 become 100.
      int r = static_cast<int>(std::floor(d * 100.0 + 0.5));
      s.encounter_rate = (r == 25 || r == 50) ? r : 100;
    } else {
      s.encounter_rate = 100;
    }
  } else if (key == "difficulty") {
    s.difficulty = choice(kSettingsDifficultyWords, 3, 1);
  } else if (key == "level_cap") {
    if (read_number(at, key, value, &s.level_cap, &n)) s.level_cap = (n == 150 || n == 255) ? static_cast<int>(n) : 99;
  } else if (key == "always_run") {
    s.always_run = choice(kSettingsOnOffWords, 2, 0);
  } else if (key == "field_zoom") {
    s.field_zoom = choice(kSettingsFieldZoomWords, 3, 0);
  } else if (key == "turn_marker") {
    // 0 is side, 1 above and 2 auto. Words other than the first two give 2 without a message.
    s.turn_marker = settings_value_is(v, "above") == 0 ? 1 : (settings_value_is(v, "side") == 0 ? 0 : 2);
  } else if (key == "ff_mode") {
    s.ff_mode = settings_value_is(v, "toggle") == 0 ? 1 : 0;
  } else if (key == "touch_controls") {
    s.touch_controls = choice(kSettingsThreeWayWords, 3, 1);
  } else if (key == "touch_size") {
    if (read_number(at, key, value, &s.touch_size, &n))
      s.touch_size = (n == 70 || n == 85 || n == 115 || n == 130 || n == 150) ? static_cast<int>(n) : 100;
  } else if (key == "low_latency") {
    s.low_latency = choice(kSettingsOnOffWords, 2, 1);
  } else {
    log_printf("settings: %s: line %d: unknown key \"%s\", ignored\n", at.path, at.line, key.c_str());
  }
}

// Takes the line by value because it shortens it. Lines without "=" are reported by number or, if
// blank, skipped.
void handle_line(const LineContext& at, std::string line, int* version) {
  // Comments are cut before "=" is looked for, so one may contain that sign. "volume=80 # loud"
  // leaves "80" after trimming, and a Windows line ending disappears the same way. A value can't
  // contain "#" or ";".
  size_t cut = line.find_first_of("\r\n#;");
  if (cut != std::string::npos) line.resize(cut);
  size_t eq = line.find('=');
  if (eq == std::string::npos) {
    std::string t = trim(line);
    if (t.empty()) return;
    if (t.front() == '[' && t.back() == ']')
      log_printf("settings: %s: line %d: section %s ignored (the file has no sections)\n", at.path, at.line,
                 host_valid_utf8(t.data(), t.size()) ? t.c_str() : "[?]");
    else
      log_printf("settings: %s: line %d has no \"=\", ignored\n", at.path, at.line);
    return;
  }
  // Checked before apply_key, which copies keys and values into log messages.
  if (!host_valid_utf8(line.data(), line.size())) {
    log_printf("settings: %s: line %d is not valid UTF-8, ignored\n", at.path, at.line);
    return;
  }
  // The split is at the first "=", so further ones belong to the value.
  std::string key = trim(line.substr(0, eq));
  std::string value = trim(line.substr(eq + 1));
  apply_key(at, key, value, version);
}

// Called once the upgrades and overrides are done, so the log shows the values really in force and
// not those in the file.
void log_summary(const char* path) {
  const Settings& s = g_settings;
  log_printf(
      "settings: %s: language %d, window %s %dx%d, vsync %d, volume %d, pause_unfocused %d, filter %s, "
      "supersample %d, post %s, widescreen %s, scaling %s, fast_forward_speed %d, motion_smoothing %s, "
      "controller_ui %s, button_glyphs %s, upscale %s, rates exp %d%% gil %d%% ap %d%%, encounter %d%%, "
      "battle_speed %d%%, invincible %s\n",
      path, s.language, word_of(kSettingsWindowModeWords, s.window_mode), s.window_width, s.window_height, s.vsync,
      s.volume, s.pause_unfocused, word_of(kSettingsFilterWords, s.filter), s.supersample,
      word_of(kSettingsPostWords, s.post), word_of(kSettingsWidescreenWords, s.widescreen),
      word_of(kSettingsScalingWords, s.scaling), s.fast_forward_speed, word_of(kSettingsOnOffWords, s.motion_smoothing),
      word_of(kSettingsThreeWayWords, s.controller_ui), word_of(kSettingsGlyphWords, s.button_glyphs),
      word_of(kSettingsUpscaleWords, s.upscale), s.exp_rate, s.gil_rate, s.ap_rate, s.encounter_rate, s.battle_speed,
      word_of(kSettingsOnOffWords, s.invincible));
  log_printf("settings: level_cap %d\n", s.level_cap);
  log_printf("settings: difficulty %s, always_run %s, field_zoom %s, low_latency %s\n",
             word_of(kSettingsDifficultyWords, s.difficulty), word_of(kSettingsOnOffWords, s.always_run),
             word_of(kSettingsFieldZoomWords, s.field_zoom), word_of(kSettingsOnOffWords, s.low_latency));
}

// The reverse of the language lookup in apply_key: -1 matches no code and becomes "auto", which is
// read back as -1.
const char* language_word(int code) {
  for (int i = 0; i < 7; ++i)
    if (kSettingsLanguageCodes[i] == code) return kSettingsLanguageWords[i];
  return "auto";
}

// Writes the current values in forms that apply_key accepts. A new setting needs a line here and a
// branch there; without the line it would be lost at the next save, since the whole file is
// written anew.
void write_body(FILE* f) {
  const Settings& s = g_settings;
  char rate[5][24];
  // The texts are made up front, one buffer for each rate, since several of them are needed before
  // the function ends.
  settings_format_rate(s.exp_rate, rate[0], sizeof rate[0]);
  settings_format_rate(s.gil_rate, rate[1], sizeof rate[1]);
  settings_format_rate(s.ap_rate, rate[2], sizeof rate[2]);
  settings_format_rate(s.encounter_rate, rate[3], sizeof rate[3]);
  settings_format_rate(s.battle_speed, rate[4], sizeof rate[4]);
  std::fprintf(f, "# Tessera Realms (recomp) settings. F1 or the gamepad's Back button opens them in the game.\n");
  // Must be above the versions tested in settings_load. A lower number would repeat the one-time
  // upgrades and undo a player's later choice of "side" or "off".
  std::fprintf(f, "settings_version=3\n");
  std::fprintf(f, "# language: auto (the system's), ja, en, fr, es, zh-Hans, zh-Hant, ko. Read at start-up only.\n");
  std::fprintf(f, "language=%s\n", language_word(s.language));
  std::fprintf(f, "# window_mode: windowed, borderless (fullscreen window), exclusive (fullscreen display mode)\n");
  std::fprintf(f, "window_mode=%s\n", word_of(kSettingsWindowModeWords, s.window_mode));
  std::fprintf(f, "window_width=%d\n", s.window_width);
  std::fprintf(f, "window_height=%d\n", s.window_height);
  std::fprintf(f, "vsync=%d\n", s.vsync);
  std::fprintf(f, "# master volume 0..100 (music and sound effect levels are in the game's own Config menu)\n");
  std::fprintf(f, "volume=%d\n", s.volume);
  std::fprintf(f, "pause_unfocused=%d\n", s.pause_unfocused);
  std::fprintf(
      f, "# filter: original (the game's own smoothing), sharp (sharp-bilinear: crisp pixels, even sizes), nearest\n");
  std::fprintf(f, "filter=%s\n", word_of(kSettingsFilterWords, s.filter));
  std::fprintf(f, "# supersample: 1 (off) or 2 (draw at twice the size and average down: smoother edges)\n");
  std::fprintf(f, "supersample=%d\n", s.supersample);
  std::fprintf(
      f, "# post: off, crt (CRT-lite scanlines), sharp (the game at its own 640x384, scaled up sharp-bilinear)\n");
  std::fprintf(f, "post=%s\n", word_of(kSettingsPostWords, s.post));
  std::fprintf(f,
               "# widescreen (field, world map, menus, battles): fit (the window's shape, default), 16:9, 21:9, off "
               "(the original 5:3 picture, black bars)\n");
  std::fprintf(f, "widescreen=%s\n", word_of(kSettingsWidescreenWords, s.widescreen));
  std::fprintf(f,
               "# scaling: fit (any scale, default), pixel (whole-number scale; the game shows more around the edges; "
               "needs a window of at least 1280x768, else fit)\n");
  std::fprintf(f, "scaling=%s\n", word_of(kSettingsScalingWords, s.scaling));
  std::fprintf(f, "# fast-forward while Tab or the right trigger is held: 2, 3 or 4 times the speed\n");
  std::fprintf(f, "fast_forward_speed=%d\n", s.fast_forward_speed);
  std::fprintf(f,
               "# motion_smoothing: on (default: smooth 60 fps walking and scrolling on the field; the game itself "
               "steps at 30), off\n");
  std::fprintf(f, "motion_smoothing=%s\n", word_of(kSettingsOnOffWords, s.motion_smoothing));
  std::fprintf(
      f,
      "# controller_ui: off, auto (controller look after a pad or key press, touch look after a touch or click), on\n");
  std::fprintf(f, "controller_ui=%s\n", word_of(kSettingsThreeWayWords, s.controller_ui));
  std::fprintf(f, "# button_glyphs: auto (the last used device), xbox, playstation, nintendo, keyboard\n");
  std::fprintf(f, "button_glyphs=%s\n", word_of(kSettingsGlyphWords, s.button_glyphs));
  std::fprintf(f,
               "# window_color: the controller look's window colour, R,G,B from 0 to 31 each (default 7,10,25, the "
               "classic blue)\n");
  // Undoes the packing of read_window_color: 7513 gives 7, then 234 & 31 = 10, then 25.
  std::fprintf(f, "window_color=%d,%d,%d\n", (s.window_color >> 10) & 31, (s.window_color >> 5) & 31,
               s.window_color & 31);
  std::fprintf(f,
               "# upscale: off, scale2x, scale3x, xbr4x (pixel-art smoothing of the sprites, icons, map tiles and the "
               "title art; not text, panels or painted backgrounds)\n");
  std::fprintf(f, "upscale=%s\n", word_of(kSettingsUpscaleWords, s.upscale));
  std::fprintf(f,
               "# battle rewards (EXP, Gold, AP = job level progress, per battle): 0.5x, 1x (default, the original), "
               "1.5x, 2x, 2.5x, 3x, 3.5x, 4x\n");
  std::fprintf(f, "exp_rate=%s\n", rate[0]);
  std::fprintf(f, "gil_rate=%s\n", rate[1]);
  std::fprintf(f, "ap_rate=%s\n", rate[2]);
  std::fprintf(f,
               "# encounter_rate (random battles; scripted battles and bosses stay): 1x (default, the original), 0.5x, "
               "0.25x, off\n");
  std::fprintf(f, "encounter_rate=%s\n", rate[3]);
  std::fprintf(f, "# battle_speed (battles only): 1x (default), 1.5x, 2x, 3x, 4x\n");
  std::fprintf(f, "battle_speed=%s\n", rate[4]);
  std::fprintf(
      f,
      "# invincible: off (default), on (party members take no HP damage; not in battles that are meant to be lost)\n");
  std::fprintf(f, "invincible=%s\n", word_of(kSettingsOnOffWords, s.invincible));
  std::fprintf(f,
               "# difficulty: easy (enemy HP x0.75, damage to the party x0.5), normal (default, the original), hard "
               "(x1.5 / x1.5);\n");
  std::fprintf(f, "# not in battles that are meant to be lost\n");
  std::fprintf(f, "difficulty=%s\n", word_of(kSettingsDifficultyWords, s.difficulty));
  std::fprintf(f,
               "# level_cap: 99 (default, the original), 150, 255 (levels past 99 keep growing; max HP / MP up to "
               "32767 / 9999; past about\n");
  std::fprintf(f, "# 200 the 255 stat cap limits the gain)\n");
  std::fprintf(f, "level_cap=%d\n", s.level_cap);
  std::fprintf(f,
               "# always_run: off (default: hold the left trigger or Shift to run on the field and the world map), on "
               "(always run)\n");
  std::fprintf(f, "always_run=%s\n", word_of(kSettingsOnOffWords, s.always_run));
  std::fprintf(f,
               "# field_zoom: off (default), 1.25, 1.5 (towns, dungeons and the world map show more around the player; "
               "menus, battles and the\n");
  std::fprintf(f, "# on-screen buttons keep their size)\n");
  std::fprintf(f, "field_zoom=%s\n", word_of(kSettingsFieldZoomWords, s.field_zoom));
  std::fprintf(f,
               "# low_latency: on, off (with vsync, each picture is shown sooner where the display offers it; default "
               "on, Android off)\n");
  std::fprintf(f, "low_latency=%s\n", word_of(kSettingsOnOffWords, s.low_latency));
  std::fprintf(
      f,
      "# turn_marker: auto (default: above the head in the controller look, side in the touch look), side (the "
      "original: the triangle left of the member whose turn it is), above (above the head, pointing down)\n");
  // Written out by hand because this setting has no word table. The numbers must match the
  // turn_marker branch of apply_key.
  std::fprintf(f, "turn_marker=%s\n", s.turn_marker == 0 ? "side" : (s.turn_marker == 1 ? "above" : "auto"));
  std::fprintf(f,
               "# ff_mode: hold (default: fast-forward while Tab / the right trigger / the touch FF button is held), "
               "toggle (each press turns it on or off)\n");
  std::fprintf(f, "ff_mode=%s\n", s.ff_mode != 0 ? "toggle" : "hold");
  std::fprintf(f,
               "# touch_controls (Android): off, auto (default: the on-screen gamepad until a gamepad is used, back at "
               "the next touch), on\n");
  std::fprintf(f, "touch_controls=%s\n", word_of(kSettingsThreeWayWords, s.touch_controls));
  std::fprintf(
      f, "# touch_size (Android): the on-screen gamepad's size in percent: 70, 85, 100 (default), 115, 130, 150\n");
  std::fprintf(f, "touch_size=%d\n", s.touch_size);
}

}  // namespace

// Returns 0 when the texts are equal apart from ASCII case, otherwise the difference at the first
// mismatch, as strcmp does. If one text is shorter, its terminator is that mismatch, so the loop
// never reads past either end.
int settings_value_is(const char* value, const char* word) {
  for (;; ++value, ++word) {
    char a = lower(*value), b = lower(*word);
    if (a != b) return static_cast<unsigned char>(a) - static_cast<unsigned char>(b);
    if (a == '\0') return 0;
  }
}

// Returns the index to store. The count must match the table and the default must lie inside it,
// since both the first word and the default word are read for the message.
int settings_parse_choice(const char* value, const char* const* words, int count, int default_index) {
  for (int i = 0; i < count; ++i)
    if (settings_value_is(value, words[i]) == 0) return i;
  log_printf("settings: unknown value \"%s\" (allowed: %s ...), default \"%s\" used\n", value, words[0],
             words[default_index]);
  return default_index;
}

int settings_parse_rate(const char* value) {
  double d;
  // Text without a number, zero and negative values all mean the original rate.
  if (!leading_double(value, &d) || d <= 0.0) return 100;
  if (d >= 4.0) return 400;  // beyond the range: no overflowing conversion
  // Works in percent and rounds to the nearest step of 50: "1.3" gives 130, then 155 / 50 = 3, so
  // 150, while "1.2" gives 145 / 50 = 2, so 100.
  int n = static_cast<int>(d * 100.0 + 0.5);
  int r = ((n + 25) / 50) * 50;
  if (r > 400) r = 400;
  // Very small rates round to 0, which would switch the reward off, so 50 is the floor: "0.1"
  // gives 10, then 0, then 50.
  if (r < 51) r = 50;
  return r;
}

// Writes a percentage so that the rate parsers read the same value back, as 150 becomes "1.5x". 25
// has its own text because the general form keeps one decimal and would print "0.2x", which
// encounter_rate would read as 100.
void settings_format_rate(int percent, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return;
  if (percent == 0)
    std::snprintf(buffer, size, "Off");
  else if (percent == 25)
    std::snprintf(buffer, size, "0.25x");
  else if (percent % 100 == 0)
    std::snprintf(buffer, size, "%dx", percent / 100);
  else
    std::snprintf(buffer, size, "%d.%dx", percent / 100, (percent % 100) / 10);
}

// Gives the position in the language tables, or -1 when the code is not listed, as with automatic
// choice. The caller must test for that before indexing.
int settings_language_index(int code) {
  for (int i = 0; i < 7; ++i)
    if (kSettingsLanguageCodes[i] == code) return i;
  return -1;
}

void settings_set_path(const char* path) {
  // Kept whole: a path cut to a fixed size would name another file.
  g_path.assign(path != nullptr ? path : "");
}

// The pointer belongs to the stored path and stays valid until the path is set again.
const char* settings_path() { return g_path.c_str(); }
bool settings_upgraded() { return g_upgraded; }

// Replaces single settings from the environment. The values land in g_settings itself, so a later
// settings_save writes them to the file as well.
void settings_env_overrides() {
  auto env = [](const char* name) -> const char* {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as not set, so it doesn't force a default over the
    // file's value.
    return (v != nullptr && *v != '\0') ? v : nullptr;
  };
  if (const char* v = env("TRX_WIDESCREEN")) {
    g_settings.widescreen = settings_parse_choice(v, kSettingsWidescreenWords, 4, 3);
    log_printf("settings: TRX_WIDESCREEN=%s\n", v);
  }
  if (const char* v = env("TRX_SCALING")) {
    g_settings.scaling = settings_parse_choice(v, kSettingsScalingWords, 2, 0);
    log_printf("settings: TRX_SCALING=%s\n", v);
  }
  if (const char* v = env("TRX_FIELD_ZOOM")) {
    g_settings.field_zoom = settings_parse_choice(v, kSettingsFieldZoomWords, 3, 0);
    log_printf("settings: TRX_FIELD_ZOOM=%s\n", v);
  }
  if (const char* v = env("TRX_CONTROLLER_UI")) {
    g_settings.controller_ui = settings_parse_choice(v, kSettingsThreeWayWords, 3, 0);
    log_printf("settings: TRX_CONTROLLER_UI=%s\n", v);
  }
  if (const char* v = env("TRX_LEVEL_CAP")) {
    long long n = 0;
    // Unlike level_cap in the file, where text that is no number keeps the current value, here it
    // gives 99.
    g_settings.level_cap = (parse_whole_int(v, &n) && (n == 150 || n == 255)) ? static_cast<int>(n) : 99;
    log_printf("settings: TRX_LEVEL_CAP=%s\n", v);
  }
}

// Reads the file into g_settings. Problems are logged and never stop the load: without a readable
// file the overrides still apply to the values already there, and a bad line affects just its own
// setting.
void settings_load(const char* path) {
  settings_set_path(path);
  const char* p = g_path.c_str();
  g_upgraded = false;
  // Values for a file that is missing or lacks these keys, so they must be set before reading.
  // Other fields of g_settings are not reset here and keep what they hold unless a line changes
  // them.
  g_settings.controller_ui = 1;
  g_settings.motion_smoothing = 1;
  // The bindings start from their reset state too; otherwise those from an earlier load would
  // remain where this file has no line for them.
  input_bindings_reset();
  input_stick_deadzone_percent_set(25);

  FILE* f = std::fopen(p, "rb");
  // Saved at once, as later library calls may change errno before it is reported.
  int open_errno = errno;
  struct stat st;
  // On Linux, fopen can open a folder for reading and only the reads fail. Asking about the open
  // stream rather than the path makes sure that the answer concerns the file about to be read.
  if (f != nullptr && (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))) {
    std::fclose(f);
    f = nullptr;
    open_errno = EISDIR;
    log_printf("settings: %s is not a regular file, defaults\n", p);
  } else if (f == nullptr) {
    if (open_errno == ENOENT || open_errno == ENOTDIR)
      log_printf("settings: %s not found, defaults\n", p);
    else
      log_printf("settings: %s cannot be read (%s), defaults\n", p, std::strerror(open_errno));
  }
  if (f == nullptr) {
    settings_env_overrides();
    return;
  }

  int version = 0;
  LineContext at{p, 0};
  std::string line;
  bool overlong = false;
  for (;;) {
    int c = std::getc(f);
    if (c == EOF || c == '\n') {
      // A file ending in a newline has nothing left at this point, so no extra line is counted. A
      // last line without a newline still goes through handle_line.
      if (c == EOF && line.empty() && !overlong) break;
      ++at.line;
      if (overlong)
        log_printf("settings: %s: line %d is longer than %zu characters; the rest of it is ignored\n", p, at.line,
                   kLineMax);
      // An overlong line is still handled with its first 255 bytes, so a long trailing comment
      // doesn't cost the setting in front of it.
      handle_line(at, line, &version);
      line.clear();
      overlong = false;
      if (c == EOF) break;
      continue;
    }
    if (line.size() < kLineMax)
      line.push_back(static_cast<char>(c));
    else
      overlong = true;
  }
  // Lines before the error have already been applied and stay in force.
  if (std::ferror(f)) log_printf("settings: %s: read error (%s); the rest is skipped\n", p, std::strerror(errno));
  std::fclose(f);

  // Runs after the whole file is read, since both the version and the value must be known. A file
  // without a version has 0 and goes through both upgrades; version 2 gets just this one, and
  // version 3 keeps "side" as the player's own choice.
  if (version <= 2 && g_settings.turn_marker == 0) {
    g_settings.turn_marker = 2;
    g_upgraded = true;
    log_printf("settings: %s: settings_version %d < 3, turn_marker side -> auto (once)\n", p, version);
  }
  if (version <= 1 && g_settings.widescreen == 0) {
    g_settings.widescreen = 3;
    g_upgraded = true;
    log_printf("settings: %s: settings_version %d < 2, widescreen off -> fit (once)\n", p, version);
  }
  // Comes after the upgrades so that an override has the last word: TRX_WIDESCREEN=off stays off
  // even with an old file.
  settings_env_overrides();
  log_summary(p);
}

#if TRX_TEST_HOOKS
void settings_test_write_hook_set(SettingsWriteHook hook) { g_write_hook = hook; }
#endif

// Writes all settings and bindings, returning 0 on success and -1 on failure, with a log line
// unless no path is set.
int settings_save() {
  if (g_path.empty()) return -1;
  const std::string& path = g_path;
  size_t slash = path.rfind('/');
  // Creates the last folder of the path alone; its parents must exist. The result is ignored
  // because the folder is usually there already, and a real failure shows up in the open below. A
  // slash at position 0 is the root and needs no folder.
  if (slash != std::string::npos && slash > 0) mkdir(path.substr(0, slash).c_str(), 0777);
  HostSafeWrite w;
  // Set before the open, so that the opening step can be reported as well.
  w.on_step = safe_write_step;
  if (host_safe_write_open(&w, path.c_str(), "wb") != 0) {
    log_printf("settings: cannot write %s.tmp\n", path.c_str());
    return -1;
  }
  write_body(w.file);
  write_step(SettingsWriteStep::kBodyWritten);
  input_controls_write(w.file);
  write_step(SettingsWriteStep::kAllWritten);
  // The results of the single prints are not checked on the way, so the outcome of the save rests
  // on this call.
  if (host_safe_write_commit(&w) == 0) return 0;
  const char* error = std::strerror(w.error);
  // The failed step chooses the message: a failed replacement names the settings file, the other
  // failures name the temporary.
  switch (w.failed) {
    case HostSafeWriteStep::kSynced:
      log_printf("settings: cannot write %s to disk (%s)\n", w.temporary.c_str(), error);
      break;
    case HostSafeWriteStep::kReplaced:
      log_printf("settings: cannot replace %s\n", path.c_str());
      break;
    default:
      log_printf("settings: cannot write %s (%s)\n", w.temporary.c_str(), error);
      break;
  }
  return -1;
}

SettingsImageOptions settings_image_options() {
  const Settings& s = g_settings;
  // Parallel to kSettingsFieldZoomWords: index 1 is "1.25". An index outside the table gives 1,
  // which means no zoom.
  static const float kZoom[3] = {1.0f, 1.25f, 1.5f};
  // The members are filled by position, so this order must follow the declaration of
  // SettingsImageOptions.
  return SettingsImageOptions{s.filter,
                              s.supersample,
                              s.post,
                              s.upscale,
                              s.field_zoom >= 0 && s.field_zoom < 3 ? kZoom[s.field_zoom] : 1.0f,
                              s.low_latency,
                              s.scaling == 1};
}

// Returns width divided by height for the fixed shapes. 0 means off and -1 means that the window's
// shape decides, so callers must check for these two before using the result as a ratio.
float settings_widescreen_aspect() {
  switch (g_settings.widescreen) {
    case 0:
      return 0.0f;
    case 1:
      return 16.0f / 9.0f;
    case 2:
      // The same ratio as 21:9, about 2.333.
      return 7.0f / 3.0f;
    default:
      return -1.0f;
  }
}

// Turns the stored percentage into a fraction; the 25 set at the start of a load gives 0.25.
float settings_stick_deadzone_fraction() { return static_cast<float>(input_stick_deadzone_percent()) / 100.0f; }

// The user settings: one record, read from settings.ini at start, changed by
// the settings menu, written back through a temporary file, and handed to
// the subsystems that act on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Settings {
  int32_t language = -1;        // -1 auto, 0 ja, 1 en, 2 fr, 5 es, 6 zh-Hans, 7 zh-Hant, 8 ko
  int32_t window_mode = 0;      // 0 windowed, 1 borderless, 2 exclusive
  int32_t window_width = 1280;  // 320..16384
  int32_t window_height = 720;  // 180..16384
  int32_t vsync = 1;
  int32_t volume = 100;  // 0..100
  int32_t pause_unfocused = 1;
  int32_t filter = 0;              // 0 original, 1 sharp, 2 nearest
  int32_t supersample = 1;         // 1 or 2
  int32_t post = 0;                // 0 off, 1 crt, 2 sharp
  int32_t widescreen = 3;          // 0 off, 1 16:9, 2 21:9, 3 fit
  int32_t scaling = 0;             // 0 fit, 1 pixel
  int32_t fast_forward_speed = 2;  // 2, 3 or 4
  int32_t controller_ui = 0;       // 0 off, 1 auto, 2 on (settings_load makes it 1)
  int32_t button_glyphs = 0;       // 0 auto, 1 xbox, 2 playstation, 3 nintendo, 4 keyboard
  int32_t window_color = 7513;     // R << 10 | G << 5 | B, each 0..31
  int32_t upscale = 0;             // 0 off, 1 scale2x, 2 scale3x, 3 xbr4x, 4 xbrz3x, 5 xbrz4x
  int32_t motion_smoothing = 0;    // 0 off, 1 on (settings_load makes it 1)
  int32_t exp_rate = 100;          // percent, 50..400 in steps of 50
  int32_t gil_rate = 100;
  int32_t ap_rate = 100;
  int32_t encounter_rate = 100;  // 100, 50, 25 or 0
  int32_t battle_speed = 100;    // 100, 150, 200, 300 or 400
  int32_t invincible = 0;
  int32_t difficulty = 1;  // 0 easy, 1 normal, 2 hard
  int32_t level_cap = 99;  // 99, 150 or 255
  int32_t always_run = 0;
  int32_t field_zoom = 0;      // 0 off, 1 1.25, 2 1.5
  int32_t turn_marker = 2;     // 0 side, 1 above, 2 auto
  int32_t ff_mode = 0;         // 0 hold, 1 toggle
  int32_t touch_controls = 1;  // 0 off, 1 auto, 2 on
  int32_t touch_size = 100;    // 70, 85, 100, 115, 130 or 150
  int32_t low_latency = 1;
};
static_assert(sizeof(Settings) == 33 * 4);

// The one record of the program.
extern Settings g_settings;

// Word lists of the choice fields (the index is the stored value).
extern const char* const kSettingsLanguageWords[7];
extern const int kSettingsLanguageCodes[7];
extern const char* const kSettingsLanguageNames[7];  // the languages' own names
extern const char* const kSettingsWindowModeWords[3];
extern const char* const kSettingsFilterWords[3];
extern const char* const kSettingsPostWords[3];
extern const char* const kSettingsWidescreenWords[4];
extern const char* const kSettingsScalingWords[2];
extern const char* const kSettingsFieldZoomWords[3];
extern const char* const kSettingsUpscaleWords[6];
extern const char* const kSettingsThreeWayWords[3];
extern const char* const kSettingsOnOffWords[2];
extern const char* const kSettingsDifficultyWords[3];
extern const char* const kSettingsGlyphWords[5];

// The settings file of this run: TRX_SETTINGS when set and not empty, else
// the data folder's settings.ini in a normal run (developer_data_path null
// or empty), else "settings.ini" in the game's data path of a developer run.
std::string settings_file_for_run(const char* developer_data_path);

void settings_load(const char* path);
int settings_save();  // 0, or -1 with the file on disk unchanged
void settings_apply();
// A function settings_apply calls last, for an engine that hands settings to
// subsystems of its own (null: none).
void settings_apply_forward_set(void (*forward)());
void settings_set_path(const char* path);
const char* settings_path();  // empty until settings_load or settings_set_path
bool settings_upgraded();     // the last load changed a value of an older file
void settings_env_overrides();

int settings_parse_choice(const char* value, const char* const* words, int count, int default_index);
int settings_parse_rate(const char* value);
int settings_value_is(const char* value, const char* word);
void settings_format_rate(int percent, char* buffer, size_t size);
int settings_language_index(int code);

// The game language in effect: the language setting when it is 0 or more,
// else the system's (settings_system_language).
int settings_language();
// The game language of the system's preferred locales, decided at the first
// call and then kept.
int settings_system_language();
// The choice behind it, on a list of locales in the system's order (country
// may be null or empty): the first whose language the game has, English
// when none; logged unless the list is empty.
struct SettingsLocale {
  const char* language;
  const char* country;
};
int settings_language_for_locales(const SettingsLocale* locales, int count);
#if TRX_TEST_HOOKS
// Forgets the decided system language (tests).
void settings_system_language_reset();
#endif

// What settings_apply hands to subsystems that are applied elsewhere, in the
// form their setters take.
struct SettingsImageOptions {
  int filter;
  int supersample;
  int post;
  int upscale;
  float field_zoom;  // 1.0, 1.25 or 1.5
  int low_latency;
  bool pixel_scaling;
};
SettingsImageOptions settings_image_options();
float settings_widescreen_aspect();        // 0, 16/9, 7/3, or -1 (fit the window)
float settings_stick_deadzone_fraction();  // dead-zone percent / 100

#if TRX_TEST_HOOKS
// Called by settings_save between its steps (tests stop the writer there).
enum class SettingsWriteStep : int {
  kOpened = 1,   // the temporary file is open, nothing written
  kBodyWritten,  // the settings lines are written, the controls not yet
  kAllWritten,   // everything written, not flushed
  kFlushed,
  kSynced,  // forced to disk, not closed
  kClosed,
  kReplaced,  // the temporary has replaced the file
};
using SettingsWriteHook = void (*)(SettingsWriteStep step);
void settings_test_write_hook_set(SettingsWriteHook hook);
#endif

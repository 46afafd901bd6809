// The settings menu's rows: labels, value texts, the steps that change the
// settings and what follows each change, the action rows with their
// two-step confirmations, the help lines and the restart notice.
#include <cstdio>
#include <cstring>
#include <string>

#include "enhance/tweak_speed.h"
#include "host/datadir.h"
#include "host/datadir_move.h"
#include "host/menu.h"
#include "host/menu_internal.h"
#include "host/settings.h"
#include "render/gpu.h"
#include "runtime/input_bindings.h"
#include "runtime/log.h"

namespace {

// Capacity of the array handed to the display_modes callback. step_window_size also caps the
// returned count with it before indexing.
constexpr int kMaxDisplaySizes = 64;
// Five bits for each colour: red from bit 10, green from bit 5, blue from bit 0, so 7, 10, 25
// gives 7168 + 320 + 25. This is the same packing colour_component and the colour rows use.
constexpr int kClassicWindowColour = 7 * 1024 + 10 * 32 + 25;  // 7513
// A path of up to 48 bytes is shown whole. A longer one becomes "..." and its last 45 bytes, which
// is 48 again unless the cut has to move back to a character boundary.
constexpr size_t kPathShortenAbove = 48;
constexpr size_t kPathTailBytes = 45;

// The word tables down to kTurnMarkerWords are indexed by the stored setting, so their order is
// part of the settings' meaning. A new word also needs the modulus of its row in menu_row_change
// raised, or the row never reaches it.
const char* const kDisplayWords[] = {"Window", "Fullscreen (borderless)", "Fullscreen (exclusive)"};
const char* const kFilterWords[] = {"Original", "Sharp", "Nearest"};
const char* const kPostWords[] = {"Off", "CRT-lite", "Sharp pixels"};
const char* const kWidescreenWords[] = {"Off", "16:9", "21:9", "Fit window"};
const char* const kFieldZoomWords[] = {"Off", "1.25x", "1.5x"};
const char* const kThreeWayWords[] = {"Off", "Auto", "On"};
const char* const kGlyphWords[] = {"Auto", "Xbox", "PlayStation", "Nintendo", "Keyboard"};
const char* const kUpscaleWords[] = {"Off", "Scale2x", "Scale3x", "xBR 4x", "xBRZ 3x", "xBRZ 4x"};
const char* const kDifficultyWords[] = {"Easy", "Normal", "Hard"};
const char* const kTurnMarkerWords[] = {"Side", "Above head", "Auto"};
const char* const kCheatNames[] = {"Refill HP / MP", "Add 10,000 Gold"};

// The codes have a gap (no 3 or 4), so the row steps through this list instead of counting. -1
// stands for Auto, which follows the system's language.
const int kLanguageCycle[] = {-1, 0, 1, 2, 5, 6, 7, 8};
// Listed from high to low, so a step to the right lowers the rate: 100, 50, 25, 0, then 100 again.
const int kEncounterCycle[] = {100, 50, 25, 0};
const int kBattleSpeedCycle[] = {100, 150, 200, 300, 400};
const int kLevelCapCycle[] = {99, 150, 255};

// Indexed by row number, so the order has to follow the row constants. The array's size is fixed
// by kMenuRowCount: an entry left out would not fail to compile but would shift the later labels
// and leave a null pointer at the end.
const char* const kLabels[kMenuRowCount] = {
    "Game version",
    "Language",
    "Display",
    "Window size",
    "VSync",
    "Low latency",
    "Master volume",
    "Pause in background",
    "Scaling filter",
    "Supersampling",
    "Post-process",
    "Widescreen",
    "Scaling",
    "Field zoom",
    "Fast-forward speed",
    "Motion smoothing",
    "Controller look",
    "Button icons",
    "Upscale",
    "EXP rate",
    "Gold rate",
    "AP rate",
    "Encounter rate",
    "Battle speed",
    "Invincible",
    "Difficulty",
    "Level cap",
    "Always run",
    "Stick dead zone",
    "Touch controls",
    "Touch button size",
    "Fast-forward mode",
    "Turn marker",
    "Window colour: red",
    "Window colour: green",
    "Window colour: blue",
    "Import game files...",
    "",  // the data-folder row: its state
    "",  // version removal: its state
    "",  // backups: its state
    "Import save...",
    "Export save...",
    "",  // cheats: their state
    "",
    "Remap buttons...",
    "Reset window colour",
    "Back to the game",
    "",  // quit: its state
};

// Indexed by row number like kLabels, with the same need to keep the order. menu_row_help looks at
// the state of the settings first and falls back to this table.
const char* const kHelp[kMenuRowCount] = {
    "The version chosen here starts next time. One save is shared by both versions.",
    "The game reads the language when it starts: a change applies after a restart.",
    "F11 or Alt+Enter also switches between window and fullscreen.",
    "",  // by window mode
    "Off may tear; the game still runs at 60 frames per second.",
    "",  // by the surface's Mailbox mode
    "Music and sound effect volumes are in the game's own Config menu.",
    "Pause the game and its sound while another window has the focus.",
    "Original = the game's smoothing; Sharp = crisp, even pixels; Nearest = hard pixels.",
    "2x draws the picture at twice the size and averages it down: smoother edges, more GPU work.",
    "CRT-lite adds scanlines; Sharp pixels draws the game at 640x384 and scales it up crisply.",
    "A wider picture on the field, world map, menus and battles.",
    "Pixel-perfect: whole-number scale, more of the game around the edges. Needs 1280x768 or larger.",
    "Shows more of towns, dungeons and the world map around you. Menus, battles and buttons keep their size.",
    "Hold Tab or the gamepad's right trigger to fast-forward; the sound is muted meanwhile.",
    "Smooth 60 fps walking and scrolling on the field (the game steps at 30); one step of display lag.",
    "Gamepad and keyboard look: button prompts, no touch buttons. Auto follows the last input. Applies at once.",
    "Which button icons the controller look shows: Auto follows the last used device.",
    "Smooths pixel art: characters, monsters, icons, map tiles, the title logo. Applies at once.",
    "Battle rewards only; applies from the next battle. 1x = the original game.",
    "Battle rewards only; applies from the next battle. 1x = the original game.",
    "AP: the job level progress each battle gives. Battle rewards only; applies from the next battle. 1x = the "
    "original game.",
    "Random battles only (Off = none); story battles and bosses always happen.",
    "Battles run faster all the time (the field is unchanged). 1x = the original game.",
    "The party takes no HP damage. Not in battles where losing continues the story.",
    "Easy: enemies have 0.75x HP and deal half damage. Hard: 1.5x HP, 1.5x damage. Normal = the original game. "
    "From the next battle; not in battles where losing continues the story.",
    "",  // by the level cap
    "Off: hold the left trigger or Shift to walk twice as fast on the field and the world map (not on the kirrow "
    "or the airship). On: always walk that fast.",
    "How far the stick must move before it counts (walking, and the stick as a d-pad in menus). 25 % is the "
    "default.",
    "",
    "",
    "Hold: fast-forward runs while the key or the right trigger is held. Toggle: each press switches it on or off.",
    "The battle marker on the member whose turn it is: Auto (above the head with a controller, the original with "
    "touch), Side (the original, a triangle to their left) or Above head (pointing down, smaller, as in the older "
    "Tessera Saga games).",
    "The colour of the game's windows in the controller look (red, green and blue, 0 to 31 each; 7, 10, 25 is the "
    "classic blue).",
    "The colour of the game's windows in the controller look (red, green and blue, 0 to 31 each; 7, 10, 25 is the "
    "classic blue).",
    "The colour of the game's windows in the controller look (red, green and blue, 0 to 31 each; 7, 10, 25 is the "
    "classic blue).",
    "Add the other version of the game from your Google Play files (a folder picker opens).",
    "",  // by the move's state
    "Deletes that version's unpacked files (about 210 MB). Its saves stay; Import game files brings it back.",
    "A copy of the save is kept at every start (the last 10). The chosen one replaces the save at the next start; "
    "the current save is kept as save.bin.before-import.",
    "Choose a save.bin (or a .zip with one inside), e.g. from an older install or another device. It replaces the "
    "save at the next start; the current save is kept as a backup.",
    "Write a copy of your save (save.bin) to a place you choose, e.g. before uninstalling or to move it to another "
    "device.",
    "Cheat: every party member's HP and MP to full (KO'd members are not revived). Only on the field, with no "
    "event, menu or battle running. Press twice.",
    "Cheat: adds 10,000 Gold (up to 9,999,999). Only on the field, with no event, menu or battle running. Press "
    "twice.",
    "Choose the gamepad button and the keyboard keys of every action. F1 and the gamepad's Back button always open "
    "this menu.",
    "Back to the classic blue (7, 10, 25).",
    "Settings are saved when this menu closes.",
    "Unsaved progress is lost.",
};

// The table's length is deduced from the array, so a caller can't pass a wrong one.
template <size_t N>
const char* word(const char* const (&words)[N], int value) {
  // A value outside the table shows as "?" instead of reading past the end: a filter of 3 has no
  // word in a table of three. The sign is tested before the cast, which would turn a negative
  // value into a huge index.
  return value >= 0 && static_cast<size_t>(value) < N ? words[value] : "?";
}

// The % operator keeps the sign of its left side, so -1 % 3 is -1. Adding n and reducing again
// gives 2, which lets a step to the left of the first choice land on the last. n must be positive.
int floor_mod(int v, int n) { return ((v % n) + n) % n; }

// The next value of a cycle by d; a value outside it counts as `outside`.
template <size_t N>
int cycle(const int (&values)[N], int value, int d, int outside) {
  // -1 means the value isn't in the list yet.
  int at = -1;
  for (size_t i = 0; i < N; ++i)
    if (values[i] == value) at = static_cast<int>(i);
  // An unlisted value is placed at `outside` and then stepped from there: an encounter rate of 75
  // with `outside` 0 goes to 100 on the right and to 25 on the left. `outside` must itself be in
  // the list, or the step starts from -1.
  if (at < 0)
    for (size_t i = 0; i < N; ++i)
      if (values[i] == outside) at = static_cast<int>(i);
  // The index wraps at both ends, so the last choice is followed by the first.
  return values[floor_mod(at + d, static_cast<int>(N))];
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

const char* on_off(int v) { return v != 0 ? "On" : "Off"; }

// The callers pass a temporary string that is gone after their return statement, so the text has
// to reach them through their own buffer `out`.
const char* format(char* out, size_t size, const std::string& text) { return menu_copy_cut(out, size, text.c_str()); }

// The arguments go through C varargs: they must match the format, and a std::string has to be
// passed as its c_str().
template <typename... Args>
std::string printf_string(const char* fmt, Args... args) {
  // The first pass writes nothing and only measures; the second fills the string. Both an error
  // (negative) and an empty result end here as an empty string.
  const int n = std::snprintf(nullptr, 0, fmt, args...);
  if (n <= 0) return std::string();
  // snprintf also writes a terminating zero that n doesn't count, so the string is one byte longer
  // for the call and is cut back to n afterwards.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), fmt, args...);
  s.resize(static_cast<size_t>(n));
  return s;
}

// Language codes have gaps, so a code is first turned into an index into the name table. An
// unknown code gives a negative index and shows as "?".
const char* language_name(int code) {
  const int i = settings_language_index(code);
  return i >= 0 ? kSettingsLanguageNames[i] : "?";
}

// There are two versions, 0 and 1. Whatever isn't 1 counts as version 0 here, so the other one is
// then 1.
int other_version() { return menu_callbacks().playing_version == 1 ? 0 : 1; }

// The move's state with its percent and result text.
struct MoveStatus {
  int state;
  int percent;
  std::string text;
};
// Asks for the move's state afresh on each call, so the label and the help line follow a running
// copy without keeping any state of their own.
MoveStatus move_status() {
  // The static buffer is shared by all calls and overwritten by the next one. The text is copied
  // into the result so that a MoveStatus stays valid; because of the buffer this must not run on
  // two threads at once.
  static char text[2048];
  MoveStatus m{};
  m.state = datadir_move_status(&m.percent, text, sizeof text);
  menu_trim_to_char(text, sizeof text);
  m.text = text;
  return m;
}

// Relies on the red, green and blue rows being adjacent and in that order: the red row gives (2 -
// 0) * 5 = 10. It is meaningful for those three rows only.
int colour_component(int row) { return (2 - (row - kRowColourRed)) * 5; }  // shift: red 10, green 5, blue 0

void apply() { settings_apply(); }
// A slot may be null when the host doesn't offer that callback. The setting has then still been
// changed, and only the immediate effect is left out.
void call(void (*slot)()) {
  if (slot != nullptr) slot();
}

// Moves to the next or previous size of the display's list and wraps at its ends. Without a list
// the stored size stays as it is.
void step_window_size(int d) {
  const MenuCallbacks& cb = menu_callbacks();
  if (cb.display_modes == nullptr) return;
  WindowSize sizes[kMaxDisplaySizes];
  // The returned count may be larger than the array, hence the limit in the search loop and in
  // `count` below.
  const int n = cb.display_modes(sizes, kMaxDisplaySizes);
  if (n <= 0) return;
  Settings& s = g_settings;
  // Both width and height must match. With duplicate entries the last one counts, so a step to the
  // right leaves the group of equals.
  int at = -1;
  for (int i = 0; i < n && i < kMaxDisplaySizes; ++i)
    if (sizes[i].w == s.window_width && sizes[i].h == s.window_height) at = i;
  const int count = n < kMaxDisplaySizes ? n : kMaxDisplaySizes;
  WindowSize chosen;
  if (at >= 0) {
    chosen = sizes[floor_mod(at + d, count)];
  } else {
    // The stored size need not be in the list, for instance after the window's edges were dragged.
    // It is then placed by its area, in 64 bits so that the product can't overflow an int.
    const int64_t area = int64_t{s.window_width} * s.window_height;
    auto area_of = [](const WindowSize& z) { return int64_t{z.w} * z.h; };
    if (d > 0) {
      // The first size with a larger area wins, which is the nearest one only if the list runs
      // from small to large. With 1280x720 and 1920x1080 listed, 1500x800 goes to 1920x1080. If
      // nothing is larger, this initial value stays and the step wraps to the smallest.
      chosen = sizes[0];
      for (int i = 0; i < count; ++i)
        if (area_of(sizes[i]) > area) {
          chosen = sizes[i];
          break;
        }
    } else {
      // The mirror case: the search runs from the end for the first smaller area, so 1500x800 goes
      // to 1280x720. If nothing is smaller, it wraps to the last entry.
      chosen = sizes[count - 1];
      for (int i = count - 1; i >= 0; --i)
        if (area_of(sizes[i]) < area) {
          chosen = sizes[i];
          break;
        }
    }
  }
  s.window_width = chosen.w;
  s.window_height = chosen.h;
  // Both dimensions are stored before the callback runs, so it finds the complete new size in
  // g_settings.
  call(cb.window_mode);
  // No pad action counts as held any more once the window has changed.
  menu_clear_held();
}

// The first press arms the row and the second one removes the version that isn't being played. The
// outcome is kept in g_menu, where menu_row_label turns it into the row's text.
void remove_version() {
  MenuState& m = g_menu;
  const MenuCallbacks& cb = menu_callbacks();
  if (!m.remove_armed) {
    m.remove_armed = true;
    // Forgets an earlier failure, so that if this confirmation is dropped the row shows its plain
    // text again.
    m.remove_failed = false;
    return;
  }
  // Disarmed before anything can fail, so each further attempt needs two presses again.
  m.remove_armed = false;
  if (cb.version_removal == nullptr) return;
  if (cb.version_removal(other_version()) != 0) {
    m.remove_failed = true;
    return;
  }
  // The removed version may have been the one chosen for the next start, so the choice goes back
  // to the version being played. This also takes back the restart notice for it.
  m.chosen_version = cb.playing_version;
  // The row can disappear with the files it would delete. The selection must not stay on a hidden
  // row, so it moves to one further down.
  if (!menu_row_visible(kRowRemoveVersion)) menu_select_row(kRowBack);
}

// `kind` indexes cheat_armed, cheat_result and kCheatNames alike: 0 refills, 1 adds Gold. The
// first press arms, the second runs the callback and keeps its result for the label: 1 done, 0 not
// possible now, negative failed. A missing callback counts as failed.
void cheat(int kind) {
  MenuState& m = g_menu;
  if (m.cheat_armed[kind]) {
    m.cheat_armed[kind] = false;
    const MenuCallbacks& cb = menu_callbacks();
    m.cheat_result[kind] = cb.cheat != nullptr ? cb.cheat(kind) : -1;
  } else {
    m.cheat_armed[kind] = true;
    // 2 is none of the results the label reports, so the old outcome is gone and a dropped
    // confirmation shows the plain name.
    m.cheat_result[kind] = 2;
  }
}

// Needs two presses, and refuses altogether while the data folder is being copied, since quitting
// would cut the copy short.
void quit() {
  MenuState& m = g_menu;
  // Read once, before the menu closes, because the decision at the end is about the state the
  // press was made in.
  const int state = datadir_move_status(nullptr, nullptr, 0);
  if (state == kMoveCopying) {
    m.quit_armed = false;
    return;
  }
  if (!m.quit_armed) {
    m.quit_armed = true;
    return;
  }
  m.quit_armed = false;
  menu_close();  // after a finished move this quits already
  const MenuCallbacks& cb = menu_callbacks();
  // After a finished move menu_close has already led to quitting, so the callback is left out to
  // avoid asking twice.
  if (state != kMoveDone && cb.quit != nullptr) cb.quit();
}

// Runs the import or export callback, which writes its outcome as text into g_menu.save_message.
// Its return value isn't used: the message is all the player sees, through menu_row_help.
void save_io(int (*slot)(char*, uint64_t)) {
  // Cleared before the callback, so that no action is still held when control returns from
  // choosing a file.
  menu_clear_held();
  if (slot == nullptr) return;
  MenuState& m = g_menu;
  slot(m.save_message, sizeof m.save_message);
  menu_trim_to_char(m.save_message, sizeof m.save_message);
}

}  // namespace

// Depends on the order of the rows: the ones with a value come first and end with blue, and action
// rows follow. A new value row placed after blue would get no arrows. The backup row is the
// exception, as its arrows choose which backup to restore.
bool menu_row_has_arrows(int row) { return (row >= 0 && row <= kRowColourBlue) || row == kRowBackup; }

// Returns false for a row without a slider and then leaves both outputs untouched. Either pointer
// may be null, which menu_row_value uses to ask for the value alone.
bool menu_row_slider(int row, int* value, int* maximum) {
  int v = 0, max = 0;
  if (row == kRowVolume) {
    v = g_settings.volume;
    max = 100;
  } else if (row >= kRowColourRed && row <= kRowColourBlue) {
    // With the classic colour 7513 the green row shifts by 5 to get 234, and the low five bits of
    // that are 10.
    v = (g_settings.window_color >> colour_component(row)) & 31;
    max = 31;
  } else {
    return false;
  }
  if (value != nullptr) *value = v;
  if (maximum != nullptr) *maximum = max;
  return true;
}

// Changes the selected row by one step, or triggers it if it is an action row, where the direction
// has no meaning. A setting is stored first and only then applied or announced through its
// callback, because those read g_settings.
void menu_row_change(int d) {
  MenuState& m = g_menu;
  Settings& s = g_settings;
  const MenuCallbacks& cb = menu_callbacks();
  // Reduces any step to one to the left or right. 0 counts as right, so a plain press on a row
  // moves it forward.
  d = d < 0 ? -1 : 1;
  switch (m.selected) {
    case kRowGameVersion:
      // With two versions both directions switch to the other one. The playing version doesn't
      // change; menu_restart_notice compares the two.
      m.chosen_version = floor_mod(m.chosen_version + d, 2);
      if (cb.version_switch != nullptr) cb.version_switch(m.chosen_version);
      break;
    case kRowLanguage:
      // A code outside the list counts as Auto: an unlisted 3 goes to 0 on the right and to 8 on
      // the left. Nothing is applied here, since the language takes effect at the next start.
      s.language = cycle(kLanguageCycle, s.language, d, -1);
      break;
    case kRowDisplay:
      s.window_mode = floor_mod(s.window_mode + d, 3);
      call(cb.window_mode);
      menu_clear_held();
      break;
    case kRowWindowSize:
      step_window_size(d);
      break;
    case kRowVsync:
      s.vsync = s.vsync != 0 ? 0 : 1;
      call(cb.vsync);
      break;
    case kRowLowLatency:
      s.low_latency = s.low_latency != 0 ? 0 : 1;
      apply();
      break;
    case kRowVolume:
      // Stops at both ends instead of wrapping, so one step too many can't jump from silence to
      // full volume. 98 goes to 100.
      s.volume = clamp(s.volume + 5 * d, 0, 100);
      call(cb.volume);
      break;
    case kRowPauseUnfocused:
      s.pause_unfocused = s.pause_unfocused != 0 ? 0 : 1;
      break;
    case kRowFilter:
      s.filter = floor_mod(s.filter + d, 3);
      apply();
      break;
    case kRowSupersample:
      // Any value other than 2 counts as off, so the first step from an odd value switches to 2.
      s.supersample = s.supersample == 2 ? 1 : 2;
      apply();
      break;
    case kRowPost:
      s.post = floor_mod(s.post + d, 3);
      apply();
      break;
    case kRowWidescreen:
      s.widescreen = floor_mod(s.widescreen + d, 4);
      apply();
      break;
    case kRowScaling:
      s.scaling = floor_mod(s.scaling + d, 2);
      apply();
      break;
    case kRowFieldZoom:
      s.field_zoom = floor_mod(s.field_zoom + d, 3);
      apply();
      break;
    case kRowFastForwardSpeed:
      // The speeds are 2, 3 and 4. Starting from 0 the index is speed - 2 + d, and + 1 is the same
      // as - 2 modulo 3. From 4 to the right: 6 mod 3 = 0, so 2; from 2 to the left: 2 mod 3 = 2,
      // so 4.
      s.fast_forward_speed = floor_mod(s.fast_forward_speed + d + 1, 3) + 2;
      apply();
      break;
    case kRowMotionSmoothing:
      s.motion_smoothing = s.motion_smoothing != 0 ? 0 : 1;
      apply();
      break;
    case kRowControllerLook:
      s.controller_ui = floor_mod(s.controller_ui + d, 3);
      apply();
      break;
    case kRowButtonIcons:
      s.button_glyphs = floor_mod(s.button_glyphs + d, 5);
      apply();
      break;
    case kRowUpscale:
      s.upscale = floor_mod(s.upscale + d, 6);
      apply();
      break;
    case kRowExpRate:
    case kRowGoldRate:
    case kRowApRate: {
      // The three rates share one rule: 50 to 400 in steps of 50, wrapping. The + 7 stands for - 1
      // modulo 8, as the first rate is 1 * 50. 400 to the right gives 16 mod 8 = 0, so 50; 50 to
      // the left gives 7, so 400. An uneven 120 is rounded down to 100 first and goes to 150.
      int32_t* rate = m.selected == kRowExpRate ? &s.exp_rate : (m.selected == kRowGoldRate ? &s.gil_rate : &s.ap_rate);
      *rate = floor_mod(*rate / 50 + d + 7, 8) * 50 + 50;
      apply();
      break;
    }
    case kRowEncounterRate:
      // An unlisted rate counts as 0, the last entry, so a step to the right returns to the
      // original 100.
      s.encounter_rate = cycle(kEncounterCycle, s.encounter_rate, d, 0);
      apply();
      break;
    case kRowBattleSpeed:
      s.battle_speed = cycle(kBattleSpeedCycle, s.battle_speed, d, 400);
      apply();
      break;
    case kRowInvincible:
      s.invincible = s.invincible != 0 ? 0 : 1;
      apply();
      break;
    case kRowDifficulty:
      s.difficulty = floor_mod(s.difficulty + d, 3);
      apply();
      break;
    case kRowLevelCap:
      // An unlisted cap counts as the original 99: to the right it becomes 150, to the left it
      // wraps to 255.
      s.level_cap = cycle(kLevelCapCycle, s.level_cap, d, 99);
      apply();
      break;
    case kRowAlwaysRun:
      s.always_run = s.always_run != 0 ? 0 : 1;
      apply();
      break;
    case kRowStickDeadZone:
      // The dead zone is held by the input code, not by g_settings, so it is read and written
      // through its functions. It stays between 10 and 50 percent.
      input_stick_deadzone_percent_set(clamp(input_stick_deadzone_percent() + 5 * d, 10, 50));
      apply();
      break;
    case kRowFastForwardMode:
      s.ff_mode = s.ff_mode != 0 ? 0 : 1;
      // Fast-forward is switched off with the change of mode, so that a run started in one mode
      // isn't carried into the other, where a different key action would end it.
      tweak_fast_forward_set(false);
      apply();
      break;
    case kRowTurnMarker:
      s.turn_marker = floor_mod(s.turn_marker + 2, 3);
      apply();
      break;
    case kRowColourRed:
    case kRowColourGreen:
    case kRowColourBlue: {
      const int shift = colour_component(m.selected);
      // Each component stops at 0 and 31. Without the limit a step past 31 would carry into the
      // neighbouring component.
      const int v = clamp(((s.window_color >> shift) & 31) + d, 0, 31);
      // Clears the five bits of this component and sets the new ones, leaving the other two alone.
      // Green from 10 to 11 turns 7513 into 7545.
      s.window_color = (s.window_color & ~(31 << shift)) | (v << shift);
      apply();
      break;
    }
    case kRowImportGame:
      // Cleared first, because the import opens a picker that takes the input away from the menu.
      menu_clear_held();
      call(cb.game_import);
      break;
    case kRowDataFolder:
      menu_data_folder_activate();
      break;
    case kRowRemoveVersion:
      remove_version();
      break;
    case kRowBackup:
      // Once a backup is staged for the next start the choice is frozen, so the row keeps showing
      // the one that was staged.
      if (m.backup_count > 0 && m.backup_staged != 1) {
        // The step is subtracted: right moves towards index 0 and wraps to the last backup from
        // there.
        m.backup_selected = floor_mod(m.backup_selected - d, m.backup_count);
        // A confirmation belongs to the backup it was given for. Left armed, the next press would
        // restore another one without asking.
        menu_disarm_all();
      }
      break;
    case kRowImportSave:
      save_io(cb.save_import);
      break;
    case kRowExportSave:
      save_io(cb.save_export);
      break;
    case kRowCheatRefill:
    case kRowCheatGold:
      // The two cheat rows must stay adjacent, as the difference gives the kind 0 or 1.
      cheat(m.selected - kRowCheatRefill);
      break;
    case kRowRemap:
      menu_remap_open();
      break;
    case kRowResetColour:
      s.window_color = kClassicWindowColour;
      apply();
      break;
    case kRowBack:
      menu_close();
      break;
    case kRowQuit:
      quit();
      break;
    default:
      break;
  }
}

// What a press does depends on the move: nothing while it copies, closing the menu once it is
// done, and otherwise choosing a folder and starting a move.
void menu_data_folder_activate() {
  const int state = datadir_move_status(nullptr, nullptr, 0);
  if (state == kMoveCopying) return;
  if (state == kMoveDone) {
    // Closing the menu after a finished move ends the game, as the row's label then announces.
    menu_close();
    return;
  }
  // The environment variable decides the folder in this case, so there is nothing to choose; the
  // help line says so.
  if (datadir_env_decides()) return;
  menu_clear_held();
  char folder[4096];
  // Only 1 means a folder was chosen. Any other result leaves the data where it is.
  if (datadir_pick_folder(folder, sizeof folder) != 1) return;
  log_printf("settings: data folder: move to %s\n", folder);
  // The result isn't looked at here: progress and failure show up through move_status in the label
  // and the help line.
  datadir_move_start(folder);
}

// Stages the chosen backup for the next start on the second press. The save isn't replaced while
// the game runs.
void menu_backup_activate() {
  MenuState& m = g_menu;
  // With no backups there is no entry to read, and a staged one can't be staged again. A failed
  // attempt (-1) passes, so it can be repeated.
  if (m.backup_count <= 0 || m.backup_staged == 1) return;
  if (!m.restore_armed) {
    m.restore_armed = true;
    return;
  }
  m.restore_armed = false;
  // An index outside the list falls back to the first backup. menu_row_value does the same, so the
  // backup restored is the one on display.
  const int at = m.backup_selected >= 0 && m.backup_selected < m.backup_count ? m.backup_selected : 0;
  m.backup_staged = datadir_backup_restore(m.backups[at].name) == 0 ? 1 : -1;
}

// Rows with a state build their text here and the others take it from kLabels. Where a
// confirmation is armed it is tested before any earlier result, so the question isn't hidden by an
// old message.
const char* menu_row_label(int row, char* out, size_t size) {
  const MenuState& m = g_menu;
  if (row < 0 || row >= kMenuRowCount) return menu_copy_cut(out, size, "");
  switch (row) {
    case kRowWindowSize:
      return menu_copy_cut(out, size, g_settings.window_mode == 2 ? "Resolution" : "Window size");
    case kRowDataFolder: {
      const MoveStatus move = move_status();
      if (move.state == kMoveDone) return menu_copy_cut(out, size, "Data folder moved: press to close the game");
      if (move.state == kMoveCopying)
        return format(out, size, printf_string("Moving the data folder... %d%%", move.percent));
      const char* path = datadir_path();
      const size_t length = std::strlen(path);
      size_t from = 0;
      if (length > kPathShortenAbove) {
        // A path of 60 bytes starts at byte 15. If that is a UTF-8 continuation byte (10xxxxxx),
        // the loop below goes back to the character's first byte, so the tail can be up to a few
        // bytes longer than planned but never starts inside a character.
        from = length - kPathTailBytes;
        while (from > 0 && (static_cast<uint8_t>(path[from]) & 0xc0) == 0x80) --from;
      }
      return format(out, size, printf_string("Data folder: %s%s", from > 0 ? "..." : "", path + from));
    }
    case kRowRemoveVersion: {
      const char* name = datadir_version_name(other_version());
      if (m.remove_armed) return format(out, size, printf_string("Remove %s's game files? Press again", name));
      if (m.remove_failed)
        return format(out, size, printf_string("Could not remove all %s game files (see the log)", name));
      return format(out, size, printf_string("Remove %s game files", name));
    }
    case kRowBackup:
      if (m.restore_armed) return menu_copy_cut(out, size, "Restore this backup? Press again");
      if (m.backup_staged == 1) return menu_copy_cut(out, size, "Backup staged: it loads at the next start");
      if (m.backup_staged < 0) return menu_copy_cut(out, size, "Could not stage the backup (see the log)");
      return menu_copy_cut(out, size, "Restore a save backup");
    case kRowCheatRefill:
    case kRowCheatGold: {
      const int kind = row - kRowCheatRefill;
      const char* name = kCheatNames[kind];
      const int result = m.cheat_result[kind];
      if (m.cheat_armed[kind]) return format(out, size, printf_string("%s (cheat)? Press again", name));
      if (result == 1) return format(out, size, printf_string("%s: done", name));
      if (result == 0) return format(out, size, printf_string("%s: not now (only on the field)", name));
      if (result < 0) return format(out, size, printf_string("%s: failed (see the log)", name));
      return format(out, size, printf_string("%s (cheat)", name));
    }
    case kRowQuit:
      return menu_copy_cut(out, size, m.quit_armed ? "Quit the game? Press again to quit" : "Quit the game");
    default:
      return menu_copy_cut(out, size, kLabels[row]);
  }
}

const char* menu_row_value(int row, char* out, size_t size) {
  const Settings& s = g_settings;
  const MenuState& m = g_menu;
  char rate[24];
  switch (row) {
    case kRowGameVersion:
      return menu_copy_cut(out, size, datadir_version_name(m.chosen_version));
    case kRowLanguage:
      // Shows in brackets which language Auto currently stands for.
      if (s.language < 0)
        return format(out, size, printf_string("Auto (%s)", language_name(settings_system_language())));
      return menu_copy_cut(out, size, language_name(s.language));
    case kRowDisplay:
      return menu_copy_cut(out, size, word(kDisplayWords, s.window_mode));
    case kRowWindowSize:
      return format(out, size, printf_string("%d x %d", s.window_width, s.window_height));
    case kRowVsync:
      return menu_copy_cut(out, size, on_off(s.vsync));
    case kRowLowLatency:
      // Only the display is replaced when there is no Mailbox mode. The stored setting is kept and
      // shows again where the mode exists.
      return menu_copy_cut(out, size, gpu_mailbox_available() == 0 ? "Not available" : on_off(s.low_latency));
    case kRowVolume:
      return format(out, size, printf_string("%d%%", s.volume));
    case kRowPauseUnfocused:
      return menu_copy_cut(out, size, on_off(s.pause_unfocused));
    case kRowFilter:
      return menu_copy_cut(out, size, word(kFilterWords, s.filter));
    case kRowSupersample:
      return menu_copy_cut(out, size, s.supersample == 2 ? "2x" : "Off");
    case kRowPost:
      return menu_copy_cut(out, size, word(kPostWords, s.post));
    case kRowWidescreen:
      return menu_copy_cut(out, size, word(kWidescreenWords, s.widescreen));
    case kRowScaling:
      return menu_copy_cut(out, size, s.scaling == 1 ? "Pixel-perfect" : "Fit");
    case kRowFieldZoom:
      return menu_copy_cut(out, size, word(kFieldZoomWords, s.field_zoom));
    case kRowFastForwardSpeed:
      return format(out, size, printf_string("%dx", s.fast_forward_speed));
    case kRowMotionSmoothing:
      return menu_copy_cut(out, size, on_off(s.motion_smoothing));
    case kRowControllerLook:
      return menu_copy_cut(out, size, word(kThreeWayWords, s.controller_ui));
    case kRowButtonIcons:
      return menu_copy_cut(out, size, word(kGlyphWords, s.button_glyphs));
    case kRowUpscale:
      return menu_copy_cut(out, size, word(kUpscaleWords, s.upscale));
    case kRowExpRate:
    case kRowGoldRate:
    case kRowApRate:
    case kRowEncounterRate:
    case kRowBattleSpeed: {
      // Indexed by the distance from the EXP row, so this order has to match the order of the five
      // rows.
      const int32_t values[] = {s.exp_rate, s.gil_rate, s.ap_rate, s.encounter_rate, s.battle_speed};
      settings_format_rate(values[row - kRowExpRate], rate, sizeof rate);
      return menu_copy_cut(out, size, rate);
    }
    case kRowInvincible:
      return menu_copy_cut(out, size, on_off(s.invincible));
    case kRowDifficulty:
      return menu_copy_cut(out, size, word(kDifficultyWords, s.difficulty));
    case kRowLevelCap:
      return format(out, size, printf_string("LV %d", s.level_cap));
    case kRowAlwaysRun:
      return menu_copy_cut(out, size, on_off(s.always_run));
    case kRowStickDeadZone:
      return format(out, size, printf_string("%d %%", input_stick_deadzone_percent()));
    case kRowFastForwardMode:
      return menu_copy_cut(out, size, s.ff_mode == 0 ? "Hold" : "Toggle");
    case kRowTurnMarker:
      return menu_copy_cut(out, size, word(kTurnMarkerWords, s.turn_marker));
    case kRowColourRed:
    case kRowColourGreen:
    case kRowColourBlue: {
      int v = 0;
      menu_row_slider(row, &v, nullptr);
      return format(out, size, printf_string("%d", v));
    }
    case kRowBackup: {
      if (m.backup_count <= 0) return menu_copy_cut(out, size, "none yet");
      // Same fallback as in menu_backup_activate; the two have to agree.
      const int at = m.backup_selected >= 0 && m.backup_selected < m.backup_count ? m.backup_selected : 0;
      const BackupEntry& e = m.backups[at];
      const int t = e.play_time;
      // A negative play time means none is known, so the label stands alone.
      if (t < 0) return menu_copy_cut(out, size, e.label);
      if (t < 3600) return format(out, size, printf_string("%s  (%dm played)", e.label, t / 60));
      const int hours = t / 3600;
      // Minutes left over after the full hours: 7500 seconds are 2 hours and 125 - 120 = 5
      // minutes, shown as "2h 05m".
      return format(out, size, printf_string("%s  (%dh %02dm played)", e.label, hours, t / 60 - 60 * hours));
    }
    default:
      return menu_copy_cut(out, size, "");
  }
}

// Cases that depend on the state return their own text. A case that breaks out takes the fixed
// line from kHelp at the end.
const char* menu_row_help(int row, char* out, size_t size) {
  const Settings& s = g_settings;
  switch (row) {
    case kRowLanguage:
      // Tests the language in effect, not the stored setting, so the note also appears when Auto
      // leads to Spanish.
      if (settings_language() == 5)
        return menu_copy_cut(out, size,
                             "Spanish text: the Spanish language pack, with thanks to its translator. The language "
                             "applies after a restart.");
      break;
    case kRowWindowSize:
      if (s.window_mode == 2) return menu_copy_cut(out, size, "The display's resolution in exclusive fullscreen.");
      if (s.window_mode == 1)
        return menu_copy_cut(out, size, "Used in a window (borderless fullscreen uses the desktop's resolution).");
      return menu_copy_cut(out, size, "You can also drag the window's edges.");
    case kRowLowLatency:
      if (gpu_mailbox_available() == 0)
        return menu_copy_cut(out, size, "This display has no Mailbox mode: pictures are shown as with VSync.");
      return menu_copy_cut(out, size, "Shows each picture sooner with VSync on (Mailbox mode). Applies at once.");
    case kRowLevelCap:
      if (s.level_cap == 255)
        return menu_copy_cut(out, size,
                             "Party members can level up to 255 and max HP / MP rise past 9999 / 999; past about 200 "
                             "the 255 stat cap limits the gain. 99 = the original game. A lower cap keeps the EXP.");
      return menu_copy_cut(out, size,
                           "Party members can level up to this level, with the LV90-99 growth past 99; max HP / MP can "
                           "pass 9999 / 999. 99 = the original game. A lower cap keeps the EXP.");
    case kRowDataFolder: {
      // The order is a priority: the outcome of a move first, then the variable that fixes the
      // folder, then a folder that couldn't be found, and the general text last. A running copy
      // falls through to the later ones.
      const MoveStatus move = move_status();
      if (move.state == kMoveDone)
        return format(out, size,
                      printf_string("The data folder is now %s. Start the game again to use it.", move.text.c_str()));
      if (move.state == kMoveFailed) return format(out, size, printf_string("Not moved: %s", move.text.c_str()));
      if (datadir_env_decides())
        return format(out, size, printf_string("TRX_DATA_DIR sets the data folder: %s", datadir_path()));
      if (datadir_missing_path()[0] != '\0')
        return format(out, size,
                      printf_string("This run uses the default folder: %s is not available.", datadir_missing_path()));
      return menu_copy_cut(out, size,
                           "Saves, settings, game files. Pick an empty folder (or make one): all is copied, checked, "
                           "then removed here. A folder that already holds game data is used as it is.");
    }
    case kRowImportSave:
    case kRowExportSave:
      // Import and export share one message, so the latest outcome shows on both rows.
      if (g_menu.save_message[0] != '\0') return menu_copy_cut(out, size, g_menu.save_message);
      break;
    default:
      break;
  }
  return menu_copy_cut(out, size, row >= 0 && row < kMenuRowCount ? kHelp[row] : "");
}

// The last message wins over the waiting text, and that one over the general instructions.
const char* menu_remap_help(char* out, size_t size) {
  const MenuState& m = g_menu;
  if (m.remap_message[0] != '\0') return menu_copy_cut(out, size, m.remap_message);
  if (m.capture_waiting) return menu_copy_cut(out, size, "Waiting 5 s. F1 or the gamepad's Back button cancel.");
  return menu_copy_cut(out, size,
                       "Up/Down choose an action, Left/Right the column (gamepad, key 1, key 2), A rebind it. A "
                       "button or key used by another action swaps with it.");
}

// Gives one notice at a time, in the order version, language, widescreen, and an empty text when
// no restart is pending. It compares with the values from the start, so changing a setting back
// removes its notice.
const char* menu_restart_notice(char* out, size_t size) {
  const MenuState& m = g_menu;
  const MenuCallbacks& cb = menu_callbacks();
  // Without a version_switch callback the choice can't take effect, so no notice is given for it.
  if (cb.version_switch != nullptr && m.chosen_version != cb.playing_version)
    return format(out, size,
                  printf_string("Restart the game to play version %s.", datadir_version_name(m.chosen_version)));
  // Compares the language in effect: going from Auto to the language Auto already stood for needs
  // no restart.
  const int language = settings_language();
  if (language != m.language_at_start)
    return format(out, size, printf_string("Restart the game to play in %s.", language_name(language)));
  // The flag marks a host where widescreen can't change while the game runs; elsewhere the row
  // applies at once and needs no notice.
  if ((cb.flags & kMenuFlagWidescreenRestart) != 0 && g_settings.widescreen != m.widescreen_at_start)
    return menu_copy_cut(out, size, "Restart the game to apply the widescreen change.");
  return menu_copy_cut(out, size, "");
}

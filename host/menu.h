// The F1 settings menu: the host's own panel over the suspended game, opened
// with F1 or the gamepad's Back button and driven by pad actions, keys and
// the mouse. Six tabs of rows change the settings, run the data-folder, save
// and cheat actions, and open the remap page, where a gamepad button or a
// key is captured for an action. The panel is painted on the menu's canvas
// and shown as one overlay image. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/datadir_saves.h"
#include "host/window.h"
#include "runtime/input_bindings.h"

struct Canvas;

// What the menu needs of the program around it. A null slot hides or
// disables what needs it.
struct MenuCallbacks {
  void (*window_mode)() = nullptr;                             // 0: after Display and Window size
  void (*vsync)() = nullptr;                                   // 1: after VSync
  void (*volume)() = nullptr;                                  // 2: after Master volume
  void (*quit)() = nullptr;                                    // 3: confirmed Quit; closing after a move
  int (*display_modes)(WindowSize* out, int max) = nullptr;    // 4: the Window size / Resolution row
  int32_t flags = 0;                                           // 5: kMenuFlag*
  int32_t playing_version = 0;                                 //    0 = 1.2.0, 1 = 1.1.3
  void (*version_switch)(int version) = nullptr;               // 6: the Game version row changed
  int (*versions_ready)() = nullptr;                           // 7: imported versions ready to play
  void (*game_import)() = nullptr;                             // 8: Import game files...
  int (*version_removal)(int version) = nullptr;               // 9: Remove game files (0 done)
  int (*save_import)(char* message, uint64_t size) = nullptr;  // 10: Import save... (0 done, -1 not)
  int (*save_export)(char* message, uint64_t size) = nullptr;  // 11: Export save...
  int (*cheat)(int kind) = nullptr;                            // 12: 0 refill, 1 Gold: 1 done, 0 not now, <0 failed
};
static_assert(sizeof(MenuCallbacks) == 13 * 8);

// Flag of MenuCallbacks::flags: a widescreen change needs a restart.
constexpr int32_t kMenuFlagWidescreenRestart = 1 << 1;

constexpr int kMenuRowCount = 48;
constexpr int kMenuTabCount = 6;
constexpr int kMenuPadActions = 11;   // up, down, left, right, a, b, x, l, r, start, y
constexpr int kMenuRemapRows = 16;    // 14 actions, Reset to defaults, Back
constexpr int kMenuRemapColumns = 3;  // Gamepad, Key 1, Key 2
constexpr size_t kMenuSaveMessageSize = 300;
constexpr size_t kMenuRemapMessageSize = 160;

// Row ids with their own behaviour.
enum MenuRow : int {
  kRowGameVersion = 0,
  kRowLanguage = 1,
  kRowDisplay = 2,
  kRowWindowSize = 3,
  kRowVsync = 4,
  kRowLowLatency = 5,
  kRowVolume = 6,
  kRowPauseUnfocused = 7,
  kRowFilter = 8,
  kRowSupersample = 9,
  kRowPost = 10,
  kRowWidescreen = 11,
  kRowScaling = 12,
  kRowFieldZoom = 13,
  kRowFastForwardSpeed = 14,
  kRowMotionSmoothing = 15,
  kRowControllerLook = 16,
  kRowButtonIcons = 17,
  kRowUpscale = 18,
  kRowExpRate = 19,
  kRowGoldRate = 20,
  kRowApRate = 21,
  kRowEncounterRate = 22,
  kRowBattleSpeed = 23,
  kRowInvincible = 24,
  kRowDifficulty = 25,
  kRowLevelCap = 26,
  kRowAlwaysRun = 27,
  kRowStickDeadZone = 28,
  kRowTouchControls = 29,
  kRowTouchSize = 30,
  kRowFastForwardMode = 31,
  kRowTurnMarker = 32,
  kRowColourRed = 33,
  kRowColourGreen = 34,
  kRowColourBlue = 35,
  kRowImportGame = 36,
  kRowDataFolder = 37,
  kRowRemoveVersion = 38,
  kRowBackup = 39,
  kRowImportSave = 40,
  kRowExportSave = 41,
  kRowCheatRefill = 42,
  kRowCheatGold = 43,
  kRowRemap = 44,
  kRowResetColour = 45,
  kRowBack = 46,
  kRowQuit = 47,
};

// A rectangle in window pixels; zero width means none.
struct MenuRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool contains(float px, float py) const { return w > 0 && h > 0 && px >= x && py >= y && px < x + w && py < y + h; }
  bool operator==(const MenuRect&) const = default;
};

struct MenuTab {
  const char* name;
  int rows[14];  // row ids in order, ended by -1
};
extern const MenuTab kMenuTabs[kMenuTabCount];

struct MenuState {
  bool open = false;
  int32_t selected = 0;  // row id
  int32_t tab = 0;
  bool tab_chosen = false;  // a tab was chosen at an earlier opening
  int32_t chosen_version = 0;
  int32_t language_at_start = 1;
  int32_t widescreen_at_start = 0;
  // Two-step confirmations.
  bool quit_armed = false, remove_armed = false, restore_armed = false;
  bool cheat_armed[2] = {};
  bool remove_failed = false;
  int32_t cheat_result[2] = {2, 2};  // 2 idle, 1 done, 0 not now, below 0 failed
  BackupEntry backups[kBackupsKept] = {};
  int32_t backup_count = 0;
  int32_t backup_selected = 0;
  int32_t backup_staged = 0;  // 0 none, 1 staged, -1 failed
  char save_message[kMenuSaveMessageSize] = "";
  // Pad actions 0..10; the four directions repeat.
  bool held[kMenuPadActions] = {};
  uint64_t next_repeat[4] = {};
  // The remap page.
  bool remap_open = false;
  bool capture_waiting = false;
  int32_t remap_row = 0, remap_column = 0;
  uint64_t capture_start = 0;
  char remap_message[kMenuRemapMessageSize] = "";
  uint64_t last_tick = 0;
  float mouse_x = -1.0f, mouse_y = -1.0f;  // (-1, -1): none
  // Recorded by the last drawing (window pixels).
  MenuRect rows[kMenuRowCount], left_arrows[kMenuRowCount], right_arrows[kMenuRowCount];
  MenuRect tabs[kMenuTabCount];
  MenuRect remap_rows[kMenuRemapRows];
  MenuRect remap_cells[kInputActionCount][kMenuRemapColumns];
  MenuRect panel;
  int32_t scroll = 0;  // pixels the row list is scrolled
};

extern MenuState g_menu;

// Copies the callbacks; the language (the code in effect at start) and the
// current widescreen setting become the snapshots of the restart notice; the
// chosen version becomes the playing one. Once, before the window opens.
void menu_set_callbacks(const MenuCallbacks* callbacks, int language);
const MenuCallbacks& menu_callbacks();

bool menu_is_open();
void menu_open();
// Saves the settings and closes; refused while a data-folder move copies.
// After a finished move it saves into the new folder and quits (slot 3).
void menu_close();

// A press or release of pad action 0..10; other actions are ignored.
void menu_pad_button(int action, bool pressed, uint64_t now_ms);
// Once per frame while open: the direction repeat and the capture's limit.
void menu_tick(uint64_t now_ms);
// Offered every gamepad button press and key press (not repeats) before
// anything else; true when a waiting capture took it.
bool menu_capture_pad_button(int button);
bool menu_capture_key(int scancode);
// Mouse motion, or a click (a left-button release), in window pixels.
void menu_mouse(float x, float y, bool click);
void menu_mouse_reset();

// Which rows exist in this run; the visible rows of the current tab in order,
// then Back to the game and Quit the game. Returns the count.
bool menu_row_visible(int row);
int menu_visible_rows(int out[kMenuRowCount]);
bool menu_tab_has_rows(int tab);

// A step of -1 or +1 (or an activation, +1) of the selected row.
void menu_row_change(int delta);
void menu_data_folder_activate();
void menu_backup_activate();
bool menu_row_has_arrows(int row);

// Texts of a row as drawn: its label, its value (empty for rows without
// one), its help line; the remap page's help, the restart notice (empty when
// none applies). Each returns the buffer.
const char* menu_row_label(int row, char* out, size_t size);
const char* menu_row_value(int row, char* out, size_t size);
const char* menu_row_help(int row, char* out, size_t size);
const char* menu_remap_help(char* out, size_t size);
const char* menu_restart_notice(char* out, size_t size);
// The value of a slider row and its maximum (false for other rows).
bool menu_row_slider(int row, int* value, int* maximum);

// Draws the open menu for a window of width x height pixels and shows it;
// nothing while closed.
void menu_draw(int width, int height);
// The panel of one drawing: its place in the window, its size, the scale of
// the 1280 x 720 design and the frame thickness.
struct MenuLayout {
  int32_t x, y, width, height;
  float scale;
  int32_t frame;
  int32_t length(float design) const;  // design pixels x scale, truncated
};
// One row of the main page at canvas row y, h high (recording its rectangles),
// and one cell of the remap table.
void menu_draw_row(Canvas* canvas, const MenuLayout& layout, int row, int32_t y, int32_t h);
// The main page's list of rows between canvas rows top and bottom: scrolled
// so that the selected row is wholly visible, with its scroll bar when the
// rows are taller than the list; only rows wholly inside are drawn.
void menu_draw_list(Canvas* canvas, const MenuLayout& layout, const int* rows, int count, int32_t top, int32_t bottom);
void menu_draw_remap_cell(Canvas* canvas, const MenuLayout& layout, int action, int column, int32_t x, int32_t y,
                          int32_t w, int32_t h);
// The panel image of the last drawing.
const Canvas& menu_canvas();

// The help area's wrapping: the first line, then the rest (leading spaces
// skipped) as the second, which ends in "..." when text remains. Widths in
// pixels at a text size.
struct MenuHelpLines {
  char first[512];
  char second[512];
};
void menu_wrap_help(const char* text, float size, int width, MenuHelpLines* out);

// Copies text into out (size bytes with the terminator), cut at the start of
// a character when it does not fit. Returns out.
char* menu_copy_cut(char* out, size_t size, const char* text);
// Shortens a NUL-terminated text in a buffer of size bytes so that it ends
// with a whole character (a sequence cut by a byte-wise copy goes).
void menu_trim_to_char(char* text, size_t size);

// Closed, no callbacks, every field as at program start, the system
// language and TRX_LOG_TOUCH unread (tests).
void menu_reset_for_tests();

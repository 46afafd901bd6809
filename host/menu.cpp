// The settings menu's state: opening and closing, which rows exist, the pad
// actions with their repeat, the remap page with its capture, and the mouse.
#include "host/menu.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/canvas.h"
#include "host/datadir.h"
#include "host/datadir_move.h"
#include "host/menu_internal.h"
#include "host/settings.h"
#include "runtime/input_bindings.h"
#include "runtime/log.h"

// Shared by the input handlers and the drawing: the drawing records the rectangles here that the
// mouse code tests.
MenuState g_menu;

// The loops over a tab stop only at -1, so each list needs one within its 14 places; the places
// after it are zero, which is itself a valid row id. Back and Quit are left out because
// menu_visible_rows adds them to every tab.
const MenuTab kMenuTabs[kMenuTabCount] = {
    {"Game", {0, 1, 37, 36, 38, 39, 40, 41, -1}},
    {"Gameplay", {19, 20, 21, 22, 23, 24, 25, 26, 27, 42, 43, -1}},
    {"Display", {2, 3, 4, 5, 11, 12, 13, 32, 33, 34, 35, 45, -1}},
    {"Picture", {8, 9, 10, 18, 15, -1}},
    {"Controls", {16, 17, 14, 31, 28, 29, 30, 44, -1}},
    {"Sound", {6, 7, -1}},
};

namespace {

// These numbers index held and next_repeat. The four directions must stay first, 0 to 3, because
// next_repeat has only four places and menu_tick loops from kUp to kRight.
enum Action { kUp = 0, kDown, kLeft, kRight, kA, kB, kX, kL, kR, kStart, kY };

constexpr int kButtonBack = 4;   // SDL_CONTROLLER_BUTTON_BACK
constexpr int kScancodeF1 = 58;  // SDL_SCANCODE_F1
// The remap row on which Back (gamepad column) and F1 (key columns) are bound instead of
// cancelling the capture.
constexpr int kActionMenu = 11;
constexpr uint64_t kRepeatFirstMs = 400;
constexpr uint64_t kRepeatNextMs = 90;
constexpr uint64_t kRepeatLateMs = 250;
constexpr uint64_t kCaptureLimitMs = 5000;

MenuCallbacks g_callbacks;
int g_log_touch = -1;  // -1 unread

// Asks the file system at each call: a path that is set may still name a folder that is not there.
bool data_folder_exists() {
  const char* path = datadir_path();
  struct stat st;
  return path[0] != '\0' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int versions_ready() { return g_callbacks.versions_ready != nullptr ? g_callbacks.versions_ready() : 0; }

void select_first_row() {
  int rows[kMenuRowCount];
  menu_visible_rows(rows);  // never empty: Back and Quit follow every tab
  menu_select_row(rows[0]);
}

// The tab at `from` or, when it has no visible row, the next one that has,
// going by `step` (at most six tries).
int tab_with_rows(int from, int step) {
  int tab = from;
  for (int i = 0; i < kMenuTabCount; ++i) {
    if (menu_tab_has_rows(tab)) return tab;
    // Adding the count before the second remainder repairs a negative one: from tab 0 with step
    // -1, -1 % 6 is -1, and (-1 + 6) % 6 gives 5.
    tab = ((tab + step) % kMenuTabCount + kMenuTabCount) % kMenuTabCount;
  }
  return from;
}

void set_remap_message(const std::string& text) {
  menu_copy_cut(g_menu.remap_message, sizeof g_menu.remap_message, text.c_str());
}

// A or a click on the remap page. Rows below kInputActionCount start a capture for the current
// column; the two after them are the reset and Back.
void remap_activate() {
  MenuState& m = g_menu;
  if (m.remap_row == kInputActionCount) {
    input_bindings_reset();
    set_remap_message("Buttons and keys reset to the defaults.");
  } else if (m.remap_row == kInputActionCount + 1) {
    m.remap_open = false;
  } else {
    m.remap_message[0] = '\0';
    m.capture_waiting = true;
    // No clock reaches this function, so the limit runs from the last tick's time, which menu_tick
    // compares with its own now_ms.
    m.capture_start = m.last_tick;
  }
}

void remap_action(int action) {
  MenuState& m = g_menu;
  // A capture binds to the row and column current when the press arrives, so neither may move
  // while it waits.
  if (m.capture_waiting) return;
  switch (action) {
    case kUp:
      m.remap_row = (m.remap_row + kMenuRemapRows - 1) % kMenuRemapRows;
      break;
    case kDown:
      m.remap_row = (m.remap_row + 1) % kMenuRemapRows;
      break;
    case kLeft:
      if (m.remap_column > 0) --m.remap_column;
      break;
    case kRight:
      if (m.remap_column < kMenuRemapColumns - 1) ++m.remap_column;
      break;
    case kA:
      remap_activate();
      break;
    case kB:
    case kStart:
      m.remap_open = false;
      break;
    default:
      break;
  }
}

void main_action(int action) {
  MenuState& m = g_menu;
  switch (action) {
    case kUp:
    case kDown: {
      int rows[kMenuRowCount];
      const int n = menu_visible_rows(rows);
      // Stays -1 when the selected row is no longer visible; Down then goes to the first row and
      // Up to the last.
      int at = -1;
      for (int i = 0; i < n; ++i)
        if (rows[i] == m.selected) at = i;
      int next;
      if (at < 0)
        next = action == kDown ? 0 : n - 1;
      else
        next = action == kDown ? (at + 1) % n : (at + n - 1) % n;
      menu_select_row(rows[next]);
      break;
    }
    case kLeft:
    case kRight:
      if (menu_row_has_arrows(m.selected)) menu_row_change(action == kLeft ? -1 : 1);
      break;
    case kA:
      if (m.selected == kRowRemap)
        menu_remap_open();
      else if (m.selected == kRowBackup)
        menu_backup_activate();
      else if (m.selected == kRowDataFolder)
        menu_data_folder_activate();
      else
        menu_row_change(1);
      break;
    case kB:
    case kStart:
      menu_close();
      break;
    case kL:
    case kR: {
      const int step = action == kL ? -1 : 1;
      // The neighbouring tab, wrapped at both ends: R on tab 5 gives 0. Tabs without visible rows
      // are then passed over in the same direction.
      const int from = ((m.tab + step) % kMenuTabCount + kMenuTabCount) % kMenuTabCount;
      m.tab = tab_with_rows(from, step);
      m.tab_chosen = true;
      select_first_row();
      break;
    }
    default:
      break;
  }
}

void menu_action(int action) {
  // menu_tick can call this for several directions after testing open once, so it is tested again
  // here.
  if (!g_menu.open) return;
  if (g_menu.remap_open)
    remap_action(action);
  else
    main_action(action);
}

void end_capture(const std::string& message) {
  g_menu.capture_waiting = false;
  set_remap_message(message);
}

bool log_touch() {
  // Only the variable's presence counts, so an empty value or 0 turns the logging on too. The
  // answer is kept after the first call.
  if (g_log_touch < 0) g_log_touch = std::getenv("TRX_LOG_TOUCH") != nullptr ? 1 : 0;
  return g_log_touch == 1;
}

// The remap page's mouse: hovering picks the row (and the cell's column),
// a click acts as A there. Nothing while a capture waits.
void remap_mouse(float x, float y, bool click) {
  MenuState& m = g_menu;
  if (m.capture_waiting) return;
  int row = -1, column = -1;
  for (int r = 0; r < kMenuRemapRows && row < 0; ++r)
    if (m.remap_rows[r].contains(x, y)) row = r;
  if (row < 0) return;
  // Only action rows have cells; indexing remap_cells with the Reset or Back row would run past
  // its end.
  if (row < kInputActionCount)
    for (int c = 0; c < kMenuRemapColumns; ++c)
      if (m.remap_cells[row][c].contains(x, y)) column = c;
  m.remap_row = row;
  if (column >= 0) m.remap_column = column;
  // On an action row a click starts a capture only inside a cell; beside the cells it just selects
  // the row and keeps the column.
  if (click && (row >= kInputActionCount || column >= 0)) remap_activate();
}

}  // namespace

void menu_disarm_all() {
  g_menu.quit_armed = g_menu.remove_armed = g_menu.restore_armed = false;
  g_menu.cheat_armed[0] = g_menu.cheat_armed[1] = false;
}
void menu_select_row(int row) {
  // An armed confirmation belongs to the selected row, so moving away withdraws it. Selecting the
  // same row again must keep it, because a confirming second click passes through here first.
  if (row != g_menu.selected) menu_disarm_all();
  g_menu.selected = row;
}
void menu_remap_open() {
  g_menu.remap_open = true;
  g_menu.remap_message[0] = '\0';
  g_menu.capture_waiting = false;
  g_menu.remap_row = 0;
  g_menu.remap_column = 0;
}
void menu_clear_held() {
  for (bool& h : g_menu.held) h = false;
}

const MenuCallbacks& menu_callbacks() { return g_callbacks; }

void menu_set_callbacks(const MenuCallbacks* callbacks, int language) {
  // The struct is copied, so the caller's need not outlive the call; null empties every slot.
  g_callbacks = callbacks != nullptr ? *callbacks : MenuCallbacks{};
  g_menu.language_at_start = language;
  // The settings must be loaded before this call, or the snapshot holds the wrong starting value.
  g_menu.widescreen_at_start = g_settings.widescreen;
  g_menu.chosen_version = g_callbacks.playing_version;
}

bool menu_is_open() { return g_menu.open; }

// Evaluated anew for each listing, so rows can appear or vanish while the menu is open, as the
// colour rows do with controller_ui.
bool menu_row_visible(int row) {
  const MenuCallbacks& cb = g_callbacks;
  switch (row) {
    case kRowGameVersion:
      return cb.version_switch != nullptr && cb.versions_ready != nullptr && versions_ready() >= 2;
    case kRowTouchControls:
    case kRowTouchSize:
      return false;
    case kRowColourRed:
    case kRowColourGreen:
    case kRowColourBlue:
    case kRowResetColour:
      return g_settings.controller_ui != 0;
    case kRowImportGame:
      return cb.game_import != nullptr;
    case kRowDataFolder:
    case kRowBackup:
      return datadir_path()[0] != '\0';
    // With two versions required, one is still ready after a removal.
    case kRowRemoveVersion:
      return cb.version_switch != nullptr && cb.versions_ready != nullptr && cb.version_removal != nullptr &&
             versions_ready() >= 2;
    case kRowImportSave:
      return cb.save_import != nullptr && data_folder_exists();
    case kRowExportSave:
      return cb.save_export != nullptr && data_folder_exists();
    case kRowCheatRefill:
    case kRowCheatGold:
      return cb.cheat != nullptr;
    default:
      return row >= 0 && row < kMenuRowCount;
  }
}

bool menu_tab_has_rows(int tab) {
  if (tab < 0 || tab >= kMenuTabCount) return false;
  for (const int* r = kMenuTabs[tab].rows; *r >= 0; ++r)
    if (menu_row_visible(*r)) return true;
  return false;
}

// The longest tab lists 12 ids, so with Back and Quit at most 14 places of out are filled.
int menu_visible_rows(int out[kMenuRowCount]) {
  int n = 0;
  const int tab = g_menu.tab >= 0 && g_menu.tab < kMenuTabCount ? g_menu.tab : 0;
  for (const int* r = kMenuTabs[tab].rows; *r >= 0; ++r)
    if (menu_row_visible(*r)) out[n++] = *r;
  out[n++] = kRowBack;
  out[n++] = kRowQuit;
  return n;
}

void menu_open() {
  MenuState& m = g_menu;
  if (m.open) return;
  m.open = true;
  menu_disarm_all();
  m.capture_waiting = false;
  m.remap_open = false;
  menu_clear_held();
  // Marks the pointer as unknown, so the first motion only records where it is and does not change
  // the selection.
  m.mouse_x = m.mouse_y = -1.0f;
  m.cheat_result[0] = m.cheat_result[1] = 2;
  if (datadir_path()[0] != '\0') {
    const int n = datadir_backup_list(m.backups, kBackupsKept);
    // A negative count, a failure, is taken as no backups, and the upper bound keeps the loop
    // below inside the array.
    m.backup_count = n < 0 ? 0 : (n > kBackupsKept ? kBackupsKept : n);
    for (int i = 0; i < m.backup_count; ++i) {
      menu_trim_to_char(m.backups[i].name, sizeof m.backups[i].name);
      menu_trim_to_char(m.backups[i].label, sizeof m.backups[i].label);
    }
    // The list can be shorter than at the previous opening, which would leave the old index past
    // its end.
    if (m.backup_selected >= m.backup_count) m.backup_selected = 0;
  }
  // A tab chosen earlier is kept across openings unless all its rows have since gone.
  if (!m.tab_chosen || !menu_tab_has_rows(m.tab)) m.tab = tab_with_rows(0, 1);
  m.tab_chosen = true;
  select_first_row();
  log_printf("settings: menu open\n");
}

void menu_close() {
  if (!g_menu.open) return;
  const int state = datadir_move_status(nullptr, nullptr, 0);
  if (state == kMoveCopying) return;
  g_menu.open = false;
  g_menu.capture_waiting = false;
  const bool moved = state == kMoveDone;
  // The path must change before settings_save, so that the save lands in the new folder. A path
  // given in TRX_SETTINGS stays in force unless TRX_SETTINGS_LAUNCHER begins with 1.
  if (moved) {
    const char* env = std::getenv("TRX_SETTINGS");
    const char* launcher = std::getenv("TRX_SETTINGS_LAUNCHER");
    if (env == nullptr || env[0] == '\0' || (launcher != nullptr && launcher[0] == '1'))
      settings_set_path(datadir_settings_path());
  }
  if (settings_save() == 0)
    log_printf("settings: menu closed, saved\n");
  else
    log_printf("settings: menu closed; the settings could not be saved\n");
  // Quitting comes last, after the settings are written.
  if (moved && g_callbacks.quit != nullptr) {
    log_printf("settings: data folder moved: closing the game\n");
    g_callbacks.quit();
  }
}

void menu_pad_button(int action, bool pressed, uint64_t now_ms) {
  // Releases are dropped as well while the menu is closed, which is why menu_open clears held.
  if (action < 0 || action >= kMenuPadActions || !g_menu.open) return;
  MenuState& m = g_menu;
  if (!pressed) {
    m.held[action] = false;
    return;
  }
  // Only directions are ever marked held, so a repeated press without a release is ignored for
  // them, while the other actions act on every press.
  if (m.held[action]) return;
  if (action <= kRight) {
    m.held[action] = true;
    m.next_repeat[action] = now_ms + kRepeatFirstMs;
  }
  menu_action(action);
}

void menu_tick(uint64_t now_ms) {
  MenuState& m = g_menu;
  // Kept current even while closed, because a capture takes its start time from it.
  m.last_tick = now_ms;
  if (!m.open) return;
  for (int d = kUp; d <= kRight; ++d) {
    if (!m.held[d] || now_ms < m.next_repeat[d]) continue;
    // A step due at 1400 is still taken at 1650, with the next due at 1740. At 1651 it is too
    // late: nothing moves and the wait starts over until 2051, so a long stall does not cause a
    // stray step.
    if (now_ms - m.next_repeat[d] <= kRepeatLateMs) {
      m.next_repeat[d] = now_ms + kRepeatNextMs;
      menu_action(d);
    } else {
      m.next_repeat[d] = now_ms + kRepeatFirstMs;
    }
  }
  // Testing now_ms against the start first keeps the unsigned subtraction from wrapping. A capture
  // begun at 2000 survives a tick at 7000 and ends at 7001.
  if (m.capture_waiting && now_ms > m.capture_start && now_ms - m.capture_start > kCaptureLimitMs)
    end_capture("No button pressed: unchanged.");
}

bool menu_capture_pad_button(int button) {
  MenuState& m = g_menu;
  if (!m.open || !m.remap_open || !m.capture_waiting) return false;
  const int action = m.remap_row;
  const char* name = input_button_name(button);
  // Cancelling is tested before the column, so Back also leaves a capture in the key columns.
  if (button == kButtonBack && !(m.remap_column == 0 && action == kActionMenu)) {
    end_capture("Cancelled.");
  } else if (m.remap_column != 0) {
    end_capture("That column takes a key: press a key on the keyboard.");
  } else if (name[0] != '\0') {
    input_bind_pad_button(action, button);
    end_capture(std::string(input_action_display_name(action)) + ": " + name);
    // After a rebinding, the release of a held button could arrive as a different action and leave
    // a direction repeating.
    menu_clear_held();
  } else {
    end_capture("That button cannot be used.");
  }
  return true;
}

bool menu_capture_key(int scancode) {
  MenuState& m = g_menu;
  if (!m.open || !m.remap_open || !m.capture_waiting) return false;
  const int action = m.remap_row;
  if (scancode == kScancodeF1 && !(m.remap_column != 0 && action == kActionMenu)) {
    end_capture("Cancelled.");
  } else if (m.remap_column == 0) {
    end_capture("That column takes a gamepad button.");
  } else {
    // Column 0 is the gamepad's, so columns 1 and 2 become key slots 0 and 1.
    input_bind_key(action, m.remap_column - 1, scancode);
    end_capture(std::string(input_action_display_name(action)) + ": " + input_key_name(scancode));
    menu_clear_held();
  }
  return true;
}

void menu_mouse(float x, float y, bool click) {
  MenuState& m = g_menu;
  if (!m.open) return;
  const bool known = m.mouse_x != -1.0f || m.mouse_y != -1.0f;
  const bool moved = known && (x != m.mouse_x || y != m.mouse_y);
  m.mouse_x = x;
  m.mouse_y = y;
  // A pointer at rest must not take the selection back from the pad or keys; a click counts even
  // without motion.
  if (!click && !moved) return;
  if (click && log_touch())
    log_printf("settings_ui: click %.0f %.0f, panel %d %d %d %d\n", x, y, m.panel.x, m.panel.y, m.panel.w, m.panel.h);
  if (m.remap_open) {
    remap_mouse(x, y, click);
    return;
  }
  if (click)
    for (int t = 0; t < kMenuTabCount; ++t)
      if (m.tabs[t].contains(x, y)) {
        // A tab without visible rows passes the click on to the next one to the right that has
        // some.
        m.tab = tab_with_rows(t, 1);
        m.tab_chosen = true;
        select_first_row();
        return;
      }
  int rows[kMenuRowCount];
  const int n = menu_visible_rows(rows);
  int row = -1;
  for (int i = 0; i < n && row < 0; ++i)
    if (m.rows[rows[i]].contains(x, y)) row = rows[i];
  if (row < 0) return;
  menu_select_row(row);
  if (!click) return;
  const MenuRect& left = m.left_arrows[row];
  // The arrows step through the backups; a click anywhere else on the row activates it.
  if (row == kRowBackup) {
    if (left.contains(x, y))
      menu_row_change(-1);
    else if (m.right_arrows[row].contains(x, y))
      menu_row_change(1);
    else
      menu_backup_activate();
  } else if (row == kRowDataFolder) {
    menu_data_folder_activate();
  } else if (row <= kRowColourBlue) {
    // The left arrow steps back and everything from there to the right steps forward; a click
    // before the arrow does nothing. A row without arrows has a zero width and ignores the click.
    if (left.contains(x, y))
      menu_row_change(-1);
    else if (left.w > 0 && x >= left.x)
      menu_row_change(1);
  } else {
    // Here the place within the row does not matter: a click is one activation.
    menu_row_change(1);
  }
}

void menu_mouse_reset() { g_menu.mouse_x = g_menu.mouse_y = -1.0f; }

char* menu_copy_cut(char* out, size_t size, const char* text) {
  if (out == nullptr || size == 0) return out;
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  size_t n = length < size ? length : size - 1;
  // text[n] is the first byte left out; if it continues a character, that character began earlier
  // and must go whole. For "aé" (61 C3 A9) and size 3, n starts at 2, finds A9, and steps to 1,
  // leaving "a".
  if (n < length)  // cut: back to the start of a character
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xc0) == 0x80) --n;
  if (n > 0) std::memcpy(out, text, n);
  out[n] = '\0';
  return out;
}

void menu_trim_to_char(char* text, size_t size) {
  if (text == nullptr || size == 0) return;
  // Ends the text inside the buffer even when the copy that filled it left no terminator, so
  // strlen cannot run past it.
  text[size - 1] = '\0';
  const size_t n = std::strlen(text);
  // The start of the last character: at most three continuation bytes back.
  size_t i = n;
  while (i > 0 && n - i < 3 && (static_cast<uint8_t>(text[i - 1]) & 0xc0) == 0x80) --i;
  if (i == 0) return;
  const uint8_t lead = static_cast<uint8_t>(text[i - 1]);
  if (lead < 0xc0) return;  // a whole ASCII character, or bytes without a lead: left as they are
  // Cuts at the lead byte when fewer bytes are present than it announces. In 61 C3, i is 2 and one
  // byte is there, but C3 starts a two-byte character, so "a" remains.
  if (n - (i - 1) < static_cast<size_t>(utf8_char_len(lead))) text[i - 1] = '\0';
}

void menu_reset_for_tests() {
  // g_settings is not touched; a test that changes settings has to restore them itself.
  g_menu = MenuState{};
  g_callbacks = MenuCallbacks{};
  g_log_touch = -1;
#if TRX_TEST_HOOKS
  settings_system_language_reset();
#endif
}

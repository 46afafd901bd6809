/*
 * Translates keyboard scancodes and gamepad buttons into actions, and bindings back into names and
 * glyph numbers for prompts. The constant table kActions holds the defaults; g_bindings starts as
 * a copy of it and is what most lookups read and the bind calls change. Settings pass through
 * input_controls_read one key and value at a time and come back out of input_controls_write in the
 * same form. Key names depend on two callbacks that must be set beforehand: without them key lines
 * change nothing and no settings are written.
 */
#include "runtime/input_bindings.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct ActionInfo {
  const char* settings_name;
  const char* display_name;
  int button;
  int key1;
  int key2;
};

// An action is its index in this table. kRowAction and the fixed results 11 and 4 in the lookups
// rely on the order, so moving a row means changing them too. A key of 0 leaves that slot empty.
constexpr ActionInfo kActions[kInputActionCount] = {
    {"up", "Up", 11, 82, 26},
    {"down", "Down", 12, 81, 22},
    {"left", "Left", 13, 80, 4},
    {"right", "Right", 14, 79, 7},
    {"a", "A (OK)", 0, 40, 29},
    {"b", "B (Back)", 1, 41, 27},
    {"x", "X", 2, 6, 0},
    {"l", "L", 9, 20, 0},
    {"r", "R (Map)", 10, 8, 0},
    {"start", "Start (Pause)", 6, 42, 0},
    {"y", "Y", 3, 25, 0},
    {"menu", "Menu (F1)", 4, 58, 0},
    {"ff", "Fast-forward (hold)", kInputButtonRightTrigger, 43, 0},
    {"run", "Run (hold)", kInputButtonLeftTrigger, 225, 229},
};

// Prompt rows 0..9: a, b, x, y, l, r, run, ff, start, menu.
constexpr int kRowAction[10] = {4, 5, 6, 10, 7, 8, 13, 12, 9, 11};

struct Bindings {
  // -1 stands for no button, whereas an empty key slot holds 0.
  int button[kInputActionCount];
  int key[kInputActionCount][2];
};

// Filled during start-up, so lookups work even if input_bindings_reset is never called.
Bindings g_bindings = [] {
  Bindings b{};
  for (int i = 0; i < kInputActionCount; ++i) {
    b.button[i] = kActions[i].button;
    b.key[i][0] = kActions[i].key1;
    b.key[i][1] = kActions[i].key2;
  }
  return b;
}();

int g_deadzone_percent = 25;
InputKeyNameFn g_name_of = nullptr;
InputKeyCodeFn g_code_of = nullptr;

bool ascii_ieq(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    // Folds only A to Z by hand, so the result does not depend on the locale.
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

int action_by_settings_name(const char* name) {
  for (int i = 0; i < kInputActionCount; ++i)
    if (std::strcmp(kActions[i].settings_name, name) == 0) return i;
  return -1;
}

int button_by_name(const char* name) {
  for (int code = 0; code <= kInputButtonRightTrigger; ++code) {
    const char* n = input_button_name(code);
    // Code 5 has an empty name, which must not match an empty argument.
    if (*n != '\0' && ascii_ieq(n, name)) return code;
    // Jumps over the nameless codes between 20 and the triggers: the loop's own increment then
    // lands on kInputButtonLeftTrigger.
    if (code == 20) code = kInputButtonLeftTrigger - 1;
  }
  return -2;
}

// A key piece of a key_<action> value: "none" or empty is no key.
int key_from_piece(std::string piece) {
  // Only blanks in front are dropped, so "Left Shift" keeps its inner space. g_code_of is called
  // unchecked below; input_controls_read makes sure it is set.
  size_t start = piece.find_first_not_of(" \t");
  piece = start == std::string::npos ? std::string() : piece.substr(start);
  if (piece.empty() || ascii_ieq(piece.c_str(), "none")) return 0;
  int code = g_code_of(piece.c_str());
  return code > 0 ? code : 0;
}

}  // namespace

void input_bindings_reset() {
  for (int i = 0; i < kInputActionCount; ++i) {
    g_bindings.button[i] = kActions[i].button;
    g_bindings.key[i][0] = kActions[i].key1;
    g_bindings.key[i][1] = kActions[i].key2;
  }
}

int input_action_for_key(int scancode) {
  // Empty slots hold 0, so without this test scancode 0 would match the first action with a free
  // slot.
  if (scancode <= 0) return -1;
  for (int i = 0; i < kInputActionCount; ++i)
    if (g_bindings.key[i][0] == scancode || g_bindings.key[i][1] == scancode) return i;
  // F1, and the system's back key (AC Back, 270 in SDL2's numbering).
  if (scancode == 58 || scancode == 270) return 11;
  // Reached only when no binding uses the key, so a player's own choice for 88 wins over this
  // fixed one.
  if (scancode == 88) return 4;
  return -1;
}

int input_action_for_button(int button) {
  if (button < 0) return -1;
  for (int i = 0; i < kInputActionCount; ++i)
    if (g_bindings.button[i] == button) return i;
  // Button 4 opens the menu only while no action is bound to it; bound to "x", for example, it
  // gives "x".
  return button == 4 ? 11 : -1;
}

int input_default_action_for_button(int button) {
  if (button < 0) return -1;
  for (int i = 0; i < kInputActionCount; ++i)
    if (kActions[i].button == button) return i;
  return -1;
}

void input_bind_pad_button(int action, int button) {
  if (action < 0 || action >= kInputActionCount) return;
  // The action that had the wanted button receives this one's old button in exchange. With a on 0
  // and b on 1, binding b to 0 moves a to 1.
  int old = g_bindings.button[action];
  for (int i = 0; i < kInputActionCount; ++i)
    if (i != action && g_bindings.button[i] == button) g_bindings.button[i] = old;
  g_bindings.button[action] = button;
}

void input_bind_key(int action, int slot, int scancode) {
  if (action < 0 || action >= kInputActionCount || slot < 0 || slot > 1) return;
  int old = g_bindings.key[action][slot];
  // Clearing a slot skips the exchange: many slots hold 0, and each would otherwise receive the
  // old key. For a real key the exchange covers both slots of every action, so giving "up" 40 in
  // slot 0 hands 82 to "a".
  if (scancode != 0) {
    for (int i = 0; i < kInputActionCount; ++i)
      for (int s = 0; s < 2; ++s)
        if (!(i == action && s == slot) && g_bindings.key[i][s] == scancode) g_bindings.key[i][s] = old;
  }
  g_bindings.key[action][slot] = scancode;
}

const char* input_action_display_name(int action) {
  return action >= 0 && action < kInputActionCount ? kActions[action].display_name : "";
}

const char* input_action_settings_name(int action) {
  return action >= 0 && action < kInputActionCount ? kActions[action].settings_name : "";
}

const char* input_button_name(int button) {
  // Settings files store these words, so a changed word no longer matches what was saved earlier.
  static const char* const kNames[21] = {"south",   "east",   "west",    "north",   "back",    "",        "start",
                                         "lstick",  "rstick", "lb",      "rb",      "dpup",    "dpdown",  "dpleft",
                                         "dpright", "misc1",  "paddle1", "paddle2", "paddle3", "paddle4", "touchpad"};
  if (button >= 0 && button <= 20) return kNames[button];
  if (button == kInputButtonLeftTrigger) return "lt";
  if (button == kInputButtonRightTrigger) return "rt";
  return "";
}

void input_key_name_callbacks_set(InputKeyNameFn name_of, InputKeyCodeFn code_of) {
  g_name_of = name_of;
  g_code_of = code_of;
}

const char* input_key_name(int scancode) {
  // Callers always get a string, empty when the key or its name is unknown, and never null.
  if (scancode <= 0 || g_name_of == nullptr) return "";
  const char* n = g_name_of(scancode);
  return n != nullptr ? n : "";
}

int input_button_glyph(int button) {
  switch (button) {
    case 0:
    case 1:
    case 2:
    case 3:
      return button;
    case 9:
      return 4;
    case 10:
      return 5;
    case kInputButtonLeftTrigger:
      return 6;
    case kInputButtonRightTrigger:
      return 7;
    case 6:
      return 8;
    case 4:
      return 9;
    case 11:
    case 12:
      return 11;
    case 13:
    case 14:
      return 12;
    case 7:
      return 13;
    case 8:
      return 14;
    default:
      return -1;
  }
}

int input_row_button_glyph(int row) {
  if (row < 0 || row > 9) return row;
  // With the default bindings each row's glyph equals its row number: row 6 is "run", on the left
  // trigger, which gives 6. Returning the row for a button without a glyph therefore shows the
  // default one.
  int glyph = input_button_glyph(g_bindings.button[kRowAction[row]]);
  return glyph < 0 ? row : glyph;
}

const char* input_row_key_name(int row) {
  if (row < 0 || row > 9) return nullptr;
  const int* keys = g_bindings.key[kRowAction[row]];
  // The first slot is preferred and the second used only when that is empty. Null means no key at
  // all, while "" means a key whose name is unknown.
  int key = keys[0] != 0 ? keys[0] : keys[1];
  if (key == 0) return nullptr;
  switch (key) {
    case 40:
      return "Enter";
    case 41:
      return "Esc";
    case 42:
      return "Bksp";
    case 43:
      return "Tab";
    case 44:
      return "Space";
    case 224:
    case 228:
      return "Ctrl";
    case 225:
    case 229:
      return "Shift";
    case 226:
    case 230:
      return "Alt";
    default:
      return input_key_name(key);
  }
}

// Returns 1 when the key is one of these settings, even if its value is unusable, and 0 when it is
// not.
int input_controls_read(const char* key, const char* value) {
  if (std::strcmp(key, "stick_deadzone") == 0) {
    long v = std::strtol(value, nullptr, 10);
    // Limits the value to 10..50 and rounds down to a multiple of 5: 37 becomes 35, 7 becomes 10.
    // Text that is no number reads as 0 and so becomes 10.
    if (v < 10)
      v = 10;
    else if (v > 50)
      v = 50;
    else
      v -= v % 5;
    g_deadzone_percent = static_cast<int>(v);
    return 1;
  }
  bool pad = std::strncmp(key, "pad_", 4) == 0;
  if (!pad && std::strncmp(key, "key_", 4) != 0) return 0;
  int action = action_by_settings_name(key + 4);
  if (action < 0) return 0;
  if (pad) {
    if (*value == '\0' || ascii_ieq(value, "none")) {
      g_bindings.button[action] = -1;
    } else {
      int code = button_by_name(value);
      // An unknown name keeps the present binding. Nothing is exchanged with other actions here,
      // so the result does not depend on the order of the lines.
      if (code >= 0) g_bindings.button[action] = code;
    }
    return 1;
  }
  if (g_code_of == nullptr) return 1;
  std::string v(value, strnlen(value, 95));
  size_t comma = v.find(',');
  std::string first = v.substr(0, comma);
  std::string second;
  if (comma != std::string::npos) {
    second = v.substr(comma + 1);
    // Anything after a second comma is ignored: "Return,Space,Tab" keeps the first two.
    second = second.substr(0, second.find(','));
  }
  g_bindings.key[action][0] = key_from_piece(first);
  // Without a comma second is empty, so a line naming one key also clears the second slot.
  g_bindings.key[action][1] = key_from_piece(second);
  return 1;
}

void input_controls_write(FILE* file) {
  // Stops before the buttons and the dead zone as well; writing key lines without names would save
  // every key as "none".
  if (g_name_of == nullptr) return;
  std::fputs(
      "# controls (F1 > Controls > Remap buttons): pad_<action>=<button> (south east west north lb rb lt rt start "
      "back lstick rstick\n"
      "# dpup dpdown dpleft dpright paddle1..4 misc1 touchpad, or none), key_<action>=<key>[,<key>] (SDL key "
      "names, e.g. Return, Left Shift).\n"
      "# F1 and the gamepad's Back button always open the menu as well; the left stick always walks.\n",
      file);
  for (int i = 0; i < kInputActionCount; ++i) {
    const char* button = input_button_name(g_bindings.button[i]);
    std::fprintf(file, "pad_%s=%s\n", kActions[i].settings_name, *button != '\0' ? button : "none");
    const char* k1 = input_key_name(g_bindings.key[i][0]);
    const char* k2 = input_key_name(g_bindings.key[i][1]);
    // A lone second key is written with "none" in front, as in "none,Tab", so that it returns to
    // the second slot when read.
    std::fprintf(file, "key_%s=%s%s%s\n", kActions[i].settings_name, *k1 != '\0' ? k1 : "none", *k2 != '\0' ? "," : "",
                 k2);
  }
  std::fprintf(file,
               "# stick_deadzone: percent of the stick's travel ignored, 10..50 (default 25)\nstick_deadzone=%d\n",
               g_deadzone_percent);
}

int input_binding_button(int action) {
  return action >= 0 && action < kInputActionCount ? g_bindings.button[action] : -1;
}

int input_binding_key(int action, int slot) {
  if (action < 0 || action >= kInputActionCount || slot < 0 || slot > 1) return 0;
  return g_bindings.key[action][slot];
}

int input_stick_deadzone_percent() { return g_deadzone_percent; }
// Stores the number as given; limits and rounding are applied only when settings are read.
void input_stick_deadzone_percent_set(int percent) { g_deadzone_percent = percent; }

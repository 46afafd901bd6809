// The on-screen text entry: opened when the game asks its Java side for a
// text box, it shows a text field with a length counter and a keyboard of
// character pages that the pad, the arrow keys or the mouse work, while
// typed text from the system's text input goes straight into the field. OK
// hands the text to the game (java_text_box_result), cancel leaves the
// game's own text. Main thread only.
#pragma once

#include <cstdint>

struct Canvas;

struct TextEntryRect {
  int32_t x = 0, y = 0, w = 0, h = 0;  // window pixels; w or h 0: none
  bool operator==(const TextEntryRect&) const = default;
};

constexpr int kTextEntryMaxRows = 5;  // character rows of the largest page
constexpr int kTextEntryColumns = 10;
constexpr int kTextEntrySpecialKeys = 5;  // next page, space, delete, cancel, OK
constexpr int kTextEntryTextBytes = 255;

struct TextEntryState {
  char text[kTextEntryTextBytes + 1] = "";  // well-formed UTF-8 without control characters
  int32_t limit = 6;                        // units: a character counts 1, a 4-byte character 2
  bool open = false;
  bool selected = false;       // the initial text: the first typed character or backspace replaces it
  int32_t language = 1;        // the game language code when the entry opened
  int32_t page = 0;            // among the pages in use
  int32_t row = 0;             // 0..rows of the page; the row count itself is the special row
  int32_t column = 0;          // 0..9 on a character row
  int32_t special_column = 0;  // 0..4 on the special row
  // Per row ten keys; the special row's five keys in the row after the last
  // character row of the page. Recorded by the drawing.
  TextEntryRect keys[kTextEntryMaxRows + 1][kTextEntryColumns];
  TextEntryRect ok, cancel, panel;
  bool drawn = false;         // the rectangles belong to this opening
  bool keys_current = false;  // ... and to the page now shown
};

extern TextEntryState g_text_entry;

// A keyboard page: its name and up to five rows of ten characters (UTF-8;
// the byte 0x01 is the voicing-mark key, 0x02 the small-kana key).
struct KeyboardPage {
  const char* name;
  int32_t rows;
  const char* row[kTextEntryMaxRows];
};
constexpr char kKeyVoicing = '\x01';
constexpr char kKeySmallKana = '\x02';

extern const KeyboardPage kKeyboardPages[5];
// The pages in use for a game language code: all five for Japanese (0),
// the Latin upper case, lower case and digits pages otherwise.
const KeyboardPage* edittext_pages(int language, int* count);
// The current page of the open entry.
const KeyboardPage& edittext_page();

// The texts of a game language code (codes other than 0..8 use English).
struct TextEntryStrings {
  const char* help;
  const char* caption;  // empty in every language; not drawn
  const char* space;
  const char* del;
  const char* cancel;
  const char* ok;
};
const TextEntryStrings& edittext_strings(int language);

// Units of a well-formed UTF-8 text.
int edittext_units(const char* text);

// Opens the entry with the game's text (its well-formed characters within
// 255 bytes, also beyond the limit) and a limit in units (6 for 0 or less)
// that binds what is typed; the pad
// actions go to edittext_pad until it closes. Opening again starts over.
void edittext_open(const char* text, int limit);
bool edittext_is_open();
// Text from the system's text input; only well-formed characters from 0x20
// up are taken, each while it fits.
void edittext_type(const char* utf8);
// From the keyboard: 1 Backspace, 2 Enter (OK), 3 Escape (cancel).
void edittext_key(int kind);
// Pad actions 0..9: up, down, left, right, A, B, X, L, R, Start.
void edittext_pad(int action);
// A left click in window pixels: a key is pressed, outside the panel cancels.
void edittext_mouse(float x, float y);
// Draws the entry for a drawable of width x height; the caret blinks with
// the frame number. Nothing while closed.
void edittext_draw(int width, int height, int frame);

// Presses the key at (row, column) of the current page (column = the special
// column on the special row).
void edittext_press_key(int row, int column);
// The kana marks on the last character: 0 voicing marks, 1 small kana.
void edittext_kana_mark(int kind);

// The panel image of the last drawing (tests and screenshots).
const Canvas& edittext_canvas();

// The program entry's text-box opener (java_edit_text_opener_set): opens the
// entry and starts the system's text input.
void edittext_start(const char* text, int limit);
// Once a frame and after every event the entry handles: stops the system's
// text input when the entry is closed and the input is still running.
void edittext_text_input_sync();

// Closed, empty, no pad handler of its own (tests).
void edittext_reset_for_tests();

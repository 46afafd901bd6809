// The prompt bar's entries: the pad buttons that act on the current screen
// with the game's words, and the source through which each engine hands
// them (with the battle target box, the title prompt's anchor and the
// window mapping) to the bar's drawing. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Button numbers of the entries: the pad UI's buttons, and the right stick.
enum PromptButton : int32_t {
  kPromptUp = 0,
  kPromptDown = 1,
  kPromptLeft = 2,
  kPromptRight = 3,
  kPromptA = 4,
  kPromptB = 5,
  kPromptX = 6,
  kPromptL = 7,
  kPromptR = 8,
  kPromptStart = 9,
  kPromptY = 10,
  kPromptRightStick = 11,
};
constexpr uint32_t kPromptHighlighted = 1, kPromptWithR = 2;

struct PromptEntry {
  int32_t button;
  int32_t text_id;  // a game text id, 0 none
  uint32_t flags;   // kPromptHighlighted, kPromptWithR
  uint32_t reserved;
  const char* text;  // a host UTF-8 text, or null (then the game text of text_id)
};
static_assert(sizeof(PromptEntry) == 24);
static_assert(offsetof(PromptEntry, button) == 0);
static_assert(offsetof(PromptEntry, text_id) == 4);
static_assert(offsetof(PromptEntry, flags) == 8);
static_assert(offsetof(PromptEntry, reserved) == 12);
static_assert(offsetof(PromptEntry, text) == 16);

// The glyph row (canvas_draw_button_glyph) of a button, and its log name.
int padui_prompt_glyph_row(int button);
const char* padui_prompt_button_name(int button);

// The host labels of the world map by game language: 0 zoom in, 1 zoom
// out, 2 scroll; and the page word.
const char* padui_zoom_label(int i);
const char* padui_page_label();

// The battle target box: the area origin in window pixels, choice (1 all,
// 2 single), side (1 enemies, 2 allies).
struct PadUiTargetPrompt {
  float x, y;
  int choice, side;
};

// What the engine's game reading gives the bar.
struct PadUiPromptSource {
  // The entries of the current screen; 0 when the capacity is at most 5.
  int (*entries)(PromptEntry* entries, int capacity);
  // The title prompt's anchor in window pixels (x, y, w, h), cleared; false none.
  bool (*anchor_take)(int width, int height, int rect[4]);
  bool (*target_state)(PadUiTargetPrompt* out);
  // The game is in battle; in the title scene.
  bool (*battle)();
  bool (*title)();
  // The item select list's row (padui_select_list_row), -1 none.
  int (*select_row)();
  // The bar's right edge for a window.
  int (*right_edge)(int width, int height);
  // The window's bottom safe-area inset in pixels.
  int (*safe_area_bottom)();
};
void padui_prompt_source_set(const PadUiPromptSource* source);
const PadUiPromptSource* padui_prompt_source();

// The glyph-width function of the controller look's title prompt
// (size, glyph style, prompt row); registered by the prompt bar's frame.
using PadUiGlyphWidthFn = int (*)(int size, int style, int row);
void padui_glyph_width_set(PadUiGlyphWidthFn fn);
PadUiGlyphWidthFn padui_glyph_width();

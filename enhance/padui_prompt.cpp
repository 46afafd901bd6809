/*
 * Holds the words, glyph rows and log names of the pad prompts, and two registered pointers
 * through which the engine side and the drawing side find each other. Labels are looked up by the
 * game's current language at each call, so a language change shows at the next one. Either pointer
 * is null until its setter has run.
 */
#include "enhance/padui_prompt.h"

#include "runtime/java_state.h"

namespace {

const PadUiPromptSource* g_source = nullptr;
PadUiGlyphWidthFn g_glyph_width = nullptr;

struct LanguageLabels {
  int language;
  const char* text[4];  // zoom in, zoom out, scroll, page
};
constexpr LanguageLabels kLabels[] = {
    {0, {"拡大", "縮小", "移動", "ページ"}}, {2, {"Zoom avant", "Zoom arrière", "Déplacer", "Page"}},
    {6, {"放大", "缩小", "移动", "翻页"}},   {7, {"放大", "縮小", "移動", "翻頁"}},
    {8, {"확대", "축소", "이동", "페이지"}},
};
constexpr LanguageLabels kOther = {-1, {"Zoom in", "Zoom out", "Scroll", "Page"}};

const LanguageLabels& labels() {
  const int language = java_language();
  for (const LanguageLabels& l : kLabels)
    if (l.language == language) return l;
  return kOther;
}

}  // namespace

// Numbers outside the table get row 8 and are never used as an index.
int padui_prompt_glyph_row(int button) {
  static constexpr int kRows[12] = {11, 8, 12, 8, 0, 1, 2, 4, 5, 8, 3, 14};
  return button >= 0 && button < 12 ? kRows[button] : 8;
}

const char* padui_prompt_button_name(int button) {
  static const char* const kNames[12] = {"up", "down", "left", "right", "A", "B", "X", "L", "R", "Start", "Y", "RS"};
  return button >= 0 && button < 12 ? kNames[button] : "?";
}

const char* padui_zoom_label(int i) { return i >= 0 && i < 3 ? labels().text[i] : ""; }
const char* padui_page_label() { return labels().text[3]; }

void padui_glyph_width_set(PadUiGlyphWidthFn fn) { g_glyph_width = fn; }
PadUiGlyphWidthFn padui_glyph_width() { return g_glyph_width; }

// Keeps the pointer and copies nothing, so the source must outlive its registration; null removes
// it.
void padui_prompt_source_set(const PadUiPromptSource* source) { g_source = source; }
const PadUiPromptSource* padui_prompt_source() { return g_source; }

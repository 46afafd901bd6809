// The text entry's picture: the panel with the text field, the counter line
// and the keys, painted on its canvas and shown as one overlay image. The
// layout is designed for 1280 x 720 and scaled by the window.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "enhance/ctrlui_state.h"
#include "host/canvas.h"
#include "host/edittext.h"
#include "render/layout.h"
#include "render/overlay.h"
#include "runtime/arith.h"

namespace {

constexpr uint32_t kPanel = canvas_rgba(0x18, 0x20, 0x30, 0xf0);
constexpr uint32_t kBorder = canvas_rgba(0xe0, 0xe0, 0xe0, 0xff);
constexpr uint32_t kSelection = canvas_rgba(0x40, 0x70, 0xb0, 0xff);
constexpr uint32_t kWhite = canvas_rgba(0xff, 0xff, 0xff, 0xff);
constexpr uint32_t kCounter = canvas_rgba(0xaa, 0xb4, 0xd2, 0xff);
constexpr uint32_t kKey = canvas_rgba(0x30, 0x3e, 0x5a, 0xff);
constexpr uint32_t kKeyLit = canvas_rgba(0x48, 0x6a, 0xa0, 0xff);
constexpr uint32_t kKeyFrame = canvas_rgba(0xfa, 0xf5, 0xe1, 0xff);

Canvas g_canvas;

void edittext_draw_key(Canvas* c, int x, int y, int w, int h, const char* label, float size, bool lit) {
  canvas_fill_rect(c, x, y, w, h, lit ? kKeyLit : kKey);
  if (lit) canvas_frame_rect(c, x, y, w, h, std::max(h, 47) / 16, kKeyFrame);
  const int tw = canvas_text_width(size, label), th = canvas_text_height(size);
  canvas_draw_text(c, x + (w - tw) / 2, y + (h - th) / 2, size, label, kWhite);
}

// The glyph rows of a help word: A, B, X, L/R and Start; 0 for other words.
int help_glyphs(const std::string& word, int rows[2]) {
  static const struct {
    const char* word;
    int count, rows[2];
  } kWords[] = {{"A", 1, {0}}, {"B", 1, {1}}, {"X", 1, {2}}, {"L/R", 2, {4, 5}}, {"Start", 1, {8}}};
  for (const auto& w : kWords)
    if (word == w.word) {
      std::copy(w.rows, w.rows + w.count, rows);
      return w.count;
    }
  return 0;
}

// "units/limit" and the help line, its words A, B, X, L/R and Start drawn as
// button glyphs of the current style at the line's height.
void draw_counter_with_glyphs(Canvas* c, int x, int y, float size, const char* counter, const char* help) {
  x += canvas_draw_text(c, x, y, size, counter, kCounter);
  const int g = canvas_text_height(size);
  const int style = ctrlui_glyph_style();
  const std::string line = help;
  for (size_t begin = 0; begin < line.size();) {
    size_t end = line.find("  ", begin);
    if (end == std::string::npos) end = line.size();
    const std::string part = line.substr(begin, end - begin);
    begin = end + 2;
    if (part.empty()) continue;
    x += g;  // parts are one glyph height apart
    const size_t space = part.find(' ');
    int rows[2];
    const int n = help_glyphs(part.substr(0, space), rows);
    std::string rest = part;
    if (n > 0) {
      for (int i = 0; i < n; ++i) x += canvas_draw_button_glyph(c, x, y, g, style, rows[i]) + g / 6;
      rest = space == std::string::npos ? "" : part.substr(space + 1);
    }
    x += canvas_draw_text(c, x, y, size, rest.c_str(), kCounter);
  }
}

}  // namespace

const Canvas& edittext_canvas() { return g_canvas; }

void edittext_draw(int W, int H, int frame) {
  TextEntryState& e = g_text_entry;
  if (!e.open || W <= 0 || H <= 0) return;
  const float s = std::min(static_cast<float>(W) / 1280.0f, static_cast<float>(H) / 720.0f);
  auto L = [s](float length) { return arm::f2i(length * s); };
  const bool japanese = e.language == 0;

  // 1. The panel, centred, moved with the game picture.
  const int pw = std::max(1, L(900)), ph = std::max(1, L(japanese ? 524 : 400));
  const int px = (W - pw) / 2;
  const int py = (H - ph) / 2 + gl_layout_picture_shift(W, H);

  // 2. Background and border.
  Canvas* c = &g_canvas;
  canvas_resize(c, pw, ph, kPanel);
  if (c->pixels == nullptr) return;  // no memory for the picture: nothing to show or click
  const int t = std::max(1, L(2));
  canvas_frame_rect(c, 0, 0, c->width, c->height, t, kBorder);

  // 3. The text field: selection box, text, blinking caret, underline.
  const int margin = L(30);
  const float text_size = 34.0f * s;
  const int text_h = canvas_text_height(text_size);
  if (e.selected) canvas_fill_rect(c, margin, L(22), canvas_text_width(text_size, e.text), text_h, kSelection);
  const int advance = canvas_draw_text(c, margin, L(22), text_size, e.text, kWhite);
  if ((frame / 30) % 2 == 0) canvas_fill_rect(c, margin + advance + t, L(26), std::max(1, L(3)), text_h - L(8), kWhite);
  canvas_fill_rect(c, margin, L(26) + text_h, pw - L(60), t, kBorder);

  // 4. The counter line.
  const TextEntryStrings& strings = edittext_strings(e.language);
  const int counter_y = L(22) + L(12) + text_h;
  const float counter_size = 18.0f * s;
  char counter[64];
  std::snprintf(counter, sizeof counter, "%d/%d", edittext_units(e.text), e.limit);
  if (ctrlui_active() != 0) {
    draw_counter_with_glyphs(c, margin, counter_y, counter_size, counter, strings.help);
  } else {
    const std::string line = std::string(counter) + "   " + strings.help;
    canvas_draw_text(c, margin, counter_y, counter_size, line.c_str(), kCounter);
  }

  // 5, 6. The keys, the cursor's highlighted, each rectangle recorded.
  for (auto& row : e.keys)
    for (TextEntryRect& r : row) r = TextEntryRect{};
  const int gap = L(6), kw = (pw - L(60) - L(54)) / 10, kh = L(56), keys_y = L(130);
  const float key_size = 24.0f * s;
  const KeyboardPage& page = edittext_page();
  const int rows = page.rows;
  for (int i = 0; i < rows; ++i) {
    const char* p = page.row[i];
    for (int j = 0; j < kTextEntryColumns && *p != '\0'; ++j) {
      const int len = std::min<int>(utf8_char_len(static_cast<uint8_t>(*p)), static_cast<int>(std::strlen(p)));
      char label[8] = {};
      if (*p == kKeyVoicing)
        std::strcpy(label, "゛゜");
      else if (*p == kKeySmallKana)
        std::strcpy(label, "小");
      else
        std::memcpy(label, p, static_cast<size_t>(len));
      p += len;
      const int x = margin + j * (kw + gap), y = keys_y + i * (kh + gap);
      edittext_draw_key(c, x, y, kw, kh, label, key_size, e.row == i && e.column == j);
      e.keys[i][j] = TextEntryRect{px + x, py + y, kw, kh};
    }
  }
  int count = 0;
  const KeyboardPage* pages = edittext_pages(e.language, &count);
  const char* special[kTextEntrySpecialKeys] = {pages[(e.page + 1) % count].name, strings.space, strings.del,
                                                strings.cancel, strings.ok};
  const int special_y = L(8) + keys_y + (kh + gap) * (japanese ? 5 : 3), special_w = 2 * kw + gap;
  for (int k = 0; k < kTextEntrySpecialKeys; ++k) {
    const int x = margin + k * (special_w + gap);
    edittext_draw_key(c, x, special_y, special_w, kh, special[k], key_size, e.row == rows && e.special_column == k);
    e.keys[rows][k] = TextEntryRect{px + x, py + special_y, special_w, kh};
  }

  // 7. OK, Cancel and the panel recorded; the picture shown.
  e.ok = e.keys[rows][4];
  e.cancel = e.keys[rows][3];
  e.panel = TextEntryRect{px, py, c->width, c->height};
  e.drawn = e.keys_current = true;
  gl_overlay_draw_image(c->pixels, c->width, c->height, px, py);
}

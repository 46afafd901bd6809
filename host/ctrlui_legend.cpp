// The controller look's legend and help box: laid out from the window size,
// painted on canvases of their own and shown as overlay images.
#include "host/ctrlui_legend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "enhance/ctrlui_state.h"
#include "enhance/padui_model.h"
#include "enhance/padui_overlays.h"
#include "host/canvas.h"
#include "render/overlay.h"

namespace {

constexpr uint32_t kPanel = canvas_argb(0xff100c08), kEdge = canvas_argb(0xff504838), kWhite = canvas_argb(0xffffffff),
                   kGrey = canvas_argb(0xff909090), kCapInside = canvas_argb(0xfff0ece4),
                   kCapText = canvas_argb(0xff302820);
constexpr uint32_t kHelpFill = canvas_argb(0xa0100c08), kHelpFillLit = canvas_argb(0xe0603c20),
                   kHelpEdgeLit = canvas_argb(0xffffe8c0), kPointer = canvas_argb(0xfff0f0f0);

constexpr int kPlus = -1;  // an item that is the plus sign, not a glyph

// The items are glyph ids or kPlus, the labels are text ids for ctrlui_overlay_text; the counts
// tell how many of the three entries are in use.
struct LegendRow {
  int items[3];
  int item_count;
  int labels[3];
  int label_count;
};
// Rows 0 to 4 make up the left column and 5 to 8 the right one, so the order here is the layout.
constexpr LegendRow kRows[9] = {
    {{10, 13}, 2, {}, 0},         {{0}, 1, {441}, 1},    {{1}, 1, {440}, 1},
    {{2}, 1, {448, 484, 488}, 3}, {{5}, 1, {489}, 1},    {{3}, 1, {443, 471}, 2},
    {{8}, 1, {443, 469}, 2},      {{4, 5}, 2, {448}, 1}, {{4, kPlus, 5}, 3, {470}, 1},
};

Canvas g_legend, g_help, g_pointer;
CtrlUiLegendFrame g_frame;

// The texts of a row's labels that are present.
struct Labels {
  char text[3][256];
  int count = 0;
};
// An empty text leaves count where it is and the next label overwrites its slot, so no separator
// is drawn for a missing text.
void row_labels(const LegendRow& row, Labels* out) {
  out->count = 0;
  for (int i = 0; i < row.label_count; ++i)
    if (*ctrlui_overlay_text(row.labels[i], out->text[out->count]) != '\0') ++out->count;
}

// Must add up as the drawing loop in draw_legend advances, or icons would run into the labels. The
// plus sign carries p pixels of margin, about half of it before the sign when drawn.
int items_width(const LegendRow& row, int g, float t, int p, int s, int style) {
  int w = 0;
  for (int i = 0; i < row.item_count; ++i) {
    if (i > 0) w += s;
    w += row.items[i] == kPlus ? canvas_text_width(t, "+") + p : canvas_button_glyph_width(g, style, row.items[i]);
  }
  return w;
}

int labels_width(const Labels& l, float t) {
  int w = 0;
  for (int i = 0; i < l.count; ++i) w += (i > 0 ? canvas_text_width(t, " / ") : 0) + canvas_text_width(t, l.text[i]);
  return w;
}

void show(const Canvas& c, CtrlUiShown* shown, int x, int y) {
  gl_overlay_draw_image(c.pixels, c.width, c.height, x, y);
  *shown = CtrlUiShown{1, x, y};
}

// A key cap with its word centred, then the text after it; returns the pen
// after the text.
int key_line_part(int x, int y0, int G, int g, int v, float t, const char* cap, const char* text) {
  const float tk = float(g) * 0.46f;
  // At least as wide as it is high; a longer word widens the cap to its text plus 3/5 of g.
  const int cw = std::max(g, canvas_text_width(tk, cap) + 3 * g / 5);
  const int cy = y0 + (G - g) / 2;
  canvas_fill_rect(&g_legend, x, cy, cw, g, kEdge);
  canvas_fill_rect(&g_legend, x + 1, cy + 1, cw - 2, g - 2, kCapInside);
  canvas_draw_text(&g_legend, x + (cw - canvas_text_width(tk, cap)) / 2, cy + (g - canvas_text_height(tk)) / 2, tk, cap,
                   kCapText);
  x += cw + v;
  return x + canvas_draw_text(&g_legend, x, y0 + (G - canvas_text_height(t)) / 2, t, text, kWhite);
}

void draw_legend(int W, int H) {
  const int style = ctrlui_glyph_style();
  Labels labels[9];
  for (int r = 0; r < 9; ++r) row_labels(kRows[r], &labels[r]);
  int G = std::max(8 * H / 100, 30);
  const int allowed = 95 * W / 100;
  int g = 0, p = 0, s = 0, v = 0, C = 0, F = 0, Wt = 0, ig[2] = {}, il[2] = {};
  float t = 0.0f;
  // The first pass tries wide gaps, the second tightens the gaps alone, and later ones shrink G by
  // a tenth. From G = 30 that is 27, 24, 21, 18, 16, 14 and 12, where the loop gives up even if
  // the row is still too wide.
  for (int k = 0;; ++k) {
    g = (3 * G) >> 2;
    t = float(G) * 0.46f;
    p = 3 * G / 16;
    s = G / 8;
    ig[0] = ig[1] = il[0] = il[1] = 0;
    for (int r = 0; r < 9; ++r) {
      const int col = r < 5 ? 0 : 1;
      ig[col] = std::max(ig[col], items_width(kRows[r], g, t, p, s, style));
      il[col] = std::max(il[col], labels_width(labels[r], t));
    }
    v = k == 0 ? G / 3 : G / 5;
    C = k == 0 ? G : G / 2;
    F = G / 2;
    Wt = F + ig[0] + 2 * v + il[0] + C + ig[1] + 2 * v + il[1] + F;
    if (Wt <= allowed || G < 13) break;
    if (k > 0) G = 9 * G / 10;
  }
  const bool keys = style == kGlyphKeyboard;
  // Six rows: five of the table and the footer. Keyboard style adds one for the Tab and F1 keys.
  const int Hp = F + 6 * G + G / 4 + (keys ? G + v : 0);
  // The canvas never exceeds the window.
  const int cw = std::min(Wt, W), ch = std::min(Hp, H);
  canvas_resize(&g_legend, cw, ch, kPanel);
  // Framed at the full size, so when the canvas was cut to the window the right or bottom edge
  // falls outside and is clipped.
  canvas_frame_rect(&g_legend, 0, 0, Wt, Hp, 2, kEdge);
  const int th = canvas_text_height(t);
  const int column_x[2] = {F, F + ig[0] + 2 * v + il[0] + C};
  for (int r = 0; r < 9; ++r) {
    const int col = r < 5 ? 0 : 1, y = F + (r % 5) * G, yi = y + (G - g) / 2;
    int x = column_x[col];
    for (int i = 0; i < kRows[r].item_count; ++i) {
      if (i > 0) x += s;
      if (kRows[r].items[i] == kPlus)
        x += canvas_draw_text(&g_legend, x + 3 * G / 32, yi + (g - th) / 2, t, "+", kWhite) + p;
      else
        x += canvas_draw_button_glyph(&g_legend, x, yi, g, style, kRows[r].items[i]);
    }
    x = column_x[col] + ig[col] + 2 * v;
    for (int i = 0; i < labels[r].count; ++i) {
      if (i > 0) x += canvas_draw_text(&g_legend, x, y + (G - th) / 2, t, " / ", kGrey);
      x += canvas_draw_text(&g_legend, x, y + (G - th) / 2, t, labels[r].text[i], kWhite);
    }
  }
  int yf = F + 5 * G;
  char text[256];
  if (keys) {
    canvas_fill_rect(&g_legend, F, F + 5 * G + v / 2 - 1, Wt - 2 * (G / 2), 1, kEdge);
    const int y0 = F + 5 * G + v;
    // key_line_part draws the text before it returns, so the same buffer can serve the next label.
    int x = key_line_part(F, y0, G, g, v, t, "Tab", ctrlui_overlay_text(171, text));
    key_line_part(x + C, y0, G, g, v, t, "F1", ctrlui_overlay_text(30, text));
    yf = y0 + G;
  }
  ctrlui_overlay_text(440, text);
  const int tw = canvas_text_width(t, text), gw = canvas_button_glyph_width(g, style, 1);
  const int tx = Wt - F - tw;
  canvas_draw_button_glyph(&g_legend, tx - v - gw, yf + (G - g) / 2, g, style, 1);
  canvas_draw_text(&g_legend, tx, yf + (G - th) / 2, t, text, kWhite);
  g_frame.row_height = G;
  show(g_legend, &g_frame.legend, (W - cw) / 2, (H - ch) / 2);
}

void draw_help_box(int W, int H, bool lit) {
  const int style = ctrlui_glyph_style();
  // Windows wider than 4:3 get a slightly taller box: 1080 lines give int(61.56) = 61.
  int n = 3 * W > 4 * H ? int(float(H) * 0.057f) : int(float(H) * 0.05f);
  n = std::max(n, 22);
  const int g = 4 * n / 5;
  const int width =
      n / 3 + canvas_button_glyph_width(g, style, 10) + n / 6 + canvas_button_glyph_width(g, style, 0) + n / 3;
  canvas_resize(&g_help, std::min(width, W), std::min(n, H), lit ? kHelpFillLit : kHelpFill);
  canvas_frame_rect(&g_help, 0, 0, width, n, lit ? 2 : 1, lit ? kHelpEdgeLit : kEdge);
  const int pad = canvas_draw_button_glyph(&g_help, n / 3, (n - g) / 2, g, style, 10);
  canvas_draw_button_glyph(&g_help, n / 3 + pad + n / 6, (n - g) / 2, g, style, 0);
  int x, y;
  if (4 * H < 3 * W) {
    // On a wide window x is taken from a centred 16:9 area: 2560 x 1080 gives c = 1920 and x = 320
    // + 63 = 383.
    const int c = 16 * H / 9;
    x = (W - c) / 2 + int(float(c) * 0.033f);
    y = int(float(H) * 0.004f);
  } else {
    x = int(float(W) * 0.012f);
    y = int(float(H) * 0.103f);
  }
  if (lit) {
    const int h = n / 2;
    canvas_resize(&g_pointer, h + 2, n, 0);
    for (int i = 0; i < n; ++i) {
      const int k = i < h ? i : n - 1 - i;
      // A triangle pointing right: with n = 60 the rows grow from 1 pixel to 30 at rows 29 and 30,
      // then shrink again.
      canvas_fill_rect(&g_pointer, 0, i, std::min(h, (h + 1) * k / std::max(h, 1) + 1), 1, kPointer);
    }
    // The pointer canvas is h + 2 wide, so at x - h - 2 it ends where the box begins; near the
    // left border it is held at 0.
    show(g_pointer, &g_frame.pointer, std::max(x - h, 2) - 2, y);
  }
  show(g_help, &g_frame.help, x, y);
}

bool continuation(uint8_t b) { return (b & 0xc0) == 0x80; }

}  // namespace

const char* ctrlui_overlay_text(int id, char (&out)[256]) {
  // Ids outside 1..595 give an empty string without a lookup.
  return ctrlui_overlay_text_copy(id >= 1 && id <= 595 ? padui_game_text(id) : nullptr, out);
}

const char* ctrlui_overlay_text_copy(const char* text, char (&out)[256]) {
  out[0] = '\0';
  if (text == nullptr) return out;
  const auto* src = reinterpret_cast<const uint8_t*>(text);
  size_t n = 0;
  while (n < 255 && src[n] != 0) ++n;
  size_t o = 0;
  for (size_t i = 0; i < n;) {
    const int len = utf8_char_len(src[i]);
    // Rejects stray continuation bytes, f8 to ff, and a character that runs past the end or past
    // the 255-byte limit, which is dropped whole.
    bool ok = !continuation(src[i]) && (len > 1 || src[i] < 0x80) && i + size_t(len) <= n;
    for (int j = 1; ok && j < len; ++j) ok = continuation(src[i + size_t(j)]);
    if (!ok) {
      // Skipping a single byte lets the copy pick up again at the next good character: A e2 82 B
      // becomes AB.
      ++i;
      continue;
    }
    std::memcpy(out + o, src + i, size_t(len));
    o += size_t(len);
    i += size_t(len);
  }
  out[o] = '\0';
  return out;
}

void ctrlui_draw_legend(int width, int height) {
  // Cleared first, so the frame describes only what this call shows, also on the early returns.
  g_frame = CtrlUiLegendFrame{};
  padui_legend_opener_set(ctrlui_legend_open);
  if (ctrlui_active() == 0) {
    if (ctrlui_legend_is_open() != 0) ctrlui_legend_close();
    return;
  }
  if (width < 1 || height < 1) return;
  if (ctrlui_legend_is_open() != 0) {
    draw_legend(width, height);
    return;
  }
  // A negative id means no help box, and 1 asks for the lit one with its pointer.
  const int id = padui_help_legend_id();
  if (id >= 0) draw_help_box(width, height, id == 1);
}

// The canvases keep their last image even when it is not on screen; the frame tells what was
// shown.
const CtrlUiLegendFrame& ctrlui_legend_frame() { return g_frame; }
const Canvas& ctrlui_legend_canvas() { return g_legend; }
const Canvas& ctrlui_help_canvas() { return g_help; }
const Canvas& ctrlui_help_pointer_canvas() { return g_pointer; }

// The pad UI's prompt bar, the battle target box and the title prompt's A
// glyph: painted on canvases of their own from what the engine's prompt
// source gives, and shown as overlay images.
#include "host/padui_prompt_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "enhance/ctrlui_state.h"
#include "enhance/padui_overlays.h"
#include "enhance/padui_prompt.h"
#include "host/canvas.h"
#include "host/ctrlui_legend.h"
#include "host/edittext.h"
#include "render/overlay.h"
#include "runtime/frame_count.h"
#include "runtime/log.h"

namespace {

// Paints up to three small canvases per call and records in g_frame which were shown and where.
// The prompt source is a set of callbacks, each checked for null before use, so a missing one just
// drops its part. padui_draw_prompt_bar clears the frame, draws the title glyph, collects and logs
// the entries, filters them for battle, and then draws the target box and the bar. The canvases
// and the last logged text stay in file-level state between calls.
constexpr uint32_t kFill = canvas_argb(0xb8100c08), kEdge = canvas_argb(0xff504838), kBand = canvas_argb(0xc018a0e0),
                   kWhite = canvas_argb(0xffffffff), kLit = canvas_argb(0xff70e8ff), kBlack = canvas_argb(0xff000000);
constexpr int kMaxEntries = 16;

Canvas g_bar, g_box, g_title;
PadUiPromptFrame g_frame;
// Logged texts begin with a space, so this value never equals one and the first list is logged
// even if it is " none".
std::string g_logged = "\x01";  // no text logged yet

// Draws and records together, so the frame cannot list an image that was not drawn.
void show(const Canvas& c, PadUiShownImage* shown, int x, int y) {
  gl_overlay_draw_image(c.pixels, c.width, c.height, x, y);
  *shown = PadUiShownImage{1, x, y};
}

struct Drawn {
  PromptEntry e;
  char text[256];
};

// The entry's text as drawn: the host text, else the game text of its id.
void entry_text(const PromptEntry& e, char (&out)[256]) {
  if (e.text != nullptr)
    ctrlui_overlay_text_copy(e.text, out);
  else
    ctrlui_overlay_text(e.text_id, out);
}

// Logs only when the list differs from the last one logged. The frame number is left out of the
// comparison, or each frame would log.
void log_entries(const Drawn* d, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    char part[300];
    std::snprintf(part, sizeof part, " %s%s=%s%s", padui_prompt_button_name(d[i].e.button),
                  (d[i].e.flags & kPromptWithR) != 0 ? "+R" : "", d[i].text[0] != '\0' ? d[i].text : "-",
                  (d[i].e.flags & kPromptHighlighted) != 0 ? "*" : "");
    s += part;
  }
  if (n == 0) s = " none";
  if (s == g_logged) return;
  g_logged = s;
  log_printf("promptbar:%s (frame %d)\n", s.c_str(), guest_frame_count);
}

// The anchor is left, top, width and height. The glyph takes the anchor's height and is centred
// across its width: left 100, width 40 and a 20 wide glyph give x 110.
void draw_title_prompt(const PadUiPromptSource& src, int W, int H, int style) {
  int r[4];
  if (src.anchor_take == nullptr || !src.anchor_take(W, H, r) || r[3] <= 4) return;
  const int gh = std::min(r[3], H), gw = std::min(canvas_button_glyph_width(gh, style, 0), W);
  canvas_resize(&g_title, gw, gh, 0);
  canvas_draw_button_glyph(&g_title, 0, 0, gh, style, 0);
  show(g_title, &g_frame.title, r[0] + (r[2] - gw) / 2, r[1]);
}

void draw_target_box(const PadUiTargetPrompt& t, int W, int H, int style) {
  const int bh = H < 550 ? 22 : H / 25, g = 3 * bh / 4, gap = bh / 4;
  const float ts = 0.55f * float(bh);
  struct Part {
    int row;
    const char* text;
  } parts[2];
  int n = 0;
  if (t.choice != 0) parts[n++] = Part{2, t.choice == 1 ? "All" : "Single"};
  if (t.side != 0) parts[n++] = Part{12, t.side == 1 ? "Enemies" : "Allies"};
  // Half a bar height of margin at each end, plus one full height between parts. bh & ~1 equals
  // twice the rounded-down half: 42 for 43.
  int width = (bh & ~1) + (n - 1) * bh;
  for (int i = 0; i < n; ++i)
    width += canvas_button_glyph_width(g, style, parts[i].row) + gap + canvas_text_width(ts, parts[i].text);
  const int cw = std::min(width, W), ch = std::min(bh, H);
  canvas_resize(&g_box, cw, ch, kFill);
  canvas_frame_rect(&g_box, 0, 0, cw, ch, 1, kEdge);
  const int th = canvas_text_height(ts);
  int x = bh / 2;
  for (int i = 0; i < n; ++i) {
    x += canvas_draw_button_glyph(&g_box, x, (bh - g) / 2, g, style, parts[i].row) + gap;
    x += canvas_draw_text(&g_box, x, (bh - th) / 2, ts, parts[i].text, kWhite) + bh;
  }
  // The box stands above the target point: with bh 43 its top is 43 + 7 = 50 pixels higher.
  show(g_box, &g_frame.target_box, int(t.x), int(t.y) - bh - bh / 6);
}

// Item select list: A names text 121, and X with 123 follows it.
void item_select_entries(PromptEntry* e, int* n) {
  char a[256], b[256];
  if (*ctrlui_overlay_text(121, a) == '\0' || *ctrlui_overlay_text(123, b) == '\0') return;
  for (int i = 0; i < *n; ++i) {
    if (e[i].button != kPromptA) continue;
    e[i].text_id = 121;
    e[i].text = nullptr;
    std::memmove(&e[i + 2], &e[i + 1], sizeof(PromptEntry) * size_t(*n - i - 1));
    e[i + 1] = PromptEntry{kPromptX, 123, 0, 0, nullptr};
    ++*n;
    return;
  }
}

}  // namespace

void padui_draw_prompt_bar(int W, int H) {
  // Cleared before any return, so a call that draws nothing leaves no image from an earlier one.
  g_frame = PadUiPromptFrame{};
  padui_glyph_width_set(canvas_button_glyph_width);
  const PadUiPromptSource* src = padui_prompt_source();
  if (src == nullptr) return;
  if (ctrlui_active() == 0 || pad_modal_handler != nullptr || edittext_is_open() || W < 1 || H < 1) {
    int discard[4];
    // The anchor is asked for and dropped here, so anchor_take runs once per call whether or not
    // anything is drawn.
    if (src->anchor_take != nullptr) src->anchor_take(W, H, discard);
    return;
  }
  const int style = ctrlui_glyph_style();
  draw_title_prompt(*src, W, H, style);
  PromptEntry entries[kMaxEntries];
  // The clamp keeps a wrong count from the source inside the arrays.
  int n = src->entries != nullptr ? std::clamp(src->entries(entries, kMaxEntries), 0, kMaxEntries) : 0;
  static Drawn drawn[kMaxEntries];
  for (int i = 0; i < n; ++i) {
    drawn[i].e = entries[i];
    entry_text(entries[i], drawn[i].text);
  }
  // Logged before the changes below, so the log shows the source's list and not the bar's.
  log_entries(drawn, n);
  const bool battle = src->battle != nullptr && src->battle();
  if (!battle && n < kMaxEntries && src->select_row != nullptr) {
    const int row = src->select_row();
    if (row >= 0 && row != 1) item_select_entries(entries, &n);
  }
  // In battle only highlighted entries stay. Texts are fetched again because the item list may
  // have shifted the entries.
  int kept = 0;
  for (int i = 0; i < n; ++i)
    if (!battle || (entries[i].flags & kPromptHighlighted) != 0) {
      drawn[kept].e = entries[i];
      entry_text(entries[i], drawn[kept].text);
      ++kept;
    }
  n = kept;
  PadUiTargetPrompt target;
  // Comes before the empty check, so the box can show without a bar.
  if (battle && src->target_state != nullptr && src->target_state(&target)) draw_target_box(target, W, H, style);
  if (n == 0) return;
  const bool title = src->title != nullptr && src->title();
  if (title && n == 1 && drawn[0].e.button == kPromptA && drawn[0].e.flags == 0) return;

  // The battle sizes meet at 480, where H / 20 is also 24.
  const int bh = battle ? (H < 480 ? 24 : H / 20) : std::max(22, H / 25);
  const int g = 3 * bh / 4, gap = bh / 3;
  const float ts = 0.52f * float(bh);
  // These sums must match the pen steps in the drawing loop below, or the band and the next entry
  // are misplaced.
  int widths[kMaxEntries], total = 0;
  for (int i = 0; i < n; ++i) {
    const PromptEntry& e = drawn[i].e;
    int w = canvas_button_glyph_width(g, style, padui_prompt_glyph_row(e.button));
    if ((e.flags & kPromptWithR) != 0) w += canvas_button_glyph_width(g, style, 5) + gap;
    if (drawn[i].text[0] != '\0') w += canvas_text_width(ts, drawn[i].text) + gap;
    widths[i] = w;
    total += (i > 0 ? bh : 0) + w;
  }
  const int cw = std::min(total + (bh & ~1), W), ch = std::min(bh, H);
  canvas_resize(&g_bar, cw, ch, battle ? kFill : 0);
  if (battle) canvas_frame_rect(&g_bar, 0, 0, cw, ch, 1, kEdge);
  const int th = canvas_text_height(ts), step = int(ts / 14.0f) + 1;
  int x = bh / 2;
  for (int i = 0; i < n; ++i) {
    const PromptEntry& e = drawn[i].e;
    const bool lit = (e.flags & kPromptHighlighted) != 0;
    if (lit) canvas_fill_rect(&g_bar, x - bh / 6, 3, widths[i] + gap, bh - 6, kBand);
    int pen = x + canvas_draw_button_glyph(&g_bar, x, (bh - g) / 2, g, style, padui_prompt_glyph_row(e.button));
    if ((e.flags & kPromptWithR) != 0)
      pen += gap + canvas_draw_button_glyph(&g_bar, pen + gap, (bh - g) / 2, g, style, 5);
    if (drawn[i].text[0] != '\0') {
      const int tx = pen + gap, ty = (bh - th) / 2;
      // Outside battle the bar has no fill or frame, so eight black copies around the text form an
      // outline. At H 1080 they lie 2 pixels away.
      if (!battle)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0) canvas_draw_text(&g_bar, tx + dx * step, ty + dy * step, ts, drawn[i].text, kBlack);
      canvas_draw_text(&g_bar, tx, ty, ts, drawn[i].text, lit ? kLit : kWhite);
    }
    x += widths[i] + bh;
  }
  const int right = src->right_edge != nullptr ? src->right_edge(W, H) : W;
  const int inset = src->safe_area_bottom != nullptr ? src->safe_area_bottom() : 0;
  // Battle puts the bar near the top, otherwise it sits at the bottom: H 1080 without inset gives
  // 1080 - 43 - 10 + 6 - 2 = 1031.
  if (battle)
    show(g_bar, &g_frame.bar, right - cw, bh / 3);
  else
    show(g_bar, &g_frame.bar, right - cw - W / 100, H - std::max(22, H / 25) - H / 100 + (H / 100 + 2) / 2 - inset - 2);
  g_frame.bar_height = bh;
  g_frame.glyph = g;
  g_frame.text_size = ts;
  g_frame.gap = gap;
}

const PadUiPromptFrame& padui_prompt_frame() { return g_frame; }
// Keeps its last pixels when no bar is drawn; padui_prompt_frame tells whether it was shown.
const Canvas& padui_prompt_bar_canvas() { return g_bar; }
const Canvas& padui_target_box_canvas() { return g_box; }
void padui_prompt_bar_reset_for_tests() { g_logged = "\x01"; }

// The settings menu's picture: the panel with its tabs and rows, or the remap
// page, with the help area, painted on the menu's canvas and shown as one
// overlay image. The layout is designed for 1280 x 720 and scaled by the
// window; the rectangles the mouse uses are recorded on the way.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "host/canvas.h"
#include "host/menu.h"
#include "render/overlay.h"
#include "runtime/arith.h"
#include "runtime/input_bindings.h"

namespace {

// Paints the settings menu into one canvas and notes where each clickable part lies. menu_draw
// derives a MenuLayout from the window size, clears the shared canvas, paints the title, then runs
// draw_main or draw_remap, adds the help area and hands the pixels to the overlay. The painting
// works in canvas coordinates, while the rectangles stored in g_menu are window coordinates made
// by window_rect. The drawing reads its state from g_menu and writes back the rectangles and the
// list's scroll offset.
constexpr uint32_t kPanel = canvas_rgba(0x18, 0x20, 0x30, 0xf0);
constexpr uint32_t kBorder = canvas_rgba(0xe0, 0xe0, 0xe0, 0xff);
constexpr uint32_t kWhite = canvas_rgba(0xff, 0xff, 0xff, 0xff);
constexpr uint32_t kBox = canvas_rgba(0x48, 0x6a, 0xa0, 0xff);
constexpr uint32_t kBoxFrame = canvas_rgba(0xfa, 0xf5, 0xe1, 0xff);
constexpr uint32_t kTabFrame = canvas_rgba(0x20, 0x2a, 0x3c, 0xff);
constexpr uint32_t kTabText = canvas_rgba(0xb0, 0xb0, 0xb0, 0xff);
constexpr uint32_t kArmed = canvas_rgba(0xff, 0xd0, 0x60, 0xff);
constexpr uint32_t kArrowDim = canvas_rgba(0xa0, 0xa0, 0xa0, 0xff);
constexpr uint32_t kTrack = canvas_rgba(0x30, 0x3e, 0x5a, 0xff);
constexpr uint32_t kLine = canvas_rgba(0x50, 0x60, 0x80, 0xff);
constexpr uint32_t kHelp = canvas_rgba(0xaa, 0xb4, 0xd2, 0xff);
constexpr uint32_t kHeader = canvas_rgba(0xff, 0xc8, 0x80, 0xff);
constexpr uint32_t kRemapRow = canvas_rgba(0x28, 0x34, 0x4a, 0xff);
constexpr uint32_t kWaiting = canvas_rgba(0xc0, 0x80, 0x30, 0xff);
constexpr uint32_t kFooter = canvas_rgba(0xa0, 0xa0, 0xa0, 0xff);
// Entry 0 fills the volume bar; entries 1 to 3 belong to the colour rows, in the order of their
// row numbers from kRowColourRed.
constexpr uint32_t kSliderFill[4] = {canvas_rgba(0xfa, 0xf5, 0xe1, 0xff), canvas_rgba(0xe8, 0x38, 0x38, 0xff),
                                     canvas_rgba(0x48, 0xc8, 0x38, 0xff), canvas_rgba(0x38, 0x70, 0xe8, 0xff)};

constexpr int kPromptL = 4, kPromptR = 5;
constexpr int kButtonDpadUp = 11;  // then down, left, right
// Indexed by button - kButtonDpadUp, so button 13 gives "D-pad left"; the order must follow the
// button numbers.
const char* const kDpadNames[4] = {"D-pad up", "D-pad down", "D-pad left", "D-pad right"};

// Kept between draws, so menu_canvas shows the last picture until the next menu_draw clears it.
Canvas g_canvas;

// Text larger than the box gets a negative margin and sticks out on both sides; nothing is
// shortened here.
void text_centred(Canvas* c, int x, int y, int w, int h, float size, const char* text, uint32_t colour) {
  const int tw = canvas_text_width(size, text), th = canvas_text_height(size);
  canvas_draw_text(c, x + (w - tw) / 2, y + (h - th) / 2, size, text, colour);
}

bool row_armed(int row) {
  const MenuState& m = g_menu;
  switch (row) {
    case kRowQuit:
      return m.quit_armed;
    case kRowRemoveVersion:
      return m.remove_armed;
    case kRowBackup:
      return m.restore_armed;
    case kRowCheatRefill:
    case kRowCheatGold:
      // The index is the distance from kRowCheatRefill, so the order of cheat_armed follows the
      // row numbers.
      return m.cheat_armed[row - kRowCheatRefill];
    default:
      return false;
  }
}

// Turns a canvas position into a window position by adding the panel's corner. The sizes are
// already scaled and stay as they are.
MenuRect window_rect(const MenuLayout& l, int x, int y, int w, int h) { return MenuRect{l.x + x, l.y + y, w, h}; }

void draw_tabs(Canvas* c, const MenuLayout& l) {
  MenuState& m = g_menu;
  const float s = l.scale;
  const int bar_y = l.length(64), bar_h = l.length(36);
  int bar_x = l.length(22), bar_w = l.width - l.length(44);
  // The controller look gives up 44 design units at each end of the bar for the shoulder button
  // pictures. At scale 1 the bar shrinks from 836 wide at 22 to 748 wide at 66.
  if (ctrlui_active() != 0) {
    const int end = l.length(44), size = l.length(26), style = ctrlui_glyph_style();
    const int wl = canvas_button_glyph_width(size, style, kPromptL),
              wr = canvas_button_glyph_width(size, style, kPromptR);
    const int gy = bar_y + (bar_h - size) / 2;
    canvas_draw_button_glyph(c, bar_x + (end - wl) / 2, gy, size, style, kPromptL);
    canvas_draw_button_glyph(c, bar_x + bar_w - end + (end - wr) / 2, gy, size, style, kPromptR);
    bar_x += end;
    bar_w -= 2 * end;
  }
  // Divided by the number of all tabs, not of the shown ones, so a tab keeps its width when
  // another has no rows.
  const int slot = bar_w / kMenuTabCount;
  int next = 0;
  for (int tab = 0; tab < kMenuTabCount; ++tab) {
    // A tab without rows takes no slot: the later ones move up to the left, and its rectangle
    // stays the empty one set by draw_main.
    if (!menu_tab_has_rows(tab)) continue;
    const int x = bar_x + next * slot + l.length(2), w = slot - l.length(4);
    ++next;
    const bool current = tab == m.tab;
    canvas_fill_rect(c, x, bar_y, w, bar_h, kBox);
    canvas_frame_rect(c, x, bar_y, w, bar_h, l.frame, current ? kBoxFrame : kTabFrame);
    text_centred(c, x, bar_y, w, bar_h, 21.0f * s, kMenuTabs[tab].name, current ? kWhite : kTabText);
    m.tabs[tab] = window_rect(l, x, bar_y, w, bar_h);
  }
}

void draw_main(Canvas* c, const MenuLayout& l) {
  MenuState& m = g_menu;
  // Cleared first because only drawn rows record a rectangle. Without this, rows of another tab or
  // rows scrolled out of the list could still be hit at their old places.
  for (int r = 0; r < kMenuRowCount; ++r) m.rows[r] = m.left_arrows[r] = m.right_arrows[r] = MenuRect{};
  for (MenuRect& t : m.tabs) t = MenuRect{};
  draw_tabs(c, l);

  int rows[kMenuRowCount];
  const int count = menu_visible_rows(rows) - 2;  // Back and Quit are drawn below the list
  // At scale 1 this is 700 - 118 - 70 = 512, which puts Quit at 542 and ends the list at 502.
  // draw_remap places its two last rows by the same sum.
  const int back_y = l.height - l.length(118) - l.length(70);
  menu_draw_list(c, l, rows, count, l.length(116), back_y - l.length(10));
  canvas_fill_rect(c, l.length(32), back_y - l.length(5), l.width - l.length(64), 1, kLine);
  menu_draw_row(c, l, kRowBack, back_y, l.length(26));
  menu_draw_row(c, l, kRowQuit, back_y + l.length(30), l.length(26));
}

void draw_remap(Canvas* c, const MenuLayout& l) {
  MenuState& m = g_menu;
  for (MenuRect& r : m.remap_rows) r = MenuRect{};
  for (auto& row : m.remap_cells)
    for (MenuRect& r : row) r = MenuRect{};
  const float s = l.scale;
  const float header = 17.0f * s, name = 18.9f * s;
  const int head_y = l.length(64), head_h = canvas_text_height(header);
  // The columns share what is left beside the action names: (880 - 250 - 64) / 3 = 188 at scale 1,
  // with the remainder left free at the right.
  const int column_x = l.length(282), column_w = (l.width - l.length(250) - l.length(64)) / kMenuRemapColumns;
  canvas_draw_text(c, l.length(32), head_y, header, "Action", kHeader);
  const char* const heads[kMenuRemapColumns] = {"Gamepad", "Key 1", "Key 2"};
  for (int k = 0; k < kMenuRemapColumns; ++k)
    text_centred(c, column_x + k * column_w, head_y, column_w, head_h, header, heads[k], kHeader);

  const int pitch = l.length(26), h = pitch - l.length(2), wide = l.width - l.length(44);
  for (int a = 0; a < kInputActionCount; ++a) {
    const int y = l.length(88) + a * pitch;
    // Painted before the cells, so that the selected cell's own box lies on top of the band.
    if (m.remap_row == a) canvas_fill_rect(c, l.length(22), y, wide, h, kRemapRow);
    const int th = canvas_text_height(name);
    canvas_draw_text(c, l.length(32), y + (h - th) / 2, name, input_action_display_name(a), kWhite);
    // Spans the full width, so a point inside a cell lies in this rectangle as well as in the
    // cell's.
    m.remap_rows[a] = window_rect(l, l.length(22), y, wide, h);
    for (int k = 0; k < kMenuRemapColumns; ++k) {
      const int x = column_x + k * column_w + l.length(3), w = column_w - l.length(6);
      menu_draw_remap_cell(c, l, a, k, x, y, w, h);
      m.remap_cells[a][k] = window_rect(l, x, y, w, h);
    }
  }
  const int reset_y = l.height - l.length(118) - l.length(70);
  canvas_fill_rect(c, l.length(32), reset_y - l.length(5), l.width - l.length(64), 1, kLine);
  const char* const last[2] = {"Reset to defaults", "Back"};
  for (int i = 0; i < 2; ++i) {
    const int y = reset_y + i * l.length(30), bh = l.length(26);
    // The row numbers after the last action stand for Reset and Back, so remap_rows needs
    // kInputActionCount + 2 entries.
    if (m.remap_row == kInputActionCount + i) canvas_fill_rect(c, l.length(22), y, wide, bh, kBox);
    const int th = canvas_text_height(name);
    canvas_draw_text(c, l.length(32), y + (bh - th) / 2, name, last[i], kWhite);
    m.remap_rows[kInputActionCount + i] = window_rect(l, l.length(22), y, wide, bh);
  }
}

// Per character of a text, its byte offset and the pen position after it.
struct Advances {
  // For "aé" the entries are 1 and 3, since é takes two bytes in UTF-8.
  std::vector<size_t> end;   // byte offset after character i
  std::vector<int64_t> pen;  // width of the text up to that offset
};
// Measures each character by itself and adds up the widths, so that fit_line can get the width of
// any stretch by one subtraction.
Advances measure(const char* text, float size) {
  Advances a;
  const size_t n = std::strlen(text);
  int64_t pen = 0;
  // Room for the four bytes of the longest UTF-8 character and the closing zero.
  char one[5];
  for (size_t i = 0; i < n;) {
    // The limit n - i keeps a character that is cut off at the end of the text from reading past
    // it.
    size_t len = std::min<size_t>(static_cast<size_t>(utf8_char_len(static_cast<uint8_t>(text[i]))), n - i);
    std::memcpy(one, text + i, len);
    one[len] = '\0';
    pen += canvas_text_width(size, one);
    i += len;
    a.end.push_back(i);
    a.pen.push_back(pen);
  }
  return a;
}

// The byte length of the longest beginning of text (from `from`) that fits
// the width and ends before a space, or the whole rest when it fits; with no
// such space the longest beginning that fits, at a character's end.
size_t fit_line(const char* text, const Advances& a, size_t first, int width, size_t* next_char) {
  // Needs first < n. menu_wrap_help sees to it by returning early on an empty text and when no
  // character is left for the second line.
  const size_t n = a.end.size();
  // The widths in a.pen count from the start of the text, so the part before this line is taken
  // off.
  const int64_t base = first > 0 ? a.pen[first - 1] : 0;
  const size_t start = first > 0 ? a.end[first - 1] : 0;
  size_t fit = first;  // characters [first, fit) fit
  while (fit < n && a.pen[fit] - base <= width) ++fit;
  if (fit == n) {
    *next_char = n;
    return a.end[n - 1] - start;
  }
  // Starts at fit itself, so a word that exactly fills the width stays whole when a space follows
  // it. It stops above first, so a line broken at a space has at least one character.
  for (size_t k = fit; k > first; --k) {
    const size_t offset = a.end[k - 1];  // after character k - 1
    if (text[offset] == ' ') {
      *next_char = k;
      // The space is not part of the length, and next_char points at it; the caller skips it.
      return offset - start;
    }
  }
  *next_char = fit;
  // When not even one character fits, the length is 0 and next_char stays at first. A caller
  // looping until the text is used up would never end; menu_wrap_help calls this just twice.
  return (fit > first ? a.end[fit - 1] : start) - start;
}

void draw_help(Canvas* c, const MenuLayout& l, const char* help, const char* notice) {
  const float size = 17.0f * l.scale;
  canvas_fill_rect(c, l.length(32), l.height - l.length(114), l.width - l.length(64), l.frame, kLine);
  // Needs no initial value, since menu_wrap_help empties both lines before anything else.
  MenuHelpLines lines;
  menu_wrap_help(help, size, l.width - l.length(64), &lines);
  const int y = l.height - l.length(104);
  canvas_draw_text(c, l.length(32), y, size, lines.first, kHelp);
  canvas_draw_text(c, l.length(32), y + l.length(21), size, lines.second, kHelp);
  canvas_draw_text(c, l.length(32), y + l.length(44), size, notice, kArmed);
  canvas_draw_text(c, l.length(32), l.height - l.length(34), size,
                   "Up/Down select    Left/Right change    Q/E or LB/RB tab    A/Enter choose    B/Esc/F1 close",
                   kFooter);
}

}  // namespace

// Fractions are dropped: 880 at scale 0.78125 is 687.5 and gives 687. Small lengths can become 0,
// so menu_draw holds the panel's size and the frame at 1 or more.
int32_t MenuLayout::length(float design) const { return arm::f2i(design * scale); }

const Canvas& menu_canvas() { return g_canvas; }

void menu_wrap_help(const char* text, float size, int width, MenuHelpLines* out) {
  // Set before the early returns, so the caller gets two valid strings even for a null or empty
  // text.
  out->first[0] = out->second[0] = '\0';
  if (text == nullptr || text[0] == '\0') return;
  const Advances a = measure(text, size);
  const size_t n = a.end.size();
  auto offset_of = [&a](size_t i) { return i > 0 ? a.end[i - 1] : 0; };  // where character i starts
  size_t next = 0;
  const size_t first_len = fit_line(text, a, 0, width, &next);
  // The size includes the closing zero, hence the + 1; this is what ends the copy at the line
  // break.
  menu_copy_cut(out->first, std::min(sizeof out->first, first_len + 1), text);
  while (next < n && text[offset_of(next)] == ' ') ++next;  // the rest, after its leading spaces
  // Only spaces were left, so there is no second line and no dots.
  if (next >= n) return;
  const size_t begin = offset_of(next);
  size_t after = 0;
  std::string second(text + begin, fit_line(text, a, next, width, &after));
  if (after < n) {  // more text: the line's last three bytes become "..."
    // The loop below steps back from the middle of a UTF-8 character to its start. For "éééé", 8
    // bytes long, the cut at 5 moves to 4 and the line becomes "éé...". A line shorter than three
    // bytes is replaced by the dots altogether.
    size_t cut = second.size() >= 3 ? second.size() - 3 : 0;
    while (cut > 0 && (static_cast<uint8_t>(second[cut]) & 0xc0) == 0x80) --cut;
    second = second.substr(0, cut) + "...";
  }
  menu_copy_cut(out->second, sizeof out->second, second.c_str());
}

void menu_draw_list(Canvas* c, const MenuLayout& l, const int* rows, int count, int32_t top, int32_t bottom) {
  MenuState& m = g_menu;
  const int pitch = l.length(30), rh = l.length(26);
  const int list_h = std::max(0, bottom - top);
  const int total = count * pitch;
  // Scrolls only as far as the selected row needs. When the selected row is not in this list, such
  // as Back or Quit, the offset stays apart from the clamp below.
  if (total > list_h) {
    for (int i = 0; i < count; ++i)
      if (rows[i] == m.selected) {
        const int r = i * pitch;
        // Going down, the row's bottom lands on the list's bottom: row 10 with pitch 30 and height
        // 26 in a list of 200 gives 300 + 26 - 200 = 126.
        if (r + rh > m.scroll + list_h) m.scroll = r + rh - list_h;
        if (r < m.scroll) m.scroll = r - pitch;  // one row of room above
      }
    // Brings back the negative offset that the first row gets from the line above, and an offset
    // left over from a longer list. The upper bound is positive because total > list_h here.
    m.scroll = std::clamp(m.scroll, 0, total - list_h);
    const int x = l.width - l.length(18), w = l.length(3);
    canvas_fill_rect(c, x, top, w, list_h, kTabFrame);
    // The thumb has the same share of the track as the visible part has of the list: 200 * 200 /
    // 360 = 111. The 64-bit product cannot overflow, and total is above 0 in this branch.
    const int thumb = static_cast<int>(int64_t{list_h} * list_h / total);
    const int at = static_cast<int>(int64_t{m.scroll} * list_h / total);
    canvas_fill_rect(c, x, top + at, w, thumb, kBoxFrame);
  } else {
    m.scroll = 0;
  }
  for (int i = 0; i < count; ++i) {
    const int y = top + i * pitch - m.scroll;
    // Draws whole rows only, so nothing spills over the tabs or the line above Back. A skipped row
    // never reaches menu_draw_row and records no rectangle.
    if (y >= top && y + rh <= bottom) menu_draw_row(c, l, rows[i], y, rh);
  }
}

void menu_draw_row(Canvas* c, const MenuLayout& l, int row, int32_t y, int32_t h) {
  MenuState& m = g_menu;
  const float size = 21.0f * l.scale;
  const bool selected = row == m.selected;
  const int x = l.length(22), w = l.width - l.length(44);
  if (selected) {
    canvas_fill_rect(c, x, y, w, h, kBox);
    canvas_frame_rect(c, x, y, w, h, l.frame, kBoxFrame);
  }
  // Used twice: the label must be drawn before menu_row_value overwrites it.
  char text[2048];
  const int th = canvas_text_height(size);
  canvas_draw_text(c, l.length(32), y + (h - th) / 2, size, menu_row_label(row, text, sizeof text),
                   row_armed(row) ? kArmed : kWhite);
  m.rows[row] = window_rect(l, x, y, w, h);
  // Emptied before the early return, so a row without arrows has none to hit.
  m.left_arrows[row] = m.right_arrows[row] = MenuRect{};
  if (!menu_row_has_arrows(row)) return;
  const int col_x = l.length(400), col_end = l.width - l.length(32), col_w = col_end - col_x, aw = l.length(40);
  const uint32_t arrow = selected ? kWhite : kArrowDim;
  text_centred(c, col_x, y, aw, h, size, "<", arrow);
  text_centred(c, col_end - aw, y, aw, h, size, ">", arrow);
  m.left_arrows[row] = window_rect(l, col_x, y, aw, h);
  m.right_arrows[row] = window_rect(l, col_end - aw, y, aw, h);
  menu_row_value(row, text, sizeof text);
  int value = 0, maximum = 1;
  if (menu_row_slider(row, &value, &maximum)) {
    // At scale 1 the column runs from 400 to 848, so the bar starts at 450 and is 448 - 110 - 80 =
    // 258 wide. The rest at the right holds the value's text and the right arrow.
    const int bar_x = col_x + aw + l.length(10), bar_w = col_w - l.length(110) - 2 * aw, bar_h = l.length(12);
    const int bar_y = y + (h - bar_h) / 2;
    canvas_fill_rect(c, bar_x, bar_y, bar_w, bar_h, kTrack);
    // The clamp keeps a value out of range from painting beyond the track, and maximum must be
    // above 0. Green 10 of 31 fills 10 * 258 / 31 = 83 pixels.
    const int fill = static_cast<int>(int64_t{std::clamp(value, 0, maximum)} * bar_w / maximum);
    // A new slider row needs its own case here: any row other than the volume is taken as a colour
    // row, counted from kRowColourRed.
    canvas_fill_rect(c, bar_x, bar_y, fill, bar_h, kSliderFill[row == kRowVolume ? 0 : 1 + row - kRowColourRed]);
    canvas_draw_text(c, bar_x + bar_w + l.length(14), y + (h - th) / 2, size, text, kWhite);
  } else {
    text_centred(c, col_x, y, col_w, h, size, text, kWhite);
  }
}

void menu_draw_remap_cell(Canvas* c, const MenuLayout& l, int action, int column, int32_t x, int32_t y, int32_t w,
                          int32_t h) {
  const MenuState& m = g_menu;
  const float size = 18.9f * l.scale;
  const bool selected = m.remap_row == action && m.remap_column == column;
  if (selected) {
    canvas_fill_rect(c, x, y, w, h, m.capture_waiting ? kWaiting : kBox);
    canvas_frame_rect(c, x, y, w, h, 1, kBoxFrame);
    // While a capture waits, the prompt takes the place of the current binding.
    if (m.capture_waiting) {
      text_centred(c, x, y, w, h, size, column == 0 ? "press a button..." : "press a key...", kWhite);
      return;
    }
  }
  if (column > 0) {
    // Columns 1 and 2 show key slots 0 and 1; column 0 is the gamepad.
    text_centred(c, x, y, w, h, size, input_key_name(input_binding_key(action, column - 1)), kWhite);
    return;
  }
  const int button = input_binding_button(action);
  // No button bound: the cell stays blank, but draw_remap still records its rectangle, so it can
  // be clicked.
  if (button < 0) return;
  // The directions are written as words, so they are taken out before the glyph lookup.
  if (button >= kButtonDpadUp && button < kButtonDpadUp + 4) {
    text_centred(c, x, y, w, h, size, kDpadNames[button - kButtonDpadUp], kWhite);
    return;
  }
  const int glyph = input_button_glyph(button);
  if (glyph < 0) {
    text_centred(c, x, y, w, h, size, input_button_name(button), kWhite);
    return;
  }
  int style = ctrlui_glyph_style();
  // This column shows gamepad buttons, so the keyboard style is replaced by the Xbox one.
  if (style == kGlyphKeyboard) style = kGlyphXbox;
  const int gsize = h - l.length(6);
  // The call without a canvas is there for the width, which is needed to centre the glyph before
  // it is drawn.
  const int gw = canvas_draw_glyph(nullptr, 0, 0, gsize, style, glyph);
  canvas_draw_glyph(c, x + (w - gw) / 2, y + l.length(3), gsize, style, glyph);
}

void menu_draw(int W, int H) {
  MenuState& m = g_menu;
  if (!m.open || W <= 0 || H <= 0) return;
  // 1. SDL2 has no safe area: both insets are 0.
  const int inset_top = 0, inset_bottom = 0;
  const int usable_h = H - inset_top - inset_bottom;
  // 2. The scale and the panel's place.
  MenuLayout l{};
  // The smaller ratio decides, so the panel fits both ways: 1000 x 720 gives min(0.78125, 1),
  // limited by the width.
  l.scale = std::min(static_cast<float>(W) / 1280.0f, static_cast<float>(usable_h) / 720.0f);
  l.width = std::max(1, l.length(880));
  l.height = std::max(1, l.length(700));
  // Centred in the window. window_rect adds this same corner, and the overlay is drawn at it, so
  // picture and rectangles agree.
  l.x = (W - l.width) / 2;
  l.y = inset_top + (usable_h - l.height) / 2;
  l.frame = std::max(1, l.length(2));
  m.panel = MenuRect{l.x, l.y, l.width, l.height};
  // 3. Background and frame.
  Canvas* c = &g_canvas;
  canvas_resize(c, l.width, l.height, kPanel);
  if (c->pixels == nullptr) {  // no memory for the picture: nothing to show or to click
    // Empties the rectangles of both pages, or the mouse would still hit places from an earlier
    // picture.
    for (int r = 0; r < kMenuRowCount; ++r) m.rows[r] = m.left_arrows[r] = m.right_arrows[r] = MenuRect{};
    for (MenuRect& t : m.tabs) t = MenuRect{};
    for (MenuRect& r : m.remap_rows) r = MenuRect{};
    for (auto& row : m.remap_cells)
      for (MenuRect& r : row) r = MenuRect{};
    return;
  }
  canvas_frame_rect(c, 0, 0, l.width, l.height, l.frame, kBorder);
  // 4. The title.
  canvas_draw_text(c, l.length(32), l.length(14), 30.0f * l.scale, m.remap_open ? "Remap buttons" : "Settings", kWhite);
  // 5.-8. The page.
  char help[2048], notice[512];
  // Only the page drawn renews its rectangles. Those of the other page keep their last places, so
  // remap_open has to decide which set counts.
  if (m.remap_open) {
    draw_remap(c, l);
    menu_remap_help(help, sizeof help);
  } else {
    draw_main(c, l);
    menu_row_help(m.selected, help, sizeof help);
  }
  // 9. The help area.
  draw_help(c, l, help, menu_restart_notice(notice, sizeof notice));
  // 10. Shown.
  gl_overlay_draw_image(c->pixels, c->width, c->height, l.x, l.y);
}

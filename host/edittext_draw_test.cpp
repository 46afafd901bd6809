// The text entry's picture on its canvas and the rectangles the clicks use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "host/canvas.h"
#include "host/edittext.h"
#include "host/fonts.h"
#include "render/overlay.h"
#include "runtime/java_methods.h"
#include "runtime/jni.h"
#include "support/canvas_pixels.h"
#include "support/stand_in_fonts.h"

namespace fs = std::filesystem;

// gtest finds this operator by argument-dependent lookup, so it stands in the global namespace
// beside TextEntryRect and not in the unnamed one below. A failed comparison then prints readable
// coordinates.
std::ostream& operator<<(std::ostream& o, const TextEntryRect& r);
std::ostream& operator<<(std::ostream& o, const TextEntryRect& r) {
  return o << r.w << "x" << r.h << " at " << r.x << "," << r.y;
}

namespace {

// Repeats the drawing's colours, which are private to its own source; a colour changed there has
// to be changed here as well.
constexpr uint32_t kPanel = canvas_rgba(0x18, 0x20, 0x30, 0xf0);
constexpr uint32_t kBorder = canvas_rgba(0xe0, 0xe0, 0xe0, 0xff);
constexpr uint32_t kSelection = canvas_rgba(0x40, 0x70, 0xb0, 0xff);
constexpr uint32_t kWhite = canvas_rgba(0xff, 0xff, 0xff, 0xff);
constexpr uint32_t kKey = canvas_rgba(0x30, 0x3e, 0x5a, 0xff);
constexpr uint32_t kKeyLit = canvas_rgba(0x48, 0x6a, 0xa0, 0xff);
constexpr uint32_t kKeyFrame = canvas_rgba(0xfa, 0xf5, 0xe1, 0xff);
constexpr uint32_t kXboxGreen = canvas_rgba(0x2f, 0xa8, 0x4f, 0xff);
constexpr uint32_t kCrossBlue = canvas_rgba(0x6e, 0xa8, 0xff, 0xff);

// The order is the numbering edittext_pad expects, from 0 for up to 9 for Start.
enum Pad { kUp, kDown, kLeft, kRight, kA, kB, kX, kL, kR, kStart };

// Opens the entry directly, without starting the system's text input.
void opener(const char* text, int limit) { edittext_open(text, limit); }

// The design of 1280 x 720 at a scale, worked out by hand.
struct Layout {
  int W, H, language;
  // px and py are window pixels; the positions on the following line are relative to the panel.
  int pw, ph, px, py;  // the panel
  int margin, gap, kw, kh, keys_y, special_y;
  int border, frame;  // band thicknesses
};
// At scale 1 a key is (900 - 60 - 54) / 10 = 78 wide, and the special row starts at 8 + 130 + 3 *
// 62 = 324, or at 448 with five rows. At scale 1.5 the Latin panel is 600 high and starts at (1080
// - 600) / 2 = 240. The py values contain no picture shift, so they hold only while that shift is
// 0 for these window sizes.
const Layout kLayouts[] = {
    {1280, 720, 1, 900, 400, 190, 160, 30, 6, 78, 56, 130, 324, 2, 3},
    {1280, 720, 0, 900, 524, 190, 98, 30, 6, 78, 56, 130, 448, 2, 3},
    {1920, 1080, 1, 1350, 600, 285, 240, 45, 9, 117, 84, 195, 486, 3, 5},
    {1920, 1080, 0, 1350, 786, 285, 147, 45, 9, 117, 84, 195, 672, 3, 5},
};
std::string name(const Layout& l) {
  return std::to_string(l.W) + "x" + std::to_string(l.H) + (l.language == 0 ? " Japanese" : " Latin");
}

// Canvas coordinates, counted from the panel's corner. The recorded rectangles are window pixels,
// so a test has to subtract px and py before it looks up a key here.
uint32_t pixel(int x, int y) { return canvas_pixel(edittext_canvas(), x, y); }
int count(int x0, int y0, int w, int h, uint32_t colour) {
  return canvas_count(edittext_canvas(), x0, y0, w, h, colour);
}
// The coordinates are evaluated twice, for the lookup and for the message, so they must not have
// side effects.
#define EXPECT_PIXEL(x, y, colour) EXPECT_EQ(canvas_hex(pixel(x, y)), canvas_hex(colour)) << "at " << (x) << "," << (y)

class TextEntryDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's font
    // directory.
    dir_ = fs::temp_directory_path() / ("trx-edittext-" + std::to_string(getpid()));
    stand_in_fonts_make(dir_);
    unsetenv("TRX_NAME");
    unsetenv("TRX_LANG");
    setenv("TRX_CTRLUI_LOG", "0", 1);
    jni_reset_for_tests();
    ctrlui_reset_for_tests();
    // Also takes back the pad handler if an earlier test left the entry open.
    edittext_reset_for_tests();
    java_edit_text_opener_set(opener);
    // Starts with no overlay image pending; the tests count them from zero.
    gl_frame_discard();
  }
  void TearDown() override {
    java_edit_text_opener_set(nullptr);
    edittext_reset_for_tests();
    ctrlui_reset_for_tests();
    jni_reset_for_tests();
    gl_frame_discard();
    unsetenv("TRX_CTRLUI_LOG");
    // The fonts are dropped before their directory is removed.
    stand_in_fonts_drop();
    fs::remove_all(dir_);
  }
  void open(const Layout& l, const char* text, int limit) {
    // The language goes first, because the entry reads it once, while opening.
    java_language_set(l.language);
    // Keeps the opening's log out of the test output. gtest allows one stderr capture at a time,
    // so a test with a capture of its own starts it after this call.
    testing::internal::CaptureStderr();
    java_create_edit_text(jni_string_from(text), limit);
    testing::internal::GetCapturedStderr();
  }
  // One frame: draw, check that exactly one image was queued, discard it. The default frame 0 has
  // the caret showing.
  void draw(const Layout& l, int frame = 0) {
    edittext_draw(l.W, l.H, frame);
    EXPECT_EQ(gl_overlay_counter(), 1u);  // one overlay image
    // Without this the next call would count two images.
    gl_frame_discard();
  }
  // Offsets are from the rectangle's corner and -1 stands for the middle. An offset equal to the
  // width or height is the first pixel outside.
  void click(const TextEntryRect& r, int dx = -1, int dy = -1) {
    edittext_mouse(static_cast<float>(r.x + (dx < 0 ? r.w / 2 : dx)),
                   static_cast<float>(r.y + (dy < 0 ? r.h / 2 : dy)));
  }
  fs::path dir_;
};

TEST_F(TextEntryDrawTest, PanelAndKeysWhereTheLayoutPutsThem) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(name(l));
    open(l, "", 6);
    draw(l);
    const Canvas& c = edittext_canvas();
    EXPECT_EQ(c.width, l.pw);
    EXPECT_EQ(c.height, l.ph);
    EXPECT_EQ(g_text_entry.panel, (TextEntryRect{l.px, l.py, l.pw, l.ph}));
    // The border's bands, the background inside.
    EXPECT_PIXEL(0, 0, kBorder);
    // The last pixel of the left band; the next check takes the first pixel of the right one, so
    // together they pin the thickness.
    EXPECT_PIXEL(l.border - 1, l.ph / 2, kBorder);
    EXPECT_PIXEL(l.pw - l.border, l.ph / 2, kBorder);
    EXPECT_PIXEL(l.pw / 2, l.ph - 1, kBorder);
    EXPECT_PIXEL(l.border, l.ph / 2, kPanel);
    EXPECT_PIXEL(l.pw - l.border - 1, l.ph - l.border - 1, kPanel);

    const int rows = edittext_page().rows;
    EXPECT_EQ(rows, l.language == 0 ? 5 : 3);
    // Runs over the whole recorded table, so entries that belong to no key are checked to be empty
    // too.
    for (int i = 0; i <= kTextEntryMaxRows; ++i)
      for (int j = 0; j < kTextEntryColumns; ++j) {
        // Starts empty, and stays so for unused entries. In the first layout, row 1 key 3 becomes
        // x 190 + 30 + 3 * 84 = 472 and y 160 + 130 + 62 = 352.
        TextEntryRect want;
        if (i < rows)
          want = {l.px + l.margin + j * (l.kw + l.gap), l.py + l.keys_y + i * (l.kh + l.gap), l.kw, l.kh};
        else if (i == rows && j < kTextEntrySpecialKeys)
          want = {l.px + l.margin + j * (2 * l.kw + 2 * l.gap), l.py + l.special_y, 2 * l.kw + l.gap, l.kh};
        EXPECT_EQ(g_text_entry.keys[i][j], want) << "row " << i << " key " << j;
      }
    EXPECT_EQ(g_text_entry.ok, g_text_entry.keys[rows][4]);
    EXPECT_EQ(g_text_entry.cancel, g_text_entry.keys[rows][3]);
    // The special row's right edge lines up with the last character key's.
    const TextEntryRect& last = g_text_entry.keys[0][9];
    // In the first layout both edges are 864 from the panel's left: 30 + 4 * 168 + 162 and 30 + 9
    // * 84 + 78.
    EXPECT_EQ(g_text_entry.ok.x + g_text_entry.ok.w, last.x + last.w);
    // Escape closes the entry, so the next layout begins with a fresh opening.
    edittext_key(3);
  }
}

TEST_F(TextEntryDrawTest, TheCursorsKeyIsLitAndFramed) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(name(l));
    open(l, "", 6);
    const int rows = l.language == 0 ? 5 : 3;
    // The moves add up: each entry continues from the cursor the one before left, and -1 is no
    // move, so the order of the entries matters. From column 3 the special row is entered at key 3
    // / 2 = 1, and one step right gives 2. Three steps left from there wrap through 0 to 4, and
    // going up from key 4 lands on column 8.
    const struct {
      const char* where;
      int pad[4];
      int row, key;
    } kCursors[] = {
        {"start", {-1, -1, -1, -1}, 0, 0},
        {"row 1, column 3", {kDown, kRight, kRight, kRight}, 1, 3},
        {"special row, delete", {kUp, kUp, kRight, -1}, rows, 2},
        {"special row, OK", {kLeft, kLeft, kLeft, -1}, rows, 4},
        {"last row, column 8", {kUp, -1, -1, -1}, rows - 1, 8},
    };
    for (const auto& cur : kCursors) {
      SCOPED_TRACE(cur.where);
      for (int a : cur.pad)
        if (a >= 0) edittext_pad(a);
      draw(l);
      const int keys = cur.row == rows ? kTextEntrySpecialKeys : kTextEntryColumns;
      int lit = 0;
      for (int i = 0; i <= rows; ++i)
        for (int j = 0; j < (i == rows ? kTextEntrySpecialKeys : kTextEntryColumns); ++j) {
          const TextEntryRect& r = g_text_entry.keys[i][j];
          // From window pixels back to canvas pixels.
          const int x = r.x - l.px, y = r.y - l.py;
          if (i == cur.row && j == cur.key) {
            EXPECT_PIXEL(x, y, kKeyFrame);
            EXPECT_PIXEL(x + l.frame - 1, y + r.h / 2, kKeyFrame);
            EXPECT_PIXEL(x + r.w - l.frame, y + 2, kKeyFrame);
            // The first pixel inside the frame: at scale 1 the frame covers offsets 0 to 2, so
            // this is offset 3.
            EXPECT_PIXEL(x + l.frame, y + l.frame, kKeyLit);
            EXPECT_PIXEL(x + r.w - l.frame - 1, y + r.h - l.frame - 1, kKeyLit);
          } else {
            EXPECT_PIXEL(x, y, kKey);
            EXPECT_PIXEL(x + l.frame, y + l.frame, kKey);
          }
          // Counts framed corners, so a second highlighted key would fail the test even if the
          // expected one is right.
          lit += pixel(x, y) == kKeyFrame;
        }
      EXPECT_EQ(lit, 1);
      // Checks the table itself: a key number beyond its row would never be visited by the loop.
      EXPECT_LT(cur.key, keys);
    }
    edittext_key(3);
  }
}

TEST_F(TextEntryDrawTest, CaretBlinksEveryThirtyFrames) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(name(l));
    open(l, "", 6);
    // Typed rather than given at opening, so no selection box is drawn beside the caret.
    edittext_type("Bart");
    // The scale recovered from the panel's width: 1350 / 900 = 1.5.
    const float s = l.pw / 900.0f;
    const int advance = canvas_text_width(34.0f * s, "Bart");
    // With a width of zero the caret's place would no longer depend on the text.
    ASSERT_GT(advance, 0);
    // The caret stands one border thickness after the text; the checks look at x + 1, inside its
    // width of at least 3 pixels.
    const int x = l.margin + advance + l.border;
    const int top = static_cast<int>(26 * s), height = canvas_text_height(34.0f * s) - static_cast<int>(8 * s);
    // The frames sit on both sides of the switches: 29 is on, 30 and 59 are off, 60 and 89 are on,
    // 90 is off, and 121 / 30 = 4 is on again.
    for (int frame : {0, 1, 29, 30, 45, 59, 60, 89, 90, 121}) {
      SCOPED_TRACE(frame);
      draw(l, frame);
      const bool on = (frame / 30) % 2 == 0;
      EXPECT_PIXEL(x + 1, top + height / 2, on ? kWhite : kPanel);
      EXPECT_PIXEL(x + 1, top, on ? kWhite : kPanel);
      EXPECT_PIXEL(x + 1, top + height - 1, on ? kWhite : kPanel);
      EXPECT_PIXEL(x + 1, top + height, kPanel);      // below the caret
      EXPECT_PIXEL(x - 1, top + height / 2, kPanel);  // the gap before it
    }
    edittext_key(3);
  }
}

TEST_F(TextEntryDrawTest, SelectionBoxBehindTheGamesTextUntilTyping) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(name(l));
    open(l, "Bart", 6);
    draw(l);
    const float s = l.pw / 900.0f;
    const int w = canvas_text_width(34.0f * s, "Bart"), h = canvas_text_height(34.0f * s);
    const int top = static_cast<int>(22 * s);
    // The box is exactly as wide as the text: its first and last columns are checked here, and the
    // columns just outside them next.
    EXPECT_PIXEL(l.margin, top, kSelection);
    EXPECT_PIXEL(l.margin + w - 1, top, kSelection);
    EXPECT_PIXEL(l.margin - 1, top, kPanel);
    EXPECT_PIXEL(l.margin + w, top, kPanel);
    EXPECT_PIXEL(l.margin, top - 1, kPanel);
    // Mostly box, the rest the white text on it.
    const int box = count(l.margin, top, w, h, kSelection);
    // Only pixels of the exact box colour count, so this bounds how much the letters cover, and
    // the upper bound proves that some text was drawn over the box.
    EXPECT_GT(box, w * h / 2);
    EXPECT_LT(box, w * h);
    edittext_type("C");
    // The canvas keeps the old picture until it is drawn again.
    draw(l);
    EXPECT_EQ(count(0, 0, l.pw, l.ph, kSelection), 0);
    edittext_key(3);
  }
}

TEST_F(TextEntryDrawTest, CounterLineShowsButtonGlyphsWithTheControllerLook) {
  const Layout& l = kLayouts[0];
  // The unscaled layout numbers, good only for the first layout, whose scale is 1.
  const int line_top = 22 + 12 + canvas_text_height(34.0f), line_h = canvas_text_height(18.0f);
  const struct {
    const char* name;
    int mode, glyphs;
    // Used as flags: 1 means that at least one such pixel has to be on the line, 0 that there must
    // be none.
    int green, cross;  // pixels of the Xbox A fill, of the PlayStation cross
  } kLooks[] = {
      {"touch look: text only", 0, 0, 0, 0},
      {"controller look, Xbox", 2, 1, 1, 0},
      {"controller look, PlayStation", 2, 2, 0, 1},
  };
  for (const auto& look : kLooks) {
    SCOPED_TRACE(look.name);
    // Set before the drawing, which asks for the look and the glyph style each time.
    ctrlui_settings_apply(look.mode, look.glyphs);
    open(l, "", 6);
    draw(l);
    const int green = count(0, line_top, l.pw, line_h, kXboxGreen);
    const int cross = count(0, line_top, l.pw, line_h, kCrossBlue);
    EXPECT_EQ(green > 0, look.green == 1) << green;
    EXPECT_EQ(cross > 0, look.cross == 1) << cross;
    // The glyphs stay on the counter line.
    EXPECT_EQ(count(0, line_top + line_h, l.pw, l.keys_y - line_top - line_h, kXboxGreen), 0);
    edittext_key(3);
  }
}

// The counter line as the layout composes it, drawn on a strip of its own:
// "units/limit", three blanks and the help line; with the controller look the
// help line's parts one glyph height apart, each leading A, B, X, L/R or
// Start as the glyphs of its prompt rows, a sixth of the glyph height after
// each glyph.
TEST_F(TextEntryDrawTest, CounterLineIsComposedFromTheHelpLine) {
  const Layout& l = kLayouts[0];  // scale 1
  constexpr uint32_t kCounter = canvas_rgba(0xaa, 0xb4, 0xd2, 0xff);
  const int line_y = 22 + 12 + canvas_text_height(34.0f), g = canvas_text_height(18.0f);
  struct Part {
    const char* rest;
    std::vector<int> rows;
  };
  // The English help line with each button word replaced by its glyph rows, in the line's order.
  // It has to follow both that text and the rows in the drawing's word table.
  const Part kParts[] = {{"type", {0}}, {"delete", {2}}, {"page", {4, 5}}, {"OK", {8}}, {"cancel", {1}}};
  for (const bool look : {false, true}) {
    SCOPED_TRACE(look ? "controller look" : "touch look");
    ctrlui_settings_apply(look ? 2 : 0, 1);
    open(l, "Bart", 6);
    draw(l);
    Canvas want;
    // The strip has the panel's colour behind it, so the smoothed edges of letters and glyphs
    // blend to the same values as on the panel.
    canvas_resize(&want, l.pw, g, kPanel);
    int x = l.margin;
    if (!look) {
      // "Bart" is 4 units of the limit 6.
      canvas_draw_text(&want, x, 0, 18.0f, "4/6   A type  X delete  L/R page  Start OK  B cancel", kCounter);
    } else {
      x += canvas_draw_text(&want, x, 0, 18.0f, "4/6", kCounter);
      for (const Part& part : kParts) {
        x += g;
        // Each glyph advances by its own width and a sixth of the height, so L/R takes that gap
        // twice, the second time before "page".
        for (int row : part.rows) x += canvas_draw_button_glyph(&want, x, 0, g, kGlyphXbox, row) + g / 6;
        x += canvas_draw_text(&want, x, 0, 18.0f, part.rest, kCounter);
      }
    }
    int wrong = 0;
    for (int y = 0; y < g; ++y)
      for (int x = l.border; x < l.pw - l.border; ++x) {
        uint32_t v = 0;
        // Pixels are four bytes each, copied out so that the byte buffer is not read through a
        // wider pointer type.
        std::memcpy(&v, want.pixels + (static_cast<size_t>(y) * want.width + x) * 4, 4);
        wrong += pixel(x, line_y + y) != v;
      }
    EXPECT_EQ(wrong, 0);
    edittext_key(3);
  }
}

// The underline (its colour is the layout's choice): thickness t from x 30
// across the panel width less 60, at y = 26 + the text height.
TEST_F(TextEntryDrawTest, UnderlineBelowTheTextField) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(name(l));
    open(l, "", 6);
    // 30 / 30 is odd, which hides the caret.
    draw(l, 30);  // the caret off
    const float s = l.pw / 900.0f;
    const int y = static_cast<int>(26 * s) + canvas_text_height(34.0f * s);
    // The line ends where the right margin begins: at scale 1 it covers x 30 to 869, and x 870 is
    // panel again.
    const int x0 = l.margin, x1 = l.margin + l.pw - 2 * l.margin;
    for (int x : {x0, (x0 + x1) / 2, x1 - 1}) {
      // Only asks for something other than the panel; the next check asks for the same colour
      // through the whole thickness.
      EXPECT_NE(pixel(x, y), kPanel) << x;
      EXPECT_EQ(pixel(x, y + l.border - 1), pixel(x, y)) << x;
      EXPECT_PIXEL(x, y - 1, kPanel);
      EXPECT_PIXEL(x, y + l.border, kPanel);
    }
    EXPECT_PIXEL(x0 - 1, y, kPanel);
    EXPECT_PIXEL(x1, y, kPanel);
    EXPECT_PIXEL(x0, y + l.border, kPanel);
    edittext_key(3);
  }
}

TEST_F(TextEntryDrawTest, JapanesePanelKeepsTheSpecialRowOnEveryPage) {
  for (const Layout& l : {kLayouts[1], kLayouts[3]}) {
    SCOPED_TRACE(name(l));
    open(l, "", 6);
    draw(l);
    // Taken on the first kana page, where the special row has index 5.
    const TextEntryRect special = g_text_entry.keys[5][0];
    for (int page = 1; page < 5; ++page) {
      SCOPED_TRACE(page);
      edittext_pad(kR);
      // Needed on each page, as only the drawing records rectangles.
      draw(l);
      const int rows = edittext_page().rows;
      // On the Latin pages the same place is recorded under index 3, because the row index follows
      // the page while the position follows the language.
      EXPECT_EQ(g_text_entry.keys[rows][0], special);
      EXPECT_EQ(g_text_entry.panel.h, l.ph);
      // Rectangles of the longer page before must not linger: with 3 rows, entries 4 and 5 have to
      // be empty.
      for (int i = rows + 1; i <= kTextEntryMaxRows; ++i) EXPECT_EQ(g_text_entry.keys[i][0], TextEntryRect{});
    }
    edittext_key(3);
  }
}

TEST_F(TextEntryDrawTest, ClicksAtTheRecordedRectanglesPressExactlyThoseKeys) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(name(l));
    // Wide enough for a page and a space. The longest text is 48 kana of 3 bytes, 144 bytes, so
    // the 255-byte buffer does not cut it either.
    open(l, "", 200);
    int pages = 0;
    edittext_pages(l.language, &pages);
    for (int p = 0; p < pages; ++p) {
      draw(l);
      const KeyboardPage& page = edittext_page();
      SCOPED_TRACE(page.name);
      std::string want;
      for (int i = 0; i < page.rows; ++i) {
        const char* c = page.row[i];
        for (int j = 0; j < kTextEntryColumns; ++j) {
          const int len = utf8_char_len(static_cast<uint8_t>(*c));
          // The mark keys are clicked too but add nothing. They follow れ and ろ, or レ and ロ, which
          // have no voiced or small form in the tables, so the text stays as it is.
          if (*c != kKeyVoicing && *c != kKeySmallKana) want.append(c, static_cast<size_t>(len));
          c += len;
          const std::string before = g_text_entry.text;
          // The gap right of a key and below it presses nothing.
          click(g_text_entry.keys[i][j], g_text_entry.keys[i][j].w, 0);
          // In the last column and row these clicks still fall inside the panel, so they do not
          // cancel the entry.
          click(g_text_entry.keys[i][j], 0, g_text_entry.keys[i][j].h);
          EXPECT_EQ(g_text_entry.text, before) << "gap of row " << i << " key " << j;
          // The key's corners press it.
          click(g_text_entry.keys[i][j], (i + j) % 2 == 0 ? 0 : g_text_entry.keys[i][j].w - 1,
                (i + j) % 3 == 0 ? 0 : g_text_entry.keys[i][j].h - 1);
          // A click also moves the cursor to its key.
          EXPECT_EQ(g_text_entry.row, i);
          EXPECT_EQ(g_text_entry.column, j);
        }
      }
      EXPECT_EQ(g_text_entry.text, want);
      EXPECT_TRUE(edittext_is_open());
      const int rows = page.rows;
      click(g_text_entry.keys[rows][1]);  // space
      EXPECT_EQ(g_text_entry.text, want + " ");
      EXPECT_EQ(g_text_entry.row, rows);
      EXPECT_EQ(g_text_entry.special_column, 1);
      // The first delete takes the space, the second the page's last character.
      click(g_text_entry.keys[rows][2]);  // delete
      click(g_text_entry.keys[rows][2]);
      // A byte with the top bit set ends a kana of 3 bytes; otherwise the character is a single
      // byte.
      want.erase(want.size() - static_cast<size_t>(want.back() & 0x80 ? 3 : 1));
      EXPECT_EQ(g_text_entry.text, want);
      // Empties the field so that the next page is compared on its own.
      g_text_entry.text[0] = '\0';
      click(g_text_entry.keys[rows][0]);  // next page
      // The last page leads back to the first, so the loop ends where it began.
      EXPECT_EQ(g_text_entry.page, (p + 1) % pages);
      // Until it is drawn again the new page has no keys to click.
      click(g_text_entry.keys[0][0]);
      // The old rectangle presses nothing, and as the point lies inside the panel the entry stays
      // open.
      EXPECT_STREQ(g_text_entry.text, "");
      EXPECT_TRUE(edittext_is_open());
    }
    // Cancel and OK.
    draw(l);
    edittext_type("Al");
    click(g_text_entry.cancel);
    EXPECT_FALSE(edittext_is_open());
    // Cancelling gives back the text the game opened with, here the empty one, and not "Al".
    EXPECT_STREQ(java_text_box_result_text(), "");
    open(l, "Bartz", 6);
    draw(l);
    // Replaces the selected "Bartz" rather than extending it.
    edittext_type("Al");
    click(g_text_entry.ok);
    EXPECT_FALSE(edittext_is_open());
    EXPECT_STREQ(java_text_box_result_text(), "Al");
  }
}

TEST_F(TextEntryDrawTest, ClickOutsideThePanelCancelsInsideDoesNothing) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(name(l));
    open(l, "Hero", 6);
    // Not drawn yet: no panel to click outside of.
    edittext_mouse(1.0f, 1.0f);
    EXPECT_TRUE(edittext_is_open());
    draw(l);
    // Differs from the game's text, so that the result below shows which of the two was returned.
    edittext_type("Zed");
    const TextEntryRect& p = g_text_entry.panel;
    // Inside the panel, on no key: the text field, the counter line, the corners.
    const std::pair<int, int> kInside[] = {
        {p.x + p.w / 2, p.y + 30}, {p.x, p.y}, {p.x + p.w - 1, p.y + p.h - 1}, {p.x + 5, p.y + p.h / 2}};
    for (auto [x, y] : kInside) {
      edittext_mouse(static_cast<float>(x), static_cast<float>(y));
      EXPECT_TRUE(edittext_is_open()) << x << "," << y;
    }
    // None of the inside clicks typed or deleted anything.
    EXPECT_STREQ(g_text_entry.text, "Zed");
    testing::internal::CaptureStderr();
    // The panel's right edge is exclusive, so this is the nearest column that counts as outside.
    edittext_mouse(static_cast<float>(p.x + p.w), static_cast<float>(p.y + p.h / 2));
    EXPECT_FALSE(edittext_is_open());
    EXPECT_EQ(pad_modal_handler, nullptr);
    // The log names the game's "Hero"; the typed "Zed" is lost on cancel.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[java] text box cancelled -> \"Hero\"\n");
    EXPECT_STREQ(java_text_box_result_text(), "Hero");
    edittext_mouse(static_cast<float>(p.x + p.w), 0.0f);  // closed: nothing
  }
}

TEST_F(TextEntryDrawTest, NothingIsDrawnWhileClosedOrWithoutASize) {
  const Layout& l = kLayouts[0];
  // Nothing has been opened yet in this test.
  edittext_draw(l.W, l.H, 0);
  EXPECT_EQ(gl_overlay_counter(), 0u);
  open(l, "", 6);
  edittext_draw(0, 720, 0);
  edittext_draw(1280, -5, 0);
  // Still zero although the entry is open: a width or height of zero or less stops the drawing
  // before it touches the canvas.
  EXPECT_EQ(gl_overlay_counter(), 0u);
  // A tiny window still gets a panel of at least one pixel.
  edittext_draw(3, 2, 0);
  EXPECT_EQ(gl_overlay_counter(), 1u);
  EXPECT_GE(edittext_canvas().width, 1);
  // Clears the tiny image so that the count after closing starts from zero again.
  gl_frame_discard();
  // Closes by Enter here, so accepting is shown to stop the drawing as well.
  edittext_key(2);
  edittext_draw(l.W, l.H, 0);
  EXPECT_EQ(gl_overlay_counter(), 0u);
}

}  // namespace

// The settings menu's picture on its canvas, the help wrapping, and the
// rectangles the mouse uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "host/canvas.h"
#include "host/menu.h"
#include "render/overlay.h"
#include "runtime/input_bindings.h"
#include "support/canvas_pixels.h"
#include "support/menu_fakes.h"
#include "support/stand_in_fonts.h"

std::ostream& operator<<(std::ostream& o, const MenuRect& r);
std::ostream& operator<<(std::ostream& o, const MenuRect& r) {
  return o << r.w << "x" << r.h << " at " << r.x << "," << r.y;
}

namespace {

constexpr uint32_t kPanel = canvas_rgba(0x18, 0x20, 0x30, 0xf0);
constexpr uint32_t kBorder = canvas_rgba(0xe0, 0xe0, 0xe0, 0xff);
constexpr uint32_t kWhite = canvas_rgba(0xff, 0xff, 0xff, 0xff);
constexpr uint32_t kBox = canvas_rgba(0x48, 0x6a, 0xa0, 0xff);
constexpr uint32_t kBoxFrame = canvas_rgba(0xfa, 0xf5, 0xe1, 0xff);
constexpr uint32_t kTabFrame = canvas_rgba(0x20, 0x2a, 0x3c, 0xff);
constexpr uint32_t kArmed = canvas_rgba(0xff, 0xd0, 0x60, 0xff);
constexpr uint32_t kTrack = canvas_rgba(0x30, 0x3e, 0x5a, 0xff);
constexpr uint32_t kLine = canvas_rgba(0x50, 0x60, 0x80, 0xff);
constexpr uint32_t kRemapRow = canvas_rgba(0x28, 0x34, 0x4a, 0xff);
constexpr uint32_t kWaiting = canvas_rgba(0xc0, 0x80, 0x30, 0xff);
constexpr uint32_t kGreen = canvas_rgba(0x48, 0xc8, 0x38, 0xff);
constexpr uint32_t kRed = canvas_rgba(0xe8, 0x38, 0x38, 0xff);
constexpr uint32_t kXboxGreen = canvas_rgba(0x2f, 0xa8, 0x4f, 0xff);

enum Pad { kUp, kDown, kLeft, kRight, kA, kB };

uint32_t pixel(int x, int y) { return canvas_pixel(menu_canvas(), x, y); }
int count(int x0, int y0, int w, int h, uint32_t colour) { return canvas_count(menu_canvas(), x0, y0, w, h, colour); }
#define EXPECT_PIXEL(x, y, colour) EXPECT_EQ(canvas_hex(pixel(x, y)), canvas_hex(colour)) << "at " << (x) << "," << (y)

class MenuDrawTest : public MenuTestBase {
 protected:
  void SetUp() override {
    MenuTestBase::SetUp();
    install(MenuFakes::all());
    open();
  }
  void draw(int w = 1280, int h = 720) {
    gl_frame_discard();
    menu_draw(w, h);
    EXPECT_EQ(gl_overlay_counter(), 1u);
    gl_frame_discard();
  }
  void click(const MenuRect& r, int dx = -1) {
    menu_mouse(static_cast<float>(r.x + (dx < 0 ? r.w / 2 : dx)), static_cast<float>(r.y + r.h / 2), true);
  }
  void hover(const MenuRect& r) {
    menu_mouse(static_cast<float>(r.x + r.w / 2), static_cast<float>(r.y + r.h / 2), false);
  }
};

TEST_F(MenuDrawTest, PanelPlacedAndFramedForTheWindow) {
  const struct {
    int W, H;
    int pw, ph, px, py, t;
  } kCases[] = {
      {1280, 720, 880, 700, 200, 10, 2},
      {1920, 1080, 1320, 1050, 300, 15, 3},
      {640, 360, 440, 350, 100, 5, 1},
      {1000, 720, 687, 546, 156, 87, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
    draw(c.W, c.H);
    const Canvas& canvas = menu_canvas();
    EXPECT_EQ(canvas.width, c.pw);
    EXPECT_EQ(canvas.height, c.ph);
    EXPECT_EQ(g_menu.panel, (MenuRect{c.px, c.py, c.pw, c.ph}));
    EXPECT_PIXEL(0, 0, kBorder);
    EXPECT_PIXEL(c.t - 1, c.ph / 2, kBorder);
    EXPECT_PIXEL(c.pw - c.t, c.ph / 2 + 3, kBorder);
    EXPECT_PIXEL(c.pw / 3, c.ph - 1, kBorder);
    EXPECT_PIXEL(c.t, c.ph / 2, kPanel);
    EXPECT_PIXEL(c.pw - c.t - 1, c.t, kPanel);
    // The title is drawn in white somewhere near (32, 14).
    const int s32 = c.pw * 32 / 880;
    EXPECT_GT(count(s32, c.ph * 14 / 700, c.pw / 6, c.ph * 40 / 700, kWhite), 0);
  }
  // Closed: nothing.
  menu_close();
  gl_frame_discard();
  menu_draw(1280, 720);
  EXPECT_EQ(gl_overlay_counter(), 0u);
}

TEST_F(MenuDrawTest, TabsTakeSlotsInOrderAndAreRecorded) {
  for (int look : {0, 2}) {
    SCOPED_TRACE(look ? "controller look" : "no controller look");
    g_settings.controller_ui = look;
    ctrlui_settings_apply(look, 1);  // Xbox glyphs
    g_menu.tab = 1;
    draw();
    const int bar_x = look ? 66 : 22, slot = (look ? 748 : 836) / 6;
    for (int t = 0; t < kMenuTabCount; ++t) {
      const int x = bar_x + t * slot + 2;
      EXPECT_EQ(g_menu.tabs[t], (MenuRect{200 + x, 10 + 64, slot - 4, 36})) << t;
      EXPECT_PIXEL(x, 64, t == 1 ? kBoxFrame : kTabFrame);
      EXPECT_PIXEL(x + 1, 99, t == 1 ? kBoxFrame : kTabFrame);
      EXPECT_PIXEL(x + 2, 66, kBox);
      EXPECT_GT(count(x, 64, slot - 4, 36, t == 1 ? kWhite : canvas_rgba(0xb0, 0xb0, 0xb0, 0xff)), 0);
    }
    // The L and R glyphs (Xbox "LB", "RB" pills) in the end spaces with the
    // controller look.
    if (look) {
      EXPECT_LT(count(22, 64, 44, 36, kPanel), 44 * 36 - 100);
      EXPECT_LT(count(814, 64, 44, 36, kPanel), 44 * 36 - 100);
    }
  }
}

TEST_F(MenuDrawTest, RowsBoxesArrowsAndRectangles) {
  draw();
  // Game tab: 0, 1, 36, 38 (no data folder), then Back and Quit.
  const struct {
    int row, y;
    bool arrows;
  } kRows[] = {{kRowGameVersion, 116, true},    {kRowLanguage, 146, true}, {kRowImportGame, 176, false},
               {kRowRemoveVersion, 206, false}, {kRowBack, 512, false},    {kRowQuit, 542, false}};
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(g_menu.rows[r.row], (MenuRect{222, 10 + r.y, 836, 26}));
    EXPECT_EQ(g_menu.left_arrows[r.row], r.arrows ? (MenuRect{600, 10 + r.y, 40, 26}) : MenuRect{});
    EXPECT_EQ(g_menu.right_arrows[r.row], r.arrows ? (MenuRect{1008, 10 + r.y, 40, 26}) : MenuRect{});
    const bool selected = r.row == kRowGameVersion;
    EXPECT_PIXEL(22, r.y, selected ? kBoxFrame : kPanel);
    EXPECT_PIXEL(23, r.y + 25, selected ? kBoxFrame : kPanel);
    EXPECT_PIXEL(24, r.y + 2, selected ? kBox : kPanel);
    EXPECT_PIXEL(855, r.y + 23, selected ? kBox : kPanel);
    if (r.arrows) {  // "<" and ">": white on the selected row, grey on the others
      EXPECT_GT(count(400, r.y, 40, 26, selected ? kWhite : canvas_rgba(0xa0, 0xa0, 0xa0, 0xff)), 0);
    }
  }
  for (int row = 0; row < kMenuRowCount; ++row)
    if (row != 0 && row != 1 && row != 36 && row != 38 && row != 46 && row != 47) {
      EXPECT_EQ(g_menu.rows[row], MenuRect{}) << row;
    }
  // The line above Back, and the help area's line.
  EXPECT_PIXEL(32, 507, kLine);
  EXPECT_PIXEL(847, 507, kLine);
  EXPECT_PIXEL(31, 507, kPanel);
  EXPECT_PIXEL(32, 506, kPanel);
  EXPECT_PIXEL(40, 586, kLine);
  EXPECT_PIXEL(40, 587, kLine);
  EXPECT_PIXEL(40, 588, kPanel);
}

// The language row names Japanese in its own script: with the CJK collection
// in the font folder the name is drawn in glyphs, not in the main face's
// missing-glyph boxes.
TEST_F(MenuDrawTest, TheLanguageRowDrawsTheJapaneseNameInGlyphs) {
  g_settings.language = 0;
  select(kRowLanguage);
  ASSERT_EQ(label(kRowLanguage), "Language");
  // Between the row's arrows (canvas x 442..806), the row's height.
  auto name_pixels = [] {
    std::vector<uint32_t> out;
    for (int y = 146; y < 172; ++y)
      for (int x = 442; x < 806; ++x) out.push_back(pixel(x, y));
    return out;
  };
  draw();
  const std::vector<uint32_t> boxes = name_pixels();
  if (!stand_in_fonts_add_cjk(dir_ / "fonts")) GTEST_SKIP() << "no Noto Sans CJK (fonts-noto-cjk)";
  draw();
  const std::vector<uint32_t> glyphs = name_pixels();
  EXPECT_GT(std::count_if(glyphs.begin(), glyphs.end(), [](uint32_t p) { return p != kBox; }), 100);
  EXPECT_NE(glyphs, boxes);
}

TEST_F(MenuDrawTest, AnArmedLabelIsDrawnInItsOwnColour) {
  select(kRowQuit);
  draw();
  EXPECT_GT(count(32, 542, 300, 26, kWhite), 0);
  EXPECT_EQ(count(32, 542, 300, 26, kArmed), 0);
  menu_row_change(1);
  ASSERT_TRUE(g_menu.quit_armed);
  draw();
  EXPECT_GT(count(32, 542, 400, 26, kArmed), 20);
  EXPECT_EQ(count(32, 542, 400, 26, kWhite), 0);
  // The cheat and removal rows too.
  for (int row : {kRowCheatRefill, kRowRemoveVersion}) {
    select(row);
    menu_row_change(1);
    draw();
    const MenuRect& r = g_menu.rows[row];
    EXPECT_GT(count(32, r.y - 10, 500, 26, kArmed), 20) << row;
  }
}

TEST_F(MenuDrawTest, SlidersFillInProportion) {
  g_settings.volume = 50;
  select(kRowVolume);
  draw();
  // Sound tab, first row at 116: the bar from 450, 258 wide, 12 high.
  EXPECT_PIXEL(450, 123, kBoxFrame);
  EXPECT_PIXEL(450 + 128, 134, kBoxFrame);
  EXPECT_PIXEL(450 + 129, 123, kTrack);
  EXPECT_PIXEL(450 + 257, 134, kTrack);
  EXPECT_PIXEL(450 + 129, 122, kBox);  // above the bar: the selected row's box
  EXPECT_PIXEL(449, 128, kBox);
  EXPECT_GT(count(722, 116, 80, 26, kWhite), 0);  // "50%" 14 after the bar
  EXPECT_EQ(count(450 + 258, 116, 14, 26, kWhite), 0);
  // The colour components: green 10 of 31 fills 83 pixels, red 31 all, blue 0 none.
  g_settings.controller_ui = 2;
  g_settings.window_color = 31 * 1024 + 10 * 32;
  select(kRowColourGreen);
  draw();
  const int green_y = g_menu.rows[kRowColourGreen].y - 10 + 7, red_y = g_menu.rows[kRowColourRed].y - 10 + 7;
  const int blue_y = g_menu.rows[kRowColourBlue].y - 10 + 7;
  EXPECT_PIXEL(450 + 82, green_y, kGreen);
  EXPECT_PIXEL(450 + 83, green_y, kTrack);
  EXPECT_PIXEL(450 + 257, red_y, kRed);
  EXPECT_PIXEL(450, blue_y, kTrack);
}

TEST_F(MenuDrawTest, HelpWrapsAtSpacesIntoTwoLinesEndingInDots) {
  const float size = 17.0f;
  const int width = 816;
  char help[2048];
  menu_row_help(kRowTurnMarker, help, sizeof help);
  MenuHelpLines lines;
  menu_wrap_help(help, size, width, &lines);
  const std::string first = lines.first, second = lines.second, text = help;
  EXPECT_LE(canvas_text_width(size, lines.first), width);
  EXPECT_LE(canvas_text_width(size, lines.second), width);
  EXPECT_EQ(text.rfind(first, 0), 0u);
  EXPECT_EQ(text[first.size()], ' ');  // ended at a space
  // The next word would not have fitted.
  const size_t next = text.find(' ', first.size() + 1);
  EXPECT_GT(canvas_text_width(size, text.substr(0, next).c_str()), width);
  ASSERT_GE(second.size(), 3u);
  EXPECT_EQ(second.substr(second.size() - 3), "...");
  const size_t second_at = first.size() + 1;
  EXPECT_EQ(text.substr(second_at, second.size() - 3), second.substr(0, second.size() - 3));
  // Drawn: both lines in the help colour, 21 apart, from 596.
  select(kRowTurnMarker);
  draw();
  const uint32_t help_colour = canvas_rgba(0xaa, 0xb4, 0xd2, 0xff);
  EXPECT_GT(count(32, 596, 816, 21, help_colour), 50);
  EXPECT_GT(count(32, 617, 816, 21, help_colour), 50);
  // In a small window the same text is wrapped at its own width.
  draw(640, 360);
  EXPECT_LT(count(16, 298, 408, 20, kPanel), 408 * 20 - 50);

  const struct {
    const char* name;
    std::string text;
    int width;
    std::string first, second;
  } kCases[] = {
      {"fits", "Short help.", 816, "Short help.", ""},
      {"two lines", "aaaa bbbb cccc", canvas_text_width(size, "aaaa bbbb"), "aaaa bbbb", "cccc"},
      {"spaces before the second line", "aaaa    bbbb", canvas_text_width(size, "aaaa ") - 1, "aaaa", "bbbb"},
      {"more than two lines", "aaaa bbbb cccc dddd", canvas_text_width(size, "aaaa"), "aaaa", "b..."},
      {"no space: cut at a character, dots at a character start", "ééééééééé", canvas_text_width(size, "éééé"), "éééé",
       "éé..."},
      {"empty", "", 816, "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    menu_wrap_help(c.text.c_str(), size, c.width, &lines);
    EXPECT_EQ(std::string(lines.first), c.first);
    EXPECT_EQ(std::string(lines.second), c.second);
  }
}

TEST_F(MenuDrawTest, ALongListScrollsToKeepTheSelectedRowWhole) {
  // Twelve rows in a list 200 pixels high (the panel's own list has room for
  // them at every scale: 386 x s for 360 x s).
  g_settings.controller_ui = 2;
  g_menu.tab = 2;
  int rows[kMenuRowCount];
  const int n = menu_visible_rows(rows) - 2;
  ASSERT_EQ(n, 12);
  MenuLayout l{200, 10, 880, 700, 1.0f, 2};
  Canvas* c = const_cast<Canvas*>(&menu_canvas());
  const struct {
    int index;  // of the selected row
    int scroll, thumb_at;
  } kSteps[] = {
      {0, 0, 0},      // fits from the top
      {10, 126, 70},  // down: the row's bottom on the list's bottom
      {11, 156, 86},  // the last row
      {2, 30, 16},    // up: one row of room above
      {0, 0, 0},
  };
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.index);
    canvas_resize(c, 880, 700, kPanel);
    for (MenuRect& r : g_menu.rows) r = MenuRect{};
    g_menu.selected = rows[s.index];
    menu_draw_list(c, l, rows, n, 116, 316);
    EXPECT_EQ(g_menu.scroll, s.scroll);
    const MenuRect& sel = g_menu.rows[rows[s.index]];
    EXPECT_GE(sel.y - 10, 116);
    EXPECT_LE(sel.y - 10 + sel.h, 316);
    // Only whole rows are drawn.
    for (int i = 0; i < n; ++i) {
      const int y = 116 + i * 30 - s.scroll;
      const bool whole = y >= 116 && y + 26 <= 316;
      EXPECT_EQ(g_menu.rows[rows[i]].w > 0, whole) << i;
    }
    // The bar: a 111-pixel thumb (200 x 200 / 360) over its track.
    EXPECT_PIXEL(862, 116 + s.thumb_at, kBoxFrame);
    EXPECT_PIXEL(864, 116 + s.thumb_at + 110, kBoxFrame);
    EXPECT_PIXEL(865, 116 + s.thumb_at, kPanel);
    if (s.thumb_at > 0) {
      EXPECT_PIXEL(862, 116 + s.thumb_at - 1, kTabFrame);
    }
    EXPECT_PIXEL(862, 116 + s.thumb_at + 111, s.thumb_at + 111 < 200 ? kTabFrame : kPanel);
    EXPECT_PIXEL(862, 315, s.thumb_at + 111 >= 200 ? kBoxFrame : kTabFrame);
  }
  // The panel's own list does not scroll and draws no bar.
  select(kRowColourBlue);
  draw();
  EXPECT_EQ(g_menu.scroll, 0);
  EXPECT_EQ(count(862, 116, 3, 380, kTabFrame), 0);
}

TEST_F(MenuDrawTest, TheMouseHitsTheRecordedRectangles) {
  g_settings.volume = 50;
  draw();
  menu_mouse(1, 1, false);  // the first position is only remembered
  EXPECT_EQ(g_menu.selected, kRowGameVersion);
  // A click on a tab.
  click(g_menu.tabs[5]);
  EXPECT_EQ(g_menu.tab, 5);
  EXPECT_EQ(g_menu.selected, kRowVolume);
  draw();
  const MenuRect row = g_menu.rows[kRowVolume];
  const struct {
    const char* where;
    int dx;  // from the row's left edge
    int volume;
  } kClicks[] = {
      {"the label", 30, 50}, {"just left of the left arrow", 377, 50}, {"the left arrow", 378 + 20, 45},
      {"the bar", 500, 55},  {"the right arrow", 786 + 20, 55},
  };
  for (const auto& c : kClicks) {
    SCOPED_TRACE(c.where);
    g_settings.volume = 50;
    click(row, c.dx);
    EXPECT_EQ(g_settings.volume, c.volume);
  }
  // Hovering selects and disarms.
  select(kRowQuit);
  menu_row_change(1);
  ASSERT_TRUE(g_menu.quit_armed);
  hover(g_menu.rows[kRowBack]);
  EXPECT_EQ(g_menu.selected, kRowBack);
  EXPECT_FALSE(g_menu.quit_armed);
  // Outside every rectangle nothing changes.
  menu_mouse(5, 5, true);
  EXPECT_EQ(g_menu.selected, kRowBack);
  // TRX_LOG_TOUCH logs every click with the panel.
  setenv("TRX_LOG_TOUCH", "1", 1);
  menu_reset_for_tests();
  install(MenuFakes::all());
  open();
  draw();
  testing::internal::CaptureStderr();
  menu_mouse(205, 20, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "settings_ui: click 205 20, panel 200 10 880 700\n");
  // An action row acts on a click.
  click(g_menu.rows[kRowBack]);
  EXPECT_FALSE(menu_is_open());
}

TEST_F(MenuDrawTest, ASmallWindowsRectanglesHitToo) {
  draw(640, 360);
  const MenuRect tab = g_menu.tabs[3];
  EXPECT_EQ(tab, (MenuRect{100 + 11 + 3 * 69 + 1, 5 + 32, 69 - 2, 18}));
  click(tab);
  EXPECT_EQ(g_menu.tab, 3);
  draw(640, 360);
  const int filter = g_settings.filter;
  click(g_menu.right_arrows[kRowFilter]);
  EXPECT_EQ(g_settings.filter, (filter + 1) % 3);
}

TEST_F(MenuDrawTest, TheRemapPageShowsTheBindings) {
  ctrlui_settings_apply(2, 4);  // keyboard glyph style: the remap table still shows Xbox glyphs
  select(kRowRemap);
  menu_row_change(1);
  ASSERT_TRUE(g_menu.remap_open);
  g_menu.remap_row = 4;  // A (OK)
  draw();
  // Headers, the selected row's band, the selected cell.
  const int column_w = (880 - 314) / 3;  // 188
  EXPECT_EQ(g_menu.remap_rows[4], (MenuRect{222, 10 + 88 + 4 * 26, 836, 24}));
  EXPECT_EQ(g_menu.remap_cells[4][0], (MenuRect{200 + 282 + 3, 10 + 192, column_w - 6, 24}));
  EXPECT_EQ(g_menu.remap_cells[4][2], (MenuRect{200 + 282 + 2 * column_w + 3, 10 + 192, column_w - 6, 24}));
  EXPECT_PIXEL(23, 192, kRemapRow);
  EXPECT_PIXEL(285, 192, kBoxFrame);
  EXPECT_PIXEL(286, 193, kBox);
  EXPECT_PIXEL(286 + column_w - 9, 192 + 22, kBox);
  // The A button's glyph is the Xbox green face button; Up shows "D-pad up" in white.
  EXPECT_GT(count(285, 192, column_w - 6, 24, kXboxGreen), 20);
  EXPECT_GT(count(285, 88, column_w - 6, 24, kWhite), 20);
  // Reset and Back below the line, Back selected.
  g_menu.remap_row = 15;
  draw();
  EXPECT_EQ(g_menu.remap_rows[14], (MenuRect{222, 10 + 512, 836, 26}));
  EXPECT_EQ(g_menu.remap_rows[15], (MenuRect{222, 10 + 542, 836, 26}));
  EXPECT_PIXEL(23, 543, kBox);
  EXPECT_PIXEL(23, 513, kPanel);
  EXPECT_PIXEL(32, 507, kLine);
  // Waiting: the cell turns orange and asks for a key.
  g_menu.remap_row = 0;
  g_menu.remap_column = 1;
  menu_pad_button(kA, true, 0);
  ASSERT_TRUE(g_menu.capture_waiting);
  draw();
  EXPECT_PIXEL(285 + column_w + 1, 89, kWaiting);
  EXPECT_GT(count(285 + column_w, 88, column_w - 6, 24, kWhite), 20);
}

TEST_F(MenuDrawTest, TheRemapPagesMouseNeverReachesTheHiddenRows) {
  g_settings.volume = 50;
  select(kRowVolume);
  draw();
  const MenuRect volume_right = g_menu.right_arrows[kRowVolume];
  const MenuRect back = g_menu.rows[kRowBack];
  select(kRowRemap);
  menu_row_change(1);
  draw();
  menu_mouse(1, 1, false);
  click(volume_right);  // lies on the Up row's Key 2 cell
  EXPECT_EQ(g_settings.volume, 50);
  EXPECT_TRUE(g_menu.remap_open);
  EXPECT_TRUE(g_menu.capture_waiting);
  EXPECT_EQ(g_menu.remap_row, 1);
  EXPECT_EQ(g_menu.remap_column, 2);
  EXPECT_TRUE(menu_capture_key(58));  // F1 cancels
  // Where Back to the game was lies Reset to defaults: a click resets.
  input_bind_pad_button(4, 3);
  click(back);
  EXPECT_TRUE(menu_is_open());
  EXPECT_EQ(input_binding_button(4), 0);
  EXPECT_STREQ(g_menu.remap_message, "Buttons and keys reset to the defaults.");
  // Hovering a cell picks its row and column; a click waits for a capture.
  hover(g_menu.remap_cells[6][2]);
  EXPECT_EQ(g_menu.remap_row, 6);
  EXPECT_EQ(g_menu.remap_column, 2);
  click(g_menu.remap_cells[7][1]);
  EXPECT_EQ(g_menu.remap_row, 7);
  EXPECT_EQ(g_menu.remap_column, 1);
  EXPECT_TRUE(g_menu.capture_waiting);
  click(g_menu.remap_rows[15]);  // nothing while it waits
  EXPECT_EQ(g_menu.remap_row, 7);
  EXPECT_TRUE(menu_capture_key(30));
  click(g_menu.remap_rows[15]);
  EXPECT_FALSE(g_menu.remap_open);
}

}  // namespace

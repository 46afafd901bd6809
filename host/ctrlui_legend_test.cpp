// The controller legend and the help box: their layout on the window, their
// pixels, the labels taken from the game's texts, and how the legend opens
// from the help screen and closes.
#include "host/ctrlui_legend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "enhance/ctrlui_state.h"
#include "enhance/padui_overlays.h"
#include "host/canvas.h"
#include "support/canvas_pixels.h"
#include "support/padui_fixture.h"
#include "support/stand_in_fonts.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPanel = canvas_argb(0xff100c08), kEdge = canvas_argb(0xff504838), kGrey = canvas_argb(0xff909090),
                   kCapInside = canvas_argb(0xfff0ece4), kHelpFill = canvas_argb(0xa0100c08),
                   kHelpFillLit = canvas_argb(0xe0603c20), kHelpEdgeLit = canvas_argb(0xffffe8c0),
                   kPointer = canvas_argb(0xfff0f0f0);

class CtrlUiLegendTest : public padui_test::PadUiFixture {
 protected:
  void SetUp() override {
    PadUiFixture::SetUp();
    fonts_ = fs::temp_directory_path() / ("trx_legend_fonts_" + std::to_string(getpid()));
    stand_in_fonts_make(fonts_);
    table_ = alloc(596 * 8);
    gset<uint64_t>(0x4de00, table_);
    for (int id : {30, 171, 440, 441, 443, 448, 469, 470, 471, 484, 488, 489}) text(id, "Word" + std::to_string(id));
    ctrlui_settings_apply(2, 1);
    frame();  // binds the pad UI to the game
  }
  void TearDown() override {
    stand_in_fonts_drop();
    fs::remove_all(fonts_);
    PadUiFixture::TearDown();
  }
  // Sets game text id (empty: no text at all).
  void text(int id, const std::string& s) {
    if (s.empty()) {
      put<uint64_t>(table_ + 8ull * id, 0);
      return;
    }
    const uint64_t a = alloc(s.size() + 1);
    std::memcpy(reinterpret_cast<void*>(a), s.c_str(), s.size() + 1);
    put<uint64_t>(table_ + 8ull * id, a);
  }
  void help_screen(int lit) {
    menu(11);
    gset<int32_t>(0x34cec, 0);
    padui_model().legend_focus = uint8_t(lit);
  }

  fs::path fonts_;
  uint64_t table_ = 0;
};

TEST_F(CtrlUiLegendTest, LegendIsCentredWithItsPanelBorderAndRowHeight) {
  const struct {
    int glyphs;  // button_glyphs setting
    int W, H, G, height;
  } kCases[] = {
      {1, 1280, 720, 57, 28 + 6 * 57 + 57 / 4},            // xbox: five slot rows and the footer
      {2, 1920, 1080, 86, 43 + 6 * 86 + 86 / 4},           // playstation
      {4, 1280, 720, 57, 28 + 6 * 57 + 57 / 4 + 57 + 19},  // keyboard: the key line
      {1, 1280, 300, 30, 15 + 6 * 30 + 30 / 4},            // row height at least 30
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.glyphs) + " " + std::to_string(c.W) + "x" + std::to_string(c.H));
    ctrlui_settings_apply(2, c.glyphs);
    ctrlui_legend_open();
    ctrlui_draw_legend(c.W, c.H);
    const CtrlUiLegendFrame& f = ctrlui_legend_frame();
    const Canvas& cv = ctrlui_legend_canvas();
    ASSERT_EQ(f.legend.shown, 1);
    EXPECT_EQ(f.help.shown, 0);
    EXPECT_EQ(f.row_height, c.G);
    EXPECT_EQ(cv.height, c.height);
    EXPECT_LE(cv.width, 95 * c.W / 100);
    EXPECT_EQ(f.legend.x, (c.W - cv.width) / 2);
    EXPECT_EQ(f.legend.y, (c.H - cv.height) / 2);
    EXPECT_EQ(canvas_pixel(cv, 0, 0), kEdge);
    EXPECT_EQ(canvas_pixel(cv, 1, cv.height - 2), kEdge);
    EXPECT_EQ(canvas_pixel(cv, 2, 2), kPanel);
    EXPECT_EQ(canvas_pixel(cv, cv.width - 3, cv.height - 3), kPanel);
  }
}

TEST_F(CtrlUiLegendTest, KeyboardStyleDrawsTheKeyLineWithItsRuleAndKeyCaps) {
  ctrlui_settings_apply(2, 4);
  ctrlui_legend_open();
  ctrlui_draw_legend(1280, 720);
  const Canvas& cv = ctrlui_legend_canvas();
  const int G = 57, F = 28, v = 19, g = 42;
  // The rule above the key line, from F, Wt - 2 (G / 2) wide.
  EXPECT_EQ(canvas_count(cv, F, F + 5 * G + v / 2 - 1, cv.width - 2 * (G / 2), 1, kEdge), cv.width - 2 * (G / 2));
  EXPECT_EQ(canvas_pixel(cv, F - 1, F + 5 * G + v / 2 - 1), kPanel);
  // The "Tab" cap: its edge, then its light inside.
  const int cap_y = F + 5 * G + v + (G - g) / 2;
  EXPECT_EQ(canvas_pixel(cv, F, cap_y), kEdge);
  EXPECT_EQ(canvas_pixel(cv, F + 1, cap_y + 1), kCapInside);
  EXPECT_EQ(canvas_pixel(cv, F + 1, cap_y + g - 1), kEdge);
  // No key line outside the keyboard style.
  ctrlui_settings_apply(2, 1);
  ctrlui_draw_legend(1280, 720);
  EXPECT_EQ(canvas_count(ctrlui_legend_canvas(), F, F + 5 * G + v / 2 - 1, 40, 1, kEdge), 0);
}

TEST_F(CtrlUiLegendTest, NarrowWindowShrinksTheRowsByTenthsUntilBelowThirteen) {
  ctrlui_legend_open();
  ctrlui_draw_legend(1280, 720);
  const int wide = ctrlui_legend_canvas().width;
  ASSERT_GT(wide, 300);
  // 57 (spacing tightened), then 51, 45, 40, 36, 32, 28, 25, 22, 19, 17, 15, 13, 11.
  ctrlui_draw_legend(100, 720);
  EXPECT_EQ(ctrlui_legend_frame().row_height, 11);
  EXPECT_EQ(ctrlui_legend_canvas().width, 100);  // wider than the window: the canvas is cut to it
  EXPECT_EQ(ctrlui_legend_frame().legend.x, 0);
  // A window the wide legend just misses: the tighter spacing alone may fit,
  // else the rows shrink; either way the panel fits 95 %.
  ctrlui_draw_legend(wide, 720);
  EXPECT_LE(ctrlui_legend_canvas().width, 95 * wide / 100);
  EXPECT_LE(ctrlui_legend_frame().row_height, 57);
}

TEST_F(CtrlUiLegendTest, AbsentLabelIsLeftOutWithItsSeparator) {
  // Row 3 (X) has labels 448 / 484 / 488; row 5 and 6 share 443.
  const int G = 57, F = 28, row3 = F + 3 * G;
  auto separators = [&] {
    ctrlui_legend_open();
    ctrlui_draw_legend(1280, 720);
    return canvas_count(ctrlui_legend_canvas(), 0, row3, ctrlui_legend_canvas().width, G, kGrey);
  };
  const int all = separators();
  text(484, "");
  const int two = separators();
  text(488, "");
  const int one = separators();
  text(448, "");
  text(488, "Word488");
  const int last = separators();
  EXPECT_GT(two, 0);
  EXPECT_EQ(all, 2 * two);
  EXPECT_EQ(one, 0);
  EXPECT_EQ(last, 0);
}

TEST_F(CtrlUiLegendTest, GameTextIsBoundedAndIllFormedUtf8Skipped) {
  char out[256];
  text(441, std::string(300, 'a'));
  EXPECT_EQ(std::strlen(ctrlui_overlay_text(441, out)), 255u);
  text(441,
       "a\xff"
       "b\xe3\x81"
       "c\xe3\x81\x82"
       "\x80");
  EXPECT_STREQ(ctrlui_overlay_text(441, out), "abc\xe3\x81\x82");
  // A three-byte character cut by the 255-byte bound is left out whole.
  text(441, std::string(254, 'a') + "\xe3\x81\x82");
  EXPECT_EQ(std::strlen(ctrlui_overlay_text(441, out)), 254u);
  EXPECT_STREQ(ctrlui_overlay_text(0, out), "");
  EXPECT_STREQ(ctrlui_overlay_text(596, out), "");
  text(441, "");
  EXPECT_STREQ(ctrlui_overlay_text(441, out), "");
}

TEST_F(CtrlUiLegendTest, HelpBoxNormalAndHighlightedAtBothShapes) {
  const struct {
    int W, H, lit;
    int n, x, y;
    int px;  // the pointer's x (lit only)
  } kCases[] = {
      {1280, 720, 0, 41, 42, 2, 0},                                 // 16:9: n = H x 0.057, x from the 16:9 picture
      {1280, 720, 1, 41, 42, 2, 20}, {960, 720, 0, 36, 11, 74, 0},  // 4:3: n = H x 0.05
      {960, 720, 1, 36, 11, 74, 0},                                 // pointer at max(11 - 18, 2) - 2
      {400, 300, 0, 22, 4, 30, 0},                                  // at least 22
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + (c.lit ? " lit" : ""));
    help_screen(c.lit);
    ctrlui_draw_legend(c.W, c.H);
    const CtrlUiLegendFrame& f = ctrlui_legend_frame();
    const Canvas& box = ctrlui_help_canvas();
    ASSERT_EQ(f.help.shown, 1);
    EXPECT_EQ(f.legend.shown, 0);
    EXPECT_EQ(box.height, c.n);
    const int g = 4 * c.n / 5;
    EXPECT_EQ(box.width,
              c.n / 3 + canvas_button_glyph_width(g, 0, 10) + c.n / 6 + canvas_button_glyph_width(g, 0, 0) + c.n / 3);
    EXPECT_EQ(f.help.x, c.x);
    EXPECT_EQ(f.help.y, c.y);
    if (c.lit) {
      EXPECT_EQ(canvas_pixel(box, 0, 0), kHelpEdgeLit);
      EXPECT_EQ(canvas_pixel(box, 1, 1), kHelpEdgeLit);
      EXPECT_EQ(canvas_pixel(box, 2, 2), kHelpFillLit);
      ASSERT_EQ(f.pointer.shown, 1);
      EXPECT_EQ(f.pointer.x, c.px);
      EXPECT_EQ(f.pointer.y, c.y);
      const Canvas& p = ctrlui_help_pointer_canvas();
      const int h = c.n / 2;
      EXPECT_EQ(p.width, h + 2);
      EXPECT_EQ(p.height, c.n);
      // Rows widen from 1 pixel to h at the middle, then narrow again.
      EXPECT_EQ(canvas_count(p, 0, 0, p.width, 1, kPointer), 1);
      EXPECT_EQ(canvas_count(p, 0, h - 1, p.width, 1, kPointer), h);
      EXPECT_EQ(canvas_count(p, 0, c.n - 1, p.width, 1, kPointer), 1);
      EXPECT_EQ(canvas_pixel(p, h, h), 0u);
    } else {
      EXPECT_EQ(canvas_pixel(box, 0, 0), kEdge);
      EXPECT_EQ(canvas_pixel(box, 1, 1), kHelpFill);
      EXPECT_EQ(f.pointer.shown, 0);
    }
  }
}

TEST_F(CtrlUiLegendTest, NoHelpBoxOffTheHelpScreenOrWhileTheLookIsOff) {
  ctrlui_draw_legend(1280, 720);
  EXPECT_EQ(ctrlui_legend_frame().help.shown, 0);
  help_screen(0);
  gset<int32_t>(0x34cec, 2);  // help state past the page list
  ctrlui_draw_legend(1280, 720);
  EXPECT_EQ(ctrlui_legend_frame().help.shown, 0);
  gset<int32_t>(0x34cec, 1);
  ctrlui_settings_apply(0, 1);
  ctrlui_draw_legend(1280, 720);
  EXPECT_EQ(ctrlui_legend_frame().help.shown, 0);
}

TEST_F(CtrlUiLegendTest, OnlyAOrBClosesTheLegend) {
  for (int action = 0; action <= 10; ++action) {
    SCOPED_TRACE(action);
    ctrlui_legend_open();
    EXPECT_EQ(pad_modal_handler, &ctrlui_legend_key);
    pad_modal_handler(action);
    const bool closes = action == 4 || action == 5;
    EXPECT_EQ(ctrlui_legend_is_open(), closes ? 0 : 1);
    EXPECT_EQ(pad_modal_handler == nullptr, closes);
  }
}

TEST_F(CtrlUiLegendTest, HelpScreenOpensTheLegendAndTheLookTurningOffClosesIt) {
  ctrlui_settings_apply(1, 1);
  ctrlui_on_pad_input(1);  // a pad press turns the automatic look on
  help_screen(0);
  gset<int32_t>(0x34cf0, 0);
  ctrlui_draw_legend(1280, 720);  // hands the pad UI its opener
  tapk(0);                        // up: the help box's legend line takes the focus
  frame();
  ctrlui_draw_legend(1280, 720);
  EXPECT_EQ(ctrlui_legend_frame().pointer.shown, 1);
  tapk(4);  // a opens the legend
  frame();
  ASSERT_EQ(ctrlui_legend_is_open(), 1);
  ctrlui_draw_legend(1280, 720);
  EXPECT_EQ(ctrlui_legend_frame().legend.shown, 1);
  EXPECT_EQ(ctrlui_legend_frame().help.shown, 0);
  tapk(5);  // b closes it through the modal handler
  frame();
  EXPECT_EQ(ctrlui_legend_is_open(), 0);
  EXPECT_EQ(pad_modal_handler, nullptr);
  // Open again, then touch input turns the automatic look off: the next
  // frame closes the legend and draws nothing.
  ctrlui_legend_open();
  ctrlui_on_touch_input();
  ctrlui_draw_legend(1280, 720);
  EXPECT_EQ(ctrlui_legend_is_open(), 0);
  EXPECT_EQ(pad_modal_handler, nullptr);
  EXPECT_EQ(ctrlui_legend_frame().legend.shown, 0);
  EXPECT_EQ(ctrlui_legend_frame().help.shown, 0);
}

}  // namespace

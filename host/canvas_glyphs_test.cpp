#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/canvas.h"
#include "host/fonts.h"
#include "runtime/input_bindings.h"
#include "support/canvas_pixels.h"
#include "support/stand_in_fonts.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

namespace {

// Adapters that give SDL's scancode functions the plain int signature the bindings' callbacks use.
const char* name_of(int scancode) { return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)); }
int code_of(const char* name) { return SDL_GetScancodeFromName(name); }

// Default bindings with SDL's key names, and the main face (DejaVu Sans
// standing in) in a folder of its own.
class GlyphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test programs running at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("trx-glyphs-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The fonts must be in place before a test measures text, as nearly all the expected widths
    // depend on them.
    stand_in_fonts_make(dir_);
    input_bindings_reset();
    input_key_name_callbacks_set(name_of, code_of);
  }
  void TearDown() override {
    // The bindings and callbacks are global, and some tests unbind keys or move pad buttons, so
    // they are put back for the next test.
    input_bindings_reset();
    input_key_name_callbacks_set(nullptr, nullptr);
    stand_in_fonts_drop();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// The width of ASCII text from the font's own advances.
int advance_of(const char* text, float size) {
  // The cell holds a square of n x n pixels plus two more words, so n = 12 gives 146. A height
  // below 1 counts as 1.
  int n = font_height(size);
  std::vector<uint32_t> cell(static_cast<size_t>(n < 1 ? 1 : n) * (n < 1 ? 1 : n) + 2);
  int sum = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // Passes one byte at a time, which is why the text has to be ASCII. The first word of the cell
    // holds the advance after the call.
    font_draw_text(p, 1, size, 0, cell.data(), static_cast<int64_t>(cell.size()));
    sum += static_cast<int>(cell[0]);
  }
  return sum;
}

// Joins "kind:label" for glyphs 0..14 into one string, so a single comparison covers a whole style
// and a failure shows the full row.
std::string layouts(int style, int size) {
  std::string s;
  for (int g = 0; g <= 14; ++g) {
    ButtonGlyph b;
    canvas_glyph_layout(&b, size, style, g);
    s += (g ? " " : "") + std::to_string(b.kind) + ":" + b.label;
  }
  return s;
}

TEST_F(GlyphTest, LayoutOfEveryGlyphInEveryStyle) {
  // The numbers are the kinds: 0 face, 1 pill, 2 key cap, 3 d-pad, 4 stick, 5 and 6 the menu and
  // view pills, 7 and 8 plus and minus.
  EXPECT_EQ(layouts(kGlyphXbox, 24), "0:A 0:B 0:X 0:Y 1:LB 1:RB 1:LT 1:RT 5: 6: 3: 3: 3: 4: 4:");
  EXPECT_EQ(layouts(kGlyphPlayStation, 24), "0: 0: 0: 0: 1:L1 1:R1 1:L2 1:R2 1:OPTIONS 1:SHARE 3: 3: 3: 4: 4:");
  EXPECT_EQ(layouts(kGlyphNintendo, 24), "0:B 0:A 0:Y 0:X 1:L 1:R 1:ZL 1:ZR 7: 8: 3: 3: 3: 4: 4:");
  // Keyboard: the first key bound to each prompt row's action.
  EXPECT_EQ(layouts(kGlyphKeyboard, 24),
            "2:Enter 2:Esc 2:C 2:V 2:Q 2:E 2:Shift 2:Tab 2:Bksp 2:F1 3: 3: 3: 2:WASD 2:IJKL");
  // With no key bound the rows' own labels.
  for (int action = 0; action < kInputActionCount; ++action) {
    // Both key slots of each action are cleared, because a key left in either one could still
    // supply the label. Just rows 7 and 9 change as a result: Tab becomes Ctrl and F1 becomes
    // Space.
    input_bind_key(action, 0, 0);
    input_bind_key(action, 1, 0);
  }
  EXPECT_EQ(layouts(kGlyphKeyboard, 24),
            "2:Enter 2:Esc 2:C 2:V 2:Q 2:E 2:Shift 2:Ctrl 2:Bksp 2:Space 3: 3: 3: 2:WASD 2:IJKL");
  // A style outside 0..3 draws as Xbox.
  EXPECT_EQ(layouts(7, 24), layouts(kGlyphXbox, 24));

  // Two rows look odd but follow from the layout. A face button in style 1 keeps the general dark
  // fill, because the drawer picks that face colour itself. The keyboard d-pad also keeps the dark
  // fill and white label colour, because the d-pad branch runs before the keyboard one.
  struct Colours {
    int style, glyph;
    uint32_t fill, label;
  } colours[] = {
      {kGlyphXbox, 0, canvas_rgba(0x2f, 0xa8, 0x4f, 0xff), canvas_rgba(0xff, 0xff, 0xff, 0xff)},
      {kGlyphXbox, 1, canvas_rgba(0xd8, 0x3c, 0x3c, 0xff), canvas_rgba(0xff, 0xff, 0xff, 0xff)},
      {kGlyphXbox, 2, canvas_rgba(0x2f, 0x6f, 0xd8, 0xff), canvas_rgba(0xff, 0xff, 0xff, 0xff)},
      {kGlyphXbox, 3, canvas_rgba(0xe8, 0xb4, 0x1c, 0xff), canvas_rgba(0xff, 0xff, 0xff, 0xff)},
      {kGlyphNintendo, 2, canvas_rgba(0x3c, 0x3f, 0x47, 0xff), canvas_rgba(0xff, 0xff, 0xff, 0xff)},
      {kGlyphPlayStation, 0, canvas_rgba(0x2b, 0x2d, 0x33, 0xff), canvas_rgba(0xff, 0xff, 0xff, 0xff)},
      {kGlyphXbox, 5, canvas_rgba(0x2b, 0x2d, 0x33, 0xff), canvas_rgba(0xff, 0xff, 0xff, 0xff)},
      {kGlyphKeyboard, 0, canvas_rgba(0xee, 0xee, 0xf0, 0xff), canvas_rgba(0x22, 0x22, 0x28, 0xff)},
      {kGlyphKeyboard, 11, canvas_rgba(0x2b, 0x2d, 0x33, 0xff), canvas_rgba(0xff, 0xff, 0xff, 0xff)},
  };
  for (const Colours& c : colours) {
    SCOPED_TRACE(std::to_string(c.style) + "/" + std::to_string(c.glyph));
    ButtonGlyph b;
    canvas_glyph_layout(&b, 24, c.style, c.glyph);
    EXPECT_EQ(canvas_hex(b.fill), canvas_hex(c.fill));
    EXPECT_EQ(canvas_hex(b.label_colour), canvas_hex(c.label));
    // The two filler fields have to be zero in each record the layout writes.
    EXPECT_EQ(b.zero0, 0u);
    EXPECT_EQ(b.zero1, 0);
  }
}

TEST_F(GlyphTest, Widths) {
  // The expected widths are max(least, text + 3 * size / 5) in integer steps. Size 26 pads by 78 /
  // 5 = 15 and size 21 by 63 / 5 = 12; the menu pill at 25 is 75 / 2 = 37 with no label involved.
  struct Case {
    const char* what;
    int size, style, glyph;
    int want;
  } cases[] = {
      {"Xbox LB at 20: max(30, LB at 10 + 12)", 20, kGlyphXbox, 4, std::max(30, advance_of("LB", 10) + 12)},
      {"Xbox LB at 60", 60, kGlyphXbox, 4, std::max(90, advance_of("LB", 30) + 36)},
      {"PlayStation OPTIONS at 26", 26, kGlyphPlayStation, 8, std::max(39, advance_of("OPTIONS", 0.31f * 26) + 15)},
      {"PlayStation SHARE at 40", 40, kGlyphPlayStation, 9, std::max(60, advance_of("SHARE", 0.31f * 40) + 24)},
      {"Nintendo ZR at 21 (text size 10)", 21, kGlyphNintendo, 7, std::max(31, advance_of("ZR", 10) + 12)},
      {"Xbox menu", 25, kGlyphXbox, 8, 37},
      {"Xbox view", 26, kGlyphXbox, 9, 39},
      {"Nintendo plus at 1", 1, kGlyphNintendo, 8, 1},
      {"Nintendo plus at 20", 20, kGlyphNintendo, 8, 20},
      {"Nintendo minus at 33", 33, kGlyphNintendo, 9, 33},
      {"face button", 26, kGlyphPlayStation, 3, 26},
      {"d-pad", 26, kGlyphXbox, 10, 26},
      {"keyboard d-pad", 26, kGlyphKeyboard, 12, 26},
      {"stick", 26, kGlyphNintendo, 13, 26},
      {"keyboard Enter at 26", 26, kGlyphKeyboard, 0, std::max(26, advance_of("Enter", 13) + 15)},
      {"keyboard WASD at 30", 30, kGlyphKeyboard, 13, std::max(30, advance_of("WASD", 15) + 18)},
      {"a glyph of 15: the size", 26, kGlyphXbox, 15, 26},
      {"a glyph of -1: the size", 26, kGlyphKeyboard, -1, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Measuring with a null canvas and drawing on a real one must give the same width.
    EXPECT_EQ(canvas_draw_glyph(nullptr, 0, 0, c.size, c.style, c.glyph), c.want);
    Canvas canvas;
    canvas_resize(&canvas, 128, 64, 0);
    EXPECT_EQ(canvas_draw_glyph(&canvas, 2, 2, c.size, c.style, c.glyph), c.want);
    // This function takes a row, not a glyph. In the pad styles rows 0..9 go through the bindings
    // and may become another glyph, so just the values that pass straight through are compared.
    if (c.glyph >= 10 || c.glyph < 0) {
      EXPECT_EQ(canvas_button_glyph_width(c.size, c.style, c.glyph), c.want);
    }
  }
  EXPECT_EQ(canvas_draw_glyph(nullptr, 0, 0, 20, kGlyphXbox, 4), 30) << "LB at size 20 is 30 wide";
}

TEST_F(GlyphTest, PromptRowsThroughTheBindings) {
  // Keyboard, row 7 (Fast-forward) bound to Tab, then with no key.
  const int s = 26;
  // The padding is 3 * 26 / 5 = 15, and the text is measured at 26 / 2 = 13.
  EXPECT_EQ(canvas_button_glyph_width(s, kGlyphKeyboard, 7), std::max(s, advance_of("Tab", 13) + 15));
  // Action 12 is the one behind row 7; both of its slots are emptied so that the fixed label takes
  // over.
  input_bind_key(12, 0, 0);
  input_bind_key(12, 1, 0);
  ButtonGlyph b;
  canvas_glyph_layout(&b, s, kGlyphKeyboard, 7);
  EXPECT_STREQ(b.label, "Ctrl");
  EXPECT_EQ(canvas_button_glyph_width(s, kGlyphKeyboard, 7), std::max(s, advance_of("Ctrl", 13) + 15));

  // Row 0 (A) on the right shoulder draws the pill "RB" in the Xbox style.
  input_bind_pad_button(4, 10);
  // At size 20 a pill is at least 3 * 20 / 2 = 30 wide, with 3 * 20 / 5 = 12 of padding round the
  // text.
  const int pill = std::max(30, advance_of("RB", 10) + 12);
  EXPECT_EQ(canvas_button_glyph_width(20, kGlyphXbox, 0), pill);
  Canvas by_row, by_glyph;
  // Equal sizes and backgrounds make the byte comparison fair: a difference can come just from the
  // glyphs.
  canvas_resize(&by_row, 48, 28, canvas_rgba(9, 9, 9, 255));
  canvas_resize(&by_glyph, 48, 28, canvas_rgba(9, 9, 9, 255));
  EXPECT_EQ(canvas_draw_button_glyph(&by_row, 4, 4, 20, kGlyphXbox, 0), pill);
  // Glyph 5 is the right shoulder, which row 0 should reach through its new binding.
  canvas_draw_glyph(&by_glyph, 4, 4, 20, kGlyphXbox, 5);
  EXPECT_EQ(std::memcmp(by_row.pixels, by_glyph.pixels, 48 * 28 * 4), 0);
  // The keyboard style takes the row itself: row 0 is still Enter's key cap.
  canvas_glyph_layout(&b, 20, kGlyphKeyboard, 0);
  EXPECT_STREQ(b.label, "Enter");
  EXPECT_EQ(canvas_button_glyph_width(20, kGlyphKeyboard, 0), b.width);
  // Resizing again fills both canvases with the background, so the pills drawn before do not
  // remain under the key caps.
  canvas_resize(&by_row, 48, 28, canvas_rgba(9, 9, 9, 255));
  canvas_resize(&by_glyph, 48, 28, canvas_rgba(9, 9, 9, 255));
  EXPECT_EQ(canvas_draw_button_glyph(&by_row, 4, 4, 20, kGlyphKeyboard, 0), b.width);
  canvas_draw_glyph(&by_glyph, 4, 4, 20, kGlyphKeyboard, 0);
  EXPECT_EQ(std::memcmp(by_row.pixels, by_glyph.pixels, 48 * 28 * 4), 0);
  // A row whose action has no glyph button stays the row.
  input_bind_pad_button(4, 5);                                  // the guide button: no glyph
  // The width tells the two outcomes apart: a face button is 20 wide, whereas the earlier shoulder
  // binding gave at least 30.
  EXPECT_EQ(canvas_button_glyph_width(20, kGlyphXbox, 0), 20);  // face button 0
  // Rows 10..14 pass through as glyphs; 15 and more are nothing.
  EXPECT_EQ(canvas_button_glyph_width(20, kGlyphXbox, 13), 20);
  EXPECT_EQ(canvas_button_glyph_width(20, kGlyphPlayStation, 15), 20);

  // A value of 15 or more draws nothing.
  Canvas c;
  // An unusual, nearly transparent background, so that a stray write would show in the pixel check
  // below.
  canvas_resize(&c, 32, 32, canvas_rgba(1, 2, 3, 4));
  for (int value : {15, 16, 1000, -1}) {
    // Out-of-range values still return the size, so a caller that advances by the result keeps its
    // spacing.
    EXPECT_EQ(canvas_draw_glyph(&c, 0, 0, 24, kGlyphXbox, value), 24);
    EXPECT_EQ(canvas_draw_button_glyph(&c, 0, 0, 24, kGlyphNintendo, value), 24);
  }
  for (int i = 0; i < 32 * 32; ++i) ASSERT_EQ(canvas_pixel(c, i % 32, i / 32), canvas_rgba(1, 2, 3, 4));
}

constexpr uint32_t kSheet = canvas_rgba(0x3c, 0x40, 0x48, 0xff);
// Repeats the drawer's rim colour on purpose; a change there has to be made here too.
constexpr uint32_t kRim = canvas_rgba(0xe8, 0xe8, 0xee, 0xff);

// Where a glyph sits on the contact sheet and how wide it measured, kept so that drawing and
// checking use the same place.
struct Placed {
  int x, y, size, style, glyph, width;
};

// Pixels in the glyph's box that are all-channels light (what only a white
// label or mark gives: the rims are darker).
int count_light(const Canvas& c, const Placed& p) {
  // The limit of 240 lies just above the nearest light colours: the rims have 232 in red and the
  // key faces 238.
  int n = 0;
  for (int y = p.y; y < p.y + p.size; ++y)
    for (int x = p.x; x < p.x + p.width; ++x) {
      uint8_t b[4];
      // Copies the pixel's four bytes; the first three are the colour channels and the fourth is
      // alpha.
      std::memcpy(b, c.pixels + (static_cast<size_t>(y) * c.width + x) * 4, 4);
      n += b[0] >= 240 && b[1] >= 240 && b[2] >= 240;
    }
  return n;
}

// Pixels of the rectangle around (cx, cy) (half sizes hx, hy) that differ
// from the colour under the label by 32 or more in a channel: the label's.
int count_label(const Canvas& c, float cx, float cy, float hx, float hy, uint32_t under) {
  uint8_t u[4];
  // Copied in the same way as the pixels below, so channel i means the same thing on both sides.
  std::memcpy(u, &under, 4);
  int n = 0;
  for (int y = static_cast<int>(cy - hy); y < static_cast<int>(cy + hy); ++y)
    for (int x = static_cast<int>(cx - hx); x < static_cast<int>(cx + hx); ++x) {
      uint8_t b[4];
      std::memcpy(b, c.pixels + (static_cast<size_t>(y) * c.width + x) * 4, 4);
      bool differs = false;
      // A limit of 32 ignores faint anti-aliased edges. Alpha is left out of the comparison.
      for (int i = 0; i < 3; ++i) differs = differs || std::abs(b[i] - u[i]) >= 32;
      n += differs;
    }
  return n;
}

// Compares all four channels, alpha included; a difference equal to the tolerance still passes.
bool near(uint32_t got, uint32_t want, int tolerance) {
  uint8_t a[4], b[4];
  std::memcpy(a, &got, 4);
  std::memcpy(b, &want, 4);
  for (int i = 0; i < 4; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

TEST_F(GlyphTest, ContactSheetOfEveryGlyph) {
  // Odd sizes put the middle of a glyph on the centre of a pixel: at 25 it is 12.5 below the top,
  // the centre of pixel 12. The exact colour checks below rely on that.
  const int sizes[] = {25, 51};
  std::vector<Placed> placed;
  int width = 0, y = 8;
  for (int s : sizes)
    for (int style = 0; style <= 3; ++style) {
      int x = 8;
      for (int g = 0; g <= 14; ++g) {
        // First pass, measuring alone. The sheet's size is not known until the rows have been laid
        // out, so nothing can be drawn yet.
        int w = canvas_draw_glyph(nullptr, 0, 0, s, style, g);
        placed.push_back(Placed{x, y, s, style, g, w});
        // The gap of 10 also gives room to the d-pad, whose rim reaches one pixel outside its box.
        x += w + 10;
      }
      width = std::max(width, x);
      y += s + 12;
    }
  Canvas sheet;
  canvas_resize(&sheet, width, y, kSheet);
  // Second pass: draws at the stored places and checks that the width matches the one measured.
  for (const Placed& p : placed) EXPECT_EQ(canvas_draw_glyph(&sheet, p.x, p.y, p.size, p.style, p.glyph), p.width);
  // For a reviewer: beside the test program.
  const fs::path png = fs::read_symlink("/proc/self/exe").parent_path() / "glyph_contact_sheet.png";
  // The last argument is the row stride in bytes, four per pixel with no padding.
  ASSERT_NE(stbi_write_png(png.c_str(), sheet.width, sheet.height, 4, sheet.pixels, sheet.width * 4), 0);
  std::printf("glyph contact sheet: %s\n", png.c_str());

  for (const Placed& p : placed) {
    SCOPED_TRACE("size " + std::to_string(p.size) + " style " + std::to_string(p.style) + " glyph " +
                 std::to_string(p.glyph));
    ButtonGlyph b;
    canvas_glyph_layout(&b, p.size, p.style, p.glyph);
    const float s = static_cast<float>(p.size);
    const float cx = static_cast<float>(p.x) + static_cast<float>(p.width) / 2.0f;
    const float cy = static_cast<float>(p.y) + s / 2.0f;
    const int row = static_cast<int>(std::floor(cy));  // the pixel whose centre is cy (odd sizes)
    // Reads the pixel that contains a point, flooring so that the fractional positions used by the
    // drawer can be given directly.
    auto at = [&](float fx, float fy) {
      return canvas_pixel(sheet, static_cast<int>(std::floor(fx)), static_cast<int>(std::floor(fy)));
    };
    const bool keyboard = p.style == kGlyphKeyboard;
    switch (b.kind) {
      case kGlyphFace:
        // The rim is 1.2 pixels wide, so the first pixel of the middle row lies wholly in it and
        // can be compared exactly.
        EXPECT_EQ(canvas_hex(canvas_pixel(sheet, p.x, row)), canvas_hex(kRim)) << "rim at the edge";
        if (p.style == kGlyphPlayStation) {
          const uint32_t symbol[4] = {canvas_rgba(0x6e, 0xa8, 0xff, 0xff), canvas_rgba(0xff, 0x5a, 0x5a, 0xff),
                                      canvas_rgba(0xf2, 0x8c, 0xd0, 0xff), canvas_rgba(0x4c, 0xd8, 0x9c, 0xff)};
          const float t = 0.24f * s;
          if (p.glyph == 0) {
            // Just the cross has ink in the middle; the other three symbols are outlines and must
            // show the face there.
            EXPECT_EQ(canvas_hex(at(cx, cy)), canvas_hex(symbol[0])) << "cross through the centre";
          } else {
            EXPECT_EQ(canvas_hex(at(cx, cy)), canvas_hex(canvas_rgba(0x1c, 0x1d, 0x21, 0xff))) << "face at the centre";
            if (p.glyph == 3)
              EXPECT_EQ(canvas_hex(at(cx, cy + 0.72f * t)), canvas_hex(symbol[3])) << "the triangle's base";
            else
              EXPECT_EQ(canvas_hex(at(cx + std::round(0.2f * s), cy)), canvas_hex(symbol[p.glyph])) << "the ring";
          }
          // Each symbol colour has a channel far below 240 and the rim is at 232, so a count above
          // zero would mean that a white letter was drawn.
          EXPECT_EQ(count_light(sheet, p), 0) << "no label";
        } else {
          // Far enough left to miss the letter, yet still inside the round face.
          EXPECT_EQ(canvas_hex(at(cx - 0.3f * s, cy)), canvas_hex(b.fill)) << "face fill";
          EXPECT_GE(count_label(sheet, cx, cy, 0.25f * s, 0.25f * s, b.fill), 8) << "label pixels";
        }
        break;
      case kGlyphPill:
      case kGlyphXboxMenu:
      case kGlyphXboxView:
        EXPECT_EQ(canvas_hex(canvas_pixel(sheet, p.x, row)),
                  canvas_hex(p.style == kGlyphXbox ? canvas_rgba(0x9c, 0xa0, 0xaa, 0xff) : kRim));
        // Below the label and half a size in from the left, where the pill shows its plain fill.
        EXPECT_EQ(canvas_hex(at(static_cast<float>(p.x) + s / 2.0f, cy + 0.32f * s)), canvas_hex(b.fill));
        // The search area stops short of the rounded ends. For a pill 37 wide at size 25 the half
        // width is 18.5 - 12.5 + 1 = 7.
        EXPECT_GE(count_label(sheet, cx, cy, static_cast<float>(p.width) / 2.0f - 0.5f * s + 1.0f, 0.25f * s, b.fill),
                  8)
            << "label or marks";
        break;
      case kGlyphKeyCap:
        EXPECT_EQ(canvas_hex(canvas_pixel(sheet, p.x, row)), canvas_hex(canvas_rgba(0x9a, 0x9c, 0xa6, 0xff)));
        // 0.33s below the middle is under the label but still on the face, which ends higher than
        // the rim does.
        EXPECT_EQ(canvas_hex(at(static_cast<float>(p.x) + 0.3f * s, cy + 0.33f * s)), canvas_hex(b.fill));
        EXPECT_GE(
            count_label(sheet, cx, cy - 0.03f * s, static_cast<float>(p.width) / 2.0f - 0.3f * s, 0.2f * s, b.fill), 8)
            << "label pixels";
        break;
      case kGlyphDpad: {
        // One pixel left of the box: the d-pad's rim lies outside it, and the face starts at p.x
        // itself.
        EXPECT_EQ(canvas_hex(canvas_pixel(sheet, p.x - 1, row)),
                  canvas_hex(keyboard ? canvas_rgba(0x9a, 0x9c, 0xa6, 0xff) : kRim));
        const uint32_t face = keyboard ? canvas_rgba(0xee, 0xee, 0xf0, 0xff) : canvas_rgba(0x2b, 0x2d, 0x33, 0xff);
        EXPECT_EQ(canvas_hex(canvas_pixel(sheet, p.x, row)), canvas_hex(face));
        if (p.glyph == 10) {
          EXPECT_EQ(canvas_hex(at(cx, cy)),
                    canvas_hex(keyboard ? canvas_rgba(0x9a, 0x9c, 0xa6, 0xff) : canvas_rgba(0x80, 0x84, 0x90, 0xff)));
        } else {
          const uint32_t light = keyboard ? canvas_rgba(0x22, 0x22, 0x28, 0xff) : canvas_rgba(0xff, 0xff, 0xff, 0xff);
          // Beside the chevron, inside the highlight box.
          const float hx = p.glyph == 11 ? cx : static_cast<float>(p.x) + 1.5f + 0.24f * s;
          // At size 25 the highlight covers 1.5 to 9 pixels from the edge and the chevron's arms
          // end 5.25 in. The sample at 7.5 therefore falls between the arms, on the highlight.
          const float hy = p.glyph == 11 ? static_cast<float>(p.y) + 1.5f + 0.24f * s : cy;
          // The loose tolerance allows for anti-aliased edges that mix highlight and face within
          // one pixel.
          EXPECT_TRUE(near(at(hx, hy), light, 40)) << canvas_hex(at(hx, hy));
          // The chevron's tip in the face colour.
          const float tx = p.glyph == 11 ? cx : cx - 0.38f * s, ty = p.glyph == 11 ? cy - 0.38f * s : cy;
          EXPECT_TRUE(near(at(tx, ty), face, 40)) << canvas_hex(at(tx, ty));
        }
        break;
      }
      case kGlyphStick:
        EXPECT_EQ(canvas_hex(canvas_pixel(sheet, p.x, row)), canvas_hex(kRim));
        // Inside the cap, whose radius is 0.3s, but to the right of the letter.
        EXPECT_EQ(canvas_hex(at(cx + 0.22f * s, cy)), canvas_hex(canvas_rgba(0x80, 0x84, 0x90, 0xff))) << "cap";
        EXPECT_GE(count_label(sheet, cx, cy, 0.2f * s, 0.2f * s, canvas_rgba(0x80, 0x84, 0x90, 0xff)), 8)
            << "label pixels";
        break;
      default:  // Nintendo plus and minus
        EXPECT_EQ(canvas_hex(canvas_pixel(sheet, p.x, row)), canvas_hex(kRim));
        // The bar ends at 0.22s plus its 0.05s radius, so 0.35s from the centre shows the face
        // again.
        EXPECT_EQ(canvas_hex(at(cx - 0.35f * s, cy)), canvas_hex(canvas_rgba(0x3c, 0x3f, 0x47, 0xff)));
        EXPECT_EQ(canvas_hex(at(cx, cy)), "ffffffff");
        // This point tells the two kinds apart: the plus has its vertical bar here, reaching 0.22s
        // up, while the minus shows the face.
        EXPECT_EQ(canvas_hex(at(cx, cy - 0.18f * s)), b.kind == kGlyphNintendoPlus ? "ffffffff" : "3c3f47ff");
        break;
    }
  }
}

}  // namespace

namespace {

// Every glyph drawn from the shapes, in their order, that the glyph table
// lists for its kind, with the layout's fill, label and width; the glyph
// drawer's picture must be the same to within rounding.
void reference_glyph(Canvas* c, int x, int y, int size, int style, int glyph) {
  ButtonGlyph b;
  // The layout is shared with the drawer, so a wrong label or width would not show up in this
  // comparison; the layout and width tests cover those.
  canvas_glyph_layout(&b, size, style, glyph);
  const float s = static_cast<float>(size), fx = static_cast<float>(x), fy = static_cast<float>(y);
  const bool square =
      b.kind == kGlyphDpad || b.kind == kGlyphStick || b.kind == kGlyphNintendoPlus || b.kind == kGlyphNintendoMinus;
  // The width decides cx, and with it where each centred shape lands.
  const float w = square ? s : static_cast<float>(b.width);
  const float cx = fx + w / 2, cy = fy + s / 2, h = s / 2;
  // Written out again and not shared with the drawer, so that a changed colour there shows up as
  // differing pixels.
  const uint32_t white = canvas_rgba(0xff, 0xff, 0xff, 0xff), rim = canvas_rgba(0xe8, 0xe8, 0xee, 0xff);
  const uint32_t key_rim = canvas_rgba(0x9a, 0x9c, 0xa6, 0xff), dark = canvas_rgba(0x2b, 0x2d, 0x33, 0xff);
  const uint32_t cap = canvas_rgba(0x80, 0x84, 0x90, 0xff), nintendo = canvas_rgba(0x3c, 0x3f, 0x47, 0xff);
  const bool keyboard = style == kGlyphKeyboard;
  auto box = [&](float bx, float by, float hx, float hy, float r, uint32_t colour, float outline = 0) {
    canvas_draw_shape(c, glyph_box(bx, by, hx, hy, r, outline), colour);
  };
  auto line = [&](float x0, float y0, float x1, float y1, float r, uint32_t colour) {
    canvas_draw_shape(c, glyph_capsule(x0, y0, x1, y1, r), colour);
  };
  auto label = [&](const char* text, float text_size, float lx, float ly, uint32_t colour) {
    // Face buttons in some styles have no label, and an empty text needs no measuring.
    if (*text == '\0') return;
    const float tw = static_cast<float>(canvas_text_width(text_size, text));
    const float th = static_cast<float>(canvas_text_height(text_size));
    canvas_draw_text(c, static_cast<int>(lx - tw / 2 + 0.5f), static_cast<int>(ly - th / 2 + 0.5f), text_size, text,
                     colour);
  };
  // The rim and fill common to three kinds; the label or marks go on top afterwards.
  auto pill = [&] {
    box(cx, cy, w / 2, h, h, style == kGlyphXbox ? canvas_rgba(0x9c, 0xa0, 0xaa, 0xff) : rim);
    box(cx, cy, (w - 2.4f) / 2, (s - 2.4f) / 2, h - 1.2f, b.fill);
  };
  switch (b.kind) {
    case kGlyphFace:
      box(cx, cy, w / 2, h, h, rim);
      box(cx, cy, (s - 2.4f) / 2, (s - 2.4f) / 2, h - 1.2f,
          style == kGlyphPlayStation ? canvas_rgba(0x1c, 0x1d, 0x21, 0xff) : b.fill);
      if (style == kGlyphPlayStation) {
        // The same proportions as the drawer, both scaled from the size: at 50 the half extent t
        // is 12 and the stroke 2.25.
        const float t = 0.24f * s, stroke = 0.045f * s;
        if (glyph == 0) {
          const uint32_t blue = canvas_rgba(0x6e, 0xa8, 0xff, 0xff);
          line(cx - t, cy - t, cx + t, cy + t, stroke, blue);
          line(cx - t, cy + t, cx + t, cy - t, stroke, blue);
        } else if (glyph == 1) {
          box(cx, cy, t, t, t, canvas_rgba(0xff, 0x5a, 0x5a, 0xff), 0.045f * s);
        } else if (glyph == 2) {
          box(cx, cy, t, t, 0.15f * t, canvas_rgba(0xf2, 0x8c, 0xd0, 0xff), 0.045f * s);
        } else {
          canvas_draw_triangle(c, cx, cy + 0.12f * t, 1.2f * t, 0.09f * s, canvas_rgba(0x4c, 0xd8, 0x9c, 0xff));
        }
      } else {
        label(b.label, 0.55f * s, cx, cy, white);
      }
      break;
    case kGlyphPill:
      pill();
      // The two long words use the smaller text, matching the size at which the layout measured
      // them.
      label(b.label, style == kGlyphPlayStation && (glyph == 8 || glyph == 9) ? 0.31f * s : 0.5f * s, cx, cy, white);
      break;
    case kGlyphXboxMenu:
      pill();
      for (float yk : {cy - 0.17f * s, cy, cy + 0.17f * s})
        line(cx - 0.22f * s, yk, cx + 0.22f * s, yk, 0.045f * s, white);
      break;
    case kGlyphXboxView:
      pill();
      box(cx - 0.12f * s, cy - 0.05f * s, 0.18f * s, 0.15f * s, 0.04f * s, white, 0.04f * s);
      box(cx + 0.12f * s, cy + 0.07f * s, 0.18f * s, 0.15f * s, 0.04f * s, white, 0.04f * s);
      break;
    case kGlyphKeyCap:
      box(cx, cy, w / 2, h, 0.22f * s, key_rim);
      box(cx, cy - 0.03f * s, (w - 2) / 2, (0.94f * s - 2) / 2, 0.2f * s, b.fill);
      label(b.label, 0.5f * s, cx, cy - 0.03f * s, b.label_colour);
      break;
    case kGlyphDpad: {
      const float a = 0.34f * s, r = 0.08f * s;
      const uint32_t e = keyboard ? key_rim : rim, f = keyboard ? canvas_rgba(0xee, 0xee, 0xf0, 0xff) : dark;
      // The order counts: both rims, then both faces, so that no rim line crosses the middle of
      // the cross.
      box(cx, cy, (a + 2) / 2, (s + 2) / 2, r, e);
      box(cx, cy, (s + 2) / 2, (a + 2) / 2, r, e);
      box(cx, cy, a / 2, s / 2, r, f);
      box(cx, cy, s / 2, a / 2, r, f);
      const uint32_t light = keyboard ? canvas_rgba(0x22, 0x22, 0x28, 0xff) : white;
      if (glyph == 10) {
        box(cx, cy, 0.22f * a, 0.22f * a, 0.22f * a, keyboard ? key_rim : cap);
      } else if (glyph == 11) {
        box(cx, fy + 1.5f + 0.15f * s, (a - 3) / 2, 0.15f * s, 0.06f * s, light);
        box(cx, fy + 0.85f * s - 1.5f, (a - 3) / 2, 0.15f * s, 0.06f * s, light);
        // side picks the upper arm at -1 and the lower at +1. At s = 50 the tips are 19 pixels
        // from the centre and the strokes run back to 14.5.
        for (float side : {-1.0f, 1.0f}) {
          line(cx, cy + side * 0.38f * s, cx - 0.09f * s, cy + side * 0.29f * s, 0.045f * s, f);
          line(cx, cy + side * 0.38f * s, cx + 0.09f * s, cy + side * 0.29f * s, 0.045f * s, f);
        }
      } else {
        box(fx + 1.5f + 0.15f * s, cy, 0.15f * s, (a - 3) / 2, 0.06f * s, light);
        box(fx + 0.85f * s - 1.5f, cy, 0.15f * s, (a - 3) / 2, 0.06f * s, light);
        // The same chevrons turned sideways: -1 is the left arm and +1 the right.
        for (float side : {-1.0f, 1.0f}) {
          line(cx + side * 0.38f * s, cy, cx + side * 0.29f * s, cy - 0.09f * s, 0.045f * s, f);
          line(cx + side * 0.38f * s, cy, cx + side * 0.29f * s, cy + 0.09f * s, 0.045f * s, f);
        }
      }
      break;
    }
    case kGlyphStick:
      box(fx + h, cy, h, h, h, keyboard ? key_rim : rim);
      box(fx + h, cy, (s - 2.4f) / 2, (s - 2.4f) / 2, h - 1.2f, dark);
      box(fx + 0.5f * s, fy + 0.5f * s, 0.3f * s, 0.3f * s, 0.3f * s, cap);
      label(glyph == 13 ? "L" : "R", 0.42f * s, cx, cy, white);
      break;
    default:  // Nintendo plus and minus
      box(fx + h, cy, h, h, h, rim);
      box(fx + h, cy, (s - 2.4f) / 2, (s - 2.4f) / 2, h - 1.2f, nintendo);
      line(cx - 0.22f * s, cy, cx + 0.22f * s, cy, 0.05f * s, white);
      // The plus is the minus with a vertical bar added, so the horizontal bar is drawn for both.
      if (b.kind == kGlyphNintendoPlus) line(cx, cy - 0.22f * s, cx, cy + 0.22f * s, 0.05f * s, white);
      break;
  }
}

TEST_F(GlyphTest, EveryGlyphIsTheShapesOfItsKind) {
  // One even and two odd sizes, so glyph centres fall both on pixel borders and on pixel centres.
  // With four styles and fifteen glyphs that makes 180 comparisons.
  for (int size : {20, 25, 51})
    for (int style = 0; style <= 3; ++style)
      for (int g = 0; g <= 14; ++g) {
        SCOPED_TRACE("size " + std::to_string(size) + " style " + std::to_string(style) + " glyph " +
                     std::to_string(g));
        const int w = canvas_draw_glyph(nullptr, 0, 0, size, style, g);
        Canvas got, want;
        // Three spare pixels on each side, with the glyph placed at (3, 3), leave room for the
        // d-pad's rim and bring stray pixels around the glyph into the comparison.
        canvas_resize(&got, w + 6, size + 6, kSheet);
        canvas_resize(&want, w + 6, size + 6, kSheet);
        canvas_draw_glyph(&got, 3, 3, size, style, g);
        reference_glyph(&want, 3, 3, size, style, g);
        // Counts the differing pixels first, so a bad glyph gives one failure with a number
        // instead of one per pixel.
        int wrong = 0;
        for (int y = 0; y < got.height; ++y)
          for (int x = 0; x < got.width; ++x) wrong += !near(canvas_pixel(got, x, y), canvas_pixel(want, x, y), 2);
        EXPECT_EQ(wrong, 0);
      }
}

}  // namespace

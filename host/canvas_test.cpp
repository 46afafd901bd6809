#include "host/canvas.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/fonts.h"
#include "support/canvas_pixels.h"
#include "support/stand_in_fonts.h"

namespace fs = std::filesystem;

namespace {

// The main face (DejaVu Sans standing in) in a folder of its own.
class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep the folders apart when several test processes run at
    // the same time.
    dir_ = fs::temp_directory_path() / ("trx-canvas-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    stand_in_fonts_make(dir_);
  }
  void TearDown() override {
    stand_in_fonts_drop();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// The canvas as rows of "." (background) and "#" (colour), any other colour
// in hex.
std::string picture(const Canvas& c, uint32_t background, uint32_t colour) {
  std::string s;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      uint32_t p = canvas_pixel(c, x, y);
      // The background is tested first; a third value, such as a blended edge, appears in
      // brackets, so a failed comparison shows it.
      s += p == background ? "." : p == colour ? "#" : "[" + canvas_hex(p) + "]";
    }
    s += "\n";
  }
  return s;
}

// Four different bytes with an alpha below ff, so that swapped channels or a changed alpha cannot
// go unnoticed.
constexpr uint32_t kBack = canvas_rgba(0x10, 0x20, 0x30, 0x40);
constexpr uint32_t kInk = canvas_rgba(0xff, 0x00, 0x80, 0xff);

TEST(CanvasColour, BytesInMemoryOrder) {
  const uint32_t c = canvas_rgba(0x2f, 0xa8, 0x4f, 0xff);
  uint8_t b[4];
  std::memcpy(b, &c, 4);
  EXPECT_EQ(b[0], 0x2f);
  EXPECT_EQ(b[1], 0xa8);
  EXPECT_EQ(b[2], 0x4f);
  EXPECT_EQ(b[3], 0xff);
}

TEST(CanvasResize, SizesAndBuffer) {
  Canvas c;
  // Sides below 1 are raised to 1, so even 0 x 0 yields one pixel, and the capacity counts bytes:
  // 1 x 1 x 4 = 4.
  canvas_resize(&c, 0, 0, kBack);
  EXPECT_EQ(c.width, 1);
  EXPECT_EQ(c.height, 1);
  EXPECT_EQ(c.capacity, 4u);
  EXPECT_EQ(canvas_pixel(c, 0, 0), kBack);

  canvas_resize(&c, -3, 5, kInk);
  EXPECT_EQ(c.width, 1);
  EXPECT_EQ(c.height, 5);
  EXPECT_EQ(c.capacity, 20u) << "grown to exactly the size";

  canvas_resize(&c, 4, 4, kBack);
  EXPECT_EQ(c.capacity, 64u);
  const uint8_t* buffer = c.pixels;
  // 2 x 3 needs 24 bytes and the buffer holds 64, so the pointer and the capacity stay, while the
  // row length follows the new width.
  canvas_resize(&c, 2, 3, kInk);
  EXPECT_EQ(c.pixels, buffer) << "a smaller size keeps the buffer";
  EXPECT_EQ(c.capacity, 64u);
  EXPECT_EQ(c.width, 2);
  EXPECT_EQ(c.height, 3);
  EXPECT_EQ(picture(c, kBack, kInk), "##\n##\n##\n");
  canvas_resize(&c, 4, 4, kBack);
  EXPECT_EQ(c.pixels, buffer);
  EXPECT_EQ(picture(c, kBack, kInk), "....\n....\n....\n....\n");
  canvas_resize(&c, 5, 5, kBack);
  EXPECT_EQ(c.capacity, 100u);

  canvas_resize(nullptr, 3, 3, kBack);  // nothing
}

TEST_F(CanvasTest, AFailedAllocationLeavesACanvasOnWhichNothingIsDrawn) {
  Canvas c;
  canvas_resize(&c, 4, 4, kBack);
  // (2^31 - 1)^2 x 4 bytes: counted in 64 bits, more than any allocation.
  canvas_resize(&c, INT32_MAX, INT32_MAX, kBack);
  // With 32-bit arithmetic the product would wrap to 4 bytes, which the 64-byte buffer already
  // holds, and the resize would wrongly appear to succeed.
  EXPECT_EQ(c.pixels, nullptr);
  EXPECT_EQ(c.capacity, 0u);
  canvas_fill_rect(&c, 0, 0, 100, 100, kInk);
  canvas_frame_rect(&c, 0, 0, 100, 100, 5, kInk);
  canvas_draw_shape(&c, glyph_box(10, 10, 50, 50, 4), kInk);
  canvas_draw_triangle(&c, 10, 10, 8, 2, kInk);
  // Layout works from the returned advance, so it may not depend on there being pixels; the glyph
  // below likewise returns its width.
  EXPECT_GT(canvas_draw_text(&c, 0, 0, 20.0f, "Ab", kInk), 0) << "the advance is still given";
  EXPECT_EQ(canvas_draw_glyph(&c, 0, 0, 20, kGlyphXbox, 0), 20);
  EXPECT_EQ(c.pixels, nullptr);
  // The next resize that can be had gives pixels again.
  canvas_resize(&c, 3, 2, kInk);
  ASSERT_NE(c.pixels, nullptr);
  EXPECT_EQ(c.capacity, 24u);
  EXPECT_EQ(picture(c, kBack, kInk), "###\n###\n");
  canvas_free(&c);
  EXPECT_EQ(c.pixels, nullptr);
  canvas_fill_rect(&c, 0, 0, 1, 1, kInk);
}

TEST(CanvasFill, ClippedStores) {
  Canvas c;
  struct Case {
    const char* what;
    int x, y, w, h;
    const char* want;
  } cases[] = {
      {"at (-5, -5), 10 x 10: the 5 x 5 at the top-left", -5, -5, 10, 10,
       "#####...\n#####...\n#####...\n#####...\n#####...\n........\n"},
      {"inside", 2, 1, 3, 2, "........\n..###...\n..###...\n........\n........\n........\n"},
      {"past the right and bottom", 6, 4, 10, 10, "........\n........\n........\n........\n......##\n......##\n"},
      {"a width that overflows 32 bits with x", 5, 5, INT32_MAX, 1,
       "........\n........\n........\n........\n........\n.....###\n"},
      {"far off to the left", INT32_MIN, 0, 100, 100, "........\n........\n........\n........\n........\n........\n"},
      {"negative size", 3, 3, -2, 2, "........\n........\n........\n........\n........\n........\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    canvas_resize(&c, 8, 6, kBack);
    // With x 5 and width INT32_MAX the right edge does not fit in 32 bits; a wrapped edge would
    // turn negative and lose the three pixels that are due.
    canvas_fill_rect(&c, k.x, k.y, k.w, k.h, kInk);
    EXPECT_EQ(picture(c, kBack, kInk), k.want);
  }
  // A fill stores the colour as it is, alpha included: no blending.
  const uint32_t clear = canvas_rgba(1, 2, 3, 0);
  canvas_fill_rect(&c, 0, 0, 1, 1, clear);
  EXPECT_EQ(canvas_pixel(c, 0, 0), clear);
  canvas_fill_rect(nullptr, 0, 0, 1, 1, kInk);
}

TEST(CanvasFrame, Bands) {
  Canvas c;
  // Thickness is measured inwards from the rectangle's edge. For the 6 x 5 frame of thickness 2,
  // rows 0, 1, 3 and 4 are full and row 2 keeps two pixels at each end.
  struct Case {
    const char* what;
    int x, y, w, h, t;
    const char* want;
  } cases[] = {
      {"thickness 1", 1, 1, 6, 4, 1, "........\n.######.\n.#....#.\n.#....#.\n.######.\n........\n"},
      {"thickness 2 of a 6 x 5", 1, 0, 6, 5, 2, ".######.\n.######.\n.##..##.\n.######.\n.######.\n........\n"},
      {"thicker than half the rectangle: all of it", 1, 1, 6, 4, 3,
       "........\n.######.\n.######.\n.######.\n.######.\n........\n"},
      {"thicker than the rectangle: still only the rectangle", 2, 2, 3, 2, 10,
       "........\n........\n..###...\n..###...\n........\n........\n"},
      {"partly off the canvas", -2, -2, 6, 6, 1, "...#....\n...#....\n...#....\n####....\n........\n........\n"},
      {"thickness 0", 1, 1, 6, 4, 0, "........\n........\n........\n........\n........\n........\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    canvas_resize(&c, 8, 6, kBack);
    // The frame at (-2, -2) with side 6 ends at column and row 3, so just its right and bottom
    // bands reach the canvas.
    canvas_frame_rect(&c, k.x, k.y, k.w, k.h, k.t, kInk);
    EXPECT_EQ(picture(c, kBack, kInk), k.want);
  }
}

TEST(CanvasText, Utf8CharLen) {
  // The length comes from the first byte alone. Stray continuation bytes (80..bf) and f8..ff give
  // 1 rather than 0, so a loop that steps by the result keeps moving.
  const struct {
    uint8_t first;
    int len;
  } cases[] = {{0x00, 1}, {0x41, 1}, {0x7f, 1}, {0x80, 1}, {0xbf, 1}, {0xc0, 2}, {0xdf, 2},
               {0xe0, 3}, {0xef, 3}, {0xf0, 4}, {0xf7, 4}, {0xf8, 1}, {0xff, 1}};
  for (const auto& c : cases) EXPECT_EQ(utf8_char_len(c.first), c.len) << int(c.first);
}

// One character's cell from the font itself.
std::vector<uint32_t> cell_of(const char* ch, int64_t length, float size) {
  int n = font_height(size);
  // The two leading words hold the advance and the cell's side, then n x n pixels follow;
  // compose() reads them in this layout.
  std::vector<uint32_t> cell(static_cast<size_t>(n) * n + 2);
  EXPECT_EQ(font_draw_text(ch, length, size, 0, cell.data(), static_cast<int64_t>(cell.size())), n);
  return cell;
}

// The canvas a string should give, composed from the font's cells.
void compose(std::vector<uint8_t>& rgba, int width, int height, int x, int y, float size,
             const std::vector<std::pair<std::string, int64_t>>& chars, uint32_t colour) {
  // Only ink[0] to ink[2] are read below, so the text colour's alpha has no influence on the
  // expected image.
  uint8_t ink[4];
  std::memcpy(ink, &colour, 4);
  int pen = x;
  for (const auto& [bytes, length] : chars) {
    std::vector<uint32_t> cell = cell_of(bytes.c_str(), length, size);
    int n = static_cast<int>(cell[1]);
    for (int row = 0; row < n; ++row)
      for (int col = 0; col < n; ++col) {
        uint32_t m = cell[2 + row * n + col] >> 24;
        int px = pen + col, py = y + row;
        if (m == 0 || px < 0 || py < 0 || px >= width || py >= height) continue;
        uint8_t* p = &rgba[(static_cast<size_t>(py) * width + px) * 4];
        // Blend by coverage, rounding down: with m 128, ink 255 and an old value of 16 this gives
        // 34672 / 255 = 135. Coverage 255 gives the ink exactly.
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((m * ink[k] + (255 - m) * p[k]) / 255);
        // Alpha never falls: an old 0x40 stays under a mask of 0x20.
        p[3] = static_cast<uint8_t>(std::max<uint32_t>(p[3], m));
      }
    // The pen moves by the advance, not by the cell's side, so neighbouring cells can overlap and
    // the order of the characters matters.
    pen += static_cast<int>(cell[0]);
  }
}

TEST_F(CanvasTest, TextWithAColourOfAlphaZeroStillDrawsOpaque) {
  const uint32_t ink_alpha0 = canvas_rgba(0xff, 0x00, 0x80, 0x00);
  struct Case {
    const char* what;
    int x, y;
  } cases[] = {{"inside", 2, 1}, {"clipped at the top-left", -5, -4}, {"clipped at the bottom-right", 20, 12}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Canvas c;
    canvas_resize(&c, 40, 28, kBack);
    int advance = canvas_draw_text(&c, k.x, k.y, 20.0f, "AV", ink_alpha0);
    std::vector<uint8_t> want(static_cast<size_t>(40) * 28 * 4);
    for (size_t i = 0; i < want.size(); i += 4) std::memcpy(&want[i], &kBack, 4);
    compose(want, 40, 28, k.x, k.y, 20.0f, {{"A", 1}, {"V", 1}}, ink_alpha0);
    EXPECT_EQ(std::memcmp(c.pixels, want.data(), want.size()), 0);
    EXPECT_EQ(advance, static_cast<int>(cell_of("A", 1, 20.0f)[0] + cell_of("V", 1, 20.0f)[0]));
    if (k.x == 2) {
      int opaque = 0;
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) opaque += canvas_pixel(c, x, y) == kInk;
      EXPECT_GT(opaque, 10) << "fully covered pixels take the text colour with alpha ff";
    }
  }
  EXPECT_EQ(canvas_text_height(20.0f), 24);
  EXPECT_EQ(canvas_text_width(20.0f, "AV"), canvas_draw_text(nullptr, 0, 0, 20.0f, "AV", kInk));
  EXPECT_EQ(canvas_text_width(20.0f, ""), 0);
  EXPECT_EQ(canvas_text_width(20.0f, nullptr), 0);
}

TEST_F(CanvasTest, TextIsBoundedByItsOwnLength) {
  // Heap copies of exactly the string's bytes and its terminator, so that a
  // read past the end is caught by the address sanitizer.
  auto exact = [](const char* s) {
    size_t n = std::strlen(s) + 1;
    std::unique_ptr<char[]> p(new char[n]);
    std::memcpy(p.get(), s, n);
    return p;
  };
  // The text and the characters it should split into; a sequence cut off by the end goes to the
  // font with the bytes that are left. One literal is written in two parts because \x80A would be
  // read as a single hexadecimal escape.
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::pair<std::string, int64_t>> chars;  // what the font gets, and how many bytes of it
  } cases[] = {
      {"a three-byte character cut short at the end", "A\xe2\x82", {{"A", 1}, {"\xe2\x82", 2}}},
      {"a four-byte lead as the last byte", "\xf0", {{"\xf0", 1}}},
      {"a stray continuation byte",
       "\x80"
       "A",
       {{"\x80", 1}, {"A", 1}}},
      {"bytes 0xF8..0xFF", "\xfe\xff", {{"\xfe", 1}, {"\xff", 1}}},
      {"a control character goes through the font", "A\nB", {{"A", 1}, {"\n", 1}, {"B", 1}}},
      {"a whole two-byte character", "\xc3\xa9", {{"\xc3\xa9", 2}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto text = exact(k.text);
    int want_width = 0;
    for (const auto& [bytes, length] : k.chars)
      want_width += static_cast<int>(cell_of(bytes.c_str(), length, 16.0f)[0]);
    // Guards against a comparison of 0 with 0, which would hold without any text being measured.
    EXPECT_GT(want_width, 0);
    EXPECT_EQ(canvas_text_width(16.0f, text.get()), want_width);
    Canvas c;
    canvas_resize(&c, 48, 20, kBack);
    EXPECT_EQ(canvas_draw_text(&c, 1, 0, 16.0f, text.get(), kInk), want_width);
    std::vector<uint8_t> want(static_cast<size_t>(48) * 20 * 4);
    for (size_t i = 0; i < want.size(); i += 4) std::memcpy(&want[i], &kBack, 4);
    compose(want, 48, 20, 1, 0, 16.0f, k.chars, kInk);
    EXPECT_EQ(std::memcmp(c.pixels, want.data(), want.size()), 0);
  }
}

TEST(CanvasShape, AlphaHalfCoversAtMostHalf) {
  Canvas c;
  // The old alpha is below the shape's 128 on the left and above it on the right, so both outcomes
  // of keeping the larger alpha are seen.
  canvas_resize(&c, 4, 2, canvas_rgba(0, 0, 0, 0x40));
  canvas_fill_rect(&c, 2, 0, 2, 2, canvas_rgba(0xff, 0xff, 0xff, 0xc0));
  // A box far larger than the canvas: every pixel fully covered, k = 128/255.
  canvas_draw_shape(&c, glyph_box(2, 1, 100, 100, 0), canvas_rgba(0xff, 0x00, 0xff, 0x80));
  // Red over black gives 255 x 128 / 255 = 128, and green over white gives 255 x 127 / 255 = 127.
  // Red and blue over white stay 255.
  const uint32_t left = canvas_rgba(128, 0, 128, 128);      // old alpha 0x40: the shape's 128
  const uint32_t right = canvas_rgba(255, 127, 255, 0xc0);  // old alpha 0xc0 stays
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(canvas_hex(canvas_pixel(c, x, y)), canvas_hex(x < 2 ? left : right)) << x << "," << y;
  canvas_draw_shape(nullptr, glyph_box(2, 1, 100, 100, 0), kInk);
}

TEST(CanvasShape, SignedDistanceCoverage) {
  const uint32_t black = canvas_rgba(0, 0, 0, 0), white = canvas_rgba(255, 255, 255, 255);
  Canvas c;
  // Coverage in these checks is 0.5 minus the signed distance from the pixel's centre to the edge,
  // held between 0 and 1. Starting from zero bytes, white at coverage k leaves the same value in
  // all four channels.
  canvas_resize(&c, 8, 4, black);
  // Capsule of radius 1 along row 2 from x 1 to 5.
  canvas_draw_shape(&c, glyph_capsule(1, 2, 5, 2, 1), white);
  EXPECT_EQ(canvas_hex(canvas_pixel(c, 3, 1)), "ffffffff");  // 0.5 inside: k = 1
  EXPECT_EQ(canvas_hex(canvas_pixel(c, 3, 0)), "00000000");  // 0.5 outside: k = 0, left alone
  // Centre (0.5, 1.5) is 0.7071 from the end (1, 2): k = 0.7929, 202.69 -> 202.
  EXPECT_EQ(canvas_hex(canvas_pixel(c, 0, 1)), "cacacaca");
  EXPECT_EQ(canvas_hex(canvas_pixel(c, 7, 2)), "00000000");  // beyond the far end

  // Partial coverage rounds: 0.25 outside the edge of a box, k = 0.25, 63.75 -> 64.
  canvas_resize(&c, 8, 4, black);
  // The right edge lies at 4 + 2.25 = 6.25 and the centre of column 6 at 6.5.
  canvas_draw_shape(&c, glyph_box(4, 2, 2.25f, 10, 0), white);
  EXPECT_EQ(canvas_hex(canvas_pixel(c, 6, 1)), "40404040");

  // Coinciding ends: a disc.
  canvas_resize(&c, 8, 4, black);
  canvas_draw_shape(&c, glyph_capsule(4, 2, 4, 2, 1.5f), white);
  EXPECT_EQ(canvas_hex(canvas_pixel(c, 3, 1)), "ffffffff");  // 0.707 from the centre
  EXPECT_EQ(canvas_hex(canvas_pixel(c, 1, 1)), "00000000");

  // Outlined box: a band of width 2 x 0.75 inside the edge; the middle stays.
  canvas_resize(&c, 8, 8, black);
  // The centre of column 0 is 0.5 inside the edge, well within the band of 1.5; pixel (4, 4) is
  // 3.5 inside and past it.
  canvas_draw_shape(&c, glyph_box(4, 4, 4, 4, 0, 0.75f), white);
  EXPECT_EQ(canvas_hex(canvas_pixel(c, 0, 4)), "ffffffff");
  EXPECT_EQ(canvas_hex(canvas_pixel(c, 4, 4)), "00000000");
  EXPECT_EQ(canvas_hex(canvas_pixel(c, 3, 3)), "00000000");

  // Rounded corner: the corner pixel of a box with radius 3 is outside.
  canvas_resize(&c, 8, 8, black);
  // The corner's arc is centred on (3, 3), 3.5355 from the pixel centre (0.5, 0.5), so that pixel
  // is 0.5355 outside and gets no coverage.
  canvas_draw_shape(&c, glyph_box(4, 4, 4, 4, 3), white);
  EXPECT_EQ(canvas_hex(canvas_pixel(c, 0, 0)), "00000000");
  EXPECT_EQ(canvas_hex(canvas_pixel(c, 4, 0)), "ffffffff");

  // Shapes that are not numbers, or are off at infinity, draw nothing; one
  // that covers everything fills the canvas.
  canvas_resize(&c, 8, 8, black);
  // The four draws share one canvas, so a single picture shows whether any of them left a mark.
  // Converting such coordinates to int would be undefined, hence the cases.
  canvas_draw_shape(&c, glyph_box(NAN, 4, 4, 4, 1), white);
  canvas_draw_shape(&c, glyph_box(INFINITY, 4, 4, 4, 1), white);
  canvas_draw_shape(&c, glyph_capsule(4, 4, 4, 4, NAN), white);
  canvas_draw_shape(&c, glyph_capsule(-1e30f, -1e30f, -1e30f, -1e30f, 2), white);
  EXPECT_EQ(picture(c, black, white), std::string(8, '.') + "\n" + std::string(8, '.') + "\n" + std::string(8, '.') +
                                          "\n" + std::string(8, '.') + "\n" + std::string(8, '.') + "\n" +
                                          std::string(8, '.') + "\n" + std::string(8, '.') + "\n" +
                                          std::string(8, '.') + "\n");
  canvas_draw_shape(&c, glyph_box(0, 0, 1e30f, 1e30f, 0), white);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(canvas_pixel(c, x, y), white);
}

TEST(CanvasShape, TriangleOutline) {
  const uint32_t black = canvas_rgba(0, 0, 0, 0xff), green = canvas_rgba(0x4c, 0xd8, 0x9c, 0xff);
  Canvas c;
  canvas_resize(&c, 40, 40, black);
  // Corners (20, 8), (30.392, 26), (9.608, 26); stroke width 3.
  canvas_draw_triangle(&c, 20, 20, 12, 3, green);
  EXPECT_EQ(canvas_pixel(c, 20, 25), green);  // the base, row centre 25.5
  EXPECT_EQ(canvas_pixel(c, 19, 8), green);   // the apex
  EXPECT_EQ(canvas_pixel(c, 25, 17), green);  // the right side, about (25.5, 17.5)
  EXPECT_EQ(canvas_pixel(c, 14, 17), green);  // the left side
  EXPECT_EQ(canvas_pixel(c, 20, 19), black);  // inside stays
  EXPECT_EQ(canvas_pixel(c, 20, 29), black);  // below the base

  // Exactly its three capsules of radius width / 2.
  Canvas want;
  canvas_resize(&want, 40, 40, black);
  // The factor is the rounded 0.866; a more precise one would shift the slanted sides and could
  // change partly covered pixels.
  const float r = 12, top = 20 - r, base = 20 + 0.5f * r, right = 20 + 0.866f * r, left = 20 - 0.866f * r;
  canvas_draw_shape(&want, glyph_capsule(20, top, right, base, 1.5f), green);
  canvas_draw_shape(&want, glyph_capsule(right, base, left, base, 1.5f), green);
  canvas_draw_shape(&want, glyph_capsule(left, base, 20, top, 1.5f), green);
  EXPECT_EQ(std::memcmp(c.pixels, want.pixels, 40 * 40 * 4), 0);
}

}  // namespace

// The host UI's software image: RGBA pixels painted on the CPU (fills,
// frames, text through the host fonts, anti-aliased signed-distance shapes
// and the vector button glyphs) and shown as one overlay image. Main thread
// only; each owner keeps its own canvas.
#pragma once

#include <cstdint>

// A colour: the 32-bit word whose bytes in memory are R, G, B, A, so that
// storing it writes one pixel.
constexpr uint32_t canvas_rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
    return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16 | uint32_t{a} << 24;
  else
    return uint32_t{r} << 24 | uint32_t{g} << 16 | uint32_t{b} << 8 | uint32_t{a};
}

// The same for a colour written as 0xAARRGGBB.
constexpr uint32_t canvas_argb(uint32_t v) {
  return canvas_rgba(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24));
}

struct Canvas {
  uint8_t* pixels = nullptr;  // width x height pixels, rows from the top, bytes R, G, B, A
  int32_t width = 1;
  int32_t height = 1;
  uint64_t capacity = 0;  // bytes allocated; grows, never shrinks

  Canvas() = default;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas();
};

// One anti-aliased shape. A capsule runs from (x0, y0) to (x1, y1) with the
// given radius; a rounded box has its centre at (x0, y0), half sizes x1, y1
// and the corner radius, and is filled (outline 0) or a band of width
// 2 x outline inside its edge.
struct GlyphShape {
  int32_t capsule;
  float x0, y0, x1, y1;
  float radius;
  float outline;
};

enum GlyphStyle : int { kGlyphXbox = 0, kGlyphPlayStation = 1, kGlyphNintendo = 2, kGlyphKeyboard = 3 };

// Glyph kinds of ButtonGlyph.
enum GlyphKind : uint32_t {
  kGlyphFace = 0,
  kGlyphPill = 1,
  kGlyphKeyCap = 2,
  kGlyphDpad = 3,
  kGlyphStick = 4,
  kGlyphXboxMenu = 5,
  kGlyphXboxView = 6,
  kGlyphNintendoPlus = 7,
  kGlyphNintendoMinus = 8,
};

// The layout of one glyph.
struct ButtonGlyph {
  uint32_t kind;
  uint32_t zero0;
  const char* label;  // constant UTF-8, "" for none
  uint32_t fill;
  uint32_t label_colour;
  int32_t width;
  int32_t zero1;
};

// Sets the size (each side at least 1) and every pixel to colour. The buffer
// grows to exactly width x height x 4 bytes when it is too small; when that
// allocation fails the canvas has no pixels (null, capacity 0) and every
// drawing call on it does nothing.
void canvas_resize(Canvas* canvas, int32_t width, int32_t height, uint32_t colour);
// Frees the pixels (the canvas stays usable: the next resize allocates).
void canvas_free(Canvas* canvas);

// Stores colour (no blending) into the part of the rectangle on the canvas.
void canvas_fill_rect(Canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
// Four bands of thickness t along the inside of the rectangle, no blending;
// bands never reach outside the rectangle.
void canvas_frame_rect(Canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t t, uint32_t colour);

// Byte length of the UTF-8 character that starts with this byte (1 for a
// stray continuation byte or 0xF8..0xFF).
int utf8_char_len(uint8_t first);
int canvas_text_height(float size);
// The sum of the advances of the characters of a UTF-8 string.
int canvas_text_width(float size, const char* text);
// Draws a UTF-8 string with its cells' top edge at row y and the pen from
// column x, blending the coverage over the canvas in the colour's R, G, B
// (its alpha byte is ignored); returns the total advance, also on a canvas
// without pixels or a null canvas.
int canvas_draw_text(Canvas* canvas, int32_t x, int32_t y, float size, const char* text, uint32_t colour);

// Blends one shape; a null canvas draws nothing.
void canvas_draw_shape(Canvas* canvas, const GlyphShape& shape, uint32_t colour);
GlyphShape glyph_capsule(float x0, float y0, float x1, float y1, float radius);
GlyphShape glyph_box(float cx, float cy, float half_w, float half_h, float radius, float outline = 0.0f);
// A triangle outline of capsules (stroke width) around (cx, cy), point up,
// with the corners r from the centre.
void canvas_draw_triangle(Canvas* canvas, float cx, float cy, float r, float width, uint32_t colour);

// The layout of glyph 0..14 in a style at a size.
void canvas_glyph_layout(ButtonGlyph* out, int size, int style, int glyph);
// Draws a glyph with its top-left corner at (x, y); returns its width. A
// glyph outside 0..14 draws nothing and returns size; a null canvas draws
// nothing and still gives the width.
int canvas_draw_glyph(Canvas* canvas, int32_t x, int32_t y, int size, int style, int glyph);
// The same for a prompt row (0..9 A, B, X, Y, L, R, Run, Fast-forward,
// Start, Menu): outside the keyboard style a row is drawn as the glyph of
// the gamepad button bound to its action; 10..14 pass through as glyphs.
int canvas_draw_button_glyph(Canvas* canvas, int32_t x, int32_t y, int size, int style, int row);
int canvas_button_glyph_width(int size, int style, int row);

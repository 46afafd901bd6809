// The canvas: resize, fills, frames, text and anti-aliased shapes.
#include "host/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/fonts.h"

namespace {

bool has_pixels(const Canvas* c) { return c != nullptr && c->pixels != nullptr; }

// Does no range check: callers clip x and y first. Widening before the multiplication keeps large
// canvases from overflowing 32 bits. At width 640, pixel (2, 1) lies at byte (640 + 2) x 4 = 2568.
uint8_t* pixel_at(Canvas* c, int64_t x, int64_t y) {
  return c->pixels + (static_cast<uint64_t>(y) * static_cast<uint64_t>(c->width) + static_cast<uint64_t>(x)) * 4;
}

// The rectangle [x, x + w) x [y, y + h) clipped to [0, limit), in 64 bits.
struct Span {
  int64_t begin, end;
};
// A result with begin >= end means empty, and callers must test for it. With limit 10, start -5
// and length 20 give [0, 10), while start 12 and length 5 give [12, 10), which is empty.
Span clip(int64_t start, int64_t length, int64_t limit) {
  return Span{std::max<int64_t>(start, 0), std::min<int64_t>(start + length, limit)};
}

void store_rect(Canvas* c, Span cols, Span rows, uint32_t colour) {
  // Clipping and intersecting can leave reversed spans, so this test must come before pixel_at
  // forms an address from them.
  if (cols.begin >= cols.end || rows.begin >= rows.end) return;
  for (int64_t y = rows.begin; y < rows.end; ++y) {
    uint8_t* p = pixel_at(c, cols.begin, y);
    for (int64_t x = cols.begin; x < cols.end; ++x, p += 4) std::memcpy(p, &colour, 4);
  }
}

Span intersect(Span a, Span b) { return Span{std::max(a.begin, b.begin), std::min(a.end, b.end)}; }

// The cell side font_draw_text uses for a size without a limit.
int64_t cell_side(float size) {
  int n = font_height(size);
  return n < 2 ? 1 : n;
}

// One character cell buffer for a whole string; empty when it cannot be had.
class CellBuffer {
 public:
  // Allocated once per string and overwritten by each character. Two words precede the n x n
  // pixels: word 0 holds the advance, and the pixels start at word 2. A side of 16 takes 258
  // words.
  explicit CellBuffer(float size) {
    const int64_t n = cell_side(size);
    const uint64_t words = static_cast<uint64_t>(n) * static_cast<uint64_t>(n) + 2;
    if (words <= static_cast<uint64_t>(PTRDIFF_MAX) / 4)
      words_ = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(words) * 4));
    count_ = words_ != nullptr ? static_cast<int64_t>(words) : 0;
  }
  ~CellBuffer() { std::free(words_); }
  CellBuffer(const CellBuffer&) = delete;
  CellBuffer& operator=(const CellBuffer&) = delete;
  uint32_t* words() const { return words_; }
  int64_t count() const { return count_; }

 private:
  uint32_t* words_ = nullptr;
  int64_t count_ = 0;
};

// Walks a string character by character (each cut at the string's end),
// rendering each into the cell; calls each(cell side) after every character
// and returns the total advance.
template <typename Each>
int64_t walk_text(float size, const char* text, const CellBuffer& cell, Each each) {
  // A cell that could not be allocated makes the text measure 0 and draw nothing.
  if (text == nullptr || cell.words() == nullptr) return 0;
  const size_t length = std::strlen(text);
  int64_t pen = 0;
  for (size_t i = 0; i < length;) {
    // A character cut off by the end of the string must not read past it: a lone 0xE3 as last byte
    // asks for 3 bytes and gets 1.
    size_t n = std::min<size_t>(static_cast<size_t>(utf8_char_len(static_cast<uint8_t>(text[i]))), length - i);
    int side = font_draw_text(text + i, static_cast<int64_t>(n), size, 0, cell.words(), cell.count());
    if (side < 1) break;
    // The callback gets the pen before this character's advance is added, and must use the cell
    // now, as the next character overwrites it.
    each(pen, side);
    pen += cell.words()[0];
    i += n;
  }
  return pen;
}

int saturate(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

Canvas::~Canvas() { std::free(pixels); }

void canvas_free(Canvas* canvas) {
  if (canvas == nullptr) return;
  std::free(canvas->pixels);
  // Clearing both fields lets the destructor run later without a double free and makes the next
  // resize allocate. Width and height keep their values.
  canvas->pixels = nullptr;
  canvas->capacity = 0;
}

void canvas_resize(Canvas* canvas, int32_t width, int32_t height, uint32_t colour) {
  if (canvas == nullptr) return;
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  canvas->width = width;
  canvas->height = height;
  // At most (2^31 - 1)^2 x 4 bytes: the product fits in 64 bits.
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
  if (canvas->pixels == nullptr || canvas->capacity < bytes) {
    // The old buffer can go before the new one is requested, because a resize repaints every pixel
    // and keeps no content. A smaller size reuses the buffer.
    std::free(canvas->pixels);
    canvas->pixels = nullptr;
    canvas->capacity = 0;
    if (bytes <= static_cast<uint64_t>(PTRDIFF_MAX))
      canvas->pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
    if (canvas->pixels == nullptr) return;
    canvas->capacity = bytes;
  }
  store_rect(canvas, Span{0, width}, Span{0, height}, colour);
}

void canvas_fill_rect(Canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  if (!has_pixels(canvas)) return;
  store_rect(canvas, clip(x, w, canvas->width), clip(y, h, canvas->height), colour);
}

void canvas_frame_rect(Canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t t, uint32_t colour) {
  if (!has_pixels(canvas) || t < 1) return;
  const Span cols = clip(x, w, canvas->width), rows = clip(y, h, canvas->height);
  const int64_t x0 = x, y0 = y, x1 = int64_t{x} + w, y1 = int64_t{y} + h;
  // The bands are measured from the unclipped edges, so a frame partly off the canvas gets no
  // false edge at the border. With x = -10, w = 50 and t = 2, the left band [-10, -8) vanishes and
  // the right one is [38, 40).
  store_rect(canvas, cols, intersect(rows, Span{y0, y0 + t}), colour);
  store_rect(canvas, cols, intersect(rows, Span{y1 - t, y1}), colour);
  store_rect(canvas, intersect(cols, Span{x0, x0 + t}), rows, colour);
  store_rect(canvas, intersect(cols, Span{x1 - t, x1}), rows, colour);
}

int utf8_char_len(uint8_t first) {
  if (first < 0x80) return 1;
  if (first >= 0xc0 && first <= 0xdf) return 2;
  if (first >= 0xe0 && first <= 0xef) return 3;
  if (first >= 0xf0 && first <= 0xf7) return 4;
  return 1;
}

int canvas_text_height(float size) { return font_height(size); }

int canvas_text_width(float size, const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  CellBuffer cell(size);
  return saturate(walk_text(size, text, cell, [](int64_t, int) {}));
}

int canvas_draw_text(Canvas* canvas, int32_t x, int32_t y, float size, const char* text, uint32_t colour) {
  if (text == nullptr || *text == '\0') return 0;
  CellBuffer cell(size);
  uint8_t rgb[4];
  std::memcpy(rgb, &colour, 4);
  const bool draw = has_pixels(canvas);
  const int64_t advance = walk_text(size, text, cell, [&](int64_t pen, int side) {
    if (!draw) return;
    const uint32_t* px = cell.words() + 2;
    const Span rows = clip(y, side, canvas->height);
    const Span cols = clip(x + pen, side, canvas->width);
    for (int64_t cy = rows.begin; cy < rows.end; ++cy) {
      // Source positions count from the unclipped cell origin, so text cut at the left or top
      // shows its remaining part: with x = -3 and pen 0, canvas column 0 reads cell column 3.
      const uint32_t* src = px + (cy - y) * side;
      for (int64_t cx = cols.begin; cx < cols.end; ++cx) {
        const uint32_t m = src[cx - x - pen] >> 24;
        if (m == 0) continue;
        uint8_t* p = pixel_at(canvas, cx, cy);
        // The coverage m weighs colour against canvas: m = 128, colour 200 over 100 gives 38300 /
        // 255 = 150. Alpha is only ever raised, to the greatest coverage seen.
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((m * rgb[k] + (255 - m) * p[k]) / 255);
        if (m > p[3]) p[3] = static_cast<uint8_t>(m);
      }
    }
  });
  return saturate(advance);
}

GlyphShape glyph_capsule(float x0, float y0, float x1, float y1, float radius) {
  return GlyphShape{1, x0, y0, x1, y1, radius, 0.0f};
}

GlyphShape glyph_box(float cx, float cy, float half_w, float half_h, float radius, float outline) {
  return GlyphShape{0, cx, cy, half_w, half_h, radius, outline};
}

void canvas_draw_shape(Canvas* canvas, const GlyphShape& s, uint32_t colour) {
  if (!has_pixels(canvas)) return;
  float cx, cy, hx, hy;
  if (s.capsule != 0) {
    cx = (s.x0 + s.x1) * 0.5f;
    cy = (s.y0 + s.y1) * 0.5f;
    hx = std::fabs(s.x1 - s.x0) * 0.5f + s.radius;
    hy = std::fabs(s.y1 - s.y0) * 0.5f + s.radius;
  } else {
    cx = s.x0;
    cy = s.y0;
    hx = s.x1;
    hy = s.y1;
  }
  // The box visited, clipped to the canvas (an extent that is not a number
  // draws nothing).
  const double r0 = std::floor(double{cy} - hy - 1), r1 = std::ceil(double{cy} + hy + 1);
  const double c0 = std::floor(double{cx} - hx - 1), c1 = std::ceil(double{cx} + hx + 1);
  // Written as negated comparisons because every comparison with NaN is false, so a NaN extent
  // also returns here.
  if (!(r0 <= r1) || !(c0 <= c1)) return;
  const double h = canvas->height, w = canvas->width;
  // Clamped as doubles, since converting an out-of-range double to an integer is undefined. The
  // differing limits make an off-canvas shape loop zero times: one wholly above gives rows 0 to
  // -1.
  const int64_t row0 = static_cast<int64_t>(std::clamp(r0, 0.0, h));
  const int64_t row1 = static_cast<int64_t>(std::clamp(r1, -1.0, h - 1));
  const int64_t col0 = static_cast<int64_t>(std::clamp(c0, 0.0, w));
  const int64_t col1 = static_cast<int64_t>(std::clamp(c1, -1.0, w - 1));
  uint8_t rgba[4];
  std::memcpy(rgba, &colour, 4);
  const float alpha = static_cast<float>(rgba[3]) / 255.0f;
  const float bax = s.x1 - s.x0, bay = s.y1 - s.y0;
  const float len2 = bax * bax + bay * bay;
  for (int64_t row = row0; row <= row1; ++row) {
    const float py = static_cast<float>(row) + 0.5f;
    for (int64_t col = col0; col <= col1; ++col) {
      const float px = static_cast<float>(col) + 0.5f;
      float d;
      if (s.capsule != 0) {
        // t is the nearest point along the segment, 0 to 1 after the clamp. Equal end points make
        // len2 zero, and t = 0 then draws a disc.
        float t = len2 > 0.0f ? ((px - s.x0) * bax + (py - s.y0) * bay) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float dx = px - (s.x0 + t * bax), dy = py - (s.y0 + t * bay);
        d = std::sqrt(dx * dx + dy * dy) - s.radius;
      } else {
        const float qx = std::fabs(px - s.x0) - s.x1 + s.radius;
        const float qy = std::fabs(py - s.y0) - s.y1 + s.radius;
        const float mx = std::max(qx, 0.0f), my = std::max(qy, 0.0f);
        // The signed distance to the rounded edge, negative inside: the first term serves the
        // interior, the square root the outside of corners and sides.
        d = std::min(std::max(qx, qy), 0.0f) + std::sqrt(mx * mx + my * my) - s.radius;
        // Folds the distance around the band's middle. With outline 2, d = 0 and d = -4 both
        // become 0, the band's two edges, and d = -2 becomes -2, its centre.
        if (s.outline > 0.0f) d = std::fabs(d + s.outline) - s.outline;
      }
      // Turns distance into coverage over a one-pixel ramp: full at d = -0.5 or less, half on the
      // edge, none from 0.5 outward.
      float k = 0.5f - d;
      if (!(k > 0.0f)) continue;
      k = std::min(k, 1.0f) * alpha;
      uint8_t* p = pixel_at(canvas, col, row);
      for (int i = 0; i < 3; ++i)
        p[i] = static_cast<uint8_t>(static_cast<int>(static_cast<float>(p[i]) * (1.0f - k) + k * rgba[i] + 0.5f));
      const int a = static_cast<int>(k * 255.0f + 0.5f);
      if (a > p[3]) p[3] = static_cast<uint8_t>(a);
    }
  }
}

void canvas_draw_triangle(Canvas* canvas, float cx, float cy, float r, float width, uint32_t colour) {
  // Rows grow downward, so subtracting r points the triangle up. The corners stand 120 degrees
  // apart, 0.866 and 0.5 being the sine and cosine of 60: r = 10 puts the right one at (cx + 8.66,
  // cy + 5). Neighbouring capsules share end points, which rounds the joins.
  const float top_x = cx, top_y = cy - r;
  const float right_x = cx + 0.866f * r, left_x = cx - 0.866f * r, base_y = cy + 0.5f * r;
  const float radius = width / 2.0f;
  canvas_draw_shape(canvas, glyph_capsule(top_x, top_y, right_x, base_y, radius), colour);
  canvas_draw_shape(canvas, glyph_capsule(right_x, base_y, left_x, base_y, radius), colour);
  canvas_draw_shape(canvas, glyph_capsule(left_x, base_y, top_x, top_y, radius), colour);
}

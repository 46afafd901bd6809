// KelFont, the engine's one font: glyphs the Java side renders on demand,
// cached in the cells of one alpha-only atlas texture with a most recently
// used order, a queue of glyphs waiting to be rendered and a cache of font
// heights by size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/engine/resource/texture.h"

constexpr int32_t kFontSlots = 200;        // glyph cells of the atlas
constexpr int32_t kFontHeightCache = 8;    // font heights kept by size
constexpr int32_t kFontAtlasColumns = 15;  // the atlas width in cells, before the power of two
constexpr int32_t kFontLineBuffer = 1024;  // DrawStringR's line buffer

struct KelFontGlyph {
  int32_t code;    // packed character code
  int32_t size;    // the integer text size it was rendered at
  int32_t width;   // advance in pixels, at most the cell
  int32_t height;  // image height in pixels, at most the cell
  int32_t index;   // its cell, fixed at Create
  uint8_t uploaded;
  uint8_t pad[3];
  uint64_t prev;  // toward the most recently used
  uint64_t next;  // toward the least recently used; the next free record
};
static_assert(offsetof(KelFontGlyph, size) == 4);
static_assert(offsetof(KelFontGlyph, width) == 8);
static_assert(offsetof(KelFontGlyph, height) == 12);
static_assert(offsetof(KelFontGlyph, index) == 16);
static_assert(offsetof(KelFontGlyph, uploaded) == 20);
static_assert(offsetof(KelFontGlyph, prev) == 24);
static_assert(offsetof(KelFontGlyph, next) == 32);
static_assert(sizeof(KelFontGlyph) == 40);

struct KelFontHeightEntry {
  uint8_t used;
  uint8_t pad[3];
  float size;    // the truncated scaled size
  float height;  // the Java font's height for it
};
static_assert(offsetof(KelFontHeightEntry, size) == 4);
static_assert(offsetof(KelFontHeightEntry, height) == 8);
static_assert(sizeof(KelFontHeightEntry) == 12);

struct KelFont {
  float base_size;
  float cell_size;  // a whole number of pixels
  int32_t font_height;
  float scaled_size;  // current_size x pixel_ratio x display_scale
  float current_size;
  int32_t columns;
  int32_t atlas_width, atlas_height;
  float pixel_ratio;
  int32_t slot_count;
  KelTexture atlas;
  int32_t language_type;
  uint32_t pad0;
  uint64_t atlas_pixels;  // atlas_width x atlas_height alpha bytes, rows from the top
  uint64_t glyphs;        // kFontSlots records
  uint64_t mru_head, mru_tail;
  uint64_t free_glyphs;
  uint64_t glyph_buffer;  // cell x cell RGBA pixels
  int32_t scaled_size_int;
  float display_scale;
  uint8_t shadow;
  uint8_t pad1[3];
  KelFontHeightEntry height_cache[kFontHeightCache];
  int32_t pending_codes[kFontSlots];
  int32_t pending_sizes[kFontSlots];
  int32_t pending_count;
  uint8_t upload_pending;
  uint8_t pad2[7];
};
static_assert(offsetof(KelFont, cell_size) == 4);
static_assert(offsetof(KelFont, font_height) == 8);
static_assert(offsetof(KelFont, scaled_size) == 12);
static_assert(offsetof(KelFont, current_size) == 16);
static_assert(offsetof(KelFont, columns) == 20);
static_assert(offsetof(KelFont, atlas_width) == 24);
static_assert(offsetof(KelFont, atlas_height) == 28);
static_assert(offsetof(KelFont, pixel_ratio) == 32);
static_assert(offsetof(KelFont, slot_count) == 36);
static_assert(offsetof(KelFont, atlas) == 40);
static_assert(offsetof(KelFont, language_type) == 160);
static_assert(offsetof(KelFont, atlas_pixels) == 168);
static_assert(offsetof(KelFont, glyphs) == 176);
static_assert(offsetof(KelFont, mru_head) == 184);
static_assert(offsetof(KelFont, mru_tail) == 192);
static_assert(offsetof(KelFont, free_glyphs) == 200);
static_assert(offsetof(KelFont, glyph_buffer) == 208);
static_assert(offsetof(KelFont, scaled_size_int) == 216);
static_assert(offsetof(KelFont, display_scale) == 220);
static_assert(offsetof(KelFont, shadow) == 224);
static_assert(offsetof(KelFont, height_cache) == 228);
static_assert(offsetof(KelFont, pending_codes) == 324);
static_assert(offsetof(KelFont, pending_sizes) == 1124);
static_assert(offsetof(KelFont, pending_count) == 1924);
static_assert(offsetof(KelFont, upload_pending) == 1928);
static_assert(sizeof(KelFont) == 1936);

// The host's one outline-font rasteriser: character cells for the host's
// own text and for the game's drawFont.
#pragma once

#include <cstdint>

enum FontFaceId { kFontMain = 0, kFontJapanese, kFontSimplifiedChinese, kFontTraditionalChinese, kFontKorean };

// Side of a character cell and line height for a text size: ceil(size * 75 / 64).
int font_height(float size);

// Renders the first character of text (at most length bytes) into out: word
// 0 the advance, word 1 the cell side n, then n x n pixels with the coverage
// in the top byte. limit caps the side when at least 1. Returns n, or -1 when
// out_count < n x n + 2 (nothing written).
int font_draw_text(const char* text, int64_t length, float size, int limit, uint32_t* out, int64_t out_count);

// Loads one face from folder/file (the first font of a collection); false
// when it cannot be used. Logs nothing: the set-up logs the faces the game
// language needs. A fallback face whose own file cannot be used is taken
// from NotoSansCJK-Regular.ttc in the font folder (its face of that script).
bool font_load(int face, const char* folder, const char* file);

// Forgets the faces and the set-up (tests only).
void font_reset_for_tests();

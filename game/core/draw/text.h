// The line breaking of the game object's texts, apart from its measuring.
#pragma once

#include <cstdint>
#include <functional>

#include "game/core/draw/draw_fields.h"

namespace draw {

// The byte length of the UTF-8 character at p (GetUTF8Size).
using CharSize = std::function<int32_t(uint64_t p)>;
// The width of the n bytes at p.
using Measure = std::function<int32_t(uint64_t p, int32_t n)>;
// One line: its first byte and its length (a tab or line break excluded).
using LineSink = std::function<void(uint64_t p, int32_t n)>;
// Breaks the text at `limit` over whole characters: a tab or a line break
// ends a line and belongs to none; a character that does not fit ends the
// line before it, and one wider than the limit takes a line alone. Returns
// the number of lines.
int32_t break_lines(uint64_t text, int32_t limit, const CharSize& size, const Measure& measure, const LineSink& line);

int32_t text_length(uint64_t text);
// A frame-temporary copy of the n bytes at `from`.
uint64_t temp_copy(GuestFrame& frame, GuestContext* ctx, uint64_t from, int32_t n);
// a and b joined with the game's join format (GameClass::_sprintf).
uint64_t join(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t a, uint64_t b);

// KelFont::GetStringSizeR of the text wrapped at width, with an array for
// the lines or null: width, height and line count in the first three ints
// of scratch.
void string_size(GuestFrame& frame, GuestContext* ctx, uint64_t font, uint64_t text, int32_t width, uint64_t scratch,
                 uint64_t lines);

}  // namespace draw

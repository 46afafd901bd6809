// The text rules that reflow the game's message windows: joining hard line
// breaks, keeping characters that may not start a line off line starts,
// page padding before speaker lines and paragraph page starts. Pure
// functions on UTF-8 text; a sequence cut by the terminator ends there.
#pragma once

#include <cstddef>
#include <cstdint>

// The code point at p and its length in bytes (0 at the terminator). A
// sequence cut short gives U+FFFD over the bytes before the cut; a byte that
// starts no sequence is taken alone.
uint32_t textfit_utf8_decode(const char* p, int* length);
bool textfit_no_line_start(uint32_t code);
bool textfit_no_line_end(uint32_t code);
bool textfit_is_cjk(uint32_t code);
// Only spaces, CR, LF and U+3000 in [from, to).
bool textfit_is_blank(const char* from, const char* to);

// Joins the text's hard line breaks into `buffer` (`size` bytes); false
// without text or buffer, with a buffer of 1 byte or less or too small for
// the text, or a text without a line feed. True when anything changed.
bool textfit_join_lines(const char* text, char* buffer, size_t size);

// Makes a line `size` bytes long holding its old text (null: refused, the
// line stays as it is).
using TextfitResize = char* (*)(void* context, char* line, int32_t size);
// Moves characters that may not start (or end) a line across the line
// breaks of `lines`; returns the number of moves.
int textfit_fix_line_starts(char** lines, int32_t count, TextfitResize resize, void* context);

// The empty lines to put before each line (pads[i]) so that speaker lines
// start a page of `page` lines; returns the padded line count.
int32_t textfit_page_padding(const char* const* lines, int32_t count, int32_t page, int32_t* pads);
// One mark per paragraph break of the text: 1 when the paragraph starts a
// page of `page` lines, else 0. At most `max`; returns their number.
int32_t textfit_paragraph_marks(const char* text, int32_t page, uint8_t* marks, int32_t max);
// The output lines as input line indices (-1 an inserted empty line) with
// the marked breaks turned into page starts; at most `max`; returns their
// number.
int32_t textfit_page_starts(const char* const* lines, int32_t count, int32_t page, const uint8_t* marks,
                            int32_t mark_count, int32_t* out, int32_t max);

// KelFont's text operations: one line drawn as textured quads from the atlas
// (with a drop shadow when the font asks for one) and measured in logical
// units, where a word ends in the current language, and texts wrapped at a
// width, drawn or measured line by line.
//
// Safe forms: an end mark (FE, FF) inside a text ends it, for the one-line
// walk as for the wrapping (where the line before it is emitted as at the
// terminator; a word's end that is followed by an end mark is that end
// mark's position); a word wider than maxWidth at the start of a line gets a
// line of its own, so that every line takes at least one word; a line or a
// candidate line of 1,024 bytes or more is held in a block of its size
// instead of the 1,024-byte buffer.
#include <cmath>
#include <cstring>

#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/utility.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "game/engine/text/font_text.guest.h"
#include "game/engine/text/local_strings.guest.h"
#include "game/engine/text/local_strings.h"
#include "game/math/math_calls.h"
#include "render/gl_enums.h"
#include "render/gles_entry.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

constexpr int32_t kBell = 7, kLineFeed = 10, kSpace = 32, kHyphen = 0x2d;
constexpr int32_t kOpenGuillemet = 0xabc2, kCloseGuillemet = 0xbbc2;  // U+00AB, U+00BB

KelFont* font(uint64_t self) { return guest_ptr<KelFont>(self); }
uint8_t byte_at(uint64_t p) { return guest_read<uint8_t>(p); }

void bind_atlas(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  guest_set_pointer(ctx, 0, self + offsetof(KelFont, atlas));
  frame.call(KelTexture_Bind);
}
void enable_texturing(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, glEnable, {gl::TEXTURE_2D});
  bind_atlas(frame, ctx, self);
}
void gl_floats(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<float> values) {
  int n = 0;
  for (float v : values) guest_set_float(ctx, n++, v);
  frame.call(fn);
}

int32_t utf8_size(GuestFrame& frame, GuestContext* ctx, uint64_t p) {
  guest_set_pointer(ctx, 0, p);
  frame.call(GetUTF8Size);
  return guest_int(ctx, 0);
}
int32_t utf8_char(GuestFrame& frame, GuestContext* ctx, uint64_t p) {
  guest_set_pointer(ctx, 0, p);
  frame.call(GetUTF8Char);
  return guest_int(ctx, 0);
}
// The character after the one at p: PointerOfIndex_MLS(p, 1), or where that
// meets an end mark, the end mark.
uint64_t next_char(GuestFrame& frame, GuestContext* ctx, uint64_t p) {
  guest_set_pointer(ctx, 0, p);
  guest_set_word(ctx, 1, 1);
  frame.call(PointerOfIndex_MLS);
  const uint64_t next = guest_pointer(ctx, 0);
  if (next != 0) return next;
  const int32_t size = utf8_size(frame, ctx, p);
  return p + static_cast<uint64_t>(size > 0 ? size : 0);
}

// KelFont::DrawString(text, x, y, colour, draw): the width.
int32_t draw_string(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t text, int32_t x, int32_t y,
                    uint32_t colour, bool draw) {
  call_args(frame, ctx, KelFont_DrawString,
            {self, text, static_cast<uint32_t>(x), static_cast<uint32_t>(y), colour, draw ? 1u : 0u});
  return guest_int(ctx, 0);
}

// The full DrawStringR with its arguments past the eighth on the stack.
void draw_string_r(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t text, int32_t x, int32_t y,
                   uint32_t colour, bool draw, uint64_t width, uint64_t height, int32_t max_width, uint64_t line_count,
                   uint64_t lines) {
  call_args_stack(
      frame, ctx, KelFont_DrawStringR,
      {self, text, static_cast<uint32_t>(x), static_cast<uint32_t>(y), colour, draw ? 1u : 0u, width, height},
      {static_cast<uint32_t>(max_width), line_count, lines});
}

// A copy made with ChangeFormatCStringToUTF8NS in memory-list type 0.
uint64_t scratch_copy(GuestFrame& frame, GuestContext* ctx, uint64_t text) {
  call_set_memory_type(frame, ctx, 0);
  guest_set_pointer(ctx, 0, text);
  frame.call(ChangeFormatCStringToUTF8NS);
  const uint64_t copy = guest_pointer(ctx, 0);
  call_reset_memory_type(frame, ctx);
  return copy;
}

// A line's bytes with a terminator: in the 1,024-byte buffer, or in a block
// of their size when they do not fit it.
class LineCopy {
 public:
  LineCopy(GuestFrame& frame, GuestContext* ctx, uint64_t buffer, uint64_t from, int64_t n) : frame_(frame), ctx_(ctx) {
    at_ = buffer;
    if (n >= kFontLineBuffer) at_ = block_ = call_new_array(frame, ctx, static_cast<uint64_t>(n) + 1);
    call_memcpy(frame, ctx, at_, from, static_cast<uint64_t>(n));
    guest_write<uint8_t>(at_ + static_cast<uint64_t>(n), 0);
  }
  ~LineCopy() {
    if (block_ != 0) call_delete_array(frame_, ctx_, block_);
  }
  LineCopy(const LineCopy&) = delete;
  LineCopy& operator=(const LineCopy&) = delete;
  uint64_t text() const { return at_; }

 private:
  GuestFrame& frame_;
  GuestContext* ctx_;
  uint64_t at_ = 0, block_ = 0;
};

}  // namespace

// ---- One line -------------------------------------------------------------------------------

// Pixels come from the atlas and are placed from (x, y) on, the top edge at
// y; the width is summed in logical units (each glyph's width over the
// display scale, rounded up). Texturing is off again on every return; the
// vertex array stays enabled.
GUEST_NAMED(KelFont_DrawString, "KelFont::DrawString(char const*, int, int, unsigned int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1);
  const int32_t x = guest_int(ctx, 2), y = guest_int(ctx, 3);
  const uint32_t colour = guest_uint(ctx, 4);
  const bool draw = (guest_uint(ctx, 5) & 0xff) != 0;
  const int64_t length = static_cast<int64_t>(call_strlen(frame, ctx, text));
  call_args(frame, ctx, KelFont_CheckStringGlyphEnable, {self, text, static_cast<uint32_t>(length), 1});

  uint64_t positions = 0, coordinates = 0;
  if (draw) {
    const uint64_t bytes = static_cast<uint64_t>(12 * length) * sizeof(float);
    positions = call_new_array(frame, ctx, bytes);
    coordinates = call_new_array(frame, ctx, bytes);
  }
  auto free_arrays = [&] {
    if (positions != 0) call_delete_array(frame, ctx, positions);
    if (coordinates != 0) call_delete_array(frame, ctx, coordinates);
  };
  enable_texturing(frame, ctx, self);

  int32_t pen = 0, sum = 0, quads = 0;
  bool all_uploaded = true;
  for (int64_t pos = 0; pos < length && byte_at(text + static_cast<uint64_t>(pos)) != 0;) {
    const uint64_t p = text + static_cast<uint64_t>(pos);
    const int32_t size = utf8_size(frame, ctx, p);
    if (size <= 0) break;  // an end mark ends the text
    const int32_t code = utf8_char(frame, ctx, p);
    call_args(frame, ctx, KelFont_GetUniCharGlyph, {self, static_cast<uint32_t>(code)});
    const uint64_t g = guest_pointer(ctx, 0);
    if (g == 0) {
      free_arrays();
      call_args(frame, ctx, glDisable, {gl::TEXTURE_2D});
      guest_return_word(ctx, static_cast<uint32_t>(sum));
      return;
    }
    const KelFontGlyph* r = guest_ptr<KelFontGlyph>(g);
    const KelFont* f = font(self);
    all_uploaded = all_uploaded && r->uploaded != 0;
    if (draw && code != kBell && code != kLineFeed && code != kSpace) {
      const int32_t side = arm::f2i(f->cell_size);
      const int32_t row = f->columns == 0 ? 0 : arm::div(r->index, f->columns);
      const int32_t tx = (r->index - row * f->columns) * side, ty = row * side;
      const float l = static_cast<float>(pen), rr = static_cast<float>(pen + r->width);
      const float b = static_cast<float>(r->height);
      const float w = static_cast<float>(f->atlas_width), h = static_cast<float>(f->atlas_height);
      const float u0 = static_cast<float>(tx) / w, u1 = static_cast<float>(tx + r->width) / w;
      const float v0 = static_cast<float>(ty) / h, v1 = static_cast<float>(ty + r->height) / h;
      const float xy[12] = {l, 0, l, b, rr, 0, rr, 0, l, b, rr, b};
      const float uv[12] = {u0, v0, u0, v1, u1, v0, u1, v0, u0, v1, u1, v1};
      const uint64_t at = 12ull * sizeof(float) * static_cast<uint64_t>(quads);
      std::memcpy(guest_ptr(positions + at), xy, sizeof xy);
      std::memcpy(guest_ptr(coordinates + at), uv, sizeof uv);
      quads += 1;
    }
    sum += arm::f2i(std::ceil(static_cast<float>(r->width) / f->display_scale));
    pen += r->width;
    pos += size;
  }
  if (!draw || !all_uploaded) {
    // Glyphs rendered now are drawn from the frame after the next upload.
    free_arrays();
    call_args(frame, ctx, glDisable, {gl::TEXTURE_2D});
    guest_return_word(ctx, static_cast<uint32_t>(sum));
    return;
  }

  const float r = static_cast<float>(colour >> 24 & 0xff) / 255.0f,
              g = static_cast<float>(colour >> 16 & 0xff) / 255.0f;
  const float b = static_cast<float>(colour >> 8 & 0xff) / 255.0f, a = static_cast<float>(colour & 0xff) / 255.0f;
  frame.call(glPushMatrix);
  gl_floats(frame, ctx, glTranslatef, {static_cast<float>(x), static_cast<float>(y), 0.0f});
  call_args(frame, ctx, glVertexPointer, {2, gl::FLOAT, 0, positions});
  call_args(frame, ctx, glEnableClientState, {gl::VERTEX_ARRAY});
  call_args(frame, ctx, glDisableClientState, {gl::COLOR_ARRAY});
  call_args(frame, ctx, glTexCoordPointer, {2, gl::FLOAT, 0, coordinates});
  call_args(frame, ctx, glEnableClientState, {gl::TEXTURE_COORD_ARRAY});
  const uint32_t vertices = static_cast<uint32_t>(6 * quads);
  if (font(self)->shadow != 0) {
    gl_floats(frame, ctx, glColor4f, {r * 0.2f, g * 0.2f, b * 0.2f, a * 0.8f});
    frame.call(glPushMatrix);
    gl_floats(frame, ctx, glTranslatef, {1.0f, 1.0f, 0.0f});
    call_args(frame, ctx, glDrawArrays, {gl::TRIANGLES, 0, vertices});
    frame.call(glPopMatrix);
  }
  gl_floats(frame, ctx, glColor4f, {r, g, b, a});
  call_args(frame, ctx, glDrawArrays, {gl::TRIANGLES, 0, vertices});
  call_args(frame, ctx, glDisableClientState, {gl::TEXTURE_COORD_ARRAY});
  call_args(frame, ctx, glDisableClientState, {gl::COLOR_ARRAY});
  frame.call(glPopMatrix);
  free_arrays();
  call_args(frame, ctx, glDisable, {gl::TEXTURE_2D});
  guest_return_word(ctx, static_cast<uint32_t>(sum));
}

GUEST_NAMED(KelFont_DrawString_draw, "KelFont::DrawString(char const*, int, int, unsigned int)") {
  guest_set_word(ctx, 5, 1);
  KelFont_DrawString(ctx);  // a tail call
}

GUEST_NAMED(KelFont_GetStringWidth, "KelFont::GetStringWidth(char const*)") {
  for (int n = 2; n <= 5; ++n) guest_set_word(ctx, n, 0);
  KelFont_DrawString(ctx);  // a tail call
}

// ---- Words ----------------------------------------------------------------------------------

// Where the word at text ends: the next character in the per-character
// languages (0, 6, 7, 8); otherwise the space, line feed or end after it, or
// the character after a hyphen inside it. A line feed or a space is a word of
// its own. Type 2 keeps an opening guillemet and its space with the following
// word, and a space before ! % : ; ? or a closing guillemet with the word
// before it.
GUEST_NAMED(CalcWordEnd, "CalcWordEnd(char const*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  uint64_t text = guest_pointer(ctx, 0);
  const int32_t type = guest_int(ctx, 1);
  if (text == 0 || byte_at(text) == 0) {
    guest_return_pointer(ctx, 0);
    return;
  }
  if (type == 0 || type == 6 || type == 7 || type == 8) {
    guest_return_pointer(ctx, next_char(frame, ctx, text));
    return;
  }
  if (type == 2) {
    const uint64_t second = next_char(frame, ctx, text);
    if (utf8_char(frame, ctx, second) == kSpace && utf8_char(frame, ctx, text) == kOpenGuillemet)
      text = next_char(frame, ctx, second);
  }
  const int32_t first = utf8_char(frame, ctx, text);
  if (first == kLineFeed || first == kSpace) {
    guest_return_pointer(ctx, next_char(frame, ctx, text));
    return;
  }
  uint64_t p = next_char(frame, ctx, text);
  for (;;) {
    const int32_t c = utf8_char(frame, ctx, p);
    if (c != 0 && c != kSpace && c != kLineFeed && c != -1) {
      p = next_char(frame, ctx, p);
      if (utf8_char(frame, ctx, p) == kHyphen) {
        guest_return_pointer(ctx, next_char(frame, ctx, p));
        return;
      }
      continue;
    }
    if (type == 2 && c == kSpace) {
      const uint64_t after = next_char(frame, ctx, p);
      const int32_t d = utf8_char(frame, ctx, after);
      if (d == '!' || d == '%' || d == ':' || d == ';' || d == '?' || d == kCloseGuillemet) {
        p = next_char(frame, ctx, after);
        continue;
      }
    }
    guest_return_pointer(ctx, p);
    return;
  }
}

// ---- Wrapped texts --------------------------------------------------------------------------

// Lines end at line feeds and, with maxWidth above 0, before the word that
// would make the line wider than maxWidth; with maxWidth 0 or more the spaces
// at a line's start are skipped unless the language type is 8. Line i is drawn
// at y + i steps of the integer size at the display scale, with 2 more pixels
// between lines from the second on. width, height (logical units) and the line
// count describe the lines; lines[i], when given, receives a _STRDUP copy.
GUEST_NAMED(KelFont_DrawStringR,
            "KelFont::DrawStringR(char const*, int, int, unsigned int, bool, int&, int&, int, int*, char const**)") {
  constexpr uint64_t kBuffer = 0;
  const int32_t max_width = guest_read<int32_t>(ctx->sp);
  const uint64_t line_count = guest_read<uint64_t>(ctx->sp + 8), lines = guest_read<uint64_t>(ctx->sp + 16);
  GuestFrame frame(ctx, kPlace, 16 + kFontLineBuffer);
  const uint64_t self = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1);
  const int32_t x = guest_int(ctx, 2), y = guest_int(ctx, 3);
  const uint32_t colour = guest_uint(ctx, 4);
  const bool draw = (guest_uint(ctx, 5) & 0xff) != 0;
  const uint64_t width = guest_pointer(ctx, 6), height = guest_pointer(ctx, 7);
  const uint64_t buffer = frame.local(kBuffer);
  guest_write<int32_t>(width, 0);
  guest_write<int32_t>(height, 0);
  if (line_count != 0) guest_write<int32_t>(line_count, 0);
  if (text == 0 || byte_at(text) == 0) return;

  const uint64_t length = call_strlen(frame, ctx, text);
  call_args(frame, ctx, KelFont_CheckStringGlyphEnable, {self, text, static_cast<uint32_t>(length), 1});
  enable_texturing(frame, ctx, self);
  const bool skip_spaces = max_width >= 0 && font(self)->language_type != 8;
  const float step = font(self)->display_scale * static_cast<float>(arm::f2i(font(self)->current_size));
  int32_t n = 0;
  uint64_t line_start = text, pos = text;
  for (;;) {
    if (pos == line_start && skip_spaces)
      while (byte_at(line_start) == kSpace) line_start = pos = line_start + 1;
    call_args(frame, ctx, CalcWordEnd, {pos, static_cast<uint32_t>(font(self)->language_type)});
    const uint64_t end = guest_pointer(ctx, 0);
    if (end == 0 || end == pos) break;
    const int64_t len = static_cast<int64_t>(end - line_start);
    if (len <= 0) break;

    // The line [line_start, line_end) and where the next one starts; `last`
    // when the text ends after it.
    uint64_t line_end = end, next = end;
    bool last = false;
    if (byte_at(line_start) == kLineFeed) {
      // The line feed alone.
    } else {
      bool too_wide = false;
      if (max_width > 0) {
        LineCopy candidate(frame, ctx, buffer, line_start, len);
        too_wide = draw_string(frame, ctx, self, candidate.text(), 0, 0, 0, false) > max_width;
      }
      const uint8_t after = byte_at(end);
      if (too_wide && pos != line_start) {
        line_end = next = pos;  // the words taken so far
      } else if (after == kLineFeed) {
        next = end + 1;
      } else if (after == 0 || text::lead_size(after) == 0) {
        last = true;  // the terminator, or an end mark, which ends the text
      } else if (!too_wide) {
        pos = end;
        continue;
      }
      // Otherwise a word wider than the line alone: a line of its own.
    }

    // Emit.
    {
      LineCopy line(frame, ctx, buffer, line_start, static_cast<int64_t>(line_end - line_start));
      const int32_t gap = gmath::call_max(frame, ctx, 0, n - 1);
      const int32_t line_y =
          arm::f2i(std::fmaf(static_cast<float>(n), step, static_cast<float>(y)) + static_cast<float>(2 * gap));
      const int32_t w = draw_string(frame, ctx, self, line.text(), x, line_y, colour, draw);
      if (lines != 0)
        guest_write<uint64_t>(lines + 8ull * static_cast<uint64_t>(n), call_game_strdup(frame, ctx, line.text()));
      if (w > guest_read<int32_t>(width)) guest_write<int32_t>(width, w);
      n += 1;
    }
    enable_texturing(frame, ctx, self);
    line_start = pos = next;
    if (last || byte_at(next) == 0) break;
  }
  call_args(frame, ctx, glDisable, {gl::TEXTURE_2D});
  const int32_t gap = gmath::call_max(frame, ctx, 0, n - 1);
  guest_write<int32_t>(height, n * arm::f2i(font(self)->current_size) + 2 * gap);
  if (line_count != 0) guest_write<int32_t>(line_count, n);
}

// Drawn, with the width and height of its own; returns the width.
GUEST_NAMED(KelFont_DrawStringR_draw, "KelFont::DrawStringR(char const*, int, int, unsigned int, int)") {
  constexpr uint64_t kWidth = 0, kHeight = 4;
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t width = frame.local(kWidth), height = frame.local(kHeight);
  draw_string_r(frame, ctx, guest_pointer(ctx, 0), guest_pointer(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3),
                guest_uint(ctx, 4), true, width, height, guest_int(ctx, 5), 0, 0);
  guest_return_word(ctx, guest_read<uint32_t>(width));
}

GUEST_NAMED(KelFont_GetStringSizeR, "KelFont::GetStringSizeR(char const*, int&, int&, int, int*, char const**)") {
  GuestFrame frame(ctx, kPlace, 16);
  draw_string_r(frame, ctx, guest_pointer(ctx, 0), guest_pointer(ctx, 1), 0, 0, 0, false, guest_pointer(ctx, 2),
                guest_pointer(ctx, 3), guest_int(ctx, 4), guest_pointer(ctx, 5), guest_pointer(ctx, 6));
}

// ---- Texts in the platform's string form ------------------------------------------------------

GUEST_NAMED(KelFont_GetStringWidthNS, "KelFont::GetStringWidthNS(char const*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1);
  if (text == 0) {
    guest_return_word(ctx, 0);
    return;
  }
  const uint64_t copy = scratch_copy(frame, ctx, text);
  call_args(frame, ctx, KelFont_GetStringWidth, {self, copy});
  const uint32_t w = guest_uint(ctx, 0);
  call_game_free(frame, ctx, copy);
  guest_return_word(ctx, w);
}

GUEST_NAMED(KelFont_DrawStringNS, "KelFont::DrawStringNS(char const*, int, int, unsigned int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1);
  const int32_t x = guest_int(ctx, 2), y = guest_int(ctx, 3);
  const uint32_t colour = guest_uint(ctx, 4);
  const bool draw = (guest_uint(ctx, 5) & 0xff) != 0;
  if (text == 0) {
    guest_return_word(ctx, 0);
    return;
  }
  const uint64_t copy = scratch_copy(frame, ctx, text);
  const int32_t w = draw_string(frame, ctx, self, copy, x, y, colour, draw);
  call_game_free(frame, ctx, copy);
  guest_return_word(ctx, static_cast<uint32_t>(w));
}

GUEST_NAMED(KelFont_GetStringSizeRNS, "KelFont::GetStringSizeRNS(char const*, int&, int&, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1);
  const uint64_t width = guest_pointer(ctx, 2), height = guest_pointer(ctx, 3);
  const int32_t max_width = guest_int(ctx, 4);
  if (text == 0) return;
  const uint64_t copy = scratch_copy(frame, ctx, text);
  call_args(frame, ctx, KelFont_GetStringSizeR, {self, copy, width, height, static_cast<uint32_t>(max_width), 0, 0});
  call_game_free(frame, ctx, copy);
}

GUEST_NAMED(KelFont_DrawStringRNS,
            "KelFont::DrawStringRNS(char const*, int, int, unsigned int, bool, int&, int&, int)") {
  const int32_t max_width = guest_read<int32_t>(ctx->sp);
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1);
  const int32_t x = guest_int(ctx, 2), y = guest_int(ctx, 3);
  const uint32_t colour = guest_uint(ctx, 4);
  const bool draw = (guest_uint(ctx, 5) & 0xff) != 0;
  const uint64_t width = guest_pointer(ctx, 6), height = guest_pointer(ctx, 7);
  if (text == 0) return;
  const uint64_t copy = scratch_copy(frame, ctx, text);
  draw_string_r(frame, ctx, self, copy, x, y, colour, draw, width, height, max_width, 0, 0);
  call_game_free(frame, ctx, copy);
}

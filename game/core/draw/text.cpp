// Measuring texts in the current font, breaking them into lines over whole
// UTF-8 characters, drawing them line by line, and the game object's small
// string utilities.
#include "game/core/draw/text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/game_shims.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "game/engine/text/font_text.guest.h"
#include "game/engine/text/local_strings.guest.h"
#include "runtime/arith.h"

namespace draw {

namespace {

uint8_t byte_at(uint64_t p) { return guest_read<uint8_t>(p); }

}  // namespace

// Works greedily from p: n grows by whole characters until a tab or newline, the terminator or the
// limit ends the line. The sink gets a pointer into the text and a byte count, not a terminated
// string. With a limit of 25 and characters 10 wide, "abc\nd" gives "ab", "c" and "d", so 3. An
// empty text gives 0, and a break at the very end adds no empty line.
int32_t break_lines(uint64_t text, int32_t limit, const CharSize& size, const Measure& measure, const LineSink& line) {
  int32_t count = 0;
  uint64_t p = text;
  while (byte_at(p) != 0) {
    int32_t n = 0;
    for (;;) {
      const uint8_t c = byte_at(p + static_cast<uint64_t>(n));
      if (c == 9 || c == 10) {
        line(p, n);
        // The extra 1 steps over the tab or newline itself, which belongs to no line.
        p += static_cast<uint64_t>(n) + 1;
        break;
      }
      // A character's bytes stop at a terminator, even inside a cut sequence.
      int32_t s = std::max(1, size(p + static_cast<uint64_t>(n)));
      // Setting s to k also ends this loop. A size of 3 whose second byte is the terminator
      // becomes 1, so p can never step past the end of the text.
      for (int32_t k = 1; k < s; ++k)
        if (byte_at(p + static_cast<uint64_t>(n + k)) == 0) s = k;
      // The whole run from p is measured again with the new character added, rather than a sum of
      // single widths.
      if (measure(p, n + s) <= limit) {
        n += s;
        // The terminator has to be caught here: the outer loop tests it only at the start of a
        // line, and the inner loop would otherwise take it for a one-byte character and run on.
        if (byte_at(p + static_cast<uint64_t>(n)) == 0) {
          line(p, n);
          p += static_cast<uint64_t>(n);
          break;
        }
        continue;
      }
      // A character wider than the limit takes a line alone.
      if (n == 0) n = s;
      // When n was above 0, the character that did not fit is left unconsumed and starts the next
      // line.
      line(p, n);
      p += static_cast<uint64_t>(n);
      break;
    }
    ++count;
  }
  return count;
}

// Counts bytes, not characters, so the indices built on it are byte offsets too.
int32_t text_length(uint64_t text) { return static_cast<int32_t>(std::strlen(guest_ptr<char>(text))); }

// The source need not end after n bytes, so piece supplies the terminator. It dies on return,
// which is why the result has to be the duplicate and not its address. A negative n counts as 0.
uint64_t temp_copy(GuestFrame& frame, GuestContext* ctx, uint64_t from, int32_t n) {
  std::string piece(guest_ptr<char>(from), static_cast<size_t>(std::max(0, n)));
  return call_args(frame, ctx, STRDUP_TMP_, {guest_addr(piece.data())});
}

uint64_t join(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t a, uint64_t b) {
  return call_args(frame, ctx, GameClass_sprintf, {gc, state_role(StateRole::kJoinFormat), a, b});
}

// GetStringSizeR(font, text, w, h, width, count, lines) into four ints of
// scratch: width, height, count.
void string_size(GuestFrame& frame, GuestContext* ctx, uint64_t font, uint64_t text, int32_t width, uint64_t scratch,
                 uint64_t lines) {
  // Zeroed first, so an output the font call leaves alone reads as 0. Callers rely on the layout:
  // width at 0, height at 4, count at 8.
  for (int k = 0; k < 3; ++k) guest_write<int32_t>(scratch + 4ull * static_cast<uint64_t>(k), 0);
  call_args(frame, ctx, KelFont_GetStringSizeR, {font, text, scratch, scratch + 4, word(width), scratch + 8, lines});
}

}  // namespace draw

using namespace draw;

namespace {

const char kEmpty[] = "";

// The breaking of the game object at lineWidthLimit, measured with
// GameClass::GetStringWidth on a copy of the bytes.
int32_t break_at_limit(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t text, const LineSink& line) {
  const CharSize size = [&](uint64_t p) { return static_cast<int32_t>(call_args(frame, ctx, GetUTF8Size, {p})); };
  // GetStringWidth takes no length, so the first n bytes are copied into a terminated string for
  // each measurement.
  const Measure measure = [&](uint64_t p, int32_t n) {
    std::string piece(guest_ptr<char>(p), static_cast<size_t>(n));
    return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetStringWidth, {gc, guest_addr(piece.data())}));
  };
  return break_lines(text, line_width_limit(gc), size, measure, line);
}

// The length itself is allowed and points at the terminator, so a search from there meets an empty
// rest. For a text of 4 bytes, 9 becomes 4 and -3 becomes 0.
int32_t clamp_index(int32_t i, int32_t len) { return std::clamp(i, 0, len); }

// The search begins at start but the result counts from the beginning of the text: "bc" in
// "abcabc" from 2 gives 4. An empty key matches at once and gives the clamped start.
int32_t index_of(uint64_t text, uint64_t key, int32_t start) {
  const char* t = guest_ptr<char>(text);
  const char* at = std::strstr(t + clamp_index(start, text_length(text)), guest_ptr<char>(key));
  return at == nullptr ? -1 : static_cast<int32_t>(at - t);
}

// The loop stops at the terminator before comparing it, so looking for character 0 gives -1.
int32_t index_of_char(uint64_t text, char c, int32_t start) {
  const char* t = guest_ptr<char>(text);
  for (int32_t i = clamp_index(start, text_length(text)); t[i] != 0; ++i)
    if (t[i] == c) return i;
  return -1;
}

// Differs from break_lines: tabs and widths play no part, and "a\nb\n" counts 3 here but 2 there
// if both lines fit.
int32_t line_count(uint64_t text, int32_t start) {
  const char* t = guest_ptr<char>(text);
  int32_t n = 1;
  for (int32_t i = clamp_index(start, text_length(text)); t[i] != 0; ++i)
    if (t[i] == '\n') ++n;
  return n;
}

// The end is exclusive, and an end before the start gives an empty copy. For 5 bytes, start 2 and
// end 9 copy 3 bytes; start 4 and end 1 copy none.
uint64_t sub_text(GuestFrame& frame, GuestContext* ctx, uint64_t text, int32_t start, int32_t end) {
  const int32_t len = text_length(text);
  const int32_t s = clamp_index(start, len), e = std::max(s, clamp_index(end, len));
  return temp_copy(frame, ctx, text + static_cast<uint64_t>(s), e - s);
}

}  // namespace

// Only the first argument changes, from the game object to its app; the result is whatever
// App_stringWidth leaves in the context.
GUEST_NAMED(GameClass_GetStringWidth, "GameClass::GetStringWidth(char const*)") {
  const uint64_t gc = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1);
  guest_set_pointer(ctx, 0, game(gc)->app);
  guest_set_pointer(ctx, 1, text);
  App_stringWidth(ctx);  // a tail call
}

// The separator is not used.
GUEST_NAMED(GameClass_GetTokenCount, "GameClass::GetTokenCount(char const*, char const*)") {
  const uint64_t gc = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kPlace, 16);
  // The sink does nothing, since only the count is wanted. SplitString sizes its array with this
  // count, so both must keep breaking through break_at_limit.
  const int32_t n = break_at_limit(frame, ctx, gc, text, [](uint64_t, int32_t) {});
  guest_return_int(ctx, n);
}

// The lines as frame-temporary copies in an array of the current memory
// list; a line of any length is copied whole.
GUEST_NAMED(GameClass_SplitString, "GameClass::SplitString(char const*, char const*, int&)") {
  const uint64_t gc = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1), sep = guest_pointer(ctx, 2);
  const uint64_t count_out = guest_pointer(ctx, 3);
  GuestFrame frame(ctx, kPlace, 16);
  // The text is broken twice: once to learn the count for the array, then again to fill it.
  const int32_t count = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetTokenCount, {gc, text, sep}));
  guest_write<int32_t>(count_out, count);
  const uint64_t lines = call_args(frame, ctx, MALLOC_, {word(arm::mul(count, 8))});
  int32_t i = 0;
  break_at_limit(frame, ctx, gc, text, [&](uint64_t p, int32_t n) {
    const uint64_t copy = temp_copy(frame, ctx, p, n);
    // Copies are stored only if the array was allocated, and never beyond the count it was sized
    // for.
    if (lines != 0 && i < count) guest_write<uint64_t>(lines + 8ull * static_cast<uint64_t>(i), copy);
    ++i;
  });
  guest_return_pointer(ctx, lines);
}

GUEST_NAMED(GameClass_SplitStringJoin, "GameClass::SplitStringJoin(char const*, char const*)") {
  const uint64_t gc = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1), sep = guest_pointer(ctx, 2);
  GuestFrame frame(ctx, kPlace, 16 + 16);
  const uint64_t count_at = frame.local(0);
  const uint64_t lines = call_args(frame, ctx, GameClass_SplitString, {gc, text, sep, count_at});
  // Starting from an empty temporary means a text without lines still returns a string. The tabs
  // and newlines that ended lines are in none of the pieces, so they do not come back.
  uint64_t out = call_args(frame, ctx, STRDUP_TMP_, {guest_addr(kEmpty)});
  const int32_t count = guest_read<int32_t>(count_at);
  for (int32_t i = 0; i < count; ++i)
    out = join(frame, ctx, gc, out, guest_read<uint64_t>(lines + 8ull * static_cast<uint64_t>(i)));
  guest_return_pointer(ctx, out);
}

GUEST_NAMED(GameClass_CalcStrLineCount, "GameClass::CalcStrLineCount(KelFont&, char const*, int)") {
  const uint64_t font = guest_pointer(ctx, 1), text = guest_pointer(ctx, 2);
  const int32_t width = guest_int(ctx, 3);
  // The additional 16 bytes hold the three ints string_size writes; frames without locals ask for
  // 16 alone.
  GuestFrame frame(ctx, kPlace, 16 + 16);
  string_size(frame, ctx, font, text, width, frame.local(0), 0);
  guest_return_int(ctx, guest_read<int32_t>(frame.local(8)));
}

// x1 g, x2 text, w3 x, w4 y, w5 align, w6 width (below 1: no limit). Each
// line with GameClass::DrawString, which draws on the game's graphics.
GUEST_NAMED(GameClass_DrawStringMultiLine,
            "GameClass::DrawStringMultiLine(KelGraphics3D*, char const*, int, int, int, int)") {
  const uint64_t gc = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1), text = guest_pointer(ctx, 2);
  const int32_t x = guest_int(ctx, 3), align = guest_int(ctx, 5), width = guest_int(ctx, 6);
  int32_t y = guest_int(ctx, 4);
  const uint64_t font = guest_ptr<KelGraphics3D>(g)->font;
  if (font == 0) return;
  GuestFrame frame(ctx, kPlace, 16 + 16);
  const uint64_t scratch = frame.local(0);
  // With no line array this pass only measures, giving the count that sizes the array below.
  string_size(frame, ctx, font, text, width, scratch, 0);
  const int32_t count = guest_read<int32_t>(scratch + 8);
  if (count < 1) return;
  const uint64_t lines = call_args(frame, ctx, MALLOC_, {word(arm::mul(count, 8))});
  // The second pass fills the array with line pointers and writes the height again, because
  // string_size clears the scratch each time.
  string_size(frame, ctx, font, text, width, scratch, lines);
  const int32_t h = guest_read<int32_t>(scratch + 4);
  // Vertical alignment moves the top line once for the whole block, and 0x10 wins if both bits are
  // set. With y 100 and a height of 45, 0x10 gives 78 and 0x20 gives 55.
  if ((align & 0x10) != 0)
    y = arm::sub(y, h >> 1);
  else if ((align & 0x20) != 0)
    y = arm::sub(y, h);
  // Line spacing comes from the font size, not from the measured height: size 20 puts the lines at
  // y, y + 22 and y + 44.
  const int32_t step = arm::add(arm::f2i(guest_ptr<KelFont>(font)->current_size), 2);
  // The vertical bits are already spent on y, so each line gets only the low three alignment bits,
  // with 8 always set: 0x12 is passed as 10.
  for (int32_t i = 0; i < count; ++i)
    call_args(frame, ctx, GameClass_DrawString,
              {gc, g, guest_read<uint64_t>(lines + 8ull * static_cast<uint64_t>(i)), word(x),
               word(arm::add(y, arm::mul(i, step))), word((align & 7) | 8)});
}

// Puts the game's graphics in as the second argument, which moves the text and the numbers up one
// place.
GUEST_NAMED(GameClass_DrawStringMultiLine_graphics, "GameClass::DrawStringMultiLine(char const*, int, int, int, int)") {
  const uint64_t gc = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, GameClass_DrawStringMultiLine,
            {gc, graphics_of(gc), guest_pointer(ctx, 1), guest_uint(ctx, 2), guest_uint(ctx, 3), guest_uint(ctx, 4),
             guest_uint(ctx, 5)});
}

GUEST_NAMED(GameClass_SetColor_int, "GameClass::SetColor(int)") {
  GameClass_setColor(ctx);  // a tail call
}

// The first byte of every occurrence of the marker removed; an empty marker
// leaves the text as it is.
GUEST_NAMED(GameClass_MesCut, "GameClass::MesCut(char const*, char const*)") {
  const uint64_t gc = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1), marker = guest_pointer(ctx, 2);
  GuestFrame frame(ctx, kPlace, 16);
  uint64_t out = call_args(frame, ctx, STRDUP_TMP_, {guest_addr(kEmpty)}), rest = text;
  // An empty marker would match at 0 every time, and the loop would walk rest past the terminator.
  if (byte_at(marker) != 0) {
    for (int32_t k; (k = index_of(rest, marker, 0)) >= 0;) {
      out = join(frame, ctx, gc, out, temp_copy(frame, ctx, rest, k));
      // Only one byte is skipped, so the marker's remaining bytes stay and can take part in the
      // next match. Cutting "##" from "a###b" matches twice and leaves "a#b".
      rest += static_cast<uint64_t>(k) + 1;
    }
  }
  guest_return_pointer(ctx, join(frame, ctx, gc, out, rest));
}

GUEST_NAMED(GameClass_StrReplace, "GameClass::StrReplace(char*, char, char)") {
  const uint64_t text = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, replace, {text, guest_uint(ctx, 2), guest_uint(ctx, 3)});
  // Hands back the caller's own pointer; the result of replace is dropped.
  guest_return_pointer(ctx, text);
}

// The find and slice utilities clamp their start and end to the text.
GUEST_NAMED(GameClass_StrIndexOf, "GameClass::StrIndexOf(char const*, char const*)") {
  guest_return_int(ctx, index_of(guest_pointer(ctx, 1), guest_pointer(ctx, 2), 0));
}
GUEST_NAMED(GameClass_StrIndexOf_from, "GameClass::StrIndexOf(char const*, char const*, int)") {
  guest_return_int(ctx, index_of(guest_pointer(ctx, 1), guest_pointer(ctx, 2), guest_int(ctx, 3)));
}
GUEST_NAMED(GameClass_StrIndexOfChar, "GameClass::StrIndexOfChar(char const*, char)") {
  guest_return_int(ctx, index_of_char(guest_pointer(ctx, 1), static_cast<char>(guest_uint(ctx, 2)), 0));
}
GUEST_NAMED(GameClass_StrIndexOfChar_from, "GameClass::StrIndexOfChar(char const*, char, int)") {
  guest_return_int(ctx, index_of_char(guest_pointer(ctx, 1), static_cast<char>(guest_uint(ctx, 2)), guest_int(ctx, 3)));
}
GUEST_NAMED(GameClass_StrSub, "GameClass::StrSub(char const*, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t text = guest_pointer(ctx, 1);
  const int32_t start = guest_int(ctx, 2), end = guest_int(ctx, 3);
  guest_return_pointer(ctx, sub_text(frame, ctx, text, start, end));
}
GUEST_NAMED(GameClass_StrSub_rest, "GameClass::StrSub(char const*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t text = guest_pointer(ctx, 1);
  const int32_t start = guest_int(ctx, 2);
  guest_return_pointer(ctx, sub_text(frame, ctx, text, start, text_length(text)));
}

// A Shift_JIS lead byte followed by a trail byte.
GUEST_NAMED(GameClass_IsDoubleByteChar, "GameClass::IsDoubleByteChar(char const*, int)") {
  const uint64_t text = guest_pointer(ctx, 1);
  if (text == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  // The index is sign-extended and, unlike in the find and slice utilities, not clamped, so the
  // caller must keep it inside the text.
  const uint64_t at = text + static_cast<uint64_t>(static_cast<int64_t>(guest_int(ctx, 2)));
  const uint8_t lead = byte_at(at);
  const bool is_lead = (lead >= 0x81 && lead <= 0x9f) || (lead >= 0xe0 && lead <= 0xea);
  // The second byte is read only after a lead byte. A lead byte just before the terminator gives
  // false, since 0 is below 0x40, while 0x82 0xa0 gives true.
  guest_return_bool(ctx, is_lead && byte_at(at + 1) >= 0x40);
}

// The first of the characters found at or after start, tried in their
// order; the text's length when none is.
GUEST_NAMED(GameClass_StrFindOneOf, "GameClass::StrFindOneOf(char const*, int, char const*)") {
  const uint64_t text = guest_pointer(ctx, 1), chars = guest_pointer(ctx, 3);
  const int32_t start = guest_int(ctx, 2);
  // The order of chars decides, not the position in the text: in "a,b;c" from 0, the set ";,"
  // gives 3 although the comma stands at 1.
  for (uint64_t c = chars; byte_at(c) != 0; ++c) {
    const int32_t i = index_of_char(text, static_cast<char>(byte_at(c)), start);
    if (i >= 0) {
      guest_return_int(ctx, i);
      return;
    }
  }
  // The length, unlike -1, can serve directly as the end of a slice. An empty set of characters
  // also ends here.
  guest_return_int(ctx, text_length(text));
}

// One line more than the line breaks from start (a break at the end leaves
// an empty last line).
GUEST_NAMED(GameClass_StrGetLineCount, "GameClass::StrGetLineCount(char const*)") {
  guest_return_int(ctx, line_count(guest_pointer(ctx, 1), 0));
}
GUEST_NAMED(GameClass_StrGetLineCount_from, "GameClass::StrGetLineCount(char const*, int)") {
  guest_return_int(ctx, line_count(guest_pointer(ctx, 1), guest_int(ctx, 2)));
}

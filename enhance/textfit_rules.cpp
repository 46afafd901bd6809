/*
 * Reflows UTF-8 message text by code points and keeps no state between calls. Joining rewrites one
 * string, while the line-start, padding and page-start steps work on arrays of lines. The
 * paragraph marks taken from a text are used up in order by the page-start step, one for each run
 * of blank lines between two pieces of text. Both sides pass over blank lines at the start and at
 * the end, and must go on counting alike, or a mark would land on the wrong paragraph. Line
 * lengths are counted in characters, but the speaker limit of 24 is in bytes.
 */
#include "enhance/textfit_rules.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {
bool one_of(uint32_t c, std::initializer_list<uint32_t> set) {
  return std::find(set.begin(), set.end(), c) != set.end();
}

// The code points of a text, each with its byte offset.
struct Chars {
  std::vector<uint32_t> code;
  std::vector<size_t> at;  // one more than code: the end
};
// Null gives no code points and a single offset of 0. For "a、b" the offsets are 0, 1, 4 and 5, so
// at[size - k] is the byte where the last k characters begin.
Chars chars_of(const char* s) {
  Chars c;
  size_t i = 0;
  int n = 0;
  while (s != nullptr) {
    const uint32_t cp = textfit_utf8_decode(s + i, &n);
    if (n == 0) break;
    c.code.push_back(cp);
    c.at.push_back(i);
    i += static_cast<size_t>(n);
  }
  c.at.push_back(i);
  return c;
}

uint32_t first_char(const std::string& s) {
  int n = 0;
  return textfit_utf8_decode(s.c_str(), &n);
}
uint32_t last_char(const std::string& s) {
  const Chars c = chars_of(s.c_str());
  return c.code.empty() ? 0 : c.code.back();
}

// Taken as a speaker's name. The limits are bytes: seven 3-byte characters and a full-width colon
// just reach 24, and a lone ASCII colon is too short.
bool ends_with_colon(const std::string& s) {
  return s.size() >= 2 && s.size() <= 24 && (s.back() == ':' || last_char(s) == 0xff1a);
}
bool is_quote_opener(uint32_t c) { return one_of(c, {0x300c, 0x300e, 0x2018, 0x201c, 0x00ab, '"', 0xff08}); }
bool blank_line(const char* s) { return s == nullptr || textfit_is_blank(s, s + std::strlen(s)); }
}  // namespace

uint32_t textfit_utf8_decode(const char* p, int* length) {
  const auto* u = reinterpret_cast<const uint8_t*>(p);
  int n = 0;
  uint32_t cp = 0;
  if (u[0] == 0) {
    *length = 0;
    return 0;
  }
  if (u[0] < 0x80) {
    *length = 1;
    return u[0];
  }
  if ((u[0] & 0xe0) == 0xc0) {
    n = 2;
    cp = u[0] & 0x1f;
  } else if ((u[0] & 0xf0) == 0xe0) {
    n = 3;
    cp = u[0] & 0x0f;
  } else if ((u[0] & 0xf8) == 0xf0) {
    n = 4;
    cp = u[0] & 0x07;
  } else {
    *length = 1;
    return u[0];
  }
  // Each byte is checked before the next is read, so a sequence cut by the terminator never reads
  // past it: e3 81 00 gives U+FFFD with length 2, and the caller goes on at the terminator.
  for (int i = 1; i < n; ++i) {
    if ((u[i] & 0xc0) != 0x80) {  // the terminator or another lead byte
      *length = i;
      return 0xfffd;
    }
    cp = cp << 6 | (u[i] & 0x3f);
  }
  *length = n;
  return cp;
}

bool textfit_no_line_start(uint32_t c) {
  return one_of(c, {'!',    ',',    '.',    '?',    0x2019, 0x201d, 0x2025, 0x2026, 0x3001, 0x3002, 0x3005, 0x3009,
                    0x300b, 0x300d, 0x300f, 0x3011, 0x301c, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083,
                    0x3085, 0x3087, 0x308e, 0x30a1, 0x30a3, 0x30a5, 0x30a7, 0x30a9, 0x30c3, 0x30e3, 0x30e5, 0x30e7,
                    0x30ee, 0x30f5, 0x30f6, 0x30fc, 0xff01, 0xff09, 0xff0c, 0xff0e, 0xff1a, 0xff1b, 0xff1f, 0xff5e});
}

bool textfit_no_line_end(uint32_t c) {
  return one_of(c, {0x2018, 0x201c, 0x3008, 0x300a, 0x3010, 0xff08, 0x300c, 0x300e});
}

// Decides whether joined lines get a space between them. Characters outside these ranges, Hangul
// syllables for one, count as words that need the space.
bool textfit_is_cjk(uint32_t c) {
  return (c >= 0x3000 && c <= 0x30ff) || (c >= 0x3400 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) ||
         (c >= 0xff00 && c <= 0xffef);
}

// An empty range is blank, and a terminator before `to` ends the check early.
bool textfit_is_blank(const char* from, const char* to) {
  while (from < to && *from != '\0') {
    int n = 0;
    const uint32_t c = textfit_utf8_decode(from, &n);
    if (c != ' ' && c != '\r' && c != '\n' && c != 0x3000) return false;
    from += n;
  }
  return true;
}

bool textfit_join_lines(const char* text, char* buffer, size_t size) {
  if (text == nullptr || buffer == nullptr || size <= 1) return false;
  const size_t length = std::strlen(text);
  // Room for the input is enough for the result: a line feed turns into one line feed, one space
  // or nothing, and the rest is only trimmed.
  if (size < length + 1 || std::strchr(text, '\n') == nullptr) return false;
  std::vector<std::string> lines;
  for (const char* p = text;;) {
    const char* e = std::strchr(p, '\n');
    std::string line(p, e != nullptr ? static_cast<size_t>(e - p) : std::strlen(p));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
    if (e == nullptr) break;
    p = e + 1;
  }
  std::string out = lines[0];
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& before = lines[i - 1];
    const std::string& after = lines[i];
    // Breaks next to an empty line, around a speaker line or before an opening quote carry meaning
    // and are kept.
    const bool keep = before.empty() || after.empty() || ends_with_colon(before) || ends_with_colon(after) ||
                      is_quote_opener(first_char(after));
    if (keep) {
      out += '\n';
      out += after;
      continue;
    }
    size_t k = 0;
    for (;;) {
      int n = 0;
      const uint32_t c = textfit_utf8_decode(after.c_str() + k, &n);
      if (n == 0 || (c != ' ' && c != 0x3000)) break;
      k += static_cast<size_t>(n);
    }
    const std::string rest = after.substr(k);
    const uint32_t last = last_char(out);
    // "Hello" and "world" get a space, while "well-" and "known" join directly, as does text with
    // a CJK character on either side of the break.
    const bool space = !(last == '-' || textfit_is_cjk(last) || textfit_is_cjk(first_char(rest)));
    if (space) out += ' ';
    out += rest;
  }
  std::memcpy(buffer, out.c_str(), out.size() + 1);
  // False when every break was kept and nothing was trimmed, although the buffer has been filled.
  // The comparison comes after the copy, so text and buffer must be separate memory.
  return out != text;
}

int textfit_fix_line_starts(char** lines, int32_t count, TextfitResize resize, void* context) {
  if (lines == nullptr || count < 2 || resize == nullptr) return 0;
  // Taken once before anything moves, so the moves themselves cannot raise the limit.
  size_t longest = 0;
  for (int32_t i = 0; i < count; ++i) longest = std::max(longest, chars_of(lines[i]).code.size());
  int moves = 0;
  // Puts `head` before line i; false when the line cannot grow.
  auto prepend = [&](int32_t i, const std::string& head) {
    // Copied before resize runs, since the old line's memory may be gone afterwards.
    const std::string now = lines[i] != nullptr ? lines[i] : "";
    const std::string joined = head + now;
    char* grown = resize(context, lines[i], static_cast<int32_t>(joined.size() + 1));
    if (grown == nullptr) return false;
    std::memcpy(grown, joined.c_str(), joined.size() + 1);
    lines[i] = grown;
    return true;
  };
  for (int32_t i = 1; i < count; ++i) {
    if (lines[i - 1] == nullptr || lines[i] == nullptr) continue;
    const Chars before = chars_of(lines[i - 1]);
    const size_t nb = before.code.size();
    if (nb > 1) {
      const Chars cur = chars_of(lines[i]);
      const uint32_t last = before.code.back();
      const bool starts_bad = !cur.code.empty() && textfit_no_line_start(cur.code.front());
      if ((starts_bad && textfit_is_cjk(last)) || textfit_no_line_end(last)) {
        // Takes up to three characters so that the new start is a legal one, and leaves at least
        // one behind. With "あい。" before "」う", k goes to 2 and the lines become "あ" and "い。」う".
        size_t k = 1;
        while (k < 3 && k + 1 < nb && textfit_no_line_start(before.code[nb - k])) ++k;
        // The last line cannot pass its surplus on, so it must have room; other lines hand theirs
        // down in the loop below.
        const bool fits = i != count - 1 || cur.code.size() + k <= longest;
        const size_t cut = before.at[nb - k];
        if (fits && prepend(i, std::string(lines[i - 1] + cut))) {
          // Cut only after the next line has taken the characters, so a refused resize loses no
          // text.
          lines[i - 1][cut] = '\0';
          ++moves;
        }
      }
    }
    if (i + 1 >= count) continue;
    for (;;) {
      const Chars cur = chars_of(lines[i]);
      if (cur.code.size() <= longest || lines[i + 1] == nullptr) break;
      // One character at a time from the end, each put before the one moved earlier, which keeps
      // their order.
      const size_t cut = cur.at[cur.code.size() - 1];
      if (!prepend(i + 1, std::string(lines[i] + cut))) break;
      lines[i][cut] = '\0';
      ++moves;
    }
  }
  return moves;
}

int32_t textfit_page_padding(const char* const* lines, int32_t count, int32_t page, int32_t* pads) {
  // Counts output lines, padding included. With pages of 3, a speaker at s = 1 gets 2 empty lines
  // and starts at 3.
  int32_t s = 0;
  for (int32_t i = 0; i < count; ++i) {
    const std::string line = lines[i] != nullptr ? lines[i] : "";
    const bool opener = i + 1 < count && lines[i + 1] != nullptr && is_quote_opener(first_char(lines[i + 1]));
    const bool speaker = ends_with_colon(line) || (!line.empty() && line.size() <= 24 && opener);
    int32_t pad = 0;
    if (speaker && i != 0 && page > 0 && s % page != 0) pad = page - s % page;
    if (pads != nullptr) pads[i] = pad;
    s += pad + 1;
  }
  return s;
}

int32_t textfit_paragraph_marks(const char* text, int32_t page, uint8_t* marks, int32_t max) {
  if (text == nullptr || page < 1 || marks == nullptr) return 0;
  int32_t n = 0, p = 0;
  bool seen_text = false, open = false;
  for (const char* line = text;;) {
    const char* e = std::strchr(line, '\n');
    const char* end = e != nullptr ? e : line + std::strlen(line);
    if (textfit_is_blank(line, end)) {
      if (seen_text) open = true;
    } else {
      // However many blank lines lie between, they make one break. With pages of 3, "a", "b", a
      // blank line and "c" put c at p = 0, so its mark is 1.
      if (open && n < max) marks[n++] = p == 0 ? 1 : 0;
      open = false;
      seen_text = true;
    }
    p = (p + 1) % page;
    if (e == nullptr) break;
    line = e + 1;
  }
  return n;
}

int32_t textfit_page_starts(const char* const* lines, int32_t count, int32_t page, const uint8_t* marks,
                            int32_t mark_count, int32_t* out, int32_t max) {
  if (count < 1 || out == nullptr) return 0;
  int32_t n = 0;
  auto put = [&](int32_t v) {
    if (n < max) out[n++] = v;
  };
  int32_t i = 0;
  while (i < count && blank_line(lines[i])) put(i++);
  int32_t k = 0;
  while (i < count) {
    if (!blank_line(lines[i])) {
      put(i++);
      continue;
    }
    int32_t j = i;
    while (j < count && blank_line(lines[j])) ++j;
    if (j < count) {
      // A marked break loses its blank lines and is filled up with -1 to the next page start: with
      // pages of 3 and two lines out, one -1 is added. The test against max is what ends the
      // filling once `out` is full, as n stops growing there.
      if (k < mark_count && marks != nullptr && marks[k] != 0) {
        while (page > 0 && n % page != 0 && n < max) put(-1);
      } else {
        for (int32_t b = i; b < j; ++b) put(b);
      }
      // Advances for unmarked breaks too; breaks beyond mark_count keep their blank lines.
      ++k;
    } else {
      for (int32_t b = i; b < j; ++b) put(b);
    }
    i = j;
  }
  return n;
}

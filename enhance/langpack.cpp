// The language pack's parser, its two open-addressing tables and the
// message-block translator.
//
// Bad input: the pack's text buffer is sized from the pack itself (an
// unescaped text is never longer than its line), so any pack in the format
// fits; a text longer than kLangPackMaxText skips its line. A message block
// is read only within its limit, with lengths and offsets in 64 bits; a
// string that would run past the limit abandons the block. A translated
// block that would exceed 2 GiB is not built.
#include "enhance/langpack.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/checksum.h"
#include "runtime/log.h"

namespace {

constexpr int32_t kEmpty = -1;
// A text-table slot of an English text with several translations holds
// -index - 3 of its first entry.
constexpr int32_t kAmbiguousBase = -3;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1..8 hexadecimal digits at *p.
bool read_hex(const char*& p, const char* end, uint32_t* out) {
  uint32_t v = 0;
  int digits = 0;
  for (; p < end && digits < 9 && hex_value(*p) >= 0; ++p, ++digits) v = v << 4 | static_cast<uint32_t>(hex_value(*p));
  *out = v;
  return digits >= 1 && digits <= 8;
}

// Decimal digits at *p that fit an int32.
bool read_decimal(const char*& p, const char* end, int32_t* out) {
  int64_t v = 0;
  const char* start = p;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > INT32_MAX) return false;
  }
  *out = static_cast<int32_t>(v);
  return p != start;
}

// One blank at *p, stepped over.
bool read_blank(const char*& p, const char* end) {
  if (p == end || !is_blank(*p)) return false;
  ++p;
  return true;
}

// The text [p, end) unescaped into `out` with its NUL; its length, or -1
// when longer than kLangPackMaxText.
int64_t unescape(const char* p, const char* end, char* out) {
  int64_t n = 0;
  for (; p < end; ++p) {
    char c = *p;
    if (c == '\\' && p + 1 < end) {
      c = *++p;
      if (c == 'n')
        c = '\n';
      else if (c == 't')
        c = '\t';
      else if (c == 'r')
        c = '\r';
    }
    if (n == kLangPackMaxText) return -1;
    out[n++] = c;
  }
  out[n] = '\0';
  return n;
}

// An entry line [p, end) into *e, its text written at `out`; false for a
// comment, a skipped line or one that does not parse.
bool parse_line(const char* p, const char* end, char* out, LangPackEntry* e) {
  if (p == end || *p == '#') return false;
  const bool keyed = *p == '=';
  if (keyed) ++p;
  if (p == end || is_blank(*p) || *p == '-') return false;
  uint32_t crc = 0;
  int32_t entry = 0, slot = 0;
  if (!read_hex(p, end, &crc) || !read_blank(p, end) || !read_decimal(p, end, &entry) || !read_blank(p, end) ||
      !read_decimal(p, end, &slot))
    return false;
  if (p != end && !read_blank(p, end)) return false;
  const int64_t length = unescape(p, end, out);
  if (length < 0) return false;
  *e = LangPackEntry{};
  e->crc = crc;
  e->entry = entry;
  e->slot = slot;
  e->text = out;
  e->keyed = keyed ? 1 : 0;
  e->length = static_cast<uint16_t>(length);
  return true;
}

uint32_t key_hash(uint32_t crc, int32_t entry, int32_t slot) {
  return static_cast<uint32_t>(slot) * 0x85ebca6bu ^ crc ^ static_cast<uint32_t>(entry) * 0x9e3779b1u;
}

bool same_text(const LangPackEntry& a, const LangPackEntry& b) {
  return a.length == b.length && std::memcmp(a.text, b.text, a.length) == 0;
}

uint32_t big16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
void put_big16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// Walks every string of the block in the game's order (entries, groups,
// slots), calling visit(group, entry, slot, offset of its length field,
// length); false when a string runs past the limit. *end is the offset
// after the last string.
template <typename Visit>
bool walk_block(const uint8_t* b, uint64_t limit, int slots, int groups, uint64_t* end, Visit visit) {
  const uint32_t count = big16(b);
  uint64_t p = 2;
  for (uint32_t e = 0; e < count; ++e)
    for (int g = 0; g < groups; ++g)
      for (int s = 0; s < slots; ++s) {
        if (limit - p < 2) return false;
        const uint64_t length = big16(b + p);
        if (length + 1 > limit - p - 2) return false;  // its bytes and the NUL
        visit(g, static_cast<int32_t>(e), s, p, length);
        p += 3 + length;
      }
  *end = p;
  return true;
}

}  // namespace

bool LangPack::parse(const char* text, size_t size) {
  *this = LangPack{};
  size = strnlen(text, size);
  size_t lines = 1;
  for (size_t i = 0; i < size; ++i) lines += text[i] == '\n';
  try {
    entries_.resize(lines + 1);
    texts_.resize(size + 1);
  } catch (const std::bad_alloc&) {
    *this = LangPack{};
    return false;
  }
  char* out = texts_.data();
  const char* end = text + size;
  for (const char* line = text; line <= end;) {
    const char* stop = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
    if (stop == nullptr) stop = end;
    LangPackEntry& e = entries_[count_];
    if (parse_line(line, stop, out, &e)) {
      out += e.length + 1;
      ++count_;
    }
    line = stop + 1;
  }

  size_t width = 1;
  while (width < 2 * count_ + 2) width <<= 1;
  try {
    by_key_.assign(width, kEmpty);
    by_text_.assign(width, kEmpty);
  } catch (const std::bad_alloc&) {
    *this = LangPack{};
    return false;
  }
  const uint32_t mask = static_cast<uint32_t>(width - 1);
  for (size_t i = 0; i < count_; ++i) {
    const LangPackEntry& e = entries_[i];
    const int32_t index = static_cast<int32_t>(i);
    uint32_t k = key_hash(e.crc, e.entry, e.slot) & mask;
    while (by_key_[k] != kEmpty) k = (k + 1) & mask;
    by_key_[k] = index;
    if (e.keyed) continue;
    for (uint32_t t = e.crc & mask;; t = (t + 1) & mask) {
      const int32_t v = by_text_[t];
      if (v == kEmpty) {
        by_text_[t] = index;
        break;
      }
      const int32_t first = v >= 0 ? v : kAmbiguousBase - v;
      if (entries_[first].crc != e.crc) continue;
      if (v >= 0 && !same_text(entries_[first], e)) {
        by_text_[t] = kAmbiguousBase - first;
        ++ambiguous_;
      }
      break;
    }
  }
  return true;
}

const LangPackEntry* LangPack::find(uint32_t crc, int32_t entry, int32_t slot, bool* by_text) const {
  *by_text = false;
  if (count_ == 0) return nullptr;
  const uint32_t mask = static_cast<uint32_t>(by_key_.size() - 1);
  for (uint32_t k = key_hash(crc, entry, slot) & mask; by_key_[k] != kEmpty; k = (k + 1) & mask) {
    const LangPackEntry& e = entries_[static_cast<size_t>(by_key_[k])];
    if (e.crc == crc && e.entry == entry && e.slot == slot) return &e;
  }
  for (uint32_t t = crc & mask; by_text_[t] != kEmpty; t = (t + 1) & mask) {
    const int32_t v = by_text_[t];
    const int32_t first = v >= 0 ? v : kAmbiguousBase - v;
    if (entries_[static_cast<size_t>(first)].crc != crc) continue;
    if (v < 0) return nullptr;
    *by_text = true;
    return &entries_[static_cast<size_t>(v)];
  }
  return nullptr;
}

char* LangPack::translate(const char* block, uint64_t limit, int slots, int groups, int encoding, int* out_size) const {
  *out_size = 0;
  if (block == nullptr || limit <= 1 || groups < 1 || groups > 16 || slots < 1 || slots > 8 || encoding != 1)
    return nullptr;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(block);
  const auto lookup = [&](uint64_t at, uint64_t length, int32_t e, int32_t s, bool* by_text) {
    const uint32_t crc = length != 0 ? crc32_update(0, b + at + 2, length) : 0;
    return find(crc, e, s, by_text);
  };

  // Measure.
  int found = 0, found_by_text = 0;
  uint64_t extra = 0, end = 0;
  const bool whole =
      walk_block(b, limit, slots, groups, &end, [&](int g, int32_t e, int32_t s, uint64_t at, uint64_t n) {
        if (g != 1) return;
        bool by_text = false;
        const LangPackEntry* t = lookup(at, n, e, s, &by_text);
        if (t == nullptr) return;
        ++found;
        found_by_text += by_text;
        if (t->length > n) extra += t->length - n;
      });
  if (!whole || found == 0) return nullptr;
  const uint64_t capacity = end + extra + 16;
  if (capacity > INT_MAX) return nullptr;
  uint8_t* out = static_cast<uint8_t*>(std::malloc(capacity));
  if (out == nullptr) return nullptr;

  // Build.
  std::memcpy(out, b, 2);
  uint64_t q = 2;
  walk_block(b, limit, slots, groups, &end, [&](int g, int32_t e, int32_t s, uint64_t at, uint64_t n) {
    bool by_text = false;
    const LangPackEntry* t = g == 1 ? lookup(at, n, e, s, &by_text) : nullptr;
    if (t == nullptr) {
      std::memcpy(out + q, b + at, 3 + n);
      q += 3 + n;
      return;
    }
    put_big16(out + q, t->length);
    std::memcpy(out + q + 2, t->text, t->length);
    out[q + 2 + t->length] = 0;
    q += 3 + uint64_t{t->length};
  });
  log_printf("langpack: table of %d entries (%d x %d): %d strings in Spanish (%d by text alone)\n",
             static_cast<int>(big16(b)), groups, slots, found, found_by_text);
  *out_size = static_cast<int>(q);
  return reinterpret_cast<char*>(out);
}

// The Spanish language pack: while it is on, the game runs in English and
// every English message block it loads is handed over as a translated copy.
// Main thread.
//
// The pack is UTF-8 text, one entry a line (LF):
//   [=]<CRC-32 of the English text, 1..8 hex digits> <entry> <slot>[ <text>]
// "#" lines are comments; an empty line, or one whose first character
// (after the "=") is a blank or "-", is skipped, and so is a line whose
// fields do not parse or whose text is longer than kLangPackMaxText. "=" ties
// the entry to its entry and slot: it is never matched by its text alone. In
// the text, a backslash before n, t or r stands for LF, TAB or CR, before
// any other character for that character, and at the line's end for itself.
//
// Message blocks: a big-endian u16 entry count, then per entry `groups`
// groups of `slots` strings, each a big-endian u16 length L, L bytes and a
// NUL. Group 1 holds the English texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct LangPackEntry {
  uint32_t crc;  // CRC-32 of the English text
  int32_t entry;
  int32_t slot;
  uint8_t pad12[4];
  const char* text;  // the translation, unescaped, NUL-terminated
  uint8_t keyed;     // an "=" entry: matched by its full key only
  uint8_t pad25;
  uint16_t length;  // of the text
  uint8_t pad28[4];
};
static_assert(sizeof(LangPackEntry) == 32);
static_assert(offsetof(LangPackEntry, text) == 16);
static_assert(offsetof(LangPackEntry, keyed) == 24);
static_assert(offsetof(LangPackEntry, length) == 26);

constexpr uint32_t kLangPackMaxText = 65520;

// A parsed pack and its two lookup tables.
class LangPack {
 public:
  LangPack() = default;
  // The entries point into the pack's own text buffer: moved, never copied.
  LangPack(const LangPack&) = delete;
  LangPack& operator=(const LangPack&) = delete;
  LangPack(LangPack&&) = default;
  LangPack& operator=(LangPack&&) = default;

  // Parses `size` bytes of pack text (a NUL ends it early). False when an
  // allocation failed: the pack then holds no entries.
  bool parse(const char* text, size_t size);

  size_t size() const { return count_; }
  const LangPackEntry& entry(size_t i) const { return entries_[i]; }
  // English texts with more than one translation.
  int ambiguous() const { return ambiguous_; }

  // The translation of the English text with CRC `crc` at (entry, slot):
  // the entry of that full key, else the one entry of that text when its
  // translation is unique; null for none. *by_text tells which.
  const LangPackEntry* find(uint32_t crc, int32_t entry, int32_t slot, bool* by_text) const;

  // A translated copy of the message block at `block`, of which at most
  // `limit` bytes are read (malloc'd, for free; its size in *out_size), or
  // null: no string translated, a string running past the limit, groups not
  // 1..16, slots not 1..8, an encoding other than 1, or no memory.
  char* translate(const char* block, uint64_t limit, int slots, int groups, int encoding, int* out_size) const;

 private:
  std::vector<LangPackEntry> entries_;
  std::vector<char> texts_;
  std::vector<int32_t> by_key_;
  std::vector<int32_t> by_text_;
  size_t count_ = 0;
  int ambiguous_ = 0;
};

// Once at start-up: on when the player chose Spanish.
void langpack_set_active(bool on);
bool langpack_active();
// The embedded pack's translation of a message block, as LangPack::translate;
// the pack is parsed on the first call while it is on. Null while off.
char* langpack_translate_block(const char* block, uint64_t limit, int slots, int groups, int encoding, int* out_size);

// The embedded pack's text (the generated langpack_text.cpp).
extern const char kLangPackText[];
extern const size_t kLangPackTextSize;

// Tests: the pack parsed from `text` in place of the embedded one; off and
// unparsed again.
void langpack_parse_for_tests(const char* text, size_t size);
void langpack_reset_for_tests();

// Language packs for the pack's tests, benchmarks and fuzzer: entry lines
// keyed by the CRC-32 of their English text, and the strings of a message
// block (the blocks themselves are gamedata::message_section's).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/checksum.h"

namespace langpack {

inline uint32_t crc(const std::string& english) { return crc32_update(0, english.data(), english.size()); }

// "<crc> <entry> <slot>" of an English text.
inline std::string key(const std::string& english, int entry, int slot) {
  char head[40];
  std::snprintf(head, sizeof head, "%x %d %d", crc(english), entry, slot);
  return head;
}

// A translation as a pack line writes it: backslash, LF, TAB and CR escaped.
inline std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

class PackBuilder {
 public:
  // The translation of `english` at (entry, slot), also found by its text.
  PackBuilder& entry(const std::string& english, int entry, int slot, const std::string& translation) {
    return line(key(english, entry, slot) + " " + escape(translation));
  }
  // The same tied to (entry, slot): an "=" line.
  PackBuilder& keyed(const std::string& english, int entry, int slot, const std::string& translation) {
    return line("=" + key(english, entry, slot) + " " + escape(translation));
  }
  PackBuilder& line(const std::string& text) {
    lines_ += text + "\n";
    return *this;
  }
  // The header line, then the lines.
  std::string text() const { return "# trx-langpack 1 es: test pack\n" + lines_; }

 private:
  std::string lines_;
};

// The strings of a message block of `groups` x `slots` strings per entry,
// [entry][group * slots + slot]; empty when the block is cut short.
inline std::vector<std::vector<std::string>> block_strings(const char* block, size_t size, int groups, int slots) {
  const auto* b = reinterpret_cast<const uint8_t*>(block);
  std::vector<std::vector<std::string>> out;
  if (size < 2) return {};
  const size_t count = size_t{b[0]} << 8 | b[1];
  size_t p = 2;
  for (size_t e = 0; e < count; ++e) {
    std::vector<std::string>& entry = out.emplace_back();
    for (int k = 0; k < groups * slots; ++k) {
      if (size - p < 2) return {};
      const size_t n = size_t{b[p]} << 8 | b[p + 1];
      if (size - p - 2 < n + 1) return {};
      entry.emplace_back(block + p + 2, n);
      p += 3 + n;
    }
  }
  return out;
}

}  // namespace langpack

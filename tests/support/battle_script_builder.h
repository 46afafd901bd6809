// Builds the game's battle-script file: a header word, then per script kind
// a little-endian 32-bit offset of its section; a section is a table of
// big-endian 32-bit offsets (relative to the section) of its scripts; a
// script is four big-endian 16-bit entry words and its body. The places of
// the pieces are kept so that a test can break or cut one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace battle_script_test {

struct Script {
  std::array<int16_t, 4> entries{0, 0, 0, 0};
  std::vector<uint8_t> body;  // the bytes after the header; word 4 is its first two
};

struct File {
  std::string bytes;
  std::vector<size_t> section_word;            // where kind k's section offset lies
  std::vector<size_t> section;                 // where kind k's table starts
  std::vector<std::vector<size_t>> script_at;  // where script n of kind k starts
};

inline void put_be16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v >> 8);
  s[at + 1] = static_cast<char>(v);
}
inline void put_be32(std::string& s, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + static_cast<size_t>(k)] = static_cast<char>(v >> (24 - 8 * k));
}
inline void put_le32(std::string& s, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
}

// Kind k's scripts, numbered from 0.
inline File build(const std::vector<std::vector<Script>>& kinds) {
  File f;
  f.bytes.assign(4 + 4 * kinds.size(), '\0');
  for (size_t k = 0; k < kinds.size(); ++k) {
    f.section_word.push_back(4 + 4 * k);
    const size_t section = f.bytes.size();
    f.section.push_back(section);
    put_le32(f.bytes, 4 + 4 * k, static_cast<uint32_t>(section));
    f.bytes.append(4 * kinds[k].size(), '\0');
    f.script_at.emplace_back();
    for (size_t n = 0; n < kinds[k].size(); ++n) {
      const Script& s = kinds[k][n];
      const size_t at = f.bytes.size();
      f.script_at[k].push_back(at);
      put_be32(f.bytes, section + 4 * n, static_cast<uint32_t>(at - section));
      f.bytes.append(8, '\0');
      for (size_t i = 0; i < 4; ++i) put_be16(f.bytes, at + 2 * i, static_cast<uint16_t>(s.entries[i]));
      f.bytes.append(s.body.begin(), s.body.end());
    }
  }
  return f;
}

}  // namespace battle_script_test

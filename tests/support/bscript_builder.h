// Builds the game's battle script buffer: four bytes not read, a
// little-endian section word per kind at 4 + 4 x kind, per section a table of
// big-endian offsets of its scripts (relative to the section), and each
// script's 8-byte header of four big-endian s16 entry words (each relative to
// its own place, negative for none) before its body. The places of the
// pieces are kept so that a test can cut or overstate one.
//
// Instructions are emitted by their entry value: `Opcodes` gives each entry
// value used an opcode of its own (never the value itself, so that a test
// cannot pass by confusing the two) and writes the interpreter's table of
// 255 u16 entries at image offset 0x31812c (element opcode - 1).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/synthetic_image.h"

namespace bscript {

constexpr uint64_t kOpcodeTable = 0x31812c;

class Opcodes {
 public:
  // The opcode of entry value `entry`, given on first use from 3 upward in
  // steps of 7 (within 1-255, never the entry value itself).
  uint8_t op(uint16_t entry) {
    auto it = ops_.find(entry);
    if (it != ops_.end()) return it->second;
    next_ = static_cast<uint8_t>(next_ % 255 + 1);
    while (taken(next_) || next_ == entry) next_ = static_cast<uint8_t>(next_ % 255 + 1);
    ops_[entry] = next_;
    const uint8_t op = next_;
    next_ = static_cast<uint8_t>((next_ + 6) % 255);
    return op;
  }
  void write(SyntheticImage& image) const {
    for (const auto& [entry, op] : ops_) image.write<uint16_t>(kOpcodeTable + 2 * (op - 1u), entry);
  }

 private:
  bool taken(uint8_t op) const {
    for (const auto& [e, o] : ops_)
      if (o == op) return true;
    return false;
  }
  std::map<uint16_t, uint8_t> ops_;
  uint8_t next_ = 2;
};

// A script body: instructions and their operands, big-endian.
class Code {
 public:
  explicit Code(Opcodes* ops = nullptr) : ops_(ops) {}
  Code& ins(uint16_t entry) {
    bytes_.push_back(ops_->op(entry));
    return *this;
  }
  Code& u8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  Code& s16(int16_t v) {
    bytes_.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    bytes_.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Code& s32(int32_t v) {
    for (int k = 3; k >= 0; --k) bytes_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
    return *this;
  }
  Code& end() { return u8(0); }  // opcode 0 ends a script
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  Opcodes* ops_;
  std::vector<uint8_t> bytes_;
};

struct Script {
  // Entries 0-3: the body offset each begins at, none when empty.
  std::optional<uint32_t> entries[4];
  std::vector<uint8_t> body;
  // A header word written as given instead (a test's own value).
  std::optional<int16_t> raw_words[4];
};

struct File {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> sections;              // kind k: the section's offset
  std::vector<std::vector<uint32_t>> scripts;  // kind k, number n: the script's header (0 none)
  std::string str() const { return std::string(bytes.begin(), bytes.end()); }
  // The header word of entry i of a script, and where its body begins.
  uint32_t word_at(int k, int n, int i) const { return scripts[k][n] + 2 * static_cast<uint32_t>(i); }
  uint32_t body_at(int k, int n) const { return scripts[k][n] + 8; }
};

inline void put_le32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
}
inline void put_be32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (24 - 8 * k));
}
inline void put_be16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

// kinds[k][n]: script n of kind k, null for none (its offset word then
// points at the section itself).
inline File build(const std::vector<std::vector<const Script*>>& kinds) {
  File f;
  f.bytes.assign(4 + 4 * kinds.size(), 0);
  for (size_t k = 0; k < kinds.size(); ++k) {
    const uint32_t section = static_cast<uint32_t>(f.bytes.size());
    put_le32(f.bytes, 4 + 4 * k, section);
    f.sections.push_back(section);
    f.bytes.resize(f.bytes.size() + 4 * kinds[k].size(), 0);
    std::vector<uint32_t> at(kinds[k].size(), 0);
    for (size_t n = 0; n < kinds[k].size(); ++n) {
      const Script* s = kinds[k][n];
      if (s == nullptr) continue;
      const uint32_t header = static_cast<uint32_t>(f.bytes.size());
      at[n] = header;
      put_be32(f.bytes, section + 4 * n, header - section);
      f.bytes.resize(header + 8, 0);
      for (int i = 0; i < 4; ++i) {
        int16_t word = -1;
        if (s->raw_words[i]) {
          word = *s->raw_words[i];
        } else if (s->entries[i]) {
          word = static_cast<int16_t>(8 - 2 * i + static_cast<int32_t>(*s->entries[i]));
        }
        put_be16(f.bytes, header + 2 * static_cast<size_t>(i), static_cast<uint16_t>(word));
      }
      f.bytes.insert(f.bytes.end(), s->body.begin(), s->body.end());
    }
    f.scripts.push_back(at);
  }
  return f;
}

}  // namespace bscript

// Builds the game's battle formation file: a header of little-endian 32-bit
// offsets (word s + 1 the formation table of story s), per story a table of
// signed big-endian 16-bit offsets relative to the table (0: no formation),
// and the records: auto-battle-off flag, big-endian value, enemy count, 7
// bytes per enemy (index, x, y big-endian, flags), party entry count and 4
// bytes per party entry. The places of the pieces are kept so that a test
// can cut the file inside one of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace formation_test {

struct Enemy {
  int16_t index;
  int16_t x, y;
  uint8_t flags;
};

struct PartyEntry {
  uint8_t slot;
  uint8_t value;
  uint16_t word;
};

struct Record {
  uint8_t auto_off = 0;
  int16_t value = 0;
  std::vector<Enemy> enemies;
  std::vector<PartyEntry> party;
};

// One story's table: entry n the record of formation n, or none (offset 0).
struct Story {
  std::vector<const Record*> formations;
};

struct File {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> tables;                // story s: its table's offset
  std::vector<std::vector<uint32_t>> records;  // story s, formation n: the record's offset (0 none)
  std::string str() const { return std::string(bytes.begin(), bytes.end()); }
};

inline void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void put32le(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
}

inline void put_record(std::vector<uint8_t>& b, const Record& r) {
  b.push_back(r.auto_off);
  put16(b, static_cast<uint16_t>(r.value));
  b.push_back(static_cast<uint8_t>(r.enemies.size()));
  for (const Enemy& e : r.enemies) {
    put16(b, static_cast<uint16_t>(e.index));
    put16(b, static_cast<uint16_t>(e.x));
    put16(b, static_cast<uint16_t>(e.y));
    b.push_back(e.flags);
  }
  b.push_back(static_cast<uint8_t>(r.party.size()));
  for (const PartyEntry& p : r.party) {
    b.push_back(p.slot);
    b.push_back(p.value);
    put16(b, p.word);
  }
}

// Word 0 holds the story count; each story's table is followed by its
// records.
inline File build(const std::vector<Story>& stories) {
  File f;
  f.bytes.assign(4 * (stories.size() + 1), 0);
  put32le(f.bytes, 0, static_cast<uint32_t>(stories.size()));
  for (size_t s = 0; s < stories.size(); ++s) {
    const uint32_t table = static_cast<uint32_t>(f.bytes.size());
    put32le(f.bytes, 4 * (s + 1), table);
    f.tables.push_back(table);
    const std::vector<const Record*>& list = stories[s].formations;
    f.bytes.resize(f.bytes.size() + 2 * list.size(), 0);
    std::vector<uint32_t> at(list.size(), 0);
    for (size_t n = 0; n < list.size(); ++n) {
      if (list[n] == nullptr) continue;
      at[n] = static_cast<uint32_t>(f.bytes.size());
      const uint32_t rel = at[n] - table;
      f.bytes[table + 2 * n] = static_cast<uint8_t>(rel >> 8);
      f.bytes[table + 2 * n + 1] = static_cast<uint8_t>(rel);
      put_record(f.bytes, *list[n]);
    }
    f.records.push_back(at);
  }
  return f;
}

}  // namespace formation_test

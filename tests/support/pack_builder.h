// Builds the game's pack file (OnePackArchive) with its file table, as the
// engine's file manager reads it: a 12-byte header (the block count at
// offset 4, or at 8 in the variant layout), the block offsets, block 0 the
// file table (section offsets, entry count, 24-byte entries sorted in strcmp
// order, name records of one byte and the NUL-terminated name), then the
// data blocks with the files spread over them. Every byte can be scrambled
// with a one-byte XOR key. The pieces' places are kept so that a test can
// break one of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct PackFile {
  std::string name;
  std::string data;
};

struct Pack {
  std::vector<uint8_t> bytes;  // not scrambled
  bool variant = true;
  int32_t blocks = 0;           // the block count, the table block included
  uint32_t offsets_at = 12;     // the block offset list
  uint32_t table_at = 0;        // block 0
  uint32_t entries_at = 0;      // the entry count (absolute)
  uint32_t names_at = 0;        // the name section (absolute)
  std::vector<uint32_t> block;  // block n starts here; block[blocks] is the end
  // Where each file's entry is (absolute), in table order, and its name.
  std::vector<uint32_t> entry_at;
  std::vector<std::string> sorted_names;

  void put32(uint32_t at, uint32_t v) {
    if (bytes.size() < at + 4) bytes.resize(at + 4);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  uint32_t get32(uint32_t at) const {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{bytes[at + i]} << (8 * i);
    return v;
  }
  // The section words of the table block (entry section, name section),
  // absolute places.
  uint32_t entry_word_at() const { return table_at + (variant ? 4 : 0); }
  uint32_t name_word_at() const { return table_at + (variant ? 8 : 4); }
  uint32_t count_word_at() const { return variant ? 8 : 4; }

  std::vector<uint8_t> scrambled(uint8_t key) const {
    std::vector<uint8_t> out = bytes;
    for (uint8_t& b : out) b ^= key;
    return out;
  }
  // Block n alone (a numbered data file), scrambled.
  std::vector<uint8_t> block_bytes(int32_t n, uint8_t key) const {
    std::vector<uint8_t> out(bytes.begin() + block[n], bytes.begin() + block[n + 1]);
    for (uint8_t& b : out) b ^= key;
    return out;
  }
};

// `blocks` counts the table block: the files go to blocks 1 .. blocks - 1 in
// turn (with one block, into none: the table is alone).
inline Pack pack_build(const std::vector<PackFile>& files, bool variant, int32_t blocks) {
  Pack p;
  p.variant = variant;
  p.blocks = blocks;
  std::vector<PackFile> sorted = files;
  std::sort(sorted.begin(), sorted.end(),
            [](const PackFile& a, const PackFile& b) { return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; });
  // The table block.
  std::vector<uint8_t> table;
  auto put = [](std::vector<uint8_t>& v, uint32_t at, uint32_t x) {
    if (v.size() < at + 4) v.resize(at + 4);
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
  };
  const uint32_t words = variant ? 3 : 2;
  const uint32_t entry_section = 4 * words + 4;  // a spare word before it
  const uint32_t name_section = entry_section + 4 + 24 * static_cast<uint32_t>(sorted.size());
  if (variant) put(table, 0, 0x5a5a5a5a);
  put(table, variant ? 4 : 0, entry_section);
  put(table, variant ? 8 : 4, name_section);
  put(table, entry_section, static_cast<uint32_t>(sorted.size()));
  std::vector<uint8_t> names;
  // Each file's block and offset inside it.
  std::vector<std::vector<uint8_t>> data_blocks(blocks > 1 ? blocks - 1 : 0);
  for (size_t i = 0; i < sorted.size(); ++i) {
    const uint32_t e = entry_section + 4 + 24 * static_cast<uint32_t>(i);
    put(table, e, static_cast<uint32_t>(names.size()));
    names.push_back(0x7f);  // the byte before each name
    names.insert(names.end(), sorted[i].name.begin(), sorted[i].name.end());
    names.push_back(0);
    put(table, e + 4, 0xdeadbeef);
    put(table, e + 8, static_cast<uint32_t>(sorted[i].data.size()));
    int32_t number = 0;
    uint32_t offset = 0;
    if (!data_blocks.empty()) {
      number = 1 + static_cast<int32_t>(i % data_blocks.size());
      std::vector<uint8_t>& b = data_blocks[number - 1];
      b.resize(b.size() + 3, 0xee);  // a gap before each file
      offset = static_cast<uint32_t>(b.size());
      b.insert(b.end(), sorted[i].data.begin(), sorted[i].data.end());
    }
    put(table, e + 12, static_cast<uint32_t>(number));
    put(table, e + 16, offset);
    put(table, e + 20, 0xfeedface);
  }
  table.resize(name_section);
  table.insert(table.end(), names.begin(), names.end());
  // Header and offsets.
  p.put32(0, 0x4b434150);
  p.put32(4, variant ? 0xdeadbeef : static_cast<uint32_t>(blocks));
  p.put32(8, variant ? static_cast<uint32_t>(blocks) : 0xdeadbeef);
  const uint32_t list_end = 12 + 4 * static_cast<uint32_t>(blocks + 1);
  p.bytes.resize(list_end + 5, 0xcc);  // a gap before the table
  p.block.push_back(static_cast<uint32_t>(p.bytes.size()));
  p.bytes.insert(p.bytes.end(), table.begin(), table.end());
  for (const std::vector<uint8_t>& b : data_blocks) {
    p.block.push_back(static_cast<uint32_t>(p.bytes.size()));
    p.bytes.insert(p.bytes.end(), b.begin(), b.end());
  }
  p.block.push_back(static_cast<uint32_t>(p.bytes.size()));
  for (int32_t n = 0; n <= blocks; ++n) p.put32(12 + 4 * n, p.block[n]);
  p.table_at = p.block[0];
  p.entries_at = p.table_at + entry_section;
  p.names_at = p.table_at + name_section;
  for (size_t i = 0; i < sorted.size(); ++i) {
    p.entry_at.push_back(p.entries_at + 4 + 24 * static_cast<uint32_t>(i));
    p.sorted_names.push_back(sorted[i].name);
  }
  return p;
}

// Builds the field's map files for the tests: a map pack entry (the event
// section offset, the map info stream with its layers, chip images, far
// background, layer animation, rules and encounter zones, and the event
// section), the chip attribute file with a block of rows per chip image id,
// and the chip images served as ICP files. The place of every piece is kept
// so that a test can cut or overstate one.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/anm_blob.h"
#include "support/game_data_builder.h"

namespace mapdata {

using gamedata::Bytes;

struct Layer {
  bool cells = true, attributes = false, byte_map = false;
  uint8_t rate_x = 16, rate_y = 16;
  bool loop_x = false, loop_y = false;
  std::vector<uint16_t> chips;  // width * height chip ids (stored little-endian)
  std::vector<uint8_t> bytes;   // the second byte map
  std::vector<uint8_t> floors;  // attribute bytes
};

struct Zone {
  int16_t group = 0;
  uint8_t ratio = 0, x = 0, y = 0, w = 0, h = 0;
};

// One event: its 63 header bytes and its lines (each stored as a length
// byte and the bytes).
struct Event {
  std::array<uint8_t, 63> header{};
  std::vector<std::vector<uint8_t>> lines;
  int16_t stored_count = -1;  // the line count written; -1: lines.size()
};

// The header of a chara event (kind 0) with the given id, cell and image.
inline Event chara_event(int16_t id, uint8_t x, uint8_t y, int16_t image = 3, uint8_t palette = 0) {
  Event e;
  e.header[0] = static_cast<uint8_t>(static_cast<uint16_t>(id) >> 8);
  e.header[1] = static_cast<uint8_t>(id);
  e.header[2] = x;
  e.header[3] = y;
  e.header[7] = 0;
  e.header[43] = static_cast<uint8_t>(static_cast<uint16_t>(image) >> 8);
  e.header[44] = static_cast<uint8_t>(image);
  e.header[45] = palette;
  return e;
}
// A fixed event (kind 1) with the given id.
inline Event fixed_event(int16_t id, uint8_t x = 0, uint8_t y = 0) {
  Event e = chara_event(id, x, y);
  e.header[7] = 1;
  return e;
}

struct Map {
  bool name_flag = false;
  int16_t name_id = 0;
  int16_t width = 4, height = 3;
  int16_t outside = 0;
  std::array<uint8_t, 4> colour{0xFF, 0x10, 0x20, 0x30};  // alpha, red, green, blue
  std::array<uint8_t, 7> params{1, 2, 3, 4, 5, 6, 7};     // map parameters 1 to 7
  std::vector<Layer> layers;
  uint8_t start_layer = 0;
  int16_t start_x = 1, start_y = 2;
  uint8_t start_dir = 1;
  int8_t chip_id[2] = {-1, -1};
  uint8_t chip_variant[2] = {0, 0};
  bool far = false;
  uint8_t far_a = 0, far_b = 0;
  bool bg_anime = false;
  uint8_t bg_p = 0, bg_q = 0;
  int16_t bg_r = 0, bg_s = 0;
  uint8_t split = 0;
  bool teleport = false, save_forbidden = false, clamp = false;
  std::vector<Zone> zones;
  std::vector<Event> events;
};

// A layer of w x h cells, chip ids from `first` upward.
inline Layer cell_layer(int w, int h, uint16_t first = 1) {
  Layer l;
  for (int i = 0; i < w * h; ++i) l.chips.push_back(static_cast<uint16_t>(first + i));
  return l;
}

// Where each piece of an entry lies, from the entry's start.
struct Entry {
  std::vector<uint8_t> bytes;
  size_t info = 4;         // the map info stream
  size_t layer_count = 0;  // the layer count byte
  std::vector<size_t> layer_headers, layer_data;
  size_t start = 0;  // the start position
  size_t chips = 0;  // the two chip image pairs
  size_t far = 0, bg_anime = 0, rules = 0;
  size_t zone_count = 0, zones = 0;
  size_t events = 0;             // E: the event section
  std::vector<size_t> event_at;  // each event's header
  size_t end = 0;

  void set_be32(size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
  }
  void set_be16(size_t at, uint16_t v) {
    bytes[at] = static_cast<uint8_t>(v >> 8);
    bytes[at + 1] = static_cast<uint8_t>(v);
  }
};

inline Entry build(const Map& m) {
  Entry e;
  Bytes b;
  b.be32(0);  // E, set below
  b.u8(0).u8(m.name_flag ? 1 : 0).be16(static_cast<uint16_t>(m.name_id));
  b.be16(static_cast<uint16_t>(m.width)).be16(static_cast<uint16_t>(m.height)).be16(static_cast<uint16_t>(m.outside));
  for (uint8_t c : m.colour) b.u8(c);
  for (uint8_t p : m.params) b.u8(p);
  e.layer_count = b.size();
  b.u8(static_cast<uint32_t>(m.layers.size()));
  for (const Layer& l : m.layers) {
    e.layer_headers.push_back(b.size());
    b.u8(l.cells).u8(l.attributes).u8(l.byte_map).u8(l.rate_x).u8(l.rate_y).u8(l.loop_x).u8(l.loop_y);
  }
  const size_t cells =
      static_cast<size_t>(m.width > 0 ? m.width : 0) * static_cast<size_t>(m.height > 0 ? m.height : 0);
  for (const Layer& l : m.layers) {
    e.layer_data.push_back(b.size());
    if (!l.cells) continue;
    for (size_t i = 0; i < cells; ++i) {
      const uint16_t c = i < l.chips.size() ? l.chips[i] : 0;
      b.u8(c & 0xFF).u8(c >> 8);
    }
    if (l.byte_map)
      for (size_t i = 0; i < cells; ++i) b.u8(i < l.bytes.size() ? l.bytes[i] : 0);
    if (l.attributes)
      for (size_t i = 0; i < cells; ++i) b.u8(i < l.floors.size() ? l.floors[i] : 0);
  }
  e.start = b.size();
  b.u8(m.start_layer).be16(static_cast<uint16_t>(m.start_x)).be16(static_cast<uint16_t>(m.start_y)).u8(m.start_dir);
  e.chips = b.size();
  for (int k = 0; k < 2; ++k) b.u8(static_cast<uint8_t>(m.chip_id[k])).u8(m.chip_variant[k]);
  e.far = b.size();
  b.u8(m.far).u8(m.far_a).u8(m.far_b);
  e.bg_anime = b.size();
  b.u8(m.bg_anime).u8(m.bg_p).u8(m.bg_q).be16(static_cast<uint16_t>(m.bg_r)).be16(static_cast<uint16_t>(m.bg_s));
  e.rules = b.size();
  b.u8(m.split).u8(m.teleport).u8(m.save_forbidden).u8(m.clamp);
  e.zone_count = b.size();
  b.u8(static_cast<uint32_t>(m.zones.size()));
  e.zones = b.size();
  for (const Zone& z : m.zones) b.be16(static_cast<uint16_t>(z.group)).u8(z.ratio).u8(z.x).u8(z.y).u8(z.w).u8(z.h);
  e.events = b.size();
  b.be32(0).u8(static_cast<uint32_t>(m.events.size()));
  for (const Event& ev : m.events) {
    e.event_at.push_back(b.size());
    for (uint8_t h : ev.header) b.u8(h);
    b.be16(static_cast<uint16_t>(ev.stored_count >= 0 ? ev.stored_count : static_cast<int16_t>(ev.lines.size())));
    for (const auto& line : ev.lines) {
      b.u8(static_cast<uint32_t>(line.size()));
      b.raw(line);
    }
  }
  e.end = b.size();
  e.bytes = b.b;
  e.set_be32(0, static_cast<uint32_t>(e.events));
  return e;
}

// One attribute row: the 32-bit attribute word and the 24-bit floor value.
struct ChipRow {
  uint32_t word = 0;
  uint32_t floor = 0;
};
// An attribute word split as the field provider's chosen shifts and masks
// read it: pass byte, animated bit 8, mode 9-10, frame count 11-15, speed
// index 16-18, two fields 19-23 and 24-27, minimap class 28-31.
inline uint32_t chip_word(uint32_t pass, uint32_t animated = 0, uint32_t mode = 0, uint32_t frames = 0,
                          uint32_t speed = 0, uint32_t f7 = 0, uint32_t f8 = 0, uint32_t minimap = 0) {
  return (pass & 0xFF) | (animated & 1) << 8 | (mode & 3) << 9 | (frames & 31) << 11 | (speed & 7) << 16 |
         (f7 & 31) << 19 | (f8 & 15) << 24 | minimap << 28;
}

struct ChipBlock {
  std::vector<ChipRow> rows;
  uint8_t trailer[2] = {0, 0};
  int16_t stored_count = -1;  // the row count written; -1: rows.size()
};

// The chip attribute file: 4 unread bytes, an offset table of `ids` entries
// (little-endian) and the blocks; an id without a block points at offset 0.
struct AttributeFile {
  std::vector<uint8_t> bytes;
  std::map<int, size_t> block_at;
};
inline AttributeFile attribute_file(const std::map<int, ChipBlock>& blocks, int ids = 8) {
  AttributeFile f;
  Bytes b;
  b.be32(0);
  for (int i = 0; i < ids; ++i) b.be32(0);
  for (const auto& [id, block] : blocks) {
    f.block_at[id] = b.size();
    b.be16(
        static_cast<uint16_t>(block.stored_count >= 0 ? block.stored_count : static_cast<int16_t>(block.rows.size())));
    for (const ChipRow& r : block.rows) b.be32(r.word).u8(r.floor >> 16).u8(r.floor >> 8).u8(r.floor);
    b.u8(block.trailer[0]).u8(block.trailer[1]);
  }
  f.bytes = b.b;
  for (const auto& [id, at] : f.block_at) {
    if (id < 0 || id >= ids) continue;
    for (int k = 0; k < 4; ++k) f.bytes[4 + 4 * static_cast<size_t>(id) + k] = static_cast<uint8_t>(at >> (8 * k));
  }
  return f;
}

// The chara animation table the field binds its charas' controls from: a
// count of two sets, their offsets, one small animation blob both use.
inline std::vector<uint8_t> chara_anime_table() {
  const anm_test::Blob blob = anm_test::build({0}, {{0, 0, 0, 4, 4}}, {anm_test::Anime{{{1, {{0, 0, 0}}}}, {}}});
  Bytes t;
  for (uint32_t w : {2u, 12u, 12u})
    for (int k = 0; k < 4; ++k) t.u8(w >> (8 * k));
  t.raw(blob.bytes);
  return t.b;
}

}  // namespace mapdata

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
#include "support/chara_system_bytes.h"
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
// count of two sets, their offsets, one animation blob both use. Its
// animations 0-159 (every id the image kinds' rows reach) each show the
// chara image's 32 x 32 pixels over the chara's cell (a chara is drawn at
// its cell's foot, 16 below the centre).
constexpr int kCharaAnimes = 160;
inline std::vector<uint8_t> chara_anime_table() {
  const std::vector<anm_test::Anime> animes(kCharaAnimes, anm_test::Anime{{{1, {{0, -16, -32}}}}, {}});
  const anm_test::Blob blob = anm_test::build({0}, {{0, 0, 0, 32, 32}}, animes);
  Bytes t;
  for (uint32_t w : {2u, 12u, 12u})
    for (int k = 0; k < 4; ++k) t.u8(w >> (8 * k));
  t.raw(blob.bytes);
  return t.b;
}

// ---- The fixture game's field ---------------------------------------------------------------
// The field of the fixture data set the end-to-end runs and their in-process
// twin play: map 1 (30 x 20 cells: layer 0 the floor with walls, a counter,
// a free cell and the animated chip; layer 1 above the split with the wall
// tops and a roof row), map 2 (chips of the second sheet), the common
// events (map 9), the chip sheets' colours, the attribute file, the chara
// animation table and the system record.
namespace fixture {

constexpr int kMapW = 30, kMapH = 20;
constexpr int16_t kMap1 = 1, kMap2 = 2, kCommonMap = 9;
// Chips of sheet 0 (chip image 0): id = index, colour = sheet_colour(0, index).
constexpr uint16_t kFloor = 0x01, kWall = 0x02, kRoof = 0x03, kCounter = 0x04, kFreeFloor = 0x05, kWallTop = 0x06;
constexpr uint16_t kWater = 0x10;  // frames 0x10-0x13, mode 1 (there and back)
// Chips of sheet 1 (chip image 1): id = 0x100 + index.
constexpr uint16_t kGrass = 0x101;
// Cells of map 1.
constexpr int kStartX = 6, kStartY = 12, kStartDir = 3;       // facing right
constexpr int kWallX = 10, kWallTopY = 4, kWallBottomY = 14;  // the vertical wall x 10, y 4-14
constexpr int kLedgeY = 4, kLedgeRight = 16;                  // the horizontal wall y 4, x 10-16
constexpr int kRoofY = 16, kRoofLeft = 3, kRoofRight = 8;     // layer 1's roof row
constexpr int kCounterX = 22, kCounterY = 6, kFreeX = 22, kFreeY = 8, kWaterX = 4, kWaterY = 6;
constexpr int kChipAnimeSpeed = 8;  // main steps per animation frame
constexpr int kWalkFrames = 8;      // logic steps of the player's walk from cell to cell
// Events: the random walker, the standing chara that turns when selected.
constexpr int16_t kWalkerId = 1, kStanderId = 2;
constexpr int kWalkerX = 20, kWalkerY = 14, kStanderX = 25, kStanderY = 12;
constexpr int16_t kLeaderImage = 1, kWalkerImage = 2, kStanderImage = 3;

// Colour of chip `index` of sheet `sheet` (RGB, opaque): distinct per chip
// and sheet.
inline std::array<uint8_t, 3> sheet_colour(int sheet, int index) {
  return {static_cast<uint8_t>(16 * (index & 15) + 8), static_cast<uint8_t>(16 * (index >> 4) + 8),
          static_cast<uint8_t>(sheet == 0 ? 40 : 200)};
}
// The ICP stream from its byte 4 (palette, then 512 x 512 indices) of a
// sheet of 16 x 16 chips of 32 x 32 pixels, chip k in palette colour k.
inline std::vector<uint8_t> sheet_stream(int sheet) {
  std::vector<uint8_t> s;
  for (int k = 0; k < 256; ++k) {
    const auto c = sheet_colour(sheet, k);
    s.insert(s.end(), {c[0], c[1], c[2], 255});
  }
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) s.push_back(static_cast<uint8_t>((y / 32) * 16 + x / 32));
  return s;
}

// The lower half's colour of a chara image of `colour`.
inline std::array<uint8_t, 3> chara_lower(std::array<uint8_t, 3> colour) {
  return {static_cast<uint8_t>(colour[0] / 2), static_cast<uint8_t>(colour[1] / 2),
          static_cast<uint8_t>(colour[2] / 2)};
}
// The ICP stream of a chara image: 32 x 32 pixels, rows 0-15 in `colour`
// (palette entry 0), rows 16-31 in its lower half's colour (entry 1).
inline std::vector<uint8_t> chara_stream(std::array<uint8_t, 3> colour) {
  std::vector<uint8_t> s;
  const std::array<uint8_t, 3> lower = chara_lower(colour);
  for (int k = 0; k < 256; ++k) {
    const std::array<uint8_t, 3>& c = k == 1 ? lower : colour;
    for (uint8_t v : {c[0], c[1], c[2], uint8_t{255}}) s.push_back(v);
  }
  for (int y = 0; y < 32; ++y) s.insert(s.end(), 32, static_cast<uint8_t>(y < 16 ? 0 : 1));
  return s;
}
constexpr std::array<uint8_t, 3> kLeaderColour{250, 20, 200}, kWalkerColour{20, 250, 250}, kStanderColour{250, 250, 20};

inline uint16_t map1_floor_chip(int x, int y) {
  if (x == 0 || y == 0 || x == kMapW - 1 || y == kMapH - 1) return kWall;
  if (x == kWallX && y >= kWallTopY && y <= kWallBottomY) return kWall;
  if (y == kLedgeY && x >= kWallX && x <= kLedgeRight) return kWall;
  if (x == kCounterX && y == kCounterY) return kCounter;
  if (x == kFreeX && y == kFreeY) return kFreeFloor;
  if (x == kWaterX && y == kWaterY) return kWater;
  return kFloor;
}
// Layer 1: the walls' tops over the walls, the roof row.
inline uint16_t map1_upper_chip(int x, int y) {
  if (y == kRoofY && x >= kRoofLeft && x <= kRoofRight) return kRoof;
  return map1_floor_chip(x, y) == kWall ? kWallTop : 0;
}

// A chara event of the fixture map: move type, speed and frequency codes,
// animation speed code, always shown.
inline Event fixture_chara(int16_t id, uint8_t x, uint8_t y, int16_t image, uint8_t move_type, uint8_t dir) {
  Event e = chara_event(id, x, y, image);
  e.header[4] = 6;  // the walk rectangle: 6 x 4 cells from (x, y)
  e.header[5] = 4;
  e.header[52] = 2;  // animation speed code
  e.header[53] = move_type;
  e.header[54] = dir;
  e.header[55] = 0x04;  // always shown
  e.header[56] = 3;     // speed code
  e.header[59] = 3;     // frequency code
  return e;
}

inline Map map1() {
  Map m;
  m.width = kMapW;
  m.height = kMapH;
  m.name_flag = true;
  m.name_id = 1;
  Layer floor, upper;
  for (int y = 0; y < kMapH; ++y)
    for (int x = 0; x < kMapW; ++x) {
      floor.chips.push_back(map1_floor_chip(x, y));
      upper.chips.push_back(map1_upper_chip(x, y));
    }
  m.layers = {floor, upper};
  m.split = 0;
  m.start_layer = 0;
  m.start_x = kStartX;
  m.start_y = kStartY;
  m.start_dir = kStartDir;
  m.chip_id[0] = 0;
  m.chip_id[1] = 1;
  m.events = {fixture_chara(kWalkerId, kWalkerX, kWalkerY, kWalkerImage, 2, 2),
              fixture_chara(kStanderId, kStanderX, kStanderY, kStanderImage, 0, 2)};
  return m;
}
// ---- Map 2's event script: a fixed event that starts by its appear
// condition while flag F1[10] is off (a sound effect, a story message with
// its speaker's name, a yes/no question whose yes sets the flag) and a
// chara event shown only while the flag is on.
constexpr int16_t kAskerId = 3, kThankerId = 4;
constexpr int16_t kThankerImage = 4;
constexpr int kThankerX = 5, kThankerY = 3;
constexpr int16_t kAskFlag = 10;  // flag kind 0 (F1)
constexpr int kAskSound = 9;      // SE_PLAY's sound effect
constexpr int16_t kAskMessage = 0, kAskQuestion = 0;
constexpr std::array<uint8_t, 3> kThankerColour{200, 120, 20};
constexpr uint8_t kBootByAppear = 3;
// Flag block 0 (header bytes 9-13): enabled, kind, index, the state asked.
inline void require_flag(Event& e, bool on) {
  e.header[9] = 1;
  e.header[10] = 0;
  e.header[11] = static_cast<uint8_t>(kAskFlag >> 8);
  e.header[12] = static_cast<uint8_t>(kAskFlag);
  e.header[13] = on ? 1 : 0;
}
inline Event asker_event() {
  Event e = fixed_event(kAskerId);
  e.header[8] = kBootByAppear;
  require_flag(e, false);
  const auto w = [](int v) { return std::array<uint8_t, 2>{static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; };
  const auto no = w(4);  // the no answer's line: the end
  e.lines = {
      {54, 0, w(kAskSound)[0], w(kAskSound)[1]},                                  // SE_PLAY
      {0, w(kAskMessage)[0], w(kAskMessage)[1], 4, 0, 0, 0x10 | 0x20 | 0x40, 0},  // MESSAGE, waits for its close
      {59, w(kAskQuestion)[0], w(kAskQuestion)[1], 0, no[0], no[1]},              // YES_NO
      {4, 0, 0, 0, static_cast<uint8_t>(kAskFlag >> 8), static_cast<uint8_t>(kAskFlag), 0, 1},  // FLAG F1[10] set
      {87},                                                                                     // EXIT
  };
  return e;
}
inline Event thanker_event() {
  Event e = fixture_chara(kThankerId, kThankerX, kThankerY, kThankerImage, 0, 2);
  e.header[55] = 0;
  require_flag(e, true);
  return e;
}

inline Map map2() {
  Map m;
  m.width = 12;
  m.height = 10;
  Layer floor;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) floor.chips.push_back(kGrass);
  m.layers = {floor};
  m.start_x = 3;
  m.start_y = 3;
  m.start_dir = 2;
  m.chip_id[0] = 0;
  m.chip_id[1] = 1;
  m.events = {asker_event(), thanker_event()};
  return m;
}
// Map 3: map 2's grass and one event, booted when it appears, that starts
// music 1 (BGM_PLAY) and ends.
constexpr int16_t kMap3 = 3, kMusicEventId = 5;
constexpr int kFieldMusic = 1;
inline Event music_event() {
  Event e = fixed_event(kMusicEventId);
  e.header[8] = kBootByAppear;
  e.lines = {{53, 0, 0, static_cast<uint8_t>(kFieldMusic)}, {87}};  // BGM_PLAY, EXIT
  return e;
}
inline Map map3() {
  Map m = map2();
  m.events = {music_event()};
  return m;
}
// Map 4: map 2's grass and one event, booted when it appears, that adds
// 1,000 to the money (MONEY_ADD) and opens an item shop of items 1 and 2
// (SHOP) with story message 0 as its title.
constexpr int16_t kMap4 = 4, kShopEventId = 6;
constexpr int kShopMoney = 1000;
inline Event shop_event() {
  Event e = fixed_event(kShopEventId);
  e.header[8] = kBootByAppear;
  e.lines = {{7, 0, 0, 0, static_cast<uint8_t>(kShopMoney >> 8), static_cast<uint8_t>(kShopMoney)},  // MONEY_ADD
             {79, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 2},                                            // SHOP
             {87}};                                                                                  // EXIT
  return e;
}
inline Map map4() {
  Map m = map2();
  m.events = {shop_event()};
  return m;
}
// The common events: a map entry of no layers whose event section holds
// them.
inline Map common_events(std::vector<Event> events) {
  Map m;
  m.width = 1;
  m.height = 1;
  m.events = std::move(events);
  return m;
}
// The control's direction event (the system record's bytes 12-13 and 28
// name it): one VARIABLE line, V2[0] := the literal 15, every direction
// allowed (reference kind 16 and operator 7 as the fixture library's
// tables give them).
constexpr int16_t kDirectionEventId = 40;
inline Event direction_event() {
  Event e = fixed_event(kDirectionEventId);
  e.lines.push_back({3, 16, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 15});
  return e;
}
// The fixture game's common events.
inline Map fixture_common_events() { return common_events({direction_event()}); }
// A save check's common event (the system record's byte 29 names it, beside
// the base of bytes 12-13): one VARIABLE line, V2[0] := the literal 1, the
// result that allows saving.
constexpr int16_t kSaveCheckEventId = 41;
constexpr size_t kSaveCheckByte = 29;
inline Event save_check_event() {
  Event e = fixed_event(kSaveCheckEventId);
  e.lines.push_back({3, 16, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 1});
  return e;
}

// The attribute rows of both sheets: every chip passes but the wall and
// the counter; the free floor carries the free floor bit; the water chip
// animates (4 frames, mode 1, speed index 0).
// Rows for sheet 0's chips 0-31 and sheet 1's 0-1.
inline AttributeFile attribute_file() {
  ChipBlock sheet0, sheet1;
  for (int k = 0; k < 32; ++k) {
    ChipRow r{chip_word(0x0F), 0};
    if (k == kWall || k == kCounter) r.word = chip_word(0);
    if (k == kFreeFloor) r.floor = 0x0002;
    if (k == kWater) r.word = chip_word(0x0F, 1, 1, 4, 0);
    sheet0.rows.push_back(r);
  }
  sheet1.rows = {ChipRow{chip_word(0x0F), 0}, ChipRow{chip_word(0x0F), 0}};
  return mapdata::attribute_file({{0, sheet0}, {1, sheet1}});
}

// A field resource file (fieldres1.bin, fieldres2.bin): a little-endian
// count, count + 1 offsets (entry k from offset k to offset k + 1) and the
// entries.
inline std::vector<uint8_t> resource_file(const std::vector<std::vector<uint8_t>>& entries) {
  std::vector<uint8_t> out;
  auto le32 = [&out](size_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  le32(entries.size());
  size_t at = 4 + 4 * (entries.size() + 1);
  for (const auto& e : entries) {
    le32(at);
    at += e.size();
  }
  le32(at);
  for (const auto& e : entries) out.insert(out.end(), e.begin(), e.end());
  return out;
}
// The shadows' animation (resource 0): animations 1 (a chara's shadow) and
// 2 (the extra shadow), one 32 x 16 cell under the chara's feet.
inline std::vector<uint8_t> shadow_anime() {
  const anm_test::Anime shadow{{{1, {{0, -16, -8}}}}, {}};
  return anm_test::build({0}, {{0, 0, 0, 32, 16}}, {shadow, shadow, shadow}).bytes;
}
constexpr std::array<uint8_t, 3> kShadowColour{30, 30, 30};

// The slide pad's image (core/ui2.icp, texture slot 3): 128 x 256 pixels,
// the base's 128 x 128 square from (0, 0), the knob's 40 x 40 from
// (0, 128) and a 32 x 32 highlight from (40, 128); the rest transparent.
constexpr int kPadSize = 128, kPadKnobSize = 40, kPadHighlightSize = 32;
constexpr std::array<uint8_t, 3> kPadBaseColour{40, 60, 240}, kPadKnobColour{200, 40, 40},
    kPadHighlightColour{220, 60, 220};
inline std::vector<uint8_t> pad_stream() {
  std::vector<uint8_t> s;
  for (int k = 0; k < 256; ++k) {
    const std::array<uint8_t, 3> c = k == 0 ? kPadBaseColour : k == 1 ? kPadKnobColour : kPadHighlightColour;
    for (uint8_t v : {c[0], c[1], c[2], uint8_t(k < 3 ? 255 : 0)}) s.push_back(v);
  }
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < kPadSize; ++x) {
      uint8_t i = 3;
      if (y < kPadSize)
        i = 0;
      else if (y < kPadSize + kPadKnobSize && x < kPadKnobSize)
        i = 1;
      else if (y < kPadSize + kPadHighlightSize && x >= kPadKnobSize && x < kPadKnobSize + kPadHighlightSize)
        i = 2;
      s.push_back(i);
    }
  return s;
}
// The slide pad's image set: animation 0 the base centred on the origin
// (frame time 0) and its highlights up, down, left and right on its edges
// (times 1-4), animation 1 the knob centred on the origin.
inline anm_test::Blob pad_image_set() {
  constexpr int16_t half = kPadSize / 2, hl = kPadHighlightSize / 2, knob = kPadKnobSize / 2;
  const std::vector<anm_test::Part> parts = {{0, 0, 0, kPadSize, kPadSize},
                                             {0, 0, kPadSize, kPadKnobSize, kPadKnobSize},
                                             {0, kPadKnobSize, kPadSize, kPadHighlightSize, kPadHighlightSize}};
  anm_test::Anime base{{{1, {{0, -half, -half}}}}, {}};
  const std::array<std::array<int16_t, 2>, 4> highlights = {
      {{-hl, -half}, {-hl, half - 2 * hl}, {-half, -hl}, {half - 2 * hl, -hl}}};
  for (const auto& [x, y] : highlights) base.frames.push_back({1, {{2, x, y}}});
  const anm_test::Anime knob_anime{{{1, {{1, -knob, -knob}}}}, {}};
  return anm_test::build({2}, parts, {base, knob_anime});
}

// Interface image 1 (core/ui1.icp, texture 2): the battle's digit cells,
// digit d's 15 x 15 pixels at (16 d, 0) in kDigitColours[d], and the hand
// cursor's 16 x 16 pixels at (0, kHandV) in kHandColour; the rest
// transparent. 256 x 128 pixels.
constexpr int kDigitImageW = 256, kDigitImageH = 128, kDigitCell = 15, kHandV = 64, kHandSize = 16;
constexpr std::array<std::array<uint8_t, 3>, 10> kDigitColours = {{{250, 20, 20},
                                                                   {20, 250, 20},
                                                                   {20, 20, 250},
                                                                   {250, 250, 20},
                                                                   {250, 20, 250},
                                                                   {20, 250, 250},
                                                                   {250, 130, 20},
                                                                   {130, 20, 250},
                                                                   {20, 130, 60},
                                                                   {130, 250, 130}}};
constexpr std::array<uint8_t, 3> kHandColour{240, 170, 200};
inline std::vector<uint8_t> digit_stream() {
  std::vector<uint8_t> s;
  for (int k = 0; k < 256; ++k) {
    const std::array<uint8_t, 3> c = k >= 1 && k <= 10 ? kDigitColours[static_cast<size_t>(k - 1)] : kHandColour;
    for (uint8_t v : {c[0], c[1], c[2], uint8_t(k >= 1 && k <= 11 ? 255 : 0)}) s.push_back(v);
  }
  for (int y = 0; y < kDigitImageH; ++y)
    for (int x = 0; x < kDigitImageW; ++x) {
      uint8_t i = 0;
      if (y < kDigitCell && x < 160 && x % 16 < kDigitCell) i = static_cast<uint8_t>(x / 16 + 1);
      if (y >= kHandV && y < kHandV + kHandSize && x < kHandSize) i = 11;
      s.push_back(i);
    }
  return s;
}

// The interface animation file (core/ui.anm): a count of three sets, their
// offsets, the blobs. Set 0's textures are the four interface images
// (core/ui0-3.icp); its sized parts are the hand cursor (part 0), image
// 1's hand, the message window's page icon (part 149), image 0's 16 x 16
// pixels from (0, 0), and the border window's eight frame pieces (parts
// 28-35, the field's buttons), 4 x 4 pixels of image 0's lower half each.
// Set 1 is left out (offset 0); set 2 is the slide pad's.
constexpr int kHandPart = 0, kPageIconPart = 149, kBorderFramePart = 28;
constexpr std::array<uint8_t, 3> kPageIconColour{60, 230, 90};
inline std::vector<uint8_t> interface_animation_file() {
  std::vector<anm_test::Part> parts(kPageIconPart + 1, anm_test::Part{0, 0, 0, 0, 0});
  parts[kHandPart] = {1, 0, kHandV, kHandSize, kHandSize};
  parts[kPageIconPart] = {0, 0, 0, 16, 16};
  for (int k = 0; k < 8; ++k) parts[static_cast<size_t>(kBorderFramePart + k)] = {0, 16, 16, 4, 4};
  const anm_test::Blob blob = anm_test::build({0, 1, 2, 3}, parts, {});
  const anm_test::Blob pad = pad_image_set();
  const uint32_t first = 16;
  Bytes t;
  for (uint32_t w : {3u, first, 0u, first + static_cast<uint32_t>(blob.bytes.size())})
    for (int k = 0; k < 4; ++k) t.u8(w >> (8 * k));
  t.raw(blob.bytes);
  t.raw(pad.bytes);
  return t.b;
}

// The system record (fielddata.bin): the chara bytes, the story's maps 0-9,
// the common events' map, the direction event, the walk frames, the chip animation speed and the camera's zoom;
// the shadows are resource image 0 with resource animation 0.
inline std::vector<uint8_t> system_record() {
  std::vector<uint8_t> s(320, 0);
  field_test::fill_chara_system(s.data());
  s[137] = 0, s[138] = 0, s[139] = 0, s[140] = 9;  // maps 0-9
  s[141] = 0, s[142] = static_cast<uint8_t>(kCommonMap);
  s[12] = 0, s[13] = 0, s[28] = static_cast<uint8_t>(kDirectionEventId);
  s[286] = kWalkFrames;  // the party's walk frames
  s[145] = kChipAnimeSpeed;
  for (int at : {159, 161, 163}) s[static_cast<size_t>(at)] = 0x10, s[static_cast<size_t>(at) + 1] = 0;  // zoom 1
  s[108] = 2, s[109] = 4, s[110] = 8, s[112] = 3;  // message pages
  return s;
}

}  // namespace fixture

}  // namespace mapdata

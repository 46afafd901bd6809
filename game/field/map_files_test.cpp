// The map info reader, the encounter zones, the chip attribute rows and the
// entry and block bounds, on entries and attribute files the map builder
// makes.
#include "game/field/map_files.h"

#include <gtest/gtest.h>

#include <functional>

#include "game/field/map_fixture.h"
#include "runtime/guest_hooks.h"

namespace {

using namespace mapdata;

class MapFilesTest : public MapTest {
 protected:
  void TearDown() override {
    // Hooks are shared by the whole process, so one left behind by a test would answer in the
    // next; they go before the base fixture is torn down.
    guest_hooks_reset_for_tests();
    MapTest::TearDown();
  }
};

// Returns a copy and does not check the index, so callers assert the layer count first.
FieldMapLayer layer_at(const FieldClass& f, int i) { return guest_ptr<FieldMapLayer>(f.layers)[i]; }
std::vector<uint8_t> bytes_at(uint64_t p, size_t n) {
  const uint8_t* b = guest_ptr<uint8_t>(p);
  return std::vector<uint8_t>(b, b + n);
}

// The fixed fields, the rules and the start position land in their fields;
// the flag word and the per-map switches are reset.
TEST_F(MapFilesTest, InfoFieldsAndRules) {
  Map m;
  m.name_flag = true;
  // Negative here, like start_x below, to show that the shorts are sign-extended.
  m.name_id = -3;
  m.width = 30;
  m.height = 7;
  m.outside = 0x0104;
  // In stream order, alpha first: 0x80 is the alpha and 0x10, 0x20, 0x30 are red, green and blue.
  m.colour = {0x80, 0x10, 0x20, 0x30};
  m.start_layer = 2;
  m.start_x = -5;
  m.start_y = 300;
  m.start_dir = 3;
  m.split = 1;
  m.teleport = true;
  m.save_forbidden = true;
  m.clamp = true;
  // Stale values the reader has to overwrite; without them the reset checks below could pass on
  // fields that were never touched.
  field().map_flags = 0xFF;
  field().minimap_flag = field().look_offset = field().event_start_hold = 1;
  field().save_menu_enabled = 0;
  read_map(m);
  const FieldClass& f = field();
  EXPECT_EQ(f.map_name_default, 1);
  EXPECT_EQ(f.map_no, -3);
  EXPECT_EQ(f.map_width, 30);
  EXPECT_EQ(f.map_height, 7);
  EXPECT_EQ(f.outside_chip, 0x0104);
  EXPECT_EQ(static_cast<uint32_t>(f.map_colour), 0x10203080u) << "GetColor(0x10, 0x20, 0x30, 0x80)";
  // The parameters count up from 1 to 7, so two swapped reads would show.
  EXPECT_EQ(f.map_param1[1], 1);
  EXPECT_EQ(f.map_param2[1], 2);
  EXPECT_EQ(f.map_param3, 3);
  EXPECT_EQ(f.map_param4, 4);
  EXPECT_EQ(f.map_param5, 5);
  EXPECT_EQ(f.map_param6, 6);
  EXPECT_EQ(f.map_param7[1], 7);
  EXPECT_EQ(f.map_flags, 0u);
  EXPECT_EQ(f.layer_count, 0);
  EXPECT_EQ(f.layers, 0u) << "no layers: null";
  EXPECT_EQ(f.default_start[0], 2);
  EXPECT_EQ(f.default_start[1], -5);
  EXPECT_EQ(f.default_start[2], 300);
  EXPECT_EQ(f.default_start[3], 3);
  EXPECT_EQ(f.layer_split, 1);
  EXPECT_EQ(f.teleport_allowed, 1);
  EXPECT_EQ(f.item_block, 1) << "save forbidden";
  EXPECT_EQ(f.scroll_clamp, 1);
  EXPECT_EQ(f.minimap_flag, 0);
  EXPECT_EQ(f.look_offset, 0);
  EXPECT_EQ(f.event_start_hold, 0);
  EXPECT_EQ(f.save_menu_enabled, 1) << "the save restriction";
  EXPECT_EQ(f.far_present, 0);
  EXPECT_EQ(f.bg_present, 0);
}

// Layer headers and data: each flag combination reads its arrays and no
// more; a layer without cells has neither of the other two.
TEST_F(MapFilesTest, LayersReadTheirArrays) {
  Map m;
  m.width = 2;
  m.height = 2;
  Layer plain = cell_layer(2, 2, 0x0105);
  plain.rate_x = 8;
  plain.rate_y = 24;
  plain.loop_x = true;
  // Its flags claim two arrays that the stream does not hold; a reader that believed them would
  // take the next layer's bytes.
  Layer none;  // header (0, 1, 1, ...): no data follows
  none.cells = false;
  none.attributes = true;
  none.byte_map = true;
  Layer full = cell_layer(2, 2, 0x0201);
  full.byte_map = true;
  full.bytes = {9, 8, 7, 6};
  full.attributes = true;
  full.floors = {1, 2, 3, 4};
  full.loop_y = true;
  m.layers = {plain, none, full};
  // A marker read after the last layer: it comes out as 7 only if the layers consumed exactly
  // their own bytes.
  m.start_layer = 7;
  read_map(m);
  const FieldClass& f = field();
  ASSERT_EQ(f.layer_count, 3);
  const FieldMapLayer a = layer_at(f, 0), b = layer_at(f, 1), c = layer_at(f, 2);
  EXPECT_EQ(a.has_cells, 1);
  EXPECT_EQ(a.rate_x, 8);
  EXPECT_EQ(a.rate_y, 24);
  EXPECT_EQ(a.loop_x, 1);
  EXPECT_EQ(a.loop_y, 0);
  // The cell value 0x0105 lies low byte first, unlike the big-endian shorts of the map info.
  EXPECT_EQ(bytes_at(a.cells, 2), (std::vector<uint8_t>{0x05, 0x01})) << "bytes as stored";
  EXPECT_EQ(a.byte_map, 0u);
  EXPECT_EQ(a.floors, 0u);
  EXPECT_EQ(b.has_cells, 0);
  EXPECT_EQ(b.has_attributes, 0);
  EXPECT_EQ(b.has_byte_map, 0);
  // The OR of the three pointers is zero only if each of them is null.
  EXPECT_EQ(b.cells | b.byte_map | b.floors, 0u);
  EXPECT_EQ(c.loop_y, 1);
  EXPECT_EQ(bytes_at(c.byte_map, 4), full.bytes);
  EXPECT_EQ(bytes_at(c.floors, 4), full.floors);
  EXPECT_EQ(f.default_start[0], 7) << "the stream continues after the last layer's data";

  struct Query {
    GuestFn fn;
    int32_t layer;
    bool expected;
  };
  // Layer 3 is one past the end and -1 is before the start; both must answer false, not read
  // outside the array.
  const Query queries[] = {
      {FieldClass_IsLayerEnable, 0, true},           {FieldClass_IsLayerEnable, 1, false},
      {FieldClass_IsLayerEnable, 3, false},          {FieldClass_IsLayerEnable, -1, false},
      {FieldClass_IsLayerAttributeEnable, 1, false}, {FieldClass_IsLayerAttributeEnable, 2, true},
      {FieldClass_IsLayerLoopXEnable, 0, true},      {FieldClass_IsLayerLoopXEnable, 2, false},
      {FieldClass_IsLayerLoopYEnable, 2, true},      {FieldClass_IsLayerLoopYEnable, -1, false},
  };
  // Only the low byte of the answer is compared, since a bool return defines no more of the
  // register.
  for (const Query& q : queries) EXPECT_EQ(ask(q.fn, {arg(q.layer)}) & 0xFF, q.expected ? 1 : 0) << q.layer;
  EXPECT_EQ(ask(FieldClass_GetChipIDOfPosition, {0, 0, 0}), 0x0105) << "chip 5 of image 1";
  EXPECT_EQ(ask(FieldClass_GetChipIDOfPosition, {2, 0, 0}), 0x0201) << "taken over unchanged";
}

// Zones are clamped into the map read before them.
TEST_F(MapFilesTest, ZonesClampIntoTheMap) {
  Map m;
  m.width = 30;
  m.height = 10;
  // Group, ratio, left, top, width, height. The first zone starts right of the map, the second is
  // empty and the third runs past the bottom edge.
  m.zones = {{-2, 40, 250, 3, 20, 4}, {7, 9, 0, 0, 0, 0}, {1, 255, 5, 8, 10, 10}};
  read_map(m);
  ASSERT_EQ(field().encounter_count, 3);
  const FieldEncountZone* z = guest_ptr<FieldEncountZone>(field().encounter_zones);
  struct Expect {
    int32_t group, ratio, left, top, right, bottom;
  };
  // On the 30 by 10 map, the first zone's left 250 becomes 29 and its right 29 + 20 - 1 = 48
  // becomes 29. The empty zone's right and bottom of -1 become 0. The third zone ends at 5 + 10 -
  // 1 = 14 and at 8 + 10 - 1 = 17, clamped to 9.
  const Expect want[] = {{-2, 40, 29, 3, 29, 6}, {7, 9, 0, 0, 0, 0}, {1, 255, 5, 8, 14, 9}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(z[i].group, want[i].group);
    EXPECT_EQ(z[i].ratio, want[i].ratio);
    EXPECT_EQ(z[i].left, want[i].left);
    EXPECT_EQ(z[i].top, want[i].top);
    EXPECT_EQ(z[i].right, want[i].right);
    EXPECT_EQ(z[i].bottom, want[i].bottom);
  }
  Map empty;
  read_map(empty);
  EXPECT_EQ(field().encounter_count, 0);
  EXPECT_NE(field().encounter_zones, 0u) << "an allocation also for no zones";
}

// The attribute word and floor value split into the row's ints; the header
// from the block's trailer.
TEST_F(MapFilesTest, AttributeRowsSplitByTheShifts) {
  // Each slot's image id selects its block from the file: slot 0 takes block 2 and slot 1 block 5.
  field().chip_images[0].image = 2;
  field().chip_images[1].image = 5;
  ChipBlock two;
  two.rows = {{chip_word(0x3C, 1, 1, 4, 3, 21, 9, 0xB), 0x9A5A5A}, {chip_word(0xFF), 0x000001}};
  two.trailer[0] = 0x77;
  two.trailer[1] = 0xE5;  // low five bits 5, bits 5-6: 3
  ChipBlock five;
  // All bits set, so each field comes out at its largest value and shows the width of its mask.
  five.rows = {{0xFFFFFFFF, 0xFFFFFF}};
  read_attributes(attribute_file({{2, two}, {5, five}}));
  struct Row {
    int slot, index;
    std::array<int32_t, 11> ints;
  };
  // The ints run base, pass byte, floor, the six shifted fields, the top four bits and the flag.
  // In the first row 0x9A5A5A splits into floor 0x1A5A5A and flag 1; the last row's base is 1 *
  // 256 + 0.
  const Row rows[] = {
      {0, 0, {0, 0x3C, 0x1A5A5A, 1, 1, 4, 3, 21, 9, 0xB, 1}},
      {0, 1, {1, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0, 2, {}},  // beyond the block's rows: zero
      {1, 0, {256, 0xFF, 0x7FFFFF, 1, 3, 31, 7, 31, 15, 15, 1}},
  };
  for (const Row& r : rows) EXPECT_EQ(row(r.slot, r.index), r.ints) << r.slot << " " << r.index;
  const FieldChipAttributeHeader h = field().chip_attr_headers[0];
  EXPECT_EQ(h.trailer0, 0x77);
  EXPECT_EQ(h.trailer1_low, 5);
  EXPECT_EQ(h.trailer1_high, 3);
  EXPECT_EQ(h.rows, 2);
  EXPECT_EQ(field().chip_attr_headers[1].rows, 1);
}

// Broken blocks leave the slot's table zero: an offset past the file, rows
// running past it, a trailer cut off; a count above 256 reads 256 rows and
// a negative count none.
TEST_F(MapFilesTest, AttributeBlocksOutsideTheFile) {
  struct Case {
    const char* name;
    std::function<void(AttributeFile&)> cut;
    bool loaded;
    int32_t rows;
  };
  ChipBlock block;
  block.rows = {{chip_word(0x11), 0}, {chip_word(0x22), 0}};
  // Offsets are little-endian, so the second case changes the low byte of id 3's entry at 4 + 4 *
  // 3 = 16. Cutting three bytes removes the trailer and one byte of the last row, cutting one only
  // half the trailer. In the last case 0x80 lands in the count's high byte and makes it negative,
  // which loads as zero rows.
  const Case cases[] = {
      {"whole", [](AttributeFile&) {}, true, 2},
      {"offset past the end", [](AttributeFile& f) { f.bytes[4 + 4 * 3] = 0xF0; }, false, 0},
      {"rows past the end", [](AttributeFile& f) { f.bytes.erase(f.bytes.end() - 3, f.bytes.end()); }, false, 0},
      {"trailer cut", [](AttributeFile& f) { f.bytes.pop_back(); }, false, 0},
      {"negative count", [](AttributeFile& f) { f.bytes[f.block_at[3]] = 0x80; }, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    field().chip_images[0].image = 3;
    // The nines tell a header that was left alone from one written with zero rows.
    field().chip_attr_headers[0] = FieldChipAttributeHeader{9, 9, 9, 9};
    AttributeFile file = attribute_file({{3, block}});
    c.cut(file);
    read_attributes(file);
    // Int 1 of a row is the pass byte, 0x11 in the block's first row; it stays 0 when the block is
    // refused or gives no rows.
    EXPECT_EQ(row(0, 0)[1], c.loaded && c.rows > 0 ? 0x11 : 0);
    EXPECT_EQ(field().chip_attr_headers[0].rows, c.loaded ? c.rows : 9);
  }
  ChipBlock many;
  // The block really holds 300 rows, so the clamp to 256 is what stops the reader and not the end
  // of the file.
  many.rows.assign(300, ChipRow{chip_word(0x44), 0});
  many.stored_count = 300;
  field().chip_images[0].image = 1;
  AttributeFile file = attribute_file({{1, many}});
  int64_t at = 0;
  int32_t n = 0;
  // The size passed drops the 44 rows above 256 and one byte more: 256 rows still fit, but their
  // trailer is one byte short.
  EXPECT_FALSE(
      chip_block_fits(file.bytes.data(), static_cast<int64_t>(file.bytes.size()) - 300 * 7 + 256 * 7 - 1, 1, &at, &n))
      << "the trailer after 256 rows is missing";
  read_attributes(file);
  EXPECT_EQ(field().chip_attr_headers[0].rows, 256);
  // Row 255 is the last of the 256, so the clamp must not stop one row early.
  EXPECT_EQ(row(0, 255)[1], 0x44);
}

// The entry check: every piece cut or overstated answers false.
TEST_F(MapFilesTest, EntryBoundsCatchEveryPiece) {
  Map m;
  m.width = 3;
  m.height = 2;
  // Both optional arrays are on, so the size check has to count all four bytes per cell: 6 cells
  // take 24 bytes.
  Layer l = cell_layer(3, 2);
  l.attributes = true;
  l.byte_map = true;
  m.layers = {l, cell_layer(3, 2)};
  m.zones = {{1, 2, 0, 0, 1, 1}};
  Event e = chara_event(4, 1, 1);
  // Three lines of lengths 3, 0 and 1; the empty one still takes its length byte.
  e.lines = {{1, 2, 3}, {}, {9}};
  m.events = {e, fixed_event(5)};
  const Entry whole = build(m);
  struct Case {
    const char* name;
    std::function<void(Entry&)> change;
  };
  // Each case breaks one piece of a copy of the sound entry. The first puts the event section at
  // size - 4, where its five leading bytes end one past the entry; the overstated counts and
  // lengths make the walk run off the end.
  const Case cases[] = {
      {"event offset past the end", [](Entry& x) { x.set_be32(0, static_cast<uint32_t>(x.bytes.size() - 4)); }},
      {"info cut", [](Entry& x) { x.bytes.resize(x.layer_count); }},
      {"layer headers cut", [](Entry& x) { x.bytes.resize(x.layer_headers[1] + 3); }},
      {"width 0 with layers", [](Entry& x) { x.set_be16(x.info + 4, 0); }},
      {"negative height", [](Entry& x) { x.set_be16(x.info + 6, 0xFFFF); }},
      {"width overstated", [](Entry& x) { x.set_be16(x.info + 4, 300); }},
      {"layer count overstated", [](Entry& x) { x.bytes[x.layer_count] = 200; }},
      {"zone count overstated", [](Entry& x) { x.bytes[x.zone_count] = 255; }},
      {"event count overstated", [](Entry& x) { x.bytes[x.events + 4] = 3; }},
      {"line count overstated", [](Entry& x) { x.set_be16(x.event_at[1] + 63, 40); }},
      {"negative line count", [](Entry& x) { x.set_be16(x.event_at[0] + 63, 0x8000); }},
      {"line length overstated", [](Entry& x) { x.bytes[x.event_at[0] + 65] = 200; }},
      {"last event cut", [](Entry& x) { x.bytes.resize(x.end - 1); }},
  };
  // The unchanged entry must pass first, or the refusals below would prove nothing.
  EXPECT_TRUE(map_entry_fits(whole.bytes.data(), static_cast<int64_t>(whole.bytes.size())));
  for (const Case& c : cases) {
    Entry x = whole;
    c.change(x);
    EXPECT_FALSE(map_entry_fits(x.bytes.data(), static_cast<int64_t>(x.bytes.size()))) << c.name;
  }
  Map flat;
  flat.width = 0;
  const Entry no_layers = build(flat);
  EXPECT_TRUE(map_entry_fits(no_layers.bytes.data(), static_cast<int64_t>(no_layers.bytes.size())))
      << "a map without layers needs no size";
}

}  // namespace

namespace {

// At file scope because the hook is a lambda without captures and can only count through something
// global.
int g_info_hook_calls = 0;

// The entry hook answering for the reader: LoadMapInfo returns at once with
// the hook's x0; a zero answer reads the map.
TEST_F(MapFilesTest, EntryHookAnswersForTheReader) {
  Map m;
  m.width = 9;
  const Entry e = build(m);
  const uint64_t block = load(e.bytes);
  g_info_hook_calls = 0;
  guest_hook_install(GuestHook::kEnhGame, [](GuestContext* c, uint64_t site) {
    // The hook is asked at other entry sites too; 0 lets them run as usual.
    if (site != 0x3bb03c) return 0;
    ++g_info_hook_calls;
    c->x[0] = 0x55;
    return 1;
  });
  // Differs from the 9 in the entry, so an unchanged 3 shows that the stream was not read.
  field().map_width = 3;
  // The map info starts after the entry's 4-byte event offset, hence block + 4 with position 0.
  EXPECT_EQ(on_field(FieldClass_LoadMapInfo, {block + 4, 0}), 0x55u);
  EXPECT_EQ(field().map_width, 3) << "nothing read";
  EXPECT_EQ(g_info_hook_calls, 1);
  // With the hook gone the same call reads the map, which shows that the entry was valid and that
  // only the hook had held it back.
  guest_hooks_reset_for_tests();
  EXPECT_EQ(on_field(FieldClass_LoadMapInfo, {block + 4, 0}) & 0xFF, 1u);
  EXPECT_EQ(field().map_width, 9);
}

}  // namespace

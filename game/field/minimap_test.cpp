// The minimap on builder maps: the image of layer 0 read back from texture
// 110 with its wrap modes, the window that follows the look chara, the
// floor pieces and markers at the frame lists, the follower blink, the
// enable tests with the layout hook, and the player's data that does not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_flags_fixture.h"
#include "game/field/field_states.guest.h"
#include "game/field/map_fixture.h"
#include "game/field/minimap.guest.h"
#include "game/field/view_modes.guest.h"
#include "render/frame_lists.h"
#include "render/gl_enums.h"
#include "render/texture_table.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"

namespace {

constexpr uint64_t kUnpackShifts = 0x6f798, kSideWord = 0x45cb58, kMiniMapStart = 0x6f5c8;
constexpr int kTexture = 110;
constexpr int kColours = 4;

// A draw of the frame: its rectangle, alpha, and for the image its texels.
struct Draw {
  bool image;
  int x, y, w, h;
  int alpha;
  std::array<int, 3> rgb{};  // fills only
  int u = 0, v = 0, uw = 0, vh = 0;
  bool operator==(const Draw&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Draw& d) {
  os << (d.image ? "image" : "fill") << " (" << d.x << ", " << d.y << ") " << d.w << "x" << d.h << " a " << d.alpha;
  if (d.image) return os << " texels (" << d.u << ", " << d.v << ") " << d.uw << "x" << d.vh;
  return os << " rgb " << d.rgb[0] << "," << d.rgb[1] << "," << d.rgb[2];
}
Draw fill(int x, int y, int w, int h, int alpha, std::array<int, 3> rgb = {0, 0, 0}) {
  return Draw{false, x, y, w, h, alpha, rgb};
}
Draw drawn(int x, int y, int w, int h, int alpha, int u, int v, int uw, int vh) {
  return Draw{true, x, y, w, h, alpha, {}, u, v, uw, vh};
}

int side_word = 0;
std::vector<uint64_t> layout_sites;
int layout_answer = 0;
int record_layout(GuestContext*, uint64_t site) {
  layout_sites.push_back(site);
  return layout_answer;
}

class MiniMapTest : public MapTest {
 protected:
  bool with_app() const override { return true; }
  void SetUp() override {
    MapTest::SetUp();
    make_graphics(640, 384);
    game().graphics = graphics_addr();
    image().write(kUnpackShifts, std::array<int32_t, 2>{-16, -8});
    image().write(kMiniMapStart, std::array<int32_t, 2>{100, 0});  // opacity, left column
    write_field_flag_tables(image(), flag_sizes_, variable_sizes_);
    side_word = 0;
    image().write<uint64_t>(kSideWord, guest_addr(&side_word));
    system()[171] = kColours;
    for (int i = 0; i < kColours; ++i)
      for (int c = 0; c < 3; ++c) system()[172 + 3 * i + c] = static_cast<uint8_t>(10 * (i + 1) + c);
    for (int k = 0; k < 8; ++k) system()[184 + k] = static_cast<uint8_t>(k < kColours ? k : 9);
    for (int k = 0; k < 43; ++k)
      for (int c = 0; c < 3; ++c) system()[191 + 3 * k + c] = static_cast<uint8_t>(100 + k + 50 * c);
    field().minimap_flag = 1;
    game().minimap_setting = 1;
    field().minimap_opacity = 100;
    field().look_index = 0;
    field().player_chara = guest_addr(&field().charas[0]);
    field().charas[0].event_id = 0;
    field().charas[0].flags = 0xC00;  // shown, bit 0x800 among them
    layout_sites.clear();
    layout_answer = 0;
    guest_hook_install(GuestHook::kEnhLayout, record_layout);
  }
  void TearDown() override {
    guest_hook_switch_set(kHookSwitchEnhance, false);
    guest_hooks_reset_for_tests();
    image().write<uint64_t>(kSideWord, 0);
    MapTest::TearDown();
  }

  // A map of one layer whose cell (x, y) holds chip 1 + (x + 2y) % 5; chip
  // row r of chip image 0 has minimap kind r - 1 (kind 4's colour index is
  // past the colour count).
  void map(int16_t w, int16_t h, bool loop_x = false, bool loop_y = false) {
    mapdata::Map m;
    m.width = w;
    m.height = h;
    mapdata::Layer l;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) l.chips.push_back(static_cast<uint16_t>(chip_at(x, y)));
    l.loop_x = loop_x;
    l.loop_y = loop_y;
    m.layers.push_back(l);
    read_map(m);
    field().chip_images[0].image = 0;
    mapdata::ChipBlock block;
    for (uint32_t r = 0; r < 6; ++r)
      block.rows.push_back({mapdata::chip_word(15, 0, 0, 0, 0, 0, 0, r == 0 ? 0 : r - 1), 0});
    read_attributes(mapdata::attribute_file({{0, block}}));
    for (int r = 1; r < 6; ++r) ASSERT_EQ(row(0, r)[kChipMinimap], r - 1);
    field().minimap_flag = 1;  // the map reader set the map's own
  }
  static int chip_at(int x, int y) { return 1 + (x + 2 * y) % 5; }
  // The RGBA a cell's chip shows: colour (kind) with alpha 0 for colour 0.
  std::array<uint8_t, 4> colour_of_chip(int chip) const {
    const int kind = chip - 1;
    const int i = kind < kColours ? kind : 0;
    const uint8_t a = i == 0 ? 0 : 255;
    return {static_cast<uint8_t>(10 * (i + 1)), static_cast<uint8_t>(10 * (i + 1) + 1),
            static_cast<uint8_t>(10 * (i + 1) + 2), a};
  }
  void look_at(int32_t x, int32_t y) {
    field().charas[0].cell_x = x;
    field().charas[0].cell_y = y;
  }

  KelTexture& minimap_texture() { return guest_ptr<KelTexture>(game().texture_manager.textures)[kTexture]; }
  std::array<uint8_t, 4> texel(int x, int y) {
    const KelTexture& t = minimap_texture();
    std::array<uint8_t, 4> out{};
    std::memcpy(out.data(), guest_ptr<uint8_t>(t.pixels) + 4 * (size_t(y) * t.texture_width + x), 4);
    return out;
  }

  // The frame's draws of one call (the floor-piece lists it allocates stay
  // on memory list 0 until the fixture ends).
  std::vector<Draw> draws(GuestFn fn, std::initializer_list<uint64_t> args = {}) {
    gl_frame_clear_lists();
    std::vector<uint64_t> x{field_addr(), graphics_addr()};
    x.insert(x.end(), args.begin(), args.end());
    call_with(fn, x, {});
    std::vector<Draw> out;
    const uint32_t name = minimap_texture().texture_name;
    for (const DrawRecord& d : gl_frame.draws) {
      float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f, u0 = 1e9f, v0 = 1e9f, u1 = -1e9f, v1 = -1e9f;
      for (uint32_t k = 0; k < d.count; ++k) {
        const FrameVertex& v = gl_frame.vertices[d.first + k];
        x0 = std::min(x0, v.pos[0]), y0 = std::min(y0, v.pos[1]);
        x1 = std::max(x1, v.pos[0]), y1 = std::max(y1, v.pos[1]);
        u0 = std::min(u0, v.uv[0]), v0 = std::min(v0, v.uv[1]);
        u1 = std::max(u1, v.uv[0]), v1 = std::max(v1, v.uv[1]);
      }
      const FrameVertex& c = gl_frame.vertices[d.first];
      Draw r{};
      r.image = d.texture >= 0;
      EXPECT_TRUE(!r.image || d.texture == static_cast<int32_t>(name)) << d.texture;
      r.x = static_cast<int>(std::lround(x0));
      r.y = static_cast<int>(std::lround(y0));
      r.w = static_cast<int>(std::lround(x1 - x0));
      r.h = static_cast<int>(std::lround(y1 - y0));
      r.alpha = static_cast<int>(std::lround(c.col[3] * 255));
      if (r.image) {
        const float tw = static_cast<float>(minimap_texture().texture_width);
        const float th = static_cast<float>(minimap_texture().texture_height);
        r.u = static_cast<int>(std::lround(u0 * tw));
        r.v = static_cast<int>(std::lround(v0 * th));
        r.uw = static_cast<int>(std::lround((u1 - u0) * tw));
        r.vh = static_cast<int>(std::lround((v1 - v0) * th));
      } else {
        for (int k = 0; k < 3; ++k) r.rgb[k] = static_cast<int>(std::lround(c.col[k] * 255));
      }
      out.push_back(r);
    }
    return out;
  }
  std::vector<Draw> frame() { return draws(FieldClass_DrawMiniMap); }
  std::array<int32_t, 4> window() const {
    const FieldClass& f = const_cast<MiniMapTest*>(this)->field();
    return {f.minimap_window[0], f.minimap_window[1], f.minimap_window[2], f.minimap_window[3]};
  }
  // Marker kind k's colour.
  static std::array<int, 3> marker(int k) { return {100 + k, 150 + k, 200 + k}; }

  uint32_t flag_sizes_[5] = {4, 3, 16, 16, 1};
  uint32_t variable_sizes_[5] = {128, 32, 80, 24, 8};
};

// The image of layer 0, one texel a cell, built when the 3D view is applied;
// the window, the floor pieces and the player's marker of each map.
TEST_F(MiniMapTest, FloorPiecesOnBuilderMaps) {
  struct Shape {
    int16_t w, h;
    bool loop_x, loop_y;
  };
  struct Case {
    const char* name;
    Shape map;
    std::array<int32_t, 3> look_and_side;  // the look chara's cell, the side word
    std::array<int32_t, 4> window;         // L, T, R, B
    std::array<uint32_t, 2> wraps;         // S, T
    std::vector<Draw> draws;               // after the backdrop
  };
  const uint32_t clamp = gl::CLAMP_TO_EDGE, repeat = gl::REPEAT;
  const Draw player = fill(6 + 58, 6 + 58, 4, 4, 255, marker(1));  // at window cell (30, 30)
  const Case cases[] = {
      {"40 x 30, no loop",
       {40, 30, false, false},
       {5, 5, 0},
       {0, 0, 40, 30},
       {clamp, clamp},
       {drawn(16, 21, 80, 60, 255, 0, 0, 40, 30), fill(16 + 8, 21 + 8, 4, 4, 255, marker(1))}},
      {"100 x 100, no loop, at (10, 50): the left piece emptied",
       {100, 100, false, false},
       {10, 50, 0},
       {-20, 20, 40, 80},
       {clamp, clamp},
       {drawn(46, 6, 80, 120, 255, 0, 20, 40, 60), player}},
      {"100 x 100 looping across: the left piece from the other side",
       {100, 100, true, false},
       {10, 50, 0},
       {-20, 20, 40, 80},
       {repeat, clamp},
       {drawn(6, 6, 40, 120, 255, 80, 20, 20, 60), drawn(46, 6, 80, 120, 255, 0, 20, 40, 60), player}},
      {"100 x 100 looping both ways at (90, 95)",
       {100, 100, true, true},
       {90, 95, 0},
       {60, 65, 120, 125},
       {repeat, repeat},
       {drawn(6, 6, 80, 70, 255, 60, 65, 40, 35), drawn(86, 6, 40, 70, 255, 0, 65, 20, 35),
        drawn(6, 76, 80, 50, 255, 60, 0, 40, 25), drawn(86, 76, 40, 50, 255, 0, 0, 20, 25), player}},
      {"70 x 64, no loop, near the bottom right: the right and bottom pieces emptied",
       {70, 64, false, false},
       {65, 60, 0},
       {35, 30, 95, 90},
       {clamp, clamp},
       {drawn(6, 6, 70, 68, 255, 35, 30, 35, 34), player}},
      {"40 x 30 with the side word set",
       {40, 30, false, false},
       {0, 0, 1},
       {0, 0, 40, 30},
       {clamp, clamp},
       {drawn(524, 67, 80, 60, 255, 0, 0, 40, 30), fill(524, 67, 2, 2, 255, marker(1))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    map(c.map.w, c.map.h, c.map.loop_x, c.map.loop_y);
    look_at(c.look_and_side[0], c.look_and_side[1]);
    side_word = c.look_and_side[2];
    on_field(FieldClass_InitMiniMap);
    on_field(FieldClass_LoadMiniMap);
    EXPECT_EQ(field().minimap_texture, kTexture);
    on_field(FieldClass_MoveMiniMap);
    EXPECT_EQ(window(), c.window);
    // The image: every cell's colour, rows and columns past the map repeating it.
    const KelTexture& t = minimap_texture();
    EXPECT_EQ(t.image_width, c.map.w);
    EXPECT_EQ(t.image_height, c.map.h);
    int wrong = 0;
    for (int y = 0; y < c.map.h; ++y)
      for (int x = 0; x < c.map.w; ++x) wrong += texel(x, y) != colour_of_chip(chip_at(x, y));
    EXPECT_EQ(wrong, 0);
    const TextureRecord* r = texture_find(t.texture_name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->wrap_s, c.wraps[0]);
    EXPECT_EQ(r->wrap_t, c.wraps[1]);
    const bool side = c.look_and_side[2] != 0;
    std::vector<Draw> want = {fill(side ? 514 : 6, side ? 52 : 6, 120, 120, 178)};
    want.insert(want.end(), c.draws.begin(), c.draws.end());
    EXPECT_EQ(frame(), want);
  }
}

// Window columns of map columns on a looping layer, and the range test.
TEST_F(MiniMapTest, OffsetsAndRanges) {
  map(100, 100, true, false);
  field().minimap_window[0] = 65;
  field().minimap_window[1] = 0;
  field().minimap_window[2] = 125;
  field().minimap_window[3] = 60;
  const uint64_t w = guest_addr(field().minimap_window);
  struct Case {
    int32_t x, dx;
  };
  for (const Case& c : {Case{10, 45}, Case{60, -5}, Case{65, 0}, Case{99, 34}, Case{0, 35}, Case{64, -1}})
    EXPECT_EQ(ask(FieldClass_GetMiniMapOffsetX, {w, arg(c.x)}), c.dx) << c.x;
  struct Range {
    int32_t x, y, w, h;
    bool valid;
  };
  const Range ranges[] = {{60, 5, 1, 1, false},  {60, 5, 6, 1, true},  {10, 5, 1, 1, true},
                          {10, 60, 1, 1, false}, {10, 59, 1, 1, true}, {10, 0, 1, 1, true}};
  for (const Range& r : ranges)
    EXPECT_EQ(ask(FieldClass_IsValidMiniMapRange, {arg(r.x), arg(r.y), arg(r.w), arg(r.h)}) & 0xff, r.valid ? 1 : 0)
        << r.x << "," << r.y << " " << r.w << "x" << r.h;
  // Without the loop: dx = x - L.
  map(100, 100);
  field().minimap_window[0] = 10;
  EXPECT_EQ(ask(FieldClass_GetMiniMapOffsetX, {w, arg(60)}), 50);
  EXPECT_EQ(ask(FieldClass_GetMiniMapOffsetY, {w, arg(3)}), 3);
  EXPECT_EQ(ask(FieldClass_IsValidMiniMapRange, {arg(8), 5, 3, 1}) & 0xff, 1) << "dx -2, 3 wide";
  EXPECT_EQ(ask(FieldClass_IsValidMiniMapRange, {arg(7), 5, 3, 1}) & 0xff, 0) << "dx -3, 3 wide";
  EXPECT_EQ(ask(FieldClass_GetMiniMapWidth), 60);
  map(40, 30);
  EXPECT_EQ(ask(FieldClass_GetMiniMapWidth), 40);
  EXPECT_EQ(ask(FieldClass_GetMiniMapHeight), 30);
  EXPECT_EQ(ask(FieldClass_GetMiniMapOriginX), 16);
  EXPECT_EQ(ask(FieldClass_GetMiniMapOriginY), 21);
}

// Markers fill one cell more to the left and above, cut to the window; the
// colours at the opacity's alpha.
TEST_F(MiniMapTest, Markers) {
  map(60, 60);
  look_at(30, 30);
  on_field(FieldClass_MoveMiniMap);  // window 0-60 both ways, origin (6, 6)
  struct Case {
    int32_t kind, x, y, w, h, opacity;
    std::vector<Draw> want;
  };
  const Case cases[] = {
      {1, 10, 10, 1, 1, 100, {fill(6 + 18, 6 + 18, 4, 4, 255, marker(1))}},
      {2, 0, 0, 1, 1, 100, {fill(6, 6, 2, 2, 255, marker(2))}},
      {3, 5, 5, 3, 2, 100, {fill(6 + 8, 6 + 8, 8, 6, 255, marker(3))}},
      {3, 5, 5, 3, 2, 50, {fill(6 + 8, 6 + 8, 8, 6, 127, marker(3))}},
      {42, 59, 59, 4, 4, 100, {fill(6 + 116, 6 + 116, 4, 4, 255, marker(42))}},  // cut at the window
      {43, 5, 5, 1, 1, 100, {}},                                                 // its colour bytes lie past the record
      {200, 5, 5, 1, 1, 100, {}},
  };
  for (const Case& c : cases) {
    field().minimap_opacity = c.opacity;
    EXPECT_EQ(draws(FieldClass_DrawMiniMapOfPoint, {arg(c.kind), arg(c.x), arg(c.y), arg(c.w), arg(c.h)}), c.want)
        << c.kind << " at " << c.x << "," << c.y;
  }
  // The backdrop's alpha at both opacities, and the image at the marker alpha.
  on_field(FieldClass_LoadMiniMap);
  for (int32_t opacity : {100, 50}) {
    field().minimap_opacity = opacity;
    const std::vector<Draw> floor = draws(FieldClass_DrawMiniMapOfFloor);
    ASSERT_EQ(floor.size(), 2u);
    EXPECT_EQ(floor[0], fill(6, 6, 120, 120, opacity == 100 ? 178 : 88));
    EXPECT_EQ(floor[1].alpha, opacity == 100 ? 255 : 127);
  }
}

// Events: only appearing ones with a marker kind; followers blink (24 frames
// shown, 8 hidden) and one is left unmarked by the flag and the variable.
TEST_F(MiniMapTest, EventsAndFollowers) {
  map(40, 30);
  look_at(20, 15);
  on_field(FieldClass_MoveMiniMap);
  // An appearing event without a marker kind: no marker.
  mapdata::Event e = mapdata::fixed_event(5, 3, 4);
  e.header[47] = 0;  // the marker kind
  std::array<uint8_t, 64> row{};
  std::copy(e.header.begin(), e.header.end(), row.begin());
  uint64_t headers[1] = {guest_addr(row.data())};
  field().event_headers = guest_addr(headers);
  field().event_count = 1;
  // Followers 0-4 are charas with event ids 30-34; followers 0, 2 and 3 marked.
  system()[48] = 7;    // the variable naming the follower to leave unmarked
  system()[293] = 9;   // its flag
  system()[294] = 10;  // follower flags 10-14
  system()[295] = 30;
  const bool marked[5] = {true, false, true, true, false};
  for (int i = 0; i < 5; ++i) {
    system()[296 + i] = marked[i] ? 1 : 0;
    system()[301 + i] = static_cast<uint8_t>(5 + i);
    FieldChara& c = field().charas[1 + i];
    c.event_id = 30 + i;
    c.flags = 0xC00;
    c.cell_x = 2 * i;
    c.cell_y = 3;
    on_field(FieldClass_SetFlag, {0, arg(10 + i), 1});
  }
  const Draw f2 = fill(16 + 6, 21 + 4, 4, 4, 255, marker(7));
  const Draw f3 = fill(16 + 10, 21 + 4, 4, 4, 255, marker(8));
  for (int32_t frame : {0, 7, 8, 23, 24, 27, 31, 32, 55, 56, 63, 64}) {
    field().mode_steps = frame;
    const bool shown = (frame / 8) % 4 != 3;
    const std::vector<Draw> got = draws(FieldClass_DrawMiniMapOfEvent);
    EXPECT_EQ(got.size(), shown ? 3u : 0u) << frame;
  }
  field().mode_steps = 0;
  const Draw first = fill(16, 21 + 4, 2, 4, 255, marker(5));  // cut at the window's left edge
  EXPECT_EQ(draws(FieldClass_DrawMiniMapOfEvent), (std::vector<Draw>{first, f2, f3}));
  // The variable names follower 2 (event id 32) and its flag is set.
  on_field(FieldClass_SetVariable, {0, 7, 32});
  EXPECT_EQ(draws(FieldClass_DrawMiniMapOfEvent), (std::vector<Draw>{first, f2, f3})) << "flag clear";
  on_field(FieldClass_SetFlag, {0, 9, 1});
  EXPECT_EQ(draws(FieldClass_DrawMiniMapOfEvent), (std::vector<Draw>{first, f3}));
  // A follower whose flag is clear, one hidden, and the player not marked.
  on_field(FieldClass_SetFlag, {0, 13, 0});
  field().charas[1].flags = 0x400;
  EXPECT_TRUE(draws(FieldClass_DrawMiniMapOfEvent).empty());
  on_field(FieldClass_SetFlag, {0, 13, 1});
  field().charas[0].flags = 0x400;  // the player without bit 0x800
  EXPECT_TRUE(draws(FieldClass_DrawMiniMapOfEvent).empty());
  EXPECT_TRUE(draws(FieldClass_DrawMiniMapOfPlayer).empty());
  field().charas[0].flags = 0xC00;
  EXPECT_EQ(draws(FieldClass_DrawMiniMapOfPlayer), (std::vector<Draw>{fill(16 + 38, 21 + 28, 4, 4, 255, marker(1))}));
}

// Map events with a marker kind: a fixed event as its area at its header's
// cell, a chara event as 1 x 1 where its chara's step ends; events without a
// kind or outside the window are not marked.
TEST_F(MiniMapTest, EventMarkers) {
  map(40, 30);
  on_field(FieldClass_MoveMiniMap);  // window 0-40, 0-30, origin (16, 21)
  struct Ev {
    mapdata::Event e;
    uint8_t w, h, kind;
  };
  std::vector<Ev> evs = {{mapdata::fixed_event(5, 5, 5), 3, 2, 3},
                         {mapdata::fixed_event(6, 8, 8), 1, 1, 0},
                         {mapdata::fixed_event(7, 45, 3), 1, 1, 4},
                         {mapdata::chara_event(40, 0, 0), 4, 4, 6},
                         {mapdata::fixed_event(8, 0, 0), 1, 1, 2}};
  std::vector<std::array<uint8_t, 64>> rows(evs.size());
  std::vector<uint64_t> headers;
  for (size_t i = 0; i < evs.size(); ++i) {
    evs[i].e.header[4] = evs[i].w;
    evs[i].e.header[5] = evs[i].h;
    evs[i].e.header[47] = evs[i].kind;
    std::copy(evs[i].e.header.begin(), evs[i].e.header.end(), rows[i].begin());
    headers.push_back(guest_addr(rows[i].data()));
  }
  field().event_headers = guest_addr(headers.data());
  field().event_count = static_cast<int32_t>(headers.size());
  FieldChara& c = field().charas[7];  // the chara of event 40, standing
  c.event_id = 40;
  on_field(FieldClass_SetCharaPosition, {guest_addr(&c), 0, 12, 9, 1});
  field().mode_steps = 24;  // followers hidden
  EXPECT_EQ(draws(FieldClass_DrawMiniMapOfEvent),
            (std::vector<Draw>{fill(16 + 8, 21 + 8, 8, 6, 255, marker(3)), fill(16 + 22, 21 + 16, 4, 4, 255, marker(6)),
                               fill(16, 21, 2, 2, 255, marker(2))}));
}

// The map's flag and the player's setting, the layout hook at the entry.
TEST_F(MiniMapTest, EnableTestsAndTheLayoutHook) {
  map(40, 30);
  on_field(FieldClass_LoadMiniMap);
  on_field(FieldClass_MoveMiniMap);
  struct Case {
    uint8_t flag;
    uint32_t setting;
    bool hooks;
    int answer;
    size_t draws;
  };
  const Case cases[] = {
      {1, 1, false, 0, 3}, {1, 0, false, 0, 0}, {0, 1, false, 0, 0},
      {1, 0, true, 0, 0},  {1, 1, true, 0, 3},  {1, 1, true, 1, 0},
  };
  for (const Case& c : cases) {
    field().minimap_flag = c.flag;
    game().minimap_setting = c.setting;
    guest_hook_switch_set(kHookSwitchEnhance, c.hooks);
    layout_answer = c.answer;
    layout_sites.clear();
    EXPECT_EQ(frame().size(), c.draws) << +c.flag << " " << c.setting << " " << c.hooks << " " << c.answer;
    EXPECT_EQ(std::count(layout_sites.begin(), layout_sites.end(), 0x3caf38u), c.hooks ? 1 : 0);
    EXPECT_EQ(ask(FieldClass_IsMiniMapEnable) & 0xff, c.flag != 0 && c.setting != 0 ? 1 : 0);
  }
}

// What the player's data cannot make the image do: no texture 110 or an
// empty map build nothing; chips without a record are kind 0; no floor
// colours leave one transparent entry; without the image only the backdrop.
TEST_F(MiniMapTest, DataThatDoesNotFit) {
  map(40, 30);
  field().minimap_texture = 600;
  EXPECT_EQ(draws(FieldClass_DrawMiniMapOfFloor), (std::vector<Draw>{fill(6, 6, 120, 120, 178)}));
  for (int32_t count : {110, 100}) {
    game().texture_manager.texture_count = count;
    field().minimap_texture = 0;
    on_field(FieldClass_LoadMiniMap);
    EXPECT_EQ(field().minimap_texture, 0) << count;
  }
  game().texture_manager.texture_count = 512;
  for (auto [w, h] : {std::pair{0, 30}, std::pair{40, 0}, std::pair{-3, 30}, std::pair{30000, 30000}}) {
    field().map_width = w;
    field().map_height = h;
    EXPECT_EQ(ask(FieldClass_CreateMiniMapImage), 0) << w << "x" << h;
  }
  // Chip 0x305 (a page without a table) and chips past the rows: kind 0.
  map(4, 1);
  FieldMapLayer& layer = guest_ptr<FieldMapLayer>(field().layers)[0];
  uint16_t* cells = guest_ptr<uint16_t>(layer.cells);
  cells[0] = 0x305;
  cells[1] = 0x0f0;
  cells[2] = 3;
  system()[184] = 2;  // kind 0 shows colour 2
  EXPECT_EQ(ask(FieldClass_CreateMiniMapImage), kTexture);
  EXPECT_EQ(texel(0, 0), colour_of_chip(3));
  EXPECT_EQ(texel(1, 0), colour_of_chip(3));
  EXPECT_EQ(texel(2, 0), colour_of_chip(3));
  system()[184] = 0;
  // No floor colours: every cell transparent black.
  system()[171] = 0;
  EXPECT_EQ(ask(FieldClass_CreateMiniMapImage), kTexture);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(texel(x, 0), (std::array<uint8_t, 4>{0, 0, 0, 0})) << x;
  // A layer without cells: chip 0 everywhere.
  system()[171] = kColours;
  system()[184] = 1;
  layer.has_cells = 0;
  EXPECT_EQ(ask(FieldClass_CreateMiniMapImage), kTexture);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(texel(x, 0), colour_of_chip(2)) << x;
}

// The two chip images' disposals without a caller.
TEST_F(MiniMapTest, ChipImageDisposals) {
  KelTexture* textures = guest_ptr<KelTexture>(game().texture_manager.textures);
  for (GuestFn fn : {FieldClass_DisposeChipImages, FieldClass_ReleaseChipImages}) {
    for (int n : {107, 108, 109})
      ASSERT_EQ(call(KelTexture_CreateTexture_size, {guest_addr(&textures[n]), 4, 4}) & 0xff, 1u) << n;
    const uint64_t result = on_field(fn);
    if (fn == FieldClass_ReleaseChipImages) {
      EXPECT_EQ(result, field_addr());
    }
    EXPECT_EQ(textures[108].texture_name, 0u);
    EXPECT_EQ(textures[109].texture_name, 0u);
    EXPECT_NE(textures[107].texture_name, 0u);
    call(KelTexture_Release, {guest_addr(&textures[107])});
  }
}

// The floor-piece value routines and the wrap tests on their own.
TEST_F(MiniMapTest, FloorPieceRoutines) {
  map(100, 80, false, true);
  std::array<int32_t, 4> win = {-20, 70, 40, 130};
  const uint64_t w = guest_addr(win.data());
  struct Case {
    GuestFn fn;
    int32_t value;
  };
  const Case cases[] = {
      {FieldClass_GetMiniMapFloorPositionLTX, 0},  {FieldClass_GetMiniMapFloorPositionLTY, 0},
      {FieldClass_GetMiniMapFloorPositionLTW, 20}, {FieldClass_GetMiniMapFloorPositionLTH, 10},
      {FieldClass_GetMiniMapFloorPositionLTU, 80}, {FieldClass_GetMiniMapFloorPositionLTV, 70},
      {FieldClass_GetMiniMapFloorPositionRBX, 20}, {FieldClass_GetMiniMapFloorPositionRBY, 10},
      {FieldClass_GetMiniMapFloorPositionRBW, 40}, {FieldClass_GetMiniMapFloorPositionRBH, 50},
      {FieldClass_GetMiniMapFloorPositionRBU, 0},  {FieldClass_GetMiniMapFloorPositionRBV, 0},
      {FieldClass_GetMiniMapFloorPositionRTX, 20}, {FieldClass_GetMiniMapFloorPositionLBY, 10},
      {FieldClass_GetMiniMapFloorPositionLBW, 20}, {FieldClass_GetMiniMapFloorPositionRTH, 10},
      {FieldClass_GetMiniMapFloorPositionRTW, 40}, {FieldClass_GetMiniMapFloorPositionLBH, 50},
  };
  for (const Case& c : cases) EXPECT_EQ(ask(c.fn, {w}), c.value);
  // LT and LB wrap across (no loop): emptied; RT and RB do not; the rows loop.
  struct Face {
    GuestFn fn;
    bool emptied;
  };
  const Face faces[] = {{FieldClass_SetMiniMapFloorPositionOutRangeFaceLT, true},
                        {FieldClass_SetMiniMapFloorPositionOutRangeFaceRT, false},
                        {FieldClass_SetMiniMapFloorPositionOutRangeFaceLB, true},
                        {FieldClass_SetMiniMapFloorPositionOutRangeFaceRB, false}};
  for (const Face& f : faces) {
    MiniMapFloorPosition p{1, 2, 3, 4, 5, 6};
    on_field(f.fn, {w, guest_addr(&p)});
    EXPECT_EQ(p.w == 0 && p.h == 0, f.emptied);
    EXPECT_EQ(p.u, 5);
  }
  MiniMapFloorPosition p{1, 2, 3, 4, 5, 6};
  on_field(FieldClass_ClearMiniMapFloorPosition, {guest_addr(&p)});
  EXPECT_EQ((std::array<int32_t, 6>{p.dx, p.dy, p.w, p.h, p.u, p.v}), (std::array<int32_t, 6>{1, 2, 0, 0, 5, 6}));
}

}  // namespace

// Map-cell ranges and map layers: tile draws from a map sheet made through
// the GLES entry points, the frame lists they leave compared byte for byte.
//
// The scene: a 960 x 576 drawable (1.5 times the 640 x 384 screen), the
// viewport over all of it, and a projection that puts a 512 x 256 map-pixel
// area over the clip space (x / 256 - 1, 1 - y / 128: exact in floats), so
// that a map pixel's position, the layer's placement and its composite can be
// written down exactly.
#include "render/map_layers.h"

#include <array>
#include <cmath>
#include <functional>

#include "support/frame_lists_expect.h"
#include "support/gl_harness.h"
#include "support/synthetic_image.h"

namespace {

constexpr uint32_t kSheet = 5;   // the map sheet
constexpr uint32_t kSprite = 6;  // an ordinary texture
constexpr int32_t kLayer0 = static_cast<int32_t>(kMapLayerIdBase);
constexpr int32_t kLayer1 = static_cast<int32_t>(kMapLayerIdBase + 1);
constexpr std::array<int32_t, 4> kFull = {0, 0, 960, 576};

const float kOrtho[16] = {1.0f / 256, 0, 0, 0, 0, -1.0f / 128, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
const float kOrthoUp[16] = {1.0f / 256, 0, 0, 0, 0, 1.0f / 128, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};

// A 32 x 32 map-pixel tile at (x, y) cut from sheet cell (col, row).
struct Tile {
  float x, y;
  int col, row;
};

void expect_layers(const std::vector<MapLayer>& want) {
  const std::vector<MapLayer>& got = gl_map_layers();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const MapLayer &g = got[i], &w = want[i];
    EXPECT_EQ(g.id, w.id) << i;
    EXPECT_EQ(g.k, w.k) << i;
    using Clip = std::array<int32_t, 4>;
    EXPECT_EQ((Clip{g.clip_x, g.clip_y, g.clip_w, g.clip_h}), (Clip{w.clip_x, w.clip_y, w.clip_w, w.clip_h})) << i;
    EXPECT_EQ(g.target_w, w.target_w) << i;
    EXPECT_EQ(g.target_h, w.target_h) << i;
    using Rect = std::array<double, 6>;
    EXPECT_EQ((Rect{g.x0, g.y0, g.w, g.h, g.off_x, g.off_y}), (Rect{w.x0, w.y0, w.w, w.h, w.off_x, w.off_y})) << i;
  }
}

// The fragment state of the game's tile draws: MODULATE, no alpha test.
UniformRecord sheet_uniform() {
  UniformRecord u{};
  u.tex_on = 1;
  u.alpha_func = 7;
  return u;
}
UniformRecord with_flags(UniformRecord u, uint32_t flags) {
  u.flags = flags;
  return u;
}
UniformRecord composite_uniform() {
  UniformRecord u{};
  u.tex_on = 1;
  u.alpha_func = 7;
  u.flags = kUniformLayerComposite;
  return u;
}
UniformRecord erase_uniform(bool mask) {
  UniformRecord u = sheet_uniform();
  u.alpha_func = 6;
  u.alpha_ref = 0.99f;
  u.flags = kUniformErase | (mask ? kUniformEraseMask : 0u);
  return u;
}

DrawRecord record(uint32_t first, uint32_t count, uint32_t uniform, std::array<int32_t, 4> clip = kFull,
                  std::function<void(DrawRecord&)> f = nullptr) {
  return expected_draw(first, count, uniform, clip, [&](DrawRecord& d) {
    d.blend = 1;
    d.blend_src = gl::SRC_ALPHA;
    d.blend_dst = gl::ONE_MINUS_SRC_ALPHA;
    d.texture = kSheet;
    if (f) f(d);
  });
}
// A draw into a layer target of 512 x 256 (texture 512 x 512).
DrawRecord into_layer(uint32_t first, uint32_t count, uint32_t uniform, int32_t layer, uint16_t src, uint16_t dst,
                      bool mask_half = false) {
  return record(first, count, uniform, {0, mask_half ? 256 : 0, 512, 256}, [&](DrawRecord& d) {
    d.blend = src != 0 || dst != 0 ? 1 : 0;
    d.blend_src = src;
    d.blend_dst = dst;
    d.target = layer;
    d.target_w = 512;
    d.target_h = 512;
  });
}

// Corners of a tile quad, in the order the tests draw them.
constexpr int kCorner[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};

// The tile vertices as gl_draw leaves them in the frame: uv inset by half a
// texel, or pushed out to the cell (its range in tile_cells).
FrameVertexList tile_vertices(const std::vector<Tile>& tiles, bool snapped) {
  FrameVertexList out;
  for (const Tile& t : tiles)
    for (const auto& c : kCorner) {
      FrameVertex v{};
      v.pos[0] = (t.x + 32 * c[0]) / 256 - 1;
      v.pos[1] = 1 - (t.y + 32 * c[1]) / 128;
      v.pos[2] = 0.5f;
      v.pos[3] = 1;
      v.col[0] = v.col[1] = v.col[2] = v.col[3] = 1;
      const float inset_u = c[0] ? 31.5f : 0.5f, inset_v = c[1] ? 31.5f : 0.5f;
      v.uv[0] = (32 * t.col + (snapped ? 32.0f * c[0] : inset_u)) / 512;
      v.uv[1] = (32 * t.row + (snapped ? 32.0f * c[1] : inset_v)) / 512;
      out.push_back(v);
    }
  return out;
}
// The extra entries of snapped tile vertices: each its cell's range.
FrameExtraList tile_cells(const std::vector<Tile>& tiles) {
  FrameExtraList out;
  for (const Tile& t : tiles)
    for (size_t k = 0; k < 6; ++k)
      out.push_back(FrameVertexExtra{
          1.0f, {32.0f * t.col / 512, 32.0f * t.row / 512, 32.0f * (t.col + 1) / 512, 32.0f * (t.row + 1) / 512}});
  return out;
}
// Marks a draw as reading cell ranges from extra entry `first` on.
void reads_cells(DrawRecord& d, uint32_t first) {
  d.extras = 1;
  d.extra_first = first;
  d.map_cells = 1;
}
// The same tiles placed in a 512 x 256 layer at the origin: colour half
// (mask false, y 1 .. 0) or mask half (y 0 .. -1).
FrameVertexList in_layer(FrameVertexList vs, bool mask = false) {
  for (FrameVertex& v : vs) {
    const float map_y = (1 - v.pos[1]) * 128;
    v.pos[1] = (mask ? 0.0f : 1.0f) - map_y / 256;
  }
  return vs;
}
// The composite over map pixels x0..x1, y0..y1 of a 512 x 256 layer.
FrameVertexList composite(float x0, float y0, float x1, float y1) {
  FrameVertexList out;
  const float xs[2] = {x0, x1}, ys[2] = {y0, y1};
  for (const auto& c : kCorner) {
    FrameVertex v{};
    v.pos[0] = xs[c[0]] / 256 - 1;
    v.pos[1] = 1 - ys[c[1]] / 128;
    v.pos[2] = 0.5f;
    v.pos[3] = 1;
    v.col[0] = v.col[1] = v.col[2] = v.col[3] = 1;
    v.uv[0] = xs[c[0]] / 512;
    v.uv[1] = ys[c[1]] / 256 * 0.5f;
    out.push_back(v);
  }
  return out;
}
// The composite's extra entries: the covered rectangle as its cell range.
FrameExtraList composite_cells(float x0, float y0, float x1, float y1) {
  FrameExtraList out;
  for (size_t k = 0; k < 6; ++k) out.push_back(FrameVertexExtra{1.0f, {x0 / 512, y0 / 512, x1 / 512, y1 / 512}});
  return out;
}
template <class List>
List cat(std::initializer_list<List> parts) {
  List out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
MapLayer full_layer(int32_t id) { return MapLayer{id, 1, 0, 0, 960, 576, 512, 256, 0, 0, 512, 256, 0, 0}; }

// Four tiles from cells that are not neighbours in the sheet, covering map
// pixels 32..96 x 64..128, and one more inside them.
const std::vector<Tile> kBlock = {{32, 64, 1, 0}, {64, 64, 5, 3}, {32, 96, 9, 6}, {64, 96, 12, 10}};
const std::vector<Tile> kInner = {{64, 96, 3, 12}};

class MapLayerTest : public GlHarness {
 public:
  SyntheticImage image_;

  void SetUp() override {
    GlHarness::SetUp();
    use_fake_gpu();
    gl_map_layers_reset_for_tests();
    uv_shift_ = 0;
    count_ = 0;
    set_drawable(960, 576);
    upload_sheet(kSheet, image_.addr(0x3bb600));
    static const uint8_t sprite[16] = {};
    gl("glBindTexture", {gl::TEXTURE_2D, kSprite});
    gl("glTexImage2D", {gl::TEXTURE_2D, 0, gl::RGBA, 2, 2, 0, gl::RGBA, gl::UNSIGNED_BYTE}, {}, {a(sprite)});
    gl("glViewport", {0, 0, 960, 576});
    gl("glMatrixMode", {gl::PROJECTION});
    gl("glLoadMatrixf", {a(kOrtho)});
    gl("glMatrixMode", {gl::MODELVIEW});
    gl("glLoadIdentity");
    gl("glEnable", {gl::TEXTURE_2D});
    gl("glEnable", {gl::BLEND});
    gl("glBlendFunc", {gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA});
    gl("glEnableClientState", {gl::VERTEX_ARRAY});
    gl("glEnableClientState", {gl::TEXTURE_COORD_ARRAY});
  }
  void TearDown() override {
    gl_map_layers_reset_for_tests();
    GlHarness::TearDown();
  }

  // A 512 x 512 paletted sheet uploaded by a caller returning to x30, clamped
  // to its edges, filtered linearly.
  void upload_sheet(uint32_t name, uint64_t x30) {
    static std::vector<uint8_t> sheet(1024 + 512 * 512, 7);
    gl("glBindTexture", {gl::TEXTURE_2D, name});
    ctx_->x[30] = x30;
    ctx_->x[29] = 0;
    gl("glCompressedTexImage2D",
       {gl::TEXTURE_2D, 0, gl::PALETTE8_RGBA8_OES, 512, 512, 0, sheet.size(), a(sheet.data())});
    gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_WRAP_S, gl::CLAMP_TO_EDGE});
    gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_WRAP_T, gl::CLAMP_TO_EDGE});
    gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, gl::LINEAR});
  }

  // One GL_TRIANGLES draw of the tiles from the bound texture, with uv
  // inset by half a texel (moved by uv_shift_ texels); dx, dy move every
  // vertex (map pixels), and nudge moves vertex 1 of the draw right. The
  // draw takes count_ vertices when it is set, else all.
  void draw_tiles(const std::vector<Tile>& tiles, float dx = 0, float dy = 0, float nudge = 0) {
    std::vector<float> pos, uv;
    for (const Tile& t : tiles)
      for (const auto& c : kCorner) {
        pos.push_back(t.x + 32 * c[0] + dx);
        pos.push_back(t.y + 32 * c[1] + dy);
        uv.push_back((32 * t.col + (c[0] ? 31.5f : 0.5f) + uv_shift_) / 512);
        uv.push_back((32 * t.row + (c[1] ? 31.5f : 0.5f) + uv_shift_) / 512);
      }
    if (pos.size() > 2) pos[2] += nudge;
    gl("glVertexPointer", {2, gl::FLOAT, 0, a(pos.data())});
    gl("glTexCoordPointer", {2, gl::FLOAT, 0, a(uv.data())});
    gl("glDrawArrays", {gl::TRIANGLES, 0, count_ > 0 ? static_cast<uint64_t>(count_) : pos.size() / 2});
  }
  float uv_shift_ = 0;
  int count_ = 0;
  void draw_map(const std::vector<Tile>& tiles, float dx = 0, float dy = 0, float nudge = 0) {
    gl("glBindTexture", {gl::TEXTURE_2D, kSheet});
    draw_tiles(tiles, dx, dy, nudge);
  }
  // A sprite of the ordinary texture over map pixels 300..332 x 10..42.
  void draw_sprite() {
    gl("glBindTexture", {gl::TEXTURE_2D, kSprite});
    draw_tiles({{300, 10, 0, 0}});
  }
  // What gl_draw makes of the same draw from an ordinary texture: the lists
  // a plain draw of this geometry leaves (then emptied again).
  FrameLists plain_lists(const std::vector<Tile>& tiles, float nudge = 0) {
    gl("glBindTexture", {gl::TEXTURE_2D, kSprite});
    draw_tiles(tiles, 0, 0, nudge);
    FrameLists out = gl_frame;
    gl_frame_discard();
    return out;
  }
  FrameVertexList as_plain(const std::vector<Tile>& tiles, float nudge = 0) {
    return plain_lists(tiles, nudge).vertices;
  }
  // Reference vertices with the sheet's snapped uv (their cell ranges are
  // tile_cells).
  static FrameVertexList with_cells(FrameVertexList vs, const std::vector<Tile>& tiles) {
    const FrameVertexList cells = tile_vertices(tiles, true);
    for (size_t i = 0; i < vs.size(); ++i) std::memcpy(vs[i].uv, cells[i].uv, sizeof vs[i].uv);
    return vs;
  }
  TextureRecord& sheet() { return *texture_find(kSheet); }
};

// ---- Map-cell ranges -------------------------------------------------------------------

TEST_F(MapLayerTest, CellRangesOnlyForScaledUpMapSheets) {
  // Each map draw is a plain draw: the lists a draw of the same geometry
  // from an ordinary texture leaves, with the sheet's name, and with the
  // cells snapped or not.
  const std::vector<Tile> two = {{32, 64, 1, 0}, {64, 64, 5, 3}};
  struct Case {
    const char* name;
    std::function<void(MapLayerTest&)> setup;
    bool cells;
    bool overlay = false;
  };
  const auto supersampled = [](MapLayerTest& t) {
    t.set_drawable(640, 384, 1280, 768);
    t.gl("glViewport", {0, 0, 640, 384});
  };
  const Case cases[] = {
      {"ppu exactly 1.0 stays plain",
       [](MapLayerTest& t) {
         t.set_drawable(640, 384);
         t.gl("glViewport", {0, 0, 640, 384});
       },
       false},
      {"ppu 1.0005, under the 1.001 threshold, stays plain",
       [](MapLayerTest& t) {
         t.set_drawable(640, 2000, 640, 2001);
         t.gl("glViewport", {0, 0, 640, 384});
       },
       false},
      {"ppu 1.5 with GL_NEAREST: cell ranges, no layer",
       [](MapLayerTest& t) {
         t.gl("glBindTexture", {gl::TEXTURE_2D, kSheet});
         t.gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, gl::NEAREST});
       },
       true},
      {"a GL_REPEAT sheet is never classified",
       [](MapLayerTest& t) {
         t.gl("glBindTexture", {gl::TEXTURE_2D, kSheet});
         t.gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_WRAP_T, gl::REPEAT});
       },
       false},
      {"the same sheet uploaded by another function is no map sheet",
       [](MapLayerTest& t) { t.upload_sheet(kSheet, t.image_.addr(0x3bb768)); }, false},
      {"a 256 x 512 sheet has no pattern",
       [](MapLayerTest& t) {
         static std::vector<uint8_t> half(1024 + 256 * 512, 1);
         t.gl("glBindTexture", {gl::TEXTURE_2D, kSheet});
         t.ctx_->x[30] = t.image_.addr(0x3bb600);
         t.gl("glCompressedTexImage2D",
              {gl::TEXTURE_2D, 0, gl::PALETTE8_RGBA8_OES, 256, 512, 0, half.size(), t.a(half.data())});
       },
       false},
      {"depth test on: cell ranges, no layer", [](MapLayerTest& t) { t.gl("glEnable", {gl::DEPTH_TEST}); }, true},
      {"uv 0.002 texel off the inset: no pattern", [](MapLayerTest& t) { t.uv_shift_ = 0.002f; }, false},
      {"uv at the cell edges: no pattern", [](MapLayerTest& t) { t.uv_shift_ = -0.5f; }, false},
      {"nine vertices, not whole quads: no pattern", [](MapLayerTest& t) { t.count_ = 9; }, false},
      // Frame-target pixels per map pixel: a game draw at 2 on a 2x target
      // (filtered by nearest, so that it stays plain).
      {"a game draw on a supersampled target",
       [&](MapLayerTest& t) {
         supersampled(t);
         t.gl("glBindTexture", {gl::TEXTURE_2D, kSheet});
         t.gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, gl::NEAREST});
       },
       true},
      // An overlay draw counts drawable pixels: ppu 1 on the same target.
      {"an overlay draw on a supersampled target stays plain", supersampled, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.setup(*this);
    if (c.overlay) gl_overlay_start = 0;
    FrameLists want = plain_lists(two);
    for (DrawRecord& d : want.draws) d.texture = kSheet;
    if (c.cells) {
      want.vertices = with_cells(want.vertices, two);
      want.extras = tile_cells(two);
      for (DrawRecord& d : want.draws) reads_cells(d, d.first);
    }
    if (c.overlay) gl_overlay_start = 0;  // the discard of plain_lists reset it
    draw_map(two);
    expect_frame(want);
    EXPECT_TRUE(gl_map_layers().empty());
  }
}

TEST_F(MapLayerTest, CellRangesAreKeptWhereALayerIsRefused) {
  // Each of these map draws is plain, with its cells snapped.
  struct Case {
    const char* name;
    std::function<void(MapLayerTest&)> setup;
    float nudge;
    bool overlay;
  };
  const float kRotation[16] = {0.8660254f, 0.5f, 0, 0, -0.5f, 0.8660254f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static float rotation[16], mirrored[16];
  std::memcpy(rotation, kRotation, sizeof rotation);
  std::memcpy(mirrored, kOrtho, sizeof mirrored);
  mirrored[0] = -mirrored[0];  // x -> 1 - x / 256
  mirrored[12] = 1;
  const Case cases[] = {
      {"a rotated modelview", [](MapLayerTest& t) { t.gl("glLoadMatrixf", {t.a(rotation)}); }, 0, false},
      {"a vertex 0.05 map pixels off the grid", nullptr, 0.05f, false},
      {"fog on", [](MapLayerTest& t) { t.gl("glEnable", {gl::FOG}); }, 0, false},
      {"environment REPLACE",
       [](MapLayerTest& t) {
         t.gl("glTexEnvi", {gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, gl::REPLACE});
       },
       0, false},
      {"additive blending",
       [](MapLayerTest& t) {
         t.gl("glBlendFunc", {gl::SRC_ALPHA, gl::ONE});
       },
       0, false},
      {"premultiplied blending",
       [](MapLayerTest& t) {
         t.gl("glBlendFunc", {gl::ONE, gl::ONE_MINUS_SRC_ALPHA});
       },
       0, false},
      {"blending off", [](MapLayerTest& t) { t.gl("glDisable", {gl::BLEND}); }, 0, false},
      {"a mirrored mapping (C00 < 0)",
       [](MapLayerTest& t) {
         t.gl("glMatrixMode", {gl::PROJECTION});
         t.gl("glLoadMatrixf", {t.a(mirrored)});
         t.gl("glMatrixMode", {gl::MODELVIEW});
       },
       0, false},
      {"an overlay draw", nullptr, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.setup) c.setup(*this);
    if (c.overlay) gl_overlay_start = 0;
    const FrameVertexList plain = as_plain(kBlock, c.nudge);
    if (c.overlay) gl_overlay_start = 0;  // the discard of as_plain reset it
    draw_map(kBlock, 0, 0, c.nudge);
    ASSERT_EQ(gl_frame.draws.size(), 1u);
    const DrawRecord& d = gl_frame.draws[0];
    EXPECT_EQ(d.target, 0);
    EXPECT_EQ(d.texture, static_cast<int32_t>(kSheet));
    EXPECT_EQ(d.first, 0u);
    EXPECT_EQ(d.count, 24u);
    EXPECT_EQ(d.map_cells, 1);
    EXPECT_EQ(d.extras, 1);
    EXPECT_EQ(d.extra_first, 0u);
    expect_list("vertex", gl_frame.vertices, with_cells(plain, kBlock));
    expect_list("extra", gl_frame.extras, tile_cells(kBlock));
    EXPECT_TRUE(gl_map_layers().empty());
    EXPECT_EQ(gl_map_layer_current().id, 0);
  }
}

// ---- Layers -------------------------------------------------------------------------------

TEST_F(MapLayerTest, OneMapDrawMakesALayerAndItsComposite) {
  draw_map(kBlock);
  const auto tiles = tile_vertices(kBlock, true);
  // The map draw's own cell ranges leave with its vertices.
  expect_frame(FrameLists{cat({in_layer(tiles), composite(32, 64, 96, 128)}),
                          {sheet_uniform(), with_flags(sheet_uniform(), kUniformPremultiplied), composite_uniform()},
                          {into_layer(0, 24, 1, kLayer0, 0, 0), record(24, 6, 2, kFull,
                                                                       [](DrawRecord& d) {
                                                                         d.blend_src = gl::ONE;
                                                                         d.texture = kLayer0;
                                                                         reads_cells(d, 0);
                                                                       })},
                          composite_cells(32, 64, 96, 128)});
  expect_layers({full_layer(kLayer0)});
  const MapLayerCurrent& cur = gl_map_layer_current();
  EXPECT_EQ(cur.id, kLayer0);
  EXPECT_EQ(cur.draws_length, 2u);
  using Cover = std::array<double, 4>;
  EXPECT_EQ((Cover{cur.cover_x, cur.cover_y, cur.cover_w, cur.cover_h}), (Cover{32, 64, 64, 64}));
  EXPECT_EQ(gl_map_layer_counter(), 1u);
}

TEST_F(MapLayerTest, ASecondMapDrawInsideTheFirstMergesIntoItsLayer) {
  draw_map(kBlock);
  draw_map(kInner);
  const DrawRecord comp = record(24, 6, 2, kFull, [](DrawRecord& d) {
    d.blend_src = gl::ONE;
    d.texture = kLayer0;
    reads_cells(d, 0);
  });
  expect_frame(FrameLists{
      cat({in_layer(tile_vertices(kBlock, true)), composite(32, 64, 96, 128), in_layer(tile_vertices(kInner, true))}),
      {sheet_uniform(), with_flags(sheet_uniform(), kUniformPremultiplied), composite_uniform(), sheet_uniform(),
       with_flags(sheet_uniform(), kUniformPremultiplied)},
      // One composite, two layer draws (the second blended), no erase.
      {into_layer(0, 24, 1, kLayer0, 0, 0), comp, into_layer(30, 6, 4, kLayer0, gl::ONE, gl::ONE_MINUS_SRC_ALPHA)},
      composite_cells(32, 64, 96, 128)});
  expect_layers({full_layer(kLayer0)});
  EXPECT_EQ(gl_map_layer_current().draws_length, 3u);
}

TEST_F(MapLayerTest, ASpriteBetweenStartsANewLayerThatErasesFromTheFirst) {
  draw_map(kBlock);
  draw_sprite();
  draw_map(kInner);
  const auto inner = tile_vertices(kInner, true);
  FrameVertexList sprite = tile_vertices({{300, 10, 0, 0}}, false);
  const DrawRecord comp0 = record(24, 6, 2, kFull, [](DrawRecord& d) {
    d.blend_src = gl::ONE;
    d.texture = kLayer0;
    reads_cells(d, 0);
  });
  const DrawRecord sprite_draw = record(30, 6, 3, kFull, [](DrawRecord& d) { d.texture = kSprite; });
  const DrawRecord comp1 = record(54, 6, 7, kFull, [](DrawRecord& d) {
    d.blend_src = gl::ONE;
    d.texture = kLayer1;
    reads_cells(d, 6);
  });
  expect_frame(FrameLists{
      cat<FrameVertexList>({in_layer(tile_vertices(kBlock, true)), composite(32, 64, 96, 128), sprite, in_layer(inner),
                            in_layer(inner), in_layer(inner, true), composite(64, 96, 96, 128)}),
      {sheet_uniform(), with_flags(sheet_uniform(), kUniformPremultiplied), composite_uniform(), sheet_uniform(),
       with_flags(sheet_uniform(), kUniformPremultiplied), erase_uniform(false), erase_uniform(true),
       composite_uniform()},
      {into_layer(0, 24, 1, kLayer0, 0, 0), comp0, sprite_draw, into_layer(36, 6, 4, kLayer1, 0, 0),
       // The first layer receives the erase draws in both halves.
       into_layer(42, 6, 5, kLayer0, gl::ZERO, gl::ONE_MINUS_SRC_ALPHA),
       into_layer(48, 6, 6, kLayer0, gl::ONE, gl::ONE, true), comp1},
      cat({composite_cells(32, 64, 96, 128), composite_cells(64, 96, 96, 128)})});
  expect_layers({full_layer(kLayer0), full_layer(kLayer1)});
  EXPECT_EQ(gl_map_layer_current().id, kLayer1);
}

TEST_F(MapLayerTest, AMergedDrawErasesFromEarlierLayersToo) {
  draw_map(kBlock);
  draw_sprite();
  draw_map(kBlock);  // a second layer, erasing from the first
  draw_map(kInner);  // merged into the second
  ASSERT_EQ(gl_map_layers().size(), 2u);
  ASSERT_EQ(gl_frame.draws.size(), 10u);
  const DrawRecord* merged = &gl_frame.draws[7];
  EXPECT_EQ(merged[0].target, kLayer1);
  EXPECT_EQ(merged[0].blend_src, gl::ONE);
  EXPECT_EQ(merged[1].target, kLayer0);
  EXPECT_EQ(merged[1].blend_src, gl::ZERO) << "the colour half";
  EXPECT_EQ(merged[2].target, kLayer0);
  EXPECT_EQ(merged[2].clip_y, 256) << "the mask half";
  EXPECT_EQ(merged[1].count, 6u);
  EXPECT_EQ(merged[2].count, 6u);
}

TEST_F(MapLayerTest, MergeNeedsTheSamePlacementAndTheFirstDrawsCover) {
  // Each second draw starts a new layer (and erases from the first).
  struct Case {
    const char* name;
    std::vector<Tile> second;
    std::function<void(MapLayerTest&)> between;
    float dx;
    int erases;  // erase draws into the first layer
    std::function<void(MapLayerTest&)> before = nullptr;
    bool same_rect = false;  // only the clip or the offset tells the layers apart
  };
  const auto scissor = [](int32_t x, int32_t w) {
    return [x, w](MapLayerTest& t) {
      t.gl("glEnable", {gl::SCISSOR_TEST});
      t.gl("glScissor", {static_cast<uint64_t>(x), 0, static_cast<uint64_t>(w), 576});
    };
  };
  const Case cases[] = {
      {"reaching right of the first draw's cover", {{96, 64, 2, 2}}, nullptr, 0, 2},
      {"reaching left of it", {{0, 64, 2, 2}}, nullptr, 0, 2},
      {"reaching above it", {{32, 32, 2, 2}}, nullptr, 0, 2},
      {"reaching below it", {{32, 128, 2, 2}}, nullptr, 0, 2},
      {"another clip rectangle", kInner,
       [](MapLayerTest& t) {
         t.gl("glEnable", {gl::SCISSOR_TEST});
         t.gl("glScissor", {0, 0, 960, 400});
       },
       0, 0},
      // Columns 959 and 960 are map x 511.47 and 512: the same layer
      // rectangle, but not the same clip.
      {"another clip rectangle giving the same layer rectangle", kInner, scissor(0, 959), 0, 0, nullptr, true},
      {"another grid offset", kInner, nullptr, 0.25f, 0},
      // Columns 1 and 959 are map x 0.53 and 511.47: with the grid moved by
      // 0.01 the layer rectangle stays 0..512.
      {"another grid offset giving the same layer rectangle", kInner, nullptr, 0.01f, 0, scissor(1, 958), true},
      {"a sheet on the GPU at another scale", kInner, [](MapLayerTest& t) { t.sheet().gpu_scale = 2; }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.before) c.before(*this);
    draw_map(kBlock);
    if (c.between) c.between(*this);
    draw_map(c.second, c.dx);
    ASSERT_EQ(gl_map_layers().size(), 2u);
    if (c.same_rect) {
      const MapLayer &a = gl_map_layers()[0], &b = gl_map_layers()[1];
      EXPECT_EQ((std::array<double, 4>{a.x0, a.y0, a.w, a.h}), (std::array<double, 4>{b.x0, b.y0, b.w, b.h}));
    }
    EXPECT_EQ(gl_map_layer_current().id, kLayer1);
    EXPECT_EQ(gl_frame.draws.back().texture, kLayer1) << "the new layer's composite ends the list";
    int erases = 0;
    for (const DrawRecord& d : gl_frame.draws) erases += d.target == kLayer0 && d.blend;
    EXPECT_EQ(erases, c.erases) << "erase draws reach only layers on the same grid and clip";
  }
}

TEST_F(MapLayerTest, LayerPlacement) {
  struct Case {
    const char* name;
    std::function<void(MapLayerTest&)> setup;
    float dx;
    MapLayer want;
    FrameVertexList composite;
  };
  const Case cases[] = {
      {"scissor: the layer covers the clip rectangle only",
       [](MapLayerTest& t) {
         t.gl("glEnable", {gl::SCISSOR_TEST});
         t.gl("glScissor", {96, 288, 480, 288});  // drawable pixels, bottom-left origin
       },
       0,
       // Columns 96 and 576 are map x 51.2 and 307.2.
       {kLayer0, 1, 96, 0, 480, 288, 257, 128, 51, 0, 257, 128, 0, 0},
       composite(51, 64, 96, 128)},
      // Rows 176 and 476 are map y 78.2 and 211.6: the layer takes the
      // whole map rows they touch.
      {"clip edges between map rows widen the layer to whole rows",
       [](MapLayerTest& t) {
         t.gl("glEnable", {gl::SCISSOR_TEST});
         t.gl("glScissor", {0, 100, 960, 300});
       },
       0,
       {kLayer0, 1, 0, 176, 960, 300, 512, 134, 0, 78, 512, 134, 0, 0},
       composite(32, 78, 96, 128)},
      {"a half-pixel grid rounds away from zero",
       nullptr,
       0.5f,
       {kLayer0, 1, 0, 0, 960, 576, 513, 256, 0, 0, 513, 256, -0.5, 0},
       {}},
      {"the sheet on the GPU at scale 2",
       [](MapLayerTest& t) { t.sheet().gpu_scale = 2; },
       0,
       {kLayer0, 2, 0, 0, 960, 576, 1024, 512, 0, 0, 512, 256, 0, 0},
       composite(32, 64, 96, 128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.setup) c.setup(*this);
    draw_map(kBlock, c.dx);
    expect_layers({c.want});
    ASSERT_EQ(gl_frame.draws.size(), 2u);
    const DrawRecord& layer_draw = gl_frame.draws[0];
    EXPECT_EQ(layer_draw.target_w, c.want.target_w);
    EXPECT_EQ(layer_draw.target_h, 2 * c.want.target_h);
    EXPECT_EQ(layer_draw.clip_w, c.want.target_w);
    EXPECT_EQ(layer_draw.clip_h, c.want.target_h);
    if (!c.composite.empty()) {
      const FrameVertexList got(gl_frame.vertices.end() - 6, gl_frame.vertices.end());
      for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(got[i].pos[0], c.composite[i].pos[0]) << i;
        EXPECT_EQ(got[i].pos[1], c.composite[i].pos[1]) << i;
      }
    }
  }
  // The grid offset of the half-pixel case: the composite lies where the tiles do.
  TearDown();
  SetUp();
  draw_map(kBlock, 0.5f);
  const FrameVertex& first = gl_frame.vertices[gl_frame.vertices.size() - 6];
  EXPECT_EQ(first.pos[0], 32.5f / 256 - 1);
  EXPECT_EQ(first.pos[1], 1 - 64.0f / 128);
  EXPECT_EQ(first.uv[0], 33.0f / 513);
}

TEST_F(MapLayerTest, VerticallyFlippedMappingKeepsTheCompositeOnTheTiles) {
  gl("glMatrixMode", {gl::PROJECTION});
  gl("glLoadMatrixf", {a(kOrthoUp)});
  gl("glMatrixMode", {gl::MODELVIEW});
  draw_map(kBlock);
  // Map y up: the layer spans map y -256..0 as the picture's rows 0..576.
  expect_layers({{kLayer0, 1, 0, 0, 960, 576, 512, 256, 0, -256, 512, 256, 0, 0}});
  ASSERT_EQ(gl_frame.draws.size(), 2u);
  const FrameVertex* comp = &gl_frame.vertices[24];
  // Tiles cover map y 64..128, i.e. clip y -0.5 .. 0 (y / 128 - 1); the
  // covered rectangle runs from v = -128 (the top) to v = -64.
  const float want_y[6] = {0.0f, 0.0f, -0.5f, 0.0f, -0.5f, -0.5f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(comp[i].pos[1], want_y[i]) << i;
  // In the layer, v = -64 (the first tile's first vertex) is 192 map pixels
  // below the top (-256): y 1 - 192 / 256; v = -128 is halfway down.
  EXPECT_EQ(gl_frame.vertices[0].pos[1], 0.25f);
  EXPECT_EQ(comp[0].uv[1], 0.5f * 0.5f);
}

TEST_F(MapLayerTest, SharpFilterCompositeSamplesTheLayerSharply) {
  gpu_presentation.filter = 1;
  draw_map(kBlock);
  UniformRecord u = sheet_uniform();
  u.flags = kUniformSharpBilinear;
  u.tex_w = u.tex_h = 512;
  UniformRecord comp = composite_uniform();
  comp.flags |= kUniformSharpBilinear;
  comp.tex_w = 512;
  comp.tex_h = 512;
  expect_list("uniform", gl_frame.uniforms, {u, with_flags(sheet_uniform(), kUniformPremultiplied), comp});
}

TEST_F(MapLayerTest, DeviceLimitAndSizesBeyond32Bits) {
  static const float wide[16] = {1.0f / (1 << 29), 0, 0, 0, 0, -1.0f / 128, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
  struct Case {
    const char* name;
    int32_t max_texture;
    const float* projection;
    int32_t gpu_scale;
    bool layer;
    bool left_half = false;  // a scissor over the left half: a layer of 256 x 256 map pixels
  };
  const Case cases[] = {
      {"512 x 512 on a 512 device", 512, kOrtho, 1, true},
      {"wider than a 511 device", 511, kOrtho, 1, false},
      {"256 wide fits a 511 device, 2 x 256 high (colour and mask) does not", 511, kOrtho, 1, false, true},
      {"256 x 512 on a 512 device", 512, kOrtho, 1, true, true},
      {"2^30 map pixels at scale 4: 2^32 wraps to 0 in 32 bits", INT32_MAX, wide, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.left_half) {
      gl("glEnable", {gl::SCISSOR_TEST});
      gl("glScissor", {0, 0, 480, 576});
    }
    gpu_presentation.max_texture_size = c.max_texture;
    sheet().gpu_scale = c.gpu_scale;
    gl("glMatrixMode", {gl::PROJECTION});
    gl("glLoadMatrixf", {a(c.projection)});
    gl("glMatrixMode", {gl::MODELVIEW});
    draw_map({{32, 64, 1, 0}, {64, 64, 5, 3}});
    EXPECT_EQ(gl_map_layers().size(), c.layer ? 1u : 0u);
    ASSERT_EQ(gl_frame.draws.size(), c.layer ? 2u : 1u);
    for (const DrawRecord& d : gl_frame.draws) {
      EXPECT_GE(d.target_w, 0);
      EXPECT_GE(d.target_h, 0);
    }
    if (!c.layer) {
      EXPECT_EQ(gl_frame.draws[0].target, 0);
      EXPECT_EQ(gl_frame.draws[0].texture, static_cast<int32_t>(kSheet));
      ASSERT_EQ(gl_frame.draws[0].extras, 1);
      const FrameVertexExtra& x = gl_frame.extras.at(gl_frame.draws[0].extra_first);
      EXPECT_GT(x.mc[2], x.mc[0]) << "the cell ranges stay";
    }
  }
}

TEST_F(MapLayerTest, NonFiniteMappingOrVertexIsAPlainDraw) {
  struct Case {
    const char* name;
    std::function<void(MapLayerTest&)> setup;
    std::vector<Tile> tiles;
    float nudge;  // added to vertex 1's x
  };
  static float nan_translate[16], huge_scale[16], scale_4[16];
  std::memcpy(nan_translate, kOrtho, sizeof kOrtho);
  nan_translate[12] = NAN;
  std::memcpy(huge_scale, kOrtho, sizeof kOrtho);
  huge_scale[0] = 0x1p100f;
  std::memcpy(scale_4, kOrtho, sizeof kOrtho);
  scale_4[0] = 4;
  auto load = [](MapLayerTest& t, const float* m) {
    t.gl("glMatrixMode", {gl::PROJECTION});
    t.gl("glLoadMatrixf", {t.a(m)});
    t.gl("glMatrixMode", {gl::MODELVIEW});
  };
  const Case cases[] = {
      {"NaN translation in the projection", [&](MapLayerTest& t) { load(t, nan_translate); }, kBlock, 0},
      {"a translation overflowing to infinity (C03)",
       [&](MapLayerTest& t) {
         load(t, huge_scale);
         t.gl("glTranslatef", {}, {0x1p100f, 0, 0});
       },
       kBlock, 0},
      {"an infinite modelview translation",
       [](MapLayerTest& t) {
         t.gl("glTranslatef", {}, {INFINITY, 0, 0});
       },
       kBlock, 0},
      {"an infinite vertex", nullptr, kBlock, INFINITY},
      {"a NaN vertex", nullptr, kBlock, NAN},
      // 4 x 1e38 overflows: the other vertices would make a layer 1 map
      // pixel wide.
      {"a finite vertex whose position overflows", [&](MapLayerTest& t) { load(t, scale_4); }, {{0, 64, 1, 0}}, 1e38f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.setup) c.setup(*this);
    draw_map(c.tiles, 0, 0, c.nudge);
    ASSERT_EQ(gl_frame.draws.size(), 1u);
    EXPECT_EQ(gl_frame.draws[0].target, 0);
    EXPECT_EQ(gl_frame.draws[0].texture, static_cast<int32_t>(kSheet));
    EXPECT_TRUE(gl_map_layers().empty());
  }
}

TEST_F(MapLayerTest, ADrawCoveringNothingOfItsLayerIsDropped) {
  gl("glEnable", {gl::SCISSOR_TEST});
  gl("glScissor", {0, 0, 480, 576});  // map pixels 0..256 across
  draw_map({{256, 64, 1, 0}, {288, 64, 5, 3}});
  expect_frame(FrameLists{{}, {sheet_uniform()}, {}});
  EXPECT_TRUE(gl_map_layers().empty());
}

TEST_F(MapLayerTest, FrameDiscardAndEndOfFrameResetTheLayers) {
  // A layer, then the discard of a fast-forward frame: its draws are gone.
  draw_map(kBlock);
  ASSERT_EQ(gl_frame.draws.size(), 2u);
  gl_frame_discard();
  EXPECT_TRUE(gl_map_layers().empty());
  EXPECT_EQ(gl_map_layer_current().id, 0);
  EXPECT_EQ(gl_map_layer_counter(), 0u);
  // Two draws bring the list back to the length the layer left: the same map
  // draw must still make a layer of its own, with its composite.
  draw_sprite();
  draw_sprite();
  draw_map(kBlock);
  expect_layers({full_layer(kLayer0)});
  ASSERT_EQ(gl_frame.draws.size(), 4u);
  EXPECT_EQ(gl_frame.draws[2].target, kLayer0);
  EXPECT_EQ(gl_frame.draws[3].texture, kLayer0) << "the composite";
  // The end of frame (without a device) resets them as well.
  gpu_end_frame();
  EXPECT_TRUE(gl_map_layers().empty());
  EXPECT_EQ(gl_map_layer_counter(), 0u);
  draw_map(kBlock);
  EXPECT_EQ(gl_map_layers().at(0).id, kLayer0);
}

#if TRX_TEST_HOOKS
TEST_F(MapLayerTest, TestSwitchesTurnLayersAndCellRangesOff) {
  struct Case {
    const char* variable;
    bool cells;
  };
  for (const Case& c : {Case{"TRX_NO_MAPLAYER", true}, Case{"TRX_NO_MAPCELL", false}}) {
    SCOPED_TRACE(c.variable);
    TearDown();
    setenv(c.variable, "1", 1);
    SetUp();
    const FrameVertexList plain = as_plain(kBlock);
    draw_map(kBlock);
    unsetenv(c.variable);
    expect_frame(FrameLists{c.cells ? with_cells(plain, kBlock) : plain,
                            {sheet_uniform()},
                            {record(0, 24, 0, kFull,
                                    [&](DrawRecord& d) {
                                      if (c.cells) reads_cells(d, 0);
                                    })},
                            c.cells ? tile_cells(kBlock) : FrameExtraList{}});
    EXPECT_TRUE(gl_map_layers().empty());
  }
}
#endif

// ---- The log -------------------------------------------------------------------------------

class MapSeamLogTest : public MapLayerTest {
 public:
  void SetUp() override {
    setenv("TRX_MAPSEAM_LOG", "1", 1);
    MapLayerTest::SetUp();
  }
  void TearDown() override {
    unsetenv("TRX_MAPSEAM_LOG");
    MapLayerTest::TearDown();
  }
};

TEST_F(MapSeamLogTest, ClassificationAndLayerLines) {
  // An ordinary 512 x 512 texture drawn with the tile pattern.
  static const std::vector<uint8_t> rgba(512 * 512 * 4, 0);
  gl("glBindTexture", {gl::TEXTURE_2D, 9});
  gl("glTexImage2D", {gl::TEXTURE_2D, 0, gl::RGBA, 512, 512, 0, gl::RGBA, gl::UNSIGNED_BYTE}, {}, {a(rgba.data())});
  gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_WRAP_S, gl::CLAMP_TO_EDGE});
  gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_WRAP_T, gl::CLAMP_TO_EDGE});

  testing::internal::CaptureStderr();
  draw_tiles(kInner);
  draw_tiles(kInner);             // once per name
  draw_map(kBlock);               // classified, a layer
  draw_map(kInner);               // merged
  draw_map(kBlock, 0, 0, 0.05f);  // off the grid
  gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_WRAP_S, gl::REPEAT});
  draw_map(kInner);  // the sheet without the pattern
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log,
            "mapseam: tag 0 pattern 1 only: tex 9 512x512 fmt 0x1908 wrap 0x812f/0x812f n 6 uv0 0.18848 0.75098\n"
            "mapseam: map draw classified: tex 5 n 24 ppu 1.500 filter mag 0x2601\n"
            "maplayer: k 1 layer tex 5 rect x 32..96 y 64..128 off 0.000 0.000 scissor 0,0 960x576\n"
            "maplayer: k 1 layer tex 5 rect x 64..96 y 96..128 off 0.000 0.000 scissor 0,0 960x576\n"
            "maplayer: merged tex 5 into layer 0xf0000000\n"
            "maplayer: off-grid vertex 1: u 64.0500 v 64.0000 (off 0.0000 0.0000)\n"
            "mapseam: tag 1 pattern 0 only: tex 5 512x512 fmt 0x1908 wrap 0x2901/0x812f n 6 uv0 0.18848 0.75098\n");
}

TEST_F(MapSeamLogTest, LayerAndMergeLinesForTheFirstTwelveOnly) {
  testing::internal::CaptureStderr();
  for (int i = 0; i < 13; ++i) {
    draw_map(kBlock);
    draw_map(kInner);
    draw_sprite();
  }
  std::string log = testing::internal::GetCapturedStderr();
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("maplayer: k 1"), 12u);
  EXPECT_EQ(count("maplayer: merged"), 12u);
  EXPECT_EQ(count("mapseam: map draw classified"), 1u);
  EXPECT_EQ(gl_map_layers().size(), 13u) << "every draw still makes its layer";
}

}  // namespace

// The map layers' chips: the quads of the visible cells in the layer's two
// primitives, runs of neighbouring chips merged, the draw list's order.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <vector>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/scene/primitive.h"
#include "game/field/field_camera.guest.h"
#include "game/field/field_chara_draw.guest.h"
#include "game/field/field_map_draw.guest.h"
#include "game/field/map_fixture.h"
#include "game/math/matrix44.guest.h"
#include "game/math/projection.guest.h"
#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/gl_enums.h"
#include "render/map_layers.h"
#include "support/aarch64_reference.h"

#ifndef TRX_FIELD_DRAW_REF
#define TRX_FIELD_DRAW_REF nullptr
#endif

namespace {

constexpr int kTextures = 110;
constexpr int kChipTexture = 108;
constexpr uint64_t kChipLoader = 0x3bb600;  // inside the chip image loader

struct Quad {
  float xl, xr, top, bottom, uL, uR, vT, vB;
  bool operator==(const Quad&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Quad& q) {
  return os << "{" << q.xl << ".." << q.xr << " " << q.top << ".." << q.bottom << " u " << q.uL * 512 << ".."
            << q.uR * 512 << " v " << q.vT * 512 << ".." << q.vB * 512 << "}";
}

class MapChipsTest : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    make_graphics(640, 384);
    textures_.assign(kTextures, KelTexture{});
    for (int k = 0; k < 2; ++k) {
      textures_[kChipTexture + k].texture_width = 512;
      textures_[kChipTexture + k].texture_height = 512;
    }
    game().texture_manager.textures = guest_addr(textures_.data());
    game().texture_manager.texture_count = kTextures;
    primitives_.assign(8, KelPrimitive{});
    for (KelPrimitive& p : primitives_) call(KelPrimitive_Init, {guest_addr(&p), 4, 1, 3276});
    field().primitives = guest_addr(primitives_.data());
    field().view_width = 640;
    field().view_height = 384;
    field().scale_2d = 1;
  }
  void TearDown() override {
    for (KelPrimitive& p : primitives_) call(KelPrimitive_Release, {guest_addr(&p)});
    field().primitives = 0;
    MapTest::TearDown();
  }

  // A map of one layer, w x h cells of the given chips (row by row).
  void map(int16_t w, int16_t h, std::vector<uint16_t> chips, bool loop = false, bool loop_y = true) {
    mapdata::Map m;
    m.width = w;
    m.height = h;
    mapdata::Layer l;
    l.chips = std::move(chips);
    l.loop_x = loop;
    l.loop_y = loop && loop_y;
    m.layers.push_back(l);
    read_map(m);
  }
  // The 2D view and the inverse matrices the map pass keeps.
  void views() {
    call(FieldClass_Set2DMode, {field_addr(), graphics_addr()});
    const uint64_t v = guest_addr(&field().projection_views[0]);
    call(matrix44_ViewPort, {v}, {0, 0, field().view_width, field().view_height});
    call(matrix44_Invert, {v});
    for (int k = 1; k <= 2; ++k) {
      const uint64_t m = v + 64 * static_cast<uint64_t>(k);
      const uint64_t src = call(KelGraphics3D_GetMatrix, {graphics_addr(), static_cast<uint64_t>(k == 1 ? 1 : 0)});
      call(matrix44_Copy, {m, src});
      call(matrix44_Invert, {m});
    }
  }
  std::vector<Quad> quads(int primitive) {
    const KelPrimitive& p = primitives_[primitive];
    const float* v = guest_ptr<const float>(p.vertices);
    const float* t = guest_ptr<const float>(p.tex_coords);
    EXPECT_EQ(p.vertex_count % 6, 0);
    EXPECT_EQ(p.tex_coord_count, p.vertex_count);
    std::vector<Quad> out;
    for (int q = 0; q < p.vertex_count / 6; ++q) {
      const float* a = v + 18 * q;
      const float* u = t + 12 * q;
      // (xl, top) (xr, top) (xl, bottom) (xr, top) (xr, bottom) (xl, bottom)
      EXPECT_EQ(a[3], a[9]);
      EXPECT_EQ(a[12], a[9]);
      EXPECT_EQ(a[0], a[15]);
      EXPECT_EQ(a[2], 0.0f);
      out.push_back(Quad{a[0], a[3], a[1], a[7], u[0], u[2], u[1], u[5]});
    }
    return out;
  }
  int draws(int layer, int ox = 0, int oy = 0) {
    const auto lines = gl_calls([&] {
      call(FieldClass_DrawMapChips, {field_addr(), graphics_addr(), static_cast<uint64_t>(layer),
                                     static_cast<uint32_t>(ox), static_cast<uint32_t>(oy)});
    });
    int n = 0;
    for (const std::string& l : lines) n += l.rfind("glDrawArrays", 0) == 0;
    return n;
  }
  static Quad quad(int c, int r, int n, int u, int v) {
    return Quad{32.0f * c - 320,       32.0f * c - 320 + 32.0f * n, 32.0f * r - 192,       32.0f * r - 160,
                (32 * u + 0.5f) / 512, (32 * (u + n) - 0.5f) / 512, (32 * v + 0.5f) / 512, (32 * v + 31.5f) / 512};
  }

  std::vector<KelTexture> textures_;
  std::vector<KelPrimitive> primitives_;
};

// Row 1: chips 5 6 7 (one run), 0 (never drawn), 15 16 (the end of one image
// row and the start of the next), 3 3 (the same chip twice), then a chip of
// slot 1 and one of slot 2 (no primitive: empty).
TEST_F(MapChipsTest, RunsOfNeighbouringChipsShareOneQuad) {
  std::vector<uint16_t> chips(10 * 3, 0);
  const uint16_t row1[10] = {5, 6, 7, 0, 15, 16, 3, 3, 0x0102, 0x0205};
  std::copy(std::begin(row1), std::end(row1), chips.begin() + 10);
  map(10, 3, chips);
  views();
  EXPECT_EQ(draws(0), 2);
  const std::vector<Quad> q0 = quads(0);
  EXPECT_EQ(q0, (std::vector<Quad>{quad(0, 1, 3, 5, 0), quad(4, 1, 1, 15, 0), quad(5, 1, 1, 0, 1), quad(6, 1, 1, 3, 0),
                                   quad(7, 1, 1, 3, 0)}));
  ASSERT_FALSE(q0.empty());
  EXPECT_EQ(q0[0].xr - q0[0].xl, 96.0f);
  EXPECT_EQ(q0[0].uL * 512, 160.5f);
  EXPECT_EQ(q0[0].uR * 512, 255.5f);
  EXPECT_EQ(quads(1), (std::vector<Quad>{quad(8, 1, 1, 2, 0)}));
  EXPECT_EQ(primitives_[0].user_value, 16);
  EXPECT_EQ(primitives_[0].texture, guest_addr(&textures_[kChipTexture]));
  EXPECT_EQ(primitives_[1].texture, guest_addr(&textures_[kChipTexture + 1]));
}

// Columns run from one cell left of the draw origin to one beyond the right
// edge; on a looping layer they show the wrapped cells, otherwise the cells
// outside the map (the outside chip 0 here: nothing).
TEST_F(MapChipsTest, ColumnsWrapOnALoopingLayerOnly) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "not looping");
    std::vector<uint16_t> chips(4 * 1, 0);
    chips[0] = 1;
    chips[3] = 2;
    map(4, 1, chips, loop);
    views();
    draws(0);
    std::vector<Quad> expected;
    if (!loop) {
      expected = {quad(0, 0, 1, 1, 0), quad(3, 0, 1, 2, 0)};
    } else {
      // Rows -3 .. 12 all show row 0; columns -1 .. 21.
      for (int r = -3; r <= 12; ++r)
        for (int c = -1; c <= 21; ++c) {
          const int x = ((c % 4) + 4) % 4;
          if (x == 0) expected.push_back(quad(c, r, 1, 1, 0));
          if (x == 3) expected.push_back(quad(c, r, 1, 2, 0));
        }
    }
    // Rows wholly above the window top or below its bottom add nothing: the
    // looping rows run from the one at the top edge to the one at the bottom.
    std::vector<Quad> visible;
    for (const Quad& q : expected)
      if (q.top <= 192 && q.bottom >= -192) visible.push_back(q);
    EXPECT_EQ(quads(0), visible);
  }
}

// A row wider than 256 cells is drawn in pieces, no cell dropped.
TEST_F(MapChipsTest, WideRowsAreDrawnInPieces) {
  map(4, 1, {3, 3, 3, 3}, true, false);
  field().view_width = 9600;
  field().view_height = 32;
  views();
  draws(0);
  const std::vector<Quad> q = quads(0);
  // Columns -1 .. 301 of the one row of the map, in order.
  ASSERT_EQ(q.size(), 303u);
  for (size_t i = 0; i < q.size(); ++i) {
    EXPECT_EQ(q[i].xl, 32.0f * (static_cast<float>(i) - 1) - 4800) << i;
    EXPECT_EQ(q[i].top, -16.0f) << i;
  }
}

// A run's vertex and texture words bit for bit against AArch64, over view
// centres of half cells, draw origins and texture sizes.
TEST_F(MapChipsTest, QuadWordsAgainstAArch64) {
  Aarch64Reference ref(TRX_FIELD_DRAW_REF);
  std::vector<uint16_t> chips(8 * 4, 0);
  chips[8 + 2] = 0x25;  // image row 2, columns 5 6 7
  chips[8 + 3] = 0x26;
  chips[8 + 4] = 0x27;
  map(8, 4, chips);
  const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  struct View {
    float w, h;
  };
  for (const View v : {View{640, 384}, View{641, 383}, View{682, 384}, View{853, 480}})
    for (const std::array<int32_t, 2> o : {std::array<int32_t, 2>{0, 0}, {7, -13}, {-45, 30}, {33, 5}})
      for (const std::array<int32_t, 2> size : {std::array<int32_t, 2>{512, 512}, {256, 1024}, {2048, 64}}) {
        field().view_width = v.w;
        field().view_height = v.h;
        textures_[kChipTexture].texture_width = size[0];
        textures_[kChipTexture].texture_height = size[1];
        views();
        draws(0, o[0], o[1]);
        const std::vector<Quad> q = quads(0);
        ASSERT_EQ(q.size(), 1u) << v.w << " " << o[0] << " " << o[1];
        const Quad got = q[0];
        const std::vector<uint32_t> out = {bits(got.xl), bits(got.xr), bits(got.top), bits(got.bottom),
                                           bits(got.uL), bits(got.uR), bits(got.vT),  bits(got.vB)};
        ref.add_floats(
            Aarch64Reference::line("chip", {bits(field().view_centre[0]), bits(field().view_centre[1]),
                                            static_cast<uint32_t>(o[0]), static_cast<uint32_t>(o[1]), 1, 2, 3, 5, 2,
                                            static_cast<uint32_t>(size[0]), static_cast<uint32_t>(size[1])}),
            [out] { return out; });
      }
  if (ref.missing()) GTEST_SKIP() << "no AArch64 compiler or qemu";
  ref.check();
}

// The renderer takes the chips of the chip sheet as map draws: on a view
// scaled up 1.5 times each quad is pushed out to its cells and the layer's
// draw goes into a map layer with its composite; unscaled it stays a plain
// draw of the sheet.
TEST_F(MapChipsTest, RendererTakesTheChipsAsMapDraws) {
  use_fake_gpu();
  uint32_t name = 0;
  gl("glGenTextures", {1, a(&name)});
  gl("glBindTexture", {gl::TEXTURE_2D, name});
  std::vector<uint8_t> sheet(1024 + 512 * 512, 7);
  ctx()->x[30] = image().addr(kChipLoader);  // uploaded from the chip image loader
  ctx()->x[29] = 0;
  gl("glCompressedTexImage2D", {gl::TEXTURE_2D, 0, gl::PALETTE8_RGBA8_OES, 512, 512, 0, sheet.size(), a(sheet.data())});
  gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_WRAP_S, gl::CLAMP_TO_EDGE});
  gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_WRAP_T, gl::CLAMP_TO_EDGE});
  gl("glBindTexture", {gl::TEXTURE_2D, 0});
  textures_[kChipTexture].texture_name = name;
  textures_[kChipTexture].env_mode = static_cast<int32_t>(gl::MODULATE);  // as the loader leaves it
  textures_[kChipTexture].color = {1, 1, 1, 1};
  // Blending as the game's frame leaves it for the field.
  gl("glEnable", {gl::BLEND});
  gl("glBlendFunc", {gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA});
  std::vector<uint16_t> chips(10 * 3, 0);
  const uint16_t row1[6] = {5, 6, 7, 0, 15, 16};
  std::copy(std::begin(row1), std::end(row1), chips.begin() + 10);
  map(10, 3, chips);
  const int32_t layer = static_cast<int32_t>(kMapLayerIdBase);
  for (const int32_t scale : {2, 3}) {  // halves: 1.0 and 1.5
    SCOPED_TRACE(scale);
    const int32_t w = 320 * scale, h = 192 * scale;
    make_graphics(w, h);
    set_drawable(w, h);
    views();
    gl_map_layers_reset_for_tests();
    gl_frame_clear_lists();
    EXPECT_EQ(draws(0), 1);
    std::vector<int32_t> textures, targets;
    bool cells = false;
    for (const DrawRecord& d : gl_frame.draws) {
      textures.push_back(d.texture);
      targets.push_back(d.target);
      if (d.extras != 0)
        for (uint32_t k = 0; k < d.count; ++k) cells |= gl_frame.extras.at(d.extra_first + k).mc[2] != 0.0f;
    }
    if (scale == 2) {
      EXPECT_TRUE(gl_map_layers().empty());
      EXPECT_EQ(textures, (std::vector<int32_t>{static_cast<int32_t>(name)}));
      EXPECT_FALSE(cells);
    } else {
      ASSERT_EQ(gl_map_layers().size(), 1u);
      EXPECT_EQ(gl_map_layers()[0].id, layer);
      // The tiles into the layer, the layer composited into the frame.
      EXPECT_EQ(targets.front(), layer);
      EXPECT_EQ(textures.front(), static_cast<int32_t>(name));
      EXPECT_EQ(textures.back(), layer);
      EXPECT_TRUE(cells);  // the composite's range
    }
  }
  gl_map_layers_reset_for_tests();
}

// The chip images are filtered by the field's rule: nearest in the 3D view
// when the image's nearest-filter byte is set, linear otherwise; an image
// without a GL texture is left alone.
TEST_F(MapChipsTest, ChipImagesFollowTheFieldsFilter) {
  map(2, 1, {1, 0x0101});
  views();
  struct Case {
    uint8_t nearest;
    int32_t view_mode;
    uint32_t filter;
  };
  const Case cases[] = {{0, 0, 0x2601}, {1, 0, 0x2601}, {2, 0, 0x2601}, {0, 1, 0x2601}, {1, 1, 0x2600}, {2, 1, 0x2600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "byte " << int{c.nearest} << " view mode " << c.view_mode);
    for (int k = 0; k < 2; ++k) {
      KelTexture& t = textures_[kChipTexture + k];
      t.texture_name = k == 0 ? 41 : 0;  // slot 1 has no GL texture
      t.nearest_flag = c.nearest;
      t.min_filter = t.mag_filter = 0;
    }
    field().view_mode = c.view_mode;
    draws(0);
    EXPECT_EQ(static_cast<uint32_t>(textures_[kChipTexture].min_filter), c.filter);
    EXPECT_EQ(static_cast<uint32_t>(textures_[kChipTexture].mag_filter), c.filter);
    EXPECT_EQ(textures_[kChipTexture + 1].min_filter, 0);
  }
  field().view_mode = 0;
}

// Layers without primitives of their own (4 and up) draw nothing.
TEST_F(MapChipsTest, OnlyLayersZeroToThreeHavePrimitives) {
  map(2, 1, {1, 1});
  views();
  EXPECT_EQ(draws(4), 0);
  EXPECT_EQ(draws(-1), 0);
  EXPECT_EQ(draws(0), 1);
}

}  // namespace

// The draw order of layers, effects and charas.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/field/chara_move_fixture.h"
#include "game/field/field_camera.guest.h"
#include "game/field/field_chara_draw.guest.h"
#include "game/field/field_draw.h"
#include "game/field/map_records.h"
#include "render/frame_lists.h"
#include "support/aarch64_reference.h"
#include "support/anm_blob.h"

#ifndef TRX_FIELD_DRAW_REF
#define TRX_FIELD_DRAW_REF nullptr
#endif

namespace {

using field_test::CharaMoveTest;

constexpr uint32_t kChara = field_draw::kCharaEntry, kLayer = field_draw::kLayerEntry,
                   kEffect = field_draw::kEffectEntry;

class DrawOrderTest : public CharaMoveTest {
 protected:
  void SetUp() override {
    CharaMoveTest::SetUp();
    build_map({{"....", "....", "...."}, {"....", "....", "...."}, {"....", "....", "...."}});
    scroll_.assign(3, FieldScrollInfo{});
    field().scroll_infos = guest_addr(scroll_.data());
    field().view_centre[0] = 320;
    field().view_centre[1] = 192;
    field().layer_split = 0;
    effects_.assign(4, KelEfcCtrl{});
  }
  void TearDown() override {
    field().scroll_infos = 0;
    field().effect_count = 0;
    CharaMoveTest::TearDown();
  }
  void effect(int i, int32_t priority) {
    effects_[i].priority = priority;
    field().effect_list[i] = guest_addr(&effects_[i]);
    field().effect_count = std::max(field().effect_count, i + 1);
  }
  // The sorted list up to its end marker, drawn with g.
  std::vector<uint32_t> order(uint64_t g = 0) {
    std::array<int32_t, field_draw::kDrawListLength> list;
    list.fill(0x55);
    on_field(FieldClass_SortIndexOfChara, {g, guest_addr(list.data()), arg(field_draw::kDrawListLength)});
    std::vector<uint32_t> out;
    for (int32_t id : list) {
      if (id == -1) break;
      out.push_back(static_cast<uint32_t>(id));
    }
    return out;
  }

  std::vector<FieldScrollInfo> scroll_;
  std::vector<KelEfcCtrl> effects_;
};

// Layers up to the split first (negative keys), then charas of band 1 by
// their drawn y, effects by priority, and the upper layers at band 3i. Of two
// equal keys the higher record comes first; a chara on no valid layer and a
// hidden one are not listed.
TEST_F(DrawOrderTest, KeysOrderLayersCharasAndEffects) {
  struct Case {
    const char* name;
    int32_t variant;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {"plain bands",
       0,
       {kLayer | 0, kChara | 3, kChara | 5, kChara | 2, kChara | 7, kEffect | 0, kLayer | 1, kLayer | 2}},
      // Variant 1: band Layer x 3 + 1, so the chara on layer 1 goes above
      // layer 1 (band 4 against 0x30000 - 2).
      {"data variant 1",
       1,
       {kLayer | 0, kChara | 5, kChara | 2, kChara | 7, kEffect | 0, kLayer | 1, kChara | 3, kLayer | 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    field_test::free_charas(field());
    game().game_variant = c.variant;
    place(2, 1, 1);  // PixelY 32: equal keys with record 5
    place(5, 1, 1);
    place(3, 2, 0, field_test::kSolidShownActive, 1);
    place(7, 1, 2);
    place(9, 1, 1, kCharaFlagSolid);  // not shown
    place(11, 2, 2);
    chara(11).layer = 7;  // no such layer
    effect(0, 1);         // key 0x1FFFF: after every band-1 chara
    EXPECT_EQ(order(), c.expected);
  }
}

// The band example: PixelY 40 in band 1 keys 0x10000 + 56 + o, after every
// layer up to the split and before layer 1 above it; the priority class's
// signed offset o moves a chara within the band.
TEST_F(DrawOrderTest, BandKeyOfAChara) {
  system()[82] = 0;
  system()[83] = static_cast<uint8_t>(-20);  // class 1: o = -20
  system()[84] = 9;                          // class 2: o = 9
  struct Chara {
    int n;
    int32_t pixel_y, cls;
  };
  for (const Chara c : {Chara{2, 40, 0}, Chara{4, 40, 1}, Chara{6, 40, 2}, Chara{8, 50, 0}}) {
    place(c.n, 1, 1);
    chara(c.n).pixel_y = c.pixel_y;
    chara(c.n).spare_param = c.cls;
  }
  effect(0, 1);  // key 0x1FFFF
  // Keys 0x10000 + 36, + 56, + 65, + 66.
  EXPECT_EQ(order(), (std::vector<uint32_t>{kLayer | 0, kChara | 4, kChara | 2, kChara | 6, kChara | 8, kEffect | 0,
                                            kLayer | 1, kLayer | 2}));
}

class CharaDrawTest : public DrawOrderTest {
 protected:
  void SetUp() override {
    DrawOrderTest::SetUp();
    make_graphics(640, 384);
    field().view_width = 640;
    field().view_height = 384;
    field().scale_2d = 1;
    on_field(FieldClass_Set2DMode, {graphics_addr()});
    field().view_vector = vector3{1, 1, 1};
  }
  // One draw of the frame lists in game units: its clip and its quad.
  struct Piece {
    std::array<int32_t, 4> clip;
    float left, top, right, bottom;
  };
  std::vector<Piece> pieces(int n, uint64_t m = 0) {
    gl_frame_clear_lists();
    on_field(FieldClass_DrawChara, {graphics_addr(), chara_addr(n), m});
    std::vector<Piece> out;
    for (const DrawRecord& d : gl_frame.draws) {
      Piece p{{d.clip_x, d.clip_y, d.clip_w, d.clip_h}, 1e9f, 1e9f, -1e9f, -1e9f};
      for (uint32_t k = 0; k < d.count; ++k) {
        const FrameVertex& v = gl_frame.vertices[d.first + k];
        const float x = (v.pos[0] + 1) * 320, y = (1 - v.pos[1]) * 192;
        p.left = std::min(p.left, x), p.right = std::max(p.right, x);
        p.top = std::min(p.top, y), p.bottom = std::max(p.bottom, y);
      }
      out.push_back(p);
    }
    return out;
  }
  int32_t anime_x(int n) { return ask(FieldClass_GetCharaAnimePositionX, {chara_addr(n)}); }

  // The colours the chara's control and shadow hold after DrawChara.
  std::pair<uint32_t, uint32_t> drawn(int n) {
    field().chara_anime[n].color = 0x12345678;
    field().shadow_anime[n].color = 0x12345678;
    on_field(FieldClass_DrawChara, {graphics_addr(), chara_addr(n), 0});
    return {field().chara_anime[n].color, field().shadow_anime[n].color};
  }
};

// Alpha = AlphaLevel x 255 / byte 88 (0 when the byte is 0), the shadow at
// half of it; a chara without image, on no valid layer or off the screen
// draws nothing.
TEST_F(CharaDrawTest, AlphaShadowAndCulling) {
  constexpr uint32_t kUntouched = 0x12345678;
  struct Case {
    const char* name;
    uint8_t levels;
    int32_t level, image, layer, x;
    uint32_t flags;
    uint32_t colour, shadow;
  };
  const uint32_t shown = field_test::kSolidShownActive;
  const Case cases[] = {
      {"full", 8, 8, 0, 0, 1, shown, 0xFFFFFFFF, kUntouched},
      {"three of six", 6, 3, 0, 0, 1, shown, 0xFFFFFF7F, kUntouched},
      {"byte 88 is 0", 0, 8, 0, 0, 1, shown, 0xFFFFFF00, kUntouched},
      {"with its shadow", 8, 4, 0, 0, 1, shown | 0x8, 0xFFFFFF7F, 0xFFFFFF3F},
      {"no image", 8, 8, -1, 0, 1, shown, kUntouched, kUntouched},
      {"no such layer", 8, 8, 0, 9, 1, shown, kUntouched, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    system()[88] = c.levels;
    FieldChara& ch = place(2, c.x, 1, c.flags);
    ch.alpha_level = c.level;
    ch.image_slot = c.image;
    ch.layer = c.layer;
    EXPECT_EQ(drawn(2), std::make_pair(c.colour, c.shadow));
  }
  // Far beyond the right edge of a map that does not loop: culled.
  FieldChara& ch = place(2, 1, 1);
  ch.image_slot = 0;
  ch.pixel_x = 5000;
  EXPECT_EQ(drawn(2), std::make_pair(kUntouched, kUntouched));
}

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// The 3D view's depth fade bit for bit against AArch64: the chara's depth
// through a tilted view against the band between the camera, the fog end
// and the view point; a band of width 0 fades to 0 (0 / 0).
TEST_F(CharaDrawTest, DepthFadeAgainstAArch64) {
  Aarch64Reference ref(TRX_FIELD_DRAW_REF);
  KelGraphics3D& gr = *guest_ptr<KelGraphics3D>(graphics_addr());
  matrix44 mv{}, pr{};
  mv.m[0] = mv.m[5] = mv.m[10] = mv.m[15] = 1.0f;
  mv.m[6] = 0.7f;  // the depth grows with y
  mv.m[9] = -0.3f;
  mv.m[14] = -400.0f;
  pr.m[0] = 1.5f;
  pr.m[5] = 2.5f;
  pr.m[10] = -1.002f;
  pr.m[11] = -1.0f;
  pr.m[14] = -2.002f;
  field().view_mode = 1;
  FieldChara& ch = place(2, 1, 1);
  ch.image_slot = 0;
  ch.pixel_z = 0;
  struct Band {
    float near, end, point;
  };
  for (const Band b : {Band{200, 300, 500}, Band{386, 600, 640.5f}, Band{100, 100, 100}, Band{386, 463.5f, 2000}})
    for (int32_t x : {0, 101})
      for (int32_t y : {-192, -50, 0, 77, 150, 192})
        for (int32_t alpha : {255, 128, 31, 0}) {
          gr.matrix[0] = mv;
          gr.matrix[1] = pr;
          field().camera_distance = b.near;
          field().camera_distance2 = b.end;
          field().view_point.w = b.point;
          field().chara_anime[2].color = 0;
          ctx()->sp -= 16;
          guest_write<uint64_t>(ctx()->sp, 0);  // no billboard matrix
          on_field(FieldClass_DrawChara_at, {graphics_addr(), chara_addr(2), arg(x), arg(y), 0, arg(alpha), 0});
          ctx()->sp += 16;
          const uint32_t drawn = field().chara_anime[2].color & 0xFF;
          std::vector<uint32_t> in;
          for (float f : mv.m) in.push_back(bits(f));
          for (float f : pr.m) in.push_back(bits(f));
          in.insert(in.end(), {static_cast<uint32_t>(x), static_cast<uint32_t>(y), bits(b.near), bits(b.end),
                               bits(b.point), static_cast<uint32_t>(alpha)});
          ref.add_ints(Aarch64Reference::line("fade", in), [drawn] { return std::vector<uint32_t>{drawn}; });
        }
  if (ref.missing()) GTEST_SKIP() << "no AArch64 compiler or qemu";
  ref.check();
}

// The fade band's percentage bit for bit against AArch64, over view heights,
// the word after the followed height, oblique angles, zooms, a looping, a
// plain and an invalid layer and rows across the band.
TEST_F(DrawOrderTest, FadeBandAgainstAArch64) {
  Aarch64Reference ref(TRX_FIELD_DRAW_REF);
  FieldMapLayer* layers = guest_ptr<FieldMapLayer>(field().layers);
  layers[0].loop_y = 1;
  layers[1].loop_y = 0;
  scroll_[0].y = 40;
  scroll_[1].y = -17;
  for (float h : {384.0f, 383.5f, 416.0f, 352.0f})
    for (int32_t gw : {0, 24, -40, static_cast<int32_t>(bits(1.0f / 320.0f))})
      for (int32_t oblique : {0, 45, 90})
        for (int32_t zoom : {4096, 8192, 3000})
          for (int32_t layer : {0, 1, 5})
            for (int32_t y : {-300, -40, 0, 64, 130, 400}) {
              field().view_height = h;
              field().projection_views[0].m[0] = std::bit_cast<float>(gw);
              field().oblique.value = oblique;
              field().map_zoom.value = zoom;
              const int32_t got = ask(FieldClass_Get3DAnimeAlphaOfPosition, {arg(layer), 9, arg(y)});
              const int32_t s = static_cast<int32_t>(call(Micro3DApp_sin, {arg(oblique)}));
              const bool valid = layer < field().layer_count;
              const uint32_t loops = valid ? static_cast<uint32_t>(layers[layer].loop_y != 0) : 0;
              ref.add_ints(Aarch64Reference::line(
                               "band", {bits(h), static_cast<uint32_t>(valid ? scroll_[layer].y : 0),
                                        static_cast<uint32_t>(gw), static_cast<uint32_t>(s),
                                        static_cast<uint32_t>(zoom), static_cast<uint32_t>(field().map_height), loops,
                                        valid ? 1u : 0u, static_cast<uint32_t>(y)}),
                           [got] { return std::vector<uint32_t>{static_cast<uint32_t>(got)}; });
            }
  if (ref.missing()) GTEST_SKIP() << "no AArch64 compiler or qemu";
  ref.check();
}

// The chara's images are filtered by the field's rule, as the chips are.
TEST_F(CharaDrawTest, CharaImagesFollowTheFieldsFilter) {
  system()[88] = 8;
  struct Case {
    uint8_t nearest;
    int32_t view_mode;
    int32_t filter;
  };
  const Case cases[] = {{1, 0, 0x2601}, {0, 1, 0x2601}, {1, 1, 0x2600}, {2, 1, 0x2600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "byte " << int{c.nearest} << " view mode " << c.view_mode);
    FieldChara& ch = place(2, 1, 1);
    ch.alpha_level = 8;
    ch.image_slot = 0;
    figure(2);
    tex_.nearest_flag = c.nearest;
    field().view_mode = c.view_mode;
    field().camera_distance = 1;
    field().camera_distance2 = 2;
    field().view_point.w = 3;
    on_field(FieldClass_Set2DMode, {graphics_addr()});
    ctx()->sp -= 16;
    guest_write<uint64_t>(ctx()->sp, 0);
    on_field(FieldClass_DrawChara_at, {graphics_addr(), chara_addr(2), 0, 0, 0, 255, 0});
    ctx()->sp += 16;
    EXPECT_EQ(tex_.min_filter, c.filter);
    EXPECT_EQ(tex_.mag_filter, c.filter);
  }
  field().view_mode = 0;
}

// A chara on a wading floor below PixelZ 16 is drawn twice: below the
// wading line (8 below its point) and above it, each scissored; at PixelZ
// 16, or on a dry floor, once without a scissor.
TEST_F(CharaDrawTest, WadingSplitsTheFigureAtTheWaterLine) {
  build_map({{"~~~~", "~~~~", "...."}, {"....", "....", "...."}, {"....", "....", "...."}});
  system()[88] = 8;
  struct Case {
    const char* name;
    int32_t cell_y, z;
    bool wades;
  };
  const Case cases[] = {{"PixelZ 0 in water", 1, 0, true},
                        {"PixelZ 15 in water", 1, 15, true},
                        {"PixelZ 16 in water", 1, 16, false},
                        {"PixelZ 0 on dry land", 2, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldChara& ch = place(2, 1, c.cell_y);
    ch.alpha_level = 8;
    ch.image_slot = 0;
    ch.pixel_z = c.z;
    figure(2);
    const std::vector<Piece> p = pieces(2);
    if (!c.wades) {
      ASSERT_EQ(p.size(), 1u);
      EXPECT_EQ(p[0].clip, (std::array<int32_t, 4>{0, 0, 640, 384}));
      continue;
    }
    ASSERT_EQ(p.size(), 2u);
    const int32_t line = static_cast<int32_t>(std::lround((p[0].top + p[0].bottom) / 2)) + 8;
    EXPECT_EQ(p[0].clip, (std::array<int32_t, 4>{0, line, 640, 384 - line}));
    EXPECT_EQ(p[1].clip, (std::array<int32_t, 4>{0, 0, 640, line + 1}));
    EXPECT_EQ(p[1].top, p[0].top);                         // the same figure twice
    EXPECT_EQ(field().chara_anime[2].color, 0xFFFFFFFFu);  // full alpha above the line
  }
}

// Without the map-scale flag the view scale the map pass applies is undone
// (the figure keeps its texel size); with it the figure grows with the map.
TEST_F(CharaDrawTest, MapScaleFlagKeepsTheViewScale) {
  system()[88] = 8;
  struct Case {
    vector3 scale;
    bool map_scale;
    float w, h;
  };
  const Case cases[] = {{{2, 2, 2}, false, 32, 32},
                        {{2, 2, 2}, true, 64, 64},
                        {{1.5f, 0.5f, 1}, false, 32, 32},
                        {{1.5f, 0.5f, 1}, true, 48, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scale.x << " " << c.scale.y << (c.map_scale ? " map scale" : ""));
    on_field(FieldClass_Set2DMode, {graphics_addr()});
    call(KelGraphics3D_Scale, {graphics_addr()}, {c.scale.x, c.scale.y, c.scale.z, 1.0f});
    field().view_vector = c.scale;
    FieldChara& ch = place(2, 1, 1, field_test::kSolidShownActive | (c.map_scale ? 0x20 : 0));
    ch.alpha_level = 8;
    ch.image_slot = 0;
    figure(2);
    const std::vector<Piece> p = pieces(2);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0].right - p[0].left, c.w, 1e-3);
    EXPECT_NEAR(p[0].bottom - p[0].top, c.h, 1e-3);
  }
}

// On a map looping in x, a chara wholly beyond the right edge by more than
// the view width is moved back by the map width (so that it shows left of
// the seam); when the moved place is beyond as well it stays and is culled.
TEST_F(CharaDrawTest, SeamCorrectionMovesCharasAcrossTheWrap) {
  const std::string row(64, '.');
  build_map({{row, row, row}, {row, row, row}, {row, row, row}}, {true, true, true});
  system()[88] = 8;
  const int32_t W = 64 * 32;
  struct Case {
    const char* name;
    int32_t pixel_x;
    int16_t rw;
    bool drawn;
  };
  const Case cases[] = {
      {"just left of the seam", W - 8, 32, true},
      {"far right, moved place beyond too", 1500, 32, false},
      {"on the screen: untouched", 100, 32, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldChara& ch = place(2, 1, 1);
    ch.alpha_level = 8;
    ch.image_slot = 0;
    ch.pixel_x = c.pixel_x;
    figure(2, c.rw, 32);
    const int32_t X = anime_x(2);
    const std::vector<Piece> p = pieces(2);
    if (!c.drawn) {
      EXPECT_TRUE(p.empty());
      continue;
    }
    ASSERT_EQ(p.size(), 1u);
    // Relative to the view centre: X itself, or X moved by the rect and back
    // less one map width.
    const int32_t plain = X - 320;
    const int32_t expected = plain + c.rw / 2 > 640 ? (X + c.rw) % W - 320 - c.rw : plain;
    EXPECT_NEAR((p[0].left + p[0].right) / 2 - 320, static_cast<float>(expected), 1e-3);
  }
}

// In the 3D view a chara's key grows with its depth r = z / w: nearer ones
// (smaller r) come later; r below 0 (behind the camera) or above 1 (beyond
// the far plane) is not listed. A floor with bit 0x40 hides a chara in
// either view.
TEST_F(CharaDrawTest, DepthCullingAndHiddenFloors) {
  KelGraphics3D& gr = *guest_ptr<KelGraphics3D>(graphics_addr());
  matrix44 mv{}, pr{};
  mv.m[0] = mv.m[5] = mv.m[10] = mv.m[15] = 1.0f;
  pr.m[0] = pr.m[5] = pr.m[15] = 1.0f;
  pr.m[10] = 1.0f / 128;  // r = 0.5 - PixelZ / 128
  pr.m[14] = 0.5f;
  gr.matrix[0] = mv;
  gr.matrix[1] = pr;
  field().view_mode = 1;
  field().view_scale = vector3{1, 1, 1};
  struct Chara {
    int n;
    int32_t z;
  };
  for (const Chara c : {Chara{2, 80}, Chara{3, 0}, Chara{4, -80}, Chara{5, 64}, Chara{6, -64}}) {
    place(c.n, 1, 1);
    chara(c.n).pixel_z = c.z;
  }
  // r: 2 at -0.125 and 4 at 1.125 culled; 6 at 1, 3 at 0.5, 5 at 0 in that
  // order.
  EXPECT_EQ(order(graphics_addr()),
            (std::vector<uint32_t>{kLayer | 0, kChara | 6, kChara | 3, kChara | 5, kLayer | 1, kLayer | 2}));

  build_map({{"h...", "....", "...."}, {"....", "....", "...."}, {"....", "....", "...."}});
  field().view_mode = 0;
  for (int n : {4, 5, 6}) chara(n).flags = 0;  // hidden from here on
  system()[88] = 8;
  for (int n : {2, 3}) {
    FieldChara& ch = place(n, n - 2, 0);  // 2 on the hidden floor
    ch.alpha_level = 8;
    ch.image_slot = 0;
  }
  EXPECT_EQ(order(), (std::vector<uint32_t>{kLayer | 0, kChara | 3, kLayer | 1, kLayer | 2}));
  figure(2);
  EXPECT_TRUE(pieces(2).empty());
  figure(3);
  EXPECT_EQ(pieces(3).size(), 1u);
}

}  // namespace

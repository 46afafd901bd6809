// The encounter transition: the record from the image's kind tables, the
// map pre-draw, the white fill, and each frame's map scale, player on top,
// effect and fill. The map draw is observed at its entry through the layout
// hook (its scale and the player's flags there), which then skips the map;
// with the chips' textures and primitives in place the map and the player
// are also drawn, and seen at the frame lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "game/engine/graphics/graphics3d.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/scene/primitive.h"
#include "game/field/chara_move_fixture.h"
#include "game/field/encount_effect.guest.h"
#include "game/field/field_camera.guest.h"
#include "game/field/map_records.h"
#include "game/math/table_sine.h"
#include "render/frame_lists.h"
#include "runtime/guest_hooks.h"
#include "support/aarch64_reference.h"
#include "support/anm_blob.h"

#ifndef TRX_ENCOUNT_REF
#define TRX_ENCOUNT_REF nullptr
#endif

namespace {

using field_test::CharaMoveTest;

constexpr uint64_t kMapDrawEntry = 0x3beb1c, kEffectDrawEntry = 0x36cd44;
constexpr uint32_t kPlayerBits = kCharaFlagShown | kCharaFlagActive;

// What the layout hook saw at the entries it watches.
struct Seen {
  uint64_t site;
  float scale;
  uint32_t player_flags;
};
std::vector<Seen>* g_seen = nullptr;
uint64_t g_player = 0;
bool g_map_runs = false;

// Records the map draw's scale and the player's flags, then skips the map
// unless the test draws it; other entries run.
int watch_layout(GuestContext* ctx, uint64_t site) {
  if (g_seen == nullptr) return 0;
  const uint32_t flags = g_player != 0 ? guest_ptr<FieldChara>(g_player)->flags : 0;
  g_seen->push_back(Seen{site, guest_float(ctx, 0), flags});
  return site == kMapDrawEntry && !g_map_runs ? 1 : 0;
}

class EncountTest : public CharaMoveTest {
 protected:
  void SetUp() override {
    CharaMoveTest::SetUp();
    build_map({{"....", "....", "...."}});
    scroll_.assign(1, FieldScrollInfo{});
    field().scroll_infos = guest_addr(scroll_.data());
    field().view_centre[0] = 320;
    field().view_centre[1] = 192;
    field().layer_split = 0;
    make_graphics(640, 384);
    field().view_width = 640;
    field().view_height = 384;
    field().scale_2d = 1;
    for (int k = 0; k < gmath::kSineTableEntries; ++k)
      image().write<float>(gmath::kSineTableOffset + 4ull * k,
                           static_cast<float>(std::sin(k * 3.14159265358979323846 / 1440.0)));
    figure(0);
    place(0, 1, 1);
    chara(0).image_slot = 0;
    field().player_chara = chara_addr(0);
    g_player = chara_addr(0);
    game().graphics = graphics_addr();  // the game's fills draw with it
    g_seen = &seen_;
    guest_hook_install(GuestHook::kEnhLayout, watch_layout);
    guest_hook_switch_set(kHookSwitchEnhance, true);
  }
  void TearDown() override {
    guest_hook_switch_set(kHookSwitchEnhance, false);
    guest_hook_install(GuestHook::kEnhLayout, nullptr);
    g_seen = nullptr;
    g_player = 0;
    g_map_runs = false;
    for (KelPrimitive& p : primitives_) call(KelPrimitive_Release, {guest_addr(&p)});
    field().primitives = 0;
    game().texture_manager.textures = 0;
    game().texture_manager.texture_count = 0;
    field().scroll_infos = 0;
    CharaMoveTest::TearDown();
  }

  KelGraphics3D& g() { return *guest_ptr<KelGraphics3D>(graphics_addr()); }

  // One frame with a clean frame list and hook record.
  void draw(int32_t c, int32_t L, int32_t F, int32_t B) {
    seen_.clear();
    gl_frame_clear_lists();
    on_field(FieldClass_DrawEncountEffect, {graphics_addr(), 0, arg(c), arg(L), arg(F), arg(B)});
  }
  std::vector<const DrawRecord*> draws_of(int32_t texture) {
    std::vector<const DrawRecord*> out;
    for (const DrawRecord& d : gl_frame.draws)
      if (d.texture == static_cast<int32_t>(texture)) out.push_back(&d);
    return out;
  }
  // The alpha of each untextured (white) fill of the frame.
  std::vector<int> fills() {
    std::vector<int> out;
    for (const DrawRecord* d : draws_of(-1)) {
      const FrameVertex& v = gl_frame.vertices[d->first];
      EXPECT_EQ(v.col[0] + v.col[1] + v.col[2], 3.0f) << "white";
      out.push_back(static_cast<int>(std::lround(v.col[3] * 255)));
    }
    return out;
  }
  const Seen* map_draw() {
    for (const Seen& s : seen_)
      if (s.site == kMapDrawEntry) return &s;
    return nullptr;
  }

  // The map drawn for real: chip image 0 in texture slot 108 with a GL
  // name, the layers' primitives.
  void draw_the_map() {
    textures_.assign(110, KelTexture{});
    for (int k = 0; k < 2; ++k) {
      textures_[kChipTexture + k].texture_width = textures_[kChipTexture + k].texture_height = 512;
      textures_[kChipTexture + k].image_width = textures_[kChipTexture + k].image_height = 512;
    }
    textures_[kChipTexture].texture_name = kChipName;
    game().texture_manager.textures = guest_addr(textures_.data());
    game().texture_manager.texture_count = static_cast<int32_t>(textures_.size());
    primitives_.assign(8, KelPrimitive{});
    for (KelPrimitive& p : primitives_) call(KelPrimitive_Init, {guest_addr(&p), 4, 1, 3276});
    field().primitives = guest_addr(primitives_.data());
    g_map_runs = true;
  }
  // The horizontal extent of draw d's first quad at the frame lists (clip
  // space): one chip cell, or the figure.
  static float width_of(const DrawRecord* d) {
    float lo = 1e9f, hi = -1e9f;
    for (uint32_t k = 0; k < std::min<uint32_t>(d->count, 6); ++k) {
      const FrameVertex& v = gl_frame.vertices[d->first + k];
      lo = std::min(lo, v.pos[0] / v.pos[3]);
      hi = std::max(hi, v.pos[0] / v.pos[3]);
    }
    return hi - lo;
  }
  // The index of the first draw of a texture in the frame, -1 when none.
  static int first_draw(int32_t texture) {
    for (size_t k = 0; k < gl_frame.draws.size(); ++k)
      if (gl_frame.draws[k].texture == texture) return static_cast<int>(k);
    return -1;
  }

  static constexpr int kChipTexture = 108;
  static constexpr int32_t kChipName = 55;
  std::vector<Seen> seen_;
  std::vector<FieldScrollInfo> scroll_;
  std::vector<KelTexture> textures_;
  std::vector<KelPrimitive> primitives_;
};

// The record from tables A, B and C by kind: length 3A/2 (toward zero),
// flash start and flags, counter and +64416 cleared; a table entry outside
// the image takes the field's own setting.
TEST_F(EncountTest, RecordFromTheKindTables) {
  constexpr uint64_t kWords[3] = {0x45cb00, 0x45cb08, 0x45cb10};
  constexpr uint64_t kTables[3] = {0x460000, 0x460100, 0x460200};
  const int32_t a[] = {20, 21, -3, 0}, b[] = {4, 30, -1, 0}, c[] = {8, 2, 9, 1};
  for (int t = 0; t < 3; ++t) {
    image().write<uint64_t>(kWords[t], image().addr(kTables[t]));
    for (int k = 0; k < 4; ++k) image().write<int32_t>(kTables[t] + 4 * k, (t == 0 ? a : t == 1 ? b : c)[k]);
  }
  struct Case {
    int32_t kind, length, flash, flags;
  };
  const Case cases[] = {
      {0, 30, 4, 8},          {1, 31, 30, 2},        {2, -4, -1, 9},
      {3, 0, 0, 1},           {-0x200000, 15, 0, 8},  // before the image's start
      {0x40000000, 15, 0, 8},                         // past its end
  };
  for (GuestFn fn : {FieldClass_SetEncountEffect, FieldClass_SetEncountEffectOfKind})
    for (const Case& k : cases) {
      field().encount_step = 9;
      field().encount_spare = 9;
      on_field(fn, {arg(k.kind), 77});
      EXPECT_EQ(field().encount_kind, k.kind);
      EXPECT_EQ(field().encount_step, 0);
      EXPECT_EQ(field().encount_length, k.length) << k.kind;
      EXPECT_EQ(field().encount_flash, k.flash) << k.kind;
      EXPECT_EQ(field().encount_flags, k.flags) << k.kind;
      EXPECT_EQ(field().encount_spare, 0);
    }
  // A table word pointing outside the image.
  image().write<uint64_t>(kWords[1], 0);
  on_field(FieldClass_SetEncountEffect, {1, 0});
  EXPECT_EQ(field().encount_length, 31);
  EXPECT_EQ(field().encount_flash, 0);
  EXPECT_EQ(field().encount_flags, 2);
}

// Nothing without a graphics object or flag bit 0; otherwise the map at
// scale 1, with the player's shown and active bits out of it under flag bit
// 1, then the view cleared between two flushes.
TEST_F(EncountTest, MapPreDraw) {
  struct Case {
    const char* what;
    int32_t flags;
    bool graphics, drawn;
    uint32_t flags_in_map;
  };
  const Case cases[] = {
      {"no graphics", 1, false, false, 0},
      {"flag bit 0 clear", 2 | 8, true, false, 0},
      {"the map alone", 1, true, true, field_test::kSolidShownActive},
      {"the player kept out", 3, true, true, kCharaFlagSolid},
  };
  for (const Case& c : cases) {
    field().encount_flags = c.flags;
    seen_.clear();
    const auto calls =
        names(gl_calls([&] { on_field(FieldClass_PreDrawEncountEffect, {c.graphics ? graphics_addr() : 0}); }));
    EXPECT_EQ(chara(0).flags, field_test::kSolidShownActive) << c.what << ": the bits are back";
    if (!c.drawn) {
      EXPECT_TRUE(seen_.empty()) << c.what;
      EXPECT_TRUE(calls.empty()) << c.what;
      continue;
    }
    ASSERT_NE(map_draw(), nullptr) << c.what;
    EXPECT_EQ(map_draw()->scale, 1.0f) << c.what;
    EXPECT_EQ(map_draw()->player_flags, c.flags_in_map) << c.what;
    const std::vector<std::string> want = {"glFlush", "glClearColor", "glClear", "glFlush"};
    EXPECT_EQ(calls, want) << c.what;
  }
}

TEST_F(EncountTest, WhiteFlash) {
  for (int32_t alpha : {0x80, 255, 0}) {
    gl_frame_clear_lists();
    on_field(FieldClass_DrawEncountFlash, {graphics_addr(), arg(alpha)});
    EXPECT_EQ(g().color, 0xffffff00u | static_cast<uint32_t>(alpha));
    if (alpha == 0) continue;  // nothing to see
    EXPECT_EQ(fills(), std::vector<int>{alpha});
  }
}

// Per frame: the scale from the step, the white fill from the first step
// after B up to 255 at L, none without flag bit 3.
TEST_F(EncountTest, ScaleAndFillOverTheSteps) {
  struct Case {
    const char* what;
    int32_t c, L, F, B;
    float scale;
    std::vector<int> fills;
  };
  const Case cases[] = {
      {"the first step", 0, 40, 8, 20, 1.0f, {}},
      {"a quarter: angle 90", 10, 40, 8, 20, 1.95f, {}},
      {"a half: angle 180, at the flash start", 20, 40, 8, 20, 1.3f, {}},
      {"the step after it: angle 189",
       21,
       40,
       8,
       20,
       1.0f + 0.6f * 21 / 40 + 0.8f * std::sin(9 * 3.14159265f / 180),
       {12}},
      {"the last step", 40, 40, 8, 20, 1.6f, {255}},
      {"no fill flag", 40, 40, 0, 20, 1.6f, {}},
      {"length 0: angle 0, and L = B a fill of alpha 0", 3, 0, 8, 0, 1.0f, {0}},
  };
  for (const Case& c : cases) {
    draw(c.c, c.L, c.F, c.B);
    ASSERT_NE(map_draw(), nullptr) << c.what;
    EXPECT_NEAR(map_draw()->scale, c.scale, 2e-6f) << c.what;
    EXPECT_EQ(fills(), c.fills) << c.what;
    EXPECT_TRUE(draws_of(kFigureTexture).empty()) << c.what << ": no player on top";
  }
  draw(0, 40, 8, 20);
  EXPECT_EQ(map_draw()->scale, 1.0f) << "exactly 1 at c = 0";
  g().color = 0x12345678;
  draw(25, 20, 8, 20);
  EXPECT_EQ(g().color, 0xffffff00u) << "L = B: alpha 0";
}

// The map's chips and the player at the frame lists: the map grows with the
// frame's scale (1 at c = 0, 1.95 at c = L / 4) and draws the player inside
// it, scaled with it; with flag bit 1 the map is drawn without the player,
// which follows it on top at its size of scale 1.
TEST_F(EncountTest, TheMapAndThePlayerAtTheFrameLists) {
  draw_the_map();
  struct Case {
    const char* what;
    int32_t c, F;
    float map_scale, player_scale;
    bool player_after_map;
  };
  const Case cases[] = {
      {"c = 0", 0, 8, 1.0f, 1.0f, false},
      {"c = L / 4", 10, 8, 1.95f, 1.95f, false},
      {"c = L / 4, the player on top", 10, 8 | 2, 1.95f, 1.0f, true},
  };
  float map_unit = 0, player_unit = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    draw(c.c, 40, c.F, 20);
    const std::vector<const DrawRecord*> chips = draws_of(kChipName), player = draws_of(kFigureTexture);
    ASSERT_EQ(chips.size(), 1u) << "the layer's chips in one draw";
    ASSERT_GE(chips[0]->count, 6u);
    ASSERT_EQ(player.size(), 1u);
    if (c.c == 0) {
      map_unit = width_of(chips[0]);
      player_unit = width_of(player[0]);
      ASSERT_GT(map_unit, 0.0f);
      ASSERT_GT(player_unit, 0.0f);
    }
    EXPECT_NEAR(width_of(chips[0]) / map_unit, c.map_scale, 1e-4f);
    EXPECT_NEAR(width_of(player[0]) / player_unit, c.player_scale, 1e-4f);
    EXPECT_EQ(first_draw(kFigureTexture) > first_draw(kChipName), true);
    if (c.player_after_map) {
      EXPECT_EQ(map_draw()->player_flags & kPlayerBits, 0u) << "not in the map";
    }
  }
}

// With flag bit 1 the zoomed map never shows the player; the player is drawn
// on top (at the view's scale) only when both of its bits 10 and 11 are set.
TEST_F(EncountTest, PlayerOnTop) {
  struct Case {
    const char* what;
    int32_t F;
    uint32_t flags;
    uint32_t in_map;
    size_t on_top;
  };
  const uint32_t solid = kCharaFlagSolid;
  const Case cases[] = {
      {"kept out and drawn on top", 2, solid | kPlayerBits, solid, 1},
      {"shown only", 2, solid | kCharaFlagShown, solid, 0},
      {"active only", 2, solid | kCharaFlagActive, solid, 0},
      {"no flag bit 1: in the map", 8, solid | kPlayerBits, solid | kPlayerBits, 0},
  };
  for (const Case& c : cases) {
    chara(0).flags = c.flags;
    field().view_scale = vector3{2, 2, 2};
    draw(4, 16, c.F, 16);
    ASSERT_NE(map_draw(), nullptr);
    EXPECT_EQ(map_draw()->player_flags, c.in_map) << c.what;
    EXPECT_EQ(chara(0).flags, c.flags) << c.what << ": the bits are back";
    EXPECT_EQ(draws_of(kFigureTexture).size(), c.on_top) << c.what;
    // On top: the 2D view's scale from +20 (1), saved and put back.
    EXPECT_EQ(field().view_scale.x, c.on_top != 0 ? 1.0f : 2.0f) << c.what;
  }
}

// View mode 1 puts the player under the 3D camera: the view scale it leaves
// is the 3D one (+24 by the zoom factor, 1 at 4096), not the flat +20.
TEST_F(EncountTest, PlayerOnTopIn3D) {
  field().view_mode = 1;
  field().scale_3d = 1.5f;
  field().map_zoom.value = 4096;
  field().view_scale = vector3{2, 2, 2};
  draw(4, 16, 2, 16);
  EXPECT_EQ(field().view_scale.x, 1.5f);
  EXPECT_EQ(field().view_vector.x, 1.5f) << "saved before the player's draw";
  EXPECT_EQ(chara(0).flags, field_test::kSolidShownActive);
  field().view_mode = 0;
  draw(4, 16, 2, 16);
  EXPECT_EQ(field().view_scale.x, 1.0f) << "the flat view's +20";
}

// The field's fade record (+28) is drawn over the map and the player, the
// white fill over the fade.
TEST_F(EncountTest, FadeUnderTheWhiteFill) {
  FieldFadeInfo& fade = field().fade;
  fade.state = fade.requested_state = 3;
  fade.kind = 0;
  fade.colour = 0x204060ff;
  fade.counter = fade.steps = 10;
  draw(40, 40, 8 | 2, 20);
  std::vector<std::array<int, 4>> colours;
  for (const DrawRecord* d : draws_of(-1)) {
    const FrameVertex& v = gl_frame.vertices[d->first];
    colours.push_back({static_cast<int>(std::lround(v.col[0] * 255)), static_cast<int>(std::lround(v.col[1] * 255)),
                       static_cast<int>(std::lround(v.col[2] * 255)), static_cast<int>(std::lround(v.col[3] * 255))});
  }
  const std::vector<std::array<int, 4>> want = {{0x20, 0x40, 0x60, 255}, {255, 255, 255, 255}};
  EXPECT_EQ(colours, want);
  ASSERT_EQ(draws_of(kFigureTexture).size(), 1u);
  EXPECT_LT(draws_of(kFigureTexture)[0], draws_of(-1)[0]) << "the player before the fade";
  fade = FieldFadeInfo{};
}

// An effect control at +64424 is drawn over the frame (its entry seen by the
// layout hook, after the map).
TEST_F(EncountTest, EffectOverTheFrame) {
  KelEfcCtrl effect{};
  draw(1, 4, 0, 0);
  EXPECT_EQ(seen_.size(), 1u) << "no effect";
  field().encount_effect = guest_addr(&effect);
  draw(1, 4, 0, 0);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].site, kMapDrawEntry);
  EXPECT_EQ(seen_[1].site, kEffectDrawEntry);
  field().encount_effect = 0;
}

// The scale and the fill's colour bit for bit against AArch64 over steps,
// lengths and flash starts, L = 0 and L = B among them.
TEST_F(EncountTest, ScaleAndFillAgainstAArch64) {
  Aarch64Reference ref(TRX_ENCOUNT_REF);
  std::vector<uint32_t> table(gmath::kSineTableEntries);
  for (int k = 0; k < gmath::kSineTableEntries; ++k)
    table[k] = std::bit_cast<uint32_t>(image().read<float>(gmath::kSineTableOffset + 4ull * k));
  ref.memory(gmath::kSineTableOffset, table);
  constexpr uint32_t kUntouched = 0x12345678;
  struct Span {
    int32_t L, B, F;
  };
  for (const Span& s : {Span{15, 0, 8}, Span{40, 20, 8}, Span{37, 5, 10}, Span{7, 7, 8}, Span{0, 0, 8}, Span{60, 61, 8},
                        Span{1000, 999, 8}, Span{24, 3, 0}})
    for (int32_t c : {0, 1, 2, 3, 5, 6, 7, 10, 11, 13, 15, 19, 20, 21, 30, 37, 40, 59, 60, 61, 999, 1000, 1001, -3})
      ref.add_ints(
          Aarch64Reference::line("frame", {static_cast<uint32_t>(c), static_cast<uint32_t>(s.L),
                                           static_cast<uint32_t>(s.F), static_cast<uint32_t>(s.B), kUntouched}),
          [this, c, s] {
            g().color = kUntouched;
            draw(c, s.L, s.F, s.B);
            const Seen* m = map_draw();
            return std::vector<uint32_t>{m != nullptr ? std::bit_cast<uint32_t>(m->scale) : 0u, g().color};
          });
  if (ref.missing()) GTEST_SKIP() << "no AArch64 compiler or qemu";
  ref.check();
}

}  // namespace

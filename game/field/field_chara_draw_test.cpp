// The draw order of layers, effects and charas.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/engine/scene/efc_ctrl.h"
#include "game/field/chara_move_fixture.h"
#include "game/field/field_camera.guest.h"
#include "game/field/field_chara_draw.guest.h"
#include "game/field/field_draw.h"
#include "game/field/map_records.h"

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
  // The sorted list up to its end marker.
  std::vector<uint32_t> order() {
    std::array<int32_t, field_draw::kDrawListLength> list;
    list.fill(0x55);
    on_field(FieldClass_SortIndexOfChara, {0, guest_addr(list.data()), arg(field_draw::kDrawListLength)});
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

}  // namespace

// The field's reset on every entry into mode Init, after a boot reset and a
// map's worth of state: the chara and resource images given back, the 3D
// view's start values, the windows and the shadows bound to the shadow
// resource with the two shadow images; and the shadows without a free
// resource slot.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/top/game_accessors.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/field/field_mode.guest.h"
#include "game/field/field_object.guest.h"
#include "game/field/field_object_fixture.h"

namespace {

constexpr uint8_t kShadowImage = 21, kExtraShadowImage = 22, kShadowResource = 1;

class FieldReentryTest : public FieldObjectTest {
 protected:
  bool with_app() const override { return true; }
  void SetUp() override {
    FieldObjectTest::SetUp();
    system()[7] = kShadowImage;
    system()[8] = kExtraShadowImage;
    system()[9] = kShadowResource;
    game().field_resource1 = load(resource_file({anime_blob(), anime_blob()}));
    on_field(FieldClass_Initialize);
  }
  uint64_t texture(int32_t n) { return call(GetTexture, {static_cast<uint32_t>(n)}); }
  uint64_t image0(const KelAnmCtrl& c) { return c.image_count > 0 ? guest_read<uint64_t>(c.image_list) : 0; }
  const KelAnmCtrl& resource_anime(int n) { return guest_ptr<KelAnmCtrl>(field().shared_anime)[n]; }
};

TEST_F(FieldReentryTest, InitInitStartsTheMapClean) {
  FieldClass& f = field();
  for (int k = 0; k < 64; ++k) {
    f.charas[k].image_slot = k % 5;
    f.charas[k].flags |= 0x8000 | 0x0800;
    f.chara_images[k].image = 3;
  }
  f.resource_slots[5].loaded = 2;
  f.resource_slots[5].key[0] = 40;
  f.resource_slots[9].loaded = 0;
  f.resource_slots[9].key[0] = 41;
  f.camera_distance = f.camera_distance2 = 1.0f;
  f.follow_height = 77;
  guest_write<int32_t>(guest_addr(&f.follow_height) + 4, 78);
  f.fog_colour = 1;
  f.view_span[3] = 5;
  f.oblique = FieldViewTransition{1, 2, 3, 4, 5};
  f.map_zoom = FieldViewTransition{6, 7, 8, 9, 10};
  f.money_window_shown = 1;
  f.map_name_flag = 1;
  f.message.state = 3;
  f.message.page = 4;
  f.message.flags = 0x41;
  f.mode = 0x20000;
  f.next_mode = 0x10000;
  call(FieldClass_UpdateMode, {field_addr()});  // the entry into Init runs the reset

  for (int k = 0; k < 64; ++k) {
    EXPECT_EQ(f.charas[k].image_slot, -1) << k;
    EXPECT_EQ(f.charas[k].flags & 0x8800u, 0x0800u) << "only the image-dirty flag cleared";
    EXPECT_EQ(f.chara_images[k].image, -1);
  }
  EXPECT_EQ(f.resource_slots[5].loaded, 0) << "a loaded resource image given back";
  EXPECT_EQ(f.resource_slots[9].key[0], 41) << "a free record untouched";
  EXPECT_EQ(f.camera_distance, 386.0f);
  EXPECT_EQ(f.camera_distance2, 386.0f);
  EXPECT_EQ(f.follow_height, 0);
  EXPECT_EQ(guest_read<int32_t>(guest_addr(&f.follow_height) + 4), 0);
  EXPECT_EQ(f.fog_colour, 0x112233FFu) << "system bytes 165-167";
  EXPECT_EQ(f.view_span[3], 0);
  EXPECT_EQ(f.oblique.value, 30) << "system byte 156";
  EXPECT_EQ(f.oblique.target, 0);
  EXPECT_EQ(f.oblique.steps, 0);
  EXPECT_EQ(f.map_zoom.value, 0x1234) << "the system buffer's word at 163";
  EXPECT_EQ(f.map_zoom.start, 0);
  EXPECT_EQ(f.map_zoom.target, 0);
  EXPECT_EQ(f.map_zoom.step, 0);
  EXPECT_EQ(f.map_zoom.steps, 0);
  EXPECT_EQ(f.money_window_shown, 0);
  EXPECT_EQ(f.map_name_flag, 1) << "the banner flag is the map's";
  EXPECT_EQ(f.message.state, 0);
  EXPECT_EQ(f.message.page, 0);
  EXPECT_EQ(f.message.flags, 6u);
  EXPECT_EQ(f.init_steps, 0);
  EXPECT_EQ(f.main_steps, 0);
  // The shadows: the two shadow images in the first free records, the
  // shadow resource's animation, animations 1 and 2.
  EXPECT_EQ(f.resource_slots[0].key[0], kShadowImage);
  EXPECT_EQ(f.resource_slots[1].key[0], kExtraShadowImage);
  for (int k = 0; k < 64; ++k) {
    const KelAnmCtrl& s = f.shadow_anime[k];
    EXPECT_EQ(s.anm_data.data, resource_anime(kShadowResource).anm_data.data) << k;
    EXPECT_EQ(s.anime_id, 1);
    EXPECT_EQ(image0(s), texture(111));
    EXPECT_NE(image0(s), 0u);
  }
  EXPECT_EQ(f.shadow_extra.anm_data.data, resource_anime(kShadowResource).anm_data.data);
  EXPECT_NE(f.shadow_extra.anm_data.data, 0u);
  EXPECT_EQ(f.shadow_extra.anime_id, 2);
  EXPECT_EQ(image0(f.shadow_extra), texture(112));
}

// With all 16 resource records taken the shadows get no image (not texture
// 110); a shadow resource the field does not hold binds no animation.
TEST_F(FieldReentryTest, ShadowsWithoutResources) {
  FieldClass& f = field();
  for (int k = 0; k < 16; ++k) {
    f.resource_slots[k].loaded = 1;
    f.resource_slots[k].key[0] = 100 + k;
  }
  system()[9] = 7;
  on_field(FieldClass_LoadShadow);
  for (const KelAnmCtrl* s : {&f.shadow_anime[0], &f.shadow_anime[63], &f.shadow_extra}) {
    EXPECT_EQ(image0(*s), 0u) << "not texture 110";
    EXPECT_NE(texture(110), 0u);
    EXPECT_EQ(s->anm_data.data, 0u);
  }
  EXPECT_EQ(f.shadow_anime[5].anime_id, 1);
  EXPECT_EQ(f.shadow_extra.anime_id, 2);
}

}  // namespace

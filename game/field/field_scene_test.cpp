/*
 * Checks the release of the field's images by marking palette slots and field records, making one
 * dispose call and comparing what was reset with what was kept.
 */
#include <gtest/gtest.h>

#include "game/field/field_scene.guest.h"
#include "support/game_object_fixture.h"

namespace {

class FieldSceneTest : public GameObjectTest {};

// The field's textures go back to the palette controller: 43, 108-110, the
// 64 chara slots and the counted resource slots; other slots stay. The
// chip and chara image records are emptied.
TEST_F(FieldSceneTest, ImageReleaseDisposesTheFieldTextures) {
  constexpr int32_t kMarked = 7;
  // A slot still at 7 afterwards was not disposed, since a dispose leaves 0 there. The 140 slots
  // reach past 126, the last resource texture.
  for (int32_t n = 0; n < 140; ++n) game().palette_ctrl.slot[n].repeat = kMarked;
  FieldClass& f = game().field;
  // Positive counts at k = 0, 2 and 15 select textures 111, 113 and 126. The -1 at k = 3 must stay
  // as it is, with texture 114 untouched.
  const int32_t counts[16] = {2, 0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5};
  for (int32_t k = 0; k < 16; ++k) f.resource_slots[k] = FieldResourceSlot{k, {k + 100, k + 200}, counts[k]};
  f.chip_images[0] = FieldChipImage{12, {1, 2, 3}};
  f.chip_images[1] = FieldChipImage{13, {4, 5, 6}};
  for (int32_t k = 0; k < 64; ++k) {
    f.chara_images[k] = FieldCharaImage{k, 3, 1};
    f.charas[k].image_slot = k;
    // The bits 0x0C03 must outlive the clearing of the dirty bit.
    f.charas[k].flags = kCharaFlagImageDirty | 0x0C03;
  }
  call(FieldClass_FieldImageDispose, {guest_addr(&f)});
  for (int32_t n = 0; n < 140; ++n) {
    const bool field_texture = (n >= 43 && n <= 110) || n == 111 || n == 113 || n == 126;
    EXPECT_EQ(game().palette_ctrl.slot[n].repeat, field_texture ? 0 : kMarked) << "texture " << n;
  }
  for (int32_t k = 0; k < 16; ++k) {
    EXPECT_EQ(f.resource_slots[k].loaded, counts[k] > 0 ? 0 : counts[k]) << k;
    EXPECT_EQ(f.resource_slots[k].key[0], k + 100) << "keys kept";
  }
  EXPECT_EQ(f.chip_images[0].image, -1);
  EXPECT_EQ(f.chip_images[1].image, -1);
  EXPECT_EQ(f.chip_images[0].words[2], 0);
  EXPECT_EQ(f.chip_images[1].words[0], 0);
  for (int32_t k = 0; k < 64; ++k) {
    EXPECT_EQ(f.chara_images[k].image, -1);
    // The palette was set to 3 above and is not part of the reset.
    EXPECT_EQ(f.chara_images[k].palette, 3);
    EXPECT_EQ(f.charas[k].image_slot, -1);
    EXPECT_EQ(f.charas[k].flags, 0x0C03u);
  }
}

}  // namespace

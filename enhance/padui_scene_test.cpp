/*
 * Builds a game object in a synthetic image step by step and checks the scene number at each
 * stage, -1 until the object can be reached.
 */
#include "enhance/padui_scene.h"

#include <gtest/gtest.h>

#include "runtime/game_object.h"
#include "support/synthetic_image.h"

namespace {

TEST(PaduiGameScene, FromTheGameObjectOnceItExists) {
  EXPECT_EQ(padui_game_scene(), -1) << "no image";
  SyntheticImage image;
  EXPECT_EQ(padui_game_scene(), -1) << "the pointer variable is null";
  image.write<uint64_t>(kGameClassPointer, image.addr(0x4f0000));
  EXPECT_EQ(padui_game_scene(), -1) << "the variable holds 0";
  image.write<uint64_t>(0x4f0000, image.addr(0x500000));
  image.write<int32_t>(0x500000 + GameClassFields::kScene, 4);
  EXPECT_EQ(guest_game_object(), image.addr(0x500000));
  EXPECT_EQ(padui_game_scene(), 4);
  // The raw offset pins the value of kScene.
  image.write<int32_t>(0x500000 + 0x175f8, 3);
  EXPECT_EQ(padui_game_scene(), 3);
}

}  // namespace

// The game object: the fields the drawing helpers read, at their places.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/engine/scene/primitive.h"

struct GameClass {
  uint64_t app;  // App*
  uint8_t pad0[0x2000 - 8];
  uint8_t sprite[0x4000];  // SpriteClass
  uint8_t pad1[0x172f8 - 0x6000];
  uint64_t graphics;  // KelGraphics3D* of the current frame
  KelElementPrimitive windowPrimitive;
  uint8_t pad2[0x17400 - 0x17378];
  uint8_t textureManager[24];  // KelTextureManager
  uint8_t pad3[0x17540 - 0x17418];
  uint32_t frameCounter;
  uint8_t pad4[0x17600 - 0x17544];
  int32_t lineWidthLimit;
  uint32_t pad5;
  uint64_t uiAnmData;  // KelAnmData[]
  uint64_t uiAnmCtrl;  // KelAnmCtrl[]
  uint8_t pad6[0x4de00 - 0x17618];
  uint64_t systemMessages;  // char*[]: the system message table's entries
};
static_assert(offsetof(GameClass, graphics) == 0x172f8);
static_assert(offsetof(GameClass, frameCounter) == 0x17540);

// KelSprite, one entry of the sprite manager's drawing list: an image, or an
// animation, object or effect control, with its sort key. KelSpriteManager
// is the game object's pool of 128 entries (a KelObjectAllocater), whose
// active list is the frame's drawing order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/engine/scene/scene_pool.h"

// What an entry draws.
enum : int32_t { kSpriteImage = 1, kSpriteAnime = 2, kSpriteObject = 3, kSpriteEffect = 4 };

struct KelSprite {
  POOLED_HEADER_FIELDS;
  uint8_t pad0[2];
  int32_t kind;     // kSprite*; any other kind is not drawn
  uint64_t target;  // the KelTexture, or the control
  float x, y, width, height;
  float u, v, u_width, v_height;
  int32_t image_flags;
  uint32_t image_color;  // 0xRRGGBBAA
  int32_t image_mode;
  int32_t priority;  // lower values are drawn first
};
static_assert(offsetof(KelSprite, kind) == kPooledFirstField + 2);
static_assert(offsetof(KelSprite, target) == 32);
static_assert(offsetof(KelSprite, priority) == 84);
static_assert(sizeof(KelSprite) == 88);

// The effect control's sort key, read when an effect manager is gathered.
constexpr uint64_t kEfcCtrlPriority = 284;

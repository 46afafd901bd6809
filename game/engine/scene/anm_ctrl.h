// KelAnmCtrl, one playing sprite animation (bound animation data with an
// image list of its own, or one rectangle of one image), and its manager,
// the game object's pool of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/engine/scene/anm_data.h"
#include "game/engine/scene/scene_pool.h"
#include "game/math/math_types.h"

// Draw modes.
enum : int8_t { kAnmDrawData = 0, kAnmDrawImage = 1 };
// The memory-list type of image lists.
constexpr int32_t kAnmImageListMemoryType = 10;

struct KelAnmCtrl {
  POOLED_HEADER_FIELDS;
  bool playing;
  bool release_images;  // an effect returning the control also returns its reference textures
  uint8_t flag_a, flag_b;
  bool visible;
  uint8_t flag_c;
  int8_t draw_mode;
  uint8_t pad0[7];
  uint64_t image_list;  // KelTexture*[image_count], memory-list type 10
  int32_t image_count;
  uint8_t spare_byte;
  uint8_t pad1[3];
  Rectf image_rect;  // image mode's source rectangle; not reset
  vector3 position;
  vector3 offset;
  int32_t flip;
  uint32_t color;  // 0xRRGGBBAA
  vector3 scale2;
  float rotation;  // degrees
  vector3 scale;
  int32_t anime_id;
  float time;
  int32_t anime_id_override;  // drawn instead of anime_id when 0 or more
  uint32_t spare_word;
  float speed;
  int32_t priority;
  uint32_t pad2;
  KelAnmData anm_data;
  uint64_t pool;  // KelAnmManager* it was taken from
};
static_assert(offsetof(KelAnmCtrl, playing) == kPooledFirstField);
static_assert(offsetof(KelAnmCtrl, draw_mode) == 32);
static_assert(offsetof(KelAnmCtrl, image_list) == 40);
static_assert(offsetof(KelAnmCtrl, image_rect) == 56);
static_assert(offsetof(KelAnmCtrl, position) == 72);
static_assert(offsetof(KelAnmCtrl, color) == 100);
static_assert(offsetof(KelAnmCtrl, time) == 136);
static_assert(offsetof(KelAnmCtrl, speed) == 148);
static_assert(offsetof(KelAnmCtrl, anm_data) == 160);
static_assert(offsetof(KelAnmCtrl, pool) == 232);
static_assert(sizeof(KelAnmCtrl) == 240);

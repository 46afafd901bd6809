// KelObjCtrl, a positioned scene object with an animation control of its own
// that glides to a target over a number of frames and may trail fading
// copies; its manager is the game object's pool of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/scene_pool.h"
#include "game/math/math_types.h"

struct KelObjCtrl {
  POOLED_HEADER_FIELDS;
  uint8_t active;
  uint8_t pad0;
  vector3 base_position;
  vector3 position;
  vector3 offset;
  int32_t flip;
  color4f color;
  float rotation;
  vector3 scale;
  float anchor_width, anchor_height;
  int32_t user_word;
  KelAnmCtrl anime;
  int32_t priority;
  uint8_t mirrored;
  uint8_t pad2[3];
  int32_t afterimage_count;  // low two bits: copies drawn
  uint8_t moving;
  uint8_t pad3[3];
  int32_t move_frame;
  int32_t move_frames;
  vector3 move_start;
  vector3 move_target;
  int32_t move_end_anime;  // -1 = none
  uint8_t user_data[16];
  int32_t frame_count;
};
static_assert(offsetof(KelObjCtrl, active) == kPooledFirstField);
static_assert(offsetof(KelObjCtrl, position) == 40);
static_assert(offsetof(KelObjCtrl, color) == 68);
static_assert(offsetof(KelObjCtrl, rotation) == 84);
static_assert(offsetof(KelObjCtrl, anchor_width) == 100);
static_assert(offsetof(KelObjCtrl, anime) == 112);
static_assert(offsetof(KelObjCtrl, priority) == 352);
static_assert(offsetof(KelObjCtrl, moving) == 364);
static_assert(offsetof(KelObjCtrl, move_start) == 376);
static_assert(offsetof(KelObjCtrl, move_end_anime) == 400);
static_assert(offsetof(KelObjCtrl, frame_count) == 420);
static_assert(sizeof(KelObjCtrl) == 424);

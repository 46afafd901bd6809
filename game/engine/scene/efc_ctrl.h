// KelEfcCtrl, one playing effect: its effect data binding, the reference
// slots and evaluated parameters of its layers, time and speed, placement,
// anchors and the switches that decide how it is placed, counted and ended.
// KelEfcManager is the game object's pool of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/engine/scene/efc_data.h"
#include "game/engine/scene/scene_pool.h"
#include "game/math/math_types.h"

// The memory-list type of the reference slots and parameter records.
constexpr int32_t kEfcArrayMemoryType = 9;
// checkFlags bit 0: the effect is not waited for.
constexpr uint32_t kEfcNotWaited = 1;

struct KelEfcCtrl {
  POOLED_HEADER_FIELDS;
  bool playing;     // the time advances while set
  bool no_anchor;   // evaluated and drawn without anchors, screen offset and nested effects
  bool persistent;  // the manager neither returns nor counts it
  uint8_t pad0[3];
  vector3 position;
  int32_t flip;
  uint32_t color;  // 0xRRGGBBAA
  float time;
  float speed;
  uint32_t check_flags;
  KelEfcData efc_data;
  uint64_t refs;    // EfcRefObj[layerCount], memory-list type 9
  uint64_t params;  // KeyFrameParam[layerCount], memory-list type 9
  int32_t screen_width, screen_height;
  int32_t env_index;              // environment colour preset, -1 none
  int32_t priority;               // the sprite list's drawing order
  uint64_t pool;                  // KelEfcManager* the control belongs to; not reset
  uint64_t events;                // KelEfcEventCtrl* of its own Exec and of nesting
  uint64_t base_obj, target_obj;  // KelObjCtrl*
  vector3 base_pos, target_pos;
  uint8_t spare[16];
};
static_assert(offsetof(KelEfcCtrl, playing) == kPooledFirstField);
static_assert(offsetof(KelEfcCtrl, position) == 32);
static_assert(offsetof(KelEfcCtrl, time) == 52);
static_assert(offsetof(KelEfcCtrl, check_flags) == 60);
static_assert(offsetof(KelEfcCtrl, efc_data) == 64);
static_assert(offsetof(KelEfcCtrl, refs) == 256);
static_assert(offsetof(KelEfcCtrl, screen_width) == 272);
static_assert(offsetof(KelEfcCtrl, priority) == 284);
static_assert(offsetof(KelEfcCtrl, pool) == 288);
static_assert(offsetof(KelEfcCtrl, base_obj) == 304);
static_assert(offsetof(KelEfcCtrl, base_pos) == 320);
static_assert(offsetof(KelEfcCtrl, spare) == 344);
static_assert(sizeof(KelEfcCtrl) == 360);

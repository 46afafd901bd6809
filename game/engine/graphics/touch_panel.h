// KelTouchPanel, the engine's touch state: two touch slots fed by the
// platform's events, turned once a frame into press, hold and release state,
// and the touch areas the game's widgets register anew every frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/math/math_types.h"

// The most areas one frame registers.
constexpr int32_t kTouchRectCapacity = 64;
// Area kinds; other values never hit.
enum : int32_t { kTouchRectRectangle = 1, kTouchRectCircle = 2 };
// Event actions.
enum : int32_t { kTouchDown = 0, kTouchMove = 1, kTouchUp = 2 };

struct TouchRect {
  int32_t id;    // the caller's identifier, answered by the hit tests
  int32_t kind;  // kTouchRectRectangle or kTouchRectCircle
  // A rectangle's left, top, width and height; a circle's centre and its
  // radius in both w and h.
  float x, y, w, h;
};
static_assert(sizeof(TouchRect) == 24);

struct KelTouchPanel {
  int32_t last_count;  // touch_count as the previous Update saw it
  bool trigger[2];     // pressed in this frame
  bool held[2];        // down as of the last Update
  int32_t hold_frames[2];
  bool release[2];  // let go in this frame
  bool user_flag[2];
  bool latched[2];  // set at every press, cleared by the game's code
  uint8_t pad0[2];
  int32_t latched_frames[2];
  vector2 position[2];  // taken at the last Update
  vector2 before[2];    // at the Update before
  vector2 start[2];     // of the last down event
  int32_t touch_count;  // slots down by the events, 0..2
  bool down_event[2];   // a down event since the last Update
  bool is_down[2];      // down by the events
  vector2 raw[2];       // the latest event point, times input_scale
  int32_t rect_count;
  TouchRect rects[kTouchRectCapacity];
  vector2 input_scale;
  vector2 output_scale;
  vector2 offset;  // subtracted before output_scale when points are read
};
static_assert(offsetof(KelTouchPanel, trigger) == 4);
static_assert(offsetof(KelTouchPanel, hold_frames) == 8);
static_assert(offsetof(KelTouchPanel, release) == 16);
static_assert(offsetof(KelTouchPanel, latched_frames) == 24);
static_assert(offsetof(KelTouchPanel, position) == 32);
static_assert(offsetof(KelTouchPanel, start) == 64);
static_assert(offsetof(KelTouchPanel, touch_count) == 80);
static_assert(offsetof(KelTouchPanel, raw) == 88);
static_assert(offsetof(KelTouchPanel, rect_count) == 104);
static_assert(offsetof(KelTouchPanel, rects) == 108);
static_assert(offsetof(KelTouchPanel, input_scale) == 1644);
static_assert(offsetof(KelTouchPanel, offset) == 1660);
static_assert(sizeof(KelTouchPanel) == 1668);

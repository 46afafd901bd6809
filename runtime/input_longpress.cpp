/*
 * Detects a long press from mouse and finger events and reports it when polled. A press stores its
 * position and time in the one shared state g, moves and releases cancel it, and
 * input_longpress_poll fires it once it is old enough. Mouse and fingers share a single armed
 * slot, so the later one to arm replaces the other. Firing sets swallow, which holds back mouse
 * events and keeps fingers from arming until a button release.
 */
#include "runtime/input_longpress.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/canvas_mode.h"

namespace {

constexpr float kMoveLimitSquared = 48.0f * 48.0f;
constexpr float kOutsideMargin = 1.0f;

enum : int { kNone = 0, kMouse = 1, kFinger = 2 };

struct Finger {
  int64_t id;
  float x, y;
  bool active;
};

struct State {
  int enabled;  // -1 not read yet
  int armed;
  float x, y;
  uint64_t armed_ms;
  bool swallow;
  Finger fingers[2];
  // Counts all fingers, while the array above holds two at most, so a third finger is counted but
  // not followed.
  int32_t fingers_down;
  int widescreen;
  bool pixel_scaling;
};

constexpr State kInitial{-1, kNone, 0.0f, 0.0f, 0, false, {}, 0, 3, false};
State g = kInitial;

bool enabled() {
  if (g.enabled < 0) g.enabled = std::getenv("TRX_LONGPRESS") != nullptr ? 1 : 0;
  return g.enabled != 0;
}

float squared_distance(float ax, float ay, float bx, float by) {
  const float dx = ax - bx, dy = ay - by;
  return dx * dx + dy * dy;
}

bool outside_picture(float x, float y, int w, int h) {
  const LongPressPicture p = input_longpress_picture(w, h);
  return x < p.x - kOutsideMargin || x > p.x + p.w + kOutsideMargin || y < p.y - kOutsideMargin ||
         y > p.y + p.h + kOutsideMargin;
}

// Whole-number scaling is in force and the window holds twice the picture.
bool whole_number_scaling(int w, int h) {
  return (g.pixel_scaling || canvas_pixel_in_force()) && w >= 2 * 640 && h >= 2 * 384;
}

void clear_finger_arm() {
  // A mouse arm is left standing, so a finger's move or release cannot cancel a held mouse button.
  if (g.armed == kFinger) g.armed = kNone;
}

Finger* tracked(int64_t id) {
  for (Finger& f : g.fingers)
    if (f.active && f.id == id) return &f;
  return nullptr;
}

}  // namespace

LongPressPicture input_longpress_picture(int window_w, int window_h) {
  if (window_w <= 0 || window_h <= 0) return LongPressPicture{0.0f, 0.0f, 0.0f, 0.0f};
  const float w = static_cast<float>(window_w), h = static_cast<float>(window_h);
  static const float kLimit[3] = {5.0f / 3.0f, 16.0f / 9.0f, 7.0f / 3.0f};
  float aspect = w / h;
  if (g.widescreen >= 0 && g.widescreen < 3) aspect = std::min(aspect, kLimit[g.widescreen]);
  // The picture is 384 units high and at least 640 wide. 1920 x 1080 limited to 5/3 gives 640
  // units, a scale of min(3, 2.8125), and so 1800 x 1080 with 60 pixels left on either side.
  const float logical_w = std::max(5.0f / 3.0f, aspect) * 384.0f;
  const float scale = std::min(w / logical_w, h / 384.0f);
  const float pw = logical_w * scale, ph = 384.0f * scale;
  return LongPressPicture{(w - pw) * 0.5f, (h - ph) * 0.5f, pw, ph};
}

int input_longpress_mouse(int kind, float x, float y, int window_w, int window_h, bool host_ui_open, uint64_t now_ms) {
  if (!enabled()) return 0;
  if (g.swallow) {
    // The release that ends the swallowing is itself swallowed, as the return below still gives 1.
    if (kind == 2) g.swallow = false;
    return 1;
  }
  switch (kind) {
    case 0:
      if (!host_ui_open && !whole_number_scaling(window_w, window_h) && outside_picture(x, y, window_w, window_h)) {
        g.armed = kMouse;
        g.x = x;
        g.y = y;
        g.armed_ms = now_ms;
      }
      break;
    case 1:
      if (g.armed == kMouse && squared_distance(x, y, g.x, g.y) > kMoveLimitSquared) g.armed = kNone;
      break;
    case 2:
      g.armed = kNone;
      break;
    default:
      break;
  }
  return 0;
}

int input_longpress_touch(int kind, int64_t finger, float x, float y, bool host_ui_open, uint64_t now_ms) {
  if (!enabled()) return 0;
  switch (kind) {
    case 0: {
      const int32_t before = g.fingers_down++;
      if (before <= 1) {
        for (Finger& f : g.fingers) {
          if (!f.active) {
            f = Finger{finger, x, y, true};
            break;
          }
        }
      }
      // Just the second finger arms: before is 0 for the first, and a third takes the else branch
      // and cancels.
      if (before == 1 && !host_ui_open && !g.swallow) {
        g.armed = kFinger;
        g.x = x;
        g.y = y;
        g.armed_ms = now_ms;
      } else {
        clear_finger_arm();
      }
      break;
    }
    case 1: {
      const Finger* f = tracked(finger);
      if (f != nullptr && squared_distance(x, y, f->x, f->y) > kMoveLimitSquared) clear_finger_arm();
      break;
    }
    case 2: {
      clear_finger_arm();
      if (Finger* f = tracked(finger)) f->active = false;
      // An up without its down (a finger already on the screen at start)
      // never takes the count below zero.
      if (g.fingers_down > 0) --g.fingers_down;
      break;
    }
    default:
      break;
  }
  return 0;
}

int input_longpress_poll(uint64_t now_ms, bool host_ui_open, float* out_x, float* out_y) {
  // The times are unsigned: without the middle test a now_ms of 900 against an arm at 1000 would
  // wrap to a huge age and fire at once.
  if (g.armed == kNone || now_ms < g.armed_ms || now_ms - g.armed_ms < kLongPressMs) return 0;
  // Disarmed before the UI test, so a press that comes due while the host UI is open is dropped,
  // not fired later when it closes.
  g.armed = kNone;
  if (host_ui_open) return 0;
  g.swallow = true;
  if (out_x != nullptr) *out_x = g.x;
  if (out_y != nullptr) *out_y = g.y;
  return 1;
}

void input_longpress_layout_set(int widescreen, bool pixel_scaling) {
  if (widescreen >= 0 && widescreen <= 3) g.widescreen = widescreen;
  g.pixel_scaling = pixel_scaling;
}

void input_longpress_reset_for_tests() { g = kInitial; }

/*
 * One unlocked state, g, is shared by all the functions. Push appends to it, and flush delivers
 * from the front and slides the remainder down. Reset queues its closing events through push, so
 * they meet the same hold and shift as real ones.
 */
#include "runtime/touch_queue.h"

#include <cstring>

#include "runtime/input_seams.h"

namespace {
TouchQueueState g{};
}  // namespace

void input_touch_queue_push(int action, float x, float y) {
  if (action < kTouchPress || action > kTouchRelease) return;
  if (g.count >= kTouchQueueCapacity) return;
  g.events[g.count++] = TouchEvent{action, x, y};
}

void input_touch_queue_flush(uint64_t now_ms, TouchDeliverFn deliver) {
  int32_t done = 0;
  while (done < g.count) {
    const TouchEvent e = g.events[done];
    if (e.action == kTouchPress) {
      g.press_ms = now_ms;
      g.press_active = true;
      g.press_shift = input_picture_shift_now();
    } else if (e.action == kTouchRelease && g.press_active) {
      // A clock that stepped back counts as no time held; the unsigned difference would otherwise
      // wrap to a huge value and let the release through.
      const uint64_t held = now_ms >= g.press_ms ? now_ms - g.press_ms : 0;
      if (held < kTouchMinPressMs) break;
    }
    // Read before the release clears press_active, so a release still uses its press's shift.
    const float shift = g.press_active ? g.press_shift : input_picture_shift_now();
    if (e.action == kTouchRelease) g.press_active = false;
    ++done;
    if (deliver != nullptr) deliver(e.action, e.x, e.y - shift);
  }
  // A delivery that reset the queue leaves fewer events than were delivered.
  const int32_t rest = g.count - done;
  if (rest > 0 && done > 0) std::memmove(g.events, g.events + done, sizeof(TouchEvent) * rest);
  g.count = rest > 0 ? rest : 0;
}

void input_touch_queue_reset() {
  // Emptied first, so the two pushes below have room.
  g.count = 0;
  if (!g.press_active) return;
  input_touch_queue_push(kTouchMove, kTouchCancelPosition, kTouchCancelPosition);
  input_touch_queue_push(kTouchRelease, kTouchCancelPosition, kTouchCancelPosition);
}

const TouchQueueState& input_touch_queue_state() { return g; }

void input_touch_queue_reset_for_tests() { g = TouchQueueState{}; }

// The touch queue: mouse presses, moves and releases wait here until the
// next game frame delivers them, in order, to the game's touch entry point.
// A release follows its press by at least 60 ms, positions follow the
// picture shift captured at the press, and a press still held when the game
// resumes is ended outside the game's screen. Main thread.
#pragma once

#include <cstdint>

enum TouchAction : int32_t { kTouchPress = 0, kTouchMove = 1, kTouchRelease = 2 };

struct TouchEvent {
  int32_t action;  // TouchAction
  float x, y;      // drawable pixels
};

constexpr int kTouchQueueCapacity = 256;
// A release is held back until this long after its press was delivered.
constexpr uint64_t kTouchMinPressMs = 60;
// Where a cancelled touch ends: outside the game's screen.
constexpr float kTouchCancelPosition = -10000.0f;

using TouchDeliverFn = void (*)(int action, float x, float y);

// Appends an event; an action other than 0..2 is ignored, and with 256
// waiting the event is dropped.
void input_touch_queue_push(int action, float x, float y);
// Delivers the waiting events, oldest first, up to a release that comes too
// soon after its press; the rest stay queued in their order.
void input_touch_queue_flush(uint64_t now_ms, TouchDeliverFn deliver);
// Empties the queue; a press still active gets a move and a release at
// (-10000, -10000), delivered by the next flush.
void input_touch_queue_reset();

// The queue and delivery state as they stand (tests and diagnostics).
struct TouchQueueState {
  TouchEvent events[kTouchQueueCapacity];
  int32_t count;
  uint64_t press_ms;  // when the last press was delivered
  bool press_active;
  float press_shift;  // the picture shift captured at that press
};
const TouchQueueState& input_touch_queue_state();
// Back to the program-start state.
void input_touch_queue_reset_for_tests();

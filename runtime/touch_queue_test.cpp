#include "runtime/touch_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/input_seams.h"

namespace {

struct Delivered {
  int action;
  float x, y;
  bool operator==(const Delivered&) const = default;
};

std::vector<Delivered> g_delivered;
float g_shift = 0.0f;

void deliver(int action, float x, float y) { g_delivered.push_back({action, x, y}); }
float shift_now() { return g_shift; }
const InputCtrlUiSeams kSeams{nullptr, nullptr, nullptr, shift_now};

class TouchQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input_touch_queue_reset_for_tests();
    input_ctrlui_seams_set(&kSeams);
    g_delivered.clear();
    g_shift = 0.0f;
  }
  void TearDown() override {
    input_ctrlui_seams_set(nullptr);
    input_touch_queue_reset_for_tests();
  }
  // Flushes at now and returns what was delivered.
  std::vector<Delivered> flush(uint64_t now) {
    g_delivered.clear();
    input_touch_queue_flush(now, deliver);
    return g_delivered;
  }
};

TEST_F(TouchQueueTest, ReleaseWaitsSixtyMillisecondsAfterItsPressIsDelivered) {
  // A release with no press delivered (the button was down at start) is
  // held back by nothing, however early.
  input_touch_queue_push(kTouchRelease, 5, 6);
  EXPECT_EQ(flush(30), (std::vector<Delivered>{{2, 5, 6}}));
  input_touch_queue_push(kTouchPress, 10, 20);
  input_touch_queue_push(kTouchRelease, 11, 21);
  EXPECT_EQ(flush(1000), (std::vector<Delivered>{{0, 10, 20}}));
  EXPECT_TRUE(input_touch_queue_state().press_active);
  const struct {
    uint64_t now;
    size_t delivered;
  } kFlushes[] = {{1016, 0}, {1033, 0}, {1059, 0}, {1060, 1}, {1077, 0}};
  for (const auto& f : kFlushes) {
    SCOPED_TRACE(f.now);
    EXPECT_EQ(flush(f.now).size(), f.delivered);
  }
  input_touch_queue_push(kTouchRelease, 1, 2);  // a release with no press active waits for nothing
  EXPECT_EQ(flush(1078), (std::vector<Delivered>{{2, 1, 2}}));
  EXPECT_EQ(input_touch_queue_state().count, 0);
}

TEST_F(TouchQueueTest, MoveBehindAWaitingReleaseWaitsWithIt) {
  g_shift = 8.0f;
  input_touch_queue_push(kTouchPress, 100, 100);
  input_touch_queue_push(kTouchRelease, 110, 120);
  input_touch_queue_push(kTouchMove, 130, 140);
  EXPECT_EQ(flush(0), (std::vector<Delivered>{{0, 100, 92}}));
  // The undelivered events moved to the front, in their order.
  const TouchQueueState& q = input_touch_queue_state();
  ASSERT_EQ(q.count, 2);
  EXPECT_EQ(q.events[0].action, kTouchRelease);
  EXPECT_EQ(q.events[1].action, kTouchMove);
  EXPECT_TRUE(flush(59).empty());
  // The release keeps the shift captured at its press; the move after it
  // takes the shift of the moment.
  g_shift = 3.0f;
  EXPECT_EQ(flush(60), (std::vector<Delivered>{{2, 110, 112}, {1, 130, 137}}));
  EXPECT_FALSE(input_touch_queue_state().press_active);
}

TEST_F(TouchQueueTest, TheTwoHundredFiftySeventhEventIsLost) {
  for (int i = 0; i < kTouchQueueCapacity + 1; ++i) input_touch_queue_push(kTouchMove, static_cast<float>(i), 0);
  EXPECT_EQ(input_touch_queue_state().count, kTouchQueueCapacity);
  const std::vector<Delivered> got = flush(0);
  ASSERT_EQ(got.size(), static_cast<size_t>(kTouchQueueCapacity));
  for (int i = 0; i < kTouchQueueCapacity; ++i) EXPECT_EQ(got[i].x, static_cast<float>(i)) << i;
  // Room again after the flush.
  input_touch_queue_push(kTouchMove, 7, 7);
  EXPECT_EQ(flush(1), (std::vector<Delivered>{{1, 7, 7}}));
}

TEST_F(TouchQueueTest, ActionsOutsideTheThreeAreIgnored) {
  for (int action : {-1, 3, 100}) input_touch_queue_push(action, 1, 1);
  EXPECT_EQ(input_touch_queue_state().count, 0);
}

TEST_F(TouchQueueTest, ResetEndsAHeldPressOutsideTheScreen) {
  g_shift = 24.0f;
  input_touch_queue_push(kTouchPress, 50, 60);
  EXPECT_EQ(flush(500), (std::vector<Delivered>{{0, 50, 36}}));
  input_touch_queue_push(kTouchMove, 55, 65);  // waiting when the game pauses: dropped
  g_shift = 5.0f;
  input_touch_queue_reset();
  EXPECT_EQ(input_touch_queue_state().count, 2);
  EXPECT_TRUE(input_touch_queue_state().press_active);
  EXPECT_EQ(flush(5000), (std::vector<Delivered>{{1, -10000, -10024}, {2, -10000, -10024}}));
  EXPECT_FALSE(input_touch_queue_state().press_active);
  // With no press active a reset only empties the queue.
  input_touch_queue_push(kTouchMove, 1, 1);
  input_touch_queue_reset();
  EXPECT_EQ(input_touch_queue_state().count, 0);
  EXPECT_TRUE(flush(6000).empty());
}

TEST_F(TouchQueueTest, ResetRightAfterThePressStillHoldsTheReleaseBack) {
  input_touch_queue_push(kTouchPress, 1, 1);
  flush(100);
  input_touch_queue_reset();
  EXPECT_EQ(flush(120), (std::vector<Delivered>{{1, -10000, -10000}}));
  EXPECT_EQ(flush(160), (std::vector<Delivered>{{2, -10000, -10000}}));
}

}  // namespace

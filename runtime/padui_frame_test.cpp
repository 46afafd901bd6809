#include "runtime/padui_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "runtime/guest.h"
#include "runtime/input_seams.h"
#include "runtime/libc_shims.guest.h"
#include "runtime/libc_shims.h"

namespace {

int g_touch_notices = 0;
void note_touch() { ++g_touch_notices; }
const InputCtrlUiSeams kSeams{nullptr, note_touch, nullptr, nullptr};

TEST(PadUiFrame, TouchSetsTheFlagAndTellsTheControllerLook) {
  PadUiFrameState& s = padui_frame_state();
  s.touched = false;
  input_ctrlui_seams_set(&kSeams);
  g_touch_notices = 0;
  padui_on_touch();
  EXPECT_TRUE(s.touched);
  EXPECT_EQ(g_touch_notices, 1);
  input_ctrlui_seams_set(nullptr);
  padui_on_touch();  // nothing installed: no notice
  EXPECT_EQ(g_touch_notices, 1);
  s.touched = false;
}

TEST(PadUiFrame, FlipSwitchesHalvesAndEmptiesTheNewOne) {
  PadUiFrameState& s = padui_frame_state();
  const PadUiFrameState saved = s;
  s.half = 0;
  s.count[0] = 5;
  s.count[1] = 9;
  const uint32_t frame = s.frame;
  padui_frame_flip();
  EXPECT_EQ(s.frame, frame + 1);
  EXPECT_EQ(s.half, 1);
  EXPECT_EQ(s.count[0], 5);
  EXPECT_EQ(s.count[1], 0);
  padui_frame_flip();
  EXPECT_EQ(s.half, 0);
  EXPECT_EQ(s.count[0], 0);
  s = saved;
}

// A recorded widget the game frees before the pad UI reads it is dropped
// from the records, on the thread that flips the frames only; the other
// records keep their order.
TEST(PadUiFrame, AFreedWidgetLeavesTheRecords) {
  PadUiFrameState& s = padui_frame_state();
  const PadUiFrameState saved = s;
  padui_frame_flip();  // this thread flips the frames
  void* blocks[3] = {std::malloc(80), std::malloc(80), std::malloc(80)};
  const uint64_t a = guest_addr(blocks[0]), b = guest_addr(blocks[1]), c = guest_addr(blocks[2]);
  s.count[0] = 3;
  s.records[0][0] = {a, 1};
  s.records[0][1] = {b, 2};
  s.records[0][2] = {c, 3};
  s.count[1] = 1;
  s.records[1][0] = {b, 4};
  bool other_flips = true;
  std::thread other([&] { other_flips = padui_frame_forget(b); });
  other.join();
  EXPECT_FALSE(other_flips);
  EXPECT_EQ(s.count[0], 3) << "a free on another thread";
  EXPECT_EQ(s.count[1], 1);

  libc_free_observer_set([](uint64_t block) { padui_frame_forget(block); });  // as the pad UI installs it
  GuestContext* ctx = guest_context_new();
  ctx->x[0] = b;
  libc_free(ctx);  // the game's free
  ASSERT_EQ(s.count[0], 2);
  EXPECT_EQ(s.records[0][0].widget, a);
  EXPECT_EQ(s.records[0][1].widget, c);
  EXPECT_EQ(s.records[0][1].caller, 3u);
  EXPECT_EQ(s.count[1], 0);
  ctx->x[0] = 0;
  libc_free(ctx);  // free(NULL)
  EXPECT_EQ(s.count[0], 2);
  libc_free_observer_set(nullptr);
  guest_context_free(ctx);
  std::free(blocks[0]);
  std::free(blocks[2]);
  s = saved;
}

}  // namespace

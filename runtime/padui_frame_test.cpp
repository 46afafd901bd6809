#include "runtime/padui_frame.h"

#include <gtest/gtest.h>

#include "runtime/input_seams.h"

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

}  // namespace

// The game start's frame end and the shared renderer's pixel canvas.
#include "engine113/game_start113.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine113/threads113.h"
#include "runtime/canvas_mode.h"

// "pixel@N" counts the engine's frames: the renderer's layout switches at
// the frame end that reaches N, as the touch mapping does.
TEST(GameFrameEnd, ThePixelCanvasStartsAtTheEnginesFrame) {
  const uint64_t start = guest_frame_counter_113() + 2;
  setenv("TRX_CANVAS", ("pixel@" + std::to_string(start)).c_str(), 1);
  canvas_pixel_mode_reset_for_tests();
  guest_frame_end_113();
  EXPECT_FALSE(canvas_pixel_in_force());
  guest_frame_end_113();
  EXPECT_EQ(guest_frame_counter_113(), start);
  EXPECT_TRUE(canvas_pixel_in_force());
  unsetenv("TRX_CANVAS");
  canvas_pixel_mode_reset_for_tests();
}

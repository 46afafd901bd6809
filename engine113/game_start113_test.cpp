// The game start's frame end and the shared renderer's pixel canvas.
#include "engine113/game_start113.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine113/threads113.h"
#include "runtime/canvas_mode.h"
#include "runtime/input_state.h"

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

// The settings start-up applies the whole settings record, the input
// state's dead zone included (once per process: a child of its own).
TEST(GameSettingsStartDeathTest, AppliesTheSettingsToTheInputStateToo) {
  char dir[] = "/tmp/trx_settings113_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/settings.ini";
  std::ofstream(path) << "stick_deadzone=40\n";
  EXPECT_EXIT(
      {
        setenv("TRX_SETTINGS", path.c_str(), 1);
        settings_start_113();
        std::exit(input_stick_deadzone() == 0.40f ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  std::remove(path.c_str());
  rmdir(dir);
}

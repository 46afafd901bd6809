/*
 * Tests the parser directly with a table of values, then the cached reading through the
 * environment and guest_frame_count. The second test changes process-wide state, so it resets the
 * cache around its changes and restores the frame count at the end.
 */
#include "runtime/canvas_mode.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "runtime/frame_count.h"

namespace {

TEST(CanvasMode, ValuesOfTheVariable) {
  struct Case {
    const char* value;
    bool on;
    int32_t start;
  };
  const Case cases[] = {
      {nullptr, false, 0},
      {"", false, 0},
      {"pixe", false, 0},
      {"Pixel", false, 0},
      {"fit", false, 0},
      {"pixel", true, 0},
      {"pixels", true, 0},  // begins with "pixel"
      {"pixel@100", true, 100},
      {"pixel@ 7x", true, 7},  // atoi: leading blanks, stops at the first non-digit
      {"pixel@", true, 0},
      {"pixel@abc", true, 0},
      {"pixel@-5", true, -5},
      {"pixel#100", true, 0},  // only an at sign names a frame
      {"pixel@99999999999", true, INT32_MAX},
      {"pixel@-99999999999", true, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    CanvasPixelMode m = canvas_pixel_mode_parse(c.value);
    EXPECT_EQ(m.on, c.on);
    EXPECT_EQ(m.start_frame, c.start);
  }
}

TEST(CanvasMode, ReadOnceAndInForceFromItsFrame) {
  const int32_t saved_frames = guest_frame_count;
  setenv("TRX_CANVAS", "pixel@100", 1);
  // Drops a mode that an earlier call in this process may have cached, so the value just set is
  // read.
  canvas_pixel_mode_reset_for_tests();
  guest_frame_count = 99;
  EXPECT_FALSE(canvas_pixel_in_force());
  // The start frame itself counts as reached.
  guest_frame_count = 100;
  EXPECT_TRUE(canvas_pixel_in_force());
  // The variable is read once: a later change is not seen.
  setenv("TRX_CANVAS", "fit", 1);
  EXPECT_TRUE(canvas_pixel_in_force());
  canvas_pixel_mode_reset_for_tests();
  // After the reset the variable is read again, and "fit" turns the mode off.
  EXPECT_FALSE(canvas_pixel_in_force());
  unsetenv("TRX_CANVAS");
  // Leaves no cached mode behind for later tests.
  canvas_pixel_mode_reset_for_tests();
  guest_frame_count = saved_frames;
}

}  // namespace

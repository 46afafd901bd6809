/*
 * Drives the long press with made-up events and times, so that nothing waits on a real clock. The
 * fixture turns the feature on through the environment and resets the detector and the canvas mode
 * around each test, as both keep process-wide state. A test sends presses, moves and releases,
 * then polls at a chosen time. Within a test, state carries on from step to step, so fingers have
 * to be lifted and the swallowing ended before the next step.
 */
#include "runtime/input_longpress.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/canvas_mode.h"
#include "runtime/frame_count.h"

namespace {

enum : int { kDown = 0, kMove = 1, kUp = 2 };

class LongPressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable has to be set before the detector's reset below, which makes it read the
    // variable again on its next mouse or touch event.
    setenv("TRX_LONGPRESS", "1", 1);
    unsetenv("TRX_CANVAS");
    canvas_pixel_mode_reset_for_tests();
    input_longpress_reset_for_tests();
    // A global of the program that one test overwrites; TearDown puts it back.
    saved_frames_ = guest_frame_count;
  }
  void TearDown() override {
    unsetenv("TRX_LONGPRESS");
    unsetenv("TRX_CANVAS");
    canvas_pixel_mode_reset_for_tests();
    input_longpress_reset_for_tests();
    guest_frame_count = saved_frames_;
  }
  // Polls at now; true when the long press fired.
  static bool fires(uint64_t now, bool ui_open = false) {
    // A poll that fires also disarms and starts the swallowing, so calling this twice in a row
    // gives true at most once.
    float x = 0, y = 0;
    return input_longpress_poll(now, ui_open, &x, &y) == 1;
  }
  int32_t saved_frames_ = 0;
};

TEST_F(LongPressTest, PictureOfTheFitLayout) {
  // In the third case 16/9 makes 682.67 x 384 units, which a scale of 2.8125 turns into 1920 x
  // 1080, and the other 640 pixels split into 320 on each side.
  const struct {
    int widescreen, w, h;
    float x, y, pw, ph;
  } kCases[] = {
      {0, 1920, 1080, 60, 0, 1800, 1080},                            // limited to 5/3
      {1, 1920, 1080, 0, 0, 1920, 1080},                             // 16/9 fills a 16/9 window
      {1, 2560, 1080, 320, 0, 1920, 1080},                           // ... and no wider
      {2, 2560, 1080, 20, 0, 2520, 1080},                            // 7/3
      {3, 2560, 1080, 0, 0, 2560, 1080},                             // the window's own shape
      {3, 1000, 1000, 0, 200, 1000, 600},                            // never narrower than 5/3
      {0, 1600, 768, 160, 0, 1280, 768},   {3, 0, 768, 0, 0, 0, 0},  // no window
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.widescreen << " " << c.w << "x" << c.h);
    input_longpress_layout_set(c.widescreen, false);
    const LongPressPicture p = input_longpress_picture(c.w, c.h);
    EXPECT_NEAR(p.x, c.x, 0.01);
    EXPECT_NEAR(p.y, c.y, 0.01);
    EXPECT_NEAR(p.w, c.pw, 0.01);
    EXPECT_NEAR(p.h, c.ph, 0.01);
  }
  // Picks a setting whose result differs from the window's own width: 1800 shows that 0 is still
  // in force, where 3 would give 1920.
  input_longpress_layout_set(0, false);
  input_longpress_layout_set(7, false);  // no such setting: the last one stays
  EXPECT_NEAR(input_longpress_picture(1920, 1080).w, 1800, 0.01);
}

TEST_F(LongPressTest, MousePressOutsideThePictureArms) {
  // 1600 x 768 with widescreen off: the picture spans x 160..1440.
  input_longpress_layout_set(0, false);
  // The picture covers the full height, 0..768. With the margin of 1 the inside runs from 159 to
  // 1441 and from -1 to 769, ends included.
  const struct {
    float x, y;
    bool arms;
  } kCases[] = {
      {800, 300, false},   {160, 300, false},  {159, 300, false},  // up to 1 pixel outside is inside
      {158.9f, 300, true}, {10, 300, true},    {1441, 300, false}, {1441.1f, 300, true},
      {800, -1, false},    {800, -1.5f, true}, {800, 769, false},  {800, 770, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // Drops the arm or the swallowing of the case before. It also sets widescreen back to 3, hence
    // the layout call after it.
    input_longpress_reset_for_tests();
    input_longpress_layout_set(0, false);
    EXPECT_EQ(input_longpress_mouse(kDown, c.x, c.y, 1600, 768, false, 1000), 0);
    EXPECT_EQ(fires(1700), c.arms);
  }
}

TEST_F(LongPressTest, MouseHeldSevenHundredMillisecondsOpensTheMenuAndSwallowsToTheRelease) {
  input_longpress_layout_set(0, false);
  EXPECT_EQ(input_longpress_mouse(kDown, 20, 300, 1600, 768, false, 5000), 0);
  EXPECT_EQ(input_longpress_mouse(kMove, 68, 300, 1600, 768, false, 5100), 0);  // 48 pixels: still armed
  float x = 0, y = 0;
  // The age counts from the press at 5000, not from the move at 5100: 699 ms is too young, 700
  // fires.
  EXPECT_EQ(input_longpress_poll(5699, false, &x, &y), 0);
  EXPECT_EQ(input_longpress_poll(5700, false, &x, &y), 1);
  EXPECT_EQ(x, 20);  // the armed position
  EXPECT_EQ(y, 300);
  EXPECT_EQ(input_longpress_poll(5800, false, &x, &y), 0);  // fired once
  const struct {
    int kind;
    int swallowed;
  } kAfter[] = {{kMove, 1}, {kDown, 1}, {kMove, 1}, {kUp, 1}, {kMove, 0}, {kUp, 0}};
  // The press in the middle neither restarts nor ends the swallowing; the release ends it and is
  // the last event held back.
  for (const auto& e : kAfter) EXPECT_EQ(input_longpress_mouse(e.kind, 800, 300, 1600, 768, false, 6000), e.swallowed);
}

TEST_F(LongPressTest, MouseArmingIsCleared) {
  input_longpress_layout_set(0, false);
  // A move of more than 48 pixels.
  input_longpress_mouse(kDown, 20, 300, 1600, 768, false, 0);
  // 49 pixels: 2401 is above the squared limit of 2304.
  input_longpress_mouse(kMove, 20, 349, 1600, 768, false, 10);
  EXPECT_FALSE(fires(700));
  // A release.
  input_longpress_mouse(kDown, 20, 300, 1600, 768, false, 1000);
  input_longpress_mouse(kUp, 20, 300, 1600, 768, false, 1100);
  EXPECT_FALSE(fires(1700));
  // Kinds other than down, move and up do nothing.
  input_longpress_mouse(3, 20, 300, 1600, 768, false, 1500);
  EXPECT_FALSE(fires(2200));
  input_longpress_mouse(kDown, 20, 300, 1600, 768, false, 1500);
  input_longpress_mouse(-1, 900, 300, 1600, 768, false, 1600);
  EXPECT_TRUE(fires(2200));
  input_longpress_mouse(kUp, 20, 300, 1600, 768, false, 2200);  // ends the swallowing
  // The host UI open at the press: no arming.
  input_longpress_mouse(kDown, 20, 300, 1600, 768, true, 2000);
  EXPECT_FALSE(fires(2700));
  // The host UI open when it would fire: cleared, nothing swallowed.
  input_longpress_mouse(kDown, 20, 300, 1600, 768, false, 3000);
  EXPECT_FALSE(fires(3700, true));
  // The poll at 3700 dropped the arm, so closing the UI does not bring it back.
  EXPECT_FALSE(fires(3800));
  EXPECT_EQ(input_longpress_mouse(kMove, 20, 300, 1600, 768, false, 3900), 0);
}

TEST_F(LongPressTest, WholeNumberScalingInABigWindowRefusesTheMouse) {
  // A 1280 x 1024 window holds the picture at twice its size, 1280 x 768, with bands of 128 pixels
  // above and below; y 10 is in the upper one. Whole-number scaling comes from the setting or from
  // TRX_CANVAS, and with "pixel@100" it starts at frame 100.
  const struct {
    int widescreen;
    bool pixel_setting;
    const char* canvas;
    int32_t frame;
    int w, h;
    float x, y;
    bool arms;
  } kCases[] = {
      {3, false, nullptr, 0, 1280, 768, -5, 100, true},
      {3, true, nullptr, 0, 1280, 768, -5, 100, false},
      {0, false, nullptr, 0, 1280, 1024, 640, 10, true},  // bands above and below the picture
      {0, true, nullptr, 0, 1280, 1024, 640, 10, false},
      {0, true, nullptr, 0, 1279, 1024, 640, 10, true},  // narrower than twice 640
      {0, true, nullptr, 0, 1400, 768, 10, 300, false},
      {0, true, nullptr, 0, 1400, 767, 10, 300, true},  // lower than twice 384
      {0, false, "pixel", 0, 1280, 1024, 640, 10, false},
      {0, false, "pixel@100", 99, 1280, 1024, 640, 10, true},
      {0, false, "pixel@100", 100, 1280, 1024, 640, 10, false},
      {0, false, "fit", 100, 1280, 1024, 640, 10, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " pixel " << c.pixel_setting << " canvas "
                                    << (c.canvas != nullptr ? c.canvas : "-") << " frame " << c.frame);
    if (c.canvas != nullptr)
      setenv("TRX_CANVAS", c.canvas, 1);
    else
      unsetenv("TRX_CANVAS");
    // Follows the change of TRX_CANVAS so that the mode of the previous case does not carry over.
    canvas_pixel_mode_reset_for_tests();
    guest_frame_count = c.frame;
    input_longpress_reset_for_tests();
    input_longpress_layout_set(c.widescreen, c.pixel_setting);
    input_longpress_mouse(kDown, c.x, c.y, c.w, c.h, false, 0);
    EXPECT_EQ(fires(700), c.arms);
  }
}

TEST_F(LongPressTest, SecondFingerArmsAndAThirdCancels) {
  EXPECT_EQ(input_longpress_touch(kDown, 1, 100, 100, false, 0), 0);
  EXPECT_FALSE(fires(800));  // one finger never arms
  EXPECT_EQ(input_longpress_touch(kDown, 2, 300, 200, false, 1000), 0);
  EXPECT_FALSE(fires(1699));
  float x = 0, y = 0;
  EXPECT_EQ(input_longpress_poll(1700, false, &x, &y), 1);
  EXPECT_EQ(x, 300);  // the second finger's position
  EXPECT_EQ(y, 200);
  // Mouse input is swallowed up to a button release, and no finger arms meanwhile.
  input_longpress_touch(kUp, 2, 300, 200, false, 1800);
  // Finger 1 is still down, so this is a second finger again; it is the pending swallowing that
  // keeps it from arming.
  input_longpress_touch(kDown, 3, 300, 200, false, 1900);
  EXPECT_FALSE(fires(2600));
  EXPECT_EQ(input_longpress_mouse(kUp, 0, 0, 1600, 768, false, 2700), 1);
  // Both fingers go up so that the count is 0 and the next down is a first finger again.
  input_longpress_touch(kUp, 3, 300, 200, false, 2800);
  input_longpress_touch(kUp, 1, 100, 100, false, 2800);

  // A third finger cancels.
  input_longpress_touch(kDown, 1, 100, 100, false, 3000);
  input_longpress_touch(kDown, 2, 300, 200, false, 3100);
  input_longpress_touch(kDown, 3, 500, 200, false, 3200);
  EXPECT_FALSE(fires(3900));
  // Three ups for three downs, although just two fingers were tracked: the count includes the
  // third.
  for (int64_t f = 1; f <= 3; ++f) input_longpress_touch(kUp, f, 0, 0, false, 4000);
  EXPECT_EQ(input_longpress_touch(kUp, 9, 0, 0, false, 4000), 0);  // an up without a down

  // Moves: a tracked finger more than 48 pixels cancels; 48 does not.
  input_longpress_touch(kDown, 1, 100, 100, false, 5000);
  input_longpress_touch(kDown, 2, 300, 200, false, 5100);
  input_longpress_touch(kMove, 1, 148, 100, false, 5200);
  input_longpress_touch(kMove, 2, 300, 248, false, 5300);
  EXPECT_TRUE(fires(5800));
  input_longpress_mouse(kUp, 0, 0, 1600, 768, false, 5900);  // ends the swallowing
  input_longpress_touch(kUp, 1, 0, 0, false, 6000);
  input_longpress_touch(kUp, 2, 0, 0, false, 6000);
  input_longpress_touch(kDown, 1, 100, 100, false, 7000);
  input_longpress_touch(kDown, 2, 300, 200, false, 7100);
  // The first finger moves here, by 49 pixels; both tracked fingers are held to the limit, not
  // just the one that armed.
  input_longpress_touch(kMove, 1, 100, 149, false, 7200);
  EXPECT_FALSE(fires(7800));
  input_longpress_touch(kUp, 1, 0, 0, false, 8000);
  input_longpress_touch(kUp, 2, 0, 0, false, 8000);

  // Any finger up cancels; the host UI open at the second finger never arms.
  input_longpress_touch(kDown, 1, 100, 100, false, 9000);
  input_longpress_touch(kDown, 2, 300, 200, false, 9100);
  input_longpress_touch(kUp, 1, 100, 100, false, 9200);
  EXPECT_FALSE(fires(9900));
  input_longpress_touch(kUp, 2, 0, 0, false, 10000);
  input_longpress_touch(kDown, 1, 100, 100, false, 11000);
  input_longpress_touch(kDown, 2, 300, 200, true, 11100);
  EXPECT_FALSE(fires(11900));
}

TEST_F(LongPressTest, FingersLeaveAMouseArmAlone) {
  input_longpress_layout_set(0, false);
  input_longpress_mouse(kDown, 20, 300, 1600, 768, false, 0);
  input_longpress_touch(kDown, 1, 100, 100, false, 100);
  // Far past 48 pixels, but the arm belongs to the mouse.
  input_longpress_touch(kMove, 1, 300, 300, false, 200);
  input_longpress_touch(kUp, 1, 300, 300, false, 300);
  EXPECT_TRUE(fires(700));
}

TEST_F(LongPressTest, FingerCountNeverGoesBelowZero) {
  // Fingers already on the screen when the program started end without a down.
  input_longpress_touch(kUp, 1, 0, 0, false, 0);
  input_longpress_touch(kUp, 2, 0, 0, false, 0);
  input_longpress_touch(kDown, 3, 0, 0, false, 100);
  input_longpress_touch(7, 3, 0, 0, false, 150);  // no such kind: not an up
  // The count is 1 before this down, so it is a second finger. Had the two stray ups taken the
  // count to -2, it would be -1 here and nothing would arm.
  input_longpress_touch(kDown, 4, 50, 60, false, 200);
  EXPECT_TRUE(fires(900));
}

TEST_F(LongPressTest, OffWithoutTheVariable) {
  unsetenv("TRX_LONGPRESS");
  // Makes sure the variable is read again; a value already read would stay in force.
  input_longpress_reset_for_tests();
  input_longpress_layout_set(0, false);
  EXPECT_EQ(input_longpress_mouse(kDown, 10, 300, 1600, 768, false, 0), 0);
  EXPECT_FALSE(fires(1000));
  input_longpress_touch(kDown, 1, 100, 100, false, 0);
  input_longpress_touch(kDown, 2, 300, 200, false, 0);
  EXPECT_FALSE(fires(1000));
}

}  // namespace

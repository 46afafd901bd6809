// The widescreen canvas end to end: the stand-in game draws, as the game
// does, a quad past the left edge of its fitted 640 x 384 picture; in a
// 1920 x 1080 window at 16:9 the widened frame shows it, with widescreen off
// the picture's edge clips it, and a resize to 1280 x 768 (5:3) ends the
// widening.
#include <gtest/gtest.h>

#include <string>

#include "support/end_to_end.h"
#include "support/own_xvfb.h"
#include "support/test_files.h"

namespace {

using namespace e2e;

bool is_blue(const unsigned char* p) { return p[0] < 8 && p[1] < 8 && p[2] > 240; }

TEST_F(EndToEndTest, WidescreenShowsWhatLiesPastThePicturesEdge) {
  // A screen the 1920 x 1080 window fits on.
  OwnXvfb x;
  ASSERT_TRUE(x.start("2560x1440x24")) << "Xvfb";
  struct Case {
    const char* setting;
    bool shows;
  };
  for (const Case& c : {Case{"16:9", true}, Case{"off", false}}) {
    SCOPED_TRACE(c.setting);
    const fs::path settings = dir_ / (std::string("settings-") + (c.shows ? "wide" : "off") + ".ini");
    write_file(settings, std::string("settings_version=2\nwidescreen=") + c.setting + "\n");
    fs::remove(dir_ / "wide.png");
    fs::remove(dir_ / "resized.png");
    start(TRX_FIXTURE_PROGRAM,
          {"--size", "1920x1080", "--frames", "40", "--fixed-clock", "--shot", "10:wide.png", "--resize", "14:1280x768",
           "--shot", "30:resized.png"},
          {{"TRX_FIXTURE_WIDE", "1"}, {"TRX_SETTINGS", settings.string()}, {"DISPLAY", x.display()}});
    ASSERT_EQ(wait_exit(120), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find(std::string("widescreen: ") + (c.shows ? "on" : "off") + "\n"), std::string::npos) << text;
    const Image wide = load_png(dir_ / "wide.png");
    ASSERT_EQ(wide.w, 1920) << text;
    ASSERT_EQ(wide.h, 1080);
    // Game x -20..-4 at 2.8125 pixels a unit from the picture's left edge at
    // window x 60: window x 4..48, y 281..562.
    EXPECT_EQ(is_blue(wide.at(26, 420)), c.shows);
    EXPECT_EQ(is_blue(wide.at(45, 300)), c.shows);
    EXPECT_TRUE(is_black(wide.at(26, 200))) << "above the quad";
    EXPECT_TRUE(is_black(wide.at(70, 420))) << "right of the quad";
    const Image resized = load_png(dir_ / "resized.png");
    ASSERT_EQ(resized.w, 1280) << text;
    for (int x : {0, 4, 20})
      for (int y : {250, 300, 390}) EXPECT_FALSE(is_blue(resized.at(x, y))) << x << "," << y;
  }
}

}  // namespace

// What the widescreen update and the text fit ask of the controller look:
// the band's target columns in battle for each margin, and the flip re-arm.
#include "enhance/ctrlui_flags.h"

#include <gtest/gtest.h>

#include "enhance/ctrlui_state.h"
#include "enhance/wide_state.h"
#include "support/menu_fixture.h"

namespace {

class CtrlUiFlagsTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    ctrlui_reset_for_tests();
    enh_wide_reset_for_tests();
    gc()->scene = 4;
  }
  void TearDown() override {
    ctrlui_reset_for_tests();
    enh_wide_reset_for_tests();
    MenuTest::TearDown();
  }
};

TEST_F(CtrlUiFlagsTest, BandTargetColumns) {
  struct Case {
    const char* name;
    int drawable_w, drawable_h;
    float x;
    int want;
  };
  // Margin 0: Wb 396, second column 96; margin 22 (16:9): Wb 396, 140;
  // margin 160 (pixel canvas 960 wide): Wb 440, 372.
  const Case kCases[] = {
      {"124 at margin 0", 0, 0, 124.0f, 1}, {"122.5 is outside", 0, 0, 122.5f, 0},
      {"125.4", 0, 0, 125.4f, 1},           {"the second column at margin 0", 0, 0, 96.0f, 1},
      {"1.5 away", 0, 0, 97.5f, 0},         {"16:9: 140", 1920, 1080, 140.0f, 1},
      {"16:9: 139", 1920, 1080, 139.0f, 1}, {"16:9: 96 no more", 1920, 1080, 96.0f, 0},
  };
  ctrlui_settings_apply(2, 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    enh_wide_canvas_store(g_wide, enh_wide_canvas(16.0f / 9.0f, c.drawable_w, c.drawable_h));
    EXPECT_EQ(ctrlui_band_target_x(c.x), c.want);
  }
  // Only in battle and with the look active.
  enh_wide_canvas_store(g_wide, WideCanvas{});
  gc()->scene = 3;
  EXPECT_EQ(ctrlui_band_target_x(124.0f), 0);
  gc()->scene = 4;
  ctrlui_settings_apply(0, 0);
  EXPECT_EQ(ctrlui_band_target_x(124.0f), 0);
}

TEST_F(CtrlUiFlagsTest, FlipsArmOnlyWithTheLookActive) {
  EXPECT_EQ(ctrlui_flip_flags_arm(), 0);
  EXPECT_EQ(g_ctrlui.flip_target + g_ctrlui.flip_command, 0);
  ctrlui_settings_apply(2, 0);
  EXPECT_EQ(ctrlui_flip_flags_arm(), 1);
  EXPECT_EQ(g_ctrlui.flip_target, 1);
  EXPECT_EQ(g_ctrlui.flip_command, 1);
  EXPECT_EQ(ctrlui_save_layout_on(), 0);
  g_ctrlui.save_layout = 1;
  EXPECT_EQ(ctrlui_save_layout_on(), 1);
}

}  // namespace

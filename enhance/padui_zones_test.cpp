/*
 * Runs the zone and row layout on the fixture's game memory: each test places zones or buttons,
 * turns the look on, checks the new rectangles, then ends the condition and checks what comes
 * back. Zone changes show only after frame() has run, while the config row is laid out by a direct
 * call.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/padui_fixture.h"

namespace padui_test {
namespace {

class ZonesTest : public PadUiFixture {
 protected:
  // Height is not compared; the test that changes it reads field 3 itself.
  void expect_zone(int slot, int32_t x, int32_t y, int32_t w) {
    EXPECT_EQ(zone_field(slot, 0), x) << "zone slot " << slot;
    EXPECT_EQ(zone_field(slot, 1), y) << "zone slot " << slot;
    EXPECT_EQ(zone_field(slot, 2), w) << "zone slot " << slot;
  }
};

TEST_F(ZonesTest, NameInputZonesFollowTheMeasuredWidthsAndComeBack) {
  g_ctrlui.mode = 2;
  menu(15, 1);
  zone(0, 354, 168, 300, 160, 44);
  zone(1, 355, 344, 300, 128, 44);
  ctrlui_scale_widget_354(354, 74);  // 0.81 x 74 = 59.94 -> 60
  ctrlui_scale_widget_354(355, 49);  // 39.69 -> 40
  ctrlui_scale_widget_354(322, 100);
  EXPECT_EQ(padui_measured_width(354), 60);
  EXPECT_EQ(padui_measured_width(355), 40);
  EXPECT_EQ(padui_measured_width(322), 0) << "not its slot";
  frame();
  expect_zone(0, 244, 240, 84);
  EXPECT_EQ(zone_field(0, 3), 40);
  expect_zone(1, 360, 240, 64);
  EXPECT_TRUE(padui_name_input_scaled(354));
  // The look off: zone 354 back where it was, zone 355 at x 400, width 128.
  g_ctrlui.mode = 0;
  frame();
  expect_zone(0, 168, 300, 160);
  EXPECT_EQ(zone_field(0, 3), 44);
  EXPECT_EQ(zone_field(1, 0), 400);
  EXPECT_EQ(zone_field(1, 2), 128);
}

TEST_F(ZonesTest, SaveSlotZonesBothWays) {
  g_ctrlui.mode = 2;
  gset<uint8_t>(0x4e0c8, 1);
  gset<int32_t>(0x4e0ec, 10);
  zone(0, 322, 480, 162, 152, 50);
  zone(1, 323, 480, 219, 152, 50);
  // No widths are measured here, so the fixed positions 437 and 527 apply.
  frame();
  expect_zone(0, 437, 165, 90);
  expect_zone(1, 527, 165, 60);
  EXPECT_TRUE(padui_save_button_scaled(323));
  gset<int32_t>(0x4e0ec, 3);
  frame();
  expect_zone(0, 480, 162, 152);
  EXPECT_EQ(zone_field(1, 0), 480);
  EXPECT_EQ(zone_field(1, 1), 219);
  // A zone the game moved elsewhere meanwhile is left alone.
  gset<int32_t>(0x4e0ec, 10);
  frame();
  // The rectangle no longer matches the one last written, which is what keeps the restore from
  // touching it.
  zone(0, 322, 100, 100, 50, 50);
  gset<int32_t>(0x4e0ec, 3);
  frame();
  EXPECT_EQ(zone_field(0, 0), 100);
}

TEST_F(ZonesTest, PairedZonesOfMenuMode13) {
  g_ctrlui.mode = 2;
  menu(13);
  zone(0, 10000, 176, 26, 231, 44);
  zone(1, 10001, 407, 26, 231, 44);
  padui_zone_pair_set(20, 0, 100, 60);
  frame();
  // 176 + 115.5 + 20 - 50 - 16 = 245.5, which rounds up to 246; the width below is 100 + 32.
  EXPECT_EQ(zone_field(0, 0), 246);
  EXPECT_EQ(zone_field(0, 2), 132);
  EXPECT_EQ(zone_field(1, 2), 92);
  frame();
  EXPECT_EQ(zone_field(0, 0), 246) << "stays on the next frame";
  g_ctrlui.mode = 0;
  frame();
  EXPECT_EQ(zone_field(0, 0), 176);
  EXPECT_EQ(zone_field(0, 2), 231);
}

// A label here is just a float that holds its own text width, so each button can be given an exact
// measure.
float widths(uint64_t text) { return text == 0 ? 0.0f : *reinterpret_cast<const float*>(text); }

TEST_F(ZonesTest, ConfigOptionRowIsLaidOutAroundItsCentre) {
  g_ctrlui.mode = 2;
  menu(8);
  PadUiPort port = padui_port_120();
  port.text_width = widths;
  frame();
  padui_bind(PadUiBinding{&padui_layout_120(), &port});
  const float measured[3] = {50 / 0.81f, 70 / 0.81f, 60 / 0.81f};
  const float xs[3] = {200, 310, 420}, ws[3] = {80, 80, 80};
  uint64_t b[3];
  for (int i = 0; i < 3; ++i) {
    b[i] = widget(kButtonClass, xs[i], 150, ws[i], 30, 300 + i);
    put<int32_t>(b[i] + 0xa4, 6);
    const uint64_t label = alloc(4);
    put<float>(label, measured[i]);
    put<uint64_t>(b[i] + 0x78, label);
  }
  // The list runs 2, 0, 1, so the result depends on sorting by x.
  const uint64_t container = screen({b[2], b[0], b[1]});
  ctrlui_pick_list = container;
  padui_config_row_layout(b[1]);
  // The row spans 200 to 500: 350 + 8.6 - (88 + 216) / 2 = 206.6 gives 207, then 207 + 62 + 44 =
  // 313 and 313 + 82 + 44 = 439.
  const float expected[3] = {207, 313, 439};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(get<float>(b[i] + 0x28), expected[i], 0.01f) << i;
    EXPECT_NEAR(get<float>(b[i] + 0x30), (i == 0 ? 50 : i == 1 ? 70 : 60) + 12, 0.01f);
  }
  EXPECT_TRUE(padui_config_row_button(b[0]));
  // Not applying: the originals come back.
  g_ctrlui.mode = 0;
  padui_config_row_layout(b[1]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(get<float>(b[i] + 0x28), xs[i]);
    EXPECT_EQ(get<float>(b[i] + 0x30), ws[i]);
  }
  ctrlui_pick_list = 0;
}

}  // namespace
}  // namespace padui_test

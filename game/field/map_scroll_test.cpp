// The map scroll on maps read through the field's reader under a 640 x 384
// view: parallax rates, the clamp and the centring of small maps, the drift
// and its wrap, the move corrections across a wrap.
#include <gtest/gtest.h>

#include "game/field/map_fixture.h"
#include "game/field/map_scroll.guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"

namespace {

using namespace mapdata;

// Checks the field's scroll positions and the per-step scroll movement against worked pixel
// values. The fixture builds a map, reads it into the field, sets the view and initialises the
// scroll; a test then places the look chara and either asks for positions or steps the movement.
// Both kinds of test work on the same field state, so map() has to come before look_at() and
// record(). A second fixture adds a hook that notes registers at four sites and replaces the limit
// or the fixed scroll, to show that the position queries use what the hook leaves.
class MapScrollTest : public MapTest {
 protected:
  // A map w x h with one layer per rate (x and y alike), clamp as given.
  void map(int16_t w, int16_t h, std::vector<uint8_t> rates, bool clamp) {
    Map m;
    m.width = w;
    m.height = h;
    m.clamp = clamp;
    // Rates count in sixteenths: 16 follows the look chara pixel for pixel, 8 at half speed, 0 not
    // at all. The order of the rates gives the layer numbers used by pos_x(), pos_y() and
    // record().
    for (uint8_t r : rates) {
      Layer l = cell_layer(w, h);
      l.rate_x = l.rate_y = r;
      m.layers.push_back(l);
    }
    read_map(m);
    field().view_width = 640.0f;
    field().view_height = 384.0f;
    field().look_index = 5;
    // Comes last, so that it starts with the map, the view and the look index already in place.
    on_field(FieldClass_InitScroll);
  }
  void look_at(int32_t x, int32_t y) {
    field().charas[5].pixel_x = x;
    field().charas[5].pixel_y = y;
  }
  FieldScrollInfo& record(int layer) { return guest_ptr<FieldScrollInfo>(field().scroll_infos)[layer]; }
  int32_t pos_x(int layer) { return ask(FieldClass_GetScrollPosX, {arg(layer)}); }
  int32_t pos_y(int layer) { return ask(FieldClass_GetScrollPosY, {arg(layer)}); }
};

TEST_F(MapScrollTest, RatesClampAndCentre) {
  map(40, 30, {0, 16, 8}, true);
  struct Case {
    int32_t x, y;
    int32_t rate0, rate16, rate8;  // scroll x by layer
    int32_t y16;
  };
  // The scroll is the look position less half the view, limited and then scaled by the rate. For x
  // = 800 that is 800 - 320 = 480, and 240 at rate 8; for y = 500 it is 500 - 192 = 308. At 100
  // both axes would be negative and stop at 0.
  const Case cases[] = {
      {100, 100, 320, 0, 0, 0},
      {800, 500, 320, 480, 240, 308},
      {1500, 2000, 320, 640, 320, 576},  // the maxima: 20 and 18 cells x 32
  };
  for (const Case& c : cases) {
    look_at(c.x, c.y);
    EXPECT_EQ(pos_x(0), c.rate0) << c.x;
    EXPECT_EQ(pos_x(1), c.rate16) << c.x;
    EXPECT_EQ(pos_x(2), c.rate8) << c.x;
    EXPECT_EQ(pos_y(1), c.y16) << c.y;
  }
  EXPECT_EQ(pos_y(0), 30 * 16 - 12 * 16) << "rate 0: half the difference (18 cells x 16)";
  field().look_offset = 1;
  field().charas[5].draw_offset_x = 40;
  // The offset of 40 is added before half the view is taken off: 800 + 40 - 320 = 520.
  look_at(800, 500);
  EXPECT_EQ(pos_x(1), 520) << "the look chara's offset counts while the flag is set";
}

TEST_F(MapScrollTest, SmallMapsCentreUnderTheClamp) {
  // The map is 15 cells wide and the view 20, so the scroll is (15 - 20) x 16 = -80 wherever the
  // look chara stands. The rate still applies, which halves it to -40 on the second layer.
  map(15, 8, {16, 8}, true);
  for (int32_t x : {0, 300, 2000}) {
    look_at(x, 0);
    EXPECT_EQ(pos_x(0), -80) << x;
    EXPECT_EQ(pos_x(1), -40) << x;
  }
  map(15, 8, {16}, false);
  look_at(2000, 0);
  EXPECT_EQ(pos_x(0), 2000 - 320) << "no clamp: the look chara without limits";
}

TEST_F(MapScrollTest, DriftWrapsAtTheMapSize) {
  map(40, 30, {16}, true);
  look_at(0, 0);
  field().shake.target_kind = 0;
  // Speed and drift carry 12 fraction bits, so 4096 is one pixel.
  record(0).speed_x = 0x1000;  // a pixel a step
  EXPECT_EQ(ask(FieldClass_IsAutoScroll, {0}) & 0xFF, 1u);
  // The map is 40 x 32 = 1280 pixels wide, so the last step brings the drift to exactly 1280 x
  // 4096 and must give 0. Step 1279 is the last value before the wrap.
  for (int step = 1; step <= 1280; ++step) {
    on_field(FieldClass_MoveScroll);
    if (step == 1 || step == 1279) {
      EXPECT_EQ(record(0).drift_x, 4096 * step) << step;
      EXPECT_EQ(record(0).draw_x, step) << step;
    }
  }
  EXPECT_EQ(record(0).drift_x, 0) << "wrapped at 5,242,880";
  EXPECT_EQ(record(0).draw_x, 0) << "wrapped at 1280 pixels";
  EXPECT_EQ(ask(FieldClass_GetDrawScrollPosX, {0}), 0);
  record(0).speed_x = -0x1000;
  on_field(FieldClass_MoveScroll);
  EXPECT_EQ(record(0).drift_x, 5242880 - 4096) << "a negative drift wraps the same way";
  EXPECT_EQ(record(0).draw_x, 1279);
  // The shake of the layers is taken off the drawing scroll.
  record(0).speed_x = 0;
  record(0).drift_x = 0;
  field().shake.target_kind = 1;
  field().shake.offset_x = 7;
  look_at(800, 0);
  on_field(FieldClass_MoveScroll);
  EXPECT_EQ(record(0).x, 480);
  EXPECT_EQ(record(0).draw_x, 473);
  // The drawing scroll of the step before is kept as the previous one, here 1279 from the negative
  // drift.
  EXPECT_EQ(record(0).draw_prev_x, 1279);
}

TEST_F(MapScrollTest, MovesAcrossAWrap) {
  map(40, 30, {16}, true);
  struct Case {
    int32_t current, previous, move;
  };
  // The width is 1280. From 1270 to 5 the difference is -1265, and adding the width gives 15; from
  // -1250 to 0 it is 1250, and taking the width off gives -30. The first row needs no correction.
  const Case cases[] = {{100, 90, 10},
                        {5, 1270, 15},
                        {1270, 5, 2545} /* a previous scroll not negative adds the width, as the game does */,
                        {0, -1250, -1280 + 1250}};
  for (const Case& c : cases) {
    record(0).x = c.current;
    record(0).draw_prev_x = c.previous;
    record(0).y = c.current;
    record(0).draw_prev_y = c.previous;
    EXPECT_EQ(ask(FieldClass_GetScrollMoveX, {0}), c.move) << c.current << " " << c.previous;
    EXPECT_EQ(ask(FieldClass_CalcLoopDistance, {40, 32, arg(c.current), arg(c.previous)}), c.move);
  }
  record(0).y = 5;
  record(0).draw_prev_y = 950;
  EXPECT_EQ(ask(FieldClass_GetScrollMoveY, {0}), 15) << "the height's wrap: 960 pixels";
  field().charas[5].pixel_z = 64;
  EXPECT_EQ(ask(FieldClass_GetLookCharaHeight), 64);
}

}  // namespace

namespace {

struct ScrollSite {
  uint64_t site, x0, x9, x19, x21, x23;
};
std::vector<ScrollSite> scroll_sites;
uint64_t scroll_replacement = 0;

// Registers are stored before any is changed, so the record shows what the site passed in. The low
// byte of the site address tells the two kinds apart.
int record_scroll_site(GuestContext* c, uint64_t site) {
  scroll_sites.push_back({site, c->x[0], c->x[9], c->x[19], c->x[21], c->x[23]});
  if (site % 0x100 == 0x84 || site % 0x100 == 0x00) c->x[19] = scroll_replacement;  // the limit sites
  if (site % 0x100 == 0xa8 || site % 0x100 == 0x24) c->x[0] = scroll_replacement;   // the fixed-scroll sites
  return 1;                                                                         // ignored
}

class MapScrollHookTest : public MapScrollTest {
 protected:
  // The record is global and outlives a test, so it is emptied here. The hook is installed but the
  // switch is left alone; the test turns it on.
  void SetUp() override {
    MapScrollTest::SetUp();
    scroll_sites.clear();
    guest_hook_install(GuestHook::kEnhText, record_scroll_site);
  }
  void TearDown() override {
    guest_hook_switch_set(kHookSwitchEnhance, false);
    guest_hooks_reset_for_tests();
    MapScrollTest::TearDown();
  }
};

// The limit and fixed-scroll sites with the registers the host reads there;
// the values the hook leaves are the ones used.
TEST_F(MapScrollHookTest, SitesCarryTheLimitAndTheFixedScroll) {
  map(40, 30, {16, 0}, true);
  // Past both maxima, so the limit itself decides the result on the rate 16 layer.
  look_at(1500, 2000);
  scroll_sites.clear();
  EXPECT_EQ(pos_x(1), 320) << "switched off: no site";
  EXPECT_TRUE(scroll_sites.empty());
  guest_hook_switch_set(kHookSwitchEnhance, true);
  scroll_replacement = 100;
  EXPECT_EQ(pos_x(0), 100) << "the limit the hook left";
  EXPECT_EQ(pos_y(0), 100);
  EXPECT_EQ(pos_x(1), 100) << "the fixed scroll the hook left";
  EXPECT_EQ(pos_y(1), 100);
  // Each of the four queries above passes one site, in the order asked. The assert stops the test
  // before an index could run past the record.
  ASSERT_EQ(scroll_sites.size(), 4u);
  const uint64_t width_at = field_addr() + offsetof(FieldClass, map_width);
  EXPECT_EQ(scroll_sites[0].site, 0x3c8b84u);
  EXPECT_EQ(scroll_sites[0].x19, 640u) << "20 cells x 32";
  EXPECT_EQ(scroll_sites[0].x9, 1u);
  EXPECT_EQ(scroll_sites[0].x23, 40u);
  EXPECT_EQ(scroll_sites[0].x21, width_at);
  EXPECT_EQ(scroll_sites[1].site, 0x3c8d00u);
  EXPECT_EQ(scroll_sites[1].x19, 576u);
  EXPECT_EQ(scroll_sites[1].x21, width_at + 4) << "the map height";
  EXPECT_EQ(scroll_sites[2].site, 0x3c8ba8u);
  // Only the low 32 bits are compared, as the scroll is a 32-bit value: 20 cells x 16 = 320 here,
  // 18 x 16 = 288 for y.
  EXPECT_EQ(scroll_sites[2].x0 & 0xFFFFFFFFu, 320u);
  EXPECT_EQ(scroll_sites[3].site, 0x3c8d24u);
  EXPECT_EQ(scroll_sites[3].x0 & 0xFFFFFFFFu, 288u);
}

}  // namespace

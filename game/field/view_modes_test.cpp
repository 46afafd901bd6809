// The view modes: the oblique and zoom transitions with their clamps and end
// triggers, the view mode request, the oblique rate, the view span, the
// zoomed positions (bit for bit against AArch64), a chara's layer order and
// the resets without a caller.
#include "game/field/view_modes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "game/field/map_fixture.h"
#include "game/field/view_modes.guest.h"
#include "support/aarch64_reference.h"

#ifndef TRX_VIEW_MODES_REF
#define TRX_VIEW_MODES_REF nullptr
#endif

inline bool operator==(const FieldTrigger& a, const FieldTrigger& b) { return a.type == b.type && a.value == b.value; }
inline std::ostream& operator<<(std::ostream& os, const FieldTrigger& t) {
  return os << "{" << t.type << ", " << t.value << "}";
}

namespace {

constexpr uint64_t kObliqueTrigger = 0x6f388, kZoomTrigger = 0x6f778;
constexpr FieldTrigger kObliqueEnd{21, 7}, kZoomEnd{22, 9};

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

class ViewModesTest : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    image().write(kObliqueTrigger, kObliqueEnd);
    image().write(kZoomTrigger, kZoomEnd);
    system()[154] = 0;  // oblique limits and default
    system()[155] = 40;
    system()[156] = 12;
    system()[158] = 30;   // the full rate
    set_be16(159, 2048);  // zoom limits and default
    set_be16(161, 8192);
    set_be16(163, 4096);
  }
  void set_be16(int at, int16_t v) {
    system()[at] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
    system()[at + 1] = static_cast<uint8_t>(v);
  }
  std::vector<FieldTrigger> triggers() {
    return std::vector<FieldTrigger>(field().triggers, field().triggers + field().trigger_count);
  }
};

// Each step stays on the line from start to target, truncated toward zero,
// and ends on the target with the end trigger; targets are clamped first.
TEST_F(ViewModesTest, TransitionsStepToTheirClampedTargets) {
  struct Case {
    const char* name;
    bool zoom;
    int32_t from, target, steps;
    std::vector<int32_t> values;  // after each step
  };
  const Case cases[] = {
      {"oblique 0 to 10 over 4", false, 0, 10, 4, {2, 5, 7, 10}},
      {"oblique 10 to 0 over 3", false, 10, 0, 3, {7, 4, 0}},
      {"oblique target above the limit", false, 0, 100, 2, {20, 40}},
      {"oblique target below the limit", false, 30, -5, 3, {20, 10, 0}},
      {"zoom 4096 to 6000 over 3", true, 4096, 6000, 3, {4730, 5365, 6000}},
      {"zoom target below the limit", true, 4096, 100, 2, {3072, 2048}},
  };
  for (const Case& c : cases) {
    FieldViewTransition& t = c.zoom ? field().map_zoom : field().oblique;
    t = FieldViewTransition{};
    t.value = c.from;
    field().trigger_count = 0;
    on_field(c.zoom ? FieldClass_SetMapZoom : FieldClass_SetOblique, {arg(c.target), arg(c.steps)});
    EXPECT_EQ(t.start, c.from) << c.name;
    EXPECT_EQ(t.step, 0) << c.name;
    for (size_t k = 0; k < c.values.size(); ++k) {
      EXPECT_EQ(ask(c.zoom ? FieldClass_IsMapZoomActive : FieldClass_IsObliqueActive) & 0xff, 1) << c.name << k;
      EXPECT_TRUE(triggers().empty()) << c.name << " before step " << k;
      on_field(c.zoom ? FieldClass_MoveMapZoom : FieldClass_MoveOblique);
      EXPECT_EQ(t.value, c.values[k]) << c.name << " step " << k;
    }
    EXPECT_EQ(ask(c.zoom ? FieldClass_IsMapZoomActive : FieldClass_IsObliqueActive) & 0xff, 0) << c.name;
    EXPECT_EQ(triggers(), std::vector<FieldTrigger>{c.zoom ? kZoomEnd : kObliqueEnd}) << c.name;
    on_field(c.zoom ? FieldClass_MoveMapZoom : FieldClass_MoveOblique);
    EXPECT_EQ(t.value, c.values.back()) << c.name << ": idle afterwards";
    EXPECT_EQ(triggers().size(), 1u) << c.name;
  }
}

// No steps: the clamped target at once, no transition and no trigger.
TEST_F(ViewModesTest, ZeroStepsSetTheValueAtOnce) {
  field().map_zoom.value = 4096;
  on_field(FieldClass_SetMapZoom, {arg(20000), 0});
  EXPECT_EQ(field().map_zoom.value, 8192);
  EXPECT_EQ(ask(FieldClass_IsMapZoomActive) & 0xff, 0);
  on_field(FieldClass_MoveMapZoom);
  EXPECT_TRUE(triggers().empty());
  on_field(FieldClass_SetOblique, {arg(-3), 0});
  EXPECT_EQ(field().oblique.value, 0);
  on_field(FieldClass_MoveOblique);
  EXPECT_TRUE(triggers().empty());
}

// A full queue drops the end trigger; the transition still ends.
TEST_F(ViewModesTest, AFullTriggerQueueDropsTheEndTrigger) {
  field().trigger_count = 32;
  for (FieldTrigger& t : field().triggers) t = FieldTrigger{3, 3};
  on_field(FieldClass_SetOblique, {arg(10), 1});
  on_field(FieldClass_MoveOblique);
  EXPECT_EQ(field().oblique.value, 10);
  EXPECT_EQ(ask(FieldClass_IsObliqueActive) & 0xff, 0);
  EXPECT_EQ(field().trigger_count, 32);
  EXPECT_EQ(field().triggers[31], (FieldTrigger{3, 3}));
}

// A new transition mid-way starts from the current value.
TEST_F(ViewModesTest, ARestartBeginsAtTheCurrentValue) {
  on_field(FieldClass_SetOblique, {arg(10), 4});
  on_field(FieldClass_MoveOblique);
  on_field(FieldClass_MoveOblique);
  ASSERT_EQ(field().oblique.value, 5);
  on_field(FieldClass_SetOblique, {arg(0), 5});
  EXPECT_EQ(field().oblique.start, 5);
  std::vector<int32_t> values;
  for (int k = 0; k < 5; ++k) {
    on_field(FieldClass_MoveOblique);
    values.push_back(field().oblique.value);
  }
  EXPECT_EQ(values, (std::vector<int32_t>{4, 3, 2, 1, 0}));
  EXPECT_EQ(triggers(), std::vector<FieldTrigger>{kObliqueEnd}) << "the first transition raised none";
}

// The request depends only on the current mode; SetNextViewMode stores any.
TEST_F(ViewModesTest, ViewModeRequests) {
  for (int32_t current : {1, 0, 2}) {
    field().view_mode = current;
    field().requested_view_mode = 7;
    on_field(FieldClass_ChangeViewMode);
    on_field(FieldClass_ChangeViewMode);
    EXPECT_EQ(field().requested_view_mode, current == 1 ? 0 : 1) << current;
    EXPECT_EQ(field().view_mode, current);
  }
  on_field(FieldClass_SetNextViewMode, {arg(-4)});
  EXPECT_EQ(field().requested_view_mode, -4);
}

TEST_F(ViewModesTest, ObliqueRate) {
  struct Case {
    uint8_t full;
    int32_t oblique, rate;
  };
  const Case cases[] = {{30, 30, 254}, {30, 31, 254}, {30, 40, 254}, {30, 15, 127},
                        {30, 1, 8},    {30, -6, -50}, {0, 20, 0},    {255, 255, 254}};
  for (const Case& c : cases) {
    system()[158] = c.full;
    field().oblique.value = c.oblique;
    EXPECT_EQ(ask(FieldClass_GetObliqueRate), c.rate) << +c.full << " " << c.oblique;
  }
}

TEST_F(ViewModesTest, ViewSpan) {
  struct Case {
    float near, far;
    int32_t span;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{20.25f, 100.5f, 80}, {100, 20, -80}, {0, 0.75f, 0}, {0, nan, 0}, {-3e9f, 3e9f, INT32_MAX}};
  for (const Case& c : cases) {
    field().view_span[7] = std::bit_cast<int32_t>(c.near);
    field().view_span[10] = std::bit_cast<int32_t>(c.far);
    EXPECT_EQ(ask(FieldClass_GetViewSpan), c.span) << c.far;
    EXPECT_EQ(ask(FieldClass_IsViewSpan) & 0xff, c.span > 0 ? 1 : 0) << c.far;
  }
}

// The layer order against the look chara: 0 for the look chara itself,
// else the layer, the signed table byte and the offset toward its side.
TEST_F(ViewModesTest, CharaLayerOrder) {
  system()[93] = 3;
  system()[82] = 0xfe;  // -2
  system()[85] = 5;
  field().look_index = 4;
  field().charas[4].layer = 2;
  struct Case {
    int32_t layer, table_index;
    int32_t order;
  };
  const Case cases[] = {
      {3, 0, 3 - 2 + 3},      // above the look chara
      {2, 0, 2 - 2 - 1 - 3},  // the same layer counts as not above
      {1, 3, 1 + 5 - 1 - 3},  // below
      {3, 1000, 3 + 0 + 3},   // the byte past the buffer counts as 0
      {3, -90, 3 + 0 + 3},    // and one before it
  };
  for (const Case& c : cases) {
    field().charas[9].layer = c.layer;
    field().charas[9].spare_param = c.table_index;
    EXPECT_EQ(ask(FieldClass_GetCharaLayerOrder, {guest_addr(&field().charas[9])}), c.order)
        << c.layer << " " << c.table_index;
  }
  field().charas[4].spare_param = 3;
  EXPECT_EQ(ask(FieldClass_GetCharaLayerOrder, {guest_addr(&field().charas[4])}), 0);
}

// The resets without a caller: the records cleared to their defaults, the
// span colour and words.
TEST_F(ViewModesTest, Resets) {
  field().oblique = FieldViewTransition{9, 9, 9, 1, 5};
  field().map_zoom = FieldViewTransition{9, 9, 9, 1, 5};
  on_field(FieldClass_InitObliqueInfo);
  on_field(FieldClass_InitMapZoomInfo);
  EXPECT_EQ(field().oblique.value, 12);
  EXPECT_EQ(field().oblique.steps, 0);
  EXPECT_EQ(field().oblique.start, 0);
  EXPECT_EQ(field().map_zoom.value, 4096);
  EXPECT_EQ(field().map_zoom.step, 0);
  EXPECT_EQ(field().map_zoom.target, 0);
  system()[165] = 0x12;
  system()[166] = 0x34;
  system()[167] = 0x56;
  for (int32_t& w : field().view_span) w = -1;
  on_field(FieldClass_InitViewSpanInfo);
  EXPECT_EQ(field().fog_colour, 0x123456ffu);
  for (int32_t w : field().view_span) EXPECT_EQ(w, 0);
  EXPECT_EQ(field().oblique.value, 12) << "the next record is not touched";
}

// The zoomed positions and the minimap's alphas bit for bit against AArch64.
TEST_F(ViewModesTest, ZoomPositionsAndAlphasAgainstAArch64) {
  Aarch64Reference ref(TRX_VIEW_MODES_REF);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct View {
    float width, height;
  };
  const View views[] = {{640, 384}, {672, 400}, {641.75f, 383.5f}, {1e10f, -1e10f}, {nan, 0.5f}};
  for (const View& v : views)
    for (int32_t follow : {0, 24, -40})
      for (int32_t zoom : {4096, 8192, 3000, -4096, 0x7fffffff})
        for (int32_t n : {0, 100, -333, 0x7ffffff0}) {
          field().view_width = v.width;
          field().view_height = v.height;
          field().follow_height = follow;
          field().map_zoom.value = zoom;
          const int32_t x = ask(FieldClass_GetMapZoomPosX, {arg(n)});
          const int32_t y = ask(FieldClass_GetMapZoomCellY, {arg(n)});
          const auto words = [&](float extent) {
            return std::vector<uint32_t>{bits(extent), static_cast<uint32_t>(follow), static_cast<uint32_t>(zoom),
                                         static_cast<uint32_t>(n)};
          };
          ref.add_ints(Aarch64Reference::line("zoom", words(v.width)),
                       [x] { return std::vector<uint32_t>{uint32_t(x)}; });
          ref.add_ints(Aarch64Reference::line("cell", words(v.height)),
                       [y] { return std::vector<uint32_t>{uint32_t(y)}; });
          EXPECT_EQ(y % 32 == 16 || y % 32 == -16, true) << y;
        }
  for (int32_t opacity : {100, 50, 0, 1, 99, 37, 250, -20, 0x7fffffff, INT32_MIN}) {
    const std::vector<uint32_t> out = {static_cast<uint32_t>(view_modes::marker_alpha(opacity)),
                                       static_cast<uint32_t>(view_modes::backdrop_alpha(opacity))};
    ref.add_ints(Aarch64Reference::line("alpha", {static_cast<uint32_t>(opacity)}), [out] { return out; });
  }
  if (ref.missing()) GTEST_SKIP() << "no AArch64 compiler or qemu";
  ref.check();
}

}  // namespace

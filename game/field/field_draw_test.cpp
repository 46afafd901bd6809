// The field's frame entry without a map: the view size, the menu pause's dim
// phases, the countdown overlay, and the encounter steps.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "game/core/draw/draw_kit_fixture.h"
#include "game/core/draw/windows.guest.h"
#include "game/engine/graphics/images.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_draw.guest.h"
#include "game/field/field_map_draw.guest.h"
#include "render/frame_lists.h"

namespace {

class SceneDrawTest : public DrawKitTest {
 protected:
  FieldClass& field() { return gc()->field; }
  uint64_t field_addr() { return guest_addr(&gc()->field); }
  // The alpha of each untextured fill the frame drew, in order, all black.
  std::vector<int> overlays() {
    gl_frame_clear_lists();
    call(FieldClass_SceneDraw, {field_addr(), self()});
    std::vector<int> out;
    for (const DrawRecord& d : gl_frame.draws) {
      if (d.texture >= 0) continue;
      const FrameVertex& v = gl_frame.vertices[d.first];
      EXPECT_EQ(v.col[0] + v.col[1] + v.col[2], 0.0f);
      out.push_back(static_cast<int>(std::lround(v.col[3] * 255)));
    }
    return out;
  }
};

// (ratio x 640 / scale, ratio x 384 / scale), truncated; both scales 1 and
// the view scale reset.
TEST_F(SceneDrawTest, ViewSizeComesFromTheAppsRatios) {
  app_.screen_ratio[0] = 2.0f;
  app_.screen_ratio[1] = 2.5f;
  app_.screen_scale = 2.0f;
  field().view_scale = vector3{3, 3, 3};
  field().scale_2d = field().scale_3d = 9;
  EXPECT_TRUE(overlays().empty());  // mode 0: no body
  EXPECT_EQ(field().view_width, 640.0f);
  EXPECT_EQ(field().view_height, 480.0f);
  EXPECT_EQ(field().scale_2d, 1.0f);
  EXPECT_EQ(field().scale_3d, 1.0f);
  EXPECT_EQ(field().view_scale.x, 1.0f);
  EXPECT_EQ(field().view_scale.z, 1.0f);
  app_.screen_ratio[0] = 1.5f;
  app_.screen_ratio[1] = 1.001f;
  app_.screen_scale = 1.0f;
  overlays();
  EXPECT_EQ(field().view_width, 960.0f);
  EXPECT_EQ(field().view_height, 384.0f);  // 384.38 truncated
}

// The menu pause dims in over seven steps (phase 0), is black in phase 1
// (without the field picture), dims out in phase 2; the countdown overlay
// lies over any body, none with a length of 0.
TEST_F(SceneDrawTest, PauseAndCountdownOverlays) {
  app_.screen_ratio[0] = app_.screen_ratio[1] = app_.screen_scale = 1;
  struct Case {
    const char* name;
    uint32_t mode;
    int32_t phase, steps;
    bool countdown;
    int32_t count, length;
    std::vector<int> alphas;
  };
  const Case cases[] = {
      {"phase 0, step 3", 0x30000, 0, 3, false, 0, 0, {109}},
      {"phase 0, past seven", 0x30001, 0, 10, false, 0, 0, {255}},
      {"phase 0, step 0", 0x30000, 0, 0, false, 0, 0, {}},
      {"phase 1: black", 0x30005, 1, 0, false, 0, 0, {255}},
      {"phase 2, step 4", 0x30000, 2, 4, false, 0, 0, {109}},
      {"phase 2, done", 0x30000, 2, 7, false, 0, 0, {}},
      {"phase 3: none", 0x30000, 3, 0, false, 0, 0, {}},
      {"main without a map, countdown", 0x20000, 0, 0, true, 4, 10, {153}},
      {"countdown over", 0x20000, 0, 0, true, 10, 10, {}},
      {"countdown of length 0", 0x20000, 0, 0, true, 0, 0, {}},
      {"dim and countdown", 0x30000, 1, 0, true, 0, 5, {255, 255}},
      {"a mode word below the table", 0x0, 1, 0, false, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    field().mode = c.mode;
    field().pause_phase = c.phase;
    field().pause_steps = c.steps;
    field().countdown_on = c.countdown;
    field().countdown = c.count;
    field().countdown_total = c.length;
    EXPECT_EQ(overlays(), c.alphas);
  }
}

// The map-name banner: nothing while the flag is clear or the id is 0 or
// below; otherwise the window across the top, the name cut at the marker in
// font size 20 about (320, 26), then font size 16 again.
TEST_F(SceneDrawTest, MapNameBanner) {
  create(1.0f, 16);
  set_size(16);
  g().font = font_;
  std::vector<uint64_t> names = {0, text("Ignored"), text("North|gate")};
  gc()->map_names.entries = guest_addr(names.data());
  gc()->map_names.count = static_cast<int32_t>(names.size());
  set_size(20);
  prepare("Northgate");
  set_size(16);
  const auto want = vertices([&] {
    set_size(20);
    call(GameClass_DrawWindow, {game(), self(), 0, 8, 640, 36, 200});
    g().color = 0xFFFFFFFFu;
    call(KelGraphics3D_DrawString, {self(), text("Northgate"), 320, 26, 18});
    set_size(16);
  });
  ASSERT_FALSE(want.empty());
  struct Case {
    const char* name;
    uint8_t flag;
    int32_t id;
    bool shown;
  };
  const Case cases[] = {
      {"flag clear", 0, 2, false}, {"id 0", 1, 0, false}, {"id -1", 1, -1, false}, {"id 2", 1, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    field().map_name_flag = c.flag;
    field().map_no = c.id;
    g().color = 0x12345678u;
    const auto got = vertices([&] { call(FieldClass_DrawMapName, {field_addr(), self()}); });
    EXPECT_EQ(got.empty(), !c.shown);
    if (c.shown) {
      EXPECT_EQ(got, want);
    }
    EXPECT_EQ(g().color, c.shown ? 0xFFFFFFFFu : 0x12345678u);
    EXPECT_EQ(f().current_size, 16.0f);
  }
  // Without a font the banner is drawn without resizing.
  g().font = 0;
  field().map_name_flag = 1;
  field().map_no = 2;
  EXPECT_FALSE(vertices([&] { call(FieldClass_DrawMapName, {field_addr(), self()}); }).empty());
  g().font = font_;
}

TEST_F(SceneDrawTest, EncounterSteps) {
  field().encount_step = 5;
  field().encount_length = 7;
  call(FieldClass_StepEncountEffect, {field_addr()});
  EXPECT_EQ(field().encount_step, 6);
  EXPECT_EQ(call(FieldClass_IsEncountEffectActive, {field_addr()}), 1u);
  call(FieldClass_StepEncountEffect, {field_addr()});
  EXPECT_EQ(call(FieldClass_IsEncountEffectActive, {field_addr()}), 0u);
  field().encount_length = -1;  // signed
  call(FieldClass_ResetEncountEffect, {field_addr()});
  EXPECT_EQ(field().encount_step, 0);
  EXPECT_EQ(call(FieldClass_IsEncountEffectActive, {field_addr()}), 0u);
}

}  // namespace

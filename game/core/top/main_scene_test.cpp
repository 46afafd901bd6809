// The entry points driven through the game bridge as the host drives them
// (sizeChange, render once per host frame, touch): the view and the scene
// made by the first render, the fit of the picture with its side art, the
// touch actions, the pacing of the updates under the fixed clock, the
// back-button use the Java side is told, and an int thrown inside a frame
// raised on the Java side.
//
// The updates run with the game object in the boot past its last step (each
// update only counts the step index up) and in the battle scene, whose
// back-button rule reads only battle fields.
#include "game/core/top/main_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/main_scene.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/platform_provider.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture.h"
#include "render/frame_lists.h"
#include "runtime/entry/game_bridge.h"
#include "runtime/frame_count.h"
#include "runtime/jni.h"
#include "runtime/libc_time.h"
#include "support/game_object_fixture.h"
#include "support/jni_recorder.h"

namespace {

class MainSceneBridge : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    use_fonts();
    GameBridge b{};
    b.main_context = ctx();
    b.env = jni_env();
    b.activity = guest_addr(jni_activity());
    b.init = guest_named_address(MainActivity_init);
    b.size_change = guest_named_address(MainActivity_sizeChange);
    b.touch = guest_named_address(MainActivity_touch);
    b.render = image().addr(0x41b50c);
    guest_bridge_set_for_tests(b);
  }
  void TearDown() override {
    finish();
    guest_bridge_set_for_tests(GameBridge{});
    g_fixed_clock.on.store(0);
    g_fixed_clock.ns.store(0);
    GameObjectTest::TearDown();
  }

  // The finalize entry, from a scene whose end is built.
  void finish() {
    if (app_address() != 0 && game_app()->game != 0) game_now()->scene = 2;
    if (main_scene_object() != 0 || main_scene_view() != 0) call(MainActivity_finalize, {jni_env(), 0});
  }
  uint32_t render_count() { return guest_read<uint32_t>(top_role(TopRole::kRenderCount)); }
  KelView* view() { return guest_ptr<KelView>(main_scene_view()); }
  MainScene* scene() { return guest_ptr<MainScene>(main_scene_object()); }
  App* game_app() { return app_object(); }
  GameClass* game_now() { return guest_ptr<GameClass>(game_app()->game); }
  KelGraphics3D* drawing() { return guest_ptr<KelGraphics3D>(graphics_state().graphics); }

  // The scene made as render makes it, with the game object held in the
  // boot past its last step (each update counts the index up) in the battle
  // scene; then the first frame, which makes the view.
  void make_scene() {
    const uint64_t s = call(operator_new, {sizeof(MainScene)});
    guest_ptr<MainScene>(s)->vtable = top_vtable(TopVtable::kMainScene);
    guest_ptr<MainScene>(s)->next_update_time = 0;
    guest_write<uint64_t>(top_role(TopRole::kMainScene), s);
    call(MainScene_Initialize, {s});
    GameClass* g = game_now();
    g->boot_step = 100;
    g->scene = 4;
  }
  void start(int width, int height) {
    guest_size_change(width, height);
    make_scene();
    guest_frame();
  }
  // The fixed clock's milliseconds in the next frame.
  static double next_frame_ms() {
    const uint64_t ns = static_cast<uint64_t>(guest_frame_count) * 1000000000ull / 60;
    return static_cast<double>(1700000000000ull + ns / 1000000);
  }
  int32_t updates() { return game_now()->boot_step - 100; }

  // Textures 7-10 with images of their own sizes; their GL names.
  std::vector<uint32_t> side_art() {
    const int sizes[4][2] = {{64, 256}, {32, 256}, {256, 16}, {256, 32}};
    std::vector<uint32_t> names;
    for (int n = 7; n <= 10; ++n) {
      const uint64_t t = call(GetTexture, {static_cast<uint64_t>(n)});
      call(KelTexture_CreateTexture_size,
           {t, static_cast<uint64_t>(sizes[n - 7][0]), static_cast<uint64_t>(sizes[n - 7][1])});
      names.push_back(guest_ptr<KelTexture>(t)->texture_name);
    }
    return names;
  }
  // The width and height, in clip units, of the frame's draws of texture
  // `name` (0 and 0 for none).
  static std::pair<float, float> extent(uint32_t name) {
    float x0 = 9, x1 = -9, y0 = 9, y1 = -9;
    for (const DrawRecord& d : gl_frame.draws) {
      if (d.texture != static_cast<int32_t>(name)) continue;
      for (uint32_t i = d.first; i < d.first + d.count; ++i) {
        const FrameVertex& v = gl_frame.vertices[i];
        x0 = std::min(x0, v.pos[0]), x1 = std::max(x1, v.pos[0]);
        y0 = std::min(y0, v.pos[1]), y1 = std::max(y1, v.pos[1]);
      }
    }
    return x1 < x0 ? std::pair<float, float>{0, 0} : std::pair<float, float>{x1 - x0, y1 - y0};
  }
  static int bound(const Lines& lines, uint32_t name) {
    const std::string call = "glBindTexture(0xde1, " + std::to_string(name) + ")";
    int n = 0;
    for (const std::string& l : lines) n += l == call ? 1 : 0;
    return n;
  }
};

TEST_F(MainSceneBridge, RenderBeforeSizeChangeMakesTheViewAtZeroSize) {
  EXPECT_EQ(main_scene_view(), 0u);
  make_scene();
  guest_frame();
  ASSERT_NE(main_scene_view(), 0u);
  ASSERT_NE(main_scene_object(), 0u);
  EXPECT_EQ(view()->width, 0);
  EXPECT_EQ(view()->height, 1);  // ReSizeGLScene keeps the height above 0
  EXPECT_EQ(render_count(), 1u);
  EXPECT_EQ(scene()->vtable, top_vtable(TopVtable::kMainScene));
  EXPECT_NE(game_app(), nullptr);
  EXPECT_NE(game_app()->game, 0u);
  // The JNI globals of the platform provider.
  EXPECT_EQ(engine_jni_env(), jni_env());
  EXPECT_EQ(engine_activity_class(), guest_addr(jni_activity()));
  guest_frame();
  EXPECT_EQ(render_count(), 2u);
}

TEST_F(MainSceneBridge, FinalizeEndsSceneAndViewAndRestartsTheCount) {
  start(640, 384);
  finish();
  EXPECT_EQ(main_scene_object(), 0u);
  EXPECT_EQ(main_scene_view(), 0u);
  EXPECT_EQ(render_count(), 0u);
  EXPECT_EQ(app_address(), 0u);
  // Without view and scene the other entries do nothing.
  call(MainActivity_pause, {jni_env(), 0});
  call(MainActivity_resume, {jni_env(), 0});
  call(MainActivity_touchClear, {jni_env(), 0});
  guest_touch(0, 0, 1, 1);
  EXPECT_EQ(main_scene_view(), 0u);
}

TEST_F(MainSceneBridge, TheFitAndTheSideArt) {
  struct Case {
    const char* name;
    int width, height;
    float viewport[4];
    bool left_right, top_bottom;
  };
  const Case cases[] = {
      {"640 : 384", 1280, 768, {0, 0, 1280, 768}, false, false},
      {"wider", 1280, 720, {40, 0, 1200, 720}, true, false},
      {"taller", 720, 1280, {0, 424, 720, 432}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.width, c.height);
    const std::vector<uint32_t> names = side_art();
    gl_frame_clear_lists();
    const Lines frame = gl_calls([] { guest_frame(); });
    // The viewport the fit left (the main scene's draw ends on the whole
    // surface, so the drawing object's stored viewport is the fitted one).
    for (int k = 0; k < 4; ++k) EXPECT_EQ(drawing()->viewport[k], c.viewport[k]) << k;
    EXPECT_EQ(bound(frame, names[0]), c.left_right ? 1 : 0);
    EXPECT_EQ(bound(frame, names[1]), c.left_right ? 1 : 0);
    EXPECT_EQ(bound(frame, names[2]), c.top_bottom ? 1 : 0);
    EXPECT_EQ(bound(frame, names[3]), c.top_bottom ? 1 : 0);
    // In the bars at their own widths: 64 x 256 and 32 x 256 scaled to the
    // bars' 384 units (the picture's 0.9375 of the surface), 256 x 16 and
    // 256 x 32 to its 640 (0.3375). The 640 x 384 units span the surface's
    // pixels, of which the frame lists' clip space takes 320 x 192 a unit.
    const float sides[4][2] = {{90, 384}, {45, 384}, {640, 13.5f}, {640, 27}};
    const float px = static_cast<float>(c.width) / 640, py = static_cast<float>(c.height) / 384;
    for (int n = 0; n < 4; ++n) {
      const bool shown = n < 2 ? c.left_right : c.top_bottom;
      const std::pair<float, float> e = extent(names[n]);
      EXPECT_NEAR(e.first, shown ? sides[n][0] * px / 320 : 0, 1e-4) << "texture " << n + 7;
      EXPECT_NEAR(e.second, shown ? sides[n][1] * py / 192 : 0, 1e-4) << "texture " << n + 7;
    }
    finish();
  }
}

TEST_F(MainSceneBridge, SideArtWaitsForTexturesWithImages) {
  start(1280, 720);
  const Lines frame = gl_calls([] { guest_frame(); });  // textures 7-10 still empty
  EXPECT_EQ(render_count(), 2u);
  for (const std::string& l : frame) EXPECT_EQ(l.find("glBindTexture(0xde1, 0)"), std::string::npos) << l;
}

TEST_F(MainSceneBridge, TouchActionsReachThePanelCut) {
  struct Case {
    int action;
    bool down;  // the slot is down afterwards
  };
  // Actions above 2 (and negative ones, unsigned) become 3, a move.
  const Case cases[] = {{0, true}, {7, true}, {-1, true}, {2, false}, {7, false}, {-1, false}};
  guest_touch(0, 0, 5, 6);  // before the first render: no view, nothing
  start(640, 384);
  KelTouchPanel& panel = view()->touch_panel;
  EXPECT_FALSE(panel.is_down[0]);
  float x = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    x += 10;
    guest_touch(c.action, 0, x, 20);
    EXPECT_EQ(panel.is_down[0], c.down);
    if (c.action != 2) {
      EXPECT_EQ(panel.raw[0].x, x);
    }
  }
  guest_touch(0, 2, 1, 1);  // pointers above 1 are ignored
  EXPECT_FALSE(panel.is_down[0]);
  EXPECT_FALSE(panel.is_down[1]);
}

TEST_F(MainSceneBridge, UpdatesArePacedUnderTheFixedClock) {
  libc_fixed_clock_enable();
  start(640, 384);
  scene()->next_update_time = next_frame_ms();  // due in the next frame
  const int32_t before = updates();
  std::vector<int32_t> seen;
  for (int frame = 0; frame < 8; ++frame) {
    guest_frame();
    seen.push_back(updates() - before);
  }
  // An update every 1000 / 30 ms: every second frame of 60.
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 1, 2, 2, 3, 3, 4, 4})) << "render count " << render_count();
}

TEST_F(MainSceneBridge, AClockBehindRunsNoUpdateAndALateOneRunsOne) {
  libc_fixed_clock_enable();
  start(640, 384);
  struct Case {
    const char* name;
    double next;  // nextUpdateTime relative to the frame's clock
    int32_t updates;
  };
  const Case cases[] = {
      {"behind by the tolerance", 4.0, 0},
      {"behind by less", 3.0, 1},
      {"late by many intervals", -10000.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_now()->boot_step = 100;
    const double now = next_frame_ms();
    scene()->next_update_time = now + c.next;
    const uint32_t renders = render_count();
    const Lines frame = gl_calls([] { guest_frame(); });
    EXPECT_EQ(updates(), c.updates);
    EXPECT_EQ(render_count(), renders + 1);
    EXPECT_FALSE(frame.empty());  // Draw drew all the same
    if (c.next < 0) {
      EXPECT_EQ(scene()->next_update_time, now);  // never behind the present
    }
  }
}

TEST_F(MainSceneBridge, TheBackButtonUseInTheBattle) {
  start(640, 384);
  JniRecorder jni;
  struct Case {
    const char* name;
    uint8_t menu_open;
    int32_t menu_level;
    uint64_t use;
  };
  const Case cases[] = {
      {"no command menu", 0, 3, 0},
      {"the command menu", 1, 1, 0},
      {"a sub-menu", 1, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_now()->battle.menu_open = c.menu_open;
    game_now()->battle.menu_state = c.menu_level;
    scene()->next_update_time = 0;
    jni.clear();
    guest_frame();
    std::vector<JniRecorder::Call> calls;
    for (const JniRecorder::Call& k : jni.java_calls())
      if (k.method == "assignBackButton" && k.slot != 113) calls.push_back(k);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], c.use);
  }
}

// Outside the battle the open dialog, save scene or field menu uses it;
// the battle's command menu, left open, does not.
TEST_F(MainSceneBridge, TheBackButtonUseOutsideTheBattle) {
  start(640, 384);
  JniRecorder jni;
  struct Case {
    const char* name;
    int32_t scene;
    uint8_t dialog, save_scene, menu;
    uint64_t use;
  };
  const Case cases[] = {
      {"the title, nothing open", 1, 0, 0, 0, 0},
      {"the field, nothing open", 2, 0, 0, 0, 0},
      {"the dialog", 1, 1, 0, 0, 1},
      {"the save scene", 2, 0, 1, 0, 1},
      {"the field menu", 2, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameClass* g = game_now();
    g->scene = c.scene;
    g->dialog_open = c.dialog;
    g->save_scene_open = c.save_scene;
    g->menu.is_open = c.menu;
    g->battle.menu_open = 1;
    g->battle.menu_state = 3;
    scene()->next_update_time = 0;
    jni.clear();
    guest_frame();
    std::vector<JniRecorder::Call> calls;
    for (const JniRecorder::Call& k : jni.java_calls())
      if (k.method == "assignBackButton" && k.slot != 113) calls.push_back(k);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], c.use);
  }
  GameClass* g = game_now();
  g->dialog_open = g->save_scene_open = g->menu.is_open = 0;
  g->battle.menu_open = 0;
}

TEST_F(MainSceneBridge, TheBackKeyBecomesTheBackKeyWord) {
  start(640, 384);
  JniRecorder jni;
  jni.answer("getKeyEvent", [](GuestContext* c) { c->x[0] = 2; });
  scene()->next_update_time = 0;
  guest_frame();
  EXPECT_EQ(game_app()->key_trigger, kBackKey);
  jni.answer("getKeyEvent", [](GuestContext* c) { c->x[0] = 1; });
  scene()->next_update_time = 0;
  guest_frame();
  EXPECT_EQ(game_app()->key_trigger, 0u);
}

TEST_F(MainSceneBridge, AnIntThrownInAFrameIsRaisedOnTheJavaSide) {
  start(640, 384);
  JniRecorder jni;
  jni.answer("getKeyEvent", [](GuestContext*) { throw int{101}; });
  scene()->next_update_time = 0;
  const uint32_t renders = render_count();
  guest_frame();
  EXPECT_EQ(jni.count("FindClass java/lang/RuntimeException"), 1);
  EXPECT_EQ(jni.count("ThrowNew 101"), 1);
  EXPECT_EQ(render_count(), renders);  // the frame was cut short
  jni.answer("getKeyEvent", [](GuestContext* c) { c->x[0] = 0; });
  scene()->next_update_time = 0;
  guest_frame();
  EXPECT_EQ(render_count(), renders + 1);
}

}  // namespace

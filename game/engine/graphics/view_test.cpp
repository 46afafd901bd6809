/*
 * Drives the KelView entry points against a scene made of two host functions placed in a virtual
 * table inside the guest image. Run finds those functions through the table, and each one logs the
 * registers it received, so a test can check order, arguments and the state at the moment of the
 * call. The view is a host object passed by guest address, while the drawing object exists only
 * between Initialize and Finalize. GL effects are checked through the call trace and the GL
 * context.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/view.guest.h"
#include "game/engine/platform/platform_state.h"
#include "render/gl_context.h"
#include "support/engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// A scene whose virtual table lies in the image: slots 2 (Update) and 3
// (Draw) are host functions at guest addresses; each records its call.
constexpr uint64_t kSceneVtable = 0x480000;

// One entry per scene call, filled in while the call runs, so later changes to the drawing object
// do not alter it.
struct SceneCall {
  std::string slot;
  uint64_t scene, graphics;
  uint64_t graphics_view;  // the drawing object's view at the call
};

class ViewTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The log and Draw's answer are static and outlive a test, so each test has to start by
    // resetting them.
    calls_.clear();
    draw_answer_ = 1;
    // Slot k lies at table + 8 * k, because entries are 64-bit addresses: slot 2 is at 0x480010
    // and slot 3 at 0x480018.
    image().write<uint64_t>(kSceneVtable + 8 * kSceneUpdate, guest_thunk_for(scene_update, "test scene Update"));
    image().write<uint64_t>(kSceneVtable + 8 * kSceneDraw, guest_thunk_for(scene_draw, "test scene Draw"));
    // The first word of an object points to its virtual table; Run needs nothing else from the
    // scene.
    scene_[0] = image().addr(kSceneVtable);
    view_ = std::make_unique<KelView>();
    std::memset(static_cast<void*>(view_.get()), 0, sizeof *view_);
  }
  void TearDown() override {
    // Frees the drawing object of a test that left one behind, while the view passed to Finalize
    // still exists.
    if (graphics_state().graphics != 0) call(KelView_Finalize, {view()});
    EngineTest::TearDown();
  }

  static void record(GuestContext* c, const char* slot) {
    const uint64_t g = c->x[1];
    calls_.push_back({slot, c->x[0], g, guest_read<uint64_t>(g + offsetof(KelGraphics3D, view))});
  }
  static void scene_update(GuestContext* c, uint64_t) {
    record(c, "Update");
    c->x[0] = 0;  // the result is not used
  }
  static void scene_draw(GuestContext* c, uint64_t) {
    record(c, "Draw");
    c->x[0] = draw_answer_;
  }

  uint64_t view() const { return guest_addr(view_.get()); }
  uint64_t scene() const { return guest_addr(scene_); }
  // Valid only between Initialize and Finalize; the pointer is read afresh from the shared state
  // on each use.
  KelGraphics3D* graphics() const { return guest_ptr<KelGraphics3D>(graphics_state().graphics); }
  bool run(uint64_t scene) {
    call(KelView_Run, {view(), scene});
    return ctx()->x[0] == 1;
  }

  // Static because the scene functions are plain guest callbacks without a fixture pointer.
  static inline std::vector<SceneCall> calls_;
  static inline uint64_t draw_answer_ = 1;
  uint64_t scene_[2] = {};
  std::unique_ptr<KelView> view_;
};

TEST_F(ViewTest, InitializeRegistersTheViewAndMakesTheDrawingObject) {
  call(GetView);
  EXPECT_EQ(ctx()->x[0], 0u);
  call(KelView_Initialize, {view()});
  call(GetView);
  EXPECT_EQ(ctx()->x[0], view());
  // An assertion that stops the test, since the next lines read through this pointer.
  ASSERT_NE(graphics_state().graphics, 0u);
  EXPECT_EQ(graphics()->tex_env_mode, -1) << "constructed";
  EXPECT_EQ(graphics()->screen_ratio.x, 1);
  EXPECT_EQ(view_->touch_panel.output_scale.x, 1) << "the touch panel initialised";
  EXPECT_EQ(view_->touch_panel.input_scale.y, 1);
  EXPECT_TRUE(graphics_state().working_directory);
  EXPECT_EQ(std::string(platform_state().save_directory), saves_.string());
  EXPECT_EQ(std::string(platform_state().storage_directory), storage_.string());

  call(KelView_GetTouchPanel, {view()});
  EXPECT_EQ(ctx()->x[0], guest_addr(&view_->touch_panel));

  // Finalize frees it (the sanitizer build would see a leak or a double
  // free) and clears the pointer; a second Finalize does nothing.
  call(KelView_Finalize, {view()});
  EXPECT_EQ(graphics_state().graphics, 0u);
  call(KelView_Finalize, {view()});
  EXPECT_EQ(graphics_state().graphics, 0u);
}

// Needs no Initialize: setting the folders touches neither the view nor the drawing object.
TEST_F(ViewTest, SetWorkingDirectorySetsBothFolders) {
  call(SetWorkingDirectory, {text("ignored")});
  EXPECT_TRUE(graphics_state().working_directory);
  EXPECT_EQ(std::string(platform_state().save_directory), saves_.string());
  EXPECT_EQ(std::string(platform_state().storage_directory), storage_.string());
  call(KelView_UnusedTrue, {view()});
  EXPECT_EQ(ctx()->x[0], 1u);
}

TEST_F(ViewTest, RunUpdatesThenDrawsAndFlushesOnTrue) {
  call(KelView_Initialize, {view()});
  call(KelView_ReSizeGLScene, {view(), 800, 480});
  const uint64_t g = graphics_state().graphics;

  // Tracing starts after the set-up, so the viewport and matrix calls of ReSizeGLScene are not in
  // the list.
  trace_gl_calls();
  EXPECT_TRUE(run(scene()));
  EXPECT_EQ(traced_gl_calls(), Lines{"glFlush()"});
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].slot, "Update");
  EXPECT_EQ(calls_[1].slot, "Draw");
  for (const SceneCall& c : calls_) {
    EXPECT_EQ(c.scene, scene());
    EXPECT_EQ(c.graphics, g);
    EXPECT_EQ(c.graphics_view, view()) << "the view is the destination before the scene runs";
  }
  EXPECT_EQ(graphics()->default_view, view());
  EXPECT_EQ(view_->graphics, g);

  calls_.clear();
  // 0x100 & 0xff is 0, so Run skips the flush, yet it still returns true because the scene did
  // run.
  draw_answer_ = 0x100;  // false: only the low byte counts
  trace_gl_calls();
  EXPECT_TRUE(run(scene()));
  EXPECT_TRUE(traced_gl_calls().empty()) << "no glFlush";
  EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(ViewTest, RunWithoutASceneOrADrawingObjectDoesNothing) {
  // Traces from the start, so the empty list at the end also covers Initialize and Finalize.
  trace_gl_calls();
  EXPECT_FALSE(run(scene())) << "before Initialize";
  call(KelView_Initialize, {view()});
  EXPECT_FALSE(run(0));
  call(KelView_Finalize, {view()});
  EXPECT_FALSE(run(scene())) << "after Finalize";
  EXPECT_TRUE(traced_gl_calls().empty());
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ViewTest, ReSizeGLSceneResetsGlOnly) {
  call(KelView_Initialize, {view()});
  KelGraphics3D* g = graphics();
  // Values that a reset to identity would overwrite, to show that the drawing object's own
  // matrices are left alone.
  g->matrix_mode = kMatrixProjection;
  g->matrix[1].m[0] = 9;
  gl("glMatrixMode", {gl::PROJECTION});
  gl("glTranslatef", {}, {1, 2, 3});
  gl("glMatrixMode", {gl::MODELVIEW});
  gl("glTranslatef", {}, {4, 5, 6});

  trace_gl_calls();
  call(KelView_ReSizeGLScene, {view(), 800, 0});
  EXPECT_EQ(traced_gl_calls(), (Lines{"glViewport(0, 0, 800, 1)", "glMatrixMode(0x1701)", "glLoadIdentity()",
                                      "glMatrixMode(0x1700)", "glLoadIdentity()"}));
  EXPECT_EQ(view_->width, 800);
  EXPECT_EQ(view_->height, 1);
  // Element 12 is the x translation, which was 1 in the projection and 4 in the modelview before
  // the identity was loaded.
  EXPECT_EQ(gl_ctx_top(gl_context.projection)[12], 0);
  EXPECT_EQ(gl_ctx_top(gl_context.modelview)[12], 0);
  EXPECT_EQ(gl_context.viewport[3], 1);
  // The drawing object's copies and mode stay.
  EXPECT_EQ(g->matrix_mode, kMatrixProjection);
  EXPECT_EQ(g->matrix[1].m[0], 9);

  // Negative sizes travel as 32-bit patterns and are read back as signed.
  call(KelView_ReSizeGLScene, {view(), static_cast<uint32_t>(-5), static_cast<uint32_t>(-3)});
  EXPECT_EQ(view_->width, -5);
  EXPECT_EQ(view_->height, -3) << "only 0 is replaced";
}

}  // namespace

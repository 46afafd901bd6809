// KelView: the engine's window on the GL surface and the point where a frame
// enters the engine (Run hands the drawing object to the scene's Update and
// Draw); the process-wide view and drawing-object pointers.
//
// The Parts do not name KelView's member that returns true and that nothing
// calls; it is registered under a name that says what it does.
#include <cstddef>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/view.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "render/gl_enums.h"
#include "render/gles_entry.guest.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

GraphicsState g_state;

KelView* view_of(uint64_t view) { return guest_ptr<KelView>(view); }

void set_directories(GuestFrame& frame) {
  frame.call(SetSaveDirectory);
  frame.call(SetStorageDirectory);
  g_state.working_directory = true;
}

}  // namespace

GraphicsState& graphics_state() { return g_state; }
void graphics_state_reset_for_tests() { g_state = GraphicsState{}; }

// Registers the view and makes the drawing object (the ordinary C++
// allocation), then initialises the touch panel and the two folders.
GUEST_NAMED(KelView_Initialize, "KelView::Initialize()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  g_state.view = self;
  const uint64_t graphics = call_new(frame, ctx, sizeof(KelGraphics3D));
  call_args(frame, ctx, KelGraphics3D_ctor, {graphics});
  g_state.graphics = graphics;
  call_args(frame, ctx, KelTouchPanel_Initialize, {self + offsetof(KelView, touch_panel)});
  set_directories(frame);
}

// GL's own viewport and matrices; the drawing object's copies stay.
GUEST_NAMED(KelView_ReSizeGLScene, "KelView::ReSizeGLScene(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t w = guest_int(ctx, 1);
  int32_t h = guest_int(ctx, 2);
  if (h == 0) h = 1;
  view_of(self)->width = w;
  view_of(self)->height = h;
  call_args(frame, ctx, glViewport, {0, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
  call_args(frame, ctx, glMatrixMode, {gl::PROJECTION});
  frame.call(glLoadIdentity);
  call_args(frame, ctx, glMatrixMode, {gl::MODELVIEW});
  frame.call(glLoadIdentity);
}

// The scene's Update (slot 2) and Draw (slot 3) through its virtual table;
// GL is flushed when Draw answers true.
GUEST_NAMED(KelView_Run, "KelView::Run(KelSceneBase*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), scene = guest_pointer(ctx, 1);
  const uint64_t graphics = g_state.graphics;
  if (scene == 0 || graphics == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  call_args(frame, ctx, KelGraphics3D_SetDefaultDestination, {graphics, self});
  guest_set_pointer(ctx, 0, scene);
  guest_set_pointer(ctx, 1, graphics);
  frame.call_indirect(virtual_slot(scene, kSceneUpdate));
  guest_set_pointer(ctx, 0, scene);
  guest_set_pointer(ctx, 1, graphics);
  frame.call_indirect(virtual_slot(scene, kSceneDraw));
  if ((guest_uint(ctx, 0) & 0xff) != 0) call_args(frame, ctx, KelGraphics3D_Flush, {graphics});
  guest_return_bool(ctx, true);
}

// The drawing object's destruction does nothing beyond freeing it.
GUEST_NAMED(KelView_Finalize, "KelView::Finalize()") {
  GuestFrame frame(ctx, kPlace, 16);
  if (g_state.graphics == 0) return;
  call_delete(frame, ctx, g_state.graphics);
  g_state.graphics = 0;
}

GUEST_NAMED(KelView_GetTouchPanel, "KelView::GetTouchPanel()") {
  guest_return_pointer(ctx, guest_pointer(ctx, 0) + offsetof(KelView, touch_panel));
}

GUEST_NAMED(KelView_UnusedTrue, "KelView::UnusedTrue()") { guest_return_bool(ctx, true); }

GUEST_NAMED(GetView, "GetView()") { guest_return_pointer(ctx, g_state.view); }

// The path is not used.
GUEST_NAMED(SetWorkingDirectory, "SetWorkingDirectory(char*)") {
  GuestFrame frame(ctx, kPlace, 16);
  set_directories(frame);
}

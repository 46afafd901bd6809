// The game's JNI entry points on the activity class, and MainScene, the one
// scene the engine view drives: it paces the game's updates, fits the
// 640 x 384 picture into the surface, maps touches into game units, tells the
// Java side whether the game uses the back button and paints the side art
// into the bars the fit leaves.
//
// Safe forms: the side art is drawn only from a texture that holds an image
// (textures 7-10 are loaded by the boot scene; before that their size is 0).
// The battle's end flag has no place in the battle record yet: in the battle
// the back button is used while the command menu is open at a level above 1.
#include "game/core/top/main_scene.h"

#include <cstdio>
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/core/save/save_scene.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/dialog.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_step.guest.h"
#include "game/core/top/main_scene.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/view.guest.h"
#include "game/engine/platform/jni_calls.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/platform/utility.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.h"
#include "game/engine/text/font.h"
#include "game/math/math_helpers.guest.h"
#include "render/gl_enums.h"
#include "render/gles_entry.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

// Carries calls from the Java activity into the engine view and the main scene, and requests from
// the game back to Java. Render stores the JNI environment, makes the view and then the scene when
// their globals are 0, and runs the view with the scene; pause, resume, touch and finalize reach
// the two through the same globals and skip one that is 0. Update holds the game to a millisecond
// deadline kept in the scene, while Draw repeats the viewport fit, draws the game and then fills
// the bars.
MainScene* scene_of(uint64_t self) { return guest_ptr<MainScene>(self); }
KelGraphics3D* graphics_of(uint64_t g) { return guest_ptr<KelGraphics3D>(g); }

uint64_t view_global() { return guest_read<uint64_t>(top_role(TopRole::kView)); }
uint64_t scene_global() { return guest_read<uint64_t>(top_role(TopRole::kMainScene)); }
uint64_t panel_of(uint64_t view) { return view + offsetof(KelView, touch_panel); }
// The engine view's touch panel (GetTouchInfo).
uint64_t touch_info(GuestFrame& frame, GuestContext* ctx) { return call_args(frame, ctx, GetTouchInfo, {}); }
KelTouchPanel* touch_panel(GuestFrame& frame, GuestContext* ctx) {
  return guest_ptr<KelTouchPanel>(touch_info(frame, ctx));
}

// Width and height are two adjacent floats, the height 4 bytes on. They are read anew on each
// call, so the fit, the touch scale and the side art follow the stored size and not a fixed 640 x
// 384.
float logical_width() { return guest_read<float>(top_role(TopRole::kLogicalScreen)); }
float logical_height() { return guest_read<float>(top_role(TopRole::kLogicalScreen) + 4); }

// The environment into g_JniEnv, then the activity class FindClass gives for
// it into g_ActivityClass (a local reference, as the game keeps it).
void store_environment(GuestFrame& frame, GuestContext* ctx, uint64_t env) {
  guest_write<uint64_t>(platform_role(PlatformRole::kJniEnv), env);
  // A JNI local reference dies when the native method that made it returns, so render's repeat of
  // this lookup each frame puts a live reference into the global again.
  const uint64_t klass = jni_call(frame, ctx, kJniFindClass, {top_role(TopRole::kActivityClassName)});
  guest_write<uint64_t>(platform_role(PlatformRole::kActivityClass), klass);
}

// A virtual slot of the scene with the scene in x0.
void scene_virtual(GuestFrame& frame, GuestContext* ctx, uint64_t scene, int slot) {
  guest_set_pointer(ctx, 0, scene);
  frame.call_indirect(virtual_slot(scene, slot));
}

// The game object of g_App, 0 without App or game object.
uint64_t app_game() {
  const uint64_t app = app_address();
  return app != 0 ? guest_ptr<App>(app)->game : 0;
}

// The game object's graphics = g; the App's font becomes g's font (the
// engine's font draws through the drawing object it is given).
void attach_graphics(uint64_t g) {
  // Needs both the App and its game object, which are used here without a test; Update and Draw
  // check app_game() first. With an App font of 0 the drawing object keeps the font it has.
  App* app = app_object();
  guest_ptr<GameClass>(app->game)->graphics = g;
  if (app->font != 0) graphics_of(g)->font = app->font;
}

// The 64-bit millisecond count as a double, exact up to 2^53, so the pacing can mix it with the
// double interval and tolerance.
double now_ms(GuestFrame& frame, GuestContext* ctx) {
  frame.call(GetCurrentTimeMillis);
  return static_cast<double>(guest_int64(ctx, 0));
}

double absd(GuestFrame& frame, GuestContext* ctx, double v) {
  guest_set_double(ctx, 0, v);
  frame.call(MATH_ABSD);
  return guest_double(ctx, 0);
}

// The activity's static void method (name, signature) with one int argument.
void call_static_void_int(GuestFrame& frame, GuestContext* ctx, uint64_t name, uint64_t signature, uint32_t arg) {
  const uint64_t method = jni_static_method(frame, ctx, name, signature);
  jni_call(frame, ctx, kJniCallStaticVoidMethod, {engine_activity_class(), method, arg});
}

// Whether the game uses the back button now.
bool back_button_in_use(GuestFrame& frame, GuestContext* ctx, uint64_t game) {
  const GameClass* g = guest_ptr<GameClass>(game);
  // In the battle the answer comes from the battle record alone, so a dialog or save scene is not
  // asked about there. With the menu open, a menu_state of 1 gives false and 2 gives true.
  if (g->scene == kSceneBattle) return g->battle.menu_open != 0 && g->battle.menu_state > 1;
  // The AArch64 calling convention defines only the low byte of a bool result; without the mask,
  // leftover upper bits could read as true.
  if ((call_args(frame, ctx, GameClass_IsDialogExec, {game}) & 0xff) != 0) return true;
  if ((call_args(frame, ctx, GameClass_IsSaveSceneExec, {game}) & 0xff) != 0) return true;
  return guest_ptr<GameClass>(game)->menu.is_open != 0;
}

// Texture n of the game object when it holds an image, else 0.
uint64_t side_texture(GuestFrame& frame, GuestContext* ctx, uint32_t n) {
  const uint64_t t = call_args(frame, ctx, GetTexture, {n});
  if (t == 0) return 0;
  const KelTexture* tex = guest_ptr<KelTexture>(t);
  // Both sizes must be positive because draw_side_art divides by the height for the left and right
  // bars and by the width for the top and bottom ones.
  return tex->image_width > 0 && tex->image_height > 0 ? t : 0;
}

void draw_whole(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t t, float x, float y, float w, float h) {
  // The source rectangle is the full image in its own pixels, the destination is in logical units,
  // so the picture is stretched to w x h whatever its size.
  const KelTexture* tex = guest_ptr<KelTexture>(t);
  call_args_float(
      frame, ctx, KelGraphics3D_DrawImage, {g, t, 0, 255},
      {x, y, w, h, 0.0f, 0.0f, static_cast<float>(tex->image_width), static_cast<float>(tex->image_height)});
}

// The side art in the bars the fit leaves (sx, sy: viewport over surface).
void draw_side_art(GuestFrame& frame, GuestContext* ctx, uint64_t g, float sx, float sy) {
  const float lw = logical_width(), lh = logical_height();
  if (sx < 1.0f) {
    // Half of the uncovered share, in logical units that span the whole surface at this point. On
    // 1280 x 720 the picture is 1200 wide, so sx is 0.9375 and half is 0.0625 * 640 * 0.5 = 20
    // units, or 40 pixels.
    const float half = (1.0f - sx) * lw * 0.5f;
    if (const uint64_t t = side_texture(frame, ctx, 7)) {
      const KelTexture* tex = guest_ptr<KelTexture>(t);
      // The art takes the full height, and sx makes up for the horizontal unit being larger than
      // the vertical one (2 pixels against 1.875 on 1280 x 720), so the image keeps its shape: 64
      // x 256 gives 0.9375 * 64 * 384 / 256 = 90 units, which is 180 x 720 pixels.
      const float dw = sx * static_cast<float>(tex->image_width) * lh / static_cast<float>(tex->image_height);
      // The right edge of the art meets the picture. Art wider than the bar starts at a negative
      // x, here 20 - 90 = -70, and the surplus falls outside the surface.
      draw_whole(frame, ctx, g, t, half - dw, 0.0f, dw, lh);
    }
    if (const uint64_t t = side_texture(frame, ctx, 8)) {
      const KelTexture* tex = guest_ptr<KelTexture>(t);
      const float dw = sx * static_cast<float>(tex->image_width) * lh / static_cast<float>(tex->image_height);
      // The left edge of the art meets the picture, here at 640 - 20 = 620, cut to a whole unit;
      // the surplus runs off the right side.
      draw_whole(frame, ctx, g, t, static_cast<float>(arm::f2i(lw - half)), 0.0f, dw, lh);
    }
  }
  // The same for bars above and below. A 1280 x 1024 surface gets a 1280 x 768 picture, so sy is
  // 0.75 and half is 0.25 * 384 * 0.5 = 48 units, or 128 pixels.
  if (sy < 1.0f) {
    const float half = (1.0f - sy) * lh * 0.5f;
    if (const uint64_t t = side_texture(frame, ctx, 9)) {
      const KelTexture* tex = guest_ptr<KelTexture>(t);
      const float dh = sy * static_cast<float>(tex->image_height) * lw / static_cast<float>(tex->image_width);
      // The added 1 moves the lower edge to half + 1, so the top art overlaps the picture by one
      // unit: it ends at 49 where half is 48.
      draw_whole(frame, ctx, g, t, 0.0f, half - dh + 1.0f, lw, dh);
    }
    if (const uint64_t t = side_texture(frame, ctx, 10)) {
      const KelTexture* tex = guest_ptr<KelTexture>(t);
      const float dh = sy * static_cast<float>(tex->image_height) * lw / static_cast<float>(tex->image_width);
      draw_whole(frame, ctx, g, t, 0.0f, static_cast<float>(arm::f2i(lh - half)), lw, dh);
    }
  }
}

constexpr uint64_t kMessageBuffer = 256;
constexpr uint32_t kGlLight0 = 0x4000;

// The caught int raised on the Java side: formatted into a zero-filled
// message buffer, the exception class looked up, ThrowNew.
void raise_on_java_side(GuestFrame& frame, GuestContext* ctx, int32_t value) {
  // The buffer is the caller's frame space, so a caller must reserve kMessageBuffer bytes for it,
  // as render does with 16 + kMessageBuffer.
  const uint64_t message = frame.local(0);
  std::memset(guest_ptr<char>(message), 0, kMessageBuffer);
  std::snprintf(guest_ptr<char>(message), kMessageBuffer, guest_ptr<const char>(top_role(TopRole::kExceptionFormat)),
                value);
  const uint64_t klass = jni_call(frame, ctx, kJniFindClass, {top_role(TopRole::kExceptionClass)});
  // ThrowNew only leaves the exception pending; Java sees it once the native method returns, so
  // this is the last JNI call on that path.
  jni_call(frame, ctx, kJniThrowNew, {klass, message});
}

}  // namespace

uint64_t main_scene_view() { return view_global(); }
uint64_t main_scene_object() { return scene_global(); }

// ---- The entry points ---------------------------------------------------------

GUEST_NAMED(MainActivity_init, "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_init") {
  GuestFrame frame(ctx, kPlace, 16);
  store_environment(frame, ctx, guest_pointer(ctx, 0));
}

GUEST_NAMED(MainActivity_finalize, "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_finalize") {
  GuestFrame frame(ctx, kPlace, 16);
  store_environment(frame, ctx, guest_pointer(ctx, 0));
  // The scene goes before the view, so its Finalize slot releases the App while the view still
  // exists. Each global is zeroed after its delete: a second finalize then finds nothing to do,
  // and a later render builds both anew.
  if (const uint64_t scene = scene_global()) {
    scene_virtual(frame, ctx, scene, kMainSceneFinalize);
    call_delete(frame, ctx, scene);
    guest_write<uint64_t>(top_role(TopRole::kMainScene), 0);
  }
  if (const uint64_t view = view_global()) {
    call_args(frame, ctx, KelView_Finalize, {view});
    call_delete(frame, ctx, view);
    guest_write<uint64_t>(top_role(TopRole::kView), 0);
  }
  guest_write<uint32_t>(top_role(TopRole::kRenderCount), 0);
}

GUEST_NAMED(MainActivity_sizeChange, "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_sizeChange") {
  // x0 and x1 hold the JNI environment and the class, so the Java arguments start at x2. The size
  // is only stored here; the next render passes it to the view.
  guest_write<uint32_t>(top_role(TopRole::kSurfaceWidth), guest_uint(ctx, 2));
  guest_write<uint32_t>(top_role(TopRole::kSurfaceHeight), guest_uint(ctx, 3));
}

GUEST_NAMED(MainActivity_pause, "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_pause") {
  GuestFrame frame(ctx, kPlace, 16);
  if (const uint64_t scene = scene_global()) scene_virtual(frame, ctx, scene, kMainSceneSuspend);
}

GUEST_NAMED(MainActivity_suspendRelease, "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_suspendRelease") {
  GuestFrame frame(ctx, kPlace, 16);
  if (const uint64_t scene = scene_global()) scene_virtual(frame, ctx, scene, kMainSceneSuspendRelease);
}

GUEST_NAMED(MainActivity_resume, "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_resume") {
  GuestFrame frame(ctx, kPlace, 16);
  if (const uint64_t view = view_global()) call_args(frame, ctx, KelTouchPanel_Clear, {panel_of(view)});
  if (const uint64_t scene = scene_global()) scene_virtual(frame, ctx, scene, kMainSceneResume);
}

// x in s0, y in s1; the action is cut to 3 as an unsigned minimum.
GUEST_NAMED(MainActivity_touch, "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_touch") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint32_t action = guest_uint(ctx, 2), pointer = guest_uint(ctx, 3);
  const float x = guest_float(ctx, 0), y = guest_float(ctx, 1);
  const uint64_t view = view_global();
  if (view == 0) return;
  // The comparison is unsigned, so 0, 1 and 2 pass unchanged, 7 becomes 3, and so does -1, which
  // arrives as 0xFFFFFFFF.
  call_args_float(frame, ctx, KelTouchPanel_SetData, {panel_of(view), action < 3 ? action : 3, pointer}, {x, y});
}

GUEST_NAMED(MainActivity_touchClear, "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_touchClear") {
  GuestFrame frame(ctx, kPlace, 16);
  if (const uint64_t view = view_global()) call_args(frame, ctx, KelTouchPanel_Clear, {panel_of(view)});
}

// One frame, inside a handler for an int the game throws.
GUEST_FUNCTION(MainActivity_render, 0x41b50c, "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_render") {
  HOOK_OBSERVE(ctx, interp_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 16 + kMessageBuffer);
  const uint64_t env = guest_pointer(ctx, 0);
  try {
    store_environment(frame, ctx, env);
    const uint32_t width = guest_read<uint32_t>(top_role(TopRole::kSurfaceWidth));
    const uint32_t height = guest_read<uint32_t>(top_role(TopRole::kSurfaceHeight));
    if (view_global() == 0) {
      const uint64_t view = call_new(frame, ctx, sizeof(KelView));
      std::memset(guest_ptr<KelView>(view), 0, sizeof(KelView));
      // The global is set before Initialize, so guest code reached from there already finds the
      // view. The scene below is handled in the same order.
      guest_write<uint64_t>(top_role(TopRole::kView), view);
      call_args(frame, ctx, KelView_Initialize, {view});
      call_args(frame, ctx, KelView_ReSizeGLScene, {view, width, height});
    }
    if (scene_global() == 0) {
      const uint64_t scene = call_new(frame, ctx, sizeof(MainScene));
      // The new memory is raw and no constructor runs, so both fields are set by hand; the vtable
      // has to be in place before the view or an entry point calls a slot.
      scene_of(scene)->vtable = top_vtable(TopVtable::kMainScene);
      scene_of(scene)->next_update_time = 0.0;
      guest_write<uint64_t>(top_role(TopRole::kMainScene), scene);
      call_args(frame, ctx, MainScene_Initialize, {scene});
    }
    if (const uint64_t view = view_global()) {
      call_args(frame, ctx, KelView_ReSizeGLScene, {view, width, height});
      // Maps the whole surface onto the logical screen, for example 640 / 1280 = 0.5 across.
      // MainScene_SetViewPort later replaces this with the scale of the fitted picture.
      touch_panel(frame, ctx)->output_scale = {logical_width() / static_cast<float>(width),
                                               logical_height() / static_cast<float>(height)};
      call_args(frame, ctx, KelView_Run, {view, scene_global()});
      const uint64_t count = top_role(TopRole::kRenderCount);
      // Counted only after the view has run, so a frame cut short by a thrown int does not add to
      // it.
      guest_write<uint32_t>(count, guest_read<uint32_t>(count) + 1);
    }
  } catch (int value) {
    raise_on_java_side(frame, ctx, value);
  }
}

// ---- MainScene -------------------------------------------------------------------

GUEST_NAMED(MainScene_Initialize, "MainScene::Initialize()") {
  // x19 is callee-saved in the AArch64 convention: it keeps the scene across guest calls that
  // overwrite x0, and the frame saves it because the caller's value must survive. Update, Draw and
  // the string bridge do the same with more registers.
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Comes before the App is allocated, and Finalize makes the matching end call only after
  // deleting it, so the App's whole life lies between the two.
  frame.call(startMemoryCtrlUse);
  const uint64_t app = call_new(frame, ctx, sizeof(App));
  // Zeroed so that game and font read as 0 until they are set, which is what app_game() and
  // attach_graphics() test for.
  std::memset(guest_ptr<App>(app), 0, sizeof(App));
  guest_write<uint64_t>(guest_image_addr(kGameClassPointer), app);
  call_args(frame, ctx, App_initApp, {app});
  call_args(frame, ctx, KelGraphics3D_SetGLExtMethod, {graphics_state().graphics});
  const double now = now_ms(frame, ctx);
  // The clock is read after the set-up, so the first Update is due at once and the time spent
  // loading does not count as lateness.
  scene_of(ctx->x[19])->next_update_time = now;
}

GUEST_NAMED(MainScene_Finalize, "MainScene::Finalize()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t app = app_address();
  // Expects the App that Initialize made. Its global stays set during the release, so code called
  // from there can still reach it, and is zeroed after the delete.
  call_args(frame, ctx, App_releaseApp, {app});
  call_delete(frame, ctx, app);
  guest_write<uint64_t>(guest_image_addr(kGameClassPointer), 0);
  frame.call(endMemoryCtrlUse);
}

GUEST_NAMED(MainScene_Suspend, "MainScene::Suspend()") {
  GuestFrame frame(ctx, kPlace, 16);
  if (const uint64_t game = app_game()) call_args(frame, ctx, GameClass_Suspend, {game});
}

GUEST_NAMED(MainScene_SuspendRelease, "MainScene::SuspendRelease()") {
  GuestFrame frame(ctx, kPlace, 16);
  if (const uint64_t game = app_game()) call_args(frame, ctx, GameClass_SuspendRelease, {game});
}

GUEST_NAMED(MainScene_Resume, "MainScene::Resume()") {
  GuestFrame frame(ctx, kPlace, 16);
  if (const uint64_t game = app_game()) call_args(frame, ctx, GameClass_Resume, {game});
}

// The 640 x 384 picture fitted into the destination and centred; the touch
// panel maps into it.
GUEST_NAMED(MainScene_SetViewPort, "MainScene::SetViewPort(KelGraphics3D&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t g = ctx->x[19] = guest_pointer(ctx, 1);
  const float w =
      static_cast<float>(static_cast<int32_t>(call_args(frame, ctx, KelGraphics3D_GetDestinationWidth, {g})));
  const float h =
      static_cast<float>(static_cast<int32_t>(call_args(frame, ctx, KelGraphics3D_GetDestinationHeight, {g})));
  const float lw = logical_width(), lh = logical_height();
  // The smaller scale fits both ways: 1280 x 720 gives min(2, 1.875) = 1.875, so the picture is
  // 1200 x 720 at x 40, y 0.
  call_args_float(frame, ctx, MATH_MINF, {}, {w / lw, h / lh});
  const float s = guest_float(ctx, 0);
  const float vw = lw * s, vh = lh * s;
  const float x = (w - vw) * 0.5f, y = (h - vh) * 0.5f;
  call_args(frame, ctx, KelGraphics3D_SetViewPort,
            {g, static_cast<uint32_t>(arm::f2i(x)), static_cast<uint32_t>(arm::f2i(y)),
             static_cast<uint32_t>(arm::f2i(vw)), static_cast<uint32_t>(arm::f2i(vh))});
  // The ratios use the viewport as stored, after the cut to whole pixels, and not vw and vh, so
  // they match the rectangle really drawn into. A width of 1200 gives 640 / 1200 = 0.533.
  const float* viewport = graphics_of(g)->viewport;
  const float rx = lw / viewport[2], ry = lh / viewport[3];
  call_args_float(frame, ctx, KelGraphics3D_SetScreenRatio, {g}, {rx, ry});
  KelTouchPanel* panel = touch_panel(frame, ctx);
  // The viewport's corner in surface pixels. With offset 40 and scale 0.533, surface x 640 is the
  // picture's middle: (640 - 40) * 0.533 = 320.
  panel->offset = {graphics_of(g)->viewport[0], graphics_of(g)->viewport[1]};
  panel->output_scale = {rx, ry};
  call_args(frame, ctx, App_setScreenRatio, {app_address(), g});
}

// A paced update: the keys, the fit, the touch panel and App::run, then the
// back-button use for the Java side.
GUEST_NAMED(MainScene_Update, "MainScene::Update(KelGraphics3D&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  if (app_game() == 0) return;
  attach_graphics(ctx->x[20]);
  const double now = now_ms(frame, ctx);
  const double next = scene_of(ctx->x[19])->next_update_time;
  // A call slightly ahead of the deadline still counts as due. With a tolerance of 2, say, and a
  // deadline of 1000, an update runs at 999 but not at 998, because a gap equal to the tolerance
  // already returns.
  if (now < next && absd(frame, ctx, now - next) >= guest_read<double>(top_role(TopRole::kEarlyTolerance))) return;
  const double after = scene_of(ctx->x[19])->next_update_time + guest_read<double>(top_role(TopRole::kUpdateInterval));
  // Adding the interval to the old deadline, not to now, keeps small delays from piling up; after
  // a long stall now wins, so missed updates are dropped. With an interval of 30 and a deadline of
  // 1000, now 1010 gives 1030 and now 1200 gives 1200.
  scene_of(ctx->x[19])->next_update_time = after > now ? after : now;
  const uint32_t keys = static_cast<uint32_t>(jni_call_static(
      frame, ctx, top_role(TopRole::kKeyEventMethod), top_role(TopRole::kIntGetterSignature), kJniCallStaticIntMethod));
  // The fit comes before the touch panel's update, so the panel already has the picture's offset
  // and scale when it runs.
  call_args(frame, ctx, MainScene_SetViewPort, {ctx->x[19], ctx->x[20]});
  call_args(frame, ctx, KelTouchPanel_Update, {touch_info(frame, ctx)});
  App* app = app_object();
  app->key_state = 0;
  // Only bit 1 of Java's key word counts: 2 and 3 give kBackKey, 1 gives 0. The word is rewritten
  // at each paced update, so a press does not carry over.
  app->key_trigger = (keys & 2) != 0 ? kBackKey : 0;
  call_args(frame, ctx, App_run, {app_address(), ctx->x[20]});
  KelTouchPanel* panel = touch_panel(frame, ctx);
  // Back to a neutral mapping once App_run is done; the SetViewPort call in Draw puts the fitted
  // one in again.
  panel->offset = {0.0f, 0.0f};
  panel->output_scale = {1.0f, 1.0f};
  // Read again because App_run has run since the first test; with no game object the button is
  // reported as unused. The report goes out at every paced update, not only on a change.
  const uint64_t game = app_game();
  const bool in_use = game != 0 && back_button_in_use(frame, ctx, game);
  call_static_void_int(frame, ctx, top_role(TopRole::kBackButtonMethod), top_role(TopRole::kBooleanSetterSignature),
                       in_use ? 1 : 0);
}

// Every frame: the draw state, the fitted picture, then the side art over
// the whole surface.
GUEST_FUNCTION(MainScene_Draw, 0x3f69bc, "MainScene::Draw(KelGraphics3D&)") {
  HOOK_OBSERVE(ctx, interp_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  if (app_game() == 0) {
    // Without a game object nothing is drawn, flushed or swapped.
    guest_return_bool(ctx, false);
    return;
  }
  attach_graphics(g);
  // -1 cannot equal the mode 1 asked for next, so a stored mode from the last frame cannot make
  // that request look like no change.
  graphics_of(g)->blend_mode = -1;
  call_args(frame, ctx, KelGraphics3D_SetBlendMode, {g, 1});
  call_args(frame, ctx, KelGraphics3D_SetAlphaTest, {g, 0});
  call_args(frame, ctx, glDisable, {kGlLight0});
  call_args(frame, ctx, glDisable, {gl::CULL_FACE});
  call_args(frame, ctx, glEnable, {gl::DEPTH_TEST});
  // LEQUAL lets equal depths pass, so flat pictures at one depth cover each other in drawing
  // order; GL's default LESS would keep the first one.
  call_args(frame, ctx, glDepthFunc, {gl::LEQUAL});
  call_args(frame, ctx, glDepthMask, {1});
  // Needed although Update fits too: Update does so only when an update is due, and the previous
  // Draw ended on the full-surface viewport.
  call_args(frame, ctx, MainScene_SetViewPort, {ctx->x[19], g});
  call_args_float(frame, ctx, KelGraphics3D_Set2DModeMatrix, {g}, {logical_width(), logical_height()});
  // Held in a local because the guest calls below overwrite x0; it becomes the method's result at
  // the end.
  const bool drawn = (call_args(frame, ctx, App_draw, {app_address(), g, 1}) & 0xff) != 0;
  call_args(frame, ctx, KelGraphics3D_SetFixViewPort, {g});
  const float surface_w =
      static_cast<float>(static_cast<int32_t>(call_args(frame, ctx, KelGraphics3D_GetDestinationWidth, {g})));
  const float surface_h =
      static_cast<float>(static_cast<int32_t>(call_args(frame, ctx, KelGraphics3D_GetDestinationHeight, {g})));
  // Relies on the viewport field still holding the fitted rectangle after SetFixViewPort: 1200 /
  // 1280 gives sx 0.9375 and 720 / 720 gives sy 1, so only the left and right bars are painted.
  const float sx = graphics_of(g)->viewport[2] / surface_w, sy = graphics_of(g)->viewport[3] / surface_h;
  draw_side_art(frame, ctx, g, sx, sy);
  call_args(frame, ctx, KelGraphics3D_Flush, {g});
  call_args(frame, ctx, KelGraphics3D_SwapBuffer, {g});
  guest_return_bool(ctx, drawn);
}

// ---- The two bridges to the activity ---------------------------------------------

GUEST_NAMED(CallActivityStringMethod, "CallActivityStringMethod(int, char const*, bool)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  // The three arguments move to callee-saved registers first, because the method lookup reuses x0
  // to x2.
  ctx->x[19] = guest_uint(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2) & 0xff;
  const uint64_t method =
      jni_static_method(frame, ctx, top_role(TopRole::kStringBridgeMethod), top_role(TopRole::kStringBridgeSignature));
  // x20 changes from a C string to a Java string here. NewStringUTF expects zero-terminated
  // modified UTF-8, and the local reference it gives lasts until control returns to Java.
  ctx->x[20] = jni_call(frame, ctx, kJniNewStringUTF, {ctx->x[20]});
  jni_call(frame, ctx, kJniCallStaticVoidMethod, {engine_activity_class(), method, ctx->x[19], ctx->x[20], ctx->x[21]});
}

GUEST_NAMED(CallActivityIntMethod, "CallActivityIntMethod(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  // The int is read from x0 while the argument list is built, before the JNI calls inside can
  // overwrite the register.
  call_static_void_int(frame, ctx, top_role(TopRole::kIntBridgeMethod), top_role(TopRole::kIntBridgeSignature),
                       guest_uint(ctx, 0));
}

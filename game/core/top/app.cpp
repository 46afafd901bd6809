// App, the shell around the game object: its construction and release, the
// screen ratios and the font, and the per-frame memory list around every
// game update and draw.
#include "game/core/top/app.h"

#include "game/core/top/app.guest.h"
#include "game/core/top/frame_draw.guest.h"
#include "game/core/top/game_object.guest.h"
#include "game/core/top/game_step.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "game/math/math_helpers.guest.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

// Each entry point takes its arguments from the guest context, calls on into guest functions and
// leaves its result in the context. Because those calls reuse the same argument and result slots,
// arguments are copied to locals before the first call that would overwrite them. Long-lived
// objects, the game and the font, are allocated under memory list type 1, while an update or a
// draw runs under type 0, which end_frame empties. initApp has to come first, since it clears the
// fields that the font and game checks rely on.
App* app_of(uint64_t self) { return guest_ptr<App>(self); }
KelGraphics3D* graphics_of(uint64_t g) { return guest_ptr<KelGraphics3D>(g); }

float logical_width() { return guest_read<float>(top_role(TopRole::kLogicalScreen)); }
// The logical height follows the width as the second float of the same pair.
float logical_height() { return guest_read<float>(top_role(TopRole::kLogicalScreen) + 4); }

float call_float2(GuestFrame& frame, GuestContext* ctx, GuestFn fn, float a, float b) {
  // The empty braces are the integer arguments: the function takes two floats only, and its result
  // is read back from float slot 0.
  call_args_float(frame, ctx, fn, {}, {a, b});
  return guest_float(ctx, 0);
}

// screenRatioAdjust and scaledUp from the ratios and the scale (a NaN ratio
// counts as not above 1).
void finish_ratios(App* a) {
  // The adjustment is what remains between the common scale and each axis. For a 1280 x 720
  // viewport over 640 x 384 the ratios are 2 and 1.875; with the smaller one as the scale the
  // adjustments are 0.9375 and 1.
  a->screen_ratio_adjust[0] = a->screen_scale / a->screen_ratio[0];
  a->screen_ratio_adjust[1] = a->screen_scale / a->screen_ratio[1];
  a->scaled_up = a->screen_ratio[0] > 1.0f || a->screen_ratio[1] > 1.0f;
}

// KelFont::Release, the destructor and operator delete of the App's font.
void delete_font(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const uint64_t font = app_of(self)->font;
  // The font releases its own resources before it is destroyed and its memory returned. App's font
  // field still holds the old address afterwards, so each caller has to clear it.
  call_args(frame, ctx, KelFont_Release, {font});
  call_args(frame, ctx, KelFont_dtor, {font});
  call_args(frame, ctx, operator_delete, {font});
}

// The per-frame memory list emptied and the type stack back at type 0.
void end_frame(GuestFrame& frame, GuestContext* ctx) {
  // Whatever the update or draw allocated in list 0 ends here, so nothing kept for a later frame
  // may come from that list.
  call_args(frame, ctx, releaseMemoryList, {0});
  call_args(frame, ctx, setMemoryListType, {0});
  frame.call(resetMemoryTypeStackCount);
}

}  // namespace

GUEST_NAMED(App_initApp, "App::initApp()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  // The memory figure is taken before the lists are initialised and the game object is allocated.
  // The call replaces slot 0, which is why self was saved first.
  frame.call(getUseMemorySize);
  app_of(self)->use_memory_size = guest_pointer(ctx, 0);
  // A zero font tells initFont that there is nothing to delete, and the zero size makes the first
  // checkFont with a real destination size build one.
  app_of(self)->font = 0;
  app_of(self)->font_width = 0;
  app_of(self)->font_height = 0;
  frame.call(getFreeMemorySize);
  app_of(self)->free_memory_size = guest_pointer(ctx, 0);
  frame.call(initMemoryList);
  // Type 1 keeps the game object out of the list that is emptied after every frame.
  call_args(frame, ctx, setMemoryListType, {1});
  const uint64_t game = call_args(frame, ctx, MALLOC_, {sizeof(GameClass)});
  app_of(self)->game = game;
  // If the allocation fails, game stays null, and run and draw then answer false.
  if (game != 0) {
    // The back pointer is set before GameClass_init, so the game can already reach its App while
    // it initialises.
    guest_ptr<GameClass>(game)->app = self;
    call_args(frame, ctx, GameClass_init, {game});
    app_of(self)->key_state_extra = 0;
    app_of(self)->key_trigger_extra = 0;
  }
  // Undoes the switch to type 1 on both paths, whether or not the game object was made.
  frame.call(resetMemoryListType);
}

GUEST_NAMED(App_releaseApp, "App::releaseApp()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  if (app_of(self)->game != 0) {
    // The game releases what it holds while the memory lists still exist; the lists themselves go
    // afterwards. Clearing the pointer makes a repeated release skip this block.
    call_args(frame, ctx, GameClass_release, {app_of(self)->game});
    call_args(frame, ctx, FREE_, {app_of(self)->game});
    app_of(self)->game = 0;
  }
  frame.call(releaseMemoryListALL);
  if (app_of(self)->font != 0) {
    delete_font(frame, ctx, self);
    app_of(self)->font = 0;
  }
}

GUEST_NAMED(App_setScreenRatio, "App::setScreenRatio(KelGraphics3D&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t g = guest_pointer(ctx, 1);
  App* a = app_of(self);
  a->screen_ratio[0] = graphics_of(g)->viewport[2] / logical_width();
  a->screen_ratio[1] = graphics_of(g)->viewport[3] / logical_height();
  // The smaller ratio lets the whole logical screen fit inside the viewport.
  const float scale = call_float2(frame, ctx, MATH_MINF, a->screen_ratio[0], a->screen_ratio[1]);
  a = app_of(self);
  a->screen_scale = scale;
  finish_ratios(a);
}

GUEST_NAMED(App_setScreenRatioFromScreen, "App::setScreenRatioFromScreen()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  frame.call(GetScreenWidth);
  // The width is converted and saved here because GetScreenHeight returns in the same slot.
  const float width = static_cast<float>(guest_int(ctx, 0));
  frame.call(GetScreenHeight);
  const float height = static_cast<float>(guest_int(ctx, 0));
  app_of(self)->screen_ratio[0] = width / logical_width();
  app_of(self)->screen_ratio[1] = height / logical_height();
  // Takes the larger ratio, unlike the viewport version. A 1280 x 720 screen gives 2 and 1.875, so
  // the scale is 2 and the adjustments are 1 and about 1.067.
  const float scale = call_float2(frame, ctx, MATH_MAXF, app_of(self)->screen_ratio[0], app_of(self)->screen_ratio[1]);
  app_of(self)->screen_scale = scale;
  finish_ratios(app_of(self));
}

GUEST_NAMED(App_initFont, "App::initFont(KelGraphics3D&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t g = guest_pointer(ctx, 1);
  // Also serves as a rebuild: an existing font is torn down first, so calling this again after a
  // size change does not leave the old one behind.
  if (app_of(self)->font != 0) {
    delete_font(frame, ctx, self);
    app_of(self)->font = 0;
  }
  call_args(frame, ctx, setMemoryListType, {1});
  const uint64_t font = call_args(frame, ctx, operator_new, {sizeof(KelFont)});
  call_args(frame, ctx, KelFont_ctor, {font});
  app_of(self)->font = font;
  call_args(frame, ctx, KelFont_Init, {font});
  // The scale is worked out from the viewport directly, so it does not depend on setScreenRatio
  // having run. It is stored before KelFont_Create.
  const float scale = call_float2(frame, ctx, MATH_MINF, graphics_of(g)->viewport[2] / logical_width(),
                                  graphics_of(g)->viewport[3] / logical_height());
  guest_ptr<KelFont>(font)->display_scale = scale;
  call_args(frame, ctx, KelFont_Create, {font, 24});
  guest_ptr<KelFont>(font)->shadow = 1;
  call_args(frame, ctx, KelFont_SetSize, {font, 16, 0});
  const int32_t width = static_cast<int32_t>(call_args(frame, ctx, KelGraphics3D_GetDestinationWidth, {g}));
  const int32_t height = static_cast<int32_t>(call_args(frame, ctx, KelGraphics3D_GetDestinationHeight, {g}));
  // Remembers the destination size this font was built for; checkFont compares against it.
  app_of(self)->font_width = width;
  app_of(self)->font_height = height;
  frame.call(resetMemoryListType);
}

GUEST_NAMED(App_checkFont, "App::checkFont(KelGraphics3D&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t g = guest_pointer(ctx, 1);
  const int32_t width = static_cast<int32_t>(call_args(frame, ctx, KelGraphics3D_GetDestinationWidth, {g}));
  const int32_t height = static_cast<int32_t>(call_args(frame, ctx, KelGraphics3D_GetDestinationHeight, {g}));
  // A change in either dimension rebuilds the font. While the size stays the same, the check costs
  // two queries and nothing else.
  if (width != app_of(self)->font_width || height != app_of(self)->font_height)
    call_args(frame, ctx, App_initFont, {self, g});
}

GUEST_NAMED(App_stringWidth, "App::stringWidth(char const*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t text = guest_pointer(ctx, 1);
  const uint64_t graphics = guest_ptr<GameClass>(app_of(self)->game)->graphics;
  // The width is returned by leaving the callee's result in the context untouched. The game object
  // must exist, as its drawing object does the measuring.
  call_args(frame, ctx, KelGraphics3D_GetStringWidth, {graphics, text});
}

// One game update in the per-frame memory list; false without a game object.
GUEST_FUNCTION(App_run, 0x3adc20, "App::run(KelGraphics3D&)") {
  HOOK_OBSERVE(ctx, interp_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t g = guest_pointer(ctx, 1);
  // Returns before the memory list type is touched, so there is nothing to undo.
  if (app_of(self)->game == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  call_args(frame, ctx, setMemoryListType, {0});
  // Stored before the game runs, so that code reached through App finds the drawing object of the
  // current call.
  app_of(self)->graphics = g;
  call_args(frame, ctx, GameClass_run, {app_of(self)->game, g});
  end_frame(frame, ctx);
  // The result is written last, because the calls in end_frame use the same slot.
  guest_return_bool(ctx, true);
}

// One game draw in the per-frame memory list: GameClass::draw's result, false
// without a game object.
GUEST_NAMED(App_draw, "App::draw(KelGraphics3D&, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t g = guest_pointer(ctx, 1);
  // Only the low byte of the argument carries the bool.
  const bool flag = (guest_uint(ctx, 2) & 0xff) != 0;
  if (app_of(self)->game == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  call_args(frame, ctx, setMemoryListType, {0});
  app_of(self)->graphics = g;
  // The draw's answer is saved before end_frame, whose calls would overwrite it.
  const bool drawn = (call_args(frame, ctx, GameClass_draw, {app_of(self)->game, g, flag}) & 0xff) != 0;
  end_frame(frame, ctx);
  guest_return_bool(ctx, drawn);
}

GUEST_NAMED(App_setMemoryListType, "App::setMemoryListType(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  // Argument 0 is the App itself, which is not needed here; the type is argument 1.
  call_args(frame, ctx, setMemoryListType, {guest_uint(ctx, 1)});
}
GUEST_NAMED(App_resetMemoryListType, "App::resetMemoryListType()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(resetMemoryListType);
}
GUEST_NAMED(App_releaseMemoryList, "App::releaseMemoryList(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, releaseMemoryList, {guest_uint(ctx, 1)});
}
GUEST_NAMED(App_initMemoryList, "App::initMemoryList()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(initMemoryList);
}
GUEST_NAMED(App_releaseMemoryListALL, "App::releaseMemoryListALL()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(releaseMemoryListALL);
}

// The game object's drawing object gets the colour, then fills the rectangle.
GUEST_NAMED(App_fillRect, "App::fillRect(int, int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint32_t x = guest_uint(ctx, 1), y = guest_uint(ctx, 2), w = guest_uint(ctx, 3), h = guest_uint(ctx, 4);
  const uint64_t graphics = guest_ptr<GameClass>(app_of(self)->game)->graphics;
  // The colour is set on the drawing object itself and is not restored, so it remains in effect
  // after the fill.
  graphics_of(graphics)->color = guest_uint(ctx, 5);
  call_args(frame, ctx, KelGraphics3D_FillRect, {graphics, x, y, w, h});
}

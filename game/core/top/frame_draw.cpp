// GameClass's drawing of a frame: black while a resume rebuilds the
// textures, white (or the download screen) during the boot, else the game
// screen with its overlays and the screen wipe on top; and the wipe itself.
//
// Safe form: a wipe kind outside 0-3 (the event script sets them) lasts 0
// steps and draws nothing.
#include "game/core/top/frame_draw.h"

#include "game/battle/battle_draw.guest.h"
#include "game/core/ctrl/sprite_ctrl.guest.h"
#include "game/core/save/save_scene_draw.guest.h"
#include "game/core/top/boot_scene.guest.h"
#include "game/core/top/dialog.guest.h"
#include "game/core/top/download_scene.guest.h"
#include "game/core/top/frame_draw.guest.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_shims.guest.h"
#include "game/core/top/title_scene.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_draw.guest.h"
#include "game/field/field_pending.guest.h"
#include "game/menu/menu_modes.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

// Chooses what a frame shows and runs the screen wipe that hides a scene change. GameClass_draw
// picks the screen and, once the boot is done, hands over to GameClass_MainDraw, which paints one
// scene layer, its overlays and then the wipe. GameClass_SetWipe only stores a request in the wipe
// fields of GameClass. game_wipe_step advances those fields on logic steps, and drawing only reads
// them, so the number of frames drawn does not alter a wipe's length. The target scene is
// requested when the covering phase is complete.
GameClass* game_of(uint64_t self) { return game_at(self); }

constexpr uint32_t kScreenWidth = 640, kScreenHeight = 384;
// Colours are 0xRRGGBBAA, so kClearBlack is fully transparent and serves as the faded edge of a
// curtain.
constexpr uint32_t kOpaqueBlack = 0x000000FF, kOpaqueWhite = 0xFFFFFFFF, kClearBlack = 0x00000000;
constexpr int32_t kWipeCurtains = 0, kWipeWhite = 1, kWipeBlack = 2;
// The curtains' travel: they meet at 192 when it reaches 268.8.
constexpr float kCurtainTravel = 268.8f;
constexpr float kCurtainTop = kCurtainTravel - 192.0f;
constexpr float kCurtainBottom = kCurtainTravel + 192.0f;
constexpr uint32_t kCurtainBand = 78;

// The clear colour and a cleared view, then the whole screen in `colour`.
void clear_view(GuestFrame& frame, GuestContext* ctx, uint64_t g) {
  guest_ptr<KelGraphics3D>(g)->clear_color = kOpaqueBlack;
  call_args(frame, ctx, KelGraphics3D_ClearView, {g});
}
void fill_screen(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint32_t colour) {
  guest_ptr<KelGraphics3D>(g)->color = colour;
  call_args(frame, ctx, KelGraphics3D_FillRect, {g, 0, 0, kScreenWidth, kScreenHeight});
}

// A 640-wide band from (0, y) with its four corner colours.
void band(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t y, int32_t h, uint32_t top, uint32_t bottom) {
  // The first eight arguments travel in registers and the ninth, the last corner's colour, on the
  // stack, as the AArch64 calling convention requires.
  call_args_stack(frame, ctx, KelGraphics3D_FillRect_colours,
                  {g, 0, static_cast<uint32_t>(y), kScreenWidth, static_cast<uint32_t>(h), top, top, bottom}, {bottom});
}

// The current scene's draw function.
void draw_scene(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  // Scene numbers without a case, such as 2 or 5, draw nothing here; queued sprites, the dialog
  // and the wipe still appear.
  switch (game_of(self)->scene) {
    case kSceneBoot:
      call_args(frame, ctx, GameClass_BootSceneDraw, {self, g});
      break;
    case kSceneTitle:
      call_args(frame, ctx, GameClass_TitleSceneDraw, {self, g});
      break;
    case kSceneField:
      call_args(frame, ctx, FieldClass_FieldSceneDraw, {game_field(self, &GameClass::field), g});
      break;
    case kSceneBattle:
      call_args(frame, ctx, BattleClass_BattleSceneDraw, {game_field(self, &GameClass::battle), g});
      break;
    default:
      break;
  }
}

}  // namespace

int32_t game_wipe_duration(int32_t kind) {
  // The unsigned cast also turns negative kinds into large values, so one test keeps the read
  // inside the four-entry table.
  if (static_cast<uint32_t>(kind) > 3) return 0;
  return guest_read<int32_t>(top_role(TopRole::kWipeDurations) + 4ull * static_cast<uint32_t>(kind));
}

// With kind 0 (12 steps) both ways, step 12 completes the cover and requests the scene, step 13
// switches phase, steps 14 to 25 uncover, and step 26 clears wipe_active and returns false,
// letting the scene run again.
bool game_wipe_step(uint64_t self) {
  GameClass* g = game_of(self);
  if (g->wipe_state == 0) {
    g->wipe_counter += 1;
    // The counter is raised before the test, so a duration of 0 still uses up one step.
    if (g->wipe_counter < game_wipe_duration(g->wipe_kind[g->wipe_phase != 0 ? 1 : 0])) return true;
    g->wipe_state = 1;
    g->next_scene = g->wipe_scene;
    return true;
  }
  // A second kind of 3 means no uncovering phase: the wipe ends on the step after the cover is
  // complete.
  if (g->wipe_phase > 0 || g->wipe_kind[1] == 3) {
    g->wipe_active = 0;
    return false;
  }
  g->wipe_counter = 0;
  g->wipe_phase = 1;
  g->wipe_state = 0;
  return true;
}

GUEST_NAMED(GameClass_draw, "GameClass::draw(KelGraphics3D*, bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  const bool flag = (guest_uint(ctx, 2) & 0xff) != 0;
  const GameClass* game = game_of(self);
  // Tested before boot_done, so a resume during the boot is black too, even in the download step.
  if (game->resume_pending != 0) {
    clear_view(frame, ctx, g);
    fill_screen(frame, ctx, g, kOpaqueBlack);
    guest_return_bool(ctx, true);
    return;
  }
  if (game->boot_done != 0) {
    // Returns before the view is cleared, so a skipped frame leaves the clear colour and the draw
    // lists untouched.
    if (!flag && game->draw_request == 0) {
      guest_return_bool(ctx, false);
      return;
    }
    clear_view(frame, ctx, g);
    call_args(frame, ctx, GameClass_MainDraw, {self, g});
    guest_return_bool(ctx, true);
    return;
  }
  clear_view(frame, ctx, g);
  fill_screen(frame, ctx, g, kOpaqueWhite);
  if (game_of(self)->boot_step == 6) {
    call_args(frame, ctx, GameClass_ResourceDownloadDraw, {self, g});
    guest_return_bool(ctx, true);
    return;
  }
  guest_return_bool(ctx, false);
}

// One full-screen layer, the queued sprite commands, the dialog, the
// controller look's cursor, the wipe.
GUEST_FUNCTION(GameClass_MainDraw, 0x3d8c70, "GameClass::MainDraw(KelGraphics3D*)") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  // The save scene hides the menu, and an open menu hides the scene: only one of the three is
  // drawn.
  if (game_of(self)->save_scene_open != 0)
    call_args(frame, ctx, GameClass_SaveSceneDraw, {self, g});
  else if (game_of(self)->menu.is_open != 0)
    call_args(frame, ctx, MenuClass_DrawMenu, {game_field(self, &GameClass::menu), g});
  else
    draw_scene(frame, ctx, self, g);
  const uint64_t sprite = game_field(self, &GameClass::sprite);
  if (static_cast<int32_t>(call_args(frame, ctx, SpriteClass_GetRegistry, {sprite})) != -1)
    call_args(frame, ctx, SpriteClass_Draw, {sprite, game_of(self)->graphics, game_of(self)->texture_manager.textures});
  // Emptying the queue on each pass keeps a sprite command from being drawn again in the next
  // frame.
  call_args(frame, ctx, SpriteClass_Reset, {sprite});
  if (game_of(self)->dialog_open != 0 || game_of(self)->dialog_remain != 0)
    call_args(frame, ctx, GameClass_DialogDraw, {self, g});
  // The calls above reuse the argument registers, so self and g are put back for the hook that
  // observes ctx.
  guest_set_pointer(ctx, 0, self);
  guest_set_pointer(ctx, 1, g);
  HOOK_OBSERVE(ctx, ctrlui_hook, kOffset);
  const GameClass* game = game_of(self);
  if (game->wipe_active == 0) return;
  const int32_t kind = game->wipe_kind[game->wipe_phase != 0 ? 1 : 0];
  call_args(frame, ctx, GameClass_DrawWipe,
            {self, g, static_cast<uint32_t>(kind), static_cast<uint32_t>(game->wipe_counter),
             static_cast<uint32_t>(game_wipe_duration(kind)), game->wipe_phase == 0 ? 1u : 0u});
}

// One frame of a wipe phase at progress p (0 uncovered, duration covered).
GUEST_NAMED(GameClass_DrawWipe, "GameClass::DrawWipe(KelGraphics3D*, int, int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  const int32_t kind = guest_int(ctx, 2), counter = guest_int(ctx, 3), duration = guest_int(ctx, 4);
  const bool first = (guest_uint(ctx, 5) & 0xff) != 0;
  // Uncovering runs the same picture backwards: counter 4 of 10 gives p = 4 while covering and 6
  // while uncovering.
  const int32_t p = first ? counter : arm::sub(duration, counter);
  if (kind == kWipeWhite || kind == kWipeBlack) {
    // Integer division truncates: p = 5 of 10 gives 1275 / 10 = 127. A zero duration gives alpha 0
    // instead of dividing.
    const int32_t a = duration == 0 ? 0 : arm::div(arm::mul(p, 255), duration);
    const uint32_t colour = kind == kWipeWhite ? 0xFFFFFF00u | static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
    call_args(frame, ctx, GameClass_setColor, {self, colour});
    call_args(frame, ctx, GameClass_fillRect, {self, 0, 0, kScreenWidth, kScreenHeight});
    return;
  }
  if (kind != kWipeCurtains) return;
  call_args(frame, ctx, GameClass_setColor, {self, kOpaqueBlack});
  // Half way, p = 6 of 12 gives t = 134.4, so m = 57 and v = 326. The upper curtain is solid down
  // to 58 and fades out by 134; the lower one fades in from 248 and is solid from 325.
  const float t = static_cast<float>(p) * kCurtainTravel / static_cast<float>(duration);
  const int32_t m = arm::f2i(t - kCurtainTop);
  // While m is below 1 the solid part is still above the screen and only the gradient is drawn.
  // The extra rows make the solid part overlap the gradient, leaving no gap after truncation.
  if (m >= 1) band(frame, ctx, g, -1, arm::add(m, 2), kOpaqueBlack, kOpaqueBlack);
  band(frame, ctx, g, arm::sub(m, 1), kCurtainBand, kOpaqueBlack, kClearBlack);
  const int32_t v = arm::f2i(kCurtainBottom - t);
  if (v <= 383) band(frame, ctx, g, arm::sub(v, 1), arm::sub(386, v), kOpaqueBlack, kOpaqueBlack);
  band(frame, ctx, g, arm::f2i(static_cast<float>(v) - kCurtainTop - 1.0f), kCurtainBand, kClearBlack, kOpaqueBlack);
}

// A wipe towards `scene`, or with both kinds 3 a forced change at once.
GUEST_NAMED(GameClass_SetWipe, "GameClass::SetWipe(int, int, int)") {
  GameClass* g = game_of(guest_pointer(ctx, 0));
  const int32_t scene = guest_int(ctx, 1), first = guest_int(ctx, 2), second = guest_int(ctx, 3);
  // No wipe runs here, and scene_force makes the change happen even when the target is the current
  // scene, which is then ended and started again.
  if (first == 3 && second == 3) {
    g->next_scene = scene;
    g->scene_force = 1;
    return;
  }
  // Every wipe field is reset, so a request made during a running wipe restarts from the covering
  // phase with the new kinds and target.
  g->wipe_phase = 0;
  g->wipe_state = 0;
  g->wipe_kind[0] = first;
  g->wipe_kind[1] = second;
  g->wipe_counter = 0;
  g->wipe_scene = scene;
  g->wipe_active = 1;
}

// The field's entry in the draw pass: the view size of the frame, the mode's
// picture, the dim overlays over it, and the ordinary field picture with
// everything that lies over the map.
#include "game/field/field_draw.h"

#include <algorithm>

#include "game/core/top/app.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/field/field_class.h"
#include "game/field/field_draw.guest.h"
#include "game/field/field_map_draw.guest.h"
#include "game/field/field_mode.guest.h"
#include "game/field/field_overlays.guest.h"
#include "game/field/field_pending.guest.h"
#include "game/field/field_provider.h"
#include "game/field/field_rules.guest.h"
#include "game/field/message_window.guest.h"
#include "game/field/minimap.guest.h"
#include "game/field/sentences.guest.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

// A mode carries its group in the upper 16 bits and a step within the group in the lower 16. The
// handled range runs from 0x10000 up to, but not including, 0x110000, which gives sixteen groups.
constexpr uint32_t kModeFirst = 0x10000, kModeSpan = 0x100000;
// Masking with kIndexMask drops the step, so 0x30002 still compares equal to kMenuPause.
constexpr uint32_t kIndexMask = 0xFFFF0000u, kMenuPause = 0x30000;
constexpr uint32_t kBattleDraw = 0x40000, kBattleCheck = 0x40001, kBattleEffect = 0x40002;
constexpr int32_t kPhaseSteps = 7;
// These numbers are the values stored in the kSceneDrawBodies table, so they must stay in step
// with it. A kNoBody entry falls to the default case in SceneDraw and draws no body.
enum Body : int32_t { kNoBody = 0, kMainBody = 1, kMenuPauseBody = 2, kBattlePauseBody = 3, kFadeBody = 4 };

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

// The colour comes back in the context's return slot, so it has to be read before another guest
// call overwrites it.
void black_overlay(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t alpha) {
  call_args(frame, ctx, GameClass_GetColor, {game_address(), 0, 0, 0, static_cast<uint32_t>(alpha)});
  field_draw::fill_screen(frame, ctx, g, guest_uint(ctx, 0));
}

// Only the low byte of the result counts as the answer; bits above it must not turn a false into a
// true.
bool query(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint64_t self) {
  call_args(frame, ctx, fn, {self});
  return (guest_uint(ctx, 0) & 0xff) != 0;
}

void draw_encounter(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  const FieldClass* f = field_of(self);
  call_args(frame, ctx, FieldClass_DrawEncountEffect,
            {self, g, 0, static_cast<uint32_t>(f->encount_step), static_cast<uint32_t>(f->encount_length),
             static_cast<uint32_t>(f->encount_flags), static_cast<uint32_t>(f->encount_flash)});
}

// The step within the battle group picks the picture: 0x40000 and 0x40001 show the ordinary field,
// 0x40002 the encounter effect, and any other step draws nothing.
void battle_pause_body(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  const uint32_t mode = field_of(self)->mode;
  if (mode == kBattleDraw || mode == kBattleCheck)
    call_args(frame, ctx, FieldClass_DrawMainProcess, {self, g});
  else if (mode == kBattleEffect)
    draw_encounter(frame, ctx, self, g);
}

// Phase 1 is black; phases 0 and 2 dim in and out over seven steps.
void menu_pause_body(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  // Full black would hide the field completely, so this phase returns before drawing it.
  if (field_of(self)->pause_phase == 1) return black_overlay(frame, ctx, g, 255);
  call_args(frame, ctx, FieldClass_DrawMainProcess, {self, g});
  // The phase is read again after the field draw, since that guest call may have changed it. That
  // is also the only way case 1 below can be reached.
  const FieldClass* f = field_of(self);
  int32_t v;
  switch (f->pause_phase) {
    case 0:
      // Phase 0 darkens as the steps rise: at step 3, 3 * 255 / 7 gives alpha 109. Beyond step 7
      // it holds at 255.
      v = std::min(kPhaseSteps, f->pause_steps);
      break;
    case 2:
      // Phase 2 runs the other way: at step 3 the remaining 4 give 4 * 255 / 7 = 145, and from
      // step 7 on the result is 0.
      v = std::max(0, arm::sub(kPhaseSteps, f->pause_steps));
      break;
    case 1:
      return black_overlay(frame, ctx, g, 255);
    default:
      return;
  }
  const int32_t scaled = arm::mul(v, 255);
  // A product below 7 would divide down to alpha 0 or be negative, so the fill is skipped.
  if (scaled < kPhaseSteps) return;
  black_overlay(frame, ctx, g, arm::div(scaled, kPhaseSteps));
}

}  // namespace

GUEST_NAMED(FieldClass_FieldSceneDraw, "FieldClass::FieldSceneDraw(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(FieldClass_SceneDraw);
}

// The view size from the App's view floats, the mode's body, then the
// countdown's dim overlay.
GUEST_FUNCTION(FieldClass_SceneDraw, 0x3b0328, "FieldClass::SceneDraw(KelGraphics3D*)") {
  HOOK_OBSERVE(ctx, interp_hook, kOffset);
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  const App* a = app_object();
  const float* k = guest_ptr<const float>(field_role(FieldRole::kViewFactors));
  const float* scales = guest_ptr<const float>(field_role(FieldRole::kViewScales));
  FieldClass* f = field_of(self);
  // Converting to an integer and back leaves the view size a whole number, held in a float.
  f->view_width = static_cast<float>(arm::f2i(a->screen_ratio[0] * k[0] / a->screen_scale));
  f->view_height = static_cast<float>(arm::f2i(a->screen_ratio[1] * k[1] / a->screen_scale));
  f->scale_2d = scales[0];
  f->scale_3d = scales[1];
  f->view_scale = vector3{1.0f, 1.0f, 1.0f};

  const uint32_t mode = f->mode;
  // The subtraction is unsigned, so a mode below kModeFirst wraps to a huge value and fails the
  // same single test as one that is too high. Mode 0x40001 becomes 0x30001 and reads table entry
  // 3.
  if (mode - kModeFirst < kModeSpan) {
    const int32_t* bodies = guest_ptr<const int32_t>(field_role(FieldRole::kSceneDrawBodies));
    switch (bodies[(mode - kModeFirst) >> 16]) {
      case kMainBody:
        call_args(frame, ctx, FieldClass_DrawMainProcess, {self, g});
        break;
      case kMenuPauseBody:
        menu_pause_body(frame, ctx, self, g);
        break;
      case kBattlePauseBody:
        battle_pause_body(frame, ctx, self, g);
        break;
      case kFadeBody:
        // This passes the copy that DrawMainProcess saved at the end of its last full pass, not
        // the live fade.
        call_args(frame, ctx, FieldClass_DrawFade, {self, g, guest_addr(&field_of(self)->drawn_fade)});
        break;
      default:
        break;
    }
  }

  f = field_of(self);
  if (f->countdown_on == 0) return;
  // The overlay darkens as the countdown runs out: with a total of 300 and 75 left, 225 * 255 /
  // 300 gives alpha 191. A countdown above its total clamps to 0 and draws nothing.
  const int32_t v = std::max(0, arm::sub(f->countdown_total, f->countdown));
  const int32_t alpha = arm::div(arm::mul(v, 255), f->countdown_total);
  if (alpha > 0) black_overlay(frame, ctx, g, alpha);
}

// The field picture: the map and charas, then the timer, minimap, map name,
// sentences, money window, damage flash, system menu, fade and messages.
GUEST_NAMED(FieldClass_DrawMainProcess, "FieldClass::DrawMainProcess(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  // With no layers the whole pass is skipped, including the drawn_fade copy and the depth test
  // call at the end.
  if (field_of(self)->layers == 0) return;
  call_args_float(frame, ctx, FieldClass_DrawMapField, {self, g}, {1.0f});
  // Order is stacking order here: each call paints over the ones before it.
  for (GuestFn fn : {FieldClass_DrawTimer, FieldClass_DrawMiniMap, FieldClass_DrawMapName, FieldClass_DrawSentence,
                     FieldClass_DrawMoneyWindow})
    call_args(frame, ctx, fn, {self, g});
  // The flash is filled before the menu, fade and messages, so those stay on top of it.
  if (field_draw::damage_flash_due(frame, ctx, self)) field_draw::fill_screen(frame, ctx, g, field_draw::kDamageFlash);
  // Evaluation stops at the first true condition, so the later queries are not called once the
  // menu is known to be blocked.
  const bool blocked = query(frame, ctx, FieldClass_CheckSyncEventActive, self) ||
                       (field_of(self)->mode & kIndexMask) == kMenuPause ||
                       query(frame, ctx, FieldClass_IsUpdateMode, self) || field_of(self)->run_counter[1] > 0;
  if (!blocked) call_args(frame, ctx, MenuWidget_Draw, {field_of(self)->widget, g});
  call_args(frame, ctx, FieldClass_DrawFade, {self, g, guest_addr(&field_of(self)->fade)});
  call_args(frame, ctx, FieldClass_DrawMessage, {self, g});
  call_args(frame, ctx, FieldClass_DrawMessageSelect, {self, g});
  FieldClass* f = field_of(self);
  // Kept for SceneDraw's fade body, which draws from this copy without running the full field
  // pass.
  f->drawn_fade = f->fade;
  call_args(frame, ctx, KelGraphics3D_SetDepthTest, {g, 1});
}

GUEST_NAMED(FieldClass_DrawModeMain, "FieldClass::DrawModeMain(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(FieldClass_DrawMainProcess);
}

GUEST_NAMED(FieldClass_DrawModeBattlePause, "FieldClass::DrawModeBattlePause(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  battle_pause_body(frame, ctx, guest_pointer(ctx, 0), guest_pointer(ctx, 1));
}

// Unlike the battle pause body, this draws the effect without looking at the mode.
GUEST_NAMED(FieldClass_DrawEncount, "FieldClass::DrawEncount(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  draw_encounter(frame, ctx, guest_pointer(ctx, 0), guest_pointer(ctx, 1));
}

GUEST_FUNCTION(FieldClass_ResetEncountEffect, 0x3b5c14, "FieldClass::ResetEncountEffect()") {
  field_of(guest_pointer(ctx, 0))->encount_step = 0;
}

// The comparison is strict: a length of 30 is active for steps 0 to 29 and ends at 30, and a
// length of 0 is never active.
GUEST_FUNCTION(FieldClass_IsEncountEffectActive, 0x3b5c20, "FieldClass::IsEncountEffectActive()") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  guest_return_bool(ctx, f->encount_step < f->encount_length);
}

// The step is not capped at the length; going past it simply keeps IsEncountEffectActive false
// until ResetEncountEffect sets it back to 0.
GUEST_FUNCTION(FieldClass_StepEncountEffect, 0x3b5c5c, "FieldClass::StepEncountEffect()") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  f->encount_step = arm::add(f->encount_step, 1);
}

// A battler's model walking to a point or back to its base: placed at once
// for short distances, otherwise moved over frames with the walk animation,
// facing the way it goes.
//
// Safe form: a battler without a model object does not move (false).
#include "game/battle/battle_class.h"
#include "game/battle/battler_moves.guest.h"
#include "game/battle/battlers.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;
using namespace battlers;

namespace {

constexpr uint64_t kForwardBaseSite = 0x391e08;
constexpr int32_t kWalkAnime = 13;
constexpr int32_t kUnitsPerFrame = 12;
constexpr uint32_t kHeld = 0x400;            // status word 2: the battler does not move
constexpr uint32_t kForward = 0x400;         // status word 1: a party member stands forward
constexpr uint32_t kDrawnMirrored = 0x8000;  // status word 3
constexpr int32_t kForwardX = 376, kForwardStep = 12;

void set_anime(GuestFrame& frame, GuestContext* ctx, uint64_t obj, int32_t anime) {
  call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {obj + offsetof(KelObjCtrl, anime), static_cast<uint32_t>(anime)});
}

// MovePos's body; x19 holds the battler throughout.
bool move_to(GuestFrame& frame, GuestContext* ctx, int32_t x, int32_t y, int32_t frames, int32_t motion) {
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[19]);
  const uint64_t o = b->object;
  if (o == 0) return false;
  KelObjCtrl* obj = guest_ptr<KelObjCtrl>(o);
  const int32_t dx = arm::f2i(obj->position.x - static_cast<float>(x));
  if (dx == 0 && arm::f2i(obj->position.y) == y) return false;
  if ((status2(b) & kHeld) != 0) return false;
  if (frames == -1) frames = arm::div(dx < 0 ? arm::neg(dx) : dx, kUnitsPerFrame);
  if (frames <= 0) {
    obj->position = {static_cast<float>(x), static_cast<float>(y), 0.0f};
    if (motion >= 0) set_anime(frame, ctx, o, motion);
    return true;
  }
  guest_set_pointer(ctx, 0, o);
  guest_set_float(ctx, 0, static_cast<float>(x));
  guest_set_float(ctx, 1, static_cast<float>(y));
  guest_set_float(ctx, 2, 0.0f);
  guest_set_word(ctx, 1, static_cast<uint32_t>(frames));
  guest_set_word(ctx, 2, static_cast<uint32_t>(motion));
  frame.call(KelObjCtrl_SetMove);
  b = guest_ptr<BTLACT>(ctx->x[19]);
  if (b->side != 1 || b->flags[kBtlCharaModel] != 0) guest_ptr<KelObjCtrl>(o)->flip = dx < 0 ? 1 : 0;
  set_anime(frame, ctx, o, kWalkAnime);
  return true;
}

}  // namespace

GUEST_NAMED(BattleClass_MovePos, "BattleClass::MovePos(BTLACT&, int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 1);
  const bool moved = move_to(frame, ctx, guest_int(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4), guest_int(ctx, 5));
  guest_return_bool(ctx, moved);
}

// A party member standing forward takes its forward x; the controller look
// may change that x (w8) and the new status word (w9) before it is stored.
GUEST_NAMED(BattleClass_MoveBasePos, "BattleClass::MoveBasePos(BTLACT&, int, bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 1);
  const int32_t frames = guest_int(ctx, 2);
  const bool keep_facing = (guest_uint(ctx, 3) & 0xff) != 0;
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[19]);
  int32_t x = b->base_x;
  if (b->side == 0 && (status1(b) & kForward) != 0) {
    ctx->x[8] = static_cast<uint32_t>(arm::add(kForwardX, arm::mul(kForwardStep, b->id)));
    ctx->x[9] = status3(b) | kDrawnMirrored;
    HOOK_OBSERVE(ctx, ctrlui_hook, kForwardBaseSite);
    b = guest_ptr<BTLACT>(ctx->x[19]);
    x = static_cast<int32_t>(ctx->x[8]);
    status3(b) = static_cast<uint32_t>(ctx->x[9]);
  } else if (b->side == 0) {
    status3(b) &= ~kDrawnMirrored;
  }
  const int32_t y = b->base_y;
  if (b->object == 0) return guest_return_bool(ctx, false);
  guest_ptr<KelObjCtrl>(b->object)->base_position = {static_cast<float>(x), static_cast<float>(y), 0.0f};
  const bool moved = move_to(frame, ctx, x, y, frames, 0);
  b = guest_ptr<BTLACT>(ctx->x[19]);
  if (!keep_facing) {
    const bool mirrored = (status3(b) & kDrawnMirrored) != 0 || (b->side == 1 && (status1(b) & kForward) != 0);
    guest_ptr<KelObjCtrl>(b->object)->flip = mirrored ? 1 : 0;
  }
  guest_return_bool(ctx, moved);
}

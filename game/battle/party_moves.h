// What the party's action machines share: the step forward and the walk
// back to a battler's base position with their controller-look points.
#pragma once

#include <cstdint>

#include "game/battle/battle_class.h"
#include "game/battle/battler_moves.guest.h"
#include "game/battle/battlers.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

namespace party_moves {

constexpr uint32_t kForward = 0x400;         // status0: a party member stands forward
constexpr uint32_t kDrawnMirrored = 0x8000;  // status2
constexpr int32_t kForwardX = 376, kForwardMirroredX = 400, kForwardStep = 12;

// The draw order of a battler's object: a party battler below the game's
// party size at id + 2, everybody else at 1.
inline int32_t draw_order(const BTLACT* b) {
  return b->side == 0 && b->id >= 0 && b->id < battlers::party_slots() ? b->id + 2 : 1;
}

// The x a battler returns to: a party member standing forward its forward
// x (in register `reg` at the look's point `site`, read back) drawn mirrored, any other party member its base x not
// mirrored, an enemy its base x.
inline int32_t return_x(GuestContext* ctx, uint64_t act_reg_value, uint64_t site, int reg) {
  BTLACT* b = guest_ptr<BTLACT>(act_reg_value);
  if (b->side != 0) return b->base_x;
  if ((b->status[0] & kForward) == 0) {
    b->status[2] &= ~kDrawnMirrored;
    return b->base_x;
  }
  ctx->x[reg] = static_cast<uint32_t>(arm::add(kForwardX, arm::mul(kForwardStep, b->id)));
  HOOK_OBSERVE(ctx, ctrlui_hook, site);
  b = guest_ptr<BTLACT>(act_reg_value);
  b->status[2] |= kDrawnMirrored;
  return static_cast<int32_t>(ctx->x[reg]);
}

// The x a battler steps forward to: an enemy its base x; a party member
// 12 x id (in register `reg` at the look's point, `site_mirrored` when drawn
// mirrored, read back) with 376 added, or 400 drawn mirrored.
inline int32_t forward_x(GuestContext* ctx, int who, uint64_t site, uint64_t site_mirrored, int reg) {
  const BTLACT* b = guest_ptr<BTLACT>(ctx->x[who]);
  if (b->side != 0) return b->base_x;
  const bool mirrored = (b->status[2] & kDrawnMirrored) != 0;
  ctx->x[reg] = static_cast<uint32_t>(arm::mul(kForwardStep, b->id));
  HOOK_OBSERVE(ctx, ctrlui_hook, mirrored ? site_mirrored : site);
  return arm::add(static_cast<int32_t>(ctx->x[reg]), mirrored ? kForwardMirroredX : kForwardX);
}

// Sets the object's home to (x, baseY, 0) and walks the battler in register
// `who` there (frames by distance, the motion given). True when a move
// started; a battler without an object does not move.
inline bool move_to(GuestFrame& frame, GuestContext* ctx, int who, int32_t x, int32_t motion) {
  const BTLACT* b = guest_ptr<BTLACT>(ctx->x[who]);
  const int32_t y = b->base_y;
  if (b->object == 0) return false;
  guest_ptr<KelObjCtrl>(b->object)->base_position = {static_cast<float>(x), static_cast<float>(y), 0.0f};
  return (engine::call_args(frame, ctx, BattleClass_MovePos,
                            {ctx->x[19], ctx->x[who], static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                             static_cast<uint32_t>(-1), static_cast<uint32_t>(motion)}) &
          0xff) != 0;
}

// The mirror flag as MoveBasePos leaves it.
inline void reset_facing(const BTLACT* b) {
  if (b->object == 0) return;
  const bool mirrored = (b->status[2] & kDrawnMirrored) != 0 || (b->side == 1 && (b->status[0] & kForward) != 0);
  guest_ptr<KelObjCtrl>(b->object)->flip = mirrored ? 1 : 0;
}

// Walks the battler in register `who` back to its base (motion 0); with
// reset_facing the mirror flag as MoveBasePos leaves it. True when a move
// started.
inline bool walk_to_base(GuestFrame& frame, GuestContext* ctx, uint64_t site, int reg, bool facing, int who = 20) {
  const int32_t x = return_x(ctx, ctx->x[who], site, reg);
  const bool moved = move_to(frame, ctx, who, x, 0);
  if (facing) reset_facing(guest_ptr<BTLACT>(ctx->x[who]));
  return moved;
}

}  // namespace party_moves

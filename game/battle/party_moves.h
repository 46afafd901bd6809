// What the party's action machines share: the walk back to a battler's base
// position with its controller-look point, and the target list rebuilt from
// the selection with each covered target replaced by its protector.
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
constexpr uint32_t kCovered = 0x4;           // status2: the selection's cover entry holds the protector
constexpr int32_t kForwardX = 376, kForwardMirroredX = 400, kForwardStep = 12;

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

// Sets the object's home to (x, baseY, 0) and walks it there (frames by
// distance, motion 0); with reset_facing the mirror flag as MoveBasePos
// leaves it. The battler is in x20. True when a move started.
inline bool walk_to_base(GuestFrame& frame, GuestContext* ctx, uint64_t site, int reg, bool reset_facing) {
  const int32_t x = return_x(ctx, ctx->x[20], site, reg);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  const int32_t y = b->base_y;
  if (b->object == 0) return false;
  guest_ptr<KelObjCtrl>(b->object)->base_position = {static_cast<float>(x), static_cast<float>(y), 0.0f};
  const bool moved = (engine::call_args(frame, ctx, BattleClass_MovePos,
                                        {ctx->x[19], ctx->x[20], static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                         static_cast<uint32_t>(-1), 0}) &
                      0xff) != 0;
  b = guest_ptr<BTLACT>(ctx->x[20]);
  if (reset_facing) {
    const bool mirrored = (b->status[2] & kDrawnMirrored) != 0 || (b->side == 1 && (b->status[0] & kForward) != 0);
    guest_ptr<KelObjCtrl>(b->object)->flip = mirrored ? 1 : 0;
  }
  return moved;
}

// targetList from selectedTargets, a covered target replaced by its
// protector; targetCount = selectedCount (taken within 0-13).
inline void targets_from_selection(BattleClass* s) {
  s->work_count = 0;
  for (uint64_t& t : s->work_targets) t = 0;
  const int32_t n = s->target_count < 0 ? 0 : s->target_count > kBattlers ? kBattlers : s->target_count;
  for (int32_t i = 0; i < n; ++i) {
    const uint64_t t = s->targets[i];
    s->work_targets[i] = t != 0 && (guest_ptr<BTLACT>(t)->status[2] & kCovered) != 0 ? s->substitutes[i] : t;
  }
  s->work_count = n;
}

}  // namespace party_moves

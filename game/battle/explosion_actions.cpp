// The self-destruct and the chain explosion on the action stack: the first
// shows the battler's magic on its chosen targets and dooms the battler at
// the next commit; the second plays action 32 and then hands the explosion
// to the next living, not yet doomed battler of its side.
#include "game/battle/action_entry.h"
#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_targets.guest.h"
#include "game/battle/battler_commit.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/explosion_actions.guest.h"
#include "game/battle/magic_effects.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace battlers;

namespace {

// The same bit is used in two words: in status word 1 the battler is already dead, in the hit
// status its death waits for the commit.
constexpr uint32_t kDead = 0x80;                    // status word 1; hitStatusB
constexpr uint32_t kExploding = 0x1, kShown = 0x2;  // status word 3
constexpr uint32_t kRedirected = 0x4;               // status word 3
constexpr uint32_t kSelfDestructed = 0x80000;       // status word 4
constexpr uint32_t kNoAttackerRecord = 0x200;       // btlFlags
constexpr uint32_t kWaitEffect = 0x8;               // btlWaitFlags
constexpr int32_t kExplosionAction = 32, kChainAction = 33;
constexpr int32_t kOwnSideEnemies = 4, kOwnSideParty = 0;

BattleClass* battle_at(uint64_t self) { return guest_ptr<BattleClass>(self); }
BTLACT* act_at(uint64_t act) { return guest_ptr<BTLACT>(act); }
// Eight bytes past the start of the hit status, which is its third 32-bit word. It is returned by
// reference so that callers can set bits in it.
uint32_t& hit_status_b(BTLACT* b) { return uword_at(b, kBtlHitStatus + 8); }

}  // namespace

// Safe forms: a chosen count above 13 is taken as 13 (the lists' length);
// a magic id without a record (it comes from data) shows no effect, and the
// rest runs.
GUEST_NAMED(BattleClass_ActionMyExprosion, "BattleClass::ActionMyExprosion(BTLACT&)") {
  // Runs in two steps over separate calls. Step 0 settles the targets, starts the effect and sets
  // the wait flag; step 1 marks the battler for death and ends the action.
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  ctx->x[21] = call_args(frame, ctx, GameClass_GetMgcData,
                         {game_address(), static_cast<uint32_t>(word_at(act_at(act), kBtlActionMagic))});
  BtlActionEntry* e = top_entry(act_at(act));
  if (e == nullptr) return;
  switch (action_step(*e)) {
    case 0: {
      const uint32_t kind = act_at(act)->side != 0 ? kOwnSideEnemies : kOwnSideParty;
      call_args(frame, ctx, BattleClass_SetAtkTargetBuf, {self, kind, act, act, 1});
      BTLACT* b = act_at(act);
      status3(b) |= kExploding;
      BattleClass* s = battle_at(self);
      // A negative count is taken as 0, so the loops below do not run.
      const int32_t n = s->target_count < 0 ? 0 : s->target_count > kBattlers ? kBattlers : s->target_count;
      // The count stays 0 while the list is rebuilt and is set only when all n entries are in
      // place.
      s->work_count = 0;
      for (uint64_t& t : s->work_targets) t = 0;
      for (int32_t i = 0; i < n; ++i) {
        const uint64_t chosen = s->targets[i];
        const bool redirected = chosen != 0 && (status3(act_at(chosen)) & kRedirected) != 0;
        // The substitute is taken from the same index as the battler it stands in for: if
        // targets[2] has the redirect bit, work_targets[2] becomes substitutes[2].
        s->work_targets[i] = redirected ? s->substitutes[i] : chosen;
      }
      s->work_count = n;
      if ((s->action_word & kNoAttackerRecord) == 0) {
        for (int32_t i = 0; i < n; ++i) {
          const uint64_t t = s->work_targets[i];
          // An entry can be 0, from the chosen list or from the substitutes, and must not be
          // written through.
          if (t == 0) continue;
          guest_write<uint64_t>(t + kBtlLastAttacker, act);
          guest_write<int32_t>(t + kBtlAttackerCommand, word_at(b, kBtlActionCommand));
          guest_write<int32_t>(t + kBtlAttackerCommand + 4, word_at(b, kBtlActionMagic));
        }
      }
      // The call is not given the targets, only the battle object, so the work list has to be
      // complete by now.
      if (ctx->x[21] != 0) call_args(frame, ctx, BattleClass_PlayTargetMagicEffect, {self, ctx->x[21], act, 0});
      battle_at(self)->wait_flags |= kWaitEffect;
      status3(act_at(act)) |= kShown;
      // The top entry is fetched again, because the calls above may have changed the action stack
      // since e was taken.
      action_step(*top_entry(act_at(act))) = 1;
      return;
    }
    case 1: {
      BTLACT* b = act_at(act);
      // Death is only pending here, not set in status word 1. The chain explosion checks this bit
      // too, so it passes over a battler already marked.
      hit_status_b(b) |= kDead;
      status4(b) |= kSelfDestructed;
      if (b->side == 1 && b->object != 0) guest_ptr<KelObjCtrl>(b->object)->anime.visible = true;
      call_args(frame, ctx, BattleClass_ResetAction, {self, act});
      battle_at(self)->top_message_shown = 0;
      return;
    }
    default:
      return;
  }
}

// Step 0 plays action 32 on top of this one. Step 1 runs when this entry is on top again, passes
// action 33 to one successor and ends its own action.
GUEST_NAMED(BattleClass_ActionChainExprosion, "BattleClass::ActionChainExprosion(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  BtlActionEntry* e = top_entry(act_at(act));
  if (e == nullptr) return;
  switch (action_step(*e)) {
    case 0:
      call_args(frame, ctx, BattleClass_SetPlayAction, {self, act, static_cast<uint32_t>(kExplosionAction)});
      // e was taken before action 32 went on top, so this advances the chain's own entry. Calling
      // top_entry again here would find action 32 instead.
      action_step(*e) = 1;
      return;
    case 1: {
      const bool enemy = act_at(act)->side != 0;
      // The search stays on the battler's own side: enemies from kFirstEnemy up to kBattlers, the
      // party from 0 up to party_slots().
      const int32_t first = enemy ? kFirstEnemy : 0, end = enemy ? kBattlers : party_slots();
      for (int32_t i = first; i < end; ++i) {
        const uint64_t b_addr = battler_addr(self, i);
        BTLACT* b = act_at(b_addr);
        // Skips empty places, the battler itself, the dead and those whose death is pending. When
        // nobody is left the loop ends without a successor, and so does the chain.
        if (b->in_use == 0 || b->id == act_at(act)->id || (status1(b) & kDead) != 0 || (hit_status_b(b) & kDead) != 0)
          continue;
        // The successor inherits the magic id, the field from which ActionMyExprosion looks up its
        // magic.
        word_at(b, kBtlActionMagic) = word_at(act_at(act), kBtlActionMagic);
        // An index above 0 means an action is already stacked on the successor's first entry, so
        // the chain is played on top of it; otherwise it is started as a new action.
        if (b->action_index > 0)
          call_args(frame, ctx, BattleClass_SetPlayAction, {self, b_addr, static_cast<uint32_t>(kChainAction)});
        else
          call_args(frame, ctx, BattleClass_SetStartAction, {self, b_addr, static_cast<uint32_t>(kChainAction), 0});
        call_args(frame, ctx, BattleClass_HoldAction, {self, b_addr});
        break;
      }
      // Reached with or without a successor, so this battler's action ends either way.
      call_args(frame, ctx, BattleClass_ResetAction, {self, act});
      return;
    }
    default:
      return;
  }
}

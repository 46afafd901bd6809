// Enemy action state machines on the action stack: the start of an enemy's
// turn, the flicker into the other form, the return into the fight and the
// swap of the living group of enemies for the dead one. Each keeps its step
// and work words in its battler's top entry.
#include "game/battle/action_entry.h"
#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_loads.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_commit.guest.h"
#include "game/battle/battler_status.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/enemy_actions.guest.h"
#include "game/battle/model_slots.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace battlers;

namespace {

// Four handlers advance an action a little per call and keep nothing between calls but the words
// of the battler's top entry; with no entry, or a step they don't know, they return at once. The
// form change and the group swap share one flicker: countdown says when to flip, and next_phase
// sets the next wait or moves the entry to kFinalStep. Flips change only what is shown, while
// form, hp and death bits are settled at kFinalStep. The entry is left through ChangeAction or
// ResetAction, so its references must not be used after those calls.
constexpr int32_t kTurnEndAction = 17;
constexpr uint64_t kTransformStart = 0x6fae0;  // s32 x 4: period, countdown, phase, form offset
constexpr uint64_t kTransformSteps = 0x6f770;  // s32 x 2: phase and form increments
constexpr uint64_t kSwapStart = 0x6f850;       // s32 x 4: step, period, countdown, phase
constexpr int32_t kFinalStep = 100;
constexpr int32_t kTransformSound = 45, kTransformSoundB = 95;
// Two palette slots per battler, one for each form: battler 6 has 9 + 2 * 6 = 21 for form 0 and 22
// for form 1.
constexpr uint32_t kFormPaletteBase = 9;
constexpr int32_t kWaitFrames = 20;
constexpr uint32_t kWaitTimed = 0x2;
constexpr uint32_t kDead = 0x80;                // status word 1
constexpr uint32_t kDanger = 1u << 29;          // status word 2
constexpr uint32_t kSwapGroup = 1u << 26;       // status word 3
constexpr uint32_t kEnemySwapped = 0x4000;      // battleFlags2
constexpr uint32_t kReturnColour = 0xffffff00;  // the return's white fade
constexpr int32_t kGoneAnime = 9;

BattleClass* battle_at(uint64_t self) { return guest_ptr<BattleClass>(self); }
BTLACT* act_at(uint64_t act) { return guest_ptr<BTLACT>(act); }
uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }
// Reads the k-th s32 of a table in the guest image: k = 3 of kTransformStart is read at 0x6faec.
int32_t image_word(uint64_t offset, int k) { return guest_read<int32_t>(guest_image_addr(offset + 4ull * k)); }

// The object's animation control given the animation data of form `form`
// (0 or 1: the low bit); nothing without an object.
void show_form(GuestFrame& frame, GuestContext* ctx, uint64_t act, int32_t form) {
  const BTLACT* b = act_at(act);
  if (b->object == 0) return;
  // Masking to the low bit keeps the index inside the two controls even when the caller's form
  // offset has grown over many flips or gone negative.
  const uint64_t data = act + offsetof(BTLACT, anim) + static_cast<uint64_t>(form & 1) * sizeof(KelAnmCtrl);
  call_args(frame, ctx, KelAnmCtrl_CopyAnimeData, {b->object + offsetof(KelObjCtrl, anime), data});
}

void set_visible(BTLACT* b, bool on) {
  if (b->object != 0) guest_ptr<KelObjCtrl>(b->object)->anime.visible = on;
}

// A flicker's countdown: true (a flip) once its value before the decrement
// is 0 or less.
bool countdown(int32_t& t) {
  // The test uses the old value, so a countdown of 2 waits two calls and flips on the third, and
  // one of 0 flips at once.
  const int32_t before = t;
  t = arm::sub(t, 1);
  return before <= 0;
}

// After a flip the phase steps by `phase_step`; the phase before the step
// decides: while it lasted the countdown restarts from the period, else the
// phase restarts at 3 and the period shrinks by one, the flicker ending at
// step 100 when the period had run out already.
void next_phase(BtlActionEntry& e, int32_t& p, int32_t& t, int32_t& f, int32_t phase_step) {
  // With a step of -1 a restart at 3 gives four flips (phases 3, 2, 1, 0) before the period
  // shrinks again. From period 1 and phase 0, the period becomes 0 and so does the countdown: the
  // next four calls all flip, and the fourth finds the period at 0 and ends the flicker.
  const int32_t phase = f;
  f = arm::add(f, phase_step);
  if (phase > 0) {
    t = p;
    return;
  }
  f = 3;
  const int32_t period = p;
  p = arm::sub(p, 1);
  // The old period is tested, so a period of 0 still gets its full run of flips.
  if (period <= 0)
    action_step(e) = kFinalStep;
  else
    t = p;
}

}  // namespace

GUEST_NAMED(BattleClass_EneActionStart, "BattleClass::EneActionStart(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BtlActionEntry* e = top_entry(act_at(ctx->x[20]));
  if (e == nullptr) return;
  switch (action_step(*e)) {
    case 0:
      call_args(frame, ctx, BattleClass_SetPlayAction,
                {ctx->x[19], ctx->x[20], static_cast<uint32_t>(battle_at(ctx->x[19])->enemy_action_mode)});
      // SetPlayAction has put the turn's action on top of this one, but e was taken before the
      // call and still points at the entry below. Looking up the top entry again here would write
      // the step into the new action instead.
      action_step(*e) = 1;
      return;
    case 1:
      // Reached once the turn's action has ended and this entry is on top again; it is then
      // replaced, not stacked upon.
      call_args(frame, ctx, BattleClass_ChangeAction, {ctx->x[19], ctx->x[20], kTurnEndAction});
      return;
    default:
      return;
  }
}

// Safe form: an enemy without a scene object flips nothing.
GUEST_NAMED(BattleClass_EneActionTransform, "BattleClass::EneActionTransform(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  BtlActionEntry* e = top_entry(act_at(act));
  if (e == nullptr) return;
  int32_t& p = action_work(*e, 0);
  int32_t& t = action_work(*e, 1);
  int32_t& f = action_work(*e, 2);
  int32_t& g = action_work(*e, 3);
  switch (action_step(*e)) {
    case 0:
      p = image_word(kTransformStart, 0);
      t = image_word(kTransformStart, 1);
      f = image_word(kTransformStart, 2);
      g = image_word(kTransformStart, 3);
      call_args(
          frame, ctx, SoundCtrlClass_ReserveSE2,
          {sound(), static_cast<uint32_t>(word_at(act_at(act), kBtlValueA) != 0 ? kTransformSoundB : kTransformSound)});
      action_step(*e) = 1;
      // The countdown starts in this same call, so a starting countdown of 0 flips right away.
      [[fallthrough]];
    case 1:
      if (!countdown(t)) return;
      // transform_kind stays unchanged during the flicker; only the offset g moves. With kind 0,
      // offset 1 and an increment of 1, the flips show forms 1, 0, 1 and so on.
      show_form(frame, ctx, act, arm::add(act_at(act)->transform_kind, g));
      g = arm::add(g, image_word(kTransformSteps, 1));
      next_phase(*e, p, t, f, image_word(kTransformSteps, 0));
      return;
    case kFinalStep: {
      BTLACT* b = act_at(act);
      // The slot belongs to the form being left, so it has to be worked out before transform_kind
      // is toggled below.
      const uint32_t slot = static_cast<uint32_t>(
          arm::add(arm::add(static_cast<int32_t>(kFormPaletteBase), arm::mul(2, b->id)), b->transform_kind));
      call_args(frame, ctx, PaletteCtrlClass_ResetPaletteEvent, {battle::palette(), slot});
      call_args(frame, ctx, PaletteCtrlClass_DisposeImage, {battle::palette(), slot});
      b = act_at(act);
      b->transform_kind = arm::add(b->transform_kind, 1) & 1;
      show_form(frame, ctx, act, b->transform_kind);
      // Comes after show_form, since copying the form's animation data later would overwrite the
      // wait animation chosen here.
      call_args(frame, ctx, BattleClass_SetChrWaitAnim, {self, act});
      call_args(frame, ctx, BattleClass_SetStatusPal, {self, act});
      call_args(frame, ctx, BattleClass_ResetAction, {self, act});
      return;
    }
    default:
      return;
  }
}

GUEST_NAMED(BattleClass_EneActionReturn, "BattleClass::EneActionReturn(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  BtlActionEntry* e = top_entry(act_at(act));
  if (e == nullptr) return;
  switch (action_step(*e)) {
    case 0: {
      call_args(frame, ctx, BattleClass_SetStatusPal, {self, act});
      const uint64_t pal = battle::palette();
      each_slot(act_at(act), [&](uint32_t slot) {
        call_args_stack(frame, ctx, PaletteCtrlClass_SetPaletteEventAll,
                        {pal, slot, 1, kReturnColour, 255, 255, 255, static_cast<uint32_t>(kWaitFrames)}, {1, 0});
      });
      action_step(*e) = 1;
      return;
    }
    case 1: {
      // The palette events were set a call earlier, so the enemy appears with its fade already in
      // place.
      set_visible(act_at(act), true);
      BattleClass* s = battle_at(self);
      s->wait_flags |= kWaitTimed;
      // Raises the wait but never shortens it: 5 becomes 20, while 30 stays 30.
      if (s->wait_count < kWaitFrames) s->wait_count = kWaitFrames;
      action_step(*e) = 2;
      return;
    }
    case 2: {
      call_args(frame, ctx, BattleClass_ResetAction, {self, act});
      BTLACT* b = act_at(act);
      // Until this step the enemy is visible but still marked dead; the mark is lifted for side 1
      // only.
      if (b->side != 1) return;
      status1(b) &= ~kDead;
      set_visible(b, true);
      return;
    }
    default:
      return;
  }
}

GUEST_NAMED(BattleClass_EneActionSwap, "BattleClass::EneActionSwap(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  BtlActionEntry* e = top_entry(act_at(act));
  if (e == nullptr) return;
  // The living enemies of act's group and the dead ones of the other group.
  auto switching = [&](int32_t i) {
    // True when "dead" and "in the other group" agree. For an act of group 0, a living battler of
    // group 0 and a dead one of group 1 switch; a dead one of group 0 and a living one of group 1
    // stay as they are.
    BTLACT* b = &battle_at(self)->act[i];
    if (b->in_use == 0) return false;
    const bool other = ((status3(b) ^ status3(act_at(act))) & kSwapGroup) != 0;
    return ((status1(b) & kDead) != 0) == other;
  };
  switch (action_step(*e)) {
    case 0:
      // The next step comes from the table as well, and the countdown first runs on the following
      // call, unlike in the form change.
      action_step(*e) = image_word(kSwapStart, 0);
      action_work(*e, 0) = image_word(kSwapStart, 1);
      action_work(*e, 1) = image_word(kSwapStart, 2);
      action_work(*e, 2) = image_word(kSwapStart, 3);
      return;
    case 1: {
      if (!countdown(action_work(*e, 1))) return;
      for (int32_t i = kFirstEnemy; i < kBattlers; ++i) {
        if (!switching(i)) continue;
        BTLACT* b = &battle_at(self)->act[i];
        // Death bits don't change during the flicker, so the same battlers are toggled at each
        // flip: the leaving ones vanish as the coming ones appear.
        if (b->object != 0) set_visible(b, !guest_ptr<KelObjCtrl>(b->object)->anime.visible);
      }
      next_phase(*e, action_work(*e, 0), action_work(*e, 1), action_work(*e, 2), -1);
      return;
    }
    case kFinalStep:
      // The counter is kept in x21, which is why this frame saves one register more than the
      // others.
      for (ctx->x[21] = kFirstEnemy; ctx->x[21] < static_cast<uint64_t>(kBattlers); ++ctx->x[21]) {
        const int32_t i = static_cast<int32_t>(ctx->x[21]);
        if (!switching(i)) continue;
        const uint64_t b_addr = battler_addr(self, i);
        BTLACT* b = act_at(b_addr);
        BattleClass* s = battle_at(self);
        // The death bit still tells the direction here: set means coming in, clear means going
        // out. One enemy each way leaves enemies_alive as it was.
        if ((status1(b) & kDead) != 0) {
          s->enemies_alive = arm::add(s->enemies_alive, 1);
          b->hp = b->max_hp;
          call_args(frame, ctx, BattleClass_ClsDeadChrStatus, {self, b_addr});
          b = act_at(b_addr);
          // Worked out again from the refilled hp: 80 of 80 is above 80 / 8 = 10, so kDanger is
          // cleared.
          status2(b) = b->hp <= arm::div(b->max_hp, 8) ? status2(b) | kDanger : status2(b) & ~kDanger;
          if (b->side == 1) {
            status1(b) &= ~kDead;
            set_visible(b, true);
          }
        } else {
          s->enemies_alive = arm::sub(s->enemies_alive, 1);
          b->hp = 0;
          call_args(frame, ctx, BattleClass_ClsDeadChrStatus, {self, b_addr});
          b = act_at(b_addr);
          if (b->side == 1) {
            status1(b) |= kDead;
            // A battler with this flag is given the gone animation in place of being hidden.
            if (b->flags[kBtlCharaModel] != 0) {
              if (b->object != 0)
                call_args(frame, ctx, KelAnmCtrl_SetAnimeID,
                          {b->object + offsetof(KelObjCtrl, anime), static_cast<uint32_t>(kGoneAnime)});
            } else {
              set_visible(b, false);
            }
          }
        }
        // Both directions drop their running action, queued command and gauge. A living act
        // belongs to its own group, so this also ends the swap's own entry.
        call_args(frame, ctx, BattleClass_ResetAction, {self, b_addr});
        call_args(frame, ctx, BattleClass_ClearCommand, {self, b_addr});
        call_args(frame, ctx, BattleClass_InitATBWait, {self, b_addr});
      }
      battle_at(self)->state_flags |= kEnemySwapped;
      return;
    default:
      return;
  }
}

// A battler's idle animation chosen from its statuses: dead, unable or
// hit-stunned, guarding, its command pose; the escape pose of the party;
// the facing; the pause under stop; the status display and the idle effect.
//
// The hold and escape-pose bytes are the record's last two (+2110, +2111).
// The model's pause is its animation control's
// running byte (cleared while paused).
#include "game/battle/battle_class.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/effect_play.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace battlers;

namespace {

constexpr size_t kHoldWaitAnime = kBtlHoldWaitAnim, kEscapePose = kBtlEscapePose;
constexpr size_t kWaitEffectBank = 400, kWaitEffectId = 404, kWaitEffectParam = 408;
constexpr int32_t kWaitEffectLayer = 7;
constexpr int32_t kDeadAnime = 9, kUnableAnime = 3, kGuardAnime = 1, kEscapeAnime = 13;

uint8_t& byte_at(BTLACT* b, size_t offset) { return reinterpret_cast<uint8_t*>(b)[offset]; }

}  // namespace

GUEST_NAMED(BattleClass_SetChrWaitAnim, "BattleClass::SetChrWaitAnim(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  // The hold byte stops everything, including the facing, the pause and the effects, not just the
  // choice of animation.
  if (byte_at(b, kHoldWaitAnime) != 0) return;
  int32_t base = word_at(b, kCommandPose);
  // Word 2 bit 17 replaces the command pose: animation 0 when word 1 has bit 4 or 5, otherwise 10.
  if ((status2(b) & 0x20000u) != 0) base = (status1(b) & 0x30u) != 0 ? 0 : 10;
  const bool mirrored = (status3(b) & 0x8000u) != 0 || (b->side != 0 && (status1(b) & 0x400u) != 0);
  const uint64_t o = b->object;
  if (o != 0) {
    KelObjCtrl* obj = guest_ptr<KelObjCtrl>(o);
    // Only bit 0 belongs to the facing; the other flip bits are kept.
    obj->flip = mirrored ? (obj->flip | 1) : (obj->flip & ~1);
    obj->mirrored = mirrored ? 1 : 0;
  }
  // Stored even without a model, since a wait effect started further down takes its facing from
  // it.
  b->effect_flag = mirrored ? 1 : 0;
  // This mask only bars the escape pose and differs from the one that picks animation 3: word 1
  // bit 10 bars the escape but leaves the command pose.
  const bool unable = (status1(b) & 0x1ec0u) != 0 || (status2(b) & 0x2u) != 0;
  const bool acting = b->action_busy != 0;
  int32_t anime = base;
  bool show = true, paused = false, escaping = false;
  // An acting battler keeps its pose whatever its statuses, and its escape byte is left alone.
  if (!acting) {
    byte_at(b, kEscapePose) = 0;
    // The tests run from strongest to weakest, so a battler with both the dead bit and a guard bit
    // gets animation 9.
    if ((status1(b) & 0x80u) != 0) {
      anime = kDeadAnime;
      show = false;
    } else if ((status1(b) & 0x594fu) != 0 || (status2(b) & 0x20000001u) != 0) {
      anime = kUnableAnime;
    } else if ((status2(b) & 0x13900000u) != 0 || (status4(b) & 0x100u) != 0) {
      anime = kGuardAnime;
      show = false;
    }
    const bool party_escape = (guest_ptr<BattleClass>(ctx->x[19])->state_flags & 1u) != 0;
    // Comes after the status choice and overrides it: word 1 bit 0 alone picks 3 above, yet
    // becomes 13 while the party escapes. A dead battler keeps 9, since bit 7 is in the unable
    // mask.
    if (b->side == 0 && (status2(b) & 0x20002u) == 0 && !mirrored && !unable && party_escape) {
      anime = kEscapeAnime;
      // Turns the model without marking it mirrored, so obj->mirrored and effect_flag stay 0.
      if (o != 0) guest_ptr<KelObjCtrl>(o)->flip |= 1;
      byte_at(b, kEscapePose) = 1;
      show = false;
      escaping = true;
    }
  }
  if (!escaping) {
    // Tested outside the acting branch, so stop pauses an acting battler too.
    if ((status2(b) & 0x2u) != 0) {
      paused = true;
      if (b->wait_effect != 0) {
        call_args(frame, ctx, BattleClass_ReleaseWaitEffect, {ctx->x[19], ctx->x[20]});
        // Keeps this same call from starting a new effect in place of the one just released.
        show = false;
      }
    }
  }
  b = guest_ptr<BTLACT>(ctx->x[20]);
  if (o != 0) {
    call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {o + offsetof(KelObjCtrl, anime), static_cast<uint32_t>(anime)});
    // Written after the animation is set, so the pause has the last word on the running byte.
    guest_ptr<KelObjCtrl>(o)->anime.playing = !paused;
  }
  b = guest_ptr<BTLACT>(ctx->x[20]);
  // Word 4 bit 24 hides the status display and drops the effect, for an acting battler as well.
  if ((status4(b) & 0x1000000u) != 0) {
    call_args(frame, ctx, BattleClass_SetChrStatusNoDisp, {ctx->x[19], ctx->x[20]});
    call_args(frame, ctx, BattleClass_ReleaseWaitEffect, {ctx->x[19], ctx->x[20]});
    return;
  }
  if (acting) return;
  call_args(frame, ctx, BattleClass_SetChrStatusDisp, {ctx->x[19], ctx->x[20]});
  b = guest_ptr<BTLACT>(ctx->x[20]);
  const int32_t bank = word_at(b, kWaitEffectBank);
  // One wait effect at a time: without the handle test, repeated calls would stack effects on the
  // model. A bank below 1 means there is none to play.
  if (!show || b->wait_effect != 0 || bank < 1) return;
  guest_set_pointer(ctx, 0, ctx->x[19]);
  guest_set_word(ctx, 1, static_cast<uint32_t>(bank));
  guest_set_word(ctx, 2, static_cast<uint32_t>(word_at(b, kWaitEffectId)));
  guest_set_pointer(ctx, 3, b->object);
  guest_set_pointer(ctx, 4, 0);
  guest_set_word(ctx, 5, static_cast<uint32_t>(word_at(b, kWaitEffectParam)));
  guest_set_word(ctx, 6, static_cast<uint32_t>(kWaitEffectLayer));
  guest_set_word(ctx, 7, static_cast<uint32_t>(b->effect_id));
  frame.call(BattleClass_EffectPlay);
  const uint64_t e = guest_pointer(ctx, 0);
  // The handle stays 0, so a later call can try again.
  if (e == 0) return;
  b = guest_ptr<BTLACT>(ctx->x[20]);
  KelEfcCtrl* c = guest_ptr<KelEfcCtrl>(e);
  if (b->effect_flag != 0) c->flip = 1;
  b->wait_effect = e;
  c->in_use = 0;
  c->persistent = true;
}

// The battle's thin operations on the engine's pools: taking a control and
// giving it back, a background effect slot's release, the managers' drawing
// and queries, and the setters of the background screen effect.
#include "game/battle/battle_class.h"
#include "game/battle/battle_pools.guest.h"
#include "game/battle/screen_effect.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "game/engine/scene/scene_pool.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

uint64_t manager(GuestFrame& frame, GuestContext* ctx, GuestFn accessor) {
  frame.call(accessor);
  return guest_pointer(ctx, 0);
}

// The pool's free head taken (0 when none).
void take(GuestContext* ctx, GuestCaller caller, GuestFn accessor, GuestFn alloc) {
  GuestFrame frame(ctx, caller, 16);
  guest_return_pointer(ctx, call_args(frame, ctx, alloc, {manager(frame, ctx, accessor)}));
}

// The control back to its pool when its first activity byte is set. Safe
// form: the byte is cleared after the return (the pool leaves it set), so a
// second give-back does nothing instead of pushing the control on the free
// list twice.
void give_back(GuestFrame& frame, GuestContext* ctx, GuestFn accessor, GuestFn free, uint64_t c) {
  if (guest_ptr<PooledHeader>(c)->in_use == 0) return;
  call_args(frame, ctx, free, {manager(frame, ctx, accessor), c});
  guest_ptr<PooledHeader>(c)->in_use = 0;
}

ScreenEffectWork* background_effect(GuestContext* ctx) {
  return guest_ptr<ScreenEffectWork>(guest_addr(guest_ptr<BattleClass>(guest_pointer(ctx, 0))->screen_effect[0]));
}

}  // namespace

GUEST_NAMED(BattleClass_AllocObjCtrl, "BattleClass::AllocObjCtrl()") {
  take(ctx, kPlace, GetObjManager, KelObjectAllocater_KelObjCtrl_Alloc);
}
GUEST_NAMED(BattleClass_AllocEfcCtrl, "BattleClass::AllocEfcCtrl()") {
  take(ctx, kPlace, GetEfcManager, KelObjectAllocater_KelEfcCtrl_Alloc);
}
GUEST_NAMED(BattleClass_AllocParticle, "BattleClass::AllocParticle()") {
  take(ctx, kPlace, GetParticleManager, KelObjectAllocater_KelParticle_Alloc);
}

GUEST_NAMED(BattleClass_FreeObjCtrl, "BattleClass::FreeObjCtrl(KelObjCtrl&)") {
  GuestFrame frame(ctx, kPlace, 16);
  give_back(frame, ctx, GetObjManager, KelObjectAllocater_KelObjCtrl_Free, guest_pointer(ctx, 1));
}
GUEST_NAMED(BattleClass_FreeEfcCtrl, "BattleClass::FreeEfcCtrl(KelEfcCtrl&)") {
  GuestFrame frame(ctx, kPlace, 16);
  give_back(frame, ctx, GetEfcManager, KelObjectAllocater_KelEfcCtrl_Free, guest_pointer(ctx, 1));
}

// Background effect slot n emptied: its control no longer held, given back
// when still active. Safe form: slots other than 0 and 1 do not exist.
GUEST_NAMED(BattleClass_ReleaseBtlBgEffect, "BattleClass::ReleaseBtlBgEffect(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const int32_t n = guest_int(ctx, 1);
  if (n != 0 && n != 1) return;
  const uint64_t slot = guest_pointer(ctx, 0) + offsetof(BattleClass, bg_effect) + 8 * static_cast<uint64_t>(n);
  const uint64_t e = guest_read<uint64_t>(slot);
  if (e == 0) return;
  guest_ptr<KelEfcCtrl>(e)->persistent = false;
  give_back(frame, ctx, GetEfcManager, KelObjectAllocater_KelEfcCtrl_Free, e);
  guest_write<uint64_t>(slot, 0);
}

GUEST_NAMED(BattleClass_AnmCtrlWorkDraw, "BattleClass::AnmCtrlWorkDraw(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t g = guest_pointer(ctx, 1);
  call_args(frame, ctx, KelAnmManager_Draw, {manager(frame, ctx, GetAnmManager), g});
}
GUEST_NAMED(BattleClass_ObjCtrlWorkDraw, "BattleClass::ObjCtrlWorkDraw(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t g = guest_pointer(ctx, 1);
  call_args(frame, ctx, KelObjManager_Draw, {manager(frame, ctx, GetObjManager), g});
}
GUEST_NAMED(BattleClass_EfcCtrlWorkDraw, "BattleClass::EfcCtrlWorkDraw(KelGraphics3D*, matrix44*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t g = guest_pointer(ctx, 1), m = guest_pointer(ctx, 2);
  call_args(frame, ctx, KelEfcManager_Draw, {manager(frame, ctx, GetEfcManager), g, m});
}
GUEST_NAMED(BattleClass_IsObjCtrlWorkMoving, "BattleClass::IsObjCtrlWorkMoving()") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_bool(
      ctx, (call_args(frame, ctx, KelObjManager_IsObjMoving, {manager(frame, ctx, GetObjManager)}) & 0xff) != 0);
}
GUEST_NAMED(BattleClass_IsEfcCtrlWorkPlaying, "BattleClass::IsEfcCtrlWorkPlaying()") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_bool(ctx,
                    (call_args(frame, ctx, KelEfcManager_IsPlaying, {manager(frame, ctx, GetEfcManager)}) & 0xff) != 0);
}

// ---- the background screen effect ----

GUEST_NAMED(BattleClass_StartScreenFadeBg, "BattleClass::StartScreenFadeBg(unsigned int, unsigned int, int, bool)") {
  ScreenEffectWork* w = background_effect(ctx);
  const uint32_t from = guest_uint(ctx, 1), to = guest_uint(ctx, 2);
  const int32_t frames = guest_int(ctx, 3);
  const bool keep = (guest_uint(ctx, 4) & 0xff) != 0;
  // The arguments hold alpha in their top byte; the record keeps red in its
  // top byte, as ScreenEffectDraw reads it.
  w->colour_from = static_cast<int32_t>((from & 0xffffffu) << 8);
  w->colour_to = static_cast<int32_t>((to & 0xffffffu) << 8);
  w->alpha_from = static_cast<int32_t>(from >> 24);
  w->alpha_to = static_cast<int32_t>(to >> 24);
  w->remaining = w->duration = frames;
  w->flags = keep ? (w->flags | 0x07) : ((w->flags & ~0x0f) | 0x03);
}

GUEST_NAMED(BattleClass_StopScreenEffectBg, "BattleClass::StopScreenEffectBg()") {
  background_effect(ctx)->flags &= ~0x33;
}

GUEST_NAMED(BattleClass_SetScreenTintBg, "BattleClass::SetScreenTintBg(int, int, int)") {
  ScreenEffectWork* w = background_effect(ctx);
  w->tint_colour = guest_int(ctx, 1);
  w->tint_wait = w->tint_wait_start = guest_int(ctx, 2);
  w->tint_param = guest_int(ctx, 3);
  w->flags |= 0x30;
}

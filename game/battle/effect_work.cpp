// The battle's effect work: the four scene pools re-chained for a battle (or
// the field's and the title's effects), the reference-work range, the list
// of enemies to appear and the battler records' reset.
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/effect_work.guest.h"
#include "game/core/state/btlact.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/particle.guest.h"
#include "game/engine/scene/particle.h"
#include "game/engine/scene/scene_pool.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

constexpr int32_t kReferenceWorkCount = 512;

struct PoolKind {
  GuestFn manager;  // the game object's accessor
  uint64_t size;    // bytes of one control
  GuestFn initialize;
  GuestFn finalize;  // null: the pool's controls are not finalised on release
};
const PoolKind kAnmPool{GetAnmManager, sizeof(KelAnmCtrl), KelAnmCtrl_Initialize, nullptr};
const PoolKind kObjPool{GetObjManager, sizeof(KelObjCtrl), KelObjCtrl_Initialize, KelObjCtrl_Finalize};
const PoolKind kEfcPool{GetEfcManager, sizeof(KelEfcCtrl), KelEfcCtrl_Initialize, KelEfcCtrl_Finalize};
const PoolKind kParticlePool{GetParticleManager, sizeof(KelParticle), KelParticle_Initialize, KelParticle_Finalize};

uint64_t manager_of(GuestFrame& frame, GuestContext* ctx, const PoolKind& k) {
  frame.call(k.manager);
  return guest_pointer(ctx, 0);
}

// The lists emptied, then every control Initialized and pushed on the free
// list in array order: the last one heads it.
void rechain(GuestFrame& frame, GuestContext* ctx, const PoolKind& k) {
  const uint64_t m = manager_of(frame, ctx, k);
  KelObjectAllocater* p = guest_ptr<KelObjectAllocater>(m);
  p->head = p->tail = p->free_list = 0;
  for (int32_t i = 0; i < guest_ptr<KelObjectAllocater>(m)->count; ++i) {
    const uint64_t c = guest_ptr<KelObjectAllocater>(m)->controls + static_cast<uint64_t>(i) * k.size;
    call_args(frame, ctx, k.initialize, {c});
    PooledHeader* h = guest_ptr<PooledHeader>(c);
    h->next = guest_ptr<KelObjectAllocater>(m)->free_list;
    h->prev = 0;
    guest_ptr<KelObjectAllocater>(m)->free_list = c;
  }
}

// Every control whose first byte is set finalised, in array order; then the
// pool re-chained.
void release_pool(GuestFrame& frame, GuestContext* ctx, const PoolKind& k) {
  const uint64_t m = manager_of(frame, ctx, k);
  for (int32_t i = 0; i < guest_ptr<KelObjectAllocater>(m)->count; ++i) {
    const uint64_t c = guest_ptr<KelObjectAllocater>(m)->controls + static_cast<uint64_t>(i) * k.size;
    if (guest_read<uint8_t>(c) != 0) call_args(frame, ctx, k.finalize, {c});
  }
  rechain(frame, ctx, k);
}

void init_reference_work(GuestFrame& frame, GuestContext* ctx, int32_t first) {
  frame.call(GetTextureManager);
  call_args(frame, ctx, KelTextureManager_InitReferenceWork,
            {guest_pointer(ctx, 0), static_cast<uint32_t>(first), kReferenceWorkCount});
}

}  // namespace

GUEST_FUNCTION(BattleClass_InitAppearEnemy, 0x382418, "BattleClass::InitAppearEnemy()") {
  BattleClass* b = guest_ptr<BattleClass>(guest_pointer(ctx, 0));
  b->appear_count = 0;
  std::memset(b->appear, 0xFF, sizeof b->appear);
}

GUEST_FUNCTION(BattleClass_SetReferenceWorkBase, 0x382448, "BattleClass::SetReferenceWorkBase(int)") {
  GuestFrame frame(ctx, kOffset, 16);
  init_reference_work(frame, ctx, guest_int(ctx, 1));
}

// The reference-work range from texture n; the animation, object, effect
// and particle pools re-chained, in that order.
GUEST_NAMED(BattleClass_InitEffectWork, "BattleClass::InitEffectWork(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  init_reference_work(frame, ctx, guest_int(ctx, 1));
  for (const PoolKind* k : {&kAnmPool, &kObjPool, &kEfcPool, &kParticlePool}) rechain(frame, ctx, *k);
}

// The particle, effect and object pools released; the animation pool keeps
// its controls.
GUEST_NAMED(BattleClass_ReleaseEffectWork, "BattleClass::ReleaseEffectWork()") {
  GuestFrame frame(ctx, kPlace, 16);
  for (const PoolKind* k : {&kParticlePool, &kEfcPool, &kObjPool}) release_pool(frame, ctx, *k);
}

GUEST_NAMED(BattleClass_InitBtlAct, "BattleClass::InitBtlAct()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  for (int32_t i = 0; i < kBattlers; ++i) {
    const uint64_t act = self + offsetof(BattleClass, act) + static_cast<uint64_t>(i) * sizeof(BTLACT);
    call_args(frame, ctx, BTLACT_Init, {act});
    guest_ptr<BTLACT>(act)->id = i;
  }
}

GUEST_FUNCTION(BattleClass_InitAnmCtrlWork, 0x3836dc, "BattleClass::InitAnmCtrlWork()") {
  GuestFrame frame(ctx, kOffset, 16);
  rechain(frame, ctx, kAnmPool);
}
GUEST_FUNCTION(BattleClass_InitObjCtrlWork, 0x383754, "BattleClass::InitObjCtrlWork()") {
  GuestFrame frame(ctx, kOffset, 16);
  rechain(frame, ctx, kObjPool);
}
GUEST_FUNCTION(BattleClass_InitEfcCtrlWork, 0x3837cc, "BattleClass::InitEfcCtrlWork()") {
  GuestFrame frame(ctx, kOffset, 16);
  rechain(frame, ctx, kEfcPool);
}
GUEST_FUNCTION(BattleClass_InitParticleWork, 0x383844, "BattleClass::InitParticleWork()") {
  GuestFrame frame(ctx, kOffset, 16);
  rechain(frame, ctx, kParticlePool);
}
GUEST_FUNCTION(BattleClass_ReleaseParticleWork, 0x3838bc, "BattleClass::ReleaseParticleWork()") {
  GuestFrame frame(ctx, kOffset, 16);
  release_pool(frame, ctx, kParticlePool);
}
GUEST_FUNCTION(BattleClass_ReleaseEfcCtrlWork, 0x383980, "BattleClass::ReleaseEfcCtrlWork()") {
  GuestFrame frame(ctx, kOffset, 16);
  release_pool(frame, ctx, kEfcPool);
}
GUEST_FUNCTION(BattleClass_ReleaseObjCtrlWork, 0x383a44, "BattleClass::ReleaseObjCtrlWork()") {
  GuestFrame frame(ctx, kOffset, 16);
  release_pool(frame, ctx, kObjPool);
}

// The animation pool's counterpart of ReleaseEffectWork: its controls in use
// finalised, then re-chained.
GUEST_NAMED(BattleClass_ReleaseAnmCtrlWork, "BattleClass::ReleaseAnmCtrlWork()") {
  GuestFrame frame(ctx, kPlace, 16);
  const PoolKind k{GetAnmManager, sizeof(KelAnmCtrl), KelAnmCtrl_Initialize, KelAnmCtrl_Finalize};
  release_pool(frame, ctx, k);
}

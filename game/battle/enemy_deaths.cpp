// Enemy death state machines: the normal death (the image breaks into
// strips that slide left) and the cut death (three strips that drift apart
// and fade). The strips are particles of the particle manager cut out of
// the enemy's first image.
#include "game/battle/action_entry.h"
#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_loads.h"
#include "game/battle/battlers.h"
#include "game/battle/enemy_deaths.guest.h"
#include "game/battle/model_slots.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/particle.guest.h"
#include "game/engine/scene/particle.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace battlers;

namespace {

constexpr uint64_t kStripLife = 0x6f660;  // 2 x s32: the strips' kind and life
constexpr uint64_t kCutLife = 0x6f4c8;
constexpr int32_t kFinalStep = 100;
constexpr uint32_t kDead = 0x80;             // status word 1
constexpr uint32_t kSecondSound = 1u << 18;  // status word 3
constexpr uint32_t kWaitTimed = 0x2;
constexpr int32_t kGoneAnime = 9;
constexpr int32_t kDeathSound = 13, kDeathSoundB = 11, kCutSound = 104;

BattleClass* battle_at(uint64_t self) { return guest_ptr<BattleClass>(self); }
BTLACT* act_at(uint64_t act) { return guest_ptr<BTLACT>(act); }
uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }

// The first image of the enemy's object, 0 when none.
uint64_t first_image(const BTLACT* b) {
  if (b->object == 0) return 0;
  const KelAnmCtrl& a = guest_ptr<KelObjCtrl>(b->object)->anime;
  if (a.image_count <= 0 || a.image_list == 0) return 0;
  return guest_read<uint64_t>(a.image_list);
}

void wait_frames(BattleClass* s, int32_t frames) {
  if (s->wait_count < frames) s->wait_count = frames;
  s->wait_flags |= kWaitTimed;
}

// A new particle of the manager with its life from `life` and the image as
// its texture; 0 when the pool has none free.
uint64_t new_particle(GuestFrame& frame, GuestContext* ctx, uint64_t life, uint64_t image) {
  const uint64_t manager = call_args(frame, ctx, GetParticleManager, {});
  const uint64_t p = call_args(frame, ctx, KelObjectAllocater_KelParticle_Alloc, {manager});
  if (p == 0) return 0;
  KelParticle* q = guest_ptr<KelParticle>(p);
  q->allocated = 1;
  q->in_use = q->managed = 1;
  q->kind = guest_read<int32_t>(guest_image_addr(life));
  q->life = guest_read<int32_t>(guest_image_addr(life + 4));
  q->texture = image;
  return p;
}

void set(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint64_t p, std::initializer_list<float> values) {
  call_args_float(frame, ctx, fn, {p}, values);
}

// A horizontal strip i of height sh of the w-wide image, centred on x and
// y0 + i x sh, moving at vx.
void strip(GuestFrame& frame, GuestContext* ctx, uint64_t p, float w, float sh, int32_t i, float x, float y0,
           float vx) {
  const float v = static_cast<float>(i) * sh;
  set(frame, ctx, KelParticle_SetSize, p, {w, sh});
  set(frame, ctx, KelParticle_SetTextureUV, p, {0.0f, v, w, sh});
  set(frame, ctx, KelParticle_SetPosition, p, {x, y0 + v, 0.0f});
  set(frame, ctx, KelParticle_SetPositionVelocity, p, {vx, 0.0f, 0.0f});
}

// ResetAction, the death bit of an enemy, and animation 9 or the object
// hidden.
void common_end(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  call_args(frame, ctx, BattleClass_ResetAction, {self, act});
  BTLACT* b = act_at(act);
  if (b->side == 1) status1(b) |= kDead;
  if (b->object == 0) return;
  if (b->flags[kBtlCharaModel] != 0)
    call_args(frame, ctx, KelAnmCtrl_SetAnimeID,
              {b->object + offsetof(KelObjCtrl, anime), static_cast<uint32_t>(kGoneAnime)});
  else
    guest_ptr<KelObjCtrl>(b->object)->anime.visible = false;
}

}  // namespace

// Safe form: an image of height or width 0 gives no strips (nothing divides
// by its size).
GUEST_NAMED(BattleClass_EneActionDead, "BattleClass::EneActionDead(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  BtlActionEntry* e = top_entry(act_at(act));
  if (e == nullptr) return;
  if (action_step(*e) == kFinalStep) {
    call_args(frame, ctx, SoundCtrlClass_Stop, {sound(), 2, 0});
    common_end(frame, ctx, self, act);
    return;
  }
  if (action_step(*e) != 0) return;
  if (act_at(act)->flags[kBtlCharaModel] != 0) {
    action_step(*e) = kFinalStep;
    return;
  }
  const uint64_t pal = battle::palette();
  each_slot(act_at(act), [&](uint32_t slot) {
    call_args(frame, ctx, PaletteCtrlClass_SetPaletteColor, {pal, slot, 0, 0xff40ffffu, 255, 0x402040ffu, 255});
    call_args_stack(frame, ctx, PaletteCtrlClass_SetPaletteEventAll,
                    {pal, slot, 1, 0xff00ff00u, 255, 0xff00ffffu, 255, 20}, {0, 0});
  });
  const uint64_t image = first_image(act_at(act));
  if (image != 0) {
    const KelTexture* t = guest_ptr<KelTexture>(image);
    const int32_t w = t->image_width, h = t->image_height;
    const int32_t n = std::max(3, arm::f2i(static_cast<float>(h) * 0.125f));
    const int32_t sh = arm::div(h, n);
    const KelObjCtrl* o = guest_ptr<KelObjCtrl>(act_at(act)->object);
    const float x = o->position.x;
    const float y0 = o->position.y - static_cast<float>(h) / 2.0f + static_cast<float>(sh) / 2.0f;
    const float unit = static_cast<float>(w) / 20.0f * 2.0f / -3.0f / static_cast<float>(n);
    if (w > 0 && sh > 0) {
      for (int32_t i = 0; i < n; ++i) {
        const uint64_t p = new_particle(frame, ctx, kStripLife, image);
        if (p == 0) continue;
        strip(frame, ctx, p, static_cast<float>(w), static_cast<float>(sh), i, x, y0, static_cast<float>(n - i) * unit);
      }
    }
    guest_ptr<KelObjCtrl>(act_at(act)->object)->anime.visible = false;
  }
  BTLACT* b = act_at(act);
  int32_t se = kDeathSound;
  if ((status3(b) & kSecondSound) != 0) {
    se = kDeathSoundB;
    status3(b) &= ~kSecondSound;
  }
  call_args(frame, ctx, SoundCtrlClass_ReserveSE2, {sound(), static_cast<uint32_t>(se)});
  wait_frames(battle_at(self), 20);
  action_step(*top_entry(act_at(act))) = kFinalStep;
}

GUEST_NAMED(BattleClass_EneActionSeverDead, "BattleClass::EneActionSeverDead(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  BtlActionEntry* e = top_entry(act_at(act));
  if (e == nullptr) return;
  if (action_step(*e) == 1) {
    common_end(frame, ctx, self, act);
    return;
  }
  if (action_step(*e) != 0) return;
  const uint64_t pal = battle::palette();
  each_slot(act_at(act), [&](uint32_t slot) {
    call_args(frame, ctx, PaletteCtrlClass_SetPaletteEvent, {pal, slot, 1, 0, 160, 60, 0, 0});
  });
  const uint64_t image = first_image(act_at(act));
  if (image != 0 && act_at(act)->flags[kBtlCharaModel] == 0) {
    const KelTexture* t = guest_ptr<KelTexture>(image);
    const int32_t w = t->image_width, h = t->image_height;
    const int32_t sh = arm::div(h, 3);
    const KelObjCtrl* o = guest_ptr<KelObjCtrl>(act_at(act)->object);
    const float x = o->position.x;
    const float y0 = o->position.y - static_cast<float>(h) / 2.0f + static_cast<float>(sh) / 2.0f;
    const float v = static_cast<float>(w) / 60.0f;
    if (w > 0 && sh > 0) {
      for (int32_t i = 0; i < 3; ++i) {
        const uint64_t p = new_particle(frame, ctx, kCutLife, image);
        if (p == 0) continue;
        strip(frame, ctx, p, static_cast<float>(w), static_cast<float>(sh), i, x, y0, i == 1 ? v : -v);
        set(frame, ctx, KelParticle_SetColorVelocity, p, {0.0f, 0.0f, 0.0f, -1.0f / 60.0f});
      }
    }
    guest_ptr<KelObjCtrl>(act_at(act)->object)->anime.visible = false;
  }
  call_args(frame, ctx, SoundCtrlClass_ReserveSE2, {sound(), static_cast<uint32_t>(kCutSound)});
  wait_frames(battle_at(self), 60);
  action_step(*top_entry(act_at(act))) = 1;
}

// Enemy death state machines: the normal death (the image breaks into
// strips that slide left), the boss death (a red flash, then the image
// dissolves from the top in rows of small fragments while it and the
// background shake) and the cut death (three strips that drift apart and
// fade). Strips and fragments are particles of the particle manager cut out
// of the enemy's first image.
#include "game/battle/action_entry.h"
#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_loads.h"
#include "game/battle/battlers.h"
#include "game/battle/effect_play.guest.h"
#include "game/battle/enemy_deaths.guest.h"
#include "game/battle/model_slots.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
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
// The boss death: its handler table (a byte per step), the opening effect,
// the flash sound, the shake's first four words and the closing sound.
constexpr uint64_t kBossSteps = 0x318534;
constexpr int32_t kBossLastStep = 4;
constexpr uint64_t kBossShake = 0x6fbc0;
constexpr int32_t kBossEffect = 6, kBossVariant = 48, kBossLayer = 7;
constexpr float kBossEffectFrames = 120.0f;
constexpr int32_t kBossFlashSound = 14, kBossEndSound = 0;
constexpr int32_t kBossRowWait = 9, kBossEndWait = 60;
constexpr int32_t kRowHeight = 4;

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

bool has_image(const BTLACT* b) { return first_image(b) != 0; }

// Step 0: the opening effect on the enemy's own object, kept in the battle.
void boss_effect(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  const BTLACT* b = act_at(act);
  const uint64_t e =
      call_args(frame, ctx, BattleClass_EffectPlay,
                {self, static_cast<uint32_t>(kBossEffect), static_cast<uint32_t>(kBossVariant), b->object, b->object,
                 static_cast<uint32_t>(-1), static_cast<uint32_t>(kBossLayer), static_cast<uint32_t>(b->effect_id)});
  if (e != 0 && act_at(act)->effect_flag != 0) guest_ptr<KelEfcCtrl>(e)->flip = 1;
  battle_at(self)->boss_dead_work = e;
}

// Step 1: once the opening effect has played 120 frames (or there is none),
// the red flash over the rows to dissolve, its sound and the background
// shake. False while waiting.
bool boss_flash(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  const uint64_t e = battle_at(self)->boss_dead_work;
  if (e != 0 && !(guest_ptr<KelEfcCtrl>(e)->time >= kBossEffectFrames)) return false;
  const BTLACT* b = act_at(act);
  const int32_t rows = b->object != 0 ? arm::f2i(guest_ptr<KelObjCtrl>(b->object)->anime.image_rect.h) : 0;
  action_work(*top_entry(act_at(act)), 0) = rows;
  const uint32_t colour =
      static_cast<uint32_t>(call_args(frame, ctx, GameClass_GetColor, {game_address(), 255, 0, 0, 128}));
  const uint64_t pal = battle::palette();
  each_slot(act_at(act), [&](uint32_t slot) {
    call_args(frame, ctx, PaletteCtrlClass_SetPaletteEvent,
              {pal, slot, 1, colour, 192, static_cast<uint32_t>(rows), 0, 0});
  });
  call_args(frame, ctx, SoundCtrlClass_ReserveSE2, {sound(), static_cast<uint32_t>(kBossFlashSound)});
  int32_t* shake = battle_at(self)->bg_shake;
  shake[4] = 0;
  for (int k = 0; k < 4; ++k) shake[k] = guest_read<int32_t>(guest_image_addr(kBossShake + 4ull * k));
  shake[5] = 0;
  shake[6] = 2;
  return true;
}

// Fragment p at u = a of the row: n x 4 at (left + a, top), drawn from the
// row's v; its velocity from two draws, x first.
void fragment(GuestFrame& frame, GuestContext* ctx, uint64_t p, int32_t a, int32_t n, int32_t left, float top,
              float v) {
  const float fn = static_cast<float>(n), rh = static_cast<float>(kRowHeight);
  set(frame, ctx, KelParticle_SetSize, p, {fn, rh});
  set(frame, ctx, KelParticle_SetTextureUV, p, {static_cast<float>(a), v, fn, rh});
  set(frame, ctx, KelParticle_SetPosition, p, {static_cast<float>(arm::add(left, a)), top, 0.0f});
  const int32_t rx = static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), 200}));
  const float vx = static_cast<float>(arm::sub(-100, rx)) / 100.0f;
  const int32_t ry = static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), 300}));
  const float vy = static_cast<float>(arm::sub(-100, ry)) / 100.0f;
  set(frame, ctx, KelParticle_SetPositionVelocity, p, {vx, vy, 0.0f});
  set(frame, ctx, KelParticle_SetPositionDecelerate, p, {0.01f, 0.01f, 0.0f});
  set(frame, ctx, KelParticle_SetScale, p, {1.0f, 1.0f, 1.0f});
  set(frame, ctx, KelParticle_SetScaleVelocity, p, {-0.02f, -0.02f, 0.0f});
  set(frame, ctx, KelParticle_SetColor, p, {1.0f, 1.0f, 1.0f, 1.0f});
  set(frame, ctx, KelParticle_SetColorVelocity, p, {0.0f, 0.0f, 0.0f, -0.04f});
}

// One row of fragments n wide and 4 high at the top of the drawn part of
// the image, flying up and to the left while they shrink and fade; then the
// drawn part loses the row and the object sinks by 2.
void dissolve_row(GuestFrame& frame, GuestContext* ctx, uint64_t act) {
  const uint64_t object = act_at(act)->object;
  const uint64_t image = first_image(act_at(act));
  auto o = [object] { return guest_ptr<KelObjCtrl>(object); };
  const int32_t n = std::max(4, arm::f2i(o()->anchor_width / 20.0f * 0.25f));
  const float w = o()->anime.image_rect.w, h = o()->anime.image_rect.h;
  if (w > 0.0f) {
    const int32_t left = arm::f2i(o()->position.x - w / 2.0f + o()->anime.offset.x);
    const float top = static_cast<float>(arm::f2i(o()->position.y - h / 2.0f));
    // Safe form: the row ends with the pool (every later fragment would be
    // skipped alike) and where the next fragment's u would wrap, so that a
    // width past the int range cannot hold the loop.
    for (int32_t a = 0; static_cast<float>(a) < o()->anime.image_rect.w; a += n) {
      const uint64_t p = new_particle(frame, ctx, kStripLife, image);
      if (p == 0) break;
      fragment(frame, ctx, p, a, n, left, top, o()->anime.image_rect.y);
      if (a > INT32_MAX - n) break;
    }
  }
  o()->position.y += 2.0f;
  o()->anime.image_rect.y += static_cast<float>(kRowHeight);
  o()->anime.image_rect.h = static_cast<float>(std::max(0, arm::f2i(h - static_cast<float>(kRowHeight))));
}

// Step 2, once a frame: a row every fourth count, the shake, the count.
// True when the dissolve is done.
bool boss_dissolve(GuestFrame& frame, GuestContext* ctx, uint64_t act) {
  const int32_t c = action_work(*top_entry(act_at(act)), 0);
  if ((c & 3) == 0 && act_at(act)->flags[kBtlCharaModel] == 0 && has_image(act_at(act))) dissolve_row(frame, ctx, act);
  const int32_t r = static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), 8}));
  const uint64_t object = act_at(act)->object;
  if (object != 0) guest_ptr<KelObjCtrl>(object)->anime.offset.x = static_cast<float>((c & 1) != 0 ? arm::neg(r) : r);
  int32_t& count = action_work(*top_entry(act_at(act)), 0);
  if (c <= 0) {
    count = kBossRowWait;
    return true;
  }
  count = c - 1;
  return false;
}

// Counts work word 0 down; true when its value before was 1 or less.
bool count_down(uint64_t act) {
  int32_t& count = action_work(*top_entry(act_at(act)), 0);
  const int32_t before = count;
  count = arm::sub(before, 1);
  return before <= 1;
}

// Step 4's end: the object back in its place, drawn through its image
// again, then the common end.
void boss_end(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  const BTLACT* b = act_at(act);
  if (b->flags[kBtlCharaModel] == 0 && has_image(b)) {
    KelObjCtrl* o = guest_ptr<KelObjCtrl>(b->object);
    o->anime.offset.x = 0.0f;
    o->position.y -= o->anime.image_rect.w / 2.0f;
    o->anime.image_rect.x = o->anchor_width;
    o->anime.image_rect.y = o->anchor_height;
  }
  common_end(frame, ctx, self, act);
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

// The step selects its handler through the library's byte table; each
// handler advances the step by one. A step past the table does nothing.
GUEST_NAMED(BattleClass_EneActionBossDead, "BattleClass::EneActionBossDead(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  BtlActionEntry* e = top_entry(act_at(act));
  if (e == nullptr) return;
  const uint32_t step = static_cast<uint32_t>(action_step(*e));
  if (step > static_cast<uint32_t>(kBossLastStep)) return;
  const uint64_t site = kBossSteps + step;
  const uint8_t entry = guest_read<uint8_t>(guest_image_addr(site));
  bool next = true;
  switch (entry) {
    case 0:
      boss_effect(frame, ctx, self, act);
      break;
    case 17:
      next = boss_flash(frame, ctx, self, act);
      break;
    case 76:
      next = boss_dissolve(frame, ctx, act);
      break;
    case 216:
      next = count_down(act);
      if (next) {
        for (int32_t& v : battle_at(self)->bg_shake) v = 0;
        call_args(frame, ctx, SoundCtrlClass_ReserveSE2, {sound(), static_cast<uint32_t>(kBossEndSound)});
        action_work(*top_entry(act_at(act)), 0) = kBossEndWait;
      }
      break;
    case 239:
      if (!count_down(act)) return;
      boss_end(frame, ctx, self, act);
      return;
    default:
      guest_fatal_jump_table(ctx, site, entry);
  }
  if (next) ++action_step(*top_entry(act_at(act)));
}

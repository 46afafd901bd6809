// KelSprite and KelSpriteManager: the frame's drawing list. Reset relinks
// every entry into the free list, the adders take entries as the pool's
// Alloc does and point them at images or controls owned elsewhere, Sort
// orders the list in place by priority (stable: an entry sinks past the
// strictly lower ones that follow it, then the scan starts over), and Draw
// draws each entry by its kind.
#include "game/engine/scene/sprite.h"

#include <cstdint>

#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "game/engine/scene/sprite.guest.h"
#include "game/engine/scene/sprite_pending.guest.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

KelSprite* entry(uint64_t s) { return guest_ptr<KelSprite>(s); }
KelObjectAllocater* list(uint64_t self) { return guest_ptr<KelObjectAllocater>(self); }
PooledHeader* control(uint64_t c) { return guest_ptr<PooledHeader>(c); }

// An entry taken as the pool's Alloc takes it, with its kind, target and
// priority; 0 when none is free.
uint64_t add(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t kind, uint64_t target, int32_t priority) {
  const uint64_t s = call_args(frame, ctx, KelObjectAllocater_KelSprite_Alloc, {self});
  if (s == 0) return 0;
  entry(s)->kind = kind;
  entry(s)->target = target;
  entry(s)->priority = priority;
  return s;
}

void add_control(GuestContext* ctx, GuestCaller caller, int32_t kind) {
  const uint64_t self = guest_pointer(ctx, 0), c = guest_pointer(ctx, 1);
  const int32_t priority = guest_int(ctx, 2);
  if (c == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  GuestFrame frame(ctx, caller, 16);
  guest_return_bool(ctx, add(frame, ctx, self, kind, c, priority) != 0);
}

// Every managed control of a manager's active list, with the control's own
// priority; a control for which no entry is free is skipped.
void add_manager(GuestContext* ctx, GuestCaller caller, int32_t kind, uint64_t priority_at) {
  const uint64_t self = guest_pointer(ctx, 0), manager = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, caller, 16);
  for (uint64_t c = list(manager)->head; c != 0; c = control(c)->next)
    if (control(c)->managed != 0) add(frame, ctx, self, kind, c, guest_read<int32_t>(c + priority_at));
}

// a and its successor b change places.
void exchange(KelObjectAllocater* l, uint64_t a, uint64_t b) {
  const uint64_t before = entry(a)->prev, after = entry(b)->next;
  if (before != 0)
    entry(before)->next = b;
  else
    l->head = b;
  if (after != 0)
    entry(after)->prev = a;
  else
    l->tail = a;
  entry(b)->prev = before;
  entry(b)->next = a;
  entry(a)->prev = b;
  entry(a)->next = after;
}

}  // namespace

GUEST_NAMED(KelSprite_Initialize, "KelSprite::Initialize()") {}
GUEST_NAMED(KelSprite_Finalize, "KelSprite::Finalize()") {}

// ---- KelSpriteManager ----

// Entry i's next is entry i - 1: the last entry is handed out first. The
// entries keep their fields and flags.
GUEST_NAMED(KelSpriteManager_Reset, "KelSpriteManager::Reset()") {
  KelObjectAllocater* l = list(guest_pointer(ctx, 0));
  l->head = l->tail = 0;
  uint64_t previous = 0;
  for (int32_t i = 0; i < l->count; ++i) {
    const uint64_t s = l->controls + static_cast<uint64_t>(i) * sizeof(KelSprite);
    entry(s)->next = previous;
    entry(s)->prev = 0;
    previous = s;
  }
  l->free_list = previous;
}

// clang-format off
GUEST_NAMED(KelSpriteManager_SetImage,
            "KelSpriteManager::SetImage(KelTexture*, int, float, float, float, float, float, float, float, float, int, unsigned int, int)") {
  // clang-format on
  const uint64_t self = guest_pointer(ctx, 0), texture = guest_pointer(ctx, 1);
  const int32_t priority = guest_int(ctx, 2), flags = guest_int(ctx, 3), mode = guest_int(ctx, 5);
  const uint32_t color = guest_uint(ctx, 4);
  float f[8];
  for (int k = 0; k < 8; ++k) f[k] = guest_float(ctx, k);
  if (texture == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t s = add(frame, ctx, self, kSpriteImage, texture, priority);
  if (s != 0) {
    KelSprite* e = entry(s);
    e->x = f[0];
    e->y = f[1];
    e->width = f[2];
    e->height = f[3];
    e->u = f[4];
    e->v = f[5];
    e->u_width = f[6];
    e->v_height = f[7];
    e->image_flags = flags;
    e->image_color = color;
    e->image_mode = mode;
  }
  guest_return_bool(ctx, s != 0);
}

GUEST_NAMED(KelSpriteManager_SetAnime, "KelSpriteManager::SetAnime(KelAnmCtrl*, int)") {
  add_control(ctx, kPlace, kSpriteAnime);
}
GUEST_NAMED(KelSpriteManager_SetObject, "KelSpriteManager::SetObject(KelObjCtrl*, int)") {
  add_control(ctx, kPlace, kSpriteObject);
}
GUEST_NAMED(KelSpriteManager_SetEffect, "KelSpriteManager::SetEffect(KelEfcCtrl*, int)") {
  add_control(ctx, kPlace, kSpriteEffect);
}

GUEST_NAMED(KelSpriteManager_SetAnimeManager, "KelSpriteManager::SetAnimeManager(KelAnmManager&)") {
  add_manager(ctx, kPlace, kSpriteAnime, offsetof(KelAnmCtrl, priority));
}
GUEST_NAMED(KelSpriteManager_SetObjctManager, "KelSpriteManager::SetObjctManager(KelObjManager&)") {
  add_manager(ctx, kPlace, kSpriteObject, offsetof(KelObjCtrl, priority));
}
GUEST_NAMED(KelSpriteManager_SetEffectManager, "KelSpriteManager::SetEffectManager(KelEfcManager&)") {
  add_manager(ctx, kPlace, kSpriteEffect, kEfcCtrlPriority);
}

// Ascending priority, in place. An entry above its successor sinks past every
// strictly lower entry that follows it and stops in front of an equal or
// higher one; the scan then starts over from the head.
GUEST_NAMED(KelSpriteManager_Sort, "KelSpriteManager::Sort()") {
  KelObjectAllocater* l = list(guest_pointer(ctx, 0));
  uint64_t cur = l->head;
  while (cur != 0) {
    const uint64_t nxt = entry(cur)->next;
    if (nxt == 0) break;
    if (entry(cur)->priority <= entry(nxt)->priority) {
      cur = nxt;
      continue;
    }
    do {
      exchange(l, cur, entry(cur)->next);
    } while (entry(cur)->next != 0 && entry(entry(cur)->next)->priority < entry(cur)->priority);
    cur = l->head;
  }
}

// Every entry of the list in order, whatever its managed flag says.
GUEST_FUNCTION(KelSpriteManager_Draw, 0x37ba38, "KelSpriteManager::Draw(KelGraphics3D&)") {
  HOOK_ENTRY(ctx, ctrlui_draw_hook, kOffset);
  const uint64_t g = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kOffset, 16);
  for (uint64_t s = list(guest_pointer(ctx, 0))->head; s != 0; s = entry(s)->next) {
    const KelSprite* e = entry(s);
    switch (e->kind) {
      case kSpriteImage:
        call_args_float(
            frame, ctx, KelGraphics3D_DrawImageEx,
            {g, e->target, static_cast<uint32_t>(e->image_flags), e->image_color, static_cast<uint32_t>(e->image_mode)},
            {e->x, e->y, e->width, e->height, e->u, e->v, e->u_width, e->v_height});
        break;
      case kSpriteAnime:
        call_args(frame, ctx, KelAnmCtrl_Draw, {e->target, g});
        break;
      case kSpriteObject:
        call_args(frame, ctx, KelObjCtrl_Draw, {e->target, g});
        break;
      case kSpriteEffect:
        call_args(frame, ctx, KelEfcCtrl_Draw, {e->target, g, 0});
        break;
      default:
        break;
    }
  }
}

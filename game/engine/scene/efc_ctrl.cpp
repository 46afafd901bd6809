// KelEfcCtrl, KelEfcEventCtrl and KelEfcManager: a control binds effect data
// with one reference slot and one parameter record per layer (memory-list
// type 9), evaluates it at its time and steps the time by its speed; its
// Finalize gives back the animation and nested effect controls and the
// reference textures its layers hold. The manager evaluates every managed
// control into the frame's event record, draws them, returns the finished
// ones to their pool and tells whether the scene must still wait.
//
// Safe forms: the slot and parameter arrays' sizes are formed in 64 bits; a
// layer count whose arrays would pass the int range, or whose arrays cannot
// be allocated, leaves the control without data. The manager's walk goes on
// only through controls still on its active list: a finished control's
// Finalize may return a nested effect of the same pool that the walk would
// reach next.
#include "game/engine/scene/efc_ctrl.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/resource/texture.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_data.guest.h"
#include "game/engine/scene/efc_data_internal.h"
#include "game/engine/scene/efc_draw.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "game/engine/scene/scene_provider.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

KelEfcCtrl* ctrl(uint64_t self) { return guest_ptr<KelEfcCtrl>(self); }
uint64_t data_of(uint64_t self) { return self + offsetof(KelEfcCtrl, efc_data); }
bool has_data(uint64_t self) { return ctrl(self)->efc_data.data != 0; }

// Every field to its reset value; the header and `pool` stay.
void reset(KelEfcCtrl* c) {
  c->playing = true;
  c->no_anchor = false;
  c->persistent = false;
  c->position = {0, 0, 0};
  c->flip = 0;
  c->color = 0xFFFFFFFFu;
  c->time = guest_read<float>(scene_role(SceneRole::kEfcCtrlResetTime));
  c->speed = guest_read<float>(scene_role(SceneRole::kEfcCtrlResetSpeed));
  c->check_flags = 0;
  std::memset(&c->efc_data, 0, sizeof c->efc_data);
  c->refs = c->params = 0;
  c->screen_width = c->screen_height = 0;
  c->env_index = -1;
  c->priority = 0;
  c->events = 0;
  c->base_obj = c->target_obj = 0;
  c->base_pos = c->target_pos = {0, 0, 0};
  std::memset(c->spare, 0, sizeof c->spare);
}

void release(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, KelEfcData_Release, {data_of(self)});
  if (ctrl(self)->refs != 0) call_game_free(frame, ctx, ctrl(self)->refs);
  if (ctrl(self)->params != 0) call_game_free(frame, ctx, ctrl(self)->params);
  reset(ctrl(self));
}

// A reference texture back to the manager that handed it out.
void give_back_texture(GuestFrame& frame, GuestContext* ctx, uint64_t texture) {
  if (texture == 0) return;
  const uint64_t owner = guest_ptr<KelTexture>(texture)->owner;
  if (owner != 0) call_args(frame, ctx, KelTextureManager_FreeReferenceWork, {owner, texture});
}

// The controls and textures the key-frame layers hold, back where they came
// from.
void give_back(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  if (!has_data(self) || ctrl(self)->refs == 0) return;
  for (int64_t i = 0; i < ctrl(self)->efc_data.layer_count; ++i) {
    const efc::Layer l = efc::layer_of(&ctrl(self)->efc_data, i);
    if (l.kind != efc_blob::kKeyFrameLayer) continue;
    const EfcRefObj slot = *guest_ptr<EfcRefObj>(ctrl(self)->refs + static_cast<uint64_t>(i) * sizeof(EfcRefObj));
    switch (l.content_type) {
      case efc_blob::kAnime:
      case efc_blob::kObject: {
        if (slot.anime == 0) break;
        const KelAnmCtrl* a = guest_ptr<KelAnmCtrl>(slot.anime);
        if (a->in_use == 0 || a->pool == 0) break;
        if (a->release_images && a->image_list != 0) {
          const int32_t n = a->anm_data.texture_count < a->image_count ? a->anm_data.texture_count : a->image_count;
          for (int32_t k = 0; k < n; ++k)
            give_back_texture(frame, ctx,
                              guest_read<uint64_t>(guest_ptr<KelAnmCtrl>(slot.anime)->image_list + 8ull * k));
        }
        call_args(frame, ctx, KelObjectAllocater_KelAnmCtrl_Free,
                  {guest_ptr<KelAnmCtrl>(slot.anime)->pool, slot.anime});
        break;
      }
      case efc_blob::kEffect:
        if (slot.effect != 0 && ctrl(slot.effect)->in_use != 0 && ctrl(slot.effect)->pool != 0)
          call_args(frame, ctx, KelObjectAllocater_KelEfcCtrl_Free, {ctrl(slot.effect)->pool, slot.effect});
        break;
      case efc_blob::kImage:
        give_back_texture(frame, ctx, slot.image);
        break;
      default:
        break;
    }
  }
}

// One slot and one parameter record per layer, in the current memory-list
// type; a binding whose arrays would pass the int range, or cannot be made,
// is released.
void make_arrays(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const uint64_t layers = ctrl(self)->efc_data.layer_count;
  const uint64_t refs = layers * sizeof(EfcRefObj), params = layers * sizeof(KeyFrameParam);
  if (params <= INT32_MAX) {
    const uint64_t r = call_game_malloc(frame, ctx, static_cast<int32_t>(refs));
    ctrl(self)->refs = r;
    const uint64_t p = call_game_malloc(frame, ctx, static_cast<int32_t>(params));
    ctrl(self)->params = p;
    if (layers == 0 || (r != 0 && p != 0)) return;
  }
  release(frame, ctx, self);
}

void set_slot(GuestContext* ctx, size_t field) {
  const uint64_t self = guest_pointer(ctx, 0), value = guest_pointer(ctx, 2);
  const int32_t layer = guest_int(ctx, 1);
  const KelEfcCtrl* c = ctrl(self);
  if (c->refs == 0 || c->efc_data.data == 0 || layer < 0 || static_cast<uint32_t>(layer) >= c->efc_data.layer_count)
    return;
  guest_write<uint64_t>(c->refs + static_cast<uint64_t>(layer) * sizeof(EfcRefObj) + field, value);
}

// KelEfcData::Draw with the control's fields.
void draw_data(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g, uint64_t billboard) {
  const KelEfcCtrl* c = ctrl(self);
  call_args_stack(frame, ctx, KelEfcData_Draw,
                  {data_of(self), g, c->refs, c->params, self + offsetof(KelEfcCtrl, position), billboard,
                   static_cast<uint32_t>(c->flip), c->color},
                  {static_cast<uint64_t>(c->no_anchor), static_cast<uint32_t>(c->env_index)});
}

// SetViewParam at the control's time into `events`.
void evaluate(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t events) {
  const KelEfcCtrl* c = ctrl(self);
  call_args(frame, ctx, KelEfcData_SetViewParam,
            {data_of(self), c->params, static_cast<uint32_t>(arm::f2i(c->time)), self, events,
             static_cast<uint64_t>(c->no_anchor)});
}

KelObjectAllocater* pool_of(uint64_t manager) { return guest_ptr<KelObjectAllocater>(manager); }

// The controls of the active list, in order.
std::vector<uint64_t> active_list(uint64_t manager) {
  std::vector<uint64_t> out;
  for (uint64_t c = pool_of(manager)->head; c != 0; c = ctrl(c)->next) out.push_back(c);
  return out;
}
bool on_active_list(uint64_t manager, uint64_t c) { return c == pool_of(manager)->head || ctrl(c)->prev != 0; }

}  // namespace

GUEST_NAMED(KelEfcCtrl_Initialize, "KelEfcCtrl::Initialize()") { reset(ctrl(guest_pointer(ctx, 0))); }

GUEST_NAMED(KelEfcCtrl_Release, "KelEfcCtrl::Release()") {
  GuestFrame frame(ctx, kPlace, 16);
  release(frame, ctx, guest_pointer(ctx, 0));
}

GUEST_NAMED(KelEfcCtrl_Finalize, "KelEfcCtrl::Finalize()") {
  const uint64_t self = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, kPlace, 16);
  give_back(frame, ctx, self);
  release(frame, ctx, self);
}

GUEST_NAMED(KelEfcCtrl_SetEffectData, "KelEfcCtrl::SetEffectData(char*, int)") {
  const uint64_t self = guest_pointer(ctx, 0), buffer = guest_pointer(ctx, 1);
  const uint32_t offset = guest_uint(ctx, 2);
  GuestFrame frame(ctx, kPlace, 16);
  release(frame, ctx, self);
  if (buffer == 0) return;
  call_set_memory_type(frame, ctx, kEfcArrayMemoryType);
  call_args(frame, ctx, KelEfcData_SetData, {data_of(self), buffer, offset});
  if (has_data(self)) make_arrays(frame, ctx, self);
  call_reset_memory_type(frame, ctx);
}

// Whether the file was bound.
GUEST_NAMED(KelEfcCtrl_SetEffectDataForFile, "KelEfcCtrl::SetEffectDataForFile(char const*, KelFileManager*)") {
  const uint64_t self = guest_pointer(ctx, 0), name = guest_pointer(ctx, 1), files = guest_pointer(ctx, 2);
  GuestFrame frame(ctx, kPlace, 16);
  release(frame, ctx, self);
  call_set_memory_type(frame, ctx, kEfcArrayMemoryType);
  const bool loaded = (call_args(frame, ctx, KelEfcData_SetDataForFile, {data_of(self), name, files}) & 0xff) != 0;
  if (loaded) make_arrays(frame, ctx, self);
  call_reset_memory_type(frame, ctx);
  guest_return_bool(ctx, loaded && has_data(self));
}

GUEST_NAMED(KelEfcCtrl_SetEffectData_data, "KelEfcCtrl::SetEffectData(KelEfcData*)") {
  const uint64_t self = guest_pointer(ctx, 0), source = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kPlace, 16);
  release(frame, ctx, self);
  if (source == 0) return;
  call_set_memory_type(frame, ctx, kEfcArrayMemoryType);
  ctrl(self)->efc_data = *guest_ptr<KelEfcData>(source);
  ctrl(self)->efc_data.owns_data = false;
  if (has_data(self)) make_arrays(frame, ctx, self);
  call_reset_memory_type(frame, ctx);
}

GUEST_NAMED(KelEfcCtrl_SetImage, "KelEfcCtrl::SetImage(int, KelTexture*)") {
  set_slot(ctx, offsetof(EfcRefObj, image));
}
GUEST_NAMED(KelEfcCtrl_SetAnmCtrl, "KelEfcCtrl::SetAnmCtrl(int, KelAnmCtrl*)") {
  set_slot(ctx, offsetof(EfcRefObj, anime));
}
GUEST_NAMED(KelEfcCtrl_SetEfcCtrl, "KelEfcCtrl::SetEfcCtrl(int, KelEfcCtrl*)") {
  set_slot(ctx, offsetof(EfcRefObj, effect));
}
GUEST_NAMED(KelEfcCtrl_SetObjCtrl, "KelEfcCtrl::SetObjCtrl(int, KelObjCtrl*)") {
  set_slot(ctx, offsetof(EfcRefObj, object));
}

GUEST_NAMED(KelEfcCtrl_SetBaseObj, "KelEfcCtrl::SetBaseObj(KelObjCtrl*)") {
  const uint64_t o = guest_pointer(ctx, 1);
  if (o == 0) return;
  KelEfcCtrl* c = ctrl(guest_pointer(ctx, 0));
  c->base_obj = o;
  c->base_pos = guest_ptr<KelObjCtrl>(o)->position;
}

GUEST_NAMED(KelEfcCtrl_SetTargetObj, "KelEfcCtrl::SetTargetObj(KelObjCtrl*)") {
  const uint64_t o = guest_pointer(ctx, 1);
  if (o == 0) return;
  KelEfcCtrl* c = ctrl(guest_pointer(ctx, 0));
  c->target_obj = o;
  c->target_pos = guest_ptr<KelObjCtrl>(o)->position;
}

GUEST_NAMED(KelEfcCtrl_Exec, "KelEfcCtrl::Exec()") {
  const uint64_t self = guest_pointer(ctx, 0);
  if (!has_data(self)) return;
  GuestFrame frame(ctx, kPlace, 16);
  evaluate(frame, ctx, self, ctrl(self)->events);
  KelEfcCtrl* c = ctrl(self);
  if (c->playing) c->time = c->time + c->speed;
}

// The layout hook first, behind the enhancements' switch: nonzero draws
// nothing.
GUEST_FUNCTION(KelEfcCtrl_Draw, 0x36cd44, "KelEfcCtrl::Draw(KelGraphics3D&, matrix44*)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1), billboard = guest_pointer(ctx, 2);
  if (!has_data(self)) return;
  GuestFrame frame(ctx, kOffset, 16);
  draw_data(frame, ctx, self, g, billboard);
}

GUEST_NAMED(KelEfcEventCtrl_Initialize, "KelEfcEventCtrl::Initialize()") {
  KelEfcEventCtrl* e = guest_ptr<KelEfcEventCtrl>(guest_pointer(ctx, 0));
  e->flag_a = 0;
  e->word = 0;
  e->flag_b = 0;
  e->color = {1, 1, 1, 1};
  e->tint_set = false;
  e->tint = {1, 1, 1, 1};
  e->event_set = false;
  e->event_number = 0;
}

// ---- KelEfcManager: the pool's active list ----

GUEST_NAMED(KelEfcManager_Exec, "KelEfcManager::Exec(KelEfcEventCtrl*)") {
  const uint64_t self = guest_pointer(ctx, 0), events = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kPlace, 16);
  for (uint64_t c : active_list(self)) {
    if (!on_active_list(self, c) || ctrl(c)->managed == 0) continue;
    if (has_data(c)) {
      evaluate(frame, ctx, c, events);
      if (ctrl(c)->playing) ctrl(c)->time = ctrl(c)->time + ctrl(c)->speed;
    }
    const KelEfcCtrl* e = ctrl(c);
    const float length = static_cast<float>(e->efc_data.effect_length);
    if (e->pool != 0 && e->time == e->time && !(e->time < length) && e->in_use != 0 && !e->persistent)
      call_args(frame, ctx, KelObjectAllocater_KelEfcCtrl_Free, {e->pool, c});
  }
}

GUEST_NAMED(KelEfcManager_Draw, "KelEfcManager::Draw(KelGraphics3D&, matrix44*)") {
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1), billboard = guest_pointer(ctx, 2);
  GuestFrame frame(ctx, kPlace, 16);
  for (uint64_t c = pool_of(self)->head; c != 0; c = ctrl(c)->next)
    if (ctrl(c)->managed != 0 && has_data(c)) draw_data(frame, ctx, c, g, billboard);
}

namespace {
// Whether some managed, not persistent control has bit 0 of checkFlags as
// `waited` asks.
bool some_playing(uint64_t manager, bool not_waited) {
  for (uint64_t c = pool_of(manager)->head; c != 0; c = ctrl(c)->next) {
    const KelEfcCtrl* e = ctrl(c);
    if (e->managed != 0 && !e->persistent && ((e->check_flags & kEfcNotWaited) != 0) == not_waited) return true;
  }
  return false;
}
}  // namespace

GUEST_NAMED(KelEfcManager_IsPlaying, "KelEfcManager::IsPlaying()") {
  guest_return_bool(ctx, some_playing(guest_pointer(ctx, 0), false));
}
GUEST_NAMED(KelEfcManager_IsNotCheckPlaying, "KelEfcManager::IsNotCheckPlaying()") {
  guest_return_bool(ctx, some_playing(guest_pointer(ctx, 0), true));
}

// KelAnmCtrl and KelAnmManager: a control binds animation data (or shows one
// rectangle of one image), owns its image list in memory-list type 10, runs
// its time by its speed and draws under its own 2-D transform; the manager
// advances and draws the managed controls of its pool's active list.
#include "game/engine/scene/anm_ctrl.h"

#include <cstdint>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/engine/scene/scene_provider.h"
#include "game/math/guest_math.h"
#include "game/math/vectors.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

KelAnmCtrl* ctrl(uint64_t self) { return guest_ptr<KelAnmCtrl>(self); }

// Every field to its reset value; the header and image_rect stay.
void reset(KelAnmCtrl* c) {
  // Reads no field of the control, so it can run on raw memory. The values that come from
  // scene_role are read from guest data on each reset.
  c->playing = true;
  c->release_images = true;
  c->flag_a = c->flag_b = 0;
  c->visible = true;
  c->flag_c = 0;
  c->draw_mode = kAnmDrawImage;
  // Only forgets the list and does not free it. A control that may own one has to go through
  // release instead, or the block leaks.
  c->image_list = 0;
  c->image_count = 0;
  c->spare_byte = 0;
  c->position = {0, 0, 0};
  c->offset = {0, 0, 0};
  c->flip = 0;
  c->color = 0xFFFFFFFFu;
  c->scale2 = guest_read<vector3>(scene_role(SceneRole::kAnmResetScale2));
  c->rotation = guest_read<float>(scene_role(SceneRole::kAnmResetRotation));
  c->scale = {1, 1, 1};
  c->anime_id = 0;
  c->time = 0;
  // A negative value means no override, so Draw uses anime_id.
  c->anime_id_override = -1;
  c->spare_word = guest_read<uint32_t>(scene_role(SceneRole::kAnmResetValue));
  c->speed = guest_read<float>(scene_role(SceneRole::kAnmResetSpeed));
  c->priority = 0;
  c->anm_data = KelAnmData{};
  c->pool = 0;
}

// Frees the image list, then resets.
void release(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // The free must come before the reset, which clears the address. Afterwards image_list is 0, so
  // a second release frees nothing. Only the list itself goes; the textures it names are not
  // touched here.
  if (ctrl(self)->image_list != 0) call_game_free(frame, ctx, ctrl(self)->image_list);
  reset(ctrl(self));
}

// A zero-filled list of n entries in memory-list type 10.
uint64_t new_list(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  // The memory type is switched just for this one allocation and set back at once, so later
  // allocations do not land in the image lists' type. Entries take eight bytes each: three
  // textures need 24.
  call_set_memory_type(frame, ctx, kAnmImageListMemoryType);
  const uint64_t list = call_game_malloc(frame, ctx, arm::mul(n, 8));
  call_reset_memory_type(frame, ctx);
  return list;
}

// Data bound: draw mode 0 and an empty list of the data's texture count.
void bound(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  ctrl(self)->draw_mode = kAnmDrawData;
  // The caller must have filled anm_data already, as the count is taken from it, and must have
  // released the old list, whose address is overwritten here.
  const int32_t n = ctrl(self)->anm_data.texture_count;
  const uint64_t list = new_list(frame, ctx, n);
  ctrl(self)->image_list = list;
  ctrl(self)->image_count = n;
}

// Needs a released self and a non-null source. The playing, visible and release_images states are
// not copied and stay at their reset values, so a copy of a hidden or stopped control starts
// visible and playing.
void copy_from(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t source) {
  KelAnmCtrl* c = ctrl(self);
  const KelAnmCtrl* s = ctrl(source);
  c->draw_mode = s->draw_mode;
  c->spare_byte = s->spare_byte;
  c->image_rect = s->image_rect;
  c->position = s->position;
  c->offset = s->offset;
  c->scale2 = s->scale2;
  c->rotation = s->rotation;
  c->scale = s->scale;
  c->flip = s->flip;
  c->color = s->color;
  c->time = s->time;
  c->anime_id = s->anime_id;
  c->anime_id_override = s->anime_id_override;
  c->spare_word = s->spare_word;
  c->speed = s->speed;
  c->priority = s->priority;
  c->anm_data = s->anm_data;
  const int32_t n = s->image_count;
  // The copy gets a list of its own, because each control frees its list on release. The entries
  // are the same texture addresses, so both controls draw the same textures.
  const uint64_t list = new_list(frame, ctx, n);
  for (int32_t k = 0; k < n; ++k)
    guest_write<uint64_t>(list + 8ull * static_cast<uint64_t>(k),
                          guest_read<uint64_t>(ctrl(source)->image_list + 8ull * static_cast<uint64_t>(k)));
  ctrl(self)->image_list = list;
  ctrl(self)->image_count = n;
}

}  // namespace

// Uses reset and not release: in memory that was never initialised, image_list could hold any
// value, and freeing it would be wrong. On a control already in use, this would drop its list
// without freeing it.
GUEST_NAMED(KelAnmCtrl_Initialize, "KelAnmCtrl::Initialize()") { reset(ctrl(guest_pointer(ctx, 0))); }

GUEST_NAMED(KelAnmCtrl_Finalize, "KelAnmCtrl::Finalize()") {
  GuestFrame frame(ctx, kPlace, 16);
  release(frame, ctx, guest_pointer(ctx, 0));
}

// Does the same as Finalize. The control is back at its reset values and can be bound again.
GUEST_NAMED(KelAnmCtrl_Release, "KelAnmCtrl::Release()") {
  GuestFrame frame(ctx, kPlace, 16);
  release(frame, ctx, guest_pointer(ctx, 0));
}

GUEST_NAMED(KelAnmCtrl_SetAnimeData, "KelAnmCtrl::SetAnimeData(char*, int)") {
  // The arguments are taken out of the registers first, since the guest calls that follow may
  // overwrite them.
  const uint64_t self = guest_pointer(ctx, 0), buffer = guest_pointer(ctx, 1);
  const int32_t offset = guest_int(ctx, 2);
  GuestFrame frame(ctx, kPlace, 16);
  // Releasing comes before the null test, so a null buffer unbinds the control and leaves it at
  // its reset values. The other binding calls below follow the same order.
  release(frame, ctx, self);
  if (buffer == 0) return;
  call_args(frame, ctx, KelAnmData_SetData,
            {self + offsetof(KelAnmCtrl, anm_data), buffer, static_cast<uint32_t>(offset)});
  bound(frame, ctx, self);
}

GUEST_NAMED(KelAnmCtrl_SetAnimeData_data, "KelAnmCtrl::SetAnimeData(KelAnmData*)") {
  const uint64_t self = guest_pointer(ctx, 0), data = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kPlace, 16);
  release(frame, ctx, self);
  if (data == 0) return;
  // The struct is copied by value, so the caller's KelAnmData need not outlive this call, though
  // the data it points to must. Pass one outside this control, because release has just cleared
  // the control's own.
  ctrl(self)->anm_data = *guest_ptr<KelAnmData>(data);
  bound(frame, ctx, self);
}

GUEST_NAMED(KelAnmCtrl_CopyAnimeData, "KelAnmCtrl::CopyAnimeData(KelAnmCtrl*)") {
  const uint64_t self = guest_pointer(ctx, 0), source = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kPlace, 16);
  release(frame, ctx, self);
  if (source == 0) return;
  copy_from(frame, ctx, self, source);
}

GUEST_NAMED(KelAnmCtrl_SetParentData, "KelAnmCtrl::SetParentData(KelAnmCtrl*)") {
  const uint64_t self = guest_pointer(ctx, 0), parent = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kPlace, 16);
  release(frame, ctx, self);
  if (parent == 0) return;
  // No link to the parent is kept: this is a single copy, and later changes to the parent do not
  // follow. CopyAnimeData releases self again, which by then finds no list to free.
  call_args(frame, ctx, KelAnmCtrl_CopyAnimeData, {self, parent});
}

GUEST_NAMED(KelAnmCtrl_SetImageList, "KelAnmCtrl::SetImageList(int, KelTexture*)") {
  const uint64_t self = guest_pointer(ctx, 0), texture = guest_pointer(ctx, 2);
  const int32_t index = guest_int(ctx, 1);
  // Returns before the memory type is switched, so each switch below is matched by the reset at
  // the end.
  if (index < 0) return;
  GuestFrame frame(ctx, kPlace, 16);
  call_set_memory_type(frame, ctx, kAnmImageListMemoryType);
  KelAnmCtrl* c = ctrl(self);
  if (c->draw_mode == kAnmDrawData) {
    // With data bound, the index must be below the data's texture count, the size the list was
    // made with; a larger one is ignored.
    if (index < c->anm_data.texture_count && c->image_list != 0)
      guest_write<uint64_t>(c->image_list + 8ull * static_cast<uint64_t>(index), texture);
  } else if (c->draw_mode == kAnmDrawImage) {
    // In image mode there is a single entry, made on first use, and the index plays no part: index
    // 5 sets the same entry as index 0.
    if (c->image_list == 0) {
      const uint64_t list = call_game_malloc(frame, ctx, 8);
      ctrl(self)->image_list = list;
      ctrl(self)->image_count = 1;
    }
    if (ctrl(self)->image_list != 0) guest_write<uint64_t>(ctrl(self)->image_list, texture);
  }
  call_reset_memory_type(frame, ctx);
}

GUEST_NAMED(KelAnmCtrl_SetAnimeID, "KelAnmCtrl::SetAnimeID(int)") {
  KelAnmCtrl* c = ctrl(guest_pointer(ctx, 0));
  c->anime_id = guest_int(ctx, 1);
  // A new animation starts from its beginning. If anime_id_override is 0 or more, Draw still shows
  // the override.
  c->time = 0;
}

GUEST_NAMED(KelAnmCtrl_Exec, "KelAnmCtrl::Exec()") {
  KelAnmCtrl* c = ctrl(guest_pointer(ctx, 0));
  // Time moves by speed on each call and is not wrapped or limited here: with speed 0.25, four
  // calls move it by 1. KelAnmManager_Exec repeats this step, so change both together.
  if (c->playing) c->time = c->time + c->speed;
}

GUEST_NAMED(KelAnmCtrl_Draw, "KelAnmCtrl::Draw(KelGraphics3D&)") {
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  // Leaves before the matrix is pushed, so the stack stays balanced.
  if (!ctrl(self)->visible) return;
  constexpr uint64_t kPosition = 0, kZero = 16;
  GuestFrame frame(ctx, kPlace, 16 + 32);
  const uint64_t p = frame.local(kPosition), zero = frame.local(kZero);
  guest_write<vector3>(p, ctrl(self)->position);
  call_args(frame, ctx, vector3_operator_add_assign, {p, self + offsetof(KelAnmCtrl, offset)});
  // The sum was made in guest memory and is read back from there. Position (100, 50) with offset
  // (10, -5) moves to (110, 45); z is passed as 0.
  const vector3 at = guest_read<vector3>(p);
  call_args(frame, ctx, KelGraphics3D_PushMatrix, {g});
  call_args_float(frame, ctx, KelGraphics3D_Translate, {g}, {at.x, at.y, 0});
  call_args(frame, ctx, KelGraphics3D_Flip, {g, static_cast<uint32_t>(ctrl(self)->flip)});
  call_args_float(frame, ctx, KelGraphics3D_RotateRad, {g, scene_role(SceneRole::kRotationAxis)},
                  {ctrl(self)->rotation * gmath::deg_to_rad()});
  // Both scales apply, one after the other, so their factors multiply on each axis: 2 and 3 give
  // 6. The order of move, flip, turn and scale matters, because matrix products do not commute.
  const vector3 s = ctrl(self)->scale;
  call_args_float(frame, ctx, KelGraphics3D_Scale, {g}, {s.x, s.y, s.z, 1.0f});
  const vector3 s2 = ctrl(self)->scale2;
  call_args_float(frame, ctx, KelGraphics3D_Scale, {g}, {s2.x, s2.y, s2.z, 1.0f});
  const KelAnmCtrl* c = ctrl(self);
  if (c->draw_mode == kAnmDrawData) {
    if (c->anm_data.data != 0) {
      // 0 is a valid override and only negative values fall back: override 3 with anime_id 7 draws
      // 3, and -1 draws 7.
      const int32_t anime = c->anime_id_override >= 0 ? c->anime_id_override : c->anime_id;
      guest_write<vector3>(zero, vector3{0, 0, 0});
      call_args(frame, ctx, KelAnmData_Draw,
                {self + offsetof(KelAnmCtrl, anm_data), g, c->image_list, static_cast<uint32_t>(anime),
                 static_cast<uint32_t>(arm::f2i(c->time)), zero, 0, c->color});
    }
  } else if (c->draw_mode == kAnmDrawImage) {
    const uint64_t texture = c->image_list != 0 ? guest_read<uint64_t>(c->image_list) : 0;
    // A missing list, an empty entry or a texture without a GL name draws nothing, but control
    // still reaches the matrix pop below.
    if (texture != 0 && guest_ptr<KelTexture>(texture)->texture_name != 0) {
      // The rectangle selects the part of the image and also its drawn size. Starting at minus
      // half the size centres it on the control's position: 64 x 32 is drawn from (-32, -16), so
      // it turns and scales about its middle.
      const Rectf r = c->image_rect;
      call_args_float(frame, ctx, KelGraphics3D_DrawImageEx, {g, texture, 0, c->color, 9},
                      {gmath::neg(r.w / 2), gmath::neg(r.h / 2), r.w, r.h, r.x, r.y, r.w, r.h});
    }
  }
  call_args(frame, ctx, KelGraphics3D_PopMatrix, {g});
}

// ---- KelAnmManager: the pool's active list ----

GUEST_NAMED(KelAnmManager_Exec, "KelAnmManager::Exec()") {
  for (uint64_t c = guest_ptr<KelObjectAllocater>(guest_pointer(ctx, 0))->head; c != 0; c = ctrl(c)->next) {
    KelAnmCtrl* a = ctrl(c);
    // Unmanaged controls in the list are passed over here and in KelAnmManager_Draw; a managed one
    // that is not playing keeps its time but is still drawn.
    if (a->managed != 0 && a->playing) a->time = a->time + a->speed;
  }
}

GUEST_NAMED(KelAnmManager_Draw, "KelAnmManager::Draw(KelGraphics3D&)") {
  const uint64_t g = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kPlace, 16);
  // Draws in list order from the head, without looking at priority. The next link is read after
  // the control has been drawn, so drawing must not take the control out of the list.
  for (uint64_t c = guest_ptr<KelObjectAllocater>(guest_pointer(ctx, 0))->head; c != 0; c = ctrl(c)->next)
    if (ctrl(c)->managed != 0) call_args(frame, ctx, KelAnmCtrl_Draw, {c, g});
}

GUEST_NAMED(KelAnmManager_ResetList, "KelAnmManager::ResetList()") {
  KelObjectAllocater* pool = guest_ptr<KelObjectAllocater>(guest_pointer(ctx, 0));
  pool->tail = 0;
  pool->free_list = 0;
  pool->count = 0;
}

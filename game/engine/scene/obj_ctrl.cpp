// KelObjCtrl and KelObjManager: an object hands its parameters to its own
// animation control, glides linearly to a target over a number of frames
// (one fused multiply-add per component), switches its animation when the
// move ends, and draws itself with up to three fading copies along +x.
#include "game/engine/scene/obj_ctrl.h"

#include <cstdint>
#include <cstring>

#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/engine/scene/scene_provider.h"
#include "game/math/colours.guest.h"
#include "game/math/guest_math.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

KelObjCtrl* obj(uint64_t self) { return guest_ptr<KelObjCtrl>(self); }
// An address and not a pointer, because the animation control's functions are guest calls that
// take it as their first argument.
uint64_t anime_of(uint64_t self) { return self + offsetof(KelObjCtrl, anime); }

// The resets of Initialize after the animation control's.
void reset_fields(KelObjCtrl* o) {
  // Together with reset_before this covers the object's own fields, but neither writes next or
  // managed, so a reset object keeps its place in the manager's list.
  o->moving = 0;
  o->mirrored = 0;
  o->move_end_anime = -1;
  o->priority = 0;
  o->afterimage_count = 0;
  std::memset(o->user_data, 0, sizeof o->user_data);
  o->frame_count = 0;
  o->move_frame = 0;
  o->move_frames = 0;
  o->move_start = {0, 0, 0};
  o->move_target = {0, 0, 0};
}

// A reset object is active at once. Its rotation and scale are not constants here: the provider's
// entry holds four floats in a row, the rotation and then the scale's x, y and z.
void reset_before(KelObjCtrl* o) {
  o->active = 1;
  o->base_position = o->position = o->offset = {0, 0, 0};
  o->flip = 0;
  o->color = {1, 1, 1, 1};
  const uint64_t rs = scene_role(SceneRole::kObjRotationScale);
  o->rotation = guest_read<float>(rs);
  o->scale = {guest_read<float>(rs + 4), guest_read<float>(rs + 8), guest_read<float>(rs + 12)};
  o->anchor_width = o->anchor_height = 0;
  o->user_word = 0;
}

// The object's fields are reset on both sides of the animation control's own Initialize, and the
// object is looked up again after that call.
void initialize(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  reset_before(obj(self));
  call_args(frame, ctx, KelAnmCtrl_Initialize, {anime_of(self)});
  reset_fields(obj(self));
}

// Shared by Finalize and Reset: the animation control is released first, then the object goes
// through the same path as Initialize. A finalized object is therefore active with default values,
// not marked as dead.
void finalize(GuestContext* ctx, GuestCaller caller) {
  const uint64_t self = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, caller, 16);
  call_args(frame, ctx, KelAnmCtrl_Release, {anime_of(self)});
  initialize(frame, ctx, self);
}

// Copies the object's state into its animation control, which is what gets drawn. The drawn
// position is position plus offset; base_position takes no part. Values written directly into
// these fields of the control last only until the next call.
void update_param(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  KelObjCtrl* o = obj(self);
  KelAnmCtrl& a = o->anime;
  a.position = {o->position.x + o->offset.x, o->position.y + o->offset.y, o->position.z + o->offset.z};
  a.flip = o->flip;
  const uint32_t rgba =
      static_cast<uint32_t>(call_args(frame, ctx, color4f_ToRGBA, {self + offsetof(KelObjCtrl, color)}));
  obj(self)->anime.color = rgba;
  obj(self)->anime.rotation = obj(self)->rotation;
  obj(self)->anime.scale2 = obj(self)->scale;
}

// A count of zero or less leaves a running move as it is, and keeps Exec from dividing by zero.
// Otherwise the new move starts from wherever the object is now, even in mid-glide, and replaces
// the old target and end animation.
void set_move(KelObjCtrl* o, float x, float y, float z, int32_t frames, int32_t end_anime) {
  if (frames <= 0) return;
  o->move_start = o->position;
  o->move_target = {x, y, z};
  o->moving = 1;
  o->move_frame = 0;
  o->move_frames = frames;
  o->move_end_anime = end_anime;
}

}  // namespace

GUEST_NAMED(KelObjCtrl_Initialize, "KelObjCtrl::Initialize()") {
  GuestFrame frame(ctx, kPlace, 16);
  initialize(frame, ctx, guest_pointer(ctx, 0));
}

GUEST_NAMED(KelObjCtrl_Finalize, "KelObjCtrl::Finalize()") { finalize(ctx, kPlace); }
GUEST_NAMED(KelObjCtrl_Reset, "KelObjCtrl::Reset()") { finalize(ctx, kPlace); }

GUEST_NAMED(KelObjCtrl_UpdateParam, "KelObjCtrl::UpdateParam()") {
  GuestFrame frame(ctx, kPlace, 16);
  update_param(frame, ctx, guest_pointer(ctx, 0));
}

// The control is updated before the glide moves the object, so it shows the position of the step
// before: on the first step from 0 to 100 in 4 frames the object is at 25 and its control still at
// 0.
GUEST_NAMED(KelObjCtrl_Exec, "KelObjCtrl::Exec()") {
  const uint64_t self = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, kPlace, 16);
  if (obj(self)->active != 0) {
    update_param(frame, ctx, self);
    KelObjCtrl* o = obj(self);
    if (o->moving != 0) {
      // The move ends one call after its last frame: a move of 4 frames reaches its end on the
      // fourth Exec and clears the flag on the fifth.
      if (o->move_frame >= o->move_frames) {
        o->moving = 0;
        if (o->move_end_anime >= 0) {
          // The new animation is set before the control's Exec below, so it already advances in
          // this step.
          call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {anime_of(self), static_cast<uint32_t>(o->move_end_anime)});
          obj(self)->move_end_anime = -1;
        }
      } else {
        // Counted up before the division, so t runs from 1/n to exactly 1. Each position is worked
        // out from the start, not from the one before, so rounding does not add up over the steps.
        o->move_frame = arm::add(o->move_frame, 1);
        const float t = static_cast<float>(o->move_frame) / static_cast<float>(o->move_frames);
        const vector3 s = o->move_start, e = o->move_target;
        o->position = {gmath::fused(e.x - s.x, t, s.x), gmath::fused(e.y - s.y, t, s.y),
                       gmath::fused(e.z - s.z, t, s.z)};
      }
    }
    call_args(frame, ctx, KelAnmCtrl_Exec, {anime_of(self)});
  }
  // Inactive objects are counted too; Draw uses the count to choose the dimmed copy.
  obj(self)->frame_count = arm::add(obj(self)->frame_count, 1);
}

// Floats and integers are numbered separately, so the frames are integer argument 1 here but 2 in
// the vector overload, where the pointer takes a place.
GUEST_NAMED(KelObjCtrl_SetMove, "KelObjCtrl::SetMove(float, float, float, int, int)") {
  set_move(obj(guest_pointer(ctx, 0)), guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2), guest_int(ctx, 1),
           guest_int(ctx, 2));
}

GUEST_NAMED(KelObjCtrl_SetMove_vector3, "KelObjCtrl::SetMove(vector3 const&, int, int)") {
  const vector3 t = guest_read<vector3>(guest_pointer(ctx, 1));
  set_move(obj(guest_pointer(ctx, 0)), t.x, t.y, t.z, guest_int(ctx, 2), guest_int(ctx, 3));
}

// The object first at about 69 % of its alpha, then its copies 12 units
// apart at half alpha, one of them (by the frame count) at a quarter.
GUEST_FUNCTION(KelObjCtrl_Draw, 0x376a58, "KelObjCtrl::Draw(KelGraphics3D&)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kOffset, 16);
  // Only the low two bits count: 4 draws no copies and 5 draws one.
  const int32_t m = obj(self)->afterimage_count & 3;
  if (m == 0) {
    call_args(frame, ctx, KelAnmCtrl_Draw, {anime_of(self), g});
    return;
  }
  // Position and colour are changed in the animation control itself for each drawing, so the
  // originals are kept here and put back at the end.
  const vector3 p = obj(self)->anime.position;
  const uint32_t c = obj(self)->anime.color, a = c & 0xff;
  // Runs from 0 to m as the frames pass. With three copies the first, second and third are dimmed
  // in turn, and in the fourth frame, at 0, none is.
  const int32_t r = arm::rem(obj(self)->frame_count, arm::add(m, 1));
  // The alpha is the low byte: 255 becomes 176 and 128 becomes 88, the division dropping the
  // remainder.
  obj(self)->anime.color = (c & 0xFFFFFF00u) | (a * 176 / 255);
  call_args(frame, ctx, KelAnmCtrl_Draw, {anime_of(self), g});
  for (int32_t k = 1; k <= m; ++k) {
    // Measured from the saved position, so the copies stand at 12, 24 and 36. From an alpha of 255
    // a copy gets 127, or 63 when its turn has come.
    obj(self)->anime.position = {p.x + static_cast<float>(12 * k), p.y, p.z};
    obj(self)->anime.color = (c & 0xFFFFFF00u) | (r == k ? a >> 2 : a >> 1);
    call_args(frame, ctx, KelAnmCtrl_Draw, {anime_of(self), g});
  }
  // Without this a second Draw with no Exec in between would start from the last copy's place and
  // alpha.
  obj(self)->anime.position = p;
  obj(self)->anime.color = c;
}

// ---- KelObjManager: the pool's active list ----

GUEST_NAMED(KelObjManager_Exec, "KelObjManager::Exec()") {
  GuestFrame frame(ctx, kPlace, 16);
  uint64_t c = guest_ptr<KelObjectAllocater>(guest_pointer(ctx, 0))->head;
  while (c != 0) {
    // The successor is read before the call, so the walk does not depend on this object's link
    // afterwards. Objects whose managed flag is 0 are passed over.
    const uint64_t next = obj(c)->next;
    if (obj(c)->managed != 0) call_args(frame, ctx, KelObjCtrl_Exec, {c});
    c = next;
  }
}

GUEST_NAMED(KelObjManager_Draw, "KelObjManager::Draw(KelGraphics3D&)") {
  const uint64_t g = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kPlace, 16);
  uint64_t c = guest_ptr<KelObjectAllocater>(guest_pointer(ctx, 0))->head;
  while (c != 0) {
    const uint64_t next = obj(c)->next;
    if (obj(c)->managed != 0) call_args(frame, ctx, KelObjCtrl_Draw, {c, g});
    c = next;
  }
}

GUEST_NAMED(KelObjManager_IsObjMoving, "KelObjManager::IsObjMoving()") {
  // Stops at the first managed object that is moving. The flag falls only in Exec's end step, so
  // an object still counts after reaching its target, and one made inactive in mid-glide counts
  // until it is active again or reset.
  bool moving = false;
  for (uint64_t c = guest_ptr<KelObjectAllocater>(guest_pointer(ctx, 0))->head; c != 0 && !moving; c = obj(c)->next)
    moving = obj(c)->managed != 0 && obj(c)->moving != 0;
  guest_return_bool(ctx, moving);
}

// A chara's action frame by frame: the walk, jump, rise and sink in
// whole-frame steps that land exactly on the target, the cell and layer
// that follow, the animation that follows a turn, and the cell the action
// ends on.
//
// Safe forms: an action of length 0 covers its whole distance at once (no
// division by 0); a map size of 0 neither wraps nor traps.
#include "game/core/state/levels.guest.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/field/chara_action.guest.h"
#include "game/field/chara_maths.guest.h"
#include "game/field/chara_pass.guest.h"
#include "game/field/field_chara.h"
#include "game/field/field_position.guest.h"
#include "game/field/map_model.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

constexpr int32_t kCell = 32, kHalfCell = 16;

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }
FieldChara* chara_of(uint64_t c) { return guest_ptr<FieldChara>(c); }

// The frames of the action: n the current (capped at the length), p the
// previous.
struct Frames {
  int32_t n, p, length;
  // The part of a distance covered after frame k.
  int32_t covered(int32_t d, int32_t k) const { return length == 0 ? 0 : arm::div(arm::mul(d, k), length); }
  int32_t step(int32_t d) const { return arm::sub(covered(d, n), covered(d, p)); }
  bool last() const { return n == length; }
};
Frames frames_of(const FieldChara& c) {
  const int32_t n = std::min(c.action_frame, c.action_length);
  const int32_t p = std::min(std::max(arm::sub(n, 1), 0), arm::sub(c.action_length, 1));
  return {n, p, c.action_length};
}

int32_t snap(int32_t v) { return arm::add(arm::mul(arm::div(v, kCell), kCell), kHalfCell); }

// One coordinate moved by the frame's step: wrapped on a looping layer,
// else kept 16 pixels inside the map.
int32_t move_pixel(int32_t v, int32_t step, int32_t cells, bool loop) {
  const int32_t pixels = arm::mul(cells, kCell);
  const int32_t x = arm::add(v, step);
  if (loop) return arm::rem(arm::add(x, pixels), pixels);
  return std::min(std::max(x, kHalfCell), arm::sub(pixels, kHalfCell));
}

// The pixel step of a walk or a jump over (dx, dy) cells.
void move_cells(const FieldClass* f, FieldChara* c, const Frames& t, int32_t dx, int32_t dy) {
  const FieldMapLayer* l = field_map::layer_of(f, c->layer);
  c->pixel_x = move_pixel(c->pixel_x, t.step(arm::mul(dx, kCell)), f->map_width, l != nullptr && l->loop_x != 0);
  c->pixel_y = move_pixel(c->pixel_y, t.step(arm::mul(dy, kCell)), f->map_height, l != nullptr && l->loop_y != 0);
  if (!t.last()) return;
  c->pixel_x = snap(c->pixel_x);
  c->pixel_y = snap(c->pixel_y);
}

}  // namespace

GUEST_NAMED(FieldClass_MoveCharaActionOfWalk, "FieldClass::MoveCharaActionOfWalk(int*)") {
  FieldChara* c = chara_of(guest_pointer(ctx, 1));
  const CellStep s = chara_move_step(c->move_dir);
  move_cells(field_of(guest_pointer(ctx, 0)), c, frames_of(*c), s.dx, s.dy);
}

// The walk over the jump's cells, the arc's height and the quarter turns.
GUEST_NAMED(FieldClass_MoveCharaActionOfJump, "FieldClass::MoveCharaActionOfJump(int*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  FieldChara* c = chara_of(ctx->x[20]);
  const Frames t = frames_of(*c);
  move_cells(field_of(ctx->x[19]), c, t, c->jump_dx, c->jump_dy);
  const auto arc = [&](int32_t k) {
    const FieldChara* j = chara_of(ctx->x[20]);
    const int32_t rise = t.covered(arm::mul(j->jump_dz, kCell), k);
    const uint64_t y = call_args(frame, ctx, GameClass_GetParabolaY,
                                 {game_address(), static_cast<uint32_t>(j->jump_height), static_cast<uint32_t>(k),
                                  static_cast<uint32_t>(t.length)});
    return arm::add(rise, static_cast<int32_t>(y));
  };
  const int32_t hn = arc(t.n);
  ctx->x[21] = static_cast<uint32_t>(hn);
  const int32_t hp = arc(t.p);
  c = chara_of(ctx->x[20]);
  c->pixel_z = arm::add(c->pixel_z, arm::sub(static_cast<int32_t>(ctx->x[21]), hp));
  const int32_t tn = t.covered(c->jump_turns, t.n), tp = t.covered(c->jump_turns, t.p);
  if (tn != tp) {
    int32_t face = c->face_dir;
    const int64_t way = tn > 0 ? 1 : 0;
    for (int64_t i = std::abs(int64_t{tn} - tp); i > 0; --i)
      if (face >= 0 && face < 4) face = role_entry<int32_t>(FieldRole::kCharaTurnTable, int64_t{face} * 2 + way);
    if ((c->flags & kCharaFlagFixedDir) == 0) {
      c->shown_dir = c->face_dir;
      c->face_dir = face;
    }
  }
  if (t.last()) c->pixel_z = arm::mul(arm::div(c->pixel_z, kCell), kCell);
}

// Rise (7) or sink (8) by one cell height.
GUEST_NAMED(FieldClass_MoveCharaActionOfHeight, "FieldClass::MoveCharaActionOfHeight(int*)") {
  FieldChara* c = chara_of(guest_pointer(ctx, 1));
  const int32_t step = frames_of(*c).step(kCell);
  if (c->action_type == 7) c->pixel_z = arm::add(c->pixel_z, step);
  if (c->action_type == 8) c->pixel_z = arm::sub(c->pixel_z, step);
}

// A changed facing shows its animation: the current base with the new
// facing's offset, the control's time kept so that a walk keeps its step.
GUEST_NAMED(FieldClass_UpdateCharaAnimeDir, "FieldClass::UpdateCharaAnimeDir(int*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19));
  FieldChara* c = chara_of(guest_pointer(ctx, 1));
  if (c->face_dir == c->shown_dir) return;
  const int32_t id = arm::add(c->anime_base, anime_choice(*c, c->face_dir).offset);
  c->anime_id = id;
  c->shown_dir = c->face_dir;
  if ((c->flags & kCharaFlagFixedAnime) != 0) return;
  ctx->x[19] = guest_addr(&field_of(guest_pointer(ctx, 0))->chara_anime[c->slot & 63]);
  const float time = guest_ptr<KelAnmCtrl>(ctx->x[19])->time;
  guest_write<float>(frame.local(0), time);
  call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {ctx->x[19], static_cast<uint32_t>(id)});
  guest_ptr<KelAnmCtrl>(ctx->x[19])->time = guest_read<float>(frame.local(0));
}

// The cell and layer under the pixel position, then the animation.
GUEST_NAMED(FieldClass_UpdateCharaPosition, "FieldClass::UpdateCharaPosition(int*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  FieldChara* c = chara_of(ctx->x[20]);
  c->cell_x = arm::div(c->pixel_x, kCell);
  c->cell_y = arm::div(c->pixel_y, kCell);
  const uint64_t layer = call_args(frame, ctx, FieldClass_GetLayerOfPosition,
                                   {ctx->x[19], static_cast<uint32_t>(c->layer), static_cast<uint32_t>(c->cell_x),
                                    static_cast<uint32_t>(c->cell_y)});
  chara_of(ctx->x[20])->layer = static_cast<int32_t>(layer);
  call_args(frame, ctx, FieldClass_UpdateCharaAnimeDir, {ctx->x[19], ctx->x[20]});
  if ((chara_of(ctx->x[20])->flags & kCharaFlagAnimate) == 0) return;
  call_args(frame, ctx, KelAnmCtrl_Exec,
            {guest_addr(&field_of(ctx->x[19])->chara_anime[chara_of(ctx->x[20])->slot & 63])});
}

// One frame of the action; true while it runs.
GUEST_NAMED(FieldClass_MoveCharaAction, "FieldClass::MoveCharaAction(int*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  FieldChara* c = chara_of(ctx->x[20]);
  c->action_frame = arm::add(c->action_frame, 1);
  switch (c->action_type) {
    case 2:
      call_args(frame, ctx, FieldClass_MoveCharaActionOfWalk, {ctx->x[19], ctx->x[20]});
      break;
    case 4:
      call_args(frame, ctx, FieldClass_MoveCharaActionOfJump, {ctx->x[19], ctx->x[20]});
      break;
    case 7:
    case 8:
      call_args(frame, ctx, FieldClass_MoveCharaActionOfHeight, {ctx->x[19], ctx->x[20]});
      break;
    default:
      break;
  }
  call_args(frame, ctx, FieldClass_UpdateCharaPosition, {ctx->x[19], ctx->x[20]});
  c = chara_of(ctx->x[20]);
  guest_return_bool(ctx, c->action_frame < c->action_length);
}

// The packed cell the current action ends on.
GUEST_NAMED(FieldClass_GetAfterPosition, "FieldClass::GetAfterPosition(int*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t field = guest_pointer(ctx, 0), chara = guest_pointer(ctx, 1);
  const FieldChara* c = chara_of(chara);
  const uint32_t p = static_cast<uint32_t>(c->position);
  const uint32_t layer = static_cast<uint32_t>(c->layer), x = p & 0xff, y = p >> 8 & 0xff;
  switch (c->action_type) {
    case 2:
      call_args(frame, ctx, FieldClass_GetAfterPositionOfWalk,
                {field, layer, x, y, static_cast<uint32_t>(c->move_dir)});
      return;
    case 4:
      engine::call_args_stack(frame, ctx, FieldClass_GetAfterPositionOfJump,
                              {field, chara, 4, layer, x, y, p >> 16 & 0xf, static_cast<uint32_t>(c->move_dir)},
                              {static_cast<uint32_t>(c->command_cursor)});
      return;
    default:
      call_args(frame, ctx, FieldClass_CompressPosition, {field, layer, x, y});
      return;
  }
}

GUEST_NAMED(FieldClass_IsCharaActionActive, "FieldClass::IsCharaActionActive(int*)") {
  const FieldChara* c = chara_of(guest_pointer(ctx, 1));
  guest_return_bool(ctx, c->action_frame < c->action_length);
}

GUEST_NAMED(FieldClass_IsCharaActionWait, "FieldClass::IsCharaActionWait(int*)") {
  guest_return_bool(ctx, chara_of(guest_pointer(ctx, 1))->action_type == 1);
}

GUEST_NAMED(FieldClass_IsCharaActionMove, "FieldClass::IsCharaActionMove(int*)") {
  guest_return_bool(ctx, moving_action(chara_of(guest_pointer(ctx, 1))->action_type));
}

GUEST_NAMED(FieldClass_IsCharaWalkEnd, "FieldClass::IsCharaWalkEnd(int*)") {
  const FieldChara* c = chara_of(guest_pointer(ctx, 1));
  guest_return_bool(ctx, c->action_type == 2 && c->action_frame == c->action_length);
}

GUEST_NAMED(FieldClass_CountCharaActionFrame, "FieldClass::CountCharaActionFrame(int*)") {
  FieldChara* c = chara_of(guest_pointer(ctx, 1));
  c->action_frame = arm::add(c->action_frame, 1);
}

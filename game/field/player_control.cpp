// The player chara under control: the slide pad or the direction keys turned
// into a walk, a turn or a stand command once the previous action has
// ended, the end of each walk step reported as trigger 19; and selecting
// the event in front of the player (trigger 30), across a counter.
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/chara_action.guest.h"
#include "game/field/chara_pass.guest.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_chara.h"
#include "game/field/field_chara_command.guest.h"
#include "game/field/field_provider.h"
#include "game/field/field_rules.guest.h"
#include "game/field/field_step.h"
#include "game/field/field_triggers.guest.h"
#include "game/field/map_model.h"
#include "game/field/player_control.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/slide_pad.guest.h"
#include "game/ui/slide_pad.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using engine::call_args;

namespace {

constexpr int32_t kStandCommand = 144;
constexpr int32_t kNothingToDo = 11;
constexpr int32_t kTurn = 16;  // a turn is 16 + the direction
constexpr int32_t kWalkAction = 2;
constexpr int32_t kStepEnd = 19, kSelectEvent = 30;
constexpr int32_t kUnlockSteps = 16;
constexpr uint32_t kFloorCounter = 0x0020;
constexpr uint32_t kAnyDirKey = 0xF0000;
// The direction keys in the order they are tested, with their control
// directions.
struct DirKey {
  uint32_t mask;
  int32_t dir;
};
constexpr DirKey kDirKeys[] = {{0x20000, 1}, {0x80000, 2}, {0x10000, 4}, {0x40000, 8}};
constexpr int32_t kFinePadType = 1;

struct Thresholds {
  float minimum, dead_band, walk;
};
constexpr Thresholds kPadThresholds{0.05f, 0.075f, 0.15f};
constexpr Thresholds kFineThresholds{0.005f, 0.0375f, 0.075f};

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }
FieldChara* chara_of(uint64_t c) { return guest_ptr<FieldChara>(c); }
JobsMenuSlidePad* pad_of(uint64_t f) { return guest_ptr<JobsMenuSlidePad>(field_of(f)->slide_pad); }

bool is_walk(int32_t r) { return r >= 0 && r <= 7; }
bool is_corner(uint32_t s) { return s == 1 || s == 2 || s == 4 || s == 8; }

bool ask(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  return (call_args(frame, ctx, fn, args) & 0xff) != 0;
}

KelTouchPanel* touch_panel(GuestFrame& frame, GuestContext* ctx) {
  return guest_ptr<KelTouchPanel>(call_args(frame, ctx, GetTouchInfo, {}));
}

int32_t table_entry(FieldRole role, uint32_t i) {
  return i < 8 ? guest_read<int32_t>(field_role(role) + 4 * uint64_t{i}) : 0;
}

// The pad speed codes (-1, -2) give way to the chara's base speed.
void base_speed(uint64_t chara) {
  FieldChara* c = chara_of(chara);
  if (c->speed_code == -1 || c->speed_code == -2) c->speed_code = c->base_speed_code;
}

// The pad speed for a new command; the base speed kept unless already a
// pad speed.
void pad_speed(uint64_t chara) {
  FieldChara* c = chara_of(chara);
  if (c->speed_code != -1 && c->speed_code != -2) c->base_speed_code = c->speed_code;
  c->speed_code = -1;
}

void command(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t chara, int32_t code, bool pad) {
  call_args(frame, ctx, FieldClass_SetCharaCommand, {self, chara, static_cast<uint32_t>(code), pad ? 1u : 0u});
}

// No control in this step: the player stands.
void idle(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t chara) {
  FieldClass* f = field_of(self);
  f->player_control[0] = 0;
  f->idle_steps = arm::add(f->idle_steps, 1);
  base_speed(chara);
  command(frame, ctx, self, chara, kStandCommand, false);
}

int32_t control_param(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t chara, int32_t dir) {
  return static_cast<int32_t>(
      call_args(frame, ctx, FieldClass_SetMoveCharaControlParam, {self, chara, static_cast<uint32_t>(dir)}));
}

// The pad's command: the main direction, or at a corner the second
// direction when the main one gives no walk and no event is there.
int32_t pad_command(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t chara, uint32_t d) {
  const uint32_t corner =
      static_cast<uint32_t>(call_args(frame, ctx, JobsMenuSlidePad_CalcSubDir, {field_of(self)->slide_pad}));
  const int32_t v = table_entry(FieldRole::kCharaPadDirTable, d - 1);
  const uint32_t s = corner & ~d;
  int32_t r = control_param(frame, ctx, self, chara, v);
  if (!is_corner(s) || is_walk(r)) return r;
  const int32_t toward = r < 0 ? chara_of(chara)->move_dir : arm::sub(r, kTurn);
  if (ask(frame, ctx, FieldClass_IsSelectedEvent, {self, chara, static_cast<uint32_t>(toward)})) return r;
  const int32_t r2 = control_param(frame, ctx, self, chara, table_entry(FieldRole::kCharaPadSubDirTable, s - 1));
  return is_walk(r2) ? r2 : r;
}

// Step 7 of the control: true when the pad steered (or idled) the player.
bool pad_step(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t chara, const Thresholds& t) {
  constexpr uint64_t kStrength = 0;
  guest_write<float>(frame.local(kStrength), 0.0f);
  const uint32_t d = static_cast<uint32_t>(
      call_args(frame, ctx, JobsMenuSlidePad_CalcDir, {field_of(self)->slide_pad, frame.local(kStrength)}));
  const float strength = guest_read<float>(frame.local(kStrength));
  if (d == 0 || !(strength >= t.minimum)) return false;
  int32_t r = pad_command(frame, ctx, self, chara, d);
  if (!(strength > t.dead_band)) {
    idle(frame, ctx, self, chara);
    return true;
  }
  if (r >= 0 && r <= 3 && !(strength > t.walk)) r += kTurn;
  if (r < 0) {
    command(frame, ctx, self, chara, kStandCommand, false);
    return true;
  }
  pad_speed(chara);
  command(frame, ctx, self, chara, r, true);
  if (r >= 0 && r <= 3) pad_of(self)->slid = 1;
  return true;
}

// Step 8: the first held direction key.
void key_step(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t chara) {
  if (!ask(frame, ctx, GameClass_KeyState, {game_address(), kAnyDirKey})) return idle(frame, ctx, self, chara);
  int32_t v = 0;
  for (const DirKey& k : kDirKeys) {
    if (!ask(frame, ctx, GameClass_KeyState, {game_address(), k.mask})) continue;
    v = k.dir;
    break;
  }
  const int32_t r = control_param(frame, ctx, self, chara, v);
  if (r >= 0) {
    pad_speed(chara);
    command(frame, ctx, self, chara, r, false);
    if (r <= 3) pad_of(self)->slid = 1;
  }
  call_args(frame, ctx, FieldClass_MoveCharaActiveHit, {self, chara});
  field_of(self)->player_control[0] = 1;
}

// The cell in direction dir that selects an event: the neighbour, or the
// cell beyond it across a counter.
field_map::MapCell select_cell(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t chara, int32_t dir) {
  const FieldChara* c = chara_of(chara);
  const CellStep s = chara_move_step(dir);
  const int32_t layer = c->layer;
  field_map::MapCell t{arm::add(c->cell_x, s.dx), arm::add(c->cell_y, s.dy)};
  const uint32_t floor = static_cast<uint32_t>(
      call_args(frame, ctx, FieldClass_GetFloorAttributeOfPosition,
                {self, static_cast<uint32_t>(layer), static_cast<uint32_t>(t.x), static_cast<uint32_t>(t.y)}));
  if ((floor & kFloorCounter) != 0) t = field_map::step_cell(field_of(self), layer, t.x, t.y, s.dx, s.dy);
  return t;
}

// The event that appears on the select cell, 0 for none.
uint64_t select_event(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t chara, int32_t dir) {
  const field_map::MapCell t = select_cell(frame, ctx, self, chara, dir);
  return call_args(
      frame, ctx, FieldClass_GetAppearEventDataOfPosition,
      {self, static_cast<uint32_t>(chara_of(chara)->layer), static_cast<uint32_t>(t.x), static_cast<uint32_t>(t.y)});
}

int32_t event_id_of(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t header) {
  return static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetEventID, {self, header}));
}

}  // namespace

// The player's step in state 3: the input read only once the previous
// action has ended and the wait counter has run out; then the action plays
// and a finished walk step queues trigger 19.
GUEST_FUNCTION(FieldClass_MoveCharaControl, 0x3b780c, "FieldClass::MoveCharaControl(int*)") {
  HOOK_OBSERVE(ctx, interp_hook, kOffset);
  HOOK_OBSERVE(ctx, script_trace_hook, kOffset);
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 64, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], chara = ctx->x[20];
  {
    const FieldClass* f = field_of(self);
    if (f->run_counter[1] > 0 || (f->run_counter[0] > 0 && !touch_panel(frame, ctx)->held[0])) {
      pad_of(self)->shown = 0;
      pad_of(self)->slid = 0;
    }
  }
  pad_of(self)->scale = app_object()->screen_scale;
  const bool fine = slide_pad_type() == kFinePadType;
  const Thresholds& t = ask(frame, ctx, IsIPad, {}) || fine ? kFineThresholds : kPadThresholds;
  const FieldChara* c = chara_of(chara);
  if (c->action_frame < c->action_length || field_of(self)->run_counter[0] > 0) {
    base_speed(chara);
  } else if (ask(frame, ctx, FieldClass_CheckSyncEventActive, {self}) || field_mode_change_pending(field_of(self)) ||
             field_of(self)->control_steps < kUnlockSteps || touch_panel(frame, ctx)->held[1]) {
    idle(frame, ctx, self, chara);
  } else if (!pad_step(frame, ctx, self, chara, t)) {
    key_step(frame, ctx, self, chara);
  }
  call_args(frame, ctx, FieldClass_MoveCharaAction, {self, chara});
  c = chara_of(chara);
  if (c->action_type == kWalkAction && c->action_frame == c->action_length) {
    const int32_t value = guest_read<int32_t>(field_role(FieldRole::kStepEndTrigger));
    call_args(frame, ctx, FieldClass_AddTrigger, {self, kStepEnd, static_cast<uint32_t>(value)});
    field_of(self)->player_control[1] = 1;
  }
}

// The command for a control direction: a walk 0-3 when free, a turn 16-19
// when blocked, -1 when already facing the blocked direction, 11 when no
// direction was tested. With several directions one is drawn.
GUEST_NAMED(FieldClass_SetMoveCharaControlParam, "FieldClass::SetMoveCharaControlParam(int*, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = call_args(frame, ctx, FieldClass_GetPassFlagsOfControl, {ctx->x[19], ctx->x[20], guest_uint(ctx, 2)}) &
               0xffffffff;
  const uint32_t f = static_cast<uint32_t>(ctx->x[21]);
  if (f == 0) return guest_return_int(ctx, kNothingToDo);
  const int32_t tested = __builtin_popcount(f & 15);
  int32_t r =
      static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), static_cast<uint32_t>(tested)}));
  const uint32_t flags = static_cast<uint32_t>(ctx->x[21]);
  int32_t h = 0;
  for (; h < 4; ++h) {
    if (((flags >> h) & 1) == 0) continue;
    if (r-- == 0) break;
  }
  if (((flags >> (h + 4)) & 1) == 0) return guest_return_int(ctx, h);
  guest_return_int(ctx, h == chara_of(ctx->x[20])->mapped_dir ? -1 : kTurn + h);
}

// An event stands in direction dir (across a counter) and a chara holds it.
GUEST_NAMED(FieldClass_IsSelectedEvent, "FieldClass::IsSelectedEvent(int*, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t ev = select_event(frame, ctx, ctx->x[19], ctx->x[20], guest_int(ctx, 2));
  if (ev == 0) return guest_return_bool(ctx, false);
  const int32_t id = event_id_of(frame, ctx, ctx->x[19], ev);
  guest_return_bool(ctx,
                    call_args(frame, ctx, FieldClass_GetCharaOfEventID, {ctx->x[19], static_cast<uint32_t>(id)}) != 0);
}

// The player selects the event in front: trigger 30 with its id, and a
// chara of that event that faces the selecting player turns to it unless
// its direction is fixed.
GUEST_NAMED(FieldClass_SelectedEvent, "FieldClass::SelectedEvent(int*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t ev = select_event(frame, ctx, ctx->x[19], ctx->x[20], chara_of(ctx->x[20])->move_dir);
  if (ev == 0) return;
  ctx->x[21] = static_cast<uint32_t>(event_id_of(frame, ctx, ctx->x[19], ev));
  call_args(frame, ctx, FieldClass_AddTrigger, {ctx->x[19], kSelectEvent, ctx->x[21]});
  const uint64_t e = call_args(frame, ctx, FieldClass_GetCharaOfEventID, {ctx->x[19], ctx->x[21]});
  if (e == 0) return;
  FieldChara* o = chara_of(e);
  if ((o->flags & kCharaFlagFaceSelect) == 0) return;
  const FieldChara* p = chara_of(ctx->x[20]);
  const int32_t facing = dir_toward(arm::sub(p->cell_x, o->cell_x), arm::sub(p->cell_y, o->cell_y));
  if ((o->flags & kCharaFlagFixedDir) != 0) return;
  o->shown_dir = o->face_dir;
  o->face_dir = facing;
}

GUEST_NAMED(FieldClass_AddTriggerSelectEvent, "FieldClass::AddTriggerSelectEvent(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, FieldClass_AddTrigger, {guest_pointer(ctx, 0), kSelectEvent, guest_uint(ctx, 1)});
}

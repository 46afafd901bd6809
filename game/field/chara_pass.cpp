// Whether a chara may step to a neighbour cell: the chips' pass bits on the
// shared edge, the target's floor, events standing there and other charas;
// the floor attribute and layer change of a cell, the free directions of a
// chara and the two bump rules that queue touch triggers.
//
// Safe forms: a chara of move type 2 without an event (or an event index
// outside the tables) walks as move type 3; wrapping by a map size of 0
// leaves the value; a direction value outside 0-7 takes no step.
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/chara_action.guest.h"
#include "game/field/chara_maths.guest.h"
#include "game/field/chara_pass.guest.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_runtime.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_chara.h"
#include "game/field/field_triggers.guest.h"
#include "game/field/map_model.guest.h"
#include "game/field/map_model.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

constexpr uint32_t kFloorBlock = 0x0001, kFloorFree = 0x0002, kFloorToLayer0 = 0x0004, kFloorToLayer1 = 0x0008,
                   kFloorPlayerOnly = 0x0200, kFloorToLayer2 = 0x0800;
constexpr uint32_t kSolid = kCharaFlagSolid | kCharaFlagShown | kCharaFlagActive;
constexpr int32_t kTouchChara = 25, kTouchPlayer = 26;
constexpr uint64_t kControlEventWord = 12;  // of the field system data: the control's common event
constexpr uint64_t kControlEventByte = 28;  // of the system record

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }
FieldChara* chara_of(uint64_t c) { return guest_ptr<FieldChara>(c); }

int32_t pass_bits(const FieldClass* f, int32_t layer, int32_t x, int32_t y) {
  const int32_t* row = field_map::row_of_chip(f, field_map::chip_of_cell(f, layer, x, y));
  return row != nullptr ? row[kChipPass] : 0;
}

// The target cell of a step.
using Cell = field_map::MapCell;
Cell step_target(const FieldClass* f, int32_t layer, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  return field_map::step_cell(f, layer, x, y, dx, dy);
}

int32_t floor_of(GuestFrame& frame, GuestContext* ctx, uint64_t field, int32_t layer, int32_t x, int32_t y) {
  return static_cast<int32_t>(
      call_args(frame, ctx, FieldClass_GetFloorAttributeOfPosition,
                {field, static_cast<uint32_t>(layer), static_cast<uint32_t>(x), static_cast<uint32_t>(y)}));
}

uint64_t check_pass(GuestFrame& frame, GuestContext* ctx, uint64_t field, uint64_t chara, int32_t layer, int32_t x,
                    int32_t y, CellStep s) {
  return call_args(frame, ctx, FieldClass_CheckMovePass,
                   {field, chara, static_cast<uint32_t>(layer), static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                    static_cast<uint32_t>(s.dx), static_cast<uint32_t>(s.dy)}) &
         0xffffffff;
}

// The first active chara on the chara's neighbour cell in direction d when
// a chara is in the way there; 0 otherwise. x19 the field, x20 the chara.
uint64_t chara_in_way(GuestFrame& frame, GuestContext* ctx, int32_t d) {
  const FieldChara* c = chara_of(ctx->x[20]);
  const CellStep s = chara_move_step(d);
  const int32_t layer = c->layer, x = c->cell_x, y = c->cell_y;
  if (check_pass(frame, ctx, ctx->x[19], ctx->x[20], layer, x, y, s) != 2) return 0;
  const Cell t = step_target(field_of(ctx->x[19]), layer, x, y, s.dx, s.dy);
  return call_args(frame, ctx, FieldClass_GetCharaOfPosition,
                   {ctx->x[19], static_cast<uint32_t>(layer), static_cast<uint32_t>(t.x), static_cast<uint32_t>(t.y)});
}

void add_trigger(GuestFrame& frame, GuestContext* ctx, uint64_t field, int32_t type, int32_t value) {
  call_args(frame, ctx, FieldClass_AddTrigger, {field, static_cast<uint32_t>(type), static_cast<uint32_t>(value)});
}

// The move-type 2 rectangle of the chara's event, if it has one.
struct Rect {
  bool set;
  int32_t left, top, width, height;
};
Rect walk_rect(GuestFrame& frame, GuestContext* ctx, uint64_t field, const FieldChara* c) {
  const FieldClass* f = field_of(field);
  if (c->move_type != 2 || c->event_index < 0 || c->event_index >= f->event_count + f->common_event_count)
    return {false, 0, 0, 0, 0};
  const uint64_t h = call_args(frame, ctx, FieldClass_GetEventData, {field, static_cast<uint32_t>(c->event_index)});
  if (h == 0) return {false, 0, 0, 0, 0};
  return {true, guest_read<uint8_t>(h + 2), guest_read<uint8_t>(h + 3), guest_read<uint8_t>(h + 4),
          guest_read<uint8_t>(h + 5)};
}

}  // namespace

// The cell's attribute byte through the floor table when that gives bits,
// else the floor of its chip; 1 off the map or on a missing layer.
GUEST_NAMED(FieldClass_GetFloorAttributeOfPosition, "FieldClass::GetFloorAttributeOfPosition(int, int, int)") {
  const uint64_t field = guest_pointer(ctx, 0);
  const int32_t layer = guest_int(ctx, 1), x = guest_int(ctx, 2), y = guest_int(ctx, 3);
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = field;
  ctx->x[20] = static_cast<uint32_t>(layer);
  ctx->x[21] = static_cast<uint32_t>(x);
  ctx->x[22] = static_cast<uint32_t>(y);
  const int32_t a = static_cast<int32_t>(
      call_args(frame, ctx, FieldClass_GetLayerAttributeOfPosition, {field, ctx->x[20], ctx->x[21], ctx->x[22]}));
  if (a != 0) return guest_return_int(ctx, a);
  const FieldClass* f = field_of(ctx->x[19]);
  const int32_t* row = field_map::row_of_chip(
      f, field_map::chip_of_cell(f, static_cast<int32_t>(ctx->x[20]), static_cast<int32_t>(ctx->x[21]),
                                 static_cast<int32_t>(ctx->x[22])));
  guest_return_int(ctx, row != nullptr ? row[kChipFloor] : 0);
}

GUEST_NAMED(FieldClass_IsAttributeEffect, "FieldClass::IsAttributeEffect(int, int)") {
  guest_return_bool(ctx, (guest_uint(ctx, 1) & guest_uint(ctx, 2)) != 0);
}

// The layer a chara is on after arriving at the cell: stairs and bridges
// put it on layer 0, 1 or 2 (in that order of precedence).
GUEST_NAMED(FieldClass_GetLayerOfPosition, "FieldClass::GetLayerOfPosition(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_uint(ctx, 1);
  const uint32_t f = static_cast<uint32_t>(
      floor_of(frame, ctx, guest_pointer(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3)));
  if ((f & kFloorToLayer0) != 0) return guest_return_int(ctx, 0);
  if ((f & kFloorToLayer1) != 0) return guest_return_int(ctx, 1);
  if ((f & kFloorToLayer2) != 0) return guest_return_int(ctx, 2);
  guest_return_int(ctx, static_cast<int32_t>(ctx->x[19]));
}

// 0 free, 1 blocked (edge, floor, event, map edge), 2 another solid chara
// stands on the target or is moving there.
// x0 the field, x1 the chara, w2 layer, w3 x, w4 y, w5 dx, w6 dy.
GUEST_NAMED(FieldClass_CheckMovePass, "FieldClass::CheckMovePass(int*, int, int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const int32_t layer = guest_int(ctx, 2), x = guest_int(ctx, 3), y = guest_int(ctx, 4);
  const int32_t dx = guest_int(ctx, 5), dy = guest_int(ctx, 6);
  if ((chara_of(ctx->x[20])->flags & kSolid) != kSolid) return guest_return_int(ctx, 0);
  const FieldClass* f = field_of(ctx->x[19]);
  const Cell t = step_target(f, layer, x, y, dx, dy);
  if (t.x < 0 || t.y < 0 || t.x >= f->map_width || t.y >= f->map_height) return guest_return_int(ctx, 1);
  ctx->x[21] = static_cast<uint32_t>(layer);
  ctx->x[22] = static_cast<uint32_t>(t.x);
  ctx->x[23] = static_cast<uint32_t>(t.y);
  bool blocked = false;
  if (t.x != x || t.y != y) {
    const int64_t ax = std::abs(int64_t{t.x} - x), ay = std::abs(int64_t{t.y} - y);
    const int32_t a = (ay < ax || t.y == y) ? (t.x >= x ? 3 : 2) : (t.y >= y ? 1 : 0);
    ctx->x[24] = static_cast<uint32_t>(a);
    ctx->x[25] = static_cast<uint32_t>(pass_bits(f, layer, x, y));
    if ((static_cast<uint32_t>(floor_of(frame, ctx, ctx->x[19], layer, x, y)) & kFloorFree) != 0) ctx->x[25] = 15;
    const int32_t target = pass_bits(field_of(ctx->x[19]), layer, t.x, t.y);
    blocked = ((ctx->x[25] >> ctx->x[24]) & 1) == 0 || ((static_cast<uint32_t>(target) >> (ctx->x[24] ^ 1)) & 1) == 0;
  }
  guest_write<uint32_t>(frame.local(0), blocked ? 1 : 0);
  const uint32_t floor =
      static_cast<uint32_t>(floor_of(frame, ctx, ctx->x[19], static_cast<int32_t>(ctx->x[21]),
                                     static_cast<int32_t>(ctx->x[22]), static_cast<int32_t>(ctx->x[23])));
  guest_write<uint32_t>(frame.local(4), floor);
  if ((floor & kFloorFree) != 0) {
    guest_write<uint32_t>(frame.local(0), 0);
  } else if ((floor & kFloorBlock) != 0) {
    guest_write<uint32_t>(frame.local(0), 1);
  } else {
    const uint64_t h = call_args(frame, ctx, FieldClass_GetAppearEventDataOfPosition,
                                 {ctx->x[19], ctx->x[21], ctx->x[22], ctx->x[23]});
    if (h != 0) {
      const int32_t id = static_cast<int16_t>(guest_read<uint8_t>(h) << 8 | guest_read<uint8_t>(h + 1));
      if (id != chara_of(ctx->x[20])->event_id && guest_read<uint8_t>(h + 7) != 0 &&
          (guest_read<uint8_t>(h + 6) & 1) != 0)
        guest_write<uint32_t>(frame.local(0), 1);
    }
  }
  const bool player = field_of(ctx->x[19])->player_chara == ctx->x[20];
  if ((guest_read<uint32_t>(frame.local(4)) & kFloorPlayerOnly) != 0 && !player) return guest_return_int(ctx, 1);
  if (guest_read<uint32_t>(frame.local(0)) != 0) return guest_return_int(ctx, 1);
  for (int32_t n = 0; n < kFieldCharas; ++n) {
    const uint64_t other = guest_addr(&field_of(ctx->x[19])->charas[n]);
    const FieldChara* o = chara_of(other);
    if (other == ctx->x[20] || (o->flags & kSolid) != kSolid) continue;
    const int32_t l = static_cast<int32_t>(ctx->x[21]), tx = static_cast<int32_t>(ctx->x[22]),
                  ty = static_cast<int32_t>(ctx->x[23]);
    if (o->layer == l && o->cell_x == tx && o->cell_y == ty) return guest_return_int(ctx, 2);
    if (!moving_action(o->action_type)) continue;
    guest_write<int32_t>(frame.local(8), n);
    const uint32_t p = static_cast<uint32_t>(call_args(frame, ctx, FieldClass_GetAfterPosition, {ctx->x[19], other}));
    n = guest_read<int32_t>(frame.local(8));
    if ((p & 0xff) == ctx->x[22] && (p >> 8 & 0xff) == ctx->x[23] && static_cast<int32_t>(p >> 20 & 0xf) == l)
      return guest_return_int(ctx, 2);
  }
  guest_return_int(ctx, 0);
}

// Per tested direction d of the mask bit d, and bit d + 4 when the step is
// not free; a move-type 2 chara leaves out the steps out of its event's
// rectangle.
// x0 the field, x1 the chara, w2 layer, w3 x, w4 y, w5 the direction mask.
GUEST_NAMED(FieldClass_GetPassFlags, "FieldClass::GetPassFlags(int*, int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 112, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25, 26));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  ctx->x[23] = guest_uint(ctx, 4);
  ctx->x[24] = guest_uint(ctx, 5);
  ctx->x[25] = 0;  // the result
  const Rect r = walk_rect(frame, ctx, ctx->x[19], chara_of(ctx->x[20]));
  guest_write<Rect>(frame.local(0), r);
  for (ctx->x[26] = 0; ctx->x[26] < 4; ++ctx->x[26]) {
    const int32_t d = static_cast<int32_t>(ctx->x[26]);
    if (((ctx->x[24] >> d) & 1) == 0) continue;
    const CellStep s = chara_move_step(d);
    const int32_t layer = static_cast<int32_t>(ctx->x[21]), x = static_cast<int32_t>(ctx->x[22]),
                  y = static_cast<int32_t>(ctx->x[23]);
    const Rect rect = guest_read<Rect>(frame.local(0));
    if (rect.set) {
      const Cell t = step_target(field_of(ctx->x[19]), layer, x, y, s.dx, s.dy);
      if (t.x < rect.left || t.x >= rect.left + rect.width || t.y < rect.top || t.y >= rect.top + rect.height) continue;
    }
    const uint64_t pass = check_pass(frame, ctx, ctx->x[19], ctx->x[20], layer, x, y, s);
    ctx->x[25] |= 1u << ctx->x[26];
    if (pass != 0) ctx->x[25] |= 16u << ctx->x[26];
  }
  guest_return_word(ctx, static_cast<uint32_t>(ctx->x[25]));
}

// The pass flags at the chara's cell, with the directions the control's
// common event does not allow marked not free.
GUEST_NAMED(FieldClass_GetPassFlagsOfControl, "FieldClass::GetPassFlagsOfControl(int*, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  uint32_t mask = guest_uint(ctx, 2);
  if (mask == 0) mask = static_cast<uint32_t>(call_args(frame, ctx, FieldClass_GetControlDirMask, {ctx->x[19], 0}));
  const FieldChara* c = chara_of(ctx->x[20]);
  ctx->x[21] = call_args(frame, ctx, FieldClass_GetPassFlags,
                         {ctx->x[19], ctx->x[20], static_cast<uint32_t>(c->layer), static_cast<uint32_t>(c->cell_x),
                          static_cast<uint32_t>(c->cell_y), mask}) &
               0xffffffff;
  const FieldClass* f = field_of(ctx->x[19]);
  const uint64_t data = f->system_data;
  const uint32_t event = static_cast<uint32_t>(guest_read<uint8_t>(data + kControlEventWord) << 8 |
                                               guest_read<uint8_t>(data + kControlEventWord + 1)) |
                         guest_read<uint8_t>(data + kControlEventByte);
  const uint32_t allowed =
      static_cast<uint32_t>(call_args(frame, ctx, FieldClass_GetResultCommonEvent, {ctx->x[19], event}));
  const uint32_t flags = static_cast<uint32_t>(ctx->x[21]);
  guest_return_word(ctx, flags | ((flags & ~allowed) & 15) * 16);
}

// A chara that bumps into the standing player queues trigger 26.
GUEST_NAMED(FieldClass_MoveCharaPassiveHit, "FieldClass::MoveCharaPassiveHit(int*, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t e = chara_in_way(frame, ctx, guest_int(ctx, 2));
  const FieldClass* f = field_of(ctx->x[19]);
  if (e == 0 || e != f->player_chara || chara_of(e)->action_type != 1) return;
  add_trigger(frame, ctx, ctx->x[19], kTouchPlayer, chara_of(ctx->x[20])->event_id);
}

GUEST_NAMED(FieldClass_MoveCharaPassiveHitFront, "FieldClass::MoveCharaPassiveHitFront(int*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t chara = guest_pointer(ctx, 1);
  call_args(frame, ctx, FieldClass_MoveCharaPassiveHit,
            {guest_pointer(ctx, 0), chara, static_cast<uint32_t>(chara_of(chara)->mapped_dir)});
}

// The player walking into a chara in a timed wait queues trigger 25.
GUEST_NAMED(FieldClass_MoveCharaActiveHit, "FieldClass::MoveCharaActiveHit(int*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t e = chara_in_way(frame, ctx, chara_of(ctx->x[20])->mapped_dir);
  if (e == 0) return;
  const FieldChara* o = chara_of(e);
  if (moving_action(o->action_type) || o->action_frame >= o->action_length) return;
  add_trigger(frame, ctx, ctx->x[19], kTouchChara, o->event_id);
}

GUEST_NAMED(FieldClass_GetCharaOfFront, "FieldClass::GetCharaOfFront(int*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  guest_return_pointer(ctx, chara_in_way(frame, ctx, chara_of(ctx->x[20])->mapped_dir));
}

GUEST_NAMED(FieldClass_GetCharaOfDir, "FieldClass::GetCharaOfDir(int*, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  guest_return_pointer(ctx, chara_in_way(frame, ctx, guest_int(ctx, 2)));
}

GUEST_NAMED(FieldClass_GetDirOfChara, "FieldClass::GetDirOfChara(int*, int*)") {
  const FieldChara* a = chara_of(guest_pointer(ctx, 1));
  const FieldChara* b = chara_of(guest_pointer(ctx, 2));
  guest_return_int(ctx, dir_toward(arm::sub(b->cell_x, a->cell_x), arm::sub(b->cell_y, a->cell_y)));
}

GUEST_NAMED(FieldClass_AddTriggerTouchChara, "FieldClass::AddTriggerTouchChara(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  add_trigger(frame, ctx, guest_pointer(ctx, 0), kTouchChara, guest_int(ctx, 1));
}

GUEST_NAMED(FieldClass_AddTriggerTouchPlayer, "FieldClass::AddTriggerTouchPlayer(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  add_trigger(frame, ctx, guest_pointer(ctx, 0), kTouchPlayer, guest_int(ctx, 1));
}

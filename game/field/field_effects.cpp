// The field's effects: the battle's effect player between two anchors (the
// battle object's battler records, each given an object control), one of 13
// slots per effect, its ends at charas that it follows or at fixed places,
// the per-step moves and state pass with the effect trigger, the removal and
// the list of active effect controls the map drawing takes.
#include "game/field/field_effects.h"

#include <cmath>

#include "game/battle/battle_class.h"
#include "game/battle/battle_pools.guest.h"
#include "game/battle/effect_play.guest.h"
#include "game/core/state/btlact.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/scene_pool.h"
#include "game/field/chara_maths.guest.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_effects.guest.h"
#include "game/field/field_image.h"
#include "game/field/field_object.guest.h"
#include "game/field/map_model.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using engine::call_args;
using engine::call_args_float;
using engine::call_args_stack;
using namespace field_effects;

namespace {

constexpr int32_t kCell = 32;
constexpr int32_t kCharaLift = 24;   // a chara end starts this far above the chara's pixel
constexpr int32_t kFollowLift = 16;  // and follows it this far above its drawn foot
constexpr int32_t kLanguages = 6;

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }
FieldEffectSlot* slot_of(uint64_t s) { return guest_ptr<FieldEffectSlot>(s); }
uint64_t battle_address() { return game_address() + offsetof(GameClass, battle); }
bool is_record(uint32_t i) { return i < static_cast<uint32_t>(kBattlers); }
uint64_t record_address(uint32_t i) { return battle_address() + offsetof(BattleClass, act) + i * sizeof(BTLACT); }
BTLACT* record_of(uint32_t i) { return guest_ptr<BTLACT>(record_address(i)); }
bool is_slot_index(int32_t n) { return n >= 0 && n < kSlots; }

// Safe form: a slot names only the field's 64 charas; any other number is
// no chara (-1).
int32_t chara_number(int32_t n) { return n >= 0 && n < kCharas ? n : -1; }

// The first free battler record from `first` up to 12; -1 when none. Safe
// form: a negative start counts from record 0.
int32_t free_record(int32_t first) {
  for (int32_t i = first < 0 ? 0 : first; i < kBattlers; ++i)
    if (record_of(static_cast<uint32_t>(i))->in_use == 0) return i;
  return -1;
}

uint64_t effect_manager(GuestFrame& frame, GuestContext* ctx) {
  frame.call(GetEfcManager);
  return guest_pointer(ctx, 0);
}

// Whether the effect control holds the object control in one of its object
// slots (false without a control or slots).
bool holds_object(uint64_t e, uint64_t o) {
  if (e == 0) return false;
  const KelEfcCtrl* c = guest_ptr<KelEfcCtrl>(e);
  const int32_t count = static_cast<int32_t>(c->efc_data.layer_count);
  if (c->refs == 0) return false;
  for (int32_t k = 0; k < count; ++k)
    if (guest_ptr<EfcRefObj>(c->refs)[k].object == o) return true;
  return false;
}

// The state of one battler record: the first active effect control anchored
// to its object control decides.
int32_t record_state(GuestFrame& frame, GuestContext* ctx, uint64_t record) {
  if (record == 0) return kGone;
  const uint64_t o = guest_ptr<BTLACT>(record)->object;
  for (uint64_t c = guest_ptr<KelObjectAllocater>(effect_manager(frame, ctx))->head; c != 0;
       c = guest_ptr<KelEfcCtrl>(c)->next) {
    const KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(c);
    if (e->base_obj != o && e->target_obj != o) continue;
    const float length = static_cast<float>(static_cast<int32_t>(e->efc_data.effect_length));
    return e->time < length || std::isnan(e->time) ? kPlaying : kEnded;
  }
  return kGone;
}

// The smaller state of the slot's two ends; an index above 12 is no record.
int32_t slot_state(GuestFrame& frame, GuestContext* ctx, uint64_t slot) {
  const uint32_t b = slot_of(slot)->battler_b;
  const int32_t a =
      record_state(frame, ctx, is_record(slot_of(slot)->battler_a) ? record_address(slot_of(slot)->battler_a) : 0);
  const int32_t s = record_state(frame, ctx, is_record(b) ? record_address(b) : 0);
  return a < s ? a : s;
}

uint64_t slot_address(uint64_t self, int32_t n) {
  return self + offsetof(FieldClass, effect_slots) + static_cast<uint64_t>(n) * sizeof(FieldEffectSlot);
}

// The state pass over the slots in use, x19 the field: the trigger and the
// new state when a started slot's effect has ended or is gone, the removal
// of a gone one. x20 counts the slots.
void update_states(GuestFrame& frame, GuestContext* ctx) {
  for (ctx->x[20] = 0; ctx->x[20] < static_cast<uint64_t>(kSlots); ++ctx->x[20]) {
    const uint64_t slot = slot_address(ctx->x[19], static_cast<int32_t>(ctx->x[20]));
    if (slot_of(slot)->state == kFree) continue;
    const int32_t s = slot_state(frame, ctx, slot);
    if (slot_of(slot)->state == kStarted && s != kEnded) {
      call_args(frame, ctx, FieldClass_SetTriggerEffectEnd, {ctx->x[19], ctx->x[20]});
      slot_of(slot_address(ctx->x[19], static_cast<int32_t>(ctx->x[20])))->state = static_cast<uint32_t>(s);
    }
    if (s == kGone)
      call_args(frame, ctx, FieldClass_RemoveEffect,
                {ctx->x[19], slot_address(ctx->x[19], static_cast<int32_t>(ctx->x[20]))});
  }
}

// ToScreenX (y: ToScreenY) of a pixel on a layer, from the view origin.
int32_t to_screen(GuestFrame& frame, GuestContext* ctx, uint64_t self, bool y, int32_t layer, int32_t v) {
  const FieldClass* f = field_of(self);
  return static_cast<int32_t>(call_args_float(frame, ctx, y ? FieldClass_ToScreenY : FieldClass_ToScreenX,
                                              {self, static_cast<uint32_t>(layer), static_cast<uint32_t>(v)},
                                              {f->view_centre[y ? 1 : 0]}));
}

// End i of the slot (x19 the field, x20 the slot) placed on its object
// control: at its chara when it follows one, else at the slot's view
// position. x21 and x22 hold the chara and its x across the calls. Safe
// form: an end whose chara number is not one of the 64 stays fixed.
void move_end(GuestFrame& frame, GuestContext* ctx, int i) {
  const FieldEffectSlot* s = slot_of(ctx->x[20]);
  const uint32_t f = s->flags >> i;
  const int32_t chara = i == 0 ? s->chara_a : s->chara_b;
  const uint32_t record = i == 0 ? s->battler_a : s->battler_b;
  const vector3 scale = field_of(ctx->x[19])->view_scale;
  vector3 p{0, 0, 0};
  if ((f & kCharaA) != 0 && (f & kFollowA) != 0 && chara_number(chara) >= 0) {
    ctx->x[21] = call_args(frame, ctx, FieldClass_GetChara, {ctx->x[19], static_cast<uint32_t>(chara)});
    const int32_t ax =
        static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetCharaAnimePositionX, {ctx->x[19], ctx->x[21]}));
    ctx->x[22] =
        static_cast<uint32_t>(to_screen(frame, ctx, ctx->x[19], false, guest_ptr<FieldChara>(ctx->x[21])->layer, ax));
    const int32_t ay =
        static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetCharaAnimePositionY, {ctx->x[19], ctx->x[21]}));
    int32_t y = to_screen(frame, ctx, ctx->x[19], true, guest_ptr<FieldChara>(ctx->x[21])->layer, ay);
    ctx->x[23] = static_cast<uint32_t>(y);
    const bool view_3d = (call_args(frame, ctx, FieldClass_IsViewMode3D, {ctx->x[19]}) & 0xFF) != 0;
    const FieldChara* c = guest_ptr<FieldChara>(ctx->x[21]);
    y = arm::sub(arm::add(static_cast<int32_t>(ctx->x[23]), c->draw_offset_y), kFollowLift);
    if (!view_3d) y = arm::sub(y, c->pixel_z);
    p.x = static_cast<float>(static_cast<int32_t>(ctx->x[22])) * field_of(ctx->x[19])->view_scale.x;
    p.y = static_cast<float>(y) * field_of(ctx->x[19])->view_scale.y;
    p.z = view_3d ? static_cast<float>(arm::neg(c->pixel_z)) : 0.0f;
  } else {
    const FieldClass* fc = field_of(ctx->x[19]);
    const int32_t x = i == 0 ? s->a_x : s->b_x, y = i == 0 ? s->a_y : s->b_y;
    p.x = static_cast<float>(arm::f2i((static_cast<float>(x) - fc->view_centre[0]) * scale.x));
    p.y = static_cast<float>(arm::f2i((static_cast<float>(y) - fc->view_centre[1]) * scale.y));
  }
  if (!is_record(record)) return;
  const uint64_t o = record_of(record)->object;
  if (o == 0) return;
  KelObjCtrl* obj = guest_ptr<KelObjCtrl>(o);
  obj->base_position = p;
  obj->position = p;
}

}  // namespace

// ---- the slots and their anchors ----

GUEST_FUNCTION(FieldClass_GetFreeBtlAct, 0x3c8528, "FieldClass::GetFreeBtlAct()") {
  guest_return_int(ctx, free_record(0));
}

GUEST_FUNCTION(FieldClass_GetFreeBtlAct_from, 0x3c8640, "FieldClass::GetFreeBtlAct(int)") {
  guest_return_int(ctx, free_record(guest_int(ctx, 1)));
}

GUEST_FUNCTION(FieldClass_AllocEffectObjCtrl, 0x3c89c8, "FieldClass::AllocEffectObjCtrl()") {
  GuestFrame frame(ctx, kOffset, 16);
  guest_return_pointer(ctx, call_args(frame, ctx, BattleClass_AllocObjCtrl, {battle_address()}));
}

// An object control for the record, held by it (byte +24 clear, so that the
// battle's give-back leaves it alone), at (x, y, 0) with the field's anchor
// size.
GUEST_FUNCTION(FieldClass_SetEffectBtlAct, 0x3c89e4, "FieldClass::SetEffectBtlAct(BTLACT*, int, int)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 1);
  ctx->x[20] = guest_uint(ctx, 2);
  ctx->x[21] = guest_uint(ctx, 3);
  const uint64_t o = call_args(frame, ctx, BattleClass_AllocObjCtrl, {battle_address()});
  BTLACT* r = guest_ptr<BTLACT>(ctx->x[19]);
  r->object = o;
  if (o != 0) {
    KelObjCtrl* c = guest_ptr<KelObjCtrl>(o);
    c->in_use = 0;
    r->in_use = 1;
    const vector3 p{static_cast<float>(static_cast<int32_t>(ctx->x[20])),
                    static_cast<float>(static_cast<int32_t>(ctx->x[21])), 0.0f};
    c->base_position = p;
    c->position = p;
    guest_write<uint64_t>(o + offsetof(KelObjCtrl, anchor_width),
                          guest_read<uint64_t>(guest_image_addr(field_image::effects::kAnchorSize)));
  }
  guest_return_pointer(ctx, o);
}

GUEST_FUNCTION(FieldClass_IsEffectObjCtrl, 0x3c8a64, "FieldClass::IsEffectObjCtrl(KelEfcCtrl*, KelObjCtrl*)") {
  guest_return_bool(ctx, holds_object(guest_pointer(ctx, 1), guest_pointer(ctx, 2)));
}

// One anchor given back: its object control to the battle unless the effect
// control holds it, the record free again.
GUEST_FUNCTION(FieldClass_ReleaseEffectBtlAct, 0x3c88e4, "FieldClass::ReleaseEffectBtlAct(KelEfcCtrl*, BTLACT*)") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 1);
  ctx->x[20] = guest_pointer(ctx, 2);
  const uint64_t o = guest_ptr<BTLACT>(ctx->x[20])->object;
  if (o != 0) {
    guest_ptr<KelObjCtrl>(o)->in_use = 1;
    if (!holds_object(ctx->x[19], o)) call_args(frame, ctx, BattleClass_FreeObjCtrl, {battle_address(), o});
  }
  call_args(frame, ctx, BTLACT_Init, {ctx->x[20]});
}

GUEST_FUNCTION(FieldClass_GetEffectStateOfBtlAct, 0x3c7f40, "FieldClass::GetEffectStateOfBtlAct(BTLACT*)") {
  GuestFrame frame(ctx, kOffset, 16);
  guest_return_int(ctx, record_state(frame, ctx, guest_pointer(ctx, 1)));
}

GUEST_NAMED(FieldClass_GetEffectState, "FieldClass::GetEffectState(int*)") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_int(ctx, slot_state(frame, ctx, guest_pointer(ctx, 1)));
}

GUEST_NAMED(FieldClass_GetEffectInfoOfObserveID, "FieldClass::GetEffectInfoOfObserveID(int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t id = guest_int(ctx, 1);
  for (int32_t n = 0; n < kSlots; ++n) {
    const FieldEffectSlot* s = slot_of(slot_address(self, n));
    if (s->state != kFree && (s->flags & kReleaseOnEnd) == 0 && s->observe_id == id) {
      guest_return_pointer(ctx, slot_address(self, n));
      return;
    }
  }
  guest_return_pointer(ctx, 0);
}

// The slot freed: both anchors given back, its effect control told to end
// on the manager's next step.
GUEST_NAMED(FieldClass_RemoveEffect, "FieldClass::RemoveEffect(int*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  FieldEffectSlot* s = slot_of(ctx->x[20]);
  s->state = kFree;
  ctx->x[21] = is_slot_index(s->index) ? field_of(ctx->x[19])->effect_objects[s->index] : 0;
  for (int i = 0; i < 2; ++i) {
    const uint32_t r = i == 0 ? slot_of(ctx->x[20])->battler_a : slot_of(ctx->x[20])->battler_b;
    if (is_record(r))
      call_args(frame, ctx, FieldClass_ReleaseEffectBtlAct, {ctx->x[19], ctx->x[21], record_address(r)});
  }
  if (ctx->x[21] != 0) {
    KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(ctx->x[21]);
    e->in_use = 1;
    e->time = static_cast<float>(arm::add(static_cast<int32_t>(e->efc_data.effect_length), 1));
  }
  const int32_t n = slot_of(ctx->x[20])->index;
  if (is_slot_index(n)) field_of(ctx->x[19])->effect_objects[n] = 0;
}

// Both anchors set at their view positions, then the effect played between
// them: kind 7 ids through the language table. A missing object control
// removes the slot at once.
GUEST_NAMED(FieldClass_SetEffect, "FieldClass::SetEffect(int*, int, int, int, int, int, int, int, int)") {
  const uint32_t xb = guest_read<uint32_t>(ctx->sp), yb = guest_read<uint32_t>(ctx->sp + 8);
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25, 26, 27, 28));
  // x19 the field, x20 the slot, w21..w26 kind, id, p1, p2, x A, y A.
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  for (int r = 2; r < 8; ++r) ctx->x[19 + r] = guest_uint(ctx, r);
  ctx->x[27] = xb;
  ctx->x[28] = yb;
  for (int i = 0; i < 2; ++i) {
    const uint32_t r = i == 0 ? slot_of(ctx->x[20])->battler_a : slot_of(ctx->x[20])->battler_b;
    if (!is_record(r)) continue;
    call_args(frame, ctx, FieldClass_SetEffectBtlAct,
              {ctx->x[19], record_address(r), ctx->x[i == 0 ? 25 : 27], ctx->x[i == 0 ? 26 : 28]});
  }
  FieldEffectSlot* s = slot_of(ctx->x[20]);
  s->a_x = static_cast<int32_t>(ctx->x[25]);
  s->a_y = static_cast<int32_t>(ctx->x[26]);
  s->b_x = static_cast<int32_t>(ctx->x[27]);
  s->b_y = static_cast<int32_t>(ctx->x[28]);
  const bool a_held = is_record(s->battler_a) && record_of(s->battler_a)->in_use != 0;
  const bool b_held = is_record(s->battler_b) && record_of(s->battler_b)->in_use != 0;
  if (!a_held || !b_held) {
    call_args(frame, ctx, FieldClass_RemoveEffect, {ctx->x[19], ctx->x[20]});
    return;
  }
  int32_t id = static_cast<int32_t>(ctx->x[22]);
  const int32_t language = game_object()->language;
  if (static_cast<int32_t>(ctx->x[21]) == 7 && language >= 0 && language < kLanguages) {
    const uint64_t table = guest_image_addr(field_image::effects::kLanguageIds);
    bool found = false;
    for (int32_t row = 0; row < field_image::effects::kLanguageRows && !found; ++row)
      for (int32_t col = 0; col < kLanguages && !found; ++col)
        if (guest_read<int32_t>(table + 4u * static_cast<uint64_t>(row * kLanguages + col)) == id) {
          id = guest_read<int32_t>(table + 4u * static_cast<uint64_t>(row * kLanguages + language));
          found = true;
        }
  }
  const uint64_t c = call_args(
      frame, ctx, BattleClass_EffectPlay_act_frame,
      {battle_address(), ctx->x[21], static_cast<uint32_t>(id), record_address(slot_of(ctx->x[20])->battler_a),
       record_address(slot_of(ctx->x[20])->battler_b), ctx->x[23], ctx->x[24]});
  if (c == 0) return;
  s = slot_of(ctx->x[20]);
  guest_ptr<KelEfcCtrl>(c)->in_use = static_cast<uint8_t>((s->flags & kReleaseOnEnd) != 0 ? 1 : 0);
  if (is_slot_index(s->index)) field_of(ctx->x[19])->effect_objects[s->index] = c;
}

// The full form: a free slot and two free battler records above one
// another, the ends in view positions, the effect started. Null when no
// slot or records are free (nothing changed).
GUEST_NAMED(FieldClass_AddEffect, "FieldClass::AddEffect(int, int, int, int, int, int, int, int, int, int, int, int)") {
  const int32_t xa_in = guest_read<int32_t>(ctx->sp), ya_in = guest_read<int32_t>(ctx->sp + 8);
  const int32_t xb_in = guest_read<int32_t>(ctx->sp + 16), yb_in = guest_read<int32_t>(ctx->sp + 24);
  const int32_t observe = guest_read<int32_t>(ctx->sp + 32);
  const uint64_t self = guest_pointer(ctx, 0);
  int32_t n = 0;
  while (n < kSlots && slot_of(slot_address(self, n))->state != kFree) ++n;
  const int32_t a = n < kSlots ? free_record(0) : -1;
  const int32_t b = a >= 0 ? free_record(a + 1) : -1;
  if (b < 0) {
    guest_return_pointer(ctx, 0);
    return;
  }
  uint32_t flags = guest_uint(ctx, 3);
  if ((flags & (kCharaA | kCharaB)) == 0) flags = kPlain;
  int32_t xa = xa_in, ya = ya_in, xb = xb_in, yb = yb_in;
  if ((flags & kCellA) != 0) {
    xa = arm::add(arm::mul(xa, kCell), kCell / 2);
    ya = arm::add(arm::mul(ya, kCell), kCell / 2);
  }
  if ((flags & kCellB) != 0) {
    xb = arm::add(arm::mul(xb, kCell), kCell / 2);
    yb = arm::add(arm::mul(yb, kCell), kCell / 2);
  }
  FieldEffectSlot* s = slot_of(slot_address(self, n));
  s->state = kStarted;
  s->index = n;
  s->flags = flags;
  s->chara_a = chara_number(guest_int(ctx, 6));
  s->chara_b = chara_number(guest_int(ctx, 7));
  s->battler_a = static_cast<uint32_t>(a);
  s->battler_b = static_cast<uint32_t>(b);
  s->observe_id = (flags & kReleaseOnEnd) != 0 ? 0 : observe;

  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25, 26, 27, 28));
  ctx->x[21] = guest_uint(ctx, 1);
  ctx->x[22] = guest_uint(ctx, 2);
  ctx->x[23] = guest_uint(ctx, 4);
  ctx->x[24] = guest_uint(ctx, 5);
  ctx->x[19] = self;
  ctx->x[20] = slot_address(self, n);
  ctx->x[25] = static_cast<uint32_t>(xa);
  ctx->x[26] = static_cast<uint32_t>(ya);
  ctx->x[27] = static_cast<uint32_t>(xb);
  ctx->x[28] = static_cast<uint32_t>(yb);
  if ((flags & kViewA) == 0) {
    ctx->x[25] = static_cast<uint32_t>(to_screen(frame, ctx, ctx->x[19], false, 0, xa));
    ctx->x[26] = static_cast<uint32_t>(to_screen(frame, ctx, ctx->x[19], true, 0, ya));
  }
  if ((slot_of(ctx->x[20])->flags & kViewB) == 0) {
    ctx->x[27] = static_cast<uint32_t>(to_screen(frame, ctx, ctx->x[19], false, 0, static_cast<int32_t>(ctx->x[27])));
    ctx->x[28] = static_cast<uint32_t>(to_screen(frame, ctx, ctx->x[19], true, 0, static_cast<int32_t>(ctx->x[28])));
  }
  call_args_stack(frame, ctx, FieldClass_SetEffect,
                  {ctx->x[19], ctx->x[20], ctx->x[21], ctx->x[22], ctx->x[23], ctx->x[24], ctx->x[25], ctx->x[26]},
                  {ctx->x[27], ctx->x[28]});
  guest_return_pointer(ctx, ctx->x[20]);
}

namespace {

// One end of the short forms: a chara record's number and its pixel 24
// above, or no chara at a position.
struct EffectEnd {
  int32_t chara, x, y;
};
EffectEnd chara_end(uint64_t record) {
  const FieldChara* c = guest_ptr<FieldChara>(record);
  return {c->slot, c->pixel_x, arm::sub(c->pixel_y, kCharaLift)};
}
EffectEnd position_end(int32_t x, int32_t y) { return {-1, x, y}; }

// The full form with the short form's first five arguments (x1..x5) and its
// two ends.
void add_effect(GuestContext* ctx, GuestCaller caller, uint32_t flags, const EffectEnd& a, const EffectEnd& b,
                int32_t observe) {
  const uint64_t self = guest_pointer(ctx, 0);
  const uint32_t kind = guest_uint(ctx, 1), id = guest_uint(ctx, 2), p1 = guest_uint(ctx, 4), p2 = guest_uint(ctx, 5);
  GuestFrame frame(ctx, caller, 16);
  call_args_stack(frame, ctx, FieldClass_AddEffect,
                  {self, kind, id, flags, p1, p2, static_cast<uint32_t>(a.chara), static_cast<uint32_t>(b.chara)},
                  {static_cast<uint32_t>(a.x), static_cast<uint32_t>(a.y), static_cast<uint32_t>(b.x),
                   static_cast<uint32_t>(b.y), static_cast<uint32_t>(observe)});
}

}  // namespace

// Safe form of the chara forms: a null chara record starts nothing (null).
GUEST_NAMED(FieldClass_AddEffect_charas, "FieldClass::AddEffect(int, int, int, int, int, int*, int*, int)") {
  const uint64_t a = guest_pointer(ctx, 6), b = guest_pointer(ctx, 7);
  if (a == 0 || b == 0) return guest_return_pointer(ctx, 0);
  add_effect(ctx, kPlace, guest_uint(ctx, 3), chara_end(a), chara_end(b), guest_read<int32_t>(ctx->sp));
}

GUEST_NAMED(FieldClass_AddEffect_chara_position,
            "FieldClass::AddEffect(int, int, int, int, int, int*, int, int, int)") {
  const uint64_t a = guest_pointer(ctx, 6);
  if (a == 0) return guest_return_pointer(ctx, 0);
  add_effect(ctx, kPlace, guest_uint(ctx, 3), chara_end(a),
             position_end(guest_int(ctx, 7), guest_read<int32_t>(ctx->sp)), guest_read<int32_t>(ctx->sp + 8));
}

GUEST_NAMED(FieldClass_AddEffect_position_chara,
            "FieldClass::AddEffect(int, int, int, int, int, int, int, int*, int)") {
  const uint64_t b = guest_read<uint64_t>(ctx->sp);
  if (b == 0) return guest_return_pointer(ctx, 0);
  add_effect(ctx, kPlace, guest_uint(ctx, 3), position_end(guest_int(ctx, 6), guest_int(ctx, 7)), chara_end(b),
             guest_read<int32_t>(ctx->sp + 8));
}

GUEST_NAMED(FieldClass_AddEffect_positions, "FieldClass::AddEffect(int, int, int, int, int, int, int, int, int, int)") {
  add_effect(ctx, kPlace, guest_uint(ctx, 3), position_end(guest_int(ctx, 6), guest_int(ctx, 7)),
             position_end(guest_read<int32_t>(ctx->sp), guest_read<int32_t>(ctx->sp + 8)),
             guest_read<int32_t>(ctx->sp + 16));
}

// A plain effect at one map pixel: flags 1, parameters -1, charas 0, end B
// at (0, 0).
GUEST_FUNCTION(FieldClass_AddEffectAt, 0x3c7fac, "FieldClass::AddEffectAt(int, int, int, int, int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const uint32_t kind = guest_uint(ctx, 1), id = guest_uint(ctx, 2), x = guest_uint(ctx, 3), y = guest_uint(ctx, 4),
                 observe = guest_uint(ctx, 5);
  GuestFrame frame(ctx, kOffset, 16);
  const uint32_t none = static_cast<uint32_t>(-1);
  call_args_stack(frame, ctx, FieldClass_AddEffect, {self, kind, id, kPlain, none, none, 0, 0}, {x, y, 0, 0, observe});
}

// ---- the field step and drawing ----

GUEST_NAMED(FieldClass_MoveEffect_slot, "FieldClass::MoveEffect(int*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  move_end(frame, ctx, 0);
  move_end(frame, ctx, 1);
}

GUEST_NAMED(FieldClass_MoveEffects, "FieldClass::MoveEffects()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0; ctx->x[20] < static_cast<uint64_t>(kSlots); ++ctx->x[20]) {
    const uint64_t slot = slot_address(ctx->x[19], static_cast<int32_t>(ctx->x[20]));
    if (slot_of(slot)->state != kFree) call_args(frame, ctx, FieldClass_MoveEffect_slot, {ctx->x[19], slot});
  }
}

GUEST_FUNCTION(FieldClass_UpdateEffectState, 0x3c7980, "FieldClass::UpdateEffectState()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  update_states(frame, ctx);
}

// The anchors moved, the battle's effect and object managers stepped (no
// event record), the state pass, and the active effect controls listed for
// the map drawing.
GUEST_NAMED(FieldClass_MoveEffect, "FieldClass::MoveEffect()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, FieldClass_MoveEffects, {ctx->x[19]});
  call_args(frame, ctx, BattleClass_EfcCtrlWorkExec, {battle_address(), 0});
  call_args(frame, ctx, BattleClass_ObjCtrlWorkExec, {battle_address()});
  update_states(frame, ctx);
  FieldClass* f = field_of(ctx->x[19]);
  int32_t count = 0;
  constexpr int32_t kListed = static_cast<int32_t>(sizeof f->effect_list / sizeof f->effect_list[0]);
  for (uint64_t c = guest_ptr<KelObjectAllocater>(effect_manager(frame, ctx))->head; c != 0 && count < kListed;
       c = guest_ptr<KelEfcCtrl>(c)->next)
    field_of(ctx->x[19])->effect_list[count++] = c;
  field_of(ctx->x[19])->effect_count = count;
}

GUEST_NAMED(FieldClass_DrawEffect, "FieldClass::DrawEffect(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, BattleClass_ObjCtrlWorkDraw, {battle_address(), guest_pointer(ctx, 1)});
}

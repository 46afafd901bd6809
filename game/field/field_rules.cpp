// The field's rules: whether the player may move, save, teleport or switch
// the menu now, and the walking damage of poison and damaging floors.
//
// Safe form: a check common event whose id no event has answers false and
// runs nothing (its result variable is not read).
#include <cstddef>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/story_data.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/chara_action.guest.h"
#include "game/field/chara_maths.guest.h"
#include "game/field/chara_pass.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_runtime.guest.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_mode.guest.h"
#include "game/field/field_rules.guest.h"
#include "game/field/map_model.guest.h"
#include "game/field/member_changes.guest.h"
#include "game/math/math_helpers.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

// Bytes of the system data.
constexpr uint32_t kCheckBaseWord = 12;  // s16 big-endian: the check events' base id
constexpr uint64_t kSaveCheckEvent = 29, kPoisonCheckEvent = 33;
constexpr uint64_t kStepCounterVariable = 47;
constexpr uint64_t kPoisonDivisor = 131, kFloorDivisor = 132, kPoisonInterval = 133;

constexpr int32_t kPartySlots = 8;
constexpr uint32_t kPoisoned = 0x01, kPoisonMask = 0xC1;  // poisoned, and neither 0x40 nor 0x80
constexpr uint32_t kFloorExempt = 0x20C0;
constexpr uint32_t kCharaFloorFlag = 0x40, kDamageFloorBit = 0x10;
constexpr int32_t kPlayerMoveEnd = 19;
constexpr int32_t kWalkDamageSound = 12;
constexpr uint32_t kMenuChangeBit = 1;

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }
uint8_t system_byte(uint64_t field, uint64_t n) { return guest_read<uint8_t>(field_of(field)->system_data + n); }

bool call_bool(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  return (call_args(frame, ctx, fn, args) & 0xff) != 0;
}
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

// Whether the bottom record of event i's stack holds the player: on its
// stack and not running beside the player.
bool holds_player(const FieldClass* f, int64_t i) {
  if (f->event_stacks == 0 || f->stack_depths == 0) return false;
  if (guest_read<int32_t>(f->stack_depths + 4 * static_cast<uint64_t>(i)) <= 0) return false;
  const uint64_t stack = guest_read<uint64_t>(f->event_stacks + 8 * static_cast<uint64_t>(i));
  const FieldEventInfo* r = guest_ptr<FieldEventInfo>(guest_read<uint64_t>(stack));
  return r->parallel == 0 && r->state == 1;
}

// The check common event of the system data byte: base id | byte. x19 holds
// the field.
int32_t check_event_id(GuestFrame& frame, GuestContext* ctx, uint64_t byte) {
  const int32_t base =
      static_cast<int32_t>(call_args(frame, ctx, GetBuffToWord, {field_of(ctx->x[19])->system_data, kCheckBaseWord}));
  return base | system_byte(ctx->x[19], byte);
}

// The common event of id run at once: whether it left its result variable at 1.
bool common_event_says_yes(GuestFrame& frame, GuestContext* ctx, uint64_t field, int32_t id) {
  return call_bool(frame, ctx, FieldClass_IsResultCommonEvent, {field, word(id)});
}

// The party slots 0-7 in order: the first member for which `hit` holds, or 0.
// x19 holds the field; x21 is the slot.
template <typename Hit>
uint64_t first_member(GuestFrame& frame, GuestContext* ctx, Hit hit) {
  for (ctx->x[21] = 0; ctx->x[21] < kPartySlots; ++ctx->x[21]) {
    const uint64_t m = call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), ctx->x[21]});
    if (m != 0 && hit(*guest_ptr<MEMBER_STATUS>(m))) return m;
  }
  return 0;
}

bool poisoned(const MEMBER_STATUS& m) { return (m.condition & kPoisonMask) == kPoisoned; }
bool floor_hurts(const MEMBER_STATUS& m) { return (m.condition & 0xFFFF & kFloorExempt) == 0; }

// Each member for which `hit` holds, in slot order: the sound effect on its
// track, then HP less (the member's value / the divisor byte), at least 1.
// x19 holds the field, x20 the member, x21 the slot.
template <typename Hit, typename Value>
void walk_damage(GuestFrame& frame, GuestContext* ctx, GuestFn sound, uint64_t divisor, Hit hit, Value value) {
  for (ctx->x[21] = 0; ctx->x[21] < kPartySlots; ++ctx->x[21]) {
    ctx->x[20] = call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), ctx->x[21]});
    if (ctx->x[20] == 0 || !hit(*guest_ptr<MEMBER_STATUS>(ctx->x[20]))) continue;
    call_args(frame, ctx, sound, {game_address() + offsetof(GameClass, sound_ctrl), word(kWalkDamageSound)});
    const int32_t share =
        arm::div(value(*guest_ptr<MEMBER_STATUS>(ctx->x[20])), int32_t{system_byte(ctx->x[19], divisor)});
    const int32_t damage = static_cast<int32_t>(call_args(frame, ctx, MATH_MAX, {word(share), 1}));
    call_args(frame, ctx, FieldClass_SetMemberHp, {ctx->x[19], ctx->x[20], word(arm::sub(0, damage)), 0});
  }
}

// The save entry is taken out of the menu by the switch and the map together.
bool save_menu_removed(const FieldClass* f) { return f->save_menu_enabled != 0 && f->item_block != 0; }

bool menu_change_allowed() { return (game_object()->menu.menu_change_flags & kMenuChangeBit) != 0; }

}  // namespace

GUEST_NAMED(FieldClass_IsTeleportEnabled, "FieldClass::IsTeleportEnabled()") {
  GuestFrame frame(ctx, kPlace, 16);
  if (field_of(guest_pointer(ctx, 0))->teleport_allowed == 0) return guest_return_bool(ctx, false);
  guest_return_bool(
      ctx, call_bool(frame, ctx, GameClass_IsMapDataEnabled, {game_address(), word(game_object()->teleport[0])}));
}

// w1 the common event's id.
GUEST_FUNCTION(FieldClass_IsResultCommonEvent, 0x3cfce0, "FieldClass::IsResultCommonEvent(int)") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  if (static_cast<int32_t>(call_args(frame, ctx, FieldClass_EventIDToIndex, {ctx->x[19], ctx->x[20]})) < 0)
    return guest_return_bool(ctx, false);
  const int32_t result =
      static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetResultCommonEvent, {ctx->x[19], ctx->x[20]}));
  guest_return_bool(ctx, result == 1);
}

GUEST_NAMED(FieldClass_IsSaveEnabled, "FieldClass::IsSaveEnabled()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  guest_return_bool(ctx, common_event_says_yes(frame, ctx, ctx->x[19], check_event_id(frame, ctx, kSaveCheckEvent)));
}

GUEST_NAMED(FieldClass_IsDiseaseDamageEnabled, "FieldClass::IsDiseaseDamageEnabled()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  guest_return_bool(ctx, common_event_says_yes(frame, ctx, ctx->x[19], check_event_id(frame, ctx, kPoisonCheckEvent)));
}

// At every interval-th value of the step counter (only at 0 for interval 0),
// when a member of the party is poisoned.
GUEST_NAMED(FieldClass_IsDamagedPoison, "FieldClass::IsDamagedPoison()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t counter =
      ctx->x[19] + offsetof(FieldClass, vars_v1) + 4 * uint64_t{system_byte(ctx->x[19], kStepCounterVariable)};
  const int32_t c = guest_read<int32_t>(counter);
  const int32_t d = system_byte(ctx->x[19], kPoisonInterval);
  if (c < 0 || c < d) return guest_return_bool(ctx, false);
  if (c != arm::mul(arm::div(c, d), d)) return guest_return_bool(ctx, false);
  guest_return_bool(ctx, first_member(frame, ctx, poisoned) != 0);
}

// The player stands on a damaging floor with the floor flag, and a member of
// the party is not protected from it.
GUEST_NAMED(FieldClass_IsDamagedFloor, "FieldClass::IsDamagedFloor()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  if (!call_bool(frame, ctx, FieldClass_IsCharaFlags,
                 {ctx->x[19], field_of(ctx->x[19])->player_chara, kCharaFloorFlag}))
    return guest_return_bool(ctx, false);
  const uint32_t floor = static_cast<uint32_t>(
      call_args(frame, ctx, FieldClass_GetFloorAttributeOfChara, {ctx->x[19], field_of(ctx->x[19])->player_chara}));
  if (!call_bool(frame, ctx, FieldClass_IsAttributeEffect, {ctx->x[19], floor, kDamageFloorBit}))
    return guest_return_bool(ctx, false);
  guest_return_bool(ctx, first_member(frame, ctx, floor_hurts) != 0);
}

// A share of maximum HP from each poisoned member.
GUEST_NAMED(FieldClass_DamagedPoison, "FieldClass::DamagedPoison()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  walk_damage(frame, ctx, SoundCtrlClass_ReserveSE, kPoisonDivisor, poisoned,
              [](const MEMBER_STATUS& m) { return m.max_hp; });
}

// A share of current HP from each member the floor hurts.
GUEST_NAMED(FieldClass_DamagedFloor, "FieldClass::DamagedFloor()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  walk_damage(frame, ctx, SoundCtrlClass_ReserveSE2, kFloorDivisor, floor_hurts,
              [](const MEMBER_STATUS& m) { return m.hp; });
}

GUEST_NAMED(FieldClass_IsPlayerMoveEnd, "FieldClass::IsPlayerMoveEnd()") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_bool(ctx, call_bool(frame, ctx, FieldClass_CheckTrigger, {guest_pointer(ctx, 0), kPlayerMoveEnd, 0}));
}

// Whether a running event holds the player: the bottom record of some
// event's stack is on it and not parallel (the event count read each pass).
GUEST_NAMED(FieldClass_CheckSyncEventActive, "FieldClass::CheckSyncEventActive()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0;; ++ctx->x[20]) {
    const int32_t total = static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetTotalEventCount, {ctx->x[19]}));
    const int64_t i = static_cast<int64_t>(ctx->x[20]);
    if (i >= total) break;
    if (holds_player(field_of(ctx->x[19]), i)) return guest_return_bool(ctx, true);
  }
  guest_return_bool(ctx, false);
}

// The player chara neither acting nor in the event state, no event holding
// the player and no field mode change pending.
GUEST_NAMED(FieldClass_IsMovePlayerActive, "FieldClass::IsMovePlayerActive()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (GuestFn busy : {FieldClass_IsCharaActionActive, FieldClass_IsCharaStateEvent})
    if (call_bool(frame, ctx, busy, {ctx->x[19], field_of(ctx->x[19])->player_chara}))
      return guest_return_bool(ctx, false);
  if (call_bool(frame, ctx, FieldClass_CheckSyncEventActive, {ctx->x[19]})) return guest_return_bool(ctx, false);
  guest_return_bool(ctx, !call_bool(frame, ctx, FieldClass_IsUpdateMode, {ctx->x[19]}));
}

GUEST_NAMED(FieldClass_IsMovePlayerActiveOfTrigger, "FieldClass::IsMovePlayerActiveOfTrigger()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  if (!call_bool(frame, ctx, FieldClass_IsMovePlayerActive, {ctx->x[19]})) return guest_return_bool(ctx, false);
  guest_return_bool(ctx, call_bool(frame, ctx, FieldClass_IsPlayerMoveEnd, {ctx->x[19]}));
}

GUEST_NAMED(FieldClass_IsSaveMenuEnabled, "FieldClass::IsSaveMenuEnabled()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  if (save_menu_removed(field_of(self))) return guest_return_bool(ctx, false);
  guest_return_bool(ctx, call_bool(frame, ctx, FieldClass_IsSaveEnabled, {self}));
}

GUEST_NAMED(FieldClass_IsSaveMenuVisible, "FieldClass::IsSaveMenuVisible()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  if (save_menu_removed(field_of(ctx->x[19]))) return guest_return_bool(ctx, false);
  if (!call_bool(frame, ctx, FieldClass_IsSaveEnabled, {ctx->x[19]})) return guest_return_bool(ctx, false);
  guest_return_bool(
      ctx, call_bool(frame, ctx, FieldClass_IsCharaActionWait, {ctx->x[19], field_of(ctx->x[19])->player_chara}));
}

GUEST_NAMED(FieldClass_IsMenuChangeEnabled, "FieldClass::IsMenuChangeEnabled()") {
  guest_return_bool(ctx, menu_change_allowed());
}

GUEST_NAMED(FieldClass_IsMenuChangeVisible, "FieldClass::IsMenuChangeVisible()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  if (!menu_change_allowed()) return guest_return_bool(ctx, false);
  if (call_bool(frame, ctx, FieldClass_IsCharaStateEvent, {ctx->x[19], field_of(ctx->x[19])->player_chara}))
    return guest_return_bool(ctx, false);
  guest_return_bool(ctx, !call_bool(frame, ctx, FieldClass_CheckSyncEventActive, {ctx->x[19]}));
}

// The field's rules for changing party members: HP and MP under the two
// conditions that stop them (0x40) or allow 0 HP (0x80), conditions with the
// HP they imply, levels and the party's memory counters; and the readers of
// optionally indirect operand lists of event commands.
//
// Safe form: an indirect operand names a V2 variable 0-31; any other index
// reads 0.
#include "game/field/member_changes.h"

#include <cstddef>

#include "game/core/state/job_status.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/event_references.h"
#include "game/field/field_class.h"
#include "game/field/member_changes.guest.h"
#include "game/math/math_helpers.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

constexpr uint32_t kConditionStop = 0x40;  // HP and MP stay as they are
constexpr uint32_t kConditionDown = 0x80;  // HP may be 0; MP stays
constexpr uint32_t kConditionsCleared = 0x203D;
constexpr int32_t kPartyMembersRecomputed = 8;

MEMBER_STATUS* member_at(uint64_t m) { return guest_ptr<MEMBER_STATUS>(m); }

int32_t call_int2(GuestFrame& frame, GuestContext* ctx, GuestFn fn, int32_t a, int32_t b) {
  return static_cast<int32_t>(call_args(frame, ctx, fn, {static_cast<uint32_t>(a), static_cast<uint32_t>(b)}));
}

// Reads `count` operands from pos + 1, each one byte or a big-endian s16,
// resolving those whose bit of the mask at pos is set. The frame saves
// x19-x24, which hold the reader's state across the calls.
void read_params(GuestFrame& frame, GuestContext* ctx, bool bytes) {
  ctx->x[19] = guest_pointer(ctx, 0);  // field
  ctx->x[20] = guest_pointer(ctx, 1);  // line
  ctx->x[21] = guest_uint(ctx, 2);     // pos
  const int32_t count = guest_int(ctx, 3);
  ctx->x[22] = guest_pointer(ctx, 4);  // out
  if (count < 1) return;
  ctx->x[23] = static_cast<uint32_t>(count);
  const int32_t pos = static_cast<int32_t>(ctx->x[21]);
  ctx->x[24] = guest_read<uint8_t>(ctx->x[20] + static_cast<uint64_t>(static_cast<int64_t>(pos)));  // mask
  for (int32_t i = 0; i < static_cast<int32_t>(ctx->x[23]); ++i) {
    const int32_t at = static_cast<int32_t>(ctx->x[21]);
    int32_t v;
    if (bytes) {
      v = guest_read<uint8_t>(ctx->x[20] + static_cast<uint64_t>(static_cast<int64_t>(arm::add(arm::add(at, 1), i))));
    } else {
      const int32_t word = arm::add(arm::add(at, 1), arm::mul(i, 2));
      v = static_cast<int32_t>(call_args(frame, ctx, GetBuffToWord, {ctx->x[20], static_cast<uint32_t>(word)}));
    }
    if (((ctx->x[24] >> (i & 31)) & 1) != 0) v = field_references::v2(guest_ptr<FieldClass>(ctx->x[19]), v);
    guest_write<int32_t>(ctx->x[22] + 4 * static_cast<uint64_t>(i), v);
  }
}

}  // namespace

void apply_member_condition(MEMBER_STATUS* m, uint32_t mask, bool on, bool fix) {
  if (m == nullptr) return;
  m->condition = on ? (m->condition | mask) : (m->condition & ~mask);
  if (!fix) return;
  if ((m->condition & (kConditionStop | kConditionDown)) != 0) {
    m->condition &= ~kConditionsCleared;
    if ((m->condition & kConditionDown) != 0) m->hp = 0;
  } else if (m->hp == 0) {
    m->hp = 1;
  }
}

GUEST_NAMED(FieldClass_SetMemberHp, "FieldClass::SetMemberHp(MEMBER_STATUS*, int, bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 1);
  if (ctx->x[19] == 0 || (member_at(ctx->x[19])->condition & kConditionStop) != 0) return;
  const int32_t value = guest_int(ctx, 2);
  const bool absolute = (guest_uint(ctx, 3) & 0xFF) != 0;
  const MEMBER_STATUS* m = member_at(ctx->x[19]);
  const int32_t hp = absolute ? value : arm::add(m->hp, value);
  const int32_t floor = (m->condition & kConditionDown) != 0 ? 0 : 1;
  ctx->x[20] = static_cast<uint32_t>(call_int2(frame, ctx, MATH_MAX, hp, floor));
  const int32_t kept = call_int2(frame, ctx, MATH_MIN, static_cast<int32_t>(ctx->x[20]), member_at(ctx->x[19])->max_hp);
  MEMBER_STATUS* w = member_at(ctx->x[19]);
  w->hp = kept;
  if (kept > 0 && (w->condition & kConditionDown) != 0) w->condition &= ~kConditionDown;
}

GUEST_NAMED(FieldClass_SetMemberMp, "FieldClass::SetMemberMp(MEMBER_STATUS*, int, bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 1);
  if (ctx->x[19] == 0 || (member_at(ctx->x[19])->condition & 0xFF) >= 64) return;
  const int32_t value = guest_int(ctx, 2);
  const bool absolute = (guest_uint(ctx, 3) & 0xFF) != 0;
  const int32_t mp = absolute ? value : arm::add(member_at(ctx->x[19])->mp, value);
  const int32_t low = call_int2(frame, ctx, MATH_MAX, mp, 0);
  member_at(ctx->x[19])->mp = call_int2(frame, ctx, MATH_MIN, low, member_at(ctx->x[19])->max_mp);
}

GUEST_NAMED(FieldClass_SetMemberCondition, "FieldClass::SetMemberCondition(MEMBER_STATUS*, int, bool)") {
  apply_member_condition(member_at(guest_pointer(ctx, 1)), guest_uint(ctx, 2), (guest_uint(ctx, 3) & 0xFF) != 0, true);
}

GUEST_NAMED(FieldClass_SetMemberCondition_fix, "FieldClass::SetMemberCondition(MEMBER_STATUS*, int, bool, bool)") {
  apply_member_condition(member_at(guest_pointer(ctx, 1)), guest_uint(ctx, 2), (guest_uint(ctx, 3) & 0xFF) != 0,
                         (guest_uint(ctx, 4) & 0xFF) != 0);
}

GUEST_NAMED(FieldClass_IsMemberCondition, "FieldClass::IsMemberCondition(MEMBER_STATUS*, int)") {
  const uint64_t m = guest_pointer(ctx, 1);
  guest_return_bool(ctx, m != 0 && (member_at(m)->condition & guest_uint(ctx, 2)) != 0);
}

// Member ids 0-23 only; relative levels count from the member's level.
GUEST_NAMED(FieldClass_SetMemberLevel, "FieldClass::SetMemberLevel(int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint32_t member = guest_uint(ctx, 1);
  if (member >= static_cast<uint32_t>(kMemberRecords)) return;
  const int32_t level = guest_int(ctx, 2);
  const bool absolute = (guest_uint(ctx, 3) & 0xFF) != 0;
  const int32_t target =
      absolute ? level : arm::add(level, static_cast<int32_t>(game_object()->members[member].level) + 1);
  call_args(frame, ctx, GameClass_SetLV, {game_address(), member, static_cast<uint32_t>(target)});
}

// Memory counter `index` moved by value (absolute: to value, within the
// counter's range), then the first eight members' derived values.
GUEST_NAMED(FieldClass_SetPartyMemoryParam, "FieldClass::SetPartyMemoryParam(int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_uint(ctx, 1);
  ctx->x[20] = guest_uint(ctx, 2);
  ctx->x[21] = guest_uint(ctx, 3) & 0xFF;
  const int32_t current =
      static_cast<int32_t>(call_args(frame, ctx, GameClass_GetMemory, {game_address(), ctx->x[19]}));
  const int32_t change = arm::sub(static_cast<int32_t>(ctx->x[20]), ctx->x[21] != 0 ? current : 0);
  call_args(frame, ctx, GameClass_SetMemory, {game_address(), ctx->x[19], static_cast<uint32_t>(change)});
  for (ctx->x[19] = 0; ctx->x[19] < kPartyMembersRecomputed; ++ctx->x[19])
    call_args(frame, ctx, GameClass_SetMemberEquipStatus, {game_address(), ctx->x[19]});
}

GUEST_FUNCTION(FieldClass_ReadScriptVariableParamsOfByte, 0x3d5adc,
               "FieldClass::ReadScriptVariableParamsOfByte(char*, int, int, int*)") {
  GuestFrame frame(ctx, kOffset, 80, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  read_params(frame, ctx, true);
}

GUEST_FUNCTION(FieldClass_ReadScriptVariableParams, 0x3d6138,
               "FieldClass::ReadScriptVariableParams(char*, int, int, int*, int)") {
  GuestFrame frame(ctx, kOffset, 80, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  read_params(frame, ctx, guest_int(ctx, 5) == 1);
}

// Event appear conditions: the six condition blocks of an event header
// (two flag tests, a variable comparison, an item, a party member and the
// event timer), the appearing event on a cell, whether an event's script is
// running, and whether the shake moves a chara.
//
// Safe forms: a block size table that is missing reads every block as
// empty; an item id outside the bag (0-639) fails the item test; a chara
// event without a chara is not found on any cell; a running-record depth
// outside 0-10 or a script index outside the tables finds nothing; a chara
// number outside the 96 shake target bits is no target.
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/chara_action.guest.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_chara.h"
#include "game/field/field_flags.guest.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using engine::call_args;

namespace {

constexpr uint64_t kBlockSizes = 0x45cb48;         // word: address of the six block sizes
constexpr uint64_t kVariableOperators = 0x319352;  // nine entries
constexpr uint64_t kTimerOperators = 0x31934c;     // six entries
constexpr uint64_t kMemberFormat = 0x70c3a;
constexpr uint64_t kVariableFormat = 0x72971;  // a variable operator above 8
constexpr int32_t kBlocks = 6, kFirstBlock = 9;
constexpr int32_t kItems = 640;
constexpr int32_t kTimerWindow = 15;
constexpr int32_t kStackSlots = 10;

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }

int32_t be16(uint64_t at) { return static_cast<int16_t>(guest_read<uint8_t>(at) << 8 | guest_read<uint8_t>(at + 1)); }
int32_t be32(uint64_t at) {
  uint32_t v = 0;
  for (uint64_t k = 0; k < 4; ++k) v = v << 8 | guest_read<uint8_t>(at + k);
  return static_cast<int32_t>(v);
}

uint32_t block_size(int32_t k) {
  const uint64_t table = guest_read<uint64_t>(guest_image_addr(kBlockSizes));
  return table != 0 ? guest_read<uint32_t>(table + 4 * static_cast<uint64_t>(k)) : 0;
}

bool variable_holds(GuestContext* ctx, int32_t value, int32_t operand, uint32_t op) {
  const uint8_t handler = guest_read<uint8_t>(guest_image_addr(kVariableOperators + op));
  switch (handler) {
    case 0:
      return value != operand;
    case 98:
      return value == operand;
    case 104:
      return value > operand;
    case 110:
      return value < operand;
    case 116:
      return value >= operand;
    case 122:
      return value <= operand;
    case 128:
      return (value & operand) != 0;
    case 134:
      return (value | operand) != 0;
    default:
      guest_fatal_jump_table(ctx, kVariableOperators + op, handler);
  }
}

bool timer_holds(GuestContext* ctx, int32_t t, int32_t c, uint32_t op) {
  const uint8_t handler = guest_read<uint8_t>(guest_image_addr(kTimerOperators + op));
  const int32_t end = arm::add(c, kTimerWindow);
  switch (handler) {
    case 0:
      return c <= t && t < end;
    case 33:
      return t < c || t >= end;
    case 35:
      return t >= end;
    case 38:
      return t < c;
    case 41:
      return t >= c;
    case 44:
      return t <= end;
    default:
      guest_fatal_jump_table(ctx, kTimerOperators + op, handler);
  }
}

// One block's test on its data at `at` (the byte after the enable byte).
// x19 the field.
bool block_holds(GuestFrame& frame, GuestContext* ctx, int32_t k, uint64_t at) {
  switch (k) {
    case 0:
    case 1: {
      const uint32_t kind = guest_read<uint8_t>(at);
      const int32_t index = be16(at + 1);
      const bool on = guest_read<uint8_t>(at + 3) != 0;
      const uint32_t word = static_cast<uint32_t>(
          call_args(frame, ctx, FieldClass_GetFlagValue, {ctx->x[19], kind, static_cast<uint32_t>(index / 32)}));
      return ((word >> (static_cast<uint32_t>(index) & 31)) & 1) == (on ? 1u : 0u);
    }
    case 2: {
      const uint32_t kind = guest_read<uint8_t>(at);
      const int32_t index = be16(at + 1);
      guest_write<int32_t>(frame.local(0), be32(at + 3));
      guest_write<uint32_t>(frame.local(4), guest_read<uint8_t>(at + 7));
      const int32_t value = static_cast<int32_t>(
          call_args(frame, ctx, FieldClass_GetVariable, {ctx->x[19], kind, static_cast<uint32_t>(index)}));
      const uint32_t op = guest_read<uint32_t>(frame.local(4));
      if (op > 8) {
        guest_write<int32_t>(frame.local(8), value);
        const uint64_t name = call_args(frame, ctx, FieldClass_GetOperatorName, {ctx->x[19], op});
        call_args(frame, ctx, GameClass_sprintf,
                  {game_address(), guest_image_addr(kVariableFormat),
                   static_cast<uint32_t>(guest_read<int32_t>(frame.local(8))), name,
                   static_cast<uint32_t>(guest_read<int32_t>(frame.local(0)))});
        return false;
      }
      return variable_holds(ctx, value, guest_read<int32_t>(frame.local(0)), op);
    }
    case 3: {
      const int32_t item = be16(at);
      guest_write<int32_t>(frame.local(0), item);
      call_args(frame, ctx, GameClass_GetItemData, {game_address(), static_cast<uint32_t>(item)});
      const GameClass* g = game_object();
      const int32_t i = guest_read<int32_t>(frame.local(0));
      if (i < 0 || i >= kItems || g->bag_order == 0 || g->bag_counts == 0) return false;
      if (guest_read<int32_t>(g->bag_order + 4 * static_cast<uint64_t>(i)) == -1) return false;
      return guest_read<int32_t>(g->bag_counts + 4 * static_cast<uint64_t>(i)) > 0;
    }
    case 4:
      return (call_args(frame, ctx, FieldClass_CheckEventAppearMember, {ctx->x[19], static_cast<uint32_t>(be16(at))}) &
              0xff) != 0;
    default: {
      const uint32_t op = guest_read<uint8_t>(at + 4);
      if (op > 5) return false;
      return timer_holds(ctx, field_of(ctx->x[19])->timer_count, be32(at), op);
    }
  }
}

}  // namespace

// Every enabled condition block of the header holds.
GUEST_NAMED(FieldClass_CheckEventAppear, "FieldClass::CheckEventAppear(char*)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = kFirstBlock;
  for (ctx->x[22] = 0; ctx->x[22] < kBlocks; ++ctx->x[22]) {
    const int32_t k = static_cast<int32_t>(ctx->x[22]);
    const uint64_t at = ctx->x[20] + ctx->x[21];
    if (guest_read<uint8_t>(at) != 0 && !block_holds(frame, ctx, k, at + 1)) return guest_return_bool(ctx, false);
    ctx->x[21] += 1 + block_size(k);
  }
  guest_return_bool(ctx, true);
}

GUEST_NAMED(FieldClass_CheckEventAppear_index, "FieldClass::CheckEventAppear(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t h = call_args(frame, ctx, FieldClass_GetEventData, {ctx->x[19], guest_uint(ctx, 1)});
  call_args(frame, ctx, FieldClass_CheckEventAppear, {ctx->x[19], h});
}

// The member is in one of the party slots 0-4, is the leader, or equals
// the number of members.
GUEST_NAMED(FieldClass_CheckEventAppearMember, "FieldClass::CheckEventAppearMember(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_uint(ctx, 1);
  for (ctx->x[20] = 0; ctx->x[20] < 8; ++ctx->x[20]) {
    const uint32_t s = static_cast<uint32_t>(ctx->x[20]);
    int32_t v = 0;
    if (s < 5) {
      v = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), s}));
    } else if (s == 5) {
      const uint64_t pos = call_args(frame, ctx, GameClass_GetControlMemberPos, {game_address()});
      v = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), pos & 0xffffffff}));
    } else if (s == 6) {
      v = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetMemberNum, {game_address()}));
    } else {
      call_args(frame, ctx, GameClass_sprintf, {game_address(), guest_image_addr(kMemberFormat), 7, 0, 2});
    }
    if (v == static_cast<int32_t>(ctx->x[19])) return guest_return_bool(ctx, true);
  }
  guest_return_bool(ctx, false);
}

// The first map event in index order that covers the cell and appears; a
// chara event counts at the cell its chara's action ends on.
GUEST_NAMED(FieldClass_GetAppearEventDataOfPosition, "FieldClass::GetAppearEventDataOfPosition(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  for (ctx->x[23] = 0; static_cast<int64_t>(ctx->x[23]) < field_of(ctx->x[19])->event_count; ++ctx->x[23]) {
    ctx->x[24] = call_args(frame, ctx, FieldClass_GetEventData, {ctx->x[19], ctx->x[23]});
    const uint64_t h = ctx->x[24];
    int32_t ex = 0, ey = 0, el = 0, w = 1, ht = 1;
    if (guest_read<uint8_t>(h + 7) != 0) {
      ex = guest_read<uint8_t>(h + 2);
      ey = guest_read<uint8_t>(h + 3);
      el = guest_read<uint8_t>(h + 46) & 15;
      w = guest_read<uint8_t>(h + 4);
      ht = guest_read<uint8_t>(h + 5);
    } else {
      const uint64_t c =
          call_args(frame, ctx, FieldClass_GetCharaOfEventID, {ctx->x[19], static_cast<uint32_t>(be16(h))});
      if (c == 0) continue;
      const uint32_t p = static_cast<uint32_t>(call_args(frame, ctx, FieldClass_GetAfterPosition, {ctx->x[19], c}));
      ex = static_cast<int32_t>(p & 0xff);
      ey = static_cast<int32_t>(p >> 8 & 0xff);
      el = static_cast<int32_t>(p >> 20 & 0xf);
    }
    const int32_t layer = static_cast<int32_t>(ctx->x[20]), x = static_cast<int32_t>(ctx->x[21]),
                  y = static_cast<int32_t>(ctx->x[22]);
    if (!(ey <= y && ex <= x && el == layer && x < ex + w && y < ey + ht)) continue;
    if ((call_args(frame, ctx, FieldClass_CheckEventAppear, {ctx->x[19], ctx->x[24]}) & 0xff) != 0)
      return guest_return_pointer(ctx, ctx->x[24]);
  }
  guest_return_pointer(ctx, 0);
}

// Some record on its stack (state 1) runs the script of an event with the
// id; the record being run now is off its stack and not found.
GUEST_NAMED(FieldClass_CheckEventActive, "FieldClass::CheckEventActive(int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  const FieldClass* f = field_of(ctx->x[19]);
  const int64_t total = int64_t{f->event_count} + f->common_event_count;
  if (f->event_stacks == 0 || f->stack_depths == 0) return guest_return_bool(ctx, false);
  for (ctx->x[21] = 0; static_cast<int64_t>(ctx->x[21]) < total; ++ctx->x[21]) {
    const FieldClass* g = field_of(ctx->x[19]);
    const int32_t depth = guest_read<int32_t>(g->stack_depths + 4 * ctx->x[21]);
    const uint64_t stack = guest_read<uint64_t>(g->event_stacks + 8 * ctx->x[21]);
    if (stack == 0) continue;
    for (ctx->x[22] = 0; static_cast<int64_t>(ctx->x[22]) < std::min(depth, kStackSlots); ++ctx->x[22]) {
      const uint64_t info = guest_read<uint64_t>(stack + 8 * ctx->x[22]);
      if (info == 0 || guest_read<int32_t>(info) != 1) continue;
      const int32_t script = guest_read<int32_t>(info + 20);
      if (script < 0 || script >= total) continue;
      const uint64_t id =
          call_args(frame, ctx, FieldClass_GetEventID_index, {ctx->x[19], static_cast<uint32_t>(script)});
      if (static_cast<int32_t>(id) == static_cast<int32_t>(ctx->x[20])) return guest_return_bool(ctx, true);
    }
  }
  guest_return_bool(ctx, false);
}

// Bit (chara number) of the shake's target set.
GUEST_NAMED(FieldClass_IsShakeTargetOfChara, "FieldClass::IsShakeTargetOfChara(int*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = static_cast<uint32_t>(guest_ptr<FieldChara>(guest_pointer(ctx, 1))->slot);
  const int32_t word = static_cast<int32_t>(call_args(frame, ctx, FieldClass_IndexToOffset, {ctx->x[19], ctx->x[20]}));
  const uint32_t bit = static_cast<uint32_t>(call_args(frame, ctx, FieldClass_IndexToBit, {ctx->x[19], ctx->x[20]}));
  const auto& targets = field_of(ctx->x[19])->shake.targets;
  const bool in = word >= 0 && word < static_cast<int32_t>(std::size(targets)) && (targets[word] & bit) != 0;
  guest_return_bool(ctx, in);
}

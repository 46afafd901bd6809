// Event appear conditions: the six condition blocks of an event header
// (two flag tests, a variable comparison, an item, a party member and the
// event timer), the appearing event on a cell, whether an event's script is
// running, and whether the shake moves a chara.
//
// Safe forms: a block size table that is missing reads every block as
// empty, and a block whose bytes run past the 63-byte header counts as not
// enabled; flag words outside their kind's size or the slots read 0; an item id outside the bag (0-639) fails the item
// test; a chara event without a chara is not found on any cell; a running-record depth outside 0-10 or a script index
// outside the tables finds nothing; a chara number outside the 96 shake target bits is no target.
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/chara_action.guest.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_blocks.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_references.h"
#include "game/field/event_tables.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_chara.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_flags.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using engine::call_args;

namespace {

using field_events::appear_blocks;
using field_events::kAppearBlocks;

constexpr uint64_t kFlagKinds = 0x31935b, kFlagKindsCopy = 0x319360;                  // five entries
constexpr uint64_t kVariableOperators = 0x319352, kVariableOperatorsCopy = 0x319365;  // nine entries
constexpr uint64_t kTimerOperators = 0x31934c, kTimerOperatorsCopy = 0x31936e;        // six entries
constexpr uint64_t kOpcodeBits = 0x319374;                                            // opcodes 3-24
constexpr uint64_t kMemberFormat = 0x70c3a;
constexpr uint64_t kFlagFormat = 0x730fd;                 // a bad flag kind
constexpr uint64_t kVariableFormat = 0x72971;             // a variable operator above 8
constexpr uint8_t kFlagAreas[5] = {0, 93, 96, 100, 105};  // F1, F3, F2, F4, F5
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

// Flag `index` of the kind against the required state; x19 the field.
bool flag_holds(GuestFrame& frame, GuestContext* ctx, uint64_t table, uint32_t kind, int32_t index, bool on) {
  const int32_t w = index / 32;
  uint32_t word = 0;
  if (kind < 5) {
    const uint64_t at = field_flag_word_at(ctx, table, kFlagAreas, ctx->x[19], kind, w);
    word = at != 0 ? guest_read<uint32_t>(at) : 0;
  } else if (kind == 5) {
    word = game_object()->flags_kind5;
  } else {
    call_args(frame, ctx, GameClass_sprintf,
              {game_address(), guest_image_addr(kFlagFormat), kind, static_cast<uint32_t>(w)});
  }
  return ((word >> (static_cast<uint32_t>(index) & 31)) & 1) == (on ? 1u : 0u);
}

bool compare(GuestContext* ctx, uint64_t table, int32_t value, int32_t operand, uint32_t op) {
  static constexpr field_references::Relations kRelations = {0, 98, 104, 110, 116, 122, 128, 134};
  return field_references::relation_holds(ctx, table, kRelations, op, value, operand);
}

// The variable against the operand; x19 the field. The operand and the
// operator live in the frame across the calls.
bool variable_holds(GuestFrame& frame, GuestContext* ctx, uint64_t table, uint32_t kind, int32_t index, int32_t operand,
                    uint32_t op) {
  guest_write<int32_t>(frame.local(0), operand);
  guest_write<uint32_t>(frame.local(4), op);
  const int32_t value = static_cast<int32_t>(
      call_args(frame, ctx, FieldClass_GetVariable, {ctx->x[19], kind, static_cast<uint32_t>(index)}));
  op = guest_read<uint32_t>(frame.local(4));
  if (op > 8) {
    guest_write<int32_t>(frame.local(8), value);
    const uint64_t name = call_args(frame, ctx, FieldClass_GetOperatorName, {ctx->x[19], op});
    call_args(
        frame, ctx, GameClass_sprintf,
        {game_address(), guest_image_addr(kVariableFormat), static_cast<uint32_t>(guest_read<int32_t>(frame.local(8))),
         name, static_cast<uint32_t>(guest_read<int32_t>(frame.local(0)))});
    return false;
  }
  return compare(ctx, table, value, guest_read<int32_t>(frame.local(0)), op);
}

bool item_holds(GuestFrame& frame, GuestContext* ctx, int32_t item) {
  guest_write<int32_t>(frame.local(0), item);
  call_args(frame, ctx, GameClass_GetItemData, {game_address(), static_cast<uint32_t>(item)});
  const GameClass* g = game_object();
  const int32_t i = guest_read<int32_t>(frame.local(0));
  if (i < 0 || i >= kItems || g->bag_order == 0 || g->bag_counts == 0) return false;
  if (guest_read<int32_t>(g->bag_order + 4 * static_cast<uint64_t>(i)) == -1) return false;
  return guest_read<int32_t>(g->bag_counts + 4 * static_cast<uint64_t>(i)) > 0;
}

bool timer_holds(GuestContext* ctx, uint64_t table, int32_t t, int32_t c, uint32_t op) {
  if (op > 5) return false;
  const uint8_t handler = guest_read<uint8_t>(guest_image_addr(table + op));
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
      guest_fatal_jump_table(ctx, table + op, handler);
  }
}

// One block's test on its data at `at` (the byte after the enable byte).
// x19 the field.
bool block_holds(GuestFrame& frame, GuestContext* ctx, int32_t k, uint64_t at) {
  switch (k) {
    case 0:
    case 1:
      return flag_holds(frame, ctx, kFlagKinds, guest_read<uint8_t>(at), be16(at + 1),
                        guest_read<uint8_t>(at + 3) != 0);
    case 2:
      return variable_holds(frame, ctx, kVariableOperators, guest_read<uint8_t>(at), be16(at + 1), be32(at + 3),
                            guest_read<uint8_t>(at + 7));
    case 3:
      return item_holds(frame, ctx, be16(at));
    case 4:
      return (call_args(frame, ctx, FieldClass_CheckEventAppearMember, {ctx->x[19], static_cast<uint32_t>(be16(at))}) &
              0xff) != 0;
    default:
      return timer_holds(ctx, kTimerOperators, field_of(ctx->x[19])->timer_count, be32(at),
                         guest_read<uint8_t>(at + 4));
  }
}

}  // namespace

// Every enabled condition block of the header holds.
GUEST_NAMED(FieldClass_CheckEventAppear, "FieldClass::CheckEventAppear(char*)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const auto blocks = appear_blocks();
  for (ctx->x[21] = 0; ctx->x[21] < kAppearBlocks; ++ctx->x[21]) {
    const int32_t k = static_cast<int32_t>(ctx->x[21]);
    if (blocks[k] < 0) continue;
    const uint64_t at = ctx->x[20] + static_cast<uint64_t>(blocks[k]);
    if (guest_read<uint8_t>(at) != 0 && !block_holds(frame, ctx, k, at + 1)) return guest_return_bool(ctx, false);
  }
  guest_return_bool(ctx, true);
}

GUEST_NAMED(FieldClass_CheckEventAppear_index, "FieldClass::CheckEventAppear(int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t h = call_args(frame, ctx, FieldClass_GetEventData, {ctx->x[19], guest_uint(ctx, 1)});
  call_args(frame, ctx, FieldClass_CheckEventAppear, {ctx->x[19], h});
}

GUEST_FUNCTION(FieldClass_CheckEventAppearFlag, 0x3d0bfc, "FieldClass::CheckEventAppearFlag(int, int, int)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  guest_return_bool(
      ctx, flag_holds(frame, ctx, kFlagKindsCopy, guest_uint(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3) != 0));
}

GUEST_FUNCTION(FieldClass_CheckEventAppearVariable, 0x3d0d04,
               "FieldClass::CheckEventAppearVariable(int, int, int, int)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  guest_return_bool(ctx, variable_holds(frame, ctx, kVariableOperatorsCopy, guest_uint(ctx, 1), guest_int(ctx, 2),
                                        guest_int(ctx, 3), guest_uint(ctx, 4)));
}

GUEST_FUNCTION(FieldClass_CheckEventAppearItem, 0x3d0dfc, "FieldClass::CheckEventAppearItem(int)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  guest_return_bool(ctx, item_holds(frame, ctx, guest_int(ctx, 1)));
}

GUEST_FUNCTION(FieldClass_CheckEventAppearTimer, 0x3d0f50, "FieldClass::CheckEventAppearTimer(int, int)") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  guest_return_bool(ctx, timer_holds(ctx, kTimerOperatorsCopy, f->timer_count, guest_int(ctx, 1), guest_uint(ctx, 2)));
}

// Whether the command can change a condition kind the map's events use.
GUEST_FUNCTION(FieldClass_IsEventObserveTargetOfCommand, 0x3d0fe4, "FieldClass::IsEventObserveTargetOfCommand(int)") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  const int32_t op = guest_int(ctx, 1);
  uint32_t bits = 0;
  if (op == 107) {
    bits = 0x4;
  } else if (op == 111 || op == 113) {
    bits = 0x18;
  } else if (op >= 3 && op <= 24) {
    const uint64_t at = kOpcodeBits + static_cast<uint64_t>(op - 3);
    bits = guest_read<uint8_t>(guest_image_addr(at));
    if (bits != 0 && bits != 0x3 && bits != 0x4 && bits != 0x8 && bits != 0x10 && bits != 0x20)
      guest_fatal_jump_table(ctx, at, bits);
  }
  guest_return_bool(ctx, (f->observe_word & bits) != 0);
}

GUEST_FUNCTION(FieldClass_IsEventObserveTarget, 0x3d1094, "FieldClass::IsEventObserveTarget(int)") {
  guest_return_bool(ctx, (field_of(guest_pointer(ctx, 0))->observe_word & guest_uint(ctx, 1)) != 0);
}

// A chara event's chara shown or hidden by the appear state; a chara event
// without a chara, and any other event, is left alone.
GUEST_FUNCTION(FieldClass_UpdateEventAppearOfIndex, 0x3d11b8, "FieldClass::UpdateEventAppearOfIndex(int, bool)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = ctx->x[2] & 0xff;
  const uint64_t h = call_args(frame, ctx, FieldClass_GetEventData, {ctx->x[19], guest_uint(ctx, 1)});
  if (h == 0 || guest_read<uint8_t>(h + 7) != 0) return;
  const uint64_t id = call_args(frame, ctx, FieldClass_GetEventID, {ctx->x[19], h});
  ctx->x[21] = call_args(frame, ctx, FieldClass_GetCharaOfEventID, {ctx->x[19], id & 0xffffffff});
  if (ctx->x[21] == 0) return;
  const bool shown =
      (call_args(frame, ctx, FieldClass_IsCharaFlags, {ctx->x[19], ctx->x[21], kCharaFlagAppeared}) & 0xff) != 0;
  if (ctx->x[20] != 0 && !shown) call_args(frame, ctx, FieldClass_SetCharaAppear, {ctx->x[19], ctx->x[21]});
  if (ctx->x[20] == 0 && shown) call_args(frame, ctx, FieldClass_SetCharaHide, {ctx->x[19], ctx->x[21]});
}

// Every event's conditions again; chara events' charas shown or hidden.
GUEST_NAMED(FieldClass_UpdateEventAppear, "FieldClass::UpdateEventAppear()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0;; ++ctx->x[20]) {
    const int64_t common = static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetCommonEventCount, {ctx->x[19]}));
    if (static_cast<int64_t>(ctx->x[20]) >= field_of(ctx->x[19])->event_count + common) break;
    const uint64_t h = call_args(frame, ctx, FieldClass_GetEventData, {ctx->x[19], ctx->x[20]});
    const uint64_t appear = call_args(frame, ctx, FieldClass_CheckEventAppear, {ctx->x[19], h}) & 0xff;
    call_args(frame, ctx, FieldClass_UpdateEventAppearOfIndex, {ctx->x[19], ctx->x[20], appear});
  }
}

// CheckEventAppear of the first event with the id; false when none.
GUEST_FUNCTION(FieldClass_CheckEventAppearOfID, 0x3d1254, "FieldClass::CheckEventAppearOfID(int)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  for (ctx->x[21] = 0;; ++ctx->x[21]) {
    const int64_t total = static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetTotalEventCount, {ctx->x[19]}));
    if (static_cast<int64_t>(ctx->x[21]) >= total) break;
    const uint64_t id = call_args(frame, ctx, FieldClass_GetEventID_index, {ctx->x[19], ctx->x[21]});
    if (static_cast<int32_t>(id) != static_cast<int32_t>(ctx->x[20])) continue;
    const uint64_t h = call_args(frame, ctx, FieldClass_GetEventData, {ctx->x[19], ctx->x[21]});
    call_args(frame, ctx, FieldClass_CheckEventAppear, {ctx->x[19], h});
    return guest_return_bool(ctx, (ctx->x[0] & 0xff) != 0);
  }
  guest_return_bool(ctx, false);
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
